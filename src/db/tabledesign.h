// The table designer's state without its window: the records of the column,
// constraint, foreign-key, index and trigger grids and the table's options,
// and how an existing table's CREATE statement and its schema fill them.
//
// Names are kept plain (fully dequoted, trimmed): the generators quote every
// name themselves (tableddl.h). Name lists are lists, not comma text; the
// grids show them with WriteCommaText and read them back with ReadCommaText.
#pragma once

#include "lib/exception.h"

#include <QString>
#include <QStringList>

#include <vector>

class TBkSqlite3DB;

// A failure to load a table into the designer, or to generate its SQL.
class ETableDesignError : public Exception {
public:
    using Exception::Exception;
};

// The words the designer offers. Conflict words of the columns, the
// table-level key and the unique constraints ("" or one of these, in any
// letter case); sort orders; foreign-key actions.
const QStringList& ConflictWords();     // "Rollback", "Abort", "Fail", "Ignore", "Replace"
const QStringList& SortOrderWords();    // "ASC", "DESC"
const QStringList& ForeignKeyActions(); // "NO ACTION", "RESTRICT", "SET NULL", "SET DEFAULT", "CASCADE"

// The names of a column's constraints (CONSTRAINT name before the clause),
// empty for an unnamed one. The grid does not show them; they are kept from
// the stored statement so that a rebuild writes them again.
struct TColumnConstraintNames {
    QString PrimaryKey;
    QString Unique;
    QString NotNull;
    QString Default;
    QString Collate;
    QString Check;

    bool operator==(const TColumnConstraintNames&) const = default;
};

// The column constraints of one row of the columns grid.
struct TColumnConstraintInfo {
    bool bNotNull = false;
    QString NotNullConflict; // "" or a conflict word
    bool bPrimaryKey = false;
    QString PkConflict;
    QString PkOrder; // "", "ASC" or "DESC"
    bool bAutoIncrement = false;
    bool bUnique = false;
    QString UniqueConflict;
    QString DefaultValue; // the DEFAULT value as written (SQL text)
    QString CollateName;  // a collation name
    QString CheckExpr;    // the CHECK expression (SQL text)
    TColumnConstraintNames Names;

    bool operator==(const TColumnConstraintInfo&) const = default;
};

// One row of the columns grid.
struct TOldColumnDef {
    QString szColName;    // the name as typed
    QString szOldColName; // the name in the stored table; empty for a column added here
    QString szType;       // declared type name ("decimal", "unsigned big int")
    QString szLength;     // first type argument as text; empty when absent
    QString szPrecision;  // second type argument as text; empty when absent
    TColumnConstraintInfo Constraint;

    bool operator==(const TOldColumnDef&) const = default;
};

// What a key of a table-level PRIMARY KEY or UNIQUE constraint carries
// beside its column's name: a collation and a sort order. The grids show
// only the names; these are kept from the stored statement.
struct TKeyDetail {
    QString Column;
    QString Collate; // a collation name; empty for none
    QString Order;   // "", "ASC" or "DESC"

    bool operator==(const TKeyDetail&) const = default;
};

// One row of the unique-constraints grid.
struct TUniqueConstraintDef {
    QString Name; // empty for an unnamed constraint
    QStringList Columns;
    QString Conflict;                  // "" or a conflict word
    std::vector<TKeyDetail> Keys = {}; // the columns with a collation or an order

    bool operator==(const TUniqueConstraintDef&) const = default;
};

// One row of the check-constraints grid.
struct TCheckConstraintDef {
    QString Name;
    QString Expression; // SQL text

    bool operator==(const TCheckConstraintDef&) const = default;
};

// One row of the foreign-keys grid. A row with one column becomes that
// column's REFERENCES clause, a row with several a FOREIGN KEY constraint.
struct TForeignKeyRow {
    QStringList Columns;     // the child columns of this table
    QString ForeignTable;    // the parent table
    QStringList ForeignKeys; // the parent columns; empty for the parent's primary key
    QString OnDelete;        // "" or a foreign-key action
    QString OnUpdate;
    bool Deferrable = false;      // DEFERRABLE INITIALLY DEFERRED
    QString Name;                 // CONSTRAINT name; empty for an unnamed key
    bool TableConstraint = false; // written as FOREIGN KEY (...) even for one column

    bool operator==(const TForeignKeyRow&) const = default;
};

// One row of the indexes grid.
struct TOldIndexDef {
    QString szIndexName; // the name as shown
    QString szOldIndex;  // the name as stored; empty for an index added here
    QString szSql;       // its CREATE INDEX statement; empty for an automatic index
    QStringList Columns; // the indexed columns ("On field")
    bool bUnique = false;

    bool operator==(const TOldIndexDef&) const = default;
};

// One trigger of the table: its name, CREATE TRIGGER statement and whether
// it lives in the temp schema.
struct TTriggerItem {
    QString Name;
    QString Sql;
    bool IsTemp = false;

    bool operator==(const TTriggerItem&) const = default;
};

// Everything the designer edits and the generators read.
struct TTableDesign {
    QString TableName;    // the name box, plain
    QString DatabaseName; // the schema the designer works in; empty for main, "Temp" for temp
    bool IsNew = true;
    bool IsTemp = false;                // the Temporary box
    bool WithoutRowId = false;          // the Without RowID box
    QStringList PrimaryKeys;            // the table-level primary key's columns
    QString PkConflict;                 // its conflict word ("Conflict Algorithm")
    QString PkName;                     // its CONSTRAINT name
    bool PkAutoIncrement = false;       // PRIMARY KEY (id AUTOINCREMENT)
    std::vector<TKeyDetail> PkKeys;     // its columns with a collation or an order
    std::vector<TOldColumnDef> Columns; // grid order; rows with an empty name are skipped
    std::vector<TUniqueConstraintDef> Uniques;
    std::vector<TCheckConstraintDef> Checks;
    std::vector<TForeignKeyRow> ForeignKeys;
    std::vector<TOldIndexDef> Indices;
    std::vector<TOldIndexDef> DelIndices; // removed from the grid, never written
    std::vector<TTriggerItem> Triggers;
    QString OldDDL;       // the stored CREATE statement the design was loaded from
    QString OldTableName; // the quoted name as last stored
    QString RandomName;   // the temporary table of the last generated rebuild script

    // The schema the table's statements are qualified with: "temp" for a
    // temporary table, else DatabaseName (empty meaning main).
    QString SchemaForSql() const;
    // The trimmed, non-empty column names in grid order.
    QStringList ColumnNames() const;
};

// "ERROR:can not parse following sql correctly , please report the bug to
// brannock corp.\nSQL:\n" and the statement, translated.
QString CannotParseMessage(const QString& sql);

// Fills a design from a CREATE TABLE statement alone (no indexes, no
// triggers): names fully dequoted, types as declared, the last constraint of
// each kind per column, every constraint name, and whether a foreign key
// was written as a table constraint. Raises ETableDesignError "ERROR:can not
// parse following sql correctly , please report the bug to brannock
// corp.\nSQL:\n..." when the text is no CREATE TABLE statement the parser
// accepts, and a message that names the construct when the statement holds
// one that the design cannot carry (a rebuild would change the table).
void FillTableDesign(const QString& createSql, TTableDesign& design);

// The indexes of the table in the design's schema, in the engine's order:
// name, columns, unique flag and the stored statement (empty for automatic
// indexes). Raises ETableDesignError when the schema cannot be read.
std::vector<TOldIndexDef> LoadIndices(TBkSqlite3DB& database, const QString& databaseName,
                                      const QString& tableName);

// The triggers on the table: from the schema's own master table (main when
// databaseName is empty), then, unless that is temp already, the temp
// triggers on it. The table name is bound as a parameter. Raises
// ETableDesignError when a query fails: a table opened without its triggers
// would lose them when it is rebuilt.
std::vector<TTriggerItem> LoadTriggers(TBkSqlite3DB& database, const QString& databaseName,
                                       const QString& tableName);
// The triggers of one master table only (the temp schema's when temporary).
std::vector<TTriggerItem> LoadTriggers(bool temporary, TBkSqlite3DB& database, const QString& databaseName,
                                       const QString& tableName);

// Opens an existing table: FillTableDesign, then its indexes and triggers;
// not new, OldDDL := createSql, DatabaseName := databaseName, IsTemp for the
// temp schema. An empty createSql gives a new, empty design.
TTableDesign LoadTableDesign(const QString& createSql, TBkSqlite3DB& database, const QString& databaseName);
