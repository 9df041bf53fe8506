// The database dialog: registering an existing file under an alias, creating
// a new file or an in-memory database, and showing or changing the settings
// of a registered database. On OK it applies the settings to the database
// that is open or being created; the caller stores the file, the alias and
// the per-database settings in the configuration.
#pragma once

#include "components/bksqlite3db.h"
#include "db/nodeservices.h"

#include <QDialog>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QTreeWidget;
class TFileNameEdit;

class TEdtDbForm : public QDialog {
    Q_OBJECT
public:
    explicit TEdtDbForm(QWidget* parent = nullptr);
    ~TEdtDbForm() override;

    // Prepares the dialog for the use, shows it modally and returns the
    // modal result (QDialog::Accepted for OK). database is the open
    // connection whose settings the properties dialog shows, else nullptr.
    int ShowDialog(TSqliteDBDialogType dialogType, TBkSqlite3DB* database);
    // The preparation alone: caption, visible pages, and in the properties
    // dialog of an open database every control loaded from it.
    void Prepare(TSqliteDBDialogType dialogType, TBkSqlite3DB* database);
    TSqliteDBDialogType DialogType() const { return fDialogType; }

    // ---- properties ----------------------------------------------------------
    bool MustNotExists() const { return fMustNotExists; }
    void SetMustNotExists(bool value) { fMustNotExists = value; }
    // The trimmed texts of the file and alias edits.
    QString DatabaseName() const;
    void SetDatabaseName(const QString& value);
    QString DBAlias() const;
    void SetDBAlias(const QString& value);
    bool AutoVacuum() const;
    void SetAutoVacuum(bool value);
    bool IncreVacuum() const;
    void SetIncreVacuum(bool value);
    bool CountChanges() const;
    bool EmptyResultCallbacks() const;
    bool FullColNames() const;
    bool LegacyFileFormat() const;
    bool CaseSensitiveLike() const;
    bool RecursiveTriggers() const;
    bool ForeignKey() const;
    bool SecureDelete() const;
    bool AutoIndex() const;
    int DefaultCacheSize() const;
    int PageSize() const;
    int MaxPageCount() const;
    // The list's entry i stands for the (i+1)-th encoding; none is seAnsi.
    TSqliteEncoding Encoding() const;
    void SetEncoding(TSqliteEncoding value);
    TSqliteTempStore TempStore() const;
    QString TempStoreDir() const;
    TSqliteSync SyncFlag() const;
    TSqliteLocking LockingMode() const;
    // The entry of the journal-mode list, -1 for none, and its text.
    int JournalMode() const;
    QString JournalModeText() const;
    int AutoCheckPointFrames() const;
    int SchemaVersion() const;
    int UserVersion() const;
    // Everything the caller stores, with the file and alias.
    void GetValues(TEdtDbValues& values) const;

    // Adds a row to the information list.
    void AddDBInfo(const QString& data, int value);

    // ---- commands ------------------------------------------------------------
    // The enabled states that follow the inputs (run by a short timer and
    // after every change).
    void UpdateActions();
    // OK: creates the database or applies the settings, then closes with OK;
    // an error is shown and the dialog stays open.
    void actOkExecute();
    // Writes to the connection only the settings that differ from what it
    // reports, in a fixed order.
    void ApplyDatabaseSettings();

    // ---- controls ----------------------------------------------------------
    TFileNameEdit* edtDB() const { return fDB; }
    QLineEdit* jeAlias() const { return fAlias; }
    QTabWidget* pages() const { return fPages; }
    QWidget* jspDatabase() const { return fDatabasePage; }
    QWidget* jspVersion() const { return fVersionPage; }
    QPushButton* btnOK() const { return fOk; }
    QPushButton* btnCancel() const { return fCancel; }
    QPushButton* btnHelp() const { return fHelp; }
    QAction* actOk() const { return fActOk; }
    QAction* actTempDir() const { return fActTempDir; }
    QCheckBox* chkVacuum() const { return fVacuum; }
    QCheckBox* chkIncre() const { return fIncre; }
    QCheckBox* chkForeignKey() const { return fForeignKey; }
    QSpinBox* jsePageSize() const { return fPageSize; }
    QSpinBox* edtCheckpoint() const { return fCheckpoint; }
    QSpinBox* jveUserVer() const { return fUserVer; }
    QComboBox* cbbEncoding() const { return fEncoding; }
    QComboBox* cbbTempStore() const { return fTempStore; }
    QComboBox* cbbSync() const { return fSync; }
    QComboBox* cbLocking() const { return fLocking; }
    QComboBox* cbbJournalMode() const { return fJournal; }
    TFileNameEdit* jdeTempDir() const { return fTempDir; }
    QTreeWidget* lvInfo() const { return fInfo; }
    QCheckBox* CheckBox(const char* name) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void FormShow();
    void LoadFromDatabase(TBkSqlite3DB& db);
    void HideOptionPages();
    bool RegisteredFileExists() const;
    // False when the file exists already (the user was told).
    bool CreateDatabase();
    void cbbJournalModeChange();
    void ShowHelp();

    TSqliteDBDialogType fDialogType = sdtRegister;
    bool fMustNotExists = false;
    bool fShowPending = false;
    bool fLoading = false;
    // The connection whose settings are shown and applied (not owned in the
    // properties dialog; the dialog's own while a create runs).
    TBkSqlite3DB* fDatabase = nullptr;

    TFileNameEdit* fDB = nullptr;
    QLineEdit* fAlias = nullptr;
    // The alias that the file name gave, followed while the alias is unchanged.
    QString fFileAlias;
    QTabWidget* fPages = nullptr;
    QWidget* fDatabasePage = nullptr;
    QWidget* fVersionPage = nullptr;
    QPushButton* fOk = nullptr;
    QPushButton* fCancel = nullptr;
    QPushButton* fHelp = nullptr;
    QAction* fActOk = nullptr;
    QAction* fActTempDir = nullptr;
    QTimer* fUpdateTimer = nullptr;

    QCheckBox* fVacuum = nullptr;
    QCheckBox* fIncre = nullptr;
    QCheckBox* fChgCount = nullptr;
    QCheckBox* fCallback = nullptr;
    QCheckBox* fFullColName = nullptr;
    QCheckBox* fLegacy = nullptr;
    QCheckBox* fCaseLike = nullptr;
    QCheckBox* fRecursiveTrigger = nullptr;
    QCheckBox* fForeignKey = nullptr;
    QCheckBox* fSecureDel = nullptr;
    QCheckBox* fAutoIndex = nullptr;
    QSpinBox* fCacheSize = nullptr;
    QSpinBox* fPageSize = nullptr;
    QSpinBox* fMaxPageCount = nullptr;
    QComboBox* fEncoding = nullptr;
    QComboBox* fTempStore = nullptr;
    TFileNameEdit* fTempDir = nullptr;
    QComboBox* fSync = nullptr;
    QComboBox* fLocking = nullptr;
    QComboBox* fJournal = nullptr;
    QSpinBox* fCheckpoint = nullptr;
    QTreeWidget* fInfo = nullptr;
    QSpinBox* fSchemaVer = nullptr;
    QSpinBox* fUserVer = nullptr;
};
