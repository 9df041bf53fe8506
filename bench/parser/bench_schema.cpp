// The language services on the Chinook dump: splitting the whole dump into
// its statements, and building the models of all its CREATE statements
// beside parsing the same statements alone (goal: the models within twice
// the time of the parse alone).
#include "parser/sqlparse.h"
// After the runtime's headers: QtCore's keyword macros (emit) would change them.
#include "parser/parserutils.h"

#include <benchmark/benchmark.h>

#include "support/goal.h"

#include <chrono>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Seconds per pass of the parse alone, for the models' ratio beside it.
double gParseAloneSeconds = 0;

// Gives the mean time of a pass, not the best one. It must be called after the loop, when
// iterations() holds the number of passes, and it returns 0 if there were none. Everything between
// start and this call is included.
double secondsPerPass(std::chrono::steady_clock::time_point start, benchmark::State& state) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) : 0;
}

const std::string& dump() {
    static const std::string text = [] {
        const char* folder = std::getenv("CORVALE_FIXTURES");
        std::ifstream in(std::string(folder && *folder ? folder : CORVALE_FIXTURES_DEFAULT) +
                             "/Chinook_Sqlite_dump.sql",
                         std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    return text;
}

// The CREATE statements of the dump: from a line that starts with CREATE to
// the first line that ends with ";".
const std::vector<QString>& creates() {
    // Each statement is stored without its final semicolon, since it is handed to a rule or a
    // model builder for one statement. A statement still open at the end of the dump is dropped.
    static const std::vector<QString> list = [] {
        std::vector<QString> out;
        std::istringstream in(dump());
        std::string line, statement;
        bool inside = false;
        while (std::getline(in, line)) {
            // The line that opens a statement goes on through the steps below, so a statement that
            // fits on one line is also closed by it.
            if (!inside && line.rfind("CREATE ", 0) == 0) inside = true;
            if (!inside) continue;
            statement += line + "\n";
            // Blanks and a carriage return after the semicolon do not hide it. Any line that ends
            // in a semicolon closes the statement, so a body with inner semicolons would be cut at
            // the first one.
            const auto end = line.find_last_not_of(" \r\t");
            if (end != std::string::npos && line[end] == ';') {
                // Trimming has to come first: it removes the line break, so that the one character
                // chopped off is the semicolon.
                out.push_back(QString::fromUtf8(statement).trimmed().chopped(1));
                statement.clear();
                inside = false;
            }
        }
        return out;
    }();
    return list;
}

// Tells only indexes from the rest, and both benchmarks treat the rest as tables. UNIQUE can
// follow CREATE only for an index in SQLite. The test is case-sensitive, like the search in
// creates().
bool isIndex(const QString& sql) {
    return sql.startsWith(QLatin1String("CREATE INDEX")) || sql.startsWith(QLatin1String("CREATE UNIQUE"));
}

void BM_SplitChinookDump(benchmark::State& state) {
    const QString text = QString::fromUtf8(dump());
    if (text.isEmpty()) return state.SkipWithError("Chinook_Sqlite_dump.sql not found");
    qsizetype count = 0;
    for (auto _ : state) {
        int col = 0, row = 0;
        QString hint;
        schema::TStringListRef list;
        // The hint is used only on failure, to say in the benchmark's output why the split did not
        // work. All results are fresh in each pass, so nothing carries over.
        if (!SplitSqlScript(text, col, row, hint, list))
            return state.SkipWithError(("the dump did not split: " + hint.toStdString()).c_str());
        count = list->size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["statements"] = static_cast<double>(count);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dump().size()));
}
BENCHMARK(BM_SplitChinookDump)->Unit(benchmark::kMillisecond);

void BM_ParseCreateStatementsAlone(benchmark::State& state) {
    if (creates().empty()) return state.SkipWithError("no CREATE statements");
    // The conversion to UTF-16 strings is done before the clock starts, so that only parsing is
    // timed. Entry i here belongs to creates()[i], which the loop uses to choose the rule.
    std::vector<std::u16string> texts;
    for (const auto& sql : creates())
        texts.emplace_back(reinterpret_cast<const char16_t*>(sql.utf16()),
                           static_cast<std::size_t>(sql.size()));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            sqlparse::TSqlParse parse(texts[i]);
            auto tree = isIndex(creates()[i]) ? parse.Run(&sqlparse::TSqliteParser::create_index_stmt)
                                              : parse.Run(&sqlparse::TSqliteParser::create_table_stmt);
            if (!tree) return state.SkipWithError("a CREATE statement did not parse");
            benchmark::DoNotOptimize(tree);
        }
    }
    // Left for BM_BuildCreateStatementModels, so this benchmark has to be registered first. The
    // library may call the function several times while it looks for a suitable number of passes;
    // the last call's value stays.
    gParseAloneSeconds = secondsPerPass(start, state);
    state.counters["statements"] = static_cast<double>(texts.size());
}
BENCHMARK(BM_ParseCreateStatementsAlone)->Unit(benchmark::kMicrosecond);

// Goes through the same statements as the parse alone, choosing index or table in the same way, so
// that the two times differ by the work of building the models.
void BM_BuildCreateStatementModels(benchmark::State& state) {
    if (creates().empty()) return state.SkipWithError("no CREATE statements");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const auto& sql : creates()) {
            if (isIndex(sql)) {
                auto index = ParseIndexDef(sql);
                if (!index) return state.SkipWithError("an index gave no model");
                benchmark::DoNotOptimize(index);
            } else {
                auto table = ParseTableDef(sql);
                if (!table) return state.SkipWithError("a table gave no model");
                benchmark::DoNotOptimize(table);
            }
        }
    }
    const double seconds = secondsPerPass(start, state);
    state.counters["statements"] = static_cast<double>(creates().size());
    // The time stays 0 when a filter leaves out the parse benchmark, and then no ratio is shown.
    // With 60 µs for the models and 40 µs for the parse the ratio is 1.5, within the goal of 2.
    if (gParseAloneSeconds > 0)
        state.SetLabel("beside the parse alone " + benchsupport::AtMost(seconds / gParseAloneSeconds, 2));
}
BENCHMARK(BM_BuildCreateStatementModels)->Unit(benchmark::kMicrosecond);

} // namespace
