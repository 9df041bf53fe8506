// Online backup and restore on real files, checked with the sqlcipher shell:
// complete copies dump like their source, encrypted sources give encrypted
// copies (also of plain sources given a key), a stopped copy leaves its
// destination as it was, and what cannot be copied safely is refused: files
// that are no readable database, the database's own file, and locks that
// other processes hold past the busy timeout.
#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "db/dbnoderegistry.h"
#include "db/onlinebackup.h"

#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

const char* const kKeyPragma = "PRAGMA key='s3cret ''quoted'''";
const QString kKey = QStringLiteral("s3cret 'quoted'");
// How long a copy waits for a lock of another connection.
constexpr int kBusyMs = 2000;

// A null keyPragma selects the unkeyed shell run, so one helper serves plain and encrypted files.
// The tests compare dump texts and not file bytes, because encrypted files with equal contents
// still differ in their random salt.
QString Dump(const QString& path, const char* keyPragma = nullptr) {
    return keyPragma ? testsupport::RunShellKeyed(path, QString::fromUtf8(keyPragma), ".dump")
                     : testsupport::RunShell(path, ".dump");
}

// Records every progress call.
struct TProgressLog {
    // Pairs of remaining pages and page count in call order. For the calls made by copy steps, the
    // pages copied so far are second minus first.
    std::vector<std::pair<int, int>> calls;
    // Counted from zero. The default -1 matches no call, since the smallest index compared is 0.
    int abortAt = -1; // the call that sets the abort flag
    // The returned function holds the address of this log, so the log must outlive the copy.
    // Assigning a fresh TProgressLog to the same variable between two copies is fine, as the
    // address stays the same.
    TBackupProgress Callback() {
        return [this](int remaining, int pageCount, bool& abort) {
            // Recording comes before the comparison, so the current call has index size minus one.
            // With abortAt 0, the first call makes the size 1, 1 - 1 equals 0, and the flag is set
            // in that same call.
            calls.emplace_back(remaining, pageCount);
            if (int(calls.size()) - 1 == abortAt) abort = true;
        };
    }
};

// Each test gets its own fixture and so its own folder. Connections are locals of the test bodies,
// which closes them before fDir removes the folder and the files in it.
class BackupTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works with paths in a
    // folder that could not be made.
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
    QString Path(const char* name) const { return fDir.path() + u'/' + QLatin1String(name); }
    // The key is set before connecting because SQLCipher needs it before the first page is read.
    // The default null key stands for a plain database. A hex key also needs SetHexPassword called
    // before this helper.
    static void Open(TBkSqlite3DB& db, const QString& path, const QString& key = QString()) {
        db.SetPassword(key);
        db.SetDatabase(path);
        db.SetConnected(true);
    }
    // A database of a few hundred pages, built by the shell.
    QString BuildSample(const char* name, const char* keyPragma = nullptr) {
        const QString path = Path(name);
        // The recursive query gives the ids 1 to 2000, and later tests count on it: 2000 rows
        // after a restore, 2001 after one more insert, 10 after deleting the ids above 10. hex()
        // works on the text of the number, so row 1 holds "row 1 37393139", from 7919.
        QString script =
            QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                           "2000) INSERT INTO t SELECT i, printf('row %d %s', i, hex(i * 7919)) "
                           "FROM n; CREATE INDEX tv ON t(v); CREATE VIEW w AS SELECT v FROM t;");
        // Starting at -1 means that a run which never reports an exit code is not taken for a
        // success.
        int rc = -1;
        if (keyPragma)
            testsupport::RunShellKeyed(path, QString::fromUtf8(keyPragma), script, &rc);
        else
            testsupport::RunShell(path, script, &rc);
        // EXPECT is used since the ASSERT macros return without a value and cannot stand in a
        // function that returns a QString.
        EXPECT_EQ(rc, 0);
        return path;
    }
    QTemporaryDir fDir;
};

TEST_F(BackupTest, ChinookBackupDumpsLikeItsSourceAndProgressEndsAt100) {
    // The macro declares source, the path that the rest of the test copies from.
    CHINOOK_OR_SKIP(fDir.path(), source);
    TBkSqlite3DB db;
    Open(db, source);
    TProgressLog progress;
    const QString copy = Path("copy.db");
    // The key of the connection is passed although the source is plain. The header check below
    // shows that this must still give a plain copy.
    EXPECT_EQ(BackupDatabase(db.DBHandle(), copy, progress.Callback(), db.EngineKey(), kBusyMs), SQLITE_OK);
    EXPECT_EQ(Dump(copy), Dump(source));
    // A dump says nothing about free pages or the layout, so the page count is compared as well.
    EXPECT_EQ(testsupport::RunShell(copy, "PRAGMA page_count;"),
              testsupport::RunShell(source, "PRAGMA page_count;"));
    EXPECT_TRUE(testsupport::HasPlainHeader(copy));

    // The checks below index the last two entries, so the test has to stop here if there are
    // fewer.
    ASSERT_GE(progress.calls.size(), 2u);
    // The closing call reports 0 of 100 whatever the size of the database. Its second number is
    // therefore no page count, and the last real step is the entry before it.
    EXPECT_EQ(progress.calls.back(), std::make_pair(0, 100));
    const auto lastStep = progress.calls[progress.calls.size() - 2];
    EXPECT_EQ(lastStep.first, 0);
    EXPECT_EQ(lastStep.second, db.PageCount());
    // The first step copies five pages; every later one copies more, at most
    // eight times as many as the step before.
    EXPECT_EQ(progress.calls[0].second - progress.calls[0].first, kBackupStepPages);
    // Holds the size of the previous step, because the limit is relative to that step and not to
    // the first one. After a step of 5 pages the next may copy at most 40, and after 40 at most
    // 320.
    int before = kBackupStepPages;
    // The bound leaves out the closing call, whose pair is not measured in pages of this database.
    for (std::size_t i = 1; i + 1 < progress.calls.size(); ++i) {
        const int copied = progress.calls[i - 1].first - progress.calls[i].first;
        EXPECT_GT(copied, 0) << i;
        // The last real step has only to copy something; the eightfold limit is checked for the
        // steps before it.
        if (i + 2 < progress.calls.size()) {
            EXPECT_LE(copied, 8 * before) << i;
        }
        before = copied;
    }
}

// The expected values follow pages times 100000 divided by the elapsed microseconds, kept between
// 5 and eight times the pages. For 5 pages in 50 microseconds that is 10000, cut to 40; for 10
// pages in ten seconds it is 0.1, raised to 5.
TEST(BackupStep, IsSizedToCopyForAboutATenthOfASecond) {
    struct Case {
        int pages;
        qint64 elapsedUs;
        int next;
    } cases[] = {
        {5, 50, 40},                             // fast: eight times as many at most
        {1000, 100000, 1000},                    // on target
        {1000, 200000, 500},                     // too slow: half as many
        {1000, 400000, 250},  {10, 10000000, 5}, // never below the first step
        {1000, 0, 8000},                         // no measurable time
    };
    // The table holds microseconds for easier reading while the function takes nanoseconds, hence
    // the factor 1000.
    for (const Case& c : cases)
        EXPECT_EQ(NextBackupStepPages(c.pages, c.elapsedUs * 1000), c.next) << c.pages << " " << c.elapsedUs;
}

TEST_F(BackupTest, AnEmptyDatabaseStillReportsProgressTwice) {
    // The helper hands back an object that is not connected yet, so it must be connected before
    // its handle can be copied from.
    auto memory = CreateMemoryDatabase();
    EXPECT_EQ(memory->Database(), QStringLiteral(":memory:"));
    EXPECT_FALSE(memory->Connected());
    memory->SetConnected(true);
    TProgressLog progress;
    const QString copy = Path("empty-copy.db");
    EXPECT_EQ(BackupDatabase(memory->DBHandle(), copy, progress.Callback(), QByteArray(), kBusyMs),
              SQLITE_OK);
    // One step call and the closing call arrive even with no pages to copy, so a progress display
    // also reaches its end for an empty source.
    ASSERT_EQ(progress.calls.size(), 2u);
    EXPECT_EQ(progress.calls.back(), std::make_pair(0, 100));
    // The second path has no file behind it, which makes the shell dump an empty database to
    // compare with.
    EXPECT_EQ(Dump(copy), Dump(Path("never-written.db")));
    // No callback at all is fine too.
    EXPECT_EQ(BackupDatabase(memory->DBHandle(), copy, nullptr, QByteArray(), kBusyMs), SQLITE_OK);
}

TEST_F(BackupTest, AStoppedBackupRemovesTheNewFileAndLeavesAnOldOneUnchanged) {
    const QString source = BuildSample("source.db");
    TBkSqlite3DB db;
    Open(db, source);
    // The source must be larger than the first step. Otherwise the copy would be complete before
    // the first progress call could stop it, and the test would prove nothing.
    ASSERT_GT(db.PageCount(), 2 * kBackupStepPages);

    TProgressLog progress;
    progress.abortAt = 0;
    const QString fresh = Path("fresh.db");
    EXPECT_EQ(BackupDatabase(db.DBHandle(), fresh, progress.Callback(), QByteArray(), kBusyMs), SQLITE_ABORT);
    ASSERT_EQ(progress.calls.size(), 2u); // the first step, then the closing call
    // Five pages were really copied before the stop, so there is something to undo.
    EXPECT_EQ(progress.calls[0].second - progress.calls[0].first, kBackupStepPages);
    EXPECT_EQ(progress.calls[1], std::make_pair(0, 100));
    EXPECT_FALSE(QFileInfo::exists(fresh));

    const QString old = Path("old.db");
    testsupport::RunShell(old, "CREATE TABLE kept(a); INSERT INTO kept VALUES ('before');");
    const QString before = Dump(old);
    // The reset clears both the recorded calls and abortAt, which is why abortAt is set again
    // below.
    progress = TProgressLog();
    progress.abortAt = 0;
    EXPECT_EQ(BackupDatabase(db.DBHandle(), old, progress.Callback(), QByteArray(), kBusyMs), SQLITE_ABORT);
    EXPECT_EQ(progress.calls.size(), 2u);
    // The destination existed before the copy, so it must be kept with its old contents, where the
    // new file above had to vanish.
    EXPECT_EQ(Dump(old), before);
}

TEST_F(BackupTest, RestoreReplacesTheDatabaseAndAStoppedRestoreChangesNothing) {
    const QString backup = BuildSample("backup.db");
    const QString target = Path("target.db");
    testsupport::RunShell(target, "CREATE TABLE mine(a); INSERT INTO mine VALUES (1);");
    TBkSqlite3DB db;
    Open(db, target);
    const QString before = Dump(target);

    TProgressLog progress;
    progress.abortAt = 0;
    EXPECT_EQ(RestoreDatabase(db.DBHandle(), backup, progress.Callback(), QByteArray(), kBusyMs),
              SQLITE_ABORT);
    EXPECT_EQ(Dump(target), before);
    // The open connection is asked as well as the file, since it has to stay usable after a
    // stopped restore.
    EXPECT_EQ(db.GetStrResult(QStringLiteral("SELECT count(*) FROM mine")), QStringLiteral("1"));

    // The fresh log has abortAt at -1, which lets this restore run to its end.
    progress = TProgressLog();
    EXPECT_EQ(RestoreDatabase(db.DBHandle(), backup, progress.Callback(), QByteArray(), kBusyMs), SQLITE_OK);
    EXPECT_EQ(progress.calls.back(), std::make_pair(0, 100));
    EXPECT_EQ(Dump(target), Dump(backup));
    // The open connection sees the restored schema.
    EXPECT_EQ(db.GetStrResult(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("2000"));
    // A restore replaces the whole database and does not merge: the table that only the target had
    // is gone.
    EXPECT_FALSE(db.Exists(QStringLiteral("mine")));
}

TEST_F(BackupTest, FailuresComeBackAsEngineCodes) {
    const QString source = BuildSample("source.db");
    TBkSqlite3DB db;
    Open(db, source);
    const QString before = Dump(source);

    // A folder that does not exist.
    EXPECT_EQ(BackupDatabase(db.DBHandle(), Path("no/such/dir/copy.db"), nullptr, QByteArray(), kBusyMs),
              SQLITE_CANTOPEN);
    // A file that is no database.
    const QString text = Path("text.db");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file must not be empty here, because SQLite itself takes a file of zero length for a
    // new, empty database.
    file.write(QByteArray(4096, 'x'));
    file.close();
    EXPECT_EQ(BackupDatabase(db.DBHandle(), text, nullptr, QByteArray(), kBusyMs), SQLITE_NOTADB);
    EXPECT_EQ(RestoreDatabase(db.DBHandle(), text, nullptr, QByteArray(), kBusyMs), SQLITE_NOTADB);
    // Restoring from a missing file neither creates it nor empties the database.
    const QString missing = Path("missing.db");
    EXPECT_EQ(RestoreDatabase(db.DBHandle(), missing, nullptr, QByteArray(), kBusyMs), SQLITE_CANTOPEN);
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(Dump(source), before);
    // A null handle comes back as a misuse code and is not passed on to the engine.
    EXPECT_EQ(BackupDatabase(nullptr, Path("x.db"), nullptr, QByteArray(), kBusyMs), SQLITE_MISUSE);
}

TEST_F(BackupTest, AnEncryptedDatabaseGivesAnEncryptedBackupThatOpensOnlyWithTheKey) {
    const QString source = BuildSample("secret.db", kKeyPragma);
    // Confirms that the shell really encrypted the source; with a plain source the checks below
    // would say nothing about encryption.
    ASSERT_FALSE(testsupport::HasPlainHeader(source));
    TBkSqlite3DB db;
    Open(db, source, kKey);
    ASSERT_EQ(db.GetStrResult(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("2000"));

    // Without the key nothing is written.
    const QString plain = Path("plain.db");
    // An encrypted source without a key is refused, so a caller that forgets the key does not get
    // a readable copy on disk.
    EXPECT_EQ(BackupDatabase(db.DBHandle(), plain, nullptr, QByteArray(), kBusyMs), SQLITE_AUTH);
    EXPECT_FALSE(QFile::exists(plain));

    const QString copy = Path("secret-copy.db");
    EXPECT_EQ(BackupDatabase(db.DBHandle(), copy, nullptr, db.EngineKey(), kBusyMs), SQLITE_OK);
    EXPECT_FALSE(testsupport::HasPlainHeader(copy));
    // Starts at 0 because a failure is expected: if the exit code were never set, the check below
    // would fail.
    int rc = 0;
    testsupport::RunShell(copy, "SELECT count(*) FROM sqlite_master;", &rc);
    EXPECT_NE(rc, 0) << "the copy opened without its key";
    EXPECT_EQ(Dump(copy, kKeyPragma), Dump(source, kKeyPragma));
    // Two failed dumps would both be empty and compare equal, so the dump is also checked for
    // having contents.
    EXPECT_NE(Dump(copy, kKeyPragma), QString());

    // A restore reads the copy with the key; a wrong key changes nothing.
    TBkSqlite3DB target;
    const QString targetPath = BuildSample("secret-target.db", kKeyPragma);
    Open(target, targetPath, kKey);
    // Leaves 10 rows in the target, so that a refused restore (10) and a completed one (2000) can
    // be told apart.
    target.SQLite3_ExecSQL(QStringLiteral("DELETE FROM t WHERE id > 10"));
    EXPECT_EQ(RestoreDatabase(target.DBHandle(), copy, nullptr, QByteArrayLiteral("wrong"), kBusyMs),
              SQLITE_NOTADB);
    EXPECT_EQ(target.GetStrResult(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("10"));
    EXPECT_EQ(RestoreDatabase(target.DBHandle(), copy, nullptr, target.EngineKey(), kBusyMs), SQLITE_OK);
    EXPECT_EQ(target.GetStrResult(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("2000"));
    EXPECT_FALSE(testsupport::HasPlainHeader(targetPath));
}

TEST_F(BackupTest, AHexKeyedDatabaseIsCopiedWithTheSameKey) {
    const QString source = BuildSample("hex.db", "PRAGMA hexkey='0a1b2c3d4e5f'");
    TBkSqlite3DB db;
    // The flag has to be set before Open connects, since it decides how the password text is
    // turned into the key.
    db.SetHexPassword(true);
    Open(db, source, QStringLiteral("0a1b2c3d4e5f"));
    ASSERT_EQ(db.GetStrResult(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("2000"));
    const QString copy = Path("hex-copy.db");
    EXPECT_EQ(BackupDatabase(db.DBHandle(), copy, nullptr, db.EngineKey(), kBusyMs), SQLITE_OK);
    EXPECT_EQ(Dump(copy, "PRAGMA hexkey='0a1b2c3d4e5f'"), Dump(source, "PRAGMA hexkey='0a1b2c3d4e5f'"));
    EXPECT_FALSE(testsupport::HasPlainHeader(copy));
}

TEST_F(BackupTest, AWalDatabaseIsCopiedWithItsUncheckpointedChanges) {
    const QString source = BuildSample("wal.db");
    TBkSqlite3DB db;
    Open(db, source);
    db.SetJournalMode(QStringLiteral("wal"));
    // Zero turns automatic checkpoints off. The inserted row then stays in the write-ahead log,
    // and copying the main file alone would give 2000 rows where 2001 are expected.
    db.SetAutoCheckpointFrames(0);
    db.SQLite3_ExecSQL(QStringLiteral("INSERT INTO t(v) VALUES ('in the log')"));
    const QString copy = Path("wal-copy.db");
    EXPECT_EQ(BackupDatabase(db.DBHandle(), copy, nullptr, QByteArray(), kBusyMs), SQLITE_OK);
    EXPECT_EQ(testsupport::RunShell(copy, "SELECT count(*) FROM t;"), QStringLiteral("2001"));
}

TEST_F(BackupTest, RestoreRefusesEverySourceThatIsNotAReadableDatabase) {
    const QString target = Path("target.db");
    testsupport::RunShell(target, "CREATE TABLE mine(a); INSERT INTO mine VALUES ('kept');");
    const QString before = Dump(target);
    TBkSqlite3DB db;
    Open(db, target);

    // Returns the full path so that it can be used inside the table below. The file is closed when
    // the lambda ends, before any restore reads it.
    auto write = [this](const char* name, const QByteArray& bytes) {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return Path(name);
    };
    const QString newer = Path("newer.db");
    int rc = -1;
    // The sqlite3 shell is newer than the program's engine.
    testsupport::RunShell(newer, "CREATE TABLE s(a INTEGER) STRICT; INSERT INTO s VALUES (1);", &rc,
                          QStringLiteral("sqlite3"));
    ASSERT_EQ(rc, 0);
    const QString secret = BuildSample("secret.db", kKeyPragma);
    const struct {
        const char* name;
        QString file;
        int code;
    } cases[] = {
        {"empty file", write("empty.db", QByteArray()), SQLITE_NOTADB},
        {"text file", write("text.db", QByteArray(4096, 'x')), SQLITE_NOTADB},
        {"short text file", write("short.db", "not a database"), SQLITE_NOTADB},
        {"schema of a newer engine", newer, SQLITE_CORRUPT},
        {"encrypted file without its key", secret, SQLITE_NOTADB},
        {"a folder", QDir(fDir.path()).filePath("folder.db"), SQLITE_CANTOPEN},
    };
    // The table only stores the path as text, so the folder need not exist until the loop runs.
    QDir(fDir.path()).mkdir(QStringLiteral("folder.db"));
    for (const auto& c : cases) {
        QString message;
        EXPECT_EQ(RestoreDatabase(db.DBHandle(), c.file, nullptr, QByteArray(), kBusyMs, &message), c.code)
            << c.name;
        EXPECT_FALSE(message.isEmpty()) << c.name;
        // All cases share one target and one connection, so both are checked after each refusal;
        // damage done by one case is reported under its own name.
        EXPECT_EQ(Dump(target), before) << c.name;
        EXPECT_EQ(db.GetStrResult(QStringLiteral("SELECT a FROM mine")), QStringLiteral("kept")) << c.name;
    }
    QString message;
    // The message must name the word the engine could not parse, which tells the user why a file
    // that looks healthy was refused.
    RestoreDatabase(db.DBHandle(), newer, nullptr, QByteArray(), kBusyMs, &message);
    EXPECT_TRUE(message.contains(QStringLiteral("STRICT"))) << message.toStdString();
}

TEST_F(BackupTest, ABackupOfAPlainDatabaseWithAKeyOpensWithThatKeyInTheShell) {
    const QString source = BuildSample("plain.db");
    // A dump does not contain user_version, so the value is set here and read back from each copy
    // separately.
    testsupport::RunShell(source, "PRAGMA user_version = 7;");
    TBkSqlite3DB db;
    Open(db, source);
    // Covers both ways to give a key: a passphrase, and the x'...' form, which SQLCipher uses
    // directly as the raw key when it holds 64 hex digits.
    const struct {
        const char* name;
        QByteArray key;
        const char* keyPragma;
    } cases[] = {
        {"passphrase", kKey.toUtf8(), kKeyPragma},
        {"hex key", QByteArrayLiteral("x'0a1b2c3d4e5f0a1b2c3d4e5f0a1b2c3d4e5f0a1b2c3d4e5f0a1b2c3d4e5f0a1b'"),
         "PRAGMA key=\"x'0a1b2c3d4e5f0a1b2c3d4e5f0a1b2c3d4e5f0a1b2c3d4e5f0a1b2c3d4e5f0a1b'\""},
    };
    for (const auto& c : cases) {
        const QString copy = Path(c.name) + QStringLiteral(".db");
        TProgressLog progress;
        EXPECT_EQ(BackupDatabase(db.DBHandle(), copy, progress.Callback(), c.key, kBusyMs), SQLITE_OK)
            << c.name;
        // Calling back() on an empty vector is undefined, so the test must stop here if nothing
        // was reported.
        ASSERT_FALSE(progress.calls.empty());
        EXPECT_EQ(progress.calls.back(), std::make_pair(0, 100));
        EXPECT_FALSE(testsupport::HasPlainHeader(copy)) << c.name;
        EXPECT_EQ(Dump(copy, c.keyPragma), Dump(source)) << c.name;
        EXPECT_EQ(testsupport::RunShellKeyed(copy, QString::fromUtf8(c.keyPragma), "PRAGMA user_version;"),
                  QStringLiteral("7"));
        int rc = 0;
        testsupport::RunShell(copy, "SELECT count(*) FROM sqlite_master;", &rc);
        EXPECT_NE(rc, 0) << c.name << ": the copy opened without its key";
    }
    // The source stays as it was, with nothing attached.
    QStringList schemas;
    db.GetDatabaseList(schemas);
    EXPECT_EQ(schemas, QStringList{QStringLiteral("main")});
    EXPECT_EQ(db.GetStrResult(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("2000"));
    EXPECT_TRUE(testsupport::HasPlainHeader(source));

    // A file that is no database is not replaced.
    const QString text = Path("notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("my notes");
    file.close();
    EXPECT_EQ(BackupDatabase(db.DBHandle(), text, nullptr, kKey.toUtf8(), kBusyMs), SQLITE_NOTADB);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("my notes"));
    // By now two keyed copies have succeeded and one was refused. None of them may leave behind a
    // file with ".backup-" in its name.
    EXPECT_EQ(QDir(fDir.path()).entryList({QStringLiteral("*.backup-*")}, QDir::Files), QStringList());
}

TEST_F(BackupTest, ABackupOrRestoreOntoItsOwnFileIsRefused) {
    const QString source = BuildSample("self.db");
    const QString before = Dump(source);
    // The folder has to exist, or the system could not resolve the path that goes through "sub"
    // and back.
    QDir(fDir.path()).mkdir(QStringLiteral("sub"));
    ASSERT_TRUE(QFile::link(source, Path("link.db")));
    TBkSqlite3DB db;
    Open(db, source);
    // Three spellings of one file: the plain path, a detour through a subfolder and a symbolic
    // link. Comparing the texts would only catch the first.
    for (const QString& name : {source, Path("sub/../self.db"), Path("link.db")}) {
        QString message;
        EXPECT_EQ(BackupDatabase(db.DBHandle(), name, nullptr, QByteArray(), kBusyMs, &message),
                  SQLITE_MISUSE)
            << name.toStdString();
        EXPECT_FALSE(message.isEmpty());
        EXPECT_EQ(RestoreDatabase(db.DBHandle(), name, nullptr, QByteArray(), kBusyMs), SQLITE_MISUSE)
            << name.toStdString();
    }
    EXPECT_EQ(Dump(source), before);
    // The link must still be a link, not replaced by a file of its own.
    EXPECT_TRUE(QFileInfo(Path("link.db")).isSymLink());
}

TEST_F(BackupTest, ACopyGivesUpAfterTheBusyTimeoutWhileAnotherProcessHoldsALock) {
    const QString source = BuildSample("source.db");
    const QString other = Path("other.db");
    testsupport::RunShell(other, "CREATE TABLE theirs(a); INSERT INTO theirs VALUES (1);");
    const QString otherBefore = Dump(other);
    TBkSqlite3DB db;
    Open(db, source);
    const QString sourceBefore = Dump(source);
    constexpr int kShortBusyMs = 300;

    // The destination is locked: a backup into it, a restore into the source
    // from a locked file, and a restore into a locked database.
    {
        testsupport::TLockHolder lock(other);
        // The log counts the tries. A copy that retried without pausing would record far more
        // calls than the limit of kShortBusyMs / kBackupPauseMs + 3 checked below.
        TProgressLog progress;
        QString message;
        EXPECT_EQ(
            BackupDatabase(db.DBHandle(), other, progress.Callback(), QByteArray(), kShortBusyMs, &message),
            SQLITE_BUSY);
        EXPECT_EQ(message, QStringLiteral("database is locked"));
        ASSERT_FALSE(progress.calls.empty());
        EXPECT_EQ(progress.calls.back(), std::make_pair(0, 100));
        // It paused between the tries rather than spinning.
        EXPECT_LE(progress.calls.size(), std::size_t(kShortBusyMs / kBackupPauseMs + 3));

        // Cleared so that the text of the previous call cannot satisfy the next check.
        message.clear();
        // Only the refusal and its message are fixed for this case, not which error code comes
        // back.
        EXPECT_NE(RestoreDatabase(db.DBHandle(), other, nullptr, QByteArray(), kShortBusyMs, &message),
                  SQLITE_OK);
        EXPECT_EQ(message, QStringLiteral("database is locked"));
    }
    EXPECT_EQ(Dump(other), otherBefore);
    {
        testsupport::TLockHolder lock(source);
        QString message;
        // With the timeout of the connection at 0, the waiting is left to the kShortBusyMs passed
        // to the copy.
        db.SetBusyTimeout(0);
        EXPECT_EQ(RestoreDatabase(db.DBHandle(), other, nullptr, QByteArray(), kShortBusyMs, &message),
                  SQLITE_BUSY);
        EXPECT_EQ(message, QStringLiteral("database is locked"));
        const QString copy = Path("copy.db");
        message.clear();
        EXPECT_EQ(BackupDatabase(db.DBHandle(), copy, nullptr, QByteArray(), kShortBusyMs, &message),
                  SQLITE_BUSY);
        EXPECT_EQ(message, QStringLiteral("database is locked"));
        // A backup that could not read its source must not leave an empty destination behind.
        EXPECT_FALSE(QFileInfo::exists(copy));
    }
    EXPECT_EQ(Dump(source), sourceBefore);
    // Once the lock is gone the copy goes through.
    EXPECT_EQ(BackupDatabase(db.DBHandle(), other, nullptr, QByteArray(), kShortBusyMs), SQLITE_OK);
    EXPECT_EQ(Dump(other), sourceBefore);
}

} // namespace
