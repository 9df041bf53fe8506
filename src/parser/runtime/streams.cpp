/*
 * Supplies characters to a lexer and tokens to a parser. A token either holds its own text or
 * names a range of a character stream, which is read on demand. The token stream drains its source
 * into a buffer on first use and then only moves p_ over it. Tokens off its channel stay in the
 * buffer for toString() and getTokens(), while lookahead steps over them with two index tables.
 * Channel overrides and discarded types must be set before the buffer is filled.
 */
#include "parser/runtime/streams.h"

#include "parser/runtime/errors.h"
#include "parser/runtime/pool.h"

#include <algorithm>
#include <iterator>

namespace recognizer {

// ---------------------------------------------------------------------------
// Character stream

TAntlrStringStream::TAntlrStringStream() {
    reset();
}

TAntlrStringStream::TAntlrStringStream(std::u16string input) {
    reset();
    data_ = std::move(input);
    // Positions are ints, so the usable length is capped at the largest int.
    n_ = static_cast<int>(std::min<std::size_t>(data_.size(), 0x7fffffff));
}

// The text and the marker entries are kept; with markDepth_ at 0 the next mark() overwrites entry
// 1.
void TAntlrStringStream::reset() {
    p_ = 0;
    line_ = 1;
    charPositionInLine_ = 0;
    markDepth_ = 0;
}

int TAntlrStringStream::mark() {
    if (markers_.empty()) markers_.emplace_back(); // entry 0 stays empty
    ++markDepth_;
    if (markDepth_ <= 0) markDepth_ = 1;
    // Entries are reused when a depth comes up again, so the vector grows only at a new greatest
    // depth.
    if (static_cast<std::size_t>(markDepth_) >= markers_.size())
        markers_.resize(static_cast<std::size_t>(markDepth_) + 1);
    markers_[static_cast<std::size_t>(markDepth_)] = TCharStreamState{p_, line_, charPositionInLine_};
    lastMarker_ = markDepth_;
    return markDepth_;
}

void TAntlrStringStream::rewind(int marker) {
    if (marker <= 0 || static_cast<std::size_t>(marker) >= markers_.size())
        throw Exception(u"List index out of bounds (" + IntToStr(marker) + u")");
    const TCharStreamState state = markers_[static_cast<std::size_t>(marker)];
    // Line and column are restored after seek(), because a forward seek counts them itself and a
    // backward one leaves them alone.
    seek(state.p);
    line_ = state.line;
    charPositionInLine_ = state.charPositionInLine;
    release(marker);
}

void TAntlrStringStream::seek(int index) {
    if (index <= p_) {
        p_ = index; // line and position stay as they are
        return;
    }
    // Forward: count lines and positions on the way; past the text there is
    // nothing left to count.
    while (p_ < index && p_ < n_)
        consume();
    // With 10 characters and p_ at 8, seek(15) consumes up to 10 and then sets p_ to 15.
    if (p_ < index) p_ = index;
}

std::u16string TAntlrStringStream::substring(int start, int stop) {
    return std::u16string(substringView(start, stop));
}

// Both ends are inclusive and clipped to the text: in "abc", 1 to 9 gives "bc", and 2 to 1 gives
// nothing. The view points into data_, so it must not outlive the stream or a change of its text.
std::u16string_view TAntlrStringStream::substringView(int start, int stop) {
    const long long from = std::max(start, 0);
    const long long to = std::min<long long>(stop, static_cast<long long>(n_) - 1);
    if (to < from) return {};
    return std::u16string_view(data_).substr(static_cast<std::size_t>(from),
                                             static_cast<std::size_t>(to - from + 1));
}

// ---------------------------------------------------------------------------
// Token

void* TAntlrCommonToken::operator new(std::size_t size) {
    return PoolAllocate(size);
}

// The virtual destructor of RefCounted makes a delete through a base pointer pass the size of the
// object's real class, so PoolFree gets the size that PoolAllocate was given.
void TAntlrCommonToken::operator delete(void* p, std::size_t size) noexcept {
    PoolFree(p, size);
}

TAntlrCommonToken::TAntlrCommonToken(int type) : type_(type) {}

TAntlrCommonToken::TAntlrCommonToken(Ref<ICharStream> input, int type, int channel, int start, int stop)
    : type_(type), channel_(channel), start_(start), stop_(stop), input_(std::move(input)) {}

TAntlrCommonToken::TAntlrCommonToken(int type, std::u16string text) : type_(type) {
    SetText(std::move(text));
}

// Only the address of the text is kept, so the string must outlive the token and must not be a
// temporary.
Ref<TAntlrCommonToken> TAntlrCommonToken::CreateWithFixedText(int type, const std::u16string& text) {
    auto t = make<TAntlrCommonToken>(type);
    if (!text.empty()) t->fixedText_ = &text;
    return t;
}

void TAntlrCommonToken::SetText(std::u16string text) {
    // An empty text means that none is set.
    fixedText_ = nullptr;
    // With no text set, getText() goes back to the range in input_, if the token has one.
    if (text.empty())
        text_.reset();
    else
        text_ = std::make_unique<std::u16string>(std::move(text));
}

// The text is copied and input_ stays empty, so the new token does not depend on the old one's
// stream. Start and stop carry over only from a token that is an ICommonToken.
Ref<TAntlrCommonToken> TAntlrCommonToken::CreateWithToken(const IToken& old) {
    auto t = make<TAntlrCommonToken>(old.GetType(), old.getText());
    t->line_ = old.GetLine();
    t->index_ = old.getTokenIndex();
    t->charPositionInLine_ = old.getCharPositionInLine();
    t->channel_ = old.GetChannel();
    if (const auto* common = dynamic_cast<const ICommonToken*>(&old)) {
        t->start_ = common->getStart();
        t->stop_ = common->getStop();
    }
    return t;
}

const std::u16string& TAntlrCommonToken::getText() const {
    static const std::u16string empty;
    // A text that was set wins over the fixed text, and both win over the range in the stream.
    if (!text_ && fixedText_) return *fixedText_;
    if (!text_ && input_) {
        std::u16string read = input_->substring(start_, stop_);
        // The first non-empty read is cached, so later changes to start_ or stop_ no longer show
        // until SetText() drops the cached text.
        if (!read.empty()) text_ = std::make_unique<std::u16string>(std::move(read));
    }
    return text_ ? *text_ : empty;
}

// Uses the same order of sources as getText(), but copies a range straight into out without
// caching it, which saves an allocation per token when many are joined.
void TAntlrCommonToken::appendText(std::u16string& out) const {
    if (text_)
        out += *text_;
    else if (fixedText_)
        out += *fixedText_;
    else if (input_)
        out += input_->substringView(start_, stop_);
}

std::u16string TAntlrCommonToken::toString() const {
    const std::u16string& text = getText();
    // A token gives, for example, "[@3,10:12='abc',<5>,line:2]": index 3, characters 10 to 12,
    // type 5. A channel above 0 is inserted before the line.
    std::u16string out = u"[@" + IntToStr(index_) + u"," + IntToStr(start_) + u":" + IntToStr(stop_) + u"='" +
                         (text.empty() ? std::u16string(u"<no text>") : text) + u"',<" + IntToStr(type_) +
                         u">";
    if (channel_ > 0) out += u",channel=" + IntToStr(channel_);
    out += u",line:" + IntToStr(line_) + u"]";
    return out;
}

// ---------------------------------------------------------------------------
// Token stream

TAntlrCommonTokenStream::TAntlrCommonTokenStream() : eofToken_(TAntlrCommonToken::Create(kEOF)) {}

TAntlrCommonTokenStream::TAntlrCommonTokenStream(Ref<ITokenSource> source, int channel)
    : tokenSource_(std::move(source)), channel_(channel), eofToken_(TAntlrCommonToken::Create(kEOF)) {}

TAntlrCommonTokenStream::~TAntlrCommonTokenStream() {
    // Last token first: the pooled blocks then come back in text order for the
    // next text, which keeps the next lexer's writes sequential.
    while (!tokens_.empty())
        tokens_.pop_back();
}

void TAntlrCommonTokenStream::fillBuffer() {
    if (!tokenSource_) {
        p_ = 0;
        return;
    }

    for (;;) {
        Ref<IToken> t = tokenSource_->nextToken();
        // The end token is not stored; peekSlow() answers with eofToken_ for positions past the
        // last token. A null token ends the input too.
        if (!t || t->GetType() == kEOF) break;
        // The override comes before the discard test, so a token moved to another channel is kept
        // or dropped by its new channel.
        if (!channelOverrideMap_.empty()) {
            auto it = channelOverrideMap_.find(t->GetType());
            if (it != channelOverrideMap_.end()) t->SetChannel(it->second);
        }
        if (discardSet_.count(t->GetType()) != 0 || (discardTokens_ && t->GetChannel() != channel_)) continue;
        // Numbering after the discard test makes a token's index equal its position in tokens_,
        // which toString() over two tokens relies on.
        t->setTokenIndex(static_cast<int>(tokens_.size()));
        tokens_.push_back(std::move(t));
    }
    indexChannels();
    p_ = skipOffTokenChannels(0);
}

// For each position, finds the nearest token on the channel after it and before it. With three
// tokens of which only the middle one is off the channel, nextOnChannel_ is 2, 2, 3 and
// prevOnChannel_ is -1, 0, 0, 2. The extra last entry lets lookback start from the end position,
// 3. Both tables hold only for the current channel_ and tokens.
void TAntlrCommonTokenStream::indexChannels() {
    const int n = static_cast<int>(tokens_.size());
    nextOnChannel_.resize(static_cast<std::size_t>(n));
    prevOnChannel_.resize(static_cast<std::size_t>(n) + 1);
    int next = n;
    for (int i = n - 1; i >= 0; --i) {
        nextOnChannel_[static_cast<std::size_t>(i)] = next;
        if (tokens_[static_cast<std::size_t>(i)]->GetChannel() == channel_) next = i;
    }
    int prev = -1;
    for (int i = 0; i <= n; ++i) {
        prevOnChannel_[static_cast<std::size_t>(i)] = prev;
        if (i < n && tokens_[static_cast<std::size_t>(i)]->GetChannel() == channel_) prev = i;
    }
}

// A token already on the channel is its own answer; a result equal to the buffer size means that
// none is left.
int TAntlrCommonTokenStream::skipOffTokenChannels(int i) const {
    const int n = static_cast<int>(tokens_.size());
    if (i < 0) i = 0;
    while (i < n && tokens_[static_cast<std::size_t>(i)]->GetChannel() != channel_)
        ++i;
    return i;
}

// A start past the end is pulled back to the last token; -1 means that no token on the channel
// lies at or before it.
int TAntlrCommonTokenStream::skipOffTokenChannelsReverse(int i) const {
    i = std::min(i, static_cast<int>(tokens_.size()) - 1);
    while (i >= 0 && tokens_[static_cast<std::size_t>(i)]->GetChannel() != channel_)
        --i;
    return i;
}

void TAntlrCommonTokenStream::consumeSlow() {
    const int n = static_cast<int>(tokens_.size());
    // The table is used only when its size matches the buffer; otherwise the tokens are scanned.
    // At the end of the buffer p_ does not move.
    if (p_ >= 0 && p_ < n && nextOnChannel_.size() == tokens_.size())
        p_ = nextOnChannel_[static_cast<std::size_t>(p_)];
    else if (p_ < n)
        p_ = skipOffTokenChannels(p_ + 1);
}

// The result is a bare pointer to a token held by tokens_ or to eofToken_, so a caller that keeps
// it longer needs a Ref, as LT() returns.
const IToken* TAntlrCommonTokenStream::peekSlow(int k) {
    if (!loaded())
        fillBuffer();
    else if (prevOnChannel_.size() != tokens_.size() + 1) // positioned before the buffer was filled
        indexChannels();
    const int n = static_cast<int>(tokens_.size());
    if (k == 1) return p_ >= 0 && p_ < n ? tokens_[static_cast<std::size_t>(p_)].get() : eofToken_.get();
    if (k == -1) { // the last token consumed
        if (p_ < 1) return nullptr;
        // Clipping p_ to n keeps it within prevOnChannel_, whose last index is n.
        const int i = prevOnChannel_[static_cast<std::size_t>(std::min(p_, n))];
        return i < 0 ? nullptr : tokens_[static_cast<std::size_t>(i)].get();
    }
    if (k == 0) return nullptr;
    if (k < 0) {
        // Each step back moves at least one position, so more steps than p_ cannot succeed. With
        // the example in indexChannels(), k = -2 from position 3 goes to 2 and then to 0.
        if (static_cast<long long>(p_) + k < 0) return nullptr;
        int i = std::min(p_, n);
        for (int m = 1; m <= -k && i >= 0; ++m)
            i = prevOnChannel_[static_cast<std::size_t>(i)];
        return i < 0 ? nullptr : tokens_[static_cast<std::size_t>(i)].get();
    }
    // Each step forward also moves at least one position, so this bound settles far lookahead
    // without walking. The sum is made in long long so that a large k cannot overflow.
    if (static_cast<long long>(p_) + k - 1 >= n || p_ < 0) return eofToken_.get();
    int i = p_;
    for (int m = 1; m < k && i < n; ++m)
        i = nextOnChannel_[static_cast<std::size_t>(i)];
    if (i >= n) return eofToken_.get();
    return tokens_[static_cast<std::size_t>(i)].get();
}

Ref<IToken> TAntlrCommonTokenStream::LT(int k) {
    return Ref<IToken>(const_cast<IToken*>(peek(k)));
}

// LB(2) is LT(-2), the second last token on the channel; zero and negative counts give null.
Ref<IToken> TAntlrCommonTokenStream::LB(int k) {
    return k <= 0 ? nullptr : LT(-k);
}

// The marker is the position itself, so nothing has to be stored per mark. The buffer is filled
// first because p_ gets its starting position there.
int TAntlrCommonTokenStream::mark() {
    if (!loaded()) fillBuffer();
    lastMarker_ = p_;
    return lastMarker_;
}

// Does not fill the buffer: before the first read every index gives null.
Ref<IToken> TAntlrCommonTokenStream::get(int i) {
    if (i < 0 || i >= static_cast<int>(tokens_.size())) return nullptr;
    return tokens_[static_cast<std::size_t>(i)];
}

void TAntlrCommonTokenStream::setTokenSource(Ref<ITokenSource> source) {
    tokenSource_ = std::move(source);
    // Retained tokens move to retired_, so bare pointers taken from peekSlow() stay valid after
    // the source changes.
    if (retainTokens_) std::move(tokens_.begin(), tokens_.end(), std::back_inserter(retired_));
    tokens_.clear();
    // consumeSlow() and peekSlow() judge the tables by size alone, so old ones of a fitting length
    // would pass as current.
    nextOnChannel_.clear();
    prevOnChannel_.clear();
    p_ = -1;
    // The channel given to the constructor is not kept across a change of source, while overrides
    // and discarded types are.
    channel_ = kDefaultChannel;
}

// Takes effect as tokens are read in fillBuffer(); tokens already buffered keep their channel.
void TAntlrCommonTokenStream::setTokenTypeChannel(int ttype, int channel) {
    channelOverrideMap_[ttype] = channel;
}

void TAntlrCommonTokenStream::discardTokenType(int ttype) {
    discardSet_.insert(ttype);
}

// The tokens and tables stay, so a second pass does not ask the source again.
void TAntlrCommonTokenStream::reset() {
    p_ = 0;
    lastMarker_ = 0;
}

// Returns a copy of the list that shares the tokens, including those off the channel.
std::vector<Ref<IToken>> TAntlrCommonTokenStream::getTokens() {
    if (!loaded()) fillBuffer();
    return tokens_;
}

namespace {
// Both ends are inclusive and clipped: with 5 tokens, -2 to 9 covers 0 to 4, and a start beyond
// the stop gives an empty list. The channel plays no part.
template <class Pred>
std::vector<Ref<IToken>> tokenRange(const std::vector<Ref<IToken>>& tokens, int start, int stop, Pred pred) {
    std::vector<Ref<IToken>> out;
    stop = std::min(stop, static_cast<int>(tokens.size()) - 1);
    start = std::max(start, 0);
    for (int i = start; i <= stop; ++i)
        if (pred(*tokens[static_cast<std::size_t>(i)])) out.push_back(tokens[static_cast<std::size_t>(i)]);
    return out;
}
} // namespace

std::vector<Ref<IToken>> TAntlrCommonTokenStream::getTokens(int start, int stop) {
    // The typed null selects the overload for a set, where null lets each token through.
    return getTokens(start, stop, static_cast<const TAntlrBitset*>(nullptr));
}

std::vector<Ref<IToken>> TAntlrCommonTokenStream::getTokens(int start, int stop, int ttype) {
    if (!loaded()) fillBuffer();
    return tokenRange(tokens_, start, stop, [ttype](const IToken& t) { return t.GetType() == ttype; });
}

std::vector<Ref<IToken>> TAntlrCommonTokenStream::getTokens(int start, int stop,
                                                            const std::vector<int>& types) {
    if (!loaded()) fillBuffer();
    return tokenRange(tokens_, start, stop, [&types](const IToken& t) {
        return std::find(types.begin(), types.end(), t.GetType()) != types.end();
    });
}

std::vector<Ref<IToken>> TAntlrCommonTokenStream::getTokens(int start, int stop, const TAntlrBitset* types) {
    if (!loaded()) fillBuffer();
    return tokenRange(tokens_, start, stop,
                      [types](const IToken& t) { return !types || types->Member(t.GetType()); });
}

std::u16string TAntlrCommonTokenStream::toString() {
    if (!loaded()) fillBuffer();
    // The qualified name calls this class's version even if a derived class overrides it. An empty
    // buffer passes a stop of -1, which yields an empty text.
    return TAntlrCommonTokenStream::toString(0, static_cast<int>(tokens_.size()) - 1);
}

std::u16string TAntlrCommonTokenStream::toString(int start, int stop) {
    if (start < 0 || stop < 0) return {};
    if (!loaded()) fillBuffer();
    stop = std::min(stop, static_cast<int>(tokens_.size()) - 1);
    std::u16string out;
    // Tokens off the channel are joined too, so hidden text such as blanks appears if it was
    // buffered; discarded tokens leave no trace.
    for (int i = start; i <= stop; ++i)
        tokens_[static_cast<std::size_t>(i)]->appendText(out);
    return out;
}

std::u16string TAntlrCommonTokenStream::toString(const Ref<IToken>& start, const Ref<IToken>& stop) {
    if (!start || !stop) return {};
    // Only the indexes are used, so both tokens should come from this buffer; a negative index
    // gives an empty text.
    return TAntlrCommonTokenStream::toString(start->getTokenIndex(), stop->getTokenIndex());
}

} // namespace recognizer
