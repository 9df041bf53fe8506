// INSERT, REPLACE, UPDATE and DELETE, and the restricted commands of a
// trigger body. The target table's name gives the caret context
// SYNTAXER_CARET_TARGET_TABLE.
#include "syntaxer/parser.h"
#include "syntaxer/parser_impl.h"

namespace syntaxer {

void SqlParser::insert_stmt() {
    if (LA(1) == K_WITH) with_clause();
    const std::int32_t kind = insert_cmd();
    match(K_INTO);
    qualified_table_name();
    if (LA(1) == T_LP) inscollist();
    if (LA(1) == K_DEFAULT) {
        match(K_DEFAULT);
        match(K_VALUES);
    } else {
        select_stmt();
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
    if (LA(1) == K_WITH) with_clause();
    match(K_UPDATE);
    if (LA(1) == K_OR) orconf();
    qualified_table_name();
    if (LA(1) == K_INDEXED || LA(1) == K_NOT) indexed_clause();
    match(K_SET);
    setlist();
    if (LA(1) == K_WHERE) where_clause();
    order_and_limit("UPDATE");
    if (!guessing()) setStatementKind(SYNTAXER_KIND_UPDATE);
}

// name = expression, or (name, ...) = row value of as many values (or a
// query), separated by commas.
void SqlParser::setlist() {
    for (;;) {
        if (LA(1) == T_LP) {
            antlr::RefToken open = LT(1);
            match(T_LP);
            int names = 1;
            nm();
            while (LA(1) == T_COMMA) {
                match(T_COMMA);
                nm();
                ++names;
            }
            match(T_RP);
            match(T_EQ);
            const std::size_t first = tokenIndex(LT(1));
            expr();
            if (!guessing()) {
                const bool row = lastRow_.begin == first && lastRow_.end == tokenIndex(LT(1));
                const int values = row ? lastRow_.size : 1;
                if (values != names)
                    refuse(open,
                           std::to_string(names) + " columns assigned " + std::to_string(values) + " values");
            }
        } else {
            nm();
            match(T_EQ);
            expr();
        }
        if (LA(1) != T_COMMA) return;
        match(T_COMMA);
    }
}

void SqlParser::delete_stmt() {
    if (LA(1) == K_WITH) with_clause();
    match(K_DELETE);
    match(K_FROM);
    qualified_table_name();
    if (LA(1) == K_INDEXED || LA(1) == K_NOT) indexed_clause();
    if (LA(1) == K_WHERE) where_clause();
    order_and_limit("DELETE");
    if (!guessing()) setStatementKind(SYNTAXER_KIND_DELETE);
}

// The engine is built to take ORDER BY and LIMIT on UPDATE and DELETE too,
// ORDER BY only together with LIMIT.
void SqlParser::order_and_limit(const char* statement) {
    if (LA(1) == K_ORDER) {
        const antlr::RefToken order = LT(1);
        orderby_clause();
        if (LA(1) != K_LIMIT) refuse(order, std::string("ORDER BY without LIMIT on ") + statement);
    }
    if (LA(1) == K_LIMIT) limit_clause();
}

void SqlParser::qualified_table_name() {
    pendingContext = SYNTAXER_CARET_TARGET_TABLE;
    if (sets_.nameStart.contains(LA(1)) && LA(2) == T_DOT) schema_prefix();
    antlr::RefToken name = LT(1);
    nm();
    if (guessing()) return;
    if (tokenAtCaret(name)) caretContext = SYNTAXER_CARET_TARGET_TABLE;
    pendingContext = SYNTAXER_CARET_NONE;
}

// The commands of a trigger body: no WITH before INSERT, UPDATE or DELETE,
// no DEFAULT VALUES, no ORDER BY or LIMIT on UPDATE and DELETE; the engine
// also refuses a schema before the table and INDEXED BY or NOT INDEXED.
void SqlParser::trigger_cmd() {
    const int t = LA(1);
    auto table = [&] {
        if (sets_.nameStart.contains(LA(1)) && LA(2) == T_DOT)
            refuse(LT(1), "qualified table names are not allowed on INSERT, UPDATE, and DELETE statements "
                          "within triggers");
        qualified_table_name();
    };
    auto noIndexedClause = [&] {
        if (LA(1) == K_INDEXED)
            refuse(LT(1),
                   "the INDEXED BY clause is not allowed on UPDATE or DELETE statements within triggers");
        if (LA(1) == K_NOT && LA(2) == K_INDEXED)
            refuse(LT(1),
                   "the NOT INDEXED clause is not allowed on UPDATE or DELETE statements within triggers");
    };
    if (t == K_UPDATE) {
        match(K_UPDATE);
        if (LA(1) == K_OR) orconf();
        table();
        noIndexedClause();
        match(K_SET);
        setlist();
        if (LA(1) == K_WHERE) where_clause();
    } else if (t == K_INSERT || t == K_REPLACE) {
        insert_cmd();
        match(K_INTO);
        table();
        if (LA(1) == T_LP) inscollist();
        select_stmt();
    } else if (t == K_DELETE) {
        match(K_DELETE);
        match(K_FROM);
        table();
        noIndexedClause();
        if (LA(1) == K_WHERE) where_clause();
    } else if (t == K_SELECT || t == K_VALUES || t == K_WITH) {
        select_stmt();
    } else {
        noViableAlt();
    }
}

} // namespace syntaxer
