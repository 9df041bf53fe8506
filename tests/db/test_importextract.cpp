// Copying objects with their rows into another database (from a file, from
// an SQL script), and writing the schema script into a file, checked
// against the sqlite3 shell.
#include "explorertestutil.h"

#include "components/ansitext.h"
#include "db/schemafile.h"
#include "db/scriptimport.h"

#include <QFile>
#include <QMap>
#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace nodetest;
using namespace testsupport;

namespace {

// Drives the importer, the SQL script runner and the schema writer on small databases made for
// each case, then judges the outcome mostly by what the sqlite3 shell reads from the resulting
// files. An import test opens a source in fCore, points a separate TBkSqlite3DB at a destination
// file and passes both through ImportDatabase, while the script tests hand text straight to
// ImportSqlScript. The progress callbacks carry the log out and the abort flag back in, so they
// serve both as recorder and as cancel button. Transaction and foreign key state is checked while
// the destination is still open; it is closed before the shell reads the file. The extract tests
// go the other way: fCore's source becomes a script file, whose bytes are inspected or whose text
// is run by the shell.
class ImportTest : public ExplorerCoreTest {
protected:
    // The log lines as the wizard shows them: "name:message".
    void LogTo(QStringList& log) {
        // Progress steps without a message are dropped: an object's start has a name but no error,
        // and a row step has no name. A success such as "Importing was finished." also arrives in
        // the error argument, so a filled error does not by itself mean failure. The list is
        // captured by reference and has to live as long as imports report to it.
        fCore.OnImportProgress = [&log](std::uint32_t, std::uint32_t, const QString& text,
                                        const QString& error, bool&) {
            if (!text.isEmpty() && !error.isEmpty()) log << text + QLatin1Char(':') + error;
        };
    }
    // A failed ASSERT_TRUE returns from this helper alone, so the calling test goes on after it.
    void OpenDestination(TBkSqlite3DB& destination, const QString& file) {
        destination.SetDatabase(file);
        destination.Open();
        ASSERT_TRUE(destination.Connected());
    }
    // True when the connection is outside any transaction.
    static bool Idle(TBkSqlite3DB& db) { return Engine().sqlite3_get_autocommit(db.DBHandle()) != 0; }
};

TEST_F(ImportTest, ChinookFileGivesTheSameSchemaAndValues) {
    CHINOOK_OR_SKIP(fDir.path(), chinook);
    Open(chinook, QStringLiteral("Chinook"));
    // The import takes what the tree shows, so hiding system nodes keeps the engine's own tables
    // out of the copy and out of the log.
    fCore.SetHideStates({nsSystem});
    const QString copy = Path("copy.db");
    TBkSqlite3DB destination;
    OpenDestination(destination, copy);
    QStringList log;
    LogTo(log);
    EXPECT_TRUE(fCore.ImportDatabase(&destination));
    EXPECT_TRUE(Idle(destination));
    destination.Close();
    // Both sizes agree only if every logged line is a success; one exception line makes them
    // differ, and the joined log then shows which object failed.
    EXPECT_EQ(log.filter(QStringLiteral(":Importing was finished.")).size(), log.size())
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.size(), 11 + 11); // every table and its indexes
    EXPECT_EQ(SchemaOf(copy), SchemaOf(chinook));
    const QString values = ValuesOf(chinook);
    // Two empty dumps would compare equal below, so this first proves that the source really
    // delivered its rows.
    EXPECT_GT(values.count(u'\n'), 15000);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both dumps of more than 15000
    // lines.
    EXPECT_TRUE(values == ValuesOf(copy)) << "the values differ";
}

TEST_F(ImportTest, ShellDumpRunAsScriptGivesTheSameSchemaAndValues) {
    CHINOOK_OR_SKIP(fDir.path(), chinook);
    const QString dump = RunSqlite3(chinook, ".dump");
    // Makes sure the shell returned a dump and not an error text, which would otherwise be run as
    // the script.
    ASSERT_TRUE(dump.startsWith(QStringLiteral("PRAGMA foreign_keys=OFF;")));
    const QString copy = Path("copy.db");
    TBkSqlite3DB destination;
    OpenDestination(destination, copy);
    QStringList log;
    std::uint32_t lastPosition = 0;
    bool ordered = true;
    const TScriptResult result = ImportSqlScript(
        &destination, dump,
        [&](std::uint32_t, std::uint32_t position, const QString& text, const QString& error, bool&) {
            // The error test does not return, so a message whose text is "SQL" would be logged and
            // also have its position checked.
            if (!error.isEmpty()) log << text + QLatin1Char(':') + error;
            if (text != QStringLiteral("SQL")) return;
            // Equal positions are allowed; what must not happen is a step back, since the position
            // feeds a progress display.
            if (position < lastPosition) ordered = false;
            lastPosition = position;
        });
    destination.Close();
    EXPECT_EQ(result, srDone);
    // A clean run logs exactly one line, the closing summary with its time, which is why the text
    // is matched by its beginning.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Executed SQL Script successfully:Time(")))
        << log[0].toStdString();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(SchemaOf(copy), SchemaOf(chinook));
    EXPECT_TRUE(ValuesOf(chinook) == ValuesOf(copy)) << "the values differ";
}

TEST_F(ImportTest, ScriptsStopAtTheFirstFailureAndKeepWhatRan) {
    struct {
        // Also names the destination file, so each case starts with a database of its own.
        const char* name;
        const char* script;
        // A statement without its closing semicolon counts as a failure, but what ran before it is
        // kept.
        TScriptResult result;
        // In "trigger-body", inserting 1 fires the trigger, which inserts 2. SQLite does not fire
        // triggers recursively by default, so 2 adds no 3 although 2 < 3, and the result is "1,2".
        const char* rows;      // SELECT group_concat(a) FROM t
        const char* log;       // the last line of the log
        // Two statements on one line give a single position, so "two-on-a-line" expects "0 1" for
        // three statements. Neither the incomplete tail of "incomplete-end" nor the closing remark
        // of "trigger-body" gets a position.
        const char* positions; // the first lines reported before the statements
    } cases[] = {
        {"third-fails",
         "CREATE TABLE t(a);\nINSERT INTO t VALUES(1);\n\n\nINSERT INTO nope\n  VALUES(3);\nINSERT INTO t "
         "VALUES(4);",
         srFailed, "1", "SQL:near line 5 INSERT INTO nope\n  VALUES(3);:no such table: nope", "0 1 4"},
        {"incomplete-end",
         "CREATE TABLE t(a);\r\nINSERT INTO t VALUES(1);\r\n\r\nINSERT INTO t VALUES(2)\r\n", srFailed, "1",
         "SQL:near line 4 INSERT INTO t VALUES(2):incomplete SQL", "0 1"},
        {"two-on-a-line", "CREATE TABLE t(a); INSERT INTO t VALUES(1);\nINSERT INTO t VALUES(2);", srDone,
         "1,2", "Executed SQL Script successfully", "0 1"},
        {"trigger-body",
         "CREATE TABLE t(a);\nCREATE TRIGGER tr AFTER INSERT ON t WHEN new.a < 3 BEGIN\n  INSERT INTO t "
         "VALUES(new.a + 1);\nEND;\nINSERT INTO t VALUES(1);\n-- the end\n",
         srDone, "1,2", "Executed SQL Script successfully", "0 1 4"},
        {"semicolon-in-text", "CREATE TABLE t(a);\nINSERT INTO t VALUES('x;\ny');", srDone, "x;\ny",
         "Executed SQL Script successfully", "0 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Path(QStringLiteral("%1.db").arg(c.name));
        TBkSqlite3DB destination;
        OpenDestination(destination, file);
        QStringList log, positions;
        const TScriptResult result = ImportSqlScript(
            &destination, QString::fromUtf8(c.script),
            [&](std::uint32_t, std::uint32_t position, const QString& text, const QString& error, bool&) {
                // The failure message also carries the text "SQL", so the error is tested first;
                // otherwise the failing statement's position would be counted twice.
                if (!error.isEmpty())
                    log << text + QLatin1Char(':') + error;
                else if (text == QStringLiteral("SQL"))
                    positions << QString::number(position);
            });
        // Checked for the failed cases too: a script that stops half way must not leave a
        // transaction open.
        EXPECT_TRUE(Idle(destination));
        destination.Close();
        EXPECT_EQ(result, c.result);
        ASSERT_FALSE(log.isEmpty());
        // Success lines end in a measured time, so just the beginning can be compared.
        EXPECT_TRUE(log.last().startsWith(QString::fromUtf8(c.log))) << log.last().toStdString();
        EXPECT_EQ(positions.join(u' '), QString::fromLatin1(c.positions));
        EXPECT_EQ(RunSqlite3(file, "SELECT group_concat(a) FROM t;"), QString::fromUtf8(c.rows));
    }
}

// The same line of two statements three times: each line runs both of its
// statements, as the shell's .read of the same file does.
TEST_F(ImportTest, ARepeatedLineOfSeveralStatementsRunsThemAllEachTime) {
    const QString schema = QStringLiteral("CREATE TABLE total(n);INSERT INTO total VALUES(0);CREATE TABLE "
                                          "log(v);");
    // The parameter is never given a value, so SQLite stores NULL. Three runs leave three rows in
    // log with no value in v, and n goes from 0 to 3.
    const QString line = QStringLiteral("update total set n=n+1; insert into log values(?);\n");
    const QString script = line + line + line;
    const QString scriptFile = Path("three.sql");
    QFile file(scriptFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    // Closing flushes Qt's buffer; the shell reads this file below and needs all of it.
    file.close();

    const QString imported = MakeDatabase("imported.db", schema);
    TBkSqlite3DB destination;
    OpenDestination(destination, imported);
    QStringList log;
    const TScriptResult result =
        ImportSqlScript(&destination, script,
                        [&](std::uint32_t, std::uint32_t, const QString& text, const QString& error, bool&) {
                            if (!error.isEmpty()) log << text + QLatin1Char(':') + error;
                        });
    destination.Close();
    EXPECT_EQ(result, srDone);
    // One summary line for the whole script, however many statements a line holds.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Executed SQL Script successfully:")))
        << log[0].toStdString();

    const QString read = MakeDatabase("read.db", schema);
    // The shell prints nothing when each statement succeeds, so any output here is an error.
    EXPECT_EQ(RunSqlite3(read, QStringLiteral(".read '%1'").arg(scriptFile)), QString());
    const char* query = "SELECT n FROM total; SELECT count(*), count(v) FROM log;";
    // First line: total's n is 3. Second line: count(*) is 3, but count(v) skips NULL and is 0.
    EXPECT_EQ(RunSqlite3(read, query), QStringLiteral("3\n3|0"));
    // The shell's own run is pinned to fixed numbers first, so this comparison cannot pass with
    // both databases wrong in the same way.
    EXPECT_EQ(RunSqlite3(imported, query), RunSqlite3(read, query));
}

TEST_F(ImportTest, AbortedScriptStopsBeforeTheNextStatement) {
    const QString file = Path("stop.db");
    TBkSqlite3DB destination;
    OpenDestination(destination, file);
    int statements = 0;
    const TScriptResult result = ImportSqlScript(
        &destination,
        QStringLiteral("CREATE TABLE t(a);\nINSERT INTO t VALUES(1);\nINSERT INTO t VALUES(2);"),
        [&](std::uint32_t, std::uint32_t, const QString&, const QString&, bool& abort) {
            // The callback comes before each statement: call 1 precedes the CREATE, call 2 the
            // first INSERT and call 3 the second, which therefore never runs. The row 1 written
            // before the stop stays.
            abort = ++statements == 3;
        });
    destination.Close();
    EXPECT_EQ(result, srAborted);
    EXPECT_EQ(RunSqlite3(file, "SELECT group_concat(a) FROM t;"), QStringLiteral("1"));
}

TEST_F(ImportTest, ExistingObjectsAndConflictClauses) {
    // Row 1 comes first and is the one that collides with the 'dst' row in the conflict cases; row
    // 2 is free and shows whether copying went on after the collision.
    const char* source = "CREATE TABLE t(a PRIMARY KEY, b);INSERT INTO t VALUES(1, 'src');"
                         "INSERT INTO t VALUES(2, 'src');CREATE VIEW v AS SELECT a FROM t;";
    struct {
        const char* name;
        // In "rename" the name t_1 is already taken, so the old t has to move on to t_1_2. Its
        // column is called old, which lets the rows show later whose table now bears the name t.
        const char* destination;
        // ecRename and ecDrop make way for the imported object, ecSkip leaves the existing one and
        // logs nothing for it, and ecOnlyData copies rows without creating anything: a missing t
        // is an error, and the view is reported as finished though no v appears.
        TExistConflict exist;
        // With coIgnore the row 1 of the destination wins, with coReplace that of the source.
        // Abort, fail and rollback end alike here because the very first row collides, so no
        // earlier row exists that they could treat differently.
        TConflictOption conflict;
        // False lets the rows be copied without a transaction of the import's own.
        bool transaction;
        // Empty on both sides of the bar when the destination ends up with no objects at all.
        const char* result; // the schema's names, then t's rows
        // An object that fails does not end the import: after t's exception the view v is still
        // handled and logged.
        const char* log;
    } cases[] = {
        {"rename", "CREATE TABLE t(old);INSERT INTO t VALUES('t');CREATE TABLE t_1(old);", ecRename, coAbort,
         true, "t t_1 t_1_2 v|1 src,2 src", "t:Importing was finished.|v:Importing was finished."},
        {"rename-onto-view", "CREATE VIEW v AS SELECT 1;", ecRename, coAbort, true, "t v|1 src,2 src",
         "t:Importing was finished.|v:exception was occured (view v may not be altered)"},
        {"drop", "CREATE TABLE t(old);INSERT INTO t VALUES('t');CREATE VIEW v AS SELECT 2;", ecDrop, coAbort,
         true, "t v|1 src,2 src", "t:Importing was finished.|v:Importing was finished."},
        {"skip", "CREATE TABLE t(old);INSERT INTO t VALUES('t');", ecSkip, coAbort, true, "t v|t",
         "v:Importing was finished."},
        {"only-data-missing-table", "", ecOnlyData, coAbort, true, "|",
         "t:exception was occured (no such table: t)|v:Importing was finished."},
        {"only-data-ignore", "CREATE TABLE t(a PRIMARY KEY, b);INSERT INTO t VALUES(1, 'dst');", ecOnlyData,
         coIgnore, true, "t|1 dst,2 src", "t:Importing was finished.|v:Importing was finished."},
        {"only-data-replace", "CREATE TABLE t(a PRIMARY KEY, b);INSERT INTO t VALUES(1, 'dst');", ecOnlyData,
         coReplace, true, "t|1 src,2 src", "t:Importing was finished.|v:Importing was finished."},
        {"only-data-abort", "CREATE TABLE t(a PRIMARY KEY, b);INSERT INTO t VALUES(1, 'dst');", ecOnlyData,
         coAbort, true, "t|1 dst",
         "t:exception was occured (UNIQUE constraint failed: t.a)|v:Importing was finished."},
        {"only-data-fail", "CREATE TABLE t(a PRIMARY KEY, b);INSERT INTO t VALUES(1, 'dst');", ecOnlyData,
         coFail, true, "t|1 dst",
         "t:exception was occured (UNIQUE constraint failed: t.a)|v:Importing was finished."},
        {"only-data-rollback", "CREATE TABLE t(a PRIMARY KEY, b);INSERT INTO t VALUES(1, 'dst');", ecOnlyData,
         coRollback, true, "t|1 dst",
         "t:exception was occured (UNIQUE constraint failed: t.a)|v:Importing was finished."},
        {"only-data-no-transaction", "CREATE TABLE t(a PRIMARY KEY, b);INSERT INTO t VALUES(3, 'dst');",
         ecOnlyData, coAbort, false, "t|1 src,2 src,3 dst",
         "t:Importing was finished.|v:Importing was finished."},
    };
    Open(MakeDatabase("source.db", source), QStringLiteral("Source"));
    fCore.SetHideStates({nsSystem});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra SELECT keeps the script from being empty in the case that starts with no
        // tables.
        const QString file = MakeDatabase(QStringLiteral("%1.db").arg(c.name),
                                          QString::fromUtf8(c.destination) + QStringLiteral("SELECT 1;"));
        // The options are filled by position: transaction, conflict, exist. That is the reverse of
        // the order in the table above, so swapping fields there calls for care here.
        fCore.ImportOptions() = {c.transaction, c.conflict, c.exist};
        TBkSqlite3DB destination;
        OpenDestination(destination, file);
        QStringList log;
        LogTo(log);
        // The return value is left aside because several cases contain objects that fail; the log
        // tells what became of each one.
        fCore.ImportDatabase(&destination);
        // Matters most for coRollback: SQLite ends the transaction itself on that conflict, and
        // the import has to carry on with v from there.
        EXPECT_TRUE(Idle(destination));
        destination.Close();
        EXPECT_EQ(log.join(u'|'), QString::fromUtf8(c.log));
        // The pattern leaves out the automatic index that SQLite makes for t's PRIMARY KEY, which
        // would otherwise appear among the names.
        const QString names = RunSqlite3(file, "SELECT group_concat(name, ' ') FROM (SELECT name FROM "
                                               "sqlite_master WHERE name NOT LIKE 'sqlite%' ORDER BY name);");
        QString rows;
        // Looks at t's columns to learn whose table it is: the imported kind has a and b, the
        // untouched one has old. With no names at all there is no t to ask, and rows stays empty.
        if (RunSqlite3(file, "SELECT count(*) FROM pragma_table_info('t') WHERE name = 'a';") == "1")
            rows = RunSqlite3(file,
                              "SELECT group_concat(a || ' ' || b, ',') FROM (SELECT * FROM t ORDER BY a);");
        else if (!names.isEmpty())
            rows = RunSqlite3(file, "SELECT group_concat(old) FROM t;");
        EXPECT_EQ(names + QLatin1Char('|') + rows, QString::fromUtf8(c.result));
    }
}

// Three levels of cascading keys, named so that the children come first in
// the tree, with a view, an index and a trigger.
const char* const kFamily = R"(
CREATE TABLE c_parent(id INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE b_child(id INTEGER PRIMARY KEY,
                     parent_id INTEGER REFERENCES c_parent(id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE a_grandchild(id INTEGER PRIMARY KEY,
                          child_id INTEGER REFERENCES b_child(id) ON DELETE CASCADE ON UPDATE CASCADE);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4950)
INSERT INTO c_parent SELECT i, 'p' || i FROM n WHERE i <= 20;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1980)
INSERT INTO b_child SELECT i, 1 + i % 20 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4950)
INSERT INTO a_grandchild SELECT i, 1 + i % 1980 FROM n;
CREATE VIEW a_family AS SELECT g.id FROM a_grandchild g JOIN b_child c ON c.id = g.child_id;
CREATE INDEX a_child_parent ON b_child(parent_id);
CREATE TRIGGER a_named AFTER INSERT ON c_parent BEGIN UPDATE c_parent SET name = 'x' WHERE 0; END;
)";

TEST_F(ImportTest, DroppingAParentKeepsItsCascadingChildren) {
    // The source's parent has the same keys; in the second case it lacks
    // two of them, and the children of those are reported.
    struct {
        const char* name;
        const char* sourceChange;
        // Child i points to parent 1 + i % 20, so 1980 children spread evenly, 99 to each of the
        // 20 parents. Without parents 3 and 4, 2 * 99 = 198 children have none.
        const char* log;
        // Written as child|parent|count, one entry for each pair of tables.
        const char* orphans; // foreign_key_check, by the shell
    } cases[] = {
        {"same keys", "", "c_parent:Importing was finished.", ""},
        {"keys missing", "DELETE FROM c_parent WHERE id IN (3, 4);",
         "c_parent:Importing was finished.|b_child:198 rows have no parent row in c_parent (FOREIGN KEY "
         "constraint)",
         "b_child|c_parent|198"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tree still holds the previous case's source, so it is emptied and the fixture set up
        // again before the next one opens.
        fCore.Tree()->Clear();
        SetUp();
        // With the keys off, the DELETE removes just the two parents from the source and does not
        // cascade into its children.
        Open(MakeDatabase(QStringLiteral("source %1.db").arg(c.name),
                          QStringLiteral("PRAGMA foreign_keys = OFF;") + QString::fromUtf8(kFamily) +
                              QString::fromUtf8(c.sourceChange)),
             QStringLiteral("Source"));
        fCore.SetHideStates({nsSystem});
        fCore.SetFilterByObjects(true);
        // Given in capitals although the table is c_parent, so the filter has to match without
        // regard to case. With it one table alone is imported, and the destination's children are
        // the ones that were there before.
        fCore.SetFilterObjects({QStringLiteral("C_PARENT")});
        fCore.ApplyVisibility();
        fCore.ImportOptions() = {true, coAbort, ecDrop};
        const QString file = MakeDatabase(QStringLiteral("destination %1.db").arg(c.name), kFamily);
        TBkSqlite3DB destination;
        OpenDestination(destination, file);
        // With keys on, SQLite's DROP TABLE first deletes the table's rows, which here would
        // cascade through all 1980 children and 4950 grandchildren. The import has to switch the
        // keys off before the drop.
        destination.SetForeignKey(true); // as a registered database opens
        QStringList log;
        LogTo(log);
        EXPECT_TRUE(fCore.ImportDatabase(&destination));
        // The setting the user had must be back once the import is over.
        EXPECT_TRUE(destination.ForeignKey());
        EXPECT_TRUE(Idle(destination));
        destination.Close();
        EXPECT_EQ(log.join(u'|'), QString::fromUtf8(c.log));
        // In the second case the parents shrink to 18 while both child tables keep their full
        // counts: orphans are reported, not removed.
        EXPECT_EQ(RunShell(file, "SELECT count(*) FROM c_parent; SELECT count(*) FROM b_child;"
                                 "SELECT count(*) FROM a_grandchild;"),
                  QString::fromUtf8(c.sourceChange).isEmpty() ? "20\n1980\n4950" : "18\n1980\n4950");
        // Each row: child table, rowid, parent table, key number.
        QMap<QString, int> orphans;
        for (const QString& row :
             RunShell(file, "PRAGMA foreign_key_check;").split(u'\n', Qt::SkipEmptyParts))
            ++orphans[row.section(u'|', 0, 0) + u'|' + row.section(u'|', 2, 2)];
        QStringList counts;
        // QMap walks its keys in sorted order, so the joined text does not depend on the order in
        // which the shell lists the violations.
        for (auto it = orphans.begin(); it != orphans.end(); ++it)
            counts << it.key() + u'|' + QString::number(it.value());
        EXPECT_EQ(counts.join(u','), QString::fromUtf8(c.orphans));
    }
}

// The user's own parent, child and self-referencing tables, and a source
// with tables of the same names and definitions.
const char* const kKeyedTables = R"(
CREATE TABLE par(id INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE chi(id INTEGER PRIMARY KEY, par_id INTEGER REFERENCES par(id) ON DELETE CASCADE, note TEXT);
CREATE TABLE tree(id INTEGER PRIMARY KEY, up INTEGER REFERENCES tree(id) ON DELETE CASCADE,
                  par_id REFERENCES par ON DELETE CASCADE);
)";
// Each child and tree row hangs on par 1 or par 2, so a reference that moved to another table
// shows up when par's rows are deleted.
const char* const kUserRows = R"(
INSERT INTO par VALUES (1, 'mine 1'), (2, 'mine 2');
INSERT INTO chi VALUES (10, 1, 'mine a'), (11, 2, 'mine b'), (12, 1, 'mine c');
INSERT INTO tree VALUES (1, NULL, 1), (2, 1, 2);
)";
// par 1 and chi 10 collide with the user's keys, while par 3, chi 20 and tree 7 are new. When data
// alone is imported with coIgnore, 'mine 1' and 'mine a' stay and the new rows join them.
const char* const kSourceRows = R"(
INSERT INTO par VALUES (1, 'theirs 1'), (3, 'theirs 3');
INSERT INTO chi VALUES (10, 1, 'theirs dup'), (20, 3, 'theirs x');
INSERT INTO tree VALUES (7, NULL, 3);
)";

// What a file's tables reference, their rows, and what deleting every row of
// par with foreign keys on leaves of each table.
QString KeysAndRows(const QString& file) {
    // The table names come first because the script below is built from them; a renamed table such
    // as par_1 is thereby included without being listed here.
    const QStringList tables =
        RunSqlite3(file, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;")
            .split(u'\n', Qt::SkipEmptyParts);
    // Quote mode prints values as SQL literals, so NULL, an empty text and a number stored as text
    // stay distinguishable in the comparison.
    QString script =
        QStringLiteral(".mode quote\n"
                       "SELECT m.name, f.\"table\", f.\"from\", f.\"to\", f.on_delete FROM sqlite_master m, "
                       "pragma_foreign_key_list(m.name) f WHERE m.type = 'table' ORDER BY 1, 2, 3;"
                       "PRAGMA foreign_key_check;");
    for (const QString& table : tables)
        script += QStringLiteral("SELECT '%1', * FROM \"%1\" ORDER BY rowid;").arg(table);
    script += QStringLiteral("PRAGMA foreign_keys=ON; BEGIN; DELETE FROM par;");
    for (const QString& table : tables)
        script += QStringLiteral("SELECT '%1', count(*) FROM \"%1\";").arg(table);
    // Undoes the trial deletion, so the file can be examined without being changed.
    return RunSqlite3(file, script + QStringLiteral("ROLLBACK;"));
}

// Every choice for a name the destination holds leaves the user's tables
// referenced as they were: a renamed parent keeps its children, a renamed
// table that references itself goes on doing so, whether foreign keys are on
// or off on the connection. The sqlite3 shell (which keeps references on a
// rename whatever foreign_keys says) does the same steps with foreign keys
// off, as the import runs, on a copy of the same file.
TEST_F(ImportTest, EveryChoiceKeepsTheUsersTablesReferencedAsTheyWere) {
    struct Case {
        const char* name;
        TExistConflict exist;
        // The marker %2 stands for the table's CREATE statement. Empty steps mean that the file
        // must end up exactly as it began.
        const char* shellSteps; // per imported table %1, with the source attached as src
        // In the form KeysAndRows prints: child, parent, column, referenced column, delete action.
        // After a rename the user's child must follow its parent to par_1.
        const char* userChild;  // the user's child table's key, by the shell
        // By then par has been renamed and created anew, so the stop has to undo the rename as
        // well.
        bool cancel = false;    // cancelled after the CREATE statement of par
    };
    const Case cases[] = {
        {"rename", ecRename,
         "ALTER TABLE %1 RENAME TO %1_1; %2 INSERT OR IGNORE INTO %1 SELECT * FROM src.%1;",
         "'chi_1','par_1','par_id','id','CASCADE'"},
        {"drop", ecDrop, "DROP TABLE %1; %2 INSERT OR IGNORE INTO %1 SELECT * FROM src.%1;",
         "'chi','par','par_id','id','CASCADE'"},
        {"skip", ecSkip, "", "'chi','par','par_id','id','CASCADE'"},
        {"only data", ecOnlyData, "INSERT OR IGNORE INTO %1 SELECT * FROM src.%1;",
         "'chi','par','par_id','id','CASCADE'"},
        {"rename cancelled", ecRename, "", "'chi','par','par_id','id','CASCADE'", true},
    };
    const QString schema = QString::fromUtf8(kKeyedTables);
    const QString source = MakeDatabase("source.db", schema + QString::fromUtf8(kSourceRows));
    const QString user = MakeDatabase("user.db", schema + QString::fromUtf8(kUserRows));
    Open(source, QStringLiteral("Source"));
    fCore.SetHideStates({nsSystem});
    // Taken from the source by the shell. SQLite stores these statements without a closing
    // semicolon, so one is added to join them with the INSERT that follows.
    QMap<QString, QString> creates;
    for (const char* table : {"par", "chi", "tree"})
        creates[QLatin1String(table)] =
            RunSqlite3(source,
                       QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1';").arg(table)) +
            u';';
    for (const Case& c : cases) {
        for (const bool keys : {true, false}) {
            const QString stem =
                QStringLiteral("%1 %2").arg(QLatin1String(c.name), QLatin1String(keys ? "on" : "off"));
            SCOPED_TRACE(stem.toStdString());
            const QString file = Path(stem + ".db"), oracle = Path(stem + " shell.db");
            // QFile::copy fails if the target exists; the stem holds both the choice and the key
            // setting, so each round gets two fresh files.
            ASSERT_TRUE(QFile::copy(user, file) && QFile::copy(user, oracle));
            // coIgnore corresponds to the INSERT OR IGNORE in the shell's steps; change one and
            // the other has to follow.
            fCore.ImportOptions() = {true, coIgnore, c.exist};
            TBkSqlite3DB destination;
            OpenDestination(destination, file);
            destination.SetForeignKey(keys);
            QStringList log;
            int parSteps = 0;
            fCore.OnImportProgress = [&](std::uint32_t, std::uint32_t, const QString& text,
                                         const QString& error, bool& abort) {
                if (!text.isEmpty() && !error.isEmpty()) log << text + QLatin1Char(':') + error;
                // Its start, then its CREATE statement.
                if (c.cancel && text == QStringLiteral("par") && error.isEmpty() && ++parSteps == 2)
                    abort = true;
            };
            EXPECT_EQ(fCore.ImportDatabase(&destination), !c.cancel);
            // Holds for the cancelled import too, whichever way the setting was.
            EXPECT_EQ(destination.ForeignKey(), keys);
            EXPECT_TRUE(Idle(destination));
            destination.Close();
            for (const QString& line : log)
                EXPECT_TRUE(line.endsWith(QStringLiteral(":Importing was finished."))) << line.toStdString();

            QString steps = QStringLiteral("PRAGMA foreign_keys=OFF; ATTACH '%1' AS src;").arg(source);
            // The order par, chi, tree matters when renaming: par must have moved before the new
            // chi is created, or the imported child would be tied to the user's parent.
            if (*c.shellSteps)
                for (const char* table : {"par", "chi", "tree"})
                    steps += QString::fromUtf8(c.shellSteps).arg(QLatin1String(table), creates[table]);
            EXPECT_EQ(RunSqlite3(oracle, steps), QString());
            const QString expected = KeysAndRows(oracle);
            // Pins down the shell's own result, since two files that were wrong alike would pass
            // the comparison below.
            EXPECT_TRUE(expected.contains(QString::fromUtf8(c.userChild))) << expected.toStdString();
            EXPECT_EQ(KeysAndRows(file), expected);
        }
    }
}

TEST_F(ImportTest, ParentsComeBeforeTheirChildrenThenViewsIndexesAndTriggers) {
    Open(MakeDatabase("source.db", kFamily), QStringLiteral("Source"));
    fCore.SetHideStates({nsSystem});
    const QString file = Path("empty.db");
    TBkSqlite3DB destination;
    OpenDestination(destination, file);
    // With the keys on from the start, rows that arrived before their parents would be a violation
    // unless the import switches them off.
    destination.SetForeignKey(true);
    QStringList log;
    LogTo(log);
    EXPECT_TRUE(fCore.ImportDatabase(&destination));
    EXPECT_TRUE(destination.ForeignKey());
    destination.Close();
    // By name a_grandchild would come first, so this order follows from the references. The
    // trigger comes after the tables are filled, so copying c_parent's rows cannot fire it.
    EXPECT_EQ(log,
              QStringList({"c_parent:Importing was finished.", "b_child:Importing was finished.",
                           "a_grandchild:Importing was finished.", "a_family:Importing was finished.",
                           "a_child_parent:Importing was finished.", "a_named:Importing was finished."}));
    EXPECT_EQ(SchemaOf(file), SchemaOf(Path("source.db")));
    EXPECT_TRUE(ValuesOf(file) == ValuesOf(Path("source.db")));
    EXPECT_EQ(RunShell(file, "PRAGMA foreign_key_check;"), QString());
}

TEST_F(ImportTest, AnOpenTransactionWithForeignKeysOnIsRefused) {
    Open(MakeDatabase("source.db", kFamily), QStringLiteral("Source"));
    fCore.SetHideStates({nsSystem});
    // The import is told not to use a transaction of its own, so the BEGIN below is the one that
    // is open.
    fCore.ImportOptions() = {false, coAbort, ecDrop};
    const QString file = MakeDatabase("destination.db", kFamily);
    TBkSqlite3DB destination;
    OpenDestination(destination, file);
    destination.SetForeignKey(true);
    destination.SQLite3_ExecSQL(QStringLiteral("BEGIN"));
    // SQLite ignores changes to foreign_keys inside a transaction, so the keys could not be
    // switched off and the drop would cascade. The import throws instead of starting.
    EXPECT_THROW(fCore.ImportDatabase(&destination), Exception);
    // The refusal must neither commit nor roll back the user's transaction; ending it is left to
    // the user.
    EXPECT_FALSE(Idle(destination));
    destination.SQLite3_ExecSQL(QStringLiteral("ROLLBACK"));
    EXPECT_TRUE(destination.ForeignKey());
    destination.Close();
    // The rows are still there, which shows that nothing was dropped before the refusal.
    EXPECT_EQ(RunShell(file, "SELECT count(*) FROM b_child;"), QStringLiteral("1980"));
}

// Foreign keys cannot be turned on inside the user's open transaction, so a
// table that others reference is not renamed there (its children would point
// at the imported table); a table nobody references is.
TEST_F(ImportTest, AReferencedTableIsNotRenamedInsideAnOpenTransaction) {
    const QString schema = QString::fromUtf8(kKeyedTables);
    Open(MakeDatabase("source.db", schema + QString::fromUtf8(kSourceRows)), QStringLiteral("Source"));
    fCore.SetHideStates({nsSystem});
    fCore.ImportOptions() = {false, coAbort, ecRename};
    const QString file = MakeDatabase("destination.db", schema + QString::fromUtf8(kUserRows));
    TBkSqlite3DB destination;
    OpenDestination(destination, file);
    destination.SetForeignKey(false);
    destination.SQLite3_ExecSQL(QStringLiteral("BEGIN"));
    QStringList log;
    LogTo(log);
    fCore.ImportDatabase(&destination);
    // The user's transaction outlives the import and holds its changes until the COMMIT below.
    EXPECT_FALSE(Idle(destination));
    destination.SQLite3_ExecSQL(QStringLiteral("COMMIT"));
    destination.Close();
    // par is referenced by chi and tree, and tree by itself, so both are refused; nobody
    // references chi, so it is renamed. The imported chi 20 wants par 3, but par still holds the
    // user's 1 and 2, hence the one row without a parent.
    EXPECT_EQ(log,
              QStringList({"par:exception was occured (A transaction is open on the destination database. "
                           "Commit or roll it back before importing.)",
                           "chi:Importing was finished.",
                           "tree:exception was occured (A transaction is open on the destination "
                           "database. Commit or roll it back before importing.)",
                           "chi:1 rows have no parent row in par (FOREIGN KEY constraint)"}));
    // The user's chi_1 and the imported chi both refer to the par that stayed in place, and tree
    // keeps its two references.
    EXPECT_EQ(RunSqlite3(file,
                         "SELECT m.name, f.\"table\" FROM sqlite_master m, pragma_foreign_key_list(m.name) f "
                         "WHERE m.type = 'table' ORDER BY 1, 2;"),
              QStringLiteral("chi|par\nchi_1|par\ntree|par\ntree|tree"));
    EXPECT_EQ(RunSqlite3(file, "SELECT group_concat(name) FROM par;"), QStringLiteral("mine 1,mine 2"));
}

TEST_F(ImportTest, CancelLeavesNoTransactionAndNoRowsOfTheObject) {
    // Table a is complete before b begins, so it shows what a stopped import keeps.
    QString script = QStringLiteral("CREATE TABLE a(x);INSERT INTO a VALUES(1);CREATE TABLE b(x);");
    for (int i = 0; i < 200; ++i)
        script += QStringLiteral("INSERT INTO b VALUES(%1);").arg(i);
    Open(MakeDatabase("source.db", script), QStringLiteral("Source"));
    fCore.SetHideStates({nsSystem});
    // Stopped between the rows of b, at the start of b, and after its
    // CREATE statement.
    struct {
        const char* name;
        int rowsBeforeStop; // -1: at b's start; -2: after its create
    } cases[] = {{"between-rows", 50}, {"at-start", -1}, {"after-create", -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Path(QStringLiteral("%1.db").arg(c.name));
        TBkSqlite3DB destination;
        OpenDestination(destination, file);
        destination.SetForeignKey(true); // set back after a stopped import too
        int rows = 0;
        QString current;
        fCore.OnImportProgress = [&](std::uint32_t, std::uint32_t, const QString& text, const QString& error,
                                     bool& abort) {
            if (!text.isEmpty() && error.isEmpty()) {
                // An object's name is reported twice without an error, at its start and after its
                // CREATE statement. The first report changes current and the second does not,
                // which tells them apart.
                const bool starting = current != text;
                current = text;
                // The start is compared with -1 and the later report with -2; a case with 50
                // matches neither and runs on into the rows.
                if (text == QStringLiteral("b")) abort = c.rowsBeforeStop == (starting ? -1 : -2);
            } else if (text.isEmpty() && current == QStringLiteral("b")) {
                // For 50 the flag is raised at the 51st row step. The second condition is needed
                // because a count above a negative marker would be true at once.
                abort = ++rows > c.rowsBeforeStop && c.rowsBeforeStop >= 0;
            }
        };
        EXPECT_FALSE(fCore.ImportDatabase(&destination));
        EXPECT_TRUE(Idle(destination));
        EXPECT_TRUE(destination.ForeignKey());
        destination.Close();
        // Table b is gone along with any rows it had received, while a stays with its single row:
        // a stop undoes the object in progress, not those already finished.
        EXPECT_EQ(RunSqlite3(file, "SELECT group_concat(name) FROM sqlite_master;SELECT count(*) FROM a;"),
                  QStringLiteral("a\n1"));
    }
}

// ---- the schema script in a file -------------------------------------------------------

class ExtractTest : public ExplorerCoreTest {
protected:
    // A file that cannot be opened reads as empty, the same as an empty file, and then fails the
    // comparisons with expected bytes.
    static QByteArray Read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ExtractTest, DefaultScriptRunByTheShellGivesTheSameSchemaAndValues) {
    CHINOOK_OR_SKIP(fDir.path(), chinook);
    Open(chinook, QStringLiteral("Chinook"));
    fCore.SetHideStates({nsSystem});
    fCore.SetExtractOptions({esoTransaction, esoDrop});
    const QString script = Path("chinook.sql");
    // The last argument asks for the tables' rows as well as the schema.
    ASSERT_TRUE(WriteSchemaFile(fCore, script, sfUtf16, true));
    const QByteArray bytes = Read(script);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE")) << bytes.left(4).toHex().toStdString();
    QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
    // The two bytes of the encoding mark are cut off, so the text begins with the script itself.
    const QString text = decoder.decode(bytes.mid(2));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Pragma foreign_keys=false;\r\nBegin Transaction;\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Commit Transaction;\r\nPragma foreign_keys=true;\r\n")));
    // Every child table after the tables it references.
    const auto at = [&](const char* name) {
        // The closing bracket belongs to the search: without it, "Invoice" would also match the
        // statement for InvoiceLine.
        return text.indexOf(QStringLiteral("CREATE TABLE [%1]").arg(QLatin1String(name)));
    };
    EXPECT_LT(at("Artist"), at("Album"));
    EXPECT_LT(at("Album"), at("Track"));
    EXPECT_LT(at("Customer"), at("Invoice"));
    EXPECT_LT(at("Invoice"), at("InvoiceLine"));

    const QString copy = Path("copy.db");
    int rc = 0;
    const QString output = RunSqlite3(copy, text, &rc);
    ASSERT_EQ(rc, 0) << output.left(2000).toStdString();
    EXPECT_EQ(SchemaOf(copy), SchemaOf(chinook));
    EXPECT_TRUE(ValuesOf(chinook) == ValuesOf(copy)) << "the values differ";
}

// The AUTOINCREMENT counters and the statistics of ANALYZE come along as the
// shell's .dump writes them, with the engine's own tables hidden or shown;
// run where other tables keep counters of their own, the script leaves them.
TEST_F(ExtractTest, CountersAndStatisticsComeAlongAndOtherTablesKeepTheirs) {
    // Deleting row 4 leaves t's counter at 4 while its highest id is 3, and [it's] is empty with a
    // counter of 70, so neither counter can be worked out from the rows. The apostrophe tests the
    // quoting of names inside values.
    const QString source = MakeDatabase(
        "counters.db", "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v);"
                       "INSERT INTO t(v) VALUES('a'),('b'),('c'),('d'); DELETE FROM t WHERE id = 4;"
                       "CREATE INDEX t_v ON t(v);"
                       "CREATE TABLE [it's](id INTEGER PRIMARY KEY AUTOINCREMENT, w UNIQUE); INSERT INTO "
                       "[it's] VALUES(70, 'x');"
                       "DELETE FROM [it's];"
                       "CREATE TABLE plain(a); INSERT INTO plain VALUES(1); ANALYZE;");
    Open(source, QStringLiteral("Counters"));
    // The statistics row of a table without an index has NULL in idx; quote() prints that as NULL,
    // which an empty text could not be mistaken for.
    const QString engineRows =
        QStringLiteral("SELECT name, seq FROM sqlite_sequence ORDER BY name;"
                       "SELECT tbl, quote(idx), stat FROM sqlite_stat1 ORDER BY tbl, idx;");
    const QString expected = RunSqlite3(source, engineRows);
    // Without these two checks a source lacking counters or statistics would make the comparison
    // below meaningless.
    ASSERT_TRUE(expected.contains(QStringLiteral("t|4"))) << expected.toStdString();
    ASSERT_TRUE(expected.contains(QStringLiteral("t|'t_v'|"))) << expected.toStdString();
    for (bool systemShown : {false, true}) {
        SCOPED_TRACE(systemShown ? "system objects shown" : "system objects hidden");
        fCore.SetHideStates(systemShown ? TNodeStates{} : TNodeStates{nsSystem});
        fCore.SetExtractOptions({esoTransaction, esoDrop});
        const QString script = Path(QStringLiteral("counters%1.sql").arg(systemShown));
        ASSERT_TRUE(WriteSchemaFile(fCore, script, sfUtf8, true));
        const QString copy = Path(QStringLiteral("copy%1.db").arg(systemShown));
        int rc = 0;
        // Gives the target a counter of its own, 42, which a script that cleared the whole
        // sqlite_sequence table would lose.
        RunSqlite3(copy,
                   "CREATE TABLE other(id INTEGER PRIMARY KEY AUTOINCREMENT); INSERT INTO other VALUES(42);",
                   &rc);
        ASSERT_EQ(rc, 0);
        // Run twice: the second run replaces what the first wrote.
        for (int run = 0; run < 2; ++run) {
            const QString output = RunSqlite3(copy, QStringLiteral(".read '%1'").arg(script), &rc);
            ASSERT_EQ(rc, 0) << output.toStdString();
        }
        // The first line, "it's|70" with its line break, is 8 characters long. mid(8) cuts it off
        // so that other's line can be put in its sorted place between "it's" and "t".
        EXPECT_EQ(RunSqlite3(copy, engineRows), QStringLiteral("it's|70\nother|42\n") + expected.mid(8))
            << RunSqlite3(copy, engineRows).toStdString();
        // With the counter at 4 the next id is 5; had it been lost, SQLite would go by the highest
        // id, 3, and hand out 4 again.
        EXPECT_EQ(RunSqlite3(copy, "INSERT INTO t(v) VALUES('e'); SELECT max(id) FROM t;"),
                  QStringLiteral("5"));
    }
}

TEST_F(ExtractTest, EncodingsAndTheirMarks) {
    Open(MakeDatabase("small.db", "CREATE TABLE t(a);INSERT INTO t VALUES('é');"), QStringLiteral("Small"));
    fCore.SetHideStates({nsSystem});
    struct {
        TScriptEncoding encoding;
        // The UTF-16 texts contain zero bytes, so their length is passed; QByteArray would
        // otherwise stop at the first one. The ANSI script carries no mark.
        QByteArray start;
    } cases[] = {{sfAnsi, QByteArray("Pragma")},
                 {sfUtf8, QByteArray("\xEF\xBB\xBFPragma")},
                 {sfUtf16, QByteArray("\xFF\xFEP\0", 4)},
                 {sfUtf16BE, QByteArray("\xFE\xFF\0P", 4)}};
    for (const auto& c : cases) {
        const QString file = Path(QStringLiteral("script%1.sql").arg(c.encoding));
        ASSERT_TRUE(WriteSchemaFile(fCore, file, c.encoding, true));
        const QByteArray bytes = Read(file);
        EXPECT_TRUE(bytes.startsWith(c.start)) << c.encoding << " " << bytes.left(8).toHex().toStdString();
        // A script ends with carriage return and line feed in its own encoding, so in UTF-16 each
        // takes two bytes, in the order its mark announces.
        EXPECT_TRUE(bytes.endsWith(c.encoding == sfUtf16     ? QByteArray("\r\0\n\0", 4)
                                   : c.encoding == sfUtf16BE ? QByteArray("\0\r\0\n", 4)
                                                             : QByteArray("\r\n")))
            << c.encoding;
    }
}

TEST_F(ExtractTest, AnsiScriptRefusesTextItsCodePageLacks) {
    // The code page is state outside the fixture and would reach later tests, so the old value is
    // kept and set back at the end.
    const int codePage = AnsiCodePage();
    SetAnsiCodePage(1252);
    // Code page 1252 has a character for U+00E9 but none for U+4E2D, so the second row alone
    // causes the refusal.
    Open(MakeDatabase("cjk.db",
                      "CREATE TABLE t(a);INSERT INTO t VALUES('caf\u00e9');INSERT INTO t VALUES('\u4e2d');"),
         QStringLiteral("Cjk"));
    // Only the user's table: the refusal is the code page's.
    fCore.SetHideStates({nsSystem});
    const QString file = Path("ansi.sql");
    EXPECT_THROW(WriteSchemaFile(fCore, file, sfAnsi, true), Exception);
    // The refusal must come without leaving a partly written script behind.
    EXPECT_FALSE(QFile::exists(file));
    // Without the rows the script fits.
    EXPECT_TRUE(WriteSchemaFile(fCore, file, sfAnsi, false));
    // Reached even after a failed check, because EXPECT macros, unlike ASSERT ones, do not leave
    // the test.
    SetAnsiCodePage(codePage);
}

TEST_F(ExtractTest, UnreadableTableWritesNoFile) {
    // The shell's own engine makes an fts5 table, which this engine cannot read.
    const QString file = Path("fts.db");
    int rc = 0;
    RunSqlite3(file,
               "CREATE TABLE plain(a);INSERT INTO plain VALUES(1);"
               "CREATE VIRTUAL TABLE docs USING fts5(body);INSERT INTO docs VALUES('text');",
               &rc);
    // A shell built without fts5 would fail here, before the real check.
    ASSERT_EQ(rc, 0);
    Open(file, QStringLiteral("Fts"));
    fCore.SetHideStates({nsSystem});
    const QString script = Path("out.sql");
    // Caught by hand because the message is examined too: it has to name the module that could not
    // be used.
    try {
        WriteSchemaFile(fCore, script, sfUtf8, true);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("fts5"))) << e.what();
    }
    // Although plain could be read, the script is not written in part.
    EXPECT_FALSE(QFile::exists(script));
}

TEST_F(ExtractTest, ConfirmedCancelLeavesAnOlderFileAsItWas) {
    Open(MakeDatabase("small.db", "CREATE TABLE t(a);INSERT INTO t VALUES(1);INSERT INTO t VALUES(2);"),
         QStringLiteral("Small"));
    const QString script = Path("out.sql");
    QFile older(script);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("older");
    // Closing puts the old content on disk before the writer is pointed at the same path.
    older.close();
    fCore.SetHideStates({nsSystem});
    int calls = 0;
    fCore.OnExtractProgress = [&](std::uint32_t, std::uint32_t, const QString&, bool& abort) {
        // The first call lets the work start and the second stops it, so the cancel falls in the
        // middle of the extraction.
        abort = ++calls == 2;
    };
    // A cancel is reported as false and not as an exception, unlike text that cannot be encoded or
    // a table that cannot be read.
    EXPECT_FALSE(WriteSchemaFile(fCore, script, sfUtf8, true));
    // The older content must survive whole, so the target may not be emptied or overwritten before
    // the script is complete.
    EXPECT_EQ(Read(script), QByteArray("older"));
}

} // namespace
