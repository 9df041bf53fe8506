#include "db/sqlinsertexport.h"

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

} // namespace

TTableRows::~TTableRows() = default;

void TTableRows::Close() {
    fActive = false;
    fNames.clear();
    fRows.clear();
}

void TTableRows::Open(TASQLite3DB* connection, const QString& tableReference) {
    Close();
    if (!connection || !connection->Connected() || !connection->DBHandle())
        throw ESQLiteError(Tr("Database is not connected!"), -1);
    if (connection->Running()) throw ESQLiteError(Tr("A statement is running on this database"), -1);
    const TSqliteEngine& engine = Engine();
    sqlite3* handle = connection->DBHandle();
    const QByteArray sql = connection->ConvertString(QStringLiteral("SELECT * FROM ") + tableReference);
    sqlite3_stmt* statement = nullptr;
    if (engine.sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &statement,
                                  nullptr) != SQLITE_OK) {
        if (statement) engine.sqlite3_finalize(statement);
        connection->ShowError();
    }
    struct TFinalize {
        const TSqliteEngine& engine;
        sqlite3_stmt*& statement;
        ~TFinalize() {
            if (statement) engine.sqlite3_finalize(statement);
        }
    } finalize{engine, statement};
    if (!statement) throw ESQLiteError(QStringLiteral("no query specified"), -1);

    const int columns = engine.sqlite3_column_count(statement);
    for (int i = 0; i < columns; ++i)
        fNames << connection->ConvertString(engine.sqlite3_column_name(statement, i));
    int rc;
    while ((rc = engine.sqlite3_step(statement)) == SQLITE_ROW) {
        std::vector<TValue> row;
        row.reserve(static_cast<size_t>(columns));
        for (int i = 0; i < columns; ++i) {
            const int type = engine.sqlite3_column_type(statement, i);
            switch (type) {
            case SQLITE_INTEGER:
                row.emplace_back(QVariant::fromValue<qint64>(engine.sqlite3_column_int64(statement, i)),
                                 type);
                break;
            case SQLITE_FLOAT:
                row.emplace_back(engine.sqlite3_column_double(statement, i), type);
                break;
            case SQLITE_TEXT: {
                const auto* text = reinterpret_cast<const char*>(engine.sqlite3_column_text(statement, i));
                const int bytes = engine.sqlite3_column_bytes(statement, i);
                row.push_back(TextValue(*connection, text, bytes));
                break;
            }
            case SQLITE_BLOB: {
                const void* blob = engine.sqlite3_column_blob(statement, i);
                const int bytes = engine.sqlite3_column_bytes(statement, i);
                row.emplace_back(QByteArray(static_cast<const char*>(blob), bytes), type);
                break;
            }
            default:
                row.push_back(TValue::Null());
                break;
            }
        }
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
    const QString text = data.toString();
    if (text.contains(QChar(0)) || text.contains(QLatin1Char('\r')))
        return QStringLiteral("CAST(") + HexLiteral(text.toUtf8()) + QStringLiteral(" AS TEXT)");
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
        return TextValueLiteral(data);
    }
}

QString SqlBlobLiteral(const TValue& value) {
    if (value.IsNull()) return QStringLiteral("NULL");
    if (StorageClassOf(value) == SQLITE_BLOB || value.Data().typeId() == QMetaType::QByteArray)
        return HexLiteral(value.Data().toByteArray());
    return HexLiteral(value.Data().toString().toUtf8());
}

// ---- the writer ----------------------------------------------------------------------

TBkDBGridSQLExport::TBkDBGridSQLExport() = default;

bool TBkDBGridSQLExport::ReportProgress(std::uint32_t max, std::uint32_t position) {
    bool continueExport = true;
    if (OnProgress) OnProgress(0, max, position, fCaption, continueExport);
    return continueExport;
}

bool TBkDBGridSQLExport::ExportData(QStringList& data) {
    if (!fDataSet || !fDataSet->Active())
        throw EExportDataSetError(QStringLiteral("Dataset or DataSource unassigned"));
    const bool result = BuildDocument();
    if (result) data.append(fSqlLines);
    return result;
}

bool TBkDBGridSQLExport::BuildDocument() {
    fSqlLines.clear();
    bool result = true;
    if (fTableName.trimmed().isEmpty()) {
        QString name = fTableName;
        if (!OnQueryTableName || !OnQueryTableName(name)) name = QStringLiteral("<unknown>");
        fTableName = name;
    }

    // "Insert" and "Into" stay apart by two blanks when the clause is empty.
    QString head = QStringLiteral("Insert %1 Into %2 (")
                       .arg(ConflictClause(fConflictOption), QuoteIdentifier(fTableName));
    const int fields = fDataSet->FieldCount();
    for (int i = 0; i < fields; ++i)
        head += QuoteIdentifier(fDataSet->FieldName(i)) +
                (i + 1 < fields ? QStringLiteral(",") : QStringLiteral(") Values("));

    const int count = fDataSet->RecordCount();
    const auto max = static_cast<std::uint32_t>(count);
    if (!ReportProgress(max, 0)) return false;
    for (int row = 0; row < count; ++row) {
        QString statement = head;
        for (int i = 0; i < fields; ++i) {
            try {
                const TValue value = fDataSet->Value(row, i);
                statement += fForceBlob ? SqlBlobLiteral(value) : SqlValueLiteral(value);
            } catch (const std::exception& e) {
                fLastExceptionMessage = QString::fromUtf8(e.what());
                result = false;
            }
            statement += i + 1 < fields ? QStringLiteral(",") : QStringLiteral(");");
        }
        fSqlLines << statement;
        if (!ReportProgress(max, static_cast<std::uint32_t>(row + 1))) return false;
    }
    if (!ReportProgress(max, max)) return false;
    return result;
}
