// SqlLexer: turns the UTF-8 text handed to the library into the numbered
// tokens of tokens.h, in filter mode: a character that starts no token is
// skipped, and a token that breaks off part-way (an unterminated quote, a
// block comment without "*/", an exponent without digits) loses its first
// character and the rest is lexed again. Nothing is ever thrown for the text.
#pragma once

#include <antlr/TokenStream.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace syntaxer {

// Why the lexer dropped a character. The syntax check reports each one as an
// error at that character.
enum class LexFaultKind {
    UnexpectedChar,         // starts no token
    InvalidUtf8,            // a byte that begins no valid UTF-8 sequence
    UnterminatedString,     // quote without its closing quote
    UnterminatedIdentifier, // "[" without "]"
    MalformedNumber,        // exponent without digits
    NumberRunsOn,           // a letter right after a number's digits
    MalformedBlob,          // X'...' with a non-hex digit, an odd count of them or no closing quote
    MalformedParameter,     // ":", "@", "$" or "#" without a name, or "(" without ")"
    LoneBang,               // "!" not followed by "="
};

struct LexFault {
    int line;
    int column;
    LexFaultKind kind;
    char32_t codePoint; // the dropped character (0 for an invalid byte)
};

// The message the syntax check shows for a dropped character.
std::string lexFaultMessage(const LexFault& fault);

// One token as positions: type, start line and column, and its bytes in the text.
struct RawToken {
    int type;
    int line;
    int column;
    std::size_t begin;
    std::size_t end;
};

class SqlLexer : public antlr::TokenStream {
public:
    // The text must outlive the lexer.
    explicit SqlLexer(std::string_view text);

    // Next token with its text, as antlr::TokenWithIndex (what the rewrite
    // engine requires). After the end every call returns an EOF token again.
    antlr::RefToken nextToken() override;

    // Next token as a byte range, without allocating (token scans).
    RawToken nextRaw();

    std::string_view textOf(const RawToken& t) const { return text_.substr(t.begin, t.end - t.begin); }

    // When set, comments come out as T_COMMENT tokens; otherwise they are skipped.
    bool keepComments = false;
    // Set when the lexer has handed out the end of input.
    bool endOfInput = false;

    const std::vector<LexFault>& faults() const { return faults_; }

    // Characters examined so far, failed attempts included (linearity checks).
    std::size_t examined() const { return examined_; }

private:
    static constexpr int kNoToken = 0; // a comment that produced no token
    static constexpr int kFailed = -1; // the rule broke off; see failKind_

    int scan();
    int scanQuoted(unsigned char quote);
    int scanBracketed();
    int scanNumber();
    int scanNamedParameter();
    int scanBlob();
    int scanLineComment();
    int scanBlockComment();
    int scanIdentifier();
    int fail(LexFaultKind kind);

    int byteAt(std::size_t pos) const {
        return pos < text_.size() ? static_cast<unsigned char>(text_[pos]) : -1;
    }
    // Decodes the code point at pos; an invalid byte reads as 0 with length 1.
    std::size_t decode(std::size_t pos, char32_t& cp) const;
    bool letterAt(std::size_t pos, std::size_t& length) const;
    void advance();        // one code point, one column
    void advanceLineEnd(); // the LF at pos_: next line, column 1

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
    LexFaultKind failKind_ = LexFaultKind::UnexpectedChar;
    std::vector<LexFault> faults_;
    std::size_t examined_ = 0;

    // Remembered failures that keep re-lexing linear: once "[" (or "/*") found
    // no closing "]" (or "*/") up to the end, no later one can either; once a
    // number broke off at its exponent, every number starting before that
    // exponent breaks off there too.
    std::size_t noBracketEndFrom_;
    std::size_t numberFailsAt_;
    LexFaultKind numberFault_ = LexFaultKind::MalformedNumber; // the fault found at numberFailsAt_
};

// Number of code points in a UTF-8 text as the lexer counts them (each byte
// that is not a continuation byte of a valid sequence counts once).
int codePointLength(std::string_view text);

} // namespace syntaxer
