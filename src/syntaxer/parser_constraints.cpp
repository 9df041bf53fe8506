// Column constraints and the clauses that constraints share: ON CONFLICT,
// the foreign-key actions and DEFERRABLE. CHECK and DEFAULT record their
// source text, rebuilt from the rewrite engine's token list.
#include "syntaxer/parser.h"
#include "syntaxer/parser_impl.h"

#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>

namespace syntaxer {

// Reads one constraint into a local record and appends it to the column once the whole constraint
// has parsed, so an exception part-way leaves the column without a half-filled entry. In a
// guessing run the same tokens are consumed, but nothing is stored.
void SqlParser::column_constraint(ParsedColumn& column) {
    ParsedColumnConstraint constraint;
    if (LA(1) == K_CONSTRAINT) {
        match(K_CONSTRAINT);
        // The token has to be taken before nm() consumes it, because the name is stored with any
        // quotes it has in the source.
        antlr::RefToken name = LT(1);
        nm();
        if (!guessing()) constraint.name = name->getText(); // as written
        // A name alone is a constraint of its own; it names nothing.
        if (!sets_.constraintKeyword.contains(LA(1))) return;
    } else {
        require(sets_.constraintKeyword);
    }
    // Either an ON CONFLICT clause or a token from the given follow set must come next. The set
    // differs by caller: PRIMARY KEY passes conflictFollow, since AUTOINCREMENT is still tested
    // afterwards.
    auto conflictClause = [&](const TokenSet& follow) {
        if (LA(1) == K_ON) {
            std::int32_t code = conflict_clause();
            if (!guessing()) constraint.conflict = code;
        } else {
            require(follow);
        }
    };
    // The NULL branch keeps this start value, and the test at the end drops it, so an ON CONFLICT
    // code read after a plain NULL is dropped as well.
    std::int32_t kind = ckNull;
    const int t = LA(1);
    if (t == K_NULL) {
        match(K_NULL);
        conflictClause(sets_.constraintFollow);
    } else if (t == K_PRIMARY) {
        // The optional parts have a fixed order: sort order, ON CONFLICT, AUTOINCREMENT. PRIMARY
        // KEY DESC ON CONFLICT IGNORE AUTOINCREMENT stores the order from sortorder(), conflict 4
        // and autoIncrement true.
        match(K_PRIMARY);
        match(K_KEY);
        if (LA(1) == K_ASC || LA(1) == K_DESC) {
            std::int32_t order = sortorder();
            if (!guessing()) constraint.sortOrder = order;
        } else {
            require(sets_.primaryKeyFollow);
        }
        conflictClause(sets_.conflictFollow);
        if (LA(1) == K_AUTOINCREMENT) {
            match(K_AUTOINCREMENT);
            if (!guessing()) constraint.autoIncrement = true;
        } else {
            require(sets_.constraintFollow);
        }
        kind = ckPrimaryKey;
    } else if (t == K_UNIQUE) {
        match(K_UNIQUE);
        conflictClause(sets_.constraintFollow);
        kind = ckUnique;
    } else if (t == K_CHECK) {
        match(K_CHECK);
        antlr::RefToken open = LT(1);
        match(T_LP);
        expr();
        antlr::RefToken close = LT(1);
        match(T_RP);
        require(sets_.constraintFollow); // no ON CONFLICT after a column's CHECK
        // The range starts after the "(" and stops before the ")", so CHECK (a > 0) records a > 0
        // without parentheses.
        if (!guessing()) constraint.expression = sourceText(tokenIndex(open) + 1, tokenIndex(close));
        kind = ckCheck;
    } else if (t == K_REFERENCES) {
        match(K_REFERENCES);
        nm();
        if (LA(1) == T_LP)
            paren_name_list();
        else
            require(sets_.referencesFollow);
        if (LA(1) == K_MATCH || LA(1) == K_ON)
            refargs();
        else
            require(sets_.constraintFollow);
        kind = ckReferences;
    } else if (t == K_DEFAULT) {
        match(K_DEFAULT);
        std::string value = default_value();
        if (!guessing()) constraint.value = std::move(value);
        kind = ckDefault;
    } else if (t == K_COLLATE) {
        std::string collation = collate();
        if (!guessing()) constraint.collation = std::move(collation);
        kind = ckCollate;
    } else if ((t == K_DEFERRABLE || t == K_NOT) && sets_.deferrableLookahead.contains(LA(2)) &&
               predicate(kPredicateDeferrable, [&] { deferrable_clause(); })) {
        // The predicate rewound after its trial, so the clause is consumed here for real. NOT NULL
        // cannot pass that trial, which needs DEFERRABLE after NOT, and goes on to the next
        // branch.
        deferrable_clause();
        kind = ckDeferrable;
    } else if (t == K_NOT && LA(2) == K_NULL) {
        match(K_NOT);
        match(K_NULL);
        conflictClause(sets_.constraintFollow);
        kind = ckNotNull;
    } else {
        noViableAlt();
    }
    if (guessing()) return;
    // REFERENCES, DEFERRABLE and the plain NULL constraint leave no record.
    if (kind != ckReferences && kind != ckDeferrable && kind != ckNull) {
        constraint.kind = kind;
        column.constraints.push_back(std::move(constraint));
    }
}

// Accepts a literal with an optional sign, an identifier, or an expression in parentheses.
// Literals are tested first, so a token in both sets is read as a literal.
std::string SqlParser::default_value() {
    const int t = LA(1);
    if (sets_.literalStart.contains(t)) {
        std::string text;
        if (t == T_MINUS || t == T_PLUS) {
            text = sign();
            // A name in double quotes or backquotes is no literal to sign.
            if (quotedIdentifierAt(1)) noViableAlt();
        }
        text += term();
        return guessing() ? std::string() : text;
    }
    if (sets_.idStart.contains(t)) return id();
    if (t == T_LP) {
        antlr::RefToken open = LT(1);
        match(T_LP);
        expr();
        antlr::RefToken close = LT(1);
        match(T_RP);
        // Adding 1 takes in the ")", so DEFAULT (1 + 2) keeps its parentheses, unlike the text of
        // a CHECK.
        return guessing() ? std::string() : sourceText(tokenIndex(open), tokenIndex(close) + 1);
    }
    noViableAlt();
}

std::int32_t SqlParser::conflict_clause() {
    try {
        match(K_ON);
        match(K_CONFLICT);
        return resolvetype();
    } catch (antlr::NoViableAltException&) {
        if (guessing()) throw;
        // A wrong word after ON CONFLICT is reported as a mismatch that carries the set of
        // conflict keywords. LT(1) is still that word, because resolvetype() consumes nothing
        // before it throws.
        throw antlr::MismatchedTokenException(getTokenNames(), getNumTokens(), LT(1),
                                              sets_.conflictKeywords.bits(), false, getFilename());
    }
}

// Maps the action to the code stored in a constraint's conflict field. The token is consumed after
// the switch, so a word that matches no case stays next in the input.
std::int32_t SqlParser::resolvetype() {
    std::int32_t code;
    switch (LA(1)) {
    case K_ROLLBACK:
        code = 1;
        break;
    case K_ABORT:
        code = 2;
        break;
    case K_FAIL:
        code = 3;
        break;
    case K_IGNORE:
        code = 4;
        break;
    case K_REPLACE:
        code = 5;
        break;
    default:
        noViableAlt();
    }
    consume();
    return code;
}

// Callers have already seen MATCH or ON, so one round is certain. The clauses may come in any
// order and repeat; nothing of them is recorded.
void SqlParser::refargs() {
    do
        refarg();
    while (LA(1) == K_MATCH || LA(1) == K_ON);
}

void SqlParser::refarg() {
    // The word after ON is checked before anything is consumed, so ON CONFLICT after REFERENCES
    // fails while ON is still the next token.
    const int t2 = LA(2);
    if (LA(1) == K_MATCH) {
        match(K_MATCH);
        nm();
    } else if (LA(1) == K_ON && (t2 == K_DELETE || t2 == K_UPDATE || t2 == K_INSERT)) {
        consume();
        consume();
        refact();
    } else {
        noViableAlt();
    }
}

void SqlParser::refact() {
    const int t = LA(1);
    const int t2 = LA(2);
    // SET is accepted just with NULL or DEFAULT behind it, tested together before either is
    // consumed; after NO, the missing ACTION is found by match() instead.
    if (t == K_SET && (t2 == K_NULL || t2 == K_DEFAULT)) {
        consume();
        consume();
    } else if (t == K_CASCADE || t == K_RESTRICT) {
        consume();
    } else if (t == K_NO) {
        match(K_NO);
        match(K_ACTION);
    } else {
        noViableAlt();
    }
}

// Without INITIALLY, the next token must be able to follow a constraint, or be FOREIGN for a table
// constraint. A column's predicate runs this check too, so a bad follower makes the trial fail and
// the column rule then stops at the clause's first token.
void SqlParser::deferrable_clause(bool tableConstraint) {
    if (LA(1) == K_NOT)
        match(K_NOT);
    else if (LA(1) != K_DEFERRABLE)
        noViableAlt();
    match(K_DEFERRABLE);
    if (LA(1) == K_INITIALLY)
        initially_clause();
    else if (!tableConstraint || LA(1) != K_FOREIGN)
        require(sets_.constraintFollow);
}

void SqlParser::initially_clause() {
    match(K_INITIALLY);
    if (LA(1) == K_DEFERRED || LA(1) == K_IMMEDIATE)
        consume();
    else
        noViableAlt();
}

void SqlParser::alter_column_constraints() {
    while (sets_.columnConstraintStart.contains(LA(1))) {
        // The constraints of an added column are parsed for their syntax alone: each goes into a
        // scratch column that is dropped at the end of the round.
        ParsedColumn scratch;
        column_constraint(scratch);
    }
}

} // namespace syntaxer
