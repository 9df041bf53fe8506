#include "parser/lasttoken.h"
#include "parser/schemawalker.h"
#include "parser/sqlparse.h"
#include "parser/tweak.h"
#include "parser/vocabulary.h"
#include <algorithm>
#include <atomic>
#include <latch>
#include <string_view>
#include <thread>
#include <vector>

// After the runtime's headers: QtCore's keyword macros (emit) would change them.
#include "parser/parserutils.h"

#include <QThreadPool>

namespace {

using namespace recognizer;
using namespace sqlparse;

std::u16string_view U16View(const QString& text) {
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                               static_cast<std::size_t>(text.size()));
}

std::u16string ToU16(const QString& text) {
    return std::u16string(U16View(text));
}

QString FromU16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Parses the text with one CREATE rule and walks its tree with the walker
// rule of the same name.
template <class Model, class ParserRule>
std::shared_ptr<Model> ParseDef(const QString& sql, ParserRule parserRule,
                                std::shared_ptr<Model> (TSchema::*walkerRule)(const Ref<ITree>&)) {
    try {
        TSqlParse parse(ToU16(sql));
        const auto tree = parse.Run(parserRule);
        if (!tree || parse.errorCount() > 0) return nullptr;
        TSchema walker(Ref<ITokenStream>(&parse.tokens()));
        auto model = (walker.*walkerRule)(tree);
        return walker.ErrorCount() > 0 ? nullptr : model;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The alias as it goes into SQL: a plain name as it is, anything else quoted
// (brackets, or double quotes when the name holds "]").
std::u16string AliasSql(const QString& alias) {
    const std::u16string text = ToU16(alias);
    TSqliteLexer lexer(make<TAntlrStringStream>(text));
    const auto token = lexer.nextToken();
    const bool plain = token && token->GetType() == ID && token->getText() == text && !text.empty() &&
                       text.front() != u'[' && text.front() != u'"' && text.front() != u'`' &&
                       lexer.getLexicalErrors().empty();
    if (plain) return text;
    if (alias.contains(u']') || (alias.startsWith(u'[') && alias.endsWith(u']'))) {
        QString quoted = alias;
        quoted.replace(u'"', QStringLiteral("\"\""));
        return ToU16(u'"' + quoted + u'"');
    }
    return ToU16(u'[' + alias + u']');
}

// Runs one edit of TTweak over the text; the text is replaced only when the
// edit went through.
template <class Edit> bool Rewrite(QString& sql, Edit edit) {
    try {
        auto lexer = make<TSqliteLexer>(make<TAntlrStringStream>(ToU16(sql)));
        auto tokens = make<TTokenRewriteStream>(lexer);
        TTweak tweak(tokens);
        // A text the lexer could not read cleanly is not rewritten.
        if (!lexer->getLexicalErrors().empty()) return false;
        edit(tweak);
        sql = FromU16(tokens->toString());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- splitting a script --------------------------------------------------------

// The split of the whole text at once: the parser's script rule, then the
// walker over its tree.
bool SplitWhole(std::u16string text, int& col, int& row, QString& hint, schema::TStringListRef& statements) {
    col = -1;
    row = -1;
    TSqlParse parse(std::move(text));
    const auto tree = parse.Run(&TSqliteParser::sql_script);
    if (!tree || parse.errorCount() > 0) {
        const auto& hints = parse.parser().HintList;
        if (!hints.empty()) {
            col = hints.front()->BeginCol();
            row = hints.front()->Row();
            hint = hints.front()->Hint();
        }
        return false;
    }
    try {
        TSchema walker(Ref<ITokenStream>(&parse.tokens()));
        auto list = walker.sql_script(tree);
        if (walker.ErrorCount() > 0) return false;
        statements = std::move(list);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool IsWordChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'$' || c > 0x7f;
}

bool SameWord(std::u16string_view word, std::u16string_view upper) {
    if (word.size() != upper.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char16_t c = word[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != upper[i]) return false;
    }
    return true;
}

// Where the script may be cut: just after a ";" that ends a statement, at the
// first such end from every count-th part of the text on; the last end is the
// text's end. The scan knows quotes, comments and the body of CREATE TRIGGER
// (whose ";" end only at "END ;", CASE ... END counted apart), as the engine's
// completeness test does. It needs not be exact: a cut in a wrong place makes
// a piece fail, and the script is then parsed whole.
//
// cut(i) is asked at every statement end i before the text's end and says
// whether to cut there.
template <class Cut> void ScanStatementEnds(std::u16string_view text, Cut cut) {
    const std::size_t n = text.size();
    // How far the statement's head is read: 0 at its start (EXPLAIN, QUERY,
    // PLAN skipped), 1 after CREATE (TEMP skipped), 2 when it is no trigger;
    // in a trigger's body the open CASE expressions and whether END came last.
    int head = 0;
    bool trigger = false, afterEnd = false;
    int cases = 0;
    std::size_t i = 0;
    auto other = [&] {
        head = 2;
        afterEnd = false;
    };
    auto skipQuoted = [&](char16_t close, bool doubled) {
        for (++i; i < n; ++i)
            if (text[i] == close) {
                if (!doubled || i + 1 >= n || text[i + 1] != close) break;
                ++i;
            }
        ++i;
    };
    while (i < n) {
        const char16_t c = text[i];
        if (c == u'\'' || c == u'"' || c == u'`') {
            skipQuoted(c, true);
            other();
        } else if (c == u'[') {
            skipQuoted(u']', false);
            other();
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            while (i < n && text[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const std::size_t close = text.find(u"*/", i + 2);
            i = close == std::u16string::npos ? n : close + 2;
        } else if (c == u';') {
            ++i;
            if (trigger && !afterEnd) continue;
            head = 0;
            trigger = afterEnd = false;
            cases = 0;
            if (i < n) cut(i);
        } else if (IsWordChar(c)) {
            const std::size_t start = i;
            while (i < n && IsWordChar(text[i]))
                ++i;
            const std::u16string_view word(text.data() + start, i - start);
            afterEnd = false;
            if (trigger) {
                if (SameWord(word, u"CASE"))
                    ++cases;
                else if (SameWord(word, u"END") && cases-- == 0) {
                    cases = 0;
                    afterEnd = true;
                }
            } else if (head == 0) {
                if (SameWord(word, u"CREATE"))
                    head = 1;
                else if (!SameWord(word, u"EXPLAIN") && !SameWord(word, u"QUERY") && !SameWord(word, u"PLAN"))
                    head = 2;
            } else if (head == 1) {
                if (SameWord(word, u"TRIGGER"))
                    trigger = true;
                else if (!SameWord(word, u"TEMP") && !SameWord(word, u"TEMPORARY"))
                    head = 2;
            }
        } else {
            if (c > u' ') other();
            ++i;
        }
    }
}

// Every statement end of the text before its end, as ScanStatementEnds finds
// them.
std::vector<std::size_t> StatementEnds(std::u16string_view text) {
    std::vector<std::size_t> ends;
    ScanStatementEnds(text, [&](std::size_t i) { ends.push_back(i); });
    return ends;
}

// Up to count pieces: the first statement end (of those given) from every
// count-th part of the text on, then the text's end n.
std::vector<std::size_t> PieceEnds(const std::vector<std::size_t>& statementEnds, std::size_t n,
                                   std::size_t count) {
    std::vector<std::size_t> ends;
    std::size_t next = n / count;
    for (const std::size_t i : statementEnds) {
        if (ends.size() + 1 >= count) break;
        if (i >= next) {
            ends.push_back(i);
            next = n * (ends.size() + 1) / count;
        }
    }
    ends.push_back(n);
    return ends;
}

std::vector<std::size_t> PieceEnds(std::u16string_view text, std::size_t count) {
    return PieceEnds(StatementEnds(text), text.size(), count);
}

// The statements of one run of a script, appended to the list; false when
// the run does not parse and walk cleanly or does not end where its last ";"
// ends.
bool SplitRun(std::u16string_view run, bool last, QStringList& statements) {
    try {
        const auto length = static_cast<int>(run.size());
        TSqlParse parse{std::u16string(run)};
        const auto tree = parse.Run(&TSqliteParser::sql_script);
        if (!tree || parse.errorCount() > 0) return false;
        if (!last) {
            // The buffer holds every token but the end of input.
            auto& tokens = parse.tokens();
            const int size = tokens.size();
            if (size < 1) return false;
            const auto semi = tokens.get(size - 1);
            const auto* common = dynamic_cast<const ICommonToken*>(semi.get());
            if (!common || semi->GetType() != SEMI || common->getStop() != length - 1) return false;
        }
        TSchema walker(Ref<ITokenStream>(&parse.tokens()));
        auto list = walker.sql_script(tree);
        if (walker.ErrorCount() > 0 || !list) return false;
        statements.append(*list);
        return true;
    } catch (...) {
        return false;
    }
}

// A piece is parsed in runs of whole statements of about this many
// characters, one after another: the tree, tokens and walker of a run are
// gone before the next run starts, so the memory a piece needs stays small
// and is used again warm, where the tree of a whole piece would take tens of
// megabytes of fresh pages.
constexpr std::size_t kRunChars = 4 * 1024;

// ---- rows of data ----
//
// Scripts of data (dumps) are mostly INSERT statements of plain values, one
// after another. Such a statement is read by the scanner below instead of the
// parser: it takes only statements that the parser takes as they are, and
// gives the same text for them, from the first character of INSERT to the
// last ")". Anything it does not know (comments, expressions, other
// statements, names that are keywords, unusual blanks) goes to the parser.
//
//   INSERT INTO name [ "(" name { "," name } ")" ] VALUES row { "," row } ";"
//   row:   "(" value { "," value } ")"
//   value: [ "-" ] number | 'text' | NULL | X'hex digits, an even number'
//   name:  a name that is no keyword | [name] | "name" | `name` (not empty)

bool IsBlank(char16_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

// The characters that continue a word or a number, as the lexer has them.
bool IsNameChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'$' || (c >= 0x80 && c <= 0xFFFE);
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsHexDigit(char16_t c) {
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

class TDataRowScan {
public:
    explicit TDataRowScan(std::u16string_view text) : s_(text) {}

    // The statement's text when the whole text is one such statement with
    // blanks before it and its ";" at the end, else empty.
    std::u16string_view statement() {
        blanks();
        const std::size_t first = i_;
        if (!keyword(u"INSERT") || !keyword(u"INTO") || !name()) return {};
        if (peek() == u'(') {
            if (!list([this] { return name(); })) return {};
            blanks();
        }
        if (!keyword(u"VALUES")) return {};
        std::size_t last = 0;
        do {
            if (!list([this] { return value(); })) return {};
            last = i_;
            blanks();
        } while (take(u','));
        if (peek() != u';' || i_ + 1 != s_.size()) return {};
        return s_.substr(first, last - first);
    }

private:
    char16_t peek() const { return i_ < s_.size() ? s_[i_] : char16_t(0); }
    void blanks() {
        while (i_ < s_.size() && IsBlank(s_[i_]))
            ++i_;
    }
    // The character, then blanks.
    bool take(char16_t c) {
        if (peek() != c) return false;
        ++i_;
        blanks();
        return true;
    }
    // A whole word (letters, digits, "_", "$"), the lexer's one token.
    std::u16string_view word() {
        const std::size_t start = i_;
        while (i_ < s_.size() && IsNameChar(s_[i_]))
            ++i_;
        return s_.substr(start, i_ - start);
    }
    bool keyword(std::u16string_view upper) {
        const std::u16string_view w = word();
        if (!SameWord(w, upper)) return false;
        blanks();
        return true;
    }
    // Up to the closing quote; a doubled one stands for itself when doubled.
    bool quoted(char16_t close, bool doubled) {
        const std::size_t start = ++i_;
        for (; i_ < s_.size(); ++i_) {
            if (s_[i_] != close) continue;
            if (doubled && i_ + 1 < s_.size() && s_[i_ + 1] == close) {
                ++i_;
                continue;
            }
            const bool empty = i_ == start;
            ++i_;
            return !empty || close == u'\'';
        }
        return false;
    }
    bool name() {
        const char16_t c = peek();
        bool ok = false;
        if (c == u'[')
            ok = quoted(u']', false);
        else if (c == u'"' || c == u'`')
            ok = quoted(c, true);
        else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_') {
            const std::u16string_view w = word();
            ok = std::all_of(w.begin(), w.end(), [](char16_t k) { return k < 0x80; }) &&
                 KeywordTable().Find(w, ID) == ID;
        }
        if (ok) blanks();
        return ok;
    }
    bool number() {
        while (IsDigit(peek()))
            ++i_;
        if (peek() == u'.') {
            ++i_;
            while (IsDigit(peek()))
                ++i_;
        }
        if (peek() == u'e' || peek() == u'E') {
            ++i_;
            if (peek() == u'+' || peek() == u'-') ++i_;
            if (!IsDigit(peek())) return false;
            while (IsDigit(peek()))
                ++i_;
        }
        return !IsNameChar(peek());
    }
    bool value() {
        const char16_t c = peek();
        bool ok = false;
        if (IsDigit(c)) {
            ok = number();
        } else if (c == u'-' && i_ + 1 < s_.size() && IsDigit(s_[i_ + 1])) {
            ++i_;
            ok = number();
        } else if (c == u'\'') {
            ok = quoted(u'\'', true);
        } else if ((c == u'x' || c == u'X') && i_ + 1 < s_.size() && s_[i_ + 1] == u'\'') {
            i_ += 2;
            std::size_t digits = 0;
            for (; IsHexDigit(peek()); ++i_)
                ++digits;
            ok = digits % 2 == 0 && peek() == u'\'';
            ++i_;
        } else if (c == u'n' || c == u'N') {
            ok = SameWord(word(), u"NULL");
        }
        if (ok) blanks();
        return ok;
    }
    // "(" item { "," item } ")", the blanks after ")" left.
    template <class Item> bool list(Item item) {
        if (!take(u'(')) return false;
        do {
            if (!item()) return false;
        } while (take(u','));
        if (peek() != u')') return false;
        ++i_;
        return true;
    }

    std::u16string_view s_;
    std::size_t i_ = 0;
};

// One element of a split script, in text order: a row of data with its
// statement's text, or a run of the text for the parser.
struct TSplitItem {
    std::u16string_view row; // empty for a run
    std::size_t from = 0, to = 0;
    bool last = false; // the run ends the script: it needs no ";" at its end
};

// The elements of one piece of a script, appended to items. The piece starts
// and ends at statement ends of the script: the statement ends inside it are
// those the scan of the whole script found (the scan starts afresh after
// every statement end). Rows of data are taken by TDataRowScan; what lies
// between them goes to the parser in runs of whole statements of about
// kRunChars, each run ending at a statement end.
void ScanPiece(std::u16string_view script, const std::vector<std::size_t>& statementEnds, std::size_t start,
               std::size_t end, bool last, std::vector<TSplitItem>& items) {
    std::size_t runStart = start; // of the statements not taken yet
    const auto addRun = [&](std::size_t to, bool lastRun) {
        items.push_back(TSplitItem{{}, runStart, to, lastRun});
        runStart = to;
    };
    std::size_t from = start;
    auto next = std::upper_bound(statementEnds.begin(), statementEnds.end(), start);
    for (;;) {
        const bool final = next == statementEnds.end() || *next >= end;
        const std::size_t to = final ? end : *next;
        const std::u16string_view statement =
            TDataRowScan(std::u16string_view(script.data() + from, to - from)).statement();
        if (!statement.empty()) {
            if (runStart < from) addRun(from, false);
            items.push_back(TSplitItem{statement, from, to, false});
            runStart = to;
        } else if (!final && to - runStart >= kRunChars) {
            addRun(to, false);
        }
        if (final) break;
        from = to;
        ++next;
    }
    // What is left, or the empty piece as such (which holds no ";"). Blanks
    // alone at the end of the script hold no statement.
    const bool blanks = std::all_of(script.begin() + static_cast<std::ptrdiff_t>(runStart),
                                    script.begin() + static_cast<std::ptrdiff_t>(end), IsBlank);
    if ((runStart < end || start == end) && !(last && blanks)) addRun(end, last);
}

// A script's runs are parsed side by side only when each thread has at least
// this much text for the parser: below it the threads cost more than they
// save. (Rows of data, which the parser does not see, do not count.)
constexpr qsizetype kMinPieceChars = 64 * 1024;
constexpr qsizetype kMaxPieces = 8;

// The statements of the elements, or none when a run fails as SplitRun says.
// The runs are parsed one after another, or side by side on at most threads
// threads of at least minChars of runs each: on the threads of the program's pool,
// which stay warm between runs, and on this one. The hand-over both ways goes
// through atomics of our own, so that what a thread reads and writes is
// ordered in the open rather than only by the pool's internal locking.
schema::TStringListRef SplitItems(std::u16string_view text, const std::vector<TSplitItem>& items,
                                  std::size_t threads, std::size_t minChars) {
    std::vector<QStringList> parsed(items.size());
    std::size_t runChars = 0;
    for (const TSplitItem& item : items)
        if (item.row.empty()) runChars += item.to - item.from;
    // Which items each thread parses: batches of about the same text.
    if (minChars > 0) threads = std::min(threads, runChars / minChars);
    if (runChars == 0) threads = 1;
    threads = std::max<std::size_t>(threads, 1);
    std::vector<std::size_t> batchEnds;
    std::size_t seen = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].row.empty()) seen += items[k].to - items[k].from;
        if (batchEnds.size() + 1 < threads && seen >= runChars * (batchEnds.size() + 1) / threads)
            batchEnds.push_back(k + 1);
    }
    batchEnds.push_back(items.size());
    std::vector<char> failed(batchEnds.size(), 0);
    auto work = [&](std::size_t b) {
        for (std::size_t k = b == 0 ? 0 : batchEnds[b - 1]; k < batchEnds[b] && !failed[b]; ++k) {
            const TSplitItem& item = items[k];
            if (!item.row.empty()) continue;
            const std::u16string_view run(text.data() + item.from, item.to - item.from);
            if (!SplitRun(run, item.last, parsed[k])) failed[b] = 1;
        }
    };
    if (batchEnds.size() == 1) {
        work(0);
    } else {
        std::atomic<bool> ready{false};
        ready.store(true, std::memory_order_release);
        std::latch done(static_cast<std::ptrdiff_t>(batchEnds.size()));
        QThreadPool* pool = QThreadPool::globalInstance();
        for (std::size_t b = 1; b < batchEnds.size(); ++b) {
            const bool started = pool->tryStart([&work, &done, &ready, b] {
                (void)ready.load(std::memory_order_acquire);
                work(b);
                done.count_down();
            });
            if (!started) {
                work(b); // no thread free: this one does the batch
                done.count_down();
            }
        }
        work(0);
        done.arrive_and_wait();
    }
    if (std::any_of(failed.begin(), failed.end(), [](char f) { return f != 0; })) return nullptr;
    auto all = std::make_shared<QStringList>();
    qsizetype count = 0;
    for (std::size_t k = 0; k < items.size(); ++k)
        count += items[k].row.empty() ? parsed[k].size() : 1;
    all->reserve(count);
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].row.empty())
            all->append(std::move(parsed[k]));
        else
            all->append(QString::fromUtf16(items[k].row.data(), static_cast<qsizetype>(items[k].row.size())));
    }
    return all;
}

// The statements of the pieces (text up to each end), their runs parsed on
// threads threads at most as SplitItems does; none when any run failed.
// statementEnds are the text's statement ends; each piece's are looked up
// there when every piece ends at one, and found by a scan of the piece itself
// otherwise.
schema::TStringListRef SplitPieces(std::u16string_view text, const std::vector<std::size_t>& ends,
                                   const std::vector<std::size_t>& statementEnds, std::size_t threads,
                                   std::size_t minChars) {
    const bool atEnds = std::all_of(ends.begin(), ends.end(), [&](std::size_t end) {
        return end == text.size() || std::binary_search(statementEnds.begin(), statementEnds.end(), end);
    });
    std::vector<TSplitItem> items;
    for (std::size_t k = 0; k < ends.size(); ++k) {
        const std::size_t start = k == 0 ? 0 : ends[k - 1];
        const bool last = k + 1 == ends.size();
        if (atEnds) {
            ScanPiece(text, statementEnds, start, ends[k], last, items);
        } else {
            const std::u16string_view piece(text.data() + start, ends[k] - start);
            const std::vector<std::size_t> own = StatementEnds(piece);
            std::vector<std::size_t> shifted;
            shifted.reserve(own.size());
            for (const std::size_t i : own)
                shifted.push_back(start + i);
            ScanPiece(text, shifted, start, ends[k], last, items);
        }
    }
    return SplitItems(text, items, threads, minChars);
}

} // namespace

bool SplitSqlScript(const QString& sql, int& col, int& row, QString& hint,
                    schema::TStringListRef& statements) {
    return SplitSqlScript(sql, col, row, hint, statements, DefaultSplitPieces(sql));
}

bool SplitSqlScript(const QString& sql, int& col, int& row, QString& hint, schema::TStringListRef& statements,
                    int pieces) {
    const std::u16string_view text = U16View(sql);
    if (pieces > 1) {
        const std::vector<std::size_t> statementEnds = StatementEnds(text);
        const std::size_t end = text.size();
        if (auto list =
                SplitPieces(text, {end}, statementEnds, static_cast<std::size_t>(pieces), kMinPieceChars)) {
            col = -1;
            row = -1;
            statements = std::move(list);
            return true;
        }
    }
    return SplitWhole(ToU16(sql), col, row, hint, statements);
}

int DefaultSplitPieces(const QString& sql) {
    const auto cores = static_cast<qsizetype>(std::thread::hardware_concurrency());
    const qsizetype pieces = std::min({sql.size() / kMinPieceChars, cores, kMaxPieces});
    return static_cast<int>(std::max<qsizetype>(pieces, 1));
}

std::vector<qsizetype> SplitScriptPieceEnds(const QString& sql, int count) {
    std::vector<qsizetype> ends;
    for (const std::size_t end : PieceEnds(U16View(sql), static_cast<std::size_t>(std::max(count, 1))))
        ends.push_back(static_cast<qsizetype>(end));
    return ends;
}

schema::TStringListRef SplitScriptPieces(const QString& sql, const std::vector<qsizetype>& ends) {
    std::vector<std::size_t> at;
    for (const qsizetype end : ends) {
        if (end < 0 || end > sql.size() || (!at.empty() && static_cast<std::size_t>(end) < at.back()))
            return nullptr;
        at.push_back(static_cast<std::size_t>(end));
    }
    if (at.empty() || at.back() != static_cast<std::size_t>(sql.size())) return nullptr;
    const std::u16string_view text = U16View(sql);
    return SplitPieces(text, at, StatementEnds(text), at.size(), 0);
}

schema::TSQliteSqlType GetStatementKind(const QString& sql) {
    TSqlParse parse(ToU16(sql));
    const auto tree = parse.Run(&TSqliteParser::sql_stmt);
    if (!tree || parse.errorCount() > 0) return schema::sstUnknown;
    TSchema walker(Ref<ITokenStream>(&parse.tokens()));
    const auto kind = walker.sql_stmt(tree);
    return walker.ErrorCount() > 0 ? schema::sstUnknown : kind;
}

std::shared_ptr<schema::TTableDef> ParseTableDef(const QString& sql) {
    return ParseDef(sql, &TSqliteParser::create_table_stmt, &TSchema::create_table_stmt);
}

std::shared_ptr<schema::TTriggerDef> ParseTriggerDef(const QString& sql) {
    return ParseDef(sql, &TSqliteParser::create_trigger_stmt, &TSchema::create_trigger_stmt);
}

std::shared_ptr<schema::TVirtualDef> ParseVirtualDef(const QString& sql) {
    return ParseDef(sql, &TSqliteParser::create_virtual_table_stmt, &TSchema::create_virtual_table_stmt);
}

std::shared_ptr<schema::TViewDef> ParseViewDef(const QString& sql) {
    return ParseDef(sql, &TSqliteParser::create_view_stmt, &TSchema::create_view_stmt);
}

std::shared_ptr<schema::TIndexDef> ParseIndexDef(const QString& sql) {
    return ParseDef(sql, &TSqliteParser::create_index_stmt, &TSchema::create_index_stmt);
}

QString ViewQueryText(const QString& sql) {
    try {
        TSqliteLexer lexer(make<TAntlrStringStream>(ToU16(sql)));
        QString comments;
        std::u16string query;
        bool afterView = false, inQuery = false;
        int depth = 0;
        for (auto token = lexer.nextToken(); token && token->GetType() != kEOF; token = lexer.nextToken()) {
            const int type = token->GetType();
            if (type == LP) ++depth;
            if (type == RP) --depth;
            if (inQuery) {
                if (type == SEMI && depth == 0) break;
                query += token->getText();
            } else if (!afterView) {
                afterView = type == T_VIEW;
            } else if (type == SL_COMMENT || type == ML_COMMENT) {
                comments += FromU16(token->getText()).trimmed() + QStringLiteral("\r\n");
            } else if (type == T_AS && depth == 0) {
                inQuery = true;
            }
        }
        if (!inQuery || !lexer.getLexicalErrors().empty()) return QString();
        return (comments + FromU16(query).trimmed()).trimmed();
    } catch (const std::exception&) {
        return QString();
    }
}

namespace {

// A name of one token, or schema, dot and name, each without its quotes.
bool SplitNameTokens(const std::vector<Ref<IToken>>& tokens, QString& schema, QString& name) {
    if (tokens.size() == 1 && tokens[0]->GetType() != DOT) {
        schema.clear();
        name = schema::DequoteIdentifier(FromU16(tokens[0]->getText()));
        return true;
    }
    if (tokens.size() == 3 && tokens[0]->GetType() != DOT && tokens[1]->GetType() == DOT &&
        tokens[2]->GetType() != DOT) {
        schema = schema::DequoteIdentifier(FromU16(tokens[0]->getText()));
        name = schema::DequoteIdentifier(FromU16(tokens[2]->getText()));
        return true;
    }
    return false;
}

} // namespace

bool SplitObjectName(const QString& text, QString& schema, QString& name) {
    try {
        TSqliteLexer lexer(make<TAntlrStringStream>(ToU16(text)));
        std::vector<Ref<IToken>> tokens;
        for (auto token = lexer.nextToken(); token && token->GetType() != kEOF; token = lexer.nextToken())
            if (token->GetChannel() != kHiddenChannel) tokens.push_back(token);
        if (!lexer.getLexicalErrors().empty()) return false;
        return SplitNameTokens(tokens, schema, name);
    } catch (const std::exception&) {
    }
    return false;
}

bool SplitTriggerTable(const QString& createSql, QString& schema, QString& name) {
    try {
        TSqliteLexer lexer(make<TAntlrStringStream>(ToU16(createSql)));
        // ON is reserved: its first appearance starts the table's name.
        bool afterOn = false;
        std::vector<Ref<IToken>> tokens;
        for (auto token = lexer.nextToken(); token && token->GetType() != kEOF; token = lexer.nextToken()) {
            if (token->GetChannel() == kHiddenChannel) continue;
            if (!afterOn) {
                afterOn = token->GetType() == T_ON;
                continue;
            }
            if (tokens.size() == 1 && token->GetType() != DOT) break;
            tokens.push_back(token);
            if (tokens.size() == 3) break;
        }
        if (!lexer.getLexicalErrors().empty()) return false;
        return SplitNameTokens(tokens, schema, name);
    } catch (const std::exception&) {
    }
    return false;
}

bool EndsInLineComment(const QString& sql) {
    return GetLastTokenKind(ToU16(sql)) == SL_COMMENT;
}

bool ApplySchemaAlias(const QString& alias, QString& sql) {
    if (alias.isEmpty()) return false;
    const std::u16string quoted = AliasSql(alias);
    return Rewrite(sql, [&](TTweak& tweak) { tweak.create_alias_stmt(quoted); });
}

bool AddIfNotExists(QString& sql) {
    return Rewrite(sql, [](TTweak& tweak) { tweak.create_stmt(); });
}
