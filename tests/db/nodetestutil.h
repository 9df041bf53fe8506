// Stand-ins for the windows that the node objects talk to: dialogs with
// scripted answers, broadcast listeners and an SQL log. The message recorder,
// the configuration folder and the shell oracles are in support/testsupport.h.
#pragma once

#include "components/asqlite3db.h"
#include "components/sqlitemonitor.h"
#include "db/dmglobal.h"
#include "db/nodeservices.h"
#include "support/testsupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace nodetest {

// Dialogs whose answers the test sets; every call is recorded in Calls.
class TScriptedDialogs : public TUnavailableNodeDialogs {
public:
    // Installs itself and keeps the dialogs that were in place; the destructor puts those back.
    // Nested instances must therefore be destroyed in the reverse order of their creation.
    TScriptedDialogs() { fOld = SetNodeDialogs(this); }
    ~TScriptedDialogs() override { SetNodeDialogs(fOld); }

    bool ShowDatabaseDialog(TSqliteDBDialogType type, TBkSqlite3DB* database, TEdtDbValues& values) override {
        Calls << QStringLiteral("database dialog %1").arg(type);
        // Without a scripted function the dialog counts as cancelled and the values stay as they
        // were.
        if (!DatabaseDialog) return false;
        return DatabaseDialog(type, database, values);
    }
    int InputQueryEx(const QString& prompt, const QString&, bool isPassword, QString& input) override {
        Calls << QStringLiteral("input %1 %2").arg(prompt).arg(isPassword);
        // A cancelled prompt leaves the caller's text untouched; with another result the scripted
        // text replaces it.
        if (InputResult != mrCancel) input = InputText;
        return InputResult;
    }
    int InputDatabaseKey(QString& key) override {
        Calls << QStringLiteral("key dialog");
        if (InputResult != mrCancel) key = InputText;
        return InputResult;
    }
    bool AskIntegrityCheckMode(bool& quick) override {
        Calls << QStringLiteral("integrity dialog");
        // Set before the answer is known, so a test with Ok false also shows whether the caller
        // ignores the choice of a cancelled dialog.
        quick = QuickCheck;
        return Ok;
    }
    bool AskCheckpointMode(int& itemIndex) override {
        Calls << QStringLiteral("checkpoint dialog");
        itemIndex = CheckpointItem;
        return Ok;
    }
    // The three outputs are filled in even when Ok is false, so only the return value tells the
    // caller that the dialog was cancelled.
    bool AskAttachDatabase(QString& file, QString& alias, bool& autoload) override {
        Calls << QStringLiteral("attach dialog");
        file = AttachFile;
        alias = AttachAlias;
        autoload = AttachAutoload;
        return Ok;
    }
    bool ShowRenameForm(const QString& prompt, const QString& oldName, QString& newName) override {
        Calls << QStringLiteral("rename %1 %2").arg(prompt, oldName);
        newName = NewName;
        return Ok;
    }
    void ShowTableEditor(const QString& sql, TBkSqlite3DB*, const QString& schema) override {
        // The brackets make empty texts visible: no SQL and schema main give "table editor []
        // [main]". The database is not recorded.
        Calls << QStringLiteral("table editor [%1] [%2]").arg(sql, schema);
    }
    void ShowViewEditor(const QString& sql, TBkSqlite3DB*, const QString& schema) override {
        Calls << QStringLiteral("view editor [%1] [%2]").arg(sql, schema);
    }
    void ShowTriggerEditor(const QString& sql, TBkSqlite3DB*, const QString& schema) override {
        Calls << QStringLiteral("trigger editor [%1] [%2]").arg(sql, schema);
    }
    void ShowIndexEditor(const QString& sql, TBkSqlite3DB*, const QString& schema) override {
        Calls << QStringLiteral("index editor [%1] [%2]").arg(sql, schema);
    }
    void ShowVirtualTableEditor(const QString& sql, TBkSqlite3DB*, const QString& schema) override {
        Calls << QStringLiteral("virtual editor [%1] [%2]").arg(sql, schema);
    }
    void ShowSystemIndex(const QString& name, TBkSqlite3DB*, const QString& schema) override {
        Calls << QStringLiteral("system index [%1] [%2]").arg(name, schema);
    }
    bool FindOpenObjectEditor(TBkSqlite3DB*, int kind, const QString& name, const QString& schema) override {
        // The kind is filled in by a call of its own, before the names, because it is a number and
        // the joint call takes texts only.
        Calls << QStringLiteral("find editor %1 [%2] [%3]").arg(kind).arg(name, schema);
        return EditorOpen;
    }
    bool ShowNewCollation(TBkSqlite3DB*) override {
        Calls << QStringLiteral("new collation");
        return Ok;
    }
    void ShowBackupWizard(TBkSqlite3DB*) override { Calls << QStringLiteral("backup wizard"); }
    void ShowRestoreWizard(TBkSqlite3DB*) override { Calls << QStringLiteral("restore wizard"); }
    void ShowImportDbWizard(TBkSqlite3DB*) override { Calls << QStringLiteral("import wizard"); }
    void OpenQueryWindow(TBkSqlite3DB*, const QString& sql) override {
        Calls << QStringLiteral("query window [%1]").arg(sql);
    }

    // Answers every step with !CancelReading; the windows and their steps go
    // to Progress.
    std::unique_ptr<IReadProgress> StartReadProgress(const QString& text) override {
        // A local struct cannot reach the enclosing object by itself, so it carries a pointer to
        // it. The dialogs must therefore outlive the progress object handed to the caller.
        struct TProgress : IReadProgress {
            TScriptedDialogs* owner;
            bool Step(int position, int max) override {
                owner->Progress << QStringLiteral("step %1/%2").arg(position).arg(max);
                // Read afresh at each step, so a test can change the flag while reading is under
                // way.
                return !owner->CancelReading;
            }
        };
        Progress << QStringLiteral("window [%1]").arg(text);
        auto progress = std::make_unique<TProgress>();
        progress->owner = this;
        return progress;
    }

    // Holds one entry per dialog call, in the order of the calls. Progress windows and steps go to
    // their own list and do not disturb comparisons with this one.
    QStringList Calls;
    QStringList Progress;
    bool CancelReading = false;
    // The common answer of the integrity, checkpoint, attach, rename and new collation dialogs. To
    // confirm one and cancel the next, a test has to change it between the calls.
    bool Ok = true;
    // Shared by the text prompt and the key dialog, as is InputText.
    int InputResult = mrOk;
    QString InputText;
    bool QuickCheck = false;
    int CheckpointItem = 0;
    QString AttachFile, AttachAlias;
    bool AttachAutoload = false;
    QString NewName;
    bool EditorOpen = false;
    std::function<bool(TSqliteDBDialogType, TBkSqlite3DB*, TEdtDbValues&)> DatabaseDialog;

private:
    // Borrowed, so the earlier dialogs must still exist when this object is destroyed.
    INodeDialogs* fOld;
};

// A broadcast listener that writes "<name> open|close|edit".
class TListener : public INotify {
public:
    // Registers in the body, when the name and log are already set, and the destructor takes the
    // listener out again. Several listeners can share one log, which then shows the order in which
    // they were told.
    TListener(QString name, QStringList* log) : fName(std::move(name)), fLog(log) { AddNotifyListener(this); }
    ~TListener() override { RemoveNotifyListener(this); }
    void OnCloseDB(TASQLite3DB* db) override { Add(QStringLiteral("close"), db); }
    void OnOpenDb(TASQLite3DB* db) override { Add(QStringLiteral("open"), db); }
    void OnEditDb(TASQLite3DB* db) override { Add(QStringLiteral("edit"), db); }
    // The database of the latest broadcast, null before the first. It is a borrowed pointer and is
    // also set on close, so compare it and do not rely on the object still being there.
    TASQLite3DB* LastDatabase = nullptr;

private:
    void Add(const QString& what, TASQLite3DB* db) {
        LastDatabase = db;
        fLog->append(fName + QLatin1Char(' ') + what);
    }
    QString fName;
    // Not owned: the list must outlive the broadcasts this listener receives.
    QStringList* fLog;
};

// Replaces the current SQL log for its lifetime and restores it afterwards. An entry reads "alias
// | statement"; the number that comes with the statement is dropped.
class TTestSqlLog : public ISqlLog {
public:
    TTestSqlLog() { fOld = SetSqlLog(this); }
    ~TTestSqlLog() override { SetSqlLog(fOld); }
    void AddMonitorLog(const QString& alias, const QString& statement, std::uint64_t) override {
        Entries << alias + QStringLiteral(" | ") + statement;
    }
    QStringList Entries;

private:
    ISqlLog* fOld;
};

// Collects every statement that any connection runs.
class TStatementLog {
public:
    TStatementLog() {
        // The callback holds this object's address, so the object has to stay where it was
        // created.
        fMonitor.SetOnProfile(
            [this](TASQLite3DB*, const char* sql, std::uint64_t) { Statements << QString::fromUtf8(sql); });
    }
    // The statements that start with one of the prefixes (any case).
    QStringList Starting(const QStringList& prefixes) const {
        // Keeps the statements in the order they ran.
        QStringList result;
        for (const QString& s : Statements)
            for (const QString& p : prefixes)
                if (s.startsWith(p, Qt::CaseInsensitive)) {
                    result << s;
                    // One match is enough. With the prefixes CREATE and CREATE TABLE, a CREATE
                    // TABLE statement would otherwise be listed twice.
                    break;
                }
        return result;
    }
    QStringList Statements;

private:
    // Declared after Statements, so the monitor is destroyed first and its callback never outlives
    // the list it fills.
    TSQLiteMonitor fMonitor;
};

} // namespace nodetest
