/*
 * Copies an open SQLite database into a file, or a file into it, behind a two-page wizard. The
 * base form builds a settings page and a work page; the backup and restore forms add just their
 * texts and the flag for the direction. Execute does the work for the work page's id: it runs the
 * copy in the calling thread, moves the bar from a progress callback, then reports the outcome.
 * The functions at the end show either form modally.
 */
#include "dba/backupform.h"

#include "components/bksqlite3db.h"
#include "db/dbnoderegistry.h"
#include "db/onlinebackup.h"
#include "dba/dblistframe.h"
#include "lib/messages.h"
#include "ui/fileframe.h"
#include "ui/forms.h"
#include "ui/translate.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <memory>

TOnlineCopyForm::TOnlineCopyForm(const TTexts& texts, bool restore, QWidget* parent)
    : TWizardForm(parent), fTexts(texts), fRestore(restore) {
    setWindowTitle(TrNoop(texts.caption));
    SetHelpContext(661);

    auto* settings = new TWizardPage;
    settings->setObjectName(QString::fromLatin1(texts.settingsName));
    fDbList = new TDbListFrame(settings);
    fDbList->setObjectName(QStringLiteral("DbList"));
    fDbList->lblDatabase()->setText(TrNoop(texts.dbLabel));
    fFile = new TFileFrame(settings);
    fFile->lbl1()->setText(TrNoop(texts.fileLabel));
    fFile->jfeFile()->SetFilter(Tr("SQLite DB files (*)"));
    fFile->jfeFile()->SetDialogKind(restore ? TFileNameEdit::dkOpen : TFileNameEdit::dkSave);
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->addWidget(fDbList);
    settingsLayout->addSpacing(12);
    settingsLayout->addWidget(fFile);
    settingsLayout->addStretch(1);
    // The rule reads the widgets each time it is asked. A restore needs a file that exists, while
    // a backup takes any non-empty name, since its file may be yet to be created.
    settings->SetCompleteRule([this] {
        if (!DB()) return false;
        const QString file = fFile->FileName();
        return fRestore ? QFileInfo(file).isFile() : !file.isEmpty();
    });

    auto* work = new TWizardPage;
    work->setObjectName(QString::fromLatin1(texts.workName));
    work->SetWorkPage(true);
    fWorkLabel = new QLabel(TrNoop(texts.working), work);
    fWorkLabel->setObjectName(QStringLiteral("lblWork"));
    fProgress = new QProgressBar(work);
    fProgress->setObjectName(QStringLiteral("pbProgress"));
    fProgress->setRange(0, 100);
    fProgress->setValue(0);
    auto* workLayout = new QVBoxLayout(work);
    workLayout->addWidget(fWorkLabel);
    workLayout->addWidget(fProgress);
    workLayout->addStretch(1);

    // The ids are kept because Execute tells the work page from the settings page by them.
    fSettingsId = AddPage(settings, texts.settingsTitle,
                          {QWizard::NextButton, QWizard::CancelButton, QWizard::HelpButton});
    fWorkId =
        AddPage(work, texts.workTitle, {QWizard::FinishButton, QWizard::CancelButton, QWizard::HelpButton});

    resize(634, 393);
    TranslateComponent(this);
    fDbList->RefreshDatabaseList();
}

TBkSqlite3DB* TOnlineCopyForm::DB() const {
    return fDbList->SelectedDb();
}

void TOnlineCopyForm::SetDB(TBkSqlite3DB* value) {
    if (!value) return;
    fDbList->SetSelectedDb(value);
    fDbList->jcbDatabase()->setEnabled(false);
}

int TOnlineCopyForm::Percent(int remaining, int pageCount) {
    // An empty source would divide by zero below, so it counts as finished.
    if (pageCount <= 0) return 100;
    // The product is taken in 64 bits, as pages times 100 overflows an int above some 21 million
    // pages. With 25 of 200 pages remaining, 175 * 100 / 200 gives 87; the fraction is cut off, so
    // 100 waits for the last page.
    return int(qint64(pageCount - remaining) * 100 / pageCount);
}

void TOnlineCopyForm::Execute(int id) {
    if (id != fWorkId) return;
    TBkSqlite3DB* db = DB();
    // The settings page checks that a database is chosen, not that it is connected.
    if (!db || !db->Connected()) {
        MsgError(Tr("Database is not connected!"));
        return;
    }
    const QString file = fFile->FileName();
    const TBackupProgress progress = [this](int remaining, int pageCount, bool& abort) {
        fProgress->setValue(Percent(remaining, pageCount));
        // The copy holds this thread, so pending events are handled between its steps; the result
        // decides whether it stops.
        abort = ProcessPending();
    };
    QString message;
    // Declared outside the block, which ends the run scope before a message box waits for the
    // user.
    int rc;
    {
        // Other work on the connection waits until the copy is over.
        TASQLite3DB::TRunScope running(*db);
        const int busyMs = db->BusyTimeout() * 1000;
        rc = fRestore ? RestoreDatabase(db->DBHandle(), file, progress, db->EngineKey(), busyMs, &message)
                      : BackupDatabase(db->DBHandle(), file, progress, db->EngineKey(), busyMs, &message);
    }
    // Tested before rc, since a copy that was aborted may also return an error code and would then
    // be reported as a failure.
    if (Cancelled())
        MsgInformation(Tr(fTexts.cancelled));
    else if (rc != 0)
        MsgError(message.isEmpty() ? Tr(fTexts.failed) : Tr(fTexts.failed) + QLatin1Char('\n') + message);
    else
        MsgInformation(Tr(fTexts.succeeded));
    // Done after a cancelled or failed restore as well.
    if (fRestore) RefreshDbNodes(db, rmDb);
}

// The texts are matched to the fields of TTexts by position. All are of one type, so two swapped
// entries would still compile.
TFormBackup::TFormBackup(QWidget* parent)
    : TOnlineCopyForm({TrNoop("Backup Database"), "pgBackupSettings", TrNoop("Backup Settings"), "pgBackup",
                       TrNoop("Backup"), TrNoop("Source Databases:"), TrNoop("Destination File:"),
                       TrNoop("Backing up..."), TrNoop("Database Backup was canceld!"),
                       TrNoop("Database Backup Failed!"), TrNoop("Database Backup success!")},
                      false, parent) {
    setObjectName(QStringLiteral("FormBackup"));
}

TFormRestore::TFormRestore(QWidget* parent)
    : TOnlineCopyForm({TrNoop("Restore Database"), "pgRestoreSettings", TrNoop("Restore Settings"),
                       "pgRestore", TrNoop("Restore"), TrNoop("Destination Databases:"),
                       TrNoop("Source File:"), TrNoop("Restoring..."),
                       TrNoop("Database Restore was canceld!"), TrNoop("Database Restore Failed!"),
                       TrNoop("Database Restore success!")},
                      true, parent) {
    setObjectName(QStringLiteral("FormRestore"));
}

namespace {

template <class T> void ShowCopyWizard(TBkSqlite3DB* db) {
    T form(ApplicationMainWindow());
    form.SetDB(db);
    form.exec();
}

} // namespace

void ShowBackupWizard(TBkSqlite3DB* db) {
    ShowCopyWizard<TFormBackup>(db);
}

void ShowRestoreWizard(TBkSqlite3DB* db) {
    ShowCopyWizard<TFormRestore>(db);
}
