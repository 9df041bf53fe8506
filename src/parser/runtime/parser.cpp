/*
 * Connects the shared recognizer base to a token stream: it swaps and rewinds the input, and gives
 * the base's error repair the current token or a made-up one. input owns the stream, and
 * commonInput_ is a second, non-owning view of it, so the two are changed together.
 */
#include "parser/runtime/parser.h"

namespace recognizer {

TAntlrParser::TAntlrParser(Ref<ITokenStream> in, TRecognizerSharedState* st) : TAntlrBaseRecognizer(st) {
    SetTokenStream(std::move(in));
}

void TAntlrParser::SetTokenStream(Ref<ITokenStream> in) {
    input = nullptr;
    // Cleared along with input so that it cannot point to a stream that has been released.
    commonInput_ = nullptr;
    reset();
    input = std::move(in);
    // Stays null for other kinds of stream, and peek then goes through input.
    commonInput_ = dynamic_cast<TAntlrCommonTokenStream*>(input.get());
}

void TAntlrParser::reset() {
    TAntlrBaseRecognizer::reset();
    if (input) input->seek(0);
}

Ref<IInterface> TAntlrParser::currentInputSymbol(IIntStream* in) {
    // The parser's own stream, the usual argument, needs no cast; one that holds no tokens yields
    // null.
    auto* tokens = in == input.get() ? input.get() : dynamic_cast<ITokenStream*>(in);
    return tokens ? Ref<IInterface>(tokens->LT(1)) : nullptr;
}

Ref<IInterface> TAntlrParser::makeMissingSymbol(IIntStream* in, const ERecognitionException*,
                                                int expectedTokenType, const TAntlrBitset*) {
    std::u16string text = expectedTokenType == kEOF
                              ? std::u16string(u"<missing EOF>")
                              : u"<missing " + TokenNameAt(GetTokenNames(), expectedTokenType) + u">";
    auto t = TAntlrCommonToken::CreateWithText(expectedTokenType, std::move(text));
    auto* tokens = dynamic_cast<ITokenStream*>(in);
    Ref<IToken> current = tokens ? tokens->LT(1) : nullptr;
    // For the tokens a, b and the end, a symbol missing at the end takes the line and position of
    // b.
    if (current && current->GetType() == kEOF) {
        // At the end, the conjured token stands where the last real one does;
        // with none before the end it keeps the end-of-input token's position.
        if (Ref<IToken> previous = tokens->LT(-1)) current = previous;
    }
    if (current) {
        t->setLine(current->GetLine());
        t->setCharPositionInLine(current->getCharPositionInLine());
    }
    t->SetChannel(kDefaultChannel);
    return Ref<IInterface>(std::move(t));
}

void TAntlrParser::traceIn(const std::u16string& ruleName, int ruleIndex) {
    Ref<IToken> t = input ? input->LT(1) : nullptr;
    TAntlrBaseRecognizer::traceIn(ruleName, ruleIndex, t ? t->toString() : std::u16string());
}

void TAntlrParser::traceOut(const std::u16string& ruleName, int ruleIndex) {
    Ref<IToken> t = input ? input->LT(1) : nullptr;
    TAntlrBaseRecognizer::traceOut(ruleName, ruleIndex, t ? t->toString() : std::u16string());
}

} // namespace recognizer
