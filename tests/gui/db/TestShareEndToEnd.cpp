/*
 * Runs one executable as two processes. Started normally, main runs the test. It shares a document
 * from Admin to li through ChildCommands, with ModalScript answering the share and user-selection
 * dialogs. It then starts ClientChild with the recipient's account, password and document name in
 * environment variables. Started with those variables, main runs the client with RecipientScript
 * instead. That script walks through sign-in, a forced poll, the popup, the message and the
 * shared-with-me list, prints one line to stdout per step and leaves through the main window's
 * exit action. The parent compares those lines, then checks that li's single notice row is marked
 * both shown and viewed.
 */
#include "ClientChild.h"
#include "ModalScript.h"
#include "ScriptedPrompt.h"
#include "ServerProcess.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/PasswordHash.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "collab/ComposeState.h"
#include "data/Db.h"
#include "gui/collab/MessagePolling.h"
#include "gui/collab/NotificationPopup.h"
#include "gui/collab/frmShowMessage.h"
#include "gui/folders/TreeNodeItems.h"
#include "gui/folders/frmClassSelUser.h"
#include "gui/lists/ChildCommands.h"
#include "gui/lists/frmChild.h"
#include "gui/main/frmMain.h"
#include "lists/ListTag.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <cstdio>

// A share made by one user reaches another user's client, running in its own process: the recipient signs in, a
// poll brings the notice up as a popup, a click opens it, and the document is in "别人共享给我".

namespace {

// Set in the child to the recipient's account; the password is in the second variable.
const char* const kRecipient = "PELMORA_TEST_RECIPIENT";
const char* const kRecipientPassword = "PELMORA_TEST_RECIPIENT_PASSWORD";
// Name, with extension, of the document the child must find in its list.
const char* const kDocument = "PELMORA_TEST_SHARED_DOCUMENT";

// Flushed at once, so the parent gets every step already reached even if the child later ends
// abruptly.
void say(const QString& line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

// std::_Exit ends the child at once, without destructors or exit handlers. The status tells the
// parent which check failed: 3 for an unexpected box, 4 for no poll or no shared node, 5 for the
// timeout.
[[noreturn]] void fail(const QString& why, int status)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::fflush(stderr);
    std::_Exit(status);
}

// Plays the recipient in the child, one step per timer tick, and gives up after a minute.
class RecipientScript : public QObject
{
public:
    // The timer is a child of the script, so it lives as long as the script; the clock bounds the
    // whole run at one minute.
    explicit RecipientScript(QObject* parent) : QObject(parent)
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &RecipientScript::step);
        timer->start(50);
        m_clock.start();
    }

private:
    enum class Stage { SignIn, Poll, Popup, Message, List, Exit };

    // First visible top-level widget of type T, matching the object name when one is given; null
    // when there is none.
    template <typename T> static T* visibleTopLevel(const QString& name = QString())
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* t = qobject_cast<T*>(w);
            if (t && t->isVisible() && (name.isEmpty() || w->objectName() == name))
                return t;
        }
        return nullptr;
    }

    // Each tick acts only once the widget its stage waits for is visible, so the script keeps pace
    // with the client.
    void step()
    {
        if (m_clock.elapsed() > 60000)
            fail(QStringLiteral("timed out at stage %1").arg(int(m_stage)), 5);
        // Checked before the stage at every tick: the exit confirmation is answered Yes, and any
        // other modal box ends the child.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (box->text() != QStringLiteral("确定退出系统吗？"))
                fail(QStringLiteral("unexpected box: ") + box->text(), 3);
            box->button(QMessageBox::Yes)->click();
            return;
        }
        switch (m_stage) {
        case Stage::SignIn:
            if (QWidget* login = visibleTopLevel<QWidget>(QStringLiteral("frmLogin"))) {
                login->findChild<QLineEdit*>(QStringLiteral("User"))->setText(qEnvironmentVariable(kRecipient));
                login->findChild<QLineEdit*>(QStringLiteral("Pwd"))->setText(qEnvironmentVariable(kRecipientPassword));
                // Clicked from a zero-delay timer so that whatever the click starts runs after
                // this tick has returned.
                QTimer::singleShot(0, login->findChild<QPushButton*>(QStringLiteral("Command1")), &QPushButton::click);
                m_stage = Stage::Poll;
            }
            return;
        case Stage::Poll:
            // The main window appears only after a successful sign-in, and is kept for the later
            // stages.
            if ((m_main = visibleTopLevel<frmMain>())) {
                say(QStringLiteral("signed in"));
                // The poll the main window's timer would run at its next period.
                if (!MessagePolling::of(m_main) || !MessagePolling::of(m_main)->pollNow())
                    fail(QStringLiteral("no poll"), 4);
                // The poll has run; the popup may show on a later tick.
                m_stage = Stage::Popup;
            }
            return;
        case Stage::Popup:
            if (auto* popup = visibleTopLevel<NotificationPopup>()) {
                say(QStringLiteral("popup shown"));
                // Clicking the popup opens the message, which the next stage waits for.
                QTest::mouseClick(popup, Qt::LeftButton);
                m_stage = Stage::Message;
            }
            return;
        case Stage::Message:
            if (auto* message = visibleTopLevel<frmShowMessage>()) {
                say(QStringLiteral("message opened"));
                message->close();
                // The shared-with-me node is found by its key BRGXGW; if it is missing the child
                // exits with status 4.
                QTreeWidget* tree = m_main->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
                QTreeWidgetItem* node = TreeNodeItems::find(tree, QStringLiteral("BRGXGW"));
                if (!node)
                    fail(QStringLiteral("no shared-with-me node"), 4);
                // Expands every ancestor and scrolls to the node, so its rect is visible and the
                // click lands on it.
                for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
                    p->setExpanded(true);
                tree->scrollToItem(node);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
                m_stage = Stage::List;
            }
            return;
        case Stage::List: {
            // Waits across ticks until the default list shows the shared-with-me title, then looks
            // for the document in the first column.
            frmChild* list = m_main->defaultPersonalList();
            if (!list || list->windowTitle() != QStringLiteral("我的文件夹：别人共享给我"))
                return;
            auto* view = list->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
            for (int i = 0; view && i < view->topLevelItemCount(); ++i) {
                if (view->topLevelItem(i)->text(0) == qEnvironmentVariable(kDocument)) {
                    say(QStringLiteral("found ") + view->topLevelItem(i)->text(0));
                    m_stage = Stage::Exit;
                    // Exits through the menu action from a zero-delay timer; the confirmation it
                    // raises is answered at the top of a later tick.
                    QTimer::singleShot(0, m_main->findChild<QAction*>(QStringLiteral("mnuExit")), &QAction::trigger);
                    return;
                }
            }
            return;
        }
        // Nothing is left to do; the ticks only wait for the client to quit.
        case Stage::Exit:
            return;
        }
    }

    Stage m_stage = Stage::SignIn;
    frmMain* m_main = nullptr;
    QElapsedTimer m_clock;
};

void startScript()
{
    // Deferred to the event loop, so the script starts once the client is running; qApp owns it.
    QTimer::singleShot(0, qApp, [] { new RecipientScript(qApp); });
}

} // namespace

class TestShareEndToEnd : public QObject
{
    Q_OBJECT

    TestDb m_t;
    ServerProcess m_server;

    Db& db() { return m_t.db(); }
    // Logs the database error when no positive id comes back, and returns that id anyway.
    qint64 insert(const QString& sql, const QVariantList& params = {})
    {
        const qint64 id = db().insertReturningId(sql, params);
        if (id <= 0)
            qWarning() << db().lastError();
        return id;
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QString error;
        QVERIFY2(m_server.startOn(m_t.url(), &error), qPrintable(error));
        QVERIFY(ProfileDirs::ensureWorkingDirs());
        QVERIFY(m_server.pointClientHere());
        Session::instance().setDb(&m_t.db());
    }
    void cleanupTestCase() { Session::instance().setDb(nullptr); }

    void sharedDocumentReachesTheRecipientsClient()
    {
        QVERIFY(m_t.reset());
        // Clears compose state left from any earlier use in this process.
        ComposeState::reset();
        const QString password = QStringLiteral("li2pass");
        // li's home folder; its id becomes li's HxFwQX.
        const qint64 home = insert(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('李四的文件夹',0,0)"));
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID,UserQX,HxFwQX) "
                                        "VALUES('li','李四',?,1,',',?)"),
                         {PasswordHash::hash(password), QString::number(home)}));

        // Admin shares a document of his from his folder list.
        CurrentUser& user = Session::instance().user;
        // The session is rebuilt as Admin from Admin's own row, and Admin is marked a manager,
        // before the share command runs.
        user = CurrentUser();
        QSqlQuery q = db().exec(QStringLiteral("SELECT ID,XM,HxFwQX,ZxFwQX,UserQX FROM T_User WHERE ZH='Admin'"));
        QVERIFY(q.next());
        user.id = q.value(0).toInt();
        user.usercode = QStringLiteral("Admin");
        user.xm = q.value(1).toString();
        user.hxfwqx = q.value(2).toString();
        user.zxfwqx = q.value(3).toString();
        user.userqx = q.value(4).toString();
        user.ismanager = true;
        q.finish(); // an open read would keep SQLite's snapshot from seeing the other process's writes
        // The document goes into the folder whose id is Admin's HxFwQX, read as a number.
        const qint64 doc = insert(QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,"
                                                 "Creator,IsCSBB,FileVers) VALUES('预算','doc',3,?,'Admin',1,1)"),
                                  {user.hxfwqx.toLongLong()});
        ScriptedPrompt prompt;
        QWidget list;
        ChildCommands commands(&list);
        // Answers the two dialogs the share opens, matched by object name. In frmWDGX it triggers
        // the tjyh action and confirms. In frmClassSelUser it ticks every item labelled for li and
        // chooses.
        ModalScript script({{QStringLiteral("frmWDGX"),
                             [](QWidget* w) {
                                 w->findChild<QAction*>(QStringLiteral("tjyh"))->trigger();
                                 w->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
                             }},
                            {QStringLiteral("frmClassSelUser"), [](QWidget* w) {
                                 auto* tree = w->findChild<QTreeWidget*>();
                                 for (QTreeWidgetItem* item : tree->findItems(QStringLiteral("李四(li)"),
                                                                              Qt::MatchExactly | Qt::MatchRecursive))
                                     item->setCheckState(0, Qt::Checked);
                                 static_cast<frmClassSelUser*>(w)->choose();
                             }}});
        // The list tag names the same folder the document was put in.
        const ListTag tag(QStringLiteral("Flag=1|*|ClassID=") + user.hxfwqx + QStringLiteral("|*|CurrentPage=1"));
        QVERIFY(commands.run(QStringLiteral("wdgx"), QString::number(doc), {QStringLiteral("预算.doc")}, tag));
        // Both scripted dialogs must have run.
        QVERIFY(script.finished());
        QCOMPARE(prompt.lastText(), QStringLiteral("共享成功。"));

        // The recipient's client, in a process of its own.
        const ClientChild::Result child =
            ClientChild::run({{QString::fromLatin1(kRecipient), QStringLiteral("li")},
                              {QString::fromLatin1(kRecipientPassword), password},
                              {QString::fromLatin1(kDocument), QStringLiteral("预算.doc")}});
        // An empty failure text means the child ran and ended without error.
        QVERIFY2(child.failure().isEmpty(), qPrintable(child.failure()));
        const QString out = child.out;
        // One line per stage, in this exact order, which also shows that no stage was skipped.
        QCOMPARE(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{"signed in", "popup shown", "message opened", "found 预算.doc"}));
        // The notice was shown and read in the recipient's client.
        QSqlQuery m = db().exec(QStringLiteral("SELECT Is_Show,Is_View FROM T_MessageBox WHERE UserCode='li'"));
        QVERIFY(m.next());
        QCOMPARE(m.value(0).toInt(), 1);
        QCOMPARE(m.value(1).toInt(), 1);
        // Exactly one notice row exists for li.
        QVERIFY(!m.next());
    }
};

// Replaces the usual test main so that the same binary can also start as the recipient's client.
int main(int argc, char* argv[])
{
    // Only the child has the recipient variable, which the parent passes to ClientChild.
    if (qEnvironmentVariableIsSet(kRecipient)) {
        return ClientChild::runClient(argc, argv, startScript); // in the scratch profile the parent made
    }
    // The test environment is set up before QApplication is created, and only in the parent.
    TestEnv::setUp();
    QApplication app(argc, argv);
    TestShareEndToEnd tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "TestShareEndToEnd.moc"
