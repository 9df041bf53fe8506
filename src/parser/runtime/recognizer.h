// TAntlrBaseRecognizer: the common base of lexers, parsers and tree walkers.
//
// It holds the state one recognition run shares with its helpers
// (TRecognizerSharedState), the stack of FOLLOW sets, token matching with
// single-token repair, resynchronisation after an error, the texts of error
// messages, and the stores that generated code uses in place of local
// variables (saved lookahead values and loop counters per decision).
//
// Reported errors are counted and never shown: their texts end in an empty hook.
#pragma once

#include "parser/runtime/bitset.h"
#include "parser/runtime/exceptions.h"
#include "parser/runtime/intmap.h"
#include "parser/runtime/streams.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace recognizer {

class TAntlrBaseRecognizer;

inline constexpr int kMemoRuleUnknown = -1;
inline constexpr int kMemoRuleFailed = -2;

class TRecognizerSharedState {
public:
    TRecognizerSharedState() { fFollowingList.reserve(100); }

    // The FOLLOW stack entry at index; empty past the end of the list.
    const TAntlrBitset* Getfollowing(int index) const;
    // Appends when index is past the last entry, else replaces. Rules push an
    // entry at every call: the common case, an entry kept for reuse, is
    // inline; the rare append is not, so that the growth of the list takes no
    // room in the frames of the recursive rules.
    void Setfollowing(int index, const TAntlrBitset* value) {
        if (index < 0) return;
        if (static_cast<std::size_t>(index) < fFollowingList.size())
            fFollowingList[static_cast<std::size_t>(index)] = value;
        else
            appendFollowing(value);
    }
    [[gnu::noinline]] void appendFollowing(const TAntlrBitset* value);

    // Rule memo: per rule index, rule start index to stop index.
    std::unordered_map<int, int>* GetruleMemo(int ruleIndex);
    void SetruleMemo(int ruleIndex, std::unordered_map<int, int> memo);
    int GetRuleMemoSize() const { return static_cast<int>(fRuleMapList.size()); }

    std::unordered_map<int, std::unordered_map<int, int>> fRuleMapList;
    // The FOLLOW stack. Entries are the recognizers' constant FOLLOW sets; the
    // stack does not own them. Entries above the top stay for reuse.
    std::vector<const TAntlrBitset*> fFollowingList;
    int _fsp = -1;
    bool errorRecovery = false;
    int lastErrorIndex = -1;
    bool failed = false;
    int syntaxErrors = 0;
    int backtracking = 0;
    // Lexer only: the token being built.
    Ref<IToken> token;
    int tokenStartCharIndex = -1;
    int tokenStartLine = 0;
    int tokenStartCharPositionInLine = 0;
    int channel = 0;
    int _type = 0;
    std::u16string text;
    TAntlrBaseRecognizer* parent = nullptr;
};

class TAntlrBaseRecognizer : public virtual RefCounted {
public:
    // Uses the given state, or creates one of its own (freed with this recognizer).
    explicit TAntlrBaseRecognizer(TRecognizerSharedState* state = nullptr);
    ~TAntlrBaseRecognizer() override;
    TAntlrBaseRecognizer(const TAntlrBaseRecognizer&) = delete;
    TAntlrBaseRecognizer& operator=(const TAntlrBaseRecognizer&) = delete;

    virtual void reset();
    // The symbol a successful match returns; none in the base.
    virtual Ref<IInterface> currentInputSymbol(IIntStream* input);
    // A symbol conjured for a missing token; none in the base.
    virtual Ref<IInterface> makeMissingSymbol(IIntStream* input, const ERecognitionException* e,
                                              int expectedTokenType, const TAntlrBitset* follow);
    virtual void ReportError(const ERecognitionException& e);
    virtual std::u16string GetErrorMessage(const ERecognitionException& e, const TokenNames* tokenNames);
    // The token names indexed by type; none in the base.
    virtual const TokenNames* GetTokenNames() const { return nullptr; }
    virtual std::u16string getGrammarFileName() const { return {}; }
    virtual bool ruleAlreadyParsed(IIntStream* input, int ruleIndex);
    virtual void recordRuleMemo(IIntStream* input, int ruleIndex, int ruleStartIndex);

    int getNumberOfSyntaxErrors() const { return state->syntaxErrors; }
    TRecognizerSharedState* getState() const { return state; }

    // Matching
    Ref<IInterface> match(IIntStream* input, int ttype, const TAntlrBitset* follow);
    void matchAny(IIntStream* input);
    void pushFollowSet(const TAntlrBitset* fset) { state->Setfollowing(++state->_fsp, fset); }
    bool mismatchIsUnwantedToken(IIntStream* input, int ttype);
    bool mismatchIsMissingToken(IIntStream* input, const TAntlrBitset* follow);
    Ref<IInterface> recoverMismatchedToken(IIntStream* input, int ttype, const TAntlrBitset* follow);

    // Recovery
    void recover(IIntStream* input, const ERecognitionException& re);
    void skipUntil(IIntStream* input, const TAntlrBitset& set);
    void skipUntilType(IIntStream* input, int ttype);
    virtual void beforeResync() {}
    virtual void afterResync() {}
    TAntlrBitset buildRuleFollowSet() const { return combineFollowStack(true); }
    TAntlrBitset buildRecoverySet() const { return combineFollowStack(false); }
    TAntlrBitset combineFollowStack(bool exact) const;

    // Messages
    void showRecognitionError(const TokenNames* tokenNames, const ERecognitionException& e);
    std::u16string getErrorHeader(const ERecognitionException& e);
    static std::u16string tokenDisplayText(const IToken* token);
    // Where the texts of reported errors go: nowhere.
    virtual void writeErrorText(const std::u16string&) {}

    // Stores for generated code
    void Set_LA(int decision, int state, int value) { fLaMap.set(decision * 256 + state, value); }
    int Get_LA(int decision, int state) const { return fLaMap.get(decision * 256 + state); }
    void Set_cnt(int decision, int value) { fCntMap.set(decision, value); }
    int Get_cnt(int decision) const { return fCntMap.get(decision); }
    // Index of the name in the interned-name list, appended when new.
    int SIndex(const std::u16string& name);
    int Get_Start(const std::u16string& name) const;
    void Set_Start(const std::u16string& name, int value) { fStart[name] = value; }

    // Rule memo
    int ruleMemoLookup(int ruleIndex, int ruleStartIndex);

    // Rule tracing to standard output; no generated code calls it.
    void traceIn(const std::u16string& ruleName, int ruleIndex, const std::u16string& inputSymbol);
    void traceOut(const std::u16string& ruleName, int ruleIndex, const std::u16string& inputSymbol);

protected:
    TRecognizerSharedState* state = nullptr;

private:
    std::unique_ptr<TRecognizerSharedState> ownState_;
    TIntMap fLaMap;
    TIntMap fCntMap;
    std::unordered_map<std::u16string, int> fStart;
    std::vector<std::u16string> fStream;
};

} // namespace recognizer
