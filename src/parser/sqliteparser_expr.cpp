// Expression rules. The grammar keeps every binary operator on one level: an
// expression's tree is the flat sequence of its operands and operators in the
// order of the text; the tree walkers see the operators in source order.
#include "parser/sqliteparser.h"

#include <utility>

namespace sqlparse {

using namespace recognizer;

namespace {

// Tokens that can begin an expression operand.
const TAntlrBitset& OperandStartSet() {
    static const TAntlrBitset s = [] {
        TAntlrBitset set(NameStartSet().toPackedArray());
        for (int t : {INT, TFLOAT, VARIABLE, T_NOT, T_NULL, T_CASE, T_EXISTS, LP, PLUS, MINUS, BITNOT, BLOB})
            set.Add(t);
        return set;
    }();
    return s;
}

bool startsQuery(int t) {
    return t == T_SELECT || t == T_VALUES || t == T_WITH;
}

// The tokens of term.
bool isLiteral(int t) {
    return t == INT || t == TFLOAT || t == STRINGLITERAL || t == T_NULL || t == BLOB;
}

bool isLikeOperator(int t) {
    return t == T_LIKE || t == T_GLOB || t == T_REGEXP || t == T_MATCH;
}

// The binding strength of the engine's operators, weakest first.
enum Level : std::int8_t {
    kOr = 1,
    kAnd,
    kNot,
    kEquality, // IS, LIKE and its kin, BETWEEN, IN, ISNULL, NOTNULL, =, <>
    kCompare,  // < <= > >=
    kEscape,
    kBits,    // & | << >>
    kSum,     // + -
    kProduct, // * / %
    kConcat,
    kCollate,
};

// The operator structure of one expression as the engine's grammar groups
// it: whether every BETWEEN finds its AND and every ESCAPE follows the right
// operand of a LIKE (or GLOB, REGEXP, MATCH). The flat tree keeps operators in
// text order; this check replays the engine's precedences over them.
class TOperatorCheck {
public:
    explicit TOperatorCheck(const std::vector<TExprEvent>& events) : events_(events) {}

    // The buffer index of the first token the engine refuses, or -1.
    int run() {
        expression(kOr);
        if (bad_ < 0 && at_ < events_.size()) bad_ = events_[at_].token;
        return bad_;
    }

private:
    using Kind = TExprEvent::Kind;
    bool atKind(Kind kind) const { return at_ < events_.size() && events_[at_].kind == kind; }

    void unary() {
        if (bad_ >= 0 || at_ >= events_.size()) return;
        switch (events_[at_++].kind) {
        case Kind::PrefixNot:
            expression(kEquality);
            break;
        case Kind::Prefix:
            unary();
            break;
        case Kind::Operand:
            break;
        default:
            bad_ = events_[at_ - 1].token;
        }
    }

    void expression(int weakest) {
        unary();
        while (bad_ < 0 && at_ < events_.size()) {
            const TExprEvent& e = events_[at_];
            if (e.kind == Kind::Escape || e.level < weakest) return;
            ++at_;
            switch (e.kind) {
            case Kind::Postfix:
                break;
            case Kind::Between:
                // The middle operand ends at the first AND, which must come.
                expression(kNot + 1);
                if (!atKind(Kind::And)) {
                    bad_ = at_ < events_.size() ? events_[at_].token : e.token;
                    return;
                }
                ++at_;
                expression(kEquality + 1);
                break;
            case Kind::Like:
                expression(kEquality + 1);
                if (atKind(Kind::Escape)) {
                    ++at_;
                    expression(kEquality + 1);
                }
                break;
            default:
                expression(e.level + 1);
            }
        }
    }

    const std::vector<TExprEvent>& events_;
    std::size_t at_ = 0;
    int bad_ = -1;
};

// The event of the binary operator ahead (its kind and strength).
TExprEvent binaryEvent(int la1, int la2, int token) {
    using Kind = TExprEvent::Kind;
    const int op = la1 == T_NOT ? la2 : la1;
    switch (op) {
    case T_LIKE:
    case T_GLOB:
    case T_REGEXP:
    case T_MATCH:
        return {Kind::Like, kEquality, token};
    case T_BETWEEN:
        return {Kind::Between, kEquality, token};
    case T_ESCAPE:
        return {Kind::Escape, kEscape, token};
    case T_AND:
        return {Kind::And, kAnd, token};
    case T_OR:
        return {Kind::Binary, kOr, token};
    case LESS_THAN:
    case GT:
    case GE:
    case LE:
        return {Kind::Binary, kCompare, token};
    case BITAND:
    case BITOR:
    case LSHIFT:
    case RSHIFT:
        return {Kind::Binary, kBits, token};
    case PLUS:
    case MINUS:
        return {Kind::Binary, kSum, token};
    case STAR:
    case SLASH:
    case REM:
        return {Kind::Binary, kProduct, token};
    case CONCAT:
        return {Kind::Binary, kConcat, token};
    default: // = <> IS
        return {Kind::Binary, kEquality, token};
    }
}

// The buffer index of the first token of an expression's operator structure
// that the engine refuses, or -1. Not inline, as addEvent below.
[[gnu::noinline]] int checkOperators(const std::vector<TExprEvent>& events) {
    return TOperatorCheck(events).run();
}

// Appends an event to an expression's operator structure. Not inline: the
// growth of the list would otherwise enlarge the frames of the recursive
// expression rules, which nest up to the parser's limit.
[[gnu::noinline]] void addEvent(std::vector<TExprEvent>& events, TExprEvent event) {
    events.push_back(event);
}

} // namespace

TSqliteParser::RuleResult TSqliteParser::expr_opt() {
    auto r = begin();
    auto items = root();
    if (!call(items, &TSqliteParser::expr, FOLLOW_expr_in_expr_opt)) return r;
    finishUnder(r, EXPR_DEF, items);
    return r;
}

// Outcomes of expressions parsed while backtracking are kept under this kind
// (predicates use their numbers).
constexpr std::uint64_t kSpeculativeExpr = 100;

TSqliteParser::RuleResult TSqliteParser::expr() {
    NgInputState = schema::isExpression;
    auto r = begin();
    if (backtracking()) {
        // Nested calls are parsed by the predicate of every enclosing call;
        // each expression is parsed once, then its outcome is reused.
        const int start = input->index();
        const std::uint64_t key = (kSpeculativeExpr << 32) | static_cast<std::uint32_t>(start);
        if (replaySpeculative(key)) return r;
        const std::uint64_t outerTouched = std::exchange(dfa67Touched_, 0);
        exprBody(r);
        keepSpeculative(key, !failed(), input->index(), outerTouched);
        return r;
    }
    exprBody(r);
    if (!r.GetStop()) return r; // left early
    // Completion: the caret before the expression or after its last token's
    // start means that no expression is expected there.
    const IToken& first = *r.GetStart();
    const IToken& last = *r.GetStop();
    if (first.GetLine() == CurrentRow && first.getCharPositionInLine() > CurrentCol - 1)
        NgInputState = schema::isUnknown;
    else if (last.GetLine() == CurrentRow && last.getCharPositionInLine() < CurrentCol - 1)
        NgInputState = schema::isUnknown;
    else
        OkInputState = NgInputState;
    return r;
}

std::vector<TExprEvent>& TSqliteParser::enterExprEvents() {
    if (exprEventDepth_ == exprEventBuffers_.size()) exprEventBuffers_.emplace_back();
    std::vector<TExprEvent>& events = exprEventBuffers_[exprEventDepth_++];
    events.clear();
    return events;
}

void TSqliteParser::exprBody(TRuleReturn& r) {
    TDepth depth(*this);
    if (!depth.ok()) return;
    auto t = root();
    // The operators of this expression, in text order, for the check below;
    // one buffer per nesting level, kept for the parser's life.
    std::vector<TExprEvent>& events = enterExprEvents();
    struct Restore {
        TSqliteParser& parser;
        std::vector<TExprEvent>* saved;
        ~Restore() {
            parser.exprEvents_ = saved;
            --parser.exprEventDepth_;
        }
    } restore{*this, std::exchange(exprEvents_, &events)};
    if (!call(t, &TSqliteParser::compound_expression, FOLLOW_compound_expression_in_expr)) return;
    for (;;) {
        // Decision 62: one more operator and operand. LIKE and its kin after an
        // operand continue only before an operand; otherwise they are left to
        // the caller (a column alias named like, for one).
        const int la = LA(1);
        const bool more = la == NOT_EQ || la == T_NOT || la == T_BETWEEN || la == T_AND || la == T_OR ||
                          la == T_ESCAPE || la == STAR || la == PLUS || la == MINUS || la == T_IS ||
                          (la >= LESS_THAN && la <= CONCAT) ||
                          (isLikeOperator(la) && OperandStartSet().Member(LA(2)));
        if (!more) break;
        addEvent(events, binaryEvent(la, LA(2), peek(1)->getTokenIndex()));
        if (!call(t, &TSqliteParser::binary_op, FOLLOW_binary_op_in_expr) ||
            !call(t, &TSqliteParser::compound_expression, FOLLOW_compound_expression_in_expr))
            return;
    }
    if (const int bad = checkOperators(events); bad >= 0 && !refuseAt(62, bad)) return;
    finish(r, t);
}

TSqliteParser::RuleResult TSqliteParser::compound_expression() {
    auto r = begin();
    auto items = root();
    // Prefix operators stack (- - 8, NOT NOT a, + - col), each one a node.
    std::vector<TExprEvent>* events = exprEvents_;
    for (int la = LA(1); la == T_NOT || la == PLUS || la == MINUS || la == BITNOT; la = LA(1)) {
        if (events)
            addEvent(*events, {la == T_NOT ? TExprEvent::Kind::PrefixNot : TExprEvent::Kind::Prefix, 0,
                               peek(1)->getTokenIndex()});
        if (!call(items, &TSqliteParser::unary_op, FOLLOW_unary_op_in_compound_expression)) return r;
    }
    if (events) addEvent(*events, {TExprEvent::Kind::Operand, 0, peek(1)->getTokenIndex()});
    if (!call(items, &TSqliteParser::sub_expression_opt, FOLLOW_sub_expression_opt_in_compound_expression))
        return r;
    // So do postfix operators (a COLLATE x IS NULL). IS before anything but
    // [NOT] NULL is the binary operator of the caller.
    for (;;) {
        const int next = LA(1);
        const bool postfix = next == T_IN || next == T_ISNULL || next == T_NOTNULL || next == T_COLLATE ||
                             (next == T_IS && (LA(2) == T_NULL || (LA(2) == T_NOT && LA(3) == T_NULL))) ||
                             (next == T_NOT && (LA(2) == T_IN || LA(2) == T_NULL));
        if (!postfix) break;
        if (events)
            addEvent(*events, {TExprEvent::Kind::Postfix, next == T_COLLATE ? kCollate : kEquality,
                               peek(1)->getTokenIndex()});
        if (!call(items, &TSqliteParser::post_fix, FOLLOW_post_fix_in_compound_expression)) return r;
    }
    finishUnder(r, SUB_EXPR_DEF, items);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::sub_expression_opt() {
    auto r = begin();
    auto items = root();
    if (!call(items, &TSqliteParser::sub_expression, FOLLOW_sub_expression_in_sub_expression_opt)) return r;
    finishUnder(r, SUB_EXPR_OPT_DEF, items);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::sub_expression() {
    auto r = begin();
    const int alt = GetDfa67()->predict(input.get());
    if (failed()) return r;
    switch (alt) {
    case 1:
    case 2: {
        auto items = root();
        if (alt == 1 ? !call(items, &TSqliteParser::cast_function, FOLLOW_cast_function_in_sub_expression)
                     : !call(items, &TSqliteParser::dfunction, FOLLOW_dfunction_in_sub_expression))
            return r;
        finishUnder(r, alt == 1 ? CAST_FUNC_DEF : DFUNC_DEF, items);
        return r;
    }
    case 5:
    case 6: {
        auto t = root();
        if (alt == 5 ? !call(t, &TSqliteParser::sub_select, FOLLOW_operand_in_sub_expression)
                     : !call(t, &TSqliteParser::case_function, FOLLOW_operand_in_sub_expression))
            return r;
        finish(r, t);
        return r;
    }
    default:
        plainOperand(alt, r);
        return r;
    }
}

// The operands of sub_expression that hold no expression. Apart from the
// rule, so that their elements take no room in its frame, which every
// nesting level of an expression holds.
void TSqliteParser::plainOperand(int alt, TRuleReturn& r) {
    auto t = root();
    switch (alt) {
    case 3: // RAISE ( IGNORE | raisetype , nm )
        if (!token(t, T_RAISE, FOLLOW_T_RAISE_in_sub_expression) ||
            !token(t, LP, FOLLOW_LP_in_sub_expression))
            return;
        if (LA(1) == T_IGNORE) {
            if (!token(t, T_IGNORE, FOLLOW_T_IGNORE_in_sub_expression)) return;
        } else if (LA(1) == T_ROLLBACK || LA(1) == T_ABORT || LA(1) == T_FAIL) {
            if (!call(t, &TSqliteParser::raisetype, FOLLOW_raisetype_in_sub_expression) ||
                !token(t, COMMA, FOLLOW_COMMA_in_sub_expression) ||
                !call(t, &TSqliteParser::nm, FOLLOW_nm_in_sub_expression_raise))
                return;
        } else if (!noViableAlt(65, 0)) {
            return;
        }
        if (!token(t, RP, FOLLOW_RP_in_sub_expression)) return;
        break;
    case 4: // nm . nm ( . nm )?
        if (!call(t, &TSqliteParser::nm, FOLLOW_nm_in_sub_expression_qualifier) ||
            !token(t, DOT, FOLLOW_DOT_in_sub_expression) ||
            !call(t, &TSqliteParser::nm, FOLLOW_nm_in_sub_expression_name))
            return;
        if (LA(1) == DOT && (!token(t, DOT, FOLLOW_DOT_in_sub_expression) ||
                             !call(t, &TSqliteParser::nm, FOLLOW_operand_in_sub_expression)))
            return;
        break;
    case 7:
        if (!call(t, &TSqliteParser::did, FOLLOW_operand_in_sub_expression)) return;
        break;
    case 8:
        if (isLiteral(LA(1))) {
            // What term does with a literal, which cannot fail: its node,
            // spanning its own token.
            const IToken* literal = peek(1);
            consume();
            state->errorRecovery = false;
            state->failed = false;
            if (t) {
                Ref<ITree> node = leaf(Ref<IToken>(const_cast<IToken*>(literal)));
                stampSpan(*node, literal->getTokenIndex(), literal->getTokenIndex());
                t.add(std::move(node));
            }
        } else if (!call(t, &TSqliteParser::term, FOLLOW_operand_in_sub_expression)) {
            return;
        }
        break;
    case kJoinKeywordOperandAlt:
        if (!token(t, LA(1), FOLLOW_operand_in_sub_expression)) return;
        break;
    default:
        if (!token(t, VARIABLE, FOLLOW_operand_in_sub_expression)) return;
        break;
    }
    finish(r, t);
}

TSqliteParser::RuleResult TSqliteParser::post_fix() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    bool ok;
    if (la == T_NOT) {
        if (LA(2) == T_NULL)
            ok = call(t, &TSqliteParser::null_op, FOLLOW_null_op_in_post_fix);
        else if (LA(2) == T_IN)
            ok = call(t, &TSqliteParser::in_stmt, FOLLOW_in_stmt_in_post_fix);
        else
            ok = noViableAlt(68, 2, 2);
    } else if (la == T_IN) {
        ok = call(t, &TSqliteParser::in_stmt, FOLLOW_in_stmt_in_post_fix);
    } else if (la == T_IS || la == T_ISNULL || la == T_NOTNULL) {
        ok = call(t, &TSqliteParser::null_op, FOLLOW_null_op_in_post_fix);
    } else if (la == T_COLLATE) {
        ok = call(t, &TSqliteParser::collate, FOLLOW_collate_in_post_fix);
    } else {
        ok = noViableAlt(68, 0);
    }
    if (!ok) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::in_stmt() {
    auto r = begin();
    // Decision 70: a list in parentheses (1) or a table name (2).
    int alt = 0;
    if (LA(1) == T_IN) {
        if (LA(2) == LP)
            alt = 1;
        else if (NameStartSet().Member(LA(2)))
            alt = 2;
        else if (!noViableAlt(70, 1, 2))
            return r;
    } else if (LA(1) == T_NOT) {
        if (LA(2) != T_IN) {
            if (!noViableAlt(70, 2, 2)) return r;
        } else if (LA(3) == LP) {
            alt = 1;
        } else if (NameStartSet().Member(LA(3))) {
            alt = 2;
        } else if (!noViableAlt(70, 5, 3)) {
            return r;
        }
    } else if (!noViableAlt(70, 0)) {
        return r;
    }
    auto t = root();
    if (alt == 1) {
        if (!call(t, &TSqliteParser::in_op, FOLLOW_in_op_in_in_stmt_list) ||
            !token(t, LP, FOLLOW_LP_in_in_stmt))
            return r;
        if (startsQuery(LA(1))) {
            if (!call(t, &TSqliteParser::select_stmt, FOLLOW_list_in_in_stmt)) return r;
        } else if (OperandStartSet().Member(LA(1))) {
            if (!call(t, &TSqliteParser::exprlist, FOLLOW_list_in_in_stmt)) return r;
        } else if (LA(1) != RP && !noViableAlt(69, 0)) { // IN () is an empty list
            return r;
        }
        if (!token(t, RP, FOLLOW_RP_in_in_stmt)) return r;
    } else {
        if (!call(t, &TSqliteParser::in_op, FOLLOW_in_op_in_in_stmt_table) ||
            !call(t, &TSqliteParser::dbname, FOLLOW_dbname_in_in_stmt))
            return r;
        // A table-valued function with its arguments: IN f(1, 2)
        if (LA(1) == LP) {
            if (!token(t, LP, FOLLOW_LP_in_in_stmt_arguments)) return r;
            if (OperandStartSet().Member(LA(1)) &&
                !call(t, &TSqliteParser::exprlist, FOLLOW_exprlist_in_in_stmt_arguments))
                return r;
            if (!token(t, RP, FOLLOW_RP_in_in_stmt_arguments)) return r;
        }
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::dfunction() {
    auto r = begin();
    auto t = root();
    if (!call(t, &TSqliteParser::did, FOLLOW_did_in_dfunction) || !token(t, LP, FOLLOW_LP_in_dfunction))
        return r;
    const bool quantified = LA(1) == T_DISTINCT || LA(1) == T_ALL;
    if (quantified && !call(t, &TSqliteParser::distinct, FOLLOW_distinct_in_dfunction)) return r;
    if (OperandStartSet().Member(LA(1))) {
        if (!call(t, &TSqliteParser::exprlist, FOLLOW_arguments_in_dfunction)) return r;
    } else if (LA(1) == STAR) {
        // The star stands alone: count(*), never count(DISTINCT *).
        if (quantified && !noViableAlt(72, 0)) return r;
        if (!token(t, STAR, FOLLOW_arguments_in_dfunction)) return r;
    }
    if (!token(t, RP, FOLLOW_RP_in_dfunction)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::cast_function() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_CAST, FOLLOW_T_CAST_in_cast_function) || !token(t, LP, FOLLOW_LP_in_cast_function) ||
        !call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_cast_function) ||
        !token(t, T_AS, FOLLOW_T_AS_in_cast_function))
        return r;
    // The type may be empty: CAST(a AS).
    if (LA(1) != RP && !call(t, &TSqliteParser::typetoken, FOLLOW_typetoken_in_cast_function)) return r;
    if (!token(t, RP, FOLLOW_RP_in_cast_function)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::case_function() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_CASE, FOLLOW_T_CASE_in_case_function)) return r;
    if (OperandStartSet().Member(LA(1)) &&
        !call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_case_function))
        return r;
    if (!call(t, &TSqliteParser::case_exprlist, FOLLOW_case_exprlist_in_case_function)) return r;
    if (LA(1) == T_ELSE && !call(t, &TSqliteParser::case_else, FOLLOW_case_else_in_case_function)) return r;
    if (!token(t, T_END, FOLLOW_T_END_in_case_function)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::sub_select() {
    auto r = begin();
    auto t = root();
    if (LA(1) == LP) {
        if (!token(t, LP, FOLLOW_LP_in_sub_select)) return r;
        if (startsQuery(LA(1))) {
            if (!call(t, &TSqliteParser::select_stmt, FOLLOW_query_in_sub_select)) return r;
        } else if (OperandStartSet().Member(LA(1))) {
            if (!call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_sub_select)) return r;
            // A row value: (a, b), its commas kept as nodes.
            while (LA(1) == COMMA) {
                if (!token(t, COMMA, FOLLOW_COMMA_in_sub_select) ||
                    !call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_sub_select))
                    return r;
            }
        } else if (!noViableAlt(75, 0)) {
            return r;
        }
    } else if (LA(1) == T_EXISTS) {
        if (!token(t, T_EXISTS, FOLLOW_T_EXISTS_in_sub_select) ||
            !token(t, LP, FOLLOW_LP_in_sub_select_exists) ||
            !call(t, &TSqliteParser::select_stmt, FOLLOW_query_in_sub_select))
            return r;
    } else if (!noViableAlt(76, 0)) {
        return r;
    }
    if (!token(t, RP, FOLLOW_RP_in_sub_select)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::unary_op() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    if (!matchSet(t, la == T_NOT || la == PLUS || la == MINUS || la == BITNOT)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::null_op() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    if (la == T_IS) {
        if (!token(t, T_IS, FOLLOW_T_IS_in_null_op)) return r;
        if (LA(1) == T_NOT && !token(t, T_NOT, FOLLOW_T_NOT_in_null_op)) return r;
        if (!token(t, T_NULL, FOLLOW_T_NULL_in_null_op)) return r;
    } else if (la == T_NOT) {
        if (!token(t, T_NOT, FOLLOW_T_NOT_in_null_op) || !token(t, T_NULL, FOLLOW_T_NULL_in_null_op))
            return r;
    } else if (la == T_ISNULL || la == T_NOTNULL) {
        if (!token(t, la, FOLLOW_keyword_in_null_op)) return r;
    } else if (!noViableAlt(78, 0)) {
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::binary_op() {
    auto r = begin();
    const int alt = GetDfa79()->predict(input.get());
    if (failed()) return r;
    auto t = root();
    if (alt == 1 || alt == 2) {
        auto items = root();
        if (alt == 1 ? !call(items, &TSqliteParser::likeop, FOLLOW_likeop_in_binary_op)
                     : !call(items, &TSqliteParser::between_op, FOLLOW_between_op_in_binary_op))
            return r;
        finishUnder(r, alt == 1 ? LIKE_OP_DEF : BETWEEN_OP_DEF, items);
        return r;
    } else if (alt == kIsOperatorAlt) {
        // IS and IS NOT between any two operands: (T_IS T_NOT?)
        Ref<IToken> keyword = input->LT(1);
        if (!token(t, T_IS, FOLLOW_T_IS_in_binary_op, false)) return r;
        if (t) t = adaptor->becomeRoot(adaptor->CreateWithToken(keyword), t.flat());
        if (LA(1) == T_NOT && !token(t, T_NOT, FOLLOW_T_NOT_in_binary_op)) return r;
    } else if (!token(t, LA(1), FOLLOW_operator_in_binary_op)) {
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::exprlist() {
    auto r = begin();
    auto t = root();
    if (!call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_exprlist)) return r;
    while (LA(1) == COMMA) {
        if (!token(t, COMMA, FOLLOW_COMMA_in_exprlist, false) ||
            !call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_exprlist))
            return r;
    }
    finish(r, t);
    return r;
}

} // namespace sqlparse
