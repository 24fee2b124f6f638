/*
 * Drives the sign-in window frmLogin against a server process started once on the TestDb database,
 * typing into its fields and reading the outcome from the signedIn signal, the Session singleton,
 * T_Log rows, the profile ini file and the prompts a ScriptedPrompt records. initTestCase starts
 * the server and gives Session the m_client connection. init runs before every test row: it resets
 * the data, adds the active user lin and the user left with IsUse=1, writes the server's address
 * into the ini file, and clears the session and the client connection, so each row starts signed
 * out against the same server. Tests that need a failing server write another address before they
 * build the window.
 */
#include "ScriptedPrompt.h"
#include "ServerProcess.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/IniFile.h"
#include "app/PasswordHash.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "data/Db.h"
#include "gui/main/frmLogin.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Each private slot is one Qt Test function; the *_data slots feed their namesake one row at a
// time, with init run before each row.
class TestLoginWindow : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Started in initTestCase and kept for the whole case; its baseUrl is the address init writes
    // before every test.
    ServerProcess m_server;
    Db m_client; // the connection the sign-in opens

    // Stores the password through PasswordHash::hash, so a row can only sign in if the window
    // hashes the typed text the same way. isUse defaults to 0; init passes 1 for left, the account
    // the locked row expects to be refused. A failed insert records a test failure carrying the
    // database's last error.
    void addUser(const QString& code, const QString& password, int isUse = 0)
    {
        QVERIFY2(m_t.db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID,IsUse,IsManager,UserQX,HxFwQX) "
                                             "VALUES(?,?,?,1,?,0,'','')"),
                              {code, QStringLiteral("测试用户"), PasswordHash::hash(password), isUse}),
                 qPrintable(m_t.db().lastError()));
    }
    // Writes web/webserver in the profile ini file; the failure tests point it at a dead port or a
    // broken server before constructing frmLogin.
    static void setWebServer(const QString& url)
    {
        QVERIFY(WriteToINI(QStringLiteral("web"), QStringLiteral("webserver"), url, ProfileDirs::iniPath()));
    }
    // Reads a key of the login section, where the remember checkbox keeps the account; the tests
    // expect an empty QString where nothing is to be kept.
    static QString remembered(const QString& key)
    {
        return GetFromINI(QStringLiteral("login"), key, ProfileDirs::iniPath());
    }
    // Counts T_Log rows whose content equals text exactly, so a test can require exactly one log
    // line per sign-in.
    int logLines(const QString& text)
    {
        return m_t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent=?"), {text}).toInt();
    }

private Q_SLOTS:
    // The server is started once for every test, and Session is handed m_client, the connection a
    // sign-in opens; cleanupTestCase clears that pointer before the member goes away.
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QString error;
        QVERIFY2(m_server.startOn(m_t.url(), &error), qPrintable(error));
        Session::instance().setDb(&m_client);
    }
    void cleanupTestCase() { Session::instance().setDb(nullptr); }
    void init()
    {
        QVERIFY(m_t.reset());
        addUser(QStringLiteral("lin"), QStringLiteral("Pw1"));
        addUser(QStringLiteral("left"), QStringLiteral("Pw1"), 1);
        setWebServer(m_server.baseUrl());
        Session::instance().reset();
        // Closing the connection makes each row's sign-in open it again, so a success in one row
        // cannot carry over to the next.
        m_client.close();
    }

    // Each row gives the typed account and password, the expected error text (empty for success),
    // the user code Session should then hold, and the flag the signedIn signal carries. Taken
    // together the rows expect account case to be ignored ("LIN" signs in as lin), punctuation to
    // be dropped from the password ("P,w-1!" matches Pw1), and blank-only input and
    // punctuation-only input to get two different messages.
    void signIn_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("usercode");
        QTest::addColumn<bool>("systemMenu");
        QTest::newRow("right") << "lin"
                               << "Pw1"
                               << ""
                               << "lin" << false;
        QTest::newRow("other letter case") << "LIN"
                                           << "Pw1"
                                           << ""
                                           << "lin" << false;
        QTest::newRow("punctuation dropped") << "lin"
                                             << "P,w-1!"
                                             << ""
                                             << "lin" << false;
        QTest::newRow("wrong password") << "lin"
                                        << "Pw2"
                                        << "密码错误！"
                                        << "" << false;
        QTest::newRow("empty account") << " "
                                       << "Pw1"
                                       << "帐号与密码都不能为空。"
                                       << "" << false;
        QTest::newRow("empty password") << "lin"
                                        << "  "
                                        << "帐号与密码都不能为空。"
                                        << "" << false;
        QTest::newRow("only punctuation") << "lin"
                                          << "!!"
                                          << "帐号与密码不能为空！"
                                          << "" << false;
        QTest::newRow("locked") << "left"
                                << "Pw1"
                                << "对不起，此帐户已被锁定！请与系统管理员联系。"
                                << "" << false;
        // Account text built from quotes and a comparison must get the ordinary wrong-password
        // message and not sign in anyone.
        QTest::newRow("quote trick") << "' or '1'='1"
                                     << "a1"
                                     << "密码错误！"
                                     << "" << false;
        // Typed exactly, "system" signs in with signedIn(true). With blanks around it, the account
        // is still trimmed to system, but the flag is false, so the menu flag needs the exact
        // text.
        QTest::newRow("system exactly") << "system" << TestDb::systemPassword() << ""
                                        << "system" << true;
        QTest::newRow("system with blanks") << " system " << TestDb::systemPassword() << ""
                                            << "system" << false;
    }
    // Clicks the Command1 button instead of calling signIn(), so the button's connection to the
    // sign-in is tested as well as the checks behind it.
    void signIn()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, usercode);
        QFETCH(bool, systemMenu);
        // Made before the window; every check of a message reads it back from prompt.
        ScriptedPrompt prompt;
        frmLogin w;
        w.show();
        QSignalSpy signedIn(&w, &frmLogin::signedIn);
        w.findChild<QLineEdit*>(QStringLiteral("User"))->setText(account);
        w.findChild<QLineEdit*>(QStringLiteral("Pwd"))->setText(password);
        w.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        if (message.isEmpty()) {
            // A successful sign-in may still show a prompt, but the last one must not carry the
            // error icon; its text is printed if it does.
            QVERIFY2(prompt.shown.isEmpty() || prompt.lastIcon() != Prompt::Icon::Error, qPrintable(prompt.lastText()));
            QCOMPARE(signedIn.count(), 1);
            // The signal's first argument is the system-menu flag, e.g. true only for the "system
            // exactly" row.
            QCOMPARE(signedIn.first().first().toBool(), systemMenu);
            QCOMPARE(Session::instance().user.usercode, usercode);
            // Success writes one log line "[<usercode>]登录系统", using the stored code, so the "LIN"
            // row is logged as [lin].
            QCOMPARE(logLines(QStringLiteral("[%1]登录系统").arg(usercode)), 1);
        } else {
            QCOMPARE(signedIn.count(), 0);
            QCOMPARE(prompt.lastText(), message);
            QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
            // A refused attempt leaves the window ready for the next one.
            QVERIFY(!w.isBusy());
            // After a refusal the title is "用户登录", which differs from the "登录" the retry tests see
            // after a connection failure.
            QCOMPARE(w.windowTitle(), QStringLiteral("用户登录"));
            QVERIFY(w.isVisible());
        }
    }

    // Calls signIn() without showing the window; a locked refusal must still write its own log
    // line naming the account.
    void lockedAccountIsLogged()
    {
        ScriptedPrompt prompt;
        frmLogin w;
        w.findChild<QLineEdit*>(QStringLiteral("User"))->setText(QStringLiteral("left"));
        w.findChild<QLineEdit*>(QStringLiteral("Pwd"))->setText(QStringLiteral("Pw1"));
        w.signIn();
        QCOMPARE(logLines(QStringLiteral("[left]登录，帐户已锁定，不允许登录。")), 1);
    }

    // The first window ticks Check1 and signs in lin, after which the login section keeps "lin" as
    // user while pwd stays empty. m_client is closed between the two windows so the second sign-in
    // opens the connection again, as it would after init.
    void rememberingKeepsTheAccountButNotThePasswordInSysIni()
    {
        {
            ScriptedPrompt prompt;
            frmLogin w;
            w.findChild<QLineEdit*>(QStringLiteral("User"))->setText(QStringLiteral("lin"));
            w.findChild<QLineEdit*>(QStringLiteral("Pwd"))->setText(QStringLiteral("Pw1"));
            w.findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(true);
            w.signIn();
            QCOMPARE(remembered(QStringLiteral("user")), QStringLiteral("lin"));
            QCOMPARE(remembered(QStringLiteral("pwd")), QString());
        }
        // Unticking forgets the account at the next accepted password, even when the account is then refused.
        m_client.close();
        {
            ScriptedPrompt prompt;
            frmLogin w;
            // The second window opens with "lin" already in the User field, read back from what
            // the first window wrote.
            QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("User"))->text(), QStringLiteral("lin"));
            w.findChild<QLineEdit*>(QStringLiteral("User"))->setText(QStringLiteral("left"));
            w.findChild<QLineEdit*>(QStringLiteral("Pwd"))->setText(QStringLiteral("Pw1"));
            w.findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(false);
            w.signIn();
            QCOMPARE(prompt.lastText(), QStringLiteral("对不起，此帐户已被锁定！请与系统管理员联系。"));
            QCOMPARE(remembered(QStringLiteral("user")), QString());
        }
    }

    // A pwd value already in the ini file fills the Pwd field and ticks Check1; after a successful
    // sign-in as lin, the pwd key is blank.
    void olderSysIniPasswordIsRemovedFromTheFile()
    {
        QVERIFY(
            WriteToINI(QStringLiteral("login"), QStringLiteral("user"), QStringLiteral("lin"), ProfileDirs::iniPath()));
        QVERIFY(
            WriteToINI(QStringLiteral("login"), QStringLiteral("pwd"), QStringLiteral("Pw1"), ProfileDirs::iniPath()));
        ScriptedPrompt prompt;
        frmLogin w;
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("Pwd"))->text(), QStringLiteral("Pw1"));
        QVERIFY(w.findChild<QCheckBox*>(QStringLiteral("Check1"))->isChecked());
        w.signIn();
        QCOMPARE(Session::instance().user.usercode, QStringLiteral("lin"));
        QCOMPARE(remembered(QStringLiteral("pwd")), QString());
    }

    // Port 1 on the loopback address refuses the connection, so the window shows its
    // server-connection message and must leave the busy state.
    void unreachableServerIsReported()
    {
        setWebServer(QStringLiteral("http://127.0.0.1:1"));
        ScriptedPrompt prompt;
        frmLogin w;
        w.findChild<QLineEdit*>(QStringLiteral("User"))->setText(QStringLiteral("lin"));
        w.findChild<QLineEdit*>(QStringLiteral("Pwd"))->setText(QStringLiteral("Pw1"));
        w.signIn();
        QCOMPARE(prompt.lastText(), QStringLiteral("服务器连接失败,请检查网络设置。"));
        QVERIFY(!w.isBusy());
    }

    void databaseFailureAsksToRetry()
    {
        // A server that names a database nobody can open.
        ServerProcess broken;
        // The server starts normally but names a SQLite file in a directory that does not exist,
        // so the server answers while its database fails.
        QString error;
        QVERIFY2(broken.startOn(DbUrl::sqlite(TestEnv::root() + QStringLiteral("/missing/none.sqlite")), &error),
                 qPrintable(error));
        setWebServer(broken.baseUrl());
        ScriptedPrompt prompt;
        // Answers are used in order: Yes to the first retry question, then No to the second, so
        // exactly two prompts are shown and the retrying stops.
        prompt.answers << Prompt::Answer::Yes << Prompt::Answer::No;
        frmLogin w;
        w.findChild<QLineEdit*>(QStringLiteral("User"))->setText(QStringLiteral("lin"));
        w.findChild<QLineEdit*>(QStringLiteral("Pwd"))->setText(QStringLiteral("Pw1"));
        w.signIn();
        QCOMPARE(prompt.shown.size(), 2);
        QVERIFY(
            prompt.shown.at(0).text.startsWith(QStringLiteral("网络连接失败，是否尝试重新进行连接?\n错误描述：【")));
        QCOMPARE(prompt.shown.at(0).buttons, Prompt::Buttons::YesNo);
        QVERIFY(!w.isBusy());
        // After giving up, the title returns to "登录".
        QCOMPARE(w.windowTitle(), QStringLiteral("登录"));
    }

    void sixthConnectionFailureShowsTheLastError()
    {
        ServerProcess broken;
        QString error;
        QVERIFY2(broken.startOn(DbUrl::sqlite(TestEnv::root() + QStringLiteral("/missing/none.sqlite")), &error),
                 qPrintable(error));
        setWebServer(broken.baseUrl());
        ScriptedPrompt prompt; // answers Yes to every retry question
        frmLogin w;
        w.findChild<QLineEdit*>(QStringLiteral("User"))->setText(QStringLiteral("lin"));
        w.findChild<QLineEdit*>(QStringLiteral("Pwd"))->setText(QStringLiteral("Pw1"));
        w.signIn();
        // Five retry questions, then the sixth failure is told, not swallowed.
        QCOMPARE(prompt.shown.size(), 6);
        // The fifth prompt, at index 4, is the last Yes/No retry question.
        const QString question = prompt.shown.at(4).text;
        QCOMPARE(prompt.shown.at(4).buttons, Prompt::Buttons::YesNo);
        // The description is everything from the first newline, e.g. a question
        // "网络连接失败，是否尝试重新进行连接?\n错误描述：【…" gives "\n错误描述：【…". The final Ok-only error must repeat
        // that same description after its own lead-in.
        const QString description = question.mid(question.indexOf(QLatin1Char('\n')));
        QVERIFY(description.startsWith(QStringLiteral("\n错误描述：【")));
        QCOMPARE(prompt.shown.at(5).text, QStringLiteral("网络连接失败。") + description);
        QCOMPARE(prompt.shown.at(5).icon, Prompt::Icon::Error);
        QCOMPARE(prompt.shown.at(5).buttons, Prompt::Buttons::Ok);
        QVERIFY(!w.isBusy());
        QCOMPARE(w.windowTitle(), QStringLiteral("登录"));
    }

    void webServerTypedWithoutSchemeSignsIn()
    {
        setWebServer(m_server.baseUrl().mid(QStringLiteral("http://").size()));
        ScriptedPrompt prompt;
        frmLogin w;
        QSignalSpy signedIn(&w, &frmLogin::signedIn);
        w.findChild<QLineEdit*>(QStringLiteral("User"))->setText(QStringLiteral("lin"));
        w.findChild<QLineEdit*>(QStringLiteral("Pwd"))->setText(QStringLiteral("Pw1"));
        w.signIn();
        QVERIFY2(prompt.shown.isEmpty(), qPrintable(prompt.texts().join('|')));
        QCOMPARE(signedIn.count(), 1);
        QCOMPARE(Session::instance().server.WebServer, m_server.baseUrl());
    }

    // Typed keys pass through the Pwd field's filter: from "a1 !-B" only "a1B" remains, and
    // Backspace still deletes, leaving "a1".
    void keyFilterKeepsLettersAndDigits()
    {
        frmLogin w;
        w.show();
        auto* pwd = w.findChild<QLineEdit*>(QStringLiteral("Pwd"));
        pwd->clear();
        QTest::keyClicks(pwd, QStringLiteral("a1 !-B"));
        QCOMPARE(pwd->text(), QStringLiteral("a1B"));
        QTest::keyClick(pwd, Qt::Key_Backspace);
        QCOMPARE(pwd->text(), QStringLiteral("a1"));
    }
};

PELMORA_TEST_MAIN(TestLoginWindow)
#include "TestLoginWindow.moc"
