// Rewrite-rule element streams: what a rule with a tree rewrite collects while
// it matches (one stream per token or rule reference it rewrites, and one over
// its own tree), and from which the rewrite then assembles the new tree.
//
// A stream of one element may be used any number of times, each use after the
// first receiving a copy; a stream of two or more elements used more often
// than it has elements is an error. reset() rewinds a stream and switches it to
// delivering copies. The errors are ERewriteCardinalityException and
// ERewriteEmptyStreamException with the stream's description as message; they
// are not recognition exceptions, so they end the parse.
#pragma once

#include "parser/runtime/treeadaptor.h"

#include <string>
#include <vector>

namespace recognizer {

// A list of elements (tokens or trees), shared by identity.
class TElementList : public RefCounted {
public:
    std::vector<Ref<IInterface>> items;
};

class TRewriteRuleElementStream : public RefCounted {
public:
    TRewriteRuleElementStream(Ref<ITreeAdaptor> adaptor, std::u16string description);
    // CreateWithOne: over a list, that very list becomes the stream's list.
    TRewriteRuleElementStream(Ref<ITreeAdaptor> adaptor, std::u16string description,
                              Ref<IInterface> oneElement);

    virtual Ref<IInterface> dup(const Ref<IInterface>& el) = 0;
    virtual Ref<IInterface> toTree(const Ref<IInterface>& el) { return el; }
    void reset();
    void add(const Ref<IInterface>& el);
    Ref<IInterface> nextTree();
    bool hasNext() const;
    int size() const;
    const std::u16string& getDescription() const { return elementDescription_; }
    virtual Ref<ITree> nextNode() { return nullptr; }

protected:
    // The next element, by the cardinality rules.
    Ref<IInterface> next();

    int cursor_ = 0;
    Ref<IInterface> singleElement_;
    Ref<TElementList> elements_;
    std::u16string elementDescription_;
    Ref<ITreeAdaptor> adaptor_;
    bool dirty_ = false;
};

class TRewriteRuleTokenStream : public TRewriteRuleElementStream {
public:
    using TRewriteRuleElementStream::TRewriteRuleElementStream;
    // Raises "dup can't be called for a token stream.".
    Ref<IInterface> dup(const Ref<IInterface>& el) override;
    // A new node over the next token on every call.
    Ref<ITree> nextNode() override;
    Ref<IToken> nextToken();
};

class TRewriteRuleSubtreeStream : public TRewriteRuleElementStream {
public:
    using TRewriteRuleElementStream::TRewriteRuleElementStream;
    // A deep copy.
    Ref<IInterface> dup(const Ref<IInterface>& el) override;
    // The next subtree, or a copy of its root alone once the stream is reused.
    Ref<ITree> nextNode() override;
};

} // namespace recognizer
