// Throughput of the SQL parser's expression rules on the value lists of the
// Chinook script's INSERT statements, beside the lexer alone on the same text;
// nested calls and nested parentheses (past the nesting limit).
#include "parser/sqlparse.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Returns an empty string when the file cannot be opened; the benchmarks that need the script
// check for that through valueLists.
std::string readScript() {
    const char* folder = std::getenv("CORVALE_FIXTURES");
    std::string dir = folder && *folder ? folder : CORVALE_FIXTURES_DEFAULT;
    std::ifstream in(dir + "/Chinook_Sqlite.sql", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every value of every row of the INSERT statements (one row a line, as
// "(1, 'Rock'),"), as one expression list.
const std::u16string& valueLists() {
    static const std::u16string text = [] {
        const std::string script = readScript();
        std::string out;
        std::istringstream lines(script);
        std::string line;
        bool inInsert = false;
        while (std::getline(lines, line)) {
            // rfind with position 0 tests only the start of the line. Such a line merely opens a
            // statement: anything after it on the same line is not read, and the rows are expected
            // on the lines that follow.
            if (line.rfind("INSERT INTO", 0) == 0) {
                inInsert = true;
                continue;
            }
            if (!inInsert) continue;
            const auto open = line.find('(');
            // The first opening and the last closing parenthesis are taken, so parentheses inside
            // a value survive: "(1, 'a (b)')," gives "1, 'a (b)'". Lines without a proper pair are
            // passed over.
            const auto close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos || close < open) continue;
            // The separator goes in front of every row but the first, so the list never ends in a
            // comma, which would not parse as an expression list.
            if (!out.empty()) out += ",\n";
            out += line.substr(open + 1, close - open - 1);
            // A semicolon right after the row closes the statement, and later lines are ignored
            // until the next INSERT. The length test keeps the index inside the line.
            if (line.size() > close + 1 && line[close + 1] == ';') inInsert = false;
        }
        return recognizer::Utf8ToUtf16(out);
    }();
    return text;
}

// Counts two bytes for each UTF-16 unit, so 1,000,000 units a pass count as 2 MB. For plain ASCII
// text this is twice the figure that the UTF-8 size would give. The counter flag multiplies by the
// number of passes and divides by the time.
void setRate(benchmark::State& state, std::size_t units) {
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(units) * 2 / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void LexValueLists(benchmark::State& state) {
    const auto& text = valueLists();
    if (text.empty()) return state.SkipWithError("Chinook_Sqlite.sql not found: set CORVALE_FIXTURES");
    for (auto _ : state) {
        auto lexer =
            recognizer::make<sqlparse::TSqliteLexer>(recognizer::make<recognizer::TAntlrStringStream>(text));
        auto stream = recognizer::make<recognizer::TAntlrCommonTokenStream>(lexer);
        // Asking for the first token makes the stream load its tokens; without this call the loop
        // would time little more than construction.
        stream->LT(1);
        benchmark::DoNotOptimize(stream->size());
    }
    setRate(state, text.size());
}
BENCHMARK(LexValueLists)->Unit(benchmark::kMillisecond);

void ParseValueLists(benchmark::State& state) {
    const auto& text = valueLists();
    if (text.empty()) return state.SkipWithError("Chinook_Sqlite.sql not found: set CORVALE_FIXTURES");
    std::size_t expressions = 0;
    for (auto _ : state) {
        sqlparse::TSqlParse parse(text);
        auto tree = parse.Run(&sqlparse::TSqliteParser::exprlist);
        if (parse.errorCount() != 0 || !tree) return state.SkipWithError("the value lists did not parse");
        expressions = static_cast<std::size_t>(tree->getChildCount());
    }
    setRate(state, text.size());
    state.counters["expressions"] = static_cast<double>(expressions);
    state.counters["expr/s"] =
        benchmark::Counter(static_cast<double>(expressions), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(ParseValueLists)->Unit(benchmark::kMillisecond);

// Puts depth copies of open before a single 1 and as many of close after it: depth 2 with "f(" and
// ")" gives "f(f(1))", and depth 0 gives "1".
std::u16string nested(int depth, const std::u16string& open, const std::u16string& close) {
    std::u16string s;
    for (int i = 0; i < depth; ++i)
        s += open;
    s += u"1";
    for (int i = 0; i < depth; ++i)
        s += close;
    return s;
}

void NestedCalls(benchmark::State& state) {
    const auto text = nested(static_cast<int>(state.range(0)), u"f(", u")");
    for (auto _ : state) {
        sqlparse::TSqlParse parse(text);
        parse.Run(&sqlparse::TSqliteParser::expr_opt);
        if (parse.errorCount() != 0) return state.SkipWithError("nested calls did not parse");
    }
}
// From 30 to 300 the depth grows tenfold, so a time that grows far more than tenfold points to
// repeated work at each level.
BENCHMARK(NestedCalls)->Arg(10)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

void NestedParentheses(benchmark::State& state) {
    const auto text = nested(static_cast<int>(state.range(0)), u"(", u")");
    for (auto _ : state) {
        sqlparse::TSqlParse parse(text);
        parse.Run(&sqlparse::TSqliteParser::expr_opt);
        // Here an error is the expected outcome: 5000 levels must run into the nesting limit and
        // be reported once, not once per level. No error would mean that the limit did not apply.
        if (parse.errorCount() != 1 || parse.parser().HintList.size() != 1)
            return state.SkipWithError("the nesting limit did not end in one hint");
    }
}
BENCHMARK(NestedParentheses)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
