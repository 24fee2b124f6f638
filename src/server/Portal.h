#pragma once

#include "Db.h"
#include "HttpRequest.h"
#include "PortalSessions.h"
#include "ServerReply.h"
#include "ServerSettings.h"

#include <QCoreApplication>

class PelmoraServer;

// The organisation's web portal on pelmora-server: the sign-in page (/login.asp), the sign-in form's target
// (POST /login_process.asp: usercode, userpwd, weburl), the start page (/default.asp and /) with the account's
// recent documents, shared documents and waiting messages, the document page that the client's document links
// name (/file.asp?PelmoraFileID=ids) and sign-out (POST /logout.asp). Every page but the sign-in page needs a
// session; the database of the configuration is opened on first use and again after a failure.
class Portal
{
    Q_DECLARE_TR_FUNCTIONS(Portal)

public:
    explicit Portal(const ServerSettings& settings);

    // Adds the portal's pages to the server; the portal must outlive it.
    void install(PelmoraServer& server);

    static constexpr const char* CookieName = "PelmoraSession";
    // Text safe inside HTML elements and quoted attributes.
    static QString htmlEscaped(const QString& text);
    // A weburl field turned into the local address to continue with; /default.asp for anything else.
    static QByteArray continueAddress(const QString& weburl);

    ServerReply signInPage(const HttpRequest& request);
    ServerReply loginProcess(const HttpRequest& request);
    ServerReply startPage(const HttpRequest& request);
    ServerReply filePage(const HttpRequest& request);
    ServerReply logout(const HttpRequest& request);

private:
    // The account of the request's session, or empty.
    QString sessionUser(const HttpRequest& request, QByteArray* token = nullptr);
    bool openDb(QString* error);
    // After a failed statement the connection is dropped, so that the next request opens it afresh.
    ServerReply databaseFailure(const QString& error);
    ServerReply page(const QString& title, const QString& body, int status = 200) const;
    ServerReply withSession(ServerReply reply, const QByteArray& token) const;
    QByteArray cookie(const QByteArray& value, int maxAge) const;
    ServerReply signInForm(const QString& message, const QString& usercode, const QString& weburl, int status);
    static void log(const HttpRequest& request, const QByteArray& line);

    ServerSettings m_settings;
    PortalSessions m_sessions;
    Db m_db;
};
