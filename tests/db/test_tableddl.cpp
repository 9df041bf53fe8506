// The table designer's SQL, exact, from designs built by hand: column
// clauses, table constraints, foreign keys, the CREATE statement, the copy
// statement and the scripts; every name quoted, types checked, hostile names
// and words refused or quoted.
#include "db/tableddl.h"

#include <gtest/gtest.h>

// Googletest finds this printer through the namespace of QString, which is the global one, so the
// declaration has to stand outside the unnamed namespace. With it, a failed comparison can show
// the text.
void PrintTo(const QString& text, std::ostream* os);

namespace {

// Only the name and the type are set. An empty type is a valid column, and the remaining fields
// keep their defaults.
TOldColumnDef Column(const QString& name, const QString& type = QString()) {
    TOldColumnDef column;
    column.szColName = name;
    column.szType = type;
    return column;
}

// The design counts as a new table unless a test clears IsNew; tests about editing also supply
// OldDDL.
TTableDesign Design(const QString& name, std::vector<TOldColumnDef> columns) {
    TTableDesign design;
    design.TableName = name;
    design.Columns = std::move(columns);
    return design;
}

TEST(TableDdl, ColumnDefinitions) {
    struct Case {
        const char* what;
        TOldColumnDef column;
        QString expected;
    };
    // Changes a copy and returns it, so each case is one expression. The change gets the
    // constraint and the column as separate references and names only the one it needs.
    auto with = [](TOldColumnDef column, auto change) {
        change(column.Constraint, column);
        return column;
    };
    const Case cases[] = {
        {"name and type", Column("a", "integer"), "[a] integer"},
        {"no type leaves the blank", Column("a"), "[a] "},
        {"length", with(Column("b", "varchar"), [](auto&, auto& c) { c.szLength = "20"; }),
         "[b] varchar(20)"},
        {"length and precision",
         with(Column("p", "decimal"),
              [](auto&, auto& c) {
                  // The two parts make one argument list, (10,2). A precision without a length, as
                  // in the next case, is left out.
                  c.szLength = "10";
                  c.szPrecision = "2";
              }),
         "[p] decimal(10,2)"},
        {"precision alone is ignored",
         with(Column("p", "decimal"), [](auto&, auto& c) { c.szPrecision = "2"; }), "[p] decimal"},
        {"words of a type", Column("u", "unsigned big int"), "[u] unsigned big int"},
        {"primary key in full",
         with(Column("a", "integer"),
              [](auto& k, auto&) {
                  // The order is fixed by the syntax: direction, then conflict clause, then
                  // AUTOINCREMENT.
                  k.bPrimaryKey = true;
                  k.PkOrder = "DESC";
                  k.PkConflict = "Rollback";
                  k.bAutoIncrement = true;
              }),
         "[a] integer PRIMARY KEY DESC ON CONFLICT Rollback AUTOINCREMENT"},
        {"unique, not null, default, collate, check in this order",
         with(Column("b", "text"),
              [](auto& k, auto&) {
                  // Set in another order than written: UNIQUE comes before NOT NULL in the text
                  // whatever the order of the assignments. The default and the check are copied as
                  // expressions, while the collation is quoted as a name.
                  k.bNotNull = true;
                  k.NotNullConflict = "Fail";
                  k.bUnique = true;
                  k.UniqueConflict = "Ignore";
                  k.DefaultValue = "'x'";
                  k.CollateName = "NOCASE";
                  k.CheckExpr = "length(b) > 1";
              }),
         "[b] text UNIQUE ON CONFLICT Ignore NOT NULL ON CONFLICT Fail DEFAULT 'x' COLLATE [NOCASE] "
         "CHECK(length(b) > 1)"},
        {"name trimmed and quoted", Column("  first name ", "text"), "[first name] text"},
        {"a bracket in the name", Column("a]b", "text"), "\"a]b\" text"},
        {"a double quote in a bracketed name", Column("[x\"y]", "text"), "\"[x\"\"y]\" text"},
    };
    // A column definition ends with a line break, which is added here once instead of in each
    // expected text. The design has no foreign keys, so no REFERENCES clause can follow.
    for (const Case& c : cases) {
        const TTableDesign design = Design("t", {c.column});
        EXPECT_EQ(GetColumnSql(design, c.column), c.expected + "\r\n") << c.what;
    }
}

TEST(TableDdl, TypesAndWordsAreChecked) {
    // Text that is no type name, number or offered word never reaches a statement.
    auto refused = [](auto change) {
        // Starts from a column that would be accepted, so the one change made is the reason for
        // the refusal.
        TOldColumnDef column = Column("a", "int");
        change(column);
        const TTableDesign design = Design("t", {column});
        EXPECT_THROW(GetColumnSql(design, column), ETableDesignError) << column.szType.toStdString();
    };
    refused([](auto& c) { c.szType = "int); DROP TABLE t2; --"; });
    refused([](auto& c) { c.szType = "[NVARCHAR]"; });
    refused([](auto& c) { c.szLength = "1) CHECK(0"; });
    // The length is valid here, so the precision gets written and must be what is refused.
    refused([](auto& c) {
        c.szLength = "10";
        c.szPrecision = "2)";
    });
    // The flag is set along with the word, because the conflict word belongs to the NOT NULL
    // clause. The same goes for the primary key and its direction below.
    refused([](auto& c) {
        c.Constraint.bNotNull = true;
        c.Constraint.NotNullConflict = "Abort; DROP TABLE x";
    });
    refused([](auto& c) {
        c.Constraint.bPrimaryKey = true;
        c.Constraint.PkOrder = "ASC, x";
    });
    // Arguments the declaration kept in the name (not whole numbers) pass.
    EXPECT_EQ(GetColumnTypeSql(Column("a", "DECIMAL(10.5)")), "DECIMAL(10.5)");
    EXPECT_EQ(GetColumnTypeSql(Column("a", "NUMERIC(10, 2)")), "NUMERIC(10, 2)");
    // A signed whole number is accepted as a length and written with its sign.
    TOldColumnDef negative = Column("a", "int");
    negative.szLength = "-5";
    EXPECT_EQ(GetColumnTypeSql(negative), "int(-5)");

    // The row gives the columns, the parent table, the parent's columns, then the delete and
    // update actions. The bad text is in the delete action.
    TForeignKeyRow row{{"a"}, "p", {}, "CASCADE; DROP TABLE p", "", false, "", false};
    EXPECT_THROW(GetReferencesSql(row), ETableDesignError);
    TTableDesign design = Design("t", {Column("a")});
    // A key column is needed for this check, as a design without keys gets an empty clause.
    design.PrimaryKeys = {"a"};
    design.PkConflict = "nope";
    EXPECT_THROW(GetPrimaryKeySql(design), ETableDesignError);
}

TEST(TableDdl, ReferencesClauses) {
    struct Case {
        TForeignKeyRow row;
        QString expected;
    };
    // Without parent columns the parentheses are left out too. The parent name is trimmed, and the
    // actions are written only when given, NO ACTION included. A name with a closing bracket is
    // put in double quotes, because brackets could not hold it.
    const Case cases[] = {
        {{{"a"}, "p", {"x"}, "", "", false, "", false}, " REFERENCES [p] ([x])"},
        {{{"a"}, " p ", {}, "", "", false, "", false}, " REFERENCES [p] "},
        {{{"a"}, "p", {"x", "y z"}, "CASCADE", "SET NULL", true, "", false},
         " REFERENCES [p] ([x],[y z]) On Delete CASCADE On Update SET NULL DEFERRABLE INITIALLY DEFERRED "},
        {{{"a"}, "p]q", {"x"}, "NO ACTION", "", false, "", false},
         " REFERENCES \"p]q\" ([x]) On Delete NO ACTION"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetReferencesSql(c.row), c.expected);
}

TEST(TableDdl, TableConstraints) {
    TTableDesign design = Design("t", {Column("a", "int"), Column("b", "int")});
    // No key columns means no clause at all, not an empty pair of parentheses.
    EXPECT_EQ(GetPrimaryKeySql(design), "");
    design.PrimaryKeys = {"a", "b"};
    EXPECT_EQ(GetPrimaryKeySql(design), ", Primary Key([a],[b])");
    design.PkConflict = "Replace";
    EXPECT_EQ(GetPrimaryKeySql(design), ", Primary Key([a],[b]) ON CONFLICT Replace");

    // The second row has no columns and is skipped in spite of its conflict word. An unnamed row
    // gets no CONSTRAINT part, and the conflict word keeps the case it was given in.
    design.Uniques = {{"", {"a", "b"}, ""}, {"", {}, "Ignore"}, {"u1", {"b"}, "IGNORE"}};
    EXPECT_EQ(GetUniqueSql(design),
              " , UNIQUE([a],[b])\r\n , CONSTRAINT [u1] UNIQUE([b]) ON CONFLICT IGNORE\r\n");

    // The third row has a name but only blanks as its expression, so nothing is written for it.
    // The other expressions are trimmed.
    design.Checks = {{"", " a > 0 "}, {"c1", "b < a"}, {"skipped", "  "}};
    EXPECT_EQ(GetCheckSql(design), " , CHECK(a > 0)\r\n , CONSTRAINT [c1] CHECK(b < a)\r\n");

    // Only the first row is written as a table constraint: the second has a single column and goes
    // with that column's definition, and the third names no parent table.
    design.ForeignKeys = {{{"a", "b"}, "p", {"x", "y"}, "", "", false, "", false},
                          {{"a"}, "q", {"z"}, "", "", false, "", false},
                          {{"a", "b"}, "", {"x", "y"}, "", "", false, "", false}};
    EXPECT_EQ(GetForeignSql(design), " , FOREIGN KEY ([a],[b])  REFERENCES [p] ([x],[y]) \r\n");
    // A single-column row reaches the statement only through its column.
    design.ForeignKeys.push_back({{"gone"}, "r", {}, "", "", false, "", false});
    // The design has no column called gone, so no column definition can carry this reference and
    // the table r is not mentioned.
    EXPECT_FALSE(GetCreateSql(design, false).contains("[r]"));
}

TEST(TableDdl, ColumnReferencesTakeTheLastRowOfTheColumn) {
    TTableDesign design = Design("t", {Column("a", "int")});
    EXPECT_EQ(GetColumnReferences(design, "a"), "");
    // Both rows belong to column a, since names are compared without regard to case, and the later
    // one wins.
    design.ForeignKeys = {{{"A"}, "p", {"x"}, "", "", false, "", false},
                          {{"a"}, "q", {}, "", "", false, "", false}};
    EXPECT_EQ(GetColumnReferences(design, "a"), " REFERENCES [q] ");
    // A row without a table ends the walk.
    design.ForeignKeys.insert(design.ForeignKeys.begin() + 1, {{"a"}, "", {}, "", "", false, "", false});
    // The rows now lead to p, to no table, and to q. The walk stops at the second, so q is never
    // reached and the match found before it, p, is the result.
    EXPECT_EQ(GetColumnReferences(design, "a"), " REFERENCES [p] ([x])");
    EXPECT_EQ(GetColumnSql(design, design.Columns[0]), "[a] int REFERENCES [p] ([x])\r\n");
}

TEST(TableDdl, CreateStatements) {
    TOldColumnDef a = Column("a", "integer");
    a.Constraint.bPrimaryKey = true;
    a.Constraint.bAutoIncrement = true;
    TOldColumnDef b = Column("b", "text");
    b.Constraint.bNotNull = true;
    b.Constraint.DefaultValue = "'x'";
    // The column without a name is left out of the statement, along with its comma.
    TTableDesign design = Design("t", {a, b, Column("")});
    // The second blank after Create stands where TEMP would be written.
    EXPECT_EQ(GetCreateSql(design, false), "Create  TABLE MAIN.[t](\r\n"
                                           "[a] integer PRIMARY KEY AUTOINCREMENT\r\n"
                                           ",[b] text NOT NULL DEFAULT 'x'\r\n"
                                           "   \r\n"
                                           ") ;");

    TTableDesign temp = Design("t", {Column("a", "int")});
    // IsTemp changes two places, the word TEMP and the schema name, and WithoutRowId adds the
    // words after the closing parenthesis.
    temp.IsTemp = true;
    temp.WithoutRowId = true;
    temp.PrimaryKeys = {"a"};
    EXPECT_EQ(GetCreateSql(temp, false), "Create TEMP TABLE temp.[t](\r\n"
                                         "[a] int\r\n"
                                         ", Primary Key([a])   \r\n"
                                         ") Without Rowid;");

    TTableDesign attached = Design("odd name", {Column("a", "int")});
    attached.DatabaseName = "other db";
    // With true, a temporary name is drawn, stored in the design and written in the place of the
    // table's own name, so RandomName can be read only after this call.
    const QString sql = GetCreateSql(attached, true);
    EXPECT_TRUE(attached.RandomName.startsWith("Temp_"));
    EXPECT_EQ(sql, "Create  TABLE [other db].[" + attached.RandomName + "](\r\n[a] int\r\n   \r\n) ;");
}

TEST(TableDdl, CopyPairsColumnsByOldNames) {
    TTableDesign design = Design("t", {Column("a", "integer"), Column("c", "int"), Column("new", "int")});
    design.Columns[0].Constraint.bPrimaryKey = true;
    design.IsNew = false;
    design.OldDDL = "CREATE TABLE t(a integer primary key, b int)";
    // The old names make the pairs: a stays a, and c takes its values from b. The column new has
    // no old name and is left out, so the copy gives it no value.
    design.Columns[0].szOldColName = "a";
    design.Columns[1].szOldColName = "b";
    // The copy statement uses the name already in the design and does not draw one. No rowid is
    // copied here, because the integer primary key a already carries it.
    design.RandomName = "Temp_7";
    EXPECT_EQ(GetCopySql(design),
              "Insert Or Abort Into MAIN.[Temp_7] ([a],[c]) \r\n Select [a],[b] From MAIN.[t];");
}

TEST(TableDdl, RowidTravelsOnlyBetweenTablesWithoutAnAlias) {
    struct Case {
        const char* oldDdl;
        std::vector<TOldColumnDef> columns;
        QString expected;
    };
    // Builds a key column on the new side; the old side of each case is given by its DDL.
    auto keyed = [](const QString& type, const QString& order = QString()) {
        TOldColumnDef id = Column("id", type);
        id.Constraint.bPrimaryKey = true;
        id.Constraint.PkOrder = order;
        return id;
    };
    // The rowid is copied by name only if neither table has an integer primary key standing for it
    // and both have a rowid. A name used by a column is passed over, so rowid and _rowid_ lead to
    // oid. In the last case the new design uses only rowid, so it is the old table's columns that
    // leave no name free.
    const Case cases[] = {
        {"CREATE TABLE t(id int, v)", {Column("id", "int")}, "rowid"},
        {"CREATE TABLE t(id INTEGER PRIMARY KEY, v)", {Column("id", "int")}, ""},
        {"CREATE TABLE t(id int, v)", {keyed("INTEGER")}, ""},
        // A descending key column is no alias; a typed length is none either.
        {"CREATE TABLE t(id INTEGER PRIMARY KEY DESC, v)", {keyed("integer", "DESC")}, "rowid"},
        {"CREATE TABLE t(id INTEGER(8) PRIMARY KEY, v)", {keyed("int")}, "rowid"},
        {"CREATE TABLE t(id INTEGER, v, PRIMARY KEY(id))", {Column("id", "int")}, ""},
        {"CREATE TABLE t(id, v, PRIMARY KEY(id)) WITHOUT ROWID", {Column("id", "int")}, ""},
        {"CREATE TABLE t(rowid, _rowid_)", {Column("rowid"), Column("_rowid_")}, "oid"},
        {"CREATE TABLE t(rowid, _rowid_, oid)", {Column("rowid")}, ""},
    };
    for (const Case& c : cases) {
        TTableDesign design = Design("t", c.columns);
        design.IsNew = false;
        design.OldDDL = c.oldDdl;
        EXPECT_EQ(RowidCopyAlias(design), c.expected) << c.oldDdl;
    }
    TTableDesign design = Design("t", {Column("v")});
    design.IsNew = false;
    design.OldDDL = "CREATE TABLE t(v)";
    design.Columns[0].szOldColName = "v";
    design.RandomName = "Temp_1";
    // The rowid is named on both sides of the copy, so the rows keep their numbers in the new
    // table.
    EXPECT_EQ(GetCopySql(design),
              "Insert Or Abort Into MAIN.[Temp_1] (rowid,[v]) \r\n Select rowid,[v] From MAIN.[t];");
    // The old table still has a rowid, but the new one would have none to receive it.
    design.WithoutRowId = true;
    EXPECT_EQ(RowidCopyAlias(design), "");
}

TEST(TableDdl, Scripts) {
    TTableDesign design = Design("t", {Column("a", "int")});
    // The second index is marked as automatic and has no SQL. It must not appear in a script, as
    // the engine makes such indexes itself.
    design.Indices = {{"ix", "", "CREATE INDEX ix ON t(a)", {"a"}, false},
                      {"sqlite_autoindex_t_1", "sqlite_autoindex_t_1", "", {"a"}, true}};
    // The flag marks a trigger of the temp schema. One statement ends with a semicolon and the
    // other does not, yet each must have exactly one in the script.
    design.Triggers = {{"tr", "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END", false},
                       {"tt", "CREATE TRIGGER tt AFTER DELETE ON t BEGIN SELECT 2; END;", true}};
    // A new table needs no copy. The index and the triggers come after the table they refer to,
    // with the schema put before their names, and all of it runs in one transaction.
    EXPECT_EQ(GetDDL(design), "Begin Transaction;\r\n"
                              "Create  TABLE MAIN.[t](\r\n[a] int\r\n   \r\n) ;\r\n"
                              "CREATE INDEX main.ix ON t(a);\r\n"
                              "CREATE TRIGGER main.tr AFTER INSERT ON t BEGIN SELECT 1; END;\r\n"
                              "CREATE TRIGGER [temp].tt AFTER DELETE ON t BEGIN SELECT 2; END;\r\n"
                              "Commit Transaction;\r\n");

    // From here on the same design is an edit of an existing table, which is rebuilt under a
    // temporary name.
    design.IsNew = false;
    design.OldDDL = "CREATE TABLE t(a int)";
    design.Columns[0].szOldColName = "a";
    const QStringList statements = GetScriptStatements(design);
    // Read after the script is made, because making the script is what draws the temporary name.
    const QString temp = "MAIN.[" + design.RandomName + "]";
    // Nine statements: begin, create, copy, drop, rename, one index, two triggers, commit.
    ASSERT_EQ(statements.size(), 9);
    EXPECT_EQ(statements[1], "Create  TABLE " + temp + "(\r\n[a] int\r\n   \r\n) ;");
    EXPECT_EQ(statements[2],
              "Insert Or Abort Into " + temp + " (rowid,[a]) \r\n Select rowid,[a] From MAIN.[t];");
    // The copy has to come before the drop, and the rename after it, when the name t is free
    // again.
    EXPECT_EQ(statements[3], "Drop Table MAIN.[t];");
    EXPECT_EQ(statements[4], "Alter Table " + temp + " Rename To [t];");
    // The index follows the rename because dropping the old table took its indexes with it, and
    // the statement refers to t.
    EXPECT_EQ(statements[5], "CREATE INDEX main.ix ON t(a);");

    // Each script draws its own temporary table.
    const QString first = design.RandomName;
    // Called for its effect on the design alone; the script itself is not used.
    GetDDL(design);
    EXPECT_NE(design.RandomName, first);
}

TEST(TableDdl, HostileNamesStayNames) {
    // A key column whose name would end the key list and start new statements.
    const QString hostile = "x));DROP/**/TABLE/**/t2;CREATE/**/TABLE/**/zz(q/**/CHECK(1";
    // The name holds no closing bracket, so brackets are enough to keep it one name in the column
    // list, the key, the UNIQUE constraint and the foreign key.
    TTableDesign design = Design("t", {Column("x", "int"), Column(hostile, "int")});
    design.PrimaryKeys = {hostile};
    design.Uniques = {{"u, v", {"x", hostile}, ""}};
    // The parent name has both a double quote and a bracket, so it goes into double quotes with
    // its own quote doubled. The comma in a,b must not split it into two columns.
    design.ForeignKeys = {{{"x", hostile}, "p\"]", {"a,b", "c"}, "", "", false, "", false}};
    // A collation is quoted by the same rule as other names, so its bracket leads to double
    // quotes.
    design.Columns[0].Constraint.CollateName = "no]case";
    const QString h = "[" + hostile + "]";
    EXPECT_EQ(GetCreateSql(design, false),
              "Create  TABLE MAIN.[t](\r\n[x] int COLLATE \"no]case\"\r\n," + h + " int\r\n" +
                  ", Primary Key(" + h + ")  , CONSTRAINT [u, v] UNIQUE([x]," + h + ")\r\n" + "  " +
                  " , FOREIGN KEY ([x]," + h + ")  REFERENCES \"p\"\"]\" ([a,b],[c]) \r\n" + "\r\n) ;");
}

} // namespace
