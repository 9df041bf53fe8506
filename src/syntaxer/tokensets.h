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
    TokenSet fallback;     // the keywords that stand as a name where they mean nothing else
    TokenSet joinKeywords; // cross, full, inner, left, natural, outer, right
    TokenSet idStart;      // ID, "indexed" and the fallback keywords: what `id` accepts
    TokenSet idsStart;     // ID, STRING and the fallback keywords: what `ids` accepts
    TokenSet nameStart;    // the 67 tokens that can begin `nm`

    // Script and statements.
    TokenSet statementStart; // 23
    TokenSet explainable;    // the statement start without "explain" (22)
    TokenSet dataStatement;
    TokenSet schemaStatement;
    TokenSet transactionStatement;
    TokenSet nonSeparator;   // every type 4..330 but ";"
    TokenSet endOfStatement; // EOF and ";"

    // Expressions.
    TokenSet exprStart;   // what may begin an expression
    TokenSet literalTerm; // null, INTEGER, FLOAT, STRING, BLOB, the three time keywords

    // SELECT.
    TokenSet resultAliasStart; // an alias without AS after a result column
    TokenSet joinStart;

    // INSERT, UPDATE and DELETE.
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
    TokenSet conflictKeywords; // rollback, abort, fail, ignore, replace

    // PRAGMA.
    TokenSet pragmaValueStart;
};

const TokenSets& tokenSets();

} // namespace syntaxer
