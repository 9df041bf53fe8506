// The data-changing statements and the schema statements: their statement
// kinds, what they accept, and the records that ParseCreateTable,
// ParseCreateIndex, ParseCreateView, ParseCreateVirtual, ParseCreateTrigger,
// ParseAlter, ParseDrop and GetIfNotScript return.
#include "syntaxer_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace syntaxer_test;

namespace {

// One row pairs an SQL text with the SYNTAXER_KIND_ value that GetSqlType must return for it.
struct KindCase {
    const char* text;
    int kind;
};

// The kind is settled before a statement is complete: "DROP TABLE" and "CREATE INDEX ix ON"
// already have theirs, and a trigger with an empty body counts as CREATE_TRIGGER here although
// parseCreateTrigger refuses it below. With two statements in the text the later one decides, so
// the last row gives SELECT. ALTER TABLE has a kind for RENAME TO, while ADD COLUMN reports NONE.
TEST(Statements, Kinds) {
    const KindCase cases[] = {
        {"INSERT INTO t VALUES (1);", SYNTAXER_KIND_INSERT},
        {"REPLACE INTO t VALUES (1);", SYNTAXER_KIND_REPLACE},
        {"INSERT OR REPLACE INTO t VALUES (1);", SYNTAXER_KIND_INSERT},
        {"INSERT INTO t DEFAULT VALUES;", SYNTAXER_KIND_INSERT},
        {"INSERT INTO t SELECT * FROM u;", SYNTAXER_KIND_INSERT},
        {"UPDATE t SET a = 1 WHERE b IN (SELECT c FROM u);", SYNTAXER_KIND_UPDATE},
        {"DELETE FROM t WHERE a = 1;", SYNTAXER_KIND_DELETE},
        {"DELETE FROM t WHERE a IN (SELECT b FROM u);", SYNTAXER_KIND_DELETE},
        {"create table t(a)", SYNTAXER_KIND_CREATE_TABLE},
        {"create temporary table main.t(b varchar(10))", SYNTAXER_KIND_CREATE_TEMP_TABLE},
        {"create table t as select 1", SYNTAXER_KIND_CREATE_TABLE},
        {"CREATE TEMP VIEW IF NOT EXISTS main.[my v] (a, b) AS SELECT 1, 2", SYNTAXER_KIND_CREATE_TEMP_VIEW},
        {"CREATE VIEW v AS SELECT 1", SYNTAXER_KIND_CREATE_VIEW},
        {"CREATE VIRTUAL TABLE t USING m(a)", SYNTAXER_KIND_CREATE_VIRTUAL_TABLE},
        {"CREATE INDEX ix ON t (a);", SYNTAXER_KIND_CREATE_INDEX},
        {"CREATE INDEX ix ON", SYNTAXER_KIND_CREATE_INDEX},
        {"ALTER TABLE main.[old t] RENAME TO 'new t'", SYNTAXER_KIND_RENAME_TABLE},
        {"ALTER TABLE t ADD COLUMN c INTEGER NOT NULL", SYNTAXER_KIND_NONE},
        {"DROP TABLE IF EXISTS main.[t 1]", SYNTAXER_KIND_DROP_TABLE},
        {"DROP VIEW v", SYNTAXER_KIND_DROP_VIEW},
        {"DROP TRIGGER tr", SYNTAXER_KIND_DROP_TRIGGER},
        {"DROP INDEX main.ix", SYNTAXER_KIND_DROP_INDEX},
        {"DROP TABLE", SYNTAXER_KIND_DROP_TABLE},
        {"CREATE TRIGGER tr AFTER UPDATE ON t BEGIN END", SYNTAXER_KIND_CREATE_TRIGGER},
        {"CREATE TEMP TRIGGER tr AFTER UPDATE ON t BEGIN END", SYNTAXER_KIND_CREATE_TEMP_TRIGGER},
        // A statement inside a trigger action or an index's WHERE clause never
        // sets the kind of the CREATE statement around it.
        {"CREATE TEMP TRIGGER IF NOT EXISTS main.tr BEFORE UPDATE OF a, [b] ON t FOR EACH ROW WHEN x > 0 "
         "BEGIN "
         "SELECT 1; END",
         SYNTAXER_KIND_CREATE_TEMP_TRIGGER},
        {"CREATE TRIGGER tr INSTEAD OF INSERT ON v BEGIN SELECT 1; END", SYNTAXER_KIND_CREATE_TRIGGER},
        {"CREATE TRIGGER tr AFTER INSERT ON t WHEN (SELECT 1) BEGIN INSERT INTO u SELECT 2; END",
         SYNTAXER_KIND_CREATE_TRIGGER},
        {"CREATE INDEX ix ON t (a) WHERE a IN (SELECT b FROM u)", SYNTAXER_KIND_CREATE_INDEX},
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END; SELECT 2", SYNTAXER_KIND_SELECT},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the streamed text tells which row
    // failed.
    for (const KindCase& c : cases)
        EXPECT_EQ(library().GetSqlType(c.text), c.kind) << c.text;
}

struct Check {
    const char* text;
    const char* error; // first error message, or nullptr when the text is accepted
    // Counts from 1 and points at the first character of the offending token. In "INSERT t VALUES
    // (1)" the t has six letters and a space before it, so the column is 8. It is not compared
    // when error is nullptr.
    int column = 0;
};

// Runs each text through syntaxCheck and compares the first error alone; later errors in the same
// text go unnoticed. The mode picks the grammar: a script by default, or a bare BEGIN ... END body
// with SYNTAXER_CHECK_TRIGGER_ACTION.
void expectChecks(const std::vector<Check>& checks, int mode = SYNTAXER_CHECK_SCRIPT) {
    for (const Check& c : checks) {
        CheckResult r = syntaxCheck(c.text, -1, -1, mode);
        if (!c.error) {
            EXPECT_TRUE(r.errors.empty())
                << c.text << "\nfirst error: " << (r.errors.empty() ? Error{} : r.errors[0]);
            continue;
        }
        // Guards the errors[0] reads below. A fatal assertion returns from this helper, so a text
        // that is accepted by surprise also skips the remaining rows of its table, though not the
        // rest of the calling test.
        ASSERT_FALSE(r.errors.empty()) << c.text;
        EXPECT_EQ(r.errors[0].message, c.error) << c.text;
        EXPECT_EQ(r.errors[0].begin, c.column) << c.text;
    }
}

// The two rejected rows mark the edges of the grammar: ORDER BY has to come before LIMIT, and
// INSERT needs its INTO. The reverse order, "ORDER BY a LIMIT 1", is accepted on DELETE, as is a
// LIMIT without ORDER BY on UPDATE.
TEST(Statements, DataChangingStatements) {
    expectChecks({
        {"UPDATE OR IGNORE t SET a = 1;", nullptr},
        {"DELETE FROM main.t INDEXED BY i WHERE a = 1;", nullptr},
        {"UPDATE t NOT INDEXED SET a = 1, b = b + 1 WHERE c;", nullptr},
        {"INSERT INTO t(a, b) VALUES (1, 2);", nullptr},
        {"INSERT OR ROLLBACK INTO main.t SELECT 1 UNION SELECT 2;", nullptr},
        {"DELETE FROM t ORDER BY a LIMIT 1;", nullptr},
        {"INSERT INTO t VALUES (1), (2);", nullptr},
        {"WITH x(a) AS (SELECT 1) DELETE FROM t;", nullptr},
        {"UPDATE t SET a = 1 LIMIT 1", nullptr},
        {"UPDATE t SET (a, b) = (1, 2)", nullptr},
        {"DELETE FROM t LIMIT 1 ORDER BY a", "unexpected token: ORDER", 23},
        {"INSERT t VALUES (1)", "unexpected token: t", 8},
    });
}

// A trigger body takes a narrower grammar than a script. "WITH x(a) AS (SELECT 1) DELETE FROM t"
// passes in DataChangingStatements but is refused here at DELETE, and DEFAULT VALUES is refused as
// well. The last command needs its own ";" before END, so the error for the missing one sits on
// END, at column 26.
TEST(Statements, TriggerBodies) {
    expectChecks(
        {{"BEGIN INSERT INTO t DEFAULT VALUES; END", "unexpected token: DEFAULT", 21},
         {"BEGIN WITH x(a) AS (SELECT 1) DELETE FROM t; END", "unexpected token: DELETE", 31},
         {"BEGIN UPDATE x SET y = 1 END", "expecting ;, found 'END'", 26},
         {"BEGIN REPLACE INTO t SELECT 1; DELETE FROM u WHERE a; UPDATE v SET b = 2; VALUES (1); END",
          nullptr}},
        SYNTAXER_CHECK_TRIGGER_ACTION);
    // In a script a syntax error inside a body skips to the body's first ";",
    // and the rest of the body is read as statements of their own (END alone
    // is a transaction statement).
    CheckResult r = syntaxCheck("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT FROM; SELECT 1; END;");
    // One error is enough here because what follows the skipped part, "SELECT 1;" and "END;",
    // reads as two valid statements.
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].message, "unexpected token: FROM");
    r = syntaxCheck("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT FROM; x = 1; END;");
    // "x = 1" cannot begin a statement, so once the body has been broken up it adds a second error
    // of its own. The size has to be asserted before errors[1] is read.
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_EQ(r.errors[1].message, "unexpected token: x");
    // The number after "=" is the position, counted from 1, of the ";" that ends a statement. The
    // semicolons inside the body do not split the trigger: it ends at 66, right after END, and
    // "SELECT 3;" ends at 76.
    EXPECT_EQ(parseScript("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; SELECT 2; END; SELECT 3;"),
              "1=66\n1=76\n");
    // After the invalid "foo;" the trigger is no longer held together. The ";" inside its body at
    // 56 ends a piece, and the one after END at 61 ends another.
    EXPECT_EQ(parseScript("foo; CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END;"),
              "1=4\n1=56\n1=61\n");
}

// --- CREATE TABLE and column constraints -------------------------------------

ColumnConstraint constraint(std::string name, int kind, int sortOrder, int conflict, int autoIncrement,
                            std::string expression = {}, std::string value = {}, std::string collation = {}) {
    // The values are matched to the record by position. sortOrder, conflict and autoIncrement are
    // neighbouring ints, so swapping two of them would still compile and quietly change what the
    // tests expect.
    return {std::move(name),  kind,
            sortOrder,        conflict,
            autoIncrement,    std::move(expression),
            std::move(value), std::move(collation)};
}

// Wraps one column definition in "create table t(...)" and compares the constraints recorded for
// that column, in order. An empty expected list means the clause has to parse yet leave no record.
void expectConstraints(const std::string& column, const std::vector<ColumnConstraint>& expected) {
    Table t = parseCreateTable("create table t(" + column + ")");
    // A failed parse comes back with an empty name, so this stops before the column checks and
    // shows the column text that was refused.
    ASSERT_EQ(t.name, "t") << column;
    ASSERT_EQ(t.columns.size(), 1u) << column;
    const std::vector<ColumnConstraint>& got = t.columns[0].constraints;
    // Equal sizes keep expected[i] in range in the loop below.
    ASSERT_EQ(got.size(), expected.size()) << column;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, expected[i].name) << column;
        EXPECT_EQ(got[i].kind, expected[i].kind) << column;
        EXPECT_EQ(got[i].sortOrder, expected[i].sortOrder) << column;
        EXPECT_EQ(got[i].conflict, expected[i].conflict) << column;
        EXPECT_EQ(got[i].autoIncrement, expected[i].autoIncrement) << column;
        EXPECT_EQ(got[i].expression, expected[i].expression) << column;
        EXPECT_EQ(got[i].value, expected[i].value) << column;
        EXPECT_EQ(got[i].collation, expected[i].collation) << column;
    }
}

// Kinds as the rows show them: 0 NOT NULL, 1 PRIMARY KEY, 2 UNIQUE, 3 CHECK, 4 DEFAULT, 5 COLLATE.
// sortOrder is -1 when no order is written and 1 for DESC. conflict is 0 without an ON CONFLICT
// clause, 1 for ROLLBACK and 4 for IGNORE. The constraint's name keeps its brackets, "[nn]",
// unlike the names of table constraints further down.
TEST(CreateTable, ColumnConstraints) {
    expectConstraints("a int constraint [nn] not null on conflict ignore", {constraint("[nn]", 0, -1, 4, 0)});
    expectConstraints("a integer primary key desc on conflict rollback autoincrement",
                      {constraint("", 1, 1, 1, 1)});
    expectConstraints("a integer primary key autoincrement", {constraint("", 1, -1, 0, 1)});
    expectConstraints("a text unique", {constraint("", 2, -1, 0, 0)});
    // The expression starts at its first token and runs up to the closing parenthesis, so the
    // leading space is lost while the trailing one stays.
    expectConstraints("a int check ( a > 0 )", {constraint("", 3, -1, 0, 0, "a > 0 ")});
    // A comment is cut out of the recorded text, but the line break and the spaces around it
    // survive.
    expectConstraints("a int check (a >\n 0 /* note */)", {constraint("", 3, -1, 0, 0, "a >\n 0 ")});
    // The sign belongs to the default's text, which is kept as written and not turned into a
    // number.
    expectConstraints("a int default -5", {constraint("", 4, -1, 0, 0, "", "-5")});
    expectConstraints("a int default +1.5", {constraint("", 4, -1, 0, 0, "", "+1.5")});
    expectConstraints("a int default 'x'", {constraint("", 4, -1, 0, 0, "", "'x'")});
    expectConstraints("a int default null", {constraint("", 4, -1, 0, 0, "", "null")});
    // Brackets are taken off a default, whereas the quotes of 'x' above stay on.
    expectConstraints("a int default [abc]", {constraint("", 4, -1, 0, 0, "", "abc")});
    expectConstraints("a int default current_timestamp",
                      {constraint("", 4, -1, 0, 0, "", "current_timestamp")});
    // A default in parentheses keeps them, unlike a CHECK expression, which is recorded without
    // its outer pair.
    expectConstraints("a int default (1 + 2)", {constraint("", 4, -1, 0, 0, "", "(1 + 2)")});
    expectConstraints("a text collate nocase", {constraint("", 5, -1, 0, 0, "", "", "nocase")});
    // Collation names keep their brackets too.
    expectConstraints("a text collate [no case]", {constraint("", 5, -1, 0, 0, "", "", "[no case]")});
    // Foreign key clauses, a lone NOT DEFERRABLE and a plain NULL are accepted without leaving a
    // constraint record.
    expectConstraints("a int references p(x) on delete cascade deferrable initially deferred", {});
    expectConstraints("a int not deferrable", {});
    expectConstraints("a int null on conflict abort", {});
    expectConstraints("a int not null", {constraint("", 0, -1, 0, 0)});
    // A CONSTRAINT name belongs to the constraint right after it, so c1 goes to the default and c2
    // to the check.
    expectConstraints("a int constraint c1 default 0 constraint c2 check (a)",
                      {constraint("c1", 4, -1, 0, 0, "", "0"), constraint("c2", 3, -1, 0, 0, "a")});
    // Records follow the order of the source, and the REFERENCES clause at the end adds none.
    expectConstraints("a int not null default 0 references p",
                      {constraint("", 0, -1, 0, 0), constraint("", 4, -1, 0, 0, "", "0")});
}

TEST(CreateTable, Records) {
    Table t = parseCreateTable("create table t(a)");
    EXPECT_EQ(t.isTemp, 0);
    ASSERT_EQ(t.columns.size(), 1u);
    EXPECT_EQ(t.columns[0].name, "a");
    EXPECT_EQ(t.columns[0].type, "");
    // -1 stands for a size that was not written, which keeps it apart from a written 0.
    EXPECT_EQ(t.columns[0].length, -1);
    EXPECT_EQ(t.columns[0].precision, -1);

    // The schema prefix is dropped from the name. A type with one number sets length and leaves
    // precision at -1; with two, the second becomes precision and may be negative.
    t = parseCreateTable("create temporary table main.t(b varchar(10), c decimal(10, -2))");
    EXPECT_EQ(t.name, "t");
    EXPECT_EQ(t.isTemp, 1);
    ASSERT_EQ(t.columns.size(), 2u);
    EXPECT_EQ(t.columns[0].type, "varchar");
    EXPECT_EQ(t.columns[0].length, 10);
    EXPECT_EQ(t.columns[0].precision, -1);
    EXPECT_EQ(t.columns[1].type, "decimal");
    EXPECT_EQ(t.columns[1].length, 10);
    EXPECT_EQ(t.columns[1].precision, -2);

    // An unquoted type of several words is recorded by its first word; in brackets, as in the next
    // check, the whole text is one name. at(0) throws on an empty list, where [0] would be
    // undefined behaviour.
    EXPECT_EQ(parseCreateTable("create table t(x unsigned big int)").columns.at(0).type, "unsigned");
    EXPECT_EQ(parseCreateTable("create table t(x [unsigned big int])").columns.at(0).type,
              "unsigned big int");
    // Sizes become ints: 1.5 loses its fraction and gives 1, and +3 gives 3.
    t = parseCreateTable("create table t(x numeric(1.5, +3))");
    EXPECT_EQ(t.columns.at(0).length, 1);
    EXPECT_EQ(t.columns.at(0).precision, 3);
    // A size too large for an int is held at the 32-bit maximum instead of wrapping around.
    EXPECT_EQ(parseCreateTable("create table t(x int(99999999999))").columns.at(0).length, 2147483647);

    t = parseCreateTable("create table [my t]([a b] int)");
    EXPECT_EQ(t.name, "my t");
    EXPECT_EQ(t.columns.at(0).name, "a b");

    // CREATE TABLE ... AS succeeds with a name and no columns, so an empty column list alone does
    // not signal a failure; the empty name does.
    t = parseCreateTable("create table t as select 1");
    EXPECT_EQ(t.name, "t");
    EXPECT_TRUE(t.columns.empty());
    EXPECT_TRUE(t.constraints.empty());

    EXPECT_EQ(parseCreateTable("create table t(a) without rowid").name, "t");
    // A second statement after the ";" neither fails the parse nor changes the result.
    EXPECT_EQ(parseCreateTable("create table t(a); drop table t").name, "t");
    EXPECT_EQ(parseCreateTable("CREATE TABLE savepoint (x)").name, "savepoint");
    // In brackets "if" is an ordinary table name, while the bare word in the next check opens the
    // IF NOT EXISTS clause.
    EXPECT_EQ(parseCreateTable("create table [if](a)").name, "if");
    EXPECT_EQ(parseCreateTable("create table if not exists t(a)").name, "t");
}

TEST(CreateTable, TableConstraints) {
    Table t =
        parseCreateTable("create table t(a, b, constraint [pk] primary key ([a], b) on conflict replace)");
    ASSERT_EQ(t.constraints.size(), 1u);
    EXPECT_EQ(t.constraints[0].kind, 1);
    // Key columns come as one string with a CR LF after each name, the last one included, and
    // without their brackets. A split on the line break therefore ends with an empty piece.
    EXPECT_EQ(t.constraints[0].columns, "a\r\nb\r\n");
    // 5 is the value for ON CONFLICT REPLACE.
    EXPECT_EQ(t.constraints[0].conflict, 5);
    EXPECT_EQ(t.constraints[0].name, "pk");
    EXPECT_EQ(t.constraints[0].expression, "");

    t = parseCreateTable("create table t(a, check ( a > 0 ))");
    ASSERT_EQ(t.constraints.size(), 1u);
    EXPECT_EQ(t.constraints[0].kind, 3);
    EXPECT_EQ(t.constraints[0].columns, "");
    EXPECT_EQ(t.constraints[0].name, "");
    EXPECT_EQ(t.constraints[0].expression, "a > 0 ");

    t = parseCreateTable("create table t(a, constraint c1 check (a > 0), unique (a) on conflict ignore)");
    ASSERT_EQ(t.constraints.size(), 2u);
    EXPECT_EQ(t.constraints[0].name, "c1");
    EXPECT_EQ(t.constraints[0].expression, "a > 0");
    EXPECT_EQ(t.constraints[1].kind, 2);
    EXPECT_EQ(t.constraints[1].columns, "a\r\n");
    EXPECT_EQ(t.constraints[1].conflict, 4);

    // Keys with collations and orders, constraints without commas between
    // them, and a constraint name that stands alone.
    t = parseCreateTable(
        "create table t(a, b constraint n, constraint pk primary key (a collate nocase desc, "
        "[b] asc) constraint u unique (b) check (b) constraint alone)");
    // Three records come from the five CONSTRAINT or CHECK parts of this text. "constraint n"
    // after column b and "constraint alone" at the end name nothing and leave no record.
    ASSERT_EQ(t.constraints.size(), 3u);
    // COLLATE, DESC and ASC inside the key are accepted but do not show in the column list.
    EXPECT_EQ(t.constraints[0].columns, "a\r\nb\r\n");
    EXPECT_EQ(t.constraints[0].name, "pk");
    EXPECT_EQ(t.constraints[1].kind, 2);
    EXPECT_EQ(t.constraints[1].name, "u");
    EXPECT_EQ(t.constraints[2].kind, 3);
    // The check has no name of its own, and the u of the constraint before it does not carry over.
    EXPECT_EQ(t.constraints[2].name, "");
    EXPECT_TRUE(t.columns.at(1).constraints.empty());

    // AUTOINCREMENT is accepted inside the key's parentheses, and a table-level FOREIGN KEY, like
    // a column's REFERENCES, is parsed without being recorded.
    EXPECT_EQ(parseCreateTable("create table t(a, primary key (a autoincrement))").constraints.size(), 1u);
    EXPECT_TRUE(parseCreateTable("create table t(a, foreign key (a) references p(x) on delete cascade)")
                    .constraints.empty());
}

TEST(CreateTable, FailuresGiveTheEmptyResult) {
    // Beside plain syntax errors the list holds an empty text and a valid statement of another
    // kind. "unique (a), b" fails because a column may not follow a table constraint, and
    // "autoincrement desc" because the order has to come first.
    for (const char* text :
         {"create table t", "create table t(a) x", "create table t(a, unique (a), b)",
          "create table t(a, constraint check (a))", "create table t(a int check (a) on conflict fail)",
          "create table t(a int default)", "create table t(a int on conflict abort)",
          "create table t(a int primary key autoincrement desc)", "", "select 1"}) {
        Table t;
        std::string written = captureStderr([&] { t = parseCreateTable(text); });
        EXPECT_EQ(t.name, "") << text;
        EXPECT_EQ(t.isTemp, 0) << text;
        EXPECT_TRUE(t.columns.empty()) << text;
        EXPECT_TRUE(t.constraints.empty()) << text;
        // rfind with position 0 can match at the start of the string alone, so this tests for a
        // prefix without searching further. Together with the newline count it pins exactly one
        // message line per failure.
        EXPECT_EQ(written.rfind("exception: ", 0), 0u) << text;
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << text;
    }
    CheckResult r = syntaxCheck("create table t(a int not null on conflict nothing)");
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].message,
              "expecting one of ( \"abort\" \"fail\" \"ignore\" \"replace\" \"rollback\"), found 'nothing'");
}

// --- CREATE INDEX ----------------------------------------------------------------

TEST(CreateIndex, Records) {
    // The schema before the index name is dropped. The second column has neither COLLATE nor an
    // order, so it shows the unset values: an empty collation and a sortOrder of -1.
    Index i = parseCreateIndex("CREATE UNIQUE INDEX IF NOT EXISTS main.ix ON t (a COLLATE nocase DESC, [b])");
    EXPECT_EQ(i.name, "ix");
    EXPECT_EQ(i.isUnique, 1);
    EXPECT_EQ(i.table, "t");
    EXPECT_EQ(i.number, 0);
    ASSERT_EQ(i.columns.size(), 2u);
    EXPECT_EQ(i.columns[0].name, "a");
    EXPECT_EQ(i.columns[0].collation, "nocase");
    EXPECT_EQ(i.columns[0].sortOrder, 1);
    EXPECT_EQ(i.columns[1].name, "b");
    EXPECT_EQ(i.columns[1].collation, "");
    EXPECT_EQ(i.columns[1].sortOrder, -1);

    i = parseCreateIndex("CREATE INDEX [my ix] ON 'tab' (x)");
    EXPECT_EQ(i.name, "my ix");
    EXPECT_EQ(i.table, "tab");
    EXPECT_EQ(i.isUnique, 0);
    // Index and table names lose their quotes, but a quoted collation keeps them.
    EXPECT_EQ(parseCreateIndex("CREATE INDEX ix ON t (a COLLATE 'nocase')").columns.at(0).collation,
              "'nocase'");
    // The WHERE clause is accepted and adds no column.
    EXPECT_EQ(parseCreateIndex("CREATE INDEX ix ON t (a) WHERE a > 0").columns.size(), 1u);
    EXPECT_EQ(parseCreateIndex("CREATE INDEX ix ON t (a);").name, "ix");
    EXPECT_EQ(parseCreateIndex("CREATE INDEX [if] ON t (a)").name, "if");
    // Expressions are recorded by their text, a COLLATE that ends one as its collation.
    i = parseCreateIndex("CREATE INDEX ix ON t (a + b, lower(c) COLLATE nocase DESC, \"d\" COLLATE x)");
    ASSERT_EQ(i.columns.size(), 3u);
    EXPECT_EQ(i.columns[0].name, "a + b");
    EXPECT_EQ(i.columns[0].collation, "");
    // The text stops before COLLATE, which goes to the collation field, and DESC goes to
    // sortOrder.
    EXPECT_EQ(i.columns[1].name, "lower(c)");
    EXPECT_EQ(i.columns[1].collation, "nocase");
    EXPECT_EQ(i.columns[1].sortOrder, 1);
    // A single quoted name is still treated as a name, so its quotes come off, unlike the
    // expressions before it that keep their source text.
    EXPECT_EQ(i.columns[2].name, "d");
    EXPECT_EQ(i.columns[2].collation, "x");
    i = parseCreateIndex("CREATE INDEX ix ON t (a ASC, b DESC)");
    // An explicit ASC gives 0, which differs from the -1 of a column with no order at all.
    EXPECT_EQ(i.columns.at(0).sortOrder, 0);
    EXPECT_EQ(i.columns.at(1).sortOrder, 1);
    i = parseCreateIndex("CREATE INDEX ix ON t (a, b DESC)");
    EXPECT_EQ(i.columns.at(0).sortOrder, -1);
    EXPECT_EQ(i.columns.at(1).sortOrder, 1);

    // Refused here are a stray word after the list, an empty list, a schema before the table name
    // (it is allowed before the index name) and two orders on one column.
    for (const char* text : {"CREATE INDEX ix ON t (a) x", "CREATE INDEX ix ON t ()",
                             "CREATE INDEX ix ON main.t (a)", "CREATE INDEX ix ON t (a ASC DESC)"}) {
        Index failed;
        captureStderr([&] { failed = parseCreateIndex(text); });
        EXPECT_EQ(failed.name, "") << text;
        EXPECT_EQ(failed.isUnique, 0) << text;
        EXPECT_TRUE(failed.columns.empty()) << text;
        EXPECT_EQ(failed.number, 0) << text;
    }
}

// --- CREATE VIEW and CREATE VIRTUAL TABLE --------------------------------------------

TEST(CreateView, Records) {
    View v = parseCreateView("CREATE TEMP VIEW IF NOT EXISTS main.[my v] (a, b) AS SELECT 1, 2");
    EXPECT_EQ(v.name, "my v");
    EXPECT_EQ(v.isTemp, 1);
    EXPECT_EQ(v.select, "SELECT 1, 2");
    // The query's text starts at its first token: the WITH clause is kept.
    v = parseCreateView("CREATE VIEW v AS WITH c(x) AS (SELECT 1) SELECT * FROM c");
    EXPECT_EQ(v.select, "WITH c(x) AS (SELECT 1) SELECT * FROM c");
    EXPECT_EQ(v.isTemp, 0);
    EXPECT_EQ(parseCreateView("CREATE VIEW v AS WITH c AS (SELECT 1) SELECT * FROM c").select,
              "WITH c AS (SELECT 1) SELECT * FROM c");
    // The query's text ends before the ";", and the statement after it is ignored.
    EXPECT_EQ(parseCreateView("CREATE VIEW v AS SELECT 1; DROP TABLE t").select, "SELECT 1");
    // The break and spaces after AS are skipped, and the comment goes together with its line
    // break. The space before it and the two before ";" remain, which makes the three at the end.
    EXPECT_EQ(parseCreateView("CREATE VIEW v AS\n  SELECT a  FROM t -- c\n  ;").select,
              "SELECT a  FROM t   ");
    for (const char* text : {"CREATE VIEW v", "CREATE VIEW v (a)"}) {
        View failed;
        captureStderr([&] { failed = parseCreateView(text); });
        EXPECT_EQ(failed.name, "") << text;
        EXPECT_EQ(failed.select, "") << text;
        EXPECT_EQ(failed.isTemp, 0) << text;
    }
}

TEST(CreateVirtual, Records) {
    Virtual v = parseCreateVirtual("CREATE VIRTUAL TABLE main.[T 1] USING fts4(a, b)");
    // Unlike the other records, this one keeps the table as written, with its schema and brackets.
    EXPECT_EQ(v.table, "main.[T 1]");
    EXPECT_EQ(v.module, "fts4");
    EXPECT_EQ(v.arguments, "(a, b)");
    // Parentheses are matched in pairs, so the inner ")" does not end the arguments. The outer
    // pair is part of the text, and words after it are left out without an error.
    EXPECT_EQ(parseCreateVirtual("CREATE VIRTUAL TABLE t USING m(a, (b, c) d) extra words").arguments,
              "(a, (b, c) d)");
    EXPECT_EQ(parseCreateVirtual("CREATE VIRTUAL TABLE t USING m(a); select 1").arguments, "(a)");
    v = parseCreateVirtual("CREATE VIRTUAL TABLE t USING m");
    EXPECT_EQ(v.module, "m");
    EXPECT_EQ(v.arguments, "");
    EXPECT_EQ(parseCreateVirtual("CREATE VIRTUAL TABLE t USING m(a,\n  b /* c */)").arguments, "(a,\n  b )");
    EXPECT_EQ(parseCreateVirtual("CREATE VIRTUAL TABLE IF NOT EXISTS t USING m(x)").table, "t");
    Virtual failed;
    // An argument list that is never closed fails the whole statement, so the table and module
    // already read are not returned either.
    captureStderr([&] { failed = parseCreateVirtual("CREATE VIRTUAL TABLE t USING m(a"); });
    EXPECT_EQ(failed.table, "");
    EXPECT_EQ(failed.module, "");
    EXPECT_EQ(failed.arguments, "");
}

// --- CREATE TRIGGER --------------------------------------------------------------------

TEST(CreateTrigger, Records) {
    Trigger t =
        parseCreateTrigger("CREATE TEMP TRIGGER IF NOT EXISTS main.tr BEFORE UPDATE OF a, [b] ON t FOR EACH "
                           "ROW WHEN x > 0 BEGIN SELECT 1; END");
    EXPECT_EQ(t.name, "tr");
    EXPECT_EQ(t.isTemp, 1);
    // Timing is 0 when none is written, 1 for BEFORE, 2 for AFTER and 3 for INSTEAD OF.
    EXPECT_EQ(t.timing, 1);
    // Event is 0 for DELETE, 1 for INSERT, 2 for a plain UPDATE and 3 for UPDATE OF with a column
    // list. DELETE shares 0 with the failed result, so the empty name is what tells a failure.
    EXPECT_EQ(t.event, 3);
    EXPECT_TRUE(t.hasColumns);
    EXPECT_EQ(t.columns, "a\r\nb\r\n");
    EXPECT_EQ(t.table, "t");
    EXPECT_EQ(t.forEachRow, 1);
    // The action joins two pieces with a CR LF: the WHEN clause, whose trailing space stays, and
    // the body from BEGIN to END. Without a WHEN the action starts directly at BEGIN.
    EXPECT_EQ(t.action, "WHEN x > 0 \r\nBEGIN SELECT 1; END");

    t = parseCreateTrigger("CREATE TRIGGER tr DELETE ON main.t BEGIN DELETE FROM x; END");
    EXPECT_EQ(t.timing, 0);
    EXPECT_EQ(t.event, 0);
    EXPECT_EQ(t.table, "t");
    EXPECT_EQ(t.forEachRow, 0);
    EXPECT_FALSE(t.hasColumns) << "*columns is written only for a column list";

    t = parseCreateTrigger("CREATE TRIGGER tr INSTEAD OF INSERT ON v BEGIN SELECT 1; END");
    EXPECT_EQ(t.timing, 3);
    EXPECT_EQ(t.event, 1);
    t = parseCreateTrigger("CREATE TRIGGER tr AFTER UPDATE ON [my t] BEGIN SELECT 1; END");
    EXPECT_EQ(t.timing, 2);
    EXPECT_EQ(t.event, 2);
    EXPECT_EQ(t.table, "my t");
    EXPECT_EQ(t.action, "BEGIN SELECT 1; END");
    captureStderr([&] { t = parseCreateTrigger("CREATE TRIGGER tr AFTER UPDATE ON t BEGIN END"); });
    EXPECT_EQ(t.name, "") << "a body holds at least one command";
    t = parseCreateTrigger(
        "CREATE TRIGGER tr AFTER INSERT ON t BEGIN\n  -- note\n  SELECT 1; /* more */\nEND");
    // Comments and line breaks inside a body are kept as written, unlike those in a view's query,
    // which are cut out.
    EXPECT_EQ(t.action, "BEGIN\n  -- note\n  SELECT 1; /* more */\nEND");
    EXPECT_EQ(parseCreateTrigger("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END; SELECT 2").action,
              "BEGIN SELECT 1; END");

    // The first text lacks the ";" before END, the second lacks ON before the table.
    for (const char* text : {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE x SET y = 1 END",
                             "CREATE TRIGGER tr UPDATE t BEGIN END"}) {
        Trigger failed;
        captureStderr([&] { failed = parseCreateTrigger(text); });
        EXPECT_EQ(failed.name, "") << text;
        EXPECT_EQ(failed.isTemp, 0) << text;
        EXPECT_EQ(failed.timing, 0) << text;
        EXPECT_EQ(failed.event, 0) << text;
        EXPECT_EQ(failed.forEachRow, 0) << text;
        EXPECT_EQ(failed.action, "") << text;
        EXPECT_FALSE(failed.hasColumns) << text;
    }
}

// --- ALTER TABLE and DROP ------------------------------------------------------------------

TEST(AlterAndDrop, Records) {
    // Both names come back without schema, brackets or quotes.
    Alter a = parseAlter("ALTER TABLE main.[old t] RENAME TO 'new t'");
    EXPECT_EQ(a.table, "old t");
    EXPECT_EQ(a.newName, "new t");
    a = parseAlter("ALTER TABLE t ADD COLUMN c INTEGER NOT NULL");
    EXPECT_EQ(a.table, "t");
    // An empty newName next to a filled table marks an ALTER that is not a rename.
    EXPECT_EQ(a.newName, "");
    EXPECT_EQ(parseAlter("ALTER TABLE t ADD column integer").table, "t");
    // The first COLUMN is the keyword and the second the column's name. "ADD column" with nothing
    // after it fails in the list below, because the word is then taken as the keyword and the name
    // is missing.
    EXPECT_EQ(parseAlter("ALTER TABLE t ADD COLUMN column TEXT DEFAULT 'x' CHECK (1)").table, "t");
    for (const char* text :
         {"ALTER TABLE t RENAME COLUMN a TO b", "ALTER TABLE t DROP COLUMN x", "ALTER TABLE t ADD column"}) {
        Alter failed;
        captureStderr([&] { failed = parseAlter(text); });
        EXPECT_EQ(failed.table, "") << text;
        EXPECT_EQ(failed.newName, "") << text;
    }

    EXPECT_EQ(parseDrop("DROP TABLE IF EXISTS main.[t 1]"), "t 1");
    EXPECT_EQ(parseDrop("DROP INDEX main.ix"), "ix");
    EXPECT_EQ(parseDrop("DROP TABLE [if]"), "if");
    // A word after the qualified name is ignored here, while "DROP TABLE t x" below gives an empty
    // result and a message that names t.
    EXPECT_EQ(parseDrop("DROP VIEW main.v x"), "v");
    EXPECT_EQ(parseDrop("drop trigger \"tr\";"), "tr");
    std::string written = captureStderr([] { EXPECT_EQ(parseDrop("DROP TABLE t x"), ""); });
    EXPECT_EQ(written, "exception: unexpected token: t\n");
}

// --- IF NOT EXISTS rewriting --------------------------------------------------------------

struct RewriteCase {
    // Selects the statement to rewrite: 0 table, 1 view, 2 trigger, 3 index. The rows with 4 and
    // -1 expect an empty string.
    int kind;
    std::string text;
    std::string expected;
};

TEST(IfNotExists, Rewrites) {
    const RewriteCase cases[] = {
        {0, "create table t(a)", "create table IF NOT EXISTS t(a)"},
        {0, "create temp table t (a); select 1", "create temp table IF NOT EXISTS t (a);"},
        {0, "  CREATE TABLE main.t(a)\n", "  CREATE TABLE IF NOT EXISTS main.t(a)\n"},
        {0, "create table t(a) -- note\n", "create table IF NOT EXISTS t(a) "},
        // A statement that already has the clause comes back unchanged.
        {0, "create table if not exists t(a)", "create table if not exists t(a)"},
        {0, "create view v as select 1", "create view v as select 1"},
        {0, "CREATE VIRTUAL TABLE v USING fts4(a)", "CREATE VIRTUAL TABLE v USING fts4(a)"},
        {3, "CREATE INDEX i ON t(a)", "CREATE INDEX IF NOT EXISTS i ON t(a)"},
        {3, "create unique index\ni on t(a)", "create unique index IF NOT EXISTS\ni on t(a)"},
        {3, "CREATE INDEX i ON t(a) ON CONFLICT REPLACE",
         "CREATE INDEX IF NOT EXISTS i ON t(a) ON CONFLICT REPLACE"},
        // The tail after the column list is kept up to and including the ";".
        {3, "CREATE INDEX i ON t(a);", "CREATE INDEX IF NOT EXISTS i ON t(a);"},
        {3, "CREATE INDEX i ON t(a) WHERE a > 0; SELECT 1",
         "CREATE INDEX IF NOT EXISTS i ON t(a) WHERE a > 0;"},
        {3, "CREATE INDEX IF NOT EXISTS i ON t(a)", "CREATE INDEX IF NOT EXISTS i ON t(a)"},
        {1, "CREATE TEMP VIEW v AS SELECT 1", "CREATE TEMP VIEW IF NOT EXISTS v AS SELECT 1"},
        {1, "CREATE TEMP VIEW v AS SELECT 1; SELECT 2", "CREATE TEMP VIEW IF NOT EXISTS v AS SELECT 1;"},
        {1, "CREATE VIEW v(a) AS SELECT 1", "CREATE VIEW v(a) AS SELECT 1"},
        {1, "CREATE VIEW IF NOT EXISTS v AS SELECT 1", "CREATE VIEW IF NOT EXISTS v AS SELECT 1"},
        {1, "CREATE VIEW /* c */ v AS SELECT 1", "CREATE VIEW IF NOT EXISTS  v AS SELECT 1"},
        {2, "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END;",
         "CREATE TRIGGER IF NOT EXISTS tr AFTER INSERT ON t BEGIN SELECT 1; END"},
        {2, "create temp trigger main.tr before delete on t for each row when old.a begin delete from u; end",
         "create temp trigger IF NOT EXISTS main.tr before delete on t for each row when old.a begin delete "
         "from u; end"},
        {2, "CREATE TRIGGER IF NOT EXISTS tr AFTER INSERT ON t BEGIN END",
         "CREATE TRIGGER IF NOT EXISTS tr AFTER INSERT ON t BEGIN END"},
        {4, "create table t(a)", ""},
        {-1, "create table t(a)", ""},
        {0, "", ""},
    };
    for (const RewriteCase& c : cases) {
        // The comparison runs inside the capture, so one call serves to check both the returned
        // text and that nothing was written to stderr.
        std::string written =
            captureStderr([&] { EXPECT_EQ(getIfNotScript(c.kind, c.text), c.expected) << c.text; });
        EXPECT_EQ(written, "") << "a statement that does not fit comes back silently: " << c.text;
    }
}

} // namespace
