// SyntaxCheck: error records, caret context codes, alias scopes and
// parentheses, checked as tables of (text, caret, expected records).
#include "syntaxer_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace syntaxer_test;

namespace {

// --- Accepted texts ---------------------------------------------------------

void expectAccepted(const std::vector<std::string>& texts) {
    // A text passes when it leaves no error record. That isn't proof that the text is complete,
    // because a text that breaks off at its end leaves no record either: "SELECT (1" would pass
    // here too. New entries should therefore be whole statements.
    for (const std::string& text : texts) {
        CheckResult r = syntaxCheck(text);
        // EXPECT rather than ASSERT lets the loop go on after a failure, so one run names every
        // text in the list that was refused.
        EXPECT_TRUE(r.errors.empty())
            << text << "\nfirst error: " << (r.errors.empty() ? Error{} : r.errors[0]);
    }
}

TEST(Accepted, Expressions) {
    // Several entries use keywords as plain operands (REPLACE, LIKE, left.x), which the parser has
    // to accept as names. The limit of that tolerance is in the rejected table, where "SELECT *
    // FROM table" fails on its last word.
    expectAccepted({"SELECT a + b * c",
                    "SELECT a NOT LIKE b ESCAPE c",
                    "SELECT a NOT BETWEEN 1 AND 2",
                    "SELECT a MATCH b",
                    "SELECT a REGEXP b",
                    "SELECT a GLOB b",
                    "SELECT a IS NOT NULL",
                    "SELECT a IS NULL",
                    "SELECT a NOT NULL",
                    "SELECT a ISNULL",
                    "SELECT a NOTNULL",
                    "SELECT x IN (1, 2)",
                    "SELECT x NOT IN (SELECT y FROM t)",
                    "SELECT x IN t",
                    "SELECT x NOT IN main.t",
                    "SELECT count(*)",
                    "SELECT f()",
                    "SELECT count(DISTINCT a)",
                    "SELECT CAST(a AS VARCHAR(10))",
                    "SELECT CAST(a AS DOUBLE PRECISION)",
                    "SELECT RAISE(IGNORE)",
                    "SELECT RAISE(ABORT, 'message')",
                    "SELECT CURRENT_TIMESTAMP",
                    "SELECT REPLACE",
                    "SELECT LIKE",
                    "SELECT NULL",
                    "SELECT a.b",
                    "SELECT a.b.c",
                    "SELECT 'tbl'.col",
                    "SELECT left.x FROM t",
                    "SELECT (a)",
                    "SELECT NOT EXISTS (SELECT 1)",
                    "SELECT -a",
                    "SELECT CASE WHEN a THEN b END",
                    "SELECT CASE x WHEN 1 THEN 2 ELSE 3 END",
                    "SELECT a <> b",
                    "SELECT a != b",
                    "SELECT a == b",
                    "SELECT ?1, :name, @v, :$x",
                    "SELECT x'0A', 1.5e3, .5",
                    "SELECT a || b & c | d << 1 >> 2 % 3",
                    "SELECT f(g(h(1), 2), (SELECT 1))",
                    "SELECT (a) IN ((1), (2))"});
}

TEST(Accepted, Statements) {
    // Besides one text per statement form, the list covers what may stand between statements:
    // doubled separators, a lone semicolon and texts that hold only a comment. The keywords
    // savepoint and release must also still work as table names.
    expectAccepted({"begin",
                    "begin immediate transaction",
                    "commit",
                    "end transaction",
                    "rollback",
                    "rollback to savepoint sp1",
                    "rollback transaction to sp1",
                    "savepoint sp1",
                    "release sp1",
                    "release savepoint sp1",
                    "pragma cache_size",
                    "pragma cache_size = 2000",
                    "pragma main.cache_size(-2000)",
                    "pragma journal_mode = delete",
                    "pragma foreign_keys = on",
                    "pragma x = +1.5",
                    "attach database 'f.db' as aux",
                    "attach 'f.db' as aux key 'k'",
                    "detach database aux",
                    "detach aux",
                    "vacuum",
                    "vacuum main",
                    "reindex x",
                    "reindex;",
                    "analyze main.t1",
                    "analyze",
                    "explain select 1",
                    "explain query plan select 1",
                    "CREATE TABLE savepoint (x)",
                    "CREATE TABLE release (x)",
                    "CREATE TABLE [my table](a)",
                    "select 1;;select 2;",
                    ";",
                    "-- only a comment",
                    "/* c */ select 1 -- x"});
}

// --- Rejected texts: the first error record ----------------------------------

struct ErrorCase {
    // Shown by SCOPED_TRACE when a check fails, since all cases fail at the same source lines.
    const char* name;
    std::string text;
    // Line, first column, column just past the token, and message. Columns start at 1: in "SELECT
    // a ESCAPE b" the word ESCAPE fills columns 10 to 15, which gives {1, 10, 16}.
    Error first;
    // Total number of records expected, although only the first is compared in full. It must be at
    // least 1, because expectRejected reads element 0 after checking the size.
    int count = 1;
};

void expectRejected(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        CheckResult r = syntaxCheck(c.text);
        // ASSERT leaves the whole function on a wrong count, which keeps the index below within
        // bounds. The price is that the remaining cases of the same table aren't run.
        ASSERT_EQ(r.errors.size(), static_cast<std::size_t>(c.count)) << c.text;
        const Error& e = r.errors[0];
        const Error& x = c.first;
        EXPECT_EQ(e.line, x.line);
        EXPECT_EQ(e.begin, x.begin);
        EXPECT_EQ(e.end, x.end);
        EXPECT_EQ(e.message, x.message);
    }
}

TEST(Rejected, Expressions) {
    // Two message shapes occur. "unexpected token" names only the offending token, while
    // "expecting X, found 'Y'" appears where one particular token had to follow. For "SELECT raise
    // FROM t" the parser needs a parenthesis after raise, so the record covers FROM, columns 14 to
    // 17 with end 18.
    expectRejected(
        {ErrorCase{"escape-without-like", "SELECT a ESCAPE b", {1, 10, 16, "unexpected token: ESCAPE"}},
         ErrorCase{"distinct-star", "SELECT count(DISTINCT *)", {1, 23, 24, "unexpected token: *"}},
         ErrorCase{"cast-without-as", "SELECT CAST(a)", {1, 14, 15, "expecting \"as\", found ')'"}},
         ErrorCase{
             "raise-without-parenthesis", "SELECT raise FROM t", {1, 14, 18, "expecting (, found 'FROM'"}},
         ErrorCase{"raise-abort-needs-message", "SELECT RAISE(ABORT)", {1, 19, 20, "expecting ,, found ')'"}},
         ErrorCase{"raise-of-name", "SELECT RAISE(x)", {1, 14, 15, "unexpected token: x"}},
         ErrorCase{"four-part-name", "SELECT a.b.c.d", {1, 13, 14, "unexpected token: ."}},
         ErrorCase{
             "case-without-when", "SELECT 1 WHERE CASE ELSE 1 END", {1, 21, 25, "unexpected token: ELSE"}},
         ErrorCase{"case-then-else", "SELECT CASE ELSE 1 END", {1, 13, 17, "unexpected token: ELSE"}},
         ErrorCase{"open-call", "SELECT f(x FROM t", {1, 12, 16, "expecting ), found 'FROM'"}},
         ErrorCase{"open-cast", "SELECT CAST(a AS FROM t", {1, 18, 22, "unexpected token: FROM"}},
         ErrorCase{"name-then-plus", "SELECT * FROM t1 +", {1, 18, 19, "unexpected token: +"}},
         ErrorCase{
             "collation-needs-name", "SELECT a COLLATE 1", {1, 18, 19, "expecting <identifier>, found '1'"}},
         ErrorCase{"keyword-as-name", "SELECT * FROM table", {1, 15, 20, "unexpected token: table"}}});
}

TEST(Rejected, Statements) {
    // A statement yields at most one record, and checking resumes after its semicolon: "select
    // from; select from;" gives two, "select 1 from from from" just one. In "select 1; foo; select
    // 2 +;" the second record comes from the third statement. Some faults are placed on the
    // statement's first word instead of the word that breaks it, as with "create temp index" and
    // "detach;". For the wide characters, the string literal fills columns 8 to 12 and the comma
    // 13, so FROM starts at 15.
    expectRejected(
        {ErrorCase{"select-then-semicolon", "select;", {1, 7, 8, "unexpected token: ;"}},
         ErrorCase{"two-withs",
                   "with a as (select 1) with b as (select 2) select 1",
                   {1, 22, 26, "unexpected token: with"}},
         ErrorCase{"temp-index", "create temp index i on t(a)", {1, 1, 7, "unexpected token: create"}},
         ErrorCase{
             "begin-twice-deferred", "begin deferred deferred", {1, 16, 24, "unexpected token: deferred"}},
         ErrorCase{"pragma-minus-name", "pragma x = -y", {1, 13, 14, "unexpected token: y"}},
         ErrorCase{"detach-alone", "detach;", {1, 1, 7, "unexpected token: detach"}},
         ErrorCase{"name-missing-before-semicolon", "savepoint ;", {1, 11, 12, "unexpected token: ;"}},
         ErrorCase{"explain-twice", "explain explain select 1", {1, 9, 16, "unexpected token: explain"}},
         ErrorCase{
             "two-faulty-statements", "select from; select from;", {1, 8, 12, "unexpected token: from"}, 2},
         ErrorCase{
             "two-faults-one-statement", "select 1 from from from", {1, 15, 19, "unexpected token: from"}},
         // Found outside any statement: recorded by the syntax check.
         ErrorCase{"not-a-statement-word", "SELEC * FROM t", {1, 1, 6, "unexpected token: SELEC"}},
         ErrorCase{"bad-word-after-separator",
                   "select 1; foo; select 2 +;",
                   {1, 11, 14, "unexpected token: foo"},
                   2},
         ErrorCase{"stray-token-after-statement", "select 1) ; select x", {1, 9, 10, "unexpected token: )"}},
         ErrorCase{"values-first-row-empty", "VALUES (), (2);", {1, 9, 10, "unexpected token: )"}},
         // Characters the lexer had to drop.
         ErrorCase{"skipped-character", "SELECT ^ 1", {1, 8, 9, "unexpected char: '^'"}},
         ErrorCase{"unterminated-string", "SELECT 'abc FROM t", {1, 8, 9, "unterminated string"}},
         ErrorCase{"invalid-utf8", "SELECT \xff 1", {1, 8, 9, "invalid UTF-8 byte"}},
         // Columns count code points: tab, CJK and emoji are one column each.
         ErrorCase{"columns-after-wide-characters",
                   "SELECT '😀中\t', FROM t",
                   {1, 15, 19, "unexpected token: FROM"}},
         ErrorCase{"wide-offending-token", "pragma 中文 x", {1, 8, 10, "unexpected token: 中文"}},
         ErrorCase{"second-line", "select 1;\n  select 1 from +", {2, 17, 18, "unexpected token: +"}}});
}

TEST(SyntaxCheck, ErrorsAtTheEndOfTheTextLeaveNoRecord) {
    // Each text stops where something is still required, so there is no offending token to report.
    // One more token changes the result: "savepoint ;" in the rejected table is recorded at its
    // semicolon.
    for (const char* text : {"SELECT * FROM", "SELECT (1", "DELETE FROM ", "savepoint", "select 1 + (2"}) {
        CheckResult r = syntaxCheck(text);
        EXPECT_TRUE(r.errors.empty()) << text;
    }
}

TEST(SyntaxCheck, TriggerBodyMode) {
    // In this mode the text is what follows the head of a CREATE TRIGGER: a BEGIN ... END block,
    // optionally preceded by a WHEN condition. The two -1 values mean that no caret is given.
    EXPECT_TRUE(syntaxCheck("BEGIN SELECT 1; END", -1, -1, SYNTAXER_CHECK_TRIGGER_ACTION).errors.empty());
    EXPECT_TRUE(syntaxCheck("WHEN new.a > 0 BEGIN UPDATE t SET a = 1 WHERE b = 2; DELETE FROM u; END", -1, -1,
                            SYNTAXER_CHECK_TRIGGER_ACTION)
                    .errors.empty());
    // A plain statement is valid as a script but isn't a trigger body, so it is refused at its
    // very first token.
    CheckResult r = syntaxCheck("SELECT 1;", -1, -1, SYNTAXER_CHECK_TRIGGER_ACTION);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].begin, 1);
    // The whole body is one unit: its first error ends the check.
    EXPECT_EQ(syntaxCheck("BEGIN SELECT FROM; SELECT FROM; END", -1, -1, SYNTAXER_CHECK_TRIGGER_ACTION)
                  .errors.size(),
              1u);
    // The same faulty SELECT twice, now as a script, gives one record per statement. The pair of
    // checks shows that the mode, not the text, decides whether checking resumes after an error.
    EXPECT_EQ(syntaxCheck("SELECT FROM; SELECT FROM;", -1, -1, SYNTAXER_CHECK_SCRIPT).errors.size(), 2u);
    // A word after END is reported too.
    r = syntaxCheck("BEGIN SELECT 1; END x", -1, -1, SYNTAXER_CHECK_TRIGGER_ACTION);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].message, "unexpected token: x");
}

TEST(SyntaxCheck, OtherModesOnlyListParentheses) {
    // The values -1 and 99 must behave just like the parentheses-only mode, so an unknown mode
    // neither fails nor falls back to a full check.
    for (int mode : {int(SYNTAXER_CHECK_PARENTHESES_ONLY), -1, 99}) {
        // The text is no valid SQL and the caret stands inside foo, so a mode that parsed it would
        // be likely to leave an error record. Only the three parentheses may come back, including
        // the last one, which is never closed.
        CheckResult r = syntaxCheck("foo ( bar ) # (", 1, 3, mode);
        EXPECT_EQ(r.context, SYNTAXER_CARET_NONE) << mode;
        EXPECT_TRUE(r.errors.empty()) << mode;
        EXPECT_TRUE(r.scopes.empty()) << mode;
        EXPECT_EQ(r.parentheses.size(), 3u) << mode;
    }
}

TEST(SyntaxCheck, Parentheses) {
    CheckResult r = syntaxCheck("SELECT (1, '(') -- )\n + f(\n)");
    ASSERT_EQ(r.parentheses.size(), 4u);
    // The types are compared as plain numbers, 298 for the opening and 299 for the closing entry,
    // so renumbering them in the library makes this test fail.
    EXPECT_EQ(r.parentheses[0].type, 298);
    EXPECT_EQ(r.parentheses[0].line, 1);
    EXPECT_EQ(r.parentheses[0].begin, 8);
    EXPECT_EQ(r.parentheses[0].end, 9);
    EXPECT_EQ(r.parentheses[1].type, 299);
    EXPECT_EQ(r.parentheses[1].begin, 15);
    EXPECT_EQ(r.parentheses[2].line, 2);
    EXPECT_EQ(r.parentheses[2].begin, 5);
    EXPECT_EQ(r.parentheses[3].line, 3);
    // An open parenthesis at the end: one entry, no error.
    r = syntaxCheck("SELECT (1");
    EXPECT_EQ(r.parentheses.size(), 1u);
    EXPECT_TRUE(r.errors.empty());
}

// --- Caret context codes ----------------------------------------------------------

struct CaretCase {
    const char* name;
    std::string text;
    // Both start at 1, and the caret stands before the character in its column. In "SELECT * FROM
    // tab" the name fills columns 15 to 17, so 18 is the place right after it. The pair -1, -1
    // stands for no caret.
    int line, column;
    int context;
};

// A caret touching either end of a name still belongs to it: in "UPDATE tab SET a = 1" columns 8
// and 11 give the target table, while 12 gives none. After a trailing space the result depends on
// the statement: "SELECT * FROM " and "DROP TABLE " give none, but "DELETE FROM " and "DROP TABLE
// IF EXISTS " already give their code. An expression reaches up to the start of the token behind
// it, so in "SELECT a + b FROM t" column 14, just before FROM, still counts as expression.
const CaretCase kCaretCases[] = {
    CaretCase{"from-then-space", "SELECT * FROM ", 1, 15, SYNTAXER_CARET_NONE},
    CaretCase{"from-then-letter", "SELECT * FROM x", 1, 16, SYNTAXER_CARET_FROM_ITEM},
    CaretCase{"table-after-name", "SELECT * FROM tab", 1, 18, SYNTAXER_CARET_FROM_ITEM},
    CaretCase{"table-inside-name", "SELECT * FROM tab", 1, 16, SYNTAXER_CARET_FROM_ITEM},
    CaretCase{"table-before-name", "SELECT * FROM tab", 1, 15, SYNTAXER_CARET_FROM_ITEM},
    CaretCase{"table-name-next-line", "SELECT * FROM tab", 2, 1, SYNTAXER_CARET_NONE},
    CaretCase{"table-at-line-start", "SELECT *\nFROM\ntab", 3, 2, SYNTAXER_CARET_FROM_ITEM},
    CaretCase{"schema-then-dot", "SELECT * FROM main.", 1, 20, SYNTAXER_CARET_FROM_ITEM},
    CaretCase{"drop-table-space", "DROP TABLE ", 1, 12, SYNTAXER_CARET_NONE},
    CaretCase{"drop-table-if-exists", "DROP TABLE IF EXISTS ", 1, 22, SYNTAXER_CARET_DROP_TABLE},
    CaretCase{"drop-index-name", "DROP INDEX ix", 1, 14, SYNTAXER_CARET_DROP_INDEX},
    CaretCase{"drop-view-name", "DROP VIEW v1", 1, 12, SYNTAXER_CARET_DROP_VIEW},
    CaretCase{"drop-trigger-name", "DROP TRIGGER tr", 1, 15, SYNTAXER_CARET_DROP_TRIGGER},
    CaretCase{"drop-table-name", "DROP TABLE t", 1, 12, SYNTAXER_CARET_DROP_TABLE},
    CaretCase{"delete-from-space", "DELETE FROM ", 1, 13, SYNTAXER_CARET_TARGET_TABLE},
    CaretCase{"update-space", "UPDATE ", 1, 8, SYNTAXER_CARET_TARGET_TABLE},
    CaretCase{"update-on-table", "UPDATE tab SET a = 1", 1, 8, SYNTAXER_CARET_TARGET_TABLE},
    CaretCase{"update-after-table", "UPDATE tab SET a = 1", 1, 11, SYNTAXER_CARET_TARGET_TABLE},
    CaretCase{"update-past-table", "UPDATE tab SET a = 1", 1, 12, SYNTAXER_CARET_NONE},
    CaretCase{"insert-into-space", "INSERT INTO ", 1, 13, SYNTAXER_CARET_TARGET_TABLE},
    CaretCase{"delete-schema-name", "DELETE FROM main.t", 1, 14, SYNTAXER_CARET_NONE},
    CaretCase{"expression-operand", "SELECT a + b FROM t", 1, 12, SYNTAXER_CARET_EXPRESSION},
    CaretCase{"token-after-expression", "SELECT a + b FROM t", 1, 14, SYNTAXER_CARET_EXPRESSION},
    CaretCase{"on-select-keyword", "SELECT a + b FROM t", 1, 3, SYNTAXER_CARET_NONE},
    CaretCase{"table-after-expression", "SELECT a + b FROM t", 1, 19, SYNTAXER_CARET_FROM_ITEM},
    CaretCase{"after-last-operand", "SELECT a + b", 1, 13, SYNTAXER_CARET_EXPRESSION},
    CaretCase{"open-list-at-end", "SELECT * FROM t WHERE a IN (", 1, 29, SYNTAXER_CARET_EXPRESSION},
    CaretCase{"where-then-space", "SELECT * FROM t WHERE ", 1, 23, SYNTAXER_CARET_EXPRESSION},
    CaretCase{"no-caret", "SELECT * FROM t", -1, -1, SYNTAXER_CARET_NONE}};

TEST(CaretContext, IsReported) {
    for (const CaretCase& c : kCaretCases) {
        SCOPED_TRACE(c.name);
        // Only the context is compared. Many of these texts are unfinished on purpose, as they
        // would be while someone is typing, so their error records don't matter here.
        EXPECT_EQ(syntaxCheck(c.text, c.line, c.column).context, c.context)
            << c.text << " caret " << c.line << ":" << c.column;
    }
}

// --- Alias scopes -------------------------------------------------------------------

struct ScopeCase {
    const char* name;
    std::string text;
    // Expected records in the order in which the SELECTs end, so an inner one precedes the one
    // around it. Each holds begin line and column, end line and column, and one "alias=table" line
    // per pair.
    std::vector<Scope> scopes;
};

// A scope ends where the next token starts: the semicolon in column 26 for "two-aliases", UNION in
// column 22 for "compound". Without a following token it ends past the last character, trailing
// blanks and comment included, hence 41 for the forty characters. Pairs go to the first SELECT
// that ends after they were read, not to the one they were written in. So in
// "pairs-before-subquery" the inner scope gets "a=t" and the outer one is empty, and in
// "failed-select-keeps-pairs" the next statement receives them. VALUES makes no scope, so it takes
// no pairs.
const ScopeCase kScopeCases[] = {
    ScopeCase{"two-aliases", "SELECT * FROM t AS a, u b;", {{1, 1, 1, 26, "a=t\nb=u\n"}}},
    ScopeCase{"no-alias", "SELECT * FROM t;", {{1, 1, 1, 16, ""}}},
    ScopeCase{"no-from", "SELECT 1;", {{1, 1, 1, 9, ""}}},
    ScopeCase{"schema-prefix", "SELECT * FROM main.t AS a;", {{1, 1, 1, 26, "a=main.t\n"}}},
    ScopeCase{"brackets-removed", "SELECT * FROM [t1] AS [x];", {{1, 1, 1, 26, "x=t1\n"}}},
    ScopeCase{"alias-without-as-keeps-quotes", "SELECT * FROM t 'x';", {{1, 1, 1, 20, "'x'=t\n"}}},
    ScopeCase{"subquery-first",
              "SELECT * FROM (SELECT * FROM t AS a) AS s;",
              {{1, 16, 1, 36, "a=t\n"}, {1, 1, 1, 42, ""}}},
    ScopeCase{"pairs-before-subquery",
              "SELECT * FROM t AS a, (SELECT 1) AS s;",
              {{1, 24, 1, 32, "a=t\n"}, {1, 1, 1, 38, ""}}},
    ScopeCase{"compound",
              "SELECT a FROM t AS x UNION SELECT b FROM u AS y;",
              {{1, 1, 1, 22, "x=t\n"}, {1, 28, 1, 48, "y=u\n"}}},
    ScopeCase{"subquery-in-where",
              "SELECT * FROM t AS x WHERE a IN (SELECT b FROM u AS y);",
              {{1, 34, 1, 54, "x=t\ny=u\n"}, {1, 1, 1, 55, ""}}},
    ScopeCase{"values-has-none", "VALUES (1);", {}},
    ScopeCase{
        "failed-select-keeps-pairs", "SELECT * FROM t AS a WHERE; SELECT 1;", {{1, 29, 1, 37, "a=t\n"}}},
    ScopeCase{
        "cte-first", "WITH x(a) AS (SELECT 1) SELECT a FROM x;", {{1, 15, 1, 23, ""}, {1, 25, 1, 40, ""}}},
    ScopeCase{
        "forty-characters", "SELECT a.x, b.y FROM tab1 a, tab2 b   --", {{1, 1, 1, 41, "a=tab1\nb=tab2\n"}}},
    ScopeCase{"insert-select", "INSERT INTO t SELECT * FROM u v;", {{1, 15, 1, 32, "v=u\n"}}},
    // The engine's wider forms keep their scopes: a table before INDEXED BY,
    // a table-valued function, rows of VALUES, a WITH before DELETE.
    ScopeCase{"indexed-by", "SELECT * FROM t x INDEXED BY i;", {{1, 1, 1, 31, "x=t\n"}}},
    ScopeCase{"function-in-from", "SELECT * FROM json_each(?) AS j;", {{1, 1, 1, 32, "j=json_each\n"}}},
    ScopeCase{"rows-of-values",
              "SELECT * FROM t AS x WHERE (a, b) IN (VALUES (1, 2), (3, 4));",
              {{1, 1, 1, 61, "x=t\n"}}},
    ScopeCase{"with-delete",
              "WITH c AS (SELECT 1) DELETE FROM t WHERE a IN (SELECT b FROM u AS y);",
              {{1, 12, 1, 20, ""}, {1, 48, 1, 68, "y=u\n"}}}};

TEST(AliasScopes, AreRecorded) {
    for (const ScopeCase& c : kScopeCases) {
        SCOPED_TRACE(c.name);
        CheckResult r = syntaxCheck(c.text);
        // The sizes have to agree before the loop, which indexes both lists with the same i. A
        // mismatch ends the test, so later cases aren't reached.
        ASSERT_EQ(r.scopes.size(), c.scopes.size()) << c.text;
        for (std::size_t i = 0; i < c.scopes.size(); ++i) {
            const Scope& s = r.scopes[i];
            const Scope& x = c.scopes[i];
            // Putting the four numbers into one vector makes a failure print the complete position
            // on both sides instead of a single differing column.
            EXPECT_EQ(std::vector<int>({s.beginLine, s.beginColumn, s.endLine, s.endColumn}),
                      std::vector<int>({x.beginLine, x.beginColumn, x.endLine, x.endColumn}))
                << "scope " << i;
            EXPECT_EQ(s.aliases, x.aliases) << "scope " << i;
        }
    }
}

TEST(SyntaxCheck, SelectForms) {
    // These forms are checked for acceptance only. The list includes both spellings of LIMIT, a
    // join with ON and USING together, and a parenthesised join that carries an alias.
    for (const char* text :
         {"SELECT * FROM t INDEXED BY i;", "SELECT * FROM t AS x INDEXED BY i;",
          "SELECT * FROM t NOT INDEXED;", "SELECT 1 LIMIT 5, 10", "SELECT 1 LIMIT 10 OFFSET 5",
          "SELECT t.* FROM t;", "SELECT t.a FROM t;",
          "SELECT * FROM a NATURAL LEFT OUTER JOIN b, c CROSS JOIN d;",
          "SELECT * FROM a LEFT OUTER JOIN b ON a.id = b.id USING (id)", "SELECT * FROM f(1, 2) AS g",
          "SELECT * FROM ((a JOIN b) AS c)", "SELECT a, count(*) FROM t GROUP BY a HAVING count(*) > 1",
          "SELECT DISTINCT a AS x, b y, 'c' \"z\" FROM t",
          "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT x FROM c",
          "WITH x AS (SELECT 1) SELECT * FROM x;", "SELECT 1 EXCEPT SELECT 2 INTERSECT SELECT 3"})
        EXPECT_TRUE(syntaxCheck(text).errors.empty()) << text;
    // The record falls on the semicolon, not on LEFT or b: both words are consumed before the
    // parser meets a token that can't follow.
    CheckResult r = syntaxCheck("SELECT * FROM a LEFT b;");
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].message, "unexpected token: ;");
}

// --- Nesting -----------------------------------------------------------------------------

TEST(SyntaxCheck, NestingDepthIsLimited) {
    // Builds balanced text, so depth is its only possible fault: nested(2) is "SELECT ((1))".
    auto nested = [](int depth) {
        return "SELECT " + std::string(depth, '(') + "1" + std::string(depth, ')');
    };
    // 900 levels must pass and 1001 must fail. The exact limit between them isn't fixed by this
    // test, but lowering it below 900 would break it, and the nested calls test further down
    // relies on the same depth.
    EXPECT_TRUE(syntaxCheck(nested(900)).errors.empty());
    for (int depth : {1001, 5000, 20000}) {
        // However far the limit is exceeded, there must be a single record, with no follow-up
        // errors from the many parentheses left over.
        CheckResult r = syntaxCheck(nested(depth));
        ASSERT_EQ(r.errors.size(), 1u) << depth;
        EXPECT_EQ(r.errors[0].message, "nesting too deep");
    }
    // Unclosed parentheses, nested subqueries and FROM lists hit the same limit.
    EXPECT_EQ(syntaxCheck(std::string("SELECT ").append(20000, '(')).errors.size(), 1u);
    // These texts are never closed. Running into the end of the text would leave no record, so the
    // one record expected for each shows that the depth limit stopped the parser first.
    std::string subqueries;
    for (int i = 0; i < 3000; ++i)
        subqueries += "SELECT * FROM (";
    EXPECT_EQ(syntaxCheck(subqueries).errors.size(), 1u);
    EXPECT_EQ(syntaxCheck(std::string("SELECT * FROM ").append(10000, '(').append("t")).errors.size(), 1u);
    // The type query must survive the same nesting and answers 0. The temporary string lives until
    // the end of the full expression, so the pointer is valid during the call.
    EXPECT_EQ(library().GetSqlType(nested(5000).c_str()), 0);
}

TEST(SyntaxCheck, LongScriptsReportTheirLastStatementAsAlone) {
    // Statements that take source texts and syntactic predicates, many times
    // over, before the statement whose records are compared.
    const std::string statements =
        "create view v as select a.x from t a where f(a.y) in (select 1);\n"
        "create trigger tr after insert on t begin select f(1); end;\n"
        "create table u (a int check (a > 0) default (1), b text collate nocase);\n";
    std::string script;
    int lines = 0;
    // The step of 3 has to match the number of line breaks in the repeated statements. After 2000
    // rounds lines is 6000, the offset for all later line comparisons.
    for (int i = 0; i < 2000; ++i, lines += 3)
        script += statements;
    const std::string last = "select b.y from u b where f(b.x) in (select 2);\nselect c from;";
    // The short text checked alone serves as the reference, so no positions need to be written
    // out. Its own counts are asserted below, otherwise two empty results would compare as equal.
    const CheckResult alone = syntaxCheck(last);
    const CheckResult r = syntaxCheck(script + last);
    ASSERT_EQ(alone.errors.size(), 1u);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].line, lines + alone.errors[0].line);
    EXPECT_EQ(r.errors[0].begin, alone.errors[0].begin);
    EXPECT_EQ(r.errors[0].message, alone.errors[0].message);
    ASSERT_EQ(alone.scopes.size(), 2u);
    // Each round adds three scopes: two from the view, for its SELECT and the subquery, and one
    // from the SELECT in the trigger. The table adds none, so the total is 6002.
    ASSERT_EQ(r.scopes.size(), 3u * 2000 + alone.scopes.size());
    for (std::size_t i = 0; i < alone.scopes.size(); ++i) {
        // Skips the 6000 scopes of the repeated statements and compares only the last two.
        const Scope& s = r.scopes[r.scopes.size() - alone.scopes.size() + i];
        EXPECT_EQ(s.beginLine, lines + alone.scopes[i].beginLine);
        EXPECT_EQ(s.endColumn, alone.scopes[i].endColumn);
        EXPECT_EQ(s.aliases, alone.scopes[i].aliases);
    }
    EXPECT_EQ(library().GetSqlType((script + "pragma a = 1").c_str()), 7);
}

TEST(SyntaxCheck, NestedCallsStayFast) {
    // Each call is tried once as a predicate before it is parsed; remembered
    // outcomes keep a deep nesting linear (exponential otherwise).
    std::string calls;
    // 900 calls stay within the depth that the nesting test requires to pass. No time is measured:
    // if the work doubled with every level, this test would simply not finish.
    for (int i = 0; i < 900; ++i)
        calls += "f(";
    calls += '1';
    calls.append(900, ')');
    EXPECT_TRUE(syntaxCheck("SELECT " + calls).errors.empty());
    // One parenthesis short: the outermost call misses it at FROM.
    CheckResult r = syntaxCheck("SELECT " + calls.substr(0, calls.size() - 1) + " FROM t");
    ASSERT_EQ(r.errors.size(), 1u);
    // The expression starts in column 8. With one of its 2701 characters cut off it ends in column
    // 2707, the blank takes 2708, and FROM starts at 2709, which is 8 + 2701.
    EXPECT_EQ(r.errors[0].begin, static_cast<int>(8 + calls.size()));
}

} // namespace
