#include "components/bksqlite3db.h"

#include "components/sqlitemonitor.h"
#include "lib/utils.h"

#include <QFileInfo>

TBkSqlite3DB::TBkSqlite3DB(QObject* owner)
    : TASQLite3DB(owner), fSysTables{QStringLiteral("SQLITE_MASTER"), QStringLiteral("SQLITE_SEQUENCE"),
                                     QStringLiteral("SQLITE_TEMP_MASTER"), QStringLiteral("SQLITE_STAT1")} {}

TBkSqlite3DB::~TBkSqlite3DB() = default;

std::int64_t TBkSqlite3DB::GetIntResult(const QString& sql) {
    return SafeStrToInt64(GetStrResult(sql));
}

bool TBkSqlite3DB::ReadFlag(const char* pragma) {
    return GetIntResult(QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma))) == 1;
}

void TBkSqlite3DB::WriteNumber(const char* pragma, std::int64_t value) {
    SQLite3_ExecSQL(QStringLiteral("PRAGMA %1 = %2").arg(QLatin1String(pragma)).arg(value));
}

bool TBkSqlite3DB::AutoVacuum() {
    return GetIntResult(QStringLiteral("PRAGMA auto_vacuum")) != 0;
}
void TBkSqlite3DB::SetAutoVacuum(bool value) {
    WriteNumber("auto_vacuum", value ? 1 : 0);
}
bool TBkSqlite3DB::IncreVacuum() {
    return GetIntResult(QStringLiteral("PRAGMA auto_vacuum")) == 2;
}
void TBkSqlite3DB::SetIncreVacuum(bool value) {
    WriteNumber("auto_vacuum", value ? 2 : 1);
}

bool TBkSqlite3DB::CountChanges() {
    return ReadFlag("count_changes");
}
void TBkSqlite3DB::SetCountChanges(bool value) {
    WriteNumber("count_changes", value);
}
bool TBkSqlite3DB::EmptyResultCallbacks() {
    return ReadFlag("empty_result_callbacks");
}
void TBkSqlite3DB::SetEmptyResultCallbacks(bool value) {
    WriteNumber("empty_result_callbacks", value);
}
bool TBkSqlite3DB::FullColumnNames() {
    return ReadFlag("full_column_names");
}
void TBkSqlite3DB::SetFullColumnNames(bool value) {
    WriteNumber("full_column_names", value);
}
bool TBkSqlite3DB::LegacyFileFormat() {
    return ReadFlag("legacy_file_format");
}
void TBkSqlite3DB::SetLegacyFileFormat(bool value) {
    WriteNumber("legacy_file_format", value);
}
bool TBkSqlite3DB::AutoIndex() {
    return ReadFlag("automatic_index");
}
void TBkSqlite3DB::SetAutoIndex(bool value) {
    WriteNumber("automatic_index", value);
}
bool TBkSqlite3DB::ForeignKey() {
    return ReadFlag("foreign_keys");
}
void TBkSqlite3DB::SetForeignKey(bool value) {
    WriteNumber("foreign_keys", value);
}
bool TBkSqlite3DB::SecureDelete() {
    return ReadFlag("secure_delete");
}
void TBkSqlite3DB::SetSecureDelete(bool value) {
    WriteNumber("secure_delete", value);
}
bool TBkSqlite3DB::RecursiveTriggers() {
    return ReadFlag("recursive_triggers");
}
void TBkSqlite3DB::SetRecursiveTriggers(bool value) {
    WriteNumber("recursive_triggers", value);
}

void TBkSqlite3DB::SetCaseSensitiveLike(bool value) {
    fCaseSensitiveLike = value;
    WriteNumber("case_sensitive_like", value);
}

int TBkSqlite3DB::DefaultCacheSize() {
    return static_cast<int>(GetIntResult(QStringLiteral("PRAGMA default_cache_size")));
}
void TBkSqlite3DB::SetDefaultCacheSize(int value) {
    WriteNumber("default_cache_size", value);
}
int TBkSqlite3DB::PageSize() {
    return static_cast<int>(GetIntResult(QStringLiteral("PRAGMA page_size")));
}
void TBkSqlite3DB::SetPageSize(int value) {
    WriteNumber("page_size", value);
}
int TBkSqlite3DB::PageCount() {
    return static_cast<int>(GetIntResult(QStringLiteral("PRAGMA page_count")));
}
int TBkSqlite3DB::FreelistCount() {
    return static_cast<int>(GetIntResult(QStringLiteral("PRAGMA freelist_count")));
}
int TBkSqlite3DB::MaxPageCount() {
    return static_cast<int>(GetIntResult(QStringLiteral("PRAGMA max_page_count")));
}
void TBkSqlite3DB::SetMaxPageCount(int value) {
    WriteNumber("max_page_count", value);
}
int TBkSqlite3DB::AutoCheckpointFrames() {
    return static_cast<int>(GetIntResult(QStringLiteral("PRAGMA wal_autocheckpoint")));
}
void TBkSqlite3DB::SetAutoCheckpointFrames(int value) {
    WriteNumber("wal_autocheckpoint", value);
}
int TBkSqlite3DB::SchemaVersion() {
    return static_cast<int>(GetIntResult(QStringLiteral("PRAGMA schema_version")));
}
void TBkSqlite3DB::SetSchemaVersion(int value) {
    WriteNumber("schema_version", value);
}

TSqliteSync TBkSqlite3DB::SyncFlag() {
    switch (GetIntResult(QStringLiteral("PRAGMA synchronous"))) {
    case 0:
        return ssOff;
    case 1:
        return ssNormal;
    default:
        // FULL, and the engine's EXTRA level above it.
        return ssFull;
    }
}

void TBkSqlite3DB::SetSyncFlag(TSqliteSync value) {
    static const char* const kWords[] = {"FULL", "NORMAL", "OFF"};
    SQLite3_ExecSQL(
        QStringLiteral("PRAGMA synchronous = %1").arg(QLatin1String(kWords[static_cast<int>(value)])));
}

TSqliteTempStore TBkSqlite3DB::TempStoreFlag() {
    switch (GetIntResult(QStringLiteral("PRAGMA temp_store"))) {
    case 1:
        return stsFile;
    case 2:
        return stsMemory;
    default:
        return stsDefault;
    }
}

void TBkSqlite3DB::SetTempStoreFlag(TSqliteTempStore value) {
    WriteNumber("temp_store", static_cast<int>(value));
}

QString TBkSqlite3DB::JournalMode() {
    return GetStrResult(QStringLiteral("PRAGMA journal_mode"));
}

void TBkSqlite3DB::SetJournalMode(const QString& value) {
    if (value.trimmed().isEmpty()) return;
    SQLite3_ExecSQL(QStringLiteral("PRAGMA journal_mode = %1").arg(QuotedStr(value)));
}

TSqliteLocking TBkSqlite3DB::LockingMode() {
    return GetStrResult(QStringLiteral("PRAGMA locking_mode")) == QLatin1String("exclusive") ? slExclusive
                                                                                             : slNormal;
}

void TBkSqlite3DB::SetLockingMode(TSqliteLocking value) {
    SQLite3_ExecSQL(value == slExclusive ? QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")
                                         : QStringLiteral("PRAGMA locking_mode = NORMAL"));
}

QString TBkSqlite3DB::TempStoreDir() {
    return GetStrResult(QStringLiteral("PRAGMA temp_store_directory"));
}

void TBkSqlite3DB::SetTempStoreDir(const QString& value) {
    SQLite3_ExecSQL(QStringLiteral("PRAGMA temp_store_directory = %1").arg(QuotedStr(value)));
}

bool TBkSqlite3DB::IsCreated() const {
    // 64-bit: a file over 2 GB is as created as any other.
    return GetFileSize64(QFileInfo(DatabasePath()).absoluteFilePath()) > 0;
}

bool TBkSqlite3DB::CanAutoVacuum() const {
    return Connected() && !IsCreated();
}
bool TBkSqlite3DB::CanSetPageSize() const {
    return Connected() && !IsCreated();
}
bool TBkSqlite3DB::CanChgEncoding() const {
    return Connected() && !IsCreated();
}

void TBkSqlite3DB::SetBusyTimeout(int seconds) {
    CheckIdle();
    fBusyTimeout = seconds;
    if (Connected() && DBHandle()) Engine().sqlite3_busy_timeout(DBHandle(), seconds * 1000);
}

int TBkSqlite3DB::AutoCommit() const {
    if (!Connected() || !DBHandle()) return 0;
    return Engine().sqlite3_get_autocommit(DBHandle());
}

void TBkSqlite3DB::Reopened() {
    // A key change reopens the file: the per-connection settings the user
    // gave this connection come back with it.
    if (fBusyTimeout != 0) Engine().sqlite3_busy_timeout(DBHandle(), fBusyTimeout * 1000);
    if (fCaseSensitiveLike) WriteNumber("case_sensitive_like", 1);
}
