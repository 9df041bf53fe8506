// The formatter's round trip over real scripts under each keyword case and
// comma setting: the formatted text parses again with no error, holds the same
// on-channel tokens apart from the letter case the settings change, keeps
// every comment, and formatting it again changes nothing. The texts: every
// statement of the Chinook dump, and every CREATE statement of a database
// that the sqlite3 shell builds (views with recursive CTEs, compounds, joins
// and sub-queries, triggers, partial indexes, virtual tables, comments); the
// formatted schema also builds the same database in the shell.
#include "formattest.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace formattest;

namespace {

class FormatRoundTrip : public ::testing::TestWithParam<int> {
protected:
    TFormatterSettings Setting() const { return RoundTripSettings().at(GetParam()); }
};

std::string SettingName(const ::testing::TestParamInfo<int>& info) {
    static const char* const cases[] = {"Unchanged", "Upper", "Lower", "FirstUpper"};
    const TFormatterSettings s = RoundTripSettings().at(info.param);
    return std::string("Keywords") + cases[s.KeywordCase()] + "Commas" +
           (s.NewlineAtComma() ? std::to_string(s.CommaNewlineAmount()) : std::string("Off"));
}

// The dump as one script: its 15,632 statements parse cleanly, so the whole
// text goes through the formatter at once.
TEST_P(FormatRoundTrip, EveryStatementOfTheChinookDump) {
    REQUIRE_FIXTURE(path, "Chinook_Sqlite_dump.sql");
    static const std::u16string dump = s16(testsupport::ReadFile(path));
    static const Tokens source = Lex(dump);
    ASSERT_GT(source.words.size(), 15000u);
    CheckRoundTrip(dump, Setting(), source);
}

// Keys with every action, partial and collated indexes, views with recursive
// CTEs, compound selects, every join and sub-query form, triggers with every
// command kind, virtual tables, keywords as names, and comments inside the
// statements (the engine keeps them in the schema).
const char* const kSchema = R"sql(
CREATE TABLE artist (id INTEGER PRIMARY KEY, name TEXT NOT NULL COLLATE NOCASE, born DATE, -- when
  country TEXT DEFAULT 'NZ' CHECK (length(country) = 2));
CREATE TABLE album (id INTEGER PRIMARY KEY AUTOINCREMENT,
  artist INTEGER REFERENCES artist (id) ON DELETE CASCADE ON UPDATE SET NULL,
  title VARCHAR(160) NOT NULL, /* a block
     comment */ price NUMERIC(10, 2) DEFAULT 0.99, released INT DEFAULT (strftime('%Y', 'now')));
CREATE TABLE track (id INTEGER PRIMARY KEY, album INTEGER NOT NULL, name TEXT, ms INTEGER, bytes BLOB DEFAULT x'00',
  FOREIGN KEY (album) REFERENCES album (id) ON UPDATE NO ACTION DEFERRABLE INITIALLY DEFERRED,
  UNIQUE (album, name) ON CONFLICT IGNORE);
CREATE TABLE log (at TEXT DEFAULT CURRENT_TIMESTAMP, what TEXT, key, action, "no" INT);
CREATE TABLE tree (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES tree, label TEXT) WITHOUT ROWID;
CREATE INDEX track_long ON track (ms DESC) WHERE ms > 300000;
CREATE UNIQUE INDEX artist_name ON artist (name COLLATE NOCASE ASC, country) WHERE name IS NOT NULL AND country <> 'XX';
CREATE VIEW numbers (n) AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 10) SELECT n FROM c;
CREATE VIEW subtree AS WITH RECURSIVE walk (id, depth, path) AS (
    SELECT id, 0, label FROM tree WHERE parent IS NULL
    UNION ALL -- one level down
    SELECT t.id, w.depth + 1, w.path || '/' || t.label FROM tree AS t JOIN walk w ON t.parent = w.id
  ), top AS (SELECT * FROM walk WHERE depth = 0)
  SELECT walk.* FROM walk LEFT JOIN top USING (id) ORDER BY path DESC, id LIMIT -1 OFFSET 0;
CREATE VIEW album_stats AS SELECT a.name AS artist, al.title, count(t.id) AS tracks, sum(t.ms) / 1000.0 seconds,
    CASE WHEN sum(t.ms) > 3600000 THEN 'long' WHEN sum(t.ms) IS NULL THEN 'empty' ELSE 'short' END AS kind
  FROM artist a INNER JOIN album al ON al.artist = a.id LEFT OUTER JOIN track AS t ON t.album = al.id
  GROUP BY a.name, al.title HAVING count(*) >= 0;
CREATE VIEW odd AS SELECT DISTINCT name FROM artist WHERE id IN (SELECT artist FROM album WHERE price > 1)
  AND NOT EXISTS (SELECT 1 FROM log WHERE log.what = artist.name) AND country NOT IN ('US', 'GB')
  AND name LIKE 'a%' ESCAPE '\' AND born BETWEEN '1900' AND '2000' AND CAST(id AS TEXT) GLOB '[0-9]*'
  UNION SELECT title FROM album EXCEPT SELECT name FROM track INTERSECT SELECT what FROM log;
CREATE VIEW nested AS SELECT x.*, y.column1, (SELECT max(id) FROM track) AS top
  FROM (SELECT id, name FROM artist) AS x, (VALUES (1)) y NATURAL JOIN (tree CROSS JOIN log) WHERE +x.id <> -1;
CREATE VIEW pairs AS SELECT key, value FROM json_each('[1, 2]') AS j WHERE j.type NOT NULL LIMIT 5, 10;
CREATE TRIGGER album_log AFTER INSERT ON album FOR EACH ROW WHEN new.price > 0
BEGIN
  INSERT INTO log (what) VALUES ('album ' || new.title);
  INSERT INTO log (what, key) SELECT name, id FROM artist WHERE id = new.artist;
  UPDATE artist SET country = upper(country) WHERE id = new.artist; -- after the update
  DELETE FROM log WHERE at < date('now', '-1 year');
END;
CREATE TRIGGER track_guard BEFORE UPDATE OF ms, bytes ON track
BEGIN
  SELECT RAISE(ABORT, 'negative length') WHERE new.ms < 0;
  SELECT CASE WHEN new.name IS NULL THEN RAISE(IGNORE) END;
END;
CREATE TRIGGER stats_delete INSTEAD OF DELETE ON album_stats BEGIN DELETE FROM album WHERE title = old.title; END;
CREATE TRIGGER log_update AFTER UPDATE ON log
BEGIN
  UPDATE OR IGNORE log SET "no" = coalesce(old."no", 0) + 1, action = 'x' WHERE rowid = new.rowid;
  REPLACE INTO log (what) VALUES (new.what);
END;
CREATE VIRTUAL TABLE docs USING fts4(title, body, tokenize=porter);
CREATE VIRTUAL TABLE boxes USING rtree(id, minX, maxX);
)sql";

// The CREATE statements of the schema as the engine keeps them, in the order
// they were made, without the engine's own objects.
const QStringList& SchemaStatements() {
    static const QStringList statements = [] {
        QStringList out;
        QTemporaryDir dir;
        const QString db = dir.path() + QStringLiteral("/schema.db");
        int code = 0;
        const QString error = testsupport::RunSqlite3(db, QString::fromUtf8(kSchema), &code);
        EXPECT_EQ(code, 0) << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        const QString json = testsupport::RunSqlite3(
            db, QStringLiteral(".mode json\nSELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT "
                               "LIKE 'docs_%' AND name NOT LIKE 'boxes_%' AND name NOT LIKE 'sqlite_%' "
                               "ORDER BY rowid;"));
        for (const auto& row : QJsonDocument::fromJson(json.toUtf8()).array())
            out << row.toObject()[u"sql"].toString();
        return out;
    }();
    return statements;
}

TEST_P(FormatRoundTrip, EveryStatementOfAFixtureSchema) {
    const QStringList& statements = SchemaStatements();
    ASSERT_EQ(statements.size(), 19);
    for (const QString& sql : statements) {
        // The formatter ends every statement with ";".
        const std::u16string text = sql.toStdU16String() + u";";
        ASSERT_TRUE(ParsesCleanly(text)) << sql.toStdString();
        CheckRoundTrip(text, Setting());
        if (HasFatalFailure()) FAIL() << "in " << sql.toStdString();
    }
}

// The engine builds the same objects from the formatted schema, and the
// views give the same rows.
TEST_P(FormatRoundTrip, FormattedSchemaBuildsTheSameDatabase) {
    const QStringList& statements = SchemaStatements();
    ASSERT_FALSE(statements.empty());
    std::u16string script;
    for (const QString& sql : statements)
        script += sql.toStdU16String() + u";\n";
    std::u16string formatted = script;
    ASSERT_TRUE(FormatSql(Setting(), formatted));
    const QString data =
        QStringLiteral("INSERT INTO artist VALUES (1, 'abba', '1970', 'SE');"
                       "INSERT INTO album (artist, title, price) VALUES (1, 'Arrival', 2);"
                       "INSERT INTO track VALUES (1, 1, 'Fernando', 4000000, NULL);"
                       "INSERT INTO tree VALUES (1, NULL, 'root'); INSERT INTO tree VALUES (2, 1, 'leaf');"
                       "UPDATE log SET what = 'w';");
    const QString report = QStringLiteral(
        ".mode list\nSELECT type, name, tbl_name FROM sqlite_master ORDER BY name COLLATE NOCASE;"
        "SELECT * FROM numbers; SELECT * FROM subtree; SELECT * FROM album_stats; SELECT * FROM odd;"
        "SELECT * FROM nested; SELECT * FROM pairs; SELECT what, key, action, \"no\" FROM log;");
    QTemporaryDir dir;
    QString results[2];
    const std::u16string* scripts[2] = {&script, &formatted};
    for (int i = 0; i < 2; ++i) {
        const QString db = dir.path() + QStringLiteral("/db%1.db").arg(i);
        int code = 0;
        const QString out = testsupport::RunSqlite3(db, QString::fromStdU16String(*scripts[i]) + data, &code);
        ASSERT_EQ(code, 0) << out.toStdString();
        ASSERT_TRUE(out.isEmpty()) << out.toStdString();
        results[i] = testsupport::RunSqlite3(db, report);
    }
    EXPECT_FALSE(results[0].isEmpty());
    // Names may come out in another letter case, which the engine ignores.
    EXPECT_EQ(results[1].toLower(), results[0].toLower());
}

// Comments after a statement, before and after its ";", on its line and on
// the next: the formatted script keeps every token, formats to itself and
// gives the same results in the shell.
TEST_P(FormatRoundTrip, CommentsAroundSemicolonsRunTheSame) {
    const std::u16string script = uR"(create table t (a, b); -- the table
insert into t values (1, 2), (3, 4) /* two rows */ ;
select a from t order by a desc limit 5; -- top
update t set b = b + 1 -- every row
; select b from t; /* after */ select count(*) from t;
-- on the next line
create trigger r after delete on t begin insert into t values (0, 0); -- refill
  update t set a = a + 10 /* moved */; end; delete from t where a = 1; -- gone
select a, b from t order by a; /* last */)";
    CheckRoundTrip(script, Setting());
    std::u16string formatted = script;
    ASSERT_TRUE(FormatSql(Setting(), formatted));
    QTemporaryDir dir;
    QString results[2];
    const std::u16string* scripts[2] = {&script, &formatted};
    for (int i = 0; i < 2; ++i) {
        int code = 0;
        results[i] = testsupport::RunSqlite3(dir.path() + QStringLiteral("/db%1.db").arg(i),
                                             QString::fromStdU16String(*scripts[i]), &code);
        ASSERT_EQ(code, 0) << results[i].toStdString();
    }
    EXPECT_EQ(results[0].toStdString(), "3\n1\n3\n5\n2\n10|0\n13|5");
    EXPECT_EQ(results[1], results[0]) << s8(formatted);
}

// The forms of the engine's language beyond the first grammar: every token
// kept under every setting, and a second run changes nothing.
TEST_P(FormatRoundTrip, NewerLanguageForms) {
    const char* const statements[] = {
        "INSERT INTO t (a, b) VALUES (1, 2), (3, 4), (5, 6);",
        "WITH c (x) AS (VALUES (1), (2)) SELECT x FROM c UNION ALL VALUES (3), (4);",
        "SELECT (a, b) = (1, 2), (a, b) IN (SELECT x, y FROM u), (a, b, c) < (1, 2, 3) FROM t;",
        "SELECT a IS 1, a IS NOT b + 1, a COLLATE nocase IS NOT NULL, a ISNULL NOTNULL FROM t;",
        "SELECT - - 8, + - a, NOT NOT a, ~ - a, 1 - -1, - -a FROM t WHERE a = - + - 1;",
        "SELECT 1 IN (), a NOT IN () FROM t WHERE 1 IN json_each('[1]') AND 2 IN f() AND 3 IN t;",
        "SELECT * FROM ft(), json_each('[1]') AS j, t INDEXED BY i, t AS x INDEXED BY i, t AS INDEXED;",
        "SELECT left, t.right FROM t;",
        "CREATE INDEX i2 ON t (a + b, lower(c) COLLATE nocase DESC, a COLLATE binary ASC, (a)) WHERE a IS "
        "NOT 1;",
        "CREATE TABLE k (a, b, c, PRIMARY KEY (a DESC, b COLLATE nocase ASC) ON CONFLICT FAIL, UNIQUE (b "
        "ASC, c) UNIQUE ((a) COLLATE x) CONSTRAINT alone, CHECK (a) CONSTRAINT x CHECK (b));",
        "UPDATE t SET (a, b) = (SELECT 1, 2), c = CAST(a AS) ORDER BY a LIMIT 1;",
        "DELETE FROM with WHERE without LIKE #a ESCAPE $a::b(1) ORDER BY X'' LIMIT ?1;",
        "CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES (1, 2), (3, 4); END;",
    };
    for (const char* sql : statements) {
        const std::u16string text = s16(sql);
        ASSERT_TRUE(ParsesCleanly(text)) << sql;
        CheckRoundTrip(text, Setting());
        if (HasFatalFailure()) FAIL() << "in " << sql;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, FormatRoundTrip, ::testing::Range(0, 12), SettingName);

} // namespace
