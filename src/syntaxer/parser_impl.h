// Helpers shared by the parser_*.cpp files; not part of the parser's interface.
#pragma once

#include "syntaxer/parser.h"
#include "syntaxer/tokens.h"

#include <antlr/RecognitionException.hpp>

namespace syntaxer {

inline bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Identifiers of the syntactic predicates, for remembering their outcomes.
enum PredicateId : std::uint64_t {
    kPredicateDeferrable = 3,
};

template <class Trial> bool SqlParser::predicate(int id, Trial&& trial) {
    const std::uint64_t key = (static_cast<std::uint64_t>(id) << 48) | tokenIndex(LT(1));
    auto known = predicateMemo_.find(key);
    if (known != predicateMemo_.end()) return known->second;
    const unsigned int start = mark();
    ++inputState->guessing;
    bool matched = true;
    try {
        trial();
    } catch (antlr::RecognitionException&) {
        matched = false;
    } catch (...) {
        --inputState->guessing;
        rewind(start);
        throw;
    }
    --inputState->guessing;
    rewind(start);
    predicateMemo_.emplace(key, matched);
    return matched;
}

} // namespace syntaxer
