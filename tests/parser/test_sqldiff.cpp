// The instrument that compares Syntaxer and the parser with the engine: how
// it reads the engine's refusals, where it takes the engine's statement ends,
// and whether its grammar data matches the engine (every statement form it
// generates is one the engine takes, with a few tries each).
#include "differ.h"
#include "sqlgrammar.h"

#include "syntaxer/syntaxer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <type_traits>

using namespace sqldiff;

namespace {

TEngineJudge& engine() {
    static TEngineJudge judge(SchemaScript());
    return judge;
}

struct TVerdictCase {
    const char* sql;
    TVerdict verdict;
};

TEST(SqlDiff, EngineVerdictTellsSyntaxFromNamesAndFromWhatWasNeverRead) {
    const TVerdictCase cases[] = {
        {"SELECT a FROM t1", TVerdict::Accepts},
        // Refused after the whole statement was read: the syntax is valid.
        {"SELECT nosuch FROM t1", TVerdict::Accepts},
        {"SELECT nosuch(a) FROM nosuch", TVerdict::Accepts},
        {"INSERT INTO t1 VALUES (1, 2)", TVerdict::Accepts}, // 2 values for 3 columns
        {"SELECT FROM t1", TVerdict::Refuses},
        {"SELECT 1 +", TVerdict::Refuses},
        {"SELECT #", TVerdict::Refuses},
        // Refusals of the grammar's actions, whatever the schema holds.
        {"SELECT * FROM t1 ON 1", TVerdict::Refuses},
        {"SELECT * FROM t1 RIGHT JOIN t2", TVerdict::Refuses},
        {"SELECT 1 ORDER BY 1 UNION SELECT 2", TVerdict::Refuses},
        {"CREATE TABLE n(a) WITHOUT x", TVerdict::Refuses},
        {"SELECT ?1000", TVerdict::Refuses},
        // The engine stopped at a name before it read the rest: the syntax
        // after it was never checked.
        {"CREATE TABLE t1(a, b", TVerdict::Undecided},
        {"CREATE TRIGGER r AFTER INSERT ON nosuch BEGIN SELECT 1 +; END", TVerdict::Undecided},
        {"CREATE TABLE n(a, a, )", TVerdict::Undecided},
        // Finishing CREATE TABLE and CREATE VIEW reports a name or a parameter
        // over a refusal of the grammar on the last token: the message says
        // nothing of the syntax.
        {"CREATE TABLE n(a CHECK (nosuch)) WITHOUT x", TVerdict::Undecided},
        {"CREATE TABLE n AS SELECT * FROM nosuch", TVerdict::Undecided},
        {"CREATE VIEW n AS SELECT ?1 FROM t1 USING (a)", TVerdict::Undecided},
        {"EXPLAIN CREATE TEMP VIEW n AS SELECT ?1", TVerdict::Undecided},
        // ORDER BY before a compound operator is refused after the names.
        {"SELECT nosuch FROM t1 ORDER BY a UNION SELECT b FROM t1", TVerdict::Undecided},
        {"SELECT a FROM t1 WHERE a IN (SELECT 1 LIMIT 1 EXCEPT SELECT nosuch)", TVerdict::Undecided},
        {"SELECT a FROM t1 ORDER BY a INTERSECT SELECT b FROM t1", TVerdict::Refuses},
        {"SELECT (SELECT a FROM t1 ORDER BY 1) UNION SELECT nosuch", TVerdict::Accepts},
        // No grammar action runs on the last token of a table with columns only.
        {"CREATE TABLE n(a CHECK (nosuch), \"b)\" CHECK (')'))", TVerdict::Accepts},
        {"CREATE TABLE n(a CHECK (a)) WITHOUT x", TVerdict::Refuses},
    };
    for (const TVerdictCase& c : cases) {
        std::string message;
        EXPECT_EQ(engine().judge(c.sql, &message), c.verdict) << c.sql << " -> " << message;
    }
}

// Every judge reads the statement followed by a line break and ";", as the
// engine does: a statement cut short is refused by each, one that ends in a
// line comment is read whole by each.
TEST(SqlDiff, EveryJudgeReadsTheTextTheEngineReads) {
    if (!std::filesystem::exists(DefaultSyntaxerPath())) GTEST_SKIP() << "libsyntaxer.so is not built";
    const TSyntaxerJudge syntaxer(DefaultSyntaxerPath());
    struct TCase {
        const char* sql;
        bool accept;
    };
    for (const TCase& c : {TCase{"SELECT", false}, TCase{"SELECT 1 +", false}, TCase{"ANALYZE", true},
                           TCase{"SELECT 1 -- note", true}, TCase{"DELETE FROM t1 /* ; */", true}}) {
        std::string message;
        EXPECT_EQ(engine().judge(c.sql, &message) == TVerdict::Accepts, c.accept)
            << c.sql << " -> " << message;
        EXPECT_EQ(syntaxer.accepts(c.sql), c.accept) << c.sql;
        int count = 0;
        EXPECT_EQ(ParserAccepts(c.sql, nullptr, &count) && count == 1, c.accept) << c.sql;
    }
}

TEST(SqlDiff, EngineEndsStatementsWhereSqliteCompleteDoes) {
    const std::string script = "SELECT ';';\n"
                               "CREATE TRIGGER r AFTER INSERT ON t1 BEGIN SELECT 1; SELECT 2; END;\n"
                               "/* ; */ SELECT 3 -- ;\n"
                               ";";
    std::vector<std::size_t> want;
    want.push_back(script.find("';';") + 3);
    want.push_back(script.find("END;") + 3);
    want.push_back(script.size() - 1);
    EXPECT_EQ(engine().ends(script), want);
}

TEST(SqlDiff, SyntaxRefusalsAreTheGrammarsOnly) {
    EXPECT_TRUE(IsSyntaxRefusal("near \"FROM\": syntax error"));
    EXPECT_TRUE(IsSyntaxRefusal("incomplete input"));
    EXPECT_TRUE(IsSyntaxRefusal("unrecognized token: \"#\""));
    EXPECT_TRUE(IsSyntaxRefusal("a JOIN clause is required before ON"));
    EXPECT_TRUE(IsSyntaxRefusal("parser stack overflow"));
    EXPECT_FALSE(IsSyntaxRefusal("no such table: x"));
    EXPECT_FALSE(IsSyntaxRefusal("no such column: syntax"));
    EXPECT_FALSE(IsSyntaxRefusal("table t1 already exists"));
}

TEST(SqlDiff, EveryAlternativeOfTheGrammarCanBeGenerated) {
    const TGrammar& g = TGrammar::Engine();
    TGenerator generator(g, 1, 4);
    for (int r = 0; r < static_cast<int>(g.rules().size()); ++r) {
        EXPECT_TRUE(g.reachable(r)) << g.rules()[r].name << " cannot be reached from the start rule";
        for (int k = 0; k < static_cast<int>(g.rules()[r].alternatives.size()); ++k)
            EXPECT_FALSE(generator.forced(r, k).tokens.empty()) << g.describe(r, k);
    }
}

TEST(SqlDiff, EveryStatementFormOfTheGrammarIsOneTheEngineTakes) {
    const TGrammar& g = TGrammar::Engine();
    const int cmd = g.find("cmd");
    ASSERT_GE(cmd, 0);
    TGenerator generator(g, 7, 3);
    for (int k = 0; k < static_cast<int>(g.rules()[cmd].alternatives.size()); ++k) {
        bool accepted = false;
        std::string last, message;
        for (int attempt = 0; attempt < 50 && !accepted; ++attempt) {
            last = generator.forced(cmd, k).text();
            accepted = engine().judge(last, &message) == TVerdict::Accepts;
        }
        EXPECT_TRUE(accepted) << g.describe(cmd, k) << "\n  last: " << last << "\n  engine: " << message;
    }
}

// The judge reads Syntaxer's records through its own copy of their layout.
#define SAME_FIELD(ours, theirs, field) static_assert(offsetof(ours, field) == offsetof(theirs, field))
static_assert(sizeof(syntaxer_abi::TErrorInfo) == sizeof(SyntaxErrorInfo));
SAME_FIELD(syntaxer_abi::TErrorInfo, SyntaxErrorInfo, Message);
SAME_FIELD(syntaxer_abi::TErrorInfo, SyntaxErrorInfo, EndColumn);
static_assert(sizeof(syntaxer_abi::TParenthesisInfo) == sizeof(ParenthesisInfo));
static_assert(sizeof(syntaxer_abi::TScopeInfo) == sizeof(AliasScopeInfo));
SAME_FIELD(syntaxer_abi::TScopeInfo, AliasScopeInfo, AliasText);
static_assert(std::is_same_v<syntaxer_abi::TFree, FreeAllocateMemFn>);
static_assert(std::is_same_v<syntaxer_abi::TParseScript, ParseScriptFn>);
static_assert(syntaxer_abi::kCheckScript == SYNTAXER_CHECK_SCRIPT);

TEST(SqlDiff, ScriptBufferSizeIsSyntaxers) {
    for (const char* text : {"", "a;b", ";;;", "SELECT 1"})
        EXPECT_EQ(syntaxer_abi::ScriptBufferSize(text), syntaxer_script_buffer_size(text)) << text;
}

TEST(SqlDiff, JoinedTokensKeepTheirMeaning) {
    EXPECT_EQ(TGenerated::Join({"SELECT", "-", "-", "8"}), "SELECT - - 8");
    EXPECT_EQ(TGenerated::Join({"SELECT", "t1", ".", "a", "FROM", "t1"}), "SELECT t1.a FROM t1");
    EXPECT_EQ(TGenerated::Join({"SELECT", "count", "(", "*", ")", ",", "x"}), "SELECT count (*), x");
}

} // namespace
