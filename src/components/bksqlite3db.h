// The connection that every window holds: TASQLite3DB with named properties
// for the engine's per-database settings, each read and written as a PRAGMA
// at the moment it is used (nothing is cached).
#pragma once

#include "components/asqlite3db.h"
#include "lib/pragmatypes.h"

#include <QStringList>

#include <cstdint>

// PRAGMA synchronous. Temp store, locking mode and encoding are the stored
// per-database settings of lib/pragmatypes.h.
enum TSqliteSync { ssFull, ssNormal, ssOff };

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

protected:
    void Reopened() override;

private:
    bool ReadFlag(const char* pragma);
    void WriteNumber(const char* pragma, std::int64_t value);

    QStringList fSysTables;
    int fBusyTimeout = 0;
    bool fCaseSensitiveLike = false;
};
