// The tree that carries the explorer's node objects, without any window: it
// keeps the nodes with their order, expansion, visibility, selection and
// focus, and owns the node object that each node carries. A view (the
// explorer of the windows layer) displays it through ITreeObserver; tests
// drive it directly.
#pragma once

#include "db/nodetypes.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TNodeObject;
class TNodeTree;

// One node of the tree. Created and deleted only by its TNodeTree.
class TTreeNode {
public:
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;
    ~TTreeNode();

    TNodeTree* Tree() const { return fTree; }
    // The parent node; the tree's invisible root for a top-level node, and
    // nullptr for that root itself.
    TTreeNode* Parent() const { return fParent; }
    int ChildCount() const { return static_cast<int>(fChildren.size()); }
    TTreeNode* Child(int index) const { return fChildren.at(static_cast<size_t>(index)).get(); }
    // Position among its siblings.
    int Index() const { return fIndex; }
    // The node object this node carries (owned by the node); may be nullptr.
    TNodeObject* Data() const { return fData.get(); }

    bool Visible() const { return fVisible; }
    bool Expanded() const { return fExpanded; }
    bool Selected() const { return fSelected; }

private:
    friend class TNodeTree;
    explicit TTreeNode(TNodeTree* tree, TTreeNode* parent) : fTree(tree), fParent(parent) {}

    TNodeTree* fTree;
    TTreeNode* fParent;
    int fIndex = 0; // kept by the tree on every insertion, removal and sort
    std::vector<std::unique_ptr<TTreeNode>> fChildren;
    std::unique_ptr<TNodeObject> fData;
    bool fVisible = true;
    bool fExpanded = false;
    bool fSelected = false;
};

// What a view of the tree is told. Every call comes after the change, except
// the two "about to" calls.
class ITreeObserver {
public:
    virtual ~ITreeObserver() = default;
    virtual void NodeAboutToBeInserted(TTreeNode* /*parent*/, int /*row*/) {}
    virtual void NodeInserted(TTreeNode* /*node*/) {}
    virtual void NodeAboutToBeRemoved(TTreeNode* /*node*/) {}
    virtual void NodeRemoved(TTreeNode* /*parent*/, int /*row*/) {}
    // Caption, image or state changed: repaint.
    virtual void NodeChanged(TTreeNode* /*node*/) {}
    virtual void ChildrenAboutToBeSorted(TTreeNode* /*parent*/) {}
    virtual void ChildrenSorted(TTreeNode* /*parent*/) {}
    virtual void NodeStateChanged(TTreeNode* /*node*/) {}
};

class TNodeTree {
public:
    // Negative when the first node sorts before the second.
    using TCompare = std::function<int(TTreeNode*, TTreeNode*)>;

    TNodeTree();
    ~TNodeTree();
    TNodeTree(const TNodeTree&) = delete;
    TNodeTree& operator=(const TNodeTree&) = delete;

    // The invisible node above the top-level nodes.
    TTreeNode* RootNode() const { return fRoot.get(); }

    // Appends a child under parent (the root when nullptr) carrying the object
    // (which the node then owns). The object is not told about its node: see
    // TNodeObject::AddNodeToExplorer.
    TTreeNode* AddChild(TTreeNode* parent, std::unique_ptr<TNodeObject> data);
    // Deletes the node with its subtree; every node object in it is freed,
    // the deepest first. The remaining siblings move up.
    void DeleteNode(TTreeNode* node);
    // Deletes the children of the node (their objects freed).
    void DeleteChildren(TTreeNode* node);
    // Frees every node and node object.
    void Clear();
    // Frees the object that the node carries and leaves the node empty.
    void FreeData(TTreeNode* node);

    // ---- order ---------------------------------------------------------------
    // The comparison used by Sort; by default CompareNodeObjects.
    void SetCompare(TCompare compare) { fCompare = std::move(compare); }
    // Sorts the direct children of the node (stable: equal ones keep their order).
    void Sort(TTreeNode* node);

    // ---- state ---------------------------------------------------------------
    void SetExpanded(TTreeNode* node, bool expanded);
    void ToggleNode(TTreeNode* node) { SetExpanded(node, !node->Expanded()); }
    void FullExpand();
    void SetVisible(TTreeNode* node, bool visible);
    // Visible itself and every ancestor visible.
    bool IsEffectivelyVisible(const TTreeNode* node) const;

    TTreeNode* FocusedNode() const { return fFocused; }
    void SetFocusedNode(TTreeNode* node);
    void SetSelected(TTreeNode* node, bool selected);
    void ClearSelection();
    int SelectedCount() const { return static_cast<int>(fSelection.size()); }
    // The selected nodes in the order they were selected.
    const std::vector<TTreeNode*>& SelectedNodes() const { return fSelection; }

    // Node states that the hosting frame hides (nsSystem, nsTemp).
    TNodeStates HideStates() const { return fHideStates; }
    void SetHideStates(TNodeStates states) { fHideStates = states; }

    // True while IterateNodes runs.
    bool Iterating() const { return fIterating > 0; }
    // Calls the function for every node below the root in tree order
    // (depth first); stops when it returns false.
    void IterateNodes(const std::function<bool(TTreeNode*)>& visit);

    // Asks the view to repaint the node.
    void InvalidateNode(TTreeNode* node);

    // The view, not owned; nullptr for none.
    void SetObserver(ITreeObserver* observer) { fObserver = observer; }
    ITreeObserver* Observer() const { return fObserver; }

private:
    // Gives the children of the node from the given one on their positions.
    static void Renumber(TTreeNode* node, int from);
    void ForgetSubtree(TTreeNode* node);
    void FreeSubtreeData(TTreeNode* node);
    bool Iterate(TTreeNode* node, const std::function<bool(TTreeNode*)>& visit);

    std::unique_ptr<TTreeNode> fRoot;
    TCompare fCompare;
    TTreeNode* fFocused = nullptr;
    std::vector<TTreeNode*> fSelection;
    TNodeStates fHideStates;
    int fIterating = 0;
    ITreeObserver* fObserver = nullptr;
};
