// Syntaxer against the engine: every table and index of the Chinook database
// and of a fixture database with views, triggers, partial indexes and virtual
// tables is parsed from its stored CREATE statement and compared with PRAGMA
// table_info and index_xinfo, and every statement rewritten by GetIfNotScript
// must run twice. The engine is the sqlite3 shell in a process of its own.
#include "support/fixtures.h"
#include "syntaxer_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace syntaxer_test;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Owns a fresh folder and removes it with all its contents when destroyed, so the databases and
// scripts inside are gone once the test's object leaves scope.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/syntaxer_oracle_XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Throw-away databases need no journal and no syncing.
const std::string kFastWrites = "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;\n";

// The status is the shell's exit code, or -1 if it could not be started or did not exit normally.
// The output holds error messages as well as rows.
struct ShellResult {
    int status;
    std::string output;
};

// Runs the SQL in the sqlite3 shell against the database file; fields are
// separated by 0x1F and rows by line feeds.
ShellResult shell(const std::string& db, const std::string& sql) {
    // The SQL goes through a file next to the database, so quotes and line feeds in it never meet
    // the command line.
    const std::string script = db + ".sql";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the shell reads it.
    std::ofstream(script, std::ios::binary) << sql;
    // The inner printf turns octal 037, which is 31 or 0x1F, into the separator byte. With -bail
    // the run stops at the first failing statement, and 2>&1 puts its message into the output.
    const std::string command =
        "sqlite3 -batch -bail -separator \"$(printf '\\037')\" '" + db + "' < '" + script + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ShellResult result{-1, {}};
    if (!pipe) return result;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        result.output.append(chunk, n);
    // Called only after the pipe has been read to its end; closing earlier could cut the shell off
    // while it is still writing.
    int status = pclose(pipe);
    // A shell ended by a signal has no exit code and is reported as -1, so a check for 0 fails.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::remove(script.c_str());
    return result;
}

// Splits output into rows and fields and keeps empty fields in their places. A line feed or 0x1F
// inside a value would break the split, which is why the queries wrap free text in hex().
std::vector<std::vector<std::string>> rows(const std::string& output) {
    std::vector<std::vector<std::string>> table;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Runs one step past the last character so that the final field, which has no separator
        // after it, is stored too. An empty line gives one empty field.
        for (std::size_t i = 0; i <= line.size(); ++i)
            if (i == line.size() || line[i] == '\x1f') {
                fields.push_back(line.substr(start, i - start));
                start = i + 1;
            }
        table.push_back(std::move(fields));
    }
    return table;
}

// Turns digit pairs back into bytes, so 4142 becomes AB. An empty text stays empty, and a single
// digit left at the end is ignored.
std::string unhex(const std::string& hex) {
    std::string text;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return text;
}

// Blank text comes back empty. The conversion to unsigned char matters because isspace is
// undefined for negative values.
std::string trimmed(std::string text) {
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    std::size_t i = 0;
    while (i < text.size() && blank(text[i]))
        ++i;
    return text.substr(i);
}

// A default as the two sides may legitimately write it differently: the
// engine keeps brackets and drops a parenthesised default's outer parentheses.
std::string normalDefault(std::string text) {
    // The loop peels one pair at a time and trims again: a bracketed x inside parentheses loses
    // the parentheses first, then the brackets, and x is left. Both sides of the comparison pass
    // through here.
    text = trimmed(text);
    while (text.size() >= 2 &&
           ((text.front() == '(' && text.back() == ')') || (text.front() == '[' && text.back() == ']')))
        text = trimmed(text.substr(1, text.size() - 2));
    return text;
}

// Cuts a declared type at its first space or parenthesis, so NVARCHAR(160) gives NVARCHAR; a
// column without a type gives an empty text. The parsed type is compared with this part alone.
std::string firstTypeWord(const std::string& type) {
    std::size_t end = type.find_first_of(" (");
    return end == std::string::npos ? type : type.substr(0, end);
}

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Takes off the first and last character when the text opens with a single quote, a double quote
// or a bracket, so [T 1] becomes T 1. A bare name is returned as it is.
std::string unquotedName(std::string text) {
    if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"' || text.front() == '['))
        text = text.substr(1, text.size() - 2);
    return text;
}

// A row of sqlite_master. For an index or trigger, table names the table it belongs to; for a
// table it repeats the name.
struct SchemaObject {
    std::string type, name, table, sql;
};

std::vector<SchemaObject> schema(const std::string& db) {
    // Indexes the engine makes by itself for UNIQUE and PRIMARY KEY have no stored SQL and are
    // left out by the condition.
    ShellResult r = shell(db, "SELECT type, hex(name), hex(tbl_name), hex(sql) FROM sqlite_master "
                              "WHERE sql IS NOT NULL ORDER BY rowid;");
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void.
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<SchemaObject> objects;
    for (const auto& row : rows(r.output))
        if (row.size() == 4) objects.push_back({row[0], unhex(row[1]), unhex(row[2]), unhex(row[3])});
    return objects;
}

// What the engine reports, read in one run of the shell: table_info rows
// and the key rows of index_xinfo by object name, and each index's unique flag.
struct EngineInfo {
    // Fields are read by position. A tableInfo row holds name, type, notnull, whether the default
    // is NULL, the default and the key position; an indexInfo row holds name, descending flag,
    // collation and column id. Names, types, defaults and collations are still in hex.
    std::map<std::string, std::vector<std::vector<std::string>>> tableInfo, indexInfo;
    std::map<std::string, std::string> unique;
};

EngineInfo engineInfo(const std::string& db) {
    ShellResult r = shell(
        db, "SELECT 'T', hex(m.name), hex(p.name), hex(p.type), p.\"notnull\", p.dflt_value IS NULL, "
            "hex(p.dflt_value), p.pk FROM sqlite_master m, pragma_table_info(m.name) p "
            "WHERE m.type = 'table' AND m.sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY m.rowid, p.cid;\n"
            "SELECT 'X', hex(m.name), hex(x.name), x.desc, hex(x.coll), x.cid FROM sqlite_master m, "
            "pragma_index_xinfo(m.name) x WHERE m.type = 'index' AND x.key ORDER BY m.rowid, x.seqno;\n"
            "SELECT 'U', hex(m.name), l.\"unique\" FROM sqlite_master m, pragma_index_list(m.tbl_name) l "
            "WHERE m.type = 'index' AND l.name = m.name;\n");
    EXPECT_EQ(r.status, 0) << r.output;
    EngineInfo info;
    for (auto& row : rows(r.output)) {
        // Skips lines too short to hold the tag, the name and a value.
        if (row.size() < 3) continue;
        const std::string name = unhex(row[1]);
        std::vector<std::string> fields(row.begin() + 2, row.end());
        if (row[0] == "T")
            info.tableInfo[name].push_back(std::move(fields));
        else if (row[0] == "X")
            info.indexInfo[name].push_back(std::move(fields));
        else if (row[0] == "U")
            info.unique[name] = row[2];
    }
    return info;
}

// Checks one table. A fatal assertion leaves only this function, so the remaining objects are
// still checked.
void compareTable(const EngineInfo& engine, const SchemaObject& object) {
    SCOPED_TRACE(object.sql);
    Table parsed = parseCreateTable(object.sql);
    EXPECT_EQ(parsed.name, object.name);
    const auto found = engine.tableInfo.find(object.name);
    ASSERT_NE(found, engine.tableInfo.end());
    const auto& info = found->second;
    // The loops below index both lists with the same counter, so unequal lengths must stop here.
    ASSERT_EQ(parsed.columns.size(), info.size());
    const bool withoutRowid = upper(object.sql).find("WITHOUT ROWID") != std::string::npos;

    // Key positions from column constraints and the PRIMARY KEY table constraint.
    std::vector<int> pk(parsed.columns.size(), 0);
    for (std::size_t i = 0; i < parsed.columns.size(); ++i)
        for (const ColumnConstraint& c : parsed.columns[i].constraints)
            if (c.kind == 1) pk[i] = 1;
    for (const TableConstraint& c : parsed.constraints) {
        if (c.kind != 1) continue;
        // The constraint lists its columns one to a line. For PRIMARY KEY (b, a) this gives b
        // position 1 and a position 2, whatever their order in the table.
        std::istringstream names(c.columns);
        std::string name;
        int position = 0;
        while (std::getline(names, name)) {
            // getline removes only the line feed, so a carriage return before it must go, or the
            // name would match no column.
            if (!name.empty() && name.back() == '\r') name.pop_back();
            ++position;
            for (std::size_t i = 0; i < parsed.columns.size(); ++i)
                if (upper(parsed.columns[i].name) == upper(name)) pk[i] = position;
        }
    }

    for (std::size_t i = 0; i < info.size(); ++i) {
        const Column& column = parsed.columns[i];
        SCOPED_TRACE(column.name);
        ASSERT_EQ(info[i].size(), 6u);
        EXPECT_EQ(column.name, unhex(info[i][0]));
        // The engine reports the type of a rowid key as INTEGER, whatever its case.
        EXPECT_EQ(upper(column.type), upper(firstTypeWord(unhex(info[i][1]))));
        bool notNull = false;
        bool hasDefault = false;
        std::string defaultValue;
        // Constraint kind 0 is NOT NULL and kind 4 a default, whose text is in value.
        for (const ColumnConstraint& c : column.constraints) {
            notNull = notNull || c.kind == 0;
            if (c.kind == 4) {
                hasDefault = true;
                defaultValue = c.value;
            }
        }
        // The key of a WITHOUT ROWID table is NOT NULL without saying so.
        if (withoutRowid && pk[i] > 0) notNull = true;
        EXPECT_EQ(notNull ? "1" : "0", info[i][2]);
        // Field 3 is the result of IS NULL, so 0 there means that the engine does have a default.
        EXPECT_EQ(hasDefault, info[i][3] == "0");
        // If only the engine has a default, the line above has already failed and there is no
        // parsed text to compare.
        if (hasDefault) {
            EXPECT_EQ(normalDefault(defaultValue), normalDefault(unhex(info[i][4])));
        }
        EXPECT_EQ(std::to_string(pk[i]), info[i][5]);
    }
}

// The collation of each column as its table declares it, by upper-cased name.
std::map<std::string, std::string> columnCollations(const std::vector<SchemaObject>& objects,
                                                    const std::string& table) {
    // A column without a COLLATE clause gets no entry, which compareIndex reads as BINARY.
    std::map<std::string, std::string> collations;
    for (const SchemaObject& object : objects)
        if (object.type == "table" && upper(object.name) == upper(table))
            for (const Column& column : parseCreateTable(object.sql).columns)
                for (const ColumnConstraint& c : column.constraints)
                    if (c.kind == 5) collations[upper(column.name)] = unquotedName(c.collation);
    return collations;
}

void compareIndex(const EngineInfo& engine, const SchemaObject& object,
                  const std::vector<SchemaObject>& objects) {
    SCOPED_TRACE(object.sql);
    // An index column without a collation takes the one of its table column, so the table's own
    // statement is parsed here as well.
    const std::map<std::string, std::string> declared = columnCollations(objects, object.table);
    Index parsed = parseCreateIndex(object.sql);
    EXPECT_EQ(parsed.name, object.name);
    // Compared without regard to case, since an index may spell its table differently from the
    // statement that created it.
    EXPECT_EQ(upper(parsed.table), upper(object.table));
    const auto found = engine.indexInfo.find(object.name);
    ASSERT_NE(found, engine.indexInfo.end());
    const auto& info = found->second;
    ASSERT_EQ(info.size(), parsed.columns.size());
    EXPECT_EQ(std::to_string(parsed.isUnique), engine.unique.at(object.name));
    for (std::size_t i = 0; i < parsed.columns.size(); ++i) {
        const IndexColumn& column = parsed.columns[i];
        ASSERT_EQ(info[i].size(), 4u);
        // An expression has no name at the engine; the parser gives its text.
        if (info[i][3] == "-2")
            EXPECT_FALSE(column.name.empty());
        else
            EXPECT_EQ(column.name, unhex(info[i][0]));
        // Only sort order 1 is descending; any other value must match an engine flag of 0.
        EXPECT_EQ(column.sortOrder == 1 ? "1" : "0", info[i][1]);
        // No collation means the column's own, or BINARY; the parser keeps a
        // quoted collation as written.
        std::string collation = unquotedName(column.collation);
        // For a column declared COLLATE nocase, an index on it that names no collation is expected
        // to report NOCASE. An expression is normally not among the declared names and falls back
        // to BINARY.
        if (collation.empty()) {
            auto own = declared.find(upper(column.name));
            collation = own == declared.end() ? "BINARY" : own->second;
        }
        EXPECT_EQ(upper(collation), upper(unhex(info[i][2])));
    }
}

// A view whose name is followed by a column list.
bool hasColumnList(const std::string& sql, const std::string& name) {
    // Moves past the name and the blanks after it. In CREATE VIEW v (a) AS the next character is
    // the parenthesis, so the answer is true; in CREATE VIEW v AS it is the A, so it is false.
    std::size_t at = sql.find(name);
    if (at == std::string::npos) return false;
    at += name.size();
    while (at < sql.size() && std::isspace(static_cast<unsigned char>(sql[at])))
        ++at;
    return at < sql.size() && sql[at] == '(';
}

// Runs every rewritten statement twice on an empty database: tables, then
// views, indexes and triggers.
void rewrittenStatementsRunTwice(const std::vector<SchemaObject>& objects, const std::string& folder) {
    std::string script;
    // The outer loop sets the order by type, because indexes and triggers can only be created once
    // their tables or views exist.
    for (const char* type : {"table", "view", "index", "trigger"}) {
        for (const SchemaObject& object : objects) {
            // Names that begin with sqlite_ are reserved, and the engine refuses to create them
            // from a script.
            if (object.type != type || object.name.rfind("sqlite_", 0) == 0) continue;
            const int kind = object.type == "table"     ? 0
                             : object.type == "view"    ? 1
                             : object.type == "trigger" ? 2
                                                        : 3;
            std::string rewritten = getIfNotScript(kind, object.sql);
            // sqlite_master lists virtual tables with type table too, so the statement's text has
            // to tell them apart.
            const bool virtualTable = upper(object.sql).rfind("CREATE VIRTUAL", 0) == 0;
            const bool viewWithColumns = kind == 1 && hasColumnList(object.sql, object.name);
            // These statements get no IF NOT EXISTS, so a second run would fail; they are checked
            // for being unchanged and kept out of the script.
            if (virtualTable || viewWithColumns) {
                EXPECT_EQ(rewritten, object.sql) << "comes back unchanged";
                continue;
            }
            EXPECT_NE(upper(rewritten).find("IF NOT EXISTS"), std::string::npos) << object.sql;
            // The copies stand next to each other: if the added clause did not work, the second
            // would fail because the object exists, and -bail would end the run there.
            script += rewritten + ";\n" + rewritten + ";\n";
        }
    }
    ShellResult r = shell(folder + "/twice.db", kFastWrites + script);
    EXPECT_EQ(r.status, 0) << r.output << "\n" << script;
}

// Checks each object by its type and each statement with the syntax checker.
void checkDatabase(const std::string& db, const std::string& folder, int expectedTables) {
    std::vector<SchemaObject> objects = schema(db);
    const EngineInfo engine = engineInfo(db);
    int tables = 0;
    for (const SchemaObject& object : objects) {
        // Must come before the plain table branch, which would otherwise take virtual tables as
        // well.
        if (object.type == "table" && upper(object.sql).rfind("CREATE VIRTUAL", 0) == 0) {
            Virtual v = parseCreateVirtual(object.sql);
            EXPECT_EQ(unquotedName(v.table), object.name) << object.sql;
        } else if (object.type == "table") {
            compareTable(engine, object);
            ++tables;
        } else if (object.type == "index") {
            compareIndex(engine, object, objects);
        } else if (object.type == "view") {
            View v = parseCreateView(object.sql);
            EXPECT_EQ(v.name, object.name) << object.sql;
            EXPECT_FALSE(v.select.empty()) << object.sql;
        } else if (object.type == "trigger") {
            Trigger t = parseCreateTrigger(object.sql);
            EXPECT_EQ(t.name, object.name) << object.sql;
            EXPECT_EQ(t.table, object.table) << object.sql;
        }
        EXPECT_TRUE(syntaxCheck(object.sql).errors.empty()) << object.sql;
    }
    // Counts the tables really compared, without virtual ones, so a query that returned no rows
    // cannot pass unnoticed.
    EXPECT_EQ(tables, expectedTables);
    rewrittenStatementsRunTwice(objects, folder);
}

TEST(SchemaOracle, ChinookDatabase) {
    REQUIRE_FIXTURE(scriptFile, "Chinook_Sqlite.sql");
    REQUIRE_FIXTURE(dumpFile, "Chinook_Sqlite_dump.sql");
    const std::string script = readFile(scriptFile);
    ASSERT_FALSE(script.empty());
    // The dump writes one row per INSERT, the script many rows per VALUES.
    const std::string dump = readFile(dumpFile);
    ASSERT_FALSE(dump.empty());
    EXPECT_TRUE(syntaxCheck(dump).errors.empty());
    EXPECT_TRUE(syntaxCheck(script).errors.empty());
    // Created before the database and destroyed at the end of the test, after checkDatabase has
    // finished with the files.
    TempDir dir;
    const std::string db = dir.path() + "/chinook.db";
    ShellResult r = shell(db, kFastWrites + script);
    ASSERT_EQ(r.status, 0) << r.output;
    checkDatabase(db, dir.path(), 11);
}

TEST(SchemaOracle, FixtureDatabase) {
    const char* source = std::getenv("CORVALE_SOURCE_DIR");
    // Stops the test when the variable is not set, before a std::string is built from a null
    // pointer.
    ASSERT_NE(source, nullptr);
    const std::string script = readFile(std::string(source) + "/tests/syntaxer/schema_fixture.sql");
    ASSERT_FALSE(script.empty());
    EXPECT_TRUE(syntaxCheck(script).errors.empty());
    TempDir dir;
    const std::string db = dir.path() + "/fixture.db";
    ShellResult r = shell(db, kFastWrites + script);
    ASSERT_EQ(r.status, 0) << r.output;
    // 8 tables of the script, 5 shadow tables of fts4 and 3 of rtree, and
    // sqlite_sequence for AUTOINCREMENT.
    checkDatabase(db, dir.path(), 17);
}

} // namespace
