// CREATE TABLE, INDEX, VIEW, VIRTUAL TABLE and TRIGGER, ALTER TABLE and DROP:
// the schema statements, each of which also fills the result record that the
// CREATE, ALTER and DROP drivers hand out.
#include "syntaxer/parser.h"
#include "syntaxer/parser_impl.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace syntaxer {
namespace {

// The integer value of a type size as `signed_num` returns it: an optional
// sign, then the digits up to the first non-digit; no digits give 0. Values
// outside 32 bits saturate.
std::int32_t integerValue(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    // The character is compared before i moves past it, so a leading "+" is skipped too and leaves
    // the value positive.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap is one above INT_MAX so that -2147483648 stays exact, and capping after each
        // digit keeps the long long from overflowing however many digits follow.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    // A positive value still at the cap comes down by one here: 99999999999 gives 2147483647,
    // while -99999999999 gives -2147483648.
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<std::int32_t>(value);
}

// Takes a copy because unquoteName() edits its argument in place, which a token's text returned by
// value could not be bound to.
std::string unquoted(std::string text) {
    SqlParser::unquoteName(text);
    return text;
}

// A name as the engine reads it: without its quotes, and with a quote
// character doubled inside a name in quotes of that character taken once.
std::string engineName(const std::string& text) {
    if (text.size() < 2) return text;
    const char open = text.front();
    const char close = open == '[' ? ']' : open;
    // Text without a matching pair of quotes or brackets is returned unchanged.
    if ((open != '"' && open != '\'' && open != '`' && open != '[') || text.back() != close) return text;
    std::string name;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        name += text[i];
        // The second of two equal quotes is skipped, unless it is the closing one, which the i + 2
        // test excludes. For "a""b" the loop copies a, copies one quote, jumps over the other and
        // copies b, giving a"b. Names in brackets have no such doubling.
        if (open != '[' && text[i] == close && i + 2 < text.size() && text[i + 1] == close) ++i;
    }
    return name;
}

// Whether two names are one to the engine: ASCII letters folded, no others.
bool sameEngineName(const std::string& a, const std::string& b) {
    // Letters are folded by hand, so the result does not depend on the locale and bytes above 127
    // compare as they are.
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    // The form of std::equal with both end iterators also returns false for names of different
    // length, so a prefix does not match.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return fold(x) == fold(y); });
}

} // namespace

// --- CREATE TABLE -----------------------------------------------------------

ParsedTable SqlParser::create_table_stmt() {
    ParsedTable table;
    // The kind waits in a local variable until the statement has been read to its end, so a CREATE
    // TABLE that fails part-way does not set it.
    std::int32_t kind = SYNTAXER_KIND_CREATE_TABLE;
    match(K_CREATE);
    if (LA(1) == K_TEMP || LA(1) == K_TEMPORARY) {
        temp();
        if (!guessing()) {
            table.isTemp = true;
            kind = SYNTAXER_KIND_CREATE_TEMP_TABLE;
        }
    } else if (LA(1) != K_TABLE) {
        noViableAlt();
    }
    match(K_TABLE);
    // A leading IF is always taken as the start of IF NOT EXISTS, not as a table name. Otherwise
    // the token after the name must be AS, a dot or "(", which is checked before anything is
    // consumed.
    const int t2 = LA(2);
    if (LA(1) == K_IF)
        ifnotexists();
    else if (!sets_.nameStart.contains(LA(1)) || (t2 != K_AS && t2 != T_DOT && t2 != T_LP))
        noViableAlt();
    // Tested anew because IF NOT EXISTS may have moved the input on. A dot in second place marks a
    // schema name, which is read but not put in the record.
    if (sets_.nameStart.contains(LA(1)) && LA(2) == T_DOT)
        schema_prefix();
    else if (!sets_.nameStart.contains(LA(1)) || (LA(2) != K_AS && LA(2) != T_LP))
        noViableAlt();
    std::string name = nm();
    if (!guessing()) table.name = std::move(name);
    // Table options are read after a column list alone. In the AS form, the end of the query ends
    // the statement.
    if (LA(1) == T_LP) {
        table_column_stmt(table);
        if (LA(1) == K_WITHOUT)
            table_options();
        else
            require(sets_.endOfStatement);
    } else if (LA(1) == K_AS) {
        table_select_stmt();
    } else {
        noViableAlt();
    }
    if (!guessing()) setStatementKind(kind);
    return table;
}

void SqlParser::table_column_stmt(ParsedTable& table) {
    // The list serves key_list() for this table's constraints; names left from an earlier CREATE
    // TABLE would let a wrong quoted key pass.
    columnNames_.clear();
    match(T_LP);
    // At least one column is required before any table constraint.
    column_def(table);
    // The second token decides whom the comma belongs to: with a name behind it another column
    // follows, otherwise the comma is left for the table constraints below.
    while (LA(1) == T_COMMA && sets_.nameStart.contains(LA(2))) {
        match(T_COMMA);
        column_def(table);
    }
    // Table constraints follow a comma; between them the comma may be left out.
    if (LA(1) == T_COMMA) {
        match(T_COMMA);
        tcons(table);
        // After the first constraint, a comma must lead to another one, while a constraint keyword
        // may follow directly: UNIQUE (a) CHECK (b > 0) gives two records. A column definition can
        // no longer follow, as tcons() rejects a plain name.
        for (;;) {
            if (LA(1) == T_COMMA)
                match(T_COMMA);
            else if (!isTableConstraintStart(LA(1)))
                break;
            tcons(table);
        }
    }
    match(T_RP);
}

void SqlParser::column_def(ParsedTable& table) {
    ParsedColumn column;
    // Two forms of the name are kept: the one from nm() for the result record, and the token's own
    // text, from which engineName() needs the original quotes.
    antlr::RefToken first = LT(1);
    std::string name = nm();
    if (!guessing()) columnNames_.push_back(engineName(first->getText()));
    // The type may be absent; then the next token must be one that can follow a column without a
    // type.
    if (sets_.idsStart.contains(LA(1)))
        column_type(column);
    else
        require(sets_.noTypeFollow);
    while (sets_.columnConstraintStart.contains(LA(1)))
        column_constraint(column);
    if (guessing()) return;
    column.name = std::move(name);
    // The column joins the table after its constraints have been read, since those are still added
    // to the local record.
    table.columns.push_back(std::move(column));
}

void SqlParser::column_type(ParsedColumn& column) {
    // Just the first token of the type is recorded, without its quotes, whatever else type_name()
    // reads.
    antlr::RefToken firstWord = LT(1);
    type_name();
    if (!guessing()) column.typeName = unquoted(firstWord->getText());
    if (LA(1) == T_LP) {
        match(T_LP);
        // The sizes come back as text and are converted afterwards: DECIMAL(10,2) gives typeLength
        // 10 and typePrecision 2. Without a second size, typePrecision keeps its initial value.
        std::string length = signed_num();
        if (!guessing()) column.typeLength = integerValue(length);
        if (LA(1) == T_COMMA) {
            match(T_COMMA);
            std::string precision = signed_num();
            if (!guessing()) column.typePrecision = integerValue(precision);
        } else if (LA(1) != T_RP) {
            noViableAlt();
        }
        match(T_RP);
    } else {
        require(sets_.noTypeFollow);
    }
}

void SqlParser::tcons(ParsedTable& table) {
    ParsedTableConstraint constraint;
    // CONSTRAINT is left out here, unlike in isTableConstraintStart(). In CONSTRAINT a CONSTRAINT
    // b UNIQUE (x) the first name therefore ends its constraint without a record, and the caller's
    // loop reads the second one as a new constraint.
    auto isConstraintKeyword = [](int t) {
        return t == K_CHECK || t == K_FOREIGN || t == K_PRIMARY || t == K_UNIQUE;
    };
    if (LA(1) == K_CONSTRAINT) {
        match(K_CONSTRAINT);
        std::string name = nm();
        if (!guessing()) constraint.name = std::move(name);
        // A name alone is a constraint of its own; it names nothing.
        if (!isConstraintKeyword(LA(1))) return;
    } else if (!isConstraintKeyword(LA(1))) {
        noViableAlt();
    }
    // There is no follow check here, in contrast to the column version: the loop in
    // table_column_stmt() ends at an unknown token and its match of ")" reports it.
    auto conflictClause = [&] {
        if (LA(1) == K_ON) {
            std::int32_t code = conflict_clause();
            if (!guessing()) constraint.conflict = code;
        }
    };
    const int t = LA(1);
    if (t == K_PRIMARY) {
        match(K_PRIMARY);
        match(K_KEY);
        match(T_LP);
        key_list(&constraint.columns);
        // AUTOINCREMENT stands inside the parentheses in this form, after the last key; it is
        // accepted but leaves no mark in the record.
        if (LA(1) == K_AUTOINCREMENT) match(K_AUTOINCREMENT);
        match(T_RP);
        conflictClause();
        constraint.kind = ckPrimaryKey;
    } else if (t == K_UNIQUE) {
        match(K_UNIQUE);
        match(T_LP);
        key_list(&constraint.columns);
        match(T_RP);
        conflictClause();
        constraint.kind = ckUnique;
    } else if (t == K_CHECK) {
        match(K_CHECK);
        antlr::RefToken open = LT(1);
        match(T_LP);
        expr();
        antlr::RefToken close = LT(1);
        match(T_RP);
        // A table's CHECK may be followed by ON CONFLICT, which a column's CHECK may not.
        conflictClause();
        constraint.kind = ckCheck;
        if (!guessing()) constraint.expression = sourceText(tokenIndex(open) + 1, tokenIndex(close));
    } else if (t == K_FOREIGN) {
        match(K_FOREIGN);
        match(K_KEY);
        match(T_LP);
        // The null pointer tells the rule that the names are not wanted; the foreign key is read
        // for its syntax alone.
        column_name_list(nullptr);
        match(T_RP);
        match(K_REFERENCES);
        nm();
        if (LA(1) == T_LP) paren_name_list();
        if (LA(1) == K_MATCH || LA(1) == K_ON) refargs();
        // NOT needs the second token to show that it opens this clause. The argument true lets
        // another FOREIGN KEY follow directly without a comma.
        if (LA(1) == K_DEFERRABLE || (LA(1) == K_NOT && LA(2) == K_DEFERRABLE)) deferrable_clause(true);
        return; // a FOREIGN KEY constraint leaves no record
    } else {
        noViableAlt();
    }
    if (!guessing()) table.constraints.push_back(std::move(constraint));
}

bool SqlParser::isTableConstraintStart(int t) {
    return t == K_CONSTRAINT || t == K_PRIMARY || t == K_UNIQUE || t == K_CHECK || t == K_FOREIGN;
}

// The key of PRIMARY KEY or UNIQUE: column names, each with an optional
// collation and sort order (the grammar reads expressions; the engine then
// refuses any but a name, also in parentheses). A name in double quotes that
// names none of the table's columns is a string to the engine, refused too.
void SqlParser::key_list(std::vector<std::string>* names) {
    for (;;) {
        antlr::RefToken first = LT(1);
        // Reset for each key, because key_item() sets it to true for a lone name and otherwise
        // leaves it alone.
        bool bare = false;
        std::string name = key_item(nullptr, &bare);
        if (!guessing()) {
            // lastName_ describes the expression just read, so it has to be used before the next
            // key overwrites it.
            const std::string key = engineName(lastName_.text);
            // The order of the tests matters: lastName_ belongs to this key just when bare is
            // true. With a column a, the key "A" matches through folding, while "b" is refused.
            // Names without quotes or in brackets are not compared with the columns here.
            const bool stray =
                bare && lastName_.text.front() == '"' &&
                std::none_of(columnNames_.begin(), columnNames_.end(),
                             [&](const std::string& column) { return sameEngineName(column, key); });
            if (!bare || stray) refuse(first, "expressions prohibited in PRIMARY KEY and UNIQUE constraints");
            names->push_back(std::move(name));
        }
        // The sort order of a key is checked for syntax and dropped.
        if (LA(1) == K_ASC || LA(1) == K_DESC) sortorder();
        if (LA(1) != T_COMMA) break;
        match(T_COMMA);
    }
}

// One key expression (without its sort order). A name alone (in any number
// of parentheses, with or without a collation) gives the column's name,
// unquoted; any other expression gives its text. A COLLATE that ends the
// expression fills the collation.
std::string SqlParser::key_item(std::string* collation, bool* bare) {
    // The expression covers the token range from this token up to, but not including, the one that
    // is next after expr(). The parser's notes on the last COLLATE and the last lone name are
    // compared with that range to see what the expression was.
    antlr::RefToken first = LT(1);
    expr();
    if (guessing()) return {};
    const std::size_t begin = tokenIndex(first);
    const std::size_t end = tokenIndex(LT(1));
    std::size_t textEnd = end;
    // The COLLATE counts when it ends exactly where the expression ends. One inside the
    // expression, or left from an earlier one, has another end index and is ignored.
    if (lastCollate_.end == end) {
        if (collation) *collation = lastCollate_.name;
        textEnd = lastCollate_.begin;
    }
    // The name must span everything apart from the collation. In (a) COLLATE nocase, counting
    // these tokens from 0, COLLATE begins at 3; the name has outer 0 and end 3, so a is returned.
    // In a + b the last name starts at b, not at the beginning, so the whole text is returned.
    if (lastName_.end == textEnd && lastName_.outer == begin) {
        if (bare) *bare = true;
        std::string name = lastName_.text;
        unquoteName(name);
        return name;
    }
    // With a collation pointer, as for an index, lower(x) COLLATE nocase is split into the text
    // lower(x) and the collation nocase.
    if (!collation) textEnd = end; // a key keeps its collation in its text
    std::string text = sourceText(begin, textEnd);
    // The range runs up to the next token, so blanks before that token are part of the text;
    // sourceText() removes just the leading ones.
    while (!text.empty() && isBlank(text.back()))
        text.pop_back();
    return text;
}

void SqlParser::table_options() {
    match(K_WITHOUT);
    // Kept so that the refusal can point at the option and quote it in its original spelling,
    // after nm() has moved on.
    antlr::RefToken option = LT(1);
    nm();
    if (guessing()) return;
    std::string text = option->getText();
    // The comparison ignores letter case but not quotes: RowId passes, a quoted "rowid" is
    // refused. The cast to unsigned char is needed because tolower() is undefined for negative
    // values other than EOF.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text != "rowid") refuse(option, "unknown table option: " + option->getText());
}

void SqlParser::table_select_stmt() {
    match(K_AS);
    // The query is parsed for its syntax and its text is not kept; the table record gets no
    // columns from it.
    select_stmt();
}

// Consumes either spelling; setting isTemp is left to the caller.
void SqlParser::temp() {
    if (LA(1) == K_TEMP || LA(1) == K_TEMPORARY)
        consume();
    else
        noViableAlt();
}

void SqlParser::ifnotexists() {
    match(K_IF);
    match(K_NOT);
    match(K_EXISTS);
}

void SqlParser::ifexists() {
    match(K_IF);
    match(K_EXISTS);
}

// --- CREATE INDEX -------------------------------------------------------------

ParsedIndex SqlParser::create_index_stmt() {
    // The kind is set before the first token is read, so it is already in place if the rest of the
    // statement fails, in contrast to CREATE TABLE and CREATE VIEW.
    setStatementKind(SYNTAXER_KIND_CREATE_INDEX);
    ParsedIndex index;
    match(K_CREATE);
    if (LA(1) == K_UNIQUE) {
        match(K_UNIQUE);
        if (!guessing()) index.isUnique = true;
    } else if (LA(1) != K_INDEX) {
        noViableAlt();
    }
    match(K_INDEX);
    // An index name must be followed by ON or a dot; after the optional IF NOT EXISTS, the same is
    // tested again to tell a schema from the name itself.
    if (LA(1) == K_IF)
        ifnotexists();
    else if (!sets_.nameStart.contains(LA(1)) || (LA(2) != K_ON && LA(2) != T_DOT))
        noViableAlt();
    if (sets_.nameStart.contains(LA(1)) && LA(2) == T_DOT)
        schema_prefix();
    else if (!sets_.nameStart.contains(LA(1)) || LA(2) != K_ON)
        noViableAlt();
    std::string name = nm();
    match(K_ON);
    std::string tableName = nm();
    if (!guessing()) {
        index.name = std::move(name);
        index.tableName = std::move(tableName);
    }
    match(T_LP);
    indexed_column(index);
    while (LA(1) == T_COMMA) {
        match(T_COMMA);
        indexed_column(index);
    }
    match(T_RP);
    if (LA(1) == K_WHERE) {
        // The guard lives until the end of this block, so it covers the WHERE expression and
        // nothing else. The condition is not recorded.
        KindSuppressor nested(*this);
        where_clause();
    } else {
        require(sets_.endOfStatement);
    }
    return index;
}

// A column or an expression of the index, with its collation and order.
void SqlParser::indexed_column(ParsedIndex& index) {
    std::string collation;
    // Stays -1 when neither ASC nor DESC is written, so the record tells a missing order from a
    // given one.
    std::int32_t order = -1;
    // No bare flag is passed, as an index may hold any expression; the collation comes back apart
    // from the text.
    std::string name = key_item(&collation, nullptr);
    if (LA(1) == K_ASC || LA(1) == K_DESC) order = sortorder();
    if (!guessing()) index.columns.push_back({std::move(name), std::move(collation), order});
}

// --- CREATE VIEW and CREATE VIRTUAL TABLE ------------------------------------------

ParsedView SqlParser::create_view_stmt() {
    ParsedView view;
    match(K_CREATE);
    if (LA(1) == K_TEMP || LA(1) == K_TEMPORARY) {
        temp();
        if (!guessing()) view.isTemp = true;
    } else if (LA(1) != K_VIEW) {
        noViableAlt();
    }
    match(K_VIEW);
    // The token after the name may also be "(", because a view can list its column names; that
    // list is parsed but not recorded.
    const int t2 = LA(2);
    if (LA(1) == K_IF)
        ifnotexists();
    else if (!sets_.nameStart.contains(LA(1)) || (t2 != K_AS && t2 != T_DOT && t2 != T_LP))
        noViableAlt();
    if (sets_.nameStart.contains(LA(1)) && LA(2) == T_DOT)
        schema_prefix();
    else if (!sets_.nameStart.contains(LA(1)) || (LA(2) != K_AS && LA(2) != T_LP))
        noViableAlt();
    std::string name = nm();
    if (LA(1) == T_LP)
        paren_name_list();
    else if (LA(1) != K_AS)
        noViableAlt();
    match(K_AS);
    // The query's text starts at its first token, so a WITH clause is kept.
    antlr::RefToken queryStart = LT(1);
    {
        // The block ends the guard right after the query, so that later statements are not treated
        // as stored.
        StoredQuery stored(*this);
        select_stmt();
    }
    if (!guessing()) {
        view.name = std::move(name);
        // By now the next token is the one after the query, which the range leaves out.
        view.selectText = sourceText(tokenIndex(queryStart), tokenIndex(LT(1)));
        // The kind is chosen at the end from isTemp, so a view whose query fails to parse does not
        // set it.
        setStatementKind(view.isTemp ? SYNTAXER_KIND_CREATE_TEMP_VIEW : SYNTAXER_KIND_CREATE_VIEW);
    }
    return view;
}

ParsedVirtualTable SqlParser::create_virtual_table_stmt() {
    ParsedVirtualTable table;
    match(K_CREATE);
    match(K_VIRTUAL);
    match(K_TABLE);
    if (LA(1) == K_IF)
        ifnotexists();
    else if (!sets_.nameStart.contains(LA(1)) || (LA(2) != K_USING && LA(2) != T_DOT))
        noViableAlt();
    if (sets_.nameStart.contains(LA(1)) && LA(2) == T_DOT) {
        antlr::RefToken schema = LT(1);
        schema_prefix();
        // The schema stays part of the table name here, unlike in the other CREATE rules: main.t
        // is built from "main." and then "t". Both parts come from the tokens, so quotes are kept.
        if (!guessing()) table.tableName = schema->getText() + ".";
    } else if (!sets_.nameStart.contains(LA(1)) || LA(2) != K_USING) {
        noViableAlt();
    }
    antlr::RefToken name = LT(1);
    nm();
    match(K_USING);
    // Taken before nm() consumes it, so that the module name is recorded as written.
    antlr::RefToken module = LT(1);
    nm();
    // The module's arguments, when given: any tokens in balanced parentheses.
    std::string arguments;
    if (LA(1) == T_LP) {
        antlr::RefToken open = LT(1);
        match(T_LP);
        antlr::RefToken close = open;
        // Counts parentheses until the first one is closed: for (a(b), c) the depth goes 1, 2, 1,
        // 0. The arguments follow no grammar of their own, so every other token leaves the depth
        // unchanged.
        for (int depth = 1; depth > 0;) {
            const int t = LA(1);
            // Without this test an unclosed list would run on into the next statement or past the
            // end of the input.
            if (t == T_EOF || t == T_SEMI) noViableAlt();
            depth += t == T_LP ? 1 : t == T_RP ? -1 : 0;
            // Remembered before it is consumed, so that after the loop it is the matching ")".
            close = LT(1);
            consume();
        }
        // The arguments are recorded with their outer parentheses, and stay empty when the module
        // has none.
        if (!guessing()) arguments = sourceText(tokenIndex(open), tokenIndex(close) + 1);
    }
    if (!guessing()) {
        table.tableName += name->getText();
        table.moduleName = module->getText();
        table.arguments = std::move(arguments);
        setStatementKind(SYNTAXER_KIND_CREATE_VIRTUAL_TABLE);
    }
    return table;
}

// --- CREATE TRIGGER -----------------------------------------------------------------

ParsedTrigger SqlParser::create_trigger_stmt() {
    setStatementKind(SYNTAXER_KIND_CREATE_TRIGGER);
    ParsedTrigger trigger;
    // Holds the tokens that may come straight after the trigger's name, such as a timing or an
    // event; a dot there means that the name was a schema.
    const TokenSet& afterName = sets_.triggerNameAfter;
    match(K_CREATE);
    if (LA(1) == K_TEMP || LA(1) == K_TEMPORARY) {
        temp();
        if (!guessing()) {
            trigger.isTemp = true;
            // Replaces the kind set at the start, now that the trigger is known to be temporary.
            setStatementKind(SYNTAXER_KIND_CREATE_TEMP_TRIGGER);
        }
    } else if (LA(1) != K_TRIGGER) {
        noViableAlt();
    }
    match(K_TRIGGER);
    if (LA(1) == K_IF)
        ifnotexists();
    else if (!sets_.nameStart.contains(LA(1)) || (!afterName.contains(LA(2)) && LA(2) != T_DOT))
        noViableAlt();
    if (sets_.nameStart.contains(LA(1)) && LA(2) == T_DOT)
        schema_prefix();
    else if (!sets_.nameStart.contains(LA(1)) || !afterName.contains(LA(2)))
        noViableAlt();
    std::string name = nm();
    // The timing is optional: when the event follows the name directly, trigger.timing keeps its
    // initial value.
    if (LA(1) == K_AFTER || LA(1) == K_BEFORE || LA(1) == K_INSTEAD)
        trigger_time(trigger);
    else if (LA(1) != K_DELETE && LA(1) != K_INSERT && LA(1) != K_UPDATE)
        noViableAlt();
    trigger_event(trigger);
    match(K_ON);
    const int t2 = LA(2);
    // The schema of the table is read and dropped; tableName holds the part after the dot.
    if (sets_.nameStart.contains(LA(1)) && t2 == T_DOT)
        schema_prefix();
    else if (!sets_.nameStart.contains(LA(1)) || (t2 != K_BEGIN && t2 != K_FOR && t2 != K_WHEN))
        noViableAlt();
    std::string tableName = nm();
    if (LA(1) == K_FOR)
        for_each_row(trigger);
    else if (LA(1) != K_BEGIN && LA(1) != K_WHEN)
        noViableAlt();
    // Covers everything from an optional WHEN to END, so a WHEN condition becomes part of the
    // action text.
    std::string action = trigger_action();
    if (!guessing()) {
        trigger.name = std::move(name);
        trigger.tableName = std::move(tableName);
        trigger.action = std::move(action);
    }
    return trigger;
}

void SqlParser::trigger_time(ParsedTrigger& trigger) {
    // Codes: 1 for BEFORE, 2 for AFTER, 3 for INSTEAD OF.
    std::int32_t timing;
    if (LA(1) == K_BEFORE) {
        match(K_BEFORE);
        timing = 1;
    } else if (LA(1) == K_AFTER) {
        match(K_AFTER);
        timing = 2;
    } else if (LA(1) == K_INSTEAD) {
        match(K_INSTEAD);
        match(K_OF);
        timing = 3;
    } else {
        noViableAlt();
    }
    if (!guessing()) trigger.timing = timing;
}

void SqlParser::trigger_event(ParsedTrigger& trigger) {
    // Codes: 0 for DELETE, 1 for INSERT, 2 for UPDATE of any column, 3 for UPDATE OF with a column
    // list.
    std::int32_t event;
    const int t2 = LA(2);
    if (LA(1) == K_DELETE) {
        match(K_DELETE);
        event = 0;
    } else if (LA(1) == K_INSERT) {
        match(K_INSERT);
        // The ON that follows an event is left for create_trigger_stmt() to match; for a plain
        // UPDATE it is looked at, but not consumed.
        event = 1;
    } else if (LA(1) == K_UPDATE && t2 == K_ON) {
        match(K_UPDATE);
        event = 2;
    } else if (LA(1) == K_UPDATE && t2 == K_OF) {
        match(K_UPDATE);
        match(K_OF);
        update_columns(trigger);
        event = 3;
    } else {
        noViableAlt();
    }
    if (!guessing()) trigger.event = event;
}

void SqlParser::update_columns(ParsedTrigger& trigger) {
    // At least one name is required, and a comma must be followed by another one.
    for (;;) {
        std::string name = nm();
        if (!guessing()) trigger.columns.push_back(std::move(name));
        if (LA(1) != T_COMMA) return;
        match(T_COMMA);
    }
}

void SqlParser::for_each_row(ParsedTrigger& trigger) {
    match(K_FOR);
    match(K_EACH);
    match(K_ROW);
    // Set when the clause is written out; the caller skips this rule when it is absent, and the
    // field then keeps its initial value.
    if (!guessing()) trigger.forEachRow = 1;
}

std::string SqlParser::trigger_action() {
    // Statements inside the action never set the kind of the CREATE TRIGGER.
    KindSuppressor nested(*this);
    StoredQuery stored(*this);
    std::string whenText;
    if (LA(1) == K_WHEN) {
        antlr::RefToken when = LT(1);
        match(K_WHEN);
        expr();
        // The condition's text includes the word WHEN and runs up to BEGIN; the line break
        // separates it from the body in the returned text.
        if (!guessing()) whenText = sourceText(tokenIndex(when), tokenIndex(LT(1))) + "\r\n";
    }
    antlr::RefToken begin = LT(1);
    match(K_BEGIN);
    trigger_cmd_list();
    antlr::RefToken end = LT(1);
    match(K_END);
    if (guessing()) return {};
    // The body's text includes both BEGIN and END, the latter through the + 1. FOR EACH ROW was
    // consumed by the caller and is not part of it.
    return whenText + sourceText(tokenIndex(begin), tokenIndex(end) + 1);
}

void SqlParser::trigger_cmd_list() {
    // A body without any command is an error. After that, each command, the last one included,
    // must end with ";", and the loop stops at the first token that cannot start a command, where
    // the caller expects END.
    if (!sets_.triggerCommandStart.contains(LA(1))) noViableAlt();
    do {
        trigger_cmd();
        match(T_SEMI);
    } while (sets_.triggerCommandStart.contains(LA(1)));
}

// --- ALTER TABLE and DROP ---------------------------------------------------------

ParsedAlterTable SqlParser::alter_table_stmt() {
    ParsedAlterTable alter;
    match(K_ALTER);
    match(K_TABLE);
    // Without a schema, the table name must be followed directly by ADD or RENAME.
    const int t2 = LA(2);
    if (sets_.nameStart.contains(LA(1)) && t2 == T_DOT)
        schema_prefix();
    else if (!sets_.nameStart.contains(LA(1)) || (t2 != K_ADD && t2 != K_RENAME))
        noViableAlt();
    std::string tableName = nm();
    if (!guessing()) alter.tableName = std::move(tableName);
    if (LA(1) == K_RENAME) {
        match(K_RENAME);
        match(K_TO);
        std::string newName = nm();
        if (!guessing()) {
            // The rename branch alone sets a kind and fills newName; ADD leaves newName as
            // constructed.
            setStatementKind(SYNTAXER_KIND_RENAME_TABLE);
            alter.newName = std::move(newName);
        }
    } else if (LA(1) == K_ADD) {
        match(K_ADD);
        // COLUMN after ADD is always the keyword; the name follows it.
        if (LA(1) == K_COLUMN) match(K_COLUMN);
        // The column is parsed to check it, but the result record holds just the table's name.
        alter_column_def();
    } else {
        noViableAlt();
    }
    return alter;
}

void SqlParser::alter_column_def() {
    nm();
    if (sets_.idsStart.contains(LA(1))) typetoken();
    // Checked here because the constraint loop below may run zero times and would then let a wrong
    // token pass without an error.
    if (!sets_.endOfStatement.contains(LA(1)) && !sets_.columnConstraintStart.contains(LA(1))) noViableAlt();
    alter_column_constraints();
}

std::string SqlParser::drop_stmt() {
    match(K_DROP);
    std::int32_t kind;
    // The object's keyword is still unread at this point, so a word that is none of the four is
    // the one reported.
    switch (LA(1)) {
    case K_TABLE:
        kind = SYNTAXER_KIND_DROP_TABLE;
        break;
    case K_VIEW:
        kind = SYNTAXER_KIND_DROP_VIEW;
        break;
    case K_TRIGGER:
        kind = SYNTAXER_KIND_DROP_TRIGGER;
        break;
    case K_INDEX:
        kind = SYNTAXER_KIND_DROP_INDEX;
        break;
    default:
        noViableAlt();
    }
    consume();
    // This has to come before drop_name(), which picks its caret context from statementKind.
    if (!guessing()) setStatementKind(kind);
    const int t2 = LA(2);
    // Without IF EXISTS, the name must end the statement or be a schema followed by a dot;
    // drop_name() applies the same test after the optional words.
    if (LA(1) == K_IF)
        ifexists();
    else if (!sets_.nameStart.contains(LA(1)) || (t2 != T_EOF && t2 != T_DOT && t2 != T_SEMI))
        noViableAlt();
    return drop_name();
}

std::string SqlParser::drop_name() {
    // Picks the context that applies if the caret is on the name. It is set before the name is
    // read, so when reading fails, the exception leaves pendingContext holding it.
    switch (statementKind) {
    case SYNTAXER_KIND_DROP_TABLE:
        pendingContext = SYNTAXER_CARET_DROP_TABLE;
        break;
    case SYNTAXER_KIND_DROP_VIEW:
        pendingContext = SYNTAXER_CARET_DROP_VIEW;
        break;
    case SYNTAXER_KIND_DROP_TRIGGER:
        pendingContext = SYNTAXER_CARET_DROP_TRIGGER;
        break;
    case SYNTAXER_KIND_DROP_INDEX:
        pendingContext = SYNTAXER_CARET_DROP_INDEX;
        break;
    default:
        break;
    }
    const int t2 = LA(2);
    if (sets_.nameStart.contains(LA(1)) && t2 == T_DOT)
        schema_prefix();
    else if (!sets_.nameStart.contains(LA(1)) || (t2 != T_EOF && t2 != T_SEMI))
        noViableAlt();
    // Taken after the schema has been consumed, so a caret on the schema name does not match in
    // the test below.
    antlr::RefToken name = LT(1);
    std::string text = nm();
    if (!guessing()) {
        if (tokenAtCaret(name)) caretContext = pendingContext;
        // Cleared once the name has been read, whether or not the caret was on it, so that the
        // context does not carry over to what follows.
        pendingContext = SYNTAXER_CARET_NONE;
    }
    return text;
}

} // namespace syntaxer
