/*
 * Tests the locked-documents window, which only managers may load; releasing a lock clears IsKey,
 * writes a log line and sends the holder a message. init resets the database, signs in Admin with
 * a display name and creates the users zhou and wu. Each test then inserts locked rows through
 * lockedFile before opening the window. A release first asks for confirmation, and it is refused
 * when the lock changed after the list was read.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "admin/UserEditing.h"
#include "app/Session.h"
#include "data/Db.h"
#include "gui/admin/frmLockedFiles.h"

#include <QAction>
#include <QDateTime>
#include <QTableWidget>
#include <QtTest>

// The list of documents under a user lock: managers only; releasing writes the log line and tells the holder;
// a lock that changed since the list was read is not released.
class TestLockedFilesWindow : public QObject
{
    Q_OBJECT

    TestDb m_t;
    Db& db() { return m_t.db(); }
    qint64 count(const QString& sql, const QVariantList& values = {}) { return db().scalar(sql, values).toLongLong(); }
    static QTableWidget* grid(frmLockedFiles& w) { return w.findChild<QTableWidget*>(QStringLiteral("VS1")); }
    // The release action works on the grid's current row, so the row is selected first.
    static void release(frmLockedFiles& w, int row)
    {
        grid(w)->setCurrentCell(row, 2);
        w.findChild<QAction*>(QStringLiteral("release"))->trigger();
    }
    // IsKey = 1 with KeyUser = holder marks the lock; UpdateTime is set so that the time column is
    // not empty.
    qint64 lockedFile(const QString& name, const QString& holder)
    {
        return db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,FileVers,"
                           "IsKey,KeyUser,UpdateTime) VALUES(?,'docx',0,0,?,0,1,1,?,?)"),
            {name, holder, holder, QDateTime::currentDateTime()});
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        Session::instance().setDb(&db());
    }
    void cleanupTestCase() { Session::instance().setDb(nullptr); }
    void init()
    {
        QVERIFY(m_t.reset());
        // The user is reset every time because onlyManagers switches the session to wu.
        Session::instance().user = CurrentUser();
        Session::instance().user.usercode = QStringLiteral("Admin");
        Session::instance().user.xm = QStringLiteral("系统管理员");
        for (const QString& zh : {QStringLiteral("zhou"), QStringLiteral("wu")}) {
            UserEditing::Fields f;
            f.xm = zh == QLatin1String("zhou") ? QStringLiteral("周") : QStringLiteral("吴");
            f.zh = zh;
            f.pwd = QStringLiteral("pw1");
            QVERIFY(UserEditing(db(), Session::instance().user).save(0, f).ok());
        }
    }

    void releaseWritesLogAndMessage()
    {
        const qint64 plan = lockedFile(QStringLiteral("计划"), QStringLiteral("zhou"));
        const qint64 report = lockedFile(QStringLiteral("报告"), QStringLiteral("wu"));
        QVERIFY(plan > 0 && report > 0);
        ScriptedPrompt prompt;
        frmLockedFiles w;
        QVERIFY(w.load());
        QCOMPARE(grid(w)->rowCount(), 2);
        // Ordered by holder: wu, then zhou.
        QCOMPARE(grid(w)->item(1, 2)->text(), QStringLiteral("计划.docx"));
        QCOMPARE(grid(w)->item(1, 3)->text(), QStringLiteral("周(zhou)"));
        QVERIFY(!grid(w)->item(1, 4)->text().isEmpty());

        // Declining the confirmation leaves IsKey at 1.
        prompt.answers.enqueue(Prompt::Answer::No);
        release(w, 1);
        QCOMPARE(prompt.lastText(), QStringLiteral("确定解除选中文档的锁定吗？"));
        QCOMPARE(count(QStringLiteral("SELECT IsKey FROM T_FileInfo WHERE ID=?"), {plan}), 1);

        // No answer is queued this time, and the lock is released, as the checks below show.
        release(w, 1);
        QCOMPARE(prompt.lastText(), QStringLiteral("解除锁定成功。"));
        QCOMPARE(count(QStringLiteral("SELECT IsKey FROM T_FileInfo WHERE ID=?"), {plan}), 0);
        // The log line names the releaser, the holder and the file name with its extension.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent=?"),
                       {QStringLiteral("[Admin]解除了用户[zhou]对文档[计划.docx]的锁定。")}),
                 1);
        // The holder's message names the releaser as display name followed by code, with CRLF
        // before the file name.
        QCOMPARE(db().scalar(QStringLiteral("SELECT MessageInfo FROM T_MessageBox WHERE UserCode='zhou'")).toString(),
                 QStringLiteral("系统管理员(Admin)解除了您对文档的锁定：\r\n计划.docx"));
        QCOMPARE(grid(w)->rowCount(), 1);

        // The lock passed to someone else after the list was read: nothing is released, the list is read again.
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET KeyUser='zhou' WHERE ID=?"), {report}));
        // Row 0 is wu's report, whose KeyUser has since changed to zhou; the release is refused
        // and the reloaded row shows zhou.
        release(w, 0);
        QCOMPARE(prompt.lastText(), QStringLiteral("该文档的锁定已经改变，请刷新列表。"));
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        QCOMPARE(count(QStringLiteral("SELECT IsKey FROM T_FileInfo WHERE ID=?"), {report}), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_MessageBox WHERE UserCode='wu'")), 0);
        QCOMPARE(grid(w)->item(0, 3)->text(), QStringLiteral("周(zhou)"));
    }

    void onlyManagers()
    {
        lockedFile(QStringLiteral("计划"), QStringLiteral("zhou"));
        Session::instance().user.usercode = QStringLiteral("wu");
        ScriptedPrompt prompt;
        frmLockedFiles w;
        // wu is not a manager, so load fails with a message and leaves the grid empty.
        QVERIFY(!w.load());
        QCOMPARE(prompt.lastText(), QStringLiteral("您没有管理锁定文档的权限。"));
        QCOMPARE(grid(w)->rowCount(), 0);
    }
};

PELMORA_TEST_MAIN(TestLockedFilesWindow)
#include "TestLockedFilesWindow.moc"
