// The parser against the engine: the corpus comparison on a small script,
// on the Chinook scripts (whose reports are kept as baselines under
// tests/parser/corpus) and on the schema of a database that the engine builds.
#include "corpus.h"

#include "parser/sqlparse.h"

#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using sqlcorpus::TComparison;

namespace {

TComparison compare(const std::u16string& text) {
    TComparison c;
    std::string error;
    EXPECT_TRUE(sqlcorpus::Compare(text, c, error)) << error;
    return c;
}

TEST(SqlCorpus, ReportGroupsTheDifferencesByCause) {
    const std::u16string text = u"CREATE TABLE t (a);\n"
                                u"INSERT INTO t DEFAULT VALUES;\n" // no such table: accepted syntax
                                u"CREATE TABLE k (a, PRIMARY KEY (a + 1));\n" // refused past the syntax here
                                u"CREATE VIRTUAL TABLE v USING m(x) garbage;\n"
                                u"VACUUM x y;\n" // refused by both
                                u"CREATE TABLE recursive (b);\n"
                                u"# ;\n";
    const TComparison c = compare(text);
    EXPECT_EQ(sqlcorpus::Report("small.sql", text, c),
              "corpus small.sql: 6 statements, 3 with syntax errors; the engine ends 6 statements\n"
              "\n"
              "refused by the parser, accepted by the engine: no viable alternative at input a (1)\n"
              "  line 3: CREATE TABLE k (a, PRIMARY KEY (a + 1))\n"
              "\n"
              "syntax errors outside statements: 1\n");
    ASSERT_EQ(c.statements.size(), 6u);
    EXPECT_EQ(c.statements[1].engineMessage, "no such table: t");
    EXPECT_TRUE(c.statements[1].engineAccepts);
    EXPECT_FALSE(c.statements[4].engineAccepts);
}

TEST(SqlCorpus, SyntaxMessagesOfTheEngine) {
    const struct {
        const char* message;
        bool syntax;
    } cases[] = {
        {"near \"x\": syntax error", true},   {"incomplete input", true},
        {"unrecognized token: \"'a\"", true}, {"no such table: t", false},
        {"no such module: fts9", false},      {"unknown database aux", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sqlcorpus::IsSyntaxMessage(c.message), c.syntax) << c.message;
}

std::string baseline(const std::string& name) {
    const char* source = std::getenv("CORVALE_SOURCE_DIR");
    return testsupport::ReadFile(std::string(source ? source : ".") + "/tests/parser/corpus/" + name +
                                 ".txt");
}

// The reports of both Chinook scripts stay as committed: both parse without
// a hint (the INSERTs of many rows included), and every statement fares in
// the script as it does alone.
TEST(SqlCorpus, ChinookScriptsMatchTheirBaselines) {
    for (const char* name : {"Chinook_Sqlite_dump.sql", "Chinook_Sqlite.sql"}) {
        SCOPED_TRACE(name);
        REQUIRE_FIXTURE(path, name);
        std::u16string text;
        std::string error;
        ASSERT_TRUE(sqlcorpus::LoadCorpus(path, text, error)) << error;
        const TComparison c = compare(text);
        EXPECT_EQ(sqlcorpus::Report(name, text, c), baseline(name)) << name;
        EXPECT_TRUE(c.onlyParserEnds.empty() && c.onlyEngineEnds.empty()) << name;
        // Each statement fares in the script as it fares alone: a failed one
        // takes nothing of the next with it.
        int failed = 0;
        for (const auto& s : c.statements) {
            sqlparse::TSqlParse alone(text.substr(s.begin, s.end - s.begin));
            alone.Run(&sqlparse::TSqliteParser::sql_script);
            EXPECT_EQ(s.parsed, alone.errorCount() == 0) << "line " << s.line;
            if (s.parsed) continue;
            ++failed;
            ADD_FAILURE() << "line " << s.line << ": " << s.hint;
        }
        EXPECT_EQ(failed, 0) << name;

        // The script rule over the whole text in one parse, as the language
        // services call it: a tree for every statement that parsed alone, and
        // for each failed one a single hint that lies within that statement.
        sqlparse::TSqlParse whole(text);
        const auto tree = whole.Run(&sqlparse::TSqliteParser::sql_script);
        ASSERT_TRUE(tree);
        int trees = 0;
        for (int i = 0; i < tree->getChildCount(); ++i)
            trees += tree->getChild(i)->getType() == sqlparse::SQL_STMT_DEF ? 1 : 0;
        EXPECT_EQ(trees, static_cast<int>(c.statements.size()) - failed);
        EXPECT_EQ(whole.errorCount(), failed);
        const auto& hints = whole.parser().HintList;
        ASSERT_EQ(hints.size(), static_cast<std::size_t>(failed));
        auto lineAt = [&](int index) {
            return 1 + static_cast<int>(std::count(text.begin(), text.begin() + index, u'\n'));
        };
        std::size_t next = 0;
        for (const auto& s : c.statements) {
            if (s.parsed) continue;
            const auto& h = *hints[next++];
            EXPECT_EQ(h.Hint().toStdString(), s.hint) << "line " << s.line;
            EXPECT_GE(h.Row(), s.line) << "line " << s.line;
            EXPECT_LE(h.Row(), lineAt(s.end)) << "line " << s.line;
        }
    }
}

// A schema with every kind of CREATE statement, made by the engine: each
// statement that the engine keeps parses without a hint, and the statement
// ends of the schema script are sqlite3_complete's.
TEST(SqlCorpus, SchemaOfADatabaseParses) {
    const char* schema = R"sql(
CREATE TABLE artist (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL COLLATE NOCASE UNIQUE,
  born DATE DEFAULT CURRENT_DATE, rating REAL DEFAULT -1.5 CHECK (rating >= -1.5), note TEXT DEFAULT ('x' || 'y'),
  data BLOB DEFAULT x'00ff', flag INT DEFAULT (1 + 2));
CREATE TABLE "album list" ("album id" INTEGER NOT NULL, [artist id] INTEGER, `title` VARCHAR(120),
  CONSTRAINT pk PRIMARY KEY ("album id"),
  FOREIGN KEY ([artist id]) REFERENCES artist (id) ON DELETE CASCADE ON UPDATE SET NULL DEFERRABLE INITIALLY DEFERRED);
CREATE TABLE actions (a REFERENCES artist ON DELETE SET DEFAULT ON UPDATE RESTRICT,
  b REFERENCES artist (id) ON DELETE NO ACTION MATCH FULL NOT DEFERRABLE INITIALLY IMMEDIATE,
  c INTEGER CONSTRAINT c_ok CHECK (c IN (1, 2, 3)), UNIQUE (a, b) ON CONFLICT REPLACE);
CREATE TABLE kv (k TEXT PRIMARY KEY, v) WITHOUT ROWID;
CREATE TABLE "Ωμέγα" ("名前" TEXT, "größe" INTEGER DEFAULT 0);
CREATE INDEX album_title ON "album list" (title COLLATE NOCASE ASC, "artist id" DESC) WHERE title IS NOT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS artist_name ON artist (name);
CREATE VIEW recent (name, n) AS WITH RECURSIVE counter(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM counter WHERE x < 3)
  SELECT a.name, count(*) FROM artist a JOIN "album list" l ON l."artist id" = a.id, counter GROUP BY a.name;
CREATE VIEW "Ωμέγα view" AS WITH c AS (SELECT "名前" FROM "Ωμέγα") SELECT * FROM c;
CREATE TRIGGER artist_guard BEFORE DELETE ON artist FOR EACH ROW WHEN old.rating > 4
BEGIN
  SELECT RAISE(ABORT, 'keep the best');
  UPDATE OR IGNORE kv SET v = old.name WHERE k = 'last';
  INSERT INTO kv (k, v) SELECT 'deleted', old.id;
  DELETE FROM actions WHERE a = old.id;
END;
CREATE TRIGGER album_rename AFTER UPDATE OF title ON "album list"
BEGIN
  INSERT OR REPLACE INTO kv VALUES ('renamed', new.title);
  SELECT CASE WHEN new.title IS NULL THEN RAISE(FAIL, 'no title') END;
  SELECT RAISE(IGNORE) WHERE new.title = '';
END;
CREATE TRIGGER view_insert INSTEAD OF INSERT ON recent BEGIN INSERT INTO artist (name) VALUES (new.name); END;
CREATE VIRTUAL TABLE docs USING fts4(title, body, tokenize=porter);
CREATE VIRTUAL TABLE boxes USING rtree(id, minX, maxX, minY, maxY);
)sql";
    // The engine's own shell builds the file.
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string stem = "corvale-sqlcorpus-" + std::to_string(::getpid());
    const std::filesystem::path file = folder / (stem + ".db"), script = folder / (stem + ".sql");
    std::filesystem::remove(file);
    std::ofstream(script) << schema;
    const std::string command = "sqlcipher -bail " + file.string() + " < " + script.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::filesystem::remove(script);
    std::u16string text;
    std::string error;
    ASSERT_TRUE(sqlcorpus::LoadCorpus(file.string(), text, error)) << error;
    std::filesystem::remove(file);
    const TComparison c = compare(text);
    EXPECT_GE(c.statements.size(), 15u); // the engine adds the shadow tables of the virtual tables
    for (const auto& s : c.statements) {
        EXPECT_TRUE(s.parsed) << "line " << s.line << ": " << s.hint;
        EXPECT_TRUE(s.engineAccepts) << "line " << s.line << ": " << s.engineMessage;
    }
    EXPECT_TRUE(c.onlyParserEnds.empty());
    EXPECT_TRUE(c.onlyEngineEnds.empty());
    EXPECT_EQ(c.strayErrors, 0);
}

} // namespace
