#pragma once

// SQL functions this program adds to each of its SQLite connections.
namespace SqliteFunctions {

// Adds contains_text(haystack, needle): 1 when the text holds the needle (empty needle: 1), 0 when not, NULL when
// either is NULL. It does what "instr(haystack, needle) > 0" does several times faster: instr steps through the
// text a character at a time to count its answer's position, and a content search rechecks megabytes of text.
// handle is the connection's sqlite3*. False when SQLite refuses the function.
bool install(void* handle);

} // namespace SqliteFunctions
