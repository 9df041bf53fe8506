// The SQL token vocabulary of the lexer, the parser, the prediction tables,
// the tree walkers and the CREATE-statement rewriter: token types, the names
// messages print, the keyword classes and the token sets the rules test.
// The data is generated (vocabulary_data.h); this header adds the shared,
// read-only objects built from it once per process.
#pragma once

#include "parser/runtime/bitset.h"
#include "parser/runtime/lexer.h"
#include "parser/vocabulary_data.h"

namespace sqlparse {

// Blanks and comments travel on this channel.
inline constexpr int kHiddenChannel = 99;

// The 208 names indexed by type, as GetTokenNames hands them to messages.
const recognizer::TokenNames& TokenNames();

// The keyword table of the lexer: keyword text (any case of A to Z) to type.
const recognizer::TLiteralTable& KeywordTable();

// Token sets as bit sets.
const recognizer::TAntlrBitset& KeywordSet();
const recognizer::TAntlrBitset& FallbackKeywordSet(); // may stand as a name
const recognizer::TAntlrBitset& JoinKeywordSet();     // a name only where nm is asked for
const recognizer::TAntlrBitset& ReservedKeywordSet(); // never a name
const recognizer::TAntlrBitset& ImaginaryTypeSet();   // node types only the parser creates
const recognizer::TAntlrBitset& NameStartSet();       // nm: ID, STRINGLITERAL, fallback and join keywords
const recognizer::TAntlrBitset& IdStartSet();         // did: ID and the fallback keywords
const recognizer::TAntlrBitset& IdsStartSet();        // ids: did's set but INDEXED, and STRINGLITERAL

inline bool IsKeyword(int type) {
    return type >= T_ACTION && type <= T_WITHOUT;
}

} // namespace sqlparse
