/*
 * Builds the activation address, checks that it may carry a password, and posts the form
 * synchronously while a local event loop waits, bounded by settings.timeoutMs.
 */
#include "app/ActivationRequest.h"

#include "app/FormFields.h"
#include "app/HttpGet.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace ActivationRequest {

QString url(const QString& webServer)
{
    return WithHttpScheme(webServer) + QStringLiteral("/setup/activate");
}

bool allowed(const QString& address)
{
    const QUrl target(address);
    if (!target.isValid() || target.host().isEmpty())
        return false;
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    if (target.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress host(target.host());
    return !host.isNull() && host.isLoopback();
}

bool post(const QString& webServer, const QString& account, const QString& password, const NetSettings& settings)
{
    const QString address = url(webServer);
    if (!allowed(address))
        return false;
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Redirects are not followed, so a 3xx answer ends with a status other than 200, counts as a
    // failure, and the password is not posted to another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The CA file adds certificates to the default ones rather than replacing them.
    if (address.startsWith(QLatin1String("https"), Qt::CaseInsensitive) && !settings.caFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(settings.caFile, QSsl::Pem);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(extra);
        request.setSslConfiguration(tls);
    }
    const QByteArray body =
        FormFields::encode({{QStringLiteral("account"), account}, {QStringLiteral("password"), password}});

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.post(request, body);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // On timeout the reply is aborted, which finishes it with an error, so the loop ends then too.
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(settings.timeoutMs);
    // A reply that has already finished would not emit finished() again, so the loop is entered
    // only while it is still running.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    // Success needs no network error, status 200 and a body of exactly "ok" after trimming.
    const bool ok = reply->error() == QNetworkReply::NoError &&
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 &&
                    reply->readAll().trimmed() == "ok";
    // The reply is deleted before its manager goes out of scope.
    delete reply;
    return ok;
}

} // namespace ActivationRequest
