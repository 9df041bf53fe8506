/*
 * Turns the editors' design records into SQL text; nothing here runs a statement. For indexes,
 * triggers and views, a Create builder and a Drop builder feed a DDL function that puts the script
 * in order. Create uses Name and Drop uses OldName, so renaming an object means dropping the old
 * one and making a new one. GetTriggerItemsSql prepares trigger statements as one text, the form
 * in which GetViewDDL takes them through TriggersSql. Input that a builder rejects raises
 * ETableDesignError, so the caller gets no partial script.
 */
#include "db/objectddl.h"

#include "components/sqlitemonitor.h"
#include "db/nodeobject.h"
#include "db/tableddl.h"
#include "lib/gettext.h"
#include "lib/utils.h"
#include "parser/parserutils.h"

#include <QRegularExpression>

namespace {

const QString kBreak = QString::fromLatin1(kDdlLineBreak);

// A collation or module name as written into a statement: a plain word stays
// bare (NOCASE, fts4), anything else is quoted.
QString NameOrQuoted(const QString& name) {
    // The first character must be a letter or an underscore: fts4 stays bare, while 4fts, my-mod
    // and an empty name go to QuoteIdentifier.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString trimmed = name.trimmed();
    return plain.match(trimmed).hasMatch() ? trimmed : QuoteIdentifier(trimmed);
}

// The word goes into the statement unquoted, so only the entries of SortOrderWords pass, in any
// case. The user's spelling is kept: " desc " gives "desc". An empty order is valid and leaves the
// direction to the engine.
QString SortOrder(const QString& word) {
    const QString trimmed = word.trimmed();
    if (trimmed.isEmpty()) return trimmed;
    for (const QString& allowed : SortOrderWords())
        if (trimmed.compare(allowed, Qt::CaseInsensitive) == 0) return trimmed;
    throw ETableDesignError(Tr("%1 is not a sort order.").arg(trimmed));
}

QString Script(const QStringList& statements) {
    return statements.join(kBreak);
}

} // namespace

bool SameObjectName(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y) continue;
        // The range test must come before the casts to char, which drop the high byte: U+0141
        // would become 0x41 and match "A". Characters beyond ASCII therefore match only through
        // the equality test above.
        if (x >= 0x80 || y >= 0x80 || LowerAsciiChar(char(x)) != LowerAsciiChar(char(y))) return false;
    }
    return true;
}

// ---- index -----------------------------------------------------------------

QString IndexWhereOpt(const QString& where) {
    // The closing break ends a line comment in the text. With "--where 1=1" the semicolon that
    // GetIndexCreateSql appends would otherwise become part of the comment.
    return kBreak + where.trimmed() + kBreak;
}

QString GetIndexColumnsSql(const TIndexDesign& design) {
    QString sql;
    for (const TIndexColumnRow& row : design.Columns) {
        const QString field = row.Field.trimmed();
        // Skipped before the order is checked, so a bad sort order in a row without a field raises
        // nothing.
        if (field.isEmpty()) continue;
        const QString collate = row.Collate.trimmed();
        const QString order = SortOrder(row.Order);
        // An expression key is SQL as the user wrote it, like a WHERE clause.
        const QString key = row.IsExpression ? field : QuoteIdentifier(field);
        // Tests the text built so far, not the row number, so skipped rows leave no stray comma:
        // rows "", a, b give one comma, between a and b.
        if (!sql.isEmpty()) sql += u',';
        sql += kBreak;
        if (!collate.isEmpty())
            sql += QStringLiteral("%1 Collate %2 %3").arg(key, NameOrQuoted(collate), order);
        else
            sql += QStringLiteral("%1 %2").arg(key, order);
    }
    return sql;
}

QString GetIndexCreateSql(const TIndexDesign& design) {
    // The table name carries no schema because SQLite's syntax allows none after On; the index's
    // own qualifier decides the database for both.
    return QStringLiteral("CREATE %1 INDEX %2 On %3 (%4) %5;")
        .arg(design.Unique ? QStringLiteral("Unique") : QString(),
             QualifiedObjectName(design.Name.trimmed(), design.DatabaseName),
             QuoteIdentifier(design.TableName.trimmed()), GetIndexColumnsSql(design),
             IndexWhereOpt(design.Where));
}

QString GetIndexDropSql(const TIndexDesign& design) {
    return QStringLiteral("Drop Index If Exists %1;")
        .arg(QualifiedObjectName(design.OldName, design.DatabaseName));
}

QString GetIndexDDL(const TIndexDesign& design) {
    if (design.VirtualMode) return GetIndexCreateSql(design);
    QStringList statements{QStringLiteral("Begin Transaction;")};
    // The drop has to precede the CREATE, since an index saved under its old name would otherwise
    // collide with itself. The shared transaction lets the drop be undone if the CREATE fails.
    if (!design.IsNew) statements.append(GetIndexDropSql(design));
    statements.append(GetIndexCreateSql(design));
    statements.append(QStringLiteral("Commit Transaction;"));
    return Script(statements);
}

// ---- trigger ---------------------------------------------------------------

QString NewTriggerStatement() {
    // One argument fills both %1 markers, because arg replaces every occurrence of the
    // lowest-numbered marker.
    return QStringLiteral("--when%1begin%1end").arg(kBreak);
}

QString TriggerEventWord(const TTriggerDesign& design) {
    if (design.TargetIsView) return QStringLiteral("INSTEAD OF");
    switch (design.TriggerEvent) {
    case schema::teBefore:
        return QStringLiteral("BEFORE");
    case schema::teAfter:
        return QStringLiteral("AFTER");
    case schema::teInstead:
        return QStringLiteral("INSTEAD OF");
    case schema::teNone:
        // Without a timing word SQLite takes the trigger as BEFORE, so an empty result still makes
        // a complete statement.
        break;
    }
    return QString();
}

QString GetTriggerEventSql(const TTriggerDesign& design) {
    switch (design.DatabaseEvent) {
    case schema::deDelete:
        return QStringLiteral("DELETE");
    case schema::deInsert:
        return QStringLiteral("INSERT");
    case schema::deUpdate:
        return QStringLiteral("UPDATE");
    case schema::deUpdateOf:
        break;
    }
    // Reached only for deUpdateOf; the other events have returned. Columns a and b give "UPDATE OF
    // [a], [b]", the first one preceded by a space instead of a comma.
    QString sql = QStringLiteral("UPDATE OF");
    bool first = true;
    for (const QString& column : design.Columns) {
        sql += (first ? QStringLiteral(" ") : QStringLiteral(", ")) + QuoteIdentifier(column);
        first = false;
    }
    return sql;
}

QString GetTriggerCreateSql(const TTriggerDesign& design) {
    const QString name = design.Name.trimmed();
    // An unqualified target of a temporary trigger is looked up in temp first.
    const bool namedSchema = design.IsTemp && !design.TargetSchema.isEmpty() &&
                             !SameObjectName(design.TargetSchema, QStringLiteral("temp"));
    // The eight values go in with a single arg call, which does not scan inserted text again. A
    // "%1" inside the trigger's action, as in Like '%1', therefore survives; chained arg calls
    // would replace it.
    return QStringLiteral("Create %1 Trigger %2 %3 %4 On %5 %6%7%8;")
        .arg(design.IsTemp ? QStringLiteral("Temp") : QString(),
             design.IsTemp ? QuoteIdentifier(name) : QualifiedObjectName(name, design.DatabaseName),
             TriggerEventWord(design), GetTriggerEventSql(design),
             namedSchema ? QualifiedObjectName(design.Target, design.TargetSchema)
                         : QuoteIdentifier(design.Target),
             design.ForEachRow ? QStringLiteral("FOR EACH ROW") : QString(), kBreak,
             design.Statement.trimmed());
}

QString GetTriggerDropSql(const TTriggerDesign& design) {
    return QStringLiteral("Drop Trigger If Exists %1;")
        .arg(QualifiedObjectName(design.OldName, design.DatabaseName));
}

QString GetTriggerDDL(const TTriggerDesign& design) {
    // A new trigger is one statement, so it needs no transaction; only the drop and CREATE pair of
    // an existing one is wrapped.
    if (design.VirtualMode || design.IsNew) return GetTriggerCreateSql(design);
    return Script({QStringLiteral("Begin Transaction;"), GetTriggerDropSql(design),
                   GetTriggerCreateSql(design), QStringLiteral("Commit Transaction;")});
}

// Works on a copy, so the item keeps its stored text. An ordinary trigger with an empty
// databaseName comes back unchanged.
QString TriggerSqlInSchema(const TTriggerItem& trigger, const QString& databaseName) {
    QString sql = trigger.Sql;
    QString schema = databaseName;
    if (trigger.IsTemp) {
        // A statement with its TEMP word lands in temp already and may not
        // name a schema.
        std::shared_ptr<schema::TTriggerDef> def;
        // A parse failure is not final: def stays empty, the statement is treated as one without a
        // TEMP word, and ApplySchemaAlias below decides whether it can be qualified.
        try {
            def = ParseTriggerDef(sql);
        } catch (const std::exception&) {
        }
        if (def && def->IsTemp()) return sql;
        schema = QStringLiteral("temp");
    }
    if (!schema.isEmpty() && !ApplySchemaAlias(schema, sql))
        throw ETableDesignError(
            Tr("The statement of %1 cannot be qualified with the schema %2.").arg(trigger.Name, schema));
    return sql;
}

QString GetTriggerItemsSql(const std::vector<TTriggerItem>& triggers, const QString& databaseName) {
    QString text;
    for (const TTriggerItem& item : triggers)
        text += TriggerSqlInSchema(item, databaseName) + u';' + kBreak;
    return text;
}

// ---- view ------------------------------------------------------------------

QString ViewColNamesText(const QStringList& names) {
    return WriteCommaText(names);
}

QString GetViewCreateSql(const TViewDesign& design) {
    const QString name = design.Name.trimmed();
    const QString columns = design.ColNames.trimmed();
    QString select = design.SelectSql.trimmed();
    // Without the break, a text such as "select 1 -- all" would swallow the closing semicolon.
    if (EndsInLineComment(select)) select += kBreak;
    // The parentheses are written only around a non-empty list, as an empty pair is a syntax
    // error.
    return QStringLiteral("Create %1 View %2 %3 As %4;")
        .arg(design.IsTemp ? QStringLiteral("Temp") : QString(),
             design.IsTemp ? QuoteIdentifier(name) : QualifiedObjectName(name, design.DatabaseName),
             columns.isEmpty() ? QString() : u'(' + QuoteNameList(columns) + u')', select);
}

QString GetViewDropSql(const TViewDesign& design) {
    return QStringLiteral("Drop View If Exists %1;")
        .arg(QualifiedObjectName(design.OldName, design.DatabaseName));
}

QString GetViewDDL(const TViewDesign& design) {
    QStringList statements{QStringLiteral("Begin Transaction;")};
    if (!design.IsNew) statements.append(GetViewDropSql(design));
    statements.append(GetViewCreateSql(design));
    // SQLite drops a view's triggers along with the view, so they are made again after the CREATE
    // and inside the same transaction.
    QString triggers = design.TriggersSql;
    // GetTriggerItemsSql ends its text with a line break and Script adds another between
    // statements; chopping avoids a blank line. A text of line breaks alone becomes empty and is
    // left out.
    while (triggers.endsWith(u'\n') || triggers.endsWith(u'\r'))
        triggers.chop(1);
    if (!triggers.isEmpty()) statements.append(triggers);
    statements.append(QStringLiteral("Commit Transaction;"));
    return Script(statements);
}

// ---- virtual table ---------------------------------------------------------

QString VirtualArgumentsText(const QString& vtabList) {
    QString text = vtabList.trimmed();
    // Removes one outer pair only: "(a, b(1))" gives "a, b(1)". A text that does not start with a
    // parenthesis, such as "b(1)", keeps its own.
    if (text.startsWith(u'(') && text.endsWith(u')')) text = text.mid(1, text.size() - 2);
    return text.trimmed();
}

// There is no drop here, as the record has no OldName: the script always creates a table. The
// arguments go in unquoted because their syntax belongs to the module.
QString GetVirtualDDL(const TVirtualDesign& design) {
    const QString module = design.ModuleName.trimmed();
    if (module.isEmpty()) throw ETableDesignError(Tr("The virtual table has no module."));
    return Script({QStringLiteral("Begin Transaction;"),
                   QStringLiteral("Create Virtual Table %1 Using %2(%3);")
                       .arg(QualifiedObjectName(design.Name.trimmed(), design.DatabaseName),
                            NameOrQuoted(module), design.Arguments.trimmed()),
                   QStringLiteral("Commit Transaction;")});
}
