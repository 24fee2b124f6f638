#pragma once

#include <QString>
#include <QStringList>

struct DbUrl;

// The connection settings fetched from the server page at every sign-in; never written to disk.
// DataServer names the kind of database: the text "sqlite" (any letter case) means SQLite, and DataBase is then
// the database file's path (DataUser and DataPwd unused); anything else is "host[:port]" of a PostgreSQL server,
// with DataUser, DataPwd and DataBase its login, password and database name.
struct ServerConfig
{
    QString WebServer;
    QString DataServer;
    QString DataUser;
    QString DataPwd;
    short SplitTime = 0;
    QString DataBase;

    // Fills a config from the page's nine fields (fields 3 to 7; field 6 must be a 16-bit whole number). On a bad
    // field returns false with a description and leaves *out unchanged.
    static bool fromFields(const QStringList& fields, const QString& webServer, ServerConfig* out, QString* error);
    // The settings a server hands out for a database.
    static ServerConfig fromDbUrl(const DbUrl& url, short splitTime);

    // The database these settings name; false with a description when they name none.
    bool toDbUrl(DbUrl* out, QString* error) const;
    // The nine fields of the page; fields 1, 2, 8 and 9 carry the format's name and version only.
    QStringList fields() const;
};
