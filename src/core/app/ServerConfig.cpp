/*
 * Converts connection settings between the server page's nine text fields, a database URL and
 * their per-user variants. fromFields and fields read and write the page form; fromDbUrl turns a
 * URL into page settings; toDbUrl parses DataServer back into a SQLite path or a PostgreSQL host
 * and port, checking each part. Per-user pages replace DataUser with a marker naming a site of
 * eight lower-case hex digits and carry no password.
 */
#include "app/ServerConfig.h"

#include "data/DbUrl.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>

namespace {
const QString kSqlite = QStringLiteral("sqlite");
}

bool ServerConfig::fromFields(const QStringList& fields, const QString& webServer, ServerConfig* out, QString* error)
{
    if (fields.size() != 9) {
        if (error)
            *error = QCoreApplication::translate("ServerConfig", "服务器数据应有9项，实有%1项。").arg(fields.size());
        return false;
    }
    bool ok = false;
    // Field 6 is index 5; toShort rejects anything beyond 16 bits, e.g. "40000".
    const short split = fields.at(5).trimmed().toShort(&ok);
    if (!ok) {
        if (error)
            *error = QCoreApplication::translate("ServerConfig", "服务器数据的第6项（消息检查间隔）不是数字。");
        return false;
    }
    ServerConfig c;
    c.WebServer = webServer;
    // Only indexes 2 to 6 are read; fields 1, 2, 8 and 9 are ignored.
    c.DataServer = fields.at(2);
    c.DataUser = fields.at(3);
    c.DataPwd = fields.at(4);
    c.SplitTime = split;
    c.DataBase = fields.at(6);
    *out = c;
    return true;
}

ServerConfig ServerConfig::fromDbUrl(const DbUrl& url, short splitTime)
{
    ServerConfig c;
    c.SplitTime = splitTime;
    if (url.kind == DbKind::Sqlite) {
        c.DataServer = kSqlite;
        c.DataBase = url.path;
    } else {
        // An IPv6 host is bracketed so that toDbUrl can split off the port again: host "::1" and
        // port 5432 give "[::1]:5432".
        c.DataServer =
            url.host.contains(QLatin1Char(':')) ? QString(QLatin1Char('[') + url.host + QLatin1Char(']')) : url.host;
        c.DataServer += QLatin1Char(':') + QString::number(url.port);
        c.DataUser = url.user;
        c.DataPwd = url.password;
        c.DataBase = url.dbName;
    }
    return c;
}

bool ServerConfig::toDbUrl(DbUrl* out, QString* error) const
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString server = DataServer.trimmed();
    if (server.compare(kSqlite, Qt::CaseInsensitive) == 0) {
        if (DataBase.trimmed().isEmpty())
            return fail(QCoreApplication::translate("ServerConfig", "服务器数据没有给出SQLite数据库文件。"));
        *out = DbUrl::sqlite(DataBase.trimmed());
        return true;
    }
    QString host = server;
    int port = 5432;
    QString portText;
    // Bracket form: "[::1]:6000" gives host "::1" and port 6000; "[::1]" keeps 5432; any other
    // text after "]" is refused.
    if (host.startsWith(QLatin1Char('['))) {
        const int close = host.indexOf(QLatin1Char(']'));
        if (close < 0)
            return fail(
                QCoreApplication::translate("ServerConfig", "服务器数据中的数据库服务器地址无效：%1").arg(server));
        const QString rest = host.mid(close + 1);
        host = host.mid(1, close - 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return fail(
                    QCoreApplication::translate("ServerConfig", "服务器数据中的数据库服务器地址无效：%1").arg(server));
            portText = rest.mid(1);
        }
    } else if (host.count(QLatin1Char(':')) == 1) {
        portText = host.section(QLatin1Char(':'), 1);
        host = host.section(QLatin1Char(':'), 0, 0);
    }
    // isNull tells "host:" (an empty port text, which toInt refuses) apart from no port given at
    // all.
    if (!portText.isNull()) {
        bool ok = false;
        port = portText.toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return fail(QCoreApplication::translate("ServerConfig", "服务器数据中的数据库端口无效：%1").arg(portText));
    }
    // Only a host name or address that a URL can carry: the settings are shown and passed on as a URL.
    QUrl hostCheck;
    hostCheck.setHost(host, QUrl::StrictMode);
    if (host.isEmpty() || host.contains(QLatin1Char(' ')) || host.contains(QLatin1Char('/')) || !hostCheck.isValid() ||
        hostCheck.host().isEmpty())
        return fail(QCoreApplication::translate("ServerConfig", "服务器数据中的数据库服务器地址无效：%1").arg(server));
    host = hostCheck.host(); // host names compare without letter case
    if (DataUser.isEmpty() || DataBase.isEmpty())
        return fail(QCoreApplication::translate("ServerConfig", "服务器数据没有给出数据库用户名或数据库名。"));
    *out = DbUrl::postgres(host, port, DataUser, DataPwd, DataBase);
    return true;
}

QStringList ServerConfig::fields() const
{
    // The order mirrors the indexes that fromFields reads, so fromFields(fields()) restores fields
    // 3 to 7.
    return {QStringLiteral("Pelmora"),
            QStringLiteral("1"),
            DataServer,
            DataUser,
            DataPwd,
            QString::number(SplitTime),
            DataBase,
            QString(),
            QString()};
}

QString ServerConfig::perUserUser(const QString& site)
{
    return QStringLiteral("@pm_") + site;
}

ServerConfig ServerConfig::perUserPage(const QString& site) const
{
    ServerConfig c = *this;
    c.DataUser = perUserUser(site);
    c.DataPwd.clear();
    return c;
}

QString ServerConfig::perUserSite() const
{
    const QString prefix = QStringLiteral("@pm_");
    // Example: "@pm_0a1b2c3d" gives "0a1b2c3d", while "@pm_0A1B2C3D" gives an empty result because
    // isSite wants lower case. isPerUser only checks the "@", so such a config is per-user with no
    // site.
    if (!DataUser.startsWith(prefix))
        return QString();
    const QString site = DataUser.mid(prefix.size());
    return isSite(site) ? site : QString();
}

bool ServerConfig::isSite(const QString& site)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{8}$"));
    return pattern.match(site).hasMatch();
}
