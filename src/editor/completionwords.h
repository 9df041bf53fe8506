// The fixed items of the SQL editor's keyword completion list, in list order.
#pragma once

#include <span>

namespace CompletionWords {

std::span<const char* const> Keywords();    // 124 SQL keywords, lower case
std::span<const char* const> Pragmas();     // 79 PRAGMA names
std::span<const char* const> DataTypes();   // blob, integer, real, text
std::span<const char* const> Identifiers(); // _rowid_, binary, main, new, oid, old, rowid

} // namespace CompletionWords
