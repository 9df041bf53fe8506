/*
 * Reads tables, keys, indexes and rows from outside databases through driver manager entry points
 * that are looked up at run time. The connection owns an environment handle and a connection
 * handle; its catalog methods and the quoting methods open it on demand, and each catalog call
 * runs on a statement handle of its own that is freed on return. Reading rows quotes the table
 * name through the connection, runs one SELECT and keeps that statement until the last row is
 * passed or the reader is closed. Failures become exceptions whose text is collected from the
 * handle concerned before that handle is freed. The free functions at the end build and mask
 * connection strings and map type codes.
 */
#include "db/odbcsource.h"

#include "lib/gettext.h"

#include <sql.h>
#include <sqlext.h>

#include <QByteArray>

#include <dlfcn.h>

#include <functional>

namespace {

// The engine's storage classes, as the values carry them.
constexpr int SQLITE_INTEGER_CLASS = 1, SQLITE_FLOAT_CLASS = 2, SQLITE_TEXT_CLASS = 3, SQLITE_BLOB_CLASS = 4;

// The entry points of the driver manager that this unit uses.
struct TOdbcApi {
    // The types come from the declarations in the ODBC headers, so a call through a pointer is
    // checked like a direct call. The operand of decltype is not evaluated, so naming the
    // functions here does not make the program link against the library.
    decltype(&::SQLAllocHandle) AllocHandle = nullptr;
    decltype(&::SQLFreeHandle) FreeHandle = nullptr;
    decltype(&::SQLSetEnvAttr) SetEnvAttr = nullptr;
    decltype(&::SQLDriverConnect) DriverConnect = nullptr;
    decltype(&::SQLDisconnect) Disconnect = nullptr;
    decltype(&::SQLTables) Tables = nullptr;
    decltype(&::SQLColumns) Columns = nullptr;
    decltype(&::SQLPrimaryKeys) PrimaryKeys = nullptr;
    decltype(&::SQLStatistics) Statistics = nullptr;
    decltype(&::SQLFetch) Fetch = nullptr;
    decltype(&::SQLGetData) GetData = nullptr;
    decltype(&::SQLGetDiagRec) GetDiagRec = nullptr;
    decltype(&::SQLGetInfo) GetInfo = nullptr;
    decltype(&::SQLExecDirect) ExecDirect = nullptr;
    decltype(&::SQLNumResultCols) NumResultCols = nullptr;
    decltype(&::SQLDescribeCol) DescribeCol = nullptr;
    decltype(&::SQLDataSources) DataSources = nullptr;
    decltype(&::SQLDrivers) Drivers = nullptr;
};

// Loads the driver manager once, with local symbols; nullptr when it is missing.
const TOdbcApi* OdbcApi() {
    // A static initialised by a lambda runs once, even when several threads arrive together. A
    // failed load is remembered too: later calls return the same nullptr without trying again.
    static const TOdbcApi* api = []() -> const TOdbcApi* {
        // The handle is not closed after a successful load, because the table keeps pointers into
        // the library for the rest of the run.
        void* handle = dlopen("libodbc.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        static TOdbcApi table;
        bool ok = true;
        // Looks up one entry point and casts it to the type of the member it fills. A missing name
        // clears ok, but the remaining lookups still run.
        auto bind = [&](auto& member, const char* name) {
            member = reinterpret_cast<std::remove_reference_t<decltype(member)>>(dlsym(handle, name));
            if (!member) ok = false;
        };
        bind(table.AllocHandle, "SQLAllocHandle");
        bind(table.FreeHandle, "SQLFreeHandle");
        bind(table.SetEnvAttr, "SQLSetEnvAttr");
        bind(table.DriverConnect, "SQLDriverConnect");
        bind(table.Disconnect, "SQLDisconnect");
        bind(table.Tables, "SQLTables");
        bind(table.Columns, "SQLColumns");
        bind(table.PrimaryKeys, "SQLPrimaryKeys");
        bind(table.Statistics, "SQLStatistics");
        bind(table.Fetch, "SQLFetch");
        bind(table.GetData, "SQLGetData");
        bind(table.GetDiagRec, "SQLGetDiagRec");
        bind(table.GetInfo, "SQLGetInfo");
        bind(table.ExecDirect, "SQLExecDirect");
        bind(table.NumResultCols, "SQLNumResultCols");
        bind(table.DescribeCol, "SQLDescribeCol");
        bind(table.DataSources, "SQLDataSources");
        bind(table.Drivers, "SQLDrivers");
        // The table is handed out complete or not at all, so callers need not test single members
        // for null.
        return ok ? &table : nullptr;
    }();
    return api;
}

// For code that may throw. Close and Diagnostics use OdbcApi instead, because they run during
// destruction or while an error is being built.
const TOdbcApi& Api() {
    const TOdbcApi* api = OdbcApi();
    if (!api) throw EOdbcError(Tr("Could not load the ODBC driver manager (libodbc.so.2)"));
    return *api;
}

// SQL_SUCCESS_WITH_INFO counts as success; the driver returns it, for instance, when a value did
// not fit the buffer. The loops that read long values tell the two codes apart themselves.
bool Succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Joins the diagnostic records of a handle, one per line. It has to run before the next call on
// the same handle, which discards the records, and before the handle is freed.
QString Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    QStringList texts;
    const TOdbcApi* api = OdbcApi();
    if (!api || !handle) return QString();
    // Records are numbered from 1, and the first number without a record ends the loop. A handle
    // with no records gives an empty text.
    for (SQLSMALLINT record = 1;; ++record) {
        // An SQLSTATE has five characters, and the sixth byte holds the terminator.
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        if (!Succeeded(
                api->GetDiagRec(type, handle, record, state, &native, message, sizeof message, &length)))
            break;
        texts << QString::fromUtf8(reinterpret_cast<const char*>(message));
    }
    return texts.join(QLatin1Char('\n'));
}

// A statement handle freed in every case.
class TStatement {
public:
    // When the allocation fails there is no statement to ask, so the diagnostics come from the
    // connection. The destructor does not run for an object whose constructor threw, so nothing is
    // freed twice.
    explicit TStatement(SQLHDBC connection) {
        if (!Succeeded(Api().AllocHandle(SQL_HANDLE_STMT, connection, &fHandle)))
            throw EOdbcError(Diagnostics(SQL_HANDLE_DBC, connection));
    }
    // Api() cannot throw here: the constructor has already got the table through it, and the
    // result of the load does not change.
    ~TStatement() { Api().FreeHandle(SQL_HANDLE_STMT, fHandle); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    SQLHSTMT Handle() const { return fHandle; }
    void Check(SQLRETURN rc) const {
        if (!Succeeded(rc)) throw EOdbcError(Diagnostics(SQL_HANDLE_STMT, fHandle));
    }
    // The end of the rows is an ordinary result and returns false; other failures throw through
    // Check.
    bool Fetch() const {
        const SQLRETURN rc = Api().Fetch(fHandle);
        if (rc == SQL_NO_DATA) return false;
        Check(rc);
        return true;
    }
    // The column (from 1) as text; a null text for SQL NULL.
    QString Text(SQLUSMALLINT column) const {
        // The bytes of every part are collected first and decoded once at the end, since a part
        // may end in the middle of a multi-byte UTF-8 character.
        QByteArray data;
        char buffer[512];
        SQLLEN indicator = 0;
        for (;;) {
            const SQLRETURN rc =
                Api().GetData(fHandle, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            if (rc == SQL_NO_DATA) break;
            Check(rc);
            if (indicator == SQL_NULL_DATA) return QString();
            // The indicator tells how many bytes were left before this call, or that the driver
            // does not know. A text of 1200 bytes arrives as 511, 511 and 178 bytes with
            // indicators 1200, 689 and 178; the last byte of a full buffer is the terminator and
            // is not copied.
            const qsizetype got = (indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof buffer))
                                      ? qsizetype(sizeof buffer - 1)
                                      : qsizetype(indicator);
            data.append(buffer, got);
            // Plain success marks the last part. After a part that was cut off, the loop asks
            // again for the same column and gets the next bytes.
            if (rc == SQL_SUCCESS) break;
        }
        return QString::fromUtf8(data);
    }
    // A NULL or a text that is not a number gives 0.
    int Int(SQLUSMALLINT column) const { return Text(column).toInt(); }

    // The column (from 1) read as the C type that keeps its storage class.
    TValue Value(SQLUSMALLINT column, int sqlType) const {
        SQLLEN indicator = 0;
        switch (sqlType) {
        case SQL_BIGINT:
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIT: {
            // Every integer type is fetched into the same 64-bit variable, and the driver widens
            // the smaller ones. A bit becomes 0 or 1.
            SQLBIGINT value = 0;
            Check(Api().GetData(fHandle, column, SQL_C_SBIGINT, &value, sizeof value, &indicator));
            if (indicator == SQL_NULL_DATA) return TValue::Null();
            return TValue(QVariant::fromValue<qint64>(value), SQLITE_INTEGER_CLASS);
        }
        case SQL_NUMERIC:
        case SQL_DECIMAL: {
            // Exact numbers as the source writes them: a double would keep
            // only about 16 of their digits. The text goes into SQLite as
            // text, and the target column's affinity makes of it what the
            // same text written in SQL would become.
            QByteArray data;
            // The terminator of a narrow text is one byte. Blanks a driver puts around the number
            // are trimmed off.
            if (!Chunks(column, SQL_C_CHAR, 1, data)) return TValue::Null();
            return TValue(QString::fromUtf8(data).trimmed(), SQLITE_TEXT_CLASS);
        }
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE: {
            double value = 0;
            Check(Api().GetData(fHandle, column, SQL_C_DOUBLE, &value, sizeof value, &indicator));
            if (indicator == SQL_NULL_DATA) return TValue::Null();
            return TValue(value, SQLITE_FLOAT_CLASS);
        }
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY: {
            QByteArray data;
            // Binary parts carry no terminator, so the whole buffer is data.
            if (!Chunks(column, SQL_C_BINARY, 0, data)) return TValue::Null();
            return TValue(data, SQLITE_BLOB_CLASS);
        }
        default: {
            QByteArray data;
            // Dates, times, GUIDs and types without a case of their own also come here, in the
            // text form the driver gives them. The byte count is divided by the character size
            // because fromUtf16 counts units, not bytes.
            if (!Chunks(column, SQL_C_WCHAR, sizeof(SQLWCHAR), data)) return TValue::Null();
            return TValue(QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData()),
                                             data.size() / qsizetype(sizeof(SQLWCHAR))),
                          SQLITE_TEXT_CLASS);
        }
        }
    }

private:
    // Reads a character or binary column in parts; false for SQL NULL. A
    // character part ends in a terminator of terminatorSize bytes.
    bool Chunks(SQLUSMALLINT column, SQLSMALLINT cType, qsizetype terminatorSize, QByteArray& data) const {
        char buffer[8192];
        // The data bytes a full buffer can hold: 8192 for binary, 8191 for narrow text and 8190
        // for wide text with two-byte characters.
        const qsizetype room = qsizetype(sizeof buffer) - terminatorSize;
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc = Api().GetData(fHandle, column, cType, buffer, sizeof buffer, &indicator);
            if (rc == SQL_NO_DATA) break;
            Check(rc);
            // NULL is the case that returns false. An empty value returns true and leaves data
            // empty, so the callers can keep the two apart.
            if (indicator == SQL_NULL_DATA) return false;
            // A value longer than the room, or of unknown length, fills this part completely. The
            // comparison is strict because a text of exactly room bytes still fits together with
            // its terminator.
            const qsizetype got =
                (indicator == SQL_NO_TOTAL || indicator > room) ? room : qsizetype(indicator);
            data.append(buffer, got);
            if (rc == SQL_SUCCESS) break;
        }
        return true;
    }

public:
private:
    SQLHSTMT fHandle = SQL_NULL_HSTMT;
};

QByteArray Utf8(const QString& text) {
    return text.toUtf8();
}

// ODBC declares its input texts as non-const, hence the writable pointer. It points into the
// array, so callers keep the array in a local variable until the call has returned.
SQLCHAR* Chars(QByteArray& bytes) {
    return reinterpret_cast<SQLCHAR*>(bytes.data());
}

} // namespace

struct TOdbcConnection::TPrivate {
    // Whether the link is up is kept apart from the handles: after a failed connect the handles
    // exist, but there is nothing to disconnect.
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
};

TOdbcConnection::TOdbcConnection(QObject* owner) : QObject(owner), d(std::make_unique<TPrivate>()) {}

TOdbcConnection::~TOdbcConnection() {
    Close();
}

// Does not throw. The first call loads the library, and the answer then stays the same for the
// rest of the run.
bool TOdbcConnection::Available() {
    return OdbcApi() != nullptr;
}

namespace {

// The names one of the driver manager's list calls gives, first to last.
QStringList ListNames(const std::function<SQLRETURN(SQLHENV, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT)>& call) {
    // Works on a temporary environment of its own, so the lists can be read without an open
    // connection.
    const TOdbcApi& api = Api();
    SQLHENV env = SQL_NULL_HENV;
    if (!Succeeded(api.AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw EOdbcError(Tr("Could not create an ODBC environment"));
    // Frees the environment on return and on a throw alike. The text of an error is already built
    // when this destructor runs.
    struct TFree {
        SQLHENV env;
        ~TFree() { Api().FreeHandle(SQL_HANDLE_ENV, env); }
    } free{env};
    // The version has to be set before the environment is used for anything else, or the driver
    // manager refuses the calls that follow. The number itself is passed in place of a pointer.
    api.SetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    QStringList names;
    SQLCHAR name[512];
    // The first call starts the list and later ones continue it. SQL_NO_DATA on the very first
    // call gives an empty list, not an error.
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
        name[0] = 0;
        const SQLRETURN rc = call(env, direction, name, SQLSMALLINT(sizeof name));
        if (rc == SQL_NO_DATA) break;
        if (!Succeeded(rc)) throw EOdbcError(Diagnostics(SQL_HANDLE_ENV, env));
        names << QString::fromUtf8(reinterpret_cast<const char*>(name));
    }
    return names;
}

} // namespace

QStringList TOdbcConnection::DataSources() {
    // Adapts the call to the form ListNames expects. The description has to be received somewhere
    // but is dropped.
    return ListNames([](SQLHENV env, SQLUSMALLINT direction, SQLCHAR* name, SQLSMALLINT size) {
        SQLCHAR description[512];
        SQLSMALLINT nameLength = 0, descriptionLength = 0;
        return Api().DataSources(env, direction, name, size, &nameLength, description, sizeof description,
                                 &descriptionLength);
    });
}

QStringList TOdbcConnection::Drivers() {
    // Same adaptation as for the data sources; here the driver's attribute list is dropped.
    return ListNames([](SQLHENV env, SQLUSMALLINT direction, SQLCHAR* name, SQLSMALLINT size) {
        SQLCHAR attributes[1024];
        SQLSMALLINT nameLength = 0, attributesLength = 0;
        return Api().Drivers(env, direction, name, size, &nameLength, attributes, sizeof attributes,
                             &attributesLength);
    });
}

bool TOdbcConnection::Connected() const {
    return d->connected;
}

void TOdbcConnection::Open() {
    // Makes the method free to repeat, so the methods that need a connection simply call it first.
    if (d->connected) return;
    const TOdbcApi& api = Api();
    try {
        if (!Succeeded(api.AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &d->env)))
            throw EOdbcError(Tr("Could not create an ODBC environment"));
        // Must come before the connection handle is allocated, which fails on an environment
        // without a version.
        api.SetEnvAttr(d->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!Succeeded(api.AllocHandle(SQL_HANDLE_DBC, d->env, &d->dbc)))
            throw EOdbcError(Diagnostics(SQL_HANDLE_ENV, d->env));
        QByteArray text = Utf8(fConnectionString);
        SQLCHAR out[1024];
        SQLSMALLINT outLength = 0;
        // With SQL_DRIVER_NOPROMPT and no window handle the driver shows no dialog: an incomplete
        // connection string is an error. The completed string it writes to out is not used.
        if (!Succeeded(api.DriverConnect(d->dbc, nullptr, Chars(text), SQLSMALLINT(text.size()), out,
                                         sizeof out, &outLength, SQL_DRIVER_NOPROMPT)))
            throw EOdbcError(Diagnostics(SQL_HANDLE_DBC, d->dbc));
        d->connected = true;
    } catch (...) {
        // Frees whatever was allocated before the failure, so the object is back in its closed
        // state and Open can be tried again. The exception already holds the diagnostics.
        Close();
        throw;
    }
}

// Can be called repeatedly and on a connection that was never opened. Statement handles belong to
// the connection handle, so a TOdbcRows reading from it is to be closed first.
void TOdbcConnection::Close() {
    const TOdbcApi* api = OdbcApi();
    if (!api) return;
    // The order is fixed by ODBC: disconnect, then free the connection, then the environment it
    // was allocated from.
    if (d->connected) api->Disconnect(d->dbc);
    d->connected = false;
    if (d->dbc) api->FreeHandle(SQL_HANDLE_DBC, d->dbc);
    if (d->env) api->FreeHandle(SQL_HANDLE_ENV, d->env);
    // Cleared handles make a second Close do nothing and let the next Open start afresh.
    d->dbc = SQL_NULL_HDBC;
    d->env = SQL_NULL_HENV;
}

void TOdbcConnection::GetTableNames(QStringList& list, bool systemTables) {
    // Opening comes before the list is cleared, so a failed connect leaves the caller's list as it
    // was.
    Open();
    list.clear();
    TStatement st(d->dbc);
    QByteArray types = systemTables ? QByteArray("TABLE,SYSTEM TABLE") : QByteArray("TABLE");
    // The null catalog, schema and table arguments place no restriction, so the table type is the
    // one filter. Column 3 of the result holds the table name.
    st.Check(Api().Tables(st.Handle(), nullptr, 0, nullptr, 0, nullptr, 0, Chars(types),
                          SQLSMALLINT(types.size())));
    while (st.Fetch())
        list << st.Text(3);
}

std::vector<TOdbcColumn> TOdbcConnection::GetColumns(const QString& table) {
    Open();
    std::vector<TOdbcColumn> columns;
    TStatement st(d->dbc);
    QByteArray name = Utf8(table);
    st.Check(Api().Columns(st.Handle(), nullptr, 0, nullptr, 0, Chars(name), SQLSMALLINT(name.size()),
                           nullptr, 0));
    // The numbers are the fixed positions in the SQLColumns result: name, data type code, type
    // name, size and decimal digits. They are read in ascending order because many drivers do not
    // go back to an earlier column of a row.
    while (st.Fetch()) {
        TOdbcColumn column;
        column.Name = st.Text(4);
        column.SqlType = st.Int(5);
        column.TypeName = st.Text(6);
        column.Size = st.Int(7);
        column.Decimals = st.Int(9);
        columns.push_back(column);
    }
    return columns;
}

QStringList TOdbcConnection::GetPrimaryKey(const QString& table) {
    Open();
    TStatement st(d->dbc);
    QByteArray name = Utf8(table);
    st.Check(Api().PrimaryKeys(st.Handle(), nullptr, 0, nullptr, 0, Chars(name), SQLSMALLINT(name.size())));
    std::vector<std::pair<int, QString>> keys;
    while (st.Fetch())
        keys.emplace_back(st.Int(5), st.Text(4));
    // Pairs compare by their first member, the position in the key, so the order of the driver's
    // rows does not matter: (2, b) and (1, a) give a, b.
    std::sort(keys.begin(), keys.end());
    QStringList columns;
    for (const auto& key : keys)
        columns << key.second;
    return columns;
}

std::vector<TOdbcIndex> TOdbcConnection::GetIndexes(const QString& table) {
    Open();
    TStatement st(d->dbc);
    QByteArray name = Utf8(table);
    // SQL_INDEX_ALL asks for non-unique indexes as well, and SQL_QUICK lets the driver leave out
    // row and page counts that it would have to compute.
    st.Check(Api().Statistics(st.Handle(), nullptr, 0, nullptr, 0, Chars(name), SQLSMALLINT(name.size()),
                              SQL_INDEX_ALL, SQL_QUICK));
    std::vector<TOdbcIndex> indexes;
    while (st.Fetch()) {
        const QString indexName = st.Text(6);
        if (indexName.isNull()) continue; // the table's statistics row
        // The source column says "not unique", so false there means a unique index.
        const bool unique = st.Int(4) == SQL_FALSE;
        const QString column = st.Text(9);
        // The result has one row per index column, with the rows of an index together. A change of
        // name starts a new entry: (i1, a), (i1, b), (i2, c) give i1 with a and b, then i2 with c.
        if (indexes.empty() || indexes.back().Name != indexName) indexes.push_back({indexName, unique, {}});
        indexes.back().Columns << column;
    }
    return indexes;
}

QString TOdbcConnection::IdentifierQuote() {
    Open();
    char quote[16] = {};
    SQLSMALLINT length = 0;
    if (!Succeeded(Api().GetInfo(d->dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length)))
        throw EOdbcError(Diagnostics(SQL_HANDLE_DBC, d->dbc));
    // A blank is the driver's way of saying that it quotes nothing.
    return QString::fromUtf8(quote).trimmed();
}

// With a double quote as the quote text, the name a"b becomes "a""b".
QString TOdbcConnection::QuoteName(const QString& name) {
    const QString quote = IdentifierQuote();
    if (quote.isEmpty()) {
        for (QChar c : name)
            if (c.category() == QChar::Other_Control || c == u'"' || c == u'\'' || c == u'`')
                throw EOdbcError(Tr("The data source cannot quote the name %1").arg(name));
        return name;
    }
    QString quoted = name;
    quoted.replace(quote, quote + quote);
    return quote + quoted + quote;
}

// ---- the rows of a source table ---------------------------------------------------------

struct TOdbcRows::TPrivate {
    // Set while rows can still be read; Active() tests just this pointer.
    std::unique_ptr<TStatement> statement;
};

TOdbcRows::TOdbcRows() : d(std::make_unique<TPrivate>()) {}

TOdbcRows::~TOdbcRows() = default;

bool TOdbcRows::Active() const {
    return d->statement != nullptr;
}

void TOdbcRows::Close() {
    d->statement.reset();
    fNames.clear();
    fTypes.clear();
    fRow.clear();
}

// Everything is prepared on a local statement that is moved into place last, so Active() stays
// false when any step throws.
void TOdbcRows::Open(TOdbcConnection* connection, const QString& table) {
    Close();
    if (!connection) throw EOdbcError(Tr("The table %1 has no data source").arg(table));
    connection->Open();
    QByteArray sql = Utf8(QStringLiteral("SELECT * FROM ") + connection->QuoteName(table));
    auto statement = std::make_unique<TStatement>(connection->d->dbc);
    statement->Check(Api().ExecDirect(statement->Handle(), Chars(sql), SQLINTEGER(sql.size())));
    SQLSMALLINT columns = 0;
    statement->Check(Api().NumResultCols(statement->Handle(), &columns));
    // ODBC numbers columns from 1. Names and types are added in step, so one index serves both
    // lists and the current row.
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(columns); ++i) {
        SQLCHAR name[512] = {};
        SQLSMALLINT nameLength = 0, type = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        statement->Check(Api().DescribeCol(statement->Handle(), i, name, sizeof name, &nameLength, &type,
                                           &size, &decimals, &nullable));
        fNames << QString::fromUtf8(reinterpret_cast<const char*>(name));
        fTypes.push_back(type);
    }
    d->statement = std::move(statement);
}

void TOdbcRows::Rewind() {}

bool TOdbcRows::Next() {
    // The old row goes first, so after the end or a failed fetch CurrentValue reports that there
    // is no row.
    fRow.clear();
    if (!d->statement) return false;
    if (!d->statement->Fetch()) {
        // The statement is freed as soon as the rows run out. Later calls return false at the
        // check above, while the field names stay available until Close.
        d->statement.reset();
        return false;
    }
    // Drivers hand the columns of a row out in order only.
    fRow.reserve(fTypes.size());
    for (size_t i = 0; i < fTypes.size(); ++i)
        fRow.push_back(d->statement->Value(SQLUSMALLINT(i + 1), fTypes[i]));
    return true;
}

TValue TOdbcRows::CurrentValue(int field) const {
    // Covers both a field number out of range and a call before the first or after the last row,
    // when fRow is empty.
    if (field < 0 || size_t(field) >= fRow.size()) throw EOdbcError(QStringLiteral("No current row"));
    return fRow[size_t(field)];
}

// For example, the value a;b} is written as KEY={a;b}}}: the inner brace doubled, then the closing
// one.
QString OdbcAttribute(const QString& key, const QString& value) {
    const bool braced =
        value.contains(u';') || value.contains(u'{') || value.contains(u'}') || value.trimmed() != value;
    if (!braced) return key + QLatin1Char('=') + value;
    QString inner = value;
    inner.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return key + QStringLiteral("={") + inner + QLatin1Char('}');
}

// Walks the string attribute by attribute instead of splitting at semicolons, because a braced
// value may contain them: PWD={a;b};UID=u becomes PWD=****;UID=u.
QString MaskOdbcPassword(const QString& connectionString) {
    QString result;
    const qsizetype n = connectionString.size();
    qsizetype i = 0;
    while (i < n) {
        // One attribute: the key up to "=", then a braced or a plain value.
        const qsizetype equals = connectionString.indexOf(u'=', i);
        const qsizetype semicolon = connectionString.indexOf(u';', i);
        // A piece with no equals sign before its semicolon is not an attribute and is copied
        // unchanged, semicolon included.
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            const qsizetype end = semicolon < 0 ? n : semicolon + 1;
            result += connectionString.mid(i, end - i);
            i = end;
            continue;
        }
        const QString key = connectionString.mid(i, equals - i);
        qsizetype end = equals + 1;
        if (end < n && connectionString[end] == u'{') {
            ++end;
            while (end < n) {
                if (connectionString[end] == u'}') {
                    // A doubled brace stands for one brace inside the value, so the scan goes on.
                    // A brace that is never closed makes the value run to the end of the string.
                    if (end + 1 < n && connectionString[end + 1] == u'}') {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        }
        // Text between the closing brace and the next semicolon still counts as part of the value,
        // so it is masked along with it.
        const qsizetype valueEnd = connectionString.indexOf(u';', end);
        end = valueEnd < 0 ? n : valueEnd;
        // Keys are compared without regard to case or surrounding blanks, but the result keeps the
        // key as it was written.
        const QString name = key.trimmed().toUpper();
        result += key + QLatin1Char('=');
        if (name == QStringLiteral("PWD") || name == QStringLiteral("PASSWORD"))
            result += QStringLiteral("****");
        else
            result += connectionString.mid(equals + 1, end - equals - 1);
        if (end < n) result += QLatin1Char(';');
        // Steps over the semicolon. After the last attribute this goes past n, which ends the
        // loop.
        i = end + 1;
    }
    return result;
}

// Date and time types are listed under both their ODBC 3 and ODBC 2 codes, since a driver may
// report either. Exact numbers map to ftBCD rather than ftFloat, and codes not listed, such as a
// driver's own types, give ftUnknown.
TFieldType OdbcTypeToFieldType(int sqlType) {
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
        return ftString;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        return ftWideString;
    case SQL_LONGVARCHAR:
        return ftMemo;
    case SQL_WLONGVARCHAR:
        return ftWideMemo;
    case SQL_SMALLINT:
    case SQL_TINYINT:
        return ftSmallint;
    case SQL_INTEGER:
        return ftInteger;
    case SQL_BIGINT:
        return ftLargeint;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return ftFloat;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return ftBCD;
    case SQL_BIT:
        return ftBoolean;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return ftDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return ftTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return ftDateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
        return ftBytes;
    case SQL_LONGVARBINARY:
        return ftBlob;
    case SQL_GUID:
        return ftGuid;
    default:
        return ftUnknown;
    }
}
