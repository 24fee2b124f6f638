#include "data/DbUrl.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The parameters as a URL query, each value percent-encoded; passwords left out unless asked for.
QString queryText(const QList<QPair<QString, QString>>& parameters, bool withPasswords)
{
    QStringList items;
    for (const auto& [key, value] : parameters) {
        if (withPasswords || !key.contains(QLatin1String("password")))
            items << key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value, "/:"));
    }
    return items.join(QLatin1Char('&'));
}

} // namespace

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
        static const QRegularExpression keyPattern(QStringLiteral("^[a-z_]+$"));
        for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
            if (!keyPattern.match(key).hasMatch()) {
                if (error)
                    *error =
                        QStringLiteral("the PostgreSQL URL parameter \"%1\" is not a connection parameter").arg(key);
                return false;
            }
            // Qt's driver splits its connection options at ";".
            if (value.contains(QLatin1Char(';'))) {
                if (error)
                    *error = QStringLiteral("the PostgreSQL URL parameter \"%1\" cannot hold \";\"").arg(key);
                return false;
            }
            out->parameters.append({key, value});
        }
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

QStringList DbUrl::connectOptions() const
{
    QStringList options;
    for (const auto& [key, value] : parameters) {
        QString quoted = value;
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        options << key + QStringLiteral("='") + quoted + QLatin1Char('\'');
    }
    return options;
}

QString DbUrl::displayText() const
{
    if (kind == DbKind::Sqlite)
        return QStringLiteral("sqlite:") + path;
    QString text = QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(dbName);
    const QString query = queryText(parameters, false);
    if (!query.isEmpty())
        text += QLatin1Char('?') + query;
    return text;
}

QString DbUrl::toString() const
{
    if (kind == DbKind::Sqlite) {
        // parse() drops a "//" after the scheme: a path of its own starting with "//" keeps it behind one more.
        return (path.startsWith(QLatin1String("//")) ? QStringLiteral("sqlite://") : QStringLiteral("sqlite:")) + path;
    }
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setHost(host);
    url.setPort(port);
    // Taken as they are ("%" included) and written fully encoded, so that parse() reads back the same values.
    url.setUserName(user, QUrl::DecodedMode);
    url.setPassword(password, QUrl::DecodedMode);
    url.setPath(QLatin1Char('/') + dbName, QUrl::DecodedMode);
    QString text = url.toString(QUrl::FullyEncoded);
    if (!parameters.isEmpty())
        text += QLatin1Char('?') + queryText(parameters, true);
    return text;
}
