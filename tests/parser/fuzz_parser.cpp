// Random and mutated expressions through the SQL parser's rules: no crash, no
// hang, and every outcome is either a tree or a counted error. Run under the
// sanitizers.
//
//   fuzz_parser [seconds] [seed]    default: a short run for CI (2 seconds)
//
// Exit code 0 when every input was handled; 1 when one parse took longer than
// ten seconds (the input is printed) or a parse gave neither tree nor error.
#include "parser/sqlparse.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace sqlparse;

namespace {

const char* const kWords[] = {
    "a",      "t.c",    "s.t.c",   "1",       "1.5e3",   "'x'",     "x'00'",   "NULL",
    "?",      ":p",     "@v",      "$w",      "f",       "count",   "CAST",    "RAISE",
    "IGNORE", "ABORT",  "LIKE",    "GLOB",    "REGEXP",  "MATCH",   "NOT",     "BETWEEN",
    "AND",    "OR",     "IN",      "IS",      "ISNULL",  "NOTNULL", "COLLATE", "NOCASE",
    "CASE",   "WHEN",   "THEN",    "ELSE",    "END",     "EXISTS",  "SELECT",  "DISTINCT",
    "ALL",    "AS",     "INTEGER", "VARCHAR", "ESCAPE",  "LEFT",    "key",     "current_time",
    "(",      ")",      ",",       ".",       "*",       "+",       "-",       "~",
    "||",     "|",      "&",       "<<",      ">>",      "<",       "<=",      ">",
    ">=",     "=",      "==",      "!=",      "<>",      "/",       "%",       ";",
    "ON",     "DELETE", "SET",     "DEFAULT", "CASCADE", "NO",      "ACTION",  "WHERE",
    "LIMIT",  "OFFSET", "ORDER",   "BY",      "ASC",     "GROUP",   "[b c]",   "\"q\"",
    "`r`",    "#",      "'open",   "/* c */", "-- c\n",  "\n"};

// The pieces one after the other (appending, not operator+ on a literal).
std::string join(std::initializer_list<std::string> pieces) {
    std::string out;
    for (const auto& p : pieces)
        out.append(p);
    return out;
}

std::string randomExpr(std::mt19937& rng, int depth) {
    static const char* atoms[] = {"a", "t.c", "1", "2.5", "'s'", "NULL", "x'ab'", "?1", "current_date"};
    if (depth <= 0) return atoms[rng() % std::size(atoms)];
    auto sub = [&] { return randomExpr(rng, depth - 1); };
    switch (rng() % 12) {
    case 0:
        return join({sub(), " + ", sub()});
    case 1:
        return join({"(", sub(), ")"});
    case 2:
        return join({"f(", sub(), ", ", sub(), ")"});
    case 3:
        return join({"CAST(", sub(), " AS VARCHAR(10))"});
    case 4:
        return join({"CASE WHEN ", sub(), " THEN ", sub(), " ELSE 0 END"});
    case 5:
        return join({sub(), " NOT BETWEEN 1 AND ", sub()});
    case 6:
        return join({sub(), " NOT LIKE ", sub(), " ESCAPE '!'"});
    case 7:
        return join({sub(), " IN (", sub(), ", 2)"});
    case 8:
        return join({"- ", sub(), " IS NOT NULL"});
    case 9:
        return join({sub(), " COLLATE NOCASE"});
    case 10:
        return join({"RAISE(ABORT, ", sub(), ")"});
    default:
        return atoms[rng() % std::size(atoms)];
    }
}

std::string mutate(const std::string& text, std::mt19937& rng) {
    std::string s = text;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < edits; ++i) {
        const std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        std::string piece;
        switch (rng() % 4) {
        case 0:
            piece = ' ';
            piece += kWords[rng() % std::size(kWords)];
            piece += ' ';
            break;
        case 1:
            if (!s.empty()) s.erase(at == s.size() ? at - 1 : at, 1 + rng() % 5);
            continue;
        case 2:
            piece = static_cast<char>(rng() % 128);
            break;
        default:
            if (at < s.size()) piece = s.substr(at, s.size() / 4 + 1);
        }
        s = join({s.substr(0, at), piece, s.substr(at)});
    }
    return s;
}

std::string randomWords(std::mt19937& rng) {
    std::string s;
    const int n = 1 + static_cast<int>(rng() % 20);
    for (int i = 0; i < n; ++i) {
        s += kWords[rng() % std::size(kWords)];
        s += ' ';
    }
    return s;
}

const TSqlParse::Rule kRules[] = {
    &TSqliteParser::expr_opt, &TSqliteParser::exprlist,    &TSqliteParser::typetoken, &TSqliteParser::refargs,
    &TSqliteParser::setlist,  &TSqliteParser::orderby_opt, &TSqliteParser::limit_opt, &TSqliteParser::nmnum};

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 20261217u;
    std::mt19937 rng(seed);
    const auto start = std::chrono::steady_clock::now();
    long runs = 0, failures = 0;
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
        std::string text;
        switch (rng() % 3) {
        case 0:
            text = randomExpr(rng, static_cast<int>(rng() % 6));
            break;
        case 1:
            text = mutate(randomExpr(rng, static_cast<int>(rng() % 5)), rng);
            break;
        default:
            text = randomWords(rng);
        }
        if (rng() % 50 == 0)
            text = join({std::string(1000 + rng() % 1500, '('), text}); // past the nesting limit
        const TSqlParse::Rule rule = kRules[rng() % std::size(kRules)];
        const auto t0 = std::chrono::steady_clock::now();
        TSqlParse parse(recognizer::Utf8ToUtf16(text));
        auto tree = parse.Run(rule);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
        if (parse.errorCount() > 0) ++failures;
        if (took > 10.0 || (!tree && parse.errorCount() == 0 && !text.empty())) {
            // An empty tree is right only for a rule that matched nothing and
            // failed; a rule that ran without error always yields one.
            bool emptyInput = true;
            for (char c : text)
                emptyInput = emptyInput && (c == ' ' || c == '\n');
            if (took > 10.0 || !emptyInput) {
                std::printf("fuzz_parser: %s after %.2f s on: %s\n",
                            took > 10.0 ? "slow parse" : "no tree, no error", took, text.c_str());
                return 1;
            }
        }
    }
    std::printf("fuzz_parser: %ld inputs, %ld with syntax errors, seed %u\n", runs, failures, seed);
    return 0;
}
