/*
 * Loads, validates and writes back the server's INI configuration. load reads the database section
 * into a SQLite or PostgreSQL URL, resolving relative paths against the file's directory. It then
 * reads the server section over the defaults and ends with check. check revalidates every value
 * and makes sure the database settings fit the settings page's field format. The bounds table ties
 * each whole-number limit's key to its member through a pointer to member, so load, check and
 * toIniText walk one list. toIniText writes the limits and cipher key only when they differ from a
 * default-constructed object.
 */
#include "app/ServerSettings.h"

#include "app/Cipher.h"
#include "app/IniFile.h"
#include "app/ServerConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>

namespace {

// An absent key succeeds and leaves *out at its current value. A present key must parse and lie in
// [low, high]: port "70000" against 0..65535 fails, and the message quotes the raw text.
bool readInt(const IniFile& ini, const QString& section, const QString& key, int low, int high, int* out,
             QString* error)
{
    if (!ini.contains(section, key))
        return true;
    bool ok = false;
    const int v = ini.value(section, key).toInt(&ok);
    if (!ok || v < low || v > high) {
        *error = QStringLiteral("[%1] %2 must be a whole number from %3 to %4, not \"%5\"")
                     .arg(section, key)
                     .arg(low)
                     .arg(high)
                     .arg(ini.value(section, key));
        return false;
    }
    *out = v;
    return true;
}

// Only characters 32 to 126 may pass, because the page is split as plain text.
bool pageSafe(const QString& value)
{
    for (const QChar c : value) {
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    }
    // A value ending in "$" would merge with the separator that follows it.
    return !value.contains(QStringLiteral("$$$")) && !value.endsWith(QLatin1Char('$'));
}

} // namespace

// Starting from the default key means a file without cipher_key keeps it, and toIniText then omits
// the line.
ServerSettings::ServerSettings() : cipherKey(DefaultCipherKey()) {}

const QList<ServerSettings::Bound>& ServerSettings::bounds()
{
    // Built once, on first use; the lows and highs here are also what check enforces.
    static const QList<Bound> all{
        {QStringLiteral("max_connections"), &ServerSettings::maxConnections, 1, 1000000},
        {QStringLiteral("request_timeout"), &ServerSettings::requestTimeout, 1, 3600},
        {QStringLiteral("keepalive_timeout"), &ServerSettings::keepAliveTimeout, 1, 3600},
        {QStringLiteral("max_request_line"), &ServerSettings::maxRequestLine, 256, 1048576},
        {QStringLiteral("max_header_size"), &ServerSettings::maxHeaderSize, 1024, 1048576},
        {QStringLiteral("max_body_size"), &ServerSettings::maxBodySize, 0, 67108864},
        {QStringLiteral("session_timeout"), &ServerSettings::sessionTimeout, 1, 604800},
        {QStringLiteral("session_lifetime"), &ServerSettings::sessionLifetime, 1, 2592000},
        {QStringLiteral("index_interval"), &ServerSettings::indexInterval, 0, 86400},
    };
    return all;
}

bool ServerSettings::load(const QString& path, QString* error)
{
    QString scratch;
    // Binding err to a scratch string lets the rest write errors unconditionally when the caller
    // passed null.
    QString& err = error ? *error : scratch;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        err = QStringLiteral("the configuration file %1 does not exist").arg(QDir::toNativeSeparators(path));
        return false;
    }
    IniFile ini;
    if (!ini.load(path, &err))
        return false;
    const QDir base = info.absoluteDir();
    // An empty value stays empty, so absent TLS keys remain unset. A relative value resolves
    // against the file's directory: "db/p.sqlite" in /etc/x gives /etc/x/db/p.sqlite.
    const auto pathValue = [&](const QString& section, const QString& key) {
        const QString v = ini.value(section, key);
        return v.isEmpty() ? v : QDir::cleanPath(base.absoluteFilePath(v));
    };

    const QString db = QStringLiteral("database");
    // Lower-cased so that "SQLite" or "PostgreSQL" are accepted; the error message shows the
    // lower-cased kind.
    const QString kind = ini.value(db, QStringLiteral("kind")).toLower();
    if (kind == QLatin1String("sqlite")) {
        const QString file = pathValue(db, QStringLiteral("path"));
        if (file.isEmpty()) {
            err = QStringLiteral("[database] path is missing: name the SQLite database file");
            return false;
        }
        database = DbUrl::sqlite(file);
    } else if (kind == QLatin1String("postgresql")) {
        // Stays 5432 when the file gives no port.
        int pgPort = 5432;
        if (!readInt(ini, db, QStringLiteral("port"), 1, 65535, &pgPort, &err))
            return false;
        database = DbUrl::postgres(ini.value(db, QStringLiteral("host")), pgPort, ini.value(db, QStringLiteral("user")),
                                   ini.value(db, QStringLiteral("password")), ini.value(db, QStringLiteral("name")));
        if (database.host.isEmpty() || database.user.isEmpty() || database.dbName.isEmpty()) {
            err = QStringLiteral("[database] host, user and name are required for postgresql");
            return false;
        }
    } else {
        err = kind.isEmpty() ? QStringLiteral("[database] kind is missing: use sqlite or postgresql")
                             : QStringLiteral("[database] kind \"%1\" is unknown: use sqlite or postgresql").arg(kind);
        return false;
    }

    const QString srv = QStringLiteral("server");
    if (ini.contains(srv, QStringLiteral("listen")))
        listen = ini.value(srv, QStringLiteral("listen"));
    if (!readInt(ini, srv, QStringLiteral("port"), 0, 65535, &port, &err))
        return false;
    // Read through an int so that readInt can bound it; 546 fits a short, so the narrowing cannot
    // overflow.
    int split = splitTime;
    if (!readInt(ini, srv, QStringLiteral("SplitTime"), 1, 546, &split, &err))
        return false;
    splitTime = static_cast<short>(split);
    tlsCertificate = pathValue(srv, QStringLiteral("tls_certificate"));
    tlsKey = pathValue(srv, QStringLiteral("tls_key"));
    if (ini.contains(srv, QStringLiteral("cipher_key")))
        cipherKey = ini.value(srv, QStringLiteral("cipher_key"));
    for (const Bound& b : bounds()) {
        // this->*b.field names the member in this object, and its address lets readInt overwrite
        // it in place.
        if (!readInt(ini, srv, b.key, b.low, b.high, &(this->*b.field), &err))
            return false;
    }
    return check(error);
}

bool ServerSettings::check(QString* error) const
{
    QString scratch;
    QString& err = error ? *error : scratch;
    // Only "localhost" or a literal IP address is accepted; any other host name is refused.
    if (listen.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0 && QHostAddress(listen).isNull()) {
        err = QStringLiteral("[server] listen \"%1\" is not an IP address").arg(listen);
        return false;
    }
    // Repeated here because check can run on settings that load did not produce.
    if (port < 0 || port > 65535) {
        err = QStringLiteral("[server] port must be from 0 to 65535");
        return false;
    }
    if (splitTime < 1 || splitTime > 546) {
        err = QStringLiteral("[server] SplitTime must be from 1 to 546 minutes");
        return false;
    }
    if (tlsCertificate.isEmpty() != tlsKey.isEmpty()) {
        err = QStringLiteral("[server] tls_certificate and tls_key must be given together");
        return false;
    }
    for (const QString& f : {tlsCertificate, tlsKey}) {
        if (!f.isEmpty() && !QFileInfo(f).isReadable()) {
            err = QStringLiteral("cannot read the TLS file %1").arg(QDir::toNativeSeparators(f));
            return false;
        }
    }
    QString keyError;
    if (!IsValidCipherKey(cipherKey, &keyError)) {
        err = QStringLiteral("[server] cipher_key: ") + keyError;
        return false;
    }
    for (const Bound& b : bounds()) {
        const int v = this->*b.field;
        if (v < b.low || v > b.high) {
            err = QStringLiteral("[server] %1 must be from %2 to %3").arg(b.key).arg(b.low).arg(b.high);
            return false;
        }
    }
    // The page this server would hand out is built and its fields 3 to 7 are tested; names is
    // indexed like fields(), and index 5 (SplitTime) is digits only.
    const ServerConfig page = ServerConfig::fromDbUrl(database, splitTime);
    const QStringList names{QString(),
                            QString(),
                            QStringLiteral("host and port"),
                            QStringLiteral("user"),
                            QStringLiteral("password"),
                            QString(),
                            database.kind == DbKind::Sqlite ? QStringLiteral("path") : QStringLiteral("name")};
    const QStringList values = page.fields();
    // Example: a password containing "é", above 126, is refused as "[database] password may hold
    // printable ASCII characters only ...".
    for (int i = 2; i < 7; ++i) {
        if (!pageSafe(values.at(i))) {
            err = QStringLiteral("[database] %1 may hold printable ASCII characters only, no \"$$$\" and no "
                                 "trailing \"$\"")
                      .arg(names.at(i));
            return false;
        }
    }
    return true;
}

QString ServerSettings::toIniText() const
{
    // Values that would lose surrounding blanks or quotes on reading are written inside one more pair of quotes.
    const auto line = [](const QString& key, const QString& value) -> QString {
        // Examples: " x" is written as "\" x\"", and "'a'" as "\"'a'\"", so reading strips only
        // the outer pair.
        const bool quote =
            value != value.trimmed() ||
            (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
             value.back() == value.front());
        const QString shown = quote ? QString(QLatin1Char('"') + value + QLatin1Char('"')) : value;
        return key + QLatin1Char('=') + shown + QLatin1Char('\n');
    };
    QString t = QStringLiteral("; pelmora-server configuration\n[database]\n");
    if (database.kind == DbKind::Sqlite) {
        t += line(QStringLiteral("kind"), QStringLiteral("sqlite")) + line(QStringLiteral("path"), database.path);
    } else {
        t += line(QStringLiteral("kind"), QStringLiteral("postgresql")) + line(QStringLiteral("host"), database.host) +
             line(QStringLiteral("port"), QString::number(database.port)) +
             line(QStringLiteral("user"), database.user) + line(QStringLiteral("password"), database.password) +
             line(QStringLiteral("name"), database.dbName);
    }
    t += QStringLiteral("\n[server]\n") + line(QStringLiteral("listen"), listen) +
         line(QStringLiteral("port"), QString::number(port)) +
         line(QStringLiteral("SplitTime"), QString::number(splitTime));
    // tls() looks at the certificate only; check has already required the key to come with it.
    if (tls())
        t += line(QStringLiteral("tls_certificate"), tlsCertificate) + line(QStringLiteral("tls_key"), tlsKey);
    if (cipherKey != DefaultCipherKey())
        t += line(QStringLiteral("cipher_key"), cipherKey);
    // A default-constructed object gives the comparison values, so only changed limits are
    // written; reading the file back restores the defaults for the rest.
    const ServerSettings defaults;
    for (const Bound& b : bounds()) {
        if (this->*b.field != defaults.*b.field)
            t += line(b.key, QString::number(this->*b.field));
    }
    return t;
}
