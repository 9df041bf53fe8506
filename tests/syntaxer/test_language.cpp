// The engine's language, one row per construct: each row states the engine's
// verdict, which the test checks against the engine itself (sqlite3_prepare_v2
// of libsqlcipher.so.0 on a database that holds the tables the rows name), and
// Syntaxer must agree. For accepted rows the statement kind and the statement
// end are checked too. Syntaxer also gives the verdict of every row of the
// table of SQL constructs that all recognizers share.
#include "support/sqlconstructs.h"
#include "syntaxer_library.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

using namespace syntaxer_test;

namespace {

// The engine, loaded privately as the program loads it.
class Engine {
public:
    Engine() {
        handle_ = dlopen("libsqlcipher.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return;
        open_ = reinterpret_cast<Open>(dlsym(handle_, "sqlite3_open"));
        close_ = reinterpret_cast<Close>(dlsym(handle_, "sqlite3_close"));
        exec_ = reinterpret_cast<Exec>(dlsym(handle_, "sqlite3_exec"));
        prepare_ = reinterpret_cast<Prepare>(dlsym(handle_, "sqlite3_prepare_v2"));
        finalize_ = reinterpret_cast<Finalize>(dlsym(handle_, "sqlite3_finalize"));
        errmsg_ = reinterpret_cast<Errmsg>(dlsym(handle_, "sqlite3_errmsg"));
        if (!open_ || !close_ || !exec_ || !prepare_ || !finalize_ || !errmsg_ ||
            open_(":memory:", &db_) != 0)
            db_ = nullptr;
        else
            exec_(db_,
                  "CREATE TABLE t(a, b, c); CREATE TABLE u(x, y); CREATE INDEX i ON t(a);"
                  "CREATE VIEW v AS SELECT * FROM t;",
                  nullptr, nullptr, nullptr);
    }
    ~Engine() {
        if (db_) close_(db_);
        // The library stays loaded: unloading an engine is never done by the program either.
    }
    bool loaded() const { return db_ != nullptr; }

    // Whether the engine takes every statement of the text; a refusal past
    // the grammar (a name the schema lacks) counts as taken.
    bool accepts(const std::string& text, std::string& message) const {
        const char* tail = text.c_str();
        while (*tail) {
            void* statement = nullptr;
            const char* next = nullptr;
            const int rc = prepare_(db_, tail, -1, &statement, &next);
            if (statement) finalize_(statement);
            if (rc != 0) {
                message = errmsg_(db_);
                return message.find("syntax error") == std::string::npos &&
                       message.find("incomplete input") == std::string::npos &&
                       message.find("unrecognized token") == std::string::npos && !refusedWhileRead(message);
            }
            if (!next || next == tail) break;
            tail = next;
        }
        return true;
    }

private:
    using Open = int (*)(const char*, void**);
    using Close = int (*)(void*);
    using Exec = int (*)(void*, const char*, void*, void*, char**);
    using Prepare = int (*)(void*, const char*, int, void**, const char**);
    using Finalize = int (*)(void*);
    using Errmsg = const char* (*)(void*);

    // What the engine refuses as it reads, whatever the schema holds.
    static bool refusedWhileRead(const std::string& message) {
        for (const char* reason :
             {"a JOIN clause is required before", "unknown or unsupported join type",
              "RIGHT and FULL OUTER JOINs", "clause should come after", "unknown table option",
              "expressions prohibited in PRIMARY KEY", "columns assigned", "variable number must be between",
              "are not allowed on INSERT, UPDATE, and DELETE statements within triggers",
              "clause is not allowed on UPDATE or DELETE statements within triggers",
              "ORDER BY without LIMIT on"})
            if (message.find(reason) != std::string::npos) return true;
        return false;
    }

    void* handle_ = nullptr;
    void* db_ = nullptr;
    Open open_ = nullptr;
    Close close_ = nullptr;
    Exec exec_ = nullptr;
    Prepare prepare_ = nullptr;
    Finalize finalize_ = nullptr;
    Errmsg errmsg_ = nullptr;
};

enum Verdict { Refused, Accepted };

struct Construct {
    const char* name;
    const char* sql;
    Verdict engine;
    int kind = SYNTAXER_KIND_NONE; // for accepted rows: the statement kind
};

const Construct kConstructs[] = {
    // VALUES of several rows, wherever a query stands.
    {"insert-rows", "INSERT INTO t VALUES (1, 2, 3), (4, 5, 6)", Accepted, SYNTAXER_KIND_INSERT},
    {"bare-values-rows", "VALUES (1), (2)", Accepted, SYNTAXER_KIND_SELECT},
    {"cte-values-rows", "WITH x(a) AS (VALUES (1), (2)) SELECT a FROM x", Accepted, SYNTAXER_KIND_SELECT},
    {"trigger-values-rows",
     "CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES (1, 2), (3, 4); END", Accepted,
     SYNTAXER_KIND_CREATE_TRIGGER},
    {"values-empty-first-row", "VALUES ()", Refused},
    // Row values.
    {"row-equals", "SELECT (a, b) = (1, 2) FROM t", Accepted, SYNTAXER_KIND_SELECT},
    {"row-in-query", "SELECT (a, b) IN (SELECT x, y FROM u) FROM t", Accepted, SYNTAXER_KIND_SELECT},
    {"row-less", "SELECT (a, b) < (1, 2) FROM t", Accepted, SYNTAXER_KIND_SELECT},
    {"row-assignment", "UPDATE t SET (a, b) = (1, 2)", Accepted, SYNTAXER_KIND_UPDATE},
    {"row-assignment-of-a-query", "UPDATE t SET (a, b) = (SELECT x, y FROM u)", Accepted,
     SYNTAXER_KIND_UPDATE},
    {"row-assignment-too-narrow", "UPDATE t SET (a, b) = 1", Refused},
    {"row-assignment-of-a-filtered-query", "UPDATE t SET (a, b) = (SELECT x, y FROM u WHERE x IN (SELECT 1))",
     Accepted, SYNTAXER_KIND_UPDATE},
    // IS and IS NOT between any operands.
    {"is-value", "SELECT a IS 1 FROM t", Accepted, SYNTAXER_KIND_SELECT},
    {"is-not-column", "SELECT a IS NOT b FROM t", Accepted, SYNTAXER_KIND_SELECT},
    {"is-expressions", "SELECT a + 1 IS NOT b * 2 FROM t", Accepted, SYNTAXER_KIND_SELECT},
    {"collate-then-is", "SELECT a COLLATE nocase IS NULL FROM t", Accepted, SYNTAXER_KIND_SELECT},
    // Prefix operators on prefix operators.
    {"minus-minus", "SELECT - - 8", Accepted, SYNTAXER_KIND_SELECT},
    {"plus-minus", "SELECT + - a FROM t", Accepted, SYNTAXER_KIND_SELECT},
    {"not-not", "SELECT NOT NOT a FROM t", Accepted, SYNTAXER_KIND_SELECT},
    {"bitnot-minus", "SELECT ~ - a FROM t", Accepted, SYNTAXER_KIND_SELECT},
    // Empty IN lists.
    {"in-empty", "SELECT a IN () FROM t", Accepted, SYNTAXER_KIND_SELECT},
    {"not-in-empty", "SELECT a NOT IN () FROM t", Accepted, SYNTAXER_KIND_SELECT},
    // Operators whose parts depend on precedence.
    {"between-after-or", "SELECT a BETWEEN 1 OR 2 AND 3 FROM t", Refused},
    {"between-after-comparison", "SELECT a BETWEEN 1 = 1 AND 2 FROM t", Accepted, SYNTAXER_KIND_SELECT},
    {"escape-without-like", "SELECT a ESCAPE b FROM t", Refused},
    {"escape-after-comparison", "SELECT a LIKE b = c ESCAPE d FROM t", Refused},
    {"escape-of-like", "SELECT a = b LIKE c ESCAPE d FROM t", Accepted, SYNTAXER_KIND_SELECT},
    {"cast-without-type", "SELECT CAST(a AS) FROM t", Accepted, SYNTAXER_KIND_SELECT},
    {"cast-without-as", "SELECT CAST(a) FROM t", Refused},
    {"distinct-star", "SELECT count(DISTINCT *) FROM t", Refused},
    // Expressions as index columns, keys with collations and orders.
    {"index-expression", "CREATE INDEX j ON t(a + b)", Accepted, SYNTAXER_KIND_CREATE_INDEX},
    {"index-expression-collate", "CREATE INDEX j ON t(lower(c) COLLATE nocase DESC, a)", Accepted,
     SYNTAXER_KIND_CREATE_INDEX},
    {"primary-key-desc", "CREATE TABLE z(a, b, PRIMARY KEY (a DESC))", Accepted, SYNTAXER_KIND_CREATE_TABLE},
    {"unique-collate", "CREATE TABLE z(a, b, UNIQUE (a COLLATE nocase, b ASC))", Accepted,
     SYNTAXER_KIND_CREATE_TABLE},
    {"primary-key-expression", "CREATE TABLE z(a, PRIMARY KEY (a + 1))", Refused},
    {"constraints-without-comma", "CREATE TABLE z(a, b, PRIMARY KEY (a) CONSTRAINT u UNIQUE (b))", Accepted,
     SYNTAXER_KIND_CREATE_TABLE},
    {"constraint-name-alone", "CREATE TABLE z(a CONSTRAINT n)", Accepted, SYNTAXER_KIND_CREATE_TABLE},
    {"table-option-unknown", "CREATE TABLE z(a PRIMARY KEY) WITHOUT oid", Refused},
    // Table-valued functions.
    {"function-in-from", "SELECT * FROM json_each('[1]')", Accepted, SYNTAXER_KIND_SELECT},
    {"function-without-arguments", "SELECT * FROM t JOIN json_each() AS j", Accepted, SYNTAXER_KIND_SELECT},
    {"function-after-in", "SELECT a FROM t WHERE a IN json_each('[1]')", Accepted, SYNTAXER_KIND_SELECT},
    // Joins the engine reads and refuses.
    {"on-without-join", "SELECT * FROM t ON a", Refused},
    {"right-join", "SELECT * FROM t RIGHT JOIN u", Refused},
    {"unknown-join-word", "SELECT * FROM t LEFT x JOIN u", Refused},
    {"order-before-union", "SELECT a FROM t ORDER BY a UNION SELECT x FROM u", Refused},
    // Keywords as names where the engine takes them.
    {"with-as-names", "CREATE TABLE without(with, recursive)", Accepted, SYNTAXER_KIND_CREATE_TABLE},
    {"with-as-alias", "SELECT a AS with, b without FROM t", Accepted, SYNTAXER_KIND_SELECT},
    {"join-word-as-column", "SELECT left FROM t", Accepted, SYNTAXER_KIND_SELECT},
    {"indexed-by-without-alias", "SELECT * FROM t INDEXED BY i", Accepted, SYNTAXER_KIND_SELECT},
    {"indexed-as-column", "SELECT indexed FROM t", Accepted, SYNTAXER_KIND_SELECT},
    {"indexed-as-alias", "SELECT a indexed FROM t", Refused},
    {"if-as-table", "CREATE TABLE if(a)", Refused},
    {"cast-as-column", "SELECT cast FROM t", Refused},
    {"time-as-qualifier", "SELECT current_date.* FROM t", Refused},
    {"collation-named-indexed", "CREATE TABLE z(a TEXT COLLATE indexed)", Refused},
    // WITH before every data statement; ORDER BY and LIMIT on UPDATE and DELETE.
    {"with-delete", "WITH x AS (SELECT 1) DELETE FROM t WHERE a IN x", Accepted, SYNTAXER_KIND_DELETE},
    {"with-update", "WITH x AS (SELECT 1) UPDATE t SET a = 1", Accepted, SYNTAXER_KIND_UPDATE},
    {"with-insert", "WITH x AS (SELECT 1, 2, 3) INSERT INTO t SELECT * FROM x", Accepted,
     SYNTAXER_KIND_INSERT},
    {"two-withs", "WITH x AS (SELECT 1) WITH y AS (SELECT 2) SELECT 1", Refused},
    {"savepoint-named-savepoint", "RELEASE SAVEPOINT;", Refused},
    {"trigger-without-commands", "CREATE TRIGGER tr AFTER INSERT ON t BEGIN END", Refused},
    {"trigger-qualified-table", "CREATE TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM main.u; END", Refused},
    {"trigger-indexed-by", "CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t INDEXED BY i SET a = 1; END",
     Refused},
    {"column-check-on-conflict", "CREATE TABLE z(a CHECK (a) ON CONFLICT FAIL)", Refused},
    {"virtual-table-without-arguments", "CREATE VIRTUAL TABLE w USING fts4", Accepted,
     SYNTAXER_KIND_CREATE_VIRTUAL_TABLE},
    {"delete-limit", "DELETE FROM t ORDER BY a LIMIT 1", Accepted, SYNTAXER_KIND_DELETE},
    {"update-limit", "UPDATE t SET a = 1 LIMIT 1 OFFSET 2", Accepted, SYNTAXER_KIND_UPDATE},
    {"update-order-without-limit", "UPDATE t SET a = 1 ORDER BY a", Refused},
    {"delete-order-without-limit", "DELETE FROM t ORDER BY a", Refused},
    {"foreign-keys-without-comma",
     "CREATE TABLE z(a, b, FOREIGN KEY (a) REFERENCES t DEFERRABLE FOREIGN KEY (b) REFERENCES t NOT "
     "DEFERRABLE)",
     Accepted, SYNTAXER_KIND_CREATE_TABLE},
    // A view's or a trigger's query is built only when it is used.
    {"view-ordered-before-union", "CREATE VIEW w AS SELECT a FROM t ORDER BY a UNION SELECT b FROM t",
     Accepted, SYNTAXER_KIND_CREATE_VIEW},
    {"trigger-limited-before-except",
     "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1 LIMIT 1 EXCEPT SELECT 2; END", Accepted,
     SYNTAXER_KIND_CREATE_TRIGGER},
    {"insert-ordered-before-union", "INSERT INTO t SELECT 1, 2, 3 ORDER BY 1 UNION SELECT 4, 5, 6", Refused},
    {"reindex-alone", "REINDEX", Accepted, SYNTAXER_KIND_NONE},
    {"analyze-alone", "ANALYZE", Accepted, SYNTAXER_KIND_NONE},
    // Tokens.
    {"hex-integer", "SELECT 0x1F", Accepted, SYNTAXER_KIND_SELECT},
    {"empty-blob", "SELECT x''", Accepted, SYNTAXER_KIND_SELECT},
    {"odd-blob", "SELECT x'abc'", Refused},
    {"dollar-parameter", "SELECT $a::b(c), #d, :e", Accepted, SYNTAXER_KIND_SELECT},
    {"number-into-name", "SELECT 12abc", Refused},
    {"parameter-numbers", "SELECT ?1, ?999, ?0001", Accepted, SYNTAXER_KIND_SELECT},
    {"parameter-number-too-large", "SELECT ?1000", Refused},
    {"parameter-number-zero", "SELECT ?0", Refused},
};

TEST(Language, EveryConstructAsTheEngineJudgesIt) {
    static const Engine engine;
    ASSERT_TRUE(engine.loaded()) << "libsqlcipher.so.0 cannot be loaded";
    for (const Construct& c : kConstructs) {
        SCOPED_TRACE(c.name);
        std::string message;
        EXPECT_EQ(engine.accepts(c.sql, message), c.engine == Accepted) << c.sql << "\nengine: " << message;
        const CheckResult r = syntaxCheck(c.sql);
        EXPECT_EQ(r.errors.empty(), c.engine == Accepted)
            << c.sql << "\nSyntaxer: " << (r.errors.empty() ? Error{} : r.errors[0]);
        if (c.engine != Accepted) continue;
        EXPECT_EQ(library().GetSqlType(c.sql), c.kind) << c.sql;
        // The statement ends at its ";", and the next one is read on its own.
        const std::string script = std::string(c.sql) + ";\nSELECT 1;";
        EXPECT_EQ(parseScript(script), "1=" + std::to_string(std::string(c.sql).size() + 1) + "\n2=9\n")
            << c.sql;
        EXPECT_TRUE(syntaxCheck(script).errors.empty()) << c.sql;
    }
}

// Each statement is checked as the engine reads it, up to its ";": a statement
// cut short at the very end of a text leaves no error record (the editor does
// not mark what is still being typed), but one cut short before ";" does.
TEST(Language, TheSharedTableOfConstructs) {
    const auto rows = testsupport::SqlConstructs();
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        const CheckResult r = syntaxCheck(row.sql + ";");
        EXPECT_EQ(r.errors.empty(), row.accept)
            << "line " << row.line << ": " << row.name << ": " << row.sql
            << "\nSyntaxer: " << (r.errors.empty() ? Error{} : r.errors[0]);
    }
}

} // namespace
