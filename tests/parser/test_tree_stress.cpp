// Building and discarding many trees leaves nothing behind.
#include "parser/runtime/rewritestreams.h"
#include "parser/runtime/treenodestream.h"

#include <gtest/gtest.h>

using namespace recognizer;

namespace {

int liveNodes = 0;

class CountedTree : public TAntlrCommonTree {
public:
    explicit CountedTree(Ref<IToken> token) : TAntlrCommonTree(std::move(token)) { ++liveNodes; }
    CountedTree(const CountedTree& other) : TAntlrCommonTree(other) { ++liveNodes; }
    ~CountedTree() override { --liveNodes; }
    Ref<ITree> dupNode() const override { return make<CountedTree>(*this); }
};

class CountingAdaptor : public TAntlrCommonTreeAdaptor {
public:
    using TAntlrCommonTreeAdaptor::CreateWithToken;
    Ref<ITree> CreateWithToken(const Ref<IToken>& payload) override { return make<CountedTree>(payload); }
};

TEST(TreeStress, HundredThousandTreesLeaveNoNode) {
    Ref<ITreeAdaptor> a = make<CountingAdaptor>();
    // Nodes share the tokens of one buffer, as the parser's trees do.
    const Ref<IToken> word = TAntlrCommonToken::CreateWithText(5, u"x");
    const Ref<IToken> expr = TAntlrCommonToken::CreateWithText(150, u"EXPR_DEF");
    const Ref<IToken> stmtToken = TAntlrCommonToken::CreateWithText(164, u"SQL_STMT_DEF");
    std::size_t streamed = 0;
    for (int i = 0; i < 100000; ++i) {
        Ref<ITree> kept;
        {
            // What a rule does: a flat list, a root over it, a rewrite, a post-processing.
            Ref<ITree> list = a->null();
            a->addChild(list, a->CreateWithToken(word));
            a->addChild(list, a->CreateWithToken(word));
            Ref<ITree> root = a->becomeRoot(a->CreateWithToken(expr), list);
            Ref<ITree> stmt = a->CreateWithToken(stmtToken);
            if (i % 10 == 0) {
                TRewriteRuleSubtreeStream retval(a, u"rule retval", Ref<IInterface>(root));
                a->addChild(stmt, ref_cast<ITree>(retval.nextTree()));
                a->addChild(stmt, ref_cast<ITree>(retval.nextTree())); // a copy
            } else {
                a->addChild(stmt, root);
            }
            Ref<ITree> script = a->null();
            a->addChild(script, stmt);
            Ref<ITree> result = a->rulePostProcessing(script);
            if (i % 100 == 0) {
                auto nodes = make<TAntlrCommonTreeNodeStream>(a, result);
                while (nodes->LA(1) != kEOF) {
                    nodes->consume();
                    ++streamed;
                }
            }
            kept = result->getChild(0)->getChild(1);
        }
        ASSERT_FALSE(kept->getParent()) << "a subtree held longer than its parents";
    }
    // STMT DOWN (EXPR DOWN x x UP) (EXPR DOWN x x UP) UP
    EXPECT_EQ(streamed, 1000u * 13u);
    EXPECT_EQ(liveNodes, 0);
}

} // namespace
