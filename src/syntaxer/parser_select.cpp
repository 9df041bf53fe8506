// SELECT: compound selects, simple selects with their clauses, VALUES, WITH,
// result columns and FROM lists. Besides checking, the rules set the kind
// SYNTAXER_KIND_SELECT, return a query's source text, and record the alias
// scopes that the syntax check hands to the editor for completion.
#include "syntaxer/parser.h"
#include "syntaxer/parser_impl.h"

namespace syntaxer {

std::string SqlParser::select_stmt(bool wantText) {
    DepthGuard depth(*this);
    if (LA(1) == K_WITH)
        with_clause();
    else if (LA(1) != K_SELECT && LA(1) != K_VALUES)
        noViableAlt();
    antlr::RefToken start = LT(1);
    oneselect();
    while (LA(1) == K_EXCEPT || LA(1) == K_INTERSECT || LA(1) == K_UNION) {
        multiselect_op();
        oneselect();
    }
    if (guessing()) return {};
    setStatementKind(SYNTAXER_KIND_SELECT);
    if (!wantText) return {};
    return sourceText(tokenIndex(start), tokenIndex(LT(1)));
}

void SqlParser::oneselect() {
    if (LA(1) == K_SELECT) {
        antlr::RefToken scopeToken = LT(1);
        match(K_SELECT);
        if (LA(1) == K_ALL || LA(1) == K_DISTINCT) distinct();
        selcollist();
        if (LA(1) == K_FROM) from_clause();
        if (LA(1) == K_WHERE) where_clause();
        if (LA(1) == K_GROUP) groupby_clause();
        if (LA(1) == K_HAVING) having_clause();
        if (LA(1) == K_ORDER) orderby_clause();
        if (LA(1) == K_LIMIT) limit_clause();
        if (!guessing()) {
            // Close the alias scope of this simple select: from "select" to the
            // first token after it, with the pairs collected since the last scope.
            antlr::RefToken end = LT(1);
            AliasScopeEntry scope;
            scope.beginLine = scopeToken->getLine();
            scope.beginColumn = scopeToken->getColumn();
            scope.endLine = end->getLine();
            scope.endColumn = end->getColumn();
            scope.aliases = std::move(currentAliases);
            currentAliases.clear();
            aliasScopes.push_back(std::move(scope));
        }
    } else if (LA(1) == K_VALUES) {
        values_clause();
    } else {
        noViableAlt();
    }
}

void SqlParser::multiselect_op() {
    const int t = LA(1);
    if (t == K_UNION) {
        match(K_UNION);
        if (LA(1) == K_ALL)
            match(K_ALL);
        else if (LA(1) != K_SELECT && LA(1) != K_VALUES)
            noViableAlt();
    } else if (t == K_EXCEPT || t == K_INTERSECT) {
        consume();
    } else {
        noViableAlt();
    }
}

void SqlParser::selcollist() {
    result_column();
    while (LA(1) == T_COMMA) {
        match(T_COMMA);
        result_column();
    }
}

void SqlParser::result_column() {
    const int t1 = LA(1);
    if (sets_.nameStart.contains(t1) && LA(2) == T_DOT && LA(3) == T_STAR) {
        nm();
        match(T_DOT);
        match(T_STAR);
    } else if (t1 == T_STAR) {
        match(T_STAR);
    } else {
        expr();
        // An alias without AS is any name but the words that would go on
        // with the expression.
        if (LA(1) == K_AS || sets_.resultAliasStart.contains(LA(1))) as_alias();
    }
}

void SqlParser::as_alias() {
    if (LA(1) == K_AS) {
        match(K_AS);
        nm();
    } else {
        ids();
    }
}

std::string SqlParser::table_alias() {
    if (LA(1) == K_AS) {
        match(K_AS);
        return nm();
    }
    antlr::RefToken alias = LT(1);
    ids();
    return guessing() ? std::string() : alias->getText();
}

void SqlParser::from_clause() {
    match(K_FROM);
    seltablist();
}

void SqlParser::seltablist() {
    seltablist_item();
    while (sets_.joinStart.contains(LA(1))) {
        joinop();
        seltablist_item();
    }
}

void SqlParser::seltablist_item() {
    if (sets_.nameStart.contains(LA(1))) {
        std::string table = tableview_name();
        const bool function = LA(1) == T_LP;
        if (function) { // arguments of a table-valued function
            match(T_LP);
            if (LA(1) != T_RP) exprlist();
            match(T_RP);
        }
        if (LA(1) == K_AS || sets_.idsStart.contains(LA(1))) {
            std::string alias = table_alias();
            if (!guessing()) currentAliases.push_back({std::move(table), std::move(alias)});
        }
        if (!function && (LA(1) == K_INDEXED || (LA(1) == K_NOT && LA(2) == K_INDEXED))) indexed_clause();
    } else if (LA(1) == T_LP) {
        match(T_LP);
        subquery_or_join();
        match(T_RP);
        if (LA(1) == K_AS || sets_.idsStart.contains(LA(1))) as_alias();
    } else {
        noViableAlt();
    }
    if (LA(1) == K_ON) on_clause();
    if (LA(1) == K_USING) using_clause();
}

void SqlParser::subquery_or_join() {
    DepthGuard depth(*this);
    const int t = LA(1);
    if (t == K_SELECT || t == K_VALUES || t == K_WITH)
        select_stmt();
    else
        seltablist();
}

void SqlParser::joinop() {
    const int t1 = LA(1);
    const int t2 = LA(2);
    if (t1 == T_COMMA) {
        match(T_COMMA);
    } else if (sets_.joinKeywords.contains(t1) && sets_.nameStart.contains(t2)) {
        // Predicate (`join_kw` `nm` `nm`), decided on the tokens directly.
        join_kw();
        nm();
        if (sets_.nameStart.contains(LA(1))) nm();
        match(K_JOIN);
    } else if (sets_.joinKeywords.contains(t1) && t2 == K_JOIN) {
        join_kw();
        match(K_JOIN);
    } else if (t1 == K_JOIN) {
        match(K_JOIN);
    } else {
        noViableAlt();
    }
}

void SqlParser::using_clause() {
    match(K_USING);
    match(T_LP);
    idlist();
    match(T_RP);
}

void SqlParser::idlist() {
    nm();
    while (LA(1) == T_COMMA) {
        match(T_COMMA);
        nm();
    }
}

void SqlParser::on_clause() {
    match(K_ON);
    expr();
}

void SqlParser::where_clause() {
    match(K_WHERE);
    expr();
}

void SqlParser::groupby_clause() {
    match(K_GROUP);
    match(K_BY);
    exprlist();
}

void SqlParser::having_clause() {
    match(K_HAVING);
    expr();
}

void SqlParser::orderby_clause() {
    match(K_ORDER);
    match(K_BY);
    sortlist();
}

void SqlParser::sortlist() {
    sortitem();
    while (LA(1) == T_COMMA) {
        match(T_COMMA);
        sortitem();
    }
}

void SqlParser::sortitem() {
    expr();
    if (LA(1) == K_ASC || LA(1) == K_DESC) sortorder();
}

void SqlParser::limit_clause() {
    match(K_LIMIT);
    expr();
    if (LA(1) == K_OFFSET || LA(1) == T_COMMA) {
        consume();
        expr();
    }
}

// VALUES and its rows: the first row holds at least one value; the engine's
// grammar lets later rows be empty (it then refuses the row count).
void SqlParser::values_clause() {
    match(K_VALUES);
    match(T_LP);
    exprlist();
    match(T_RP);
    while (LA(1) == T_COMMA) {
        match(T_COMMA);
        match(T_LP);
        if (LA(1) != T_RP) exprlist();
        match(T_RP);
    }
}

void SqlParser::with_clause() {
    match(K_WITH);
    if (LA(1) == K_RECURSIVE) match(K_RECURSIVE);
    cte();
    while (LA(1) == T_COMMA) {
        match(T_COMMA);
        cte();
    }
}

void SqlParser::cte() {
    nm();
    // The column list is optional: the engine has always accepted its omission.
    if (LA(1) == T_LP) paren_name_list();
    match(K_AS);
    match(T_LP);
    select_stmt();
    match(T_RP);
}

void SqlParser::indexed_clause() {
    if (LA(1) == K_INDEXED) {
        match(K_INDEXED);
        match(K_BY);
        nm();
    } else if (LA(1) == K_NOT) {
        match(K_NOT);
        match(K_INDEXED);
    } else {
        noViableAlt();
    }
}

std::int32_t SqlParser::sortorder() {
    std::int32_t order = -1;
    if (LA(1) == K_ASC) {
        match(K_ASC);
        if (!guessing()) order = 0;
    } else if (LA(1) == K_DESC) {
        match(K_DESC);
        if (!guessing()) order = 1;
    } else {
        noViableAlt();
    }
    return order;
}

} // namespace syntaxer
