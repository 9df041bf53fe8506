/*
 * Turns a stored CREATE TABLE statement, plus what the engine reports about the table's indexes
 * and triggers, into the plain records the designer edits. LoadTableDesign drives it:
 * FillTableDesign parses the text and copies columns, keys and constraints, and the table name
 * found there is what LoadIndices and LoadTriggers then query for. Helpers in between turn the
 * parser's enum values into words by position in the shared word lists. A statement that cannot be
 * parsed, or that holds something the records have no place for, ends the load with
 * ETableDesignError.
 */
#include "db/tabledesign.h"

#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "db/tablequery.h"
#include "lib/gettext.h"
#include "parser/parserutils.h"

using namespace schema;

// The order is part of the contract: ConflictWord uses the enum value less one as the index, so
// value 1 gives "Rollback" and value 5 "Replace". Reordering the list would silently change the
// conflict clauses of loaded tables.
const QStringList& ConflictWords() {
    static const QStringList words{QStringLiteral("Rollback"), QStringLiteral("Abort"),
                                   QStringLiteral("Fail"), QStringLiteral("Ignore"),
                                   QStringLiteral("Replace")};
    return words;
}

// Indexed like the conflict words, one below the enum value: 1 gives "ASC" and 2 "DESC".
const QStringList& SortOrderWords() {
    static const QStringList words{QStringLiteral("ASC"), QStringLiteral("DESC")};
    return words;
}

// Unlike the other two lists this one is indexed by the enum value itself, without an offset, so
// value 0 gives "NO ACTION".
const QStringList& ForeignKeyActions() {
    static const QStringList words{QStringLiteral("NO ACTION"), QStringLiteral("RESTRICT"),
                                   QStringLiteral("SET NULL"), QStringLiteral("SET DEFAULT"),
                                   QStringLiteral("CASCADE")};
    return words;
}

QString TTableDesign::SchemaForSql() const {
    return IsTemp ? QStringLiteral("temp") : DatabaseName;
}

// Positions here need not match positions in Columns, because blank rows drop out: rows "a", "",
// "b" give a list where "b" is at 1, while its row is at 2. Duplicate names are kept.
QStringList TTableDesign::ColumnNames() const {
    QStringList names;
    for (const TOldColumnDef& column : Columns) {
        const QString name = column.szColName.trimmed();
        if (!name.isEmpty()) names.append(name);
    }
    return names;
}

namespace {

// An empty string stands for no conflict clause. value() also returns an empty string for an index
// outside the list, where operator[] would be invalid.
QString ConflictWord(TConflictAlgorithm conflict) {
    return conflict == caNone ? QString() : ConflictWords().value(static_cast<int>(conflict) - 1);
}

QString SortOrderWord(TSortOrder order) {
    return order == soNone ? QString() : SortOrderWords().value(static_cast<int>(order) - 1);
}

// The parser's lists are shared pointers that may be null; a null one counts as an empty list.
QStringList ListOf(const TStringListRef& list) {
    return list ? *list : QStringList();
}

// The old and the new name start out equal, which marks the column as stored and not yet renamed.
// A size or precision of -1 means absent: decimal(10,2) gives "10" and "2", decimal(10) gives "10"
// and an empty precision.
void FillColumn(const TColumnDef& def, TOldColumnDef& column) {
    column.szColName = def.ColumnName();
    column.szOldColName = def.ColumnName();
    column.szType = def.ColumnType();
    if (def.TypeSize() != -1) {
        column.szLength = QString::number(def.TypeSize());
        if (def.TypePrecision() != -1) column.szPrecision = QString::number(def.TypePrecision());
    }
    TColumnConstraintInfo& info = column.Constraint;
    if (auto c = def.FindLastConstraint(ctNotNull)) {
        info.bNotNull = true;
        info.NotNullConflict = ConflictWord(c->Conflict());
    }
    if (auto c = def.FindLastConstraint(ctPrimary)) {
        info.bPrimaryKey = true;
        info.PkConflict = ConflictWord(c->Conflict());
        info.bAutoIncrement = c->AutoIncre();
        info.PkOrder = SortOrderWord(c->Order());
    }
    if (auto c = def.FindLastConstraint(ctUnique)) {
        info.bUnique = true;
        info.UniqueConflict = ConflictWord(c->Conflict());
    }
    // Taking the last CHECK loses nothing, since CheckCarried has already refused a column with
    // two.
    if (auto c = def.FindLastConstraint(ctDefault)) info.DefaultValue = c->Value();
    if (auto c = def.FindLastConstraint(ctCollate)) info.CollateName = c->Collate();
    if (auto c = def.FindLastConstraint(ctCheck)) info.CheckExpr = c->Expression();
    TColumnConstraintNames& names = info.Names;
    // Each name is read from the same last constraint that supplied the values above, so name and
    // clause stay together. A REFERENCES name is not in this table; PlaceForeignKeys stores it in
    // the foreign-key row.
    const std::pair<TConstraintType, QString*> named[] = {
        {ctPrimary, &names.PrimaryKey}, {ctUnique, &names.Unique},   {ctNotNull, &names.NotNull},
        {ctDefault, &names.Default},    {ctCollate, &names.Collate}, {ctCheck, &names.Check}};
    for (const auto& [type, name] : named)
        if (auto c = def.FindLastConstraint(type)) *name = c->Name();
}

// The keys of a PRIMARY KEY or UNIQUE table constraint that carry more than
// a name. An expression key (which the engine refuses in these constraints)
// cannot be carried.
std::vector<TKeyDetail> KeyDetails(const TConstraintDef& c) {
    std::vector<TKeyDetail> details;
    if (!c.Keys()) return details;
    for (const auto& key : *c.Keys()) {
        if (key->IsExpression())
            throw ETableDesignError(
                Tr("The table designer cannot keep the key %1: it is an expression.").arg(key->Expression()));
        // A key with only a name is skipped because the constraint's column list already holds it.
        // For PRIMARY KEY(a, b DESC) the result is a single entry, for b with "DESC".
        if (!key->Collate().isEmpty() || key->Order() != soNone)
            details.push_back({key->Column(), key->Collate(), SortOrderWord(key->Order())});
    }
    return details;
}

int CountConstraints(const TColumnDef& def, TConstraintType type) {
    int count = 0;
    for (int i = 0; i < def.ConstraintCount(); ++i)
        if (def.Constraint(i)->ConstraintType() == type) ++count;
    return count;
}

// Refuses what the design would lose: a rebuild must not change the table
// without the user's word.
void CheckCarried(const TTableDef& table) {
    // All CHECK clauses of a column apply together, so keeping just the last would loosen the
    // table. A second REFERENCES would also upset PlaceForeignKeys, which counts one key per
    // column.
    for (int i = 0; i < table.ColCount(); ++i) {
        const TColumnDef& column = *table.Column(i);
        if (CountConstraints(column, ctCheck) > 1)
            throw ETableDesignError(Tr("The table designer cannot keep the column %1: it has more than one "
                                       "CHECK constraint.")
                                        .arg(column.ColumnName()));
        if (CountConstraints(column, ctForeign) > 1)
            throw ETableDesignError(Tr("The table designer cannot keep the column %1: it has more than one "
                                       "REFERENCES clause.")
                                        .arg(column.ColumnName()));
    }
}

// Where each foreign key of the model was written: the model lists the keys
// of the column definitions first, in column order, then those of the table
// constraints. Fills the rows' names and places; false when the model's keys
// do not pair up that way.
bool PlaceForeignKeys(const TTableDef& table, std::vector<TForeignKeyRow>& rows) {
    // One index runs through both loops, so the order of the loops is what pairs a row with its
    // source. With a REFERENCES on column b and a FOREIGN KEY(a,c) constraint, rows[0] gets the
    // name from b and false, rows[1] the constraint's name and true.
    std::size_t next = 0;
    for (int i = 0; i < table.ColCount(); ++i) {
        const auto c = table.Column(i)->FindLastConstraint(ctForeign);
        if (!c) continue;
        if (next >= rows.size()) return false;
        rows[next].Name = c->Name();
        rows[next++].TableConstraint = false;
    }
    for (int i = 0; i < table.ConstraintCount(); ++i) {
        const auto c = table.Constraint(i);
        if (c->ConstraintType() != ctForeign) continue;
        if (next >= rows.size()) return false;
        rows[next].Name = c->Name();
        rows[next++].TableConstraint = true;
    }
    // Rows left over are as much a mismatch as too few: some key would keep a default name and
    // place.
    return next == rows.size();
}

} // namespace

QString CannotParseMessage(const QString& sql) {
    // The two %s: a line break, then a line break and the statement.
    QString message =
        Tr("ERROR:can not parse following sql correctly , please report the bug to brannock corp.%sSQL:%s");
    // The markers are replaced one after the other, and the statement goes in last, so a "%s"
    // inside the SQL is never taken for a marker. A translation that lacks a marker is left as it
    // is there.
    const qsizetype first = message.indexOf(QLatin1String("%s"));
    if (first >= 0) message.replace(first, 2, QStringLiteral("\n"));
    const qsizetype second = message.indexOf(QLatin1String("%s"));
    if (second >= 0) message.replace(second, 2, u'\n' + sql);
    return message;
}

void FillTableDesign(const QString& createSql, TTableDesign& design) {
    std::shared_ptr<TTableDef> table;
    try {
        // A parser exception and a null result are treated alike: both end in the same message,
        // which quotes the statement untrimmed.
        table = ParseTableDef(createSql.trimmed());
    } catch (const std::exception&) {
        table.reset();
    }
    if (!table) throw ETableDesignError(CannotParseMessage(createSql));
    // Runs before the design is touched, so a refusal here leaves it as it was. KeyDetails and
    // PlaceForeignKeys can still throw later, when the design is partly filled.
    CheckCarried(*table);
    design.TableName = table->TableName();
    design.OldTableName = QuoteIdentifier(design.TableName);
    design.WithoutRowId = table->WithoutRowId();
    design.Columns.clear();
    for (int i = 0; i < table->ColCount(); ++i) {
        TOldColumnDef column;
        FillColumn(*table->Column(i), column);
        design.Columns.push_back(std::move(column));
    }
    design.Uniques.clear();
    design.Checks.clear();
    for (int i = 0; i < table->ConstraintCount(); ++i) {
        const auto c = table->Constraint(i);
        if (c->ConstraintType() == ctUnique)
            design.Uniques.push_back(
                {c->Name(), ListOf(c->ColList()), ConflictWord(c->Conflict()), KeyDetails(*c)});
        else if (c->ConstraintType() == ctCheck)
            design.Checks.push_back({c->Name(), c->Expression()});
    }
    // Cleared outside the if, so that a table without a table-level key does not keep the key of a
    // design filled earlier.
    design.PrimaryKeys.clear();
    design.PkConflict.clear();
    design.PkName.clear();
    design.PkAutoIncrement = false;
    design.PkKeys.clear();
    if (const auto pk = table->FindConstraint(ctPrimary)) {
        design.PkKeys = KeyDetails(*pk);
        design.PrimaryKeys = ListOf(pk->ColList());
        design.PkConflict = ConflictWord(pk->Conflict());
        design.PkName = pk->Name();
        design.PkAutoIncrement = pk->AutoIncre();
    }
    design.ForeignKeys.clear();
    for (int i = 0; i < table->ForeignKeyCount(); ++i) {
        const auto fk = table->ForeignKey(i);
        TForeignKeyRow row;
        row.Columns = ListOf(fk->IdxList());
        // The model keeps the parent as written; the design holds plain names.
        row.ForeignTable = DequoteIdentifier(fk->Parent());
        row.ForeignKeys = ListOf(fk->ParentIdxList());
        row.OnDelete = ForeignKeyActions().value(static_cast<int>(fk->OnDelete()));
        row.OnUpdate = ForeignKeyActions().value(static_cast<int>(fk->OnUpdate()));
        row.Deferrable = fk->Deferred();
        design.ForeignKeys.push_back(std::move(row));
    }
    // Needs the complete row list in the model's order, hence after the loop.
    if (!PlaceForeignKeys(*table, design.ForeignKeys)) throw ETableDesignError(CannotParseMessage(createSql));
}

std::vector<TOldIndexDef> LoadIndices(TBkSqlite3DB& database, const QString& databaseName,
                                      const QString& tableName) {
    const QString schema = PragmaSchemaSql(databaseName);
    std::vector<TOldIndexDef> indices;
    const TStatementResult list = RunStatement(
        database, QStringLiteral("PRAGMA %1index_list(%2)").arg(schema, QuoteIdentifier(tableName)));
    // index_list reports the newest index first; the designer lists them in
    // the order they were made.
    for (auto it = list.Rows.rbegin(); it != list.Rows.rend(); ++it) {
        const QVariantList& row = *it;
        if (row.size() < 3) continue;
        TOldIndexDef index;
        index.szIndexName = row[1].toString();
        index.szOldIndex = index.szIndexName;
        index.bUnique = row[2].toLongLong() != 0;
        const TStatementResult info = RunStatement(
            database,
            QStringLiteral("PRAGMA %1index_info(%2)").arg(schema, QuoteIdentifier(index.szIndexName)));
        // The third field is the column name; it is NULL for an expression key and becomes an
        // empty string, which keeps the key's position for the step below.
        for (const QVariantList& column : info.Rows)
            if (column.size() >= 3) index.Columns.append(column[2].toString());
        const TStatementResult sql =
            RunStatement(database,
                         QStringLiteral("SELECT sql FROM %1 WHERE type='index' AND name=?")
                             .arg(MasterTableSql(databaseName)),
                         {index.szIndexName});
        // An automatic index has NULL as its stored text, which leaves szSql empty.
        if (!sql.Rows.empty() && !sql.Rows.front().isEmpty()) index.szSql = sql.Rows.front()[0].toString();
        // The engine names no column for an expression key: the statement
        // says what it is.
        if (index.Columns.contains(QString()) && !index.szSql.isEmpty()) {
            std::shared_ptr<TIndexDef> def;
            // A statement the parser rejects does not stop the load; the index just keeps its
            // empty names.
            try {
                def = ParseIndexDef(index.szSql);
            } catch (const std::exception&) {
            }
            // Names are matched by position, so the counts must agree. An index on (a, lower(b))
            // arrives as "a", "" and leaves as "a", "lower(b)".
            if (def && def->ColCount() == index.Columns.size())
                for (int i = 0; i < def->ColCount(); ++i)
                    if (const auto key = def->Column(i); key->IsExpression())
                        index.Columns[i] = key->Expression();
        }
        indices.push_back(std::move(index));
    }
    return indices;
}

std::vector<TTriggerItem> LoadTriggers(bool temporary, TBkSqlite3DB& database, const QString& databaseName,
                                       const QString& tableName) {
    // With temporary set, databaseName plays no part in choosing the master table.
    const QString master = MasterTableSql(temporary ? QStringLiteral("Temp") : databaseName);
    // The engine ignores letter case in table names, so tbl_name may be spelled differently from
    // the name in the CREATE TABLE text; NOCASE still finds the trigger.
    const TStatementResult result = RunStatement(
        database,
        QStringLiteral(
            "SELECT name, sql FROM %1 WHERE type='trigger' AND tbl_name=? COLLATE NOCASE ORDER BY rowid")
            .arg(master),
        {tableName});
    std::vector<TTriggerItem> triggers;
    for (const QVariantList& row : result.Rows)
        if (row.size() >= 2) triggers.push_back({row[0].toString(), row[1].toString(), temporary});
    return triggers;
}

std::vector<TTriggerItem> LoadTriggers(TBkSqlite3DB& database, const QString& databaseName,
                                       const QString& tableName) {
    const bool temp = TBkSqlite3DB::IsTempObj(databaseName);
    std::vector<TTriggerItem> triggers = LoadTriggers(temp, database, databaseName, tableName);
    // For a temp table the first query has already read the temp master, and a second would list
    // each trigger twice.
    if (!temp) {
        std::vector<TTriggerItem> more = LoadTriggers(true, database, databaseName, tableName);
        triggers.insert(triggers.end(), more.begin(), more.end());
    }
    return triggers;
}

TTableDesign LoadTableDesign(const QString& createSql, TBkSqlite3DB& database, const QString& databaseName) {
    TTableDesign design;
    design.DatabaseName = databaseName;
    design.IsTemp = TBkSqlite3DB::IsTempObj(databaseName);
    // Returns with IsNew still true, but with the schema already set.
    if (createSql.trimmed().isEmpty()) return design;
    FillTableDesign(createSql, design);
    // The table name comes from the parsed statement, so both loads must follow FillTableDesign.
    design.Indices = LoadIndices(database, databaseName, design.TableName);
    design.Triggers = LoadTriggers(database, databaseName, design.TableName);
    design.OldDDL = createSql;
    design.IsNew = false;
    return design;
}
