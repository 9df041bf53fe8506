// The engine's SQL language as data, and a generator of statements from it.
//
// The grammar is a list of rules "name: alternative | alternative ...", one
// rule per line, written after the engine's own grammar (SQLite 3.15). In an
// alternative, lower-case words are rules, upper-case words are keywords,
// quoted texts ('(' or '||') are punctuation, and words that begin with "@"
// are the generator's own terminals: names of the schema that the statements
// run against (@table, @col, ...), fresh names (@newtable, ...), literals and
// keywords used as names. "-" is the empty alternative; "*N" at the end of an
// alternative gives it weight N (1 otherwise).
//
// The generator expands the start rule with a seeded random number generator.
// Below a depth it keeps to the alternatives that end soonest, so statements
// stay short. In systematic mode it visits every alternative of every rule
// in turn and forces it on the shortest way from the start rule to its rule.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace sqldiff {

struct TAlternative {
    std::vector<std::string> symbols;
    int weight = 1;
    int height = 0; // the least depth at which it can end
};

struct TRule {
    std::string name;
    std::vector<TAlternative> alternatives;
    int height = 0;
};

class TGrammar {
public:
    // The engine's grammar as this file gives it.
    static const TGrammar& Engine();
    // Reads a grammar text; throws std::runtime_error on a rule that is used
    // but never given or on a rule that can never end.
    explicit TGrammar(const std::string& text, const std::string& start);

    const std::vector<TRule>& rules() const { return rules_; }
    int find(const std::string& name) const; // -1 when no rule has that name
    int start() const { return start_; }
    // One line per alternative: "rule#index: symbols".
    std::string describe(int rule, int alternative) const;

    // The shortest way from the start rule to a rule: the (rule, alternative,
    // symbol index) of each step, the last step's rule being the target's parent.
    struct TStep {
        int rule, alternative, symbol;
    };
    const std::vector<TStep>& pathTo(int rule) const { return paths_[rule]; }
    bool reachable(int rule) const { return rule == start_ || !paths_[rule].empty(); }

private:
    std::vector<TRule> rules_;
    std::vector<std::vector<TStep>> paths_;
    int start_ = 0;
};

// Names of the schema that the generated statements refer to: the engine
// gets it first (SchemaScript), so that a statement of valid syntax prepares.
std::string SchemaScript();
// The keywords that the engine also takes as names (its fallback list).
const std::vector<std::string>& NameKeywords();
// Keywords that the engine never takes as plain names.
const std::vector<std::string>& ReservedKeywords();

// One generated statement: its tokens, its text, and the alternative of the
// statement rule it came from (its kind).
struct TGenerated {
    std::vector<std::string> tokens;
    std::string kind;
    std::string text() const { return Join(tokens); }
    static std::string Join(const std::vector<std::string>& tokens);
};

class TGenerator {
public:
    TGenerator(const TGrammar& grammar, std::uint64_t seed, int depth);

    // A statement chosen at random.
    TGenerated random();
    // A statement that uses the given alternative of the given rule.
    TGenerated forced(int rule, int alternative);

    std::mt19937_64& rng() { return rng_; }

private:
    void expand(int rule, int depth, std::size_t pathStep, const std::vector<TGrammar::TStep>* path,
                int forcedAlternative, std::vector<std::string>& out);
    void terminal(const std::string& symbol, std::vector<std::string>& out);
    int choose(const TRule& rule, int depth);
    std::string pick(const std::vector<std::string>& list);
    // The name in double quotes, backquotes or brackets.
    std::string anyQuotes(const std::string& name);
    static std::string upper(std::string name);
    // Whether the alternative writes a query of its own.
    static bool holdsQuery(const TAlternative& alternative);
    std::string name();
    std::string fresh(const char* prefix, std::set<std::string>& used);
    bool chance(int percent);

    const TGrammar& grammar_;
    std::mt19937_64 rng_;
    int depth_;
    // What one statement has declared so far.
    std::set<std::string> columns_, ctes_, names_;
    std::vector<std::string> columnOrder_;
    bool primaryKey_ = false;
    int kindAlternative_ = -1;
    int statementRule_ = -1;
    int triggerBodyRule_ = -1;
    int triggerBody_ = 0; // inside how many trigger bodies the expansion is
    int attachExprRule_ = -1;
    int attachExpr_ = 0; // inside how many expressions of ATTACH, DETACH and KEY
};

} // namespace sqldiff
