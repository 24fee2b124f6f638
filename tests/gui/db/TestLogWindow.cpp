/*
 * Tests the log window over 81 log rows: paging 40 rows at a time, jumping to a page by typed
 * number, a search where "_" is matched literally, deleting a selection, and clearing. init
 * rewrites T_Log before every test, with IDs 1 to 81 and one odd content at ID 5. Pages list the
 * newest ID first, so page 1 holds 81 to 42, page 2 holds 41 to 2 and page 3 holds ID 1. Delete
 * and clear ask for confirmation and check the log right again when they run.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/Session.h"
#include "data/Db.h"
#include "gui/admin/frmLog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

// The log window over 81 lines: paging, jumping, literal search, deleting a selection and clearing.
class TestLogWindow : public QObject
{
    Q_OBJECT

    TestDb m_t;
    Db& db() { return m_t.db(); }

    static QString status(frmLog& w) { return w.findChild<QLabel*>(QStringLiteral("lblStatus"))->text(); }
    static QTableWidget* grid(frmLog& w) { return w.findChild<QTableWidget*>(QStringLiteral("VS1")); }
    // Takes the button as found, with no null check.
    static void click(frmLog& w, const char* name) { w.findChild<QPushButton*>(QLatin1String(name))->click(); }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        Session::instance().setDb(&db());
        Session::instance().user.usercode = QStringLiteral("Admin");
    }
    void cleanupTestCase() { Session::instance().setDb(nullptr); }
    void init()
    {
        QVERIFY(m_t.reset());
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_Log")));
        // 81 rows make 3 pages of 40, 40 and 1; only ID 5 holds a literal underscore, while every
        // other row would match "_" used as a LIKE wildcard.
        for (int i = 1; i <= 81; ++i) {
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_Log(ID,OprationUser,OprationContent) VALUES(?,'Admin',?)"),
                             {i, i == 5 ? QStringLiteral("a_b") : QStringLiteral("line %1 ab").arg(i)}));
        }
    }

    void paging()
    {
        ScriptedPrompt prompt;
        frmLog w;
        QCOMPARE(grid(w)->rowCount(), 40);
        QCOMPARE(status(w), QStringLiteral("当前第1/3页，共有81条记录。"));
        // Previous on page 1 stays on page 1, and Next on the last page stays on page 3.
        click(w, "cmdPrevious");
        QCOMPARE(w.page(), 1);
        click(w, "cmdLast");
        QCOMPARE(grid(w)->rowCount(), 1);
        // The last page's only row is ID 1, the oldest, which shows that pages run from newest to
        // oldest.
        QCOMPARE(grid(w)->item(0, 1)->text(), QStringLiteral("1"));
        click(w, "cmdNext");
        QCOMPARE(w.page(), 3);
        QCOMPARE(status(w), QStringLiteral("当前第3/3页，共有81条记录。"));
        // Non-numeric input and an empty answer both leave the page unchanged; "2" moves to page
        // 2, whose first row is ID 41.
        prompt.inputs.enqueue(QStringLiteral("abc"));
        click(w, "cmdJump");
        QCOMPARE(w.page(), 3);
        prompt.inputs.enqueue(QStringLiteral("2"));
        click(w, "cmdJump");
        QCOMPARE(w.page(), 2);
        QCOMPARE(grid(w)->item(0, 1)->text(), QStringLiteral("41"));
        prompt.inputs.enqueue(QString());
        click(w, "cmdJump");
        QCOMPARE(w.page(), 2);
    }

    void searchDeleteAndClear()
    {
        ScriptedPrompt prompt;
        frmLog w;
        w.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("_"));
        click(w, "Command1");
        // Only ID 5 matches, so "_" is searched as a literal character.
        QCOMPARE(grid(w)->rowCount(), 1);
        QCOMPARE(grid(w)->item(0, 2)->text(), QStringLiteral("a_b"));
        w.findChild<QLineEdit*>(QStringLiteral("Text1"))->clear();
        click(w, "Command1");
        grid(w)->setCurrentCell(0, 1);
        // With the search cleared, rows 0 to 2 of page 1 are IDs 81, 80 and 79.
        grid(w)->setRangeSelected(QTableWidgetSelectionRange(0, 0, 2, 4), true);
        prompt.answers.enqueue(Prompt::Answer::No);
        w.findChild<QAction*>(QStringLiteral("del"))->trigger();
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Log")).toLongLong(), 81);
        prompt.answers.enqueue(Prompt::Answer::Yes);
        w.findChild<QAction*>(QStringLiteral("del"))->trigger();
        QCOMPARE(prompt.lastText(), QStringLiteral("确定删除选中的日志吗？"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE ID>=79")).toLongLong(), 0);
        // 81 - 3 = 78 rows fill 2 pages.
        QCOMPARE(status(w), QStringLiteral("当前第1/2页，共有78条记录。"));
        // Clearing while a search shows one line removes every line.
        w.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("a_b"));
        click(w, "Command1");
        prompt.answers.enqueue(Prompt::Answer::Yes);
        // Clearing deletes every row, not only the one row the search shows.
        w.findChild<QAction*>(QStringLiteral("clear"))->trigger();
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Log")).toLongLong(), 0);
        // With no rows the status shows page 0 of 0.
        QCOMPARE(status(w), QStringLiteral("当前第0/0页，共有0条记录。"));
    }
    // Every load tells its owner's status bar that it is loading and then that it is done; an empty page only
    // that it is done.
    void loadsWriteTheWorkStatus()
    {
        ScriptedPrompt prompt;
        QStringList statuses;
        // The second argument receives the work status texts; the constructor already loads page
        // 1.
        frmLog w(nullptr, [&statuses](const QString& text) { statuses << text; });
        QCOMPARE(statuses, (QStringList{QStringLiteral("正在加载,请稍候..."), QStringLiteral("完成")}));
        statuses.clear();
        click(w, "cmdNext");
        QCOMPARE(statuses, (QStringList{QStringLiteral("正在加载,请稍候..."), QStringLiteral("完成")}));
        statuses.clear();
        w.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("nothing like it"));
        click(w, "Command1");
        // A search with no results reports only that the load is done.
        QCOMPARE(statuses, QStringList{QStringLiteral("完成")});
    }

    // A log tab opened while the log right was held deletes and clears nothing once it is taken away, and says
    // why.
    void aRevokedLogRightDeletesNothing()
    {
        ScriptedPrompt prompt;
        frmLog w;
        // Taking ",3," out of UserQX withdraws the right after the window has opened, so only a
        // check made when the action runs can notice it.
        QVERIFY(db().run(QStringLiteral("UPDATE T_User SET UserQX=REPLACE(UserQX, ',3,', ',') WHERE ZH='Admin'")));
        grid(w)->setCurrentCell(0, 1);
        prompt.answers.enqueue(Prompt::Answer::Yes);
        w.findChild<QAction*>(QStringLiteral("del"))->trigger();
        QCOMPARE(prompt.lastText(), QStringLiteral("对不起，你没有权限(请与系统管理员联系)。"));
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        prompt.answers.enqueue(Prompt::Answer::Yes);
        w.findChild<QAction*>(QStringLiteral("clear"))->trigger();
        QCOMPARE(prompt.lastText(), QStringLiteral("对不起，你没有权限(请与系统管理员联系)。"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Log")).toLongLong(), 81);
        // Both actions are refused, so all 81 rows and the page status stay as they were.
        QCOMPARE(status(w), QStringLiteral("当前第1/3页，共有81条记录。"));
    }
};

PELMORA_TEST_MAIN(TestLogWindow)
#include "TestLogWindow.moc"
