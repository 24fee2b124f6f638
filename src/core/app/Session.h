#pragma once

#include "app/ServerConfig.h"
#include "data/CurrentUser.h"

class Db;

// The process-wide state of the signed-in client: the user, the fetched server settings and the derived
// public-folder lists. Windows read it; core operations take what they need as arguments.
class Session
{
public:
    static Session& instance();

    CurrentUser user;
    ServerConfig server;
    // Derived from the user's public-folder rights whenever the public tree is loaded.
    QString PublicRootIds = QStringLiteral("0");
    QString PublicVisibleIds = QStringLiteral("0,0");

    // The connection of the signed-in client. Whoever owns it (ClientApp in the program, the test in tests) sets
    // it here and clears it before the Db ends, which is before the application object ends. Using the session
    // without a connection set is a programming error and aborts.
    Db& db();
    bool hasDb() const { return m_db != nullptr; }
    void setDb(Db* db) { m_db = db; }
    void reset();

private:
    Db* m_db = nullptr;
};
