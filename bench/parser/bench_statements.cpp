// Statements per second of the tree-building parser on the Chinook dump, each
// statement parsed on its own with the script rule, beside Syntaxer's
// SyntaxCheck on the same statements in the same run (goal: the parser at no
// less than a quarter of SyntaxCheck's rate). Syntaxer and the engine (only
// its sqlite3_complete, to split the dump as the shell does) are loaded with
// dlopen, as Corvale loads them.
#include "parser/sqlparse.h"
#include "syntaxer/syntaxer.h"

#include <benchmark/benchmark.h>

#include "support/goal.h"

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Libraries {
    SyntaxCheckFn syntaxCheck = nullptr;
    FreeAllocateMemFn freeBlock = nullptr;
    int (*complete)(const char*) = nullptr;
};

std::string programFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    const std::string p(path, static_cast<std::size_t>(n));
    return p.substr(0, p.rfind('/'));
}

const Libraries& libraries() {
    static const Libraries l = [] {
        Libraries out;
        // The benchmarks live in bin/ beside the library.
        void* syntaxer = dlopen((programFolder() + "/libsyntaxer.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        void* engine = dlopen("libsqlcipher.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!syntaxer || !engine) return out;
        out.syntaxCheck = reinterpret_cast<SyntaxCheckFn>(dlsym(syntaxer, "SyntaxCheck"));
        out.freeBlock = reinterpret_cast<FreeAllocateMemFn>(dlsym(syntaxer, "FreeAllocateMem"));
        out.complete = reinterpret_cast<int (*)(const char*)>(dlsym(engine, "sqlite3_complete"));
        return out;
    }();
    return l;
}

struct Statements {
    std::vector<std::string> utf8;
    std::vector<std::u16string> utf16;
};

// The dump's statements: lines gathered until sqlite3_complete says the
// statement is complete.
const Statements& statements() {
    static const Statements s = [] {
        Statements out;
        const Libraries& l = libraries();
        const char* folder = std::getenv("CORVALE_FIXTURES");
        std::ifstream in(std::string(folder && *folder ? folder : CORVALE_FIXTURES_DEFAULT) +
                             "/Chinook_Sqlite_dump.sql",
                         std::ios::binary);
        if (!in || !l.complete) return out;
        std::string line, statement;
        while (std::getline(in, line)) {
            statement += line + '\n';
            if (l.complete(statement.c_str())) {
                out.utf8.push_back(statement);
                out.utf16.push_back(recognizer::Utf8ToUtf16(statement));
                statement.clear();
            }
        }
        return out;
    }();
    return s;
}

void checkOne(const Libraries& l, const char* text) {
    int errorCount, parenthesisCount, scopeCount;
    SyntaxErrorInfo* errors;
    ParenthesisInfo* parentheses;
    AliasScopeInfo* scopes;
    l.syntaxCheck(SYNTAXER_CHECK_SCRIPT, text, -1, -1, &errorCount, &errors, &parenthesisCount, &parentheses,
                  &scopeCount, &scopes);
    for (int i = 0; i < errorCount; ++i)
        l.freeBlock(reinterpret_cast<void**>(&errors[i].Message));
    for (int i = 0; i < scopeCount; ++i)
        l.freeBlock(reinterpret_cast<void**>(&scopes[i].AliasText));
    l.freeBlock(reinterpret_cast<void**>(&errors));
    l.freeBlock(reinterpret_cast<void**>(&parentheses));
    l.freeBlock(reinterpret_cast<void**>(&scopes));
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both in every iteration; the counters are the rates of the last one.
void DumpStatementsParserBesideSyntaxCheck(benchmark::State& state) {
    const Libraries& l = libraries();
    const Statements& s = statements();
    if (!l.syntaxCheck || !l.freeBlock || s.utf8.empty())
        return state.SkipWithError("libsyntaxer.so, libsqlcipher.so.0 or Chinook_Sqlite_dump.sql missing");
    double parserSeconds = 0, syntaxerSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const std::u16string& text : s.utf16) {
            sqlparse::TSqlParse parse(text);
            auto tree = parse.Run(&sqlparse::TSqliteParser::sql_script);
            if (parse.errorCount() != 0) return state.SkipWithError("a statement of the dump did not parse");
            benchmark::DoNotOptimize(tree);
        }
        parserSeconds = since(start);
        start = std::chrono::steady_clock::now();
        for (const std::string& text : s.utf8)
            checkOne(l, text.c_str());
        syntaxerSeconds = since(start);
    }
    const double n = static_cast<double>(s.utf8.size());
    state.counters["statements"] = n;
    state.counters["parser stmts/s"] = n / parserSeconds;
    state.counters["SyntaxCheck stmts/s"] = n / syntaxerSeconds;
    state.counters["parser/SyntaxCheck"] = syntaxerSeconds / parserSeconds;
    state.SetLabel("parser/SyntaxCheck " + benchsupport::AtLeast(syntaxerSeconds / parserSeconds, 0.25, ""));
}
BENCHMARK(DumpStatementsParserBesideSyntaxCheck)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
