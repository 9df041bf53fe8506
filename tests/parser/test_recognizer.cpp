// The base recognizer: matching with single-token repair, recovery, the
// FOLLOW stack, error counting and the exact message texts; the parser base.
#include "toy.h"

#include <gtest/gtest.h>

using namespace recognizer;
using namespace toy;

namespace {

std::string s8(const std::u16string& s) {
    return Utf16ToUtf8(s);
}

// The stream starts unloaded at index -1 and fills on the first lookahead. Spaces become tokens
// off the parser's channel that still take an index, so "a x = 1 ;" has its visible tokens at 0,
// 2, 4, 6 and 8; the index checks below rely on this.
Ref<ToyParser> parserFor(const std::u16string& text) {
    return make<ToyParser>(Tokens(text));
}

// Deletion repair looks two tokens ahead: at x the wanted = comes next, so match reports x, drops
// it and returns the real = token, leaving the value as the next symbol.
TEST(Match, ExtraneousTokenIsSkipped) {
    auto p = parserFor(u"a x = 1 ;");
    auto ts = p->getTokenStream();
    p->match(ts.get(), ID, &ToyParser::FOLLOW_ID_in_assign);
    auto sym = ref_cast<IToken>(p->match(ts.get(), EQ, &ToyParser::FOLLOW_EQ_in_assign));
    ASSERT_TRUE(sym);
    EXPECT_EQ(sym->GetType(), EQ);
    EXPECT_EQ(s8(sym->getText()), "=");
    EXPECT_EQ(ts->LA(1), INT) << "x skipped, = consumed";
    EXPECT_EQ(p->getNumberOfSyntaxErrors(), 1);
    ASSERT_EQ(p->reported.size(), 1u);
    EXPECT_EQ(s8(p->reported[0]), "line 1:2 extraneous input x expecting \"EQ\"");
}

// Insertion repair applies when the token after the current one is not the wanted type but the
// current one may follow it: 1 is in the FOLLOW set of =, so match returns an invented token and
// leaves the stream where it was.
TEST(Match, MissingTokenIsConjured) {
    auto p = parserFor(u"a 1 ;");
    auto ts = p->getTokenStream();
    p->match(ts.get(), ID, &ToyParser::FOLLOW_ID_in_assign);
    auto sym = ref_cast<IToken>(p->match(ts.get(), EQ, &ToyParser::FOLLOW_EQ_in_assign));
    ASSERT_TRUE(sym);
    EXPECT_EQ(sym->GetType(), EQ);
    EXPECT_EQ(s8(sym->getText()), "<missing \"EQ\">");
    // Index -1 marks a token that is not in the stream buffer, so code using the result of match
    // must not look it up there.
    EXPECT_EQ(sym->getTokenIndex(), -1);
    EXPECT_EQ(sym->GetLine(), 1);
    EXPECT_EQ(sym->getCharPositionInLine(), 2) << "at the current token";
    EXPECT_EQ(ts->LA(1), INT) << "nothing consumed";
    EXPECT_EQ(p->getNumberOfSyntaxErrors(), 1);
    ASSERT_EQ(p->reported.size(), 1u);
    EXPECT_EQ(s8(p->reported[0]), "line 1:2 missing \"EQ\" at 1");
}

// Deletion fails because the token after the first ; is another ; and not =, and insertion fails
// because ; cannot follow = here. With both ruled out match throws, and reporting is left to
// whoever catches.
TEST(Match, NeitherRepairRaises) {
    auto p = parserFor(u"a ; ;");
    auto ts = p->getTokenStream();
    p->match(ts.get(), ID, &ToyParser::FOLLOW_ID_in_assign);
    try {
        p->match(ts.get(), EQ, &ToyParser::FOLLOW_EQ_in_assign);
        FAIL() << "no exception";
    } catch (const EMismatchedTokenException& e) {
        EXPECT_EQ(s8(e.Message()), "MismatchedTokenException(5<>6)");
        EXPECT_EQ(e.expecting, EQ);
        // The exception records the stream index, where the space at 1 counts, so the first ; is
        // at 2. Its raw text gives types as found<>expected, here 5 for SEMI and 6 for EQ.
        EXPECT_EQ(e.index, 2);
        EXPECT_EQ(e.line, 1);
        EXPECT_EQ(e.charPositionInLine, 2);
        EXPECT_EQ(s8(p->GetErrorMessage(e, p->GetTokenNames())), "mismatched input ; expecting \"EQ\"");
    }
    EXPECT_EQ(p->getNumberOfSyntaxErrors(), 0) << "raised, not reported";
}

TEST(Match, ErrorsInARowCountOnce) {
    // x is extraneous; then the value is missing before ";": two repairs with
    // no successful match between them count as one error.
    auto p = parserFor(u"a x = ;");
    auto ts = p->getTokenStream();
    const TAntlrBitset semi = Set({SEMI});
    p->match(ts.get(), ID, nullptr);
    p->match(ts.get(), EQ, &ToyParser::FOLLOW_EQ_in_assign);
    // Deleting x also consumes =, yet the flag stays set: a repair does not count as a successful
    // match, and this is what silences the next report.
    EXPECT_TRUE(p->getState()->errorRecovery);
    auto conjured = ref_cast<IToken>(p->match(ts.get(), INT, &semi));
    EXPECT_EQ(s8(conjured->getText()), "<missing \"INT\">");
    EXPECT_EQ(p->getNumberOfSyntaxErrors(), 1);
    EXPECT_EQ(p->reported.size(), 1u);
    p->match(ts.get(), SEMI, nullptr);
    EXPECT_FALSE(p->getState()->errorRecovery) << "the ; matched";
}

// Each statement lacks or has one token too many. The clean matches between the two repairs clear
// errorRecovery, so the second error is counted too instead of being swallowed as part of the
// first.
TEST(Match, ASuccessfulMatchEndsRecovery) {
    auto p = parserFor(u"a x = 1 ; b 2 ;");
    p->assign();
    p->assign();
    EXPECT_EQ(p->getNumberOfSyntaxErrors(), 2);
}

// With backtracking above zero a mismatch sets failed and returns before any repair or report,
// even though deleting x would have worked. Speculative parsing therefore has to test failed after
// a match, as no exception arrives.
TEST(Match, WhileBacktrackingAMismatchOnlyFails) {
    auto p = parserFor(u"a x = 1 ;");
    auto ts = p->getTokenStream();
    p->getState()->backtracking = 1;
    p->match(ts.get(), ID, nullptr);
    EXPECT_FALSE(p->getState()->failed);
    auto sym = p->match(ts.get(), EQ, &ToyParser::FOLLOW_EQ_in_assign);
    EXPECT_TRUE(p->getState()->failed);
    EXPECT_EQ(ts->index(), 2) << "nothing consumed";
    EXPECT_EQ(p->getNumberOfSyntaxErrors(), 0);
    // x itself is an ID, so this match succeeds from the unmoved position.
    p->match(ts.get(), ID, nullptr);
    EXPECT_FALSE(p->getState()->failed) << "a successful match clears it";
}

TEST(Match, MatchAnyClearsTheFlags) {
    auto p = parserFor(u"a b");
    p->getState()->errorRecovery = true;
    p->getState()->failed = true;
    p->getTokenStream()->LT(1); // load the buffer before consuming
    p->matchAny(p->getTokenStream().get());
    EXPECT_FALSE(p->getState()->errorRecovery);
    EXPECT_FALSE(p->getState()->failed);
    EXPECT_EQ(s8(p->getTokenStream()->LT(1)->getText()), "b");
}

// The end-of-input token has no useful position, so the invented ; borrows that of the last real
// token, the 1 at column 4.
TEST(Match, MissingTokenAtTheEndTakesThePositionOfTheLastToken) {
    auto p = parserFor(u"a = 1");
    auto ts = p->getTokenStream();
    p->match(ts.get(), ID, nullptr);
    p->match(ts.get(), EQ, nullptr);
    p->match(ts.get(), INT, nullptr);
    auto sym = ref_cast<IToken>(p->match(ts.get(), SEMI, &ToyParser::FOLLOW_SEMI_in_assign));
    ASSERT_TRUE(sym) << "EOR in the FOLLOW set with an empty stack allows the insertion";
    EXPECT_EQ(s8(sym->getText()), "<missing \"SEMI\">");
    EXPECT_EQ(sym->GetLine(), 1);
    EXPECT_EQ(sym->getCharPositionInLine(), 4);
    EXPECT_EQ(sym->GetChannel(), 0);
}

TEST(Match, ConjuredEofAndEmptyInput) {
    auto p = parserFor(u"");
    auto ts = p->getTokenStream();
    auto sym = ref_cast<IToken>(p->makeMissingSymbol(ts.get(), nullptr, kEOF, nullptr));
    EXPECT_EQ(s8(sym->getText()), "<missing EOF>");
    EXPECT_EQ(sym->GetLine(), 0) << "no token at all: the end-of-input position";
    EXPECT_EQ(sym->getCharPositionInLine(), -1);
}

// _fsp is the index of the top entry, so 1 means two entries remain. The recovery set leaves out
// the top one, which is why the ; at the error is skipped as well and the stream stops at b.
TEST(Rules, ExceptionLeavesTheFollowStackPushed) {
    // value() raises inside assign(); the caller's catch then recovers with
    // the FOLLOW set that is still on the stack (its pop never ran).
    auto p = parserFor(u"a = ; b = 2 ;");
    p->script();
    EXPECT_EQ(p->getNumberOfSyntaxErrors(), 1);
    EXPECT_EQ(p->getState()->_fsp, 1) << "assign's entry and value's entry stay";
    ASSERT_EQ(p->reported.size(), 1u);
    EXPECT_EQ(s8(p->reported[0]), "line 1:4 no viable alternative at input ;");
    // recover skipped to a token in the union of the entries below the top: {ID}.
    EXPECT_EQ(s8(p->getTokenStream()->LT(1)->getText()), "b");
}

TEST(Rules, WellFormedScript) {
    auto p = parserFor(u"a = 1 ; b = ( ( c ) ) ;");
    p->script();
    EXPECT_EQ(p->getNumberOfSyntaxErrors(), 0);
    // An index of -1 is the empty stack: on the normal path every push, including those for the
    // nested parentheses, was matched by a pop.
    EXPECT_EQ(p->getState()->_fsp, -1);
    EXPECT_EQ(p->getTokenStream()->LA(1), kEOF);
}

// recover compares the current stream index with lastErrorIndex to avoid looping without progress.
// The semicolons are at 6 and 8: the first call moves from 0 to 6, the second stays at 6 and
// stores it, and the third finds 6 again, so it consumes one symbol before scanning and ends at 8.
TEST(Recovery, SameIndexTwiceMakesProgress) {
    auto p = parserFor(u"a b c ; ; d");
    auto ts = p->getTokenStream();
    const TAntlrBitset semi = Set({SEMI});
    p->pushFollowSet(&semi);
    p->pushFollowSet(&semi); // the top entry is not part of the recovery set
    ENoViableAltException e(u"ENoViableAltException", 1, 0, ts);
    p->recover(ts.get(), e);
    EXPECT_EQ(ts->LA(1), SEMI);
    EXPECT_EQ(p->getState()->lastErrorIndex, 0);
    p->recover(ts.get(), e);
    EXPECT_EQ(ts->LA(1), SEMI) << "already at the set";
    EXPECT_EQ(p->getState()->lastErrorIndex, 6);
    p->recover(ts.get(), e);
    EXPECT_EQ(ts->index(), 8) << "the same index again: one symbol consumed first";
    EXPECT_EQ(ts->LA(1), SEMI);
    // skipUntilType stops on the current token if it already has the type; a type that never turns
    // up runs the stream to the end of input rather than failing.
    p->skipUntilType(ts.get(), SEMI);
    EXPECT_EQ(ts->index(), 8);
    p->skipUntilType(ts.get(), RP);
    EXPECT_EQ(ts->LA(1), kEOF);
}

// From the entry just below the top down to the bottom, the sets are united; d is on top, so its 8
// is missing. The 1 in the results is kEOR, the mark that a rule can end at that point.
TEST(FollowStack, CombineSkipsTheTopAndKeepsWalking) {
    auto p = parserFor(u"");
    const TAntlrBitset a = Set({5, kEOR}), b = Set({6}), c = Set({7, kEOR}), d = Set({8});
    p->pushFollowSet(&a);
    p->pushFollowSet(&b);
    p->pushFollowSet(&c);
    p->pushFollowSet(&d);
    EXPECT_EQ(s8(p->combineFollowStack(false).toString()), "{1,5,6,7}");
    // exact: c's EOR is removed, b without EOR does not stop the walk, a's EOR
    // at the bottom stays.
    EXPECT_EQ(s8(p->combineFollowStack(true).toString()), "{1,5,6,7}");
    // Lowering _fsp moves the top without clearing entries: at 2 the top is c, leaving a and b,
    // and at 0 nothing lies below the top.
    p->getState()->_fsp = 2;
    EXPECT_EQ(s8(p->buildRuleFollowSet().toString()), "{1,5,6}");
    p->getState()->_fsp = 0;
    EXPECT_TRUE(p->buildRecoverySet().IsNil()) << "a single entry: the empty set";
    p->getState()->_fsp = -1;
    EXPECT_TRUE(p->buildRecoverySet().IsNil());
}

// A FOLLOW set holding kEOR says the rule may end here, so what follows the rule in its callers
// counts too. {RP, kEOR} is widened by {SEMI} from the outer entry, and the current ; then
// qualifies.
TEST(FollowStack, MissingTokenWidensWithTheRuleFollow) {
    auto p = parserFor(u"a ;");
    auto ts = p->getTokenStream();
    const TAntlrBitset outer = Set({SEMI}), top = Set({INT});
    const TAntlrBitset follow = Set({RP, kEOR});
    // Without a FOLLOW set there is nothing to judge the current token by, so insertion is
    // refused.
    EXPECT_FALSE(p->mismatchIsMissingToken(ts.get(), nullptr));
    p->pushFollowSet(&outer);
    p->pushFollowSet(&top);
    ts->LT(1);
    ts->consume();
    EXPECT_TRUE(p->mismatchIsMissingToken(ts.get(), &follow)) << "SEMI from the entry below the top";
    EXPECT_EQ(s8(follow.toString()), "{1,9}") << "the given set is unchanged";
    // This set neither holds SEMI nor gets widened by the stack, so the same ; is rejected.
    EXPECT_FALSE(p->mismatchIsMissingToken(ts.get(), &ToyParser::FOLLOW_LP_in_value));
}

// A token's own text is shown when it has one; otherwise the type is shown in angle brackets, with
// EOF spelled out. A null token gives an empty string, so messages can be built without a check
// first.
TEST(Messages, TokenDisplayText) {
    auto blank = TAntlrCommonToken::Create(0);
    auto eof = TAntlrCommonToken::Create(kEOF);
    auto named = TAntlrCommonToken::CreateWithText(4, u"'quoted'");
    EXPECT_EQ(s8(TAntlrBaseRecognizer::tokenDisplayText(blank.get())), "<0>");
    EXPECT_EQ(s8(TAntlrBaseRecognizer::tokenDisplayText(eof.get())), "<EOF>");
    EXPECT_EQ(s8(TAntlrBaseRecognizer::tokenDisplayText(named.get())), "'quoted'");
    EXPECT_EQ(s8(TAntlrBaseRecognizer::tokenDisplayText(nullptr)), "");
}

TEST(Messages, ExceptionTextsAndMessages) {
    auto p = parserFor(u"x");
    auto ts = p->getTokenStream();
    const TokenNames* names = p->GetTokenNames();

    // The constructor takes the offending token from the stream's current position, so x with type
    // 4 is the found symbol in each exception below. Message gives raw type numbers, while
    // GetErrorMessage gives the readable text with names.
    ENoViableAltException nva(u"12:3: rule : ( A | B );", 7, 2, ts);
    EXPECT_EQ(s8(nva.Message()), "NoViableAltException(4<>[12:3: rule : ( A | B );])");
    EXPECT_EQ(s8(p->GetErrorMessage(nva, names)), "no viable alternative at input x");
    EXPECT_EQ(nva.decisionNumber, 7);
    EXPECT_EQ(nva.stateNumber, 2);

    EEarlyExitException early(5, ts);
    EXPECT_EQ(s8(early.Message()), "");
    EXPECT_EQ(s8(p->GetErrorMessage(early, names)), "required (...)+ loop did not match anything at input x");

    // A null set is allowed and is printed as null in both texts.
    EMismatchedSetException noSet(nullptr, ts);
    EXPECT_EQ(s8(noSet.Message()), "MismatchedSetException(4<>null)");
    EXPECT_EQ(s8(p->GetErrorMessage(noSet, names)), "mismatched input x expecting set null");
    const TAntlrBitset set = Set({SEMI, RP});
    EMismatchedSetException withSet(&set, ts);
    EXPECT_EQ(s8(withSet.Message()), "MismatchedSetException(4<>{5,9})");
    EXPECT_EQ(s8(p->GetErrorMessage(withSet, names)), "mismatched input x expecting set {\"SEMI\",\"RP\"}");

    EMismatchedTokenException toEof(kEOF, ts);
    EXPECT_EQ(s8(p->GetErrorMessage(toEof, nullptr)), "mismatched input x expecting EOF")
        << "EOF needs no name list";
    // Type 40 lies beyond the toy grammar's name list, so the lookup throws instead of reading
    // outside it; a null list is refused in the same way for types other than EOF.
    EMismatchedTokenException unnamed(40, ts);
    EXPECT_THROW(p->GetErrorMessage(unnamed, names), Exception)
        << "a name the list lacks is refused, not read";
    EXPECT_THROW(p->GetErrorMessage(unnamed, nullptr), Exception);

    EMismatchedRangeException range(1, 3, ts);
    EXPECT_EQ(s8(p->GetErrorMessage(range, names)), "") << "other exceptions give their own message";

    ERewriteEmptyStreamException empty(u"token COMMA");
    EXPECT_EQ(s8(empty.Message()), "token COMMA");
    EXPECT_STREQ(empty.what(), "token COMMA");
}

TEST(Messages, ExceptionAtTheEndOfInput) {
    auto p = parserFor(u"x");
    auto ts = p->getTokenStream();
    ts->consume();
    EMismatchedTokenException e(SEMI, ts);
    // At the end of input the exception still carries a token, of type -1 and with the position 0
    // and -1, so the message code can treat it like an ordinary one.
    ASSERT_TRUE(e.token);
    EXPECT_EQ(e.token->GetType(), kEOF);
    EXPECT_EQ(e.line, 0);
    EXPECT_EQ(e.charPositionInLine, -1);
    EXPECT_EQ(e.c, kEOF);
    EXPECT_EQ(s8(e.Message()), "MismatchedTokenException(-1<>5)");
    EXPECT_EQ(s8(p->GetErrorMessage(e, p->GetTokenNames())), "mismatched input <EOF> expecting \"SEMI\"");
}

// A copy made through the base interface must keep its dynamic type, or later type checks would
// pick the wrong message. The text still begins with MismatchedTokenException because the
// unwanted-token class takes it over unchanged.
TEST(Messages, CloneKeepsTheClass) {
    auto p = parserFor(u"x");
    EUnwantedTokenException e(SEMI, p->getTokenStream());
    auto copy = e.clone();
    EXPECT_NE(dynamic_cast<EUnwantedTokenException*>(copy.get()), nullptr);
    EXPECT_EQ(s8(copy->Message()), "MismatchedTokenException(4<>5)");
}

TEST(Stores, LookaheadCountersAndNames) {
    auto p = parserFor(u"");
    p->Set_LA(67, 2, 9);
    p->Set_LA(67, 3, 10);
    EXPECT_EQ(p->Get_LA(67, 2), 9);
    p->Set_LA(67, 2, 11);
    EXPECT_EQ(p->Get_LA(67, 2), 11) << "a stored value replaces the earlier one";
    // The key is decision x 256 + state: these two share one entry.
    p->Set_LA(1, 256, 42);
    EXPECT_EQ(p->Get_LA(2, 0), 42);
    p->Set_cnt(12, 0);
    p->Set_cnt(12, p->Get_cnt(12) + 1);
    EXPECT_EQ(p->Get_cnt(12), 1);
    // SIndex hands out numbers from 0 in order of first use, and asking again for a known text
    // returns its old number.
    EXPECT_EQ(p->SIndex(u"token COMMA"), 0);
    EXPECT_EQ(p->SIndex(u"rule expr"), 1);
    EXPECT_EQ(p->SIndex(u"token COMMA"), 0);
    p->Set_Start(u"x", 3);
    EXPECT_EQ(p->Get_Start(u"x"), 3);
}

// Memo entries map a rule and a start index to a stop index or a failure. ruleAlreadyParsed must
// run first, since it creates the rule's memo and recordRuleMemo drops results for a rule without
// one.
TEST(RuleMemo, StoresStopIndexesAndFailures) {
    auto p = parserFor(u"a = 1 ; b");
    auto ts = p->getTokenStream();
    ts->LT(1);
    EXPECT_FALSE(p->ruleAlreadyParsed(ts.get(), 3)) << "creates the empty memo of rule 3";
    const int start = ts->index();
    p->assign();
    p->recordRuleMemo(ts.get(), 3, start);
    p->recordRuleMemo(ts.get(), 9, start); // no memo for rule 9: nothing stored
    // After a = 1 ; the stream stands on b at index 8, so the stored stop is 7, the space before
    // it. A later hit seeks to 7 + 1 and skips parsing the rule again.
    EXPECT_EQ(p->ruleMemoLookup(3, start), 7) << "the index before the current one";
    EXPECT_EQ(p->ruleMemoLookup(9, start), kMemoRuleUnknown);
    ts->seek(start);
    EXPECT_TRUE(p->ruleAlreadyParsed(ts.get(), 3));
    EXPECT_EQ(ts->index(), 8) << "seeks past the stop index";
    // Recording while failed is set stores a failure for start index 8. A hit on such an entry
    // also returns true but sets failed again, so callers must check the flag and not take true
    // for success.
    p->getState()->failed = true;
    p->recordRuleMemo(ts.get(), 3, 8);
    p->getState()->failed = false;
    EXPECT_TRUE(p->ruleAlreadyParsed(ts.get(), 3));
    EXPECT_TRUE(p->getState()->failed);
    p->reset();
    EXPECT_FALSE(p->getState()->failed);
    EXPECT_EQ(p->ruleMemoLookup(3, start), kMemoRuleUnknown) << "reset empties the memo";
}

// reset clears the error count and rewinds the stream already held. Replacing the stream must
// leave it at -1, because any other index would stop the first lookahead from loading it.
TEST(ParserBase, ResetAndSetTokenStream) {
    auto p = parserFor(u"a = 1 ;");
    p->assign();
    p->getState()->syntaxErrors = 3;
    p->reset();
    EXPECT_EQ(p->getNumberOfSyntaxErrors(), 0);
    EXPECT_EQ(p->getTokenStream()->index(), 0);
    // A fresh, unloaded stream taken after the reset still loads on first look.
    p->SetTokenStream(Tokens(u"b = 2 ;"));
    EXPECT_EQ(p->getTokenStream()->index(), -1);
    p->assign();
    EXPECT_EQ(p->getNumberOfSyntaxErrors(), 0);
}

// Both parsers work on one state object, so a count set through the second shows up in the first.
// The parent stays the first parser, and destroying the borrower must not free or reset the state.
TEST(ParserBase, SharedState) {
    auto p = parserFor(u"a");
    auto second = make<ToyParser>(Tokens(u"b"), p->getState());
    second->getState()->syntaxErrors = 2;
    EXPECT_EQ(p->getNumberOfSyntaxErrors(), 2);
    EXPECT_EQ(p->getState()->parent, p.get());
    second = nullptr; // leaves the borrowed state alone
    EXPECT_EQ(p->getNumberOfSyntaxErrors(), 2);
}

TEST(Helpers, IfThen) {
    EXPECT_EQ(IfThenInt(true, 1, 2), 1);
    EXPECT_EQ(IfThenInt(false, 1, 2), 2);
    EXPECT_EQ(s8(IfThenStr(false, u"a", u"b")), "b");
    EXPECT_TRUE(IfThenBool(true, true, false));
    // The last check picks the empty reference although the other argument is a live token, so a
    // null choice has to come through as null.
    Ref<IToken> t = TAntlrCommonToken::Create(4);
    EXPECT_EQ(IfThenIntf(false, t, Ref<IToken>()).get(), nullptr);
}

} // namespace
