#include "PelmoraServer.h"

#include "Cipher.h"
#include "ServerConfig.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <cstdio>

namespace {

QHostAddress listenAddress(const QString& text)
{
    if (text.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::LocalHost);
    return QHostAddress(text);
}

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "?";
    }
}

bool readKey(const QString& path, QSslKey* out, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the TLS key %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray pem = file.readAll();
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

} // namespace

PelmoraServer::PelmoraServer(const ServerSettings& settings, QObject* parent) : QObject(parent), m_settings(settings)
{
    // No router rules: every request comes here, so that paths match exactly and every answer is logged.
    m_http.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        dispatch(request, std::move(responder));
    });
    addPage(QStringLiteral("/setup/server.asp"),
            [this](const QHttpServerRequest&) { return ServerReply::html(configPageText(m_settings)); });
}

void PelmoraServer::addPage(const QString& path, Page page)
{
    m_pages.insert(path, std::move(page));
}

QByteArray PelmoraServer::configPageText(const ServerSettings& settings)
{
    const QStringList fields = ServerConfig::fromDbUrl(settings.database, settings.splitTime).fields();
    return EncryptText(settings.cipherKey, fields.join(QStringLiteral("$$$"))).toLatin1();
}

void PelmoraServer::dispatch(const QHttpServerRequest& request, QHttpServerResponder&& responder)
{
    ServerReply reply;
    const auto it = m_pages.constFind(request.url().path());
    const auto method = request.method();
    if (it == m_pages.constEnd()) {
        reply = ServerReply::html("<html><body><h1>404 Not Found</h1></body></html>\n", 404);
    } else if (method != QHttpServerRequest::Method::Get) {
        reply = ServerReply::html("<html><body><h1>405 Method Not Allowed</h1></body></html>\n", 405);
    } else {
        reply = (*it)(request);
    }
    responder.write(reply.body, {{"Content-Type", reply.contentType}, {"Cache-Control", "no-store"}},
                    static_cast<QHttpServerResponder::StatusCode>(reply.status));
    log(request, reply.status);
}

void PelmoraServer::log(const QHttpServerRequest& request, int status) const
{
    // The path only: queries and bodies stay out of the log.
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' ' +
                            methodName(request.method()) + ' ' + request.url().path(QUrl::FullyEncoded).toUtf8() + ' ' +
                            QByteArray::number(status) + ' ' + request.remoteAddress().toString().toUtf8() + '\n';
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
}

bool PelmoraServer::start(QString* error)
{
    QString scratch;
    QString& err = error ? *error : scratch;
    if (m_settings.tls()) {
        if (!QSslSocket::supportsSsl()) {
            err = QStringLiteral("TLS is configured but this system's Qt has no TLS support");
            return false;
        }
        const QList<QSslCertificate> chain = QSslCertificate::fromPath(m_settings.tlsCertificate, QSsl::Pem);
        if (chain.isEmpty()) {
            err = QStringLiteral("no PEM certificate could be read from %1").arg(m_settings.tlsCertificate);
            return false;
        }
        QSslKey key;
        if (!readKey(m_settings.tlsKey, &key, &err))
            return false;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(key);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_http.sslSetup(tls);
    }
    const QHostAddress address = listenAddress(m_settings.listen);
    m_port = m_http.listen(address, static_cast<quint16>(m_settings.port));
    if (m_port == 0) {
        err = QStringLiteral("cannot listen on %1 port %2").arg(m_settings.listen).arg(m_settings.port);
        return false;
    }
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
