// TAntlrParser: the base of generated parsers over a token stream. It supplies
// the two hooks that single-token repair needs: the current symbol (the token
// LT(1)) and a conjured token for a missing one.
#pragma once

#include "parser/runtime/recognizer.h"

namespace recognizer {

class TAntlrParser : public TAntlrBaseRecognizer {
public:
    explicit TAntlrParser(Ref<ITokenStream> input, TRecognizerSharedState* state = nullptr);

    // Drops the input, resets, then takes the new stream (a reset after taking
    // it would seek an unloaded stream, which then stays empty).
    void SetTokenStream(Ref<ITokenStream> input);
    const Ref<ITokenStream>& getTokenStream() const { return input; }

    void reset() override;
    Ref<IInterface> currentInputSymbol(IIntStream* input) override;
    // A token of the expected type with the text "<missing NAME>", at the line
    // and position of the current token (of the last real one at the end).
    Ref<IInterface> makeMissingSymbol(IIntStream* input, const ERecognitionException* e,
                                      int expectedTokenType, const TAntlrBitset* follow) override;

    void traceIn(const std::u16string& ruleName, int ruleIndex);
    void traceOut(const std::u16string& ruleName, int ruleIndex);

protected:
    // The next (k > 0) or earlier (k < 0) token without taking a reference.
    const IToken* peek(int k) { return commonInput_ ? commonInput_->peek(k) : input->LT(k).get(); }

    Ref<ITokenStream> input;
    // The input when it is a common token stream (it is for every parser of
    // SQL text), which generated rules then read directly.
    TAntlrCommonTokenStream* commonInput_ = nullptr;
};

// Selection helpers of generated code; both values are evaluated before the call.
inline std::u16string IfThenStr(bool flag, std::u16string a, std::u16string b) {
    return flag ? a : b;
}
inline int IfThenInt(bool flag, int a, int b) {
    return flag ? a : b;
}
inline bool IfThenBool(bool flag, bool a, bool b) {
    return flag ? a : b;
}
template <class T> Ref<T> IfThenIntf(bool flag, const Ref<T>& a, const Ref<T>& b) {
    return flag ? a : b;
}

} // namespace recognizer
