// The token stream between lexer and parser: the ANTLR 2.7 rewrite engine,
// which keeps every token (white space and comments included) in its list
// for rebuilding source texts, plus what the parser needs on top of it.
#pragma once

#include <antlr/TokenStreamRewriteEngine.hpp>

#include <string>

namespace syntaxer {

class RewriteEngine : public antlr::TokenStreamRewriteEngine {
public:
    explicit RewriteEngine(antlr::TokenStream& upstream) : antlr::TokenStreamRewriteEngine(upstream) {}
    // The runtime's engine never deletes the rewrite operations it allocates.
    ~RewriteEngine() override;

    // Texts of the list entries [from, to) as the lexer delivered them; `to`
    // is clipped to the list, `from` to the first entry still kept.
    std::string originalText(std::size_t from, std::size_t to) const;
    // The whole list with the rewrite operations of the default program
    // applied; only for a stream that released nothing.
    std::string rewrittenText() const;

    // Lets go of the list entries before `index`. Source texts and rewrites
    // never reach back past the statement being parsed, so a script keeps
    // the tokens of about one statement at a time. Token indexes still count
    // from the start of the text.
    void releaseBefore(std::size_t index);

private:
    std::size_t released_ = 0; // entries dropped from the front of the list
};

} // namespace syntaxer
