// Schema operations and object lists of TBkSqlite3DB, checked against the
// sqlcipher shell reading the same files.
#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Qt splits an empty string into a list of one empty string, so the test on empty text is needed
// to let "no output" equal an empty QStringList. "a\nb" gives {"a", "b"}; a trailing newline would
// give an extra empty entry at the end.
QStringList Lines(const QString& text) {
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

QStringList ShellLines(const QString& path, const QString& script) {
    return Lines(testsupport::RunShell(path, script));
}

// A database with every kind of object, in WAL mode, and a second database
// to attach.
const char* const kEveryKind = "PRAGMA journal_mode=WAL;"
                               "CREATE TABLE artist(id INTEGER PRIMARY KEY, name TEXT UNIQUE);"
                               "CREATE TABLE album(id INTEGER PRIMARY KEY AUTOINCREMENT, artist_id INTEGER "
                               "REFERENCES artist(id), title);"
                               "CREATE INDEX album_title ON album(title);"
                               "CREATE INDEX album_artist ON album(artist_id, title);"
                               "CREATE VIEW v_album AS SELECT title FROM album;"
                               "CREATE VIEW a_view AS SELECT name FROM artist;"
                               "CREATE TRIGGER trg_album AFTER INSERT ON album BEGIN SELECT 1; END;"
                               "CREATE TRIGGER trg_view INSTEAD OF INSERT ON v_album BEGIN SELECT 1; END;"
                               "CREATE VIRTUAL TABLE docs USING fts3(body);"
                               "CREATE TABLE same(x);"
                               "CREATE TRIGGER same AFTER DELETE ON same BEGIN SELECT 1; END;"
                               "INSERT INTO artist(name) VALUES ('a'), ('b');"
                               "INSERT INTO album(artist_id, title) VALUES (1, 'x'), (2, 'y');";

// aux_t has a primary key that is not INTEGER, so the engine adds the automatic index
// sqlite_autoindex_aux_t_1. The table artist repeats a name of the main database, which gives the
// duplicate-free lists a name to merge.
const char* const kAux = "CREATE TABLE aux_t(a PRIMARY KEY, b);"
                         "CREATE INDEX aux_ix ON aux_t(b);"
                         "CREATE VIEW aux_v AS SELECT a FROM aux_t;"
                         "CREATE TRIGGER aux_trg AFTER UPDATE ON aux_t BEGIN SELECT 1; END;"
                         "CREATE TABLE artist(id);";

// gtest makes a new fixture object for each test, so each test gets its own temporary folder and
// starts without files. The connections are locals of the test bodies and are destroyed before the
// folder is removed.
class SchemaOpsTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to build files
    // under an unusable path.
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }

    // The shell writes the file, not TBkSqlite3DB, so the input does not depend on the class under
    // test. rc starts at -1, so a run that never sets it counts as failed. The check is EXPECT
    // because gtest's ASSERT macros cannot be used in a function that returns a value. A folder
    // inside name must exist already.
    QString Build(const QString& name, const char* script) {
        const QString path = fDir.path() + u'/' + name;
        int rc = -1;
        testsupport::RunShell(path, QString::fromUtf8(script), &rc);
        EXPECT_EQ(rc, 0);
        return path;
    }

    // Opens the every-kind database with aux attached as "aux".
    void OpenEveryKind(TBkSqlite3DB& db) {
        fMain = Build(QStringLiteral("every.db"), kEveryKind);
        fAux = Build(QStringLiteral("aux.db"), kAux);
        // An attachment belongs to the open connection, not to the file, so the connection has to
        // be open before AttachDb. Closing it would lose "aux".
        db.SetDatabase(fMain);
        db.SetConnected(true);
        db.AttachDb(fAux, QStringLiteral("aux"));
    }

    QTemporaryDir fDir;
    // Both stay empty until OpenEveryKind fills them; HostileNamesTest::Create sets fMain alone.
    // Tests that only call Build work with the path it returns.
    QString fMain, fAux;
};

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------

TEST_F(SchemaOpsTest, ListsOfEveryObjectKindEqualTheShells) {
    TBkSqlite3DB db;
    OpenEveryKind(db);
    // The WAL mode is stored in the database file, so this connection finds it without setting it:
    // the shell's script did.
    EXPECT_EQ(db.JournalMode(), QStringLiteral("wal"));
    // A temp object makes the engine list the "temp" database. The UNIQUE column of tmp brings an
    // automatic index, so the index lists with and without such indexes differ in the temp schema
    // too.
    db.SQLite3_ExecSQL(
        QStringLiteral("CREATE TEMP VIEW tv AS SELECT 1; CREATE TEMP TRIGGER tt AFTER INSERT ON "
                       "artist BEGIN SELECT 1; END; CREATE TEMP TABLE tmp(a UNIQUE);"));
    // The shell attaches and creates the same, then lists.
    const QString prelude =
        QStringLiteral("ATTACH %1 AS aux; CREATE TEMP VIEW tv AS SELECT 1; CREATE TEMP TRIGGER "
                       "tt AFTER INSERT ON artist BEGIN SELECT 1; END; CREATE TEMP TABLE "
                       "tmp(a UNIQUE);")
            .arg(QuotedStr(fAux));
    // Attachments and temp objects end with the shell run that made them, so the prelude goes in
    // front of each query.
    auto shell = [&](const QString& query) { return ShellLines(fMain, prelude + query); };

    // The shell of this engine answers PRAGMAs as "seq|name|file" rows.
    auto pragmaColumn = [&](const char* pragma, int column) {
        // section() counts fields from 0: in a row "0|main|/x/every.db", column 1 is the name and
        // column 2 the file.
        QStringList values;
        for (const QString& row : shell(QStringLiteral("PRAGMA %1;").arg(QLatin1String(pragma))))
            values << row.section(u'|', column, column);
        return values;
    };
    QStringList list;
    db.GetDatabaseList(list);
    EXPECT_EQ(list, pragmaColumn("database_list", 1));
    EXPECT_EQ(list, QStringList({"main", "temp", "aux"}));
    // The flag leaves "main" out. There is no clear() between the two calls: this list replaces
    // what was there, or the three names of the first call would remain.
    db.GetDatabaseList(list, true);
    EXPECT_EQ(list, QStringList({"temp", "aux"}));

    // An empty name stands for the main database. "TEMP" in capitals checks that schema names are
    // matched without regard to case, and the temp schema needs its own entry because its master
    // table has another name.
    struct Schema {
        QString name;   // as the lists take it
        QString master; // for the shell
    };
    const Schema schemas[] = {{QString(), QStringLiteral("main.sqlite_master")},
                              {QStringLiteral("TEMP"), QStringLiteral("sqlite_temp_master")},
                              {QStringLiteral("aux"), QStringLiteral("aux.sqlite_master")}};
    for (const Schema& s : schemas) {
        SCOPED_TRACE(s.master.toStdString());
        // There is no ORDER BY, so views, triggers and indexes must come in the order in which the
        // master table returns them. The table list below is the one sorted by name.
        const QString select = QStringLiteral("SELECT name FROM %1 WHERE type='%2'%3;");
        list = QStringList{QStringLiteral("kept")}; // the view and trigger lists append
        db.GetViewNames(list, s.name);
        EXPECT_EQ(list, QStringList{"kept"} + shell(select.arg(s.master, "view", "")));
        list.clear();
        db.GetTriggerNames(list, s.name);
        EXPECT_EQ(list, shell(select.arg(s.master, "trigger", "")));
        list.clear();
        db.GetAllIndexes(list, true, s.name);
        EXPECT_EQ(list, shell(select.arg(s.master, "index", "")));
        list.clear();
        // With false, automatic indexes are left out. They are the ones with a NULL sql column,
        // such as sqlite_autoindex_artist_1, which the UNIQUE on artist.name creates.
        db.GetAllIndexes(list, false, s.name);
        EXPECT_EQ(list, shell(select.arg(s.master, "index", " AND sql IS NOT NULL")));
        // The list still holds index names here and is not cleared: GetAllTables replaces the
        // content. The condition on 'sqlite%' matters for main, where AUTOINCREMENT on album makes
        // the engine add the table sqlite_sequence.
        db.GetAllTables(list, false, s.name);
        EXPECT_EQ(list, shell(QStringLiteral("SELECT name FROM %1 WHERE type='table' AND name NOT LIKE "
                                             "'sqlite%' ORDER BY name;")
                                  .arg(s.master)));
    }
    db.GetCollations(list);
    EXPECT_EQ(list, pragmaColumn("collation_list", 1));
    EXPECT_EQ(list, QStringList({"RTRIM", "NOCASE", "BINARY"}));
    db.GetCollations(list, QStringLiteral("aux"));
    EXPECT_EQ(list, QStringList({"RTRIM", "NOCASE", "BINARY"}));

    // This engine knows neither PRAGMA; it answers nothing, as in its shell.
    EXPECT_EQ(shell("pragma function_list; pragma module_list;"), QStringList());
    // The stale entry shows that the list is emptied even when the engine has nothing to put in
    // it.
    list = QStringList{QStringLiteral("stale")};
    db.GetFunctions(list);
    EXPECT_EQ(list, QStringList());
    // Modules: the ones built into the engine, as its compile options say.
    list = QStringList{QStringLiteral("stale")};
    db.GetModules(list, QStringLiteral("aux"));
    QStringList builtIn;
    // The FTS3 option builds two modules into the engine, fts3 and fts4, so one answer of "1" adds
    // both names.
    if (shell("select sqlite_compileoption_used('ENABLE_FTS3');") == QStringList{"1"})
        builtIn << "fts3"
                << "fts4";
    if (shell("select sqlite_compileoption_used('ENABLE_FTS5');") == QStringList{"1"}) builtIn << "fts5";
    if (shell("select sqlite_compileoption_used('ENABLE_RTREE');") == QStringList{"1"}) builtIn << "rtree";
    EXPECT_EQ(list, builtIn);
    EXPECT_EQ(list, QStringList({"fts3", "fts4", "rtree"})); // the engine the program ships with

    // Objects of every database without duplicates, in order of first sight.
    db.GetAllDbObjects(list, QStringLiteral("TABLE"));
    // Databases are visited in the order main, temp, aux, with the tables of each sorted by name.
    // artist exists in main and in aux but appears once, at its place in main, so aux adds only
    // aux_t.
    EXPECT_EQ(list, QStringList({"album", "artist", "docs", "docs_content", "docs_segdir", "docs_segments",
                                 "same", "tmp", "aux_t"}));
    // With the flag set, the two master tables, which are not rows of any master table, are added
    // at the end. The last argument limits the search to one database, again whatever its case.
    db.GetAllDbObjects(list, QStringLiteral("table"), true, QStringLiteral("AUX"));
    EXPECT_EQ(list, QStringList({"artist", "aux_t", "sqlite_master", "sqlite_temp_master"}));
    db.GetAllDbObjects(list, QStringLiteral("view"));
    EXPECT_EQ(list, QStringList({"v_album", "a_view", "tv", "aux_v"}));
    // UNION ALL keeps duplicates while the list under test drops them. The two agree because no
    // index name occurs in two of these databases; a shared index name added to the scripts would
    // break the comparison.
    db.GetAllDbObjects(list, QStringLiteral("index"), true);
    EXPECT_EQ(list,
              shell("SELECT name FROM main.sqlite_master WHERE type='index' UNION ALL SELECT name FROM "
                    "temp.sqlite_temp_master WHERE type='index' UNION ALL SELECT name FROM aux.sqlite_master "
                    "WHERE type='index';"));
    db.GetAllDbObjects(list, QStringLiteral("trigger"), false, QStringLiteral("temp"));
    EXPECT_EQ(list, QStringList({"tt"}));
    // A type that no object has gives an empty list without an error, and "tt" from the call
    // before is gone.
    db.GetAllDbObjects(list, QStringLiteral("column"));
    EXPECT_EQ(list, QStringList());

    // Files of the databases.
    const QStringList files = pragmaColumn("database_list", 2);
    // A fatal check, because files[2] below would otherwise read past the end of a shorter list.
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(db.GetAttachedDbFile(QStringLiteral("MAIN")), files[0]);
    EXPECT_EQ(db.GetAttachedDbFile(QStringLiteral("Aux")), files[2]);
    EXPECT_EQ(files[2], fAux);
    // An unknown alias yields an empty string, not an exception.
    EXPECT_EQ(db.GetAttachedDbFile(QStringLiteral("nowhere")), QString());
    EXPECT_TRUE(db.ExistsDb(QStringLiteral("AUX")));
    EXPECT_TRUE(db.ExistsDb(QStringLiteral("Temp")));
    EXPECT_FALSE(db.ExistsDb(QStringLiteral("aux2")));
}

TEST_F(SchemaOpsTest, StoredTextsAndTestsOnNames) {
    TBkSqlite3DB db;
    OpenEveryKind(db);
    auto sqlOf = [&](const QString& where) {
        return testsupport::RunShell(fMain,
                                     QStringLiteral("SELECT sql FROM sqlite_master WHERE %1;").arg(where));
    };
    EXPECT_EQ(db.GetSQL(QStringLiteral("album"), QStringLiteral("table")), sqlOf("name='album'"));
    // An empty type matches an object of any type. For "same", which is both a table and a
    // trigger, the type decides which text comes back.
    EXPECT_EQ(db.GetSQL(QStringLiteral("album_title"), QString()), sqlOf("name='album_title'"));
    EXPECT_EQ(db.GetSQL(QStringLiteral("same"), QStringLiteral("trigger")),
              sqlOf("name='same' AND type='trigger'"));
    EXPECT_EQ(db.GetSQL(QStringLiteral("album"), QStringLiteral("view")), QString());
    // The engine compares the stored name exactly.
    EXPECT_EQ(db.GetSQL(QStringLiteral("ALBUM"), QStringLiteral("table")), QString());
    EXPECT_EQ(db.GetSQL(QStringLiteral("aux_v"), QStringLiteral("view"), QStringLiteral("aux")),
              testsupport::RunShell(fAux, "SELECT sql FROM sqlite_master WHERE name='aux_v';"));

    // Automatic indexes have no text.
    EXPECT_TRUE(db.IsSysIndex(QStringLiteral("sqlite_autoindex_artist_1")));
    EXPECT_FALSE(db.IsSysIndex(QStringLiteral("album_title")));
    EXPECT_TRUE(db.IsSysIndex(QStringLiteral("sqlite_autoindex_aux_t_1"), QStringLiteral("aux")));
    EXPECT_FALSE(db.IsSysIndex(QStringLiteral("aux_ix"), QStringLiteral("aux")));

    // The old value must not survive: a hit overwrites it, and the failed lookup further down
    // leaves the table name empty.
    QString table = QStringLiteral("before");
    QStringList columns;
    // The first automatic index of artist covers name, not id: an INTEGER PRIMARY KEY is the rowid
    // itself and gets no index.
    EXPECT_TRUE(db.GetInformationOfSysIndex(QStringLiteral("sqlite_autoindex_artist_1"), table, columns));
    EXPECT_EQ(table, QStringLiteral("artist"));
    EXPECT_EQ(columns, QStringList{"name"});
    // The index was declared on (artist_id, title), so a caller that rebuilds the column list has
    // to reverse the result. The call also replaces the {"name"} left by the one before.
    EXPECT_TRUE(db.GetInformationOfSysIndex(QStringLiteral("album_artist"), table, columns));
    EXPECT_EQ(columns, QStringList({"title", "artist_id"})); // last column first
    EXPECT_FALSE(db.GetInformationOfSysIndex(QStringLiteral("none"), table, columns));
    EXPECT_EQ(table, QString());

    EXPECT_TRUE(db.IsSysTable(QStringLiteral("sqlite_Master")));
    // The name alone decides: no ANALYZE has run, so sqlite_stat1 does not exist in this file. A
    // sqlite_ prefix is not enough either, as sqlite_stat4 shows.
    EXPECT_TRUE(db.IsSysTable(QStringLiteral("sqlite_stat1")));
    EXPECT_FALSE(db.IsSysTable(QStringLiteral("sqlite_stat4")));
    EXPECT_TRUE(TBkSqlite3DB::IsTempObj(QStringLiteral("tEMP")));
    EXPECT_FALSE(TBkSqlite3DB::IsTempObj(QString()));
    EXPECT_TRUE(db.IsVirtualTable(QStringLiteral("DOCS")));
    // Only the table made by CREATE VIRTUAL TABLE counts. docs_content, which fts3 creates for its
    // own storage, is an ordinary table.
    EXPECT_FALSE(db.IsVirtualTable(QStringLiteral("docs_content")));

    EXPECT_TRUE(db.Exists(QStringLiteral("ARTIST")));
    EXPECT_FALSE(db.Exists(QStringLiteral("nothing")));
    // Exists is true when exactly one object of main has the name. Two matches give false just as
    // none does, so false does not mean that the name is free.
    EXPECT_FALSE(db.Exists(QStringLiteral("same")));  // a table and a trigger
    EXPECT_FALSE(db.Exists(QStringLiteral("aux_t"))); // main only
    // ExistsTableView takes a reference with optional schema and quoting, whereas Exists takes the
    // plain name.
    EXPECT_TRUE(db.ExistsTableView(QStringLiteral("main.[V_ALBUM]")));
    EXPECT_TRUE(db.ExistsTableView(QStringLiteral("aux.aux_t")));
    EXPECT_FALSE(db.ExistsTableView(QStringLiteral("main.[nothing]")));
}

TEST_F(SchemaOpsTest, ListsOfAClosedConnectionOpenItAndOfAnUnopenableOneRaise) {
    const QString path = Build(QStringLiteral("closed.db"), "CREATE VIEW v AS SELECT 1;");
    TBkSqlite3DB db;
    db.SetDatabase(path);
    QStringList list;
    // SetConnected was not called: the list call opens the connection itself.
    db.GetViewNames(list);
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(list, QStringList{"v"});

    TBkSqlite3DB missing;
    // SQLite would normally create a missing file on opening. With MustExist set the opening
    // fails, and the failure reaches the caller of a list method as an exception.
    missing.SetMustExist(true);
    missing.SetDatabase(fDir.path() + QStringLiteral("/missing.db"));
    EXPECT_THROW(missing.GetDatabaseList(list), ESQLiteError);
    EXPECT_THROW(missing.GetSQL(QStringLiteral("v"), QString()), ESQLiteError);

    // A failing list statement gives an empty list.
    db.GetViewNames(list, QStringLiteral("no_such_db"));
    EXPECT_EQ(list, QStringList{"v"});
    db.GetDbNames(QStringLiteral("select * from nowhere"), list, 1, 0, scNone);
    EXPECT_EQ(list, QStringList());
    // A column past the result's columns adds nothing.
    db.GetDbNames(QStringLiteral("select 'a', 'b'"), list, 3, 2, scNone);
    EXPECT_EQ(list, QStringList());
    // Column 1 is the second one, so 'aÄ' and 'C' are ignored. 'bé' becomes "Bé": the b is folded,
    // the é is not.
    db.GetDbNames(QStringLiteral("select 'aÄ', 'bé' union all select 'C', 'Ü'"), list, 2, 1, scUpper);
    EXPECT_EQ(list, QStringList({"Bé", "Ü"})); // ASCII letters only, as the engine folds them
    db.GetDbNames(QStringLiteral("select 'aÄ', 'BÉ'"), list, 2, 1, scLower);
    EXPECT_EQ(list, QStringList({"bÉ"}));
}

TEST_F(SchemaOpsTest, ChinookListsEqualTheShellAndAnAttachedCopyAddsNothing) {
    CHINOOK_OR_SKIP(fDir.path(), path);
    const QString copy = fDir.path() + QStringLiteral("/copy.db");
    ASSERT_TRUE(QFile::copy(path, copy));
    TBkSqlite3DB db;
    db.SetDatabase(path);
    QStringList list;
    // The connection opens on this first list call, as no SetConnected comes before it.
    db.GetAllTables(list);
    const QStringList tables =
        ShellLines(path, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;");
    EXPECT_EQ(list, tables);
    list.clear();
    db.GetAllIndexes(list);
    EXPECT_EQ(list,
              ShellLines(path, "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL;"));
    list.clear();
    db.GetAllIndexes(list, true);
    EXPECT_EQ(list, ShellLines(path, "SELECT name FROM sqlite_master WHERE type='index';"));
    list.clear();
    db.GetViewNames(list);
    EXPECT_EQ(list, QStringList());

    db.AttachDb(copy, QStringLiteral("Copy"));
    // The copy holds the same table names as main, so duplicates are dropped and only the two
    // master tables, requested by the flag, follow main's own list.
    db.GetAllDbObjects(list, QStringLiteral("table"), true);
    EXPECT_EQ(list, tables + QStringList({"sqlite_master", "sqlite_temp_master"}));
    db.GetAllDbObjects(list, QStringLiteral("index"), false, QStringLiteral("copy"));
    EXPECT_EQ(list,
              ShellLines(copy, "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL;"));
    // The texts are read through the alias "Copy" but compared with those in the original file,
    // which holds the same statements. QuotedStr turns the table name into an SQL string for the
    // shell.
    for (const QString& table : tables)
        EXPECT_EQ(
            db.GetSQL(table, QStringLiteral("table"), QStringLiteral("Copy")),
            testsupport::RunShell(
                path, QStringLiteral("SELECT sql FROM sqlite_master WHERE name=%1;").arg(QuotedStr(table))));
    db.DetachDb(QStringLiteral("copy"));
    // "temp" is missing here, unlike in the every-kind test, because no temp object was created on
    // this connection.
    db.GetDatabaseList(list);
    EXPECT_EQ(list, QStringList{"main"});
}

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------

TEST_F(SchemaOpsTest, EachOperationsEffectIsSeenByTheShell) {
    TBkSqlite3DB db;
    OpenEveryKind(db);
    // The shell reads the file through a connection of its own while db stays open, so it sees
    // committed data only. An operation that left a transaction open would fail the check after
    // it.
    auto shell = [&](const char* query) { return testsupport::RunShell(fMain, QString::fromUtf8(query)); };

    db.EmptyTable(QStringLiteral("main.[album]"));
    EXPECT_EQ(shell("SELECT count(*) FROM album;"), QStringLiteral("0"));
    EXPECT_EQ(shell("SELECT count(*) FROM artist;"), QStringLiteral("2"));

    db.AnalyzeTable(QStringLiteral("main.[artist]"));
    EXPECT_EQ(shell("SELECT DISTINCT tbl FROM sqlite_stat1;"), QStringLiteral("artist"));
    // The count goes from 0 to 1: analysing one table of main must leave aux alone, while
    // AnalyzeDb reaches attached databases as well.
    const char* const auxStat = "SELECT count(*) FROM sqlite_master WHERE name='sqlite_stat1';";
    EXPECT_EQ(testsupport::RunShell(fAux, auxStat), QStringLiteral("0"));
    db.AnalyzeDb(); // every database
    EXPECT_EQ(testsupport::RunShell(fAux, auxStat), QStringLiteral("1"));
    // Reindexing leaves no trace that the shell could list, so these two calls only check that no
    // exception comes.
    db.ReIndex(QStringLiteral("main.[album_title]"));
    db.ReindexDb();

    // The first argument is a reference ready for use in a statement, schema and brackets
    // included. The second is a plain name, which the method quotes itself.
    db.RenameTable(QStringLiteral("main.[artist]"), QStringLiteral("performer"));
    EXPECT_EQ(shell("SELECT name FROM sqlite_master WHERE type='table' AND name IN ('artist','performer');"),
              QStringLiteral("performer"));
    db.DropTrigger(QStringLiteral("main.[trg_album]"));
    db.DropView(QStringLiteral("main.[a_view]"));
    db.DropIndex(QStringLiteral("main.[album_title]"));
    EXPECT_EQ(shell("SELECT count(*) FROM sqlite_master WHERE name IN ('trg_album','a_view','album_title');"),
              QStringLiteral("0"));
    // Dropping the table also removes its index and trigger. sqlite_stat1 remains in aux from the
    // AnalyzeDb call above.
    db.DropTable(QStringLiteral("aux.[aux_t]"));
    EXPECT_EQ(testsupport::RunShell(fAux, "SELECT name FROM sqlite_master WHERE type='table';"),
              QStringLiteral("artist\nsqlite_stat1"));

    // Vacuum gives the free pages back.
    db.SQLite3_ExecSQL(
        QStringLiteral("PRAGMA journal_mode=DELETE; CREATE TABLE big(b); INSERT INTO big VALUES "
                       "(randomblob(200000)); DROP TABLE big;"));
    // Dropping a table with a 200000-byte blob leaves its pages in the file as free pages. This
    // check makes the 0 after Vacuum meaningful: without free pages beforehand it would prove
    // nothing.
    EXPECT_GT(db.FreelistCount(), 0);
    db.Vacuum();
    EXPECT_EQ(shell("PRAGMA freelist_count;"), QStringLiteral("0"));

    db.DetachDb(QStringLiteral("AUX"));
    QStringList list;
    db.GetDatabaseList(list);
    EXPECT_FALSE(list.contains(QStringLiteral("aux")));

    // Engine errors reach the caller.
    EXPECT_THROW(db.DropTable(QStringLiteral("main.[nothing]")), ESQLiteError);
    // album exists but is a table, so the engine refuses DROP VIEW for it. Further down, DetachDb
    // fails because "aux" is already detached, and AttachDb because SQLite creates files but not
    // folders.
    EXPECT_THROW(db.DropView(QStringLiteral("main.[album]")), ESQLiteError);
    EXPECT_THROW(db.DetachDb(QStringLiteral("aux")), ESQLiteError);
    EXPECT_THROW(db.AttachDb(fDir.path() + QStringLiteral("/no/such/dir/x.db"), QStringLiteral("x")),
                 ESQLiteError);
    EXPECT_THROW(db.RenameTable(QStringLiteral("main.[album]"), QStringLiteral("same")), ESQLiteError);
}

TEST_F(SchemaOpsTest, StatementsAreTheOnesTheMonitorShows) {
    TBkSqlite3DB db;
    OpenEveryKind(db);
    QStringList seen;
    // The monitor is made after OpenEveryKind, so the statements of the setup are not recorded.
    // seen is declared before it and therefore outlives the callback that refers to it.
    TSQLiteMonitor monitor;
    monitor.SetOnProfile(
        [&](TASQLite3DB*, const char* statement, std::uint64_t) { seen << QString::fromUtf8(statement); });
    db.DropIndex(QStringLiteral("main.[album_title]"));
    // The reference goes into the statement as it stands, while the new name is quoted with its
    // inner quote doubled: rec"ord becomes "rec""ord". The aliases of AttachDb and DetachDb are
    // treated the same way.
    db.RenameTable(QStringLiteral("main.[album]"), QStringLiteral("rec\"ord"));
    db.AttachDb(QStringLiteral(":memory:"), QStringLiteral("m\"em"));
    db.DetachDb(QStringLiteral("m\"em"));
    db.EmptyTable(QStringLiteral("main.[artist]"));
    QStringList list;
    db.GetViewNames(list, QStringLiteral("aux"));
    // Without a schema the statement names sqlite_master with no prefix. Its condition on sql
    // drops automatic indexes because a comparison with NULL is never true. The whole recorded
    // list is compared, so one additional statement from any of these calls would fail the test.
    db.GetAllIndexes(list);
    // Foreign keys are off on this connection: the rename switches them on
    // around its statement, so that the children follow the new name.
    EXPECT_EQ(seen,
              QStringList({"DROP Index main.[album_title]", "PRAGMA foreign_keys", "PRAGMA foreign_keys = 1",
                           "ALTER TABLE main.[album] RENAME TO \"rec\"\"ord\"", "PRAGMA foreign_keys = 0",
                           "ATTACH DATABASE ':memory:' AS \"m\"\"em\"", "DETACH DATABASE \"m\"\"em\"",
                           "Delete from main.[artist]",
                           "SELECT name FROM \"aux\".sqlite_master WHERE "
                           "type=\"view\" ",
                           "SELECT name FROM sqlite_master WHERE type=\"index\" and sql<>\"\""}));
}

// ---------------------------------------------------------------------------
// Hostile names
// ---------------------------------------------------------------------------

struct HostileName {
    const char* label;
    QString name;
};

// Several names turn into another existing table when quoting goes wrong: q"uote cut at its quote
// gives q, [brack] without its brackets gives brack, and the semicolon name cut short gives t. The
// two umlaut names differ only in a non-ASCII letter, so the engine keeps them apart.
const HostileName kHostile[] = {
    {"double-quote", QStringLiteral("q\"uote")},   {"closing-bracket", QStringLiteral("br]acket")},
    {"in-brackets", QStringLiteral("[brack]")},    {"semicolon", QStringLiteral("t; DROP TABLE keep; --")},
    {"apostrophe", QStringLiteral("it's")},        {"non-ascii-upper", QStringLiteral("Ümlaut")},
    {"non-ascii-lower", QStringLiteral("ümlaut")}, {"blank", QStringLiteral("a b")},
};

// A reference as the explorer builds it: schema, a dot, the quoted name.
QString Ref(const QString& name) {
    // name must come in unquoted, since QuoteIdentifier adds the quoting; the fixed prefix ties
    // the reference to the main database.
    return QStringLiteral("main.") + QuoteIdentifier(name);
}

// Takes the temporary folder, Build and fMain from SchemaOpsTest. A test calls Create with its own
// connection first, then compares Objects() with fBefore or with a list derived from it.
class HostileNamesTest : public SchemaOpsTest {
protected:
    // Every hostile name as a table with one row, an index, a view and a
    // trigger of its own, beside the tables "keep", "q", "t" and "brack".
    // The file is built once per test and copied for each case.
    void Create(TBkSqlite3DB& db) {
        const QString templatePath = fDir.path() + QStringLiteral("/hostile-template.db");
        // The file itself records whether the template was built: the first call in a test creates
        // it, later calls skip straight to the copy.
        if (!QFile::exists(templatePath)) {
            TBkSqlite3DB builder;
            builder.SetDatabase(templatePath);
            builder.SetConnected(true);
            QString script =
                QStringLiteral("PRAGMA synchronous=OFF; BEGIN; CREATE TABLE keep(a); CREATE TABLE "
                               "q(a); CREATE TABLE t(a); CREATE TABLE brack(a); CREATE TABLE uote(a);");
            // Passing all four texts to one arg() call replaces the markers in a single pass, so
            // text from a name is not searched for further markers.
            for (const HostileName& h : kHostile)
                script += QStringLiteral("CREATE TABLE %1(a); INSERT INTO %1 VALUES (1);"
                                         "CREATE INDEX %2 ON %1(a); CREATE VIEW %3 AS SELECT a FROM %1;"
                                         "CREATE TRIGGER %4 AFTER INSERT ON %1 BEGIN SELECT 1; END;")
                              .arg(DoubleQuoted(h.name), DoubleQuoted(h.name + QStringLiteral("_ix")),
                                   DoubleQuoted(h.name + QStringLiteral("_v")),
                                   DoubleQuoted(h.name + QStringLiteral("_trg")));
            builder.SQLite3_ExecSQL(script + QStringLiteral("COMMIT;"));
            fTemplateObjects = ShellLines(templatePath, kObjects);
        }
        fMain = fDir.path() + QStringLiteral("/hostile.db");
        // QFile::copy does not overwrite an existing file, so the copy from the previous case has
        // to go first. On the first call there is nothing to remove, and the result is ignored.
        QFile::remove(fMain);
        // A failure here leaves only Create; the calling test body goes on.
        ASSERT_TRUE(QFile::copy(templatePath, fMain));
        db.SetDatabase(fMain);
        db.SetConnected(true);
        // The synchronous setting is not stored in the file, so the one made while building the
        // template does not carry over to this connection.
        db.SQLite3_ExecSQL(QStringLiteral("PRAGMA synchronous=OFF"));
        fBefore = fTemplateObjects;
    }
    // Each object becomes one entry such as "table:keep". The sorted order lets a list be compared
    // as a whole.
    static constexpr const char* kObjects = "SELECT type || ':' || name FROM sqlite_master ORDER BY 1;";
    QStringList fTemplateObjects;
    QStringList Objects() const { return ShellLines(fMain, QString::fromUtf8(kObjects)); }
    QStringList fBefore;
};

TEST_F(HostileNamesTest, DropsHitExactlyTheNamedObject) {
    // One database for all names: a drop that hit another name's object
    // shows in the shell's list, or makes that name's own drop fail.
    TBkSqlite3DB db;
    Create(db);
    // The list starts with 37 entries: 5 plain tables and 4 objects for each of the 8 names. Each
    // round takes 4 away, so 33 remain after the first and only the plain tables after the last.
    QStringList expected = fBefore;
    for (const HostileName& h : kHostile) {
        SCOPED_TRACE(h.label);
        // The table goes last: dropping it removes its index and trigger too, and their own drops
        // would then fail.
        db.DropView(Ref(h.name + QStringLiteral("_v")));
        db.DropTrigger(Ref(h.name + QStringLiteral("_trg")));
        db.DropIndex(Ref(h.name + QStringLiteral("_ix")));
        db.DropTable(Ref(h.name));
        // removeOne returns false when the entry is absent, which catches a mismatch between the
        // expected list and what Create made.
        for (const char* entry : {"view:%1_v", "trigger:%1_trg", "index:%1_ix", "table:%1"})
            EXPECT_TRUE(expected.removeOne(QString::fromUtf8(entry).arg(h.name))) << entry;
        EXPECT_EQ(Objects(), expected);
    }
}

TEST_F(HostileNamesTest, EmptyRenameAnalyzeAndReindexHitExactlyTheNamedObject) {
    for (const HostileName& h : kHostile) {
        SCOPED_TRACE(h.label);
        TBkSqlite3DB db;
        // Each name gets a fresh copy, so the statistics, the emptied table and the rename of one
        // case do not show up in the next.
        Create(db);
        // The analysis must come before the table is emptied, since ANALYZE writes no statistics
        // row for an empty table.
        db.AnalyzeTable(Ref(h.name));
        db.EmptyTable(Ref(h.name));
        db.ReIndex(Ref(h.name + QStringLiteral("_ix")));
        // The new name contains both kinds of quote, a closing bracket and a semicolon, so each
        // case also tests the quoting of the target name.
        const QString newName = h.name + QStringLiteral("\"]';new");
        db.RenameTable(Ref(h.name), newName);
        EXPECT_TRUE(db.ExistsTableView(Ref(newName)));
        EXPECT_FALSE(db.ExistsTableView(Ref(h.name)));

        // One shell run: the analysed table, the row count of every table,
        // then the objects.
        QStringList script{QStringLiteral("SELECT DISTINCT tbl FROM sqlite_stat1;")};
        for (const HostileName& other : kHostile)
            script << QStringLiteral("SELECT count(*) FROM %1;")
                          .arg(DoubleQuoted(other.name == h.name ? newName : other.name));
        script << QString::fromUtf8(kObjects);
        const QStringList answer = ShellLines(fMain, script.join(u'\n'));
        // A fatal check, because the answer is read by position: entry 0 is the analysed table,
        // entries 1 to 8 are the row counts in the order of kHostile, and the objects follow from
        // entry 9.
        ASSERT_GT(answer.size(), int(std::size(kHostile)));
        EXPECT_EQ(answer[0], h.name); // this engine keeps the statistics under the old name
        // Create gave each hostile table one row. Only the emptied table, counted under its new
        // name, may show 0.
        for (int i = 0; i < int(std::size(kHostile)); ++i)
            EXPECT_EQ(answer[i + 1], kHostile[i].name == h.name ? QStringLiteral("0") : QStringLiteral("1"))
                << kHostile[i].label;
        // Only the table entry changes: the index, view and trigger keep their own names.
        // sqlite_stat1 is new because of AnalyzeTable, and the list is sorted again to match the
        // ORDER BY of kObjects.
        QStringList expected = fBefore;
        expected.removeOne(QStringLiteral("table:") + h.name);
        expected << QStringLiteral("table:") + newName << QStringLiteral("table:sqlite_stat1");
        expected.sort();
        EXPECT_EQ(answer.mid(int(std::size(kHostile)) + 1), expected);
    }
}

TEST_F(HostileNamesTest, ReferencesThatAreMoreThanANameReachNoStatement) {
    TBkSqlite3DB db;
    Create(db);
    testsupport::TRecordingSink sink;
    // Each would change what a statement built around it does; none is a
    // name or a qualified name.
    const char* const refused[] = {
        "keep; DROP TABLE q",
        "main.[keep]; DROP TABLE q; --",
        "q WHERE 1=1",
        "(SELECT 1)",
        "t AS x",
        "[t]]",
        "\"t",
        "main.",
        ".t",
        "main.t.x",
        "1t",
        "[]",
        "t -- comment",
        "keep,q",
    };
    for (const char* text : refused) {
        const QString ref = QString::fromUtf8(text);
        SCOPED_TRACE(text);
        EXPECT_FALSE(TBkSqlite3DB::IsObjectReference(ref));
        // A test answers false for a text it cannot accept, whereas the eight operations below
        // raise an exception.
        EXPECT_FALSE(db.ExistsTableView(ref));
        for (const auto& run : std::initializer_list<std::function<void()>>{
                 [&] { db.DropTable(ref); }, [&] { db.DropView(ref); }, [&] { db.DropTrigger(ref); },
                 [&] { db.DropIndex(ref); }, [&] { db.EmptyTable(ref); }, [&] { db.AnalyzeTable(ref); },
                 [&] { db.ReIndex(ref); }, [&] { db.RenameTable(ref, QStringLiteral("other")); }}) {
            try {
                run();
                // Reached only when the operation returned normally. An exception of another type
                // is not caught here and fails the test as well.
                ADD_FAILURE() << "not refused";
            } catch (const ESQLiteError& error) {
                EXPECT_EQ(error.ErrorCode(), -1);
                EXPECT_EQ(error.Message(), ref + QStringLiteral(" is not the name of an object."));
            }
        }
        QStringList fields{QStringLiteral("stale")};
        // GetFieldList raises nothing on a refused reference: it empties the list and sends a
        // message to the sink. Clearing the sink first leaves exactly the one message of this call
        // to compare.
        sink.Said.clear();
        db.GetFieldList(ref, fields);
        EXPECT_TRUE(fields.isEmpty());
        EXPECT_EQ(sink.Said,
                  QStringList(QStringLiteral("Error: Retriving %1's Field List Failed: %1 is not the "
                                             "name of an object.")
                                  .arg(ref)));
    }
    // Bare, bracketed, double-quoted and backquoted names, qualified or not.
    for (const char* text : {"keep", "main.keep", " main . [keep] ", "\"main\".\"keep\"", "`keep`",
                             "[q\"uote]", "\"br]acket\"", "\"q\"\"uote\"", "Ümlaut", "_x$1"})
        EXPECT_TRUE(TBkSqlite3DB::IsObjectReference(QString::fromUtf8(text))) << text;
    // Blanks around the schema, the dot and the name are accepted here too, and a doubled quote
    // inside double quotes stands for a single one, so the second reference finds q"uote.
    EXPECT_TRUE(db.ExistsTableView(QStringLiteral(" main . [keep] ")));
    EXPECT_TRUE(db.ExistsTableView(QStringLiteral("\"q\"\"uote\"")));
    db.SetConnected(false);
    EXPECT_EQ(Objects(), fBefore);
    // Both tables were created empty, so the zeros show that they still exist and that nothing was
    // inserted.
    EXPECT_EQ(ShellLines(fMain, "SELECT count(*) FROM keep; SELECT count(*) FROM q;"),
              QStringList({"0", "0"}));
}

TEST_F(HostileNamesTest, PlainNamesAndValuesReachTheEngineUnchanged) {
    TBkSqlite3DB db;
    Create(db);
    // The folder name holds a quote too.
    QDir(fDir.path()).mkdir(QStringLiteral("it's \"here\""));
    const QString auxPath = fDir.path() + QStringLiteral("/it's \"here\"/aux.db");
    Build(QStringLiteral("it's \"here\"/aux.db"), "CREATE TABLE t(a); CREATE VIEW av AS SELECT 1; CREATE "
                                                  "TRIGGER at AFTER INSERT ON t BEGIN SELECT 1; END;");
    db.AttachDb(auxPath, QStringLiteral("aux"));
    for (const HostileName& h : kHostile) {
        SCOPED_TRACE(h.label);
        // The same file is already attached as "aux" and gets a second alias here. Alias names are
        // passed plain to AttachDb, ExistsDb, the lists and DetachDb; none of them expects a
        // quoted form.
        db.AttachDb(auxPath, h.name);
        EXPECT_TRUE(db.ExistsDb(h.name));
        EXPECT_EQ(db.GetAttachedDbFile(h.name), auxPath);
        QStringList list;
        // av, and the trigger at below, exist only in the attached file, so finding them shows
        // that the alias reached the right schema and not main.
        db.GetViewNames(list, h.name);
        EXPECT_EQ(list, QStringList{"av"});
        list.clear();
        db.GetTriggerNames(list, h.name);
        EXPECT_EQ(list, QStringList{"at"});
        EXPECT_EQ(db.GetSQL(QStringLiteral("t"), QStringLiteral("table"), h.name),
                  QStringLiteral("CREATE TABLE t(a)"));
        // The list afterwards must still hold "aux": detaching the second alias may not touch the
        // first, although both name one file.
        db.DetachDb(h.name);
        db.GetDatabaseList(list);
        EXPECT_EQ(list, QStringList({"main", "aux"}));

        EXPECT_EQ(db.GetSQL(h.name, QStringLiteral("table")),
                  QStringLiteral("CREATE TABLE %1(a)").arg(DoubleQuoted(h.name)));
        EXPECT_TRUE(db.Exists(h.name));
        EXPECT_TRUE(db.ExistsTableView(Ref(h.name + QStringLiteral("_v"))));
    }
    // ASCII letters fold, other letters are compared exactly, as the engine does.
    EXPECT_TRUE(db.Exists(QStringLiteral("IT'S")));
    // Folding the ASCII part turns this into "ümlaut", which matches one table. "Ümlaut" stays a
    // different name, so the count of matches remains one.
    EXPECT_TRUE(db.Exists(QStringLiteral("üMLAUT")));
    EXPECT_FALSE(db.Exists(QStringLiteral("UMLAUT")));
    db.AttachDb(auxPath, QStringLiteral("Ä"));
    EXPECT_TRUE(db.ExistsDb(QStringLiteral("Ä")));
    EXPECT_FALSE(db.ExistsDb(QStringLiteral("ä")));
    // The engine's own answer for that alias agrees.
    EXPECT_THROW(db.DetachDb(QStringLiteral("ä")), ESQLiteError);
    db.DetachDb(QStringLiteral("Ä"));
}

// ---------------------------------------------------------------------------
// Extensions and collations
// ---------------------------------------------------------------------------

TEST_F(SchemaOpsTest, ExtensionsLoadThroughTheCInterfaceOnly) {
    const QString library = QStringLiteral(TEST_EXTENSION);
    // A copy in a folder whose name holds a quote.
    QDir(fDir.path()).mkdir(QStringLiteral("ext's"));
    // The apostrophe in the folder name would end a simple SQL string early, so the path has to
    // reach the engine whole for the load to work.
    const QString copy = fDir.path() + QStringLiteral("/ext's/answer.so");
    ASSERT_TRUE(QFile::copy(library, copy));

    TBkSqlite3DB db;
    db.SetDatabase(QStringLiteral(":memory:"));
    db.SetConnected(true);
    db.LoadExtension(fDir.path() + QStringLiteral("/missing.so")); // nothing
    db.LoadExtension(fDir.path());                                 // a folder: nothing
    // The function is still unknown, so the statement fails, and GetStrResult answers with an
    // empty string, not an exception. This is the state against which the 42 below is compared.
    EXPECT_EQ(db.GetStrResult(QStringLiteral("SELECT corvale_test_answer()")), QString());
    db.LoadExtension(copy);
    EXPECT_EQ(db.GetStrResult(QStringLiteral("SELECT corvale_test_answer()")), QStringLiteral("42"));

    // A file that is no extension is swallowed.
    const QString bogus = fDir.path() + QStringLiteral("/bogus.so");
    QFile file(bogus);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    // Closing writes the buffered text out, so the load attempt meets a file with content and not
    // an empty one.
    file.close();
    EXPECT_NO_THROW(db.LoadExtension(bogus));

    // The SQL function stays off.
    EXPECT_THROW(db.SQLite3_ExecSQL(QStringLiteral("SELECT load_extension(%1)").arg(QuotedStr(copy))),
                 ESQLiteError);
}

TEST_F(SchemaOpsTest, IcuCollationsSortByTheirLocale) {
    TBkSqlite3DB db;
    db.SetDatabase(fDir.path() + QStringLiteral("/coll.db"));
    db.SetConnected(true);
    db.SQLite3_ExecSQL(
        QStringLiteral("CREATE TABLE w(x); INSERT INTO w VALUES ('z'), ('ä'), ('a'), ('b'), ('A')"));
    // Reads the rows through GetDbNames with its default column and case options, so the returned
    // text is the engine's order with the values unchanged.
    auto ordered = [&](const QString& collation) {
        QStringList list;
        db.GetDbNames(QStringLiteral("SELECT x FROM w ORDER BY x COLLATE %1").arg(DoubleQuoted(collation)),
                      list);
        return list.join(u',');
    };
    EXPECT_TRUE(db.NewCollation(QStringLiteral("de_DE"), QStringLiteral("german")));
    EXPECT_TRUE(db.NewCollation(QStringLiteral("sv_SE"), QStringLiteral("it's swedish")));
    // German places ä next to a, Swedish after z, so the position of ä tells which locale is in
    // effect. The plain binary order compares bytes: A comes before a, and ä, whose UTF-8 form
    // starts above the ASCII range, comes last.
    EXPECT_EQ(ordered(QStringLiteral("german")), QStringLiteral("a,A,ä,b,z"));
    EXPECT_EQ(ordered(QStringLiteral("it's swedish")), QStringLiteral("a,A,b,z,ä"));
    EXPECT_EQ(ordered(QStringLiteral("binary")), QStringLiteral("A,a,b,z,ä"));
    QStringList list;
    db.GetCollations(list);
    // The list gives names in capitals, whatever case they were registered in.
    EXPECT_TRUE(list.contains(QStringLiteral("GERMAN")));
    EXPECT_TRUE(list.contains(QStringLiteral("IT'S SWEDISH")));

    // Registering again replaces the collation; a closed and reopened
    // connection has only the engine's own.
    EXPECT_TRUE(db.NewCollation(QStringLiteral("sv_SE"), QStringLiteral("german")));
    // The name still says german, but ä now comes after z: the Swedish rules have taken over.
    EXPECT_EQ(ordered(QStringLiteral("german")), QStringLiteral("a,A,b,z,ä"));
    // Collations registered this way belong to the open connection, so a caller has to register
    // them again after each reopening.
    db.SetConnected(false);
    db.SetConnected(true);
    db.GetCollations(list);
    EXPECT_EQ(list, QStringList({"RTRIM", "NOCASE", "BINARY"}));
    EXPECT_TRUE(db.NewCollation(QStringLiteral("de_DE"), QStringLiteral("german")));
    EXPECT_EQ(ordered(QStringLiteral("german")), QStringLiteral("a,A,ä,b,z"));

    // A locale ICU cannot parse fails.
    EXPECT_FALSE(db.NewCollation(QString(200, u'x'), QStringLiteral("long")));
}

} // namespace
