#pragma once

#include "HttpRequestParser.h"
#include "ServerReply.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QTcpSocket;

// What every connection of a listener shares: bounds, timeouts, and who answers and logs requests.
struct HttpService
{
    HttpRequestParser::Limits limits;
    int requestTimeoutMs = 10000;  // to send a whole request (the TLS handshake included) and to take its answer
    int keepAliveTimeoutMs = 5000; // to start the next request on an open connection
    int lingerMs = 2000;           // after the last answer, to let the peer read it before the connection ends
    std::function<ServerReply(const HttpRequest&)> handler;
    std::function<void(const HttpRequest&, int status)> log;
};

// One client connection: reads requests through a bounded parser, answers them in order, and ends the connection
// when the peer is too slow, has sent something wrong, asked for it, or stays idle too long. A page may answer
// later (ServerReply::pending): the connection then reads nothing further until the answer comes, and answers 503
// when it does not come within the request deadline.
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    // What the connection is waiting for; every phase has its deadline.
    enum class Phase {
        Reading, // a request (or, on a fresh connection, its first byte or the TLS handshake)
        Waiting, // a page that answers later (its answer is due within the request deadline)
        Idle,    // the first byte of the next request after an answer
        Writing, // the peer to take an answer
        Closing  // the peer to close after the last answer
    };

    // Takes over the socket (connected, and with TLS already told to start its handshake).
    HttpConnection(QTcpSocket* socket, const HttpService* service, bool tls, QObject* parent);

    Phase phase() const { return m_phase; }
    // Milliseconds spent in the current phase.
    qint64 phaseAge() const { return m_phaseClock.elapsed(); }
    // Ends the connection at once.
    void abort();

    // The bytes of one answer as they go out: status line, headers (unsafe ones left out) and body.
    static QByteArray answerBytes(const HttpRequest& request, const ServerReply& reply, bool keepAlive);

Q_SIGNALS:
    // The connection has ended; the object deletes itself afterwards.
    void finished(HttpConnection* connection);

private:
    void process();
    void wait(const HttpRequest& request, const std::shared_ptr<PendingReply>& pending);
    void delivered(const ServerReply& reply);
    void abandonPending();
    void answer(const HttpRequest& request, const ServerReply& reply, bool keepAlive);
    void refuse(int status);
    void beginClosing();
    void endWriting();
    void updatePhase();
    void enterPhase(Phase phase, int timeoutMs);
    void timedOut();
    void finish();

    QTcpSocket* m_socket;
    const HttpService* m_service;
    bool m_tls;
    HttpRequestParser m_parser;
    QHostAddress m_peer;
    Phase m_phase = Phase::Reading;
    QElapsedTimer m_phaseClock;
    QTimer m_deadline;
    std::shared_ptr<PendingReply> m_pending; // the answer being waited for
    HttpRequest m_waitingRequest;            // the request it answers
    bool m_answered = false;                 // at least one answer went out
    bool m_halfClosed = false;               // our side is shut for writing
    bool m_done = false;
};
