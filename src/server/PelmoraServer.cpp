/*
 * Runs an installation's HTTP server. start builds an HttpService from ServerSettings (parser
 * limits, timeouts), routes every request through dispatch to the Page registered for its exact
 * path, and writes one logLine per answer to standard error. Before listening it raises the
 * open-file limit and caps connections to the descriptors left, then loads the PEM certificate
 * chain and key when TLS is configured. port and baseUrl reflect the listener only after start has
 * succeeded.
 */
#include "PelmoraServer.h"

#include "HttpListener.h"
#include "app/Cipher.h"
#include "app/ServerConfig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <climits>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Characters of a path kept in the log.
constexpr int LoggedPathLength = 200;
// Descriptors kept free for everything but connections (the listening socket, standard streams, TLS files).
constexpr int ReservedDescriptors = 32;

QHostAddress listenAddress(const QString& text)
{
    // Only the word localhost is mapped, to IPv4 loopback; any other text is read as an address
    // literal.
    if (text.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::LocalHost);
    return QHostAddress(text);
}

bool readKey(const QString& path, QSslKey* out, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the TLS key %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray pem = file.readAll();
    // The key's algorithm is not known from the file, so each is tried in turn and the first
    // non-null key wins; no passphrase is given, so an encrypted key fails all three.
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull()) {
            *out = key;
            return true;
        }
    }
    *error = QStringLiteral("the TLS key %1 is not an unencrypted PEM private key").arg(path);
    return false;
}

// A request's word for the log: "-" when unknown, bytes outside visible ASCII escaped, cut after `length`.
QByteArray logWord(const QByteArray& text, int length)
{
    // Empty gives "-"; otherwise e.g. "a b" becomes "a%20b", and longer text gets an ellipsis
    // after the kept part.
    if (text.isEmpty())
        return "-";
    QByteArray out;
    // The cut counts input bytes, so escaping can make the output up to three times longer.
    const bool cut = text.size() > length;
    for (const char c : text.left(length)) {
        const auto u = static_cast<unsigned char>(c);
        if (u > 0x20 && u < 0x7f)
            out += c;
        else
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
    }
    if (cut)
        out += "\xE2\x80\xA6"; // "…"
    return out;
}

// Room for connections under the open-file limit, raised to its hard ceiling first.
int descriptorRoom()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return INT_MAX;
    // The soft limit is raised to the hard one where allowed; if setrlimit fails the old soft
    // limit stays in use.
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    // An unlimited or very large limit leaves the connection count to the setting.
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > static_cast<rlim_t>(INT_MAX))
        return INT_MAX;
    const int open =
        static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
    // E.g. a limit of 1024 with 10 descriptors open leaves 1024 - 10 - 32 = 982.
    return static_cast<int>(limit.rlim_cur) - open - ReservedDescriptors;
}

} // namespace

PelmoraServer::PelmoraServer(const ServerSettings& settings, QObject* parent) : QObject(parent), m_settings(settings) {}

PelmoraServer::~PelmoraServer() = default;

void PelmoraServer::addPage(const QString& path, Page page, const QList<QByteArray>& methods)
{
    // insert replaces a page already on the same path.
    m_pages.insert(path, {std::move(page), methods});
}

QByteArray PelmoraServer::configPageText(const ServerSettings& settings, const QString& perUserSite)
{
    // Built from the database URL and split time, narrowed to one site when perUserSite is given,
    // then enciphered with cipherKey and encoded as Latin-1.
    ServerConfig config = ServerConfig::fromDbUrl(settings.database, settings.splitTime);
    if (!perUserSite.isEmpty())
        config = config.perUserPage(perUserSite);
    return EncryptText(settings.cipherKey, config.fields().join(QStringLiteral("$$$"))).toLatin1();
}

ServerReply PelmoraServer::dispatch(const HttpRequest& request) const
{
    // Lookup is by exact path, so a miss is 404 before the method is looked at.
    const auto it = m_pages.constFind(request.decodedPath());
    if (it == m_pages.constEnd())
        return ServerReply::error(404);
    // HEAD is checked as GET, so every GET page also answers HEAD.
    const QByteArray method = request.method == "HEAD" ? QByteArrayLiteral("GET") : request.method;
    if (!it->methods.contains(method)) {
        ServerReply reply = ServerReply::error(405);
        // E.g. a GET-only page answers DELETE with 405 and "Allow: GET, HEAD".
        QList<QByteArray> allowed = it->methods;
        if (allowed.contains("GET") && !allowed.contains("HEAD"))
            allowed << "HEAD";
        reply.headers.append({"Allow", allowed.join(", ")});
        return reply;
    }
    return it->page(request);
}

QByteArray PelmoraServer::logLine(const HttpRequest& request, int status)
{
    // The path only: queries and bodies stay out of the log.
    return QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' ' + logWord(request.method, 32) + ' ' +
           logWord(request.path, LoggedPathLength) + ' ' + QByteArray::number(status) + ' ' +
           (request.peer.isNull() ? QByteArray("-") : request.peer.toString().toUtf8());
}

int PelmoraServer::maxConnections() const
{
    // Before start there is no listener and the setting is reported as is; afterwards the
    // listener's cap, which may be lower.
    return m_listener ? m_listener->maxConnections() : m_settings.maxConnections;
}

bool PelmoraServer::start(QString* error)
{
    QString scratch;
    // err refers to the caller's string or a local one, so the failure paths below assign it
    // without null checks.
    QString& err = error ? *error : scratch;

    HttpService service;
    service.limits.maxRequestLine = m_settings.maxRequestLine;
    service.limits.maxHeaderBytes = m_settings.maxHeaderSize;
    service.limits.maxBodyBytes = m_settings.maxBodySize;
    // The settings are in seconds; the service takes milliseconds.
    service.requestTimeoutMs = m_settings.requestTimeout * 1000;
    service.keepAliveTimeoutMs = m_settings.keepAliveTimeout * 1000;
    service.handler = [this](const HttpRequest& request) { return dispatch(request); };
    // Each log line is flushed at once so lines are not held in stderr's buffer.
    service.log = [](const HttpRequest& request, int status) {
        const QByteArray line = logLine(request, status) + '\n';
        std::fputs(line.constData(), stderr);
        std::fflush(stderr);
    };

    const int room = descriptorRoom();
    if (room < 1) {
        err = QStringLiteral("the open-file limit leaves no room for connections");
        return false;
    }
    // The setting is capped by the room, e.g. 1000 wanted with 982 free gives 982 and a one-line
    // notice.
    const int cap = qMin(m_settings.maxConnections, room);
    if (cap < m_settings.maxConnections)
        std::fprintf(stderr, "pelmora-server: the open-file limit allows %d connections at once, not %d\n", cap,
                     m_settings.maxConnections);

    // Each failure below deletes the listener before returning, so a failed start leaves
    // m_listener null and maxConnections reporting the setting.
    auto* listener = new HttpListener(service, cap, this);
    if (m_settings.tls()) {
        if (!QSslSocket::supportsSsl()) {
            err = QStringLiteral("TLS is configured but this system's Qt has no TLS support");
            delete listener;
            return false;
        }
        const QList<QSslCertificate> chain = QSslCertificate::fromPath(m_settings.tlsCertificate, QSsl::Pem);
        if (chain.isEmpty()) {
            err = QStringLiteral("no PEM certificate could be read from %1").arg(m_settings.tlsCertificate);
            delete listener;
            return false;
        }
        QSslKey key;
        if (!readKey(m_settings.tlsKey, &key, &err)) {
            delete listener;
            return false;
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(key);
        // Clients are not asked for certificates.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        listener->setTls(tls);
    }
    if (!listener->listen(listenAddress(m_settings.listen), static_cast<quint16>(m_settings.port))) {
        err = QStringLiteral("cannot listen on %1 port %2").arg(m_settings.listen).arg(m_settings.port);
        delete listener;
        return false;
    }
    m_listener = listener;
    // The port is taken from the listener rather than from the setting.
    m_port = listener->serverPort();
    return true;
}

QString PelmoraServer::baseUrl() const
{
    QString host = listenAddress(m_settings.listen).toString();
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return (m_settings.tls() ? QStringLiteral("https://") : QStringLiteral("http://")) + host + QLatin1Char(':') +
           QString::number(m_port);
}

QByteArray PelmoraServer::logText(const QString& text)
{
    QByteArray out;
    // At most 64 characters are taken before encoding, and bytes above 0x7f are kept so non-ASCII
    // codes stay readable; blanks, controls and DEL become %XX, e.g. "a b" is "a%20b".
    for (const char c : text.left(64).toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (u > 0x20 && u != 0x7f)
            out += c;
        else
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
    }
    return out.isEmpty() ? QByteArray("-") : out;
}
