// The 13 exported functions: each runs its parse driver over the caller's
// text (the lexer reads it in place) and copies the driver's result into the
// C records, strings and buffers of syntaxer.h. Nothing is thrown past this
// layer: the drivers catch the parse's exceptions, and each export catches
// whatever is left (an allocation failure while copying) and hands out its
// failure value.
#include "syntaxer/syntaxer.h"

#include "syntaxer/drivers.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

// C linkage keeps the function names unmangled, and default visibility exports them even when the
// library is built with hidden symbols.
#define SYNTAXER_EXPORT extern "C" __attribute__((visibility("default")))

namespace syntaxer {
namespace {

// Blocks handed out by one call, released again if the call cannot finish.
class Blocks {
public:
    Blocks() = default;
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;
    // Each export declares its Blocks inside the try, so on an exception this runs before the
    // handler does, and the handler then sets the caller's outputs to their failure values. After
    // keep() the blocks belong to the caller.
    ~Blocks() {
        if (!kept_)
            for (void* block : blocks_)
                std::free(block);
    }
    void* allocate(std::size_t size) {
        // The slot first, so that a block is never allocated without a place
        // to release it from.
        blocks_.push_back(nullptr);
        void* block = std::malloc(size);
        if (!block) throw std::bad_alloc();
        // If malloc fails, the slot stays null, and freeing a null pointer does nothing.
        blocks_.back() = block;
        return block;
    }
    // A new block holding the string up to its first NUL, and a NUL.
    char* string(const std::string& text) {
        std::size_t length = std::strlen(text.c_str());
        auto* block = static_cast<char*>(allocate(length + 1));
        std::memcpy(block, text.c_str(), length + 1);
        return block;
    }
    template <class Record> Record* array(std::size_t count) {
        // The extra byte makes an array of 0 records a real one-byte block: malloc(0) may return
        // null, which allocate would take for a failure. Zero filling leaves every field of a
        // record at zero until it is set.
        auto* block = static_cast<Record*>(allocate(count * sizeof(Record) + 1));
        std::memset(static_cast<void*>(block), 0, count * sizeof(Record) + 1);
        return block;
    }
    // Call this last, when nothing that can throw remains; from then on nothing here frees the
    // blocks.
    void keep() { kept_ = true; }

private:
    std::vector<void*> blocks_;
    bool kept_ = false;
};

// The caller's text; a null text and texts whose positions would not fit in
// 32 bits are refused.
bool inputText(const char* text, std::string_view& view) {
    if (!text) return false;
    std::size_t length = std::strlen(text);
    // The longest text taken is 2147483583 bytes. On refusal the view is left alone, so a caller's
    // fresh view stays empty and textBound then works from size 0.
    if (length > static_cast<std::size_t>(INT_MAX) - 64) return false;
    view = std::string_view(text, length);
    return true;
}

// Writes the result into the caller's buffer up to its first NUL, never more
// than bound bytes with the NUL.
void copyOut(char* buffer, const std::string& text, std::size_t bound) {
    std::size_t length = std::strlen(text.c_str());
    // With a bound of 4, "abcdef" is cut to "abc" and the NUL. The bound must be at least 1, since
    // bound - 1 would wrap around at 0.
    if (length >= bound) length = bound - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// The size that each output buffer must have for this input. The exports cannot check it, so
// callers have to allocate by the same macro.
std::size_t textBound(std::string_view text) {
    return SYNTAXER_TEXT_BUFFER_SIZE(text.size());
}

// Ends every name with CR LF, the last one too: a and b give "a\r\nb\r\n", and an empty list gives
// an empty string.
std::string joinLines(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        joined += name;
        joined += "\r\n";
    }
    return joined;
}

// Called from a catch-all handler: reports what was caught (in practice an
// allocation failure while results are copied out).
void failedCall() {
    // Rethrowing is the way to get at the exception's type inside a shared helper. It works only
    // while a handler is active; without a current exception, throw ends the program.
    try {
        throw;
    } catch (const std::exception& e) {
        reportFailure(e.what());
    } catch (...) {
        reportFailure("unknown error");
    }
}

} // namespace
} // namespace syntaxer

using namespace syntaxer;

// Frees one block and clears the caller's pointer, so a second call on it does no harm. It does
// not look inside the block: strings and arrays that records point to must be freed before the
// array that holds them.
SYNTAXER_EXPORT int FreeAllocateMem(void** block) {
    if (block) {
        std::free(*block);
        *block = nullptr;
    }
    return 1;
}

// A refused text gives the same value as a failed parse, but without a line on standard error.
SYNTAXER_EXPORT int GetSqlType(const char* text) {
    try {
        std::string_view sql;
        return inputText(text, sql) ? sqlTypeDriver(sql) : SYNTAXER_KIND_NONE;
    } catch (...) {
        failedCall();
        return SYNTAXER_KIND_NONE;
    }
}

// The result -1 stands for a refused text, a failed scan and a text in which the lexer finds no
// token at all.
SYNTAXER_EXPORT int GetLastTokenType(const char* text) {
    try {
        std::string_view sql;
        return inputText(text, sql) ? lastTokenTypeDriver(sql) : -1;
    } catch (...) {
        failedCall();
        return -1;
    }
}

SYNTAXER_EXPORT int ParseScript(const char* text, char* out) {
    // This buffer has a size function of its own instead of textBound. For a null text the bound
    // is 1, so only the NUL is written. The size is taken outside the try, as the function needs a
    // text that is not null.
    const std::size_t bound = text ? syntaxer_script_buffer_size(text) : 1;
    try {
        std::string_view sql;
        copyOut(out, inputText(text, sql) ? scriptSplitDriver(sql) : std::string(), bound);
    } catch (...) {
        failedCall();
        out[0] = '\0';
    }
    // The result is 1 on failure too; a caller can tell only from the empty output.
    return 1;
}

SYNTAXER_EXPORT int ParseDrop(const char* text, char* name) {
    try {
        std::string_view sql;
        // The text is read in a statement of its own because it fills sql, which textBound reads
        // below. C++ does not fix the order in which the arguments of one call are evaluated, so
        // inside the call the bound could be taken from the still empty view.
        bool ok = inputText(text, sql);
        copyOut(name, ok ? dropDriver(sql) : std::string(), textBound(sql));
    } catch (...) {
        failedCall();
        name[0] = '\0';
    }
    return 1;
}

SYNTAXER_EXPORT int GetIfNotScript(int kind, const char* text, char* out) {
    try {
        std::string_view sql;
        bool ok = inputText(text, sql);
        std::string result;
        // For any other kind the driver is not run and the output is empty. A refused text gives
        // an empty output as well, since sql is then still empty; a statement that does not fit
        // the rule comes back unchanged from the driver.
        if (kind >= 0 && kind <= 3) result = ok ? ifNotExistsDriver(kind, sql) : std::string(sql);
        copyOut(out, result, textBound(sql));
    } catch (...) {
        failedCall();
        out[0] = '\0';
    }
    return 1;
}

SYNTAXER_EXPORT int ParseAlter(const char* text, char* tableName, char* newName) {
    try {
        std::string_view sql;
        ParsedAlterTable alter;
        // A refused text leaves the default record and a failed parse returns an empty one, so
        // both names come out as empty strings.
        if (inputText(text, sql)) alter = alterDriver(sql);
        copyOut(tableName, alter.tableName, textBound(sql));
        copyOut(newName, alter.newName, textBound(sql));
    } catch (...) {
        failedCall();
        tableName[0] = newName[0] = '\0';
    }
    return 1;
}

SYNTAXER_EXPORT int ParseCreateView(const char* text, char* name, char* selectText, int* isTemp) {
    try {
        std::string_view sql;
        ParsedView view;
        if (inputText(text, sql)) view = createViewDriver(sql);
        copyOut(name, view.name, textBound(sql));
        // Both buffers are bounded by the length of the whole input, not by the part they receive,
        // so each must have the full size.
        copyOut(selectText, view.selectText, textBound(sql));
        *isTemp = view.isTemp ? 1 : 0;
    } catch (...) {
        failedCall();
        name[0] = selectText[0] = '\0';
        *isTemp = 0;
    }
    return 1;
}

SYNTAXER_EXPORT int ParseCreateVirtual(const char* text, char* tableName, char* moduleName, char* arguments) {
    try {
        std::string_view sql;
        ParsedVirtualTable table;
        if (inputText(text, sql)) table = createVirtualDriver(sql);
        copyOut(tableName, table.tableName, textBound(sql));
        copyOut(moduleName, table.moduleName, textBound(sql));
        // All three outputs are separate buffers of the full size.
        copyOut(arguments, table.arguments, textBound(sql));
    } catch (...) {
        failedCall();
        tableName[0] = moduleName[0] = arguments[0] = '\0';
    }
    return 1;
}

SYNTAXER_EXPORT int ParseCreateTrigger(const char* text, char* name, int* isTemp, int* timing, int* event,
                                       char* tableName, int* forEachRow, char* action, char** columns) {
    try {
        std::string_view sql;
        ParsedTrigger trigger;
        if (inputText(text, sql)) trigger = createTriggerDriver(sql);
        char* columnText = nullptr;
        Blocks blocks;
        // The one allocation for the caller comes before the first output is written, so a failure
        // here cannot leave the outputs half filled.
        if (!trigger.columns.empty()) columnText = blocks.string(joinLines(trigger.columns));
        copyOut(name, trigger.name, textBound(sql));
        *isTemp = trigger.isTemp ? 1 : 0;
        *timing = trigger.timing;
        *event = trigger.event;
        copyOut(tableName, trigger.tableName, textBound(sql));
        *forEachRow = trigger.forEachRow;
        copyOut(action, trigger.action, textBound(sql));
        // Written only when the trigger names columns; otherwise the caller's pointer keeps the
        // value it had before the call, and the same holds on failure.
        if (columnText) *columns = columnText;
        blocks.keep();
    } catch (...) {
        failedCall();
        name[0] = tableName[0] = action[0] = '\0';
        *isTemp = *timing = *event = *forEachRow = 0;
    }
    return 1;
}

SYNTAXER_EXPORT int ParseCreateIndex(const char* text, char* name, int* isUnique, char* tableName,
                                     int* number, int* columnCount, IndexColumnInfo** columns) {
    try {
        std::string_view sql;
        ParsedIndex index;
        if (inputText(text, sql)) index = createIndexDriver(sql);
        Blocks blocks;
        // Even with no columns, or after a failed parse, the caller gets a block that is not null
        // and has to free it.
        auto* records = blocks.array<IndexColumnInfo>(index.columns.size());
        for (std::size_t i = 0; i < index.columns.size(); ++i) {
            // Name and Collation are blocks of their own, also when empty (one byte, the NUL). The
            // caller frees both for each record and then the array.
            records[i].Name = blocks.string(index.columns[i].name);
            records[i].Collation = blocks.string(index.columns[i].collation);
            records[i].SortOrder = index.columns[i].sortOrder;
        }
        copyOut(name, index.name, textBound(sql));
        *isUnique = index.isUnique ? 1 : 0;
        copyOut(tableName, index.tableName, textBound(sql));
        *number = index.number;
        *columnCount = static_cast<int>(index.columns.size());
        *columns = records;
        // The pointers are in the caller's hands by now, and no step since the last allocation can
        // throw, so ownership passes over as a whole.
        blocks.keep();
    } catch (...) {
        failedCall();
        name[0] = tableName[0] = '\0';
        *isUnique = *number = *columnCount = 0;
        *columns = nullptr;
    }
    return 1;
}

SYNTAXER_EXPORT int ParseCreateTable(const char* text, char* name, int* isTemp, int* columnCount,
                                     int* constraintCount, ColumnInfo** columns,
                                     TableConstraintInfo** constraints) {
    try {
        std::string_view sql;
        ParsedTable table;
        if (inputText(text, sql)) table = createTableDriver(sql);
        // One Blocks object tracks the blocks of all levels: the column array, its strings, each
        // column's constraint array and the strings in that. A failure at any depth releases
        // everything gathered so far.
        Blocks blocks;
        auto* columnRecords = blocks.array<ColumnInfo>(table.columns.size());
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            const ParsedColumn& column = table.columns[i];
            ColumnInfo& record = columnRecords[i];
            record.Name = blocks.string(column.name);
            record.TypeName = blocks.string(column.typeName);
            record.TypeLength = column.typeLength;
            record.TypePrecision = column.typePrecision;
            record.ConstraintCount = static_cast<int32_t>(column.constraints.size());
            // A column without constraints gets a one-byte block and a count of 0, so the pointer
            // must be freed for every column.
            record.Constraints = blocks.array<ColumnConstraintInfo>(column.constraints.size());
            for (std::size_t j = 0; j < column.constraints.size(); ++j) {
                const ParsedColumnConstraint& c = column.constraints[j];
                ColumnConstraintInfo& r = record.Constraints[j];
                // Each constraint owns four strings, Name, Expression, Value and Collation,
                // whatever its kind; those without content are empty, not null.
                r.Name = blocks.string(c.name);
                r.Kind = c.kind;
                r.SortOrder = c.sortOrder;
                r.Conflict = c.conflict;
                r.AutoIncrement = c.autoIncrement ? 1 : 0;
                r.Expression = blocks.string(c.expression);
                r.Value = blocks.string(c.value);
                r.Collation = blocks.string(c.collation);
            }
        }
        auto* constraintRecords = blocks.array<TableConstraintInfo>(table.constraints.size());
        for (std::size_t i = 0; i < table.constraints.size(); ++i) {
            const ParsedTableConstraint& c = table.constraints[i];
            TableConstraintInfo& r = constraintRecords[i];
            r.Kind = c.kind;
            // The column list travels as one string with CR LF after each name; a constraint
            // without columns gets an empty string.
            r.Columns = blocks.string(joinLines(c.columns));
            r.Conflict = c.conflict;
            r.Name = blocks.string(c.name);
            r.Expression = blocks.string(c.expression);
        }
        // The caller's outputs are written only after the last allocation, so no pointer to a
        // released block can reach the caller.
        copyOut(name, table.name, textBound(sql));
        *isTemp = table.isTemp ? 1 : 0;
        *columnCount = static_cast<int>(table.columns.size());
        *constraintCount = static_cast<int>(table.constraints.size());
        *columns = columnRecords;
        *constraints = constraintRecords;
        blocks.keep();
    } catch (...) {
        failedCall();
        name[0] = '\0';
        *isTemp = *columnCount = *constraintCount = 0;
        *columns = nullptr;
        *constraints = nullptr;
    }
    return 1;
}

// Unlike the Parse functions, this one returns the caret context, and its failure value is
// SYNTAXER_CARET_NONE with all counts 0 and all arrays null. After a refused text or a failed
// parse the counts are 0 too, but the arrays are blocks to be freed.
SYNTAXER_EXPORT int SyntaxCheck(int checkMode, const char* text, int caretLine, int caretColumn,
                                int* errorCount, SyntaxErrorInfo** errors, int* parenthesisCount,
                                ParenthesisInfo** parentheses, int* scopeCount, AliasScopeInfo** scopes) {
    try {
        std::string_view sql;
        SyntaxCheckResult result;
        if (inputText(text, sql)) result = syntaxCheckDriver(checkMode, sql, caretLine, caretColumn);
        Blocks blocks;
        auto* errorRecords = blocks.array<SyntaxErrorInfo>(result.errors.size());
        for (std::size_t i = 0; i < result.errors.size(); ++i) {
            const SyntaxErrorEntry& e = result.errors[i];
            // The values are matched to the fields by position, so reordering SyntaxErrorInfo
            // means changing this list. The same goes for the two record types below.
            errorRecords[i] = {e.line, e.beginColumn, e.endColumn, blocks.string(e.message)};
        }
        auto* parenthesisRecords = blocks.array<ParenthesisInfo>(result.parentheses.size());
        for (std::size_t i = 0; i < result.parentheses.size(); ++i) {
            const ParenthesisEntry& p = result.parentheses[i];
            parenthesisRecords[i] = {p.tokenType, p.line, p.beginColumn, p.endColumn};
        }
        auto* scopeRecords = blocks.array<AliasScopeInfo>(result.scopes.size());
        for (std::size_t i = 0; i < result.scopes.size(); ++i) {
            const AliasScopeEntry& s = result.scopes[i];
            // Packs a scope's aliases into one string: the pair u and users adds "u=users" and a
            // line feed, here without a carriage return. A scope without aliases gets an empty
            // string.
            std::string aliasText;
            for (const AliasPair& pair : s.aliases) {
                aliasText += pair.alias;
                aliasText += '=';
                aliasText += pair.tableName;
                aliasText += '\n';
            }
            scopeRecords[i] = {s.beginLine, s.beginColumn, s.endLine, s.endColumn, blocks.string(aliasText)};
        }
        *errorCount = static_cast<int>(result.errors.size());
        *errors = errorRecords;
        *parenthesisCount = static_cast<int>(result.parentheses.size());
        *parentheses = parenthesisRecords;
        *scopeCount = static_cast<int>(result.scopes.size());
        *scopes = scopeRecords;
        blocks.keep();
        return result.caretContext;
    } catch (...) {
        failedCall();
        *errorCount = *parenthesisCount = *scopeCount = 0;
        *errors = nullptr;
        *parentheses = nullptr;
        *scopes = nullptr;
        return SYNTAXER_CARET_NONE;
    }
}
