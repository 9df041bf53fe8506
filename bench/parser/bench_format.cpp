// The SQL formatter's speed: the Chinook script's CREATE statements and a
// 500-line script of mixed statements, formatted with the default settings,
// in MB/s beside the parse alone, and beside Debian's python3-sqlparse on the
// same texts, timed in the same run by sqlparse_format.py under Debian's
// /usr/bin/python3 (goal: the formatter at least 20 times faster).
#include "parser/format.h"
#include "parser/sqlparse.h"

#include <benchmark/benchmark.h>

#include "support/goal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace sqlparse;

// One script in two encodings: the parser and the formatter take the UTF-16 text, while sizes,
// line counts and the Python run use the UTF-8 one. Both must hold the same script, or the rates
// and the comparison lose their meaning.
struct Text {
    std::string utf8;
    std::u16string utf16;
};

// The CREATE statements of the Chinook script, as one script.
const Text& chinookCreates() {
    static const Text t = [] {
        Text out;
        const char* folder = std::getenv("CORVALE_FIXTURES");
        // An unset and an empty variable both lead to the default folder set at build time. If the
        // file cannot be opened, both strings stay empty, and Run reports that instead of timing
        // nothing.
        std::ifstream in(std::string(folder && *folder ? folder : CORVALE_FIXTURES_DEFAULT) +
                             "/Chinook_Sqlite.sql",
                         std::ios::binary);
        std::string line, statement;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            statement += line + '\n';
            // Lines gather until one holds a semicolon anywhere, then the whole piece is kept or
            // dropped. Comments and blank lines ahead of a statement therefore travel with it. A
            // piece counts as a CREATE statement if that word occurs in it at all, in capitals;
            // text after the last semicolon is left out.
            if (line.find(';') != std::string::npos) {
                if (statement.find("CREATE") != std::string::npos) out.utf8 += statement;
                statement.clear();
            }
        }
        out.utf16 = recognizer::Utf8ToUtf16(out.utf8);
        return out;
    }();
    return t;
}

// 500 lines of mixed statements with comments: tables, indexes and views,
// queries with joins, sub-queries, a recursive CTE and compound operators,
// INSERT ... SELECT, UPDATE, DELETE, PRAGMA and a transaction.
const Text& mixedScript() {
    static const Text t = [] {
        Text out;
        // Each # becomes the block's number, so that block 12 creates and queries t12, i12 and v12
        // and no two blocks define the same name. The # must not appear here for any other
        // purpose.
        const std::string block =
            "-- block #\n"
            "create table if not exists t# (\n"
            "  id integer primary key autoincrement,\n"
            "  name varchar(20) not null collate nocase default 'x',\n"
            "  price numeric(10, 2) check (price >= 0),\n"
            "  parent integer references t# (id) on delete cascade,\n"
            "  unique (name, parent) on conflict replace\n"
            ");\n"
            "create index i# on t# (name desc, parent);\n"
            "create view v# as select id, name from t# where price between 1 and 2;\n"
            "with recursive r(n) as (select 1 union all select n + 1 from r where n < 10)\n"
            "  select t#.name, count(*) as c, (select max(price) from t#) top\n"
            "  from t# join r on r.n = t#.id left outer join t# p using (parent), v# /* v */\n"
            "  where t#.id in (select parent from t# where price > 1) and exists (select 1 from r)\n"
            "  group by t#.name having count(*) > 1 order by c desc, 1 limit 10 offset 5;\n"
            "select id from t# union all select parent from t# except select 0;\n"
            "insert into t# (name, price) select name, price * 2 from t# where id < 5;\n"
            "update t# set name = upper(name), price = price * 1.1 /* raise */\n"
            "  where id between 10 and 20 and name like 'a%' or parent in (1, 2, 3);\n"
            "delete from t# where case when price > 100 then 1 else 0 end = 1;\n"
            "pragma main.cache_size = -2000;\n"
            "begin immediate transaction; commit;\n";
        // The block has 22 lines and is only added whole: 22 blocks give 484 lines, still below
        // 500, so a 23rd brings the script to 506.
        for (int n = 0; std::count(out.utf8.begin(), out.utf8.end(), '\n') < 500; ++n) {
            std::string text = block;
            // The search resumes at the place just replaced, which is enough because the digits
            // put there never contain a #.
            for (std::size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at))
                text.replace(at, 1, std::to_string(n));
            out.utf8 += text;
        }
        out.utf16 = recognizer::Utf8ToUtf16(out.utf8);
        return out;
    }();
    return t;
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best seconds of python3-sqlparse on the text, or a negative value when the
// script or the package is missing.
double sqlparseSeconds(const Text& text, const char* name) {
    // The result is kept under the name alone, so each text needs a name of its own; two texts
    // under one name would share the first one's time. A failed run is kept as -1 and not tried
    // again, except when the temporary file could not be made.
    static std::map<std::string, double> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    // mkstemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal. The descriptor is only needed to create the file, which is then
    // opened again by name.
    char path[] = "/tmp/corvale-format-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return -1;
    close(fd);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the Python process reads it.
    std::ofstream(path, std::ios::binary) << text.utf8;
    const std::string command = std::string("/usr/bin/python3 '") + CORVALE_SOURCE_DIR +
                                "/bench/parser/sqlparse_format.py' 3 '" + path + "' 2>/dev/null";
    double seconds = -1;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[4096];
        // Only the first line of output counts: a name without blanks, then the seconds. No output
        // at all, as when the interpreter cannot find the script, leaves -1.
        if (std::fgets(line, sizeof line, pipe)) {
            std::istringstream fields(line);
            std::string file;
            fields >> file >> seconds;
            // A failed number extraction can store 0, so the value is set back to -1 to keep one
            // mark for "no result".
            if (!fields) seconds = -1;
        }
        pclose(pipe);
    }
    std::remove(path);
    cache[name] = seconds;
    return seconds;
}

// Times the parse alone and the formatting in turn within each pass and keeps the best of each, so
// a single disturbed pass does not spoil the figures. The Python time is fetched after the loop
// and stays out of the benchmark's own time.
void Run(benchmark::State& state, const Text& text, const char* name) {
    if (text.utf16.empty()) return state.SkipWithError("Chinook_Sqlite.sql missing");
    TFormatterSettings settings;
    double parseBest = 1e9, formatBest = 1e9;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            // The inner block ends before the clock is read, so freeing the tree and the parser
            // counts as part of the parse time.
            TSqlParse parse(text.utf16);
            auto tree = parse.Run(&TSqliteParser::sql_script);
            // A text with syntax errors would give a rate for some other amount of work. The
            // return is needed because SkipWithError does not leave the loop by itself.
            if (parse.errorCount() != 0) return state.SkipWithError("the text does not parse");
            benchmark::DoNotOptimize(tree);
        }
        parseBest = std::min(parseBest, since(start));
        start = std::chrono::steady_clock::now();
        // Every pass starts from the untouched source text, not from an already formatted result.
        // Making the copy falls inside the measured time.
        std::u16string sql = text.utf16;
        if (!FormatSql(settings, sql)) return state.SkipWithError("the text did not format");
        benchmark::DoNotOptimize(sql);
        formatBest = std::min(formatBest, since(start));
    }
    // Rates use millions of UTF-8 bytes over the best pass: 16000 bytes in 2 ms give 0.016 / 0.002
    // = 8 MB/s.
    const double mb = static_cast<double>(text.utf8.size()) / 1e6;
    state.counters["KB"] = static_cast<double>(text.utf8.size()) / 1e3;
    state.counters["lines"] = static_cast<double>(std::count(text.utf8.begin(), text.utf8.end(), '\n'));
    state.counters["format ms"] = formatBest * 1e3;
    state.counters["format MB/s"] = mb / formatBest;
    state.counters["parse MB/s"] = mb / parseBest;
    const double python = sqlparseSeconds(text, name);
    // Without a Python result the comparison is left out and the other counters still appear. With
    // 0.5 s for Python and 0.01 s for the formatter the factor is 50, above the goal of 20.
    if (python > 0) {
        state.counters["sqlparse ms"] = python * 1e3;
        state.counters["x sqlparse"] = python / formatBest;
        state.SetLabel("x sqlparse " + benchsupport::AtLeast(python / formatBest, 20));
    }
}

void FormatChinookCreates(benchmark::State& state) {
    Run(state, chinookCreates(), "creates");
}
BENCHMARK(FormatChinookCreates)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void FormatMixedScript500Lines(benchmark::State& state) {
    Run(state, mixedScript(), "mixed");
}
BENCHMARK(FormatMixedScript500Lines)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace
BENCHMARK_MAIN();
