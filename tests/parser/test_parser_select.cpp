// The SQL parser's query rules: SELECT and VALUES, compound operators, result
// columns, FROM and its table sources, joins and join constraints, common
// table expressions; their trees, errors, hints, query aliases and the
// completion state of table names.
#include "parsertest.h"

#include <gtest/gtest.h>

// GCC 12 warns falsely about overlapping copies when a literal is prepended to
// a string at -O3 (GCC bug 105329); the trees below are built that way.
#pragma GCC diagnostic ignored "-Wrestrict"

using namespace sqlparse;
using parsertest::parse;

namespace {

using Rule = TSqlParse::Rule;

// An expression of one operand, in the text form of the tree.
std::string e(const std::string& operand) {
    // The operand may be several tokens, as in "t . c", or a whole subtree, so calls can nest.
    // e("1") gives "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 1)))". A binary operator puts two
    // SUB_EXPR_DEF nodes under one EXPR_DEF, which this helper cannot build, so those trees are
    // spelled out in the cases.
    return "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF " + operand + ")))";
}
// A table name without a schema: TNOP fills the place of the missing schema, so DBNAME_DEF has two
// children either way. A qualified name such as main.t prints as "(DBNAME_DEF main t)" and is
// written out by hand where a case needs it.
std::string table(const std::string& name) {
    return "(DBNAME_DEF TNOP " + name + ")";
}

// The query aliases of a parse: "beginRow:beginCol-endRow:endCol table=alias ...".
std::vector<std::string> aliases(TSqliteParser& p) {
    // One string per entry, in the order of QueryAliasList, so the tests also pin the order in
    // which queries were entered in the list.
    std::vector<std::string> out;
    for (const auto& a : p.QueryAliasList) {
        // The end is where the last token starts, not where it stops. In SELECT a 'x', b AS "y", c
        // AS left the word left begins at column 30, so the entry reads 1:1-1:30 although the text
        // has 33 characters. Rows and columns count from 1; an entry whose query did not finish
        // reads 0:0-0:0.
        std::string s = std::to_string(a->BeginRow()) + ":" + std::to_string(a->BeginCol()) + "-" +
                        std::to_string(a->EndRow()) + ":" + std::to_string(a->EndCol());
        // Appended piece by piece: with the standard headers precompiled,
        // GCC 12 at -O3 warns falsely that the copy in `" " + temporary`
        // exceeds the largest object size (-Wstringop-overflow).
        for (int i = 0; i < a->AliasCount(); ++i) {
            // Each table adds " table=alias". Without an alias nothing follows the equals sign:
            // FROM a JOIN b gives " a= b=". A query without tables adds nothing and keeps only its
            // span.
            s += ' ';
            s += a->Alias(i)->Table().toStdString();
            s += '=';
            s += a->Alias(i)->Alias().toStdString();
        }
        out.push_back(s);
    }
    return out;
}

// One query that must parse without errors, with the exact tree and the exact alias entries it
// must give. The trees are std::string because e() and table() build them when the case list is
// made.
struct Case {
    const char* text;
    std::string tree; // the text form; empty when the rule fails
    std::vector<std::string> aliases;
};

// Each case gets a parser of its own, so no alias entry, hint or error carries over from the query
// before. The checks are EXPECT and not ASSERT: after a mismatch the remaining checks and cases
// still run, and the query text appended to each one tells which case failed.
void checkSelects(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        TSqlParse p(recognizer::Utf8ToUtf16(c.text));
        // The rule is run through TSqlParse and not through parsertest::parse, because the checks
        // below need the parser itself: its hint list, its query aliases and its scope stack.
        auto tree = p.Run(&TSqliteParser::select_stmt);
        EXPECT_EQ(PrintTreeUtf8(tree.get(), TreeForm::Text), c.tree) << c.text;
        EXPECT_EQ(p.errorCount(), 0) << c.text;
        // Checked apart from the error count, since the two can differ: an error at the end of the
        // input is counted but leaves no hint.
        EXPECT_TRUE(p.parser().HintList.empty()) << c.text;
        EXPECT_EQ(aliases(p.parser()), c.aliases) << c.text;
        // Each query scope opened during the parse, nested ones included, must be closed again by
        // the time the outermost rule returns.
        EXPECT_TRUE(p.parser().oneselect_stack.empty()) << c.text;
        // select_stmt can succeed and leave tokens unread, as ClauseOutOfOrderEndsTheQuery shows,
        // so reaching the end of the input is checked on its own.
        EXPECT_EQ(p.tokens().LA(1), recognizer::kEOF) << c.text;
    }
}

// Covers how each kind of result column shows in the tree. A lone star is a plain leaf, while t.*
// becomes a STAR_DEF node holding the qualifier. An alias follows its expression as a sibling,
// with AS kept only where it was written, and DISTINCT or ALL stands before the columns. Quotes
// and brackets stay in the text. The last case fixes the order of the clauses, each with a subtree
// of its own.
TEST(SqlParserSelect, ResultColumns) {
    checkSelects({
        {"SELECT 1", "(SELECT_STMT_DEF (SELECT " + e("1") + "))", {"1:1-1:8"}},
        {"SELECT * FROM t", "(SELECT_STMT_DEF (SELECT * (FROM " + table("t") + ")))", {"1:1-1:15 t="}},
        {"SELECT t.* FROM t",
         "(SELECT_STMT_DEF (SELECT (STAR_DEF t) (FROM " + table("t") + ")))",
         {"1:1-1:17 t="}},
        {"SELECT DISTINCT a AS x, t.* FROM t",
         "(SELECT_STMT_DEF (SELECT DISTINCT " + e("a") + " AS x (STAR_DEF t) (FROM " + table("t") + ")))",
         {"1:1-1:34 t="}},
        {"SELECT ALL a x FROM t",
         "(SELECT_STMT_DEF (SELECT ALL " + e("a") + " x (FROM " + table("t") + ")))",
         {"1:1-1:21 t="}},
        {"SELECT a 'x', b AS \"y\", c AS left",
         "(SELECT_STMT_DEF (SELECT " + e("a") + " 'x' " + e("b") + " AS \"y\" " + e("c") + " AS left))",
         {"1:1-1:30"}},
        {"SELECT t.c, 'q'.c, left.c, count(*), s.t.c",
         "(SELECT_STMT_DEF (SELECT " + e("t . c") + " " + e("'q' . c") + " " + e("left . c") + " " +
             e("(DFUNC_DEF count ( * ))") + " " + e("s . t . c") + "))",
         {"1:1-1:42"}},
        {"SELECT 'q'.*, [a b].*", "(SELECT_STMT_DEF (SELECT (STAR_DEF 'q') (STAR_DEF [a b])))", {"1:1-1:21"}},
        {"SELECT a FROM t WHERE b GROUP BY c HAVING d ORDER BY e LIMIT 1",
         "(SELECT_STMT_DEF (SELECT " + e("a") + " (FROM " + table("t") + ") (WHERE " + e("b") +
             ") (GROUP BY " + e("c") + ") (HAVING " + e("d") + ") (ORDER BY " + e("e") + ") (LIMIT " +
             e("1") + ")))",
         {"1:1-1:62 t="}},
    });
}

// The operands of a compound are siblings under one SELECT_STMT_DEF with the operators between
// them, not nested by precedence. UNION ALL is a subtree of two words, the other operators are
// single leaves. Each operand, VALUES included, has its own alias entry: in the first case SELECT
// spans columns 1 to 17 and VALUES 29 to 38.
TEST(SqlParserSelect, CompoundsAndValues) {
    checkSelects({
        {"SELECT a b FROM t UNION ALL VALUES (1)",
         "(SELECT_STMT_DEF (SELECT " + e("a") + " b (FROM " + table("t") +
             ")) (UNION ALL) VALUES (ITEMLIST_DEF " + e("1") + "))",
         {"1:1-1:17 t=", "1:29-1:38"}},
        {"VALUES (1, 2)",
         "(SELECT_STMT_DEF VALUES (ITEMLIST_DEF " + e("1") + " " + e("2") + "))",
         {"1:1-1:13"}},
        {"SELECT 1 UNION SELECT 2 EXCEPT SELECT 3 INTERSECT SELECT 4",
         "(SELECT_STMT_DEF (SELECT " + e("1") + ") UNION (SELECT " + e("2") + ") EXCEPT (SELECT " + e("3") +
             ") INTERSECT (SELECT " + e("4") + "))",
         {"1:1-1:8", "1:16-1:23", "1:32-1:39", "1:51-1:58"}},
    });
}

// Tables inside parentheses count for the query around them: FROM (a JOIN b) lists both in the one
// entry. A subquery in FROM gets an entry of its own after the outer one, and its alias is not
// listed: (SELECT 1) AS s gives only the two spans. A bracketed single name loses its brackets in
// the table part, as in My Table=[x y], while the alias keeps them; a qualified name keeps quotes
// and blanks.
TEST(SqlParserSelect, TableSources) {
    checkSelects({
        {"SELECT 1 FROM main.t AS x INDEXED BY i, u",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM (DBNAME_DEF main t) AS x INDEXED BY i , " +
             table("u") + ")))",
         {"1:1-1:41 main.t=x u="}},
        {"SELECT 1 FROM t x",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM " + table("t") + " x)))",
         {"1:1-1:17 t=x"}},
        {"SELECT 1 FROM [My Table] AS [x y]",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM " + table("[My Table]") + " AS [x y])))",
         {"1:1-1:29 My Table=[x y]"}},
        {"SELECT 1 FROM main . \"t\"",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM (DBNAME_DEF main \"t\"))))",
         {"1:1-1:22 main . \"t\"="}},
        {"SELECT 1 FROM t AS INDEXED",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM " + table("t") + " AS INDEXED)))",
         {"1:1-1:20 t=INDEXED"}},
        {"SELECT 1 FROM t AS INDEXED JOIN u AS indexed, v",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM " + table("t") + " AS INDEXED JOIN " + table("u") +
             " AS indexed , " + table("v") + ")))",
         {"1:1-1:47 t=INDEXED u=indexed v="}},
        {"SELECT 1 FROM t NOT INDEXED",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM " + table("t") + " NOT INDEXED)))",
         {"1:1-1:21 t="}},
        {"SELECT 1 FROM t x NOT INDEXED",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM " + table("t") + " x NOT INDEXED)))",
         {"1:1-1:23 t=x"}},
        {"SELECT 1 FROM f(1, 2)",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM " + table("f") + " " + e("1") + " " + e("2") + ")))",
         {"1:1-1:21 f="}},
        {"SELECT 1 FROM (SELECT 1) AS s",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM ( (SELECT_STMT_DEF (SELECT " + e("1") +
             ")) ) AS s)))",
         {"1:1-1:29", "1:16-1:23"}},
        {"SELECT 1 FROM (a JOIN b)",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM ( " + table("a") + " JOIN " + table("b") + " ))))",
         {"1:1-1:24 a= b="}},
        {"SELECT 1 FROM ((a), (VALUES (1)) v)",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM ( ( " + table("a") +
             " ) , ( (SELECT_STMT_DEF VALUES (ITEMLIST_DEF " + e("1") + ")) ) v ))))",
         {"1:1-1:35 a=", "1:22-1:31"}},
        // ON and USING after any table source, the first included.
        // Keywords the engine takes as names, as table names and aliases.
        {"SELECT 1 FROM with AS recursive, without",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM " + table("with") + " AS recursive , " +
             table("without") + ")))",
         {"1:1-1:34 with=recursive without="}},
        {"SELECT 1 FROM a, b ON 1",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM " + table("a") + " , " + table("b") + " (ON " +
             e("1") + "))))",
         {"1:1-1:23 a= b="}},
        {"SELECT 1 FROM a JOIN (b) USING (x)",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM " + table("a") + " JOIN ( " + table("b") +
             " ) (USING (INSCOLLIST_OPT_DEF (COLLIST_DEF x))))))",
         {"1:1-1:34 a= b="}},
    });
}

// The words of a join operator appear as separate leaves in the spelling of the source, so "left
// Outer" keeps its case. The ON or USING subtree follows the table it belongs to. Both sides of a
// join land in the same alias entry.
TEST(SqlParserSelect, Joins) {
    checkSelects({
        {"SELECT 1 FROM a, b",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM " + table("a") + " , " + table("b") + ")))",
         {"1:1-1:18 a= b="}},
        {"SELECT 1 FROM a NATURAL LEFT OUTER JOIN b",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM " + table("a") + " NATURAL LEFT OUTER JOIN " +
             table("b") + ")))",
         {"1:1-1:41 a= b="}},
        {"SELECT 1 FROM a left Outer JOIN b",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM " + table("a") + " left Outer JOIN " + table("b") +
             ")))",
         {"1:1-1:33 a= b="}},
        {"SELECT 1 FROM a NATURAL CROSS JOIN b",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM " + table("a") + " NATURAL CROSS JOIN " + table("b") +
             ")))",
         {"1:1-1:36 a= b="}},
        {"SELECT 1 FROM a JOIN b ON a.x = b.x",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM " + table("a") + " JOIN " + table("b") +
             " (ON (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF a . x)) = (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF b . "
             "x)))))))",
         {"1:1-1:35 a= b="}},
        {"SELECT 1 FROM a CROSS JOIN b USING (x, y)",
         "(SELECT_STMT_DEF (SELECT " + e("1") + " (FROM " + table("a") + " CROSS JOIN " + table("b") +
             " (USING (INSCOLLIST_OPT_DEF (COLLIST_DEF x y))))))",
         {"1:1-1:41 a= b="}},
    });
    // The alternatives of decision 168, seen in the parse of each join.
    struct Join {
        // Only the join operator, without tables around it: joinop is run on this text directly.
        const char* text;
        const char* tree;
    };
    const Join joins[] = {
        {"JOIN", "T_JOIN"},
        {"LEFT JOIN", "T_LEFT T_JOIN"},
        {"LEFT OUTER JOIN", "T_LEFT T_OUTER T_JOIN"},
        {"NATURAL LEFT OUTER JOIN", "T_NATURAL T_LEFT T_OUTER T_JOIN"},
        {",", "COMMA"},
    };
    for (const auto& j : joins) {
        // Here the result's types field is compared, which names token types, where texts shows
        // the source words. That is why the comma reads COMMA and JOIN reads T_JOIN.
        const auto p = parse(&TSqliteParser::joinop, j.text);
        EXPECT_EQ(p.types, j.tree) << j.text;
        EXPECT_EQ(p.errors, 0) << j.text;
    }
}

// Entries follow the order in which the queries begin, so the body of a table expression comes
// before the main query. In the first case the body starts at column 15 and the main SELECT at 25;
// the WITH clause itself lies in no span. A table expression used in FROM is listed like an
// ordinary table, and in the nested case the innermost body comes first.
TEST(SqlParserSelect, CommonTableExpressions) {
    checkSelects({
        {"WITH t(a) AS (SELECT 1) SELECT a FROM t",
         "(SELECT_STMT_DEF WITH t (IDXLIST_DEF a) AS ( (SELECT_STMT_DEF (SELECT " + e("1") + ")) ) (SELECT " +
             e("a") + " (FROM " + table("t") + ")))",
         {"1:15-1:22", "1:25-1:39 t="}},
        {"WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT n FROM c",
         "(SELECT_STMT_DEF WITH RECURSIVE c (IDXLIST_DEF n) AS ( (SELECT_STMT_DEF (SELECT " + e("1") +
             ") (UNION ALL) (SELECT (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF n)) + (SUB_EXPR_DEF "
             "(SUB_EXPR_OPT_DEF "
             "1))) (FROM " +
             table("c") + "))) ) (SELECT " + e("n") + " (FROM " + table("c") + ")))",
         {"1:25-1:32", "1:44-1:62 c=", "1:65-1:79 c="}},
        {"WITH a(x) AS (SELECT 1), b(y, z) AS (SELECT 2) SELECT 3",
         "(SELECT_STMT_DEF WITH a (IDXLIST_DEF x) AS ( (SELECT_STMT_DEF (SELECT " + e("1") +
             ")) ) , b (IDXLIST_DEF y z) AS ( (SELECT_STMT_DEF (SELECT " + e("2") + ")) ) (SELECT " + e("3") +
             "))",
         {"1:15-1:22", "1:38-1:45", "1:48-1:55"}},
        // The column list may be left out; a WITH clause may stand inside a body.
        {"WITH t AS (WITH u AS (SELECT 1) SELECT 2) SELECT 3",
         "(SELECT_STMT_DEF WITH t AS ( (SELECT_STMT_DEF WITH u AS ( (SELECT_STMT_DEF (SELECT " + e("1") +
             ")) ) (SELECT " + e("2") + ")) ) (SELECT " + e("3") + "))",
         {"1:23-1:30", "1:33-1:40", "1:43-1:50"}},
    });
}

// Here the outer query begins first, so its entry leads and the inner ones follow from left to
// right. Each inner query lists only its own tables: u belongs to the entry of the subquery and
// not to that of the outer SELECT. The parentheses around a subquery stay in the tree as leaves.
TEST(SqlParserSelect, SubSelectsInExpressions) {
    checkSelects({
        {"SELECT (SELECT 1), x IN (SELECT y FROM u), EXISTS (SELECT 2)",
         "(SELECT_STMT_DEF (SELECT " + e("( (SELECT_STMT_DEF (SELECT " + e("1") + ")) )") +
             " (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF x) IN ( (SELECT_STMT_DEF (SELECT " + e("y") +
             " (FROM " + table("u") + "))) ))) " + e("EXISTS ( (SELECT_STMT_DEF (SELECT " + e("2") + ")) )") +
             "))",
         {"1:1-1:60", "1:9-1:16", "1:26-1:40 u=", "1:52-1:59"}},
        {"SELECT a FROM t, (SELECT c FROM u) AS s",
         "(SELECT_STMT_DEF (SELECT " + e("a") + " (FROM " + table("t") + " , ( (SELECT_STMT_DEF (SELECT " +
             e("c") + " (FROM " + table("u") + "))) ) AS s)))",
         {"1:1-1:39 t=", "1:19-1:33 u="}},
        {"SELECT f((SELECT 1))",
         "(SELECT_STMT_DEF (SELECT " +
             e("(DFUNC_DEF f ( " + e("( (SELECT_STMT_DEF (SELECT " + e("1") + ")) )") + " ))") + "))",
         // The predicate that tells a call from a name parses the inner query
         // first: its entry keeps zero positions.
         {"1:1-1:20", "0:0-0:0", "1:11-1:18"}},
    });
}

TEST(SqlParserSelect, QueryAliasesSpanLines) {
    TSqlParse p(u"SELECT a\n  FROM t\n  WHERE b;");
    p.Run(&TSqliteParser::select_stmt);
    EXPECT_EQ(aliases(p.parser()), std::vector<std::string>{"1:1-3:9 t="});
    EXPECT_EQ(p.tokens().LA(1), SEMI); // the statement ends before the semicolon
}

// Inputs that fail, with the first hint; a missing or an extra token is
// repaired in place (counted, no hint) and the query goes on.
TEST(SqlParserSelect, Errors) {
    // A failing query and what it must leave behind. Only the first hint is compared, while errors
    // counts them all.
    struct ErrorCase {
        const char* text;
        int errors;
        // Row, then the columns of the blamed token, then the message. The end column is
        // exclusive, unlike the end of an alias entry: ALL in SELECT 1 INTERSECT ALL covers
        // columns 20 to 22 and shows as 20-23.
        const char* hint;
        const char* tree; // of a repaired query, in the text form; empty when it failed
    };
    // The columns pin which token takes the blame, and it is not always the one that looks wrong:
    // LEFT x JOIN is reported at LEFT, but LEFT 1 JOIN at the 1. In INDEXED i the missing BY is
    // conjured because a name can follow it, so a tree remains; a comma or JOIN cannot follow BY,
    // so those queries fail with a hint.
    const ErrorCase cases[] = {
        {"SELECT 1 UNION", 1, "", ""}, // at the end of input: counted, no hint
        {"SELECT 1 INTERSECT ALL SELECT 2", 1, "1:20-23 no viable alternative at input ALL", ""},
        {"SELECT FROM t", 1, "1:8-12 no viable alternative at input FROM", ""},
        {"SELECT left(1) FROM t", 1, "1:12-13 no viable alternative at input (", ""},
        {"SELECT t. FROM t", 1, "1:11-15 no viable alternative at input FROM", ""},
        {"SELECT 'a'(1)", 1, "1:11-12 no viable alternative at input (", ""},
        {"SELECT 1 FROM WHERE", 1, "1:15-20 no viable alternative at input WHERE", ""},
        {"SELECT 1 FROM a LEFT 1 JOIN e", 1, "1:22-23 no viable alternative at input 1", ""},
        {"SELECT 1 FROM a JOIN b USING (x, )", 1, "1:34-35 no viable alternative at input )", ""},
        {"SELECT 1 FROM (1)", 1, "1:16-17 no viable alternative at input 1", ""},
        {"WITH", 1, "", ""},
        {"WITH t() AS (SELECT 1) SELECT 2", 1, "1:8-9 no viable alternative at input )", ""},
        {"WITH t AS (SELECT 1) INSERT INTO t VALUES (1)", 1, "1:22-28 no viable alternative at input INSERT",
         ""},
        {"SELECT", 1, "", ""},
        {"FROM t", 1, "1:1-5 no viable alternative at input FROM", ""},
        {"WITH t(a) AS SELECT 1", 2, "", ""}, // LP conjured, then RP missing at the end
        // INDEXED alone is no alias, as the engine reads it: it begins INDEXED BY.
        {"SELECT 1 FROM t INDEXED", 1, "", ""},
        {"SELECT 1 FROM t INDEXED, u", 1, "1:24-25 mismatched input , expecting \"T_BY\"", ""},
        {"SELECT 1 FROM t INDEXED JOIN u", 1, "1:25-29 mismatched input JOIN expecting \"T_BY\"", ""},
        {"SELECT 1 FROM t INDEXED i", 1, "",
         "(SELECT_STMT_DEF (SELECT (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 1))) (FROM (DBNAME_DEF TNOP t) "
         "INDEXED <missing \"T_BY\"> i)))"},
        // Join types the engine does not run, and what it refuses while it reads.
        {"SELECT 1 FROM a LEFT b c d JOIN e", 1, "1:17-21 no viable alternative at input LEFT", ""},
        {"SELECT 1 FROM a LEFT x JOIN b", 1, "1:17-21 no viable alternative at input LEFT", ""},
        {"SELECT 1 FROM a RIGHT JOIN b", 1, "1:17-22 no viable alternative at input RIGHT", ""},
        {"SELECT 1 FROM a OUTER JOIN b", 1, "1:17-22 no viable alternative at input OUTER", ""},
        {"SELECT 1 FROM a INNER OUTER JOIN b", 1, "1:17-22 no viable alternative at input INNER", ""},
        {"SELECT 1 FROM a LEFT \"outer\" JOIN b", 1, "1:17-21 no viable alternative at input LEFT", ""},
        {"SELECT 1 FROM a ON 1", 1, "1:17-19 no viable alternative at input ON", ""},
        {"SELECT 1 FROM (a) USING (x)", 1, "1:19-24 no viable alternative at input USING", ""},
        {"SELECT 1 FROM a JOIN (b ON 1)", 1, "1:25-27 no viable alternative at input ON", ""},
        {"SELECT 1 FROM a ORDER BY 1 UNION SELECT 2", 1, "1:28-33 no viable alternative at input UNION", ""},
        {"SELECT 1 LIMIT 1 EXCEPT SELECT 2", 1, "1:18-24 no viable alternative at input EXCEPT", ""},
        {"SELECT CURRENT_TIME.*", 1, "1:20-21 no viable alternative at input .", ""},
        {"SELECT CAST.*", 1, "1:12-13 no viable alternative at input .", ""},
        {"SELECT a LIKE b ESCAPE c ESCAPE d", 1, "1:26-32 no viable alternative at input ESCAPE", ""},
        {"SELECT a ESCAPE b", 1, "1:10-16 no viable alternative at input ESCAPE", ""},
        {"SELECT a LIKE b = c ESCAPE d", 1, "1:21-27 no viable alternative at input ESCAPE", ""},
        {"SELECT a LIKE b IN (1) ESCAPE d", 1, "1:24-30 no viable alternative at input ESCAPE", ""},
        {"SELECT a BETWEEN b OR c", 1, "1:20-22 no viable alternative at input OR", ""},
        {"SELECT a BETWEEN b", 1, "1:10-17 no viable alternative at input BETWEEN", ""},
        // LIKE, GLOB, REGEXP and MATCH after a result column are an operator
        // without its right operand, never the column's alias.
        {"SELECT 'abc' LIKE, 1", 1, "1:18-19 no viable alternative at input ,", ""},
        {"SELECT a GLOB FROM t", 1, "1:15-19 no viable alternative at input FROM", ""},
        {"SELECT a LIKE b ESCAPE c regexp FROM t", 1, "1:33-37 no viable alternative at input FROM", ""},
        {"SELECT a match", 1, "", ""},
        // The star of an aggregate stands alone.
        {"SELECT count(DISTINCT *) FROM t", 1, "1:13-14 no viable alternative at input (", ""},
        {"SELECT count(ALL *)", 1, "1:13-14 no viable alternative at input (", ""},
    };
    for (const auto& c : cases) {
        const auto p = parse(&TSqliteParser::select_stmt, c.text);
        EXPECT_EQ(p.texts, c.tree) << c.text;
        EXPECT_EQ(p.errors, c.errors) << c.text;
        // front() on an empty vector is undefined, so a parse without hints is compared as an
        // empty string.
        EXPECT_EQ(p.hints.empty() ? std::string() : p.hints.front(), c.hint) << c.text;
    }
}

// A query that fails keeps its entry with zero positions and an empty list;
// the scopes are gone.
TEST(SqlParserSelect, FailedQueryLeavesNoScope) {
    // The input stops inside the inner WHERE, so two queries are open when the error strikes.
    TSqlParse p(u"SELECT a FROM t WHERE (SELECT b FROM u WHERE");
    EXPECT_EQ(p.Run(&TSqliteParser::select_stmt), nullptr);
    EXPECT_TRUE(p.parser().oneselect_stack.empty());
    // Both tables had been read by then, yet neither is listed. The extra parentheses keep the
    // commas between the braces from splitting the macro's arguments.
    EXPECT_EQ(aliases(p.parser()), (std::vector<std::string>{"0:0-0:0", "0:0-0:0"}));
}

// A clause out of order ends the query; the rest is left for the caller.
TEST(SqlParserSelect, ClauseOutOfOrderEndsTheQuery) {
    // WHERE cannot follow LIMIT, but this is no error for select_stmt: it returns what it has.
    // UNION after ORDER BY or LIMIT is different and fails, as the cases of Errors show.
    const auto p = parse(&TSqliteParser::select_stmt, "SELECT a FROM t LIMIT 1 WHERE b");
    EXPECT_EQ(p.errors, 0);
    // Blanks count as tokens in the buffer: SELECT is 0, a 2, FROM 4, t 6, LIMIT 8, 1 is 10 and
    // the blank after it 11.
    EXPECT_EQ(p.nextIndex, 12); // at WHERE: SELECT a FROM t LIMIT 1 and their blanks
}

// The state depends on the token the caret is on. In SELECT a FROM s.t the table t at column 17
// asks for tables and views, while the schema s at column 15 leaves the state unknown. The same
// kind of name gives isFromTable through table_name and isFromTableView through tableview_name.
TEST(SqlParserSelect, CompletionStateOfTableNames) {
    struct CaretCase {
        Rule rule;
        const char16_t* text;
        // Counted from 1; in these cases it is the column where the name of interest starts, such
        // as 15 for t in SELECT a FROM t.
        int col;
        schema::TInputState expected;
    };
    const CaretCase cases[] = {
        {&TSqliteParser::select_stmt, u"SELECT a FROM t", 15, schema::isFromTableView},
        {&TSqliteParser::select_stmt, u"SELECT a FROM s.t", 17, schema::isFromTableView},
        {&TSqliteParser::select_stmt, u"SELECT a FROM s.t", 15, schema::isUnknown},
        {&TSqliteParser::select_stmt, u"SELECT a FROM t", 8, schema::isExpression},
        {&TSqliteParser::select_stmt, u"SELECT a FROM t WHERE b", 15, schema::isFromTableView},
        {&TSqliteParser::select_stmt, u"SELECT a FROM t1, t2 ON 1", 19, schema::isFromTableView},
        {&TSqliteParser::select_stmt, u"SELECT a FROM with", 15, schema::isFromTableView},
        {&TSqliteParser::select_stmt, u"SELECT (a, b) = (1, 2) FROM t", 29, schema::isFromTableView},
        {&TSqliteParser::table_name, u"main.t", 6, schema::isFromTable},
        {&TSqliteParser::tableview_name, u"t", 1, schema::isFromTableView},
    };
    for (const auto& c : cases) {
        TSqlParse p(c.text);
        // The caret has to be set before Run, because the state is worked out while the rules read
        // the tokens. Each text is one line, so the row stays 1.
        p.parser().CurrentRow = 1;
        p.parser().CurrentCol = c.col;
        p.Run(c.rule);
        EXPECT_EQ(p.parser().GetInputState(), c.expected)
            << recognizer::Utf16ToUtf8(c.text) << " at " << c.col;
    }
}

// Nesting has a limit that ends the parse with one error and one hint. Two routes are tried,
// because subqueries in expressions and parentheses in FROM go through different rules.
TEST(SqlParserSelect, NestedQueriesEndInAHint) {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "SELECT (";
    // None of the 2000 parentheses is closed. The single error shows that the depth limit stops
    // the parse before any missing parenthesis is reported.
    text += "1";
    const auto deep = parse(&TSqliteParser::select_stmt, text);
    EXPECT_EQ(deep.errors, 1);
    // An ASSERT, since the next line calls front(), which needs at least one hint.
    ASSERT_FALSE(deep.hints.empty());
    EXPECT_NE(deep.hints.front().find("nesting too deep"), std::string::npos);

    // The second route: parentheses around a table source, with no inner SELECT to open further
    // query scopes.
    std::string sources = "SELECT 1 FROM ";
    for (int i = 0; i < 2000; ++i)
        sources += "(";
    sources += "t";
    const auto paren = parse(&TSqliteParser::select_stmt, sources);
    EXPECT_EQ(paren.errors, 1);
    ASSERT_FALSE(paren.hints.empty());
    EXPECT_NE(paren.hints.front().find("nesting too deep"), std::string::npos);
}

} // namespace
