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

/* The statement kind that the statements of the text leave (0 none, 1 SELECT,
 * 2 INSERT, 3 UPDATE, 4 DELETE, 5 PRAGMA, 6 EXPLAIN, 7 PRAGMA with a value,
 * 8 CREATE TABLE, 9 CREATE VIEW, 10 CREATE TRIGGER, 11 CREATE INDEX, 12..15
 * DROP TABLE, VIEW, TRIGGER, INDEX, 16 VACUUM, 17 ALTER TABLE RENAME, 18..20
 * CREATE TEMP TABLE, VIEW, TRIGGER, 21 transaction statements, 22 REPLACE,
 * 23 CREATE VIRTUAL TABLE, 24 ATTACH, 25 DETACH). */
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

/* checkMode 0 checks a script, 1 a trigger action ([WHEN expr] BEGIN ... END),
 * any other value only lists the parentheses. Returns the caret context:
 * 0 nothing, 1 target table of INSERT/UPDATE/DELETE, 2 table or view of a
 * FROM item, 3 view, 4 trigger, 5 table, 6 index of DROP, 7 an expression. */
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
