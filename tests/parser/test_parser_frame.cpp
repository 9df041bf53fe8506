// What every rule of the SQL parser shares: the name table, syntax hints, the
// completion state, the syntactic predicates' restore, the nesting limit, the
// lexer's errors as syntax errors, and the tree printer.
#include "parser/runtime/pool.h"
#include "parsertest.h"

#include <gtest/gtest.h>

using namespace sqlparse;
using parsertest::parse;
using recognizer::make;
using recognizer::Ref;

namespace {

// The table keeps the quotes of a token's display name, as in "SEMI" with quotes inside the
// string, while TokenTypeName gives the bare name and also answers for the end of input.
TEST(SqlParserFrame, TokenNames) {
    TSqlParse p(u"");
    const auto* names = p.parser().GetTokenNames();
    // A fatal check, because the lines below index entries 172 and 1 directly.
    ASSERT_EQ(names->size(), 208u);
    EXPECT_EQ((*names)[172], u"\"SEMI\"");
    EXPECT_EQ((*names)[1], u"<EOR>");
    EXPECT_EQ(p.parser().getGrammarFileName(), u"Sqlite.g");
    EXPECT_EQ(TokenTypeName(SEMI), u"SEMI");
    EXPECT_EQ(TokenTypeName(EXPR_DEF), u"EXPR_DEF");
    EXPECT_EQ(TokenTypeName(recognizer::kEOF), u"EOF");
}

TEST(SqlParserFrame, HintOfARecognitionError) {
    // A three-character token at line 3, position 4.
    TSqlParse p(u"\n\n    abc");
    // Looking ahead makes the stream fetch its tokens, so the exception built next finds abc as
    // the current token.
    p.tokens().LT(1);
    recognizer::ENoViableAltException e(u"x", 1, 0, Ref<recognizer::IIntStream>(&p.tokens()));
    // Called directly, without running a rule, so the hint and the error count below both come
    // from this one call.
    p.parser().ProcessError(e);
    ASSERT_EQ(p.parser().HintList.size(), 1u);
    const auto& h = *p.parser().HintList[0];
    EXPECT_EQ(h.Row(), 3);
    // Hint columns count from one and the end is exclusive: position 4 gives column 5, and three
    // characters end at 8.
    EXPECT_EQ(h.BeginCol(), 5);
    EXPECT_EQ(h.EndCol(), 8);
    EXPECT_EQ(h.Hint(), "no viable alternative at input abc");
    EXPECT_EQ(p.errorCount(), 1);
}

// The count and the hints can differ, so an empty hint list does not mean that the text parsed.
TEST(SqlParserFrame, ErrorAtTheEndOfInputIsCountedWithoutHint) {
    const auto p = parse(&TSqliteParser::expr_opt, "a =");
    EXPECT_EQ(p.errors, 1);
    EXPECT_TRUE(p.hints.empty());
}

TEST(SqlParserFrame, CompletionStateOfAnExpression) {
    // With no caret set every expression parsed to its end confirms.
    EXPECT_EQ(parse(&TSqliteParser::expr_opt, "a + 1").inputState, schema::isExpression);
    // The caret's row and column count from one, so b at position 4 is reached with column 5.
    struct Case {
        int row, col;
        schema::TInputState expected;
    };
    // "a + b" on line 1: a at position 0, b at position 4.
    const Case cases[] = {
        {1, 1, schema::isExpression}, // at a
        {1, 5, schema::isExpression}, // at b
        {1, 6, schema::isUnknown},    // after the last token's start
        {2, 1, schema::isExpression}, // another line
    };
    for (const auto& c : cases) {
        // A fresh parser for each row, so no state carries over from one caret to the next.
        TSqlParse p(u"a + b");
        p.parser().CurrentRow = c.row;
        p.parser().CurrentCol = c.col;
        p.Run(&TSqliteParser::expr_opt);
        EXPECT_EQ(p.parser().GetInputState(), c.expected) << c.row << ":" << c.col;
    }
    // Here a stands at column 3, so a caret at column 1 has the whole expression after it and
    // nothing confirms.
    TSqlParse before(u"  a");
    before.parser().CurrentRow = 1;
    before.parser().CurrentCol = 1; // before the expression
    before.Run(&TSqliteParser::expr_opt);
    EXPECT_EQ(before.parser().GetInputState(), schema::isUnknown);
}

// The closing parenthesis is at position 4, column 5. With the caret at column 1 the error resets
// NgInputState to unknown; with the caret on the parenthesis the pending expression state
// survives.
TEST(SqlParserFrame, ErrorAwayFromTheCaretClearsThePendingState) {
    TSqlParse p(u"a + )");
    p.parser().CurrentRow = 1;
    p.parser().CurrentCol = 1;
    p.Run(&TSqliteParser::expr_opt);
    EXPECT_EQ(p.parser().NgInputState, schema::isUnknown);
    TSqlParse at(u"a + )");
    at.parser().CurrentRow = 1;
    at.parser().CurrentCol = 5; // the caret on the offending token
    at.Run(&TSqliteParser::expr_opt);
    EXPECT_EQ(at.parser().NgInputState, schema::isExpression);
}

// A predicate leaves the token index, the backtracking level, the FOLLOW
// stack and the failed flag as it found them, whether it matched or not.
class PredicateProbe : public TSqliteParser {
public:
    using TSqliteParser::TSqliteParser;
    struct Snapshot {
        int index, backtracking, fsp;
        bool failed;
        // The defaulted comparison covers all four fields, and a field added to the struct joins
        // it by itself.
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() { return {input->index(), state->backtracking, state->_fsp, state->failed}; }
};

TEST(SqlParserFrame, PredicatesRestoreTheirState) {
    struct Case {
        const char16_t* text;
        bool (TSqliteParser::*predicate)();
        bool expected;
    };
    // The leading x is consumed before the predicate runs, so each one starts at the second token.
    // The NOT GLOB and NOT IN rows show that synpred9 has to look past NOT to decide.
    const Case cases[] = {
        {u"x LIKE y", &TSqliteParser::synpred9_Sqlite, true},
        {u"x NOT GLOB y", &TSqliteParser::synpred9_Sqlite, true},
        {u"x NOT IN y", &TSqliteParser::synpred9_Sqlite, false},
        {u"x BETWEEN 1", &TSqliteParser::synpred10_Sqlite, true},
        {u"x = 1", &TSqliteParser::synpred10_Sqlite, false},
        {u"x CAST(a AS INT)", &TSqliteParser::synpred7_Sqlite, true},
        {u"x CAST(a)", &TSqliteParser::synpred7_Sqlite, false},
        {u"x f(g(h(1)))", &TSqliteParser::synpred8_Sqlite, true},
        {u"x f(g(h(1))", &TSqliteParser::synpred8_Sqlite, false},
    };
    for (const auto& c : cases) {
        auto lexer = make<TSqliteLexer>(make<recognizer::TAntlrStringStream>(c.text));
        auto tokens = make<recognizer::TAntlrCommonTokenStream>(lexer);
        auto p = make<PredicateProbe>(tokens);
        // The stream settles on its first token only when something looks ahead, so this must come
        // before consume.
        tokens->LT(1);
        tokens->consume(); // stand on the second token, after a FOLLOW set was pushed
        // With an entry on the stack, a predicate that emptied it instead of restoring its depth
        // would show up in the snapshot.
        p->pushFollowSet(&Follow(FOLLOW_expr_in_expr_opt));
        const auto before = p->snapshot();
        for (int round = 0; round < 2; ++round) { // computed, then kept
            EXPECT_EQ(((*p).*c.predicate)(), c.expected) << recognizer::Utf16ToUtf8(c.text);
            EXPECT_TRUE(p->snapshot() == before) << recognizer::Utf16ToUtf8(c.text);
        }
        // Predicates that fail must stay silent: a mismatch while guessing is an answer, not a
        // syntax error.
        EXPECT_EQ(p->getNumberOfSyntaxErrors(), 0);
    }
}

// Wraps inner in depth layers: depth 2 with "f(" and ")" around 1 gives f(f(1)). Depth 0 gives
// inner alone.
std::string nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += open;
    s += inner;
    for (int i = 0; i < depth; ++i)
        s += close;
    return s;
}

TEST(SqlParserFrame, NestingLimit) {
    // Each parenthesis and each call argument is one more nested expression.
    const int limit = TSqliteParser::kMaxNesting;
    struct Case {
        std::string text;
        bool ok;
    };
    // The rows with fixed depths of 3000 and 5000 hold only while kMaxNesting lies below them; a
    // higher limit needs deeper rows.
    const Case cases[] = {
        {nested(limit - 1, "(", "1", ")"), true},
        {nested(limit, "(", "1", ")"), false},
        {nested(5000, "(", "1", ")"), false},
        {nested(limit - 1, "f(", "1", ")"), true},
        {nested(limit, "f(", "1", ")"), false},
        {nested(3000, "- (", "1", ")"), false},
        {nested(3000, "CASE WHEN ", "1", " THEN 1 END"), false},
        {nested(3000, "CAST(", "1", " AS INT)"), false},
    };
    for (const auto& c : cases) {
        const auto p = parse(&TSqliteParser::expr_opt, c.text);
        if (c.ok) {
            EXPECT_EQ(p.errors, 0) << c.text.substr(0, 20);
        } else {
            // Exactly one error and one hint: leaving thousands of open levels must not report
            // again at each of them.
            EXPECT_EQ(p.errors, 1) << c.text.substr(0, 20);
            ASSERT_EQ(p.hints.size(), 1u) << c.text.substr(0, 20);
            EXPECT_NE(p.hints[0].find("nesting too deep"), std::string::npos) << p.hints[0];
        }
    }
}

TEST(SqlParserFrame, LexicalErrorsAreSyntaxErrors) {
    struct Case {
        TSqlParse::Rule rule;
        const char* text;
        const char* hintPrefix; // row:begin-end of the dropped character
    };
    const Case cases[] = {
        {&TSqliteParser::expr_opt, "a \\ b", "1:3-4 "},
        {&TSqliteParser::expr_opt, "a + #1", "1:5-6 "},
        {&TSqliteParser::expr_opt, "a\n + 'open", "2:9-10 "}, // the string ends at the end of input
        {&TSqliteParser::nm, "x\x01", "1:2-3 "},
        {&TSqliteParser::typetoken, "INT \x7f", "1:5-6 "},
    };
    for (const auto& c : cases) {
        const auto p = parse(c.rule, c.text);
        EXPECT_GE(p.errors, 1) << c.text;
        EXPECT_EQ(p.types, "") << c.text; // no tree is handed out
        // Other hints may stand beside the expected one, so any hint that starts with the prefix
        // will do.
        bool found = false;
        for (const auto& h : p.hints)
            found = found || h.rfind(c.hintPrefix, 0) == 0;
        EXPECT_TRUE(found) << c.text << ": " << (p.hints.empty() ? "no hint" : p.hints.back());
    }
}

TEST(SqlParserFrame, TreePrinterForms) {
    TSqlParse p(u"f(x) + 'a'");
    auto tree = p.Run(&TSqliteParser::expr_opt);
    // Parentheses of the SQL text print as plain items between those that enclose nodes, so the
    // output looks unbalanced around the call.
    EXPECT_EQ(PrintTreeUtf8(tree.get(), TreeForm::Text),
              "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF (DFUNC_DEF f ( (EXPR_DEF (SUB_EXPR_DEF "
              "(SUB_EXPR_OPT_DEF x))) "
              ")))) + (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 'a')))");
    EXPECT_EQ(PrintTreeUtf8(nullptr, TreeForm::Type), "");
    // A flat result prints its items.
    EXPECT_EQ(
        PrintTreeUtf8(TSqlParse(u"if not exists").Run(&TSqliteParser::ifnotexists).get(), TreeForm::Text),
        "if not exists");
}

TEST(SqlParserFrame, TreeSpansAndTokens) {
    TSqlParse p(u"  a + f(b)");
    auto tree = p.Run(&TSqliteParser::expr_opt);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->getTokenStartIndex(), 1); // after the blank
    // Blanks take token indexes too: blank 0, a 1, blank 2, + 3, blank 4, f 5, ( 6, b 7, ) 8.
    EXPECT_EQ(tree->getTokenStopIndex(), 8);
    auto a = tree->getChild(0)->getChild(0)->getChild(0);
    EXPECT_EQ(a->getLine(), 1);
    // Positions in the tree count from zero, unlike the columns of hints.
    EXPECT_EQ(a->getCharPositionInLine(), 2);
}

TEST(SqlParserFrame, TreesOutliveTheirParse) {
    // The whole tree, a subtree alone, and a subtree after the root has gone.
    Ref<recognizer::ITree> tree, operand, leaf;
    {
        TSqlParse p(u"f(x) + 'a'");
        tree = p.Run(&TSqliteParser::expr_opt);
        ASSERT_TRUE(tree);
        // Child 1 is the plus sign, so child 2 is the right operand.
        operand = tree->getChild(2);
        leaf = operand->getChild(0)->getChild(0);
    }
    EXPECT_EQ(PrintTreeUtf8(tree.get(), TreeForm::Text),
              "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF (DFUNC_DEF f ( (EXPR_DEF (SUB_EXPR_DEF "
              "(SUB_EXPR_OPT_DEF x))) )))) + (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 'a')))");
    tree = nullptr;
    EXPECT_EQ(PrintTreeUtf8(operand.get(), TreeForm::Text), "(SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 'a'))");
    ASSERT_TRUE(operand->getParent()) << "the root goes with the last node of its parse";
    EXPECT_EQ(operand->getParent()->getType(), EXPR_DEF);
    operand = nullptr;
    EXPECT_EQ(leaf->getText(), u"'a'");
    EXPECT_EQ(leaf->getTokenStartIndex(), 7);
    // The ancestors are SUB_EXPR_OPT_DEF, SUB_EXPR_DEF and EXPR_DEF, still reachable though only
    // the leaf is held.
    EXPECT_EQ(leaf->getAncestors().size(), 3u);
}

TEST(SqlParserFrame, EachParseReusesTheMemoryOfTheTreesBeforeIt) {
    // Enough nodes to fill many blocks of the tree arena.
    std::u16string text = u"f(x) + 'a'";
    for (int i = 0; i < 5000; ++i)
        text += u", f(x) + 'a'";
    // Parser and tree are both locals, so everything from one parse is released on return.
    auto parseAndDrop = [&text] {
        TSqlParse p(text);
        Ref<recognizer::ITree> tree = p.Run(&TSqliteParser::exprlist);
        EXPECT_EQ(p.errorCount(), 0);
        ASSERT_TRUE(tree);
        // One expression plus the 5000 appended ones; the commas add no children.
        EXPECT_EQ(tree->getChildCount(), 5001);
    };
    parseAndDrop();
    // The first parse sets the baseline, since the pool must grow once; the four equal parses
    // after it must fit in that memory.
    const std::size_t held = recognizer::PoolHeldBytes();
    for (int i = 0; i < 4; ++i)
        parseAndDrop();
    EXPECT_LE(recognizer::PoolHeldBytes(), held) << "the memory of a tree goes back when the tree goes";
}

} // namespace
