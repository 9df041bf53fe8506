/*
 * Holds the explorer's tree as nodes that own their children and their node objects, below a root
 * that is never deleted or selected. Changes of structure are announced to the observer before and
 * after they happen, changes of state once afterwards. Each node stores its position among its
 * siblings, so insertion, deletion and sorting must keep these numbers current, and deletion must
 * also clear focus and selection.
 */
#include "db/nodetree.h"

#include "db/nodeobject.h"

#include <algorithm>

// Defined here because deleting the owned node object needs the complete TNodeObject type.
TTreeNode::~TTreeNode() = default;

TNodeTree::TNodeTree()
    : fRoot(new TTreeNode(this, nullptr)),
      fCompare([](TTreeNode* a, TTreeNode* b) { return CompareNodeObjects(a->Data(), b->Data()); }) {
    fRoot->fExpanded = true;
}

// The observer is dropped first, so it hears nothing of the teardown. Clear runs while the members
// still exist, since destructors of node objects may use the tree.
TNodeTree::~TNodeTree() {
    fObserver = nullptr;
    Clear();
}

TTreeNode* TNodeTree::AddChild(TTreeNode* parent, std::unique_ptr<TNodeObject> data) {
    if (!parent) parent = fRoot.get();
    const int row = parent->ChildCount();
    // The row is the old child count: with three children the new node gets row 3. The data is set
    // before NodeInserted, so the observer can read it there.
    if (fObserver) fObserver->NodeAboutToBeInserted(parent, row);
    parent->fChildren.emplace_back(new TTreeNode(this, parent));
    TTreeNode* node = parent->fChildren.back().get();
    node->fIndex = row;
    node->fData = std::move(data);
    if (fObserver) fObserver->NodeInserted(node);
    return node;
}

void TNodeTree::Renumber(TTreeNode* node, int from) {
    for (int i = from; i < node->ChildCount(); ++i)
        node->fChildren[static_cast<size_t>(i)]->fIndex = i;
}

// Runs before anything is freed; otherwise the focus or the selection would keep pointers to
// deleted nodes. The observer is not told of these changes.
void TNodeTree::ForgetSubtree(TTreeNode* node) {
    if (fFocused == node) fFocused = nullptr;
    if (node->fSelected) std::erase(fSelection, node);
    for (auto& child : node->fChildren)
        ForgetSubtree(child.get());
}

// The deepest objects go first: a folder may still look at its database node
// while it is freed, never the other way round.
void TNodeTree::FreeSubtreeData(TTreeNode* node) {
    for (auto it = node->fChildren.rbegin(); it != node->fChildren.rend(); ++it)
        FreeSubtreeData(it->get());
    node->fData.reset();
}

void TNodeTree::DeleteNode(TTreeNode* node) {
    if (!node || node == fRoot.get()) return;
    TTreeNode* parent = node->fParent;
    const int row = node->Index();
    if (fObserver) fObserver->NodeAboutToBeRemoved(node);
    ForgetSubtree(node);
    // Take the node out first, so that code run by the destructors of the
    // node objects sees a consistent tree.
    std::unique_ptr<TTreeNode> owned = std::move(parent->fChildren[static_cast<size_t>(row)]);
    parent->fChildren.erase(parent->fChildren.begin() + row);
    // Deleting row 1 of three moves the node with index 2 to 1; the rows before it keep theirs.
    Renumber(parent, row);
    // Frees the node objects in their fixed order while all tree nodes still exist; the reset
    // below then frees the bare nodes.
    FreeSubtreeData(owned.get());
    owned.reset();
    if (fObserver) fObserver->NodeRemoved(parent, row);
}

// Deleting from the end means no sibling has to be moved or renumbered.
void TNodeTree::DeleteChildren(TTreeNode* node) {
    if (!node) node = fRoot.get();
    while (node->ChildCount() > 0)
        DeleteNode(node->Child(node->ChildCount() - 1));
}

void TNodeTree::Clear() {
    DeleteChildren(fRoot.get());
}

// The node itself stays in the tree, with Data() null from then on.
void TNodeTree::FreeData(TTreeNode* node) {
    if (node) node->fData.reset();
}

void TNodeTree::Sort(TTreeNode* node) {
    if (!node) node = fRoot.get();
    if (node->ChildCount() < 2) return;
    const auto before = [this](const std::unique_ptr<TTreeNode>& a, const std::unique_ptr<TTreeNode>& b) {
        // Must be strictly less: siblings that compare as 0 are then not out of order, and the
        // stable sort keeps their sequence.
        return fCompare(a.get(), b.get()) < 0;
    };
    // Folders are mostly filled in order already (the engine lists names
    // sorted): one pass tells, and a list in order is left as it is.
    if (std::is_sorted(node->fChildren.begin(), node->fChildren.end(), before)) return;
    if (fObserver) fObserver->ChildrenAboutToBeSorted(node);
    std::stable_sort(node->fChildren.begin(), node->fChildren.end(), before);
    Renumber(node, 0);
    if (fObserver) fObserver->ChildrenSorted(node);
}

void TNodeTree::SetExpanded(TTreeNode* node, bool expanded) {
    if (!node || node->fExpanded == expanded) return;
    node->fExpanded = expanded;
    if (fObserver) fObserver->NodeStateChanged(node);
}

void TNodeTree::FullExpand() {
    IterateNodes([this](TTreeNode* node) {
        SetExpanded(node, true);
        return true;
    });
}

void TNodeTree::SetVisible(TTreeNode* node, bool visible) {
    if (!node || node->fVisible == visible) return;
    node->fVisible = visible;
    if (fObserver) fObserver->NodeStateChanged(node);
}

// One hidden ancestor is enough for false; whether ancestors are expanded plays no part.
bool TNodeTree::IsEffectivelyVisible(const TTreeNode* node) const {
    for (; node && node != fRoot.get(); node = node->fParent)
        if (!node->fVisible) return false;
    return true;
}

// Both nodes are reported, the old one and the new one, after fFocused has changed. Selection is
// left alone.
void TNodeTree::SetFocusedNode(TTreeNode* node) {
    if (fFocused == node) return;
    TTreeNode* old = fFocused;
    fFocused = node;
    if (fObserver) {
        if (old) fObserver->NodeStateChanged(old);
        if (node) fObserver->NodeStateChanged(node);
    }
}

// The flag and the list fSelection change together here; the list keeps the order of selecting.
void TNodeTree::SetSelected(TTreeNode* node, bool selected) {
    if (!node || node == fRoot.get() || node->fSelected == selected) return;
    node->fSelected = selected;
    if (selected)
        fSelection.push_back(node);
    else
        std::erase(fSelection, node);
    if (fObserver) fObserver->NodeStateChanged(node);
}

// Ends only because SetSelected removes the node from the list, which needs its flag to be set.
void TNodeTree::ClearSelection() {
    while (!fSelection.empty())
        SetSelected(fSelection.back(), false);
}

// Visits a parent before its children, and false ends the whole walk. The visitor must not delete
// the node it is given, as its children are walked next.
bool TNodeTree::Iterate(TTreeNode* node, const std::function<bool(TTreeNode*)>& visit) {
    for (int i = 0; i < node->ChildCount(); ++i) {
        TTreeNode* child = node->Child(i);
        if (!visit(child)) return false;
        if (!Iterate(child, visit)) return false;
    }
    return true;
}

// Counts walks instead of setting a flag, so a walk inside another gives 2 and the inner end
// leaves 1. An exception must lower it too.
void TNodeTree::IterateNodes(const std::function<bool(TTreeNode*)>& visit) {
    ++fIterating;
    try {
        Iterate(fRoot.get(), visit);
    } catch (...) {
        --fIterating;
        throw;
    }
    --fIterating;
}

void TNodeTree::InvalidateNode(TTreeNode* node) {
    if (node && fObserver) fObserver->NodeChanged(node);
}
