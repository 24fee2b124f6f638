#pragma once

#include "ServerReply.h"
#include "ServerSettings.h"

#include <QHash>
#include <QHttpServer>
#include <QObject>
#include <functional>

class QHttpServerRequest;
class QHttpServerResponder;

// The web server of an installation: the enciphered configuration page, and room for the portal's pages. Every
// request is dispatched here by its exact path and logged (method, path, status, peer) to standard error.
class PelmoraServer : public QObject
{
    Q_OBJECT

public:
    using Page = std::function<ServerReply(const QHttpServerRequest&)>;

    explicit PelmoraServer(const ServerSettings& settings, QObject* parent = nullptr);

    // Adds a page answering GET on one path.
    void addPage(const QString& path, Page page);
    // Sets up TLS when configured and starts listening; false with a one-line reason.
    bool start(QString* error);
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:PORT" or "https://...".
    QString baseUrl() const;

    // The configuration page's text: the nine fields joined by "$$$", enciphered with the server's key.
    static QByteArray configPageText(const ServerSettings& settings);

private:
    void dispatch(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    void log(const QHttpServerRequest& request, int status) const;

    ServerSettings m_settings;
    QHttpServer m_http;
    QHash<QString, Page> m_pages;
    quint16 m_port = 0;
};
