// Every function of the interface called 10,000 times: under
// AddressSanitizer the leak check at exit finds nothing (each test runs in a
// process of its own), and in every build the results stay the same from the
// first call to the last.
#include "syntaxer_library.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace syntaxer_test;

namespace {

// Passes ten fixed texts in turn to one library function per test and compares each result with
// the first one seen for the same text. The shared driver is repeat, which silences stderr and
// does the counting; each test hands it a lambda that flattens the result into a string, so only
// what goes into that string is compared. FreeAllocateMem takes no text and has a loop of its own.
constexpr int kCalls = 10000;

// Texts that take each function through its main paths, failures included.
const std::vector<std::string> kTexts = {
    "SELECT a.x, b.y FROM t AS a JOIN u b ON a.id = b.id WHERE a.x IN (SELECT z FROM w AS c) ORDER BY 1;",
    "create table t(a int primary key desc on conflict rollback autoincrement, b text not null default 'x' "
    "collate nocase check (b <> ''), constraint pk unique (a, b) on conflict ignore, check (a > 0))",
    "CREATE UNIQUE INDEX IF NOT EXISTS main.ix ON t (a COLLATE nocase DESC, [b]) WHERE a > 0;",
    "CREATE TEMP TRIGGER tr BEFORE UPDATE OF a, [b] ON t FOR EACH ROW WHEN x > 0 BEGIN SELECT 1; END",
    "CREATE VIEW v AS WITH c(x) AS (SELECT 1) SELECT * FROM c; DROP TABLE t",
    "CREATE VIRTUAL TABLE main.[T 1] USING fts4(a, b)",
    "ALTER TABLE main.[old t] RENAME TO 'new t'",
    "DROP TABLE IF EXISTS main.[t 1]",
    "SELEC * FROM t; select 'unterminated",
    "",
};

// Sends file descriptor 2 to /dev/null for the lifetime of the object. Working on the descriptor
// also catches output that does not pass through std::cerr.
class QuietStderr {
public:
    // The original stderr is duplicated in the initialiser, before dup2 replaces descriptor 2; in
    // the other order it would be lost.
    QuietStderr() : saved_(dup(2)) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        // Descriptor 2 keeps /dev/null open by itself, so the extra one can go.
        close(null);
    }
    // Puts stderr back so that later output, such as a leak report at exit, is visible again.
    ~QuietStderr() {
        dup2(saved_, 2);
        close(saved_);
    }

private:
    int saved_;
};

// Calls fn kCalls times over the texts; fn returns a summary of its result,
// which must not change between rounds.
void repeat(const std::function<std::string(const std::string&)>& fn) {
    QuietStderr quiet;
    std::vector<std::string> first;
    for (const std::string& text : kTexts)
        first.push_back(fn(text));
    // The first pass already made ten calls, so counting starts there and the total is exactly
    // kCalls. Call 10 uses text 0 again and call 9999 text 9, which gives each text 1,000 calls.
    for (int i = kTexts.size(); i < kCalls; ++i) {
        const std::size_t k = static_cast<std::size_t>(i) % kTexts.size();
        std::string result = fn(kTexts[k]);
        if (result != first[k]) {
            ADD_FAILURE() << "call " << i << " differs for " << kTexts[k];
            // Stops at the first difference, as a lasting change would otherwise be reported
            // thousands of times.
            return;
        }
    }
}

// Joins the context, the error messages and the scope aliases; of the parentheses only their
// number is compared.
std::string summary(const CheckResult& r) {
    std::string s = std::to_string(r.context);
    for (const Error& e : r.errors)
        s += "|" + e.message;
    for (const Scope& scope : r.scopes)
        s += "|" + scope.aliases;
    return s + "|" + std::to_string(r.parentheses.size());
}

TEST(Repeat, SyntaxCheck) {
    // Script or trigger-body mode, fixed per text so that results can be compared.
    repeat([](const std::string& t) {
        return summary(
            syntaxCheck(t, 1, 20, t.size() % 2 ? SYNTAXER_CHECK_TRIGGER_ACTION : SYNTAXER_CHECK_SCRIPT));
    });
}
TEST(Repeat, GetSqlType) {
    repeat([](const std::string& t) { return std::to_string(library().GetSqlType(t.c_str())); });
}
TEST(Repeat, GetLastTokenType) {
    repeat([](const std::string& t) { return std::to_string(library().GetLastTokenType(t.c_str())); });
}
TEST(Repeat, ParseScript) {
    repeat([](const std::string& t) { return parseScript(t); });
}
TEST(Repeat, ParseDrop) {
    repeat([](const std::string& t) { return parseDrop(t); });
}
TEST(Repeat, GetIfNotScript) {
    // The length picks one of the kinds 0 to 3, the same in each round. The 31 characters of the
    // DROP text give 3, so statements also meet kinds that do not match them.
    repeat([](const std::string& t) { return getIfNotScript(static_cast<int>(t.size() % 4), t); });
}
// Just one of the texts is an ALTER; the others are different statements, broken or empty, and
// their results must be just as stable.
TEST(Repeat, ParseAlter) {
    repeat([](const std::string& t) {
        Alter a = parseAlter(t);
        return a.table + "|" + a.newName;
    });
}
TEST(Repeat, ParseCreateView) {
    repeat([](const std::string& t) {
        View v = parseCreateView(t);
        return v.name + "|" + v.select + "|" + std::to_string(v.isTemp);
    });
}
TEST(Repeat, ParseCreateVirtual) {
    repeat([](const std::string& t) {
        Virtual v = parseCreateVirtual(t);
        return v.table + "|" + v.module + "|" + v.arguments;
    });
}
TEST(Repeat, ParseCreateTrigger) {
    repeat([](const std::string& t) {
        Trigger r = parseCreateTrigger(t);
        return r.name + "|" + r.table + "|" + r.action + "|" + r.columns + "|" + std::to_string(r.timing);
    });
}
TEST(Repeat, ParseCreateIndex) {
    repeat([](const std::string& t) {
        Index i = parseCreateIndex(t);
        std::string s = i.name + "|" + i.table;
        for (const IndexColumn& c : i.columns)
            s += "|" + c.name + c.collation + std::to_string(c.sortOrder);
        return s;
    });
}
// Walks the columns with their constraints and then the table constraints, so a change in number
// or order alters the summary too.
TEST(Repeat, ParseCreateTable) {
    repeat([](const std::string& t) {
        Table table = parseCreateTable(t);
        std::string s = table.name;
        for (const Column& c : table.columns) {
            s += "|" + c.name + c.type;
            for (const ColumnConstraint& k : c.constraints)
                s += "," + k.name + std::to_string(k.kind) + k.expression + k.value + k.collation;
        }
        for (const TableConstraint& c : table.constraints)
            s += "|" + c.columns + c.name + c.expression;
        return s;
    });
}
TEST(Repeat, FreeAllocateMem) {
    for (int i = 0; i < kCalls; ++i) {
        // Reset in each round, so every call starts from a null pointer and must still return 1.
        void* block = nullptr;
        ASSERT_EQ(library().FreeAllocateMem(&block), 1);
    }
}

} // namespace
