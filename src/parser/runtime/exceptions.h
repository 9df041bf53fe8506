// Recognition exceptions: the errors that generated rules, prediction automata
// and the matchers of the base recognizer raise, and the rewrite-cardinality
// family of the rewrite-rule streams.
//
// An exception keeps counted references to the input and to the token or node
// it reports, so it stays valid after the parse that raised it is gone.
// Catch them by reference.
#pragma once

#include "parser/runtime/bitset.h"
#include "parser/runtime/errors.h"
#include "parser/runtime/streams.h"

#include <memory>

namespace recognizer {

class ERecognitionException : public Exception {
public:
    // Records the input, its index and the current symbol with its position.
    explicit ERecognitionException(Ref<IIntStream> input);
    ERecognitionException() = default;

    // A copy of the exception with its own class, for holders that keep it.
    virtual std::shared_ptr<ERecognitionException> clone() const {
        return std::make_shared<ERecognitionException>(*this);
    }
    // The symbol type the message reports as unexpected: the token's type for
    // a token stream, the node's type for a tree node stream, else c.
    int getUnexpectedType() const { return unexpectedType; }

    Ref<IIntStream> input;
    int index = 0;
    Ref<IToken> token;
    Ref<IInterface> node; // the tree node, for tree walkers
    int c = 0;
    int line = 0;
    int charPositionInLine = 0;
    bool approximateLineInfo = false;

protected:
    int unexpectedType = 0;
};

#define RECOGNIZER_EXCEPTION_CLONE(Class)                                                                    \
    std::shared_ptr<ERecognitionException> clone() const override {                                          \
        return std::make_shared<Class>(*this);                                                               \
    }

class EMismatchedTokenException : public ERecognitionException {
public:
    // CreateWithExpecting
    EMismatchedTokenException(int expecting, Ref<IIntStream> input);
    RECOGNIZER_EXCEPTION_CLONE(EMismatchedTokenException)
    int expecting = 0;
};

class EUnwantedTokenException : public EMismatchedTokenException {
public:
    using EMismatchedTokenException::EMismatchedTokenException;
    RECOGNIZER_EXCEPTION_CLONE(EUnwantedTokenException)
};

class EMissingTokenException : public EMismatchedTokenException {
public:
    // CreateWithInserted; the inserted symbol is not kept.
    EMissingTokenException(int expecting, Ref<IIntStream> input, const Ref<IInterface>& inserted);
    RECOGNIZER_EXCEPTION_CLONE(EMissingTokenException)
};

class EMismatchedSetException : public ERecognitionException {
public:
    // CreateWithBitset; the set is copied, and may be missing.
    EMismatchedSetException(const TAntlrBitset* expecting, Ref<IIntStream> input);
    RECOGNIZER_EXCEPTION_CLONE(EMismatchedSetException)
    Ref<TAntlrBitset> expecting;
};

class EMismatchedRangeException : public ERecognitionException {
public:
    EMismatchedRangeException(int a, int b, Ref<IIntStream> input);
    RECOGNIZER_EXCEPTION_CLONE(EMismatchedRangeException)
    int a = 0;
    int b = 0;
};

class ENoViableAltException : public ERecognitionException {
public:
    // CreateNoViable
    ENoViableAltException(std::u16string grammarDecisionDescription, int decisionNumber, int stateNumber,
                          Ref<IIntStream> input);
    RECOGNIZER_EXCEPTION_CLONE(ENoViableAltException)
    std::u16string grammarDecisionDescription;
    int decisionNumber = 0;
    int stateNumber = 0;
};

class EEarlyExitException : public ERecognitionException {
public:
    // CreateWithDecision
    EEarlyExitException(int decisionNumber, Ref<IIntStream> input);
    RECOGNIZER_EXCEPTION_CLONE(EEarlyExitException)
    int decisionNumber = 0;
};

// Raised by the rewrite-rule streams; not a recognition exception, so no rule's
// error recovery catches it.
class ERewriteCardinalityException : public Exception {
public:
    explicit ERewriteCardinalityException(std::u16string description = {})
        : Exception(description), elementDescription(std::move(description)) {}
    std::u16string elementDescription;
};

class ERewriteEarlyExitException : public ERewriteCardinalityException {
public:
    using ERewriteCardinalityException::ERewriteCardinalityException;
};

class ERewriteEmptyStreamException : public ERewriteCardinalityException {
public:
    using ERewriteCardinalityException::ERewriteCardinalityException;
};

} // namespace recognizer
