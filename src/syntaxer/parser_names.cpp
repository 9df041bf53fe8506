// Names and identifiers: which tokens may stand as a name (identifiers, quoted
// texts and a fixed set of keywords), the text a name yields, and the FROM
// item's table-or-view name with its caret context.
#include "syntaxer/parser.h"
#include "syntaxer/parser_impl.h"

namespace syntaxer {

// Each branch takes exactly one token. `id` relies on that: it saves the token before calling here
// and reads the name's text from it afterwards.
void SqlParser::fallback() {
    const int t = LA(1);
    if (t == K_GLOB || t == K_LIKE || t == K_REGEXP)
        like_kw();
    else if (t == K_CURRENT_DATE || t == K_CURRENT_TIME || t == K_CURRENT_TIMESTAMP)
        ctime_kw();
    else if (sets_.fallback.contains(t))
        consume();
    else
        noViableAlt();
}

// A T_STRING counts as an identifier only when its text opens with a double quote or a backtick,
// so 'a' in single quotes does not. The empty check must come first because `text[0]` is read
// next.
bool SqlParser::quotedIdentifierAt(int k) {
    if (LA(k) != T_STRING) return false;
    const std::string text = LT(k)->getText();
    return !text.empty() && (text[0] == '"' || text[0] == '`');
}

std::string SqlParser::id() {
    // Saved before anything is consumed, since LT(1) then moves on to the token after the name.
    antlr::RefToken token = LT(1);
    if (LA(1) == T_ID || LA(1) == K_INDEXED || quotedIdentifierAt(1))
        consume();
    else if (sets_.fallback.contains(LA(1)))
        fallback();
    else
        noViableAlt();
    if (guessing()) return {};
    std::string text = token->getText();
    unquoteName(text);
    return text;
}

// Wider than `id`: it also takes a T_STRING whatever its quote character, and the join keywords. A
// name made of either is therefore accepted here but refused there.
std::string SqlParser::nm() {
    antlr::RefToken token = LT(1);
    const int t = LA(1);
    if (sets_.idStart.contains(t))
        id();
    else if (t == T_STRING)
        match(T_STRING);
    else if (sets_.joinKeywords.contains(t))
        join_kw();
    else
        noViableAlt();
    // While a predicate is guessing the tokens are consumed but the text stays empty, so callers
    // must test `guessing()` before using the result.
    if (guessing()) return {};
    std::string text = token->getText();
    unquoteName(text);
    return text;
}

// An identifier or a quoted text; unlike `id`, not "indexed".
void SqlParser::ids() {
    if (sets_.idsStart.contains(LA(1)))
        consume();
    else
        noViableAlt();
}

// The dot is part of the result, so a caller can put the table name straight behind it: "main."
// and "t" give "main.t".
std::string SqlParser::schema_prefix() {
    std::string name = nm();
    match(T_DOT);
    return guessing() ? std::string() : name + ".";
}

std::string SqlParser::tableview_name() {
    // Set before the name is matched, so it is still in place if a match below throws; only a
    // completed name outside guessing clears it.
    pendingContext = SYNTAXER_CARET_FROM_ITEM;
    std::string prefix;
    if (sets_.nameStart.contains(LA(1)) && LA(2) == T_DOT) prefix = schema_prefix();
    antlr::RefToken nameToken = LT(1);
    std::string name = nm();
    if (guessing()) return {};
    // Only the last part of the name is compared with the caret, not the schema before the dot.
    if (tokenAtCaret(nameToken)) caretContext = SYNTAXER_CARET_FROM_ITEM;
    pendingContext = SYNTAXER_CARET_NONE;
    return prefix + name;
}

// Needs at least one name, and one after each comma, so a trailing comma throws. With a null
// `names` the list is only checked.
void SqlParser::column_name_list(std::vector<std::string>* names) {
    for (;;) {
        std::string name = nm();
        if (!guessing() && names) names->push_back(std::move(name));
        if (LA(1) != T_COMMA) return;
        match(T_COMMA);
    }
}

void SqlParser::paren_name_list() {
    match(T_LP);
    column_name_list(nullptr);
    match(T_RP);
}

void SqlParser::like_kw() {
    const int t = LA(1);
    if (t == K_LIKE || t == K_GLOB || t == K_REGEXP)
        consume();
    else
        noViableAlt();
}

void SqlParser::ctime_kw() {
    const int t = LA(1);
    if (t == K_CURRENT_DATE || t == K_CURRENT_TIME || t == K_CURRENT_TIMESTAMP)
        consume();
    else
        noViableAlt();
}

void SqlParser::join_kw() {
    if (sets_.joinKeywords.contains(LA(1)))
        consume();
    else
        noViableAlt();
}

} // namespace syntaxer
