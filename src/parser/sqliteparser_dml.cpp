// INSERT, UPDATE and DELETE: the statements, their shared parts (the INSERT
// command word, the column list, the VALUES rows) and the target table, which
// also records the completion state of a table name.
#include "parser/sqliteparser.h"

namespace sqlparse {

using namespace recognizer;

// Parses INSERT, UPDATE and DELETE by recursive descent, with one or more tokens of lookahead
// choosing the optional clauses. A rule gathers its child nodes in a root, and only finish or
// finishUnder puts them into the result, so a step that fails returns a result without them.
// INSERT keeps its parts as a flat sequence, while UPDATE and DELETE make the keyword the parent
// of everything else. Both of those share orderAndLimit for their tail, and all three statements
// read their target through table_name, which also sets the completion state.
TSqliteParser::RuleResult TSqliteParser::insert_stmt() {
    auto r = begin();
    auto t = root();
    if (LA(1) == T_WITH && !call(t, &TSqliteParser::with_stmt, FOLLOW_with_stmt_in_insert_stmt)) return r;
    if (!call(t, &TSqliteParser::insert_cmd, FOLLOW_insert_cmd_in_insert_stmt) ||
        !token(t, T_INTO, FOLLOW_T_INTO_in_insert_stmt) ||
        !call(t, &TSqliteParser::table_name, FOLLOW_table_name_in_insert_stmt))
        return r;
    if (LA(1) == LP && !call(t, &TSqliteParser::inscollist_opt, FOLLOW_inscollist_opt_in_insert_stmt))
        return r;
    // Read only now, because the optional column list has moved the input on.
    const int la = LA(1);
    // VALUES goes through select_stmt like a query. WITH is accepted here as well as before
    // INSERT, so the source query can have its own clause.
    if (la == T_SELECT || la == T_VALUES || la == T_WITH) {
        if (!call(t, &TSqliteParser::select_stmt, FOLLOW_select_stmt_in_insert_stmt)) return r;
    } else if (la == T_DEFAULT) {
        if (!token(t, T_DEFAULT, FOLLOW_T_DEFAULT_in_insert_stmt) ||
            !token(t, T_VALUES, FOLLOW_T_VALUES_in_insert_stmt))
            return r;
    } else {
        noViableAlt(10, 0);
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::values_stmt() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_VALUES, FOLLOW_T_VALUES_in_values_stmt)) return r;
    // One or more rows, each an ITEMLIST_DEF; the commas between them are dropped.
    for (bool first = true; first || LA(1) == COMMA; first = false) {
        // For VALUES (1, 2), (3) the first pass skips the comma test and reads (1, 2); the comma
        // then starts a second pass, which reads (3). A comma commits the loop to another row, so
        // a trailing one runs into the LP check.
        if ((!first && !token(t, COMMA, FOLLOW_COMMA_in_values_stmt, false)) ||
            !token(t, LP, FOLLOW_LP_in_values_stmt, false) ||
            !call(t, &TSqliteParser::itemlist, FOLLOW_itemlist_in_values_stmt) ||
            !token(t, RP, FOLLOW_RP_in_values_stmt, false))
            return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::insert_cmd() {
    auto r = begin();
    auto t = root();
    if (LA(1) == T_INSERT) {
        if (!token(t, T_INSERT, FOLLOW_T_INSERT_in_insert_cmd)) return r;
        // Only INSERT takes an OR clause; after REPLACE the caller goes straight on to INTO.
        if (LA(1) == T_OR && !call(t, &TSqliteParser::orconf, FOLLOW_orconf_in_insert_cmd)) return r;
    } else if (LA(1) == T_REPLACE) {
        if (!token(t, T_REPLACE, FOLLOW_T_REPLACE_in_insert_cmd)) return r;
    } else {
        noViableAlt(12, 0);
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::inscollist_opt() {
    auto r = begin();
    auto items = root();
    if (!token(items, LP, FOLLOW_LP_in_inscollist_opt, false) ||
        !call(items, &TSqliteParser::collist, FOLLOW_collist_in_inscollist_opt) ||
        !token(items, RP, FOLLOW_RP_in_inscollist_opt, false))
        return r;
    // The parentheses were matched without nodes, so INSCOLLIST_OPT_DEF holds just what collist
    // produced.
    finishUnder(r, INSCOLLIST_OPT_DEF, items);
    return r;
}

namespace {

// The statement keyword as the root of the nodes read before it (a WITH
// clause) and of those that follow.
void statementRoot(ITreeAdaptor& adaptor, TRuleRoot& t, const Ref<IToken>& keyword) {
    // The nodes gathered so far become children of the keyword, so WITH ... UPDATE t gives an
    // UPDATE node with the WITH clause as its first child.
    if (t) t = adaptor.becomeRoot(adaptor.CreateWithToken(keyword), t.flat());
}

} // namespace

TSqliteParser::RuleResult TSqliteParser::update_stmt() {
    auto r = begin();
    auto t = root();
    if (LA(1) == T_WITH && !call(t, &TSqliteParser::with_stmt, FOLLOW_with_stmt_in_update_stmt)) return r;
    // Taken before the match, since afterwards LT(1) would be the next token.
    Ref<IToken> keyword = input->LT(1);
    // Matched without a node, because statementRoot creates it; otherwise the keyword would appear
    // twice.
    if (!token(t, T_UPDATE, FOLLOW_T_UPDATE_in_update_stmt, false)) return r;
    statementRoot(*getTreeAdaptor(), t, keyword);
    if (LA(1) == T_OR && !call(t, &TSqliteParser::orconf, FOLLOW_orconf_in_update_stmt)) return r;
    if (!call(t, &TSqliteParser::table_name, FOLLOW_table_name_in_update_stmt)) return r;
    if ((LA(1) == T_NOT || LA(1) == T_INDEXED) &&
        !call(t, &TSqliteParser::indexed_opt, FOLLOW_indexed_opt_in_update_stmt))
        return r;
    if (!token(t, T_SET, FOLLOW_T_SET_in_update_stmt) ||
        !call(t, &TSqliteParser::setlist, FOLLOW_setlist_in_update_stmt))
        return r;
    if (LA(1) == T_WHERE && !call(t, &TSqliteParser::where_opt, FOLLOW_where_opt_in_update_stmt)) return r;
    if (!orderAndLimit(t, FOLLOW_orderby_opt_in_update_stmt, FOLLOW_limit_opt_in_update_stmt)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::delete_stmt() {
    auto r = begin();
    auto t = root();
    if (LA(1) == T_WITH && !call(t, &TSqliteParser::with_stmt, FOLLOW_with_stmt_in_delete_stmt)) return r;
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, T_DELETE, FOLLOW_T_DELETE_in_delete_stmt, false)) return r;
    // Must come before FROM is added, so that FROM and the later clauses land under DELETE.
    statementRoot(*getTreeAdaptor(), t, keyword);
    if (!token(t, T_FROM, FOLLOW_T_FROM_in_delete_stmt) ||
        !call(t, &TSqliteParser::table_name, FOLLOW_table_name_in_delete_stmt))
        return r;
    if ((LA(1) == T_NOT || LA(1) == T_INDEXED) &&
        !call(t, &TSqliteParser::indexed_opt, FOLLOW_indexed_opt_in_delete_stmt))
        return r;
    if (LA(1) == T_WHERE && !call(t, &TSqliteParser::where_opt, FOLLOW_where_opt_in_delete_stmt)) return r;
    if (!orderAndLimit(t, FOLLOW_orderby_opt_in_delete_stmt, FOLLOW_limit_opt_in_delete_stmt)) return r;
    finish(r, t);
    return r;
}

// ORDER BY and LIMIT of UPDATE and DELETE: an ORDER BY needs a LIMIT.
bool TSqliteParser::orderAndLimit(TRuleRoot& t, FollowId orderFollow, FollowId limitFollow) {
    // The index of ORDER is saved before the clause is consumed, so that a refusal can point back
    // to it; -1 means there is no ORDER BY.
    const int order = LA(1) == T_ORDER ? input->LT(1)->getTokenIndex() : -1;
    if (order >= 0 && !call(t, &TSqliteParser::orderby_opt, orderFollow)) return false;
    if (LA(1) == T_LIMIT) return call(t, &TSqliteParser::limit_opt, limitFollow);
    // Reached without a LIMIT: fine when ORDER BY is absent too, but DELETE FROM t ORDER BY a is
    // refused at its ORDER token.
    return order < 0 || refuseAt(177, order);
}

TSqliteParser::RuleResult TSqliteParser::table_name() {
    // Set before any token is read, so the state is recorded even if the name turns out to be
    // missing or incomplete. It is not reset here; a later expr replaces it with its own.
    NgInputState = schema::isFromTable;
    auto r = begin();
    auto t = root();
    if (!objectName(t, FOLLOW_dbname_in_table_name)) return r;
    finish(r, t);
    return r;
}

} // namespace sqlparse
