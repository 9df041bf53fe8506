// Prediction automata: unpacking of the packed tables, the walk of predict,
// and the special-state protocol, shown on the tables of decision 49 with a
// stub in place of the grammar's syntactic predicate.
#include "parser/runtime/dfa.h"
#include "toy.h"

#include <gtest/gtest.h>

#include <functional>

using namespace recognizer;

namespace {

std::string s8(const std::u16string& s) {
    return Utf16ToUtf8(s);
}

std::vector<std::int16_t> repeat(std::size_t n, std::int16_t v) {
    // Parentheses choose the constructor that takes a count and a value; braces would make a list
    // of the two numbers n and v.
    return std::vector<std::int16_t>(n, v);
}

TEST(Unpack, RunsOfCountAndValue) {
    EXPECT_EQ(unpackEncodedString(R"(\1\uffff\2\3)"), (std::vector<std::int16_t>{-1, 3, 3}));
    EXPECT_EQ(unpackEncodedString(R"(\1\uffff)"), (std::vector<std::int16_t>{-1}));
    EXPECT_EQ(unpackEncodedString(R"(\u0100\5)"), repeat(256, 5)) << "a count in hexadecimal";
    EXPECT_EQ(unpackEncodedString(R"(\2\ufffe\1\u7fff)"), (std::vector<std::int16_t>{-2, -2, 32767}));
    // Digits straight after the backslash are octal: 13 is 1 * 8 + 3 = 11 and 140 is 64 + 32 = 96.
    EXPECT_EQ(unpackEncodedString(R"(\13\140)"), repeat(11, 96)) << "octal count and value";
    EXPECT_TRUE(unpackEncodedString("").empty());
}

// The tables of decision 49 as the parser's automaton receives them.
const TDfaTables& Dfa49Tables() {
    static const std::string_view rows[] = {
        R"(\1\1\13\uffff\1\3\1\10\32\uffff\1\5\2\uffff\1\4\1\uffff\1\6\1\7\71\uffff\1\11\4\uffff\1\2)",
        R"(\1\12\140\uffff\1\2)",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        ""};
    // Unpacked once, on the first call, and kept until the program ends, so the returned reference
    // stays valid for each automaton built from it.
    static const TDfaTables tables =
        TDfaTables::Unpack(R"(\13\uffff)", R"(\13\uffff)", R"(\1\24\1\40\11\uffff)", R"(\2\u0081\11\uffff)",
                           R"(\2\uffff\1\1\1\2\1\4\1\5\1\6\1\7\1\10\1\11\1\3)", R"(\1\0\1\1\11\uffff)", rows);
    return tables;
}

enum : int {
    T_NOT = 20,
    T_NULL = 32,
    T_DEFAULT = 33,
    T_UNIQUE = 60,
    T_PRIMARY = 63,
    T_CHECK = 65,
    T_REFERENCES = 66,
    T_COLLATE = 124,
    T_DEFERRABLE = 129,
    ID = 9,
};

TEST(Dfa49, TablesDecodeToTheListedArrays) {
    const auto& t = Dfa49Tables();
    ASSERT_EQ(t.stateCount(), 11);
    EXPECT_EQ(t.eot, repeat(11, -1));
    EXPECT_EQ(t.eof, repeat(11, -1));
    // Only states 0 and 1 have a range of token types; resize fills the entries of the other nine
    // states with -1.
    std::vector<std::int16_t> min = {20, 32}, max = {129, 129};
    min.resize(11, -1);
    max.resize(11, -1);
    EXPECT_EQ(t.min, min);
    EXPECT_EQ(t.max, max);
    // The index is the state and the value the alternative it accepts, with -1 for a state that
    // must read on. The two numberings differ: state 3 accepts alternative 2 and state 10 accepts
    // alternative 3.
    EXPECT_EQ(t.accept, (std::vector<std::int16_t>{-1, -1, 1, 2, 4, 5, 6, 7, 8, 9, 3}));
    // The value is the number handed to specialStateTransition, and -1 marks a state that moves by
    // its row. Here the numbers 0 and 1 happen to equal the states they belong to.
    std::vector<std::int16_t> special = {0, 1};
    special.resize(11, -1);
    EXPECT_EQ(t.special, special);

    // Row of state 0: token types 20 to 129.
    const auto row0 = t.transition(0);
    // A row has one entry for each token type from min to max, both included: 129 - 20 + 1 = 110.
    ASSERT_EQ(row0.size(), 110u);
    std::vector<std::int16_t> expected0(110, -1);
    const std::pair<int, int> edges0[] = {{T_NOT, 1},        {T_NULL, 3},    {T_DEFAULT, 8},
                                          {T_UNIQUE, 5},     {T_PRIMARY, 4}, {T_CHECK, 6},
                                          {T_REFERENCES, 7}, {T_COLLATE, 9}, {T_DEFERRABLE, 2}};
    // Entries are found at type - min. T_COLLATE, for example, is 124 - 20 = 104, and entry 104
    // leads to state 9.
    for (auto [type, target] : edges0)
        expected0[static_cast<std::size_t>(type - 20)] = static_cast<std::int16_t>(target);
    EXPECT_EQ(std::vector<std::int16_t>(row0.begin(), row0.end()), expected0);

    // Row of state 1: token types 32 to 129.
    const auto row1 = t.transition(1);
    // 129 - 32 + 1 = 98, so T_NULL is the first entry and T_DEFERRABLE, at 97, the last; all
    // between them are -1.
    ASSERT_EQ(row1.size(), 98u);
    std::vector<std::int16_t> expected1(98, -1);
    expected1[T_NULL - 32] = 10;
    expected1[T_DEFERRABLE - 32] = 2;
    EXPECT_EQ(std::vector<std::int16_t>(row1.begin(), row1.end()), expected1);

    for (int s = 2; s < 11; ++s)
        EXPECT_TRUE(t.transition(s).empty()) << "state " << s;
    // A state number outside the table, above or below, gives an empty row instead of an
    // exception.
    EXPECT_TRUE(t.transition(11).empty());
    EXPECT_TRUE(t.transition(-1).empty());
}

// Decision 49 with its two special states, following the special-state
// protocol; the predicate over defer_subclause is a stub.
class StubDfa49 : public TAntlrDFA {
public:
    // The predicate is passed in as a function, so a test can choose its answer and watch when and
    // where it is called.
    StubDfa49(TAntlrBaseRecognizer* r, std::function<bool(IIntStream*)> synpred6)
        : TAntlrDFA(r, 49, Dfa49Tables()), synpred6_(std::move(synpred6)) {}

    std::u16string getDescription() const override {
        return u"554:4: ( ( defer_subclause )=> defer_subclause | T_NULL ( conflict_clause )? | T_NOT T_NULL "
               u"( "
               u"conflict_clause )? | T_PRIMARY T_KEY ( sortorder )? ( conflict_clause )? ( T_AUTOINCRE )? | "
               u"T_UNIQUE ( conflict_clause )? | T_CHECK LP expr_opt RP ( conflict_clause )? | T_REFERENCES "
               u"nm ( "
               u"eidlist_opt )? ( refargs )? | T_DEFAULT default_value_opt | collate )";
    }

    // Returns the next state for special state s. When no edge fits, the result comes from
    // specialStateFailed, which raises, or lets predict return 0 while the recognizer is
    // backtracking.
    int specialStateTransition(int s, IIntStream* input) override {
        switch (s) {
        case 0: {
            // The order of the calls matters. This one notes the lookahead and the position, then
            // takes the input back to the start of the decision; specialLA can be asked only after
            // it, and the predicate relies on the rewound input.
            beginSpecialState(0, input);
            const int la = specialLA(0);
            // Stays -1 when no branch applies. In the T_DEFERRABLE branch the token is compared
            // before the predicate is called, so the costly parse ahead runs for that token alone;
            // when the predicate says no, none of the later branches match either and the state
            // fails.
            int next = -1;
            if (la == T_NOT)
                next = 1;
            else if (la == T_DEFERRABLE && synpred6_(input))
                next = 2;
            else if (la == T_NULL)
                next = 3;
            else if (la == T_PRIMARY)
                next = 4;
            else if (la == T_UNIQUE)
                next = 5;
            else if (la == T_CHECK)
                next = 6;
            else if (la == T_REFERENCES)
                next = 7;
            else if (la == T_DEFAULT)
                next = 8;
            else if (la == T_COLLATE)
                next = 9;
            // Takes the input back to where the walk stood, since the predicate may have moved it.
            // This has to happen before the result is looked at, so that a failure is reported
            // with the token of this state.
            endSpecialState(0, input);
            return next >= 0 ? next : specialStateFailed(0, input);
        }
        case 1: {
            // Reached after T_NOT, with the walk one token into the decision; the predicate still
            // has to start at T_NOT, which is why the rewind is needed here above all.
            beginSpecialState(1, input);
            const int la = specialLA(1);
            int next = -1;
            if (la == T_NULL)
                next = 10;
            else if (la == T_DEFERRABLE && synpred6_(input))
                next = 2;
            endSpecialState(1, input);
            return next >= 0 ? next : specialStateFailed(1, input);
        }
        default:
            return -1;
        }
    }

private:
    std::function<bool(IIntStream*)> synpred6_;
};

// A token stream of the given types.
class TypeSource : public ITokenSource {
public:
    explicit TypeSource(std::vector<int> types) : types_(std::move(types)) {}
    Ref<IToken> nextToken() override {
        // Past the end of the list each call makes another EOF token, so the stream may ask as
        // often as it likes.
        if (next_ >= types_.size()) return TAntlrCommonToken::Create(kEOF);
        const int type = types_[next_];
        // The text is made from the position and not from the type: the first token reads "t0" and
        // the second "t1", at columns 0 and 3.
        auto t = TAntlrCommonToken::CreateWithText(type, u"t" + IntToStr(static_cast<int>(next_)));
        t->setLine(1);
        t->setCharPositionInLine(static_cast<int>(next_) * 3);
        ++next_;
        return t;
    }
    void reset() override { next_ = 0; }

private:
    std::vector<int> types_;
    std::size_t next_ = 0;
};

struct Fixture {
    // The lambda holds this, so a Fixture must stay where it was built and not be copied or moved.
    // The automaton gets a plain pointer to the parser; as the last of the three Refs it is
    // destroyed first, before the parser it points to.
    explicit Fixture(std::vector<int> types, bool predicate = true) {
        tokens = make<TAntlrCommonTokenStream>(make<TypeSource>(std::move(types)));
        parser = make<toy::ToyParser>(tokens);
        dfa = make<StubDfa49>(parser.get(), [this, predicate](IIntStream* in) {
            ++predicateCalls;
            // Noted before the two consume calls below, so it is the position at which the
            // automaton started the predicate.
            predicateSawIndex = in->index();
            in->consume(); // a predicate parses ahead; the handler seeks back
            in->consume();
            return predicate;
        });
    }
    Ref<TAntlrCommonTokenStream> tokens;
    Ref<toy::ToyParser> parser;
    Ref<StubDfa49> dfa;
    int predicateCalls = 0;
    int predicateSawIndex = -1;
};

TEST(Dfa49, PredictsTheAlternatives) {
    struct Case {
        std::vector<int> types;
        int alt;
    };
    // NOT NULL goes from state 0 by state 1 to state 10, which accepts 3; NOT DEFERRABLE goes by
    // state 1 to state 2, which accepts 1. DEFAULT is settled by its first token, so the T_NULL
    // after it is not needed for the choice.
    const Case cases[] = {
        {{T_NULL}, 2},       {{T_NOT, T_NULL, ID}, 3}, {{T_NOT, T_DEFERRABLE}, 1},
        {{T_DEFERRABLE}, 1}, {{T_PRIMARY, ID}, 4},     {{T_UNIQUE}, 5},
        {{T_CHECK}, 6},      {{T_REFERENCES}, 7},      {{T_DEFAULT, T_NULL}, 8},
        {{T_COLLATE}, 9},
    };
    for (const auto& c : cases) {
        Fixture f(c.types);
        // Reading one token first puts the stream on token 0, the position that is compared after
        // the prediction.
        f.tokens->LT(1);
        EXPECT_EQ(f.dfa->predict(f.tokens.get()), c.alt) << "first type " << c.types[0];
        EXPECT_EQ(f.tokens->index(), 0) << "prediction never moves the input";
    }
}

TEST(Dfa49, SpecialStatesSaveLookaheadAndRewindForThePredicate) {
    Fixture f({T_NOT, T_DEFERRABLE, ID});
    f.tokens->LT(1);
    EXPECT_EQ(f.dfa->predict(f.tokens.get()), 1);
    EXPECT_EQ(f.predicateCalls, 1);
    EXPECT_EQ(f.predicateSawIndex, 0) << "the predicate parses from the decision's first token";
    // The lookahead of each special state is kept in the recognizer under the decision and the
    // state, and is still there after predict has returned.
    EXPECT_EQ(f.parser->Get_LA(49, 0), T_NOT);
    EXPECT_EQ(f.parser->Get_LA(49, 1), T_DEFERRABLE);
    // State 1 was entered at index 1, although its predicate ran from index 0; this saved index is
    // the one the handler goes back to.
    EXPECT_EQ(f.dfa->Get_Index(1), 1);

    Fixture g({T_NULL});
    g.tokens->LT(1);
    EXPECT_EQ(g.dfa->predict(g.tokens.get()), 2);
    EXPECT_EQ(g.predicateCalls, 0) << "no predicate without its token";
}

TEST(Dfa49, FailuresNameTheStateAndTheToken) {
    struct Case {
        const char* name;
        std::vector<int> types;
        bool predicate;
        int state;
        int tokenIndex;
    };
    // The reported token is the one at which the walk stopped and not the first of the decision:
    // NOT UNIQUE fails in state 1 at token 1. For NOT alone that token is the EOF token, whose
    // index is -1.
    const Case cases[] = {
        {"a deferral clause that does not parse", {T_DEFERRABLE, ID}, false, 0, 0},
        {"NOT followed by anything else", {T_NOT, T_UNIQUE}, true, 1, 1},
        {"NOT at the end", {T_NOT}, true, 1, -1},
        {"no constraint", {ID}, true, 0, 0},
    };
    for (const auto& c : cases) {
        Fixture f(c.types, c.predicate);
        f.tokens->LT(1);
        try {
            f.dfa->predict(f.tokens.get());
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const ENoViableAltException& e) {
            EXPECT_EQ(e.decisionNumber, 49) << c.name;
            EXPECT_EQ(e.stateNumber, c.state) << c.name;
            ASSERT_TRUE(e.token) << c.name;
            EXPECT_EQ(e.token->getTokenIndex(), c.tokenIndex) << c.name;
            EXPECT_EQ(e.grammarDecisionDescription, f.dfa->getDescription()) << c.name;
            // The message is built from the token's type and the description: the first case
            // starts with "NoViableAltException(129<>[554:4:".
            EXPECT_EQ(s8(e.Message()), "NoViableAltException(" + std::to_string(e.token->GetType()) + "<>[" +
                                           s8(f.dfa->getDescription()) + "])")
                << c.name;
        }
        EXPECT_EQ(f.tokens->index(), 0) << c.name << ": rewound also when raising";
    }
}

TEST(Dfa49, WhileBacktrackingAFailureReturnsZero) {
    Fixture f({T_NOT, ID});
    f.tokens->LT(1);
    // With backtracking above 0 a dead end is no error: nothing is raised, failed is set and
    // predict returns 0, which cannot be mistaken for an alternative because those start at 1.
    f.parser->getState()->backtracking = 1;
    EXPECT_EQ(f.dfa->predict(f.tokens.get()), 0);
    EXPECT_TRUE(f.parser->getState()->failed);
    EXPECT_EQ(f.tokens->index(), 0);
}

// ---------------------------------------------------------------------------
// Small automata over an integer stream.

class IntList : public IIntStream {
public:
    explicit IntList(std::vector<int> v) : v_(std::move(v)) {}
    void consume() override { ++p_; }
    int LA(int i) override {
        ++laCalls;
        // LA(1) is the element at p_, hence the - 1. A position outside the list, on either side,
        // reads as EOF, so consume may run past the end.
        const int at = p_ + i - 1;
        return at >= 0 && at < static_cast<int>(v_.size()) ? v_[static_cast<std::size_t>(at)] : kEOF;
    }
    // Only the latest mark is remembered, for rewind without an argument; rewind(m) goes to the
    // given position and leaves the remembered one alone.
    int mark() override { return last_ = p_; }
    int index() override { return p_; }
    void rewind(int m) override { p_ = m; }
    void rewind() override { p_ = last_; }
    void release(int) override {}
    void seek(int i) override { p_ = i; }
    int size() override { return static_cast<int>(v_.size()); }
    int laCalls = 0;

private:
    std::vector<int> v_;
    int p_ = 0;
    int last_ = 0;
};

class PlainParser : public toy::ToyParser {
public:
    // The automata here read from an IntList; the parser over an empty text serves only as the
    // recognizer they must belong to.
    PlainParser() : toy::ToyParser(toy::Tokens(u"")) {}
};

TEST(Predict, AcceptingStartStateReadsNothing) {
    static const std::string_view rows[] = {""};
    static const TDfaTables t = TDfaTables::Unpack(R"(\1\uffff)", R"(\1\uffff)", R"(\1\uffff)", R"(\1\uffff)",
                                                   R"(\1\3)", R"(\1\uffff)", rows);
    auto rec = make<PlainParser>();
    auto dfa = make<TAntlrDFA>(rec.get(), 5, t);
    auto in = make<IntList>(std::vector<int>{7});
    // The start state already accepts 3, so the answer comes before any lookahead, as the count of
    // LA calls shows.
    EXPECT_EQ(dfa->predict(in.get()), 3);
    EXPECT_EQ(in->laCalls, 0);
    EXPECT_EQ(s8(dfa->getDescription()), "n/a");
}

// State 0: 'a' (97) to 1, any other symbol to 3 (end-of-token move);
// state 1: 'b' (98) to 2, at the end of input the accept entry of state 4;
// states 2, 3, 4 accept 1, 2, 3.
const TDfaTables& smallTables() {
    static const std::string_view rows[] = {R"(\1\1)", R"(\1\2)", "", "", ""};
    static const TDfaTables t =
        TDfaTables::Unpack(R"(\1\3\4\uffff)", R"(\1\uffff\1\4\3\uffff)", R"(\1\141\1\142\3\uffff)",
                           R"(\1\141\1\142\3\uffff)", R"(\2\uffff\1\1\1\2\1\3)", R"(\5\uffff)", rows);
    return t;
}

TEST(Predict, RowsEndOfTokenAndEndOfInput) {
    auto rec = make<PlainParser>();
    auto dfa = make<TAntlrDFA>(rec.get(), 6, smallTables());
    struct Case {
        std::vector<int> input;
        int alt;
    };
    // 97, 98 goes by state 1 to state 2. 120 is outside the row of state 0 and takes the
    // end-of-token move to state 3; so does EOF there, as that state has no end-of-input entry. 97
    // alone ends in state 1, whose end-of-input entry 4 accepts 3.
    const Case cases[] = {{{97, 98}, 1}, {{120}, 2}, {{97}, 3}, {{kEOF}, 2}};
    for (const auto& c : cases) {
        auto in = make<IntList>(c.input);
        EXPECT_EQ(dfa->predict(in.get()), c.alt) << c.input[0];
        EXPECT_EQ(in->index(), 0);
    }
    // State 1 has neither an edge for 120 nor an end-of-token move, so the walk stops there, and
    // the exception carries the symbol itself in c because there is no token.
    auto bad = make<IntList>(std::vector<int>{97, 120});
    try {
        dfa->predict(bad.get());
        FAIL() << "no exception";
    } catch (const ENoViableAltException& e) {
        EXPECT_EQ(e.stateNumber, 1);
        EXPECT_EQ(e.decisionNumber, 6);
        EXPECT_EQ(e.c, 120);
        EXPECT_EQ(s8(e.Message()), "NoViableAltException(120<>[n/a])");
    }
    EXPECT_EQ(bad->index(), 0);
}

TEST(Predict, BoundsAreUnsignedAndARangeWithoutRowHasNoMove) {
    // State 0: the range 0xFFFF..0xFFFF without a row (what generated tables
    // give states without edges); EOF lies below every bound.
    static const std::string_view rows[] = {""};
    static const TDfaTables t = TDfaTables::Unpack(R"(\1\uffff)", R"(\1\uffff)", R"(\1\uffff)", R"(\1\uffff)",
                                                   R"(\1\uffff)", R"(\1\uffff)", rows);
    auto rec = make<PlainParser>();
    auto dfa = make<TAntlrDFA>(rec.get(), 7, t);
    // 0xFFFF lies inside the range but finds no row to index, while EOF and 5 lie outside it. All
    // three must end in the same exception and not in a read past an empty row.
    for (int symbol : {0xFFFF, kEOF, 5}) {
        auto in = make<IntList>(std::vector<int>{symbol});
        EXPECT_THROW(dfa->predict(in.get()), ENoViableAltException) << symbol;
    }
}

TEST(Predict, TablesThatDisagreeAreRefused) {
    // Two rows against tables for a single state: the mismatch is caught while unpacking, before
    // an automaton could walk them.
    static const std::string_view rows[] = {"", ""};
    EXPECT_THROW(TDfaTables::Unpack(R"(\1\uffff)", R"(\1\uffff)", R"(\1\uffff)", R"(\1\uffff)", R"(\1\uffff)",
                                    R"(\1\uffff)", rows),
                 Exception);
}

} // namespace
