/*
 * Drives generated token rules over a character stream and looks up keywords in a hash table that
 * folds case. nextToken notes in the shared state where a token starts and calls mTokens; the rule
 * answers through the same state, where emit or skip leaves a token. A failed match throws, or
 * only sets the failed flag while backtracking. nextToken catches what is thrown, has ReportError
 * record it and goes round again. The start fields must be set before a rule runs, because emit,
 * getText and ReportError read them.
 */
#include "parser/runtime/lexer.h"

#include <algorithm>
#include <cstdio>
#include <typeinfo>

namespace recognizer {

// ---------------------------------------------------------------------------
// Keyword table

std::size_t TLiteralTable::hash(std::u16string_view folded) {
    // FNV-1a with the 32-bit constants, fed one UTF-16 unit at a time instead of one byte. Callers
    // must fold the text first, or equal keywords would land on different chains.
    std::size_t h = 2166136261u;
    for (char16_t c : folded)
        h = (h ^ c) * 16777619u;
    return h;
}

// Needs a table with slots: with none, the mask would wrap to the largest value and index out of
// range. The probe ends because Add keeps at least half of the slots free.
std::size_t TLiteralTable::slotOf(std::u16string_view folded) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash(folded) & mask;
    while (slots_[i].used && slots_[i].key != folded)
        i = (i + 1) & mask;
    return i;
}

void TLiteralTable::grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.resize(old.empty() ? 64 : old.size() * 2);
    // The mask depends on the table size, so each key is placed anew. The keys are distinct, so
    // slotOf finds a free slot for each.
    for (auto& slot : old)
        if (slot.used) slots_[slotOf(slot.key)] = std::move(slot);
}

void TLiteralTable::Add(int type, std::u16string_view literal) {
    std::u16string key = LowerAscii(literal);
    // Growing comes before the slot is looked up, since it would invalidate the reference. With 64
    // slots the 32nd literal still fits (32 * 2 = 64); an Add when 32 are stored doubles the table
    // to 128.
    if ((count_ + 1) * 2 > slots_.size()) grow();
    Slot& slot = slots_[slotOf(key)];
    if (!slot.used) {
        ++count_;
        // Read before the key is moved away on the next line.
        maxLength_ = std::max(maxLength_, key.size());
        slot.key = std::move(key);
        slot.used = true;
    }
    slot.type = type;
}

int TLiteralTable::Find(std::u16string_view literal, int defaultType) const {
    // The count test also keeps slotOf away from a table without slots. A text longer than the
    // longest keyword cannot match, so long identifiers skip the hashing.
    if (count_ == 0 || literal.size() > maxLength_) return defaultType;
    char16_t buf[64];
    // Declared outside the branch because key may view it until the look-up is done.
    std::u16string longKey;
    std::u16string_view key;
    if (literal.size() <= std::size(buf)) {
        for (std::size_t i = 0; i < literal.size(); ++i)
            buf[i] = LowerAscii(literal[i]);
        key = std::u16string_view(buf, literal.size());
    } else {
        longKey = LowerAscii(literal);
        key = longKey;
    }
    const Slot& slot = slots_[slotOf(key)];
    return slot.used ? slot.type : defaultType;
}

// ---------------------------------------------------------------------------
// Lexer

TAntlrLexer::TAntlrLexer(TRecognizerSharedState* st) : TAntlrBaseRecognizer(st) {
    // Qualified because virtual dispatch does not reach a derived override from a constructor.
    TAntlrLexer::reset();
}

TAntlrLexer::TAntlrLexer(Ref<ICharStream> in, TRecognizerSharedState* st) : TAntlrBaseRecognizer(st) {
    TAntlrLexer::reset(); // no input yet
    takeInput(std::move(in));
}

void TAntlrLexer::takeInput(Ref<ICharStream> in) {
    input = std::move(in);
    // The exact type is tested, not just a base: chars_ is read with qualified calls, which would
    // bypass the overrides of a derived stream. chars_ owns nothing; input keeps the stream alive.
    chars_ = input && typeid(*input) == typeid(TAntlrStringStream)
                 ? static_cast<TAntlrStringStream*>(input.get())
                 : nullptr;
}

void TAntlrLexer::reset() {
    TAntlrBaseRecognizer::reset();
    lexicalErrors_.clear();
    if (input) input->seek(0);
    if (state) {
        state->token = nullptr;
        state->_type = kInvalidTokenType;
        state->channel = kDefaultChannel;
        state->tokenStartCharIndex = -1;
        state->tokenStartCharPositionInLine = -1;
        state->tokenStartLine = -1;
        state->text.clear();
    }
}

void TAntlrLexer::setCharStream(Ref<ICharStream> in) {
    // With the old input gone, reset clears the state and the error list without seeking, so the
    // new stream is taken at the position it already has.
    takeInput(nullptr);
    reset();
    takeInput(std::move(in));
}

void TAntlrLexer::AddLiteral(int type, std::u16string_view literal) {
    // Copy on first write: a shared table may serve other lexers, so it is never changed from
    // here. The copy replaces whatever the lexer's own table held before.
    if (fLiterals != &ownLiterals_) {
        ownLiterals_ = *fLiterals;
        fLiterals = &ownLiterals_;
    }
    ownLiterals_.Add(type, literal);
}

int TAntlrLexer::TestLiteral(std::u16string_view literal, int defaultType) const {
    return fLiterals->Find(literal, defaultType);
}

Ref<IToken> TAntlrLexer::nextToken() {
    for (;;) {
        // Must be null before the rule runs, since a null token afterwards means that the rule
        // neither emitted nor skipped, and the default emit is then due.
        state->token = nullptr;
        state->channel = kDefaultChannel;
        if (chars_) {
            state->tokenStartCharIndex = chars_->TAntlrStringStream::index();
            state->tokenStartCharPositionInLine = chars_->TAntlrStringStream::getCharPositionInLine();
            state->tokenStartLine = chars_->TAntlrStringStream::getLine();
        } else {
            state->tokenStartCharIndex = input->index();
            state->tokenStartCharPositionInLine = input->getCharPositionInLine();
            state->tokenStartLine = input->getLine();
        }
        state->text.clear();
        if (la(1) == kEOF) return TAntlrCommonToken::Create(kEOF);
        try {
            mTokens();
            if (!state->token)
                emit();
            else if (state->token->GetType() == kInvalidTokenType)
                continue; // skipped
            return state->token;
        } catch (const ENoViableAltException& e) {
            ReportError(e);
            // This exception comes from choosing an alternative, where nothing has been dropped
            // yet. The match methods call recover before they throw, so the handler below does not
            // call it again.
            recover(e); // drops one character
        } catch (const ERecognitionException& e) {
            ReportError(e);
        }
        // A rule that failed without consuming anything would fail again at the
        // same place: drop one character so that lexing always moves on.
        if (input->index() <= state->tokenStartCharIndex) input->consume();
    }
}

Ref<IToken> TAntlrLexer::emit() {
    // The stop index is inclusive: a token that starts at 4 and has three characters leaves the
    // input at 7, so it stops at 6.
    auto* t = new TAntlrCommonToken(input, state->_type, state->channel, state->tokenStartCharIndex,
                                    getCharIndex() - 1);
    Ref<IToken> token(t);
    t->setLine(state->tokenStartLine);
    if (!state->text.empty()) // an empty text leaves the token reading it from the input
        t->SetText(state->text);
    t->setCharPositionInLine(state->tokenStartCharPositionInLine);
    emit(token);
    return token;
}

void TAntlrLexer::emit(Ref<IToken> token) {
    state->token = std::move(token);
}

void TAntlrLexer::skip() {
    // The invalid type is only a marker: nextToken sees it, discards the token and starts the next
    // one.
    state->token = TAntlrCommonToken::Create(kInvalidTokenType);
}

std::u16string TAntlrLexer::getText() {
    if (!state->text.empty()) return state->text;
    return input->substring(state->tokenStartCharIndex, getCharIndex() - 1);
}

// On a mismatch while backtracking, the input stays put and only the failed flag is set, so the
// caller must test it. Otherwise the exception is built before recover consumes, while the input
// still stands on the wrong character.
void TAntlrLexer::match(int c) {
    if (input->LA(1) == c) {
        input->consume();
        state->failed = false;
        return;
    }
    if (state->backtracking > 0) {
        state->failed = true;
        return;
    }
    EMismatchedTokenException e(c, input);
    recover(e);
    throw e;
}

// Decodes the escapes \r, \n, \t and \f, in either letter case, before comparing, so a, backslash,
// n, b is matched as three characters. Any other backslash stays as a literal character.
void TAntlrLexer::match(std::u16string_view s) {
    std::u16string text;
    text.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size()) {
            const char16_t e = s[i + 1];
            char16_t r = 0;
            if (e == u'r' || e == u'R')
                r = u'\r';
            else if (e == u'n' || e == u'N')
                r = u'\n';
            else if (e == u't' || e == u'T')
                r = u'\t';
            else if (e == u'f' || e == u'F')
                r = u'\f';
            if (r != 0) {
                text.push_back(r);
                ++i;
                continue;
            }
        }
        text.push_back(s[i]);
    }
    // A mismatch part way does not rewind: matching "end" against "enx" leaves the input at x when
    // backtracking, and past x when it throws. An empty text consumes nothing and leaves the
    // failed flag as it was.
    for (char16_t ch : text) {
        if (input->LA(1) == ch) {
            input->consume();
            state->failed = false;
            continue;
        }
        if (state->backtracking < 1) {
            EMismatchedTokenException e(ch, input);
            recover(e);
            throw e;
        }
        state->failed = true;
        return;
    }
}

void TAntlrLexer::matchRange(int a, int b) {
    const int c = input->LA(1);
    // Both ends belong to the range.
    if (a <= c && c <= b) {
        input->consume();
        state->failed = false;
        return;
    }
    if (state->backtracking > 0) {
        state->failed = true;
        return;
    }
    EMismatchedRangeException e(a, b, input);
    recover(e);
    throw e;
}

void TAntlrLexer::matchAny() {
    input->consume();
}

void TAntlrLexer::recover(const ERecognitionException&) {
    input->consume();
}

void TAntlrLexer::ReportError(const ERecognitionException& e) {
    TLexicalError err;
    err.index = e.index;
    err.line = e.line;
    err.charPositionInLine = e.charPositionInLine;
    // nextToken renews these start fields only on its next round, so they still describe the token
    // that was broken off.
    err.tokenStartIndex = state->tokenStartCharIndex;
    err.tokenStartLine = state->tokenStartLine;
    err.tokenStartCharPositionInLine = state->tokenStartCharPositionInLine;
    err.message = GetErrorMessage(e, GetTokenNames());
    // Written out before the record is moved into the list, which would take the message with it.
    writeErrorText(getErrorHeader(e) + u" " + err.message); // as showRecognitionError does
    lexicalErrors_.push_back(std::move(err));
}

std::u16string TAntlrLexer::getCharErrorDisplay(int c) {
    // Tested before the cast, which narrows the value to one UTF-16 unit and would show the end of
    // input as a character.
    if (c == kEOF) return u"<EOF>";
    return std::u16string(1, static_cast<char16_t>(c));
}

std::u16string TAntlrLexer::GetErrorMessage(const ERecognitionException& e, const TokenNames* tokenNames) {
    if (auto* mt = dynamic_cast<const EMismatchedTokenException*>(&e))
        return u"mismatched character " + getCharErrorDisplay(e.c) + u" expecting " +
               getCharErrorDisplay(mt->expecting);
    if (dynamic_cast<const ENoViableAltException*>(&e))
        return u"no viable alternative at character " + getCharErrorDisplay(e.c);
    if (dynamic_cast<const EEarlyExitException*>(&e))
        return u"required (...)+ loop did not match anything at character " + getCharErrorDisplay(e.c);
    if (dynamic_cast<const EMismatchedSetException*>(&e))
        return u"mismatched character " + getCharErrorDisplay(e.c) + u" expecting set ";
    if (auto* mr = dynamic_cast<const EMismatchedRangeException*>(&e))
        return u"mismatched character " + getCharErrorDisplay(e.c) + u"  expecting set " +
               getCharErrorDisplay(mr->a) + u" .." + getCharErrorDisplay(mr->b);
    // Kinds of error without a wording for characters get the base class text.
    return TAntlrBaseRecognizer::GetErrorMessage(e, tokenNames);
}

void TAntlrLexer::traceIn(const std::u16string& ruleName, int ruleIndex) {
    std::u16string sym = getCharErrorDisplay(input->LT(1)) + u" line=" + IntToStr(getLine()) + u":" +
                         IntToStr(getCharPositionInLine());
    TAntlrBaseRecognizer::traceIn(ruleName, ruleIndex, sym);
}

void TAntlrLexer::traceOut(const std::u16string& ruleName, int ruleIndex) {
    std::u16string sym = getCharErrorDisplay(input->LT(1)) + u" line=" + IntToStr(getLine()) + u":" +
                         IntToStr(getCharPositionInLine());
    TAntlrBaseRecognizer::traceOut(ruleName, ruleIndex, sym);
}

} // namespace recognizer
