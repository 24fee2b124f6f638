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

    // Per-user mode (PostgreSQL): the page names no account but "@pm_<site>" and no password; every desk signs in
    // as its own role. A client of the old kind tries that name without a password and is refused.
    static QString perUserUser(const QString& site);
    // The same settings as handed out in per-user mode: DataUser "@pm_<site>", DataPwd empty.
    ServerConfig perUserPage(const QString& site) const;
    bool isPerUser() const { return DataUser.startsWith(QLatin1Char('@')); }
    // The site of a per-user page (8 lower-case hex digits); empty when DataUser names none.
    QString perUserSite() const;
    // Whether a text is a site: 8 lower-case hex digits.
    static bool isSite(const QString& site);
};
