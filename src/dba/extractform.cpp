/*
 * Builds a three-page wizard that turns objects picked from one database into an SQL script file.
 * The pages pass values through their widgets: the database list feeds the object picker, and the
 * settings are read back when the work page runs. The export happens on entry to that last page,
 * with a progress callback keeping the window alive and letting a cancel through. Whether to open
 * the script is settled as the dialog closes, before its widgets are hidden, and acted on after
 * the modal loop has ended.
 */
#include "dba/extractform.h"

#include "components/bksqlite3db.h"
#include "db/nodeservices.h"
#include "dba/dblistframe.h"
#include "dba/explorerframe.h"
#include "dba/objectpicker.h"
#include "editor/sqlfiles.h"
#include "lib/gettext.h"
#include "lib/messages.h"
#include "ui/fileframe.h"
#include "ui/forms.h"
#include "ui/hintedit.h"
#include "ui/translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <climits>

TFormExtract::TFormExtract(QWidget* parent) : TWizardForm(parent) {
    setObjectName(QStringLiteral("FormExtract"));
    setWindowTitle(TrNoop("Extract Database Schema and Data"));
    SetHelpContext(161);
    BuildPages();
    resize(674, 488);
    // Translation walks widgets that already exist, so it follows BuildPages(). The trees come
    // last because they read the database selected in the freshly filled list.
    TranslateComponent(this);
    fDbList->RefreshDatabaseList();
    RebuildTrees();
}

TFormExtract::~TFormExtract() {
    // Child widgets are deleted by the base destructor after this body, so the picker is emptied
    // while the database list and the rest of the form still exist.
    fPicker->Clear();
}

void TFormExtract::BuildPages() {
    // ---- the objects ------------------------------------------------------------------
    auto* selectPage = new TWizardPage;
    fDbList = new TDbListFrame(selectPage);
    fFilter = new TTntHintEdit(selectPage);
    fFilter->SetHint(TrNoop("Type Filter Text"));
    fPicker = new TObjectPicker(selectPage);
    auto* selectLayout = new QVBoxLayout(selectPage);
    selectLayout->addWidget(fDbList);
    selectLayout->addWidget(fFilter);
    selectLayout->addWidget(fPicker);
    connect(fDbList, &TDbListFrame::SelectedDbChanged, this, [this] { RebuildTrees(); });
    // Blanks and control characters are cut from both ends only; inner ones stay part of the
    // filter. "  ab c " filters by "ab c", and a text of blanks alone gives an empty filter.
    connect(fFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        QString filter = text;
        while (!filter.isEmpty() &&
               (filter.front().isSpace() || filter.front().category() == QChar::Other_Control))
            filter.remove(0, 1);
        while (!filter.isEmpty() &&
               (filter.back().isSpace() || filter.back().category() == QChar::Other_Control))
            filter.chop(1);
        fPicker->SrcExplorer()->SetFilterText(filter);
    });
    // The page counts as complete only while something is picked, so the export does not start
    // with an empty selection.
    selectPage->SetCompleteRule([this] { return fPicker->HasSelection(); });
    fSelectId = AddPage(selectPage, TrNoop("Select Objects"),
                        {QWizard::NextButton, QWizard::CancelButton, QWizard::HelpButton});

    // ---- the settings -------------------------------------------------------------------
    auto* settingsPage = new TWizardPage;
    fFile = new TFileFrame(settingsPage);
    fFile->lbl1()->setText(TrNoop("Export File:"));
    fFile->jfeFile()->SetDialogKind(TFileNameEdit::dkSave);
    fFile->jfeFile()->SetFilter(TrNoop("SQL files (*.sql)"));
    fFile->jfeFile()->SetDefaultExt(QStringLiteral("sql"));
    fTransaction = new QCheckBox(TrNoop("Generate Transaction Statement"), settingsPage);
    fTransaction->setChecked(true);
    fDrop = new QCheckBox(TrNoop("Generate Drop Statement"), settingsPage);
    fDrop->setChecked(true);
    fExists = new QCheckBox(TrNoop("Generate IF NOT EXISTS Statement"), settingsPage);
    fData = new QCheckBox(TrNoop("Extract Data of Tables"), settingsPage);
    fData->setChecked(true);
    fEncoding = new QComboBox(settingsPage);
    fEncoding->setObjectName(QStringLiteral("cbbEncoding"));
    fEncoding->addItems(
        {TrNoop("Default"), QStringLiteral("UTF8"), QStringLiteral("UTF16"), QStringLiteral("UTF16BE")});
    // Position 2 is UTF16. Encoding() maps by position, not by text, so the order of these items
    // and its cases must change together.
    fEncoding->setCurrentIndex(2);
    auto* encodingRow = new QHBoxLayout;
    encodingRow->addWidget(new QLabel(TrNoop("Encoding:"), settingsPage));
    encodingRow->addWidget(fEncoding);
    encodingRow->addStretch();
    auto* settingsLayout = new QVBoxLayout(settingsPage);
    settingsLayout->addWidget(fFile);
    for (QCheckBox* box : {fTransaction, fDrop, fExists, fData})
        settingsLayout->addWidget(box);
    settingsLayout->addLayout(encodingRow);
    settingsLayout->addStretch();
    settingsPage->SetCompleteRule([this] { return !fFile->FileName().isEmpty(); });
    fSettingsId =
        AddPage(settingsPage, TrNoop("Extract Settings"),
                {QWizard::BackButton, QWizard::NextButton, QWizard::CancelButton, QWizard::HelpButton});

    // ---- the work ---------------------------------------------------------------------------
    auto* extractPage = new TWizardPage;
    // Marks the page whose entry starts work. Execute() recognises it by the id that AddPage()
    // returns below.
    extractPage->SetWorkPage(true);
    fLabel = new QLabel(extractPage);
    fOpen = new QCheckBox(extractPage);
    fOpen->setChecked(true);
    // Visibility carries meaning here: the box is shown only after a file was written, and done()
    // takes a hidden box as nothing to open.
    fOpen->hide();
    fProgress = new QProgressBar(extractPage);
    auto* extractLayout = new QVBoxLayout(extractPage);
    extractLayout->addWidget(fLabel);
    extractLayout->addWidget(fProgress);
    extractLayout->addWidget(fOpen);
    extractLayout->addStretch();
    fExtractId = AddPage(extractPage, TrNoop("Extract"),
                         {QWizard::FinishButton, QWizard::CancelButton, QWizard::HelpButton});
}

TBkSqlite3DB* TFormExtract::Db() const {
    return fDbList->SelectedDb();
}

// A null value leaves the list's selection alone, but the trees are still rebuilt for whatever is
// selected.
void TFormExtract::SetDb(TBkSqlite3DB* value) {
    if (value) fDbList->SetSelectedDb(value);
    RebuildTrees();
}

// Without a connected database the picker is emptied, so no objects of an earlier database stay on
// offer.
void TFormExtract::RebuildTrees() {
    TBkSqlite3DB* db = Db();
    if (!db || !db->Connected()) {
        fPicker->Clear();
        return;
    }
    fPicker->ShowDatabase(db, fDbList->DBAlias());
}

// The default branch covers both position 0 and -1, which a combo box reports when nothing is
// selected.
TScriptEncoding TFormExtract::Encoding() const {
    switch (fEncoding->currentIndex()) {
    case 1:
        return sfUtf8;
    case 2:
        return sfUtf16;
    case 3:
        return sfUtf16BE;
    default:
        return sfAnsi;
    }
}

// Derived from Encoding(), so the script is read back in the encoding it was written in. Position
// 3, for example, gives sfUtf16BE and from there teUnicodeEndian.
TDlgEncoding TFormExtract::DialogEncoding() const {
    switch (Encoding()) {
    case sfUtf8:
        return teUtf8;
    case sfUtf16:
        return teUnicode;
    case sfUtf16BE:
        return teUnicodeEndian;
    case sfAnsi:
        break;
    }
    return teAnsi;
}

QString TFormExtract::FileName() const {
    return fFile->FileName();
}

// Ids of other pages are ignored. The check boxes are read once here, so the options are fixed
// before the first object is written.
void TFormExtract::Execute(int id) {
    if (id != fExtractId) return;
    fFailed = false;
    TExplorerCore& core = fPicker->DesExplorer()->Core();
    TExtractSchemaOptions options;
    if (fTransaction->isChecked()) options.Include(esoTransaction);
    if (fDrop->isChecked()) options.Include(esoDrop);
    if (fExists->isChecked()) options.Include(esoNotExists);
    core.SetExtractOptions(options);
    // The callback captures this form while the core belongs to the picker, so both ways out below
    // reset it to null.
    core.OnExtractProgress = [this](std::uint32_t max, std::uint32_t position, const QString& text,
                                    bool& abort) {
        // Pending events are handled first, so that a click on Cancel has arrived by the time
        // Cancelled() is asked. Only a confirmed cancel sets abort.
        ProcessPending();
        if (Cancelled() && ConfirmCancel()) {
            abort = true;
            return;
        }
        // A call without text serves only the cancel check; label and bar keep their last state.
        if (text.isEmpty()) return;
        fLabel->setText(Tr("Extracting %1").arg(text));
        // The bar takes int, the counts are unsigned 32-bit. A maximum of 3000000000 would turn
        // negative in a plain cast; it is capped at 2147483647 instead.
        fProgress->setMaximum(static_cast<int>(std::min<std::uint32_t>(max, INT_MAX)));
        fProgress->setValue(static_cast<int>(std::min<std::uint32_t>(position, INT_MAX)));
    };
    try {
        const bool written = WriteSchemaFile(core, FileName(), Encoding(), fData->isChecked());
        core.OnExtractProgress = nullptr;
        if (!written) {
            // Stopped without a confirmed cancel: the wizard stays, without a file.
            if (!Cancelled()) {
                fFailed = true;
                MsgError(Tr("ERROR:%1").arg(Tr("The extraction was stopped; no file was written.")));
            }
            return;
        }
        fOpen->setText(Tr("Open Sql File %1").arg(FileName()));
        fOpen->show();
    } catch (const std::exception& e) {
        // Reset before the message box appears, whose own event loop would otherwise run with the
        // callback still set.
        core.OnExtractProgress = nullptr;
        fFailed = true;
        MsgError(Tr("ERROR:%1").arg(QString::fromUtf8(e.what())));
    }
}

void TFormExtract::done(int result) {
    // Worked out before the base class closes the dialog, because isVisible() is false for every
    // child of a hidden window.
    fOpenFile = result == QDialog::Accepted && !fFailed && fOpen->isVisible() && fOpen->isChecked();
    TWizardForm::done(result);
}

void TFormExtract::ShowExtractWizard(TBkSqlite3DB* db) {
    // The form lives on the stack and outlasts exec(), so its file name, encoding and database can
    // still be read when the script is opened.
    TFormExtract form(ApplicationMainWindow());
    form.SetDb(db);
    form.exec();
    if (form.OpenFile()) form.OpenWrittenScript();
}

void TFormExtract::OpenWrittenScript() {
    // The window works on the database the script was taken from: its drop
    // statements belong there.
    TBkSqlite3DB* extracted = Db();
    try {
        const QString script = SqlFiles::ReadText(FileName(), DialogEncoding());
        NodeDialogs().OpenQueryWindow(extracted, script);
    } catch (const std::exception& e) {
        MsgError(QString::fromUtf8(e.what()));
    }
}
