// Throughput of the SQL lexer on the Chinook script: every token of the text,
// blanks and comments included, through nextToken, as a token stream loads it.
// The rate is reported in bytes of the UTF-8 file per second (goal: at least 30 MB/s).
#include "parser/runtime/pool.h"
#include "parser/sqllexer.h"

#include <benchmark/benchmark.h>

#include "support/goal.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

std::string readScript() {
    const char* folder = std::getenv("CORVALE_FIXTURES");
    std::string dir = folder && *folder ? folder : CORVALE_FIXTURES_DEFAULT;
    std::ifstream in(dir + "/Chinook_Sqlite.sql", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void LexChinook(benchmark::State& state) {
    const std::string utf8 = readScript();
    if (utf8.empty()) {
        state.SkipWithError("Chinook_Sqlite.sql not found: set CORVALE_FIXTURES");
        return;
    }
    const std::u16string text = recognizer::Utf8ToUtf16(utf8);
    std::size_t tokens = 0;
    const std::clock_t start = std::clock(); // processor time, as the rate counters
    for (auto _ : state) {
        auto lexer =
            recognizer::make<sqlparse::TSqliteLexer>(recognizer::make<recognizer::TAntlrStringStream>(text));
        auto stream = recognizer::make<recognizer::TAntlrCommonTokenStream>(lexer);
        stream->LT(1); // loads the whole text
        tokens = static_cast<std::size_t>(stream->size());
        benchmark::DoNotOptimize(tokens);
        if (lexer->getNumberOfLexicalErrors() != 0) state.SkipWithError("the script did not lex cleanly");
    }
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(utf8.size()));
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(utf8.size()) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    if (seconds > 0)
        state.SetLabel(benchsupport::AtLeast(static_cast<double>(state.iterations()) *
                                                 static_cast<double>(utf8.size()) / 1e6 / seconds,
                                             30, " MB/s", 1));
}
BENCHMARK(LexChinook)->Unit(benchmark::kMillisecond);

// The token pool's memory for a script of 16M characters: while its tokens
// are loaded, and after the stream and every token are gone.
void LexLargeScriptMemory(benchmark::State& state) {
    const std::string utf8 = readScript();
    if (utf8.empty()) {
        state.SkipWithError("Chinook_Sqlite.sql not found: set CORVALE_FIXTURES");
        return;
    }
    const std::u16string once = recognizer::Utf8ToUtf16(utf8);
    std::u16string text;
    while (text.size() < 16u * 1024 * 1024)
        text += once;
    const std::size_t before = recognizer::PoolHeldBytes();
    std::size_t loaded = 0, after = 0;
    for (auto _ : state) {
        {
            auto lexer = recognizer::make<sqlparse::TSqliteLexer>(
                recognizer::make<recognizer::TAntlrStringStream>(text));
            auto stream = recognizer::make<recognizer::TAntlrCommonTokenStream>(lexer);
            stream->LT(1);
            loaded = recognizer::PoolHeldBytes();
        }
        after = recognizer::PoolHeldBytes();
    }
    state.counters["chars"] = static_cast<double>(text.size());
    state.counters["pool_MB_loaded"] = static_cast<double>(loaded - before) / 1e6;
    state.counters["pool_MB_after_free"] = static_cast<double>(after - before) / 1e6;
}
BENCHMARK(LexLargeScriptMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
