#include "components/sqlitemonitor.h"

#include "components/asqlite3db.h"

#include "lib/exception.h"
#include "lib/messages.h"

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
// Key masking. A light scan of the statement's tokens: blanks and comments are
// passed over, quoted names and literals are kept whole, so that a keyword
// inside a literal or a name is never taken for one.
// ---------------------------------------------------------------------------
namespace {

struct Token {
    qsizetype begin = 0;
    qsizetype end = 0; // one past the token
    bool word = false; // a bare word (keyword or unquoted name)
};

class StatementScanner {
public:
    explicit StatementScanner(const QByteArray& text) : fText(text) {}

    // The next token; false at the end or at a ";" that ends the statement.
    bool Next(Token& token) {
        SkipBlanksAndComments();
        if (fPos >= fText.size() || fText[fPos] == ';') return false;
        token.begin = fPos;
        token.word = false;
        const char c = fText[fPos];
        if (c == '\'' || c == '"' || c == '`') {
            ++fPos;
            while (fPos < fText.size()) {
                if (fText[fPos] == c) {
                    if (fPos + 1 < fText.size() && fText[fPos + 1] == c) {
                        fPos += 2;
                        continue;
                    }
                    ++fPos;
                    break;
                }
                ++fPos;
            }
        } else if (c == '[') {
            while (fPos < fText.size() && fText[fPos] != ']')
                ++fPos;
            if (fPos < fText.size()) ++fPos;
        } else if (IsWordChar(c)) {
            token.word = true;
            while (fPos < fText.size() && IsWordChar(fText[fPos]))
                ++fPos;
        } else {
            ++fPos;
        }
        token.end = fPos;
        return true;
    }

    // Where the statement ends: its ";" or the end of the text.
    qsizetype StatementEnd() {
        Token token;
        while (Next(token)) {
        }
        return fPos;
    }

    QByteArray Text(const Token& token) const { return fText.mid(token.begin, token.end - token.begin); }

private:
    static bool IsWordChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '$' || static_cast<unsigned char>(c) >= 0x80;
    }

    void SkipBlanksAndComments() {
        while (fPos < fText.size()) {
            const char c = fText[fPos];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                ++fPos;
            } else if (c == '-' && fPos + 1 < fText.size() && fText[fPos + 1] == '-') {
                while (fPos < fText.size() && fText[fPos] != '\n')
                    ++fPos;
            } else if (c == '/' && fPos + 1 < fText.size() && fText[fPos + 1] == '*') {
                const qsizetype end = fText.indexOf("*/", fPos + 2);
                fPos = end < 0 ? fText.size() : end + 2;
            } else {
                return;
            }
        }
    }

    const QByteArray& fText;
    qsizetype fPos = 0;
};

bool IsKeyPragma(const QByteArray& name) {
    const QByteArray lower = name.toLower();
    return lower == "key" || lower == "rekey" || lower == "hexkey" || lower == "hexrekey" ||
           lower == "textkey" || lower == "textrekey";
}

// Unquotes a name token ("key", [key], `key`) for the comparison.
QByteArray NameOf(const QByteArray& token) {
    if (token.size() >= 2 && (token[0] == '"' || token[0] == '`' || token[0] == '['))
        return token.mid(1, token.size() - 2);
    return token;
}

const QByteArray kMask = "'********'";
} // namespace

// Whether the word KEY appears anywhere (in any case): every statement that
// carries a key names it so, as the word or at the end of the pragma's name.
bool MentionsKey(const QByteArray& statement) {
    const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); };
    for (qsizetype i = 0; i + 2 < statement.size(); ++i)
        if (lower(statement[i]) == 'k' && lower(statement[i + 1]) == 'e' && lower(statement[i + 2]) == 'y')
            return true;
    return false;
}

QByteArray MaskKeyInStatement(const QByteArray& statement) {
    if (!MentionsKey(statement)) return statement;
    StatementScanner scanner(statement);
    Token first;
    if (!scanner.Next(first) || !first.word) return statement;
    const QByteArray keyword = scanner.Text(first).toUpper();
    if (keyword == "PRAGMA") {
        // PRAGMA [schema.]name ( = value | (value) )
        Token name;
        if (!scanner.Next(name)) return statement;
        Token next;
        qsizetype afterName = name.end;
        bool more = scanner.Next(next);
        if (more && scanner.Text(next) == ".") {
            if (!scanner.Next(name)) return statement;
            afterName = name.end;
            more = scanner.Next(next);
        }
        if (!IsKeyPragma(NameOf(scanner.Text(name))) || !more) return statement;
        const qsizetype end = scanner.StatementEnd();
        return statement.left(afterName) + " = " + kMask + statement.mid(end);
    }
    if (keyword == "ATTACH") {
        Token token;
        while (scanner.Next(token)) {
            if (token.word && scanner.Text(token).toUpper() == "KEY") {
                const qsizetype end = scanner.StatementEnd();
                return statement.left(token.end) + ' ' + kMask + statement.mid(end);
            }
        }
    }
    return statement;
}
