// The last token of a text: what the SQL editor's completion asks to tell
// whether the caret stands inside a comment or a string.
#include "parser/lasttoken.h"
#include "parser/vocabulary.h"

#include <gtest/gtest.h>

using namespace sqlparse;

namespace {

std::string s8(const std::u16string& s) {
    return recognizer::Utf16ToUtf8(s);
}

TEST(LastTokenKind, OfText) {
    struct Case {
        std::u16string text;
        int type;
    };
    const Case cases[] = {
        {u"", -1},
        {u"select ", SPACE},
        {u"select", T_SELECT},
        {u"select -- note", SL_COMMENT},
        {u"select 1 /* open", ML_COMMENT}, // a comment left open runs to the end
        {u"select /* a */", ML_COMMENT},
        {u"select 'abc'", STRINGLITERAL},
        {u"select \"a b\"", STRINGLITERAL},
        {u"select `a`", STRINGLITERAL},
        {u"select [a b]", ID},
        {u"select 1 #", SPACE},     // "#" starts no token: the scan ends before it
        {u"select 1 # 'a'", SPACE}, // nothing after the first error counts
        {u"-- only a comment", SL_COMMENT},
        {u"select '日本語'", STRINGLITERAL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetLastTokenKind(c.text), c.type) << s8(c.text);
}

// The three probes of the editor: the text before the caret; that text with
// "*/"; that text with a backquote, an apostrophe and a double quote.
TEST(LastTokenKind, CaretProbes) {
    const std::u16string closers = u"`'\"";
    struct Case {
        std::u16string before;
        bool inLineComment, inBlockComment, inString;
    };
    const Case cases[] = {
        {u"select ab", false, false, false},         {u"select a -- ab", true, false, false},
        {u"select a /* ab", false, true, false},     {u"select a /* x */ ab", false, false, false},
        {u"select 'ab", false, false, true},         {u"select \"ab", false, false, true},
        {u"select `ab", false, false, true},         {u"select 'x' ab", false, false, false},
        {u"select 'it''s ab", false, false, true},   {u"select a\n-- c\nfrom ab", false, false, false},
        {u"select '--' || ab", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetLastTokenKind(c.before) == SL_COMMENT, c.inLineComment) << s8(c.before);
        EXPECT_EQ(GetLastTokenKind(c.before + u"*/") == ML_COMMENT, c.inBlockComment) << s8(c.before);
        EXPECT_EQ(GetLastTokenKind(c.before + closers) == STRINGLITERAL, c.inString) << s8(c.before);
    }
}

} // namespace
