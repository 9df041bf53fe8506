#include "components/sqlitemonitor.h"

#include "components/asqlite3db.h"

#include "lib/exception.h"
#include "lib/messages.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace {
// The live monitors in creation order (not owned).
std::vector<TSQLiteMonitor*>& Monitors() {
    static std::vector<TSQLiteMonitor*> monitors;
    return monitors;
}
} // namespace

TSQLiteMonitor::TSQLiteMonitor(QObject* owner) : QObject(owner) {
    Monitors().push_back(this);
}

TSQLiteMonitor::~TSQLiteMonitor() {
    std::erase(Monitors(), this);
    if (fOnProfile) TASQLite3DB::SyncProfileHooks();
}

void TSQLiteMonitor::SetOnProfile(TSQLiteProfileEvent value) {
    const bool changed = !fOnProfile != !value;
    fOnProfile = std::move(value);
    // The engine reports statements only to connections whose hook is on.
    if (changed) TASQLite3DB::SyncProfileHooks();
}

bool TSQLiteMonitor::AnyListening() {
    for (TSQLiteMonitor* monitor : Monitors())
        if (monitor->fOnProfile) return true;
    return false;
}

void TSQLiteMonitor::Notify(TASQLite3DB* sender, const char* statement, std::uint64_t clockTime) {
    // By index: a callback may create or destroy monitors.
    auto& monitors = Monitors();
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        TSQLiteMonitor* monitor = monitors[i];
        if (monitor->fOnProfile) {
            TSQLiteProfileEvent callback = monitor->fOnProfile;
            callback(sender, statement, clockTime);
        }
    }
}

QString DoubleQuoted(const QString& name) {
    QString result = name;
    result.replace(u'"', QLatin1String("\"\""));
    return u'"' + result + u'"';
}

QString QuotedStr(const QString& text) {
    QString result = text;
    result.replace(u'\'', QLatin1String("''"));
    return u'\'' + result + u'\'';
}

QString QuoteIdentifier(const QString& name, bool trim) {
    const QString result = trim ? name.trimmed() : name;
    const bool bracketed = result.size() >= 2 && result.startsWith(u'[') && result.endsWith(u']');
    if (bracketed || result.contains(u']')) return DoubleQuoted(result);
    return u'[' + result + u']';
}

std::int64_t SafeStrToInt64(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

void HandleAppException(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        MsgError(own->Message());
    else
        MsgError(QString::fromUtf8(error.what()));
}

// ---------------------------------------------------------------------------
// Key masking. A light scan of the text's tokens: blanks and comments are
// passed over, quoted names and literals are kept whole, so that a keyword
// inside a literal or a name is never taken for one. The text may hold
// several statements; each ends at a ";" outside a literal.
// ---------------------------------------------------------------------------
namespace {

enum class TokenKind { Word, Quoted, Blob, Semicolon, Other };

struct Token {
    qsizetype begin = 0;
    qsizetype end = 0; // one past the token
    TokenKind kind = TokenKind::Other;
};

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Every token of the text, in order. An unterminated literal or comment runs
// to the end of the text, as the engine reads it.
std::vector<Token> Tokenize(const QByteArray& text) {
    std::vector<Token> tokens;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    const auto skipQuoted = [&](char close) {
        ++pos;
        while (pos < size) {
            if (text[pos] == close) {
                if (close != ']' && pos + 1 < size && text[pos + 1] == close) {
                    pos += 2;
                    continue;
                }
                ++pos;
                return;
            }
            ++pos;
        }
    };
    while (pos < size) {
        const char c = text[pos];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            ++pos;
            continue;
        }
        if (c == '-' && pos + 1 < size && text[pos + 1] == '-') {
            while (pos < size && text[pos] != '\n')
                ++pos;
            continue;
        }
        if (c == '/' && pos + 1 < size && text[pos + 1] == '*') {
            const qsizetype end = text.indexOf("*/", pos + 2);
            pos = end < 0 ? size : end + 2;
            continue;
        }
        Token token;
        token.begin = pos;
        if ((c == 'x' || c == 'X') && pos + 1 < size && text[pos + 1] == '\'') {
            token.kind = TokenKind::Blob;
            ++pos;
            skipQuoted('\'');
        } else if (c == '\'' || c == '"' || c == '`') {
            token.kind = TokenKind::Quoted;
            skipQuoted(c);
        } else if (c == '[') {
            token.kind = TokenKind::Quoted;
            skipQuoted(']');
        } else if (IsWordChar(c)) {
            token.kind = TokenKind::Word;
            while (pos < size && IsWordChar(text[pos]))
                ++pos;
        } else {
            token.kind = c == ';' ? TokenKind::Semicolon : TokenKind::Other;
            ++pos;
        }
        token.end = pos;
        tokens.push_back(token);
    }
    return tokens;
}

// A quoted token without its quotes (inner doubled quotes made single); an
// unterminated one loses only its opening quote. Other tokens as they are.
QByteArray Unquoted(const QByteArray& token) {
    if (token.isEmpty()) return token;
    QByteArray body = token;
    if (body.startsWith("x'") || body.startsWith("X'")) body.remove(0, 1);
    const char open = body[0];
    if (open != '\'' && open != '"' && open != '`' && open != '[') return body;
    const char close = open == '[' ? ']' : open;
    body.remove(0, 1);
    if (body.endsWith(close)) body.chop(1);
    if (close != ']') body.replace(QByteArray(2, close), QByteArray(1, close));
    return body;
}

bool IsKeyPragma(const QByteArray& name) {
    const QByteArray lower = name.toLower();
    return lower == "key" || lower == "rekey" || lower == "hexkey" || lower == "hexrekey" ||
           lower == "textkey" || lower == "textrekey";
}

// Where a key stands: its value runs from the first token after the pragma's
// name or the word KEY (valueFirst) to the statement's end (valueEnd, a token
// index); the text from cut to the statement's end is replaced.
struct KeyValue {
    qsizetype cut = 0;
    std::size_t valueFirst = 0;
    std::size_t valueEnd = 0;
    bool pragma = false;
};

// Whether the word KEY appears anywhere (in any case): every text that
// carries a key names it so, as the word or at the end of the pragma's name.
bool MentionsKey(const QByteArray& text) {
    const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); };
    for (qsizetype i = 0; i + 2 < text.size(); ++i)
        if (lower(text[i]) == 'k' && lower(text[i + 1]) == 'e' && lower(text[i + 2]) == 'y') return true;
    return false;
}

// Every key the text holds: a key PRAGMA ([schema.]name = value or
// name(value)) or ATTACH ... AS ... KEY value, wherever it stands (after
// EXPLAIN, after other statements, in a statement the engine refuses).
std::vector<KeyValue> FindKeys(const QByteArray& text, const std::vector<Token>& tokens) {
    std::vector<KeyValue> keys;
    if (!MentionsKey(text)) return keys;
    const auto word = [&](std::size_t i) {
        return i < tokens.size() && tokens[i].kind == TokenKind::Word
                   ? text.mid(tokens[i].begin, tokens[i].end - tokens[i].begin).toUpper()
                   : QByteArray();
    };
    const auto isName = [&](std::size_t i) {
        return i < tokens.size() &&
               (tokens[i].kind == TokenKind::Word || tokens[i].kind == TokenKind::Quoted);
    };
    const auto isChar = [&](std::size_t i, char c) {
        return i < tokens.size() && tokens[i].kind == TokenKind::Other && text[tokens[i].begin] == c;
    };
    const auto statementEnd = [&](std::size_t i) {
        while (i < tokens.size() && tokens[i].kind != TokenKind::Semicolon)
            ++i;
        return i;
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const QByteArray keyword = word(i);
        if (keyword == "PRAGMA") {
            std::size_t name = i + 1;
            if (!isName(name)) continue;
            if (isChar(name + 1, '.') && isName(name + 2)) name += 2;
            const QByteArray pragma =
                Unquoted(text.mid(tokens[name].begin, tokens[name].end - tokens[name].begin));
            if (!IsKeyPragma(pragma) || !(isChar(name + 1, '=') || isChar(name + 1, '('))) continue;
            const std::size_t end = statementEnd(name + 1);
            keys.push_back(KeyValue{tokens[name].end, name + 2, end, true});
            i = end;
        } else if (keyword == "ATTACH") {
            const std::size_t end = statementEnd(i + 1);
            std::size_t as = i + 1;
            while (as < end && word(as) != "AS")
                ++as;
            for (std::size_t k = as + 1; k < end; ++k) {
                if (word(k) != "KEY") continue;
                keys.push_back(KeyValue{tokens[k].end, k + 1, end, false});
                break;
            }
            i = end;
        }
    }
    return keys;
}

const QByteArray kMask = "'********'";
} // namespace

QByteArray MaskKeyInStatement(const QByteArray& statement) {
    if (!MentionsKey(statement)) return statement;
    const std::vector<Token> tokens = Tokenize(statement);
    const std::vector<KeyValue> keys = FindKeys(statement, tokens);
    if (keys.empty()) return statement;
    QByteArray result;
    qsizetype done = 0;
    for (const KeyValue& key : keys) {
        const qsizetype end = key.valueEnd < tokens.size() ? tokens[key.valueEnd].begin : statement.size();
        result += statement.mid(done, key.cut - done);
        result += key.pragma ? " = " + kMask : ' ' + kMask;
        done = end;
    }
    return result + statement.mid(done);
}

QString MaskKeysInSql(const QString& sql) {
    if (!sql.contains(QLatin1String("key"), Qt::CaseInsensitive)) return sql;
    const QByteArray text = sql.toUtf8();
    const QByteArray masked = MaskKeyInStatement(text);
    return masked == text ? sql : QString::fromUtf8(masked);
}

QString MaskKeysInMessage(const QString& sql, const QString& message) {
    if (message.isEmpty() || !sql.contains(QLatin1String("key"), Qt::CaseInsensitive)) return message;
    const QByteArray text = sql.toUtf8();
    const std::vector<Token> tokens = Tokenize(text);
    const std::vector<KeyValue> keys = FindKeys(text, tokens);
    if (keys.empty() || message.isEmpty()) return message;
    // Every piece of a key as the message may repeat it: the whole value,
    // each of its tokens, each without its quotes.
    QStringList pieces;
    const auto add = [&](const QByteArray& piece) {
        const QString candidate = QString::fromUtf8(piece).trimmed();
        if (!candidate.isEmpty() && !pieces.contains(candidate)) pieces << candidate;
    };
    for (const KeyValue& key : keys) {
        if (key.valueFirst >= key.valueEnd) continue;
        const qsizetype begin = tokens[key.valueFirst].begin;
        add(text.mid(begin, tokens[key.valueEnd - 1].end - begin));
        for (std::size_t i = key.valueFirst; i < key.valueEnd; ++i) {
            if (tokens[i].kind == TokenKind::Other) continue;
            const QByteArray token = text.mid(tokens[i].begin, tokens[i].end - tokens[i].begin);
            add(token);
            add(Unquoted(token));
        }
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString result = message;
    const QString mask = QString::fromLatin1(kMask.mid(1, kMask.size() - 2));
    for (const QString& piece : pieces) {
        // A piece of one or two characters is masked only where the engine
        // quotes a token, so that no word of the message is cut apart.
        if (piece.size() >= 3)
            result.replace(piece, mask);
        else
            result.replace(u'"' + piece + u'"', u'"' + mask + u'"');
    }
    return result;
}
