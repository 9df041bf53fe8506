// Random and mutated expressions through the SQL parser's rules, random and
// mutated queries through the query rule, and random and mutated scripts of
// statements through the script rule: no crash, no
// hang, and every outcome is either a tree or a counted error; a script
// always yields a tree and never more hints than errors. Run under the
// sanitizers.
//
//   fuzz_parser [seconds] [seed]    default: a short run for CI (2 seconds)
//
// Exit code 0 when every input was handled; 1 when one parse took longer than
// ten seconds (the input is printed) or a parse gave neither tree nor error.
#include "parser/sqlparse.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace sqlparse;

namespace {

// randomWords strings these together blindly and mutate drops single ones into a text, so the
// result need not be valid SQL: one entry is a string without its closing quote. The line comment
// carries its own newline; without it, it would swallow the words that follow it on the line.
const char* const kWords[] = {
    "a", "t.c", "s.t.c", "1", "1.5e3", "'x'", "x'00'", "NULL", "?", ":p", "@v", "$w", "f", "count", "CAST",
    "RAISE", "IGNORE", "ABORT", "LIKE", "GLOB", "REGEXP", "MATCH", "NOT", "BETWEEN", "AND", "OR", "IN", "IS",
    "ISNULL", "NOTNULL", "COLLATE", "NOCASE", "CASE", "WHEN", "THEN", "ELSE", "END", "EXISTS", "SELECT",
    "DISTINCT", "ALL", "AS", "INTEGER", "VARCHAR", "ESCAPE", "LEFT", "key", "current_time", "(", ")", ",",
    ".", "*", "+", "-", "~", "||", "|", "&", "<<", ">>", "<", "<=", ">", ">=", "=", "==", "!=", "<>", "/",
    "%", ";", "ON", "DELETE", "SET", "DEFAULT", "CASCADE", "NO", "ACTION", "WHERE", "LIMIT", "OFFSET",
    "ORDER", "BY", "ASC", "GROUP", "[b c]", "\"q\"", "`r`", "#", "'open", "/* c */", "-- c\n", "\n",
    // statement words
    "CREATE", "TABLE", "TEMP", "VIEW", "TRIGGER", "INDEX", "UNIQUE", "VIRTUAL", "USING", "IF", "INSERT",
    "INTO", "VALUES", "REPLACE", "UPDATE", "FROM", "PRAGMA", "DROP", "ALTER", "ADD", "COLUMN", "RENAME", "TO",
    "WITHOUT", "ROWID", "EXPLAIN", "QUERY", "PLAN", "ATTACH", "DETACH", "DATABASE", "VACUUM", "REINDEX",
    "ANALYZE", "BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE", "TRANSACTION", "WITH", "RECURSIVE",
    "BEFORE", "AFTER", "INSTEAD", "OF", "FOR", "EACH", "ROW", "PRIMARY", "AUTOINCREMENT", "CONSTRAINT",
    "CHECK", "REFERENCES", "FOREIGN", "DEFERRABLE", "INITIALLY", "DEFERRED", "CONFLICT",
    // query words
    "JOIN", "NATURAL", "INNER", "CROSS", "OUTER", "INDEXED", "UNION", "EXCEPT", "INTERSECT", "HAVING", "t.*"};

// The pieces one after the other (appending, not operator+ on a literal).
std::string join(std::initializer_list<std::string> pieces) {
    // A braced list is evaluated left to right, so random draws made inside the pieces happen in
    // the order they are written. The pieces are copies, which lets a caller assign the result to
    // a string that is itself one of them.
    std::string out;
    for (const auto& p : pieces)
        out.append(p);
    return out;
}

// Builds an expression by recursion: each level picks one of twelve shapes and fills its operands
// with depth - 1, and depth 0 gives a plain atom, which ends the recursion. A shape has at most
// two random operands, so depth 5 yields at most 32 of them. Operands are not put in parentheses,
// so how "a + 1 COLLATE NOCASE" groups is left to the parser.
std::string randomExpr(std::mt19937& rng, int depth) {
    static const char* atoms[] = {"a", "t.c", "1", "2.5", "'s'", "NULL", "x'ab'", "?1", "current_date"};
    if (depth <= 0) return atoms[rng() % std::size(atoms)];
    auto sub = [&] { return randomExpr(rng, depth - 1); };
    switch (rng() % 12) {
    case 0:
        return join({sub(), " + ", sub()});
    case 1:
        return join({"(", sub(), ")"});
    case 2:
        return join({"f(", sub(), ", ", sub(), ")"});
    case 3:
        return join({"CAST(", sub(), " AS VARCHAR(10))"});
    case 4:
        return join({"CASE WHEN ", sub(), " THEN ", sub(), " ELSE 0 END"});
    case 5:
        return join({sub(), " NOT BETWEEN 1 AND ", sub()});
    case 6:
        return join({sub(), " NOT LIKE ", sub(), " ESCAPE '!'"});
    case 7:
        return join({sub(), " IN (", sub(), ", 2)"});
    case 8:
        return join({"- ", sub(), " IS NOT NULL"});
    case 9:
        return join({sub(), " COLLATE NOCASE"});
    case 10:
        return join({"RAISE(ABORT, ", sub(), ")"});
    default:
        return atoms[rng() % std::size(atoms)];
    }
}

// A query of random shape; its expressions may hold queries again.
std::string randomSelect(std::mt19937& rng, int depth) {
    static const char* tables[] = {"t", "main.t", "[b c]", "f(1, 2)", "t INDEXED BY i", "t NOT INDEXED"};
    auto e = [&] { return randomExpr(rng, static_cast<int>(rng() % 3)); };
    // A table source is a nested query, a parenthesised join or a plain table with or without an
    // alias. The depth test comes first, so at depth 0 no nested query is built and the recursion
    // ends.
    auto source = [&]() -> std::string {
        if (depth > 0 && rng() % 4 == 0) return join({"(", randomSelect(rng, depth - 1), ") AS s"});
        if (rng() % 6 == 0) return join({"(", tables[rng() % std::size(tables)], " JOIN u)"});
        return join({tables[rng() % std::size(tables)], rng() % 2 ? " x" : ""});
    };
    static const char* joins[] = {", ", " JOIN ", " LEFT JOIN ", " LEFT OUTER JOIN ",
                                  " NATURAL LEFT OUTER JOIN "};
    // One query in eight is a VALUES row. The bare "SELECT " doubles as the mark for the other
    // kind: the test below lets only that kind take columns, FROM, WHERE and the later clauses,
    // while a compound or a WITH can still be added to both.
    std::string s = rng() % 8 == 0 ? join({"VALUES (", e(), ", ", e(), ")"}) : "SELECT ";
    if (s == "SELECT ") {
        if (rng() % 3 == 0) s += "DISTINCT ";
        s += rng() % 4 == 0 ? "*" : join({e(), rng() % 2 ? " AS c" : "", ", t.*"});
        if (depth > 0 && rng() % 3 == 0) s += join({", (", randomSelect(rng, depth - 1), ")"});
        // Three queries in four get a FROM with up to two joins. WHERE, GROUP BY and ORDER BY are
        // drawn independently of it, so a query may filter without having any source.
        if (rng() % 4) {
            s += join({" FROM ", source()});
            for (int i = static_cast<int>(rng() % 3); i > 0; --i)
                s += join({joins[rng() % std::size(joins)], source(),
                           rng() % 2 ? join({" ON ", e()}) : " USING (a, b)"});
        }
        if (rng() % 2) s += join({" WHERE ", e()});
        if (rng() % 4 == 0) s += join({" GROUP BY ", e(), " HAVING ", e()});
        if (rng() % 3 == 0) s += join({" ORDER BY ", e(), " DESC LIMIT 1 OFFSET 2"});
    }
    // The second arm is appended to the finished text, so it can follow an ORDER BY and LIMIT of
    // the first. Such a text may be refused; a counted error is as good an outcome as a tree.
    if (depth > 0 && rng() % 4 == 0)
        s += join({rng() % 2 ? " UNION ALL " : " EXCEPT ", randomSelect(rng, depth - 1)});
    // The WITH clause goes in front of everything built so far, a compound included. The old s is
    // copied into the list before the result replaces it.
    if (depth > 0 && rng() % 6 == 0)
        s = join(
            {"WITH RECURSIVE w", rng() % 2 ? "(a)" : "", " AS (", randomSelect(rng, depth - 1), ") ", s});
    return s;
}

// Applies one to four edits, each working on the outcome of the one before: insert a word, erase a
// few characters, insert one character or repeat a stretch. The result may be empty, when the
// erasures use up a short text.
std::string mutate(const std::string& text, std::mt19937& rng) {
    std::string s = text;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < edits; ++i) {
        // The position may equal the length, which means inserting at the end; hence the + 1. An
        // empty text allows only position 0.
        const std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        std::string piece;
        switch (rng() % 4) {
        case 0:
            piece = ' ';
            piece += kWords[rng() % std::size(kWords)];
            piece += ' ';
            break;
        case 1:
            // Erases one to five characters, fewer near the end. At the end position it steps back
            // by one, since erasing there would remove nothing. The continue skips the insertion
            // below.
            if (!s.empty()) s.erase(at == s.size() ? at - 1 : at, 1 + rng() % 5);
            continue;
        case 2:
            // Staying below 128 keeps the text plain ASCII, so it remains valid UTF-8 for the
            // conversion in main; control characters are included.
            piece = static_cast<char>(rng() % 128);
            break;
        default:
            // Repeats up to a quarter of the text plus one character in place. With "abcdefgh" and
            // position 2 the piece is "cde" (8 / 4 + 1 = 3), giving "abcdecdefgh". At the end
            // position the piece stays empty and the edit changes nothing.
            if (at < s.size()) piece = s.substr(at, s.size() / 4 + 1);
        }
        s = join({s.substr(0, at), piece, s.substr(at)});
    }
    return s;
}

// Joins 1 to 20 words, each followed by a blank so that neighbours such as "a" and "1" do not run
// together into one token.
std::string randomWords(std::mt19937& rng) {
    std::string s;
    const int n = 1 + static_cast<int>(rng() % 20);
    for (int i = 0; i < n; ++i) {
        s += kWords[rng() % std::size(kWords)];
        s += ' ';
    }
    return s;
}

// One statement of a script, its parts random.
std::string randomStatement(std::mt19937& rng) {
    // The names cover the different ways to write one: bare, quoted, bracketed, qualified with a
    // schema, as a string, and words that are also keywords. They go into every name position,
    // whether or not the grammar takes that form there.
    static const char* names[] = {"t", "\"q x\"", "[b c]", "key", "end", "main.t", "'s'", "temp"};
    auto n = [&] { return std::string(names[rng() % std::size(names)]); };
    auto e = [&] { return randomExpr(rng, static_cast<int>(rng() % 3)); };
    // Twenty-four equally likely draws. Two of them give a plain query, and two more wrap one in
    // an INSERT or a view; a new statement needs its own case number and a larger modulus, or it
    // is not drawn.
    switch (rng() % 24) {
    case 20:
    case 21:
        return randomSelect(rng, static_cast<int>(rng() % 4));
    case 22:
        return join({"INSERT INTO ", n(), " ", randomSelect(rng, 2)});
    case 23:
        return join({"CREATE VIEW ", n(), " AS ", randomSelect(rng, 2)});
    case 0:
        return join({"CREATE TABLE IF NOT EXISTS ", n(), " (", n(), " INTEGER PRIMARY KEY AUTOINCREMENT, ",
                     n(), " TEXT NOT NULL DEFAULT 'x' COLLATE NOCASE, ", n(), " CHECK (", e(), "), UNIQUE (",
                     n(), ") ON CONFLICT IGNORE)"});
    case 1:
        return join({"CREATE TEMP TABLE ", n(), " (", n(), " REFERENCES ", n(), " (", n(),
                     ") ON DELETE CASCADE NOT DEFERRABLE INITIALLY IMMEDIATE, FOREIGN KEY (", n(),
                     ") REFERENCES ", n(), " MATCH FULL DEFERRABLE) WITHOUT ROWID"});
    case 2:
        return join({"CREATE TABLE ", n(), " (", n(), " DEFAULT -1, ", n(), " DEFAULT (", e(), "), ", n(),
                     " DEFAULT CURRENT_TIMESTAMP)"});
    case 3:
        return join({"INSERT OR REPLACE INTO ", n(), " (", n(), ", ", n(), ") DEFAULT VALUES"});
    case 4:
        return join(
            {"UPDATE OR IGNORE ", n(), " INDEXED BY ", n(), " SET ", n(), " = ", e(), " WHERE ", e()});
    case 5:
        return join({"DELETE FROM ", n(), " NOT INDEXED WHERE ", e()});
    case 6:
        return join({"PRAGMA ", n(), " = ", rng() % 2 ? "-1" : "ON"});
    case 7:
        return join({"PRAGMA ", n(), "(", n(), ")"});
    case 8:
        return join({"DROP ", rng() % 2 ? "TABLE" : "INDEX", " IF EXISTS ", n()});
    case 9:
        return join(
            {"ALTER TABLE ", n(), rng() % 2 ? " ADD COLUMN " : " ADD ", n(), " VARCHAR(10) NOT NULL"});
    case 10:
        return join({"ALTER TABLE ", n(), " RENAME TO ", n()});
    case 11:
        return join({"ATTACH DATABASE ", e(), " AS ", e(), " KEY ", e()});
    case 12:
        return join({"DETACH ", e()});
    case 13:
        return join({"CREATE UNIQUE INDEX IF NOT EXISTS ", n(), " ON ", n(), " (", n(),
                     " COLLATE NOCASE DESC, ", n(), ") WHERE ", e()});
    // The body holds semicolons of its own, so the script rule has to tell them from the one that
    // ends the whole statement.
    case 14:
        return join({"CREATE TRIGGER ", n(), " BEFORE UPDATE OF ", n(), " ON ", n(), " FOR EACH ROW WHEN ",
                     e(), " BEGIN UPDATE ", n(), " SET ", n(), " = RAISE(ABORT, 'no'); DELETE FROM ", n(),
                     "; END"});
    case 15:
        return join({"CREATE VIRTUAL TABLE ", n(), " USING fts4(", n(), ", ", n(), ", tokenize=porter)"});
    case 16:
        return join({"BEGIN IMMEDIATE TRANSACTION ", n()});
    case 17:
        return join({"ROLLBACK TO SAVEPOINT ", n()});
    case 18:
        return join({"EXPLAIN QUERY PLAN REINDEX ", n()});
    default:
        return join({"VACUUM ", n()});
    }
}

// One to six statements, each closed by a semicolon, the last one too.
std::string randomScript(std::mt19937& rng) {
    std::string s;
    const int n = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i)
        s += randomStatement(rng) + (rng() % 2 ? ";\n" : "; ");
    return s;
}

// Rules for the inputs that are neither scripts nor whole queries. One is drawn at random without
// regard to the text, so an expression often meets a rule that does not fit it, such as the one
// for LIMIT.
const TSqlParse::Rule kRules[] = {
    &TSqliteParser::expr_opt,  &TSqliteParser::exprlist, &TSqliteParser::typetoken,
    &TSqliteParser::refargs,   &TSqliteParser::setlist,  &TSqliteParser::orderby_opt,
    &TSqliteParser::limit_opt, &TSqliteParser::nmnum,    &TSqliteParser::select_stmt};

} // namespace

int main(int argc, char** argv) {
    // An argument that is not a number reads as 0, and the loop below then handles no input at
    // all.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    // The default seed is fixed, so runs without arguments draw from the same random sequence; how
    // far they get depends on the machine's speed.
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 20261217u;
    std::mt19937 rng(seed);
    const auto start = std::chrono::steady_clock::now();
    long runs = 0, failures = 0;
    // The clock is read only between inputs, so the last parse may run past the limit.
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
        std::string text;
        const unsigned kind = rng() % 8;
        switch (kind) {
        case 0:
            text = randomExpr(rng, static_cast<int>(rng() % 6));
            break;
        case 1:
            text = mutate(randomExpr(rng, static_cast<int>(rng() % 5)), rng);
            break;
        case 2:
            text = randomWords(rng);
            break;
        case 3:
            text = randomScript(rng);
            break;
        case 4:
            text = mutate(randomScript(rng), rng);
            break;
        case 6:
            text = randomSelect(rng, static_cast<int>(rng() % 5));
            break;
        case 7:
            text = mutate(randomSelect(rng, static_cast<int>(rng() % 4)), rng);
            break;
        default:
            text = join({randomWords(rng), ";", randomWords(rng)});
        }
        // One input in fifty, of any kind, gets 1000 to 2499 opening parentheses in front, which
        // nothing closes.
        if (rng() % 50 == 0)
            text = join({std::string(1000 + rng() % 1500, '('), text}); // past the nesting limit
        // Kind 5, two runs of words around a semicolon, comes from the default branch above and
        // counts as a script too. Kinds 6 and 7 are queries, and kinds 0 to 2 take a random rule.
        // These ranges must follow the switch when a kind is added.
        const bool script = kind >= 3 && kind <= 5;
        const TSqlParse::Rule rule = script      ? &TSqliteParser::sql_script
                                     : kind >= 6 ? &TSqliteParser::select_stmt
                                                 : kRules[rng() % std::size(kRules)];
        // The measured time includes the conversion to UTF-16 and the construction of the parser,
        // not just the rule.
        const auto t0 = std::chrono::steady_clock::now();
        TSqlParse parse(recognizer::Utf8ToUtf16(text));
        auto tree = parse.Run(rule);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
        // Counts inputs with syntax errors for the closing summary. They are an expected outcome
        // and do not affect the exit code.
        if (parse.errorCount() > 0) ++failures;
        // A script must give a tree even when it has errors, and even when mutation emptied it:
        // "VACUUM t; " has ten characters, so two erasures of five leave nothing. An error may
        // come without a hint, but not a hint without an error.
        if (script &&
            (!tree || parse.parser().HintList.size() > static_cast<std::size_t>(parse.errorCount()))) {
            std::printf("fuzz_parser: %s on: %s\n", tree ? "more hints than errors" : "a script without tree",
                        text.c_str());
            return 1;
        }
        if (took > 10.0 || (!tree && parse.errorCount() == 0 && !text.empty())) {
            // An empty tree is right only for a rule that matched nothing and
            // failed; a rule that ran without error always yields one.
            bool emptyInput = true;
            // Only blanks and newlines count as empty here; a text with a tab or a comment does
            // not.
            for (char c : text)
                emptyInput = emptyInput && (c == ' ' || c == '\n');
            // The time limit holds for blank input as well; only the missing tree is excused.
            if (took > 10.0 || !emptyInput) {
                std::printf("fuzz_parser: %s after %.2f s on: %s\n",
                            took > 10.0 ? "slow parse" : "no tree, no error", took, text.c_str());
                return 1;
            }
        }
    }
    // Reached only when no input broke a rule above; the seed is printed so that the run can be
    // started again with it.
    std::printf("fuzz_parser: %ld inputs, %ld with syntax errors, seed %u\n", runs, failures, seed);
    return 0;
}
