/* A small ODBC driver for the tests: it serves one table, named like its
 * data file without the extension, read from the file given as the
 * connection's Database attribute. The file's first line describes the
 * columns, one "name:sqltype:size:decimals" per tab; every further line is
 * one row of tab-separated values as the source would give them as text,
 * "\N" for NULL. Values are handed out as text (SQL_C_CHAR, SQL_C_WCHAR) or
 * converted the way a driver converts them (SQL_C_DOUBLE with strtod,
 * SQL_C_SBIGINT with strtoll): the column types come from the file, so the
 * tests can reach types such as SQL_DECIMAL that the SQLite driver never
 * reports. Only what the program's import calls is there. */
#include <sql.h>
#include <sqlext.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

/* Must stay at 18 or more, because the empty SQLColumns answer fills that many column entries. */
#define MAX_COLUMNS 20
/* Rows of the data file beyond this count are ignored. */
#define MAX_ROWS 64
/* Includes the terminator, so a value is cut to 255 characters. */
#define MAX_TEXT 256

/* One column as described by the file's first line; for "n:3:30:2" the name is n, the type 3, the
   size 30 and the decimals 2. */
typedef struct {
    char name[64];
    SQLSMALLINT type;
    SQLULEN size;
    SQLSMALLINT decimals;
} column_t;

/* A result held entirely in fixed arrays, so plain struct assignment copies it. It takes over 300
   KB, and it lives only inside the calloc'ed handles, not on the stack. */
typedef struct {
    int columns;
    column_t column[MAX_COLUMNS];
    int rows;
    char value[MAX_ROWS][MAX_COLUMNS][MAX_TEXT];
    /* 1 marks NULL. An empty value with 0 here is an empty string, which is a different thing. */
    char null[MAX_ROWS][MAX_COLUMNS];
} table_t;

/* Has to be the first member of the environment, connection and statement structs: SQLAllocHandle
   and SQLGetDiagRec treat a pointer to any of them as a handle_t. */
typedef struct {
    int kind;
    /* Empty means that no error is recorded, which calloc provides for a new handle. */
    char message[256];
} handle_t;

typedef struct {
    handle_t h;
} env_t;

typedef struct {
    handle_t h;
    table_t table;
    char table_name[128];
} dbc_t;

/* A statement keeps its own copy of the current result, so two statements on one connection have
   separate positions. It only borrows the connection, which must outlive it. */
typedef struct {
    handle_t h;
    dbc_t* dbc;
    table_t result;
    int row;   /* current row, -1 before the first */
    int taken; /* the current column's text handed out so far */
    int taken_column;
} stmt_t;

/* Copies as much of the text as fits, always terminated. */
static void copy(char* out, size_t room, const char* text) {
    size_t n = strlen(text);
    if (room == 0) return;
    if (n >= room) n = room - 1;
    memcpy(out, text, n);
    out[n] = 0;
}

static void set_error(handle_t* h, const char* text) {
    copy(h->message, sizeof h->message, text);
}

static int read_table(const char* path, table_t* t) {
    FILE* f = fopen(path, "r");
    char line[4096];
    /* Cleared before the open is checked, so a failed read leaves an empty table and not a former
       one. */
    memset(t, 0, sizeof *t);
    if (!f) return 0;
    while (fgets(line, sizeof line, f)) {
        char* end = line + strcspn(line, "\r\n");
        char* field = line;
        int c = 0;
        *end = 0;
        /* No columns yet means this is the first line, which describes them. */
        if (t->columns == 0) {
            while (field && c < MAX_COLUMNS) {
                char* next = strchr(field, '\t');
                column_t* col = &t->column[c++];
                /* Cuts the field at the tab and steps past it. At the last field next is null,
                   which ends the loop. */
                if (next) *next++ = 0;
                /* The width 63 leaves room for the terminator in name. Parts missing from the
                   description keep the zeros set above. */
                sscanf(field, "%63[^:]:%hd:%lu:%hd", col->name, &col->type, &col->size, &col->decimals);
                field = next;
            }
            t->columns = c;
            continue;
        }
        if (t->rows >= MAX_ROWS) break;
        while (field && c < t->columns) {
            char* next = strchr(field, '\t');
            if (next) *next++ = 0;
            if (strcmp(field, "\\N") == 0)
                t->null[t->rows][c] = 1;
            else
                copy(t->value[t->rows][c], MAX_TEXT, field);
            ++c;
            field = next;
        }
        /* A row with fewer fields than columns is filled up with NULL. */
        for (; c < t->columns; ++c)
            t->null[t->rows][c] = 1;
        ++t->rows;
    }
    fclose(f);
    /* A file with only the first line is a valid table without rows; an empty file is a failure. */
    return t->columns > 0;
}

/* "key=value" of a connection string, without braces. */
static int attribute(const char* text, const char* key, char* out, size_t room) {
    size_t n = strlen(key);
    const char* p = text;
    while (p && *p) {
        /* Compares only at the start of an attribute, ignoring case, and demands the = right after
           the key. For "DRIVER={X};Database=/tmp/money.txt" the first attribute fails, the search
           moves past the semicolon, and out receives /tmp/money.txt. */
        if (strncasecmp(p, key, n) == 0 && p[n] == '=') {
            const char* v = p + n + 1;
            size_t len = strcspn(v, ";");
            if (len >= room) len = room - 1;
            memcpy(out, v, len);
            out[len] = 0;
            return 1;
        }
        p = strchr(p, ';');
        if (p) ++p;
    }
    return 0;
}

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    handle_t* h = NULL;
    switch (type) {
    case SQL_HANDLE_ENV:
        /* Zeroed memory matters for all three kinds: no error message, no columns and no rows to
           begin with. */
        h = calloc(1, sizeof(env_t));
        break;
    case SQL_HANDLE_DBC:
        h = calloc(1, sizeof(dbc_t));
        break;
    case SQL_HANDLE_STMT:
        h = calloc(1, sizeof(stmt_t));
        /* For a statement the input handle is the connection, where SQLExecDirect and the
           catalogue find the table. */
        if (h) ((stmt_t*)h)->dbc = (dbc_t*)input;
        break;
    default:
        return SQL_ERROR;
    }
    if (!h) return SQL_ERROR;
    h->kind = type;
    *output = h;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    (void)type;
    free(handle);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT statement, SQLUSMALLINT option) {
    if (option == SQL_DROP) free(statement);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    (void)env, (void)attribute, (void)value, (void)length;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    (void)dbc, (void)attribute, (void)value, (void)length;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC handle, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength,
                                   SQLCHAR* out, SQLSMALLINT outRoom, SQLSMALLINT* outLength,
                                   SQLUSMALLINT completion) {
    dbc_t* dbc = handle;
    char text[1024], path[512];
    /* The caller passes either a byte count or SQL_NTS for terminated text. The copy below is
       terminated in both cases, as attribute() needs. */
    size_t n = inLength == SQL_NTS ? strlen((const char*)in) : (size_t)inLength;
    (void)window, (void)completion;
    if (n >= sizeof text) n = sizeof text - 1;
    memcpy(text, in, n);
    text[n] = 0;
    /* The whole file is read here, once; later statements work on the copy in the connection and
       do not open it again. */
    if (!attribute(text, "Database", path, sizeof path) || !read_table(path, &dbc->table)) {
        set_error(&dbc->h, "the data file cannot be read");
        return SQL_ERROR;
    }
    {
        const char* base = strrchr(path, '/');
        base = base ? base + 1 : path;
        copy(dbc->table_name, sizeof dbc->table_name, base);
        /* The name ends at the first dot, so /tmp/money.txt gives the table money. */
        dbc->table_name[strcspn(dbc->table_name, ".")] = 0;
    }
    if (out && outRoom > 0) copy((char*)out, (size_t)outRoom, text);
    if (outLength) *outLength = (SQLSMALLINT)strlen(text);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC dbc) {
    (void)dbc;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT room,
                             SQLSMALLINT* length) {
    const char* text = NULL;
    (void)dbc;
    switch (type) {
    /* Callers build quoted names with this character. */
    case SQL_IDENTIFIER_QUOTE_CHAR:
        text = "\"";
        break;
    case SQL_DRIVER_ODBC_VER:
        text = "03.00";
        break;
    default:
        text = "";
        break;
    }
    if (value && room > 0) copy(value, (size_t)room, text);
    if (length) *length = (SQLSMALLINT)strlen(text);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT room, SQLSMALLINT* length) {
    handle_t* h = handle;
    (void)type;
    /* There is one message per handle, so record 2 answers SQL_NO_DATA and a caller that loops
       over the records stops. */
    if (record != 1 || !h || !h->message[0]) return SQL_NO_DATA;
    /* Six bytes: the five characters of the general error state and the terminator. */
    if (state) memcpy(state, "HY000", 6);
    if (native) *native = 0;
    if (message && room > 0) copy((char*)message, (size_t)room, h->message);
    if (length) *length = (SQLSMALLINT)strlen(h->message);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
    stmt_t* st = handle;
    (void)text, (void)length;
    /* Whatever the statement text says, the answer is the full table with all its columns and
       rows. */
    st->result = st->dbc->table;
    st->row = -1;
    return SQL_SUCCESS;
}

/* A catalogue answer: the tables list holds the one table; the others are
 * empty, with as many columns as the standard gives them. */
static SQLRETURN catalogue(stmt_t* st, int columns, int withTable) {
    int c;
    memset(&st->result, 0, sizeof st->result);
    /* The column count is set even without rows, so the caller can describe or bind an empty
       answer like any other. */
    st->result.columns = columns;
    for (c = 0; c < columns; ++c) {
        st->result.column[c].type = SQL_VARCHAR;
        /* Only row 0 is marked, since a catalogue answer has at most one row. */
        st->result.null[0][c] = 1;
    }
    if (withTable) {
        st->result.rows = 1;
        /* Zero-based index 2 is the third column of SQLTables, the table name, and index 3 is the
           table type. Catalogue, schema and remarks stay NULL. */
        st->result.null[0][2] = 0;
        copy(st->result.value[0][2], MAX_TEXT, st->dbc->table_name);
        st->result.null[0][3] = 0;
        copy(st->result.value[0][3], MAX_TEXT, "TABLE");
    }
    st->row = -1;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLTables(SQLHSTMT st, SQLCHAR* c, SQLSMALLINT cl, SQLCHAR* s, SQLSMALLINT sl, SQLCHAR* t,
                            SQLSMALLINT tl, SQLCHAR* y, SQLSMALLINT yl) {
    (void)c, (void)cl, (void)s, (void)sl, (void)t, (void)tl, (void)y, (void)yl;
    return catalogue(st, 5, 1);
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT st, SQLCHAR* c, SQLSMALLINT cl, SQLCHAR* s, SQLSMALLINT sl, SQLCHAR* t,
                             SQLSMALLINT tl, SQLCHAR* n, SQLSMALLINT nl) {
    (void)c, (void)cl, (void)s, (void)sl, (void)t, (void)tl, (void)n, (void)nl;
    /* No rows here, so the types from the file reach the program only through SQLDescribeCol on an
       executed statement. */
    return catalogue(st, 18, 0);
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT st, SQLCHAR* c, SQLSMALLINT cl, SQLCHAR* s, SQLSMALLINT sl,
                                 SQLCHAR* t, SQLSMALLINT tl) {
    (void)c, (void)cl, (void)s, (void)sl, (void)t, (void)tl;
    return catalogue(st, 6, 0);
}

SQLRETURN SQL_API SQLStatistics(SQLHSTMT st, SQLCHAR* c, SQLSMALLINT cl, SQLCHAR* s, SQLSMALLINT sl,
                                SQLCHAR* t, SQLSMALLINT tl, SQLUSMALLINT unique, SQLUSMALLINT reserved) {
    (void)c, (void)cl, (void)s, (void)sl, (void)t, (void)tl, (void)unique, (void)reserved;
    return catalogue(st, 13, 0);
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
    *count = (SQLSMALLINT)((stmt_t*)handle)->result.columns;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT handle, SQLUSMALLINT number, SQLCHAR* name, SQLSMALLINT room,
                                 SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size,
                                 SQLSMALLINT* decimals, SQLSMALLINT* nullable) {
    stmt_t* st = handle;
    const column_t* col;
    /* ODBC numbers columns from 1, the array from 0. */
    if (number < 1 || number > st->result.columns) return SQL_ERROR;
    col = &st->result.column[number - 1];
    if (name && room > 0) copy((char*)name, (size_t)room, col->name);
    if (nameLength) *nameLength = (SQLSMALLINT)strlen(col->name);
    if (type) *type = col->type;
    if (size) *size = col->size;
    if (decimals) *decimals = col->decimals;
    if (nullable) *nullable = SQL_NULLABLE;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT handle) {
    stmt_t* st = handle;
    /* Tested before the step, so after the last row the position stays there and further calls
       keep returning SQL_NO_DATA. */
    if (st->row + 1 >= st->result.rows) return SQL_NO_DATA;
    ++st->row;
    /* Without this reset, reading the same column in the next row would continue in the middle of
       its text. */
    st->taken = 0;
    st->taken_column = 0;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT cType, SQLPOINTER value,
                             SQLLEN room, SQLLEN* indicator) {
    stmt_t* st = handle;
    const char* text;
    size_t length, left;
    if (st->row < 0 || number < 1 || number > st->result.columns) return SQL_ERROR;
    /* Moving to another column starts its text from the beginning; repeated calls for the same
       column continue where the last one stopped. */
    if (st->taken_column != number) {
        st->taken_column = number;
        st->taken = 0;
    }
    if (st->result.null[st->row][number - 1]) {
        if (indicator) *indicator = SQL_NULL_DATA;
        return SQL_SUCCESS;
    }
    text = st->result.value[st->row][number - 1];
    length = strlen(text);
    switch (cType) {
    /* These conversions lose digits on purpose of the C type: strtod turns 9007199254740993 into
       9007199254740992, and strtoll stops at the decimal point. */
    case SQL_C_DOUBLE:
        *(double*)value = strtod(text, NULL);
        if (indicator) *indicator = sizeof(double);
        return SQL_SUCCESS;
    case SQL_C_SBIGINT:
        *(SQLBIGINT*)value = strtoll(text, NULL, 10);
        if (indicator) *indicator = sizeof(SQLBIGINT);
        return SQL_SUCCESS;
    case SQL_C_CHAR:
    case SQL_C_BINARY: {
        size_t terminator = cType == SQL_C_CHAR ? 1 : 0, give;
        /* The text was handed out completely by earlier calls. An empty value never gets here, as
           its taken count stays 0, so it is returned as a zero length. */
        if (st->taken > 0 && (size_t)st->taken >= length) return SQL_NO_DATA;
        left = length - (size_t)st->taken;
        give = (size_t)room > terminator ? (size_t)room - terminator : 0;
        if (give > left) give = left;
        memcpy(value, text + st->taken, give);
        if (terminator) ((char*)value)[give] = 0;
        /* Reports what was left before this call, not what was copied. With 23 characters and a
           room of 11, the calls give 10, 10 and 3 and report 23, 13 and 3; the first two return
           SQL_SUCCESS_WITH_INFO. */
        if (indicator) *indicator = (SQLLEN)left;
        st->taken += (int)give;
        return give < left ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    }
    case SQL_C_WCHAR: {
        /* The tests' values are ASCII: one UTF-16 unit per byte. */
        SQLWCHAR* out = value;
        /* The room is given in bytes, so it is divided into units first, one of which is kept for
           the terminator. */
        size_t units = (size_t)room / sizeof(SQLWCHAR), give, i;
        if (st->taken > 0 && (size_t)st->taken >= length) return SQL_NO_DATA;
        left = length - (size_t)st->taken;
        give = units > 1 ? units - 1 : 0;
        if (give > left) give = left;
        for (i = 0; i < give; ++i)
            out[i] = (SQLWCHAR)(unsigned char)text[st->taken + (int)i];
        out[give] = 0;
        /* Counted in bytes again, unlike taken, which counts characters. */
        if (indicator) *indicator = (SQLLEN)(left * sizeof(SQLWCHAR));
        st->taken += (int)give;
        return give < left ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    }
    default:
        /* The message is stored on the statement, where SQLGetDiagRec finds it. */
        set_error(&st->h, "unsupported C type");
        return SQL_ERROR;
    }
}
