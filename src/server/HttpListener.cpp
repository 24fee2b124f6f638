/*
 * Accepted descriptors become HttpConnection objects, plain or TLS, kept in m_connections until
 * each signals finished. At the cap, makeRoom aborts one connection chosen by phase and age; abort
 * finishes it at once, and connectionFinished removes it from the list, so the new connection
 * fits. A failed accept pauses accepting, and a single-shot timer resumes it.
 */
#include "HttpListener.h"

#include <QSslSocket>
#include <unistd.h>

namespace {
// How long accepting rests after the system refused a descriptor.
constexpr int AcceptPauseMs = 100;
} // namespace

HttpListener::HttpListener(const HttpService& service, int maxConnections, QObject* parent)
    : QTcpServer(parent), m_service(service), m_maxConnections(qMax(1, maxConnections))
{
    m_resume.setSingleShot(true);
    connect(&m_resume, &QTimer::timeout, this, [this] {
        // Accepting resumes only while still listening, so a close() during the pause is not
        // undone.
        if (isListening())
            resumeAccepting();
    });
    connect(this, &QTcpServer::acceptError, this, &HttpListener::acceptFailed);
}

void HttpListener::setTls(const QSslConfiguration& tls)
{
    m_tls = true;
    m_tlsConfiguration = tls;
}

void HttpListener::incomingConnection(qintptr descriptor)
{
    if (m_connections.size() >= m_maxConnections && !makeRoom()) {
        ::close(static_cast<int>(descriptor));
        return;
    }
    QTcpSocket* socket = nullptr;
    if (m_tls) {
        auto* ssl = new QSslSocket;
        ssl->setSslConfiguration(m_tlsConfiguration);
        socket = ssl;
    } else {
        socket = new QTcpSocket;
    }
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(static_cast<int>(descriptor));
        return;
    }
    // The connection keeps a pointer to m_service, which lives as long as the listener, its
    // parent.
    auto* connection = new HttpConnection(socket, &m_service, m_tls, this);
    m_connections.append(connection);
    connect(connection, &HttpConnection::finished, this, &HttpListener::connectionFinished);
    // The handshake starts only after the connection has hooked up its signals and deadline.
    if (m_tls)
        static_cast<QSslSocket*>(socket)->startServerEncryption();
}

bool HttpListener::makeRoom()
{
    // A lower rank is ended first; a connection that is Writing is never chosen.
    const auto rank = [](HttpConnection::Phase phase) {
        switch (phase) {
        case HttpConnection::Phase::Closing:
            return 0;
        case HttpConnection::Phase::Idle:
            return 1;
        case HttpConnection::Phase::Reading:
            return 2;
        case HttpConnection::Phase::Waiting:
            return 3;
        case HttpConnection::Phase::Writing:
            break;
        }
        return 4;
    };
    HttpConnection* victim = nullptr;
    for (HttpConnection* c : std::as_const(m_connections)) {
        const int r = rank(c->phase());
        if (r == 4)
            continue;
        // Ties go to the connection longest in its phase: of two idle ones at 3000 ms and 400 ms,
        // the first is ended.
        if (!victim || r < rank(victim->phase()) || (r == rank(victim->phase()) && c->phaseAge() > victim->phaseAge()))
            victim = c;
    }
    if (!victim)
        return false;
    victim->abort();
    return true;
}

void HttpListener::acceptFailed(QAbstractSocket::SocketError error)
{
    // Qt stops accepting after such a failure; rest a moment and try again rather than retrying in a loop. Out of
    // descriptors, free one by ending the longest waiting connection.
    pauseAccepting();
    if (error == QAbstractSocket::SocketResourceError)
        makeRoom();
    m_resume.start(AcceptPauseMs);
}

void HttpListener::connectionFinished(HttpConnection* connection)
{
    m_connections.removeOne(connection);
}
