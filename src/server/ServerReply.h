#pragma once

#include <QByteArray>

// What a page of pelmora-server answers.
struct ServerReply
{
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("text/plain; charset=utf-8");
    QByteArray body;

    static ServerReply text(const QByteArray& body, int status = 200)
    {
        return {status, "text/plain; charset=utf-8", body};
    }
    static ServerReply html(const QByteArray& body, int status = 200)
    {
        return {status, "text/html; charset=utf-8", body};
    }
};
