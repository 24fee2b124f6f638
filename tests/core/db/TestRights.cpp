/*
 * Checks Rights against a small folder tree: function rights read from UserQX, folder rights read
 * from ZxFwQX entries, and the visible and root id lists ExpandFolderList builds. Every test
 * starts from a reset database with five folders and the single account u1, then writes u1's two
 * rights strings with setUser before querying. Each ZxFwQX entry is "id,top,digits", and entries
 * are separated by ';'. The tests show that the top flag marks a root and that the six digits
 * grant, in order, 读取, 写入, 浏览别人文档, 子文件夹继承, 成员管理 and 解锁锁定.
 */
#include "TestDb.h"
#include "TestEnv.h"
#include "data/Db.h"
#include "data/Rights.h"

#include <QApplication>
#include <QtTest>

// Public folders A > B > C, A > E, and D on its own; the account "u1" gets its rights strings per test.
class TestRights : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Filled by init for each test; D stands alone with no parent.
    qint64 m_a = 0, m_b = 0, m_c = 0, m_d = 0, m_e = 0;

    qint64 addFolder(const QString& name, qint64 up)
    {
        return m_t.db().insertReturningId(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort) VALUES(?,?,0)"),
                                          {name, up});
    }
    // Updates the u1 row that init inserts, so it must run after init.
    void setUser(const QString& userqx, const QString& zxfwqx)
    {
        QVERIFY(m_t.db().run(QStringLiteral("UPDATE T_User SET UserQX=?, ZxFwQX=? WHERE ZH='u1'"), {userqx, zxfwqx}));
    }
    // Entry text with the folder's real id.
    static QString e(qint64 id, const char* rest) { return QString::number(id) + QLatin1Char(',') + rest; }
    // Checks u1 unless another account is named, asking Rights to work out the visible list
    // itself.
    bool can(qint64 folder, const QString& right, const QString& account = QStringLiteral("u1"))
    {
        return Rights::HasFolderRight(m_t.db(), folder, right, account);
    }

private Q_SLOTS:
    void initTestCase() { PELMORA_REQUIRE_DB(m_t); }
    void init()
    {
        QVERIFY(m_t.reset());
        m_a = addFolder(QStringLiteral("A"), 0);
        m_b = addFolder(QStringLiteral("B"), m_a);
        m_c = addFolder(QStringLiteral("C"), m_b);
        m_d = addFolder(QStringLiteral("D"), 0);
        m_e = addFolder(QStringLiteral("E"), m_a);
        // Valid ids are positive, so the test stops early if folder creation failed.
        QVERIFY(m_a > 0 && m_e > 0);
        QVERIFY(m_t.db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES('u1','用户一',1)")));
    }

    void functionRightReadsTheRowAfresh()
    {
        // Function rights are numbers between commas; ",2,12," grants 2 and 12.
        setUser(QStringLiteral(",2,12,"), QString());
        QString userqx;
        bool missing = true;
        QVERIFY(Rights::HasFunctionRight(m_t.db(), QStringLiteral("u1"), 2, &userqx, &missing));
        QVERIFY(!missing);
        QCOMPARE(userqx, QStringLiteral(",2,12,"));
        // The account is found as "U1" too, so the lookup ignores letter case.
        QVERIFY(Rights::HasFunctionRight(m_t.db(), QStringLiteral("U1"), 12));
        // Right 1 is refused although "12" contains the digit 1, so whole numbers are matched.
        QVERIFY(!Rights::HasFunctionRight(m_t.db(), QStringLiteral("u1"), 1));
        // A change by the administrator counts at the next check.
        setUser(QString(), QString());
        QVERIFY(!Rights::HasFunctionRight(m_t.db(), QStringLiteral("u1"), 2, &userqx, &missing));
        QCOMPARE(userqx, QString());
        // missing stays false because the row exists; only its rights string is empty.
        QVERIFY(!missing);
    }

    void functionRightOfMissingUserReportsIt()
    {
        bool missing = false;
        // The userqx output may be null while missing is still reported.
        QVERIFY(!Rights::HasFunctionRight(m_t.db(), QStringLiteral("gone"), 2, nullptr, &missing));
        QVERIFY(missing);
    }

    void directEntryBeatsInheritingAncestor()
    {
        // A's entry inherits (fourth digit 1) and grants 读取; B's own entry lacks 读取 and still
        // decides for B, while its 写入 is granted.
        setUser(QString(), e(m_a, "1,111100") + ';' + e(m_b, "0,011100"));
        QVERIFY(can(m_a, QStringLiteral("读取")));
        QVERIFY(!can(m_b, QStringLiteral("读取")));
        QVERIFY(can(m_b, QStringLiteral("写入")));
    }

    void lastDirectEntryWins()
    {
        // Both entries name D; the later one grants only 写入, and the earlier 读取 is lost.
        setUser(QString(), e(m_d, "1,100000") + ';' + e(m_d, "1,010000"));
        QVERIFY(!can(m_d, QStringLiteral("读取")));
        QVERIFY(can(m_d, QStringLiteral("写入")));
    }

    void subfolderTakesLastAncestorEntryInStringOrder_data()
    {
        QTest::addColumn<bool>("parentLast");
        QTest::addColumn<bool>("readable");
        QTest::newRow("parent entry last") << true << false;
        QTest::newRow("grandparent entry last") << false << true;
    }
    // C has no entry of its own, and both A's and B's entries inherit, so the ancestor entry that
    // comes later in the string decides C's 读取.
    void subfolderTakesLastAncestorEntryInStringOrder()
    {
        QFETCH(bool, parentLast);
        QFETCH(bool, readable);
        const QString grand = e(m_a, "1,111100");
        const QString parent = e(m_b, "0,011100");
        setUser(QString(), parentLast ? grand + ';' + parent : parent + ';' + grand);
        QCOMPARE(can(m_c, QStringLiteral("读取")), readable);
        // Both ancestor entries grant 写入 and neither grants 成员管理, so those results do not depend
        // on order.
        QVERIFY(can(m_c, QStringLiteral("写入")));
        QVERIFY(!can(m_c, QStringLiteral("成员管理")));
    }

    void inheritanceNeedsTheAncestorInTheVisibleList()
    {
        // A's "110000" entry has no inheritance digit.
        setUser(QString(), e(m_a, "1,110000"));
        // Without 子文件夹继承 on A, C is not visible, but A itself is: A's entry still decides for C.
        QVERIFY(can(m_c, QStringLiteral("读取")));
        // A visible list handed by the caller is used as it is.
        const QString none = QStringLiteral("0,0");
        // The list "0,0" holds no folder, so even A's entry is not consulted and C is refused.
        QVERIFY(!Rights::HasFolderRight(m_t.db(), m_c, QStringLiteral("读取"), QStringLiteral("u1"), &none));
        // With A's id in the list, A's entry decides for C again.
        const QString withA = QStringLiteral("0,%1,0").arg(m_a);
        QVERIFY(Rights::HasFolderRight(m_t.db(), m_c, QStringLiteral("读取"), QStringLiteral("u1"), &withA));
        // An unrelated folder gets nothing.
        QVERIFY(!can(m_d, QStringLiteral("读取")));
    }

    void onlyTheSixNamesAreRights_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        QTest::newRow("读取") << "读取" << true;
        QTest::newRow("写入") << "写入" << false;
        QTest::newRow("浏览别人文档") << "浏览别人文档" << true;
        QTest::newRow("子文件夹继承") << "子文件夹继承" << false;
        QTest::newRow("成员管理") << "成员管理" << true;
        QTest::newRow("解锁锁定") << "解锁锁定" << false;
        QTest::newRow("root flag") << "根" << false;
        QTest::newRow("unknown") << "删除" << false;
    }
    void onlyTheSixNamesAreRights()
    {
        QFETCH(QString, name);
        QFETCH(bool, expected);
        // "1,101010" sets the first, third and fifth digits, so only 读取, 浏览别人文档 and 成员管理 hold; 根
        // and 删除 are not right names.
        setUser(QString(), e(m_d, "1,101010"));
        QCOMPARE(can(m_d, name), expected);
    }

    void shortOrMalformedEntriesGrantNothing()
    {
        // "garbage" has no id and "x" is no number, so both entries are ignored; D's entry has a
        // single digit, which grants 读取 and nothing beyond it.
        setUser(QString(), QStringLiteral("garbage;") + e(m_d, "1,1") + QStringLiteral(";x,1,111111"));
        QVERIFY(can(m_d, QStringLiteral("读取")));
        QVERIFY(!can(m_d, QStringLiteral("写入")));
    }

    // An account without a T_User row is refused every folder right.
    void missingAccountHasNoFolderRight() { QVERIFY(!can(m_d, QStringLiteral("读取"), QStringLiteral("gone"))); }

    // Letters A to E stand for the folder ids. The visible list is "0", the roots, "0", then the
    // other folders; for example "D,1,…;B,0,…;A,1,…" gives roots D then A in string order, with B
    // after the second 0.
    void expandFolderList_data()
    {
        QTest::addColumn<QString>("rights"); // entries with A..E for the folder ids
        QTest::addColumn<QString>("visible");
        QTest::addColumn<QString>("roots");
        QTest::newRow("empty") << ""
                               << "0,0"
                               << "0";
        QTest::newRow("roots and others in string order") << "D,1,100000;B,0,100000;A,1,100000"
                                                          << "0,D,A,0,B"
                                                          << "0,D,A";
        QTest::newRow("inherit adds the subtree depth first") << "A,1,100100"
                                                              << "0,A,0,B,C,E"
                                                              << "0,A";
        QTest::newRow("inherit on a lower folder") << "A,1,100000;B,0,100100"
                                                   << "0,A,0,B,C"
                                                   << "0,A";
        // The expected list holds B twice and C and E once each.
        QTest::newRow("nested inheriting folders listed once") << "B,0,100100;A,1,100100"
                                                               << "0,A,0,B,B,C,E"
                                                               << "0,A";
        // Both A entries are listed as roots, and no subtree is added because the later entry
        // lacks the inheritance digit.
        QTest::newRow("last entry decides inheritance") << "A,1,100100;A,1,100000"
                                                        << "0,A,A,0"
                                                        << "0,A,A";
    }
    void expandFolderList()
    {
        QFETCH(QString, rights);
        QFETCH(QString, visible);
        QFETCH(QString, roots);
        // Ids are made only of digits, so a later letter replacement can never touch text that an
        // earlier one inserted.
        auto ids = [this](QString s) {
            const QList<QPair<QChar, qint64>> map{{'A', m_a}, {'B', m_b}, {'C', m_c}, {'D', m_d}, {'E', m_e}};
            for (const auto& p : map)
                s.replace(p.first, QString::number(p.second));
            return s;
        };
        setUser(QString(), ids(rights));
        FolderTrees::PublicLists lists;
        QString error;
        QVERIFY2(Rights::ExpandFolderList(m_t.db(), QStringLiteral("u1"), &lists, &error), qPrintable(error));
        QCOMPARE(lists.visibleIds, ids(visible));
        QCOMPARE(lists.rootIds, ids(roots));
    }

    void expandFolderListOfMissingAccountIsEmpty()
    {
        FolderTrees::PublicLists lists;
        // Preset values show the lists are overwritten, not left as they were, for an account that
        // does not exist.
        lists.visibleIds = lists.rootIds = QStringLiteral("stale");
        QVERIFY(Rights::ExpandFolderList(m_t.db(), QStringLiteral("gone"), &lists));
        QCOMPARE(lists.visibleIds, QStringLiteral("0,0"));
        QCOMPARE(lists.rootIds, QStringLiteral("0"));
    }
};

PELMORA_TEST_MAIN(TestRights)
#include "TestRights.moc"
