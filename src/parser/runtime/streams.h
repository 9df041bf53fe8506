// Character and token streams, and tokens.
//
// A lexer reads its text through a TAntlrStringStream, which counts lines and
// positions in the line and can mark and rewind. It hands out TAntlrCommonToken
// objects; a TAntlrCommonTokenStream buffers every token of the text, blanks and
// comments included, but shows a parser only the tokens of its own channel.
//
// Lines: a line ends after a line feed, with or without a carriage return before
// it; a lone carriage return stays inside its line. Texts with CR LF line ends
// therefore give the same lines and positions as texts with LF alone.
#pragma once

#include "parser/runtime/bitset.h"
#include "parser/runtime/refcount.h"
#include "parser/runtime/text.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace recognizer {

// Symbol and channel constants shared by the whole runtime.
inline constexpr int kEOF = -1;             // end of input, as a character and as a token type
inline constexpr int kInvalidTokenType = 0; // a fresh lexer state; the skip marker
inline constexpr int kEOR = 1;              // end of rule, in FOLLOW sets only
inline constexpr int kDOWN = 2;             // navigation node: children follow
inline constexpr int kUP = 3;               // navigation node: children end
inline constexpr int kMinTokenType = 4;     // first real token type
inline constexpr int kDefaultChannel = 0;

// The base of every input stream: characters, tokens or tree nodes.
class IIntStream : public RefCounted {
public:
    virtual void consume() = 0;
    // Type (for characters: the UTF-16 code) of the i-th symbol ahead; 1 is the
    // current one, -1 the one before it.
    virtual int LA(int i) = 0;
    virtual int mark() = 0;
    virtual int index() = 0;
    virtual void rewind(int marker) = 0;
    virtual void rewind() = 0;
    virtual void release(int marker) = 0;
    virtual void seek(int index) = 0;
    virtual int size() = 0;
};

class ICharStream : public IIntStream {
public:
    // The characters from index start to index stop, both included.
    virtual std::u16string substring(int start, int stop) = 0;
    // The same without a copy; valid while the stream lives.
    virtual std::u16string_view substringView(int start, int stop) = 0;
    virtual int LT(int i) = 0;
    virtual int getLine() = 0;
    virtual void setLine(int line) = 0;
    virtual void setCharPositionInLine(int pos) = 0;
    virtual int getCharPositionInLine() = 0;
    virtual void reset() = 0;
};

// One saved position of a character stream.
struct TCharStreamState {
    int p = 0;
    int line = 0;
    int charPositionInLine = 0;
};

class TAntlrStringStream : public ICharStream {
public:
    TAntlrStringStream();
    explicit TAntlrStringStream(std::u16string input); // CreateWithInput

    // The line advances on the line feed itself, so the character after it
    // opens the next line; a carriage return is an ordinary character.
    void consume() override {
        if (p_ >= 0 && p_ < n_) {
            if (data_[static_cast<std::size_t>(p_)] == u'\n') {
                ++line_;
                charPositionInLine_ = 0;
            } else {
                ++charPositionInLine_;
            }
        }
        if (p_ < 0x7fffffff) ++p_;
    }
    int LA(int i) override {
        if (i == 0) return 0;
        const long long at = static_cast<long long>(p_) + (i < 0 ? i : i - 1);
        if (at < 0 || at >= n_) return kEOF;
        return data_[static_cast<std::size_t>(at)];
    }
    int LT(int i) override { return LA(i); }
    int mark() override;
    int index() override { return p_; }
    void rewind(int marker) override;
    void rewind() override { rewind(lastMarker_); }
    void release(int marker) override { markDepth_ = marker - 1; }
    void seek(int index) override;
    int size() override { return n_; }

    std::u16string substring(int start, int stop) override;
    std::u16string_view substringView(int start, int stop) override;
    int getLine() override { return line_; }
    void setLine(int line) override { line_ = line; }
    void setCharPositionInLine(int pos) override { charPositionInLine_ = pos; }
    int getCharPositionInLine() override { return charPositionInLine_; }
    void reset() override;

private:
    std::u16string data_;
    int n_ = 0;
    int p_ = 0;
    int line_ = 1;
    int charPositionInLine_ = 0;
    int markDepth_ = 0;
    std::vector<TCharStreamState> markers_; // entry 0 stays unused
    int lastMarker_ = 0;
};

class IToken : public RefCounted {
public:
    virtual const std::u16string& getText() const = 0;
    virtual void SetText(std::u16string text) = 0;
    virtual int GetType() const = 0;
    virtual void setType(int ttype) = 0;
    virtual int GetLine() const = 0;
    virtual void setLine(int line) = 0;
    virtual int getCharPositionInLine() const = 0;
    virtual void setCharPositionInLine(int pos) = 0;
    virtual int GetChannel() const = 0;
    virtual void SetChannel(int channel) = 0;
    virtual int getTokenIndex() const = 0;
    virtual void setTokenIndex(int index) = 0;
    virtual std::u16string toString() const = 0;
    // Appends the token's text to out, as getText gives it.
    virtual void appendText(std::u16string& out) const { out += getText(); }
};

class ICommonToken : public IToken {
public:
    // Character indexes of the token's first and last character in its text.
    virtual int getStart() const = 0;
    virtual int getStop() const = 0;
};

class TAntlrCommonToken : public ICommonToken {
public:
    // A token of that type: position -1, channel 0, index -1; line, start and stop 0.
    explicit TAntlrCommonToken(int type = kInvalidTokenType);
    TAntlrCommonToken(Ref<ICharStream> input, int type, int channel, int start, int stop);
    TAntlrCommonToken(int type, std::u16string text);

    // Tokens are made and freed by the hundred thousand: they come from a pool.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    static Ref<TAntlrCommonToken> Create(int type) { return make<TAntlrCommonToken>(type); }
    static Ref<TAntlrCommonToken> CreateWithStream(Ref<ICharStream> input, int type, int channel, int start,
                                                   int stop) {
        return make<TAntlrCommonToken>(std::move(input), type, channel, start, stop);
    }
    static Ref<TAntlrCommonToken> CreateWithText(int type, std::u16string text) {
        return make<TAntlrCommonToken>(type, std::move(text));
    }
    // The same over a text that outlives the token (the name of an imaginary
    // token type), which is not copied until the token's text is set.
    static Ref<TAntlrCommonToken> CreateWithFixedText(int type, const std::u16string& text);
    // Copies text, type, line, token index, position and channel, and the
    // character span when the old token has one.
    static Ref<TAntlrCommonToken> CreateWithToken(const IToken& oldToken);

    // The explicit text; without one, the covered characters of the input,
    // which then become the token's text.
    const std::u16string& getText() const override;
    // Without an explicit text the covered characters are appended straight
    // from the input, and the token keeps no copy of them.
    void appendText(std::u16string& out) const override;
    void SetText(std::u16string text) override;
    int GetType() const override { return type_; }
    void setType(int ttype) override { type_ = ttype; }
    int GetLine() const override { return line_; }
    void setLine(int line) override { line_ = line; }
    int getCharPositionInLine() const override { return charPositionInLine_; }
    void setCharPositionInLine(int pos) override { charPositionInLine_ = pos; }
    int GetChannel() const override { return channel_; }
    void SetChannel(int channel) override { channel_ = channel; }
    int getTokenIndex() const override { return index_; }
    void setTokenIndex(int index) override { index_ = index; }
    std::u16string toString() const override;
    int getStart() const override { return start_; }
    int getStop() const override { return stop_; }
    void setStart(int start) { start_ = start; }
    void setStop(int stop) { stop_ = stop; }
    const Ref<ICharStream>& getInputStream() const { return input_; }

private:
    // Kept small (one cache line): a lexer makes one token per few characters.
    int type_ = kInvalidTokenType;
    int line_ = 0;
    int charPositionInLine_ = -1;
    int channel_ = kDefaultChannel;
    int index_ = -1;
    int start_ = 0;
    int stop_ = 0;
    Ref<ICharStream> input_;
    mutable std::unique_ptr<std::u16string> text_; // none: no text set or read yet
    const std::u16string* fixedText_ = nullptr;    // the text while text_ is none
};

class ITokenSource : public virtual RefCounted {
public:
    virtual Ref<IToken> nextToken() = 0;
    virtual void reset() = 0;
};

class ITokenStream : public IIntStream {
public:
    // The k-th on-channel token ahead (k > 0) or behind (k < 0); the EOF token
    // past the end; empty for 0 and before the start.
    virtual Ref<IToken> LT(int k) = 0;
    // The buffered token at index i; empty outside the buffer.
    virtual Ref<IToken> get(int i) = 0;
    virtual Ref<ITokenSource> getTokenSource() = 0;
    // The whole text, blanks and comments included.
    virtual std::u16string toString() = 0;
    virtual std::u16string toString(int start, int stop) = 0;
    virtual std::u16string toString(const Ref<IToken>& start, const Ref<IToken>& stop) = 0;
    virtual void discardTokenType(int ttype) = 0;
    virtual void setTokenSource(Ref<ITokenSource> source) = 0;
};

class TAntlrCommonTokenStream : public ITokenStream {
public:
    TAntlrCommonTokenStream();
    explicit TAntlrCommonTokenStream(Ref<ITokenSource> source, int channel = kDefaultChannel);
    ~TAntlrCommonTokenStream() override;

    // Final, so that a parser that knows this stream calls them directly.
    void consume() final {
        if (p_ >= 0 && static_cast<std::size_t>(p_) < nextOnChannel_.size() &&
            nextOnChannel_.size() == tokens_.size())
            p_ = nextOnChannel_[static_cast<std::size_t>(p_)];
        else
            consumeSlow();
    }
    int LA(int i) final {
        const IToken* t = peek(i);
        return t ? t->GetType() : kInvalidTokenType;
    }
    int mark() override;
    int index() final { return p_; }
    void rewind(int marker) override { seek(marker); }
    void rewind() override { seek(lastMarker_); }
    void release(int) override {}
    void seek(int index) final { p_ = index; }
    int size() override { return static_cast<int>(tokens_.size()); }

    Ref<IToken> LT(int k) override;
    Ref<IToken> LB(int k);
    // LT without taking a reference: valid while the stream holds its tokens.
    const IToken* peek(int k) {
        // The next token is asked for most.
        if (k == 1 && p_ >= 0 && static_cast<std::size_t>(p_) < tokens_.size())
            return tokens_[static_cast<std::size_t>(p_)].get();
        // Then the last token consumed, which ends every rule.
        if (k == -1 && p_ >= 1 && prevOnChannel_.size() == tokens_.size() + 1) {
            const int i = prevOnChannel_[std::min(static_cast<std::size_t>(p_), tokens_.size())];
            return i < 0 ? nullptr : tokens_[static_cast<std::size_t>(i)].get();
        }
        return peekSlow(k);
    }
    Ref<IToken> get(int i) override;
    Ref<ITokenSource> getTokenSource() override { return tokenSource_; }
    void setTokenSource(Ref<ITokenSource> source) override;
    void setTokenTypeChannel(int ttype, int channel);
    void discardTokenType(int ttype) override;
    void discardOffChannelTokens(bool discard) { discardTokens_ = discard; }
    // Whether the token is one of the buffer's.
    bool holds(const IToken* token) const {
        const int i = token->getTokenIndex();
        return i >= 0 && static_cast<std::size_t>(i) < tokens_.size() &&
               tokens_[static_cast<std::size_t>(i)].get() == token;
    }
    // From now on every token the stream buffered lives as long as the
    // stream: a new token source does not let the old tokens go.
    void retainTokens() { retainTokens_ = true; }
    void reset();

    // All buffered tokens (loads the buffer first).
    std::vector<Ref<IToken>> getTokens();
    // Tokens with index start to stop of every channel, optionally restricted to
    // types; empty when stop < start or when none qualifies.
    std::vector<Ref<IToken>> getTokens(int start, int stop);
    std::vector<Ref<IToken>> getTokens(int start, int stop, int ttype);
    std::vector<Ref<IToken>> getTokens(int start, int stop, const std::vector<int>& types);
    std::vector<Ref<IToken>> getTokens(int start, int stop, const TAntlrBitset* types);

    std::u16string toString() override;
    std::u16string toString(int start, int stop) override;
    std::u16string toString(const Ref<IToken>& start, const Ref<IToken>& stop) override;

protected:
    const IToken* peekSlow(int k);
    void consumeSlow();
    void fillBuffer();
    bool loaded() const { return p_ != -1; }
    int skipOffTokenChannels(int i) const;
    int skipOffTokenChannelsReverse(int i) const;
    // The on-channel neighbours of every buffered token, found once when the
    // buffer is filled, so that lookahead does not walk the hidden tokens.
    void indexChannels();
    const std::vector<Ref<IToken>>& buffer() const { return tokens_; }

private:
    Ref<ITokenSource> tokenSource_;
    std::vector<Ref<IToken>> tokens_;
    std::unordered_map<int, int> channelOverrideMap_;
    std::unordered_set<int> discardSet_;
    int channel_ = kDefaultChannel;
    bool discardTokens_ = false;
    int lastMarker_ = 0;
    int p_ = -1;
    Ref<IToken> eofToken_;
    std::vector<int> nextOnChannel_; // per index i: skipOffTokenChannels(i + 1)
    std::vector<int> prevOnChannel_; // per index i up to size: skipOffTokenChannelsReverse(i - 1)
    bool retainTokens_ = false;
    std::vector<Ref<IToken>> retired_; // the tokens of earlier sources, when retained
};

} // namespace recognizer
