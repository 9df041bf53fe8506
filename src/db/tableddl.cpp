/*
 * Turns a table design into SQL text, from single column definitions up to the whole script that
 * creates or rebuilds the table. GetScriptStatements drives the rest: a new table is created
 * directly, while an existing one is created under a random name, filled from the old table and
 * renamed once that is dropped. GetCreateSql stores the random name in the design, so it must run
 * before the copy and the rename are built. Option words and data types are checked, and a refused
 * one raises ETableDesignError; default values and check expressions go in as written.
 */
#include "db/tableddl.h"

#include "components/sqlitemonitor.h"
#include "db/nodeobject.h"
#include "db/objectddl.h"
#include "lib/gettext.h"
#include "lib/utils.h"
#include "parser/parserutils.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

const QString kBreak = QString::fromLatin1(kDdlLineBreak);

// A signed decimal or real literal: 10, -1, 10.5, 1e3.
bool IsNumberText(const QString& text) {
    // Also matches ".5" and "5.", but neither an empty text nor a sign alone.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(text).hasMatch();
}

// A type name: words of letters, digits and underscores separated by blanks,
// optionally followed by (n) or (n,m) when the declaration kept its
// arguments in the name.
bool IsTypeText(const QString& text) {
    // The type is written into the statement unquoted, so a text with a quote or a semicolon must
    // not match. "double precision" and "DECIMAL(10,2)" pass, "int; x" does not.
    static const QRegularExpression type(
        QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*(\\s+[\\p{L}_][\\p{L}\\p{N}_]*)*"
                       "(\\s*\\(\\s*[+-]?[0-9.eE+-]+\\s*(,\\s*[+-]?[0-9.eE+-]+\\s*)?\\))?$"));
    // An empty type passes because SQLite lets a column be declared without one.
    return text.isEmpty() || type.match(text).hasMatch();
}

// The word as the designer offers it, checked: empty stays empty; a word
// outside the list raises.
QString CheckedWord(const QString& word, const QStringList& words, const QString& refusal) {
    const QString trimmed = word.trimmed();
    if (trimmed.isEmpty()) return trimmed;
    // The comparison ignores case and the word keeps its own spelling: " desc " comes back as
    // "desc".
    for (const QString& allowed : words)
        if (trimmed.compare(allowed, Qt::CaseInsensitive) == 0) return trimmed;
    throw ETableDesignError(refusal.arg(trimmed));
}

// " CONSTRAINT [name]", or nothing for an unnamed constraint.
QString ConstraintName(const QString& name) {
    return name.trimmed().isEmpty() ? QString()
                                    : QStringLiteral(" CONSTRAINT ") + QuoteIdentifier(name, true);
}

QString Conflict(const QString& word) {
    return CheckedWord(word, ConflictWords(), Tr("%1 is not a conflict clause."));
}

// Each name quoted, joined by plain commas.
QString QuotedNames(const QStringList& names) {
    QStringList quoted;
    // Blank names are left out, so a list of blanks gives an empty text, which GetReferencesSql
    // takes as having no key list.
    for (const QString& name : names)
        if (!name.trimmed().isEmpty()) quoted.append(QuoteIdentifier(name, true));
    return quoted.join(u',');
}

// The key list of a PRIMARY KEY or UNIQUE constraint: each name quoted, with
// the collation and order its detail keeps (matched by name).
QString KeyListSql(const QStringList& names, const std::vector<TKeyDetail>& details) {
    QStringList keys;
    // With names a and b and a detail for b holding NOCASE and DESC, the list is the quoted a,
    // then the quoted b followed by COLLATE NOCASE DESC. SQLite's grammar wants the collation
    // before the order.
    for (const QString& name : names) {
        if (name.trimmed().isEmpty()) continue;
        QString key = QuoteIdentifier(name, true);
        for (const TKeyDetail& detail : details) {
            if (detail.Column.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) != 0) continue;
            if (!detail.Collate.trimmed().isEmpty())
                key += QStringLiteral(" COLLATE ") + QuoteIdentifier(detail.Collate, true);
            const QString order = CheckedWord(detail.Order, SortOrderWords(), Tr("%1 is not a sort order."));
            if (!order.isEmpty()) key += u' ' + order;
            // The first detail that matches the name decides; later ones for the same column are
            // not looked at.
            break;
        }
        keys.append(key);
    }
    return keys.join(u',');
}

QStringList TrimmedNonEmpty(const QStringList& names) {
    QStringList result;
    for (const QString& name : names)
        if (!name.trimmed().isEmpty()) result.append(name.trimmed());
    return result;
}

// The schema that index and trigger statements are qualified with; main
// when the design names none, so that a temp table of the same name is never
// picked instead.
QString StatementSchema(const TTableDesign& design) {
    const QString schema = design.SchemaForSql();
    return schema.isEmpty() ? QStringLiteral("main") : schema;
}

QString WithSchema(const QString& schema, const QString& sql, const QString& object) {
    // ApplySchemaAlias changes the text it is given, so it works on a copy. Its refusal raises
    // here, which keeps a statement without the wanted schema out of the script.
    QString text = sql;
    if (!ApplySchemaAlias(schema, text))
        throw ETableDesignError(
            Tr("The statement of %1 cannot be qualified with the schema %2.").arg(object, schema));
    return text;
}

QString WithSemicolon(const QString& sql) {
    // Semicolons at the end are reduced to one: "x;;" becomes "x;". An empty statement would turn
    // into a lone semicolon, so the callers pass over blank ones first.
    QString text = sql.trimmed();
    while (text.endsWith(u';'))
        text.chop(1);
    return text + u';';
}

bool IsRowidAliasType(const TOldColumnDef& column) {
    // SQLite makes a rowid alias only of the exact type INTEGER. INT, or INTEGER with a length
    // such as INTEGER(8), gives an ordinary column.
    return column.szType.trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0 &&
           column.szLength.trimmed().isEmpty();
}

// True when the design's table has an INTEGER PRIMARY KEY column, the
// engine's alias of the rowid.
bool HasRowidAlias(const TTableDesign& design) {
    const QStringList keys = TrimmedNonEmpty(design.PrimaryKeys);
    for (const TOldColumnDef& column : design.Columns) {
        const QString name = column.szColName.trimmed();
        if (name.isEmpty()) continue;
        // The order matters only in this form: SQLite does not treat a column declared INTEGER
        // PRIMARY KEY DESC as an alias, whereas a key in the table constraint is one even with
        // DESC.
        if (column.Constraint.bPrimaryKey && IsRowidAliasType(column) &&
            column.Constraint.PkOrder.trimmed().compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0)
            return true;
        // A table constraint makes an alias only when its key is a single column; a key over two
        // columns leaves the rowid separate.
        if (keys.size() == 1 && keys.front().compare(name, Qt::CaseInsensitive) == 0 &&
            IsRowidAliasType(column))
            return true;
    }
    return false;
}

} // namespace

QString GetColumnTypeSql(const TOldColumnDef& column) {
    const QString type = column.szType.trimmed();
    const QString length = column.szLength.trimmed();
    const QString precision = column.szPrecision.trimmed();
    if (!IsTypeText(type))
        throw ETableDesignError(
            Tr("The data type of column %1 is not a type name: %2").arg(column.szColName.trimmed(), type));
    // Both numbers are checked before the first return, so a bad precision is refused even when
    // the length is empty and the precision would not be written.
    for (const QString& number : {length, precision})
        if (!number.isEmpty() && !IsNumberText(number))
            throw ETableDesignError(
                Tr("The length of column %1 is not a number: %2").arg(column.szColName.trimmed(), number));
    // DECIMAL with length 10 and precision 2 gives "DECIMAL(10,2)", without the precision
    // "DECIMAL(10)", and without the length plain "DECIMAL".
    if (length.isEmpty()) return type;
    if (precision.isEmpty()) return QStringLiteral("%1(%2)").arg(type, length);
    return QStringLiteral("%1(%2,%3)").arg(type, length, precision);
}

// Appends one clause for each constraint set on the column, putting the constraint's own name
// right before its clause. The lambdas write into the same sql text, so the order of the calls is
// the order of the words.
QString GetColumnSql(const TTableDesign& design, const TOldColumnDef& column) {
    const TColumnConstraintInfo& info = column.Constraint;
    const TColumnConstraintNames& names = info.Names;
    const QString name = column.szColName.trimmed();
    QString sql = QuoteIdentifier(name) + u' ' + GetColumnTypeSql(column);
    auto conflict = [&sql](const QString& word) {
        const QString checked = Conflict(word);
        if (!checked.isEmpty()) sql += QStringLiteral(" ON CONFLICT ") + checked;
    };
    auto named = [&sql](const QString& constraintName) { sql += ConstraintName(constraintName); };
    if (info.bPrimaryKey) {
        named(names.PrimaryKey);
        sql += QStringLiteral(" PRIMARY KEY");
        const QString order = CheckedWord(info.PkOrder, SortOrderWords(), Tr("%1 is not a sort order."));
        if (!order.isEmpty()) sql += u' ' + order;
        // The grammar fixes this sequence: sort order, then ON CONFLICT, then AUTOINCREMENT.
        // Moving one of them gives a statement the engine cannot parse.
        conflict(info.PkConflict);
        if (info.bAutoIncrement) sql += QStringLiteral(" AUTOINCREMENT");
    }
    if (info.bUnique) {
        named(names.Unique);
        sql += QStringLiteral(" UNIQUE");
        conflict(info.UniqueConflict);
    }
    if (info.bNotNull) {
        named(names.NotNull);
        sql += QStringLiteral(" NOT NULL");
        conflict(info.NotNullConflict);
    }
    // The value is not quoted here, so a text default has to bring its own quotes and an
    // expression its own parentheses.
    if (!info.DefaultValue.isEmpty()) {
        named(names.Default);
        sql += QStringLiteral(" DEFAULT ") + info.DefaultValue;
    }
    if (!info.CollateName.trimmed().isEmpty()) {
        named(names.Collate);
        sql += QStringLiteral(" COLLATE ") + QuoteIdentifier(info.CollateName, true);
    }
    if (!info.CheckExpr.isEmpty()) {
        named(names.Check);
        sql += QStringLiteral(" CHECK(%1)").arg(info.CheckExpr);
    }
    // Adds a foreign key that belongs to this column alone; keys in table form are left to
    // GetForeignSql.
    sql += GetColumnReferences(design, name);
    return sql + kBreak;
}

QString GetReferencesSql(const TForeignKeyRow& row) {
    const QString table = QuoteIdentifier(row.ForeignTable, true);
    const QString keys = QuotedNames(row.ForeignKeys);
    // Without a key list, SQLite takes the reference to mean the primary key of the foreign table.
    QString sql = keys.isEmpty() ? QStringLiteral(" REFERENCES %1 ").arg(table)
                                 : QStringLiteral(" REFERENCES %1 (%2)").arg(table, keys);
    // An empty action writes no clause, and the engine then applies its default, NO ACTION.
    const QString onDelete =
        CheckedWord(row.OnDelete, ForeignKeyActions(), Tr("%1 is not a foreign key action."));
    const QString onUpdate =
        CheckedWord(row.OnUpdate, ForeignKeyActions(), Tr("%1 is not a foreign key action."));
    if (!onDelete.isEmpty()) sql += QStringLiteral(" On Delete ") + onDelete;
    if (!onUpdate.isEmpty()) sql += QStringLiteral(" On Update ") + onUpdate;
    if (row.Deferrable) sql += QStringLiteral(" DEFERRABLE INITIALLY DEFERRED ");
    return sql;
}

bool IsTableForeignKey(const TForeignKeyRow& row) {
    // Decides which writer a key goes to: GetColumnReferences skips the rows accepted here and
    // GetForeignSql skips the others, so none is written twice. A column's clause can speak for
    // that column alone, so a key over two or more columns needs the table form.
    return row.TableConstraint || TrimmedNonEmpty(row.Columns).size() > 1;
}

QString GetColumnReferences(const TTableDesign& design, const QString& columnName) {
    QString result;
    for (const TForeignKeyRow& row : design.ForeignKeys) {
        const QStringList columns = TrimmedNonEmpty(row.Columns);
        if (IsTableForeignKey(row) || columns.size() != 1 ||
            columns.front().compare(columnName.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        if (row.ForeignTable.trimmed().isEmpty()) break;
        result = ConstraintName(row.Name) + GetReferencesSql(row);
    }
    return result;
}

QString GetPrimaryKeySql(const TTableDesign& design) {
    const QString keys = KeyListSql(design.PrimaryKeys, design.PkKeys);
    // No usable key name means no clause at all; the key may instead be set on a column, where
    // GetColumnSql writes it.
    if (keys.isEmpty()) return QString();
    // The clause brings its own leading comma because it follows the column list. SQLite expects
    // AUTOINCREMENT inside the parentheses here, while ON CONFLICT comes after them.
    QString sql = QStringLiteral(",%1 Primary Key(%2%3)")
                      .arg(ConstraintName(design.PkName), keys,
                           design.PkAutoIncrement ? QStringLiteral(" AUTOINCREMENT") : QString());
    const QString conflict = Conflict(design.PkConflict);
    if (!conflict.isEmpty()) sql += QStringLiteral(" ON CONFLICT ") + conflict;
    return sql;
}

QString GetUniqueSql(const TTableDesign& design) {
    QString sql;
    for (const TUniqueConstraintDef& unique : design.Uniques) {
        const QString columns = KeyListSql(unique.Columns, unique.Keys);
        // A constraint whose columns are all blank is dropped as a whole, since "UNIQUE()" would
        // not parse.
        if (columns.isEmpty()) continue;
        const QString name = unique.Name.trimmed();
        if (!name.isEmpty())
            sql += QStringLiteral(" , CONSTRAINT %1 UNIQUE(%2)").arg(QuoteIdentifier(name), columns);
        else
            sql += QStringLiteral(" , UNIQUE(%1)").arg(columns);
        const QString conflict = Conflict(unique.Conflict);
        if (!conflict.isEmpty()) sql += QStringLiteral(" ON CONFLICT ") + conflict;
        sql += kBreak;
    }
    return sql;
}

QString GetCheckSql(const TTableDesign& design) {
    QString sql;
    for (const TCheckConstraintDef& check : design.Checks) {
        const QString expression = check.Expression.trimmed();
        // A blank expression gives no clause, because "CHECK()" is a syntax error.
        if (expression.isEmpty()) continue;
        const QString clause = QStringLiteral("CHECK(%1)").arg(expression);
        const QString name = check.Name.trimmed();
        if (!name.isEmpty())
            sql += QStringLiteral(" , CONSTRAINT %1 %2").arg(QuoteIdentifier(name), clause) + kBreak;
        else
            sql += QStringLiteral(" , ") + clause + kBreak;
    }
    return sql;
}

QString GetForeignSql(const TTableDesign& design) {
    QString sql;
    for (const TForeignKeyRow& row : design.ForeignKeys) {
        // Rows lacking either a column or a foreign table are passed over, as the clause cannot be
        // written without both.
        if (!IsTableForeignKey(row) || TrimmedNonEmpty(row.Columns).isEmpty() ||
            row.ForeignTable.trimmed().isEmpty())
            continue;
        sql += QStringLiteral(" ,%1 FOREIGN KEY (%2) %3 ")
                   .arg(ConstraintName(row.Name), QuotedNames(row.Columns), GetReferencesSql(row)) +
               kBreak;
    }
    return sql;
}

QString NewTempTableName() {
    // The number lies between 0 and 999999999. "Temp_" is just part of the name; whether the table
    // is a TEMP table depends on design.IsTemp.
    return QStringLiteral("Temp_") + QString::number(QRandomGenerator::global()->bounded(1000000000));
}

QString GetCreateSqlAs(const TTableDesign& design, const QString& tableName) {
    QStringList columns;
    for (const TOldColumnDef& column : design.Columns)
        if (!column.szColName.trimmed().isEmpty()) columns.append(GetColumnSql(design, column));
    // Each part carries its own leading commas, so parts that are empty leave nothing but blanks
    // between the others.
    const QString constraints =
        QStringLiteral("%1 %2 %3 %4")
            .arg(GetPrimaryKeySql(design), GetUniqueSql(design), GetCheckSql(design), GetForeignSql(design));
    // All the texts are put in by one arg call, so a "%1" within a column's default or check
    // expression is not replaced by a later one.
    return QStringLiteral("Create %1 TABLE %2(%3) %4;")
        .arg(design.IsTemp ? QStringLiteral("TEMP") : QString(),
             QualifiedObjectName(tableName.trimmed(), design.SchemaForSql()),
             kBreak + JoinLines(columns, u',') + constraints + kBreak,
             design.WithoutRowId ? QStringLiteral("Without Rowid") : QString());
}

QString GetCreateSql(TTableDesign& design, bool useTempName) {
    if (!useTempName) return GetCreateSqlAs(design, design.TableName);
    // Each call with useTempName draws a new name and overwrites the last, so a copy statement
    // built earlier would then name a different table.
    design.RandomName = NewTempTableName();
    return GetCreateSqlAs(design, design.RandomName);
}

QString RowidCopyAlias(const TTableDesign& design) {
    // There is no rowid to carry for a new table or one WITHOUT ROWID. With an alias, the rowid is
    // that column's value, and naming it a second time in the copy would be redundant.
    if (design.IsNew || design.WithoutRowId || HasRowidAlias(design)) return QString();
    TTableDesign old;
    try {
        FillTableDesign(design.OldDDL, old);
    } catch (const ETableDesignError&) {
        // When the old statement cannot be read, it is unknown whether the old table has a free
        // rowid, so none is copied.
        return QString();
    }
    if (old.WithoutRowId || HasRowidAlias(old)) return QString();
    // A column named like an alias hides it, and the same word must reach the rowid in both
    // tables, so the names of both count. If either has a column "rowid", "_rowid_" is tried next;
    // with all three taken the result is empty.
    const QStringList names = old.ColumnNames() + design.ColumnNames();
    for (const QString& alias : {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")})
        if (!names.contains(alias, Qt::CaseInsensitive)) return alias;
    return QString();
}

QString GetCopySql(const TTableDesign& design, const QString& conflict) {
    const QString word = Conflict(conflict);
    QStringList targets, sources;
    const QString rowid = RowidCopyAlias(design);
    // Naming the rowid explicitly keeps the row numbers; otherwise the engine would assign new
    // ones to the copied rows.
    if (!rowid.isEmpty()) {
        targets.append(rowid);
        sources.append(rowid);
    }
    for (const TOldColumnDef& column : design.Columns) {
        // A column without an old name is new: it is left out of the copy and its rows get the
        // default. One renamed from a to b puts b among the targets and a among the sources, and
        // since both lists grow together their positions match.
        if (column.szColName.trimmed().isEmpty() || column.szOldColName.trimmed().isEmpty()) continue;
        targets.append(QuoteIdentifier(column.szColName, true));
        sources.append(QuoteIdentifier(column.szOldColName, true));
    }
    const QString schema = design.SchemaForSql();
    // The text has a fixed "Or", so an empty word is replaced by Abort, which is the engine's
    // default behaviour.
    return QStringLiteral("Insert Or %1 Into %2 (%3) %4 Select %5 From %6;")
        .arg(word.isEmpty() ? QStringLiteral("Abort") : word, QualifiedObjectName(design.RandomName, schema),
             JoinLines(targets, u','), kBreak, JoinLines(sources, u','),
             QualifiedObjectName(design.TableName.trimmed(), schema));
}

namespace {

QStringList IndexStatements(const TTableDesign& design) {
    QStringList statements;
    const QString schema = StatementSchema(design);
    // SQLite keeps no statement for the indexes it makes for UNIQUE and PRIMARY KEY, and the new
    // table gets those by itself, so entries without SQL are passed over.
    for (const TOldIndexDef& index : design.Indices)
        if (!index.szSql.trimmed().isEmpty())
            statements.append(WithSchema(schema, WithSemicolon(index.szSql), index.szIndexName));
    return statements;
}

QStringList TriggerStatements(const TTableDesign& design) {
    QStringList statements;
    const QString schema = StatementSchema(design);
    // The semicolon is settled after the schema is applied and only at the end of the text, so
    // those inside the trigger's body stay.
    for (const TTriggerItem& trigger : design.Triggers)
        if (!trigger.Sql.trimmed().isEmpty())
            statements.append(WithSemicolon(TriggerSqlInSchema(trigger, schema)));
    return statements;
}

QString LinesOf(const QStringList& statements) {
    QString text;
    for (const QString& statement : statements)
        text += statement + kBreak;
    return text;
}

} // namespace

QString GetIndicesSql(const TTableDesign& design) {
    return LinesOf(IndexStatements(design));
}

QString GetTriggersSql(const TTableDesign& design) {
    return LinesOf(TriggerStatements(design));
}

QStringList GetScriptStatements(TTableDesign& design) {
    QStringList statements{QStringLiteral("Begin Transaction;")};
    const QString schema = design.SchemaForSql();
    if (design.IsNew) {
        statements.append(GetCreateSql(design, false));
    } else {
        statements.append(GetCreateSql(design, true));
        // Must come after the create, which sets RandomName, and before the drop, while the old
        // rows still exist.
        statements.append(GetCopySql(design));
        // Dropping the table also drops its indexes and triggers. That frees their names, and it
        // is why they are created again below.
        statements.append(
            QStringLiteral("Drop Table %1;").arg(QualifiedObjectName(design.TableName.trimmed(), schema)));
        // The old name is free only after the drop. The new name stands without a schema because
        // RENAME TO accepts a bare name only.
        statements.append(QStringLiteral("Alter Table %1 Rename To %2;")
                              .arg(QualifiedObjectName(design.RandomName, schema),
                                   QuoteIdentifier(design.TableName, true)));
    }
    // These statements name the final table, so they follow the rename.
    statements.append(IndexStatements(design));
    statements.append(TriggerStatements(design));
    statements.append(QStringLiteral("Commit Transaction;"));
    return statements;
}

QString GetDDL(TTableDesign& design) {
    // For an existing table this also replaces design.RandomName, so two calls can give texts with
    // different temporary names.
    return LinesOf(GetScriptStatements(design));
}
