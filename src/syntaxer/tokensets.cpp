// Members of the parser's token sets. Each set is written the way the
// grammar's decisions name it; tests check the sizes the grammar states.
#include "syntaxer/tokensets.h"

#include "syntaxer/tokens.h"

namespace syntaxer {

TokenSet::TokenSet(std::initializer_list<int> members) : bits_(331) {
    for (int m : members)
        bits_.add(static_cast<unsigned>(m));
}

TokenSet TokenSet::operator+(const TokenSet& other) const {
    TokenSet result = *this;
    for (int t = 0; t < kTokenCount; ++t)
        if (other.contains(t)) result.bits_.add(static_cast<unsigned>(t));
    return result;
}

TokenSet TokenSet::operator+(std::initializer_list<int> members) const {
    return *this + TokenSet(members);
}

TokenSet TokenSet::operator-(std::initializer_list<int> members) const {
    TokenSet removed(members);
    TokenSet result;
    for (int t = 0; t < kTokenCount; ++t)
        if (contains(t) && !removed.contains(t)) result.bits_.add(static_cast<unsigned>(t));
    return result;
}

TokenSet TokenSet::allExcept(std::initializer_list<int> members) {
    TokenSet removed(members);
    TokenSet result;
    for (int t = 1; t < kTokenCount; ++t)
        if (!removed.contains(t)) result.bits_.add(static_cast<unsigned>(t));
    return result;
}

int TokenSet::size() const {
    int n = 0;
    for (int t = 0; t < kTokenCount; ++t)
        n += contains(t);
    return n;
}

namespace {

TokenSets build() {
    TokenSets s;
    s.fallback = {K_ABORT,    K_ACTION,       K_AFTER,        K_ANALYZE,
                  K_ASC,      K_ATTACH,       K_BEFORE,       K_BEGIN,
                  K_BY,       K_CASCADE,      K_CAST,         K_COLUMN,
                  K_CONFLICT, K_CURRENT_DATE, K_CURRENT_TIME, K_CURRENT_TIMESTAMP,
                  K_DATABASE, K_DEFERRED,     K_DESC,         K_DETACH,
                  K_EACH,     K_END,          K_EXCLUSIVE,    K_EXPLAIN,
                  K_FAIL,     K_FOR,          K_GLOB,         K_IF,
                  K_IGNORE,   K_IMMEDIATE,    K_INDEXED,      K_INITIALLY,
                  K_INSTEAD,  K_KEY,          K_LIKE,         K_MATCH,
                  K_NO,       K_OF,           K_OFFSET,       K_PLAN,
                  K_PRAGMA,   K_QUERY,        K_RAISE,        K_REGEXP,
                  K_REINDEX,  K_RELEASE,      K_RENAME,       K_REPLACE,
                  K_RESTRICT, K_ROLLBACK,     K_ROW,          K_SAVEPOINT,
                  K_TEMP,     K_TEMPORARY,    K_TRIGGER,      K_VACUUM,
                  K_VIEW,     K_VIRTUAL};
    s.joinKeywords = {K_CROSS, K_FULL, K_INNER, K_LEFT, K_NATURAL, K_OUTER, K_RIGHT};
    s.idStart = s.fallback + TokenSet{T_ID};
    s.idsStart = s.idStart + TokenSet{T_STRING};
    s.nameStart = s.idsStart + s.joinKeywords;
    s.tableviewAfter =
        s.idsStart + TokenSet{T_EOF,   K_AS,        K_CROSS, K_EXCEPT, K_FULL,  K_GROUP,   K_HAVING,
                              K_INNER, K_INTERSECT, K_JOIN,  K_LEFT,   K_LIMIT, K_NATURAL, K_NOT,
                              K_ON,    K_ORDER,     K_OUTER, K_RIGHT,  K_UNION, K_USING,   K_WHEN,
                              K_WHERE, T_LP,        T_RP,    T_SEMI,   T_COMMA};

    s.explainable = {K_ALTER,  K_ANALYZE, K_ATTACH, K_BEGIN,     K_COMMIT,  K_CREATE,  K_DELETE,   K_DETACH,
                     K_DROP,   K_END,     K_INSERT, K_PRAGMA,    K_REINDEX, K_REPLACE, K_ROLLBACK, K_SELECT,
                     K_UPDATE, K_VACUUM,  K_VALUES, K_SAVEPOINT, K_RELEASE, K_WITH};
    s.statementStart = s.explainable + TokenSet{K_EXPLAIN};
    s.dataStatement = {K_DELETE, K_INSERT, K_REPLACE, K_SELECT, K_UPDATE, K_VALUES, K_WITH};
    s.schemaStatement = {K_ALTER, K_ANALYZE, K_ATTACH,  K_CREATE, K_DETACH,
                         K_DROP,  K_PRAGMA,  K_REINDEX, K_VACUUM};
    s.transactionStatement = {K_BEGIN, K_COMMIT, K_END, K_ROLLBACK, K_SAVEPOINT, K_RELEASE};
    s.selectSecond = s.nameStart + TokenSet{K_ALL,       K_CASE,  K_DISTINCT, K_EXISTS,  K_NOT,   K_NULL,
                                            K_RECURSIVE, T_LP,    T_STAR,     T_PLUS,    T_MINUS, T_BITNOT,
                                            T_BLOB,      T_FLOAT, T_INTEGER,  T_VARIABLE};
    s.insertSecond = s.nameStart + TokenSet{K_INTO, K_OR, K_RECURSIVE};
    s.updateSecond = s.nameStart + TokenSet{K_OR, K_RECURSIVE};
    s.deleteSecond = s.nameStart + TokenSet{K_FROM, K_RECURSIVE};
    s.nonSeparator = TokenSet::allExcept({1, 2, 3, T_SEMI});
    s.endOfStatement = {T_EOF, T_SEMI};

    s.singleBinaryOperator = {K_AND,    K_ESCAPE, K_OR,     T_NOT_EQ, T_MINUS,  T_PLUS, T_STAR,
                              T_SLASH,  T_REM,    T_EQ,     T_LE,     T_LSHIFT, T_LT,   T_GE,
                              T_RSHIFT, T_GT,     T_CONCAT, T_BITOR,  T_BITAND};
    s.binaryOperator = s.singleBinaryOperator + TokenSet{K_BETWEEN, K_NOT, K_LIKE, K_GLOB, K_MATCH, K_REGEXP};
    s.exprStart = s.nameStart + TokenSet{T_INTEGER, T_FLOAT, T_BLOB, T_VARIABLE, K_NULL, K_CASE,
                                         K_EXISTS,  T_LP,    K_NOT,  T_MINUS,    T_PLUS, T_BITNOT};
    s.operandStart = s.exprStart - std::initializer_list<int>{K_NOT, T_MINUS, T_PLUS, T_BITNOT};
    s.exprFollow =
        s.nameStart + TokenSet{T_EOF,    K_AND,    K_AS,     K_BETWEEN,   K_ELSE,   K_ESCAPE, K_EXCEPT,
                               K_FROM,   K_GROUP,  K_HAVING, K_INTERSECT, K_JOIN,   K_LIMIT,  K_NOT,
                               K_OR,     K_ORDER,  K_THEN,   K_UNION,     K_USING,  K_WHEN,   K_WHERE,
                               T_NOT_EQ, T_MINUS,  T_PLUS,   T_STAR,      T_SLASH,  T_REM,    T_EQ,
                               T_LE,     T_LSHIFT, T_LT,     T_GE,        T_RSHIFT, T_GT,     T_CONCAT,
                               T_BITOR,  T_BITAND, T_RP,     T_SEMI,      T_COMMA};
    s.operandFollow = s.exprFollow + TokenSet{K_IN, K_IS, K_ISNULL, K_NOTNULL, K_COLLATE};
    s.noSuffixExcluded = {K_ADD, K_AUTOINCREMENT, K_DISTINCT, K_FOREIGN,   K_INDEX, K_INTO, K_SET, K_TABLE,
                          K_TO,  K_TRANSACTION,   K_WITHOUT,  K_RECURSIVE, T_DOT};
    s.typetokenFollow = {T_EOF,  K_CHECK,   K_COLLATE,    K_CONSTRAINT, K_DEFAULT, K_DEFERRABLE, K_NOT,
                         K_NULL, K_PRIMARY, K_REFERENCES, K_UNIQUE,     T_RP,      T_SEMI};
    s.literalTerm = {K_NULL, T_INTEGER, T_FLOAT, T_STRING, T_BLOB};

    s.aliasStart = s.idsStart + TokenSet{K_AS};
    s.columnStart = s.exprStart + TokenSet{T_STAR};
    s.selectStart = s.exprStart + TokenSet{T_STAR, K_ALL, K_DISTINCT, K_RECURSIVE};
    s.afterTable = s.nameStart + TokenSet{K_AS,    T_EOF,   T_RP,    T_SEMI,   T_COMMA,    K_JOIN,
                                          K_ON,    K_USING, K_NOT,   K_WHERE,  K_GROUP,    K_HAVING,
                                          K_ORDER, K_LIMIT, K_UNION, K_EXCEPT, K_INTERSECT};
    s.afterAlias = s.afterTable - std::initializer_list<int>{K_AS};
    s.noAlias = {T_EOF,   K_CROSS, K_FULL,    K_INNER,  K_LEFT,      K_NATURAL, K_OUTER, K_RIGHT,
                 K_JOIN,  K_NOT,   K_INDEXED, K_ON,     K_USING,     K_WHERE,   K_GROUP, K_HAVING,
                 K_ORDER, K_LIMIT, K_UNION,   K_EXCEPT, K_INTERSECT, T_RP,      T_SEMI,  T_COMMA};
    s.afterIndexed = s.noAlias - std::initializer_list<int>{K_NOT, K_INDEXED};
    s.afterOn = s.afterIndexed - std::initializer_list<int>{K_ON};
    s.afterUsing = s.afterOn - std::initializer_list<int>{K_USING};
    s.joinStart = s.joinKeywords + TokenSet{K_JOIN, T_COMMA};
    s.anySecond = TokenSet::allExcept({K_ADD,         K_AUTOINCREMENT, K_CHECK,   K_CONSTRAINT, K_DEFAULT,
                                       K_DEFERRABLE,  K_DISTINCT,      K_FOREIGN, K_INDEX,      K_INTO,
                                       K_PRIMARY,     K_REFERENCES,    K_SET,     K_TABLE,      K_TO,
                                       K_TRANSACTION, K_UNIQUE,        K_WITHOUT, K_RECURSIVE,  T_DOT});
    s.exprSecond = TokenSet::allExcept(
        {K_ADD,        K_ALL,     K_ALTER,      K_AUTOINCREMENT, K_CHECK,    K_COMMIT,      K_CONSTRAINT,
         K_CREATE,     K_DEFAULT, K_DEFERRABLE, K_DELETE,        K_DISTINCT, K_DROP,        K_ELSE,
         K_FOREIGN,    K_INDEX,   K_INSERT,     K_INTO,          K_JOIN,     K_ON,          K_PRIMARY,
         K_REFERENCES, K_SET,     K_TABLE,      K_THEN,          K_TO,       K_TRANSACTION, K_UNIQUE,
         K_UPDATE,     K_USING,   K_WITHOUT,    K_RECURSIVE});
    s.compoundFollow = {T_EOF, K_EXCEPT, K_INTERSECT, K_UNION, T_RP, T_SEMI};
    s.afterOrder = s.compoundFollow + TokenSet{K_LIMIT};
    s.afterHaving = s.afterOrder + TokenSet{K_ORDER};
    s.afterGroup = s.afterHaving + TokenSet{K_HAVING};
    s.afterWhere = s.afterGroup + TokenSet{K_GROUP};
    s.afterFrom = s.afterWhere + TokenSet{K_WHERE};
    s.afterColumns = s.afterFrom;
    s.afterResultExpr = s.afterFrom + TokenSet{K_FROM, T_COMMA};
    s.afterSortItem = s.afterOrder + TokenSet{T_COMMA};

    s.qualifiedNameAfter = {T_EOF,   K_DEFAULT, K_NOT,  K_SELECT, K_SET, K_VALUES,
                            K_WHERE, K_INDEXED, K_WITH, T_LP,     T_SEMI};
    s.triggerCommandStart = {K_DELETE, K_INSERT, K_REPLACE, K_SELECT, K_UPDATE, K_VALUES, K_WITH};
    s.triggerNameAfter = {K_AFTER, K_BEFORE, K_DELETE, K_INSERT, K_INSTEAD, K_UPDATE};

    s.constraintKeyword = {K_CHECK, K_COLLATE, K_DEFAULT,    K_DEFERRABLE, K_NOT,
                           K_NULL,  K_PRIMARY, K_REFERENCES, K_UNIQUE};
    s.columnConstraintStart = s.constraintKeyword + TokenSet{K_CONSTRAINT};
    s.constraintFollow = s.columnConstraintStart + TokenSet{T_EOF, T_SEMI, T_RP, T_COMMA};
    s.primaryKeyFollow = s.constraintFollow + TokenSet{K_AUTOINCREMENT, K_ON};
    s.conflictFollow = s.constraintFollow + TokenSet{K_AUTOINCREMENT};
    s.referencesFollow = s.constraintFollow + TokenSet{K_MATCH, K_ON};
    s.deferrableLookahead = s.constraintFollow + TokenSet{K_INITIALLY};
    s.literalStart = {K_NULL, T_INTEGER, T_FLOAT, T_STRING, T_BLOB, T_MINUS, T_PLUS};
    s.noTypeFollow = s.columnConstraintStart + TokenSet{T_RP, T_COMMA};
    s.statementTail = TokenSet::allExcept({T_EOF, T_SEMI});
    s.columnFollow = s.idsStart + s.columnConstraintStart + TokenSet{T_EOF, T_SEMI};
    s.conflictKeywords = {K_ROLLBACK, K_ABORT, K_FAIL, K_IGNORE, K_REPLACE};

    s.pragmaValueStart = s.nameStart + TokenSet{K_ON, K_DEFAULT, K_DELETE, T_PLUS, T_INTEGER, T_FLOAT};
    return s;
}

} // namespace

const TokenSets& tokenSets() {
    static const TokenSets sets = build();
    return sets;
}

// Built while the library loads, before any caller can run a parse.
static const TokenSets& kTokenSetsAtLoad = tokenSets();

} // namespace syntaxer
