// The SQL parser against the engine, over a corpus: a script, or every CREATE
// statement of a database file. The parser splits the text into statements
// as the script rule does and parses each; the engine splits it with
// sqlite3_complete and prepares each statement of the parser's split on an
// empty in-memory database. Where they disagree, the report says so, grouped
// by cause. It is for people working on the grammar; tests run it on fixtures.
#pragma once

#include <string>
#include <vector>

namespace sqlcorpus {

struct TStatement {
    int begin = 0;              // character index of its first token
    int end = 0;                // index of its ";", or the length of the text
    int line = 1;               // line of its first token
    bool parsed = false;        // no syntax error
    std::string hint;           // the first hint, "" for none
    std::string engineMessage;  // the engine's message when it refused to prepare it
    bool engineAccepts = false; // prepared, or refused for a reason past the syntax
};

struct TComparison {
    std::vector<TStatement> statements; // the parser's split
    std::vector<int> engineEnds;        // where sqlite3_complete ends statements (those with tokens)
    int strayErrors = 0;                // syntax errors outside any statement
    std::vector<int> onlyParserEnds;    // statement ends that the engine does not share
    std::vector<int> onlyEngineEnds;
};

// The text of a script file, or the CREATE statements of a database file each
// followed by ";" and a line break. False with a message when it cannot be read.
bool LoadCorpus(const std::string& path, std::u16string& text, std::string& error);

// Loads the engine library (once per process) and compares. False with a
// message when the engine cannot be loaded or opened.
bool Compare(const std::u16string& text, TComparison& out, std::string& error,
             const std::string& library = "libsqlcipher.so.0");

// The differences, grouped by cause, under a header with the name and counts.
std::string Report(const std::string& name, const std::u16string& text, const TComparison& c);

// Whether a message of the engine's prepare is a syntax error, as opposed to
// one about names and objects (no such table, no such column, ...), which the
// engine gives only after it accepted the syntax.
bool IsSyntaxMessage(const std::string& message);

} // namespace sqlcorpus
