// The plain result records that the parser's rules fill and the parse drivers
// hand to the export layer, which copies them into the C records of syntaxer.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace syntaxer {

struct SyntaxErrorEntry {
    std::string message;
    std::int32_t line = 0;
    std::int32_t beginColumn = 0;
    std::int32_t endColumn = 0;
};

struct ParenthesisEntry {
    std::int32_t tokenType = 0;
    std::int32_t line = 0;
    std::int32_t beginColumn = 0;
    std::int32_t endColumn = 0;
};

struct AliasPair {
    std::string tableName;
    std::string alias;
};

struct AliasScopeEntry {
    std::int32_t beginLine = 0;
    std::int32_t beginColumn = 0;
    std::int32_t endLine = 0;
    std::int32_t endColumn = 0;
    std::vector<AliasPair> aliases;
};

// Column constraint kinds; REFERENCES and DEFERRABLE are parsed but never listed.
enum ConstraintKind : std::int32_t {
    ckNotNull = 0,
    ckPrimaryKey = 1,
    ckUnique = 2,
    ckCheck = 3,
    ckDefault = 4,
    ckCollate = 5,
    ckReferences = 6,
    ckDeferrable = 7,
    ckNull = -1, // the plain NULL constraint, which is not listed either
};

struct ParsedColumnConstraint {
    std::string name;
    std::int32_t kind = ckNull;
    std::int32_t sortOrder = -1;
    std::int32_t conflict = 0;
    bool autoIncrement = false;
    std::string expression;
    std::string value;
    std::string collation;
};

struct ParsedColumn {
    std::string name;
    std::string typeName;
    std::int32_t typeLength = -1;
    std::int32_t typePrecision = -1;
    std::vector<ParsedColumnConstraint> constraints;
};

struct ParsedTableConstraint {
    std::int32_t kind = 0;
    std::vector<std::string> columns;
    std::int32_t conflict = 0;
    std::string name;
    std::string expression;
};

struct ParsedTable {
    std::string name;
    bool isTemp = false;
    std::vector<ParsedColumn> columns;
    std::vector<ParsedTableConstraint> constraints;
};

struct ParsedIndexColumn {
    std::string name;
    std::string collation;
    std::int32_t sortOrder = -1;
};

struct ParsedIndex {
    std::string name;
    bool isUnique = false;
    std::string tableName;
    std::vector<ParsedIndexColumn> columns;
    std::int32_t number = 0; // no rule gives it a meaning; always 0
};

struct ParsedView {
    std::string name;
    std::string selectText;
    bool isTemp = false;
};

struct ParsedVirtualTable {
    std::string tableName;
    std::string moduleName;
    std::string arguments;
};

struct ParsedTrigger {
    std::string name;
    bool isTemp = false;
    std::int32_t timing = 0;
    std::int32_t event = 0;
    std::string tableName;
    std::int32_t forEachRow = 0;
    std::string action;
    std::vector<std::string> columns;
};

struct ParsedAlterTable {
    std::string tableName;
    std::string newName;
};

} // namespace syntaxer
