#include "db/sqlinsertexport.h"

#include "components/ansitext.h"
#include "components/asqlite3db.h"
#include "components/esqliteerror.h"
#include "components/sqliteengine.h"
#include "components/sqlitemonitor.h"
#include "lib/gettext.h"

#include <cmath>
#include <limits>

QString ConflictClause(TConflictOption option) {
    switch (option) {
    case coRollback:
        return QStringLiteral("Or ROLLBACK");
    case coAbort:
        return QString();
    case coFail:
        return QStringLiteral("Or FAIL");
    case coIgnore:
        return QStringLiteral("Or IGNORE");
    case coReplace:
        return QStringLiteral("Or REPLACE");
    }
    return QString();
}

// ---- reading a table -------------------------------------------------------------

namespace {

// A text as a string, or as its bytes (still of the text class) when the
// string would not give the same bytes back: bytes that are no valid text of
// the connection's encoding, or a NUL, which ends a text literal.
TValue TextValue(const TASQLite3DB& connection, const char* text, int bytes) {
    const QByteArray raw(text ? text : "", text ? bytes : 0);
    QString decoded = connection.ConvertString(raw.constData(), raw.size());
    if (raw.contains('\0') || connection.ConvertString(decoded) != raw) return TValue(raw, SQLITE_TEXT);
    return TValue(std::move(decoded), SQLITE_TEXT);
}

// The column of the current row with the storage class the engine reports.
TValue ColumnValue(const TASQLite3DB& connection, sqlite3_stmt* statement, int i) {
    const TSqliteEngine& engine = Engine();
    const int type = engine.sqlite3_column_type(statement, i);
    switch (type) {
    case SQLITE_INTEGER:
        return TValue(QVariant::fromValue<qint64>(engine.sqlite3_column_int64(statement, i)), type);
    case SQLITE_FLOAT:
        return TValue(engine.sqlite3_column_double(statement, i), type);
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(engine.sqlite3_column_text(statement, i));
        const int bytes = engine.sqlite3_column_bytes(statement, i);
        return TextValue(connection, text, bytes);
    }
    case SQLITE_BLOB: {
        const void* blob = engine.sqlite3_column_blob(statement, i);
        const int bytes = engine.sqlite3_column_bytes(statement, i);
        return TValue(QByteArray(static_cast<const char*>(blob), bytes), type);
    }
    default:
        return TValue::Null();
    }
}

// Prepares "SELECT * FROM reference" on the connection; raises the engine's
// error when it cannot.
sqlite3_stmt* PrepareSelectAll(TASQLite3DB* connection, const QString& tableReference) {
    if (!connection || !connection->Connected() || !connection->DBHandle())
        throw ESQLiteError(Tr("Database is not connected!"), -1);
    if (connection->Running()) throw ESQLiteError(Tr("A statement is running on this database"), -1);
    const TSqliteEngine& engine = Engine();
    const QByteArray sql = connection->ConvertString(QStringLiteral("SELECT * FROM ") + tableReference);
    sqlite3_stmt* statement = nullptr;
    if (engine.sqlite3_prepare_v2(connection->DBHandle(), sql.constData(), static_cast<int>(sql.size()),
                                  &statement, nullptr) != SQLITE_OK) {
        if (statement) engine.sqlite3_finalize(statement);
        connection->ShowError();
    }
    if (!statement) throw ESQLiteError(QStringLiteral("no query specified"), -1);
    return statement;
}

} // namespace

TTableRows::~TTableRows() = default;

void TTableRows::Close() {
    fActive = false;
    fNames.clear();
    fRows.clear();
}

void TTableRows::Open(TASQLite3DB* connection, const QString& tableReference) {
    Close();
    const TSqliteEngine& engine = Engine();
    sqlite3_stmt* statement = PrepareSelectAll(connection, tableReference);
    struct TFinalize {
        const TSqliteEngine& engine;
        sqlite3_stmt*& statement;
        ~TFinalize() {
            if (statement) engine.sqlite3_finalize(statement);
        }
    } finalize{engine, statement};

    const int columns = engine.sqlite3_column_count(statement);
    for (int i = 0; i < columns; ++i)
        fNames << connection->ConvertString(engine.sqlite3_column_name(statement, i));
    int rc;
    while ((rc = engine.sqlite3_step(statement)) == SQLITE_ROW) {
        std::vector<TValue> row;
        row.reserve(static_cast<size_t>(columns));
        for (int i = 0; i < columns; ++i)
            row.push_back(ColumnValue(*connection, statement, i));
        fRows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        fRows.clear();
        fNames.clear();
        connection->ShowError();
    }
    fActive = true;
}

TValue TTableRows::Value(int row, int field) const {
    return fRows.at(static_cast<size_t>(row)).at(static_cast<size_t>(field));
}

// ---- reading a table forward -------------------------------------------------------

TTableCursor::~TTableCursor() {
    Close();
}

void TTableCursor::Close() {
    if (fStatement) Engine().sqlite3_finalize(fStatement);
    fStatement = nullptr;
    fConnection = nullptr;
    fNames.clear();
    fStarted = false;
    fAtEnd = false;
}

void TTableCursor::Open(TASQLite3DB* connection, const QString& tableReference) {
    Close();
    fStatement = PrepareSelectAll(connection, tableReference);
    fConnection = connection;
    const TSqliteEngine& engine = Engine();
    const int columns = engine.sqlite3_column_count(fStatement);
    for (int i = 0; i < columns; ++i)
        fNames << connection->ConvertString(engine.sqlite3_column_name(fStatement, i));
}

void TTableCursor::Rewind() {
    if (fStarted) throw EExportDataSetError(QStringLiteral("The rows of a table are read only once"));
}

bool TTableCursor::Next() {
    if (!fStatement) return false;
    fStarted = true;
    const int rc = Engine().sqlite3_step(fStatement);
    if (rc == SQLITE_ROW) return true;
    // The connection's message is raised while the statement still stands;
    // Close finalizes it.
    if (rc != SQLITE_DONE) fConnection->ShowError();
    Engine().sqlite3_finalize(fStatement);
    fStatement = nullptr;
    fAtEnd = true;
    return false;
}

TValue TTableCursor::CurrentValue(int field) const {
    if (!fStatement || field < 0 || field >= FieldCount())
        throw EExportDataSetError(QStringLiteral("No current row"));
    return ColumnValue(*fConnection, fStatement, field);
}

// ---- literals --------------------------------------------------------------------------

namespace {

QString HexLiteral(const QByteArray& bytes) {
    return QStringLiteral("X'") + QString::fromLatin1(bytes.toHex().toUpper()) + QLatin1Char('\'');
}

QString TextLiteral(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// A text literal that keeps every byte: text held as bytes, text with a NUL
// (which would end the literal) and text with a CR (which the shell and any
// line-end conversion of the script drop before an LF) become
// "CAST(X'..' AS TEXT)".
QString TextValueLiteral(const QVariant& data) {
    if (data.typeId() == QMetaType::QByteArray)
        return QStringLiteral("CAST(") + HexLiteral(data.toByteArray()) + QStringLiteral(" AS TEXT)");
    // A text read from bytes that are not UTF-8 holds them as they are.
    const QString text = data.toString();
    if (text.contains(QChar(0)) || text.contains(QLatin1Char('\r')) || HoldsStoredBytes(text))
        return QStringLiteral("CAST(") + HexLiteral(ToStoredUtf8(text)) + QStringLiteral(" AS TEXT)");
    return TextLiteral(text);
}

// The shortest text that reads back as the same double, kept REAL by a "."
// or an exponent. The engine turns a literal beyond the double range into
// an infinity, which is how infinities are written.
QString RealLiteral(double value) {
    if (std::isnan(value)) return QStringLiteral("NULL");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("9e999") : QStringLiteral("-9e999");
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

int StorageClassOf(const TValue& value) {
    if (value.StorageClass() != 0) return value.StorageClass();
    switch (value.Data().typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Bool:
        return SQLITE_INTEGER;
    case QMetaType::Double:
    case QMetaType::Float:
        return SQLITE_FLOAT;
    case QMetaType::QByteArray:
        return SQLITE_BLOB;
    default:
        return SQLITE_TEXT;
    }
}

} // namespace

QString SqlValueLiteral(const TValue& value) {
    if (value.IsNull()) return QStringLiteral("NULL");
    const QVariant& data = value.Data();
    switch (StorageClassOf(value)) {
    case SQLITE_INTEGER:
        return QString::number(data.toLongLong());
    case SQLITE_FLOAT:
        return RealLiteral(data.toDouble());
    case SQLITE_BLOB:
        return HexLiteral(data.toByteArray());
    default:
        break;
    }
    switch (data.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        // A date set in memory, in the text form the other writers give it.
        return TextLiteral(ExportValueText(value));
    default:
        return TextValueLiteral(data);
    }
}

QString SqlBlobLiteral(const TValue& value) {
    if (value.IsNull()) return QStringLiteral("NULL");
    if (StorageClassOf(value) == SQLITE_BLOB || value.Data().typeId() == QMetaType::QByteArray)
        return HexLiteral(value.Data().toByteArray());
    return HexLiteral(ToStoredUtf8(value.Data().toString()));
}

// ---- the writer ----------------------------------------------------------------------

TBkDBGridSQLExport::TBkDBGridSQLExport() = default;

bool TBkDBGridSQLExport::ExportData(QStringList& data) {
    fSqlLines.clear();
    QStringList lines;
    const bool result = ExportRows([&lines](const QString& statement) { lines << statement; });
    fSqlLines = lines;
    if (result) data.append(lines);
    return result;
}

bool TBkDBGridSQLExport::ExportRows(const std::function<void(const QString& statement)>& write) {
    if (!DataSet() || !DataSet()->Active())
        throw EExportDataSetError(QStringLiteral("Dataset or DataSource unassigned"));
    return Build(nullptr, write);
}

bool TBkDBGridSQLExport::BuildDocument() {
    StartText();
    const QString lineEnd = QStringLiteral("\r\n");
    return Build(&Columns(), [&](const QString& statement) {
        CheckEncodable(Encoder(), statement, TableName());
        AddText(statement + lineEnd);
    });
}

bool TBkDBGridSQLExport::Build(const std::vector<TRecordColumn>* columns,
                               const std::function<void(const QString&)>& write) {
    bool result = true;
    // A statement is never written without its table: without a name (none
    // given, the question cancelled or answered blank) nothing is written.
    if (fTableName.trimmed().isEmpty()) {
        QString name = fTableName;
        if (!OnQueryTableName || !OnQueryTableName(name) || name.trimmed().isEmpty()) return false;
        fTableName = name;
    }

    // The fields written: the visible, exportable columns, or every field.
    std::vector<int> fields;
    QStringList names;
    if (columns) {
        for (const TRecordColumn& column : *columns)
            if (column.Visible && column.Exportable && column.Field >= 0) {
                fields.push_back(column.Field);
                names << column.ColumnName;
            }
    } else {
        for (int i = 0; i < DataSet()->FieldCount(); ++i) {
            fields.push_back(i);
            names << DataSet()->FieldName(i);
        }
    }

    // "Insert" and "Into" stay apart by two blanks when the clause is empty.
    QString head = QStringLiteral("Insert %1 Into %2 (")
                       .arg(ConflictClause(fConflictOption), QuoteIdentifier(fTableName));
    const auto count = static_cast<qsizetype>(fields.size());
    for (qsizetype i = 0; i < count; ++i)
        head += QuoteIdentifier(names.at(i)) +
                (i + 1 < count ? QStringLiteral(",") : QStringLiteral(") Values("));

    QString statement;
    const bool walked = WalkRows([&] {
        statement = head;
        for (qsizetype i = 0; i < count; ++i) {
            try {
                const TValue value = DataSet()->CurrentValue(fields[static_cast<size_t>(i)]);
                statement += fForceBlob ? SqlBlobLiteral(value) : SqlValueLiteral(value);
            } catch (const std::exception&) {
                result = false;
                HandleExportError();
            }
            statement += i + 1 < count ? QStringLiteral(",") : QStringLiteral(");");
        }
        write(statement);
    });
    return walked && result;
}
