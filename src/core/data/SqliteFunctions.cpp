#include "data/SqliteFunctions.h"

#include <cstring>
#include <sqlite3.h>

namespace {

void containsText(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // Both are read as UTF-8: a valid needle can only match at a character boundary, so bytes compare as
    // characters do.
    const auto* needle = sqlite3_value_text(args[1]);
    const int needleBytes = sqlite3_value_bytes(args[1]);
    const auto* haystack = sqlite3_value_text(args[0]);
    const int haystackBytes = sqlite3_value_bytes(args[0]);
    if (!needle || !haystack) {
        sqlite3_result_error_nomem(context);
        return;
    }
    sqlite3_result_int(context, needleBytes == 0 || memmem(haystack, haystackBytes, needle, needleBytes) != nullptr);
}

} // namespace

namespace SqliteFunctions {

bool install(void* handle)
{
    return sqlite3_create_function_v2(static_cast<sqlite3*>(handle), "contains_text", 2,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, containsText,
                                      nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace SqliteFunctions
