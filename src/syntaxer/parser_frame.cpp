// What all rules share: construction, the caret test, source texts,
// syntactic predicates, the nesting limit and the statement-error handler.
#include "syntaxer/parser.h"

#include "syntaxer/lexer.h"
#include "syntaxer/parser_impl.h"
#include "syntaxer/tokens.h"

#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>
#include <antlr/SemanticException.hpp>
#include <antlr/TokenWithIndex.hpp>

namespace syntaxer {

// The stream serves twice: as the parser's token source and, through rewriteStream, as the source
// of original text, so it has to outlive the parser. The lookahead depth of 1 given to the base
// class does not bound the rules, which also call LA(2) and LA(3).
SqlParser::SqlParser(RewriteEngine& stream)
    : antlr::LLkParser(stream, 1), rewriteStream(&stream), sets_(tokenSets()) {}

const char* SqlParser::getTokenName(int num) const {
    return num >= 0 && num < kTokenCount ? tokenNames()[num] : "<invalid>";
}
const char* const* SqlParser::getTokenNames() const {
    return tokenNames();
}
int SqlParser::getNumTokens() const {
    return kTokenCount;
}

// Throws at the next token without consuming it. Rules that return a value, such as insert_cmd and
// signed_num, end in this call with no return after it, so it must never come back to its caller.
void SqlParser::noViableAlt() {
    throw antlr::NoViableAltException(LT(1), getFilename());
}

// The error is placed at the token the caller passes, which may lie well behind the lookahead:
// setlist passes the opening parenthesis of a column list after its values have been parsed.
void SqlParser::refuse(const antlr::RefToken& at, const std::string& message) {
    throw RefusedConstructException(at, getFilename(), message);
}

// The cast is unchecked: each token passed in must really be a TokenWithIndex. The index
// identifies a token within the stream, which is how operand spans are compared.
std::size_t SqlParser::tokenIndex(const antlr::RefToken& token) {
    return static_cast<antlr::TokenWithIndex*>(token.get())->getIndex();
}

std::string SqlParser::sourceText(std::size_t from, std::size_t to) const {
    return trimLeft(rewriteStream->originalText(from, to));
}

// EXPLAIN and the statement it explains both report through here, so the last call wins unless
// kindSuppressed_ is nonzero.
void SqlParser::setStatementKind(std::int32_t kind) {
    if (kindSuppressed_ == 0) statementKind = kind;
}

// Both ends count as inside, so a caret just behind the token still belongs to it: a
// three-character token at column 5 matches carets 5 to 8.
bool SqlParser::tokenAtCaret(const antlr::RefToken& token) const {
    const int column = token->getColumn();
    return token->getLine() == caretLine && column <= caretColumn &&
           caretColumn <= column + codePointLength(token->getText());
}

std::string SqlParser::trimLeft(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return std::string(text.substr(i));
}

// Works in place: outer blanks go first, then the opening quote and the last matching closing
// quote. For example, " [my col] " becomes "my col". A name with none of the three opening marks
// is only trimmed.
void SqlParser::unquoteName(std::string& name) {
    std::size_t begin = 0;
    std::size_t end = name.size();
    while (begin < end && isBlank(name[begin]))
        ++begin;
    while (end > begin && isBlank(name[end - 1]))
        --end;
    name = name.substr(begin, end - begin);
    if (name.empty()) return;
    char open = name[0];
    char close;
    if (open == '\'')
        close = '\'';
    else if (open == '[')
        close = ']';
    else if (open == '"')
        close = '"';
    else
        return;
    name.erase(0, 1);
    // The search runs from the right so that quotes inside the name stay: "a""b" in double quotes
    // becomes a""b. With no closing mark left, the remainder is kept as it is.
    std::size_t last = name.rfind(close);
    if (last != std::string::npos) name.erase(last, 1);
}

DepthGuard::DepthGuard(SqlParser& parser) : parser_(parser) {
    if (++parser_.depth_ > SqlParser::kMaxDepth) {
        antlr::RefToken t = parser_.LT(1);
        // A constructor that throws gets no destructor call, so the count has to be put back here
        // or it would stay one too high for the rest of the parse.
        --parser_.depth_;
        throw NestingTooDeepException(parser_.getFilename(), t->getLine(), t->getColumn());
    }
}

// Turns an exception into an error entry, updates the caret results if the caret touches the bad
// token, then skips ahead so that the script rule can continue.
void SqlParser::handleStatementError(const antlr::RecognitionException& e, ErrorKind kind,
                                     const std::string& tokenText,
                                     const antlr::MismatchedTokenException* mismatch) {
    SyntaxErrorEntry entry;
    entry.message = e.getMessage();
    entry.line = e.getLine();
    entry.beginColumn = e.getColumn();
    const bool tokenError = kind != ErrorKind::Other;
    // The end column lies just past the token: a four-character token at column 10 gives 10 to 14.
    // Errors of kind Other carry no token text and are marked one column wide.
    entry.endColumn = entry.beginColumn + (tokenError ? codePointLength(tokenText) : 1);
    const bool atCaret =
        entry.line == caretLine && entry.beginColumn <= caretColumn && caretColumn <= entry.endColumn;
    // Empty token text gives a range of zero width, which is not recorded; the caret context and
    // expected keywords below are still worked out for it.
    if (entry.endColumn > entry.beginColumn) syntaxErrors.push_back(std::move(entry));
    // Rules set pendingContext before they match, so at the moment of failure it tells what was
    // being parsed at the caret.
    if (tokenError && atCaret) caretContext = pendingContext;
    if (mismatch && atCaret) {
        if (mismatch->mismatchType == antlr::MismatchedTokenException::SET) {
            // Each member of the expected set is offered, whereas the single-token case below
            // offers nothing for types under 30.
            for (int t = 0; t < kTokenCount; ++t)
                if (mismatch->set.member(static_cast<unsigned>(t)))
                    expectedKeywords.push_back(tokenNames()[t]);
        } else if (mismatch->mismatchType == antlr::MismatchedTokenException::TOKEN &&
                   mismatch->expecting >= 30 && mismatch->expecting < kTokenCount) {
            expectedKeywords.push_back(tokenNames()[mismatch->expecting]);
        }
    }
    // Skip the rest of the statement; the ";" stays for the script rule.
    while (LA(1) != T_EOF && LA(1) != T_SEMI)
        consume();
}

// Runs a statement rule's body under the statement-error handler: a syntax
// error is recorded and the parser resumes at the next ";". While guessing,
// the error ends the enclosing predicate's trial instead.
template <class Body> void SqlParser::withStatementHandler(Body&& body) {
    // The three specific exceptions derive from RecognitionException, so its handler must stay
    // last or it would take them all and lose the token text and the expected tokens.
    try {
        body();
    } catch (antlr::NoViableAltException& e) {
        if (guessing()) throw;
        handleStatementError(e, ErrorKind::NoViableAlt, e.token ? e.token->getText() : std::string(),
                             nullptr);
    } catch (antlr::MismatchedTokenException& e) {
        if (guessing()) throw;
        handleStatementError(e, ErrorKind::MismatchedToken, e.tokenText, &e);
    } catch (antlr::SemanticException& e) {
        if (guessing()) throw;
        handleStatementError(e, ErrorKind::Other, std::string(), nullptr);
    } catch (antlr::RecognitionException& e) {
        if (guessing()) throw;
        handleStatementError(e, ErrorKind::Other, std::string(), nullptr);
    }
}

// A token where a statement should begin, or after a complete statement:
// recorded at its place (syntax check only), then the script goes on after the
// next ";".
void SqlParser::recordScriptError() {
    // Cleared first, because handleStatementError copies pendingContext to caretContext and would
    // otherwise report the context of the preceding statement.
    pendingContext = SYNTAXER_CARET_NONE;
    // Built but not thrown: it only carries the message and position to the handler.
    antlr::NoViableAltException e(LT(1), getFilename());
    handleStatementError(e, ErrorKind::NoViableAlt, e.token->getText(), nullptr);
}

void SqlParser::checkEndOfInput() {
    // Leftover input is reported only when no error is recorded yet, so an earlier error does not
    // bring a second one with it.
    if (LA(1) != T_EOF && syntaxErrors.empty()) recordScriptError();
}

// --- Script and statement rules ---------------------------------------------

std::string SqlParser::sql_script() {
    std::string result;
    for (;;) {
        // Where a statement may begin.
        const int t = LA(1);
        if (sets_.statementStart.contains(t)) {
            sql_stmt();
        } else if (t != T_EOF && t != T_SEMI) {
            if (!recordScriptErrors) noViableAlt();
            recordScriptError();
        }
        // After a statement: ";" or the end.
        if (LA(1) == T_SEMI) {
            antlr::RefToken semi = LT(1);
            match(T_SEMI);
            if (!guessing()) {
                result += std::to_string(semi->getLine());
                result += '=';
                result += std::to_string(semi->getColumn());
                result += '\n';
                // Done only outside guessing, since a predicate's trial may still rewind to these
                // tokens. The index passed is the one after the ";".
                statementDone(tokenIndex(semi) + 1);
            }
            continue;
        }
        // Without recordScriptErrors a stray token after a statement ends the rule quietly,
        // leaving it for the caller to notice. Otherwise the error is recorded and the skip stops
        // at ";" or the end, so the next round always advances or returns.
        if (LA(1) == T_EOF || !recordScriptErrors) return result;
        recordScriptError();
    }
}

void SqlParser::statementDone(std::size_t next) {
    rewriteStream->releaseBefore(next);
    // Outcomes remembered for tokens of finished statements are never asked
    // for again; a large memo is dropped whole, a small one stays.
    if (predicateMemo_.size() > kMemoKept) predicateMemo_ = {};
}

void SqlParser::sql_stmt() {
    pendingContext = SYNTAXER_CARET_NONE;
    // Outside guessing, a syntax error is dealt with in here, so sql_script gets control back
    // normally, at a ";" or the end.
    withStatementHandler([&] {
        bool explained = false;
        if (LA(1) == K_EXPLAIN) {
            explain();
            if (!guessing()) explained = true;
        } else {
            require(sets_.explainable);
        }
        const int t = LA(1);
        if (sets_.dataStatement.contains(t))
            sql_data_stmt();
        else if (sets_.schemaStatement.contains(t))
            sql_schema_stmt();
        else if (sets_.transactionStatement.contains(t))
            sql_transaction_stmt();
        else
            noViableAlt();
        // Must follow the statement's own rule, which sets its own kind: EXPLAIN DELETE first
        // becomes DELETE and then EXPLAIN.
        if (!guessing() && explained) setStatementKind(SYNTAXER_KIND_EXPLAIN);
    });
}

void SqlParser::trigger_body_stmt() {
    pendingContext = SYNTAXER_CARET_NONE;
    // Both guards are declared outside the handler's body, so they also cover the error skip and
    // end with this method.
    KindSuppressor nested(*this);
    StoredQuery stored(*this);
    withStatementHandler([&] {
        if (LA(1) == K_WHEN) {
            match(K_WHEN);
            expr();
        } else if (LA(1) != K_BEGIN) {
            noViableAlt();
        }
        match(K_BEGIN);
        trigger_cmd_list();
        match(K_END);
    });
}

// Lists each ";" token without parsing statements, so those inside a trigger body count too,
// unlike in sql_script.
std::string SqlParser::script_split() {
    std::string result;
    non_semi_tokens();
    while (LA(1) == T_SEMI) {
        antlr::RefToken semi = LT(1);
        match(T_SEMI);
        if (!guessing()) {
            result += std::to_string(semi->getLine());
            result += '=';
            result += std::to_string(semi->getColumn());
            result += '\n';
        }
        non_semi_tokens();
    }
    return result;
}

void SqlParser::non_semi_tokens() {
    // The set must leave out T_SEMI, or script_split would never see a separator, and T_EOF, or
    // the loop could not end.
    while (sets_.nonSeparator.contains(LA(1)))
        consume();
}

void SqlParser::explain() {
    match(K_EXPLAIN);
    if (LA(1) == K_QUERY) {
        match(K_QUERY);
        // Nothing is checked after PLAN here; a token that starts no statement is caught by the
        // dispatch in sql_stmt.
        match(K_PLAN);
    } else {
        require(sets_.explainable);
    }
}

void SqlParser::sql_data_stmt() {
    // A WITH clause may stand before any of the four.
    if (LA(1) == K_WITH) with_clause();
    // A WITH clause can be of any length, so it is consumed before the choice; the optional WITH
    // at the start of the chosen rule then finds nothing to match.
    switch (LA(1)) {
    case K_SELECT:
    case K_VALUES:
        select_stmt();
        break;
    case K_INSERT:
    case K_REPLACE:
        insert_stmt();
        break;
    case K_UPDATE:
        update_stmt();
        break;
    case K_DELETE:
        delete_stmt();
        break;
    default:
        noViableAlt();
    }
}

// Chooses by the first keyword without consuming it; the rule called gets the statement from its
// start.
void SqlParser::sql_schema_stmt() {
    switch (LA(1)) {
    case K_ALTER:
        alter_table_stmt();
        break;
    case K_ANALYZE:
    case K_REINDEX:
        reindex_or_analyze_stmt();
        break;
    case K_ATTACH:
    case K_DETACH:
        attach_stmt();
        break;
    case K_CREATE:
        create_stmt();
        break;
    case K_DROP:
        drop_stmt();
        break;
    case K_PRAGMA:
        pragma_stmt();
        break;
    case K_VACUUM:
        vacuum_stmt();
        break;
    default:
        noViableAlt();
    }
}

// Looks up to three tokens ahead and consumes none. CREATE TEMP VIEW is settled by the third
// token, CREATE UNIQUE by the second. TEMP before INDEX or VIRTUAL fits no branch, and the error
// is then placed at CREATE.
void SqlParser::create_stmt() {
    const int t2 = LA(2);
    const int t3 = LA(3);
    const bool temp = t2 == K_TEMP || t2 == K_TEMPORARY;
    if (LA(1) == K_CREATE) {
        if (t2 == K_TABLE || (temp && t3 == K_TABLE)) {
            create_table_stmt();
            return;
        }
        if (t2 == K_VIRTUAL) {
            create_virtual_table_stmt();
            return;
        }
        if (t2 == K_VIEW || (temp && t3 == K_VIEW)) {
            create_view_stmt();
            return;
        }
        if (t2 == K_TRIGGER || (temp && t3 == K_TRIGGER)) {
            create_trigger_stmt();
            return;
        }
        if (t2 == K_INDEX || t2 == K_UNIQUE) {
            create_index_stmt();
            return;
        }
    }
    noViableAlt();
}

} // namespace syntaxer
