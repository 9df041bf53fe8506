// Three judges of one SQL statement: the engine (sqlite3_prepare_v2 on a
// database that holds the schema the statements refer to), Syntaxer (its
// SyntaxCheck, loaded from libsyntaxer.so as Corvale loads it) and Corvale's
// SQL parser (SplitSqlScript). Each says whether it accepts the statement;
// the comparison counts and groups where they disagree, and where they end
// the statements of a script.
//
// The engine's verdict on syntax. A statement is
//   - accepted when it prepares, or when the engine refuses it for a reason
//     past the syntax (no such column, no such function, ...) after it read
//     the statement to its end;
//   - refused when the message is a syntax error of the tokenizer or the
//     grammar ("near ...: syntax error", "incomplete input", "unrecognized
//     token"), or one of the refusals that the engine's grammar actions make
//     whatever the schema holds (ON without a join, an unknown join type,
//     ORDER BY or LIMIT before a compound operator, an unknown table option,
//     qualified names or INDEXED BY inside a trigger, an expression in a
//     PRIMARY KEY or UNIQUE constraint, a parameter number out of range,
//     a row value assigned to a different number of columns, nesting deeper
//     than the engine's parser stack, ORDER BY without LIMIT on UPDATE or
//     DELETE);
//   - undecided when it refused for a reason past the syntax before it read
//     the statement to its end (the engine stops at the first error, so the
//     rest was never checked), or when that refusal can hide one of the
//     syntax: the engine keeps only its last message, and the work that
//     finishes CREATE TABLE (checks, the columns of AS SELECT) and CREATE VIEW
//     (no parameters) runs on the statement's last token even after a
//     grammar action on that token refused it ("... WITHOUT x" with a CHECK
//     that names no column reports the column); and ORDER BY or LIMIT before
//     a compound operator is refused only once the names are resolved, so a
//     name the schema lacks is reported first. Undecided statements are
//     counted, never compared. (CREATE VIEW stores a query with ORDER BY
//     before a compound operator without building it: the engine accepts
//     that statement and refuses the view only when it is used.)
//
// Every judge gets the same text: the statement followed by a line break and
// ";" (JudgedText), so that a statement cut short ends at a ";" for each of
// them, as it does in a script.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sqldiff {

enum class TVerdict { Accepts, Refuses, Undecided };

const char* VerdictName(TVerdict v);

// Whether an engine message refuses the statement's syntax (see above).
bool IsSyntaxRefusal(const std::string& message);
// Whether a refusal past the syntax may stand where the engine would refuse
// the syntax (see above).
bool RefusalCanHideSyntax(const std::string& statement);
// The text that every judge reads for one statement.
std::string JudgedText(const std::string& statement);

// The engine, loaded with dlopen and never linked, with one in-memory
// database that holds the schema.
class TEngineJudge {
public:
    // Throws std::runtime_error when the library or an entry point is missing
    // or the schema does not run.
    explicit TEngineJudge(const std::string& schema, const std::string& library = "libsqlcipher.so.0");
    ~TEngineJudge();
    TEngineJudge(const TEngineJudge&) = delete;
    TEngineJudge& operator=(const TEngineJudge&) = delete;

    // The verdict on one statement (the text holds one statement, no ";"
    // after it), prepared as JudgedText(statement); message gets the engine's
    // message when it refused.
    TVerdict judge(const std::string& statement, std::string* message = nullptr);
    // The byte offsets of the ";" that end statements, as sqlite3_complete
    // tells them: each ";" that completes the text from the previous end.
    std::vector<std::size_t> ends(const std::string& script);
    const char* version() const;

private:
    struct TApi;
    std::unique_ptr<TApi> api_;
    void* db_ = nullptr;
};

// The records of Syntaxer's C interface that the judge reads, as its header
// lays them out (the parser's folder does not include that header; a test
// holds the two layouts equal).
namespace syntaxer_abi {
struct TErrorInfo {
    std::int32_t Line, BeginColumn, EndColumn;
    char* Message;
};
struct TParenthesisInfo {
    std::int32_t TokenType, Line, BeginColumn, EndColumn;
};
struct TScopeInfo {
    std::int32_t BeginLine, BeginColumn, EndLine, EndColumn;
    char* AliasText;
};
constexpr int kCheckScript = 0;
using TFree = int (*)(void**);
using TSyntaxCheck = int (*)(int, const char*, int, int, int*, TErrorInfo**, int*, TParenthesisInfo**, int*,
                             TScopeInfo**);
using TParseScript = int (*)(const char*, char*);
// Bytes that ParseScript may write for a text: 22 for every ";" and one.
std::size_t ScriptBufferSize(const std::string& text);
} // namespace syntaxer_abi

// Syntaxer's verdict through its C interface (libsyntaxer.so).
class TSyntaxerJudge {
public:
    // Throws std::runtime_error when the library cannot be loaded.
    explicit TSyntaxerJudge(const std::string& path);
    // Whether SyntaxCheck of JudgedText(statement) reports no error.
    bool accepts(const std::string& statement, std::string* message = nullptr) const;
    // The byte offsets of the ";" that ParseScript reports as separators.
    std::vector<std::size_t> separators(const std::string& script) const;

private:
    struct TApi;
    std::shared_ptr<TApi> api_;
};

// The SQL parser's verdict: SplitSqlScript of JudgedText(statement) succeeds;
// count gets the number of statements it gives (one when it reads it whole).
bool ParserAccepts(const std::string& statement, std::string* message = nullptr, int* count = nullptr);
// The statements of a script as SplitSqlScript gives them; false when it fails.
bool ParserSplit(const std::string& script, std::vector<std::string>& statements,
                 std::string* message = nullptr);

// Where libsyntaxer.so is looked for by default: $CORVALE_BIN_DIR, else the
// folder "bin" beside the folder of the running program, else that folder.
std::string DefaultSyntaxerPath();

// The disagreements of a run, grouped by judge, direction and statement kind.
class TTally {
public:
    enum TJudge { Syntaxer, Parser };
    // One statement's verdicts, with the judge's first message. Returns the
    // group of the disagreement, none when the judge agrees with the engine.
    struct TGroup;
    TGroup* add(TJudge judge, const std::string& kind, TVerdict engine, bool accepts,
                const std::string& engineMessage, const std::string& judgeMessage,
                const std::string& statement);
    void addEnds(TJudge judge, bool agree, const std::string& script, const std::string& detail);
    void count(TVerdict engine) { ++engine_[static_cast<int>(engine)]; }

    // Categories: "syntaxer-refuses" (refuses what the engine accepts),
    // "syntaxer-accepts" (accepts what the engine refuses), "syntaxer-ends",
    // and the same for "parser-".
    std::map<std::string, long> categories() const;
    long disagreements() const;
    std::string report(int examples) const;

    // The examples kept of one group, shortest first (for the minimizer).
    struct TGroup {
        long count = 0;
        std::vector<std::string> examples; // the shortest few
        std::string engineMessage, judgeMessage;
        std::string minimal; // the first example made as small as it goes
    };
    std::map<std::string, TGroup>& groups() { return groups_; }

    long statements() const { return engine_[0] + engine_[1] + engine_[2]; }
    long engineCount(TVerdict v) const { return engine_[static_cast<int>(v)]; }
    long endsChecked = 0;

private:
    std::map<std::string, TGroup> groups_; // key: category "\t" kind "\t" message
    std::map<std::string, long> categories_;
    long engine_[3] = {0, 0, 0};
};

// The group key's parts.
std::string GroupCategory(const std::string& key);

} // namespace sqldiff
