#include "parser/runtime/exceptions.h"

namespace recognizer {

ERecognitionException::ERecognitionException(Ref<IIntStream> in) : input(std::move(in)) {
    if (!input) return;
    index = input->index();
    if (auto* tokens = dynamic_cast<ITokenStream*>(input.get())) {
        token = tokens->LT(1);
        if (token) {
            line = token->GetLine();
            charPositionInLine = token->getCharPositionInLine();
        }
    }
    if (auto* chars = dynamic_cast<ICharStream*>(input.get())) {
        c = chars->LA(1);
        line = chars->getLine();
        charPositionInLine = chars->getCharPositionInLine();
    } else {
        c = input->LA(1);
    }
    unexpectedType = token ? token->GetType() : c;
}

EMismatchedTokenException::EMismatchedTokenException(int exp, Ref<IIntStream> in)
    : ERecognitionException(std::move(in)), expecting(exp) {
    SetMessage(u"MismatchedTokenException(" + IntToStr(getUnexpectedType()) + u"<>" + IntToStr(expecting) +
               u")");
}

EMissingTokenException::EMissingTokenException(int exp, Ref<IIntStream> in, const Ref<IInterface>&)
    : EMismatchedTokenException(exp, std::move(in)) {}

EMismatchedSetException::EMismatchedSetException(const TAntlrBitset* exp, Ref<IIntStream> in)
    : ERecognitionException(std::move(in)) {
    if (exp) expecting = exp->Clone();
    SetMessage(u"MismatchedSetException(" + IntToStr(getUnexpectedType()) + u"<>" +
               (expecting ? expecting->toString() : std::u16string(u"null")) + u")");
}

EMismatchedRangeException::EMismatchedRangeException(int lo, int hi, Ref<IIntStream> in)
    : ERecognitionException(std::move(in)), a(lo), b(hi) {}

ENoViableAltException::ENoViableAltException(std::u16string description, int decision, int stateNum,
                                             Ref<IIntStream> in)
    : ERecognitionException(std::move(in)), grammarDecisionDescription(std::move(description)),
      decisionNumber(decision), stateNumber(stateNum) {
    SetMessage(u"NoViableAltException(" + IntToStr(getUnexpectedType()) + u"<>[" +
               grammarDecisionDescription + u"])");
}

EEarlyExitException::EEarlyExitException(int decision, Ref<IIntStream> in)
    : ERecognitionException(std::move(in)), decisionNumber(decision) {}

} // namespace recognizer
