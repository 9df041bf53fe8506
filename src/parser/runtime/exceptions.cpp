/*
 * Fills recognition exceptions from the input at the moment of the error. The base constructor
 * finds out by dynamic_cast whether it has tokens, tree nodes or characters, and takes position
 * and unexpected type accordingly. Derived constructors build their messages afterwards, in their
 * bodies, because the text needs that type.
 */
#include "parser/runtime/exceptions.h"

#include "parser/runtime/treenodestream.h"

namespace recognizer {

namespace {
// Where a tree walker's error lies: the node's token, or the nearest node
// behind it whose token has a line (the position is then approximate).
void extractInformationFromTreeNodeStream(ERecognitionException& e, ITreeNodeStream& nodes) {
    Ref<ITreeAdaptor> adaptor = nodes.getTreeAdaptor();
    Ref<ITree> node = nodes.LT(1);
    e.node = node;
    Ref<IToken> token = adaptor ? adaptor->getToken(node) : nullptr;
    if (token) {
        // The node's own token is reported even when its position has to come from an earlier
        // node.
        e.token = token;
        if (token->GetLine() > 0) {
            e.line = token->GetLine();
            e.charPositionInLine = token->getCharPositionInLine();
            return;
        }
        // Steps back through LT(-1), LT(-2) and so on until a token has a line or no node is left;
        // in the latter case line and column stay 0.
        for (int i = -1;; --i) {
            Ref<ITree> prior = nodes.LT(i);
            if (!prior) break;
            Ref<IToken> priorToken = adaptor->getToken(prior);
            if (priorToken && priorToken->GetLine() > 0) {
                e.line = priorToken->GetLine();
                e.charPositionInLine = priorToken->getCharPositionInLine();
                e.approximateLineInfo = true;
                break;
            }
        }
    } else if (node) {
        e.line = node->getLine();
        e.charPositionInLine = node->getCharPositionInLine();
        if (auto* common = dynamic_cast<TAntlrCommonTree*>(node.get())) e.token = common->getToken();
    } else if (adaptor) {
        // With neither token nor node, a token is made from the type and text the adaptor gives,
        // so the report still has one.
        e.token = TAntlrCommonToken::CreateWithText(adaptor->getType(node), adaptor->getText(node));
    }
}
} // namespace

ERecognitionException::ERecognitionException(Ref<IIntStream> in) : input(std::move(in)) {
    // Without an input every field keeps its default.
    if (!input) return;
    index = input->index();
    if (auto* tokens = dynamic_cast<ITokenStream*>(input.get())) {
        token = tokens->LT(1);
        if (token) {
            line = token->GetLine();
            charPositionInLine = token->getCharPositionInLine();
        }
    }
    // Returns early, since the unexpected type here is the node's and must not be replaced by the
    // token's below.
    if (auto* nodes = dynamic_cast<ITreeNodeStream*>(input.get())) {
        extractInformationFromTreeNodeStream(*this, *nodes);
        auto adaptor = nodes->getTreeAdaptor();
        unexpectedType = adaptor ? adaptor->getType(ref_cast<ITree>(node)) : kInvalidTokenType;
        return;
    }
    if (auto* chars = dynamic_cast<ICharStream*>(input.get())) {
        c = chars->LA(1);
        line = chars->getLine();
        charPositionInLine = chars->getCharPositionInLine();
    } else {
        c = input->LA(1);
    }
    // A character stream leaves token unset, so the character itself counts as the type.
    unexpectedType = token ? token->GetType() : c;
}

EMismatchedTokenException::EMismatchedTokenException(int exp, Ref<IIntStream> in)
    : ERecognitionException(std::move(in)), expecting(exp) {
    // Finding type 4 where 7 was expected gives "MismatchedTokenException(4<>7)".
    SetMessage(u"MismatchedTokenException(" + IntToStr(getUnexpectedType()) + u"<>" + IntToStr(expecting) +
               u")");
}

EMissingTokenException::EMissingTokenException(int exp, Ref<IIntStream> in, const Ref<IInterface>&)
    : EMismatchedTokenException(exp, std::move(in)) {}

EMismatchedSetException::EMismatchedSetException(const TAntlrBitset* exp, Ref<IIntStream> in)
    : ERecognitionException(std::move(in)) {
    // Constant FOLLOW sets are not counted, so the exception needs a counted clone to hold by Ref.
    if (exp) expecting = exp->Clone();
    SetMessage(u"MismatchedSetException(" + IntToStr(getUnexpectedType()) + u"<>" +
               (expecting ? expecting->toString() : std::u16string(u"null")) + u")");
}

// Sets no message, so Message() is empty; the bounds are in a and b.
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
