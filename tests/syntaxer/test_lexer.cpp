// The lexer on its own: token types, texts and positions, the filter mode
// that drops what it cannot read, and the vocabulary tables.
#include "syntaxer/lexer.h"
#include "syntaxer/rewriteengine.h"
#include "syntaxer/tokens.h"
#include "syntaxer/tokensets.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace syntaxer;

namespace {

// Feeds short SQL texts to SqlLexer and compares the result with tokens written out by hand, where
// a bare number is a token type. Tests of token content go through lex, which collects tokens up
// to T_EOF, or through significant, which drops white space and positions so that a case reads as
// a plain list. The fault and relexing tests step the lexer with nextRaw and then read what it
// recorded. The last tests cover RewriteEngine's token indexes and the vocabulary tables.
struct Tok {
    int type;
    std::string text;
    int line;
    int column;
    // Member-wise equality, so a token with the right type and text but the wrong line or column
    // still makes a vector comparison fail.
    bool operator==(const Tok&) const = default;
};

// Found by argument-dependent lookup when gtest prints a failed comparison; without it a Tok would
// show as raw bytes.
std::ostream& operator<<(std::ostream& out, const Tok& t) {
    return out << "{" << t.type << ", \"" << t.text << "\", " << t.line << ":" << t.column << "}";
}

// Collects tokens until T_EOF, which is not stored, so a text without tokens gives an empty
// vector. Callers that use back() must therefore pass a text that yields at least one token.
std::vector<Tok> lex(const std::string& text, bool keepComments = false) {
    SqlLexer lexer(text);
    lexer.keepComments = keepComments;
    std::vector<Tok> tokens;
    for (;;) {
        antlr::RefToken t = lexer.nextToken();
        if (t->getType() == T_EOF) break;
        tokens.push_back({t->getType(), t->getText(), t->getLine(), t->getColumn()});
    }
    return tokens;
}

// Types and texts only, white space left out.
std::vector<std::pair<int, std::string>> significant(const std::string& text) {
    std::vector<std::pair<int, std::string>> out;
    for (const Tok& t : lex(text))
        if (t.type != T_SPACE && t.type != T_NEW_LINE) out.emplace_back(t.type, t.text);
    return out;
}

using Pairs = std::vector<std::pair<int, std::string>>;

// One text and the significant tokens it must give, in order. A dropped character has no entry of
// its own and shows only as a gap, as in a!b, which expects just a and b.
struct TypeCase {
    const char* name;
    std::string text;
    Pairs expected;
};

// Several cases follow from a failed token being given up one character at a time. In 12abc the
// number fails at 1 and again at 2, and abc is left; 0xg loses its 0 and leaves xg; 1e+ leaves e
// and then the operator +. In x'0A1' the digits are odd in number, so the x goes and the rest is
// read as a string, while the empty X'' is still a blob.
const TypeCase kTypeCases[] = {
    TypeCase{"keyword-upper", "SELECT", {{220, "SELECT"}}},
    TypeCase{"keyword-mixed-case", "sElEcT Select", {{220, "sElEcT"}, {220, "Select"}}},
    TypeCase{"keyword-in-brackets-is-id", "[select]", {{T_ID, "[select]"}}},
    TypeCase{"keyword-in-quotes-is-string", "'select'", {{T_STRING, "'select'"}}},
    TypeCase{"not-equal-both-spellings",
             "a<>b a!=b",
             {{T_ID, "a"}, {269, "<>"}, {T_ID, "b"}, {T_ID, "a"}, {269, "!="}, {T_ID, "b"}}},
    TypeCase{"double-equals", "a==b", {{T_ID, "a"}, {306, "=="}, {T_ID, "b"}}},
    TypeCase{"lone-bang-dropped", "a!b", {{T_ID, "a"}, {T_ID, "b"}}},
    TypeCase{"integer", "12", {{270, "12"}}},
    TypeCase{"floats",
             "12.5 12. .5 1e10 1.5E-3",
             {{271, "12.5"}, {271, "12."}, {271, ".5"}, {271, "1e10"}, {271, "1.5E-3"}}},
    TypeCase{"lone-dot", ".", {{272, "."}}},
    TypeCase{"hex-numbers", "0x1F 0Xa 0xg", {{270, "0x1F"}, {270, "0Xa"}, {T_ID, "xg"}}},
    TypeCase{"number-running-into-a-name", "12abc 1.5$", {{T_ID, "abc"}}},
    TypeCase{"exponent-without-digits", "1e", {{T_ID, "e"}}},
    TypeCase{"exponent-sign-without-digits", "1e+", {{T_ID, "e"}, {301, "+"}}},
    TypeCase{"blob-odd-digits", "x'0A1'", {{T_STRING, "'0A1'"}}},
    TypeCase{"blob-upper", "X'ff'", {{327, "X'ff'"}}},
    TypeCase{"blob-without-digits", "X''", {{327, "X''"}}},
    TypeCase{"numbered-parameters", "? ?12", {{273, "?"}, {273, "?12"}}},
    TypeCase{"named-parameters", ":abc @x1 :$a", {{273, ":abc"}, {273, "@x1"}, {273, ":$a"}}},
    TypeCase{"tcl-parameters",
             "$a(b) #x :a::b(c) $x(y z)",
             {{273, "$a(b)"},
              {273, "#x"},
              {273, ":a::b(c)"},
              {T_ID, "x"},
              {298, "("},
              {T_ID, "y"},
              {T_ID, "z"},
              {299, ")"}}},
    TypeCase{"lone-colon-dropped", ": a", {{T_ID, "a"}}},
    TypeCase{"doubled-quote", "'it''s'", {{T_STRING, "'it''s'"}}},
    TypeCase{
        "all-three-quotes", "\"a\" `b` 'c'", {{T_STRING, "\"a\""}, {T_STRING, "`b`"}, {T_STRING, "'c'"}}},
    TypeCase{"unterminated-quote-relexed", "'abc def", {{T_ID, "abc"}, {T_ID, "def"}}},
    TypeCase{"line-comment-skipped", "a -- note\nb", {{T_ID, "a"}, {T_ID, "b"}}},
    TypeCase{"block-comment-skipped", "a /* x */ b", {{T_ID, "a"}, {T_ID, "b"}}},
    TypeCase{"unclosed-block-comment-runs-to-the-end", "a /* b\nc", {{T_ID, "a"}}},
    TypeCase{"skipped-characters", "$ # ^ { } ] \\ \v a", {{T_ID, "a"}}},
    TypeCase{"operators",
             "% & ( ) * + , ; ~ - / < > | || << >> <= >=",
             {{305, "%"},
              {318, "&"},
              {298, "("},
              {299, ")"},
              {302, "*"},
              {301, "+"},
              {317, ","},
              {300, ";"},
              {319, "~"},
              {297, "-"},
              {304, "/"},
              {310, "<"},
              {313, ">"},
              {316, "|"},
              {315, "||"},
              {309, "<<"},
              {312, ">>"},
              {307, "<="},
              {311, ">="}}},
    TypeCase{"identifier-with-dollar-and-digits", "a$1_b", {{T_ID, "a$1_b"}}},
    TypeCase{"non-ascii-never-keyword", "sélect", {{T_ID, "sélect"}}},
    TypeCase{"emoji-inside-identifier", "a😀b", {{T_ID, "a😀b"}}},
    TypeCase{"emoji-inside-string", "'😀'", {{T_STRING, "'😀'"}}},
    TypeCase{"invalid-byte-kept-inside-string", "'a\x80z'", {{T_STRING, "'a\x80z'"}}},
    TypeCase{"invalid-byte-skipped-at-top", "a \xff b", {{T_ID, "a"}, {T_ID, "b"}}},
    TypeCase{"truncated-sequence-never-a-quote", "\xc3' x", {{T_ID, "x"}}}};

TEST(Lexer, GivesTheTokens) {
    for (const TypeCase& c : kTypeCases) {
        // Names the case in a failure message, since all cases share one test and EXPECT_EQ lets
        // the loop go on.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(significant(c.text), c.expected);
    }
}

// Columns start at 1. In the last text the two CJK letters take columns 1 and 2, the space 3, the
// emoji 4 and 5, the next space 6, so z is at 7; counted in bytes it would be at 17.
TEST(Lexer, CountsColumnsInCodePoints) {
    // a TAB b: the tab is one column.
    EXPECT_EQ(lex("a\tb"), (std::vector<Tok>{{T_ID, "a", 1, 1}, {T_SPACE, "\t", 1, 2}, {T_ID, "b", 1, 3}}));
    // CR is a blank of its own; only LF ends a line.
    EXPECT_EQ(lex("a\r\nb"),
              (std::vector<Tok>{
                  {T_ID, "a", 1, 1}, {T_SPACE, "\r", 1, 2}, {T_NEW_LINE, "\n", 1, 3}, {T_ID, "b", 2, 1}}));
    // An accented letter is one column and two bytes.
    EXPECT_EQ(lex("é x"), (std::vector<Tok>{{T_ID, "é", 1, 1}, {T_SPACE, " ", 1, 2}, {T_ID, "x", 1, 3}}));
    // CJK (three bytes) and emoji (four bytes) are one column each.
    EXPECT_EQ(lex("中文 😀😀 z").back(), (Tok{T_ID, "z", 1, 7}));
}

TEST(Lexer, LineEndsInsideTokens) {
    EXPECT_EQ(lex("[a\nb] c").back(), (Tok{T_ID, "c", 2, 4}));
    EXPECT_EQ(lex("'a\nb' c").back(), (Tok{T_ID, "c", 2, 4}));
    EXPECT_EQ(lex("/* a\n */ c").back(), (Tok{T_ID, "c", 2, 5}));
}

TEST(Lexer, RestoresThePositionAfterAFailedToken) {
    // The quote runs to the end and fails: the lexer goes back to it, so the
    // words after it keep their own lines and columns.
    EXPECT_EQ(lex("'ab\ncd"),
              (std::vector<Tok>{{T_ID, "ab", 1, 2}, {T_NEW_LINE, "\n", 1, 4}, {T_ID, "cd", 2, 1}}));
    EXPECT_EQ(lex("x [y\n z").back(), (Tok{T_ID, "z", 2, 2}));
}

TEST(Lexer, CommentsWhenKept) {
    EXPECT_EQ(lex("-- note\nb", true), (std::vector<Tok>{{T_COMMENT, "-- note\n", 1, 1}, {T_ID, "b", 2, 1}}));
    EXPECT_EQ(lex("a /* x */", true).back(), (Tok{T_COMMENT, "/* x */", 1, 3}));
    // At the end of the text a line comment is complete without a line feed.
    EXPECT_EQ(lex("a -- end", true).back(), (Tok{T_COMMENT, "-- end", 1, 3}));
}

// Reading past the end is allowed and gives T_EOF again. The flag is set by reading, not by
// construction, so it starts false even for an empty text.
TEST(Lexer, EndOfInputRepeats) {
    SqlLexer lexer("");
    EXPECT_FALSE(lexer.endOfInput);
    EXPECT_EQ(lexer.nextToken()->getType(), T_EOF);
    EXPECT_TRUE(lexer.endOfInput);
    EXPECT_EQ(lexer.nextToken()->getType(), T_EOF);
}

TEST(Lexer, RecordsWhatItDrops) {
    SqlLexer lexer("a ^ 'b\n!");
    // Faults pile up while the lexer advances, so the text is read to its end before they are
    // looked at.
    while (lexer.nextRaw().type != T_EOF) {
    }
    ASSERT_EQ(lexer.faults().size(), 3u);
    EXPECT_EQ(lexer.faults()[0].kind, LexFaultKind::UnexpectedChar);
    EXPECT_EQ(lexer.faults()[0].column, 3);
    EXPECT_EQ(lexer.faults()[1].kind, LexFaultKind::UnterminatedString);
    EXPECT_EQ(lexer.faults()[1].column, 5);
    EXPECT_EQ(lexer.faults()[2].kind, LexFaultKind::LoneBang);
    EXPECT_EQ(lexer.faults()[2].line, 2);
    EXPECT_EQ(lexFaultMessage(lexer.faults()[0]), "unexpected char: '^'");
}

// Failed tokens are lexed again from their second character; remembered
// failures keep the work proportional to the text.
TEST(Lexer, RelexingStaysLinear) {
    // Large enough to tell the growth rates apart: rescanning 20,000 brackets to the end from each
    // one would examine about 200 million characters, against a limit of 80,000.
    const std::size_t n = 20000;
    // Each text makes many starting points run towards the same failure, such as an unclosed
    // bracket, comment or quote, or digits that end in an exponent without digits.
    const std::vector<std::string> texts = {
        std::string(n, '['),
        [&] {
            std::string s;
            while (s.size() < n)
                s += "/*";
            return s;
        }(),
        std::string(n, '1').append("e"),
        std::string(".").append(n, '1').append("e+"),
        std::string(n, '\'').append("'"),
        [&] {
            std::string s;
            while (s.size() < n)
                s += "x'";
            return s;
        }(),
        std::string("x'").append(n, 'a'),
        [&] {
            std::string s;
            while (s.size() < n)
                s += "'a";
            return s;
        }(),
    };
    for (const std::string& text : texts) {
        SqlLexer lexer(text);
        while (lexer.nextRaw().type != T_EOF) {
        }
        // Compares the lexer's own count instead of elapsed time, so the result does not depend on
        // the speed of the machine. Only the first ten characters are printed, enough to tell the
        // texts apart.
        EXPECT_LE(lexer.examined(), 4 * text.size()) << text.substr(0, 10);
    }
}

TEST(TokenList, ReleasedEntriesKeepTheIndexesOfTheRest) {
    const std::string text = "select a; select b, c from t; select d";
    SqlLexer lexer(text);
    RewriteEngine engine(lexer);
    std::size_t count = 0;
    // Tokens are drawn through the engine so that it holds them all. White space counts as tokens
    // here, which gives 20 entries; T_EOF is not counted.
    while (engine.nextToken()->getType() != T_EOF)
        ++count;
    // Each entry's text is saved before anything is released, as the reference for the checks
    // below.
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count; ++i)
        texts.push_back(engine.originalText(i, i + 1));
    EXPECT_EQ(engine.originalText(0, count), text);
    // The bounds only grow, because released entries do not come back. Index 4 is the space after
    // the first semicolon, 5 the second select and 19 the final d.
    for (std::size_t from : {1u, 4u, 5u, 18u, 19u}) {
        engine.releaseBefore(from);
        std::string rest;
        for (std::size_t i = from; i < count; ++i) {
            EXPECT_EQ(engine.originalText(i, i + 1), texts[i]) << from << " " << i;
            rest += texts[i];
        }
        // An end beyond the last token, here 25 for 20 tokens, must be cut off at the last one.
        EXPECT_EQ(engine.originalText(from, count + 5), rest);
    }
}

TEST(Vocabulary, KeywordTable) {
    const char* const* names = tokenNames();
    std::set<int> keywordTypes;
    // Keywords are recognised by the double quote that opens their name; a number without a
    // keyword, such as 42, has a name like <42> and is passed over.
    for (int t = 30; t <= 267; ++t)
        if (names[t][0] == '"') keywordTypes.insert(t);
    EXPECT_EQ(keywordTypes.size(), 124u);
    EXPECT_STREQ(names[220], "\"select\"");
    EXPECT_STREQ(names[41], "\"action\"");
    EXPECT_STREQ(names[174], "\"no\"");
    EXPECT_STREQ(names[267], "\"recursive\"");
    EXPECT_STREQ(names[42], "<42>");
    // Every keyword is found again by its own spelling, in any case.
    for (int t : keywordTypes) {
        // Skips the opening quote and leaves out both from the length: the eight characters of the
        // quoted name of 220 give the six of select.
        std::string word(names[t] + 1, std::strlen(names[t]) - 2);
        EXPECT_EQ(keywordType(word), t) << word;
        for (char& c : word)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(keywordType(word), t) << word;
    }
    // A mere prefix of a keyword is an ordinary identifier.
    EXPECT_EQ(keywordType("selec"), T_ID);
}

TEST(Vocabulary, TokenNameTable) {
    const char* const* names = tokenNames();
    EXPECT_STREQ(names[0], "<0>");
    EXPECT_STREQ(names[1], "EOF");
    EXPECT_STREQ(names[3], "NULL_TREE_LOOKAHEAD");
    EXPECT_STREQ(names[268], "COMMENT");
    EXPECT_STREQ(names[274], "ID");
    EXPECT_STREQ(names[277], "IFNOTEXISTS_DEF");
    EXPECT_STREQ(names[298], "(");
    EXPECT_STREQ(names[299], ")");
    EXPECT_STREQ(names[320], "string");
    EXPECT_STREQ(names[324], "identifier");
    EXPECT_STREQ(names[326], "variable");
    EXPECT_STREQ(names[330], "ANY");
}

// Sizes catch a member added to or lost from a set, but not one member exchanged for another.
TEST(Vocabulary, TokenSetSizes) {
    const TokenSets& s = tokenSets();
    struct Size {
        const char* name;
        const TokenSet& set;
        int size;
    };
    const Size sizes[] = {
        {"fallback", s.fallback, 60},
        {"name start", s.nameStart, 70},
        {"ids start", s.idsStart, 62},
        {"statement start", s.statementStart, 23},
        {"explainable", s.explainable, 22},
        {"expression start", s.exprStart, 82},
        {"pragma value start", s.pragmaValueStart, 76},
        {"conflict keywords", s.conflictKeywords, 5},
    };
    for (const Size& size : sizes)
        EXPECT_EQ(size.set.size(), size.size) << size.name;
}

} // namespace
