// The filter-mode lexer. Positions: lines and columns count from 1, every
// code point is one column (tab and CR included), and only a line feed ends a
// line. Token texts are the input bytes of the token, so a result string is
// never longer than the text it came from, whatever bytes the text holds.
#include "syntaxer/lexer.h"

#include "syntaxer/tokens.h"

#include <antlr/TokenWithIndex.hpp>

#include <cstdio>
#include <limits>

namespace syntaxer {
namespace {

constexpr std::size_t kNowhere = std::numeric_limits<std::size_t>::max();

// Decodes one UTF-8 sequence. Only well-formed, shortest-form sequences of
// scalar values count; any other byte is a character of its own that reads as
// code point 0 (it is skipped at top level and kept as it is inside quotes and
// comments), so an invalid byte can never turn into a quote, a line feed or a
// keyword letter.
std::size_t decodeUtf8(std::string_view s, std::size_t pos, char32_t& cp) {
    auto byte = [&](std::size_t i) -> unsigned { return static_cast<unsigned char>(s[i]); };
    unsigned b = byte(pos);
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    std::size_t need;
    char32_t value;
    char32_t minimum;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1, value = b & 0x1F, minimum = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2, value = b & 0x0F, minimum = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3, value = b & 0x07, minimum = 0x10000;
    } else {
        cp = 0;
        return 1;
    }
    if (pos + need >= s.size()) { // cut short by the end of the text
        cp = 0;
        return 1;
    }
    for (std::size_t i = 1; i <= need; ++i) {
        unsigned c = byte(pos + i);
        if ((c & 0xC0) != 0x80) {
            cp = 0;
            return 1;
        }
        value = (value << 6) | (c & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        cp = 0;
        return 1;
    }
    cp = value;
    return need + 1;
}

bool isSpace(int c) {
    return c == '\t' || c == '\f' || c == '\r' || c == ' ';
}
bool isDigit(int c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(int c) {
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool isAsciiLetter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

} // namespace

int codePointLength(std::string_view text) {
    int count = 0;
    char32_t cp;
    for (std::size_t pos = 0; pos < text.size(); pos += decodeUtf8(text, pos, cp))
        ++count;
    return count;
}

std::string lexFaultMessage(const LexFault& fault) {
    switch (fault.kind) {
    case LexFaultKind::UnterminatedString:
        return "unterminated string";
    case LexFaultKind::UnterminatedIdentifier:
        return "unterminated identifier: \"]\" expected";
    case LexFaultKind::MalformedNumber:
        return "malformed number: exponent without digits";
    case LexFaultKind::NumberRunsOn:
        return "malformed number: a name runs on from it";
    case LexFaultKind::MalformedBlob:
        return "malformed blob literal";
    case LexFaultKind::MalformedParameter:
        return "parameter name expected";
    case LexFaultKind::LoneBang:
        return "unexpected char: '!'";
    case LexFaultKind::InvalidUtf8:
        return "invalid UTF-8 byte";
    case LexFaultKind::UnexpectedChar:
        break;
    }
    char32_t c = fault.codePoint;
    if (c > 0x20 && c < 0x7F) return std::string("unexpected char: '") + static_cast<char>(c) + "'";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "unexpected char: U+%04X", static_cast<unsigned>(c));
    return buffer;
}

SqlLexer::SqlLexer(std::string_view text) : text_(text), noBracketEndFrom_(kNowhere), numberFailsAt_(0) {}

std::size_t SqlLexer::decode(std::size_t pos, char32_t& cp) const {
    return decodeUtf8(text_, pos, cp);
}

bool SqlLexer::letterAt(std::size_t pos, std::size_t& length) const {
    int b = byteAt(pos);
    if (b < 0) return false;
    if (b < 0x80) {
        length = 1;
        return isAsciiLetter(b);
    }
    char32_t cp;
    length = decode(pos, cp);
    return cp != 0; // every valid non-ASCII character is a letter
}

void SqlLexer::advance() {
    char32_t cp;
    int b = byteAt(pos_);
    pos_ += b < 0x80 ? 1 : decode(pos_, cp);
    ++column_;
    ++examined_;
}

void SqlLexer::advanceLineEnd() {
    ++pos_;
    ++line_;
    column_ = 1;
    ++examined_;
}

int SqlLexer::fail(LexFaultKind kind) {
    failKind_ = kind;
    return kFailed;
}

RawToken SqlLexer::nextRaw() {
    for (;;) {
        const std::size_t start = pos_;
        const int line = line_;
        const int column = column_;
        if (pos_ >= text_.size()) {
            endOfInput = true;
            return {T_EOF, line_, column_, pos_, pos_};
        }
        int type = scan();
        if (type > 0) return {type, line, column, start, pos_};
        if (type == kNoToken) continue;
        // The rule broke off or the character starts no token: go back to the
        // token's start (line and column included), drop its first character
        // and lex on from the next one.
        pos_ = start;
        line_ = line;
        column_ = column;
        char32_t cp;
        decode(pos_, cp);
        if (failKind_ == LexFaultKind::UnexpectedChar && cp == 0 && byteAt(pos_) >= 0x80)
            failKind_ = LexFaultKind::InvalidUtf8;
        faults_.push_back({line, column, failKind_, cp});
        advance();
    }
}

antlr::RefToken SqlLexer::nextToken() {
    RawToken raw = nextRaw();
    auto* token = new antlr::TokenWithIndex(raw.type, std::string(textOf(raw)));
    antlr::RefToken ref(token);
    token->setLine(raw.line);
    token->setColumn(raw.column);
    return ref;
}

// Chooses the rule by the next one or two characters and runs it. Returns the
// token type, kNoToken for a skipped comment, or kFailed.
int SqlLexer::scan() {
    const int c = byteAt(pos_);
    const int next = byteAt(pos_ + 1);
    if (isSpace(c)) {
        advance();
        return T_SPACE;
    }
    switch (c) {
    case '\n':
        advanceLineEnd();
        return T_NEW_LINE;
    case '!':
        if (next == '=') {
            advance(), advance();
            return T_NOT_EQ;
        }
        return fail(LexFaultKind::LoneBang);
    case '"':
    case '\'':
    case '`':
        return scanQuoted(static_cast<unsigned char>(c));
    case '%':
        advance();
        return T_REM;
    case '&':
        advance();
        return T_BITAND;
    case '(':
        advance();
        return T_LP;
    case ')':
        advance();
        return T_RP;
    case '*':
        advance();
        return T_STAR;
    case '+':
        advance();
        return T_PLUS;
    case ',':
        advance();
        return T_COMMA;
    case ';':
        advance();
        return T_SEMI;
    case '~':
        advance();
        return T_BITNOT;
    case '.':
        return scanNumber();
    case ':':
    case '@':
    case '$':
        return scanNamedParameter();
    case '#':
        // "#" and a name is a parameter; "#" and a digit only the engine's own
        // statements may hold.
        if (isDigit(next)) return fail(LexFaultKind::UnexpectedChar);
        return scanNamedParameter();
    case '=':
        advance();
        if (byteAt(pos_) == '=') advance();
        return T_EQ;
    case '?':
        advance();
        while (isDigit(byteAt(pos_)))
            advance();
        return T_VARIABLE;
    case '[':
        return scanBracketed();
    case '-':
        if (next == '-') return scanLineComment();
        advance();
        return T_MINUS;
    case '/':
        if (next == '*') return scanBlockComment();
        advance();
        return T_SLASH;
    case '<':
        advance();
        if (next == '=') {
            advance();
            return T_LE;
        }
        if (next == '>') {
            advance();
            return T_NOT_EQ;
        }
        if (next == '<') {
            advance();
            return T_LSHIFT;
        }
        return T_LT;
    case '>':
        advance();
        if (next == '=') {
            advance();
            return T_GE;
        }
        if (next == '>') {
            advance();
            return T_RSHIFT;
        }
        return T_GT;
    case '|':
        advance();
        if (next == '|') {
            advance();
            return T_CONCAT;
        }
        return T_BITOR;
    default:
        break;
    }
    if (isDigit(c)) return scanNumber();
    if ((c == 'X' || c == 'x') && next == '\'') return scanBlob();
    std::size_t length;
    if (letterAt(pos_, length)) return scanIdentifier();
    return fail(LexFaultKind::UnexpectedChar);
}

int SqlLexer::scanQuoted(unsigned char quote) {
    advance();
    for (;;) {
        int c = byteAt(pos_);
        if (c < 0) return fail(LexFaultKind::UnterminatedString);
        if (c == quote) {
            advance();
            if (byteAt(pos_) != quote) return T_STRING;
            advance(); // a doubled quote stands for one
        } else if (c == '\n') {
            advanceLineEnd();
        } else {
            advance();
        }
    }
}

int SqlLexer::scanBracketed() {
    const std::size_t start = pos_;
    if (start > noBracketEndFrom_ && noBracketEndFrom_ != kNowhere)
        return fail(LexFaultKind::UnterminatedIdentifier);
    advance();
    for (;;) {
        int c = byteAt(pos_);
        if (c < 0) {
            noBracketEndFrom_ = start;
            return fail(LexFaultKind::UnterminatedIdentifier);
        }
        if (c == ']') {
            advance();
            return T_ID;
        }
        if (c == '\n')
            advanceLineEnd();
        else
            advance();
    }
}

int SqlLexer::scanNumber() {
    const std::size_t start = pos_;
    const int c = byteAt(pos_);
    const bool leadingDot = c == '.';
    if (leadingDot && !isDigit(byteAt(pos_ + 1))) {
        advance();
        return T_DOT;
    }
    if (start < numberFailsAt_) return fail(numberFault_);
    if (c == '0' && (byteAt(pos_ + 1) == 'x' || byteAt(pos_ + 1) == 'X') && isHexDigit(byteAt(pos_ + 2))) {
        advance(), advance();
        while (isHexDigit(byteAt(pos_)))
            advance();
        return T_INTEGER; // whatever follows starts a token of its own
    }
    int type = T_INTEGER;
    if (leadingDot) {
        advance();
        type = T_FLOAT;
    }
    while (isDigit(byteAt(pos_)))
        advance();
    if (!leadingDot && byteAt(pos_) == '.') {
        advance();
        type = T_FLOAT;
        while (isDigit(byteAt(pos_)))
            advance();
    }
    int e = byteAt(pos_);
    if (e == 'E' || e == 'e') {
        const std::size_t exponentAt = pos_;
        advance();
        int sign = byteAt(pos_);
        if (sign == '+' || sign == '-') advance();
        if (!isDigit(byteAt(pos_))) {
            numberFailsAt_ = exponentAt;
            numberFault_ = LexFaultKind::MalformedNumber;
            return fail(numberFault_);
        }
        while (isDigit(byteAt(pos_)))
            advance();
        type = T_FLOAT;
    }
    std::size_t length;
    const int after = byteAt(pos_);
    if (after == '$' || letterAt(pos_, length)) {
        numberFailsAt_ = pos_;
        numberFault_ = LexFaultKind::NumberRunsOn;
        return fail(numberFault_);
    }
    return type;
}

// A name after ":", "@", "$" or "#": letters, digits and "$", with "::"
// inside and a suffix in parentheses (up to ")" within the same word).
int SqlLexer::scanNamedParameter() {
    advance();
    bool any = false;
    for (;;) {
        int c = byteAt(pos_);
        std::size_t length;
        if (c == '$' || isDigit(c) || letterAt(pos_, length)) {
            advance();
            any = true;
        } else if (c == ':' && byteAt(pos_ + 1) == ':') {
            advance(), advance();
        } else if (c == '(' && any) {
            advance();
            for (c = byteAt(pos_); c >= 0 && c != ')' && !isSpace(c) && c != '\n' && c != '\v';
                 c = byteAt(pos_))
                advance();
            if (c != ')') return fail(LexFaultKind::MalformedParameter);
            advance();
            break;
        } else {
            break;
        }
    }
    return any ? T_VARIABLE : fail(LexFaultKind::MalformedParameter);
}

int SqlLexer::scanBlob() {
    advance(); // X
    advance(); // '
    std::size_t digits = 0;
    while (isHexDigit(byteAt(pos_))) {
        advance();
        ++digits;
    }
    if (digits % 2 != 0 || byteAt(pos_) != '\'') return fail(LexFaultKind::MalformedBlob);
    advance();
    return T_BLOB;
}

int SqlLexer::scanLineComment() {
    advance(), advance();
    for (;;) {
        int c = byteAt(pos_);
        if (c < 0) break;
        if (c == '\n') {
            advanceLineEnd(); // the line feed belongs to the comment
            break;
        }
        advance();
    }
    return keepComments ? T_COMMENT : kNoToken;
}

// A block comment; one left open runs to the end of the text, as the
// engine reads it.
int SqlLexer::scanBlockComment() {
    advance(), advance();
    for (;;) {
        int c = byteAt(pos_);
        if (c < 0) return keepComments ? T_COMMENT : kNoToken;
        if (c == '*' && byteAt(pos_ + 1) == '/') {
            advance(), advance();
            return keepComments ? T_COMMENT : kNoToken;
        }
        if (c == '\n')
            advanceLineEnd();
        else
            advance();
    }
}

int SqlLexer::scanIdentifier() {
    const std::size_t start = pos_;
    bool ascii = true;
    for (;;) {
        int c = byteAt(pos_);
        std::size_t length;
        if (c == '$' || isDigit(c)) {
            advance();
        } else if (letterAt(pos_, length)) {
            ascii = ascii && c < 0x80;
            advance();
        } else {
            break;
        }
    }
    if (!ascii) return T_ID; // a letter outside ASCII never matches a keyword
    return keywordType(text_.substr(start, pos_ - start));
}

} // namespace syntaxer
