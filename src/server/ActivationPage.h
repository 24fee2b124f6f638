#pragma once

#include "HttpRequest.h"
#include "ServerReply.h"
#include "SignInThrottle.h"
#include "app/AccountActivation.h"
#include "app/ServerSettings.h"
#include "data/Db.h"

#include <QElapsedTimer>
#include <memory>

class PasswordChecks;
class PelmoraServer;

// POST /setup/activate (form fields account, password): the first sign-in of an account after the conversion to
// per-user mode. As the service, the page checks the password against the stored hash of an existing account, not
// locked and not yet activated, and then gives the account's role that password and LOGIN (AccountActivation). It
// answers "ok", or "no" for every refusal after the same work (a dummy hash for an unknown account). Attempts are
// paced like the portal's sign-in; the password is checked on worker threads. Plain http is refused (403) unless the
// peer is this machine. The log names the account, never the password.
class ActivationPage
{
public:
    explicit ActivationPage(const ServerSettings& settings);
    ~ActivationPage();

    // Adds the page to the server; the page must outlive it.
    void install(PelmoraServer& server);
    ServerReply activate(const HttpRequest& request);

private:
    struct Attempt
    {
        SignInThrottle::Ticket ticket;
        QHostAddress peer;
        QString account;
        QString password;
        std::shared_ptr<PendingReply> reply;
    };

    void check(const Attempt& attempt);
    void finish(const Attempt& attempt, const AccountActivation::Candidate& candidate, bool matches,
                const QString& newHash);
    bool openDb(QString* error);
    static ServerReply no();
    static void log(const QHostAddress& peer, const QByteArray& line);

    ServerSettings m_settings;
    SignInThrottle m_throttle;
    std::unique_ptr<PasswordChecks> m_checks;
    QElapsedTimer m_clock;
    Db m_db;
};
