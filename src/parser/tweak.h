// TTweak edits the head of CREATE statements in place on a token rewrite
// stream: it reads just enough of each statement to find the token to edit,
// records the edit, and the stream gives back the text with every blank and
// comment where it was.
#pragma once

#include "parser/runtime/tokenrewritestream.h"

#include <stdexcept>
#include <vector>

namespace sqlparse {

// A statement that is not of the shape the rewrite needs.
class ETweakError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TTweak {
public:
    explicit TTweak(recognizer::Ref<recognizer::TTokenRewriteStream> tokens);

    // Inserts IF NOT EXISTS after the object keyword of the first statement,
    // a CREATE TABLE, INDEX, VIEW or TRIGGER; a statement that has the clause
    // already is left as it is. Raises ETweakError for other statements.
    void create_stmt();
    // Puts the schema alias (already in its SQL form) on the name of every
    // CREATE INDEX and CREATE TRIGGER statement of the text; other statements
    // after the first pass unchanged. Raises ETweakError when the first
    // statement is neither.
    void create_alias_stmt(const std::u16string& alias);

private:
    enum class TKind { Other, Table, Index, View, Trigger };

    int LA(std::size_t i) const;
    // The kind of the CREATE statement at i; the index of its object keyword
    // in keyword.
    TKind kind(std::size_t i, std::size_t& keyword) const;
    bool hasIfNotExists(std::size_t keyword) const;
    // The index of the first token after the statement that starts at i.
    std::size_t statementEnd(std::size_t i, TKind kind) const;

    recognizer::Ref<recognizer::TTokenRewriteStream> tokens_;
    std::vector<recognizer::Ref<recognizer::IToken>> onChannel_; // without the end of input
};

} // namespace sqlparse
