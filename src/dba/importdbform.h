// The import wizard: copies tables, views, triggers and indexes with their
// rows from another SQLite file or from an ODBC data source into an open
// database, or runs an SQL script file against it.
#pragma once

#include "db/explorercore.h"
#include "ui/encodingdialog.h"
#include "ui/wizardform.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QRadioButton;
class QToolButton;
class TBkSqlite3DB;
class TFileFrame;
class TObjectPicker;
class TOdbcConnection;

class TImportDbForm : public TWizardForm {
    Q_OBJECT
public:
    explicit TImportDbForm(QWidget* parent = nullptr);
    ~TImportDbForm() override;

    // Shows the wizard modally with dest as the destination.
    static void ShowImportDbWizard(TBkSqlite3DB* dest);

    // The destination (not owned).
    TBkSqlite3DB* Source() const { return fSource; }
    void SetSource(TBkSqlite3DB* value) { fSource = value; }
    // The connection string of the ODBC source (the edit shows it masked).
    QString OdbcConnectionString() const { return fOdbcString; }
    void SetOdbcConnectionString(const QString& value);
    // The SQL file and the encoding it is read in.
    void SetSqlFile(const QString& fileName, TDlgEncoding encoding);
    // The encoding that the next SQL file dialog starts with: the one chosen
    // last in this run of the program.
    static TDlgEncoding LastSqlEncoding();

    int wpDb() const { return fDbId; }
    int wpSelect() const { return fSelectId; }
    int pgSettings() const { return fSettingsId; }
    int pgProgress() const { return fProgressId; }
    QRadioButton* rbSqlite() const { return fSqliteButton; }
    QRadioButton* rbAdo() const { return fAdoButton; }
    QRadioButton* rbSQL() const { return fSqlButton; }
    TFileFrame* ffImport() const { return fFile; }
    QLineEdit* edtAdo() const { return fAdo; }
    QLineEdit* edtSQL() const { return fSql; }
    TObjectPicker* Picker() const { return fPicker; }
    QComboBox* cbbConflict() const { return fConflict; }
    QCheckBox* chkTrans() const { return fTransaction; }
    QRadioButton* rbDrop() const { return fDrop; }
    QRadioButton* rbRename() const { return fRename; }
    QRadioButton* rbSkip() const { return fSkip; }
    QRadioButton* rbData() const { return fData; }
    QLabel* lblExtract() const { return fLabel; }
    QListWidget* lstLog() const { return fLog; }
    QProgressBar* pbProgress() const { return fProgress; }

    int nextId() const override;
    bool validateCurrentPage() override;
    void done(int result) override;

protected:
    void Execute(int id) override;
    void UpdateState() override;

private:
    void BuildPages();
    // Opens the chosen source; false (with "ERROR:Can not open Database!")
    // when it cannot be opened.
    bool OpenSource();
    void OpenSqliteSource();
    void ChooseOdbcSource();
    void ChooseSqlFile();
    void ImportProgress(std::uint32_t max, std::uint32_t position, const QString& text, const QString& error,
                        bool& abort);

    TBkSqlite3DB* fSource = nullptr;
    std::unique_ptr<TBkSqlite3DB> fDatabase;
    std::unique_ptr<TOdbcConnection> fOdbc;
    QString fOdbcString;
    TDlgEncoding fSqlEncoding = teUtf8;

    int fDbId = -1, fSelectId = -1, fSettingsId = -1, fProgressId = -1;
    QRadioButton* fSqliteButton = nullptr;
    QRadioButton* fAdoButton = nullptr;
    QRadioButton* fSqlButton = nullptr;
    TFileFrame* fFile = nullptr;
    QLineEdit* fAdo = nullptr;
    QToolButton* fAdoBrowse = nullptr;
    QLineEdit* fSql = nullptr;
    QToolButton* fSqlBrowse = nullptr;
    TObjectPicker* fPicker = nullptr;
    QComboBox* fConflict = nullptr;
    QCheckBox* fTransaction = nullptr;
    QRadioButton* fDrop = nullptr;
    QRadioButton* fRename = nullptr;
    QRadioButton* fSkip = nullptr;
    QRadioButton* fData = nullptr;
    QLabel* fLabel = nullptr;
    QListWidget* fLog = nullptr;
    QProgressBar* fProgress = nullptr;
};
