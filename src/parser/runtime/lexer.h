// TAntlrLexer: the base of generated lexers. It turns a character stream into
// tokens one nextToken at a time, with a keyword table, the emit and skip
// protocol of the generated token rules, character matching and its own
// error texts.
//
// A lexer never ends a scan because of bad input: a character that starts no
// token, or a token broken off, is reported and dropped. Every such error is
// also recorded as a lexical error at its character, so that callers can treat
// a text that did not lex cleanly as wrong instead of running what is left.
#pragma once

#include "parser/runtime/recognizer.h"

#include <string>
#include <string_view>
#include <vector>

namespace recognizer {

// Keyword table: a literal in lower case (letters A to Z folded) to its token type.
class TLiteralTable {
public:
    // Stores the literal under its folded form; the same literal again replaces the type.
    void Add(int type, std::u16string_view literal);
    // The type stored for the folded literal, or defaultType. Allocates nothing
    // for literals up to 64 code units.
    int Find(std::u16string_view literal, int defaultType) const;
    std::size_t size() const { return count_; }

private:
    struct Slot {
        std::u16string key;
        int type = 0;
        bool used = false;
    };
    static std::size_t hash(std::u16string_view folded);
    std::size_t slotOf(std::u16string_view folded) const; // where it is, or the free slot for it
    void grow();

    std::vector<Slot> slots_; // open addressing, linear probing; size a power of two
    std::size_t count_ = 0;
    std::size_t maxLength_ = 0;
};

// One error the lexer reported while it recovered.
struct TLexicalError {
    int index = 0;              // character index the error names
    int line = 0;               // its line (from 1)
    int charPositionInLine = 0; // its position in the line (from 0)
    int tokenStartIndex = 0;    // where the dropped stretch began
    int tokenStartLine = 0;
    int tokenStartCharPositionInLine = 0;
    std::u16string message; // the lexer's message for it
};

class TAntlrLexer : public TAntlrBaseRecognizer, public ITokenSource {
public:
    explicit TAntlrLexer(TRecognizerSharedState* state = nullptr);
    // CreateWithStream
    TAntlrLexer(Ref<ICharStream> input, TRecognizerSharedState* state);

    void reset() override;
    void setCharStream(Ref<ICharStream> input);
    const Ref<ICharStream>& getCharStream() const { return input; }

    void AddLiteral(int type, std::u16string_view literal);
    int TestLiteral(std::u16string_view literal, int defaultType) const;

    Ref<IToken> nextToken() override;
    // The generated dispatch rule: recognises one token.
    virtual void mTokens() = 0;

    Ref<IToken> emit();
    void emit(Ref<IToken> token);
    void skip();
    std::u16string getText();
    void SetText(std::u16string value) { state->text = std::move(value); }
    int getCharIndex() { return charIndex(); }
    int getLine() { return input->getLine(); }
    int getCharPositionInLine() { return input->getCharPositionInLine(); }

    using TAntlrBaseRecognizer::match;
    using TAntlrBaseRecognizer::matchAny;
    void match(int c);
    void match(std::u16string_view s);
    void matchRange(int a, int b);
    void matchAny();
    void recover(const ERecognitionException& re);

    void ReportError(const ERecognitionException& e) override;
    std::u16string GetErrorMessage(const ERecognitionException& e, const TokenNames* tokenNames) override;
    static std::u16string getCharErrorDisplay(int c);

    // The errors reported while lexing, in order; reset (and a new char stream) empties the list.
    int getNumberOfLexicalErrors() const { return static_cast<int>(lexicalErrors_.size()); }
    const std::vector<TLexicalError>& getLexicalErrors() const { return lexicalErrors_; }

    void traceIn(const std::u16string& ruleName, int ruleIndex);
    void traceOut(const std::u16string& ruleName, int ruleIndex);

protected:
    // Uses a process-wide keyword table instead of a table of its own (for
    // generated lexers whose keywords are fixed). AddLiteral afterwards copies it.
    void useSharedLiterals(const TLiteralTable* table) { fLiterals = table; }

    // The input, read without virtual calls when it is a plain string stream
    // (the token rules read it character by character).
    int la(int i) { return chars_ ? chars_->TAntlrStringStream::LA(i) : input->LA(i); }
    void eat() {
        if (chars_)
            chars_->TAntlrStringStream::consume();
        else
            input->consume();
    }
    int charIndex() { return chars_ ? chars_->TAntlrStringStream::index() : input->index(); }

    Ref<ICharStream> input;

private:
    void takeInput(Ref<ICharStream> in);

    TAntlrStringStream* chars_ = nullptr; // the input when it is exactly a TAntlrStringStream
    TLiteralTable ownLiterals_;
    const TLiteralTable* fLiterals = &ownLiterals_;
    std::vector<TLexicalError> lexicalErrors_;
};

} // namespace recognizer
