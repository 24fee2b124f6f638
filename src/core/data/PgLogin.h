#pragma once

#include "data/DbUrl.h"

#include <QString>

// Why PostgreSQL refused a connection, told by its SQLSTATE rather than by its message (which the server may
// write in another language). Qt's driver reports only the text, so the refusal is asked for again with libpq.
namespace PgLogin {

enum class Refusal {
    None,        // the connection was made (and closed again)
    Password,    // 28P01: wrong password; PostgreSQL says the same for a role that does not exist
    NoLogin,     // 28000 after the password was asked for and accepted: the role may not log in
    Other,       // the server refused for another reason (too many connections, pg_hba, no such database, ...)
    Unreachable, // no PostgreSQL server answered (unknown host, nothing listening, time-out)
};

// Connects to url once with libpq and closes again at once. The password stays in memory.
Refusal probe(const DbUrl& url, QString* message = nullptr);

} // namespace PgLogin
