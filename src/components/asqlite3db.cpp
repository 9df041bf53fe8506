#include "components/asqlite3db.h"

#include "components/ansitext.h"
#include "components/dataset.h"
#include "components/sqlitemapper.h"
#include "components/sqlitemonitor.h"
#include "lib/gettext.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <chrono>
#include <cstdio>

namespace {
const QString kMemory = QStringLiteral(":memory:");

bool IsMemoryName(const QString& name) {
    return name.compare(kMemory, Qt::CaseInsensitive) == 0;
}

std::int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// How many engine instructions pass between two calls of the progress hook:
// often enough that the window stays alive and Cancel Query answers within
// its 30 ms, rarely enough that the hook costs nothing a statement would feel.
constexpr int kProgressInstructions = 1000;
// How long the check of a new key waits for other connections' writers.
constexpr int kKeyProbeBusyMs = 5000;
// How long a key change that replaces the file waits for other connections'
// readers to let it go.
constexpr int kKeyLockBusyMs = 2000;

// The open connections, so that the profile hook can be put on all of them
// when a monitor starts listening, and taken off when none listens: the
// engine reads the clock twice a statement while the hook is on.
std::vector<TASQLite3DB*>& OpenConnections() {
    static std::vector<TASQLite3DB*> connections;
    return connections;
}

bool IsIntegerVariant(const QVariant& data) {
    switch (data.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// A value that carries the storage class it was read with (a copy of a
// stored value) and holds data of that class: it is bound as that class
// whatever the field's kind, so that the column's affinity treats it as it
// treated the original. Texts bound by the text kinds themselves stay theirs.
bool BindsAsStored(TFieldType type, const TValue& value) {
    switch (value.StorageClass()) {
    case sclInteger:
        return IsIntegerVariant(value.Data());
    case sclFloat:
        return value.Data().typeId() == QMetaType::Double;
    case sclText:
        switch (type) {
        case ftString:
        case ftMemo:
        case ftGuid:
        case ftFixedChar:
        case ftWideString:
        case ftWideMemo:
        case ftFixedWideChar:
            return false;
        default:
            return value.Data().typeId() == QMetaType::QString;
        }
    default:
        return false;
    }
}

// Frees a prepared statement on every path out of a block.
struct StatementGuard {
    sqlite3_stmt*& statement;
    ~StatementGuard() {
        if (statement) Engine().sqlite3_finalize(statement);
        statement = nullptr;
    }
};
} // namespace

// ---------------------------------------------------------------------------
// Lifetime and properties
// ---------------------------------------------------------------------------

TASQLite3DB::TASQLite3DB(QObject* owner)
    : QObject(owner), fDefaultMapper(std::make_unique<TBkSqliteMapper>()) {}

TASQLite3DB::~TASQLite3DB() {
    std::erase(OpenConnections(), this);
    DropKeptStatement();
    // An owner closes the connection first; one left open is closed here
    // without events, so that no handle (and no lock on the file) outlives it.
    if (fDBHandle && SqliteEngine()) SqliteEngine()->sqlite3_close(fDBHandle);
    fDBHandle = nullptr;
    fConnected = false;
}

void TASQLite3DB::SetDatabase(const QString& value) {
    fDatabase = value.trimmed();
    if (!IsMemoryName(fDatabase) && QFileInfo(fDatabase).suffix().isEmpty()) fDatabase += fDefaultExt;
}

QString TASQLite3DB::DefaultExt() const {
    if (fDefaultExt.isEmpty()) fDefaultExt = QStringLiteral(".sqb");
    return fDefaultExt;
}

QString TASQLite3DB::DriverDLL() const {
    if (fDriverDll.isEmpty()) fDriverDll = QStringLiteral("libsqlcipher.so.0");
    return fDriverDll;
}

TBkSqliteMapper* TASQLite3DB::Mapper() const {
    return fMapper ? fMapper.data() : fDefaultMapper.get();
}

bool TASQLite3DB::IsAnsi() const {
    return Mapper()->Encoding() == emAnsi;
}

QByteArray TASQLite3DB::ConvertString(const QString& text) const {
    return IsAnsi() ? ToAnsi(text) : ToStoredUtf8(text);
}

QString TASQLite3DB::ConvertString(const char* bytes, qsizetype length) const {
    if (!bytes) return QString();
    return IsAnsi() ? FromAnsi(bytes, length) : QString::fromUtf8(bytes, length);
}

// ---------------------------------------------------------------------------
// The running statement
// ---------------------------------------------------------------------------

TASQLite3DB::TRunScope::TRunScope(const TASQLite3DB& db) : fDb(db) {
    db.CheckIdle();
    ++fDb.fRunning;
    ++fDb.fRunCount;
}

TASQLite3DB::TRunScope::~TRunScope() {
    --fDb.fRunning;
}

void TASQLite3DB::CheckIdle() const {
    if (fRunning > 0)
        throw ESQLiteError(Tr("A statement is still running on this database; wait for it to end "
                              "or cancel it"),
                           -1);
}

int TASQLite3DB::ProgressCallback(void* userData) {
    auto* db = static_cast<TASQLite3DB*>(userData);
    if (!db->OnProgress) return 0;
    const std::int64_t now = SteadyMs();
    if (now - db->fLastProgressMs < 30) return 0;
    db->fLastProgressMs = now;
    int abort = 0;
    try {
        db->OnProgress(db, abort);
    } catch (const std::exception& e) {
        HandleAppException(e);
    } catch (...) {
    }
    return abort;
}

void TASQLite3DB::SyncProfileHooks() {
    const TSqliteEngine* engine = SqliteEngine();
    if (!engine) return;
    const bool listening = TSQLiteMonitor::AnyListening();
    for (TASQLite3DB* db : OpenConnections()) {
        if (!db->fDBHandle || db->fProfiling == listening) continue;
        engine->sqlite3_profile(db->fDBHandle, listening ? &TASQLite3DB::ProfileCallback : nullptr,
                                listening ? db : nullptr);
        db->fProfiling = listening;
    }
}

void TASQLite3DB::ProfileCallback(void* userData, const char* statement, sqlite3_uint64 clockTime) {
    if (!TSQLiteMonitor::AnyListening()) return;
    try {
        // The engine's text is read in place; only a masked copy is new.
        const QByteArray text =
            statement ? QByteArray::fromRawData(statement, qstrlen(statement)) : QByteArray("");
        const QByteArray masked = MaskKeyInStatement(text);
        TSQLiteMonitor::Notify(static_cast<TASQLite3DB*>(userData), masked.constData(), clockTime);
    } catch (const std::exception& e) {
        HandleAppException(e);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------

bool TASQLite3DB::LoadLibs() {
    return LoadSqliteEngine(DriverDLL());
}

QString TASQLite3DB::DatabasePath() const {
    if (IsMemoryName(fDatabase)) return fDatabase;
    if (!fDefaultDir.isEmpty()) {
        QString dir = fDefaultDir;
        if (!dir.endsWith(u'/')) dir += u'/';
        return dir + fDatabase;
    }
    if (fDatabase.contains(u'/')) return fDatabase;
    return QDir::currentPath() + u'/' + fDatabase;
}

void TASQLite3DB::Open() {
    SetConnected(true);
    if (!SqliteEngine()) SetConnected(false);
}

void TASQLite3DB::Close() {
    fPassword.clear();
    SetConnected(false);
}

void TASQLite3DB::SetConnected(bool value) {
    CheckIdle();
    if (value == fConnected) return;
    if (value)
        DoConnect();
    else
        DoDisconnect();
}

void TASQLite3DB::RemoveKeyChangeLeftovers(const QString& path) {
    // A key change writes the new file beside the database as
    // "<name>.rekey-XXXXXX" and renames it over the database at the end. One
    // that was cut short (a crash, a kill) leaves that copy behind, with its
    // journal; after a key was cleared, it holds the data unencrypted. Such a
    // copy is never the database: it is deleted unread.
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QStringLiteral(".rekey-");
    static const QRegularExpression tail(QStringLiteral("^[A-Za-z0-9]{6}(-journal|-wal|-shm)?$"));
    QDirIterator entries(info.absolutePath(), QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        const QString name = entries.next().section(u'/', -1);
        if (name.startsWith(prefix) && tail.match(QStringView(name).mid(prefix.size())).hasMatch())
            QFile::remove(info.absolutePath() + u'/' + name);
    }
}

void TASQLite3DB::DoConnect() {
    if (fDatabase.isEmpty()) throw ESQLiteError(Tr("Missing database property"), -1);
    // ":memory:" in any case is used as the engine spells it.
    if (IsMemoryName(fDatabase)) fDatabase = kMemory;
    if (!fDefaultDir.isEmpty() && !fDefaultDir.endsWith(u'/') && !IsMemoryName(fDatabase))
        fDefaultDir += u'/';
    const QString path = DatabasePath();
    if (!IsMemoryName(fDatabase)) RemoveKeyChangeLeftovers(path);
    if (fMustExist && !IsMemoryName(fDatabase) && !QFileInfo::exists(path))
        throw ESQLiteError(Tr("Database %1 does not exist").arg(path), -1);
    if (!LoadLibs()) throw ESQLiteError(Tr("Could not load SQLite library(%1)").arg(DriverDLL()), -1);
    const TSqliteEngine& engine = Engine();

    fConnected = true;
    fDBHandle = nullptr;
    try {
        if (BeforeConnect) BeforeConnect(this);
        const QByteArray utf8Path = path.toUtf8();
        sqlite3* handle = nullptr;
        // Every call on a connection comes from the main thread: the engine
        // need not lock the connection on each of them.
        const int rc = engine.sqlite3_open_v2
                           ? engine.sqlite3_open_v2(
                                 utf8Path.constData(), &handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
                           : engine.sqlite3_open(utf8Path.constData(), &handle);
        if (rc != SQLITE_OK) {
            if (handle) engine.sqlite3_close(handle);
            throw ESQLiteError(Tr("Can not open Database %1").arg(path), -1);
        }
        fDBHandle = handle;
        if (AfterConnect) AfterConnect(this);
        if (!fDBHandle) throw ESQLiteError(Tr("Can not open Database %1").arg(path), -1);
        fKeyHex = fHexPassword;
        if (!fPassword.isEmpty()) {
            // The key goes through the engine's key call, never as SQL text.
            const QByteArray key = KeyBytes(fPassword, fHexPassword);
            const int keyRc = engine.sqlite3_key_v2(fDBHandle, "main", key.constData(), int(key.size()));
            if (keyRc != SQLITE_OK) ShowError();
        }
        // Extensions load through the C interface only: load_extension() in a
        // view or trigger of an opened file stays unavailable.
        engine.sqlite3_db_config(fDBHandle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
        SetEncoding(fEncoding);
        fLastProgressMs = SteadyMs();
        engine.sqlite3_progress_handler(fDBHandle, kProgressInstructions, &TASQLite3DB::ProgressCallback,
                                        this);
        // The profile hook is on while a monitor listens (SyncProfileHooks).
        fProfiling = false;
        OpenConnections().push_back(this);
        SyncProfileHooks();
    } catch (...) {
        std::erase(OpenConnections(), this);
        if (fDBHandle) engine.sqlite3_close(fDBHandle);
        fDBHandle = nullptr;
        fConnected = false;
        throw;
    }
}

void TASQLite3DB::DoDisconnect() {
    if (SqliteEngine()) {
        if (BeforeDisconnect) BeforeDisconnect(this);
        // The datasets of the same owner on this connection close with it.
        if (parent())
            for (auto* dataSet : parent()->findChildren<TSQLite3CustomDataset*>(Qt::FindDirectChildrenOnly))
                if (dataSet->Connection() == this) dataSet->Close();
        std::erase(OpenConnections(), this);
        DropKeptStatement();
        if (fDBHandle) {
            Engine().sqlite3_progress_handler(fDBHandle, 0, nullptr, nullptr);
            Engine().sqlite3_close(fDBHandle);
        }
        fDBHandle = nullptr;
        if (AfterDisconnect) AfterDisconnect(this);
    }
    std::erase(OpenConnections(), this);
    fDBHandle = nullptr;
    fConnected = false;
    fInTransaction = false;
}

bool TASQLite3DB::EnsureConnected() {
    if (!fConnected) SetConnected(true);
    return fConnected && fDBHandle;
}

// ---------------------------------------------------------------------------
// Statements
// ---------------------------------------------------------------------------

void TASQLite3DB::ShowError() {
    if (!SqliteEngine() || !fDBHandle) throw ESQLiteError(Tr("Database is not connected!"), -1);
    const auto* message = static_cast<const char16_t*>(Engine().sqlite3_errmsg16(fDBHandle));
    throw ESQLiteError(QString::fromUtf16(message), Engine().sqlite3_errcode(fDBHandle));
}

int TASQLite3DB::RowsAffected() const {
    if (!fConnected || !fDBHandle) return -1;
    return Engine().sqlite3_changes(fDBHandle);
}

void TASQLite3DB::Interrupt() {
    if (fDBHandle) Engine().sqlite3_interrupt(fDBHandle);
}

int TASQLite3DB::SQLite3_ExecSQL(const QString& statement, const TFieldList* fields) {
    CheckIdle();
    if (!fConnected || !fDBHandle) throw ESQLiteError(Tr("Database is not connected!"), -1);
    const TSqliteEngine& engine = Engine();
    // The engine walks the text statement by statement; the tail points into
    // it. Unicode texts are handed over as UTF-8, the engine's own encoding,
    // which spares it a conversion of every statement. The text is passed as
    // terminated (length -1): given a length without the terminator, the
    // engine copies the whole rest of the text for every statement, which
    // makes a long script quadratic.
    const QByteArray text = ConvertString(statement);
    const char* const end = text.constData() + text.size();
    const char* rest = text.constData();
    while (rest < end && *rest != '\0') {
        std::vector<QByteArray> held; // bound values, kept until the statement is finalized
        sqlite3_stmt* stmt = nullptr;
        StatementGuard guard{stmt};
        const char* tail = nullptr;
        int rc;
        const bool first = rest == text.constData();
        // The same single statement with parameters again (a row after row):
        // the statement kept from the last run is run with the new values.
        if (first && fKeptStatement && text == fKeptText) {
            stmt = fKeptStatement;
            fKeptStatement = nullptr;
            tail = end;
        } else {
            TRunScope running(*this);
            rc = engine.sqlite3_prepare_v2(fDBHandle, rest, -1, &stmt, &tail);
            if (rc != SQLITE_OK) ShowError();
        }
        rest = tail;
        if (!stmt) // only blanks or comments
            continue;
        BindParameters(stmt, fields, held);
        {
            TRunScope running(*this);
            while (engine.sqlite3_step(stmt) == SQLITE_ROW) {
            }
        }
        // A text that is a single statement with parameters keeps it for its
        // next run. Only then: run again, a kept statement stands for the
        // whole text, and the statements before the last one of a longer
        // text would be left out. Every named parameter is bound anew before
        // it runs again, and unnamed ones are never bound, so no value of
        // this run is left.
        const bool keep = first && rest == end && engine.sqlite3_bind_parameter_count(stmt) > 0;
        if (keep) {
            // The reset reports the run's error (the guard frees the statement).
            if (engine.sqlite3_reset(stmt) != SQLITE_OK) ShowError();
            DropKeptStatement();
            fKeptStatement = stmt;
            fKeptText = text;
            stmt = nullptr;
            continue;
        }
        const int finalRc = engine.sqlite3_finalize(stmt);
        stmt = nullptr;
        if (finalRc != SQLITE_OK) ShowError();
    }
    return 0;
}

void TASQLite3DB::DropKeptStatement() {
    if (fKeptStatement && SqliteEngine()) SqliteEngine()->sqlite3_finalize(fKeptStatement);
    fKeptStatement = nullptr;
    fKeptText.clear();
}

void TASQLite3DB::BindParameters(sqlite3_stmt* statement, const TFieldList* fields,
                                 std::vector<QByteArray>& held) {
    const TSqliteEngine& engine = Engine();
    const int count = engine.sqlite3_bind_parameter_count(statement);
    for (int i = 1; i <= count; ++i) {
        const char* raw = engine.sqlite3_bind_parameter_name(statement, i);
        // ":N" with a few digits, the usual name, is read in place.
        int number = -1;
        if (raw && raw[0] && raw[1]) {
            number = 0;
            for (const char* p = raw + 1; *p; ++p) {
                if (*p < '0' || *p > '9' || p - raw > 9) {
                    number = -1;
                    break;
                }
                number = number * 10 + (*p - '0');
            }
        }
        if (number < 0) {
            QString name = ConvertString(raw);
            name = name.mid(1);           // the ":" of ":N"
            if (name.isEmpty()) continue; // an unnamed "?" stays NULL
            bool ok = false;
            number = name.toInt(&ok);
            if (!ok) throw ESQLiteError(Tr("'%1' is not a valid integer value").arg(name), -1);
        }
        if (!fields || number < 0 || number >= static_cast<int>(fields->size()) || !(*fields)[number])
            throw ESQLiteError(Tr("%1 not found").arg(ConvertString(raw).mid(1)), -1);
        BindField(statement, i, *(*fields)[number], held);
    }
}

void TASQLite3DB::BindField(sqlite3_stmt* statement, int index, const TField& field,
                            std::vector<QByteArray>& held) {
    const TSqliteEngine& engine = Engine();
    int rc = SQLITE_OK;
    const TFieldType type = field.DataType();
    const TValue value = field.Value();
    if (value.IsNull()) {
        // NULL of every kind, a wide memo's too: an empty text is another value.
        rc = engine.sqlite3_bind_null(statement, index);
    } else if (value.Data().typeId() == QMetaType::QByteArray && value.StorageClass() == sclText) {
        // A text as the engine's own bytes, whatever they are.
        held.push_back(value.Data().toByteArray());
        const QByteArray& text = held.back();
        rc = engine.sqlite3_bind_text(statement, index, text.isEmpty() ? "" : text.constData(),
                                      int(text.size()), SQLITE_STATIC);
    } else if (value.Data().typeId() == QMetaType::QByteArray) {
        // Bytes (a BLOB read from the database, or written through a BLOB
        // stream) stay a BLOB whatever the field's type: decoding them as a
        // text would change the value.
        // Held (shared with the field's value, not copied) until the statement is done.
        held.push_back(value.Data().toByteArray());
        const QByteArray& bytes = held.back();
        rc = engine.sqlite3_bind_blob(statement, index, bytes.isEmpty() ? "" : bytes.constData(),
                                      int(bytes.size()), SQLITE_STATIC);
    } else if (BindsAsStored(type, value)) {
        if (value.StorageClass() == sclInteger) {
            rc = engine.sqlite3_bind_int64(statement, index, value.Data().toLongLong());
        } else if (value.StorageClass() == sclFloat) {
            rc = engine.sqlite3_bind_double(statement, index, value.Data().toDouble());
        } else {
            held.push_back(value.Data().toString().toUtf8());
            const QByteArray& text = held.back();
            rc = engine.sqlite3_bind_text(statement, index, text.isEmpty() ? "" : text.constData(),
                                          int(text.size()), SQLITE_STATIC);
        }
    } else {
        switch (type) {
        case ftString:
        case ftMemo:
        case ftGuid:
        case ftFixedChar: {
            const QByteArray text = ConvertString(field.AsString());
            rc = engine.sqlite3_bind_text(statement, index, text.constData(), int(text.size()),
                                          SQLITE_TRANSIENT);
            break;
        }
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftByte:
        case ftShortint:
        case ftAutoInc:
            // Every integer kind carries 64 bits: nothing is cut to the kind's width.
            rc = engine.sqlite3_bind_int64(statement, index, field.AsLargeInt());
            break;
        case ftBoolean:
            // A truth value as 1 or 0; a number as that number (a 5 read from
            // the file stays 5), and a text as it is.
            if (value.Data().typeId() == QMetaType::Bool) {
                rc = engine.sqlite3_bind_int(statement, index, value.Data().toBool() ? 1 : 0);
            } else if (IsIntegerVariant(value.Data())) {
                rc = engine.sqlite3_bind_int64(statement, index, value.Data().toLongLong());
            } else if (value.Data().typeId() == QMetaType::Double) {
                rc = engine.sqlite3_bind_double(statement, index, value.Data().toDouble());
            } else {
                const QString text = field.AsString();
                rc = engine.sqlite3_bind_text16(statement, index,
                                                text.isEmpty() ? static_cast<const void*>(u"") : text.utf16(),
                                                int(text.size() * 2), SQLITE_TRANSIENT);
            }
            break;
        case ftFloat:
        case ftCurrency:
        case ftExtended:
        case ftSingle:
        case ftBCD:
        case ftFMTBcd: {
            // An exact integer stays an integer: through a double it would lose
            // the digits beyond 2^53 in a NUMERIC column.
            if (IsIntegerVariant(value.Data()))
                rc = engine.sqlite3_bind_int64(statement, index, value.Data().toLongLong());
            else
                rc = engine.sqlite3_bind_double(statement, index, field.AsFloat());
            break;
        }
        case ftDate:
        case ftTime:
        case ftDateTime: {
            const TBkSqliteMapper* mapper = Mapper();
            const QDateTime value = field.AsDateTime();
            QString text;
            if (mapper->SQLiteDateFormat() == sdfSQLite) {
                const TOutputDateFormat shape = type == ftDate   ? mapper->OutputDateFormat()
                                                : type == ftTime ? mapper->OutputTimeFormat()
                                                                 : mapper->OutputDateTimeFormat();
                text = SQLiteFormatDateTime(shape, value, mapper->FormatSettings());
            } else {
                const QString pattern = type == ftDate   ? mapper->DateFormat()
                                        : type == ftTime ? mapper->TimeFormat()
                                                         : mapper->DateTimeFormat();
                text = FormatDateTime(pattern, value, mapper->FormatSettings());
            }
            rc = engine.sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2),
                                            SQLITE_TRANSIENT);
            break;
        }
        case ftBlob:
        case ftGraphic:
        case ftVariant:
        case ftBytes:
        case ftVarBytes:
        case ftTypedBinary: {
            const QByteArray bytes = field.AsBytes();
            // A zero-length BLOB stays a BLOB: the pointer must not be null.
            rc = engine.sqlite3_bind_blob(statement, index, bytes.isEmpty() ? "" : bytes.constData(),
                                          int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case ftWideString:
        case ftWideMemo:
        case ftFixedWideChar: {
            // As UTF-8, the engine's own encoding: the same text, without a
            // conversion and a copy inside the engine. Held until the statement is done.
            held.push_back(ToStoredUtf8(field.AsString()));
            const QByteArray& text = held.back();
            rc = engine.sqlite3_bind_text(statement, index, text.isEmpty() ? "" : text.constData(),
                                          int(text.size()), SQLITE_STATIC);
            break;
        }
        case ftLargeint:
            rc = engine.sqlite3_bind_int64(statement, index, field.AsLargeInt());
            break;
        default:
            throw EDatabaseError(
                Tr("Unsupported field type (%1) in field %2").arg(FieldTypeName(type), field.DisplayName()));
        }
    }
    if (rc != SQLITE_OK) ShowError();
}

int TASQLite3DB::TResultTable::ColumnIndex(const QString& name) const {
    for (int c = 0; c < columns; ++c)
        if (cells[c].compare(name, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

bool TASQLite3DB::GetTable(const QString& sql, TResultTable& table, QString* errorText) {
    table = TResultTable();
    const TSqliteEngine& engine = Engine();
    const QByteArray text = sql.toUtf8();
    char** result = nullptr;
    char* error = nullptr;
    int rows = 0, columns = 0;
    int rc;
    {
        TRunScope running(*this);
        rc = engine.sqlite3_get_table(fDBHandle, text.constData(), &result, &rows, &columns, &error);
    }
    if (error) {
        if (errorText) *errorText = ConvertString(error);
        engine.sqlite3_free(error);
    }
    if (rc != SQLITE_OK) {
        if (result) engine.sqlite3_free_table(result);
        return false;
    }
    table.rows = rows;
    table.columns = columns;
    table.cells.reserve(static_cast<std::size_t>(rows + 1) * columns);
    for (int i = 0; i < (rows + 1) * columns; ++i)
        table.cells.push_back(ConvertString(result[i]));
    engine.sqlite3_free_table(result);
    return true;
}

bool TASQLite3DB::StepRows(const QString& sql, const std::function<void(sqlite3_stmt*)>& row,
                           QString& error) {
    const TSqliteEngine& engine = Engine();
    const QByteArray text = sql.toUtf8();
    const auto finalize = [&engine](sqlite3_stmt* statement) { engine.sqlite3_finalize(statement); };
    std::unique_ptr<sqlite3_stmt, decltype(finalize)> statement(nullptr, finalize);
    TRunScope running(*this);
    sqlite3_stmt* prepared = nullptr;
    int rc = engine.sqlite3_prepare_v2(fDBHandle, text.constData(), int(text.size()), &prepared, nullptr);
    statement.reset(prepared);
    if (rc == SQLITE_OK && statement) {
        while ((rc = engine.sqlite3_step(statement.get())) == SQLITE_ROW)
            row(statement.get());
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK)
        error = QString::fromUtf16(static_cast<const char16_t*>(engine.sqlite3_errmsg16(fDBHandle)));
    return rc == SQLITE_OK;
}

QString TASQLite3DB::ColumnText(sqlite3_stmt* statement, int column) const {
    const auto* bytes = reinterpret_cast<const char*>(Engine().sqlite3_column_text(statement, column));
    return ConvertString(bytes, Engine().sqlite3_column_bytes(statement, column));
}

QString TASQLite3DB::GetStrResult(const QString& sql) {
    CheckIdle();
    if (!EnsureConnected()) return QString();
    TResultTable table;
    if (!GetTable(sql, table) || table.rows < 1 || table.columns < 1) return QString();
    return table.Cell(0, 0);
}

QString TASQLite3DB::GetDateString(const QString& timeString) {
    return GetStrResult(QStringLiteral("SELECT date(%1)").arg(QuotedStr(timeString)));
}

QString TASQLite3DB::GetTimeString(const QString& timeString) {
    return GetStrResult(QStringLiteral("SELECT time(%1)").arg(QuotedStr(timeString)));
}

QString TASQLite3DB::GetDateTimeString(const QString& timeString) {
    return GetStrResult(QStringLiteral("SELECT datetime(%1)").arg(QuotedStr(timeString)));
}

QString TASQLite3DB::GetJulianDay(const QString& timeString) {
    return GetStrResult(QStringLiteral("SELECT julianday(%1)").arg(QuotedStr(timeString)));
}

QString TASQLite3DB::SQLiteFormatDateTime(TOutputDateFormat outputFormat, const QDateTime& value,
                                          const TFormatSettings&) {
    // The engine's own time-string shapes; nothing of the settings applies.
    static const char* const kShapes[] = {
        "yyyy-MM-dd",         "yyyy-MM-dd HH:mm",      "yyyy-MM-dd HH:mm:ss",       "yyyy-MM-dd HH:mm:ss.zzz",
        "yyyy-MM-dd'T'HH:mm", "yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd'T'HH:mm:ss.zzz", "HH:mm",
        "HH:mm:ss",           "HH:mm:ss.zzz"};
    const int shape = static_cast<int>(outputFormat);
    if (shape >= 0 && shape < 10) return value.toString(QLatin1String(kShapes[shape]));
    if (outputFormat == dof12) return GetJulianDay(value.toString(QLatin1String(kShapes[3])));
    throw Exception(QStringLiteral("Assertion failed: the output date format dof11 has no shape"));
}

void TASQLite3DB::GetFieldInfo(const QString& fieldInfo, TFieldType& fieldType, int& fieldLen,
                               int& fieldDec) const {
    const TBkSqliteMapper* mapper = Mapper();
    fieldType = mapper->GetDefaultFieldType();
    fieldDec = 0;
    const qsizetype open = fieldInfo.indexOf(u'(');
    const qsizetype close = open >= 0 ? fieldInfo.indexOf(u')', open) : -1;
    if (open >= 0 && close >= 0) {
        const QString size = fieldInfo.mid(open + 1, close - open - 1);
        qsizetype separator = size.indexOf(u'.');
        if (separator < 0) separator = size.indexOf(u',');
        if (separator >= 0) {
            fieldLen = size.left(separator).trimmed().toInt();
            fieldDec = size.mid(separator + 1).trimmed().toInt();
        } else {
            fieldLen = size.trimmed().toInt();
        }
        fieldType = mapper->GetFieldTypeByDataType(fieldInfo.left(open).trimmed().toLower());
        if (fieldType == ftLargeint) fieldLen = 12;
        return;
    }
    if (open >= 0) return; // "(" without ")": the default type, the length unchanged
    fieldType = mapper->GetFieldTypeByDataType(fieldInfo.trimmed().toLower());
    switch (fieldType) {
    case ftString:
    case ftWideString:
        fieldLen = fMaxStringSize;
        break;
    case ftFloat:
    case ftLargeint:
        fieldLen = 12;
        break;
    case ftCurrency:
        fieldLen = 10;
        break;
    case ftDateTime:
        fieldLen = 24;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Transactions
// ---------------------------------------------------------------------------

void TASQLite3DB::StartTransaction() {
    EnsureConnected();
    SQLite3_ExecSQL(QStringLiteral("begin transaction"));
    fInTransaction = true;
}

void TASQLite3DB::StartDeferredTransaction() {
    EnsureConnected();
    SQLite3_ExecSQL(QStringLiteral("begin deferred transaction"));
    fInTransaction = true;
}

void TASQLite3DB::StartImmediateTransaction() {
    EnsureConnected();
    SQLite3_ExecSQL(QStringLiteral("begin immediate transaction"));
    fInTransaction = true;
}

void TASQLite3DB::StartExclusiveTransaction() {
    EnsureConnected();
    SQLite3_ExecSQL(QStringLiteral("begin exclusive transaction"));
    fInTransaction = true;
}

void TASQLite3DB::Commit() {
    EnsureConnected();
    SQLite3_ExecSQL(QStringLiteral("commit transaction"));
    fInTransaction = false;
}

void TASQLite3DB::RollBack() {
    EnsureConnected();
    SQLite3_ExecSQL(QStringLiteral("rollback transaction"));
    fInTransaction = false;
}

void TASQLite3DB::RollBackIfActive() {
    EnsureConnected();
    if (fDBHandle && !Engine().sqlite3_get_autocommit(fDBHandle))
        SQLite3_ExecSQL(QStringLiteral("rollback transaction"));
    fInTransaction = false;
}

void TASQLite3DB::ExecStartTransaction(const QString& transType) {
    const QString kind = (transType.isEmpty() ? fTransactionType : transType).toUpper();
    if (kind == QLatin1String("DEFERRED"))
        StartDeferredTransaction();
    else if (kind == QLatin1String("IMMEDIATE"))
        StartImmediateTransaction();
    else if (kind == QLatin1String("EXCLUSIVE"))
        StartExclusiveTransaction();
    else
        StartTransaction();
}

// ---------------------------------------------------------------------------
// Keys and encoding
// ---------------------------------------------------------------------------

QByteArray TASQLite3DB::KeyBytes(const QString& key, bool hex) const {
    if (!hex) return ConvertString(key);
    // As the engine's hexkey PRAGMA reads its text: at most 80 hexadecimal
    // digits, up to the first other character, two digits to a byte.
    QByteArray bytes;
    int digits = 0;
    unsigned char byte = 0;
    for (QChar c : key) {
        if (digits >= 80) break;
        int value;
        if (c >= u'0' && c <= u'9')
            value = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f')
            value = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            value = c.unicode() - u'A' + 10;
        else
            break;
        byte = static_cast<unsigned char>((byte << 4) + value);
        if (digits & 1) bytes.append(static_cast<char>(byte));
        ++digits;
    }
    if (bytes.isEmpty()) throw ESQLiteError(Tr("The key is not a hexadecimal text"), -1);
    return bytes;
}

bool TASQLite3DB::IsEncryptedFile() const {
    if (IsMemoryName(fDatabase)) return false;
    QFile file(DatabasePath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = file.read(16);
    return header.size() == 16 && header != QByteArray("SQLite format 3\0", 16);
}

void TASQLite3DB::SetKey(const QString& newKey) {
    CheckIdle();
    if (!fConnected || !fDBHandle) throw ESQLiteError(Tr("Database is not connected!"), -1);
    if (newKey.isEmpty()) {
        ClearKey();
        return;
    }
    // HexPassword tells how the new key is written; until the key has
    // changed, the key in use keeps its own.
    try {
        if (IsMemoryName(fDatabase)) throw ESQLiteError(Tr("An in-memory database cannot be encrypted"), -1);
        const QByteArray key = KeyBytes(newKey, fHexPassword);
        if (IsEncryptedFile())
            RekeyInPlace(key);
        else
            // The engine's rekey of a plain file reports success and changes
            // nothing: the file is encrypted by exporting it.
            ReplaceByExport(key, newKey, fHexPassword);
    } catch (...) {
        fHexPassword = fKeyHex;
        throw;
    }
    fPassword = newKey;
    fKeyHex = fHexPassword;
}

void TASQLite3DB::RekeyInPlace(const QByteArray& key) {
    const TSqliteEngine& engine = Engine();
    if (engine.sqlite3_get_autocommit(fDBHandle) == 0)
        throw ESQLiteError(Tr("Commit or roll back the open transaction before changing the key"), -1);
    // The engine's rekey answers success even when its commit could not take
    // the file from another connection's readers; the file then keeps its key
    // while this connection goes on with the new one. So the file is taken
    // first, and the key is trusted only once the file opens with it.
    try {
        SQLite3_ExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
    } catch (const ESQLiteError& e) {
        if (e.ErrorCode() != SQLITE_BUSY && e.ErrorCode() != SQLITE_LOCKED) throw;
        throw ESQLiteError(Tr("The database is in use by another connection; the key was not changed"),
                           e.ErrorCode());
    }
    {
        TRunScope running(*this);
        engine.sqlite3_rekey_v2(fDBHandle, "main", key.constData(), int(key.size()));
    }
    QString failure;
    try {
        SQLite3_ExecSQL(QStringLiteral("COMMIT"));
    } catch (const ESQLiteError& e) {
        failure = e.Message();
        try {
            SQLite3_ExecSQL(QStringLiteral("ROLLBACK"));
        } catch (const ESQLiteError&) {
            // The engine ended the transaction itself.
        }
    }
    const QString unreadable = OpensWithKey(key);
    if (unreadable.isEmpty()) return;
    if (failure.isEmpty()) failure = unreadable;
    // The file kept its key: the connection reads with it again.
    SetConnected(false);
    fHexPassword = fKeyHex;
    SetConnected(true);
    Reopened();
    throw ESQLiteError(Tr("The key was not changed: %1").arg(failure), -1);
}

namespace {
// A connection of its own to the database file, for the checks of a key
// change. It reports no statement to the monitors.
class TFileProbe {
public:
    TFileProbe(const QString& path, const QByteArray& key, int busyMs) : fPath(path) {
        const TSqliteEngine& engine = Engine();
        const QByteArray name = path.toUtf8();
        fRc = engine.sqlite3_open_v2
                  ? engine.sqlite3_open_v2(name.constData(), &fHandle,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
                  : engine.sqlite3_open(name.constData(), &fHandle);
        if (fRc == SQLITE_OK && !key.isEmpty())
            fRc = engine.sqlite3_key_v2(fHandle, "main", key.constData(), int(key.size()));
        if (fRc == SQLITE_OK) engine.sqlite3_busy_timeout(fHandle, busyMs);
    }
    ~TFileProbe() {
        if (fHandle) Engine().sqlite3_close(fHandle);
    }
    TFileProbe(const TFileProbe&) = delete;
    TFileProbe& operator=(const TFileProbe&) = delete;

    // Runs the statement to its end: empty when it succeeded, else why not.
    QString Run(const char* sql) {
        const TSqliteEngine& engine = Engine();
        if (fRc == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            fRc = engine.sqlite3_prepare_v2(fHandle, sql, -1, &statement, nullptr);
            if (fRc == SQLITE_OK) {
                engine.sqlite3_step(statement);
                fRc = engine.sqlite3_finalize(statement);
            }
        }
        if (fRc == SQLITE_OK) return QString();
        if (!fHandle) return Tr("Can not open Database %1").arg(fPath);
        return QString::fromUtf16(static_cast<const char16_t*>(engine.sqlite3_errmsg16(fHandle)));
    }

private:
    QString fPath;
    sqlite3* fHandle = nullptr;
    int fRc = SQLITE_OK;
};
} // namespace

QString TASQLite3DB::OpensWithKey(const QByteArray& key) const {
    // Writers of other connections may hold the file for a moment.
    TFileProbe probe(DatabasePath(), key, kKeyProbeBusyMs);
    return probe.Run("SELECT count(*) FROM sqlite_master");
}

void TASQLite3DB::ClearKey() {
    CheckIdle();
    if (fConnected && fDBHandle && IsEncryptedFile()) ReplaceByExport(QByteArray(), QString(), false);
    fPassword.clear();
    fKeyHex = false;
}

void TASQLite3DB::ReplaceByExport(const QByteArray& newKey, const QString& newPassword, bool newHex) {
    const TSqliteEngine& engine = Engine();
    if (engine.sqlite3_get_autocommit(fDBHandle) == 0)
        throw ESQLiteError(Tr("Commit or roll back the open transaction before changing the key"), -1);
    const QString path = DatabasePath();
    const QFileInfo info(path);

    // What the export does not carry over.
    const QString journalMode = GetStrResult(QStringLiteral("PRAGMA main.journal_mode")).toLower();
    const QString userVersion = GetStrResult(QStringLiteral("PRAGMA main.user_version"));
    const QString applicationId = GetStrResult(QStringLiteral("PRAGMA main.application_id"));
    const QString pageSize = GetStrResult(QStringLiteral("PRAGMA main.page_size"));

    QTemporaryFile temp(info.absolutePath() + u'/' + info.fileName() + QStringLiteral(".rekey-XXXXXX"));
    temp.setAutoRemove(true);
    if (!temp.open())
        throw ESQLiteError(Tr("Can not create %1: %2").arg(temp.fileTemplate(), temp.errorString()), -1);
    temp.setPermissions(QFile(path).permissions());
    const QString tempPath = temp.fileName();
    temp.close();

    // The new file is attached with its key bound as a value: neither the key
    // nor the path becomes SQL text.
    {
        sqlite3_stmt* stmt = nullptr;
        StatementGuard guard{stmt};
        int rc;
        {
            TRunScope running(*this);
            rc = engine.sqlite3_prepare_v2(fDBHandle, "ATTACH DATABASE ?1 AS corvale_export KEY ?2", -1,
                                           &stmt, nullptr);
        }
        if (rc != SQLITE_OK) ShowError();
        const QByteArray tempUtf8 = tempPath.toUtf8();
        engine.sqlite3_bind_text(stmt, 1, tempUtf8.constData(), int(tempUtf8.size()), SQLITE_TRANSIENT);
        engine.sqlite3_bind_blob(stmt, 2, newKey.isEmpty() ? "" : newKey.constData(), int(newKey.size()),
                                 SQLITE_TRANSIENT);
        {
            TRunScope running(*this);
            engine.sqlite3_step(stmt);
        }
        rc = engine.sqlite3_finalize(stmt);
        stmt = nullptr;
        if (rc != SQLITE_OK) ShowError();
    }
    try {
        QString script;
        if (newKey.isEmpty() && !pageSize.isEmpty())
            script += QStringLiteral("PRAGMA corvale_export.page_size = %1;").arg(SafeStrToInt64(pageSize));
        script += QStringLiteral("SELECT sqlcipher_export('corvale_export');");
        script += QStringLiteral("PRAGMA corvale_export.user_version = %1;").arg(SafeStrToInt64(userVersion));
        script +=
            QStringLiteral("PRAGMA corvale_export.application_id = %1;").arg(SafeStrToInt64(applicationId));
        SQLite3_ExecSQL(script);
        SQLite3_ExecSQL(QStringLiteral("DETACH DATABASE corvale_export"));
    } catch (...) {
        try {
            SQLite3_ExecSQL(QStringLiteral("DETACH DATABASE corvale_export"));
        } catch (...) {
        }
        throw;
    }

    // Close, and make sure no write-ahead log is left that would be read
    // together with the new file.
    const QString oldPassword = fPassword;
    const bool oldHex = fKeyHex;
    SetConnected(false);
    auto reopenOld = [&] {
        fPassword = oldPassword;
        fHexPassword = oldHex;
        SetConnected(true);
    };
    if (QFileInfo::exists(path + QStringLiteral("-wal"))) {
        reopenOld();
        throw ESQLiteError(Tr("The database is in use by another connection; the key was not changed"), -1);
    }
    QString refusal;
    {
        // Nor may another connection be reading the file: it would go on with
        // the old file and lose what it writes there. The file stays locked
        // until the new one is in its place. (In WAL mode such a connection
        // keeps the write-ahead log, and a lock would write one.)
        TFileProbe lock(path, oldPassword.isEmpty() ? QByteArray() : KeyBytes(oldPassword, oldHex),
                        kKeyLockBusyMs);
        if (journalMode != QLatin1String("wal") && !lock.Run("BEGIN EXCLUSIVE").isEmpty())
            refusal = Tr("The database is in use by another connection; the key was not changed");
        else if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) !=
                 0)
            refusal = Tr("Can not replace %1").arg(path);
    }
    if (!refusal.isEmpty()) {
        reopenOld();
        throw ESQLiteError(refusal, -1);
    }
    temp.setAutoRemove(false);
    fPassword = newPassword;
    fHexPassword = newHex;
    SetConnected(true);
    if (journalMode == QLatin1String("wal")) SQLite3_ExecSQL(QStringLiteral("PRAGMA journal_mode = WAL"));
    Reopened();
}

TSqliteEncoding TASQLite3DB::Encoding() const {
    if (!fConnected) throw Exception(Tr("Database is not connected!"));
    const QString name =
        const_cast<TASQLite3DB*>(this)->GetStrResult(QStringLiteral("PRAGMA encoding")).toLower();
    if (name == QLatin1String("utf-8")) return seUtf8;
    if (name == QLatin1String("utf-16")) return seUtf16;
    if (name == QLatin1String("utf-16le")) return seUtf16le;
    if (name == QLatin1String("utf-16be")) return seUtf16be;
    return seAnsi;
}

void TASQLite3DB::SetEncoding(TSqliteEncoding value) {
    if (fConnected && value != seAnsi) {
        static const char* const kNames[] = {"", "UTF-8", "UTF-16", "UTF-16le", "UTF-16be"};
        SQLite3_ExecSQL(QStringLiteral("PRAGMA encoding = \"%1\"").arg(QLatin1String(kNames[value])));
    }
    fEncoding = value;
}

// ---------------------------------------------------------------------------
// Schema queries
// ---------------------------------------------------------------------------

namespace {
// "PRAGMA name(arg)" or "PRAGMA "schema".name(arg)" with quoted names.
QString SchemaPragma(const QString& databaseName, const char* pragma, const QString& argument) {
    const QString schema = databaseName.isEmpty() ? QString() : DoubleQuoted(databaseName) + u'.';
    return QStringLiteral("PRAGMA %1%2(%3)").arg(schema, QLatin1String(pragma), DoubleQuoted(argument));
}
} // namespace

void TASQLite3DB::GetTableNames(QStringList& list, bool systemTables, const QString& databaseName) {
    CheckIdle();
    if (!EnsureConnected()) return;
    list.clear();
    const bool temp = databaseName.compare(QLatin1String("Temp"), Qt::CaseInsensitive) == 0;
    QString master;
    if (databaseName.isEmpty())
        master = QStringLiteral("sqlite_master");
    else if (temp)
        master = QStringLiteral("sqlite_temp_master");
    else
        master = DoubleQuoted(databaseName) + QStringLiteral(".sqlite_master");
    TResultTable table;
    if (GetTable(QStringLiteral("SELECT name FROM %1 WHERE type='table' ORDER BY name").arg(master), table)) {
        for (int r = 0; r < table.rows; ++r) {
            const QString& name = table.Cell(r, 0);
            if (systemTables || !name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                list.append(name);
        }
    }
    if (systemTables) {
        if (!temp) list.append(QStringLiteral("sqlite_master"));
        list.append(QStringLiteral("sqlite_temp_master"));
    }
}

void TASQLite3DB::GetVirtualTables(QStringList& list, const QString& databaseName) {
    CheckIdle();
    if (!EnsureConnected()) return;
    list.clear();
    const QString master = databaseName.isEmpty() ? QStringLiteral("sqlite_master")
                                                  : DoubleQuoted(databaseName) + ".sqlite_master";
    TResultTable table;
    if (GetTable(
            QStringLiteral("SELECT name FROM %1 WHERE type='table' and rootpage=0 ORDER BY name").arg(master),
            table))
        for (int r = 0; r < table.rows; ++r)
            list.append(table.Cell(r, 0));
}

void TASQLite3DB::GetIndexNames(QStringList& list, bool systemIndexes) {
    CheckIdle();
    if (!EnsureConnected()) return;
    list.clear();
    const QString sql =
        systemIndexes ? QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' ORDER BY name")
                      : QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' and "
                                       "trim(sql)<>'' ORDER BY name");
    TResultTable table;
    if (GetTable(sql, table))
        for (int r = 0; r < table.rows; ++r)
            list.append(table.Cell(r, 0));
}

void TASQLite3DB::GetIndexFieldNames(const QString& indexName, QStringList& list) {
    CheckIdle();
    if (!EnsureConnected()) return;
    list.clear();
    TResultTable table;
    if (!GetTable(SchemaPragma(QString(), "index_info", indexName), table)) return;
    const int name = table.ColumnIndex(QStringLiteral("name"));
    if (name >= 0)
        for (int r = 0; r < table.rows; ++r)
            list.prepend(table.Cell(r, name));
}

void TASQLite3DB::GetTableIndexNames(const QString& tableName, const QString& databaseName,
                                     QStringList& list) {
    CheckIdle();
    if (!EnsureConnected()) return;
    list.clear();
    TResultTable table;
    if (!GetTable(SchemaPragma(databaseName, "index_list", tableName), table)) return;
    const int name = table.ColumnIndex(QStringLiteral("name"));
    const int unique = table.ColumnIndex(QStringLiteral("unique"));
    if (name >= 0 && unique >= 0)
        for (int r = 0; r < table.rows; ++r)
            list.prepend(QStringLiteral("%1=%2").arg(table.Cell(r, name), table.Cell(r, unique)));
}

void TASQLite3DB::GetFieldNames(const QString& databaseName, const QString& tableName, QStringList& list) {
    CheckIdle();
    if (!EnsureConnected()) return;
    list.clear();
    TResultTable table;
    if (!GetTable(SchemaPragma(databaseName, "table_info", tableName), table)) return;
    const int name = table.ColumnIndex(QStringLiteral("name"));
    const int type = table.ColumnIndex(QStringLiteral("type"));
    if (name >= 0 && type >= 0)
        for (int r = 0; r < table.rows; ++r)
            list.append(table.Cell(r, name) + u'=' + table.Cell(r, type));
}

void TASQLite3DB::GetPrimaryKeys(const QString& databaseName, const QString& tableName, QStringList& list) {
    CheckIdle();
    if (!EnsureConnected()) return;
    list.clear();
    TResultTable table;
    if (!GetTable(SchemaPragma(databaseName, "table_info", tableName), table)) return;
    const int name = table.ColumnIndex(QStringLiteral("name"));
    const int pk = table.ColumnIndex(QStringLiteral("pk"));
    if (name < 0 || pk < 0) return;
    for (int r = 0; r < table.rows; ++r)
        if (SafeStrToInt64(table.Cell(r, pk)) != 0) list.append(table.Cell(r, name));
}

bool TASQLite3DB::GetColumns(const QString& databaseName, const QString& tableName, QStringList& names,
                             QStringList& keys, QString& error) {
    CheckIdle();
    names.clear();
    keys.clear();
    if (!EnsureConnected()) return true;
    // The explorer reads every table's columns on open: only the two cells
    // needed are read, nothing is copied on the way.
    int name = -2;
    int pk = -1;
    const bool read = StepRows(
        SchemaPragma(databaseName, "table_info", tableName),
        [&](sqlite3_stmt* statement) {
            if (name == -2) {
                name = -1;
                for (int c = 0; c < Engine().sqlite3_column_count(statement); ++c) {
                    const char* column = Engine().sqlite3_column_name(statement, c);
                    if (qstricmp(column, "name") == 0) name = c;
                    if (qstricmp(column, "pk") == 0) pk = c;
                }
            }
            if (name < 0 || pk < 0) return;
            const QString column = ColumnText(statement, name);
            names.append(column);
            if (Engine().sqlite3_column_int64(statement, pk) != 0) keys.append(column);
        },
        error);
    if (!read) {
        names.clear();
        keys.clear();
    }
    return read;
}

void TASQLite3DB::GetSchemaEntries(const QString& type, const QString& databaseName,
                                   std::vector<TSchemaEntry>& entries) {
    CheckIdle();
    entries.clear();
    if (!EnsureConnected()) return;
    QString master;
    if (databaseName.isEmpty())
        master = QStringLiteral("sqlite_master");
    else if (databaseName.compare(QLatin1String("Temp"), Qt::CaseInsensitive) == 0)
        master = QStringLiteral("sqlite_temp_master");
    else
        master = DoubleQuoted(databaseName) + QStringLiteral(".sqlite_master");
    QString error;
    const bool read = StepRows(
        QStringLiteral("SELECT name, sql, rootpage FROM %1 WHERE type=%2").arg(master, QuotedStr(type)),
        [&](sqlite3_stmt* statement) {
            entries.push_back({ColumnText(statement, 0), ColumnText(statement, 1),
                               Engine().sqlite3_column_int64(statement, 2)});
        },
        error);
    if (!read) entries.clear();
}

QStringList TASQLite3DB::GetWithoutRowIdKey(const QString& databaseName, const QString& tableName) {
    CheckIdle();
    if (!EnsureConnected()) return QStringList();
    TResultTable indexes;
    if (!GetTable(SchemaPragma(databaseName, "index_list", tableName), indexes)) return QStringList();
    const int indexName = indexes.ColumnIndex(QStringLiteral("name"));
    const int origin = indexes.ColumnIndex(QStringLiteral("origin"));
    if (indexName < 0 || origin < 0) return QStringList();
    for (int r = 0; r < indexes.rows; ++r) {
        if (indexes.Cell(r, origin) != QLatin1String("pk")) continue;
        // The primary-key index of a table with a rowid ends with the rowid
        // (column number -1); that of a WITHOUT ROWID table holds the key
        // columns, then the table's other columns.
        TResultTable columns;
        if (!GetTable(SchemaPragma(databaseName, "index_xinfo", indexes.Cell(r, indexName)), columns))
            return QStringList();
        const int cid = columns.ColumnIndex(QStringLiteral("cid"));
        const int name = columns.ColumnIndex(QStringLiteral("name"));
        const int key = columns.ColumnIndex(QStringLiteral("key"));
        if (cid < 0 || name < 0 || key < 0) return QStringList();
        QStringList keyColumns;
        for (int c = 0; c < columns.rows; ++c) {
            if (SafeStrToInt64(columns.Cell(c, cid)) < 0) return QStringList();
            if (SafeStrToInt64(columns.Cell(c, key)) != 0) keyColumns.append(columns.Cell(c, name));
        }
        return keyColumns;
    }
    return QStringList(); // no primary-key index: the rowid is the key
}

void TASQLite3DB::GetForeignKeys(const QString& databaseName, const QString& tableName, QStringList& list) {
    CheckIdle();
    if (!EnsureConnected()) return;
    list.clear();
    TResultTable table;
    if (!GetTable(SchemaPragma(databaseName, "foreign_key_list", tableName), table)) return;
    const int from = table.ColumnIndex(QStringLiteral("from"));
    if (from >= 0)
        for (int r = 0; r < table.rows; ++r)
            list.append(table.Cell(r, from));
}

void TASQLite3DB::GetForeignKeys(const QString& databaseName, const QString& tableName,
                                 std::vector<std::unique_ptr<TForeignKey>>& list) {
    CheckIdle();
    if (!EnsureConnected()) return;
    list.clear();
    TResultTable table;
    if (!GetTable(SchemaPragma(databaseName, "foreign_key_list", tableName), table)) return;
    const int foreignTable = table.ColumnIndex(QStringLiteral("table"));
    const int from = table.ColumnIndex(QStringLiteral("from"));
    const int to = table.ColumnIndex(QStringLiteral("to"));
    if (foreignTable < 0 || from < 0 || to < 0) return;
    for (int r = 0; r < table.rows; ++r) {
        auto key = std::make_unique<TForeignKey>();
        key->SetForeignTable(table.Cell(r, foreignTable));
        key->SetColumn(table.Cell(r, from));
        key->SetKeys(table.Cell(r, to));
        list.push_back(std::move(key));
    }
}

std::int64_t TASQLite3DB::GetUserVersion(const QString& databaseName) {
    CheckIdle();
    if (!EnsureConnected()) return -1;
    const QString schema = databaseName.isEmpty() ? QString() : DoubleQuoted(databaseName) + u'.';
    return SafeStrToInt64(GetStrResult(QStringLiteral("PRAGMA %1user_version").arg(schema)));
}

void TASQLite3DB::SetUserVersion(int version, const QString& databaseName) {
    const QString schema = databaseName.isEmpty() ? QString() : DoubleQuoted(databaseName) + u'.';
    SQLite3_ExecSQL(QStringLiteral("PRAGMA %1user_version = %2").arg(schema).arg(version));
}

QString TASQLite3DB::Version() const {
    const TSqliteEngine* engine = SqliteEngine();
    return engine ? QString::fromUtf8(engine->sqlite3_libversion()) : QString();
}

// ---------------------------------------------------------------------------

TSchemaReadScope::TSchemaReadScope(TASQLite3DB* database) {
    if (!database || !database->Connected() || database->InTransaction() || !database->DBHandle()) return;
    if (!SqliteEngine() || !SqliteEngine()->sqlite3_get_autocommit(database->DBHandle())) return;
    try {
        database->SQLite3_ExecSQL(QStringLiteral("BEGIN"));
        fDatabase = database;
    } catch (const std::exception&) {
        // Reading goes on statement by statement.
    }
}

TSchemaReadScope::~TSchemaReadScope() {
    if (!fDatabase || !fDatabase->Connected() || !SqliteEngine() ||
        SqliteEngine()->sqlite3_get_autocommit(fDatabase->DBHandle()))
        return;
    try {
        fDatabase->SQLite3_ExecSQL(QStringLiteral("COMMIT"));
    } catch (const std::exception&) {
        try {
            fDatabase->SQLite3_ExecSQL(QStringLiteral("ROLLBACK"));
        } catch (const std::exception&) {
        }
    }
}
