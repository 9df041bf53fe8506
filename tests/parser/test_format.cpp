// The formatter walker and FormatSql: literal layouts, settings, comments,
// failures, and the round trip over real scripts (the text parses again to
// the same tokens, keeps its comments, and a second run changes nothing).
#include "formattest.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

using namespace recognizer;
using namespace sqlparse;
using namespace formattest;

TEST(Format, StatementsAndExplain) {
    // Each word is followed by a space, which explains the blank before ";" and before each line
    // end. The source needs no ";" of its own: every statement gets exactly one, and the empty
    // statements between extra semicolons vanish.
    CheckAll({
        {"explain query plan delete from t where a=1",
         "EXPLAIN QUERY PLAN \r\n  DELETE FROM t \r\n  WHERE \r\n    a = 1 ;\r\n"},
        {"explain delete from t", "EXPLAIN \r\n  DELETE FROM t ;\r\n"},
        // Every line of the statement one level deeper.
        {"explain create table t (a, b)",
         "EXPLAIN \r\n  CREATE TABLE t \r\n  ( \r\n    a , \r\n    b \r\n  ) ;\r\n"},
        {"explain query plan select a from t",
         "EXPLAIN QUERY PLAN \r\n  SELECT \r\n    a \r\n  FROM \r\n    t ;\r\n"},
        {"vacuum", "VACUUM ;\r\n"},
        {";;vacuum;;analyze", "VACUUM ;\r\nANALYZE ;\r\n"},
        {"", ""},
    });
}

TEST(Format, DataChangingStatements) {
    // The clauses stand at the left edge and their contents one level, two spaces, deeper. The
    // column list of INSERT is a part of the clause before it, so its parentheses are already one
    // level in and its columns two.
    CheckAll({
        {"update t set a=1,b=2 where id=3",
         "UPDATE t \r\nSET \r\n  a = 1 , \r\n  b = 2 \r\nWHERE \r\n  id = 3 ;\r\n"},
        {"update or fail main.t not indexed set a = ? where c notnull",
         "UPDATE OR FAIL main.t NOT INDEXED \r\nSET \r\n  a = ? \r\nWHERE \r\n  c NOTNULL ;\r\n"},
        {"replace into t default values", "REPLACE INTO t \r\nDEFAULT VALUES ;\r\n"},
        {"insert or ignore into t (a, b) default values",
         "INSERT OR IGNORE INTO t \r\n  ( \r\n    a , \r\n    b \r\n  ) \r\nDEFAULT VALUES ;\r\n"},
        {"delete from main.t indexed by i where x>1",
         "DELETE FROM main.t INDEXED BY i \r\nWHERE \r\n  x > 1 ;\r\n"},
    });
    // Without comma breaks the lists stay on one line; every 2nd comma breaks with 2.
    CheckAll({{"update t set a=1,b=2,c=3", "UPDATE t \r\nSET \r\n  a = 1 , b = 2 , c = 3 ;\r\n"}},
             Settings(fcUpper, fcUnchange, false));
    // The first comma stays on the line and the second breaks it, so "a = 1 , b = 2 ," is followed
    // by "c = 3" on a new line.
    CheckAll({{"update t set a=1,b=2,c=3", "UPDATE t \r\nSET \r\n  a = 1 , b = 2 , \r\n  c = 3 ;\r\n"}},
             Settings(fcUpper, fcUnchange, true, 2));
}

TEST(Format, ShortSchemaAndTransactionStatements) {
    CheckAll({
        {"pragma foreign_keys = on", "PRAGMA foreign_keys = ON ;\r\n"},
        {"pragma foreign_keys = off", "PRAGMA foreign_keys = off ;\r\n"},
        {"pragma journal_mode=wal", "PRAGMA journal_mode = wal ;\r\n"},
        {"pragma main.cache_size = -2000", "PRAGMA main.cache_size = - 2000 ;\r\n"},
        {"pragma table_info(t1)", "PRAGMA table_info ( t1 ) ;\r\n"},
        {"pragma integrity_check", "PRAGMA integrity_check ;\r\n"},
        {"attach 'a.db' as aux", "ATTACH 'a.db' AS aux ;\r\n"},
        {"attach database 'a.db' as aux key 'k'", "ATTACH DATABASE 'a.db' AS aux KEY 'k' ;\r\n"},
        {"detach database aux", "DETACH DATABASE aux ;\r\n"},
        {"analyze", "ANALYZE ;\r\n"},
        {"reindex main.idx1", "REINDEX main.idx1 ;\r\n"},
        {"alter table t rename to u", "ALTER TABLE t \r\nRENAME TO u ;\r\n"},
        {"alter table main.t add column c int default 0",
         "ALTER TABLE main.t \r\nADD COLUMN c int DEFAULT 0 ;\r\n"},
        {"alter table t add c int default 0", "ALTER TABLE t \r\nADD c int DEFAULT 0 ;\r\n"},
        {"vacuum main", "VACUUM main ;\r\n"},
        {"drop table if exists main.t", "DROP TABLE IF EXISTS main.t ;\r\n"},
        {"drop index i", "DROP INDEX i ;\r\n"},
        {"begin", "BEGIN ;\r\n"},
        {"begin immediate transaction", "BEGIN IMMEDIATE TRANSACTION ;\r\n"},
        {"begin deferred transaction tx1", "BEGIN DEFERRED TRANSACTION tx1 ;\r\n"},
        {"commit", "COMMIT ;\r\n"},
        {"end transaction", "END TRANSACTION ;\r\n"},
        {"rollback to savepoint sp1", "ROLLBACK TO SAVEPOINT sp1 ;\r\n"},
        {"rollback transaction to sp1", "ROLLBACK TRANSACTION TO sp1 ;\r\n"},
        {"savepoint sp1", "SAVEPOINT sp1 ;\r\n"},
        {"release sp1", "RELEASE sp1 ;\r\n"},
        {"release savepoint sp1", "RELEASE SAVEPOINT sp1 ;\r\n"},
    });
    // With fcUnchange as the keyword case the keywords keep the letters of the source, even a
    // mixed spelling.
    CheckAll({{"Begin Transaction", "Begin Transaction ;\r\n"}}, Settings(fcUnchange));
    CheckAll({{"pragma journal_mode = wal", "PRAGMA JOURNAL_MODE = wal ;\r\n"},
              {"savepoint sp1", "SAVEPOINT SP1 ;\r\n"}},
             Settings(fcUpper, fcUpper));
}

TEST(Format, CreateTable) {
    CheckAll({
        {"create table if not exists main.t1 (id integer primary key, name text not null, constraint u "
         "unique "
         "(name))",
         "CREATE TABLE IF NOT EXISTS main.t1 \r\n( \r\n  id integer PRIMARY KEY , \r\n  name text NOT NULL , "
         "\r\n"
         "  CONSTRAINT u UNIQUE \r\n    ( \r\n      name \r\n    ) \r\n) ;\r\n"},
        {"create table t1 (id integer primary key, name text not null)",
         "CREATE TABLE t1 \r\n( \r\n  id integer PRIMARY KEY , \r\n  name text NOT NULL \r\n) ;\r\n"},
        {"create table t (id integer primary key asc on conflict replace autoincrement not null)",
         "CREATE TABLE t \r\n( \r\n  id integer PRIMARY KEY ASC ON CONFLICT REPLACE AUTOINCREMENT NOT NULL "
         "\r\n) "
         ";\r\n"},
        {"create table t (a int constraint c1 not null default 0 collate nocase)",
         "CREATE TABLE t \r\n( \r\n  a int CONSTRAINT c1 NOT NULL DEFAULT 0 COLLATE nocase \r\n) ;\r\n"},
        {"create table t (a default -1, b default +1.5, c default 'abc', d default null, e default "
         "current_timestamp, f default x'0A')",
         "CREATE TABLE t \r\n( \r\n  a DEFAULT -1 , \r\n  b DEFAULT +1.5 , \r\n  c DEFAULT 'abc' , \r\n"
         "  d DEFAULT NULL , \r\n  e DEFAULT current_timestamp , \r\n  f DEFAULT x'0A' \r\n) ;\r\n"},
        {"create table t (a int check (a > 0) not null)",
         "CREATE TABLE t \r\n( \r\n  a int CHECK \r\n    ( \r\n      a > 0 \r\n    ) NOT NULL \r\n) ;\r\n"},
        {"create table t (b int references p(x) on delete set null)",
         "CREATE TABLE t \r\n( \r\n  b int REFERENCES p ( \r\n    x \r\n  ) ON DELETE SET NULL \r\n) ;\r\n"},
        {"create table t (a, foreign key (a, b) references p (x, y) on delete cascade deferrable initially "
         "deferred)",
         "CREATE TABLE t \r\n( \r\n  a , \r\n  FOREIGN KEY \r\n    ( \r\n      a , \r\n      b \r\n    ) "
         "REFERENCES p ( \r\n    x , \r\n    y \r\n  ) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED "
         "\r\n) ;\r\n"},
        {"create table t (a) without rowid", "CREATE TABLE t \r\n( \r\n  a \r\n) WITHOUT rowid ;\r\n"},
    });
    // Without comma breaks the columns share one line, yet the outer parentheses still stand on
    // lines of their own. Arguments of a type, such as ( 10 , 2 ), are written inline.
    CheckAll({{"create table t (a varchar(10), b decimal(10,2), c numeric(-5), d int(+3))",
               "CREATE TABLE t \r\n( \r\n  a varchar ( 10 ) , b decimal ( 10 , 2 ) , c numeric ( - 5 ) , "
               "d int ( +3 ) \r\n) ;\r\n"}},
             Settings(fcUpper, fcUnchange, false));
    // A type name counts as an identifier: varchar turns into VARCHAR while the keywords around it
    // go to small letters.
    CheckAll({{"create table t (a varchar(10))", "create table T \r\n( \r\n  A VARCHAR ( 10 ) \r\n) ;\r\n"}},
             Settings(fcLower, fcUpper));
    // fcFirstUpper changes the rest of the word as well as its first letter, so CREATE becomes
    // Create.
    CheckAll({{"CREATE TABLE t (a)", "Create Table t \r\n( \r\n  a \r\n) ;\r\n"}}, Settings(fcFirstUpper));
}

TEST(Format, CreateIndexAndVirtualTable) {
    // The column list starts at the left edge, as in CREATE TABLE, and the index's WHERE follows
    // the closing parenthesis as a clause of its own. The arguments of a virtual table's module
    // are laid out like a column list.
    CheckAll({
        {"CREATE UNIQUE INDEX i ON t(a, b DESC)",
         "CREATE UNIQUE INDEX i ON t \r\n( \r\n  a , \r\n  b DESC \r\n) ;\r\n"},
        {"create index if not exists i on t (a collate nocase) where a > 0",
         "CREATE INDEX IF NOT EXISTS i ON t \r\n( \r\n  a COLLATE nocase \r\n) \r\nWHERE \r\n  a > 0 ;\r\n"},
        {"CREATE VIRTUAL TABLE v USING m(a, b)",
         "CREATE VIRTUAL TABLE v \r\nUSING m \r\n( \r\n  a , \r\n  b \r\n) ;\r\n"},
    });
    // A keyword used as a column name follows the identifier case.
    CheckAll({{"create index i on t (key)", "create index I on T \r\n( \r\n  KEY \r\n) ;\r\n"}},
             Settings(fcLower, fcUpper));
}

TEST(Format, Triggers) {
    // The body brings its own line break before BEGIN. Without a WHEN clause this leaves an empty
    // line after the ON line; with one, BEGIN simply follows the condition. Each statement in the
    // body is formatted as it would be alone, but one level deeper and with its own ";", and END
    // gets the ";" of the whole trigger.
    CheckAll({
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM x; END",
         "CREATE TRIGGER tr \r\nAFTER INSERT \r\nON t \r\n\r\nBEGIN \r\n  DELETE FROM x ;\r\nEND ;\r\n"},
        {"create trigger tr before update of a, b on t for each row when new.a > 0 begin update x set a = 1; "
         "delete from y; end",
         "CREATE TRIGGER tr \r\nBEFORE UPDATE OF \r\n  a , \r\n  b \r\nON t FOR EACH ROW \r\nWHEN \r\n  "
         "new.a > 0 "
         "\r\nBEGIN \r\n  UPDATE x \r\n  SET \r\n    a = 1 ;\r\n  DELETE FROM y ;\r\nEND ;\r\n"},
    });
    TFormatterSettings body = Settings(fcLower);
    // With this type the text is a bare BEGIN ... END block and not a list of statements. The
    // result therefore starts with the line break that belongs before the body, and ends in "end "
    // without a ";".
    body.SetFormatType(ftTriggerAction);
    CheckAll({{"BEGIN DELETE FROM x; END", "\r\nbegin \r\n  delete from x ;\r\nend "}}, body);
}

TEST(Format, Expressions) {
    // An expression is no statement, so each case is tried as the condition of a DELETE. This is
    // the fixed part of the result in front of it, up to the two spaces that indent the condition.
    const char* head = "DELETE FROM t \r\nWHERE \r\n  ";
    // The out strings hold only the condition, with the space after its last word; the ";" and the
    // line end are added by the loop. Parentheses of a call stay on the line, "count( * )", while
    // those that group terms or list the values of IN open lines of their own, one level deeper
    // than the condition. CASE puts each branch on a line and END back at the level of the
    // condition.
    struct Case {
        const char* where;
        const char* out;
    } cases[] = {
        {"a.b", "a.b "},
        {"a.b.c", "a.b.c "},
        {"count(*)", "count( * ) "},
        {"count(distinct x)", "count( DISTINCT x ) "},
        {"f()", "f( ) "},
        {"-x", "-x "},
        {"not x", "NOT x "},
        {"x is not null and x isnull and x notnull and x not null",
         "x IS NOT NULL AND x ISNULL AND x NOTNULL AND x NOT NULL "},
        {"'It''s' || 1.5E3", "'It''s' || 1.5E3 "},
        {"null", "NULL "},
        {"current_timestamp", "current_timestamp "},
        {"x not between 1 and 2 and y not like 'a%' escape '\\'",
         "x NOT BETWEEN 1 AND 2 AND y NOT LIKE 'a%' ESCAPE '\\' "},
        {"cast(x as varchar(10))", "CAST( x AS varchar ( 10 ) ) "},
        {"(a + 1) * 2", "( \r\n    a + 1 \r\n  ) * 2 "},
        {"x in (1, 2)", "x IN \r\n    ( \r\n      1 , \r\n      2 \r\n    ) "},
        {"x not in t", "x NOT IN t "},
        {"a collate nocase", "a COLLATE nocase "},
        {"case x when 1 then 'a' when 2 then 'b' else 'c' end",
         "CASE x \r\n    WHEN 1 THEN 'a' \r\n    WHEN 2 THEN 'b' \r\n    ELSE 'c' \r\n  END "},
        {"\"Q\".c = [B] and x'aB' = ?1", "\"Q\".c = [B] AND x'aB' = ?1 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(std::string("delete from t where ") + c.where), std::string(head) + c.out + ";\r\n")
            << c.where;
    // Names in the identifier case, quoted names and literals as written.
    EXPECT_EQ(Format("delete from t where main.t.c = \"Mixed\" and x = 'Text'", Settings(fcLower, fcUpper)),
              "delete from T \r\nwhere \r\n  MAIN.T.C = \"Mixed\" and X = 'Text' ;\r\n");
    // Parameters are bound by their names with the letter case, so they keep it.
    const char* parameters = "delete from t where a = :Abc or b = @xY or c = $Tcl or d = ?1";
    CheckAll({{parameters, "DELETE FROM T \r\nWHERE \r\n  A = :Abc OR B = @xY OR C = $Tcl OR D = ?1 ;\r\n"}},
             Settings(fcUpper, fcUpper));
    CheckAll({{parameters, "DELETE FROM t \r\nWHERE \r\n  a = :Abc OR b = @xY OR c = $Tcl OR d = ?1 ;\r\n"}},
             Settings(fcUpper, fcLower));
}

TEST(Format, KeywordsAsNames) {
    // Words such as action, no, key and match are keywords elsewhere in the grammar. Used as names
    // they must follow the identifier case, which is left unchanged here; treated as keywords they
    // would come out as ACTION, NO, KEY and MATCH.
    CheckAll({
        {"create table action (no int, key text, match int)",
         "CREATE TABLE action \r\n( \r\n  no int , \r\n  key text , \r\n  match int \r\n) ;\r\n"},
        {"update t set action = 1 where no = 2",
         "UPDATE t \r\nSET \r\n  action = 1 \r\nWHERE \r\n  no = 2 ;\r\n"},
    });
}

TEST(Format, Comments) {
    // The two kinds of comment are placed differently. A line comment stays behind the word before
    // it and must be followed by a line end, or the next words would become part of it. A block
    // comment gets a line of its own, with a break before and after, which is why a script that
    // starts with one yields a result starting with a line break. After a line comment inside an
    // expression the rest goes on at the left edge, since no indented break was asked for there.
    CheckAll({
        // A comment's own line end stands for the next one asked for; the
        // ";" of a statement is text after it, so the next statement starts
        // on a line of its own.
        {"-- head\nvacuum; analyze", "-- head\r\nVACUUM ;\r\nANALYZE ;\r\n"},
        {"/* head */ vacuum", "\r\n/* head */\r\nVACUUM ;\r\n"},
        {"-- only\n", "-- only\r\n"},
        {"/* a\n   b */", "\r\n/* a\r\n   b */\r\n"},
        // After an operator, a dot or a SET "=" the comment follows the next
        // word; after the statement's last word, its ";".
        {"update t set a = /* c */ 1, b = 2",
         "UPDATE t \r\nSET \r\n  a = 1 \r\n  /* c */\r\n  , \r\n  b = 2 ;\r\n"},
        {"delete from t where a + -- c\n b > 0", "DELETE FROM t \r\nWHERE \r\n  a + b -- c\r\n> 0 ;\r\n"},
        {"delete from t where s. /* d */ c = 1",
         "DELETE FROM t \r\nWHERE \r\n  s.c \r\n  /* d */\r\n  = 1 ;\r\n"},
        {"delete from t where a + -- c\n b", "DELETE FROM t \r\nWHERE \r\n  a + b ; -- c\r\n"},
        {"delete from t where a = 1 -- c\n and b = 2; vacuum",
         "DELETE FROM t \r\nWHERE \r\n  a = 1 -- c\r\nAND b = 2 ;\r\nVACUUM ;\r\n"},
        // Comments after the last word of the script.
        {"vacuum; /* end */", "VACUUM ;\r\n/* end */\r\n"},
    });
}

// A statement's ";" stays with the statement: the comments after its last
// word follow the ";", also those that stand before the ";" in the text; the
// text keeps every token and formats to itself.
TEST(Format, SemicolonStaysWithItsStatement) {
    // The ";" has to come before a line comment: written behind "-- tail" on the same line it
    // would be swallowed, and the statement would lose its end. Where semicolons follow each other
    // with comments between them, the empty statements disappear but their comments stay, in their
    // order. The same holds in a trigger body, where a block comment after the last statement goes
    // to its own line before END.
    const Golden cases[] = {
        {"select a from t order by a desc limit 5; -- top\nupdate t set b = b",
         "SELECT \r\n  a \r\nFROM \r\n  t \r\nORDER BY \r\n  a DESC \r\nLIMIT \r\n  5 ; -- top\r\nUPDATE t "
         "\r\nSET \r\n  b = b ;\r\n"},
        {"vacuum; /* one */ analyze /* two */; reindex",
         "VACUUM ;\r\n/* one */\r\nANALYZE ;\r\n/* two */\r\nREINDEX ;\r\n"},
        {"vacuum -- tail\n; analyze", "VACUUM ; -- tail\r\nANALYZE ;\r\n"},
        {"vacuum; -- one\nanalyze; -- two\nreindex -- three",
         "VACUUM ; -- one\r\nANALYZE ; -- two\r\nREINDEX ; -- three\r\n"},
        {"vacuum;\n-- about the next\nanalyze", "VACUUM ; -- about the next\r\nANALYZE ;\r\n"},
        {"vacuum /* a */ -- b\n; /* c */ analyze", "VACUUM ;\r\n/* a */\r\n-- b\r\n/* c */\r\nANALYZE ;\r\n"},
        {"vacuum; -- a\n; -- b\n;analyze", "VACUUM ; -- a\r\n-- b\r\nANALYZE ;\r\n"},
        {"insert into t values (1) -- one\n; select (2); /* two */",
         "INSERT INTO t \r\nVALUES \r\n  ( \r\n    1 \r\n  ) ; -- one\r\nSELECT \r\n  ( \r\n    2 \r\n  ) "
         ";\r\n/* two */\r\n"},
        {"create trigger r after insert on t begin delete from t; -- gone\n update t set a = 1 /* one */; "
         "end; -- "
         "done",
         "CREATE TRIGGER r \r\nAFTER INSERT \r\nON t \r\n\r\nBEGIN \r\n  DELETE FROM t ; -- gone\r\n  UPDATE "
         "t "
         "\r\n  SET \r\n    a = 1 ;\r\n  /* one */\r\nEND ; -- done\r\n"},
        {"explain select 1; -- plan\nselect 2",
         "EXPLAIN \r\n  SELECT \r\n    1 ; -- plan\r\nSELECT \r\n  2 ;\r\n"},
    };
    // Every word and comment of the text, in order; the formatter writes one
    // ";" after every statement, also the last and none for empty ones.
    auto withoutSemicolons = [](Tokens t) {
        // Both texts lose their semicolons before they are compared, because their numbers may
        // rightly differ: "vacuum; -- a\n; -- b\n;analyze" has three and its result two. The
        // argument is a copy, so the erasing does not touch the caller's tokens.
        std::erase_if(t.words, [](const auto& word) { return word.first == SEMI; });
        return t;
    };
    // Each case is checked in three ways: the exact layout, then that no word or comment was lost
    // or moved past another, then the stability of the result. The last check starts from the
    // expected text and not from the source, and goes through all the round-trip settings, so a
    // layout made with the default ones must also survive the others.
    for (const Golden& g : cases) {
        EXPECT_EQ(Format(g.in), g.out) << g.in;
        EXPECT_EQ(withoutSemicolons(Lex(s16(g.out))), withoutSemicolons(Lex(s16(g.in)))) << g.in;
        for (const TFormatterSettings& settings : RoundTripSettings())
            CheckRoundTrip(s16(g.out), settings);
    }
}

TEST(Format, RefusesWhatItCannotFormat) {
    // A syntax error or a lexer error: the text stays exactly as it was.
    for (const char* sql : {"delete from", "vacuum # x", "update t set a = 'open"})
        EXPECT_EQ(Format(sql), "<unchanged>") << sql;
    // A whole CREATE TRIGGER is no trigger body.
    TFormatterSettings body = Settings();
    // As a trigger body only a BEGIN ... END block is accepted, so a valid statement of another
    // kind is refused just like a syntax error.
    body.SetFormatType(ftTriggerAction);
    EXPECT_EQ(Format("vacuum", body), "<unchanged>");
    EXPECT_EQ(Format("create trigger tr after insert on t begin delete from x; end", body), "<unchanged>");
}

TEST(Format, WalkerErrorsAreCountedAndTheWalkGoesOn) {
    // A tree the rules do not expect: the first statement is an error, the
    // second is still written.
    auto tokens = make<TAntlrCommonTokenStream>(make<TSqliteLexer>(make<TAntlrStringStream>(u"x vacuum")));
    // Called for its effect and not for its result: the tokens are read in before get picks them
    // by index.
    tokens->getTokens();
    Ref<ITreeAdaptor> adaptor = make<TAntlrCommonTreeAdaptor>();
    // A root without a token of its own, which does no more than hold the list of statements.
    Ref<ITree> root = adaptor->null();
    // The tree is put together by hand because the parser would refuse this text and the walker
    // would not be reached. The statement node has the shape the rules expect, but its child x
    // does not start any statement.
    Ref<ITree> bad = adaptor->CreateWithToken(SQL_STMT_DEF, u"SQL_STMT_DEF");
    bad->addChild(adaptor->CreateWithToken(tokens->get(0)));
    Ref<ITree> good = adaptor->CreateWithToken(SQL_STMT_DEF, u"SQL_STMT_DEF");
    good->addChild(adaptor->CreateWithToken(tokens->get(2)));
    root->addChild(bad);
    root->addChild(good);
    auto stream = make<TAntlrCommonTreeNodeStream>(adaptor, root);
    stream->setTokenStream(tokens);
    auto walker = make<TFormat>(stream);
    walker->sql_script();
    // The error is counted and not thrown, and it ends with its own statement. That one still gets
    // its ";" and line end although x itself is not written, so the result opens with a lone ";"
    // before VACUUM.
    EXPECT_EQ(walker->ErrorCount(), 1);
    EXPECT_EQ(s8(walker->FormattedSql()), ";\r\nVACUUM ;\r\n");
}

TEST(Format, LeavesTheCallersSettingsAlone) {
    TFormatterSettings s = Settings(fcLower, fcUpper);
    std::u16string text = u"vacuum";
    // The text is passed by reference and replaced by its formatted form; the settings object is
    // read again afterwards to see that a run leaves no trace in it.
    ASSERT_TRUE(FormatSql(s, text));
    EXPECT_EQ(s.KeywordCase(), fcLower);
    EXPECT_EQ(s.IdentCase(), fcUpper);
}

TEST(FormatRoundTrip, MixedScriptWithComments) {
    // Each statement here ends with exactly one ";", including those inside the trigger bodies, so
    // the final comparison can keep the semicolons. The comments sit at awkward places on purpose:
    // after a name with a dot, behind AND, behind a SET "=" and in front of a trigger body.
    const std::u16string script = uR"(-- a script of every kind of statement
/* with a block
   comment */
explain query plan delete from main.t /* d */ indexed by i where a = 1 and -- x
  b like 'x%' escape '\';
update or replace t set a = /* after = */ 1, b = b.c + -2 where c in (1, 2, 3) and d is not null;
insert or ignore into t (a, b) default values; replace into "T" default values;
pragma main.journal_mode = WAL; pragma table_info([t]); pragma foreign_keys = on;
attach database 'x.db' as aux key 'k'; detach aux; analyze main.t; reindex; vacuum;
alter table t rename to u; alter table t add column c varchar(10, 2) default (1 + 2) collate nocase;
drop table if exists main.t; drop view v; begin exclusive transaction; rollback to savepoint s;
savepoint s; release savepoint s; commit transaction; end;
create temp table if not exists action (no int primary key desc on conflict abort autoincrement,
  key text constraint nn not null unique check (length(key) < 10) references p (x) on delete set null
    on update no action match simple deferrable initially immediate,
  c default -1.5, d default current_date, e blob default x'00ff',
  constraint pk primary key (no, key) on conflict fail, unique (c), check (c <> d),
  foreign key (d) references p (y, z) not deferrable) without rowid;
create unique index if not exists i on t (a collate nocase asc, b desc) where a not null;
create virtual table v using fts4(a, b, tokenize = porter);
create temp trigger if not exists main.tr instead of delete on v -- why
  begin delete from t where a = old.a; update u set b = null; end;
create trigger tr after update of a on t when new.a <> old.a begin update t set b = 1 where rowid = new.rowid; end;
delete from t where case when a then cast(b as int) else 'x' end || f(distinct g) = count(*);
)";
    const std::vector<std::u16string> statements = Statements(script);
    // Parsing is checked one statement at a time and before the formatting, so a gap in the
    // grammar shows up with the statement that caused it and not as a failed round trip.
    for (const std::u16string& sql : statements)
        EXPECT_TRUE(ParsesCleanly(sql)) << s8(sql);
    // RoundTrip returns how many statements came through, so a smaller number than there are
    // statements means that at least one was refused or changed.
    EXPECT_EQ(RoundTrip(statements), static_cast<int>(statements.size()));
    // The script as a whole keeps every comment too.
    std::u16string whole = script;
    // FormatSql writes into its argument, so it works on a copy and script stays as the reference
    // for the comparison. Stopping here on a failure matters: an unchanged text would pass the
    // next check without having been formatted.
    ASSERT_TRUE(FormatSql(Settings(), whole));
    EXPECT_EQ(Lex(whole), Lex(script));
}

TEST(FormatRoundTrip, ChinookScript) {
    REQUIRE_FIXTURE(path, "Chinook_Sqlite.sql");
    // The file is converted to UTF-16, which the parser works on, and cut into statements. Each is
    // checked by itself, and its text is shortened to 200 bytes in a failure message because an
    // INSERT of many rows can be very long.
    const std::vector<std::u16string> statements = Statements(s16(testsupport::ReadFile(path)));
    // Every statement parses, the INSERTs of many rows included, and goes round.
    for (const std::u16string& sql : statements)
        EXPECT_TRUE(ParsesCleanly(sql)) << s8(sql).substr(0, 200);
    EXPECT_EQ(RoundTrip(statements), static_cast<int>(statements.size()));
}
