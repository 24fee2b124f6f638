/*
 * Serves POST /setup/activate: it checks an account and password and, if activation is allowed,
 * activates the account in the database. It answers in plain text: ok, no, or an error status.
 * Every request first gets a SignInThrottle ticket that either refuses it or delays it. The reply
 * is deferred through PendingReply and sent later from timers bound to the PasswordChecks object.
 * check reads the candidate and submits the password comparison, whose callback leads to finish.
 * Each admitted attempt ends with its ticket finished or cancelled. The database opens lazily and
 * is closed after failures, so a later request reopens it.
 */
#include "ActivationPage.h"

#include "PasswordChecks.h"
#include "PelmoraServer.h"
#include "app/FormFields.h"
#include "data/TextRoutines.h"

#include <QDateTime>
#include <QTimer>
#include <cstdio>

namespace {

} // namespace

ActivationPage::ActivationPage(const ServerSettings& settings)
    : m_settings(settings), m_throttle(SignInThrottle::forRequestTimeout(settings.requestTimeout)),
      m_checks(PasswordChecks::forSignIns())
{
    // Monotonic milliseconds for the throttle, unaffected by changes to the wall clock.
    m_clock.start();
}

ActivationPage::~ActivationPage() = default;

void ActivationPage::install(PelmoraServer& server)
{
    // Only POST is routed to activate.
    server.addPage(QStringLiteral("/setup/activate"), [this](const HttpRequest& r) { return activate(r); },
                   {QByteArrayLiteral("POST")});
}

ServerReply ActivationPage::no()
{
    return ServerReply::text("no\n");
}

void ActivationPage::log(const QHostAddress& peer, const QByteArray& line)
{
    // One line per event: ISO timestamp, message, then the peer, or "-" when the peer address is
    // null.
    const QByteArray text = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' ' + line + " from " +
                            (peer.isNull() ? QByteArray("-") : peer.toString().toUtf8()) + '\n';
    std::fputs(text.constData(), stderr);
    std::fflush(stderr);
}

bool ActivationPage::openDb(QString* error)
{
    // An open connection is reused; a new one is opened only when it is closed.
    return m_db.isOpen() || m_db.open(m_settings.database, error);
}

ServerReply ActivationPage::activate(const HttpRequest& request)
{
    // The password travels in the body: only inside TLS, or without leaving this machine.
    if (!m_settings.tls() && !request.peer.isLoopback())
        return ServerReply::text("https only\n", 403);
    FormFields form;
    // Parameters and case are ignored. For example, "Application/X-WWW-Form-Urlencoded;
    // charset=UTF-8" reduces to the accepted type.
    const QByteArray type = request.header("Content-Type").split(';').first().trimmed().toLower();
    if (type != "application/x-www-form-urlencoded" || !FormFields::parse(request.body, &form))
        return ServerReply::text("bad request\n", 400);

    Attempt attempt;
    attempt.peer = request.peer;
    attempt.account = form.value(QStringLiteral("account")).trimmed();
    // The password is reduced to letters and digits before any comparison.
    attempt.password = KeepLettersDigits(form.value(QStringLiteral("password")));
    attempt.ticket = m_throttle.admit(attempt.account, SignInThrottle::peerKey(request.peer), m_clock.elapsed());
    // The pending reply goes back to the server now; attempt.reply is the handle that answers it
    // later.
    const ServerReply later = PendingReply::later(&attempt.reply);
    if (attempt.ticket.refused) {
        // A refused caller gets the same "no" as a wrong password, after the throttle's refusal
        // hold. The timer is bound to the checks object and dies with it.
        QTimer::singleShot(SignInThrottle::refusalHoldMs(), m_checks.get(), [attempt] {
            log(attempt.peer,
                "activation refused (too many attempts) for account " + PelmoraServer::logText(attempt.account));
            attempt.reply->send(no());
        });
        return later;
    }
    // The throttle's wait comes first. If the client has gone meanwhile, the ticket is cancelled
    // and nothing is checked.
    QTimer::singleShot(static_cast<int>(attempt.ticket.waitMs), m_checks.get(), [this, attempt] {
        if (attempt.reply->abandoned()) {
            m_throttle.cancel(attempt.ticket);
            return;
        }
        check(attempt);
    });
    return later;
}

void ActivationPage::check(const Attempt& attempt)
{
    QString error;
    AccountActivation::Candidate candidate;
    // Starts as a failure with an empty message, so a failed openDb reports its own error text
    // below.
    Outcome read = Outcome::failed(QString());
    if (openDb(&error))
        read = AccountActivation::read(m_db, attempt.account, &candidate);
    if (!read.ok()) {
        m_throttle.cancel(attempt.ticket);
        std::fprintf(stderr, "pelmora-server: activation database: %s\n",
                     qPrintable(error.isEmpty() ? read.message : error));
        std::fflush(stderr);
        // Closed after a failed read so the next attempt opens a fresh connection.
        m_db.close();
        attempt.reply->send(ServerReply::text("unavailable\n", 503));
        return;
    }
    // Every account is checked, found or not, locked or not: the answer's time tells nothing.
    const bool queued =
        m_checks->submit(candidate.row, attempt.password, AccountActivation::mayActivate(candidate), attempt.reply,
                         [this, attempt, candidate](const PasswordChecks::Result& result) {
                             // A skipped check only cancels the ticket; finish is not reached.
                             if (result.skipped) {
                                 m_throttle.cancel(attempt.ticket);
                                 return;
                             }
                             finish(attempt, candidate, result.matches, result.newHash);
                         });
    if (queued)
        return;
    m_throttle.cancel(attempt.ticket);
    // When the queue refuses the job, the caller gets 503 with Retry-After 2, held back as long as
    // a refusal.
    QTimer::singleShot(SignInThrottle::refusalHoldMs(), m_checks.get(), [attempt] {
        ServerReply busy = ServerReply::text("busy\n", 503);
        busy.headers.append({QByteArrayLiteral("Retry-After"), QByteArrayLiteral("2")});
        attempt.reply->send(busy);
    });
}

void ActivationPage::finish(const Attempt& attempt, const AccountActivation::Candidate& candidate, bool matches,
                            const QString& newHash)
{
    // mayActivate is checked again after the password matched. A mismatch or a rule refusal both
    // count as a failed attempt in the throttle.
    const bool eligible = matches && AccountActivation::mayActivate(candidate);
    if (!eligible) {
        m_throttle.finish(attempt.ticket, false, m_clock.elapsed());
        log(attempt.peer, "activation refused for account " + PelmoraServer::logText(attempt.account));
        attempt.reply->send(no());
        return;
    }
    QString error;
    const Outcome done = openDb(&error) ? AccountActivation::activate(m_db, candidate, attempt.password, newHash)
                                        : Outcome::failed(error);
    // The throttle records success only when the activation was actually stored.
    m_throttle.finish(attempt.ticket, done.ok(), m_clock.elapsed());
    if (!done.ok()) {
        log(attempt.peer,
            "activation failed for account " + PelmoraServer::logText(attempt.account) + ": " + done.message.toUtf8());
        // Only a Failed outcome closes the database; other non-ok kinds keep the connection.
        if (done.kind == Outcome::Kind::Failed)
            m_db.close();
        attempt.reply->send(no());
        return;
    }
    // Logs the usercode from the database row rather than the account text as typed.
    log(attempt.peer, "activate account " + PelmoraServer::logText(candidate.row.user.usercode));
    attempt.reply->send(ServerReply::text("ok\n"));
}
