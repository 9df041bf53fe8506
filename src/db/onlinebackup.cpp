#include "db/onlinebackup.h"

#include "lib/gettext.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>

namespace {

int Fail(int rc, QString* message, const QString& text) {
    if (message) *message = text;
    return rc;
}

QString EngineMessage(sqlite3* handle) {
    if (!handle) return QString();
    return QString::fromUtf16(static_cast<const char16_t*>(Engine().sqlite3_errmsg16(handle)));
}

// The engine's code and message of the handle's last failure.
int FailFrom(sqlite3* handle, int rc, QString* message) {
    return Fail(rc, message, EngineMessage(handle));
}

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

// Closes the handle when the scope ends.
class THandleScope {
public:
    explicit THandleScope(sqlite3*& handle) : fHandle(handle) {}
    ~THandleScope() {
        if (fHandle) Engine().sqlite3_close(fHandle);
        fHandle = nullptr;
    }

private:
    sqlite3*& fHandle;
};

// Runs one statement and reads the first column of its first row as an
// integer (0 without a row). Returns the engine's result.
int QueryInt(sqlite3* handle, const char* sql, qint64& value) {
    const TSqliteEngine& engine = Engine();
    value = 0;
    sqlite3_stmt* statement = nullptr;
    int rc = engine.sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK && statement) {
        rc = engine.sqlite3_step(statement);
        if (rc == SQLITE_ROW) value = engine.sqlite3_column_int64(statement, 0);
        rc = engine.sqlite3_finalize(statement);
    } else if (statement) {
        engine.sqlite3_finalize(statement);
    }
    return rc;
}

// Reads the schema of the handle's main database, which needs a readable
// file (the right key, a schema this engine understands), and its page
// count. Returns the engine's result.
int ProbeMain(sqlite3* handle, qint64& pageCount) {
    qint64 objects = 0;
    int rc = QueryInt(handle, "SELECT count(*) FROM main.sqlite_master", objects);
    if (rc == SQLITE_OK) rc = QueryInt(handle, "PRAGMA main.page_count", pageCount);
    return rc;
}

// The file of the connection's main database; empty when it lives in memory
// or in a temporary file.
QString MainFile(sqlite3* connection) {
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
    return file;
}

// The two names reach the same existing file (after resolving links and
// relative parts; paths compare case-sensitively).
bool SameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

// The file's header is not the plain engine's: it is encrypted.
bool IsEncryptedFile(const QString& file) {
    if (file.isEmpty()) return false; // in memory or temporary: nothing on disk
    QFile database(file);
    if (!database.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = database.read(16);
    return !header.isEmpty() && header != QByteArray("SQLite format 3\0", 16);
}

// An existing non-empty destination is overwritten only when it is a
// database that opens with the key, as the engine's copy demands too.
int CheckReplaceable(const QString& fileName, const QByteArray& key, QString* message) {
    if (QFileInfo(fileName).size() <= 0) return SQLITE_OK;
    sqlite3* handle = nullptr;
    THandleScope close(handle);
    qint64 pages = 0;
    int rc = OpenKeyed(fileName, key, handle);
    if (rc == SQLITE_OK) rc = ProbeMain(handle, pages);
    return rc == SQLITE_OK ? rc : FailFrom(handle, rc, message);
}

// A backup of a plain database with a key. The engine's page copy would give
// the encrypted file the plain page layout, which no key opens; the export
// writes every object anew into a keyed attachment instead. The new file is
// made beside the destination and takes its place only when complete.
int ExportKeyed(sqlite3* connection, const QString& fileName, const TBackupProgress& progress,
                const QByteArray& key, QString* message) {
    const TSqliteEngine& engine = Engine();
    qint64 pages = 0;
    int rc = ProbeMain(connection, pages);
    if (rc != SQLITE_OK) return FailFrom(connection, rc, message);
    bool abort = false;
    auto finish = [&](int result) {
        if (progress) progress(0, 100, abort);
        return result;
    };
    if (progress) progress(int(pages), int(pages), abort);
    if (abort) return finish(Fail(SQLITE_ABORT, message, Tr("The copy was stopped")));
    rc = CheckReplaceable(fileName, key, message);
    if (rc != SQLITE_OK) return finish(rc);

    qint64 userVersion = 0, applicationId = 0;
    QueryInt(connection, "PRAGMA main.user_version", userVersion);
    QueryInt(connection, "PRAGMA main.application_id", applicationId);

    const QFileInfo info(fileName);
    QTemporaryFile temp(info.absolutePath() + u'/' + info.fileName() + QStringLiteral(".backup-XXXXXX"));
    if (!temp.open())
        return finish(Fail(SQLITE_CANTOPEN, message,
                           Tr("Can not create %1: %2").arg(temp.fileTemplate(), temp.errorString())));
    const QString tempPath = temp.fileName();
    temp.close();

    // The file is attached with its path and key bound as values: neither
    // becomes SQL text.
    sqlite3_stmt* attach = nullptr;
    rc = engine.sqlite3_prepare_v2(connection, "ATTACH DATABASE ?1 AS corvale_backup KEY ?2", -1, &attach,
                                   nullptr);
    if (rc != SQLITE_OK) {
        if (attach) engine.sqlite3_finalize(attach);
        return finish(FailFrom(connection, rc, message));
    }
    const QByteArray tempUtf8 = tempPath.toUtf8();
    engine.sqlite3_bind_text(attach, 1, tempUtf8.constData(), int(tempUtf8.size()), SQLITE_TRANSIENT);
    engine.sqlite3_bind_blob(attach, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    engine.sqlite3_step(attach);
    rc = engine.sqlite3_finalize(attach);
    if (rc != SQLITE_OK) return finish(FailFrom(connection, rc, message));

    const QByteArray script = QStringLiteral("SELECT sqlcipher_export('corvale_backup');"
                                             "PRAGMA corvale_backup.user_version = %1;"
                                             "PRAGMA corvale_backup.application_id = %2;")
                                  .arg(userVersion)
                                  .arg(applicationId)
                                  .toUtf8();
    char* error = nullptr;
    rc = engine.sqlite3_exec(connection, script.constData(), nullptr, nullptr, &error);
    QString exportError = error ? QString::fromUtf8(error) : QString();
    if (error) engine.sqlite3_free(error);
    const int detachRc =
        engine.sqlite3_exec(connection, "DETACH DATABASE corvale_backup", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && detachRc != SQLITE_OK) {
        rc = detachRc;
        exportError = EngineMessage(connection);
    }
    if (rc != SQLITE_OK) return finish(Fail(rc, message, exportError));

    // The new file must open with the key and hold every object.
    {
        sqlite3* copy = nullptr;
        THandleScope close(copy);
        qint64 copyPages = 0;
        rc = OpenKeyed(tempPath, key, copy);
        if (rc == SQLITE_OK) rc = ProbeMain(copy, copyPages);
        if (rc != SQLITE_OK) return finish(FailFrom(copy, rc, message));
    }
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(fileName).constData()) != 0)
        return finish(Fail(SQLITE_CANTOPEN, message, Tr("Can not replace %1").arg(fileName)));
    temp.setAutoRemove(false);
    if (progress) progress(0, int(pages), abort);
    return finish(SQLITE_OK);
}

// Removes a database file that a failed backup created, with its journal.
void RemoveNewFile(const QString& fileName) {
    QFile::remove(fileName);
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (QFileInfo::exists(fileName + QLatin1String(suffix)))
            QFile::remove(fileName + QLatin1String(suffix));
}

} // namespace

int NextBackupStepPages(int pages, qint64 elapsedNs) {
    constexpr qint64 target = qint64(kBackupStepMs) * 1000 * 1000;
    const qint64 grown = qint64(pages) * 8;
    const qint64 sized = elapsedNs > 0 ? qint64(pages) * target / elapsedNs : grown;
    return int(std::clamp<qint64>(sized, kBackupStepPages, std::min<qint64>(grown, 1 << 24)));
}

int CopyDatabaseOnline(sqlite3* source, sqlite3* destination, const TBackupProgress& progress,
                       int busyTimeoutMs, QString* message) {
    const TSqliteEngine& engine = Engine();
    bool abort = false;
    bool complete = false;
    int sourcePages = 0;
    int gaveUp = SQLITE_OK;
    if (sqlite3_backup* backup = engine.sqlite3_backup_init(destination, "main", source, "main")) {
        // Since when the other side has been locked, without a page copied.
        QElapsedTimer busySince;
        int pages = kBackupStepPages;
        for (;;) {
            QElapsedTimer stepTime;
            stepTime.start();
            const int rc = engine.sqlite3_backup_step(backup, pages);
            const qint64 stepNs = stepTime.nsecsElapsed();
            complete = rc == SQLITE_DONE;
            sourcePages = engine.sqlite3_backup_pagecount(backup);
            if (progress) progress(engine.sqlite3_backup_remaining(backup), sourcePages, abort);
            if (abort) break;
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                if (!busySince.isValid())
                    busySince.start();
                else if (busySince.elapsed() >= busyTimeoutMs) {
                    gaveUp = rc;
                    break;
                }
            } else if (rc == SQLITE_OK) {
                busySince.invalidate();
                pages = NextBackupStepPages(pages, stepNs);
            } else {
                break;
            }
            engine.sqlite3_sleep(kBackupPauseMs);
        }
        engine.sqlite3_backup_finish(backup);
        if (progress) progress(0, 100, abort);
    }
    // The engine reports an abandoned copy as no error: say it was stopped,
    // so that no caller reports a half-made copy as a backup.
    if (abort && !complete) return Fail(SQLITE_ABORT, message, Tr("The copy was stopped"));
    const int rc = engine.sqlite3_errcode(destination);
    if (gaveUp != SQLITE_OK) {
        const QString text = rc == gaveUp ? EngineMessage(destination) : QString();
        if (!text.isEmpty()) return Fail(gaveUp, message, text);
        return Fail(gaveUp, message,
                    gaveUp == SQLITE_BUSY ? QStringLiteral("database is locked")
                                          : QStringLiteral("database table is locked"));
    }
    if (rc != SQLITE_OK) return FailFrom(destination, rc, message);
    if (!complete) return Fail(SQLITE_ERROR, message, Tr("The copy did not complete"));
    // A complete copy has the source's pages (an empty source still makes a
    // one-page database).
    qint64 destinationPages = 0;
    const int countRc = QueryInt(destination, "PRAGMA main.page_count", destinationPages);
    if (countRc != SQLITE_OK) return FailFrom(destination, countRc, message);
    if (destinationPages != sourcePages && !(sourcePages == 0 && destinationPages <= 1))
        return Fail(SQLITE_CORRUPT, message,
                    Tr("The copy has %1 pages, its source %2").arg(destinationPages).arg(sourcePages));
    return SQLITE_OK;
}

int BackupDatabase(sqlite3* connection, const QString& fileName, const TBackupProgress& progress,
                   const QByteArray& key, int busyTimeoutMs, QString* message) {
    if (!SqliteEngine() || !connection) return Fail(SQLITE_MISUSE, message, Tr("Database is not connected!"));
    const QString mainFile = MainFile(connection);
    // The copy would wait for its own lock.
    if (SameFile(mainFile, fileName))
        return Fail(SQLITE_MISUSE, message,
                    Tr("%1 is the database itself; choose another file").arg(fileName));
    const bool encrypted = IsEncryptedFile(mainFile);
    if (key.isEmpty() && encrypted)
        return Fail(SQLITE_AUTH, message, Tr("An encrypted database is backed up only with a key"));
    const bool existed = QFileInfo::exists(fileName);
    int rc;
    if (!key.isEmpty() && !encrypted) {
        rc = ExportKeyed(connection, fileName, progress, key, message);
    } else {
        sqlite3* file = nullptr;
        THandleScope close(file);
        rc = OpenKeyed(fileName, key, file);
        if (rc != SQLITE_OK)
            rc = FailFrom(file, rc, message);
        else
            rc = CopyDatabaseOnline(connection, file, progress, busyTimeoutMs, message);
        // The copy must read back, with the key when there is one.
        qint64 pages = 0;
        if (rc == SQLITE_OK && (rc = ProbeMain(file, pages)) != SQLITE_OK) rc = FailFrom(file, rc, message);
    }
    if (rc != SQLITE_OK && !existed) RemoveNewFile(fileName);
    return rc;
}

int RestoreDatabase(sqlite3* connection, const QString& fileName, const TBackupProgress& progress,
                    const QByteArray& key, int busyTimeoutMs, QString* message) {
    if (!SqliteEngine() || !connection) return Fail(SQLITE_MISUSE, message, Tr("Database is not connected!"));
    // Opening a missing file would create an empty database, and copying that
    // would empty the connection's database.
    if (!QFileInfo(fileName).isFile())
        return Fail(SQLITE_CANTOPEN, message, Tr("%1 does not exist").arg(fileName));
    if (SameFile(MainFile(connection), fileName))
        return Fail(SQLITE_MISUSE, message,
                    Tr("%1 is the database itself; choose another file").arg(fileName));
    sqlite3* file = nullptr;
    THandleScope close(file);
    int rc = OpenKeyed(fileName, key, file);
    if (rc != SQLITE_OK) return FailFrom(file, rc, message);
    // Only a database this engine reads replaces the connection's.
    qint64 pages = 0;
    rc = ProbeMain(file, pages);
    if (rc != SQLITE_OK) return FailFrom(file, rc, message);
    if (pages <= 0) return Fail(SQLITE_NOTADB, message, Tr("%1 is empty, not a database").arg(fileName));
    return CopyDatabaseOnline(file, connection, progress, busyTimeoutMs, message);
}
