// Expressions, with the small value rules that the DDL rules reuse.
//
// The engine's grammar is an operator grammar whose conflicts are settled by
// precedence; which texts it accepts depends on that in a few places (the AND
// of a BETWEEN, the ESCAPE of a LIKE). The rules below parse by precedence
// climbing with the engine's levels and its way of settling a tie: an
// operator token after a complete operand continues the operand when its
// level is above the level of the construct waiting to its left, or equal
// and the operator binds to the right. `expr` also tells the syntax check
// whether the caret lies inside an expression (SYNTAXER_CARET_EXPRESSION).
#include "syntaxer/lexer.h"
#include "syntaxer/parser.h"
#include "syntaxer/parser_impl.h"

#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>

namespace syntaxer {
namespace {

// The token-name table of the collation rule's "<identifier>" error.
const char* const kCollationErrorNames[] = {"<invalid token>", "<expression>", "<identifier>"};

// Precedence levels, lowest first. A construct's level decides what an
// operator after its last operand does: continue that operand (higher) or end
// the construct (lower).
enum Level : int {
    kTop = 0,
    kOr = 1,
    kAnd = 2,
    kNot = 3,      // prefix NOT; also the NOT that starts NOT LIKE, NOT IN, NOT NULL, NOT BETWEEN
    kEquality = 4, // = <> IS IN LIKE GLOB REGEXP MATCH BETWEEN ISNULL NOTNULL
    kCompare = 5,  // < <= > >=
    kBits = 7,     // & | << >>
    kAdd = 8,
    kMultiply = 9,
    kConcat = 10,
    kCollate = 11,
    kPrefix = 12, // - + ~ before an operand
};

// The level of a token after a complete operand, 0 when it continues no
// expression. (ESCAPE continues only a LIKE and is handled there.)
int operatorLevel(int t) {
    switch (t) {
    case K_OR:
        return kOr;
    case K_AND:
        return kAnd;
    case K_NOT:
        return kNot;
    case K_IS:
    case K_ISNULL:
    case K_NOTNULL:
    case K_IN:
    case K_LIKE:
    case K_GLOB:
    case K_REGEXP:
    case K_MATCH:
    case K_BETWEEN:
    case T_EQ:
    case T_NOT_EQ:
        return kEquality;
    case T_LT:
    case T_LE:
    case T_GT:
    case T_GE:
        return kCompare;
    case T_BITAND:
    case T_BITOR:
    case T_LSHIFT:
    case T_RSHIFT:
        return kBits;
    case T_PLUS:
    case T_MINUS:
        return kAdd;
    case T_STAR:
    case T_SLASH:
    case T_REM:
        return kMultiply;
    case T_CONCAT:
        return kConcat;
    case K_COLLATE:
        return kCollate;
    default:
        return 0;
    }
}

bool isLikeWord(int t) {
    return t == K_LIKE || t == K_GLOB || t == K_REGEXP || t == K_MATCH;
}

bool startsQuery(int t) {
    return t == K_SELECT || t == K_VALUES || t == K_WITH;
}

} // namespace

void SqlParser::expr() {
    antlr::RefToken first = LT(1);
    pendingContext = SYNTAXER_CARET_EXPRESSION;
    operand_chain(kTop);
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

// One operand, then every operator that binds more tightly than the construct
// of level `waiting` to its left (NOT binds to the right: a NOT of the same
// level continues the operand too).
void SqlParser::operand_chain(int waiting) {
    DepthGuard depth(*this);
    prefixed_operand();
    for (;;) {
        const int t = LA(1);
        const int level = operatorLevel(t);
        if (level == 0 || level < waiting || (level == waiting && t != K_NOT)) return;
        operator_tail(t, level);
    }
}

// The operator at LA(1) and what it takes after it.
void SqlParser::operator_tail(int t, int level) {
    if (t == K_NOT) {
        match(K_NOT);
        const int u = LA(1);
        if (u == K_NULL) {
            match(K_NULL);
        } else if (isLikeWord(u)) {
            like_tail();
        } else if (u == K_BETWEEN) {
            between_tail();
        } else if (u == K_IN) {
            in_tail();
        } else {
            noViableAlt();
        }
        return;
    }
    switch (t) {
    case K_ISNULL:
    case K_NOTNULL:
        consume();
        return;
    case K_IS:
        match(K_IS);
        if (LA(1) == K_NOT) match(K_NOT);
        operand_chain(kEquality);
        return;
    case K_LIKE:
    case K_GLOB:
    case K_REGEXP:
    case K_MATCH:
        like_tail();
        return;
    case K_BETWEEN:
        between_tail();
        return;
    case K_IN:
        in_tail();
        return;
    case K_COLLATE:
        collate();
        return;
    default:
        consume();
        operand_chain(level);
        return;
    }
}

// LIKE, GLOB, REGEXP or MATCH, its right operand and an optional ESCAPE.
void SqlParser::like_tail() {
    const int t = LA(1);
    if (t == K_LIKE || t == K_GLOB || t == K_REGEXP)
        like_kw();
    else if (t == K_MATCH)
        match(K_MATCH);
    else
        noViableAlt();
    operand_chain(kEquality);
    if (LA(1) == K_ESCAPE) {
        match(K_ESCAPE);
        operand_chain(kEquality);
    }
}

// BETWEEN low AND high. The low bound ends at AND or OR; an OR there takes
// its right side (and every AND in it) into the low bound, which then lacks
// its AND, as in the engine.
void SqlParser::between_tail() {
    match(K_BETWEEN);
    operand_chain(kAnd);
    while (LA(1) == K_OR) {
        match(K_OR);
        operand_chain(kOr);
    }
    match(K_AND);
    operand_chain(kEquality);
}

// IN with a parenthesised list or query (either may be empty of rows), or a
// table or table-valued function.
void SqlParser::in_tail() {
    match(K_IN);
    if (LA(1) == T_LP) {
        match(T_LP);
        if (startsQuery(LA(1)))
            select_stmt();
        else if (LA(1) != T_RP)
            exprlist();
        match(T_RP);
        return;
    }
    nm();
    if (LA(1) == T_DOT) {
        match(T_DOT);
        nm();
    }
    if (LA(1) == T_LP) {
        match(T_LP);
        if (LA(1) != T_RP) exprlist();
        match(T_RP);
    }
}

// Prefix operators, each over an operand of its own level, then the operand.
void SqlParser::prefixed_operand() {
    const int t = LA(1);
    if (t == K_NOT) {
        match(K_NOT);
        operand_chain(kNot);
    } else if (t == T_MINUS || t == T_PLUS || t == T_BITNOT) {
        consume();
        operand_chain(kPrefix);
    } else {
        operand();
    }
}

void SqlParser::operand() {
    const int t1 = LA(1);
    switch (t1) {
    case T_LP:
        if (startsQuery(LA(2))) {
            // A query as a value: as wide as its result columns.
            const std::size_t open = tokenIndex(LT(1));
            match(T_LP);
            select_stmt();
            const int width = selectWidth_;
            match(T_RP);
            if (!guessing()) lastRow_ = {open, tokenIndex(LT(1)), width};
        } else {
            // A parenthesised expression, or a row value of two or more.
            const std::size_t open = tokenIndex(LT(1));
            match(T_LP);
            const std::size_t inner = tokenIndex(LT(1));
            int size = 1;
            expr();
            while (LA(1) == T_COMMA) {
                match(T_COMMA);
                expr();
                ++size;
            }
            const std::size_t close = tokenIndex(LT(1));
            match(T_RP);
            if (!guessing()) {
                if (size == 1 && lastRow_.begin == inner && lastRow_.end == close) size = lastRow_.size;
                lastRow_ = {open, tokenIndex(LT(1)), size};
                if (size == 1 && lastName_.outer == inner && lastName_.end == close) {
                    lastName_.outer = open;
                    lastName_.end = tokenIndex(LT(1));
                }
            }
        }
        return;
    case K_NULL:
    case T_INTEGER:
    case T_FLOAT:
    case T_BLOB:
        consume();
        return;
    case T_STRING:
        if (LA(2) == T_DOT)
            dotted_name();
        else if (LA(2) == T_LP && quotedIdentifierAt(1))
            dfunction(); // "abs"(1): a quoted identifier names a function
        else
            name_operand();
        return;
    case K_CURRENT_DATE:
    case K_CURRENT_TIME:
    case K_CURRENT_TIMESTAMP:
        ctime_kw();
        return;
    case T_VARIABLE:
        numbered_parameter_check();
        match(T_VARIABLE);
        return;
    case K_CAST:
        cast_function();
        return;
    case K_EXISTS:
        match(K_EXISTS);
        match(T_LP);
        select_stmt();
        match(T_RP);
        return;
    case K_CASE:
        case_function();
        return;
    case K_RAISE:
        raise_function();
        return;
    default:
        break;
    }
    if (sets_.joinKeywords.contains(t1)) {
        // A join keyword names a column, alone or as the first part of a
        // dotted name; it never names a function.
        if (LA(2) == T_DOT)
            dotted_name();
        else
            name_operand();
        return;
    }
    if (!sets_.idStart.contains(t1)) noViableAlt();
    const int t2 = LA(2);
    if (t2 == T_LP)
        dfunction();
    else if (t2 == T_DOT)
        dotted_name();
    else
        name_operand();
}

// A single word as an operand (a column, or a quoted text that may name
// one); remembered for the keys of constraints and indexes.
void SqlParser::name_operand() {
    antlr::RefToken token = LT(1);
    consume();
    if (!guessing()) lastName_ = {tokenIndex(token), tokenIndex(LT(1)), token->getText()};
}

// A numbered parameter ?N takes N from 1 to the engine's default limit of
// parameters, 999.
void SqlParser::numbered_parameter_check() {
    if (guessing()) return;
    const std::string text = LT(1)->getText();
    if (text.size() < 2 || text[0] != '?') return;
    long long number = 0;
    for (std::size_t i = 1; i < text.size() && number <= 999; ++i)
        number = number * 10 + (text[i] - '0');
    if (number < 1 || number > 999) refuse(LT(1), "variable number must be between ?1 and ?999");
}

// name "." name ["." name]
void SqlParser::dotted_name() {
    nm();
    match(T_DOT);
    nm();
    if (LA(1) == T_DOT) {
        match(T_DOT);
        nm();
    }
}

void SqlParser::raise_function() {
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
}

// name "(" [DISTINCT | ALL] [expressions] ")" or name "(" "*" ")".
void SqlParser::dfunction() {
    id();
    match(T_LP);
    if (LA(1) == T_STAR) {
        match(T_STAR);
    } else {
        if (LA(1) == K_ALL || LA(1) == K_DISTINCT) distinct();
        if (LA(1) != T_RP) exprlist();
    }
    match(T_RP);
}

void SqlParser::exprlist() {
    expr();
    while (LA(1) == T_COMMA) {
        match(T_COMMA);
        expr();
    }
}

// CAST "(" expression AS [type] ")"
void SqlParser::cast_function() {
    match(K_CAST);
    match(T_LP);
    expr();
    match(K_AS);
    if (LA(1) != T_RP) typetoken();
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
        }
        match(T_RP);
    }
}

void SqlParser::type_name() {
    ids();
    while (sets_.idsStart.contains(LA(1)))
        ids();
}

void SqlParser::case_function() {
    match(K_CASE);
    if (LA(1) != K_WHEN) expr();
    do {
        match(K_WHEN);
        expr();
        match(K_THEN);
        expr();
    } while (LA(1) == K_WHEN);
    if (LA(1) == K_ELSE) {
        match(K_ELSE);
        expr();
    }
    match(K_END);
}

std::string SqlParser::collate() {
    antlr::RefToken keyword = LT(1);
    match(K_COLLATE);
    antlr::RefToken name = LT(1);
    try {
        ids();
    } catch (antlr::NoViableAltException&) {
        if (guessing()) throw;
        throw antlr::MismatchedTokenException(kCollationErrorNames, 3, LT(1), 2, false, getFilename());
    }
    if (guessing()) return {};
    lastCollate_ = {tokenIndex(keyword), tokenIndex(LT(1)), name->getText()};
    return name->getText();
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
