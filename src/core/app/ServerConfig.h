#pragma once

#include <QString>

// The connection settings fetched from the server page at every sign-in; never written to disk.
struct ServerConfig
{
    QString WebServer;
    QString DataServer;
    QString DataUser;
    QString DataPwd;
    short SplitTime = 0;
    QString DataBase;
};
