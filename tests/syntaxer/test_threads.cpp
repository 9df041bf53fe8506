// Several threads calling the library at once give the same results as one
// thread alone; under ThreadSanitizer (the build-tsan configuration of
// scripts/test) they must also report no data race.
#include "syntaxer_library.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace syntaxer_test;

namespace {

#if defined(__SANITIZE_THREAD__) || defined(CORVALE_SANITIZED)
// Sanitizers slow every call down considerably, so these builds run fewer rounds. Both values are
// well above the number of texts, so each thread still goes through the whole list several times.
constexpr int kRounds = 60;
#else
constexpr int kRounds = 400;
#endif

// Every text goes through all the parsers in everything(), so most calls get a statement of the
// wrong kind. The last text is faulty on purpose, to bring error records into the comparison.
const std::vector<std::string> kTexts = {
    "SELECT a.x, b.y FROM t AS a JOIN u b ON a.id = b.id WHERE a.x IN (SELECT z FROM w AS c) ORDER BY 1;",
    "create table t(a int primary key, b text not null default 'x' check (b <> ''), unique (a, b))",
    "CREATE UNIQUE INDEX ix ON t (a COLLATE nocase DESC, [b]) WHERE a > 0",
    "CREATE TRIGGER tr BEFORE UPDATE OF a ON t WHEN x > 0 BEGIN SELECT 1; END",
    "CREATE VIEW v AS SELECT 1",
    "CREATE VIRTUAL TABLE x USING fts4(a, b)",
    "ALTER TABLE t RENAME TO u",
    "DROP VIEW v",
    "SELEC * FROM t; select 'unterminated; select f(g(h(1)))",
};

// Everything one round of calls gives for one text.
std::string everything(const std::string& text) {
    std::string s;
    // The separator keeps neighbouring parts apart: "ab", "c" and "a", "bc" would otherwise join
    // to the same string.
    auto add = [&s](const std::string& part) {
        s.push_back('|');
        s.append(part);
    };
    CheckResult r = syntaxCheck(text, 1, 10, SYNTAXER_CHECK_SCRIPT);
    add(std::to_string(r.context));
    for (const Error& e : r.errors)
        add(e.message);
    for (const Scope& scope : r.scopes)
        add(scope.aliases);
    add(std::to_string(library().GetSqlType(text.c_str())));
    add(std::to_string(library().GetLastTokenType(text.c_str())));
    add(parseScript(text));
    add(parseDrop(text));
    add(getIfNotScript(0, text));
    add(getIfNotScript(3, text));
    Alter a = parseAlter(text);
    add(a.table);
    add(a.newName);
    View v = parseCreateView(text);
    add(v.name);
    add(v.select);
    Virtual x = parseCreateVirtual(text);
    add(x.table);
    add(x.arguments);
    Trigger t = parseCreateTrigger(text);
    add(t.name);
    add(t.action);
    Index i = parseCreateIndex(text);
    add(i.name);
    add(std::to_string(i.columns.size()));
    Table table = parseCreateTable(text);
    add(table.name);
    add(std::to_string(table.columns.size()));
    return s;
}

TEST(Threads, ConcurrentCallsGiveTheSameResults) {
    // Descriptor 2 belongs to the whole process, so it is redirected before any thread starts and
    // restored only after all have been joined.
    int saved = dup(2);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);

    // Filled by one thread alone and only read afterwards, so the threads can share it without a
    // lock.
    std::vector<std::string> expected;
    for (const std::string& text : kTexts)
        expected.push_back(everything(text));

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    // n is captured by copy because the loop changes it while threads are already running.
    for (int n = 0; n < 4; ++n)
        threads.emplace_back([&, n] {
            for (int round = 0; round < kRounds; ++round) {
                // The offset n makes the threads work on different texts at the same moment: in
                // round 0 they take texts 0, 1, 2 and 3.
                const std::size_t k = static_cast<std::size_t>(round + n) % kTexts.size();
                if (everything(kTexts[k]) != expected[k]) ++mismatches;
            }
        });
    for (std::thread& t : threads)
        t.join();

    dup2(saved, 2);
    close(saved);
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
