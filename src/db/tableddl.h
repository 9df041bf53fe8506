// The SQL the table designer generates from a TTableDesign: the CREATE TABLE
// statement with its column clauses, table constraints and foreign keys, the
// script that creates a new table, and the script that rebuilds an existing
// one through a temporary copy.
//
// Every name is quoted with QuoteIdentifier; types are written as declared
// after a check that they are a type name with an optional (n) or (n,m);
// conflict words, sort orders and foreign-key actions must be words the
// designer offers. Anything else raises ETableDesignError, so no generated
// statement can carry text that changes what it does. DEFAULT values and
// CHECK expressions are SQL the user writes and go in as written.
#pragma once

#include "db/tabledesign.h"

#include <QString>
#include <QStringList>

// Lines end with carriage return and line feed in generated scripts.
inline constexpr char kDdlLineBreak[] = "\r\n";

// The declared type of the column: "type", "type(length)" or
// "type(length,precision)".
QString GetColumnTypeSql(const TOldColumnDef& column);
// The column's definition: quoted name, type and its constraints.
QString GetColumnSql(const TTableDesign& design, const TOldColumnDef& column);

// ", Primary Key([a],[b])" (", CONSTRAINT [n] Primary Key([a] AUTOINCREMENT)")
// with " ON CONFLICT word" when set; empty without a table-level key.
QString GetPrimaryKeySql(const TTableDesign& design);
// " , CONSTRAINT [n] UNIQUE([a],[b]) ON CONFLICT word\r\n" per row.
QString GetUniqueSql(const TTableDesign& design);
// " , CONSTRAINT [n] CHECK(expr)\r\n" per row.
QString GetCheckSql(const TTableDesign& design);
// " , FOREIGN KEY ([a],[b])  REFERENCES [p] ([x],[y]) \r\n" per row that
// is a table constraint (IsTableForeignKey), " , CONSTRAINT [n] FOREIGN
// KEY ..." for a named one.
QString GetForeignSql(const TTableDesign& design);
// " REFERENCES [p] ([x],[y]) On Delete ... On Update ... DEFERRABLE ..."
QString GetReferencesSql(const TForeignKeyRow& row);
// True for a foreign-key row written as a table constraint: several
// columns, or one that was written so.
bool IsTableForeignKey(const TForeignKeyRow& row);
// The references clause of the last foreign-key row with this one column
// that is not a table constraint, after its CONSTRAINT name.
QString GetColumnReferences(const TTableDesign& design, const QString& columnName);

// "Temp_" followed by a random number below 1000000000.
QString NewTempTableName();

// The CREATE TABLE statement under the table's own name, or, with a
// temporary name, under a new name from NewTempTableName, which is stored in
// design.RandomName.
QString GetCreateSql(TTableDesign& design, bool useTempName);
// The CREATE TABLE statement under the given name (not quoted yet).
QString GetCreateSqlAs(const TTableDesign& design, const QString& tableName);

// The name the rowid is copied under when the stored table (OldDDL) and the
// design both have a rowid that is no INTEGER PRIMARY KEY column: "rowid",
// or "_rowid_" or "oid" when a column takes the name; empty when the rowid is
// not copied.
QString RowidCopyAlias(const TTableDesign& design);
// Copies the rows of the stored table into design.RandomName over the
// columns that keep an old name, and the rowid (RowidCopyAlias), with the
// conflict word given ("Abort" when empty) in place of the new definition's
// own clauses: a row that does not fit the new table stops the copy instead
// of being dropped (IGNORE) or replacing another row (REPLACE).
QString GetCopySql(const TTableDesign& design, const QString& conflict = QStringLiteral("Abort"));

// The CREATE INDEX statements with a stored text, each ending with ";" on a
// line of its own, qualified with the design's schema.
QString GetIndicesSql(const TTableDesign& design);
// The CREATE TRIGGER statements, each ending with ";", temp triggers
// qualified with temp and the others with the design's schema.
QString GetTriggersSql(const TTableDesign& design);

// The statements of the script, in order, without their ";": for a new
// table "Begin Transaction", CREATE, indexes, triggers, "Commit
// Transaction"; for an existing table "Begin Transaction", CREATE of a new
// temporary table, the copy, DROP, the rename, indexes, triggers, "Commit
// Transaction". Draws a new temporary name each call.
QStringList GetScriptStatements(TTableDesign& design);
// The script as text: every statement followed by ";" and a line break.
QString GetDDL(TTableDesign& design);
