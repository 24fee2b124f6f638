#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <atomic>
#include <functional>
#include <memory>

class PendingReply;

// What a page of pelmora-server answers: status, content type, body and any further headers (cookies, redirects).
// Content-Length, Date, Connection and Cache-Control are added when the reply is sent.
struct ServerReply
{
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("text/plain; charset=utf-8");
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Set when the page answers later: the connection waits, reading nothing further, until the page sends.
    std::shared_ptr<PendingReply> pending;

    static ServerReply text(const QByteArray& body, int status = 200)
    {
        return {status, "text/plain; charset=utf-8", body, {}, {}};
    }
    static ServerReply html(const QByteArray& body, int status = 200)
    {
        return {status, "text/html; charset=utf-8", body, {}, {}};
    }
    // A small HTML page naming the status, e.g. "404 Not Found".
    static ServerReply error(int status);
    // The reason phrase of a status code ("Not Found"); "Unknown" for codes this server never sends.
    static QByteArray reasonPhrase(int status);
};

// The answer a page gives later, on the server's thread. The connection that waits for it is told through
// deliver; when the connection ends first, the reply is abandoned and sending does nothing.
class PendingReply
{
public:
    using Deliver = std::function<void(const ServerReply&)>;

    // A reply whose page answers later through the returned pointer.
    static ServerReply later(std::shared_ptr<PendingReply>* out);

    // Hands the answer to the waiting connection; only the first call counts, and only once the page has returned
    // its reply (the connection takes it then): a page that has its answer at once returns it instead.
    void send(const ServerReply& reply);
    // True once the connection has gone or the answer was sent; may be read from any thread.
    bool abandoned() const { return m_abandoned.load(); }

    // For the connection: who takes the answer, and that nobody will.
    void setDeliver(Deliver deliver) { m_deliver = std::move(deliver); }
    void abandon();

private:
    Deliver m_deliver;
    std::atomic<bool> m_abandoned{false};
};
