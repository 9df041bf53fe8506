// Syntax trees: the node interface ITree, the node classes TAntlrBaseTree,
// TAntlrCommonTree and TAntlrCommonErrorNode.
//
// A node holds one token (a nil node holds none and stands for a flat list of
// its children). Nodes are counted objects: a node holds counted references to
// its children through a children list, a list that two nodes may share (adding
// a flat list to a childless node takes over the list object itself). The link
// from a child to its parent does not keep the parent alive; it is a weak link
// that reads as none once the parent is gone, so a subtree held longer than its
// root never points at a freed node.
#pragma once

#include "parser/runtime/exceptions.h"
#include "parser/runtime/refcount.h"
#include "parser/runtime/streams.h"

#include <memory>
#include <string>
#include <vector>

namespace recognizer {

class ITree;

// The ordered children of a node; shared by identity between nodes.
class TChildList : public RefCounted {
public:
    std::vector<Ref<ITree>> items;
};

// The target of weak parent links: cleared when its node goes.
class TTreeAnchor : public RefCounted {
public:
    ITree* target = nullptr;
};

class ITree : public RefCounted {
public:
    ITree() = default;
    ITree(const ITree&) : RefCounted() {} // a copy is a new node: no shared anchor
    ITree& operator=(const ITree&) = delete;
    ~ITree() override;

    virtual Ref<ITree> getChild(int i) const = 0;
    virtual int getChildCount() const = 0;
    virtual void addChild(const Ref<ITree>& t) = 0;
    virtual bool isNil() const = 0;
    virtual int getTokenStartIndex() const = 0;
    virtual void setTokenStartIndex(int index) = 0;
    virtual int getTokenStopIndex() const = 0;
    virtual void setTokenStopIndex(int index) = 0;
    virtual Ref<ITree> dupNode() const = 0;
    virtual int getType() const = 0;
    virtual std::u16string getText() const = 0;
    virtual int getLine() const = 0;
    virtual int getCharPositionInLine() const = 0;
    virtual std::u16string toStringTree() const = 0;
    virtual std::u16string toString() const = 0;
    virtual Ref<ITree> getParent() const = 0;
    virtual void setParent(ITree* t) = 0;
    virtual int getChildIndex() const = 0;
    virtual void setChildIndex(int index) = 0;
    virtual void freshenParentAndChildIndexes() = 0;
    virtual void setChild(int i, const Ref<ITree>& t) = 0;
    virtual Ref<ITree> deleteChild(int i) = 0;
    virtual void replaceChildren(int startChildIndex, int stopChildIndex, const Ref<ITree>& t) = 0;
    // The children list itself, not a copy; none before the first child.
    virtual Ref<TChildList> getChildren() const = 0;
    virtual bool hasAncestor(int ttype) const = 0;
    virtual Ref<ITree> getAncestor(int ttype) const = 0;
    // The root first and the parent last; empty for a root.
    virtual std::vector<Ref<ITree>> getAncestors() const = 0;

    // The anchor that weak links to this node hold.
    const Ref<TTreeAnchor>& anchor() const;

protected:
    // Cuts the weak links to this node; run first when a node goes.
    void clearAnchor() const noexcept;

private:
    mutable Ref<TTreeAnchor> anchor_;
};

class TAntlrBaseTree : public ITree {
public:
    TAntlrBaseTree() = default;
    // CreateWithTree: the children are not part of a node; nothing is copied.
    TAntlrBaseTree(const TAntlrBaseTree&) : ITree() {}
    ~TAntlrBaseTree() override;

    Ref<ITree> getChild(int i) const override;
    int getChildCount() const override;
    Ref<ITree> getFirstChildWithType(int type) const;
    void addChild(const Ref<ITree>& t) override;
    bool isNil() const override { return false; }
    int getLine() const override { return 0; }
    int getCharPositionInLine() const override { return 0; }
    Ref<ITree> getParent() const override { return nullptr; }
    void setParent(ITree*) override {}
    int getChildIndex() const override { return 0; }
    void setChildIndex(int) override {}
    void setTokenStartIndex(int) override {}
    void setTokenStopIndex(int) override {}
    void freshenParentAndChildIndexes() override { freshenParentAndChildIndexes(0); }
    void freshenParentAndChildIndexes(int offset);
    void setChild(int i, const Ref<ITree>& t) override;
    Ref<ITree> deleteChild(int i) override;
    void replaceChildren(int startChildIndex, int stopChildIndex, const Ref<ITree>& t) override;
    Ref<TChildList> getChildren() const override { return children_; }
    std::u16string toStringTree() const override;
    bool hasAncestor(int ttype) const override { return static_cast<bool>(getAncestor(ttype)); }
    Ref<ITree> getAncestor(int ttype) const override;
    std::vector<Ref<ITree>> getAncestors() const override;

private:
    void takeChildrenForRelease(std::vector<Ref<ITree>>& pending);
    Ref<TChildList>& childrenForWrite();

    Ref<TChildList> children_;
};

class TAntlrCommonTree : public TAntlrBaseTree {
public:
    TAntlrCommonTree() = default;
    explicit TAntlrCommonTree(Ref<IToken> token); // CreateWithToken
    // CreateWithTree: the token and the token span; no children, no parent.
    explicit TAntlrCommonTree(const TAntlrCommonTree& node);

    bool isNil() const override { return !token_; }
    int getType() const override { return token_ ? token_->GetType() : kInvalidTokenType; }
    std::u16string getText() const override { return toString(); }
    std::u16string toString() const override;
    int getLine() const override;
    int getCharPositionInLine() const override;
    int getTokenStartIndex() const override;
    void setTokenStartIndex(int index) override { startIndex_ = index; }
    int getTokenStopIndex() const override;
    void setTokenStopIndex(int index) override { stopIndex_ = index; }
    Ref<ITree> dupNode() const override;
    Ref<ITree> getParent() const override;
    void setParent(ITree* t) override;
    int getChildIndex() const override { return childIndex_; }
    void setChildIndex(int index) override { childIndex_ = index; }
    const Ref<IToken>& getToken() const { return token_; }
    // Fills spans that were never set from the token or, above, from the children.
    void setUnknownTokenBoundaries();

private:
    int startIndex_ = -1;
    int stopIndex_ = -1;
    Ref<IToken> token_;
    int childIndex_ = -1;
    Ref<TTreeAnchor> parent_; // weak: reads as none once the parent is gone
};

// Trees whose nodes carry a token.
using ICommonTree = TAntlrCommonTree;

// Stands in the tree for input that a rule failed to recognise.
class TAntlrCommonErrorNode : public TAntlrCommonTree {
public:
    // CreateErrorNode: a missing stop, or one left of the start that is not
    // the end of input, becomes the start.
    TAntlrCommonErrorNode(Ref<IIntStream> input, Ref<IToken> start, Ref<IToken> stop,
                          const ERecognitionException* e);

    bool isNil() const override { return false; }
    int getType() const override { return kInvalidTokenType; }
    // The text of the erroneous stretch.
    std::u16string getText() const override;
    std::u16string toString() const override { return u"<errornode>"; }

    Ref<IIntStream> input;
    Ref<IToken> start;
    Ref<IToken> stop;
    std::shared_ptr<ERecognitionException> trappedException; // a copy of the exception
};

} // namespace recognizer
