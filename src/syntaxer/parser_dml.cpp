// INSERT, REPLACE, UPDATE and DELETE, and the restricted commands of a
// trigger body. The target table's name gives the caret context
// SYNTAXER_CARET_TARGET_TABLE.
#include "syntaxer/parser.h"
#include "syntaxer/parser_impl.h"

namespace syntaxer {

void SqlParser::insert_stmt() {
    if (LA(1) == K_WITH)
        with_clause();
    else if (LA(1) != K_INSERT && LA(1) != K_REPLACE)
        noViableAlt();
    const std::int32_t kind = insert_cmd();
    match(K_INTO);
    qualified_table_name();
    int t = LA(1);
    if (t == T_LP)
        inscollist();
    else if (t != K_DEFAULT && t != K_SELECT && t != K_VALUES && t != K_WITH)
        noViableAlt();
    t = LA(1);
    if (t == K_SELECT || t == K_VALUES || t == K_WITH) {
        select_stmt();
    } else if (t == K_DEFAULT) {
        match(K_DEFAULT);
        match(K_VALUES);
    } else {
        noViableAlt();
    }
    if (!guessing()) setStatementKind(kind);
}

std::int32_t SqlParser::insert_cmd() {
    if (LA(1) == K_INSERT) {
        match(K_INSERT);
        if (LA(1) == K_OR)
            orconf();
        else if (LA(1) != K_INTO)
            noViableAlt();
        return SYNTAXER_KIND_INSERT;
    }
    if (LA(1) == K_REPLACE) {
        match(K_REPLACE);
        return SYNTAXER_KIND_REPLACE;
    }
    noViableAlt();
}

void SqlParser::orconf() {
    match(K_OR);
    or_resolvetype();
}

void SqlParser::or_resolvetype() {
    const int t = LA(1);
    if (t == K_ABORT || t == K_FAIL || t == K_ROLLBACK)
        raisetype();
    else if (t == K_IGNORE || t == K_REPLACE)
        consume();
    else
        noViableAlt();
}

void SqlParser::inscollist() {
    match(T_LP);
    nm();
    while (LA(1) == T_COMMA) {
        match(T_COMMA);
        nm();
    }
    match(T_RP);
}

void SqlParser::update_stmt() {
    if (LA(1) == K_WITH)
        with_clause();
    else if (LA(1) != K_UPDATE)
        noViableAlt();
    match(K_UPDATE);
    if (LA(1) == K_OR)
        orconf();
    else if (!sets_.nameStart.contains(LA(1)))
        noViableAlt();
    qualified_table_name();
    if (LA(1) == K_NOT || LA(1) == K_INDEXED)
        indexed_clause();
    else if (LA(1) != K_SET)
        noViableAlt();
    match(K_SET);
    setlist();
    if (LA(1) == K_WHERE)
        where_clause();
    else
        require(sets_.endOfStatement);
    if (!guessing()) setStatementKind(SYNTAXER_KIND_UPDATE);
}

void SqlParser::setlist() {
    for (;;) {
        nm();
        match(T_EQ);
        expr();
        if (LA(1) != T_COMMA) return;
        match(T_COMMA);
    }
}

void SqlParser::delete_stmt() {
    if (LA(1) == K_WITH)
        with_clause();
    else if (LA(1) != K_DELETE)
        noViableAlt();
    match(K_DELETE);
    match(K_FROM);
    qualified_table_name();
    if (LA(1) == K_NOT || LA(1) == K_INDEXED)
        indexed_clause();
    else if (LA(1) != T_EOF && LA(1) != K_WHERE && LA(1) != T_SEMI)
        noViableAlt();
    if (LA(1) == K_WHERE)
        where_clause();
    else
        require(sets_.endOfStatement);
    if (!guessing()) setStatementKind(SYNTAXER_KIND_DELETE);
}

void SqlParser::qualified_table_name() {
    pendingContext = SYNTAXER_CARET_TARGET_TABLE;
    if (sets_.nameStart.contains(LA(1)) && LA(2) == T_DOT)
        schema_prefix();
    else if (!sets_.nameStart.contains(LA(1)) || !sets_.qualifiedNameAfter.contains(LA(2)))
        noViableAlt();
    antlr::RefToken name = LT(1);
    nm();
    if (guessing()) return;
    if (tokenAtCaret(name)) caretContext = SYNTAXER_CARET_TARGET_TABLE;
    pendingContext = SYNTAXER_CARET_NONE;
}

void SqlParser::trigger_cmd() {
    const int t = LA(1);
    if (t == K_UPDATE) {
        match(K_UPDATE);
        if (LA(1) == K_OR)
            orconf();
        else if (!sets_.nameStart.contains(LA(1)))
            noViableAlt();
        qualified_table_name();
        if (LA(1) == K_NOT || LA(1) == K_INDEXED)
            indexed_clause();
        else if (LA(1) != K_SET)
            noViableAlt();
        match(K_SET);
        setlist();
        if (LA(1) == K_WHERE)
            where_clause();
        else if (LA(1) != T_SEMI)
            noViableAlt();
    } else if (t == K_INSERT || t == K_REPLACE) {
        insert_cmd();
        match(K_INTO);
        qualified_table_name();
        const int next = LA(1);
        if (next == T_LP)
            inscollist();
        else if (next != K_SELECT && next != K_VALUES && next != K_WITH)
            noViableAlt();
        select_stmt();
    } else if (t == K_DELETE) {
        match(K_DELETE);
        match(K_FROM);
        qualified_table_name();
        if (LA(1) == K_NOT || LA(1) == K_INDEXED)
            indexed_clause();
        else if (LA(1) != K_WHERE && LA(1) != T_SEMI)
            noViableAlt();
        if (LA(1) == K_WHERE)
            where_clause();
        else if (LA(1) != T_SEMI)
            noViableAlt();
    } else if (t == K_SELECT || t == K_VALUES || t == K_WITH) {
        select_stmt();
    } else {
        noViableAlt();
    }
}

} // namespace syntaxer
