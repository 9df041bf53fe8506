#include "syntaxer/rewriteengine.h"

#include <algorithm>
#include <cstddef>
#include <sstream>

namespace syntaxer {

RewriteEngine::~RewriteEngine() {
    for (auto& program : programs)
        for (RewriteOperation* operation : program.second)
            delete operation;
}

std::string RewriteEngine::originalText(std::size_t from, std::size_t to) const {
    std::string text;
    if (to > released_ + tokens.size()) to = released_ + tokens.size();
    for (std::size_t i = std::max(from, released_); i < to; ++i)
        text += tokens[i - released_]->getText();
    return text;
}

void RewriteEngine::releaseBefore(std::size_t index) {
    if (index <= released_) return;
    const std::size_t count = std::min(index - released_, tokens.size());
    // Only once at least half the list goes, so that each kept entry is
    // moved a bounded number of times on average.
    if (2 * count < tokens.size()) return;
    tokens.erase(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(count));
    released_ += count;
}

std::string RewriteEngine::rewrittenText() const {
    std::ostringstream out;
    toStream(out);
    return out.str();
}

} // namespace syntaxer
