// The tree adaptor: how parsers build trees and walkers read them. Generated
// code never touches node classes; it creates, combines and annotates nodes
// through an ITreeAdaptor. TAntlrCommonTreeAdaptor makes TAntlrCommonTree nodes
// over TAntlrCommonToken tokens.
//
// Building model: a rule starts with a nil node that collects its results as a
// flat list; becomeRoot makes a node the root over what was collected; addChild
// splices flat lists into their new parent; rulePostProcessing collapses a nil
// root with one child; setTokenBoundaries stamps a rule's tree with the span of
// token indexes it came from.
#pragma once

#include "parser/runtime/tree.h"

namespace recognizer {

// The contract between tree-building or tree-walking code and the node classes. Nodes go in and
// out as Ref<ITree>, so callers need not know the concrete type.
class ITreeAdaptor : public RefCounted {
public:
    // The payload may be null: TAntlrBaseTreeAdaptor::null() passes one to get its nil node.
    virtual Ref<ITree> CreateWithToken(const Ref<IToken>& payload) = 0;
    virtual Ref<ITree> dupTree(const Ref<ITree>& tree) = 0;
    // Copies one node, whereas dupTree uses it node by node to copy a whole subtree.
    virtual Ref<ITree> dupNode(const Ref<ITree>& node) = 0;
    virtual Ref<ITree> null() = 0;
    virtual Ref<ITree> errorNode(const Ref<ITokenStream>& input, const Ref<IToken>& start,
                                 const Ref<IToken>& stop, const ERecognitionException* e) = 0;
    virtual bool isNil(const Ref<ITree>& tree) = 0;
    virtual void addChild(const Ref<ITree>& t, const Ref<ITree>& child) = 0;
    // Callers must go on with the returned node, since it can be the only child of a nil newRoot
    // and not newRoot itself.
    virtual Ref<ITree> becomeRoot(const Ref<ITree>& newRoot, const Ref<ITree>& oldRoot) = 0;
    // The result replaces the rule's tree and can be null, the same root, or the root's only
    // child.
    virtual Ref<ITree> rulePostProcessing(const Ref<ITree>& root) = 0;
    virtual int getUniqueID(const Ref<ITree>& node) = 0;
    // Wraps the token in a new node first, then follows the same rules as the overload that takes
    // a node.
    virtual Ref<ITree> becomeRoot(const Ref<IToken>& newRoot, const Ref<ITree>& oldRoot) = 0;
    virtual Ref<ITree> CreateWithToken(int tokenType, const Ref<IToken>& fromToken) = 0;
    virtual Ref<ITree> CreateWithToken(int tokenType, const Ref<IToken>& fromToken,
                                       const std::u16string& text) = 0;
    virtual Ref<ITree> CreateWithToken(int tokenType, const std::u16string& text) = 0;
    virtual int getType(const Ref<ITree>& t) = 0;
    virtual void SetType(const Ref<ITree>& t, int type) = 0;
    virtual std::u16string getText(const Ref<ITree>& t) = 0;
    virtual void SetText(const Ref<ITree>& t, const std::u16string& text) = 0;
    virtual Ref<IToken> getToken(const Ref<ITree>& t) = 0;
    // In the common adaptor either token may be null and is then recorded as index 0.
    virtual void setTokenBoundaries(const Ref<ITree>& t, const Ref<IToken>& startToken,
                                    const Ref<IToken>& stopToken) = 0;
    virtual int getTokenStartIndex(const Ref<ITree>& t) = 0;
    virtual int getTokenStopIndex(const Ref<ITree>& t) = 0;
    virtual Ref<ITree> getChild(const Ref<ITree>& t, int i) = 0;
    virtual int getChildCount(const Ref<ITree>& t) = 0;
    virtual void setChild(const Ref<ITree>& t, int i, const Ref<ITree>& child) = 0;
    virtual Ref<ITree> deleteChild(const Ref<ITree>& t, int i) = 0;
    virtual Ref<ITree> getParent(const Ref<ITree>& t) = 0;
    virtual void setParent(const Ref<ITree>& t, const Ref<ITree>& parent) = 0;
    virtual int getChildIndex(const Ref<ITree>& t) = 0;
    virtual void setChildIndex(const Ref<ITree>& t, int index) = 0;
    virtual void replaceChildren(const Ref<ITree>& parent, int startChildIndex, int stopChildIndex,
                                 const Ref<ITree>& t) = 0;
};

// The tree-building logic in terms of ITree; node and token creation are the
// subclass's.
class TAntlrBaseTreeAdaptor : public ITreeAdaptor {
public:
    // A null parent makes the copy a root of its own, whatever tree was attached to.
    Ref<ITree> dupTree(const Ref<ITree>& tree) override { return dupTree(tree, nullptr); }
    virtual Ref<ITree> dupTree(const Ref<ITree>& tree, const Ref<ITree>& parent);
    // The typed empty Ref selects the overload that takes a token, so the result is a node without
    // a token, not a null pointer.
    Ref<ITree> null() override { return CreateWithToken(Ref<IToken>()); }
    Ref<ITree> errorNode(const Ref<ITokenStream>& input, const Ref<IToken>& start, const Ref<IToken>& stop,
                         const ERecognitionException* e) override;
    // Null and nil differ: a null pointer is not nil, and only an existing node that reports
    // itself nil returns true.
    bool isNil(const Ref<ITree>& tree) override { return tree && tree->isNil(); }
    void addChild(const Ref<ITree>& t, const Ref<ITree>& child) override;
    Ref<ITree> becomeRoot(const Ref<ITree>& newRoot, const Ref<ITree>& oldRoot) override;
    Ref<ITree> rulePostProcessing(const Ref<ITree>& root) override;
    int getUniqueID(const Ref<ITree>& node) override;
    Ref<ITree> becomeRoot(const Ref<IToken>& newRoot, const Ref<ITree>& oldRoot) override;
    Ref<ITree> CreateWithToken(int tokenType, const Ref<IToken>& fromToken) override;
    Ref<ITree> CreateWithToken(int tokenType, const Ref<IToken>& fromToken,
                               const std::u16string& text) override;
    Ref<ITree> CreateWithToken(int tokenType, const std::u16string& text) override;
    using ITreeAdaptor::CreateWithToken;
    // A null tree reads as the invalid token type, so callers can compare types without checking
    // the pointer first.
    int getType(const Ref<ITree>& t) override { return t ? t->getType() : kInvalidTokenType; }
    void SetType(const Ref<ITree>& t, int type) override;
    std::u16string getText(const Ref<ITree>& t) override { return t ? t->getText() : std::u16string(); }
    void SetText(const Ref<ITree>& t, const std::u16string& text) override;
    // The base knows nothing of tokens inside nodes, so it reports none; the common adaptor
    // overrides this.
    Ref<IToken> getToken(const Ref<ITree>&) override { return nullptr; }
    // Does nothing by default, so an adaptor whose nodes keep no token span need not override it.
    void setTokenBoundaries(const Ref<ITree>&, const Ref<IToken>&, const Ref<IToken>&) override {}
    Ref<ITree> getChild(const Ref<ITree>& t, int i) override { return t ? t->getChild(i) : nullptr; }
    // A null tree counts as having no children, which makes loops over children, as in dupTree,
    // run zero times.
    int getChildCount(const Ref<ITree>& t) override { return t ? t->getChildCount() : 0; }
    void setChild(const Ref<ITree>& t, int i, const Ref<ITree>& child) override;
    Ref<ITree> deleteChild(const Ref<ITree>& t, int i) override;

    // Token factory for the CreateWithToken overloads that take a type. The overload below must
    // return a non-null token that may be changed, because its callers set the type and text on it
    // straight away.
    virtual Ref<IToken> createToken(int tokenType, const std::u16string& text) = 0;
    virtual Ref<IToken> createToken(const Ref<IToken>& fromToken) = 0;

    // Nodes made from now on live in the arena; with none, each node is on its own.
    void setArena(Ref<TTreeArena> arena) { arena_ = std::move(arena); }
    // Returns a reference to the adaptor's own Ref, so a later setArena changes what the caller
    // sees through it. Copy the Ref to keep hold of the present arena.
    const Ref<TTreeArena>& getArena() const { return arena_; }

protected:
    // Null means nodes are allocated one by one. It is tested at each creation, so a change
    // affects later nodes and leaves existing ones where they are.
    Ref<TTreeArena> arena_;
};

// Completes the base for TAntlrCommonTree nodes. Overriding one CreateWithToken would hide the
// other overloads in this class, so the using declaration below brings them back.
class TAntlrCommonTreeAdaptor : public TAntlrBaseTreeAdaptor {
public:
    using TAntlrBaseTreeAdaptor::CreateWithToken;
    // The other CreateWithToken overloads, null() and the token form of becomeRoot end up here,
    // which makes it the one place where ordinary nodes choose between arena and separate
    // allocation.
    Ref<ITree> CreateWithToken(const Ref<IToken>& payload) override {
        if (arena_) return arena_->make<TAntlrCommonTree>(payload);
        return make<TAntlrCommonTree>(payload);
    }
    // The node copies itself, so the copy's class is the node's choice. The adaptor does not pass
    // its arena along.
    Ref<ITree> dupNode(const Ref<ITree>& node) override { return node ? node->dupNode() : nullptr; }
    Ref<IToken> getToken(const Ref<ITree>& t) override;
    void setTokenBoundaries(const Ref<ITree>& t, const Ref<IToken>& startToken,
                            const Ref<IToken>& stopToken) override;
    // A null tree gives -1, which differs from the 0 that setTokenBoundaries stores for a missing
    // token.
    int getTokenStartIndex(const Ref<ITree>& t) override { return t ? t->getTokenStartIndex() : -1; }
    int getTokenStopIndex(const Ref<ITree>& t) override { return t ? t->getTokenStopIndex() : -1; }
    Ref<IToken> createToken(int tokenType, const std::u16string& text) override;
    Ref<IToken> createToken(const Ref<IToken>& fromToken) override;
    Ref<ITree> getParent(const Ref<ITree>& t) override { return t ? t->getParent() : nullptr; }
    void setParent(const Ref<ITree>& t, const Ref<ITree>& parent) override;
    // Unlike the token indexes, a null tree gives 0 here, so the result alone does not tell a
    // first child from no node.
    int getChildIndex(const Ref<ITree>& t) override { return t ? t->getChildIndex() : 0; }
    void setChildIndex(const Ref<ITree>& t, int index) override;
    void replaceChildren(const Ref<ITree>& parent, int startChildIndex, int stopChildIndex,
                         const Ref<ITree>& t) override;
};

} // namespace recognizer
