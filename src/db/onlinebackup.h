// Online backup and restore of a database through the engine's backup
// interface, copying in steps of about 100 ms so that the caller's progress
// display (and its Cancel button) stays alive.
//
// Keys: a backup of an encrypted database is written with the same key, and
// a restore reads its file with the key it is given, so an encrypted database
// never reaches the disk in clear through these routines. A plain database
// backed up with a key is exported into a new encrypted file. The key is the
// byte string the engine's key call takes (TBkSqlite3DB::EngineKey()); empty
// means no key. Main thread only; nothing here raises.
#pragma once

#include "components/sqliteengine.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Called after every copy step with the pages still to copy and the pages of
// the source, and once more with (0, 100) at the end. Setting abort stops the
// copy; the engine then rolls the destination back to what it held before.
using TBackupProgress = std::function<void(int remaining, int pageCount, bool& abort)>;

// The pages of the first copy step; later steps are sized to copy for about
// kBackupStepMs each. Between steps the copy pauses for kBackupPauseMs to let
// other connections at the source.
inline constexpr int kBackupStepPages = 5;
inline constexpr int kBackupStepMs = 100;
inline constexpr int kBackupPauseMs = 20;

// The pages of the next step after a step of pages that took elapsedNs:
// about kBackupStepMs worth, at least kBackupStepPages, and at most eight
// times as many as before.
int NextBackupStepPages(int pages, qint64 elapsedNs);

// Copies the main database of source into the main database of destination.
// While the other side is locked (BUSY or LOCKED) the copy pauses and tries
// again, for busyTimeoutMs at most, then gives up with that code. Returns
// the destination's engine result code: 0 after a complete copy whose page
// count is the source's, SQLITE_ABORT when the progress callback stopped it,
// or the engine's error. message, when given, gets the text of a failure.
int CopyDatabaseOnline(sqlite3* source, sqlite3* destination, const TBackupProgress& progress,
                       int busyTimeoutMs, QString* message = nullptr);

// Copies the connection's main database into the file (created when
// missing), keyed with key. Refused before the file is touched: the
// connection's own file (SQLITE_MISUSE), and an encrypted connection backed
// up without a key (SQLITE_AUTH). A file that this call created is removed
// again when the copy does not complete.
int BackupDatabase(sqlite3* connection, const QString& fileName, const TBackupProgress& progress,
                   const QByteArray& key, int busyTimeoutMs, QString* message = nullptr);

// Replaces the connection's main database with the main database of the file,
// read with key. Refused before anything is copied: a file that does not
// exist (SQLITE_CANTOPEN), the connection's own file (SQLITE_MISUSE), and a
// file that is not a database this engine can read with the key (the
// engine's code, SQLITE_NOTADB for an empty file).
int RestoreDatabase(sqlite3* connection, const QString& fileName, const TBackupProgress& progress,
                    const QByteArray& key, int busyTimeoutMs, QString* message = nullptr);
