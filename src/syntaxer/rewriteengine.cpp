#include "syntaxer/rewriteengine.h"

#include <sstream>

namespace syntaxer {

RewriteEngine::~RewriteEngine() {
    for (auto& program : programs)
        for (RewriteOperation* operation : program.second)
            delete operation;
}

std::string RewriteEngine::originalText(std::size_t from, std::size_t to) const {
    std::string text;
    if (to > tokens.size()) to = tokens.size();
    for (std::size_t i = from; i < to; ++i)
        text += tokens[i]->getText();
    return text;
}

std::string RewriteEngine::rewrittenText() const {
    std::ostringstream out;
    toStream(out);
    return out.str();
}

} // namespace syntaxer
