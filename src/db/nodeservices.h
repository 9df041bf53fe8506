// What the node objects need of the windows: the database broadcasts that
// open windows listen to, and the dialogs, editors and tool windows that the
// verbs open. The windows layer installs real implementations; until a
// window exists, its entry reports that it is not available yet. Tests
// install their own.
#pragma once

#include "lib/dbsettings.h"

#include <QString>

#include <memory>
#include <vector>

class TASQLite3DB;
class TBkSqlite3DB;

// Told by every database node after it opened, closed (also when it was
// unregistered or dropped) or edited its database.
class INotify {
public:
    virtual ~INotify() = default;
    virtual void OnCloseDB(TASQLite3DB* database) = 0;
    virtual void OnOpenDb(TASQLite3DB* database) = 0;
    virtual void OnEditDb(TASQLite3DB* database) = 0;
};

// Windows register while they are open; the broadcasts reach them in the
// order they registered. A listener removed during a broadcast is not called
// any more.
void AddNotifyListener(INotify* listener);
void RemoveNotifyListener(INotify* listener);
std::vector<INotify*> NotifyListeners();
bool IsNotifyListener(INotify* listener);

// The kinds of the database dialog.
enum TSqliteDBDialogType { sdtRegister, sdtCreate, sdtEdit, sdtCreateMem };

// The values of the database dialog: the file and alias it was preset with,
// and after OK everything the user chose.
struct TEdtDbValues {
    QString DatabaseName;
    QString DBAlias;
    bool CountChanges = DbSettingFlag("CountChanges");
    bool EmptyResultCallbacks = DbSettingFlag("EmptyResultCallbacks");
    bool FullColNames = DbSettingFlag("FullColumnNames");
    bool LegacyFileFormat = DbSettingFlag("LegacyFileFormat");
    bool AutoIndex = DbSettingFlag("AutoIndex");
    bool ForeignKey = DbSettingFlag("ForeignKey");
    bool SecureDelete = DbSettingFlag("SecureDelete");
    bool RecursiveTriggers = DbSettingFlag("RecursiveTriggers");
    bool CaseSensitiveLike = DbSettingFlag("CaseSensitiveLike");
    TSqliteTempStore TempStore = DbSettingEnum<TSqliteTempStore>("TempStore");
    QString TempStoreDir;
    TSqliteEncoding Encoding = DbSettingEnum<TSqliteEncoding>("Encoding");
    TSqliteLocking LockingMode = DbSettingEnum<TSqliteLocking>("LockingMode");
    bool AutoVacuum = DbSettingFlag("AutoVacuum");
    bool IncreVacuum = DbSettingFlag("IncreVacuum");
    int MaxPageCount = DbSettingNumber("MaxPageCount");
    int AutoCheckPointFrames = DbSettingNumber("AutoCheckpointFrames");
    // The text of the journal-mode box: "DELETE", "TRUNCATE", ... or empty.
    QString JournalMode;
};

// Results of the key and input dialogs.
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
// OK with "Hex Password" ticked.
inline constexpr int mrOkHex = 5;

// A progress window of a long reading; Step answers false once the user
// pressed Cancel.
class IReadProgress {
public:
    virtual ~IReadProgress() = default;
    virtual bool Step(int position, int max) = 0;
};

class INodeDialogs {
public:
    virtual ~INodeDialogs() = default;

    // The register, create and properties dialog. For sdtCreate the dialog
    // creates the file; for sdtEdit with a connected database it applies the
    // changed settings to it. True on OK, with values filled.
    virtual bool ShowDatabaseDialog(TSqliteDBDialogType type, TBkSqlite3DB* database,
                                    TEdtDbValues& values) = 0;
    // The input dialog: mrCancel, else mrOk, or mrOkHex when "Hex Password" was ticked.
    virtual int InputQueryEx(const QString& prompt, const QString& defaultText, bool isPassword,
                             QString& input) = 0;
    // The key dialog (typed twice): mrCancel, else mrOk, or mrOkHex for a hex key.
    virtual int InputDatabaseKey(QString& key) = 0;
    // True on OK; quick is the second option.
    virtual bool AskIntegrityCheckMode(bool& quick) = 0;
    // The "CheckPoint Database" dialog: true on OK with the chosen item
    // (0 passive, 1 full, 2 restart).
    virtual bool AskCheckpointMode(int& itemIndex) = 0;
    // The "Attach Database..." dialog: true on OK.
    virtual bool AskAttachDatabase(QString& databaseFile, QString& alias, bool& autoload) = 0;
    // The "Rename Object" dialog: true on OK with the typed name.
    virtual bool ShowRenameForm(const QString& prompt, const QString& oldName, QString& newName) = 0;

    // Object editors bound to the connection and schema; an empty text starts
    // a new object. A text that does not parse raises Exception.
    virtual void ShowTableEditor(const QString& createSql, TBkSqlite3DB* database, const QString& schema) = 0;
    virtual void ShowViewEditor(const QString& createSql, TBkSqlite3DB* database, const QString& schema) = 0;
    virtual void ShowTriggerEditor(const QString& createSql, TBkSqlite3DB* database,
                                   const QString& schema) = 0;
    virtual void ShowIndexEditor(const QString& createSql, TBkSqlite3DB* database, const QString& schema) = 0;
    virtual void ShowVirtualTableEditor(const QString& createSql, TBkSqlite3DB* database,
                                        const QString& schema) = 0;
    virtual void ShowSystemIndex(const QString& indexName, TBkSqlite3DB* database, const QString& schema) = 0;
    // Brings an open object editor of the object to the front; false when none.
    virtual bool FindOpenObjectEditor(TBkSqlite3DB* database, int kind, const QString& objectName,
                                      const QString& schema) = 0;
    // The "New Collation" dialog; true when closed with OK.
    virtual bool ShowNewCollation(TBkSqlite3DB* database) = 0;

    virtual void ShowBackupWizard(TBkSqlite3DB* database) = 0;
    virtual void ShowRestoreWizard(TBkSqlite3DB* database) = 0;
    virtual void ShowImportDbWizard(TBkSqlite3DB* database) = 0;
    // A new SQL editor window on the connection with the text, shown, which
    // then runs the text.
    virtual void OpenQueryWindow(TBkSqlite3DB* database, const QString& sql) = 0;
    // A modal progress window with a Cancel button for reading the objects of
    // a large database; it appears only when the reading takes a while.
    // nullptr when there is none.
    virtual std::unique_ptr<IReadProgress> StartReadProgress(const QString& text) = 0;
};

// Every entry reports "%s is not available yet." with MsgInformation and
// answers Cancel; FindOpenObjectEditor answers false quietly.
class TUnavailableNodeDialogs : public INodeDialogs {
public:
    bool ShowDatabaseDialog(TSqliteDBDialogType type, TBkSqlite3DB* database, TEdtDbValues& values) override;
    int InputQueryEx(const QString& prompt, const QString& defaultText, bool isPassword,
                     QString& input) override;
    int InputDatabaseKey(QString& key) override;
    bool AskIntegrityCheckMode(bool& quick) override;
    bool AskCheckpointMode(int& itemIndex) override;
    bool AskAttachDatabase(QString& databaseFile, QString& alias, bool& autoload) override;
    bool ShowRenameForm(const QString& prompt, const QString& oldName, QString& newName) override;
    void ShowTableEditor(const QString& createSql, TBkSqlite3DB* database, const QString& schema) override;
    void ShowViewEditor(const QString& createSql, TBkSqlite3DB* database, const QString& schema) override;
    void ShowTriggerEditor(const QString& createSql, TBkSqlite3DB* database, const QString& schema) override;
    void ShowIndexEditor(const QString& createSql, TBkSqlite3DB* database, const QString& schema) override;
    void ShowVirtualTableEditor(const QString& createSql, TBkSqlite3DB* database,
                                const QString& schema) override;
    void ShowSystemIndex(const QString& indexName, TBkSqlite3DB* database, const QString& schema) override;
    bool FindOpenObjectEditor(TBkSqlite3DB* database, int kind, const QString& objectName,
                              const QString& schema) override;
    bool ShowNewCollation(TBkSqlite3DB* database) override;
    void ShowBackupWizard(TBkSqlite3DB* database) override;
    void ShowRestoreWizard(TBkSqlite3DB* database) override;
    void ShowImportDbWizard(TBkSqlite3DB* database) override;
    void OpenQueryWindow(TBkSqlite3DB* database, const QString& sql) override;
    // None: the reading runs to its end.
    std::unique_ptr<IReadProgress> StartReadProgress(const QString& text) override;

    // The message an unavailable entry shows, for the named window.
    static QString NotAvailableText(const QString& what);
};

// The installed dialogs (never nullptr: the unavailable ones without an
// installation).
INodeDialogs& NodeDialogs();
// Installs the dialogs (not owned); nullptr restores the unavailable ones.
// Returns the ones installed before (nullptr for the unavailable ones).
INodeDialogs* SetNodeDialogs(INodeDialogs* dialogs);
