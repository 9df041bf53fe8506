// Statements per second of SyntaxCheck on the Chinook dump, each statement
// checked on its own as the editor does, beside sqlite3_prepare_v2 of the
// engine on the same statements (schema created before timing, so the
// INSERTs prepare against real tables). Prints both rates and their ratio
// (target: at least 15,000 statements per second, within 10x of prepare).
#include "syntaxer/syntaxer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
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

struct Fixture {
    Engine engine;
    sqlite3* db = nullptr;
    SyntaxCheckFn syntaxCheck = nullptr;
    FreeAllocateMemFn freeBlock = nullptr;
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

    void* syntaxer = dlopen((programFolder() + "/libsyntaxer.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    void* engine = dlopen("libsqlcipher.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!syntaxer || !engine) {
        std::fprintf(stderr, "cannot load the libraries: %s\n", dlerror());
        return f;
    }
    bool bound =
        bind(syntaxer, f.syntaxCheck, "SyntaxCheck") && bind(syntaxer, f.freeBlock, "FreeAllocateMem") &&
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

void checkOne(const Fixture& f, const char* text) {
    int errorCount, parenthesisCount, scopeCount;
    SyntaxErrorInfo* errors;
    ParenthesisInfo* parentheses;
    AliasScopeInfo* scopes;
    f.syntaxCheck(0, text, -1, -1, &errorCount, &errors, &parenthesisCount, &parentheses, &scopeCount,
                  &scopes);
    for (int i = 0; i < errorCount; ++i)
        f.freeBlock(reinterpret_cast<void**>(&errors[i].Message));
    for (int i = 0; i < scopeCount; ++i)
        f.freeBlock(reinterpret_cast<void**>(&scopes[i].AliasText));
    f.freeBlock(reinterpret_cast<void**>(&errors));
    f.freeBlock(reinterpret_cast<void**>(&parentheses));
    f.freeBlock(reinterpret_cast<void**>(&scopes));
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
            checkOne(f, s.c_str());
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
        checkOne(f, f.dump.c_str());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.statements.size()));
}
BENCHMARK(BM_SyntaxCheckWholeDump)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Fixture& f = fixture();
    if (f.ok && gBestCheckSeconds < std::numeric_limits<double>::max() &&
        gBestPrepareSeconds < std::numeric_limits<double>::max()) {
        const double n = static_cast<double>(f.statements.size());
        const double check = n / gBestCheckSeconds;
        const double prepare = n / gBestPrepareSeconds;
        std::printf("\n%zu statements: SyntaxCheck %.0f statements/s, sqlite3_prepare_v2 %.0f statements/s, "
                    "prepare is %.2fx as fast\n",
                    f.statements.size(), check, prepare, prepare / check);
    }
    return 0;
}
