#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

// One HTTP/1.x request as pelmora-server received it.
struct HttpRequest
{
    QByteArray method;    // as sent, e.g. "GET"
    QByteArray target;    // the request target as sent
    QByteArray path;      // the target's path, still percent-encoded; "/" for an absolute-form target without one
    QByteArray query;     // after "?", without it
    int minorVersion = 1; // HTTP/1.<minorVersion>
    QList<QPair<QByteArray, QByteArray>> headers; // in order, names as sent, values without surrounding blanks
    QByteArray body;
    QHostAddress peer;

    // The first value of a header (names compare without letter case); empty when absent.
    QByteArray header(const QByteArray& name) const;
    // Every value of a header, in order.
    QList<QByteArray> headerValues(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // The path with percent-escapes decoded, as pages are matched.
    QString decodedPath() const;
    // Whether the connection stays open after the answer: HTTP/1.1 unless "Connection: close",
    // HTTP/1.0 only with "Connection: keep-alive".
    bool keepAlive() const;
    // Whether a "Connection" header lists this token.
    bool connectionHas(const QByteArray& token) const;
};
