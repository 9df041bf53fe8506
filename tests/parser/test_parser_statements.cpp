// The SQL parser's script and statement rules: scripts split into statements,
// one hint per failed statement and the parse going on after it, and the trees
// of the transaction, PRAGMA, DROP, VACUUM, ALTER, REINDEX, ANALYZE, ATTACH,
// INSERT, UPDATE, DELETE and CREATE statements.
#include "parsertest.h"

#include <gtest/gtest.h>

using namespace sqlparse;
using parsertest::parse;

namespace {

// A script: the statements' trees (token types; the EOF node after them is
// checked apart), the error count and every hint, joined by " | ".
struct ScriptCase {
    // The whole script, handed to sql_script in one piece with its semicolons.
    const char* text;
    // One tree for each statement that parsed, in order and separated by a blank. A failed
    // statement leaves nothing here, so a script with a single bad statement has an empty string.
    const char* statements;
    int errors;
    // The whole list in order, so a second hint that should not be there fails the case. It is
    // empty when the only error lies at the end of the input.
    const char* hints;
};

// {"a", "b"} becomes "a | b"; a single hint stays as it is and an empty list gives an empty
// string, which is what the cases without hints compare with.
std::string joined(const std::vector<std::string>& hints) {
    std::string out;
    for (const auto& h : hints)
        out += (out.empty() ? "" : " | ") + h;
    return out;
}

// Runs one script from its first token to the end and compares the trees, the error count and the
// hints. The checks do not stop the test, so one bad case does not hide those after it.
void check(const ScriptCase& c) {
    const auto p = parse(&TSqliteParser::sql_script, c.text);
    const std::string statements = c.statements;
    // The EOF node closes the script's tree even when no statement parsed. It is added here so the
    // cases need not repeat it, without a leading blank when there is nothing before it: ";;;"
    // gives just "EOF".
    EXPECT_EQ(p.types, statements.empty() ? "EOF" : statements + " EOF") << c.text;
    EXPECT_EQ(p.errors, c.errors) << c.text;
    EXPECT_EQ(joined(p.hints), c.hints) << c.text;
}

// The main rule here is that an error costs one statement. The parser reports it, drops that
// statement's tree, skips to the statement's end and goes on, so the VACUUM placed after most of
// the bad statements shows where reading resumed. Empty statements between semicolons leave
// neither a node nor an error. In VACUUM VACUUM the second word is taken as the name, so it is one
// valid statement.
TEST(SqlParserStatements, ScriptsAndRecovery) {
    const ScriptCase cases[] = {
        {"", "", 0, ""},
        {";;;", "", 0, ""},
        {"VACUUM; VACUUM;", "(SQL_STMT_DEF T_VACUUM) (SQL_STMT_DEF T_VACUUM)", 0, ""},
        {"EXPLAIN QUERY PLAN VACUUM", "(SQL_STMT_DEF (T_EXPLAIN T_QUERY T_PLAN) T_VACUUM)", 0, ""},
        {"EXPLAIN VACUUM", "(SQL_STMT_DEF T_EXPLAIN T_VACUUM)", 0, ""},
        // a statement that fails leaves a hint and no tree; the next one parses
        {"CREATE x; VACUUM", "(SQL_STMT_DEF T_VACUUM)", 1, "1:1-7 no viable alternative at input CREATE"},
        {"FOO; VACUUM", "(SQL_STMT_DEF T_VACUUM)", 1, "1:1-4 no viable alternative at input FOO"},
        {"EXPLAIN EXPLAIN VACUUM; VACUUM", "(SQL_STMT_DEF T_VACUUM)", 1,
         "1:9-16 no viable alternative at input EXPLAIN"},
        {"VACUUM main x; VACUUM", "(SQL_STMT_DEF T_VACUUM)", 1,
         "1:13-14 mismatched input x expecting \"SEMI\""},
        {"VACUUM VACUUM; VACUUM", "(SQL_STMT_DEF (T_VACUUM T_VACUUM)) (SQL_STMT_DEF T_VACUUM)", 0, ""},
        {"ANALYZE t 5; VACUUM", "(SQL_STMT_DEF T_VACUUM)", 1, "1:11-12 no viable alternative at input 5"},
        // a repaired mismatch fails its statement too
        {"CREATE TABLE t (a INT; VACUUM", "(SQL_STMT_DEF T_VACUUM)", 1, "1:22-23 missing \"RP\" at ;"},
        {"CREATE TABLE t (a, PRIMARY KEY (a) AUTOINCREMENT); VACUUM", "(SQL_STMT_DEF T_VACUUM)", 1,
         "1:36-49 extraneous input AUTOINCREMENT expecting \"RP\""},
        // a ";" is never skipped: the statement after it stays its own
        {"CREATE TABLE t (a INT; ); VACUUM", "(SQL_STMT_DEF T_VACUUM)", 2,
         "1:22-23 mismatched input ; expecting \"RP\" | 1:24-25 no viable alternative at input )"},
        {"PRAGMA x(1;) VACUUM", "", 2,
         "1:11-12 mismatched input ; expecting \"RP\" | 1:12-13 no viable alternative at input )"},
        // a trigger's body holds semicolons: a failed trigger ends at "; END ;"
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM a WHERE; DELETE FROM b; END; VACUUM",
         "(SQL_STMT_DEF T_VACUUM)", 1, "1:62-63 no viable alternative at input ;"},
        {"CREATE TRIGGER tr BEFORE DELETE ON t BEGIN DROP TABLE x; END; VACUUM", "(SQL_STMT_DEF T_VACUUM)", 1,
         "1:44-48 required (...)+ loop did not match anything at input DROP"},
        {"EXPLAIN CREATE TEMP TRIGGER tr DELETE ON t BEGIN DELETE FROM a WHERE; END; VACUUM",
         "(SQL_STMT_DEF T_VACUUM)", 1, "1:69-70 no viable alternative at input ;"},
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN END; VACUUM; END; VACUUM", "(SQL_STMT_DEF T_VACUUM)", 1,
         "1:43-46 required (...)+ loop did not match anything at input END"},
        // errors at the end of the input have no token to show
        {"ATTACH DATABASE", "", 1, ""},
        {"VACUUM; ATTACH", "(SQL_STMT_DEF T_VACUUM)", 1, ""},
    };
    for (const auto& c : cases)
        check(c);
}

// Short statements put their operands under the command word, as in (T_RELEASE ID), and a command
// without operands is a bare leaf. Words such as INDEX, COLUMN, SAVEPOINT and DATABASE show where
// a keyword is tried before a name: DETACH database fails for want of an operand, since database
// was read as the optional keyword. Where no keyword can stand, one serves as a name, as temp does
// in ANALYZE temp.
TEST(SqlParserStatements, PragmaDropVacuumAlterTransactionsAttach) {
    const ScriptCase cases[] = {
        {"PRAGMA main.cache_size = -2000", "(SQL_STMT_DEF (T_PRAGMA (DBNAME_DEF ID ID) EQ MINUS INT))", 0,
         ""},
        {"PRAGMA table_info(t)", "(SQL_STMT_DEF (T_PRAGMA (DBNAME_DEF TNOP ID) ID))", 0, ""},
        {"PRAGMA foreign_keys = ON", "(SQL_STMT_DEF (T_PRAGMA (DBNAME_DEF TNOP ID) EQ T_ON))", 0, ""},
        {"PRAGMA x = +5", "(SQL_STMT_DEF (T_PRAGMA (DBNAME_DEF TNOP ID) EQ PLUS INT))", 0, ""},
        {"PRAGMA journal_mode = delete", "(SQL_STMT_DEF (T_PRAGMA (DBNAME_DEF TNOP ID) EQ T_DELETE))", 0, ""},
        {"PRAGMA x (-1)", "(SQL_STMT_DEF (T_PRAGMA (DBNAME_DEF TNOP ID) MINUS INT))", 0, ""},
        {"PRAGMA x =", "", 1, ""},
        {"PRAGMA x = ;", "", 1, "1:12-13 no viable alternative at input ;"},
        {"PRAGMA x = NULL;", "", 1, "1:12-16 no viable alternative at input NULL"},
        {"DROP TABLE IF EXISTS s.t", "(SQL_STMT_DEF (T_DROP T_TABLE T_IF T_EXISTS (DBNAME_DEF ID ID)))", 0,
         ""},
        {"DROP VIEW v", "(SQL_STMT_DEF (T_DROP T_VIEW (DBNAME_DEF TNOP ID)))", 0, ""},
        {"DROP TRIGGER IF EXISTS main.tr",
         "(SQL_STMT_DEF (T_DROP T_TRIGGER T_IF T_EXISTS (DBNAME_DEF ID ID)))", 0, ""},
        // IF there is always the keyword, as the engine reads it.
        {"DROP INDEX IF x", "", 1, "1:15-16 mismatched input x expecting \"T_EXISTS\""},
        {"DROP DATABASE x", "", 1, "1:6-14 no viable alternative at input DATABASE"},
        {"VACUUM", "(SQL_STMT_DEF T_VACUUM)", 0, ""},
        {"VACUUM main", "(SQL_STMT_DEF (T_VACUUM ID))", 0, ""},
        {"ALTER TABLE t ADD COLUMN c INTEGER",
         "(SQL_STMT_DEF (T_ALTER T_TABLE (DBNAME_DEF TNOP ID) T_ADD T_COLUMN (COLUMN_DEF ID ID "
         "CARGLIST_DEF)))",
         0, ""},
        // COLUMN after ADD is always the keyword, as the engine reads it.
        {"ALTER TABLE t ADD COLUMN NOT NULL", "", 1, "1:26-29 no viable alternative at input NOT"},
        {"ALTER TABLE t ADD COLUMN column",
         "(SQL_STMT_DEF (T_ALTER T_TABLE (DBNAME_DEF TNOP ID) T_ADD T_COLUMN (COLUMN_DEF T_COLUMN "
         "CARGLIST_DEF)))",
         0, ""},
        {"ALTER TABLE t ADD COLUMN", "", 1, ""},
        {"ALTER TABLE t ADD c",
         "(SQL_STMT_DEF (T_ALTER T_TABLE (DBNAME_DEF TNOP ID) T_ADD (COLUMN_DEF ID CARGLIST_DEF)))", 0, ""},
        {"ALTER TABLE t ADD (c)", "", 1, "1:19-20 no viable alternative at input ("},
        {"ALTER TABLE t ADD COLUMN (c)", "", 1, "1:26-27 no viable alternative at input ("},
        {"ALTER TABLE t DROP c", "", 1, "1:15-19 no viable alternative at input DROP"},
        {"ALTER TABLE main.t RENAME TO u",
         "(SQL_STMT_DEF (T_ALTER T_TABLE (DBNAME_DEF ID ID) T_RENAME T_TO ID))", 0, ""},
        {"BEGIN IMMEDIATE TRANSACTION tx", "(SQL_STMT_DEF (T_BEGIN T_IMMEDIATE T_TRANSACTION ID))", 0, ""},
        {"BEGIN", "(SQL_STMT_DEF T_BEGIN)", 0, ""},
        {"END", "(SQL_STMT_DEF T_END)", 0, ""},
        {"COMMIT TRANSACTION", "(SQL_STMT_DEF (T_COMMIT T_TRANSACTION))", 0, ""},
        {"ROLLBACK TO SAVEPOINT sp", "(SQL_STMT_DEF (T_ROLLBACK T_TO T_SAVEPOINT ID))", 0, ""},
        {"ROLLBACK TO SAVEPOINT", "", 1, ""}, // SAVEPOINT there is the keyword
        {"ROLLBACK TRANSACTION TO sp", "(SQL_STMT_DEF (T_ROLLBACK T_TRANSACTION T_TO ID))", 0, ""},
        {"SAVEPOINT s", "(SQL_STMT_DEF (T_SAVEPOINT ID))", 0, ""},
        {"RELEASE sp", "(SQL_STMT_DEF (T_RELEASE ID))", 0, ""},
        {"RELEASE SAVEPOINT sp", "(SQL_STMT_DEF (T_RELEASE T_SAVEPOINT ID))", 0, ""},
        {"REINDEX", "(SQL_STMT_DEF T_REINDEX)", 0, ""},
        {"REINDEX t", "(SQL_STMT_DEF (T_REINDEX (DBNAME_DEF TNOP ID)))", 0, ""},
        {"REINDEX 'x'", "(SQL_STMT_DEF (T_REINDEX (DBNAME_DEF TNOP STRINGLITERAL)))", 0, ""},
        {"ANALYZE main.t", "(SQL_STMT_DEF (T_ANALYZE (DBNAME_DEF ID ID)))", 0, ""},
        {"ANALYZE temp", "(SQL_STMT_DEF (T_ANALYZE (DBNAME_DEF TNOP T_TEMP)))", 0, ""},
        {"ATTACH DATABASE 'a.db' AS aux KEY 'k'",
         "(SQL_STMT_DEF (T_ATTACH T_DATABASE (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF STRINGLITERAL))) T_AS "
         "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID))) T_KEY (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF "
         "STRINGLITERAL)))))",
         0, ""},
        {"ATTACH 'a.db' AS aux",
         "(SQL_STMT_DEF (T_ATTACH (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF STRINGLITERAL))) T_AS (EXPR_DEF "
         "(SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID)))))",
         0, ""},
        {"ATTACH database AS aux", "", 1, "1:17-19 no viable alternative at input AS"},
        {"DETACH DATABASE aux",
         "(SQL_STMT_DEF (T_DETACH T_DATABASE (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID)))))", 0, ""},
        {"DETACH aux", "(SQL_STMT_DEF (T_DETACH (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID)))))", 0, ""},
        {"DETACH database", "", 1, ""},
    };
    for (const auto& c : cases)
        check(c);
}

// The three statements differ in shape. INSERT lists its parts flat under INSERT_STMT_DEF, with
// T_INSERT or T_REPLACE as an ordinary child. UPDATE and DELETE have a single child, T_UPDATE or
// T_DELETE, and their parts hang below that word. Code that walks these trees has to look one
// level deeper for the last two.
TEST(SqlParserStatements, InsertUpdateDelete) {
    // Each assignment becomes a SETITEM_DEF of the column and its expression, and the equals sign
    // between them is dropped. The operator || has the token type BITOR. In "INSERT t" the missing
    // INTO is reported at t, columns 8 to 9, and although the parser could repair it in place, the
    // statement still leaves no tree: under sql_script a repaired error counts as a failure.
    const ScriptCase cases[] = {
        {"INSERT OR IGNORE INTO t DEFAULT VALUES",
         "(SQL_STMT_DEF (INSERT_STMT_DEF T_INSERT T_OR T_IGNORE T_INTO (DBNAME_DEF TNOP ID) T_DEFAULT "
         "T_VALUES))",
         0, ""},
        {"REPLACE INTO main.t (a, b) DEFAULT VALUES",
         "(SQL_STMT_DEF (INSERT_STMT_DEF T_REPLACE T_INTO (DBNAME_DEF ID ID) (INSCOLLIST_OPT_DEF "
         "(COLLIST_DEF ID ID)) T_DEFAULT T_VALUES))",
         0, ""},
        {"INSERT OR BAD INTO t DEFAULT VALUES", "", 1, "1:11-14 no viable alternative at input BAD"},
        {"INSERT INTO t", "", 1, ""},
        {"INSERT t DEFAULT VALUES", "", 1, "1:8-9 missing \"T_INTO\" at t"},
        {"UPDATE OR ROLLBACK t INDEXED BY i SET a = 1 WHERE b",
         "(SQL_STMT_DEF (UPDATE_STMT_DEF (T_UPDATE T_OR T_ROLLBACK (DBNAME_DEF TNOP ID) T_INDEXED T_BY ID "
         "T_SET (SETLIST_DEF (SETITEM_DEF ID (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT))))) (T_WHERE "
         "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID)))))))",
         0, ""},
        {"UPDATE t SET a = 1, b = c || 'x'",
         "(SQL_STMT_DEF (UPDATE_STMT_DEF (T_UPDATE (DBNAME_DEF TNOP ID) T_SET (SETLIST_DEF (SETITEM_DEF ID "
         "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT)))) (SETITEM_DEF ID (EXPR_DEF (SUB_EXPR_DEF "
         "(SUB_EXPR_OPT_DEF ID)) BITOR (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF STRINGLITERAL))))))))",
         0, ""},
        {"UPDATE t SET", "", 1, ""},
        {"DELETE FROM t NOT INDEXED",
         "(SQL_STMT_DEF (DELETE_STMT_DEF (T_DELETE T_FROM (DBNAME_DEF TNOP ID) T_NOT T_INDEXED)))", 0, ""},
        {"DELETE FROM main.t WHERE a IS NULL",
         "(SQL_STMT_DEF (DELETE_STMT_DEF (T_DELETE T_FROM (DBNAME_DEF ID ID) (T_WHERE (EXPR_DEF "
         "(SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID) T_IS T_NULL))))))",
         0, ""},
        {"DELETE t", "", 1, "1:8-9 missing \"T_FROM\" at t"},
    };
    for (const auto& c : cases)
        check(c);
}

// A column holds its name, its type and last a CARGLIST_DEF, which is present even when the column
// has no constraints. Each column constraint is a COL_CONSTRAINT_DEF inside it. Table constraints
// are not grouped like that: their tokens follow one another in a single TCONS_LIST_DEF, so a
// reader has to find each start by its keyword, such as T_PRIMARY, T_UNIQUE or T_CHECK.
TEST(SqlParserStatements, CreateTable) {
    // Some parentheses survive and some do not: DEFAULT (1 + 2) keeps LP and RP, CHECK (a) drops
    // them, and VARCHAR(20) leaves just INT after the type name. AUTOINCREMENT written inside the
    // key list moves out and follows the IDXLIST_DEF. In the last case names in double quotes or
    // backticks have the type STRINGLITERAL, while [a b] is an ID. The blamed token varies too:
    // INITIALLY EXCLUSIVE is reported at DEFERRABLE for a column but at EXCLUSIVE for a table
    // constraint.
    const ScriptCase cases[] = {
        {"CREATE TABLE t (a INTEGER PRIMARY KEY AUTOINCREMENT, b TEXT NOT NULL DEFAULT 'x' COLLATE nocase)",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID ID (CARGLIST_DEF (COL_CONSTRAINT_DEF T_PRIMARY T_KEY T_AUTOINCRE))) (COLUMN_DEF ID ID "
         "(CARGLIST_DEF (COL_CONSTRAINT_DEF T_NOT T_NULL) (COL_CONSTRAINT_DEF T_DEFAULT (DEFAULT_VALUE_DEF "
         "STRINGLITERAL)) (COL_CONSTRAINT_DEF T_COLLATE ID))))))",
         0, ""},
        {"CREATE TABLE t (a, b, PRIMARY KEY (a, b), UNIQUE (b) ON CONFLICT IGNORE)",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID CARGLIST_DEF) (COLUMN_DEF ID CARGLIST_DEF)) (TCONS_LIST_DEF T_PRIMARY T_KEY (IDXLIST_DEF ID ID) "
         "T_UNIQUE (IDXLIST_DEF ID) T_ON T_CONFLICT T_IGNORE)))",
         0, ""},
        {"CREATE TABLE t (id, key)",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID CARGLIST_DEF) (COLUMN_DEF T_KEY CARGLIST_DEF))))",
         0, ""},
        {"CREATE TABLE t (a, CONSTRAINT pk PRIMARY KEY (a))",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID CARGLIST_DEF)) (TCONS_LIST_DEF T_CONSTRAINT ID T_PRIMARY T_KEY (IDXLIST_DEF ID))))",
         0, ""},
        // CONSTRAINT needs its name, as the engine reads it.
        {"CREATE TABLE t (a, CONSTRAINT PRIMARY KEY (a))", "", 1,
         "1:31-38 no viable alternative at input PRIMARY"},
        // Table constraints with or without commas between them; a name alone.
        {"CREATE TABLE t (a, PRIMARY KEY (a) UNIQUE (a))",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID CARGLIST_DEF)) (TCONS_LIST_DEF T_PRIMARY T_KEY (IDXLIST_DEF ID) T_UNIQUE (IDXLIST_DEF ID))))",
         0, ""},
        // After a name alone the comma stays: the name is not the next one's.
        {"CREATE TABLE t (a, CONSTRAINT x, CHECK (a))",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID CARGLIST_DEF)) (TCONS_LIST_DEF T_CONSTRAINT ID COMMA T_CHECK (EXPR_DEF (SUB_EXPR_DEF "
         "(SUB_EXPR_OPT_DEF ID))))))",
         0, ""},
        {"CREATE TABLE t (a, CONSTRAINT x CONSTRAINT y CHECK (a) CONSTRAINT z)",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID CARGLIST_DEF)) (TCONS_LIST_DEF T_CONSTRAINT ID T_CONSTRAINT ID T_CHECK (EXPR_DEF (SUB_EXPR_DEF "
         "(SUB_EXPR_OPT_DEF ID))) T_CONSTRAINT ID)))",
         0, ""},
        {"CREATE TABLE t (a, PRIMARY KEY (a + 1))", "", 1, "1:33-34 no viable alternative at input a"},
        {"CREATE TABLE t (a, UNIQUE (((a)) COLLATE x, 'a'))",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID CARGLIST_DEF)) (TCONS_LIST_DEF T_UNIQUE (IDXLIST_DEF (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF "
         "LP (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF LP (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID))) "
         "RP))) RP) T_COLLATE ID)) STRINGLITERAL))))",
         0, ""},
        // A key is a column's name: a call, CAST or a qualified name is not.
        {"CREATE TABLE t (a, UNIQUE (a, substr(a, 1, 5)))", "", 1,
         "1:31-37 no viable alternative at input substr"},
        {"CREATE TABLE t (a, PRIMARY KEY ((abs(a)) COLLATE x DESC))", "", 1,
         "1:33-34 no viable alternative at input ("},
        {"CREATE TABLE t (a, UNIQUE (CAST(a AS TEXT)))", "", 1,
         "1:28-32 no viable alternative at input CAST"},
        {"CREATE TABLE t (a, UNIQUE (t.a))", "", 1, "1:28-29 no viable alternative at input t"},
        {"CREATE TABLE t (a, PRIMARY KEY (a AUTOINCREMENT))",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID CARGLIST_DEF)) (TCONS_LIST_DEF T_PRIMARY T_KEY (IDXLIST_DEF ID) T_AUTOINCRE)))",
         0, ""},
        {"CREATE TABLE t (a DEFAULT -1, b DEFAULT CURRENT_TIMESTAMP, c DEFAULT (1 + 2), d DEFAULT x'00', e "
         "DEFAULT +1.5)",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID (CARGLIST_DEF (COL_CONSTRAINT_DEF T_DEFAULT (DEFAULT_VALUE_DEF MINUS INT)))) (COLUMN_DEF ID "
         "(CARGLIST_DEF (COL_CONSTRAINT_DEF T_DEFAULT (DEFAULT_VALUE_DEF T_CURR_TIMESTAMP)))) (COLUMN_DEF ID "
         "(CARGLIST_DEF (COL_CONSTRAINT_DEF T_DEFAULT (DEFAULT_VALUE_DEF LP (EXPR_DEF (SUB_EXPR_DEF "
         "(SUB_EXPR_OPT_DEF INT)) PLUS (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT))) RP)))) (COLUMN_DEF ID "
         "(CARGLIST_DEF (COL_CONSTRAINT_DEF T_DEFAULT (DEFAULT_VALUE_DEF BLOB)))) (COLUMN_DEF ID "
         "(CARGLIST_DEF (COL_CONSTRAINT_DEF T_DEFAULT (DEFAULT_VALUE_DEF PLUS TFLOAT)))))))",
         0, ""},
        {"CREATE TABLE t (a DEFAULT)", "", 1, "1:26-27 no viable alternative at input )"},
        {"CREATE TABLE t (a) WITHOUT ROWID",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID CARGLIST_DEF)) T_WITHOUT ID))",
         0, ""},
        // ROWID, as a plain word, is the only table option.
        {"CREATE TEMP TABLE IF NOT EXISTS s.t (a) WITHOUT RowId",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TEMP T_TABLE T_IF T_NOT T_EXISTS (DBNAME_DEF ID ID) "
         "(COLUMN_LIST_DEF (COLUMN_DEF ID CARGLIST_DEF)) T_WITHOUT ID))",
         0, ""},
        {"CREATE TABLE t (a) WITHOUT anything", "", 1, "1:28-36 no viable alternative at input anything"},
        {"CREATE TABLE t (a) WITHOUT \"rowid\"", "", 1, "1:28-35 no viable alternative at input \"rowid\""},
        {"CREATE TABLE IF (a)", "", 1, "1:17-18 mismatched input ( expecting \"T_NOT\""},
        {"CREATE TABLE t", "", 1, ""},
        // A constraint's name alone is taken and names nothing.
        {"CREATE TABLE t (a CONSTRAINT c)",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID (CARGLIST_DEF (COL_CONSTRAINT_DEF T_CONSTRAINT ID))))))",
         0, ""},
        {"CREATE TABLE t (a CONSTRAINT nn NOT NULL ON CONFLICT ABORT)",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID (CARGLIST_DEF (COL_CONSTRAINT_DEF T_CONSTRAINT ID T_NOT T_NULL T_ON T_CONFLICT T_ABORT))))))",
         0, ""},
        {"CREATE TABLE t (a NOT DEFERRABLE)",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID (CARGLIST_DEF (COL_CONSTRAINT_DEF (DEFER_SUBCLAUSE_DEF T_NOT T_DEFERRABLE)))))))",
         0, ""},
        {"CREATE TABLE t (a NOT x)", "", 1, "1:23-24 no viable alternative at input x"},
        {"CREATE TABLE t (a KEY, b DEFERRABLE, c VARCHAR(20) NOT NULL DEFAULT 'x')",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID T_KEY CARGLIST_DEF) (COLUMN_DEF ID (CARGLIST_DEF (COL_CONSTRAINT_DEF (DEFER_SUBCLAUSE_DEF "
         "T_DEFERRABLE)))) (COLUMN_DEF ID ID INT (CARGLIST_DEF (COL_CONSTRAINT_DEF T_NOT T_NULL) "
         "(COL_CONSTRAINT_DEF T_DEFAULT (DEFAULT_VALUE_DEF STRINGLITERAL)))))))",
         0, ""},
        {"CREATE TABLE t (a PRIMARY KEY DESC ON CONFLICT REPLACE AUTOINCREMENT, b UNIQUE ON CONFLICT "
         "ROLLBACK NULL, c CHECK (c > 0))",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID (CARGLIST_DEF (COL_CONSTRAINT_DEF T_PRIMARY T_KEY T_DESC T_ON T_CONFLICT T_REPLACE "
         "T_AUTOINCRE))) (COLUMN_DEF ID (CARGLIST_DEF (COL_CONSTRAINT_DEF T_UNIQUE T_ON T_CONFLICT "
         "T_ROLLBACK) (COL_CONSTRAINT_DEF T_NULL))) (COLUMN_DEF ID (CARGLIST_DEF (COL_CONSTRAINT_DEF T_CHECK "
         "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID)) GT (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT)))))))))",
         0, ""},
        {"CREATE TABLE t (a REFERENCES p(id) ON DELETE CASCADE NOT DEFERRABLE INITIALLY IMMEDIATE)",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID (CARGLIST_DEF (COL_CONSTRAINT_DEF T_REFERENCES ID (IDXLIST_DEF ID) T_ON T_DELETE T_CASCADE) "
         "(COL_CONSTRAINT_DEF (DEFER_SUBCLAUSE_DEF T_NOT T_DEFERRABLE T_INITIALLY T_IMMEDIATE)))))))",
         0, ""},
        {"CREATE TABLE t (a REFERENCES p MATCH full ON UPDATE NO ACTION ON INSERT RESTRICT DEFERRABLE)",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID (CARGLIST_DEF (COL_CONSTRAINT_DEF T_REFERENCES ID T_MATCH T_FULL T_ON T_UPDATE T_NO T_ACTION "
         "T_ON T_INSERT T_RESTRICT) (COL_CONSTRAINT_DEF (DEFER_SUBCLAUSE_DEF T_DEFERRABLE)))))))",
         0, ""},
        {"CREATE TABLE t (a DEFERRABLE INITIALLY EXCLUSIVE)", "", 1,
         "1:19-29 no viable alternative at input DEFERRABLE"},
        {"CREATE TABLE t (a, FOREIGN KEY (a) REFERENCES p (x) ON DELETE SET NULL ON UPDATE SET DEFAULT NOT "
         "DEFERRABLE INITIALLY DEFERRED)",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID CARGLIST_DEF)) (TCONS_LIST_DEF T_FOREIGN T_KEY (IDXLIST_DEF ID) T_REFERENCES ID (IDXLIST_DEF "
         "ID) T_ON T_DELETE T_SET T_NULL T_ON T_UPDATE T_SET T_DEFAULT (DEFER_SUBCLAUSE_DEF T_NOT "
         "T_DEFERRABLE T_INITIALLY T_DEFERRED))))",
         0, ""},
        {"CREATE TABLE t (a, FOREIGN KEY (a) REFERENCES p DEFERRABLE INITIALLY EXCLUSIVE)", "", 1,
         "1:70-79 mismatched input EXCLUSIVE expecting set null"},
        {"CREATE TABLE t (a, CONSTRAINT c CHECK (a > 0) ON CONFLICT IGNORE, UNIQUE (a, b))",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF "
         "ID CARGLIST_DEF)) (TCONS_LIST_DEF T_CONSTRAINT ID T_CHECK (EXPR_DEF (SUB_EXPR_DEF "
         "(SUB_EXPR_OPT_DEF ID)) GT (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT))) T_ON T_CONFLICT T_IGNORE T_UNIQUE "
         "(IDXLIST_DEF ID ID))))",
         0, ""},
        {"CREATE TABLE t (a, PRIMARY KEY (a), )", "", 1, "1:37-38 no viable alternative at input )"},
        {"CREATE TABLE \"t x\" ([a b] \"INT\", `c` 'TEXT')",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TABLE (DBNAME_DEF TNOP STRINGLITERAL) (COLUMN_LIST_DEF "
         "(COLUMN_DEF ID STRINGLITERAL CARGLIST_DEF) (COLUMN_DEF STRINGLITERAL STRINGLITERAL "
         "CARGLIST_DEF))))",
         0, ""},
    };
    for (const auto& c : cases)
        check(c);
}

// The arguments of a virtual table are kept as raw tokens under VTABARGLIST_OPT_DEF, commas and
// the closing RP included but not the opening parenthesis, so m() gives a list with only RP. A
// trigger body goes into TRIGGER_CMD_LIST_DEF without its semicolons: a DELETE adds its tokens
// flat to the list, while an UPDATE is a subtree of its own. Two deletes in a row are told apart
// only by the next T_DELETE.
TEST(SqlParserStatements, CreateVirtualTableTriggerAndIndex) {
    // TEMP is refused for virtual tables and indexes, and the hint then points at CREATE, columns
    // 1 to 7, because no form of the statement fits from its first word. UPDATE in a trigger needs
    // OF before its columns, so "UPDATE x ON t" fails at UPDATE. An index puts its COLUMN_NAME_DEF
    // nodes directly beside the table name with no list node around them. The table after ON is a
    // single name, so the dot in s.t is an error.
    const ScriptCase cases[] = {
        {"CREATE VIRTUAL TABLE IF NOT EXISTS s.v USING fts4(a, b)",
         "(SQL_STMT_DEF (CREATE_VIRTUAL_DEF T_CREATE T_VIRTUAL T_TABLE T_IF T_NOT T_EXISTS (DBNAME_DEF ID "
         "ID) T_USING ID (VTABARGLIST_OPT_DEF ID COMMA ID RP)))",
         0, ""},
        {"CREATE VIRTUAL TABLE v USING m",
         "(SQL_STMT_DEF (CREATE_VIRTUAL_DEF T_CREATE T_VIRTUAL T_TABLE (DBNAME_DEF TNOP ID) T_USING ID))", 0,
         ""},
        // The arguments end at the parenthesis that closes them, balanced inside.
        {"CREATE VIRTUAL TABLE v USING m(", "", 1, ""},
        {"CREATE VIRTUAL TABLE v USING m((x)", "", 1, ""},
        {"CREATE VIRTUAL TABLE v USING m()",
         "(SQL_STMT_DEF (CREATE_VIRTUAL_DEF T_CREATE T_VIRTUAL T_TABLE (DBNAME_DEF TNOP ID) T_USING ID "
         "(VTABARGLIST_OPT_DEF RP)))",
         0, ""},
        {"CREATE VIRTUAL TABLE v USING m(;", "", 1,
         "1:32-33 required (...)+ loop did not match anything at input ;"},
        {"CREATE VIRTUAL TABLE v USING m(x) garbage", "", 1,
         "1:35-42 mismatched input garbage expecting \"SEMI\""},
        {"CREATE VIRTUAL TABLE v USING rtree(id, minX, maxX); VACUUM",
         "(SQL_STMT_DEF (CREATE_VIRTUAL_DEF T_CREATE T_VIRTUAL T_TABLE (DBNAME_DEF TNOP ID) T_USING ID "
         "(VTABARGLIST_OPT_DEF ID COMMA ID COMMA ID RP))) (SQL_STMT_DEF T_VACUUM)",
         0, ""},
        {"CREATE TEMP VIRTUAL TABLE v USING m", "", 1, "1:1-7 no viable alternative at input CREATE"},
        {"CREATE TEMP INDEX i ON t (a)", "", 1, "1:1-7 no viable alternative at input CREATE"},
        {"CREATE TRIGGER tr UPDATE ON t BEGIN DELETE FROM a; DELETE FROM b WHERE x = 1; END",
         "(SQL_STMT_DEF (CREATE_TRIGGER_DEF T_CREATE T_TRIGGER (DBNAME_DEF TNOP ID) T_UPDATE T_ON "
         "(DBNAME_DEF TNOP ID) (TRIGGER_ACTION_DEF (TRIGGER_CMD_LIST_DEF T_DELETE T_FROM (DBNAME_DEF TNOP "
         "ID) T_DELETE T_FROM (DBNAME_DEF TNOP ID) (T_WHERE (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID)) "
         "EQ (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT))))))))",
         0, ""},
        {"CREATE TRIGGER tr UPDATE x ON t BEGIN DELETE FROM a; END", "", 1,
         "1:19-25 no viable alternative at input UPDATE"},
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN END", "", 1,
         "1:43-46 required (...)+ loop did not match anything at input END"},
        {"CREATE TRIGGER tr AFTER INSERT ON t WHEN new.x > 0 BEGIN UPDATE OR IGNORE t SET a = 1; END",
         "(SQL_STMT_DEF (CREATE_TRIGGER_DEF T_CREATE T_TRIGGER (DBNAME_DEF TNOP ID) T_AFTER T_INSERT T_ON "
         "(DBNAME_DEF TNOP ID) (TRIGGER_ACTION_DEF (T_WHEN (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID DOT "
         "ID)) GT (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT)))) (TRIGGER_CMD_LIST_DEF (T_UPDATE T_OR T_IGNORE "
         "(DBNAME_DEF TNOP ID) T_SET (SETLIST_DEF (SETITEM_DEF ID (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF "
         "INT))))))))))",
         0, ""},
        {"CREATE TEMP TRIGGER IF NOT EXISTS main.tr INSTEAD OF UPDATE OF a, b ON v FOR EACH ROW BEGIN DELETE "
         "FROM t WHERE a = old.a; UPDATE OR FAIL t SET a = RAISE(ABORT, 'no'); END",
         "(SQL_STMT_DEF (CREATE_TRIGGER_DEF T_CREATE T_TEMP T_TRIGGER T_IF T_NOT T_EXISTS (DBNAME_DEF ID ID) "
         "T_INSTEAD T_OF T_UPDATE T_OF (COLLIST_DEF ID ID) T_ON (DBNAME_DEF TNOP ID) T_FOR T_EACH T_ROW "
         "(TRIGGER_ACTION_DEF (TRIGGER_CMD_LIST_DEF T_DELETE T_FROM (DBNAME_DEF TNOP ID) "
         "(T_WHERE (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID)) EQ (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID DOT "
         "ID)))) (T_UPDATE T_OR T_FAIL (DBNAME_DEF TNOP ID) T_SET (SETLIST_DEF "
         "(SETITEM_DEF ID (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF (DFUNC_DEF T_RAISE LP (EXPR_DEF "
         "(SUB_EXPR_DEF (SUB_EXPR_OPT_DEF T_ABORT))) (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF "
         "STRINGLITERAL))) RP)))))))))))",
         0, ""},
        // Inside a trigger: no schema before a table, no INDEXED BY or NOT INDEXED.
        {"CREATE TRIGGER tr BEFORE DELETE ON t BEGIN DELETE FROM main.t; END", "", 1,
         "1:56-60 no viable alternative at input main"},
        {"CREATE TRIGGER tr BEFORE DELETE ON t BEGIN UPDATE t INDEXED BY i SET a = 1; END", "", 1,
         "1:53-60 no viable alternative at input INDEXED"},
        {"CREATE TRIGGER tr BEFORE DELETE ON t BEGIN DELETE FROM t NOT INDEXED; END", "", 1,
         "1:58-61 no viable alternative at input NOT"},
        {"CREATE TRIGGER tr BEFORE DELETE ON t BEGIN DELETE FROM t END", "", 1,
         "1:58-61 mismatched input END expecting \"SEMI\""},
        {"CREATE TRIGGER tr BEFORE DELETE ON t BEGIN DELETE FROM a; DROP TABLE x; END; VACUUM",
         "(SQL_STMT_DEF T_VACUUM)", 1, "1:59-63 mismatched input DROP expecting \"T_END\""},
        {"CREATE UNIQUE INDEX IF NOT EXISTS s.i ON t (a COLLATE nocase DESC, b) WHERE a > 0",
         "(SQL_STMT_DEF (CREATE_INDEX_DEF T_CREATE T_UNIQUE T_INDEX T_IF T_NOT T_EXISTS (DBNAME_DEF ID ID) "
         "T_ON ID (COLUMN_NAME_DEF ID T_COLLATE ID T_DESC) (COLUMN_NAME_DEF ID) (T_WHERE (EXPR_DEF "
         "(SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ID)) GT (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT))))))",
         0, ""},
        {"CREATE INDEX i ON t (end, key ASC)",
         "(SQL_STMT_DEF (CREATE_INDEX_DEF T_CREATE T_INDEX (DBNAME_DEF TNOP ID) T_ON ID (COLUMN_NAME_DEF "
         "T_END) (COLUMN_NAME_DEF T_KEY T_ASC)))",
         0, ""},
        {"CREATE INDEX i ON s.t (a)", "", 1, "1:20-21 mismatched input . expecting \"LP\""},
        {"CREATE INDEX i ON t (a +)", "", 1, "1:25-26 no viable alternative at input )"},
        {"CREATE INDEX i ON t ()", "", 1, "1:22-23 no viable alternative at input )"},
    };
    for (const auto& c : cases)
        check(c);
}

// Statements that contain a query embed the tree of select_stmt unchanged: INSERT, CREATE VIEW,
// CREATE TABLE AS and trigger bodies each hold a SELECT_STMT_DEF. VALUES takes the same road, so
// INSERT ... VALUES has a SELECT_STMT_DEF with T_VALUES and an ITEMLIST_DEF. The WITH nodes lead
// under INSERT_STMT_DEF, but for UPDATE and DELETE they come first below the command word.
TEST(SqlParserStatements, StatementsWithQueries) {
    // In "SELECT 1 SELECT 2; SELECT 3" the first statement fails at the second SELECT, column 10,
    // and recovery skips to the semicolon, so only the third query leaves a tree. In the
    // row_number case OVER passes as the column's alias, as a bare word after a result column
    // does, so the hint points at the parenthesis behind it, column 26, and not at OVER.
    const ScriptCase cases[] = {
        {"SELECT 1; SELECT 2;",
         "(SQL_STMT_DEF (SELECT_STMT_DEF (T_SELECT (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT)))))) "
         "(SQL_STMT_DEF (SELECT_STMT_DEF (T_SELECT (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT))))))",
         0, ""},
        {"EXPLAIN QUERY PLAN SELECT 1",
         "(SQL_STMT_DEF (T_EXPLAIN T_QUERY T_PLAN) (SELECT_STMT_DEF (T_SELECT (EXPR_DEF (SUB_EXPR_DEF "
         "(SUB_EXPR_OPT_DEF INT))))))",
         0, ""},
        // a statement ends at ";": the next one is not read into it
        {"SELECT 1 SELECT 2; SELECT 3",
         "(SQL_STMT_DEF (SELECT_STMT_DEF (T_SELECT (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT))))))", 1,
         "1:10-16 mismatched input SELECT expecting \"SEMI\""},
        // WITH before INSERT, UPDATE and DELETE: its nodes come first under the statement's root
        {"WITH c AS (SELECT 1) INSERT INTO t SELECT * FROM c",
         "(SQL_STMT_DEF (INSERT_STMT_DEF T_WITH ID T_AS LP (SELECT_STMT_DEF (T_SELECT (EXPR_DEF "
         "(SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT))))) RP T_INSERT T_INTO (DBNAME_DEF TNOP ID) (SELECT_STMT_DEF "
         "(T_SELECT STAR (T_FROM (DBNAME_DEF TNOP ID))))))",
         0, ""},
        {"WITH c AS (SELECT 1) SELECT * FROM c",
         "(SQL_STMT_DEF (SELECT_STMT_DEF T_WITH ID T_AS LP (SELECT_STMT_DEF (T_SELECT (EXPR_DEF "
         "(SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT))))) RP (T_SELECT STAR (T_FROM (DBNAME_DEF TNOP ID)))))",
         0, ""},
        {"WITH RECURSIVE c(x) AS (SELECT 1) UPDATE t SET a = 1",
         "(SQL_STMT_DEF (UPDATE_STMT_DEF (T_UPDATE T_WITH T_RECURSIVE ID (IDXLIST_DEF ID) T_AS LP "
         "(SELECT_STMT_DEF (T_SELECT (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT))))) RP (DBNAME_DEF TNOP "
         "ID) T_SET (SETLIST_DEF (SETITEM_DEF ID (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT))))))))",
         0, ""},
        {"WITH c AS (SELECT 1) DELETE FROM t",
         "(SQL_STMT_DEF (DELETE_STMT_DEF (T_DELETE T_WITH ID T_AS LP (SELECT_STMT_DEF (T_SELECT (EXPR_DEF "
         "(SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT))))) RP T_FROM (DBNAME_DEF TNOP ID))))",
         0, ""},
        {"WITH c AS (SELECT 1 DELETE FROM t; VACUUM", "(SQL_STMT_DEF T_VACUUM)", 1,
         "1:21-27 mismatched input DELETE expecting \"RP\""},
        {"REPLACE INTO t VALUES (1, 2)",
         "(SQL_STMT_DEF (INSERT_STMT_DEF T_REPLACE T_INTO (DBNAME_DEF TNOP ID) (SELECT_STMT_DEF T_VALUES "
         "(ITEMLIST_DEF (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT))) (EXPR_DEF (SUB_EXPR_DEF "
         "(SUB_EXPR_OPT_DEF INT)))))))",
         0, ""},
        {"VALUES (1, 2)",
         "(SQL_STMT_DEF (SELECT_STMT_DEF T_VALUES (ITEMLIST_DEF (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF "
         "INT))) (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT))))))",
         0, ""},
        {"INSERT INTO main.t (a, b) SELECT 1, 2",
         "(SQL_STMT_DEF (INSERT_STMT_DEF T_INSERT T_INTO (DBNAME_DEF ID ID) (INSCOLLIST_OPT_DEF (COLLIST_DEF "
         "ID ID)) (SELECT_STMT_DEF (T_SELECT (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT))) (EXPR_DEF "
         "(SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT)))))))",
         0, ""},
        {"CREATE TEMP VIEW IF NOT EXISTS main.v(a, b) AS SELECT 1, 2",
         "(SQL_STMT_DEF (CREATE_VIEW_DEF T_CREATE T_TEMP T_VIEW T_IF T_NOT T_EXISTS (DBNAME_DEF ID ID) "
         "(IDXLIST_DEF ID ID) T_AS (SELECT_STMT_DEF (T_SELECT (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF "
         "INT))) (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT)))))))",
         0, ""},
        {"CREATE TEMP TABLE IF NOT EXISTS s.t AS SELECT 1",
         "(SQL_STMT_DEF (CREATE_TABLE_DEF T_CREATE T_TEMP T_TABLE T_IF T_NOT T_EXISTS (DBNAME_DEF ID ID) "
         "T_AS (SELECT_STMT_DEF (T_SELECT (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF INT)))))))",
         0, ""},
        {"CREATE TRIGGER tr BEFORE INSERT ON t BEGIN SELECT RAISE(IGNORE); INSERT INTO x SELECT * FROM y; "
         "END",
         "(SQL_STMT_DEF (CREATE_TRIGGER_DEF T_CREATE T_TRIGGER (DBNAME_DEF TNOP ID) T_BEFORE T_INSERT T_ON "
         "(DBNAME_DEF TNOP ID) (TRIGGER_ACTION_DEF (TRIGGER_CMD_LIST_DEF (SELECT_STMT_DEF (T_SELECT "
         "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF (DFUNC_DEF T_RAISE LP (EXPR_DEF (SUB_EXPR_DEF "
         "(SUB_EXPR_OPT_DEF T_IGNORE))) RP)))))) T_INSERT T_INTO (DBNAME_DEF TNOP ID) (SELECT_STMT_DEF "
         "(T_SELECT STAR (T_FROM (DBNAME_DEF TNOP ID))))))))",
         0, ""},
        // outside the grammar: a hint at the first token it cannot take, and the next statement parses
        {"INSERT INTO t VALUES (1) ON CONFLICT DO NOTHING; VACUUM", "(SQL_STMT_DEF T_VACUUM)", 1,
         "1:26-28 mismatched input ON expecting \"SEMI\""},
        {"SELECT row_number() OVER (ORDER BY a) FROM t; VACUUM", "(SQL_STMT_DEF T_VACUUM)", 1,
         "1:26-27 mismatched input ( expecting \"SEMI\""},
        {"SELECT * FROM", "", 1, ""},
    };
    for (const auto& c : cases)
        check(c);
}

// The rules that the language services call directly read one construct and
// leave what follows unread.
TEST(SqlParserStatements, EntryRules) {
    // One grammar rule run by itself on a text that may go on after the construct, with the place
    // where it must stop.
    struct Case {
        // A pointer to the parser method to start with, so that one table can cover rules of
        // different kinds.
        TSqlParse::Rule rule;
        const char* text;
        // In token types. The CREATE rules called directly return their nodes without a root such
        // as CREATE_TABLE_DEF around them, so those cases start at T_CREATE; that root is seen
        // only when the statement is read through the script.
        const char* tree;
        int errors;
        const char* hints;
        int nextIndex; // buffer index (blanks included) of the token after the rule
    };
    // In the first case VACUUM is token 0, so the index 1 is the semicolon: sql_stmt leaves it to
    // its caller. For CREATE TABLE t (a) the closing parenthesis is token 8 and the rule stops at
    // 9. After an error the stops differ: sql_stmt moves past FOO to the end of the input, while
    // create_trigger_stmt stops on the END it could not take, token 14.
    const Case cases[] = {
        {&TSqliteParser::sql_stmt, "VACUUM; garbage", "(SQL_STMT_DEF T_VACUUM)", 0, "", 1},
        {&TSqliteParser::sql_stmt, "FOO", "", 1, "1:1-4 no viable alternative at input FOO", 1},
        {&TSqliteParser::create_table_stmt, "CREATE TABLE t (a); DROP TABLE t",
         "T_CREATE T_TABLE (DBNAME_DEF TNOP ID) (COLUMN_LIST_DEF (COLUMN_DEF ID CARGLIST_DEF))", 0, "", 9},
        {&TSqliteParser::create_virtual_table_stmt, "CREATE VIRTUAL TABLE v USING m(a b); x",
         "T_CREATE T_VIRTUAL T_TABLE (DBNAME_DEF TNOP ID) T_USING ID (VTABARGLIST_OPT_DEF ID ID RP)", 0, "",
         16},
        {&TSqliteParser::create_view_stmt, "CREATE VIEW v AS SELECT 1; DROP TABLE t",
         "T_CREATE T_VIEW (DBNAME_DEF TNOP ID) T_AS (SELECT_STMT_DEF (T_SELECT (EXPR_DEF (SUB_EXPR_DEF "
         "(SUB_EXPR_OPT_DEF INT)))))",
         0, "", 11},
        {&TSqliteParser::create_index_stmt, "CREATE INDEX i ON t (a) garbage",
         "T_CREATE T_INDEX (DBNAME_DEF TNOP ID) T_ON ID (COLUMN_NAME_DEF ID)", 0, "", 14},
        {&TSqliteParser::trigger_action, "BEGIN DELETE FROM t; END; x",
         "(TRIGGER_ACTION_DEF (TRIGGER_CMD_LIST_DEF T_DELETE T_FROM (DBNAME_DEF TNOP ID)))", 0, "", 10},
        // an error that no match repairs leaves the rule
        {&TSqliteParser::create_table_stmt, "CREATE TABLE t", "", 1, "", 5},
        {&TSqliteParser::create_trigger_stmt, "CREATE TRIGGER tr DELETE ON t BEGIN END", "", 1,
         "1:37-40 required (...)+ loop did not match anything at input END", 14},
    };
    for (const auto& c : cases) {
        const auto p = parse(c.rule, c.text);
        EXPECT_EQ(p.types, c.tree) << c.text;
        EXPECT_EQ(p.errors, c.errors) << c.text;
        EXPECT_EQ(joined(p.hints), c.hints) << c.text;
        // This is what a caller relies on to go on after the construct, so it is checked for the
        // failing cases too.
        EXPECT_EQ(p.nextIndex, c.nextIndex) << c.text;
    }
}

// A column without constraints has an empty constraint list whose span runs
// from the token after the column back to its name: it covers no text, so a
// walker that reads the list's source text finds nothing there.
TEST(SqlParserStatements, EmptyConstraintListSpansNoText) {
    // Each case picks one column without constraints and names the token that must open its empty
    // list's span.
    struct Case {
        const char* text;
        // Counted from 0 in the order of the column list.
        int column;    // which column of the list
        int tokenType; // the token after it
    };
    // The three places a bare column can stand: alone, before another column and at the end after
    // one with a type. The token that follows it is a parenthesis or a comma accordingly.
    const Case cases[] = {{"CREATE TABLE t(a)", 0, RP},
                          {"CREATE TABLE t(a, b INT)", 0, COMMA},
                          {"CREATE TABLE t(a INT, b)", 1, RP}};
    for (const auto& c : cases) {
        TSqlParse p(recognizer::Utf8ToUtf16(c.text));
        // Run through create_table_stmt directly, so the column list is an immediate child of the
        // returned root. The tree and the parse object both stay in scope, as the checks need the
        // nodes and the token buffer together.
        const auto tree = p.Run(&TSqliteParser::create_table_stmt);
        ASSERT_TRUE(tree) << c.text;
        // Starts out null and stays so if no child is a COLUMN_LIST_DEF; the ASSERT after the loop
        // then ends the test before anything is read through it.
        Ref<recognizer::ITree> columns;
        for (int i = 0; i < tree->getChildCount(); ++i)
            if (tree->getChild(i)->getType() == COLUMN_LIST_DEF) columns = tree->getChild(i);
        ASSERT_TRUE(columns) << c.text;
        const auto column = columns->getChild(c.column);
        // The constraint list is the last child of a column whether or not a type stands before
        // it, so it is found by counting from the end. For b without a type it is child 1, while a
        // column with a type has it further on.
        const auto constraints = column->getChild(column->getChildCount() - 1);
        // An ASSERT, because the index checks that follow would mean nothing on another kind of
        // node.
        ASSERT_EQ(constraints->getType(), CARGLIST_DEF) << c.text;
        EXPECT_EQ(constraints->getChildCount(), 0) << c.text;
        // The stop index is the token of the column's name. In CREATE TABLE t(a) the blanks count
        // too, so a is token 6 and ")" is token 7: the list starts at 7 and stops at 6.
        EXPECT_EQ(constraints->getTokenStopIndex(), column->getChild(0)->getTokenStartIndex()) << c.text;
        // The start index is looked up in the token buffer, which shows that it names a real
        // token: the one behind the column.
        EXPECT_EQ(p.tokens().get(constraints->getTokenStartIndex())->GetType(), c.tokenType) << c.text;
        // With the start one past the stop, toString has nothing to join and returns an empty
        // string. A walker that copies the list's text relies on this for bare columns.
        EXPECT_EQ(p.tokens().toString(constraints->getTokenStartIndex(), constraints->getTokenStopIndex()),
                  u"")
            << c.text;
    }
}

// Keywords that can be names keep their own text and type.
TEST(SqlParserStatements, KeywordsAsNames) {
    // Here key names a table and end a column and an index, [match] is a column's name in brackets
    // and temp a type. Two statements are used so that the words are tried both where they are
    // declared and where they are referred to.
    const auto p = parse(&TSqliteParser::sql_script,
                         "CREATE TABLE key (end, [match] temp); CREATE INDEX end ON key (end)");
    // The texts field shows the source words, so the brackets of [match] stay. The blank at the
    // end of the expected string belongs there: it separates the last statement from the EOF node,
    // which has no text to show.
    EXPECT_EQ(p.texts,
              "(SQL_STMT_DEF (CREATE_TABLE_DEF CREATE TABLE (DBNAME_DEF TNOP key) (COLUMN_LIST_DEF "
              "(COLUMN_DEF end CARGLIST_DEF) (COLUMN_DEF [match] temp CARGLIST_DEF)))) (SQL_STMT_DEF "
              "(CREATE_INDEX_DEF CREATE INDEX (DBNAME_DEF TNOP end) ON key (COLUMN_NAME_DEF end))) ");
    EXPECT_EQ(p.errors, 0);
}

// The parser keeps two states, one for a name that was read and one for a name it was still
// waiting for when it failed. The cases check both, so that a finished name leaves nothing
// pending. The rows with ORDER BY, LIMIT or a list of columns in SET make sure that what follows
// the target does not disturb the state found at its name.
TEST(SqlParserStatements, CompletionStateOfDroppedAndTargetNames) {
    struct Case {
        const char16_t* text;
        // The caret, counted from 1. The last case has 0, 0, which matches no token, so its state
        // can only come from the failure.
        int row, col;
        // ok is compared with OkInputState and pending with NgInputState. For DROP TRIGGER with
        // nothing behind it the first stays unknown and the second tells that a trigger's name was
        // due.
        schema::TInputState ok, pending;
    };
    // "DROP VIEW v": v at position 10 of line 1.
    const Case cases[] = {
        {u"DROP VIEW v", 1, 11, schema::isDropView, schema::isUnknown},
        {u"DROP INDEX main.v", 1, 17, schema::isDropIndex, schema::isUnknown},
        {u"DROP TABLE v", 1, 5, schema::isUnknown, schema::isUnknown},
        {u"DELETE FROM t", 1, 13, schema::isFromTable, schema::isUnknown},
        {u"UPDATE t SET a = 1", 1, 8, schema::isFromTable, schema::isUnknown},
        {u"UPDATE t SET (a, b) = (1, 2) ORDER BY a LIMIT 1", 1, 8, schema::isFromTable, schema::isUnknown},
        {u"DELETE FROM t ORDER BY a LIMIT 1", 1, 13, schema::isFromTable, schema::isUnknown},
        {u"DELETE FROM with", 1, 13, schema::isFromTable, schema::isUnknown},
        {u"DROP TRIGGER", 0, 0, schema::isUnknown, schema::isDropTrigger}, // failed in the name
    };
    for (const auto& c : cases) {
        TSqlParse p(c.text);
        // Set before Run, since the states are decided while the tokens are read. In DROP TABLE v
        // the caret at column 5 is on the blank after DROP, so neither state is set.
        p.parser().CurrentRow = c.row;
        p.parser().CurrentCol = c.col;
        // The whole script rule is run and not just the statement's own, so the states also have
        // to outlast the end of the statement. The returned tree is not needed.
        p.Run(&TSqliteParser::sql_script);
        EXPECT_EQ(p.parser().OkInputState, c.ok) << recognizer::Utf16ToUtf8(c.text);
        EXPECT_EQ(p.parser().NgInputState, c.pending) << recognizer::Utf16ToUtf8(c.text);
    }
}

// A character the lexer dropped is the error of the statement it lies in:
// that statement gets its hint and no tree, the others parse.
TEST(SqlParserStatements, LexicalErrorsFailTheirStatement) {
    // A script with a character or a literal the lexer cannot take, and where its one hint must
    // begin.
    struct Case {
        const char* text;
        const char* statements;
        int errors;
        // Only the position is compared, since the wording after it is not the subject here. For
        // the unterminated string just the row is given.
        const char* hintAt; // the start of the hint: row:begin-end
    };
    // Without the backslash "VACUUM x" would be a valid statement, so its missing tree shows that
    // the dropped character itself causes the failure. In the third case the semicolon right
    // behind the backslash still ends the statement. In the fourth the backslash stands alone
    // between two semicolons: the error is counted and reported at 2:1, but it belongs to no
    // VACUUM, so both trees remain.
    const Case cases[] = {
        {"VACUUM \\ x; VACUUM", "(SQL_STMT_DEF T_VACUUM)", 1, "1:8-9 "},
        {"VACUUM; VACUUM \\", "(SQL_STMT_DEF T_VACUUM)", 1, "1:16-17 "},
        {"VACUUM \\; VACUUM", "(SQL_STMT_DEF T_VACUUM)", 1, "1:8-9 "},
        {"VACUUM;\n\\ ;VACUUM", "(SQL_STMT_DEF T_VACUUM) (SQL_STMT_DEF T_VACUUM)", 1,
         "2:1-2 "},                        // no statement
        {"PRAGMA a = 'open", "", 1, "1:"}, // unterminated: the whole rest
    };
    for (const auto& c : cases) {
        const auto p = parse(&TSqliteParser::sql_script, c.text);
        const std::string statements = c.statements;
        EXPECT_EQ(p.types, statements.empty() ? "EOF" : statements + " EOF") << c.text;
        EXPECT_EQ(p.errors, c.errors) << c.text;
        // An ASSERT, because the next line reads the first hint. It also makes sure that the
        // lexer's error is not reported a second time by the parser.
        ASSERT_EQ(p.hints.size(), 1u) << c.text;
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // hint begins with the expected text; anything else gives npos. The full hint is added to
        // the message, as a prefix alone would not show what differed.
        EXPECT_EQ(p.hints[0].rfind(c.hintAt, 0), 0u) << c.text << ": " << p.hints[0];
    }
}

} // namespace
