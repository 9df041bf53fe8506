// SELECT statements as operands of expressions (sub-selects, IN lists, EXISTS),
// and the parts of queries that other statements share.
#include "parser/sqliteparser.h"

namespace sqlparse {

using namespace recognizer;

// Queries are not parsed yet: a sub-select is a syntax error at its first token.
TSqliteParser::RuleResult TSqliteParser::select_stmt() {
    auto r = begin();
    noViableAlt(0, 0);
    return r;
}

// WITH clauses are not parsed yet either.
TSqliteParser::RuleResult TSqliteParser::with_stmt() {
    auto r = begin();
    noViableAlt(0, 0);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::tableview_name() {
    NgInputState = schema::isFromTableView;
    auto r = begin();
    auto t = root();
    pushFollowSet(&Follow(FOLLOW_dbname_in_tableview_name));
    auto name = dbname();
    --state->_fsp;
    if (failed()) return r;
    if (!backtracking()) {
        adaptor->addChild(t, name->getTree());
        if (name->getat()) OkInputState = NgInputState;
        NgInputState = schema::isUnknown;
    }
    finish(*r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::indexed_opt() {
    auto r = begin();
    auto t = root();
    if (LA(1) == T_INDEXED) {
        if (!token(t, T_INDEXED, FOLLOW_T_INDEXED_in_indexed_opt) ||
            !token(t, T_BY, FOLLOW_T_BY_in_indexed_opt) ||
            !call(t, &TSqliteParser::nm, FOLLOW_nm_in_indexed_opt))
            return r;
    } else if (LA(1) == T_NOT) {
        if (!token(t, T_NOT, FOLLOW_T_NOT_in_indexed_opt) ||
            !token(t, T_INDEXED, FOLLOW_T_INDEXED_in_indexed_opt_not))
            return r;
    } else {
        noViableAlt(167, 0);
        return r;
    }
    finish(*r, t);
    return r;
}

} // namespace sqlparse
