#include "HttpConnection.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <sys/socket.h>

namespace {

// Bytes taken from the socket at a time; Qt buffers no more than this either, so a peer that sends faster than
// requests are answered waits in the kernel, not in our memory.
constexpr qint64 ReadChunk = 16384;
// Answers queued for a peer that does not read: beyond this no further request is taken until it reads.
constexpr qint64 WriteHighWater = 65536;

QByteArray httpDate()
{
    return QLocale::c()
        .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
        .toLatin1();
}

bool safeHeaderText(const QByteArray& text)
{
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, const HttpService* service, bool tls, QObject* parent)
    : QObject(parent), m_socket(socket), m_service(service), m_tls(tls), m_parser(service->limits),
      m_peer(socket->peerAddress())
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(ReadChunk);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &HttpConnection::timedOut);
    connect(m_socket, &QIODevice::readyRead, this, &HttpConnection::process);
    connect(m_socket, &QIODevice::bytesWritten, this, [this] {
        if (m_socket->bytesToWrite() == 0)
            endWriting();
    });
    connect(m_socket, &QAbstractSocket::disconnected, this, &HttpConnection::finish);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // The peer closing its side is the normal end once we close; before that it may still want its answers,
        // which Qt sends before it reports the disconnection.
        if (error != QAbstractSocket::RemoteHostClosedError)
            abort();
    });
    // A fresh connection has the request deadline for its first request, TLS handshake included.
    enterPhase(Phase::Reading, m_service->requestTimeoutMs);
}

void HttpConnection::enterPhase(Phase phase, int timeoutMs)
{
    m_phase = phase;
    m_phaseClock.start();
    m_deadline.start(timeoutMs);
}

void HttpConnection::updatePhase()
{
    if (m_done || m_phase == Phase::Closing || m_phase == Phase::Waiting)
        return;
    Phase next = Phase::Reading;
    if (m_socket->bytesToWrite() > 0)
        next = Phase::Writing;
    else if (m_answered && !m_parser.started())
        next = Phase::Idle;
    if (next == m_phase)
        return;
    enterPhase(next, next == Phase::Idle ? m_service->keepAliveTimeoutMs : m_service->requestTimeoutMs);
}

void HttpConnection::process()
{
    if (m_done || m_pending)
        return;
    if (m_phase == Phase::Closing) {
        // Whatever the peer still sends is read only so that closing does not reset the connection.
        while (m_socket->bytesAvailable() > 0)
            m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    for (;;) {
        if (m_socket->bytesToWrite() > WriteHighWater)
            break; // resumed when the peer has read
        HttpRequestParser::State state = m_parser.state();
        if (state == HttpRequestParser::State::Incomplete) {
            const QByteArray chunk = m_socket->read(ReadChunk);
            if (chunk.isEmpty())
                break;
            state = m_parser.feed(chunk);
            if (m_parser.takeContinueRequest())
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            if (state == HttpRequestParser::State::Incomplete)
                continue;
        }
        if (state == HttpRequestParser::State::Failed) {
            refuse(m_parser.errorStatus());
            return;
        }
        HttpRequest request = m_parser.takeRequest();
        request.peer = m_peer;
        const ServerReply reply = m_service->handler(request);
        if (reply.pending) {
            wait(request, reply.pending);
            return;
        }
        const bool keepAlive = request.keepAlive();
        answer(request, reply, keepAlive);
        if (!keepAlive) {
            beginClosing();
            return;
        }
        // Bytes of a further request may already be here.
        m_parser.feed(nullptr, 0);
    }
    updatePhase();
}

void HttpConnection::wait(const HttpRequest& request, const std::shared_ptr<PendingReply>& pending)
{
    m_pending = pending;
    m_waitingRequest = request;
    const QPointer<HttpConnection> self(this);
    pending->setDeliver([self](const ServerReply& reply) {
        if (self)
            self->delivered(reply);
    });
    enterPhase(Phase::Waiting, m_service->requestTimeoutMs);
}

void HttpConnection::delivered(const ServerReply& reply)
{
    if (m_done || !m_pending)
        return;
    const HttpRequest request = m_waitingRequest;
    m_pending.reset();
    m_waitingRequest = HttpRequest();
    // A page answers later once; an answer that would wait again is a fault of the page.
    const ServerReply& sent = reply.pending ? ServerReply::error(500) : reply;
    const bool keepAlive = request.keepAlive();
    answer(request, sent, keepAlive);
    if (!keepAlive) {
        beginClosing();
        return;
    }
    enterPhase(Phase::Reading, m_service->requestTimeoutMs);
    // Bytes of a further request may already be here.
    m_parser.feed(nullptr, 0);
    process();
}

void HttpConnection::abandonPending()
{
    if (!m_pending)
        return;
    m_pending->abandon();
    m_pending.reset();
}

QByteArray HttpConnection::answerBytes(const HttpRequest& request, const ServerReply& reply, bool keepAlive)
{
    const bool noBody = reply.status == 204 || reply.status == 304 || (reply.status >= 100 && reply.status < 200);
    QByteArray out;
    out.reserve(256 + reply.body.size());
    out += "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + ServerReply::reasonPhrase(reply.status) + "\r\n";
    out += "Date: " + httpDate() + "\r\n";
    if (!noBody) {
        out += "Content-Type: " + reply.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    }
    bool cacheControl = false;
    for (const auto& h : reply.headers) {
        if (!safeHeaderText(h.first) || !safeHeaderText(h.second))
            continue;
        cacheControl = cacheControl || h.first.compare("Cache-Control", Qt::CaseInsensitive) == 0;
        out += h.first + ": " + h.second + "\r\n";
    }
    if (!cacheControl)
        out += "Cache-Control: no-store\r\n";
    if (!keepAlive)
        out += "Connection: close\r\n";
    else if (request.minorVersion == 0)
        out += "Connection: keep-alive\r\n";
    out += "\r\n";
    if (!noBody && request.method != "HEAD")
        out += reply.body;
    return out;
}

void HttpConnection::answer(const HttpRequest& request, const ServerReply& reply, bool keepAlive)
{
    m_socket->write(answerBytes(request, reply, keepAlive));
    m_answered = true;
    if (m_service->log)
        m_service->log(request, reply.status);
}

void HttpConnection::refuse(int status)
{
    HttpRequest request = m_parser.request();
    request.peer = m_peer;
    answer(request, ServerReply::error(status), false);
    beginClosing();
}

void HttpConnection::beginClosing()
{
    enterPhase(Phase::Closing, qMin(m_service->lingerMs, m_service->requestTimeoutMs));
    m_socket->setReadBufferSize(ReadChunk);
    if (m_socket->bytesToWrite() == 0)
        endWriting();
    process();
}

void HttpConnection::endWriting()
{
    if (m_done)
        return;
    if (m_phase != Phase::Closing) {
        process(); // requests held back while answers queued up
        return;
    }
    if (m_halfClosed)
        return;
    m_halfClosed = true;
    if (m_tls) {
        // TLS ends with its own close message; Qt closes the socket once it is sent.
        m_socket->disconnectFromHost();
        return;
    }
    // Shut our side only and wait for the peer to close: closing with unread input would reset the connection
    // and could destroy the answer before the peer reads it.
    ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
}

void HttpConnection::timedOut()
{
    if (m_done)
        return;
    switch (m_phase) {
    case Phase::Reading:
        if (m_parser.started()) {
            refuse(408);
            return;
        }
        abort();
        return;
    case Phase::Waiting: {
        const HttpRequest request = m_waitingRequest;
        abandonPending();
        answer(request, ServerReply::error(503), false);
        beginClosing();
        return;
    }
    case Phase::Idle:
        beginClosing();
        return;
    case Phase::Writing:
    case Phase::Closing:
        abort();
        return;
    }
}

void HttpConnection::abort()
{
    if (m_done)
        return;
    m_socket->abort();
    finish();
}

void HttpConnection::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_deadline.stop();
    abandonPending();
    Q_EMIT finished(this);
    deleteLater();
}
