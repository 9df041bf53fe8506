// The table of SQLite engine entry points, filled once per process from the
// engine library loaded at run time (never linked: two engines in one process
// would interpose each other's symbols).
#pragma once

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <QString>

// Every entry point the access layer calls, in binding order: the connection's
// 57 entry points, then the key, extension and configuration calls.
#define CORVALE_ENGINE_ENTRY_POINTS(X)                                                                       \
    X(sqlite3_open)                                                                                          \
    X(sqlite3_open16)                                                                                        \
    X(sqlite3_enable_load_extension)                                                                         \
    X(sqlite3_close)                                                                                         \
    X(sqlite3_exec)                                                                                          \
    X(sqlite3_libversion)                                                                                    \
    X(sqlite3_errmsg16)                                                                                      \
    X(sqlite3_get_table)                                                                                     \
    X(sqlite3_free_table)                                                                                    \
    X(sqlite3_free)                                                                                          \
    X(sqlite3_complete16)                                                                                    \
    X(sqlite3_last_insert_rowid)                                                                             \
    X(sqlite3_interrupt)                                                                                     \
    X(sqlite3_busy_timeout)                                                                                  \
    X(sqlite3_busy_handler)                                                                                  \
    X(sqlite3_progress_handler)                                                                              \
    X(sqlite3_profile)                                                                                       \
    X(sqlite3_changes)                                                                                       \
    X(sqlite3_prepare_v2)                                                                                    \
    X(sqlite3_prepare16_v2)                                                                                  \
    X(sqlite3_finalize)                                                                                      \
    X(sqlite3_reset)                                                                                         \
    X(sqlite3_step)                                                                                          \
    X(sqlite3_column_blob)                                                                                   \
    X(sqlite3_column_bytes)                                                                                  \
    X(sqlite3_column_count)                                                                                  \
    X(sqlite3_column_decltype16)                                                                             \
    X(sqlite3_column_table_name16)                                                                           \
    X(sqlite3_column_database_name16)                                                                        \
    X(sqlite3_column_double)                                                                                 \
    X(sqlite3_column_int)                                                                                    \
    X(sqlite3_column_int64)                                                                                  \
    X(sqlite3_column_name)                                                                                   \
    X(sqlite3_column_name16)                                                                                 \
    X(sqlite3_column_text)                                                                                   \
    X(sqlite3_column_text16)                                                                                 \
    X(sqlite3_column_type)                                                                                   \
    X(sqlite3_bind_blob)                                                                                     \
    X(sqlite3_bind_double)                                                                                   \
    X(sqlite3_bind_null)                                                                                     \
    X(sqlite3_bind_value)                                                                                    \
    X(sqlite3_bind_int)                                                                                      \
    X(sqlite3_bind_int64)                                                                                    \
    X(sqlite3_bind_text)                                                                                     \
    X(sqlite3_bind_text16)                                                                                   \
    X(sqlite3_bind_parameter_count)                                                                          \
    X(sqlite3_bind_parameter_name)                                                                           \
    X(sqlite3_create_collation)                                                                              \
    X(sqlite3_get_autocommit)                                                                                \
    X(sqlite3_backup_init)                                                                                   \
    X(sqlite3_backup_step)                                                                                   \
    X(sqlite3_backup_finish)                                                                                 \
    X(sqlite3_backup_remaining)                                                                              \
    X(sqlite3_backup_pagecount)                                                                              \
    X(sqlite3_sleep)                                                                                         \
    X(sqlite3_errcode)                                                                                       \
    X(sqlite3_rekey)                                                                                         \
    X(sqlite3_db_config)                                                                                     \
    X(sqlite3_load_extension)                                                                                \
    X(sqlite3_key_v2)                                                                                        \
    X(sqlite3_rekey_v2)

// Entry points used where the library has them, with a plainer way where it
// has not: opening without the engine's per-call locking (every call comes
// from the main thread), and reading and writing a BLOB in pieces.
#define CORVALE_ENGINE_OPTIONAL_ENTRY_POINTS(X)                                                              \
    X(sqlite3_open_v2)                                                                                       \
    X(sqlite3_bind_zeroblob)                                                                                 \
    X(sqlite3_blob_open)                                                                                     \
    X(sqlite3_blob_close)                                                                                    \
    X(sqlite3_blob_bytes)                                                                                    \
    X(sqlite3_blob_read)                                                                                     \
    X(sqlite3_blob_write)

// One member per entry point, typed by the engine's own declaration; the
// optional ones are nullptr when the library lacks them.
struct TSqliteEngine {
#define CORVALE_ENGINE_MEMBER(name) decltype(&::name) name = nullptr;
    CORVALE_ENGINE_ENTRY_POINTS(CORVALE_ENGINE_MEMBER)
    CORVALE_ENGINE_OPTIONAL_ENTRY_POINTS(CORVALE_ENGINE_MEMBER)
#undef CORVALE_ENGINE_MEMBER
    // Both pieces of BLOB input and output are there.
    bool HasBlobIO() const {
        return sqlite3_bind_zeroblob && sqlite3_blob_open && sqlite3_blob_close && sqlite3_blob_bytes &&
               sqlite3_blob_read && sqlite3_blob_write;
    }
};

// The process-wide table; nullptr until a library has been loaded and every
// entry point bound. Once published it never changes: the library stays
// loaded for the life of the process.
const TSqliteEngine* SqliteEngine();

// The table, which must have been published (a connection has been opened).
const TSqliteEngine& Engine();

// The library file the published table comes from; empty before.
QString LoadedEngineLibrary();

// Loads the library by file name (searched like any shared library) and binds
// every entry point into a scratch table, which is published only when all
// were found. Returns false when the library does not load. Raises Exception
// "Load %s failed!" for a missing entry point, ESQLiteError "DLL::SQlite3BindBlob
// not found" when only sqlite3_bind_blob is missing, and ESQLiteError when
// another engine library than the one already published is named.
// Loading the published library again does nothing and returns true.
bool LoadSqliteEngine(const QString& libraryName);
