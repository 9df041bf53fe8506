// TSqliteParser: construction, the helpers every rule shares, syntax hints,
// the completion state and the syntactic predicates.
#include "parser/sqliteparser.h"

#include "parser/treeprinter.h"

#include <typeinfo>

namespace sqlparse {

using namespace recognizer;

// The follow sets are built up front, while the tree adaptor and the automata stay unset until
// their getters or makers below are first called.
TSqliteParser::TSqliteParser(Ref<ITokenStream> in, TRecognizerSharedState* st)
    : TAntlrParser(std::move(in), st), followSets_(BuildFollowSets()) {}

TSqliteParser::~TSqliteParser() = default;

// The nesting error gets its own text here, and everything else keeps the base wording. RecordHint
// takes its hint text from this method too.
std::u16string TSqliteParser::GetErrorMessage(const ERecognitionException& e,
                                              const recognizer::TokenNames* tokenNames) {
    if (dynamic_cast<const ENestingTooDeepException*>(&e)) return u"nesting too deep";
    return TAntlrParser::GetErrorMessage(e, tokenNames);
}

// The adaptor is made on the first call, so one passed to setTreeAdaptor before that is kept. The
// default one sets commonAdaptor_, which lets the finishing helpers below cast nodes to
// TAntlrCommonTree without a check.
const Ref<ITreeAdaptor>& TSqliteParser::getTreeAdaptor() {
    if (!adaptor) {
        // The nodes of the parse live in one arena, which its tree keeps; the
        // arena keeps the token stream, so that nodes need not count on tokens.
        auto common = make<TAntlrCommonTreeAdaptor>();
        auto arena = make<TTreeArena>();
        if (commonInput_) arena->keepStream(Ref<TAntlrCommonTokenStream>(commonInput_));
        common->setArena(std::move(arena));
        adaptor = std::move(common);
        commonAdaptor_ = true;
    }
    return adaptor;
}

// The test is for the exact type, not for a base class: a derived adaptor may make other nodes or
// override methods, and the shortcuts taken under commonAdaptor_ would bypass them. A null adaptor
// gives false.
void TSqliteParser::setTreeAdaptor(Ref<ITreeAdaptor> value) {
    adaptor = std::move(value);
    commonAdaptor_ = adaptor && typeid(*adaptor) == typeid(TAntlrCommonTreeAdaptor);
}

// ---------------------------------------------------------------------------
// Syntax hints and completion state

void TSqliteParser::ProcessError(const ERecognitionException& re) {
    RecordHint(re);
    // NgInputState survives only an error whose token starts exactly at the cursor position. An
    // error elsewhere, or one without a token, says nothing about the input at the cursor, so the
    // state is reset.
    if (!re.token || !AtCurrPos(re.token.get())) NgInputState = schema::isUnknown;
    ++state->syntaxErrors;
}

// Token positions count from 0 and hint columns from 1, with the end column exclusive: a token of
// three characters at position 4 gives columns 5 to 8. A token with empty text has no width to
// mark and leaves no hint.
void TSqliteParser::RecordHint(const ERecognitionException& re) {
    if (re.token) {
        const int beginCol = re.token->getCharPositionInLine() + 1;
        const int endCol = beginCol + static_cast<int>(re.token->getText().size());
        if (endCol > beginCol) {
            auto hint = std::make_unique<schema::TSyntaxCheck>();
            hint->SetHint(QString::fromStdU16String(GetErrorMessage(re, GetTokenNames())));
            hint->SetRow(re.token->GetLine());
            hint->SetBeginCol(beginCol);
            hint->SetEndCol(endCol);
            HintList.push_back(std::move(hint));
        }
    }
}

// The base method need not count every error it is given, so the counter is compared before and
// after. Only the first counted error inside a statement goes into statementRepair_; later ones do
// not replace it. It is cloned because the reference need not outlive the handling of the
// exception.
void TSqliteParser::ReportError(const ERecognitionException& e) {
    const int before = state->syntaxErrors;
    TAntlrParser::ReportError(e);
    if (inStatement_ && !statementRepair_ && state->syntaxErrors > before) statementRepair_ = e.clone();
}

bool TSqliteParser::AtCurrPos(const IToken* token) const {
    return token && token->GetLine() == CurrentRow && token->getCharPositionInLine() + 1 == CurrentCol;
}

// ---------------------------------------------------------------------------
// Automata

TAntlrDFA22* TSqliteParser::GetDfa22() {
    // Built on first use and then reused, as in the getters for 154 and 168. The raw pointer stays
    // owned by the member.
    if (!dfa22) dfa22 = make<TAntlrDFA22>(this);
    return dfa22.get();
}

// Unlike GetDfa22 this makes a new automaton on each call and replaces the one held, so a pointer
// from an earlier call must not be relied on afterwards.
TAntlrDFA67* TSqliteParser::newDfa67() {
    dfa67 = make<TAntlrDFA67>(this);
    return dfa67.get();
}

TAntlrDFA79* TSqliteParser::newDfa79() {
    dfa79 = make<TAntlrDFA79>(this);
    return dfa79.get();
}

TAntlrDFA154* TSqliteParser::GetDfa154() {
    if (!dfa154) dfa154 = make<TAntlrDFA154>(this);
    return dfa154.get();
}

TAntlrDFA168* TSqliteParser::GetDfa168() {
    if (!dfa168) dfa168 = make<TAntlrDFA168>(this);
    return dfa168.get();
}

// The caller gets a writable reference, so handing out a slot already counts as touching it: slot
// 3 sets bit 8 in the mask. keepSpeculative saves just the marked slots, so a speculative run that
// changed a slot by another way would not be replayed in full. The slot number must fit the 64-bit
// mask.
TDfa67Slot& TSqliteParser::dfa67Slot(int slot) {
    dfa67Touched_ |= std::uint64_t{1} << slot;
    return dfa67Slots_[static_cast<std::size_t>(slot)];
}

// ---------------------------------------------------------------------------
// Rule helpers

void TRuleRoot::add(const Ref<ITree>& child) {
    // Adding A, B and C runs as follows: A is held as it is with single_ set, B causes a nil list
    // to be made that takes A and then B, and C is appended to that list. A rule with one element
    // thus never pays for a list.
    if (!adaptor_ || !child) return;
    if (!node_) {
        if (child->isNil() && child->getChildCount() == 0) return; // an empty list adds nothing
        node_ = child;
        single_ = true;
        return;
    }
    if (single_) {
        // A second element: from now on a list. A nil-rooted first element is
        // that list already.
        single_ = false;
        if (!node_->isNil()) {
            Ref<ITree> list = adaptor_->null();
            list->addChild(node_);
            node_ = std::move(list);
        }
    }
    node_->addChild(child);
}

void TRuleRoot::take(Ref<ITree>& child) {
    add(std::move(child));
}

inline Ref<ITree> TRuleRoot::result() {
    // The shortcut is for one real node. A list, including a single element that is itself
    // nil-rooted, goes through rulePostProcessing instead. After the shortcut the root is empty,
    // so the result can be taken only once.
    if (single_ && !node_->isNil()) {
        // The rule ends here: the root hands its element over.
        Ref<ITree> element = std::move(node_);
        single_ = false;
        if (common_) {
            auto* node = static_cast<TAntlrCommonTree*>(element.get());
            // The qualified calls skip virtual dispatch, which is valid only because common_
            // vouches for the node's exact kind. Parent and index are cleared so that the element
            // is a free root before another rule adopts it.
            node->TAntlrCommonTree::setParent(nullptr);
            node->TAntlrCommonTree::setChildIndex(-1);
        } else {
            element->setParent(nullptr);
            element->setChildIndex(-1);
        }
        return element;
    }
    return adaptor_->rulePostProcessing(node_);
}

inline void TSqliteParser::finishTree(TRuleReturn& r, Ref<ITree>&& tree) {
    // The stop token is the last one consumed. It is set before the backtracking test because the
    // end of a rule is recorded in speculative runs too, while trees are not built there.
    r.SetStop(peek(-1));
    if (backtracking()) return;
    if (!commonAdaptor_) {
        adaptor->setTokenBoundaries(tree, Ref<IToken>(const_cast<IToken*>(r.GetStart())),
                                    Ref<IToken>(const_cast<IToken*>(r.GetStop())));
    } else if (tree) {
        // With the common adaptor the token span is written straight into the node; any other
        // adaptor gets the call through its interface above, even for a null tree.
        stampRuleSpan(static_cast<TAntlrCommonTree&>(*tree), r);
    }
    r.setTree(std::move(tree));
}

void TSqliteParser::finish(TRuleReturn& r, TRuleRoot& root) {
    if (root)
        finishTree(r, root.result());
    else
        finishTree(r, nullptr);
}

void TSqliteParser::finish(TRuleReturn& r, const Ref<ITree>& root) {
    // The adaptor is left alone during backtracking, since root then carries no tree worth
    // processing.
    finishTree(r, backtracking() ? nullptr : adaptor->rulePostProcessing(root));
}

void TSqliteParser::finishUnder(TRuleReturn& r, int type, TRuleRoot& items) {
    if (backtracking()) {
        finishTree(r, nullptr);
        return;
    }
    // What becomeRoot does with a fresh node: it takes the items as children.
    Ref<ITree> node = imaginary(type);
    if (commonAdaptor_) {
        // The common adaptor made a common node: it is filled without dispatch.
        auto* common = static_cast<TAntlrCommonTree*>(node.get());
        // The collected items become children of the new node: items A and B under type T give
        // T(A, B). Without items the node stays a leaf.
        if (items.flat()) common->TAntlrBaseTree::addChild(items.flat());
        r.SetStop(peek(-1));
        stampRuleSpan(*common, r);
        r.setTree(std::move(node));
        return;
    }
    if (items.flat()) node->addChild(items.flat());
    finishTree(r, std::move(node));
}

std::u16string TSqliteParser::textOf(const IToken* start, const IToken* stop) {
    if (!start || !stop) return {};
    return input->toString(start->getTokenIndex(), stop->getTokenIndex());
}

bool TSqliteParser::objectName(TRuleRoot& root, FollowId follow) {
    pushFollowSet(followSet(follow));
    auto name = dbname();
    // The follow set pushed above is popped before the failure test, so that both ways out leave
    // the stack balanced.
    --state->_fsp;
    if (state->failed) return false;
    if (!backtracking()) {
        root.add(name.getTree());
        // The order matters: the pending state is copied to OkInputState before it is reset. Both
        // happen outside backtracking only, so that a speculative run cannot disturb the
        // completion state.
        if (name.getat()) OkInputState = NgInputState;
        NgInputState = schema::isUnknown;
    }
    return true;
}

bool TSqliteParser::token(TRuleRoot& root, int ttype, FollowId follow, bool keep) {
    const int la = LA(1);
    // A ";" ends a statement: it is never skipped as an extra token.
    if (la == SEMI && ttype != SEMI && LA(2) == ttype && !backtracking())
        throw EMismatchedTokenException(ttype, input);
    if (la == ttype) {
        // The match, without its detours.
        const IToken* t = peek(1);
        consume();
        state->errorRecovery = false;
        state->failed = false;
        if (keep && root) root.add(leaf(Ref<IToken>(const_cast<IToken*>(t))));
        return true;
    }
    // Only a mismatch gets here. match either recovers and returns the token to use, throws, or
    // sets the failed flag while backtracking.
    Ref<IInterface> sym = match(input.get(), ttype, followSet(follow));
    if (state->failed) return false;
    if (keep && root) root.add(leaf(Ref<IToken>(static_cast<IToken*>(sym.get()))));
    return true;
}

bool TSqliteParser::matchSet(TRuleRoot& root, bool inSet) {
    // The caller has already tested the current token against the set. Speculative runs signal
    // failure by the flag, real ones by an exception.
    if (!inSet) {
        if (backtracking()) {
            state->failed = true;
            return false;
        }
        throw EMismatchedSetException(nullptr, input);
    }
    const IToken* t = peek(1);
    consume();
    if (root) root.add(leaf(Ref<IToken>(const_cast<IToken*>(t))));
    state->errorRecovery = false;
    state->failed = false;
    return true;
}

bool TSqliteParser::noViableAlt(int decision, int stateNumber, int k) {
    if (backtracking()) {
        state->failed = true;
        return false;
    }
    // The exception takes its position from the stream, so the stream is moved to the token where
    // the decision failed: k = 3 steps over two tokens. It is moved back before the throw, so that
    // recovery starts where the decision began.
    const int here = input->index();
    for (int i = 1; i < k; ++i)
        input->consume();
    ENoViableAltException e(u"ENoViableAltException", decision, stateNumber, input);
    input->seek(here);
    throw e;
}

bool TSqliteParser::refuseAt(int decision, int at) {
    if (backtracking()) {
        state->failed = true;
        return false;
    }
    // Same scheme as in noViableAlt, but the place to blame is given as an absolute stream index
    // rather than a lookahead depth.
    const int here = input->index();
    input->seek(at);
    ENoViableAltException e(u"ENoViableAltException", decision, 0, input);
    input->seek(here);
    throw e;
}

// Both ends are included, and tokens off the default channel, such as blanks, are left out. If
// from is greater than to, the result is empty.
std::vector<int> TSqliteParser::typesBetween(int from, int to) {
    std::vector<int> types;
    for (int i = from; i <= to; ++i)
        if (const Ref<IToken> token = input->get(i); token && token->GetChannel() == kDefaultChannel)
            types.push_back(token->GetType());
    return types;
}

bool TSqliteParser::earlyExit(int decision) {
    // Control never returns true: a repetition that needs at least one pass found none, which is a
    // failed flag when speculating and an exception otherwise.
    if (backtracking()) {
        state->failed = true;
        return false;
    }
    throw EEarlyExitException(decision, input);
}

Ref<ITree> TSqliteParser::newImaginary(int type) {
    // The names of the token types, made once: the tokens of imaginary nodes
    // refer to them instead of holding copies.
    static const std::vector<std::u16string> names = [] {
        std::vector<std::u16string> out;
        out.reserve(kTokenTypeCount);
        for (int t = 0; t < kTokenTypeCount; ++t)
            out.emplace_back(TokenTypeName(t));
        return out;
    }();
    // Types outside the table cannot index the names or the token cache, so their token is made
    // afresh on each call.
    if (type < 0 || type >= kTokenTypeCount)
        return adaptor->CreateWithToken(type, std::u16string(TokenTypeName(type)));
    // Nothing changes the token of a node: the nodes of one type share one.
    Ref<IToken>& token = imaginaryTokens_[static_cast<std::size_t>(type)];
    // The token refers to the text in the static table, which outlives every tree. Because it is
    // shared, changing it through one node would change all nodes of that type.
    if (!token) token = TAntlrCommonToken::CreateWithFixedText(type, names[static_cast<std::size_t>(type)]);
    return leaf(token);
}

void TSqliteParser::TDepth::tooDeep() {
    // In a speculative run the constructor still completes, so depth_ is left to the destructor.
    // nestingExceeded_ records that the failure came from depth and not from the input failing to
    // match.
    ok_ = false;
    if (parser_.backtracking()) {
        parser_.state->failed = true;
        parser_.nestingExceeded_ = true;
        return;
    }
    --parser_.depth_; // the destructor does not run when the constructor throws
    throw ENestingTooDeepException(parser_.input);
}

// ---------------------------------------------------------------------------
// Syntactic predicates

bool TSqliteParser::replaySpeculative(std::uint64_t key) {
    // Returns whether an outcome was known, not whether it matched; the match is reported through
    // state->failed.
    auto kept = predicateMemo_.find(key);
    if (kept == predicateMemo_.end()) return false;
    // What the run left in decision 67's slots is part of its outcome.
    for (const auto& [slot, value] : kept->second.saved)
        dfa67Slots_[static_cast<std::size_t>(slot)] = value;
    // The replayed slots count as touched for the enclosing run as well, which otherwise would
    // save an incomplete outcome of its own.
    dfa67Touched_ |= kept->second.touched;
    // A negative stop means that the position stays where it is, which is what synpred stores.
    if (kept->second.stop >= 0) input->seek(kept->second.stop);
    state->failed = !kept->second.matched;
    return true;
}

// Expects dfa67Touched_ to hold the marks of this run alone, with those of the enclosing run
// passed in outerTouched. With outer mask 1 and inner mask 4, the outcome stores 4 and the member
// ends up as 5. An outcome already stored under the key is not overwritten.
void TSqliteParser::keepSpeculative(std::uint64_t key, bool matched, int stop, std::uint64_t outerTouched) {
    TPredicateOutcome outcome;
    outcome.matched = matched;
    outcome.stop = stop;
    outcome.touched = dfa67Touched_;
    for (int slot = 0; slot < kDfa67Slots; ++slot)
        if (dfa67Touched_ & (std::uint64_t{1} << slot))
            outcome.saved.emplace_back(slot, dfa67Slots_[static_cast<std::size_t>(slot)]);
    predicateMemo_.emplace(key, std::move(outcome));
    dfa67Touched_ |= outerTouched;
}

template <class Fragment> bool TSqliteParser::synpred(int number, Fragment fragment) {
    const int start = input->index();
    // The predicate number fills the upper half and the token index the lower: predicate 7 at
    // index 12 gives 0x70000000C. Each number must therefore stand for one fragment, or answers
    // would be mixed up.
    const std::uint64_t key = (static_cast<std::uint64_t>(number) << 32) | static_cast<std::uint32_t>(start);
    if (replaySpeculative(key)) {
        // The replay may have set the failed flag, but a predicate answers by its return value and
        // must leave the parser unfailed.
        state->failed = false;
        return predicateMemo_.find(key)->second.matched;
    }
    // The mask is emptied so that only the slots touched by this fragment are stored with it;
    // keepSpeculative merges the outer marks back.
    const std::uint64_t outerTouched = std::exchange(dfa67Touched_, 0);
    // A fragment that fails or throws can leave follow sets pushed, so the stack level is noted
    // here and restored below.
    const int fsp = state->_fsp;
    ++state->backtracking;
    const int marker = input->mark();
    try {
        fragment();
    } catch (const ERecognitionException&) {
        // a failure like any other; the flag decides
    }
    // The flag must be read before it is cleared below. The input is rewound whether or not the
    // fragment matched, since a predicate only looks ahead.
    const bool matched = !state->failed;
    input->rewind(marker);
    --state->backtracking;
    state->failed = false;
    state->_fsp = fsp;
    keepSpeculative(key, matched, -1, outerTouched);
    return matched;
}

// The root is empty and only satisfies the signature of call, as no tree is built while
// speculating. The number given to synpred is part of the memo key.
bool TSqliteParser::synpred7_Sqlite() {
    return synpred(7, [this] {
        TRuleRoot none;
        call(none, &TSqliteParser::cast_function, FOLLOW_cast_function_in_synpred7_Sqlite);
    });
}

bool TSqliteParser::synpred8_Sqlite() {
    return synpred(8, [this] {
        TRuleRoot none;
        call(none, &TSqliteParser::dfunction, FOLLOW_dfunction_in_synpred8_Sqlite);
    });
}

bool TSqliteParser::synpred9_Sqlite() {
    return synpred(9, [this] {
        TRuleRoot none;
        call(none, &TSqliteParser::likeop, FOLLOW_likeop_in_synpred9_Sqlite);
    });
}

bool TSqliteParser::synpred10_Sqlite() {
    return synpred(10, [this] {
        TRuleRoot none;
        call(none, &TSqliteParser::between_op, FOLLOW_between_op_in_synpred10_Sqlite);
    });
}

// The && stops at the first token that does not match, so T_DATABASE is tried only after T_ATTACH.
bool TSqliteParser::synpred4_Sqlite() {
    return synpred(4, [this] {
        TRuleRoot none;
        token(none, T_ATTACH, FOLLOW_T_ATTACH_in_synpred4_Sqlite) &&
            token(none, T_DATABASE, FOLLOW_T_DATABASE_in_synpred4_Sqlite);
    });
}

bool TSqliteParser::synpred5_Sqlite() {
    return synpred(5, [this] {
        TRuleRoot none;
        token(none, T_DETACH, FOLLOW_T_DETACH_in_synpred5_Sqlite) &&
            token(none, T_DATABASE, FOLLOW_T_DATABASE_in_synpred5_Sqlite);
    });
}

bool TSqliteParser::synpred6_Sqlite() {
    return synpred(6, [this] {
        TRuleRoot none;
        call(none, &TSqliteParser::defer_subclause, FOLLOW_defer_subclause_in_synpred6_Sqlite);
    });
}

// Looks for a name, a dot and a star in that order. The name alone would not tell this form from
// other uses of a qualified name.
bool TSqliteParser::synpred12_Sqlite() {
    return synpred(12, [this] {
        TRuleRoot none;
        call(none, &TSqliteParser::nm, FOLLOW_nm_in_synpred12_Sqlite) &&
            token(none, DOT, FOLLOW_DOT_in_synpred12_Sqlite) &&
            token(none, STAR, FOLLOW_STAR_in_synpred12_Sqlite);
    });
}

} // namespace sqlparse
