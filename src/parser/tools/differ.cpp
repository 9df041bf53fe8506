/*
 * Puts one SQL statement before the engine, TSyntaxerJudge and ParserAccepts, and tallies where
 * the latter two differ from the engine. JudgedText builds the text all three read.
 * TEngineJudge::judge prepares it on one in-memory database kept open for the judge's lifetime,
 * then sorts a failure by its message (IsSyntaxRefusal), by how far the engine read and by the
 * statement's shape (RefusalCanHideSyntax). TTally receives these verdicts, groups the differences
 * under tab-separated keys, and report takes those keys apart again. Both library judges resolve
 * their entry points in the constructor, so later calls need no null checks.
 */
#include "differ.h"

#include "parser/parserutils.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace sqldiff {

namespace {

// Fn is deduced from the field passed in, so the cast always gives the type that the TApi field
// declares. Nothing checks that type against the library: a wrong declaration shows only when the
// function is called.
template <class Fn> void bind(void* handle, Fn& target, const char* name, const std::string& library) {
    target = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!target) throw std::runtime_error(library + " lacks " + name);
}

// Only blanks and comments from offset on.
bool onlyBlanks(const std::string& s, std::size_t offset) {
    for (std::size_t i = offset; i < s.size(); ++i) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') continue;
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            // Stops on the line break itself, which the outer loop's ++i then steps over; without
            // a line break i reaches the end and the scan finishes.
            while (i < s.size() && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const auto end = s.find("*/", i + 2);
            // A block comment that is never closed runs to the end of the text, so nothing but
            // comment is left.
            if (end == std::string::npos) return true;
            // end is the "*" of the closing pair, so end + 1 is its "/", and the loop's ++i moves
            // past it.
            i = end + 1;
            continue;
        }
        return false;
    }
    return true;
}

// The engine's tokens as far as the judge needs them: words upper-cased,
// quoted names, strings and numbers as one token each, every other character
// alone; blanks and comments skipped.
struct TToken {
    // The kind keeps a quoted "ORDER" or [AS] from passing for the keyword: the callers compare
    // text only on Word tokens, and parentheses only on Other.
    enum TKind { Word, Quoted, Other } kind;
    std::string text;
};

// One pass with i at the start of the next token; each branch moves i forward, so the loop ends on
// malformed text too. For example, select "a b"(1) gives SELECT, the quoted "a b", "(", 1 and ")".
std::vector<TToken> tokens(const std::string& s) {
    std::vector<TToken> out;
    // Bytes from 0x80 up count as word characters, so a UTF-8 name stays in one token. The cast to
    // unsigned char is required, because isalnum is undefined for negative values.
    auto wordChar = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
    };
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            ++i;
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            // find gives npos when the comment is on the last line; min turns that into the end of
            // the text.
            i = std::min(s.find('\n', i), s.size());
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const auto close = s.find("*/", i + 2);
            i = close == std::string::npos ? s.size() : close + 2;
        } else if (c == '"' || c == '`' || c == '\'' || c == '[') {
            const char closing = c == '[' ? ']' : c;
            std::size_t j = i + 1;
            for (; j < s.size(); ++j)
                if (s[j] == closing) {
                    // A doubled quote stands for one quote inside the text: 'it''s' is one token,
                    // not two. Square brackets have no such doubling, so the first "]" closes the
                    // name.
                    if (closing != ']' && j + 1 < s.size() && s[j + 1] == closing)
                        ++j;
                    else
                        break;
                }
            // When the quote is never closed, j is already at the end; the min keeps the token's
            // end, and the next i, within the text.
            j = std::min(j + 1, s.size());
            out.push_back({TToken::Quoted, s.substr(i, j - i)});
            i = j;
        } else if (wordChar(c)) {
            std::string word;
            while (i < s.size() && wordChar(s[i]))
                word += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
            out.push_back({TToken::Word, word});
        } else {
            out.push_back({TToken::Other, std::string(1, c)});
            ++i;
        }
    }
    return out;
}

// Turns tabs into blanks as well as line breaks. In TTally::add this keeps the message free of the
// tab that separates the parts of a group key.
std::string oneLine(const std::string& s) {
    std::string out;
    for (char c : s)
        out += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    return out;
}

} // namespace

const char* VerdictName(TVerdict v) {
    switch (v) {
    case TVerdict::Accepts:
        return "accepts";
    case TVerdict::Refuses:
        return "refuses";
    case TVerdict::Undecided:
        return "undecided";
    }
    // Reached only by a value outside the three enumerators.
    return "?";
}

// Looks for the phrases anywhere in the message, because the engine puts variable parts around
// them: near "FORM": syntax error matches by its end, and 2 columns assigned 3 values by its
// middle.
bool IsSyntaxRefusal(const std::string& m) {
    static const char* const kSyntax[] = {"syntax error", "incomplete input", "unrecognized token"};
    for (const char* s : kSyntax)
        if (m.find(s) != std::string::npos) return true;
    // Refusals of the grammar's actions that do not depend on the schema.
    static const char* const kGrammarActions[] = {
        "a JOIN clause is required before",
        "unknown or unsupported join type",
        "RIGHT and FULL OUTER JOINs are not currently supported",
        "ORDER BY clause should come after",
        "LIMIT clause should come after",
        "unknown table option",
        "qualified table names are not allowed on INSERT, UPDATE, and DELETE statements within triggers",
        "the INDEXED BY clause is not allowed on UPDATE or DELETE statements within triggers",
        "the NOT INDEXED clause is not allowed on UPDATE or DELETE statements within triggers",
        "expressions prohibited in PRIMARY KEY and UNIQUE constraints",
        "variable number must be between",
        "columns assigned",
        "parser stack overflow",
        "ORDER BY without LIMIT on",
    };
    for (const char* s : kGrammarActions)
        if (m.find(s) != std::string::npos) return true;
    return false;
}

namespace {

// ORDER BY or LIMIT before UNION, INTERSECT or EXCEPT of the same query: the
// engine refuses it while it builds the compound, after it resolved names.
bool orderBeforeCompound(const std::vector<TToken>& t) {
    // The bottom entry stands for the text outside all parentheses. "(" pushes a fresh flag and
    // ")" drops it, so an ORDER BY in a subquery does not count for the query around it: SELECT a
    // FROM (SELECT a FROM t ORDER BY a) UNION SELECT 1 gives false.
    std::vector<bool> ordered{false}; // per parenthesis depth
    for (const TToken& token : t) {
        if (token.kind == TToken::Other && token.text == "(") {
            ordered.push_back(false);
        } else if (token.kind == TToken::Other && token.text == ")") {
            // A stray ")" must not remove the bottom entry, since back() on an empty vector is
            // undefined.
            if (ordered.size() > 1) ordered.pop_back();
        } else if (token.kind == TToken::Word) {
            if (token.text == "ORDER" || token.text == "LIMIT") ordered.back() = true;
            if (token.text == "UNION" || token.text == "INTERSECT" || token.text == "EXCEPT") {
                // In SELECT a FROM t ORDER BY a UNION SELECT 1 the flag is set at ORDER and still
                // set at UNION, both at depth 0.
                if (ordered.back()) return true;
            }
        }
    }
    return false;
}

} // namespace

// Works on the tokens alone, without the engine. It expects the bare statement: with the ";" of
// JudgedText added, each CREATE TABLE with a column list would seem to have something after its
// closing parenthesis.
bool RefusalCanHideSyntax(const std::string& statement) {
    const std::vector<TToken> t = tokens(statement);
    if (orderBeforeCompound(t)) return true;
    // Includes the bounds check, so the prefix tests below can look past the end of a short
    // statement and simply get false.
    auto word = [&](std::size_t i, const char* w) {
        return i < t.size() && t[i].kind == TToken::Word && t[i].text == w;
    };
    std::size_t i = 0;
    if (word(i, "EXPLAIN")) {
        ++i;
        if (word(i, "QUERY") && word(i + 1, "PLAN")) i += 2;
    }
    if (!word(i, "CREATE")) return false;
    ++i;
    if (word(i, "TEMP") || word(i, "TEMPORARY")) ++i;
    if (word(i, "VIEW")) return true;
    if (!word(i, "TABLE")) return false;
    // CREATE TABLE ... AS SELECT: the columns of the query. CREATE TABLE with
    // its columns: the checks, when a table option follows the columns (no
    // other grammar action runs on the last token).
    for (++i; i < t.size(); ++i) {
        // Only an AS before the first "(" is looked for here, which is where CREATE TABLE t AS
        // SELECT has it; an AS inside the column list, as in a generated column, is not reached.
        if (word(i, "AS")) return true;
        if (t[i].kind == TToken::Other && t[i].text == "(") break;
    }
    int depth = 0;
    for (; i < t.size(); ++i) {
        if (t[i].kind != TToken::Other) continue;
        if (t[i].text == "(") ++depth;
        // Finds the parenthesis that closes the column list and tells whether a token follows it.
        // CREATE TABLE t(a CHECK(b > 0)) STRICT takes depth through 1, 2, 1, 0, and STRICT
        // follows, so true; without STRICT it is false.
        if (t[i].text == ")" && --depth == 0) return i + 1 < t.size();
    }
    // The column list never opened or never closed, so no table option can follow it.
    return false;
}

// The line break ends a "--" comment on the statement's last line; without it the ";" would become
// part of that comment.
std::string JudgedText(const std::string& statement) {
    return statement + "\n;";
}

// ---------------------------------------------------------------- engine

struct TEngineJudge::TApi {
    // decltype takes the exact signatures from the header without using the functions, so these
    // fields create no link dependency on the library.
    decltype(&::sqlite3_open) open = nullptr;
    decltype(&::sqlite3_close) close = nullptr;
    decltype(&::sqlite3_exec) exec = nullptr;
    decltype(&::sqlite3_complete) complete = nullptr;
    decltype(&::sqlite3_prepare_v2) prepare = nullptr;
    decltype(&::sqlite3_finalize) finalize = nullptr;
    decltype(&::sqlite3_errmsg) errmsg = nullptr;
    decltype(&::sqlite3_libversion) libversion = nullptr;
};

// A constructor that throws never gets its destructor run, so each failure after the open below
// has to close the database by hand.
TEngineJudge::TEngineJudge(const std::string& schema, const std::string& library) : api_(new TApi) {
    // Kept loaded for the process, as the program keeps it.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error("cannot load the engine library " + library);
    bind(handle, api_->open, "sqlite3_open", library);
    bind(handle, api_->close, "sqlite3_close", library);
    bind(handle, api_->exec, "sqlite3_exec", library);
    bind(handle, api_->complete, "sqlite3_complete", library);
    bind(handle, api_->prepare, "sqlite3_prepare_v2", library);
    bind(handle, api_->finalize, "sqlite3_finalize", library);
    bind(handle, api_->errmsg, "sqlite3_errmsg", library);
    bind(handle, api_->libversion, "sqlite3_libversion", library);
    sqlite3* db = nullptr;
    if (api_->open(":memory:", &db) != SQLITE_OK) {
        // sqlite3_open usually hands back a connection even when it fails, and that one has to be
        // closed too; closing a null connection does nothing.
        api_->close(db);
        throw std::runtime_error("cannot open an in-memory database");
    }
    db_ = db;
    char* error = nullptr;
    if (api_->exec(db, schema.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied before the close, because the text belongs to the connection.
        const std::string message = api_->errmsg(db);
        api_->close(db);
        db_ = nullptr;
        throw std::runtime_error("the schema does not run: " + message);
    }
}

// Defined here, where TApi is complete, because the unique_ptr in the header cannot delete an
// incomplete type.
TEngineJudge::~TEngineJudge() {
    if (db_) api_->close(static_cast<sqlite3*>(db_));
}

const char* TEngineJudge::version() const {
    return api_->libversion();
}

// Only prepares the statement and never steps it, so a judged INSERT or DROP leaves the schema as
// it was for the next call. message is written only when the prepare fails; after an acceptance it
// keeps its old value.
TVerdict TEngineJudge::judge(const std::string& statement, std::string* message) {
    // The ";" lets the engine finish the statement inside the text, so that
    // its tail tells whether it read the statement to the end.
    const std::string text = JudgedText(statement);
    auto* db = static_cast<sqlite3*>(db_);
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // tail is set to point into text, so text has to outlive every use of it below.
    const int rc = api_->prepare(db, text.c_str(), static_cast<int>(text.size()), &stmt, &tail);
    if (stmt) api_->finalize(stmt);
    // What follows the first complete statement decides. SELECT 1 is read up to the added ";",
    // nothing is left, and it is accepted; SELECT 1; leaves the added ";" unread, which is no
    // blank, so it is undecided.
    if (rc == SQLITE_OK)
        return onlyBlanks(text, tail ? tail - text.c_str() : 0) ? TVerdict::Accepts : TVerdict::Undecided;
    // Has to be read before any other call on this connection, which could replace the message.
    const std::string m = api_->errmsg(db);
    if (message) *message = m;
    // Comes before the test of how far the engine read: a syntax error often stops it midway, and
    // that is still a refusal, not an undecided case.
    if (IsSyntaxRefusal(m)) return TVerdict::Refuses;
    const std::size_t read = tail ? static_cast<std::size_t>(tail - text.c_str()) : 0;
    // SELECT x FROM t becomes a text of 17 bytes. If column x is missing, the engine says so at
    // the final ";", read is 17, and the statement counts as accepted. An error raised earlier
    // leaves read below 17 and the rest unchecked.
    if (read < text.size() || RefusalCanHideSyntax(statement)) return TVerdict::Undecided;
    return TVerdict::Accepts;
}

// For "SELECT 1; SELECT 2;" the result is 8 and 18. Text after the last completing ";" adds no
// offset.
std::vector<std::size_t> TEngineJudge::ends(const std::string& script) {
    std::vector<std::size_t> out;
    std::size_t start = 0;
    for (std::size_t p = script.find(';'); p != std::string::npos; p = script.find(';', p + 1)) {
        // A ";" inside a string, a comment or a trigger body does not complete the text. start
        // then stays put, and the next try covers the same beginning up to the following ";".
        if (api_->complete(script.substr(start, p - start + 1).c_str())) {
            out.push_back(p);
            start = p + 1;
        }
    }
    return out;
}

// ---------------------------------------------------------------- Syntaxer

std::size_t syntaxer_abi::ScriptBufferSize(const std::string& text) {
    // Counts every ";", also those in strings and comments, so it is an upper bound on the
    // separators. Two of them give 45 bytes.
    return 22 * static_cast<std::size_t>(std::count(text.begin(), text.end(), ';')) + 1;
}

struct TSyntaxerJudge::TApi {
    syntaxer_abi::TFree free = nullptr;
    syntaxer_abi::TSyntaxCheck check = nullptr;
    syntaxer_abi::TParseScript parseScript = nullptr;
};

// make_shared runs where TApi is complete and stores how to delete it, so the class needs no
// destructor of its own, and copies of a judge share one table of entry points.
TSyntaxerJudge::TSyntaxerJudge(const std::string& path) : api_(std::make_shared<TApi>()) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error("cannot load " + path + ": " + dlerror());
    bind(handle, api_->free, "FreeAllocateMem", path);
    bind(handle, api_->check, "SyntaxCheck", path);
    bind(handle, api_->parseScript, "ParseScript", path);
}

// The verdict rests on the error count alone. The parentheses and scopes are received only because
// the call returns them, and they have to be released.
bool TSyntaxerJudge::accepts(const std::string& statement, std::string* message) const {
    int errorCount = 0, parenthesisCount = 0, scopeCount = 0;
    syntaxer_abi::TErrorInfo* errors = nullptr;
    syntaxer_abi::TParenthesisInfo* parentheses = nullptr;
    syntaxer_abi::TScopeInfo* scopes = nullptr;
    const std::string text = JudgedText(statement);
    api_->check(syntaxer_abi::kCheckScript, text.c_str(), -1, -1, &errorCount, &errors, &parenthesisCount,
                &parentheses, &scopeCount, &scopes);
    // Copies the first message before the loop below releases it. Without an error the caller's
    // message stays unchanged.
    if (message && errorCount > 0 && errors) *message = errors[0].Message ? errors[0].Message : "";
    // The strings inside the records go first; once the arrays are released, their pointers can no
    // longer be reached. Releasing goes through the library's own function, which has to match its
    // allocator.
    for (int i = 0; errors && i < errorCount; ++i)
        api_->free(reinterpret_cast<void**>(&errors[i].Message));
    for (int i = 0; scopes && i < scopeCount; ++i)
        api_->free(reinterpret_cast<void**>(&scopes[i].AliasText));
    api_->free(reinterpret_cast<void**>(&errors));
    api_->free(reinterpret_cast<void**>(&parentheses));
    api_->free(reinterpret_cast<void**>(&scopes));
    return errorCount == 0;
}

// ParseScript writes lines of the form row=column, both counted from 1. They are turned into byte
// offsets here so that they can be compared with TEngineJudge::ends.
std::vector<std::size_t> TSyntaxerJudge::separators(const std::string& script) const {
    std::string out(syntaxer_abi::ScriptBufferSize(script), '\0');
    api_->parseScript(script.c_str(), out.data());
    // Line starts, and columns in code points (a byte that starts no valid
    // sequence counts as one).
    std::vector<std::size_t> lineStarts{0};
    for (std::size_t i = 0; i < script.size(); ++i)
        if (script[i] == '\n') lineStarts.push_back(i + 1);
    std::vector<std::size_t> result;
    // c_str() cuts the buffer at its first zero byte, so the unused rest of it is not read as a
    // line.
    std::istringstream in(out.c_str());
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::size_t row = std::stoul(line.substr(0, eq));
        long column = std::stol(line.substr(eq + 1));
        // Rows count from 1, so row 0 would index before the first line start; a row past the last
        // line has no start either. Both are dropped.
        if (row == 0 || row > lineStarts.size()) continue;
        std::size_t p = lineStarts[row - 1];
        // Takes column - 1 steps of one code point each. For SELECT 'é'; the separator is reported
        // as 1=11: ten steps cross eleven bytes, because é takes two, and p ends at byte 11, the
        // ";".
        while (--column > 0 && p < script.size()) {
            const unsigned char c = static_cast<unsigned char>(script[p]);
            // The leading bits of the first byte give the sequence length: 110 for two bytes, 1110
            // for three, 11110 for four.
            const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
            p += static_cast<std::size_t>(length);
        }
        result.push_back(p);
    }
    return result;
}

// ---------------------------------------------------------------- parser

bool ParserSplit(const std::string& script, std::vector<std::string>& statements, std::string* message) {
    int col = -1, row = -1;
    QString hint;
    schema::TStringListRef list;
    const bool ok = SplitSqlScript(QString::fromStdString(script), col, row, hint, list);
    // Written on success too, unlike in TEngineJudge::judge, so the message alone does not tell
    // whether the split failed.
    if (message) *message = hint.toStdString();
    // Cleared before the result is looked at, so a failed split leaves an empty list and not the
    // statements of an earlier call.
    statements.clear();
    if (ok && list)
        for (const QString& s : *list)
            statements.push_back(s.toStdString());
    return ok;
}

// The count does not affect the verdict: a text that splits into several statements is still
// accepted, and the caller has to look at count to notice. After a failure count is 0.
bool ParserAccepts(const std::string& statement, std::string* message, int* count) {
    std::vector<std::string> statements;
    const bool ok = ParserSplit(JudgedText(statement), statements, message);
    if (count) *count = static_cast<int>(statements.size());
    return ok;
}

std::string DefaultSyntaxerPath() {
    // The variable wins without a check that the library exists there; a wrong folder shows up
    // when TSyntaxerJudge tries to load it.
    if (const char* dir = std::getenv("CORVALE_BIN_DIR")) return std::string(dir) + "/libsyntaxer.so";
    std::error_code error;
    // The overloads that take an error code do not throw. If the link cannot be read, self is
    // empty and the paths below become relative to the working directory.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path dir = self.parent_path();
    // For a program /opt/app/tools/differ this is /opt/app/bin/libsyntaxer.so, and the last resort
    // is /opt/app/tools/libsyntaxer.so.
    const std::filesystem::path beside = dir.parent_path() / "bin" / "libsyntaxer.so";
    if (std::filesystem::exists(beside, error)) return beside.string();
    return (dir / "libsyntaxer.so").string();
}

// ---------------------------------------------------------------- tally

namespace {

const char* judgeName(TTally::TJudge judge) {
    return judge == TTally::Syntaxer ? "syntaxer" : "parser";
}

// count rises for each call, also for a repeated example, so it can be far larger than the number
// of examples kept.
void keep(TTally::TGroup& g, const std::string& example, std::size_t max) {
    ++g.count;
    auto shorter = [](const std::string& a, const std::string& b) {
        // Equal lengths fall back to alphabetical order, so the kept examples do not depend on the
        // order in which statements arrive, as long as max stays the same.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    };
    if (std::find(g.examples.begin(), g.examples.end(), example) != g.examples.end()) return;
    // Inserts in order and then cuts the longest. With max 3 and lengths 5, 8 and 9, a new one of
    // length 6 leaves 5, 6 and 8; one of length 12 is inserted last and dropped at once.
    g.examples.insert(std::upper_bound(g.examples.begin(), g.examples.end(), example, shorter), example);
    if (g.examples.size() > max) g.examples.pop_back();
}

} // namespace

std::string GroupCategory(const std::string& key) {
    // Without a tab find gives npos, and the whole key is returned.
    return key.substr(0, key.find('\t'));
}

TTally::TGroup* TTally::add(TJudge judge, const std::string& kind, TVerdict engine, bool accepts,
                            const std::string& engineMessage, const std::string& judgeMessage,
                            const std::string& statement) {
    if (engine == TVerdict::Undecided) return nullptr;
    // Both sides accept or both refuse. Past this line they differ, so accepts alone tells the
    // direction: true means that the engine refused.
    if ((engine == TVerdict::Accepts) == accepts) return nullptr;
    const std::string category = std::string(judgeName(judge)) + (accepts ? "-accepts" : "-refuses");
    ++categories_[category];
    // Refusals group by the judge's message, acceptances by the engine's
    // without the names it quotes after a colon ("unknown table option: x").
    std::string message = oneLine(accepts ? engineMessage : judgeMessage);
    // Messages that begin with "near " are left whole, since their reason comes after the colon:
    // near "x": syntax error would shrink to near "x". In contrast, unknown table option: foo and
    // unknown table option: bar fall into one group.
    if (accepts && message.compare(0, 5, "near ") != 0 && message.find(": ") != std::string::npos)
        message.erase(message.find(": "));
    TGroup& g = groups_[category + "\t" + kind + "\t" + message];
    // The group keeps the messages of its latest statement, which need not belong to any of the
    // kept examples.
    g.engineMessage = engineMessage;
    g.judgeMessage = judgeMessage;
    keep(g, statement, 3);
    // Stays valid while further groups are added, because a std::map does not move its elements.
    return &g;
}

// Does not touch endsChecked, so the caller has to count the checked scripts itself, agreeing ones
// included.
void TTally::addEnds(TJudge judge, bool agree, const std::string& script, const std::string& detail) {
    if (agree) return;
    const std::string category = std::string(judgeName(judge)) + "-ends";
    ++categories_[category];
    // The fixed kind "script" gives the key the same three parts as in add, which report relies on
    // when it splits the key.
    TGroup& g = groups_[category + "\t" + "script" + "\t" + detail];
    keep(g, script, 2);
}

// Starts with all six categories at zero, so a run without disagreements still lists each of them.
std::map<std::string, long> TTally::categories() const {
    std::map<std::string, long> all;
    for (const char* judge : {"syntaxer", "parser"})
        for (const char* what : {"-refuses", "-accepts", "-ends"})
            all[std::string(judge) + what] = 0;
    for (const auto& [k, v] : categories_)
        all[k] = v;
    return all;
}

// Counts single disagreements, those over statement ends included, not groups.
long TTally::disagreements() const {
    long n = 0;
    for (const auto& [k, v] : categories_)
        n += v;
    return n;
}

std::string TTally::report(int examples) const {
    std::ostringstream out;
    out << statements() << " statements: the engine accepts " << engineCount(TVerdict::Accepts)
        << ", refuses " << engineCount(TVerdict::Refuses) << ", undecided "
        << engineCount(TVerdict::Undecided) << "; " << endsChecked << " scripts checked for statement ends\n";
    out << "disagreements by category:\n";
    // at() throws for a category missing from this map, so a new one has to be added here as well
    // as in categories().
    static const std::map<std::string, std::string> meaning = {
        {"syntaxer-refuses", "Syntaxer refuses, the engine accepts"},
        {"syntaxer-accepts", "Syntaxer accepts, the engine refuses"},
        {"syntaxer-ends", "Syntaxer's ParseScript separators differ from sqlite3_complete"},
        {"parser-refuses", "the parser refuses, the engine accepts"},
        {"parser-accepts", "the parser accepts, the engine refuses"},
        {"parser-ends", "the parser's statements differ from sqlite3_complete's"}};
    for (const auto& [k, v] : categories())
        out << "  " << k << ": " << v << "  (" << meaning.at(k) << ")\n";
    // Groups, the largest first within each category.
    std::vector<std::pair<std::string, const TGroup*>> sorted;
    // Pointers avoid copying the groups and stay valid, since nothing here changes groups_.
    for (const auto& [k, g] : groups_)
        sorted.emplace_back(k, &g);
    // Groups with equal counts keep the map's key order, so the same tally always gives the same
    // report.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        const std::string ca = GroupCategory(a.first), cb = GroupCategory(b.first);
        return ca != cb ? ca < cb : a.second->count > b.second->count;
    });
    std::string lastCategory;
    for (const auto& [key, g] : sorted) {
        const std::string category = GroupCategory(key);
        if (category != lastCategory) out << "\n== " << category << " (" << meaning.at(category) << ")\n";
        lastCategory = category;
        // Only the first two tabs split the key; a further tab, which a detail given to addEnds
        // may hold, stays part of the message.
        const auto tab1 = key.find('\t'), tab2 = key.find('\t', tab1 + 1);
        out << "[" << g->count << "] kind: " << key.substr(tab1 + 1, tab2 - tab1 - 1)
            << " | message: " << key.substr(tab2 + 1) << "\n";
        if (!g->minimal.empty()) out << "  minimal: " << oneLine(g->minimal) << "\n";
        int n = 0;
        for (const std::string& e : g->examples) {
            // With examples at 0 or below none are printed, and a value above the number kept
            // prints all of them.
            if (n++ >= examples) break;
            out << "    " << oneLine(e) << "\n";
        }
    }
    return out.str();
}

} // namespace sqldiff
