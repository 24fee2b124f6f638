/*
 * Tests the FolderTrees queries against a test database that init resets before every slot, so
 * each slot inserts its own folders, users, departments and shares through the small insert
 * helpers. Kind 1 reads the personal tree T_Hx_Class, kind 2 the public tree T_Zx_Class and kind 3
 * the departments. The anonymous-namespace helpers flatten a loaded TreeNode into one string per
 * node, so a whole tree can be compared as a QStringList, and also check that keys are unique and
 * that every node is expanded.
 */
#include "TestDb.h"
#include "TestEnv.h"
#include "data/CurrentUser.h"
#include "data/Db.h"
#include "data/FolderTrees.h"

#include <QApplication>
#include <QSet>
#include <QtTest>

using namespace FolderTrees;

namespace {

// One line per node, depth first: indentation, text, pictures, and "x" when ticked.
void outline(const TreeNode& n, int depth, QStringList* lines)
{
    *lines << QString(depth * 2, QLatin1Char(' ')) + n.text +
                  QStringLiteral(" %1/%2").arg(n.image).arg(n.selectedImage) +
                  (n.checked ? QStringLiteral(" x") : QString());
    // Children recurse at depth + 1, giving two more spaces per level, e.g. "    X1 9/10" at depth
    // 2.
    for (const TreeNode& c : n.children)
        outline(c, depth + 1, lines);
}

// The root itself is the first, unindented line.
QStringList outline(const TreeNode& root)
{
    QStringList lines;
    outline(root, 0, &lines);
    return lines;
}

// A duplicated key collapses in the set, e.g. two "5Child" nodes give 2 keys but a set of 1.
bool keysUnique(const TreeNode& root)
{
    const QStringList keys = root.keys();
    return QSet<QString>(keys.begin(), keys.end()).size() == keys.size();
}

// Fails on the first collapsed node, the root included.
bool allExpanded(const TreeNode& n)
{
    if (!n.expanded)
        return false;
    for (const TreeNode& c : n.children) {
        if (!allExpanded(c))
            return false;
    }
    return true;
}

} // namespace

class TestFolderTrees : public QObject
{
    Q_OBJECT

    TestDb m_t;

    // The table name is spliced into the SQL, so callers pass only the literal folder tables; Sort
    // defaults to 0 and the new ID is returned.
    qint64 addFolder(const char* table, const QString& name, qint64 up, int sort = 0)
    {
        return m_t.db().insertReturningId(QStringLiteral("INSERT INTO %1(MC,UpID,Sort) VALUES(?,?,?)").arg(table),
                                          {name, up, sort});
    }
    // JsBM, px and IsUse default to empty, 0 and 0; memberTree sets them to test extra
    // departments, ordering and pictures.
    qint64 addUser(const QString& zh, const QString& xm, int dept, const QString& jsbm = QString(), int px = 0,
                   int isUse = 0)
    {
        return m_t.db().insertReturningId(
            QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID,JsBM,px,IsUse) VALUES(?,?,?,?,?,?)"),
            {zh, xm, dept, jsbm, px, isUse});
    }
    // Departments take explicit IDs so tests can name them by number and build parent links with
    // up.
    void addDept(int id, const QString& name, int up, int px = 0)
    {
        QVERIFY(m_t.db().run(QStringLiteral("INSERT INTO T_Dept(ID,MC,UpID,px) VALUES(?,?,?,?)"), {id, name, up, px}));
    }
    // Returns the new document's ID so share() can point a T_FileShare row at it.
    qint64 addDocument(const QString& creator)
    {
        return m_t.db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,Creator) VALUES('d','doc',?)"), {creator});
    }
    void share(qint64 file, const QString& to)
    {
        QVERIFY(m_t.db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode) VALUES(?,?)"), {file, to}));
    }
    // In the personal-tree tests hxfwqx carries the user's root folder id, or several ids
    // separated by commas.
    CurrentUser user(const QString& code, const QString& hxfwqx = QString())
    {
        CurrentUser u;
        u.usercode = code;
        u.hxfwqx = hxfwqx;
        return u;
    }
    // ZxFwQX holds the public rights as ';'-separated entries "id,root flag,six ticks".
    void setZx(const QString& code, const QString& zxfwqx)
    {
        QVERIFY(m_t.db().run(QStringLiteral("UPDATE T_User SET ZxFwQX=? WHERE ZH=?"), {zxfwqx, code}));
    }
    static QString n(qint64 id) { return QString::number(id); }

private Q_SLOTS:
    void initTestCase() { PELMORA_REQUIRE_DB(m_t); }
    // Resetting before each slot keeps rows from one test out of the next.
    void init() { QVERIFY(m_t.reset()); }

    void descendantsDepthFirstInDatabaseOrder()
    {
        const qint64 r = addFolder("T_Hx_Class", QStringLiteral("R"), 0);
        const qint64 x = addFolder("T_Hx_Class", QStringLiteral("X"), r, 1);
        const qint64 y = addFolder("T_Hx_Class", QStringLiteral("Y"), r, 9);
        const qint64 z = addFolder("T_Hx_Class", QStringLiteral("Z"), r);
        const qint64 x1 = addFolder("T_Hx_Class", QStringLiteral("X1"), x);
        const qint64 y1 = addFolder("T_Hx_Class", QStringLiteral("Y1"), y);
        const qint64 y2 = addFolder("T_Hx_Class", QStringLiteral("Y2"), y1);
        // Sort values 1, 9 and 0 are given, yet the result follows creation order X, Y, Z, with
        // each subtree listed before the next sibling.
        QCOMPARE(DescendantIds(m_t.db(), r, 1), QStringList({n(x), n(x1), n(y), n(y1), n(y2), n(z)}).join(','));
        QCOMPARE(DescendantIds(m_t.db(), y, 1), n(y1) + ',' + n(y2));
        // A leaf and an unknown id both give an empty string rather than a failure.
        QCOMPARE(DescendantIds(m_t.db(), z, 1), QString());
        QCOMPARE(DescendantIds(m_t.db(), 999999, 1), QString());
        // The public table is another tree.
        QCOMPARE(DescendantIds(m_t.db(), r, 2), QString());
    }

    void descendantsSurviveALoop()
    {
        const qint64 a = addFolder("T_Zx_Class", QStringLiteral("A"), 0);
        const qint64 b = addFolder("T_Zx_Class", QStringLiteral("B"), a);
        // A and B now name each other as parent, forming a cycle.
        QVERIFY(m_t.db().run(QStringLiteral("UPDATE T_Zx_Class SET UpID=? WHERE ID=?"), {b, a}));
        // The walk ends instead of looping, and the start folder is not listed among its own
        // descendants.
        QCOMPARE(DescendantIds(m_t.db(), a, 2), n(b));
        QCOMPARE(AncestorChain(m_t.db(), b, 2), QStringLiteral(",%1,%2").arg(a).arg(b));
    }

    void ancestorChainAndPath()
    {
        const qint64 a = addFolder("T_Zx_Class", QStringLiteral("公司"), 0);
        const qint64 b = addFolder("T_Zx_Class", QStringLiteral("财务"), a);
        const qint64 c = addFolder("T_Zx_Class", QStringLiteral("2024"), b);
        // The chain is comma-prefixed, runs from the top folder down and ends with the folder
        // itself.
        QCOMPARE(AncestorChain(m_t.db(), c, 2), QStringLiteral(",%1,%2,%3").arg(a).arg(b).arg(c));
        QCOMPARE(AncestorChain(m_t.db(), a, 2), QStringLiteral(",%1").arg(a));
        QCOMPARE(AncestorChain(m_t.db(), 999999, 2), QString());
        // 0, the UpID of top-level folders, has no chain.
        QCOMPARE(AncestorChain(m_t.db(), 0, 2), QString());
        // Each level of the path is prefixed by two backslash characters.
        QCOMPARE(FolderPath(m_t.db(), a, 2), QStringLiteral("\\\\公司"));
        QCOMPARE(FolderPath(m_t.db(), c, 2), QStringLiteral("\\\\公司\\\\财务\\\\2024"));
        QCOMPARE(FolderPath(m_t.db(), 999999, 2), QString());
        QCOMPARE(FolderName(m_t.db(), b, 2), QStringLiteral("财务"));
        QCOMPARE(FolderName(m_t.db(), 999999, 2), QString());
        // An unknown kind gives an empty name.
        QCOMPARE(FolderName(m_t.db(), b, 7), QString());
        addDept(2, QStringLiteral("财务部"), 1);
        // Department 1, 总公司, already exists after reset and is the parent of 财务部.
        QCOMPARE(FolderPath(m_t.db(), 2, 3), QStringLiteral("\\\\总公司\\\\财务部"));
        QCOMPARE(AncestorChain(m_t.db(), 2, 3), QStringLiteral(",1,2"));
    }

    void personalTreeWithSpecialNodes()
    {
        const qint64 r = addFolder("T_Hx_Class", QStringLiteral("R"), 0);
        const qint64 x = addFolder("T_Hx_Class", QStringLiteral("X"), r, 5);
        addFolder("T_Hx_Class", QStringLiteral("Y"), r, 9);
        addFolder("T_Hx_Class", QStringLiteral("Z"), r, 5);
        addFolder("T_Hx_Class", QStringLiteral("X1"), x);
        addFolder("T_Hx_Class", QStringLiteral("elsewhere"), 0);
        TreeNode root;
        QString error;
        QVERIFY2(LoadFolderTree(m_t.db(), 1, user(QStringLiteral("Admin"), n(r)), true, &root, nullptr, &error),
                 qPrintable(error));
        // Children sort by higher Sort first, ties in creation order: Y (9), then X and Z (5); the
        // fixed nodes follow the user's root folder, and "elsewhere" is absent because hxfwqx does
        // not name it.
        QCOMPARE(outline(root), QStringList({"我的文件夹 9/9", "  R 9/9", "    Y 9/10", "    X 9/10", "      X1 9/10",
                                             "    Z 9/10", "  我的共享 12/12", "    我共享给别人 6/6",
                                             "    别人共享给我 8/8", "  我的提醒文档 11/11", "  回收站 1/1"}));
        QCOMPARE(root.key, QStringLiteral("Root"));
        QVERIFY(root.expanded);
        // The root starts expanded, the 我的共享 branch collapsed.
        QVERIFY(!root.find(QStringLiteral("MYGX"))->expanded);
        // Folder keys are the id followed by "Child", and NodeKeyId recovers that id.
        QCOMPARE(root.children.first().key, n(r) + QStringLiteral("Child"));
        QCOMPARE(NodeKeyId(root.children.first().key), r);
        QVERIFY(keysUnique(root));
    }

    void personalTreeWithoutRootFolder_data()
    {
        QTest::addColumn<QString>("hxfwqx");
        QTest::addColumn<bool>("special");
        QTest::addColumn<QStringList>("keys");
        // Without a usable root folder, only the root and the fixed nodes remain, in this order.
        const QStringList special{"Root", "MYGX", "WGXGBR", "BRGXGW", "MYTXWD", "HSZ"};
        QTest::newRow("empty") << "" << true << special;
        QTest::newRow("no such folder") << "999999" << true << special;
        // A value that is not a number is treated like a missing folder: the load still succeeds.
        QTest::newRow("not an id") << "1) or (1=1" << true << special;
        // With special nodes off, only the root is left.
        QTest::newRow("chooser") << "999999" << false << QStringList{"Root"};
    }
    void personalTreeWithoutRootFolder()
    {
        QFETCH(QString, hxfwqx);
        QFETCH(bool, special);
        QFETCH(QStringList, keys);
        // A top-level folder that the user's hxfwqx never names.
        addFolder("T_Hx_Class", QStringLiteral("someone else's"), 0);
        TreeNode root;
        QVERIFY(LoadFolderTree(m_t.db(), 1, user(QStringLiteral("Admin"), hxfwqx), special, &root));
        QCOMPARE(root.keys(), keys);
    }

    void sharersListedOnceAndNeverMyself()
    {
        addUser(QStringLiteral("u1"), QStringLiteral("用户一"), 1);
        addUser(QStringLiteral("u2"), QStringLiteral("用户二"), 1);
        addUser(QStringLiteral("u3"), QStringLiteral("用户三"), 1);
        addUser(QStringLiteral("u4"), QStringLiteral("用户四"), 1);
        share(addDocument(QStringLiteral("u2")), QStringLiteral("u1"));
        share(addDocument(QStringLiteral("u2")), QStringLiteral("u1"));
        share(addDocument(QStringLiteral("u3")), QStringLiteral("u4")); // not with me
        share(addDocument(QStringLiteral("u1")), QStringLiteral("u1")); // my own document
        share(addDocument(QStringLiteral("u4")), QStringLiteral("U1")); // account codes ignore letter case
        TreeNode root;
        QVERIFY(LoadFolderTree(m_t.db(), 1, user(QStringLiteral("u1")), true, &root));
        const TreeNode* sharers = root.find(QStringLiteral("BRGXGW"));
        QVERIFY(sharers);
        QStringList found;
        for (const TreeNode& c : sharers->children)
            found << c.key + '=' + c.text + QStringLiteral(" %1/%2").arg(c.image).arg(c.selectedImage);
        // u2 shared twice but appears once, u3 shared only with u4, and u1's own document adds
        // nothing; keys are "USERCODE:" plus the code, and the text is name_code.
        QCOMPARE(found, QStringList({"USERCODE:u2=用户二_u2 8/8", "USERCODE:u4=用户四_u4 8/8"}));
    }

    void publicTreeShowsVisibleFoldersUnderShownParents()
    {
        const qint64 p = addFolder("T_Zx_Class", QStringLiteral("P"), 0, 1);
        const qint64 p1 = addFolder("T_Zx_Class", QStringLiteral("P1"), p);
        const qint64 p2 = addFolder("T_Zx_Class", QStringLiteral("P2"), p1);
        const qint64 q = addFolder("T_Zx_Class", QStringLiteral("Q"), 0, 5);
        const qint64 q1 = addFolder("T_Zx_Class", QStringLiteral("Q1"), q);
        const qint64 s = addFolder("T_Zx_Class", QStringLiteral("S"), 0, 9);
        addUser(QStringLiteral("u1"), QStringLiteral("用户一"), 1);
        // Q1 is listed below Q, which the user does not see: Q1 does not appear.
        setZx(QStringLiteral("u1"), QStringLiteral("%1,1,100100;%2,0,100000;%3,1,100000").arg(p).arg(q1).arg(s));
        TreeNode root;
        PublicLists lists;
        QString error;
        QVERIFY2(LoadFolderTree(m_t.db(), 2, user(QStringLiteral("u1")), false, &root, &lists, &error),
                 qPrintable(error));
        // S (Sort 9) is placed before P (Sort 1) at the top level.
        QCOMPARE(outline(root), QStringList({"公共文件夹 5/5", "  S 9/9", "  P 9/9", "    P1 9/10", "      P2 9/10"}));
        // rootIds is 0 followed by the entries with root flag 1, in string order.
        QCOMPARE(lists.rootIds, QStringLiteral("0,%1,%2").arg(p).arg(s));
        // visibleIds repeats rootIds, adds another 0, then q1 from the flag-0 entry and P's
        // descendants p1, p2.
        QCOMPARE(lists.visibleIds, QStringLiteral("0,%1,%2,0,%3,%4,%5").arg(p).arg(s).arg(q1).arg(p1).arg(p2));
        QVERIFY(root.find(n(p2) + QStringLiteral("Child")));
        QVERIFY(!root.find(n(q1) + QStringLiteral("Child")));
    }

    void publicTreeOfUserWithoutRights()
    {
        addFolder("T_Zx_Class", QStringLiteral("P"), 0);
        TreeNode root;
        PublicLists lists;
        // Stale values prove both lists are overwritten rather than appended to.
        lists.rootIds = lists.visibleIds = QStringLiteral("stale");
        QVERIFY(LoadFolderTree(m_t.db(), 2, user(QStringLiteral("Admin")), false, &root, &lists));
        QCOMPARE(root.keys(), QStringList{"Root"});
        // With no entries, only the 0 markers remain.
        QCOMPARE(lists.rootIds, QStringLiteral("0"));
        QCOMPARE(lists.visibleIds, QStringLiteral("0,0"));
    }

    void overlappingRootEntriesGiveUniqueKeys_data()
    {
        QTest::addColumn<QString>("inner"); // rights of the inner root entry
        QTest::addColumn<QString>("outer");
        QTest::addColumn<QStringList>("expected");
        // P2 sorts before P, so it would be placed first at the top level.
        QTest::newRow("inner shown below the outer")
            << "1,100000"
            << "1,100100" << QStringList({"公共文件夹 5/5", "  P 9/9", "    P1 9/10", "      P2 9/10"});
        // Without inheritance P shows no children, so P2 stands alone and comes first because its
        // Sort 50 beats P's 1.
        QTest::newRow("inner alone when the way down is hidden")
            << "1,100000"
            << "1,100000" << QStringList({"公共文件夹 5/5", "  P2 9/9", "  P 9/9"});
    }
    void overlappingRootEntriesGiveUniqueKeys()
    {
        QFETCH(QString, inner);
        QFETCH(QString, outer);
        QFETCH(QStringList, expected);
        const qint64 p = addFolder("T_Zx_Class", QStringLiteral("P"), 0, 1);
        const qint64 p1 = addFolder("T_Zx_Class", QStringLiteral("P1"), p);
        const qint64 p2 = addFolder("T_Zx_Class", QStringLiteral("P2"), p1, 50);
        addUser(QStringLiteral("u1"), QStringLiteral("用户一"), 1);
        // The inner P2 entry comes first in the string.
        setZx(QStringLiteral("u1"), QStringLiteral("%1,%2;%3,%4").arg(p2).arg(inner).arg(p).arg(outer));
        TreeNode root;
        QVERIFY(LoadFolderTree(m_t.db(), 2, user(QStringLiteral("u1")), false, &root));
        QCOMPARE(outline(root), expected);
        QVERIFY(keysUnique(root));
    }

    void personalTreeWithOverlappingRoots()
    {
        const qint64 r = addFolder("T_Hx_Class", QStringLiteral("R"), 0);
        const qint64 a = addFolder("T_Hx_Class", QStringLiteral("A"), r, 10);
        TreeNode root;
        // A is both named as a root and a child of R; it appears only beneath R.
        QVERIFY(LoadFolderTree(m_t.db(), 1, user(QStringLiteral("Admin"), n(a) + ',' + n(r)), false, &root));
        QCOMPARE(outline(root), QStringList({"我的文件夹 9/9", "  R 9/9", "    A 9/10"}));
        QVERIFY(keysUnique(root));
    }

    void deptCheckTree()
    {
        addDept(2, QStringLiteral("财务部"), 1);
        addDept(12, QStringLiteral("人事部"), 1);
        addDept(3, QStringLiteral("会计组"), 2);
        TreeNode root;
        QString error;
        // The checked list ",2,3," ticks departments 2 and 3, and every node gets picture 1/1.
        QVERIFY2(LoadDeptCheckTree(m_t.db(), QStringLiteral(",2,3,"), QStringLiteral("T_Dept"), &root, &error),
                 qPrintable(error));
        QCOMPARE(outline(root), QStringList({"部门列表 1/1", "  总公司 1/1", "    财务部 1/1 x", "      会计组 1/1 x",
                                             "    人事部 1/1"}));
        // Department keys, like folder keys, are the id followed by "Child".
        QCOMPARE(root.children.first().children.last().key, QStringLiteral("12Child"));
        QVERIFY(allExpanded(root));
        QVERIFY(LoadDeptCheckTree(m_t.db(), QStringLiteral("2"), QStringLiteral("t_dept"), &root));
        // "2" without enclosing commas leaves department 2 unticked; the lower-case table name is
        // still accepted.
        QVERIFY(!root.find(QStringLiteral("2Child"))->checked);
        // A table argument that is not a department table makes the load fail with an error
        // message.
        QVERIFY(!LoadDeptCheckTree(m_t.db(), QString(), QStringLiteral("T_User; DROP TABLE T_Log"), &root, &error));
        QVERIFY(!error.isEmpty());
    }

    void memberTree()
    {
        addDept(2, QStringLiteral("财务部"), 1, 1);
        addDept(12, QStringLiteral("人事部"), 1, 5);
        const qint64 u1 = addUser(QStringLiteral("u1"), QStringLiteral("用户一"), 2, QStringLiteral(",12,"), 10);
        addUser(QStringLiteral("u2"), QStringLiteral("用户二"), 12, QString(), 20, 1);
        addUser(QStringLiteral("u3"), QStringLiteral("用户三"), 2, QStringLiteral("12,"), 5);
        QVERIFY(m_t.db().run(QStringLiteral("UPDATE T_User SET JsBM=',12,' WHERE ZH='system'")));
        TreeNode root;
        QString error;
        QVERIFY2(LoadMemberTree(m_t.db(), &root, &error), qPrintable(error));
        // 人事部 (px 5) comes before 财务部 (px 1), and within a department the higher px comes first;
        // u1 also appears under 人事部 because JsBM ",12," names it, while u3's "12," does not; u2,
        // with IsUse 1, gets picture 3/3.
        QCOMPARE(outline(root),
                 QStringList({"组织架构 1/1", "  总公司 1/1", "    系统管理员(Admin) 2/2", "    人事部 1/1",
                              "      用户二(u2) 3/3", "      用户一(u1) 2/2", "      系统维护(system) 2/2",
                              "    财务部 1/1", "      用户一(u1) 2/2", "      用户三(u3) 2/2"}));
        QVERIFY(keysUnique(root));
        QVERIFY(allExpanded(root));
        const TreeNode& finance = root.children.first().children.last();
        QCOMPARE(finance.key, QStringLiteral("2Child"));
        // User keys start "U_Child", then the user ID and a comma, so a user listed in two
        // departments still gets distinct keys.
        QVERIFY(finance.children.first().key.startsWith(QStringLiteral("U_Child%1,").arg(u1)));
        QCOMPARE(MemberKeyUserId(finance.children.first().key), u1);
        // MemberKeyUserId gives 0 for a department key, and NodeKeyId gives 0 for a user key.
        QCOMPARE(MemberKeyUserId(QStringLiteral("2Child")), qint64(0));
        QCOMPARE(NodeKeyId(finance.children.first().key), qint64(0));
    }
};

PELMORA_TEST_MAIN(TestFolderTrees)
#include "TestFolderTrees.moc"
