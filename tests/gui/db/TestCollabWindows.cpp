/*
 * Drives the collaboration windows (share, reminder, placement, compose, notification popups,
 * message centre and tray badge) against a scratch database and checks both what the windows show
 * and the rows they write. init runs before each test: it resets the database and ComposeState,
 * then rebuilds users u1 to u3, two documents of u1 in a private folder and a two-level public
 * folder tree, so the ids kept in m_a, m_b, m_u2 and m_rules are new for each test. Modal windows
 * are answered by ModalScript handlers matched by objectName, and the message boxes by
 * ScriptedPrompt, which records their texts and hands out queued inputs and answers. Polling tests
 * run MessagePolling on the same database URL, wait for pollFinished, and then read the notifier
 * and the Is_Show/Is_View flags.
 */
#include "ModalScript.h"
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/Session.h"
#include "collab/ComposeState.h"
#include "collab/MessageCentre.h"
#include "collab/MessagePoll.h"
#include "collab/MessagePoller.h"
#include "collab/NotificationTexts.h"
#include "data/Db.h"
#include "gui/collab/CollabDialog.h"
#include "gui/collab/CollabEntry.h"
#include "gui/collab/MessagePolling.h"
#include "gui/collab/NotificationPopup.h"
#include "gui/collab/PopupNotifier.h"
#include "gui/collab/TrayBadge.h"
#include "gui/collab/frmMessageBox.h"
#include "gui/collab/frmShowMessage.h"
#include "gui/collab/frmWriteMessage.h"
#include "gui/folders/TreeNodeItems.h"
#include "gui/folders/frmClassSelUser.h"
#include "gui/folders/frmClassSelected.h"
#include "gui/lists/ChildCommands.h"
#include "lists/ListTag.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

namespace {

// Finds a child by objectName. When it is missing, the result is null and the warning names both
// the child and the parent window, so a renamed widget shows up in the log.
template <typename T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning() << "no child" << name << "in" << w->objectName();
    return c;
}

// click() emits clicked before it returns, so whatever the button starts has run by the time the
// next line of the test executes.
void clickButton(QWidget* w, const char* name)
{
    child<QPushButton>(w, name)->click();
}

// Commands are QActions whose objectName is the command key, such as "tjyh" or "readAll";
// trigger() runs them at once, just as a click on a toolbar or menu entry would.
void triggerKey(QWidget* w, const char* key)
{
    child<QAction>(w, key)->trigger();
}

} // namespace

// Users u1 (signed in, 张三), u2 and u3; two documents of u1; public folders "\\公共\\制度".
class TestCollabWindows : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Ids written by init for the current test: the two documents of u1, user u2, and the public
    // folder 制度 that placement chooses.
    qint64 m_a = 0, m_b = 0, m_u2 = 0, m_rules = 0;

    Db& db() { return m_t.db(); }
    // Returns the first column of the first row as a number, which is enough for the COUNT(*) and
    // single-flag queries below.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    // Returns the new row id. A value of zero or less means the insert failed: the database's last
    // error goes to the log and the caller still receives that value.
    qint64 insert(const QString& sql, const QVariantList& params = {})
    {
        const qint64 id = db().insertReturningId(sql, params);
        if (id <= 0)
            qWarning() << db().lastError();
        return id;
    }
    // Context of a list showing folder 1, page 1, in the |*|-separated key=value form; the list
    // commands get it together with the selection.
    ListTag folderTag() const { return ListTag(QStringLiteral("Flag=1|*|ClassID=1|*|CurrentPage=1")); }
    // Both document ids joined by a comma, e.g. "7,8" when m_a is 7 and m_b is 8. This is the
    // selection form commands.run and openForKey take.
    QString ids() const { return QStringLiteral("%1,%2").arg(m_a).arg(m_b); }
    // Adds a message for u1 and returns the id that AddMessage writes through its last argument,
    // or 0 if none is written. AddMessage takes the viewed flag before the shown flag, which is
    // the reverse of this helper's parameter order.
    qint64 message(int type, int isShow, int isView, const QString& info = QStringLiteral("text"))
    {
        qint64 id = 0;
        const QDateTime now = QDateTime::currentDateTime();
        MessageCentre::AddMessage(db(), QStringLiteral("u1"), 0, info, type, QString(),
                                  QStringLiteral("http://example.test/page"), isView, isShow, 0, QDateTime(), now, now,
                                  &id);
        return id;
    }
    // Returns {Is_Show, Is_View} as ints so it can be compared with lists such as {1, 0}. An empty
    // list means no row has that id.
    QVariantList flags(qint64 id)
    {
        QSqlQuery q = db().exec(QStringLiteral("SELECT Is_Show,Is_View FROM T_MessageBox WHERE ID=?"), {id});
        return q.next() ? QVariantList{q.value(0).toInt(), q.value(1).toInt()} : QVariantList();
    }
    // Counts only visible frmShowMessage top-levels, so a detail window that was closed but still
    // exists is not included.
    static QList<frmShowMessage*> detailWindows()
    {
        QList<frmShowMessage*> list;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmShowMessage*>(w); d && d->isVisible())
                list << d;
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Windows read their database from the session, so it is set once here for the whole run.
        PELMORA_REQUIRE_DB(m_t);
        Session::instance().setDb(&m_t.db());
    }
    void init()
    {
        // ComposeState is reset along with the data. Otherwise a message text or timing prepared
        // in one test would still be there in the next, and shareFromTheList relies on that
        // carry-over within a single test.
        QVERIFY(m_t.reset());
        ComposeState::reset();
        const qint64 u1 = insert(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES('u1','张三',1)"));
        m_u2 = insert(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES('u2','李四',1)"));
        insert(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES('u3','王五',1)"));
        CurrentUser& user = Session::instance().user;
        // Assigning a fresh CurrentUser first clears any field a previous test set before u1 is
        // filled in as a manager.
        user = CurrentUser();
        user.id = int(u1);
        user.usercode = QStringLiteral("u1");
        user.xm = QStringLiteral("张三");
        user.ismanager = true;
        user.zxfwqx = QString();
        const qint64 folder = insert(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('项目',0,0)"));
        m_a = insert(QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,IsCSBB,"
                                    "FileVers) VALUES('a','doc',3,?,'u1',1,1)"),
                     {folder});
        // The second document's stored name, "b,c", contains a comma.
        m_b = insert(QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,IsCSBB,"
                                    "FileVers) VALUES('b,c','doc',3,?,'u1',1,1)"),
                     {folder});
        const qint64 pub = insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort) VALUES('公共',0,0)"));
        // 制度 sits under 公共. The placement test finds it in the chooser and expects its path to
        // read \\公共\\制度.
        m_rules = insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort) VALUES('制度',?,0)"), {pub});
        // A manager sees every public folder.
        user.zxfwqx = QString::number(pub) + QStringLiteral(",1,111111");
        // The rights string starts with the public root's id. The same value is written to u1's
        // T_User row so that code reading the user from the database sees the same rights as the
        // session.
        QVERIFY(db().run(QStringLiteral("UPDATE T_User SET ZxFwQX=? WHERE ID=?"), {user.zxfwqx, u1}));
    }
    void cleanup()
    {
        // Detail windows are top-level and not owned by a test's locals, so they are closed here;
        // this keeps detailWindows() counts local to each test.
        for (frmShowMessage* w : detailWindows())
            w->close();
    }

    // Shares both documents from a list. The share dialog opens the compose window to make the
    // notice timed, then the user chooser adds u2 only. The test then checks the share rows, the
    // stored notice and its Run_Time, and that the timing carries over to a later share opened
    // without the compose window.
    void shareFromTheListWithTimedNotification()
    {
        ScriptedPrompt prompt;
        QWidget list;
        ChildCommands commands(&list);
        QString names, composeText;
        int rows = -1;
        // One handler for each modal window the command is expected to open. script.finished() is
        // checked after the command returns.
        ModalScript script({{QStringLiteral("frmWDGX"),
                             [&](QWidget* w) {
                                 // Read before any editing: the dialog lists one name per line, as
                                 // the comparison at the end of the test shows.
                                 names = child<QPlainTextEdit>(w, "Text1")->toPlainText();
                                 QVERIFY(child<QCheckBox>(w, "Check1")->isChecked());
                                 // editMessage is called by name through the meta-object. It opens
                                 // the compose window that the frmWriteMessage handler answers.
                                 QMetaObject::invokeMethod(w, "editMessage");
                                 triggerKey(w, "tjyh");
                                 auto* grid = child<QTableWidget>(w, "VSFlexGrid1");
                                 // rows stays -1 if the dialog closes before the grid is read. One
                                 // row is expected because the chooser below ticks both u2 and u1,
                                 // and the signed-in user is not appended.
                                 rows = grid->rowCount();
                                 if (rows == 1) {
                                     QCOMPARE(grid->item(0, 3)->checkState(), Qt::Checked);
                                     QCOMPARE(grid->item(0, 4)->checkState(), Qt::Unchecked);
                                     // Column 3 starts checked, column 4 starts unchecked and is
                                     // ticked here before OK; the later query then finds two
                                     // IsReadOnly=1 shares for u2.
                                     grid->item(0, 4)->setCheckState(Qt::Checked);
                                 }
                                 clickButton(w, "cmdOK");
                             }},
                            {QStringLiteral("frmWriteMessage"),
                             [&](QWidget* w) {
                                 composeText = child<QPlainTextEdit>(w, "txtMessage")->toPlainText();
                                 // The time controls are enabled only after the type combo moves
                                 // to index 1.
                                 QVERIFY(!child<QGroupBox>(w, "fraTime")->isEnabled());
                                 child<QComboBox>(w, "cboType")->setCurrentIndex(1);
                                 QVERIFY(child<QGroupBox>(w, "fraTime")->isEnabled());
                                 // Date 2030-01-02 with hour index 9 becomes the Run_Time
                                 // 2030-01-02 09:00:00 that is checked after the command.
                                 child<QDateEdit>(w, "DTPicker1")->setDate(QDate(2030, 1, 2));
                                 child<QComboBox>(w, "cboHour")->setCurrentIndex(9);
                                 clickButton(w, "cmdOK");
                             }},
                            {QStringLiteral("frmClassSelUser"), [&](QWidget* w) {
                                 auto* chooser = static_cast<frmClassSelUser*>(w);
                                 QCOMPARE(chooser->windowTitle(), QStringLiteral("用户选择"));
                                 QCOMPARE(chooser->tag(), QStringLiteral("ModyGX"));
                                 auto* tree = chooser->findChild<QTreeWidget*>();
                                 // The signed-in user ticked as well is never appended.
                                 for (const char* who : {"李四(u2)", "张三(u1)"})
                                     for (QTreeWidgetItem* item : tree->findItems(
                                              QString::fromUtf8(who), Qt::MatchExactly | Qt::MatchRecursive))
                                         item->setCheckState(0, Qt::Checked);
                                 chooser->choose();
                             }}});
        // Two document ids but three names. The dialog shows exactly these three names, one per
        // line.
        QVERIFY(commands.run(QStringLiteral("wdgx"), ids(),
                             {QStringLiteral("a.doc"), QStringLiteral("b"), QStringLiteral("c.doc")}, folderTag()));
        QVERIFY(script.finished());
        QCOMPARE(names, QStringLiteral("a.doc\nb\nc.doc"));
        const QString expected =
            NotificationTexts::share(QStringLiteral("张三"), QStringLiteral("u1"),
                                     QStringLiteral("a.doc\r\nb\r\nc.doc"), NotificationTexts::SharePlace::MyFolder);
        // The stored notice uses CRLF while the plain-text edit shows LF, so the expected text is
        // converted before comparing it with what the compose window showed.
        QCOMPARE(composeText, QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QCOMPARE(rows, 1);
        QCOMPARE(prompt.lastText(), QStringLiteral("共享成功。"));
        // One read-only share for u2 per document id, giving 2.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileShare WHERE UserCode='u2' AND IsReadOnly=1")), 2);
        QSqlQuery q = db().exec(QStringLiteral("SELECT MessageInfo,Is_Run,Run_Time FROM T_MessageBox"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), expected);
        // Is_Run is 1 for the timed notice, and Run_Time takes the compose window's date and hour.
        QCOMPARE(q.value(1).toInt(), 1);
        QCOMPARE(Dialect::toDateTime(q.value(2)), QDateTime(QDate(2030, 1, 2), QTime(9, 0, 0)));
        QVERIFY(!q.next());

        // The timing outlives the compose window: the next share without it is timed as well.
        ModalScript again({{QStringLiteral("frmWDGX"),
                            [&](QWidget* w) {
                                triggerKey(w, "tjyh");
                                clickButton(w, "cmdOK");
                            }},
                           {QStringLiteral("frmClassSelUser"), [&](QWidget* w) {
                                auto* tree = w->findChild<QTreeWidget*>();
                                for (QTreeWidgetItem* item :
                                     tree->findItems(QStringLiteral("王五(u3)"), Qt::MatchExactly | Qt::MatchRecursive))
                                    item->setCheckState(0, Qt::Checked);
                                static_cast<frmClassSelUser*>(w)->choose();
                            }}});
        QVERIFY(commands.run(QStringLiteral("wdgx"), QString::number(m_a), {QStringLiteral("a.doc")}, folderTag()));
        QCOMPARE(count(QStringLiteral("SELECT Is_Run FROM T_MessageBox WHERE UserCode='u3'")), 1);
    }

    // The reminder dialog opens its compose window already timed (index 1). Switching to index 0
    // and pressing OK brings a refusal prompt and leaves the window open. A timed choice of
    // 2031-03-04 with minute index 30 is then saved as 00:30, addressed to u1 for document a.
    void reminderLinesMustBeTimed()
    {
        ScriptedPrompt prompt;
        int gridRows = -1;
        QString type;
        bool stayedOpen = false;
        ModalScript script({{QStringLiteral("frmWDTX"),
                             [&](QWidget* w) {
                                 triggerKey(w, "tjtx");
                                 auto* grid = child<QTableWidget>(w, "VSFlexGrid1");
                                 gridRows = grid->rowCount();
                                 type = grid->item(0, 0)->text();
                                 clickButton(w, "cmdOK");
                             }},
                            {QStringLiteral("frmWriteMessage"), [&](QWidget* w) {
                                 auto* kind = child<QComboBox>(w, "cboType");
                                 QCOMPARE(kind->currentIndex(), 1);
                                 kind->setCurrentIndex(0);
                                 clickButton(w, "cmdOK");
                                 // Read right after the refused OK, while the handler still holds
                                 // the window.
                                 stayedOpen = w->isVisible();
                                 kind->setCurrentIndex(1);
                                 child<QDateEdit>(w, "DTPicker1")->setDate(QDate(2031, 3, 4));
                                 child<QComboBox>(w, "cboMinute")->setCurrentIndex(30);
                                 clickButton(w, "cmdOK");
                             }}});
        // No parent window; the detail-panel caller passes the document id and a single name.
        CollabEntry::open(nullptr, CollabEntry::Window::Reminder, CollabEntry::Caller::DetailPanel,
                          QString::number(m_a), {QStringLiteral("a.doc")});
        QVERIFY(script.finished());
        QVERIFY(stayedOpen);
        QCOMPARE(prompt.texts(),
                 (QStringList{QStringLiteral("不允许设置为即时提醒。"), QStringLiteral("提醒设置成功。")}));
        QCOMPARE(gridRows, 1);
        QCOMPARE(type, QStringLiteral("定时提醒"));
        QSqlQuery q = db().exec(QStringLiteral("SELECT UserCode,FileID,Run_Time,MessageInfo FROM T_MessageBox"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("u1"));
        QCOMPARE(q.value(1).toLongLong(), m_a);
        QCOMPARE(Dialect::toDateTime(q.value(2)), QDateTime(QDate(2031, 3, 4), QTime(0, 30, 0)));
        // The document name stands on a line of its own inside the CRLF-separated text.
        QVERIFY(q.value(3).toString().contains(QStringLiteral("\r\na.doc\r\n")));
    }

    // Adds a placement line twice, choosing 制度 both times, for two documents. The grid ends with
    // one row holding the folder id and path, T_Zx_Class_File gets one row per document, and no
    // notice is written.
    void placementThroughTheFolderChooser()
    {
        ScriptedPrompt prompt;
        QWidget list;
        ChildCommands commands(&list);
        QStringList row;
        bool hidden = false;
        // Shared by both chooser handlers. 制度 must match exactly one tree item, anywhere in the
        // tree.
        auto choose = [](QWidget* w) {
            auto* chooser = static_cast<frmClassSelected*>(w);
            QCOMPARE(chooser->tag(), QStringLiteral("4"));
            const auto items = chooser->findChild<QTreeWidget*>()->findItems(QStringLiteral("制度"),
                                                                             Qt::MatchExactly | Qt::MatchRecursive);
            QCOMPARE(items.size(), 1);
            chooser->choose(items.first());
        };
        ModalScript script({{QStringLiteral("frmWDXZ"),
                             [&](QWidget* w) {
                                 hidden = child<QCheckBox>(w, "Check1")->isHidden();
                                 triggerKey(w, "tjxzq");
                                 triggerKey(w, "tjxzq");
                                 auto* grid = child<QTableWidget>(w, "VSFlexGrid1");
                                 if (grid->rowCount() == 1)
                                     row = QStringList{grid->item(0, 0)->text(), grid->item(0, 1)->text()};
                                 clickButton(w, "cmdOK");
                             }},
                            {QStringLiteral("frmClassSelected"), choose},
                            {QStringLiteral("frmClassSelected"), choose}});
        QVERIFY(commands.run(QStringLiteral("drxz"), ids(), {QStringLiteral("a.doc")}, folderTag()));
        QVERIFY(script.finished());
        QVERIFY(hidden);
        // In C++ source the literal "\\\\公共\\\\制度" is the text \\公共\\制度, with doubled backslashes
        // between the names.
        QCOMPARE(row, (QStringList{QString::number(m_rules), QStringLiteral("\\\\公共\\\\制度")}));
        QCOMPARE(prompt.lastText(), QStringLiteral("执行成功。"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Zx_Class_File WHERE Zx_Class_ID=?"), {m_rules}), 2);
        // No T_MessageBox row at all, so this placement run writes no notice.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_MessageBox")), 0);
    }

    // One row per entry point. Each key and caller pair selects a dialog and the end of the
    // prepared notice text. The detail panel's share path leaves out 我的文件夹, and placement keeps
    // the {公共文件夹名称} placeholder because the dialog is cancelled before any folder is chosen.
    void everyEntryPointPreparesItsText_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("caller");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("textEnd");
        QTest::newRow("toolbar share") << "wdgx" << int(CollabEntry::Caller::MyFolder) << "frmWDGX"
                                       << "请通过(我的文件夹\\\\我的共享\\\\别人共享给我)进行查看。";
        QTest::newRow("detail share") << "xzgx" << int(CollabEntry::Caller::DetailPanel) << "frmWDGX"
                                      << "请通过(我的共享\\\\别人共享给我)进行查看。";
        QTest::newRow("document share") << "wdgx" << int(CollabEntry::Caller::DocumentWindow) << "frmWDGX"
                                        << "请通过(我的文件夹\\\\我的共享\\\\别人共享给我)进行查看。";
        QTest::newRow("detail placement") << "jrxz" << int(CollabEntry::Caller::DetailPanel) << "frmWDXZ"
                                          << "请通过(公共文件夹{公共文件夹名称})进行查看。";
        QTest::newRow("detail reminder") << "xztx" << int(CollabEntry::Caller::DetailPanel) << "frmWDTX"
                                         << "设置了提醒，内容为：<无>";
    }
    // Opens each entry and cancels at once. Even so, the dialog's tag is the document id and
    // ComposeState already holds the prepared text, so the text exists before the user confirms
    // anything.
    void everyEntryPointPreparesItsText()
    {
        QFETCH(QString, key);
        QFETCH(int, caller);
        QFETCH(QString, window);
        QFETCH(QString, textEnd);
        QString tag;
        ModalScript script({{window, [&](QWidget* w) {
                                 tag = static_cast<CollabDialog*>(w)->tag();
                                 clickButton(w, "cmdCancel");
                             }}});
        // caller arrives from the data table as an int and is cast back to the enum.
        QVERIFY(CollabEntry::openForKey(nullptr, key, CollabEntry::Caller(caller), QString::number(m_a),
                                        {QStringLiteral("a.doc")}));
        QVERIFY(script.finished());
        QCOMPARE(tag, QString::number(m_a));
        QVERIFY2(ComposeState::instance().MessageInfo.endsWith(textEnd),
                 qPrintable(ComposeState::instance().MessageInfo));
        // Cancelling writes nothing.
        for (const char* table : {"T_FileShare", "T_MessageBox", "T_FileOpenLog", "T_Zx_Class_File"})
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)), 0);
    }

    // A comma belongs to a name: one name a line in the dialog and in the notification, whoever opens it.
    void namesWithACommaStayWhole()
    {
        QString shown;
        ModalScript script({{QStringLiteral("frmWDGX"), [&](QWidget* w) {
                                 shown = child<QPlainTextEdit>(w, "Text1")->toPlainText();
                                 clickButton(w, "cmdCancel");
                             }}});
        QVERIFY(CollabEntry::openForKey(nullptr, QStringLiteral("wdgx"), CollabEntry::Caller::DocumentWindow,
                                        QString::number(m_a),
                                        {QStringLiteral("plan,v2.doc"), QStringLiteral("b.doc")}));
        QVERIFY(script.finished());
        QCOMPARE(shown, QStringLiteral("plan,v2.doc\nb.doc"));
        // The notice separates the names with CRLF, so "plan,v2.doc" takes one whole line instead
        // of being split at the comma.
        QVERIFY2(ComposeState::instance().MessageInfo.contains(QStringLiteral("\r\nplan,v2.doc\r\nb.doc\r\n")),
                 qPrintable(ComposeState::instance().MessageInfo));
    }

    // Delivers five due messages at once. Three appear as popups and a summary popup counts the
    // other two. The test then checks placement on the screen, duplicate delivery, what a popup
    // click emits and how the queue moves up, and the summary click.
    void popupsStackAndSummariseTheRest()
    {
        QWidget anchor;
        PopupNotifier notifier(&anchor);
        QSignalSpy back(&notifier, &PopupNotifier::MsgBack);
        QSignalSpy shown(&notifier, &PopupNotifier::shown);
        QList<MessageRow> due;
        for (int i = 1; i <= 5; ++i) {
            MessageRow m;
            m.id = 100 + i;
            // Only the first message is type 3, so the click below must report type 3 and id 101.
            m.type = i == 1 ? 3 : 1;
            m.appId = QStringLiteral("0");
            // Each text is a CRLF-ended title followed by 200 characters. popupText cuts it to 90
            // characters with no line break, which is the text the popup shows.
            m.info = QStringLiteral("第%1条\r\n").arg(i) + QString(200, QLatin1Char('x'));
            due << m;
        }
        notifier.deliver(due);
        QList<NotificationPopup*> popups = notifier.popups();
        QCOMPARE(popups.size(), 3);
        QCOMPARE(popups.first()->text(), due.first().popupText());
        QCOMPARE(popups.first()->text().size(), 90);
        QVERIFY(!popups.first()->text().contains(QLatin1Char('\n')));
        QVERIFY(notifier.summaryPopup());
        QCOMPARE(notifier.summaryPopup()->text(), QStringLiteral("还有 2 条新消息"));
        // waitingCount includes the shown popups as well: 3 shown plus 2 queued gives 5.
        QCOMPARE(notifier.waitingCount(), 5);
        // Bottom right of the screen, stacked upwards, none covering another.
        const QRect area = anchor.screen()->availableGeometry();
        QList<QRect> rects;
        for (NotificationPopup* p : popups)
            rects << p->frameGeometry();
        rects << notifier.summaryPopup()->frameGeometry();
        for (int i = 0; i < rects.size(); ++i) {
            QVERIFY(area.contains(rects.at(i)));
            for (int j = i + 1; j < rects.size(); ++j)
                QVERIFY(!rects.at(i).intersects(rects.at(j)));
        }
        // The first popup sits within 20 px of the bottom-right corner of the available area, and
        // the second lies wholly above it.
        QVERIFY(area.bottom() - rects.first().bottom() < 20);
        QVERIFY(area.right() - rects.first().right() < 20);
        QVERIFY(rects.at(1).bottom() < rects.at(0).top());
        QCOMPARE(shown.size(), 1);
        // shown fires once per delivery and carries only the three rows that went up, not the two
        // queued behind the summary.
        QCOMPARE(shown.first().first().value<QList<MessageRow>>().size(), 3);

        // The same messages again (the next poll before they were recorded) are not taken twice.
        notifier.deliver(due);
        // Ids already waiting are not added again, so the count stays at 5.
        QCOMPARE(notifier.waitingCount(), 5);

        // A click emits MsgBack(type, id) and removes the popup. The next queued message takes a
        // place, so three popups remain, the summary drops to 1, and the bottom slot keeps its
        // geometry.
        popups.first()->click();
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.first().at(0).toInt(), 3);
        QCOMPARE(back.first().at(1).toLongLong(), 101);
        QCOMPARE(notifier.popups().size(), 3);
        QCOMPARE(notifier.summaryPopup()->text(), QStringLiteral("还有 1 条新消息"));
        QCOMPARE(notifier.popups().first()->frameGeometry(), rects.first());

        QSignalSpy centre(&notifier, &PopupNotifier::summaryClicked);
        notifier.summaryPopup()->click();
        QCOMPARE(centre.size(), 1);
    }

    // First polls with a notifier whose DisplayAlert returns null. displayFailed is emitted and
    // the message stays {0,0}, so it is not lost. A working notifier then shows it ({1,0}), and
    // clicking the popup sets Is_View and opens the detail window.
    void pollDeliversAndAClickOpensTheMessage()
    {
        // A notifier that cannot show anything leaves the message waiting.
        struct Broken : PopupNotifier
        {
            using PopupNotifier::PopupNotifier;
            NotificationPopup* DisplayAlert(const MessageRow&, const QPoint&) override { return nullptr; }
        };
        const qint64 id = message(1, 0, 0, QStringLiteral("【共享提醒】\r\n共享给你"));
        MessagePolling polling(nullptr, m_t.url(), QStringLiteral("u1"), 1);
        auto* broken = new Broken(nullptr);
        polling.setNotifier(broken);
        QSignalSpy failed(broken, &PopupNotifier::displayFailed);
        QSignalSpy finished(&polling, &MessagePolling::pollFinished);
        QVERIFY(polling.pollNow());
        QVERIFY(finished.wait(10000));
        QCOMPARE(failed.size(), 1);
        // Compared with retries, so a flag write that lands shortly after pollFinished still
        // counts.
        QTRY_COMPARE(flags(id), (QVariantList{0, 0}));

        polling.setNotifier(new PopupNotifier(nullptr));
        QVERIFY(polling.pollNow());
        QVERIFY(finished.wait(10000));
        QCOMPARE(polling.notifier()->popups().size(), 1);
        QTRY_COMPARE(flags(id), (QVariantList{1, 0}));
        polling.notifier()->popups().first()->click();
        // A plain comparison: the click has already written Is_View by the time it returns.
        QCOMPARE(flags(id), (QVariantList{1, 1}));
        const QList<frmShowMessage*> windows = detailWindows();
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.first()->tag(), QStringLiteral("0"));
        QCOMPARE(child<QLabel>(windows.first(), "lblModule")->text(), QStringLiteral("文档管理"));
        // The detail text puts a heading before the message, with CRLF turned into LF.
        QCOMPARE(child<QPlainTextEdit>(windows.first(), "Text1")->toPlainText(),
                 QStringLiteral("消息内容：\n【共享提醒】\n共享给你"));
        // This type 1 message carries a URL, yet the button reads 取消, unlike the type 2 message in
        // the link test.
        QCOMPARE(child<QPushButton>(windows.first(), "Command1")->text(), QStringLiteral("取消(&C)"));
    }

    // One account signed in at two desks: each message pops up at one of them. What waits behind the first desk's
    // popups is claimed for it, and given back when it ends, for the other desk to show.
    void twoDesksOfOneAccountPopEachMessageOnce()
    {
        QList<qint64> ids;
        // Two more messages than popups, so two wait behind the first desk's summary.
        for (int i = 0; i < PopupNotifier::kMaxPopups + 2; ++i)
            ids << message(1, 0, 0, QStringLiteral("消息%1").arg(i));
        auto* first = new MessagePolling(nullptr, m_t.url(), QStringLiteral("u1"), 1);
        MessagePolling second(nullptr, m_t.url(), QStringLiteral("u1"), 1);
        // The first desk polls first and claims every message: kMaxPopups are shown with Is_Show 1
        // and the rest are claimed. The second desk then receives nothing to wait on.
        for (MessagePolling* desk : {first, &second}) {
            QSignalSpy finished(desk, &MessagePolling::pollFinished);
            QVERIFY(desk->pollNow());
            QVERIFY(finished.wait(10000));
        }
        QCOMPARE(first->notifier()->popups().size(), PopupNotifier::kMaxPopups);
        QCOMPARE(first->notifier()->waitingCount(), int(ids.size()));
        QCOMPARE(second.notifier()->waitingCount(), 0);
        for (int i = 0; i < PopupNotifier::kMaxPopups; ++i)
            QTRY_COMPARE(flags(ids.at(i)), (QVariantList{1, 0}));

        // Deleting the first desk gives its claimed messages back as {0,0}, and the second desk's
        // next poll shows exactly those two.
        delete first;
        for (int i = PopupNotifier::kMaxPopups; i < ids.size(); ++i)
            QTRY_COMPARE(flags(ids.at(i)), (QVariantList{0, 0}));
        QSignalSpy finished(&second, &MessagePolling::pollFinished);
        QVERIFY(second.pollNow());
        QVERIFY(finished.wait(10000));
        QCOMPARE(second.notifier()->popups().size(), 2);
        for (int i = PopupNotifier::kMaxPopups; i < ids.size(); ++i)
            QTRY_COMPARE(flags(ids.at(i)), (QVariantList{1, 0}));
    }

    void linkWindowOpensOnlyWebAddresses()
    {
        QList<QUrl> opened;
        // The opener is replaced for frmShowMessage, so the test collects the URLs instead of
        // launching them, and it is set back to null before the comparison.
        frmShowMessage::setLinkOpener([&](const QUrl& url) { opened << url; });
        MessageRow m;
        m.type = 2;
        m.info = QStringLiteral("公告");
        for (const char* url : {"http://example.test/page", "file:///etc/passwd"}) {
            m.url = QLatin1String(url);
            frmShowMessage* w = frmShowMessage::showMessage(m, true);
            QCOMPARE(w->tag(), QStringLiteral("1"));
            QVERIFY(child<QPlainTextEdit>(w, "Text1")->toPlainText().endsWith(QStringLiteral("浏览网址：\n") + m.url));
            QCOMPARE(child<QPushButton>(w, "Command1")->text(), QStringLiteral("点击浏览(&O)"));
            clickButton(w, "Command1");
        }
        frmShowMessage::setLinkOpener(nullptr);
        // Both windows show their address in the text and offer the browse button, but only the
        // http address reaches the opener.
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("http://example.test/page"))});
    }

    // The detail window opens centred over the window it belongs to, or over the screen when that is hidden.
    void detailWindowOpensCentred_data()
    {
        QTest::addColumn<bool>("ownerShown");
        QTest::newRow("over its window") << true;
        QTest::newRow("owner in the tray") << false;
    }
    // The owner gets a geometry in both rows but is shown only in the first. The window's frame
    // centre must be within 20 px (Manhattan distance) of the owner's frame centre, or of the
    // centre of the screen's available area when the owner is not shown.
    void detailWindowOpensCentred()
    {
        QFETCH(bool, ownerShown);
        QWidget owner;
        owner.setGeometry(300, 200, 900, 700);
        if (ownerShown) {
            owner.show();
            QVERIFY(QTest::qWaitForWindowExposed(&owner));
        }
        MessageRow m;
        m.type = 1;
        m.info = QStringLiteral("公告");
        QPointer<frmShowMessage> w = frmShowMessage::showMessage(m, false, &owner);
        const QPoint centre =
            ownerShown ? owner.frameGeometry().center() : owner.screen()->availableGeometry().center();
        QVERIFY2(
            (w->frameGeometry().center() - centre).manhattanLength() < 20,
            qPrintable(
                QStringLiteral("%1,%2").arg(w->frameGeometry().center().x()).arg(w->frameGeometry().center().y())));
        w->close();
    }

    // What pops up and is not viewed waits in the unread view: a popup closed with × and the messages queued behind
    // the summary popup alike. "全部标为已读" takes them all, and their popups go with them: at once on the desk that
    // read them, at the next poll for the messages queued on another desk of the account.
    void unreadViewHoldsWhatPoppedUpUntilMarkedRead_data()
    {
        QTest::addColumn<bool>("sameDesk");
        QTest::newRow("read on this desk") << true;
        QTest::newRow("read on another desk") << false;
    }
    void unreadViewHoldsWhatPoppedUpUntilMarkedRead()
    {
        QFETCH(bool, sameDesk);
        QList<qint64> ids;
        // Messages for u1 not yet shown, one already viewed, and a u2 message that is shown but
        // unviewed. 全部标为已读 must leave u2's message as it is.
        for (int i = 0; i < PopupNotifier::kMaxPopups + 2; ++i)
            ids << message(1, 0, 0, QStringLiteral("消息%1").arg(i));
        const qint64 viewed = message(1, 1, 1);
        const QDateTime now = QDateTime::currentDateTime();
        qint64 others = 0;
        MessageCentre::AddMessage(db(), QStringLiteral("u2"), 0, QStringLiteral("text"), 1, QString(), QString(), 0, 1,
                                  0, QDateTime(), now, now, &others);
        MessagePolling polling(nullptr, m_t.url(), QStringLiteral("u1"), 1);
        QSignalSpy finished(&polling, &MessagePolling::pollFinished);
        QVERIFY(polling.pollNow());
        QVERIFY(finished.wait(10000));
        PopupNotifier* notifier = polling.notifier();
        QCOMPARE(notifier->popups().size(), PopupNotifier::kMaxPopups);
        QTRY_COMPARE(flags(ids.first()), (QVariantList{1, 0}));

        // Closed with ×: nothing is viewed, the next message takes its place.
        child<QToolButton>(notifier->popups().first(), "cmdClose")->click();
        // Closing with × removes the message from waiting. The first queued id moves into view
        // with {1,0}, the closed one keeps {1,0}, and the last stays claimed.
        QCOMPARE(notifier->waitingCount(), int(ids.size()) - 1);
        QTRY_COMPARE(flags(ids.at(PopupNotifier::kMaxPopups)), (QVariantList{1, 0}));
        QCOMPARE(flags(ids.first()), (QVariantList{1, 0}));
        QCOMPARE(flags(ids.last()), (QVariantList{int(MessagePoll::kClaimed), 0}));

        frmMessageBox w(nullptr, MessageCentre::View::Unread);
        if (sameDesk)
            connect(&w, &frmMessageBox::messagesRead, &polling, &MessagePolling::messagesRead);
        QVERIFY(child<QAction>(&w, "unread")->isChecked());
        auto* grid = child<QTableWidget>(&w, "VS1");
        // Reads column 0 from the bottom row upwards by prepending. Equality with ids, which are
        // in insertion order, therefore means the grid lists newest first.
        const auto listed = [grid] {
            QList<qint64> rows;
            for (int row = 0; row < grid->rowCount(); ++row)
                rows.prepend(grid->item(row, 0)->text().toLongLong());
            return rows;
        };
        QCOMPARE(listed(), ids);
        for (int row = 0; row < grid->rowCount(); ++row)
            QCOMPARE(grid->item(row, 5)->text(), QStringLiteral("未查看"));
        triggerKey(&w, "all");
        // The all view adds the viewed message, which is newer than the rest.
        QCOMPARE(listed(), QList<qint64>(ids) << viewed);
        triggerKey(&w, "unread");
        QCOMPARE(w.view(), MessageCentre::View::Unread);
        QCOMPARE(listed(), ids);

        triggerKey(&w, "readAll");
        QCOMPARE(grid->rowCount(), 0);
        // With no rows the status reads page 0 of 0.
        QCOMPARE(w.statusText(), QStringLiteral("当前第0/0页，共有0条记录。"));
        for (qint64 id : std::as_const(ids))
            QCOMPARE(flags(id), (QVariantList{1, 1}));
        // u2's message is untouched: read-all covers only the signed-in user's messages.
        QCOMPARE(flags(others), (QVariantList{1, 0}));
        if (sameDesk) {
            QCOMPARE(notifier->waitingCount(), 0);
            QVERIFY(notifier->popups().isEmpty());
        } else {
            QVERIFY(notifier->summaryPopup());
            QVERIFY(polling.pollNow());
            // The other desk learns of the reading only at its next poll. That poll drops the
            // queued message, leaves the shown popups in place, and takes the summary away.
            QVERIFY(finished.wait(10000));
            // The popups on the screen stay until closed; the one queued never comes.
            QCOMPARE(notifier->waitingCount(), PopupNotifier::kMaxPopups);
            child<QToolButton>(notifier->popups().first(), "cmdClose")->click();
            QCOMPARE(notifier->popups().size(), PopupNotifier::kMaxPopups - 1);
        }
        QVERIFY(!notifier->summaryPopup());
    }

    // The count on the tray stays legible where panels are smallest: its digits stand at least 3/8 of the icon
    // high, and "99+" fits whole.
    void trayBadgeReadsAtSmallSizes_data()
    {
        // minHeight is 3/8 of the side in integer division, e.g. 22 * 3 / 8 = 66 / 8 = 8. For 150
        // only 5 px is required, since the whole "99+" must fit.
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("minHeight");
        for (int side : {16, 22, 24}) {
            for (int count : {7, 12})
                QTest::addRow("%d at %d px", count, side) << side << count << side * 3 / 8;
            QTest::addRow("150 at %d px", side) << side << 150 << 5;
        }
    }
    void trayBadgeReadsAtSmallSizes()
    {
        QFETCH(int, side);
        QFETCH(int, count);
        QFETCH(int, minHeight);
        const QImage image = TrayBadge::withCount(QIcon(), count).pixmap(side, side).toImage();
        QCOMPARE(image.width(), side);
        // The white of the digits on the red badge.
        QRect text;
        // The text box is the bounding rectangle of near-white, mostly opaque pixels, i.e. alpha
        // above 200, red above 200, and green and blue above 160.
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 200 && c.red() > 200 && c.green() > 160 && c.blue() > 160)
                    text |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY2(text.height() >= minHeight, qPrintable(QStringLiteral("%1 px high").arg(text.height())));
        // The digits must not touch either edge. Width must be at least minHeight / 2 per digit,
        // doubled for counts above 9; e.g. side 16 with count 12 needs 2 * 6 / 2 = 6 px.
        QVERIFY(text.left() > 0 && text.right() < side - 1);
        QVERIFY(text.width() >= (count > 9 ? 2 : 1) * minHeight / 2);
    }

    // 42 rows at 40 per page make two pages, and the second holds 2. The test also covers jumping
    // to a page through the prompt, deleting a selected row, opening rows, and clearing, which
    // removes only viewed messages.
    void messageCentrePagesClearsAndDeletes()
    {
        ScriptedPrompt prompt;
        QList<qint64> viewed;
        for (int i = 0; i < 41; ++i)
            viewed << message(1, 1, 1, QStringLiteral("消息%1").arg(i));
        // Shown but not viewed (its popup was closed with ×): listed too, newest first, as not viewed.
        const qint64 unviewed = message(1, 1, 0);
        frmMessageBox w;
        QCOMPARE(w.statusText(), QStringLiteral("当前第1/2页，共有42条记录。"));
        auto* grid = child<QTableWidget>(&w, "VS1");
        QCOMPARE(grid->rowCount(), 40);
        QCOMPARE(grid->item(0, 1)->text(), QString::number(unviewed));
        QCOMPARE(grid->item(0, 5)->text(), QStringLiteral("未查看"));
        QCOMPARE(grid->item(1, 1)->text(), QString::number(viewed.last()));
        // The times show whole.
        for (int c : {4, 5}) {
            const QString time = grid->item(1, c)->text();
            // Columns 4 and 5 must be at least as wide as the time text plus 8 px.
            QVERIFY2(grid->columnWidth(c) >= grid->fontMetrics().horizontalAdvance(time) + 8, qPrintable(time));
        }
        clickButton(&w, "cmdLast");
        QCOMPARE(grid->rowCount(), 2);
        // Queued answers for the two jumps. "x" leaves the page at 2, and "-3" lands on page 1.
        prompt.inputs << QStringLiteral("x") << QStringLiteral("-3");
        clickButton(&w, "cmdJump");
        QCOMPARE(w.currentPage(), 2);
        clickButton(&w, "cmdJump");
        QCOMPARE(w.currentPage(), 1);

        grid->selectRow(1);
        // Queued before the delete. The prompt's default is No, so this Yes is what deletes row 1
        // and brings the total to 41.
        prompt.answers << Prompt::Answer::Yes;
        triggerKey(&w, "del");
        QCOMPARE(prompt.lastText(), QStringLiteral("确定删除选中的消息吗？"));
        QCOMPARE(prompt.shown.last().defaultAnswer, Prompt::Answer::No);
        QCOMPARE(w.statusText(), QStringLiteral("当前第1/2页，共有41条记录。"));

        // Opening a viewed row changes no flag.
        emit grid->cellDoubleClicked(1, 1);
        // Opening the row shows one detail window; it was already viewed, so no flag changes.
        QCOMPARE(detailWindows().size(), 1);

        // 清空 takes the viewed messages only.
        prompt.answers << Prompt::Answer::Yes;
        triggerKey(&w, "clear");
        QCOMPARE(prompt.lastText(), QStringLiteral("确定清空消息记录吗？"));
        QCOMPARE(w.statusText(), QStringLiteral("当前第1/1页，共有1条记录。"));
        QCOMPARE(flags(unviewed), (QVariantList{1, 0}));
        // Opening the unviewed one views it.
        emit grid->cellDoubleClicked(0, 1);
        QCOMPARE(flags(unviewed), (QVariantList{1, 1}));
        QVERIFY(grid->item(0, 5)->text() != QStringLiteral("未查看"));
    }
};

PELMORA_TEST_MAIN(TestCollabWindows)
#include "TestCollabWindows.moc"
