/*
 * Sets two splits of one SQL text side by side, one by TSqlParse and one by an engine library
 * loaded at run time. LoadCorpus yields the UTF-16 text; Compare parses it, prepares each parsed
 * range with the engine and then matches the statement ends; Report puts the result into words.
 * Positions are UTF-16 indexes into that text, so Report must get the very text that Compare was
 * given. Loaded engines stay in a process-wide table, while each comparison has its own parser and
 * in-memory connection.
 */
#include "corpus.h"

#include "parser/sqlparse.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace sqlcorpus {

using namespace recognizer;

namespace {

int firstChar(const IToken& t) {
    auto* c = dynamic_cast<const ICommonToken*>(&t);
    return c ? c->getStart() : 0;
}

std::string utf8(std::u16string_view s) {
    return Utf16ToUtf8(s);
}

// The engine's entry points that the comparison calls. The library is loaded
// with dlopen and kept for the process, never linked.
struct TEngine {
    // decltype does not evaluate its operand, so these pointers take their types from sqlite3.h
    // without referring to the library's symbols.
    decltype(&::sqlite3_open) open = nullptr;
    decltype(&::sqlite3_close) close = nullptr;
    decltype(&::sqlite3_complete16) complete16 = nullptr;
    decltype(&::sqlite3_prepare_v2) prepare = nullptr;
    decltype(&::sqlite3_step) step = nullptr;
    decltype(&::sqlite3_column_text16) columnText16 = nullptr;
    decltype(&::sqlite3_finalize) finalize = nullptr;
    decltype(&::sqlite3_errmsg16) errmsg16 = nullptr;
};

// A failed load is not remembered, so a later call with the same name tries again.
const TEngine* loadEngine(const std::string& library, std::string& error) {
    static std::map<std::string, TEngine> loaded;
    auto found = loaded.find(library);
    if (found != loaded.end()) return &found->second;
    // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps
    // the library's names from resolving references in others loaded later.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = "cannot load the engine library " + library;
        return nullptr;
    }
    TEngine e;
    bool ok = true;
    // entry is a reference, and the cast needs the plain pointer type. One missing symbol leaves
    // ok false, so a half-filled TEngine is never stored.
    auto bind = [&](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(handle, name));
        ok = ok && entry;
    };
    bind(e.open, "sqlite3_open");
    bind(e.close, "sqlite3_close");
    bind(e.complete16, "sqlite3_complete16");
    bind(e.prepare, "sqlite3_prepare_v2");
    bind(e.step, "sqlite3_step");
    bind(e.columnText16, "sqlite3_column_text16");
    bind(e.finalize, "sqlite3_finalize");
    bind(e.errmsg16, "sqlite3_errmsg16");
    if (!ok) {
        error = "the engine library " + library + " lacks an entry point";
        return nullptr;
    }
    // Map nodes stay put on later inserts, so the pointer remains valid when other libraries are
    // added.
    return &loaded.emplace(library, e).first->second;
}

// A connection of the engine, closed with it.
class TConnection {
public:
    TConnection(const TEngine& engine, const std::string& path) : engine_(engine) {
        // sqlite3_open can hand back a connection even when it fails, and that one must be closed
        // too. The null db_ then tells callers of the failure.
        if (engine_.open(path.c_str(), &db_) != SQLITE_OK) {
            engine_.close(db_);
            db_ = nullptr;
        }
    }
    ~TConnection() {
        if (db_) engine_.close(db_);
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;
    sqlite3* get() const { return db_; }
    std::string message() const {
        // The engine owns this text and may overwrite it on its next call, so it is copied at
        // once.
        auto* m = static_cast<const char16_t*>(engine_.errmsg16(db_));
        return m ? utf8(m) : std::string();
    }

private:
    const TEngine& engine_;
    sqlite3* db_ = nullptr;
};

// The statement ends of sqlite3_complete: each ";" that completes the text
// from the end of the statement before it.
std::vector<int> engineEnds(const TEngine& engine, const std::u16string& text) {
    std::vector<int> ends;
    std::size_t start = 0;
    for (std::size_t p = text.find(u';'); p != std::u16string::npos; p = text.find(u';', p + 1)) {
        const std::u16string candidate = text.substr(start, p - start + 1);
        // While the candidate is incomplete, start stays and the next ";" is tried with a longer
        // text. The ";" inside a CREATE TRIGGER body are passed over this way, up to the one after
        // END.
        if (engine.complete16(candidate.c_str())) {
            ends.push_back(static_cast<int>(p));
            start = p + 1;
        }
    }
    ends.push_back(static_cast<int>(text.size())); // the rest, when it holds a statement
    return ends;
}

// Turns each run of blanks into one space. max bounds the text before the dots: with 60 the result
// has at most 63 UTF-16 units.
std::string oneLine(std::u16string_view s, std::size_t max) {
    std::u16string out;
    bool blank = false;
    for (char16_t c : s) {
        const bool space = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
        if (space && blank) continue;
        out += space ? u' ' : c;
        blank = space;
        if (out.size() >= max) {
            out += u"...";
            break;
        }
    }
    return utf8(out);
}

} // namespace

bool IsSyntaxMessage(const std::string& message) {
    // The engine puts the offending token into such messages, as in near "FROM": syntax error, so
    // they are searched and not compared whole.
    return message.find("syntax error") != std::string::npos ||
           message.find("incomplete input") != std::string::npos ||
           message.find("unrecognized token") != std::string::npos;
}

bool LoadCorpus(const std::string& path, std::u16string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    // The length is given because the header ends in a NUL byte, which a plain literal would lose.
    // A file shorter than 16 bytes compares unequal and is taken as a script.
    static const std::string kHeader("SQLite format 3\0", 16);
    if (data.compare(0, kHeader.size(), kHeader) != 0) {
        text = Utf8ToUtf16(data);
        return true;
    }
    const TEngine* engine = loadEngine("libsqlcipher.so.0", error);
    if (!engine) return false;
    TConnection db(*engine, path);
    sqlite3_stmt* stmt = nullptr;
    if (!db.get() ||
        engine->prepare(db.get(), "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid", -1,
                        &stmt, nullptr) != SQLITE_OK) {
        error = "cannot read the schema of " + path;
        return false;
    }
    text.clear();
    while (engine->step(stmt) == SQLITE_ROW) {
        // The pointer holds only until the next step, so the text is copied within this pass.
        auto* sql = static_cast<const char16_t*>(engine->columnText16(stmt, 0));
        text += std::u16string(sql ? sql : u"") + u";\n";
    }
    // Must run before db is destroyed: sqlite3_close refuses a connection that still has an open
    // statement.
    engine->finalize(stmt);
    return true;
}

bool Compare(const std::u16string& text, TComparison& out, std::string& error, const std::string& library) {
    const TEngine* loaded = loadEngine(library, error);
    if (!loaded) return false;
    const TEngine& engine = *loaded;
    TConnection db(engine, ":memory:");
    if (!db.get()) {
        error = "cannot open an in-memory database";
        return false;
    }
    // Cleared only now, so a failed load or open leaves the caller's result as it was.
    out = TComparison();

    // The parser's split: statement by statement, as the script rule goes.
    sqlparse::TSqlParse parse(text);
    auto& tokens = parse.tokens();
    auto& parser = parse.parser();
    // Makes the stream lex the whole text, which the loop over tokens.size() relies on.
    tokens.LT(1);
    std::vector<int> tokenStarts; // the on-channel tokens' first characters
    for (int i = 0; i < tokens.size(); ++i) {
        const Ref<IToken> t = tokens.get(i);
        if (t->GetChannel() == kDefaultChannel && t->GetType() != kEOF) tokenStarts.push_back(firstChar(*t));
    }
    for (;;) {
        while (tokens.LA(1) == sqlparse::SEMI)
            tokens.consume();
        if (tokens.LA(1) == kEOF) break;
        TStatement s;
        const Ref<IToken> first = tokens.LT(1);
        s.begin = firstChar(*first);
        s.line = first->GetLine();
        // Hints and errors add up over the whole parse, so both counts are noted here to tell this
        // statement's share.
        const std::size_t hints = parser.HintList.size();
        const int errors = parser.getNumberOfSyntaxErrors();
        try {
            parser.sql_stmt();
        } catch (const ERecognitionException&) {
            // sql_stmt catches these; nothing else is expected
        }
        // The end is exclusive. In "SELECT 1; SELECT 2" the ranges are 0 to 8, where the ";"
        // stands, and 10 to 18, the length of the text.
        s.end = tokens.LA(1) == kEOF ? static_cast<int>(text.size()) : firstChar(*tokens.LT(1));
        // Errors recorded before the statement's first token lie outside it.
        int stray = 0;
        for (std::size_t i = hints; i < parser.HintList.size(); ++i) {
            // BeginCol counts from 1 and the token's position from 0. For a first token at
            // position 4, a hint on its line with BeginCol 3 gives 2 and is stray; BeginCol 5
            // gives 4 and belongs to the statement.
            const auto& h = *parser.HintList[i];
            const bool before =
                h.Row() < s.line || (h.Row() == s.line && h.BeginCol() - 1 < first->getCharPositionInLine());
            if (before) {
                ++stray;
            } else if (s.hint.empty()) {
                s.hint = h.Hint().toStdString();
            }
        }
        out.strayErrors += stray;
        // With 2 errors before, 3 after and 1 stray, 3 - 1 equals 2 and the statement counts as
        // parsed.
        s.parsed = parser.getNumberOfSyntaxErrors() - stray == errors;
        if (!s.parsed && s.hint.empty()) s.hint = "(an error at the end of the input)";
        out.statements.push_back(std::move(s));
    }
    out.strayErrors +=
        static_cast<int>(parse.lexer().getLexicalErrors().size() - parser.LexicalErrorsClaimed());

    // The engine: each statement of the parser's split, prepared alone.
    for (TStatement& s : out.statements) {
        // Cut before converting, since the indexes do not fit UTF-8. Statements are prepared but
        // never stepped, so a CREATE TABLE makes no table for a later SELECT; the resulting "no
        // such table" still counts as accepted syntax.
        const std::string sql = utf8(std::u16string_view(text).substr(s.begin, s.end - s.begin));
        sqlite3_stmt* stmt = nullptr;
        const int rc = engine.prepare(db.get(), sql.c_str(), -1, &stmt, nullptr);
        if (stmt) engine.finalize(stmt);
        if (rc != SQLITE_OK) s.engineMessage = db.message();
        s.engineAccepts = rc == SQLITE_OK || !IsSyntaxMessage(s.engineMessage);
    }

    // Statement boundaries: the ends of statements that hold a token.
    int start = 0;
    for (int end : engineEnds(engine, text)) {
        // The strict comparison keeps the closing ";" from counting as content: for a lone ";" at
        // 0, token and end are both 0 and the end is dropped. Comments are not in tokenStarts, so
        // a trailing one adds no end.
        const auto token = std::lower_bound(tokenStarts.begin(), tokenStarts.end(), start);
        if (token != tokenStarts.end() && *token < end) out.engineEnds.push_back(end);
        start = end + 1;
    }
    std::vector<int> parserEnds;
    for (const TStatement& s : out.statements)
        parserEnds.push_back(s.end);
    // set_difference needs ascending input, which both lists are, as each split runs from front to
    // back. Parser ends 8 and 18 against an engine end 18 leave 8 here.
    std::set_difference(parserEnds.begin(), parserEnds.end(), out.engineEnds.begin(), out.engineEnds.end(),
                        std::back_inserter(out.onlyParserEnds));
    std::set_difference(out.engineEnds.begin(), out.engineEnds.end(), parserEnds.begin(), parserEnds.end(),
                        std::back_inserter(out.onlyEngineEnds));
    return true;
}

// Lists only disagreements: a statement that both sides refuse is in the failed count but in no
// group.
std::string Report(const std::string& name, const std::u16string& text, const TComparison& c) {
    std::ostringstream out;
    int failed = 0;
    for (const TStatement& s : c.statements)
        failed += s.parsed ? 0 : 1;
    out << "corpus " << name << ": " << c.statements.size() << " statements, " << failed
        << " with syntax errors; the engine ends " << c.engineEnds.size() << " statements\n";
    auto label = [&](const TStatement& s) {
        return "line " + std::to_string(s.line) + ": " +
               oneLine(std::u16string_view(text).substr(s.begin, s.end - s.begin), 60);
    };
    auto lineAt = [&](int index) {
        return 1 + static_cast<int>(std::count(text.begin(), text.begin() + index, u'\n'));
    };
    auto ends = [&](const char* title, const std::vector<int>& list) {
        if (list.empty()) return;
        out << "\n" << title << " (" << list.size() << ")\n";
        for (int end : list)
            out << "  line " << lineAt(end) << "\n";
    };
    ends("statement ends that the engine does not share", c.onlyParserEnds);
    ends("statement ends of the engine that the parser does not share", c.onlyEngineEnds);
    // Causes: the parser's hint, or the engine's message.
    std::map<std::string, std::vector<const TStatement*>> refused, accepted;
    for (const TStatement& s : c.statements) {
        // The maps hold pointers into c.statements, which outlives them, and their sorted keys
        // give the causes a stable order.
        if (!s.parsed && s.engineAccepts) refused[s.hint].push_back(&s);
        if (s.parsed && !s.engineAccepts) accepted[s.engineMessage].push_back(&s);
    }
    auto group = [&](const char* title, const std::map<std::string, std::vector<const TStatement*>>& groups) {
        for (const auto& [cause, list] : groups) {
            out << "\n" << title << ": " << cause << " (" << list.size() << ")\n";
            for (const TStatement* s : list)
                out << "  " << label(*s) << "\n";
        }
    };
    group("refused by the parser, accepted by the engine", refused);
    group("accepted by the parser, refused by the engine", accepted);
    if (c.strayErrors) out << "\nsyntax errors outside statements: " << c.strayErrors << "\n";
    return out.str();
}

} // namespace sqlcorpus
