// The formatter's layouts of queries: SELECT with its clauses, compound
// selects, joins and table sources, common table expressions, sub-queries in
// expressions, INSERT with VALUES or a query, CREATE VIEW and CREATE TABLE ...
// AS, and queries inside trigger bodies; with the settings varied.
#include "formattest.h"
#include "support/sqlconstructs.h"

#include <gtest/gtest.h>

using namespace sqlparse;
using namespace formattest;

// The pairs hold an input and the exact text expected for it, so blanks and CRLF line ends count.
// A clause keyword takes its own line and its content is indented by two, with a blank before the
// line break. Commas in the select list, GROUP BY and ORDER BY end the line under these settings,
// but LIMIT keeps its operands together: "limit 5, 10" gives "5 , 10" on one line.
TEST(FormatQueries, SelectClauses) {
    CheckAll({
        {"select a, b from t where x = 1 order by a",
         "SELECT \r\n  a , \r\n  b \r\nFROM \r\n  t \r\nWHERE \r\n  x = 1 \r\nORDER BY \r\n  a ;\r\n"},
        {"select distinct a from t group by a, b having count(*) > 1 order by a desc, b asc",
         "SELECT DISTINCT \r\n  a \r\nFROM \r\n  t \r\nGROUP BY \r\n  a , \r\n  b \r\nHAVING \r\n"
         "  count( * ) > 1 \r\nORDER BY \r\n  a DESC , \r\n  b ASC ;\r\n"},
        {"select all * from t", "SELECT ALL \r\n  * \r\nFROM \r\n  t ;\r\n"},
        {"select 1", "SELECT \r\n  1 ;\r\n"},
        // The star of a table: no blank after it, a comma right after it.
        {"select t.* from t", "SELECT \r\n  t.*\r\nFROM \r\n  t ;\r\n"},
        {"select t.*, a from t", "SELECT \r\n  t.*, \r\n  a \r\nFROM \r\n  t ;\r\n"},
        {"select \"q\".*, [a b].*", "SELECT \r\n  \"q\".*, \r\n  [a b].*;\r\n"},
        // Column aliases with and without AS.
        {"select x as y, x y, x 'z' from t",
         "SELECT \r\n  x AS y , \r\n  x y , \r\n  x 'z' \r\nFROM \r\n  t ;\r\n"},
        {"select a from t limit 10 offset 5",
         "SELECT \r\n  a \r\nFROM \r\n  t \r\nLIMIT \r\n  10 OFFSET 5 ;\r\n"},
        {"select a from t limit 5, 10", "SELECT \r\n  a \r\nFROM \r\n  t \r\nLIMIT \r\n  5 , 10 ;\r\n"},
        {"select a from t limit 1", "SELECT \r\n  a \r\nFROM \r\n  t \r\nLIMIT \r\n  1 ;\r\n"},
    });
    // With the third argument false, the commas of the select list and of ORDER BY no longer end
    // the line. The breaks around the clause keywords stay, because they do not come from the
    // comma setting.
    CheckAll(
        {{"select a, b from t where x = 1 order by a",
          "SELECT \r\n  a , b \r\nFROM \r\n  t \r\nWHERE \r\n  x = 1 \r\nORDER BY \r\n  a ;\r\n"},
         {"select a from t order by a, b", "SELECT \r\n  a \r\nFROM \r\n  t \r\nORDER BY \r\n  a , b ;\r\n"}},
        Settings(fcUpper, fcUnchange, false));
    // The fourth argument is the number of commas to a line. With 2, the four commas between a and
    // e break after the second and the fourth, which gives the lines "a , b ,", "c , d ," and "e".
    CheckAll({{"select a, b, c, d, e from t",
               "SELECT \r\n  a , b , \r\n  c , d , \r\n  e \r\nFROM \r\n  t ;\r\n"}},
             Settings(fcUpper, fcUnchange, true, 2));
    // Aliases, stars of a table and names follow the identifier case.
    CheckAll({{"Select t.*, x As y, x z From t Where a.B = 1",
               "select \r\n  T.*, \r\n  X as Y , \r\n  X Z \r\nfrom \r\n  T \r\nwhere \r\n  A.B = 1 ;\r\n"}},
             Settings(fcLower, fcUpper));
    // A keyword of two words gets a capital in both, so GROUP BY becomes "Group By" and not "Group
    // by".
    CheckAll({{"SELECT a FROM t GROUP BY a", "Select \r\n  a \r\nFrom \r\n  t \r\nGroup By \r\n  a ;\r\n"}},
             Settings(fcFirstUpper));
}

// A set operator stands on its own line at the depth of the selects it joins. A chain stays flat:
// with UNION, EXCEPT and INTERSECT in one statement, the fourth SELECT still begins in the first
// column. A row of VALUES is a parenthesis block, with the brackets indented by two and the values
// by four.
TEST(FormatQueries, CompoundSelectsAndValues) {
    CheckAll({
        {"select 1 union all select 2", "SELECT \r\n  1 \r\nUNION ALL \r\nSELECT \r\n  2 ;\r\n"},
        {"select 1 union select 2 except select 3 intersect select 4",
         "SELECT \r\n  1 \r\nUNION \r\nSELECT \r\n  2 \r\nEXCEPT \r\nSELECT \r\n  3 \r\nINTERSECT \r\nSELECT "
         "\r\n"
         "  4 ;\r\n"},
        {"select a from t union values (1)",
         "SELECT \r\n  a \r\nFROM \r\n  t \r\nUNION \r\nVALUES \r\n  ( \r\n    1 \r\n  ) ;\r\n"},
        {"values (1, 2)", "VALUES \r\n  ( \r\n    1 , \r\n    2 \r\n  ) ;\r\n"},
    });
    // Both words of "Union All" follow the keyword case, unlike the middle words of a longer join
    // operator, which follow the identifier case.
    CheckAll({{"select 1 Union All select 2", "select \r\n  1 \r\nunion all \r\nselect \r\n  2 ;\r\n"}},
             Settings(fcLower));
}

// JOIN ends the line of the table before it, so the next table begins a new line and keeps its
// alias, INDEXED BY and ON beside it. USING instead opens a block two columns deeper than the
// table. Nested brackets in FROM add two columns a level: in "((a), (values (1)) v)" the outer
// bracket is at 2, the inner ones at 4, VALUES at 6, its row at 8 and the value at 10.
TEST(FormatQueries, JoinsAndTableSources) {
    CheckAll({
        {"select * from a join b on a.id = b.id",
         "SELECT \r\n  * \r\nFROM \r\n  a JOIN \r\n  b ON a.id = b.id ;\r\n"},
        // A comma between tables always ends the line.
        {"select * from a, b", "SELECT \r\n  * \r\nFROM \r\n  a , \r\n  b ;\r\n"},
        {"select * from a left join b using (x, y)",
         "SELECT \r\n  * \r\nFROM \r\n  a LEFT JOIN \r\n  b USING \r\n    ( \r\n      x , \r\n      y \r\n   "
         " ) ;\r\n"},
        {"select * from a natural left outer join b cross join c inner join d",
         "SELECT \r\n  * \r\nFROM \r\n  a NATURAL left outer JOIN \r\n  b CROSS JOIN \r\n  c INNER JOIN \r\n "
         " d ;\r\n"},
        {"select * from main.t as x indexed by i, u not indexed",
         "SELECT \r\n  * \r\nFROM \r\n  main.t AS x INDEXED BY i , \r\n  u NOT INDEXED ;\r\n"},
        // A table-valued function's arguments in a parenthesis block.
        {"select * from f(1, 'a') as r",
         "SELECT \r\n  * \r\nFROM \r\n  f ( \r\n    1 , \r\n    'a' \r\n  ) AS r ;\r\n"},
        // A sub-query or a nested list in FROM.
        {"select * from (select 1) as s",
         "SELECT \r\n  * \r\nFROM \r\n  ( \r\n    SELECT \r\n      1 \r\n  ) AS s ;\r\n"},
        {"select * from c, (a join b) on 1",
         "SELECT \r\n  * \r\nFROM \r\n  c , \r\n  ( \r\n    a JOIN \r\n    b \r\n  ) ON 1 ;\r\n"},
        {"select * from t indexed by i", "SELECT \r\n  * \r\nFROM \r\n  t INDEXED BY i ;\r\n"},
        {"select 1 from ((a), (values (1)) v)",
         "SELECT \r\n  1 \r\nFROM \r\n  ( \r\n    ( \r\n      a \r\n    ) , \r\n    ( \r\n      VALUES \r\n"
         "        ( \r\n          1 \r\n        ) \r\n    ) v \r\n  ) ;\r\n"},
    });
    // The join keywords after the first are names to the grammar: identifier case.
    CheckAll({{"select * from a NATURAL LEFT OUTER JOIN b",
               "SELECT \r\n  * \r\nFROM \r\n  a NATURAL left outer JOIN \r\n  b ;\r\n"},
              {"SELECT * FROM A LEFT JOIN B", "SELECT \r\n  * \r\nFROM \r\n  a LEFT JOIN \r\n  b ;\r\n"}},
             Settings(fcUpper, fcLower));
    // The comma setting does not apply to the comma between tables.
    CheckAll({{"select * from a, b", "SELECT \r\n  * \r\nFROM \r\n  a , \r\n  b ;\r\n"}},
             Settings(fcUpper, fcUnchange, false));
}

// A line holding nothing but the two blanks of the indent comes before a table expression's name,
// both after WITH and after the comma between two of them. The expected texts need those trailing
// blanks. The column list and the body are separate blocks that close at column two, and the main
// query then returns to the first column, also when the WITH belongs to an INSERT.
TEST(FormatQueries, CommonTableExpressions) {
    CheckAll({
        {"with x(a) as (select 1) select a from x", "WITH \r\n  \r\n  x ( \r\n    a \r\n  ) AS ( \r\n    "
                                                    "SELECT \r\n      1 \r\n  ) \r\nSELECT \r\n  a \r\n"
                                                    "FROM \r\n  x ;\r\n"},
        {"with recursive c(n) as (select 1 union all select n + 1 from c), d as (select 2) select n from c",
         "WITH RECURSIVE \r\n  \r\n  c ( \r\n    n \r\n  ) AS ( \r\n    SELECT \r\n      1 \r\n    UNION ALL "
         "\r\n"
         "    SELECT \r\n      n + 1 \r\n    FROM \r\n      c \r\n  ) , \r\n  \r\n  d AS ( \r\n    SELECT "
         "\r\n"
         "      2 \r\n  ) \r\nSELECT \r\n  n \r\nFROM \r\n  c ;\r\n"},
        {"insert into t with x as (select 1) select * from x",
         "INSERT INTO t \r\nWITH \r\n  \r\n  x AS ( \r\n    SELECT \r\n      1 \r\n  ) \r\nSELECT \r\n  * "
         "\r\n"
         "FROM \r\n  x ;\r\n"},
    });
}

// Where a bracket goes depends on what stands before it. As a select item, or inside a function
// call, it stays on the current line and its query is indented by four. After IN or EXISTS it
// moves to a new line at column four, with the content at six. A plain list such as "(1, 2)" after
// NOT IN is laid out in the same way as a sub-query.
TEST(FormatQueries, SubQueriesInExpressions) {
    CheckAll({
        {"select (select 1)", "SELECT \r\n  ( \r\n    SELECT \r\n      1 \r\n  ) ;\r\n"},
        {"delete from t where x in (select y from u)",
         "DELETE FROM t \r\nWHERE \r\n  x IN \r\n    ( \r\n      SELECT \r\n        y \r\n      FROM \r\n"
         "        u \r\n    ) ;\r\n"},
        {"select * from t where not exists (select 1 from u where u.a = t.a)",
         "SELECT \r\n  * \r\nFROM \r\n  t \r\nWHERE \r\n  NOT EXISTS \r\n    ( \r\n      SELECT \r\n"
         "        1 \r\n      FROM \r\n        u \r\n      WHERE \r\n        u.a = t.a \r\n    ) ;\r\n"},
        {"select a not in (1, 2) from t",
         "SELECT \r\n  a NOT IN \r\n    ( \r\n      1 , \r\n      2 \r\n    ) \r\nFROM \r\n  t ;\r\n"},
        {"select f((select 1)) x", "SELECT \r\n  f( ( \r\n    SELECT \r\n      1 \r\n  ) ) x ;\r\n"},
    });
}

// The column list is a block of its own below the target, and VALUES or the query begins again in
// the first column. Without a column list, that part follows directly on the line after the
// target.
TEST(FormatQueries, InsertWithValuesOrAQuery) {
    CheckAll({
        {"insert into t(a,b) values(1,2)", "INSERT INTO t \r\n  ( \r\n    a , \r\n    b \r\n  ) \r\nVALUES "
                                           "\r\n  ( \r\n    1 , \r\n    2 \r\n  ) ;\r\n"},
        {"insert into t values (1)", "INSERT INTO t \r\nVALUES \r\n  ( \r\n    1 \r\n  ) ;\r\n"},
        {"insert into t select * from u", "INSERT INTO t \r\nSELECT \r\n  * \r\nFROM \r\n  u ;\r\n"},
        {"replace into main.t (a) select a from u",
         "REPLACE INTO main.t \r\n  ( \r\n    a \r\n  ) \r\nSELECT \r\n  a \r\nFROM \r\n  u ;\r\n"},
    });
    // Turning off the line break at commas joins the items inside the brackets, in the column list
    // and in the row alike. The brackets still take lines of their own.
    CheckAll({{"insert into t(a,b) values(1,2)",
               "INSERT INTO t \r\n  ( \r\n    a , b \r\n  ) \r\nVALUES \r\n  ( \r\n    1 , 2 \r\n  ) ;\r\n"}},
             Settings(fcUpper, fcUnchange, false));
}

// The two kinds of AS differ. A view's AS ends the header line and its query is indented one level
// below. A table's AS begins a new line together with SELECT, and the query is not indented.
TEST(FormatQueries, ViewsAndTablesFromQueries) {
    CheckAll({
        {"create view v as select a from t",
         "CREATE VIEW v AS \r\n  SELECT \r\n    a \r\n  FROM \r\n    t ;\r\n"},
        {"create temp view if not exists main.v (a, b) as select 1, 2",
         "CREATE TEMP VIEW IF NOT EXISTS main.v ( \r\n  a , \r\n  b \r\n) AS \r\n  SELECT \r\n    1 , \r\n"
         "    2 ;\r\n"},
        {"CREATE TEMP TABLE t AS SELECT 1", "CREATE TEMP TABLE t \r\nAS SELECT \r\n  1 ;\r\n"},
    });
    // The view's name counts as an identifier, like the column and the table inside its query: v,
    // a and t all come out in upper case while the keywords go to lower case.
    CheckAll({{"create view v as select a from t",
               "create view V as \r\n  select \r\n    A \r\n  from \r\n    T ;\r\n"}},
             Settings(fcLower, fcUpper));
}

// The event and the ON clause take a line each, and an empty line separates this header from
// BEGIN. The commands in the body have the layout of free-standing statements moved right by two
// columns, so the brackets of a VALUES row go from column two to column four.
TEST(FormatQueries, QueriesInTriggerBodies) {
    // RAISE reaches the walker as a function call and is written as one.
    CheckAll({
        {"create trigger tr after insert on t begin insert into x values (new.a); insert into y (b) select "
         "1; "
         "select raise(ignore); end",
         "CREATE TRIGGER tr \r\nAFTER INSERT \r\nON t \r\n\r\nBEGIN \r\n  INSERT INTO x \r\n  VALUES \r\n    "
         "( \r\n"
         "      new.a \r\n    ) ;\r\n  INSERT INTO y \r\n    ( \r\n      b \r\n    ) \r\n  SELECT \r\n    1 "
         ";\r\n"
         "  SELECT \r\n    raise( ignore ) ;\r\nEND ;\r\n"},
    });
    // A separate settings object, so that the changed format type reaches no other check.
    TFormatterSettings body = Settings();
    // This type takes a trigger's text from WHEN onwards, without the CREATE TRIGGER header.
    body.SetFormatType(ftTriggerAction);
    // The expected text ends in "END " with no semicolon and no line break, whereas a whole CREATE
    // TRIGGER statement ends in "END ;" and a line break. There is also no empty line before BEGIN
    // here.
    CheckAll({{"when new.a > 0 begin select 1 from t; insert into x values (1); end",
               "WHEN \r\n  new.a > 0 \r\nBEGIN \r\n  SELECT \r\n    1 \r\n  FROM \r\n    t ;\r\n  INSERT "
               "INTO x \r\n"
               "  VALUES \r\n    ( \r\n      1 \r\n    ) ;\r\nEND "}},
             body);
}

// Query forms of every shape the parser builds go round: the formatted text
// parses again to the same tokens, keeps its comments and formats to itself.
TEST(FormatQueries, EveryQueryShapeGoesRound) {
    // No layouts are written down for these, so a new shape needs nothing but its source text,
    // closed with ";" like the others. Several entries use a keyword as a name, such as the alias
    // in "t AS INDEXED", which must not be taken for the start of INDEXED BY. The last entry puts
    // comments between the tokens of a statement; a "--" comment runs to the end of its line, so
    // whatever follows it has to begin on a new one.
    const char16_t* const queries[] = {
        u"SELECT 1 FROM t AS INDEXED;",
        u"SELECT 1 FROM t AS INDEXED, u AS indexed WHERE 1;",
        u"SELECT 1 FROM t x NOT INDEXED;",
        u"SELECT 1 FROM a, b ON 1;",
        u"SELECT 1 FROM a JOIN (b) USING (x);",
        u"SELECT * FROM t INDEXED BY i, u AS v INDEXED BY j, w NOT INDEXED;",
        u"SELECT 'q'.*, [a b].*, * FROM t;",
        u"SELECT a 'x', b AS \"y\", c AS left, d [e f] FROM t;",
        u"SELECT t.c, 'q'.c, left.c, count(*), s.t.c, [x].\"y\" FROM t;",
        u"SELECT 1 FROM a LEFT OUTER JOIN b, c NATURAL CROSS JOIN d INNER JOIN e ON d.x = e.x;",
        u"WITH t AS (WITH u AS (SELECT 1) SELECT 2) SELECT 3;",
        u"SELECT f((SELECT 1)), (1 + 2) * 3, ((a));",
        u"SELECT 1 FROM ((a), (VALUES (1)) v, (SELECT 2) AS w);",
        u"SELECT a FROM t LIMIT (SELECT 1) OFFSET 2 * 3;",
        u"SELECT x FROM t WHERE a IN main.t2 AND b NOT IN (SELECT c FROM u);",
        u"SELECT count(DISTINCT a), count(ALL b), max(a, b), f() FROM t GROUP BY 1, 2 HAVING 1;",
        u"SELECT -a, ~b, +c, NOT d, a IS NOT NULL, a ISNULL, a NOTNULL, a NOT NULL FROM t;",
        u"SELECT CAST(a AS INTEGER), CAST(b AS VARCHAR(10)), a COLLATE nocase FROM t;",
        u"SELECT CASE a WHEN 1 THEN 2 ELSE 3 END, CASE WHEN a THEN b END FROM t;",
        u"SELECT * FROM t ORDER BY a COLLATE nocase DESC, b ASC, c;",
        u"SELECT DISTINCT * FROM t UNION SELECT ALL a FROM u INTERSECT VALUES (1) EXCEPT SELECT 2;",
        u"SELECT a FROM t WHERE a LIKE 'x%' ESCAPE '\\' OR a NOT GLOB 'y*' OR a REGEXP 'z' OR a MATCH 'w';",
        u"SELECT a FROM t WHERE a BETWEEN 1 AND 2 AND b NOT BETWEEN 3 AND 4;",
        u"SELECT a FROM t WHERE EXISTS (SELECT 1) AND NOT EXISTS (SELECT 2 FROM u WHERE u.a = t.a);",
        u"SELECT :a, @b, $c, ?, ?4, x'0aFF', 1.5e3, 'it''s', NULL, current_time FROM t;",
        u"WITH x AS (SELECT 1) INSERT INTO t SELECT * FROM x;",
        u"INSERT INTO t WITH RECURSIVE x(n) AS (SELECT 1 UNION SELECT n FROM x) SELECT n FROM x;",
        u"INSERT INTO t (a, b) VALUES (1, (SELECT max(b) FROM t));",
        u"CREATE VIEW v (a) AS WITH c AS (SELECT 1) SELECT * FROM c UNION ALL SELECT 2;",
        u"CREATE TABLE t2 AS SELECT a, b FROM t WHERE 0;",
        u"CREATE INDEX i ON t (a) WHERE a IN (SELECT b FROM u);",
        u"CREATE TRIGGER tr AFTER DELETE ON t BEGIN INSERT INTO log SELECT old.a, (SELECT 1); SELECT 1 FROM "
        u"t; "
        u"END;",
        u"-- lead\nSELECT a, -- after a\n  b /* after b */ FROM t -- after t\n  JOIN /* before u */ u ON t.x "
        u"= "
        u"/* after = */ u.x\n  WHERE (a -- inside\n  ) ORDER BY 1; -- last\n",
    };
    // The statements are gathered first and handed over in a single call after the loop.
    std::vector<std::u16string> statements;
    for (const char16_t* q : queries) {
        statements.emplace_back(q);
        // A failed expectation does not stop the loop, so one run reports each statement that does
        // not parse, with its text. The comparison of counts below could not tell which one it
        // was.
        EXPECT_TRUE(ParsesCleanly(q)) << s8(q);
    }
    // The returned number has to match the number of statements handed in.
    EXPECT_EQ(RoundTrip(statements), static_cast<int>(statements.size()));
}

// Every row of the shared table of constructs that the engine accepts goes
// round: the formatter keeps each token of the engine's wider forms (row
// assignments, ORDER BY and LIMIT on UPDATE and DELETE, table constraints
// without commas, a constraint's name alone, CAST without a type, the
// engine's parameters, blobs and open comments) and formats its text to
// itself.
TEST(FormatQueries, TheSharedTableOfConstructsGoesRound) {
    std::vector<std::u16string> statements;
    for (const auto& row : testsupport::SqlConstructs()) {
        // Rows the engine rejects are skipped, since the round trip starts from text that parses
        // cleanly.
        if (!row.accept) continue;
        // A comment left open swallows what comes after it: the ";" goes
        // before it, and the formatter keeps the comment at the very end.
        std::string sql = row.sql + ";";
        if (const auto open = row.sql.rfind("/*");
            open != std::string::npos && row.sql.find("*/", open) == std::string::npos)
            sql = row.sql.substr(0, open) + "; " + row.sql.substr(open);
        // The table holds UTF-8, while the parser and the formatter helpers take UTF-16.
        statements.push_back(recognizer::Utf8ToUtf16(sql));
        // The message gives the line and the text from the table, without the semicolon added
        // above, so the row can be found again.
        EXPECT_TRUE(ParsesCleanly(statements.back())) << "line " << row.line << ": " << row.sql;
    }
    // Guards against an empty pass: if the table were empty or no row were marked as accepted, the
    // comparison below could hold with zero on both sides. The bound is a floor and not the exact
    // count, so rows can be added freely.
    ASSERT_GT(statements.size(), 100u);
    EXPECT_EQ(RoundTrip(statements), static_cast<int>(statements.size()));
}
