// Character streams, tokens and the buffered token stream.
#include "parser/runtime/errors.h"
#include "parser/runtime/streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace recognizer;

namespace {

// Converting to UTF-8 lets the tests compare with plain string literals and keeps the message of a
// failed check readable.
std::string s8(const std::u16string& s) {
    return Utf16ToUtf8(s);
}

// Lines count from 1 and positions from 0, as the stream reports them.
struct Pos {
    int line;
    int pos;
};

// Line and position of every character of a text, read by consuming.
std::vector<Pos> positions(const std::u16string& text) {
    TAntlrStringStream s(text);
    std::vector<Pos> out;
    while (s.LA(1) != kEOF) {
        // Recorded before the consume, so entry i describes the character at index i and not the
        // one after it.
        out.push_back({s.getLine(), s.getCharPositionInLine()});
        s.consume();
    }
    return out;
}

TEST(StringStream, EmptyText) {
    auto s = make<TAntlrStringStream>(u"");
    EXPECT_EQ(s->LA(1), kEOF);
    EXPECT_EQ(s->size(), 0);
    EXPECT_EQ(s->getLine(), 1);
    EXPECT_EQ(s->getCharPositionInLine(), 0);
}

TEST(StringStream, LinesEndAfterLineFeed) {
    // index picks a character of text; line and pos are what the stream must report while that
    // character is the next one to read.
    struct Case {
        const char* name;
        std::u16string text;
        int index;
        int line;
        int pos;
    };
    const Case cases[] = {
        {"crlf: the LF is the last character of line 1", u"ab\r\ncd", 3, 1, 3},
        {"crlf: the next character opens line 2", u"ab\r\ncd", 4, 2, 0},
        {"lf alone: the next character opens line 2", u"ab\ncd", 3, 2, 0},
        {"lf alone: the one after it", u"ab\ncd", 4, 2, 1},
        {"lone cr: the next character stays on line 1", u"ab\rcd", 3, 1, 3},
        {"lone cr: a lone CR stays inside its line", u"ab\rcd", 4, 1, 4},
        {"two crlf", u"a\r\n\r\nb", 5, 3, 0},
    };
    for (const auto& c : cases) {
        const auto p = positions(c.text);
        // ASSERT ends the test here, because the two checks below would index past the vector if
        // the stream had given fewer characters.
        ASSERT_LT(static_cast<std::size_t>(c.index), p.size()) << c.name;
        EXPECT_EQ(p[static_cast<std::size_t>(c.index)].line, c.line) << c.name;
        EXPECT_EQ(p[static_cast<std::size_t>(c.index)].pos, c.pos) << c.name;
    }
}

// Positive offsets look forward from the next character, negative ones back from the last one
// consumed; LA(0) names no character and gives 0.
TEST(StringStream, LookAheadAndBehind) {
    TAntlrStringStream s(u"xyz");
    EXPECT_EQ(s.LA(0), 0);
    EXPECT_EQ(s.LA(-1), kEOF) << "nothing before the start";
    EXPECT_EQ(s.LA(1), u'x');
    EXPECT_EQ(s.LA(3), u'z');
    EXPECT_EQ(s.LA(4), kEOF);
    EXPECT_EQ(s.LT(2), u'y');
    s.consume();
    EXPECT_EQ(s.LA(-1), u'x');
    s.consume();
    s.consume();
    s.consume(); // past the end: the index goes on, the symbol stays EOF
    // Four consumes over three characters leave the index at 4, so LA(-1) means index 3, just past
    // the text, and LA(-2) means the z at index 2.
    EXPECT_EQ(s.index(), 4);
    EXPECT_EQ(s.LA(1), kEOF);
    EXPECT_EQ(s.LA(-1), kEOF) << "index 3 lies past the text";
    EXPECT_EQ(s.LA(-2), u'z');
}

TEST(StringStream, SeekBackKeepsLinePositionRewindRestoresIt) {
    TAntlrStringStream s(u"ab\ncd");
    const int m = s.mark();
    // Seeking forward passes the LF at index 2, which raises the line to 2, and the c at index 3,
    // which gives position 1.
    s.seek(4);
    EXPECT_EQ(s.getLine(), 2);
    EXPECT_EQ(s.getCharPositionInLine(), 1);
    s.seek(1);
    EXPECT_EQ(s.index(), 1);
    EXPECT_EQ(s.getLine(), 2) << "seek backwards leaves line and position";
    EXPECT_EQ(s.getCharPositionInLine(), 1);
    // The marker saved index, line and position together, so going back through it is the way to
    // return with a matching line count.
    s.rewind(m);
    EXPECT_EQ(s.index(), 0);
    EXPECT_EQ(s.getLine(), 1);
    EXPECT_EQ(s.getCharPositionInLine(), 0);
}

TEST(StringStream, NestedMarksAndRewindToLast) {
    TAntlrStringStream s(u"abcdef");
    s.consume();
    // Markers number the nesting depth from 1, so the outer one is 1 and the one set inside it is
    // 2.
    const int m1 = s.mark();
    s.consume();
    const int m2 = s.mark();
    EXPECT_EQ(m1, 1);
    EXPECT_EQ(m2, 2);
    s.consume();
    // Rewinding also releases the marker: the depth falls back to 1 and the next mark gives 2
    // again.
    s.rewind(); // to the last marker
    EXPECT_EQ(s.index(), 2);
    const int m3 = s.mark(); // the released slot is reused
    EXPECT_EQ(m3, 2);
    // m3 is still open at this point; rewinding to an outer marker does not need the inner ones
    // released first.
    s.rewind(m1);
    EXPECT_EQ(s.index(), 1);
    EXPECT_EQ(s.getCharPositionInLine(), 1);
    EXPECT_THROW(s.rewind(9), Exception) << "an unknown marker is refused, not read";
}

TEST(StringStream, Substring) {
    // Both ends are inclusive: 1 to 3 of "select" is e, l, e. Ends outside the text are cut to it,
    // so -2 to 1 gives the characters 0 and 1, and a range with nothing left gives an empty string
    // instead of throwing.
    TAntlrStringStream s(u"select");
    EXPECT_EQ(s8(s.substring(1, 3)), "ele");
    EXPECT_EQ(s8(s.substring(4, 10)), "ct") << "fewer where the text ends";
    EXPECT_EQ(s8(s.substring(3, 2)), "");
    EXPECT_EQ(s8(s.substring(-2, 1)), "se");
    EXPECT_EQ(s8(s.substring(20, 30)), "");
}

TEST(StringStream, SeekFarPastTheEnd) {
    TAntlrStringStream s(u"ab\ncd");
    // The index takes the requested value although the text has five characters. The line stops at
    // 2 because the text holds a single LF.
    s.seek(1000000);
    EXPECT_EQ(s.index(), 1000000);
    EXPECT_EQ(s.getLine(), 2);
    EXPECT_EQ(s.LA(1), kEOF);
}

// ---------------------------------------------------------------------------

TEST(CommonToken, Defaults) {
    auto t = TAntlrCommonToken::Create(5);
    EXPECT_EQ(t->GetType(), 5);
    EXPECT_EQ(t->GetLine(), 0);
    EXPECT_EQ(t->getCharPositionInLine(), -1);
    EXPECT_EQ(t->GetChannel(), 0);
    EXPECT_EQ(t->getTokenIndex(), -1);
    EXPECT_EQ(t->getStart(), 0);
    EXPECT_EQ(t->getStop(), 0);
    EXPECT_EQ(s8(t->getText()), "");
    // The order is token index, start:stop, text, type and line. Missing text prints as <no text>,
    // although getText() gives an empty string.
    EXPECT_EQ(s8(t->toString()), "[@-1,0:0='<no text>',<5>,line:0]");
}

// Counts how often a token asks for its text.
class CountingStream : public TAntlrStringStream {
public:
    using TAntlrStringStream::TAntlrStringStream;
    // The base class does the real read, so counting changes no result.
    std::u16string substring(int start, int stop) override {
        ++reads;
        return TAntlrStringStream::substring(start, stop);
    }
    int reads = 0;
};

TEST(CommonToken, TextReadFromStreamOnceAndKept) {
    auto chars = make<CountingStream>(u"select x");
    // The arguments after the stream are type, channel, start and stop; 7 to 7 covers the x of
    // "select x".
    auto t = TAntlrCommonToken::CreateWithStream(chars, 9, 99, 7, 7);
    t->setLine(1);
    t->setCharPositionInLine(7);
    t->setTokenIndex(2);
    // Creating the token reads no text. The first getText() calls substring and keeps the result,
    // so the second one leaves the count at 1.
    EXPECT_EQ(chars->reads, 0);
    EXPECT_EQ(s8(t->getText()), "x");
    EXPECT_EQ(s8(t->getText()), "x");
    EXPECT_EQ(chars->reads, 1);
    // The channel is printed here because it is not 0; the default token above has no such part.
    EXPECT_EQ(s8(t->toString()), "[@2,7:7='x',<9>,channel=99,line:1]");
    t->SetText(u"y");
    EXPECT_EQ(s8(t->getText()), "y");
}

TEST(CommonToken, CopyKeepsEverythingButTheStream) {
    auto chars = make<TAntlrStringStream>(u"a bc");
    auto t = TAntlrCommonToken::CreateWithStream(chars, 9, 0, 2, 3);
    t->setLine(4);
    t->setCharPositionInLine(2);
    t->setTokenIndex(6);
    // The copy has no stream to read from later, so its text, characters 2 to 3 of "a bc", has to
    // be taken over when the copy is made.
    auto copy = TAntlrCommonToken::CreateWithToken(*t);
    EXPECT_EQ(s8(copy->getText()), "bc");
    EXPECT_EQ(copy->GetType(), 9);
    EXPECT_EQ(copy->GetLine(), 4);
    EXPECT_EQ(copy->getCharPositionInLine(), 2);
    EXPECT_EQ(copy->getTokenIndex(), 6);
    EXPECT_EQ(copy->getStart(), 2);
    EXPECT_EQ(copy->getStop(), 3);
    EXPECT_FALSE(copy->getInputStream());
}

// ---------------------------------------------------------------------------

// Hands out a fixed list of tokens, then EOF.
class ListSource : public ITokenSource {
public:
    explicit ListSource(std::vector<Ref<IToken>> tokens) : tokens_(std::move(tokens)) {}
    Ref<IToken> nextToken() override {
        ++calls;
        // The listed token objects themselves are handed out, so a change made through the
        // returned reference shows in this list too.
        if (next_ < tokens_.size()) return tokens_[next_++];
        // A call past the end makes a fresh EOF token, so the source may be asked again after it
        // has run out.
        return TAntlrCommonToken::Create(kEOF);
    }
    void reset() override { next_ = 0; }
    int calls = 0;

private:
    std::vector<Ref<IToken>> tokens_;
    std::size_t next_ = 0;
};

// Channel 0 is the one a stream looks at unless told otherwise; the tests put hidden tokens on 99.
Ref<IToken> tok(int type, std::u16string text, int channel = 0) {
    auto t = TAntlrCommonToken::CreateWithText(type, std::move(text));
    t->SetChannel(channel);
    return t;
}

// "a", blank, comment, "b", blank, "c": three channel-0 tokens with hidden ones between.
Ref<TAntlrCommonTokenStream> sample() {
    // The tests below rely on these buffer indexes: a 0, blank 1, comment 2, b 3, blank 4, c 5.
    auto source =
        make<ListSource>(std::vector<Ref<IToken>>{tok(9, u"a"), tok(20, u" ", 99), tok(21, u"/*x*/", 99),
                                                  tok(9, u"b"), tok(20, u" ", 99), tok(9, u"c")});
    return make<TAntlrCommonTokenStream>(source);
}

TEST(CommonTokenStream, EmptyInput) {
    auto ts = make<TAntlrCommonTokenStream>(make<ListSource>(std::vector<Ref<IToken>>{}));
    auto eof = ts->LT(1);
    ASSERT_TRUE(eof);
    EXPECT_EQ(eof->GetType(), kEOF);
    EXPECT_EQ(eof->GetLine(), 0);
    EXPECT_EQ(eof->getCharPositionInLine(), -1);
    // The EOF token is not stored in the buffer, so it gets no index and the size stays 0.
    EXPECT_EQ(eof->getTokenIndex(), -1);
    EXPECT_EQ(ts->size(), 0);
    EXPECT_EQ(ts->LA(1), kEOF);
    EXPECT_EQ(s8(ts->toString()), "");
}

TEST(CommonTokenStream, HiddenTokensStayInTheBufferButOutOfLookahead) {
    auto ts = sample();
    EXPECT_EQ(ts->index(), -1) << "not loaded before the first look";
    // The first look fills the buffer and moves the index from -1 to the first token on channel 0.
    EXPECT_EQ(s8(ts->LT(1)->getText()), "a");
    EXPECT_EQ(s8(ts->LT(2)->getText()), "b");
    EXPECT_EQ(s8(ts->LT(3)->getText()), "c");
    EXPECT_EQ(ts->LT(4)->GetType(), kEOF);
    EXPECT_EQ(ts->size(), 6);
    EXPECT_EQ(s8(ts->get(1)->getText()), " ");
    EXPECT_EQ(ts->get(2)->getTokenIndex(), 2);
    EXPECT_EQ(s8(ts->toString(0, 3)), "a /*x*/b");
    // get takes a raw buffer index, here 0 to 5, and gives null outside it, whereas LT past the
    // end gives an EOF token.
    EXPECT_FALSE(ts->get(6));
    EXPECT_FALSE(ts->get(-1));
    EXPECT_FALSE(ts->LT(0));
    EXPECT_FALSE(ts->LB(1)) << "nothing before the first token";

    ts->consume();
    EXPECT_EQ(ts->index(), 3) << "consume skips the hidden tokens";
    // Looking back skips hidden tokens as well: from index 3 it passes 2 and 1 and reaches a at 0.
    EXPECT_EQ(s8(ts->LT(-1)->getText()), "a");
    EXPECT_EQ(s8(ts->LB(1)->getText()), "a");
    ts->consume();
    ts->consume();
    // The three consumes went from 0 to 3, 5 and 6; 6 equals the buffer size and reads as EOF.
    EXPECT_EQ(ts->index(), 6);
    EXPECT_EQ(ts->LA(1), kEOF);
    EXPECT_EQ(s8(ts->LT(-1)->getText()), "c");
    EXPECT_EQ(s8(ts->LT(-3)->getText()), "a");
    EXPECT_FALSE(ts->LT(-4));
}

TEST(CommonTokenStream, TextRanges) {
    auto ts = sample();
    // No look came before, so toString() without a range has to load the buffer itself.
    EXPECT_EQ(s8(ts->toString()), "a /*x*/b c");
    EXPECT_EQ(s8(ts->toString(3, 100)), "b c") << "stop beyond the buffer stops at the last token";
    // A negative start is not raised to 0 here, unlike in getTokens; it gives an empty string, as
    // do a negative stop and a stop before the start.
    EXPECT_EQ(s8(ts->toString(-1, 3)), "");
    EXPECT_EQ(s8(ts->toString(2, -1)), "");
    EXPECT_EQ(s8(ts->toString(4, 3)), "");
    EXPECT_EQ(s8(ts->toString(ts->get(3), ts->get(5))), "b c");
    EXPECT_EQ(s8(ts->toString(ts->get(3), nullptr)), "");
}

TEST(CommonTokenStream, MarkSeekRewindReset) {
    auto ts = sample();
    // mark loads the buffer. Without that, the two consumes below would leave the stream empty.
    const int m = ts->mark();
    EXPECT_EQ(m, 0);
    ts->consume();
    ts->consume();
    ts->rewind(m);
    EXPECT_EQ(ts->index(), 0);
    ts->seek(4);
    EXPECT_EQ(ts->index(), 4) << "seek sets the index without a channel adjustment";
    EXPECT_EQ(ts->LA(1), 20);
    // With no argument the stream returns to the index marked last, 0, even though rewind(m) has
    // already gone back there once.
    ts->rewind();
    EXPECT_EQ(ts->index(), 0);
    ts->consume();
    ts->reset();
    EXPECT_EQ(ts->index(), 0);
    EXPECT_EQ(ts->size(), 6) << "reset keeps the buffer";
}

TEST(CommonTokenStream, ConsumeBeforeLoadingLeavesTheStreamEmpty) {
    // consume and seek do not load the buffer; afterwards the stream is taken
    // as loaded and stays empty.
    auto ts = sample();
    // A caller that wants tokens has to look with LT or LA, or call mark, before its first
    // consume.
    ts->consume();
    EXPECT_EQ(ts->LA(1), kEOF);
    EXPECT_EQ(ts->size(), 0);
}

TEST(CommonTokenStream, SetTokenSourceStartsOver) {
    auto ts = sample();
    // This loads the old source, so the checks below show that its buffer is dropped and that
    // index -1 makes the next look load the new one.
    ts->LT(1);
    ts->setTokenSource(make<ListSource>(std::vector<Ref<IToken>>{tok(7, u".")}));
    EXPECT_EQ(ts->index(), -1);
    EXPECT_EQ(ts->LA(1), 7);
    EXPECT_EQ(ts->size(), 1);
}

TEST(CommonTokenStream, ChannelOverridesAndDiscarding) {
    auto source = make<ListSource>(
        std::vector<Ref<IToken>>{tok(9, u"a"), tok(20, u" ", 99), tok(30, u"x"), tok(9, u"b")});
    auto ts = make<TAntlrCommonTokenStream>(source);
    // Both settings act while the buffer is being filled, so they have to be made before the first
    // look.
    ts->setTokenTypeChannel(30, 5);
    ts->discardTokenType(20);
    EXPECT_EQ(ts->size(), 0);
    EXPECT_EQ(s8(ts->LT(2)->getText()), "b");
    // The blank is dropped and x stays, moved to channel 5 and so out of lookahead. Indexes are
    // given after dropping, which is why b has 2 and not 3.
    EXPECT_EQ(ts->size(), 3);
    EXPECT_EQ(ts->get(1)->GetChannel(), 5);
    EXPECT_EQ(ts->get(2)->getTokenIndex(), 2);

    auto source2 = make<ListSource>(std::vector<Ref<IToken>>{tok(9, u"a"), tok(20, u" ", 99), tok(9, u"b")});
    auto ts2 = make<TAntlrCommonTokenStream>(source2);
    // The blank goes because its channel, 99, is not the stream's own channel 0.
    ts2->discardOffChannelTokens(true);
    EXPECT_EQ(s8(ts2->toString()), "ab");
}

TEST(CommonTokenStream, OtherChannel) {
    auto source = make<ListSource>(std::vector<Ref<IToken>>{tok(9, u"a"), tok(20, u" ", 99), tok(9, u"b")});
    // Lookahead follows channel 99, so the stream passes a at index 0, starts at the blank and
    // finds no second token.
    auto ts = make<TAntlrCommonTokenStream>(source, 99);
    EXPECT_EQ(ts->LA(1), 20);
    EXPECT_EQ(ts->index(), 1);
    EXPECT_EQ(ts->LT(2)->GetType(), kEOF);
}

TEST(CommonTokenStream, GetTokens) {
    auto ts = sample();
    EXPECT_EQ(ts->getTokens().size(), 6u);
    // Both ends are inclusive, so 1 to 4 gives four tokens. Ends outside the buffer are cut to it:
    // -3 to 1 gives the tokens 0 and 1.
    EXPECT_EQ(ts->getTokens(1, 4).size(), 4u);
    EXPECT_EQ(ts->getTokens(-3, 1).size(), 2u);
    EXPECT_EQ(ts->getTokens(3, 100).size(), 3u);
    EXPECT_TRUE(ts->getTokens(4, 3).empty());
    // A third argument filters by type: a single type, a list of types, or a bit set in which bit
    // n stands for type n.
    EXPECT_EQ(ts->getTokens(0, 5, 9).size(), 3u);
    EXPECT_EQ(ts->getTokens(0, 5, std::vector<int>{20, 21}).size(), 3u);
    const TAntlrBitset only21{std::uint64_t(1) << 21};
    EXPECT_EQ(ts->getTokens(0, 5, &only21).size(), 1u);
    EXPECT_TRUE(ts->getTokens(0, 5, 77).empty());
}

} // namespace
