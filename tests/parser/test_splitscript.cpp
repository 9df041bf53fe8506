// The split of a script cut into pieces that are parsed side by side (each in
// small runs of statements one after another), against
// the split of the whole text: the same answer, the same statements, the same
// first hint with its position, on hand-made scripts, on random and mutated
// ones and on the Chinook scripts.
#include "parser/parserutils.h"

#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Holds everything a split gives back, so two splits can be compared field by field. The hint
// starts with a marker text, which shows whether the call wrote to it, and assigned keeps a null
// list apart from an empty one, which statements alone could not do.
struct TSplit {
    bool ok = false;
    int col = 0, row = 0;
    QString hint = QStringLiteral("untouched");
    bool assigned = false;
    QStringList statements;
};

// One piece means the split of the whole text, the reference for all comparisons here; a larger
// number asks for the split in pieces.
TSplit Split(const QString& sql, int pieces) {
    TSplit s;
    schema::TStringListRef list;
    s.ok = SplitSqlScript(sql, s.col, s.row, s.hint, list, pieces);
    s.assigned = static_cast<bool>(list);
    if (list) s.statements = *list;
    return s;
}

std::string S(const QString& text) {
    return text.toStdString();
}

// The split in pieces gives what the split of the whole text gives.
void ExpectSameSplit(const TSplit& whole, const QString& sql, int pieces) {
    // The hint and its position are compared as well as the statements. A fault found in a later
    // piece must be reported as if the text had been read from its start, not relative to the
    // piece.
    const TSplit cut = Split(sql, pieces);
    // The message carries the start of the script, at most 300 characters, because most of the
    // scripts are generated and could not be found by name.
    const std::string where = "pieces " + std::to_string(pieces) + " of: " + S(sql.left(300));
    EXPECT_EQ(cut.ok, whole.ok) << where;
    EXPECT_EQ(cut.col, whole.col) << where;
    EXPECT_EQ(cut.row, whole.row) << where;
    EXPECT_EQ(S(cut.hint), S(whole.hint)) << where;
    EXPECT_EQ(cut.assigned, whole.assigned) << where;
    // Fatal, because the loop below indexes both lists by the size of one. A fatal failure leaves
    // just this function, which is why the generating tests ask HasFatalFailure after calling it.
    ASSERT_EQ(cut.statements.size(), whole.statements.size()) << where;
    for (qsizetype i = 0; i < whole.statements.size(); ++i)
        ASSERT_EQ(S(cut.statements[i]), S(whole.statements[i])) << "statement " << i << " " << where;
}

// For a single comparison. Tests that try several piece counts on one script compute the whole
// split once and call the other overload.
void ExpectSameSplit(const QString& sql, int pieces) {
    ExpectSameSplit(Split(sql, 1), sql, pieces);
}

// Each script has something that misleads a search for semicolons: one inside a literal, a quoted
// name or a comment, a trigger body, a CASE whose END does not close the body, a table that is
// merely named trigger, or a quote that is never closed. Some scripts are invalid on purpose, so
// hints and positions are compared too.
const char* const kScripts[] = {
    "DELETE FROM t ; DELETE FROM u;",
    "DELETE FROM t;;-- note\n DELETE /* keep */ FROM u;",
    "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; SELECT 2; END; SELECT 3",
    "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT CASE WHEN new.a THEN 1 END; SELECT 2; END; SELECT 3;",
    "create temp trigger tr before delete on t begin select case 1 when 2 then 3 else case 4 when 5 then 6 "
    "end "
    "end from t; delete from u; end ; select 4; select 5;",
    "CREATE TEMPORARY TRIGGER tr INSTEAD OF INSERT ON v FOR EACH ROW BEGIN INSERT INTO t VALUES (new.a); END;"
    " VACUUM;",
    "EXPLAIN CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END; SELECT 2;",
    "SELECT 1; END; SELECT 2; COMMIT; BEGIN; SELECT 3;",
    "CREATE TABLE trigger (a); SELECT 1; CREATE TABLE [x;y] (\"a;b\" TEXT DEFAULT 'c;d', `e;f`); SELECT 2;",
    "SELECT ';'; SELECT 'it''s; here'; SELECT \"a\"\";b\"; SELECT [;]; SELECT `;``;`; SELECT 1;",
    "SELECT 1 -- a; comment\n; SELECT /* ; */ 2; /* ; */ SELECT 3 /* ;",
    "SELECT 1; SELECT 'open; SELECT 2;",
    "SELECT 1; SELECT [open; SELECT 2;",
    "SELECT 1; /* open; SELECT 2;",
    "DELETE FROM t;\n  DELET FROM u; DELETE FROM v;",
    "DELETE FROM t; DELETE FROM u; DELETE FROM v; DELET FROM w;",
    "DELETE FROM t; \x01; DELETE FROM u;",
    "SELECT 1; SELECT 2 # 3; SELECT 4;",
    "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; SELECT 2; SELECT 3;",
    "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELEC 1; END; SELECT 2; SELECT 3;",
    "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END END; SELECT 2;",
    "SELECT 'Ünïcödé; 中文'; SELECT [表;名]; SELECT 3;",
    "  ; -- only\n /* comments */ ;",
    ";;;;",
    "SELECT 1;\r\nSELECT 2;\r\n\r\nSELECT (3;\r\nSELECT 4;",
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c; SELECT 1;",
};

// Many of these scripts have fewer statements than the largest count of pieces, so asking for more
// pieces than can be cut is covered as well.
TEST(SplitInPieces, HandMadeScripts) {
    for (const char* script : kScripts)
        for (int pieces : {2, 3, 5, 8})
            ExpectSameSplit(QString::fromUtf8(script), pieces);
}

// An end is the offset just behind a semicolon that closes a statement, and the last end is the
// length of the text. In "SELECT 1; SELECT 2; SELECT 3" the semicolons stand at 8 and 18, which
// gives 9, 19 and then 28.
TEST(SplitInPieces, CutsOnlyAtStatementEnds) {
    const struct {
        const char* sql;
        // Fewer ends than asked for are right when the text has fewer statements. In the trigger
        // case neither the semicolon after CASE ... END nor the one after SELECT 3 is a place to
        // cut; the first end, 89, lies behind the END of the body. An empty text still has one
        // piece, which ends at 0.
        std::vector<qsizetype> ends; // of 8 pieces at most
    } cases[] = {
        {"SELECT 1; SELECT 2; SELECT 3", {9, 19, 28}},
        {"SELECT ';'; SELECT 2", {11, 20}},
        {"SELECT 1 -- ;\n; SELECT 2", {15, 24}},
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT CASE 1 WHEN 1 THEN 2 END; SELECT 3; END; SELECT 4",
         {89, 98}},
        {"SELECT 1", {8}},
        {"", {0}},
    };
    for (const auto& c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(SplitScriptPieceEnds(sql, 8), c.ends) << c.sql;
        // A single piece needs no search for a place to cut: its one end is the length of the
        // text.
        EXPECT_EQ(SplitScriptPieceEnds(sql, 1), std::vector<qsizetype>{sql.size()}) << c.sql;
    }
}

// SplitScriptPieces takes the ends from its caller and must refuse wrong ones by itself, with a
// null result instead of a wrong list.
TEST(SplitInPieces, PiecesThatDoNotEndAtTheirSemicolonFail) {
    const QString sql = QStringLiteral("SELECT 1; SELECT 'a;b'; SELECT 2;");
    // Cut inside the string literal and inside a statement: no result, so that
    // the script is parsed whole.
    EXPECT_FALSE(SplitScriptPieces(sql, {20, sql.size()}));
    // Offset 5 lies inside the first SELECT. The end 20 above is the harder case, as it does
    // follow a semicolon, but one inside 'a;b'.
    EXPECT_FALSE(SplitScriptPieces(sql, {5, sql.size()}));
    // The last end has to be the end of the text; with 9 alone, everything after the first
    // statement would be lost.
    EXPECT_FALSE(SplitScriptPieces(sql, {9}));
    // The ends must rise; 20 after 30 would describe a piece that runs backwards.
    EXPECT_FALSE(SplitScriptPieces(sql, {30, 20, sql.size()}));
    // The proper ends are 9, 23 and the length, each just behind the semicolon of a statement. The
    // semicolon of 'a;b' stays inside the second one.
    const auto list = SplitScriptPieces(sql, {9, 23, sql.size()});
    ASSERT_TRUE(list);
    EXPECT_EQ(list->join(u'|'), QStringLiteral("SELECT 1|SELECT 'a;b'|SELECT 2"));
}

// Statements that the random scripts are made of, with the hard parts of a
// split: quotes and comments holding ";", trigger bodies, CASE ... END.
const char* const kStatements[] = {
    "SELECT 1",
    "SELECT 'a;b', \"c;d\", [e;f], `g;h` FROM t",
    "SELECT 1 /* ; */ + 2 -- ;\n",
    "INSERT INTO \"Album\" VALUES(1,'For Those; About To Rock',1)",
    "CREATE TABLE [t;1] (a INTEGER PRIMARY KEY, b TEXT DEFAULT ';')",
    "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; DELETE FROM u WHERE a = new.a; END",
    "CREATE TEMP TRIGGER tr BEFORE UPDATE ON t BEGIN SELECT CASE WHEN 1 THEN 'x;' ELSE 2 END; END",
    "EXPLAIN QUERY PLAN SELECT * FROM t WHERE a = CASE b WHEN 1 THEN 2 END",
    "BEGIN TRANSACTION",
    "END",
    "COMMIT",
    "DROP TRIGGER IF EXISTS tr",
    "UPDATE t SET a = CASE WHEN b THEN 1 END WHERE c",
    "PRAGMA foreign_keys=OFF",
    "CREATE VIEW v AS SELECT a FROM t UNION SELECT b FROM u",
    "WITH c(x) AS (SELECT 1) SELECT x FROM c",
    "",
};

// Fragments that open or close a quote, a comment, a bracket or a trigger body, so one insertion
// can change the meaning of every semicolon behind it. A few, such as a line break, often change
// nothing, which is why the tests make no assumption about the outcome.
const char* const kNoise[] = {";",     "END",     "CASE",   "'",     "\"", "[", "/*",   "--", "\n",
                              "BEGIN", "TRIGGER", "CREATE", "SELEC", "(",  ")", "\x01", "é"};

QString RandomScript(std::mt19937& rng) {
    std::string s;
    // Between 1 and 30 statements. One of the choices is the empty text, so runs of bare
    // semicolons occur too.
    const int n = 1 + static_cast<int>(rng() % 30);
    for (int i = 0; i < n; ++i) {
        s += kStatements[rng() % std::size(kStatements)];
        static const char* const separators[] = {";",   "; ",          ";\n",     " ;\r\n",
                                                 ";; ", "; -- note\n", ";/* c */"};
        s += separators[rng() % std::size(separators)];
    }
    // One script in four is cut at a random place, from nothing left to nothing removed, which
    // leaves open literals, comments and trigger bodies at the end.
    if (rng() % 4 == 0) s.resize(rng() % (s.size() + 1)); // cut off anywhere
    // Half of the scripts stay without edits and the rest get one to three. Both valid and broken
    // scripts are needed, since they take different ways through the split.
    const int edits = rng() % 2 ? 0 : 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < edits; ++i) {
        // The range includes the position behind the last byte, where a fragment can still be
        // inserted. Erasing is not possible there, hence the second test of the position.
        const std::size_t at = rng() % (s.size() + 1);
        if (rng() % 3 == 0 && at < s.size())
            s.erase(at, 1 + rng() % 4);
        else
            s.insert(at, std::string(" ") + kNoise[rng() % std::size(kNoise)] + " ");
    }
    // The edits work on bytes and may split the two bytes of é. The conversion then puts a
    // replacement character there, so the parser still gets well-formed text.
    return QString::fromUtf8(s);
}

TEST(SplitInPieces, RandomAndMutatedScripts) {
    // The fixed seed gives the same sequence of numbers in each run, so a failure can be repeated.
    std::mt19937 rng(20261217u);
    for (int i = 0; i < 1500; ++i) {
        const QString sql = RandomScript(rng);
        // Between 2 and 8 pieces; 1 would compare the whole split with itself.
        ExpectSameSplit(sql, 2 + static_cast<int>(rng() % 7));
        // Without this the loop would go on after a fatal failure inside ExpectSameSplit and bury
        // the first one under many more.
        if (HasFatalFailure()) return;
    }
}

// Long scripts: a piece is parsed in small runs of statements one after
// another, so a statement may sit at the end of one run or the start of the
// next, and a trigger body or a literal may be longer than a run.
QString LongScript(std::mt19937& rng, int statements) {
    // One statement in twenty is a very long trigger, one in twenty a very long literal with a
    // comment, and the rest come from the short list.
    std::string s;
    for (int i = 0; i < statements; ++i) {
        switch (rng() % 20) {
        case 0: { // a trigger body much longer than a run
            s += "CREATE TRIGGER tr AFTER INSERT ON t BEGIN ";
            const int body = 50 + static_cast<int>(rng() % 400);
            // The body has 50 to 449 statements, each with a semicolon that must not end the
            // trigger. Two out of three also hold a semicolon in a literal and an END that closes
            // a CASE and not the body.
            for (int k = 0; k < body; ++k)
                s += k % 3 ? "SELECT CASE WHEN new.a THEN ';' END; " : "DELETE FROM u WHERE a = new.a; ";
            s += "END";
            break;
        }
        case 1: // a literal and a comment longer than a run, full of ";"
            // The literal and the comment get 3000 to 11999 semicolons each, none of which ends a
            // statement. A search for the end of a run has to pass over all of them.
            s += "SELECT '" + std::string(3000 + rng() % 9000, ';') + "' /* " +
                 std::string(3000 + rng() % 9000, ';') + " */";
            break;
        default:
            s += kStatements[rng() % std::size(kStatements)];
        }
        s += rng() % 2 ? ";\n" : "; ";
    }
    return QString::fromUtf8(s);
}

TEST(SplitInPieces, LongScriptsInRuns) {
    std::mt19937 rng(20261218u);
    for (int i = 0; i < 16; ++i) {
        QString sql = LongScript(rng, 100 + static_cast<int>(rng() % 200));
        // Every second script gets a fragment at a random place behind its first quarter, so that
        // valid runs come before the fault. The fragment goes in without blanks around it and may
        // thus also break a word.
        if (i % 2) { // one fault anywhere, mostly far from the start
            const qsizetype at = sql.size() / 4 + static_cast<qsizetype>(rng() % (sql.size() * 3 / 4));
            sql.insert(at, QString::fromUtf8(kNoise[rng() % std::size(kNoise)]));
        }
        const TSplit whole = Split(sql, 1);
        // Only scripts without a fault are known to be valid. A changed one may or may not still
        // parse, so it is just compared with the whole split further down.
        if (i % 2 == 0) {
            // Checks the generator itself: if a script meant to be valid did not parse, the
            // comparison of its runs would prove nothing.
            ASSERT_TRUE(whole.ok);
            // One piece of the whole text, parsed in runs.
            const auto runs = SplitScriptPieces(sql, {sql.size()});
            ASSERT_TRUE(runs);
            EXPECT_EQ(*runs, whole.statements);
        }
        for (int pieces : {2, 3, 8})
            ExpectSameSplit(whole, sql, pieces);
        if (HasFatalFailure()) return;
    }
}

// A piece whose last run does not end at its ";" still fails, whatever the
// runs before it.
TEST(SplitInPieces, LastRunOfAPieceMustEndAtItsSemicolon) {
    QString sql;
    for (int i = 0; i < 2000; ++i)
        sql += QStringLiteral("SELECT %1;\n").arg(i);
    // The offset where statement 1500 starts, far enough into the text for many statements to be
    // parsed before it. The ends below are counted from here.
    const qsizetype cut = sql.indexOf(QStringLiteral("SELECT 1500;"));
    // Eight characters on, the piece ends behind "SELECT 1", in the middle of the number. That is
    // a valid statement by itself, so only the missing semicolon gives the wrong cut away.
    EXPECT_FALSE(SplitScriptPieces(sql, {cut + 8, sql.size()}));
    // Eleven characters on, the statement is complete but its semicolon falls into the next piece.
    // This must fail as well.
    EXPECT_FALSE(SplitScriptPieces(sql, {cut + 11, sql.size()}));
    // Twelve characters take in the semicolon, and the same text now splits.
    const auto list = SplitScriptPieces(sql, {cut + 12, sql.size()});
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2000);
    // The numbers start at 0, so a statement's index equals its number. A statement lost or
    // doubled where two runs or two pieces meet would shift these two.
    EXPECT_EQ(list->at(1500), QStringLiteral("SELECT 1500"));
    EXPECT_EQ(list->at(1999), QStringLiteral("SELECT 1999"));
}

// Rows of data, the bulk of a dump, and statements that look almost like
// them: in every place of a script, the split in pieces gives the whole
// text's answer and texts.
TEST(SplitInPieces, RowsOfData) {
    // Valid and invalid rows stand together without a mark, because the split of the whole text
    // decides what is right. The near misses differ in one detail each, such as 1e without an
    // exponent, x'zz' with no hex digits, a blank between x and its quote, or a keyword as a table
    // name.
    const char* const rows[] = {
        "INSERT INTO \"Album\" VALUES(1,'For Those About To Rock',1)",
        "insert into t values (1, 2.5, -3, 'it''s', NULL, X'0aFF', x'', '')",
        "INSERT INTO [My Table] ([a], \"b\"\"c\", `d``e`, f_1$) VALUES (1e5, 1.5E-3, 1., 1.e5, 0, 007)",
        "INSERT INTO t VALUES(1),(2) , ( 3 )",
        "INSERT INTO t VALUES (1) \n",
        "INSERT\tINTO\r\nt\fVALUES\n(\n1\n)",
        "INSERT INTO\"t\"VALUES(1)",
        "INSERT INTO[t](a)VALUES('x')",
        "INSERT INTO t VALUES('Ünïcödé 中文 😀', 'a;b', '\n')",
        "INSERT INTO t VALUES(99999999999999999999999999)",
        "insert into t values (null, NULL, Null)",
        "INSERT INTO t VALUES()",
        "INSERT INTO t () VALUES(1)",
        "INSERT INTO order VALUES(1)",
        "INSERT INTO key VALUES(1)",
        "INSERT INTO t(values) VALUES(1)",
        "INSERT INTO t VALUES(1abc)",
        "INSERT INTO t VALUES(1e)",
        "INSERT INTO t VALUES(1e+)",
        "INSERT INTO t VALUES(0x1F)",
        "INSERT INTO t VALUES(.5)",
        "INSERT INTO t VALUES(X'abc')",
        "INSERT INTO t VALUES(x'zz')",
        "INSERT INTO t VALUES(x 'ab')",
        "INSERT INTO t VALUES('open)",
        "INSERT INTO t VALUES(\"b\")",
        "INSERT INTO [] VALUES(1)",
        "INSERT INTO \"\" VALUES(1)",
        "INSERT INTO t VALUES(1,)",
        "INSERT INTO t VALUES(1)(2)",
        "INSERT INTO t VALUES(1),",
        "INSERT INTO t VALUES(- 1)",
        "INSERT INTO t VALUES(--1\n)",
        "INSERT INTO t VALUES(+1)",
        "INSERT INTO t VALUES(-x'00')",
        "INSERT INTO t VALUES(1.2.3)",
        "INSERT INTO t VALUES(1 2)",
        "INSERT INTO t VALUES('a' 'b')",
        "INSERT INTO t VALUES('a')'b'",
        "INSERT INTO t VALUES(NULLx)",
        "INSERT INTO t VALUES(NULL)x",
        "INSERT INTO t VALUES(1) /* c */",
        "INSERT INTO t VALUES(1) -- c",
        "INSERT INTO tå VALUES(1)",
        "INSERT INTO t.u VALUES(1)",
        "INSERTINTO t VALUES(1)",
        "INSERT INTO t VALUES\v(1)",
        "INSERT INTO t(a,) VALUES(1)",
        "INSERT INTO t(a VALUES(1)",
        "INSERT OR REPLACE INTO t VALUES(1)",
        "REPLACE INTO t VALUES(1)",
        "INSERT INTO t DEFAULT VALUES",
        "INSERT INTO t VALUES(1) ON CONFLICT DO NOTHING",
        "INSERT INTO t SELECT 1",
        "\xEF\xBB\xBFINSERT INTO t VALUES(1)",
        "INSERT INTO t VALUES(1",
    };
    for (const char* row : rows) {
        const QString r = QString::fromUtf8(row);
        // Puts the row at the start, in the middle and at the end of a script, with and without a
        // closing semicolon, before a comment, twice in a row, and inside a trigger body, where
        // its semicolon does not end the statement.
        const QString scripts[] = {
            r + QStringLiteral(";"),
            r,
            r + QStringLiteral(";\n"),
            r + QStringLiteral("; -- end\n"),
            QStringLiteral("SELECT 1;\n") + r + QStringLiteral(";\n") + r + QStringLiteral(";SELECT 2;"),
            QStringLiteral("DELETE FROM t; ") + r + QStringLiteral("; ") + r,
            QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON t BEGIN ") + r + QStringLiteral("; END; ") + r +
                QStringLiteral(";"),
        };
        for (const QString& sql : scripts) {
            const TSplit whole = Split(sql, 1);
            // One piece for the whole text takes the way through the runs without any cut, so a
            // difference here comes from the runs and not from the choice of the ends.
            const auto runs = SplitScriptPieces(sql, {sql.size()});
            // The runs must refuse exactly what the whole split refuses: neither accept a bad row
            // nor give up on a good one.
            EXPECT_EQ(static_cast<bool>(runs), whole.ok) << S(sql);
            if (runs && whole.ok) {
                EXPECT_EQ(*runs, whole.statements) << S(sql);
            }
            for (int pieces : {2, 3})
                ExpectSameSplit(whole, sql, pieces);
            if (HasFatalFailure()) return;
        }
    }
}

// Random rows of data, most of them changed a little: the split in runs
// gives the whole text's answer and texts.
TEST(SplitInPieces, RandomRowsOfData) {
    const char* const names[] = {"t",    "T_1$", "[a b]", "[]",  "\"q\"\"x\"",
                                 "\"\"", "`b`",  "order", "key", "tå"};
    const char* const values[] = {"1",   "-2",      "3.5",   "1e5",  "1.e-3", "1e",    ".5",   "0x1F", "'s'",
                                  "''",  "'it''s'", "'a;b'", "NULL", "null",  "X'00'", "x'0'", "X''",  "1a",
                                  "- 1", "+1",      "\"v\"", "?",    "1.2.3", "(1)",   "'é'"};
    const char* const blanks[] = {"", " ", "  ", "\t", "\n", "\r\n", "\f", "\v", "/*c*/", "--c\n"};
    const char* const noise[] = {"(", ")", ",", ";", "'", "\"", "[", "VALUES", "INTO", "x", "1", "-", "."};
    std::mt19937 rng(20261218u);
    // The list is taken by reference so that it stays an array; as a pointer it would have no size
    // to ask for.
    const auto pick = [&rng](const auto& list) { return std::string(list[rng() % std::size(list)]); };
    // Three times out of four there is nothing or a single blank, otherwise one of the rarer
    // separators. The line comment among them ends with its own line break, so it does not swallow
    // what follows.
    const auto blank = [&] { return rng() % 4 ? std::string(rng() % 2 ? " " : "") : pick(blanks); };
    // "(" and one to most of the choices, with blanks around and commas between, and ")".
    const auto list = [&](const auto& choices, unsigned most) {
        std::string out = "(";
        for (unsigned k = 0, n = 1 + rng() % most; k < n; ++k) {
            if (k) out += ',';
            // The parts of a braced list are evaluated from left to right, so the random numbers
            // are drawn in a fixed order and the seed gives the same rows with each compiler.
            for (const std::string& part : {blank(), pick(choices), blank()})
                out += part;
        }
        out += ')';
        return out;
    };
    for (int i = 0; i < 4000; ++i) {
        std::string row = blank();
        row += rng() % 2 ? "INSERT" : "insert";
        // One time in eight the separator is drawn freely and may be empty, which gives
        // INSERTINTO, a single word and no longer an insert.
        row += rng() % 8 ? std::string(" ") : blank();
        for (const std::string& part : {std::string("INTO"), blank(), pick(names), blank()})
            row += part;
        // Half of the rows name one to three columns, drawn from the same names as the table.
        if (rng() % 2) {
            row += list(names, 3);
            row += blank();
        }
        row += "VALUES";
        row += blank();
        for (int r = 0, rows = 1 + static_cast<int>(rng() % 3); r < rows; ++r) {
            if (r) row += ',';
            row += blank();
            row += list(values, 4);
        }
        row += blank();
        // Two rows in three get no edit here and the others one or two. Many of the unedited ones
        // are invalid all the same, through values such as 1e or names such as order.
        for (int edits = rng() % 3 ? 0 : 1 + static_cast<int>(rng() % 2); edits > 0; --edits) {
            const std::size_t at = rng() % (row.size() + 1);
            if (rng() % 2 && at < row.size())
                row.erase(at, 1 + rng() % 3);
            else
                row.insert(at, pick(noise));
        }
        // The row comes twice, with no blank between the copies, and stands between two plain
        // statements. If an edit opens a quote in the first copy, the second may close it.
        const QString sql = QString::fromStdString("SELECT 1;" + row + ";" + row + ";\nSELECT 2;");
        const TSplit whole = Split(sql, 1);
        const auto runs = SplitScriptPieces(sql, {sql.size()});
        // Fatal, as the first differing row is enough: its whole script is in the message.
        ASSERT_EQ(static_cast<bool>(runs), whole.ok) << S(sql);
        if (runs) {
            ASSERT_EQ(*runs, whole.statements) << S(sql);
        }
    }
}

QString ReadFixture(const std::string& path) {
    return QString::fromUtf8(testsupport::ReadFile(path));
}

TEST(SplitInPieces, ChinookDump) {
    REQUIRE_FIXTURE(path, "Chinook_Sqlite_dump.sql");
    const QString sql = ReadFixture(path);
    const TSplit whole = Split(sql, 1);
    ASSERT_TRUE(whole.ok);
    // The exact number guards the reference itself; without it, a whole split that lost statements
    // would agree with pieces that lost the same ones.
    EXPECT_EQ(whole.statements.size(), 15632);
    // The script is really cut: every piece parses on its own.
    const std::vector<qsizetype> ends = SplitScriptPieceEnds(sql, 8);
    // With this many statements all eight pieces must be found. Fewer would mean that the text was
    // not cut as asked.
    EXPECT_EQ(ends.size(), 8u);
    const auto pieces = SplitScriptPieces(sql, ends);
    // A null result would send SplitSqlScript back to parsing the whole script, which gives the
    // same answer. Only this direct call shows that the pieces themselves succeed.
    ASSERT_TRUE(pieces);
    EXPECT_EQ(*pieces, whole.statements);
    ExpectSameSplit(whole, sql, DefaultSplitPieces(sql));

    // A misspelt keyword in the middle: the hint of the whole text.
    QString misspelt = sql;
    // Takes the first INSERT behind the middle of the text and replaces its six letters by five,
    // so the fault lies in one of the later pieces.
    misspelt.replace(sql.indexOf(QStringLiteral("INSERT"), sql.size() / 2), 6, QStringLiteral("INSRT"));
    const TSplit failed = Split(misspelt, 1);
    EXPECT_FALSE(failed.ok);
    // The row is counted from the start of the script. A row counted from the start of a piece
    // would be far smaller, as each of the eight pieces holds only part of the lines.
    EXPECT_GT(failed.row, 7000);
    ExpectSameSplit(failed, misspelt, 8);
}

// A script of INSERTs with many rows of VALUES each splits with no refusal.
TEST(SplitInPieces, ChinookScript) {
    REQUIRE_FIXTURE(path, "Chinook_Sqlite.sql");
    const QString sql = ReadFixture(path);
    const TSplit whole = Split(sql, 1);
    // On failure the message gives row, column and hint, enough to find the refused place in a
    // large script.
    ASSERT_TRUE(whole.ok) << whole.row << ":" << whole.col << " " << whole.hint.toStdString();
    // Few statements but long ones, since each INSERT carries many rows. Here the pieces have few
    // places to cut, unlike in the dump with its thousands of short statements.
    EXPECT_EQ(whole.statements.size(), 57);
    for (int pieces : {2, 8})
        ExpectSameSplit(whole, sql, pieces);
}

} // namespace
