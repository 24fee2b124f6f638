#include "ClientChild.h"
#include "ServerProcess.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "XDisplay.h"
#include "app/ProfileDirs.h"
#include "collab/MessageCentre.h"
#include "data/Db.h"
#include "gui/collab/MessagePolling.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <cstdio>

// The whole client, from program entry to the end of the process, in a child process: the exit status shows
// whether everything the client owns goes away cleanly, which an in-process test cannot see.

namespace {

// Set in the child to the objectName of the command that ends the client.
const char* const kExitCommand = "PELMORA_TEST_EXIT_COMMAND";
// Set in the child to the number of notification popups that must be on the screen before the exit.
const char* const kPopups = "PELMORA_TEST_EXIT_POPUPS";

void say(const char* line)
{
    std::fprintf(stdout, "%s\n", line);
    std::fflush(stdout);
}

// Plays the user in the child: signs in as Admin, then ends the client through the named command and answers
// "确定退出系统吗？" with Yes. Any other box is a failure: its text goes to standard error and the child ends
// with status 3.
class ClientScript : public QObject
{
public:
    explicit ClientScript(QObject* parent) : QObject(parent)
    {
        m_command = qEnvironmentVariable(kExitCommand);
        m_popups = qEnvironmentVariableIntValue(kPopups);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &ClientScript::step);
        timer->start(50);
    }

private:
    static QWidget* topLevel(const QString& name)
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == name && w->isVisible())
                return w;
        }
        return nullptr;
    }

    void step()
    {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (box->text() != QStringLiteral("确定退出系统吗？")) {
                std::fprintf(stderr, "unexpected box: %s\n", qPrintable(box->text()));
                std::fflush(stderr);
                std::_Exit(3);
            }
            say("exit confirmed");
            box->button(QMessageBox::Yes)->click();
            return;
        }
        if (m_done)
            return;
        if (QWidget* login = topLevel(QStringLiteral("frmLogin"))) {
            if (m_command == QLatin1String("Command2")) {
                m_done = true;
                QTimer::singleShot(0, login->findChild<QPushButton*>(QStringLiteral("Command2")), &QPushButton::click);
                return;
            }
            if (m_signInStarted)
                return;
            m_signInStarted = true;
            login->findChild<QLineEdit*>(QStringLiteral("User"))->setText(QStringLiteral("Admin"));
            login->findChild<QLineEdit*>(QStringLiteral("Pwd"))->setText(TestDb::adminPassword());
            QTimer::singleShot(0, login->findChild<QPushButton*>(QStringLiteral("Command1")), &QPushButton::click);
            return;
        }
        QWidget* main = topLevel(QStringLiteral("frmMain"));
        if (!main)
            return;
        if (m_popups > 0 && !popupsOnScreen(main))
            return;
        say("signed in");
        m_done = true;
        QAction* command = nullptr;
        for (QAction* a : main->findChildren<QAction*>()) {
            if (a->objectName() == m_command)
                command = a;
        }
        if (!command) {
            std::fprintf(stderr, "no command %s\n", qPrintable(m_command));
            std::_Exit(4);
        }
        // Later, so that the question box runs its own loop outside this timer's call.
        QTimer::singleShot(0, command, &QAction::trigger);
    }

    // Polls the mailbox once, then waits until the popups are on the screen.
    bool popupsOnScreen(QWidget* main)
    {
        if (!m_polled) {
            MessagePolling* polling = MessagePolling::of(main);
            if (!polling)
                return false;
            m_polled = polling->pollNow();
            return false;
        }
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("NotificationPopup") && w->isVisible())
                ++shown;
        }
        if (shown < m_popups)
            return false;
        say("popups shown");
        return true;
    }

    QString m_command;
    int m_popups = 0;
    bool m_polled = false;
    bool m_signInStarted = false;
    bool m_done = false;
};

void startScript()
{
    QTimer::singleShot(0, qApp, [] { new ClientScript(qApp); });
}

} // namespace

class TestClientExit : public QObject
{
    Q_OBJECT

    TestDb m_t;
    ServerProcess m_server;

    int count(const QString& sql, const QVariantList& params = {}) { return m_t.db().scalar(sql, params).toInt(); }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QString error;
        QVERIFY2(m_server.startOn(m_t.url(), &error), qPrintable(error));
        QVERIFY(ProfileDirs::ensureWorkingDirs());
        QVERIFY(m_server.pointClientHere());
    }
    void init() { QVERIFY(m_t.reset()); }

    void clientEndsWithStatusZero_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("signsIn");
        QTest::addColumn<int>("popups");
        QTest::addColumn<bool>("onX");
        QTest::newRow("file menu") << "mnuExit" << true << 0 << false;
        QTest::newRow("main toolbar") << "exit" << true << 0 << false;
        QTest::newRow("tray menu") << "trayExit" << true << 0 << false;
        QTest::newRow("sign-in window's quit") << "Command2" << false << 0 << false;
        // Popups delete themselves when the exit closes the windows; their notifier must not touch them after.
        QTest::newRow("file menu, popups on screen") << "mnuExit" << true << 3 << false;
        QTest::newRow("file menu, popups on an X display") << "mnuExit" << true << 3 << true;
    }
    void clientEndsWithStatusZero()
    {
        QFETCH(QString, command);
        QFETCH(bool, signsIn);
        QFETCH(int, popups);
        QFETCH(bool, onX);
        // A lock of Admin's that the exit sequence releases.
        QVERIFY(m_t.db().run(QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,Creator,IsKey,KeyUser) "
                                            "VALUES('a','doc','Admin',1,'Admin')")));
        // One more waiting message than popups: the rest wait behind the summary popup.
        for (int i = 0; i <= popups && popups > 0; ++i) {
            QVERIFY(MessageCentre::AddMessage(m_t.db(), QStringLiteral("Admin"), 0, QStringLiteral("通知 %1").arg(i), 1,
                                              QString(), QString(), 0, 0, 0, QDateTime(), QDateTime::currentDateTime(),
                                              QDateTime::currentDateTime()));
        }
        QList<QPair<QString, QString>> variables{{QString::fromLatin1(kExitCommand), command},
                                                 {QString::fromLatin1(kPopups), QString::number(popups)}};
        XDisplay display;
        if (onX) {
            QString error;
            if (!display.start(&error))
                QSKIP(qPrintable(error));
            variables << qMakePair(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"))
                      << qMakePair(QStringLiteral("DISPLAY"), display.name());
        }

        const ClientChild::Result child = ClientChild::run(variables);
        QVERIFY2(child.failure().isEmpty(), qPrintable(child.failure()));
        const QString out = child.out;

        QCOMPARE(out.contains(QStringLiteral("signed in")), signsIn);
        QCOMPARE(out.contains(QStringLiteral("popups shown")), popups > 0);
        QCOMPARE(out.contains(QStringLiteral("exit confirmed")), signsIn);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent='[Admin]登录系统'")),
                 signsIn ? 1 : 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE KeyUser='Admin' AND IsKey=1")),
                 signsIn ? 0 : 1);
    }
};

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet(kExitCommand)) {
        return ClientChild::runClient(argc, argv, startScript); // in the scratch profile the parent made
    }
    TestEnv::setUp();
    QApplication app(argc, argv);
    TestClientExit tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "TestClientExit.moc"
