#include "components/bksqlite3db.h"

#include "components/sqlitemonitor.h"
#include "lib/dbsettings.h"
#include "lib/utils.h"

#include <QFileInfo>

TBkSqlite3DB::TBkSqlite3DB(QObject* owner)
    : TASQLite3DB(owner), fSysTables{QStringLiteral("SQLITE_MASTER"), QStringLiteral("SQLITE_SEQUENCE"),
                                     QStringLiteral("SQLITE_TEMP_MASTER"), QStringLiteral("SQLITE_STAT1")} {}

TBkSqlite3DB::~TBkSqlite3DB() = default;

std::int64_t TBkSqlite3DB::GetIntResult(const QString& sql) {
    return SafeStrToInt64(GetStrResult(sql));
}

// The name is put into the SQL unquoted and unchecked, so pass only fixed names, as the callers
// here do.
std::int64_t TBkSqlite3DB::ReadNumber(std::string_view pragma) {
    return GetIntResult(QStringLiteral("PRAGMA %1").arg(QLatin1StringView(pragma)));
}

bool TBkSqlite3DB::ReadFlag(std::string_view pragma) {
    // Only 1 counts as on. A failed read gives 0 and so reads as off, and a setting with further
    // levels, such as auto-vacuum's 2, needs its own test.
    return ReadNumber(pragma) == 1;
}

void TBkSqlite3DB::WriteNumber(std::string_view pragma, std::int64_t value) {
    SQLite3_ExecSQL(QStringLiteral("PRAGMA %1 = %2").arg(QLatin1StringView(pragma)).arg(value));
}

bool TBkSqlite3DB::AutoVacuum() {
    // The engine knows 0 for none, 1 for full and 2 for incremental, so this is true for both
    // active modes.
    return ReadNumber(DbSetting("AutoVacuum").Pragma) != 0;
}
void TBkSqlite3DB::SetAutoVacuum(bool value) {
    // True writes full mode, even over an incremental one; call SetIncreVacuum(true) afterwards
    // when incremental is wanted.
    WriteNumber(DbSetting("AutoVacuum").Pragma, value ? 1 : 0);
}
bool TBkSqlite3DB::IncreVacuum() {
    return ReadNumber(DbSetting("AutoVacuum").Pragma) == 2;
}
void TBkSqlite3DB::SetIncreVacuum(bool value) {
    // False goes back to full auto-vacuum, not to none; SetAutoVacuum(false) turns it off.
    WriteNumber(DbSetting("AutoVacuum").Pragma, value ? 2 : 1);
}

bool TBkSqlite3DB::CountChanges() {
    return ReadFlag(DbSetting("CountChanges").Pragma);
}
void TBkSqlite3DB::SetCountChanges(bool value) {
    // The bool widens to 1 or 0, the values ReadFlag tells apart. The other flag setters rely on
    // the same conversion.
    WriteNumber(DbSetting("CountChanges").Pragma, value);
}
bool TBkSqlite3DB::EmptyResultCallbacks() {
    return ReadFlag(DbSetting("EmptyResultCallbacks").Pragma);
}
void TBkSqlite3DB::SetEmptyResultCallbacks(bool value) {
    WriteNumber(DbSetting("EmptyResultCallbacks").Pragma, value);
}
bool TBkSqlite3DB::FullColumnNames() {
    return ReadFlag(DbSetting("FullColumnNames").Pragma);
}
void TBkSqlite3DB::SetFullColumnNames(bool value) {
    WriteNumber(DbSetting("FullColumnNames").Pragma, value);
}
bool TBkSqlite3DB::LegacyFileFormat() {
    return ReadFlag(DbSetting("LegacyFileFormat").Pragma);
}
void TBkSqlite3DB::SetLegacyFileFormat(bool value) {
    WriteNumber(DbSetting("LegacyFileFormat").Pragma, value);
}
bool TBkSqlite3DB::AutoIndex() {
    return ReadFlag(DbSetting("AutoIndex").Pragma);
}
void TBkSqlite3DB::SetAutoIndex(bool value) {
    WriteNumber(DbSetting("AutoIndex").Pragma, value);
}
bool TBkSqlite3DB::ForeignKey() {
    return ReadFlag(DbSetting("ForeignKey").Pragma);
}
void TBkSqlite3DB::SetForeignKey(bool value) {
    WriteNumber(DbSetting("ForeignKey").Pragma, value);
}
bool TBkSqlite3DB::SecureDelete() {
    return ReadFlag(DbSetting("SecureDelete").Pragma);
}
void TBkSqlite3DB::SetSecureDelete(bool value) {
    WriteNumber(DbSetting("SecureDelete").Pragma, value);
}
bool TBkSqlite3DB::RecursiveTriggers() {
    return ReadFlag(DbSetting("RecursiveTriggers").Pragma);
}
void TBkSqlite3DB::SetRecursiveTriggers(bool value) {
    WriteNumber(DbSetting("RecursiveTriggers").Pragma, value);
}

void TBkSqlite3DB::SetCaseSensitiveLike(bool value) {
    // Recorded here so that Reopened can write it again on a new handle.
    fCaseSensitiveLike = value;
    WriteNumber(DbSetting("CaseSensitiveLike").Pragma, value);
}

int TBkSqlite3DB::DefaultCacheSize() {
    return static_cast<int>(GetIntResult(QStringLiteral("PRAGMA default_cache_size")));
}
void TBkSqlite3DB::SetDefaultCacheSize(int value) {
    // The engine stores this value in the database file, so it outlasts the connection.
    WriteNumber("default_cache_size", value);
}
int TBkSqlite3DB::PageSize() {
    return static_cast<int>(GetIntResult(QStringLiteral("PRAGMA page_size")));
}
void TBkSqlite3DB::SetPageSize(int value) {
    // Once the database has content, the engine applies a new size only at the next VACUUM, and
    // not in WAL mode.
    WriteNumber("page_size", value);
}
int TBkSqlite3DB::PageCount() {
    return static_cast<int>(GetIntResult(QStringLiteral("PRAGMA page_count")));
}
int TBkSqlite3DB::FreelistCount() {
    return static_cast<int>(GetIntResult(QStringLiteral("PRAGMA freelist_count")));
}
int TBkSqlite3DB::MaxPageCount() {
    return static_cast<int>(ReadNumber(DbSetting("MaxPageCount").Pragma));
}
void TBkSqlite3DB::SetMaxPageCount(int value) {
    WriteNumber(DbSetting("MaxPageCount").Pragma, value);
}
int TBkSqlite3DB::AutoCheckpointFrames() {
    return static_cast<int>(ReadNumber(DbSetting("AutoCheckpointFrames").Pragma));
}
void TBkSqlite3DB::SetAutoCheckpointFrames(int value) {
    WriteNumber(DbSetting("AutoCheckpointFrames").Pragma, value);
}
int TBkSqlite3DB::SchemaVersion() {
    return static_cast<int>(GetIntResult(QStringLiteral("PRAGMA schema_version")));
}
void TBkSqlite3DB::SetSchemaVersion(int value) {
    // The engine compares this number to see whether prepared statements still fit the schema, so
    // a wrong value can let it run outdated ones.
    WriteNumber("schema_version", value);
}

TSqliteSync TBkSqlite3DB::SyncFlag() {
    // The engine's numbers run opposite to the enum (its 0 is OFF, while ssFull is 0), so they are
    // mapped and never cast. A failed read gives 0 and shows as ssOff.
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
    // Indexed by the enum's value, so the words must keep its order: ssOff is 2 and picks "OFF".
    static const char* const kWords[] = {"FULL", "NORMAL", "OFF"};
    SQLite3_ExecSQL(
        QStringLiteral("PRAGMA synchronous = %1").arg(QLatin1String(kWords[static_cast<int>(value)])));
}

TSqliteTempStore TBkSqlite3DB::TempStoreFlag() {
    switch (ReadNumber(DbSetting("TempStore").Pragma)) {
    case 1:
        return stsFile;
    case 2:
        return stsMemory;
    default:
        return stsDefault;
    }
}

void TBkSqlite3DB::SetTempStoreFlag(TSqliteTempStore value) {
    // The cast requires the enum to carry the engine's numbers, the ones TempStoreFlag decodes: 1
    // for file, 2 for memory.
    WriteNumber(DbSetting("TempStore").Pragma, static_cast<int>(value));
}

QString TBkSqlite3DB::JournalMode() {
    return GetStrResult(QStringLiteral("PRAGMA journal_mode"));
}

void TBkSqlite3DB::SetJournalMode(const QString& value) {
    if (value.trimmed().isEmpty()) return;
    // The engine may decline a mode and keep the current one without an error; JournalMode tells
    // which is in force.
    SQLite3_ExecSQL(QStringLiteral("PRAGMA journal_mode = %1").arg(QuotedStr(value)));
}

TSqliteLocking TBkSqlite3DB::LockingMode() {
    // Anything but the engine's lower-case "exclusive", an empty answer included, counts as
    // normal.
    return GetStrResult(QStringLiteral("PRAGMA locking_mode")) == QLatin1String("exclusive") ? slExclusive
                                                                                             : slNormal;
}

void TBkSqlite3DB::SetLockingMode(TSqliteLocking value) {
    // After a return to NORMAL the engine gives up its file lock only at the next access to the
    // database.
    SQLite3_ExecSQL(value == slExclusive ? QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")
                                         : QStringLiteral("PRAGMA locking_mode = NORMAL"));
}

QString TBkSqlite3DB::TempStoreDir() {
    return GetStrResult(QStringLiteral("PRAGMA temp_store_directory"));
}

void TBkSqlite3DB::SetTempStoreDir(const QString& value) {
    // The engine holds this directory in one variable for the whole process, so other connections
    // are affected too.
    SQLite3_ExecSQL(QStringLiteral("PRAGMA temp_store_directory = %1").arg(QuotedStr(value)));
}

bool TBkSqlite3DB::IsCreated() const {
    // 64-bit: a file over 2 GB is as created as any other.
    return GetFileSize64(QFileInfo(DatabasePath()).absoluteFilePath()) > 0;
}

bool TBkSqlite3DB::CanAutoVacuum() const {
    // The engine writes nothing to a new file until the first change, so a fresh database stays at
    // zero bytes and can still take the setting.
    return Connected() && !IsCreated();
}
bool TBkSqlite3DB::CanSetPageSize() const {
    return Connected() && !IsCreated();
}
bool TBkSqlite3DB::CanChgEncoding() const {
    return Connected() && !IsCreated();
}

void TBkSqlite3DB::SetBusyTimeout(int seconds) {
    // Comes before the assignment, so that if it raises, the stored value is unchanged.
    CheckIdle();
    fBusyTimeout = seconds;
    // 5 seconds become 5000 ms. The product is an int, so seconds must not exceed 2147483. While
    // closed, the value is only stored.
    if (Connected() && DBHandle()) Engine().sqlite3_busy_timeout(DBHandle(), seconds * 1000);
}

int TBkSqlite3DB::AutoCommit() const {
    // The same 0 also means an open transaction, so test Connected first where the difference
    // matters.
    if (!Connected() || !DBHandle()) return 0;
    return Engine().sqlite3_get_autocommit(DBHandle());
}

void TBkSqlite3DB::Reopened() {
    // A key change reopens the file: the per-connection settings the user
    // gave this connection come back with it.
    if (fBusyTimeout != 0) Engine().sqlite3_busy_timeout(DBHandle(), fBusyTimeout * 1000);
    // Only a true value is written, because LIKE ignores ASCII case on a new handle by default.
    if (fCaseSensitiveLike) WriteNumber(DbSetting("CaseSensitiveLike").Pragma, 1);
}
