/*
 * Runs one SQL statement on a connection's own handle and spells schema names for the SQL that
 * callers build. RunStatement checks the connection, prepares the text, binds values by position,
 * then steps, copying each row out before the next step overwrites it. The engine keeps its last
 * error and its change count per connection, so both are read before anything else runs on that
 * handle.
 */
#include "db/tablequery.h"

#include "components/bksqlite3db.h"
#include "components/sqliteengine.h"
#include "components/sqlitemonitor.h"
#include "db/tabledesign.h"
#include "lib/gettext.h"

#include <QRegularExpression>

namespace {

// Finalizes the statement however the run ends.
struct TStatementHolder {
    sqlite3_stmt* statement = nullptr;
    ~TStatementHolder() {
        if (statement) Engine().sqlite3_finalize(statement);
    }
};

// Used while building the exception, so the text is fetched and copied before unwinding finalizes
// the statement.
QString EngineMessage(TBkSqlite3DB& database) {
    const void* text = Engine().sqlite3_errmsg16(database.DBHandle());
    return text ? QString::fromUtf16(static_cast<const char16_t*>(text)) : QString();
}

} // namespace

TStatementResult RunStatement(TBkSqlite3DB& database, const QString& sql, const QVariantList& params) {
    if (!database.Connected() || !database.DBHandle())
        throw ETableDesignError(Tr("Database is not connected!"));
    if (database.Running()) throw ETableDesignError(Tr("The connection is busy with another statement."));
    const TSqliteEngine& engine = Engine();
    sqlite3* handle = database.DBHandle();
    const QByteArray text = database.ConvertString(sql);
    TStatementHolder holder;
    // Length -1 reads up to the terminating zero. The null tail pointer means text after the first
    // statement is ignored: of "A; B", A alone runs.
    if (engine.sqlite3_prepare_v2(handle, text.constData(), -1, &holder.statement, nullptr) != SQLITE_OK)
        throw ETableDesignError(EngineMessage(database));
    TStatementResult result;
    // Blank text or a bare comment prepares successfully but gives no statement; the result is
    // then no rows and 0 changes.
    if (!holder.statement) return result;
    // SQLITE_STATIC makes the engine keep the pointer instead of copying, so these buffers must
    // stay alive and unchanged until stepping ends.
    std::vector<QByteArray> held;
    held.reserve(params.size());
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& value = params[i];
        int rc = SQLITE_OK;
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            // Parameters count from 1 in the engine, so params[0] fills the first placeholder.
            rc = engine.sqlite3_bind_int64(holder.statement, i + 1, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = engine.sqlite3_bind_double(holder.statement, i + 1, value.toDouble());
            break;
        case QMetaType::QByteArray:
            held.push_back(value.toByteArray());
            rc = engine.sqlite3_bind_blob(holder.statement, i + 1, held.back().constData(),
                                          static_cast<int>(held.back().size()), SQLITE_STATIC);
            break;
        default:
            if (value.isNull()) {
                rc = engine.sqlite3_bind_null(holder.statement, i + 1);
            } else {
                held.push_back(database.ConvertString(value.toString()));
                rc = engine.sqlite3_bind_text(holder.statement, i + 1, held.back().constData(),
                                              static_cast<int>(held.back().size()), SQLITE_STATIC);
            }
        }
        if (rc != SQLITE_OK) throw ETableDesignError(EngineMessage(database));
    }
    int rc;
    // Any code but SQLITE_ROW ends the loop, failure as well as completion; the check after it
    // tells them apart, and a failure discards the rows already gathered.
    while ((rc = engine.sqlite3_step(holder.statement)) == SQLITE_ROW) {
        const int count = engine.sqlite3_column_count(holder.statement);
        QVariantList row;
        row.reserve(count);
        for (int c = 0; c < count; ++c) {
            switch (engine.sqlite3_column_type(holder.statement, c)) {
            case SQLITE_NULL:
                row.append(QVariant());
                break;
            case SQLITE_INTEGER:
                row.append(QVariant(static_cast<qint64>(engine.sqlite3_column_int64(holder.statement, c))));
                break;
            case SQLITE_FLOAT:
                row.append(QVariant(engine.sqlite3_column_double(holder.statement, c)));
                break;
            case SQLITE_BLOB: {
                const void* bytes = engine.sqlite3_column_blob(holder.statement, c);
                const int size = engine.sqlite3_column_bytes(holder.statement, c);
                // The engine's pointer lasts until the next step, so the bytes are copied. A
                // zero-length blob still gives a QByteArray value, distinct from the invalid
                // QVariant used for NULL.
                row.append(QVariant(QByteArray(static_cast<const char*>(bytes), size)));
                break;
            }
            default: {
                const auto* bytes =
                    reinterpret_cast<const char*>(engine.sqlite3_column_text(holder.statement, c));
                // Asked after sqlite3_column_text, so the size is that of the UTF-8 form just
                // fetched.
                const int size = engine.sqlite3_column_bytes(holder.statement, c);
                row.append(QVariant(database.ConvertString(bytes, size)));
            }
            }
        }
        result.Rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) throw ETableDesignError(EngineMessage(database));
    // The engine's count is that of the last INSERT, UPDATE or DELETE, which
    // may be an earlier statement.
    static const QRegularExpression changing(QStringLiteral("^\\s*(insert|update|delete|replace)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (changing.match(sql).hasMatch()) result.Changes = engine.sqlite3_changes(handle);
    return result;
}

QString MasterTableSql(const QString& databaseName) {
    if (TBkSqlite3DB::IsTempObj(databaseName)) return QStringLiteral("sqlite_temp_master");
    if (databaseName.isEmpty()) return QStringLiteral("main.sqlite_master");
    return QuoteIdentifier(databaseName) + QStringLiteral(".sqlite_master");
}

QString PragmaSchemaSql(const QString& databaseName) {
    return databaseName.isEmpty() ? QString() : QuoteIdentifier(databaseName) + u'.';
}
