// The table of SQL constructs that the engine's language holds or refuses
// (tests/support/sql_constructs.tsv), for the tests of every SQL recognizer:
// each row is one statement with the engine's verdict on its syntax, so that
// Syntaxer, the parser and the engine are all held to the same rows.
//
// A row is three fields separated by tabs: "accept" or "refuse", the name of
// the construct, the statement (one line, no ";" after it). Lines that are
// empty or begin with "#" are comments. The statements refer to the schema of
// the differential program (sqldiff --schema): tables t1(a, b, c),
// t2(a INTEGER PRIMARY KEY, b, c, d), kw (one column named after each keyword
// that the engine takes as a name), view v1, indexes i1 and i2 on t1.
//
//   for (const auto& row : testsupport::SqlConstructs())
//       EXPECT_EQ(myParserAccepts(row.sql), row.accept) << row.name << ": " << row.sql;
#pragma once

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

struct TSqlConstruct {
    bool accept = false;
    std::string name, sql;
    int line = 0; // in the table
};

// The table's path: $CORVALE_SOURCE_DIR/tests/support/sql_constructs.tsv.
inline std::string SqlConstructsPath() {
    const char* source = std::getenv("CORVALE_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/support/sql_constructs.tsv";
}

// Every row; throws std::runtime_error when the table is missing or a row is
// malformed.
inline std::vector<TSqlConstruct> SqlConstructs() {
    const std::string path = SqlConstructsPath();
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<TSqlConstruct> rows;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto tab1 = line.find('\t');
        const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        const std::string verdict = line.substr(0, tab1);
        if (tab2 == std::string::npos || (verdict != "accept" && verdict != "refuse"))
            throw std::runtime_error(path + ":" + std::to_string(number) + ": not a row");
        rows.push_back(
            {verdict == "accept", line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1), number});
    }
    return rows;
}

} // namespace testsupport
