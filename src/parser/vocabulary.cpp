/*
 * Builds the shared token names, keyword table and token sets from the constant tables of the
 * generated header. Each is a local static, built on the first call, once even when threads race
 * for it, and handed out by const reference, so callers must not expect to change it. Building on
 * demand also lets other static initializers call these functions.
 */
#include "parser/vocabulary.h"

namespace sqlparse {

using recognizer::TAntlrBitset;

const recognizer::TokenNames& TokenNames() {
    static const recognizer::TokenNames names(std::begin(kTokenNameTable), std::end(kTokenNameTable));
    return names;
}

const recognizer::TLiteralTable& KeywordTable() {
    // The lambda fills a plain table entry by entry, so that the shared one can be const from the
    // start.
    static const recognizer::TLiteralTable table = [] {
        recognizer::TLiteralTable t;
        for (const auto& k : kKeywords)
            t.Add(k.type, k.text);
        return t;
    }();
    return table;
}

const TAntlrBitset& KeywordSet() {
    static const TAntlrBitset s(kKeywordWords);
    return s;
}
const TAntlrBitset& FallbackKeywordSet() {
    static const TAntlrBitset s(kFallbackKeywordWords);
    return s;
}
const TAntlrBitset& JoinKeywordSet() {
    static const TAntlrBitset s(kJoinKeywordWords);
    return s;
}
const TAntlrBitset& ReservedKeywordSet() {
    static const TAntlrBitset s(kReservedKeywordWords);
    return s;
}
const TAntlrBitset& ImaginaryTypeSet() {
    static const TAntlrBitset s(kImaginaryWords);
    return s;
}
const TAntlrBitset& NameStartSet() {
    static const TAntlrBitset s(kNameStartWords);
    return s;
}
const TAntlrBitset& IdStartSet() {
    static const TAntlrBitset s(kIdStartWords);
    return s;
}
const TAntlrBitset& IdsStartSet() {
    static const TAntlrBitset s(kIdsStartWords);
    return s;
}

} // namespace sqlparse
