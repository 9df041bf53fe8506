#include "corpus.h"

#include "parser/sqlparse.h"
// After the parser's headers: QtCore's keyword macros (emit) would change them.
#include "components/sqliteengine.h"
#include "lib/exception.h"

#include <algorithm>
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

// The engine's connection to an empty in-memory database.
class TMemoryDatabase {
public:
    explicit TMemoryDatabase(const TSqliteEngine& engine) : engine_(engine) {
        if (engine_.sqlite3_open(":memory:", &db_) != SQLITE_OK) db_ = nullptr;
    }
    ~TMemoryDatabase() {
        if (db_) engine_.sqlite3_close(db_);
    }
    TMemoryDatabase(const TMemoryDatabase&) = delete;
    TMemoryDatabase& operator=(const TMemoryDatabase&) = delete;
    sqlite3* get() const { return db_; }
    std::string message() const {
        auto* m = static_cast<const char16_t*>(engine_.sqlite3_errmsg16(db_));
        return m ? utf8(m) : std::string();
    }

private:
    const TSqliteEngine& engine_;
    sqlite3* db_ = nullptr;
};

bool loadEngine(const std::string& library, std::string& error) {
    try {
        if (LoadSqliteEngine(QString::fromStdString(library))) return true;
        error = "cannot load the engine library " + library;
    } catch (const ::Exception& e) {
        error = e.what();
    }
    return false;
}

// The statement ends of sqlite3_complete: each ";" that completes the text
// from the end of the statement before it.
std::vector<int> engineEnds(const TSqliteEngine& engine, const std::u16string& text) {
    std::vector<int> ends;
    std::size_t start = 0;
    for (std::size_t p = text.find(u';'); p != std::u16string::npos; p = text.find(u';', p + 1)) {
        const std::u16string candidate = text.substr(start, p - start + 1);
        if (engine.sqlite3_complete16(candidate.c_str())) {
            ends.push_back(static_cast<int>(p));
            start = p + 1;
        }
    }
    ends.push_back(static_cast<int>(text.size())); // the rest, when it holds a statement
    return ends;
}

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
    static const std::string kHeader("SQLite format 3\0", 16);
    if (data.compare(0, kHeader.size(), kHeader) != 0) {
        text = Utf8ToUtf16(data);
        return true;
    }
    if (!loadEngine("libsqlcipher.so.0", error)) return false;
    const TSqliteEngine& engine = Engine();
    sqlite3* db = nullptr;
    const bool opened = engine.sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(db, engine.sqlite3_close);
    sqlite3_stmt* stmt = nullptr;
    if (!opened ||
        engine.sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid",
                                  -1, &stmt, nullptr) != SQLITE_OK) {
        error = "cannot read the schema of " + path;
        return false;
    }
    text.clear();
    while (engine.sqlite3_step(stmt) == SQLITE_ROW) {
        auto* sql = static_cast<const char16_t*>(engine.sqlite3_column_text16(stmt, 0));
        text += std::u16string(sql ? sql : u"") + u";\n";
    }
    engine.sqlite3_finalize(stmt);
    return true;
}

bool Compare(const std::u16string& text, TComparison& out, std::string& error, const std::string& library) {
    if (!loadEngine(library, error)) return false;
    const TSqliteEngine& engine = Engine();
    TMemoryDatabase db(engine);
    if (!db.get()) {
        error = "cannot open an in-memory database";
        return false;
    }
    out = TComparison();

    // The parser's split: statement by statement, as the script rule goes.
    sqlparse::TSqlParse parse(text);
    auto& tokens = parse.tokens();
    auto& parser = parse.parser();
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
        const std::size_t hints = parser.HintList.size();
        const int errors = parser.getNumberOfSyntaxErrors();
        try {
            parser.sql_stmt();
        } catch (const ERecognitionException&) {
            // sql_stmt catches these; nothing else is expected
        }
        s.end = tokens.LA(1) == kEOF ? static_cast<int>(text.size()) : firstChar(*tokens.LT(1));
        // Errors recorded before the statement's first token lie outside it.
        int stray = 0;
        for (std::size_t i = hints; i < parser.HintList.size(); ++i) {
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
        s.parsed = parser.getNumberOfSyntaxErrors() - stray == errors;
        if (!s.parsed && s.hint.empty()) s.hint = "(an error at the end of the input)";
        out.statements.push_back(std::move(s));
    }
    out.strayErrors +=
        static_cast<int>(parse.lexer().getLexicalErrors().size() - parser.LexicalErrorsClaimed());

    // The engine: each statement of the parser's split, prepared alone.
    for (TStatement& s : out.statements) {
        const std::string sql = utf8(std::u16string_view(text).substr(s.begin, s.end - s.begin));
        sqlite3_stmt* stmt = nullptr;
        const int rc = engine.sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &stmt, nullptr);
        if (stmt) engine.sqlite3_finalize(stmt);
        if (rc != SQLITE_OK) s.engineMessage = db.message();
        s.engineAccepts = rc == SQLITE_OK || !IsSyntaxMessage(s.engineMessage);
    }

    // Statement boundaries: the ends of statements that hold a token.
    int start = 0;
    for (int end : engineEnds(engine, text)) {
        const auto token = std::lower_bound(tokenStarts.begin(), tokenStarts.end(), start);
        if (token != tokenStarts.end() && *token < end) out.engineEnds.push_back(end);
        start = end + 1;
    }
    std::vector<int> parserEnds;
    for (const TStatement& s : out.statements)
        parserEnds.push_back(s.end);
    std::set_difference(parserEnds.begin(), parserEnds.end(), out.engineEnds.begin(), out.engineEnds.end(),
                        std::back_inserter(out.onlyParserEnds));
    std::set_difference(out.engineEnds.begin(), out.engineEnds.end(), parserEnds.begin(), parserEnds.end(),
                        std::back_inserter(out.onlyEngineEnds));
    return true;
}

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
