/*
 * Builds and edits trees for parsers on top of ITree, in two layers. The base adaptor decides how
 * nodes are copied, joined under a root and collapsed after a rule, and turns tokens into nodes
 * through the virtual createToken and CreateWithToken. The common adaptor supplies the token
 * creation and the bookkeeping of parents, child indexes and token spans. Most operations accept a
 * null tree and then do nothing or return null, so a rule that produced no tree needs no special
 * case in its caller.
 */
#include "parser/runtime/treeadaptor.h"

#include "parser/runtime/errors.h"

#include <cstdint>

namespace recognizer {

// ---------------------------------------------------------------------------
// TAntlrBaseTreeAdaptor

Ref<ITree> TAntlrBaseTreeAdaptor::dupTree(const Ref<ITree>& tree, const Ref<ITree>& parent) {
    // A null tree ends the recursion here, so callers may pass an absent subtree.
    if (!tree) return nullptr;
    Ref<ITree> copy = dupNode(tree);
    // The copy keeps the original's position among its siblings, and the caller chooses its
    // parent.
    setChildIndex(copy, getChildIndex(tree));
    setParent(copy, parent);
    const int n = getChildCount(tree);
    for (int i = 0; i < n; ++i) {
        Ref<ITree> child = getChild(tree, i);
        // Depth-first: each child's subtree is complete before it is attached, and going from 0
        // upwards keeps the sibling order.
        addChild(copy, dupTree(child, tree));
    }
    return copy;
}

Ref<ITree> TAntlrBaseTreeAdaptor::errorNode(const Ref<ITokenStream>& input, const Ref<IToken>& start,
                                            const Ref<IToken>& stop, const ERecognitionException* e) {
    // Uses the same arena choice as CreateWithToken in the common adaptor, so error nodes live
    // where ordinary nodes do.
    if (arena_) return arena_->make<TAntlrCommonErrorNode>(input, start, stop, e);
    return make<TAntlrCommonErrorNode>(input, start, stop, e);
}

void TAntlrBaseTreeAdaptor::addChild(const Ref<ITree>& t, const Ref<ITree>& child) {
    // Skipping a null child lets the null that rulePostProcessing returns for an empty rule be
    // added without a check.
    if (t && child) t->addChild(child);
}

Ref<ITree> TAntlrBaseTreeAdaptor::becomeRoot(const Ref<ITree>& newRoot, const Ref<ITree>& oldRoot) {
    // With nothing collected yet, newRoot is returned as it is, even when it is nil.
    if (!oldRoot) return newRoot;
    Ref<ITree> root = newRoot;
    if (root && root->isNil()) {
        const int n = root->getChildCount();
        // A nil wrapper around one node stands for that node: nil(PLUS) over x makes PLUS the root
        // of x. An empty nil stays the root itself, and two or more children throw because no
        // single root can be picked.
        if (n == 1)
            root = root->getChild(0);
        else if (n > 1)
            throw Exception(u"more than one node as root (TODO: make exception hierarchy)");
    }
    if (root) root->addChild(oldRoot);
    return root;
}

Ref<ITree> TAntlrBaseTreeAdaptor::rulePostProcessing(const Ref<ITree>& root) {
    if (root && root->isNil()) {
        const int n = root->getChildCount();
        // A rule that matched nothing yields null instead of an empty nil node.
        if (n == 0) return nullptr;
        if (n == 1) {
            Ref<ITree> child = root->getChild(0);
            // The child becomes a root of its own, so its links to the nil wrapper must go.
            // TAntlrTreeIterator climbs through parents until it meets null, and a leftover link
            // would lead it beyond this node. Example: nil(A) returns A with no parent and index
            // -1, while nil(A, B) is returned unchanged.
            child->setParent(nullptr);
            child->setChildIndex(-1);
            return child;
        }
    }
    return root;
}

int TAntlrBaseTreeAdaptor::getUniqueID(const Ref<ITree>& node) {
    // The id comes from the node's address, so it holds only while the node is alive. Address
    // 0x1000 gives 512.
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(node.get()) >> 3);
}

Ref<ITree> TAntlrBaseTreeAdaptor::becomeRoot(const Ref<IToken>& newRoot, const Ref<ITree>& oldRoot) {
    return becomeRoot(CreateWithToken(newRoot), oldRoot);
}

Ref<ITree> TAntlrBaseTreeAdaptor::CreateWithToken(int tokenType, const Ref<IToken>& fromToken) {
    // The new type goes on the token made from fromToken. The common adaptor accepts a null
    // fromToken here and starts from a token of invalid type, which the next step overwrites.
    Ref<IToken> token = createToken(fromToken);
    token->setType(tokenType);
    return CreateWithToken(token);
}

Ref<ITree> TAntlrBaseTreeAdaptor::CreateWithToken(int tokenType, const Ref<IToken>& fromToken,
                                                  const std::u16string& text) {
    Ref<IToken> token = createToken(fromToken);
    token->setType(tokenType);
    token->SetText(text);
    return CreateWithToken(token);
}

Ref<ITree> TAntlrBaseTreeAdaptor::CreateWithToken(int tokenType, const std::u16string& text) {
    return CreateWithToken(createToken(tokenType, text));
}

void TAntlrBaseTreeAdaptor::SetType(const Ref<ITree>&, int) {
    // The common adaptor does not override this or SetText, so calling either on it throws too.
    throw Exception(u"don't know enough about Tree node");
}

void TAntlrBaseTreeAdaptor::SetText(const Ref<ITree>&, const std::u16string&) {
    throw Exception(u"don't know enough about Tree node");
}

void TAntlrBaseTreeAdaptor::setChild(const Ref<ITree>& t, int i, const Ref<ITree>& child) {
    if (t) t->setChild(i, child);
}

Ref<ITree> TAntlrBaseTreeAdaptor::deleteChild(const Ref<ITree>& t, int i) {
    return t ? t->deleteChild(i) : nullptr;
}

// ---------------------------------------------------------------------------
// TAntlrCommonTreeAdaptor

Ref<IToken> TAntlrCommonTreeAdaptor::getToken(const Ref<ITree>& t) {
    // The cast fails for a null tree as well as for other node classes, and both cases return
    // null.
    if (auto* common = dynamic_cast<TAntlrCommonTree*>(t.get())) return common->getToken();
    return nullptr;
}

void TAntlrCommonTreeAdaptor::setTokenBoundaries(const Ref<ITree>& t, const Ref<IToken>& startToken,
                                                 const Ref<IToken>& stopToken) {
    if (!t) return;
    // A missing token counts as index 0. A rule that ran from token 4 to token 9 stamps its tree
    // with 4 and 9.
    t->setTokenStartIndex(startToken ? startToken->getTokenIndex() : 0);
    t->setTokenStopIndex(stopToken ? stopToken->getTokenIndex() : 0);
}

Ref<IToken> TAntlrCommonTreeAdaptor::createToken(int tokenType, const std::u16string& text) {
    return TAntlrCommonToken::CreateWithText(tokenType, text);
}

Ref<IToken> TAntlrCommonTreeAdaptor::createToken(const Ref<IToken>& fromToken) {
    // Callers set the type on the result without checking it, so a null source must still yield a
    // token.
    if (!fromToken) return TAntlrCommonToken::Create(kInvalidTokenType);
    return TAntlrCommonToken::CreateWithToken(*fromToken);
}

void TAntlrCommonTreeAdaptor::setParent(const Ref<ITree>& t, const Ref<ITree>& parent) {
    if (t) t->setParent(parent.get());
}

void TAntlrCommonTreeAdaptor::setChildIndex(const Ref<ITree>& t, int index) {
    if (t) t->setChildIndex(index);
}

void TAntlrCommonTreeAdaptor::replaceChildren(const Ref<ITree>& parent, int startChildIndex,
                                              int stopChildIndex, const Ref<ITree>& t) {
    if (parent) parent->replaceChildren(startChildIndex, stopChildIndex, t);
}

} // namespace recognizer
