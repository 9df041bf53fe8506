// The connection on real files made by the engine: opening and closing,
// scripts with parameters, transactions, errors, hooks and dates.
#include "components/asqlite3db.h"
#include "components/sqlitemonitor.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Each test runs on a fresh instance, so each has a folder of its own and file names may repeat
// between tests. Connections are locals of the test body and close before the fixture takes the
// folder away.
class ConnectionTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. Without a valid folder, path() is
    // empty and PathOf("a.db") would point at "/a.db" in the root folder.
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }

    // Builds the path and creates nothing; a name with a slash, such as "folder.db/inner", reaches
    // into a subfolder.
    QString PathOf(const QString& name) const { return fDir.path() + u'/' + name; }

    // Exactly ":memory:" in small letters is passed on as it is; any other name becomes a file in
    // the test's folder. A failed open raises out of here, so callers get a connected object or
    // none.
    std::unique_ptr<TASQLite3DB> OpenDb(const QString& name) {
        auto db = std::make_unique<TASQLite3DB>();
        db->SetDatabase(name == QLatin1String(":memory:") ? name : PathOf(name));
        db->SetConnected(true);
        return db;
    }

    QTemporaryDir fDir;
};

// Runs f and returns the ESQLiteError it raises (code -2 when none).
template <class F> ESQLiteError CatchSqlite(F f) {
    // Other exception types pass through and fail the test, so a returned value is either the
    // engine component's error or the "no error" mark.
    try {
        f();
    } catch (const ESQLiteError& e) {
        return e;
    }
    // The mark must differ from real codes: the engine's are not negative, and the component's own
    // checks in these tests give -1. Tests compare with -2 to see that a call raised nothing.
    return ESQLiteError(QStringLiteral("no error"), -2);
}

TEST_F(ConnectionTest, VersionIsKnownOnceTheLibraryIsLoaded) {
    TASQLite3DB db;
    // Loading the library is enough to ask for the version; no database is named or opened. The
    // expected text ties the tests to one engine release.
    ASSERT_TRUE(db.LoadLibs());
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(db.Version(), QStringLiteral("3.15.2"));
}

TEST_F(ConnectionTest, OpensPlainFileAndMemoryAndCloses) {
    auto db = OpenDb(QStringLiteral("plain.db"));
    EXPECT_TRUE(db->Connected());
    EXPECT_NE(db->DBHandle(), nullptr);
    EXPECT_EQ(db->Version(), QStringLiteral("3.15.2"));
    db->SQLite3_ExecSQL(QStringLiteral("create table t(a); insert into t values (42)"));
    db->SetConnected(false);
    EXPECT_FALSE(db->Connected());
    EXPECT_EQ(db->DBHandle(), nullptr);
    // After closing, the count is -1, which can't be mistaken for a statement that changed 0 rows.
    EXPECT_EQ(db->RowsAffected(), -1);
    // The row is read from outside after the close, so it must have reached the file and not just
    // the connection's cache.
    EXPECT_EQ(testsupport::RunShell(PathOf("plain.db"), "select a from t;"), QStringLiteral("42"));

    // ":MEMORY:" in capitals is an in-memory database whatever the folder says.
    TASQLite3DB mem;
    // The folder doesn't exist and MustExist is on; for an ordinary name either would stand in the
    // way. The open must succeed, which shows that neither is applied to the in-memory name.
    mem.SetDefaultDir(PathOf("nowhere"));
    mem.SetMustExist(true);
    mem.SetDatabase(QStringLiteral(":MEMORY:"));
    mem.SetConnected(true);
    mem.SQLite3_ExecSQL(QStringLiteral("create table m(x)"));
    EXPECT_EQ(mem.GetStrResult(QStringLiteral("select count(*) from sqlite_master")), QStringLiteral("1"));
    EXPECT_FALSE(QFileInfo::exists(PathOf("nowhere")));
    mem.Close();
}

TEST_F(ConnectionTest, DatabaseNameDefaultExtensionAndFolder) {
    TASQLite3DB db;
    // The blanks around the name are trimmed. The order of the next steps matters: the extension
    // must not have been read before this first name is set.
    db.SetDatabase(QStringLiteral("  test  "));
    EXPECT_EQ(db.Database(), QStringLiteral("test")); // DefaultExt never read: nothing appended
    // Reading the property is what turns the extension on for names set later: the same "test"
    // becomes "test.sqb" below, while "a.db" already has an extension and keeps it.
    EXPECT_EQ(db.DefaultExt(), QStringLiteral(".sqb"));
    db.SetDatabase(QStringLiteral("test"));
    EXPECT_EQ(db.Database(), QStringLiteral("test.sqb"));
    db.SetDatabase(QStringLiteral("a.db"));
    EXPECT_EQ(db.Database(), QStringLiteral("a.db"));

    db.SetDefaultDir(fDir.path());
    db.SetConnected(true);
    // The folder was set without a trailing slash and is given back with one; the relative name
    // "a.db" is then opened inside it.
    EXPECT_EQ(db.DefaultDir(), fDir.path() + u'/');
    db.SQLite3_ExecSQL(QStringLiteral("create table t(a)"));
    db.SetConnected(false);
    EXPECT_TRUE(QFileInfo::exists(PathOf("a.db")));
    EXPECT_EQ(db.DriverDLL(), QStringLiteral("libsqlcipher.so.0"));
}

TEST_F(ConnectionTest, OpenFailuresLeaveTheConnectionClosed) {
    TASQLite3DB db;
    // The missing name is caught by the component before the engine is asked, hence the code -1
    // and not an engine code.
    ESQLiteError e = CatchSqlite([&] { db.SetConnected(true); });
    EXPECT_EQ(e.Message(), QStringLiteral("Missing database property"));
    EXPECT_EQ(e.ErrorCode(), -1);
    EXPECT_FALSE(db.Connected());

    db.SetMustExist(true);
    db.SetDatabase(PathOf("missing.db"));
    e = CatchSqlite([&] { db.SetConnected(true); });
    EXPECT_EQ(e.Message(), QStringLiteral("Database %1 does not exist").arg(PathOf("missing.db")));
    EXPECT_FALSE(db.Connected());
    // The engine would normally create a missing file on opening, so its absence shows that
    // MustExist stopped the attempt in time.
    EXPECT_FALSE(QFileInfo::exists(PathOf("missing.db")));

    // A folder where the file should be cannot be opened.
    ASSERT_TRUE(QDir(fDir.path()).mkpath(QStringLiteral("folder.db/inner")));
    // With MustExist off, the existence check can't answer first and the failure has to come from
    // the opening itself.
    db.SetMustExist(false);
    db.SetDatabase(PathOf("folder.db/inner"));
    // The failure may surface on opening or at the first statement, so both stand in one call and
    // the check below takes either the component's message or the engine's code. A code of -2
    // would mean that both went through.
    e = CatchSqlite([&] {
        db.SetConnected(true);
        db.SQLite3_ExecSQL(QStringLiteral("create table t(a)"));
    });
    EXPECT_NE(e.ErrorCode(), -2);
    EXPECT_TRUE(e.Message() == QStringLiteral("Can not open Database %1").arg(PathOf("folder.db/inner")) ||
                e.ErrorCode() == SQLITE_CANTOPEN)
        << qPrintable(e.Message());
    // Depending on where the failure came, the connection may still be open; it is closed before
    // another name is set.
    db.SetConnected(false);

    // A file that is not a database opens, and its first read fails with 26.
    QFile junk(PathOf("junk.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // A database file starts with a fixed header text, which a run of "x" can't match. The engine
    // reads the header on first use and not on opening, so connecting below still succeeds.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    db.SetDatabase(PathOf("junk.db"));
    db.SetConnected(true);
    e = CatchSqlite([&] { db.SQLite3_ExecSQL(QStringLiteral("select * from sqlite_master")); });
    EXPECT_EQ(e.ErrorCode(), SQLITE_NOTADB);
    // A failed statement does not close the connection, even when the file is no database; the
    // caller has to close it.
    EXPECT_TRUE(db.Connected());
    db.SetConnected(false);
}

TEST_F(ConnectionTest, ScriptsRunEveryStatement) {
    auto db = OpenDb(QStringLiteral("script.db"));
    // The semicolons inside the quoted text and inside the comment must not split the script, and
    // the doubled quote must arrive as one. The expected rows show it: "x;y" whole in row 1,
    // "it's" in row 2.
    db->SQLite3_ExecSQL(
        QStringLiteral("create table t(a integer, b text);\n"
                       "-- a comment between statements\n"
                       "begin; insert into t values (1, 'x;y'); /* ; */ insert into t values (2, "
                       "'it''s'); commit;"));
    EXPECT_EQ(testsupport::RunShell(PathOf("script.db"), "select a, b from t order by a;"),
              QStringLiteral("1|x;y\n2|it's"));
    // Only comments and blanks: nothing runs, no error.
    EXPECT_EQ(db->SQLite3_ExecSQL(QStringLiteral("  -- nothing\n /* at all */  ")), 0);
    EXPECT_EQ(db->SQLite3_ExecSQL(QString()), 0);
    // A SELECT runs to its end; its rows are dropped.
    db->SQLite3_ExecSQL(QStringLiteral("select * from t"));
    // Neither the commit nor the SELECT resets the engine's count, so it still tells of the one
    // row of the second insert.
    EXPECT_EQ(db->RowsAffected(), 1); // the last insert

    // The first failing statement stops the script; those before it stay.
    ESQLiteError e = CatchSqlite([&] {
        // No transaction is open, so the insert of 3 is committed by itself before the second
        // statement fails. The insert of 4 is never reached, which leaves a at 1,2,3.
        db->SQLite3_ExecSQL(QStringLiteral("insert into t values (3, 'c'); insert into nope values (1); "
                                           "insert into t values (4, 'd')"));
    });
    EXPECT_EQ(e.ErrorCode(), SQLITE_ERROR);
    EXPECT_EQ(e.Message(), QStringLiteral("no such table: nope"));
    EXPECT_EQ(db->GetStrResult(QStringLiteral("select group_concat(a) from t")), QStringLiteral("1,2,3"));

    e = CatchSqlite([&] { db->SQLite3_ExecSQL(QStringLiteral("insert into t values (")); });
    EXPECT_EQ(e.ErrorCode(), SQLITE_ERROR);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("syntax error")));
    // The connection is still usable after the errors.
    EXPECT_EQ(db->GetStrResult(QStringLiteral("select count(*) from t")), QStringLiteral("3"));
}

TEST_F(ConnectionTest, ParametersAreBoundByFieldNumber) {
    auto db = OpenDb(QStringLiteral("params.db"));
    // The columns have no declared type, so the engine converts nothing on storing and typeof()
    // shows exactly what kind of value was bound.
    db->SQLite3_ExecSQL(QStringLiteral("create table p(i, big, f, s, ws, b, flag, wm, n)"));
    TField i(QStringLiteral("i"), ftInteger), big(QStringLiteral("big"), ftLargeint),
        f(QStringLiteral("f"), ftFloat), s(QStringLiteral("s"), ftString),
        ws(QStringLiteral("ws"), ftWideString), b(QStringLiteral("b"), ftBlob),
        flag(QStringLiteral("flag"), ftBoolean), wm(QStringLiteral("wm"), ftWideMemo),
        n(QStringLiteral("n"), ftString);
    i.SetAsInteger(-7);
    // The value doesn't fit in 32 bits, so a binding that narrowed it would show.
    big.SetAsLargeInt(1099511627776LL); // 2^40
    f.SetAsFloat(2.5);
    s.SetAsString(QStringLiteral("plain"));
    ws.SetAsString(QStringLiteral("Grüße 東京"));
    // The length is given because the first byte is zero: taken as a C string, the value would be
    // empty. It comes back as hex 0001FF.
    b.SetAsBytes(QByteArray("\x00\x01\xff", 3));
    flag.SetAsBoolean(true);
    // wm and n stay null: both bind NULL.
    TFieldList fields{&i, &big, &f, &s, &ws, &b, &flag, &wm, &n};
    // The number after the colon is the field's index in the list, counted from 0, and not the
    // engine's own parameter index.
    db->SQLite3_ExecSQL(QStringLiteral("insert into p values (:0, :1, :2, :3, :4, :5, :6, :7, :8)"), &fields);
    EXPECT_EQ(testsupport::RunShell(PathOf("params.db"),
                                    "select typeof(i), i, big, f, s, ws, hex(b), flag, typeof(wm), "
                                    "typeof(n) from p;"),
              QStringLiteral("integer|-7|1099511627776|2.5|plain|Grüße 東京|0001FF|1|null|null"));

    // A parameter may be used twice and in any order; "?" stays NULL.
    db->SQLite3_ExecSQL(QStringLiteral("insert into p(i, big, n) values (:1, :1, ?)"), &fields);
    EXPECT_EQ(db->GetStrResult(QStringLiteral("select i || '/' || typeof(n) from p where rowid = 2")),
              QStringLiteral("1099511627776/null"));

    // A parameter without a field is an error, and nothing of that text runs.
    TFieldList three{&i, &big, &f};
    ESQLiteError e = CatchSqlite(
        [&] { db->SQLite3_ExecSQL(QStringLiteral("update p set i = :3; delete from p"), &three); });
    EXPECT_EQ(e.Message(), QStringLiteral("3 not found"));
    EXPECT_EQ(e.ErrorCode(), -1);
    // Without a list even :0 has no field; the call raises and does not bind NULL silently.
    e = CatchSqlite([&] { db->SQLite3_ExecSQL(QStringLiteral("update p set i = :0")); });
    EXPECT_EQ(e.Message(), QStringLiteral("0 not found"));
    e = CatchSqlite([&] { db->SQLite3_ExecSQL(QStringLiteral("update p set i = :name"), &three); });
    EXPECT_EQ(e.ErrorCode(), -1);
    // Two rows and a smallest i of -7 show that neither the failed updates nor the delete behind
    // the first one touched the table.
    EXPECT_EQ(db->GetStrResult(QStringLiteral("select count(*) || ',' || min(i) from p")),
              QStringLiteral("2,-7"));

    // An empty BLOB stays a BLOB of length 0, not NULL.
    TField empty(QStringLiteral("e"), ftBlob);
    // An empty byte array often has no data to point at, and a null pointer would bind as NULL;
    // typeof(b) || length(b) has to give "blob0". The row is number 3 because the failed texts
    // inserted nothing.
    empty.SetAsBytes(QByteArray());
    TFieldList one{&empty};
    db->SQLite3_ExecSQL(QStringLiteral("insert into p(b) values (:0)"), &one);
    EXPECT_EQ(db->GetStrResult(QStringLiteral("select typeof(b) || length(b) from p where rowid = 3")),
              QStringLiteral("blob0"));

    TField cursor(QStringLiteral("c"), ftCursor);
    // A value is set so that the field isn't null: a null field could pass as a plain NULL and its
    // type would go untested.
    cursor.SetAsInteger(1);
    TFieldList bad{&cursor};
    // The error is caught here as EDatabaseError because CatchSqlite handles ESQLiteError alone.
    // FAIL also leaves the test when nothing is raised.
    try {
        db->SQLite3_ExecSQL(QStringLiteral("select :0"), &bad);
        FAIL() << "an unsupported field type was bound";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Unsupported field type (ftCursor) in field c"));
    }
}

// A single statement with parameters run row after row: each run binds its
// own values, errors are reported run by run, and the statement kept between
// runs follows schema changes and does not stand in their way.
TEST_F(ConnectionTest, StatementRunAgainTakesEachRunsValues) {
    auto db = OpenDb(QStringLiteral("again.db"));
    // The primary key and the NOT NULL column let single runs fail by their values alone, while
    // the text of the statement stays the same.
    db->SQLite3_ExecSQL(QStringLiteral("create table r(id integer primary key, s text not null, w, q)"));
    TField id(QStringLiteral("id"), ftLargeint), s(QStringLiteral("s"), ftWideString),
        w(QStringLiteral("w"), ftWideMemo);
    TFieldList fields{&id, &s, &w};
    const QString insert = QStringLiteral("insert into r(id, s, w, q) values (:0, :1, :2, ?)");
    struct Run {
        qint64 id;
        const char* text; // nullptr: NULL
        const char* memo; // nullptr: NULL
        const char* error;
    };
    // Good runs follow failed ones: id 4 comes after a duplicate and a NULL, so a failed run must
    // leave the statement ready for the next. An empty text isn't NULL and passes the NOT NULL
    // column.
    const Run runs[] = {
        {1, "first", "m", nullptr},
        {2, "zweite Grüße", nullptr, nullptr},
        {1, "duplicate", "x", "UNIQUE constraint failed"},
        {3, nullptr, "y", "NOT NULL constraint failed"},
        {4, "", "z", nullptr},
    };
    for (const Run& run : runs) {
        id.SetAsLargeInt(run.id);
        // Clear makes the field null again. Run 2 has no memo after run 1 stored "m", so a binding
        // left over from the run before would show up in its row.
        run.text ? s.SetAsString(QString::fromUtf8(run.text)) : s.Clear();
        run.memo ? w.SetAsString(QString::fromUtf8(run.memo)) : w.Clear();
        const ESQLiteError e = CatchSqlite([&] { db->SQLite3_ExecSQL(insert, &fields); });
        if (run.error)
            EXPECT_TRUE(e.Message().contains(QLatin1String(run.error))) << run.id << qPrintable(e.Message());
        else
            EXPECT_EQ(e.ErrorCode(), -2) << run.id << qPrintable(e.Message());
    }
    // The rows are 1, 2 and 4: the failed runs left nothing behind, and row 1 still has "first"
    // and not "duplicate".
    EXPECT_EQ(testsupport::RunShell(PathOf("again.db"),
                                    "select id, s, typeof(w), w, typeof(q) from r order by id;"),
              QStringLiteral("1|first|text|m|null\n2|zweite Grüße|null||null\n4||text|z|null"));
    // Kept between runs, the statement follows a schema change and does not
    // stand in the way of one.
    db->SQLite3_ExecSQL(QStringLiteral("alter table r add column extra default 'e'"));
    // The insert names its columns, so it stays valid with the new one, which takes its default:
    // "after" and 'e' give "aftere". The field w still holds "z" from the last run.
    id.SetAsLargeInt(5);
    s.SetAsString(QStringLiteral("after"));
    db->SQLite3_ExecSQL(insert, &fields);
    EXPECT_EQ(db->GetStrResult(QStringLiteral("select s || extra from r where id = 5")),
              QStringLiteral("aftere"));
    // The engine refuses to drop a table while a statement is still in the middle of running, so
    // the kept one must have been reset after its last run.
    db->SQLite3_ExecSQL(QStringLiteral("drop table r"));
    EXPECT_TRUE(db->GetStrResult(QStringLiteral("select count(*) from sqlite_master")) == QLatin1String("0"));
    // The same text now has to fail, as its table is gone; a kept statement must not hide that.
    const ESQLiteError gone = CatchSqlite([&] { db->SQLite3_ExecSQL(insert, &fields); });
    EXPECT_TRUE(gone.Message().contains(QLatin1String("no such table"))) << qPrintable(gone.Message());
}

// A text of several statements run again runs every one of them again, with
// each run's values, as the sqlite3 shell runs the same text with the same
// parameters.
TEST_F(ConnectionTest, ATextOfSeveralStatementsRunAgainRunsEveryStatement) {
    struct Case {
        const char* name;
        const char* text;
    };
    // The sums are chosen so that a skipped, repeated or misbound run changes the result. From 0,
    // n * 2 + 1 gives 1, 3, 7 over three runs, and n * 10 + :0 gives 1, 12, 123, which also shows
    // the order of the values.
    const Case cases[] = {
        {"delete then insert", "delete from log; insert into log values(:0)"},
        {"unnamed parameter last", "update total set n = n + 1; insert into log values(?);"},
        {"parameters in both", "insert into log values(:0); update total set n = n + :0"},
        {"leading comment",
         "-- doubles, then logs\nupdate total set n = n * 2 + 1; insert into log values(:0)"},
        {"three statements", "insert into log values(:0);delete from log where v < :0 - 1;insert into log "
                             "values(-:0)"},
        {"one statement", "update total set n = n * 10 + :0"},
    };
    const char* schema = "create table log(v); create table total(n); insert into total values(0);";
    // quote() turns NULL into the word NULL; group_concat would otherwise leave NULLs out, and the
    // rows of the unnamed parameter would not be seen.
    const char* result = "select group_concat(quote(v)) from log; select n from total;";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("again %1.db").arg(QLatin1String(c.name));
        auto db = OpenDb(name);
        db->SQLite3_ExecSQL(QLatin1String(schema));
        // The line break matters, as a shell command such as .parameter must start on a line of
        // its own.
        QString shellScript = QLatin1String(schema) + u'\n';
        TField value(QStringLiteral("v"), ftInteger);
        TFieldList fields{&value};
        for (int run = 1; run <= 3; ++run) {
            value.SetAsInteger(run);
            db->SQLite3_ExecSQL(QLatin1String(c.text), &fields);
            // The shell gets the whole text three times, each after setting :0 to the run's
            // number, to mirror the three calls above. Where the text already ends in ";", the
            // added one makes an empty statement.
            shellScript += QStringLiteral(".parameter set :0 %1\n%2;\n").arg(run).arg(QLatin1String(c.text));
        }
        // The connection is closed before its file is read from outside, so no lock or unfinished
        // statement can affect the comparison.
        db.reset();
        const QString oracle = PathOf(QStringLiteral("shell %1.db").arg(QLatin1String(c.name)));
        int rc = -1;
        // None of the texts returns rows, so any output would be a complaint of the shell. A
        // failed script makes the comparison pointless, hence the ASSERT on its exit code.
        EXPECT_EQ(testsupport::RunSqlite3(oracle, shellScript, &rc), QString());
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(testsupport::RunShell(PathOf(name), QLatin1String(result)),
                  testsupport::RunShell(oracle, QLatin1String(result)));
    }
}

TEST_F(ConnectionTest, Transactions) {
    auto db = OpenDb(QStringLiteral("tx.db"));
    db->SQLite3_ExecSQL(QStringLiteral("create table t(a)"));
    db->StartTransaction();
    EXPECT_TRUE(db->InTransaction());
    db->SQLite3_ExecSQL(QStringLiteral("insert into t values (1)"));
    db->RollBack();
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(db->GetStrResult(QStringLiteral("select count(*) from t")), QStringLiteral("0"));

    db->SetTransactionType(QStringLiteral("immediate"));
    db->ExecStartTransaction(QString());
    db->SQLite3_ExecSQL(QStringLiteral("insert into t values (1)"));
    // Another connection cannot write while the immediate transaction holds the file.
    int rc = 0;
    testsupport::RunShell(PathOf("tx.db"), "insert into t values (2);", &rc);
    // The refusal comes from the lock on the file, which is held until Commit. The count of 1
    // afterwards is the row inserted here and not the outside one.
    EXPECT_NE(rc, 0);
    db->Commit();
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(testsupport::RunShell(PathOf("tx.db"), "select count(*) from t;"), QStringLiteral("1"));

    // Capitals, an unknown word and an empty kind must all start a transaction and raise nothing.
    for (const char* kind : {"deferred", "EXCLUSIVE", "anything", ""}) {
        db->ExecStartTransaction(QString::fromLatin1(kind));
        EXPECT_TRUE(db->InTransaction()) << kind;
        db->Commit();
    }
    // A failing transaction statement leaves the flag as it was.
    ESQLiteError e = CatchSqlite([&] { db->Commit(); });
    EXPECT_EQ(e.ErrorCode(), SQLITE_ERROR);
    EXPECT_FALSE(db->InTransaction());
    db->StartTransaction();
    e = CatchSqlite([&] { db->StartTransaction(); });
    EXPECT_EQ(e.ErrorCode(), SQLITE_ERROR);
    EXPECT_TRUE(db->InTransaction());
    db->RollBack();

    // A transaction the engine ended by itself needs no rollback; one it
    // still holds is rolled back.
    db->SQLite3_ExecSQL(QStringLiteral("create table u(a unique on conflict rollback)"));
    db->StartTransaction();
    db->SQLite3_ExecSQL(QStringLiteral("insert into u values (1)"));
    CatchSqlite([&] { db->SQLite3_ExecSQL(QStringLiteral("insert into u values (1)")); });
    // InTransaction still says true although the engine has already ended the transaction. A plain
    // rollback would now fail for lack of one, which is the case RollBackIfActive covers.
    EXPECT_TRUE(db->InTransaction());
    db->RollBackIfActive();
    EXPECT_FALSE(db->InTransaction());
    db->StartTransaction();
    db->SQLite3_ExecSQL(QStringLiteral("insert into u values (2)"));
    db->RollBackIfActive();
    EXPECT_FALSE(db->InTransaction());
    // Both inserts into u were undone, one by the engine and one by the call; the 1 is the row
    // committed to t earlier.
    EXPECT_EQ(db->GetStrResult(QStringLiteral("select count(*) || '/' || (select count(*) from t) from u")),
              QStringLiteral("0/1"));
}

TEST_F(ConnectionTest, ReadOnlyDatabaseRefusesWrites) {
    testsupport::RunShell(PathOf("ro.db"), "create table t(a); insert into t values (1);");
    // The rights are taken away after the table is filled. Opening still works, as the engine
    // falls back to reading when it may not write.
    QFile::setPermissions(PathOf("ro.db"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    auto db = OpenDb(QStringLiteral("ro.db"));
    EXPECT_EQ(db->GetStrResult(QStringLiteral("select a from t")), QStringLiteral("1"));
    // access() asks what this process can really do, as the permission bits alone don't stop the
    // super-user.
    if (access(PathOf("ro.db").toLocal8Bit().constData(), W_OK) == 0) {
        // The super-user may write anyway; the engine's read-only switch shows the same error.
        db->SQLite3_ExecSQL(QStringLiteral("PRAGMA query_only = 1"));
    }
    ESQLiteError e = CatchSqlite([&] { db->SQLite3_ExecSQL(QStringLiteral("insert into t values (2)")); });
    EXPECT_EQ(e.ErrorCode(), SQLITE_READONLY);
    EXPECT_EQ(e.Message(), QStringLiteral("attempt to write a readonly database"));
    EXPECT_EQ(db->GetStrResult(QStringLiteral("select count(*) from t")), QStringLiteral("1"));
}

TEST_F(ConnectionTest, EncodingOfNewAndClosedDatabases) {
    TASQLite3DB closed;
    // The encoding is read from an open database, so asking a closed one raises.
    EXPECT_THROW(closed.Encoding(), Exception);
    auto db = OpenDb(QStringLiteral("enc.db"));
    EXPECT_EQ(db->Encoding(), seUtf8);
    // This must come before the first table: the engine fixes the encoding once the database has
    // content and ignores later changes.
    db->SetEncoding(seUtf16le);
    db->SQLite3_ExecSQL(QStringLiteral("create table t(a)"));
    EXPECT_EQ(db->Encoding(), seUtf16le);
    EXPECT_EQ(testsupport::RunShell(PathOf("enc.db"), "PRAGMA encoding;"), QStringLiteral("UTF-16le"));
}

TEST_F(ConnectionTest, DateShapesOfTheEngine) {
    auto db = OpenDb(QStringLiteral(":memory:"));
    // Each part has a different value and month, day and time parts are single digits, so swapped
    // parts or missing zeros show: 4 ms must appear as .004.
    const QDateTime value = MakeDateTime(QDate(2014, 3, 5), QTime(7, 8, 9, 4));
    const TFormatSettings settings;
    const struct {
        TOutputDateFormat shape;
        const char* text;
    } cases[] = {
        {dof1, "2014-03-05"},
        {dof2, "2014-03-05 07:08"},
        {dof3, "2014-03-05 07:08:09"},
        {dof4, "2014-03-05 07:08:09.004"},
        {dof5, "2014-03-05T07:08"},
        {dof6, "2014-03-05T07:08:09"},
        {dof7, "2014-03-05T07:08:09.004"},
        {dof8, "07:08"},
        {dof9, "07:08:09"},
        {dof10, "07:08:09.004"},
    };
    for (const auto& c : cases) {
        const QString text = db->SQLiteFormatDateTime(c.shape, value, settings);
        EXPECT_EQ(text, QLatin1String(c.text)) << int(c.shape);
        // Every shape is one the engine reads back to the same instant.
        if (c.shape <= dof7) {
            EXPECT_EQ(db->GetDateString(text), QStringLiteral("2014-03-05")) << c.text;
        }
    }
    // This shape is a Julian day number, compared as text with the engine's own result, so the
    // number of digits must agree too.
    EXPECT_EQ(db->SQLiteFormatDateTime(dof12, value, settings),
              db->GetStrResult(QStringLiteral("select julianday('2014-03-05 07:08:09.004')")));
    EXPECT_THROW(db->SQLiteFormatDateTime(dof11, value, settings), Exception);

    EXPECT_EQ(db->GetTimeString(QStringLiteral("2014-03-05T07:08:09")), QStringLiteral("07:08:09"));
    // Julian days start at noon, so midnight of 5 March is 2456721.5. The remaining 0.29732644 of
    // a day is about 25689 seconds, or 07:08:09.
    EXPECT_EQ(db->GetDateTimeString(QStringLiteral("2456721.79732644")),
              QStringLiteral("2014-03-05 07:08:09"));
    // A quote in the text stays inside the literal.
    EXPECT_EQ(db->GetDateString(QStringLiteral("x'); drop table t; --")), QString());
}

TEST_F(ConnectionTest, DatesAreBoundByTheMapperShapes) {
    TBkSqliteMapper mapper;
    // In this mode the three output shapes apply, one for each kind of field: from the same
    // instant the date field stores the day, the time field the clock time and the third one both.
    mapper.SetSQLiteDateFormat(sdfSQLite);
    mapper.SetOutputDateFormat(dof1);
    mapper.SetOutputTimeFormat(dof9);
    mapper.SetOutputDateTimeFormat(dof6);
    auto db = OpenDb(QStringLiteral(":memory:"));
    db->SetMapper(&mapper);
    TField d(QStringLiteral("d"), ftDate), t(QStringLiteral("t"), ftTime),
        dt(QStringLiteral("dt"), ftDateTime);
    const QDateTime value = MakeDateTime(QDate(2014, 3, 5), QTime(7, 8, 9, 4));
    d.SetAsDateTime(value);
    t.SetAsDateTime(value);
    dt.SetAsDateTime(value);
    TFieldList fields{&d, &t, &dt};
    db->SQLite3_ExecSQL(QStringLiteral("create table x(d, t, dt); insert into x values (:0, :1, :2)"),
                        &fields);
    EXPECT_EQ(db->GetStrResult(QStringLiteral("select d || '|' || t || '|' || dt from x")),
              QStringLiteral("2014-03-05|07:08:09|2014-03-05T07:08:09"));

    // Standard dates use the mapper's patterns and separators.
    mapper.SetSQLiteDateFormat(sdfStandard);
    TFormatSettings settings;
    // The "/" in a pattern stands for this separator, so DD/MM/YYYY gives 05.03.2014. Minutes are
    // written NN, because MM is the month.
    settings.DateSeparator = u'.';
    settings.TimeSeparator = u':';
    mapper.SetFormatSettings(settings);
    mapper.SetDateFormat(QStringLiteral("DD/MM/YYYY"));
    mapper.SetDateTimeFormat(QStringLiteral("YYYY/MM/DD HH:NN"));
    // The first statement has no parameters and the second skips :1; fields are found by number,
    // so the time field in between is simply not used.
    db->SQLite3_ExecSQL(QStringLiteral("delete from x; insert into x(d, dt) values (:0, :2)"), &fields);
    EXPECT_EQ(db->GetStrResult(QStringLiteral("select d || '|' || dt from x")),
              QStringLiteral("05.03.2014|2014.03.05 07:08"));
}

TEST_F(ConnectionTest, FieldInfoOfDeclaredTypes) {
    TBkSqliteMapper mapper;
    auto* item = mapper.Mappings()->Add();
    item->SetDataType(QStringLiteral("bigint"));
    item->SetFieldType(ftLargeint);
    item = mapper.Mappings()->Add();
    item->SetDataType(QStringLiteral("float"));
    item->SetFieldType(ftFloat);
    item = mapper.Mappings()->Add();
    item->SetDataType(QStringLiteral("money"));
    item->SetFieldType(ftCurrency);
    item = mapper.Mappings()->Add();
    item->SetDataType(QStringLiteral("timestamp"));
    item->SetFieldType(ftDateTime);
    // The connection is never opened: GetFieldInfo works from the declared text, the mapper and
    // the string size.
    TASQLite3DB db;
    db.SetMapper(&mapper);
    db.SetMaxStringSize(100);
    // Names match the mappings whatever their case; unmapped ones become wide strings with the
    // declared length, or 100 when there is none. A mapped bigint(20) gets 12 and not 20, and
    // "8.3" is split like "8,3". Without its closing bracket "char(5" leaves the length as the
    // caller set it.
    const struct {
        const char* info;
        TFieldType type;
        int len;
        int dec;
    } cases[] = {
        {"DECIMAL(10,2)", ftWideString, 10, 2}, {"bigint(20)", ftLargeint, 12, 0},
        {"BIGINT", ftLargeint, 12, 0},          {"varchar(30)", ftWideString, 30, 0},
        {"text", ftWideString, 100, 0},         {"float", ftFloat, 12, 0},
        {"MONEY", ftCurrency, 10, 0},           {"timestamp", ftDateTime, 24, 0},
        {"numeric(8.3)", ftWideString, 8, 3},   {"char(5", ftWideString, -5, 0},
    };
    for (const auto& c : cases) {
        TFieldType type = ftUnknown;
        // The impossible start value shows which results were written: for "char(5" the length
        // stays -5 while the decimals become 0.
        int len = -5, dec = -5;
        db.GetFieldInfo(QLatin1String(c.info), type, len, dec);
        EXPECT_EQ(type, c.type) << c.info;
        EXPECT_EQ(len, c.len) << c.info;
        EXPECT_EQ(dec, c.dec) << c.info;
    }
}

TEST_F(ConnectionTest, MonitorsSeeEveryStatementInOrder) {
    struct Seen {
        int monitor;
        QString statement;
    };
    std::vector<Seen> seen;
    // Held by pointer so that it can be destroyed in mid-test. No call ties a monitor to a
    // connection; these exist before db is opened and still receive its statements.
    auto first = std::make_unique<TSQLiteMonitor>();
    TSQLiteMonitor second;
    TSQLiteMonitor silent; // no callback: skipped
    auto db = OpenDb(QStringLiteral("mon.db"));
    TASQLite3DB* sender = nullptr;
    first->SetOnProfile([&](TASQLite3DB* s, const char* text, std::uint64_t) {
        sender = s;
        seen.push_back({1, QString::fromUtf8(text)});
    });
    second.SetOnProfile([&](TASQLite3DB*, const char* text, std::uint64_t) {
        seen.push_back({2, QString::fromUtf8(text)});
    });
    db->SQLite3_ExecSQL(QStringLiteral("create table t(a); insert into t values ('é')"));
    // Two statements reach two monitors, so four entries, each statement going to monitor 1 and
    // then to monitor 2. A fatal check, because the lines below index into the list.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].monitor, 1);
    EXPECT_EQ(seen[1].monitor, 2);
    EXPECT_EQ(seen[0].statement, QStringLiteral("create table t(a);"));
    // The engine reports each statement's own text, from after the previous ";".
    EXPECT_EQ(seen[2].statement, QStringLiteral(" insert into t values ('é')"));
    EXPECT_EQ(sender, db.get());

    // A destroyed monitor receives nothing more.
    first.reset();
    seen.clear();
    db->GetStrResult(QStringLiteral("select 1"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].monitor, 2);
}

TEST_F(ConnectionTest, ProgressHookCanAbortAndBlocksOtherCalls) {
    auto db = OpenDb(QStringLiteral(":memory:"));
    int calls = 0;
    bool refused = false;
    QString refusal;
    db->OnProgress = [&](TASQLite3DB* sender, int& abort) {
        ++calls;
        // What a window's event processing could try meanwhile.
        try {
            // Caught by hand and not with EXPECT_THROW, so that the message can be checked after
            // the statement has ended.
            sender->GetStrResult(QStringLiteral("select 1"));
        } catch (const ESQLiteError& e) {
            refused = true;
            refusal = e.Message();
        }
        EXPECT_THROW(sender->SQLite3_ExecSQL(QStringLiteral("select 1")), ESQLiteError);
        // Closing would take the handle away from the statement that is still running underneath
        // this hook.
        EXPECT_THROW(sender->SetConnected(false), ESQLiteError);
        // The first call lets the statement go on and the second ends it, so a count of exactly 2
        // shows both that the hook comes again and that abort takes effect at once.
        if (calls >= 2) abort = 1;
    };
    QElapsedTimer timer;
    timer.start();
    ESQLiteError e = CatchSqlite([&] {
        // The recursion has no end condition, so the query would run for ever; the hook is the one
        // thing that stops it.
        db->SQLite3_ExecSQL(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c) "
                                           "select count(*) from c"));
    });
    EXPECT_EQ(e.ErrorCode(), SQLITE_INTERRUPT);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(refusal.isEmpty());
    // The hook handed over control at most every 30 ms.
    EXPECT_GE(timer.elapsed(), 30);
    // Once the statement ended the connection serves calls again.
    db->OnProgress = nullptr;
    EXPECT_EQ(db->GetStrResult(QStringLiteral("select 1")), QStringLiteral("1"));
    EXPECT_TRUE(db->Connected());
}

TEST_F(ConnectionTest, InterruptFromTheHookCancels) {
    auto db = OpenDb(QStringLiteral(":memory:"));
    // Unlike the calls refused in the test above, Interrupt is allowed from inside the hook. It
    // ends the statement with the same code as setting abort.
    db->OnProgress = [](TASQLite3DB* sender, int&) { sender->Interrupt(); };
    ESQLiteError e = CatchSqlite([&] {
        db->SQLite3_ExecSQL(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c) "
                                           "select count(*) from c"));
    });
    EXPECT_EQ(e.ErrorCode(), SQLITE_INTERRUPT);
    EXPECT_EQ(e.Message(), QStringLiteral("interrupted"));
}

TEST_F(ConnectionTest, ExtensionsCannotBeLoadedThroughSql) {
    auto db = OpenDb(QStringLiteral(":memory:"));
    // The engine refuses the SQL function before it looks for the file, so the path plays no part
    // in this message.
    ESQLiteError e = CatchSqlite(
        [&] { db->SQLite3_ExecSQL(QStringLiteral("select load_extension('/nonexistent/ext.so')")); });
    EXPECT_EQ(e.ErrorCode(), SQLITE_ERROR);
    EXPECT_EQ(e.Message(), QStringLiteral("not authorized"));
    // The C interface is enabled: a missing library is reported by the loader itself.
    char* error = nullptr;
    // Called on the raw handle, past the component. The file doesn't exist, so the call fails
    // either way, and the text of the error tells a refusal from a real attempt to load.
    const int rc = Engine().sqlite3_load_extension(db->DBHandle(), "/nonexistent/ext.so", nullptr, &error);
    EXPECT_EQ(rc, SQLITE_ERROR);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(QString::fromUtf8(error), QStringLiteral("not authorized"));
    // The engine allocated the message, so it has to be given back through the engine's own free
    // function.
    Engine().sqlite3_free(error);
}

} // namespace
