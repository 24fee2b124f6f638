/*
 * Tests two choosing windows: frmClassSelUser, where users are ticked in an organisation tree and
 * added to a grid, and frmClassSelected, where a folder is picked from a tree and written to a
 * grid or a combo box depending on the mode set by setTag. Before every test, init resets the
 * database and addFixture adds two departments below department 1, three users, a personal and a
 * public folder tree, grants lin rights to both trees and signs lin in through Session. Tests find
 * widgets by object name and drive them with tick, clickItem and mouse clicks. expand turns {name}
 * placeholders into fixture ids, so data rows can name rows whose ids only exist once the fixture
 * is built.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/Session.h"
#include "data/FolderTrees.h"
#include "gui/folders/TreeNodeItems.h"
#include "gui/folders/frmClassSelUser.h"
#include "gui/folders/frmClassSelected.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

class TestChoosingWindows : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Maps fixture names such as "lin" or "pub" to their row ids; refilled by addFixture for every
    // test.
    QHash<QString, qint64> m_ids;

    // A failed statement fails the current test with the database error; QVERIFY2 inside a helper
    // returns only from the helper, so the caller keeps going.
    void run(const QString& sql, const QVariantList& params = {})
    {
        QVERIFY2(m_t.db().run(sql, params), qPrintable(m_t.db().lastError()));
    }
    // Returns the new row id; a negative id means the insert failed, which is only warned about so
    // the caller's own checks report it.
    qint64 insert(const QString& sql, const QVariantList& params = {})
    {
        const qint64 id = m_t.db().insertReturningId(sql, params);
        if (id < 0)
            qWarning("%s", qPrintable(m_t.db().lastError()));
        return id;
    }
    // Password and rights columns get placeholder values; jsbm lists further department ids
    // between commas, as ",3," does to put wang in department 3 as well as his own.
    qint64 addUser(const QString& code, const QString& name, int dept, const QString& jsbm, int px)
    {
        return insert(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID,JsBM,px,UserQX,HxFwQX,ZxFwQX) "
                                     "VALUES(?,?,'x',?,?,?,'','','')"),
                      {code, name, dept, jsbm, px});
    }

    // 总公司 (1) > 财务部 (2) > 审计组 (3); lin and wang work in 财务部, wang also in 审计组, zhao in 审计组.
    void addFixture()
    {
        // Cleared so that no id from the previous test's fixture is left behind.
        m_ids.clear();
        // Departments are inserted with fixed ids so tests can name them as "2" and "3";
        // department 1 is not inserted here, and the tests expect it, with Admin as a member, to
        // exist after reset.
        run(QStringLiteral("INSERT INTO T_Dept(ID,MC,UpID,px) VALUES(2,'财务部',1,0)"));
        run(QStringLiteral("INSERT INTO T_Dept(ID,MC,UpID,px) VALUES(3,'审计组',2,0)"));
        m_ids["lin"] = addUser(QStringLiteral("lin"), QStringLiteral("林"), 2, QString(), 30);
        m_ids["wang"] = addUser(QStringLiteral("wang"), QStringLiteral("王"), 2, QStringLiteral(",3,"), 20);
        m_ids["zhao"] = addUser(QStringLiteral("zhao"), QStringLiteral("赵"), 3, QString(), 10);
        const qint64 root = insert(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('林的文件夹',0,0)"));
        m_ids["root"] = root;
        m_ids["folder"] = insert(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('合同',?,0)"), {root});
        const qint64 pub = insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort) VALUES('公文',0,0)"));
        m_ids["pub"] = pub;
        m_ids["pubchild"] = insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort) VALUES('通知',?,0)"), {pub});
        // lin's personal-folder rights hold the root id, and his public rights the public root id
        // followed by ",1,111111"; the same strings are copied into Session below so trees loaded
        // for the signed-in user see them.
        run(QStringLiteral("UPDATE T_User SET HxFwQX=?, ZxFwQX=? WHERE ZH='lin'"),
            {QString::number(root), QString(QString::number(pub) + QStringLiteral(",1,111111"))});

        Session& s = Session::instance();
        s.reset();
        s.user.id = int(m_ids["lin"]);
        s.user.usercode = QStringLiteral("lin");
        s.user.xm = QStringLiteral("林");
        s.user.hxfwqx = QString::number(root);
        s.user.zxfwqx = QString::number(pub) + QStringLiteral(",1,111111");
    }

    // Replaces each {key} with that fixture's id: if zhao had id 3 and wang id 2, ",{zhao},{wang}"
    // would become ",3,2".
    QString expand(QString text) const
    {
        for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
            text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), QString::number(it.value()));
        return text;
    }

    // "2" is department 2; "2:wang" is wang's node under department 2.
    static QTreeWidgetItem* node(QTreeWidget* tree, const QString& name, const QHash<QString, qint64>& ids)
    {
        const QStringList parts = name.split(QLatin1Char(':'));
        QTreeWidgetItem* dept = TreeNodeItems::find(tree, parts.first() + QStringLiteral("Child"));
        if (!dept || parts.size() == 1)
            return dept;
        for (int i = 0; i < dept->childCount(); ++i) {
            if (FolderTrees::MemberKeyUserId(TreeNodeItems::key(dept->child(i))) == ids.value(parts.at(1)))
                return dept->child(i);
        }
        return nullptr;
    }
    // Sets the check state directly; the tests expect the window to react to the change itself and
    // pass ticks up and down the tree.
    void tick(QTreeWidget* tree, const QString& name, bool ticked = true)
    {
        QTreeWidgetItem* item = node(tree, name, m_ids);
        QVERIFY2(item, qPrintable(name));
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    }
    // A missing node counts as not ticked.
    bool ticked(QTreeWidget* tree, const QString& name) const
    {
        QTreeWidgetItem* item = node(tree, name, m_ids);
        return item && item->checkState(0) == Qt::Checked;
    }

    // Empty cells read as empty strings so the list always has one entry per row.
    static QStringList column(const QTableWidget& grid, int c)
    {
        QStringList texts;
        for (int r = 0; r < grid.rowCount(); ++r)
            texts << (grid.item(r, c) ? grid.item(r, c)->text() : QString());
        return texts;
    }

    // Scrolls first so the item's rectangle lies inside the viewport, then clicks its centre as a
    // real mouse would, because frmClassSelected acts on the click itself.
    void clickItem(QTreeWidget* tree, QTreeWidgetItem* item)
    {
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        Session::instance().setDb(&m_t.db());
    }
    void init()
    {
        QVERIFY(m_t.reset());
        addFixture();
    }
    // Clears the Session's database pointer so it no longer refers to m_t once the test object is
    // destroyed.
    void cleanupTestCase() { Session::instance().setDb(nullptr); }

    // The tree opens with its root label, lists wang under both of his departments, labels members
    // as name(code), makes every item checkable and hides Label1.
    void memberTreeShowsEveryDepartmentOfAUser()
    {
        frmClassSelUser window;
        auto* tree = window.findChild<QTreeWidget*>("TVW");
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("组织架构"));
        QVERIFY(node(tree, "2:wang", m_ids));
        QVERIFY(node(tree, "3:wang", m_ids));
        QCOMPARE(node(tree, "3:zhao", m_ids)->text(0), QStringLiteral("赵(zhao)"));
        for (QTreeWidgetItem* item : TreeNodeItems::itemsInOrder(tree))
            QVERIFY(item->flags() & Qt::ItemIsUserCheckable);
        QVERIFY(window.findChild<QLabel*>("Label1")->isHidden());
    }

    // Ticking department 2 ticks all its members, sub-department 3 with its members, and the
    // ancestors 1 and the root, but not Admin, a direct member of 1: ticks pass down to everything
    // and up only to ancestors. Unticking 2 clears the whole tree.
    void tickingPassesDownAndUp()
    {
        frmClassSelUser window;
        auto* tree = window.findChild<QTreeWidget*>("TVW");
        tick(tree, "2");
        for (const char* n : {"2:lin", "2:wang", "3", "3:wang", "3:zhao", "1"})
            QVERIFY2(ticked(tree, n), n);
        QVERIFY(tree->topLevelItem(0)->checkState(0) == Qt::Checked);
        // Admin sits in 总公司 itself and stays clear.
        QTreeWidgetItem* company = node(tree, "1", m_ids);
        QVERIFY(company->child(0)->checkState(0) == Qt::Unchecked);

        tick(tree, "2", false);
        for (QTreeWidgetItem* item : TreeNodeItems::itemsInOrder(tree))
            QVERIFY(item->checkState(0) == Qt::Unchecked);
    }

    // A department stays ticked while any member or sub-department below it is ticked: clearing
    // zhao clears 3, but 2 stays because of lin, and clearing lin then clears 2, 1 and the root.
    void clearingTheLastTickedUserClearsTheDepartment()
    {
        frmClassSelUser window;
        auto* tree = window.findChild<QTreeWidget*>("TVW");
        tick(tree, "3:zhao");
        QVERIFY(ticked(tree, "3") && ticked(tree, "2") && ticked(tree, "1"));
        QVERIFY(!ticked(tree, "3:wang"));
        tick(tree, "2:lin");
        tick(tree, "3:zhao", false);
        QVERIFY(!ticked(tree, "3"));
        QVERIFY(ticked(tree, "2"));
        tick(tree, "2:lin", false);
        QVERIFY(!ticked(tree, "2") && !ticked(tree, "1"));
        QVERIFY(tree->topLevelItem(0)->checkState(0) == Qt::Unchecked);
    }

    // Rows cover the mode set through setTag, a preset chosen-id string and the ticks, with the
    // expected names in grid column 2. In the last preset row, if lin had id 5 the string would
    // hold "50" and "95", neither equal to 5, so lin is still added.
    void okAddsNewlyTickedUsers_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("ticked under two departments, added once")
            << "ModyXZQ"
            << "" << QStringList{"2:wang", "3:wang"} << QStringList{"王(wang)"};
        QTest::newRow("share window never adds the signed-in user")
            << "ModyGX"
            << "" << QStringList{"2"} << QStringList{"王(wang)", "赵(zhao)"};
        QTest::newRow("member pane adds the signed-in user")
            << "ModyXZQ"
            << "" << QStringList{"2"} << QStringList{"林(lin)", "王(wang)", "赵(zhao)"};
        QTest::newRow("users already in the grid are left out")
            << "ModyXZQ"
            << ",{zhao},{wang}" << QStringList{"2"} << QStringList{"林(lin)"};
        QTest::newRow("chosen ids match whole") << "ModyXZQ"
                                                << ",{lin}0,9{lin}" << QStringList{"2:lin"} << QStringList{"林(lin)"};
        QTest::newRow("unknown mode adds nothing") << "Other"
                                                   << "" << QStringList{"2"} << QStringList();
    }
    // After OK the dialog hides as Accepted, and every added row is expected to hold the user id,
    // the path of the user's own department, a height of 19 and checkable rights cells from column
    // 3 on, 5 columns in share mode and 10 otherwise, with only column 3 ticked in share mode.
    void okAddsNewlyTickedUsers()
    {
        QFETCH(QString, mode);
        QFETCH(QString, preset);
        QFETCH(QStringList, ticks);
        QFETCH(QStringList, rows);
        QTableWidget grid;
        frmClassSelUser window;
        window.setTag(mode);
        window.setTarget(&grid);
        window.setChosenIds(expand(preset));
        window.show();
        auto* tree = window.findChild<QTreeWidget*>("TVW");
        for (const QString& t : ticks)
            tick(tree, t);
        QTest::mouseClick(window.findChild<QPushButton*>("Command1"), Qt::LeftButton);

        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(column(grid, 2), rows);
        const bool share = mode == QLatin1String("ModyGX");
        for (int r = 0; r < grid.rowCount(); ++r) {
            // Takes the code out of the name column, e.g. "王(wang)" gives "wang)" after the
            // parenthesis and "wang" once the last character is chopped.
            const QString code = rows.at(r).section('(', 1).chopped(1);
            QCOMPARE(grid.item(r, 0)->text(), QString::number(m_ids.value(code)));
            const QString dept = code == QLatin1String("zhao") ? QStringLiteral("\\\\总公司\\\\财务部\\\\审计组")
                                                               : QStringLiteral("\\\\总公司\\\\财务部");
            QCOMPARE(grid.item(r, 1)->text(), dept);
            QCOMPARE(grid.rowHeight(r), 19);
            QCOMPARE(grid.columnCount(), share ? 5 : 10);
            for (int c = 3; c < grid.columnCount(); ++c) {
                const bool readTicked = share && c == 3;
                QVERIFY(grid.item(r, c)->flags() & Qt::ItemIsUserCheckable);
                QCOMPARE(grid.item(r, c)->checkState(), readTicked ? Qt::Checked : Qt::Unchecked);
            }
            // Commas around both sides so an id such as 5 cannot match inside 50.
            const QString chosen = QLatin1Char(',') + window.chosenIds() + QLatin1Char(',');
            QVERIFY(chosen.contains(QLatin1Char(',') + grid.item(r, 0)->text() + QLatin1Char(',')));
        }
    }

    // Command2 closes the window without adding the ticked users.
    void cancelAddsNothing()
    {
        QTableWidget grid;
        frmClassSelUser window;
        window.setTag(QStringLiteral("ModyXZQ"));
        window.setTarget(&grid);
        window.show();
        tick(window.findChild<QTreeWidget*>("TVW"), "2");
        QTest::mouseClick(window.findChild<QPushButton*>("Command2"), Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QCOMPARE(grid.rowCount(), 0);
    }

    // kind selects the tree passed to LoadFolderTree, 2 for the public folders and 1 for the
    // personal ones; okButton picks the item and presses Command1 instead of clicking it;
    // alreadyListed puts the public root's id in the grid beforehand. Mode 1 adds an id and name
    // row but refuses a folder already listed with an error and stays open; modes 2 and 3 add the
    // folder path to the combo and select it; mode 4 adds an id and full path row and skips a
    // duplicate silently; mode 7 only closes.
    void choosingAFolder_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("nodeKey");
        QTest::addColumn<bool>("okButton");
        QTest::addColumn<bool>("alreadyListed");
        QTest::addColumn<QStringList>("newRow");
        QTest::addColumn<QString>("comboText");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("staysOpen");
        const QStringList none;
        QTest::newRow("1: public folder rights row")
            << "1" << 2 << "{pubchild}Child" << false << false << QStringList{"{pubchild}", "通知"} << ""
            << "" << false;
        QTest::newRow("1: folder already assigned") << "1" << 2 << "{pub}Child" << false << true << none << ""
                                                    << "此公共文件夹访问控制已分配过。" << true;
        QTest::newRow("2: import folder list")
            << "2" << 1 << "{folder}Child" << false << false << none << "\\\\林的文件夹\\\\合同"
            << "" << false;
        QTest::newRow("3: new-document folder list, by the OK button")
            << "3" << 1 << "{folder}Child" << true << false << none << "\\\\林的文件夹\\\\合同"
            << "" << false;
        QTest::newRow("4: placement row")
            << "4" << 2 << "{pubchild}Child" << false << false << QStringList{"{pubchild}", "\\\\公文\\\\通知"} << ""
            << "" << false;
        QTest::newRow("4: placement already listed") << "4" << 2 << "{pub}Child" << false << true << none << ""
                                                     << "" << false;
        QTest::newRow("other mode closes") << "7" << 1 << "{folder}Child" << false << false << none << ""
                                           << "" << false;
        // In every mode a click on the root node changes nothing and leaves the window open; modes
        // 1 and 4 get the public tree, as in their other rows.
        for (const char* mode : {"1", "2", "3", "4", "7"}) {
            QTest::addRow("%s: root does nothing", mode)
                << mode << (QByteArray(mode) == "1" || QByteArray(mode) == "4" ? 2 : 1) << "Root" << false << false
                << none << ""
                << "" << true;
        }
    }
    void choosingAFolder()
    {
        QFETCH(QString, mode);
        QFETCH(int, kind);
        QFETCH(QString, nodeKey);
        QFETCH(bool, okButton);
        QFETCH(bool, alreadyListed);
        QFETCH(QStringList, newRow);
        QFETCH(QString, comboText);
        QFETCH(QString, message);
        QFETCH(bool, staysOpen);
        ScriptedPrompt prompt;
        // The grid starts with two columns; a mode 1 row is expected to widen it to nine.
        QTableWidget grid(0, 2);
        if (alreadyListed) {
            grid.insertRow(0);
            grid.setItem(0, 0, new QTableWidgetItem(QString::number(m_ids.value("pub"))));
        }
        const int rowsBefore = grid.rowCount();
        QComboBox combo;
        // The combo starts with one entry, so a count of 1 means nothing was added and a count of
        // 2 means one folder was added and selected.
        combo.addItem(QStringLiteral("\\\\林的文件夹"), m_ids.value("root"));

        TreeNode root;
        // The tree is loaded for the signed-in user straight from the database and then handed to
        // the chooser by loadTree.
        QVERIFY(FolderTrees::LoadFolderTree(m_t.db(), kind, Session::instance().user, false, &root));
        frmClassSelected chooser;
        QCOMPARE(chooser.windowTitle(), QStringLiteral("选择"));
        chooser.setTag(mode);
        chooser.setTargetGrid(&grid);
        chooser.setTargetCombo(&combo);
        chooser.loadTree(root);
        chooser.show();
        // Waits until the window is on screen so item rectangles and mouse clicks use real
        // geometry.
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        auto* tree = chooser.findChild<QTreeWidget*>("TreeView1");
        // Expanded so that child folders are visible and can be clicked.
        tree->expandAll();
        QTreeWidgetItem* item = TreeNodeItems::find(tree, expand(nodeKey));
        QVERIFY(item);
        if (okButton) {
            tree->setCurrentItem(item);
            QTest::mouseClick(chooser.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        } else {
            clickItem(tree, item);
        }

        QCOMPARE(chooser.isVisible(), staysOpen);
        QCOMPARE(prompt.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        QCOMPARE(grid.rowCount(), rowsBefore + (newRow.isEmpty() ? 0 : 1));
        if (!newRow.isEmpty()) {
            const int r = grid.rowCount() - 1;
            QCOMPARE(grid.item(r, 0)->text(), expand(newRow.at(0)));
            QCOMPARE(grid.item(r, 1)->text(), newRow.at(1));
            QCOMPARE(grid.rowHeight(r), 19);
            if (mode == QLatin1String("1")) {
                QCOMPARE(grid.columnCount(), 9);
                for (int c = 2; c < 9; ++c)
                    QCOMPARE(grid.item(r, c)->checkState(), Qt::Unchecked);
            }
        }
        if (comboText.isEmpty()) {
            QCOMPARE(combo.count(), 1);
        } else {
            QCOMPARE(combo.count(), 2);
            QCOMPARE(combo.currentIndex(), 1);
            QCOMPARE(combo.currentText(), comboText);
            QCOMPARE(combo.currentData().toLongLong(), m_ids.value("folder"));
        }
    }
};

PELMORA_TEST_MAIN(TestChoosingWindows)
#include "TestChoosingWindows.moc"
