/*
 * Turns a weighted grammar text into rule tables and walks them at random to write SQL statements
 * as lists of tokens. The TGrammar constructor reads the text, works out how soon each rule can
 * end and finds the shortest way to each rule from the start. TGenerator::forced clears the state
 * kept for one statement, then expand recurses through the rules, with choose picking alternatives
 * and terminal writing the words. A caller can let chance decide everything or steer one statement
 * to a given alternative of a given rule. Join turns the tokens into text, and SchemaScript
 * creates the tables, view and indexes that the fixed names in terminal refer to.
 */
#include "sqlgrammar.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

namespace sqldiff {

namespace {

// The engine's language, rule by rule after its grammar file. Where the
// engine checks something while it parses that depends on the schema (a
// table that must exist, a name that must be new, one primary key per table),
// the rules use the generator's own terminals so that a statement of valid
// syntax does not stop at such a check before its end. A few rules reach past
// the engine's language where its neighbours are easy to get wrong, so that
// the judges meet what the engine refuses there too: any expression as the
// key of PRIMARY KEY, UNIQUE and FOREIGN KEY (keyexpr) and a name that may
// name none of the table's columns there (keyitem), a star after DISTINCT
// or ALL in every call (fargs, targs), LIKE, GLOB, REGEXP and MATCH where
// an alias may stand (@likekw), a function named by a string in single
// quotes (@func), a sign before a name as a column's default, which the
// engine takes before a literal only, and INDEXED where the engine wants a
// name or a string (ids, as, @coll), which is a name to it elsewhere only.
const char* const kEngineGrammar = R"(
input: cmd *12 | EXPLAIN cmd | EXPLAIN QUERY PLAN cmd
cmd: BEGIN transtype trans_opt | COMMIT trans_opt | END trans_opt | ROLLBACK trans_opt
cmd: SAVEPOINT nm | RELEASE savepoint_opt nm | ROLLBACK trans_opt TO savepoint_opt nm
cmd: create_table create_table_args *6
cmd: DROP TABLE ifexists fullname | DROP VIEW ifexists fullname | DROP INDEX ifexists fullname | DROP TRIGGER ifexists fullname
cmd: CREATE temp VIEW ifnotexists newname eidlist_opt AS select *3
cmd: select *16
cmd: with DELETE FROM fullname indexed_opt where_opt *4 | with DELETE FROM fullname indexed_opt where_opt orderby_opt limit_opt
cmd: with UPDATE orconf fullname indexed_opt SET setlist where_opt *4 | with UPDATE orconf fullname indexed_opt SET setlist where_opt orderby_opt limit_opt
cmd: with insert_cmd INTO fullname idlist_opt select *6 | with insert_cmd INTO fullname idlist_opt DEFAULT VALUES
cmd: CREATE uniqueflag INDEX ifnotexists newname ON @table '(' sortlist ')' where_opt *4
cmd: VACUUM | VACUUM nm
cmd: PRAGMA nm dbnm | PRAGMA nm dbnm '=' nmnum | PRAGMA nm dbnm '(' nmnum ')' | PRAGMA nm dbnm '=' minus_num | PRAGMA nm dbnm '(' minus_num ')'
cmd: CREATE trigger_decl BEGIN trigger_cmd_list END *5
cmd: ATTACH database_kw_opt attachexpr AS attachexpr key_opt | DETACH database_kw_opt attachexpr
cmd: REINDEX | REINDEX nm dbnm | ANALYZE | ANALYZE nm dbnm
cmd: ALTER TABLE fullname RENAME TO @newname | ALTER TABLE @table ADD kwcolumn_opt @newcol typetoken carglist *2
cmd: create_vtab | create_vtab '(' vtabarglist ')'
trans_opt: - | TRANSACTION | TRANSACTION nm
transtype: - | DEFERRED | IMMEDIATE | EXCLUSIVE
savepoint_opt: SAVEPOINT | -
create_table: CREATE temp TABLE ifnotexists newname
create_table_args: '(' columnlist conslist_opt ')' table_options *4 | AS select
table_options: - *6 | WITHOUT nm
columnlist: columnlist ',' columnname carglist | columnname carglist *2
columnname: @newcol typetoken
nm: @name *8 | @kwname *3 | @joinkw | INDEXED | @str
ids: @typeword *16 | @str *16 | INDEXED
typetoken: - *2 | typename *3 | typename '(' signed ')' | typename '(' signed ',' signed ')'
typename: ids *3 | typename ids
signed: plus_num | minus_num
carglist: carglist ccons | - *2
ccons: CONSTRAINT nm | DEFAULT term | DEFAULT '(' constexpr ')' | DEFAULT '+' term | DEFAULT '-' term | DEFAULT @typeword
ccons: DEFAULT '-' @name
ccons: NULL onconf | NOT NULL onconf | @primarykey sortorder onconf autoinc | UNIQUE onconf
ccons: CHECK '(' expr ')' | REFERENCES nm eidlist_opt refargs | defer_subclause | COLLATE @coll
autoinc: - *3 | AUTOINCREMENT
refargs: - *2 | refargs refarg
refarg: MATCH nm | ON INSERT refact | ON DELETE refact | ON UPDATE refact
refact: SET NULL | SET DEFAULT | CASCADE | RESTRICT | NO ACTION
defer_subclause: NOT DEFERRABLE init_deferred_pred_opt | DEFERRABLE init_deferred_pred_opt
init_deferred_pred_opt: - | INITIALLY DEFERRED | INITIALLY IMMEDIATE
conslist_opt: - *3 | ',' conslist
conslist: conslist tconscomma tcons | tcons *2
tconscomma: ',' *3 | -
tcons: CONSTRAINT nm | @primarykey '(' keylist autoinc ')' onconf | UNIQUE '(' keylist ')' onconf
tcons: CHECK '(' expr ')' onconf | FOREIGN KEY '(' fkcol ')' REFERENCES @table '(' refcol ')' refargs defer_subclause_opt
keylist: keylist ',' keyitem | keyitem *2
keyitem: @ownedcol sortorder *2 | @ownedcol COLLATE @coll sortorder | '(' @ownedcol ')' sortorder | keyexpr sortorder
keyitem: @name sortorder | '"zz"' sortorder
keyexpr: @func '(' @ownedcol ')' *2 | @func '(' fargs ')' | CAST '(' @ownedcol AS typetoken ')' | @table '.' @ownedcol
keyexpr: '(' keyexpr ')' | keyexpr COLLATE @coll | @ownedcol '+' @int | @var | term | '(' select ')' | expr *2
fkcol: @ownedcol *8 | keyexpr
refcol: @col *8 | keyexpr
defer_subclause_opt: - *2 | defer_subclause
onconf: - *3 | ON CONFLICT resolvetype
orconf: - *3 | OR resolvetype
resolvetype: raisetype | IGNORE | REPLACE
raisetype: ROLLBACK | ABORT | FAIL
ifexists: IF EXISTS | - *2
ifnotexists: IF NOT EXISTS | - *2
temp: - *4 | TEMP | TEMPORARY
newname: @newname *6 | main '.' @newname
dbnm: - *6 | '.' nm
fullname: @table *6 | nm dbnm | main '.' @table
select: with selectnowith
selectnowith: oneselect *4 | selectnowith multiselect_op oneselect
multiselect_op: UNION | UNION ALL | EXCEPT | INTERSECT
oneselect: SELECT distinct selcollist from where_opt groupby_opt having_opt orderby_opt limit_opt *6 | values
values: VALUES '(' nexprlist ')' *2 | values ',' '(' nexprlist ')'
distinct: DISTINCT | ALL | - *4
selcollist: sclp expr as *3 | sclp '*' | sclp nm '.' '*'
sclp: selcollist ',' | - *3
as: AS nm *2 | @name *2 | @str *2 | @kwname *2 | @likekw *2 | - *8 | INDEXED
from: - | FROM seltablist *4
stl_prefix: seltablist joinop | - *3
seltablist: stl_prefix @table dbnm as indexed_opt on_opt using_opt *6
seltablist: stl_prefix nm '(' targs ')' as on_opt using_opt
seltablist: stl_prefix '(' select ')' as on_opt using_opt | stl_prefix '(' seltablist ')' as on_opt using_opt
joinop: ',' *2 | JOIN | @joinkw JOIN | @joinkw @joinkw JOIN | NATURAL LEFT OUTER JOIN
on_opt: ON expr | - *3
indexed_opt: - *6 | INDEXED BY @index | NOT INDEXED
using_opt: USING '(' idlist ')' | - *4
orderby_opt: - *3 | ORDER BY sortlist
sortlist: sortlist ',' expr sortorder | expr sortorder *2
sortorder: ASC | DESC | - *2
groupby_opt: - *4 | GROUP BY nexprlist
having_opt: - *3 | HAVING expr
limit_opt: - *4 | LIMIT expr | LIMIT expr OFFSET expr | LIMIT expr ',' expr
where_opt: - *2 | WHERE expr *2
setlist: setlist ',' nm '=' expr | nm '=' expr *2 | setlist ',' '(' idlist ')' '=' expr | '(' idlist ')' '=' expr
insert_cmd: INSERT orconf *3 | REPLACE
idlist_opt: - *2 | '(' idlist ')'
idlist: idlist ',' nm | nm *2
expr: term *10 | '(' expr ')' | @name *8 | @kwname *2 | @joinkw | nm '.' nm | nm '.' nm '.' nm | @var
expr: expr COLLATE @coll | CAST '(' expr AS typetoken ')' | @func '(' fargs ')' *3
expr: '(' nexprlist ',' expr ')' | expr AND expr | expr OR expr | expr '<' expr | expr '>' expr | expr '>=' expr
expr: expr '<=' expr | expr '=' expr | expr '==' expr | expr '<>' expr | expr '!=' expr | expr '&' expr
expr: expr '|' expr | expr '<<' expr | expr '>>' expr | expr '+' expr | expr '-' expr | expr '*' expr
expr: expr '/' expr | expr '%' expr | expr '||' expr | expr likeop expr | expr likeop expr ESCAPE expr
expr: expr ISNULL | expr NOTNULL | expr NOT NULL | expr IS expr | expr IS NOT expr | NOT expr | '~' expr
expr: '-' expr | '+' expr | expr between_op expr AND expr | expr in_op '(' exprlist ')' | '(' select ')'
expr: expr in_op '(' select ')' | expr in_op nm dbnm | expr in_op nm dbnm '(' targs ')' | EXISTS '(' select ')'
expr: CASE case_operand case_exprlist case_else END | @raise '(' IGNORE ')' | @raise '(' raisetype ',' @str ')'
constexpr: term *4 | '-' constexpr | constexpr '+' constexpr | @func '(' term ')' | @func '(' fargs ')' | '(' constexpr ')' | CAST '(' term AS typetoken ')'
fargs: distinct exprlist *6 | '*' *2 | DISTINCT '*' | ALL '*'
targs: exprlist *6 | fargs
term: NULL | @float | @blob | @str *2 | @int *3 | CURRENT_TIME | CURRENT_DATE | CURRENT_TIMESTAMP
likeop: LIKE | GLOB | REGEXP | MATCH | NOT LIKE | NOT GLOB | NOT MATCH
between_op: BETWEEN *2 | NOT BETWEEN
in_op: IN *2 | NOT IN
case_exprlist: case_exprlist WHEN expr THEN expr | WHEN expr THEN expr *2
case_else: ELSE expr | -
case_operand: expr | -
exprlist: nexprlist *4 | -
nexprlist: nexprlist ',' expr | expr *2
uniqueflag: UNIQUE | - *2
eidlist_opt: - *3 | '(' eidlist ')'
eidlist: eidlist ',' @newcol collate sortorder | @newcol collate sortorder *2
collate: - *4 | COLLATE @coll
nmnum: plus_num | nm *2 | ON | DELETE | DEFAULT
plus_num: '+' number | number *3
minus_num: '-' number
number: @int *2 | @float
trigger_decl: temp TRIGGER ifnotexists newname trigger_time trigger_event ON @table foreach_clause when_clause *4
trigger_decl: temp TRIGGER ifnotexists newname INSTEAD OF trigger_event ON @view foreach_clause when_clause
trigger_time: BEFORE | AFTER | -
trigger_event: DELETE | INSERT | UPDATE | UPDATE OF idlist
foreach_clause: - *2 | FOR EACH ROW
when_clause: - *3 | WHEN expr
trigger_cmd_list: trigger_cmd_list trigger_cmd ';' | trigger_cmd ';' *2
trigger_cmd: UPDATE orconf nm SET setlist where_opt | insert_cmd INTO nm idlist_opt select | DELETE FROM nm where_opt | select
database_kw_opt: DATABASE | -
key_opt: - *3 | KEY attachexpr
attachexpr: expr
kwcolumn_opt: - | COLUMN
create_vtab: CREATE VIRTUAL TABLE ifnotexists newname USING nm
vtabarglist: vtabarg *2 | vtabarglist ',' vtabarg
vtabarg: - | vtabarg vtabargtoken *2
vtabargtoken: @any *3 | '(' anylist ')'
anylist: - *2 | anylist '(' anylist ')' | anylist @any *2
with: - *6 | WITH wqlist | WITH RECURSIVE wqlist
wqlist: @newcte eidlist_opt AS '(' select ')' *2 | wqlist ',' @newcte eidlist_opt AS '(' select ')'
)";

// Words that are punctuation rather than names when the tokens are joined.
bool isWordish(const std::string& t) {
    // The first byte alone decides. Quotes count because they open names and strings, and ? : @ $
    // because they open variables. Bytes from 0x80 up count so that a token starting with a UTF-8
    // letter is taken as a word.
    if (t.empty()) return false;
    const unsigned char c = static_cast<unsigned char>(t.front());
    return std::isalnum(c) || c == '_' || c == '"' || c == '[' || c == '`' || c == '\'' || c == '?' ||
           c == ':' || c == '@' || c == '$' || c >= 0x80;
}

// Splits on any run of white space, so every symbol, weight and "|" in the grammar text needs
// blanks around it, and a terminal in quotes can't hold a blank itself.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

} // namespace

// The generator writes these words bare where a name may stand, and SchemaScript makes each one a
// column of the table kw, so a bare use has a column it can resolve to. A word must appear once,
// and must not be one of the words SchemaScript adds by itself, or CREATE TABLE kw would declare
// the same column twice.
const std::vector<std::string>& NameKeywords() {
    static const std::vector<std::string> list = {"ABORT",
                                                  "ACTION",
                                                  "AFTER",
                                                  "ANALYZE",
                                                  "ASC",
                                                  "ATTACH",
                                                  "BEFORE",
                                                  "BEGIN",
                                                  "BY",
                                                  "CASCADE",
                                                  "CAST",
                                                  "COLUMN",
                                                  "CONFLICT",
                                                  "DATABASE",
                                                  "DEFERRED",
                                                  "DESC",
                                                  "DETACH",
                                                  "EACH",
                                                  "END",
                                                  "EXCLUSIVE",
                                                  "EXPLAIN",
                                                  "FAIL",
                                                  "FOR",
                                                  "IGNORE",
                                                  "IMMEDIATE",
                                                  "INITIALLY",
                                                  "INSTEAD",
                                                  "LIKE",
                                                  "GLOB",
                                                  "REGEXP",
                                                  "MATCH",
                                                  "NO",
                                                  "PLAN",
                                                  "QUERY",
                                                  "KEY",
                                                  "OF",
                                                  "OFFSET",
                                                  "PRAGMA",
                                                  "RAISE",
                                                  "RECURSIVE",
                                                  "RELEASE",
                                                  "REPLACE",
                                                  "RESTRICT",
                                                  "ROW",
                                                  "ROLLBACK",
                                                  "SAVEPOINT",
                                                  "TEMP",
                                                  "TEMPORARY",
                                                  "TRIGGER",
                                                  "VACUUM",
                                                  "VIEW",
                                                  "VIRTUAL",
                                                  "WITH",
                                                  "WITHOUT",
                                                  "REINDEX",
                                                  "RENAME",
                                                  "CURRENT_DATE",
                                                  "CURRENT_TIME",
                                                  "CURRENT_TIMESTAMP",
                                                  "IF"};
    return list;
}

// These stand apart from NameKeywords because they are drawn rarely: bare for @kwname in 4 of 100
// cases, to put a reserved word where a name belongs, and inside quotes for @func, where they are
// names. They get no column in kw.
const std::vector<std::string>& ReservedKeywords() {
    static const std::vector<std::string> list = {
        "ADD",     "ALL",     "ALTER",      "AND",     "AS",       "AUTOINCREMENT",
        "BETWEEN", "CASE",    "CHECK",      "COLLATE", "COMMIT",   "CONSTRAINT",
        "CREATE",  "DEFAULT", "DEFERRABLE", "DELETE",  "DISTINCT", "DROP",
        "ELSE",    "ESCAPE",  "EXCEPT",     "EXISTS",  "FOREIGN",  "FROM",
        "GROUP",   "HAVING",  "IN",         "INDEX",   "INSERT",   "INTERSECT",
        "INTO",    "IS",      "ISNULL",     "LIMIT",   "NOT",      "NOTNULL",
        "NULL",    "ON",      "OR",         "ORDER",   "PRIMARY",  "REFERENCES",
        "SELECT",  "SET",     "TABLE",      "THEN",    "TO",       "TRANSACTION",
        "UNION",   "UNIQUE",  "UPDATE",     "USING",   "VALUES",   "WHEN",
        "WHERE"};
    return list;
}

// The names here and the lists in terminal must change together: t1, t2 and kw are drawn for
// @table, v1 for @view, i1 and i2 for @index. Both t1 and t2 have the columns a, b and c, which is
// what @col counts on.
std::string SchemaScript() {
    std::string kw = "CREATE TABLE kw(";
    bool first = true;
    for (const std::string& k : NameKeywords()) {
        // Each column name is quoted, since a keyword is safest as an identifier that way; the
        // list begins "ABORT", "ACTION" and so on, with the comma written before every name but
        // the first.
        kw += (first ? "\"" : ", \"") + k + "\"";
        first = false;
    }
    // The join words and INDEXED can be written as names through the rule nm but are not in
    // NameKeywords, so their columns are added here. They follow at least one other column, hence
    // the comma in front of each.
    for (const char* j : {"NATURAL", "LEFT", "OUTER", "RIGHT", "FULL", "INNER", "CROSS", "INDEXED"})
        kw += std::string(", \"") + j + "\"";
    kw += ");\n";
    return "CREATE TABLE t1(a, b, c);\n"
           "CREATE TABLE t2(a INTEGER PRIMARY KEY, b TEXT, c REAL, d BLOB);\n" +
           kw +
           "CREATE VIEW v1 AS SELECT a, b, c FROM t1;\n"
           "CREATE INDEX i1 ON t1(a);\n"
           "CREATE INDEX i2 ON t1(b, c);\n";
}

// Blanks are left out around a dot, before a comma, semicolon or closing parenthesis, and after an
// opening one. CREATE TABLE n1 ( c1 , c2 ) comes out as "CREATE TABLE n1 (c1, c2)": the blank
// before "(" stays, and so does the one after the comma.
std::string TGenerated::Join(const std::vector<std::string>& tokens) {
    std::string text;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (i > 0) {
            const std::string& prev = tokens[i - 1];
            const bool tight = t == "." || prev == "." || t == "," || t == ";" || t == ")" || prev == "(";
            // Two tokens that would read as one ("- -" as "--", "a" "b" as "ab") keep their blank.
            if (!tight || (isWordish(prev) && isWordish(t)) || (prev == "-" && t == "-")) text += ' ';
            // The blank just added becomes a line break, so each statement of a trigger body
            // starts on its own line. The test for tight matters: without it no blank was added,
            // and the last character to be overwritten would be the semicolon.
            if (prev == ";" && !tight) text.back() = '\n';
        }
        text += t;
    }
    return text;
}

// Works in stages that depend on each other: read the rules, check that every rule used is given,
// compute heights, refuse rules that can't end, then search for paths. Bad grammar text ends in an
// exception, so a finished object has a height for each rule and no dangling name.
TGrammar::TGrammar(const std::string& text, const std::string& start) {
    std::map<std::string, int> index;
    std::istringstream in(text);
    std::string line;
    // Gives the position of a rule in rules_, adding an empty rule when the name is new. The map
    // entry takes the current size before the push, which is just the place the new rule lands in.
    auto ruleIndex = [&](const std::string& name) {
        auto [it, added] = index.emplace(name, static_cast<int>(rules_.size()));
        if (added) rules_.push_back(TRule{name, {}, 0});
        return it->second;
    };
    while (std::getline(in, line)) {
        // Only the first colon splits the line, and what stands left of it is taken as the name
        // without trimming. Lines with no colon, such as the empty one that opens the raw string,
        // are skipped.
        const auto colon = line.find(':');
        if (line.empty() || colon == std::string::npos) continue;
        // Several lines may give the same rule; their alternatives are appended and numbered on,
        // so the SAVEPOINT line of cmd starts at 4 after the four alternatives of the line above.
        // The reference stays valid because rules_ grows only in ruleIndex, which is not called
        // again for this line.
        TRule& rule = rules_[ruleIndex(line.substr(0, colon))];
        std::string rest = line.substr(colon + 1);
        // Alternatives are separated by a "|" standing alone (the operator is '|').
        std::vector<std::string> symbols;
        // Closes one alternative. A bare "-" stands for nothing and is dropped, and a star
        // followed by a digit sets the weight: "- *6" becomes an alternative without symbols and
        // with weight 6. The operators '-' and '*' are written in quotes, so neither test catches
        // them.
        auto finish = [&] {
            TAlternative alt;
            for (const std::string& s : symbols) {
                if (s == "-") continue;
                if (s.size() > 1 && s[0] == '*' && std::isdigit(static_cast<unsigned char>(s[1])))
                    alt.weight = std::stoi(s.substr(1));
                else
                    alt.symbols.push_back(s);
            }
            rule.alternatives.push_back(std::move(alt));
            symbols.clear();
        };
        for (const std::string& w : words(rest)) {
            if (w == "|")
                finish();
            else
                symbols.push_back(w);
        }
        // No "|" follows the last alternative of a line, so it has to be closed here.
        finish();
    }
    // The first letter tells rules from terminals: rules begin in lower case, while keywords, @
    // terminals and quoted operators don't. The schema name main is the one literal in lower case,
    // so each place that looks up a rule has to except it, here and in expand.
    auto isRule = [](const std::string& s) {
        return !s.empty() && std::islower(static_cast<unsigned char>(s[0]));
    };
    // Must run before the lookups by index[s] below. For an unknown name the map would quietly add
    // an entry with the value 0, and a misspelt rule would then stand for the first rule of the
    // grammar.
    for (const TRule& r : rules_)
        for (const TAlternative& a : r.alternatives)
            for (const std::string& s : a.symbols)
                if (isRule(s) && !index.count(s) && s != "main")
                    throw std::runtime_error("the grammar uses the rule " + s + " but never gives it");
    // Heights: the least depth at which each rule can end (a fixed point).
    for (TRule& r : rules_)
        r.height = INT_MAX;
    // INT_MAX means that no way to end is known yet. Each pass can only lower the height of a
    // rule, so the loop stops, and the last pass changes nothing, which leaves the heights of all
    // alternatives in step with the final heights of their rules.
    for (bool changed = true; changed;) {
        changed = false;
        for (TRule& r : rules_)
            for (TAlternative& a : r.alternatives) {
                // An alternative of terminals alone, or of nothing, has height 0. Otherwise it is
                // one more than its highest rule: term has height 0, so constexpr gets 1 through
                // its first alternative, while '(' constexpr ')' gets 2.
                int h = 0;
                for (const std::string& s : a.symbols) {
                    if (!isRule(s) || s == "main") continue;
                    const int sub = rules_[index[s]].height;
                    // The test keeps INT_MAX from overflowing in sub + 1. Once h is INT_MAX, a
                    // later symbol can't bring it down again, so one unfinished rule holds back
                    // the whole alternative.
                    h = sub == INT_MAX ? INT_MAX : std::max(h, sub + 1);
                }
                a.height = h;
                if (h < r.height) {
                    r.height = h;
                    changed = true;
                }
            }
    }
    // A rule left at INT_MAX has no alternative free of rules that can't end, so expanding it
    // would recurse for ever. It is refused here even if the start rule doesn't lead to it.
    for (const TRule& r : rules_)
        if (r.height == INT_MAX) throw std::runtime_error("the rule " + r.name + " can never end");
    // Throws std::out_of_range when the text gives no rule of that name.
    start_ = index.at(start);
    // Shortest ways from the start rule (breadth first).
    paths_.assign(rules_.size(), {});
    // Rules are marked when they are queued, so the first path found is kept, and breadth first
    // that is one with the fewest steps. The start rule has an empty path, and so has a rule that
    // is not reached at all.
    std::vector<bool> seen(rules_.size(), false);
    seen[start_] = true;
    std::deque<int> queue{start_};
    while (!queue.empty()) {
        const int r = queue.front();
        queue.pop_front();
        for (int a = 0; a < static_cast<int>(rules_[r].alternatives.size()); ++a) {
            const auto& symbols = rules_[r].alternatives[a].symbols;
            for (int i = 0; i < static_cast<int>(symbols.size()); ++i) {
                if (!isRule(symbols[i]) || symbols[i] == "main") continue;
                const int next = index[symbols[i]];
                if (seen[next]) continue;
                seen[next] = true;
                paths_[next] = paths_[r];
                // A step names the rule to expand, the alternative to take and the symbol in it to
                // go on with. The way to create_table_args is {input, 0, 0} and then {cmd, 7, 1}:
                // the eighth alternative of cmd, second symbol.
                paths_[next].push_back({r, a, i});
                queue.push_back(next);
            }
        }
    }
}

// The grammar is built on the first call and shared from then on, so any error in its text shows
// as an exception from that call. The reference stays good until the program ends.
const TGrammar& TGrammar::Engine() {
    static const TGrammar grammar(kEngineGrammar, "input");
    return grammar;
}

// Rules are numbered in the order in which the text first gives them. The result -1 means there is
// no such rule, which expand takes as the sign of a terminal.
int TGrammar::find(const std::string& name) const {
    for (int i = 0; i < static_cast<int>(rules_.size()); ++i)
        if (rules_[i].name == name) return i;
    return -1;
}

// The number counts alternatives across all lines of the rule, as forced does, and weights are
// left out. The second alternative of savepoint_opt reads "savepoint_opt#1: -". Both arguments
// must be valid indices, as nothing is checked.
std::string TGrammar::describe(int rule, int alternative) const {
    std::string out = rules_[rule].name + "#" + std::to_string(alternative) + ":";
    const auto& symbols = rules_[rule].alternatives[alternative].symbols;
    if (symbols.empty()) out += " -";
    for (const std::string& s : symbols)
        out += " " + s;
    return out;
}

// Looks up once the rules that expand treats specially. In a grammar without them the index is -1,
// which equals no rule, so the special treatment simply does not happen.
TGenerator::TGenerator(const TGrammar& grammar, std::uint64_t seed, int depth)
    : grammar_(grammar), rng_(seed), depth_(depth) {
    statementRule_ = grammar_.find("cmd");
    triggerBodyRule_ = grammar_.find("trigger_cmd_list");
    attachExprRule_ = grammar_.find("attachexpr");
}

// True in about percent of 100 calls, never for 0 and always for 100. Each call takes a number
// from rng_, so adding or moving one changes all later output for the same seed.
bool TGenerator::chance(int percent) {
    return static_cast<int>(rng_() % 100) < percent;
}

// The list must not be empty, as its size is the divisor.
std::string TGenerator::pick(const std::vector<std::string>& list) {
    return list[rng_() % list.size()];
}

// Looks at the direct symbols only. Queries further down are caught because expand asks again for
// every rule it enters.
bool TGenerator::holdsQuery(const TAlternative& alternative) {
    const auto& symbols = alternative.symbols;
    return std::find(symbols.begin(), symbols.end(), "select") != symbols.end();
}

// Each entry holds the opening and the closing character, since those differ for brackets.
std::string TGenerator::anyQuotes(const std::string& name) {
    static const char* const quotes[] = {"\"\"", "``", "[]"};
    const char* q = quotes[rng_() % std::size(quotes)];
    return q[0] + name + q[1];
}

// Changes ASCII letters only, whose two cases lie 32 apart, so bytes of other characters pass
// unharmed whatever the locale.
std::string TGenerator::upper(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return name;
}

// Draws an alternative by weight. From depth_ on, only those as low as the rule itself take part,
// and the rules inside them are each at least one lower, so the height falls with every level and
// the recursion ends.
int TGenerator::choose(const TRule& rule, int depth) {
    // Deep down, only the alternatives that end soonest.
    const bool shallow = depth < depth_;
    int total = 0;
    for (const TAlternative& a : rule.alternatives)
        if (shallow || a.height == rule.height) total += a.weight;
    // At least one alternative has the height of its rule, so with positive weights the total
    // can't be 0. For weights 3 and 1 the total is 4: draws 0 to 2 take the first, and 3 becomes 0
    // after the subtraction and takes the second. The second loop must skip exactly what the first
    // one left out.
    int n = static_cast<int>(rng_() % total);
    for (int i = 0; i < static_cast<int>(rule.alternatives.size()); ++i) {
        const TAlternative& a = rule.alternatives[i];
        if (!shallow && a.height != rule.height) continue;
        if (n < a.weight) return i;
        n -= a.weight;
    }
    return 0;
}

// Draws until the name is new to the given set: a bare keyword, a quoted name with a blank and a
// bracketed name in one of eight cases each, else the prefix with a number from 0 to 19. Callers
// pass separate sets for columns, tables and the like, and WITH names, so one name may serve in
// several of these roles.
std::string TGenerator::fresh(const char* prefix, std::set<std::string>& used) {
    for (;;) {
        std::string n;
        switch (rng_() % 8) {
        case 0:
            n = pick(NameKeywords());
            break;
        case 1:
            n = std::string("\"") + prefix + " x\"";
            break;
        case 2:
            n = std::string("[") + prefix + "_" + std::to_string(rng_() % 9) + "]";
            break;
        default:
            n = std::string(prefix) + std::to_string(rng_() % 20);
            break;
        }
        // Compared in lower case because SQL names ignore the case of letters; the name itself is
        // returned as drawn. The quotes are part of the key.
        std::string key = n;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        if (used.insert(key).second) return n;
    }
}

// Mixes names that the schema has, bare and in three kinds of quotes, with x and _y1, which it
// lacks, so that expressions meet names that resolve and names that don't.
std::string TGenerator::name() {
    static const std::vector<std::string> plain = {"a", "b",     "c",   "d",   "t1", "t2",
                                                   "x", "\"a\"", "[b]", "`c`", "_y1"};
    return pick(plain);
}

// Writes the tokens for one symbol that is not a rule. Names beginning with @ are drawn from lists
// or from the state of the statement, quoted operators lose their quotes, and anything else is
// written as it stands.
void TGenerator::terminal(const std::string& s, std::vector<std::string>& out) {
    static const std::vector<std::string> joinKeywords = {"NATURAL", "LEFT", "OUTER", "INNER", "CROSS"};
    static const std::vector<std::string> tables = {"t1", "t2", "kw", "\"t1\"", "[t2]"};
    static const std::vector<std::string> functions = {
        "abs",    "coalesce", "count",  "max",   "min",          "length",  "substr", "random",
        "printf", "upper",    "ifnull", "total", "group_concat", "replace", "like",   "glob"};
    static const std::vector<std::string> collations = {"nocase", "binary", "rtrim", "NOCASE", "\"binary\""};
    static const std::vector<std::string> typeWords = {
        "INTEGER", "TEXT",      "REAL",     "BLOB", "NUMERIC", "VARCHAR",     "INT",
        "DOUBLE",  "PRECISION", "UNSIGNED", "BIG",  "KEY",     "\"my type\"", "NULLS"};
    static const std::vector<std::string> anyTokens = {"a", "b",        "text",   "1",       "'x'",
                                                       "=", "tokenize", "porter", "+",       "-",
                                                       ".", "prefix",   "\"2\"",  "PRIMARY", "KEY"};
    if (s == "@name") {
        out.push_back(name());
    } else if (s == "@kwname") {
        out.push_back(chance(4) ? pick(ReservedKeywords()) : pick(NameKeywords()));
    } else if (s == "@joinkw") {
        out.push_back(pick(joinKeywords));
    } else if (s == "@table") {
        out.push_back(pick(tables));
    } else if (s == "@view") {
        out.push_back("v1");
    } else if (s == "@index") {
        out.push_back(chance(50) ? "i1" : "i2");
    } else if (s == "@col") {
        out.push_back(pick({"a", "b", "c"}));
    } else if (s == "@newname") {
        out.push_back(fresh("n", names_));
    } else if (s == "@newcol") {
        // A column is declared now and then in quotes, and named in others
        // or in another letter case, as the engine takes it (keys in double
        // quotes must find it).
        std::string c = fresh("c", columns_);
        // The name is recorded without the quotes that the next line may add, so that @ownedcol
        // can choose its own: c4 may be declared as [c4] and used in a key as "C4". The vector is
        // kept beside the set because a random pick needs an index.
        columnOrder_.push_back(c);
        out.push_back(chance(15) ? anyQuotes(c) : c);
    } else if (s == "@ownedcol") {
        // Draws from the columns declared so far in this statement, so the column list has to be
        // expanded before the keys. The fallback also keeps the size of an empty list from being
        // the divisor.
        const std::string c = columnOrder_.empty() ? "a" : columnOrder_[rng_() % columnOrder_.size()];
        out.push_back(chance(15) ? anyQuotes(chance(50) ? upper(c) : c) : c);
    } else if (s == "@newcte") {
        out.push_back(fresh("w", ctes_));
    } else if (s == "@primarykey") {
        // The first use in a statement writes PRIMARY KEY and later ones UNIQUE, because a table
        // with a second primary key is refused. The flag holds for the whole statement until
        // forced clears it.
        if (primaryKey_) {
            out.push_back("UNIQUE");
        } else {
            primaryKey_ = true;
            out.push_back("PRIMARY");
            out.push_back("KEY");
        }
    } else if (s == "@int") {
        // The values include a hexadecimal number and the largest signed 64-bit integer, which
        // overflows when 1 is added.
        static const std::vector<std::string> ints = {"0", "1", "2", "42", "0x1F", "9223372036854775807",
                                                      "10"};
        out.push_back(pick(ints));
    } else if (s == "@float") {
        static const std::vector<std::string> floats = {"1.5", ".5", "1e3", "2.", "1.0E-2"};
        out.push_back(pick(floats));
    } else if (s == "@str") {
        // Some strings hold what would end a statement or open a comment outside quotes, one holds
        // a doubled quote and one holds characters beyond ASCII.
        static const std::vector<std::string> strs = {"'x'", "''", "'it''s'", "'a;b'", "'--'", "'日本'"};
        out.push_back(pick(strs));
    } else if (s == "@blob") {
        out.push_back(chance(50) ? "x'0A'" : "X''");
    } else if (s == "@var") {
        // Each variable is a single token, even $t::u(1) with its colons and parentheses, so Join
        // puts no blank inside it.
        static const std::vector<std::string> vars = {"?",  "?1",  "?2", ":p",      "@q",
                                                      "$r", ":p1", "#v", "$t::u(1)"};
        out.push_back(pick(vars));
    } else if (s == "@func") {
        // A function's name is an identifier in any of its quotes: "abs",
        // `abs` and [abs] name the function as abs does, and a quoted keyword
        // is a name too. A name in single quotes is a string, which names
        // none, so those calls are refused.
        static const char* const quotes[] = {"\"\"", "\"\"", "``", "[]", "''"};
        // Of the 16 draws, 0 and 1 give double quotes, 2 backticks and 3 brackets. Draw 4 gives
        // single quotes in a quarter of its cases and otherwise a bare name, as do 5 to 15. So
        // single quotes come about once in 64 calls.
        const std::size_t quote = rng_() % 16;
        if (quote >= std::size(quotes) || (quote == 4 && !chance(25))) {
            out.push_back(chance(8) ? pick(NameKeywords()) : pick(functions));
        } else {
            const std::string f = chance(8) ? pick(ReservedKeywords()) : pick(functions);
            out.push_back(quotes[quote][0] + f + quotes[quote][1]);
        }
    } else if (s == "@likekw") {
        // The operators that are also names: where an alias may stand after
        // an expression the engine reads them as the operator.
        static const std::vector<std::string> operators = {"LIKE", "GLOB", "REGEXP", "MATCH", "like", "Glob"};
        out.push_back(pick(operators));
    } else if (s == "@coll") {
        out.push_back(chance(4) ? "INDEXED" : pick(collations));
    } else if (s == "@typeword") {
        out.push_back(chance(10) ? pick(NameKeywords()) : pick(typeWords));
    } else if (s == "@raise") {
        // The engine crashes on some RAISE outside a trigger (an UPDATE that
        // assigns a row value from one, with another in its WHERE clause):
        // out there it is only ever refused, so a function call stands in.
        out.push_back(triggerBody_ > 0 ? "RAISE" : "coalesce");
    } else if (s == "@any") {
        out.push_back(pick(anyTokens));
    } else if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') {
        // Strips the quotes of the grammar text: '<<' is written as << and '"zz"' as "zz", which
        // keeps its double quotes.
        out.push_back(s.substr(1, s.size() - 2));
    } else {
        out.push_back(s);
    }
}

// Runs in one of three ways. Before the end of the path it takes the alternative the step names;
// at its end it has reached the target rule and takes forcedAlternative; without a path it draws.
// For create_table_args, input and cmd follow their steps, create_table is drawn at random, and
// the target takes the forced alternative.
void TGenerator::expand(int rule, int depth, std::size_t pathStep, const std::vector<TGrammar::TStep>* path,
                        int forcedAlternative, std::vector<std::string>& out) {
    const TRule& r = grammar_.rules()[rule];
    int alt;
    // Equals no position in an alternative, so unless a step sets it, no symbol continues the
    // path.
    std::size_t pathSymbol = SIZE_MAX;
    if (path && pathStep < path->size()) {
        alt = (*path)[pathStep].alternative;
        pathSymbol = static_cast<std::size_t>((*path)[pathStep].symbol);
    } else if (path && pathStep == path->size()) {
        alt = forcedAlternative;
    } else {
        alt = choose(r, depth);
        // The engine crashes on a query of several columns compared in
        // ATTACH, DETACH or KEY (ATTACH 1 AS (SELECT * FROM t2) < 1): no query
        // is written there.
        for (int tries = 0; attachExpr_ > 0 && tries < 16 && holdsQuery(r.alternatives[alt]); ++tries)
            alt = choose(r, depth);
        if (attachExpr_ > 0 && holdsQuery(r.alternatives[alt])) alt = 0;
    }
    // Keeps the first alternative taken for cmd in this statement, from which forced makes the
    // kind.
    if (rule == statementRule_ && kindAlternative_ < 0) kindAlternative_ = alt;
    const bool body = rule == triggerBodyRule_;
    // A counter and not a flag, because trigger_cmd_list contains itself: when the inner list is
    // done, the outer one is still inside the body, and RAISE must stay allowed there.
    triggerBody_ += body ? 1 : 0;
    const bool attach = rule == attachExprRule_;
    attachExpr_ += attach ? 1 : 0;
    const auto& symbols = r.alternatives[alt].symbols;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const std::string& s = symbols[i];
        // The constructor has checked that each such name is a rule, so here -1 comes from
        // terminals and from main.
        const int sub = std::islower(static_cast<unsigned char>(s[0])) && s != "main" ? grammar_.find(s) : -1;
        if (sub < 0) {
            terminal(s, out);
        } else if (i == pathSymbol) {
            expand(sub, depth + 1, pathStep + 1, path, forcedAlternative, out);
        } else {
            // Symbols beside the path are expanded freely, without path or forced alternative.
            // They still get the true depth, so those far down come out short.
            expand(sub, depth + 1, SIZE_MAX, nullptr, -1, out);
        }
    }
    triggerBody_ -= body ? 1 : 0;
    attachExpr_ -= attach ? 1 : 0;
}

// A negative rule makes forced draw everything from the start rule.
TGenerated TGenerator::random() {
    return forced(-1, -1);
}

// Writes one statement that uses the given alternative of the given rule, reached by the shortest
// path. A negative or unreachable rule gives a random statement instead of an error. The
// alternative is used as an index unchecked, so it must exist in the rule.
TGenerated TGenerator::forced(int rule, int alternative) {
    // All of this belongs to one statement. Left over from the last one, it would make @ownedcol
    // name columns of another table and turn the first PRIMARY KEY into UNIQUE. The random numbers
    // are not reset, so repeated calls go on to new statements.
    columns_.clear();
    ctes_.clear();
    names_.clear();
    columnOrder_.clear();
    primaryKey_ = false;
    kindAlternative_ = -1;
    triggerBody_ = 0;
    attachExpr_ = 0;
    TGenerated g;
    if (rule < 0 || !grammar_.reachable(rule)) {
        expand(grammar_.start(), 0, SIZE_MAX, nullptr, -1, g.tokens);
    } else if (rule == grammar_.start()) {
        // With an empty path, step 0 is already its end, so the start rule itself takes the forced
        // alternative. A null pointer would mean a free draw.
        static const std::vector<TGrammar::TStep> none;
        expand(rule, 0, 0, &none, alternative, g.tokens);
    } else {
        expand(grammar_.start(), 0, 0, &grammar_.pathTo(rule), alternative, g.tokens);
    }
    // Now and then a comment or a line break between two tokens.
    if (g.tokens.size() > 2 && chance(5)) {
        static const std::vector<std::string> gaps = {"/* ; */", "-- x;\n", "\n", "/**/"};
        // The place runs from 1 to size - 1, so with 5 tokens it is 1 to 4: a gap stands neither
        // first nor last. It becomes a token of its own in g.tokens. The line comment carries its
        // own line break, or it would swallow the tokens after it.
        g.tokens.insert(g.tokens.begin() + static_cast<long>(1 + rng_() % (g.tokens.size() - 1)), pick(gaps));
    }
    // The kind is made from up to three symbols of the grammar, not from the words written: a
    // dropped table gives "DROP TABLE ifexists" and a query "select". EXPLAIN before the command
    // does not show in it, and without a rule cmd it is left as it was.
    if (kindAlternative_ >= 0) {
        const auto& symbols = grammar_.rules()[statementRule_].alternatives[kindAlternative_].symbols;
        for (std::size_t i = 0; i < symbols.size() && i < 3; ++i)
            g.kind += (i ? " " : "") + symbols[i];
    }
    return g;
}

} // namespace sqldiff
