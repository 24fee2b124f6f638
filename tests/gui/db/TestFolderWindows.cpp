/*
 * Exercises the public-folder list window (frmCooperation), the personal and public folder
 * editors, the member grid, the access view and the main window's public tree against a test
 * database. init rebuilds the folders 公文, 通知, 机密, 空, 林 and 合同, the users lin, wang and zhao and
 * their ZxFwQX rights strings before every test, and records each id by name in m_ids. signIn
 * loads one of those users into the Session singleton, with the public root and visible-folder
 * lists that Rights::ExpandFolderList computes, so it must come before any window is opened.
 * openPublic then opens a list on a folder, and the helpers read its rows by their KeyRole keys.
 * ScriptedPrompt supplies queued answers and records the texts shown, which the tests compare.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "data/FolderTrees.h"
#include "data/Rights.h"
#include "folders/FolderMembers.h"
#include "gui/docstore/frmOpenFile.h"
#include "gui/folders/TreeNodeItems.h"
#include "gui/folders/frmAccess.h"
#include "gui/folders/frmClass.h"
#include "gui/folders/frmClassSelUser.h"
#include "gui/folders/frmZyml.h"
#include "gui/lists/frmCooperation.h"
#include "gui/main/frmMain.h"
#include "lists/ListTag.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

// Public folders 公文 > 通知 (visible to lin) and 公文 > 机密 (not), created by wang; 空 on its own. lin sees 公文
// at his top with read, write and lock/unlock, without browsing others' documents or managing members; wang is a
// manager with every right on 公文.
// Personal folders of lin: 林 > 合同.
class TestFolderWindows : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Ids by name: folders under their own names, documents as "doc:" plus the name, users under
    // their accounts. It is cleared in init, and value() gives 0 for a name never inserted.
    QHash<QString, qint64> m_ids;

    Db& db() { return m_t.db(); }
    // Fails the test with the database's last error when the statement does not succeed.
    void run(const QString& sql, const QVariantList& params = {})
    {
        QVERIFY2(db().run(sql, params), qPrintable(db().lastError()));
    }
    // Any table name other than T_Hx_Class makes a public folder created by wang. An empty up
    // gives UpID 0 (top level). Otherwise the parent's id is looked up by name, so the parent must
    // be made first.
    qint64 folder(const char* table, const QString& name, const QString& up)
    {
        const bool personal = QLatin1String(table) == QLatin1String("T_Hx_Class");
        const qint64 id =
            db().insertReturningId(personal ? "INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES(?,?,0)"
                                            : "INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES(?,?,0,'wang')",
                                   {name, up.isEmpty() ? 0 : m_ids.value(up)});
        m_ids.insert(name, id);
        return id;
    }
    // Every document is placed in 公文 through T_Zx_Class_File. A nonzero isKey also sets
    // KeyPublicFolder to 公文, which the list shows as locked (red text, "已锁定" tooltip).
    qint64 document(const QString& name, const QString& creator, int isKey = 0)
    {
        const qint64 id = db().insertReturningId(
            QStringLiteral(
                "INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,Creator,IsKey,KeyUser,KeyPublicFolder) "
                "VALUES(?,'doc',10,?,?,'0',?)"),
            {name, creator, isKey, isKey ? m_ids.value("公文") : 0});
        run("INSERT INTO T_Zx_Class_File(Zx_Class_ID,FileID) VALUES(?,?)", {m_ids.value("公文"), id});
        m_ids.insert("doc:" + name, id);
        return id;
    }
    // Builds one ZxFwQX entry as "id,rest"; the tests join entries with ';'. For example, if 公文's
    // id is 5, entry("公文","1,110001") gives "5,1,110001".
    QString entry(const QString& name, const char* rest) { return QString::number(m_ids.value(name)) + ',' + rest; }
    // Only wang is made a manager. The root and visible id lists come from the stored rights, so
    // the folders a user's list shows follow the ZxFwQX set in init or by the test.
    void signIn(const QString& zh)
    {
        Session& s = Session::instance();
        s.reset();
        s.setDb(&db());
        s.user.id = db().scalar("SELECT ID FROM T_User WHERE ZH=?", {zh}).toInt();
        s.user.usercode = zh;
        s.user.ismanager = zh == QLatin1String("wang");
        s.user.hxfwqx = db().scalar("SELECT HxFwQX FROM T_User WHERE ZH=?", {zh}).toString();
        s.user.zxfwqx = db().scalar("SELECT ZxFwQX FROM T_User WHERE ZH=?", {zh}).toString();
        FolderTrees::PublicLists lists;
        QVERIFY(Rights::ExpandFolderList(db(), zh, &lists));
        s.PublicRootIds = lists.rootIds;
        s.PublicVisibleIds = lists.visibleIds;
    }
    // The list is filled before it is shown. Assigning the result to the same pointer again
    // destroys the previous window.
    std::unique_ptr<frmCooperation> openPublic(const QString& name)
    {
        auto w = std::make_unique<frmCooperation>();
        w->setTag(ListTag::publicFolder(m_ids.value(name)).text());
        w->CreateTmpFileList();
        w->show();
        return w;
    }
    static QTreeWidget* list(frmCooperation* w) { return w->findChild<QTreeWidget*>("ListView1"); }
    // Top-level row keys in display order, in the forms "Up<id>", "Folder<id>" and "FileID<id>".
    static QStringList keys(frmCooperation* w)
    {
        QStringList k;
        for (int i = 0; i < list(w)->topLevelItemCount(); ++i)
            k << list(w)->topLevelItem(i)->data(0, frmCooperation::KeyRole).toString();
        return k;
    }
    // First top-level row whose key matches, or nullptr, which tests use to check that a row has
    // gone.
    static QTreeWidgetItem* row(frmCooperation* w, const QString& key)
    {
        for (int i = 0; i < list(w)->topLevelItemCount(); ++i) {
            if (list(w)->topLevelItem(i)->data(0, frmCooperation::KeyRole).toString() == key)
                return list(w)->topLevelItem(i);
        }
        return nullptr;
    }
    static QString count(frmCooperation* w) { return w->findChild<QLabel*>("Label1")->text(); }
    // Triggers the action with the given object name inside the toolbar with the given object
    // name.
    static void command(QWidget* w, const char* toolbar, const char* key)
    {
        w->findChild<QToolBar*>(toolbar)->findChild<QAction*>(key)->trigger();
    }
    static QStringList gridColumn(const QTableWidget* grid, int c)
    {
        QStringList texts;
        for (int r = 0; r < grid->rowCount(); ++r)
            texts << grid->item(r, c)->text();
        return texts;
    }
    // Reads the stored rights string, not the session's copy, so it shows only what a save wrote.
    QString zx(const QString& zh) { return db().scalar("SELECT ZxFwQX FROM T_User WHERE ZH=?", {zh}).toString(); }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(ProfileDirs::ensureWorkingDirs());
    }
    // Creation order matters: each child folder looks up its parent's id, which must already be in
    // m_ids.
    void init()
    {
        QVERIFY(m_t.reset());
        m_ids.clear();
        folder("T_Zx_Class", "公文", {});
        folder("T_Zx_Class", "通知", "公文");
        folder("T_Zx_Class", "机密", "公文");
        folder("T_Zx_Class", "空", {});
        folder("T_Hx_Class", "林", {});
        folder("T_Hx_Class", "合同", "林");
        // lin's personal root is 林. He has entries for 公文, 通知 and 空 but none for 机密, which is why
        // he never sees it.
        run("INSERT INTO T_User(ZH,XM,Dept_ID,HxFwQX,ZxFwQX) VALUES('lin','林',1,?,?)",
            {QString::number(m_ids.value("林")),
             QString(entry("公文", "1,110001") + ';' + entry("通知", "0,110001") + ';' + entry("空", "1,100000"))});
        // wang holds the public-folder menus' rights (new, delete, properties).
        run("INSERT INTO T_User(ZH,XM,Dept_ID,IsManager,ZxFwQX,UserQX) VALUES('wang','王',1,1,?,',6,7,8,')",
            {entry("公文", "1,111111")});
        // zhao starts with no folder rights; tests give him some when they need them.
        run("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES('zhao','赵',1)");
        // User ids are kept by account for the member grid and selection checks.
        m_ids.insert("lin", db().scalar("SELECT ID FROM T_User WHERE ZH='lin'").toLongLong());
        m_ids.insert("wang", db().scalar("SELECT ID FROM T_User WHERE ZH='wang'").toLongLong());
        m_ids.insert("zhao", db().scalar("SELECT ID FROM T_User WHERE ZH='zhao'").toLongLong());
    }
    void cleanupTestCase() { Session::instance().setDb(nullptr); }

    void folderShowsUpRowVisibleSubfoldersAndPlacedDocuments()
    {
        document("林的", "lin");
        document("王的", "wang", 1);
        signIn("wang");
        auto w = openPublic("公文");
        // The way up comes first, then the subfolders, then the documents; wang sees 机密 and both
        // documents.
        QCOMPARE(keys(w.get()), (QStringList{"Up" + QString::number(m_ids.value("公文")),
                                             "Folder" + QString::number(m_ids.value("通知")),
                                             "Folder" + QString::number(m_ids.value("机密")),
                                             "FileID" + QString::number(m_ids.value("doc:王的")),
                                             "FileID" + QString::number(m_ids.value("doc:林的"))}));
        // The count covers documents only: 2, though the list has 5 rows.
        QCOMPARE(count(w.get()), QStringLiteral("共有2份文档 "));
        QTreeWidgetItem* locked = row(w.get(), "FileID" + QString::number(m_ids.value("doc:王的")));
        // The document locked by the public folder shows red in column 3 and says so in its
        // tooltip.
        QCOMPARE(locked->foreground(3).color(), QColor(255, 0, 0));
        QCOMPARE(locked->toolTip(0), QStringLiteral("已锁定(王的.doc)"));
        QCOMPARE(list(w.get())->topLevelItem(0)->text(0), QStringLiteral("返回至上级"));

        // lin sees neither 机密 nor wang's document.
        signIn("lin");
        w = openPublic("公文");
        // For lin: the way up, 通知 and his own document, so 3 rows.
        QCOMPARE(keys(w.get()).size(), 3);
        QVERIFY(row(w.get(), "Folder" + QString::number(m_ids.value("通知"))));
        QCOMPARE(count(w.get()), QStringLiteral("共有1份文档 "));

        // 空 has no subfolders or documents, so only the way-up row is left.
        w = openPublic("空");
        QCOMPARE(keys(w.get()).size(), 1);
        QCOMPARE(count(w.get()), QStringLiteral("共有0份文档 "));
    }

    // Sorting by a column orders the documents only: the way up and the folders stay on top, in either order.
    void sortKeepsTheWayUpAndTheFoldersFirst_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("documents");
        // One click sorts descending and a second ascending. For the creator column, aa is wang's
        // and zz is lin's, so descending puts aa first.
        QTest::newRow("name, descending") << 0 << 1 << QStringList{"zz", "aa"};
        QTest::newRow("name, ascending") << 0 << 2 << QStringList{"aa", "zz"};
        QTest::newRow("creator, descending") << 7 << 1 << QStringList{"aa", "zz"};
        QTest::newRow("creator, ascending") << 7 << 2 << QStringList{"zz", "aa"};
    }
    void sortKeepsTheWayUpAndTheFoldersFirst()
    {
        QFETCH(int, column);
        QFETCH(int, clicks);
        QFETCH(QStringList, documents);
        document("aa", "wang");
        document("zz", "lin");
        signIn("wang");
        auto w = openPublic("公文");
        for (int i = 0; i < clicks; ++i)
            Q_EMIT list(w.get())->header()->sectionClicked(column);
        QStringList expected{"Up" + QString::number(m_ids.value("公文")),
                             "Folder" + QString::number(m_ids.value("通知")),
                             "Folder" + QString::number(m_ids.value("机密"))};
        for (const QString& name : documents)
            expected << "FileID" + QString::number(m_ids.value("doc:" + name));
        QCOMPARE(keys(w.get()), expected);
    }

    void doubleClickNavigatesButNeverAboveTheHighestVisibleFolder()
    {
        signIn("lin");
        auto w = openPublic("公文");
        // The tag names the folder on show; it stays the same when the move up is refused.
        const QString top = w->tag();
        // Up from the highest visible folder: nothing.
        w->openRow(list(w.get())->topLevelItem(0));
        QCOMPARE(w->tag(), top);
        w->openRow(row(w.get(), "Folder" + QString::number(m_ids.value("通知"))));
        QCOMPARE(w->folderId(), m_ids.value("通知"));
        QCOMPARE(w->windowTitle(), QStringLiteral("公共文件夹:\\\\公文\\\\通知"));
        // 通知 has nothing visible inside it, so only its way-up row is listed.
        QCOMPARE(keys(w.get()), QStringList{"Up" + QString::number(m_ids.value("通知"))});
        w->openRow(list(w.get())->topLevelItem(0));
        QCOMPARE(w->folderId(), m_ids.value("公文"));
        QCOMPARE(w->windowTitle(), QStringLiteral("公共文件夹:\\\\公文"));
    }

    void downloadNeedsADocumentAndTheReadRight()
    {
        document("林的", "lin");
        // zhao gets an entry for 公文 without the read right, so the list opens but a download is
        // refused.
        run("UPDATE T_User SET ZxFwQX=? WHERE ZH='zhao'", {entry("公文", "1,011000")});
        signIn("zhao");
        ScriptedPrompt prompt;
        auto w = openPublic("公文");
        // Only the up and folder rows selected: nothing at all.
        list(w.get())->topLevelItem(0)->setSelected(true);
        command(w.get(), "Toolbar1", "xzwd");
        QVERIFY(prompt.shown.isEmpty());
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<frmOpenFile*>(top));
        row(w.get(), "FileID" + QString::number(m_ids.value("doc:林的")))->setSelected(true);
        command(w.get(), "Toolbar1", "xzwd");
        QCOMPARE(prompt.lastText(), QStringLiteral("对不起，在该文件夹下您没有读取权限,请与系统管理员联系。"));
    }

    void lockToggleAsksAndReloads()
    {
        const qint64 free = document("空闲", "lin");
        const qint64 locked = document("已锁", "lin", 1);
        signIn("lin");
        ScriptedPrompt prompt;
        // One Yes for the confirmation the toggle asks.
        prompt.answers.enqueue(Prompt::Answer::Yes);
        auto w = openPublic("公文");
        // selectAll takes in the up and folder rows as well; only the two documents change, each
        // to the opposite lock state.
        list(w.get())->selectAll();
        command(w.get(), "Toolbar1", "sdwd");
        QCOMPARE(prompt.texts(), (QStringList{"确定解锁或锁定选中的文档吗？", "锁定解锁成功。"}));
        QCOMPARE(db().scalar("SELECT IsKey FROM T_FileInfo WHERE ID=?", {free}).toInt(), 1);
        QCOMPARE(db().scalar("SELECT IsKey FROM T_FileInfo WHERE ID=?", {locked}).toInt(), 0);
        // The list was reloaded, so the document locked just now shows the lock tooltip.
        QCOMPARE(row(w.get(), "FileID" + QString::number(free))->toolTip(0), QStringLiteral("已锁定(空闲.doc)"));
    }

    // "移除文档" answers everyone: a plain member is refused; the creator hears what went and which document
    // stayed, and why; the list shows what is left.
    void removingDocumentsSaysWhatStayed()
    {
        const qint64 free = document("空闲", "lin");
        const qint64 locked = document("已锁", "lin", 1);
        signIn("lin");
        ScriptedPrompt prompt;
        prompt.answers.enqueue(Prompt::Answer::Yes);
        auto w = openPublic("公文");
        list(w.get())->selectAll();
        command(w.get(), "Toolbar1", "ycwd");
        // The refusal comes before anything is removed, so the count still shows both documents.
        QCOMPARE(prompt.lastText(), QStringLiteral("对不起，仅管理员与此公共文件夹的创建者才能移除文档。"));
        QCOMPARE(count(w.get()), QStringLiteral("共有2份文档 "));

        signIn("wang");
        prompt.clear();
        prompt.answers.enqueue(Prompt::Answer::Yes);
        w = openPublic("公文");
        list(w.get())->selectAll();
        command(w.get(), "Toolbar1", "ycwd");
        // As the creator's side, wang removes the free document only; the locked one is named with
        // the reason.
        QCOMPARE(prompt.lastText(),
                 QStringLiteral("已移除1份文档。\n以下文档被公共文件夹锁定，未移除（请先解锁）：已锁.doc"));
        QVERIFY(!row(w.get(), "FileID" + QString::number(free)));
        QVERIFY(row(w.get(), "FileID" + QString::number(locked)));
    }

    void memberTabIsRefusedToAPlainMember()
    {
        signIn("lin");
        ScriptedPrompt prompt;
        auto w = openPublic("公文");
        auto* tabs = w->findChild<QTabBar*>("TabStrip1");
        // Choosing the member tab as lin is refused, the bar goes back to tab 0 and the grid is
        // never filled.
        tabs->setCurrentIndex(1);
        QCOMPARE(prompt.lastText(), QStringLiteral("您无权进行成员管理。"));
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(w->memberGrid()->rowCount(), 0);
    }

    // The manager opens the member tab, adds zhao through the member-selection window, tries to remove the
    // creator, removes lin and saves.
    // Long member names and department paths show whole in the member grid.
    void memberNamesShowWhole()
    {
        run("UPDATE T_User SET XM='欧阳长名字的同事' WHERE ZH='lin'");
        run("UPDATE T_Dept SET MC='市场营销与客户服务中心华东大区总部' WHERE ID=1");
        signIn("wang");
        auto w = openPublic("公文");
        w->findChild<QTabBar*>("TabStrip1")->setCurrentIndex(1);
        QTableWidget* grid = w->memberGrid();
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("lin(欧阳长名字的同事)"));
        for (int c : {1, 2}) {
            const QString text = grid->item(0, c)->text();
            // Each cell must fit its text with at least 6 pixels to spare.
            QVERIFY2(grid->columnWidth(c) >= grid->fontMetrics().horizontalAdvance(text) + 6, qPrintable(text));
        }
    }

    void memberGridAddRemoveSave()
    {
        // zhao already belongs to 空, so the save must keep that entry while adding 公文.
        run("UPDATE T_User SET ZxFwQX=? WHERE ZH='zhao'", {entry("空", "1,100000")});
        signIn("wang");
        ScriptedPrompt prompt;
        auto w = openPublic("公文");
        w->findChild<QTabBar*>("TabStrip1")->setCurrentIndex(1);
        QTableWidget* grid = w->memberGrid();
        QCOMPARE(gridColumn(grid, 2), (QStringList{"lin(林)", "wang(王)"}));
        // Column 1 holds the department path of department 1.
        QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("\\\\总公司"));

        QCOMPARE(grid->item(0, 3)->checkState(), Qt::Checked);   // root
        QCOMPARE(grid->item(0, 4)->checkState(), Qt::Checked);   // read
        QCOMPARE(grid->item(0, 6)->checkState(), Qt::Unchecked); // browse others
        QCOMPARE(grid->item(0, 9)->checkState(), Qt::Checked);   // lock/unlock
        // The id column (0) and the root column (3) are there but hidden.
        QVERIFY(grid->isColumnHidden(0) && grid->isColumnHidden(3));

        command(w.get(), "Toolbar2", "tjcy");
        frmClassSelUser* selection = w->memberSelection();
        QVERIFY(selection);
        QCOMPARE(selection->windowTitle(), QStringLiteral("人员选择"));
        // The selection window starts with the current members ticked, as a comma-led id list.
        QCOMPARE(selection->chosenIds(), QStringLiteral(",%1,%2").arg(m_ids.value("lin")).arg(m_ids.value("wang")));
        auto* tree = selection->findChild<QTreeWidget*>("TVW");
        // zhao's node is found through the user id encoded in its key, not through its text.
        for (QTreeWidgetItem* item : TreeNodeItems::itemsInOrder(tree)) {
            if (FolderTrees::MemberKeyUserId(TreeNodeItems::key(item)) == m_ids.value("zhao"))
                item->setCheckState(0, Qt::Checked);
        }
        selection->choose();
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->item(2, 0)->text(), QString::number(m_ids.value("zhao")));
        // The new member's row gets its write box ticked on top of the defaults.
        grid->item(2, 5)->setCheckState(Qt::Checked); // write only

        // wang created the folder: he stays.
        grid->setCurrentCell(1, 2);
        command(w.get(), "Toolbar2", "yccy");
        QCOMPARE(prompt.lastText(), QStringLiteral("公共文件夹创建者不能移除。"));
        QCOMPARE(grid->rowCount(), 3);
        grid->setCurrentCell(0, 2);
        command(w.get(), "Toolbar2", "yccy");
        QCOMPARE(gridColumn(grid, 0),
                 (QStringList{QString::number(m_ids.value("wang")), QString::number(m_ids.value("zhao"))}));
        // Nothing is stored before the save.
        QVERIFY(zx("lin").contains(entry("公文", "1,")));

        command(w.get(), "Toolbar2", "bclb");
        QCOMPARE(prompt.lastText(), QStringLiteral("保存成功。"));
        // lin loses only his 公文 entry; 通知 and 空 stay in their order.
        QCOMPARE(zx("lin"), entry("通知", "0,110001") + ';' + entry("空", "1,100000"));
        QCOMPARE(zx("wang"), entry("公文", "1,111111"));
        // zhao's 公文 entry is appended after his existing 空 entry.
        QCOMPARE(zx("zhao"), entry("空", "1,100000") + ';' + entry("公文", "1,110000"));
    }

    // Another desk adds zhao to the folder while this one has the grid open; this one removes lin and saves: zhao
    // stays a member, and a save that changed nothing more leaves him too.
    void memberGridKeepsWhatAnotherDeskSaved()
    {
        signIn("wang");
        ScriptedPrompt prompt;
        auto w = openPublic("公文");
        w->findChild<QTabBar*>("TabStrip1")->setCurrentIndex(1);
        QTableWidget* grid = w->memberGrid();
        QCOMPARE(gridColumn(grid, 2), (QStringList{"lin(林)", "wang(王)"}));

        // Another desk is simulated by saving through FolderMembers directly: zhao added with read
        // only, nobody removed.
        FolderMembers::Row zhao;
        zhao.userId = m_ids.value("zhao");
        zhao.ticks.read = true;
        QVERIFY(FolderMembers(db(), Session::instance().user).save(m_ids.value("公文"), {zhao}, {}).ok());

        grid->setCurrentCell(0, 2);
        command(w.get(), "Toolbar2", "yccy");
        // This desk's grid never showed zhao; it removes lin and saves.
        command(w.get(), "Toolbar2", "bclb");
        QCOMPARE(prompt.lastText(), QStringLiteral("保存成功。"));
        QVERIFY(!zx("lin").contains(entry("公文", "")));
        QCOMPARE(zx("wang"), entry("公文", "1,111111"));
        // zhao keeps the read-only entry the other desk stored.
        QCOMPARE(zx("zhao"), entry("公文", "1,100000"));
        // A second save with no edits in between still leaves zhao as he was.
        command(w.get(), "Toolbar2", "bclb");
        QCOMPARE(zx("zhao"), entry("公文", "1,100000"));
    }

    // "访问权限" lists who reaches the folder and how, with the current document's shares; a user who may not
    // manage the members is refused and sees no list.
    void accessViewListsWhoReachesTheFolder()
    {
        // The document's id from document() goes straight into a share for zhao.
        run("INSERT INTO T_FileShare(FileID,FileZXClass,UserCode,IsReadOnly) VALUES(?,0,'zhao',0)",
            {document(QStringLiteral("通报"), QStringLiteral("wang"))});
        signIn("wang");
        ScriptedPrompt prompt;
        auto w = openPublic("公文");
        // Collects only the visible frmAccess windows, so one that was closed does not count.
        const auto accessViews = [] {
            QList<frmAccess*> found;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* v = qobject_cast<frmAccess*>(top); v && v->isVisible())
                    found << v;
            }
            return found;
        };
        auto* list = w->findChild<QTreeWidget*>("ListView1");
        const QList<QTreeWidgetItem*> rows = list->findItems("通报.doc", Qt::MatchExactly, 0);
        QCOMPARE(rows.size(), 1);
        list->setCurrentItem(rows.first());
        command(w.get(), "Toolbar2", "fwqx");
        QCOMPARE(accessViews().size(), 1);
        frmAccess* view = accessViews().first();
        QVERIFY(view->windowTitle().endsWith(QStringLiteral("\\通报.doc")));
        QTableWidget* grid = view->grid();
        QStringList lines;
        for (int r = 0; r < grid->rowCount(); ++r)
            lines << grid->item(r, 0)->text() + QLatin1Char(' ') + grid->item(r, 2)->text();
        // Each line joins column 0 (the user) and column 2 (how that user reaches the folder).
        QCOMPARE(lines, (QStringList{"lin(林) 直接授予", "wang(王) 直接授予", "zhao(赵) 共享（只读）"}));
        QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("√")); // lin reads
        QCOMPARE(grid->item(0, 5)->text(), QString());           // and does not browse others' documents
        view->close();

        signIn("lin");
        auto refused = openPublic("公文");
        command(refused.get(), "Toolbar2", "fwqx");
        QCOMPARE(prompt.lastText(), QStringLiteral("您无权进行成员管理。"));
        // Retried until no access view is visible, after lin's refusal.
        QTRY_VERIFY(accessViews().isEmpty());
    }

    void personalEditorKeepsTheParentForTheNextFolder()
    {
        signIn("lin");
        ScriptedPrompt prompt;
        // Yes continues after the first save; No ends after the second.
        prompt.answers.enqueue(Prompt::Answer::Yes);
        prompt.answers.enqueue(Prompt::Answer::No);
        frmZyml editor;
        int saves = 0;
        // Counts the saved signal once per successful save.
        connect(&editor, &FolderEditor::saved, [&saves] { ++saves; });
        editor.prepareNew(m_ids.value("合同"));
        QCOMPARE(editor.findChild<QLineEdit*>("Text8")->text(), QStringLiteral("\\\\林\\\\合同"));
        auto* sort = editor.findChild<QLineEdit*>("Text7");
        sort->clear();
        // The letter is dropped and the digits kept, giving "12".
        QTest::keyClicks(sort, "1x2");
        QCOMPARE(sort->text(), QStringLiteral("12"));
        editor.findChild<QLineEdit*>("Text1")->setText("第一");
        editor.save();
        QCOMPARE(prompt.lastText(), QStringLiteral("新增成功,继续新增?"));
        // After Yes, the form is cleared for the next folder: empty name, sort back to "0", parent
        // still 合同.
        QCOMPARE(editor.findChild<QLineEdit*>("Text1")->text(), QString());
        QCOMPARE(sort->text(), QStringLiteral("0"));
        editor.findChild<QLineEdit*>("Text1")->setText("第二");
        editor.save();
        QCOMPARE(saves, 2);
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM T_Hx_Class WHERE UpID=?", {m_ids.value("合同")}).toInt(), 2);
        QCOMPARE(db().scalar("SELECT Sort FROM T_Hx_Class WHERE MC='第一'").toInt(), 12);

        // The root of the hidden tree chooses nothing in the personal editor.
        editor.toggleTree();
        auto* tree = editor.findChild<QTreeWidget*>("TreeView1");
        // In the personal editor, choosing the tree's root item leaves the parent at 合同.
        editor.chooseParent(tree->topLevelItem(0));
        QCOMPARE(editor.parentId(), m_ids.value("合同"));
    }

    // The sort box refuses typed letters but keeps the editing keys and shortcuts of any box.
    void sortBoxKeepsEditingKeys_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expected");
        // Empty clipboard: Ctrl+A, Delete, then typing "x7" gives "7". Otherwise Ctrl+V replaces
        // the selected "123" with the clipboard text.
        QTest::newRow("select all, delete, type") << ""
                                                  << "7";
        QTest::newRow("select all, paste") << "42"
                                           << "42";
    }
    void sortBoxKeepsEditingKeys()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        signIn("wang");
        frmClass editor;
        // Parent 0 means a new folder at the top level.
        editor.prepareNew(0);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto* sort = editor.findChild<QLineEdit*>("Text7");
        sort->setText(QStringLiteral("123"));
        sort->setFocus();
        QTest::keyClick(sort, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(sort->selectedText(), QStringLiteral("123"));
        if (clipboard.isEmpty()) {
            QTest::keyClick(sort, Qt::Key_Delete);
            QCOMPARE(sort->text(), QString());
            QTest::keyClicks(sort, QStringLiteral("x7"));
        } else {
            QApplication::clipboard()->setText(clipboard);
            QTest::keyClick(sort, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(sort->text(), expected);
    }

    // The parent tree opens a dozen rows high and the dialog takes back its height when it closes.
    void parentTreeIsTallAndGoesAwayWhole()
    {
        signIn("wang");
        frmClass editor;
        editor.prepareNew(0);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // The height before the tree opens, which the dialog must return to.
        const int height = editor.height();
        editor.toggleTree();
        auto* tree = editor.findChild<QTreeWidget*>("TreeView1");
        QTRY_VERIFY(tree->isVisible());
        // At least twelve text lines high.
        QVERIFY2(tree->height() >= tree->fontMetrics().height() * 12, qPrintable(QString::number(tree->height())));
        // Tree nodes are found by the key "<id>Child".
        editor.chooseParent(TreeNodeItems::find(tree, QString::number(m_ids.value("通知")) + "Child"));
        QVERIFY(tree->isHidden());
        // Retried because the dialog's resize may land only after pending events run.
        QTRY_COMPARE(editor.height(), height);
    }

    void publicEditorRefusesItsOwnSubfolderAsParentAndStaysOpen()
    {
        signIn("wang");
        ScriptedPrompt prompt;
        frmClass editor;
        QVERIFY(editor.prepareEdit(m_ids.value("公文")));
        // 公文 sits at the top level, so its parent path is the public root.
        QCOMPARE(editor.findChild<QLineEdit*>("Text8")->text(), QStringLiteral("\\\\公共文件夹"));
        editor.show();
        editor.toggleTree();
        auto* tree = editor.findChild<QTreeWidget*>("TreeView1");
        // 通知 is inside 公文 itself, so saving with it as parent must be refused.
        editor.chooseParent(TreeNodeItems::find(tree, QString::number(m_ids.value("通知")) + "Child"));
        QCOMPARE(editor.parentText(), QStringLiteral("\\\\公文\\\\通知"));
        editor.save();
        QCOMPARE(prompt.lastText(), QStringLiteral("不允许将上级公共文件夹移至子公共文件夹。"));
        QVERIFY(editor.isVisible());
        // The tree's root is the top level.
        editor.toggleTree();
        // Unlike the personal editor, choosing the root here sets the parent to 0 and the path to
        // the public root.
        editor.chooseParent(tree->topLevelItem(0));
        QCOMPARE(editor.parentId(), qint64(0));
        QCOMPARE(editor.parentText(), QStringLiteral("\\\\公共文件夹"));
    }

    void newPublicFolderUpdatesTheSignedInUser()
    {
        signIn("wang");
        ScriptedPrompt prompt;
        // No to "continue adding?", so the editor closes after one save.
        prompt.answers.enqueue(Prompt::Answer::No);
        frmClass editor;
        editor.prepareNew(m_ids.value("公文"));
        editor.findChild<QLineEdit*>("Text1")->setText("新公共");
        editor.save();
        const qint64 id = db().scalar("SELECT ID FROM T_Zx_Class WHERE MC='新公共'").toLongLong();
        QVERIFY(id > 0);
        // The new folder's entry is appended to wang's rights with 0 where 公文's has 1, both in the
        // database and in the session copy.
        const QString expected = entry("公文", "1,111111") + ';' + QString::number(id) + ",0,111111";
        QCOMPARE(zx("wang"), expected);
        QCOMPARE(Session::instance().user.zxfwqx, expected);
    }

    // A reload keeps the nodes as they were opened, so that the next 展开/收缩 click does what it says.
    void treeReloadKeepsExpansionAndTheToggleInStep()
    {
        signIn("wang");
        ScriptedPrompt prompt;
        frmMain main;
        QVERIFY(main.load(false));
        auto* tree = main.findChild<QTreeWidget*>("TreeView2");
        QAction* toggle = main.findChild<QToolBar*>("Toolbar3")->findChild<QAction*>("ex");
        QAction* reload = main.findChild<QToolBar*>("Toolbar3")->findChild<QAction*>("refresh");
        // The node is looked up again on each call rather than kept, so every check sees the item
        // the tree holds after a reload.
        const auto node = [tree, this] {
            return TreeNodeItems::find(tree, QString::number(m_ids.value("公文")) + "Child");
        };
        // The first toggle expands the node, and the action's text switches to 收缩.
        toggle->trigger();
        QVERIFY(node()->isExpanded());
        QCOMPARE(toggle->text(), QStringLiteral("收缩"));
        reload->trigger();
        QVERIFY(node()->isExpanded());
        toggle->trigger();
        QVERIFY(!node()->isExpanded());
        QCOMPARE(toggle->text(), QStringLiteral("展开"));
        reload->trigger();
        QVERIFY(!node()->isExpanded());
    }

    // A folder deleted meanwhile: "记录不存在。" shows over the main window, the editor not being on the screen.
    void vanishedFolderIsToldOverTheMainWindow()
    {
        // wang gets the menu rights 6, 7 and 8, and 空 as his only public folder.
        run("UPDATE T_User SET UserQX=',6,7,8,', ZxFwQX=? WHERE ZH='wang'", {entry("空", "1,111111")});
        signIn("wang");
        frmMain main;
        QVERIFY(main.load(false));
        // A fixed geometry, so the message box's centre can be compared with the window's.
        main.setGeometry(100, 100, 1000, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* tree = main.findChild<QTreeWidget*>("TreeView2");
        tree->setCurrentItem(TreeNodeItems::find(tree, QString::number(m_ids.value("空")) + "Child"));
        // The folder is deleted after it was selected, so the properties command finds nothing.
        run("DELETE FROM T_Zx_Class WHERE ID=?", {m_ids.value("空")});
        QString text;
        QPoint offset;
        // The timer runs inside the modal box's own event loop. It reads the text and the offset
        // from the main window's centre, then closes the box so the trigger below returns.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            text = box->text();
            offset = box->frameGeometry().center() - main.frameGeometry().center();
            box->close();
        });
        // The menu's actions are found by their text and the matching one is triggered.
        for (QAction* a : main.findChild<QMenu*>("PublicFolderMenu")->actions()) {
            if (a->text() == QStringLiteral("文件夹属性"))
                a->trigger();
        }
        QCOMPARE(text, QStringLiteral("记录不存在。"));
        // The box must be centred on the main window, within 40 pixels of Manhattan distance.
        QVERIFY2(offset.manhattanLength() < 40, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    }

    // The public tree's menu: the function right first, then the question, the delete and a fresh tree.
    void mainWindowTreeMenuDeletesAndReloads_data()
    {
        QTest::addColumn<QString>("userqx");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("gone");
        // With right 7 the question comes, then the delete; without it only the refusal is shown.
        QTest::newRow("with right 7") << ",6,7,8," << QStringList{"确定删除此文件夹吗？", "删除成功。"} << true;
        QTest::newRow("without it") << ",6,8," << QStringList{"对不起，你没有权限(请与系统管理员联系)。"} << false;
    }
    void mainWindowTreeMenuDeletesAndReloads()
    {
        QFETCH(QString, userqx);
        QFETCH(QStringList, texts);
        QFETCH(bool, gone);
        // wang reaches both 公文 and 空, so 公文 can be expanded while 空 is deleted.
        run("UPDATE T_User SET UserQX=?, ZxFwQX=? WHERE ZH='wang'",
            {userqx, QString(entry("公文", "1,111111") + ';' + entry("空", "1,111111"))});
        signIn("wang");
        ScriptedPrompt prompt;
        prompt.answers.enqueue(Prompt::Answer::Yes);
        frmMain main;
        QVERIFY(main.load(false));
        auto* tree = main.findChild<QTreeWidget*>("TreeView2");
        const QString key = QString::number(m_ids.value("空")) + "Child";
        const QString other = QString::number(m_ids.value("公文")) + "Child";
        // 公文 is expanded first, to check that the reloaded tree keeps it open.
        TreeNodeItems::find(tree, other)->setExpanded(true);
        tree->setCurrentItem(TreeNodeItems::find(tree, key));
        // The folder's list is open in a tab.
        Q_EMIT tree->itemClicked(tree->currentItem(), 0);
        // Counts the main window's frmCooperation children that show 空.
        const auto folderTabs = [&main, this] {
            int n = 0;
            for (QWidget* w : main.childWindows()) {
                auto* list = qobject_cast<frmCooperation*>(w);
                n += list && list->folderId() == m_ids.value("空") ? 1 : 0;
            }
            return n;
        };
        QCOMPARE(folderTabs(), 1);
        for (QAction* a : main.findChild<QMenu*>("PublicFolderMenu")->actions()) {
            if (a->text() == QStringLiteral("删除文件夹"))
                a->trigger();
        }
        QCOMPARE(prompt.texts(), texts);
        QCOMPARE(TreeNodeItems::find(tree, key) == nullptr, gone);
        // The deleted folder's tab goes with it; the reloaded tree keeps what was expanded.
        QTRY_COMPARE(folderTabs(), gone ? 0 : 1);
        QVERIFY(TreeNodeItems::find(tree, other)->isExpanded());
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM T_Zx_Class WHERE ID=?", {m_ids.value("空")}).toInt(), gone ? 0 : 1);
        // The first prompt is the question (no icon) when the right is held, or the error refusal
        // when it is not.
        QCOMPARE(prompt.shown.first().icon, gone ? Prompt::Icon::None : Prompt::Icon::Error);
    }
};

PELMORA_TEST_MAIN(TestFolderWindows)
#include "TestFolderWindows.moc"
