// Online backup and restore on real files, checked with the sqlcipher shell:
// complete copies dump like their source, encrypted sources give encrypted
// copies, and a stopped copy leaves its destination as it was.
#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "db/dbnoderegistry.h"
#include "db/onlinebackup.h"

#include "../components/testutil.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

const char* const kKeyPragma = "PRAGMA key='s3cret ''quoted'''";
const QString kKey = QStringLiteral("s3cret 'quoted'");

QString Dump(const QString& path, const char* keyPragma = nullptr) {
    return keyPragma ? testutil::RunShellKeyed(path, QString::fromUtf8(keyPragma), ".dump")
                     : testutil::RunShell(path, ".dump");
}

// Records every progress call.
struct TProgressLog {
    std::vector<std::pair<int, int>> calls;
    int abortAt = -1; // the call that sets the abort flag
    TBackupProgress Callback() {
        return [this](int remaining, int pageCount, bool& abort) {
            calls.emplace_back(remaining, pageCount);
            if (int(calls.size()) - 1 == abortAt) abort = true;
        };
    }
};

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
    QString Path(const char* name) const { return fDir.path() + u'/' + QLatin1String(name); }
    static void Open(TBkSqlite3DB& db, const QString& path, const QString& key = QString()) {
        db.SetPassword(key);
        db.SetDatabase(path);
        db.SetConnected(true);
    }
    // A database of a few hundred pages, built by the shell.
    QString BuildSample(const char* name, const char* keyPragma = nullptr) {
        const QString path = Path(name);
        QString script =
            QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                           "2000) INSERT INTO t SELECT i, printf('row %d %s', i, hex(i * 7919)) "
                           "FROM n; CREATE INDEX tv ON t(v); CREATE VIEW w AS SELECT v FROM t;");
        int rc = -1;
        if (keyPragma)
            testutil::RunShellKeyed(path, QString::fromUtf8(keyPragma), script, &rc);
        else
            testutil::RunShell(path, script, &rc);
        EXPECT_EQ(rc, 0);
        return path;
    }
    QTemporaryDir fDir;
};

TEST_F(BackupTest, ChinookBackupDumpsLikeItsSourceAndProgressEndsAt100) {
    CHINOOK_OR_SKIP(fDir.path(), source);
    TBkSqlite3DB db;
    Open(db, source);
    TProgressLog progress;
    const QString copy = Path("copy.db");
    EXPECT_EQ(BackupDatabase(db.DBHandle(), copy, progress.Callback(), db.EngineKey()), SQLITE_OK);
    EXPECT_EQ(Dump(copy), Dump(source));
    EXPECT_TRUE(testutil::HasPlainHeader(copy));

    ASSERT_GE(progress.calls.size(), 2u);
    EXPECT_EQ(progress.calls.back(), std::make_pair(0, 100));
    const auto lastStep = progress.calls[progress.calls.size() - 2];
    EXPECT_EQ(lastStep.first, 0);
    EXPECT_EQ(lastStep.second, db.PageCount());
    // Five pages a step.
    EXPECT_EQ(int(progress.calls.size()) - 1, (db.PageCount() + kBackupStepPages - 1) / kBackupStepPages);
    for (std::size_t i = 1; i + 2 < progress.calls.size(); ++i)
        EXPECT_EQ(progress.calls[i - 1].first - progress.calls[i].first, kBackupStepPages) << i;
}

TEST_F(BackupTest, AnEmptyDatabaseStillReportsProgressTwice) {
    auto memory = CreateMemoryDatabase();
    EXPECT_EQ(memory->Database(), QStringLiteral(":memory:"));
    EXPECT_FALSE(memory->Connected());
    memory->SetConnected(true);
    TProgressLog progress;
    const QString copy = Path("empty-copy.db");
    EXPECT_EQ(BackupDatabase(memory->DBHandle(), copy, progress.Callback(), QByteArray()), SQLITE_OK);
    ASSERT_EQ(progress.calls.size(), 2u);
    EXPECT_EQ(progress.calls.back(), std::make_pair(0, 100));
    EXPECT_EQ(Dump(copy), Dump(Path("never-written.db")));
    // No callback at all is fine too.
    EXPECT_EQ(BackupDatabase(memory->DBHandle(), copy, nullptr, QByteArray()), SQLITE_OK);
}

TEST_F(BackupTest, AStoppedBackupLeavesANewFileEmptyAndAnOldOneUnchanged) {
    const QString source = BuildSample("source.db");
    TBkSqlite3DB db;
    Open(db, source);
    ASSERT_GT(db.PageCount(), 5 * kBackupStepPages);

    TProgressLog progress;
    progress.abortAt = 0;
    const QString fresh = Path("fresh.db");
    EXPECT_EQ(BackupDatabase(db.DBHandle(), fresh, progress.Callback(), QByteArray()), SQLITE_ABORT);
    ASSERT_EQ(progress.calls.size(), 2u); // the first step, then the closing call
    EXPECT_EQ(progress.calls[0].second - progress.calls[0].first, kBackupStepPages);
    EXPECT_EQ(progress.calls[1], std::make_pair(0, 100));
    EXPECT_EQ(QFileInfo(fresh).size(), 0);

    const QString old = Path("old.db");
    testutil::RunShell(old, "CREATE TABLE kept(a); INSERT INTO kept VALUES ('before');");
    const QString before = Dump(old);
    progress = TProgressLog();
    progress.abortAt = 3;
    EXPECT_EQ(BackupDatabase(db.DBHandle(), old, progress.Callback(), QByteArray()), SQLITE_ABORT);
    EXPECT_EQ(progress.calls.size(), 5u);
    EXPECT_EQ(Dump(old), before);
}

TEST_F(BackupTest, RestoreReplacesTheDatabaseAndAStoppedRestoreChangesNothing) {
    const QString backup = BuildSample("backup.db");
    const QString target = Path("target.db");
    testutil::RunShell(target, "CREATE TABLE mine(a); INSERT INTO mine VALUES (1);");
    TBkSqlite3DB db;
    Open(db, target);
    const QString before = Dump(target);

    TProgressLog progress;
    progress.abortAt = 1;
    EXPECT_EQ(RestoreDatabase(db.DBHandle(), backup, progress.Callback(), QByteArray()), SQLITE_ABORT);
    EXPECT_EQ(Dump(target), before);
    EXPECT_EQ(db.GetStrResult(QStringLiteral("SELECT count(*) FROM mine")), QStringLiteral("1"));

    progress = TProgressLog();
    EXPECT_EQ(RestoreDatabase(db.DBHandle(), backup, progress.Callback(), QByteArray()), SQLITE_OK);
    EXPECT_EQ(progress.calls.back(), std::make_pair(0, 100));
    EXPECT_EQ(Dump(target), Dump(backup));
    // The open connection sees the restored schema.
    EXPECT_EQ(db.GetStrResult(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("2000"));
    EXPECT_FALSE(db.Exists(QStringLiteral("mine")));
}

TEST_F(BackupTest, FailuresComeBackAsEngineCodes) {
    const QString source = BuildSample("source.db");
    TBkSqlite3DB db;
    Open(db, source);
    const QString before = Dump(source);

    // A folder that does not exist.
    EXPECT_EQ(BackupDatabase(db.DBHandle(), Path("no/such/dir/copy.db"), nullptr, QByteArray()),
              SQLITE_CANTOPEN);
    // A file that is no database.
    const QString text = Path("text.db");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    EXPECT_EQ(BackupDatabase(db.DBHandle(), text, nullptr, QByteArray()), SQLITE_NOTADB);
    EXPECT_EQ(RestoreDatabase(db.DBHandle(), text, nullptr, QByteArray()), SQLITE_NOTADB);
    // Restoring from a missing file neither creates it nor empties the database.
    const QString missing = Path("missing.db");
    EXPECT_EQ(RestoreDatabase(db.DBHandle(), missing, nullptr, QByteArray()), SQLITE_CANTOPEN);
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(Dump(source), before);
    EXPECT_EQ(BackupDatabase(nullptr, Path("x.db"), nullptr, QByteArray()), SQLITE_MISUSE);
}

TEST_F(BackupTest, AnEncryptedDatabaseGivesAnEncryptedBackupThatOpensOnlyWithTheKey) {
    const QString source = BuildSample("secret.db", kKeyPragma);
    ASSERT_FALSE(testutil::HasPlainHeader(source));
    TBkSqlite3DB db;
    Open(db, source, kKey);
    ASSERT_EQ(db.GetStrResult(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("2000"));

    // Without the key nothing is written.
    const QString plain = Path("plain.db");
    EXPECT_EQ(BackupDatabase(db.DBHandle(), plain, nullptr, QByteArray()), SQLITE_AUTH);
    EXPECT_FALSE(QFile::exists(plain));

    const QString copy = Path("secret-copy.db");
    EXPECT_EQ(BackupDatabase(db.DBHandle(), copy, nullptr, db.EngineKey()), SQLITE_OK);
    EXPECT_FALSE(testutil::HasPlainHeader(copy));
    int rc = 0;
    testutil::RunShell(copy, "SELECT count(*) FROM sqlite_master;", &rc);
    EXPECT_NE(rc, 0) << "the copy opened without its key";
    EXPECT_EQ(Dump(copy, kKeyPragma), Dump(source, kKeyPragma));
    EXPECT_NE(Dump(copy, kKeyPragma), QString());

    // A restore reads the copy with the key; a wrong key changes nothing.
    TBkSqlite3DB target;
    const QString targetPath = BuildSample("secret-target.db", kKeyPragma);
    Open(target, targetPath, kKey);
    target.SQLite3_ExecSQL(QStringLiteral("DELETE FROM t WHERE id > 10"));
    EXPECT_EQ(RestoreDatabase(target.DBHandle(), copy, nullptr, QByteArrayLiteral("wrong")), SQLITE_NOTADB);
    EXPECT_EQ(target.GetStrResult(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("10"));
    EXPECT_EQ(RestoreDatabase(target.DBHandle(), copy, nullptr, target.EngineKey()), SQLITE_OK);
    EXPECT_EQ(target.GetStrResult(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("2000"));
    EXPECT_FALSE(testutil::HasPlainHeader(targetPath));
}

TEST_F(BackupTest, AHexKeyedDatabaseIsCopiedWithTheSameKey) {
    const QString source = BuildSample("hex.db", "PRAGMA hexkey='0a1b2c3d4e5f'");
    TBkSqlite3DB db;
    db.SetHexPassword(true);
    Open(db, source, QStringLiteral("0a1b2c3d4e5f"));
    ASSERT_EQ(db.GetStrResult(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("2000"));
    const QString copy = Path("hex-copy.db");
    EXPECT_EQ(BackupDatabase(db.DBHandle(), copy, nullptr, db.EngineKey()), SQLITE_OK);
    EXPECT_EQ(Dump(copy, "PRAGMA hexkey='0a1b2c3d4e5f'"), Dump(source, "PRAGMA hexkey='0a1b2c3d4e5f'"));
    EXPECT_FALSE(testutil::HasPlainHeader(copy));
}

TEST_F(BackupTest, AWalDatabaseIsCopiedWithItsUncheckpointedChanges) {
    const QString source = BuildSample("wal.db");
    TBkSqlite3DB db;
    Open(db, source);
    db.SetJournalMode(QStringLiteral("wal"));
    db.SetAutoCheckpointFrames(0);
    db.SQLite3_ExecSQL(QStringLiteral("INSERT INTO t(v) VALUES ('in the log')"));
    const QString copy = Path("wal-copy.db");
    EXPECT_EQ(BackupDatabase(db.DBHandle(), copy, nullptr, QByteArray()), SQLITE_OK);
    EXPECT_EQ(testutil::RunShell(copy, "SELECT count(*) FROM t;"), QStringLiteral("2001"));
}

} // namespace
