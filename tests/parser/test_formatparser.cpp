// The formatter's output engine: indentation, letter case, comma breaks and
// the re-emission of comments from the token stream, over real lexed text.
#include "parser/format.h"
#include "parser/sqllexer.h"

#include <gtest/gtest.h>

using namespace recognizer;
using namespace sqlparse;

namespace {

std::string s8(const std::u16string& s) {
    return Utf16ToUtf8(s);
}

// A walker over the tokens of a text; Node(i) is the i-th token as a node.
struct Engine {
    Ref<TAntlrCommonTokenStream> tokens;
    Ref<ITreeAdaptor> adaptor = make<TAntlrCommonTreeAdaptor>();
    Ref<TFormat> walker;

    explicit Engine(const std::u16string& text, TFormatterSettings settings = {}) {
        auto lexer = make<TSqliteLexer>(make<TAntlrStringStream>(text));
        tokens = make<TAntlrCommonTokenStream>(lexer);
        tokens->getTokens();
        auto stream = make<TAntlrCommonTreeNodeStream>(adaptor->null());
        stream->setTokenStream(tokens);
        walker = make<TFormat>(stream);
        walker->SetSettings(settings);
    }
    Ref<ITree> Node(int index) { return adaptor->CreateWithToken(tokens->get(index)); }
    // The node of the first token with this text.
    Ref<ITree> Word(std::u16string_view text) {
        for (int i = 0; i < tokens->size(); ++i)
            if (tokens->get(i)->getText() == text) return Node(i);
        ADD_FAILURE() << "no token " << s8(std::u16string(text));
        return nullptr;
    }
    std::string Out() const { return s8(walker->FormattedSql()); }
};

TFormatterSettings With(TFormatCase kw, TFormatCase id) {
    TFormatterSettings s;
    s.SetKeywordCase(kw);
    s.SetIdentCase(id);
    return s;
}

} // namespace

TEST(FormatterSettings, DefaultsAndAssign) {
    TFormatterSettings s;
    EXPECT_EQ(s.KeywordCase(), fcUpper);
    EXPECT_EQ(s.IdentCase(), fcUnchange);
    EXPECT_EQ(s.TabAmount(), 2);
    EXPECT_TRUE(s.NewlineAtComma());
    EXPECT_EQ(s.CommaNewlineAmount(), 1);
    EXPECT_EQ(s.FormatType(), ftSql);

    TFormatterSettings other;
    other.SetKeywordCase(fcLower);
    other.SetIdentCase(fcFirstUpper);
    other.SetTabAmount(7);
    other.SetNewlineAtComma(false);
    other.SetCommaNewlineAmount(3);
    other.SetFormatType(ftTriggerAction);
    s.Assign(other);
    EXPECT_EQ(s.KeywordCase(), fcLower);
    EXPECT_EQ(s.IdentCase(), fcFirstUpper);
    EXPECT_EQ(s.TabAmount(), 7);
    EXPECT_FALSE(s.NewlineAtComma());
    EXPECT_EQ(s.CommaNewlineAmount(), 3);
    EXPECT_EQ(s.FormatType(), ftTriggerAction);
}

TEST(FormatParser, WalkerKeepsItsOwnCopyOfTheSettings) {
    TFormatterSettings caller = With(fcLower, fcUpper);
    Engine e(u"x");
    e.walker->SetSettings(caller);
    caller.SetKeywordCase(fcUpper);
    EXPECT_EQ(e.walker->Settings().KeywordCase(), fcLower);
}

TEST(FormatParser, LetterCases) {
    struct Case {
        TFormatCase c;
        const char16_t* in;
        const char* out;
    } cases[] = {
        {fcUnchange, u"MiXed", "MiXed"},
        {fcUpper, u"select", "SELECT"},
        {fcLower, u"SeLeCt", "select"},
        {fcFirstUpper, u"SELECT", "Select"},
        {fcFirstUpper, u"group by", "Group by"},
        {fcFirstUpper, u"_x", "_x"},
        {fcFirstUpper, u"", ""},
        {fcUpper, u"sélect", "SéLECT"},
        {fcLower, u"ÄBC", "Äbc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s8(ConvertCase(c.in, c.c)), c.out) << c.out;

    Engine e(u"group", With(fcFirstUpper, fcUnchange));
    e.walker->OutKW(e.Node(0));
    EXPECT_EQ(e.Out(), "Group ");
}

TEST(FormatParser, KeywordAndIdentifierCase) {
    Engine e(u"select MyCol", With(fcUpper, fcUnchange));
    e.walker->OutKW(e.Node(0));
    e.walker->OutId(e.Word(u"MyCol"), false);
    EXPECT_EQ(e.Out(), "SELECT MyCol");
}

TEST(FormatParser, CommaBreaks) {
    struct Case {
        bool newline;
        int amount;
        const char* out;
    } cases[] = {
        {true, 3, "a, b, c, \r\nd, e, f, \r\ng"}, {true, 1, "a, \r\nb, \r\nc, \r\nd, \r\ne, \r\nf, \r\ng"},
        {true, 0, "a, b, c, d, e, f, g"},         {true, -1, "a, b, c, d, e, f, g"},
        {false, 3, "a, b, c, d, e, f, g"},        {false, 1, "a, b, c, d, e, f, g"},
    };
    for (const Case& c : cases) {
        TFormatterSettings s;
        s.SetNewlineAtComma(c.newline);
        s.SetCommaNewlineAmount(c.amount);
        Engine e(u"x", s);
        int count = 0;
        const char16_t* items[] = {u"a", u"b", u"c", u"d", u"e", u"f", u"g"};
        for (int i = 0; i < 7; ++i) {
            if (i > 0) e.walker->OutComma(count);
            e.walker->Output(items[i]);
        }
        EXPECT_EQ(e.Out(), c.out) << c.newline << " " << c.amount;
    }
}

TEST(FormatParser, IndentationAndParentheses) {
    TFormatterSettings s;
    s.SetTabAmount(4);
    Engine e(u"x", s);
    auto& w = *e.walker;
    w.Output(u"a");
    w.Indent();
    w.Indent();
    w.Output(u"b");
    w.OutNewline();
    w.OutNewline(); // a line that only ends holds the indentation
    w.Output(u"c");
    EXPECT_EQ(e.Out(), "a\r\n        \r\n        b\r\n        \r\n        c");

    Engine p(u"x");
    p.walker->Output(u"f");
    p.walker->OutLP();
    p.walker->Output(u"x");
    p.walker->OutRP();
    p.walker->Unindent();
    p.walker->Unindent(); // never below the first level
    EXPECT_EQ(p.walker->TabLevel(), 0);
    p.walker->OutNewline();
    p.walker->Output(u"y");
    EXPECT_EQ(p.Out(), "f( \r\n  x\r\n) \r\ny");
}

TEST(FormatParser, LineCommentEndsTheLine) {
    Engine e(u"a -- note\nb");
    auto& w = *e.walker;
    w.Indent();
    w.OutId(e.Word(u"a"));
    w.Output(u"z"); // before the next break: starts the new line without indentation
    w.OutNewline(); // absorbed by the comment's own line end, still indents
    w.OutId(e.Word(u"b"));
    EXPECT_EQ(e.Out(), "\r\n  a -- note\r\nz  b ");
}

TEST(FormatParser, BlockCommentLinesAreIndented) {
    // Every line at the indentation, the later ones where they stood under
    // the comment's start: the blanks up to its column are left out.
    struct Case {
        const char16_t* source;
        const char* out;
    } cases[] = {
        {u"a /* one\r\n  two\rthree */ b", "\r\n  a \r\n  /* one\r\n  two\r\n  three */\r\n  b "},
        {u"a /* one\n     two\n   * three */ b", "\r\n  a \r\n  /* one\r\n     two\r\n   * three */\r\n  b "},
        {u"a\n\t/*\n\t * one\n\t */ b", "\r\n  a \r\n  /*\r\n   * one\r\n   */\r\n  b "},
    };
    for (const Case& c : cases) {
        Engine e(c.source);
        auto& w = *e.walker;
        w.Indent();
        w.OutId(e.Word(u"a"));
        w.OutNewline();
        w.OutId(e.Word(u"b"));
        EXPECT_EQ(e.Out(), c.out) << recognizer::Utf16ToUtf8(c.source);
    }
}

TEST(FormatParser, CommentScanSkipsPunctuationOnlyAfterWords) {
    // After a word: parentheses and commas are skipped, every comment up to
    // the next other token is written.
    Engine e(u"a ( -- one\n , /* two */ b");
    e.walker->OutId(e.Word(u"a"));
    EXPECT_EQ(e.Out(), "a -- one\r\n/* two */\r\n");

    // After a statement's last word the comments wait for its ";": the
    // statement's end writes them after the ";", those before it and those
    // after it up to the next statement, past empty statements.
    struct EndCase {
        const char16_t* text;
        const char* out;
    } ends[] = {
        {u"a ( -- one\n , /* two */ ; -- three\n b", "a ; -- one\r\n/* two */\r\n-- three\r\n"},
        {u"a; -- one\n; ;/* two */ b", "a ; -- one\r\n/* two */\r\n"},
        {u"a ; b -- not yet\n", "a ;"},
        {u"a -- at the end", "a ; -- at the end\r\n"},
        {u"a ) /* open", "a ;"},
    };
    for (const EndCase& c : ends) {
        Engine end(c.text);
        end.walker->OutId(end.Word(u"a"));
        EXPECT_EQ(end.Out(), "a ") << s8(c.text);
        end.walker->OutStatementEnd();
        EXPECT_EQ(end.Out(), c.out) << s8(c.text);
    }

    // An operator stops the scan and OutOp scans nothing of its own; the
    // comment behind it is written by the next scan, after the next word.
    Engine op(u"a + /* later */ b c");
    op.walker->OutId(op.Word(u"a"));
    op.walker->OutOp(op.Word(u"+"));
    EXPECT_EQ(op.Out(), "a + ");
    op.walker->OutId(op.Word(u"b"));
    EXPECT_EQ(op.Out(), "a + b \r\n/* later */\r\n");

    // Each comment is written once, whatever scans pass it again.
    Engine once(u"a -- one\nb");
    once.walker->OutId(once.Word(u"a"));
    once.walker->OutComment(once.Word(u"a"));
    once.walker->OutId(once.Word(u"b"));
    EXPECT_EQ(once.Out(), "a -- one\r\nb ");

    // What no scan reached is written at the end.
    Engine rest(u"a + -- tail\n");
    rest.walker->OutId(rest.Word(u"a"));
    rest.walker->OutOp(rest.Word(u"+"));
    rest.walker->OutRemainingComments();
    EXPECT_EQ(rest.Out(), "a + -- tail\r\n");

    // Scans from a token index, and stops quietly past the end.
    Engine start(u"-- head\nselect");
    start.walker->OutComment(0);
    start.walker->OutComment(1000);
    start.walker->OutComment(-1);
    EXPECT_EQ(start.Out(), "-- head\r\n");

    // A line comment at the very end gets its line break.
    Engine end(u"a + --tail");
    end.walker->OutCommon(end.Word(u"a"), false);
    end.walker->OutOp(end.Word(u"+"), false);
    end.walker->OutRemainingComments();
    EXPECT_EQ(end.Out(), "a+--tail\r\n");
}

TEST(FormatParser, VirtualTokens) {
    Engine e(u"a, b");
    e.walker->OutVirtual(e.Word(u"a"));
    e.walker->OutVirtual(e.Word(u","));
    e.walker->OutVirtual(e.Word(u"b"));
    EXPECT_EQ(e.Out(), "a , \r\nb ");
}
