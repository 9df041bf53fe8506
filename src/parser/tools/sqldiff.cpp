// sqldiff: generates SQL statements from the engine's grammar (sqlgrammar.h)
// and puts each through three judges: the engine (sqlite3_prepare_v2 on an
// in-memory database that holds the schema the statements refer to),
// Syntaxer (SyntaxCheck of libsyntaxer.so) and Corvale's SQL parser
// (SplitSqlScript). It reports every statement on which Syntaxer or the
// parser disagrees with the engine about accepting it, and every script of
// statements that all three accept on which Syntaxer (ParseScript) or the
// parser (SplitSqlScript) ends the statements elsewhere than the engine
// (sqlite3_complete). How the engine's refusals are told apart (syntax, a
// refusal past the syntax, undecided) is written in differ.h.
//
// Usage:
//   sqldiff [options]
//     --seed N          seed of the generator (default 1)
//     --count N         statements to generate (default 10000)
//     --mode M          random | systematic | both (default both): systematic
//                       forces every alternative of every rule in turn on the
//                       shortest way from the start rule; random expands freely
//     --depth N         nesting depth below which rules expand freely (default 5)
//     --scripts N       check statement ends on a script of every N statements
//                       that all three judges accept (default 4; 0: never)
//     --examples N      examples printed per group (default 2)
//     --no-minimize     do not shrink the first statement of each group
//     --library PATH    the engine library (default libsqlcipher.so.0)
//     --syntaxer PATH   libsyntaxer.so (default: $CORVALE_BIN_DIR, else the
//                       build's bin folder beside this program's folder)
//     --fail-on LIST    comma-separated categories whose disagreements make the
//                       exit status 1, or "all" (default: none); categories are
//                       syntaxer-refuses, syntaxer-accepts, syntaxer-ends,
//                       parser-refuses, parser-accepts, parser-ends
//     --print           print every statement with the three verdicts
//     --table FILE      instead of generating, judge the rows of a table of
//                       constructs (tests/support/sql_constructs.tsv: verdict,
//                       name and statement separated by tabs) and print each
//                       row on which a judge differs from the table
//     --schema          print the schema the statements run against and stop
//     --grammar         print the grammar's alternatives and stop
//
// A long run:  build/tools/sqldiff --count 1000000 --seed 7
// The exit status is 0 unless a category named by --fail-on has a
// disagreement (1), or a judge cannot be loaded (2).
#include "differ.h"
#include "sqlgrammar.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace sqldiff;

namespace {

// The statement being judged, for the report of a judge that crashes on it.
const std::string* gJudged = nullptr;

extern "C" void reportCrash(int signal) {
    static const char kHead[] = "sqldiff: a judge crashed on the statement:\n";
    ssize_t ignored = ::write(2, kHead, sizeof kHead - 1);
    if (gJudged) ignored = ::write(2, gJudged->data(), gJudged->size());
    ignored = ::write(2, "\n", 1);
    (void)ignored;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

struct TOptions {
    std::uint64_t seed = 1;
    long count = 10000;
    std::string mode = "both";
    int depth = 5;
    int scripts = 4;
    int examples = 2;
    bool minimize = true;
    std::string library = "libsqlcipher.so.0";
    std::string syntaxer;
    std::set<std::string> failOn;
    bool print = false;
    std::string table;
};

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "sqldiff: " << problem << "\n"
              << "usage: sqldiff [--seed N] [--count N] [--mode random|systematic|both] [--depth N]\n"
                 "               [--scripts N] [--examples N] [--no-minimize] [--library PATH]\n"
                 "               [--syntaxer PATH] [--fail-on LIST|all] [--print] [--schema] [--grammar]\n";
    std::exit(2);
}

// Where one judge stands on one statement.
struct TVerdicts {
    TVerdict engine;
    std::string engineMessage;
    bool syntaxer = false, parser = false;
    std::string syntaxerMessage, parserMessage;
    int parserCount = 0;
};

class TRun {
public:
    TRun(const TOptions& options, TEngineJudge& engine, const TSyntaxerJudge& syntaxer)
        : options_(options), engine_(engine), syntaxer_(syntaxer), scriptRng_(options.seed ^ 0x5eedULL) {}

    void statement(const TGenerated& g) {
        const std::string text = g.text();
        // Said first, so that a statement that brings a judge down is known.
        if (options_.print) std::cout << "statement: " << text << std::endl;
        gJudged = &text;
        TVerdicts v = judge(text);
        tally_.count(v.engine);
        if (options_.print)
            std::cout << VerdictName(v.engine) << " syntaxer=" << (v.syntaxer ? "accepts" : "refuses")
                      << " parser=" << (v.parser ? "accepts" : "refuses")
                      << (v.engineMessage.empty() ? "" : " | engine: " + v.engineMessage) << "\n";
        const bool parserOne = v.parser && v.parserCount == 1;
        if (auto* group = tally_.add(TTally::Syntaxer, g.kind, v.engine, v.syntaxer, v.engineMessage,
                                     v.syntaxerMessage, text);
            group && group->count == 1 && options_.minimize)
            group->minimal = shrink(g.tokens, v.engine, [this](const std::string& t) {
                std::string m;
                return syntaxer_.accepts(t, &m);
            });
        // A parser that takes one statement for two refuses it as one statement.
        const std::string parserMessage = v.parser && !parserOne
                                              ? "split into " + std::to_string(v.parserCount) + " statements"
                                              : v.parserMessage;
        if (auto* group =
                tally_.add(TTally::Parser, g.kind, v.engine, parserOne, v.engineMessage, parserMessage, text);
            group && group->count == 1 && options_.minimize)
            group->minimal = shrink(g.tokens, v.engine, [](const std::string& t) {
                int count = 0;
                return ParserAccepts(t, nullptr, &count) && count == 1;
            });
        if (options_.scripts > 0 && v.engine == TVerdict::Accepts && v.syntaxer && parserOne) {
            pending_.push_back(text);
            if (static_cast<int>(pending_.size()) >= options_.scripts) script();
        }
    }

    void finish() {
        if (pending_.size() > 1) script();
    }
    TTally& tally() { return tally_; }

private:
    TVerdicts judge(const std::string& text) {
        TVerdicts v;
        v.engine = engine_.judge(text, &v.engineMessage);
        v.syntaxer = syntaxer_.accepts(text, &v.syntaxerMessage);
        v.parser = ParserAccepts(text, &v.parserMessage, &v.parserCount);
        return v;
    }

    // Removes tokens, the largest runs first, while the judge still disagrees
    // with the engine in the same direction and the engine still decides.
    std::string shrink(std::vector<std::string> tokens, TVerdict engine,
                       const std::function<bool(const std::string&)>& accepts) {
        auto holds = [&](const std::vector<std::string>& t) {
            const std::string text = TGenerated::Join(t);
            if (t.empty()) return false;
            const TVerdict e = engine_.judge(text);
            return e == engine && accepts(text) != (e == TVerdict::Accepts);
        };
        int budget = 4000;
        std::size_t run = std::max<std::size_t>(tokens.size() / 2, 1);
        while (budget > 0) {
            bool removed = false;
            for (std::size_t i = 0; i + run <= tokens.size() && budget > 0; --budget) {
                std::vector<std::string> candidate(tokens.begin(), tokens.begin() + static_cast<long>(i));
                candidate.insert(candidate.end(), tokens.begin() + static_cast<long>(i + run), tokens.end());
                if (holds(candidate)) {
                    tokens = std::move(candidate);
                    removed = true;
                } else {
                    ++i;
                }
            }
            if (!removed) {
                if (run == 1) break;
                run /= 2;
            }
        }
        return TGenerated::Join(tokens);
    }

    // A script of the pending statements with varied separators; checks where
    // each judge ends its statements against where they were put.
    void script() {
        static const char* const kAfter[] = {";\n",           " ;\n",   ";", ";\n-- note; x\n",
                                             ";/* a; b */\n", "\n;\n\n"};
        std::string text;
        std::vector<std::size_t> ends;
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            if (scriptRng_() % 6 == 0) text += "/* ; */ ";
            text += pending_[i];
            const bool last = i + 1 == pending_.size();
            if (last && scriptRng_() % 3 == 0) break; // the last statement without its ";"
            const std::string after = kAfter[scriptRng_() % std::size(kAfter)];
            ends.push_back(text.size() + after.find(';'));
            text += after;
        }
        ++tally_.endsChecked;
        const auto statements = pending_;
        pending_.clear();
        // The engine's ends must be where they were put; anything else is a
        // fault of this program, not of a judge.
        if (engine_.ends(text) != ends) {
            std::cerr << "sqldiff: the engine ends this script elsewhere than it was built:\n"
                      << text << "\n";
            return;
        }
        const auto separators = syntaxer_.separators(text);
        tally_.addEnds(TTally::Syntaxer, separators == ends, text, describeEnds(text, separators, ends));
        std::vector<std::string> parsed;
        std::string message;
        const bool ok = ParserSplit(text, parsed, &message);
        std::string detail;
        if (!ok)
            detail = "the split fails: " + message;
        else if (parsed.size() != statements.size())
            detail = std::to_string(parsed.size()) + " statements for " + std::to_string(statements.size());
        else
            for (std::size_t i = 0; i < parsed.size() && detail.empty(); ++i)
                if (parsed[i] != statements[i]) detail = "statement " + std::to_string(i + 1) + " differs";
        tally_.addEnds(TTally::Parser, detail.empty(), text, detail);
    }

    static std::string describeEnds(const std::string& text, const std::vector<std::size_t>& got,
                                    const std::vector<std::size_t>& want) {
        if (got == want) return {};
        std::ostringstream out;
        out << got.size() << " separators for " << want.size() << " statement ends";
        (void)text;
        return out.str();
    }

    const TOptions& options_;
    TEngineJudge& engine_;
    const TSyntaxerJudge& syntaxer_;
    TTally tally_;
    std::vector<std::string> pending_;
    std::mt19937_64 scriptRng_;
};

TOptions parse(int argc, char** argv) {
    TOptions o;
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc) usage(std::string(argv[i]) + " needs a value");
        return argv[++i];
    };
    auto number = [&](int& i) -> long {
        const std::string v = value(i);
        char* end = nullptr;
        const long n = std::strtol(v.c_str(), &end, 10);
        if (!end || *end || n < 0) usage("not a number: " + v);
        return n;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seed")
            o.seed = static_cast<std::uint64_t>(number(i));
        else if (a == "--count")
            o.count = number(i);
        else if (a == "--mode") {
            o.mode = value(i);
            if (o.mode != "random" && o.mode != "systematic" && o.mode != "both")
                usage("unknown mode " + o.mode);
        } else if (a == "--depth")
            o.depth = static_cast<int>(number(i));
        else if (a == "--scripts")
            o.scripts = static_cast<int>(number(i));
        else if (a == "--examples")
            o.examples = static_cast<int>(number(i));
        else if (a == "--no-minimize")
            o.minimize = false;
        else if (a == "--library")
            o.library = value(i);
        else if (a == "--syntaxer")
            o.syntaxer = value(i);
        else if (a == "--print")
            o.print = true;
        else if (a == "--table")
            o.table = value(i);
        else if (a == "--fail-on") {
            std::istringstream list(value(i));
            std::string c;
            while (std::getline(list, c, ','))
                o.failOn.insert(c);
        } else if (a == "--schema") {
            std::cout << SchemaScript();
            std::exit(0);
        } else if (a == "--grammar") {
            const TGrammar& g = TGrammar::Engine();
            for (int r = 0; r < static_cast<int>(g.rules().size()); ++r)
                for (int k = 0; k < static_cast<int>(g.rules()[r].alternatives.size()); ++k)
                    std::cout << g.describe(r, k) << "\n";
            std::exit(0);
        } else
            usage("unknown option " + a);
    }
    if (o.syntaxer.empty()) o.syntaxer = DefaultSyntaxerPath();
    const auto known = TTally().categories();
    for (const std::string& c : o.failOn)
        if (c != "all" && !known.count(c)) usage("unknown category " + c);
    return o;
}

// Judges the rows of a table of constructs; the number of rows on which a
// judge differs from the table's verdict.
int judgeTable(const TOptions& options, TEngineJudge& engine, const TSyntaxerJudge& syntaxer) {
    std::ifstream in(options.table);
    if (!in) throw std::runtime_error("cannot read " + options.table);
    std::string line;
    int rows = 0, differing = 0;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        const auto tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos) continue;
        const bool accept = line.substr(0, tab1) == "accept";
        const std::string name = line.substr(tab1 + 1, tab2 - tab1 - 1), sql = line.substr(tab2 + 1);
        ++rows;
        std::string engineMessage, syntaxerMessage, parserMessage;
        const TVerdict e = engine.judge(sql, &engineMessage);
        const bool s = syntaxer.accepts(sql, &syntaxerMessage);
        int count = 0;
        const bool p = ParserAccepts(sql, &parserMessage, &count) && count == 1;
        std::string out;
        if ((e == TVerdict::Accepts) != accept)
            out += " engine " + std::string(VerdictName(e)) + " (" + engineMessage + ")";
        if (s != accept) out += " syntaxer " + std::string(s ? "accepts" : "refuses: " + syntaxerMessage);
        if (p != accept) out += " parser " + std::string(p ? "accepts" : "refuses: " + parserMessage);
        if (out.empty()) continue;
        ++differing;
        std::cout << options.table << ":" << number << ": " << name << " [" << (accept ? "accept" : "refuse")
                  << "]:" << out << "\n    " << sql << "\n";
    }
    std::cout << rows << " rows, " << differing << " on which a judge differs from the table\n";
    return differing;
}

} // namespace

int main(int argc, char** argv) {
    const TOptions options = parse(argc, argv);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal, reportCrash);
    const auto started = std::chrono::steady_clock::now();
    try {
        TEngineJudge engine(SchemaScript(), options.library);
        TSyntaxerJudge syntaxer(options.syntaxer);
        if (!options.table.empty()) return judgeTable(options, engine, syntaxer) ? 1 : 0;
        const TGrammar& grammar = TGrammar::Engine();
        TGenerator generator(grammar, options.seed, options.depth);
        TRun run(options, engine, syntaxer);

        // Systematic: every alternative of every rule, in turn; random: free.
        std::vector<std::pair<int, int>> alternatives;
        for (int r = 0; r < static_cast<int>(grammar.rules().size()); ++r)
            for (int k = 0; k < static_cast<int>(grammar.rules()[r].alternatives.size()); ++k)
                alternatives.emplace_back(r, k);
        for (long n = 0; n < options.count; ++n) {
            const bool systematic = options.mode == "systematic" || (options.mode == "both" && n % 2 == 0);
            if (systematic) {
                const auto [r, k] =
                    alternatives[static_cast<std::size_t>(n / (options.mode == "both" ? 2 : 1)) %
                                 alternatives.size()];
                run.statement(generator.forced(r, k));
            } else {
                run.statement(generator.random());
            }
        }
        run.finish();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::cout << "sqldiff: engine " << engine.version() << ", seed " << options.seed << ", mode "
                  << options.mode << ", " << seconds << " s\n"
                  << run.tally().report(options.examples);
        int status = 0;
        for (const auto& [category, count] : run.tally().categories())
            if (count > 0 && (options.failOn.count("all") || options.failOn.count(category))) {
                std::cout << "sqldiff: " << count << " disagreements in " << category << "\n";
                status = 1;
            }
        return status;
    } catch (const std::exception& e) {
        std::cerr << "sqldiff: " << e.what() << "\n";
        return 2;
    }
}
