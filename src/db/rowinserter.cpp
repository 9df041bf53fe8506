/*
 * Prepares one INSERT for a fixed column list and runs it once per row, with the values bound as
 * parameters. The bind calls store pointers, not copies, in the statement; values converted here
 * are parked in the held vectors so that these pointers stay good until Insert has stepped. Insert
 * then sets the columns left out of this row to NULL, runs the statement, resets it for the next
 * row and drops the held values. An error of the engine leaves each of these steps as an
 * ERowInsertError with the engine's text.
 */
#include "db/rowinserter.h"

#include "components/asqlite3db.h"
#include "components/sqliteengine.h"
#include "components/sqlitemonitor.h"
#include "lib/gettext.h"

#include <QDateTime>

TRowInserter::TRowInserter(TASQLite3DB& database, const QString& databaseName, const QString& tableName,
                           const QStringList& columns)
    : fDatabase(database), fColumnCount(static_cast<int>(columns.size())) {
    if (!database.Connected() || !database.DBHandle())
        throw ERowInsertError(Tr("Database is not connected!"));
    // Checked after the connection test, so a closed connection gets its own message.
    if (database.Running()) throw ERowInsertError(Tr("The connection is busy with another statement."));
    fAnsi = database.IsAnsi();
    QString sql = QStringLiteral("INSERT INTO ");
    if (!databaseName.isEmpty()) sql += QuoteIdentifier(databaseName) + u'.';
    sql += QuoteIdentifier(tableName);
    // No columns means no parameters: the row is made of defaults alone, and Insert's loop over
    // the columns does nothing.
    if (columns.isEmpty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList names, marks;
        for (const QString& column : columns) {
            names << QuoteIdentifier(column);
            marks << QStringLiteral("?");
        }
        // For columns a and b the tail is (a,b) VALUES (?,?), with the names quoted. Both texts go
        // into one arg call, so a column whose name contains %2 is not taken for a placeholder.
        sql += QStringLiteral(" (%1) VALUES (%2)").arg(names.join(u','), marks.join(u','));
    }
    fBound.assign(static_cast<size_t>(fColumnCount), 0);
    const QByteArray text = database.ConvertString(sql);
    if (Engine().sqlite3_prepare_v2(database.DBHandle(), text.constData(), -1, &fStatement, nullptr) !=
        SQLITE_OK) {
        // The message is read before any further engine call can change it. The destructor does
        // not run for a constructor that throws, so the statement is released here.
        const QString message = EngineMessage();
        Engine().sqlite3_finalize(fStatement);
        fStatement = nullptr;
        throw ERowInsertError(message);
    }
}

TRowInserter::~TRowInserter() {
    if (fStatement) Engine().sqlite3_finalize(fStatement);
}

QString TRowInserter::EngineMessage() const {
    const void* text = Engine().sqlite3_errmsg16(fDatabase.DBHandle());
    return text ? QString::fromUtf16(static_cast<const char16_t*>(text)) : QString();
}

void TRowInserter::Check(int rc) {
    if (rc != SQLITE_OK) throw ERowInsertError(EngineMessage());
}

// The engine counts parameters from 1, hence i + 1. In ANSI mode the converted bytes are held;
// otherwise the engine gets the caller's own characters.
void TRowInserter::BindText(int i, QStringView text) {
    const TSqliteEngine& engine = Engine();
    fBound[i] = 1;
    if (fAnsi) {
        fHeldBytes.push_back(fDatabase.ConvertString(text.toString()));
        // Later growth of the vector moves only the QByteArray handles, not their heap buffers, so
        // the pointer bound here stays valid.
        const QByteArray& bytes = fHeldBytes.back();
        Check(engine.sqlite3_bind_text(fStatement, i + 1, bytes.constData(), static_cast<int>(bytes.size()),
                                       SQLITE_STATIC));
        return;
    }
    // An empty view may have no data: the engine takes a null pointer as NULL.
    static const char16_t empty = 0;
    const void* data = text.isEmpty() ? &empty : static_cast<const void*>(text.utf16());
    // The length is in bytes, two per UTF-16 unit: "abc" is passed as 6.
    Check(engine.sqlite3_bind_text16(fStatement, i + 1, data, static_cast<int>(text.size() * 2),
                                     SQLITE_STATIC));
}

void TRowInserter::BindUtf8(int i, QByteArrayView text) {
    if (fAnsi) {
        // The temporary string may die after this call, because in ANSI mode BindText binds its
        // own converted copy.
        BindText(i, QString::fromUtf8(text));
        return;
    }
    fBound[i] = 1;
    static const char empty = 0;
    const char* data = text.isEmpty() ? &empty : text.data();
    Check(Engine().sqlite3_bind_text(fStatement, i + 1, data, static_cast<int>(text.size()), SQLITE_STATIC));
}

void TRowInserter::Bind(int i, const QVariant& value) {
    const TSqliteEngine& engine = Engine();
    fBound[i] = 1;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        Check(engine.sqlite3_bind_int64(fStatement, i + 1, value.toLongLong()));
        return;
    case QMetaType::Double:
        Check(engine.sqlite3_bind_double(fStatement, i + 1, value.toDouble()));
        return;
    case QMetaType::QByteArray:
        fHeldBytes.push_back(value.toByteArray());
        Check(engine.sqlite3_bind_blob(fStatement, i + 1, fHeldBytes.back().constData(),
                                       static_cast<int>(fHeldBytes.back().size()), SQLITE_STATIC));
        return;
    case QMetaType::QDateTime:
        // Held before it is bound: outside ANSI mode BindText stores a pointer into this very
        // string.
        fHeldTexts.push_back(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        BindText(i, fHeldTexts.back());
        return;
    default:
        if (value.isNull()) {
            Check(engine.sqlite3_bind_null(fStatement, i + 1));
            return;
        }
        fHeldTexts.push_back(value.toString());
        BindText(i, fHeldTexts.back());
    }
}

void TRowInserter::Insert() {
    const TSqliteEngine& engine = Engine();
    // Values of the row before that were not bound again are cleared now,
    // rather than every value after each row: rows usually bind them all.
    for (int i = 0; i < fColumnCount; ++i) {
        // A reset statement keeps its old bindings, so an unbound column would otherwise repeat
        // the last row's value, through a pointer to data already released.
        if (!fBound[i]) engine.sqlite3_bind_null(fStatement, i + 1);
        fBound[i] = 0;
    }
    const int rc = engine.sqlite3_step(fStatement);
    // The message must be read before reset, which may set another one.
    const QString message = rc == SQLITE_DONE ? QString() : EngineMessage();
    // Done after a failure too: the engine refuses new bindings on a statement that has been
    // stepped and not reset, so the next row can still be tried.
    engine.sqlite3_reset(fStatement);
    fHeldBytes.clear();
    fHeldTexts.clear();
    if (rc != SQLITE_DONE) throw ERowInsertError(message);
}
