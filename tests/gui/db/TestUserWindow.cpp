/*
 * Drives frmUser, the users window, against a reset test database. Each test builds the window and
 * works its toolbars, boxes, trees and grid through object names, then checks rows in T_User,
 * T_Dept, T_Hx_Class and T_Log and the texts recorded by a ScriptedPrompt. initTestCase puts the
 * test database into the Session, with Admin as the signed-in user. init resets the database and
 * adds two public folders in T_Zx_Class, the second below the first, and the tests use their ids
 * in expected rights strings. Modal choosers are worked by onModal, and prompt answers are queued
 * before any action that asks.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/PasswordHash.h"
#include "app/Session.h"
#include "data/Db.h"
#include "data/RightsStrings.h"
#include "folders/FolderMembers.h"
#include "gui/admin/frmDeptSelect.h"
#include "gui/admin/frmUser.h"
#include "gui/folders/TreeNodeItems.h"
#include "gui/folders/frmClassSelected.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

// The users window over a real database: departments and users saved with their further departments, rights
// and public folders and read back; every refusal shown and nothing stored with it; an account deleted by
// another administrator while it was being edited.
class TestUserWindow : public QObject
{
    Q_OBJECT

    TestDb m_t;
    Db& db() { return m_t.db(); }
    // Returns the first column of the first row as qint64; used both for COUNT(*) and for reading
    // a single ID or UpID.
    qint64 count(const QString& sql, const QVariantList& values = {}) { return db().scalar(sql, values).toLongLong(); }

    // Looks a widget up by object name; a missing name logs a warning naming it before null is
    // returned, so a renamed widget can be traced in the output.
    template <typename T> static T* child(QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(QLatin1String(name));
        if (!c)
            qWarning() << "no child" << name;
        return c;
    }
    // Finds the action by object name inside the named toolbar and triggers it synchronously, so
    // the window's handler has finished when this returns.
    static void trigger(frmUser& w, const char* toolbar, const char* key)
    {
        child<QToolBar>(w, toolbar)->findChild<QAction*>(QLatin1String(key))->trigger();
    }
    // findData gives -1 for an id that is not in the combo, and setting index -1 leaves the combo
    // with no current entry.
    static void select(QComboBox* combo, qint64 id) { combo->setCurrentIndex(combo->findData(id)); }
    // Uses the first exact match anywhere in the tree, makes it current, and then calls
    // nodeClicked directly as the tree's click would.
    static void clickNode(frmUser& w, const QString& text)
    {
        auto* tree = child<QTreeWidget>(w, "TreeView1");
        const QList<QTreeWidgetItem*> items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY2(!items.isEmpty(), qPrintable(text));
        tree->setCurrentItem(items.first());
        w.nodeClicked(items.first());
    }
    static void tick(QTreeWidget* tree, const QString& key)
    {
        // Keys look like "2Child" or "Root"; setting the check state runs the window's cascade
        // over parents and children.
        QTreeWidgetItem* item = TreeNodeItems::find(tree, key);
        QVERIFY2(item, qPrintable(key));
        item->setCheckState(0, Qt::Checked);
    }

    // Runs act on the modal window of type T that opening opens, then lets the window go on.
    template <typename T> bool onModal(const std::function<void()>& opening, const std::function<void(T*)>& act)
    {
        // opening blocks inside the modal window's own event loop, so the timer fires from there
        // every 20 ms. Once the active modal widget is a T, polling stops and act runs; act has to
        // close the window, or opening never returns. The result is false when no T became active
        // before opening returned.
        bool seen = false;
        QTimer poll;
        // The lambda captures locals by reference; poll is destroyed when this function returns,
        // so it cannot fire afterwards.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!window)
                return;
            poll.stop();
            seen = true;
            act(window);
        });
        poll.start(20);
        opening();
        return seen;
    }

    // Ids of the folders init creates: A at the top level, B directly below A.
    qint64 m_folderA = 0, m_folderB = 0;

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        // Windows built by the tests find the database through the Session; cleanupTestCase clears
        // it again.
        Session::instance().setDb(&db());
        Session::instance().user.usercode = QStringLiteral("Admin");
    }
    void cleanupTestCase() { Session::instance().setDb(nullptr); }
    void init()
    {
        QVERIFY(m_t.reset());
        // UpID 0 makes folder A a root folder; folder B's UpID is A's id.
        m_folderA =
            db().insertReturningId(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort) VALUES('公文',0,0)"), {});
        m_folderB = db().insertReturningId(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort) VALUES('通知',?,0)"),
                                           {m_folderA});
        QVERIFY(m_folderA > 0 && m_folderB > 0);
    }

    void departmentAndUserAreStored()
    {
        ScriptedPrompt prompt;
        frmUser w;
        // A fresh window starts in department mode.
        QCOMPARE(w.tag(), QStringLiteral("Dept"));
        trigger(w, "Toolbar1", "addbm");
        // The surrounding spaces are dropped on save, as the lookup by MC='技术部' below shows.
        child<QLineEdit>(w, "Text1")->setText(QStringLiteral("  技术部 "));
        // Department 1 is the head office, made the new department's parent.
        select(child<QComboBox>(w, "Combo1"), 1);
        trigger(w, "Toolbar1", "save");
        QCOMPARE(prompt.lastText(), QStringLiteral("新增成功。"));
        const qint64 dept = count(QStringLiteral("SELECT ID FROM T_Dept WHERE MC='技术部' AND UpID=1"));
        // The new department's id is above the head office's 1.
        QVERIFY(dept > 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent='[Admin]新增部门[技术部]。'")),
                 1);
        QVERIFY(TreeNodeItems::find(child<QTreeWidget>(w, "TreeView1"), QString::number(dept) + "Child"));
        // After a new department is saved, saveId is back to 0, so the next save adds rather than
        // changes.
        QCOMPARE(w.saveId(), 0);

        trigger(w, "Toolbar1", "adduser");
        QCOMPARE(w.tag(), QStringLiteral("User"));
        QCOMPARE(child<QGroupBox>(w, "fraUser")->title(), QStringLiteral("新增用户"));
        child<QLineEdit>(w, "Text7")->setText(QStringLiteral("张三"));
        // The account loses its space and punctuation on save and is stored as zhangsan; the
        // password likewise verifies as pw12.
        child<QLineEdit>(w, "Text6")->setText(QStringLiteral("zhang san!"));
        child<QLineEdit>(w, "Text4")->setText(QStringLiteral("pw 12!"));
        child<QLineEdit>(w, "Text8")->setText(QStringLiteral("工程师"));
        select(child<QComboBox>(w, "Combo2"), dept);
        // Further department: the head office, ticked in frmDeptSelect.
        QVERIFY(onModal<frmDeptSelect>([&] { child<QPushButton>(w, "Command1")->click(); },
                                       [](frmDeptSelect* d) {
                                           auto* tree = d->findChild<QTreeWidget*>();
                                           TreeNodeItems::find(tree, "1Child")->setCheckState(0, Qt::Checked);
                                           d->confirm();
                                       }));
        // Ticking right 2 also ticks its ancestors 1 and Root, which is why UserQX below reads
        // ",Root,1,2,".
        tick(child<QTreeWidget>(w, "TVW"), QStringLiteral("2Child"));
        // Both public folders through the chooser; the second one lies below the first.
        for (const QString& name : {QStringLiteral("公文"), QStringLiteral("通知")}) {
            QVERIFY(onModal<frmClassSelected>(
                [&] { trigger(w, "Toolbar2", "new"); },
                [&](frmClassSelected* c) {
                    // The chooser opens with tag "1" each time it is reached from this toolbar.
                    QCOMPARE(c->tag(), QStringLiteral("1"));
                    auto* tree = c->findChild<QTreeWidget*>();
                    c->choose(tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).first());
                }));
        }
        // The same folder again is refused by the chooser, which stays open until cancelled.
        QVERIFY(onModal<frmClassSelected>(
            [&] { trigger(w, "Toolbar2", "new"); },
            [&](frmClassSelected* c) {
                auto* tree = c->findChild<QTreeWidget*>();
                c->choose(tree->findItems(QStringLiteral("公文"), Qt::MatchExactly | Qt::MatchRecursive).first());
                c->reject();
            }));
        QCOMPARE(prompt.lastText(), QStringLiteral("此公共文件夹访问控制已分配过。"));
        auto* grid = child<QTableWidget>(w, "VS2");
        // One row for each chosen folder, in the order they were chosen.
        QCOMPARE(grid->rowCount(), 2);
        grid->item(0, 2)->setCheckState(Qt::Checked); // 根
        grid->item(0, 3)->setCheckState(Qt::Checked); // 读取
        grid->item(1, 2)->setCheckState(Qt::Checked); // 根, below a listed folder
        grid->item(1, 4)->setCheckState(Qt::Checked); // 写入
        // Combo3 is left on its first entry, and on save that creates exactly one T_Hx_Class row
        // named after the account.
        const qint64 foldersBefore = count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class"));
        prompt.clear();
        trigger(w, "Toolbar1", "save");
        // Only the success text was shown, so the save asked and warned nothing.
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("执行成功。")});

        QSqlQuery q = db().exec(QStringLiteral(
            "SELECT ID,XM,Dept_ID,JsBM,Zw,UserQX,HxFwQX,ZxFwQX,Pwd,IsUse FROM T_User WHERE ZH='zhangsan'"));
        QVERIFY(q.next());
        const qint64 user = q.value(0).toLongLong();
        QCOMPARE(q.value(1).toString(), QStringLiteral("张三"));
        QCOMPARE(q.value(2).toLongLong(), dept);
        // Further departments are stored as a comma-framed id list.
        QCOMPARE(q.value(3).toString(), QStringLiteral(",1,"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("工程师"));
        QCOMPARE(q.value(5).toString(), QStringLiteral(",Root,1,2,")); // ancestors are ticked with their child
        const qint64 home = q.value(6).toLongLong();
        // Each entry is folder id, root flag, then six flags. A keeps its root tick and reading
        // (1,100000). B's root tick is stored as 0 because its ancestor A is listed too, and only
        // its writing flag is set (0,010000).
        QCOMPARE(q.value(7).toString(), QStringLiteral("%1,1,100000;%2,0,010000").arg(m_folderA).arg(m_folderB));
        // Pwd holds a hash that PasswordHash::verify accepts for the password with its space and
        // '!' dropped.
        QVERIFY(PasswordHash::verify(QStringLiteral("pw12"), q.value(8).toString()));
        const QString hash = q.value(8).toString();
        q.finish();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class")), foldersBefore + 1);
        QCOMPARE(db().scalar(QStringLiteral("SELECT MC FROM T_Hx_Class WHERE ID=?"), {home}).toString(),
                 QStringLiteral("zhangsan的文档")); // the box takes letters and digits only
        // Ready for the next new user.
        QCOMPARE(w.saveId(), 0);
        // The window has cleared itself for the next new user.
        QCOMPARE(child<QLineEdit>(w, "Text6")->text(), QString());
        QCOMPARE(child<QTableWidget>(w, "VS2")->rowCount(), 0);

        // Read back through the tree: the password is not shown, and saving with the box empty keeps it.
        clickNode(w, QStringLiteral("张三(zhangsan)"));
        QCOMPARE(w.saveId(), user);
        QCOMPARE(child<QGroupBox>(w, "fraUser")->title(), QStringLiteral("修改用户信息"));
        // When an existing user is edited, the account box is disabled, so the account cannot be
        // changed.
        QVERIFY(!child<QLineEdit>(w, "Text6")->isEnabled());
        QCOMPARE(child<QLineEdit>(w, "Text4")->text(), QString());
        QCOMPARE(child<QComboBox>(w, "Combo3")->currentData().toLongLong(), home);
        QCOMPARE(grid->rowCount(), 2);
        // The path column shows the full path from the top folder.
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("\\\\公文\\\\通知"));
        // The root tick that was dropped on save reads back unticked.
        QCOMPARE(grid->item(1, 2)->checkState(), Qt::Unchecked);
        QCOMPARE(TreeNodeItems::find(child<QTreeWidget>(w, "TVW"), "2Child")->checkState(0), Qt::Checked);
        QCOMPARE(TreeNodeItems::find(child<QTreeWidget>(w, "TVW"), "3Child")->checkState(0), Qt::Unchecked);
        // Unticking the only ticked right leaves the parent without a ticked child: nothing stays ticked.
        TreeNodeItems::find(child<QTreeWidget>(w, "TVW"), "2Child")->setCheckState(0, Qt::Unchecked);
        // Ticking Check1 is stored as IsUse 1.
        child<QCheckBox>(w, "Check1")->setChecked(true);
        trigger(w, "Toolbar1", "save");
        QCOMPARE(prompt.lastText(), QStringLiteral("执行成功。"));
        q = db().exec(QStringLiteral("SELECT Pwd,UserQX,IsUse,HxFwQX FROM T_User WHERE ID=?"), {user});
        QVERIFY(q.next());
        // An empty password box leaves the stored hash unchanged.
        QCOMPARE(q.value(0).toString(), hash);
        // An empty rights list is stored as a single comma.
        QCOMPARE(q.value(1).toString(), QStringLiteral(","));
        QCOMPARE(q.value(2).toLongLong(), 1);
        QCOMPARE(q.value(3).toLongLong(), home);
        q.finish();
        // An edit that keeps the home folder creates no further personal folder.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class")), foldersBefore + 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent=?"),
                       {QStringLiteral("[Admin]修改用户[zhangsan]的信息。")}),
                 1);

        // The department holds a user now: its delete is refused.
        clickNode(w, QStringLiteral("技术部"));
        QCOMPARE(w.tag(), QStringLiteral("Dept"));
        QCOMPARE(child<QGroupBox>(w, "fraDept")->title(), QStringLiteral("修改部门"));
        // The Yes answers the confirmation; the refusal comes after it, so the department is still
        // in T_Dept.
        prompt.answers.enqueue(Prompt::Answer::Yes);
        trigger(w, "Toolbar1", "del");
        QCOMPARE(prompt.lastText(), QStringLiteral("该分类下有用户。不允许删除。"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Dept WHERE ID=?"), {dept}), 1);
    }

    // Ticking passes down to every descendant and up to the ancestors; a grid row goes with "删除文件夹控制".
    void rightsCascadeAndFolderRows()
    {
        ScriptedPrompt prompt;
        frmUser w;
        trigger(w, "Toolbar1", "adduser");
        auto* rights = child<QTreeWidget>(w, "TVW");
        auto state = [rights](const char* key) { return TreeNodeItems::find(rights, key)->checkState(0); };
        // Ticking 5 ticks its descendants 6, 7 and 8 and its ancestor Root, and leaves the
        // unrelated 1 alone.
        TreeNodeItems::find(rights, "5Child")->setCheckState(0, Qt::Checked);
        for (const char* key : {"5Child", "6Child", "7Child", "8Child", "Root"})
            QCOMPARE(state(key), Qt::Checked);
        QCOMPARE(state("1Child"), Qt::Unchecked);
        // Unticking one child leaves parent 5 ticked while its other children stay ticked.
        TreeNodeItems::find(rights, "7Child")->setCheckState(0, Qt::Unchecked);
        QCOMPARE(state("5Child"), Qt::Checked);
        // Unticking 5 clears its descendants and Root, which has no other ticked child.
        TreeNodeItems::find(rights, "5Child")->setCheckState(0, Qt::Unchecked);
        for (const char* key : {"5Child", "6Child", "8Child", "Root"})
            QCOMPARE(state(key), Qt::Unchecked);

        auto* grid = child<QTableWidget>(w, "VS2");
        // Deleting from an empty grid does nothing and shows no prompt, as the final check of
        // prompt.shown confirms.
        trigger(w, "Toolbar2", "del"); // nothing to remove
        QCOMPARE(grid->rowCount(), 0);
        QVERIFY(onModal<frmClassSelected>(
            [&] { trigger(w, "Toolbar2", "new"); },
            [&](frmClassSelected* c) {
                auto* tree = c->findChild<QTreeWidget*>();
                c->choose(tree->findItems(QStringLiteral("通知"), Qt::MatchExactly | Qt::MatchRecursive).first());
            }));
        QCOMPARE(grid->rowCount(), 1);
        // The row of the current cell is the one that del removes.
        grid->setCurrentCell(0, 1);
        trigger(w, "Toolbar2", "del");
        QCOMPARE(grid->rowCount(), 0);
        QVERIFY(prompt.shown.isEmpty());
    }

    // Users who list a department only as a further department do not hold it back.
    void departmentWithOnlyFurtherMembersGoes()
    {
        // The department's id is taken by insertWithNextId.
        const qint64 dept = db().insertWithNextId(
            QStringLiteral("T_Dept"), {QStringLiteral("MC"), QStringLiteral("UpID")}, {QStringLiteral("外派"), 1});
        QVERIFY(dept > 0);
        // Admin lists the department only in JsBM; Admin's Dept_ID is unchanged.
        QVERIFY(
            db().run(QStringLiteral("UPDATE T_User SET JsBM=? WHERE ZH='Admin'"), {QStringLiteral(",%1,").arg(dept)}));
        ScriptedPrompt prompt;
        frmUser w;
        // The user shows below the department too.
        QTreeWidgetItem* node =
            TreeNodeItems::find(child<QTreeWidget>(w, "TreeView1"), QString::number(dept) + "Child");
        // The user listed only through JsBM still shows as the department's one child node.
        QVERIFY(node && node->childCount() == 1);
        clickNode(w, QStringLiteral("外派"));
        trigger(w, "Toolbar1", "del");
        // No answer is queued, yet the confirmation leads on to the delete, because no user has
        // this as their own department.
        QCOMPARE(prompt.texts(), (QStringList{QStringLiteral("确定删除吗？"), QStringLiteral("执行成功。")}));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Dept WHERE ID=?"), {dept}), 0);
        QCOMPARE(w.saveId(), 0);
        QCOMPARE(child<QLineEdit>(w, "Text1")->text(), QString());
    }

    // A personal folder that is no root folder stays the user's folder through edits: it is never taken for
    // "自动新建".
    void nonRootFolderIsKept()
    {
        const qint64 top =
            db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('顶层',0,0)"), {});
        const qint64 inner =
            db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('内层',?,0)"), {top});
        // Admin's home folder becomes inner, which has a parent and so is no root folder.
        QVERIFY(db().run(QStringLiteral("UPDATE T_User SET HxFwQX=? WHERE ZH='Admin'"), {QString::number(inner)}));
        const qint64 folders = count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class"));
        ScriptedPrompt prompt;
        frmUser w;
        clickNode(w, QStringLiteral("系统管理员(Admin)"));
        auto* combo = child<QComboBox>(w, "Combo3");
        QCOMPARE(combo->currentData().toLongLong(), inner);
        QCOMPARE(combo->currentText(), QStringLiteral("内层"));
        // Saving twice checks that the first save neither replaced the folder nor changed how the
        // combo reads it back.
        for (int i = 0; i < 2; ++i) {
            trigger(w, "Toolbar1", "save");
            QCOMPARE(prompt.lastText(), QStringLiteral("执行成功。"));
            QCOMPARE(combo->currentData().toLongLong(), inner);
        }
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class")), folders);
        QCOMPARE(db().scalar(QStringLiteral("SELECT HxFwQX FROM T_User WHERE ZH='Admin'")).toString(),
                 QString::number(inner));
    }

    // Long department, account and folder names show whole: the trees' column is as wide as their widest node
    // (the tree scrolls sideways), the folder grid's path column as wide as its path.
    void longNamesShowWhole()
    {
        // A fixed id, so the department can be referred to before the user row is inserted.
        const qint64 dept = 90;
        QVERIFY(db().run(
            QStringLiteral("INSERT INTO T_Dept(ID,MC,UpID,px) VALUES(90,'市场营销与客户服务中心华东大区总部',1,0)")));
        const qint64 folder = db().insertReturningId(
            QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort) VALUES('二零二六年度第三季度经营分析报告汇编',?,0)"),
            {m_folderB});
        // The user gets one public folder entry: the long folder, root flag 1, all six flags set.
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID,UserQX,HxFwQX,ZxFwQX) "
                                        "VALUES('ouyangchangming','欧阳长名字的同事','x',?,'','',?)"),
                         {QVariant(dept), QVariant(QString::number(folder) + QStringLiteral(",1,111111"))}));
        ScriptedPrompt prompt;
        frmUser w;
        // The widgets have no real geometry until the window is shown and exposed.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        clickNode(w, QStringLiteral("欧阳长名字的同事(ouyangchangming)"));
        // The cell's text margins, and a check box or an icon beside the text.
        const auto whole = [](const QAbstractItemView* view, const QModelIndex& index) {
            const bool beside = index.data(Qt::CheckStateRole).isValid() || !index.data(Qt::DecorationRole).isNull();
            // Needed width is the text's advance plus 6 px of margins plus 20 px when a check box
            // or icon sits beside the text; a 300 px name with a check box needs 326 px.
            const int needed = view->fontMetrics().horizontalAdvance(index.data().toString()) + 6 + (beside ? 20 : 0);
            if (view->visualRect(index).width() >= needed)
                return true;
            qWarning() << index.data().toString() << view->visualRect(index).width() << needed;
            return false;
        };
        auto* tree = child<QTreeWidget>(w, "TreeView1");
        for (QTreeWidgetItem* item : TreeNodeItems::itemsInOrder(tree))
            QVERIFY2(whole(tree, tree->indexFromItem(item)), qPrintable(item->text(0)));
        auto* rights = child<QTreeWidget>(w, "TVW");
        for (QTreeWidgetItem* item : TreeNodeItems::itemsInOrder(rights))
            QVERIFY2(whole(rights, rights->indexFromItem(item)), qPrintable(item->text(0)));
        auto* grid = child<QTableWidget>(w, "VS2");
        QCOMPARE(grid->rowCount(), 1);
        QVERIFY(grid->item(0, 1)->text().endsWith(QStringLiteral("二零二六年度第三季度经营分析报告汇编")));
        QVERIFY2(whole(grid, grid->model()->index(0, 1)), qPrintable(grid->item(0, 1)->text()));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("message");
        // "ad min" loses its space and then clashes with the existing Admin account, whatever the
        // letter case.
        QTest::newRow("duplicate account") << "User"
                                           << "另一个"
                                           << "ad min"
                                           << "0"
                                           << "此帐号已存在，违反帐号唯一原则！";
        // A name of only a space counts as empty.
        QTest::newRow("empty name") << "User"
                                    << " "
                                    << "li"
                                    << "0"
                                    << "姓名、帐号和密码均不能为空，请重新输入。";
        QTest::newRow("user sort") << "User"
                                   << "李四"
                                   << "li"
                                   << "x1"
                                   << "排序号错误，必须为数值。";
        QTest::newRow("department sort") << "Dept"
                                         << "财务部"
                                         << ""
                                         << "abc"
                                         << "排序必须为数字。";
        QTest::newRow("empty department") << "Dept"
                                          << "  "
                                          << ""
                                          << "0"
                                          << "部门名称不能为空。";
        // The head office's frame is shown for reading: 保存 there stores nothing, logs nothing and says
        // nothing, whatever its boxes hold.
        QTest::newRow("head office") << "DeptSelf"
                                     << "总公司"
                                     << ""
                                     << "0"
                                     << "";
    }
    void refusals()
    {
        QFETCH(QString, mode);
        QFETCH(QString, name);
        QFETCH(QString, account);
        QFETCH(QString, sort);
        QFETCH(QString, message);
        // Row counts of the four tables a save could touch; an equal snapshot after the save
        // proves nothing was stored or logged.
        const auto snapshot = [this] {
            return QList<qint64>{count(QStringLiteral("SELECT COUNT(*) FROM T_User")),
                                 count(QStringLiteral("SELECT COUNT(*) FROM T_Dept")),
                                 count(QStringLiteral("SELECT COUNT(*) FROM T_Log")),
                                 count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class"))};
        };
        const QList<qint64> before = snapshot();
        ScriptedPrompt prompt;
        frmUser w;
        if (mode == QLatin1String("User")) {
            trigger(w, "Toolbar1", "adduser");
            child<QLineEdit>(w, "Text7")->setText(name);
            child<QLineEdit>(w, "Text6")->setText(account);
            child<QLineEdit>(w, "Text4")->setText(QStringLiteral("secret1"));
            child<QLineEdit>(w, "Text5")->setText(sort);
        } else if (mode == QLatin1String("Dept")) {
            trigger(w, "Toolbar1", "addbm");
            child<QLineEdit>(w, "Text1")->setText(name);
            child<QLineEdit>(w, "Text9")->setText(sort);
        } else {
            clickNode(w, name);
            // The combo is changed anyway, and the save must still show nothing and store nothing.
            QVERIFY(!child<QGroupBox>(w, "fraDept")->isEnabled()); // the head office is shown, not changed
            select(child<QComboBox>(w, "Combo1"), 1);
        }
        trigger(w, "Toolbar1", "save");
        QCOMPARE(prompt.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        QCOMPARE(snapshot(), before);
    }

    void departmentBelowItsOwnSubdepartmentIsRefused()
    {
        ScriptedPrompt prompt;
        frmUser w;
        trigger(w, "Toolbar1", "addbm");
        child<QLineEdit>(w, "Text1")->setText(QStringLiteral("研发中心"));
        // Entry 0 is the top level, so this department gets UpID 0.
        select(child<QComboBox>(w, "Combo1"), 0);
        trigger(w, "Toolbar1", "save");
        // count reads the single ID value here, not a row count.
        const qint64 top = count(QStringLiteral("SELECT ID FROM T_Dept WHERE MC='研发中心'"));
        child<QLineEdit>(w, "Text1")->setText(QStringLiteral("测试组"));
        select(child<QComboBox>(w, "Combo1"), top);
        trigger(w, "Toolbar1", "save");
        const qint64 below = count(QStringLiteral("SELECT ID FROM T_Dept WHERE MC='测试组'"));
        QVERIFY(below > top);
        clickNode(w, QStringLiteral("研发中心"));
        // Putting a department below its own subdepartment would make a cycle; the save is refused
        // and UpID stays 0.
        select(child<QComboBox>(w, "Combo1"), below);
        trigger(w, "Toolbar1", "save");
        QCOMPARE(prompt.lastText(), QStringLiteral("上级部门不能为本部门的下级部门。"));
        QCOMPARE(count(QStringLiteral("SELECT UpID FROM T_Dept WHERE ID=?"), {top}), 0);
        // Deleted by another administrator while edited here: told in a plain box, the tree read again.
        clickNode(w, QStringLiteral("研发中心"));
        // The subdepartment is moved to the top level first, so its parent can be deleted.
        QVERIFY(db().run(QStringLiteral("UPDATE T_Dept SET UpID=0 WHERE ID=?"), {below}));
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_Dept WHERE ID=?"), {top}));
        trigger(w, "Toolbar1", "save");
        QCOMPARE(prompt.lastText(), QStringLiteral("记录不存在。"));
        // Unlike the refusals, this message is shown with no icon.
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::None);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Dept WHERE ID=?"), {top}), 0);
        // The tree has been read again without the deleted department.
        QVERIFY(!TreeNodeItems::find(child<QTreeWidget>(w, "TreeView1"), QString::number(top) + "Child"));
        // A department without users or subdepartments goes.
        clickNode(w, QStringLiteral("测试组"));
        // Yes goes to the confirmation; this department has neither users nor subdepartments.
        prompt.answers.enqueue(Prompt::Answer::Yes);
        trigger(w, "Toolbar1", "del");
        QCOMPARE(prompt.lastText(), QStringLiteral("执行成功。"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Dept WHERE ID=?"), {below}), 0);
        QVERIFY(!TreeNodeItems::find(child<QTreeWidget>(w, "TreeView1"), QString::number(below) + "Child"));
    }

    // While the window shows an account, another desk locks it, saves it into a folder's member list and changes
    // its rights: a save of the position and of one folder row writes those and keeps everything else as stored.
    void whatOthersSavedMeanwhileStays()
    {
        const qint64 user = db().insertReturningId(
            QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID,UserQX,ZxFwQX,Zw) VALUES('wang','王五',1,',1,',?,'职员')"),
            {RightsStrings::EntryText(m_folderA, QStringLiteral("1"), QStringLiteral("110000"))});
        QVERIFY(user > 0);
        ScriptedPrompt prompt;
        frmUser w;
        clickNode(w, QStringLiteral("王五(wang)"));
        auto* grid = child<QTableWidget>(w, "VS2");
        QCOMPARE(grid->rowCount(), 1);

        CurrentUser admin;
        admin.usercode = QStringLiteral("Admin");
        admin.ismanager = true;
        // The other desk sets the left flag on wang, and it reads back as isUse true.
        QVERIFY(UserEditing(db(), admin).setLeft(QStringLiteral("wang"), true).ok());
        FolderMembers::Row member;
        member.userId = user;
        member.ticks.read = member.ticks.browse = true;
        // Adding wang to folder B's members with reading and browsing ticked shows up on reload as
        // B's entry with rights 101000.
        QVERIFY(FolderMembers(db(), admin).save(m_folderB, {member}, {}).ok());
        // The rights change from the ",1," the window loaded to ",1,2,".
        QVERIFY(db().run(QStringLiteral("UPDATE T_User SET UserQX=',1,2,' WHERE ID=?"), {user}));

        child<QLineEdit>(w, "Text8")->setText(QStringLiteral("经理"));
        // Rights columns start at 3, so column 8 is the sixth flag: A's stored 110000 becomes
        // 110001.
        grid->item(0, 3 + 5)->setCheckState(Qt::Checked); // unlock on 公文
        trigger(w, "Toolbar1", "save");
        QCOMPARE(prompt.lastText(), QStringLiteral("执行成功。"));
        UserEditing::Fields f;
        QVERIFY(UserEditing(db(), admin).load(user, &f).ok());
        QCOMPARE(f.zw, QStringLiteral("经理"));
        QVERIFY(f.isUse);
        // The rights the window never touched keep the value the other desk stored.
        QCOMPARE(*f.tickedRights, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(f.folders->size(), 2);
        QCOMPARE(f.folders->at(0).folderId, m_folderA);
        QCOMPARE(f.folders->at(0).rights, QStringLiteral("110001"));
        QCOMPARE(f.folders->at(1).folderId, m_folderB);
        QCOMPARE(f.folders->at(1).rights, QStringLiteral("101000"));

        // A second save compares with what the first stored: the unlock made meanwhile stays.
        QVERIFY(UserEditing(db(), admin).setLeft(QStringLiteral("wang"), false).ok());
        child<QLineEdit>(w, "Text7")->setText(QStringLiteral("王五一"));
        trigger(w, "Toolbar1", "save");
        QCOMPARE(prompt.lastText(), QStringLiteral("执行成功。"));
        QVERIFY(UserEditing(db(), admin).load(user, &f).ok());
        QCOMPARE(f.xm, QStringLiteral("王五一"));
        QVERIFY(!f.isUse);
        QCOMPARE(f.folders->size(), 2);
    }

    void userDeletedMeanwhileAndAdminKept()
    {
        ScriptedPrompt prompt;
        frmUser w;
        trigger(w, "Toolbar1", "adduser");
        child<QLineEdit>(w, "Text7")->setText(QStringLiteral("王五"));
        child<QLineEdit>(w, "Text6")->setText(QStringLiteral("wang"));
        child<QLineEdit>(w, "Text4")->setText(QStringLiteral("wang1"));
        // With a root folder chosen, the save creates no personal folder.
        child<QComboBox>(w, "Combo3")->setCurrentIndex(1); // an existing root folder, not "自动新建"
        trigger(w, "Toolbar1", "save");
        QCOMPARE(prompt.lastText(), QStringLiteral("执行成功。"));
        clickNode(w, QStringLiteral("王五(wang)"));
        // Another administrator deletes the account meanwhile.
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_User WHERE ZH='wang'")));
        // The refused save below must add no T_Log line.
        const qint64 logLines = count(QStringLiteral("SELECT COUNT(*) FROM T_Log"));
        child<QLineEdit>(w, "Text8")->setText(QStringLiteral("经理"));
        trigger(w, "Toolbar1", "save");
        QCOMPARE(prompt.lastText(), QStringLiteral("此帐号已不存在！"));
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_User WHERE ZH='wang'")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log")), logLines);
        // The tree has been read again without the deleted account.
        QVERIFY(child<QTreeWidget>(w, "TreeView1")
                    ->findItems(QStringLiteral("王五(wang)"), Qt::MatchExactly | Qt::MatchRecursive)
                    .isEmpty());

        // Admin is never deleted, and the window says so.
        clickNode(w, QStringLiteral("系统管理员(Admin)"));
        // No ends the delete after the question with no further message; the Yes that follows
        // reaches Admin's refusal.
        prompt.answers.enqueue(Prompt::Answer::No);
        trigger(w, "Toolbar1", "del");
        QCOMPARE(prompt.lastText(), QStringLiteral("确定删除吗？"));
        prompt.answers.enqueue(Prompt::Answer::Yes);
        trigger(w, "Toolbar1", "del");
        QCOMPARE(prompt.lastText(), QStringLiteral("Admin帐号不允许删除。"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_User WHERE ZH='Admin'")), 1);
    }
};

PELMORA_TEST_MAIN(TestUserWindow)
#include "TestUserWindow.moc"
