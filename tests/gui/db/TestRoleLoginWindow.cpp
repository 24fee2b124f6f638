/*
 * Runs the login window against a PostgreSQL database that PerUserFixture has converted to
 * per-user mode, where a successful sign-in opens m_client as the account's own role. initTestCase
 * converts the database, adds three accounts, starts a server process on it and writes the
 * server's base URL into the ini file. init resets the session and closes m_client, so each data
 * row starts signed out. Each row then expects one of two outcomes. A success emits a signed-in
 * signal, opens a connection under the account's role and adds one login log line; a refusal shows
 * an error prompt and leaves the connection closed.
 */
#include "PerUserFixture.h"
#include "ScriptedPrompt.h"
#include "ServerProcess.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/IniFile.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "data/Db.h"
#include "gui/main/frmLogin.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The login window on a database in per-user mode: the page names no account, each desk connects as its own role.
class TestRoleLoginWindow : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Built from m_t, which is declared before it and so constructed first; both work on the same
    // database.
    PerUserFixture m_fixture{m_t};
    ServerProcess m_server;
    Db m_client; // the connection the sign-in opens

    // Counts log rows with exactly this text; a before-and-after difference shows whether the
    // sign-in wrote one.
    int logLines(const QString& text)
    {
        return m_t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent=?"), {text}).toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        if (!TestDb::isPostgres())
            QSKIP("per-user mode exists on PostgreSQL only");
        QString error;
        QVERIFY2(m_fixture.convert(&error), qPrintable(error));
        QVERIFY2(m_fixture.addAccount(QStringLiteral("lin"), QStringLiteral("Pw1"), false, true, &error),
                 qPrintable(error));
        QVERIFY2(m_fixture.addAccount(QStringLiteral("left"), QStringLiteral("Pw1"), true, true, &error),
                 qPrintable(error));
        QVERIFY2(m_fixture.addAccount(QStringLiteral("newcomer"), QStringLiteral("Pw3"), false, false, &error),
                 qPrintable(error));
        QVERIFY2(m_server.startOn(m_t.url(), &error), qPrintable(error));
        QVERIFY(
            WriteToINI(QStringLiteral("web"), QStringLiteral("webserver"), m_server.baseUrl(), ProfileDirs::iniPath()));
        // The session uses m_client, the connection the sign-in opens, while log lines are still
        // counted through m_t's own connection.
        Session::instance().setDb(&m_client);
    }
    void cleanupTestCase() { Session::instance().setDb(nullptr); }
    void init()
    {
        Session::instance().reset();
        // Closing here keeps a connection opened by one row from passing the next row's checks.
        m_client.close();
    }

    void signIn_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("right") << "lin"
                               << "Pw1" << QString();
        QTest::newRow("wrong password") << "lin"
                                        << "Pw2"
                                        << "密码错误！";
        // An unknown account must get the same message as a wrong password.
        QTest::newRow("unknown account") << "nobody"
                                         << "Pw1"
                                         << "密码错误！";
        QTest::newRow("locked") << "left"
                                << "Pw1"
                                << "对不起，此帐户已被锁定！请与系统管理员联系。";
        QTest::newRow("first sign-in") << "newcomer"
                                       << "Pw3" << QString();
        // The same account a second time: rows run in order without a database reset, so this one
        // follows the first sign-in.
        QTest::newRow("after the first") << "newcomer"
                                         << "Pw3" << QString();
    }
    void signIn()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, message);
        ScriptedPrompt prompt;
        frmLogin w;
        w.show();
        QSignalSpy signedIn(&w, &frmLogin::signedIn);
        w.findChild<QLineEdit*>(QStringLiteral("User"))->setText(account);
        w.findChild<QLineEdit*>(QStringLiteral("Pwd"))->setText(password);
        // Counted before the click, so the success branch can require exactly one new line.
        const int before = logLines(QStringLiteral("[%1]登录系统").arg(account));
        w.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        if (message.isEmpty()) {
            // Prompts other than errors are allowed on success; only an error icon as the last
            // prompt fails the row.
            QVERIFY2(prompt.shown.isEmpty() || prompt.lastIcon() != Prompt::Icon::Error, qPrintable(prompt.lastText()));
            QCOMPARE(signedIn.count(), 1);
            QCOMPARE(Session::instance().user.usercode, account);
            // In this mode the session carries no data password.
            QCOMPARE(Session::instance().server.DataPwd, QString());
            // session_user on the opened connection must be the role the fixture made for this
            // account.
            QCOMPARE(m_client.scalar(QStringLiteral("SELECT session_user")).toString(), m_fixture.role(account));
            QCOMPARE(logLines(QStringLiteral("[%1]登录系统").arg(account)), before + 1);
        } else {
            QCOMPARE(signedIn.count(), 0);
            QCOMPARE(prompt.lastText(), message);
            QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
            // A refusal must leave the window not busy and no connection open.
            QVERIFY(!w.isBusy());
            QVERIFY(!m_client.isOpen());
        }
    }
};

PELMORA_TEST_MAIN(TestRoleLoginWindow)
#include "TestRoleLoginWindow.moc"
