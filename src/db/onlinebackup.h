// Online backup and restore of a database through the engine's backup
// interface, copying a few pages at a time so that the caller's progress
// display (and its Cancel button) stays alive.
//
// Keys: a backup of an encrypted database is written with the same key, and
// a restore reads its file with the key it is given, so an encrypted database
// never reaches the disk in clear through these routines. The key is the byte
// string the engine's key call takes (TBkSqlite3DB::EngineKey()); empty means
// no key. Main thread only; nothing here raises.
#pragma once

#include "components/sqliteengine.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Called after every copy step with the pages still to copy and the pages of
// the source, and once more with (0, 100) at the end. Setting abort stops the
// copy; the engine then rolls the destination back to what it held before.
using TBackupProgress = std::function<void(int remaining, int pageCount, bool& abort)>;

// The number of pages copied per step, and the pause between steps that
// lets other connections at the source.
inline constexpr int kBackupStepPages = 5;
inline constexpr int kBackupPauseMs = 20;

// Copies the main database of source into the main database of destination.
// Returns the destination's engine result code: 0 after a complete copy,
// SQLITE_ABORT when the progress callback stopped it, or the engine's error.
int CopyDatabaseOnline(sqlite3* source, sqlite3* destination, const TBackupProgress& progress);

// Copies the connection's main database into the file (created when missing),
// keyed with key. An encrypted connection backed up without a key is refused
// with SQLITE_AUTH before the file is touched.
int BackupDatabase(sqlite3* connection, const QString& fileName, const TBackupProgress& progress,
                   const QByteArray& key);

// Replaces the connection's main database with the main database of the file,
// read with key. A file that does not exist is refused with SQLITE_CANTOPEN.
int RestoreDatabase(sqlite3* connection, const QString& fileName, const TBackupProgress& progress,
                    const QByteArray& key);
