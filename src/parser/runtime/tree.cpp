/*
 * Builds and edits syntax trees and decides when their nodes, children lists and tokens are freed.
 * A node reaches its children through a list that another node may share, and each edit that moves
 * children also rewrites their parent links and indexes. Ownership turns on one test repeated
 * throughout: a link within one arena counts nothing, while a link that leaves the arena counts on
 * its target and must be noted, so that teardown visits it. Nodes outside an arena are counted one
 * by one and release their subtree with a loop instead of recursion.
 */
#include "parser/runtime/tree.h"

#include "parser/runtime/errors.h"
#include "parser/runtime/pool.h"

#include <algorithm>

namespace recognizer {

namespace {
[[noreturn]] void outOfBounds(int index) {
    throw Exception(u"List index out of bounds (" + IntToStr(index) + u")");
}
} // namespace

namespace {

// A link from an object of the arena from to t: it counts on t unless t lives
// in that arena too.
template <class T> void hold(const TTreeArena* from, const T* t) noexcept {
    // With no arena on the from side, the link counts even when t lives in an arena; the count
    // then goes to that arena.
    if (t && (!from || t->arena() != from)) t->incRef();
}

// The test must stay the mirror of the one in hold, or a link would be released that was never
// counted, or the reverse.
template <class T> void drop(const TTreeArena* from, const T* t) noexcept {
    if (t && (!from || t->arena() != from)) t->decRef();
}

} // namespace

// ---------------------------------------------------------------------------
// TChildList

// ---------------------------------------------------------------------------
// TChildItems

void TChildItems::reserve(std::size_t n) {
    if (n <= capacity_) return;
    // Size and capacity are stored in 32 bits, so a larger request is refused before it could be
    // cut short.
    if (n > UINT32_MAX) throw std::bad_alloc();
    auto** grown = static_cast<ITree**>(arena_ ? arena_->allocate(n * sizeof(ITree*))
                                               : ::operator new(n * sizeof(ITree*)));
    // The items are copied before release, which may free the old memory and points data_ back at
    // the inline slots. Release leaves size_ alone, so only data_ and capacity_ need setting
    // afterwards.
    std::copy(data_, data_ + size_, grown);
    release();
    data_ = grown;
    capacity_ = static_cast<std::uint32_t>(n);
}

void TChildItems::release() noexcept {
    // Memory of an arena goes with the arena.
    if (data_ != inline_ && !arena_) ::operator delete(data_);
    data_ = inline_;
    capacity_ = kInline;
}

void TChildItems::insert(std::size_t at, ITree* const* first, ITree* const* last) {
    const auto n = static_cast<std::size_t>(last - first);
    if (n == 0) return;
    reserve(std::max<std::size_t>(size_ + n, std::size_t{capacity_} * 2));
    // Source and target overlap when the tail moves right, so it is copied from its end. With A B
    // C and two items inserted at 1, C goes to slot 4 and B to slot 3, which leaves slots 1 and 2
    // for the new items.
    std::copy_backward(data_ + at, data_ + size_, data_ + size_ + n);
    std::copy(first, last, data_ + at);
    size_ += static_cast<std::uint32_t>(n);
}

// Removes the half-open range from first up to but not including last. The tail moves left, so a
// forward copy is right here; the capacity stays as it is.
void TChildItems::erase(std::size_t first, std::size_t last) {
    std::copy(data_ + last, data_ + size_, data_ + first);
    size_ -= static_cast<std::uint32_t>(last - first);
}

// ---------------------------------------------------------------------------
// TChildList

TChildList::~TChildList() {
    clear();
}

// Counts on an item that lives outside the list's arena. held_ tracks how many such items there
// are, which lets clear skip the release loop when it is zero. A list in an arena also tells the
// arena, whose teardown would otherwise not visit the list.
void TChildList::holdForeign(ITree* t) noexcept {
    t->incRef();
    ++held_;
    if (arena_) arena_->noteForeignLink();
}

void TChildList::drop(ITree* t) noexcept {
    if (t && (!arena_ || t->arena() != arena_)) {
        --held_;
        t->decRef();
    }
}

void TChildList::clear() {
    if (held_ == 0) { // nothing that counts: the items are the arena's
        items.clear();
        return;
    }
    // The list is emptied before any reference goes, because letting go of a node may run
    // destructors, and those must not find items here that are already released.
    const std::vector<ITree*> gone(items.begin(), items.end());
    items.clear();
    for (ITree* t : gone)
        drop(t);
}

void TChildList::set(std::size_t i, ITree* t) {
    // The new item is held before the old one is dropped, so putting the same node back into its
    // slot cannot free it in between.
    hold(t);
    drop(std::exchange(items[i], t));
}

void TChildList::erase(std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i)
        drop(items[i]);
    items.erase(first, last);
}

// Only raw pointers are stored, so each added item is counted here by hold. The caller's
// references stay the caller's.
void TChildList::insert(std::size_t at, const Ref<ITree>* first, const Ref<ITree>* last) {
    std::vector<ITree*> added;
    for (const Ref<ITree>* t = first; t != last; ++t)
        added.push_back(t->get());
    for (ITree* t : added)
        hold(t);
    items.insert(at, added.data(), added.data() + added.size());
}

std::vector<Ref<ITree>> TChildList::takeHeldItems() {
    std::vector<Ref<ITree>> out;
    out.reserve(items.size());
    // Adopt takes over the count the list already had, without adding one. Items of the list's own
    // arena were never counted, so they are left out of the result. With held_ back at zero, the
    // list's destructor has nothing more to release.
    for (ITree* t : items)
        if (!arena_ || t->arena() != arena_) out.push_back(Ref<ITree>::adopt(t));
    items.clear();
    held_ = 0;
    return out;
}

void TChildList::ownerIncRef() const noexcept {
    arena_->incRef();
}

void TChildList::ownerDecRef() const noexcept {
    arena_->decRef();
}

// ---------------------------------------------------------------------------
// TTreeArena

TTreeArena::~TTreeArena() {
    // No object of the arena is in use any more. First every link to an
    // object outside goes while all of the arena's objects are whole; then
    // they go, none of them reaching another.
    // Without such links (the usual case: one parse's tree) the lists hold
    // nothing. Nodes hold something of their own only when one of them was
    // given an anchor or a counted link, or is of another class than the
    // common one (their tokens are the arena's); otherwise their memory goes
    // without a visit.
    if (foreignLinks_) {
        lists_.forEach([](TChildList* list) { list->clear(); });
        nodes_.forEach([](ITree* node) { node->releaseLinks(); });
    }
    if (foreignLinks_ || nodesNeedTeardown_) nodes_.forEach([](ITree* node) { node->~ITree(); });
    if (foreignLinks_) lists_.forEach([](TChildList* list) { list->~TChildList(); });
    for (const TBlock& block : blocks_) {
        // The size alone tells where a block came from, so this test must match the one in
        // newBlock. A block larger than a slab came from the heap and returns there.
        if (block.bytes == kPoolSlabBytes)
            PoolGiveSlab(block.memory);
        else
            ::operator delete(block.memory);
    }
}

void TTreeArena::keepStream(Ref<TAntlrCommonTokenStream> stream) {
    if (stream) stream->retainTokens();
    stream_ = std::move(stream);
}

void TTreeArena::keepToken(IToken* token) {
    // Tokens of the kept stream need no count of their own, so keepStream has to run before nodes
    // are made over that stream for this shortcut to apply.
    if (stream_ && stream_->holds(token)) return;
    const int type = token->GetType();
    const auto slot = static_cast<std::size_t>(type);
    // Only the last kept token of each type is remembered. Two tokens of one type used in turn are
    // therefore stored again at each change, which costs memory but does no harm. Negative types
    // and those from kMaxTypeSlot up have no slot and are stored on each call.
    if (type >= 0 && slot < tokenOfType_.size() && tokenOfType_[slot] == token) return;
    tokens_.emplace_back(token);
    // Nodes of one imaginary type share their token: it is kept once.
    if (type >= 0 && type < kMaxTypeSlot) {
        if (slot >= tokenOfType_.size()) tokenOfType_.resize(slot + 1, nullptr);
        tokenOfType_[slot] = token;
    }
}

void TTreeArena::newBlock(std::size_t size) {
    // Small parses take small blocks; from a slab's size on, blocks are the
    // token pool's slabs, which parse after parse reuses.
    const std::size_t bytes = std::max(size, blockBytes_);
    // Room in the vector is made first, so that push_back cannot throw after the memory was taken
    // and lose it.
    blocks_.reserve(blocks_.size() + 1);
    void* memory = bytes == kPoolSlabBytes ? PoolTakeSlab() : ::operator new(bytes);
    blocks_.push_back({static_cast<std::byte*>(memory), bytes});
    next_ = blocks_.back().memory;
    end_ = next_ + bytes;
    heldBytes_ += bytes;
    // The next block doubles in size up to a slab: 4096, then 8192, and so on. A request larger
    // than blockBytes_ gets a block of its own size, and what was left of the previous block stays
    // unused.
    blockBytes_ = std::min(blockBytes_ * 2, kPoolSlabBytes);
}

// ---------------------------------------------------------------------------
// ITree

ITree::~ITree() {
    clearAnchor();
}

// The anchor is made on first demand, since many nodes never need one. For a node in an arena the
// teardown must be noted, because only the node's destructor clears the target that outside links
// still read.
const Ref<TTreeAnchor>& ITree::anchor() const {
    if (!anchor_) {
        if (arena_) arena_->noteNodeTeardown();
        anchor_ = make<TTreeAnchor>();
        anchor_->target = const_cast<ITree*>(this);
    }
    return anchor_;
}

void ITree::clearAnchor() const noexcept {
    // The anchor object may outlive the node, as each weak link counts on it; only its target is
    // cleared. Calling this twice does no harm, and the destructors of the derived and base
    // classes both do so.
    if (anchor_) anchor_->target = nullptr;
}

void ITree::ownerIncRef() const noexcept {
    arena_->incRef();
}

void ITree::ownerDecRef() const noexcept {
    arena_->decRef();
}

// ---------------------------------------------------------------------------
// TAntlrBaseTree

TAntlrBaseTree::~TAntlrBaseTree() {
    // The weak links are cut before any child is released, so a child that asks for its parent
    // during the release gets none and not a half-destroyed node.
    clearAnchor();
    // In an arena's teardown the children are the arena's: released before
    // when it holds anything outside, else its own.
    if (!children_ || arena()) return;
    // Release the subtree without recursion, so that a deep tree cannot
    // exhaust the stack: a child about to go hands its own children over first.
    std::vector<Ref<ITree>> pending;
    takeChildrenForRelease(pending);
    while (!pending.empty()) {
        Ref<ITree> node = std::move(pending.back());
        pending.pop_back();
        // A count of one means that pending held the last reference, so the node dies at the end
        // of this round. Its children move to pending first, and its destructor then finds none to
        // descend into. A node still used elsewhere keeps its children.
        if (node->refCount() == 1)
            if (auto* base = dynamic_cast<TAntlrBaseTree*>(node.get())) base->takeChildrenForRelease(pending);
    }
}

void TAntlrBaseTree::takeChildrenForRelease(std::vector<Ref<ITree>>& pending) {
    TChildList* list = std::exchange(children_, nullptr);
    if (!list || (arena() && list->arena() == arena())) return; // the arena frees it
    // A list shared with another node keeps its items; only this node's reference to it goes. The
    // items are taken out only when this is the last holder.
    if (list->refCount() == 1)
        for (auto& c : list->takeHeldItems())
            pending.push_back(std::move(c));
    list->decRef();
}

void TAntlrBaseTree::setChildren(TChildList* list) {
    if (list && arena() && list->arena() != arena()) arena()->noteForeignLink();
    // The new list is held before the old one is dropped, so passing the current list again is
    // harmless.
    hold(arena(), list);
    drop(arena(), std::exchange(children_, list));
}

TChildList& TAntlrBaseTree::childrenForWrite() {
    if (!children_) {
        // The list is made in the node's own arena, which keeps the link to it uncounted.
        if (arena())
            setChildren(arena()->create<TChildList>(arena()));
        else
            setChildren(new TChildList);
    }
    return *children_;
}

Ref<ITree> TAntlrBaseTree::getChild(int i) const {
    // An index out of range gives null here, while setChild, deleteChild and replaceChildren
    // throw.
    if (!children_ || i < 0 || static_cast<std::size_t>(i) >= children_->size()) return nullptr;
    return Ref<ITree>((*children_)[static_cast<std::size_t>(i)]);
}

int TAntlrBaseTree::getChildCount() const {
    return children_ ? static_cast<int>(children_->size()) : 0;
}

Ref<ITree> TAntlrBaseTree::getFirstChildWithType(int type) const {
    if (children_)
        for (ITree* c : children_->items)
            if (c->getType() == type) return Ref<ITree>(c);
    return nullptr;
}

void TAntlrBaseTree::addChild(const Ref<ITree>& t) {
    if (!t) return;
    if (t->isNil()) {
        Ref<TChildList> list = t->getChildren();
        // Splicing a list into itself would append to the very items being walked, so it is
        // refused up front.
        if (children_ && list && children_ == list.get())
            throw Exception(u"attempt to add child list to itself");
        if (!list) return;
        if (children_) {
            // Splice the flat list in; t itself is not added.
            for (ITree* c : list->items) {
                children_->push_back(c);
                c->setParent(this);
                c->setChildIndex(static_cast<int>(children_->size()) - 1);
            }
        } else {
            // From here on, a change made to the list through either node shows in both. The
            // children can name only one parent, and the next call makes that this node.
            setChildren(list.get()); // both nodes now refer to one list
            freshenParentAndChildIndexes();
        }
        return;
    }
    auto& list = childrenForWrite();
    list.push_back(t.get());
    t->setParent(this);
    t->setChildIndex(static_cast<int>(list.size()) - 1);
}

void TAntlrBaseTree::freshenParentAndChildIndexes(int offset) {
    if (!children_) return;
    const int n = static_cast<int>(children_->size());
    for (int c = std::max(offset, 0); c < n; ++c) {
        ITree* child = (*children_)[static_cast<std::size_t>(c)];
        child->setChildIndex(c);
        child->setParent(this);
    }
}

void TAntlrBaseTree::setChild(int i, const Ref<ITree>& t) {
    if (!t) return;
    if (t->isNil()) throw Exception(u"Can not set single child to a list");
    // An existing slot is replaced, never appended: on a childless node the new list is empty, so
    // every index is out of bounds.
    auto& list = childrenForWrite();
    if (i < 0 || static_cast<std::size_t>(i) >= list.size()) outOfBounds(i);
    list.set(static_cast<std::size_t>(i), t.get());
    t->setParent(this);
    t->setChildIndex(i);
}

Ref<ITree> TAntlrBaseTree::deleteChild(int i) {
    if (!children_) return nullptr;
    if (i < 0 || static_cast<std::size_t>(i) >= children_->size()) outOfBounds(i);
    // This reference is taken before the erase, since the list may hold the only other one. The
    // later siblings then move down one place and get new indexes from i on.
    Ref<ITree> removed((*children_)[static_cast<std::size_t>(i)]);
    children_->erase(static_cast<std::size_t>(i), static_cast<std::size_t>(i) + 1);
    freshenParentAndChildIndexes(i);
    return removed;
}

// Replaces the children from start to stop, both included, with t, or with the children of t when
// it is nil. A null t, or a nil one without children, just removes the range.
void TAntlrBaseTree::replaceChildren(int startChildIndex, int stopChildIndex, const Ref<ITree>& t) {
    if (!children_) throw Exception(u"indexes invalid; no children in list");
    auto& items = *children_;
    const int count = static_cast<int>(items.size());
    if (startChildIndex < 0 || startChildIndex >= count) outOfBounds(startChildIndex);
    if (stopChildIndex < startChildIndex || stopChildIndex >= count) outOfBounds(stopChildIndex);
    std::vector<Ref<ITree>> newChildren;
    if (t && t->isNil()) {
        if (auto list = t->getChildren()) // a copy: t may share this very list
            for (ITree* c : list->items)
                newChildren.emplace_back(c);
    } else if (t) {
        newChildren.push_back(t);
    }
    const int replacing = stopChildIndex - startChildIndex + 1;
    const int n = static_cast<int>(newChildren.size());
    if (replacing == n) {
        for (int j = 0; j < n; ++j) {
            const int at = startChildIndex + j;
            items.set(static_cast<std::size_t>(at), newChildren[static_cast<std::size_t>(j)].get());
            items[static_cast<std::size_t>(at)]->setParent(this);
            items[static_cast<std::size_t>(at)]->setChildIndex(at);
        }
    } else if (n < replacing) {
        for (int j = 0; j < n; ++j)
            items.set(static_cast<std::size_t>(startChildIndex + j),
                      newChildren[static_cast<std::size_t>(j)].get());
        // Slots that are left over after the new children were set are erased. Replacing 1 to 2 of
        // A B C D with X sets slot 1 and erases slot 2, giving A X D.
        const auto at = static_cast<std::size_t>(startChildIndex + n);
        items.erase(at, at + static_cast<std::size_t>(replacing - n));
        freshenParentAndChildIndexes(startChildIndex);
    } else {
        for (int j = 0; j < replacing; ++j)
            items.set(static_cast<std::size_t>(startChildIndex + j),
                      newChildren[static_cast<std::size_t>(j)].get());
        // The first new children fill the old slots and the rest go in behind them. Replacing 1 to
        // 2 of A B C D with X Y Z sets slots 1 and 2 and inserts Z at 3, giving A X Y Z D.
        items.insert(static_cast<std::size_t>(startChildIndex + replacing), newChildren.data() + replacing,
                     newChildren.data() + newChildren.size());
        freshenParentAndChildIndexes(startChildIndex);
    }
}

std::u16string TAntlrBaseTree::toStringTree() const {
    // A leaf is written as its bare text. A node "+" over the leaves 1 and 2 gives "(+ 1 2)", and
    // a nil node over the same leaves gives "1 2" without brackets.
    if (!children_ || children_->empty()) return toString();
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

TAntlrCommonTree::TAntlrCommonTree(const TAntlrCommonTree& node)
    : TAntlrBaseTree(), startIndex_(node.startIndex_), stopIndex_(node.stopIndex_), token_(node.token_) {
    // The copy counts on the token for itself. When it is made in an arena, settleToken gives that
    // count back.
    if (token_) token_->incRef();
}

void TAntlrCommonTree::settleToken() {
    if (!token_) return;
    // The arena secures the token before the node's own count goes; in the other order the token
    // could be freed here. The node must already know its arena, which create sets before this
    // call.
    arena()->keepToken(token_);
    token_->decRef();
}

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
    // A start index of -1 means unset, and the node then spans just its own token.
    if (startIndex_ == -1 && token_) return token_->getTokenIndex();
    return startIndex_;
}

int TAntlrCommonTree::getTokenStopIndex() const {
    if (stopIndex_ == -1 && token_) return token_->getTokenIndex();
    return stopIndex_;
}

Ref<ITree> TAntlrCommonTree::dupNode() const {
    if (arena()) return arena()->make<TAntlrCommonTree>(*this);
    return make<TAntlrCommonTree>(*this);
}

TAntlrCommonTree::~TAntlrCommonTree() {
    // In an arena settleToken already gave up the node's count, so releasing the token here would
    // take one too many.
    if (token_ && !arena()) token_->decRef();
    if (TTreeAnchor* anchor = parentAnchor()) anchor->decRef();
}

Ref<ITree> TAntlrCommonTree::getParent() const {
    if (TTreeAnchor* anchor = parentAnchor()) return Ref<ITree>(anchor->target);
    // An untagged link was stored from an ITree pointer and is cast back to that same type; zero
    // gives a null reference.
    return Ref<ITree>(reinterpret_cast<ITree*>(parentLink_));
}

void TAntlrCommonTree::setParent(ITree* t) {
    std::uintptr_t link = 0;
    if (t && arena() && t->arena() == arena()) {
        link = reinterpret_cast<std::uintptr_t>(t);
    } else if (t) {
        if (arena()) arena()->noteNodeTeardown(); // the link counts on the anchor
        TTreeAnchor* anchor = t->anchor().get();
        anchor->incRef();
        // The anchor's alignment leaves the lowest bit of its address free, so it can serve as the
        // tag that parentAnchor tests and masks off.
        link = reinterpret_cast<std::uintptr_t>(anchor) | 1;
    }
    // The old anchor goes only after the new one is counted, since both are the same object when a
    // node gets its present parent again.
    if (TTreeAnchor* old = parentAnchor()) old->decRef();
    parentLink_ = link;
}

void TAntlrCommonTree::setUnknownTokenBoundaries() {
    const int count = getChildCount();
    if (!getChildren()) {
        if ((startIndex_ < 0 || stopIndex_ < 0) && token_) startIndex_ = stopIndex_ = token_->getTokenIndex();
        return;
    }
    // Children are settled first, because the span of this node is read from theirs.
    for (int i = 0; i < count; ++i)
        if (auto* child = dynamic_cast<TAntlrCommonTree*>(getChild(i).get()))
            child->setUnknownTokenBoundaries();
    // If either end is unset, both are replaced. Children spanning 3 to 4 and 6 to 9 give this
    // node 3 to 9.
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
    // For a stop at the end of input, the stream's size is used as the bound in place of that
    // token's own index.
    if (stop && stop->GetType() == kEOF) j = tokens->size();
    return tokens->toString(i, j);
}

} // namespace recognizer
