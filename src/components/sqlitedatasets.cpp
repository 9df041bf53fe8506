#include "components/sqlitedatasets.h"

#include "components/sqlitemonitor.h"
#include "lib/gettext.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

// ---------------------------------------------------------------------------
// Query
// ---------------------------------------------------------------------------

TASQLite3Query::TASQLite3Query(QObject* owner) : TSQLite3CustomDataset(owner) {
    SetAutoCommit(false);
}

void TASQLite3Query::SetSQL(const QStringList& lines) {
    Close();
    fSQL = lines;
    Params().Clear();
    if (!Connection()) {
        if (fSQL.join(u'\n').trimmed().isEmpty())
            throw ESQLiteError(QStringLiteral("no query specified"), -1);
        return; // prepared when the dataset opens
    }
    InitSQL();
    // A statement without parameters is usually opened right away: it keeps
    // its preparation for that. One with parameters waits for their values.
    if (Params().Count() == 0)
        KeepPrepared();
    else
        FinalizePrepared();
}

void TASQLite3Query::InitSQL() {
    const QString text = fSQL.join(u'\n');
    if (text.trimmed().isEmpty()) throw ESQLiteError(QStringLiteral("no query specified"), -1);
    if (TakeKeptPrepared() && text == PreparedSQL()) return;
    SetPrepared(text);
    PrepareDataset();
}

// ---------------------------------------------------------------------------
// Table
// ---------------------------------------------------------------------------

TASQLite3Table::TASQLite3Table(QObject* owner) : TSQLite3CustomDataset(owner) {
    SetRecordLimit(1000);
}

void TASQLite3Table::SetTableName(const QString& value) {
    Close();
    fTableName = value;
    if (Connection()) {
        InitSQL();
        FinalizePrepared();
    } else if (value.isEmpty()) {
        throw ESQLiteError(QStringLiteral("no table specified"), -1);
    }
}

void TASQLite3Table::SetOrderBy(const QString& value) {
    if (value == fOrderBy) return;
    Close();
    fOrderBy = value;
}

void TASQLite3Table::InitSQL() {
    if (fTableName.isEmpty()) throw ESQLiteError(QStringLiteral("no table specified"), -1);
    ResolveRowIdentity();
    QStringList lines{fKeyColumns.isEmpty() && fReadOnlyReason.isEmpty()
                          ? QStringLiteral("select *, %1 as _sqlite_rowid from ").arg(fRowIdName) + fTableName
                          : QStringLiteral("select * from ") + fTableName};
    if (MasterLinkActive()) BuildDetailFilter();
    if (!Filter().isEmpty()) lines << QStringLiteral(" where ") + Filter();
    // An expression list as given: "order by a, b desc".
    if (!fOrderBy.isEmpty()) lines << QStringLiteral(" order by ") + fOrderBy;
    if (RecordLimit() != 0) {
        lines << QStringLiteral(" limit %1").arg(RecordLimit());
        if (RecordOffset() != 0) lines << QStringLiteral(" offset %1").arg(RecordOffset());
    }
    SetSQLLines(lines);
    SetPrepared(lines.join(u'\n'));
    PrepareDataset();
    ReadLargeBlobsByHandle(lines);
}

namespace {
// BLOBs of this size and more are written into the row, and read from it,
// through the engine's BLOB handle, in pieces.
constexpr int kInPlaceBlobSize = 1024 * 1024;
constexpr int kBlobPiece = 1024 * 1024;

// The master table of a schema ("temp" has its own name).
QString MasterTable(const QString& schema) {
    return schema.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("sqlite_temp_master")
               : DoubleQuoted(schema) + QStringLiteral(".sqlite_master");
}

// Columns declared for BLOBs: a type that names BLOB and gives the column the
// engine's BLOB affinity. Elsewhere a large BLOB is rare, and looking for one
// would cost every row of a large fetch.
bool DeclaredForBlobs(const QString& declared) {
    const QString type = declared.toUpper();
    for (const char* other : {"INT", "CHAR", "CLOB", "TEXT"})
        if (type.contains(QLatin1String(other))) return false;
    return type.contains(QLatin1String("BLOB"));
}

// Hands each row of the statement to row, with the text first bound to its
// first parameter when given; false on an engine error.
bool EachRow(TASQLite3DB& db, const QString& sql, const std::function<void(sqlite3_stmt*)>& row,
             const QString* first = nullptr) {
    const TSqliteEngine& engine = Engine();
    sqlite3_stmt* statement = nullptr;
    if (db.PrepareStatement(sql, statement) != SQLITE_OK || !statement) {
        if (statement) engine.sqlite3_finalize(statement);
        return false;
    }
    if (first && engine.sqlite3_bind_text16(statement, 1, first->utf16(), int(first->size() * 2),
                                            SQLITE_TRANSIENT) != SQLITE_OK) {
        engine.sqlite3_finalize(statement);
        return false;
    }
    int rc;
    while ((rc = engine.sqlite3_step(statement)) == SQLITE_ROW)
        row(statement);
    engine.sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
}
} // namespace

namespace {
// One write and what it takes with it, under a savepoint: rolled back to it
// unless released.
class TWriteSavepoint {
public:
    explicit TWriteSavepoint(TASQLite3DB& db) : fDb(db) {
        fDb.SQLite3_ExecSQL(QStringLiteral("savepoint corvale_write"));
    }
    ~TWriteSavepoint() {
        if (fReleased) return;
        // The engine may have ended the transaction itself (a ROLLBACK
        // conflict clause, a full disk): then there is nothing to undo.
        try {
            fDb.SQLite3_ExecSQL(QStringLiteral("rollback to corvale_write"));
            fDb.SQLite3_ExecSQL(QStringLiteral("release corvale_write"));
        } catch (...) {
        }
    }
    TWriteSavepoint(const TWriteSavepoint&) = delete;
    TWriteSavepoint& operator=(const TWriteSavepoint&) = delete;
    void Release() {
        fDb.SQLite3_ExecSQL(QStringLiteral("release corvale_write"));
        fReleased = true;
    }

private:
    TASQLite3DB& fDb;
    bool fReleased = false;
};

// The schema and name of a table reference that is one name, optionally
// after its schema, each bare or quoted ([..], "..", `..`); false for
// anything else.
bool SplitTableReference(const QString& reference, QString& schema, QString& name) {
    QStringList parts;
    qsizetype i = 0;
    const qsizetype n = reference.size();
    auto skipBlanks = [&] {
        while (i < n && reference[i].isSpace())
            ++i;
    };
    for (;;) {
        skipBlanks();
        if (i >= n) return false;
        const QChar open = reference[i];
        QString part;
        if (open == u'[') {
            const qsizetype close = reference.indexOf(u']', i + 1);
            if (close < 0) return false;
            part = reference.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (open == u'"' || open == u'`') {
            ++i;
            for (;;) {
                if (i >= n) return false;
                if (reference[i] == open) {
                    if (i + 1 < n && reference[i + 1] == open) {
                        part += open;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                part += reference[i++];
            }
        } else {
            while (i < n && (reference[i].isLetterOrNumber() || reference[i] == u'_' ||
                             reference[i] == u'$' || reference[i].unicode() >= 0x80))
                part += reference[i++];
            if (part.isEmpty()) return false;
        }
        parts << part;
        skipBlanks();
        if (i >= n) break;
        if (reference[i] != u'.' || parts.size() == 2) return false;
        ++i;
    }
    schema = parts.size() == 2 ? parts.front() : QString();
    name = parts.back();
    return true;
}
} // namespace

void TASQLite3Table::ReadLargeBlobsByHandle(const QStringList& lines) {
    // Only a plain table read with its own rowid, whose rows the BLOB handle
    // finds by that rowid.
    TASQLite3DB* db = Connection();
    sqlite3_stmt* plain = PreparedStatement();
    const TSqliteEngine& engine = Engine();
    fByHandleValues.clear();
    fByHandleRest.clear();
    if (!plain || !db || !engine.HasBlobIO() || !fKeyColumns.isEmpty() || !fReadOnlyReason.isEmpty() ||
        fOriginTable.isEmpty() || lines.isEmpty())
        return;
    // An ORDER BY term that is a column number would sort by the statement's
    // expression in place of the value.
    static const QRegularExpression columnNumber(
        QStringLiteral("(^|,)\\s*[-+]?\\d+\\s*($|,|\\b(asc|desc|collate)\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    if (fOrderBy.contains(columnNumber)) return;
    auto text16 = [](const void* text) {
        return text ? QString::fromUtf16(static_cast<const char16_t*>(text)) : QString();
    };
    const int values = engine.sqlite3_column_count(plain) - 1;
    if (values < 1 ||
        text16(engine.sqlite3_column_name16(plain, values))
                .compare(QLatin1String("_sqlite_rowid"), Qt::CaseInsensitive) != 0 ||
        text16(engine.sqlite3_column_table_name16(plain, values)) != fOriginTable ||
        text16(engine.sqlite3_column_database_name16(plain, values)) != fOriginDatabase)
        return;
    QList<int> candidates;
    QStringList names;
    for (int j = 0; j < values; ++j) {
        names << text16(engine.sqlite3_column_name16(plain, j));
        if (DeclaredForBlobs(text16(engine.sqlite3_column_decltype16(plain, j)))) candidates << j;
    }
    if (candidates.isEmpty()) return;
    // The values are the table's own columns, in its order, and it is an
    // ordinary table.
    QStringList tableColumns, keys;
    QString error;
    if (!db->GetColumns(fOriginDatabase, fOriginTable, tableColumns, keys, error) || tableColumns != names)
        return;
    int ordinary = 0;
    if (!EachRow(
            *db,
            QStringLiteral(
                "select 1 from %1 where type='table' and name=?1 and sql not like 'create virtual%'")
                .arg(MasterTable(fOriginDatabase)),
            [&ordinary](sqlite3_stmt*) { ++ordinary; }, &fOriginTable) ||
        ordinary != 1)
        return;

    TASQLite3DB::TLargeBlobColumns large;
    large.Database = fOriginDatabase.toUtf8();
    large.Table = fOriginTable.toUtf8();
    large.Values = values;
    QStringList columns, left;
    for (int j = 0; j < values; ++j) {
        const QString name = DoubleQuoted(names[j]);
        if (!candidates.contains(j)) {
            columns << name;
            continue;
        }
        // A large BLOB is left out (NULL), and its column beside the rowid
        // says so; the engine then reads neither its bytes nor its length.
        columns << QStringLiteral("case when typeof(%1)='blob' and length(%1)>=%2 then null else %1 end")
                       .arg(name)
                       .arg(kInPlaceBlobSize);
        left << QStringLiteral("typeof(%1)='blob'").arg(name);
        large.Columns.push_back({j, names[j].toUtf8(), values + int(left.size())});
    }
    QStringList fetch = lines;
    const QString rest =
        QStringLiteral(", %1 as _sqlite_rowid, %2").arg(fRowIdName, left.join(QStringLiteral(", ")));
    fetch[0] = QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + rest +
               QStringLiteral(" from ") + fTableName;
    if (FetchLargeBlobsByHandle(fetch.join(u'\n'), std::move(large))) {
        fByHandleValues = columns;
        fByHandleRest = rest;
    }
}

void TASQLite3Table::ResolveRowIdentity() {
    fKeyColumns.clear();
    fKeyIsRowId = false;
    fOriginDatabase.clear();
    fOriginTable.clear();
    fRowIdAliasKnown = false;
    fRowIdAlias.clear();
    fRereadRowId.reset();
    fRowIdName = QStringLiteral("rowid");
    fReadOnlyReason.clear();
    fIsView = false;
    if (fReadOnlyForIdentity) {
        SetReadOnly(false);
        fReadOnlyForIdentity = false;
    }
    TASQLite3DB* db = Connection();
    if (!db || !db->Connected() || !db->DBHandle()) return;
    // The table behind the reference as the caller wrote it: the origin of
    // the columns of "select *". Anything that is not one table keeps the
    // rowid statement (and its error, when the engine has none to give).
    const TSqliteEngine& engine = Engine();
    sqlite3_stmt* probe = nullptr;
    if (db->PrepareStatement(QStringLiteral("select * from ") + fTableName, probe) != SQLITE_OK || !probe) {
        if (probe) engine.sqlite3_finalize(probe);
        return;
    }
    auto text16 = [](const void* text) {
        return text ? QString::fromUtf16(static_cast<const char16_t*>(text)) : QString();
    };
    const QString database = text16(engine.sqlite3_column_database_name16(probe, 0));
    const QString table = text16(engine.sqlite3_column_table_name16(probe, 0));
    bool oneTable = !table.isEmpty();
    const int columns = engine.sqlite3_column_count(probe);
    QStringList names;
    for (int j = 0; j < columns; ++j) {
        names << text16(engine.sqlite3_column_name16(probe, j));
        if (j > 0 && oneTable)
            oneTable = text16(engine.sqlite3_column_database_name16(probe, j)) == database &&
                       text16(engine.sqlite3_column_table_name16(probe, j)) == table;
    }
    engine.sqlite3_finalize(probe);
    // A view's rows are written through its INSTEAD OF triggers; unqualified,
    // the name is looked up in temp before main.
    QString schema, name;
    if (SplitTableReference(fTableName, schema, name)) {
        const QStringList schemas = schema.isEmpty()
                                        ? QStringList{QStringLiteral("temp"), QStringLiteral("main")}
                                        : QStringList{schema};
        for (const QString& s : schemas) {
            int kind = 0; // 1 view, 2 anything else of that name
            EachRow(
                *db,
                QStringLiteral("select type='view' from %1 where name=?1 collate nocase and type in "
                               "('table','view')")
                    .arg(MasterTable(s)),
                [&](sqlite3_stmt* statement) { kind = engine.sqlite3_column_int(statement, 0) ? 1 : 2; },
                &name);
            if (kind == 0) continue;
            fIsView = kind == 1;
            break;
        }
    }
    if (!oneTable) return;
    fOriginDatabase = database;
    fOriginTable = table;
    fKeyColumns = db->GetWithoutRowIdKey(database, table);
    if (!fKeyColumns.isEmpty()) return;
    // A column of the table hides the rowid behind its own name: the rowid
    // is read under a name that no column takes.
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        if (!names.contains(QLatin1String(name), Qt::CaseInsensitive)) {
            fRowIdName = QLatin1String(name);
            return;
        }
    }
    db->GetPrimaryKeys(database, table, fKeyColumns);
    fKeyIsRowId = !fKeyColumns.isEmpty() && RowIdAlias() == fKeyColumns.front();
    if (!fKeyColumns.isEmpty()) return;
    fReadOnlyReason =
        Tr("The columns of %1 take every name of the rowid (rowid, _rowid_ and oid) and it has no "
           "primary key: its rows cannot be told apart, so it is shown read-only.")
            .arg(fTableName);
    if (!ReadOnly()) {
        SetReadOnly(true);
        fReadOnlyForIdentity = true;
    }
}

const QString& TASQLite3Table::RowIdAlias() {
    if (fRowIdAliasKnown) return fRowIdAlias;
    fRowIdAliasKnown = true;
    TASQLite3DB* db = Connection();
    if (fOriginTable.isEmpty() || !db || !db->Connected() || !db->DBHandle()) return fRowIdAlias;
    QStringList keys;
    db->GetPrimaryKeys(fOriginDatabase, fOriginTable, keys);
    if (keys.size() != 1) return fRowIdAlias;
    // Any other primary key of a table with rowid has an index of its own;
    // an INTEGER PRIMARY KEY is the rowid and has none.
    const TSqliteEngine& engine = Engine();
    sqlite3_stmt* indexes = nullptr;
    if (db->PrepareStatement(QStringLiteral("PRAGMA %1.index_list(%2)")
                                 .arg(DoubleQuoted(fOriginDatabase), DoubleQuoted(fOriginTable)),
                             indexes) != SQLITE_OK ||
        !indexes) {
        if (indexes) engine.sqlite3_finalize(indexes);
        return fRowIdAlias;
    }
    int origin = -1;
    for (int c = 0; c < engine.sqlite3_column_count(indexes); ++c)
        if (qstricmp(engine.sqlite3_column_name(indexes, c), "origin") == 0) origin = c;
    bool ownIndex = origin < 0;
    while (!ownIndex && engine.sqlite3_step(indexes) == SQLITE_ROW)
        ownIndex =
            qstricmp(reinterpret_cast<const char*>(engine.sqlite3_column_text(indexes, origin)), "pk") == 0;
    engine.sqlite3_finalize(indexes);
    if (!ownIndex) fRowIdAlias = keys.front();
    return fRowIdAlias;
}

void TASQLite3Table::CheckRowIdentity() const {
    if (!fReadOnlyReason.isEmpty()) throw ESQLiteError(fReadOnlyReason, -1);
}

bool TASQLite3Table::BeginWrite(bool useTransactionType) {
    TASQLite3DB* db = Connection();
    // Inside a transaction the user began, the write joins it.
    if (!AutoCommit() || Engine().sqlite3_get_autocommit(db->DBHandle()) == 0) return false;
    if (useTransactionType)
        db->ExecStartTransaction(TransactionType());
    else
        db->StartTransaction();
    return true;
}

void TASQLite3Table::EndWrite(bool began) {
    if (!began) return;
    try {
        Connection()->Commit();
    } catch (...) {
        try {
            Connection()->RollBack();
        } catch (...) {
        }
        throw;
    }
}

namespace {
// A parameter that binds a value exactly as the engine gave it (same storage
// class), so that it compares equal to the value in the database.
std::unique_ptr<TField> StoredValueParam(const TField& field, const TValue& value) {
    TFieldType type;
    switch (value.StorageClass()) {
    case sclInteger:
        type = ftLargeint;
        break;
    case sclFloat:
        type = ftFloat;
        break;
    case sclText:
        type = ftWideString; // bound as the engine's bytes when it holds them
        break;
    case sclBlob:
        type = ftBlob;
        break;
    default:
        type = field.DataType(); // a value set in memory, written as the field writes it
        break;
    }
    auto param = std::make_unique<TField>(field.FieldName(), type);
    param->SetValue(value);
    return param;
}
} // namespace

std::int64_t TASQLite3Table::RowIdForWrite() const {
    const std::int64_t rowId = CurrentRowId();
    if (rowId == kNoRowId)
        throw ESQLiteError(Tr("The row has no rowid and cannot be written back to %1").arg(fTableName), -1);
    return rowId;
}

QString TASQLite3Table::RowCondition(TFieldList& params, std::vector<std::unique_ptr<TField>>& owned,
                                     bool written, bool* nullKey, bool withValues) const {
    if (nullKey) *nullKey = false;
    auto addParam = [&](std::unique_ptr<TField> param) {
        params.push_back(param.get());
        owned.push_back(std::move(param));
        return QStringLiteral(":%1").arg(params.size() - 1);
    };
    // The other values as the row in memory holds them, each with IS.
    auto valuesOf = [&](const std::vector<TField*>& keyFields) {
        QString conditions;
        if (!withValues) return conditions;
        for (TField* field : FieldList())
            if (field->IsDataField() &&
                std::find(keyFields.begin(), keyFields.end(), field) == keyFields.end())
                conditions += QStringLiteral(" and ") + QuoteIdentifier(field->FieldName()) +
                              QStringLiteral(" IS ") +
                              addParam(StoredValueParam(*field, StoredBytes(*field)));
        return conditions;
    };
    if (fKeyColumns.isEmpty()) {
        auto rowId = std::make_unique<TField>(fRowIdName, ftLargeint);
        rowId->SetAsLargeInt(RowIdForWrite());
        const QString condition = fRowIdName + u'=' + addParam(std::move(rowId));
        return condition + valuesOf({});
    }
    const auto& modified = ModifiedFields();
    auto isModified = [&](TField* field) {
        return std::find(modified.begin(), modified.end(), field) != modified.end();
    };
    auto valueOf = [&](TField* field) {
        std::unique_ptr<TField> param;
        if (written && isModified(field)) {
            param = std::make_unique<TField>(field->FieldName(), field->DataType(), field->Size());
            param->SetValue(field->Value());
        } else if (written && State() == dsInsert) {
            param = std::make_unique<TField>(field->FieldName(), field->DataType());
        } else {
            param = StoredValueParam(*field, StoredBytes(*field));
        }
        return param;
    };
    std::vector<TField*> keyFields;
    bool null = false;
    for (const QString& column : fKeyColumns) {
        TField* field = FindField(column);
        if (!field)
            throw ESQLiteError(Tr("The key column %1 of %2 is not in the dataset").arg(column, fTableName),
                               -1);
        keyFields.push_back(field);
        null = null || valueOf(field)->IsNull();
    }
    if (nullKey) *nullKey = null;
    QStringList conditions;
    if (!null) {
        for (TField* field : keyFields)
            conditions << QuoteIdentifier(field->FieldName()) + u'=' + addParam(valueOf(field));
        return conditions.join(QLatin1String(" and ")) + valuesOf(keyFields);
    }
    // A key with NULL in it does not identify the row ("=" finds none, and
    // other rows may have NULL there too): the row is found by all its
    // values, each with IS, so that NULL finds NULL. An added row by the
    // values it was given.
    for (TField* field : FieldList()) {
        if (!field->IsDataField()) continue;
        const bool key = std::find(keyFields.begin(), keyFields.end(), field) != keyFields.end();
        if (written && State() == dsInsert && !key && !isModified(field)) continue;
        conditions << QuoteIdentifier(field->FieldName()) + QStringLiteral(" IS ") + addParam(valueOf(field));
    }
    return conditions.join(QLatin1String(" and "));
}

QString TASQLite3Table::NothingChanged() const {
    return Tr("No row of %1 was changed: the row is no longer there (another connection may have deleted "
              "it), or a conflict clause or a trigger of the table skipped the change.")
        .arg(fTableName);
}

std::int64_t TASQLite3Table::MatchingRows(const QString& condition, const TFieldList& params) {
    return CountRows(QStringLiteral("select count(*) from %1 where %2").arg(fTableName, condition), params);
}

void TASQLite3Table::CheckOneRow(const QString& condition, const TFieldList& params) {
    const std::int64_t rows = MatchingRows(condition, params);
    if (rows > 1)
        throw ESQLiteError(Tr("%1 rows of %2 hold the same values as this row, whose key has NULL in it: the "
                              "row cannot be told apart from the others, so it is left as it is.")
                               .arg(rows)
                               .arg(fTableName),
                           -1);
}

namespace {
bool IsLargeBytes(const TField& field) {
    const TValue value = field.Value();
    return !value.IsNull() && value.Data().typeId() == QMetaType::QByteArray &&
           value.Data().toByteArray().size() >= kInPlaceBlobSize;
}

} // namespace

bool TASQLite3Table::TakesPartInForeignKeys() {
    // A foreign key refers to a table of its own schema: the tables there
    // that declare one, this one among them when it is a child.
    TASQLite3DB* db = Connection();
    const TSqliteEngine& engine = Engine();
    QStringList declaring;
    if (!EachRow(*db,
                 QStringLiteral("select name from %1 where type='table' and sql like '%references%'")
                     .arg(MasterTable(fOriginDatabase)),
                 [&](sqlite3_stmt* statement) {
                     const void* name = engine.sqlite3_column_text16(statement, 0);
                     if (name) declaring << QString::fromUtf16(static_cast<const char16_t*>(name));
                 }))
        return true;
    bool takesPart = false;
    for (const QString& table : declaring) {
        // Column 2 of each key is the parent table.
        const bool read =
            EachRow(*db,
                    QStringLiteral("pragma %1.foreign_key_list(%2)")
                        .arg(DoubleQuoted(fOriginDatabase), DoubleQuoted(table)),
                    [&](sqlite3_stmt* statement) {
                        const void* parent = engine.sqlite3_column_text16(statement, 2);
                        if (table.compare(fOriginTable, Qt::CaseInsensitive) == 0 ||
                            (parent && QString::fromUtf16(static_cast<const char16_t*>(parent))
                                               .compare(fOriginTable, Qt::CaseInsensitive) == 0))
                            takesPart = true;
                    });
        if (!read || takesPart) return true;
    }
    return false;
}

void TASQLite3Table::HoldWriteLock() {
    if (fOriginTable.isEmpty()) return;
    Connection()->SQLite3_ExecSQL(QStringLiteral("delete from %1.%2 where 0")
                                      .arg(DoubleQuoted(fOriginDatabase), DoubleQuoted(fOriginTable)));
}

std::int64_t TASQLite3Table::TotalChanges() {
    return CountRows(QStringLiteral("select total_changes()"), TFieldList{});
}

std::int64_t TASQLite3Table::ChangedRows(std::int64_t before) {
    return fIsView ? TotalChanges() - before : Connection()->RowsAffected();
}

bool TASQLite3Table::CanWriteBlobsInPlace() {
    // The statement stores zeros of the BLOB's length, and the bytes follow
    // through the engine's BLOB handle: sound only on a plain rowid table
    // where nothing sees the zeros (a trigger, CHECK constraint, index,
    // generated column or enforced foreign key would), and the row keeps its
    // rowid. With foreign keys enforced, the table takes part in none.
    TASQLite3DB* db = Connection();
    const TSqliteEngine& engine = Engine();
    if (!engine.HasBlobIO() || !db || !fKeyColumns.isEmpty() || fOriginTable.isEmpty() ||
        !fReadOnlyReason.isEmpty())
        return false;
    if (CountRows(QStringLiteral("pragma foreign_keys"), TFieldList{}) != 0 && TakesPartInForeignKeys())
        return false;
    const QString master = MasterTable(fOriginDatabase);
    const QString sql =
        QStringLiteral("select sql from %1 where type='table' and name=?1 collate nocase"
                       " and not exists (select 1 from %1 where type in ('index','trigger')"
                       " and tbl_name=?1 collate nocase)"
                       " and not exists (select 1 from sqlite_temp_master where type='trigger'"
                       " and tbl_name=?1 collate nocase)")
            .arg(master);
    sqlite3_stmt* statement = nullptr;
    if (db->PrepareStatement(sql, statement) != SQLITE_OK || !statement) {
        if (statement) engine.sqlite3_finalize(statement);
        return false;
    }
    QString tableSql;
    bool found = false;
    if (engine.sqlite3_bind_text16(statement, 1, fOriginTable.utf16(), int(fOriginTable.size() * 2),
                                   SQLITE_TRANSIENT) == SQLITE_OK &&
        engine.sqlite3_step(statement) == SQLITE_ROW) {
        const void* text = engine.sqlite3_column_text16(statement, 0);
        if (text) {
            tableSql = QString::fromUtf16(static_cast<const char16_t*>(text));
            found = true;
        }
    }
    engine.sqlite3_finalize(statement);
    if (!found) return false;
    static const QRegularExpression unsafe(
        QStringLiteral("^\\s*create\\s+virtual\\b|\\bcheck\\b|\\bgenerated\\b|\\bas\\s*\\(|\\bwithout\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return !tableSql.contains(unsafe);
}

void TASQLite3Table::WriteBlobInPlace(std::int64_t rowId, const TField& field) {
    TASQLite3DB* db = Connection();
    const TSqliteEngine& engine = Engine();
    const QByteArray bytes = field.Value().Data().toByteArray();
    sqlite3_blob* blob = nullptr;
    const int rc = engine.sqlite3_blob_open(db->DBHandle(), fOriginDatabase.toUtf8().constData(),
                                            fOriginTable.toUtf8().constData(),
                                            field.FieldName().toUtf8().constData(), rowId, 1, &blob);
    auto fail = [&]() {
        try {
            db->ShowError();
        } catch (...) {
            if (blob) engine.sqlite3_blob_close(blob);
            throw;
        }
    };
    if (rc != SQLITE_OK || !blob) fail();
    if (engine.sqlite3_blob_bytes(blob) != bytes.size()) {
        engine.sqlite3_blob_close(blob);
        throw ESQLiteError(QStringLiteral("The BLOB handle of %1 has another length").arg(field.FieldName()),
                           -1);
    }
    for (qsizetype at = 0; at < bytes.size(); at += kBlobPiece) {
        const int n = int(std::min<qsizetype>(kBlobPiece, bytes.size() - at));
        if (engine.sqlite3_blob_write(blob, bytes.constData() + at, n, int(at)) != SQLITE_OK) fail();
    }
    if (engine.sqlite3_blob_close(blob) != SQLITE_OK) db->ShowError();
}

void TASQLite3Table::WritePost() {
    if (ReadOnly()) throw ESQLiteError(Tr("Cannot post into a read-only dataset"), -1);
    CheckRowIdentity();
    TASQLite3DB* db = Connection();
    if (!db || !db->Connected()) return;
    fRereadCondition.clear();
    fRereadParams.clear();
    // Only the fields written since the edit began: every other value of the
    // row stays exactly as the database holds it.
    std::vector<TField*> changed;
    for (TField* field : ModifiedFields())
        if (field->IsDataField()) changed.push_back(field);
    if (State() == dsEdit && changed.empty()) return;
    fWrittenInPlace.clear();
    const bool largeChanged =
        std::any_of(changed.begin(), changed.end(), [](TField* f) { return IsLargeBytes(*f); });
    TFieldList fields = FieldList();
    std::vector<std::unique_ptr<TField>> conditionParams;
    bool nullKey = false;
    QString condition;
    if (State() == dsEdit) {
        condition = RowCondition(fields, conditionParams, false, &nullKey, true);
        // An edit of the INTEGER PRIMARY KEY moves the row to another rowid:
        // the row in memory follows it, so that no later write reaches the
        // row that takes the old one.
        fRereadRowId.reset();
        if (fKeyColumns.isEmpty())
            for (TField* field : changed)
                if (field->FieldName().compare(RowIdAlias(), Qt::CaseInsensitive) == 0) {
                    fRereadRowId =
                        std::make_unique<TField>(field->FieldName(), field->DataType(), field->Size());
                    fRereadRowId->SetValue(field->Value());
                }
    }
    // How to find the row afterwards: by its new key values.
    TFieldList rereadParams;
    if (!fKeyColumns.isEmpty())
        fRereadCondition = RowCondition(rereadParams, fRereadParams, true, &fRereadNullKey);

    const bool began = BeginWrite(false);
    try {
        // The statement, and the BLOBs written into the row after it, succeed
        // or fail as one: a write reported as failed leaves nothing behind.
        TWriteSavepoint savepoint(*db);
        // Whether BLOBs may be written in place is decided while the write
        // lock is held: no other connection can change the schema after.
        std::vector<TField*> inPlace;
        if (largeChanged && !fRereadRowId) {
            HoldWriteLock();
            if (CanWriteBlobsInPlace())
                for (TField* field : changed)
                    if (IsLargeBytes(*field)) inPlace.push_back(field);
        }
        // The parameter of a field's value in the statement, or zeros of its
        // length for a BLOB written in place afterwards.
        auto valueOf = [&inPlace](TField* field) {
            if (std::find(inPlace.begin(), inPlace.end(), field) != inPlace.end())
                return QStringLiteral("zeroblob(%1)").arg(field->Value().Data().toByteArray().size());
            return u':' + QString::number(field->Index());
        };
        if (State() == dsEdit) {
            QStringList sets;
            for (TField* field : changed)
                sets << QuoteIdentifier(field->FieldName()) + u'=' + valueOf(field);
            SetSQLLines({QStringLiteral("update ") + fTableName + QStringLiteral(" set "), sets.join(u','),
                         QStringLiteral(" where ") + condition});
        } else {
            // The engine numbers an integer primary key; a WITHOUT ROWID table
            // has none, and its key is written as given.
            const bool autoNumbered = fPrimaryAutoInc && fKeyColumns.isEmpty() && !FieldDefs().empty() &&
                                      FieldDefs().front().DataType == ftLargeint;
            QStringList names, values;
            for (TField* field : changed) {
                if (autoNumbered && field->Index() == 0) continue;
                names << QuoteIdentifier(field->FieldName());
                values << valueOf(field);
            }
            if (names.isEmpty())
                SetSQLLines(
                    {QStringLiteral("insert into ") + fTableName + QStringLiteral(" default values")});
            else
                SetSQLLines({QStringLiteral("insert into ") + fTableName + QStringLiteral(" ("),
                             names.join(u',') + u')', QStringLiteral(" values ("), values.join(u',') + u')'});
        }
        if (nullKey || (State() == dsEdit && fIsView)) CheckOneRow(condition, fields);
        fReloadAfterWrite = WritesMayTouchOtherRows();
        const std::int64_t before = fIsView ? TotalChanges() : 0;
        db->SQLite3_ExecSQL(fSQL.join(u'\n'), &fields);
        // A row that is gone or was changed underneath, or a conflict clause
        // or trigger that skipped the statement: nothing was written, and
        // the row in memory stays.
        if (ChangedRows(before) == 0) {
            if (State() == dsEdit) ExplainNothingChanged(condition, fields);
            throw ESQLiteError(
                Tr("No row was added to %1: a conflict clause or a trigger of the table skipped it.")
                    .arg(fTableName),
                -1);
        }
        if (!inPlace.empty()) {
            const std::int64_t rowId =
                State() == dsInsert ? Engine().sqlite3_last_insert_rowid(db->DBHandle()) : CurrentRowId();
            for (TField* field : inPlace) {
                WriteBlobInPlace(rowId, *field);
                fWrittenInPlace.emplace_back(field->Index(), field->Value().Data().toByteArray());
            }
        }
        if (State() == dsInsert) {
            const std::int64_t rowId = Engine().sqlite3_last_insert_rowid(db->DBHandle());
            SetPostedRowId(fKeyColumns.isEmpty() && !fIsView ? rowId : kNoRowId);
            if (fKeyIsRowId) {
                // The key column is the rowid: the engine's number when the
                // row was added without one.
                fRereadParams.clear();
                auto key = std::make_unique<TField>(fKeyColumns.front(), ftLargeint);
                key->SetAsLargeInt(rowId);
                fRereadParams.push_back(std::move(key));
                fRereadCondition = QuoteIdentifier(fKeyColumns.front()) + QStringLiteral("=:0");
                fRereadNullKey = false;
            }
        }
        savepoint.Release();
        EndWrite(began);
    } catch (...) {
        fRereadCondition.clear();
        fRereadParams.clear();
        fRereadRowId.reset();
        fWrittenInPlace.clear();
        fReloadAfterWrite = false;
        if (began) {
            try {
                db->RollBack();
            } catch (...) {
            }
        }
        ReloadIfChangedUnderneath();
        throw;
    }
}

void TASQLite3Table::AfterPostInMemory() {
    RereadPostedRow();
    // Other rows the write may have changed or deleted, and this one when a
    // trigger moved it: every row as the file holds it.
    if (fReloadAfterWrite) {
        fReloadAfterWrite = false;
        ReloadRows(CurrentRowMatcher());
    }
}

void TASQLite3Table::AfterDeleteInMemory() {
    if (fReloadAfterWrite) {
        fReloadAfterWrite = false;
        ReloadRows(CurrentRowMatcher());
    }
}

std::function<bool(TRowHandle)> TASQLite3Table::CurrentRowMatcher() const {
    TSQLiteRecordset* rows = Recordset();
    if (!rows || !rows->OnRow()) return {};
    if (fKeyColumns.isEmpty()) {
        const std::int64_t rowId = CurrentRowId();
        if (rowId == kNoRowId) return {};
        return [rowId](TRowHandle row) { return TSQLiteRecordset::RowId(row) == rowId; };
    }
    std::vector<std::pair<int, TValue>> key;
    for (const QString& column : fKeyColumns)
        if (TField* field = FindField(column); field && field->FieldNo() > 0)
            key.emplace_back(field->FieldNo() - 1, StoredBytes(*field));
    // The rows read again are in the row store of that moment.
    return [this, key](TRowHandle row) {
        for (const auto& [column, value] : key)
            if (value.IsNull() || !(Recordset()->Bytes(row, column) == value)) return false;
        return true;
    };
}

void TASQLite3Table::ExplainNothingChanged(const QString& condition, const TFieldList& params) {
    // Skipped by a conflict clause or a trigger: the row is there as read.
    if (MatchingRows(condition, params) > 0) throw ESQLiteError(NothingChanged(), -1);
    TFieldList identity;
    std::vector<std::unique_ptr<TField>> owned;
    bool nullKey = false;
    const QString found = RowCondition(identity, owned, false, &nullKey);
    if (nullKey || MatchingRows(found, identity) == 0) throw ESQLiteError(NothingChanged(), -1);
    fChangedUnderneath = true;
    throw ESQLiteError(Tr("The row of %1 was changed in the file since it was read, so it was not written. "
                          "It is shown now as the file holds it.")
                           .arg(fTableName),
                       -1);
}

void TASQLite3Table::ReloadIfChangedUnderneath() {
    if (!fChangedUnderneath) return;
    fChangedUnderneath = false;
    ReloadRows(CurrentRowMatcher());
}

bool TASQLite3Table::WritesMayTouchOtherRows() {
    // INSTEAD OF triggers write whatever they write.
    if (fIsView) return true;
    if (fOriginTable.isEmpty()) return false;
    TASQLite3DB* db = Connection();
    // A REPLACE conflict clause deletes the rows in the way, and a trigger
    // may change any row.
    bool found = false;
    auto any = [&found](sqlite3_stmt*) { found = true; };
    if (!EachRow(*db,
                 QStringLiteral("select 1 from %1 where tbl_name=?1 collate nocase and (type='trigger' or "
                                "(type='table' and sql like '%replace%'))")
                     .arg(MasterTable(fOriginDatabase)),
                 any, &fOriginTable) ||
        !EachRow(*db,
                 QStringLiteral(
                     "select 1 from sqlite_temp_master where type='trigger' and tbl_name=?1 collate nocase"),
                 any, &fOriginTable))
        return true;
    // Foreign-key actions, when the engine enforces them.
    return found ||
           (CountRows(QStringLiteral("pragma foreign_keys"), TFieldList{}) != 0 && TakesPartInForeignKeys());
}

void TASQLite3Table::RereadPostedRow() {
    // What the database made of the row: defaults, the engine's numbering,
    // type affinity, triggers.
    const std::vector<std::pair<int, QByteArray>> written = std::move(fWrittenInPlace);
    fWrittenInPlace.clear();
    if (!Connection() || !Connection()->Connected()) return;
    if (fKeyColumns.isEmpty()) {
        TField rowId(fRowIdName, ftLargeint);
        rowId.SetAsLargeInt(CurrentRowId());
        const std::unique_ptr<TField> moved = std::move(fRereadRowId);
        // A BLOB just written in place is what the row holds, byte for byte:
        // the row read back keeps it rather than loading it again.
        // Large BLOBs come as the table fetched them, through the BLOB handle,
        // and share the bytes the row holds when they did not change.
        QString columns = QStringLiteral("*");
        const TFieldList fields = FieldList();
        const bool byHandle =
            !fByHandleValues.isEmpty() && fByHandleValues.size() == qsizetype(fields.size());
        bool byPosition = !written.empty() || byHandle;
        for (int i = 0; byPosition && i < int(fields.size()); ++i)
            byPosition = fields[std::size_t(i)]->IsDataField() && fields[std::size_t(i)]->Index() == i;
        if (byPosition) {
            QStringList names;
            for (TField* field : fields) {
                const bool kept = std::any_of(written.begin(), written.end(),
                                              [field](const auto& w) { return w.first == field->Index(); });
                names << (kept       ? QStringLiteral("null")
                          : byHandle ? fByHandleValues[field->Index()]
                                     : DoubleQuoted(field->FieldName()));
            }
            columns = names.join(u',');
        }
        const QString rest =
            byPosition && byHandle ? fByHandleRest : QStringLiteral(", %1 as _sqlite_rowid").arg(fRowIdName);
        RereadCurrentRow(
            QStringLiteral("select %1%2 from %3 where %4=:0").arg(columns, rest, fTableName, fRowIdName),
            TFieldList{moved ? moved.get() : &rowId}, true, byPosition ? written : decltype(written){},
            byPosition && byHandle);
        return;
    }
    if (fRereadCondition.isEmpty()) return;
    TFieldList params;
    for (const auto& param : fRereadParams)
        params.push_back(param.get());
    // A key with NULL in it may find another row too: the row in memory
    // then stays as it was posted.
    bool one = true;
    if (fRereadNullKey) {
        try {
            one = MatchingRows(fRereadCondition, params) == 1;
        } catch (const std::exception&) {
            one = false;
        }
    }
    if (one)
        RereadCurrentRow(QStringLiteral("select * from %1 where %2").arg(fTableName, fRereadCondition),
                         params, false);
    fRereadCondition.clear();
    fRereadParams.clear();
}

void TASQLite3Table::WriteDelete() {
    if (ReadOnly()) throw ESQLiteError(Tr("Cannot delete from a read-only dataset"), -1);
    CheckRowIdentity();
    TASQLite3DB* db = Connection();
    if (!db || !db->Connected()) return;
    TFieldList fields;
    std::vector<std::unique_ptr<TField>> conditionParams;
    bool nullKey = false;
    const QString condition = RowCondition(fields, conditionParams, false, &nullKey, true);
    SetSQLLines({QStringLiteral("delete from ") + fTableName + QStringLiteral(" where ") + condition});
    const bool began = BeginWrite(true);
    try {
        TWriteSavepoint savepoint(*db);
        if (nullKey || fIsView) CheckOneRow(condition, fields);
        fReloadAfterWrite = WritesMayTouchOtherRows();
        const std::int64_t before = fIsView ? TotalChanges() : 0;
        db->SQLite3_ExecSQL(fSQL.join(u'\n'), &fields);
        // The row stays in memory when none went from the database.
        if (ChangedRows(before) == 0) ExplainNothingChanged(condition, fields);
        savepoint.Release();
    } catch (...) {
        fReloadAfterWrite = false;
        if (began) {
            try {
                db->RollBack();
            } catch (...) {
            }
        }
        ReloadIfChangedUnderneath();
        throw;
    }
    if (began) {
        try {
            db->Commit();
        } catch (const std::exception&) {
            try {
                db->RollBack();
            } catch (...) {
            }
            throw;
        }
    }
}
