// Syntax trees and the common tree adaptor.
#include "parser/runtime/errors.h"
#include "parser/runtime/treeadaptor.h"
#include "toy.h"

#include <gtest/gtest.h>

using namespace recognizer;

namespace {

std::string s8(const std::u16string& s) {
    return Utf16ToUtf8(s);
}

// Builds trees through the adaptor. Token indexes follow the order in which nodes are made, and
// children passed to node() are made before their parent, so they get the lower indexes.
struct Fixture {
    Ref<TAntlrCommonTreeAdaptor> adaptor = make<TAntlrCommonTreeAdaptor>();
    int nextIndex = 0;

    // A node over a token of type 4 with the text, a token index and line 1.
    Ref<ITree> leaf(const std::u16string& text, int type = 4) {
        auto t = TAntlrCommonToken::CreateWithText(type, text);
        t->setTokenIndex(nextIndex++);
        t->setLine(1);
        // nextIndex has already been raised above, so the first leaf has token index 0 and
        // position 2, the second index 1 and position 4.
        t->setCharPositionInLine(nextIndex * 2);
        return adaptor->CreateWithToken(Ref<IToken>(t));
    }
    Ref<ITree> node(const std::u16string& text, std::initializer_list<Ref<ITree>> children) {
        auto n = leaf(text);
        for (const auto& c : children)
            n->addChild(c);
        return n;
    }
    // A nil node has no token and serves as a flat list; adding it to another node passes on its
    // children, not the node itself.
    Ref<ITree> nil(std::initializer_list<Ref<ITree>> children = {}) {
        auto n = adaptor->null();
        for (const auto& c : children)
            n->addChild(c);
        return n;
    }
};

// Gives each child's stored index, then p if its parent link points to t and ? if not. Three
// correct children give "0p 1p 2p ", so a stale index or link left by a list change shows up in
// the string.
std::string indexes(const Ref<ITree>& t) {
    std::string out;
    for (int i = 0; i < t->getChildCount(); ++i) {
        auto c = t->getChild(i);
        out += std::to_string(c->getChildIndex());
        out += c->getParent().get() == t.get() ? "p " : "? ";
    }
    return out;
}

TEST(Tree, ToStringTree) {
    Fixture f;
    EXPECT_EQ(s8(f.node(u"A", {f.leaf(u"B"), f.leaf(u"C")})->toStringTree()), "(A B C)");
    EXPECT_EQ(s8(f.node(u"A", {f.node(u"B", {f.leaf(u"C")}), f.leaf(u"D")})->toStringTree()), "(A (B C) D)");
    // A nil root prints its children without brackets or a name of its own; with no children it
    // prints as nil.
    EXPECT_EQ(s8(f.nil({f.leaf(u"B"), f.leaf(u"C")})->toStringTree()), "B C");
    EXPECT_EQ(s8(f.leaf(u"x")->toStringTree()), "x");
    EXPECT_EQ(s8(f.nil()->toStringTree()), "nil");
    EXPECT_EQ(s8(f.leaf(u"", 0)->toString()), "<errornode>") << "a node of type 0";
}

TEST(Tree, AddingAFlatListToAChildlessNodeSharesTheList) {
    Fixture f;
    auto list = f.nil({f.leaf(u"B"), f.leaf(u"C")});
    auto a = f.leaf(u"A");
    // a has no list yet, so it takes over the list object of the nil node, and B and C get a as
    // their parent.
    a->addChild(list);
    EXPECT_EQ(a->getChildren().get(), list->getChildren().get()) << "one list object for both";
    EXPECT_EQ(indexes(a), "0p 1p ");
    EXPECT_EQ(s8(a->toStringTree()), "(A B C)");

    // Adding the list to a node that has children splices its children in.
    auto z = f.node(u"Z", {f.leaf(u"Y")});
    z->addChild(list);
    EXPECT_EQ(s8(z->toStringTree()), "(Z Y B C)");
    EXPECT_NE(z->getChildren().get(), list->getChildren().get());
    // B and C are now in both list objects, but a node has one parent link and one index. Both
    // were rewritten for z, so B has index 1 here, although it comes first in the list of a.
    EXPECT_EQ(indexes(z), "0p 1p 2p ");

    // a still shares its list object with the nil node, so this call would append the list to
    // itself; it is refused instead.
    try {
        a->addChild(list);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(s8(e.Message()), "attempt to add child list to itself");
    }
}

TEST(Tree, AddingNothing) {
    Fixture f;
    auto a = f.node(u"A", {f.leaf(u"B")});
    // An empty nil node and a null reference both leave the child list as it was.
    a->addChild(f.nil());
    a->addChild(nullptr);
    EXPECT_EQ(a->getChildCount(), 1);
    auto empty = f.leaf(u"E");
    empty->addChild(f.nil());
    EXPECT_FALSE(empty->getChildren()) << "an empty flat list adds no list";
}

TEST(Tree, BecomeRoot) {
    Fixture f;
    auto x = f.leaf(u"X");
    auto o = f.node(u"O", {f.leaf(u"P")});
    // A nil node with a single child stands for that child, so x itself becomes the root and the
    // old root o goes below it.
    auto root = f.adaptor->becomeRoot(f.nil({x}), o);
    EXPECT_EQ(root.get(), x.get());
    EXPECT_EQ(s8(root->toStringTree()), "(X (O P))");

    // Without an old root the new one comes back unchanged, even if it is an empty nil node.
    auto lonelyNil = f.nil();
    EXPECT_EQ(f.adaptor->becomeRoot(lonelyNil, Ref<ITree>()).get(), lonelyNil.get());
    auto n = f.leaf(u"N");
    EXPECT_EQ(f.adaptor->becomeRoot(n, Ref<ITree>()).get(), n.get());

    // A flat old root contributes its children.
    auto r = f.adaptor->becomeRoot(f.leaf(u"R"), f.nil({f.leaf(u"a"), f.leaf(u"b")}));
    EXPECT_EQ(s8(r->toStringTree()), "(R a b)");

    // Two children leave no single node that could serve as the root.
    try {
        f.adaptor->becomeRoot(f.nil({f.leaf(u"1"), f.leaf(u"2")}), o);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(s8(e.Message()), "more than one node as root (TODO: make exception hierarchy)");
    }

    // Given a token, becomeRoot makes the node for it first and then puts the old root below it.
    auto token = TAntlrCommonToken::CreateWithText(9, u"T");
    EXPECT_EQ(s8(f.adaptor->becomeRoot(Ref<IToken>(token), f.leaf(u"c"))->toStringTree()), "(T c)");
}

// A finished rule's tree is reduced to its simplest form: an empty nil node becomes null, one with
// a single child becomes that child, and one with several children stays. A real node or null
// comes back as it is.
TEST(Tree, RulePostProcessing) {
    Fixture f;
    auto child = f.leaf(u"C");
    auto one = f.nil({child});
    auto result = f.adaptor->rulePostProcessing(one);
    EXPECT_EQ(result.get(), child.get());
    // The child is detached from the nil node, with no parent and index -1, so it can be placed
    // elsewhere without leftovers of its old place.
    EXPECT_FALSE(result->getParent());
    EXPECT_EQ(result->getChildIndex(), -1);
    EXPECT_FALSE(f.adaptor->rulePostProcessing(f.nil()));
    auto two = f.nil({f.leaf(u"a"), f.leaf(u"b")});
    EXPECT_EQ(f.adaptor->rulePostProcessing(two).get(), two.get());
    auto real = f.leaf(u"r");
    EXPECT_EQ(f.adaptor->rulePostProcessing(real).get(), real.get());
    EXPECT_FALSE(f.adaptor->rulePostProcessing(nullptr));
}

TEST(Tree, ReplaceChildren) {
    Fixture f;
    auto t = f.node(u"R", {f.leaf(u"A"), f.leaf(u"B"), f.leaf(u"C")});
    // Start and stop are inclusive, so 1 to 1 replaces B alone. Two nodes take its place, and C
    // moves from index 2 to 3.
    t->replaceChildren(1, 1, f.nil({f.leaf(u"X"), f.leaf(u"Y")}));
    EXPECT_EQ(s8(t->toStringTree()), "(R A X Y C)");
    EXPECT_EQ(indexes(t), "0p 1p 2p 3p ");
    // Three children, A, X and Y, give way to one, so the list shrinks and the index of C falls
    // from 3 to 1.
    t->replaceChildren(0, 2, f.leaf(u"D"));
    EXPECT_EQ(s8(t->toStringTree()), "(R D C)");
    EXPECT_EQ(indexes(t), "0p 1p ");
    // As many nodes come in as go out, so the list keeps its length and the new nodes take the
    // indexes 0 and 1.
    t->replaceChildren(0, 1, f.nil({f.leaf(u"E"), f.leaf(u"F")}));
    EXPECT_EQ(s8(t->toStringTree()), "(R E F)");
    EXPECT_EQ(indexes(t), "0p 1p ");

    try {
        // With no list at all there is nothing to replace, so even the range 0 to 0 is refused.
        f.leaf(u"childless")->replaceChildren(0, 0, f.leaf(u"x"));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(s8(e.Message()), "indexes invalid; no children in list");
    }
    // t has two children here, so the valid positions are 0 and 1.
    EXPECT_THROW(t->replaceChildren(1, 5, f.leaf(u"x")), Exception) << "positions outside the list";
    EXPECT_THROW(t->replaceChildren(-1, 0, f.leaf(u"x")), Exception);
}

TEST(Tree, SetAndDeleteChild) {
    Fixture f;
    auto t = f.node(u"R", {f.leaf(u"A"), f.leaf(u"B"), f.leaf(u"C")});
    auto b = t->getChild(1);
    // Deleting closes the gap: C moves from index 2 to 1 and its stored index is updated.
    auto removed = t->deleteChild(1);
    EXPECT_EQ(removed.get(), b.get());
    EXPECT_EQ(s8(t->toStringTree()), "(R A C)");
    EXPECT_EQ(indexes(t), "0p 1p ");
    EXPECT_EQ(removed->getParent().get(), t.get()) << "the removed child keeps its parent link";
    // Deleting from a childless node gives null, while a position outside an existing list throws.
    EXPECT_FALSE(f.leaf(u"x")->deleteChild(0));
    EXPECT_THROW(t->deleteChild(7), Exception);

    t->setChild(0, f.leaf(u"Z"));
    EXPECT_EQ(s8(t->toStringTree()), "(R Z C)");
    EXPECT_EQ(indexes(t), "0p 1p ");
    // Null is ignored, so setChild cannot be used to empty a position; deleteChild does that.
    t->setChild(0, nullptr);
    EXPECT_EQ(s8(t->toStringTree()), "(R Z C)");
    try {
        // A nil node stands for a list, which cannot fill a single position; replaceChildren is
        // the call that accepts one.
        t->setChild(0, f.nil({f.leaf(u"q")}));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(s8(e.Message()), "Can not set single child to a list");
    }
    EXPECT_THROW(t->setChild(9, f.leaf(u"q")), Exception);
    // Z and C both have type 4, and the first match wins.
    EXPECT_EQ(s8(static_cast<TAntlrBaseTree*>(t.get())->getFirstChildWithType(4)->getText()), "Z");
}

TEST(Tree, TokenSpansAndPositions) {
    Fixture f;
    auto n = f.leaf(u"x");
    EXPECT_EQ(n->getTokenStartIndex(), 0) << "the token's index while no span is set";
    EXPECT_EQ(n->getTokenStopIndex(), 0);
    auto start = TAntlrCommonToken::Create(4);
    start->setTokenIndex(3);
    // Setting the boundaries replaces the fallback to the node's own token: the start becomes 3,
    // and the stop becomes 0 because no token was given for it.
    f.adaptor->setTokenBoundaries(n, Ref<IToken>(start), Ref<IToken>());
    EXPECT_EQ(n->getTokenStartIndex(), 3);
    EXPECT_EQ(n->getTokenStopIndex(), 0) << "a missing stop token gives 0";
    EXPECT_EQ(f.adaptor->getTokenStartIndex(nullptr), -1);

    auto imaginary = f.adaptor->CreateWithToken(150, u"EXPR_DEF");
    EXPECT_EQ(s8(imaginary->getText()), "EXPR_DEF");
    EXPECT_EQ(imaginary->getLine(), 0);
    EXPECT_EQ(imaginary->getCharPositionInLine(), 0);
    EXPECT_EQ(imaginary->getTokenStartIndex(), -1);
    auto child = f.leaf(u"c");
    imaginary->addChild(child);
    EXPECT_EQ(imaginary->getLine(), 1) << "the first child's line";
    EXPECT_EQ(imaginary->getCharPositionInLine(), child->getCharPositionInLine());

    auto from = ref_cast<TAntlrCommonTree>(f.leaf(u"select"));
    // The new node gets a copy of the token with type 160, keeping text and line. Changing the
    // original would also change the node from, which still uses it.
    auto retyped = f.adaptor->CreateWithToken(160, from->getToken());
    EXPECT_EQ(retyped->getType(), 160);
    EXPECT_EQ(s8(retyped->getText()), "select");
    EXPECT_EQ(retyped->getLine(), 1);
    EXPECT_EQ(from->getType(), 4) << "the copy is retyped, not the token";
    EXPECT_EQ(s8(f.adaptor->CreateWithToken(161, from->getToken(), u"other")->getText()), "other");
}

TEST(Tree, UnknownTokenBoundariesComeFromTheChildren) {
    Fixture f;
    auto root = f.adaptor->CreateWithToken(150, u"ROOT");
    auto a = f.leaf(u"a");                 // token index 0
    auto b = f.node(u"b", {f.leaf(u"c")}); // c is made first: index 1; b: index 2
    root->addChild(a);
    root->addChild(b);
    // The children are settled before their parent: c takes its own index 1, b takes 1 from c
    // although its own token has 2, and the root then takes the start of its first child, 0, and
    // the stop of its last, 1.
    ref_cast<TAntlrCommonTree>(root)->setUnknownTokenBoundaries();
    EXPECT_EQ(root->getTokenStartIndex(), 0);
    EXPECT_EQ(b->getTokenStartIndex(), 1) << "b's unset span comes from its child, not its own token";
    EXPECT_EQ(b->getTokenStopIndex(), 1);
    EXPECT_EQ(root->getTokenStopIndex(), 1) << "the last child's stop";
}

TEST(Tree, Ancestors) {
    Fixture f;
    auto grandchild = f.leaf(u"g");
    auto parent = f.node(u"p", {grandchild});
    auto root = f.adaptor->CreateWithToken(150, u"ROOT");
    root->addChild(parent);
    EXPECT_TRUE(root->getAncestors().empty());
    // The chain runs from the root down and ends with the direct parent; the node itself is left
    // out.
    const auto chain = grandchild->getAncestors();
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].get(), root.get());
    EXPECT_EQ(chain[1].get(), parent.get());
    EXPECT_TRUE(grandchild->hasAncestor(150));
    // The search starts at the parent, so the grandchild's own type 4 does not count as a match.
    EXPECT_EQ(grandchild->getAncestor(4).get(), parent.get());
    EXPECT_FALSE(grandchild->hasAncestor(99));
}

TEST(Tree, ParentLinksNeverOutliveTheParent) {
    Fixture f;
    auto child = f.leaf(u"c");
    {
        // The parent owns its children, but the link back does not keep the parent alive. Once the
        // block ends, the child has to see no parent rather than a dead one.
        auto parent = f.node(u"p", {child});
        EXPECT_EQ(child->getParent().get(), parent.get());
    }
    EXPECT_FALSE(child->getParent()) << "the parent is gone";
    EXPECT_FALSE(child->hasAncestor(4));
}

TEST(Tree, DupTreeCopiesNodesAndSharesTokens) {
    Fixture f;
    auto tree = f.node(u"A", {f.node(u"B", {f.leaf(u"C")}), f.leaf(u"D")});
    auto copy = f.adaptor->dupTree(tree);
    EXPECT_EQ(s8(copy->toStringTree()), "(A (B C) D)");
    EXPECT_NE(copy.get(), tree.get());
    EXPECT_NE(copy->getChild(0).get(), tree->getChild(0).get());
    // Nodes are copied but tokens are shared, so a change to a token shows in both trees.
    EXPECT_EQ(ref_cast<TAntlrCommonTree>(copy)->getToken().get(),
              ref_cast<TAntlrCommonTree>(tree)->getToken().get());
    EXPECT_EQ(copy->getChild(0)->getParent().get(), copy.get());
    EXPECT_EQ(indexes(copy), "0p 1p ");
    EXPECT_FALSE(f.adaptor->dupTree(nullptr));
    // dupNode copies the one node without its children and leaves it unattached.
    auto alone = f.adaptor->dupNode(tree);
    EXPECT_EQ(alone->getChildCount(), 0);
    EXPECT_EQ(alone->getChildIndex(), -1);
}

TEST(Tree, ErrorNode) {
    // The blanks take buffer indexes too, so b is token 2 and c is token 4.
    auto tokens = toy::Tokens(u"a b c");
    // The look loads the buffer; get would find no tokens before it.
    tokens->LT(1);
    auto b = tokens->get(2);
    auto c = tokens->get(4);
    Ref<ITreeAdaptor> adaptor = make<TAntlrCommonTreeAdaptor>();
    EMismatchedTokenException e(toy::SEMI, tokens);
    auto covering = adaptor->errorNode(tokens, b, c, &e);
    // The text is the stream's text from the start token to the stop token, with the hidden blank
    // between them.
    EXPECT_EQ(s8(covering->getText()), "b c");
    EXPECT_EQ(s8(covering->toString()), "<errornode>");
    EXPECT_EQ(covering->getType(), 0);
    EXPECT_FALSE(covering->isNil());
    // The type check has to succeed first, because the trapped exception is a field of the error
    // node class and not of ITree.
    auto* error = dynamic_cast<TAntlrCommonErrorNode*>(covering.get());
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(error->trappedException);
    // The exception keeps its real type inside the node, so a later reader can still tell which
    // error it was.
    EXPECT_NE(dynamic_cast<EMismatchedTokenException*>(error->trappedException.get()), nullptr);

    EXPECT_EQ(s8(adaptor->errorNode(tokens, b, nullptr, nullptr)->getText()), "b")
        << "no stop: the start alone";
    EXPECT_EQ(s8(adaptor->errorNode(tokens, c, b, nullptr)->getText()), "c") << "stop left of start";
    tokens->consume();
    tokens->consume();
    tokens->consume();
    // After three consumes LT(1) is the EOF token; as a stop it means the rest of the buffer.
    EXPECT_EQ(s8(adaptor->errorNode(tokens, b, tokens->LT(1), nullptr)->getText()), "b c") << "up to the end";
    EXPECT_EQ(s8(adaptor->errorNode(tokens, nullptr, nullptr, nullptr)->getText()), "<unknown>");
}

TEST(Adaptor, ForwardsAndRefuses) {
    Fixture f;
    auto t = f.node(u"A", {f.leaf(u"B")});
    auto& a = *f.adaptor;
    // Queries on a null node give neutral values: 0, empty text or null.
    EXPECT_EQ(a.getType(nullptr), 0);
    EXPECT_EQ(s8(a.getText(nullptr)), "");
    EXPECT_EQ(a.getChildCount(nullptr), 0);
    EXPECT_FALSE(a.getChild(nullptr, 0));
    EXPECT_FALSE(a.getParent(nullptr));
    EXPECT_EQ(a.getChildIndex(nullptr), 0);
    EXPECT_FALSE(a.getToken(nullptr));
    // These four calls have no result to check; it is enough that they accept null and return.
    a.setParent(nullptr, t);
    a.setChildIndex(nullptr, 3);
    a.replaceChildren(nullptr, 0, 0, t);
    a.setTokenBoundaries(nullptr, nullptr, nullptr);
    EXPECT_TRUE(a.isNil(a.null()));
    EXPECT_FALSE(a.isNil(t));
    EXPECT_EQ(s8(a.deleteChild(t, 0)->getText()), "B");
    try {
        // This adaptor cannot change the type or text of an existing node, so it throws rather
        // than ignore the call.
        a.SetType(t, 5);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(s8(e.Message()), "don't know enough about Tree node");
    }
    EXPECT_THROW(a.SetText(t, u"x"), Exception);
    // t is still held while the other node is made, so the two ids belong to nodes that live at
    // the same time.
    EXPECT_NE(a.getUniqueID(t), a.getUniqueID(f.leaf(u"other")));
}

// Nodes of an arena that count how many of them live.
int liveArenaNodes = 0;

// The tests compare the counter with exact numbers, so each of them has to bring it back to 0
// before the next one runs.
class ArenaCountedTree : public TAntlrCommonTree {
public:
    explicit ArenaCountedTree(Ref<IToken> token) : TAntlrCommonTree(std::move(token)) { ++liveArenaNodes; }
    ~ArenaCountedTree() override { --liveArenaNodes; }
};

TEST(TreeArena, NodesLiveWhileAnyOfThemIsHeld) {
    Fixture f;
    auto word = TAntlrCommonToken::CreateWithText(4, u"w");
    Ref<ITree> leaf, heapChild;
    {
        // The arena handle ends with the block. From then on, leaf is what keeps the arena, and
        // with it root and middle, alive.
        auto arena = make<TTreeArena>();
        Ref<ITree> root = arena->make<ArenaCountedTree>(Ref<IToken>(word));
        Ref<ITree> middle = arena->make<ArenaCountedTree>(Ref<IToken>(word));
        leaf = arena->make<ArenaCountedTree>(Ref<IToken>(word));
        root->addChild(middle);
        middle->addChild(leaf);
        heapChild = f.leaf(u"h"); // a node of its own under an arena node
        middle->addChild(heapChild);
        EXPECT_EQ(liveArenaNodes, 3);
        // A negative count marks a node that has no count of its own; a reference to it counts on
        // the arena.
        EXPECT_LT(root->refCount(), 0) << "arena nodes count on their arena";
    }
    EXPECT_EQ(liveArenaNodes, 3) << "the leaf keeps its arena";
    ASSERT_TRUE(leaf->getParent());
    // Root and middle have no reference left outside the arena, yet both can be reached, because
    // nodes of an arena go together and not one by one.
    EXPECT_EQ(leaf->getAncestors().size(), 2u);
    EXPECT_EQ(heapChild->getParent().get(), leaf->getParent().get());
    EXPECT_EQ(heapChild->refCount(), 2) << "held here and by its arena parent's list";
    // Dropping the last reference frees the arena with its three nodes. The child list of middle
    // goes too, and the count of heapChild falls from 2 to 1.
    leaf = nullptr;
    EXPECT_EQ(liveArenaNodes, 0);
    EXPECT_EQ(heapChild->refCount(), 1);
    EXPECT_FALSE(heapChild->getParent()) << "its parent went with the arena";
}

TEST(TreeArena, ArenaNodesUnderNodesOfTheirOwn) {
    Fixture f;
    auto word = TAntlrCommonToken::CreateWithText(4, u"w");
    Ref<ITree> top = f.leaf(u"top");
    {
        auto arena = make<TTreeArena>();
        // A node without a token is a nil node, so this one acts as the list that top takes over.
        Ref<ITree> list = arena->make<ArenaCountedTree>(Ref<IToken>());
        list->addChild(arena->make<ArenaCountedTree>(Ref<IToken>(word)));
        list->addChild(arena->make<ArenaCountedTree>(Ref<IToken>(word)));
        top->addChild(list); // takes over the arena's list object
    }
    // The three are the nil node and the two words; top holds them through the list object after
    // the local references are gone.
    EXPECT_EQ(liveArenaNodes, 3);
    EXPECT_EQ(s8(top->toStringTree()), "(top w w)");
    EXPECT_EQ(indexes(top), "0p 1p ");
    // The list goes from two words to one, and setChild then swaps that one for x. No arena node
    // is a child of top any more, but the list object itself still belongs to the arena.
    top->deleteChild(0);
    top->setChild(0, f.leaf(u"x"));
    EXPECT_EQ(s8(top->toStringTree()), "(top x)");
    EXPECT_EQ(liveArenaNodes, 3) << "the arena's list still holds the arena";
    top = nullptr;
    EXPECT_EQ(liveArenaNodes, 0);
}

TEST(TreeArena, AdaptorMakesItsNodesInTheArena) {
    auto adaptor = make<TAntlrCommonTreeAdaptor>();
    auto arena = make<TTreeArena>();
    // Set before the first node is made, so that the nodes below come from the arena and not from
    // the heap.
    adaptor->setArena(arena);
    auto token = TAntlrCommonToken::CreateWithText(4, u"a");
    // The old root is an empty nil node, which adds no child, so the result is the plain node for
    // the token.
    Ref<ITree> root = adaptor->becomeRoot(adaptor->CreateWithToken(Ref<IToken>(token)), adaptor->null());
    adaptor->addChild(root, adaptor->CreateWithToken(150, u"EXPR_DEF"));
    auto copy = adaptor->dupTree(root);
    auto error = adaptor->errorNode(nullptr, Ref<IToken>(token), nullptr, nullptr);
    // The list covers nodes made from a token, from a type and text, by dupTree at both levels,
    // and by errorNode.
    for (const Ref<ITree>& t : {root, root->getChild(0), copy, copy->getChild(0), error})
        EXPECT_EQ(t->arena(), arena.get());
    EXPECT_EQ(s8(copy->toStringTree()), "(a EXPR_DEF)");
    EXPECT_GT(arena->heldBytes(), 0u);
}

TEST(TreeArena, DeepArenaTreesAreReleasedWithoutRecursion) {
    auto arena = make<TTreeArena>();
    auto word = TAntlrCommonToken::CreateWithText(5, u"n");
    Ref<ITree> root = arena->make<TAntlrCommonTree>(Ref<IToken>(word));
    Ref<ITree> tip = root;
    // One chain of 100000 nodes: a release that called itself for each level would need as many
    // nested calls.
    for (int i = 0; i < 100000; ++i) {
        auto next = arena->make<TAntlrCommonTree>(Ref<IToken>(word));
        tip->addChild(next);
        tip = next;
    }
    // The arena lives on through root and tip, so the child count below can still be read.
    arena = nullptr;
    tip = nullptr;
    EXPECT_EQ(root->getChildCount(), 1);
    root = nullptr; // the arena goes at once
    SUCCEED();
}

TEST(TreeArena, TokensOfTheKeptStreamLiveWithTheArena) {
    // Nodes of an arena point at their tokens without counting on them: the
    // arena keeps the stream, also across a new token source, and holds any
    // other token, a shared one once.
    Ref<ITree> root;
    {
        auto tokens = toy::Tokens(u"a = 1 ;");
        auto arena = make<TTreeArena>();
        // The stream is named before the nodes are made; their tokens can then be recognised as
        // belonging to it and need no count.
        arena->keepStream(tokens);
        tokens->LT(1);
        const int before = tokens->get(0)->refCount();
        auto adaptor = make<TAntlrCommonTreeAdaptor>();
        adaptor->setArena(arena);
        root = adaptor->CreateWithToken(tokens->get(0));
        auto shared = TAntlrCommonToken::CreateWithText(150, u"EXPR_DEF");
        // The token does not belong to the stream, so the arena has to hold it. It does so once
        // for three nodes, which together with the local reference gives 2.
        for (int i = 0; i < 3; ++i)
            root->addChild(adaptor->CreateWithToken(Ref<IToken>(shared)));
        root->addChild(adaptor->CreateWithToken(tokens->get(2)));
        // The child at index 3 is the node for token 2; its copy, child 4, uses the same token,
        // which is why "=" appears twice below.
        root->addChild(adaptor->dupNode(root->getChild(3)));
        EXPECT_EQ(tokens->get(0)->refCount(), before) << "no count on a token of the kept stream";
        EXPECT_EQ(shared->refCount(), 2) << "held here and once by the arena";
        // The stream drops its old buffer here, while the nodes still point at tokens from it; the
        // text check after the block shows that the arena kept those.
        tokens->setTokenSource(make<toy::WordSource>(u"b"));
        EXPECT_EQ(s8(tokens->LT(1)->getText()), "b");
    }
    EXPECT_EQ(s8(root->toStringTree()), "(a EXPR_DEF EXPR_DEF EXPR_DEF = =)");
    EXPECT_EQ(root->getChild(4)->getTokenStartIndex(), 2);
    // Taken before the root is dropped: this reference has its own count, so the token outlives
    // the arena.
    Ref<IToken> token = ref_cast<TAntlrCommonTree>(root)->getToken();
    root = nullptr;
    EXPECT_EQ(s8(token->getText()), "a") << "a token taken from a node counts on its own";
}

TEST(TreeArena, LinksThatCountAreLetGoWithTheArena) {
    // Plain nodes of an arena are freed without a visit, unless one of them
    // holds a counted link: an anchor for a parent link from elsewhere, or a
    // link to a parent in another arena.
    Fixture f;
    auto word = TAntlrCommonToken::CreateWithText(4, u"w");
    Ref<ITree> heapNode = f.leaf(u"h");
    Ref<ITree> otherChild;
    {
        auto arena = make<TTreeArena>();
        Ref<ITree> parent = arena->make<TAntlrCommonTree>(Ref<IToken>(word));
        // The parent's child list does not contain heapNode, so nothing in that list can lead to
        // the link that has to be cleared when the arena goes.
        f.adaptor->setParent(heapNode, parent); // a link alone, not a child
        EXPECT_EQ(heapNode->getParent().get(), parent.get());
    }
    EXPECT_FALSE(heapNode->getParent()) << "its parent went with the arena";
    {
        auto other = make<TTreeArena>();
        otherChild = other->make<TAntlrCommonTree>(Ref<IToken>(word));
        auto arena = make<TTreeArena>();
        Ref<ITree> parent = arena->make<TAntlrCommonTree>(Ref<IToken>(word));
        // The list of parent now holds otherChild, which sits in another arena, and otherChild
        // links back across the two arenas.
        parent->addChild(otherChild);
        EXPECT_EQ(otherChild->getParent().get(), parent.get());
    }
    // otherChild keeps its own arena alive but not the arena of its parent, so the link has to
    // read as empty after the block.
    EXPECT_FALSE(otherChild->getParent());
    otherChild = nullptr; // its arena lets go of the anchor it counted on
}

TEST(Tree, DeepTreesAreReleasedWithoutRecursion) {
    Fixture f;
    Ref<ITree> root = f.leaf(u"r");
    Ref<ITree> tip = root;
    for (int i = 0; i < 100000; ++i) {
        // These nodes come from the heap, as no arena is set: each has its own count and is held
        // by the list of the node above it.
        auto next = f.adaptor->CreateWithToken(5, u"n");
        tip->addChild(next);
        tip = next;
    }
    // Dropped before the root, so that the release below starts at the top and runs through the
    // whole chain.
    tip = nullptr;
    root = nullptr; // must not exhaust the stack
    SUCCEED();
}

} // namespace
