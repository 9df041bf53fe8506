// Loads the built libsyntaxer.so with dlopen, as Corvale does, and wraps its
// functions so that tests get plain C++ values; every block the library hands
// out is released through FreeAllocateMem and checked for its documented size.
#pragma once

#include "syntaxer/syntaxer.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace syntaxer_test {

struct Library {
    void* handle = nullptr;
    std::string path;
    FreeAllocateMemFn FreeAllocateMem = nullptr;
    GetSqlTypeFn GetSqlType = nullptr;
    GetLastTokenTypeFn GetLastTokenType = nullptr;
    ParseScriptFn ParseScript = nullptr;
    ParseDropFn ParseDrop = nullptr;
    GetIfNotScriptFn GetIfNotScript = nullptr;
    ParseAlterFn ParseAlter = nullptr;
    ParseCreateViewFn ParseCreateView = nullptr;
    ParseCreateVirtualFn ParseCreateVirtual = nullptr;
    ParseCreateTriggerFn ParseCreateTrigger = nullptr;
    ParseCreateIndexFn ParseCreateIndex = nullptr;
    ParseCreateTableFn ParseCreateTable = nullptr;
    SyntaxCheckFn SyntaxCheck = nullptr;
};

// The library, loaded once per test program from $CORVALE_BIN_DIR.
const Library& library();

// Size of a block as the allocator knows it: exact under AddressSanitizer,
// at least the requested size otherwise.
std::size_t blockSize(const void* block);
bool blockSizesAreExact();

// Checks that an array block has room for count records and the extra byte.
void expectArrayBlock(const void* block, std::size_t count, std::size_t recordSize);

struct Error {
    int line, begin, end;
    std::string message;
};
inline std::ostream& operator<<(std::ostream& out, const Error& e) {
    return out << e.line << ":" << e.begin << "-" << e.end << " " << e.message;
}
struct Parenthesis {
    int type, line, begin, end;
};
struct Scope {
    int beginLine, beginColumn, endLine, endColumn;
    std::string aliases;
};
struct CheckResult {
    int context = 0;
    std::vector<Error> errors;
    std::vector<Parenthesis> parentheses;
    std::vector<Scope> scopes;
};

CheckResult syntaxCheck(const std::string& text, int caretLine = -1, int caretColumn = -1,
                        int mode = SYNTAXER_CHECK_SCRIPT);

std::string parseScript(const std::string& text);
std::string getIfNotScript(int kind, const std::string& text);
std::string parseDrop(const std::string& text);

struct Alter {
    std::string table, newName;
};
Alter parseAlter(const std::string& text);

struct View {
    std::string name, select;
    int isTemp = -1;
};
View parseCreateView(const std::string& text);

struct Virtual {
    std::string table, module, arguments;
};
Virtual parseCreateVirtual(const std::string& text);

struct Trigger {
    std::string name;
    int isTemp = -1, timing = -1, event = -1;
    std::string table;
    int forEachRow = -1;
    std::string action;
    bool hasColumns = false;
    std::string columns;
};
Trigger parseCreateTrigger(const std::string& text);

struct IndexColumn {
    std::string name, collation;
    int sortOrder;
};
struct Index {
    std::string name;
    int isUnique = -1;
    std::string table;
    int number = -1;
    std::vector<IndexColumn> columns;
};
Index parseCreateIndex(const std::string& text);

struct ColumnConstraint {
    std::string name;
    int kind, sortOrder, conflict, autoIncrement;
    std::string expression, value, collation;
};
struct Column {
    std::string name, type;
    int length, precision;
    std::vector<ColumnConstraint> constraints;
};
struct TableConstraint {
    int kind;
    std::string columns;
    int conflict;
    std::string name, expression;
};
struct Table {
    std::string name;
    int isTemp = -1;
    std::vector<Column> columns;
    std::vector<TableConstraint> constraints;
};
Table parseCreateTable(const std::string& text);

// A test case's text as CTest may show it in a test name: characters that
// CMake lists or test filters treat specially become "_".
std::string printableName(const std::string& text);

// Runs body with standard error redirected; returns what was written.
std::string captureStderr(const std::function<void()>& body);

} // namespace syntaxer_test
