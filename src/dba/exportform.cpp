/*
 * Reads a grid through an adapter and sends its chosen columns to one of six writers from a
 * three-page wizard. The source fixes the column order when it is built; the wizard lists its
 * visible fields and keeps the field number in every list item, so captions are never used to find
 * data. Leaving the settings page picks and configures the writer, and entering the export page
 * runs it. While it runs, the writer calls back into the form for the columns, the progress and
 * the errors. The source belongs to the caller and must outlive the form.
 */
#include "dba/exportform.h"

#include "components/dataset.h"
#include "components/datasetmodel.h"
#include "dba/dataframe.h"
#include "dba/dmglobalview.h"
#include "lib/configuration.h"
#include "lib/formatsettings.h"
#include "lib/gettext.h"
#include "lib/messages.h"
#include "ui/forms.h"
#include "ui/inputform.h"
#include "ui/translate.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// ---- the grid as a source -------------------------------------------------------------

TGridExportSource::TGridExportSource(const QAbstractItemModel* model, const QHeaderView* header,
                                     const TSQLite3CustomDataset* dataSet)
    : fModel(model), fHeader(header), fDataSet(dataSet) {
    // Turns visual positions into model columns once, so columns moved in the header later are not
    // followed. With model column 2 dragged to the front of three, fColumns becomes 2, 0, 1. A
    // null model leaves no fields at all.
    const int count = model ? model->columnCount() : 0;
    fColumns.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        fColumns[static_cast<size_t>(i)] = header ? header->logicalIndex(i) : i;
}

// The index is a position in fColumns, not a model column. One outside the range makes at() throw
// std::out_of_range, as in the other methods that look a column up this way.
QString TGridExportSource::FieldName(int index) const {
    return fModel->headerData(fColumns.at(static_cast<size_t>(index)), Qt::Horizontal).toString();
}

int TGridExportSource::RecordCount() const {
    // fModel is a QPointer, so a model destroyed in the meantime reads as null and gives no rows.
    return fModel ? fModel->rowCount() : 0;
}

// Both numbers are in the view's terms. The cell is followed down through every proxy to the model
// beneath, so a sorted or filtered row ends at the row of the underlying data.
TValue TGridExportSource::Value(int row, int field) const {
    QModelIndex index = fModel->index(row, fColumns.at(static_cast<size_t>(field)));
    // The value as the engine stored it, not as the field reads it: a date
    // field would turn '10:00:00' into a date-time and a number into a date.
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model()))
        index = proxy->mapToSource(index);
    // The stored value is taken only when the bottom model shows this very dataset; a row number
    // of another dataset would fetch a wrong record. Otherwise the model's roles below supply the
    // value.
    const auto* source = qobject_cast<const TDatasetModel*>(index.model());
    if (fDataSet && source && source->DataSet() == fDataSet && index.column() < fDataSet->FieldCount())
        return fDataSet->StoredRowValue(index.row(), *fDataSet->Fields(index.column()));
    // Null is asked for by its own role first. An invalid raw value also counts as Null, which
    // covers an index that some proxy could not map.
    if (index.data(TDatasetModel::IsNullRole).toBool()) return TValue::Null();
    const QVariant raw = index.data(TDatasetModel::RawValueRole);
    if (!raw.isValid()) return TValue::Null();
    // The storage class travels with the raw value, so the writer can tell how the engine held it
    // and need not guess from the variant's type.
    return TValue(raw, index.data(TDatasetModel::StorageClassRole).toInt());
}

// Without a header nothing can be hidden, so all fields count as visible.
bool TGridExportSource::FieldVisible(int index) const {
    return !fHeader || !fHeader->isSectionHidden(fColumns.at(static_cast<size_t>(index)));
}

int TGridExportSource::FieldWidth(int index) const {
    // The 64 stands in for a width when there is no header to ask.
    return fHeader ? fHeader->sectionSize(fColumns.at(static_cast<size_t>(index))) : 64;
}

// Columns past the dataset's fields, and all columns when there is no dataset, are treated as wide
// strings.
TFieldType TGridExportSource::FieldDataType(int index) const {
    const int column = fColumns.at(static_cast<size_t>(index));
    if (!fDataSet || column >= fDataSet->FieldCount()) return ftWideString;
    return fDataSet->Fields(column)->DataType();
}

// ---- the wizard ------------------------------------------------------------------------

namespace {

// The filter entries in filter-index order, with each one's extension.
struct TFileType {
    const char* name;
    const char* extension;
};
// The order is a contract: the entry at position i has filter index i + 1, and the switch in
// ChooseExporter uses the same numbers. "xlsx" at position 1 is filter index 2 and so case 2. A
// new or moved entry needs the matching case there.
constexpr TFileType kFileTypes[] = {
    {TrNoop("CSV File (*.csv)"), "csv"},       {TrNoop("Excel File (*.xlsx)"), "xlsx"},
    {TrNoop("Word Document(*.docx)"), "docx"}, {TrNoop("HTML File (*.htm)"), "htm"},
    {TrNoop("XML File (*.xml)"), "xml"},       {TrNoop("SQL File (*.sql)"), "sql"}};

// The object name is the key by which FormatEdit finds the line again, so it must match the name
// used there exactly.
QLineEdit* AddFormatEdit(QFormLayout* layout, QWidget* parent, const char* name, const char* label) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    layout->addRow(TrNoop(label), edit);
    return edit;
}

} // namespace

// The object is static because the CSV writer is given its address and must be able to use it for
// as long as any form lives.
IExportClipboard& SystemExportClipboard() {
    class TSystemClipboard : public IExportClipboard {
    public:
        void SetText(const QString& text) override {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(text);
        }
    };
    static TSystemClipboard clipboard;
    return clipboard;
}

// Returns a reference to one shared function, so an assignment changes the opener for all forms.
// Assigning an empty function turns opening off, since accept tests it before the call.
std::function<bool(const QString&)>& TFormExport::DocumentOpener() {
    static std::function<bool(const QString&)> opener = [](const QString& file) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    };
    return opener;
}

// The separator is the one Qt's file dialogs use, and BrowseFile splits on it again. An entry
// containing it would shift the positions that stand for file types.
QString TFormExport::FileFilter() {
    QStringList entries;
    for (const TFileType& type : kFileTypes)
        entries << Tr(type.name);
    return entries.join(QStringLiteral(";;"));
}

TFormExport::TFormExport(IExportDataSet* source, const TExportFont& font, const QString& tableName,
                         QWidget* parent)
    : TWizardForm(parent), fSource(source), fTableName(tableName) {
    setObjectName(QStringLiteral("FormExport"));
    setWindowTitle(TrNoop("Export Data..."));
    SetHelpContext(151);

    jexpWord.SetCaption(Tr("Exporting to MS Word..."));
    jexpWord.SetFont(font);
    // The date line in the program's date and time format.
    const TFormatSettings& dates = FormatSettings();
    const QString dateFormat =
        ToQtPattern(dates.ShortDateFormat + QLatin1Char(' ') + dates.LongTimeFormat, dates);
    // With an empty short date the joined pattern would hold just a blank and the time, so the
    // writer then keeps the date format it already has.
    if (!dates.ShortDateFormat.isEmpty()) jexpWord.SetDateFormat(dateFormat);
    jexpExcel.SetCaption(Tr("Exporting to MS Excel..."));
    jexpExcel.SetAutoFit(false);
    jexpExcel.SetFont(font);
    jexpHtml.SetCaption(Tr("Exporting to Html..."));
    jexpHtml.SetFont(font);
    jexpCsv.SetCaption(Tr("Exporting to Csv..."));
    jexpCsv.SetExportSeparator(esComma);
    jexpCsv.SetQuoteEveryTime(false);
    jexpCsv.SetClipboard(&SystemExportClipboard());
    jexpXml.SetCaption(Tr("Exporting to XML..."));
    jexpSql.SetCaption(Tr("Exporting to SQL"));
    jexpSql.SetConflictOption(coAbort);
    jexpSql.SetForceBlob(false);
    // The rows of a query have no table of their own: the user names it, and
    // without a name nothing is written and the wizard closes.
    jexpSql.OnQueryTableName = [this](QString& tableName) {
        // The answer goes into a copy, so tableName changes only when the user confirms. On
        // refusal the work is stopped before false goes back to the writer.
        QString name = tableName;
        if (InputQueryEx(Tr("Please input the table name of sql:"), tableName.trimmed(), false, name) &
            iqOk) {
            tableName = name;
            return true;
        }
        StopWork();
        return false;
    };

    // Settings.
    auto* settings = new TWizardPage;
    settings->setObjectName(QStringLiteral("pgSettings"));
    fSrc = new QListWidget(settings);
    fSrc->setObjectName(QStringLiteral("lstSrc"));
    fSrc->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fDes = new QListWidget(settings);
    fDes->setObjectName(QStringLiteral("lstDes"));
    fDes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    // Makes a named action and a button bound to it. The button follows the action's text and
    // enabled state, so UpdateState need only touch the action. The form is the action's parent,
    // which lets Action find it by name.
    auto addMove = [&](const char* name, const char* text, std::function<void()> run) {
        auto* action = new QAction(QString::fromLatin1(text), this);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, std::move(run));
        auto* button = new QToolButton(settings);
        button->setDefaultAction(action);
        button->setMinimumWidth(40);
        buttons->addWidget(button);
        addAction(action);
    };
    addMove("actRight", ">", [this] { MoveItems(fSrc, fDes, false); });
    addMove("actAllRight", ">>", [this] { MoveItems(fSrc, fDes, true); });
    addMove("actLeft", "<", [this] { MoveItems(fDes, fSrc, false); });
    addMove("actAllLeft", "<<", [this] { MoveItems(fDes, fSrc, true); });
    buttons->addStretch(1);
    // A double click moves the whole selection of the list, as the single-arrow buttons do.
    connect(fSrc, &QListWidget::itemDoubleClicked, this, [this] { MoveItems(fSrc, fDes, false); });
    connect(fDes, &QListWidget::itemDoubleClicked, this, [this] { MoveItems(fDes, fSrc, false); });

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(TrNoop("Available Fields:"), settings), 0, 0);
    lists->addWidget(new QLabel(TrNoop("Selected Fields"), settings), 0, 2);
    lists->addWidget(fSrc, 1, 0);
    lists->addLayout(buttons, 1, 1);
    lists->addWidget(fDes, 1, 2);

    fEncoding = new QComboBox(settings);
    fEncoding->setObjectName(QStringLiteral("cbbEncoding"));
    // ChooseExporter compares these texts literally. One that it does not know is written as ANSI.
    fEncoding->addItems(
        {QStringLiteral("ANSI"), QStringLiteral("UTF8"), QStringLiteral("UTF16"), QStringLiteral("UTF16BE")});
    fFile = new QLineEdit(settings);
    fFile->setObjectName(QStringLiteral("edtFile"));
    fBrowse = new QToolButton(settings);
    fBrowse->setObjectName(QStringLiteral("btnFile"));
    fBrowse->setText(QStringLiteral("..."));
    connect(fBrowse, &QToolButton::clicked, this, [this] { BrowseFile(); });
    fCsvColName = new QCheckBox(TrNoop("Export column name to csv"), settings);
    fCsvColName->setObjectName(QStringLiteral("chkCsvColName"));
    fCsvColName->setChecked(true);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fFile, 1);
    fileRow->addWidget(fBrowse);
    auto* options = new QFormLayout;
    options->addRow(TrNoop("Encoding:"), fEncoding);
    options->addRow(TrNoop("File Name:"), fileRow);
    options->addRow(QString(), fCsvColName);

    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->addLayout(lists, 1);
    settingsLayout->addLayout(options);
    // The rule reads the widgets when it is asked, so it follows later edits. It needs at least
    // one selected field and a file name that is more than blanks.
    settings->SetCompleteRule([this] { return fDes->count() > 0 && !fFile->text().trimmed().isEmpty(); });

    // Data formats.
    auto* formats = new TWizardPage;
    formats->setObjectName(QStringLiteral("pgFormat"));
    auto* formatLayout = new QFormLayout(formats);
    AddFormatEdit(formatLayout, formats, "edtInteger", TrNoop("Integer Format"));
    AddFormatEdit(formatLayout, formats, "edtFloat", TrNoop("Float Format"));
    AddFormatEdit(formatLayout, formats, "edtDate", TrNoop("Date Format"));
    AddFormatEdit(formatLayout, formats, "edtTime", TrNoop("Time Format"));
    AddFormatEdit(formatLayout, formats, "edtDateTime", TrNoop("DateTime Format"));
    AddFormatEdit(formatLayout, formats, "edtCurrency", TrNoop("Currency Format"));
    // Execute hands this text and the one for false to the writer, so edits to these two do reach
    // the export.
    AddFormatEdit(formatLayout, formats, "edtTrue", TrNoop("Boolean True"))->setText(QStringLiteral("True"));
    AddFormatEdit(formatLayout, formats, "edtFalse", TrNoop("Boolean False"))
        ->setText(QStringLiteral("False"));

    // Export.
    auto* work = new TWizardPage;
    work->setObjectName(QStringLiteral("pgExport"));
    work->SetWorkPage(true);
    fCurr = new QLabel(work);
    fCurr->setObjectName(QStringLiteral("lblCurr"));
    fProgress = new QProgressBar(work);
    fProgress->setObjectName(QStringLiteral("pbProgress"));
    // A range of 0 to 0 makes Qt draw a busy bar; the first call of Progress replaces it with the
    // real range.
    fProgress->setRange(0, 0);
    fProgress->setValue(0);
    fOpenFile = new QCheckBox(work);
    fOpenFile->setObjectName(QStringLiteral("jcbOpenFile"));
    fOpenFile->setChecked(true);
    // Hidden until Progress reports the last row. accept takes its visibility as the sign that
    // there is a finished file to open.
    fOpenFile->setVisible(false);
    auto* workLayout = new QVBoxLayout(work);
    auto* counter = new QHBoxLayout;
    counter->addWidget(new QLabel(TrNoop("Exporting Data"), work));
    counter->addStretch(1);
    counter->addWidget(fCurr);
    workLayout->addLayout(counter);
    workLayout->addWidget(fProgress);
    workLayout->addWidget(fOpenFile);
    workLayout->addStretch(1);

    fSettingsId = AddPage(settings, TrNoop("Settings"),
                          {QWizard::NextButton, QWizard::CancelButton, QWizard::HelpButton});
    fFormatId =
        AddPage(formats, TrNoop("Data Formats"),
                {QWizard::BackButton, QWizard::NextButton, QWizard::CancelButton, QWizard::HelpButton});
    // There is no Back button here, so the settings cannot be revisited from the page on which the
    // export runs.
    fExportId =
        AddPage(work, TrNoop("Export"), {QWizard::FinishButton, QWizard::CancelButton, QWizard::HelpButton});

    resize(634, 433);
    // Runs after the widgets have their texts but before the formats and field captions are filled
    // in, so the source's own column names are not in the lists while it works.
    TranslateComponent(this);
    FillFormats();
    FillSource();
    fEncoding->setCurrentIndex(0);
    UpdateState();
}

TFormExport::~TFormExport() = default;

// Gives null for an unknown name, and the callers here use the result unchecked. Renaming an edit
// in the constructor means changing its name in FillFormats and Execute too.
QLineEdit* TFormExport::FormatEdit(const char* name) const {
    return findChild<QLineEdit*>(QString::fromLatin1(name));
}

QAction* TFormExport::Action(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}

void TFormExport::FillFormats() {
    const QLocale locale = QLocale::system();
    // One arg() call fills both %1 places. With "," and "." as the locale's separators the integer
    // format is "#,###,##0", the float format "#,###,##0.00", and the currency format has the
    // symbol in front of the latter.
    const QString integer = QStringLiteral("#%1###%1##0").arg(locale.groupSeparator());
    const QString real = integer + locale.decimalPoint() + QStringLiteral("00");
    FormatEdit("edtInteger")->setText(integer);
    FormatEdit("edtFloat")->setText(real);
    // Without a configuration or its data type options the three date and time lines stay empty.
    const TDataTypeOptions* options = Configuration() ? Configuration()->DataTypeOptions() : nullptr;
    if (options) {
        FormatEdit("edtDate")->setText(options->ShortDateFormat());
        FormatEdit("edtTime")->setText(options->ShortTimeFormat());
        FormatEdit("edtDateTime")->setText(options->DateTimeFormat());
    }
    FormatEdit("edtCurrency")->setText(locale.currencySymbol() + real);
}

// Starts over with all visible fields on the available side. Hidden columns are never listed and
// so cannot be chosen.
void TFormExport::FillSource() {
    fSrc->clear();
    fDes->clear();
    if (!fSource) return;
    for (int i = 0; i < fSource->FieldCount(); ++i) {
        if (!fSource->FieldVisible(i)) continue;
        auto* item = new QListWidgetItem(fSource->FieldCaption(i), fSrc);
        // Keeps the source's field number, which differs from the list row once a field is
        // skipped: with field 1 of three hidden, rows 0 and 1 carry 0 and 2. It moves with the
        // item, so fields with equal captions stay distinct.
        item->setData(Qt::UserRole, i);
    }
}

// Moves the selected items, or the entire list when all is set, to the end of the other list. The
// resulting order of fDes is the column order of the export.
void TFormExport::MoveItems(QListWidget* from, QListWidget* to, bool all) {
    if (all) {
        from->setUpdatesEnabled(false);
        from->selectAll();
    }
    // In list order, not in the order of selecting.
    for (int row = 0; row < from->count();) {
        if (!from->item(row)->isSelected()) {
            ++row;
            continue;
        }
        // row is not advanced after a take, because the next item slides into its place. With A
        // and C of A, B, C selected, A goes at row 0, B is passed at row 0, and C goes at row 1.
        // The taken item has no owner until addItem hands it to the other list.
        QListWidgetItem* item = from->takeItem(row);
        item->setSelected(false);
        to->addItem(item);
    }
    from->setUpdatesEnabled(true);
    // Both counts may have changed, and the arrow actions depend on them.
    UpdateState();
}

void TFormExport::UpdateState() {
    const bool hasFile = !fFile->text().trimmed().isEmpty();
    Action("actRight")->setEnabled(!fSrc->selectedItems().isEmpty());
    Action("actLeft")->setEnabled(!fDes->selectedItems().isEmpty());
    Action("actAllRight")->setEnabled(fSrc->count() > 0);
    Action("actAllLeft")->setEnabled(fDes->count() > 0);
    // The column name option concerns the CSV writer alone, which is filter index 1.
    fCsvColName->setEnabled(hasFile && fFilterIndex == 1);
}

// Asks for the target and takes both the name and the file type from the dialog. A name typed by
// hand into the edit leaves the type as it was, since its extension is not examined.
void TFormExport::BrowseFile() {
    const QStringList filters = FileFilter().split(QStringLiteral(";;"));
    // Filter indexes count from 1 and the list from 0. value() gives an empty string for an index
    // outside the list instead of failing.
    QString selected = filters.value(fFilterIndex - 1);
    QFileDialog dialog(this, QString(), fFile->text().trimmed());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(selected);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString& filter) {
        // The list position can index kFileTypes directly because FileFilter keeps the table's
        // order.
        const int index = static_cast<int>(filters.indexOf(filter));
        if (index >= 0) dialog.setDefaultSuffix(QString::fromLatin1(kFileTypes[index].extension));
    });
    // A cancelled dialog leaves the old file name and type in place.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const int index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    if (index >= 0) fFilterIndex = index + 1;
    fFile->setText(dialog.selectedFiles().first());
}

// Prepares the writer for the current settings. It runs again whenever the settings page is left
// forward; the handlers are assigned, not added, so repeating it does not stack them.
void TFormExport::ChooseExporter() {
    switch (fFilterIndex) {
    case 2:
        fExporter = &jexpExcel;
        break;
    case 3:
        fExporter = &jexpWord;
        break;
    case 4:
        fExporter = &jexpHtml;
        break;
    case 5:
        fExporter = &jexpXml;
        break;
    case 6:
        fExporter = &jexpSql;
        jexpSql.SetTableName(fTableName);
        break;
    // Takes filter index 1 and any number outside the table, so a writer is set in all cases.
    default:
        fExporter = &jexpCsv;
        jexpCsv.SetShowColumnName(fCsvColName->isChecked());
        break;
    }
    const QString encoding = fEncoding->currentText();
    fExporter->SetEncoding(encoding == QStringLiteral("UTF8")      ? encUtf8
                           : encoding == QStringLiteral("UTF16")   ? encUtf16
                           : encoding == QStringLiteral("UTF16BE") ? encUtf16BE
                                                                   : encAnsi);
    fExporter->SetDataSet(fSource);
    fExporter->SetFileName(fFile->text().trimmed());
    // The writer calls this to learn its columns. They are appended in the order of fDes, each
    // with the field number from its item: fields 2 and 0 in the list give columns reading fields
    // 2 and 0. Visibility is asked again here, and a column hidden by now is not exportable.
    fExporter->OnFilterField = [this](TJvCustomDBGridExport& sender) {
        for (int i = 0; i < fDes->count(); ++i) {
            const int field = fDes->item(i)->data(Qt::UserRole).toInt();
            TRecordColumn column;
            column.Field = field;
            column.Visible = fSource->FieldVisible(field);
            column.ColumnName = fSource->FieldCaption(field);
            column.DataType = fSource->FieldDataType(field);
            column.Width = fSource->FieldWidth(field);
            column.Exportable = column.Visible;
            sender.Columns().push_back(column);
        }
    };
    fExporter->OnProgress = [this](std::uint32_t min, std::uint32_t max, std::uint32_t position,
                                   const QString&,
                                   bool& continueExport) { Progress(min, max, position, continueExport); };
    fExporter->OnException = [this] { ExportError(); };
}

bool TFormExport::validateCurrentPage() {
    // Comes before the inherited check so that fExporter is set by the time Execute runs for the
    // export page, which does nothing without a writer.
    if (currentId() == fSettingsId) ChooseExporter();
    return TWizardForm::validateCurrentPage();
}

// Called by the writer as rows go out, with the answer returned through continueExport.
// ConfirmCancel is reached only when ProcessPending returns true, so an undisturbed export asks
// nothing.
void TFormExport::Progress(std::uint32_t min, std::uint32_t max, std::uint32_t position,
                           bool& continueExport) {
    if (fProgress->minimum() != static_cast<int>(min) || fProgress->maximum() != static_cast<int>(max))
        fProgress->setRange(static_cast<int>(min), static_cast<int>(max));
    fProgress->setValue(static_cast<int>(position));
    fCurr->setText(QStringLiteral("%1/%2").arg(position).arg(max));
    // The last row has been reached, as with 1000/1000. The offer to open the file appears now,
    // before ExportGrid has returned, and Execute withdraws it if the export still fails.
    if (position == max) {
        fOpenFile->setText(Tr("Open File %1").arg(fFile->text().trimmed()));
        fOpenFile->setVisible(true);
    }
    // Cancel stops the export only when the user confirms it.
    continueExport = !(ProcessPending() && ConfirmCancel());
}

void TFormExport::ExportError() {
    // After a cancel the user has already decided to end, so no further question is put.
    if (Cancelled()) return;
    const QString message = fExporter ? fExporter->LastExceptionMessage() : QString();
    // Yes simply returns and lets the writer go on; No stops the work.
    if (!MsgWarningYesNo(Tr("ERROR:%1").arg(message) + QStringLiteral("\r\n") +
                         Tr("Do you want to continue data exporting?")))
        StopWork();
}

void TFormExport::Execute(int id) {
    if (id != fExportId || !fExporter) return;
    // The boolean texts are read here and not in ChooseExporter, because the formats page comes
    // after the settings page and the user may still have changed them there.
    fExporter->SetBooleanValues(true, FormatEdit("edtTrue")->text());
    fExporter->SetBooleanValues(false, FormatEdit("edtFalse")->text());
    fOpenFile->setVisible(false);
    try {
        // A false result takes back the check box that Progress may have shown on the last row;
        // the two handlers below do the same before they report the error.
        if (!fExporter->ExportGrid()) fOpenFile->setVisible(false);
    } catch (const Exception& e) {
        fOpenFile->setVisible(false);
        MsgError(e.Message());
    } catch (const std::exception& e) {
        fOpenFile->setVisible(false);
        MsgError(QString::fromUtf8(e.what()));
    }
}

void TFormExport::accept() {
    // Must be tested before the inherited accept: closing the form makes isVisible() false for its
    // children, and the file would then never be opened.
    if (fOpenFile->isVisible() && fOpenFile->isChecked()) {
        const QString file = fFile->text().trimmed();
        if (DocumentOpener()) DocumentOpener()(file);
    }
    TWizardForm::accept();
}

// The source lives on the stack and is declared before the form, so it is destroyed after it. It
// points to the frame's header and dataset, which therefore have to stay alive until exec returns.
void ShowExportWizard(TDataFrame* frame) {
    if (!frame) return;
    TGridExportSource source(frame->Proxy(), frame->dgvView()->horizontalHeader(), frame->Dataset());
    TExportFont font;
    const QFont cellFont = frame->dgvView()->font();
    font.Name = cellFont.family();
    // pointSize() is -1 for a font sized in pixels; 8 points are used then.
    font.Size = cellFont.pointSize() > 0 ? cellFont.pointSize() : 8;
    font.Bold = cellFont.bold();
    font.Italic = cellFont.italic();
    font.Underline = cellFont.underline();
    font.StrikeOut = cellFont.strikeOut();
    // rgb() carries the alpha in its top byte, and the mask drops it: 0xFF102030 becomes 0x102030.
    font.Color = frame->dgvView()->palette().color(QPalette::Text).rgb() & 0xFFFFFF;
    TFormExport form(&source, font, frame->InsertTableName(), ApplicationMainWindow());
    form.exec();
}
