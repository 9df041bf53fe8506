// Syntax trees: the node interface ITree, the node classes TAntlrBaseTree,
// TAntlrCommonTree and TAntlrCommonErrorNode, and TTreeArena, which keeps the
// nodes of one parse.
//
// A node holds one token (a nil node holds none and stands for a flat list of
// its children). Nodes are counted objects: a node holds counted references to
// its children through a children list, a list that two nodes may share (adding
// a flat list to a childless node takes over the list object itself). The link
// from a child to its parent does not keep the parent alive; it is a weak link
// that reads as none once the parent is gone, so a subtree held longer than its
// root never points at a freed node.
//
// Nodes and lists made in an arena count nothing of their own: a reference to
// any of them keeps the whole arena, and the arena frees them all at once. The
// links between the objects of one arena are plain pointers (a parent in the
// same arena cannot go before its child); a link to an object outside the
// arena counts on that object as above. A node of an arena does not count on
// its token either: the arena keeps the token stream the parse read, whose
// tokens then live as long as the arena, and holds any other token once. So a
// usual parse's nodes hold nothing that must be let go one by one, and the
// arena frees them without visiting them.
#pragma once

#include "parser/runtime/exceptions.h"
#include "parser/runtime/refcount.h"
#include "parser/runtime/streams.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace recognizer {

class ITree;
class TTreeArena;
class TAntlrCommonTree;

// Memory for containers of arena objects: from the arena, given back with it;
// with no arena, from the heap.
template <class T> class TArenaAllocator {
public:
    using value_type = T;
    explicit TArenaAllocator(TTreeArena* arena = nullptr) noexcept : arena(arena) {}
    template <class U> TArenaAllocator(const TArenaAllocator<U>& other) noexcept : arena(other.arena) {}
    T* allocate(std::size_t n);
    void deallocate(T* p, std::size_t n) noexcept {
        if (!arena) std::allocator<T>().deallocate(p, n);
    }
    template <class U> bool operator==(const TArenaAllocator<U>& other) const noexcept {
        return arena == other.arena;
    }

    TTreeArena* arena;
};

// The items of a children list: up to two inside the list itself (most nodes
// have one or two children), more in memory of the list's arena, or of the
// heap without one.
class TChildItems {
public:
    explicit TChildItems(TTreeArena* arena = nullptr) noexcept : arena_(arena) {}
    TChildItems(const TChildItems&) = delete;
    TChildItems& operator=(const TChildItems&) = delete;
    ~TChildItems() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    ITree* operator[](std::size_t i) const { return data_[i]; }
    ITree*& operator[](std::size_t i) { return data_[i]; }
    ITree* const* begin() const { return data_; }
    ITree* const* end() const { return data_ + size_; }
    void push_back(ITree* t) {
        if (size_ == capacity_) reserve(std::size_t{capacity_} * 2);
        data_[size_++] = t;
    }
    void reserve(std::size_t n);
    void insert(std::size_t at, ITree* const* first, ITree* const* last);
    void erase(std::size_t first, std::size_t last);
    void clear() { size_ = 0; }

private:
    static constexpr std::uint32_t kInline = 2;
    void release() noexcept;

    ITree** data_ = inline_;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = kInline;
    ITree* inline_[kInline] = {};
    TTreeArena* arena_;
};

// The ordered children of a node; shared by identity between nodes. The list
// holds its items; change it only through its members.
class TChildList : public RefCounted {
    // First, so that it fits beside the count.
    std::uint32_t held_ = 0; // the items that the list counts on

public:
    explicit TChildList(TTreeArena* arena = nullptr) : items(arena) {}
    TChildList(const TChildList&) = delete;
    TChildList& operator=(const TChildList&) = delete;
    ~TChildList() override;

    // References to a list of an arena count on the arena directly.
    void incRef() const noexcept;
    void decRef() const noexcept;

    std::size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    ITree* operator[](std::size_t i) const { return items[i]; }
    void push_back(ITree* t) {
        items.push_back(t);
        hold(t);
    }
    void set(std::size_t i, ITree* t);
    void erase(std::size_t first, std::size_t last);
    void insert(std::size_t at, const Ref<ITree>* first, const Ref<ITree>* last);
    // Gives up the items, each with the reference the list held on it.
    std::vector<Ref<ITree>> takeHeldItems();
    // Lets every item go.
    void clear();
    TTreeArena* arena() const { return arena_; }

    TChildItems items;

protected:
    void ownerIncRef() const noexcept override;
    void ownerDecRef() const noexcept override;

private:
    friend class TTreeArena;
    // Counts on an item outside the list's arena; items of the arena count nothing.
    void hold(ITree* t) noexcept;
    void holdForeign(ITree* t) noexcept;
    void drop(ITree* t) noexcept;

    TTreeArena* arena_ = nullptr;
};

// The target of weak parent links: cleared when its node goes.
class TTreeAnchor : public RefCounted {
public:
    ITree* target = nullptr;
};

class ITree : public RefCounted {
protected:
    // The index among its parent's children, for the node classes that keep
    // one; first, so that it fits beside the count.
    int childIndex_ = -1;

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

    // References to a node of an arena count on the arena directly.
    void incRef() const noexcept;
    void decRef() const noexcept;

    // The anchor that weak links to this node hold.
    const Ref<TTreeAnchor>& anchor() const;
    // The arena that keeps the node; none for a node of its own.
    TTreeArena* arena() const { return arena_; }

protected:
    // Cuts the weak links to this node; run first when a node goes.
    void clearAnchor() const noexcept;
    void ownerIncRef() const noexcept override;
    void ownerDecRef() const noexcept override;
    // Lets go of what the node holds in other nodes, before its arena frees it.
    virtual void releaseLinks() noexcept {}

private:
    friend class TTreeArena;
    mutable Ref<TTreeAnchor> anchor_;
    TTreeArena* arena_ = nullptr;
};

// The memory of the nodes and children lists of one parse. Objects made here
// live until the last reference to the arena or to any of its objects goes;
// then all of them go at once.
class TTreeArena : public RefCounted {
public:
    TTreeArena() = default;
    TTreeArena(const TTreeArena&) = delete;
    TTreeArena& operator=(const TTreeArena&) = delete;
    ~TTreeArena() override;

    template <class T, class... Args> T* create(Args&&... args) {
        T* object = new (allocate(sizeof(T))) T(std::forward<Args>(args)...);
        if constexpr (std::is_base_of_v<TChildList, T>) {
            lists_.push(*this, object);
        } else {
            nodes_.push(*this, object);
            // Other node classes may hold what must be let go.
            if constexpr (!std::is_same_v<T, TAntlrCommonTree>) nodesNeedTeardown_ = true;
        }
        object->arena_ = this;
        object->setOwned();
        if constexpr (std::is_base_of_v<TAntlrCommonTree, T>) object->settleToken();
        return object;
    }
    template <class T, class... Args> Ref<T> make(Args&&... args) {
        return Ref<T>(create<T>(std::forward<Args>(args)...));
    }
    // The bytes of the blocks the arena has taken.
    std::size_t heldBytes() const { return heldBytes_; }
    // Notes that an object of the arena counts on an object outside it: the
    // arena's teardown then lets those links go first.
    void noteForeignLink() noexcept { foreignLinks_ = true; }
    bool hasForeignLinks() const noexcept { return foreignLinks_; }
    // Notes that a node of the arena holds something that its destructor lets
    // go (an anchor, a counted parent link): the teardown then visits the nodes.
    void noteNodeTeardown() noexcept { nodesNeedTeardown_ = true; }
    // The tokens of that stream, those it holds now and later, live as long as
    // the arena: nodes made over them count on nothing.
    void keepStream(Ref<TAntlrCommonTokenStream> stream);
    // Keeps a node's token alive for the arena's life, unless the kept stream
    // or an earlier call does already.
    void keepToken(IToken* token);
    // Memory that goes with the arena.
    void* allocate(std::size_t size) {
        size = (size + kAlign - 1) & ~(kAlign - 1);
        if (static_cast<std::size_t>(end_ - next_) < size) newBlock(size);
        void* p = next_;
        next_ += size;
        return p;
    }

private:
    static constexpr std::size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    static constexpr int kMaxTypeSlot = 4096;
    void newBlock(std::size_t size);

    struct TBlock {
        std::byte* memory;
        std::size_t bytes;
    };
    std::vector<TBlock> blocks_; // up to a slab's size from the heap, then the pool's slabs
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::size_t blockBytes_ = 4096; // the next block's size; doubles up to a slab
    std::size_t heldBytes_ = 0;
    // The objects made here, in the order they were made, recorded in chunks
    // of the arena's own memory.
    template <class T> class TLog {
    public:
        void push(TTreeArena& arena, T* object) {
            if (!last_ || last_->count == kChunkItems) {
                auto* chunk = new (arena.allocate(sizeof(TChunk))) TChunk;
                (last_ ? last_->next : first_) = chunk;
                last_ = chunk;
            }
            last_->items[last_->count++] = object;
        }
        template <class F> void forEach(F f) const {
            for (const TChunk* c = first_; c; c = c->next)
                for (std::size_t i = 0; i < c->count; ++i)
                    f(c->items[i]);
        }

    private:
        static constexpr std::size_t kChunkItems = 254;
        struct TChunk {
            TChunk* next = nullptr;
            std::size_t count = 0;
            T* items[kChunkItems];
        };
        TChunk* first_ = nullptr;
        TChunk* last_ = nullptr;
    };
    TLog<ITree> nodes_;
    TLog<TChildList> lists_;
    bool foreignLinks_ = false;
    bool nodesNeedTeardown_ = false;
    Ref<TAntlrCommonTokenStream> stream_;
    std::vector<Ref<IToken>> tokens_;        // tokens kept one by one
    std::vector<const IToken*> tokenOfType_; // the last of them of each type
};

inline void ITree::incRef() const noexcept {
    if (arena_)
        arena_->incRef();
    else
        RefCounted::incRef();
}

inline void ITree::decRef() const noexcept {
    if (arena_)
        arena_->decRef();
    else
        RefCounted::decRef();
}

inline void TChildList::hold(ITree* t) noexcept {
    if (t && (!arena_ || t->arena() != arena_)) holdForeign(t);
}

inline void TChildList::incRef() const noexcept {
    if (arena_)
        arena_->incRef();
    else
        RefCounted::incRef();
}

inline void TChildList::decRef() const noexcept {
    if (arena_)
        arena_->decRef();
    else
        RefCounted::decRef();
}

template <class T> T* TArenaAllocator<T>::allocate(std::size_t n) {
    if (arena) return static_cast<T*>(arena->allocate(n * sizeof(T)));
    return std::allocator<T>().allocate(n);
}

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
    Ref<TChildList> getChildren() const override { return Ref<TChildList>(children_); }
    std::u16string toStringTree() const override;
    bool hasAncestor(int ttype) const override { return static_cast<bool>(getAncestor(ttype)); }
    Ref<ITree> getAncestor(int ttype) const override;
    std::vector<Ref<ITree>> getAncestors() const override;

private:
    void releaseLinks() noexcept override { setChildren(nullptr); }
    void takeChildrenForRelease(std::vector<Ref<ITree>>& pending);
    TChildList& childrenForWrite();
    // Makes the list this node's children, holding it, and lets the old one go.
    void setChildren(TChildList* list);

    TChildList* children_ = nullptr; // held unless it lives in the node's arena
};

class TAntlrCommonTree : public TAntlrBaseTree {
public:
    TAntlrCommonTree() = default;
    explicit TAntlrCommonTree(Ref<IToken> token) : token_(token.detach()) {} // CreateWithToken
    // CreateWithTree: the token and the token span; no children, no parent.
    explicit TAntlrCommonTree(const TAntlrCommonTree& node);
    ~TAntlrCommonTree() override;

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
    Ref<IToken> getToken() const { return Ref<IToken>(token_); }
    // Fills spans that were never set from the token or, above, from the children.
    void setUnknownTokenBoundaries();

private:
    friend class TTreeArena;
    // Made in an arena: the arena keeps the token from now on.
    void settleToken();

    int startIndex_ = -1;
    int stopIndex_ = -1;
    IToken* token_ = nullptr; // counted unless the node lives in an arena
    // The parent: one in the node's own arena directly; any other through
    // its anchor, which the link counts on and which reads as none once the
    // parent is gone (weak). An anchor is tagged in the lowest bit.
    std::uintptr_t parentLink_ = 0;
    TTreeAnchor* parentAnchor() const {
        return parentLink_ & 1 ? reinterpret_cast<TTreeAnchor*>(parentLink_ & ~std::uintptr_t{1}) : nullptr;
    }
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
