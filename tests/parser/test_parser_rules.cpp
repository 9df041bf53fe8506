// The SQL parser's rules over names, types, literals, operator words, CASE
// parts, REFERENCES arguments, clauses and expressions: trees, errors and hints.
#include "parsertest.h"

#include <gtest/gtest.h>

using namespace sqlparse;
using parsertest::parse;

namespace {

using Rule = TSqlParse::Rule;

struct Case {
    Rule rule;
    const char* text;
    const char* tree; // with token type names; empty when the rule fails
    int errors;
    const char* hint; // the first hint; empty for none
};

void check(const Case& c) {
    const auto p = parse(c.rule, c.text);
    EXPECT_EQ(p.types, c.tree) << c.text;
    EXPECT_EQ(p.errors, c.errors) << c.text;
    EXPECT_EQ(p.hints.empty() ? std::string() : p.hints.front(), c.hint) << c.text;
}

TEST(SqlParserRules, NamesAndKeywordFallback) {
    const Case cases[] = {
        {&TSqliteParser::nm, "key", "T_KEY", 0, ""},
        {&TSqliteParser::nm, "KeY", "T_KEY", 0, ""},
        {&TSqliteParser::nm, "current_timestamp", "T_CURR_TIMESTAMP", 0, ""},
        {&TSqliteParser::nm, "glob", "T_GLOB", 0, ""},
        {&TSqliteParser::nm, "[a b]", "ID", 0, ""},
        {&TSqliteParser::nm, "\"a\"", "STRINGLITERAL", 0, ""},
        {&TSqliteParser::nm, "left", "T_LEFT", 0, ""},
        {&TSqliteParser::nm, "select", "", 1, "1:1-7 no viable alternative at input select"},
        {&TSqliteParser::ids, "left", "", 1, "1:1-5 no viable alternative at input left"},
        {&TSqliteParser::did, "left", "", 1, "1:1-5 no viable alternative at input left"},
        {&TSqliteParser::did, "'a'", "", 1, "1:1-4 no viable alternative at input 'a'"},
        {&TSqliteParser::ids, "'a'", "STRINGLITERAL", 0, ""},
        {&TSqliteParser::fallback, "column", "T_COLUMN", 0, ""},
        {&TSqliteParser::fallback, "x", "", 1, "1:1-2 no viable alternative at input x"},
        {&TSqliteParser::like_kw, "match", "", 1, "1:1-6 mismatched input match expecting set null"},
        {&TSqliteParser::ifexists, "IF EXISTS", "T_IF T_EXISTS", 0, ""},
        {&TSqliteParser::ifnotexists, "if not exists", "T_IF T_NOT T_EXISTS", 0, ""},
        {&TSqliteParser::dbnm, "main.", "ID DOT", 0, ""},
    };
    for (const auto& c : cases)
        check(c);
    struct DbnameCase {
        const char* text;
        const char* tree;
        const char* hint;
    };
    const DbnameCase dbnames[] = {
        {"main.t", "(DBNAME_DEF ID ID)", ""},
        {"t", "(DBNAME_DEF TNOP ID)", ""},
        {"t;", "(DBNAME_DEF TNOP ID)", ""},
        {"t(", "(DBNAME_DEF TNOP ID)", ""},
        {"'s'.[t]", "(DBNAME_DEF STRINGLITERAL ID)", ""},
        {"t in", "", "1:3-5 no viable alternative at input in"},
        {"1", "", "1:1-2 no viable alternative at input 1"},
    };
    for (const auto& c : dbnames) {
        const auto p = parse(&TSqliteParser::dbname, c.text);
        EXPECT_EQ(p.types, c.tree) << c.text;
        EXPECT_EQ(p.hints.empty() ? std::string() : p.hints.front(), c.hint) << c.text;
    }
}

TEST(SqlParserRules, TypesNumbersAndLiterals) {
    const Case cases[] = {
        {&TSqliteParser::typetoken, "UNSIGNED BIG INT", "ID ID ID", 0, ""},
        {&TSqliteParser::typetoken, "'text' key", "STRINGLITERAL T_KEY", 0, ""},
        {&TSqliteParser::typetoken, "VARCHAR(10)", "ID INT", 0, ""},
        {&TSqliteParser::typetoken, "DECIMAL(10,2)", "ID INT INT", 0, ""},
        {&TSqliteParser::typetoken, "DECIMAL(10,-2)", "ID INT MINUS INT", 0, ""},
        {&TSqliteParser::typetoken, "X(+5)", "ID PLUS INT", 0, ""},
        {&TSqliteParser::typetoken, "VARCHAR(1.5)", "ID TFLOAT", 0, ""},
        {&TSqliteParser::typetoken, "INTEGER foo NOT", "ID ID", 0, ""},
        {&TSqliteParser::type_name, ")", "", 1,
         "1:1-2 required (...)+ loop did not match anything at input )"},
        {&TSqliteParser::signed_num, "x", "", 1, "1:1-2 no viable alternative at input x"},
        {&TSqliteParser::nmnum, "on", "T_ON", 0, ""},
        {&TSqliteParser::nmnum, "delete", "T_DELETE", 0, ""},
        {&TSqliteParser::nmnum, "default", "T_DEFAULT", 0, ""},
        {&TSqliteParser::nmnum, "full", "T_FULL", 0, ""},
        {&TSqliteParser::nmnum, "'wal'", "STRINGLITERAL", 0, ""},
        {&TSqliteParser::nmnum, "+100", "PLUS INT", 0, ""},
        {&TSqliteParser::nmnum, "null", "", 1, "1:1-5 no viable alternative at input null"},
        {&TSqliteParser::nmnum, "-1", "", 1, "1:1-2 no viable alternative at input -"},
        {&TSqliteParser::minus_num, "-1", "MINUS INT", 0, ""},
        {&TSqliteParser::term, "x'00ff'", "BLOB", 0, ""},
        {&TSqliteParser::term, "NULL", "T_NULL", 0, ""},
        {&TSqliteParser::term, "current_time", "", 1,
         "1:1-13 mismatched input current_time expecting set null"},
        {&TSqliteParser::sign, "-", "MINUS", 0, ""},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(SqlParserRules, OperatorWordsAndCaseParts) {
    const Case cases[] = {
        {&TSqliteParser::distinct, "ALL", "T_ALL", 0, ""},
        {&TSqliteParser::likeop, "NOT REGEXP", "T_NOT T_REGEXP", 0, ""},
        {&TSqliteParser::likeop, "match", "T_MATCH", 0, ""},
        {&TSqliteParser::likeop, "NOT IN", "", 1, "1:5-7 no viable alternative at input IN"},
        {&TSqliteParser::between_op, "NOT BETWEEN", "T_NOT T_BETWEEN", 0, ""},
        {&TSqliteParser::in_op, "NOT IN", "T_NOT T_IN", 0, ""},
        {&TSqliteParser::in_op, "IS", "", 1, "1:1-3 no viable alternative at input IS"},
        {&TSqliteParser::case_exprlist, "WHEN a THEN b WHEN c THEN d",
         "T_WHEN (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID))) T_THEN (EXPR_DEF (SUB_EXPR_DEF "
         "(SUB_EXPR_OPT_DEF "
         "ID))) T_WHEN (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID))) T_THEN (EXPR_DEF (SUB_EXPR_DEF "
         "(SUB_EXPR_OPT_DEF ID)))",
         0, ""},
        {&TSqliteParser::case_exprlist, "ELSE", "", 1,
         "1:1-5 required (...)+ loop did not match anything at input ELSE"},
        {&TSqliteParser::case_else, "ELSE 1", "T_ELSE (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT)))", 0,
         ""},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(SqlParserRules, ReferencesArguments) {
    const Case cases[] = {
        {&TSqliteParser::refargs, "ON DELETE SET NULL ON UPDATE CASCADE",
         "T_ON T_DELETE T_SET T_NULL T_ON T_UPDATE T_CASCADE", 0, ""},
        {&TSqliteParser::refargs, "ON INSERT NO ACTION", "T_ON T_INSERT T_NO T_ACTION", 0, ""},
        {&TSqliteParser::refargs, "MATCH FULL", "T_MATCH T_FULL", 0, ""},
        {&TSqliteParser::refargs, "MATCH SIMPLE ON UPDATE SET DEFAULT ON DELETE RESTRICT ON DELETE CASCADE",
         "T_MATCH ID T_ON T_UPDATE T_SET T_DEFAULT T_ON T_DELETE T_RESTRICT T_ON T_DELETE T_CASCADE", 0, ""},
        {&TSqliteParser::refargs, "ON CONFLICT", "", 1, "1:4-12 no viable alternative at input CONFLICT"},
        {&TSqliteParser::refargs, "ON DELETE SET x", "", 1, "1:15-16 no viable alternative at input x"},
        {&TSqliteParser::refargs, "ON DELETE x", "", 1, "1:11-12 no viable alternative at input x"},
        {&TSqliteParser::refargs, "x", "", 1, "1:1-2 required (...)+ loop did not match anything at input x"},
    };
    for (const auto& c : cases)
        check(c);
}

// The clause rules; the trees are written with texts for readability.
TEST(SqlParserRules, Clauses) {
    struct TextCase {
        Rule rule;
        const char* text;
        const char* tree;
        int errors;
    };
    const TextCase cases[] = {
        {&TSqliteParser::where_opt, "WHERE a = 1",
         "(WHERE (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF a)) = "
         "(SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 1))))",
         0},
        {&TSqliteParser::groupby_opt, "GROUP BY a, b",
         "(GROUP BY (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF a))) (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF "
         "b))))",
         0},
        {&TSqliteParser::having_opt, "HAVING c", "(HAVING (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF c))))",
         0},
        {&TSqliteParser::orderby_opt, "order by a desc, b",
         "(order by (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF a))) desc (EXPR_DEF (SUB_EXPR_DEF "
         "(SUB_EXPR_OPT_DEF "
         "b))))",
         0},
        {&TSqliteParser::orderby_opt, "ORDER BY a COLLATE NOCASE ASC",
         "(ORDER BY (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF a) COLLATE NOCASE)) ASC)", 0},
        {&TSqliteParser::limit_opt, "LIMIT 10", "(LIMIT (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 10))))", 0},
        {&TSqliteParser::limit_opt, "LIMIT 10 OFFSET 5",
         "(LIMIT (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 10))) OFFSET (EXPR_DEF (SUB_EXPR_DEF "
         "(SUB_EXPR_OPT_DEF "
         "5))))",
         0},
        {&TSqliteParser::limit_opt, "LIMIT 5, 10",
         "(LIMIT (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 5))) , (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF "
         "10))))",
         0},
        {&TSqliteParser::limit_opt, "LIMIT 10 OFFSET", "", 1},
        {&TSqliteParser::sortorder, "x", "", 1},
        {&TSqliteParser::collist, "a, b", "(COLLIST_DEF a b)", 0},
        {&TSqliteParser::itemlist, "1, 'a', NULL",
         "(ITEMLIST_DEF (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 1))) (EXPR_DEF (SUB_EXPR_DEF "
         "(SUB_EXPR_OPT_DEF "
         "'a'))) (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF NULL))))",
         0},
        {&TSqliteParser::itemlist, "1", "(ITEMLIST_DEF (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 1))))", 0},
        {&TSqliteParser::setlist, "a = 1, b = b + 1",
         "(SETLIST_DEF (SETITEM_DEF a (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 1)))) (SETITEM_DEF b "
         "(EXPR_DEF "
         "(SUB_EXPR_DEF (SUB_EXPR_OPT_DEF b)) + (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 1)))))",
         0},
        {&TSqliteParser::setlist, "'a' = 1",
         "(SETLIST_DEF (SETITEM_DEF 'a' (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF "
         "1)))))",
         0},
        {&TSqliteParser::setlist, "(a, b) = (1, 2)", "", 1},
        {&TSqliteParser::setlist, "a = 1, WHERE x", "", 1},
    };
    for (const auto& c : cases) {
        const auto p = parse(c.rule, c.text);
        EXPECT_EQ(p.texts, c.tree) << c.text;
        EXPECT_EQ(p.errors, c.errors) << c.text;
    }
}

TEST(SqlParserRules, Expressions) {
    auto op = [](const std::string& inner) { return "(SUB_EXPR_DEF (SUB_EXPR_OPT_DEF " + inner + "))"; };
    const std::string a = op("ID"), one = op("INT"), two = op("INT"), s = op("STRINGLITERAL");
    struct ExprCase {
        const char* text;
        std::string tree;
    };
    const ExprCase cases[] = {
        {"a + b * 2", "(EXPR_DEF " + a + " PLUS " + a + " STAR " + two + ")"},
        {"a BETWEEN 1 AND 2",
         "(EXPR_DEF " + a + " (BETWEEN_OP_DEF T_BETWEEN) " + one + " T_AND " + two + ")"},
        {"a NOT BETWEEN 1 AND 2",
         "(EXPR_DEF " + a + " (BETWEEN_OP_DEF T_NOT T_BETWEEN) " + one + " T_AND " + two + ")"},
        {"a NOT LIKE 'x'", "(EXPR_DEF " + a + " (LIKE_OP_DEF T_NOT T_LIKE) " + s + ")"},
        {"a GLOB 'x' ESCAPE '\\'", "(EXPR_DEF " + a + " (LIKE_OP_DEF T_GLOB) " + s + " T_ESCAPE " + s + ")"},
        {"a NOT MATCH 'x'", "(EXPR_DEF " + a + " (LIKE_OP_DEF T_NOT T_MATCH) " + s + ")"},
        {"x NOT IN (1, 2)", "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID) T_NOT T_IN LP (EXPR_DEF " + one +
                                ") (EXPR_DEF " + two + ") RP))"},
        {"x IN t", "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID) T_IN (DBNAME_DEF TNOP ID)))"},
        {"x NOT IN main.t", "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID) T_NOT T_IN (DBNAME_DEF ID ID)))"},
        {"count(*)", "(EXPR_DEF " + op("(DFUNC_DEF ID LP STAR RP)") + ")"},
        {"count()", "(EXPR_DEF " + op("(DFUNC_DEF ID LP RP)") + ")"},
        {"count(DISTINCT a)",
         "(EXPR_DEF " + op("(DFUNC_DEF ID LP T_DISTINCT (EXPR_DEF " + a + ") RP)") + ")"},
        {"like(a, b)",
         "(EXPR_DEF " + op("(DFUNC_DEF T_LIKE LP (EXPR_DEF " + a + ") (EXPR_DEF " + a + ") RP)") + ")"},
        {"CAST(a AS INTEGER)",
         "(EXPR_DEF " + op("(CAST_FUNC_DEF T_CAST LP (EXPR_DEF " + a + ") T_AS ID RP)") + ")"},
        {"CAST(a AS VARCHAR(10))",
         "(EXPR_DEF " + op("(CAST_FUNC_DEF T_CAST LP (EXPR_DEF " + a + ") T_AS ID INT RP)") + ")"},
        {"CAST(x)", "(EXPR_DEF " + op("(DFUNC_DEF T_CAST LP (EXPR_DEF " + a + ") RP)") + ")"},
        {"cast.c", "(EXPR_DEF " + op("T_CAST DOT ID") + ")"},
        {"t.c", "(EXPR_DEF " + op("ID DOT ID") + ")"},
        {"s.t.c", "(EXPR_DEF " + op("ID DOT ID DOT ID") + ")"},
        {"'abc'.c", "(EXPR_DEF " + op("STRINGLITERAL DOT ID") + ")"},
        {"LEFT.c", "(EXPR_DEF " + op("T_LEFT DOT ID") + ")"},
        {"RAISE(IGNORE)",
         "(EXPR_DEF " + op("(DFUNC_DEF T_RAISE LP (EXPR_DEF " + op("T_IGNORE") + ") RP)") + ")"},
        {"RAISE(ABORT, 'msg')",
         "(EXPR_DEF " +
             op("(DFUNC_DEF T_RAISE LP (EXPR_DEF " + op("T_ABORT") + ") (EXPR_DEF " + s + ") RP)") + ")"},
        {"RAISE(FAIL, LEFT)", "(EXPR_DEF " + op("T_RAISE LP T_FAIL COMMA T_LEFT RP") + ")"},
        {"(a)", "(EXPR_DEF " + op("LP (EXPR_DEF " + a + ") RP") + ")"},
        {"CASE x WHEN 1 THEN 2 END", "(EXPR_DEF " +
                                         op("T_CASE (EXPR_DEF " + a + ") T_WHEN (EXPR_DEF " + one +
                                            ") T_THEN (EXPR_DEF " + two + ") T_END") +
                                         ")"},
        {"a ISNULL", "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID) T_ISNULL))"},
        {"a NOTNULL", "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID) T_NOTNULL))"},
        {"a IS NULL", "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID) T_IS T_NULL))"},
        {"a IS NOT NULL", "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID) T_IS T_NOT T_NULL))"},
        {"a NOT NULL", "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID) T_NOT T_NULL))"},
        {"a COLLATE NOCASE", "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID) T_COLLATE ID))"},
        {"NOT a", "(EXPR_DEF (SUB_EXPR_DEF T_NOT (SUB_EXPR_OPT_DEF ID)))"},
        {"-1", "(EXPR_DEF (SUB_EXPR_DEF MINUS (SUB_EXPR_OPT_DEF INT)))"},
        {"?1 || a", "(EXPR_DEF " + op("VARIABLE") + " BITOR " + a + ")"}, // two bars are BITOR
        {"current_timestamp", "(EXPR_DEF " + op("T_CURR_TIMESTAMP") + ")"},
        {"x'00' <> NULL", "(EXPR_DEF " + op("BLOB") + " NOT_EQ " + op("T_NULL") + ")"},
        // LIKE before something that cannot begin an operand ends the expression.
        {"a like", "(EXPR_DEF " + a + ")"},
    };
    for (const auto& c : cases) {
        const auto p = parse(&TSqliteParser::expr_opt, c.text);
        EXPECT_EQ(p.types, c.tree) << c.text;
        EXPECT_EQ(p.errors, 0) << c.text;
        EXPECT_TRUE(p.hints.empty()) << c.text;
    }
}

TEST(SqlParserRules, ExpressionErrors) {
    const Case cases[] = {
        {&TSqliteParser::expr_opt, "x IN ()", "", 1, "1:7-8 no viable alternative at input )"},
        {&TSqliteParser::expr_opt, "- -1", "", 1, "1:3-4 no viable alternative at input -"},
        {&TSqliteParser::expr_opt, "CAST(x AS)", "", 1, "1:6-7 no viable alternative at input x"},
        {&TSqliteParser::expr_opt, "'abc'(", "", 1, "1:6-7 no viable alternative at input ("},
        {&TSqliteParser::expr_opt, "a NOT IN", "", 1, ""}, // at the end of input: counted, no hint
        {&TSqliteParser::expr_opt, "a IS NULL NOT IN (1)", "", 1,
         "1:15-17 no viable alternative at input IN"},
        {&TSqliteParser::expr_opt, "CASE x END", "", 1,
         "1:8-11 required (...)+ loop did not match anything at input END"},
        {&TSqliteParser::expr_opt, "f(1", "", 1, "1:2-3 no viable alternative at input ("},
        {&TSqliteParser::expr_opt, "(a", "", 1, ""},
        {&TSqliteParser::expr_opt, "a +", "", 1, ""},
        // One extra token before the expected one is dropped: counted, no hint.
        {&TSqliteParser::expr_opt, "(a b)",
         "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF LP (EXPR_DEF (SUB_EXPR_DEF "
         "(SUB_EXPR_OPT_DEF ID))) RP)))",
         1, ""},
        {&TSqliteParser::expr_opt, "(a))",
         "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF LP (EXPR_DEF (SUB_EXPR_DEF "
         "(SUB_EXPR_OPT_DEF ID))) RP)))",
         0, ""},
    };
    for (const auto& c : cases)
        check(c);
}

// f(a at the end: the nested prediction for a leaves the end of input in the
// name state's slot, so f is taken as a plain name, and the rule stops before (.
TEST(SqlParserRules, FailedCallPredicateLeavesTheNestedLookahead) {
    const auto p = parse(&TSqliteParser::expr_opt, "f(a");
    EXPECT_EQ(p.types, "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID)))");
    EXPECT_EQ(p.errors, 0);
    EXPECT_EQ(p.nextIndex, 1);
}

} // namespace
