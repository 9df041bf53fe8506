/*
 * Lets the user pick a database and a target file on one wizard page, fills the report data from
 * that database, merges it into the RTF template and opens the result. Finish arrives in accept(),
 * which runs Generate() and closes the wizard only when that succeeds. The flag fDone links
 * accept(), Generate() and the page's complete rule and limits each wizard to one run.
 */
#include "dba/reportform.h"

#include "components/bksqlite3db.h"
#include "db/schemareport.h"
#include "dba/dblistframe.h"
#include "lib/exception.h"
#include "lib/gettext.h"
#include "lib/messages.h"
#include "ui/fileframe.h"
#include "ui/forms.h"
#include "ui/translate.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace {

TFormReport::TDocumentOpener& Opener() {
    // One opener serves all report wizards; while it is empty, Generate() uses the desktop's
    // program.
    static TFormReport::TDocumentOpener opener;
    return opener;
}

} // namespace

TFormReport::TFormReport(QWidget* parent) : TWizardForm(parent) {
    setObjectName(QStringLiteral("FormReport"));
    setWindowTitle(TrNoop("Generate Database Schema Report"));
    SetHelpContext(114);

    auto* page = new TWizardPage;
    page->setObjectName(QStringLiteral("pgReportSettings"));
    fDbList = new TDbListFrame(page);
    fDbList->setObjectName(QStringLiteral("FrameDbList"));
    fDbList->lblDatabase()->setText(TrNoop("Source Databases:"));
    fFile = new TFileFrame(page);
    fFile->setObjectName(QStringLiteral("FileFrame"));
    fFile->lbl1()->setText(TrNoop("Report File:"));
    fFile->jfeFile()->SetDialogKind(TFileNameEdit::dkSave);
    fFile->jfeFile()->SetFilter(TrNoop("RTF files (*.rtf)"));
    fFile->jfeFile()->SetDefaultExt(QStringLiteral("rtf"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(fDbList);
    layout->addWidget(fFile);
    layout->addStretch();
    // Once a run has started, fDone keeps the page incomplete whatever the inputs hold.
    page->SetCompleteRule([this] { return !fDone && !fFile->FileName().isEmpty() && fDbList->SelectedDb(); });
    fSettingsId = AddPage(page, TrNoop("Generate Report"),
                          {QWizard::FinishButton, QWizard::CancelButton, QWizard::HelpButton});
    resize(634 + 150, 393 + 42);
    TranslateComponent(this);
    fDbList->RefreshDatabaseList();
    fData = std::make_unique<TSchemaReportData>();
}

TFormReport::~TFormReport() = default;

void TFormReport::ShowSchemaReport() {
    try {
        TFormReport form(ApplicationMainWindow());
        form.exec();
    } catch (const std::exception& e) {
        MsgError(Tr("ERROR:%1").arg(QString::fromUtf8(e.what())));
    }
}

void TFormReport::SetDocumentOpener(TDocumentOpener opener) {
    Opener() = std::move(opener);
}

QString TFormReport::TemplatePath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("doc/Schema.rtf"));
}

void TFormReport::accept() {
    if (fDone) return;
    if (Generate()) TWizardForm::accept();
}

bool TFormReport::Generate() {
    TBkSqlite3DB* db = fDbList->SelectedDb();
    // Leaving before fDone is set keeps the wizard usable when no database is selected.
    if (!db) return false;
    // Set before the work and never reset, so a failed run cannot be started again either.
    fDone = true;
    UpdateNow();
    const auto error = [](const std::exception& e) {
        MsgError(Tr("ERROR:%1").arg(QString::fromUtf8(e.what())));
    };
    try {
        fData->Fill(*db);
    } catch (const std::exception& e) {
        // Nothing was written; the wizard can only be cancelled now.
        error(e);
        return false;
    }
    const QString fileName = fFile->FileName();
    try {
        // MergeData() works on what Fill() loaded above, so the order matters; a failure here also
        // skips the opening below.
        WriteSchemaReport(TemplatePath(), fileName, fData->MergeData(fDbList->DBAlias()));
    } catch (const std::exception& e) {
        error(e);
        return false;
    }
    // An installed opener gets the name as entered; the desktop needs a full file URL, so a
    // relative name is resolved against the current directory.
    if (Opener())
        Opener()(fileName);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
    return true;
}
