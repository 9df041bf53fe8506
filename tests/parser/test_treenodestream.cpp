// Trees as node streams, the tree-walker base, and a toy walker.
#include "parser/runtime/treenodestream.h"
#include "toy.h"

#include <gtest/gtest.h>

using namespace recognizer;

namespace {

// Narrows UTF-16 text to UTF-8 so that expectations can use plain literals and a failed check
// prints readable text.
std::string s8(const std::u16string& s) {
    return Utf16ToUtf8(s);
}

// The values index WalkerNames(), whose slots 0 to 3 belong to the invalid, EOR, DOWN and UP
// entries, so a walker type must stay clear of those.
enum : int { STMT = 20, CALL = 21, NAME = 22, NUM = 23, SCRIPT = 24 };

// Node types of the walker tests, with quoted names as generated tables keep them.
const TokenNames& WalkerNames() {
    static const TokenNames names = [] {
        TokenNames n = {u"<invalid>", u"<EOR>", u"<DOWN>", u"<UP>"};
        // Sized to the highest type plus one: SCRIPT is 24, so 25 slots. A type above 24 needs a
        // larger size before its name is assigned. Slots 4 to 19 stay empty.
        n.resize(25);
        n[STMT] = u"\"STMT\"";
        n[CALL] = u"\"CALL\"";
        n[NAME] = u"\"NAME\"";
        n[NUM] = u"\"NUM\"";
        n[SCRIPT] = u"\"SCRIPT\"";
        return n;
    }();
    return names;
}

struct Builder {
    Ref<ITreeAdaptor> adaptor = make<TAntlrCommonTreeAdaptor>();
    // Stamped on each token when n() creates it, so a test must set it before building the nodes
    // that should carry it.
    int line = 1;

    Ref<ITree> n(int type, const std::u16string& text, std::initializer_list<Ref<ITree>> children = {}) {
        auto t = TAntlrCommonToken::CreateWithText(type, text);
        t->setLine(line);
        t->setCharPositionInLine(static_cast<int>(text.size()));
        auto node = adaptor->CreateWithToken(Ref<IToken>(t));
        for (const auto& c : children)
            node->addChild(c);
        return node;
    }
    // Goes through the type-and-text overload and sets neither line nor column, so an error at
    // such a node has to borrow its position from elsewhere.
    Ref<ITree> imaginary(int type, const std::u16string& text,
                         std::initializer_list<Ref<ITree>> children = {}) {
        auto node = adaptor->CreateWithToken(type, text);
        for (const auto& c : children)
            node->addChild(c);
        return node;
    }
    // Groups several trees under a root that has no token, the shape of a rule result that is a
    // list.
    Ref<ITree> nil(std::initializer_list<Ref<ITree>> children) {
        auto node = adaptor->null();
        for (const auto& c : children)
            node->addChild(c);
        return node;
    }
};

// The texts of the stream, up to and including the first EOF.
std::string walk(TAntlrCommonTreeNodeStream& s) {
    std::string out;
    // The bound makes a stream that never reaches EOF end in a failed comparison instead of a
    // hang.
    for (int guard = 0; guard < 100; ++guard) {
        auto t = s.LT(1);
        if (!out.empty()) out += " ";
        out += s8(t->getText());
        // Leaves before consuming, so the EOF text is in the result and the stream still stands at
        // EOF for later checks.
        if (s.LA(1) == kEOF) break;
        s.consume();
    }
    return out;
}

TEST(TreeNodeStream, NestedTree) {
    Builder b;
    auto tree = b.n(4, u"A", {b.n(5, u"B", {b.n(6, u"C")}), b.n(7, u"D")});
    auto s = make<TAntlrCommonTreeNodeStream>(tree);
    std::vector<int> types;
    for (int i = 1; i <= 10; ++i)
        types.push_back(s->LA(i));
    // A is 4, B 5, C 6 and D 7, while 2 and 3 are DOWN and UP. Only nodes with children get a DOWN
    // and UP pair, so C and D stand bare. Past the end, lookahead keeps answering EOF.
    EXPECT_EQ(types, (std::vector<int>{4, 2, 5, 2, 6, 3, 7, 3, kEOF, kEOF}));
    EXPECT_EQ(walk(*s), "A DOWN B DOWN C UP D UP EOF");
    EXPECT_EQ(s->LT(1).get(), s->LT(5).get()) << "one EOF node, again and again";
    EXPECT_FALSE(s->LT(0));
    EXPECT_EQ(s->LA(0), 0);
}

TEST(TreeNodeStream, NilRootIsLeftOut) {
    Builder b;
    // The nil root yields no node and no DOWN or UP around its children; S1 still gets its own
    // pair.
    auto tree = b.nil({b.n(4, u"S1", {b.n(5, u"x"), b.n(5, u"y")}), b.n(4, u"S2")});
    auto s = make<TAntlrCommonTreeNodeStream>(tree);
    EXPECT_EQ(walk(*s), "S1 DOWN x y UP S2 EOF");
}

TEST(TreeNodeStream, SingleNodeAndEmptyNilRoot) {
    Builder b;
    auto single = make<TAntlrCommonTreeNodeStream>(b.n(4, u"only"));
    EXPECT_EQ(walk(*single), "only EOF");
    auto empty = make<TAntlrCommonTreeNodeStream>(b.adaptor->null());
    EXPECT_EQ(walk(*empty), "EOF");
    EXPECT_EQ(empty->LA(3), kEOF);
}

TEST(TreeNodeStream, NavigationNodesAreSharedObjects) {
    Builder b;
    // The stream is A DOWN B DOWN C UP UP, so the DOWNs are at 2 and 4 and the UPs at 6 and 7.
    auto s = make<TAntlrCommonTreeNodeStream>(b.n(4, u"A", {b.n(5, u"B", {b.n(6, u"C")})}));
    EXPECT_EQ(s->LT(2).get(), s->LT(4).get()) << "one DOWN node";
    EXPECT_EQ(s->LT(6).get(), s->LT(7).get()) << "one UP node";
}

TEST(TreeNodeStream, PositionsGetAndPushPop) {
    Builder b;
    auto s = make<TAntlrCommonTreeNodeStream>(b.n(4, u"A", {b.n(5, u"B"), b.n(6, u"C")}));
    // Looking ahead to C, the fourth node of A DOWN B C UP, also fills the buffer that get()
    // reads. get() counts from zero, so get(2) is B, the same node as LT(3).
    EXPECT_EQ(s->LA(4), 6);
    EXPECT_EQ(s8(s->get(2)->getText()), "B") << "buffered nodes from the current one";
    try {
        s->get(10);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(s8(e.Message()), "queue index out of range");
    }
    try {
        s->size();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(s8(e.Message()), "streams are of unknown size");
    }
    // The mark is taken at index 0 and keeps the nodes that the two consume() calls pass, so that
    // the stream can seek back to them.
    const int m = s->mark();
    s->consume();
    s->consume();
    // push(0) remembers the current index 2 and jumps to 0; pop() jumps back and returns the 2.
    s->push(0);
    EXPECT_EQ(s->index(), 0);
    EXPECT_EQ(s->pop(), 2);
    EXPECT_EQ(s->index(), 2);
    s->rewind(m);
    EXPECT_EQ(s->LA(1), 4);
    EXPECT_EQ(s8(s->toString(s->LT(1), s->LT(2))), "n/a");
    EXPECT_EQ(s8(s->toString(nullptr, nullptr)), "n/a");
    s->consume();
    s->reset();
    EXPECT_EQ(walk(*s), "A DOWN B C UP EOF");
}

TEST(TreeIterator, WalkAndRemove) {
    Builder b;
    TAntlrTreeIterator it(b.n(4, u"A", {b.n(5, u"B")}));
    std::string out;
    // The iterator hands out the EOF node once as an ordinary element, and only then does
    // hasNext() turn false. Further next() calls return that same eofO node.
    while (it.hasNext())
        out += s8(it.next()->getText()) + " ";
    EXPECT_EQ(out, "A DOWN B UP EOF ");
    EXPECT_FALSE(it.hasNext());
    EXPECT_EQ(it.next().get(), it.eofO.get());
    it.reset();
    EXPECT_TRUE(it.hasNext());
    EXPECT_THROW(it.remove(), Exception);
}

// A walker over statements:
//   script : stmt+ ;
//   stmt   : ^(STMT call NAME)          catches errors: report, recover
//   call   : ^(CALL NAME NUM*)
class ToyWalker : public TAntlrTreeParser {
public:
    using TAntlrTreeParser::TAntlrTreeParser;

    const TokenNames* GetTokenNames() const override { return &WalkerNames(); }
    std::u16string getGrammarFileName() const override { return u"Walk.g"; }
    // Collects the finished message, position included, so that tests can compare it.
    void writeErrorText(const std::u16string& msg) override { reported.push_back(msg); }

    // What may come after a whole statement in script(). FOLLOW_STMT, different only in case, is
    // what comes after the STMT node itself. The sets are static because pushFollowSet() is given
    // their addresses.
    inline static const TAntlrBitset FOLLOW_stmt = toy::Set({STMT});
    inline static const TAntlrBitset FOLLOW_STMT = toy::Set({kDOWN});
    inline static const TAntlrBitset FOLLOW_call = toy::Set({NAME});
    // Lets match() tell a missing NAME from a wrong one: if the current node is an UP, the NAME
    // was left out and can be conjured.
    inline static const TAntlrBitset FOLLOW_NAME_in_stmt = toy::Set({kUP});

    void script() {
        while (input->LA(1) == STMT) {
            // Each push is paired with the decrement of _fsp after the call. stmt() catches
            // recognition errors itself, so such an error does not skip the decrement here.
            pushFollowSet(&FOLLOW_stmt);
            stmt();
            --state->_fsp;
        }
    }

    void stmt() {
        try {
            match(input.get(), STMT, &FOLLOW_STMT);
            match(input.get(), kDOWN, nullptr);
            pushFollowSet(&FOLLOW_call);
            call();
            --state->_fsp;
            // After a repair match() returns normally: with an extra node skipped it gives the
            // real NAME, with a missing one it gives a conjured node. Both are recorded in
            // matched, and the catch block is not entered.
            auto name = ref_cast<ITree>(match(input.get(), NAME, &FOLLOW_NAME_in_stmt));
            match(input.get(), kUP, nullptr);
            if (name) matched.push_back(s8(name->getText()));
        } catch (const ERecognitionException& re) {
            // Reached only by errors that match() could not repair. The texts are taken before
            // recover(), which moves the input onward.
            ReportError(re);
            lastMessage = GetErrorMessage(re, GetTokenNames());
            lastHeader = getErrorHeader(re);
            recover(input.get(), re);
        }
    }

    // Has no handler of its own, so a recognition error in here unwinds to the catch in stmt().
    void call() {
        match(input.get(), CALL, nullptr);
        match(input.get(), kDOWN, nullptr);
        match(input.get(), NAME, nullptr);
        while (input->LA(1) == NUM)
            match(input.get(), NUM, nullptr);
        match(input.get(), kUP, nullptr);
    }

    std::vector<std::string> matched;
    std::vector<std::u16string> reported;
    // Set only in the catch block of stmt(), so it stays empty when match() repairs the input in
    // place.
    std::u16string lastMessage;
    std::u16string lastHeader;
};

// With the default type the statement fits the grammar. Passing NUM as wrongType puts a node of
// the wrong type where stmt() wants its NAME.
Ref<ITree> statement(Builder& b, const std::u16string& fn, const std::u16string& target,
                     int wrongType = NAME) {
    return b.n(STMT, u"stmt",
               {b.n(CALL, u"call", {b.n(NAME, fn), b.n(NUM, u"1"), b.n(NUM, u"2")}), b.n(wrongType, target)});
}

TEST(TreeParser, ToyWalkerMatchesNestedPatterns) {
    Builder b;
    auto tree = b.nil({statement(b, u"f", u"a"), statement(b, u"g", u"b")});
    auto nodes = make<TAntlrCommonTreeNodeStream>(tree);
    auto walker = make<ToyWalker>(nodes);
    walker->script();
    EXPECT_EQ(walker->getNumberOfSyntaxErrors(), 0);
    // Only the targets are recorded; the function names f and g are matched in call() and dropped.
    EXPECT_EQ(walker->matched, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(nodes->LA(1), kEOF);
}

TEST(TreeParser, WrongNodeCountsOneErrorAndRecovers) {
    Builder b;
    b.line = 3;
    // ^(STMT ^(CALL f 1 2) 42 a): the extra NUM node before the NAME is
    // reported and skipped; the walk goes on over the other statements.
    auto wrong = b.n(STMT, u"stmt",
                     {b.n(CALL, u"call", {b.n(NAME, u"f"), b.n(NUM, u"1"), b.n(NUM, u"2")}), b.n(NUM, u"42"),
                      b.n(NAME, u"a")});
    auto tree = b.nil({wrong, statement(b, u"g", u"b"), statement(b, u"h", u"c")});
    auto nodes = make<TAntlrCommonTreeNodeStream>(tree);
    auto walker = make<ToyWalker>(nodes);
    walker->script();
    EXPECT_EQ(walker->getNumberOfSyntaxErrors(), 1);
    // The "a" is there because match() skips 42 and then returns the NAME behind it, so the faulty
    // statement still completes.
    EXPECT_EQ(walker->matched, (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(walker->reported.size(), 1u);
    EXPECT_EQ(s8(walker->reported[0]), "line 3:2 extraneous input 42 expecting \"NAME\"");
    EXPECT_EQ(nodes->LA(1), kEOF);
}

TEST(TreeParser, RaisedErrorIsReportedAndResynchronised) {
    Builder b;
    b.line = 3;
    // A NUM where the NAME belongs, right before the UP: no repair fits, the
    // rule catches the error, reports it and resynchronises. The recovery set
    // leaves out the top FOLLOW entry, so here it is empty and the walker skips
    // to the end.
    auto tree = b.nil({statement(b, u"f", u"42", NUM), statement(b, u"g", u"b")});
    auto nodes = make<TAntlrCommonTreeNodeStream>(tree);
    auto walker = make<ToyWalker>(nodes);
    walker->script();
    EXPECT_EQ(walker->getNumberOfSyntaxErrors(), 1);
    // The exception leaves stmt() before "42" could be recorded, and recovery then runs past the
    // second statement, so "b" is missing too.
    EXPECT_TRUE(walker->matched.empty());
    EXPECT_EQ(s8(walker->lastMessage), "mismatched input 42 expecting \"NAME\"");
    // getErrorHeader() names the grammar file, while the line passed to writeErrorText() starts
    // with the bare position.
    EXPECT_EQ(s8(walker->lastHeader), "Walk.g: node from line 3:2");
    ASSERT_EQ(walker->reported.size(), 1u);
    EXPECT_EQ(s8(walker->reported[0]), "line 3:2 mismatched input 42 expecting \"NAME\"");
    EXPECT_EQ(nodes->LA(1), kEOF);
}

TEST(TreeParser, MissingNodeIsConjured) {
    Builder b;
    // ^(STMT ^(CALL f) <NAME missing>) : the UP after CALL's subtree is in
    // the FOLLOW set of NAME, so the walker inserts a node.
    auto tree = b.n(STMT, u"stmt", {b.n(CALL, u"call", {b.n(NAME, u"f")})});
    auto walker = make<ToyWalker>(make<TAntlrCommonTreeNodeStream>(tree));
    // Called directly, without the follow entry script() would push; the repair relies on the set
    // handed to match().
    walker->stmt();
    EXPECT_EQ(walker->getNumberOfSyntaxErrors(), 1);
    ASSERT_EQ(walker->matched.size(), 1u);
    EXPECT_EQ(walker->matched[0], "<missing \"NAME\">");
    // The current node is the UP, which stands for no place in the source, hence 0:0.
    EXPECT_EQ(s8(walker->reported[0]), "line 0:0 missing \"NAME\" at UP");
}

TEST(TreeParser, MatchAnySkipsWholeSubtrees) {
    Builder b;
    auto tree = b.nil({statement(b, u"f", u"a"), b.n(NAME, u"leaf"), b.n(NUM, u"after")});
    auto nodes = make<TAntlrCommonTreeNodeStream>(tree);
    auto walker = make<ToyWalker>(nodes);
    // Set by hand so that the check below can see matchAny() clear it.
    walker->getState()->errorRecovery = true;
    // Skips STMT DOWN CALL DOWN f 1 2 UP a UP. The UP that closes CALL only returns to the depth
    // of STMT, so skipping goes on to the second one.
    walker->matchAny(nodes.get());
    EXPECT_FALSE(walker->getState()->errorRecovery);
    EXPECT_EQ(s8(nodes->LT(1)->getText()), "leaf") << "just after the UP that closes the statement";
    walker->matchAny(nodes.get());
    EXPECT_EQ(s8(nodes->LT(1)->getText()), "after") << "a leaf is one node";
}

TEST(TreeParser, ExceptionsOnNodesWithoutPosition) {
    Builder b;
    // An imaginary node has no line: the position comes from the node before it.
    auto tree = b.n(STMT, u"stmt", {b.imaginary(SCRIPT, u"SCRIPT")});
    auto nodes = make<TAntlrCommonTreeNodeStream>(tree);
    auto walker = make<ToyWalker>(nodes);
    nodes->mark(); // keeps the nodes behind the current one in the buffer
    nodes->consume();
    nodes->consume();
    // The exception captures its details when constructed. The node just before SCRIPT is a DOWN,
    // which has no position either, so the search goes back to STMT at 1:4. The message puts the
    // type found first: 24 is SCRIPT, 22 the expected NAME.
    EMismatchedTokenException e(NAME, nodes);
    EXPECT_EQ(e.getUnexpectedType(), SCRIPT);
    EXPECT_EQ(s8(e.Message()), "MismatchedTokenException(24<>22)");
    EXPECT_TRUE(e.approximateLineInfo);
    EXPECT_EQ(e.line, 1);
    EXPECT_EQ(e.charPositionInLine, 4);
    EXPECT_EQ(s8(walker->getErrorHeader(e)), "Walk.g: node from after line 1:4");
    EXPECT_EQ(s8(walker->GetErrorMessage(e, walker->GetTokenNames())),
              "mismatched input SCRIPT expecting \"NAME\"");
    ASSERT_TRUE(e.node);

    nodes->consume();
    // A fresh exception is needed because the first one still describes SCRIPT. An UP is reported
    // by its text like any other node.
    EMismatchedTokenException atUp(NAME, nodes);
    EXPECT_EQ(atUp.getUnexpectedType(), kUP);
    EXPECT_EQ(s8(walker->GetErrorMessage(atUp, walker->GetTokenNames())),
              "mismatched input UP expecting \"NAME\"");
}

TEST(TreeParser, ResetSeeksToTheStart) {
    Builder b;
    auto nodes = make<TAntlrCommonTreeNodeStream>(b.n(NAME, u"x"));
    auto walker = make<ToyWalker>(nodes);
    nodes->LT(1);
    // A leftover count from an earlier run, which reset() has to clear along with seeking the
    // stream to index 0. The walker keeps the same stream object.
    walker->getState()->syntaxErrors = 2;
    walker->reset();
    EXPECT_EQ(walker->getNumberOfSyntaxErrors(), 0);
    EXPECT_EQ(nodes->index(), 0);
    EXPECT_EQ(walker->getTreeNodeStream().get(), nodes.get());
}

} // namespace
