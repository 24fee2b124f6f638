#include "Session.h"

#include "Db.h"

Session& Session::instance()
{
    static Session session;
    return session;
}

Db& Session::db()
{
    return m_db ? *m_db : Db::shared();
}

void Session::reset()
{
    user = CurrentUser();
    server = ServerConfig();
    PublicRootIds = QStringLiteral("0");
    PublicVisibleIds = QStringLiteral("0,0");
}
