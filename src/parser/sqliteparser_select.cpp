// Query rules: SELECT and VALUES with their compound operators, result
// columns and their aliases, the FROM clause with its table sources, joins and
// join constraints, and the WITH clause of common table expressions.
//
// Every simple SELECT records its text range and the tables of its FROM
// clause in QueryAliasList; the table sources add themselves to the scope of
// the innermost simple SELECT on oneselect_stack.
#include "parser/sqliteparser.h"

#include <optional>

namespace sqlparse {

using namespace recognizer;

namespace {

// WITH counts as a start because select_stmt takes the clause itself, so a parenthesised query may
// have its own common table expressions.
bool startsQuery(int t) {
    return t == T_SELECT || t == T_VALUES || t == T_WITH;
}

bool isCompoundOperator(int t) {
    return t == T_UNION || t == T_EXCEPT || t == T_INTERSECT;
}

// The join types of the words of a join operator, as the engine combines them.
enum JoinFlags : unsigned { kInner = 1, kCross = 2, kNatural = 4, kLeft = 8, kRight = 16, kOuter = 32 };

// Returns 0 for a word outside the table, which no entry uses as its value, so callers can take 0
// as unknown. LEFT, RIGHT and FULL carry kOuter by themselves, so LEFT and LEFT OUTER give the
// same flags, 8 + 32 = 40.
unsigned joinWordFlags(const std::u16string& word) {
    static const std::pair<std::u16string_view, unsigned> kWords[] = {
        {u"natural", kNatural},      {u"left", kLeft | kOuter},          {u"outer", kOuter},
        {u"right", kRight | kOuter}, {u"full", kLeft | kRight | kOuter}, {u"inner", kInner},
        {u"cross", kInner | kCross}};
    std::u16string lower(word);
    // Only ASCII capitals are folded, by adding 32 as from A (65) to a (97). Other letters stay as
    // they are, and the result does not depend on the locale.
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    for (const auto& [text, flags] : kWords)
        if (lower == text) return flags;
    return 0;
}

} // namespace

// Whether the count words ahead make a join type the engine runs: known
// words, not INNER with OUTER, and OUTER only as LEFT OUTER.
bool TSqliteParser::knownJoinType(int count) {
    // The flags of all words are joined before they are judged, so word order plays no part.
    // NATURAL LEFT OUTER gives 4 + 8 + 32 = 44 and passes.
    unsigned flags = 0;
    for (int k = 1; k <= count; ++k) {
        const unsigned word = joinWordFlags(input->LT(k)->getText());
        if (word == 0) return false;
        flags |= word;
    }
    // LEFT INNER gives 8 + 32 + 1 = 41, with both inner and outer set, and is refused here. The
    // next line refuses OUTER alone, which names no side, as well as RIGHT (16 + 32) and FULL (8 +
    // 16 + 32), whose side bits are not just kLeft. NATURAL alone has no kOuter and passes.
    if ((flags & (kInner | kOuter)) == (kInner | kOuter)) return false;
    return !(flags & kOuter) || (flags & (kLeft | kRight)) == kLeft;
}

// ---------------------------------------------------------------------------
// SELECT and its parts

TSqliteParser::RuleResult TSqliteParser::select_stmt() {
    auto r = begin();
    // Queries nest through table sources and common table expressions, and each level comes
    // through this rule, so the depth is checked before anything is consumed.
    TDepth depth(*this);
    if (!depth.ok()) return r;
    auto items = root();
    if (LA(1) == T_WITH && !call(items, &TSqliteParser::with_stmt, FOLLOW_with_stmt_in_select_stmt)) return r;
    if (!call(items, &TSqliteParser::oneselect, FOLLOW_oneselect_in_select_stmt)) return r;
    while (isCompoundOperator(LA(1))) {
        // Only the last simple SELECT of a compound sorts or limits, which the
        // engine checks when it builds the query.
        if (selectOrdered_ && storedQuery_ == 0 && !refuseAt(172, input->LT(1)->getTokenIndex())) return r;
        if (!call(items, &TSqliteParser::multiselect_op, FOLLOW_multiselect_op_in_select_stmt) ||
            !call(items, &TSqliteParser::oneselect, FOLLOW_oneselect_in_select_stmt))
            return r;
    }
    // The parts stay in source order on one level: SELECT 1 UNION SELECT 2 gives SELECT_STMT_DEF
    // with the first SELECT, the UNION and the second SELECT. A query without compound operators
    // gets the same root.
    finishUnder(r, SELECT_STMT_DEF, items);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::oneselect() {
    // The scope and the query's entry exist also while backtracking; the
    // scope goes on every way out of the rule.
    oneselect_stack.push_back({std::make_shared<schema::TObjectList<schema::TAliasTable>>()});
    struct PopScope {
        std::vector<Toneselect_scope>& stack;
        ~PopScope() { stack.pop_back(); }
    } popScope{oneselect_stack};
    auto query = std::make_shared<schema::TQueryAlias>();
    // Added before the body is parsed, so an outer query comes before its subqueries in the list.
    // Its range and tables are filled in only at the end of the rule, and not while backtracking.
    QueryAliasList.push_back(query);

    auto r = begin();
    auto t = root();
    const int la = LA(1);
    bool ordered = false;
    if (la == T_SELECT) {
        // The token is saved first, because matching it moves LT(1) on. It is then matched without
        // a node and made the root, so that all clauses read below become children of SELECT.
        Ref<IToken> keyword = input->LT(1);
        if (!token(t, T_SELECT, FOLLOW_T_SELECT_in_oneselect, false)) return r;
        if (t) t = adaptor->becomeRoot(adaptor->CreateWithToken(keyword), t.flat());
        if ((LA(1) == T_DISTINCT || LA(1) == T_ALL) &&
            !call(t, &TSqliteParser::distinct, FOLLOW_distinct_in_oneselect))
            return r;
        if (!call(t, &TSqliteParser::selcollist, FOLLOW_selcollist_in_oneselect)) return r;
        // The optional clauses are tried once each and in this fixed order. One that is out of
        // place is not read here but left as the next token for the caller.
        if (LA(1) == T_FROM && !call(t, &TSqliteParser::from, FOLLOW_from_in_oneselect)) return r;
        if (LA(1) == T_WHERE && !call(t, &TSqliteParser::where_opt, FOLLOW_where_opt_in_oneselect)) return r;
        if (LA(1) == T_GROUP && !call(t, &TSqliteParser::groupby_opt, FOLLOW_groupby_opt_in_oneselect))
            return r;
        if (LA(1) == T_HAVING && !call(t, &TSqliteParser::having_opt, FOLLOW_having_opt_in_oneselect))
            return r;
        // Must be noted before the two clauses are read, as LA(1) has moved past them afterwards.
        // A VALUES list leaves it false.
        ordered = LA(1) == T_ORDER || LA(1) == T_LIMIT;
        if (LA(1) == T_ORDER && !call(t, &TSqliteParser::orderby_opt, FOLLOW_orderby_opt_in_oneselect))
            return r;
        if (LA(1) == T_LIMIT && !call(t, &TSqliteParser::limit_opt, FOLLOW_limit_opt_in_oneselect)) return r;
    } else if (la == T_VALUES) {
        if (!call(t, &TSqliteParser::values_stmt, FOLLOW_values_stmt_in_oneselect)) return r;
    } else if (!noViableAlt(151, 0)) {
        return r;
    }
    // Stored only after the whole body, because subqueries inside it run this rule too and write
    // the same member. The last write is thus that of the query which select_stmt asks about.
    selectOrdered_ = ordered;
    finish(r, t);
    if (!backtracking()) {
        const IToken& first = *r.GetStart();
        const IToken& last = *r.GetStop();
        // Columns are counted from one, hence the + 1. The end column is that of the first
        // character of the last token: for SELECT a on one line, a stands at offset 7 and the end
        // column is 8.
        query->SetBeginRow(first.GetLine());
        query->SetBeginCol(first.getCharPositionInLine() + 1);
        query->SetEndRow(last.GetLine());
        query->SetEndCol(last.getCharPositionInLine() + 1);
        // The list is shared, so it lives on in the query's entry when popScope removes the scope.
        query->SetAliasList(oneselect_stack.back().AliasList);
    }
    return r;
}

TSqliteParser::RuleResult TSqliteParser::selcollist() {
    auto r = begin();
    auto t = root();
    if (!call(t, &TSqliteParser::sclp, FOLLOW_sclp_in_selcollist)) return r;
    // Commas are dropped, so the children are just the result columns. A comma must be followed by
    // another column, since sclp is called without a test.
    while (LA(1) == COMMA) {
        if (!token(t, COMMA, FOLLOW_COMMA_in_selcollist, false) ||
            !call(t, &TSqliteParser::sclp, FOLLOW_sclp_in_selcollist))
            return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::sclp() {
    auto r = begin();
    // A column such as t.a and the form t.* share their first two tokens, so the choice needs
    // prediction before any node is made.
    const int alt = GetDfa154()->predict(input.get());
    if (failed()) return r;
    auto t = root();
    if (alt == 1) { // nm . *  ->  ^( STAR_DEF nm )
        auto items = root();
        if (!call(items, &TSqliteParser::nm, FOLLOW_nm_in_sclp) ||
            !token(items, DOT, FOLLOW_DOT_in_sclp, false) || !token(items, STAR, FOLLOW_STAR_in_sclp, false))
            return r;
        if (t) t.add(adaptor->becomeRoot(imaginary(STAR_DEF), items.flat()));
    } else if (alt == 2) {
        if (!token(t, STAR, FOLLOW_STAR_in_sclp_alone)) return r;
    } else {
        if (!call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_sclp)) return r;
        const int la = LA(1);
        // After an expression LIKE, GLOB, REGEXP and MATCH are its operator,
        // never an alias: left over here, the operator lacks its right
        // operand, which the engine reports at the token after it.
        if ((la == T_LIKE || la == T_GLOB || la == T_REGEXP || la == T_MATCH) && !noViableAlt(153, 0, 2))
            return r;
        // Runs after the operator check above, so those words never reach the alias rule. In
        // SELECT a b the b is taken as an alias without AS.
        if ((la == T_AS || IdsStartSet().Member(la)) &&
            !call(t, &TSqliteParser::sub_select_as, FOLLOW_sub_select_as_in_sclp))
            return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::sub_select_as() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    // After AS any nm will do, join keywords included, because AS has already settled that a name
    // follows. Without it the narrower ids is used, which has no branch for join keywords, so that
    // a join can begin there.
    if (la == T_AS) {
        if (!token(t, T_AS, FOLLOW_T_AS_in_sub_select_as) ||
            !call(t, &TSqliteParser::nm, FOLLOW_nm_in_sub_select_as))
            return r;
    } else if (IdsStartSet().Member(la)) {
        if (!call(t, &TSqliteParser::ids, FOLLOW_ids_in_sub_select_as)) return r;
    } else if (!noViableAlt(155, 0)) {
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::multiselect_op() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    if (la == T_UNION) {
        Ref<IToken> keyword = input->LT(1);
        if (!token(t, T_UNION, FOLLOW_T_UNION_in_multiselect_op, false)) return r;
        // UNION becomes the root and ALL its child, so UNION ALL is one subtree in the list that
        // select_stmt builds, and UNION without a child means the plain form.
        if (t) t = adaptor->becomeRoot(adaptor->CreateWithToken(keyword), t.flat());
        if (LA(1) == T_ALL && !token(t, T_ALL, FOLLOW_T_ALL_in_multiselect_op)) return r;
    } else if (la == T_EXCEPT || la == T_INTERSECT) {
        if (!token(t, la, FOLLOW_operator_in_multiselect_op)) return r;
    } else if (!noViableAlt(172, 0)) {
        return r;
    }
    finish(r, t);
    return r;
}

// ---------------------------------------------------------------------------
// FROM and table sources

TSqliteParser::RuleResult TSqliteParser::from() {
    auto r = begin();
    auto t = root();
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, T_FROM, FOLLOW_T_FROM_in_from, false)) return r;
    if (t) t = adaptor->becomeRoot(adaptor->CreateWithToken(keyword), t.flat());
    if (!call(t, &TSqliteParser::seltablist, FOLLOW_seltablist_in_from)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::seltablist() {
    auto r = begin();
    auto t = root();
    // Set before each table source: false for the first, true for those after a join operator. A
    // comma counts as one, so a, b ON x passes the check in seltabitem.
    afterJoin_ = false;
    if (!call(t, &TSqliteParser::seltabitem, FOLLOW_seltabitem_in_seltablist)) return r;
    for (;;) {
        const int la = LA(1);
        if (la != COMMA && la != T_JOIN && !JoinKeywordSet().Member(la)) break;
        if (!call(t, &TSqliteParser::joinop, FOLLOW_joinop_in_seltablist)) return r;
        afterJoin_ = true;
        if (!call(t, &TSqliteParser::seltabitem, FOLLOW_seltabitem_in_seltablist)) return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::seltabitem() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    // ON and USING need a join before them.
    const bool joined = afterJoin_;
    // Shared by both kinds of table source and called after the alias. It returns false when the
    // rule has to stop, and true when there is no constraint. ON is looked for before USING.
    auto constraint = [&]() {
        if ((LA(1) == T_ON || LA(1) == T_USING) && !joined)
            return refuseAt(166, input->LT(1)->getTokenIndex());
        if (LA(1) == T_ON && !call(t, &TSqliteParser::on_opt, FOLLOW_on_opt_in_seltabitem)) return false;
        return LA(1) != T_USING || call(t, &TSqliteParser::using_opt, FOLLOW_using_opt_in_seltabitem);
    };
    if (NameStartSet().Member(la)) {
        // Called by hand and not through call(), because the start and stop tokens are needed
        // below for the table's text. The follow set pushed here must be taken off again before
        // the failure test, so that every way out leaves the stack balanced.
        pushFollowSet(followSet(FOLLOW_tableview_name_in_seltabitem));
        auto table = tableview_name();
        --state->_fsp;
        if (failed()) return r;
        t.add(table.getTree());
        if (LA(1) == LP) {
            // A table-valued function's arguments. Without any, the
            // parentheses stay in the tree to tell f() from f.
            const bool none = LA(2) == RP;
            // none is passed as the keep flag for both parentheses, so f() keeps them and f(1)
            // leaves only the argument.
            if (!token(t, LP, FOLLOW_LP_in_seltabitem_arguments, none)) return r;
            if (!none && !call(t, &TSqliteParser::exprlist, FOLLOW_exprlist_in_seltabitem)) return r;
            if (!token(t, RP, FOLLOW_RP_in_seltabitem_arguments, none)) return r;
        }
        // Decision 159: an alias, after AS or alone. INDEXED is never one
        // alone, as the engine takes it: it begins INDEXED BY.
        std::optional<table_as_return> alias;
        const int next = LA(1);
        if (next == T_AS || IdsStartSet().Member(next)) {
            pushFollowSet(followSet(FOLLOW_table_as_in_seltabitem));
            alias = table_as();
            --state->_fsp;
            if (failed()) return r;
            t.add(alias->getTree());
        }
        if ((LA(1) == T_NOT || LA(1) == T_INDEXED) &&
            !call(t, &TSqliteParser::indexed_opt, FOLLOW_indexed_opt_in_seltabitem))
            return r;
        if (!constraint()) return r;
        // Recorded only in the real pass, so that tables read while backtracking are not listed
        // twice. Subqueries in the arguments or in ON have removed their own scopes by now, so
        // back() is the SELECT that owns this FROM. For main.t AS x the entry is main.t with x;
        // without an alias the second string is empty.
        if (!backtracking()) {
            const std::u16string text = textOf(table.GetStart(), table.GetStop());
            oneselect_stack.back().AliasList->push_back(std::make_shared<schema::TAliasTable>(
                QString::fromStdU16String(text),
                alias ? QString::fromStdU16String(alias->getalias()) : QString()));
        }
    } else if (la == LP) {
        // No table entry is made for the parentheses themselves. Tables of a bracketed join, as in
        // (a, b), add themselves to the enclosing SELECT, since no new scope is opened, while
        // those of a subquery go to the subquery's own scope.
        if (!token(t, LP, FOLLOW_LP_in_seltabitem) ||
            !call(t, &TSqliteParser::seltablist_paren, FOLLOW_seltablist_paren_in_seltabitem) ||
            !token(t, RP, FOLLOW_RP_in_seltabitem))
            return r;
        const int next = LA(1);
        if ((next == T_AS || IdsStartSet().Member(next)) &&
            !call(t, &TSqliteParser::sub_select_as, FOLLOW_sub_select_as_in_seltabitem))
            return r;
        if (!constraint()) return r;
    } else if (!noViableAlt(166, 0)) {
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::seltablist_paren() {
    auto r = begin();
    // Brackets can nest without any SELECT, as in ((a)), going round through seltablist and
    // seltabitem, so the check in select_stmt alone would not count them.
    TDepth depth(*this);
    if (!depth.ok()) return r;
    auto t = root();
    const int la = LA(1);
    // The query test comes first, so WITH after a parenthesis starts a query even if it could also
    // be a name. A further LP leads to seltablist, where seltabitem takes it.
    if (startsQuery(la)) {
        if (!call(t, &TSqliteParser::select_stmt, FOLLOW_select_stmt_in_seltablist_paren)) return r;
    } else if (NameStartSet().Member(la) || la == LP) {
        if (!call(t, &TSqliteParser::seltablist, FOLLOW_seltablist_in_seltablist_paren)) return r;
    } else if (!noViableAlt(170, 0)) {
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::table_as_return TSqliteParser::table_as() {
    auto r = begin<table_as_return>();
    auto t = root();
    const int la = LA(1);
    RuleResult name;
    if (la == T_AS) {
        if (!token(t, T_AS, FOLLOW_T_AS_in_table_as)) return r;
        // Each branch pushes one follow set and the single decrement below takes it off. The last
        // branch pushes none and so returns before the decrement.
        pushFollowSet(followSet(FOLLOW_nm_in_table_as));
        name = nm();
    } else if (IdsStartSet().Member(la)) {
        pushFollowSet(followSet(FOLLOW_ids_in_table_as));
        name = ids();
    } else {
        noViableAlt(156, 0);
        return r;
    }
    --state->_fsp;
    if (failed()) return r;
    if (t) {
        t.add(name.getTree());
        // The text covers the name only: AS x gives x. It is set only when a tree is built;
        // seltabitem reads it under the same condition, outside backtracking.
        r.setalias(textOf(name.GetStart(), name.GetStop()));
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::tableview_name() {
    // Set before the first token is read, so that it already holds while objectName works on the
    // name.
    NgInputState = schema::isFromTableView;
    auto r = begin();
    auto t = root();
    if (!objectName(t, FOLLOW_dbname_in_tableview_name)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::indexed_opt() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    // INDEXED BY names an index and NOT INDEXED takes no name. Neither can be mistaken for an
    // alias, which seltabitem has looked for before this.
    if (la == T_INDEXED) {
        if (!token(t, T_INDEXED, FOLLOW_T_INDEXED_in_indexed_opt) ||
            !token(t, T_BY, FOLLOW_T_BY_in_indexed_opt) ||
            !call(t, &TSqliteParser::nm, FOLLOW_nm_in_indexed_opt))
            return r;
    } else if (la == T_NOT) {
        if (!token(t, T_NOT, FOLLOW_T_NOT_in_indexed_opt) ||
            !token(t, T_INDEXED, FOLLOW_T_INDEXED_in_indexed_opt_not))
            return r;
    } else if (!noViableAlt(167, 0)) {
        return r;
    }
    finish(r, t);
    return r;
}

// ---------------------------------------------------------------------------
// Joins and join constraints

TSqliteParser::RuleResult TSqliteParser::joinop() {
    auto r = begin();
    // Alternative 1 is the comma and 5 a plain JOIN. Alternatives 2 to 4 begin with a join keyword
    // and differ in how many words stand between it and JOIN.
    const int alt = GetDfa168()->predict(input.get());
    if (failed()) return r;
    auto t = root();
    switch (alt) {
    case 1:
        if (!token(t, COMMA, FOLLOW_COMMA_in_joinop)) return r;
        break;
    case 5:
        if (!token(t, T_JOIN, FOLLOW_T_JOIN_in_joinop)) return r;
        break;
    default: {
        // join_kw, then two, one or no words before JOIN
        const int words = 4 - alt;
        if (!knownJoinType(words + 1) && !refuseAt(168, input->LT(1)->getTokenIndex())) return r;
        if (!call(t, &TSqliteParser::join_kw,
                  words ? FOLLOW_join_kw_in_joinop : FOLLOW_join_kw_in_joinop_alone))
            return r;
        // Counts down so that i tells how many words are left: 2 means another word follows, 1
        // means JOIN comes next, and the follow set is chosen to match.
        for (int i = words; i > 0; --i)
            if (!call(t, &TSqliteParser::nm, i == 2 ? FOLLOW_nm_in_joinop_first : FOLLOW_nm_in_joinop_last))
                return r;
        if (!token(t, T_JOIN, FOLLOW_T_JOIN_in_joinop)) return r;
        break;
    }
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::on_opt() {
    auto r = begin();
    auto t = root();
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, T_ON, FOLLOW_T_ON_in_on_opt, false)) return r;
    // ON becomes the root over its condition, so the constraint is a single child of the table
    // source it belongs to.
    if (t) t = adaptor->becomeRoot(adaptor->CreateWithToken(keyword), t.flat());
    if (!call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_on_opt)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::using_opt() {
    auto r = begin();
    auto t = root();
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, T_USING, FOLLOW_T_USING_in_using_opt, false)) return r;
    if (t) t = adaptor->becomeRoot(adaptor->CreateWithToken(keyword), t.flat());
    // The column list is required once USING is read: the rule is called without a test for its
    // first token.
    if (!call(t, &TSqliteParser::inscollist_opt, FOLLOW_inscollist_opt_in_using_opt)) return r;
    finish(r, t);
    return r;
}

// ---------------------------------------------------------------------------
// Common table expressions: the clause stays a flat run of its tokens' nodes

TSqliteParser::RuleResult TSqliteParser::with_stmt() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_WITH, FOLLOW_T_WITH_in_with_stmt)) return r;
    // RECURSIVE directly after WITH is always taken as the keyword, never as the name of the first
    // table expression.
    if (LA(1) == T_RECURSIVE && !token(t, T_RECURSIVE, FOLLOW_T_RECURSIVE_in_with_stmt)) return r;
    if (!call(t, &TSqliteParser::wqlist, FOLLOW_wqlist_in_with_stmt)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::wqlist() {
    auto r = begin();
    auto t = root();
    if (!call(t, &TSqliteParser::wq_stmt, FOLLOW_wq_stmt_in_wqlist)) return r;
    while (LA(1) == COMMA) {
        // The comma is kept as a node here, unlike in selcollist, so a reader of the tree must
        // step over it between table expressions.
        if (!token(t, COMMA, FOLLOW_COMMA_in_wqlist) ||
            !call(t, &TSqliteParser::wq_stmt, FOLLOW_wq_stmt_in_wqlist))
            return r;
    }
    finish(r, t);
    return r;
}

// The column list of a common table expression is optional.
TSqliteParser::RuleResult TSqliteParser::wq_stmt() {
    auto r = begin();
    auto t = root();
    if (!call(t, &TSqliteParser::nm, FOLLOW_nm_in_wq_stmt)) return r;
    // The parenthesis right after the name can only open the column list, because the one around
    // the query comes after AS: c(a) AS (...) has both, c AS (...) only the second.
    if (LA(1) == LP && !call(t, &TSqliteParser::eidlist_opt, FOLLOW_eidlist_opt_in_wq_stmt)) return r;
    // The body is a full select_stmt, so it may be a compound or have its own WITH, and it gets
    // its own SELECT_STMT_DEF between the two kept parentheses.
    if (!token(t, T_AS, FOLLOW_T_AS_in_wq_stmt) || !token(t, LP, FOLLOW_LP_in_wq_stmt) ||
        !call(t, &TSqliteParser::select_stmt, FOLLOW_select_stmt_in_wq_stmt) ||
        !token(t, RP, FOLLOW_RP_in_wq_stmt))
        return r;
    finish(r, t);
    return r;
}

} // namespace sqlparse
