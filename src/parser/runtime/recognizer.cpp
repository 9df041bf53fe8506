/*
 * Matches input symbols against what a rule expects, and repairs or resynchronises the input when
 * they differ. match() consumes an expected symbol; on a mismatch it sets failed while
 * backtracking, and otherwise tries to delete or insert one token and throws if neither fits.
 * recover() skips ahead to a token found in the stacked FOLLOW sets. These methods communicate
 * through the shared state, where failed and errorRecovery carry the outcome from one call to the
 * next. For the rule memo, ruleAlreadyParsed() has to run before recordRuleMemo().
 */
#include "parser/runtime/recognizer.h"

#include <algorithm>
#include <cstdio>

namespace recognizer {

// ---------------------------------------------------------------------------
// Shared state

const TAntlrBitset* TRecognizerSharedState::Getfollowing(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= fFollowingList.size()) return nullptr;
    return fFollowingList[static_cast<std::size_t>(index)];
}

// The entry lands at the old size of the list. That equals the index given to Setfollowing() only
// when the stack grows one step at a time, as pushFollowSet() makes it do.
void TRecognizerSharedState::appendFollowing(const TAntlrBitset* value) {
    fFollowingList.push_back(value);
}

// The pointer leads into the map itself, so writes through it are kept. It stays valid while other
// rules are added, because unordered_map does not move its elements, and becomes invalid when
// reset() clears the map.
std::unordered_map<int, int>* TRecognizerSharedState::GetruleMemo(int ruleIndex) {
    auto it = fRuleMapList.find(ruleIndex);
    return it == fRuleMapList.end() ? nullptr : &it->second;
}

void TRecognizerSharedState::SetruleMemo(int ruleIndex, std::unordered_map<int, int> memo) {
    fRuleMapList[ruleIndex] = std::move(memo);
}

// ---------------------------------------------------------------------------
// Construction and state

TAntlrBaseRecognizer::TAntlrBaseRecognizer(TRecognizerSharedState* st) {
    // A state passed in is not freed by this recognizer: ownState_ remains empty, and the state's
    // parent is left as it was.
    if (st) {
        state = st;
    } else {
        ownState_ = std::make_unique<TRecognizerSharedState>();
        ownState_->parent = this;
        state = ownState_.get();
    }
}

TAntlrBaseRecognizer::~TAntlrBaseRecognizer() = default;

void TAntlrBaseRecognizer::reset() {
    if (!state) return;
    // An index of -1 empties the FOLLOW stack without shrinking the list; the next pushFollowSet()
    // writes entry 0 again.
    state->_fsp = -1;
    state->errorRecovery = false;
    state->lastErrorIndex = -1;
    state->failed = false;
    state->syntaxErrors = 0;
    state->backtracking = 0;
    // Memo entries are keyed by input positions, so they would give wrong answers for another
    // input.
    state->fRuleMapList.clear();
}

// Because the base returns null even for a symbol that matched, a caller of match() must look at
// failed, not at the result, to learn of a failure.
Ref<IInterface> TAntlrBaseRecognizer::currentInputSymbol(IIntStream*) {
    return nullptr;
}

Ref<IInterface> TAntlrBaseRecognizer::makeMissingSymbol(IIntStream*, const ERecognitionException*, int,
                                                        const TAntlrBitset*) {
    return nullptr;
}

// ---------------------------------------------------------------------------
// Matching

Ref<IInterface> TAntlrBaseRecognizer::match(IIntStream* input, int ttype, const TAntlrBitset* follow) {
    // The symbol has to be fetched before consume() moves the input past it.
    Ref<IInterface> sym = currentInputSymbol(input);
    if (input->LA(1) == ttype) {
        input->consume();
        state->errorRecovery = false;
        state->failed = false;
        return sym;
    }
    // While backtracking, a mismatch is just an answer: nothing is consumed, repaired or reported,
    // and the caller has to test failed.
    if (state->backtracking > 0) {
        state->failed = true;
        return sym;
    }
    return recoverMismatchedToken(input, ttype, follow);
}

void TAntlrBaseRecognizer::matchAny(IIntStream* input) {
    state->errorRecovery = false;
    state->failed = false;
    input->consume();
}

// Looks one symbol beyond the offending one. If ';' is expected and the input is "x ;", LA(1) is x
// and LA(2) is ';', so dropping x lets the match go on.
bool TAntlrBaseRecognizer::mismatchIsUnwantedToken(IIntStream* input, int ttype) {
    return input->LA(2) == ttype;
}

bool TAntlrBaseRecognizer::mismatchIsMissingToken(IIntStream* input, const TAntlrBitset* follow) {
    if (!follow) return false;
    if (follow->Member(kEOR)) {
        // The caller's FOLLOW sets apply where the rule may end; the given set
        // itself stays as it is.
        TAntlrBitset widened = *follow;
        const TAntlrBitset ruleFollow = buildRuleFollowSet();
        widened.orInPlace(&ruleFollow);
        // Inside a rule the end-of-rule type only says that the callers' sets count, and those
        // have just been merged, so it must not pass for a match itself. With an empty stack (_fsp
        // of -1) it stays, and the final test then accepts whatever symbol comes next.
        if (state->_fsp >= 0) widened.Remove(kEOR);
        return widened.Member(input->LA(1)) || widened.Member(kEOR);
    }
    return follow->Member(input->LA(1)) || follow->Member(kEOR);
}

Ref<IInterface> TAntlrBaseRecognizer::recoverMismatchedToken(IIntStream* input, int ttype,
                                                             const TAntlrBitset* follow) {
    // The stream must already be held by another Ref: a count going from 0 to 1 and back to 0
    // would delete it when this function ends.
    Ref<IIntStream> in(input);
    if (mismatchIsUnwantedToken(input, ttype)) {
        // Single-token deletion: drop the extra token and take the expected one.
        EUnwantedTokenException e(ttype, in);
        beforeResync();
        input->consume();
        afterResync();
        ReportError(e);
        // After the first consume() the expected token is the current one, so its symbol is read
        // here, before the second consume() passes it.
        Ref<IInterface> sym = currentInputSymbol(input);
        input->consume();
        return sym;
    }
    if (!mismatchIsMissingToken(input, follow)) throw EMismatchedTokenException(ttype, in);
    // Single-token insertion: conjure the missing token, consume nothing.
    Ref<IInterface> inserted = makeMissingSymbol(input, nullptr, ttype, follow);
    EMissingTokenException e(ttype, in, inserted);
    // Neither repair clears errorRecovery afterwards: until match() or matchAny() takes a symbol,
    // further errors go unreported.
    ReportError(e);
    return inserted;
}

// ---------------------------------------------------------------------------
// Recovery

TAntlrBitset TAntlrBaseRecognizer::combineFollowStack(bool exact) const {
    // The walk starts below the top entry; an entry without the end-of-rule
    // type does not stop it.
    TAntlrBitset result;
    // With _fsp at 2 this visits entries 1 and 0; with _fsp at 0 or below the result is empty.
    for (int i = state->_fsp - 1; i >= 0; --i) {
        const TAntlrBitset* entry = state->Getfollowing(i);
        if (!entry) continue;
        result.orInPlace(entry);
        // In exact mode the end-of-rule type is dropped at each level above entry 0 and survives
        // only from entry 0 itself, where no caller is left to supply more tokens. The recovery
        // set (exact is false) keeps it wherever it occurs.
        if (exact && entry->Member(kEOR)) {
            if (i <= 0) break;
            result.Remove(kEOR);
        }
    }
    return result;
}

void TAntlrBaseRecognizer::recover(IIntStream* input, const ERecognitionException&) {
    // Suppose the parse fails at index 7 and that token is in the recovery set: the first call
    // stores 7 and leaves the input there. If the next error is at 7 again, one symbol is dropped,
    // since the same failure could otherwise repeat forever.
    if (input->index() == state->lastErrorIndex) input->consume(); // the same place twice: make progress
    state->lastErrorIndex = input->index();
    const TAntlrBitset set = buildRecoverySet();
    beforeResync();
    skipUntil(input, set);
    afterResync();
}

// The token that stops the skipping is left unconsumed. The kEOF test ends the loop when no member
// of the set remains in the input.
void TAntlrBaseRecognizer::skipUntil(IIntStream* input, const TAntlrBitset& set) {
    for (int ttype = input->LA(1); ttype != kEOF && !set.Member(ttype); ttype = input->LA(1))
        input->consume();
}

void TAntlrBaseRecognizer::skipUntilType(IIntStream* input, int ttype) {
    for (int t = input->LA(1); t != kEOF && t != ttype; t = input->LA(1))
        input->consume();
}

// ---------------------------------------------------------------------------
// Messages

void TAntlrBaseRecognizer::ReportError(const ERecognitionException& e) {
    if (state->errorRecovery) return; // errors that follow an error count once a symbol matched again
    // Silenced errors are not counted, so this is the number of reported errors and not of
    // mismatches.
    ++state->syntaxErrors;
    state->errorRecovery = true;
    showRecognitionError(GetTokenNames(), e);
}

void TAntlrBaseRecognizer::showRecognitionError(const TokenNames* tokenNames,
                                                const ERecognitionException& e) {
    writeErrorText(getErrorHeader(e) + u" " + GetErrorMessage(e, tokenNames));
}

std::u16string TAntlrBaseRecognizer::getErrorHeader(const ERecognitionException& e) {
    return u"line " + IntToStr(e.line) + u":" + IntToStr(e.charPositionInLine);
}

// A token of type 42 without text shows as "<42>"; a null token shows as an empty string.
std::u16string TAntlrBaseRecognizer::tokenDisplayText(const IToken* token) {
    if (!token) return {};
    std::u16string s = token->getText();
    if (s.empty()) {
        if (token->GetType() == kEOF) {
            s = u"<EOF>";
        } else {
            s = u"<";
            s += IntToStr(token->GetType());
            s += u">";
        }
    }
    return s;
}

namespace {
std::u16string expectedName(int expecting, const TokenNames* tokenNames) {
    return expecting == kEOF ? std::u16string(u"EOF") : TokenNameAt(tokenNames, expecting);
}
} // namespace

std::u16string TAntlrBaseRecognizer::GetErrorMessage(const ERecognitionException& e,
                                                     const TokenNames* tokenNames) {
    const std::u16string display = tokenDisplayText(e.token.get());
    // The first cast that succeeds decides the text, so an exception class has to be tested before
    // any base class of it. A class not listed here falls through to its own Message().
    if (auto* u = dynamic_cast<const EUnwantedTokenException*>(&e))
        return u"extraneous input " + display + u" expecting " + expectedName(u->expecting, tokenNames);
    if (auto* m = dynamic_cast<const EMissingTokenException*>(&e))
        return u"missing " + expectedName(m->expecting, tokenNames) + u" at " + display;
    if (auto* mt = dynamic_cast<const EMismatchedTokenException*>(&e))
        return u"mismatched input " + display + u" expecting " + expectedName(mt->expecting, tokenNames);
    if (dynamic_cast<const ENoViableAltException*>(&e)) return u"no viable alternative at input " + display;
    if (dynamic_cast<const EEarlyExitException*>(&e))
        return u"required (...)+ loop did not match anything at input " + display;
    if (auto* ms = dynamic_cast<const EMismatchedSetException*>(&e))
        return u"mismatched input " + display + u" expecting set " +
               (ms->expecting ? ms->expecting->toString(tokenNames) : std::u16string(u"null"));
    return e.Message();
}

// ---------------------------------------------------------------------------
// Stores

int TAntlrBaseRecognizer::SIndex(const std::u16string& name) {
    // Names are only appended, so an index stays good as long as the recognizer lives: the first
    // name gets 0, the next new one gets 1, and asking for the first again gives 0.
    auto it = std::find(fStream.begin(), fStream.end(), name);
    if (it != fStream.end()) return static_cast<int>(it - fStream.begin());
    fStream.push_back(name);
    return static_cast<int>(fStream.size()) - 1;
}

// An unknown name reads as 0, which a caller cannot tell from a stored 0, and the lookup does not
// add it.
int TAntlrBaseRecognizer::Get_Start(const std::u16string& name) const {
    auto it = fStart.find(name);
    return it == fStart.end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------
// Rule memo

int TAntlrBaseRecognizer::ruleMemoLookup(int ruleIndex, int ruleStartIndex) {
    // Creating the entry also switches recording on: recordRuleMemo() writes only for a rule whose
    // memo exists, so a rule without a lookup or a SetruleMemo() call leaves no record.
    auto& memo = state->fRuleMapList[ruleIndex]; // created empty when absent
    auto it = memo.find(ruleStartIndex);
    return it == memo.end() ? kMemoRuleUnknown : it->second;
}

// True means that the outcome is known, not that the rule succeeded: a remembered failure also
// returns true, with failed set and the input left where it is.
bool TAntlrBaseRecognizer::ruleAlreadyParsed(IIntStream* input, int ruleIndex) {
    const int stop = ruleMemoLookup(ruleIndex, input->index());
    if (stop == kMemoRuleUnknown) return false;
    if (stop == kMemoRuleFailed)
        state->failed = true;
    else
        input->seek(stop + 1);
    return true;
}

void TAntlrBaseRecognizer::recordRuleMemo(IIntStream* input, int ruleIndex, int ruleStartIndex) {
    // A rule that succeeds and leaves the input at index 8 stores 7, and ruleAlreadyParsed() later
    // seeks to 7 + 1 = 8, exactly where the rule had left it.
    const int stop = state->failed ? kMemoRuleFailed : input->index() - 1;
    if (auto* memo = state->GetruleMemo(ruleIndex)) (*memo)[ruleStartIndex] = stop;
}

// ---------------------------------------------------------------------------
// Tracing

void TAntlrBaseRecognizer::traceIn(const std::u16string& ruleName, int, const std::u16string& inputSymbol) {
    std::string line = "enter " + Utf16ToUtf8(ruleName) + " " + Utf16ToUtf8(inputSymbol);
    if (state->backtracking > 0) line += " backtracking=" + std::to_string(state->backtracking);
    std::printf("%s\n", line.c_str());
}

void TAntlrBaseRecognizer::traceOut(const std::u16string& ruleName, int, const std::u16string& inputSymbol) {
    std::string line = "exit " + Utf16ToUtf8(ruleName) + " " + Utf16ToUtf8(inputSymbol);
    // The outcome is printed only while backtracking, when failed tells how the attempt went.
    if (state->backtracking > 0)
        line += std::string(" backtracking=") + std::to_string(state->backtracking) +
                (state->failed ? " failed" : " succeeded");
    std::printf("%s\n", line.c_str());
}

} // namespace recognizer
