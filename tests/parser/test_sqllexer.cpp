// The SQL lexer: token types, texts, channels and positions, keywords,
// literals and comments, and the errors it records while recovering.
#include "parser/sqllexer.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

using namespace sqlparse;
using recognizer::make;
using recognizer::Ref;

namespace {

// Converts to UTF-8 so that lexer text can be compared with narrow literals and printed in failure
// messages.
std::string s8(std::u16string_view s) {
    return recognizer::Utf16ToUtf8(s);
}

// The outcome of scanning one text to its end. Tokens of hidden channels are kept too, so a test
// chooses between types(), which covers every channel, and visible(), which covers channel 0
// alone.
struct Lexed {
    std::vector<Ref<recognizer::IToken>> tokens; // up to, not including, EOF
    std::vector<recognizer::TLexicalError> errors;

    // Blanks and comments count here, which lets a test show exactly which stretch an error
    // dropped: whatever is left has a type in this list.
    std::vector<int> types() const {
        std::vector<int> out;
        for (const auto& t : tokens)
            out.push_back(t->GetType());
        return out;
    }
    // Types of the tokens on channel 0.
    std::vector<int> visible() const {
        std::vector<int> out;
        for (const auto& t : tokens)
            if (t->GetChannel() == 0) out.push_back(t->GetType());
        return out;
    }
    // Uses at(), so an index past the last token throws and fails the test instead of reading
    // beyond the vector.
    std::string text(std::size_t i) const { return s8(tokens.at(i)->getText()); }
};

// Runs a fresh lexer over the text until EOF. The errors are copied only at EOF, because a bad
// stretch is recorded while nextToken() looks for the next good token; an earlier copy could miss
// the last ones.
Lexed lex(const std::u16string& text) {
    auto lexer = make<TSqliteLexer>(make<recognizer::TAntlrStringStream>(text));
    Lexed out;
    // A token covers at least one character, so a text of n characters needs at most n + 1 calls,
    // the last one for EOF. "a b" gives three tokens and EOF in 4 calls, and the loop allows 5. A
    // lexer that stops advancing therefore ends in a failure, not in a hang.
    for (std::size_t guard = 0; guard <= text.size() + 1; ++guard) {
        auto t = lexer->nextToken();
        if (t->GetType() == recognizer::kEOF) {
            out.errors = lexer->getLexicalErrors();
            return out;
        }
        out.tokens.push_back(t);
    }
    // ADD_FAILURE rather than a fatal assertion: those return without a value, which does not
    // compile in a function that returns Lexed.
    ADD_FAILURE() << "more tokens than characters";
    return out;
}

using V = std::vector<int>;

TEST(SqlLexer, TokenTypes) {
    struct Case {
        std::u16string text;
        V types; // on channel 0
    };
    // Some rows pin where one token stops and the next begins. "1..2" is "1." followed by ".2",
    // and "t.5" is a name and a fraction, since a dot with a digit after it starts a number, while
    // "t.c" keeps its DOT. "?001" and "?999" are both valid, in contrast to "?0" and "?1000" in
    // the error test below.
    const Case cases[] = {
        {u"SELECT", {T_SELECT}},
        {u"select", {T_SELECT}},
        {u"SeLeCt", {T_SELECT}},
        {u"[select]", {ID}},
        {u"\"select\"", {STRINGLITERAL}},
        {u"`select`", {STRINGLITERAL}},
        {u"'select'", {STRINGLITERAL}},
        {u"a||b", {ID, BITOR, ID}},
        {u"a|b", {ID, CONCAT, ID}},
        {u"a<>b", {ID, NOT_EQ, ID}},
        {u"a!=b", {ID, NOT_EQ, ID}},
        {u"a==b", {ID, EQ, ID}},
        {u"a=b", {ID, EQ, ID}},
        {u"1", {INT}},
        {u"1.", {TFLOAT}},
        {u".5", {TFLOAT}},
        {u"1.5e-3", {TFLOAT}},
        {u"1e5", {TFLOAT}},
        {u"1E+5", {TFLOAT}},
        {u".5e2", {TFLOAT}},
        {u"0x1F", {INT}},
        {u"0X1f", {INT}},
        {u"007", {INT}},
        {u"t.c", {ID, DOT, ID}},
        {u"t.5", {ID, TFLOAT}},
        {u"1..2", {TFLOAT, TFLOAT}},
        {u"x'0A'", {BLOB}},
        {u"X'abcd'", {BLOB}},
        {u"X''", {BLOB}},
        {u"0x1g", {INT, ID}}, // the engine ends a hexadecimal number at its last digit
        {u"x1", {ID}},
        {u"xa", {ID}},
        {u"x", {ID}},
        {u"?", {VARIABLE}},
        {u"?12", {VARIABLE}},
        {u":name", {VARIABLE}},
        {u"@p1", {VARIABLE}},
        {u"$v", {VARIABLE}},
        {u"#a", {VARIABLE}},
        {u"$$", {VARIABLE}},
        {u"$a$1", {VARIABLE}},
        {u"?999", {VARIABLE}},
        {u"?001", {VARIABLE}},
        {u"$a::b(1)", {VARIABLE}},
        {u"@a(x;y)", {VARIABLE}},
        {u":a::", {VARIABLE}},
        {u"(;),*+-~", {LP, SEMI, RP, COMMA, STAR, PLUS, MINUS, BITNOT}},
        {u"< > >= <= << >> / % &", {LESS_THAN, GT, GE, LE, LSHIFT, RSHIFT, SLASH, REM, BITAND}},
        {u"a$b_c9", {ID}},
        {u"_x", {ID}},
        {u"\u00e9t\u00e9", {ID}},
        {u"caf\u00e9", {ID}},
        {u"current_timestamp AutoIncrement", {T_CURR_TIMESTAMP, T_AUTOINCRE}},
        {u"\t\n\f\r ", {}},
    };
    for (const auto& c : cases) {
        const auto lexed = lex(c.text);
        // Channel 0 only, so rows may separate operators with blanks, and the row of blanks alone
        // expects an empty list.
        EXPECT_EQ(lexed.visible(), c.types) << s8(c.text);
        EXPECT_TRUE(lexed.errors.empty()) << s8(c.text);
    }
}

// Walks the lexer's own keyword table, so a keyword added there is tested without a change here.
TEST(SqlLexer, EveryKeywordInThreeLetterCases) {
    for (const auto& k : kKeywords) {
        std::u16string upper(k.text), mixed(k.text);
        for (std::size_t i = 0; i < upper.size(); ++i) {
            // Only a to z are shifted to capitals; an underscore, as in current_timestamp, must
            // stay as it is.
            if (upper[i] >= u'a' && upper[i] <= u'z') upper[i] = static_cast<char16_t>(upper[i] - 32);
            // Copies the letter that the line above has just raised, so the order of the two
            // matters. Capitals land on the odd indexes: "select" becomes "sElEcT".
            if (i % 2 == 1) mixed[i] = upper[i];
        }
        for (const auto& form : {std::u16string(k.text), upper, mixed}) {
            const auto lexed = lex(form);
            ASSERT_EQ(lexed.tokens.size(), 1u) << s8(form);
            EXPECT_EQ(lexed.tokens[0]->GetType(), k.type) << s8(form);
            // Matching ignores the letter case, but the token must not be normalised: its text is
            // the source text.
            EXPECT_EQ(lexed.text(0), s8(form)) << "the text as written";
        }
        // Quoting takes the keyword's meaning away, and the kind of quote decides the type:
        // backquotes give a STRINGLITERAL, brackets an ID.
        std::u16string quoted = u"`";
        quoted += k.text;
        quoted += u"`";
        EXPECT_EQ(lex(quoted).visible(), V{STRINGLITERAL});
        std::u16string bracketed = u"[";
        bracketed += k.text;
        bracketed += u"]";
        EXPECT_EQ(lex(bracketed).visible(), V{ID});
    }
}

TEST(SqlLexer, TextsChannelsAndPositions) {
    const auto lexed = lex(u"SELECT a,\r\n  'it''s' -- note\r\n/* x ** y */[b c]");
    const std::vector<std::tuple<int, std::string, int, int, int>> expected = {
        // type, text, channel, line, position
        {T_SELECT, "SELECT", 0, 1, 0},
        {SPACE, " ", 99, 1, 6},
        {ID, "a", 0, 1, 7},
        {COMMA, ",", 0, 1, 8},
        {SPACE, "\r\n  ", 99, 1, 9},
        {STRINGLITERAL, "'it''s'", 0, 2, 2},
        {SPACE, " ", 99, 2, 9},
        {SL_COMMENT, "-- note\r", 99, 2, 10},
        {SPACE, "\n", 99, 2, 18},
        {ML_COMMENT, "/* x ** y */", 99, 3, 0},
        {ID, "[b c]", 0, 3, 12},
    };
    // Fatal, because the loop below indexes the tokens by the size of the expected list.
    ASSERT_EQ(lexed.tokens.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [type, text, channel, line, pos] = expected[i];
        const auto& t = lexed.tokens[i];
        EXPECT_EQ(t->GetType(), type) << i;
        EXPECT_EQ(lexed.text(i), text) << i;
        EXPECT_EQ(t->GetChannel(), channel) << i;
        EXPECT_EQ(t->GetLine(), line) << i;
        EXPECT_EQ(t->getCharPositionInLine(), pos) << i;
    }
    // Start and stop are offsets into the whole text, both inclusive. The string follows nine
    // characters, a two-character line break and two blanks, so it starts at 13; its seven
    // characters end at 19.
    auto first = recognizer::ref_cast<recognizer::TAntlrCommonToken>(lexed.tokens[5]);
    EXPECT_EQ(first->getStart(), 13);
    EXPECT_EQ(first->getStop(), 19);
    EXPECT_TRUE(lexed.errors.empty());
}

TEST(SqlLexer, Comments) {
    struct Case {
        std::u16string text;
        V types; // every channel
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {u"-- c\r\nx", {SL_COMMENT, SPACE, ID}, {"-- c\r", "\n", "x"}},
        {u"-- c\nx", {SL_COMMENT, ID}, {"-- c\n", "x"}},
        {u"-- at the end", {SL_COMMENT}, {"-- at the end"}},
        {u"--", {SL_COMMENT}, {"--"}},
        {u"/***/", {ML_COMMENT}, {"/***/"}},
        {u"/* a ** b */x", {ML_COMMENT, ID}, {"/* a ** b */", "x"}},
        {u"/* /* */ */", {ML_COMMENT, SPACE, STAR, SLASH}, {"/* /* */", " ", "*", "/"}},
        {u"x /* open", {ID, SPACE, ML_COMMENT}, {"x", " ", "/* open"}}, // runs to the end
        {u"/*", {ML_COMMENT}, {"/*"}},
        {u"a-b/c", {ID, MINUS, ID, SLASH, ID}, {"a", "-", "b", "/", "c"}},
    };
    for (const auto& c : cases) {
        const auto lexed = lex(c.text);
        EXPECT_EQ(lexed.types(), c.types) << s8(c.text);
        // Bounded by both sizes, since a mismatch of the types above does not stop the test.
        for (std::size_t i = 0; i < c.texts.size() && i < lexed.tokens.size(); ++i)
            EXPECT_EQ(lexed.text(i), c.texts[i]) << s8(c.text);
        EXPECT_TRUE(lexed.errors.empty()) << s8(c.text);
    }
}

TEST(SqlLexer, ErrorsAreRecordedAtTheirCharacter) {
    struct Case {
        const char* name;
        std::u16string text;
        V types; // every channel
        std::string message;
        int index;      // the character the error names
        int tokenStart; // where the dropped stretch began
    };
    // The character an error names need not be where the dropped stretch ends. "1abc b" names the
    // "a" at 1 but loses all of "1abc"; "1e+x" names the "x" at 3 and still returns it as an ID.
    // At the end of the text the index equals the length, as 7 for "a 'open". The NUL row gives
    // explicit lengths, because a plain literal would be cut at the NUL.
    const Case cases[] = {
        {"number sign between tokens",
         u"a # b",
         {ID, SPACE, SPACE, ID},
         "required (...)+ loop did not match anything at character  ",
         3,
         2},
        {"number sign and a digit",
         u"#1 b",
         {SPACE, ID},
         "required (...)+ loop did not match anything at character #",
         0,
         0},
        {"parameter number 0",
         u"?0 b",
         {SPACE, ID},
         "required (...)+ loop did not match anything at character 0",
         1,
         0},
        {"parameter number past 999",
         u"?1000 b",
         {SPACE, ID},
         "required (...)+ loop did not match anything at character 1",
         1,
         0},
        {"parameter suffix without its parenthesis",
         u"$a(1 )",
         {SPACE, RP},
         "required (...)+ loop did not match anything at character (",
         2,
         0},
        {"number running into a name",
         u"1abc b",
         {SPACE, ID},
         "required (...)+ loop did not match anything at character a",
         1,
         0},
        {"fraction running into a name",
         u".5x",
         {},
         "required (...)+ loop did not match anything at character x",
         2,
         0},
        {"exponent running into a name",
         u"1e5x",
         {},
         "required (...)+ loop did not match anything at character x",
         3,
         0},
        {"odd blob",
         u"x'abc' y",
         {SPACE, ID},
         "required (...)+ loop did not match anything at character '",
         5,
         0},
        {"backslash", u"a\\b", {ID, ID}, "no viable alternative at character \\", 1, 1},
        {"bang without equals consumes the next character",
         u"DELETE FROM t WHERE a !1",
         {T_DELETE, SPACE, T_FROM, SPACE, ID, SPACE, T_WHERE, SPACE, ID, SPACE},
         "mismatched character 1 expecting =",
         23,
         22},
        {"unterminated string", u"a 'open", {ID, SPACE}, "mismatched character <EOF> expecting '", 7, 2},
        {"unterminated bracket", u"[open", {}, "mismatched character <EOF> expecting ]", 5, 0},
        {"blob with a wrong digit",
         u"x'0G' y",
         {SPACE, ID},
         "required (...)+ loop did not match anything at character G",
         3,
         0},
        {"exponent without digits",
         u"1e+x",
         {ID},
         "required (...)+ loop did not match anything at character x",
         3,
         0},
        {"hexadecimal prefix without digits",
         u"0xg",
         {ID},
         "required (...)+ loop did not match anything at character g",
         2,
         0},
        {"dollar alone",
         u"$ x",
         {SPACE, ID},
         "required (...)+ loop did not match anything at character  ",
         1,
         0},
        {"NUL",
         std::u16string(u"a\0b", 3),
         {ID, ID},
         std::string("no viable alternative at character \0", 36),
         1,
         1},
        {"U+FFFF starts nothing", u"\uffffa", {ID}, "no viable alternative at character \xef\xbf\xbf", 0, 0},
        {"vertical tab is no blank", u"a\vb", {ID, ID}, "no viable alternative at character \v", 1, 1},
    };
    for (const auto& c : cases) {
        const auto lexed = lex(c.text);
        EXPECT_EQ(lexed.types(), c.types) << c.name;
        // Exactly one error per bad stretch, however many characters it drops. Fatal, because
        // errors[0] is read next.
        ASSERT_EQ(lexed.errors.size(), 1u) << c.name;
        EXPECT_EQ(s8(lexed.errors[0].message), c.message) << c.name;
        EXPECT_EQ(lexed.errors[0].index, c.index) << c.name;
        EXPECT_EQ(lexed.errors[0].tokenStartIndex, c.tokenStart) << c.name;
    }
}

TEST(SqlLexer, ErrorPositionsCountLines) {
    const auto lexed = lex(u"SELECT 1;\n  SELECT \\;\r\n\\");
    ASSERT_EQ(lexed.errors.size(), 2u);
    EXPECT_EQ(lexed.errors[0].line, 2);
    EXPECT_EQ(lexed.errors[0].charPositionInLine, 9);
    EXPECT_EQ(lexed.errors[1].line, 3);
    EXPECT_EQ(lexed.errors[1].charPositionInLine, 0);
}

TEST(SqlLexer, FeedsATokenStreamWithHiddenBlanks) {
    auto lexer = make<TSqliteLexer>(make<recognizer::TAntlrStringStream>(u"select a /* c */ from t;"));
    // LA() counts visible tokens only, whereas size() includes the hidden ones: five visible
    // tokens plus four blanks and a comment make 10. EOF is the sixth lookahead and is not part of
    // that size.
    auto tokens = make<recognizer::TAntlrCommonTokenStream>(lexer);
    EXPECT_EQ(tokens->LA(1), T_SELECT);
    EXPECT_EQ(tokens->LA(2), ID);
    EXPECT_EQ(tokens->LA(3), T_FROM);
    EXPECT_EQ(tokens->LA(5), SEMI);
    EXPECT_EQ(tokens->LA(6), recognizer::kEOF);
    EXPECT_EQ(tokens->size(), 10);
    EXPECT_EQ(s8(tokens->toString()), "select a /* c */ from t;");
    EXPECT_EQ(s8(lexer->getGrammarFileName()), "Sqlite.g");
}

// Every code unit as the first character: the alternative the lexer's automaton
// predicts is the one its first-character table names.
TEST(SqlLexer, PredictionByFirstCharacter) {
    // Returns the number of the alternative for a character and the one after it, or 0 if no token
    // can start there. The second character matters only after "-", "/", "<", ">", "|" and "x" in
    // either case.
    auto expected = [](int c, int next) -> int {
        switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0C:
        case 0x0D:
        case ' ':
            return 1;
        case '-':
            return next == '-' ? 2 : 3;
        case '(':
            return 4;
        case ')':
            return 5;
        case ';':
            return 6;
        case '+':
            return 7;
        case '*':
            return 8;
        case '/':
            return next == '*' ? 9 : 10;
        case '%':
            return 11;
        case '=':
            return 12;
        case '<':
            return next == '=' ? 13 : next == '>' ? 14 : next == '<' ? 15 : 16;
        case '>':
            return next == '=' ? 17 : next == '>' ? 18 : 19;
        case '!':
            // Chosen whatever follows. A missing "=" comes to light only when the rule itself
            // runs, as the case "a !1" above shows.
            return 20;
        case '|':
            return next == '|' ? 21 : 22;
        case ',':
            return 23;
        case '&':
            return 24;
        case '~':
            return 25;
        case '`':
            return 26;
        case '\'':
            return 27;
        case '"':
            return 28;
        case '[':
            return 30;
        case '?':
            return 31;
        case '#':
        case '$':
        case ':':
        case '@':
            return 32;
        case 'X':
        case 'x':
            // The quote alone decides for a blob; its digits are not looked at yet, so x'0G' is
            // predicted as 33 and fails later inside the rule.
            return next == '\'' ? 33 : 34;
        default:
            break;
        }
        // A dot lands here even when no digit follows, so this alternative also yields the DOT of
        // "t.c".
        if (c == '.' || (c >= '0' && c <= '9')) return 29;
        // The range stops at 0xFFFE, so U+FFFF starts nothing. Surrogates lie inside it and count
        // as name characters one code unit at a time.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0x80 && c <= 0xFFFE))
            return 34;
        return 0; // starts no token
    };
    // The automaton needs a lexer to be built; the characters it predicts on come from the stream
    // passed to predict().
    auto lexer = make<TSqliteLexer>(make<recognizer::TAntlrStringStream>(u""));
    TAntlrDFA28 dfa(lexer.get());
    // The second characters that the table above tells apart, with 'a' standing for the others.
    const int seconds[] = {'-', '*', '=', '>', '<', '|', '\'', 'a'};
    for (int c = 0; c <= 0xFFFF; ++c) {
        for (int next : seconds) {
            // From 0x100 on no second character changes the answer, so one is enough. That makes
            // 256 * 8 + 65280 = 67328 predictions instead of 524288.
            if (c >= 0x100 && next != 'a') continue;
            const std::u16string text{static_cast<char16_t>(c), static_cast<char16_t>(next)};
            auto in = make<recognizer::TAntlrStringStream>(text);
            const int want = expected(c, next);
            if (want == 0) {
                EXPECT_THROW(dfa.predict(in.get()), recognizer::ENoViableAltException) << c;
            } else {
                ASSERT_EQ(dfa.predict(in.get()), want) << "character " << c << " then " << next;
            }
            // Prediction only looks ahead: the stream must be back at its start, after an
            // exception too, because the chosen rule matches from the first character.
            ASSERT_EQ(in->index(), 0);
        }
    }
}

TEST(SqlLexer, ChinookScriptLexesCompletely) {
    REQUIRE_FIXTURE(script, "Chinook_Sqlite.sql");
    const std::u16string text = recognizer::Utf8ToUtf16(testsupport::ReadFile(script));
    ASSERT_FALSE(text.empty());
    const auto lexed = lex(text);
    EXPECT_TRUE(lexed.errors.empty()) << s8(lexed.errors.empty() ? u"" : lexed.errors[0].message);
    std::u16string rebuilt;
    std::size_t keywords = 0, strings = 0;
    for (const auto& t : lexed.tokens) {
        // Hidden tokens are joined in as well; without the blanks and comments the text could not
        // be rebuilt.
        rebuilt += t->getText();
        keywords += IsKeyword(t->GetType());
        strings += t->GetType() == STRINGLITERAL;
    }
    // Compares a bool so that a failure does not print the whole script twice.
    EXPECT_EQ(rebuilt == text, true) << "every character is in a token";
    // Lower bounds rather than exact counts: they show that the script was really split into
    // keywords and strings.
    EXPECT_GT(keywords, 1000u);
    EXPECT_GT(strings, 5000u);
}

// Random texts of code units the lexer finds hard: the scan ends, every token
// is the text it covers, and what is not in a token was reported.
TEST(SqlLexer, RandomTextsNeitherCrashNorHang) {
#if defined(__SANITIZE_ADDRESS__)
    const int count = 100000; // the sanitizer build runs a tenth of them
#else
    const int count = 1000000;
#endif
    // Characters that open, close or continue tokens, along with NUL, lone surrogates and the two
    // code units on either side of the last valid name character.
    static const char16_t alphabet[] = {
        0x0000, 0xD800, 0xDFFF, 0xFFFF, 0xFFFE, u'\'', u'"', u'`',   u'[',  u']',   u'-', u'/', u'*', u'!',
        u'=',   u'<',   u'>',   u'|',   u'.',   u'0',  u'9', u'e',   u'x',  u'X',   u'$', u':', u'@', u'?',
        u'#',   u'\\',  u' ',   u'\r',  u'\n',  u'a',  u'_', 0x00E9, u'\v', 0x007F, u';', u'(', u')', u'+'};
    // A fixed seed, so a failure can be repeated and the text number in its message finds the same
    // text again.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> length(0, 10);
    // The distribution includes both of its ends, hence the minus one.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(alphabet)) - 1);
    std::uniform_int_distribution<int> any(0, 0xFFFF);
    // One lexer serves all the texts, so the loop also tests that setCharStream() leaves nothing
    // of the previous text behind.
    auto lexer = make<TSqliteLexer>(make<recognizer::TAntlrStringStream>(u""));
    std::size_t tokens = 0, errors = 0;
    for (int i = 0; i < count; ++i) {
        // Zero to ten characters; the empty text must give EOF at once.
        std::u16string text(static_cast<std::size_t>(length(random)), u' ');
        for (auto& ch : text)
            ch = (random() & 7) == 0 ? static_cast<char16_t>(any(random)) : alphabet[pick(random)];
        lexer->setCharStream(make<recognizer::TAntlrStringStream>(text));
        std::size_t covered = 0;
        std::size_t n = 0;
        for (;; ++n) {
            auto t = lexer->nextToken();
            if (t->GetType() == recognizer::kEOF) break;
            // Turns an endless stream of tokens into a failure; n is the number of tokens before
            // this one.
            ASSERT_LE(n, text.size()) << "more tokens than characters in text " << i;
            auto common = recognizer::ref_cast<recognizer::TAntlrCommonToken>(t);
            const std::u16string& tokenText = t->getText();
            // Cuts the source at the token's start with the length of the token's own text, so a
            // wrong start or an altered text both fail.
            ASSERT_EQ(tokenText, text.substr(static_cast<std::size_t>(common->getStart()), tokenText.size()));
            // An empty token would cover nothing and could be returned again and again at the same
            // place.
            ASSERT_FALSE(tokenText.empty());
            covered += tokenText.size();
        }
        const std::size_t newErrors = lexer->getLexicalErrors().size();
        // Tokens that cover less than the text mean that something was dropped, for which at least
        // one error is required. The number of errors is not compared with the number of dropped
        // stretches.
        if (covered < text.size()) {
            ASSERT_GT(newErrors, 0u) << "characters dropped without an error in text " << i;
        }
        tokens += n;
        errors += newErrors;
    }
    // More than one token per text on average, so the checks inside the loop cannot have passed
    // for lack of tokens.
    EXPECT_GT(tokens, static_cast<std::size_t>(count));
    EXPECT_GT(errors, 0u);
}

} // namespace
