#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// What a page of pelmora-server answers: status, content type, body and any further headers (cookies, redirects).
// Content-Length, Date, Connection and Cache-Control are added when the reply is sent.
struct ServerReply
{
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("text/plain; charset=utf-8");
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static ServerReply text(const QByteArray& body, int status = 200)
    {
        return {status, "text/plain; charset=utf-8", body, {}};
    }
    static ServerReply html(const QByteArray& body, int status = 200)
    {
        return {status, "text/html; charset=utf-8", body, {}};
    }
    // A small HTML page naming the status, e.g. "404 Not Found".
    static ServerReply error(int status);
    // The reason phrase of a status code ("Not Found"); "Unknown" for codes this server never sends.
    static QByteArray reasonPhrase(int status);
};
