// The result objects of generated rules: the rule's tree and, for parser
// rules, its first and last token; for tree-walker rules, its first node.
// Generated rules derive their own result classes from these.
#pragma once

#include "parser/runtime/pool.h"
#include "parser/runtime/tree.h"

namespace recognizer {

class TRuleReturnScope : public RefCounted {
public:
    // Every rule that runs makes one: they come from the token pool.
    static void* operator new(std::size_t size) { return PoolAllocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { PoolFree(p, size); }

    const TRuleReturnScope* getObject() const { return this; }
    virtual Ref<ITree> getTree() const { return fTree; }
    virtual void setTree(Ref<ITree> tree) { fTree = std::move(tree); }
    // Hands the tree over to a caller that is its only user from now on.
    Ref<ITree> takeTree() { return std::move(fTree); }
    // Rules build no templates here.
    virtual Ref<IInterface> getTemplate() const { return nullptr; }

protected:
    Ref<ITree> fTree;
};

class TParserRuleReturnScope : public TRuleReturnScope {
public:
    const Ref<IToken>& GetStart() const { return FStart; }
    void SetStart(Ref<IToken> start) { FStart = std::move(start); }
    const Ref<IToken>& GetStop() const { return FStop; }
    void SetStop(Ref<IToken> stop) { FStop = std::move(stop); }

protected:
    Ref<IToken> FStart;
    Ref<IToken> FStop;
};

class TTreeRuleReturnScope : public TRuleReturnScope {
public:
    const Ref<ITree>& GetStart() const { return FStart; }
    void SetStart(Ref<ITree> start) { FStart = std::move(start); }

protected:
    Ref<ITree> FStart;
};

} // namespace recognizer
