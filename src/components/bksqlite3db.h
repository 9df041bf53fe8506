// The connection that every window holds: TASQLite3DB with named properties
// for the engine's per-database settings, each read and written as a PRAGMA
// at the moment it is used (nothing is cached).
#pragma once

#include "components/asqlite3db.h"
#include "lib/pragmatypes.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// PRAGMA synchronous. Temp store, locking mode and encoding are the stored
// per-database settings of lib/pragmatypes.h.
enum TSqliteSync { ssFull, ssNormal, ssOff };

// How GetDbNames writes the names it reads.
enum TSQLiteCharCase { scUpper, scLower, scNone };

class TBkSqlite3DB : public TASQLite3DB {
    Q_OBJECT
public:
    explicit TBkSqlite3DB(QObject* owner = nullptr);
    ~TBkSqlite3DB() override;

    // The engine's system tables in upper case.
    const QStringList& SysTables() const { return fSysTables; }

    // The first cell of the statement's result as a 64-bit integer; 0 when
    // the statement fails or the cell is not a number.
    std::int64_t GetIntResult(const QString& sql);

    bool CanVacuum() const { return false; }
    bool AutoVacuum();
    void SetAutoVacuum(bool value);
    bool CountChanges();
    void SetCountChanges(bool value);
    int DefaultCacheSize();
    void SetDefaultCacheSize(int value);
    bool EmptyResultCallbacks();
    void SetEmptyResultCallbacks(bool value);
    bool FullColumnNames();
    void SetFullColumnNames(bool value);
    int PageSize();
    void SetPageSize(int value);
    int PageCount();
    int FreelistCount();
    int MaxPageCount();
    void SetMaxPageCount(int value);
    int AutoCheckpointFrames();
    void SetAutoCheckpointFrames(int value);
    TSqliteSync SyncFlag();
    void SetSyncFlag(TSqliteSync value);
    TSqliteTempStore TempStoreFlag();
    void SetTempStoreFlag(TSqliteTempStore value);
    // The engine's answer, lower case ("wal"); a blank value writes nothing.
    QString JournalMode();
    void SetJournalMode(const QString& value);
    TSqliteLocking LockingMode();
    void SetLockingMode(TSqliteLocking value);
    QString TempStoreDir();
    void SetTempStoreDir(const QString& value);
    int SchemaVersion();
    void SetSchemaVersion(int value);
    // Connected to a file that is still empty or missing, so that page size,
    // auto-vacuum and encoding can still be chosen.
    bool CanAutoVacuum() const;
    bool CanSetPageSize() const;
    bool CanChgEncoding() const;
    // The database file exists and is not empty.
    bool IsCreated() const;
    // Seconds; handed to the engine in milliseconds while connected.
    int BusyTimeout() const { return fBusyTimeout; }
    void SetBusyTimeout(int seconds);
    bool LegacyFileFormat();
    void SetLegacyFileFormat(bool value);
    bool AutoIndex();
    void SetAutoIndex(bool value);
    bool ForeignKey();
    void SetForeignKey(bool value);
    bool SecureDelete();
    void SetSecureDelete(bool value);
    bool RecursiveTriggers();
    void SetRecursiveTriggers(bool value);
    // The value last given on this connection (the engine cannot be asked).
    bool CaseSensitiveLike() const { return fCaseSensitiveLike; }
    void SetCaseSensitiveLike(bool value);
    bool IncreVacuum();
    void SetIncreVacuum(bool value);
    // Non-zero outside an explicit transaction; 0 while closed.
    int AutoCommit() const;

    void SetParseTrace(bool) {}
    void SetVbdeTrace(bool) {}
    void SetVbdeListing(bool) {}

    // ---- schema operations and object lists (bksqlite3db_schema.cpp) ------
    // An "object reference" is SQL the caller has already made valid (such as
    // MAIN.[orders]); it goes into the statement unchanged once it has been
    // found to be a name or a qualified name (IsObjectReference): anything
    // else raises ESQLiteError (ExistsTableView answers false). A plain name goes
    // in double quotes, a value (path, locale, compared name) as a string
    // literal. Names compare with ASCII letters folded, as the engine does.

    // Schema statements; engine errors raise ESQLiteError.
    void DropTable(const QString& table);
    void DropView(const QString& view);
    void DropTrigger(const QString& trigger);
    void DropIndex(const QString& index);
    void EmptyTable(const QString& table);
    void AnalyzeTable(const QString& table);
    void AnalyzeDb();
    void ReIndex(const QString& indexName);
    void ReindexDb();
    void Vacuum();
    void RenameTable(const QString& oldName, const QString& newName);
    void AttachDb(const QString& fileName, const QString& alias);
    void DetachDb(const QString& alias);
    // Loads an existing extension library through the engine's C interface;
    // failures and missing files are ignored.
    void LoadExtension(const QString& extension);
    // Registers the collation named collation that compares like ICU's
    // collator of the locale; false when that fails.
    bool NewCollation(const QString& locale, const QString& collation);

    // Runs PRAGMA integrity_check (quick_check when quick) on the main or the
    // named database; errMsg gets the report, one line a row. True exactly
    // when the report is "ok". When the check cannot run (a damaged file),
    // the answer is false and errMsg gets the engine's message.
    bool IntegrityCheck(const QString& databaseName, bool quick, QString& errMsg);
    // Runs PRAGMA wal_checkpoint with the action ("passive", "full",
    // "restart" or "truncate"; any other raises ESQLiteError) on the main or
    // the named database. The engine answers -1 in both counts when the
    // database is not in WAL mode. Engine errors raise ESQLiteError.
    void CheckpointDb(const QString& databaseName, const QString& action, int& logFrames, int& checkedFrames);
    // The column names of the object reference, in column order; a blank
    // reference leaves the list untouched. A failure is shown with MsgError
    // and leaves the list empty.
    void GetFieldList(const QString& dbObj, QStringList& list);
    // The column names of the SELECT text; errors raise ESQLiteError.
    void GetFieldListFromSql(const QString& sql, QStringList& list);

    // Object lists; the connection is opened first when closed, and engine
    // errors leave the list without entries.
    void GetDbNames(const QString& sql, QStringList& nameList, int rowSize, int rowIndex,
                    TSQLiteCharCase charCase);
    void GetDbNames(const QString& sql, QStringList& nameList);
    void GetDatabaseList(QStringList& list, bool excludeMain = false);
    QString GetAttachedDbFile(const QString& dbAlias);
    bool ExistsDb(const QString& db);
    void GetCollations(QStringList& list, const QString& databaseName = QString());
    void GetFunctions(QStringList& list, const QString& databaseName = QString());
    // The virtual-table modules; an engine whose PRAGMA lists none gives the
    // modules its compile options build in (fts3 and fts4, fts5, rtree).
    void GetModules(QStringList& list, const QString& databaseName = QString());
    void GetViewNames(QStringList& list, const QString& databaseName = QString());
    void GetTriggerNames(QStringList& list, const QString& databaseName = QString());
    void GetAllTables(QStringList& list, bool systemTables = false, const QString& databaseName = QString());
    void GetAllIndexes(QStringList& list, bool systemIndices = false,
                       const QString& databaseName = QString());
    void GetAllDbObjects(QStringList& list, const QString& type, bool includeSystemObj = false,
                         const QString& alias = QString());
    QString GetSQL(const QString& dbObjName, const QString& dbType, const QString& databaseName = QString());
    bool GetInformationOfSysIndex(const QString& indexName, QString& tableName, QStringList& columns,
                                  const QString& databaseName = QString());

    // The key bytes the engine was given for this connection, empty when it
    // has no key: copies of the database are keyed with them.
    QByteArray EngineKey() const {
        return Password().isEmpty() ? QByteArray() : KeyBytes(Password(), HexPassword());
    }

    // Tests on names.
    bool IsSysTable(const QString& tableName) const;
    static bool IsTempObj(const QString& databaseName);
    bool IsVirtualTable(const QString& tableName, const QString& databaseName = QString());
    bool IsSysIndex(const QString& indexName, const QString& databaseName = QString());
    bool Exists(const QString& obj);
    bool ExistsTableView(const QString& table);
    // True for a name or a schema name, a dot and a name, each bare (letters,
    // digits, "_", "$", characters beyond ASCII; not starting with a digit)
    // or quoted in [], "" or `` (the closing quote doubled inside), blanks
    // around them allowed.
    static bool IsObjectReference(const QString& reference);

protected:
    void Reopened() override;

private:
    std::int64_t ReadNumber(std::string_view pragma);
    bool ReadFlag(std::string_view pragma);
    void WriteNumber(std::string_view pragma, std::int64_t value);

    QStringList fSysTables;
    // The ICU collators behind NewCollation, kept while the engine handle
    // they were registered on may still call them.
    std::vector<std::shared_ptr<void>> fCollators;
    sqlite3* fCollatorHandle = nullptr;
    int fBusyTimeout = 0;
    bool fCaseSensitiveLike = false;
};
