#include "completionwords.h"

namespace CompletionWords {

namespace {

// Only roughly alphabetical: "action" follows "autoincrement", and "indexed", "savepoint" and
// "release" come after "without". A binary search over this list would miss words; scan it or sort
// a copy. Not every entry is a reserved word: "count" is a function name.
const char* const kKeywords[] = {
    "abort",      "after",     "all",          "alter",        "analyze",
    "and",        "as",        "asc",          "attach",       "autoincrement",
    "action",     "before",    "begin",        "between",      "by",
    "cascade",    "case",      "cast",         "check",        "collate",
    "column",     "commit",    "conflict",     "constraint",   "count",
    "create",     "cross",     "current_date", "current_time", "current_timestamp",
    "database",   "default",   "deferrable",   "deferred",     "delete",
    "desc",       "detach",    "distinct",     "drop",         "each",
    "else",       "end",       "escape",       "except",       "exclusive",
    "exists",     "explain",   "fail",         "for",          "foreign",
    "from",       "full",      "glob",         "group",        "having",
    "if",         "ignore",    "immediate",    "in",           "index",
    "initially",  "inner",     "insert",       "instead",      "intersect",
    "into",       "is",        "isnull",       "join",         "key",
    "left",       "like",      "limit",        "match",        "natural",
    "not",        "notnull",   "null",         "no",           "of",
    "offset",     "on",        "or",           "order",        "outer",
    "plan",       "pragma",    "primary",      "raise",        "recursive",
    "references", "regexp",    "reindex",      "rename",       "replace",
    "restrict",   "right",     "rollback",     "row",          "select",
    "set",        "statement", "table",        "temp",         "temporary",
    "then",       "to",        "transaction",  "trigger",      "union",
    "unique",     "update",    "using",        "vacuum",       "values",
    "view",       "virtual",   "when",         "where",        "with",
    "without",    "indexed",   "savepoint",    "release"};

const char* const kPragmas[] = {"cell_size_check",
                                "index_xinfo",
                                "data_version",
                                "auto_vacuum",
                                "busy_timeout",
                                "soft_heap_limit",
                                "stats",
                                "cache_size",
                                "mmap_size",
                                "case_sensitive_like",
                                "collation_list",
                                "count_changes",
                                "database_list",
                                "data_store_directory",
                                "default_cache_size",
                                "default_synchronous",
                                "empty_result_callbacks",
                                "encoding",
                                "foreign_key_list",
                                "freelist_count",
                                "application_id",
                                "full_column_names",
                                "fullfsync",
                                "checkpoint_fullfsync",
                                "ignore_check_constraints",
                                "index_info",
                                "index_list",
                                "integrity_check",
                                "quick_check",
                                "legacy_file_format",
                                "locking_mode",
                                "nocase",
                                "omit_readlock",
                                "page_size",
                                "parser_trace",
                                "passive",
                                "read_uncommitted",
                                "restart",
                                "schema_version",
                                "short_column_names",
                                "sql_trace",
                                "synchronous",
                                "table_info",
                                "temp_store",
                                "temp_store_directory",
                                "user_version",
                                "vdbe_listing",
                                "vdbe_trace",
                                "vdbe_addoptrace",
                                "vdbe_debug",
                                "vdbe_eqp",
                                "foreign_key_check",
                                "writable_schema",
                                "incremental",
                                "incremental_vacuum",
                                "journal_mode",
                                "off",
                                "persist",
                                "truncate",
                                "page_count",
                                "journal_size_limit",
                                "module_list",
                                "function_list",
                                "memory",
                                "lock_proxy_file",
                                "reverse_unordered_selects",
                                "max_page_count",
                                "cache_spill",
                                "query_only",
                                "defer_foreign_keys",
                                "recursive_triggers",
                                "foreign_keys",
                                "compile_options",
                                "secure_delete",
                                "wal_autocheckpoint",
                                "wal_checkpoint",
                                "wal",
                                "automatic_index",
                                "threads"};

// "null" is not repeated here, as it is already among the keywords.
const char* const kDataTypes[] = {"blob", "integer", "real", "text"};

// Names that SQLite provides without any declaration: the three spellings of the row id, the main
// schema, the binary collation, and the new and old rows of a trigger. "temp" is found among the
// keywords instead.
const char* const kIdentifiers[] = {"_rowid_", "binary", "main", "new", "oid", "old", "rowid"};

// Guards against a lost comma: the compiler joins neighbouring literals, so "temp" "temporary"
// would silently become one word and leave 123 entries. Adding or removing a word means changing
// this number too. A misspelt or doubled word that keeps the count still passes.
static_assert(std::size(kKeywords) == 124);
static_assert(std::size(kPragmas) == 79);

} // namespace

// The span takes its length from the array, 124 here. No null pointer ends the list, so loop by
// the span's bounds. The array lives as long as the program, so the span and its pointers may be
// kept.
std::span<const char* const> Keywords() {
    return kKeywords;
}

// Keeps the array's order, so a caller that shows the words alphabetically has to sort its own
// copy; the elements are const and can't be rearranged in place.
std::span<const char* const> Pragmas() {
    return kPragmas;
}

// The length follows the initializer, with no count to update when a type is added.
std::span<const char* const> DataTypes() {
    return kDataTypes;
}

std::span<const char* const> Identifiers() {
    return kIdentifiers;
}

} // namespace CompletionWords
