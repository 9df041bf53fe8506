// Trees read as flat streams of nodes, and the base of tree walkers.
//
// A node X with children C1..Cn streams as X, DOWN, the streams of C1..Cn, UP;
// a leaf streams as itself. After the root comes EOF, again for every further
// request. A nil root (a flat list) is left out together with its DOWN and its
// last UP, so a list of statements streams as the statements one after another.
// DOWN, UP and EOF are recognised by identity: the stream compares nodes with
// its own three navigation nodes.
#pragma once

#include "parser/runtime/containers.h"
#include "parser/runtime/recognizer.h"
#include "parser/runtime/treeadaptor.h"

namespace recognizer {

class ITreeNodeStream : public IIntStream {
public:
    // The buffered node i positions after the current one.
    virtual Ref<ITree> get(int i) = 0;
    virtual Ref<ITree> LT(int k) = 0;
    virtual Ref<ITree> GetTreeSource() = 0;
    virtual Ref<ITokenStream> getTokenStream() = 0;
    virtual Ref<ITreeAdaptor> getTreeAdaptor() = 0;
    virtual void setUniqueNavigationNodes(bool uniqueNodes) = 0;
    virtual void reset() = 0;
    virtual std::u16string toString(const Ref<ITree>& start, const Ref<ITree>& stop) = 0;
    virtual void replaceChildren(const Ref<ITree>& parent, int startChildIndex, int stopChildIndex,
                                 const Ref<ITree>& t) = 0;
};

class ICommonTreeNodeStream : public ITreeNodeStream {
public:
    virtual void setTokenStream(Ref<ITokenStream> tokens) = 0;
    virtual void push(int index) = 0;
    virtual int pop() = 0;
};

// Walks a tree depth first, handing out DOWN and UP around children.
class TAntlrTreeIterator {
public:
    explicit TAntlrTreeIterator(Ref<ITree> tree);
    TAntlrTreeIterator(Ref<ITreeAdaptor> adaptor, Ref<ITree> tree);

    void reset();
    bool hasNext() const;
    Ref<ITree> next();
    [[noreturn]] void remove();

    Ref<ITree> upO, downO, eofO;

private:
    Ref<ITreeAdaptor> adaptor_;
    Ref<ITree> root_;
    Ref<ITree> tree_;
    bool firstTime_ = true;
    TAntlrFastQueue<Ref<ITree>> nodes_;
};

class TAntlrCommonTreeNodeStream : public ICommonTreeNodeStream {
public:
    explicit TAntlrCommonTreeNodeStream(Ref<ITree> tree);
    TAntlrCommonTreeNodeStream(Ref<ITreeAdaptor> adaptor, Ref<ITree> tree); // CreateWithAdaptor
    TAntlrCommonTreeNodeStream(const TAntlrCommonTreeNodeStream&) = delete;
    TAntlrCommonTreeNodeStream& operator=(const TAntlrCommonTreeNodeStream&) = delete;

    void consume() override { buffer_.consume(); }
    int LA(int i) override { return adaptor_->getType(LT(i)); }
    int mark() override { return buffer_.mark(); }
    int index() override { return buffer_.index(); }
    void rewind(int marker) override { buffer_.rewind(marker); }
    void rewind() override { buffer_.rewind(); }
    void release(int marker) override { buffer_.release(marker); }
    void seek(int index) override { buffer_.seek(index); }
    // Raises "streams are of unknown size".
    int size() override;

    Ref<ITree> get(int i) override { return buffer_.get(i); }
    Ref<ITree> LT(int k) override { return buffer_.LT(k); }
    Ref<ITree> GetTreeSource() override { return root_; }
    Ref<ITokenStream> getTokenStream() override { return tokens_; }
    void setTokenStream(Ref<ITokenStream> tokens) override { tokens_ = std::move(tokens); }
    Ref<ITreeAdaptor> getTreeAdaptor() override { return adaptor_; }
    void setUniqueNavigationNodes(bool) override {}
    void reset() override;
    std::u16string toString(const Ref<ITree>&, const Ref<ITree>&) override { return u"n/a"; }
    void replaceChildren(const Ref<ITree>& parent, int startChildIndex, int stopChildIndex,
                         const Ref<ITree>& t) override;
    void push(int index) override;
    int pop() override;

private:
    class NodeBuffer : public TAntlrLookaheadStream<Ref<ITree>> {
    public:
        NodeBuffer(TAntlrCommonTreeNodeStream& owner, Ref<ITree> eof)
            : TAntlrLookaheadStream<Ref<ITree>>(std::move(eof)), owner_(owner) {}
        Ref<ITree> nextElement() override { return owner_.nextElement(); }

    private:
        TAntlrCommonTreeNodeStream& owner_;
    };

    Ref<ITree> nextElement();

    Ref<ITree> root_;
    Ref<ITokenStream> tokens_;
    Ref<ITreeAdaptor> adaptor_;
    TAntlrTreeIterator it_;
    std::unique_ptr<TAntlrIntArray> calls_;
    bool hasNilRoot_ = false;
    int level_ = 0;
    NodeBuffer buffer_;
};

class TAntlrTreeParser : public TAntlrBaseRecognizer {
public:
    explicit TAntlrTreeParser(Ref<ITreeNodeStream> input, TRecognizerSharedState* state = nullptr);

    void setTreeNodeStream(Ref<ITreeNodeStream> input) { this->input = std::move(input); }
    const Ref<ITreeNodeStream>& getTreeNodeStream() const { return input; }

    void reset() override;
    Ref<IInterface> currentInputSymbol(IIntStream* input) override;
    // A node over a token "<missing NAME>" of the expected type.
    Ref<IInterface> makeMissingSymbol(IIntStream* input, const ERecognitionException* e,
                                      int expectedTokenType, const TAntlrBitset* follow) override;
    // Consumes the current node and, when it has children, its whole subtree.
    void matchAny(IIntStream* ignore);
    std::u16string GetErrorMessage(const ERecognitionException& e, const TokenNames* tokenNames) override;
    // "%s: node from line %d:%d" (or "node from after line" when approximate).
    std::u16string getErrorHeader(const ERecognitionException& e);

    void traceIn(const std::u16string& ruleName, int ruleIndex);
    void traceOut(const std::u16string& ruleName, int ruleIndex);

protected:
    Ref<ITreeNodeStream> input;
};

} // namespace recognizer
