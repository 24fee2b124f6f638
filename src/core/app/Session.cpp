/*
 * Keeps one lazily created Session; reset() returns the user, settings and public-folder lists to
 * their defaults but keeps the connection.
 */
#include "app/Session.h"

#include "data/Db.h"

Session& Session::instance()
{
    static Session session;
    return session;
}

Db& Session::db()
{
    if (!m_db)
        qFatal("Session::db(): no database connection is set");
    return *m_db;
}

void Session::reset()
{
    user = CurrentUser();
    server = ServerConfig();
    PublicRootIds = QStringLiteral("0");
    PublicVisibleIds = QStringLiteral("0,0");
}
