/*
 * Drives a CSV import as a wizard of three pages: settings, field mapping and the import itself.
 * Leaving the settings page makes validateCurrentPage read the whole file into fCsv through
 * OpenCsv. Entering the mapping page makes FillMapping offer the fields of fCsv beside the table's
 * columns, which it also keeps in fColumns. On the last page Execute calls Import, which turns the
 * links into pairs of column and field and inserts the records. The positions in fColumns and in
 * fCsv's field list are the indexes the mapping speaks in, so neither may be reordered between
 * those steps. SetTarget has to come before the pages are used.
 */
#include "dba/importform.h"

#include "components/ansitext.h"
#include "components/bksqlite3db.h"
#include "components/dataset.h"
#include "db/rowinserter.h"
#include "diagram/framedesigner.h"
#include "lib/gettext.h"
#include "lib/messages.h"
#include "ui/fileframe.h"
#include "ui/translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

// Rows between two updates of the counter and two looks at the event queue
// (which is processed at most every 30 ms anyway).
constexpr qsizetype kCounterStep = 256;

// The list shows words for the two characters that would be invisible in it; another entry stands
// for its own first character, so ";" gives ';'. An empty entry falls back to the comma, because
// front() must not be called on an empty string.
QChar SeparatorOf(const QString& entry) {
    if (entry == QLatin1String("TAB")) return u'\t';
    if (entry == QLatin1String("SPACE")) return u' ';
    return entry.isEmpty() ? QChar(u',') : entry.front();
}

// The strings must match the entries BuildPages adds and ShowFileEncoding selects. A text that
// matches none of the three, "ANSI" included, is read as Ansi, so a renamed entry would change the
// decoding without an error.
TCsvEncoding EncodingOf(const QString& entry) {
    if (entry == QLatin1String("UTF8")) return TCsvEncoding::Utf8;
    if (entry == QLatin1String("UTF16")) return TCsvEncoding::Utf16LE;
    if (entry == QLatin1String("UTF16BE")) return TCsvEncoding::Utf16BE;
    return TCsvEncoding::Ansi;
}

} // namespace

TFormImport::TFormImport(QWidget* parent) : TWizardForm(parent) {
    setObjectName(QStringLiteral("FormImport"));
    setWindowTitle(TrNoop("Import Data..."));
    SetHelpContext(141);
    BuildPages();
    resize(720, 520);
    TranslateComponent(this);
}

TFormImport::~TFormImport() = default;

void TFormImport::BuildPages() {
    // ---- how to read the file -----------------------------------------------------------
    auto* optionPage = new TWizardPage;
    fSeparator = new QComboBox(optionPage);
    fSeparator->setObjectName(QStringLiteral("cbbSeparator"));
    fSeparator->addItems({QStringLiteral(","), QStringLiteral(";"), QStringLiteral("|"),
                          QStringLiteral("TAB"), QStringLiteral("SPACE")});
    fFile = new TFileFrame(optionPage);
    fFile->setObjectName(QStringLiteral("jfeFile"));
    fFile->lbl1()->setText(TrNoop("Source File"));
    fFile->jfeFile()->SetFilter(TrNoop("CSV files (*.csv);;All files(*.*) (*)"));
    fHeader = new QCheckBox(TrNoop("Has Header Row"), optionPage);
    fHeader->setObjectName(QStringLiteral("jcbHeader"));
    fHeader->setChecked(true);
    fTransaction = new QCheckBox(TrNoop("Use Transaction for every inserted record(very slow) "), optionPage);
    fTransaction->setObjectName(QStringLiteral("chkTransaction"));
    fEncoding = new QComboBox(optionPage);
    fEncoding->setObjectName(QStringLiteral("cbbEncoding"));
    fEncoding->addItems(
        {QStringLiteral("ANSI"), QStringLiteral("UTF8"), QStringLiteral("UTF16"), QStringLiteral("UTF16BE")});
    fFieldSize = new QSpinBox(optionPage);
    fFieldSize->setObjectName(QStringLiteral("edtFieldSize"));
    fFieldSize->setRange(80, 8192);
    fFieldSize->setValue(320);
    auto* optionForm = new QFormLayout;
    optionForm->addRow(new QLabel(TrNoop("Separator"), optionPage), fSeparator);
    optionForm->addRow(new QLabel(TrNoop("Encoding"), optionPage), fEncoding);
    optionForm->addRow(new QLabel(TrNoop("Field Size"), optionPage), fFieldSize);
    auto* optionLayout = new QVBoxLayout(optionPage);
    optionLayout->addWidget(fFile);
    optionLayout->addLayout(optionForm);
    optionLayout->addWidget(fHeader);
    optionLayout->addWidget(fTransaction);
    optionLayout->addStretch();
    // The encoding follows the file chosen until the user picks one.
    connect(fEncoding, &QComboBox::activated, this, [this] { fEncodingChosen = true; });
    // The signal comes with each change of the text, so ShowFileEncoding also sees half-typed
    // names and has to ignore those that are not files yet.
    connect(fFile->jfeFile(), &TFileNameEdit::textChanged, this, [this] { ShowFileEncoding(); });
    // Asks only for an existing regular file; a folder does not pass. Whether the content can be
    // read is found out later, in OpenCsv.
    optionPage->SetCompleteRule([this] {
        const QString name = fFile->FileName();
        return !name.isEmpty() && QFileInfo(name).isFile();
    });
    fOptionId = AddPage(optionPage, TrNoop("Settings"),
                        {QWizard::NextButton, QWizard::CancelButton, QWizard::HelpButton});

    // ---- the mapping ----------------------------------------------------------------------
    auto* mappingPage = new TWizardPage;
    fMapping = new TFrameDesigner(mappingPage);
    fMapping->setObjectName(QStringLiteral("FrameMapping"));
    fMapping->SetIsLink(false);
    auto* mappingLayout = new QVBoxLayout(mappingPage);
    mappingLayout->setContentsMargins(0, 0, 0, 0);
    mappingLayout->addWidget(fMapping);
    // At least one link is required, since Import builds its column list from the links alone.
    mappingPage->SetCompleteRule([this] { return fMapping->HasLink(); });
    fMappingId =
        AddPage(mappingPage, TrNoop("Field Mapping"),
                {QWizard::BackButton, QWizard::NextButton, QWizard::CancelButton, QWizard::HelpButton});

    // ---- the import -------------------------------------------------------------------------
    auto* progressPage = new TWizardPage;
    progressPage->SetWorkPage(true);
    fCurrent = new QLabel(progressPage);
    fCurrent->setObjectName(QStringLiteral("lblCurr"));
    fProgress = new QProgressBar(progressPage);
    fProgress->setObjectName(QStringLiteral("ProgressBar"));
    auto* progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addWidget(new QLabel(TrNoop("Importing Data"), progressPage));
    progressLayout->addWidget(fCurrent);
    progressLayout->addWidget(fProgress);
    progressLayout->addStretch();
    // There is no Back button here: once the rows are going in, the mapping can no longer be
    // changed.
    fProgressId = AddPage(progressPage, TrNoop("Import"),
                          {QWizard::FinishButton, QWizard::CancelButton, QWizard::HelpButton});
}

void TFormImport::ShowImportWizard(const QString& databaseName, const QString& tableName,
                                   TSQLite3CustomDataset* targetDs) {
    // The form lives on the stack for the length of exec(), so the target must be set before it;
    // the pages ask for the connection only as they are reached.
    TFormImport form;
    form.SetTarget(databaseName, tableName, targetDs);
    form.exec();
}

void TFormImport::SetTarget(const QString& databaseName, const QString& tableName,
                            TSQLite3CustomDataset* targetDs) {
    fDatabaseName = databaseName;
    fTableName = tableName;
    fTargetDs = targetDs;
}

void TFormImport::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. They must not reset the choices already made.
    if (!event->spontaneous()) {
        fSeparator->setCurrentIndex(0);
        fEncoding->setCurrentIndex(0);
        ShowFileEncoding();
    }
    TWizardForm::showEvent(event);
}

// Runs when the form is shown and when the file name changes. An unreadable or absent file leaves
// the entry as it is.
void TFormImport::ShowFileEncoding() {
    if (fEncodingChosen) return;
    const QString name = fFile->FileName();
    if (name.isEmpty() || !QFileInfo(name).isFile()) return;
    TCsvEncoding found;
    try {
        found = TCsvReader::EncodingOfFile(name);
    } catch (const Exception&) {
        return; // said on Next, where the file is read
    }
    const char* entry = "ANSI";
    switch (found) {
    case TCsvEncoding::Utf8:
        entry = "UTF8";
        break;
    case TCsvEncoding::Utf16LE:
        entry = "UTF16";
        break;
    case TCsvEncoding::Utf16BE:
        entry = "UTF16BE";
        break;
    case TCsvEncoding::Ansi:
        break;
    }
    // Setting the text from code does not emit activated, so fEncodingChosen stays false and the
    // next file named can change the entry again.
    fEncoding->setCurrentText(QString::fromLatin1(entry));
}

// Each line holds a column as "name=type", which the callers split at the first '='. The list is
// empty when there is no connection or when the dataset has been destroyed, which the QPointer
// turns into null.
QStringList TFormImport::TableColumnNames() {
    QStringList lines;
    if (fTargetDs && fTargetDs->Connection())
        fTargetDs->Connection()->GetFieldNames(fDatabaseName, fTableName, lines);
    return lines;
}

bool TFormImport::OpenCsv() {
    // Cleared before anything can fail, so that after a refused file Execute does not import what
    // an earlier read left. The fresh reader likewise drops the former records and DefinedNames.
    fCsvRead = false;
    fCsv = TCsvReader();
    fCsv.Separator = SeparatorOf(fSeparator->currentText());
    fCsv.Encoding = EncodingOf(fEncoding->currentText());
    fCsv.AnsiCodePage = AnsiCodePage();
    fCsv.HasHeader = fHeader->isChecked();
    if (!fCsv.HasHeader) {
        // Without a header the file's fields are the table's columns, in order.
        for (const QString& line : TableColumnNames())
            fCsv.DefinedNames << line.section(u'=', 0, 0);
    }
    // The reader's settings have to be complete by now, because ReadFile parses the whole file
    // with them.
    try {
        fCsv.ReadFile(fFile->FileName());
    } catch (const Exception& e) {
        MsgError(QStringLiteral("EXCEPTION:%1").arg(e.Message()));
        return false;
    }
    fCsvRead = true;
    return true;
}

bool TFormImport::validateCurrentPage() {
    // The page test comes first, so the file is read only when leaving the settings page. Each
    // pass through Next reads it again, which is how changed settings take effect; false keeps the
    // wizard on the page.
    if (currentId() == fOptionId && !OpenCsv()) return false;
    return TWizardForm::validateCurrentPage();
}

void TFormImport::initializePage(int id) {
    if (id == fMappingId) FillMapping();
    TWizardForm::initializePage(id);
}

// Rebuilds both sides from nothing, so links the user drew before are lost when the page is
// initialised again. fColumns and destination are filled in one loop and share their order, which
// lets Import use a mapping index as an index into fColumns.
void TFormImport::FillMapping() {
    fMapping->ClearMappings();
    TTableColumns destination;
    fColumns.clear();
    for (const QString& line : TableColumnNames()) {
        const QString name = line.section(u'=', 0, 0);
        fColumns << name;
        // Takes what follows the '=': "id=INTEGER" has the name "id" of size 2, and mid(3) gives
        // "INTEGER". Without a '=' the start lies past the end and the type is empty.
        destination.append({name, line.mid(name.size() + 1)});
    }
    TTableColumns source;
    for (const QString& name : fCsv.FieldNames())
        source.append({name, QString()});
    fMapping->InsertTable(true, QFileInfo(fFile->FileName()).fileName(), source, 10, 10);
    TDiagramERTable* table = fMapping->InsertTable(false, fTableName, destination, 300, 20);
    // The cast yields null for a connection of another class; the table is then shown without its
    // keys.
    fMapping->Database = fTargetDs ? dynamic_cast<TBkSqlite3DB*>(fTargetDs->Connection()) : nullptr;
    if (fMapping->Database) fMapping->SetTableKeys(table, fDatabaseName, fTableName);
    // Linking comes last because it needs both tables on the frame.
    fMapping->LinkAll();
}

void TFormImport::Execute(int id) {
    if (id != fProgressId) return;
    if (!fCsvRead || !fTargetDs || !fTargetDs->Connection()) {
        SetCancelled(true); // closes the wizard
        return;
    }
    Import();
}

// Works in four steps: collect the mapped pairs, insert row by row, decide what stays, then end
// the transaction and refresh the grid.
void TFormImport::Import() {
    fImported = 0;
    TASQLite3DB& db = *fTargetDs->Connection();
    // The mapped columns and the field each one takes.
    QStringList columns;
    std::vector<int> fields;
    for (int d = 0; d < fColumns.size(); ++d) {
        // With the table columns id, name, age and the file fields name, id, the indexes are 1, 0
        // and a negative one for age. That gives columns {id, name} and fields {1, 0}; age is left
        // out of the INSERT, and SQLite gives it its default.
        const int s = fMapping->FindMappingIndex(d);
        if (s < 0 || s >= fCsv.FieldCount()) continue;
        columns << fColumns[d];
        fields.push_back(s);
    }
    const qsizetype count = fCsv.RecordCount();
    // The bar counts in int, so range and value are both capped at INT_MAX; the label shows the
    // true numbers.
    fProgress->setRange(0, static_cast<int>(std::min<qsizetype>(count, INT_MAX)));
    fProgress->setValue(0);
    auto showCounter = [this, count](qsizetype n) {
        fCurrent->setText(QStringLiteral("%1/%2").arg(n).arg(count));
        fProgress->setValue(static_cast<int>(std::min<qsizetype>(n, INT_MAX)));
    };
    const bool oneTransaction = !fTransaction->isChecked();
    TRowInserter rows(db, fDatabaseName, fTableName, columns);
    if (oneTransaction) db.StartTransaction();
    // Ends the transaction; a rollback that the engine already did is no error.
    auto finish = [&](bool keep) {
        // With a transaction for each row there is nothing left open to commit or roll back, and
        // fImported keeps its count.
        if (!oneTransaction) return;
        if (keep) {
            db.Commit();
            return;
        }
        db.RollBackIfActive();
        // The rollback has taken the counted rows out of the table again, so ImportedRows() must
        // answer 0.
        fImported = 0;
    };
    // Nothing of the file stays (but the rows committed one by one) and the
    // error is shown.
    auto fail = [&](const Exception& e, qsizetype rowsDone) {
        showCounter(rowsDone);
        // The rollback precedes the refresh, so the grid does not load rows about to vanish, and
        // precedes the message, so no transaction stays open while the user reads it.
        finish(false);
        try {
            fTargetDs->Refresh();
        } catch (const Exception&) {
            // the import's own error is the one to show
        }
        MsgError(e.Message());
    };
    // Declared outside the loop because the error path and the code after the loop both need to
    // know where it stopped.
    qsizetype n = 0;
    try {
        for (; n < count; ++n) {
            for (int i = 0; i < static_cast<int>(fields.size()); ++i)
                rows.BindUtf8(i, fCsv.Utf8Value(n, fields[i]));
            try {
                rows.Insert();
            } catch (const ERowInsertError& e) {
                // Puts the record's line in the file into the error, so the user can find the
                // refused row.
                throw ECsvError(fCsv.Line(n), e.Message());
            }
            ++fImported;
            // Updates at n = 0, 256, 512 and so on, showing 1, 257, 513: row n is already in at
            // this point.
            if (n % kCounterStep == 0) showCounter(n + 1);
            // A row of its own transaction takes long enough to look every time.
            if ((!oneTransaction || n % kCounterStep == 0) && ProcessPending()) break;
        }
    } catch (const Exception& e) {
        // Row n was not inserted, so n is also the number of rows done before it: a failure at
        // index 4 shows 4.
        fail(e, n);
        return;
    }
    bool keep = true;
    // A break leaves n at the last inserted row. With 1000 records, a stop at n = 512 has 513 rows
    // in and counts as cancelled; a stop at n = 999 has them all and is treated as a finished
    // import.
    if (Cancelled() && n + 1 < count) {
        // Stopped before the end: in one transaction the user decides what stays.
        SetCancelled(false);
        // The question is asked only for one transaction. Rows committed singly cannot be taken
        // back, so keep is true without asking.
        keep = !oneTransaction || MsgWarningYesNo(Tr("Keep the %1 rows imported so far?").arg(fImported));
    } else {
        SetCancelled(false);
        // Gives both ways of finishing the same n, so that min(n + 1, count) below yields count.
        n = count;
    }
    try {
        finish(keep);
    } catch (const Exception& e) {
        // A commit the engine refused (a deferred key, a busy file) leaves
        // the transaction open: it is rolled back like a refused row.
        fail(e, std::min(n + 1, count));
        return;
    }
    showCounter(std::min(n + 1, count));
    fTargetDs->Refresh();
}
