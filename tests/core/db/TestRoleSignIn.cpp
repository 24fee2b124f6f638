/*
 * Tests signing in as a per-account PostgreSQL role: role naming, the activation page's HTTP
 * endpoint, RoleSignIn's password and lock handling, reconnection, and how the config page keeps
 * the service password back. initTestCase converts the test database with PerUserFixture once and
 * adds six accounts with set passwords, lock and activation states; the PostgreSQL-only tests rely
 * on those accounts and on m_site. Tests compare what the client sees with what the service
 * connection m_t reads from pg_authid, pg_stat_activity and the app tables. Tests that need the
 * activation page start a ServerProcess on the test database, and activationAnswers shares one
 * across its rows.
 */
#include "PerUserFixture.h"
#include "ServerProcess.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/AccountActivation.h"
#include "app/ActivationRequest.h"
#include "app/Cipher.h"
#include "app/RoleSignIn.h"
#include "app/ServerConfig.h"
#include "app/ServerConfigFetch.h"
#include "app/ServerSettings.h"
#include "app/SignIn.h"
#include "data/AccountRole.h"
#include "data/PgLogin.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>

namespace {

// status stays 0 when no HTTP status comes back, for example when the connection fails.
struct Answer
{
    int status = 0;
    QByteArray body;
};

// Posts the form-encoded account and password to the page's /setup/activate and blocks in a local
// event loop until the reply finishes.
Answer postActivation(const QString& base, const QString& account, const QString& password)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(base + QStringLiteral("/setup/activate")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // A 20-second transfer timeout makes the reply finish even when the server never answers, so
    // the loop below cannot wait forever.
    request.setTransferTimeout(20000);
    QNetworkReply* reply = nam.post(request, QByteArrayLiteral("account=") + QUrl::toPercentEncoding(account) +
                                                 QByteArrayLiteral("&password=") + QUrl::toPercentEncoding(password));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body is trimmed so tests can compare it with the bare words "ok" or "no".
    a.body = reply->readAll().trimmed();
    reply->deleteLater();
    return a;
}

// Network settings for fetching the config page: the default cipher key and a 20-second timeout.
NetSettings quick()
{
    NetSettings s;
    s.cipherKey = DefaultCipherKey();
    s.timeoutMs = 20000;
    return s;
}

} // namespace

// Signing in as one's own PostgreSQL role, on a test database converted by hand (PerUserFixture).
class TestRoleSignIn : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // The fixture works on m_t's database and is declared after it, so m_t is constructed first.
    PerUserFixture m_fixture{m_t};
    QString m_site;
    // Left unstarted until activationAnswers needs it; an empty baseUrl() means not yet started.
    ServerProcess m_server; // the activation page's, started by its first test

    QString role(const QString& account) const { return m_fixture.role(account); }

    // Runs a statement on the service connection and logs the database error when it fails.
    bool sql(const QString& statement, const QVariantList& params = {})
    {
        const bool ok = m_t.db().run(statement, params);
        if (!ok)
            qWarning("%s: %s", qPrintable(statement), qPrintable(m_t.db().lastError()));
        return ok;
    }

    // WebServer is empty by default; firstSignInActivatesTheRole sets it to a running page so
    // sign-in can reach the activation endpoint.
    ServerConfig perUserConfig(const QString& webServer = QString()) const
    {
        ServerConfig c = ServerConfig::fromDbUrl(m_t.url(), 1).perUserPage(m_site);
        c.WebServer = webServer;
        return c;
    }

    // Reads one value as the service account, which can see pg_authid and pg_stat_activity, and
    // logs the error on failure.
    QVariant asService(const QString& statement, const QVariantList& params = {})
    {
        bool ok = false;
        const QVariant v = m_t.db().scalar(statement, params, &ok);
        if (!ok)
            qWarning("%s: %s", qPrintable(statement), qPrintable(m_t.db().lastError()));
        return v;
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        // On other databases the conversion is skipped, m_site stays empty, and each PostgreSQL
        // test skips itself.
        if (!TestDb::isPostgres())
            return;
        QString error;
        QVERIFY2(m_fixture.convert(&error), qPrintable(error));
        m_site = m_fixture.site();
        QVERIFY(ServerConfig::isSite(m_site));
        // "lockedfresh" is both locked and not yet activated; "fresh" and "fresh2" are activated
        // by separate tests so neither depends on the other.
        const struct
        {
            const char* code;
            const char* password;
            bool locked;
            bool activated;
        } accounts[] = {{"lin", "Secret7", false, true},    {"张三", "Zhang3", false, true},
                        {"shut", "Locked9", true, true},    {"fresh", "Fresh1", false, false},
                        {"fresh2", "Fresh2", false, false}, {"lockedfresh", "Fresh3", true, false}};
        for (const auto& a : accounts)
            QVERIFY2(m_fixture.addAccount(QString::fromUtf8(a.code), QString::fromUtf8(a.password), a.locked,
                                          a.activated, &error),
                     qPrintable(error));
    }

    // With site "0a1b2c3d" and account "Admin", the name is "pm_0a1b2c3d_" followed by the first
    // 16 hex digits of SHA-256 of "admin".
    void roleNamesAreFixedLengthDigests()
    {
        QCOMPARE(
            AccountRole::roleName(QStringLiteral("0a1b2c3d"), QStringLiteral("Admin")),
            QStringLiteral("pm_0a1b2c3d_") +
                QString::fromLatin1(QCryptographicHash::hash("admin", QCryptographicHash::Sha256).toHex().left(16)));
        // The account is lower-cased before hashing, so letter case gives the same role.
        QCOMPARE(AccountRole::roleName(QStringLiteral("0a1b2c3d"), QStringLiteral("ADMIN")),
                 AccountRole::roleName(QStringLiteral("0a1b2c3d"), QStringLiteral("admin")));
        // 3 + 8 + 1 + 16 = 28 characters: "pm_", the site, "_" and 16 hex digits, whatever the
        // account's length or script.
        QCOMPARE(AccountRole::roleName(QStringLiteral("0a1b2c3d"), QStringLiteral("张三")).size(), 3 + 8 + 1 + 16);
    }

    void activationGoesOnlyOverTlsOrToThisMachine_data()
    {
        QTest::addColumn<QString>("webServer");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://office.example:8443" << true;
        QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080" << true;
        QTest::newRow("http to localhost") << "localhost:8080" << true;
        QTest::newRow("http to ::1") << "http://[::1]:8080" << true;
        QTest::newRow("http to another machine") << "http://10.1.2.3:8080" << false;
        QTest::newRow("http to a name") << "http://office.example" << false;
        QTest::newRow("other scheme") << "ftp://127.0.0.1" << false;
    }
    void activationGoesOnlyOverTlsOrToThisMachine()
    {
        QFETCH(QString, webServer);
        QFETCH(bool, allowed);
        QCOMPARE(ActivationRequest::allowed(ActivationRequest::url(webServer)), allowed);
    }

    void signInAsRole_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("usercode");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("activations");
        const QString wrong = QStringLiteral("密码错误！");
        const QString locked = QStringLiteral("对不起，此帐户已被锁定！请与系统管理员联系。");
        QTest::newRow("right") << "lin"
                               << "Secret7" << QString() << "lin" << true << 0;
        // The account is trimmed and lower-cased before lookup.
        QTest::newRow("other letter case and blanks") << " LIN "
                                                      << "Secret7" << QString() << "lin" << true << 0;
        // Non-alphanumeric characters are removed from the password, so "Sec-ret 7!" becomes
        // "Secret7".
        QTest::newRow("punctuation is dropped from the password") << "lin"
                                                                  << "Sec-ret 7!" << QString() << "lin" << true << 0;
        QTest::newRow("Chinese account") << "张三"
                                         << "Zhang3" << QString() << "张三" << true << 0;
        // Letter case in the password counts: "secret7" is wrong.
        QTest::newRow("wrong password") << "lin"
                                        << "secret7" << wrong << QString() << false << 1;
        // An unknown account gets the same message as a wrong password and is also offered
        // activation.
        QTest::newRow("unknown account") << "nobody"
                                         << "Secret7" << wrong << QString() << false << 1;
        // A locked account with the right password has its password accepted but is still refused
        // with the lock message, and no activation is offered.
        QTest::newRow("locked, right password") << "shut"
                                                << "Locked9" << locked << QString() << true << 0;
        QTest::newRow("locked, wrong password") << "shut"
                                                << "Locked8" << wrong << QString() << false << 1;
        // "!!" loses every character, so the password counts as empty and is refused before any
        // check.
        QTest::newRow("empty password") << "lin"
                                        << "!!" << QStringLiteral("帐号与密码不能为空！") << QString() << false << 0;
    }
    void signInAsRole()
    {
        if (!TestDb::isPostgres())
            QSKIP("per-user mode exists on PostgreSQL only");
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, usercode);
        QFETCH(bool, accepted);
        QFETCH(int, activations);

        Db db;
        CurrentUser user;
        // Starting from the opposite of the expected value shows the sign-in really sets it.
        bool passwordAccepted = !accepted;
        int asked = 0;
        // The callback counts how often sign-in offers activation after a refused password and
        // always declines by returning false.
        const Outcome o = RoleSignIn::signIn(db, perUserConfig(), account, password, &user, &passwordAccepted,
                                             [&asked](const QString&, const QString&) {
                                                 ++asked;
                                                 return false;
                                             });
        QCOMPARE(o.message, message);
        QCOMPARE(o.ok(), message.isEmpty());
        QCOMPARE(passwordAccepted, accepted);
        QCOMPARE(asked, activations);
        QCOMPARE(user.usercode, usercode);
        // The connection is left open only after a successful sign-in.
        QCOMPARE(db.isOpen(), message.isEmpty());
        if (!o.ok())
            return;
        QCOMPARE(user.pwd, QString(password).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]"))));
        QCOMPARE(user.xm, QStringLiteral("用户") + usercode);
        QCOMPARE(user.bmmc, QStringLiteral("总公司"));
        // The session runs as the account's own role, not as the service account.
        QCOMPARE(db.scalar(QStringLiteral("SELECT session_user")).toString(), role(usercode));
        // The desk cannot read the stored hashes: the sign-in did without them.
        QVERIFY(!db.exec(QStringLiteral("SELECT Pwd FROM T_User")).isActive());
    }

    void lostConnectionComesBackAsTheRole()
    {
        if (!TestDb::isPostgres())
            QSKIP("per-user mode exists on PostgreSQL only");
        Db db;
        CurrentUser user;
        QVERIFY(RoleSignIn::signIn(db, perUserConfig(), QStringLiteral("lin"), QStringLiteral("Secret7"), &user,
                                   nullptr, nullptr)
                    .ok());
        // Run as the service account; at least one terminated backend proves the role had a live
        // session.
        QVERIFY(asService(QStringLiteral("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                                         "usename=?"),
                          {role(QStringLiteral("lin"))})
                    .toInt() >= 1);
        // Waits until the killed sessions have gone before testing reconnection.
        QTRY_VERIFY(asService(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE usename=?"),
                              {role(QStringLiteral("lin"))})
                        .toInt() == 0);
        // The statement that meets the loss may fail with it; the next one runs on a connection opened afresh.
        db.scalar(QStringLiteral("SELECT 1"));
        bool ok = false;
        // The second statement must succeed and still run as lin's role, so the connection was
        // reopened with the role's credentials.
        const QString now = db.scalar(QStringLiteral("SELECT session_user"), {}, &ok).toString();
        QVERIFY2(ok, qPrintable(db.lastError()));
        QCOMPARE(now, role(QStringLiteral("lin")));
    }

    void refusalsAreToldBySqlState()
    {
        if (!TestDb::isPostgres())
            QSKIP("per-user mode exists on PostgreSQL only");
        DbUrl url = m_t.url();
        url.user = role(QStringLiteral("lin"));
        url.password = QStringLiteral("Secret7");
        // Probes a direct PostgreSQL login and sorts the refusal by its kind.
        QCOMPARE(PgLogin::probe(url), PgLogin::Refusal::None);
        url.password = QStringLiteral("Secret8");
        QCOMPARE(PgLogin::probe(url), PgLogin::Refusal::Password);
        url.user = role(QStringLiteral("nobody"));
        // A role that does not exist gives the same Password refusal as a wrong password.
        QCOMPARE(PgLogin::probe(url), PgLogin::Refusal::Password);
        url.user = role(QStringLiteral("shut"));
        url.password = QStringLiteral("Locked9");
        // shut was added as locked, so the login is refused as NoLogin even with the right
        // password.
        QCOMPARE(PgLogin::probe(url), PgLogin::Refusal::NoLogin);
        url.dbName = QStringLiteral("no_such_database_here");
        url.user = role(QStringLiteral("lin"));
        url.password = QStringLiteral("Secret7");
        QCOMPARE(PgLogin::probe(url), PgLogin::Refusal::Other);
        // Names under .invalid never resolve, so the host cannot be reached.
        url.host = QStringLiteral("no-such-host.invalid");
        QCOMPARE(PgLogin::probe(url), PgLogin::Refusal::Unreachable);
    }

    void pageNamesTheSiteAndNoPassword()
    {
        if (!TestDb::isPostgres())
            QSKIP("per-user mode exists on PostgreSQL only");
        // The service account's password must never reach the page in per-user mode (trust ignores it here).
        DbUrl service = m_t.url();
        // Set only to detect leaks: if this text shows up on the page, the service password
        // reached it.
        service.password = QStringLiteral("ServicePw9");
        ServerProcess server;
        QString error;
        QVERIFY2(server.startOn(service, &error), qPrintable(error));
        QStringList fields;
        QCOMPARE(FetchServerConfig(server.baseUrl(), quick(), &fields, &error), FetchStatus::Ok);
        // The page gives nine fields; index 3 is the user, shown as "@pm_" plus the site, index 4
        // the password, left empty, and index 6 the database name.
        QCOMPARE(fields.size(), 9);
        QCOMPARE(fields.at(3), QStringLiteral("@pm_") + m_site);
        QCOMPARE(fields.at(4), QString());
        QVERIFY(!fields.join(QString()).contains(QLatin1String("ServicePw9")));
        QCOMPARE(fields.at(6), m_t.url().dbName);

        // A client of the old kind takes the fields as an account and finds no credential in them.
        ServerConfig config;
        // Read as ordinary account fields, the page gives a URL with no password, so the
        // connection cannot open.
        QVERIFY(ServerConfig::fromFields(fields, server.baseUrl(), &config, &error));
        QVERIFY(config.isPerUser());
        QCOMPARE(config.perUserSite(), m_site);
        DbUrl url;
        QVERIFY(config.toDbUrl(&url, &error));
        QVERIFY(url.password.isEmpty());
        Db old;
        QVERIFY(!old.open(url, &error));

        // Converted back: the page names the service account again.
        QVERIFY(sql(QStringLiteral("UPDATE T_PelmoraSite SET Value='shared' WHERE Name='mode'")));
        QTRY_VERIFY_WITH_TIMEOUT(FetchServerConfig(server.baseUrl(), quick(), &fields, &error) == FetchStatus::Ok &&
                                     fields.at(4) == QLatin1String("ServicePw9"),
                                 10000);
        QCOMPARE(fields.at(3), m_t.url().user);

        // Site rows that name no valid site: neither account is handed out.
        QVERIFY(sql(QStringLiteral("UPDATE T_PelmoraSite SET Value='per-user' WHERE Name='mode'")));
        // In per-user mode a site value that is not a valid site makes the page answer Invalid
        // instead of naming any account.
        QVERIFY(sql(QStringLiteral("UPDATE T_PelmoraSite SET Value='XYZ' WHERE Name='site'")));
        QTRY_COMPARE_WITH_TIMEOUT(FetchServerConfig(server.baseUrl(), quick(), &fields, &error), FetchStatus::Invalid,
                                  10000);
        // Restores the real site and waits until the page names it again, so later tests see a
        // valid site.
        QVERIFY(sql(QStringLiteral("UPDATE T_PelmoraSite SET Value=? WHERE Name='site'"), {m_site}));
        QTRY_VERIFY_WITH_TIMEOUT(FetchServerConfig(server.baseUrl(), quick(), &fields, &error) == FetchStatus::Ok &&
                                     fields.at(3) == QStringLiteral("@pm_") + m_site,
                                 10000);
    }

    // Rows run in order and share one server and database, so "only once" repeats "right" and must
    // come after it.
    void activationAnswers_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("unknown account") << "nobody"
                                         << "Fresh1" << QByteArray("no");
        QTest::newRow("wrong password") << "fresh"
                                        << "Fresh9" << QByteArray("no");
        QTest::newRow("locked") << "lockedfresh"
                                << "Fresh3" << QByteArray("no");
        QTest::newRow("already activated") << "lin"
                                           << "Secret7" << QByteArray("no");
        QTest::newRow("right") << "fresh"
                               << "Fresh1" << QByteArray("ok");
        QTest::newRow("only once") << "fresh"
                                   << "Fresh1" << QByteArray("no");
    }
    void activationAnswers()
    {
        if (!TestDb::isPostgres())
            QSKIP("per-user mode exists on PostgreSQL only");
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QByteArray, answer);
        // Started on the first row only and reused by the rest.
        if (m_server.baseUrl().isEmpty()) {
            QString error;
            QVERIFY2(m_server.startOn(m_t.url(), &error), qPrintable(error));
        }
        ServerProcess* server = &m_server;
        const QString name = role(account);
        // coalesce turns a null password into '-', so the joined text also catches a password
        // being set where none was.
        const QVariant before =
            asService(QStringLiteral("SELECT rolcanlogin::text || coalesce(rolpassword,'-') FROM pg_authid WHERE "
                                     "rolname=?"),
                      {name});
        const Answer a = postActivation(server->baseUrl(), account, password);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, answer);
        const QVariant after =
            asService(QStringLiteral("SELECT rolcanlogin::text || coalesce(rolpassword,'-') FROM pg_authid WHERE "
                                     "rolname=?"),
                      {name});
        // A successful activation changes the role's login flag or password, marks T_AccountRole
        // as activated, and writes a log line naming the account.
        if (answer == "ok") {
            QVERIFY(before != after);
            QCOMPARE(asService(QStringLiteral("SELECT Activated FROM T_AccountRole WHERE RoleName=?"), {name}).toInt(),
                     1);
            QTRY_VERIFY(server->log().contains(QStringLiteral("activate account ") + account));
        } else {
            QCOMPARE(after, before);
        }
        // Whatever the answer, the submitted password never appears in the server's log.
        QVERIFY(!server->log().contains(password));
    }

    void firstSignInActivatesTheRole()
    {
        if (!TestDb::isPostgres())
            QSKIP("per-user mode exists on PostgreSQL only");
        ServerProcess server;
        QString error;
        QVERIFY2(server.startOn(m_t.url(), &error), qPrintable(error));
        const QString name = role(QStringLiteral("fresh2"));

        // A wrong password changes nothing.
        Db db;
        CurrentUser user;
        // A wrong password leaves fresh2's role without login and without a password.
        Outcome o = RoleSignIn::connectAndCheck(db, perUserConfig(server.baseUrl()), QStringLiteral("fresh2"),
                                                QStringLiteral("Fresh9"), &user, nullptr, quick());
        QCOMPARE(o.message, QStringLiteral("密码错误！"));
        QCOMPARE(asService(QStringLiteral("SELECT rolcanlogin FROM pg_authid WHERE rolname=?"), {name}).toBool(),
                 false);
        QVERIFY(
            asService(QStringLiteral("SELECT rolpassword IS NULL FROM pg_authid WHERE rolname=?"), {name}).toBool());

        // With the right password, sign-in activates the role through the page and then connects
        // as it.
        o = RoleSignIn::connectAndCheck(db, perUserConfig(server.baseUrl()), QStringLiteral("fresh2"),
                                        QStringLiteral("Fresh2"), &user, nullptr, quick());
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(user.usercode, QStringLiteral("fresh2"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT session_user")).toString(), name);

        // The next sign-in connects at once.
        server.stop();
        Db again;
        o = RoleSignIn::connectAndCheck(again, perUserConfig(server.baseUrl()), QStringLiteral("fresh2"),
                                        QStringLiteral("Fresh2"), &user, nullptr, quick());
        QVERIFY2(o.ok(), qPrintable(o.message));
    }

    void plainHttpFromAnotherMachineIsRefused()
    {
        if (!TestDb::isPostgres())
            QSKIP("per-user mode exists on PostgreSQL only");
        QHostAddress outside;
        // Takes the first IPv4 address that is not loopback, so requests reach the server over
        // plain HTTP from a non-local address.
        for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
                outside = a;
                break;
            }
        }
        if (outside.isNull())
            QSKIP("this machine has no address but the loopback one");
        ServerSettings settings;
        settings.database = m_t.url();
        // Port 0 is written to the settings, and the test reaches the server through baseUrl()
        // rather than a fixed port.
        settings.port = 0;
        settings.listen = outside.toString();
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(settings.toIniText(), &error), qPrintable(error));
        const Answer a = postActivation(server.baseUrl(), QStringLiteral("lockedfresh"), QStringLiteral("Fresh3"));
        // The request is refused with 403, and the server logs it with that status.
        QCOMPARE(a.status, 403);
        QVERIFY(server.log().contains(QLatin1String("POST /setup/activate 403")));
    }
};

PELMORA_TEST_MAIN(TestRoleSignIn)
#include "TestRoleSignIn.moc"
