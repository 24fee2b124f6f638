#pragma once

#include "HttpConnection.h"

#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>

// Accepts connections (TLS when configured) and keeps at most maxConnections of them. A connection beyond the
// cap takes the place of the one that has waited longest for a request (closing ones first, then idle ones, then
// ones still sending, then ones waiting for a page's later answer); when every connection is busy answering, the new
// one is closed at once. When accepting fails for lack of file descriptors, accepting pauses briefly instead of
// retrying in a loop.
class HttpListener : public QTcpServer
{
    Q_OBJECT

public:
    HttpListener(const HttpService& service, int maxConnections, QObject* parent = nullptr);

    // Serves every later connection through TLS with this configuration.
    void setTls(const QSslConfiguration& tls);
    int maxConnections() const { return m_maxConnections; }
    int connectionCount() const { return static_cast<int>(m_connections.size()); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    bool makeRoom();
    void acceptFailed(QAbstractSocket::SocketError error);
    void connectionFinished(HttpConnection* connection);

    HttpService m_service;
    int m_maxConnections;
    bool m_tls = false;
    QSslConfiguration m_tlsConfiguration;
    QList<HttpConnection*> m_connections;
    QTimer m_resume;
};
