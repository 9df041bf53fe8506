// mkdfa: turns a readable prediction automaton (a list of states with their
// edges) into the run-length packed tables that the recognizer runtime's
// TAntlrDFA decodes (src/parser/runtime/dfa.h).
//
//   mkdfa <vocabulary.txt> <automaton.txt> <tables.inc>           write the tables
//   mkdfa --check <vocabulary.txt> <automaton.txt> <tables.inc>   fail when they are stale
//
// Automaton file, one directive a line, "#" starts a comment:
//   name <identifier>          namespace of the generated tables (sqlparse::tables::<identifier>)
//   decision <number>          the grammar decision predicted
//   symbols tokens|characters  edges name token types (by vocabulary name or number) or characters
//   description "<text>"       the decision's text from the grammar (\" and \\ escape)
//   states <count>             optional; states without a line have no edges and accept nothing
//   state <n> [accept <alt>] [special <handler>] [eot <state>] [eof <state>]
//     <symbol>... -> <state>   an edge of the state above; a symbol is a token name or number, or
//                              'c', U+XXXX; a..b is a range (inclusive)
//
// Each table entry is a 16-bit value, -1 (written 0xFFFF) for "none". A state's row
// covers its smallest to its largest edge symbol; a state without edges has the
// range 0xFFFF..0xFFFF and an empty row. The packed text writes the numbers as
// count, value pairs, each a backslash followed by octal digits (below 128) or by
// "u" and four lower-case hexadecimal digits.
#include "generator_io.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace {

struct State {
    int accept = -1;
    int special = -1;
    int eot = -1;
    int eof = -1;
    std::map<int, int> edges; // symbol to target
};

struct Automaton {
    std::string name;
    int decision = -1;
    bool characters = false;
    std::string description;
    int declaredStates = -1;
    std::map<int, State> states;
};

std::map<std::string, int> readVocabulary(const std::string& path) {
    std::string text;
    if (!generator::readFile(path, text)) generator::fail(path, "cannot read");
    std::map<std::string, int> types;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int type;
        std::string name;
        if (fields >> type >> name) types[name] = type;
    }
    return types;
}

// Splits a line into words; a quoted text ('x' or "...") is one word with its quotes.
std::vector<std::string> words(const std::string& line, const std::string& where) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '\'' || c == '"') {
            std::size_t j = i + 1;
            while (j < line.size() && line[j] != c) {
                if (line[j] == '\\') ++j;
                ++j;
            }
            if (j >= line.size()) generator::fail(where, "unterminated quote");
            // a range may follow a quoted character: 'a'..'z'
            std::size_t end = j + 1;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t') {
                if (line[end] == '\'') {
                    ++end;
                    while (end < line.size() && line[end] != '\'') {
                        if (line[end] == '\\') ++end;
                        ++end;
                    }
                }
                ++end;
            }
            out.push_back(line.substr(i, end - i));
            i = end;
        } else {
            std::size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
                ++j;
            out.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return out;
}

std::string unescape(const std::string& quoted, const std::string& where) {
    std::string out;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] == '\\') {
            if (i + 2 >= quoted.size()) generator::fail(where, "bad escape in " + quoted);
            ++i;
        }
        out += quoted[i];
    }
    return out;
}

int number(const std::string& text, const std::string& where) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < -1 || v > 0xFFFF) generator::fail(where, "not a number: " + text);
    return static_cast<int>(v);
}

int symbol(const std::string& text, const Automaton& a, const std::map<std::string, int>& vocabulary,
           const std::string& where) {
    if (a.characters) {
        if (text.size() >= 3 && text.front() == '\'' && text.back() == '\'') {
            const std::string c = unescape(text, where);
            if (c.size() != 1 || static_cast<unsigned char>(c[0]) > 127)
                generator::fail(where, "one ASCII character expected in " + text + "; use U+XXXX");
            return static_cast<unsigned char>(c[0]);
        }
        if (text.size() == 6 && text[0] == 'U' && text[1] == '+') {
            char* end = nullptr;
            const long v = std::strtol(text.c_str() + 2, &end, 16);
            if (*end == '\0') return static_cast<int>(v);
        }
        generator::fail(where, "a character is 'c' or U+XXXX: " + text);
    }
    auto it = vocabulary.find(text);
    if (it != vocabulary.end()) return it->second;
    return number(text, where);
}

Automaton read(const std::string& path, const std::map<std::string, int>& vocabulary) {
    std::string text;
    if (!generator::readFile(path, text)) generator::fail(path, "cannot read");
    Automaton a;
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    State* current = nullptr;
    while (std::getline(lines, line)) {
        ++lineNo;
        const std::string where = path + ":" + std::to_string(lineNo);
        const auto w = words(line, where);
        if (w.empty()) continue;
        if (w[0] == "name" && w.size() == 2) {
            a.name = w[1];
        } else if (w[0] == "decision" && w.size() == 2) {
            a.decision = number(w[1], where);
        } else if (w[0] == "symbols" && w.size() == 2 && (w[1] == "tokens" || w[1] == "characters")) {
            a.characters = w[1] == "characters";
        } else if (w[0] == "description" && w.size() == 2 && w[1].front() == '"') {
            a.description = unescape(w[1], where);
        } else if (w[0] == "states" && w.size() == 2) {
            a.declaredStates = number(w[1], where);
        } else if (w[0] == "state" && w.size() >= 2) {
            const int s = number(w[1], where);
            if (a.states.count(s) != 0) generator::fail(where, "state given twice");
            current = &a.states[s];
            for (std::size_t i = 2; i < w.size(); i += 2) {
                if (i + 1 >= w.size()) generator::fail(where, "attribute without value: " + w[i]);
                const int v = number(w[i + 1], where);
                if (w[i] == "accept")
                    current->accept = v;
                else if (w[i] == "special")
                    current->special = v;
                else if (w[i] == "eot")
                    current->eot = v;
                else if (w[i] == "eof")
                    current->eof = v;
                else
                    generator::fail(where, "unknown attribute: " + w[i]);
            }
        } else {
            auto arrow = std::find(w.begin(), w.end(), "->");
            if (!current || arrow == w.end() || arrow == w.begin() || arrow + 2 != w.end())
                generator::fail(where, "expected: <symbol>... -> <state>, after a state line");
            const int target = number(*(arrow + 1), where);
            for (auto it = w.begin(); it != arrow; ++it) {
                const std::string& item = *it;
                // a..b: find ".." outside quotes
                std::size_t dots = std::string::npos;
                bool quoted = false;
                for (std::size_t k = 0; k + 1 < item.size(); ++k) {
                    if (item[k] == '\\' && quoted) {
                        ++k;
                        continue;
                    }
                    if (item[k] == '\'')
                        quoted = !quoted;
                    else if (!quoted && item[k] == '.' && item[k + 1] == '.') {
                        dots = k;
                        break;
                    }
                }
                int lo, hi;
                if (dots == std::string::npos) {
                    lo = hi = symbol(item, a, vocabulary, where);
                } else {
                    lo = symbol(item.substr(0, dots), a, vocabulary, where);
                    hi = symbol(item.substr(dots + 2), a, vocabulary, where);
                }
                if (lo > hi || lo < 0) generator::fail(where, "bad range: " + item);
                for (int c = lo; c <= hi; ++c)
                    if (!current->edges.emplace(c, target).second)
                        generator::fail(where, "symbol given twice in one state: " + item);
            }
        }
    }
    if (a.name.empty() || a.decision < 0) generator::fail(path, "name and decision are required");
    const int highest = a.states.empty() ? -1 : a.states.rbegin()->first;
    if (a.declaredStates < 0) a.declaredStates = highest + 1;
    if (highest >= a.declaredStates) generator::fail(path, "a state number beyond the declared count");
    for (const auto& [s, st] : a.states) {
        for (const auto& [sym, target] : st.edges)
            if (target < 0 || target >= a.declaredStates)
                generator::fail(path, "state " + std::to_string(s) + ": edge to an unknown state");
        for (int t : {st.eot, st.eof})
            if (t >= a.declaredStates)
                generator::fail(path, "state " + std::to_string(s) + ": move to an unknown state");
    }
    return a;
}

std::string escape(unsigned v) {
    char buf[16];
    if (v <= 127)
        std::snprintf(buf, sizeof buf, "\\%o", v);
    else
        std::snprintf(buf, sizeof buf, "\\u%04x", v);
    return buf;
}

std::string pack(const std::vector<int>& values) {
    std::string out;
    std::size_t i = 0;
    while (i < values.size()) {
        const unsigned v = static_cast<unsigned>(values[i]) & 0xFFFF;
        std::size_t n = 1;
        while (i + n < values.size() && (static_cast<unsigned>(values[i + n]) & 0xFFFF) == v && n < 0xFFFF)
            ++n;
        out += escape(static_cast<unsigned>(n));
        out += escape(v);
        i += n;
    }
    return out;
}

std::string literal(const std::string& packed) {
    return "R\"dfa(" + packed + ")dfa\"";
}

std::string generate(const Automaton& a, const std::string& source) {
    const int n = a.declaredStates;
    std::vector<int> eot(n, -1), eof(n, -1), min(n, -1), max(n, -1), accept(n, -1), special(n, -1);
    std::vector<std::string> rows(n);
    for (const auto& [s, st] : a.states) {
        eot[s] = st.eot;
        eof[s] = st.eof;
        accept[s] = st.accept;
        special[s] = st.special;
        if (st.edges.empty()) continue;
        const int lo = st.edges.begin()->first;
        const int hi = st.edges.rbegin()->first;
        min[s] = lo;
        max[s] = hi;
        std::vector<int> row(static_cast<std::size_t>(hi - lo + 1), -1);
        for (const auto& [sym, target] : st.edges)
            row[static_cast<std::size_t>(sym - lo)] = target;
        rows[s] = pack(row);
    }
    std::string out;
    out += "// Packed prediction tables of decision " + std::to_string(a.decision) + ".\n";
    out += "// Generated by src/parser/tools/mkdfa from " + source + "; do not edit.\n";
    out += "// clang-format off\n";
    out += "#pragma once\n\n#include <string_view>\n\n";
    out += "namespace sqlparse::tables::" + a.name + " {\n\n";
    out += "inline constexpr int kDecision = " + std::to_string(a.decision) + ";\n";
    out += "inline constexpr std::u16string_view kDescription =\n    u" + literal(a.description) + ";\n\n";
    out += "inline constexpr std::string_view kEot = " + literal(pack(eot)) + ";\n";
    out += "inline constexpr std::string_view kEof = " + literal(pack(eof)) + ";\n";
    out += "inline constexpr std::string_view kMin = " + literal(pack(min)) + ";\n";
    out += "inline constexpr std::string_view kMax = " + literal(pack(max)) + ";\n";
    out += "inline constexpr std::string_view kAccept = " + literal(pack(accept)) + ";\n";
    out += "inline constexpr std::string_view kSpecial = " + literal(pack(special)) + ";\n\n";
    out += "inline constexpr std::string_view kTransition[" + std::to_string(n) + "] = {\n";
    for (int s = 0; s < n; ++s)
        out += rows[s].empty() ? "    \"\",\n" : "    " + literal(rows[s]) + ",\n";
    out += "};\n\n} // namespace sqlparse::tables::" + a.name + "\n";
    return out;
}

} // namespace

int main(int argc, char** argv) {
    bool check = false;
    int arg = 1;
    if (argc > 1 && std::string(argv[1]) == "--check") {
        check = true;
        ++arg;
    }
    if (argc - arg != 3) {
        std::cerr << "usage: mkdfa [--check] <vocabulary.txt> <automaton.txt> <tables.inc>\n";
        return 2;
    }
    const std::string source = argv[arg + 1];
    const auto vocabulary = readVocabulary(argv[arg]);
    const Automaton a = read(source, vocabulary);
    // Name the source by its path inside the repository.
    std::string shown = source;
    const auto at = shown.rfind("src/parser/");
    if (at != std::string::npos) shown = shown.substr(at);
    return generator::emit(generate(a, shown), argv[arg + 2], check, "mkdfa");
}
