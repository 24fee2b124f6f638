/*
 * Runs ClientApp end to end against a ServerProcess started once on the test database, covering
 * sign-in, the main window's behaviour and when the finished signal is emitted. Before every test,
 * init resets the database, points the client at the server and clears the Session.
 */
#include "ScriptedPrompt.h"
#include "ServerProcess.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "data/Db.h"
#include "gui/main/ClientApp.h"
#include "gui/main/frmLogin.h"
#include "gui/main/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QToolBar>
#include <QtTest>
#include <memory>

class TestClientApp : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Started once in initTestCase and kept running for every test.
    ServerProcess m_server;

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QString error;
        QVERIFY2(m_server.startOn(m_t.url(), &error), qPrintable(error));
        QVERIFY(ProfileDirs::ensureWorkingDirs());
    }
    void init()
    {
        QVERIFY(m_t.reset());
        QVERIFY(m_server.pointClientHere());
        Session::instance().reset();
    }

    // The login window shows first with no main window; signing in as Admin shows the main window
    // maximised with the login hidden, the mnuSystem menu hidden and one child window open. If
    // sign-in fails, the failure message shows every prompt text joined by bars.
    void signInShowsMainWindowUntilExit()
    {
        ScriptedPrompt prompt;
        auto owned = std::make_unique<ClientApp>();
        ClientApp& client = *owned;
        QSignalSpy finished(&client, &ClientApp::finished);
        client.start();
        frmLogin* login = client.loginWindow();
        QVERIFY(login->isVisible());
        QVERIFY(!client.mainWindow());

        login->findChild<QLineEdit*>(QStringLiteral("User"))->setText(QStringLiteral("Admin"));
        login->findChild<QLineEdit*>(QStringLiteral("Pwd"))->setText(TestDb::adminPassword());
        login->findChild<QPushButton*>(QStringLiteral("Command1"))->click();

        frmMain* main = client.mainWindow();
        QVERIFY2(main, qPrintable(prompt.texts().join('|')));
        QVERIFY(main->isVisible());
        QVERIFY(main->isMaximized());
        QVERIFY(!login->isVisible());
        QVERIFY(!main->findChild<QMenu*>(QStringLiteral("mnuSystem"))->menuAction()->isVisible());
        QCOMPARE(main->childWindows().size(), 1);
        QCOMPARE(finished.size(), 0);

        // The close box keeps the program running; the exit command ends it.
        main->close();
        QCOMPARE(finished.size(), 0);
        prompt.answers.enqueue(Prompt::Answer::Yes);
        main->findChild<QToolBar*>(QStringLiteral("Toolbar1"))->findChild<QAction*>(QStringLiteral("exit"))->trigger();
        QCOMPARE(finished.size(), 1);

        // The client's connection ends with the client, while the application object still exists.
        const QString connection = Session::instance().db().connectionName();
        QVERIFY(QSqlDatabase::contains(connection));
        owned.reset();
        QVERIFY(!QSqlDatabase::contains(connection));
        QVERIFY(!Session::instance().hasDb());
    }

    // Closing the login window emits finished once and never creates a main window.
    void closingTheLoginWindowEnds()
    {
        ClientApp client;
        QSignalSpy finished(&client, &ClientApp::finished);
        client.start();
        client.loginWindow()->close();
        QCOMPARE(finished.size(), 1);
        QVERIFY(!client.mainWindow());
    }
};

PELMORA_TEST_MAIN(TestClientApp)
#include "TestClientApp.moc"
