// Transaction, PRAGMA, ATTACH, DETACH, VACUUM, REINDEX and ANALYZE: the
// statements that neither query nor define schema objects.
#include "syntaxer/parser.h"
#include "syntaxer/parser_impl.h"

namespace syntaxer {

void SqlParser::sql_transaction_stmt() {
    // Set before any token is matched, so the kind stands even when a later token makes the
    // statement throw.
    setStatementKind(SYNTAXER_KIND_TRANSACTION);
    switch (LA(1)) {
    case K_BEGIN:
        match(K_BEGIN);
        // The optional mode word is followed by an optional TRANSACTION: both BEGIN IMMEDIATE and
        // BEGIN IMMEDIATE TRANSACTION pass. Without a mode, only TRANSACTION, ";" or the end of
        // input may follow.
        if (LA(1) == K_DEFERRED || LA(1) == K_EXCLUSIVE || LA(1) == K_IMMEDIATE)
            consume();
        else if (LA(1) != T_EOF && LA(1) != K_TRANSACTION && LA(1) != T_SEMI)
            noViableAlt();
        if (LA(1) == K_TRANSACTION)
            trans_opt();
        else
            require(sets_.endOfStatement);
        break;
    case K_END:
    case K_COMMIT:
        consume();
        if (LA(1) == K_TRANSACTION)
            trans_opt();
        else
            require(sets_.endOfStatement);
        break;
    case K_ROLLBACK:
        match(K_ROLLBACK);
        if (LA(1) == K_TRANSACTION)
            trans_opt();
        else if (LA(1) != T_EOF && LA(1) != K_TO && LA(1) != T_SEMI)
            noViableAlt();
        // Reached both from a plain ROLLBACK TO and after `trans_opt`, which stops in front of TO;
        // ROLLBACK TRANSACTION TO a thus ends in `savepoint_name`.
        if (LA(1) == K_TO) {
            match(K_TO);
            savepoint_name();
        } else {
            require(sets_.endOfStatement);
        }
        break;
    case K_SAVEPOINT:
        match(K_SAVEPOINT);
        nm();
        break;
    case K_RELEASE:
        match(K_RELEASE);
        savepoint_name();
        break;
    default:
        noViableAlt();
    }
}

// [SAVEPOINT] name after ROLLBACK ... TO and RELEASE: SAVEPOINT there is always
// the keyword, never the name.
void SqlParser::savepoint_name() {
    if (LA(1) == K_SAVEPOINT) match(K_SAVEPOINT);
    nm();
}

// The name after TRANSACTION is optional. The tokens that may follow instead are only looked at,
// not consumed, and are left to the caller.
void SqlParser::trans_opt() {
    match(K_TRANSACTION);
    if (sets_.nameStart.contains(LA(1)))
        nm();
    else if (LA(1) != T_EOF && LA(1) != K_TO && LA(1) != T_SEMI)
        noViableAlt();
}

void SqlParser::pragma_stmt() {
    setStatementKind(SYNTAXER_KIND_PRAGMA);
    match(K_PRAGMA);
    const int t2 = LA(2);
    if (sets_.nameStart.contains(LA(1)) && t2 == T_DOT)
        schema_prefix();
    else if (!sets_.nameStart.contains(LA(1)) || (t2 != T_EOF && t2 != T_LP && t2 != T_SEMI && t2 != T_EQ))
        noViableAlt();
    nm();
    if (LA(1) == T_EQ) {
        match(T_EQ);
        pragma_value();
        if (!guessing()) setStatementKind(SYNTAXER_KIND_PRAGMA_SETTING);
    } else if (LA(1) == T_LP) {
        match(T_LP);
        pragma_value();
        match(T_RP);
        if (!guessing()) setStatementKind(SYNTAXER_KIND_PRAGMA_SETTING);
    } else {
        // Needed after a schema prefix, where the check at the top saw the dot but not what
        // follows the second name.
        require(sets_.endOfStatement);
    }
}

void SqlParser::pragma_value() {
    if (sets_.pragmaValueStart.contains(LA(1)))
        nmnum();
    else if (LA(1) == T_MINUS)
        minus_num();
    else
        noViableAlt();
}

void SqlParser::nmnum() {
    const int t = LA(1);
    if (t == T_INTEGER || t == T_FLOAT || t == T_PLUS)
        plus_num();
    else if (sets_.nameStart.contains(t))
        nm();
    else if (t == K_ON || t == K_DEFAULT || t == K_DELETE)
        consume();
    else
        noViableAlt();
}

void SqlParser::attach_stmt() {
    const int t1 = LA(1);
    const int t2 = LA(2);
    // The predicates "attach" "database" and "detach" "database" hold exactly
    // when those two tokens are there.
    if (t1 == K_ATTACH && (t2 == K_DATABASE || sets_.exprStart.contains(t2))) {
        match(K_ATTACH);
        // `t2` was read before ATTACH was matched, so it now describes the current token.
        if (t2 == K_DATABASE) match(K_DATABASE);
        expr();
        match(K_AS);
        expr();
        if (LA(1) == K_KEY)
            key_opt();
        else
            require(sets_.endOfStatement);
        // Set last, unlike the transaction kind, so an ATTACH that fails partway never gets this
        // far.
        if (!guessing()) setStatementKind(SYNTAXER_KIND_ATTACH);
    } else if (t1 == K_DETACH && (t2 == K_DATABASE || sets_.exprStart.contains(t2))) {
        match(K_DETACH);
        if (t2 == K_DATABASE) match(K_DATABASE);
        expr();
        if (!guessing()) setStatementKind(SYNTAXER_KIND_DETACH);
    } else {
        noViableAlt();
    }
}

void SqlParser::key_opt() {
    match(K_KEY);
    expr();
}

void SqlParser::vacuum_stmt() {
    match(K_VACUUM);
    if (sets_.nameStart.contains(LA(1)))
        nm();
    else
        require(sets_.endOfStatement);
    if (!guessing()) setStatementKind(SYNTAXER_KIND_VACUUM);
}

// The name is optional, as the engine has it: the keyword alone reindexes or
// analyzes every database.
void SqlParser::reindex_or_analyze_stmt() {
    // Takes the token without checking it, so the caller must already have seen one of the two
    // keywords.
    consume(); // "reindex" or "analyze"
    // Must come before the name checks, which would refuse the bare keyword.
    if (sets_.endOfStatement.contains(LA(1))) return;
    const int t2 = LA(2);
    if (sets_.nameStart.contains(LA(1)) && t2 == T_DOT)
        schema_prefix();
    else if (!sets_.nameStart.contains(LA(1)) || (t2 != T_EOF && t2 != T_SEMI))
        noViableAlt();
    // After a schema prefix, what follows this name is not checked here; an unqualified name has
    // already been seen to end the statement.
    nm();
}

} // namespace syntaxer
