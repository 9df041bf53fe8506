#include "db/onlinebackup.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Opens the file with the engine's plain open call and applies the key.
// Returns the engine's result; the handle is set even when that failed, and
// must be closed.
int OpenKeyed(const QString& fileName, const QByteArray& key, sqlite3*& handle) {
    const TSqliteEngine& engine = Engine();
    handle = nullptr;
    const QByteArray path = fileName.toUtf8();
    int rc = engine.sqlite3_open(path.constData(), &handle);
    if (rc == SQLITE_OK && !key.isEmpty())
        rc = engine.sqlite3_key_v2(handle, "main", key.constData(), int(key.size()));
    return rc;
}

// The main database of the connection lives in a file whose header is not
// the plain engine's: it is encrypted.
bool MainIsEncrypted(sqlite3* connection) {
    const TSqliteEngine& engine = Engine();
    char** table = nullptr;
    char* error = nullptr;
    int rows = 0, columns = 0;
    const int rc =
        engine.sqlite3_get_table(connection, "PRAGMA database_list", &table, &rows, &columns, &error);
    if (error) engine.sqlite3_free(error);
    QString file;
    if (rc == SQLITE_OK && columns >= 3)
        for (int r = 1; r <= rows; ++r)
            if (table[r * columns + 1] && qstrcmp(table[r * columns + 1], "main") == 0)
                file = QString::fromUtf8(table[r * columns + 2]);
    if (table) engine.sqlite3_free_table(table);
    if (file.isEmpty()) return false; // in memory or temporary: nothing on disk
    QFile database(file);
    if (!database.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = database.read(16);
    return !header.isEmpty() && header != QByteArray("SQLite format 3\0", 16);
}

} // namespace

int CopyDatabaseOnline(sqlite3* source, sqlite3* destination, const TBackupProgress& progress) {
    const TSqliteEngine& engine = Engine();
    bool abort = false;
    bool complete = false;
    if (sqlite3_backup* backup = engine.sqlite3_backup_init(destination, "main", source, "main")) {
        for (;;) {
            const int rc = engine.sqlite3_backup_step(backup, kBackupStepPages);
            complete = rc == SQLITE_DONE;
            if (progress)
                progress(engine.sqlite3_backup_remaining(backup), engine.sqlite3_backup_pagecount(backup),
                         abort);
            if (abort) break;
            if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
            engine.sqlite3_sleep(kBackupPauseMs);
        }
        engine.sqlite3_backup_finish(backup);
        if (progress) progress(0, 100, abort);
    }
    // The engine reports an abandoned copy as no error: say it was stopped,
    // so that no caller reports a half-made copy as a backup.
    if (abort && !complete) return SQLITE_ABORT;
    return engine.sqlite3_errcode(destination);
}

int BackupDatabase(sqlite3* connection, const QString& fileName, const TBackupProgress& progress,
                   const QByteArray& key) {
    if (!SqliteEngine() || !connection) return SQLITE_MISUSE;
    if (key.isEmpty() && MainIsEncrypted(connection)) return SQLITE_AUTH;
    sqlite3* file = nullptr;
    int rc = OpenKeyed(fileName, key, file);
    if (rc == SQLITE_OK) rc = CopyDatabaseOnline(connection, file, progress);
    Engine().sqlite3_close(file);
    return rc;
}

int RestoreDatabase(sqlite3* connection, const QString& fileName, const TBackupProgress& progress,
                    const QByteArray& key) {
    if (!SqliteEngine() || !connection) return SQLITE_MISUSE;
    // Opening a missing file would create an empty database, and copying that
    // would empty the connection's database.
    if (!QFileInfo(fileName).isFile()) return SQLITE_CANTOPEN;
    sqlite3* file = nullptr;
    int rc = OpenKeyed(fileName, key, file);
    if (rc == SQLITE_OK) rc = CopyDatabaseOnline(file, connection, progress);
    Engine().sqlite3_close(file);
    return rc;
}
