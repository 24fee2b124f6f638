/*
 * Exercises the main window frmMain against the TestDb database with lin signed in directly
 * through Session, without the login window or a server. init resets the data, builds a fixture of
 * personal and public folders, users, shared and locked documents and one message, fills Session
 * from lin's T_User row, then creates, loads and shows a new frmMain that cleanup destroys, so
 * every test row gets its own window. Tests find widgets by objectName, click tree nodes with real
 * mouse events, and check the child windows, list tags, tray, ScriptedPrompt records and database
 * rows. Fixture ids are kept by name in m_ids, and expand puts them into expected tag text.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/IniFile.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "app/SignIn.h"
#include "collab/MessageCentre.h"
#include "data/FolderTrees.h"
#include "gui/collab/MessagePolling.h"
#include "gui/collab/NotificationPopup.h"
#include "gui/collab/PopupNotifier.h"
#include "gui/collab/frmMessageBox.h"
#include "gui/docstore/frmNewDoc.h"
#include "gui/folders/TreeNodeItems.h"
#include "gui/lists/frmChild.h"
#include "gui/lists/frmCooperation.h"
#include "gui/main/FolderTreePane.h"
#include "gui/main/frmAbout.h"
#include "gui/main/frmMain.h"
#include "gui/web/frmWelcome.h"
#include "lists/ListTag.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

// The list writes the page it showed and the page count back into its tag after loading; the main window's
// part of the tag is everything else.
QString asWritten(const QString& tag)
{
    ListTag t(tag);
    // With CurrentPage forced to 1 and Pages blanked, a list that loaded any page with any page
    // count compares equal to an expected tag ending in kTail.
    t.ModyTag(QStringLiteral("CurrentPage"), QStringLiteral("1"));
    t.ModyTag(QStringLiteral("Pages"), QString());
    return t.text();
}

namespace {
// Tag fields of a first-page listing with no filters, as asWritten leaves them. Expected tags
// append it after Flag and ClassID, e.g. "Flag=1|*|ClassID={folder}" + kTail. The recycle bin row
// spells out its own fields with IsDel=1 instead.
const QString kTail =
    QStringLiteral("|*|CurrentPage=1|*|IsDel=0|*|Creator=|*|FileType=|*|AddTime=|*|KeyWord=|*|Pages=");
}

// Qt Test case for frmMain; the *_data slots feed their namesake row by row, with init and cleanup
// around each row.
class TestMainWindow : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Built and loaded in init and destroyed in cleanup. vendorPagesOnlyWhereSet replaces it with
    // a window constructed after its ini keys are written.
    std::unique_ptr<frmMain> m_main;
    QString m_closedModal;        // objectName of the modal window a test closed
    QHash<QString, qint64> m_ids; // fixture rows by name

    // Runs a fixture statement and records the database error as a test failure.
    void run(const QString& sql, const QVariantList& params = {})
    {
        QVERIFY2(m_t.db().run(sql, params), qPrintable(m_t.db().lastError()));
    }
    // A negative id marks a failed insert; the error is logged with qWarning and the id is still
    // returned, so the failure surfaces later as a missing node or row.
    qint64 insert(const QString& sql, const QVariantList& params)
    {
        const qint64 id = m_t.db().insertReturningId(sql, params);
        if (id < 0)
            qWarning("%s", qPrintable(m_t.db().lastError()));
        return id;
    }
    // Adds a T_Hx_Class folder under up; addFixture passes 0 for lin's root and the root's id for
    // its two subfolders.
    qint64 personalFolder(const QString& name, qint64 up)
    {
        return insert(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES(?,?,0)"), {name, up});
    }
    // Adds a "doc" T_FileInfo row. isKey, keyUser and keyFolder set the lock that exitSequence
    // checks. A keyUser of "0" is what the folder lock uses, and what a released lock is expected
    // to show.
    qint64 document(const QString& name, const QString& creator, int isKey, const QString& keyUser, qint64 keyFolder)
    {
        return insert(QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,Creator,IsKey,KeyUser,"
                                     "KeyPublicFolder) VALUES(?,'doc',?,?,?,?)"),
                      {name, creator, isKey, keyUser, keyFolder});
    }

    // lin owns a personal folder with two subfolders and sees the public folder 公文 with its subfolder 通知;
    // wang shared a document with lin; documents carry user and folder locks.
    void addFixture()
    {
        // Cleared first so that ids from an earlier row never reach expand.
        m_ids.clear();
        run(QStringLiteral("INSERT INTO T_Dept(ID,MC,UpID,px) VALUES(2,'财务部',1,0)"));
        const qint64 root = personalFolder(QStringLiteral("林的文件夹"), 0);
        m_ids[QStringLiteral("root")] = root;
        m_ids[QStringLiteral("folder")] = personalFolder(QStringLiteral("合同"), root);
        m_ids[QStringLiteral("folder2")] = personalFolder(QStringLiteral("报告"), root);
        const qint64 pub =
            insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES('公文',0,0,'Admin')"), {});
        m_ids[QStringLiteral("pub")] = pub;
        m_ids[QStringLiteral("pubchild")] =
            insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES('通知',?,0,'Admin')"), {pub});
        // lin's UserQX lists right numbers between commas, here 5 and 6. HxFwQX holds the root
        // folder's id, which newDocumentEntriesOpenTheWindow reads back as the target. ZxFwQX
        // begins with pub's id.
        m_ids[QStringLiteral("lin")] =
            insert(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID,UserQX,HxFwQX,ZxFwQX) VALUES('lin','林',"
                                  "'x',2,',5,6,',?,?)"),
                   {QString::number(root), QString(QString::number(pub) + QStringLiteral(",1,111111"))});
        m_ids[QStringLiteral("wang")] =
            insert(QStringLiteral(
                       "INSERT INTO T_User(ZH,XM,Pwd,Dept_ID,UserQX,HxFwQX,ZxFwQX) VALUES('wang','王','x',2,'','','')"),
                   {});
        // wang's document, shared with lin read-only, is what puts the "USERCODE:wang" sharer node
        // into lin's tree.
        const qint64 shared = document(QStringLiteral("预算"), QStringLiteral("wang"), 0, QStringLiteral("0"), 0);
        run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'lin',1)"), {shared});
        // There are four locks: lin holds two, one of them on a document wang created; wang holds
        // one; the fourth is on the public folder. exitSequence expects only lin's two to be
        // released.
        m_ids[QStringLiteral("linLock")] = document(QStringLiteral("合同草稿"), QStringLiteral("lin"), 1, "lin", 0);
        m_ids[QStringLiteral("linLock2")] = document(QStringLiteral("合同终稿"), QStringLiteral("wang"), 1, "lin", 0);
        m_ids[QStringLiteral("wangLock")] = document(QStringLiteral("报销单"), QStringLiteral("wang"), 1, "wang", 0);
        m_ids[QStringLiteral("folderLock")] = document(QStringLiteral("通知稿"), QStringLiteral("lin"), 1, "0", pub);
        run(QStringLiteral("INSERT INTO T_MessageBox(UserCode,MessageInfo,MessageType) VALUES('lin','请审阅',1)"));
    }

    // Fills Session::user straight from T_User so frmMain can be built without signing in. The
    // reset comes first so no field such as ismanager survives from an earlier row. bmmc is fixed
    // to the department the fixture adds.
    void signInAs(const QString& code)
    {
        Session& s = Session::instance();
        s.reset();
        QSqlQuery q = m_t.db().exec(
            QStringLiteral("SELECT ID,ZH,XM,Dept_ID,UserQX,HxFwQX,ZxFwQX FROM T_User WHERE ZH=?"), {code});
        QVERIFY(q.next());
        s.user.id = q.value(0).toInt();
        s.user.usercode = q.value(1).toString();
        s.user.xm = q.value(2).toString();
        s.user.DeptID = q.value(3).toString();
        s.user.bmmc = QStringLiteral("财务部");
        s.user.userqx = q.value(4).toString();
        s.user.hxfwqx = q.value(5).toString();
        s.user.zxfwqx = q.value(6).toString();
    }

    // Replaces every "{name}" with that fixture id, e.g. "ClassID={folder}" becomes "ClassID=12"
    // when the folder got id 12.
    QString expand(QString text) const
    {
        for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
            text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), QString::number(it.value()));
        return text;
    }

    // Trees are found by objectName; TreeView1 is used as the personal tree and TreeView2 as the
    // public one.
    QTreeWidget* tree(const char* name) const { return m_main->findChild<QTreeWidget*>(QLatin1String(name)); }
    // Searches inside one named toolbar, so same-named actions such as "newxxk" or "ex" on
    // Toolbar2 and Toolbar3 are kept apart.
    QAction* action(const char* toolbar, const char* key) const
    {
        return m_main->findChild<QToolBar*>(QLatin1String(toolbar))->findChild<QAction*>(QLatin1String(key));
    }

    // A real mouse click on the node with this key.
    void clickNode(QTreeWidget* tree, const QString& key)
    {
        QTreeWidgetItem* item = TreeNodeItems::find(tree, key);
        QVERIFY2(item, qPrintable(key));
        // Parents are expanded and the row scrolled into view so visualItemRect gives a rectangle
        // that is really on screen.
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            p->setExpanded(true);
        tree->scrollToItem(item);
        // On the part of the row the viewport shows: a tree on a hidden tab is narrower than its nodes.
        const QRect row = tree->visualItemRect(item).intersected(tree->viewport()->rect());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
    }
    // Folder nodes are keyed by their id followed by "Child", e.g. id 12 gives "12Child". Special
    // nodes such as Root, HSZ, MYGX, MYTXWD or "USERCODE:wang" pass through unchanged.
    QString nodeKey(const QString& node) const
    {
        if (node == QLatin1String("folder") || node == QLatin1String("folder2") || node == QLatin1String("pub") ||
            node == QLatin1String("pubchild"))
            return QString::number(m_ids.value(node)) + QStringLiteral("Child");
        return node;
    }

    // Gathers the main window's child windows of type T in childWindows order, e.g. every frmChild
    // personal list.
    template <typename T> QList<T*> lists() const
    {
        QList<T*> found;
        for (QWidget* w : m_main->childWindows()) {
            if (auto* t = qobject_cast<T*>(w))
                found << t;
        }
        return found;
    }

    // Reads IsKey of a fixture document: 1 while locked, 0 once released.
    int locked(const QString& name)
    {
        return m_t.db().scalar(QStringLiteral("SELECT IsKey FROM T_FileInfo WHERE ID=?"), {m_ids.value(name)}).toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        // Here Session uses the TestDb connection itself, with no server between.
        Session::instance().setDb(&m_t.db());
        QVERIFY(ProfileDirs::ensureWorkingDirs());
    }
    // The order matters. The data must be in place before signInAs reads lin's row, and Session
    // must hold lin before frmMain is built and loaded, because load fills the trees and status
    // panels for that user. load's argument is the system-menu flag, off for lin. Waiting until
    // the window is exposed gives the mouse-driven tests real geometry.
    void init()
    {
        QVERIFY(m_t.reset());
        addFixture();
        signInAs(QStringLiteral("lin"));
        m_main = std::make_unique<frmMain>();
        QString error;
        QVERIFY2(m_main->load(false, &error), qPrintable(error));
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }
    void cleanup() { m_main.reset(); }
    void cleanupTestCase() { Session::instance().setDb(nullptr); }

    // Vendor pages are offered only where sys.ini gives their address: there is no built-in one to fail on.
    void vendorPagesOnlyWhereSet_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("set") << "https://vendor.test/";
        QTest::newRow("unset") << "";
    }
    // Writes both vendor keys, then builds a new frmMain, so the menu and toolbar visibility must
    // be decided when the window is constructed. frmWelcome and frmAbout are constructed after the
    // write for the same reason. Both keys are blanked at the end so later tests see no vendor
    // address.
    void vendorPagesOnlyWhereSet()
    {
        QFETCH(QString, address);
        for (const char* key : {"website", "feedback"})
            QVERIFY(WriteToINI(QStringLiteral("vendor"), QLatin1String(key), address, ProfileDirs::iniPath()));
        m_main.reset();
        m_main = std::make_unique<frmMain>();
        const bool set = !address.isEmpty();
        QCOMPARE(m_main->findChild<QAction*>(QStringLiteral("mnuWebSite"))->isVisible(), set);
        // Only a Toolbar1 that is a direct child of the main window is searched.
        QCOMPARE(m_main->findChild<QToolBar*>(QStringLiteral("Toolbar1"), Qt::FindDirectChildrenOnly)
                     ->findChild<QAction*>("yhfk")
                     ->isVisible(),
                 set);
        frmWelcome welcome;
        QCOMPARE(welcome.findChild<QAction*>(QStringLiteral("yhfk"))->isVisible(), set);
        frmAbout about;
        QCOMPARE(about.findChild<QPushButton*>(QStringLiteral("cmdWebSite"))->isHidden(), !set);
        for (const char* key : {"website", "feedback"})
            QVERIFY(WriteToINI(QStringLiteral("vendor"), QLatin1String(key), QString(), ProfileDirs::iniPath()));
    }

    // The menu entry, the toolbar button and the tray entry "新建文档" open the new-document window, modeless, with
    // the user's root folder as the target.
    void newDocumentEntriesOpenTheWindow_data()
    {
        QTest::addColumn<QString>("toolbar");
        QTest::addColumn<QString>("actionName");
        QTest::newRow("file menu") << ""
                                   << "mnuNewFile";
        QTest::newRow("toolbar") << "Toolbar1"
                                 << "newfile";
        QTest::newRow("tray menu") << ""
                                   << "trayNewFile";
    }
    // Each row finds its action either by name anywhere in the window or inside a named toolbar.
    // The window must be modeless, its Combo1 must offer 4 entries, and lin's root, whose id
    // HxFwQX holds, must be selected and shown by its FolderTrees::FolderPath text.
    void newDocumentEntriesOpenTheWindow()
    {
        QFETCH(QString, toolbar);
        QFETCH(QString, actionName);
        QAction* a = toolbar.isEmpty() ? m_main->findChild<QAction*>(actionName)
                                       : action(toolbar.toLatin1().constData(), actionName.toLatin1().constData());
        QVERIFY(a);
        a->trigger();
        // QPointer becomes null once the window is deleted, which is what QTRY_VERIFY(!window)
        // waits for after each close.
        QPointer<frmNewDoc> window = m_main->findChild<frmNewDoc*>();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(!window->isModal());
        const qint64 root = Session::instance().user.hxfwqx.toLongLong();
        auto* target = window->findChild<QComboBox*>(QStringLiteral("Combo1"));
        QCOMPARE(target->currentData().toLongLong(), root);
        QCOMPARE(target->currentText(), FolderTrees::FolderPath(m_t.db(), root, 1));
        QCOMPARE(target->count(), 4);
        // Given again, the command brings the same window forward instead of opening a second one.
        window->showMinimized();
        a->trigger();
        QCOMPARE(m_main->findChildren<frmNewDoc*>().size(), 1);
        QVERIFY(!window->isMinimized());
        window->close();
        QTRY_VERIFY(!window);
        // Once it is closed the command opens a new one.
        a->trigger();
        window = m_main->findChild<frmNewDoc*>();
        QVERIFY(window && window->isVisible());
        window->close();
        QTRY_VERIFY(!window);
    }

    // After load, the personal tree holds the "我的文件夹" top item, the 合同 folder, wang's sharer node
    // and the recycle bin HSZ; the public tree holds 通知; and PublicRootIds is "0," followed by
    // pub's id.
    void loadFillsTreesStatusBarAndTimer()
    {
        const CurrentUser& user = Session::instance().user;
        QTreeWidget* personal = tree("TreeView1");
        QCOMPARE(personal->topLevelItem(0)->text(0), QStringLiteral("我的文件夹"));
        QVERIFY(TreeNodeItems::find(personal, nodeKey("folder")));
        QVERIFY(TreeNodeItems::find(personal, QStringLiteral("USERCODE:wang")));
        QVERIFY(TreeNodeItems::find(personal, QStringLiteral("HSZ")));
        QVERIFY(TreeNodeItems::find(tree("TreeView2"), nodeKey("pubchild")));
        QCOMPARE(Session::instance().PublicRootIds, expand("0,{pub}"));

        QCOMPARE(m_main->findChild<QLabel*>("Panel2")->text(), SignIn::userText(user));
        QCOMPARE(m_main->findChild<QLabel*>("Panel3")->text(),
                 SignIn::totalsText(SignIn::documentTotals(m_t.db(), user.usercode)));
        // lin created two fixture documents, 合同草稿 and 通知稿, so Panel3's total reads 2.
        QVERIFY(m_main->findChild<QLabel*>("Panel3")->text().contains(QStringLiteral("我的文档总计:2份")));

        const QList<QWidget*> windows = m_main->childWindows();
        // The welcome tab "我的应用" is the only child window after load.
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.first()->windowTitle(), QStringLiteral("我的应用"));
        auto* timer = m_main->findChild<QTimer*>("Timer1");
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        // Timer1 fires every 1000 ms, so a 2500 ms wait sees at least one tick; the window's own
        // tickCount must equal the ticks the spy counted.
        QSignalSpy ticks(m_main.get(), &frmMain::ticked);
        QVERIFY(ticks.wait(2500));
        QCOMPARE(m_main->tickCount(), ticks.size());

        // The tray tooltip ends with the signed-in user's name, 林.
        QCOMPARE(m_main->findChild<QSystemTrayIcon*>("SysTray")->toolTip(), QStringLiteral("Pelmora智能办公系统 - 林"));
        QCOMPARE(m_main->windowTitle(), QStringLiteral("Pelmora智能办公系统"));
    }

    void trayShowsHowManyMessagesWait()
    {
        // Two unshown, unviewed messages are added; the count then includes any others already
        // waiting, such as the fixture's, so the expected suffix uses the same number the poll
        // should report.
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < 2; ++i)
            QVERIFY(MessageCentre::AddMessage(m_t.db(), QStringLiteral("lin"), 0, QStringLiteral("通知"), 1, QString(),
                                              QString(), 0, 0, 0, QDateTime(), now, now));
        const int waiting =
            m_t.db()
                .scalar(QStringLiteral(
                    "SELECT COUNT(*) FROM T_MessageBox WHERE UserCode='lin' AND Is_Show=0 AND Is_View=0"))
                .toInt();
        QVERIFY(waiting >= 2);
        auto* tray = m_main->findChild<QSystemTrayIcon*>("SysTray");
        const QString plainTip = tray->toolTip();
        const QImage plain = tray->icon().pixmap(32, 32).toImage();
        MessagePolling* polling = MessagePolling::of(m_main.get());
        QVERIFY(polling);
        QSignalSpy finished(polling, &MessagePolling::pollFinished);
        // pollNow starts one poll; pollFinished marks its end.
        QVERIFY(polling->pollNow());
        QVERIFY(finished.wait(10000));
        QTRY_COMPARE(tray->toolTip(), plainTip + QStringLiteral("（%1条新消息）").arg(waiting));
        QVERIFY(tray->icon().pixmap(32, 32).toImage() != plain);
        // Whatever size the tray draws, the picture it gets carries the red badge at its lower right.
        for (const int side : {16, 22, 24, 32, 48, 64}) {
            const QImage badged = tray->icon().pixmap(side, side).toImage();
            QCOMPARE(badged.width(), side);
            int red = 0;
            // Only the lower-right quarter is searched for strongly red pixels, and at least
            // side*side/32 must be found: 8 of the 64 quarter pixels at 16 px, 128 of the 1024 at
            // 64 px.
            for (int y = side / 2; y < side; ++y) {
                for (int x = side / 2; x < side; ++x) {
                    const QColor c = badged.pixelColor(x, y);
                    red += c.red() > 180 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
                }
            }
            QVERIFY2(red >= side * side / 32, qPrintable(QStringLiteral("%1 px: %2 red").arg(side).arg(red)));
        }

        // Clearing the notifier must restore exactly the tooltip and icon image the tray had
        // before the poll.
        polling->notifier()->clear();
        QCOMPARE(tray->toolTip(), plainTip);
        QCOMPARE(tray->icon().pixmap(32, 32).toImage(), plain);
    }

    // The summary popup counts messages not viewed yet and leads to them: the message centre's unread view. Read
    // there all at once, their popups go and the tray's count with them.
    void summaryPopupOpensTheUnreadMessages()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // One message more than kMaxPopups makes more messages wait than popups can show, so the
        // summary popup appears. Exactly kMaxPopups rows then get Is_Show=1, one for each popup.
        for (int i = 0; i < PopupNotifier::kMaxPopups + 1; ++i)
            QVERIFY(MessageCentre::AddMessage(m_t.db(), QStringLiteral("lin"), 0, QStringLiteral("通知 %1").arg(i), 1,
                                              QString(), QString(), 0, 0, 0, QDateTime(), now, now));
        auto* tray = m_main->findChild<QSystemTrayIcon*>("SysTray");
        const QString plainTip = tray->toolTip();
        MessagePolling* polling = MessagePolling::of(m_main.get());
        QSignalSpy finished(polling, &MessagePolling::pollFinished);
        QVERIFY(polling->pollNow());
        QVERIFY(finished.wait(10000));
        const int waiting = polling->notifier()->waitingCount();
        QVERIFY(waiting > PopupNotifier::kMaxPopups);
        QVERIFY(polling->notifier()->summaryPopup());
        QTRY_COMPARE(m_t.db()
                         .scalar(QStringLiteral("SELECT COUNT(*) FROM T_MessageBox WHERE UserCode='lin' AND Is_Show=1"))
                         .toInt(),
                     PopupNotifier::kMaxPopups);

        polling->notifier()->summaryPopup()->click();
        // The centre is the first frmMessageBox among the child windows that the click opened.
        frmMessageBox* centre = nullptr;
        for (QWidget* w : m_main->childWindows())
            centre = centre ? centre : qobject_cast<frmMessageBox*>(w);
        QVERIFY(centre);
        QCOMPARE(centre->view(), MessageCentre::View::Unread);
        QVERIFY(centre->findChild<QAction*>("unread")->isChecked());
        QCOMPARE(centre->findChild<QTableWidget*>("VS1")->rowCount(), waiting);

        // "readAll" must empty the unread view, set the notifier's waiting count to 0, remove the
        // summary popup and drop the tray's suffix.
        centre->findChild<QAction*>("readAll")->trigger();
        QCOMPARE(centre->findChild<QTableWidget*>("VS1")->rowCount(), 0);
        QCOMPARE(polling->notifier()->waitingCount(), 0);
        QVERIFY(!polling->notifier()->summaryPopup());
        QCOMPARE(tray->toolTip(), plainTip);
    }

    void systemMenuOnlyWhenTypedAsSystem_data()
    {
        QTest::addColumn<bool>("systemMenu");
        QTest::newRow("system") << true;
        QTest::newRow("anyone else") << false;
    }
    // A separate frmMain is loaded with each flag. The system menu and its parameters entry follow
    // the flag, while the help-centre entry stays hidden either way.
    void systemMenuOnlyWhenTypedAsSystem()
    {
        QFETCH(bool, systemMenu);
        frmMain window;
        QVERIFY(window.load(systemMenu));
        QCOMPARE(window.findChild<QMenu*>("mnuSystem")->menuAction()->isVisible(), systemMenu);
        QCOMPARE(window.findChild<QAction*>("mnuSystemParameters")->isVisible(), systemMenu);
        QVERIFY(!window.findChild<QAction*>("mnuHelpCentre")->isVisible());
    }

    void lockedFilesOnlyForManagers_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::newRow("manager") << true;
        QTest::newRow("anyone else") << false;
    }
    void lockedFilesOnlyForManagers()
    {
        QFETCH(bool, manager);
        // ismanager is changed only around load and put back at once, so the menu's visibility
        // must be settled during load.
        const bool before = Session::instance().user.ismanager;
        Session::instance().user.ismanager = manager;
        frmMain window;
        QVERIFY(window.load(false));
        Session::instance().user.ismanager = before;
        QCOMPARE(window.findChild<QAction*>("mnuLockedFiles")->isVisible(), manager);
    }

    // Each row names the tree and node to click, the tag expected after asWritten (empty when the
    // click must leave the open list alone), the caption, the visible toolbar button keys, and
    // whether the share tabs are hidden and the detail toolbars disabled. The shared-with-me rows
    // have an empty ClassID and the reduced sharedKeys set. The recycle bin has IsDel=1, its own
    // buttons and disabled toolbars.
    void nodeOpensList_data()
    {
        QTest::addColumn<QString>("treeName");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("hideShareTabs");
        QTest::addColumn<bool>("disableToolbars");
        const QStringList folderKeys{"drwd", "xzwd", "scwd", "fzwd", "ydwd", "drxz", "wdgx", "sxlb", "wdtx", "exitwin"};
        const QStringList sharedKeys{"xzwd", "fzwd", "sxlb", "exitwin"};
        QTest::newRow("folder") << "TreeView1"
                                << "folder"
                                << "Flag=1|*|ClassID={folder}" + kTail << "我的文件夹：合同" << folderKeys << false
                                << false;
        QTest::newRow("reminders") << "TreeView1"
                                   << "MYTXWD"
                                   << "Flag=1|*|ClassID={root}" + kTail + "|*|MyTXWD=1"
                                   << "我的文件夹：我的提醒文档" << folderKeys << false << false;
        // qxgx names no button and shows nothing.
        QTest::newRow("shared by me") << "TreeView1"
                                      << "WGXGBR"
                                      << "Flag=1|*|ClassID={root}" + kTail + "|*|IsGX=1"
                                      << "我的文件夹：我共享给别人"
                                      << QStringList{"xzwd", "scwd", "sxlb", "cxgx", "exitwin"} << false << false;
        QTest::newRow("shared with me") << "TreeView1"
                                        << "BRGXGW"
                                        << "Flag=1|*|ClassID=" + kTail + "|*|IsGX=2"
                                        << "我的文件夹：别人共享给我" << sharedKeys << true << false;
        QTest::newRow("one sharer") << "TreeView1"
                                    << "USERCODE:wang"
                                    << "Flag=1|*|ClassID=" + kTail + "|*|IsGX=2|*|GXR=wang"
                                    << "我的文件夹：王_wang" << sharedKeys << true << false;
        QTest::newRow("recycle bin") << "TreeView1"
                                     << "HSZ"
                                     << "Flag=1|*|ClassID={root}|*|CurrentPage=1|*|IsDel=1|*|Creator=|*|FileType=|*|"
                                        "AddTime=|*|KeyWord=|*|Pages="
                                     << "我的文件夹：回收站" << QStringList{"qkwd", "cdsc", "hywd", "sxlb", "exitwin"}
                                     << false << true;
        QTest::newRow("personal root") << "TreeView1"
                                       << "Root"
                                       << ""
                                       << "" << QStringList() << false << false;
        QTest::newRow("shares") << "TreeView1"
                                << "MYGX"
                                << ""
                                << "" << QStringList() << false << false;
        // The literal holds doubled backslashes, so at run time the caption has two backslashes
        // before 公文 and before 通知.
        QTest::newRow("public folder") << "TreeView2"
                                       << "pubchild"
                                       << "Flag=2|*|ClassID={pubchild}" + kTail << "公共文件夹：\\\\公文\\\\通知"
                                       << QStringList() << false << false;
        QTest::newRow("public root") << "TreeView2"
                                     << "Root"
                                     << ""
                                     << "" << QStringList() << false << false;
    }
    // Every row ends with two child windows, the welcome tab and one list, so clicking a second
    // node must reuse the default list rather than add another.
    void nodeOpensList()
    {
        QFETCH(QString, treeName);
        QFETCH(QString, node);
        QFETCH(QString, tag);
        QFETCH(QString, caption);
        QFETCH(QStringList, keys);
        QFETCH(bool, hideShareTabs);
        QFETCH(bool, disableToolbars);
        QTreeWidget* view = tree(treeName.toLatin1().constData());
        const bool personal = treeName == QLatin1String("TreeView1");
        // An open list that a root or the shares node must leave alone.
        clickNode(view, nodeKey(personal ? "folder2" : "pub"));
        QWidget* before = personal ? static_cast<QWidget*>(m_main->defaultPersonalList())
                                   : static_cast<QWidget*>(m_main->defaultPublicList());
        QVERIFY(before);
        const QString beforeTag = personal ? m_main->defaultPersonalList()->tag() : m_main->defaultPublicList()->tag();

        clickNode(view, nodeKey(node));

        if (tag.isEmpty()) {
            QWidget* after = personal ? static_cast<QWidget*>(m_main->defaultPersonalList())
                                      : static_cast<QWidget*>(m_main->defaultPublicList());
            QCOMPARE(after, before);
            QCOMPARE(personal ? m_main->defaultPersonalList()->tag() : m_main->defaultPublicList()->tag(), beforeTag);
            QCOMPARE(m_main->childWindows().size(), 2);
            return;
        }
        if (personal) {
            frmChild* list = m_main->defaultPersonalList();
            QVERIFY(list);
            QCOMPARE(asWritten(list->tag()), expand(tag));
            QCOMPARE(list->windowTitle(), caption);
            QStringList shown = list->visibleButtonKeys();
            // Both key lists are sorted first, so the order of the buttons on the toolbar does not
            // count.
            shown.sort();
            keys.sort();
            QCOMPARE(shown, keys);
            QCOMPARE(list->shareTabsHidden(), hideShareTabs);
            QCOMPARE(list->detailToolbarsDisabled(), disableToolbars);
            QCOMPARE(lists<frmChild>().size(), 1);
            // The MDI subwindow that wraps the list carries the same caption.
            QCOMPARE(qobject_cast<QMdiSubWindow*>(list->parentWidget())->windowTitle(), caption);
        } else {
            frmCooperation* list = m_main->defaultPublicList();
            QVERIFY(list);
            QCOMPARE(asWritten(list->tag()), expand(tag));
            QCOMPARE(list->windowTitle(), caption);
            QCOMPARE(lists<frmCooperation>().size(), 1);
        }
        QCOMPARE(m_main->childWindows().size(), 2);
    }

    // Toolbar2's newxxk is checkable. While it is checked, each folder click adds a frmChild and
    // the default list slot stays empty: two clicks give 2 lists. HSZ and then MYTXWD still share
    // one default list, making 3, which shows MYTXWD's tag.
    void newTabButtonAddsTabsForFoldersOnly()
    {
        QTreeWidget* personal = tree("TreeView1");
        QAction* newTab = action("Toolbar2", "newxxk");
        QVERIFY(newTab->isCheckable());
        newTab->trigger();
        QVERIFY(newTab->isChecked());
        clickNode(personal, nodeKey("folder"));
        clickNode(personal, nodeKey("folder2"));
        QCOMPARE(lists<frmChild>().size(), 2);
        QVERIFY(!m_main->defaultPersonalList());
        QCOMPARE(asWritten(lists<frmChild>().at(1)->tag()), expand("Flag=1|*|ClassID={folder2}" + kTail));
        QCOMPARE(lists<frmChild>().at(1)->windowTitle(), QStringLiteral("我的文件夹：报告"));

        // Special nodes always go to the single default window.
        clickNode(personal, QStringLiteral("HSZ"));
        clickNode(personal, QStringLiteral("MYTXWD"));
        QCOMPARE(lists<frmChild>().size(), 3);
        QVERIFY(m_main->defaultPersonalList()->tag().endsWith(QStringLiteral("|*|MyTXWD=1")));

        // Released again, a folder replaces the default window's content.
        newTab->trigger();
        QVERIFY(!newTab->isChecked());
        // With the button released, the folder fills the default list again, and the count stays
        // at 3.
        clickNode(personal, nodeKey("folder"));
        QCOMPARE(lists<frmChild>().size(), 3);
        QCOMPARE(asWritten(m_main->defaultPersonalList()->tag()), expand("Flag=1|*|ClassID={folder}" + kTail));

        // The public tree has its own button.
        QTreeWidget* pub = tree("TreeView2");
        clickNode(pub, nodeKey("pub"));
        clickNode(pub, nodeKey("pubchild"));
        QCOMPARE(lists<frmCooperation>().size(), 1);
        // Without Toolbar3's button, two public clicks make one list; with it pressed, the next
        // two add two more, making 3.
        action("Toolbar3", "newxxk")->trigger();
        clickNode(pub, nodeKey("pub"));
        clickNode(pub, nodeKey("pubchild"));
        QCOMPARE(lists<frmCooperation>().size(), 3);
        QCOMPARE(asWritten(m_main->defaultPublicList()->tag()), expand("Flag=2|*|ClassID={pubchild}" + kTail));
    }

    // storedRights replaces lin's UserQX in the database after the window has loaded with ",5,6,".
    // Each command must therefore read the rights again when it is given. Rows pair commands with
    // right lists that grant them and lists that refuse them.
    void functionRightsAreCheckedAfresh_data()
    {
        QTest::addColumn<QString>("toolbar");
        QTest::addColumn<QString>("actionName");
        QTest::addColumn<QString>("storedRights");
        QTest::addColumn<bool>("refused");
        QTest::newRow("users refused") << ""
                                       << "mnuUsers"
                                       << ",5,6," << true;
        QTest::newRow("users granted since sign-in") << ""
                                                     << "mnuUsers"
                                                     << ",2," << false;
        QTest::newRow("log refused") << ""
                                     << "mnuLog"
                                     << ",2,4,20," << true;
        QTest::newRow("log granted") << ""
                                     << "mnuLog"
                                     << ",3," << false;
        QTest::newRow("dictionaries refused") << ""
                                              << "mnuParameters"
                                              << ",14," << true;
        QTest::newRow("dictionaries granted") << ""
                                              << "mnuParameters"
                                              << ",4," << false;
        QTest::newRow("new public folder granted") << "Toolbar3"
                                                   << "addZX"
                                                   << ",6," << false;
        QTest::newRow("new public folder refused") << "Toolbar3"
                                                   << "addZX"
                                                   << ",7,8," << true;
        QTest::newRow("public folder properties refused") << "Toolbar3"
                                                          << "sx"
                                                          << ",6,7," << true;
        QTest::newRow("delete public folder refused") << "Toolbar3"
                                                      << "del"
                                                      << ",6,8," << true;
        QTest::newRow("personal folders need no right") << "Toolbar2"
                                                        << "addHX"
                                                        << "" << false;
    }
    // A zero-delay timer is queued before trigger. If a modal dialog opens, the timer runs inside
    // its event loop, records the dialog's objectName and closes it, so the trigger returns.
    // processEvents lets the timer fire when nothing modal opened.
    void functionRightsAreCheckedAfresh()
    {
        QFETCH(QString, toolbar);
        QFETCH(QString, actionName);
        QFETCH(QString, storedRights);
        QFETCH(bool, refused);
        ScriptedPrompt prompt;
        run(QStringLiteral("UPDATE T_User SET UserQX=? WHERE ZH='lin'"), {storedRights});
        QAction* a = toolbar.isEmpty() ? m_main->findChild<QAction*>(actionName)
                                       : action(toolbar.toLatin1().constData(), actionName.toLatin1().constData());
        QVERIFY(a);
        // A granted folder command opens its editor modally: close it as soon as it shows.
        m_closedModal.clear();
        QTimer::singleShot(0, this, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                m_closedModal = modal->objectName();
                modal->close();
            }
        });
        a->trigger();
        QCoreApplication::processEvents();
        if (!refused && !toolbar.isEmpty())
            QCOMPARE(m_closedModal,
                     toolbar == QLatin1String("Toolbar2") ? QStringLiteral("frmZyml") : QStringLiteral("frmClass"));
        // The administration menus open their windows: users and dictionaries modally, the log as a tab.
        if (!refused && actionName == QLatin1String("mnuUsers"))
            QCOMPARE(m_closedModal, QStringLiteral("frmUser"));
        if (!refused && actionName == QLatin1String("mnuParameters"))
            QCOMPARE(m_closedModal, QStringLiteral("frmParameter"));
        // A granted log command opens frmLog as a tab rather than modally, so it is counted among
        // the children and then closed through its own "exit" action.
        if (actionName == QLatin1String("mnuLog")) {
            QCOMPARE(m_main->findChildren<QWidget*>(QStringLiteral("frmLog")).size(), refused ? 0 : 1);
            // "退出" closes the tab with the window.
            if (!refused) {
                m_main->findChild<QWidget*>(QStringLiteral("frmLog"))->findChild<QAction*>("exit")->trigger();
                QTRY_COMPARE(m_main->findChildren<QWidget*>(QStringLiteral("frmLog")).size(), 0);
            }
        }
        // A refusal shows exactly one error prompt, titled with the product name.
        if (refused) {
            QCOMPARE(prompt.texts(), QStringList{QStringLiteral("对不起，你没有权限(请与系统管理员联系)。")});
            QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
            QCOMPARE(prompt.shown.last().title, QStringLiteral("Pelmora智能办公系统"));
        } else {
            QVERIFY2(prompt.shown.isEmpty(), qPrintable(prompt.texts().join('|')));
        }
        // After the command, Session's userqx must equal the new stored list, showing the rights
        // were read anew. Toolbar2's personal-folder command needs no right and is left out of
        // this check.
        if (toolbar != QLatin1String("Toolbar2"))
            QCOMPARE(Session::instance().user.userqx, storedRights);
    }

    // With lin's row deleted, the next rights check ends the client: exitFinished fires once, no
    // prompt is shown, the window hides, and lin's lock is released on the way out.
    void userRowGoneEndsClient()
    {
        ScriptedPrompt prompt;
        QSignalSpy finished(m_main.get(), &frmMain::exitFinished);
        run(QStringLiteral("DELETE FROM T_User WHERE ZH='lin'"));
        m_main->findChild<QAction*>("mnuUsers")->trigger();
        QCOMPARE(finished.size(), 1);
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(!m_main->isVisible());
        QCOMPARE(locked("linLock"), 0);
    }

    void exitSequence_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("yes");
        QTest::newRow("toolbar, yes") << "exit" << true;
        QTest::newRow("toolbar, no") << "exit" << false;
        QTest::newRow("file menu, yes") << "mnuExit" << true;
        QTest::newRow("tray menu, yes") << "trayExit" << true;
    }
    void exitSequence()
    {
        QFETCH(QString, trigger);
        QFETCH(bool, yes);
        // Two files in the temp write directory and a second open list set up what a confirmed
        // exit must clear.
        const QString write = ProfileDirs::tempWrite();
        for (const QString& name : {QStringLiteral("a.doc"), QStringLiteral("b.xls")}) {
            QFile f(write + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        // A second document list is open as well.
        clickNode(tree("TreeView1"), nodeKey("folder"));
        ScriptedPrompt prompt;
        // The single queued answer decides the confirmation; No must leave the window, the locks
        // and the files as they were.
        prompt.answers.enqueue(yes ? Prompt::Answer::Yes : Prompt::Answer::No);
        QSignalSpy finished(m_main.get(), &frmMain::exitFinished);

        QAction* a = m_main->findChild<QAction*>(trigger);
        QVERIFY(a);
        a->trigger();

        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("确定退出系统吗？")});
        QCOMPARE(prompt.shown.first().buttons, Prompt::Buttons::YesNo);
        QCOMPARE(prompt.shown.first().icon, Prompt::Icon::Question);
        QCOMPARE(finished.size(), yes ? 1 : 0);
        QCOMPARE(m_main->isVisible(), !yes);
        QCOMPARE(locked("linLock"), yes ? 0 : 1);
        QCOMPARE(locked("linLock2"), yes ? 0 : 1);
        QCOMPARE(locked("wangLock"), 1);
        QCOMPARE(locked("folderLock"), 1);
        if (yes) {
            // A released lock sets KeyUser back to "0", while the folder lock keeps its
            // KeyPublicFolder, pub.
            QCOMPARE(m_t.db()
                         .scalar(QStringLiteral("SELECT KeyUser FROM T_FileInfo WHERE ID=?"), {m_ids.value("linLock")})
                         .toString(),
                     QStringLiteral("0"));
            QCOMPARE(m_t.db()
                         .scalar(QStringLiteral("SELECT KeyPublicFolder FROM T_FileInfo WHERE ID=?"),
                                 {m_ids.value("folderLock")})
                         .toLongLong(),
                     m_ids.value("pub"));
            QTRY_VERIFY(m_main->childWindows().isEmpty());
        }
        QCOMPARE(QDir(write).entryList(QDir::Files).size(), yes ? 0 : 2);
        // Clears files that a No row left behind, so the next row starts with an empty directory.
        deleteLeftovers(write);
    }

    void closeBoxHides_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::newRow("with a tray") << true;
        QTest::newRow("without a tray") << false;
    }
    // close() returns false because the close box never ends the session. With a tray the window
    // hides; without one it minimizes instead. No prompt is shown, no lock is released, and
    // lastWindowClosed is never emitted. trayMain brings the window back maximized.
    void closeBoxHides()
    {
        QFETCH(bool, tray);
        m_main->setTrayAvailable(tray);
        ScriptedPrompt prompt;
        QSignalSpy finished(m_main.get(), &frmMain::exitFinished);
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);

        QVERIFY(!m_main->close());
        QTest::qWait(20);

        QCOMPARE(m_main->isHidden(), tray);
        // Without a tray icon the window must stay reachable from the task bar.
        QCOMPARE(m_main->isMinimized(), !tray);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(lastClosed.size(), 0);
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(locked("linLock"), 1);
        QCOMPARE(m_main->childWindows().size(), 1);

        m_main->findChild<QAction*>("trayMain")->trigger();
        QVERIFY(m_main->isVisible());
        QVERIFY(m_main->isMaximized());
    }

    void tabMenuClosesTab()
    {
        clickNode(tree("TreeView1"), nodeKey("folder"));
        QCOMPARE(m_main->childWindows().size(), 2);
        auto* tabs = m_main->findChild<QMdiArea*>("MDIArea")->findChild<QTabBar*>();
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 2);
        QAction* close = m_main->findChild<QMenu*>("TabMenu")->findChild<QAction*>("mnuCloseTab");
        QCOMPARE(close->text(), QStringLiteral("关闭(&C)"));

        // Sends the context-menu event at the tab's centre, so TabMenu acts on the tab under the
        // click.
        const auto rightClick = [tabs](int index) {
            const QPoint pos = tabs->tabRect(index).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, pos, tabs->mapToGlobal(pos));
            QApplication::sendEvent(tabs, &event);
        };
        // Closing tab 1 removes the folder list, leaving only the welcome tab, and empties the
        // default list slot.
        rightClick(1);
        close->trigger();
        QTRY_COMPARE(m_main->childWindows().size(), 1);
        QTRY_VERIFY(!m_main->defaultPersonalList());
        // The welcome tab stays.
        rightClick(0);
        close->trigger();
        QTest::qWait(20);
        QCOMPARE(m_main->childWindows().size(), 1);
        QCOMPARE(m_main->childWindows().first()->windowTitle(), QStringLiteral("我的应用"));
        m_main->findChild<QMenu*>("TabMenu")->hide();
    }

    void navigationPaneControls()
    {
        auto* splitter = m_main->findChild<QSplitter*>("Splitter");
        QWidget* pane = m_main->findChild<QWidget*>("NavPane");
        // The splitter is asked for only 2 px for the navigation side, yet the pane must end at
        // least 33 px wide.
        splitter->setSizes({2, 2000});
        QTRY_VERIFY(pane->width() >= 33);

        QTreeWidget* personal = tree("TreeView1");
        QAction* ex = action("Toolbar2", "ex");
        // The first press of Toolbar2's ex expands every node that has children and switches the
        // tooltip to "收缩". The second press collapses the tree back so that only the top item is
        // expanded and current, with MYGX closed.
        ex->trigger();
        QCOMPARE(ex->toolTip(), QStringLiteral("收缩"));
        for (QTreeWidgetItem* item : TreeNodeItems::itemsInOrder(personal))
            QVERIFY(item->childCount() == 0 || item->isExpanded());
        ex->trigger();
        QCOMPARE(ex->toolTip(), QStringLiteral("展开"));
        QCOMPARE(personal->currentItem(), personal->topLevelItem(0));
        QVERIFY(personal->topLevelItem(0)->isExpanded());
        QVERIFY(!TreeNodeItems::find(personal, QStringLiteral("MYGX"))->isExpanded());
        // The public tree keeps its own state.
        action("Toolbar3", "ex")->trigger();
        QCOMPARE(action("Toolbar3", "ex")->toolTip(), QStringLiteral("收缩"));

        // showhidden hides and shows the pane, and its text always names the next action.
        QAction* show = action("Toolbar1", "showhidden");
        QCOMPARE(show->text(), QStringLiteral("隐藏导航"));
        show->trigger();
        QVERIFY(pane->isHidden());
        QCOMPARE(show->text(), QStringLiteral("显示导航"));
        show->trigger();
        QVERIFY(!pane->isHidden());
        QCOMPARE(show->text(), QStringLiteral("隐藏导航"));
    }

    void folderMenuOnlyOnFolders_data()
    {
        QTest::addColumn<QString>("treeName");
        QTest::addColumn<QString>("menuName");
        QTest::addColumn<QString>("node");
        QTest::addColumn<bool>("shown");
        QTest::newRow("personal folder") << "TreeView1"
                                         << "PersonalFolderMenu"
                                         << "folder" << true;
        QTest::newRow("personal root") << "TreeView1"
                                       << "PersonalFolderMenu"
                                       << "Root" << false;
        QTest::newRow("recycle bin") << "TreeView1"
                                     << "PersonalFolderMenu"
                                     << "HSZ" << false;
        QTest::newRow("public folder") << "TreeView2"
                                       << "PublicFolderMenu"
                                       << "pub" << true;
        QTest::newRow("public root") << "TreeView2"
                                     << "PublicFolderMenu"
                                     << "Root" << false;
    }
    // customContextMenuRequested is emitted directly at the current item's centre. The menu opens
    // only on folder nodes, but its entry list, with separators written as "—", is checked either
    // way.
    void folderMenuOnlyOnFolders()
    {
        QFETCH(QString, treeName);
        QFETCH(QString, menuName);
        QFETCH(QString, node);
        QFETCH(bool, shown);
        QTreeWidget* view = tree(treeName.toLatin1().constData());
        QTreeWidgetItem* item = TreeNodeItems::find(view, nodeKey(node));
        QVERIFY(item);
        view->setCurrentItem(item);
        Q_EMIT view->customContextMenuRequested(view->visualItemRect(item).center());
        auto* menu = m_main->findChild<QMenu*>(menuName);
        QCOMPARE(menu->isVisible(), shown);
        QStringList entries;
        for (QAction* a : menu->actions())
            entries << (a->isSeparator() ? QStringLiteral("—") : a->text());
        // The expected entries are refresh, new folder, a separator, delete folder and folder
        // properties.
        QCOMPARE(entries, (QStringList{"刷新文件夹", "新建文件夹", "—", "删除文件夹", "文件夹属性"}));
        // lin holds function right 6 alone: the public menu offers only the new folder of the three.
        if (shown && menuName == QLatin1String("PublicFolderMenu")) {
            QVERIFY(menu->findChild<QAction*>("mnuNewFolder")->isEnabled());
            QVERIFY(!menu->findChild<QAction*>("mnuDeleteFolder")->isEnabled());
            QVERIFY(!menu->findChild<QAction*>("mnuFolderProperties")->isEnabled());
        } else if (shown) {
            for (QAction* a : menu->actions())
                QVERIFY(a->isEnabled());
        }
        menu->hide();

        // The keys act where the menu would: F2 edits the folder, Delete deletes it (what the main window then
        // does is not this test's: its handlers are cut off).
        auto* pane = qobject_cast<FolderTreePane*>(view->parentWidget());
        QVERIFY(pane);
        pane->disconnect(m_main.get());
        QSignalSpy edits(pane, &FolderTreePane::editFolderRequested);
        QSignalSpy deletes(pane, &FolderTreePane::deleteFolderRequested);
        QTest::keyClick(view, Qt::Key_F2);
        QTest::keyClick(view, Qt::Key_Delete);
        // Only folder nodes turn F2 and Delete into edit and delete requests; on a root or the
        // recycle bin, neither signal is emitted.
        QCOMPARE(edits.count(), shown ? 1 : 0);
        QCOMPARE(deletes.count(), shown ? 1 : 0);
    }

    void aDropShowsInTheTreeAndTheOpenList_data()
    {
        QTest::addColumn<bool>("onTree");
        QTest::newRow("on the tree's folder") << true;
        QTest::newRow("on the folder's list") << false;
    }
    void aDropShowsInTheTreeAndTheOpenList()
    {
        QFETCH(bool, onTree);
        ScriptedPrompt prompt;
        QTemporaryDir files;
        // Builds 季度/一月/a.txt and a loose b.txt; both 季度 and b.txt are dropped together, either on
        // the 合同 node of the tree or on the list showing that folder.
        QVERIFY(QDir().mkpath(files.filePath(QStringLiteral("季度/一月"))));
        for (const QString& name : {QStringLiteral("季度/一月/a.txt"), QStringLiteral("b.txt")}) {
            QFile f(files.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("text");
        }
        QTreeWidget* personal = tree("TreeView1");
        clickNode(personal, nodeKey("folder"));
        frmChild* list = m_main->defaultPersonalList();
        QVERIFY(list);
        auto* rows = list->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
        QCOMPARE(rows->topLevelItemCount(), 0);

        QWidget* viewport = onTree ? personal->viewport() : rows->viewport();
        const QPoint at = onTree ? personal->visualItemRect(TreeNodeItems::find(personal, nodeKey("folder"))).center()
                                 : QPoint(20, 20);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(files.filePath(QStringLiteral("季度"))),
                      QUrl::fromLocalFile(files.filePath(QStringLiteral("b.txt")))});
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // As in a real drag, the enter event must be accepted before the drop is sent.
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        QTRY_COMPARE(prompt.texts(), QStringList{QStringLiteral("文档导入完成。")});

        // The new folders are in the tree, the new documents in the open list (those below its folder too).
        const qint64 quarter =
            m_t.db()
                .scalar(QStringLiteral("SELECT ID FROM T_Hx_Class WHERE UpID=? AND MC='季度'"), {m_ids.value("folder")})
                .toLongLong();
        QVERIFY(quarter > 0);
        QTRY_VERIFY(TreeNodeItems::find(personal, QString::number(quarter) + QStringLiteral("Child")));
        QTRY_COMPARE(rows->topLevelItemCount(), 2);
    }

    void refreshReloadsTree()
    {
        QTreeWidget* personal = tree("TreeView1");
        // A folder inserted directly into the database is absent from the tree until refresh
        // reloads it, and the recycle bin node is rebuilt along with it.
        const qint64 added = personalFolder(QStringLiteral("新建"), m_ids.value("root"));
        QVERIFY(!TreeNodeItems::find(personal, QString::number(added) + QStringLiteral("Child")));
        action("Toolbar2", "refresh")->trigger();
        QVERIFY(TreeNodeItems::find(personal, QString::number(added) + QStringLiteral("Child")));
        QVERIFY(TreeNodeItems::find(personal, QStringLiteral("HSZ")));
    }

private:
    // Removes plain files only; any subdirectories stay.
    static void deleteLeftovers(const QString& dir)
    {
        for (const QString& f : QDir(dir).entryList(QDir::Files))
            QFile::remove(dir + QLatin1Char('/') + f);
    }
};

PELMORA_TEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
