// The schema walker through its entry routines, on trees of the real parser:
// statement kinds, script splitting, the models of CREATE statements and the
// CREATE rewriter.
#include "parser/schemawalker.h"
#include "parser/sqlparse.h"
// After the runtime's headers: QtCore's keyword macros (emit) would change them.
#include "parser/parserutils.h"

#include <gtest/gtest.h>

using namespace schema;

namespace {

// The text becomes UTF-8 in a std::string, so that a comparison with a literal of the tables
// compares contents and a failed check prints readable text.
std::string S(const QString& text) {
    return text.toStdString();
}

std::string Join(const TStringListRef& list) {
    return list ? S(list->join(u'|')) : std::string("<none>");
}

// "name type size precision [constraints]" of a column.
std::string Describe(const TColumnDef& c) {
    // The type stands in quotes so that a missing one stays visible: a column declared as just "a"
    // reads a '' -1 -1. The -1 is what the model gives for a size or precision that was not
    // declared as a usable integer.
    std::string out = S(c.ColumnName()) + " '" + S(c.ColumnType()) + "' " + std::to_string(c.TypeSize()) +
                      " " + std::to_string(c.TypePrecision());
    // Constraints are printed in the order the model holds them, so an expected string checks
    // their number and order too. "a UNSIGNED BIG INT NOT NULL" ends in one [1], and a column
    // without constraints ends after the precision.
    for (int i = 0; i < c.ConstraintCount(); ++i) {
        const auto k = c.Constraint(i);
        // The kind is printed as its ordinal, and so are order and conflict below. Renumbering one
        // of these enums therefore changes the expected strings of the Columns test.
        out += " [" + std::to_string(k->ConstraintType());
        // From here on a field is printed only when it differs from its empty value. A field that
        // the walker sets without need then shows up as extra text and fails the comparison,
        // without each expected string having to list the unset ones.
        if (!k->Name().isEmpty()) out += " name=" + S(k->Name());
        if (k->Order() != soNone) out += " order=" + std::to_string(k->Order());
        if (k->Conflict() != caNone) out += " conflict=" + std::to_string(k->Conflict());
        if (k->AutoIncre()) out += " autoinc";
        if (!k->Expression().isEmpty()) out += " expr=" + S(k->Expression());
        if (!k->Value().isEmpty()) out += " value=" + S(k->Value());
        if (!k->Collate().isEmpty()) out += " collate=" + S(k->Collate());
        out += "]";
    }
    return out;
}

std::string Describe(const TForeignKeyDef& fk) {
    return Join(fk.IdxList()) + " -> " + S(fk.Parent()) + "(" + Join(fk.ParentIdxList()) +
           ") del=" + std::to_string(fk.OnDelete()) + " upd=" + std::to_string(fk.OnUpdate()) +
           (fk.Deferred() ? " deferred" : "");
}

// The first statement decides the kind: "BEGIN; INSERT INTO t DEFAULT VALUES" is a transaction and
// "DELETE FROM t; DROP TABLE t" a delete. sstUnknown has two sources, statements that parse but
// have no kind of their own, such as REINDEX, and text that does not parse, such as "DELET FROM t"
// or the empty string. Callers cannot tell the two apart by the kind alone.
TEST(StatementKind, OfEveryStatement) {
    const struct {
        const char* sql;
        TSQliteSqlType kind;
    } cases[] = {
        {"EXPLAIN DELETE FROM t", sstExplain},
        {"PRAGMA cache_size = 100", sstPragmaSetting},
        {"PRAGMA cache_size(100)", sstPragma},
        {"PRAGMA cache_size", sstPragma},
        {"PRAGMA main.cache_size", sstPragma},
        {"ALTER TABLE t RENAME TO u", sstRenameTable},
        {"ALTER TABLE t ADD COLUMN c INTEGER REFERENCES p(x)", sstUnknown},
        {"REINDEX", sstUnknown},
        {"ANALYZE main", sstUnknown},
        {"CREATE VIRTUAL TABLE v USING fts4(x)", sstCreateTable},
        {"CREATE TABLE t (a)", sstCreateTable},
        {"CREATE INDEX i ON t (a)", sstCreateIndex},
        {"ROLLBACK TO SAVEPOINT s", sstTransaction},
        {"RELEASE s", sstTransaction},
        {"END", sstTransaction},
        {"BEGIN; INSERT INTO t DEFAULT VALUES", sstTransaction},
        {"DETACH DATABASE d", sstDetach},
        {"ATTACH 'x.db' AS x", sstAttach},
        {"VACUUM", sstVacuum},
        {"VACUUM main", sstVacuum},
        {"DROP TABLE IF EXISTS main.t", sstDropTable},
        {"DROP VIEW v", sstDropView},
        {"DROP TRIGGER tr", sstDropTrigger},
        {"DROP INDEX i", sstDropIndex},
        {"INSERT INTO t DEFAULT VALUES", sstInsert},
        {"UPDATE t SET a = 1 WHERE b = 2", sstUpdate},
        {"DELETE FROM t WHERE a = 1", sstDelete},
        {"DELETE FROM t; DROP TABLE t", sstDelete},
        {"EXPLAIN QUERY PLAN SELECT 1", sstExplain},
        {"SELECT 1; DROP TABLE t", sstSelect},
        {"WITH c AS (SELECT 1) SELECT * FROM c", sstSelect},
        {"INSERT INTO t SELECT * FROM u", sstInsert},
        {"CREATE TABLE t AS SELECT 1", sstCreateTable},
        // The engine's wider forms keep their kinds.
        {"UPDATE t SET (a, b) = (1, 2) ORDER BY a LIMIT 1", sstUpdate},
        {"DELETE FROM t ORDER BY a LIMIT 1", sstDelete},
        {"VALUES (1), (2)", sstSelect},
        {"WITH with AS (SELECT 1) SELECT with FROM with", sstSelect},
        {"CREATE TABLE t (a, PRIMARY KEY (a) UNIQUE (a) CONSTRAINT c) WITHOUT ROWID", sstCreateTable},
        {"CREATE VIRTUAL TABLE v USING m()", sstCreateTable},
        {"CREATE TABLE t (a) WITHOUT x", sstUnknown},
        {"CREATE VIEW v AS SELECT 1", sstCreateView},
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END", sstCreateTrigger},
        {"DELET FROM t", sstUnknown},
        {"", sstUnknown},
    };
    // EXPECT and not ASSERT, so one wrong kind does not hide the cases after it; the streamed text
    // names the statement that failed.
    for (const auto& c : cases)
        EXPECT_EQ(GetStatementKind(QString::fromUtf8(c.sql)), c.kind) << c.sql;
}

TEST(SplitSqlScript, StatementsAsWritten) {
    const struct {
        const char* sql;
        const char* statements; // joined with "|"
    } cases[] = {
        {"DELETE FROM t ; DELETE FROM u;", "DELETE FROM t|DELETE FROM u"},
        {"DELETE FROM t;;-- note\n DELETE /* keep */ FROM u;", "DELETE FROM t|DELETE /* keep */ FROM u"},
        {"SELECT 1;;-- note\nSELECT /* keep */ 2;", "SELECT 1|SELECT /* keep */ 2"},
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; SELECT 2; END; SELECT 3",
         "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; SELECT 2; END|SELECT 3"},
        {"/* before */ DROP TABLE t /* after */ ;\n", "DROP TABLE t"},
        {"DROP TABLE t\n  ;VACUUM", "DROP TABLE t|VACUUM"},
        {"CREATE TABLE t (\n  a,\n  b)", "CREATE TABLE t (\n  a,\n  b)"},
        {"EXPLAIN DELETE FROM t", "EXPLAIN DELETE FROM t"},
        {"  ; -- only\n /* comments */ ;", ""},
    };
    for (const auto& c : cases) {
        // The start values differ from the -1 expected below, so the test proves that a successful
        // split writes both positions itself.
        int col = 0, row = 0;
        QString hint = QStringLiteral("untouched");
        TStringListRef list;
        ASSERT_TRUE(SplitSqlScript(QString::fromUtf8(c.sql), col, row, hint, list))
            << c.sql << " " << S(hint);
        EXPECT_EQ(Join(list), c.statements) << c.sql;
        EXPECT_EQ(col, -1);
        EXPECT_EQ(row, -1);
    }
}

// Errors are reported with positions counted from 1. DELET stands on the second line behind two
// blanks, which gives row 2 and column 3.
TEST(SplitSqlScript, FirstSyntaxErrorAndNoList) {
    int col = 0, row = 0;
    QString hint;
    TStringListRef list;
    EXPECT_FALSE(SplitSqlScript(QStringLiteral("DELETE FROM t;\n  DELET FROM u;"), col, row, hint, list));
    // The first statement is valid, yet the list stays null: a failed split hands over nothing,
    // not the statements found before the error.
    EXPECT_FALSE(list);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 3);
    EXPECT_FALSE(hint.isEmpty());

    // A character that starts no token fails the split too.
    EXPECT_FALSE(SplitSqlScript(QStringLiteral("DELETE FROM t; \x01"), col, row, hint, list));
    EXPECT_FALSE(list);
}

// Names come back without their quoting and with their schema: [my table] gives my table, "q""t"
// gives q"t with the doubled quote folded into one, and main.t1 stays whole. TEMP and TEMPORARY
// set the same flag, and the case of WITHOUT ROWID does not matter.
TEST(ParseTableDef, TableHead) {
    const struct {
        const char* sql;
        const char* name;
        bool temp, withoutRowId;
    } cases[] = {
        {"CREATE TEMP TABLE main.t1 (a)", "main.t1", true, false},
        {"CREATE TABLE [my table] (a)", "my table", false, false},
        {"CREATE TABLE IF NOT EXISTS \"q\"\"t\" (a)", "q\"t", false, false},
        {"CREATE TEMPORARY TABLE t (a PRIMARY KEY) WITHOUT ROWID", "t", true, true},
        {"CREATE TABLE t (a PRIMARY KEY) without rowid", "t", false, true},
    };
    for (const auto& c : cases) {
        const auto table = ParseTableDef(QString::fromUtf8(c.sql));
        // The result is null when the text gives no table, so the case has to end here before the
        // pointer is used.
        ASSERT_TRUE(table) << c.sql;
        EXPECT_EQ(S(table->TableName()), c.name) << c.sql;
        EXPECT_EQ(table->IsTemp(), c.temp) << c.sql;
        EXPECT_EQ(table->WithoutRowId(), c.withoutRowId) << c.sql;
    }
    // The text is a valid statement that GetStatementKind calls sstCreateTable, but it declares no
    // columns to build a model from. A known kind therefore does not promise a model, and callers
    // have to test the result.
    EXPECT_FALSE(ParseTableDef(QStringLiteral("CREATE TABLE t AS SELECT 1")));
    EXPECT_FALSE(ParseTableDef(QStringLiteral("CREATE TABLE t (a,)")));
    EXPECT_FALSE(ParseTableDef(QStringLiteral("CREATE VIEW v AS SELECT 1")));
    // A null string must be answered with a null result just like text that fails to parse.
    EXPECT_FALSE(ParseTableDef(QString()));
}

// Ordinals: ctNull 0, ctNotNull 1, ctPrimary 2, ctUnique 3, ctCheck 4,
// ctDefault 5, ctCollate 6, ctDefer 7, ctForeign 8.
TEST(ParseTableDef, Columns) {
    // The size limits are tested at both ends of a 32-bit integer: 2147483647 and -2147483648 are
    // taken as sizes. Outside that range, or with a fraction as in NUMERIC(10.5), the parentheses
    // stay in the type text as written and both numbers remain -1, so nothing of the declaration
    // is lost.
    const struct {
        const char* column;
        // Written for Describe above. A reference with a DEFERRABLE clause shows as two
        // constraints, [8] and [7], and the explicit NULL of a column shows as [0]. A default
        // keeps its quotes or parentheses, as in value=(1 + 2), while a check loses its outer
        // parentheses and the blanks next to them.
        const char* model;
    } cases[] = {
        {"a", "a '' -1 -1"},
        {"a VARCHAR(10)", "a 'VARCHAR' 10 -1"},
        {"a DECIMAL(10, -2)", "a 'DECIMAL' 10 -2"},
        {"a INT(+5)", "a 'INT' 5 -1"},
        {"a UNSIGNED BIG INT NOT NULL", "a 'UNSIGNED BIG INT' -1 -1 [1]"},
        {"[a b] \"x y\"", "a b 'x y' -1 -1"},
        // Sizes that are no 32-bit integer keep the declared type whole.
        {"a NUMERIC(10.5)", "a 'NUMERIC(10.5)' -1 -1"},
        {"a DECIMAL( 10 , 99999999999 ) NULL", "a 'DECIMAL( 10 , 99999999999 )' -1 -1 [0]"},
        {"a INT(2147483647)", "a 'INT' 2147483647 -1"},
        {"a INT(-2147483648)", "a 'INT' -2147483648 -1"},
        {"a INTEGER PRIMARY KEY DESC ON CONFLICT REPLACE AUTOINCREMENT",
         "a 'INTEGER' -1 -1 [2 order=2 conflict=5 autoinc]"},
        {"a DEFAULT -1", "a '' -1 -1 [5 value=-1]"},
        {"a DEFAULT 'x y'", "a '' -1 -1 [5 value='x y']"},
        {"a DEFAULT (1 + 2)", "a '' -1 -1 [5 value=(1 + 2)]"},
        {"a CHECK(  a /* c */ > 0 )", "a '' -1 -1 [4 expr=a /* c */ > 0]"},
        {"a CONSTRAINT [nn] NOT NULL ON CONFLICT IGNORE UNIQUE ON CONFLICT ROLLBACK",
         "a '' -1 -1 [1 name=nn conflict=4] [3 conflict=1]"},
        {"a COLLATE \"NOCASE\"", "a '' -1 -1 [6 collate=NOCASE]"},
        {"b REFERENCES p(x) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED", "b '' -1 -1 [8] [7]"},
        // The engine's wider forms: a name alone names nothing; a sign
        // before CURRENT_TIME.
        {"a CONSTRAINT alone", "a '' -1 -1"},
        {"a CONSTRAINT x CONSTRAINT y NOT NULL CONSTRAINT z", "a '' -1 -1 [1 name=y]"},
        {"a DEFAULT -CURRENT_TIME", "a '' -1 -1 [5 value=-CURRENT_TIME]"},
        {"without with", "without 'with' -1 -1"},
    };
    for (const auto& c : cases) {
        // Each column text is wrapped into a table of its own, so a case describes one column and
        // nothing else can change the model.
        const QString sql = QStringLiteral("CREATE TABLE t (%1)").arg(QString::fromUtf8(c.column));
        const auto table = ParseTableDef(sql);
        ASSERT_TRUE(table) << c.column;
        // The count is checked first because Column(0) is dereferenced next. It also catches a
        // text that was read as several columns, for example at the comma of DECIMAL(10, -2).
        ASSERT_EQ(table->ColCount(), 1) << c.column;
        EXPECT_EQ(Describe(*table->Column(0)), c.model) << c.column;
    }
}

// A key may come from a column or from a table constraint, and both end up in the same list. The
// parent table keeps the quoting of the text, as in b -> [p](x), while the column names on both
// sides lose theirs. Of two REFERENCES on one column the last wins, giving a single key to p2(y).
TEST(ParseTableDef, ForeignKeys) {
    const struct {
        const char* body;
        // The word deferred is expected only where DEFERRABLE INITIALLY DEFERRED follows the
        // REFERENCES clause it belongs to. With NOT in front, or written before REFERENCES, the
        // key stays undeferred.
        const char* keys; // one line per foreign key
    } cases[] = {
        {"b REFERENCES p(x) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED",
         "b -> p(x) del=4 upd=0 deferred\n"},
        {"[b] REFERENCES [p]", "b -> [p](<none>) del=0 upd=0\n"},
        {"b, FOREIGN KEY ([b]) REFERENCES [p]([x])", "b -> [p](x) del=0 upd=0\n"},
        {"b REFERENCES p1 REFERENCES p2(y)", "b -> p2(y) del=0 upd=0\n"},
        {"b REFERENCES p NOT DEFERRABLE INITIALLY DEFERRED", "b -> p(<none>) del=0 upd=0\n"},
        {"b DEFERRABLE INITIALLY DEFERRED REFERENCES p", "b -> p(<none>) del=0 upd=0\n"},
        {"b REFERENCES p ON UPDATE SET NULL ON DELETE SET DEFAULT MATCH full",
         "b -> p(<none>) del=3 upd=2\n"},
        {"b REFERENCES p ON DELETE RESTRICT ON UPDATE NO ACTION", "b -> p(<none>) del=1 upd=0\n"},
        // The engine accepts ON INSERT and ignores it.
        {"b REFERENCES p ON INSERT CASCADE ON DELETE CASCADE", "b -> p(<none>) del=4 upd=0\n"},
        {"a, b, FOREIGN KEY (a, b) REFERENCES q (x, y) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED, c "
         "REFERENCES r",
         ""}, // not valid: table constraints follow the columns
        {"a REFERENCES r, b, FOREIGN KEY (a, b) REFERENCES q (x, y) ON UPDATE CASCADE DEFERRABLE INITIALLY "
         "DEFERRED",
         "a -> r(<none>) del=0 upd=0\na|b -> q(x|y) del=0 upd=4 deferred\n"},
    };
    for (const auto& c : cases) {
        const auto table =
            ParseTableDef(QStringLiteral("CREATE TABLE t (%1)").arg(QString::fromUtf8(c.body)));
        // An empty keys string means that the table must be refused. A valid table without foreign
        // keys can therefore not be written as a case here.
        if (!*c.keys) {
            EXPECT_FALSE(table) << c.body;
            continue;
        }
        ASSERT_TRUE(table) << c.body;
        std::string keys;
        // All keys are joined into one text, so a missing, surplus or reordered key fails the
        // comparison. In the last case the column's own key to r comes before the table
        // constraint's key to q.
        for (int i = 0; i < table->ForeignKeyCount(); ++i)
            keys += Describe(*table->ForeignKey(i)) + "\n";
        EXPECT_EQ(keys, c.keys) << c.body;
    }
}

TEST(ParseTableDef, TableConstraints) {
    const auto table = ParseTableDef(
        // Constraints with or without commas between them; a name alone
        // (x, last) constrains nothing and gives no constraint.
        QStringLiteral("CREATE TABLE t (a, b, CONSTRAINT pk PRIMARY KEY (a, [b]) ON CONFLICT FAIL, "
                       "UNIQUE (b) ON CONFLICT ABORT CONSTRAINT c CHECK ( a <> b ), "
                       "CONSTRAINT x CONSTRAINT \"y\" PRIMARY KEY (a) FOREIGN KEY (a) REFERENCES p, "
                       "CONSTRAINT last, CHECK (b))"));
    ASSERT_TRUE(table);
    // Six constraints come from eight CONSTRAINT or constraint parts: x is replaced by the later
    // name y, and last stands alone and yields nothing. The count must hold before the loop
    // indexes up to 5.
    ASSERT_EQ(table->ConstraintCount(), 6);
    const struct {
        TConstraintType type;
        const char* name;
        const char* columns;
        TConflictAlgorithm conflict;
        const char* expression;
    } expected[] = {
        {ctPrimary, "pk", "a|b", caFail, ""},       {ctUnique, "", "b", caAbort, ""},
        {ctCheck, "c", "<none>", caNone, "a <> b"}, {ctPrimary, "y", "a", caNone, ""},
        {ctForeign, "", "<none>", caNone, ""},      {ctCheck, "", "<none>", caNone, "b"},
    };
    // Order counts here: expected[i] belongs to the i-th constraint as written, whether or not a
    // comma stands before it.
    for (int i = 0; i < 6; ++i) {
        const auto k = table->Constraint(i);
        EXPECT_EQ(k->ConstraintType(), expected[i].type) << i;
        EXPECT_EQ(S(k->Name()), expected[i].name) << i;
        EXPECT_EQ(Join(k->ColList()), expected[i].columns) << i;
        EXPECT_EQ(k->Conflict(), expected[i].conflict) << i;
        EXPECT_EQ(S(k->Expression()), expected[i].expression) << i;
    }
    // The foreign key is counted twice over, once among the six constraints and once in the list
    // of foreign keys. Code that walks both lists meets it in each.
    EXPECT_EQ(table->ForeignKeyCount(), 1);
}

// The name keeps its schema, main.ix, while quotes around a column name are dropped. A written ASC
// gives soAsc and no order gives soNone, so a writer of the model can reproduce what the user
// typed although both sort alike.
TEST(ParseIndexDef, Index) {
    const auto index = ParseIndexDef(
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS main.ix ON t (a COLLATE NOCASE DESC, \"b\" ASC, c) "
                       "WHERE a > 0"));
    ASSERT_TRUE(index);
    EXPECT_EQ(S(index->IndexName()), "main.ix");
    EXPECT_EQ(S(index->TableName()), "t");
    EXPECT_TRUE(index->IsUnique());
    // The condition includes its keyword, so it can be appended to a statement as it is; an index
    // without a condition gives an empty string.
    EXPECT_EQ(S(index->Where()), "WHERE a > 0");
    ASSERT_EQ(index->ColCount(), 3);
    const struct {
        const char* column;
        const char* collate;
        TSortOrder order;
    } columns[] = {{"a", "NOCASE", soDesc}, {"b", "", soAsc}, {"c", "", soNone}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(S(index->Column(i)->Column()), columns[i].column);
        EXPECT_EQ(S(index->Column(i)->Collate()), columns[i].collate);
        EXPECT_EQ(index->Column(i)->Order(), columns[i].order);
    }
    const auto plain = ParseIndexDef(QStringLiteral("CREATE INDEX [i] ON [t] (a)"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(S(plain->IndexName()), "i");
    EXPECT_EQ(S(plain->TableName()), "t");
    EXPECT_FALSE(plain->IsUnique());
    EXPECT_TRUE(plain->Where().isEmpty());
    // An index without its column list is no valid statement and gives no model.
    EXPECT_FALSE(ParseIndexDef(QStringLiteral("CREATE INDEX i ON t")));
}

// Keys of PRIMARY KEY and UNIQUE with collations, sort orders and
// expressions: ColList names each key, Keys carries the rest.
TEST(ParseTableDef, KeysWithOrderCollationAndExpression) {
    // ColList and Keys describe the same keys at two levels of detail. (a DESC, [b] COLLATE
    // "NOCASE" ASC) gives the list a|b and the keys a//2/ and b/NOCASE/1/, where 1 is ascending
    // and 2 descending. A parenthesised (a) counts as an expression: its column is empty, and
    // ColList names it by its text, "(a)".
    const auto table = ParseTableDef(QStringLiteral(
        "CREATE TABLE t (a, b, PRIMARY KEY (a DESC, [b] COLLATE \"NOCASE\" ASC), UNIQUE ((a)), "
        "UNIQUE (a, b), CHECK (a))"));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->ConstraintCount(), 4);
    const struct {
        const char* columns;
        const char* keys; // column/collation/order/expression of each key
        bool details;
    } expected[] = {
        {"a|b", "a//2/ b/NOCASE/1/ ", true},
        {"(a)", "//0/(a) ", true},
        {"a|b", "a//0/ b//0/ ", false},
        {"<none>", "", false},
    };
    for (int i = 0; i < 4; ++i) {
        const auto k = table->Constraint(i);
        EXPECT_EQ(Join(k->ColList()), expected[i].columns) << i;
        std::string keys;
        // A check has no keys, and Keys may then be null. The empty text of this case accepts a
        // null list as well as an empty one.
        if (k->Keys())
            for (const auto& key : *k->Keys())
                keys += S(key->Column()) + "/" + S(key->Collate()) + "/" + std::to_string(key->Order()) +
                        "/" + S(key->Expression()) + " ";
        EXPECT_EQ(keys, expected[i].keys) << i;
        // Details exist as soon as one key has a collation, an order or an expression. The plain
        // UNIQUE (a, b) has keys but no details, so its column list alone says everything.
        EXPECT_EQ(k->HasKeyDetails(), expected[i].details) << i;
    }
}

// A COLLATE behind an expression stays part of the expression text and leaves Collate empty, as in
// "lower(a) COLLATE nocase"; behind a bare column name it is split off, as with d and binary. The
// sort order is split off in both cases.
TEST(ParseIndexDef, ExpressionColumns) {
    const auto index = ParseIndexDef(
        QStringLiteral("CREATE INDEX ix ON t (lower(a) COLLATE nocase DESC, a + b, (c), d COLLATE binary)"));
    ASSERT_TRUE(index);
    ASSERT_EQ(index->ColCount(), 4);
    const struct {
        const char* column;
        const char* collate;
        TSortOrder order;
        const char* expression;
    } columns[] = {{"", "", soDesc, "lower(a) COLLATE nocase"},
                   {"", "", soNone, "a + b"},
                   {"", "", soNone, "(c)"},
                   {"d", "binary", soNone, ""}};
    for (int i = 0; i < 4; ++i) {
        const auto c = index->Column(i);
        EXPECT_EQ(S(c->Column()), columns[i].column) << i;
        EXPECT_EQ(S(c->Collate()), columns[i].collate) << i;
        EXPECT_EQ(c->Order(), columns[i].order) << i;
        EXPECT_EQ(S(c->Expression()), columns[i].expression) << i;
        // An entry with an expected expression must report itself as one. The bare column d, with
        // a collation but no expression, must not.
        EXPECT_EQ(c->IsExpression(), *columns[i].expression != 0) << i;
    }
}

// The module's arguments are kept as one text, with the parentheses and the blanks inside them,
// because their meaning belongs to the module. Without arguments the text is empty, and a closing
// semicolon does not become part of the module name.
TEST(ParseVirtualDef, Virtual) {
    const auto vtab =
        ParseVirtualDef(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS [v] USING fts4( content, "
                                       "tokenize=porter )"));
    ASSERT_TRUE(vtab);
    EXPECT_EQ(S(vtab->VirtualName()), "v");
    EXPECT_EQ(S(vtab->Extension()), "fts4");
    EXPECT_EQ(S(vtab->VtabList()), "( content, tokenize=porter )");
    const auto bare = ParseVirtualDef(QStringLiteral("CREATE VIRTUAL TABLE main.v USING \"m\";"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(S(bare->VirtualName()), "main.v");
    EXPECT_EQ(S(bare->Extension()), "m");
    EXPECT_TRUE(bare->VtabList().isEmpty());
}

// The query is cut out of the text as written, from WITH or SELECT to its last token, so the
// closing semicolon is not in it.
TEST(ParseViewDef, View) {
    const auto view =
        ParseViewDef(QStringLiteral("CREATE TEMP VIEW v(x, [y]) AS WITH c AS (SELECT 1) SELECT * FROM c"));
    ASSERT_TRUE(view);
    EXPECT_EQ(S(view->ViewName()), "v");
    EXPECT_TRUE(view->IsTemp());
    EXPECT_EQ(Join(view->ColNames()), "x|y");
    EXPECT_EQ(S(view->SelectSql()), "WITH c AS (SELECT 1) SELECT * FROM c");
    const auto plain =
        ParseViewDef(QStringLiteral("CREATE VIEW main.\"v w\" AS SELECT a FROM t UNION SELECT b FROM u;"));
    ASSERT_TRUE(plain);
    // The quotes of a qualified name stay, so main."v w" comes back as typed. The column names in
    // the test above lose their brackets.
    EXPECT_EQ(S(plain->ViewName()), "main.\"v w\"");
    EXPECT_FALSE(plain->IsTemp());
    // A view without a column list has a null list, not an empty one, so callers must test it
    // before they read it.
    EXPECT_FALSE(plain->ColNames());
    EXPECT_EQ(S(plain->SelectSql()), "SELECT a FROM t UNION SELECT b FROM u");
}

// UPDATE with a column list is the event deUpdateOf, and the columns are then available through
// Column; a plain UPDATE below is deUpdate with no columns. The action is one piece of text that
// begins at WHEN if there is a condition, and at BEGIN otherwise.
TEST(ParseTriggerDef, Trigger) {
    const auto trigger = ParseTriggerDef(QStringLiteral(
        "CREATE TRIGGER tr AFTER UPDATE OF a, [b] ON t FOR EACH ROW WHEN new.a > 0 BEGIN SELECT 1; END"));
    ASSERT_TRUE(trigger);
    EXPECT_EQ(S(trigger->TriggerName()), "tr");
    EXPECT_EQ(trigger->TriggerEvent(), teAfter);
    EXPECT_EQ(trigger->DatabaseEvent(), deUpdateOf);
    ASSERT_EQ(trigger->ColCount(), 2);
    EXPECT_EQ(S(trigger->Column(0)), "a");
    EXPECT_EQ(S(trigger->Column(1)), "b");
    EXPECT_TRUE(trigger->ForEachRow());
    EXPECT_EQ(S(trigger->TableViewName()), "t");
    EXPECT_EQ(S(trigger->TriggerAction()), "WHEN new.a > 0 BEGIN SELECT 1; END");

    // The cases share what a short trigger leaves out: no columns, no FOR EACH ROW and no
    // condition. Where no timing is written, the model says teNone and does not fill in a default.
    const struct {
        const char* sql;
        TTriggerEvent timing;
        TDatabaseEvent event;
    } cases[] = {
        {"CREATE TEMP TRIGGER tr DELETE ON t BEGIN SELECT 1; END", teNone, deDelete},
        {"CREATE TRIGGER tr BEFORE INSERT ON t BEGIN SELECT 1; END", teBefore, deInsert},
        {"CREATE TRIGGER tr INSTEAD OF UPDATE ON v BEGIN SELECT 1; END", teInstead, deUpdate},
    };
    for (const auto& c : cases) {
        const auto t = ParseTriggerDef(QString::fromUtf8(c.sql));
        ASSERT_TRUE(t) << c.sql;
        EXPECT_EQ(t->TriggerEvent(), c.timing) << c.sql;
        EXPECT_EQ(t->DatabaseEvent(), c.event) << c.sql;
        EXPECT_EQ(t->ColCount(), 0) << c.sql;
        EXPECT_FALSE(t->ForEachRow()) << c.sql;
        EXPECT_EQ(S(t->TriggerAction()), "BEGIN SELECT 1; END") << c.sql;
    }
}

// The result says whether the statement now has the clause, not whether the text changed: a text
// that already has IF NOT EXISTS gives true and stays as it is. In a script of two statements the
// first alone is rewritten. The two blanks after EXISTS are part of the expected text.
TEST(AddIfNotExists, Rewrites) {
    const struct {
        const char* sql;
        const char* result; // nullptr: refused, text unchanged
    } cases[] = {
        {"CREATE TABLE t (a)", "CREATE TABLE IF NOT EXISTS  t (a)"},
        {"create temp table t(a)", "create temp table IF NOT EXISTS  t(a)"},
        {"CREATE UNIQUE INDEX i ON t (a)", "CREATE UNIQUE INDEX IF NOT EXISTS  i ON t (a)"},
        {"CREATE TEMPORARY VIEW v AS SELECT 1", "CREATE TEMPORARY VIEW IF NOT EXISTS  v AS SELECT 1"},
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END",
         "CREATE TRIGGER IF NOT EXISTS  tr AFTER INSERT ON t BEGIN SELECT 1; END"},
        {"CREATE /* c */ TABLE t (a)", "CREATE /* c */ TABLE IF NOT EXISTS  t (a)"},
        {"CREATE TABLE IF NOT EXISTS t (a)", "CREATE TABLE IF NOT EXISTS t (a)"},
        {"CREATE TABLE t (a); CREATE TABLE u (b)", "CREATE TABLE IF NOT EXISTS  t (a); CREATE TABLE u (b)"},
        {"CREATE VIRTUAL TABLE v USING m", nullptr},
        {"CREATE TEMP INDEX i ON t (a)", nullptr},
        {"CREAT TABLE t (a)", nullptr},
        {"DROP TABLE t", nullptr},
        {"", nullptr},
        {"CREATE TABLE t (a) \x01", nullptr},
    };
    for (const auto& c : cases) {
        // The call rewrites its argument in place, so each case works on its own copy.
        QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(AddIfNotExists(sql), c.result != nullptr) << c.sql;
        // A refusal must leave the text exactly as it was, so a caller can go on using it after
        // false.
        EXPECT_EQ(S(sql), c.result ? c.result : c.sql) << c.sql;
    }
}

// An existing schema name is replaced and a missing one added: main.i and i both become aux.i, and
// the quoting of the object's own name stays. The alias is quoted where it needs it, in brackets
// for "my db" or the keyword select, and in double quotes for a]b, since a bracket cannot stand
// inside brackets.
TEST(ApplySchemaAlias, Rewrites) {
    const struct {
        const char* alias;
        const char* sql;
        const char* result; // nullptr: refused, text unchanged
    } cases[] = {
        {"aux", "CREATE INDEX i ON t(a)", "CREATE INDEX aux.i ON t(a)"},
        {"aux", "CREATE INDEX main.i ON t(a)", "CREATE INDEX aux.i ON t(a)"},
        {"aux", "CREATE UNIQUE INDEX \"i\" ON t(a)", "CREATE UNIQUE INDEX aux.\"i\" ON t(a)"},
        {"aux", "CREATE INDEX IF NOT EXISTS i ON t(a)", "CREATE INDEX IF NOT EXISTS aux.i ON t(a)"},
        {"aux", "CREATE TRIGGER main.tr AFTER INSERT ON t BEGIN DELETE FROM u; END",
         "CREATE TRIGGER aux.tr AFTER INSERT ON t BEGIN DELETE FROM u; END"},
        {"aux", "CREATE TEMP TRIGGER [tr] AFTER INSERT ON t BEGIN DELETE FROM u; END",
         "CREATE TEMP TRIGGER aux.[tr] AFTER INSERT ON t BEGIN DELETE FROM u; END"},
        {"my db", "CREATE INDEX i ON t(a)", "CREATE INDEX [my db].i ON t(a)"},
        {"a]b", "CREATE INDEX i ON t(a)", "CREATE INDEX \"a]b\".i ON t(a)"},
        {"select", "CREATE INDEX i ON t(a)", "CREATE INDEX [select].i ON t(a)"},
        // Every index and trigger of the text; a trigger's body and its CASE
        // ... END do not end the statement early.
        {"aux",
         "CREATE INDEX i ON t(a);\nCREATE TRIGGER tr AFTER UPDATE ON t BEGIN UPDATE u SET x = CASE WHEN 1 "
         "THEN 2 "
         "END; DELETE FROM u; END;\nCREATE UNIQUE INDEX main.j ON t(b);\n",
         "CREATE INDEX aux.i ON t(a);\nCREATE TRIGGER aux.tr AFTER UPDATE ON t BEGIN UPDATE u SET x = CASE "
         "WHEN "
         "1 THEN 2 END; DELETE FROM u; END;\nCREATE UNIQUE INDEX aux.j ON t(b);\n"},
        {"aux", "CREATE TABLE t (a)", nullptr},
        {"aux", "CREATE TEMP TABLE t (a)", nullptr},
        {"aux", "CREATE INDEX", nullptr},
        {"", "CREATE INDEX i ON t(a)", nullptr},
    };
    for (const auto& c : cases) {
        QString sql = QString::fromUtf8(c.sql);
        // False is expected where there is nothing to qualify: a CREATE TABLE, an index without a
        // name, or an empty alias. As with AddIfNotExists, the text must then be unchanged.
        EXPECT_EQ(ApplySchemaAlias(QString::fromUtf8(c.alias), sql), c.result != nullptr) << c.sql;
        EXPECT_EQ(S(sql), c.result ? c.result : c.sql) << c.sql;
    }
}

// A tree of another shape than the rule expects is a counted walk error and
// gives no result, never a partial one.
TEST(SchemaWalker, TreeOfAnotherShapeIsACountedError) {
    sqlparse::TSqlParse parse(u"CREATE INDEX i ON t (a)");
    // Parsing starts at the rule for CREATE INDEX and not at a whole statement, so the root of the
    // tree is that rule's own node. This is what makes it the wrong shape for two of the walkers
    // below.
    const auto tree = parse.Run(&sqlparse::TSqliteParser::create_index_stmt);
    ASSERT_TRUE(tree);
    const recognizer::Ref<recognizer::ITokenStream> tokens(&parse.tokens());
    {
        // Each attempt gets a walker of its own, so an error count starts from zero and cannot
        // carry over from the attempt before.
        sqlparse::TSchema walker(tokens);
        EXPECT_FALSE(walker.create_table_stmt(tree));
        EXPECT_EQ(walker.ErrorCount(), 1);
        EXPECT_FALSE(walker.LastError().isEmpty());
    }
    {
        // sql_stmt returns a kind and has no null to give, so its failure shows as sstUnknown.
        // That value also stands for valid statements without a kind; the error count tells the
        // two apart.
        sqlparse::TSchema walker(tokens);
        EXPECT_EQ(walker.sql_stmt(tree), sstUnknown);
        EXPECT_EQ(walker.ErrorCount(), 1);
    }
    {
        // The matching rule accepts the same tree without an error, which shows that the failures
        // above come from the choice of rule and not from the tree.
        sqlparse::TSchema walker(tokens);
        EXPECT_TRUE(walker.create_index_stmt(tree));
        EXPECT_EQ(walker.ErrorCount(), 0);
    }
}

} // namespace
