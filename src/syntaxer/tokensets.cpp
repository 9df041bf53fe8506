// Members of the parser's token sets. Each set is written the way the
// grammar's decisions name it; tests check the sizes the grammar states.
#include "syntaxer/tokensets.h"

#include "syntaxer/tokens.h"

namespace syntaxer {

// The literal 331 equals kTokenCount, and the two must change together. Members must not be
// negative, as the cast would turn them into huge bit numbers.
TokenSet::TokenSet(std::initializer_list<int> members) : bits_(331) {
    for (int m : members)
        bits_.add(static_cast<unsigned>(m));
}

// Union: starts from a copy of the left set and adds the right one's members, so a token in both
// counts once and neither operand changes.
TokenSet TokenSet::operator+(const TokenSet& other) const {
    TokenSet result = *this;
    for (int t = 0; t < kTokenCount; ++t)
        if (other.contains(t)) result.bits_.add(static_cast<unsigned>(t));
    return result;
}

TokenSet TokenSet::operator+(std::initializer_list<int> members) const {
    return *this + TokenSet(members);
}

// Difference: a listed token that the set does not hold is simply ignored.
TokenSet TokenSet::operator-(std::initializer_list<int> members) const {
    TokenSet removed(members);
    TokenSet result;
    for (int t = 0; t < kTokenCount; ++t)
        if (contains(t) && !removed.contains(t)) result.bits_.add(static_cast<unsigned>(t));
    return result;
}

// Complement within types 1 to 330; type 0 is never a member, even when it is not listed.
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

// The order of assignments matters: a set built from others copies their members at that moment,
// so fallback, idStart and the like must be filled before they are used. A later change to them
// would not carry over.
TokenSets build() {
    TokenSets s;
    // These 60 keywords also count as names, since the three name sets below include them. Adding
    // one changes the size of every set derived from this one.
    s.fallback = {K_ABORT,     K_ACTION,       K_AFTER,        K_ANALYZE,
                  K_ASC,       K_ATTACH,       K_BEFORE,       K_BEGIN,
                  K_BY,        K_CASCADE,      K_CAST,         K_COLUMN,
                  K_CONFLICT,  K_CURRENT_DATE, K_CURRENT_TIME, K_CURRENT_TIMESTAMP,
                  K_DATABASE,  K_DEFERRED,     K_DESC,         K_DETACH,
                  K_EACH,      K_END,          K_EXCLUSIVE,    K_EXPLAIN,
                  K_FAIL,      K_FOR,          K_GLOB,         K_IF,
                  K_IGNORE,    K_IMMEDIATE,    K_INITIALLY,    K_INSTEAD,
                  K_KEY,       K_LIKE,         K_MATCH,        K_NO,
                  K_OF,        K_OFFSET,       K_PLAN,         K_PRAGMA,
                  K_QUERY,     K_RAISE,        K_REGEXP,       K_REINDEX,
                  K_RELEASE,   K_RENAME,       K_REPLACE,      K_RESTRICT,
                  K_ROLLBACK,  K_ROW,          K_SAVEPOINT,    K_TEMP,
                  K_TEMPORARY, K_TRIGGER,      K_VACUUM,       K_VIEW,
                  K_VIRTUAL,   K_WITH,         K_WITHOUT,      K_RECURSIVE};
    s.joinKeywords = {K_CROSS, K_FULL, K_INNER, K_LEFT, K_NATURAL, K_OUTER, K_RIGHT};
    // This set takes INDEXED but no quoted string, and idsStart the reverse, so both have 62
    // members without being interchangeable. nameStart accepts both, plus the join keywords, which
    // makes 70.
    s.idStart = s.fallback + TokenSet{T_ID, K_INDEXED};
    s.idsStart = s.fallback + TokenSet{T_ID, T_STRING};
    s.nameStart = s.idStart + s.joinKeywords + TokenSet{T_STRING};

    s.explainable = {K_ALTER,  K_ANALYZE, K_ATTACH, K_BEGIN,     K_COMMIT,  K_CREATE,  K_DELETE,   K_DETACH,
                     K_DROP,   K_END,     K_INSERT, K_PRAGMA,    K_REINDEX, K_REPLACE, K_ROLLBACK, K_SELECT,
                     K_UPDATE, K_VACUUM,  K_VALUES, K_SAVEPOINT, K_RELEASE, K_WITH};
    // EXPLAIN is added only here, so it can start a statement but is not itself explainable.
    s.statementStart = s.explainable + TokenSet{K_EXPLAIN};
    // This set and the next two split explainable without overlap: 7 + 9 + 6 = 22. A new statement
    // keyword therefore belongs in explainable and in one of the three.
    s.dataStatement = {K_DELETE, K_INSERT, K_REPLACE, K_SELECT, K_UPDATE, K_VALUES, K_WITH};
    s.schemaStatement = {K_ALTER, K_ANALYZE, K_ATTACH,  K_CREATE, K_DETACH,
                         K_DROP,  K_PRAGMA,  K_REINDEX, K_VACUUM};
    s.transactionStatement = {K_BEGIN, K_COMMIT, K_END, K_ROLLBACK, K_SAVEPOINT, K_RELEASE};
    // Leaves 326 of the 330 types. statementTail below excludes only the end of file and the
    // semicolon, so it also holds types 2 and 3.
    s.nonSeparator = TokenSet::allExcept({1, 2, 3, T_SEMI});
    s.endOfStatement = {T_EOF, T_SEMI};

    // None of the 12 added tokens is in nameStart, so the set has 70 + 12 = 82 members.
    s.exprStart = s.nameStart + TokenSet{T_INTEGER, T_FLOAT, T_BLOB, T_VARIABLE, K_NULL, K_CASE,
                                         K_EXISTS,  T_LP,    K_NOT,  T_MINUS,    T_PLUS, T_BITNOT};
    s.literalTerm = {K_NULL, T_INTEGER,      T_FLOAT,        T_STRING,
                     T_BLOB, K_CURRENT_DATE, K_CURRENT_TIME, K_CURRENT_TIMESTAMP};

    // The four operator words are in fallback and would otherwise pass as an alias: in "a LIKE b",
    // LIKE must not name the column a. The list type is spelled out because a bare braced list
    // cannot be an operand of minus.
    s.resultAliasStart = s.idsStart - std::initializer_list<int>{K_LIKE, K_GLOB, K_REGEXP, K_MATCH};
    s.joinStart = s.joinKeywords + TokenSet{K_JOIN, T_COMMA};

    s.triggerCommandStart = {K_DELETE, K_INSERT, K_REPLACE, K_SELECT, K_UPDATE, K_VALUES, K_WITH};
    // AFTER, BEFORE and INSTEAD are in fallback too, so such a token alone does not show whether
    // it is a trigger's name or its timing.
    s.triggerNameAfter = {K_AFTER, K_BEFORE, K_DELETE, K_INSERT, K_INSTEAD, K_UPDATE};

    s.constraintKeyword = {K_CHECK, K_COLLATE, K_DEFAULT,    K_DEFERRABLE, K_NOT,
                           K_NULL,  K_PRIMARY, K_REFERENCES, K_UNIQUE};
    s.columnConstraintStart = s.constraintKeyword + TokenSet{K_CONSTRAINT};
    // Adds the tokens that can end a column definition to the constraint starts. The four sets
    // after it extend this one by the optional words of a single constraint kind or clause.
    s.constraintFollow = s.columnConstraintStart + TokenSet{T_EOF, T_SEMI, T_RP, T_COMMA};
    s.primaryKeyFollow = s.constraintFollow + TokenSet{K_AUTOINCREMENT, K_ON};
    s.conflictFollow = s.constraintFollow + TokenSet{K_AUTOINCREMENT};
    s.referencesFollow = s.constraintFollow + TokenSet{K_MATCH, K_ON};
    s.deferrableLookahead = s.constraintFollow + TokenSet{K_INITIALLY};
    // The eight members of literalTerm plus the two signs.
    s.literalStart = {K_NULL,  T_INTEGER, T_FLOAT,        T_STRING,       T_BLOB,
                      T_MINUS, T_PLUS,    K_CURRENT_DATE, K_CURRENT_TIME, K_CURRENT_TIMESTAMP};
    s.noTypeFollow = s.columnConstraintStart + TokenSet{T_RP, T_COMMA};
    s.statementTail = TokenSet::allExcept({T_EOF, T_SEMI});
    // All five are in fallback as well, so they can also appear as names.
    s.conflictKeywords = {K_ROLLBACK, K_ABORT, K_FAIL, K_IGNORE, K_REPLACE};

    s.pragmaValueStart = s.nameStart + TokenSet{K_ON, K_DEFAULT, K_DELETE, T_PLUS, T_INTEGER, T_FLOAT};
    return s;
}

} // namespace

// Initialized once even under concurrent first calls; afterwards callers share the one const
// object.
const TokenSets& tokenSets() {
    static const TokenSets sets = build();
    return sets;
}

// Built while the library loads, before any caller can run a parse.
static const TokenSets& kTokenSetsAtLoad = tokenSets();

} // namespace syntaxer
