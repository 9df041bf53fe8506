// Saving table designs on real files: new tables, rebuilds that keep every
// row (rowids, AUTOINCREMENT counters, indexes, triggers, children behind
// cascading keys), refusals and failures that leave the file as it was, and
// the logged statements replayed by the plain sqlite3 shell.
#include "components/bksqlite3db.h"
#include "db/tableddl.h"
#include "db/tablerebuild.h"

#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

// One call of the logger that SaveTableDesign is given. An empty error means that the statement
// ran; Replayable and the failure tests tell the statements apart by it.
struct TLogged {
    QString sql;
    int rows;
    QString error;
};

// Quotes a name for SQL by doubling the quotes inside it: a"b becomes "a""b". Table names in these
// tests contain quotes, brackets and commas, so they cannot be pasted in bare.
QString Q(const QString& name) {
    return "\"" + QString(name).replace("\"", "\"\"") + "\"";
}

// The rows of foreign_key_list without the key numbers, sorted: a key
// written in its column's definition is numbered in column order, one
// written as a table constraint in the order of the constraints.
QString ForeignKeys(const QString& pragma) {
    // The first field of each row is the key's number and is cut off: 0|0|p|a|id becomes 0|p|a|id.
    // The field that then leads, the position of a column within its key, stays, so the column
    // order of a composite key still counts.
    QStringList keys;
    for (const QString& row : pragma.split('\n', Qt::SkipEmptyParts))
        keys.append(row.section('|', 1));
    keys.sort();
    return keys.join('\n');
}

// What the sqlcipher shell sees of a database (one shell for every file: the
// shells print real numbers differently): per table its columns, indexes, keys
// and a hash of every row with its rowid; the AUTOINCREMENT counters; how
// many indexes, triggers and views there are. The stored statements are
// left out: a rebuild writes them anew.
QString Snapshot(const QString& path, const QString& shell = "sqlcipher") {
    // Each call goes through a shell on the file and not through fDb, so a snapshot shows what was
    // committed and not what an open connection still holds.
    auto run = [&](const QString& script) {
        return shell == "sqlite3" ? testsupport::RunSqlite3(path, script)
                                  : testsupport::RunShell(path, script);
    };
    // The engine's own tables are left out by their prefix; the counters in sqlite_sequence are
    // read separately at the end.
    const QStringList tables =
        run("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name;")
            .split('\n', Qt::SkipEmptyParts);
    QString text;
    for (const QString& table : tables) {
        // Insert mode prints values as SQL literals, so a NULL differs from an empty text and the
        // number 1 from the text '1'. The rowid is selected by name because SELECT * does not
        // return it unless a column stands for it.
        const QString rows = run(".mode insert x\nSELECT rowid, * FROM " + Q(table) + " ORDER BY rowid;");
        // The output has no newline after its last row, so three rows hold two newlines and one is
        // added; empty output is 0 rows. The hash keeps the text short while still changing with
        // any value, and the count makes lost rows readable in a failure.
        text += table + ": " + QString::number(rows.count('\n') + (rows.isEmpty() ? 0 : 1)) + " rows " +
                QCryptographicHash::hash(rows.toUtf8(), QCryptographicHash::Md5).toHex() + "\n";
        text += run("PRAGMA table_info(" + Q(table) + ");") + "\n";
        text += ForeignKeys(run("PRAGMA foreign_key_list(" + Q(table) + ");")) + "\n";
        // Index names and whether they are automatic, in name order.
        text += run("SELECT name, sql IS NULL FROM sqlite_master WHERE type='index' AND tbl_name=" +
                    Q(table).replace('"', '\'') + " ORDER BY name;") +
                "\n";
    }
    // Ordered by name because a rebuild may write the counter rows in another order, which means
    // nothing to the engine.
    text += run("SELECT name, seq FROM sqlite_sequence ORDER BY name;") + "\n";
    // These counts catch what the per-table part does not list: a view or trigger that went
    // missing, or a temporary copy of a table left behind.
    text += run("SELECT type, count(*) FROM sqlite_master GROUP BY type ORDER BY type;");
    return text;
}

// The lines of one snapshot that the other lacks, marked "-" and "+"; empty
// when both are equal.
QString Differences(const QString& expected, const QString& actual) {
    if (expected == actual) return QString();
    const QStringList a = expected.split('\n'), b = actual.split('\n');
    QString text;
    // Lines are looked up anywhere in the other text, so a moved line is not reported as a
    // difference. The fallback at the end makes sure that two unequal texts never give an empty
    // result, which the tests read as equal.
    for (const QString& line : a)
        if (!b.contains(line)) text += "- " + line + "\n";
    for (const QString& line : b)
        if (!a.contains(line)) text += "+ " + line + "\n";
    return text.isEmpty() ? QStringLiteral("(the same lines in another order)") : text;
}

QString Checks(const QString& path, const QString& shell = "sqlcipher") {
    // foreign_key_check prints one line for each row without a parent and nothing otherwise, while
    // integrity_check prints ok. The joint output is therefore exactly "ok" only when both find
    // nothing.
    const QString script = "PRAGMA foreign_key_check;\nPRAGMA integrity_check;";
    return shell == "sqlite3" ? testsupport::RunSqlite3(path, script) : testsupport::RunShell(path, script);
}

// The usual path is Make, which builds a file with the shell, then Open, Load, a change to the
// design, and Save, which fills fLog. Most tests disconnect fDb before they compare the file
// through the shell, so that the result does not depend on the open connection.
class TableRebuild : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
    QString PathOf(const QString& name) const { return fDir.path() + "/" + name; }
    // Each call gets a file of its own (t1.db, t2.db and so on), so cases in a loop do not see
    // each other's changes. EXPECT is used because the fatal ASSERT macros only work in functions
    // that return void.
    QString Make(const QString& script) {
        const QString path = PathOf("t" + QString::number(++fCount) + ".db");
        EXPECT_TRUE(testsupport::RunShellOk(path, script)) << script.toStdString();
        return path;
    }
    void Open(const QString& path) {
        // The old connection is closed before the path changes, since one fDb serves several files
        // in the same test.
        fDb.SetConnected(false);
        fDb.SetDatabase(path);
        fDb.SetConnected(true);
    }
    TTableDesign Load(const QString& table, const QString& schema = QString()) {
        // The schema is passed twice: once to find the CREATE text and once to the loader, which
        // reads indexes and triggers from it. Both have to name the same schema, or the design
        // would mix two tables.
        return LoadTableDesign(fDb.GetSQL(table, "table", schema), fDb, schema);
    }
    bool Save(TTableDesign& design, QString& message) {
        // The log is emptied first, so after the call it describes this save alone, and an empty
        // log proves that nothing was run. The design is passed by reference because a successful
        // save updates it for the next one.
        fLog.clear();
        return SaveTableDesign(
            fDb, design,
            [this](const QString& sql, int rows, std::int64_t msecs, const QString& error) {
                EXPECT_GE(msecs, 0);
                fLog.push_back({sql, rows, error});
            },
            message);
    }
    QString Shell(const QString& path, const QString& script) { return testsupport::RunShell(path, script); }
    QString Pragma(const char* name) { return fDb.GetStrResult(QString("PRAGMA ") + name); }
    // The statements of the log that ran without an error.
    QString Replayable() const {
        QString script;
        for (const TLogged& entry : fLog)
            if (entry.error.isEmpty()) script += entry.sql + (entry.sql.endsWith(';') ? "\n" : ";\n");
        return script;
    }

    // Members are destroyed in reverse order, so fDb goes before the directory that holds its
    // file.
    QTemporaryDir fDir;
    int fCount = 0;
    TBkSqlite3DB fDb;
    std::vector<TLogged> fLog;
};

TEST_F(TableRebuild, NewTableIsCreated) {
    const QString path = Make("CREATE TABLE other(x);");
    Open(path);
    // A default design counts as new: no old table name, no old column names and no OldDDL. The
    // save has to fill these in.
    TTableDesign design;
    design.TableName = "new t";
    TOldColumnDef id;
    id.szColName = "id";
    id.szType = "integer";
    id.Constraint.bPrimaryKey = true;
    design.Columns = {id};
    // The second field is the index's old name, empty because it does not exist yet. The statement
    // is run as well as the table's, which the list of names at the end confirms.
    design.Indices = {{"ix", "", "CREATE INDEX ix ON [new t](id)", {"id"}, false}};
    QString message;
    ASSERT_TRUE(Save(design, message)) << message.toStdString();
    EXPECT_FALSE(design.IsNew);
    EXPECT_EQ(design.Columns[0].szOldColName, "id");
    // OldDDL has to equal the stored text exactly, because a later save compares the two to find
    // out whether the table was changed in between.
    EXPECT_EQ(design.OldDDL, fDb.GetSQL("new t", "table"));
    EXPECT_EQ(Shell(path, "SELECT name FROM sqlite_master WHERE tbl_name='new t' ORDER BY name;"),
              "ix\nnew t");
}

// Both child rows, with pid 1 and 5, lack a parent in the new and still empty p. A check that
// counted every broken key after the save would refuse it, so only breaks that the save itself
// causes may count.
TEST_F(TableRebuild, ANewParentOfRowsThatAlreadyPointAtIt) {
    // The rows of the child broke their key before; creating the parent
    // does not make that the save's fault.
    const QString path = Make("CREATE TABLE c(id INTEGER PRIMARY KEY, pid REFERENCES p(id));"
                              "INSERT INTO c VALUES (1, 1), (2, 5);");
    Open(path);
    fDb.SQLite3_ExecSQL("PRAGMA foreign_keys = ON");
    TTableDesign design;
    design.TableName = "p";
    design.Columns = {TOldColumnDef{"id", "", "integer", "", "", {}}};
    design.Columns[0].Constraint.bPrimaryKey = true;
    QString message;
    EXPECT_TRUE(Save(design, message)) << message.toStdString();
    // The setting was on before the save and has to be on after it, whatever the save did with it
    // in between.
    EXPECT_EQ(Pragma("foreign_keys"), "1");
}

// After the first save the design is no longer new and its columns carry old names. The second
// save can therefore tell that label was b and copy its values, while c has no old name and so
// nothing to copy from.
TEST_F(TableRebuild, ANewTableSavedTwiceIsRebuiltTheSecondTime) {
    const QString path = Make("CREATE TABLE other(x);");
    Open(path);
    TTableDesign design;
    design.TableName = "t";
    design.Columns = {TOldColumnDef{"a", "", "int", "", "", {}}, TOldColumnDef{"b", "", "text", "", "", {}}};
    QString message;
    ASSERT_TRUE(Save(design, message)) << message.toStdString();
    fDb.SQLite3_ExecSQL("INSERT INTO t VALUES (1, 'one'), (2, 'two')");
    // Renamed and a column added: the rows follow the names of the first save.
    design.Columns[1].szColName = "label";
    design.Columns.push_back(TOldColumnDef{"c", "", "int", "", "", {}});
    // With nothing to copy, the rows already there take this default, which is the 7 at the end of
    // each expected value.
    design.Columns.back().Constraint.DefaultValue = "7";
    ASSERT_TRUE(Save(design, message)) << message.toStdString();
    // Proof that the second save copied rows into a temporary table: the logged INSERT reports the
    // 2 rows it moved.
    EXPECT_TRUE(std::any_of(fLog.begin(), fLog.end(), [](const TLogged& l) {
        return l.sql.startsWith("Insert Or Abort Into MAIN.[Temp_") && l.rows == 2;
    }));
    EXPECT_EQ(fDb.GetStrResult("SELECT group_concat(a || label || c) FROM t"), "1one7,2two7");
}

// Chinook with every key cascading, a SET NULL child, an AUTOINCREMENT table
// whose top rows were deleted, a rowid table without INTEGER PRIMARY KEY and
// with gaps in its rowids, a view and a trigger on a parent.
QString CascadingScript() {
    QFile file(testsupport::Fixture("Chinook_Sqlite.sql"));
    // An empty script means that the fixture is missing or unreadable; the caller checks for that
    // and does not build a file from half a script.
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly)) return QString();
    QString script = QString::fromUtf8(file.readAll());
    // With cascading keys, dropping a parent while foreign_keys is on deletes its children. A
    // rebuild that did not guard against this would empty whole tables, which NO ACTION keys would
    // not show as lost rows.
    script.replace("ON DELETE NO ACTION ON UPDATE NO ACTION", "ON DELETE CASCADE ON UPDATE CASCADE");
    // Log gets 10 rows and loses those above 7, so its counter (10) is ahead of its highest Id.
    // Tag loses every third rowid and those above 290: of 300 rows, 100 go and then 6 more,
    // leaving 194 with gaps that a copy without rowids would close up.
    return script + R"(
CREATE TABLE Review(ReviewId INTEGER PRIMARY KEY, AlbumId INTEGER REFERENCES Album(AlbumId) ON DELETE SET NULL,
                    Body TEXT);
INSERT INTO Review(AlbumId, Body) SELECT AlbumId, 'fine ' || Title FROM Album WHERE AlbumId % 7 = 0;
CREATE TABLE Log(Id INTEGER PRIMARY KEY AUTOINCREMENT,
                 ArtistId INTEGER REFERENCES Artist(ArtistId) ON DELETE CASCADE ON UPDATE CASCADE, Note TEXT);
INSERT INTO Log(ArtistId, Note) SELECT ArtistId, Name FROM Artist WHERE ArtistId <= 10;
DELETE FROM Log WHERE Id > 7;
CREATE TABLE Tag(Name TEXT NOT NULL, TrackId INTEGER REFERENCES Track(TrackId) ON DELETE CASCADE, Weight REAL);
INSERT INTO Tag SELECT 'tag ' || TrackId, TrackId, TrackId / 3.0 FROM Track WHERE TrackId <= 300;
DELETE FROM Tag WHERE rowid % 3 = 0 OR rowid > 290;
CREATE INDEX TagName ON Tag(Name DESC);
CREATE VIEW AlbumView AS SELECT al.Title, ar.Name FROM Album al JOIN Artist ar USING (ArtistId);
CREATE TRIGGER ArtistRenamed AFTER UPDATE OF Name ON Artist
BEGIN INSERT INTO Log(ArtistId, Note) VALUES (new.ArtistId, 'renamed'); END;
)";
}

TEST_F(TableRebuild, EveryTableSavedUnchangedKeepsEveryRow) {
    const QString script = CascadingScript();
    if (script.isEmpty()) MISSING_FIXTURE("Chinook_Sqlite.sql");
    const QString path = Make(script);
    // The copy is taken before the first save, so that the replay at the end starts from the same
    // state as the saves did.
    ASSERT_TRUE(QFile::copy(path, PathOf("fresh.db")));
    const QString before = Snapshot(path);
    // Guards the test data: without a counter that is ahead of the rows, a rebuild that loses it
    // could go unnoticed.
    ASSERT_TRUE(before.contains("Log|10")) << before.toStdString();
    ASSERT_EQ(Checks(path), "ok");

    Open(path);
    fDb.SQLite3_ExecSQL("PRAGMA foreign_keys = ON");
    // Dropping a table also drops the temporary triggers on it, and those are not in the file. The
    // rebuild of Album has to create this one again on the same connection; the count after the
    // loop checks it.
    fDb.SQLite3_ExecSQL("CREATE TEMP TRIGGER AlbumTouched AFTER UPDATE ON Album BEGIN SELECT 1; END");
    QStringList tables;
    fDb.GetTableNames(tables);
    // Eleven tables of Chinook plus Review, Log and Tag make 14; the lower bound allows for more
    // names in the list.
    ASSERT_GE(tables.size(), 14);
    QString replay;
    for (const QString& table : tables) {
        TTableDesign design = Load(table);
        QString message;
        ASSERT_TRUE(Save(design, message)) << table.toStdString() << ": " << message.toStdString();
        // The statements of each save are appended in the order they ran. Every save starts from
        // the tables the earlier ones left, so the replay has to keep that order too.
        replay += Replayable();
        // Saved once, the design saves again without being reopened.
        EXPECT_EQ(design.OldDDL, fDb.GetSQL(table, "table"));
    }
    EXPECT_EQ(Pragma("foreign_keys"), "1");
    EXPECT_EQ(fDb.GetStrResult("SELECT count(*) FROM sqlite_temp_master WHERE type='trigger'"), "1");
    fDb.SetConnected(false);
    EXPECT_EQ(Differences(before, Snapshot(path)), "");
    EXPECT_EQ(Checks(path), "ok");

    // The logged statements, replayed by the plain sqlite3 shell on a copy
    // of the file as it was, do the same.
    int rc = -1;
    const QString output = testsupport::RunSqlite3(PathOf("fresh.db"), replay, &rc);
    EXPECT_EQ(rc, 0) << output.toStdString();
    // Both snapshots are read with the default shell although the replay ran in sqlite3: Tag holds
    // real numbers, which the two shells print differently.
    EXPECT_EQ(Differences(before, Snapshot(PathOf("fresh.db"))), "");
    EXPECT_EQ(Checks(PathOf("fresh.db"), "sqlite3"), "ok");
}

TEST_F(TableRebuild, ChinookTablesRoundTrip) {
    // Stored CREATE -> design -> generated script, run in an empty file: the
    // same columns, indexes and keys.
    CHINOOK_OR_SKIP(fDir.path(), chinook);
    Open(chinook);
    QStringList tables;
    fDb.GetTableNames(tables);
    ASSERT_EQ(tables.size(), 11);
    for (const QString& table : tables) {
        TTableDesign design = Load(table);
        // A loaded design counts as an existing table. Marked as new, it gives a script that
        // stands alone and can run in a file without the table.
        design.IsNew = true;
        // One empty file per table also means that the parents of its keys are absent. The engine
        // accepts this, since it looks up a parent only when rows are written.
        const QString copy = PathOf(table + ".db");
        EXPECT_TRUE(testsupport::RunShellOk(copy, GetDDL(design))) << GetDDL(design).toStdString();
        const QString pragmas = "PRAGMA table_info(" + Q(table) + ");\nPRAGMA index_list(" + Q(table) + ");";
        EXPECT_EQ(Shell(copy, pragmas), Shell(chinook, pragmas)) << table.toStdString();
        const QString keys = "PRAGMA foreign_key_list(" + Q(table) + ");";
        // Compared without the key numbers, because these depend on where in the statement each
        // key is written.
        EXPECT_EQ(ForeignKeys(Shell(copy, keys)), ForeignKeys(Shell(chinook, keys))) << table.toStdString();
    }
}

// The schema's stored statements and every row: what "as it was" means.
QString Everything(const QString& path) {
    // A save that fails must not even rewrite a statement, so the stored SQL is compared here,
    // although Snapshot leaves it out for saves that succeed.
    return Snapshot(path) + "\n" +
           testsupport::RunShell(path, "SELECT type, name, sql FROM sqlite_master ORDER BY name;");
}

// Each part breaks one kind of change: the NULL in row 2 breaks NOT NULL on b, the 9 in row 3 has
// no parent among the ids 1 and 2 of p, and the index tb stops working when b is renamed.
const char* const kSmall = R"(
CREATE TABLE p(id INTEGER PRIMARY KEY, name TEXT);
INSERT INTO p VALUES (1, 'a'), (2, 'b');
CREATE TABLE t(a INTEGER, b TEXT, c INTEGER);
CREATE INDEX tb ON t(b);
INSERT INTO t VALUES (1, 'x', 1), (2, NULL, 2), (3, 'z', 9);
)";

TEST_F(TableRebuild, FailuresLeaveTheFileAsItWas) {
    struct Case {
        const char* what;
        std::function<void(TTableDesign&)> change;
        QString failing; // the start of the statement that fails
        QString message; // part of the reason
    };
    // The three cases fail at different stages: while the indexes are created again, while the
    // rows are copied, and in the check of the keys after the copy. The last has no failing
    // statement, so its second text is empty and the log is not searched for one.
    const Case cases[] = {
        {"an index over a renamed column", [](TTableDesign& d) { d.Columns[1].szColName = "bb"; },
         "CREATE INDEX main.tb", "no such column"},
        {"NOT NULL over NULLs", [](TTableDesign& d) { d.Columns[1].Constraint.bNotNull = true; },
         "Insert Or Abort Into", "NOT NULL"},
        {"a new key the rows violate",
         [](TTableDesign& d) {
             // Only row 3 breaks this key: its c is 9, while rows 1 and 2 point at the existing
             // parents 1 and 2.
             d.ForeignKeys.push_back({{"c"}, "p", {"id"}, "", "", false, "", false});
         },
         "", "FOREIGN KEY constraint failed: row 3 of t has no parent row in p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Make(kSmall);
        const QString before = Everything(path);
        Open(path);
        fDb.SQLite3_ExecSQL("PRAGMA foreign_keys = ON");
        TTableDesign design = Load("t");
        c.change(design);
        QString message;
        EXPECT_FALSE(Save(design, message));
        EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
        ASSERT_FALSE(fLog.empty());
        if (!c.failing.isEmpty()) {
            // The first entry with an error is the one that ended the save; the entries after it
            // belong to the clean-up.
            auto failed =
                std::find_if(fLog.begin(), fLog.end(), [](const TLogged& l) { return !l.error.isEmpty(); });
            ASSERT_NE(failed, fLog.end());
            EXPECT_TRUE(failed->sql.startsWith(c.failing)) << failed->sql.toStdString();
            // The log shows the statement as it ran; the message names the
            // table, not its temporary copy.
            EXPECT_TRUE(
                message.contains(QString(failed->error).replace(QRegularExpression("Temp_[0-9]+"), "t")))
                << message.toStdString();
        }
        // The last two entries set legacy_alter_table back and read it again, so the connection's
        // settings are restored on the failing path as well. The size is asserted first because
        // the index below would otherwise wrap around.
        ASSERT_GE(fLog.size(), 2u);
        EXPECT_EQ(fLog[fLog.size() - 2].sql, "PRAGMA legacy_alter_table = OFF;");
        EXPECT_EQ(fLog.back().sql, "PRAGMA legacy_alter_table");
        // 1 means that no transaction is open: the failed save has rolled back its own and not
        // left it to the caller.
        EXPECT_EQ(fDb.AutoCommit(), 1);
        EXPECT_EQ(Pragma("foreign_keys"), "1");
        // The design still describes the stored table as its old state, so the user can correct
        // the change and save again without reopening.
        EXPECT_TRUE(design.IsNew == false && design.OldDDL == fDb.GetSQL("t", "table"));
        fDb.SetConnected(false);
        EXPECT_EQ(Differences(before, Everything(path)), "");
    }
}

TEST_F(TableRebuild, ANewConstraintThatWouldDropOrChangeRowsFailsTheSaveAndSaysWhatItWouldDo) {
    // 1,000 readings over 5 sensors, a quarter of them without a value; 600
    // logs with 100 distinct keys. Each new clause would let the copy skip
    // rows, replace them or their values, or refuse them; the save refuses
    // and says how many rows do not fit and what the clauses would do.
    const QString path = Make(R"(
CREATE TABLE reading(id INTEGER PRIMARY KEY, sensor TEXT, value REAL);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
INSERT INTO reading SELECT i, 'sensor ' || (i % 5), CASE WHEN i % 4 = 0 THEN NULL ELSE i / 10.0 END FROM n;
CREATE TABLE log(k INTEGER, note TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)
INSERT INTO log SELECT i % 100, 'note ' || i FROM n;
)");
    struct Case {
        const char* what;
        const char* table;
        std::function<void(TTableDesign&)> change;
        const char* message; // the start, up to the engine's reason
        const char* end;     // after the reason
    };
    // The ending depends on the clause: this one is for IGNORE and REPLACE, under which the copy
    // would succeed but lose something. A constraint without such a clause simply refuses the rows
    // and gets the shorter ending.
    const char* dropOrChange = "): its IGNORE or REPLACE conflict clauses would drop or change rows instead "
                               "of keeping every row as it is. Nothing was saved.";
    const char* refused = "). Nothing was saved.";
    const Case cases[] = {
        {"unique ignore", "reading",
         [](TTableDesign& d) {
             // The sensors have 5 distinct names, so IGNORE would keep 5 rows and silently skip
             // the other 995.
             d.Columns[1].Constraint.bUnique = true;
             d.Columns[1].Constraint.UniqueConflict = "Ignore";
         },
         "995 of the 1000 rows of reading do not fit its new definition (UNIQUE constraint failed: ",
         dropOrChange},
        {"not null ignore", "reading",
         [](TTableDesign& d) {
             // Every fourth of the 1000 values is NULL, so IGNORE would skip 250 rows.
             d.Columns[2].Constraint.bNotNull = true;
             d.Columns[2].Constraint.NotNullConflict = "Ignore";
         },
         "250 of the 1000 rows of reading do not fit its new definition (NOT NULL constraint failed: ",
         dropOrChange},
        {"not null replace with a default", "reading",
         [](TTableDesign& d) {
             // REPLACE on NOT NULL puts the default in place of the NULL. All 1000 rows would
             // arrive, 250 of them with a value of 0 that was never measured, so comparing row
             // counts alone would not notice it.
             d.Columns[2].Constraint.bNotNull = true;
             d.Columns[2].Constraint.NotNullConflict = "Replace";
             d.Columns[2].Constraint.DefaultValue = "0";
         },
         "250 of the 1000 rows of reading do not fit its new definition (NOT NULL constraint failed: ",
         dropOrChange},
        {"not null", "reading", [](TTableDesign& d) { d.Columns[2].Constraint.bNotNull = true; },
         "250 of the 1000 rows of reading do not fit its new definition (NOT NULL constraint failed: ",
         refused},
        {"primary key replace", "log",
         [](TTableDesign& d) {
             // i % 100 gives 100 distinct keys for 600 rows. REPLACE would keep the last row of
             // each key and delete 500.
             d.Columns[0].Constraint.bPrimaryKey = true;
             d.Columns[0].Constraint.PkConflict = "Replace";
         },
         "500 of the 600 rows of log do not fit its new definition (UNIQUE constraint failed: ",
         dropOrChange},
        {"table key ignore", "log",
         [](TTableDesign& d) {
             // The same key as above, written as a table constraint, has to be refused with the
             // same count.
             d.PrimaryKeys = QStringList{"k"};
             d.PkConflict = "Ignore";
         },
         "500 of the 600 rows of log do not fit its new definition (UNIQUE constraint failed: ",
         dropOrChange},
        {"check", "reading",
         [](TTableDesign& d) {
             // value is i / 10.0, so the rows with i up to 500 fail. Of these 500, 125 hold NULL,
             // and a CHECK whose result is NULL passes, which leaves 375.
             d.Checks.push_back({"", "value > 50"});
         },
         "375 of the 1000 rows of reading do not fit its new definition (CHECK constraint failed: ", refused},
    };
    // All the cases share this one file. Each refused save has to leave it untouched, or the
    // counts of the next case would be wrong.
    const QString before = Everything(path);
    Open(path);
    fDb.SQLite3_ExecSQL("PRAGMA foreign_keys = ON");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTableDesign design = Load(c.table);
        c.change(design);
        QString message;
        EXPECT_FALSE(Save(design, message));
        // Only the start and the end are compared; the engine's own reason stands between them.
        EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
        EXPECT_TRUE(message.endsWith(QLatin1String(c.end))) << message.toStdString();
        EXPECT_EQ(fDb.AutoCommit(), 1);
        EXPECT_EQ(Pragma("foreign_keys"), "1");
    }
    fDb.SetConnected(false);
    EXPECT_EQ(Differences(before, Everything(path)), "");
    // 1000 readings, 5 sensors, 750 values that are not NULL and 600 logs: none of the clauses
    // took effect.
    EXPECT_EQ(Shell(path, "SELECT count(*), count(DISTINCT sensor), count(value) FROM reading;"
                          "SELECT count(*) FROM log;"),
              "1000|5|750\n600");

    // A clause that the rows fit saves, and every row is there.
    Open(path);
    TTableDesign design = Load("log");
    design.Columns[1].Constraint.bUnique = true;
    // The notes run from 'note 1' to 'note 600' without a repeat, so IGNORE has nothing to skip.
    // The clause alone is no reason to refuse a save.
    design.Columns[1].Constraint.UniqueConflict = "Ignore";
    QString message;
    EXPECT_TRUE(Save(design, message)) << message.toStdString();
    fDb.SetConnected(false);
    EXPECT_EQ(Shell(path, "SELECT count(*), count(DISTINCT note) FROM log;"), "600|600");
}

// The engine's reason for a refused save names the user's table, never the
// temporary copy the rows were copied into; the file stays as it was.
TEST_F(TableRebuild, ARefusedSaveNamesTheUsersTableInTheEnginesReason) {
    // A name with a quote and what a replacement text would read as a
    // back reference.
    const QString path = Make(R"(
CREATE TABLE "my ""log"" \1$"(k INTEGER, note TEXT, n INTEGER);
WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 60)
INSERT INTO "my ""log"" \1$" SELECT i % 10, CASE WHEN i % 3 = 0 THEN NULL ELSE 'n' || i END, i FROM s;
)");
    // The name as the engine stores it, without the doubled quotes of the SQL text above.
    const QString table = R"(my "log" \1$)";
    struct Case {
        const char* what;
        std::function<void(TTableDesign&)> change;
        const char* message; // %1: the table's name
    };
    // Out of 60 rows, every third note is NULL (20), and i % 10 gives 10 distinct keys, so 50 rows
    // repeat one. In the two checks n runs from 1 to 60, so 15 rows fail n > 15 and 45 fail n >
    // 45.
    const Case cases[] = {
        {"not null", [](TTableDesign& d) { d.Columns[1].Constraint.bNotNull = true; },
         "20 of the 60 rows of %1 do not fit its new definition (NOT NULL constraint failed: %1.note). "
         "Nothing "
         "was saved."},
        {"unique", [](TTableDesign& d) { d.Columns[0].Constraint.bUnique = true; },
         "50 of the 60 rows of %1 do not fit its new definition (UNIQUE constraint failed: %1.k). Nothing "
         "was "
         "saved."},
        {"unnamed check",
         [](TTableDesign& d) {
             d.Checks.push_back({"", "n > 15"});
         },
         "15 of the 60 rows of %1 do not fit its new definition (CHECK constraint failed: %1). Nothing was "
         "saved."},
        {"named check",
         [](TTableDesign& d) {
             // The name looks like that of a temporary copy but is the user's own. Putting the
             // table's name back into the reason must not touch it.
             d.Checks.push_back({"Temp_1", "n > 45"});
         },
         "45 of the 60 rows of %1 do not fit its new definition (CHECK constraint failed: Temp_1). Nothing "
         "was "
         "saved."},
    };
    const QString before = Everything(path);
    Open(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTableDesign design = Load(table);
        c.change(design);
        QString message;
        EXPECT_FALSE(Save(design, message));
        // arg replaces every %1, so the table's name is expected both in the sentence and in the
        // engine's reason, spelled the same way.
        EXPECT_EQ(message, QString::fromUtf8(c.message).arg(table));
        EXPECT_EQ(fDb.AutoCommit(), 1);
    }
    fDb.SetConnected(false);
    EXPECT_EQ(Differences(before, Everything(path)), "");
}

TEST_F(TableRebuild, ConstraintNamesAndPlacesSurviveASave) {
    const QString path = Make(R"(
CREATE TABLE p(id INTEGER PRIMARY KEY, code TEXT UNIQUE);
INSERT INTO p VALUES (1, 'x'), (2, 'y');
CREATE TABLE t(
  id INTEGER,
  a INTEGER CONSTRAINT a_nn NOT NULL CONSTRAINT a_ck CHECK (a > 0) CONSTRAINT a_df DEFAULT 1,
  b TEXT CONSTRAINT b_uq UNIQUE CONSTRAINT [b co] COLLATE NOCASE CONSTRAINT b_fk REFERENCES p(code),
  c INTEGER,
  CONSTRAINT t_pk PRIMARY KEY (id),
  CONSTRAINT "c""fk" FOREIGN KEY (c) REFERENCES p(id) ON DELETE CASCADE,
  FOREIGN KEY (a) REFERENCES p(id),
  CONSTRAINT t_ck CHECK (a < 1000),
  CONSTRAINT t_uq UNIQUE (a, c));
INSERT INTO t VALUES (10, 1, 'x', 2), (20, 2, 'y', 1);
CREATE TABLE s(id INTEGER, v, CONSTRAINT s_pk PRIMARY KEY (id AUTOINCREMENT));
INSERT INTO s(v) VALUES ('a'), ('b'), ('c'); DELETE FROM s WHERE id = 3;
)");
    const QString keys = "PRAGMA foreign_key_list(t);";
    // Read raw and not through ForeignKeys, because here the numbers matter: they would change if
    // a key moved from a table constraint into its column or the other way round.
    const QString keysBefore = Shell(path, keys);
    const QString before = Snapshot(path);
    Open(path);
    fDb.SQLite3_ExecSQL("PRAGMA foreign_keys = ON");
    // t refers to p and has four of its constraints unnamed or named in several quote styles; s
    // has a table-level AUTOINCREMENT key, with a counter at 3 after its row 3 was deleted.
    for (const char* table : {"t", "s"}) {
        TTableDesign design = Load(table);
        QString message;
        ASSERT_TRUE(Save(design, message)) << table << ": " << message.toStdString();
    }
    fDb.SetConnected(false);
    EXPECT_EQ(Differences(before, Snapshot(path)), "");
    // Every name is in the new statement, and the one-column key written as
    // a table constraint is one still: the engine numbers the keys as before.
    const QString sql = Shell(path, "SELECT sql FROM sqlite_master WHERE name = 't';");
    // The generator writes names in brackets whatever quotes the user chose, so "c""fk" is
    // expected as [c"fk]. The unnamed key is looked for with the space before it.
    for (const char* name :
         {"CONSTRAINT [a_nn] NOT NULL", "CONSTRAINT [a_ck] CHECK(a > 0)", "CONSTRAINT [a_df] DEFAULT 1",
          "CONSTRAINT [b_uq] UNIQUE", "CONSTRAINT [b co] COLLATE",
          "CONSTRAINT [b_fk] REFERENCES [p] ([code])", "CONSTRAINT [t_pk] Primary Key([id])",
          "CONSTRAINT [c\"fk] FOREIGN KEY ([c])", " FOREIGN KEY ([a])", "CONSTRAINT [t_ck] CHECK(a < 1000)",
          "CONSTRAINT [t_uq] UNIQUE([a],[c])"})
        EXPECT_TRUE(sql.contains(QString::fromUtf8(name))) << name << "\n" << sql.toStdString();
    EXPECT_EQ(Shell(path, keys), keysBefore);
    // The engine names the failing constraints as before (the sqlite3 shell
    // shows its messages); id is still the rowid, and s still counts on from
    // its old counter.
    int rc = 0;
    EXPECT_TRUE(
        testsupport::RunSqlite3(path, "INSERT INTO t VALUES (30, 0, 'z', NULL);", &rc).contains("a_ck"));
    EXPECT_TRUE(
        testsupport::RunSqlite3(path, "INSERT INTO t VALUES (30, 5000, 'z', NULL);", &rc).contains("t_ck"));
    // Both rows of t have a rowid equal to id, which gives 1,1. The new row of s gets id 4 and not
    // 3, because the counter remembers the deleted row.
    EXPECT_EQ(Shell(path, "SELECT group_concat(rowid = id) FROM t; INSERT INTO s(v) VALUES ('d');"
                          "SELECT max(id) FROM s;"),
              "1,1\n4");
    EXPECT_EQ(Checks(path), "ok");
}

TEST_F(TableRebuild, ASettingNotSetBackAfterTheCommitIsToldNotAFailedSave) {
    const QString path = Make(kSmall);
    Open(path);
    fDb.SQLite3_ExecSQL("PRAGMA foreign_keys = ON");
    TTableDesign design = Load("t");
    design.Columns[1].Constraint.DefaultValue = "'d'";
    // Something else on the connection opens a transaction right after the
    // commit, where the engine ignores a change of foreign_keys.
    QString message;
    // Save is not used here because the test needs a logger of its own, so the log has to be
    // emptied by hand.
    fLog.clear();
    const bool saved = SaveTableDesign(
        fDb, design,
        [this](const QString& sql, int rows, std::int64_t, const QString& error) {
            fLog.push_back({sql, rows, error});
            // The logger runs right after the statement it reports, so this BEGIN falls between
            // the commit and the restoring of the settings.
            if (sql == "Commit Transaction;") fDb.SQLite3_ExecSQL("BEGIN");
        },
        message);
    // The commit cannot be taken back, so the result is true and the message is a warning. A false
    // here would tell the user that changes already in the file were lost.
    EXPECT_TRUE(saved);
    EXPECT_EQ(message, "The table t was saved, but a setting of the connection could not be set back: "
                       "foreign_keys is still off");
    EXPECT_FALSE(design.IsNew);
    EXPECT_EQ(design.OldDDL, fDb.GetSQL("t", "table"));
    // Ends the transaction that the logger opened, so that nothing of it is pending when the
    // connection closes.
    fDb.SQLite3_ExecSQL("ROLLBACK");
    fDb.SetConnected(false);
    // The three rows are there and b has its new default, which shows that the save really reached
    // the file.
    EXPECT_EQ(Shell(path, "SELECT count(*) FROM t; PRAGMA table_info(t);"),
              "3\n0|a|INTEGER|0||0\n1|b|TEXT|0|'d'|0\n2|c|INTEGER|0||0");
}

TEST_F(TableRebuild, KeyCollationsAndOrdersSurviveASave) {
    // A table-level key over an INTEGER column written with DESC is the
    // rowid; written in the column it would not be.
    const QString path = Make(R"(
CREATE TABLE t(id INTEGER, a TEXT, b, CONSTRAINT k PRIMARY KEY (id DESC),
               CONSTRAINT u UNIQUE (a COLLATE NOCASE DESC, b ASC), UNIQUE (b COLLATE RTRIM));
INSERT INTO t VALUES (5, 'x', 1), (9, 'y', 2), (7, 'z', 3);
CREATE TABLE w(a TEXT, b, PRIMARY KEY (b DESC, a COLLATE NOCASE)) WITHOUT ROWID;
INSERT INTO w VALUES ('x', 1), ('X', 2);
)");
    // index_xinfo lists the collation and the direction of each index column, which table_info
    // does not show. The key of t is its rowid and has no index, so the automatic indexes 1 and 2
    // belong to the two UNIQUE constraints.
    const QString pragmas =
        "PRAGMA index_list(t); PRAGMA index_xinfo(sqlite_autoindex_t_1);"
        "PRAGMA index_xinfo(sqlite_autoindex_t_2); PRAGMA index_xinfo(sqlite_autoindex_w_1);";
    const QString indexes = Shell(path, pragmas);
    const QString before = Snapshot(path);
    Open(path);
    for (const char* table : {"t", "w"}) {
        TTableDesign design = Load(table);
        QString message;
        ASSERT_TRUE(Save(design, message)) << table << ": " << message.toStdString();
    }
    fDb.SetConnected(false);
    EXPECT_EQ(Differences(before, Snapshot(path)), "");
    EXPECT_EQ(Shell(path, pragmas), indexes);
    EXPECT_EQ(Shell(path, "SELECT group_concat(rowid = id) FROM t;"), "1,1,1");
    int rc = 0;
    // The id 1 is unused, so the refusal comes from the UNIQUE constraints: under NOCASE, 'X' with
    // 1 repeats the stored 'x' with 1, and the value 1 of b is taken as well.
    EXPECT_TRUE(testsupport::RunSqlite3(path, "INSERT INTO t VALUES (1, 'X', 1);", &rc).contains("UNIQUE"));
}

TEST_F(TableRebuild, RefusalsRunNothing) {
    const QString path = Make(kSmall);
    Open(path);
    QString message;

    // A transaction of the user's stays open with its row.
    TTableDesign design = Load("t");
    // The save needs a transaction of its own, and the engine does not nest them. Ending the
    // user's would commit or discard work that has nothing to do with the table.
    fDb.SQLite3_ExecSQL("BEGIN; INSERT INTO t VALUES (4, 'w', 1)");
    EXPECT_FALSE(Save(design, message));
    EXPECT_EQ(message,
              "A transaction is open on this database. Commit or roll it back before saving the table.");
    EXPECT_TRUE(fLog.empty());
    // 0 means that the transaction is still open, and the count of 4 that its uncommitted row is
    // still in it.
    EXPECT_EQ(fDb.AutoCommit(), 0);
    EXPECT_EQ(fDb.GetStrResult("SELECT count(*) FROM t"), "4");
    fDb.SQLite3_ExecSQL("ROLLBACK");

    // A column added meanwhile would go with its data.
    const QString before = Everything(path);
    // The change is made by the shell on another connection. The design still holds the old CREATE
    // text, and comparing it with the stored one is how the save notices.
    ASSERT_TRUE(testsupport::RunShellOk(path, "ALTER TABLE t ADD COLUMN d; UPDATE t SET d = a * 10;"));
    const QString changed = Everything(path);
    EXPECT_FALSE(Save(design, message));
    EXPECT_EQ(message,
              "The table t was changed since it was opened. Open it again and make the changes there.");
    EXPECT_TRUE(fLog.empty());

    // Text the generator refuses, and statements that cannot be put into
    // the attached schema (they would land in main).
    design = Load("t");
    // Pasted into the statement, this type would close the column list and turn the rest of the
    // line into a comment.
    design.Columns[0].szType = "int) --";
    EXPECT_FALSE(Save(design, message));
    EXPECT_EQ(message, "The data type of column a is not a type name: int) --");
    design = Load("t");
    // Triggers are created again from their text with the schema put in. This text is not a CREATE
    // TRIGGER, so there is no place for the schema, and the save stops before it runs anything.
    design.Triggers.push_back({"tr", "DELETE FROM p", false});
    EXPECT_FALSE(Save(design, message));
    EXPECT_EQ(message, "The statement of tr cannot be qualified with the schema main.");
    EXPECT_TRUE(fLog.empty());
    fDb.SetConnected(false);
    EXPECT_EQ(Differences(changed, Everything(path)), "");
    // Makes sure that the shell's ALTER TABLE shows up in the comparison, so that the equality
    // above is not between two texts blind to it.
    EXPECT_NE(changed, before);
}

// The longest column name is itself SQL: written without quotes it would close a parenthesis, drop
// t2 and create zz. It contains no spaces, so it also tests code that splits a definition at
// blanks.
TEST_F(TableRebuild, HostileNamesRoundTrip) {
    const QString path = Make(R"(
CREATE TABLE "p]""q"("k]" PRIMARY KEY);
INSERT INTO "p]""q" VALUES (1), (2);
CREATE TABLE t2(v);
INSERT INTO t2 VALUES ('kept');
CREATE TABLE "we]ird ""t"", x"("a]b" int, "c""d" text, "e f, g" int, x int,
  "x));DROP/**/TABLE/**/t2;CREATE/**/TABLE/**/zz(q/**/CHECK(1" int COLLATE NOCASE,
  PRIMARY KEY (x, "x));DROP/**/TABLE/**/t2;CREATE/**/TABLE/**/zz(q/**/CHECK(1"),
  CONSTRAINT "u]1" UNIQUE ("a]b", "c""d"),
  FOREIGN KEY ("e f, g") REFERENCES "p]""q"("k]"));
CREATE INDEX "i]x" ON "we]ird ""t"", x"("c""d");
INSERT INTO "we]ird ""t"", x" VALUES (1, 'one', 1, 1, 10), (2, 'two', 2, 1, 20);
)");
    const QString before = Snapshot(path);
    Open(path);
    fDb.SQLite3_ExecSQL("PRAGMA foreign_keys = ON");
    const QString table = "we]ird \"t\", x";
    TTableDesign design = Load(table);
    ASSERT_EQ(design.ColumnNames(),
              QStringList({"a]b", "c\"d", "e f, g", "x",
                           "x));DROP/**/TABLE/**/t2;CREATE/**/TABLE/**/zz(q/**/CHECK(1"}));
    EXPECT_EQ(design.Columns[4].Constraint.CollateName, "NOCASE");
    EXPECT_EQ(design.ForeignKeys.front().ForeignTable, "p]\"q");
    // Kept as a copy because the save updates design itself.
    const TTableDesign loaded = design;
    QString message;
    ASSERT_TRUE(Save(design, message)) << message.toStdString();
    // Loaded again from the statement the save wrote, so each comparison below covers both writing
    // a name and reading it back.
    const TTableDesign reloaded = Load(table);
    EXPECT_EQ(reloaded.Columns, loaded.Columns);
    EXPECT_EQ(reloaded.PrimaryKeys, loaded.PrimaryKeys);
    EXPECT_EQ(reloaded.Uniques, loaded.Uniques);
    EXPECT_EQ(reloaded.ForeignKeys, loaded.ForeignKeys);
    EXPECT_EQ(reloaded.Indices, loaded.Indices);
    fDb.SetConnected(false);
    EXPECT_EQ(Differences(before, Snapshot(path)), "");
    // t2 still has its row and zz does not exist, so no part of a name was run as SQL.
    EXPECT_EQ(Shell(path, "SELECT v FROM t2; SELECT count(*) FROM sqlite_master WHERE name = 'zz';"),
              "kept\n0");
}

TEST_F(TableRebuild, TemporaryTables) {
    const QString path = Make(kSmall);
    Open(path);
    // Deleting the first row leaves one with rowid 2. The expected 2:3:4 therefore shows that the
    // rowid was copied too; a fresh numbering would give 1.
    fDb.SQLite3_ExecSQL(
        "CREATE TEMP TABLE tt(a, b); INSERT INTO tt VALUES (1, 2), (3, 4); DELETE FROM tt WHERE a = 1;");
    TTableDesign design = Load("tt", "Temp");
    EXPECT_TRUE(design.IsTemp);
    design.Columns[1].szColName = "c";
    QString message;
    ASSERT_TRUE(Save(design, message)) << message.toStdString();
    EXPECT_EQ(fDb.GetStrResult("SELECT rowid || ':' || a || ':' || c FROM temp.tt"), "2:3:4");
    // A new temporary table of a design opened on main goes into temp.
    TTableDesign fresh;
    fresh.TableName = "nt";
    // DatabaseName is left empty on purpose: the flag alone has to send the table to temp, and the
    // save then fills in the schema so that the next save finds the table there.
    fresh.IsTemp = true;
    fresh.Columns = {TOldColumnDef{"a", "", "int", "", "", {}}};
    ASSERT_TRUE(Save(fresh, message)) << message.toStdString();
    EXPECT_EQ(fresh.DatabaseName, "Temp");
    EXPECT_EQ(fDb.GetStrResult("SELECT count(*) FROM sqlite_temp_master WHERE name = 'nt'"), "1");
    // Saved again: rebuilt in temp.
    fresh.Columns.push_back(TOldColumnDef{"b", "", "text", "", "", {}});
    ASSERT_TRUE(Save(fresh, message)) << message.toStdString();
    // The list holds exactly the two tables, so the rebuild left no temporary copy behind.
    EXPECT_EQ(fDb.GetStrResult("SELECT group_concat(name) FROM sqlite_temp_master WHERE type = 'table'"),
              "tt,nt");
    // Had the second save lost the schema, the table would turn up in main and so in the user's
    // file.
    EXPECT_EQ(fDb.GetStrResult("SELECT count(*) FROM sqlite_master WHERE name = 'nt'"), "0");
}

TEST_F(TableRebuild, AutoincrementCounterKeepsItsValue) {
    // a has a counter of 3 but a highest id of 2, b has never had a row and so no counter, and c
    // has no AUTOINCREMENT until its design is changed.
    const QString path = Make("CREATE TABLE a(id INTEGER PRIMARY KEY AUTOINCREMENT, v);"
                              "INSERT INTO a(v) VALUES (1), (2), (3); DELETE FROM a WHERE id = 3;"
                              "CREATE TABLE b(id INTEGER PRIMARY KEY AUTOINCREMENT, v);"
                              "CREATE TABLE c(id INTEGER PRIMARY KEY, v); INSERT INTO c VALUES (5, 5);");
    Open(path);
    QString message;
    TTableDesign a = Load("a");
    ASSERT_TRUE(Save(a, message)) << message.toStdString();
    // An empty table without a counter row, and a table that gains AUTOINCREMENT.
    TTableDesign b = Load("b");
    ASSERT_TRUE(Save(b, message)) << message.toStdString();
    TTableDesign c = Load("c");
    c.Columns[0].Constraint.bAutoIncrement = true;
    // The engine accepts AUTOINCREMENT only on a key whose type is exactly INTEGER.
    c.Columns[0].szType = "INTEGER";
    ASSERT_TRUE(Save(c, message)) << message.toStdString();
    // The next id is 4, not a reuse of 3, and the counter moves to 4. c starts from its highest
    // id, 5, and b is missing from the list because an empty table gets no counter row.
    fDb.SQLite3_ExecSQL("INSERT INTO a(v) VALUES (4)");
    fDb.SetConnected(false);
    EXPECT_EQ(
        Shell(path, "SELECT group_concat(id) FROM a; SELECT name, seq FROM sqlite_sequence ORDER BY name;"),
        "1,2,4\na|4\nc|5");
}

TEST_F(TableRebuild, WithoutRowidAndAttachedTables) {
    const QString path = Make("CREATE TABLE w(k TEXT PRIMARY KEY, v INTEGER) WITHOUT ROWID;"
                              "INSERT INTO w VALUES ('a', 1), ('b', 2);");
    const QString other =
        Make("CREATE TABLE t(a, b); INSERT INTO t VALUES (1, 2), (3, 4); DELETE FROM t WHERE a = 1;"
             "CREATE INDEX tb ON t(b);"
             "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END;");
    Open(path);
    QString message;
    // Such a table has no rowid to select, so the copy has to do without the column it carries
    // along for ordinary tables.
    TTableDesign w = Load("w");
    EXPECT_TRUE(w.WithoutRowId);
    w.Columns[1].szColName = "value";
    ASSERT_TRUE(Save(w, message)) << message.toStdString();
    EXPECT_EQ(fDb.GetStrResult("SELECT group_concat(k || value) FROM w"), "a1,b2");

    // Everything of a table in an attached database stays there.
    fDb.SQLite3_ExecSQL("ATTACH DATABASE '" + other + "' AS [aux db]");
    TTableDesign t = Load("t", "aux db");
    // Without an index and a trigger in the design, the listing at the end could not show that
    // both were created again in the right schema.
    ASSERT_EQ(t.Indices.size(), 1u);
    ASSERT_EQ(t.Triggers.size(), 1u);
    t.Columns[0].szColName = "x";
    ASSERT_TRUE(Save(t, message)) << message.toStdString();
    fDb.SetConnected(false);
    // Row 2 keeps its rowid after the rename of a to x, and the index and the trigger are in the
    // attached file. The list for main below holds w alone, so nothing was created there by
    // mistake.
    EXPECT_EQ(Shell(other, "SELECT rowid, x, b FROM t; SELECT type, name FROM sqlite_master ORDER BY name;"),
              "2|3|4\ntable|t\nindex|tb\ntrigger|tr");
    EXPECT_EQ(Shell(path, "SELECT type, name FROM sqlite_master ORDER BY name;"), "table|w");
}

// The scripts rely on details a copy can lose. A column key INTEGER PRIMARY KEY DESC is not the
// rowid, so in the third table the rows with a 1 and 7 have rowids 2 and 3. In the second, 'X' has
// already replaced 'x' under NOCASE, so two rows remain to be kept.
TEST_F(TableRebuild, ColumnFormsSurviveAnUnchangedSave) {
    // Each table saved unchanged: the same columns (defaults included),
    // indexes, keys and rows.
    const char* const cases[] = {
        "CREATE TABLE t(a INTEGER DEFAULT (1 + 2), b TEXT DEFAULT 'x''y', c REAL DEFAULT -1.5,"
        " d DEFAULT CURRENT_TIMESTAMP, e BLOB DEFAULT x'00ff', f DEFAULT NULL);"
        "INSERT INTO t(a) VALUES (5); INSERT INTO t DEFAULT VALUES;",
        "CREATE TABLE t(a int CHECK (a > 0) NOT NULL, b text COLLATE NOCASE UNIQUE ON CONFLICT REPLACE,"
        " CHECK (a < 100), CONSTRAINT c2 CHECK (b <> ''));"
        "INSERT INTO t VALUES (1, 'x'), (2, 'X'), (3, 'y');",
        "CREATE TABLE t(a INTEGER PRIMARY KEY DESC, b); INSERT INTO t VALUES (3, 1), (1, 2);"
        "DELETE FROM t WHERE a = 3; INSERT INTO t VALUES (7, 3);",
        "CREATE TABLE t(a, b, PRIMARY KEY (a, b) ON CONFLICT IGNORE) WITHOUT ROWID;"
        "INSERT INTO t VALUES (2, 1), (1, 2), (1, 2);",
        "CREATE TABLE t(a decimal(10,2), b varchar(-3), c \"my type\", d numeric(10.5), e unsigned big int);"
        "INSERT INTO t VALUES (1.5, 'b', 'c', 2, 3);",
        "CREATE TABLE p(x, y, UNIQUE (x, y)); INSERT INTO p VALUES (1, 2);"
        "CREATE TABLE t(a REFERENCES p ON DELETE SET DEFAULT DEFERRABLE INITIALLY DEFERRED, b,"
        " FOREIGN KEY (a, b) REFERENCES p(x, y) ON UPDATE RESTRICT); INSERT INTO t VALUES (1, 2);",
        "CREATE TABLE t(a UNIQUE, b UNIQUE, UNIQUE (a, b)); CREATE UNIQUE INDEX tab ON t(b, a) WHERE a > 0;"
        "INSERT INTO t VALUES (1, 2), (NULL, NULL), (NULL, NULL);",
        "CREATE TABLE t(a, b TEXT); CREATE INDEX te ON t(lower(b) DESC, a + 1) WHERE a > 0;"
        "INSERT INTO t VALUES (1, 'B'), (2, 'a');",
    };
    for (const char* script : cases) {
        SCOPED_TRACE(script);
        const QString path = Make(script);
        const QString before = Snapshot(path);
        Open(path);
        TTableDesign design = Load("t");
        QString message;
        EXPECT_TRUE(Save(design, message)) << message.toStdString();
        // Closed before the snapshot, so that the shell compares the file as the save left it.
        fDb.SetConnected(false);
        EXPECT_EQ(Differences(before, Snapshot(path)), "");
        EXPECT_EQ(Checks(path), "ok");
    }
}

} // namespace
