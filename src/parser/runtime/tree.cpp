#include "parser/runtime/tree.h"

#include "parser/runtime/errors.h"

namespace recognizer {

namespace {
[[noreturn]] void outOfBounds(int index) {
    throw Exception(u"List index out of bounds (" + IntToStr(index) + u")");
}
} // namespace

// ---------------------------------------------------------------------------
// ITree

ITree::~ITree() {
    clearAnchor();
}

const Ref<TTreeAnchor>& ITree::anchor() const {
    if (!anchor_) {
        anchor_ = make<TTreeAnchor>();
        anchor_->target = const_cast<ITree*>(this);
    }
    return anchor_;
}

void ITree::clearAnchor() const noexcept {
    if (anchor_) anchor_->target = nullptr;
}

// ---------------------------------------------------------------------------
// TAntlrBaseTree

TAntlrBaseTree::~TAntlrBaseTree() {
    clearAnchor();
    // Release the subtree without recursion, so that a deep tree cannot
    // exhaust the stack: a child about to go hands its own children over first.
    std::vector<Ref<ITree>> pending;
    takeChildrenForRelease(pending);
    while (!pending.empty()) {
        Ref<ITree> node = std::move(pending.back());
        pending.pop_back();
        if (node->refCount() == 1)
            if (auto* base = dynamic_cast<TAntlrBaseTree*>(node.get())) base->takeChildrenForRelease(pending);
    }
}

void TAntlrBaseTree::takeChildrenForRelease(std::vector<Ref<ITree>>& pending) {
    if (children_ && children_->refCount() == 1) {
        for (auto& c : children_->items)
            pending.push_back(std::move(c));
        children_->items.clear();
    }
    children_ = nullptr;
}

Ref<TChildList>& TAntlrBaseTree::childrenForWrite() {
    if (!children_) children_ = make<TChildList>();
    return children_;
}

Ref<ITree> TAntlrBaseTree::getChild(int i) const {
    if (!children_ || i < 0 || static_cast<std::size_t>(i) >= children_->items.size()) return nullptr;
    return children_->items[static_cast<std::size_t>(i)];
}

int TAntlrBaseTree::getChildCount() const {
    return children_ ? static_cast<int>(children_->items.size()) : 0;
}

Ref<ITree> TAntlrBaseTree::getFirstChildWithType(int type) const {
    if (children_)
        for (const auto& c : children_->items)
            if (c->getType() == type) return c;
    return nullptr;
}

void TAntlrBaseTree::addChild(const Ref<ITree>& t) {
    if (!t) return;
    if (t->isNil()) {
        Ref<TChildList> list = t->getChildren();
        if (children_ && list && children_.get() == list.get())
            throw Exception(u"attempt to add child list to itself");
        if (!list) return;
        if (children_) {
            // Splice the flat list in; t itself is not added.
            const std::vector<Ref<ITree>> items = list->items;
            for (const auto& c : items) {
                children_->items.push_back(c);
                c->setParent(this);
                c->setChildIndex(static_cast<int>(children_->items.size()) - 1);
            }
        } else {
            children_ = list; // both nodes now refer to one list
            freshenParentAndChildIndexes();
        }
        return;
    }
    auto& list = childrenForWrite();
    list->items.push_back(t);
    t->setParent(this);
    t->setChildIndex(static_cast<int>(list->items.size()) - 1);
}

void TAntlrBaseTree::freshenParentAndChildIndexes(int offset) {
    if (!children_) return;
    const int n = static_cast<int>(children_->items.size());
    for (int c = std::max(offset, 0); c < n; ++c) {
        const auto& child = children_->items[static_cast<std::size_t>(c)];
        child->setChildIndex(c);
        child->setParent(this);
    }
}

void TAntlrBaseTree::setChild(int i, const Ref<ITree>& t) {
    if (!t) return;
    if (t->isNil()) throw Exception(u"Can not set single child to a list");
    auto& list = childrenForWrite();
    if (i < 0 || static_cast<std::size_t>(i) >= list->items.size()) outOfBounds(i);
    list->items[static_cast<std::size_t>(i)] = t;
    t->setParent(this);
    t->setChildIndex(i);
}

Ref<ITree> TAntlrBaseTree::deleteChild(int i) {
    if (!children_) return nullptr;
    if (i < 0 || static_cast<std::size_t>(i) >= children_->items.size()) outOfBounds(i);
    Ref<ITree> removed = children_->items[static_cast<std::size_t>(i)];
    children_->items.erase(children_->items.begin() + i);
    freshenParentAndChildIndexes(i);
    return removed;
}

void TAntlrBaseTree::replaceChildren(int startChildIndex, int stopChildIndex, const Ref<ITree>& t) {
    if (!children_) throw Exception(u"indexes invalid; no children in list");
    auto& items = children_->items;
    const int count = static_cast<int>(items.size());
    if (startChildIndex < 0 || startChildIndex >= count) outOfBounds(startChildIndex);
    if (stopChildIndex < startChildIndex || stopChildIndex >= count) outOfBounds(stopChildIndex);
    std::vector<Ref<ITree>> newChildren;
    if (t && t->isNil()) {
        if (auto list = t->getChildren()) newChildren = list->items; // a copy: t may share this very list
    } else if (t) {
        newChildren.push_back(t);
    }
    const int replacing = stopChildIndex - startChildIndex + 1;
    const int n = static_cast<int>(newChildren.size());
    if (replacing == n) {
        for (int j = 0; j < n; ++j) {
            const int at = startChildIndex + j;
            items[static_cast<std::size_t>(at)] = newChildren[static_cast<std::size_t>(j)];
            items[static_cast<std::size_t>(at)]->setParent(this);
            items[static_cast<std::size_t>(at)]->setChildIndex(at);
        }
    } else if (n < replacing) {
        for (int j = 0; j < n; ++j)
            items[static_cast<std::size_t>(startChildIndex + j)] = newChildren[static_cast<std::size_t>(j)];
        const int at = startChildIndex + n;
        items.erase(items.begin() + at, items.begin() + at + (replacing - n));
        freshenParentAndChildIndexes(startChildIndex);
    } else {
        for (int j = 0; j < replacing; ++j)
            items[static_cast<std::size_t>(startChildIndex + j)] = newChildren[static_cast<std::size_t>(j)];
        items.insert(items.begin() + startChildIndex + replacing, newChildren.begin() + replacing,
                     newChildren.end());
        freshenParentAndChildIndexes(startChildIndex);
    }
}

std::u16string TAntlrBaseTree::toStringTree() const {
    if (!children_ || children_->items.empty()) return toString();
    std::u16string out;
    if (!isNil()) {
        out += u"(";
        out += toString();
        out += u" ";
    }
    const auto& items = children_->items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += u" ";
        out += items[i]->toStringTree();
    }
    if (!isNil()) out += u")";
    return out;
}

Ref<ITree> TAntlrBaseTree::getAncestor(int ttype) const {
    for (Ref<ITree> t = getParent(); t; t = t->getParent())
        if (t->getType() == ttype) return t;
    return nullptr;
}

std::vector<Ref<ITree>> TAntlrBaseTree::getAncestors() const {
    std::vector<Ref<ITree>> out;
    for (Ref<ITree> t = getParent(); t; t = t->getParent())
        out.insert(out.begin(), t);
    return out;
}

// ---------------------------------------------------------------------------
// TAntlrCommonTree

TAntlrCommonTree::TAntlrCommonTree(Ref<IToken> token) : token_(std::move(token)) {}

TAntlrCommonTree::TAntlrCommonTree(const TAntlrCommonTree& node)
    : TAntlrBaseTree(), startIndex_(node.startIndex_), stopIndex_(node.stopIndex_), token_(node.token_) {}

std::u16string TAntlrCommonTree::toString() const {
    if (isNil()) return u"nil";
    if (getType() == kInvalidTokenType) return u"<errornode>";
    return token_->getText();
}

int TAntlrCommonTree::getLine() const {
    if (!token_ || token_->GetLine() == 0) {
        if (getChildCount() > 0) return getChild(0)->getLine();
        return 0;
    }
    return token_->GetLine();
}

int TAntlrCommonTree::getCharPositionInLine() const {
    if (!token_ || token_->getCharPositionInLine() == -1) {
        if (getChildCount() > 0) return getChild(0)->getCharPositionInLine();
        return 0;
    }
    return token_->getCharPositionInLine();
}

int TAntlrCommonTree::getTokenStartIndex() const {
    if (startIndex_ == -1 && token_) return token_->getTokenIndex();
    return startIndex_;
}

int TAntlrCommonTree::getTokenStopIndex() const {
    if (stopIndex_ == -1 && token_) return token_->getTokenIndex();
    return stopIndex_;
}

Ref<ITree> TAntlrCommonTree::dupNode() const {
    return make<TAntlrCommonTree>(*this);
}

Ref<ITree> TAntlrCommonTree::getParent() const {
    if (parent_ && parent_->target) return Ref<ITree>(parent_->target);
    return nullptr;
}

void TAntlrCommonTree::setParent(ITree* t) {
    parent_ = t ? t->anchor() : nullptr;
}

void TAntlrCommonTree::setUnknownTokenBoundaries() {
    const int count = getChildCount();
    if (!getChildren()) {
        if ((startIndex_ < 0 || stopIndex_ < 0) && token_) startIndex_ = stopIndex_ = token_->getTokenIndex();
        return;
    }
    for (int i = 0; i < count; ++i)
        if (auto* child = dynamic_cast<TAntlrCommonTree*>(getChild(i).get()))
            child->setUnknownTokenBoundaries();
    if ((startIndex_ < 0 || stopIndex_ < 0) && count > 0) {
        startIndex_ = getChild(0)->getTokenStartIndex();
        stopIndex_ = getChild(count - 1)->getTokenStopIndex();
    }
}

// ---------------------------------------------------------------------------
// TAntlrCommonErrorNode

TAntlrCommonErrorNode::TAntlrCommonErrorNode(Ref<IIntStream> in, Ref<IToken> first, Ref<IToken> last,
                                             const ERecognitionException* e)
    : input(std::move(in)), start(std::move(first)), stop(std::move(last)) {
    if (!stop || (start && stop->getTokenIndex() < start->getTokenIndex() && stop->GetType() != kEOF))
        stop = start; // recovery that consumed nothing leaves stop left of start
    if (e) trappedException = e->clone();
}

std::u16string TAntlrCommonErrorNode::getText() const {
    auto* tokens = dynamic_cast<ITokenStream*>(input.get());
    if (!start || !tokens) return u"<unknown>";
    const int i = start->getTokenIndex();
    int j = stop ? stop->getTokenIndex() : i;
    if (stop && stop->GetType() == kEOF) j = tokens->size();
    return tokens->toString(i, j);
}

} // namespace recognizer
