// Random and mutated texts through every function of the interface: no
// crash, no leak (under the sanitizers), no exception past the interface, and
// every record and buffer within its documented bounds (the wrappers of
// syntaxer_library.cpp check sizes and canaries on each call).
#include "syntaxer_library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace syntaxer_test;

namespace {

#ifdef CORVALE_SANITIZED
constexpr int kInputs = 4000; // the full count runs in the normal build
#else
// Even rounds use mutated seeds and odd rounds random tokens, so each kind gets half of this
// count.
constexpr int kInputs = 100000;
#endif

// Well-formed statements, so that a few edits still leave text that gets far into the parser.
// Entries are picked by index: adding or moving one changes the texts that a given random seed
// produces.
const std::vector<std::string> kSeeds = {
    "SELECT a.x, b.y AS z FROM t1 AS a LEFT JOIN t2 b ON a.id = b.id WHERE a.x > 10 ORDER BY 1 DESC LIMIT 5;",
    "INSERT INTO \"Album\" VALUES(1,'For Those About To Rock We Salute You',1);",
    "CREATE TABLE [Album]\n(\n    [AlbumId] INTEGER  NOT NULL,\n    [Title] NVARCHAR(160)  NOT NULL,\n"
    "    CONSTRAINT [PK_Album] PRIMARY KEY  ([AlbumId]),\n    FOREIGN KEY ([ArtistId]) REFERENCES [Artist] "
    "([ArtistId]) ON DELETE NO ACTION ON UPDATE NO ACTION\n);",
    "CREATE UNIQUE INDEX IF NOT EXISTS main.ix ON t (a COLLATE nocase DESC, [b]) WHERE a > 0;",
    "CREATE TEMP TRIGGER tr BEFORE UPDATE OF a, b ON t FOR EACH ROW WHEN new.a > 0 BEGIN "
    "INSERT INTO log SELECT new.a; UPDATE t SET b = RAISE(ABORT, 'no') WHERE rowid = old.rowid; END;",
    "CREATE VIEW v (a, b) AS WITH c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 10) SELECT x, x * 2 "
    "FROM c;",
    "CREATE VIRTUAL TABLE docs USING fts4(title, body, tokenize=porter);",
    "ALTER TABLE main.t ADD COLUMN c TEXT DEFAULT 'x' CHECK (length(c) < 10) COLLATE nocase;",
    "DROP TABLE IF EXISTS main.[t 1]; PRAGMA main.cache_size(-2000); ATTACH 'f.db' AS aux KEY 'k';",
    "SELECT CASE WHEN a IS NOT NULL THEN CAST(a AS REAL) ELSE -1 END, count(DISTINCT b), x'0A' FROM t "
    "GROUP BY c HAVING count(*) > 1 UNION SELECT 1, 2, 3 -- comment\n/* block */;",
    "UPDATE OR IGNORE t SET a = a || '中文😀', b = ? WHERE c IN (SELECT d FROM u WHERE e LIKE '%x%' ESCAPE "
    "'\\');",
    "BEGIN IMMEDIATE TRANSACTION; SAVEPOINT s1; RELEASE s1; ROLLBACK TO SAVEPOINT s1; COMMIT;",
};

const std::vector<std::string> kPieces = {
    "select",  "from",    "where",      "create",  "table",      "index",   "view",     "trigger", "insert",
    "into",    "values",  "(",          ")",       ",",          ";",       ".",        "*",       "+",
    "-",       "not",     "null",       "is",      "in",         "between", "and",      "or",      "like",
    "as",      "on",      "join",       "left",    "case",       "when",    "then",     "else",    "end",
    "begin",   "with",    "recursive",  "union",   "all",        "primary", "key",      "unique",  "check",
    "default", "collate", "references", "foreign", "constraint", "if",      "exists",   "drop",    "alter",
    "rename",  "to",      "add",        "column",  "pragma",     "attach",  "detach",   "explain", "t",
    "a",       "[b c]",   "\"d\"",      "'e'",     "`f`",        "1",       "2.5",      "1e",      "x'0f'",
    "?",       ":p",      "@q",         "--c\n",   "/*",         "*/",      " ",        "\n",      "\t",
    "\r",      "é",       "中",         "😀",       "\x80",       "\xff",    "\xe4\xb8", "'",       "\"",
    "[",       "]",       "!",          "=",       "<>",         "||",      "raise",    "cast",    "temp",
    "virtual", "using",   "for",        "each",    "row",        "instead", "of",       "update",  "delete"};

std::string randomTokens(std::mt19937& rng) {
    // 0 pieces is possible, so the empty text is tried too. The standard fixes the output of
    // mt19937 but not that of the distributions, so another standard library may build other texts
    // from the same seed.
    std::uniform_int_distribution<int> count(0, 40);
    std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
    std::string text;
    for (int i = count(rng); i > 0; --i) {
        text += kPieces[pick(rng)];
        // About one piece in three gets no space and fuses with the next: "select" and "from" give
        // "selectfrom", and two "-" start a comment.
        if (rng() % 3) text += ' ';
    }
    return text;
}

std::string mutated(std::mt19937& rng) {
    std::string text = kSeeds[rng() % kSeeds.size()];
    // One to four edits. The loop stops once the text is empty, since the modulo by its size would
    // then divide by zero.
    for (int edits = 1 + static_cast<int>(rng() % 4); edits > 0 && !text.empty(); --edits) {
        std::size_t at = rng() % text.size();
        std::size_t length = 1 + rng() % 8;
        switch (rng() % 5) {
        case 0:
            // at is always inside the text, and erase and substr both cut a length that runs past
            // the end.
            text.erase(at, length);
            break;
        case 1:
            text.insert(at, kPieces[rng() % kPieces.size()]);
            break;
        case 2:
            // Gives 1 to 255, never 0: a NUL would end the text early for the library, which gets
            // it through c_str(). The new byte may split a UTF-8 character.
            text[at] = static_cast<char>(1 + rng() % 255);
            break;
        case 3:
            text.insert(at, text.substr(at, length));
            break;
        default:
            // Cuts the text off at a random byte, as if typing had stopped there; at 0 nothing is
            // left and the loop ends.
            text = text.substr(0, at);
            break;
        }
    }
    return text;
}

// Standard error goes to /dev/null while the loop runs: failed parses of
// broken texts write their "exception: " lines there.
class QuietStderr {
public:
    // The saved copy lets the destructor restore standard error even when an assertion returns
    // from the test early. Google Test reports failures on standard output, so they remain
    // visible.
    QuietStderr() : saved_(dup(2)) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(null);
    }
    ~QuietStderr() {
        dup2(saved_, 2);
        close(saved_);
    }

private:
    int saved_;
};

// Lines and columns count from 1, and the end column is exclusive, so a one-character error at
// column 5 is 5 to 6. An ASSERT here leaves only this helper; the caller has to ask
// HasFatalFailure().
void checkRecords(const std::string& text, const CheckResult& r) {
    for (const Error& e : r.errors) {
        ASSERT_GE(e.line, 1) << text;
        ASSERT_GE(e.begin, 1) << text;
        ASSERT_GT(e.end, e.begin) << text;
    }
    for (const Parenthesis& p : r.parentheses)
        ASSERT_EQ(p.end, p.begin + 1) << text;
    // Takes the two constants as the lowest and highest caret contexts; one added outside that
    // range would fail here.
    ASSERT_GE(r.context, SYNTAXER_CARET_NONE);
    ASSERT_LE(r.context, SYNTAXER_CARET_EXPRESSION);
}

TEST(Fuzz, RandomAndMutatedTexts) {
    // A fixed default makes runs repeatable; the environment variable tries other texts. A value
    // that is not a number gives seed 0.
    unsigned seed = 20240611;
    if (const char* s = std::getenv("SYNTAXER_FUZZ_SEED"))
        seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
    std::mt19937 rng(seed);
    QuietStderr quiet;
    for (int i = 0; i < kInputs; ++i) {
        const std::string text = i % 2 ? randomTokens(rng) : mutated(rng);
        // Lines from -1 to 2 and columns from -1 to 38, so carets outside the text occur as well.
        // Separate statements fix the order of the draws, which function arguments would leave
        // open.
        const int line = static_cast<int>(rng() % 4) - 1;
        const int column = static_cast<int>(rng() % 40) - 1;
        checkRecords(text, syntaxCheck(text, line, column, static_cast<int>(rng() % 3)));
        if (HasFatalFailure()) return;
        // The result is ignored; the call only has to return.
        library().GetSqlType(text.c_str());
        int last = library().GetLastTokenType(text.c_str());
        ASSERT_TRUE(last == -1 || (last >= 30 && last <= 330)) << text;
        parseScript(text);
        // Multiples of 8 are even, so these functions get mutated seeds: 12500 texts in the full
        // run, 500 in the sanitized one. Nearly all of those texts do not fit the function called,
        // which must still return 1.
        if (i % 8 == 0) {
            parseDrop(text);
            parseAlter(text);
            parseCreateView(text);
            parseCreateVirtual(text);
            parseCreateTrigger(text);
            parseCreateIndex(text);
            parseCreateTable(text);
            getIfNotScript(static_cast<int>(rng() % 6) - 1, text);
        }
    }
}

} // namespace
