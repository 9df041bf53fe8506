// The explorer's algorithms without a window: the INSERT writer's literals,
// visibility and filters, the schema script of Chinook run by the sqlite3
// shell, the order of referenced tables, and the renaming rule of an import.
#include "explorertestutil.h"
#include "nodetestutil.h"

#include "components/bksqlite3db.h"
#include "components/sqliteengine.h"
#include "db/dbnode.h"
#include "db/explorercore.h"
#include "db/foldernodes.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace nodetest;
using namespace testsupport;

namespace {

// ---- the INSERT writer ---------------------------------------------------------

TEST(SqlValueLiteral, WritesEachStorageClass) {
    // The second argument of TValue is SQLite's storage class code: 1 integer, 2 real, 3 text, 4
    // blob. The two memory cases leave it out and get their literal from the type they hold. Reals
    // keep a decimal point or an exponent (1.0, 1e+300) so that SQL reads them back as reals, and
    // infinity becomes 9e999, which overflows to infinity when parsed. Text that is not valid
    // UTF-8, or holds a NUL or a CR, goes out as hex bytes cast to text, while a lone LF may stay
    // inside the quotes.
    struct {
        // Printed on failure, since all cases share one assertion.
        const char* name;
        TValue value;
        const char* literal;
    } cases[] = {
        {"null", TValue::Null(), "NULL"},
        {"integer", TValue(QVariant::fromValue<qint64>(42), 1), "42"},
        {"smallest-integer", TValue(QVariant::fromValue<qint64>(std::numeric_limits<qint64>::min()), 1),
         "-9223372036854775808"},
        {"real-whole", TValue(1.0, 2), "1.0"},
        {"real-fraction", TValue(0.99, 2), "0.99"},
        {"real-huge", TValue(1e300, 2), "1e+300"},
        {"real-infinite", TValue(std::numeric_limits<double>::infinity(), 2), "9e999"},
        {"text-number", TValue(QStringLiteral("1"), 3), "'1'"},
        {"text-quotes", TValue(QStringLiteral("it's \"x\""), 3), "'it''s \"x\"'"},
        {"text-empty", TValue(QString(), 3), "''"},
        {"blob", TValue(QByteArray("\x00\xab\x10", 3), 4), "X'00AB10'"},
        {"blob-empty", TValue(QByteArray(""), 4), "X''"},
        {"memory-integer", TValue(7), "7"},
        {"memory-text", TValue(QStringLiteral("a")), "'a'"},
        {"text-bytes",
         TValue(QByteArray("\xe9"
                           "AB"),
                3),
         "CAST(X'E94142' AS TEXT)"},
        {"text-nul", TValue(QString::fromUtf8("a\0b", 3), 3), "CAST(X'610062' AS TEXT)"},
        {"text-cr", TValue(QStringLiteral("a\r\n"), 3), "CAST(X'610D0A' AS TEXT)"},
        {"text-lf", TValue(QStringLiteral("a\nb"), 3), "'a\nb'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SqlValueLiteral(c.value), QString::fromUtf8(c.literal)) << c.name;
    // A blob literal is made from the bytes even when the value's class is text: A and B are 41
    // and 42 in hex, and no cast is put around them.
    EXPECT_EQ(SqlBlobLiteral(TValue(QStringLiteral("AB"), 3)), QStringLiteral("X'4142'"));
    // Bytes that are not valid UTF-8 pass through unchanged, E9 first. The C++ literal is split
    // because a hex escape runs on through the hex digits after it, so A and B would be taken into
    // it.
    EXPECT_EQ(SqlBlobLiteral(TValue(QByteArray("\xe9"
                                               "AB"),
                                    3)),
              QStringLiteral("X'E94142'"));
}

// Rows held in memory.
class TMemoryRows : public IExportDataSet {
public:
    // There is no cursor to open, so the writer may read at once.
    bool Active() const override { return true; }
    int FieldCount() const override { return static_cast<int>(Names.size()); }
    QString FieldName(int index) const override { return Names.at(index); }
    int RecordCount() const override { return static_cast<int>(Rows.size()); }
    // Both at() calls check their range: a row with fewer values than there are names throws
    // std::out_of_range instead of reading past its end.
    TValue Value(int row, int field) const override { return Rows.at(row).at(field); }
    QStringList Names;
    // One inner vector for each record, with its values in the order of Names and as many of them.
    std::vector<std::vector<TValue>> Rows;
};

// Two rows give two statements, each with its own column list and semicolon. The name id can stand
// in brackets, but odd]name holds the closing bracket, which SQLite cannot escape inside brackets,
// so it is put in double quotes. The two spaces after Insert are where the conflict clause goes
// when one is set.
TEST(SqlInsertExport, WritesStatementsWithClauseAndQuotedNames) {
    TMemoryRows rows;
    rows.Names = {QStringLiteral("id"), QStringLiteral("odd]name")};
    rows.Rows = {{TValue(QVariant::fromValue<qint64>(1), 1), TValue(QStringLiteral("x"), 3)},
                 {TValue::Null(), TValue::Null()}};
    TBkDBGridSQLExport writer;
    // The writer is given a pointer, so the rows are declared before it and outlive it.
    writer.SetDataSet(&rows);
    writer.SetTableName(QStringLiteral("my table"));
    QStringList lines;
    ASSERT_TRUE(writer.ExportData(lines));
    EXPECT_EQ(lines, QStringList(
                         {QStringLiteral("Insert  Into [my table] ([id],\"odd]name\") Values(1,'x');"),
                          QStringLiteral("Insert  Into [my table] ([id],\"odd]name\") Values(NULL,NULL);")}));

    // The clause fills the gap between Insert and Into; the writer keeps its data set and table
    // name from the first run.
    writer.SetConflictOption(coIgnore);
    lines.clear();
    ASSERT_TRUE(writer.ExportData(lines));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Insert Or IGNORE Into [my table]")))
        << lines[0].toStdString();

    // A blank name with the question cancelled, answered blank, or not
    // asked: no statement is written without a table.
    const std::function<bool(QString&)> answers[] = {[](QString&) { return false; },
                                                     [](QString& name) {
                                                         // Returning true says the question was answered, yet
                                                         // a name of blanks still counts as no name.
                                                         name = QStringLiteral(" ");
                                                         return true;
                                                     },
                                                     nullptr};
    for (const auto& answer : answers) {
        // The name is made blank again in each round, so that nothing an earlier answer put there
        // can decide the next one.
        writer.SetTableName(QStringLiteral("  "));
        writer.OnQueryTableName = answer;
        // The entry is a marker: a refused export must leave the caller's list as it was, neither
        // emptied nor extended.
        lines = QStringList{QStringLiteral("kept")};
        EXPECT_FALSE(writer.ExportData(lines));
        EXPECT_EQ(lines, QStringList{QStringLiteral("kept")});
        EXPECT_TRUE(writer.SqlLines().isEmpty());
    }
}

// Progress is reported before the first row and then after rows, so three rows would run from 0/3
// up to 3/3. Clearing go at position 2 ends the run there: 3/3 is not reported, the result is
// false, and the statements already made are not handed to the caller.
TEST(SqlInsertExport, ProgressAndStopping) {
    TMemoryRows rows;
    rows.Names = {QStringLiteral("a")};
    rows.Rows = {{TValue(1)}, {TValue(2)}, {TValue(3)}};
    TBkDBGridSQLExport writer;
    writer.SetDataSet(&rows);
    writer.SetTableName(QStringLiteral("t"));
    QStringList positions;
    writer.OnProgress = [&](std::uint32_t, std::uint32_t max, std::uint32_t position, const QString&,
                            bool& go) {
        positions << QStringLiteral("%1/%2").arg(position).arg(max);
        if (position == 2) go = false;
    };
    QStringList lines{QStringLiteral("kept")};
    EXPECT_FALSE(writer.ExportData(lines));
    EXPECT_EQ(lines, QStringList{QStringLiteral("kept")});
    EXPECT_EQ(positions, QStringList({"0/3", "1/3", "2/3"}));

    // Without a data set the writer throws instead of returning false, so a caller can tell a
    // missing source from a stopped export.
    TBkDBGridSQLExport empty;
    try {
        empty.ExportData(lines);
        FAIL() << "no exception";
    } catch (const EExportDataSetError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Dataset or DataSource unassigned"));
    }
}

// ---- the explorer core on real databases --------------------------------------------

// Values of every storage class, written by the shell, read by the program,
// written out as INSERT statements and run by the shell again: each value
// comes back with its type and its bytes, also text that is not valid UTF-8
// or holds a NUL or a CR.
TEST(SqlInsertExport, EveryValueRoundTripsWithItsBytesAndTypeThroughTheShell) {
    // Source and copies live in a temporary directory that goes away with the test.
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/source.db");
    const QString copy = dir.path() + QStringLiteral("/copy.db");
    // The same CREATE statement builds the source and both copies, so the column affinities agree.
    // They matter: v has no type and keeps what it is given, n turns '12' into an integer, and s
    // turns numbers into text.
    const QString create = QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, v, n NUMERIC, s TEXT);");
    // Starts as a failure, so a run that never sets it cannot pass for a success.
    int rc = -1;
    const QString built = RunSqlite3(source, create + QStringLiteral(R"sql(
        INSERT INTO t(v, n, s) VALUES
          (NULL, NULL, NULL), (0, 0, '0'), (-9223372036854775808, 9223372036854775807, '007'),
          (1.5, 1.5, '1.5'), (1e308, 4.9e-324, '-0.0'), (-0.0, 2.5e-7, ''),
          ('', 'x', 'plain'), ('it''s "quoted"', '12', 'line
break'), ('日本語 ☃ 😀', '3.0', char(9, 13, 10)),
          (CAST(X'E94142' AS TEXT), CAST(X'FF' AS TEXT), CAST(X'C0AF' AS TEXT)),
          (CAST(X'610062' AS TEXT), CAST(X'00' AS TEXT), CAST(X'EFBBBF41' AS TEXT)),
          (X'', X'00FF', CAST(X'EDA080' AS TEXT)),
          (X'E94142', randomblob(64), CAST(X'41F4908080' AS TEXT));
    )sql"),
                                     &rc);
    ASSERT_EQ(rc, 0) << built.toStdString();
    // hex() alone cannot tell text from a blob: the bytes E94142 are stored as text in row 10 and
    // as a blob in row 13, and only typeof() separates them. Sorting by id pairs the rows, as the
    // export writes the id too.
    const char* const oracle =
        "SELECT id, typeof(v), hex(v), typeof(n), hex(n), typeof(s), hex(s) FROM t ORDER BY id;";
    // Read from the finished source instead of being written down here, because randomblob() gives
    // other bytes in each run.
    const QString expected = RunSqlite3(source, QString::fromLatin1(oracle));
    // Makes sure the source really holds invalid UTF-8 with the type text; otherwise the
    // comparison below could pass without testing that case.
    ASSERT_TRUE(expected.contains(QStringLiteral("|text|E94142|"))) << expected.toStdString();

    TBkSqlite3DB db;
    db.SetDatabase(source);
    db.Open();
    TTableRows rows;
    // The row reader takes the name already quoted, while the writer below takes the bare name and
    // quotes it itself.
    rows.Open(&db, QStringLiteral("[t]"));
    TBkDBGridSQLExport writer;
    writer.SetDataSet(&rows);
    writer.SetTableName(QStringLiteral("t"));
    QStringList lines;
    ASSERT_TRUE(writer.ExportData(lines));
    // One list entry for each of the 13 rows, also for the row whose text contains a line break.
    ASSERT_EQ(lines.size(), 13);
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QChar(0))) << line.toStdString();

    // The copy does not exist yet, so the script has to create the table before its rows.
    const QString run = RunSqlite3(copy, create + lines.join(u'\n'), &rc);
    ASSERT_EQ(rc, 0) << run.toStdString();
    EXPECT_EQ(RunSqlite3(copy, QString::fromLatin1(oracle)), expected);
    // The program's own engine stores the same.
    const QString engineCopy = dir.path() + QStringLiteral("/engine-copy.db");
    // Source and copy are both read through this same shell for the comparison, so a difference in
    // how the two shells print cannot disturb the result.
    RunShell(engineCopy, create + lines.join(u'\n'), &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(RunShell(engineCopy, QString::fromLatin1(oracle)),
              RunShell(source, QString::fromLatin1(oracle)));
}

// AUTOINCREMENT makes SQLite create the table sqlite_sequence, which gives the test a system
// object beside the three ordinary tables. The filters are then set and taken back one after the
// other on the same tree, so each step starts from the state the last one left.
TEST_F(ExplorerCoreTest, HidesSystemObjectsAndFiltersByName) {
    TDBNode* db = Open(MakeDatabase("shop.db", "CREATE TABLE ORDERS(id INTEGER PRIMARY KEY AUTOINCREMENT);"
                                               "CREATE TABLE border_items(id);CREATE TABLE CUSTOMERS(id);"
                                               "INSERT INTO ORDERS VALUES(NULL);"),
                       "Shop");
    TTablesNode* tables = db->TablesNode();
    ASSERT_NE(tables, nullptr);
    // Asks for the effective visibility of each child, in tree order, so hidden nodes are skipped
    // although they stay in the tree.
    auto tableCaptions = [&] {
        QStringList list;
        for (int i = 0; i < tables->Node()->ChildCount(); ++i)
            if (fCore.Tree()->IsEffectivelyVisible(tables->Node()->Child(i)))
                list << tables->Node()->Child(i)->Data()->GetCaption(0);
        return list;
    };
    // Ordinary tables by name (ignoring case), the system tables after them.
    const QStringList all = tableCaptions();
    // A lower bound, because more system tables than sqlite_sequence may be listed.
    ASSERT_GE(all.size(), 4);
    EXPECT_EQ(all.mid(0, 3), QStringList({"border_items", "CUSTOMERS", "ORDERS"}));
    EXPECT_TRUE(all.contains(QStringLiteral("sqlite_sequence")));

    fCore.SetHideStates({nsSystem});
    EXPECT_EQ(tableCaptions(), QStringList({"border_items", "CUSTOMERS", "ORDERS"}));

    // The text matches anywhere in a name and ignores case: ord is found in border_items and in
    // ORDERS, but not in CUSTOMERS.
    fCore.SetFilterText(QStringLiteral("ord"));
    EXPECT_EQ(tableCaptions(), QStringList({"border_items", "ORDERS"}));
    // Folders are not tested against the text; the first match is focused.
    EXPECT_TRUE(fCore.Tree()->IsEffectivelyVisible(tables->Node()));
    ASSERT_NE(fCore.GetCurrNodeObject(), nullptr);
    EXPECT_EQ(fCore.GetCurrNodeObject()->GetCaption(0), QStringLiteral("border_items"));
    EXPECT_EQ(fCore.Tree()->SelectedCount(), 1);

    // An empty text lifts the filter, while the hidden state set before stays in force.
    fCore.SetFilterText(QString());
    EXPECT_EQ(tableCaptions(), QStringList({"border_items", "CUSTOMERS", "ORDERS"}));
    fCore.SetHideStates({});
    EXPECT_EQ(tableCaptions(), all);

    // The list of names and the switch are set first and ApplyVisibility then brings them to the
    // tree. System objects are no longer hidden by state here, so it is the list alone that keeps
    // sqlite_sequence out.
    fCore.SetFilterObjects({QStringLiteral("CUSTOMERS")});
    fCore.SetFilterByObjects(true);
    fCore.ApplyVisibility();
    EXPECT_EQ(tableCaptions(), QStringList({"CUSTOMERS"}));
}

TEST_F(ExplorerCoreTest, SelectionGoesTogetherOnlyForDroppableSiblings) {
    TDBNode* db =
        Open(MakeDatabase("sel.db", "CREATE TABLE a(x);CREATE TABLE b(x);CREATE VIEW v AS SELECT 1;"), "Sel");
    // Children are sorted by name, which makes a the first and b the second.
    TTreeNode* a = db->TablesNode()->Node()->Child(0);
    TTreeNode* b = db->TablesNode()->Node()->Child(1);
    TTreeNode* v = db->ViewsNode()->Node()->Child(0);
    EXPECT_TRUE(TExplorerCore::CanSelectWith(b, a));
    EXPECT_FALSE(TExplorerCore::CanSelectWith(v, a)) << "not a sibling";
    // Two folders cannot be selected together either.
    EXPECT_FALSE(TExplorerCore::CanSelectWith(db->ViewsNode()->Node(), db->TablesNode()->Node()));
    EXPECT_TRUE(TExplorerCore::CanSelectWith(a, a));
}

// No database is open. The line that switches foreign keys off and the one that switches them on
// again are written even with nothing between them.
TEST_F(ExplorerCoreTest, SchemaWithoutObjectsIsTheTwoPragmaLines) {
    QStringList lines;
    fCore.GetSchema(lines, true);
    EXPECT_EQ(lines, QStringList({"Pragma foreign_keys=false;", "Pragma foreign_keys=true;"}));
}

// a refers to c and c refers to b, so the tables come out as b, c, a instead of by name, and the
// index follows its table. Each DROP stands directly before the CREATE of the same object.
TEST_F(ExplorerCoreTest, ReferencedTablesComeFirst) {
    Open(MakeDatabase("fk.db", "CREATE TABLE a(x REFERENCES c);CREATE TABLE b(y);"
                               "CREATE TABLE c(z REFERENCES b);CREATE INDEX ia ON a(x);"),
         "Fk");
    fCore.SetHideStates({nsSystem});
    fCore.SetExtractOptions({esoTransaction, esoDrop, esoNotExists});
    QStringList lines;
    fCore.GetSchema(lines, false);
    EXPECT_EQ(lines,
              QStringList({"Pragma foreign_keys=false;", "Begin Transaction;", "Drop Table If Exists [b];",
                           "CREATE TABLE IF NOT EXISTS  b(y);", "Drop Table If Exists [c];",
                           "CREATE TABLE IF NOT EXISTS  c(z REFERENCES b);", "Drop Table If Exists [a];",
                           "CREATE TABLE IF NOT EXISTS  a(x REFERENCES c);", "Drop Index  If Exists [ia];",
                           "CREATE INDEX IF NOT EXISTS  ia ON a(x);", "Commit Transaction;",
                           "Pragma foreign_keys=true;"}));

    // An abort keeps what was written and leaves the closing lines out.
    fCore.OnExtractProgress = [](std::uint32_t, std::uint32_t position, const QString&, bool& abort) {
        abort = position == 2;
    };
    lines.clear();
    fCore.GetSchema(lines, false);
    EXPECT_EQ(lines, QStringList({"Pragma foreign_keys=false;", "Begin Transaction;",
                                  "Drop Table If Exists [b];", "CREATE TABLE IF NOT EXISTS  b(y);"}));
}

// The script written by the explorer is run by the sqlite3 shell into a new file, and the two
// databases are compared by schema, by rows and by storage classes.
TEST_F(ExplorerCoreTest, ChinookScriptGivesTheSameSchemaAndRows) {
    CHINOOK_OR_SKIP(fDir.path(), chinook);
    Open(chinook, QStringLiteral("Chinook"));
    fCore.SetHideStates({nsSystem});
    fCore.SetExtractOptions({esoTransaction});
    QStringList lines;
    // The second argument asks for the rows as well as the schema, hence the large number of
    // lines.
    fCore.GetSchema(lines, true);
    ASSERT_GT(lines.size(), 15000);

    const QString copy = Path("copy.db");
    int rc = 0;
    const QString output = RunSqlite3(copy, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), &rc);
    ASSERT_EQ(rc, 0) << output.left(2000).toStdString();
    EXPECT_TRUE(output.isEmpty()) << output.left(2000).toStdString();

    // The schema in name order, and every row as an INSERT with quote()
    // literals (which tell the storage classes apart), sorted.
    const QString tableNames =
        RunSqlite3(chinook, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;");
    QString dump =
        QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name;\n");
    // Insert mode needs the table name for the statements it prints; list mode is restored after
    // each table so that the next output is plain again. arg() fills both places marked %1.
    for (const QString& table : tableNames.split(QLatin1Char('\n')))
        dump += QStringLiteral(".mode insert %1\nSELECT * FROM [%1];\n.mode list\n").arg(table);
    auto sortedDump = [&](const QString& file) {
        QStringList dumped = RunSqlite3(file, dump).split(QLatin1Char('\n'));
        // Sorting makes the comparison independent of the order in which rows are stored.
        std::sort(dumped.begin(), dumped.end());
        return dumped;
    };
    const QStringList original = sortedDump(chinook);
    const QStringList copied = sortedDump(copy);
    EXPECT_EQ(tableNames.split(QLatin1Char('\n')).size(), 11);
    EXPECT_GT(original.size(), 15000);
    // Compared inside EXPECT_TRUE, so a failure prints one short message and not thousands of
    // lines.
    EXPECT_TRUE(original == copied) << "the dumps differ";

    // Counts rows by storage class, which exposes a real that came back as an integer or as text.
    // The inner SELECT yields a single row, so the join leaves each invoice counted once in
    // total(Total).
    const QString types = QStringLiteral(
        "SELECT 'inv', typeof(Total), typeof(InvoiceDate), count(*) FROM Invoice GROUP BY 2, 3;"
        "SELECT 'trk', typeof(UnitPrice), typeof(Composer), typeof(Milliseconds), count(*) FROM Track "
        "GROUP BY 2, 3, 4;"
        "SELECT 'sum', total(Total), sum(Milliseconds) FROM Invoice, (SELECT sum(Milliseconds) AS "
        "Milliseconds FROM Track);");
    const QString originalTypes = RunSqlite3(chinook, types);
    // Checks the original first, so that two equally empty or failed outputs cannot pass as equal.
    EXPECT_TRUE(originalTypes.contains(QStringLiteral("inv|real|text|")));
    EXPECT_EQ(originalTypes, RunSqlite3(copy, types));
}

TEST_F(ExplorerCoreTest, ChinookSchemaWithIfNotExistsRunsTwiceIntoOneFile) {
    CHINOOK_OR_SKIP(fDir.path(), chinook);
    Open(chinook, QStringLiteral("Chinook"));
    fCore.SetHideStates({nsSystem});
    fCore.SetExtractOptions({esoNotExists});
    QStringList lines;
    fCore.GetSchema(lines, false);
    const QString script = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    // Each CREATE must have received the clause, as a single one without it would make the second
    // pass fail on an object that already exists.
    ASSERT_EQ(script.count(QStringLiteral("IF NOT EXISTS")), script.count(QStringLiteral("CREATE ")));

    int rc = 0;
    const QString once = Path("once.db"), twice = Path("twice.db");
    EXPECT_EQ(RunSqlite3(once, script, &rc), QString());
    EXPECT_EQ(rc, 0);
    // The doubled script must run silently: its second half finds every object in place and
    // changes nothing.
    EXPECT_EQ(RunSqlite3(twice, script + script, &rc), QString());
    EXPECT_EQ(rc, 0);
    const QString schema =
        QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY 1, 2;");
    EXPECT_EQ(RunSqlite3(twice, schema), RunSqlite3(once, schema));
    const QString count = QStringLiteral("SELECT count(*) FROM sqlite_master;");
    EXPECT_EQ(RunSqlite3(once, count), RunSqlite3(chinook, count));
}

// The existing t has to make room for the imported one. Its first choice, t_1, is taken, so it
// becomes t_1_2, while the old t_1 keeps its name. The text stored in each old table is its
// original name, which shows where it went.
TEST_F(ExplorerCoreTest, ImportRenamesExistingObjectsAsDesigned) {
    const QString source = MakeDatabase("source.db", "CREATE TABLE t(a, b);INSERT INTO t VALUES(1, 'x');"
                                                     "INSERT INTO t VALUES(2.5, X'00FF');");
    const QString target = MakeDatabase("target.db", "CREATE TABLE t(old);INSERT INTO t VALUES('t');"
                                                     "CREATE TABLE t_1(old);INSERT INTO t_1 VALUES('t_1');");
    Open(source, QStringLiteral("Source"));
    fCore.SetHideStates({nsSystem});
    TBkSqlite3DB destination;
    destination.SetDatabase(target);
    destination.Open();
    QStringList reports;
    // The closing message arrives in the error argument too, so one entry is expected; a failed
    // statement would add another.
    fCore.OnImportProgress = [&](std::uint32_t, std::uint32_t, const QString& text, const QString& error,
                                 bool&) {
        if (!error.isEmpty()) reports << text + QStringLiteral(": ") + error;
    };
    fCore.ImportDatabase(&destination);
    // Closed before the shell opens the same file to read the result.
    destination.Close();
    EXPECT_EQ(reports, QStringList{QStringLiteral("t: Importing was finished.")});
    EXPECT_EQ(RunSqlite3(target, "SELECT name FROM sqlite_master ORDER BY name;"
                                 "SELECT old FROM t_1;SELECT old FROM t_1_2;"
                                 "SELECT typeof(a), quote(a), typeof(b), quote(b) FROM t ORDER BY rowid;"),
              QStringLiteral("t\nt_1\nt_1_2\nt_1\nt\ninteger|1|text|'x'\nreal|2.5|blob|X'00FF'"));
}

// The node decides which kind of object the statement may create. Semicolons inside quoted names,
// strings and a trigger's BEGIN and END do not end the statement, and after its end only comments
// and further semicolons may follow. In the trigger-then-more case the semicolon after END does
// end it, so the DROP behind it is refused.
TEST_F(ExplorerCoreTest, ImportRunsOnlyOneCreateStatementOfTheKind) {
    TDBNode* db = Open(MakeDatabase("kinds.db", "CREATE TABLE t(a);CREATE VIEW v AS SELECT 1;"
                                                "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; "
                                                "SELECT 2; END;CREATE INDEX i ON t(a);"),
                       "Kinds");
    TNodeObject* table = db->TablesNode()->Node()->Child(0)->Data();
    TNodeObject* trigger = db->TriggersNode()->Node()->Child(0)->Data();
    TNodeObject* index = db->IndexesNode()->Node()->Child(0)->Data();
    struct {
        const char* name;
        TNodeObject* node;
        const char* sql;
        bool accepted;
    } cases[] = {
        {"table", table, "CREATE TABLE t(a)", true},
        {"temp-table-semicolon", table, "create temp table t(a);", true},
        {"virtual-table", table, "CREATE VIRTUAL TABLE t USING fts4(a)", true},
        {"comment-then-semicolons", table, "CREATE TABLE t(a) -- note\n; ;", true},
        {"semicolon-in-names", table, "CREATE TABLE [x;y](\"a;\" DEFAULT ';')", true},
        {"second-statement", table, "CREATE TABLE t(a); DROP TABLE u", false},
        {"second-after-comment", table, "CREATE TABLE t(a) /* x */; DELETE FROM u;", false},
        {"wrong-kind", table, "CREATE VIEW t AS SELECT 1", false},
        {"not-create", table, "DROP TABLE t", false},
        {"trigger-body", trigger, "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; SELECT 2; END", true},
        {"trigger-then-more", trigger,
         "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END; DROP TABLE t", false},
        {"unique-index", index, "CREATE UNIQUE INDEX i ON t(a)", true},
        {"unique-table", table, "CREATE UNIQUE TABLE t(a)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSingleCreateStatement(c.node, QString::fromUtf8(c.sql)), c.accepted) << c.name;
}

} // namespace
