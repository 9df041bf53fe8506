// Syntaxer's speed and memory, with the library loaded by dlopen as Corvale
// loads it:
// - statements per second of SyntaxCheck on the Chinook dump, each statement
//   checked on its own as the editor does, beside sqlite3_prepare_v2 of the
//   engine on the same statements (schema created before timing, so the
//   INSERTs prepare against real tables); prints both rates and their ratio
//   (goal: at least 15,000 statements per second, and prepare at most 2x as
//   fast as SyntaxCheck);
// - large results, whose copy-out must stay linear: ParseCreateTable of a
//   table with 20,000 constrained columns, SyntaxCheck of a script of
//   400,000 statements that each leave an alias scope or an error;
// - peak memory per byte of input of SyntaxCheck on large scripts, measured
//   in a child process (goal: at most 10 bytes per input byte).
#include "syntaxer/syntaxer.h"

#include <benchmark/benchmark.h>

#include "support/goal.h"
#include "support/peakmemory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct sqlite3;
struct sqlite3_stmt;

struct Engine {
    int (*open)(const char*, sqlite3**) = nullptr;
    int (*close)(sqlite3*) = nullptr;
    int (*exec)(sqlite3*, const char*, void*, void*, char**) = nullptr;
    int (*prepare)(sqlite3*, const char*, int, sqlite3_stmt**, const char**) = nullptr;
    int (*finalize)(sqlite3_stmt*) = nullptr;
    int (*complete)(const char*) = nullptr;
};

struct Syntaxer {
    SyntaxCheckFn syntaxCheck = nullptr;
    FreeAllocateMemFn freeBlock = nullptr;
    ParseCreateTableFn parseCreateTable = nullptr;
    bool ok = false;
};

struct Fixture {
    Engine engine;
    sqlite3* db = nullptr;
    std::string dump;
    std::vector<std::string> statements;
    bool ok = false;
};

double gBestCheckSeconds = std::numeric_limits<double>::max();
double gBestPrepareSeconds = std::numeric_limits<double>::max();

template <class Fn> bool bind(void* handle, Fn& target, const char* name) {
    target = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!target) std::fprintf(stderr, "missing %s\n", name);
    return target != nullptr;
}

std::string programFolder() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string p(path, static_cast<std::size_t>(n));
    return p.substr(0, p.rfind('/'));
}

const Syntaxer& syntaxer() {
    static const Syntaxer library = [] {
        Syntaxer s;
        void* handle = dlopen((programFolder() + "/libsyntaxer.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "cannot load libsyntaxer.so: %s\n", dlerror());
            return s;
        }
        s.ok = bind(handle, s.syntaxCheck, "SyntaxCheck") && bind(handle, s.freeBlock, "FreeAllocateMem") &&
               bind(handle, s.parseCreateTable, "ParseCreateTable");
        return s;
    }();
    return library;
}

Fixture load() {
    Fixture f;
    const char* env = std::getenv("CORVALE_FIXTURES");
    std::string folder = env && *env ? env : CORVALE_FIXTURES_DEFAULT;
    std::ifstream in(folder + "/Chinook_Sqlite_dump.sql", std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "Chinook_Sqlite_dump.sql not found in '%s' (set CORVALE_FIXTURES)\n",
                     folder.c_str());
        return f;
    }
    std::stringstream content;
    content << in.rdbuf();
    f.dump = content.str();

    void* engine = dlopen("libsqlcipher.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!syntaxer().ok || !engine) {
        std::fprintf(stderr, "cannot load the libraries: %s\n", engine ? "libsyntaxer.so" : dlerror());
        return f;
    }
    bool bound =
        bind(engine, f.engine.open, "sqlite3_open") && bind(engine, f.engine.close, "sqlite3_close") &&
        bind(engine, f.engine.exec, "sqlite3_exec") && bind(engine, f.engine.prepare, "sqlite3_prepare_v2") &&
        bind(engine, f.engine.finalize, "sqlite3_finalize") &&
        bind(engine, f.engine.complete, "sqlite3_complete");
    if (!bound) return f;

    // Statements as the shell would read them: lines gathered until complete.
    std::istringstream lines(f.dump);
    std::string line, statement;
    while (std::getline(lines, line)) {
        statement += line;
        statement += '\n';
        if (f.engine.complete(statement.c_str())) {
            f.statements.push_back(statement);
            statement.clear();
        }
    }
    f.engine.open(":memory:", &f.db);
    for (const std::string& s : f.statements)
        if (s.rfind("CREATE", 0) == 0) f.engine.exec(f.db, s.c_str(), nullptr, nullptr, nullptr);
    f.ok = true;
    return f;
}

Fixture& fixture() {
    static Fixture f = load();
    return f;
}

// Checks the text as a script and releases every block; returns the number
// of error and scope records.
std::size_t checkOne(const char* text) {
    const Syntaxer& s = syntaxer();
    int errorCount, parenthesisCount, scopeCount;
    SyntaxErrorInfo* errors;
    ParenthesisInfo* parentheses;
    AliasScopeInfo* scopes;
    s.syntaxCheck(SYNTAXER_CHECK_SCRIPT, text, -1, -1, &errorCount, &errors, &parenthesisCount, &parentheses,
                  &scopeCount, &scopes);
    for (int i = 0; i < errorCount; ++i)
        s.freeBlock(reinterpret_cast<void**>(&errors[i].Message));
    for (int i = 0; i < scopeCount; ++i)
        s.freeBlock(reinterpret_cast<void**>(&scopes[i].AliasText));
    s.freeBlock(reinterpret_cast<void**>(&errors));
    s.freeBlock(reinterpret_cast<void**>(&parentheses));
    s.freeBlock(reinterpret_cast<void**>(&scopes));
    return static_cast<std::size_t>(errorCount) + static_cast<std::size_t>(scopeCount);
}

// Parses the CREATE TABLE statement and releases every block; returns the
// number of column constraints.
std::size_t parseTable(const char* text) {
    const Syntaxer& s = syntaxer();
    std::string name(std::strlen(text) + 16, '\0');
    int isTemp = 0, columnCount = 0, constraintCount = 0;
    ColumnInfo* columns = nullptr;
    TableConstraintInfo* constraints = nullptr;
    s.parseCreateTable(text, name.data(), &isTemp, &columnCount, &constraintCount, &columns, &constraints);
    std::size_t columnConstraints = 0;
    for (int i = 0; i < columnCount; ++i) {
        ColumnInfo& column = columns[i];
        for (int j = 0; j < column.ConstraintCount; ++j) {
            ColumnConstraintInfo& c = column.Constraints[j];
            for (char** field : {&c.Name, &c.Expression, &c.Value, &c.Collation})
                s.freeBlock(reinterpret_cast<void**>(field));
        }
        columnConstraints += static_cast<std::size_t>(column.ConstraintCount);
        s.freeBlock(reinterpret_cast<void**>(&column.Constraints));
        s.freeBlock(reinterpret_cast<void**>(&column.Name));
        s.freeBlock(reinterpret_cast<void**>(&column.TypeName));
    }
    for (int i = 0; i < constraintCount; ++i)
        for (char** field : {&constraints[i].Columns, &constraints[i].Name, &constraints[i].Expression})
            s.freeBlock(reinterpret_cast<void**>(field));
    s.freeBlock(reinterpret_cast<void**>(&columns));
    s.freeBlock(reinterpret_cast<void**>(&constraints));
    return columnConstraints;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SyntaxCheckPerStatement(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture or libraries missing");
        return;
    }
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const std::string& s : f.statements)
            checkOne(s.c_str());
        gBestCheckSeconds = std::min(gBestCheckSeconds, seconds(start));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.statements.size()));
}
BENCHMARK(BM_SyntaxCheckPerStatement)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PreparePerStatement(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture or libraries missing");
        return;
    }
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const std::string& s : f.statements) {
            sqlite3_stmt* statement = nullptr;
            f.engine.prepare(f.db, s.c_str(), -1, &statement, nullptr);
            f.engine.finalize(statement);
        }
        gBestPrepareSeconds = std::min(gBestPrepareSeconds, seconds(start));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.statements.size()));
}
BENCHMARK(BM_PreparePerStatement)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The whole dump as one script, the way an editor holding the file checks it.
void BM_SyntaxCheckWholeDump(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("fixture or libraries missing");
        return;
    }
    for (auto _ : state)
        checkOne(f.dump.c_str());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.statements.size()));
}
BENCHMARK(BM_SyntaxCheckWholeDump)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

constexpr int kWideColumns = 20000;
constexpr int kLargeScriptStatements = 400000;

// A table of kWideColumns columns with four listed constraints each.
const std::string& wideTable() {
    static const std::string text = [] {
        std::string t = "create table wide (";
        for (int i = 0; i < kWideColumns; ++i) {
            const std::string n = std::to_string(i);
            t += (i ? ",\n  c" : "\n  c") + n + " varchar(20) constraint nn" + n + " not null default 'v" +
                 n + "' check (length(c" + n + ") < 20) collate nocase";
        }
        return t + "\n)";
    }();
    return text;
}

// A script of kLargeScriptStatements statements: queries with an aliased
// table, each leaving an alias scope, and every fourth statement faulty,
// leaving an error.
const std::string& largeScript() {
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < kLargeScriptStatements; ++i)
            t += i % 4 == 3 ? "select x from where y = " + std::to_string(i) + ";\n"
                            : "select a.x from t" + std::to_string(i % 100) +
                                  " a where a.y = " + std::to_string(i) + ";\n";
        return t;
    }();
    return text;
}

void BM_ParseCreateTableWide(benchmark::State& state) {
    if (!syntaxer().ok) {
        state.SkipWithError("libsyntaxer.so missing");
        return;
    }
    for (auto _ : state)
        if (parseTable(wideTable().c_str()) != 4u * kWideColumns) state.SkipWithError("constraints missing");
    state.SetItemsProcessed(state.iterations() * kWideColumns);
}
BENCHMARK(BM_ParseCreateTableWide)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SyntaxCheckLargeScript(benchmark::State& state) {
    if (!syntaxer().ok) {
        state.SkipWithError("libsyntaxer.so missing");
        return;
    }
    for (auto _ : state)
        if (checkOne(largeScript().c_str()) != static_cast<std::size_t>(kLargeScriptStatements))
            state.SkipWithError("records missing");
    state.SetItemsProcessed(state.iterations() * kLargeScriptStatements);
}
BENCHMARK(BM_SyntaxCheckLargeScript)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Peak growth of resident memory while body runs. Called in a fresh process
// (see main), so that memory the allocator kept from earlier work does not
// hide any of it. Returns -1 when it cannot be measured.
long long peakGrowth(void (*body)()) {
    checkOne("select a.x from t a; select"); // brings the library's code in
    if (!benchsupport::ResetPeak()) return -1;
    const long long before = benchsupport::StatusBytes("VmRSS:");
    body();
    return benchsupport::StatusBytes("VmHWM:") - before;
}

// Runs this program again with "--peak-memory=<which>" and passes its output on.
void measureInFreshProcess(const char* which) {
    std::fflush(stdout);
    const std::string argument = std::string("--peak-memory=") + which;
    const pid_t child = fork();
    if (child == 0) {
        execl("/proc/self/exe", "bench_syntaxer", argument.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child > 0) waitpid(child, nullptr, 0);
}

void printPeak(const char* what, std::size_t inputBytes, void (*body)()) {
    const long long growth = peakGrowth(body);
    if (growth < 0) {
        std::printf("%s: peak memory not measurable here\n", what);
        return;
    }
    std::printf("%s (%.1f MB): peak memory %.1f MB, bytes per input byte %s\n", what, inputBytes / 1e6,
                growth / 1e6,
                benchsupport::AtMost(static_cast<double>(growth) / static_cast<double>(inputBytes), 10, "", 1)
                    .c_str());
}

constexpr int kDumpCopies = 16;

const std::string& repeatedDump() {
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < kDumpCopies; ++i)
            t += fixture().dump;
        return t;
    }();
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--peak-memory=queries") == 0) {
        printPeak("SyntaxCheck of a script of 400,000 queries", largeScript().size(),
                  [] { checkOne(largeScript().c_str()); });
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--peak-memory=dump") == 0) {
        if (fixture().ok)
            printPeak("SyntaxCheck of the Chinook dump 16 times", repeatedDump().size(),
                      [] { checkOne(repeatedDump().c_str()); });
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Fixture& f = fixture();
    if (f.ok && gBestCheckSeconds < std::numeric_limits<double>::max() &&
        gBestPrepareSeconds < std::numeric_limits<double>::max()) {
        const double n = static_cast<double>(f.statements.size());
        const double check = n / gBestCheckSeconds;
        const double prepare = n / gBestPrepareSeconds;
        std::printf("\n%zu statements: SyntaxCheck %s, sqlite3_prepare_v2 %.0f statements/s, "
                    "prepare's rate beside SyntaxCheck's %s\n",
                    f.statements.size(), benchsupport::AtLeast(check, 15000, " statements/s", 0).c_str(),
                    prepare, benchsupport::AtMost(prepare / check, 2).c_str());
    }
    if (syntaxer().ok) {
        std::printf("\n");
        measureInFreshProcess("queries");
        if (f.ok) measureInFreshProcess("dump");
    }
    return 0;
}
