// The lexer base: the nextToken protocol (emit, skip, recovery), keyword
// table, character matchers, the lexer's message texts and the record of
// lexical errors. A small toy lexer stands in for a generated one.
#include "parser/runtime/lexer.h"

#include <gtest/gtest.h>

using namespace recognizer;

namespace {

std::string s8(const std::u16string& s) {
    return Utf16ToUtf8(s);
}

// Types below 4 are reserved by the ANTLR 3 runtime, so the toy's own types start at 4.
enum : int { ID = 4, INT = 5, STRING = 6, NE = 7, NL = 8, HASHNUM = 9, SELECT = 20, ELAN = 21 };

// WS: (' ' | LF)+ (skipped); ID: letters, then the keyword table; INT: digits;
// STRING: quote, anything but a quote, quote (its text without the quotes);
// NE: "!="; NL: CR LF; HASHNUM: '#' digits+ (decision 3).
class ToyLexer : public TAntlrLexer {
public:
    explicit ToyLexer(std::u16string text) : TAntlrLexer(make<TAntlrStringStream>(std::move(text)), nullptr) {
        AddLiteral(SELECT, u"select");
        AddLiteral(ELAN, u"\u00e9lan");
    }

    // Called by nextToken for one token at a time. A single character of lookahead picks the
    // branch, which consumes the text and leaves the type in the state; nextToken then builds the
    // token from that state.
    void mTokens() override {
        const int c = input->LA(1);
        if (c == u' ' || c == u'\n') {
            while (input->LA(1) == u' ' || input->LA(1) == u'\n')
                matchAny();
            skip();
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0x80) {
            // isLetter must be false for the end of input, or this loop would not stop on a word
            // that ends the text.
            while (isLetter(input->LA(1)))
                matchAny();
            // The end is the last consumed character, hence the minus one: for "SeLeCt" starting
            // at 2 the char index is then 8 and the word runs from 2 to 7.
            state->_type =
                TestLiteral(input->substringView(state->tokenStartCharIndex, getCharIndex() - 1), ID);
        } else if (c >= u'0' && c <= u'9') {
            while (input->LA(1) >= u'0' && input->LA(1) <= u'9')
                matchRange(u'0', u'9');
            state->_type = INT;
        } else if (c == u'\'') {
            match(u'\'');
            // Stopping at the end of input as well leaves an unclosed string to the match below,
            // which raises the error there.
            while (input->LA(1) != u'\'' && input->LA(1) != kEOF)
                matchAny();
            match(u'\'');
            state->_type = STRING;
            // Both quotes have matched by now, so the text holds at least two characters and size
            // - 2 cannot wrap; '' gives an empty text.
            const std::u16string all = getText();
            SetText(all.substr(1, all.size() - 2));
        } else if (c == u'!') {
            match(u"!=");
            state->_type = NE;
        } else if (c == u'\r') {
            match(u"\\r\\N");
            state->_type = NL;
        } else if (c == u'#') {
            match(u'#');
            int count = 0;
            while (input->LA(1) >= u'0' && input->LA(1) <= u'9') {
                matchAny();
                ++count;
            }
            // Only the "#" is consumed at this point, so the error names the character after it.
            if (count < 1) throw EEarlyExitException(3, input);
            state->_type = HASHNUM;
            // The token still goes into a token stream's buffer, but lookahead on the default
            // channel passes over it.
            state->channel = 99;
        } else {
            // The offending character is still unread. Recovery in nextToken has to step over it,
            // or the same character would fail again without end.
            throw ENoViableAltException(u"1:1: Tokens : ( WS | ID );", 1, 0, input);
        }
    }

    static bool isLetter(int c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0x80; }

    void writeErrorText(const std::u16string& msg) override { shown.push_back(msg); }
    std::vector<std::u16string> shown;
};

struct Tok {
    int type;
    std::string text;
};

// Collects the tokens before the end of input. The guard stops after 100 calls, so a lexer that
// makes no progress fails a test's expectations instead of hanging it.
std::vector<Tok> lex(ToyLexer& lexer) {
    std::vector<Tok> out;
    for (int guard = 0; guard < 100; ++guard) {
        auto t = lexer.nextToken();
        if (t->GetType() == kEOF) break;
        out.push_back({t->GetType(), s8(t->getText())});
    }
    return out;
}

std::vector<std::string> lexicalMessages(const ToyLexer& lexer) {
    std::vector<std::string> out;
    for (const auto& e : lexer.getLexicalErrors())
        out.push_back(s8(e.message));
    return out;
}

TEST(LexerBase, EmptyTextGivesEofAtOnce) {
    auto lexer = make<ToyLexer>(u"");
    auto t = lexer->nextToken();
    EXPECT_EQ(t->GetType(), kEOF);
    EXPECT_EQ(t->GetLine(), 0);
    EXPECT_EQ(t->getCharPositionInLine(), -1);
    EXPECT_EQ(t->getTokenIndex(), -1);
    EXPECT_EQ(s8(t->getText()), "");
    EXPECT_EQ(lexer->nextToken()->GetType(), kEOF);
}

TEST(LexerBase, EmittedTokenCarriesItsPlace) {
    auto lexer = make<ToyLexer>(u"x\nSeLeCt #12");
    auto x = lexer->nextToken();
    EXPECT_EQ(x->GetType(), ID);
    // Taken straight from the character stream, not through the whitespace branch: the line and
    // column of the next token come out right because the stream itself counts them.
    lexer->getCharStream()->consume(); // the line feed
    auto t = ref_cast<TAntlrCommonToken>(lexer->nextToken());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetType(), SELECT);
    EXPECT_EQ(t->GetLine(), 2);
    EXPECT_EQ(t->getCharPositionInLine(), 0);
    EXPECT_EQ(t->getStart(), 2);
    EXPECT_EQ(t->getStop(), 7);
    EXPECT_EQ(t->GetChannel(), 0);
    EXPECT_EQ(s8(t->getText()), "SeLeCt") << "the text as written, read from the input";
    auto h = lexer->nextToken();
    EXPECT_EQ(h->GetType(), HASHNUM);
    EXPECT_EQ(h->GetChannel(), 99);
    // "SeLeCt" fills columns 0 to 5 and the blank is column 6.
    EXPECT_EQ(h->getCharPositionInLine(), 7);
    EXPECT_EQ(s8(h->getText()), "#12");
}

TEST(LexerBase, KeywordTable) {
    auto lexer = make<ToyLexer>(u"");
    struct Case {
        std::u16string text;
        int type;
    };
    const Case cases[] = {
        {u"select", SELECT}, {u"SELECT", SELECT},  {u"sElEcT", SELECT},
        {u"selects", ID},    {u"\u00e9lan", ELAN}, {u"\u00e9LAN", ELAN},
        {u"\u00c9LAN", ID}, // only A..Z fold
        {u"", ID},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lexer->TestLiteral(c.text, ID), c.type) << s8(c.text);
    // Registered in upper case and found in lower case, so letter case does not make a separate
    // entry.
    lexer->AddLiteral(30, u"SELECT");
    EXPECT_EQ(lexer->TestLiteral(u"select", ID), 30) << "the same literal again replaces the type";
}

TEST(LexerBase, SkipProducesNoToken) {
    auto lexer = make<ToyLexer>(u"  a   12 ");
    const auto tokens = lex(*lexer);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].type, ID);
    EXPECT_EQ(tokens[1].type, INT);
    EXPECT_EQ(tokens[1].text, "12");
}

TEST(LexerBase, ExplicitTextReplacesTheInput) {
    // The whitespace branch takes blanks and line feeds but stops at a carriage return, which
    // leaves CR LF whole for the NL branch.
    auto lexer = make<ToyLexer>(u"'it' \r\n");
    const auto tokens = lex(*lexer);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].type, STRING);
    EXPECT_EQ(tokens[0].text, "it");
    EXPECT_EQ(tokens[1].type, NL) << "\\r and \\N in a matched string stand for CR and LF";
    EXPECT_EQ(tokens[1].text, "\r\n");
}

TEST(LexerBase, ErrorsAreReportedDroppedAndRecorded) {
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<int> types; // tokens that remain
        std::string message;
        int index; // of the character the error names
        int tokenStart;
    };
    // What survives depends on who consumes the bad character. In "!x y" match takes the x before
    // raising, so only y remains; in "#x" the loop error leaves x unread and it becomes the ID; in
    // "a@b" recovery drops the "@" and b follows.
    const Case cases[] = {
        {"no token starts here", u"a@b", {ID, ID}, "no viable alternative at character @", 1, 1},
        {"text ends inside a token", u"a 'open", {ID}, "mismatched character <EOF> expecting '", 7, 2},
        {"wrong second character", u"!x y", {ID}, "mismatched character x expecting =", 1, 0},
        {"repetition that finds nothing",
         u"#x",
         {ID},
         "required (...)+ loop did not match anything at character x",
         1,
         0},
        {"bang at the end", u"a !", {ID}, "mismatched character <EOF> expecting =", 3, 2},
    };
    for (const auto& c : cases) {
        auto lexer = make<ToyLexer>(c.text);
        const auto tokens = lex(*lexer);
        std::vector<int> types;
        for (const auto& t : tokens)
            types.push_back(t.type);
        EXPECT_EQ(types, c.types) << c.name;
        // An assertion rather than an expectation, because the next line reads element 0.
        ASSERT_EQ(lexer->getNumberOfLexicalErrors(), 1) << c.name;
        const auto& err = lexer->getLexicalErrors()[0];
        EXPECT_EQ(s8(err.message), c.message) << c.name;
        EXPECT_EQ(err.index, c.index) << c.name;
        EXPECT_EQ(err.tokenStartIndex, c.tokenStart) << c.name;
        EXPECT_EQ(err.line, 1) << c.name;
        EXPECT_EQ(lexer->getNumberOfSyntaxErrors(), 0) << "lexical errors are not syntax errors: " << c.name;
        ASSERT_EQ(lexer->shown.size(), 1u) << c.name;
        EXPECT_EQ(s8(lexer->shown[0]), "line 1:" + std::to_string(err.charPositionInLine) + " " + c.message)
            << c.name;
    }
}

TEST(LexerBase, ErrorsAreNotGuardedByRecovery) {
    auto lexer = make<ToyLexer>(u"@@\n @");
    EXPECT_EQ(lexer->nextToken()->GetType(), kEOF);
    ASSERT_EQ(lexer->getNumberOfLexicalErrors(), 3);
    const auto& third = lexer->getLexicalErrors()[2];
    EXPECT_EQ(third.line, 2);
    EXPECT_EQ(third.charPositionInLine, 1);
    EXPECT_EQ(third.index, 4);
    EXPECT_EQ(lexicalMessages(*lexer)[0], "no viable alternative at character @");
}

TEST(LexerBase, RangeAndStringMessages) {
    auto lexer = make<ToyLexer>(u"xy");
    try {
        lexer->matchRange(u'0', u'9');
        FAIL() << "no exception";
    } catch (const EMismatchedRangeException& e) {
        EXPECT_EQ(s8(lexer->GetErrorMessage(e, nullptr)), "mismatched character x  expecting set 0 ..9");
        EXPECT_EQ(s8(e.Message()), "");
    }
    EXPECT_EQ(lexer->getCharIndex(), 1) << "the offending character is consumed before the raise";
    try {
        // The range check has used up x, so y matches here and z meets the end of the text.
        lexer->match(u"yz");
        FAIL() << "no exception";
    } catch (const EMismatchedTokenException& e) {
        EXPECT_EQ(s8(lexer->GetErrorMessage(e, nullptr)), "mismatched character <EOF> expecting z");
        EXPECT_EQ(e.expecting, u'z');
    }
    // An empty set prints no members, so the message ends right after "set ".
    TAntlrBitset set;
    EMismatchedSetException setError(&set, lexer->getCharStream());
    EXPECT_EQ(s8(lexer->GetErrorMessage(setError, nullptr)), "mismatched character <EOF> expecting set ");
}

TEST(LexerBase, BacktrackingMatchOnlyFails) {
    auto lexer = make<ToyLexer>(u"ab");
    // A nonzero backtracking level turns a mismatch into the failed flag instead of an exception.
    // The failed match of x leaves the input in place, so a can match next and clear the flag.
    lexer->getState()->backtracking = 1;
    lexer->match(u'x');
    EXPECT_TRUE(lexer->getState()->failed);
    lexer->match(u'a');
    EXPECT_FALSE(lexer->getState()->failed);
    lexer->matchRange(u'0', u'9');
    EXPECT_TRUE(lexer->getState()->failed);
    lexer->match(u"bz");
    EXPECT_TRUE(lexer->getState()->failed);
    // Both characters stay consumed although the last string failed; match does not rewind, so
    // that is left to the caller.
    EXPECT_EQ(lexer->getCharIndex(), 2);
}

TEST(LexerBase, FeedsATokenStream) {
    auto lexer = make<ToyLexer>(u"select a #1 b");
    auto ts = make<TAntlrCommonTokenStream>(lexer);
    EXPECT_EQ(ts->LA(1), SELECT);
    // The third token on the default channel is b, since "#1" is passed over. The buffer still
    // counts it, giving four tokens without the end of input.
    EXPECT_EQ(ts->LA(3), ID) << "HASHNUM travels on channel 99";
    EXPECT_EQ(ts->size(), 4);
    EXPECT_EQ(s8(ts->toString()), "selecta#1b") << "skipped blanks are not in the buffer";
}

TEST(LexerBase, SetCharStreamStartsOver) {
    auto lexer = make<ToyLexer>(u"a");
    lexer->nextToken();
    lexer->setCharStream(make<TAntlrStringStream>(u"12"));
    EXPECT_EQ(lexer->nextToken()->GetType(), INT);
    // The first text had moved the lexer to index 1; the new stream's token must start at 0 again.
    EXPECT_EQ(lexer->getState()->tokenStartCharIndex, 0);
}

} // namespace
