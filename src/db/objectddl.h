// The SQL of the index, trigger, view and virtual-table editors, generated
// from plain records of what each editor shows: the CREATE statement, the
// DROP statement of the stored object and the script that saving runs.
//
// Names are kept plain in the records and quoted here with QuoteIdentifier;
// a collation or module name that is a plain word stays bare, any other is
// quoted. Sort orders must be words the editor offers. WHERE clauses,
// trigger actions, SELECT statements and module arguments are SQL the user
// writes and go in as written. Anything that cannot be written safely
// raises ETableDesignError.
#pragma once

#include "db/tabledesign.h"
#include "parser/schema/sqliteclasses.h"

#include <QString>
#include <QStringList>

#include <vector>

// The model of a CREATE statement from the parser's entry routine; raises
// ETableDesignError with CannotParseMessage when it yields none.
template <class Parse> auto ParseObjectDef(Parse parse, const QString& sql) {
    decltype(parse(sql)) def;
    try {
        def = parse(sql.trimmed());
    } catch (const std::exception&) {
        def.reset();
    }
    if (!def) throw ETableDesignError(CannotParseMessage(sql));
    return def;
}

// True when the engine takes the two names for the same object or column:
// ASCII letters match in any case, every other character only itself.
bool SameObjectName(const QString& a, const QString& b);

// ---- index -----------------------------------------------------------------

// One row of the index editor's column grid.
struct TIndexColumnRow {
    QString Field;   // the indexed column; a row without one is left out
    QString Collate; // a collation name or empty
    QString Order;   // "", "ASC" or "DESC"
    // Field is an expression key (lower(b)) written as SQL, not a name.
    bool IsExpression = false;
};

struct TIndexDesign {
    QString Name;      // the name box, plain
    QString TableName; // the selected table, plain
    bool Unique = false;
    std::vector<TIndexColumnRow> Columns;
    QString Where;        // the WHERE frame's text ("--where 1=1" comments out nothing)
    QString DatabaseName; // empty for main, an attached alias, or "Temp"
    QString OldName;      // the stored name, plain; empty for a new index
    bool IsNew = true;
    bool VirtualMode = false; // inside the table designer: the CREATE statement alone
};

// A line break, the trimmed WHERE text and a line break.
QString IndexWhereOpt(const QString& where);
// "\r\n[a] Collate NOCASE DESC,\r\n[b] " for the rows in order.
QString GetIndexColumnsSql(const TIndexDesign& design);
// "CREATE Unique INDEX MAIN.[i] On [t] (<columns>) <where opt>;"
QString GetIndexCreateSql(const TIndexDesign& design);
// "Drop Index If Exists MAIN.[old];"
QString GetIndexDropSql(const TIndexDesign& design);
// In virtual mode the CREATE statement; otherwise "Begin Transaction;", the
// DROP statement of an existing index, the CREATE statement and "Commit
// Transaction;", each on its own line.
QString GetIndexDDL(const TIndexDesign& design);

// ---- trigger ---------------------------------------------------------------

struct TTriggerDesign {
    QString Name; // the name box, plain
    bool IsTemp = false;
    schema::TTriggerEvent TriggerEvent = schema::teNone;
    schema::TDatabaseEvent DatabaseEvent = schema::deDelete;
    QStringList Columns; // the checked UPDATE OF columns, in list order
    QString Target;      // the table or view, plain
    // The schema the target lives in ("main", "temp", an alias); empty when
    // unknown. A temporary trigger names it when it is not temp.
    QString TargetSchema;
    bool TargetIsView = false; // a view's trigger is always INSTEAD OF
    bool ForEachRow = false;
    QString Statement;    // the action: the optional WHEN clause and BEGIN ... END
    QString DatabaseName; // empty for main, an attached alias, or "Temp"
    QString OldName;      // the stored name, plain; empty for a new trigger
    bool IsNew = true;
    bool VirtualMode = false;
};

// The action a new trigger starts with: --when, begin, end on three lines.
QString NewTriggerStatement();
// The timing word: "", "BEFORE", "AFTER", "INSTEAD OF" (always INSTEAD OF
// for a view).
QString TriggerEventWord(const TTriggerDesign& design);
// "DELETE", "INSERT", "UPDATE", or "UPDATE OF [a], [b]".
QString GetTriggerEventSql(const TTriggerDesign& design);
// "Create <Temp> Trigger <name> <timing> <event> On [target] <FOR EACH ROW>\r\n<action>;"
// A temporary trigger's name is never qualified; its target is, when it lives
// outside temp, so that no temporary table of the same name takes its place.
QString GetTriggerCreateSql(const TTriggerDesign& design);
// "Drop Trigger If Exists MAIN.[old];"
QString GetTriggerDropSql(const TTriggerDesign& design);
// An existing trigger outside virtual mode: "Begin Transaction;", DROP,
// CREATE, "Commit Transaction;" on their own lines. A new trigger or one in
// virtual mode: the CREATE statement alone.
QString GetTriggerDDL(const TTriggerDesign& design);

// The statement of a trigger as it is made again in its own schema: a
// temporary one in temp (a statement without its TEMP word, as the engine
// stores it, is qualified with temp), any other one in the schema given, when
// one is given (ApplySchemaAlias). One that cannot be qualified raises
// ETableDesignError, since unqualified it would be created elsewhere.
QString TriggerSqlInSchema(const TTriggerItem& trigger, const QString& databaseName);
// The statements of the triggers tab (TriggerSqlInSchema), each followed by
// ";" on a line of its own.
QString GetTriggerItemsSql(const std::vector<TTriggerItem>& triggers, const QString& databaseName);

// ---- view ------------------------------------------------------------------

struct TViewDesign {
    QString Name; // the name box, plain
    bool IsTemp = false;
    QString ColNames;     // comma text of the column names; may be empty
    QString SelectSql;    // the SELECT statement
    QString DatabaseName; // empty for main, an attached alias, or "Temp"
    QString OldName;      // the stored name, plain; empty for a new view
    bool IsNew = true;
    QString TriggersSql; // the triggers tab's statements (GetTriggerItemsSql)
};

// The parsed column names as comma text for the column-names box.
QString ViewColNamesText(const QStringList& names);
// "Create <Temp> View <name> ([a],[b]) As <select>;" A temporary view's name
// is never qualified: the engine refuses a temporary name in main. A SELECT
// text that ends in a line comment gets a line break before the semicolon.
QString GetViewCreateSql(const TViewDesign& design);
// "Drop View If Exists MAIN.[old];"
QString GetViewDropSql(const TViewDesign& design);
// "Begin Transaction;", the DROP of an existing view, the CREATE statement,
// the triggers, "Commit Transaction;", each on its own line.
QString GetViewDDL(const TViewDesign& design);

// ---- virtual table ---------------------------------------------------------

struct TVirtualDesign {
    QString Name;         // plain
    QString ModuleName;   // "fts4", "rtree", or a module of a loaded extension
    QString Arguments;    // the module arguments as written, without parentheses
    QString DatabaseName; // empty for main or an attached alias
};

// The module arguments of a parsed statement: the text without the
// parentheses the parser keeps around it.
QString VirtualArgumentsText(const QString& vtabList);
// "Begin Transaction;", "Create Virtual Table MAIN.[t] Using fts4(a, b);",
// "Commit Transaction;" on their own lines.
QString GetVirtualDDL(const TVirtualDesign& design);
