#pragma once

#include "HttpRequest.h"
#include "ServerReply.h"
#include "app/ServerSettings.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

class HttpListener;

// The web server of an installation: room for its pages (the configuration page, the portal, the activation
// page). Every request is dispatched here by its exact path and logged (method, path, status, peer) to standard error.
class PelmoraServer : public QObject
{
    Q_OBJECT

public:
    using Page = std::function<ServerReply(const HttpRequest&)>;

    explicit PelmoraServer(const ServerSettings& settings, QObject* parent = nullptr);
    ~PelmoraServer() override;

    // Adds a page on one path answering the given methods; HEAD is answered wherever GET is.
    void addPage(const QString& path, Page page, const QList<QByteArray>& methods = {QByteArrayLiteral("GET")});
    // Sets up TLS when configured and starts listening; false with a one-line reason.
    bool start(QString* error);
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:PORT" or "https://...".
    QString baseUrl() const;
    // How many connections are served at once: the setting, or less when the open-file limit leaves less room.
    int maxConnections() const;

    // The answer to one request: the page of its path, 404 or 405.
    ServerReply dispatch(const HttpRequest& request) const;
    // The log line of one answer, without its line end: time, method, path (cut after 200 characters), status, peer.
    static QByteArray logLine(const HttpRequest& request, int status);
    // Outside text (an account code from a form) as one log word: at most 64 characters, every blank or control
    // byte written as %XX, "-" for nothing.
    static QByteArray logText(const QString& text);
    // The configuration page's text: the nine fields joined by "$$$", enciphered with the server's key. With a site
    // (per-user mode) the page names "@pm_<site>" and no password in place of the service account.
    static QByteArray configPageText(const ServerSettings& settings, const QString& perUserSite = QString());

private:
    struct Route
    {
        Page page;
        QList<QByteArray> methods;
    };

    ServerSettings m_settings;
    QHash<QString, Route> m_pages;
    HttpListener* m_listener = nullptr;
    quint16 m_port = 0;
};
