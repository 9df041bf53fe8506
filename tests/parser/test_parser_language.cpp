// The parser's language against the engine's, one row per construct: each
// statement goes through the script rule and through sqlite3_prepare_v2 of
// the engine the program loads (on an empty database, where "no such table"
// and other errors past the syntax count as accepted), and both must give
// the verdict of the row. For accepted statements the row also holds the
// tree, so the new forms keep what they say; the statement kind and the
// aliases of its queries are checked where the form touches them.
#include "corpus.h"
#include "parsertest.h"

#include "parser/parserutils.h"
#include "support/sqlconstructs.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* sql;
    bool accepted;    // the engine's verdict, and so the parser's
    const char* tree; // the statement's tree in text form; nullptr: not checked
};

// Trees are long: these shorten the common pieces.
std::string expand(std::string tree) {
    const std::pair<std::string, std::string> pieces[] = {
        {"$", "(EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF "},
    };
    for (const auto& [from, to] : pieces)
        for (std::size_t at = tree.find(from); at != std::string::npos; at = tree.find(from, at + to.size()))
            tree.replace(at, from.size(), to);
    return tree;
}

const Case kCases[] = {
    // Multi-row VALUES: INSERT, bare, in a CTE, in a trigger, in IN.
    {"INSERT INTO t VALUES (1, 2), (3, 4)", true,
     "(SQL_STMT_DEF (INSERT_STMT_DEF INSERT INTO (DBNAME_DEF TNOP t) (SELECT_STMT_DEF VALUES (ITEMLIST_DEF "
     "$1))) "
     "$2)))) (ITEMLIST_DEF $3))) $4)))))))"},
    {"VALUES (1), (2), (3)", true,
     "(SQL_STMT_DEF (SELECT_STMT_DEF VALUES (ITEMLIST_DEF $1)))) (ITEMLIST_DEF $2)))) (ITEMLIST_DEF "
     "$3))))))"},
    {"WITH c(x) AS (VALUES (1), (2)) SELECT x FROM c", true, nullptr},
    {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES (1), (2); END", true, nullptr},
    {"SELECT 1 WHERE 1 IN (VALUES (1), (2))", true, nullptr},
    {"INSERT INTO t VALUES (1), ", false, nullptr},
    {"INSERT INTO t VALUES (1) (2)", false, nullptr},
    {"VALUES (1), (2", false, nullptr},
    // Row values.
    {"SELECT (a, b) = (1, 2) FROM t", true,
     "(SQL_STMT_DEF (SELECT_STMT_DEF (SELECT $( $a))) , $b))) ))) = (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF ( $1))) "
     ", "
     "$2))) )))) (FROM (DBNAME_DEF TNOP t)))))"},
    {"SELECT (a, b) IN (SELECT x, y FROM u) FROM t", true, nullptr},
    {"SELECT (a, b, c) < (1, 2, 3) FROM t", true, nullptr},
    {"SELECT (SELECT 1, 2) = (1, 2)", true, nullptr},
    {"SELECT (1, ) FROM t", false, nullptr},
    {"SELECT (,1) FROM t", false, nullptr},
    // IS and IS NOT between any two expressions.
    {"SELECT a IS 1, a IS NOT b + 1 FROM t", true,
     "(SQL_STMT_DEF (SELECT_STMT_DEF (SELECT $a)) IS (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 1))) $a)) (IS NOT) "
     "(SUB_EXPR_DEF (SUB_EXPR_OPT_DEF b)) + (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF 1))) (FROM (DBNAME_DEF TNOP "
     "t)))))"},
    {"SELECT a IS NOT NULL, a IS NULL IS NULL, a COLLATE nocase IS NOT NULL FROM t", true,
     "(SQL_STMT_DEF (SELECT_STMT_DEF (SELECT $a) IS NOT NULL)) $a) IS NULL IS NULL)) $a) COLLATE nocase IS "
     "NOT "
     "NULL)) (FROM (DBNAME_DEF TNOP t)))))"},
    {"SELECT 1 WHERE a NOT BETWEEN 1 AND 2 IS NOT 1", true, nullptr},
    {"SELECT a IS FROM t", false, nullptr},
    {"SELECT a IS NOT FROM t", false, nullptr},
    // Stacked prefix operators.
    {"SELECT - - 8, + - a, NOT NOT a, ~ - a FROM t", true,
     "(SQL_STMT_DEF (SELECT_STMT_DEF (SELECT (EXPR_DEF (SUB_EXPR_DEF - - (SUB_EXPR_OPT_DEF 8))) (EXPR_DEF "
     "(SUB_EXPR_DEF + - (SUB_EXPR_OPT_DEF a))) (EXPR_DEF (SUB_EXPR_DEF NOT NOT (SUB_EXPR_OPT_DEF a))) "
     "(EXPR_DEF "
     "(SUB_EXPR_DEF ~ - (SUB_EXPR_OPT_DEF a))) (FROM (DBNAME_DEF TNOP t)))))"},
    {"SELECT * FROM t WHERE a = - - - 1", true, nullptr},
    {"SELECT - FROM t", false, nullptr},
    // Empty IN lists and table-valued functions after IN.
    {"SELECT 1 IN (), a NOT IN () FROM t", true,
     "(SQL_STMT_DEF (SELECT_STMT_DEF (SELECT $1) IN ( ))) $a) NOT IN ( ))) (FROM (DBNAME_DEF TNOP t)))))"},
    {"SELECT 1 WHERE 1 IN json_each('[1]')", true,
     "(SQL_STMT_DEF (SELECT_STMT_DEF (SELECT $1))) (WHERE $1) IN (DBNAME_DEF TNOP json_each) ( $'[1]'))) "
     ")))))))"},
    {"SELECT 1 IN (,)", false, nullptr},
    // Expressions, collations and sort orders in index columns.
    {"CREATE INDEX i2 ON t (a + b, lower(c) COLLATE nocase DESC, a COLLATE binary ASC)", true,
     "(SQL_STMT_DEF (CREATE_INDEX_DEF CREATE INDEX (DBNAME_DEF TNOP i2) ON t (COLUMN_NAME_DEF $a)) + "
     "(SUB_EXPR_DEF (SUB_EXPR_OPT_DEF b)))) (COLUMN_NAME_DEF (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF "
     "(DFUNC_DEF "
     "lower ( $c))) ))) COLLATE nocase)) DESC) (COLUMN_NAME_DEF a COLLATE binary ASC)))"},
    {"CREATE INDEX i2 ON t ((a), a COLLATE x COLLATE y, 'a' DESC)", true, nullptr},
    {"CREATE INDEX i2 ON t ()", false, nullptr},
    {"CREATE INDEX i2 ON t (a,)", false, nullptr},
    // Keys of PRIMARY KEY and UNIQUE table constraints: names with their
    // collations and orders (an expression there, which the engine refuses
    // while it reads the statement, is a row of the shared table).
    {"CREATE TABLE k (a, b, PRIMARY KEY (a DESC, b COLLATE nocase), UNIQUE (b ASC))", true,
     "(SQL_STMT_DEF (CREATE_TABLE_DEF CREATE TABLE (DBNAME_DEF TNOP k) (COLUMN_LIST_DEF (COLUMN_DEF a "
     "CARGLIST_DEF) "
     "(COLUMN_DEF b CARGLIST_DEF)) (TCONS_LIST_DEF PRIMARY KEY (IDXLIST_DEF a DESC b COLLATE nocase) UNIQUE "
     "(IDXLIST_DEF b ASC))))"},
    {"CREATE TABLE k (a, b, UNIQUE (((a)) COLLATE x, 'b'))", true, nullptr},
    {"CREATE TABLE k (a, FOREIGN KEY (a DESC) REFERENCES t)", false, nullptr},
    {"CREATE TABLE k (a, FOREIGN KEY (a) REFERENCES t (a COLLATE nocase))", false, nullptr},
    {"CREATE VIEW v (a DESC) AS SELECT 1", false, nullptr},
    // Table-valued functions in FROM, with or without arguments.
    {"SELECT * FROM ft(), json_each('[1]') AS j", true,
     "(SQL_STMT_DEF (SELECT_STMT_DEF (SELECT * (FROM (DBNAME_DEF TNOP ft) ( ) , (DBNAME_DEF TNOP json_each) "
     "$'[1]'))) AS j))))"},
    {"SELECT * FROM ft(, 1)", false, nullptr},
    // Keywords as names where the engine takes them, and only there.
    {"SELECT left, t.right FROM t", true,
     "(SQL_STMT_DEF (SELECT_STMT_DEF (SELECT $left))) (EXPR_DEF (SUB_EXPR_DEF (SUB_EXPR_OPT_DEF t . right))) "
     "(FROM "
     "(DBNAME_DEF TNOP t)))))"},
    {"SELECT left(1)", false, nullptr},
    {"SELECT raise FROM t", false, nullptr},
    {"SELECT raise(1)", false, nullptr},
    {"SELECT cast FROM t", false, nullptr},
    {"SELECT cast(1)", false, nullptr},
    {"SELECT t.cast, t.raise FROM t AS cast", true, nullptr},
};

TEST(SqlParserLanguage, EachConstructAsTheEngineJudgesIt) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sql);
        const std::u16string text = recognizer::Utf8ToUtf16(c.sql);
        sqlcorpus::TComparison engine;
        std::string error;
        ASSERT_TRUE(sqlcorpus::Compare(text, engine, error)) << error;
        ASSERT_EQ(engine.statements.size(), 1u);
        EXPECT_EQ(engine.statements[0].engineAccepts, c.accepted) << engine.statements[0].engineMessage;

        const auto parsed = parsertest::parse(&sqlparse::TSqliteParser::sql_script, c.sql);
        EXPECT_EQ(parsed.errors == 0, c.accepted) << parsed.types;
        if (c.tree) {
            EXPECT_EQ(parsed.texts, expand(c.tree) + " "); // the end of input has no text
        }
    }
}

// The statement kind and the query aliases of the new forms.
TEST(SqlParserLanguage, KindsAndAliasesOfTheNewForms) {
    EXPECT_EQ(GetStatementKind(QStringLiteral("INSERT INTO t VALUES (1), (2)")), schema::sstInsert);
    EXPECT_EQ(GetStatementKind(QStringLiteral("VALUES (1), (2)")), schema::sstSelect);
    EXPECT_EQ(GetStatementKind(QStringLiteral("CREATE INDEX i ON t (a + 1)")), schema::sstCreateIndex);
    EXPECT_EQ(GetStatementKind(QStringLiteral("CREATE TABLE k (a, PRIMARY KEY (a DESC))")),
              schema::sstCreateTable);

    sqlparse::TSqlParse p(u"SELECT * FROM ft() AS f, t WHERE (a, b) IN (SELECT x, y FROM u)");
    p.Run(&sqlparse::TSqliteParser::sql_script);
    ASSERT_EQ(p.errorCount(), 0);
    std::vector<std::string> aliases;
    for (const auto& q : p.parser().QueryAliasList) {
        std::string entry;
        for (const auto& a : *q->AliasList())
            entry += a->Table().toStdString() + "=" + a->Alias().toStdString() + " ";
        aliases.push_back(entry);
    }
    EXPECT_EQ(aliases, (std::vector<std::string>{"ft=f t= ", "u= "}));
}

// The shared table of constructs (tests/support/sql_constructs.tsv), one
// case per row with the engine's verdict beside it: the script split accepts
// exactly the rows the engine accepts and gives each accepted row back as its
// one statement; CREATE TABLE and CREATE INDEX rows also give their models.
TEST(SqlParserLanguage, TheSharedTableOfConstructs) {
    const auto rows = testsupport::SqlConstructs();
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        SCOPED_TRACE("line " + std::to_string(row.line) + ": " + row.name + ": " + row.sql);
        const QString sql = QString::fromStdString(row.sql);
        int col = 0, line = 0;
        QString hint;
        schema::TStringListRef statements;
        const bool accepted = SplitSqlScript(sql + "\n;", col, line, hint, statements);
        EXPECT_EQ(accepted, row.accept) << hint.toStdString();
        if (!accepted || !row.accept) continue;
        ASSERT_EQ(statements->size(), 1);
        // As written, up to its last token (a comment left open runs past it).
        const QString rest = sql.mid(statements->at(0).size()).trimmed();
        EXPECT_TRUE(sql.startsWith(statements->at(0)) && (rest.isEmpty() || rest.startsWith("/*")))
            << statements->at(0).toStdString();
        if (row.sql.rfind("CREATE TABLE", 0) == 0 && row.sql.find(" AS ") == std::string::npos) {
            EXPECT_NE(ParseTableDef(sql), nullptr);
        }
        if (row.sql.rfind("CREATE INDEX", 0) == 0) {
            EXPECT_NE(ParseIndexDef(sql), nullptr);
        }
    }
}

} // namespace
