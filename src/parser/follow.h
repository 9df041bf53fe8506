// The parser's FOLLOW sets: shared, read-only bit sets built once per process
// from the generated word arrays (follow_data.h).
#pragma once

#include "parser/follow_data.h"
#include "parser/runtime/bitset.h"

namespace sqlparse {

const recognizer::TAntlrBitset& Follow(FollowId id);

} // namespace sqlparse
