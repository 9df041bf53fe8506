// Expressions: a flat, left-to-right run of operands and binary operators
// (the library checks syntax and never evaluates, so there is no precedence),
// with the small value rules that the DDL rules reuse. `expr` also tells the
// syntax check whether the caret lies inside an expression
// (SYNTAXER_CARET_EXPRESSION).
#include "syntaxer/lexer.h"
#include "syntaxer/parser.h"
#include "syntaxer/parser_impl.h"

#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>

namespace syntaxer {
namespace {

// The token-name table of the collation rule's "<identifier>" error.
const char* const kCollationErrorNames[] = {"<invalid token>", "<expression>", "<identifier>"};

} // namespace

void SqlParser::expr() {
    DepthGuard depth(*this);
    antlr::RefToken first = LT(1);
    pendingContext = SYNTAXER_CARET_EXPRESSION;
    compound_expression();
    while (sets_.binaryOperator.contains(LA(1)) && (sets_.exprStart.contains(LA(2)) || LA(2) == K_BETWEEN)) {
        binary_op();
        compound_expression();
    }
    if (guessing()) return;
    // Span test: is the caret inside the expression, from its first token up
    // to just after the token that follows it?
    antlr::RefToken after = LT(1);
    if (first->getLine() == caretLine && first->getColumn() > caretColumn)
        pendingContext = SYNTAXER_CARET_NONE;
    else if (after->getLine() == caretLine &&
             after->getColumn() + codePointLength(after->getText()) < caretColumn)
        pendingContext = SYNTAXER_CARET_NONE;
    else if (caretLine < first->getLine() || caretLine > after->getLine())
        pendingContext = SYNTAXER_CARET_NONE;
    else
        caretContext = SYNTAXER_CARET_EXPRESSION;
}

void SqlParser::compound_expression() {
    const int t = LA(1);
    if (t == K_NOT || t == T_MINUS || t == T_PLUS || t == T_BITNOT)
        unary_op();
    else
        require(sets_.operandStart);
    sub_expression();
    // One suffix at most. After ";" the next statement's first token is not
    // looked at: nothing of it may be fetched while this statement is read
    // (a rewritten statement ends with the tokens that were fetched).
    const int t1 = LA(1);
    const int t2 = t1 == T_SEMI ? T_SEMI : LA(2);
    if (((t1 == K_IS || t1 == K_ISNULL || t1 == K_NOTNULL) &&
         (sets_.exprFollow.contains(t2) || t2 == K_NULL)) ||
        (t1 == K_NOT && t2 == K_NULL))
        null_op();
    else if (t1 == K_COLLATE)
        collate();
    else if ((t1 == K_IN && (sets_.nameStart.contains(t2) || t2 == K_IN || t2 == T_LP)) ||
             (t1 == K_NOT && t2 == K_IN))
        in_stmt();
    else if (!sets_.exprFollow.contains(t1) || sets_.noSuffixExcluded.contains(t2))
        noViableAlt();
}

void SqlParser::binary_op() {
    const int t = LA(1);
    const int t2 = LA(2);
    if (sets_.singleBinaryOperator.contains(t)) {
        consume();
        return;
    }
    // The predicates `likeop` and `between_op` read keywords only, so they are
    // decided on the tokens directly.
    const int likeWord = t == K_NOT ? t2 : t;
    if ((t == K_GLOB || t == K_LIKE || t == K_MATCH || t == K_NOT || t == K_REGEXP) &&
        sets_.exprStart.contains(t2) &&
        (likeWord == K_LIKE || likeWord == K_GLOB || likeWord == K_REGEXP || likeWord == K_MATCH)) {
        likeop();
        return;
    }
    if ((t == K_BETWEEN || t == K_NOT) && (sets_.exprStart.contains(t2) || t2 == K_BETWEEN) &&
        (t == K_BETWEEN || t2 == K_BETWEEN)) {
        between_op();
        return;
    }
    noViableAlt();
}

void SqlParser::unary_op() {
    const int t = LA(1);
    if (t == K_NOT || t == T_MINUS || t == T_PLUS || t == T_BITNOT)
        consume();
    else
        noViableAlt();
}

void SqlParser::sub_expression() {
    const int t1 = LA(1);
    const int t2 = LA(2);
    if (t1 == K_CAST && t2 == T_LP && predicate(kPredicateCast, [&] { cast_function(); })) {
        cast_function();
    } else if (t1 == K_RAISE && t2 == T_LP) {
        match(K_RAISE);
        match(T_LP);
        const int t = LA(1);
        if (t == K_IGNORE) {
            match(K_IGNORE);
        } else if (t == K_ABORT || t == K_FAIL || t == K_ROLLBACK) {
            raisetype();
            match(T_COMMA);
            nm();
        } else {
            noViableAlt();
        }
        match(T_RP);
    } else if (sets_.idStart.contains(t1) && t2 == T_LP &&
               predicate(kPredicateFunction, [&] { dfunction(); })) {
        dfunction();
    } else if (sets_.idStart.contains(t1) && sets_.operandFollow.contains(t2)) {
        id();
    } else if (sets_.literalTerm.contains(t1) && sets_.operandFollow.contains(t2)) {
        term();
    } else if (t1 == T_VARIABLE) {
        match(T_VARIABLE);
    } else if (sets_.nameStart.contains(t1) && t2 == T_DOT) {
        nm();
        match(T_DOT);
        nm();
        if (LA(1) == T_DOT) {
            match(T_DOT);
            nm();
        } else {
            require(sets_.operandFollow);
        }
    } else if (t1 == K_EXISTS || t1 == T_LP) {
        sub_select();
    } else if (t1 == K_CASE) {
        case_function();
    } else {
        noViableAlt();
    }
}

void SqlParser::sub_select() {
    if (LA(1) == T_LP) {
        match(T_LP);
        const int t = LA(1);
        if (t == K_SELECT || t == K_VALUES || t == K_WITH)
            select_stmt();
        else if (sets_.exprStart.contains(t))
            expr();
        else
            noViableAlt();
        match(T_RP);
    } else if (LA(1) == K_EXISTS) {
        match(K_EXISTS);
        match(T_LP);
        select_stmt();
        match(T_RP);
    } else {
        noViableAlt();
    }
}

void SqlParser::dfunction() {
    id();
    match(T_LP);
    int t = LA(1);
    if (t == K_ALL || t == K_DISTINCT)
        distinct();
    else if (!sets_.exprStart.contains(t) && t != T_RP && t != T_STAR)
        noViableAlt();
    t = LA(1);
    if (sets_.exprStart.contains(t))
        exprlist();
    else if (t == T_STAR)
        match(T_STAR);
    else if (t != T_RP)
        noViableAlt();
    match(T_RP);
}

void SqlParser::exprlist() {
    expr();
    while (LA(1) == T_COMMA) {
        match(T_COMMA);
        expr();
    }
}

void SqlParser::cast_function() {
    match(K_CAST);
    match(T_LP);
    expr();
    match(K_AS);
    typetoken();
    match(T_RP);
}

void SqlParser::typetoken() {
    type_name();
    if (LA(1) == T_LP) {
        match(T_LP);
        signed_num();
        if (LA(1) == T_COMMA) {
            match(T_COMMA);
            signed_num();
        } else if (LA(1) != T_RP) {
            noViableAlt();
        }
        match(T_RP);
    } else {
        require(sets_.typetokenFollow);
    }
}

void SqlParser::type_name() {
    ids();
    while (sets_.idsStart.contains(LA(1)))
        ids();
}

void SqlParser::case_function() {
    match(K_CASE);
    if (sets_.exprStart.contains(LA(1)))
        expr();
    else if (LA(1) != K_WHEN)
        noViableAlt();
    do {
        match(K_WHEN);
        expr();
        match(K_THEN);
        expr();
    } while (LA(1) == K_WHEN);
    if (LA(1) == K_ELSE) {
        match(K_ELSE);
        expr();
    } else if (LA(1) != K_END) {
        noViableAlt();
    }
    match(K_END);
}

void SqlParser::in_stmt() {
    const int t1 = LA(1);
    const int t2 = LA(2);
    // Predicate (`in_op` "("), decided on the tokens directly.
    const bool listForm = (t1 == K_IN && t2 == T_LP) || (t1 == K_NOT && t2 == K_IN && LA(3) == T_LP);
    if ((t1 == K_IN || t1 == K_NOT) && (t2 == K_IN || t2 == T_LP) && listForm) {
        in_op();
        match(T_LP);
        const int t = LA(1);
        if (t == K_SELECT || t == K_VALUES || t == K_WITH)
            select_stmt();
        else if (sets_.exprStart.contains(t))
            exprlist();
        else
            noViableAlt();
        match(T_RP);
    } else if ((t1 == K_IN || t1 == K_NOT) && (sets_.nameStart.contains(t2) || t2 == K_IN)) {
        in_op();
        nm();
        if (LA(1) == T_DOT) {
            match(T_DOT);
            nm();
        } else {
            require(sets_.exprFollow);
        }
    } else {
        noViableAlt();
    }
}

void SqlParser::in_op() {
    if (LA(1) == K_IN) {
        match(K_IN);
    } else if (LA(1) == K_NOT) {
        match(K_NOT);
        match(K_IN);
    } else {
        noViableAlt();
    }
}

void SqlParser::null_op() {
    const int t = LA(1);
    if (t == K_IS) {
        match(K_IS);
        if (LA(1) == K_NOT)
            match(K_NOT);
        else if (LA(1) != K_NULL)
            noViableAlt();
        match(K_NULL);
    } else if (t == K_NOT) {
        match(K_NOT);
        match(K_NULL);
    } else if (t == K_ISNULL || t == K_NOTNULL) {
        consume();
    } else {
        noViableAlt();
    }
}

std::string SqlParser::collate() {
    match(K_COLLATE);
    antlr::RefToken name = LT(1);
    try {
        ids();
    } catch (antlr::NoViableAltException&) {
        if (guessing()) throw;
        throw antlr::MismatchedTokenException(kCollationErrorNames, 3, LT(1), 2, false, getFilename());
    }
    return guessing() ? std::string() : name->getText();
}

void SqlParser::likeop() {
    int t = LA(1);
    if (t == K_NOT)
        match(K_NOT);
    else if (t != K_GLOB && t != K_LIKE && t != K_REGEXP && t != K_MATCH)
        noViableAlt();
    t = LA(1);
    if (t == K_LIKE || t == K_GLOB || t == K_REGEXP)
        like_kw();
    else if (t == K_MATCH)
        match(K_MATCH);
    else
        noViableAlt();
}

void SqlParser::between_op() {
    if (LA(1) == K_BETWEEN) {
        match(K_BETWEEN);
    } else if (LA(1) == K_NOT) {
        match(K_NOT);
        match(K_BETWEEN);
    } else {
        noViableAlt();
    }
}

void SqlParser::raisetype() {
    const int t = LA(1);
    if (t == K_ROLLBACK || t == K_ABORT || t == K_FAIL)
        consume();
    else
        noViableAlt();
}

std::string SqlParser::term() {
    antlr::RefToken token = LT(1);
    if (!sets_.literalTerm.contains(LA(1))) noViableAlt();
    consume();
    return guessing() ? std::string() : token->getText();
}

std::string SqlParser::number() {
    antlr::RefToken token = LT(1);
    if (LA(1) != T_INTEGER && LA(1) != T_FLOAT) noViableAlt();
    consume();
    return guessing() ? std::string() : token->getText();
}

std::string SqlParser::plus_num() {
    std::string text;
    if (LA(1) == T_PLUS) {
        match(T_PLUS);
        text.push_back('+');
    } else if (LA(1) != T_INTEGER && LA(1) != T_FLOAT) {
        noViableAlt();
    }
    text += number();
    return guessing() ? std::string() : text;
}

std::string SqlParser::minus_num() {
    match(T_MINUS);
    std::string text(1, '-');
    text += number();
    return guessing() ? std::string() : text;
}

std::string SqlParser::signed_num() {
    const int t = LA(1);
    if (t == T_INTEGER || t == T_FLOAT || t == T_PLUS) return plus_num();
    if (t == T_MINUS) return minus_num();
    noViableAlt();
}

void SqlParser::distinct() {
    if (LA(1) == K_DISTINCT || LA(1) == K_ALL)
        consume();
    else
        noViableAlt();
}

std::string SqlParser::sign() {
    if (LA(1) == T_PLUS) {
        match(T_PLUS);
        return std::string(1, '+');
    }
    if (LA(1) == T_MINUS) {
        match(T_MINUS);
        return std::string(1, '-');
    }
    noViableAlt();
}

} // namespace syntaxer
