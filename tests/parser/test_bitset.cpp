// Bit sets and the small containers of the recognizer runtime.
#include "parser/runtime/bitset.h"
#include "parser/runtime/containers.h"

#include <gtest/gtest.h>

#include <string>

using namespace recognizer;

namespace {

std::string s8(const std::u16string& s) {
    return Utf16ToUtf8(s);
}

TEST(Bitset, MembersFromPackedWords) {
    // Member n is bit n % 64 of word n / 64, so 1 and 40 share word 0 here, while 64 would be bit
    // 0 of a second word that this set does not have.
    const TAntlrBitset set{(std::uint64_t(1) << 1) | (std::uint64_t(1) << 40)};
    EXPECT_TRUE(set.Member(1));
    EXPECT_TRUE(set.Member(40));
    EXPECT_FALSE(set.Member(8));
    EXPECT_FALSE(set.Member(-1)) << "EOF is never a member";
    EXPECT_FALSE(set.Member(64)) << "a member beyond the words is absent";
    EXPECT_EQ(s8(set.toString()), "{1,40}");
    EXPECT_EQ(set.Size(), 2);
    EXPECT_EQ(set.toArray(), (std::vector<int>{1, 40}));
}

TEST(Bitset, AddGrowsToHoldTheMember) {
    TAntlrBitset set;
    EXPECT_EQ(set.lengthInLongWords(), 1);
    // 200 / 64 = 3, so the member lands in word 3 and the set grows from one word to four, which
    // makes 256 bits; getBitsSize is one less than the word count here.
    set.Add(200);
    EXPECT_EQ(set.lengthInLongWords(), 4);
    EXPECT_EQ(set.numBits(), 256);
    EXPECT_EQ(set.getBitsSize(), 3);
    EXPECT_TRUE(set.Member(200));
    EXPECT_FALSE(set.Member(201));
}

TEST(Bitset, GrowingNeverShrinks) {
    // The word count only ever grows: a set of four words that is asked to
    // hold a small member keeps all four words and all its members.
    TAntlrBitset set;
    set.Add(200);
    set.Add(3);
    set.growToInclude(3);
    EXPECT_EQ(set.lengthInLongWords(), 4);
    EXPECT_TRUE(set.Member(200));
    // 400 / 64 = 6, hence seven words; the old words are carried over, so 200 is still found.
    set.growToInclude(400);
    EXPECT_EQ(set.lengthInLongWords(), 7);
    EXPECT_TRUE(set.Member(200));
}

TEST(Bitset, OrInPlaceTakesTheLongerWordCount) {
    TAntlrBitset small{std::uint64_t(1) << 5};
    TAntlrBitset large;
    large.Add(199);
    large.Add(70);
    small.orInPlace(&large);
    EXPECT_EQ(small.lengthInLongWords(), 4);
    EXPECT_EQ(small.toArray(), (std::vector<int>{5, 70, 199}));
    small.orInPlace(nullptr);
    EXPECT_EQ(small.Size(), 3);
}

TEST(Bitset, OrBitSetReturnsItselfOrANewSet) {
    auto a = TAntlrBitset::OfBitSet(3);
    auto b = TAntlrBitset::OfBitSet(70);
    // A null argument yields the very same object and not a copy, so changing that result would
    // change a as well. A real argument yields a new set and leaves both operands as they were.
    EXPECT_EQ(a->OrBitSet(nullptr).get(), a.get());
    auto u = a->OrBitSet(b.get());
    EXPECT_NE(u.get(), a.get());
    EXPECT_EQ(s8(u->toString()), "{3,70}");
    EXPECT_EQ(s8(a->toString()), "{3}");
    EXPECT_EQ(s8(b->toString()), "{70}");
}

TEST(Bitset, SizesAndEquality) {
    // CreateWithSize takes a number of bits and rounds up to whole words, whereas OfBitSet takes
    // members: 64 is the first member of word 1 and so already needs two words.
    EXPECT_EQ(TAntlrBitset::CreateWithSize(1).lengthInLongWords(), 1);
    EXPECT_EQ(TAntlrBitset::CreateWithSize(64).lengthInLongWords(), 1);
    EXPECT_EQ(TAntlrBitset::CreateWithSize(65).lengthInLongWords(), 2);
    EXPECT_EQ(TAntlrBitset::OfBitSet(130)->lengthInLongWords(), 3);
    EXPECT_EQ(TAntlrBitset::OfBitSet(1, 64)->lengthInLongWords(), 2);

    const int members[] = {2, 9, 2};
    auto listed = TAntlrBitset::CreateWithList(members);
    auto three = TAntlrBitset::OfBitSet(2, 9, 300);
    // Remove clears the bit but keeps the five words that member 300 asked for (300 / 64 = 4), so
    // equality must go by members and not by word counts.
    three->Remove(300);
    EXPECT_EQ(three->lengthInLongWords(), 5);
    EXPECT_TRUE(listed.equals(three.get())) << "words beyond the common length are 0";
    EXPECT_TRUE(three->equals(&listed));
    EXPECT_FALSE(listed.equals(nullptr));
    three->Add(300);
    EXPECT_FALSE(listed.equals(three.get()));

    TAntlrBitset empty;
    EXPECT_TRUE(empty.IsNil());
    EXPECT_EQ(s8(empty.toString()), "{}");
    // Member 1000 would lie in word 15; removing it must neither touch memory past the single word
    // nor grow the set.
    empty.Remove(1000); // a word that does not exist
    EXPECT_EQ(empty.lengthInLongWords(), 1);
    EXPECT_EQ(empty.getBit(5), 0u);
}

TEST(Bitset, ToStringWithNamesLeavesOutMembersWithoutName) {
    const TokenNames names = {u"<invalid>", u"<EOR>", u"<DOWN>", u"<UP>", u"\"SEMI\""};
    // The name table ends at index 4, so 9 has no name and is left out; without a table the
    // numbers themselves are written.
    auto set = TAntlrBitset::OfBitSet(1, 4, 9);
    EXPECT_EQ(s8(set->toString(&names)), "{<EOR>,\"SEMI\"}");
    EXPECT_EQ(s8(set->toString(nullptr)), "{1,4,9}");
}

TEST(Bitset, CloneIsIndependent) {
    TAntlrBitset set;
    set.Add(7);
    auto copy = set.Clone();
    copy->Add(8);
    EXPECT_FALSE(set.Member(8));
    EXPECT_TRUE(copy->Member(7));
}

TEST(IntArray, PushPopClear) {
    TAntlrIntArray stack;
    stack.push(3);
    stack.push(-7);
    EXPECT_EQ(stack.pop(), -7);
    stack.push(12);
    stack.Clear();
    EXPECT_EQ(stack.size(), 0);
    EXPECT_THROW(stack.pop(), Exception);
}

TEST(FastQueue, HeadMovesAndEmptiesWhenPassed) {
    TAntlrFastQueue<int> q;
    q.add(1);
    q.add(2);
    q.add(3);
    EXPECT_EQ(q.Remove(), 1);
    EXPECT_EQ(q.Remove(), 2);
    EXPECT_EQ(q.size(), 1);
    EXPECT_EQ(q.head(), 3);
    EXPECT_EQ(q.Remove(), 3);
    EXPECT_EQ(q.size(), 0);
    // The third Remove passed the last element and emptied the queue, so 4 is stored at the front
    // again and get(1) finds nothing.
    q.add(4);
    EXPECT_EQ(q.get(0), 4) << "the head starts over at 0";
    try {
        q.get(1);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(s8(e.Message()), "queue index out of range");
    }
    EXPECT_THROW(q.get(-1), Exception);
}

// A lookahead stream over the numbers 1..count, then 0 as the end element.
class CountingStream : public TAntlrLookaheadStream<int> {
public:
    explicit CountingStream(int count) : TAntlrLookaheadStream<int>(0), count_(count) {}
    int nextElement() override {
        ++calls;
        // The pre-increment yields 1 up to count_, then 0 on every further call. Those further
        // calls are counted too, which shows whether the stream asks again past its end.
        return produced_ < count_ ? ++produced_ : 0;
    }
    int calls = 0;

private:
    int count_;
    int produced_ = 0;
};

TEST(LookaheadStream, MarkKeepsTheBufferForRewinding) {
    CountingStream s(3);
    // The mark has to be set before the first consume: without one the buffer is dropped once its
    // last element is consumed, and rewind would have nothing to go back to.
    const int m = s.mark();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(s.LT(1), i);
        s.consume();
    }
    EXPECT_EQ(s.LT(1), 0);
    EXPECT_EQ(s.LT(-1), 3);
    s.rewind(m);
    EXPECT_EQ(s.LT(1), 1);
    EXPECT_EQ(s.LT(3), 3);
}

TEST(LookaheadStream, EndElementRepeatsWithoutAskingAgain) {
    CountingStream s(1);
    EXPECT_EQ(s.LT(2), 0);
    const int calls = s.calls;
    EXPECT_EQ(s.LT(5), 0);
    EXPECT_EQ(s.LT(50), 0);
    EXPECT_EQ(s.calls, calls);
    EXPECT_EQ(s.LT(0), 0);
}

TEST(LookaheadStream, ConsumingWithoutMarkEmptiesTheBuffer) {
    CountingStream s(2);
    // No LT comes before this, so consume itself must fetch the elements it skips.
    s.consume();
    s.consume();
    EXPECT_EQ(s.index(), 0) << "buffer emptied once the head passed its end";
    EXPECT_EQ(s.LT(1), 0);
    EXPECT_EQ(s.LT(-1), 0) << "nothing buffered behind the head";
}

} // namespace
