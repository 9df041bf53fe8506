// Rewrite-rule element streams and the token rewrite stream.
#include "parser/runtime/errors.h"
#include "parser/runtime/rewritestreams.h"
#include "parser/runtime/tokenrewritestream.h"
#include "toy.h"

#include <gtest/gtest.h>

using namespace recognizer;

namespace {

// The tests pin down how the rewrite element streams hand out trees, nodes and tokens, and how a
// token rewrite stream turns recorded edits into text. The element stream tests add elements
// first, then request them, checking by pointer whether a request returned the element itself or a
// copy. The token rewrite tests start from a loaded buffer, record edits by token index, and see
// their effect only when toString renders them. Texts pass through a UTF-8 conversion so that they
// can be compared with plain literals.
std::string s8(const std::u16string& s) {
    return Utf16ToUtf8(s);
}

// The child lets a test tell a deep copy from a copy of the root: the first prints as "(E x)", the
// second as "E".
Ref<ITree> subtree(ITreeAdaptor& a, const std::u16string& root, const std::u16string& child) {
    auto r = a.CreateWithToken(4, root);
    r->addChild(a.CreateWithToken(5, child));
    return r;
}

TEST(RewriteStreams, OneElementIsDeliveredAgainAsACopy) {
    Ref<ITreeAdaptor> a = make<TAntlrCommonTreeAdaptor>();
    TRewriteRuleSubtreeStream s(a, u"rule expr");
    auto tree = subtree(*a, u"E", u"x");
    s.add(tree);
    EXPECT_EQ(s.size(), 1);
    EXPECT_TRUE(s.hasNext());
    auto first = s.nextTree();
    EXPECT_EQ(first.get(), tree.get());
    EXPECT_FALSE(s.hasNext());
    // The single element is used up, yet a further request succeeds: a stream of exactly one
    // element can serve any number of requests, from here on with copies.
    auto second = ref_cast<ITree>(s.nextTree());
    EXPECT_NE(second.get(), tree.get()) << "a deep copy";
    EXPECT_EQ(s8(second->toStringTree()), "(E x)");
    auto node = s.nextNode();
    EXPECT_EQ(node->getChildCount(), 0) << "the root alone";
    EXPECT_EQ(s8(node->getText()), "E");
}

TEST(RewriteStreams, MoreRequestsThanElements) {
    Ref<ITreeAdaptor> a = make<TAntlrCommonTreeAdaptor>();
    TRewriteRuleSubtreeStream s(a, u"rule collist");
    s.add(a->CreateWithToken(4, u"a"));
    // A null element is ignored, so the size stays 2 and no request yields null.
    s.add(nullptr);
    s.add(a->CreateWithToken(4, u"b"));
    EXPECT_EQ(s.size(), 2);
    EXPECT_EQ(s8(ref_cast<ITree>(s.nextTree())->getText()), "a");
    EXPECT_EQ(s8(ref_cast<ITree>(s.nextTree())->getText()), "b");
    try {
        // With two elements there is no reuse as with one: the third request throws, and the
        // exception carries the description given to the constructor.
        s.nextTree();
        FAIL() << "no exception";
    } catch (const ERewriteCardinalityException& e) {
        EXPECT_EQ(s8(e.Message()), "rule collist");
        EXPECT_EQ(s8(e.elementDescription), "rule collist");
    }
}

TEST(RewriteStreams, EmptyStream) {
    Ref<ITreeAdaptor> a = make<TAntlrCommonTreeAdaptor>();
    TRewriteRuleTokenStream s(a, u"token COMMA");
    EXPECT_FALSE(s.hasNext());
    EXPECT_EQ(s.size(), 0);
    try {
        s.nextTree();
        FAIL() << "no exception";
    } catch (const ERewriteEmptyStreamException& e) {
        EXPECT_EQ(s8(e.Message()), "token COMMA");
    }
    EXPECT_THROW(s.nextNode(), ERewriteEmptyStreamException);
    EXPECT_EQ(s8(s.getDescription()), "token COMMA");
}

TEST(RewriteStreams, ResetDeliversCopies) {
    Ref<ITreeAdaptor> a = make<TAntlrCommonTreeAdaptor>();
    TRewriteRuleSubtreeStream s(a, u"rule item");
    auto t1 = subtree(*a, u"A", u"1");
    auto t2 = subtree(*a, u"B", u"2");
    s.add(t1);
    s.add(t2);
    EXPECT_EQ(s.nextNode().get(), t1.get()) << "not dirty: the element itself";
    // Reset rewinds to the first element and also makes later deliveries copies. That holds even
    // for t2, which was never handed out before the reset.
    s.reset();
    auto c1 = ref_cast<ITree>(s.nextTree());
    EXPECT_NE(c1.get(), t1.get());
    EXPECT_EQ(s8(c1->toStringTree()), "(A 1)");
    auto c2 = s.nextNode();
    EXPECT_NE(c2.get(), t2.get());
    EXPECT_EQ(s8(c2->toStringTree()), "B") << "a copy of the root alone";
}

TEST(RewriteStreams, TokenStreamMakesANewNodePerCall) {
    Ref<ITreeAdaptor> a = make<TAntlrCommonTreeAdaptor>();
    TRewriteRuleTokenStream s(a, u"token ID");
    auto token = TAntlrCommonToken::CreateWithText(9, u"name");
    s.add(Ref<IInterface>(token));
    // One token serves both calls, because each call wraps it in a fresh node; the nodes differ
    // but share the token.
    auto n1 = s.nextNode();
    auto n2 = s.nextNode();
    EXPECT_NE(n1.get(), n2.get());
    EXPECT_EQ(ref_cast<TAntlrCommonTree>(n1)->getToken().get(), token.get());
    EXPECT_EQ(s.nextToken().get(), token.get());
    try {
        s.nextTree(); // used up with one element: a copy, which tokens cannot give
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(s8(e.Message()), "dup can't be called for a token stream.");
    }
}

TEST(RewriteStreams, CreatedOverAListSharesIt) {
    Ref<ITreeAdaptor> a = make<TAntlrCommonTreeAdaptor>();
    auto list = make<TElementList>();
    list->items.push_back(a->CreateWithToken(4, u"x"));
    TRewriteRuleSubtreeStream s(a, u"rule retval", Ref<IInterface>(list));
    s.add(a->CreateWithToken(4, u"y"));
    EXPECT_EQ(list->items.size(), 2u) << "the stream's list is the list given";
    // An argument that is not an element list becomes the stream's first element, hence size 1.
    TRewriteRuleSubtreeStream one(a, u"rule retval", Ref<IInterface>(a->CreateWithToken(4, u"z")));
    EXPECT_EQ(one.size(), 1);
}

// ---------------------------------------------------------------------------

// "a b c d e f": six words on channel 0 at even indexes, blanks between them.
Ref<TTokenRewriteStream> words(const std::u16string& text = u"t0 t1 t2 t3 t4 t5") {
    // In the default text word n sits at index 2n, so t3 is at 6 and t5 at 10, eleven tokens in
    // all. The edits below rely on these positions.
    auto s = make<TTokenRewriteStream>(make<toy::WordSource>(text));
    s->LT(1); // load the buffer
    return s;
}

TEST(TokenRewrite, NoInstructionsGiveTheText) {
    auto s = words(u"select /*c*/ x");
    EXPECT_EQ(s8(s->toString()), "select /*c*/ x");
    EXPECT_EQ(s8(s->toOriginalString()), "select /*c*/ x");
    // A program name without instructions is no error; it renders the original text.
    EXPECT_EQ(s8(s->toString(u"never used")), "select /*c*/ x");
    EXPECT_EQ(s8(s->toDebugString()), "");
    EXPECT_EQ(s->getLastRewriteTokenIndex(), -1);
}

TEST(TokenRewrite, Programs) {
    struct Case {
        const char* name;
        std::function<void(TTokenRewriteStream&)> edit;
        std::string text;
    };
    const Case cases[] = {
        {"two inserts at one index: the later first",
         [](auto& s) {
             s.insertBefore(6, u"a");
             // Both inserts share index 6 and are merged with the later text in front, giving "ba"
             // before t3.
             s.insertBefore(6, u"b");
         },
         "t0 t1 t2 bat3 t4 t5"},
        {"insert after the last token", [](auto& s) { s.insertAfter(10, u"!"); }, "t0 t1 t2 t3 t4 t5!"},
        {"replace then insert at its start",
         [](auto& s) {
             s.replace(4, 8, u"z");
             // Index 4 is the first of the replaced range 4..8, so the insert is kept and comes
             // out before the replacement: "w" then "z" for "t2 t3 t4".
             s.insertBefore(4, u"w");
         },
         "t0 t1 wz t5"},
        {"a wider replace drops the earlier one",
         [](auto& s) {
             s.replace(4, 6, u"x");
             // The range 2..8 fully covers 4..6, so "x" vanishes and only "y" is rendered.
             s.replace(2, 8, u"y");
         },
         "t0 y t5"},
        {"an insert inside a later replace is dropped",
         [](auto& s) {
             s.insertBefore(6, u"gone");
             // Order matters: this insert came before the replace that swallows it. An insert made
             // inside a range already replaced is a conflict instead.
             s.replace(4, 8, u"r");
         },
         "t0 t1 r t5"},
        {"delete the first token, then insert before it",
         [](auto& s) {
             s.Delete(0);
             // The delete removes t0 but not the insert at the same index; the blank at index 1
             // stays, giving "new t1".
             s.insertBefore(0, u"new");
         },
         "new t1 t2 t3 t4 t5"},
        {"tokens as arguments",
         [](auto& s) {
             s.replace(s.get(2), s.get(4), u"T");
             s.insertAfter(s.get(0), u"<");
             // Only t5 goes; the blank at index 9 remains, so the expected text ends in a space.
             s.Delete(s.get(10));
         },
         "t0< T t3 t4 "},
    };
    for (const auto& c : cases) {
        // Each case needs its own stream, since recorded edits stay with it.
        auto s = words();
        c.edit(*s);
        EXPECT_EQ(s8(s->toString()), c.text) << c.name;
        EXPECT_EQ(s8(s->toOriginalString()), "t0 t1 t2 t3 t4 t5") << c.name;
    }
}

TEST(TokenRewrite, InsertAfterTheLastTokenOnlyWhenTheTextRunsToTheEnd) {
    auto s = words();
    s->insertAfter(10, u"!");
    EXPECT_EQ(s8(s->toString(0, 10)), "t0 t1 t2 t3 t4 t5!");
    // The end index is inclusive. Stopping at 9 leaves out both t5 and the text inserted after it.
    EXPECT_EQ(s8(s->toString(0, 9)), "t0 t1 t2 t3 t4 ");
    // Bounds outside the buffer are clamped, here to 0..10.
    EXPECT_EQ(s8(s->toString(-5, 99)), "t0 t1 t2 t3 t4 t5!");
    EXPECT_EQ(s8(s->toString(4, 4)), "t2");
}

TEST(TokenRewrite, ConflictsAreReportedWhenTheTextIsMade) {
    struct Case {
        const char* name;
        std::function<void(TTokenRewriteStream&)> edit;
        std::string message;
    };
    const Case cases[] = {
        {"insert within a replace",
         [](auto& s) {
             s.replace(2, 4, u"z");
             s.insertBefore(3, u"x");
         },
         "insert op <TInsertBeforeOp@3:\"x\"> within boundaries of previous <TReplaceOp@2:\"z\">"},
        {"overlapping replaces",
         [](auto& s) {
             s.replace(2, 4, u"a");
             // The ranges 2..4 and 3..6 share indexes 3 and 4, but neither contains the other, so
             // no single replacement can stand for both.
             s.replace(3, 6, u"b");
         },
         "replace op boundaries of <TReplaceOp@3:\"b\"> overlap with previous <TReplaceOp@2:\"a\">"},
    };
    for (const auto& c : cases) {
        auto s = words();
        // Recording conflicting edits does not throw, which is why this call is outside the try
        // block.
        c.edit(*s);
        try {
            s->toString();
            // Unlike FAIL, this does not return from the test, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(s8(e.Message()), c.message) << c.name;
        }
    }
}

TEST(TokenRewrite, InvalidRangeIsRefusedAtOnce) {
    auto s = words();
    try {
        // The last valid index is 10, so an end of 11 is just one past it.
        s->replace(0, 11, u"x");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(s8(e.Message()), "replace: range invalid: 0..11(size=11)");
    }
    EXPECT_THROW(s->replace(3, 2, u"x"), Exception);
    EXPECT_THROW(s->Delete(-1), Exception);
    EXPECT_EQ(s8(s->toString()), "t0 t1 t2 t3 t4 t5") << "nothing recorded";
}

TEST(TokenRewrite, NamedProgramsAndRollback) {
    auto s = words();
    // Programs are kept apart by name: "X" appears only when "other" is rendered, while the
    // unnamed edits go to the default program.
    s->replace(u"other", 0, 0, u"X");
    s->insertBefore(2, u"+");
    s->insertBefore(4, u"-");
    EXPECT_EQ(s8(s->toString(u"other")), "X t1 t2 t3 t4 t5");
    EXPECT_EQ(s8(s->toString()), "t0 +t1 -t2 t3 t4 t5");
    // The argument is an instruction index, not a token index: instruction 0 ("+") is kept, and
    // those from 1 on ("-") are dropped.
    s->rollback(1);
    EXPECT_EQ(s8(s->toString()), "t0 +t1 t2 t3 t4 t5");
    s->deleteProgram();
    EXPECT_EQ(s8(s->toString()), "t0 t1 t2 t3 t4 t5");
    s->deleteProgram(u"other");
    EXPECT_EQ(s8(s->toString(u"other")), "t0 t1 t2 t3 t4 t5");
    // Rolling back a program that was never created has no effect and does not throw.
    s->rollback(u"missing", 3);
    EXPECT_EQ(s8(s->toString(u"missing")), "t0 t1 t2 t3 t4 t5");
}

TEST(TokenRewrite, TokenStreamInterfaceGivesTheRewrittenText) {
    auto s = words();
    s->replace(2, u"one");
    ITokenStream& ts = *s;
    EXPECT_EQ(s8(ts.toString()), "t0 one t2 t3 t4 t5");
    // A range given by indexes applies the edits, whereas the overload taking two tokens returns
    // the original text.
    EXPECT_EQ(s8(ts.toString(0, 4)), "t0 one t2");
    EXPECT_EQ(s8(ts.toString(s->get(0), s->get(4))), "t0 t1 t2") << "over two tokens: unedited";
}

} // namespace
