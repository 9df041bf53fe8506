// The small result-reading queries of the explorer's verbs: integrity check,
// WAL checkpoint and the column list of a table or view. Each runs one
// statement on the connection's engine handle and reads its result.
#pragma once

#include <QString>
#include <QStringList>

class TBkSqlite3DB;

// PRAGMA integrity_check (quick_check when quick) of the schema (main when
// empty). True exactly when the first line of the report is "ok" (any case);
// message gets that first line. Engine errors answer false and leave message
// as it was.
bool IntegrityCheckOf(TBkSqlite3DB& db, const QString& schema, bool quick, QString& message);

// PRAGMA wal_checkpoint(action) of the schema (main when empty, after
// trimming); the engine answers -1 in both counts when the database is not
// in WAL mode. Engine errors raise ESQLiteError.
void CheckpointOf(TBkSqlite3DB& db, const QString& schema, const QString& action, int& logFrames,
                  int& checkedFrames);

// The column names of the object reference (such as MAIN.[t]) in column
// order. A blank reference leaves the list untouched; a failure is shown with
// MsgError ("Retriving %s's Field List Failed: %s") and leaves it empty.
void FieldListOf(TBkSqlite3DB& db, const QString& objectReference, QStringList& list);
