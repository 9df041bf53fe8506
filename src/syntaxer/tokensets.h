// The fixed token sets that the parser's decisions test the next tokens
// against. They are built once when the library is loaded and only read
// afterwards, so every parser of every thread shares them.
#pragma once

#include <antlr/BitSet.hpp>

#include <initializer_list>

namespace syntaxer {

class TokenSet {
public:
    TokenSet() : bits_(331) {}
    TokenSet(std::initializer_list<int> members);
    TokenSet operator+(const TokenSet& other) const;
    TokenSet operator+(std::initializer_list<int> members) const;
    TokenSet operator-(std::initializer_list<int> members) const;
    // Every token type 1..330 except the members.
    static TokenSet allExcept(std::initializer_list<int> members);

    bool contains(int type) const { return type >= 0 && bits_.member(static_cast<unsigned>(type)); }
    const antlr::BitSet& bits() const { return bits_; }
    int size() const;

private:
    antlr::BitSet bits_;
};

struct TokenSets {
    // Names (names and identifiers).
    TokenSet fallback;       // the 58 keywords that may stand as a name
    TokenSet joinKeywords;   // cross, full, inner, left, natural, outer, right
    TokenSet idStart;        // ID and the fallback keywords: what `id` accepts
    TokenSet idsStart;       // idStart and STRING: what `ids` accepts; also the type start
    TokenSet nameStart;      // the 67 tokens that can begin `nm`
    TokenSet tableviewAfter; // what may follow the name of a FROM item without a prefix

    // Script and statements.
    TokenSet statementStart; // 23
    TokenSet explainable;    // the statement start without "explain" (22)
    TokenSet dataStatement;
    TokenSet schemaStatement;
    TokenSet transactionStatement;
    TokenSet selectSecond;
    TokenSet insertSecond;
    TokenSet updateSecond;
    TokenSet deleteSecond;
    TokenSet nonSeparator;   // every type 4..330 but ";"
    TokenSet endOfStatement; // EOF and ";"

    // Expressions.
    TokenSet binaryOperator;       // 25
    TokenSet singleBinaryOperator; // 19
    TokenSet exprStart;            // 79
    TokenSet operandStart;         // 75
    TokenSet exprFollow;           // 107
    TokenSet operandFollow;        // 112
    TokenSet noSuffixExcluded;     // tokens after the next that forbid "no suffix"
    TokenSet typetokenFollow;
    TokenSet literalTerm; // null, INTEGER, FLOAT, STRING, BLOB

    // SELECT.
    TokenSet aliasStart;   // 61
    TokenSet columnStart;  // 80
    TokenSet selectStart;  // 83
    TokenSet afterTable;   // 84
    TokenSet afterAlias;   // 83
    TokenSet noAlias;      // 24
    TokenSet afterIndexed; // 22
    TokenSet afterOn;      // 21
    TokenSet afterUsing;   // 20
    TokenSet joinStart;
    TokenSet anySecond;  // "any token" as the token after the next
    TokenSet exprSecond; // the token after a result column's first token
    TokenSet afterColumns, afterFrom, afterWhere, afterGroup, afterHaving, afterOrder;
    TokenSet afterResultExpr;
    TokenSet afterSortItem;
    TokenSet compoundFollow; // EOF, except, intersect, union, ")", ";"

    // INSERT, UPDATE and DELETE.
    TokenSet qualifiedNameAfter;
    TokenSet triggerCommandStart;
    TokenSet triggerNameAfter; // after, before, delete, insert, instead, update

    // Constraints and CREATE TABLE.
    TokenSet constraintKeyword;
    TokenSet constraintFollow;
    TokenSet primaryKeyFollow;
    TokenSet conflictFollow;
    TokenSet referencesFollow;
    TokenSet deferrableLookahead;
    TokenSet literalStart;
    TokenSet columnConstraintStart;
    TokenSet noTypeFollow;
    TokenSet statementTail;    // every type but EOF and ";"
    TokenSet columnFollow;     // ALTER TABLE ... ADD: after the column name
    TokenSet conflictKeywords; // rollback, abort, fail, ignore, replace

    // PRAGMA.
    TokenSet pragmaValueStart;
};

const TokenSets& tokenSets();

} // namespace syntaxer
