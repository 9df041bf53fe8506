/*
 * Leads through an import into an open database: choose a source, pick objects, set options, run.
 * Leaving the first page opens the chosen SQLite file or ODBC source and fills the picker from it;
 * an SQL script skips to the progress page instead and is read only there. Execute then runs the
 * script or hands the options to the picker's core. Both ways report through ImportProgress, which
 * also carries a cancel back. The picker borrows the source connections, so it has to be cleared
 * before they are closed or destroyed.
 */
#include "dba/importdbform.h"

#include "components/bksqlite3db.h"
#include "components/esqliteerror.h"
#include "db/dbnoderegistry.h"
#include "db/dmglobal.h"
#include "db/nodeservices.h"
#include "db/odbcsource.h"
#include "db/scriptimport.h"
#include "dba/explorerframe.h"
#include "dba/objectpicker.h"
#include "dba/odbcform.h"
#include "editor/sqlfiles.h"
#include "lib/gettext.h"
#include "lib/messages.h"
#include "ui/fileframe.h"
#include "ui/forms.h"
#include "ui/translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The encoding chosen in the last SQL file dialog of this run.
TDlgEncoding gLastSqlEncoding = teAnsi;

QToolButton* BrowseButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(QStringLiteral("..."));
    return button;
}

} // namespace

// TranslateComponent comes after BuildPages because it needs the finished widgets, whose texts are
// set untranslated through TrNoop.
TImportDbForm::TImportDbForm(QWidget* parent) : TWizardForm(parent) {
    setObjectName(QStringLiteral("ImportDbForm"));
    setWindowTitle(TrNoop("Import Database"));
    SetHelpContext(641);
    BuildPages();
    resize(674, 488);
    TranslateComponent(this);
}

// The connections are members and die before the base class deletes its child widgets, so the
// picker would outlive them while still holding their trees.
TImportDbForm::~TImportDbForm() {
    // The trees borrow the source connections: they go first.
    fPicker->Clear();
}

// Builds the four pages and keeps the ids that AddPage returns, since nextId, validateCurrentPage
// and Execute decide by them.
void TImportDbForm::BuildPages() {
    // ---- the source -------------------------------------------------------------
    auto* dbPage = new TWizardPage;
    fSqliteButton = new QRadioButton(TrNoop("Import Sqlite Database:"), dbPage);
    fSqliteButton->setChecked(true);
    fFile = new TFileFrame(dbPage);
    fFile->lbl1()->hide();
    fFile->jfeFile()->SetFilter(TrNoop("SQLite Database (*.db *.db3 *.sqlite *.sqlite3);;All Files (*)"));
    fAdoButton = new QRadioButton(TrNoop(" Import From ODBC Data Source:"), dbPage);
    fAdo = new QLineEdit(dbPage);
    fAdoBrowse = BrowseButton(dbPage);
    fSqlButton = new QRadioButton(TrNoop("Import From SQL File: "), dbPage);
    fSql = new QLineEdit(dbPage);
    fSql->setReadOnly(true);
    fSqlBrowse = BrowseButton(dbPage);
    auto* dbLayout = new QGridLayout(dbPage);
    dbLayout->addWidget(fSqliteButton, 0, 0, 1, 2);
    dbLayout->addWidget(fFile, 1, 0, 1, 2);
    dbLayout->addWidget(fAdoButton, 2, 0, 1, 2);
    dbLayout->addWidget(fAdo, 3, 0);
    dbLayout->addWidget(fAdoBrowse, 3, 1);
    dbLayout->addWidget(fSqlButton, 4, 0, 1, 2);
    dbLayout->addWidget(fSql, 5, 0);
    dbLayout->addWidget(fSqlBrowse, 5, 1);
    dbLayout->setRowStretch(6, 1);
    connect(fAdoBrowse, &QToolButton::clicked, this, &TImportDbForm::ChooseOdbcSource);
    connect(fSqlBrowse, &QToolButton::clicked, this, &TImportDbForm::ChooseSqlFile);
    // Typing replaces the string that the dialog built.
    connect(fAdo, &QLineEdit::textEdited, this, [this](const QString& text) { fOdbcString = text; });
    // Checks only what is cheap: an existing file or a connection string that is not blank.
    // Whether the source really opens is found out in validateCurrentPage. The ODBC case tests
    // fOdbcString, because the edit may show a masked copy.
    dbPage->SetCompleteRule([this] {
        if (fSqliteButton->isChecked()) return QFileInfo(fFile->FileName()).isFile();
        if (fAdoButton->isChecked()) return !fOdbcString.trimmed().isEmpty();
        return QFileInfo(fSql->text()).isFile();
    });
    fDbId = AddPage(dbPage, TrNoop("Select Database"),
                    {QWizard::NextButton, QWizard::CancelButton, QWizard::HelpButton});

    // ---- the objects ------------------------------------------------------------
    auto* selectPage = new TWizardPage;
    fPicker = new TObjectPicker(selectPage);
    fPicker->SetMovesOdbcTables(true);
    auto* selectLayout = new QVBoxLayout(selectPage);
    selectLayout->addWidget(fPicker);
    // The rule also asks for the current page, so this page does not count as complete while
    // another one is shown.
    selectPage->SetCompleteRule([this] { return currentId() == fSelectId && fPicker->HasSelection(); });
    fSelectId =
        AddPage(selectPage, TrNoop("Select Objects"),
                {QWizard::BackButton, QWizard::NextButton, QWizard::CancelButton, QWizard::HelpButton});

    // ---- the settings -------------------------------------------------------------
    auto* settingsPage = new TWizardPage;
    fConflict = new QComboBox(settingsPage);
    fConflict->setObjectName(QStringLiteral("cbbConflict"));
    // The clause keywords stay as SQL writes them.
    fConflict->setProperty("noTranslate", true);
    // The entries must keep the order of TConflictOption: coAbort serves as an index below, and
    // Execute casts the chosen index back to the enum.
    fConflict->addItems({QStringLiteral("ROLLBACK"), QStringLiteral("ABORT"), QStringLiteral("FAIL"),
                         QStringLiteral("IGNORE"), QStringLiteral("REPLACE")});
    fConflict->setCurrentIndex(coAbort);
    fTransaction = new QCheckBox(TrNoop("Use Transaction "), settingsPage);
    fTransaction->setChecked(true);
    auto* group = new QGroupBox(TrNoop("When imported Object already exists"), settingsPage);
    fDrop = new QRadioButton(TrNoop("Drop old object"), group);
    fRename = new QRadioButton(TrNoop("Rename old object"), group);
    fRename->setChecked(true);
    fSkip = new QRadioButton(TrNoop("Skip the object"), group);
    fData = new QRadioButton(TrNoop("Only import data"), group);
    auto* groupLayout = new QVBoxLayout(group);
    for (QRadioButton* button : {fDrop, fRename, fSkip, fData})
        groupLayout->addWidget(button);
    auto* conflictRow = new QHBoxLayout;
    conflictRow->addWidget(new QLabel(TrNoop("On Conflict:"), settingsPage));
    conflictRow->addWidget(fConflict);
    conflictRow->addStretch();
    auto* settingsLayout = new QVBoxLayout(settingsPage);
    settingsLayout->addLayout(conflictRow);
    settingsLayout->addWidget(fTransaction);
    settingsLayout->addWidget(group);
    settingsLayout->addStretch();
    fSettingsId =
        AddPage(settingsPage, TrNoop("Settings"),
                {QWizard::BackButton, QWizard::NextButton, QWizard::CancelButton, QWizard::HelpButton});

    // ---- the work -------------------------------------------------------------------
    auto* progressPage = new TWizardPage;
    progressPage->SetWorkPage(true);
    fLabel = new QLabel(progressPage);
    fLog = new QListWidget(progressPage);
    fLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fProgress = new QProgressBar(progressPage);
    auto* progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addWidget(fLabel);
    progressLayout->addWidget(fLog);
    progressLayout->addWidget(fProgress);
    // There is no Back button here, so the settings cannot be changed once the work page is
    // reached.
    fProgressId = AddPage(progressPage, TrNoop("Import Database"),
                          {QWizard::FinishButton, QWizard::CancelButton, QWizard::HelpButton});
}

// The wizard lives on the stack and exec blocks until it closes, so its source connections end
// with this call. dest is only borrowed and has to stay valid until then.
void TImportDbForm::ShowImportDbWizard(TBkSqlite3DB* dest) {
    TImportDbForm form(ApplicationMainWindow());
    form.SetSource(dest);
    form.exec();
}

TDlgEncoding TImportDbForm::LastSqlEncoding() {
    return gLastSqlEncoding;
}

// The real string is kept in fOdbcString and only the masked one is shown. setText does not emit
// textEdited, so the masked text cannot overwrite the real string; a connection to textChanged
// would do just that.
void TImportDbForm::SetOdbcConnectionString(const QString& value) {
    fOdbcString = value;
    fAdo->setText(MaskOdbcPassword(value));
}

// The encoding is stored twice: for reading this file in Execute, and for LastSqlEncoding, which
// outlives the form.
void TImportDbForm::SetSqlFile(const QString& fileName, TDlgEncoding encoding) {
    fSqlEncoding = encoding;
    gLastSqlEncoding = encoding;
    fSql->setText(fileName);
}

// Only the inputs of the chosen source are enabled. The others keep their contents, so switching
// back loses nothing.
void TImportDbForm::UpdateState() {
    fFile->setEnabled(fSqliteButton->isChecked());
    fAdo->setEnabled(fAdoButton->isChecked());
    fAdoBrowse->setEnabled(fAdoButton->isChecked());
    fSql->setEnabled(fSqlButton->isChecked());
    fSqlBrowse->setEnabled(fSqlButton->isChecked());
}

void TImportDbForm::ChooseOdbcSource() {
    QString connectionString;
    if (TFormOdbcSource::Execute(this, connectionString)) SetOdbcConnectionString(connectionString);
}

void TImportDbForm::ChooseSqlFile() {
    TBkEncodingOpenDialog dialog(this);
    dialog.setNameFilters({Tr("SQL Files(*.sql)"), Tr("All Files(*.*)")});
    dialog.setWindowTitle(Tr("Open SQL File..."));
    dialog.SetEncoding(teUtf8);
    // A cancelled dialog leaves the earlier file and its encoding as they were.
    if (!dialog.Execute() || dialog.selectedFiles().isEmpty()) return;
    SetSqlFile(dialog.selectedFiles().first(), dialog.Encoding());
}

// A script offers no objects to pick, and Execute reads none of the settings for it, so both pages
// are passed over.
int TImportDbForm::nextId() const {
    if (currentId() == fDbId && fSqlButton->isChecked()) return fProgressId;
    return TWizardForm::nextId();
}

// Opening the source here lets a failure keep the user on the first page: returning false stops
// the wizard from moving on.
bool TImportDbForm::validateCurrentPage() {
    if (currentId() == fDbId && !OpenSource()) return false;
    return TWizardForm::validateCurrentPage();
}

bool TImportDbForm::OpenSource() {
    // The trees go before the connections they use. Both connections are closed whatever is chosen
    // now, so going back and picking another kind of source leaves no earlier one open.
    fPicker->Clear();
    if (fDatabase) fDatabase->Close();
    if (fOdbc) fOdbc->Close();
    // A script needs no connection of its own; Execute reads the file later and runs it against
    // the destination.
    if (fSqlButton->isChecked()) return true;
    try {
        if (fSqliteButton->isChecked()) {
            OpenSqliteSource();
            fPicker->ShowDatabase(fDatabase.get(), QFileInfo(fDatabase->Database()).fileName());
        } else {
            if (!fOdbc) fOdbc = std::make_unique<TOdbcConnection>();
            fOdbc->SetConnectionString(fOdbcString.trimmed());
            fOdbc->Open();
            fPicker->ShowOdbcSource(fOdbc.get(), fSource);
        }
        return true;
    } catch (const std::exception&) {
        // The error may come after the picker began to fill, so it is emptied again. The message
        // is the same whatever the cause.
        fPicker->Clear();
        MsgError(Tr("ERROR:Can not open Database!"));
        return false;
    }
}

// Opens the file without a key first and asks for one only if it cannot be read. Failures leave as
// exceptions, which OpenSource turns into its message.
void TImportDbForm::OpenSqliteSource() {
    fDatabase = std::make_unique<TBkSqlite3DB>();
    fDatabase->SetDatabase(fFile->FileName());
    if (TdmGlobal* module = dmGlobal()) fDatabase->SetMapper(module->SqliteMapper());
    fDatabase->Open();
    // SQLite does not read the file's header on opening, so a first query is needed to see whether
    // the content is readable. SQLITE_NOTADB means an encrypted file or no database at all; other
    // errors, such as a locked file, are passed on and do not lead to a key prompt.
    auto readable = [this] {
        try {
            fDatabase->SQLite3_ExecSQL(QStringLiteral("SELECT count(*) FROM main.sqlite_master"));
            return true;
        } catch (const ESQLiteError& e) {
            if (e.ErrorCode() != SQLITE_NOTADB) throw;
            return false;
        }
    };
    if (readable()) return;
    // An encrypted file: its key is asked for, and the file is opened again.
    QString key;
    // The answer also tells how the key was entered: mrOkHex marks it as hexadecimal. Any result
    // besides the two OK values gives up.
    const int answer = NodeDialogs().InputQueryEx(Tr("Input Database Key"), QString(), true, key);
    if (answer != mrOk && answer != mrOkHex) throw Exception(Tr("Can not open Database!"));
    fDatabase->Close();
    fDatabase->SetHexPassword(answer == mrOkHex);
    fDatabase->SetPassword(key);
    fDatabase->Open();
    // With a wrong key the file still reads as no database. The key is asked for once per attempt;
    // pressing Next again starts over.
    if (!readable()) throw Exception(Tr("Can not open Database!"));
}

// Acts on the progress page alone. An exception ends the import and is shown in a message box,
// while errors handed to ImportProgress are added to the list there.
void TImportDbForm::Execute(int id) {
    if (id != fProgressId) return;
    fLog->clear();
    try {
        if (fSqlButton->isChecked()) {
            const QString script = SqlFiles::ReadText(fSql->text(), fSqlEncoding);
            ImportSqlScript(fSource, script,
                            [this](std::uint32_t max, std::uint32_t position, const QString& text,
                                   const QString& error,
                                   bool& abort) { ImportProgress(max, position, text, error, abort); });
            return;
        }
        TExplorerCore& core = fPicker->DesExplorer()->Core();
        // This is a reference into the core, so the assignments take effect there directly and
        // have to precede ImportDatabase.
        TImportOptions& options = core.ImportOptions();
        options.UseTransaction = fTransaction->isChecked();
        options.ConflictOption = static_cast<TConflictOption>(fConflict->currentIndex());
        // Skipping is the fallback when none of the other three buttons is checked.
        options.ExistConflict = fRename->isChecked() ? ecRename
                                : fDrop->isChecked() ? ecDrop
                                : fData->isChecked() ? ecOnlyData
                                                     : ecSkip;
        core.OnImportProgress = [this](std::uint32_t max, std::uint32_t position, const QString& text,
                                       const QString& error,
                                       bool& abort) { ImportProgress(max, position, text, error, abort); };
        core.ImportDatabase(fSource);
        core.OnImportProgress = nullptr;
    } catch (const std::exception& e) {
        MsgError(Tr("ERROR:%1").arg(QString::fromUtf8(e.what())));
    }
}

// Called from inside the running import. Pending events are handled first, so that a click on
// Cancel can be noticed by the test after it. If the user then declines to confirm, the import
// goes on.
void TImportDbForm::ImportProgress(std::uint32_t max, std::uint32_t position, const QString& text,
                                   const QString& error, bool& abort) {
    ProcessPending();
    if (Cancelled() && ConfirmCancel()) {
        abort = true;
        return;
    }
    // A call without text serves only the cancel check and leaves the label and the bar alone.
    if (text.isEmpty()) return;
    fLabel->setText(Tr("Importing %1").arg(text));
    // The counters are unsigned 32-bit but the bar takes int, so 3000000000 becomes INT_MAX. The
    // maximum is set before the value, because the bar ignores a value outside its range.
    fProgress->setMaximum(static_cast<int>(std::min<std::uint32_t>(max, INT_MAX)));
    fProgress->setValue(static_cast<int>(std::min<std::uint32_t>(position, INT_MAX)));
    // The newest error goes on top, where it is visible without scrolling.
    if (!error.isEmpty()) fLog->insertItem(0, text + QLatin1Char(':') + error);
}

// The result is not looked at: a cancelled import may already have changed the destination, so its
// nodes are refreshed either way. Without a destination there is nothing to refresh.
void TImportDbForm::done(int result) {
    if (fSource) RefreshDbNodes(fSource, rmDb);
    TWizardForm::done(result);
}
