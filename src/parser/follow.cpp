/*
 * Turns the generated word arrays into bit sets once, keeping their order because Follow() indexes
 * the result by FollowId.
 */
#include "parser/follow.h"

#include <span>
#include <vector>

namespace sqlparse {

const recognizer::TAntlrBitset* BuildFollowSets() {
    static const std::vector<recognizer::TAntlrBitset> sets = [] {
        std::vector<recognizer::TAntlrBitset> out;
        out.reserve(kFollowCount);
        for (const auto& words : kFollowWords) {
            // As many words as the highest member needs.
            std::size_t n = 4;
            // {5, 0, 0, 0} gives n = 1; an array of zeros keeps one word too.
            while (n > 1 && words[n - 1] == 0)
                --n;
            out.emplace_back(std::span<const std::uint64_t>(words, n));
        }
        return out;
    }();
    return sets.data();
}

} // namespace sqlparse
