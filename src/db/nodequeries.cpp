/*
 * Runs the explorer's result-reading statements on a connection, each through RunStatement, which
 * connects when needed, prepares the SQL, passes the statement to a callback and finalizes it
 * afterwards. The callback alone decides whether to step. The checkpoint query lets exceptions
 * pass to its caller; the integrity check turns them into false and the field list into a message.
 */
#include "db/nodequeries.h"

#include "components/bksqlite3db.h"
#include "components/sqliteengine.h"
#include "components/sqlitemonitor.h"
#include "lib/messages.h"

#include <functional>

namespace {

// Prepares the statement, hands it to read and finalizes it in every case.
// Engine errors raise ESQLiteError with the engine's message and code.
void RunStatement(TBkSqlite3DB& db, const QString& sql, const std::function<void(sqlite3_stmt*)>& read) {
    // A closed connection is opened on demand, then tested again, because the attempt may leave it
    // closed.
    if (!db.Connected()) db.SetConnected(true);
    if (!db.Connected() || !db.DBHandle())
        throw ESQLiteError(QStringLiteral("Database is not connected!"), -1);
    const TSqliteEngine& engine = Engine();
    sqlite3* handle = db.DBHandle();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (engine.sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, nullptr) !=
        SQLITE_OK) {
        if (statement) engine.sqlite3_finalize(statement);
        db.ShowError();
    }
    // The callback may throw, for example after a failed step. A statement left unfinalized would
    // keep SQLite from closing the connection fully.
    try {
        read(statement);
    } catch (...) {
        engine.sqlite3_finalize(statement);
        throw;
    }
    engine.sqlite3_finalize(statement);
}

QString SchemaPrefix(const QString& schema) {
    return schema.trimmed().isEmpty() ? QString() : DoubleQuoted(schema.trimmed()) + QLatin1Char('.');
}

} // namespace

bool IntegrityCheckOf(TBkSqlite3DB& db, const QString& schema, bool quick, QString& message) {
    const QString pragma = quick ? QStringLiteral("quick_check") : QStringLiteral("integrity_check");
    try {
        RunStatement(
            db, QStringLiteral("PRAGMA %1%2").arg(SchemaPrefix(schema), pragma), [&](sqlite3_stmt* st) {
                const TSqliteEngine& engine = Engine();
                const int rc = engine.sqlite3_step(st);
                if (rc == SQLITE_ROW) {
                    const auto* text = reinterpret_cast<const char*>(engine.sqlite3_column_text(st, 0));
                    message = QString::fromUtf8(text ? text : "");
                } else if (rc != SQLITE_DONE) {
                    db.ShowError();
                }
            });
    } catch (const Exception&) {
        return false;
    }
    return message.toLower() == QStringLiteral("ok");
}

void CheckpointOf(TBkSqlite3DB& db, const QString& schema, const QString& action, int& logFrames,
                  int& checkedFrames) {
    // The two-argument arg replaces both places in one pass, so a schema name that contains "%2"
    // stays as it is.
    const QString sql = QStringLiteral("PRAGMA %1wal_checkpoint(%2)").arg(SchemaPrefix(schema), action);
    RunStatement(db, sql, [&](sqlite3_stmt* st) {
        const TSqliteEngine& engine = Engine();
        const int rc = engine.sqlite3_step(st);
        if (rc != SQLITE_ROW) db.ShowError();
        // Columns: busy, log, checkpointed.
        logFrames = engine.sqlite3_column_int(st, 1);
        checkedFrames = engine.sqlite3_column_int(st, 2);
    });
}

void FieldListOf(TBkSqlite3DB& db, const QString& objectReference, QStringList& list) {
    if (objectReference.trimmed().isEmpty()) return;
    list.clear();
    try {
        // The statement is only prepared, never stepped: SQLite knows the result columns by then.
        // The reference goes in unchanged, so the caller must have quoted it.
        RunStatement(db, QStringLiteral("Select * from %1  where 1=0").arg(objectReference),
                     [&](sqlite3_stmt* st) {
                         const TSqliteEngine& engine = Engine();
                         const int count = engine.sqlite3_column_count(st);
                         for (int i = 0; i < count; ++i) {
                             // SQLite gives a null name when memory runs out; the empty entry
                             // keeps list positions equal to column positions.
                             const char* name = engine.sqlite3_column_name(st, i);
                             list << QString::fromUtf8(name ? name : "");
                         }
                     });
    } catch (const Exception& e) {
        list.clear();
        MsgError(QStringLiteral("Retriving %1's Field List Failed: %2").arg(objectReference, e.Message()));
    }
}
