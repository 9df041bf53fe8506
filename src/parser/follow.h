// The parser's FOLLOW sets: shared, read-only bit sets built once per process
// from the generated word arrays (follow_data.h).
#pragma once

#include "parser/follow_data.h"
#include "parser/runtime/bitset.h"

namespace sqlparse {

// The sets in the order of FollowId, built on first use.
const recognizer::TAntlrBitset* BuildFollowSets();

inline const recognizer::TAntlrBitset& Follow(FollowId id) {
    static const recognizer::TAntlrBitset* const sets = BuildFollowSets();
    return sets[static_cast<std::size_t>(id)];
}

} // namespace sqlparse
