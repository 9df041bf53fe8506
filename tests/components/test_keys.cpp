// Encrypted databases: keys applied through the engine's key calls, files
// encrypted, re-keyed and decrypted for real, and no key in any log.
#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "support/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary directory and its own monitor. The profile callback ignores
// which connection ran a statement, and no test registers its connections with the monitor, so
// fLog gathers statement texts from the whole process. Tests then search that one log for keys
// with ExpectNoKeyInLog.
class KeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fDir.isValid());
        fPath = fDir.path() + QStringLiteral("/keys.db");
        // The callback writes to fLog through this, and fLog, declared last, is destroyed before
        // fMonitor. Connections must therefore stay local to the test bodies, so that no statement
        // is profiled during the fixture's teardown. The newline keeps two neighbouring statements
        // from joining into a text neither of them held.
        fMonitor.SetOnProfile([this](TASQLite3DB*, const char* text, std::uint64_t) {
            fLog += QString::fromUtf8(text) + u'\n';
        });
    }

    // Every statement the monitor saw must be free of the keys used.
    void ExpectNoKeyInLog(const QStringList& keys) {
        // This is a plain, case-sensitive substring search, so a key passed here must be a text
        // that cannot turn up in ordinary SQL. A one-letter key such as "k" would match almost
        // every statement, and the tests that use it do not call this.
        for (const QString& key : keys)
            EXPECT_FALSE(fLog.contains(key)) << "key " << qPrintable(key) << " in the log:\n"
                                             << qPrintable(fLog);
    }

    // Declared first and so destroyed last: the directory and whatever databases are in it go
    // after the other members.
    QTemporaryDir fDir;
    QString fPath;
    TSQLiteMonitor fMonitor;
    QString fLog;
};

// One connection takes a file from plain to encrypted, to another key, and back to plain. After
// each step the shell opens the same path on its own, so the result does not rest on what the
// connection believes about its key.
TEST_F(KeyTest, PlainFileKeyedRekeyedAndCleared) {
    // user_version lives in the database header and not in a table, so a key change that copied
    // only the tables would lose the 42. The rows and this number are both checked after
    // encrypting and again after clearing.
    testsupport::RunShell(fPath,
                          "create table t(a, b); insert into t values (1, 'one'); insert into t values (2, "
                          "'two'); PRAGMA user_version = 42;");
    ASSERT_TRUE(testsupport::HasPlainHeader(fPath));

    TBkSqlite3DB db;
    db.SetDatabase(fPath);
    db.SetConnected(true);
    // Set before the key changes to show that a connection setting outlives them; it is read back
    // after ClearKey.
    db.SetBusyTimeout(3);

    // Plain -> encrypted: the file on disk really is encrypted afterwards.
    db.SetKey(QStringLiteral("first secret"));
    EXPECT_EQ(db.Password(), QStringLiteral("first secret"));
    EXPECT_TRUE(db.Connected());
    EXPECT_FALSE(testsupport::HasPlainHeader(fPath));
    EXPECT_TRUE(db.IsEncryptedFile());
    EXPECT_EQ(db.GetStrResult(QStringLiteral("select group_concat(b) from t")), QStringLiteral("one,two"));
    EXPECT_EQ(db.GetUserVersion(), 42);
    // The shell prints one result per line: 2 for the row count, then 42 for user_version.
    EXPECT_EQ(testsupport::RunShellKeyed(fPath, "PRAGMA key='first secret'",
                                         "select count(*) from t; PRAGMA "
                                         "user_version;"),
              QStringLiteral("2\n42"));
    // Starting from 0 means the check below passes only if the shell really reports a failure.
    int rc = 0;
    testsupport::RunShell(fPath, "select count(*) from t;", &rc);
    EXPECT_NE(rc, 0) << "the encrypted file opened without a key";

    // Encrypted -> another key.
    db.SetKey(QStringLiteral("second's secret"));
    EXPECT_FALSE(testsupport::HasPlainHeader(fPath));
    // SetKey takes the raw text with its single apostrophe. In the shell's SQL literal the same
    // apostrophe has to be doubled, and both must give the same key.
    EXPECT_EQ(testsupport::RunShellKeyed(fPath, "PRAGMA key='second''s secret'", "select count(*) from t;"),
              QStringLiteral("2"));
    testsupport::RunShellKeyed(fPath, "PRAGMA key='first secret'", "select count(*) from t;", &rc);
    EXPECT_NE(rc, 0) << "the old key still opens the file";

    // Encrypted -> plain.
    db.ClearKey();
    EXPECT_TRUE(db.Password().isEmpty());
    EXPECT_TRUE(testsupport::HasPlainHeader(fPath));
    EXPECT_EQ(testsupport::RunShell(fPath, "select group_concat(a) from t; PRAGMA user_version;", &rc),
              QStringLiteral("1,2\n42"));
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(db.BusyTimeout(), 3);
    // Clearing replaces the file on disk, so this insert shows that the connection writes to the
    // new one. A connection still holding the old file would leave the shell's count at 2 instead
    // of 3.
    db.SQLite3_ExecSQL(QStringLiteral("insert into t values (3, 'three')"));
    EXPECT_EQ(testsupport::RunShell(fPath, "select count(*) from t;"), QStringLiteral("3"));

    // The second key is searched for in pieces because SQL would write its apostrophe doubled. A
    // leaked "second''s secret" would not match the full key, but it does match "second" and
    // "secret".
    ExpectNoKeyInLog({QStringLiteral("first secret"), QStringLiteral("second"), QStringLiteral("secret")});
    // No temporary file is left beside the database.
    EXPECT_EQ(QDir(fDir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keys.db")});
}

TEST_F(KeyTest, OpenWithKeyAndWrongKey) {
    testsupport::RunShell(fPath, "PRAGMA key='right'; create table t(a); insert into t values (7);");
    ASSERT_FALSE(testsupport::HasPlainHeader(fPath));

    TBkSqlite3DB db;
    db.SetDatabase(fPath);
    db.SetPassword(QStringLiteral("right"));
    db.SetConnected(true);
    EXPECT_EQ(db.GetStrResult(QStringLiteral("select a from t")), QStringLiteral("7"));
    db.Close();
    // Close also forgets the password, so a later open has to be given it again. The last case of
    // this test depends on that.
    EXPECT_TRUE(db.Password().isEmpty());

    // A wrong key opens; the first read fails with the engine's code 26.
    db.SetPassword(QStringLiteral("wrong"));
    db.SetConnected(true);
    try {
        db.SQLite3_ExecSQL(QStringLiteral("select a from t"));
        // FAIL records the failure and returns from the test; it throws nothing, so the handler
        // below cannot swallow it.
        FAIL() << "a wrong key read the file";
    } catch (const ESQLiteError& e) {
        EXPECT_EQ(e.ErrorCode(), SQLITE_NOTADB);
        EXPECT_EQ(e.Message(), QStringLiteral("file is encrypted or is not a database"));
    }
    // Besides closing, this drops "wrong", which makes the next open one with no key at all.
    db.Close();

    // No key at all: the same.
    db.SetConnected(true);
    EXPECT_THROW(db.SQLite3_ExecSQL(QStringLiteral("select a from t")), ESQLiteError);
    db.Close();
    ExpectNoKeyInLog({QStringLiteral("right"), QStringLiteral("wrong")});
}

TEST_F(KeyTest, HexKeysMatchTheEnginesHexkeyPragma) {
    // Keyed by the shell with hexkey; opened here with the same hex text, and
    // with the bytes it stands for as a plain key.
    testsupport::RunShell(fPath,
                          "PRAGMA hexkey='736563726574'; create table t(a); insert into t values (1);");
    TBkSqlite3DB db;
    db.SetDatabase(fPath);
    db.SetHexPassword(true);
    // With the hex flag on, the digits are read in pairs: 73 65 63 72 65 74 are the bytes of
    // "secret". That is why the same file opens further down with the flag off and the plain text
    // "secret".
    db.SetPassword(QStringLiteral("736563726574"));
    db.SetConnected(true);
    EXPECT_EQ(db.GetStrResult(QStringLiteral("select a from t")), QStringLiteral("1"));
    db.Close();
    db.SetHexPassword(false);
    db.SetPassword(QStringLiteral("secret"));
    db.SetConnected(true);
    EXPECT_EQ(db.GetStrResult(QStringLiteral("select a from t")), QStringLiteral("1"));

    // Rekeyed here with a hex key: the shell opens it with hexkey.
    db.SetHexPassword(true);
    // The digits give the bytes 00 ff 10 ab. The leading zero byte shows that the key is used at
    // its full length and not cut as a zero-terminated string would be. The shell spells the last
    // byte in lower case, so the case of the digits must not matter.
    db.SetKey(QStringLiteral("00ff10AB"));
    EXPECT_EQ(testsupport::RunShellKeyed(fPath, "PRAGMA hexkey='00ff10ab'", "select a from t;"),
              QStringLiteral("1"));
    // A text that holds no hexadecimal digit is refused, and the key stays.
    EXPECT_THROW(db.SetKey(QStringLiteral("zz")), ESQLiteError);
    // The same check as before the refused call: the file must still open with the earlier key.
    EXPECT_EQ(testsupport::RunShellKeyed(fPath, "PRAGMA hexkey='00ff10ab'", "select a from t;"),
              QStringLiteral("1"));
    db.Close();
    ExpectNoKeyInLog({QStringLiteral("736563726574"), QStringLiteral("00ff10AB"), QStringLiteral("secret")});
}

TEST_F(KeyTest, WalDatabaseKeepsItsJournalMode) {
    // The page size has to be set before the first table is created, because it is fixed once the
    // database has content. WAL mode is stored in the file, so the connection below finds it
    // without asking for it.
    testsupport::RunShell(fPath, "PRAGMA page_size = 4096; create table t(a); insert into t values (1); "
                                 "PRAGMA journal_mode = WAL;");
    TBkSqlite3DB db;
    db.SetDatabase(fPath);
    db.SetConnected(true);
    db.SQLite3_ExecSQL(QStringLiteral("insert into t values (2)")); // left in the write-ahead log
    db.SetKey(QStringLiteral("k"));
    EXPECT_FALSE(testsupport::HasPlainHeader(fPath));
    EXPECT_EQ(db.JournalMode(), QStringLiteral("wal"));
    // The second row was still in the write-ahead log when the key was set, so a count of 2 shows
    // that the change took in the log as well as the main file.
    EXPECT_EQ(db.GetStrResult(QStringLiteral("select count(*) from t")), QStringLiteral("2"));
    // Encrypted files keep the engine's cipher page size, so that the key alone opens them.
    const int encryptedPageSize = db.PageSize();
    // The shell is given nothing but the key. It can read the file only if the page size is the
    // one the engine assumes for encrypted files, and it must report the same size as the
    // connection.
    EXPECT_EQ(testsupport::RunShellKeyed(fPath, "PRAGMA key='k'", "PRAGMA page_size;"),
              QString::number(encryptedPageSize));
    db.ClearKey();
    EXPECT_TRUE(testsupport::HasPlainHeader(fPath));
    EXPECT_EQ(db.JournalMode(), QStringLiteral("wal"));
    // Clearing the key keeps the page size the encrypted file had; it is compared with the value
    // read earlier, not with the 4096 of the start.
    EXPECT_EQ(db.PageSize(), encryptedPageSize);
    db.SetConnected(false);
    EXPECT_EQ(testsupport::RunShell(fPath, "select count(*) from t; PRAGMA journal_mode;"),
              QStringLiteral("2\nwal"));
}

TEST_F(KeyTest, KeyChangeRefusedWhileAnotherConnectionHoldsTheFile) {
    testsupport::RunShell(fPath, "create table t(a); insert into t values (1); PRAGMA journal_mode = WAL;");
    TBkSqlite3DB other;
    other.SetDatabase(fPath);
    other.SetConnected(true);
    // SQLite does not touch the file until the first statement needs it, so this read is what
    // makes the other connection hold the database. Without it there might be nothing to refuse
    // the key change.
    EXPECT_EQ(other.GetStrResult(QStringLiteral("select a from t")), QStringLiteral("1"));

    TBkSqlite3DB db;
    db.SetDatabase(fPath);
    db.SetConnected(true);
    EXPECT_THROW(db.SetKey(QStringLiteral("k")), ESQLiteError);
    EXPECT_TRUE(db.Connected());
    EXPECT_TRUE(testsupport::HasPlainHeader(fPath));
    EXPECT_EQ(db.GetStrResult(QStringLiteral("select a from t")), QStringLiteral("1"));
    EXPECT_EQ(other.GetStrResult(QStringLiteral("select a from t")), QStringLiteral("1"));
    // A refused change must also take away its working files, whose names are the database name
    // followed by ".rekey-" and a suffix.
    EXPECT_EQ(QDir(fDir.path()).entryList({QStringLiteral("*.rekey-*")}, QDir::Files), QStringList());
}

TEST_F(KeyTest, MemoryDatabaseAndOpenTransactionRefuseEncryption) {
    TBkSqlite3DB mem;
    mem.SetDatabase(QStringLiteral(":memory:"));
    mem.SetConnected(true);
    EXPECT_THROW(mem.SetKey(QStringLiteral("k")), ESQLiteError);

    testsupport::RunShell(fPath, "create table t(a);");
    TBkSqlite3DB db;
    db.SetDatabase(fPath);
    db.SetConnected(true);
    db.StartTransaction();
    db.SQLite3_ExecSQL(QStringLiteral("insert into t values (1)"));
    EXPECT_THROW(db.SetKey(QStringLiteral("k")), ESQLiteError);
    // The refusal must neither commit nor roll back. The transaction is still open, so the Commit
    // that follows stores the row and the shell counts 1.
    EXPECT_TRUE(db.InTransaction());
    db.Commit();
    EXPECT_TRUE(testsupport::HasPlainHeader(fPath));
    EXPECT_EQ(testsupport::RunShell(fPath, "select count(*) from t;"), QStringLiteral("1"));
}

TEST(KeyMasking, KeysNeverReachTheMonitor) {
    const struct {
        const char* statement;
        const char* masked;
    } cases[] = {
        {"PRAGMA key='abc'", "PRAGMA key = '********'"},
        {"pragma main.rekey = \"abc\";", "pragma main.rekey = '********';"},
        {"  /* c */ PRAGMA hexkey('616263')", "  /* c */ PRAGMA hexkey = '********'"},
        {"PRAGMA \"hexrekey\"=x'61'", "PRAGMA \"hexrekey\" = '********'"},
        {"PRAGMA textkey = abc", "PRAGMA textkey = '********'"},
        {"ATTACH DATABASE 'x.db' AS x KEY 'abc'", "ATTACH DATABASE 'x.db' AS x KEY '********'"},
        {"attach 'key.db' as k key ?2", "attach 'key.db' as k key '********'"},
        {"ATTACH 'a;b.db' AS x KEY 'a;b'", "ATTACH 'a;b.db' AS x KEY '********'"},
        {"PRAGMA key", "PRAGMA key"},
        {"PRAGMA keys = 1", "PRAGMA keys = 1"},
        {"SELECT 'PRAGMA key=1'", "SELECT 'PRAGMA key=1'"},
        {"ATTACH 'x.db' AS x", "ATTACH 'x.db' AS x"},
        {"PRAGMA user_version = 3", "PRAGMA user_version = 3"},
        {"PRAGMA KEY='abc'", "PRAGMA KEY = '********'"},
        {"pragma TextReKey = 'abc'", "pragma TextReKey = '********'"},
        {"Attach 'x.db' As x Key 'abc'", "Attach 'x.db' As x Key '********'"},
        {"INSERT INTO t VALUES('monkey', 'KEY')", "INSERT INTO t VALUES('monkey', 'KEY')"},
        {"insert into t values(1)", "insert into t values(1)"},
        {"", ""},
        // Wherever a key stands.
        {"EXPLAIN PRAGMA rekey='abc'", "EXPLAIN PRAGMA rekey = '********'"},
        {"explain query plan pragma main.hexrekey = '6162'",
         "explain query plan pragma main.hexrekey = '********'"},
        {"select 1; PRAGMA key='a'; select 2; pragma rekey='b'",
         "select 1; PRAGMA key = '********'; select 2; pragma rekey = '********'"},
        {"select 1 PRAGMA rekey = 'abc'", "select 1 PRAGMA rekey = '********'"},
        {"PRAGMA rekey = abc def; select 3", "PRAGMA rekey = '********'; select 3"},
        {"PRAGMA rekey='unterminated; select 4", "PRAGMA rekey = '********'"},
        {"PRAGMA /* a */ \"main\" /* b */ . /* c */ [rekey] /* d */ = 'abc'",
         "PRAGMA /* a */ \"main\" /* b */ . /* c */ [rekey] = '********'"},
        {"PRAGMA 'rekey' = 'abc'", "PRAGMA 'rekey' = '********'"},
        {"PRAGMA `key`(x'616263')", "PRAGMA `key` = '********'"},
        {"-- PRAGMA key='c'\nPRAGMA rekey='abc'", "-- PRAGMA key='c'\nPRAGMA rekey = '********'"},
        {"EXPLAIN ATTACH 'x.db' AS x KEY 'abc'; select 5",
         "EXPLAIN ATTACH 'x.db' AS x KEY '********'; select 5"},
        {"create table attach(id integer primary key, key)",
         "create table attach(id integer primary key, key)"},
        {"select 'a;PRAGMA key=1'; select \"PRAGMA rekey='x'\"",
         "select 'a;PRAGMA key=1'; select \"PRAGMA rekey='x'\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskKeyInStatement(QByteArray(c.statement)), QByteArray(c.masked)) << c.statement;
}

TEST(KeyMasking, MessagesLoseTheKeysTheyRepeat) {
    const struct {
        const char* sql;
        const char* message;
        const char* masked;
    } cases[] = {
        {"PRAGMA rekey='abc", "unrecognized token: \"'abc\"", "unrecognized token: \"********\""},
        {"PRAGMA rekey = secret word", "near \"word\": syntax error", "near \"********\": syntax error"},
        {"ATTACH 'x.db' AS x KEY 'k1' 'k2'", "near \"'k2'\": syntax error",
         "near \"********\": syntax error"},
        {"PRAGMA key = a b", "near \"b\": syntax error", "near \"********\": syntax error"},
        {"select 1; PRAGMA rekey = x'4142' 9", "near \"9\": syntax error", "near \"********\": syntax error"},
        // A short key masks only what the engine quotes: the words stay.
        {"PRAGMA key = a", "near \"a\": a message", "near \"********\": a message"},
        // No key: the message as it is.
        {"select abc", "no such column: abc", "no such column: abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskKeysInMessage(QString::fromUtf8(c.sql), QString::fromUtf8(c.message)),
                  QString::fromUtf8(c.masked))
            << c.sql;
}

// Key statements typed by hand take effect wherever they stand, and the
// monitor never shows their keys.
TEST_F(KeyTest, KeyStatementsRunByHandAreMaskedWhereverTheyStand) {
    testsupport::RunShell(fPath, "PRAGMA key='start key'; create table t(a); insert into t values (1);");
    testsupport::RunShell(fDir.path() + QStringLiteral("/other.db"),
                          "PRAGMA key='other key'; create table o(b); insert into o values (2);");
    TBkSqlite3DB db;
    db.SetDatabase(fPath);
    db.SetPassword(QStringLiteral("start key"));
    db.SetConnected(true);
    // The cases build on one another: each one changes the key of the same file, which starts with
    // "start key", and the connection goes on with the key it has just set.
    const struct {
        const char* sql;
        const char* key; // the key the file has afterwards
        const char* masked;
    } cases[] = {
        {"EXPLAIN PRAGMA rekey = 'explained key'", "explained key", "EXPLAIN PRAGMA rekey = '********'"},
        {"select 1; EXPLAIN QUERY PLAN PRAGMA main.rekey('planned key')", "planned key",
         "EXPLAIN QUERY PLAN PRAGMA main.rekey = '********'"},
        {"PRAGMA \"main\".[rekey] = 'quoted key'", "quoted key", "PRAGMA \"main\".[rekey] = '********'"},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that the masked text found below can come only from this
        // case's statement.
        fLog.clear();
        db.SQLite3_ExecSQL(QString::fromUtf8(c.sql));
        EXPECT_TRUE(fLog.contains(QString::fromUtf8(c.masked))) << c.sql << "\n" << qPrintable(fLog);
        EXPECT_EQ(testsupport::RunShellKeyed(fPath, QStringLiteral("PRAGMA key='%1'").arg(c.key),
                                             "select count(*) from t;"),
                  QStringLiteral("1"))
            << c.sql;
    }
    fLog.clear();
    db.SQLite3_ExecSQL(QStringLiteral("ATTACH '%1' AS o KEY 'other key'").arg(fDir.path() + "/other.db"));
    // Reading the 2 from the attached file shows that the engine received the real key: masking
    // changes the logged text, not the statement that runs.
    EXPECT_EQ(db.GetStrResult(QStringLiteral("select b from o.o")), QStringLiteral("2"));
    EXPECT_TRUE(fLog.contains(QStringLiteral("AS o KEY '********'"))) << qPrintable(fLog);
    db.SetConnected(false);
    ExpectNoKeyInLog({QStringLiteral("explained"), QStringLiteral("planned"), QStringLiteral("quoted key"),
                      QStringLiteral("other key")});
}

TEST_F(KeyTest, KeyPragmaRunByHandIsMaskedInTheLog) {
    TBkSqlite3DB db;
    db.SetDatabase(fPath);
    db.SetConnected(true);
    db.SQLite3_ExecSQL(QStringLiteral("PRAGMA key = 'typed by hand'"));
    // The file is new, so the key set just before applies from its first page on, and this table
    // is written encrypted.
    db.SQLite3_ExecSQL(QStringLiteral("create table t(a)"));
    db.SetConnected(false);
    EXPECT_TRUE(fLog.contains(QStringLiteral("PRAGMA key = '********'")));
    ExpectNoKeyInLog({QStringLiteral("typed by hand")});
    EXPECT_EQ(testsupport::RunShellKeyed(fPath, "PRAGMA key='typed by hand'",
                                         "select count(*) from sqlite_master;"),
              QStringLiteral("1"));
}

// A key change while another process reads the file. A new key rewrites the
// file in place: in rollback-journal mode the reader keeps the file from being
// rewritten, so the key is not changed, and the program says so and goes on
// with the old key; in WAL mode the new key is written beside the reader.
// Clearing the key puts a new file in place of the old one, which a reader
// would go on reading (and writing): it is refused in both modes.
TEST_F(KeyTest, KeyChangeIsReportedDoneOnlyWhenTheFileHasTheNewKey) {
    const struct {
        const char* journal;
        bool clear;
        // True only for a new key in WAL mode. The other three cases must fail and leave the file,
        // the password and the hex flag as they were.
        bool changed;
    } cases[] = {
        {"delete", false, false}, {"wal", false, true}, {"delete", true, false}, {"wal", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.journal) + (c.clear ? " clear" : " rekey"));
        QFile::remove(fPath);
        testsupport::RunShell(fPath,
                              QStringLiteral("PRAGMA key='old key'; PRAGMA journal_mode = %1; create table "
                                             "t(a); insert into t values (1), (2);")
                                  .arg(c.journal));
        TBkSqlite3DB db;
        db.SetDatabase(fPath);
        db.SetPassword(QStringLiteral("old key"));
        db.SetConnected(true);
        // Keeps the wait for the reader's lock short in the cases that end in a refusal.
        db.SetBusyTimeout(1);
        // The new key as hexadecimal digits ("new key"), or no key.
        const QString newKey = c.clear ? QString() : QStringLiteral("6e6577206b6579");
        const QString newKeyPragma = c.clear ? QString() : QStringLiteral("PRAGMA key='new key'");
        {
            // The reader lives only in this inner block and is gone at its closing brace. The
            // checks after the block, and the retry, rely on that.
            testsupport::TReadHolder reader(fPath, QStringLiteral("PRAGMA key='old key'"));
            // Without an active reader the key change would meet no obstacle, and the refusal
            // would not be tested.
            ASSERT_TRUE(reader.Reading);
            db.SetHexPassword(!c.clear);
            const auto change = [&] {
                if (c.clear)
                    db.ClearKey();
                else
                    db.SetKey(newKey);
            };
            if (c.changed) {
                change();
                EXPECT_EQ(db.Password(), newKey);
                EXPECT_TRUE(db.HexPassword());
            } else {
                try {
                    change();
                    // Unlike FAIL, this does not return from the test, so the remaining checks and
                    // cases still run.
                    ADD_FAILURE() << "the key change was reported done";
                } catch (const ESQLiteError& e) {
                    EXPECT_TRUE(e.Message().contains(QStringLiteral("the key was not changed")))
                        << qPrintable(e.Message());
                }
                // The key in use stays as it was given.
                EXPECT_EQ(db.Password(), QStringLiteral("old key"));
                // The hex flag was switched on before the attempt to rekey. After the refusal it
                // must be off again, because it describes the key in use and "old key" is plain
                // text.
                EXPECT_FALSE(db.HexPassword());
            }
            EXPECT_EQ(db.GetStrResult(QStringLiteral("select count(*) from t")), QStringLiteral("2"));
        }
        // The connection reads and writes with the key the file has.
        db.SQLite3_ExecSQL(QStringLiteral("insert into t values (3)"));
        EXPECT_EQ(db.GetStrResult(QStringLiteral("select count(*) from t")), QStringLiteral("3"));
        int rc = 0;
        // Of the new and the old key exactly one must work. For a new key in WAL mode the new one
        // gives 3 and the old one gives no output and an error code; in the other three cases it
        // is the reverse.
        EXPECT_EQ(testsupport::RunShellKeyed(fPath, newKeyPragma, "select count(*) from t;", &rc),
                  c.changed ? QStringLiteral("3") : QString());
        EXPECT_EQ(rc == 0, c.changed);
        EXPECT_EQ(testsupport::RunShellKeyed(fPath, "PRAGMA key='old key'", "select count(*) from t;", &rc),
                  c.changed ? QString() : QStringLiteral("3"));
        EXPECT_EQ(rc == 0, !c.changed);
        // After a refusal the hex flag is back to false, so it has to be set again before the
        // retry; otherwise the digits would be taken as a plain text key.
        if (!c.changed) {
            // With the reader gone, the same change goes through.
            db.SetHexPassword(!c.clear);
            if (c.clear)
                db.ClearKey();
            else
                db.SetKey(newKey);
            EXPECT_EQ(testsupport::RunShellKeyed(fPath, newKeyPragma, "select count(*) from t;"),
                      QStringLiteral("3"));
        }
        db.SetConnected(false);
    }
    // The log is not emptied between the cases, so this covers all four, including the refused
    // attempts.
    ExpectNoKeyInLog({QStringLiteral("old key"), QStringLiteral("6e6577206b6579")});
}

// A process killed while it clears a key (or encrypts a plain file) leaves the
// new file and its journal beside the database; after a clear that file holds
// the data unencrypted. The next open removes them, and the database is as it
// was before the change.
TEST_F(KeyTest, LeftoversOfAKilledKeyChangeGoAtTheNextOpen) {
    const struct {
        const char* mode;
        const char* keyPragma; // the key the file has, before and after
    } cases[] = {{"clear", "PRAGMA key='kept key';"}, {"encrypt", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        QFile::remove(fPath);
        // The recursive query counts i from 1 and stops adding rows once i reaches 3000, which
        // gives the row count and the sum checked at the end.
        testsupport::RunShell(fPath,
                              QString::fromUtf8(c.keyPragma) +
                                  QStringLiteral("create table t(a, b); with recursive n(i) as (select 1 "
                                                 "union all select i + 1 from n where i < 3000) insert "
                                                 "into t select i, 'row ' || i from n;"));
        QProcess child;
        // The child does the key change and is killed in the middle of it. In both modes it gets
        // the key on standard input and not as an argument; closing the write channel ends that
        // input.
        child.start(QStringLiteral(KEYCHANGE_CHILD), {fPath, QString::fromUtf8(c.mode)});
        child.write("kept key\n");
        child.closeWriteChannel();
        ASSERT_TRUE(child.waitForFinished(180000));
        // QProcess reports a process ended by a signal as CrashExit. A normal exit would mean that
        // the child was not killed during the change, so there would be no leftovers to test.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit)
            << "exit code " << child.exitCode() << ": " << child.readAllStandardError().toStdString();
        const QStringList pattern{QStringLiteral("keys.db.rekey-*")};
        // entryList sorts by name, and the journal is named after the new file with "-journal"
        // added, so the new file is left[0] and its journal left[1]. The size is asserted before
        // either is used.
        const QStringList left = QDir(fDir.path()).entryList(pattern, QDir::Files);
        ASSERT_EQ(left.size(), 2) << qPrintable(left.join(u' '));
        ASSERT_TRUE(left[1].endsWith(QStringLiteral("-journal")));
        if (QByteArray(c.mode) == "clear") {
            EXPECT_TRUE(testsupport::HasPlainHeader(fDir.path() + u'/' + left[0]));
        }

        TBkSqlite3DB db;
        db.SetDatabase(fPath);
        if (*c.keyPragma) db.SetPassword(QStringLiteral("kept key"));
        db.SetConnected(true);
        // Looked at straight after the open and before the test runs a statement, so it is the
        // open itself that must have removed both files.
        EXPECT_EQ(QDir(fDir.path()).entryList(pattern, QDir::Files), QStringList());
        EXPECT_EQ(db.GetStrResult(QStringLiteral("select count(*) from t")), QStringLiteral("3000"));
        db.SetConnected(false);
        EXPECT_EQ(testsupport::HasPlainHeader(fPath), !*c.keyPragma);
        // The shell separates columns with a bar. The sum of 1 to 3000 is 3000 * 3001 / 2 =
        // 4501500, so a lost or altered number would show even if the count were right.
        EXPECT_EQ(testsupport::RunShell(fPath, QString::fromUtf8(c.keyPragma) +
                                                   QStringLiteral("select count(*), sum(a) from t;")),
                  QStringLiteral("3000|4501500"));
    }
}

} // namespace
