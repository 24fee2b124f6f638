/*
 * Runs the web portal's sign-in, session and page handling against a real server process on a test
 * database, checking statuses, redirects, cookies, page text and log lines. Helpers in the
 * anonymous namespace send one request and reduce the reply to an Answer. TestPortal seeds
 * documents, shares, messages and accounts in initTestCase and starts a shared server with a 2 s
 * idle timeout and an 1800 s lifetime; most slots then sign in, fetch pages or change accounts
 * through it. Slots whose sessions or failure counts would disturb the others start a server of
 * their own through startServer. Several slots rely on wall-clock waits, so their numbers are tied
 * to the timeouts each server was started with.
 */
#include "Portal.h"
#include "ServerProcess.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/FormFields.h"
#include "app/PasswordHash.h"
#include "app/PortalAddress.h"
#include "app/ServerSettings.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>

namespace {

// The parts of an HTTP reply the tests compare; status stays 0 when no reply arrived or its status
// line could not be read.
struct Answer
{
    int status = 0;
    QByteArray body;
    // Raw header values, empty when the header is absent; setCookie holds one Set-Cookie header as
    // sent, attributes included.
    QByteArray location;
    QByteArray setCookie;
};

// One request without cookie jar or redirects, so that the test sees exactly what the server sent.
using Headers = QList<QPair<QByteArray, QByteArray>>;

// A fresh QNetworkAccessManager per call means no connection or cookie state carries over between
// requests; the call blocks in a local event loop until the reply finishes or the 10 s transfer
// timeout ends it.
Answer fetch(const QString& base, const QByteArray& method, const QString& path, const QByteArray& cookie = {},
             const QByteArray& form = {}, const QByteArray& contentType = "application/x-www-form-urlencoded",
             const Headers& headers = {})
{
    QNetworkAccessManager nam;
    // Manual redirects make a 303 come back as a 303 with its Location, instead of being followed
    // to the next page.
    nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(QUrl(base + path));
    // Manual cookie load and save keep the manager's jar out of it: only the cookie passed in is
    // sent, and the reply's Set-Cookie stays readable.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (!cookie.isEmpty())
        request.setRawHeader("Cookie", cookie);
    // Only POST gets a content type; formBodies passes types other than the form default to see
    // them refused.
    if (method == "POST")
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // Extra headers such as Origin, Referer or the client's sign-in header are added last.
    for (const auto& h : headers)
        request.setRawHeader(h.first, h.second);
    request.setTransferTimeout(10000);
    // sendCustomRequest takes the method as bytes, so GET, POST and HEAD all go through this one
    // path; for GET the form is normally empty.
    QNetworkReply* reply = nam.sendCustomRequest(request, method, form);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Returns only once finished is emitted, which also happens on error or timeout.
    loop.exec();
    Answer a;
    // The status attribute is invalid when no HTTP answer came, and toInt then gives 0, which
    // fails any status comparison.
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.location = reply->rawHeader("Location");
    a.setCookie = reply->rawHeader("Set-Cookie");
    reply->deleteLater();
    return a;
}

// The three fields the sign-in form posts; weburl defaults to the start page, which
// continueAddress turns into "/default.asp".
QByteArray signInForm(const QString& user, const QString& password, const QString& weburl = "default.asp")
{
    return FormFields::encode({{"usercode", user}, {"userpwd", password}, {"weburl", weburl}});
}

// A sign-in posted from another local address (the server listens on 127.0.0.1 and sees the connection come
// from `local`), read to its end.
Answer signInFrom(const QString& base, const QHostAddress& local, const QByteArray& form)
{
    QTcpSocket socket;
    Answer a;
    // Binding before connecting gives the connection `local` as its source address; if the bind
    // fails the caller gets status 0 and its status check fails.
    if (!socket.bind(local)) {
        qWarning("cannot bind %s", qPrintable(local.toString()));
        return a;
    }
    const QUrl url(base);
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(url.port()));
    if (!socket.waitForConnected(5000))
        return a;
    // A hand-written request with Connection: close, so the server ends the connection after its
    // answer and the read loop below can stop on that.
    socket.write("POST /login_process.asp HTTP/1.1\r\nHost: " + url.authority().toLatin1() +
                 "\r\nContent-Type: application/x-www-form-urlencoded\r\nConnection: close\r\nContent-Length: " +
                 QByteArray::number(form.size()) + "\r\n\r\n" + form);
    QByteArray answer;
    QDeadlineTimer deadline(15000);
    // Reads until the server closes or 15 s pass; each wait lasts at most 200 ms, so a close is
    // noticed quickly.
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(200);
        answer += socket.readAll();
    }
    // One last read picks up bytes that arrived together with the close.
    answer += socket.readAll();
    // The header block is everything before the first blank line, split on LF; each line keeps its
    // CR, which trimmed() removes from the values below.
    const QList<QByteArray> lines = answer.left(answer.indexOf("\r\n\r\n")).split('\n');
    if (lines.isEmpty())
        return a;
    // From "HTTP/1.1 303 See Other" the second word is "303", giving 303; a missing word gives an
    // empty value and 0.
    a.status = lines.first().split(' ').value(1).toInt();
    for (const QByteArray& line : lines) {
        // Header names are compared lower-cased; 11 and 9 are the lengths of "set-cookie:" and
        // "location:". Only the last Set-Cookie line is kept.
        if (line.toLower().startsWith("set-cookie:"))
            a.setCookie = line.mid(11).trimmed();
        if (line.toLower().startsWith("location:"))
            a.location = line.mid(9).trimmed();
    }
    // The body is the rest after the blank line, taken as it came over the wire.
    a.body = answer.mid(answer.indexOf("\r\n\r\n") + 4);
    return a;
}

// The delays the server logged for sign-ins of an account, in order.
QList<int> loggedDelays(const QString& log, const QString& account)
{
    QList<int> delays;
    // The \b after the account keeps "Admin" from matching "Admin2", where no word boundary
    // follows the n. The account goes into the pattern as is, so it must hold no
    // regular-expression metacharacters.
    const QRegularExpression line(QStringLiteral("portal sign-in delayed (\\d+) ms for account ") + account + "\\b");
    for (auto it = line.globalMatch(log); it.hasNext();)
        delays << it.next().captured(1).toInt();
    return delays;
}

// "PelmoraSession=..." from a Set-Cookie header.
QByteArray sessionCookie(const QByteArray& setCookie)
{
    // Keeps the name=value part before the first ';', dropping attributes such as HttpOnly and
    // Max-Age, so it can be sent back as a Cookie header; an empty Set-Cookie gives an empty
    // cookie, which fetch then does not send.
    return setCookie.split(';').first().trimmed();
}

} // namespace

class TestPortal : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Shared by most slots and started once in initTestCase; its log grows across all slots, so
    // checks on it look for a line's presence, not for counts.
    ServerProcess m_server;
    // Seeded document ids: doc1 and doc2 are Admin's, sharedDoc belongs to system and is shared
    // with Admin, foreignDoc belongs to system and is shared with no one.
    qint64 m_doc1 = 0;
    qint64 m_doc2 = 0;
    qint64 m_sharedDoc = 0;
    qint64 m_foreignDoc = 0;

    // Inserts a docx row with fixed size and flags and returns the new id; a negative id is logged
    // with the database error and then fails the check in initTestCase.
    qint64 addDocument(const QString& name, const QString& creator, const QString& updateTime)
    {
        const qint64 id = m_t.db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,IsCSBB,"
                           "FileVers,UpdateTime) VALUES(?,?,?,?,?,0,1,1,?)"),
            {name, QStringLiteral("docx"), 2048, 1, creator, QDateTime::fromString(updateTime, Qt::ISODate)});
        if (id < 0)
            qWarning("%s", qPrintable(m_t.db().lastError()));
        return id;
    }

    // The same sign-in against the shared server.
    QByteArray signIn(const QString& user, const QString& password) { return signIn(m_server, user, password); }
    // A sign-in that is not answered 303 only warns; the cookie returned is then built from a
    // missing Set-Cookie, so callers check the cookie or the status of the next page.
    static QByteArray signIn(ServerProcess& server, const QString& user, const QString& password)
    {
        const Answer a = fetch(server.baseUrl(), "POST", "/login_process.asp", {}, signInForm(user, password));
        if (a.status != 303)
            qWarning("sign-in answered %d", a.status);
        return sessionCookie(a.setCookie);
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        Db& db = m_t.db();
        // A name that must be escaped, and a user whose account code is not ASCII.
        m_doc1 = addDocument(QStringLiteral("方案<b>&\"草稿\""), QStringLiteral("Admin"), "2024-03-01T10:00:00");
        // Rising update times make doc2 newer than doc1, which the start page's "newest first"
        // link checks.
        m_doc2 = addDocument(QStringLiteral("年度报告"), QStringLiteral("Admin"), "2024-03-02T10:00:00");
        m_sharedDoc = addDocument(QStringLiteral("共享制度"), QStringLiteral("system"), "2024-03-03T10:00:00");
        m_foreignDoc = addDocument(QStringLiteral("他人机密"), QStringLiteral("system"), "2024-03-04T10:00:00");
        QVERIFY(m_doc1 > 0 && m_doc2 > 0 && m_sharedDoc > 0 && m_foreignDoc > 0);
        // Sharing sharedDoc with Admin puts it on Admin's pages, while foreignDoc, with the same
        // creator and no share, must stay off them.
        QVERIFY(db.run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,?,1)"),
                       {m_sharedDoc, QStringLiteral("Admin")}));
        // A pending message carrying markup that the page has to escape; the next one is due a
        // year from now and must not be shown yet.
        QVERIFY(db.run(QStringLiteral("INSERT INTO T_MessageBox(UserCode,MessageInfo,MessageType,Is_Run,FileID) "
                                      "VALUES(?,?,1,0,?)"),
                       {QStringLiteral("Admin"), QStringLiteral("请查阅<script>共享制度"), m_sharedDoc}));
        QVERIFY(db.run(
            QStringLiteral("INSERT INTO T_MessageBox(UserCode,MessageInfo,MessageType,Is_Run,Run_Time) "
                           "VALUES(?,?,3,1,?)"),
            {QStringLiteral("Admin"), QStringLiteral("明年才到的提醒"), QDateTime::currentDateTime().addYears(1)}));
        // This account's password is stored as given, not through PasswordHash, and the tests
        // still expect its sign-ins to succeed.
        QVERIFY(db.run(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID) VALUES(?,?,?,1)"),
                       {QStringLiteral("张三"), QStringLiteral("张三"), QStringLiteral("Zhang3")}));

        // IsUse=1 is the same change the "locked" row of sessionEndsWithTheAccountsState makes;
        // refusalsLookAlike expects every sign-in of this account refused.
        QVERIFY(
            db.run(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID,IsUse) VALUES(?,?,?,1,1)"),
                   {QStringLiteral("zhao"), QStringLiteral("赵离职"), PasswordHash::hash(QStringLiteral("Zhao7"))}));

        QString error;
        // The 2 s idle timeout is what sessionExpiresAndSignOutEndsIt waits out, and it reappears
        // as the cookie's Max-Age=2.
        QVERIFY2(startServer(m_server, 2, 1800, &error), qPrintable(error));
    }

    // A server of its own on the test's database, for tests whose sessions or failures would disturb the others.
    bool startServer(ServerProcess& server, int sessionTimeout, int sessionLifetime, QString* error)
    {
        ServerSettings settings;
        settings.database = m_t.url();
        // Port 0 leaves the choice of port open; tests reach the server only through baseUrl().
        settings.port = 0;
        settings.sessionTimeout = sessionTimeout;
        settings.sessionLifetime = sessionLifetime;
        return server.start(settings.toIniText(), error);
    }

    // Each account gets department 1, its code as display name and a hashed password; the result
    // of the insert is returned for the caller to check.
    bool addAccount(const QString& code, const QString& password)
    {
        return m_t.db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID) VALUES(?,?,?,1)"),
                            {code, code, PasswordHash::hash(password)});
    }

    void noPageWithoutSession_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("cookie");
        const QString link = QStringLiteral("/file.asp?PelmoraFileID=%1,%2").arg(m_doc1).arg(m_doc2);
        QTest::newRow("start page") << QByteArray("GET") << "/default.asp" << QByteArray();
        QTest::newRow("root") << QByteArray("GET") << "/" << QByteArray();
        QTest::newRow("document link") << QByteArray("GET") << link << QByteArray();
        // A well-formed but unknown session value, and below it an empty one; both must be treated
        // as no session.
        QTest::newRow("made-up session") << QByteArray("GET") << "/default.asp"
                                         << QByteArray("PelmoraSession=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
        QTest::newRow("empty session") << QByteArray("GET") << link << QByteArray("PelmoraSession=");
        QTest::newRow("head") << QByteArray("HEAD") << "/default.asp" << QByteArray();
    }
    // Every row must redirect to the sign-in page, show no document name and set no cookie, HEAD
    // included.
    void noPageWithoutSession()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, cookie);
        const Answer a = fetch(m_server.baseUrl(), method, path, cookie);
        QCOMPARE(a.status, 303);
        QCOMPARE(a.location, QByteArray("/login.asp"));
        QVERIFY(!a.body.contains("年度报告"));
        QVERIFY(a.setCookie.isEmpty());
    }

    void signInPageIsAForm()
    {
        const Answer a = fetch(m_server.baseUrl(), "GET", "/login.asp");
        QCOMPARE(a.status, 200);
        QVERIFY(a.body.contains("action=\"/login_process.asp\""));
        QVERIFY(a.body.contains("name=\"userpwd\" type=\"password\""));
        // A sign-in sent as a query instead of a form body is not accepted.
        const Answer get = fetch(m_server.baseUrl(), "GET", "/login_process.asp?usercode=Admin&userpwd=admin1");
        // 405: the sign-in is accepted only as a POST.
        QCOMPARE(get.status, 405);
        QVERIFY(get.setCookie.isEmpty());
    }

    void startPageShowsTheAccountsDocumentsAndMessages()
    {
        // The code is sent as "admin" while the seeded rows name "Admin", so the test expects the
        // account lookup to match either way and Admin's documents to appear.
        const Answer in = fetch(m_server.baseUrl(), "POST", "/login_process.asp", {},
                                signInForm(QStringLiteral("admin"), TestDb::adminPassword()));
        QCOMPARE(in.status, 303);
        QCOMPARE(in.location, QByteArray("/default.asp"));
        QVERIFY(in.setCookie.startsWith("PelmoraSession="));
        QVERIFY(in.setCookie.contains("; HttpOnly"));
        QVERIFY(in.setCookie.contains("; SameSite=Lax"));
        // Max-Age=2 matches the shared server's idle timeout.
        QVERIFY(in.setCookie.contains("; Max-Age=2"));

        const Answer a = fetch(m_server.baseUrl(), "GET", "/default.asp", sessionCookie(in.setCookie));
        QCOMPARE(a.status, 200);
        const QString html = QString::fromUtf8(a.body);
        QVERIFY(html.contains(QStringLiteral("年度报告.docx")));
        // The name's <, >, & and quotes must come out as entities, and the raw "<b>&" must appear
        // nowhere.
        QVERIFY2(html.contains(QStringLiteral("方案&lt;b&gt;&amp;&quot;草稿&quot;.docx")), qPrintable(html));
        QVERIFY(!html.contains(QStringLiteral("<b>&")));
        // The closing quote makes this match only a link to doc2 alone, not the start of a longer
        // id list.
        QVERIFY(html.contains(QStringLiteral("PelmoraFileID=%1\"").arg(m_doc2)));
        // Both recent documents in one link, newest first.
        QVERIFY(html.contains(QStringLiteral("PelmoraFileID=%1,%2\"").arg(m_doc2).arg(m_doc1)));
        QVERIFY(html.contains(QStringLiteral("共享制度.docx")));
        // Text the shared document's row is expected to show on Admin's start page.
        QVERIFY(html.contains(QStringLiteral("可写")));
        QVERIFY(html.contains(QStringLiteral("请查阅&lt;script&gt;共享制度")));
        // The reminder due next year and the unshared document must both be absent.
        QVERIFY(!html.contains(QStringLiteral("明年才到的提醒")));
        QVERIFY(!html.contains(QStringLiteral("他人机密")));

        // The document page lists only what the account may see.
        const Answer file = fetch(m_server.baseUrl(), "GET",
                                  QStringLiteral("/file.asp?PelmoraFileID=%1,%2").arg(m_sharedDoc).arg(m_foreignDoc),
                                  sessionCookie(in.setCookie));
        QCOMPARE(file.status, 200);
        QVERIFY(file.body.contains("共享制度.docx"));
        QVERIFY(!file.body.contains("他人机密"));
        // An id list holding anything but digits and commas is answered 400.
        const Answer bad = fetch(m_server.baseUrl(), "GET", "/file.asp?PelmoraFileID=1;DROP%20TABLE%20T_User",
                                 sessionCookie(in.setCookie));
        QCOMPARE(bad.status, 400);
    }

    void formBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        QTest::newRow("UTF-8 account code") << signInForm(QStringLiteral("张三"), QStringLiteral("Zhang3"))
                                            << QByteArray("application/x-www-form-urlencoded; charset=UTF-8") << 303;
        // "+Admin+" decodes to " Admin "; the expected 303 means the blanks are trimmed before the
        // lookup.
        QTest::newRow("plus for blanks around the account")
            << QByteArray("usercode=+Admin+&userpwd=admin1&weburl=default.asp")
            << QByteArray("application/x-www-form-urlencoded") << 303;
        // Percent-encoded bytes that are not valid UTF-8 make the body malformed, answered 400.
        QTest::newRow("not UTF-8") << QByteArray("usercode=%D5%C5%C8%FD&userpwd=Zhang3")
                                   << QByteArray("application/x-www-form-urlencoded") << 400;
        QTest::newRow("not a form") << QByteArray("{\"usercode\":\"Admin\"}") << QByteArray("application/json") << 400;
        // An empty body parses as a form with no account and fails as a sign-in with 401, not as a
        // malformed body with 400.
        QTest::newRow("empty") << QByteArray() << QByteArray("application/x-www-form-urlencoded") << 401;
    }
    void formBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        const Answer a = fetch(m_server.baseUrl(), "POST", "/login_process.asp", {}, body, contentType);
        QCOMPARE(a.status, status);
        // A cookie must be set exactly when the sign-in succeeded.
        QCOMPARE(a.setCookie.isEmpty(), status != 303);
    }

    void wrongPasswordIsRefusedAndLoggedWithoutIt()
    {
        // A distinctive wrong password, so its absence from the page and the log can be searched
        // for.
        const QString wrong = QStringLiteral("Wr0ngSecret4711");
        const Answer a =
            fetch(m_server.baseUrl(), "POST", "/login_process.asp", {}, signInForm(QStringLiteral("Admin"), wrong));
        QCOMPARE(a.status, 401);
        QVERIFY(a.setCookie.isEmpty());
        QVERIFY(a.body.contains("密码错误！"));
        QVERIFY(!a.body.contains(wrong.toUtf8()));
        // QTRY_VERIFY polls, so the log line may arrive after the answer did.
        QTRY_VERIFY(m_server.log().contains(QStringLiteral("portal sign-in refused (wrong account or password) for "
                                                           "account Admin")));
        QVERIFY(!m_server.log().contains(wrong));
    }

    void continueAddressStaysOnThePortal_data()
    {
        // Only relative portal paths survive: a bare name gains a leading slash, and full URLs,
        // protocol-relative ones, a CR LF inside, the sign-out page and empty input all fall back
        // to "/default.asp".
        QTest::addColumn<QString>("weburl");
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("start page") << "default.asp" << QByteArray("/default.asp");
        QTest::newRow("document page") << "/file.asp?PelmoraFileID=3,4" << QByteArray("/file.asp?PelmoraFileID=3,4");
        QTest::newRow("other site") << "http://example.com/default.asp" << QByteArray("/default.asp");
        QTest::newRow("protocol-relative") << "//example.com/x.asp" << QByteArray("/default.asp");
        QTest::newRow("header injection") << "default.asp\r\nSet-Cookie: a=b" << QByteArray("/default.asp");
        QTest::newRow("sign-out") << "logout.asp" << QByteArray("/default.asp");
        QTest::newRow("empty") << "" << QByteArray("/default.asp");
    }
    void continueAddressStaysOnThePortal()
    {
        QFETCH(QString, weburl);
        QFETCH(QByteArray, location);
        // Calls the static function directly; no server is involved.
        QCOMPARE(Portal::continueAddress(weburl), location);
    }

    void sessionExpiresAndSignOutEndsIt()
    {
        QByteArray cookie = signIn(QStringLiteral("Admin"), TestDb::adminPassword());
        QCOMPARE(fetch(m_server.baseUrl(), "GET", "/default.asp", cookie).status, 200);
        // Each page restarts the idle time (2 s here).
        QTest::qWait(1200);
        QCOMPARE(fetch(m_server.baseUrl(), "GET", "/default.asp", cookie).status, 200);
        QTest::qWait(1200);
        QCOMPARE(fetch(m_server.baseUrl(), "GET", "/default.asp", cookie).status, 200);
        // 2300 ms after the last page is past the 2 s idle time, so this fetch must be sent to the
        // sign-in page.
        QTest::qWait(2300);
        const Answer expired = fetch(m_server.baseUrl(), "GET", "/default.asp", cookie);
        QCOMPARE(expired.status, 303);
        QCOMPARE(expired.location, QByteArray("/login.asp"));

        cookie = signIn(QStringLiteral("Admin"), TestDb::adminPassword());
        // A new session is ended by posting to the sign-out page, which answers 303 with a
        // Max-Age=0 cookie; the old cookie, sent again, no longer works.
        const Answer out = fetch(m_server.baseUrl(), "POST", "/logout.asp", cookie);
        QCOMPARE(out.status, 303);
        QVERIFY(out.setCookie.contains("Max-Age=0"));
        QCOMPARE(fetch(m_server.baseUrl(), "GET", "/default.asp", cookie).status, 303);
    }

    void sessionEndsWithTheAccountsState_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("ends");
        // Each change has ZH=? as its last placeholder; the password row also needs a value for
        // Pwd=?.
        QTest::newRow("locked") << "UPDATE T_User SET IsUse=1 WHERE ZH=?" << true;
        QTest::newRow("password changed") << "UPDATE T_User SET Pwd=? WHERE ZH=?" << true;
        QTest::newRow("deleted") << "DELETE FROM T_User WHERE ZH=?" << true;
        QTest::newRow("department gone") << "UPDATE T_User SET Dept_ID=999 WHERE ZH=?" << true;
        // Changing only the display name must leave the session alive.
        QTest::newRow("display name changed") << "UPDATE T_User SET XM='新名字' WHERE ZH=?" << false;
    }
    void sessionEndsWithTheAccountsState()
    {
        QFETCH(QString, change);
        QFETCH(bool, ends);
        // The counter gives each row a fresh account, state1, state2 and so on, because accounts
        // stay in the database across rows and earlier rows lock or delete theirs.
        static int n = 0;
        const QString code = QStringLiteral("state%1").arg(++n);
        QVERIFY(addAccount(code, QStringLiteral("Secret7")));
        const QByteArray cookie = signIn(code, QStringLiteral("Secret7"));
        QVERIFY(!cookie.isEmpty());
        QCOMPARE(fetch(m_server.baseUrl(), "GET", "/default.asp", cookie).status, 200);

        // The code binds the last placeholder; for the password row the new hash is put in front,
        // so "UPDATE T_User SET Pwd=? WHERE ZH=?" gets {hash, "state2"}.
        QVariantList values{code};
        if (change.contains(QLatin1String("Pwd=?")))
            values.prepend(PasswordHash::hash(QStringLiteral("Other7")));
        QVERIFY2(m_t.db().run(change, values), qPrintable(m_t.db().lastError()));
        const Answer page = fetch(m_server.baseUrl(), "GET", "/default.asp", cookie);
        QCOMPARE(page.status, ends ? 303 : 200);
        if (ends) {
            QCOMPARE(page.location, QByteArray("/login.asp"));
            // Polled, since the log line may come after the redirect.
            QTRY_VERIFY(m_server.log().contains(QStringLiteral("portal session of account %1 ended").arg(code)));
            // The session is gone for every page, not just the one that found the change.
            const Answer later =
                fetch(m_server.baseUrl(), "GET", QStringLiteral("/file.asp?PelmoraFileID=%1").arg(m_doc1), cookie);
            QCOMPARE(later.status, 303);
        }
    }

    void busySessionEndsAfterItsLifetime()
    {
        ServerProcess server;
        QString error;
        // Its own server with a 60 s idle timeout and a 4 s lifetime, so only the lifetime can end
        // the session within this test.
        QVERIFY2(startServer(server, 60, 4, &error), qPrintable(error));
        const Answer in = fetch(server.baseUrl(), "POST", "/login_process.asp", {},
                                signInForm(QStringLiteral("Admin"), TestDb::adminPassword()));
        QCOMPARE(in.status, 303);
        // The cookie lasts no longer than the session may.
        QVERIFY2(in.setCookie.contains("; Max-Age=4;") || in.setCookie.contains("; Max-Age=3;"),
                 in.setCookie.constData());
        const QByteArray cookie = sessionCookie(in.setCookie);
        QElapsedTimer since;
        since.start();
        QCOMPARE(fetch(server.baseUrl(), "GET", "/default.asp", cookie).status, 200);
        // A page every 700 ms keeps the session busy for 4.5 s, far from the idle timeout, so the
        // final redirect can only come from the 4 s lifetime.
        while (since.elapsed() < 4500) {
            QTest::qWait(700);
            fetch(server.baseUrl(), "GET", "/default.asp", cookie);
        }
        QCOMPARE(fetch(server.baseUrl(), "GET", "/default.asp", cookie).status, 303);
    }

    // A ninth sign-in of one account ends that account's oldest session, and no other account's.
    void sessionsPerAccountAreBounded()
    {
        // Its own server, so nine Admin sign-ins do not end sessions of Admin that other slots
        // hold on the shared server.
        ServerProcess server;
        QString error;
        QVERIFY2(startServer(server, 600, 3600, &error), qPrintable(error));
        const QByteArray other = signIn(server, QStringLiteral("张三"), QStringLiteral("Zhang3"));
        QList<QByteArray> mine;
        for (int i = 0; i < 9; ++i)
            mine << signIn(server, QStringLiteral("Admin"), TestDb::adminPassword());
        // The first cookie is the oldest and alone is ended; cookies two to nine stay valid, as
        // does the other account's session.
        QCOMPARE(fetch(server.baseUrl(), "GET", "/default.asp", mine.first()).status, 303);
        for (int i = 1; i < mine.size(); ++i)
            QCOMPARE(fetch(server.baseUrl(), "GET", "/default.asp", mine.at(i)).status, 200);
        QCOMPARE(fetch(server.baseUrl(), "GET", "/default.asp", other).status, 200);
    }

    void crossSiteSignInIsRefused_data()
    {
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<QByteArray>("referer");
        QTest::addColumn<bool>("clientHeader");
        QTest::addColumn<int>("status");
        // The server's own origin, its base URL, used as Origin and as the start of a Referer.
        const QByteArray self = m_server.baseUrl().toLatin1();
        QTest::newRow("origin elsewhere") << QByteArray("http://evil.example") << QByteArray() << false << 403;
        QTest::newRow("origin here") << self << QByteArray() << false << 303;
        // The port alone differs, and a Referer from here does not rescue it: a present Origin
        // decides.
        QTest::newRow("same host, other port")
            << QByteArray("http://127.0.0.1:1") << self + "/login.asp" << false << 403;
        QTest::newRow("other scheme") << QByteArray(self).replace("http:", "https:") << QByteArray() << false << 403;
        QTest::newRow("referer elsewhere") << QByteArray() << QByteArray("http://evil.example/x.html") << false << 403;
        QTest::newRow("referer here") << QByteArray() << self + "/login.asp" << false << 303;
        // An opaque "null" Origin is refused unless the client header comes with it, and even then
        // a Referer from elsewhere is refused.
        QTest::newRow("opaque origin") << QByteArray("null") << QByteArray() << false << 403;
        QTest::newRow("opaque origin, elsewhere")
            << QByteArray("null") << QByteArray("http://evil.example/") << true << 403;
        QTest::newRow("the client's own sign-in") << QByteArray("null") << QByteArray() << true << 303;
        // No Origin and no Referer, as from a client that is not a browser, is accepted.
        QTest::newRow("no browser") << QByteArray() << QByteArray() << false << 303;
    }
    void crossSiteSignInIsRefused()
    {
        QFETCH(QByteArray, origin);
        QFETCH(QByteArray, referer);
        QFETCH(bool, clientHeader);
        QFETCH(int, status);
        Headers headers;
        if (!origin.isEmpty())
            headers.append({"Origin", origin});
        if (!referer.isEmpty())
            headers.append({"Referer", referer});
        // The header name comes from PortalAddress; its value only has to be present.
        if (clientHeader)
            headers.append({QByteArray(PortalAddress::ClientSignInHeader), QByteArray("1")});
        const Answer a = fetch(m_server.baseUrl(), "POST", "/login_process.asp", {},
                               signInForm(QStringLiteral("Admin"), TestDb::adminPassword()),
                               "application/x-www-form-urlencoded", headers);
        QCOMPARE(a.status, status);
        QCOMPARE(a.setCookie.isEmpty(), status != 303);
        // A refusal must carry the page with the cross-site text, besides the status.
        if (status == 403)
            QVERIFY(a.body.contains("登录请求来自其他网站，已拒绝。"));
    }

    // A sign-in is answered after its check, off the event loop; a request sent behind it on the same connection
    // waits its turn and is answered after it, and the connection goes on serving.
    void pipelinedRequestsWaitForTheSignIn()
    {
        const QUrl url(m_server.baseUrl());
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(url.port()));
        QVERIFY(socket.waitForConnected(5000));
        const QByteArray form = signInForm(QStringLiteral("Admin"), TestDb::adminPassword());
        const QByteArray host = "Host: " + url.authority().toLatin1() + "\r\n";
        // Both requests go out in one write, the GET straight after the form body, so the server
        // has to end the first body by Content-Length to find the second request.
        socket.write(
            "POST /login_process.asp HTTP/1.1\r\n" + host +
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(form.size()) +
            "\r\n\r\n" + form + "GET /setup/server.asp HTTP/1.1\r\n" + host + "\r\n");
        QByteArray answers;
        QDeadlineTimer deadline(15000);
        // Reads until two status lines are in or 15 s pass.
        while (answers.count("HTTP/1.1 ") < 2 && !deadline.hasExpired()) {
            socket.waitForReadyRead(200);
            answers += socket.readAll();
        }
        QVERIFY2(answers.startsWith("HTTP/1.1 303 "), answers.left(200).constData());
        // Searching from 9 skips the first status line's own "HTTP/1.1 ".
        const qsizetype second = answers.indexOf("HTTP/1.1 ", 9);
        QVERIFY(second > 0);
        QVERIFY2(answers.mid(second).startsWith("HTTP/1.1 200 "), answers.mid(second, 200).constData());
        // Neither request asked to close, so the connection must still be open after both answers.
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    }

    // An unknown account, a wrong password and a locked account's password, right or wrong, get one answer: the
    // same status and page but for the account code shown back in the form.
    void refusalsLookAlike()
    {
        // A real account with a wrong password, an unknown account, and the locked account with
        // its right and then a wrong password.
        const QList<QPair<QString, QString>> attempts{
            {QStringLiteral("Admin"), QStringLiteral("Wr0ng7")},
            {QStringLiteral("nobody9"), QStringLiteral("Zhao7")},
            {QStringLiteral("zhao"), QStringLiteral("Zhao7")},
            {QStringLiteral("zhao"), QStringLiteral("Wr0ng7")},
        };
        QByteArray first;
        for (const auto& attempt : attempts) {
            const Answer a =
                fetch(m_server.baseUrl(), "POST", "/login_process.asp", {}, signInForm(attempt.first, attempt.second));
            QCOMPARE(a.status, 401);
            QVERIFY(a.setCookie.isEmpty());
            QVERIFY(a.body.contains("密码错误！"));
            // Replacing the echoed account code with "@" removes the one allowed difference, after
            // which every body must equal the first.
            const QByteArray body = QByteArray(a.body).replace(attempt.first.toUtf8(), "@");
            if (first.isEmpty())
                first = body;
            QCOMPARE(body, first);
        }
        // The locked account's attempt with its right password is still recorded.
        QTRY_COMPARE(m_t.db()
                         .scalar(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent=?"),
                                 {QStringLiteral("[zhao]登录，帐户已锁定，不允许登录。")})
                         .toInt(),
                     1);
        QVERIFY(m_server.log().contains(QStringLiteral("portal sign-in refused (account locked) for account zhao")));
    }

    // Failures from one address space its later attempts ever more; the owner at another address signs in at
    // once, and the right password from the guessing address still gets in after its delay.
    void repeatedFailuresSlowDown()
    {
        ServerProcess server;
        QString error;
        // Its own server, so the delays these failures cause do not slow down the other slots.
        QVERIFY2(startServer(server, 600, 3600, &error), qPrintable(error));
        // Seven failures: even with a check of nearly two seconds on a busy machine, the last two wait.
        for (int i = 0; i < 7; ++i) {
            const Answer a = fetch(server.baseUrl(), "POST", "/login_process.asp", {},
                                   signInForm(QStringLiteral("Admin"), QStringLiteral("Guess%1").arg(i)));
            QCOMPARE(a.status, 401);
        }
        const QList<int> delays = loggedDelays(server.log(), QStringLiteral("Admin"));
        QVERIFY2(delays.size() >= 2, qPrintable(server.log()));
        // Each logged delay must be strictly longer than the one before.
        for (int i = 1; i < delays.size(); ++i)
            QVERIFY2(delays.at(i) > delays.at(i - 1), qPrintable(server.log()));

        const Answer owner = signInFrom(server.baseUrl(), QHostAddress(QStringLiteral("127.0.0.2")),
                                        signInForm(QStringLiteral("Admin"), TestDb::adminPassword()));
        QCOMPARE(owner.status, 303);
        QVERIFY(owner.setCookie.startsWith("PelmoraSession="));
        QCOMPARE(loggedDelays(server.log(), QStringLiteral("Admin")).size(), delays.size());

        // After 3 s the right password from the failing address still gets in, logging exactly one
        // more delay.
        QTest::qWait(3000);
        const Answer late = fetch(server.baseUrl(), "POST", "/login_process.asp", {},
                                  signInForm(QStringLiteral("Admin"), TestDb::adminPassword()));
        QCOMPARE(late.status, 303);
        QCOMPARE(loggedDelays(server.log(), QStringLiteral("Admin")).size(), delays.size() + 1);
    }
};

PELMORA_TEST_MAIN(TestPortal)
#include "TestPortal.moc"
