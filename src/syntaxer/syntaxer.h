/* Syntaxer: SQLite SQL parsing behind a C interface of 13 functions.
 *
 * Every function takes the SQL as a NUL-terminated UTF-8 string, builds its
 * own lexer and parser for the call and keeps nothing afterwards, so calls
 * are independent and may run on several threads at once. No exception
 * leaves a function; a parse that fails gives the function's failure value
 * (empty texts, zeros, empty arrays) and, where noted, one line
 * "exception: <message>" on standard error. A null text gives the failure
 * value without a message.
 *
 * Positions: lines count from 1; columns count from 1 in code points of
 * their line (a tab is one column, only a line feed ends a line). The caret
 * passed to SyntaxCheck uses the same units. A byte that starts no valid
 * UTF-8 sequence counts as one character.
 *
 * Memory: every array and every string that a function returns through a
 * pointer (records, record strings, the trigger's column list) is a block of
 * the library's own, released only with FreeAllocateMem, one call per block:
 * first the strings inside an array's records, then the array. An array of
 * n records is n * sizeof(record) + 1 bytes, so it is never null after a
 * normal return, also when n is 0. If memory runs out, arrays come back null
 * with count 0.
 *
 * Output buffers: functions that write text into a buffer of the caller's
 * write the whole result and its NUL, never more than the bound given for
 * them below, with len = strlen(text) of the SQL passed in:
 *   - ParseScript: SYNTAXER_SCRIPT_BUFFER_SIZE bytes, that is 22 bytes for
 *     every ';' byte of the text, plus 1;
 *   - every other text output: SYNTAXER_TEXT_BUFFER_SIZE(len) = len + 16.
 *
 * Thread safety: the functions share no mutable state; the records of one
 * call belong to its caller.
 *
 * Stack: statements, expressions and FROM lists nest at most 1000 deep (a
 * deeper text gives the syntax error "nesting too deep"), for which a call
 * needs up to about 512 KB of stack (2 MB in sanitizer builds); the default
 * stack of the main thread or of a new thread is enough.
 */
#ifndef SYNTAXER_SYNTAXER_H
#define SYNTAXER_SYNTAXER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <type_traits>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One syntax error: the token at which it was found and the message. */
typedef struct SyntaxErrorInfo {
    int32_t Line;
    int32_t BeginColumn; /* column of the token's first character */
    int32_t EndColumn;   /* BeginColumn + the token's length in code points */
    char* Message;
} SyntaxErrorInfo;

/* One "(" (TokenType 298) or ")" (299) of the text. */
typedef struct ParenthesisInfo {
    int32_t TokenType;
    int32_t Line;
    int32_t BeginColumn;
    int32_t EndColumn; /* BeginColumn + 1 */
} ParenthesisInfo;

/* One simple SELECT: from its "select" keyword to the first token after it,
 * and its aliased FROM items, one line "alias=table\n" each ("" if none). */
typedef struct AliasScopeInfo {
    int32_t BeginLine;
    int32_t BeginColumn;
    int32_t EndLine;
    int32_t EndColumn;
    char* AliasText;
} AliasScopeInfo;

/* Column constraint kinds: 0 NOT NULL, 1 PRIMARY KEY, 2 UNIQUE, 3 CHECK,
 * 4 DEFAULT, 5 COLLATE. Conflict: 0 none, 1 ROLLBACK, 2 ABORT, 3 FAIL,
 * 4 IGNORE, 5 REPLACE. SortOrder: -1 none, 0 ASC, 1 DESC. */
typedef struct ColumnConstraintInfo {
    char* Name; /* after CONSTRAINT, as written; "" if none */
    int32_t Kind;
    int32_t SortOrder;
    int32_t Conflict;
    int32_t AutoIncrement;
    char* Expression; /* CHECK: the text between the parentheses */
    char* Value;      /* DEFAULT: the value's text */
    char* Collation;  /* COLLATE: the name as written */
} ColumnConstraintInfo;

typedef struct ColumnInfo {
    char* Name;
    char* TypeName;        /* first word of the declared type, unquoted */
    int32_t TypeLength;    /* -1 when absent */
    int32_t TypePrecision; /* -1 when absent */
    int32_t ConstraintCount;
    ColumnConstraintInfo* Constraints;
} ColumnInfo;

/* Table constraint kinds: 1 PRIMARY KEY, 2 UNIQUE, 3 CHECK. */
typedef struct TableConstraintInfo {
    int32_t Kind;
    char* Columns; /* each column name followed by CR LF; "" for CHECK */
    int32_t Conflict;
    char* Name;
    char* Expression;
} TableConstraintInfo;

typedef struct IndexColumnInfo {
    char* Name;
    char* Collation; /* "" when none */
    int32_t SortOrder;
} IndexColumnInfo;

/* The statement kind that GetSqlType returns: the kind of the last statement
 * of the text that sets one. */
typedef enum SyntaxerStatementKind {
    SYNTAXER_KIND_NONE = 0, /* also REINDEX, ANALYZE, ALTER TABLE ADD COLUMN */
    SYNTAXER_KIND_SELECT = 1,
    SYNTAXER_KIND_INSERT = 2,
    SYNTAXER_KIND_UPDATE = 3,
    SYNTAXER_KIND_DELETE = 4,
    SYNTAXER_KIND_PRAGMA = 5,
    SYNTAXER_KIND_EXPLAIN = 6,
    SYNTAXER_KIND_PRAGMA_SETTING = 7, /* PRAGMA with a value */
    SYNTAXER_KIND_CREATE_TABLE = 8,
    SYNTAXER_KIND_CREATE_VIEW = 9,
    SYNTAXER_KIND_CREATE_TRIGGER = 10,
    SYNTAXER_KIND_CREATE_INDEX = 11,
    SYNTAXER_KIND_DROP_TABLE = 12,
    SYNTAXER_KIND_DROP_VIEW = 13,
    SYNTAXER_KIND_DROP_TRIGGER = 14,
    SYNTAXER_KIND_DROP_INDEX = 15,
    SYNTAXER_KIND_VACUUM = 16,
    SYNTAXER_KIND_RENAME_TABLE = 17, /* ALTER TABLE RENAME TO */
    SYNTAXER_KIND_CREATE_TEMP_TABLE = 18,
    SYNTAXER_KIND_CREATE_TEMP_VIEW = 19,
    SYNTAXER_KIND_CREATE_TEMP_TRIGGER = 20,
    SYNTAXER_KIND_TRANSACTION = 21, /* BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT, RELEASE */
    SYNTAXER_KIND_REPLACE = 22,
    SYNTAXER_KIND_CREATE_VIRTUAL_TABLE = 23,
    SYNTAXER_KIND_ATTACH = 24,
    SYNTAXER_KIND_DETACH = 25
} SyntaxerStatementKind;

/* What SyntaxCheck parses. */
typedef enum SyntaxerCheckMode {
    SYNTAXER_CHECK_SCRIPT = 0,
    SYNTAXER_CHECK_TRIGGER_ACTION = 1,  /* [WHEN expr] BEGIN ... END */
    SYNTAXER_CHECK_PARENTHESES_ONLY = 2 /* so does every other value */
} SyntaxerCheckMode;

/* The caret context that SyntaxCheck returns: the kind of name that the caret
 * stands on, or that a syntax error at the caret is missing. */
typedef enum SyntaxerCaretContext {
    SYNTAXER_CARET_NONE = 0,
    SYNTAXER_CARET_TARGET_TABLE = 1, /* table of INSERT, UPDATE or DELETE */
    SYNTAXER_CARET_FROM_ITEM = 2,    /* table or view of a FROM item */
    SYNTAXER_CARET_DROP_VIEW = 3,
    SYNTAXER_CARET_DROP_TRIGGER = 4,
    SYNTAXER_CARET_DROP_TABLE = 5,
    SYNTAXER_CARET_DROP_INDEX = 6,
    SYNTAXER_CARET_EXPRESSION = 7 /* also a column name after "." inside one */
} SyntaxerCaretContext;

/* Buffer bounds of the text outputs, see above. */
#define SYNTAXER_TEXT_BUFFER_SIZE(len) ((size_t)(len) + 16u)
#define SYNTAXER_SCRIPT_LINE_MAX 22u

/* Size of the buffer that ParseScript needs for this text. */
static inline size_t syntaxer_script_buffer_size(const char* text) {
    size_t semicolons = 0;
    for (; *text; ++text)
        semicolons += *text == ';';
    return SYNTAXER_SCRIPT_LINE_MAX * semicolons + 1u;
}

/* Releases *block and sets *block to null; a null block or a null *block
 * does nothing. Returns 1. */
int FreeAllocateMem(void** block);

/* The SyntaxerStatementKind that the statements of the text leave. */
int GetSqlType(const char* text);

/* Token type of the last token (blanks, line feeds and comments included),
 * -1 when the text holds none. */
int GetLastTokenType(const char* text);

/* Writes one line "line=column\n" per ";" that separates statements. Returns 1. */
int ParseScript(const char* text, char* out);

/* Name of the object that a DROP statement drops (unquoted). Returns 1. */
int ParseDrop(const char* text, char* name);

/* kind 0 table, 1 view, 2 trigger, 3 index: the CREATE statement with
 * " IF NOT EXISTS" behind the object keyword, or the text unchanged when it
 * does not fit; any other kind writes "". Returns 1. */
int GetIfNotScript(int kind, const char* text, char* out);

int ParseAlter(const char* text, char* tableName, char* newName);
int ParseCreateView(const char* text, char* name, char* selectText, int* isTemp);
int ParseCreateVirtual(const char* text, char* tableName, char* moduleName, char* arguments);
/* *columns is written only when the trigger has an UPDATE OF column list. */
int ParseCreateTrigger(const char* text, char* name, int* isTemp, int* timing, int* event, char* tableName,
                       int* forEachRow, char* action, char** columns);
/* *number is always 0. */
int ParseCreateIndex(const char* text, char* name, int* isUnique, char* tableName, int* number,
                     int* columnCount, IndexColumnInfo** columns);
int ParseCreateTable(const char* text, char* name, int* isTemp, int* columnCount, int* constraintCount,
                     ColumnInfo** columns, TableConstraintInfo** constraints);

/* checkMode is a SyntaxerCheckMode. Returns the SyntaxerCaretContext. */
int SyntaxCheck(int checkMode, const char* text, int caretLine, int caretColumn, int* errorCount,
                SyntaxErrorInfo** errors, int* parenthesisCount, ParenthesisInfo** parentheses,
                int* scopeCount, AliasScopeInfo** scopes);

/* Function pointer types for binding the library at run time. */
typedef int (*FreeAllocateMemFn)(void**);
typedef int (*GetSqlTypeFn)(const char*);
typedef int (*GetLastTokenTypeFn)(const char*);
typedef int (*ParseScriptFn)(const char*, char*);
typedef int (*ParseDropFn)(const char*, char*);
typedef int (*GetIfNotScriptFn)(int, const char*, char*);
typedef int (*ParseAlterFn)(const char*, char*, char*);
typedef int (*ParseCreateViewFn)(const char*, char*, char*, int*);
typedef int (*ParseCreateVirtualFn)(const char*, char*, char*, char*);
typedef int (*ParseCreateTriggerFn)(const char*, char*, int*, int*, int*, char*, int*, char*, char**);
typedef int (*ParseCreateIndexFn)(const char*, char*, int*, char*, int*, int*, IndexColumnInfo**);
typedef int (*ParseCreateTableFn)(const char*, char*, int*, int*, int*, ColumnInfo**, TableConstraintInfo**);
typedef int (*SyntaxCheckFn)(int, const char*, int, int, int*, SyntaxErrorInfo**, int*, ParenthesisInfo**,
                             int*, AliasScopeInfo**);

#ifdef __cplusplus
} /* extern "C" */

/* The functions keep the shapes of their pointer types: the numbers above
 * cross the interface as int. */
static_assert(std::is_same_v<decltype(&FreeAllocateMem), FreeAllocateMemFn>);
static_assert(std::is_same_v<decltype(&GetSqlType), GetSqlTypeFn>);
static_assert(std::is_same_v<decltype(&GetLastTokenType), GetLastTokenTypeFn>);
static_assert(std::is_same_v<decltype(&ParseScript), ParseScriptFn>);
static_assert(std::is_same_v<decltype(&ParseDrop), ParseDropFn>);
static_assert(std::is_same_v<decltype(&GetIfNotScript), GetIfNotScriptFn>);
static_assert(std::is_same_v<decltype(&ParseAlter), ParseAlterFn>);
static_assert(std::is_same_v<decltype(&ParseCreateView), ParseCreateViewFn>);
static_assert(std::is_same_v<decltype(&ParseCreateVirtual), ParseCreateVirtualFn>);
static_assert(std::is_same_v<decltype(&ParseCreateTrigger), ParseCreateTriggerFn>);
static_assert(std::is_same_v<decltype(&ParseCreateIndex), ParseCreateIndexFn>);
static_assert(std::is_same_v<decltype(&ParseCreateTable), ParseCreateTableFn>);
static_assert(std::is_same_v<decltype(&SyntaxCheck), SyntaxCheckFn>);

/* The records keep their fields in the documented order, in the natural
 * layout of a 64-bit process. */
static_assert(sizeof(SyntaxErrorInfo) == 24 && offsetof(SyntaxErrorInfo, Line) == 0 &&
              offsetof(SyntaxErrorInfo, BeginColumn) == 4 && offsetof(SyntaxErrorInfo, EndColumn) == 8 &&
              offsetof(SyntaxErrorInfo, Message) == 16);
static_assert(sizeof(ParenthesisInfo) == 16 && offsetof(ParenthesisInfo, TokenType) == 0 &&
              offsetof(ParenthesisInfo, Line) == 4 && offsetof(ParenthesisInfo, BeginColumn) == 8 &&
              offsetof(ParenthesisInfo, EndColumn) == 12);
static_assert(sizeof(AliasScopeInfo) == 24 && offsetof(AliasScopeInfo, BeginLine) == 0 &&
              offsetof(AliasScopeInfo, BeginColumn) == 4 && offsetof(AliasScopeInfo, EndLine) == 8 &&
              offsetof(AliasScopeInfo, EndColumn) == 12 && offsetof(AliasScopeInfo, AliasText) == 16);
static_assert(sizeof(ColumnConstraintInfo) == 48 && offsetof(ColumnConstraintInfo, Name) == 0 &&
              offsetof(ColumnConstraintInfo, Kind) == 8 && offsetof(ColumnConstraintInfo, SortOrder) == 12 &&
              offsetof(ColumnConstraintInfo, Conflict) == 16 &&
              offsetof(ColumnConstraintInfo, AutoIncrement) == 20 &&
              offsetof(ColumnConstraintInfo, Expression) == 24 &&
              offsetof(ColumnConstraintInfo, Value) == 32 && offsetof(ColumnConstraintInfo, Collation) == 40);
static_assert(sizeof(ColumnInfo) == 40 && offsetof(ColumnInfo, Name) == 0 &&
              offsetof(ColumnInfo, TypeName) == 8 && offsetof(ColumnInfo, TypeLength) == 16 &&
              offsetof(ColumnInfo, TypePrecision) == 20 && offsetof(ColumnInfo, ConstraintCount) == 24 &&
              offsetof(ColumnInfo, Constraints) == 32);
static_assert(sizeof(TableConstraintInfo) == 40 && offsetof(TableConstraintInfo, Kind) == 0 &&
              offsetof(TableConstraintInfo, Columns) == 8 && offsetof(TableConstraintInfo, Conflict) == 16 &&
              offsetof(TableConstraintInfo, Name) == 24 && offsetof(TableConstraintInfo, Expression) == 32);
static_assert(sizeof(IndexColumnInfo) == 24 && offsetof(IndexColumnInfo, Name) == 0 &&
              offsetof(IndexColumnInfo, Collation) == 8 && offsetof(IndexColumnInfo, SortOrder) == 16);
#endif

#endif /* SYNTAXER_SYNTAXER_H */
