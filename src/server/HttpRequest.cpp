/*
 * Lookups scan the headers in order and compare names without letter case, so repeated headers
 * keep their order and header() gives the first. keepAlive builds on connectionHas, which looks
 * through every Connection value.
 */
#include "HttpRequest.h"

#include <QUrl>

QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QList<QByteArray> HttpRequest::headerValues(const QByteArray& name) const
{
    QList<QByteArray> values;
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            values << h.second;
    }
    return values;
}

bool HttpRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString HttpRequest::decodedPath() const
{
    return QUrl::fromPercentEncoding(path);
}

bool HttpRequest::connectionHas(const QByteArray& token) const
{
    for (const QByteArray& value : headerValues("Connection")) {
        for (const QByteArray& t : value.split(',')) {
            // Values are split at commas and trimmed, so "Connection: Upgrade, close" matches
            // "close".
            if (t.trimmed().compare(token, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

bool HttpRequest::keepAlive() const
{
    // close wins over keep-alive: an HTTP/1.0 request with "keep-alive, close" is not kept alive.
    if (connectionHas("close"))
        return false;
    return minorVersion >= 1 || connectionHas("keep-alive");
}
