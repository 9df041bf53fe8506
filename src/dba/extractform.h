// The extract wizard: writes chosen tables, views, triggers and indexes of an
// open database, with the tables' rows if asked, as an SQL script file, and
// can then open the script in an SQL editor window.
#pragma once

#include "db/schemafile.h"
#include "ui/encodingdialog.h"
#include "ui/wizardform.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class TBkSqlite3DB;
class TDbListFrame;
class TFileFrame;
class TObjectPicker;
class TTntHintEdit;

class TFormExtract : public TWizardForm {
    Q_OBJECT
public:
    explicit TFormExtract(QWidget* parent = nullptr);
    ~TFormExtract() override;

    // Shows the wizard modally on db; afterwards opens the written script
    // when the user asked for it (OpenWrittenScript).
    static void ShowExtractWizard(TBkSqlite3DB* db);
    // Opens the written script in a new SQL editor window bound to the
    // database that was extracted; errors are shown.
    void OpenWrittenScript();

    // The database chosen in the list; setting one selects it there. Every
    // setting rebuilds both trees.
    TBkSqlite3DB* Db() const;
    void SetDb(TBkSqlite3DB* value);
    // The script's encoding from the list.
    TScriptEncoding Encoding() const;
    // The same as the SQL file dialogs name it.
    TDlgEncoding DialogEncoding() const;
    // Set by Finish when the script is to be opened.
    bool OpenFile() const { return fOpenFile; }
    QString FileName() const;

    int pgSelectObjs() const { return fSelectId; }
    int pgExtractSettings() const { return fSettingsId; }
    int pgExtract() const { return fExtractId; }
    TDbListFrame* DbList() const { return fDbList; }
    TTntHintEdit* edtFilter() const { return fFilter; }
    TObjectPicker* Picker() const { return fPicker; }
    TFileFrame* FileFrame() const { return fFile; }
    QCheckBox* chkTrans() const { return fTransaction; }
    QCheckBox* chkDrop() const { return fDrop; }
    QCheckBox* chkExists() const { return fExists; }
    QCheckBox* cbData() const { return fData; }
    QComboBox* cbbEncoding() const { return fEncoding; }
    QLabel* lblExtract() const { return fLabel; }
    QCheckBox* cbOpenFile() const { return fOpen; }
    QProgressBar* pbProgress() const { return fProgress; }
    // The last build failed: nothing was written.
    bool Failed() const { return fFailed; }

    void done(int result) override;

protected:
    void Execute(int id) override;

private:
    void BuildPages();
    void RebuildTrees();

    bool fOpenFile = false;
    bool fFailed = false;
    int fSelectId = -1, fSettingsId = -1, fExtractId = -1;
    TDbListFrame* fDbList = nullptr;
    TTntHintEdit* fFilter = nullptr;
    TObjectPicker* fPicker = nullptr;
    TFileFrame* fFile = nullptr;
    QCheckBox* fTransaction = nullptr;
    QCheckBox* fDrop = nullptr;
    QCheckBox* fExists = nullptr;
    QCheckBox* fData = nullptr;
    QComboBox* fEncoding = nullptr;
    QLabel* fLabel = nullptr;
    QCheckBox* fOpen = nullptr;
    QProgressBar* fProgress = nullptr;
};
