// The C interface as a caller sees it: the exported names, the blocks and
// buffers, and the small functions GetLastTokenType, GetSqlType, ParseScript.
#include "syntaxer_library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

using namespace syntaxer_test;

namespace {

// Compares whole sets, so an extra export, such as a C++ symbol that slipped out, fails the test
// just like a missing one.
TEST(Interface, ExportsExactlyTheThirteenFunctions) {
    // -D reads the dynamic symbol table, the one dlsym searches. The quotes keep a path with
    // spaces in one piece for the shell.
    std::string command = "nm -D --defined-only '" + library().path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char address[64], kind[8], name[400];
        // Each width is one less than its array, which leaves room for the NUL. Lines without all
        // three fields are skipped.
        if (std::sscanf(line, "%63s %7s %399s", address, kind, name) == 3) names.insert(name);
    }
    // pclose returns the exit status of the command, so a failing nm shows up here and not as a
    // puzzling set of names.
    ASSERT_EQ(pclose(pipe), 0);
    const std::set<std::string> expected = {"FreeAllocateMem",    "GetSqlType",       "GetLastTokenType",
                                            "ParseScript",        "ParseDrop",        "GetIfNotScript",
                                            "ParseAlter",         "ParseCreateView",  "ParseCreateVirtual",
                                            "ParseCreateTrigger", "ParseCreateIndex", "ParseCreateTable",
                                            "SyntaxCheck"};
    EXPECT_EQ(names, expected);
}

TEST(Interface, FreeAllocateMemClearsThePointerAndAcceptsNull) {
    // The call has to set all six outputs, even for an empty text.
    int errorCount, parenthesisCount, scopeCount;
    SyntaxErrorInfo* errors;
    ParenthesisInfo* parentheses;
    AliasScopeInfo* scopes;
    library().SyntaxCheck(SYNTAXER_CHECK_SCRIPT, "", -1, -1, &errorCount, &errors, &parenthesisCount,
                          &parentheses, &scopeCount, &scopes);
    // A copy: the library clears block, while errors keeps its old value and must not be used
    // after this.
    void* block = errors;
    EXPECT_EQ(library().FreeAllocateMem(&block), 1);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(library().FreeAllocateMem(&block), 1) << "a second call finds null and only returns 1";
    // Released as well, so that a leak check finds nothing left over from this test.
    library().FreeAllocateMem(reinterpret_cast<void**>(&parentheses));
    library().FreeAllocateMem(reinterpret_cast<void**>(&scopes));
}

// Here the address itself is null; in the test before, it is the pointer stored at a valid
// address.
TEST(Interface, FreeAllocateMemOfANullAddressDoesNothing) {
    EXPECT_EQ(library().FreeAllocateMem(nullptr), 1);
}

TEST(Interface, NullTextGivesTheFailureValueSilently) {
    // The calls run inside the capture so that the last check can prove that nothing was written
    // to standard error.
    std::string written = captureStderr([] {
        EXPECT_EQ(library().GetSqlType(nullptr), SYNTAXER_KIND_NONE);
        EXPECT_EQ(library().GetLastTokenType(nullptr), -1);
        // Starts as "x", so an empty result proves that the function wrote the NUL itself.
        char out[8] = "x";
        EXPECT_EQ(library().ParseScript(nullptr, out), 1);
        EXPECT_STREQ(out, "");
        int errorCount = -1, parenthesisCount = -1, scopeCount = -1;
        SyntaxErrorInfo* errors = nullptr;
        ParenthesisInfo* parentheses = nullptr;
        AliasScopeInfo* scopes = nullptr;
        EXPECT_EQ(library().SyntaxCheck(SYNTAXER_CHECK_SCRIPT, nullptr, 1, 1, &errorCount, &errors,
                                        &parenthesisCount, &parentheses, &scopeCount, &scopes),
                  SYNTAXER_CARET_NONE);
        // The counts start at -1, so outputs left alone would add up to -3.
        EXPECT_EQ(errorCount + parenthesisCount + scopeCount, 0);
        expectArrayBlock(errors, 0, sizeof(SyntaxErrorInfo));
        // The loop variable is a copy, so the three pointers above are not cleared; nothing uses
        // them afterwards.
        for (void* block :
             {static_cast<void*>(errors), static_cast<void*>(parentheses), static_cast<void*>(scopes)})
            library().FreeAllocateMem(&block);
    });
    EXPECT_EQ(written, "");
}

TEST(Interface, EmptyTextGivesEmptyResultsWithValidBlocks) {
    EXPECT_EQ(library().GetLastTokenType(""), -1);
    EXPECT_EQ(library().GetSqlType(""), SYNTAXER_KIND_NONE);
    // syntaxCheck also verifies that the three arrays are non-null blocks although their counts
    // are 0.
    CheckResult r = syntaxCheck("");
    EXPECT_EQ(r.context, SYNTAXER_CARET_NONE);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.parentheses.empty());
    EXPECT_TRUE(r.scopes.empty());
    EXPECT_EQ(parseScript(""), "");
}

struct LastTokenCase {
    const char* text;
    int type;
};

// Blanks and line ends count as tokens when they come last: "select 1" gives 270, but with a blank
// after it 294. The line end after a "--" comment belongs to the comment, so that row gives 268
// and not 295.
TEST(Interface, GetLastTokenType) {
    const LastTokenCase cases[] = {
        {"", -1},
        {"select 1", 270},
        {"select 1 ", 294},
        {"select 1\n", 295},
        {"select 1 -- note", 268},
        {"select 1 -- note\n", 268},
        {"select 1 /* c */", 268},
        {"select x", 274},
        {"select", 220},
        {"select 'abc", 274}, // the unterminated quote is dropped, abc stays
        {"select (", 298},
        {"a ;", 300},
        {"x'0a'", 327},
        {"\t", 294},
        {"1.5", 271},
    };
    // EXPECT and not ASSERT, so one run reports all the rows that fail.
    for (const LastTokenCase& c : cases)
        EXPECT_EQ(library().GetLastTokenType(c.text), c.type) << c.text;
}

struct KindCase {
    const char* text;
    int kind;
};

TEST(Interface, GetSqlTypeKinds) {
    const KindCase cases[] = {
        {"select 1; select 2", SYNTAXER_KIND_SELECT},
        {"values (1)", SYNTAXER_KIND_SELECT},
        {"insert into t select 1", SYNTAXER_KIND_INSERT},
        {"select 1; reindex x", SYNTAXER_KIND_SELECT},
        {"explain select 1", SYNTAXER_KIND_EXPLAIN},
        {"explain query plan delete from t", SYNTAXER_KIND_EXPLAIN},
        {"explain", SYNTAXER_KIND_NONE},
        {"pragma cache_size", SYNTAXER_KIND_PRAGMA},
        {"pragma cache_size = 2000", SYNTAXER_KIND_PRAGMA_SETTING},
        {"pragma main.cache_size(-2000)", SYNTAXER_KIND_PRAGMA_SETTING},
        {"pragma journal_mode = delete", SYNTAXER_KIND_PRAGMA_SETTING},
        {"pragma x = -y", SYNTAXER_KIND_PRAGMA},
        {"begin", SYNTAXER_KIND_TRANSACTION},
        {"begin immediate transaction", SYNTAXER_KIND_TRANSACTION},
        {"commit", SYNTAXER_KIND_TRANSACTION},
        {"end transaction", SYNTAXER_KIND_TRANSACTION},
        {"rollback to savepoint sp1", SYNTAXER_KIND_TRANSACTION},
        {"rollback transaction to sp1", SYNTAXER_KIND_TRANSACTION},
        {"savepoint sp1", SYNTAXER_KIND_TRANSACTION},
        {"release sp1", SYNTAXER_KIND_TRANSACTION},
        {"release savepoint sp1", SYNTAXER_KIND_TRANSACTION},
        {"begin deferred deferred", SYNTAXER_KIND_TRANSACTION},
        {"attach database 'f.db' as aux", SYNTAXER_KIND_ATTACH},
        {"attach 'f.db' as aux key 'k'", SYNTAXER_KIND_ATTACH},
        {"detach database aux", SYNTAXER_KIND_DETACH},
        {"detach aux", SYNTAXER_KIND_DETACH},
        {"vacuum", SYNTAXER_KIND_VACUUM},
        {"vacuum main", SYNTAXER_KIND_VACUUM},
        {"analyze main.t1", SYNTAXER_KIND_NONE},
        {"select 1; analyze main.t1", SYNTAXER_KIND_SELECT},
        {"", SYNTAXER_KIND_NONE},
        {"select * from", SYNTAXER_KIND_NONE},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(library().GetSqlType(c.text), c.kind) << c.text;
}

TEST(Interface, ParseScriptListsTheSeparators) {
    EXPECT_EQ(parseScript("select 1;"), "1=9\n");
    EXPECT_EQ(parseScript("select 1; select 2"), "1=9\n");
    EXPECT_EQ(parseScript("select 1;\nselect 2;"), "1=9\n2=9\n");
    EXPECT_EQ(parseScript(";;"), "1=1\n1=2\n");
    EXPECT_EQ(parseScript("select ';' -- ;\n;"), "2=1\n");
    // A statement that does not begin with a statement word: every ";" still
    // counts, through the plain scan.
    EXPECT_EQ(parseScript("select 1; foo 2; select 3;"), "1=9\n1=16\n1=26\n");
    // A faulty statement recovers at its ";", which counts.
    EXPECT_EQ(parseScript("select from; select 1;"), "1=12\n1=22\n");
    // Columns count code points.
    EXPECT_EQ(parseScript("select '中文😀';"), "1=13\n");
}

TEST(Interface, FailedDriverWritesOneExceptionLine) {
    // GetSqlType names the token it stopped at. The capture covers a single call, so the
    // comparison also proves that just one line is written.
    std::string written =
        captureStderr([] { EXPECT_EQ(library().GetSqlType("foo bar"), SYNTAXER_KIND_NONE); });
    EXPECT_EQ(written, "exception: unexpected token: foo\n");
    // The script split retries silently.
    written = captureStderr([] { EXPECT_EQ(parseScript("foo;"), "1=4\n"); });
    EXPECT_EQ(written, "");
}

TEST(Interface, ScriptBufferBound) {
    // A ";" on a late line and far column needs the most room; the documented
    // bound of 22 bytes per ";" is never passed (the helper checks the canary).
    std::string text(5000, '\n');
    text += std::string(3000, ' ') + ";";
    EXPECT_EQ(parseScript(text), "5001=3001\n");
    // Two separators at 22 bytes each plus one byte for the NUL. 22 bytes hold two ten-digit
    // numbers, the "=" and the line end.
    EXPECT_EQ(syntaxer_script_buffer_size(";;"), 45u);
}

} // namespace
