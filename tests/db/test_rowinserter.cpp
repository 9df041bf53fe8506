// Rows appended through one prepared INSERT: odd table and column names,
// values as text converted by the column's affinity, typed values, defaults
// for the columns not named, and the engine's message for a refused row.
#include "components/ansitext.h"
#include "components/bksqlite3db.h"
#include "components/sqlitemapper.h"
#include "db/rowinserter.h"

#include "support/testsupport.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets a new folder with two databases made by the shell, and one open connection to the
// first. The table is named we]ird"t and its first column i"d, so that brackets alone cannot quote
// the one and plain double quotes cannot quote the other.
class RowInserter : public ::testing::Test {
protected:
    void SetUp() override {
        fPath = fDir.filePath("rows.db");
        ASSERT_TRUE(testsupport::RunShellOk(fPath,
                                            "CREATE TABLE \"we]ird\"\"t\"(\"i\"\"d\" INTEGER UNIQUE, r REAL, "
                                            "t TEXT, b BLOB, d TEXT DEFAULT 'dflt');"));
        // A second file for the test that inserts into an attached schema.
        ASSERT_TRUE(testsupport::RunShellOk(fDir.filePath("other.db"), "CREATE TABLE t(a);"));
        fDb.SetDatabase(fPath);
        fDb.SetConnected(true);
    }
    // Reads the file through another connection, so it sees only what fDb has committed.
    QString Shell(const QString& sql) { return testsupport::RunSqlite3(fPath, sql); }
    // Declared before fDb and so destroyed after it: the connection object is gone before the
    // folder is removed.
    QTemporaryDir fDir;
    QString fPath;
    TBkSqlite3DB fDb;
};

TEST_F(RowInserter, TextGoesInAndTheAffinityConvertsIt) {
    TRowInserter rows(fDb, QString(), "we]ird\"t", {"i\"d", "r", "t", "b"});
    // The declared types decide the result: "12" becomes an integer and "1.5" a real, "007" keeps
    // its zeros in the TEXT column, and "x" stays text in the BLOB column, which converts nothing.
    const QString texts[] = {"12", "1.5", "007", "x"};
    for (int i = 0; i < 4; ++i)
        rows.BindText(i, texts[i]);
    rows.Insert();
    // A null view goes in as empty text, just like u"", and not as NULL. Columns 2 and 3 are not
    // bound again, so they are NULL here; the values of the first row do not carry over.
    rows.BindText(0, QStringView());
    rows.BindText(1, u"");
    rows.Insert();
    // The value 1099511627776 needs more than 32 bits, so a narrowing bind would show in the
    // result.
    rows.Bind(0, QVariant(qint64(1) << 40));
    rows.Bind(1, QVariant(0.25));
    rows.Bind(2, QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))));
    rows.Bind(3, QVariant(QByteArray("\x01\x02", 2)));
    rows.Insert();
    // An invalid QVariant is the way to bind NULL. The column d is not named in the insert, so it
    // still gets its default.
    rows.Bind(0, QVariant());
    rows.Insert();
    EXPECT_EQ(
        Shell(".mode list\nSELECT typeof(\"i\"\"d\"), \"i\"\"d\", typeof(r), r, typeof(t), t, typeof(b), "
              "hex(b), d FROM \"we]ird\"\"t\" ORDER BY rowid;"),
        "integer|12|real|1.5|text|007|text|78|dflt\n"
        "text||text||null||null||dflt\n"
        "integer|1099511627776|real|0.25|text|2026-01-02 03:04:05|blob|0102|dflt\n"
        "null||null||null||null||dflt");
}

TEST_F(RowInserter, RefusedRowsGiveTheEnginesMessageAndTheOthersStay) {
    TRowInserter rows(fDb, QString(), "we]ird\"t", {"i\"d"});
    rows.BindText(0, u"1");
    rows.Insert();
    // The same value again in the UNIQUE column; only Insert can refuse it, since binding does not
    // look at the rows.
    rows.BindText(0, u"1");
    try {
        rows.Insert();
        FAIL() << "a duplicate was inserted";
    } catch (const ERowInsertError& e) {
        EXPECT_TRUE(e.Message().contains("UNIQUE constraint failed")) << e.what();
    }
    // The same object goes on working after the refusal, and the refused row leaves no trace: the
    // result is 1,2.
    rows.BindText(0, u"2");
    rows.Insert();
    EXPECT_EQ(Shell("SELECT group_concat(\"i\"\"d\") FROM \"we]ird\"\"t\";"), "1,2");
    // A missing table or column is reported by the constructor, before anything is bound.
    EXPECT_THROW(TRowInserter(fDb, QString(), "missing", {"a"}), ERowInsertError);
    EXPECT_THROW(TRowInserter(fDb, QString(), "we]ird\"t", {"nope"}), ERowInsertError);
}

// UTF-8 goes in as it is, or in the code page on a connection that stores
// ANSI text; a value not bound again before the next row is NULL there.
TEST_F(RowInserter, Utf8TextInBothStorageModes) {
    // The code page is a setting outside this fixture, so it is put back at the end for the tests
    // that follow.
    const int previous = AnsiCodePage();
    SetAnsiCodePage(1252);
    TBkSqliteMapper ansi;
    ansi.SetEncoding(emAnsi);
    for (const bool inAnsi : {false, true}) {
        // The mapper is set before the inserter is built, and the second pass alone uses it. The
        // letter é is then the one byte E9 instead of C3A9.
        if (inAnsi) fDb.SetMapper(&ansi);
        TRowInserter rows(fDb, QString(), "we]ird\"t", {"i\"d", "r", "t", "b"});
        rows.BindUtf8(0, "42");
        rows.BindUtf8(1, "");
        rows.BindUtf8(2, "Café");
        rows.BindUtf8(3, QByteArrayView());
        rows.Insert();
        rows.BindUtf8(2, "x");
        rows.Insert();
        fDb.SetMapper(nullptr);
        EXPECT_EQ(
            Shell(".mode list\nSELECT quote(\"i\"\"d\"), quote(r), hex(t), quote(b) FROM \"we]ird\"\"t\" "
                  "ORDER BY rowid;"),
            inAnsi ? "42|''|436166E9|''\nNULL|NULL|78|NULL" : "42|''|436166C3A9|''\nNULL|NULL|78|NULL")
            << (inAnsi ? "ansi" : "utf-8");
        // Empties the table, as the second pass inserts 42 into the UNIQUE column again.
        Shell("DELETE FROM \"we]ird\"\"t\";");
    }
    SetAnsiCodePage(previous);
}

TEST_F(RowInserter, AnotherSchemaAndNoColumns) {
    fDb.SQLite3_ExecSQL("ATTACH '" + fDir.filePath("other.db") + "' AS [o x]");
    TRowInserter rows(fDb, "o x", "t", {"a"});
    rows.BindText(0, u"v");
    rows.Insert();
    // With no columns named, the insert still adds one row, made up of defaults: NULLs and the
    // text dflt.
    TRowInserter defaults(fDb, QString(), "we]ird\"t", {});
    defaults.Insert();
    EXPECT_EQ(testsupport::RunSqlite3(fDir.filePath("other.db"), "SELECT a FROM t;"), "v");
    EXPECT_EQ(Shell("SELECT count(*), d FROM \"we]ird\"\"t\";"), "1|dflt");
}

} // namespace
