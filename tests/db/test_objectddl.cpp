// The SQL of the index, trigger, view and virtual-table editors, exact, from
// records built by hand; then the generated scripts run by the sqlcipher
// shell (the program's own engine version) on a fresh file.
#include "db/objectddl.h"

#include "support/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The condition is preset to an SQL comment, so an index whose condition is left alone covers all
// rows. Because it is a comment, the closing semicolon has to stand on the next line, or it would
// be swallowed.
TIndexDesign Index(const QString& name, const QString& table, std::vector<TIndexColumnRow> columns) {
    TIndexDesign design;
    design.Name = name;
    design.TableName = table;
    design.Columns = std::move(columns);
    design.Where = "--where 1=1";
    return design;
}

TEST(ObjectDdl, IndexStatements) {
    struct Case {
        const char* what;
        TIndexDesign design;
        QString expected;
    };
    // Takes the design by value and returns the changed copy, so a shared design such as ab stays
    // as it was for later rows.
    auto with = [](TIndexDesign design, auto change) {
        change(design);
        return design;
    };
    // Each row holds the field, its collation and its sort order; the last two may be empty.
    const TIndexDesign ab = Index("ix", "t", {{"a", "NOCASE", "DESC"}, {"b", "", ""}});
    // The two blanks in "CREATE  INDEX" enclose the empty place for Unique. The row a, NOCASE,
    // DESC becomes "[a] Collate NOCASE DESC", while b without either still gets the blank after
    // its name. A row whose field is empty or blank vanishes together with its comma.
    const Case cases[] = {
        {"collation and order, then a bare column with its trailing blank", ab,
         "CREATE  INDEX MAIN.[ix] On [t] (\r\n[a] Collate NOCASE DESC,\r\n[b] ) \r\n--where 1=1\r\n;"},
        {"a unique partial index",
         with(Index("ux", "t", {{"a", "", "ASC"}}),
              [](TIndexDesign& d) {
                  d.Unique = true;
                  // The outer blanks must be trimmed: "  where x > 0 " comes out as "where x > 0".
                  d.Where = "  where x > 0 ";
              }),
         "CREATE Unique INDEX MAIN.[ux] On [t] (\r\n[a] ASC) \r\nwhere x > 0\r\n;"},
        {"a collation that is no plain word is quoted",
         Index("ix", "t", {{"a", "my coll", ""}, {"b", "x]y", "desc"}}),
         "CREATE  INDEX MAIN.[ix] On [t] (\r\n[a] Collate [my coll] ,\r\n[b] Collate \"x]y\" desc) "
         "\r\n--where 1=1\r\n;"},
        {"rows without a field are left out",
         Index("ix", "t", {{"", "NOCASE", ""}, {"a", "", ""}, {" ", "", ""}}),
         "CREATE  INDEX MAIN.[ix] On [t] (\r\n[a] ) \r\n--where 1=1\r\n;"},
        {"names of an attached database", with(ab, [](TIndexDesign& d) { d.DatabaseName = "aux"; }),
         "CREATE  INDEX aux.[ix] On [t] (\r\n[a] Collate NOCASE DESC,\r\n[b] ) \r\n--where 1=1\r\n;"},
        {"hostile names stay names", Index("i]x", "t]; drop table t; --", {{"a]", "", ""}}),
         "CREATE  INDEX MAIN.\"i]x\" On \"t]; drop table t; --\" (\r\n\"a]\" ) \r\n--where 1=1\r\n;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetIndexCreateSql(c.design), c.expected) << c.what;

    EXPECT_EQ(GetIndexColumnsSql(ab), "\r\n[a] Collate NOCASE DESC,\r\n[b] ");
    // The break after the condition is what keeps the semicolon out of a condition that is a
    // comment.
    EXPECT_EQ(IndexWhereOpt(" where a > 1 "), "\r\nwhere a > 1\r\n");

    // An existing index is dropped under its old name and created under the new one, so a rename
    // needs no separate statement. Both steps share one transaction.
    TIndexDesign existing = ab;
    existing.IsNew = false;
    existing.OldName = "old ix";
    EXPECT_EQ(GetIndexDDL(existing), "Begin Transaction;\r\nDrop Index If Exists MAIN.[old ix];\r\n" +
                                         GetIndexCreateSql(ab) + "\r\nCommit Transaction;");
    EXPECT_EQ(GetIndexDDL(ab), "Begin Transaction;\r\n" + GetIndexCreateSql(ab) + "\r\nCommit Transaction;");
    // Virtual mode wins over IsNew being false: neither the drop nor the transaction is written,
    // only the create statement.
    existing.VirtualMode = true;
    EXPECT_EQ(GetIndexDDL(existing), GetIndexCreateSql(ab));

    // A sort order is a keyword and cannot be quoted like a name, so text other than a known order
    // is refused with an exception instead of reaching the script.
    EXPECT_THROW(GetIndexCreateSql(Index("ix", "t", {{"a", "", "DESC; drop table t"}})), ETableDesignError);
}

// The event fields keep their defaults, which stand for no timing word and DELETE, as the first
// case below shows.
TTriggerDesign Trigger(const QString& name, const QString& target) {
    TTriggerDesign design;
    design.Name = name;
    design.Target = target;
    design.Statement = NewTriggerStatement();
    return design;
}

TEST(ObjectDdl, TriggerStatements) {
    struct Case {
        const char* what;
        TTriggerDesign design;
        QString expected;
    };
    auto with = [](TTriggerDesign design, auto change) {
        change(design);
        return design;
    };
    // Ends without a semicolon, because the generator adds the closing one itself.
    const QString body = "begin\r\n  select 1;\r\nend";
    // Parts that are not used leave their blanks behind: the empty place for Temp gives "Create
    // Trigger", the missing timing word gives two blanks before DELETE, and without FOR EACH ROW a
    // blank remains before the line break.
    const Case cases[] = {
        {"a new trigger: two blanks before DELETE, the three-line action", Trigger("tr", "t"),
         "Create  Trigger MAIN.[tr]  DELETE On [t] \r\n--when\r\nbegin\r\nend;"},
        {"UPDATE OF two columns, for each row",
         with(Trigger("tr", "t"),
              [&](TTriggerDesign& d) {
                  d.TriggerEvent = schema::teAfter;
                  d.DatabaseEvent = schema::deUpdateOf;
                  d.Columns = {"a", "b"};
                  d.ForEachRow = true;
                  d.Statement = body;
              }),
         "Create  Trigger MAIN.[tr] AFTER UPDATE OF [a], [b] On [t] FOR EACH ROW\r\n" + body + ";"},
        {"a temporary trigger is not qualified",
         with(Trigger("tr", "t"),
              [&](TTriggerDesign& d) {
                  d.IsTemp = true;
                  d.TriggerEvent = schema::teBefore;
                  d.DatabaseEvent = schema::deInsert;
                  // Set on purpose although it must not show in the result: SQLite does not accept
                  // a schema name on a trigger created with TEMP.
                  d.DatabaseName = "aux";
                  d.Statement = body;
              }),
         "Create Temp Trigger [tr] BEFORE INSERT On [t] \r\n" + body + ";"},
        {"a view's trigger is always INSTEAD OF",
         with(Trigger("tr", "v"),
              [&](TTriggerDesign& d) {
                  // No timing is chosen here, yet INSTEAD OF is written, because SQLite allows no
                  // other kind of trigger on a view.
                  d.TargetIsView = true;
                  d.DatabaseEvent = schema::deUpdate;
                  d.DatabaseName = "aux";
              }),
         "Create  Trigger aux.[tr] INSTEAD OF UPDATE On [v] \r\n--when\r\nbegin\r\nend;"},
        {"hostile names stay names",
         with(Trigger("t]r", "x]; drop table t; --"),
              [](TTriggerDesign& d) {
                  d.DatabaseEvent = schema::deUpdateOf;
                  d.Columns = {"c]"};
              }),
         "Create  Trigger MAIN.\"t]r\"  UPDATE OF \"c]\" On \"x]; drop table t; --\" "
         "\r\n--when\r\nbegin\r\nend;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTriggerCreateSql(c.design), c.expected) << c.what;

    TTriggerDesign existing = Trigger("tr", "t");
    EXPECT_EQ(GetTriggerDDL(existing), GetTriggerCreateSql(existing)) << "a new trigger has no transaction";
    existing.IsNew = false;
    existing.OldName = "old";
    // IsTemp is not set, so the name is qualified with Temp as with any other schema, in the drop
    // as well as in the create statement.
    existing.DatabaseName = "Temp";
    EXPECT_EQ(GetTriggerDDL(existing), "Begin Transaction;\r\nDrop Trigger If Exists Temp.[old];\r\n" +
                                           GetTriggerCreateSql(existing) + "\r\nCommit Transaction;");
    existing.VirtualMode = true;
    EXPECT_EQ(GetTriggerDDL(existing), GetTriggerCreateSql(existing));
}

TEST(ObjectDdl, TriggerItemsTakeTheSchema) {
    // An item holds the name, the stored text and whether the trigger is temporary.
    const TTriggerItem stored{"a", "CREATE TRIGGER a INSTEAD OF DELETE ON v BEGIN SELECT 1; END", false};
    const TTriggerItem temp{"b", "CREATE TEMP TRIGGER b AFTER INSERT ON t BEGIN SELECT 2; END", true};
    // Without an alias the texts pass through unchanged; each one only gets a semicolon and a line
    // break.
    EXPECT_EQ(GetTriggerItemsSql({stored, temp}, ""), stored.Sql + ";\r\n" + temp.Sql + ";\r\n");
    const QString aliased = GetTriggerItemsSql({stored, temp}, "aux");
    EXPECT_TRUE(aliased.startsWith("CREATE TRIGGER aux.")) << aliased.toStdString();
    EXPECT_TRUE(aliased.endsWith(temp.Sql + ";\r\n")) << "a temporary trigger keeps its text";

    // A dialog's trigger is qualified already: the alias takes the place of main.
    const TTriggerItem made{"d", "Create  Trigger MAIN.[d] INSTEAD OF DELETE On [v] \r\nbegin select 1; end;",
                            false};
    // The item already ended with a semicolon and one more is appended, hence the two. Everything
    // except the schema name, even the double blank, stays as written.
    EXPECT_EQ(GetTriggerItemsSql({made}, "aux"),
              "Create  Trigger aux.[d] INSTEAD OF DELETE On [v] \r\nbegin select 1; end;;\r\n");

    // Unqualified, the trigger would land in main: refused.
    const TTriggerItem broken{"c", "CREATE TRIGGER c INSTEAD OF DELETE ON v BEGIN SELECT @@@; END", false};
    // One item that cannot be qualified fails the whole call, even though the item before it is
    // fine.
    EXPECT_THROW(GetTriggerItemsSql({stored, broken}, "aux"), ETableDesignError);
    // With no alias there is no schema to insert, so the same text is accepted as it stands.
    EXPECT_NO_THROW(GetTriggerItemsSql({broken}, ""));
}

TEST(ObjectDdl, ViewStatements) {
    struct Case {
        const char* what;
        TViewDesign design;
        QString expected;
    };
    auto view = [](const QString& columns, bool temp, const QString& schema) {
        TViewDesign design;
        design.Name = "v";
        design.ColNames = columns;
        design.IsTemp = temp;
        design.DatabaseName = schema;
        // The blanks around the query are there to be trimmed; in the results the semicolon
        // follows the 2 directly.
        design.SelectSql = " select 1, 2 ";
        return design;
    };
    // Without column names their empty place leaves two blanks before As. The column text is split
    // at blanks and commas and each part is quoted, so the last row turns into eight odd column
    // names and no second statement.
    const Case cases[] = {
        {"column names", view("a,b", false, ""), "Create  View MAIN.[v] ([a],[b]) As select 1, 2;"},
        {"no column names", view("", false, ""), "Create  View MAIN.[v]  As select 1, 2;"},
        {"a temporary view of main is not qualified", view("", true, ""),
         "Create Temp View [v]  As select 1, 2;"},
        {"nor one of temp", view("", true, "Temp"), "Create Temp View [v]  As select 1, 2;"},
        {"an attached database", view("a", false, "aux"), "Create  View aux.[v] ([a]) As select 1, 2;"},
        {"names that need quotes", view("\"first name\",x", false, ""),
         "Create  View MAIN.[v] ([first name],[x]) As select 1, 2;"},
        {"text that would end the list stays a name", view("a) as select 1; drop table t; --", false, ""),
         "Create  View MAIN.[v] ([a)],[as],[select],[1;],[drop],[table],[t;],[--]) As select 1, 2;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetViewCreateSql(c.design), c.expected) << c.what;

    // The way back from names to editable text: only names with a blank or comma get quotes here,
    // so the text can be split into the same names again.
    EXPECT_EQ(ViewColNamesText({"first name", "x", "a,b"}), "\"first name\",x,\"a,b\"");

    TViewDesign existing = view("", false, "");
    existing.IsNew = false;
    existing.OldName = "v";
    // Dropping a view also drops its triggers in SQLite, so their text is run again after the view
    // is created and before the commit. It already ends in a line break, and none is added.
    existing.TriggersSql = "CREATE TRIGGER a INSTEAD OF DELETE ON v BEGIN SELECT 1; END;\r\n";
    EXPECT_EQ(GetViewDDL(existing), "Begin Transaction;\r\nDrop View If Exists MAIN.[v];\r\n"
                                    "Create  View MAIN.[v]  As select 1, 2;\r\n"
                                    "CREATE TRIGGER a INSTEAD OF DELETE ON v BEGIN SELECT 1; END;\r\n"
                                    "Commit Transaction;");
    EXPECT_EQ(GetViewDDL(view("", false, "")),
              "Begin Transaction;\r\nCreate  View MAIN.[v]  As select 1, 2;\r\nCommit Transaction;");
}

TEST(ObjectDdl, VirtualTableStatements) {
    // The outer parentheses are taken off here because GetVirtualDDL puts its own around the
    // arguments.
    TVirtualDesign design{"ft", "fts4", VirtualArgumentsText("(a, b)"), ""};
    EXPECT_EQ(design.Arguments, "a, b");
    EXPECT_EQ(
        GetVirtualDDL(design),
        "Begin Transaction;\r\nCreate Virtual Table MAIN.[ft] Using fts4(a, b);\r\nCommit Transaction;");
    design.DatabaseName = "aux";
    // A plain module name such as fts4 is written bare; this one needs brackets so that its
    // parenthesis does not open the argument list.
    design.ModuleName = "my(module";
    EXPECT_EQ(GetVirtualDDL(design), "Begin Transaction;\r\nCreate Virtual Table aux.[ft] Using "
                                     "[my(module](a, b);\r\nCommit Transaction;");
    // A virtual table cannot be created without a module, so a blank name throws instead of giving
    // a broken script.
    design.ModuleName = " ";
    EXPECT_THROW(GetVirtualDDL(design), ETableDesignError);
}

// The scripts as the engine of the program's version runs them.
TEST(ObjectDdl, ScriptsRunOnTheEngine) {
    QTemporaryDir dir;
    const QString path = dir.filePath("o.db");
    // Column x is there for the index condition and for the trigger's update.
    ASSERT_TRUE(testsupport::RunShellOk(path, "CREATE TABLE t(a, b, x);"));

    TIndexDesign index = Index("ix", "t", {{"a", "NOCASE", "DESC"}, {"b", "", ""}});
    index.Unique = true;
    index.Where = "where x > 0";
    ASSERT_TRUE(testsupport::RunShellOk(path, GetIndexDDL(index)));

    TViewDesign view;
    view.Name = "tv";
    // A temporary view lives only as long as its connection, so the query that looks for it has to
    // run in the same shell call as the script.
    view.IsTemp = true;
    view.ColNames = "\"first name\",n";
    view.SelectSql = "select a, b from t";
    // Starts at a value that fails the check if the shell never reports an exit code.
    int exitCode = -1;
    const QString answer =
        testsupport::RunShell(path, GetViewDDL(view) + "\nselect name from sqlite_temp_master;", &exitCode);
    EXPECT_EQ(exitCode, 0) << answer.toStdString();
    // Only the query may print anything; the script itself has to stay silent.
    EXPECT_EQ(answer, "tv");

    TTriggerDesign trigger = Trigger("tr", "t");
    trigger.DatabaseEvent = schema::deUpdateOf;
    trigger.Columns = {"a", "b"};
    trigger.Statement = "begin update t set x = x + 1; end";
    ASSERT_TRUE(testsupport::RunShellOk(path, GetTriggerDDL(trigger)));

    // The view tv is absent because it was temporary and vanished with its connection. The index,
    // table and trigger were committed to the file by separate runs.
    EXPECT_EQ(testsupport::RunShell(path, "select type, name from sqlite_master order by name;"),
              "index|ix\ntable|t\ntrigger|tr");
}

} // namespace
