// Saving a table design: a new table is created, an existing one rebuilt
// through a temporary copy, inside SQLite's procedure for schema changes that
// ALTER TABLE cannot make, so that no row of any table is lost:
//   - refused while a transaction is open, and when the stored CREATE
//     statement is no longer the one the design was loaded from;
//   - foreign_keys is turned off and legacy_alter_table on before BEGIN (a
//     DROP with keys on would delete child rows through CASCADE);
//   - BEGIN; CREATE Temp_N; copy the rows (with their rowids where both
//     tables have a rowid of their own) with OR ABORT, and compare the number
//     copied with the old table's: a row that does not fit the new
//     definition (which its clauses would refuse, skip, or replace in
//     part or whole) fails the save, with the number of such rows and,
//     where an IGNORE or REPLACE clause would act, that rows would be
//     dropped or changed; DROP; RENAME;
//     the AUTOINCREMENT counter kept; indexes; triggers;
//   - with keys on, foreign_key_check of the table and of every table that
//     references it: a violation that was not there before rolls back;
//   - COMMIT; both settings restored whatever happens.
#pragma once

#include "db/tabledesign.h"

#include <QString>

#include <cstdint>
#include <functional>

class TBkSqlite3DB;

// Told about every statement the save runs, in order, after it ran: its text,
// the rows it changed, the milliseconds it took and, when it failed, the
// engine's message (the save stops there).
using TStatementLog =
    std::function<void(const QString& sql, int rows, std::int64_t msecs, const QString& error)>;

// Saves the design on the connection (which must be open). True when the
// table was created or rebuilt and committed; then AfterSaved has been run on
// the design, and message is empty, or says which setting of the connection
// could not be set back afterwards. False with the reason in message when
// the save was refused or a statement failed; the database is then as it was
// before. Never raises.
bool SaveTableDesign(TBkSqlite3DB& database, TTableDesign& design, const TStatementLog& log,
                     QString& message);

// What a successful save changes in the design: OldDDL := the CREATE
// statement under the table's own name, not new, DatabaseName "Temp" for a
// temporary table, every named column's old name := its name, OldTableName :=
// the quoted name, every index's old name := its name.
void AfterSaved(TTableDesign& design);
