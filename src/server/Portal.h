#pragma once

#include "HttpRequest.h"
#include "PortalSessions.h"
#include "ServerReply.h"
#include "SignInThrottle.h"
#include "app/ServerSettings.h"
#include "app/SignIn.h"
#include "data/Db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>
#include <optional>

class PasswordChecks;

class PelmoraServer;

// The organisation's web portal on pelmora-server: the sign-in page (/login.asp), the sign-in form's target
// (POST /login_process.asp: usercode, userpwd, weburl), the start page (/default.asp and /) with the account's
// recent documents, shared documents and waiting messages, the document page that the client's document links
// name (/file.asp?PelmoraFileID=ids) and sign-out (POST /logout.asp). Every page but the sign-in page needs a
// session; the database of the configuration is opened on first use and again after a failure.
//
// Sign-in: a form posted from another site is refused; attempts are paced by a SignInThrottle; the password is
// checked on PasswordChecks' worker threads while the connection waits, so other pages keep answering. An unknown
// account, a wrong password and a locked account's right password get the same answer after the same work. Each
// page compares the session's stamp with the account as stored, so locking, deleting or a new password end it.
class Portal
{
    Q_DECLARE_TR_FUNCTIONS(Portal)

public:
    explicit Portal(const ServerSettings& settings);
    ~Portal();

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
    struct Attempt
    {
        SignInThrottle::Ticket ticket;
        HttpRequest request; // for the log: method, path and peer
        QString usercode;    // trimmed, as typed
        QString password;    // reduced to letters and digits
        QString weburl;
        std::shared_ptr<PendingReply> reply;
    };

    // The values of the request's session cookies.
    static QList<QByteArray> cookieTokens(const HttpRequest& request);
    // The account of the request's live session, or empty; a session whose account was locked, deleted or given
    // another password since its sign-in ends here. *dbError is set when the account could not be read.
    QString sessionUser(const HttpRequest& request, QByteArray* token, int* secondsLeft, QString* dbError);
    // Whether a sign-in form was posted from this portal's pages, by its Origin or, without one, its Referer.
    bool postedFromHere(const HttpRequest& request) const;
    // Reads the account and queues its password check; an answer when that could not be done.
    std::optional<ServerReply> startCheck(const Attempt& attempt);
    void finishSignIn(const Attempt& attempt, const SignIn::AccountRow& row, bool matches, const QString& newHash);
    ServerReply tooManyAttempts(const Attempt& attempt);
    bool openDb(QString* error);
    // After a failed statement the connection is dropped, so that the next request opens it afresh.
    ServerReply databaseFailure(const QString& error);
    ServerReply page(const QString& title, const QString& body, int status = 200) const;
    ServerReply withSession(ServerReply reply, const QByteArray& token, int seconds) const;
    QByteArray cookie(const QByteArray& value, int maxAge) const;
    ServerReply signInForm(const QString& message, const QString& usercode, const QString& weburl, int status);
    static void log(const HttpRequest& request, const QByteArray& line);

    ServerSettings m_settings;
    PortalSessions m_sessions;
    SignInThrottle m_throttle;
    std::unique_ptr<PasswordChecks> m_checks;
    QElapsedTimer m_clock;
    Db m_db;
};
