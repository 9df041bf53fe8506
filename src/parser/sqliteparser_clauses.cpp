// Clause rules: COLLATE and sort orders, WHERE, GROUP BY, HAVING, ORDER BY and
// LIMIT, and the comma lists of names, values and SET assignments.
#include "parser/sqliteparser.h"

#include <algorithm>

namespace sqlparse {

using namespace recognizer;

namespace {

// These rules parse the clauses of a statement, with its comma lists, into syntax trees. A rule
// opens its result with begin, gathers nodes in a root, returns early when a step fails and
// otherwise ends in finish or finishUnder. WHERE, GROUP, HAVING, ORDER and LIMIT make their
// keyword the root of what follows, while name, value and assignment lists go under an imaginary
// root. The token helpers in front work on plain vectors of token types and let setitem compare
// the number of names on its left with the number of values on its right.
bool startsQuery(int t) {
    return t == T_SELECT || t == T_VALUES || t == T_WITH;
}

// The index of the parenthesis that closes the one at open, or the size.
std::size_t closing(const std::vector<int>& types, std::size_t open) {
    // The token at open must itself be LP, so that depth rises to 1 before an RP can bring it back
    // to 0. For LP ID LP ID RP RP with open 0, the RP at 4 lowers depth to 1 and the one at 5 to
    // 0, so 5 is returned.
    int depth = 0;
    for (std::size_t i = open; i < types.size(); ++i) {
        if (types[i] == LP) ++depth;
        if (types[i] == RP && --depth == 0) return i;
    }
    return types.size();
}

// The number of values of the query in types[from, to): the result columns
// of its last simple SELECT (a star counts as one, as the engine counts
// before it expands it), or the values of its first row of VALUES.
int queryWidth(const std::vector<int>& types, std::size_t from, std::size_t to) {
    // last keeps the value of to as its mark for "nothing found". Keywords inside parentheses are
    // skipped, so neither a subquery nor the body of a WITH table is taken for the main query.
    std::size_t last = to;
    int depth = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (types[i] == LP) ++depth;
        if (types[i] == RP) --depth;
        // Later matches overwrite earlier ones: in SELECT a UNION SELECT b, c the second SELECT
        // wins and the width is 2.
        if (depth == 0 && (types[i] == T_SELECT || types[i] == T_VALUES)) last = i;
    }
    if (last == to) return 1;
    std::size_t i = last + 1;
    if (types[last] == T_VALUES) {
        if (i >= to || types[i] != LP) return 1;
        // Narrowing the range to the first row keeps later rows out of the count: VALUES (1, 2),
        // (3, 4) gives 2. Stepping past the row's own LP puts its commas at depth 0.
        to = closing(types, i);
        ++i;
    } else if (i < to && (types[i] == T_DISTINCT || types[i] == T_ALL)) {
        ++i;
    }
    int width = 1;
    depth = 0;
    for (; i < to; ++i) {
        const int t = types[i];
        if (t == LP) ++depth;
        if (t == RP) --depth;
        // Commas in a function call or a subquery separate no result columns: SELECT f(a, b), c
        // counts one comma and gives 2.
        if (depth != 0) continue;
        if (t == COMMA) ++width;
        // The column list ends here. Without the break, SELECT a FROM t, u would count the comma
        // between the tables and give 2.
        if (t == T_FROM || t == T_WHERE || t == T_GROUP || t == T_HAVING || t == T_ORDER || t == T_LIMIT ||
            t == T_UNION || t == T_EXCEPT || t == T_INTERSECT)
            break;
    }
    return width;
}

// The number of values an expression (its token types) stands for: a row
// value in parentheses has one per element, a query in parentheses one per
// result column, anything else one.
int valueWidth(const std::vector<int>& types, std::size_t from, std::size_t to) {
    // The outer pair is peeled off only if it encloses the whole range. In (a) + (b) the first LP
    // closes before the end, so the loop stops and the width is 1.
    while (from < to && types[from] == LP && closing(types, from) == to - 1) {
        if (from + 1 < to && startsQuery(types[from + 1])) return queryWidth(types, from + 1, to - 1);
        int width = 1, depth = 0;
        for (std::size_t i = from + 1; i + 1 < to; ++i) {
            if (types[i] == LP) ++depth;
            if (types[i] == RP) --depth;
            if (depth == 0 && types[i] == COMMA) ++width;
        }
        // A single element in parentheses is just a grouped expression, so one layer is removed
        // and the inside is looked at again: ((1, 2)) gives 1 for the outer pair, then 2 for the
        // inner one.
        if (width > 1) return width;
        ++from, --to;
    }
    return 1;
}

} // namespace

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
    // matchSet takes the outcome of the lookahead test, so the accepted set is spelled out here;
    // both words share one path and the tree keeps the one that was written.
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
    // The new root is built from the keyword token, and the nodes gathered in t so far go below
    // it.
    return adaptor.becomeRoot(adaptor.CreateWithToken(keyword), t);
}

} // namespace

TSqliteParser::RuleResult TSqliteParser::where_opt() {
    auto r = begin();
    auto t = root();
    // The token must be fetched before it is matched, because LT(1) then moves on to the next one.
    // The match leaves it out of the tree, since it returns as the root and would otherwise appear
    // twice.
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
    // BY stays in the tree as a child of GROUP, in front of the expressions, so code that walks
    // the children has to step over it.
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
    // As in GROUP BY, BY is kept as the first child, and the sort items follow it under ORDER.
    if (!token(t, T_BY, FOLLOW_T_BY_in_orderby_opt) ||
        !call(t, &TSqliteParser::sortlist, FOLLOW_sortlist_in_orderby_opt))
        return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::sortlist() {
    auto r = begin();
    auto t = root();
    // The items get no imaginary root of their own and the commas are dropped, so a sort order
    // node belongs to the expression just before it.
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
    // The direction is optional, and no node stands in for a missing one.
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
        // The lookahead has already been tested, so matchSet gets true. The separator stays in the
        // tree because it changes the meaning: LIMIT 5 OFFSET 10 skips 10 rows, while LIMIT 5, 10
        // skips 5.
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

// name = value, or (name, ...) = a row value or a query of as many values:
// (SETITEM_DEF (COLLIST_DEF nm+) (EXPR_DEF ...)).
TSqliteParser::RuleResult TSqliteParser::setitem() {
    auto r = begin();
    auto items = root();
    if (LA(1) == LP) {
        // Token indexes are noted while the tokens are still ahead, so that the source of both
        // sides can be measured once the whole assignment is parsed.
        const int open = input->LT(1)->getTokenIndex();
        if (!token(items, LP, FOLLOW_LP_in_setitem, false) ||
            !call(items, &TSqliteParser::collist, FOLLOW_collist_in_setitem) ||
            !token(items, RP, FOLLOW_RP_in_setitem, false) || !token(items, EQ, FOLLOW_EQ_in_setitem, false))
            return r;
        const int value = input->LT(1)->getTokenIndex();
        if (!call(items, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_setitem)) return r;
        // This range runs from the opening parenthesis to the token before the value. The names in
        // it cannot contain commas of their own, so a plain count of commas is enough.
        const std::vector<int> names = typesBetween(open, value - 1);
        const std::vector<int> values = typesBetween(value, input->LT(-1)->getTokenIndex());
        const auto columns = 1 + std::count(names.begin(), names.end(), COMMA);
        // (a, b) = (1, 2, 3) has one comma on the left, hence 2 columns, against a width of 3, and
        // is refused at the opening parenthesis. If refuseAt returns true, the rule still
        // completes its tree.
        if (columns != valueWidth(values, 0, values.size()) && !refuseAt(176, open)) return r;
        finishUnder(r, SETITEM_DEF, items);
        return r;
    }
    if (!call(items, &TSqliteParser::nm, FOLLOW_nm_in_setitem) ||
        !token(items, EQ, FOLLOW_EQ_in_setitem, false) ||
        !call(items, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_setitem))
        return r;
    finishUnder(r, SETITEM_DEF, items);
    return r;
}

} // namespace sqlparse
