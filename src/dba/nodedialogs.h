// The windows' answers to the explorer's node commands: the database dialog,
// the input dialog, the rename dialog, the SQL editor window and the object
// editors. Dialogs that
// do not exist yet keep the stand-in's answer. The program installs one instance with
// SetNodeDialogs for the whole run.
#pragma once

#include "db/nodeservices.h"

class TWindowNodeDialogs : public TUnavailableNodeDialogs {
public:
    bool ShowDatabaseDialog(TSqliteDBDialogType type, TBkSqlite3DB* database, TEdtDbValues& values) override;
    int InputQueryEx(const QString& prompt, const QString& defaultText, bool isPassword,
                     QString& input) override;
    bool ShowRenameForm(const QString& prompt, const QString& oldName, QString& newName) override;
    // The table designer as an MDI child; a table that cannot be loaded is
    // reported with MsgError and opens nothing.
    void ShowTableEditor(const QString& createSql, TBkSqlite3DB* database, const QString& schema) override;
    // The view, trigger, index and virtual-table editors as MDI children, and
    // an automatic index read-only; each reports a failure with MsgError.
    void ShowViewEditor(const QString& createSql, TBkSqlite3DB* database, const QString& schema) override;
    void ShowTriggerEditor(const QString& createSql, TBkSqlite3DB* database, const QString& schema) override;
    void ShowIndexEditor(const QString& createSql, TBkSqlite3DB* database, const QString& schema) override;
    void ShowVirtualTableEditor(const QString& createSql, TBkSqlite3DB* database,
                                const QString& schema) override;
    void ShowSystemIndex(const QString& indexName, TBkSqlite3DB* database, const QString& schema) override;
    bool FindOpenObjectEditor(TBkSqlite3DB* database, int kind, const QString& objectName,
                              const QString& schema) override;
    // A new SQL editor window on the database, which runs the text at once.
    void OpenQueryWindow(TBkSqlite3DB* database, const QString& sql) override;
    int InputDatabaseKey(QString& key) override;
    bool AskIntegrityCheckMode(bool& quick) override;
    bool AskCheckpointMode(int& itemIndex) override;
    bool AskAttachDatabase(QString& databaseFile, QString& alias, bool& autoload) override;
    bool ShowNewCollation(TBkSqlite3DB* database) override;
    void ShowBackupWizard(TBkSqlite3DB* database) override;
    void ShowRestoreWizard(TBkSqlite3DB* database) override;
    // A modal QProgressDialog that shows itself after half a second.
    std::unique_ptr<IReadProgress> StartReadProgress(const QString& text) override;
    void ShowImportDbWizard(TBkSqlite3DB* database) override;
};

// Installs the windows' node dialogs while it lives, and puts back the ones
// it found when it ends.
class TNodeDialogsScope {
public:
    TNodeDialogsScope();
    ~TNodeDialogsScope();
    TNodeDialogsScope(const TNodeDialogsScope&) = delete;
    TNodeDialogsScope& operator=(const TNodeDialogsScope&) = delete;

private:
    TWindowNodeDialogs fDialogs;
    INodeDialogs* fPrevious = nullptr;
};
