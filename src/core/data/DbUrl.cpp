#include "DbUrl.h"

#include <QUrl>

bool DbUrl::parse(const QString& text, DbUrl* out, QString* error)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("sqlite:"))) {
        QString path = t.mid(7);
        if (path.startsWith(QLatin1String("//")))
            path = path.mid(2);
        if (path.isEmpty()) {
            if (error)
                *error = QStringLiteral("the SQLite URL names no file");
            return false;
        }
        *out = sqlite(path);
        return true;
    }
    if (t.startsWith(QLatin1String("postgresql://")) || t.startsWith(QLatin1String("postgres://"))) {
        const QUrl url(t, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()) {
            if (error)
                *error = QStringLiteral(
                    "the PostgreSQL URL is not valid: expected postgresql://user[:password]@host[:port]/dbname");
            return false;
        }
        QString db = url.path();
        if (db.startsWith(QLatin1Char('/')))
            db = db.mid(1);
        if (db.isEmpty() || url.userName().isEmpty()) {
            if (error)
                *error = QStringLiteral("the PostgreSQL URL needs a user and a database name");
            return false;
        }
        *out = postgres(url.host(), url.port(5432), url.userName(), url.password(), db);
        return true;
    }
    if (error)
        *error = QStringLiteral("unknown database URL \"%1\": use sqlite:PATH or postgresql://user@host/dbname").arg(t);
    return false;
}

DbUrl DbUrl::sqlite(const QString& path)
{
    DbUrl u;
    u.kind = DbKind::Sqlite;
    u.path = path;
    return u;
}

DbUrl DbUrl::postgres(const QString& host, int port, const QString& user, const QString& password,
                      const QString& dbName)
{
    DbUrl u;
    u.kind = DbKind::Postgres;
    u.host = host;
    u.port = port;
    u.user = user;
    u.password = password;
    u.dbName = dbName;
    return u;
}

QString DbUrl::displayText() const
{
    if (kind == DbKind::Sqlite)
        return QStringLiteral("sqlite:") + path;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(dbName);
}

QString DbUrl::toString() const
{
    if (kind == DbKind::Sqlite)
        return QStringLiteral("sqlite:") + path;
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setHost(host);
    url.setPort(port);
    url.setUserName(user);
    url.setPassword(password);
    url.setPath(QLatin1Char('/') + dbName);
    return url.toString();
}
