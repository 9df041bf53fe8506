// Clause rules: COLLATE and sort orders, WHERE, GROUP BY, HAVING, ORDER BY and
// LIMIT, and the comma lists of names, values and SET assignments.
#include "parser/sqliteparser.h"

namespace sqlparse {

using namespace recognizer;

TSqliteParser::RuleResult TSqliteParser::collate() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_COLLATE, FOLLOW_T_COLLATE_in_collate) ||
        !call(t, &TSqliteParser::ids, FOLLOW_ids_in_collate))
        return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::sortorder() {
    auto r = begin();
    auto t = root();
    if (!matchSet(t, LA(1) == T_ASC || LA(1) == T_DESC)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::raisetype() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    if (!matchSet(t, la == T_ROLLBACK || la == T_ABORT || la == T_FAIL)) return r;
    finish(r, t);
    return r;
}

namespace {

// The keyword node of a clause, made the root of what follows it.
Ref<ITree> keywordRoot(ITreeAdaptor& adaptor, const Ref<ITree>& t, const Ref<IToken>& keyword) {
    return adaptor.becomeRoot(adaptor.CreateWithToken(keyword), t);
}

} // namespace

TSqliteParser::RuleResult TSqliteParser::where_opt() {
    auto r = begin();
    auto t = root();
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, T_WHERE, FOLLOW_T_WHERE_in_where_opt, false)) return r;
    if (t) t = keywordRoot(*adaptor, t.flat(), keyword);
    if (!call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_where_opt)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::groupby_opt() {
    auto r = begin();
    auto t = root();
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, T_GROUP, FOLLOW_T_GROUP_in_groupby_opt, false)) return r;
    if (t) t = keywordRoot(*adaptor, t.flat(), keyword);
    if (!token(t, T_BY, FOLLOW_T_BY_in_groupby_opt) ||
        !call(t, &TSqliteParser::exprlist, FOLLOW_exprlist_in_groupby_opt))
        return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::having_opt() {
    auto r = begin();
    auto t = root();
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, T_HAVING, FOLLOW_T_HAVING_in_having_opt, false)) return r;
    if (t) t = keywordRoot(*adaptor, t.flat(), keyword);
    if (!call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_having_opt)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::orderby_opt() {
    auto r = begin();
    auto t = root();
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, T_ORDER, FOLLOW_T_ORDER_in_orderby_opt, false)) return r;
    if (t) t = keywordRoot(*adaptor, t.flat(), keyword);
    if (!token(t, T_BY, FOLLOW_T_BY_in_orderby_opt) ||
        !call(t, &TSqliteParser::sortlist, FOLLOW_sortlist_in_orderby_opt))
        return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::sortlist() {
    auto r = begin();
    auto t = root();
    if (!call(t, &TSqliteParser::sortitem, FOLLOW_sortitem_in_sortlist)) return r;
    while (LA(1) == COMMA) {
        if (!token(t, COMMA, FOLLOW_COMMA_in_sortlist, false) ||
            !call(t, &TSqliteParser::sortitem, FOLLOW_sortitem_in_sortlist))
            return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::sortitem() {
    auto r = begin();
    auto t = root();
    if (!call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_sortitem)) return r;
    if ((LA(1) == T_ASC || LA(1) == T_DESC) &&
        !call(t, &TSqliteParser::sortorder, FOLLOW_sortorder_in_sortitem))
        return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::limit_opt() {
    auto r = begin();
    auto t = root();
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, T_LIMIT, FOLLOW_T_LIMIT_in_limit_opt, false)) return r;
    if (t) t = keywordRoot(*adaptor, t.flat(), keyword);
    if (!call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_limit_opt)) return r;
    if (LA(1) == T_OFFSET || LA(1) == COMMA) {
        if (!matchSet(t, true) || !call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_limit_opt_second))
            return r;
    }
    finish(r, t);
    return r;
}

// The comma lists below put their items under an imaginary root; the commas
// are matched and left out of the tree.

TSqliteParser::RuleResult TSqliteParser::collist() {
    auto r = begin();
    auto items = root();
    if (!call(items, &TSqliteParser::nm, FOLLOW_nm_in_collist)) return r;
    while (LA(1) == COMMA) {
        if (!token(items, COMMA, FOLLOW_COMMA_in_collist, false) ||
            !call(items, &TSqliteParser::nm, FOLLOW_nm_in_collist))
            return r;
    }
    finishUnder(r, COLLIST_DEF, items);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::itemlist() {
    auto r = begin();
    auto items = root();
    if (!call(items, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_itemlist)) return r;
    while (LA(1) == COMMA) {
        if (!token(items, COMMA, FOLLOW_COMMA_in_itemlist, false) ||
            !call(items, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_itemlist))
            return r;
    }
    finishUnder(r, ITEMLIST_DEF, items);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::setlist() {
    auto r = begin();
    auto items = root();
    if (!call(items, &TSqliteParser::setitem, FOLLOW_setitem_in_setlist)) return r;
    while (LA(1) == COMMA) {
        if (!token(items, COMMA, FOLLOW_COMMA_in_setlist, false) ||
            !call(items, &TSqliteParser::setitem, FOLLOW_setitem_in_setlist))
            return r;
    }
    finishUnder(r, SETLIST_DEF, items);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::setitem() {
    auto r = begin();
    auto items = root();
    if (!call(items, &TSqliteParser::nm, FOLLOW_nm_in_setitem) ||
        !token(items, EQ, FOLLOW_EQ_in_setitem, false) ||
        !call(items, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_setitem))
        return r;
    finishUnder(r, SETITEM_DEF, items);
    return r;
}

} // namespace sqlparse
