/* A loadable extension for the tests: when loaded it appends its own name
 * (EXTENSION_NAME) to the temporary table ext_log of the connection, so that
 * a test can see which extensions were loaded and in which order. */
#include <sqlcipher/sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#define STR2(x) #x
#define STR(x) STR2(x)

#ifdef __GNUC__
__attribute__((visibility("default")))
#endif
int sqlite3_extension_init(sqlite3* db, char** errorMessage, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    (void)errorMessage;
    return sqlite3_exec(db,
                        "CREATE TEMP TABLE IF NOT EXISTS ext_log(name);"
                        "INSERT INTO ext_log VALUES('" STR(EXTENSION_NAME) "');",
                        0, 0, 0);
}
