/*
 * Finds the places to edit in CREATE statements by index over a list of the stream's tokens, taken
 * once in the constructor, and records the edits on the stream itself. Both rewrites first
 * classify a statement, which also yields the index of its object keyword, and work out the name
 * or insertion point from there.
 */
#include "parser/tweak.h"

#include "parser/vocabulary.h"

namespace sqlparse {

using namespace recognizer;

TTweak::TTweak(Ref<TTokenRewriteStream> tokens) : tokens_(std::move(tokens)) {
    for (int k = 1;; ++k) {
        auto token = tokens_->LT(k);
        if (!token || token->GetType() == kEOF) break;
        onChannel_.push_back(std::move(token));
    }
}

int TTweak::LA(std::size_t i) const {
    // Reading past the end gives kEOF, so the lookahead tests below need no bounds checks.
    return i < onChannel_.size() ? onChannel_[i]->GetType() : kEOF;
}

// The keyword index is set only once the words before it have been accepted; a caller may use it
// only when the kind is not Other.
TTweak::TKind TTweak::kind(std::size_t i, std::size_t& keyword) const {
    if (LA(i) != T_CREATE) return TKind::Other;
    std::size_t k = i + 1;
    if (LA(k) == T_TEMP || LA(k) == T_TEMPORARY) {
        ++k;
        if (LA(k) == T_INDEX) return TKind::Other;
    } else if (LA(k) == T_UNIQUE) {
        ++k;
        if (LA(k) != T_INDEX) return TKind::Other;
    }
    keyword = k;
    switch (LA(k)) {
    case T_TABLE:
        return TKind::Table;
    case T_INDEX:
        return TKind::Index;
    case T_VIEW:
        return TKind::View;
    case T_TRIGGER:
        return TKind::Trigger;
    default:
        return TKind::Other;
    }
}

bool TTweak::hasIfNotExists(std::size_t keyword) const {
    return LA(keyword + 1) == T_IF && LA(keyword + 2) == T_NOT && LA(keyword + 3) == T_EXISTS;
}

std::size_t TTweak::statementEnd(std::size_t i, TKind kind) const {
    if (kind == TKind::Trigger) {
        // The body's statements end with semicolons of their own: the trigger
        // ends with the END that closes BEGIN (CASE ... END pairs inside).
        while (i < onChannel_.size() && LA(i) != T_BEGIN)
            ++i;
        // In BEGIN SELECT CASE WHEN a THEN b END; END the CASE raises depth to 1, the first END
        // lowers it to 0 and the second END stops the scan.
        int depth = 0;
        for (++i; i < onChannel_.size(); ++i) {
            if (LA(i) == T_CASE) {
                ++depth;
            } else if (LA(i) == T_END) {
                if (depth == 0) break;
                --depth;
            }
        }
    }
    while (i < onChannel_.size() && LA(i) != SEMI)
        ++i;
    // This is the index of the semicolon itself, or the token count when none follows.
    return i;
}

void TTweak::create_stmt() {
    std::size_t keyword = 0;
    if (kind(0, keyword) == TKind::Other)
        throw ETweakError("not a CREATE TABLE, INDEX, VIEW or TRIGGER statement");
    if (hasIfNotExists(keyword)) return;
    tokens_->insertAfter(onChannel_[keyword], u" IF NOT EXISTS ");
}

void TTweak::create_alias_stmt(const std::u16string& alias) {
    bool first = true;
    for (std::size_t i = 0; i < onChannel_.size();) {
        if (LA(i) == SEMI) {
            ++i;
            continue;
        }
        std::size_t keyword = 0;
        const TKind k = kind(i, keyword);
        const bool named = k == TKind::Index || k == TKind::Trigger;
        if (first && !named) throw ETweakError("not a CREATE INDEX or TRIGGER statement");
        first = false;
        if (named) {
            std::size_t name = keyword + 1;
            // Steps over IF NOT EXISTS: with the keyword at 1, the name moves from 2 to 5.
            if (hasIfNotExists(keyword)) name += 3;
            if (name >= onChannel_.size()) throw ETweakError("the statement has no name");
            // A name already written as main.idx has its schema replaced; a bare idx gets the
            // alias and a dot in front.
            if (LA(name + 1) == DOT && name + 2 < onChannel_.size())
                tokens_->replace(onChannel_[name], alias);
            else
                tokens_->insertBefore(onChannel_[name], alias + u".");
        }
        i = statementEnd(named ? keyword : i, k);
    }
}

} // namespace sqlparse
