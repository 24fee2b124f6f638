/*
 * Fetches a page synchronously with Qt's network classes. HttpGetText completes the address with
 * WithHttpScheme, appends a cache-busting query with CacheBustedUrl, and checks the scheme and
 * host. It then runs one GET in a local event loop bounded by a timer. The outcome is sorted into
 * a body, the plain unreachable message chosen through unreachable(), or Qt's own error
 * description.
 */
#include "app/HttpGet.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace {

QString unreachableText()
{
    return QCoreApplication::translate("HttpGetText", "服务器连接失败,请检查网络设置。");
}

// Errors of the connection itself, including the cancel caused by the time-out's abort; any other
// error keeps Qt's description.
bool unreachable(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

// The number in its ordinary decimal form: no exponent, no trailing zeros.
QString decimalText(double value)
{
    // Four decimals, then trailing zeros and a bare point are cut: 12345.678 gives 12345.6780 and
    // then 12345.678, and 3.0 gives 3.0000 and then 3.
    QString text = QString::number(value, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

QString WithHttpScheme(const QString& typed)
{
    const QString address = typed.trimmed();
    // "host:port" would otherwise read as scheme "host".
    if (address.contains(QLatin1String("://")))
        return address;
    return QStringLiteral("http://") + address;
}

QString CacheBustedUrl(const QString& url)
{
    // The previous suffix is kept across calls, so the loop below draws again whenever a new
    // suffix would repeat it.
    static QString last;
    QString suffix;
    do {
        // A single-precision draw, as the script's Rnd gives, times 100000 with its fraction.
        const float draw = static_cast<float>(QRandomGenerator::global()->generateDouble());
        suffix = decimalText(static_cast<double>(draw * 100000.0f));
    } while (suffix == last);
    last = suffix;
    return url + QStringLiteral("?t=") + suffix;
}

QString HttpGetText(const QString& url, QString* error, const NetSettings& settings)
{
    QString scratch;
    // Writing through err lets the code below set a message whether or not the caller asked for
    // one.
    QString& err = error ? *error : scratch;
    err.clear();

    // Blanks around the whole address are ignored, as the system's HTTP component does; blanks inside it are not.
    const QUrl target(CacheBustedUrl(WithHttpScheme(url)), QUrl::TolerantMode);
    const QString scheme = target.scheme().toLower();
    // Tested before the general check, so that an http or https address without a host gets the
    // empty-server message instead of the not-a-web-address one.
    if (target.isValid() && target.host().isEmpty() &&
        (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
        err = QCoreApplication::translate("HttpGetText", "服务器地址不能为空。");
        return QString();
    }
    if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        err = QCoreApplication::translate("HttpGetText", "“%1”不是以http://或https://开头的网址。").arg(url.trimmed());
        return QString();
    }

    QNetworkRequest request(target);
    // On top of the random query, the request always goes to the network and its answer is not
    // stored.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (scheme == QLatin1String("https") && !settings.caFile.isEmpty()) {
        // An unreadable file, or one with no PEM certificates, gives an empty list and stops
        // before anything is sent.
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(settings.caFile, QSsl::Pem);
        if (extra.isEmpty()) {
            err = QCoreApplication::translate("HttpGetText", "无法从%1读取证书。").arg(settings.caFile);
            return QString();
        }
        // The extra authorities are added to the default configuration, so the system's
        // authorities stay trusted.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(extra);
        request.setSslConfiguration(tls);
    }

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    // On time-out the reply is aborted, which finishes it and quits the loop; timedOut tells this
    // cancel apart from any other.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(settings.timeoutMs);
    // The loop runs only while the reply is pending, since finished is not sent again for a reply
    // that is already done.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError code = reply->error();
    // The body is read only while the reply is still open; an aborted reply gives none.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const QString description = reply->errorString();
    // The reply is deleted here, before the manager that made it goes out of scope.
    delete reply;

    // An HTTP error status is an answer: its page goes back to the caller, which then finds no valid fields.
    if (!timedOut && (code == QNetworkReply::NoError || status.isValid()))
        return QString::fromUtf8(body);
    // A time-out always shows the unreachable text, whatever error the abort left behind.
    err = timedOut || unreachable(code) ? unreachableText() : description;
    return QString();
}
