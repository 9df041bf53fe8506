// The formatter's layouts of queries: SELECT with its clauses, compound
// selects, joins and table sources, common table expressions, sub-queries in
// expressions, INSERT with VALUES or a query, CREATE VIEW and CREATE TABLE ...
// AS, and queries inside trigger bodies; with the settings varied.
#include "formattest.h"

#include <gtest/gtest.h>

using namespace sqlparse;
using namespace formattest;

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
    CheckAll(
        {{"select a, b from t where x = 1 order by a",
          "SELECT \r\n  a , b \r\nFROM \r\n  t \r\nWHERE \r\n  x = 1 \r\nORDER BY \r\n  a ;\r\n"},
         {"select a from t order by a, b", "SELECT \r\n  a \r\nFROM \r\n  t \r\nORDER BY \r\n  a , b ;\r\n"}},
        Settings(fcUpper, fcUnchange, false));
    CheckAll({{"select a, b, c, d, e from t",
               "SELECT \r\n  a , b , \r\n  c , d , \r\n  e \r\nFROM \r\n  t ;\r\n"}},
             Settings(fcUpper, fcUnchange, true, 2));
    // Aliases, stars of a table and names follow the identifier case.
    CheckAll({{"Select t.*, x As y, x z From t Where a.B = 1",
               "select \r\n  T.*, \r\n  X as Y , \r\n  X Z \r\nfrom \r\n  T \r\nwhere \r\n  A.B = 1 ;\r\n"}},
             Settings(fcLower, fcUpper));
    CheckAll({{"SELECT a FROM t GROUP BY a", "Select \r\n  a \r\nFrom \r\n  t \r\nGroup By \r\n  a ;\r\n"}},
             Settings(fcFirstUpper));
}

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
    CheckAll({{"select 1 Union All select 2", "select \r\n  1 \r\nunion all \r\nselect \r\n  2 ;\r\n"}},
             Settings(fcLower));
}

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
        {"select * from (a join b) on 1",
         "SELECT \r\n  * \r\nFROM \r\n  ( \r\n    a JOIN \r\n    b \r\n  ) ON 1 ;\r\n"},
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

TEST(FormatQueries, InsertWithValuesOrAQuery) {
    CheckAll({
        {"insert into t(a,b) values(1,2)", "INSERT INTO t \r\n  ( \r\n    a , \r\n    b \r\n  ) \r\nVALUES "
                                           "\r\n  ( \r\n    1 , \r\n    2 \r\n  ) ;\r\n"},
        {"insert into t values (1)", "INSERT INTO t \r\nVALUES \r\n  ( \r\n    1 \r\n  ) ;\r\n"},
        {"insert into t select * from u", "INSERT INTO t \r\nSELECT \r\n  * \r\nFROM \r\n  u ;\r\n"},
        {"replace into main.t (a) select a from u",
         "REPLACE INTO main.t \r\n  ( \r\n    a \r\n  ) \r\nSELECT \r\n  a \r\nFROM \r\n  u ;\r\n"},
    });
    CheckAll({{"insert into t(a,b) values(1,2)",
               "INSERT INTO t \r\n  ( \r\n    a , b \r\n  ) \r\nVALUES \r\n  ( \r\n    1 , 2 \r\n  ) ;\r\n"}},
             Settings(fcUpper, fcUnchange, false));
}

TEST(FormatQueries, ViewsAndTablesFromQueries) {
    CheckAll({
        {"create view v as select a from t",
         "CREATE VIEW v AS \r\n  SELECT \r\n    a \r\n  FROM \r\n    t ;\r\n"},
        {"create temp view if not exists main.v (a, b) as select 1, 2",
         "CREATE TEMP VIEW IF NOT EXISTS main.v ( \r\n  a , \r\n  b \r\n) AS \r\n  SELECT \r\n    1 , \r\n"
         "    2 ;\r\n"},
        {"CREATE TEMP TABLE t AS SELECT 1", "CREATE TEMP TABLE t \r\nAS SELECT \r\n  1 ;\r\n"},
    });
    CheckAll({{"create view v as select a from t",
               "create view V as \r\n  select \r\n    A \r\n  from \r\n    T ;\r\n"}},
             Settings(fcLower, fcUpper));
}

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
}
