/*
 * Fills one process-wide table of SQLite function pointers from the shared library and hands it
 * out only when loading succeeded, so a caller with a non-null table can use each pointer without
 * checking it.
 */
#include "SQLiteLibrary.h"

#include "LazyLibrary.h"

const SQLiteLibrary *SQLiteLibrary::shared() {
    static SQLiteLibrary lib;
    // Allocated and not deleted, so its destructor does not run at exit, when other static objects
    // may still call through the table.
    static auto &library = *new foundation::LazyLibrary(
        "libsqlite3.so.0", QStringLiteral("sqlite"), [](foundation::LazyLibrary::Symbols &resolve) {
            // The chain stops at the first name that does not resolve, leaving the later pointers
            // null. A field added to the struct needs its own resolve() here, or it stays null
            // although loading succeeds.
            return resolve("sqlite3_open_v2", lib.open_v2) && resolve("sqlite3_close_v2", lib.close_v2) &&
                   resolve("sqlite3_errmsg", lib.errmsg) && resolve("sqlite3_errstr", lib.errstr) &&
                   resolve("sqlite3_busy_timeout", lib.busy_timeout) && resolve("sqlite3_exec", lib.exec) &&
                   resolve("sqlite3_get_autocommit", lib.get_autocommit) &&
                   resolve("sqlite3_prepare_v2", lib.prepare_v2) &&
                   resolve("sqlite3_finalize", lib.finalize) &&
                   resolve("sqlite3_bind_parameter_count", lib.bind_parameter_count) &&
                   resolve("sqlite3_bind_null", lib.bind_null) &&
                   resolve("sqlite3_bind_int64", lib.bind_int64) &&
                   resolve("sqlite3_bind_double", lib.bind_double) &&
                   resolve("sqlite3_bind_blob64", lib.bind_blob64) &&
                   resolve("sqlite3_bind_text64", lib.bind_text64) && resolve("sqlite3_reset", lib.reset) &&
                   resolve("sqlite3_clear_bindings", lib.clear_bindings) &&
                   resolve("sqlite3_step", lib.step) && resolve("sqlite3_column_count", lib.column_count) &&
                   resolve("sqlite3_column_name", lib.column_name) &&
                   resolve("sqlite3_column_type", lib.column_type) &&
                   resolve("sqlite3_column_text", lib.column_text) &&
                   resolve("sqlite3_column_bytes", lib.column_bytes) &&
                   resolve("sqlite3_column_int64", lib.column_int64) &&
                   resolve("sqlite3_column_double", lib.column_double) &&
                   resolve("sqlite3_column_blob", lib.column_blob);
        });
    return library.load() ? &lib : nullptr;
}
