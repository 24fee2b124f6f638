/*
 * Runs SignInCheck::run against a server process started on the test database, once for each data
 * row, and checks five things: its return status, how many Admin sign-in lines it leaves in T_Log,
 * that it finishes within a minute, that the profile's remembered login user is untouched, and
 * that the Session holds no database afterwards. initTestCase starts the server and the working
 * directories once. init then resets the database, points the client at the server and resets the
 * Session before each row. The password reaches the check through a QTextStream over the row's
 * input text.
 */
#include "ServerProcess.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/IniFile.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "gui/main/SignInCheck.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTextStream>
#include <QtTest>

// `pelmora --sign-in-check`: the command-line sign-in through the sign-in window against a real server.
class TestSignInCheck : public QObject
{
    Q_OBJECT

    TestDb m_t;
    ServerProcess m_server;

    // Counts the T_Log lines a sign-in of Admin writes; returns -1 when the count query yields no
    // row, which fails the comparison with any expected count.
    qint64 signInLines()
    {
        QSqlQuery q =
            m_t.db().exec(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationUser=? AND OprationContent=?"),
                          {QStringLiteral("Admin"), QStringLiteral("[Admin]登录系统")});
        return q.next() ? q.value(0).toLongLong() : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QString error;
        // startOn fills error when the server cannot start, and that text becomes the failure
        // message.
        QVERIFY2(m_server.startOn(m_t.url(), &error), qPrintable(error));
        QVERIFY(ProfileDirs::ensureWorkingDirs());
    }
    void init()
    {
        // Each row starts from a reset database and a reset Session, so one row's sign-in line or
        // open connection does not carry into the next.
        QVERIFY(m_t.reset());
        QVERIFY(m_server.pointClientHere());
        Session::instance().reset();
    }

    void outcome_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("serverReachable");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("signIns");

        // Status 0 with one log line means signed in; 1 with none is a refusal or an unreachable
        // server; 2 is the missing password.
        QTest::newRow("right password") << "Admin" << TestDb::adminPassword() + "\n" << true << 0 << 1;
        QTest::newRow("password line ended by CR LF") << "Admin" << TestDb::adminPassword() + "\r\n" << true << 0 << 1;
        // No line ending here: the last line of input without a newline still counts, and the
        // lower-case account code still signs in as Admin.
        QTest::newRow("account code in other letter case") << "admin" << TestDb::adminPassword() << true << 0 << 1;
        QTest::newRow("wrong password") << "Admin"
                                        << "wrong1\n"
                                        << true << 1 << 0;
        QTest::newRow("unknown account") << "nobody"
                                         << "wrong1\n"
                                         << true << 1 << 0;
        QTest::newRow("no password on standard input") << "Admin"
                                                       << "" << true << 2 << 0;
        // A connection failure asks "retry?": the check answers no instead of waiting for an answer.
        QTest::newRow("server unreachable") << "Admin" << TestDb::adminPassword() + "\n" << false << 1 << 0;
    }
    void outcome()
    {
        QFETCH(QString, account);
        QFETCH(QString, input);
        QFETCH(bool, serverReachable);
        QFETCH(int, status);
        QFETCH(int, signIns);

        const QString ini = ProfileDirs::iniPath();
        if (!serverReachable) {
            // A port nothing listens on: the server's own, taken and given back.
            QTcpServer probe;
            // Port 0 makes the system choose a free local port; once the probe closes, the URL
            // written below names a port with no listener.
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            const quint16 port = probe.serverPort();
            probe.close();
            QVERIFY(WriteToINI(QStringLiteral("web"), QStringLiteral("webserver"),
                               QStringLiteral("http://127.0.0.1:%1").arg(port), ini));
        }
        // What the profile remembers is left alone, whatever the outcome.
        QVERIFY(WriteToINI(QStringLiteral("login"), QStringLiteral("user"), QStringLiteral("zhangsan"), ini));

        // The stream reads from a copy of the row's input; run takes the password from it.
        QString text = input;
        QTextStream stream(&text);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(SignInCheck::run(account, stream), status);
        // A prompt that waited for a real answer would exceed this 60000 ms bound and fail here.
        QVERIFY2(clock.elapsed() < 60000, "the check waited on something");
        QCOMPARE(signInLines(), qint64(signIns));
        QCOMPARE(GetFromINI(QStringLiteral("login"), QStringLiteral("user"), ini), QStringLiteral("zhangsan"));
        // The program's windows and connection are gone: a second check in the same process works as well.
        QVERIFY(!Session::instance().hasDb());
    }
};

PELMORA_TEST_MAIN(TestSignInCheck)
#include "TestSignInCheck.moc"
