// The export wizard: the user picks and orders the grid's columns, names the
// target file (the file dialog's file type chooses the writer), picks an
// encoding, and watches the rows go out. The data formats page is shown for
// the user's information: the writers write every value as it is stored.
#pragma once

#include "db/gridexport.h"
#include "db/officeexport.h"
#include "db/sqlinsertexport.h"
#include "ui/wizardform.h"

#include <QPointer>

#include <functional>
#include <vector>

class QAbstractItemModel;
class QAction;
class QCheckBox;
class QComboBox;
class QHeaderView;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QToolButton;
class TDataFrame;
class TSQLite3CustomDataset;

// The rows of a grid as the writers read them: the model's rows in the
// view's order, the columns in the header's visual order with its captions,
// hidden columns and widths, values as the engine stored them (with their
// storage class, never read as dates), field types from the dataset.
class TGridExportSource : public IExportDataSet {
public:
    TGridExportSource(const QAbstractItemModel* model, const QHeaderView* header,
                      const TSQLite3CustomDataset* dataSet);

    bool Active() const override { return fModel != nullptr; }
    int FieldCount() const override { return static_cast<int>(fColumns.size()); }
    QString FieldName(int index) const override;
    int RecordCount() const override;
    TValue Value(int row, int field) const override;
    QString FieldCaption(int index) const override { return FieldName(index); }
    bool FieldVisible(int index) const override;
    int FieldWidth(int index) const override;
    TFieldType FieldDataType(int index) const override;

private:
    QPointer<const QAbstractItemModel> fModel;
    const QHeaderView* fHeader;
    const TSQLite3CustomDataset* fDataSet;
    // The model column of each field, in visual order.
    std::vector<int> fColumns;
};

class TFormExport : public TWizardForm {
    Q_OBJECT
public:
    // Exports source; font is the grid's cell font; tableName the table the
    // INSERT statements go into.
    TFormExport(IExportDataSet* source, const TExportFont& font, const QString& tableName,
                QWidget* parent = nullptr);
    ~TFormExport() override;

    // The file filter and its entries, in filter-index order from 1.
    static QString FileFilter();

    QListWidget* lstSrc() const { return fSrc; }
    QListWidget* lstDes() const { return fDes; }
    QComboBox* cbbEncoding() const { return fEncoding; }
    QLineEdit* edtFile() const { return fFile; }
    QToolButton* btnFile() const { return fBrowse; }
    QCheckBox* chkCsvColName() const { return fCsvColName; }
    QLabel* lblCurr() const { return fCurr; }
    QProgressBar* pbProgress() const { return fProgress; }
    QCheckBox* jcbOpenFile() const { return fOpenFile; }
    QLineEdit* FormatEdit(const char* name) const;
    QAction* Action(const char* name) const;
    int SettingsPage() const { return fSettingsId; }
    int FormatPage() const { return fFormatId; }
    int ExportPage() const { return fExportId; }

    // The file type chosen in the file dialog, from 1 (CSV) to 6 (SQL).
    int FilterIndex() const { return fFilterIndex; }
    void SetFilterIndex(int value) { fFilterIndex = value; }
    // The writer of the last export (not owned).
    TJvCustomDBGridExport* Exporter() const { return fExporter; }

    TJvDBGridWordExport jexpWord;
    TJvDBGridExcelExport jexpExcel;
    TJvDBGridHTMLExport jexpHtml;
    TJvDBGridCSVExport jexpCsv;
    TJvDBGridXMLExport jexpXml;
    TBkDBGridSQLExport jexpSql;

    // Opens the written file on Finish; tests replace it.
    static std::function<bool(const QString&)>& DocumentOpener();

    void MoveItems(QListWidget* from, QListWidget* to, bool all);
    void accept() override;

protected:
    void Execute(int id) override;
    void UpdateState() override;
    bool validateCurrentPage() override;

private:
    void BrowseFile();
    void FillFormats();
    void FillSource();
    void ChooseExporter();
    void Progress(std::uint32_t min, std::uint32_t max, std::uint32_t position, bool& continueExport);
    void ExportError();

    IExportDataSet* fSource;
    QString fTableName;
    TJvCustomDBGridExport* fExporter = nullptr;
    int fFilterIndex = 1;

    QListWidget* fSrc = nullptr;
    QListWidget* fDes = nullptr;
    QComboBox* fEncoding = nullptr;
    QLineEdit* fFile = nullptr;
    QToolButton* fBrowse = nullptr;
    QCheckBox* fCsvColName = nullptr;
    QLabel* fCurr = nullptr;
    QProgressBar* fProgress = nullptr;
    QCheckBox* fOpenFile = nullptr;
    int fSettingsId = -1;
    int fFormatId = -1;
    int fExportId = -1;
};

// The desktop's clipboard for the CSV writer's clipboard destination.
IExportClipboard& SystemExportClipboard();

// Shows the wizard over the frame's table view, modally.
void ShowExportWizard(TDataFrame* frame);
