/*
 * Loads the library under test on first use and turns its raw C calls into plain C++ values,
 * checking the memory contract on the way. A wrapper passes in canary-filled buffers or null block
 * pointers, calls through the shared table from library(), checks block sizes, copies the results
 * out, and then releases the blocks. Strings are taken before the array that holds their pointers
 * is released, since that array is the only way to reach them. Contract breaches are reported as
 * test failures of the running test, while a library that cannot be loaded or lacks a function
 * ends the program.
 */
#include "syntaxer_library.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface: the size requested for a block.
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* block);
// Where the compiler does not define __SANITIZE_ADDRESS__, the size checks below fall back to
// lower bounds.
#define SYNTAXER_TEST_ASAN 1
#endif

namespace syntaxer_test {
namespace {

// Fn is deduced from the field of Library, so the cast follows the type declared there. Aborting
// at once names the lacking function; a null pointer would otherwise crash at some later call.
template <class Fn> void bind(void* handle, Fn& target, const char* name) {
    target = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!target) {
        std::fprintf(stderr, "libsyntaxer.so lacks %s\n", name);
        std::abort();
    }
}

Library load() {
    Library lib;
    const char* dir = std::getenv("CORVALE_BIN_DIR");
    // The slash matters even for the fallback ".": dlopen takes a name with a slash as a path and
    // does not search the system's library directories.
    lib.path = std::string(dir ? dir : ".") + "/libsyntaxer.so";
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test; RTLD_LOCAL
    // keeps the library's symbols from serving objects loaded later.
    lib.handle = dlopen(lib.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) {
        std::fprintf(stderr, "cannot load %s: %s\n", lib.path.c_str(), dlerror());
        std::abort();
    }
    bind(lib.handle, lib.FreeAllocateMem, "FreeAllocateMem");
    bind(lib.handle, lib.GetSqlType, "GetSqlType");
    bind(lib.handle, lib.GetLastTokenType, "GetLastTokenType");
    bind(lib.handle, lib.ParseScript, "ParseScript");
    bind(lib.handle, lib.ParseDrop, "ParseDrop");
    bind(lib.handle, lib.GetIfNotScript, "GetIfNotScript");
    bind(lib.handle, lib.ParseAlter, "ParseAlter");
    bind(lib.handle, lib.ParseCreateView, "ParseCreateView");
    bind(lib.handle, lib.ParseCreateVirtual, "ParseCreateVirtual");
    bind(lib.handle, lib.ParseCreateTrigger, "ParseCreateTrigger");
    bind(lib.handle, lib.ParseCreateIndex, "ParseCreateIndex");
    bind(lib.handle, lib.ParseCreateTable, "ParseCreateTable");
    bind(lib.handle, lib.SyntaxCheck, "SyntaxCheck");
    return lib;
}

// Takes a string block: copies it and releases it.
std::string take(char*& block) {
    EXPECT_NE(block, nullptr);
    // EXPECT_NE records the failure but goes on, so null must be caught before it reaches
    // std::string.
    if (!block) return {};
    std::string text(block);
    // Without exact sizes the length is compared with itself and passes: for "abc" 4 bytes are
    // due, but malloc_usable_size may report more because the allocator rounds up.
    EXPECT_EQ(blockSizesAreExact() ? blockSize(block) : text.size() + 1, text.size() + 1)
        << "a string block is its length plus the NUL";
    // block is a reference, so the pointer cleared here is the caller's own, often a field inside
    // a record.
    library().FreeAllocateMem(reinterpret_cast<void**>(&block));
    EXPECT_EQ(block, nullptr);
    return text;
}

// For record arrays. Strings and nested arrays in the records must be released first, as their
// pointers lie in this block.
template <class Record> void release(Record*& array) {
    library().FreeAllocateMem(reinterpret_cast<void**>(&array));
}

// A caller buffer of the documented size plus a canary tail.
struct Buffer {
    // Both initialisers read the parameter, not the member, so it does no harm that bytes is set
    // before bound.
    explicit Buffer(std::size_t bound) : bytes(bound + 64, '\x5A'), bound(bound) {}
    char* data() { return bytes.data(); }
    std::string text() {
        // If the library wrote no NUL, strlen still stops at the string's own terminator; n is
        // then bound + 64 and the next check fails.
        std::size_t n = std::strlen(bytes.data());
        EXPECT_LT(n, bound) << "the NUL lies inside the documented bound";
        // Bytes after the NUL must be untouched inside the bound too. For "ab" and a bound of 10,
        // bytes 3 to 73 must still hold the fill.
        for (std::size_t i = n + 1; i < bytes.size(); ++i)
            if (bytes[i] != '\x5A') {
                ADD_FAILURE() << "byte " << i << " after the result was written";
                break;
            }
        return std::string(bytes.data(), n);
    }
    std::string bytes;
    std::size_t bound;
};

// Counts bytes, not characters. The text must hold no NUL, or the library would see less of it
// than is measured here.
std::size_t textBound(const std::string& text) {
    return SYNTAXER_TEXT_BUFFER_SIZE(text.size());
}

} // namespace

const Library& library() {
    // A function-local static is initialised once, on the first call, so a program that never asks
    // for the library does not need it.
    static const Library lib = load();
    return lib;
}

std::size_t blockSize(const void* block) {
#ifdef SYNTAXER_TEST_ASAN
    return __sanitizer_get_allocated_size(block);
#else
    return malloc_usable_size(const_cast<void*>(block));
#endif
}

bool blockSizesAreExact() {
#ifdef SYNTAXER_TEST_ASAN
    return true;
#else
    return false;
#endif
}

// An empty array still needs a block of 1 byte, so null is a failure even for count 0. ASSERT_NE
// leaves only this function; the caller continues.
void expectArrayBlock(const void* block, std::size_t count, std::size_t recordSize) {
    ASSERT_NE(block, nullptr);
    if (blockSizesAreExact())
        EXPECT_EQ(blockSize(block), count * recordSize + 1);
    else
        EXPECT_GE(blockSize(block), count * recordSize + 1);
}

CheckResult syntaxCheck(const std::string& text, int caretLine, int caretColumn, int mode) {
    CheckResult r;
    // A count the library leaves at -1 becomes a huge size_t in expectArrayBlock, which then
    // fails, and the copying loops run zero times.
    int errorCount = -1, parenthesisCount = -1, scopeCount = -1;
    SyntaxErrorInfo* errors = nullptr;
    ParenthesisInfo* parentheses = nullptr;
    AliasScopeInfo* scopes = nullptr;
    // The return value here is the caret context; the other wrappers expect 1, even for texts that
    // do not parse.
    r.context = library().SyntaxCheck(mode, text.c_str(), caretLine, caretColumn, &errorCount, &errors,
                                      &parenthesisCount, &parentheses, &scopeCount, &scopes);
    expectArrayBlock(errors, errorCount, sizeof(SyntaxErrorInfo));
    expectArrayBlock(parentheses, parenthesisCount, sizeof(ParenthesisInfo));
    expectArrayBlock(scopes, scopeCount, sizeof(AliasScopeInfo));
    // take() clears Message in the record itself, so the array must stay allocated until the loops
    // are done.
    for (int i = 0; i < errorCount; ++i)
        r.errors.push_back(
            {errors[i].Line, errors[i].BeginColumn, errors[i].EndColumn, take(errors[i].Message)});
    for (int i = 0; i < parenthesisCount; ++i)
        r.parentheses.push_back({parentheses[i].TokenType, parentheses[i].Line, parentheses[i].BeginColumn,
                                 parentheses[i].EndColumn});
    for (int i = 0; i < scopeCount; ++i)
        r.scopes.push_back({scopes[i].BeginLine, scopes[i].BeginColumn, scopes[i].EndLine,
                            scopes[i].EndColumn, take(scopes[i].AliasText)});
    release(errors);
    release(parentheses);
    release(scopes);
    return r;
}

std::string parseScript(const std::string& text) {
    // Sized by the number of ";" in the text, not by its length.
    Buffer out(syntaxer_script_buffer_size(text.c_str()));
    EXPECT_EQ(library().ParseScript(text.c_str(), out.data()), 1);
    return out.text();
}

std::string getIfNotScript(int kind, const std::string& text) {
    Buffer out(textBound(text));
    EXPECT_EQ(library().GetIfNotScript(kind, text.c_str(), out.data()), 1);
    return out.text();
}

std::string parseDrop(const std::string& text) {
    Buffer out(textBound(text));
    EXPECT_EQ(library().ParseDrop(text.c_str(), out.data()), 1);
    return out.text();
}

Alter parseAlter(const std::string& text) {
    Buffer table(textBound(text)), newName(textBound(text));
    EXPECT_EQ(library().ParseAlter(text.c_str(), table.data(), newName.data()), 1);
    return {table.text(), newName.text()};
}

View parseCreateView(const std::string& text) {
    Buffer name(textBound(text)), select(textBound(text));
    View v;
    EXPECT_EQ(library().ParseCreateView(text.c_str(), name.data(), select.data(), &v.isTemp), 1);
    v.name = name.text();
    v.select = select.text();
    return v;
}

Virtual parseCreateVirtual(const std::string& text) {
    Buffer table(textBound(text)), module(textBound(text)), arguments(textBound(text));
    EXPECT_EQ(library().ParseCreateVirtual(text.c_str(), table.data(), module.data(), arguments.data()), 1);
    return {table.text(), module.text(), arguments.text()};
}

Trigger parseCreateTrigger(const std::string& text) {
    Buffer name(textBound(text)), table(textBound(text)), action(textBound(text));
    Trigger t;
    char* columns = nullptr;
    EXPECT_EQ(library().ParseCreateTrigger(text.c_str(), name.data(), &t.isTemp, &t.timing, &t.event,
                                           table.data(), &t.forEachRow, action.data(), &columns),
              1);
    t.name = name.text();
    t.table = table.text();
    t.action = action.text();
    // Null means that the trigger has no column list, which take() would report as a failure. The
    // flag must be set first, because take() clears the pointer.
    t.hasColumns = columns != nullptr;
    if (columns) t.columns = take(columns);
    return t;
}

Index parseCreateIndex(const std::string& text) {
    Buffer name(textBound(text)), table(textBound(text));
    Index index;
    int count = -1;
    IndexColumnInfo* columns = nullptr;
    EXPECT_EQ(library().ParseCreateIndex(text.c_str(), name.data(), &index.isUnique, table.data(),
                                         &index.number, &count, &columns),
              1);
    index.name = name.text();
    index.table = table.text();
    expectArrayBlock(columns, count, sizeof(IndexColumnInfo));
    // Name and Collation must both be non-null blocks, so a missing collation has to arrive as an
    // empty string.
    for (int i = 0; i < count; ++i)
        index.columns.push_back({take(columns[i].Name), take(columns[i].Collation), columns[i].SortOrder});
    release(columns);
    return index;
}

Table parseCreateTable(const std::string& text) {
    Buffer name(textBound(text));
    Table table;
    int columnCount = -1, constraintCount = -1;
    ColumnInfo* columns = nullptr;
    TableConstraintInfo* constraints = nullptr;
    EXPECT_EQ(library().ParseCreateTable(text.c_str(), name.data(), &table.isTemp, &columnCount,
                                         &constraintCount, &columns, &constraints),
              1);
    table.name = name.text();
    expectArrayBlock(columns, columnCount, sizeof(ColumnInfo));
    expectArrayBlock(constraints, constraintCount, sizeof(TableConstraintInfo));
    for (int i = 0; i < columnCount; ++i) {
        ColumnInfo& c = columns[i];
        // The braces are evaluated left to right; the empty constraint list at the end is filled
        // by the inner loop.
        Column column{take(c.Name), take(c.TypeName), c.TypeLength, c.TypePrecision, {}};
        // A column without constraints must still bring a non-null block.
        expectArrayBlock(c.Constraints, c.ConstraintCount, sizeof(ColumnConstraintInfo));
        for (int j = 0; j < c.ConstraintCount; ++j) {
            ColumnConstraintInfo& k = c.Constraints[j];
            column.constraints.push_back({take(k.Name), k.Kind, k.SortOrder, k.Conflict, k.AutoIncrement,
                                          take(k.Expression), take(k.Value), take(k.Collation)});
        }
        // Must come before release(columns): the pointer to this nested array is stored in the
        // column record.
        release(c.Constraints);
        table.columns.push_back(std::move(column));
    }
    for (int i = 0; i < constraintCount; ++i) {
        TableConstraintInfo& c = constraints[i];
        table.constraints.push_back({c.Kind, take(c.Columns), c.Conflict, take(c.Name), take(c.Expression)});
    }
    release(columns);
    release(constraints);
    return table;
}

std::string printableName(const std::string& text) {
    std::string name;
    // unsigned char keeps the argument of isalnum in its valid range and lets bytes from 0x80 up
    // pass, so UTF-8 letters stay whole. "a=1;é" becomes "a_1_é"; "a+b" and "a-b" both become
    // "a_b".
    for (unsigned char c : text)
        name +=
            (std::isalnum(c) || c == ' ' || c == '_' || c == '.' || c >= 0x80) ? static_cast<char>(c) : '_';
    return name;
}

// Works on descriptor 2 and not on the stream, so it also catches what the loaded library writes.
std::string captureStderr(const std::function<void()>& body) {
    // A writable array, because mkstemp puts the real name in place of the X's and unlink needs
    // that name later.
    char path[] = "/tmp/syntaxer_stderr_XXXXXX";
    int file = mkstemp(path);
    std::fflush(stderr);
    int saved = dup(2);
    dup2(file, 2);
    body();
    // Anything still buffered must reach the file before descriptor 2 points back to its old
    // target.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    // file and descriptor 2 shared one offset, which now stands at the end of the output.
    lseek(file, 0, SEEK_SET);
    char chunk[4096];
    for (ssize_t n; (n = read(file, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    close(file);
    unlink(path);
    return text;
}

} // namespace syntaxer_test
