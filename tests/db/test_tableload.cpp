// Filling a table design from stored CREATE statements: names fully
// dequoted, types as declared, the last constraint of each kind, table
// constraints and foreign keys; indexes and triggers read from a real file.
#include "components/bksqlite3db.h"
#include "db/tabledesign.h"

#include "support/testsupport.h"

#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// FillTableDesign writes into a design passed by reference and throws ETableDesignError for text
// it refuses. The tests that use this helper expect their text to parse, so an exception here
// fails them.
TTableDesign Filled(const QString& sql) {
    TTableDesign design;
    FillTableDesign(sql, design);
    return design;
}

TEST(TableLoad, Columns) {
    struct Case {
        const char* sql;
        TOldColumnDef expected; // of the first column
    };
    // The first two fields are the current name and the name the column had when it was loaded. A
    // column filled from a statement has both equal.
    auto column = [](const QString& name, const QString& type, const QString& length = QString(),
                     const QString& precision = QString(), TColumnConstraintInfo info = {}) {
        return TOldColumnDef{name, name, type, length, precision, info};
    };
    // Expected for a column with two PRIMARY KEY clauses. The second replaces the first as a
    // whole: DESC and REPLACE win over ASC and FAIL, and the AUTOINCREMENT of the first clause is
    // not carried over.
    TColumnConstraintInfo lastKey;
    lastKey.bPrimaryKey = true;
    lastKey.PkOrder = "DESC";
    lastKey.PkConflict = "Replace";
    // Conflict words come back with one capital, so ROLLBACK becomes Rollback. The default keeps
    // its SQL quoting ('it''s' stays as written), while the collation loses its brackets and the
    // CHECK expression its outer parentheses.
    TColumnConstraintInfo every;
    every.bNotNull = true;
    every.NotNullConflict = "Rollback";
    every.bUnique = true;
    every.UniqueConflict = "Abort";
    every.DefaultValue = "'it''s'";
    every.CollateName = "NOCASE";
    every.CheckExpr = "length(a) > 2";
    TColumnConstraintInfo autoKey;
    autoKey.bPrimaryKey = true;
    autoKey.bAutoIncrement = true;
    const Case cases[] = {
        {"CREATE TABLE t(a decimal(10,2))", column("a", "decimal", "10", "2")},
        {"CREATE TABLE t(a text)", column("a", "text")},
        {"CREATE TABLE t(a)", column("a", "")},
        {"CREATE TABLE t([NVARCHAR col] [NVARCHAR](160))", column("NVARCHAR col", "NVARCHAR", "160")},
        {"CREATE TABLE t(\"a\"\"b\" unsigned big int)", column("a\"b", "unsigned big int")},
        {"CREATE TABLE t(`x]y` int)", column("x]y", "int")},
        {"CREATE TABLE t(a int PRIMARY KEY ASC ON CONFLICT FAIL AUTOINCREMENT PRIMARY KEY DESC ON CONFLICT "
         "REPLACE)",
         column("a", "int", "", "", lastKey)},
        {"CREATE TABLE t(a INTEGER PRIMARY KEY AUTOINCREMENT)", column("a", "INTEGER", "", "", autoKey)},
        {"CREATE TABLE t(a text NOT NULL ON CONFLICT ROLLBACK UNIQUE ON CONFLICT ABORT DEFAULT 'it''s' "
         "COLLATE [NOCASE] CHECK(length(a) > 2))",
         column("a", "text", "", "", every)},
    };
    for (const Case& c : cases) {
        const TTableDesign design = Filled(c.sql);
        ASSERT_FALSE(design.Columns.empty()) << c.sql;
        EXPECT_EQ(design.Columns.front(), c.expected) << c.sql;
    }
}

TEST(TableLoad, TableLevelParts) {
    const TTableDesign design =
        Filled("CREATE TEMP TABLE \"my \"\"t\"\"\"(a int REFERENCES [Par ent](x) ON DELETE CASCADE, b, c,"
               " CONSTRAINT pk PRIMARY KEY ([b], \"c\") ON CONFLICT IGNORE,"
               " CONSTRAINT [u 1] UNIQUE (a, b) ON CONFLICT ROLLBACK, UNIQUE (c),"
               " CHECK (a > 0), CONSTRAINT \"ck\" CHECK (b <> c),"
               " FOREIGN KEY (\"b\", c) REFERENCES \"p\"\"q\" ([x y], z) ON UPDATE SET NULL"
               " DEFERRABLE INITIALLY DEFERRED,"
               " FOREIGN KEY (c) REFERENCES p2) WITHOUT ROWID");
    EXPECT_EQ(design.TableName, "my \"t\"");
    // Unlike TableName, the old name is held already quoted for use in SQL; within brackets the
    // inner double quotes need no doubling.
    EXPECT_EQ(design.OldTableName, "[my \"t\"]");
    EXPECT_TRUE(design.WithoutRowId);
    EXPECT_EQ(design.PrimaryKeys, QStringList({"b", "c"}));
    EXPECT_EQ(design.PkConflict, "Ignore");
    EXPECT_EQ(design.PkName, "pk");
    // Each entry is name, columns and conflict clause, in the order of the text. What the text
    // leaves out is an empty string.
    const std::vector<TUniqueConstraintDef> uniques{{"u 1", {"a", "b"}, "Rollback"}, {"", {"c"}, ""}};
    EXPECT_EQ(design.Uniques, uniques);
    const std::vector<TCheckConstraintDef> checks{{"", "a > 0"}, {"ck", "b <> c"}};
    EXPECT_EQ(design.Checks, checks);
    // The fields are child columns, parent, parent columns, ON DELETE, ON UPDATE, deferred, name,
    // and whether the key is a table constraint. A missing action is filled in as NO ACTION; a
    // parent without a column list, like p2, gives an empty list.
    const std::vector<TForeignKeyRow> keys{
        {{"a"}, "Par ent", {"x"}, "CASCADE", "NO ACTION", false, "", false},
        {{"b", "c"}, "p\"q", {"x y", "z"}, "NO ACTION", "SET NULL", true, "", true},
        {{"c"}, "p2", {}, "NO ACTION", "NO ACTION", false, "", true},
    };
    EXPECT_EQ(design.ForeignKeys, keys);
    EXPECT_EQ(design.ColumnNames(), QStringList({"a", "b", "c"}));
}

// An unclosed column list, a view, an empty text and a plain SELECT end the same way: an exception
// whose message closes with the SQL itself.
TEST(TableLoad, TextsThatDoNotParseAreRefused) {
    for (const char* sql : {"CREATE TABLE t(a int", "CREATE VIEW v AS SELECT 1", "", "SELECT 1"}) {
        TTableDesign design;
        try {
            FillTableDesign(sql, design);
            ADD_FAILURE() << sql;
        } catch (const ETableDesignError& error) {
            EXPECT_EQ(error.Message(),
                      "ERROR:can not parse following sql correctly , please report the bug to "
                      "brannock corp.\nSQL:\n" +
                          QString::fromUtf8(sql));
        }
    }
}

TEST(TableLoad, WhatTheDesignCannotCarryIsRefusedByName) {
    // Each is a table the engine takes; a rebuild from the design would
    // lose part of it, so the designer does not open it.
    struct {
        const char* sql;
        const char* message;
    } cases[] = {
        {"CREATE TABLE t(a CHECK (a > 0) CHECK (a < 9), b)",
         "The table designer cannot keep the column a: it has more than one CHECK constraint."},
        {"CREATE TABLE t(a REFERENCES p(x) REFERENCES q(y))",
         "The table designer cannot keep the column a: it has more than one REFERENCES clause."},
        // The engine refuses an expression in a table's key, and so does the
        // parser: such a text never reaches the design half-read.
        {"CREATE TABLE t(a, b, UNIQUE (a, lower(b)))",
         "ERROR:can not parse following sql correctly , please report the bug to brannock corp.\n"
         "SQL:\nCREATE TABLE t(a, b, UNIQUE (a, lower(b)))"},
    };
    for (const auto& c : cases) {
        TTableDesign design;
        try {
            FillTableDesign(c.sql, design);
            ADD_FAILURE() << c.sql;
        } catch (const ETableDesignError& error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(c.message)) << c.sql;
        }
    }
}

// The column a and the table each declare a primary key, which the engine would reject. The text
// is only parsed here, never run, so one statement can put a name on each kind of constraint.
TEST(TableLoad, NamesAndPlacesOfConstraints) {
    const TTableDesign design = Filled(
        "CREATE TABLE t(id INTEGER, a CONSTRAINT [a pk] PRIMARY KEY CONSTRAINT a_u UNIQUE CONSTRAINT "
        "\"a\"\"nn\" "
        "NOT NULL CONSTRAINT a_d DEFAULT 1 CONSTRAINT a_c COLLATE NOCASE CONSTRAINT a_ck CHECK (a > 0) "
        "CONSTRAINT a_fk REFERENCES p, b REFERENCES q, CONSTRAINT t_pk PRIMARY KEY (id AUTOINCREMENT), "
        "CONSTRAINT t_fk FOREIGN KEY (b) REFERENCES r, FOREIGN KEY (a, b) REFERENCES s)");
    // The order is primary key, unique, not null, default, collation, check. The name a_fk is not
    // among them because it is kept on the row of the foreign key.
    const TColumnConstraintNames names{"a pk", "a_u", "a\"nn", "a_d", "a_c", "a_ck"};
    ASSERT_EQ(design.Columns.size(), 3u);
    EXPECT_EQ(design.Columns[1].Constraint.Names, names);
    EXPECT_EQ(design.Columns[2].Constraint.Names, TColumnConstraintNames());
    EXPECT_EQ(design.PkName, "t_pk");
    EXPECT_TRUE(design.PkAutoIncrement);
    ASSERT_EQ(design.ForeignKeys.size(), 4u);
    // Keys written in columns come first, in column order, then the table constraints as written.
    // The flag tells the two apart even where there is no name.
    const std::pair<QString, bool> places[] = {{"a_fk", false}, {"", false}, {"t_fk", true}, {"", true}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(design.ForeignKeys[i].Name, places[i].first) << i;
        EXPECT_EQ(design.ForeignKeys[i].TableConstraint, places[i].second) << i;
    }
}

// The shell makes the file and fDb then opens it, so the loader reads what the engine really
// stored. The triggers cover another table (tr2), the same table in other letters (tr3) and a
// temporary one (tt).
class TableLoadDb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fDir.isValid());
        fPath = fDir.path() + "/load.db";
        ASSERT_TRUE(testsupport::RunShellOk(
            fPath, "CREATE TABLE [t 1](a int UNIQUE, b text, c);"
                   "CREATE INDEX [ix b] ON [t 1](b, c);"
                   "CREATE TABLE other(x);"
                   "CREATE TRIGGER tr1 AFTER INSERT ON [t 1] BEGIN SELECT 1; END;"
                   "CREATE TRIGGER tr2 AFTER INSERT ON other BEGIN SELECT 2; END;"
                   "CREATE TRIGGER tr3 BEFORE DELETE ON \"T 1\" BEGIN SELECT 3; END;"));
        fDb.SetDatabase(fPath);
        fDb.SetConnected(true);
        // A temporary trigger lives only on the connection that creates it, so it cannot be part
        // of the shell script above.
        fDb.SQLite3_ExecSQL("CREATE TEMP TRIGGER tt AFTER UPDATE ON [t 1] BEGIN SELECT 4; END");
    }
    QTemporaryDir fDir;
    QString fPath;
    TBkSqlite3DB fDb;
};

TEST_F(TableLoadDb, IndexesAndTriggers) {
    const TTableDesign design = LoadTableDesign(fDb.GetSQL("t 1", "table"), fDb, QString());
    EXPECT_FALSE(design.IsNew);
    EXPECT_FALSE(design.IsTemp);
    ASSERT_EQ(design.Indices.size(), 2u);
    // The index behind a UNIQUE constraint has no stored statement, hence the empty text and the
    // true flag that marks it as automatic.
    EXPECT_EQ(design.Indices[0],
              (TOldIndexDef{"sqlite_autoindex_t 1_1", "sqlite_autoindex_t 1_1", "", {"a"}, true}));
    EXPECT_EQ(design.Indices[1],
              (TOldIndexDef{"ix b", "ix b", "CREATE INDEX [ix b] ON [t 1](b, c)", {"b", "c"}, false}));
    // tr2 is absent because it belongs to other. tr3 is found although it writes the table as "T
    // 1", since the engine's names ignore case. The last field marks a temporary trigger.
    const std::vector<TTriggerItem> triggers{
        {"tr1", "CREATE TRIGGER tr1 AFTER INSERT ON [t 1] BEGIN SELECT 1; END", false},
        {"tr3", "CREATE TRIGGER tr3 BEFORE DELETE ON \"T 1\" BEGIN SELECT 3; END", false},
        {"tt", "CREATE TRIGGER tt AFTER UPDATE ON [t 1] BEGIN SELECT 4; END", true},
    };
    EXPECT_EQ(design.Triggers, triggers);
    EXPECT_EQ(LoadTriggers(true, fDb, QString(), "t 1").size(), 1u);
}

// An index on an expression has no column name to show, so the text of the expression stands in
// for it. DESC is left out of Columns but stays in szSql, so the order is not lost.
TEST_F(TableLoadDb, ExpressionIndexesShowTheirExpressions) {
    fDb.SQLite3_ExecSQL("CREATE INDEX [ix e] ON [t 1](lower(b) COLLATE NOCASE DESC, c, a + 1)");
    const std::vector<TOldIndexDef> indices = LoadIndices(fDb, QString(), "t 1");
    const auto e = std::find_if(indices.begin(), indices.end(),
                                [](const TOldIndexDef& index) { return index.szIndexName == "ix e"; });
    ASSERT_NE(e, indices.end());
    EXPECT_EQ(e->Columns, QStringList({"lower(b) COLLATE NOCASE", "c", "a + 1"}));
    EXPECT_EQ(e->szSql, "CREATE INDEX [ix e] ON [t 1](lower(b) COLLATE NOCASE DESC, c, a + 1)");
}

TEST_F(TableLoadDb, AFailingTriggerQueryFailsTheOpening) {
    EXPECT_THROW(LoadTriggers(fDb, "nosuchschema", "t 1"), ETableDesignError);
    // The CREATE text comes from main and parses, so what fails is the reading from the unknown
    // schema.
    EXPECT_THROW(LoadTableDesign(fDb.GetSQL("t 1", "table"), fDb, "nosuchschema"), ETableDesignError);
}

// Blank text means a new table here, whereas FillTableDesign refuses an empty text. The schema
// name Temp is enough to mark the design as temporary.
TEST_F(TableLoadDb, EmptyTextGivesANewDesign) {
    const TTableDesign design = LoadTableDesign("  ", fDb, "Temp");
    EXPECT_TRUE(design.IsNew);
    EXPECT_TRUE(design.IsTemp);
    EXPECT_TRUE(design.Columns.empty());
}

} // namespace
