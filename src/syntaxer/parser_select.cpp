// SELECT: compound selects, simple selects with their clauses, VALUES, WITH,
// result columns and FROM lists. Besides checking, the rules set the kind
// SYNTAXER_KIND_SELECT, return a query's source text, and record the alias
// scopes that the syntax check hands to the editor for completion.
#include "syntaxer/parser.h"
#include "syntaxer/parser_impl.h"

#include <cctype>
#include <string>

namespace syntaxer {

std::string SqlParser::select_stmt(bool wantText) {
    DepthGuard depth(*this);
    if (LA(1) == K_WITH)
        with_clause();
    else if (LA(1) != K_SELECT && LA(1) != K_VALUES)
        noViableAlt();
    antlr::RefToken start = LT(1);
    int ordered = oneselect();
    int width = selectWidth_;
    while (LA(1) == K_EXCEPT || LA(1) == K_INTERSECT || LA(1) == K_UNION) {
        // Only the last simple select of a compound may sort or limit, which
        // the engine checks when it builds the query.
        if (ordered && storedQuery_ == 0) {
            std::string op = LA(1) == K_EXCEPT ? "EXCEPT" : LA(1) == K_INTERSECT ? "INTERSECT" : "UNION";
            if (LA(1) == K_UNION && LA(2) == K_ALL) op += " ALL";
            refuse(LT(1), std::string(ordered == 1 ? "ORDER BY" : "LIMIT") + " clause should come after " +
                              op + " not before");
        }
        multiselect_op();
        ordered = oneselect();
        width = selectWidth_;
    }
    selectWidth_ = width; // the last simple select's, as the engine counts
    if (guessing()) return {};
    setStatementKind(SYNTAXER_KIND_SELECT);
    if (!wantText) return {};
    return sourceText(tokenIndex(start), tokenIndex(LT(1)));
}

int SqlParser::oneselect() {
    int ordered = 0;
    if (LA(1) == K_SELECT) {
        antlr::RefToken scopeToken = LT(1);
        match(K_SELECT);
        if (LA(1) == K_ALL || LA(1) == K_DISTINCT) distinct();
        selcollist();
        const int width = selectWidth_; // queries in later clauses must not change it
        if (LA(1) == K_FROM) from_clause();
        if (LA(1) == K_WHERE) where_clause();
        if (LA(1) == K_GROUP) groupby_clause();
        if (LA(1) == K_HAVING) having_clause();
        ordered = LA(1) == K_ORDER ? 1 : LA(1) == K_LIMIT ? 2 : 0;
        if (LA(1) == K_ORDER) orderby_clause();
        if (LA(1) == K_LIMIT) limit_clause();
        selectWidth_ = width;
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
    return ordered;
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
    int columns = 1;
    result_column();
    while (LA(1) == T_COMMA) {
        match(T_COMMA);
        result_column();
        ++columns;
    }
    selectWidth_ = columns;
}

void SqlParser::result_column() {
    const int t1 = LA(1);
    // The words that begin an expression of their own cannot name a table here.
    const bool exprKeyword = t1 == K_CURRENT_DATE || t1 == K_CURRENT_TIME || t1 == K_CURRENT_TIMESTAMP ||
                             t1 == K_CAST || t1 == K_RAISE;
    if (sets_.nameStart.contains(t1) && !exprKeyword && LA(2) == T_DOT && LA(3) == T_STAR) {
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
    seltablist_item(true);
    while (sets_.joinStart.contains(LA(1))) {
        joinop();
        seltablist_item(false);
    }
}

void SqlParser::seltablist_item(bool first) {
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
    // ON and USING belong to a join: the first item of a list has none.
    if (first && (LA(1) == K_ON || LA(1) == K_USING))
        refuse(LT(1), std::string("a JOIN clause is required before ") + (LA(1) == K_ON ? "ON" : "USING"));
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
    } else if (sets_.joinKeywords.contains(t1) && (t2 == K_JOIN || sets_.nameStart.contains(t2))) {
        // One to three words before JOIN; the engine knows a few of their combinations.
        antlr::RefToken words[3] = {LT(1)};
        join_kw();
        for (int n = 1; n < 3 && LA(1) != K_JOIN; ++n) {
            words[n] = LT(1);
            nm();
        }
        if (!guessing()) checkJoinType(words);
        match(K_JOIN);
    } else if (t1 == K_JOIN) {
        match(K_JOIN);
    } else {
        noViableAlt();
    }
}

// The words of a join as the engine reads them: each must be one of its seven
// join words (as written, in any case), INNER or CROSS never with an outer
// join, and of the outer joins only LEFT.
void SqlParser::checkJoinType(const antlr::RefToken (&words)[3]) {
    enum : unsigned {
        kNatural = 1,
        kLeft = 2,
        kOuter = 4,
        kRight = 8,
        kInner = 16,
        kCross = 32,
        kError = 64
    };
    static const struct {
        const char* word;
        unsigned code;
    } kWords[] = {{"natural", kNatural},      {"left", kLeft | kOuter},          {"outer", kOuter},
                  {"right", kRight | kOuter}, {"full", kLeft | kRight | kOuter}, {"inner", kInner},
                  {"cross", kInner | kCross}};
    unsigned type = 0;
    std::string written;
    for (const antlr::RefToken& word : words) {
        if (!word) break;
        std::string text = word->getText();
        written += written.empty() ? text : " " + text;
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        unsigned code = kError;
        for (const auto& known : kWords)
            if (text == known.word) code = known.code;
        type |= code;
        if (code == kError) break;
    }
    if ((type & (kInner | kOuter)) == (kInner | kOuter) || (type & kError))
        refuse(words[0], "unknown or unsupported join type: " + written);
    if ((type & kOuter) && (type & (kLeft | kRight)) != kLeft)
        refuse(words[0], "RIGHT and FULL OUTER JOINs are not currently supported");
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
    values_row(false);
    while (LA(1) == T_COMMA) {
        match(T_COMMA);
        values_row(true);
    }
}

// One row of VALUES; its count of values is the width of the query.
void SqlParser::values_row(bool mayBeEmpty) {
    match(T_LP);
    int values = 0;
    if (!mayBeEmpty || LA(1) != T_RP) {
        expr();
        for (values = 1; LA(1) == T_COMMA; ++values) {
            match(T_COMMA);
            expr();
        }
    }
    match(T_RP);
    selectWidth_ = values;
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
