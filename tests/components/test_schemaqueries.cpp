// The schema operations that read results through a query: integrity check,
// WAL checkpoint and column lists, checked against the sqlcipher shell.
#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "lib/messages.h"
#include "support/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds small databases with the command-line shell in a temporary folder, opens them through
// TBkSqlite3DB and compares the answers with fixed texts or with the shell's own output. A test
// gets its file from Build, hands the path to SetDatabase and then runs integrity checks,
// checkpoints or column lookups on that connection. The order of calls matters: message texts,
// frame counts and lists are reused from one call to the next, which shows what a call overwrites
// and what it leaves alone.
class SchemaQueriesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
    // The exit code starts at -1, so a run that never sets it fails the check as well. The check
    // is an EXPECT because the ASSERT macros can't be used in a function that returns a value; a
    // failed script is recorded and the test goes on.
    QString Build(const QString& name, const char* script) {
        const QString path = fDir.path() + u'/' + name;
        int rc = -1;
        testsupport::RunShell(path, QString::fromUtf8(script), &rc);
        EXPECT_EQ(rc, 0);
        return path;
    }
    // Removes the folder when the fixture goes away, which is after the connections local to the
    // test body have been destroyed.
    QTemporaryDir fDir;
};

TEST_F(SchemaQueriesTest, IntegrityCheckReportsTheEnginesAnswer) {
    const QString path =
        Build(QStringLiteral("sound.db"),
              "CREATE TABLE t(a, b); CREATE INDEX tb ON t(b); INSERT INTO t VALUES (1, 'x'), (2, 'y');");
    TBkSqlite3DB db;
    db.SetDatabase(path);
    // Declared before the monitor, so the list the callback writes to is destroyed after the
    // monitor.
    QStringList seen;
    TSQLiteMonitor monitor;
    monitor.SetOnProfile(
        [&](TASQLite3DB*, const char* statement, std::uint64_t) { seen << QString::fromUtf8(statement); });
    QString message = QStringLiteral("before");
    EXPECT_TRUE(db.IntegrityCheck(QString(), false, message)); // connects by itself
    EXPECT_EQ(message, QStringLiteral("ok"));
    EXPECT_TRUE(db.IntegrityCheck(QString(), true, message));
    db.AttachDb(path, QStringLiteral("it's \"aux\""));
    EXPECT_TRUE(db.IntegrityCheck(QStringLiteral("it's \"aux\""), true, message));
    EXPECT_TRUE(seen.contains(QStringLiteral("PRAGMA integrity_check")));
    EXPECT_TRUE(seen.contains(QStringLiteral("PRAGMA quick_check")));
    EXPECT_TRUE(seen.contains(QStringLiteral("PRAGMA \"it's \"\"aux\"\"\".quick_check")));

    // A failing statement answers with the engine's message.
    message = QStringLiteral("as it was");
    EXPECT_FALSE(db.IntegrityCheck(QStringLiteral("no such db"), false, message));
    EXPECT_EQ(message, QStringLiteral("unknown database \"no such db\""));
}

TEST_F(SchemaQueriesTest, IntegrityCheckOfDamagedDatabases) {
    // The index's definition no longer matches its entries: a clean report.
    const QString path = Build(QStringLiteral("damaged.db"),
                               "CREATE TABLE t(a, b); CREATE INDEX tb ON t(b);"
                               "INSERT INTO t VALUES (1, 'x'), (2, 'y'), (3, 'z');"
                               "PRAGMA writable_schema = ON;"
                               "UPDATE sqlite_master SET sql = 'CREATE INDEX tb ON t(a)' WHERE name = 'tb';");
    const QString report = testsupport::RunShell(path, "PRAGMA integrity_check;");
    // Two line breaks mean a report of three lines. Stopping here otherwise keeps the comparison
    // below meaningful, since a single line would not show that the lines are joined.
    ASSERT_EQ(report.count(u'\n'), 2) << report.toStdString();
    TBkSqlite3DB db;
    db.SetDatabase(path);
    QString message;
    EXPECT_FALSE(db.IntegrityCheck(QString(), false, message));
    EXPECT_EQ(message, report); // every line of the report

    // The index points at the table's pages: the engine reports a few lines,
    // then fails with "database disk image is malformed". That failure wins:
    // false, with the engine's message.
    const QString broken =
        Build(QStringLiteral("broken.db"),
              "CREATE TABLE t(a, b); CREATE INDEX tb ON t(b);"
              "INSERT INTO t VALUES (1, 'x'), (2, 'y'), (3, 'z');"
              "PRAGMA writable_schema = ON;"
              "UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM sqlite_master WHERE "
              "name = 't') WHERE name = 'tb';");
    TBkSqlite3DB brokenDb;
    brokenDb.SetDatabase(broken);
    // A marker text: neither a message left untouched nor the lines reported before the failure
    // can pass for the expected error.
    message = QStringLiteral("unchanged");
    EXPECT_FALSE(brokenDb.IntegrityCheck(QString(), false, message));
    EXPECT_EQ(message, QStringLiteral("database disk image is malformed"));
}

TEST_F(SchemaQueriesTest, CheckpointMovesTheLogIntoTheFile) {
    // WAL mode is stored in the database file, so the connection opened below finds it in force
    // without asking for it.
    const QString path = Build(QStringLiteral("wal.db"), "PRAGMA journal_mode=WAL; CREATE TABLE t(a);");
    TBkSqlite3DB db;
    db.SetDatabase(path);
    db.SetConnected(true);
    // With 0 SQLite starts no checkpoint of its own on commit, so the rows inserted next stay in
    // the log until CheckpointDb moves them.
    db.SetAutoCheckpointFrames(0);
    // The recursion starts at 1 and adds i + 1 while i is below 500, which gives 500 rows of 100
    // random bytes.
    db.SQLite3_ExecSQL(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                       "500) INSERT INTO t SELECT randomblob(100) FROM n"));
    // The file alone, without its log, does not hold the rows yet.
    auto rowsInFileAlone = [&] {
        const QString copy = fDir.path() + QStringLiteral("/file-alone.db");
        // QFile::copy does not overwrite, so without this the second call would read the first
        // copy and still count 0 rows.
        QFile::remove(copy);
        QFile::copy(path, copy);
        return testsupport::RunShell(copy, "SELECT count(*) FROM t;");
    };
    EXPECT_EQ(rowsInFileAlone(), QStringLiteral("0"));

    int logFrames = 0, checkedFrames = 0;
    db.CheckpointDb(QString(), QStringLiteral("FULL"), logFrames, checkedFrames);
    EXPECT_GT(logFrames, 0);
    // Equal counts mean that the whole log was copied. FULL leaves the log file in place, so the
    // frame count is still above 0 here.
    EXPECT_EQ(checkedFrames, logFrames);
    EXPECT_EQ(rowsInFileAlone(), QStringLiteral("500"));

    // Truncate also cuts the log file to zero bytes, hence 0 frames and an empty "-wal" file. The
    // action is accepted in lower case as well as in capitals.
    db.CheckpointDb(QStringLiteral("main"), QStringLiteral("truncate"), logFrames, checkedFrames);
    EXPECT_EQ(logFrames, 0);
    EXPECT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), 0);

    // A database that is not in WAL mode, under a name with "]".
    const QString plain = Build(QStringLiteral("plain.db"), "CREATE TABLE p(a);");
    db.AttachDb(plain, QStringLiteral("odd]name"));
    db.CheckpointDb(QStringLiteral("odd]name"), QStringLiteral("passive"), logFrames, checkedFrames);
    // SQLite answers -1 for both counts when the database has no write-ahead log, which differs
    // from the 0 of an empty log.
    EXPECT_EQ(logFrames, -1);
    EXPECT_EQ(checkedFrames, -1);
    // A blank name gives the 0 frames of the log emptied above, not the -1 of the attached file.
    db.CheckpointDb(QStringLiteral(" "), QStringLiteral("restart"), logFrames, checkedFrames);
    EXPECT_EQ(logFrames, 0);

    // Only the engine's own words pass; engine errors reach the caller.
    for (const QString& action :
         {QStringLiteral("passive); DROP TABLE t; --"), QStringLiteral("bogus"), QString()})
        EXPECT_THROW(db.CheckpointDb(QString(), action, logFrames, checkedFrames), ESQLiteError)
            << action.toStdString();
    // The first action carried a DROP TABLE behind a closing bracket; the table shows that it did
    // not run.
    EXPECT_TRUE(db.Exists(QStringLiteral("t")));
    EXPECT_THROW(db.CheckpointDb(QStringLiteral("nodb"), QStringLiteral("full"), logFrames, checkedFrames),
                 ESQLiteError);
}

TEST_F(SchemaQueriesTest, FieldListsOfTablesViewsAndQueries) {
    // Inside double quotes a doubled quote stands for one, so the columns are named a"b, c d and
    // e. The view lists e first and renames the other column to x, so its order differs from the
    // table's.
    const QString path = Build(QStringLiteral("fields.db"),
                               "CREATE TABLE \"we]ird\"(\"a\"\"b\", [c d], e); CREATE VIEW v AS SELECT e, "
                               "\"a\"\"b\" AS x FROM \"we]ird\"; INSERT INTO \"we]ird\" VALUES (1, 2, 3);");
    TBkSqlite3DB db;
    db.SetDatabase(path);
    testsupport::TRecordingSink sink;
    // The old entry has to be gone after the first call, which shows that the list is replaced and
    // not extended.
    QStringList list{QStringLiteral("stale")};
    db.GetFieldList(QStringLiteral("main.") + QuoteIdentifier(QStringLiteral("we]ird")), list);
    EXPECT_EQ(list, QStringList({"a\"b", "c d", "e"}));
    db.GetFieldList(QStringLiteral("MAIN.[v]"), list);
    EXPECT_EQ(list, QStringList({"e", "x"}));

    // A blank reference leaves the list alone.
    db.GetFieldList(QStringLiteral("  "), list);
    EXPECT_EQ(list, QStringList({"e", "x"}));

    // A missing table is reported through the message routine.
    db.GetFieldList(QStringLiteral("MAIN.[nothing]"), list);
    EXPECT_EQ(list, QStringList());
    // Exactly one message in total, so the blank reference above reported nothing.
    ASSERT_EQ(sink.Said.size(), 1);
    EXPECT_EQ(
        sink.Said[0],
        QStringLiteral("Error: Retriving MAIN.[nothing]'s Field List Failed: no such table: MAIN.nothing"));

    db.GetFieldListFromSql(QStringLiteral("SELECT e AS first, 1 + 1 AS second FROM v"), list);
    EXPECT_EQ(list, QStringList({"first", "second"}));
    list = QStringList{QStringLiteral("kept")};
    db.GetFieldListFromSql(QString(), list);
    EXPECT_EQ(list, QStringList{"kept"});
    EXPECT_THROW(db.GetFieldListFromSql(QStringLiteral("SELECT nope FROM v"), list), ESQLiteError);
    // Still the one message from the missing table: a failing query throws to the caller and says
    // nothing through the message routine.
    EXPECT_EQ(sink.Said.size(), 1);
}

} // namespace
