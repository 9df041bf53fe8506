// The connection's services for datasets: preparing a dataset's statement,
// binding its parameters and reading its rows into the row store.
#include "components/asqlite3db.h"
#include "components/dataset.h"
#include "components/esqliteerror.h"
#include "components/recordset.h"

#include <algorithm>
#include <cstring>

// Compiles only the first statement of text, because the null tail argument drops whatever follows
// it. The result code is returned, not raised, so the caller has to test it. For blank text or a
// lone comment the engine answers SQLITE_OK and leaves statement null, which SQLite3_Execute takes
// as nothing to run.
int TASQLite3DB::PrepareStatement(const QString& text, sqlite3_stmt*& statement) {
    statement = nullptr;
    const QByteArray bytes = ConvertString(text);
    TRunScope running(*this);
    return Engine().sqlite3_prepare_v2(fDBHandle, bytes.constData(), int(bytes.size()), &statement, nullptr);
}

void TASQLite3DB::FinalizeStatement(sqlite3_stmt*& statement) {
    if (!statement) return;
    const TSqliteEngine& engine = Engine();
    // The reset clears the outcome of the last step, so the code from finalize does not report a
    // failed step a second time.
    engine.sqlite3_reset(statement);
    const int rc = engine.sqlite3_finalize(statement);
    // Cleared before the throw: the caller's own pointer is changed through the reference, so it
    // never names a released statement and a repeated call returns at once.
    statement = nullptr;
    if (rc != SQLITE_OK) throw ESQLiteError(QStringLiteral("SQLiteExecute error: %1").arg(rc), -1);
}

QString TASQLite3DB::GetColumnName(sqlite3_stmt* statement, int column) const {
    const TSqliteEngine& engine = Engine();
    if (IsAnsi()) return ConvertString(engine.sqlite3_column_name(statement, column));
    const auto* name = static_cast<const char16_t*>(engine.sqlite3_column_name16(statement, column));
    return name ? QString::fromUtf16(name) : QString();
}

// Names the table behind a result column as the engine resolved it, not by its alias in the query:
// a column of orders in main gives "main.orders". An expression has no origin, so the engine
// answers null and the result is empty. Tables whose names start with sqlite_, in either case,
// also give an empty result.
QString TASQLite3DB::GetColumnOrigin(sqlite3_stmt* statement, int column) const {
    const TSqliteEngine& engine = Engine();
    const auto* db = static_cast<const char16_t*>(engine.sqlite3_column_database_name16(statement, column));
    const auto* table = static_cast<const char16_t*>(engine.sqlite3_column_table_name16(statement, column));
    const QString database = db ? QString::fromUtf16(db).trimmed() : QString();
    const QString tableName = table ? QString::fromUtf16(table).trimmed() : QString();
    if (tableName.isEmpty() || tableName.toUpper().startsWith(QLatin1String("SQLITE_"))) return QString();
    return database.isEmpty() ? tableName : database + u'.' + tableName;
}

// Parameters are matched by position alone: item i goes to engine index i + 1, because the engine
// counts from 1. The list must therefore keep the order of the statement's parameters.
void TASQLite3DB::BindDatasetParams(sqlite3_stmt* statement, TSQLite3CustomDataset& dataset) {
    const TSqliteEngine& engine = Engine();
    TParams& params = dataset.Params();
    for (int i = 0; i < params.Count(); ++i) {
        const TParam& param = params.Items(i);
        // The engine reads a parameter that was never bound as NULL, so a null value needs no
        // call.
        if (param.IsNull()) continue;
        const QVariant& data = param.Value().Data();
        int rc;
        // Values keep their class: numbers bind as numbers, bytes as a BLOB,
        // everything else as text.
        switch (data.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
            rc = engine.sqlite3_bind_int64(statement, i + 1, data.toLongLong());
            break;
        case QMetaType::Double:
            rc = engine.sqlite3_bind_double(statement, i + 1, data.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = data.toByteArray();
            // The pointer must not be null even for zero bytes, or the engine would bind NULL
            // instead of an empty BLOB. SQLITE_TRANSIENT makes the engine take its own copy, as
            // bytes is gone at the end of this block.
            rc = engine.sqlite3_bind_blob(statement, i + 1, bytes.isEmpty() ? "" : bytes.constData(),
                                          int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            // Fractions of a second are dropped: 12:30:05.750 is bound as "12:30:05".
            const QByteArray text =
                data.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            rc = engine.sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()),
                                          SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = ConvertString(data.toString());
            rc = engine.sqlite3_bind_text(statement, i + 1, text.isEmpty() ? "" : text.constData(),
                                          int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK) ShowError();
    }
}

namespace {
// A large BLOB of a table's row, read through the engine's BLOB handle into
// one buffer of its size; when it holds the bytes of previous, in pieces
// compared with them, and then previous itself. An engine failure raises its
// message and code.
QByteArray ReadLargeBlob(const TSqliteEngine& engine, sqlite3* db,
                         const TASQLite3DB::TLargeBlobColumns& large, const QByteArray& column,
                         std::int64_t rowId, const QByteArray* previous) {
    // The piece size bounds the extra memory of a comparison. A value of 2.5 MB is compared in
    // reads of 1048576, 1048576 and 524288 bytes.
    constexpr int kPiece = 1024 * 1024;
    sqlite3_blob* blob = nullptr;
    int rc = engine.sqlite3_blob_open(db, large.Database.constData(), large.Table.constData(),
                                      column.constData(), rowId, 0, &blob);
    QByteArray bytes;
    bool same = false;
    if (rc == SQLITE_OK && blob) {
        const int size = engine.sqlite3_blob_bytes(blob);
        // Only a previous value of equal size can match, so a different size goes straight to the
        // full read.
        same = previous && previous->size() == size;
        if (same) {
            QByteArray piece(std::min(size, kPiece), Qt::Uninitialized);
            // The loop ends at the first differing piece or failed read. After a failure the
            // comparison means nothing, but rc then skips the full read and raises the error
            // below.
            for (int at = 0; same && rc == SQLITE_OK && at < size; at += kPiece) {
                const int n = std::min(kPiece, size - at);
                rc = engine.sqlite3_blob_read(blob, piece.data(), n, at);
                same = std::memcmp(piece.constData(), previous->constData() + at, std::size_t(n)) == 0;
            }
        }
        if (!same && rc == SQLITE_OK) {
            bytes = QByteArray(size, Qt::Uninitialized);
            rc = engine.sqlite3_blob_read(blob, bytes.data(), size, 0);
        }
    }
    if (rc != SQLITE_OK) {
        // Message and code are fetched before the handle is closed, since closing is itself an
        // engine call and may replace them.
        const QString message = QString::fromUtf16(static_cast<const char16_t*>(engine.sqlite3_errmsg16(db)));
        const int code = engine.sqlite3_errcode(db);
        if (blob) engine.sqlite3_blob_close(blob);
        throw ESQLiteError(message, code);
    }
    if (blob) engine.sqlite3_blob_close(blob);
    // QByteArray shares its data, so an unchanged value is returned without a second copy of its
    // bytes.
    return same ? *previous : bytes;
}
} // namespace

// Moves the current row of a stepped statement into row, value by value. rowId is written only
// when rowIdColumn is among the columns read, so the caller must preset it.
void TASQLite3DB::ReadRow(sqlite3_stmt* statement, TRowBuilder& row, int rowIdColumn, std::int64_t& rowId,
                          const TLargeBlobColumns* large) const {
    const TSqliteEngine& engine = Engine();
    // With large columns the row ends at index Values, the rowid column; anything the statement
    // returns after it is not part of the row. With Values = 3, columns 0 to 2 are values, column
    // 3 is the rowid, and with rowIdColumn = 3 the row begins with 3 values.
    const int columns = large ? large->Values + 1 : engine.sqlite3_column_count(statement);
    row.Begin(rowIdColumn >= 0 && rowIdColumn < columns ? columns - 1 : columns);
    auto nextLarge = large ? large->Columns.begin() : decltype(large->Columns.begin()){};
    for (int j = 0; j < columns; ++j) {
        if (j == rowIdColumn) {
            rowId = engine.sqlite3_column_type(statement, j) == SQLITE_NULL
                        ? kNoRowId
                        : engine.sqlite3_column_int64(statement, j);
            continue;
        }
        // A large column passes its place in the list whether its value is
        // kept or read, so that the next large column finds its own.
        const TLargeBlobColumns::TColumn* largeColumn = nullptr;
        // The iterator moves on only when its entry matches, so the list must be sorted by Value;
        // an entry already passed would block the ones behind it.
        if (large && nextLarge != large->Columns.end() && nextLarge->Value == j) largeColumn = &*nextLarge++;
        if (row.AddKept()) continue;
        if (largeColumn) {
            const auto& column = *largeColumn;
            // A NULL has two meanings here. With a non-zero Left column the value was left out of
            // the result and is read by rowid; with 0 it is a real NULL and falls through to the
            // switch.
            if (engine.sqlite3_column_type(statement, j) == SQLITE_NULL &&
                engine.sqlite3_column_int(statement, column.Left) != 0) {
                // The rowid column follows the values.
                const std::int64_t id = engine.sqlite3_column_int64(statement, large->Values);
                const QByteArray bytes =
                    ReadLargeBlob(engine, fDBHandle, *large, column.Name, id, row.NextReusable());
                row.AddBlobBytes(bytes);
                continue;
            }
        }
        switch (engine.sqlite3_column_type(statement, j)) {
        case SQLITE_INTEGER:
            row.AddInteger(engine.sqlite3_column_int64(statement, j));
            break;
        case SQLITE_FLOAT:
            row.AddFloat(engine.sqlite3_column_double(statement, j));
            break;
        case SQLITE_TEXT: {
            // The text is fetched before its length, so that the count is of the UTF-8 bytes just
            // returned.
            const auto* text = reinterpret_cast<const char*>(engine.sqlite3_column_text(statement, j));
            row.AddText(text, engine.sqlite3_column_bytes(statement, j));
            break;
        }
        case SQLITE_BLOB: {
            // A zero-length BLOB comes back as a null pointer with 0 bytes; it still goes in as a
            // BLOB and not as NULL.
            const void* blob = engine.sqlite3_column_blob(statement, j);
            row.AddBlob(blob, engine.sqlite3_column_bytes(statement, j));
            break;
        }
        default:
            row.AddNull();
            break;
        }
    }
}

// Runs the dataset's prepared statement to its end: binds, steps, stores each row, then finalizes.
// The local name refers to the dataset's own field, so finalizing clears it and another call
// returns 0 until a new statement is prepared.
int TASQLite3DB::SQLite3_Execute(TSQLite3CustomDataset& dataset) {
    sqlite3_stmt*& statement = dataset.fStatement;
    if (!statement) return 0;
    const TSqliteEngine& engine = Engine();
    BindDatasetParams(statement, dataset);
    TSQLiteRecordset& rows = *dataset.fRecordset;
    TRowBuilder row;
    int rc;
    {
        // The scope covers the stepping and storing only, and ends before errors are shown or the
        // statement is finalized.
        TRunScope running(*this);
        while ((rc = engine.sqlite3_step(statement)) == SQLITE_ROW) {
            // The preset stays when the query has no rowid column.
            std::int64_t rowId = -1;
            ReadRow(statement, row, dataset.fRowIdCol, rowId, dataset.fLargeBlobs.get());
            rows.Add(rows.Store(row, rowId));
        }
    }
    if (rc != SQLITE_DONE) {
        // The engine's own message and code tell the user what went wrong.
        engine.sqlite3_reset(statement);
        ShowError();
    }
    FinalizeStatement(statement);
    return 0;
}
