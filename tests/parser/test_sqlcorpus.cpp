// The parser against the engine: the corpus comparison on a small script.
#include "corpus.h"

#include <gtest/gtest.h>

using sqlcorpus::TComparison;

namespace {

TComparison compare(const std::u16string& text) {
    TComparison c;
    std::string error;
    EXPECT_TRUE(sqlcorpus::Compare(text, c, error)) << error;
    return c;
}

TEST(SqlCorpus, ReportGroupsTheDifferencesByCause) {
    const std::u16string text = u"CREATE TABLE t (a);\n"
                                u"INSERT INTO t DEFAULT VALUES;\n" // no such table: accepted syntax
                                u"CREATE INDEX i ON t (a + 1);\n"
                                u"CREATE VIRTUAL TABLE v USING m(x) garbage;\n"
                                u"VACUUM x y;\n" // refused by both
                                u"CREATE INDEX j ON t (b - 1);\n"
                                u"# ;\n";
    const TComparison c = compare(text);
    EXPECT_EQ(sqlcorpus::Report("small.sql", text, c),
              "corpus small.sql: 6 statements, 3 with syntax errors; the engine ends 6 statements\n"
              "\n"
              "refused by the parser, accepted by the engine: mismatched input + expecting \"RP\" (1)\n"
              "  line 3: CREATE INDEX i ON t (a + 1)\n"
              "\n"
              "refused by the parser, accepted by the engine: mismatched input - expecting \"RP\" (1)\n"
              "  line 6: CREATE INDEX j ON t (b - 1)\n"
              "\n"
              "accepted by the parser, refused by the engine: near \"garbage\": syntax error (1)\n"
              "  line 4: CREATE VIRTUAL TABLE v USING m(x) garbage\n"
              "\n"
              "syntax errors outside statements: 1\n");
    ASSERT_EQ(c.statements.size(), 6u);
    EXPECT_EQ(c.statements[1].engineMessage, "no such table: t");
    EXPECT_TRUE(c.statements[1].engineAccepts);
    EXPECT_FALSE(c.statements[4].engineAccepts);
}

TEST(SqlCorpus, SyntaxMessagesOfTheEngine) {
    const struct {
        const char* message;
        bool syntax;
    } cases[] = {
        {"near \"x\": syntax error", true},   {"incomplete input", true},
        {"unrecognized token: \"'a\"", true}, {"no such table: t", false},
        {"no such module: fts9", false},      {"unknown database aux", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sqlcorpus::IsSyntaxMessage(c.message), c.syntax) << c.message;
}

} // namespace
