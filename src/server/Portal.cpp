/*
 * Serves the portal's pages: install registers the sign-in form, the sign-in and sign-out posts,
 * the start page and the document page. A sign-in passes an origin check, form parsing and the
 * SignInThrottle, whose ticket refuses, delays or admits it; an admitted one reads the account row
 * and hands the password to PasswordChecks, and the answer goes out later through the Attempt's
 * PendingReply. Every other page finds its account through sessionUser, which keeps a session
 * cookie only while the account's stamp in the database matches the one stored with the session.
 * Pages are escaped HTML with a fixed style and restrictive headers.
 */
#include "Portal.h"

#include "PasswordChecks.h"
#include "PelmoraServer.h"
#include "PortalData.h"
#include "app/FormFields.h"
#include "app/PortalAddress.h"
#include "app/SignIn.h"
#include "data/ActingAccount.h"
#include "data/TextRoutines.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringBuilder>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

const QString kSiteName = QStringLiteral("Pelmora智能办公门户");

// The operation-log line of a locked account's sign-in is written this long after the answer has gone, so that
// the answer's time does not tell a locked account's right password from a wrong one.
constexpr int LockedLogDelayMs = 200;
// "127.0.0.1:8080" or "[::1]:80": host in lower case and port, the default port of the scheme filled in.
QString authority(const QUrl& url, int defaultPort)
{
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port(defaultPort));
}

// Pages without scripts, frames or foreign resources; forms post only to this server.
const QByteArray kContentPolicy = "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
                                  "frame-ancestors 'none'; base-uri 'none'";

const char* const kStyle =
    "body{font-family:sans-serif;font-size:14px;margin:0;color:#222;background:#f4f6f9}"
    "header{background:#2d5b8c;color:#fff;padding:8px 12px;display:flex;flex-wrap:wrap;align-items:center;gap:8px}"
    "header h1{font-size:17px;margin:0;flex:1}header form{margin:0}"
    "main{padding:8px 12px;max-width:1100px}"
    "section{background:#fff;border:1px solid #d5dce6;margin:0 0 10px;padding:6px 10px}"
    "h2{font-size:15px;margin:4px 0 6px}table{border-collapse:collapse;width:100%}"
    "th,td{text-align:left;padding:3px 6px;border-bottom:1px solid #eee;vertical-align:top}"
    "th{font-weight:normal;color:#666}td.msg{white-space:pre-wrap;word-break:break-all}"
    ".login{max-width:320px;margin:40px auto;background:#fff;border:1px solid #d5dce6;padding:16px}"
    ".login label{display:block;margin:8px 0 2px}.login input{width:100%;box-sizing:border-box;padding:4px}"
    ".login button{margin-top:12px;padding:4px 18px}.error{color:#b00}.hint{color:#666}";

// Both the id text and the label are escaped; idText may be a comma list from idsOf, so one link
// can fetch several documents.
QString documentLink(const QString& idText, const QString& label)
{
    // New window: the client opens documents from links in its browser tabs.
    return QStringLiteral("<a target=\"_blank\" href=\"/file.asp?PelmoraFileID=") % Portal::htmlEscaped(idText) %
           QStringLiteral("\">") % Portal::htmlEscaped(label) % QStringLiteral("</a>");
}

QString idsOf(const QList<PortalData::Document>& documents)
{
    // E.g. documents 3 and 7 give "3,7".
    QStringList ids;
    for (const auto& d : documents)
        ids << QString::number(d.id);
    return ids.join(QLatin1Char(','));
}

ServerReply redirect(const QByteArray& location)
{
    // 303 makes the browser fetch location with GET; location appears both in the Location header
    // and as a link in the body.
    ServerReply reply =
        ServerReply::html("<html><body><a href=\"" + location + "\">" + location + "</a></body></html>\n", 303);
    reply.headers.append({"Location", location});
    return reply;
}

} // namespace

// m_clock runs from construction; its elapsed milliseconds are the time base of every throttle
// ticket.
Portal::Portal(const ServerSettings& settings)
    : m_settings(settings), m_sessions(settings.sessionTimeout, settings.sessionLifetime),
      m_throttle(SignInThrottle::forRequestTimeout(settings.requestTimeout)), m_checks(PasswordChecks::forSignIns())
{
    m_clock.start();
}

Portal::~Portal() = default;

void Portal::install(PelmoraServer& server)
{
    // Only the sign-in and sign-out posts take POST; the other pages keep the default GET, and so
    // HEAD.
    server.addPage(QStringLiteral("/login.asp"), [this](const HttpRequest& r) { return signInPage(r); });
    server.addPage(QStringLiteral("/login_process.asp"), [this](const HttpRequest& r) { return loginProcess(r); },
                   {QByteArrayLiteral("POST")});
    server.addPage(QStringLiteral("/default.asp"), [this](const HttpRequest& r) { return startPage(r); });
    server.addPage(QStringLiteral("/"), [this](const HttpRequest& r) { return startPage(r); });
    server.addPage(QStringLiteral("/file.asp"), [this](const HttpRequest& r) { return filePage(r); });
    server.addPage(QStringLiteral("/logout.asp"), [this](const HttpRequest& r) { return logout(r); },
                   {QByteArrayLiteral("POST")});
}

// Escapes the five characters that matter in text and quoted attributes, so the result fits in
// either; all other characters, non-ASCII included, pass through.
QString Portal::htmlEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray Portal::continueAddress(const QString& weburl)
{
    // Only a page of this portal: no scheme, host or path above it, so the form cannot send anyone elsewhere.
    static const QRegularExpression page(QStringLiteral("^/?([A-Za-z0-9_]+\\.asp)(\\?[A-Za-z0-9_=,&%.-]*)?$"));
    const QRegularExpressionMatch m = page.match(weburl.trimmed());
    // The sign-in and sign-out posts are refused as targets in any case, since the redirect is
    // followed with GET and they take only POST.
    if (!m.hasMatch() || m.captured(1).compare(QLatin1String("login_process.asp"), Qt::CaseInsensitive) == 0 ||
        m.captured(1).compare(QLatin1String("logout.asp"), Qt::CaseInsensitive) == 0)
        return QByteArrayLiteral("/default.asp");
    return QByteArrayLiteral("/") + m.captured(1).toLatin1() + m.captured(2).toLatin1();
}

void Portal::log(const HttpRequest& request, const QByteArray& line)
{
    const QByteArray text = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' ' + line + " from " +
                            (request.peer.isNull() ? QByteArray("-") : request.peer.toString().toUtf8()) + '\n';
    std::fputs(text.constData(), stderr);
    std::fflush(stderr);
}

QByteArray Portal::cookie(const QByteArray& value, int maxAge) const
{
    // maxAge 0 with an empty value, as logout sends, removes the browser's cookie.
    QByteArray c = QByteArray(CookieName) + '=' + value + "; Path=/; Max-Age=" + QByteArray::number(maxAge) +
                   "; HttpOnly; SameSite=Lax";
    if (m_settings.tls())
        c += "; Secure";
    return c;
}

QList<QByteArray> Portal::cookieTokens(const HttpRequest& request)
{
    QList<QByteArray> tokens;
    // Every Cookie header and every item in it is searched, so a name sent twice yields both
    // values, each tried in turn by sessionUser.
    const QByteArray prefix = QByteArray(CookieName) + '=';
    for (const QByteArray& header : request.headerValues("Cookie")) {
        for (const QByteArray& part : header.split(';')) {
            const QByteArray item = part.trimmed();
            if (item.startsWith(prefix))
                tokens << item.mid(prefix.size());
        }
    }
    return tokens;
}

// Returns the account of the first cookie whose session is live and whose stamp matches the
// database; a stale session is removed and the next cookie tried. On a database error it returns
// empty with dbError set, which callers tell from no session by the error.
QString Portal::sessionUser(const HttpRequest& request, QByteArray* token, int* secondsLeft, QString* dbError)
{
    for (const QByteArray& value : cookieTokens(request)) {
        PortalSessions::Session session;
        // A token touch does not accept is skipped without opening the database.
        if (!m_sessions.touch(value, &session))
            continue;
        QByteArray now;
        if (!openDb(dbError) || !PortalData::currentStamp(m_db, session.usercode, &now, dbError))
            return {};
        // A changed stamp ends the session at its next page, and the next cookie is tried.
        if (now != session.stamp) {
            m_sessions.remove(value);
            log(request, "portal session of account " + PelmoraServer::logText(session.usercode) +
                             " ended (account locked, deleted or password changed)");
            continue;
        }
        if (token)
            *token = value;
        if (secondsLeft)
            *secondsLeft = session.secondsLeft;
        return session.usercode;
    }
    return {};
}

bool Portal::postedFromHere(const HttpRequest& request) const
{
    // The pages of this portal are same-origin: scheme, host and port of the request itself. A request that
    // names no origin at all does not come from a browser page on another site, which always sends one of them.
    const QString scheme = m_settings.tls() ? QStringLiteral("https") : QStringLiteral("http");
    const int defaultPort = m_settings.tls() ? 443 : 80;
    const QByteArray host = request.header("Host");
    // Origin is preferred; a missing or "null" Origin falls back to Referer, whose path does not
    // matter since only scheme, host and port are compared.
    QByteArray named = request.header("Origin");
    if (named.isEmpty() || named == "null") {
        const QByteArray referer = request.header("Referer");
        if (referer.isEmpty())
            return named.isEmpty() || request.hasHeader(PortalAddress::ClientSignInHeader);
        named = referer;
    }
    const QUrl from(QString::fromLatin1(named));
    const QUrl self(QStringLiteral("//") + QString::fromLatin1(host));
    return !host.isEmpty() && from.isValid() && self.isValid() && !from.host().isEmpty() &&
           from.scheme().compare(scheme, Qt::CaseInsensitive) == 0 &&
           authority(from, defaultPort) == authority(self, defaultPort);
}

bool Portal::openDb(QString* error)
{
    // The connection is opened lazily and reused; databaseFailure closes it so a later request
    // opens it again.
    if (m_db.isOpen())
        return true;
    return m_db.open(m_settings.database, error);
}

ServerReply Portal::databaseFailure(const QString& error)
{
    // The detail goes to standard error only; the browser gets a generic 503 page.
    std::fprintf(stderr, "pelmora-server: portal database: %s\n", qPrintable(error));
    std::fflush(stderr);
    m_db.close();
    return page(tr("数据库连接失败"),
                QStringLiteral("<main><section><p class=\"error\">") + htmlEscaped(tr("数据库连接失败，请稍后再试。")) +
                    QStringLiteral("</p></section></main>"),
                503);
}

ServerReply Portal::page(const QString& title, const QString& body, int status) const
{
    const QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                                        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                                        "<title>") %
                         htmlEscaped(title) % QStringLiteral("</title><style>") % QLatin1String(kStyle) %
                         QStringLiteral("</style></head><body>") % body % QStringLiteral("</body></html>\n");
    // Every portal page carries the content policy and the headers that forbid framing, type
    // sniffing and cross-site referrers.
    ServerReply reply = ServerReply::html(html.toUtf8(), status);
    reply.headers.append({"Content-Security-Policy", kContentPolicy});
    reply.headers.append({QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff")});
    reply.headers.append({QByteArrayLiteral("X-Frame-Options"), QByteArrayLiteral("DENY")});
    reply.headers.append({QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("same-origin")});
    return reply;
}

ServerReply Portal::withSession(ServerReply reply, const QByteArray& token, int seconds) const
{
    // The idle time restarts with every page: the cookie lives as long as the session.
    reply.headers.append({"Set-Cookie", cookie(token, seconds)});
    return reply;
}

// The entered account code and continue address are echoed back escaped, so a refused sign-in
// keeps them; an empty weburl becomes default.asp, and the password field is never filled.
ServerReply Portal::signInForm(const QString& message, const QString& usercode, const QString& weburl, int status)
{
    QString body = QStringLiteral("<form class=\"login\" method=\"post\" action=\"/login_process.asp\"><h2>") %
                   htmlEscaped(kSiteName) % QStringLiteral("</h2>");
    if (!message.isEmpty())
        body += QStringLiteral("<p class=\"error\">") % htmlEscaped(message) % QStringLiteral("</p>");
    body += QStringLiteral("<label for=\"usercode\">") % htmlEscaped(tr("帐号")) %
            QStringLiteral("</label><input id=\"usercode\" name=\"usercode\" autocomplete=\"username\" value=\"") %
            htmlEscaped(usercode) % QStringLiteral("\"><label for=\"userpwd\">") % htmlEscaped(tr("密码")) %
            QStringLiteral("</label><input id=\"userpwd\" name=\"userpwd\" type=\"password\""
                           " autocomplete=\"current-password\"><input type=\"hidden\" name=\"weburl\" value=\"") %
            htmlEscaped(weburl.isEmpty() ? QStringLiteral("default.asp") : weburl) %
            QStringLiteral("\"><button type=\"submit\">") % htmlEscaped(tr("登录")) %
            QStringLiteral("</button></form>");
    return page(tr("登录") + QStringLiteral(" - ") + kSiteName, body, status);
}

ServerReply Portal::signInPage(const HttpRequest& request)
{
    // The form shows without a database; a session that cannot be checked counts as none here.
    QString error;
    // A browser with a live session goes straight to the start page.
    if (!sessionUser(request, nullptr, nullptr, &error).isEmpty())
        return redirect("/default.asp");
    return signInForm(QString(), QString(), QString(), 200);
}

ServerReply Portal::loginProcess(const HttpRequest& request)
{
    if (!postedFromHere(request)) {
        // Login forgery: a page elsewhere signing the browser in to an account of its choosing.
        log(request, "portal sign-in refused (form posted from another site)");
        return signInForm(tr("登录请求来自其他网站，已拒绝。"), QString(), QString(), 403);
    }
    FormFields form;
    // Parameters after ';', such as a charset, are ignored and the type is compared in lower case.
    const QByteArray type = request.header("Content-Type").split(';').first().trimmed().toLower();
    if (type != "application/x-www-form-urlencoded" || !FormFields::parse(request.body, &form))
        return signInForm(tr("登录信息无法识别，请重新登录。"), QString(), QString(), 400);

    QString error;
    // The database is opened before a throttle ticket is taken, so a database that is down costs
    // no attempt.
    if (!openDb(&error))
        return databaseFailure(error);
    // Whatever session came with the request ends here: a sign-in always starts a new one.
    QByteArray old;
    if (!sessionUser(request, &old, nullptr, &error).isEmpty())
        m_sessions.remove(old);

    Attempt attempt;
    // The attempt keeps a copy of the request for logging, without its body, so the posted
    // password does not travel into timers and callbacks with it.
    attempt.request = request;
    attempt.request.body.clear();
    attempt.usercode = form.value(QStringLiteral("usercode")).trimmed();
    // The password goes through KeepLettersDigits before the empty check, so one it reduces to
    // nothing is refused as empty.
    attempt.password = KeepLettersDigits(form.value(QStringLiteral("userpwd")));
    attempt.weburl = form.value(QStringLiteral("weburl"));
    if (attempt.usercode.isEmpty() || attempt.password.isEmpty())
        return signInForm(QCoreApplication::translate("SignIn", "帐号与密码不能为空！"), attempt.usercode,
                          attempt.weburl, 401);

    // The throttle keys the attempt by account and peer and stamps it with m_clock; the ticket
    // says refused, wait some milliseconds, or go now.
    attempt.ticket = m_throttle.admit(attempt.usercode, SignInThrottle::peerKey(request.peer), m_clock.elapsed());
    // later is returned to the server at once; each branch below that returns it sends the real
    // answer on attempt.reply from a timer or a check result.
    const ServerReply later = PendingReply::later(&attempt.reply);
    if (attempt.ticket.refused) {
        // Held a while before it is answered: a guesser that is refused at once would just ask again at once,
        // thousands of times a second, and crowd out every other page.
        QTimer::singleShot(SignInThrottle::refusalHoldMs(), m_checks.get(),
                           [this, attempt] { attempt.reply->send(tooManyAttempts(attempt)); });
        return later;
    }
    if (attempt.ticket.waitMs == 0) {
        // startCheck returns a reply only for a database failure; a queued or busy attempt is
        // answered later.
        if (std::optional<ServerReply> now = startCheck(attempt))
            return *now;
        return later;
    }
    log(request, "portal sign-in delayed " + QByteArray::number(attempt.ticket.waitMs) + " ms for account " +
                     PelmoraServer::logText(attempt.usercode));
    // After the delay the attempt is dropped, and its ticket given back, if the connection went
    // meanwhile.
    QTimer::singleShot(static_cast<int>(attempt.ticket.waitMs), m_checks.get(), [this, attempt] {
        if (attempt.reply->abandoned()) {
            m_throttle.cancel(attempt.ticket);
            return;
        }
        if (std::optional<ServerReply> now = startCheck(attempt))
            attempt.reply->send(*now);
    });
    return later;
}

ServerReply Portal::tooManyAttempts(const Attempt& attempt)
{
    log(attempt.request,
        "portal sign-in refused (too many attempts) for account " + PelmoraServer::logText(attempt.usercode));
    ServerReply reply = signInForm(tr("登录尝试过于频繁，请稍后再试。"), attempt.usercode, attempt.weburl, 429);
    // Retry-After gives the throttle's longest delay in whole seconds, at least 1, e.g. 1500 ms
    // gives 1.
    reply.headers.append({"Retry-After", QByteArray::number(qMax<qint64>(1, m_throttle.limits().maxDelayMs / 1000))});
    return reply;
}

// Reads the account row on the event loop and queues the password check; a database failure gives
// the ticket back and returns its page. A full queue also gives the ticket back and answers 503
// after the refusal hold.
std::optional<ServerReply> Portal::startCheck(const Attempt& attempt)
{
    QString error;
    SignIn::AccountRow row;
    if (!openDb(&error)) {
        m_throttle.cancel(attempt.ticket);
        return databaseFailure(error);
    }
    const Outcome read = SignIn::readAccount(m_db, attempt.usercode, &row);
    if (!read.ok()) {
        m_throttle.cancel(attempt.ticket);
        return databaseFailure(read.message);
    }
    // A locked account's plain password is not rehashed: that would take longer than a wrong password does.
    const bool queued = m_checks->submit(row, attempt.password, !row.locked, attempt.reply,
                                         [this, attempt, row](const PasswordChecks::Result& result) {
                                             // A skipped check means the connection went before it
                                             // ran; nothing is sent and the attempt does not
                                             // count.
                                             if (result.skipped) {
                                                 m_throttle.cancel(attempt.ticket);
                                                 return;
                                             }
                                             finishSignIn(attempt, row, result.matches, result.newHash);
                                         });
    if (queued)
        return std::nullopt;
    m_throttle.cancel(attempt.ticket);
    // Held like a refusal as one too many, for the same reason.
    QTimer::singleShot(SignInThrottle::refusalHoldMs(), m_checks.get(), [this, attempt] {
        log(attempt.request,
            "portal sign-in refused (server busy) for account " + PelmoraServer::logText(attempt.usercode));
        ServerReply busy = signInForm(tr("服务器繁忙，请稍后再试。"), attempt.usercode, attempt.weburl, 503);
        busy.headers.append({QByteArrayLiteral("Retry-After"), QByteArrayLiteral("2")});
        attempt.reply->send(busy);
    });
    return std::nullopt;
}

void Portal::finishSignIn(const Attempt& attempt, const SignIn::AccountRow& row, bool matches, const QString& newHash)
{
    // Only a right password on an unlocked account is accepted; the throttle records the outcome
    // at the current time.
    const bool accepted = matches && !row.locked;
    m_throttle.finish(attempt.ticket, accepted, m_clock.elapsed());
    if (!accepted) {
        // A locked account's right password is answered as a wrong one: the answer tells nothing about the
        // account. The log names the account and the reason, never the password.
        const QByteArray reason = matches ? "account locked" : "wrong account or password";
        log(attempt.request,
            "portal sign-in refused (" + reason + ") for account " + PelmoraServer::logText(attempt.usercode));
        attempt.reply->send(signInForm(SignIn::wrongPasswordText(), attempt.usercode, attempt.weburl, 401));
        if (matches) {
            const QString usercode = row.user.usercode;
            // The locked account's entry is written LockedLogDelayMs after the answer; if that
            // fails, databaseFailure only logs and closes the connection, its page going nowhere.
            QTimer::singleShot(LockedLogDelayMs, m_checks.get(), [this, usercode] {
                QString error;
                if (!openDb(&error) || !SignIn::logLockedSignIn(m_db, usercode))
                    databaseFailure(error.isEmpty() ? m_db.lastError() : error);
            });
        }
        return;
    }
    // stored becomes the new hash only once it was written, so the session's stamp matches what
    // the database holds.
    QString stored = row.stored;
    if (!newHash.isEmpty()) {
        // An older row kept the password in clear: it is replaced now that it proved right.
        QString error;
        if (openDb(&error) && SignIn::storeHash(m_db, row.user.id, newHash))
            stored = newHash;
    }
    log(attempt.request, "portal sign-in of account " + PelmoraServer::logText(row.user.usercode));
    // The stamp is derived from the stored password, which is why a password change ends the
    // session in sessionUser.
    const QByteArray token = m_sessions.create(row.user.usercode, PortalData::stamp(stored, false));
    PortalSessions::Session session;
    // touch is called right after create to learn secondsLeft for the cookie's Max-Age.
    m_sessions.touch(token, &session);
    attempt.reply->send(withSession(redirect(continueAddress(attempt.weburl)), token, session.secondsLeft));
}

ServerReply Portal::startPage(const HttpRequest& request)
{
    QByteArray token;
    int seconds = 0;
    QString error;
    const QString usercode = sessionUser(request, &token, &seconds, &error);
    // A database error is told from no session by the error text, not by the empty account.
    if (!error.isEmpty())
        return databaseFailure(error);
    if (usercode.isEmpty())
        return redirect("/login.asp");
    PortalData::StartPage data;
    {
        // The braces end ActingAccount's lifetime right after the reads, before the HTML is built.
        ActingAccount acting(m_db, usercode);
        if (!acting.begin(&error) || !PortalData::startPage(m_db, usercode, &data, &error))
            return databaseFailure(error);
    }

    QString body = QStringLiteral("<header><h1>") % htmlEscaped(kSiteName) % QStringLiteral("</h1><span>") %
                   htmlEscaped(tr("欢迎，") + data.name + QStringLiteral("(") + usercode + QStringLiteral(")")) %
                   (data.department.isEmpty() ? QString() : QStringLiteral(" ") + htmlEscaped(data.department)) %
                   QStringLiteral("</span><form method=\"post\" action=\"/logout.asp\"><button type=\"submit\">") %
                   htmlEscaped(tr("退出登录")) % QStringLiteral("</button></form></header><main>");

    // Builds one document section: shared lists show the sharer and read or write right, the
    // others size and update time. More than one document adds a link fetching all of them; an
    // empty list shows a hint instead of a table.
    const auto documentSection = [](const QString& id, const QString& title, const QList<PortalData::Document>& docs,
                                    bool shared) -> QString {
        QString s = QStringLiteral("<section id=\"") % id % QStringLiteral("\"><h2>") % htmlEscaped(title);
        if (docs.size() > 1)
            s += QStringLiteral(" <small>") % documentLink(idsOf(docs), tr("全部下载")) % QStringLiteral("</small>");
        s += QStringLiteral("</h2>");
        if (docs.isEmpty())
            return s % QStringLiteral("<p class=\"hint\">") % htmlEscaped(tr("暂无文档。")) %
                   QStringLiteral("</p></section>");
        s += QStringLiteral("<table><tr><th>") % htmlEscaped(tr("文档名称")) % QStringLiteral("</th><th>") %
             htmlEscaped(shared ? tr("共享人") : tr("大小")) % QStringLiteral("</th><th>") %
             htmlEscaped(shared ? tr("权限") : tr("更新时间")) % QStringLiteral("</th></tr>");
        for (const auto& d : docs) {
            s += QStringLiteral("<tr><td>") % documentLink(QString::number(d.id), d.name) %
                 QStringLiteral("</td><td>") % htmlEscaped(shared ? d.creator : SizeText(d.size)) %
                 QStringLiteral("</td><td>") %
                 htmlEscaped(shared ? (d.writable ? tr("可写") : tr("只读")) : DateTimeText(d.updateTime)) %
                 QStringLiteral("</td></tr>");
        }
        return s % QStringLiteral("</table></section>");
    };
    body += documentSection(QStringLiteral("recent"), tr("最近文档"), data.recent, false);
    body += documentSection(QStringLiteral("shared"), tr("共享给我的文档"), data.shared, true);

    body += QStringLiteral("<section id=\"messages\"><h2>") % htmlEscaped(tr("待阅消息")) % QStringLiteral("</h2>");
    if (data.messages.isEmpty()) {
        body += QStringLiteral("<p class=\"hint\">") % htmlEscaped(tr("暂无消息。")) % QStringLiteral("</p>");
    } else {
        body += QStringLiteral("<table><tr><th>") % htmlEscaped(tr("消息类型")) % QStringLiteral("</th><th>") %
                htmlEscaped(tr("消息内容")) % QStringLiteral("</th><th>") % htmlEscaped(tr("接收时间")) %
                QStringLiteral("</th><th></th></tr>");
        for (const auto& m : data.messages) {
            // Message text is escaped and keeps its line breaks through the msg style; a document
            // link appears only when fileId is above 0.
            body += QStringLiteral("<tr><td>") % htmlEscaped(m.timed ? tr("定时提醒") : tr("即时提醒")) %
                    QStringLiteral("</td><td class=\"msg\">") % htmlEscaped(m.text) % QStringLiteral("</td><td>") %
                    htmlEscaped(DateTimeText(m.addTime)) % QStringLiteral("</td><td>") %
                    (m.fileId > 0 ? documentLink(QString::number(m.fileId), tr("打开文档")) : QString()) %
                    QStringLiteral("</td></tr>");
        }
        body += QStringLiteral("</table>");
    }
    body += QStringLiteral("</section></main>");
    // Each page renews the cookie with the session's remaining seconds.
    return withSession(page(kSiteName, body), token, seconds);
}

ServerReply Portal::filePage(const HttpRequest& request)
{
    QByteArray token;
    int seconds = 0;
    QString error;
    const QString usercode = sessionUser(request, &token, &seconds, &error);
    if (!error.isEmpty())
        return databaseFailure(error);
    if (usercode.isEmpty())
        return redirect("/login.asp");
    FormFields query;
    IdList ids;
    // The query must parse and its file id field must hold at least one id; otherwise the answer
    // is 400, still renewing the session.
    if (!FormFields::parse(request.query, &query) ||
        !IdList::parse(query.value(QStringLiteral("PelmoraFileID")), &ids) || ids.isEmpty())
        return withSession(page(kSiteName,
                                QStringLiteral("<main><section><p class=\"error\">") %
                                    htmlEscaped(tr("文档编号无效。")) % QStringLiteral("</p></section></main>"),
                                400),
                           token, seconds);
    // A set usercode means sessionUser already opened the database, so this normally returns at
    // once.
    if (!openDb(&error))
        return databaseFailure(error);
    QList<PortalData::Document> docs;
    {
        ActingAccount acting(m_db, usercode);
        // Only documents the account may see come back, so docs can be shorter than ids.
        if (!acting.begin(&error) || !PortalData::visibleDocuments(m_db, usercode, ids, &docs, &error))
            return databaseFailure(error);
    }

    QString body = QStringLiteral("<main><section id=\"files\"><h2>") % htmlEscaped(tr("下载文档")) %
                   QStringLiteral("</h2><p class=\"hint\">") %
                   htmlEscaped(tr("在Pelmora客户端中打开此页时，客户端的下载窗口会取出这些文档。")) %
                   QStringLiteral("</p><table>");
    for (const auto& d : docs) {
        body += QStringLiteral("<tr><td>") % htmlEscaped(d.name) % QStringLiteral("</td><td>") %
                htmlEscaped(SizeText(d.size)) % QStringLiteral("</td><td>") % htmlEscaped(DateTimeText(d.updateTime)) %
                QStringLiteral("</td></tr>");
    }
    body += QStringLiteral("</table>");
    // E.g. 3 ids asked with 1 visible reports the other 2 as missing or not visible, without
    // saying which.
    if (docs.size() < ids.size())
        body += QStringLiteral("<p class=\"error\">") %
                htmlEscaped(tr("其余%1份文档不存在或无权查看。").arg(ids.size() - docs.size())) %
                QStringLiteral("</p>");
    body += QStringLiteral("<p><a href=\"/default.asp\">") % htmlEscaped(tr("返回首页")) %
            QStringLiteral("</a></p></section></main>");
    return withSession(page(tr("下载文档") + QStringLiteral(" - ") + kSiteName, body), token, seconds);
}

ServerReply Portal::logout(const HttpRequest& request)
{
    QByteArray token;
    QString error;
    const QString usercode = sessionUser(request, &token, nullptr, &error);
    // Without the database the session cannot be checked, but signing out needs no check.
    for (const QByteArray& value : cookieTokens(request))
        m_sessions.remove(value);
    // The sign-out is logged only when a live session was found.
    if (!usercode.isEmpty()) {
        m_sessions.remove(token);
        log(request, "portal sign-out of account " + PelmoraServer::logText(usercode));
    }
    ServerReply reply = redirect("/login.asp");
    // An empty cookie with Max-Age 0 clears the browser's copy.
    reply.headers.append({"Set-Cookie", cookie(QByteArray(), 0)});
    return reply;
}
