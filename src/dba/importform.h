// The CSV import wizard: appends the records of a delimited text file to the
// table a data grid edits. The file is read and checked whole on Next; its
// fields are then mapped onto the table's columns on the designer frame, and
// the rows go in through one prepared INSERT of the mapped columns, either in
// one transaction or each row on its own.
#pragma once

#include "lib/csvreader.h"
#include "ui/wizardform.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QSpinBox;
class TFileFrame;
class TFrameDesigner;
class TSQLite3CustomDataset;

class TFormImport : public TWizardForm {
    Q_OBJECT
public:
    explicit TFormImport(QWidget* parent = nullptr);
    ~TFormImport() override;

    // Shows the wizard modally on the table tableName of the schema
    // databaseName (main when empty) that the dataset edits.
    static void ShowImportWizard(const QString& databaseName, const QString& tableName,
                                 TSQLite3CustomDataset* targetDs);
    void SetTarget(const QString& databaseName, const QString& tableName, TSQLite3CustomDataset* targetDs);

    bool CancelImport() const { return Cancelled(); }
    // The file as read on Next (empty before).
    const TCsvReader& Csv() const { return fCsv; }
    bool CsvRead() const { return fCsvRead; }
    // Rows the last import left in the table.
    qsizetype ImportedRows() const { return fImported; }

    int PageOption() const { return fOptionId; }
    int PageMapping() const { return fMappingId; }
    int PageProgress() const { return fProgressId; }
    QComboBox* cbbSeparator() const { return fSeparator; }
    TFileFrame* jfeFile() const { return fFile; }
    QCheckBox* jcbHeader() const { return fHeader; }
    QCheckBox* chkTransaction() const { return fTransaction; }
    QComboBox* cbbEncoding() const { return fEncoding; }
    QSpinBox* edtFieldSize() const { return fFieldSize; }
    TFrameDesigner* FrameMapping() const { return fMapping; }
    QLabel* lblCurr() const { return fCurrent; }
    QProgressBar* ProgressBar() const { return fProgress; }

    // Reads the file with the settings page's choices; errors are shown as
    // "EXCEPTION:" and the message. True when the file was read.
    bool OpenCsv();
    // Fills the mapping page: the file's fields, the table's columns, and
    // links between those of equal names.
    void FillMapping();

    bool validateCurrentPage() override;

protected:
    void initializePage(int id) override;
    void showEvent(QShowEvent* event) override;
    void Execute(int id) override;

private:
    void BuildPages();
    QStringList TableColumnNames();
    void Import();
    // Shows the encoding found in the file named, unless the user chose one.
    void ShowFileEncoding();

    QPointer<TSQLite3CustomDataset> fTargetDs;
    QString fTableName;
    QString fDatabaseName;
    TCsvReader fCsv;
    bool fCsvRead = false;
    bool fEncodingChosen = false;
    QStringList fColumns; // the table's column names, as the mapping page shows them
    qsizetype fImported = 0;

    int fOptionId = -1, fMappingId = -1, fProgressId = -1;
    QComboBox* fSeparator = nullptr;
    TFileFrame* fFile = nullptr;
    QCheckBox* fHeader = nullptr;
    QCheckBox* fTransaction = nullptr;
    QComboBox* fEncoding = nullptr;
    QSpinBox* fFieldSize = nullptr;
    TFrameDesigner* fMapping = nullptr;
    QLabel* fCurrent = nullptr;
    QProgressBar* fProgress = nullptr;
};
