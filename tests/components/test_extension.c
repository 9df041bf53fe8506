/* A small engine extension for the extension-loading tests: it adds the
   function corvale_test_answer(), which returns 42. */
#include <sqlcipher/sqlite3ext.h>
SQLITE_EXTENSION_INIT1

static void answer(sqlite3_context* context, int argc, sqlite3_value** argv) {
    (void)argc;
    (void)argv;
    sqlite3_result_int(context, 42);
}

int sqlite3_extension_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
    (void)error;
    SQLITE_EXTENSION_INIT2(api);
    return sqlite3_create_function(db, "corvale_test_answer", 0, SQLITE_UTF8, 0, answer, 0, 0);
}
