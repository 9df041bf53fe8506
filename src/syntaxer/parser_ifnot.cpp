// IF NOT EXISTS rewriting: four twins of the CREATE rules that insert
// " IF NOT EXISTS" behind the object keyword through the rewrite engine and
// return the rewritten text. A statement that does not fit throws, and the
// driver then hands back the input unchanged.
#include "syntaxer/parser.h"
#include "syntaxer/parser_impl.h"

namespace syntaxer {
namespace {

constexpr const char* kIfNotExists = " IF NOT EXISTS";

} // namespace

std::string SqlParser::rewrittenText() const {
    return rewriteStream->rewrittenText();
}

std::string SqlParser::create_table_stmt_ifnot() {
    match(K_CREATE);
    if (LA(1) == K_TEMP || LA(1) == K_TEMPORARY)
        temp();
    else if (LA(1) != K_TABLE)
        noViableAlt();
    antlr::RefToken keyword = LT(1);
    match(K_TABLE);
    // A statement that already says IF NOT EXISTS comes back unchanged, like
    // the other kinds, instead of getting the clause twice.
    if (LA(1) == K_IF && LA(2) == K_NOT && LA(3) == K_EXISTS) noViableAlt();
    nm();
    if (!guessing()) rewriteStream->insertAfter(tokenIndex(keyword), kIfNotExists);
    while (sets_.statementTail.contains(LA(1)))
        consume();
    return guessing() ? std::string() : rewrittenText();
}

std::string SqlParser::create_view_stmt_ifnot() {
    match(K_CREATE);
    if (LA(1) == K_TEMP || LA(1) == K_TEMPORARY)
        temp();
    else if (LA(1) != K_VIEW)
        noViableAlt();
    antlr::RefToken keyword = LT(1);
    match(K_VIEW);
    if (!guessing()) rewriteStream->insertAfter(tokenIndex(keyword), kIfNotExists);
    if (sets_.nameStart.contains(LA(1)) && LA(2) == T_DOT)
        schema_prefix();
    else if (!sets_.nameStart.contains(LA(1)) || LA(2) != K_AS)
        noViableAlt();
    nm();
    match(K_AS);
    select_stmt();
    return guessing() ? std::string() : rewrittenText();
}

std::string SqlParser::create_trigger_stmt_ifnot() {
    match(K_CREATE);
    if (LA(1) == K_TEMP || LA(1) == K_TEMPORARY)
        temp();
    else if (LA(1) != K_TRIGGER)
        noViableAlt();
    antlr::RefToken keyword = LT(1);
    match(K_TRIGGER);
    if (sets_.nameStart.contains(LA(1)) && LA(2) == T_DOT)
        schema_prefix();
    else if (!sets_.nameStart.contains(LA(1)) || !sets_.triggerNameAfter.contains(LA(2)))
        noViableAlt();
    nm();
    ParsedTrigger scratch;
    if (LA(1) == K_AFTER || LA(1) == K_BEFORE || LA(1) == K_INSTEAD)
        trigger_time(scratch);
    else if (LA(1) != K_DELETE && LA(1) != K_INSERT && LA(1) != K_UPDATE)
        noViableAlt();
    trigger_event(scratch);
    match(K_ON);
    tableview_name();
    if (LA(1) == K_FOR)
        for_each_row(scratch);
    else if (LA(1) != K_BEGIN && LA(1) != K_WHEN)
        noViableAlt();
    trigger_action();
    if (guessing()) return {};
    rewriteStream->insertAfter(tokenIndex(keyword), kIfNotExists);
    return rewrittenText();
}

std::string SqlParser::create_index_stmt_ifnot() {
    match(K_CREATE);
    if (LA(1) == K_UNIQUE)
        match(K_UNIQUE);
    else if (LA(1) != K_INDEX)
        noViableAlt();
    antlr::RefToken keyword = LT(1);
    match(K_INDEX);
    if (!guessing()) rewriteStream->insertAfter(tokenIndex(keyword), kIfNotExists);
    if (sets_.nameStart.contains(LA(1)) && LA(2) == T_DOT)
        schema_prefix();
    else if (!sets_.nameStart.contains(LA(1)) || LA(2) != K_ON)
        noViableAlt();
    nm();
    match(K_ON);
    nm();
    match(T_LP);
    ParsedIndex scratch;
    indexed_column(scratch);
    while (LA(1) == T_COMMA) {
        match(T_COMMA);
        indexed_column(scratch);
    }
    match(T_RP);
    // The rest of the statement (a WHERE clause, a conflict clause) up to the
    // first ";" belongs to the rewritten text, the ";" included.
    while (sets_.statementTail.contains(LA(1)))
        consume();
    return guessing() ? std::string() : rewrittenText();
}

} // namespace syntaxer
