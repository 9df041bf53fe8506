// The SQL parser's rules over names, types, literals, operator words, CASE
// parts, REFERENCES arguments, clauses and expressions: trees, errors and hints.
#include "parsertest.h"

#include <gtest/gtest.h>

using namespace sqlparse;
using parsertest::parse;

namespace {

using Rule = TSqlParse::Rule;

// One table row: a grammar rule to start from, the SQL to feed it and what must come out. The rule
// runs on its own, so a text need not be a whole statement, and a row may pass even if the rule
// stops before the end of its text.
struct Case {
    Rule rule;
    const char* text;
    // Rules without a root node give a flat list, written as names with blanks between them, as in
    // "T_IF T_EXISTS". A node with children is put in parentheses with its own name first, as in
    // "(DBNAME_DEF ID ID)".
    const char* tree; // with token type names; empty when the rule fails
    // Counted apart from the hints, because an error may leave no hint. "(a b)" expects a full
    // tree, one error and an empty hint.
    int errors;
    // The text starts with line:from-to, with columns counted from 1 and the end one past the last
    // character. A failing "select" at the start is 1:1-7, and IN in "NOT IN" is 1:5-7.
    const char* hint; // the first hint; empty for none
};

// Runs one row and compares all three results. The EXPECT macros don't stop at a mismatch, so the
// remaining rows still run, and the SQL text printed with a failure tells which row it was.
void check(const Case& c) {
    const auto p = parse(c.rule, c.text);
    EXPECT_EQ(p.types, c.tree) << c.text;
    EXPECT_EQ(p.errors, c.errors) << c.text;
    // front() on an empty list is undefined, so no hints is mapped to an empty string first. This
    // also lets a row with an empty hint state that there must be none. Later hints are not
    // compared.
    EXPECT_EQ(p.hints.empty() ? std::string() : p.hints.front(), c.hint) << c.text;
}

// Pins which words may stand as a name in each name rule. They differ in width: nm takes strings,
// LEFT and keywords such as key, ids takes a string but not LEFT, and did takes neither of the
// two.
TEST(SqlParserRules, NamesAndKeywordFallback) {
    // A keyword used as a name keeps its own token type: "KeY" comes out as T_KEY, not ID. Code
    // that reads names from a tree therefore can't test for ID alone. The message also depends on
    // how a rule fails: like_kw reports a mismatched set, while the name rules report no viable
    // alternative.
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
    // A row for dbname alone. It holds no error count, so the loop below checks just the tree and
    // the first hint.
    struct DbnameCase {
        const char* text;
        const char* tree;
        const char* hint;
    };
    // The tree has two children in either form: without a database name TNOP fills the first
    // place, so the table name is the second child in both "main.t" and "t". The rule also looks
    // at the token after the name. It accepts the end, a semicolon, an opening parenthesis or IN
    // there, but "t 5" fails with the hint on the 5, at 1:3-4.
    const DbnameCase dbnames[] = {
        {"main.t", "(DBNAME_DEF ID ID)", ""},
        {"t", "(DBNAME_DEF TNOP ID)", ""},
        {"t;", "(DBNAME_DEF TNOP ID)", ""},
        {"t(", "(DBNAME_DEF TNOP ID)", ""},
        {"'s'.[t]", "(DBNAME_DEF STRINGLITERAL ID)", ""},
        {"t in", "(DBNAME_DEF TNOP ID)", ""}, // IN a table: the caller reads on
        {"t 5", "", "1:3-4 no viable alternative at input 5"},
        {"1", "", "1:1-2 no viable alternative at input 1"},
    };
    // dbname is fixed here instead of being part of the row, so these rows can't go through check.
    for (const auto& c : dbnames) {
        const auto p = parse(&TSqliteParser::dbname, c.text);
        EXPECT_EQ(p.types, c.tree) << c.text;
        EXPECT_EQ(p.hints.empty() ? std::string() : p.hints.front(), c.hint) << c.text;
    }
}

TEST(SqlParserRules, TypesNumbersAndLiterals) {
    // The parentheses and comma of a type are dropped while a sign stays as a token of its own, so
    // "DECIMAL(10,-2)" gives ID INT MINUS INT. A type takes as many names as follow and ends
    // quietly at a word that can't be one: "INTEGER foo NOT" yields two IDs and no error. nmnum
    // takes "+100" but not "-1", which needs minus_num.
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

// These rules supply pieces that the expression rule puts into its own trees, so a change in the
// shape here also changes the expected trees of the expression tests.
TEST(SqlParserRules, OperatorWordsAndCaseParts) {
    // After NOT the operator word is still required, which is why "NOT IN" fails in likeop at IN,
    // columns 5 to 7, and not at NOT. case_exprlist returns a flat run of WHEN, expression, THEN,
    // expression for each branch, and needs at least one branch: a lone ELSE fails the loop.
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

// Arguments may come in any order and may repeat. Nothing is merged or replaced: a RESTRICT
// followed by a CASCADE for the same ON DELETE leaves both in the tree, in the order written.
TEST(SqlParserRules, ReferencesArguments) {
    // The hint shows how far the rule got. "x" fails the loop at column 1, since no argument was
    // read at all, while "ON DELETE SET x" fails at column 15, where NULL or DEFAULT is accepted.
    // MATCH is followed by a name, so FULL stays T_FULL and SIMPLE is a plain ID.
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
    // Like Case but without a hint, and its tree is compared with the form that prints token
    // texts. Keywords thus appear as typed, "order by" in lower case included.
    struct TextCase {
        Rule rule;
        const char* text;
        const char* tree;
        int errors;
    };
    // The clause keyword is the root and BY is its first child. List commas are dropped, but LIMIT
    // keeps its comma or OFFSET, and has to: in "LIMIT 10 OFFSET 5" the offset is the second
    // number, in "LIMIT 5, 10" it is the first. COLLATE belongs to the operand and sits inside its
    // SUB_EXPR_DEF, whereas ASC and DESC follow the whole expression. In row assignments a count
    // that doesn't match the names is a parse error, so (1, 2, 3) for (a, b) leaves no tree.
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
        // A row assignment: the names under COLLIST_DEF, as many values as names.
        {&TSqliteParser::setlist, "(a, b) = (1, 2)",
         "(SETLIST_DEF (SETITEM_DEF (COLLIST_DEF a b) (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ( (EXPR_DEF "
         "(SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 1))) , (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 2))) ))))))",
         0},
        {&TSqliteParser::setlist, "(a) = 1, c = 2",
         "(SETLIST_DEF (SETITEM_DEF (COLLIST_DEF a) (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 1)))) "
         "(SETITEM_DEF "
         "c (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 2)))))",
         0},
        {&TSqliteParser::setlist, "(a, b) = (1, 2, 3)", "", 1},
        {&TSqliteParser::setlist, "(a, b) = 1", "", 1},
        {&TSqliteParser::setlist, "(a, b) = ((SELECT 1, 2))",
         "(SETLIST_DEF (SETITEM_DEF (COLLIST_DEF a b) (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ( (EXPR_DEF "
         "(SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ( (SELECT_STMT_DEF (SELECT (EXPR_DEF (SUB_EXPR_DEF "
         "(SUB_EXPR_OPT_DEF "
         "1))) (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 2))))) )))) ))))))",
         0},
        {&TSqliteParser::setlist, "(a, b) = (SELECT * FROM t)", "", 1}, // a star counts as one column
        {&TSqliteParser::setlist, "a = 1, WHERE x", "", 1},
    };
    // The loop is written out because check compares type names, and these rows hold texts.
    for (const auto& c : cases) {
        const auto p = parse(c.rule, c.text);
        EXPECT_EQ(p.texts, c.tree) << c.text;
        EXPECT_EQ(p.errors, c.errors) << c.text;
    }
}

// An expression tree is flat: EXPR_DEF lists operands and operators in reading order and carries
// no precedence. "a + b * 2" gives five children side by side, so whoever evaluates or rewrites
// the tree has to apply precedence itself.
TEST(SqlParserRules, Expressions) {
    // Builds the expected form of a bare operand. The operand itself goes in SUB_EXPR_OPT_DEF; a
    // prefix such as MINUS or a suffix such as COLLATE would stand beside it in SUB_EXPR_DEF, so
    // rows with those spell the nodes out.
    auto op = [](const std::string& inner) { return "(SUB_EXPR_DEF (SUB_EXPR_OPT_DEF " + inner + "))"; };
    // The trees hold type names and no values, so one and two are the same string and a serves for
    // any plain identifier. Two names are kept just so that a row reads like its SQL.
    const std::string a = op("ID"), one = op("INT"), two = op("INT"), s = op("STRINGLITERAL");
    // No error count or hint here: each row must parse with neither, and the loop checks that for
    // all of them.
    struct ExprCase {
        const char* text;
        std::string tree;
    };
    // LIKE and BETWEEN join two operands, so their operator node stands between operands under
    // EXPR_DEF. IN, ISNULL, COLLATE and IS NOT NULL are suffixes and stay inside the SUB_EXPR_DEF
    // of the operand, where they can chain, as in "a IS NULL NOT IN (1)". "a IS NOT b" is binary
    // again, with T_NOT under T_IS. The AND of a BETWEEN is a plain T_AND sibling, so a reader of
    // the tree must pair it with the BETWEEN_OP_DEF before it.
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
        {"t.c", "(EXPR_DEF " + op("ID DOT ID") + ")"},
        {"s.t.c", "(EXPR_DEF " + op("ID DOT ID DOT ID") + ")"},
        {"'abc'.c", "(EXPR_DEF " + op("STRINGLITERAL DOT ID") + ")"},
        {"LEFT.c", "(EXPR_DEF " + op("T_LEFT DOT ID") + ")"},
        {"RAISE(IGNORE)",
         "(EXPR_DEF " + op("(DFUNC_DEF T_RAISE LP (EXPR_DEF " + op("T_IGNORE") + ") RP)") + ")"},
        {"RAISE(ABORT, 'msg')",
         "(EXPR_DEF " +
             op("(DFUNC_DEF T_RAISE LP (EXPR_DEF " + op("T_ABORT") + ") (EXPR_DEF " + s + ") RP)") + ")"},
        {"RAISE(FAIL, LEFT)",
         "(EXPR_DEF " +
             op("(DFUNC_DEF T_RAISE LP (EXPR_DEF " + op("T_FAIL") + ") (EXPR_DEF " + op("T_LEFT") + ") RP)") +
             ")"},
        {"x IN ()", "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID) T_IN LP RP))"},
        {"- -1", "(EXPR_DEF (SUB_EXPR_DEF MINUS MINUS (SUB_EXPR_OPT_DEF INT)))"},
        {"a IS NULL NOT IN (1)",
         "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID) T_IS T_NULL T_NOT T_IN LP (EXPR_DEF " + one +
             ") RP))"},
        {"a IS NOT b", "(EXPR_DEF " + a + " (T_IS T_NOT) " + a + ")"},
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
    // expr_opt is the entry for every row. The empty hint list is checked apart from the zero
    // count, as the two are recorded separately.
    for (const auto& c : cases) {
        const auto p = parse(&TSqliteParser::expr_opt, c.text);
        EXPECT_EQ(p.types, c.tree) << c.text;
        EXPECT_EQ(p.errors, 0) << c.text;
        EXPECT_TRUE(p.hints.empty()) << c.text;
    }
}

// Expressions that fail or are repaired. The table separates three outcomes: an error with a hint,
// an error without one, and a surplus token that the rule leaves unread.
TEST(SqlParserRules, ExpressionErrors) {
    // The hint marks where the choice between alternatives failed, which may lie before the
    // missing part: "CAST(x)" lacks AS but is reported at x, column 6. When the input runs out, as
    // in "(a" or "a +", the error is counted with no hint. "(a))" has no error at all, because the
    // rule is complete at the first closing parenthesis and never reads the second.
    const Case cases[] = {
        {&TSqliteParser::expr_opt, "CAST(x)", "", 1, "1:6-7 no viable alternative at input x"},
        {&TSqliteParser::expr_opt, "cast.c", "", 1, "1:5-6 no viable alternative at input ."},
        {&TSqliteParser::expr_opt, "RAISE(ABORT)", "", 1, "1:12-13 no viable alternative at input )"},
        {&TSqliteParser::expr_opt, "CAST(x AS", "", 1, "1:6-7 no viable alternative at input x"},
        {&TSqliteParser::expr_opt, "'abc'(", "", 1, "1:6-7 no viable alternative at input ("},
        {&TSqliteParser::expr_opt, "a NOT IN", "", 1, ""}, // at the end of input: counted, no hint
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

// A tree with the token span of every node: "TYPE@start-stop", a flat list as
// "nil@..." over its items.
std::string spans(const recognizer::ITree* t) {
    // The node must not be null, as it is used at once. Callers assert the tree before they pass
    // it in.
    const std::u16string_view name = TokenTypeName(t->getType());
    // Each UTF-16 unit is narrowed to one char, which keeps a name intact only while it is plain
    // ASCII, as the type names in these tables are.
    std::string out = t->isNil() ? "nil" : std::string(name.begin(), name.end());
    // A node with no token of its own in the source, such as the TNOP placeholder, has -1 at both
    // ends. With the dash between them that prints as "TNOP@-1--1".
    out += "@" + std::to_string(t->getTokenStartIndex()) + "-" + std::to_string(t->getTokenStopIndex());
    // Leaves return before the parenthesis is added, so they print as "ID@0-0" and not as
    // "(ID@0-0)".
    if (t->getChildCount() == 0) return out;
    out = "(" + out;
    // Children are written in order, each by the same function, so the recursion goes as deep as
    // the tree. The raw pointer is used only within the statement, during which whatever getChild
    // returned stays alive.
    for (int i = 0; i < t->getChildCount(); ++i)
        out += " " + spans(t->getChild(i).get());
    return out + ")";
}

// An adaptor of a class of its own: the parser builds through its virtual
// members instead of filling common nodes directly.
class TOtherAdaptor : public recognizer::TAntlrCommonTreeAdaptor {};

// The spans count hidden tokens too (blanks, comments) and cover what a rule
// read without keeping it (commas, a dropped extra token). Either way of
// building gives the same trees.
TEST(SqlParserRules, TokenSpansOfExpressionTrees) {
    // Positions are token indexes from 0, not columns, and a run of blanks is one token. In "1,
    // 'a' ,x'00'" the tokens are 1, comma, blank, 'a', blank, comma and the blob, so 'a' is 3 and
    // the list spans 0 to 6. In "(a b)" the dropped b is token 3, yet the root still reaches the
    // parenthesis at 4. A clause root spans its whole clause, beyond its keyword: T_WHERE@9-15.
    // TNOP's -1 does not widen its parent, which stays DBNAME_DEF@7-7.
    const struct {
        Rule rule;
        const char* text;
        const char* spans;
    } cases[] = {
        {&TSqliteParser::exprlist, "1, 'a' ,x'00'",
         "(nil@0-6 (EXPR_DEF@0-0 (SUB_EXPR_DEF@0-0 (SUB_EXPR_OPT_DEF@0-0 INT@0-0))) (EXPR_DEF@3-3 "
         "(SUB_EXPR_DEF@3-3 (SUB_EXPR_OPT_DEF@3-3 STRINGLITERAL@3-3))) (EXPR_DEF@6-6 (SUB_EXPR_DEF@6-6 "
         "(SUB_EXPR_OPT_DEF@6-6 BLOB@6-6))))"},
        {&TSqliteParser::expr_opt, "  a  /* c */ + b * 2",
         "(EXPR_DEF@1-11 (SUB_EXPR_DEF@1-1 (SUB_EXPR_OPT_DEF@1-1 ID@1-1)) PLUS@5-5 (SUB_EXPR_DEF@7-7 "
         "(SUB_EXPR_OPT_DEF@7-7 ID@7-7)) STAR@9-9 (SUB_EXPR_DEF@11-11 (SUB_EXPR_OPT_DEF@11-11 INT@11-11)))"},
        {&TSqliteParser::expr_opt, "-1",
         "(EXPR_DEF@0-1 (SUB_EXPR_DEF@0-1 MINUS@0-0 (SUB_EXPR_OPT_DEF@1-1 INT@1-1)))"},
        {&TSqliteParser::expr_opt, "f(1, 2) || count(*)",
         "(EXPR_DEF@0-13 (SUB_EXPR_DEF@0-6 (SUB_EXPR_OPT_DEF@0-6 (DFUNC_DEF@0-6 ID@0-0 LP@1-1 (EXPR_DEF@2-2 "
         "(SUB_EXPR_DEF@2-2 (SUB_EXPR_OPT_DEF@2-2 INT@2-2))) (EXPR_DEF@5-5 (SUB_EXPR_DEF@5-5 "
         "(SUB_EXPR_OPT_DEF@5-5 INT@5-5))) RP@6-6))) BITOR@8-8 (SUB_EXPR_DEF@10-13 (SUB_EXPR_OPT_DEF@10-13 "
         "(DFUNC_DEF@10-13 ID@10-10 LP@11-11 STAR@12-12 RP@13-13))))"},
        {&TSqliteParser::expr_opt, "CAST(a AS VARCHAR(10))",
         "(EXPR_DEF@0-10 (SUB_EXPR_DEF@0-10 (SUB_EXPR_OPT_DEF@0-10 (CAST_FUNC_DEF@0-10 T_CAST@0-0 LP@1-1 "
         "(EXPR_DEF@2-2 (SUB_EXPR_DEF@2-2 (SUB_EXPR_OPT_DEF@2-2 ID@2-2))) T_AS@4-4 ID@6-6 INT@8-8 "
         "RP@10-10))))"},
        {&TSqliteParser::expr_opt, "a NOT LIKE 'x' ESCAPE 'y'",
         "(EXPR_DEF@0-10 (SUB_EXPR_DEF@0-0 (SUB_EXPR_OPT_DEF@0-0 ID@0-0)) (LIKE_OP_DEF@2-4 T_NOT@2-2 "
         "T_LIKE@4-4) (SUB_EXPR_DEF@6-6 (SUB_EXPR_OPT_DEF@6-6 STRINGLITERAL@6-6)) T_ESCAPE@8-8 "
         "(SUB_EXPR_DEF@10-10 (SUB_EXPR_OPT_DEF@10-10 STRINGLITERAL@10-10)))"},
        {&TSqliteParser::expr_opt, "a NOT BETWEEN 1 AND 2",
         "(EXPR_DEF@0-10 (SUB_EXPR_DEF@0-0 (SUB_EXPR_OPT_DEF@0-0 ID@0-0)) (BETWEEN_OP_DEF@2-4 T_NOT@2-2 "
         "T_BETWEEN@4-4) (SUB_EXPR_DEF@6-6 (SUB_EXPR_OPT_DEF@6-6 INT@6-6)) T_AND@8-8 (SUB_EXPR_DEF@10-10 "
         "(SUB_EXPR_OPT_DEF@10-10 INT@10-10)))"},
        {&TSqliteParser::expr_opt, "x NOT IN (1, 2) COLLATE nocase",
         "(EXPR_DEF@0-15 (SUB_EXPR_DEF@0-15 (SUB_EXPR_OPT_DEF@0-0 ID@0-0) T_NOT@2-2 T_IN@4-4 LP@6-6 "
         "(EXPR_DEF@7-7 (SUB_EXPR_DEF@7-7 (SUB_EXPR_OPT_DEF@7-7 INT@7-7))) (EXPR_DEF@10-10 "
         "(SUB_EXPR_DEF@10-10 (SUB_EXPR_OPT_DEF@10-10 INT@10-10))) RP@11-11 T_COLLATE@13-13 ID@15-15))"},
        {&TSqliteParser::expr_opt, "CASE x WHEN 1 THEN 2 ELSE 3 END",
         "(EXPR_DEF@0-16 (SUB_EXPR_DEF@0-16 (SUB_EXPR_OPT_DEF@0-16 T_CASE@0-0 (EXPR_DEF@2-2 "
         "(SUB_EXPR_DEF@2-2 (SUB_EXPR_OPT_DEF@2-2 ID@2-2))) T_WHEN@4-4 (EXPR_DEF@6-6 (SUB_EXPR_DEF@6-6 "
         "(SUB_EXPR_OPT_DEF@6-6 INT@6-6))) T_THEN@8-8 (EXPR_DEF@10-10 (SUB_EXPR_DEF@10-10 "
         "(SUB_EXPR_OPT_DEF@10-10 INT@10-10))) T_ELSE@12-12 (EXPR_DEF@14-14 (SUB_EXPR_DEF@14-14 "
         "(SUB_EXPR_OPT_DEF@14-14 INT@14-14))) T_END@16-16)))"},
        {&TSqliteParser::expr_opt, "(SELECT a FROM t WHERE b = ?1)",
         "(EXPR_DEF@0-16 (SUB_EXPR_DEF@0-16 (SUB_EXPR_OPT_DEF@0-16 LP@0-0 (SELECT_STMT_DEF@1-15 "
         "(T_SELECT@1-15 (EXPR_DEF@3-3 (SUB_EXPR_DEF@3-3 (SUB_EXPR_OPT_DEF@3-3 ID@3-3))) (T_FROM@5-7 "
         "(DBNAME_DEF@7-7 TNOP@-1--1 ID@7-7)) (T_WHERE@9-15 (EXPR_DEF@11-15 (SUB_EXPR_DEF@11-11 "
         "(SUB_EXPR_OPT_DEF@11-11 ID@11-11)) EQ@13-13 (SUB_EXPR_DEF@15-15 (SUB_EXPR_OPT_DEF@15-15 "
         "VARIABLE@15-15)))))) RP@16-16)))"},
        {&TSqliteParser::expr_opt, "s.t.c IS NOT NULL",
         "(EXPR_DEF@0-10 (SUB_EXPR_DEF@0-10 (SUB_EXPR_OPT_DEF@0-4 ID@0-0 DOT@1-1 ID@2-2 DOT@3-3 ID@4-4) "
         "T_IS@6-6 T_NOT@8-8 T_NULL@10-10))"},
        {&TSqliteParser::expr_opt, "(a b)",
         "(EXPR_DEF@0-4 (SUB_EXPR_DEF@0-4 (SUB_EXPR_OPT_DEF@0-4 LP@0-0 (EXPR_DEF@1-1 (SUB_EXPR_DEF@1-1 "
         "(SUB_EXPR_OPT_DEF@1-1 ID@1-1))) RP@4-4)))"},
        {&TSqliteParser::select_stmt, "SELECT a, t.* FROM t GROUP BY a, b ORDER BY 1 DESC",
         "(SELECT_STMT_DEF@0-28 (T_SELECT@0-28 (EXPR_DEF@2-2 (SUB_EXPR_DEF@2-2 (SUB_EXPR_OPT_DEF@2-2 "
         "ID@2-2))) (STAR_DEF@5-7 ID@5-5) (T_FROM@9-11 (DBNAME_DEF@11-11 TNOP@-1--1 ID@11-11)) "
         "(T_GROUP@13-20 T_BY@15-15 (EXPR_DEF@17-17 (SUB_EXPR_DEF@17-17 (SUB_EXPR_OPT_DEF@17-17 ID@17-17))) "
         "(EXPR_DEF@20-20 (SUB_EXPR_DEF@20-20 (SUB_EXPR_OPT_DEF@20-20 ID@20-20)))) (T_ORDER@22-28 T_BY@24-24 "
         "(EXPR_DEF@26-26 (SUB_EXPR_DEF@26-26 (SUB_EXPR_OPT_DEF@26-26 INT@26-26))) T_DESC@28-28)))"},
        {&TSqliteParser::sql_stmt, "UPDATE t SET a = 1, b = a || 'x' WHERE c",
         "(SQL_STMT_DEF@0-25 (UPDATE_STMT_DEF@0-25 (T_UPDATE@0-25 (DBNAME_DEF@2-2 TNOP@-1--1 ID@2-2) "
         "T_SET@4-4 (SETLIST_DEF@6-21 (SETITEM_DEF@6-10 ID@6-6 (EXPR_DEF@10-10 (SUB_EXPR_DEF@10-10 "
         "(SUB_EXPR_OPT_DEF@10-10 INT@10-10)))) (SETITEM_DEF@13-21 ID@13-13 (EXPR_DEF@17-21 "
         "(SUB_EXPR_DEF@17-17 (SUB_EXPR_OPT_DEF@17-17 ID@17-17)) BITOR@19-19 (SUB_EXPR_DEF@21-21 "
         "(SUB_EXPR_OPT_DEF@21-21 STRINGLITERAL@21-21))))) (T_WHERE@23-25 (EXPR_DEF@25-25 "
         "(SUB_EXPR_DEF@25-25 (SUB_EXPR_OPT_DEF@25-25 ID@25-25)))))))"},
        {&TSqliteParser::sql_stmt, "INSERT INTO t (a, b) VALUES (1, 2 + 3)",
         "(SQL_STMT_DEF@0-24 (INSERT_STMT_DEF@0-24 T_INSERT@0-0 T_INTO@2-2 (DBNAME_DEF@4-4 TNOP@-1--1 "
         "ID@4-4) (INSCOLLIST_OPT_DEF@6-11 (COLLIST_DEF@7-10 ID@7-7 ID@10-10)) (SELECT_STMT_DEF@13-24 "
         "T_VALUES@13-13 (ITEMLIST_DEF@16-23 (EXPR_DEF@16-16 (SUB_EXPR_DEF@16-16 (SUB_EXPR_OPT_DEF@16-16 "
         "INT@16-16))) (EXPR_DEF@19-23 (SUB_EXPR_DEF@19-19 (SUB_EXPR_OPT_DEF@19-19 INT@19-19)) PLUS@21-21 "
         "(SUB_EXPR_DEF@23-23 (SUB_EXPR_OPT_DEF@23-23 INT@23-23)))))))"},
    };
    // Each row is parsed twice, once with the default adaptor and once with the derived one, and
    // both trees are held to the same expected spans.
    for (const auto& c : cases) {
        TSqlParse p(recognizer::Utf8ToUtf16(c.text));
        const auto tree = p.Run(c.rule);
        // A fatal check, because spans would dereference a null tree. It ends the whole test, so
        // later rows are not run.
        ASSERT_TRUE(tree) << c.text;
        EXPECT_EQ(spans(tree.get()), c.spans) << c.text;

        // A second parser object over the same text, because the first has already read its input.
        TSqlParse other(recognizer::Utf8ToUtf16(c.text));
        // The adaptor has to be set before Run, since the tree is built during the parse. Set
        // later, it would leave this half of the test comparing two trees built the same way.
        other.parser().setTreeAdaptor(recognizer::make<TOtherAdaptor>());
        const auto otherTree = other.Run(c.rule);
        ASSERT_TRUE(otherTree) << c.text;
        EXPECT_EQ(spans(otherTree.get()), c.spans) << c.text;
        // The rows hold no error count, so the two runs are compared with each other. It matters
        // for "(a b)", where both must count the dropped token.
        EXPECT_EQ(other.errorCount(), p.errorCount()) << c.text;
    }
}

// f(a at the end: the nested prediction for a leaves the end of input in the
// name state's slot, so f is taken as a plain name, and the rule stops before (.
TEST(SqlParserRules, FailedCallPredicateLeavesTheNestedLookahead) {
    // The outcome depends on the argument: "f(1" in the error table is reported at the
    // parenthesis, whereas here an identifier follows it and no error arises.
    const auto p = parse(&TSqliteParser::expr_opt, "f(a");
    EXPECT_EQ(p.types, "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID)))");
    EXPECT_EQ(p.errors, 0);
    // The tokens are f at 0, the parenthesis at 1 and a at 2, so 1 means that just f was read.
    // Without this check the result would look the same as a full parse of "f", as the tree and
    // the zero error count don't show the unread rest.
    EXPECT_EQ(p.nextIndex, 1);
}

} // namespace
