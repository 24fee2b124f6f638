#include "FormFields.h"
#include "Portal.h"
#include "ServerProcess.h"
#include "ServerSettings.h"
#include "TestDb.h"
#include "TestEnv.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

namespace {

struct Answer
{
    int status = 0;
    QByteArray body;
    QByteArray location;
    QByteArray setCookie;
};

// One request without cookie jar or redirects, so that the test sees exactly what the server sent.
Answer fetch(const QString& base, const QByteArray& method, const QString& path, const QByteArray& cookie = {},
             const QByteArray& form = {}, const QByteArray& contentType = "application/x-www-form-urlencoded")
{
    QNetworkAccessManager nam;
    nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(QUrl(base + path));
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (!cookie.isEmpty())
        request.setRawHeader("Cookie", cookie);
    if (method == "POST")
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setTransferTimeout(10000);
    QNetworkReply* reply = nam.sendCustomRequest(request, method, form);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.location = reply->rawHeader("Location");
    a.setCookie = reply->rawHeader("Set-Cookie");
    reply->deleteLater();
    return a;
}

QByteArray signInForm(const QString& user, const QString& password, const QString& weburl = "default.asp")
{
    return FormFields::encode({{"usercode", user}, {"userpwd", password}, {"weburl", weburl}});
}

// "PelmoraSession=..." from a Set-Cookie header.
QByteArray sessionCookie(const QByteArray& setCookie)
{
    return setCookie.split(';').first().trimmed();
}

} // namespace

class TestPortal : public QObject
{
    Q_OBJECT

    TestDb m_t;
    ServerProcess m_server;
    qint64 m_doc1 = 0;
    qint64 m_doc2 = 0;
    qint64 m_sharedDoc = 0;
    qint64 m_foreignDoc = 0;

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

    QByteArray signIn(const QString& user, const QString& password)
    {
        const Answer a = fetch(m_server.baseUrl(), "POST", "/login_process.asp", {}, signInForm(user, password));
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
        m_doc2 = addDocument(QStringLiteral("年度报告"), QStringLiteral("Admin"), "2024-03-02T10:00:00");
        m_sharedDoc = addDocument(QStringLiteral("共享制度"), QStringLiteral("system"), "2024-03-03T10:00:00");
        m_foreignDoc = addDocument(QStringLiteral("他人机密"), QStringLiteral("system"), "2024-03-04T10:00:00");
        QVERIFY(m_doc1 > 0 && m_doc2 > 0 && m_sharedDoc > 0 && m_foreignDoc > 0);
        QVERIFY(db.run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,?,1)"),
                       {m_sharedDoc, QStringLiteral("Admin")}));
        QVERIFY(db.run(QStringLiteral("INSERT INTO T_MessageBox(UserCode,MessageInfo,MessageType,Is_Run,FileID) "
                                      "VALUES(?,?,1,0,?)"),
                       {QStringLiteral("Admin"), QStringLiteral("请查阅<script>共享制度"), m_sharedDoc}));
        QVERIFY(db.run(
            QStringLiteral("INSERT INTO T_MessageBox(UserCode,MessageInfo,MessageType,Is_Run,Run_Time) "
                           "VALUES(?,?,3,1,?)"),
            {QStringLiteral("Admin"), QStringLiteral("明年才到的提醒"), QDateTime::currentDateTime().addYears(1)}));
        QVERIFY(db.run(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID) VALUES(?,?,?,1)"),
                       {QStringLiteral("张三"), QStringLiteral("张三"), QStringLiteral("Zhang3")}));

        ServerSettings settings;
        settings.database = m_t.url();
        settings.port = 0;
        settings.sessionTimeout = 2;
        QString error;
        QVERIFY2(m_server.start(settings.toIniText(), &error), qPrintable(error));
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
        QTest::newRow("made-up session") << QByteArray("GET") << "/default.asp"
                                         << QByteArray("PelmoraSession=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
        QTest::newRow("empty session") << QByteArray("GET") << link << QByteArray("PelmoraSession=");
        QTest::newRow("head") << QByteArray("HEAD") << "/default.asp" << QByteArray();
    }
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
        QCOMPARE(get.status, 405);
        QVERIFY(get.setCookie.isEmpty());
    }

    void startPageShowsTheAccountsDocumentsAndMessages()
    {
        const Answer in = fetch(m_server.baseUrl(), "POST", "/login_process.asp", {},
                                signInForm(QStringLiteral("admin"), TestDb::adminPassword()));
        QCOMPARE(in.status, 303);
        QCOMPARE(in.location, QByteArray("/default.asp"));
        QVERIFY(in.setCookie.startsWith("PelmoraSession="));
        QVERIFY(in.setCookie.contains("; HttpOnly"));
        QVERIFY(in.setCookie.contains("; SameSite=Lax"));
        QVERIFY(in.setCookie.contains("; Max-Age=2"));

        const Answer a = fetch(m_server.baseUrl(), "GET", "/default.asp", sessionCookie(in.setCookie));
        QCOMPARE(a.status, 200);
        const QString html = QString::fromUtf8(a.body);
        QVERIFY(html.contains(QStringLiteral("年度报告.docx")));
        QVERIFY2(html.contains(QStringLiteral("方案&lt;b&gt;&amp;&quot;草稿&quot;.docx")), qPrintable(html));
        QVERIFY(!html.contains(QStringLiteral("<b>&")));
        QVERIFY(html.contains(QStringLiteral("PelmoraFileID=%1\"").arg(m_doc2)));
        // Both recent documents in one link, newest first.
        QVERIFY(html.contains(QStringLiteral("PelmoraFileID=%1,%2\"").arg(m_doc2).arg(m_doc1)));
        QVERIFY(html.contains(QStringLiteral("共享制度.docx")));
        QVERIFY(html.contains(QStringLiteral("可写")));
        QVERIFY(html.contains(QStringLiteral("请查阅&lt;script&gt;共享制度")));
        QVERIFY(!html.contains(QStringLiteral("明年才到的提醒")));
        QVERIFY(!html.contains(QStringLiteral("他人机密")));

        // The document page lists only what the account may see.
        const Answer file = fetch(m_server.baseUrl(), "GET",
                                  QStringLiteral("/file.asp?PelmoraFileID=%1,%2").arg(m_sharedDoc).arg(m_foreignDoc),
                                  sessionCookie(in.setCookie));
        QCOMPARE(file.status, 200);
        QVERIFY(file.body.contains("共享制度.docx"));
        QVERIFY(!file.body.contains("他人机密"));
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
        QTest::newRow("plus for blanks around the account")
            << QByteArray("usercode=+Admin+&userpwd=admin1&weburl=default.asp")
            << QByteArray("application/x-www-form-urlencoded") << 303;
        QTest::newRow("not UTF-8") << QByteArray("usercode=%D5%C5%C8%FD&userpwd=Zhang3")
                                   << QByteArray("application/x-www-form-urlencoded") << 400;
        QTest::newRow("not a form") << QByteArray("{\"usercode\":\"Admin\"}") << QByteArray("application/json") << 400;
        QTest::newRow("empty") << QByteArray() << QByteArray("application/x-www-form-urlencoded") << 401;
    }
    void formBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        const Answer a = fetch(m_server.baseUrl(), "POST", "/login_process.asp", {}, body, contentType);
        QCOMPARE(a.status, status);
        QCOMPARE(a.setCookie.isEmpty(), status != 303);
    }

    void wrongPasswordIsRefusedAndLoggedWithoutIt()
    {
        const QString wrong = QStringLiteral("Wr0ngSecret4711");
        const Answer a =
            fetch(m_server.baseUrl(), "POST", "/login_process.asp", {}, signInForm(QStringLiteral("Admin"), wrong));
        QCOMPARE(a.status, 401);
        QVERIFY(a.setCookie.isEmpty());
        QVERIFY(a.body.contains("密码错误！"));
        QVERIFY(!a.body.contains(wrong.toUtf8()));
        QTRY_VERIFY(m_server.log().contains(QStringLiteral("portal sign-in refused (wrong account or password) for "
                                                           "account Admin")));
        QVERIFY(!m_server.log().contains(wrong));
    }

    void continueAddressStaysOnThePortal_data()
    {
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
        QTest::qWait(2300);
        const Answer expired = fetch(m_server.baseUrl(), "GET", "/default.asp", cookie);
        QCOMPARE(expired.status, 303);
        QCOMPARE(expired.location, QByteArray("/login.asp"));

        cookie = signIn(QStringLiteral("Admin"), TestDb::adminPassword());
        const Answer out = fetch(m_server.baseUrl(), "POST", "/logout.asp", cookie);
        QCOMPARE(out.status, 303);
        QVERIFY(out.setCookie.contains("Max-Age=0"));
        QCOMPARE(fetch(m_server.baseUrl(), "GET", "/default.asp", cookie).status, 303);
    }
};

PELMORA_TEST_MAIN(TestPortal)
#include "TestPortal.moc"
