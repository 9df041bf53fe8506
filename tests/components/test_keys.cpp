// Encrypted databases: keys applied through the engine's key calls, files
// encrypted, re-keyed and decrypted for real, and no key in any log.
#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "support/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class KeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fDir.isValid());
        fPath = fDir.path() + QStringLiteral("/keys.db");
        fMonitor.SetOnProfile([this](TASQLite3DB*, const char* text, std::uint64_t) {
            fLog += QString::fromUtf8(text) + u'\n';
        });
    }

    // Every statement the monitor saw must be free of the keys used.
    void ExpectNoKeyInLog(const QStringList& keys) {
        for (const QString& key : keys)
            EXPECT_FALSE(fLog.contains(key)) << "key " << qPrintable(key) << " in the log:\n"
                                             << qPrintable(fLog);
    }

    QTemporaryDir fDir;
    QString fPath;
    TSQLiteMonitor fMonitor;
    QString fLog;
};

TEST_F(KeyTest, PlainFileKeyedRekeyedAndCleared) {
    testsupport::RunShell(fPath,
                          "create table t(a, b); insert into t values (1, 'one'); insert into t values (2, "
                          "'two'); PRAGMA user_version = 42;");
    ASSERT_TRUE(testsupport::HasPlainHeader(fPath));

    TBkSqlite3DB db;
    db.SetDatabase(fPath);
    db.SetConnected(true);
    db.SetBusyTimeout(3);

    // Plain -> encrypted: the file on disk really is encrypted afterwards.
    db.SetKey(QStringLiteral("first secret"));
    EXPECT_EQ(db.Password(), QStringLiteral("first secret"));
    EXPECT_TRUE(db.Connected());
    EXPECT_FALSE(testsupport::HasPlainHeader(fPath));
    EXPECT_TRUE(db.IsEncryptedFile());
    EXPECT_EQ(db.GetStrResult(QStringLiteral("select group_concat(b) from t")), QStringLiteral("one,two"));
    EXPECT_EQ(db.GetUserVersion(), 42);
    EXPECT_EQ(testsupport::RunShellKeyed(fPath, "PRAGMA key='first secret'",
                                         "select count(*) from t; PRAGMA "
                                         "user_version;"),
              QStringLiteral("2\n42"));
    int rc = 0;
    testsupport::RunShell(fPath, "select count(*) from t;", &rc);
    EXPECT_NE(rc, 0) << "the encrypted file opened without a key";

    // Encrypted -> another key.
    db.SetKey(QStringLiteral("second's secret"));
    EXPECT_FALSE(testsupport::HasPlainHeader(fPath));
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
    db.SQLite3_ExecSQL(QStringLiteral("insert into t values (3, 'three')"));
    EXPECT_EQ(testsupport::RunShell(fPath, "select count(*) from t;"), QStringLiteral("3"));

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
    EXPECT_TRUE(db.Password().isEmpty());

    // A wrong key opens; the first read fails with the engine's code 26.
    db.SetPassword(QStringLiteral("wrong"));
    db.SetConnected(true);
    try {
        db.SQLite3_ExecSQL(QStringLiteral("select a from t"));
        FAIL() << "a wrong key read the file";
    } catch (const ESQLiteError& e) {
        EXPECT_EQ(e.ErrorCode(), SQLITE_NOTADB);
        EXPECT_EQ(e.Message(), QStringLiteral("file is encrypted or is not a database"));
    }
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
    db.SetKey(QStringLiteral("00ff10AB"));
    EXPECT_EQ(testsupport::RunShellKeyed(fPath, "PRAGMA hexkey='00ff10ab'", "select a from t;"),
              QStringLiteral("1"));
    // A text that holds no hexadecimal digit is refused, and the key stays.
    EXPECT_THROW(db.SetKey(QStringLiteral("zz")), ESQLiteError);
    EXPECT_EQ(testsupport::RunShellKeyed(fPath, "PRAGMA hexkey='00ff10ab'", "select a from t;"),
              QStringLiteral("1"));
    db.Close();
    ExpectNoKeyInLog({QStringLiteral("736563726574"), QStringLiteral("00ff10AB"), QStringLiteral("secret")});
}

TEST_F(KeyTest, WalDatabaseKeepsItsJournalMode) {
    testsupport::RunShell(fPath, "PRAGMA page_size = 4096; create table t(a); insert into t values (1); "
                                 "PRAGMA journal_mode = WAL;");
    TBkSqlite3DB db;
    db.SetDatabase(fPath);
    db.SetConnected(true);
    db.SQLite3_ExecSQL(QStringLiteral("insert into t values (2)")); // left in the write-ahead log
    db.SetKey(QStringLiteral("k"));
    EXPECT_FALSE(testsupport::HasPlainHeader(fPath));
    EXPECT_EQ(db.JournalMode(), QStringLiteral("wal"));
    EXPECT_EQ(db.GetStrResult(QStringLiteral("select count(*) from t")), QStringLiteral("2"));
    // Encrypted files keep the engine's cipher page size, so that the key alone opens them.
    const int encryptedPageSize = db.PageSize();
    EXPECT_EQ(testsupport::RunShellKeyed(fPath, "PRAGMA key='k'", "PRAGMA page_size;"),
              QString::number(encryptedPageSize));
    db.ClearKey();
    EXPECT_TRUE(testsupport::HasPlainHeader(fPath));
    EXPECT_EQ(db.JournalMode(), QStringLiteral("wal"));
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
    EXPECT_EQ(other.GetStrResult(QStringLiteral("select a from t")), QStringLiteral("1"));

    TBkSqlite3DB db;
    db.SetDatabase(fPath);
    db.SetConnected(true);
    EXPECT_THROW(db.SetKey(QStringLiteral("k")), ESQLiteError);
    EXPECT_TRUE(db.Connected());
    EXPECT_TRUE(testsupport::HasPlainHeader(fPath));
    EXPECT_EQ(db.GetStrResult(QStringLiteral("select a from t")), QStringLiteral("1"));
    EXPECT_EQ(other.GetStrResult(QStringLiteral("select a from t")), QStringLiteral("1"));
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskKeyInStatement(QByteArray(c.statement)), QByteArray(c.masked)) << c.statement;
}

TEST_F(KeyTest, KeyPragmaRunByHandIsMaskedInTheLog) {
    TBkSqlite3DB db;
    db.SetDatabase(fPath);
    db.SetConnected(true);
    db.SQLite3_ExecSQL(QStringLiteral("PRAGMA key = 'typed by hand'"));
    db.SQLite3_ExecSQL(QStringLiteral("create table t(a)"));
    db.SetConnected(false);
    EXPECT_TRUE(fLog.contains(QStringLiteral("PRAGMA key = '********'")));
    ExpectNoKeyInLog({QStringLiteral("typed by hand")});
    EXPECT_EQ(testsupport::RunShellKeyed(fPath, "PRAGMA key='typed by hand'",
                                         "select count(*) from sqlite_master;"),
              QStringLiteral("1"));
}

} // namespace
