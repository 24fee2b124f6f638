#include "KilledChild.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "data/CurrentUser.h"
#include "data/Db.h"
#include "data/FolderTrees.h"
#include "folders/FolderMembers.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTextStream>
#include <QtTest>

// Started as "TestFolderMembers childSavesMembers" with these variables, the test binary becomes the second
// administrator of concurrentSavesOfTwoFoldersKeepBoth.
static const char kChildDb[] = "PELMORA_MEMBERS_CHILD_DB";
static const char kChildJob[] = "PELMORA_MEMBERS_CHILD_JOB";

// Public folders P > Q, and G on its own, created by the manager "Admin". Users u1 to u12 in department 1.
class TestFolderMembers : public QObject
{
    Q_OBJECT

    static constexpr int kRounds = 100;
    static constexpr int kCrowd = 12; // users both administrators rewrite: more rows, wider windows to overlap

    TestDb m_t;
    Db m_childDb;
    bool m_child = false;
    qint64 m_p = 0, m_q = 0, m_g = 0;
    QHash<QString, qint64> m_users;

    Db& db() { return m_child ? m_childDb : m_t.db(); }
    static QString e(qint64 id, const char* rest) { return QString::number(id) + QLatin1Char(',') + rest; }
    static CurrentUser admin()
    {
        CurrentUser u;
        u.usercode = QStringLiteral("Admin");
        u.ismanager = true;
        return u;
    }
    qint64 addFolder(const QString& name, qint64 up)
    {
        return db().insertReturningId(
            QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES(?,?,0,'Admin')"), {name, up});
    }
    QString zx(const QString& zh)
    {
        return db().scalar(QStringLiteral("SELECT ZxFwQX FROM T_User WHERE ZH=?"), {zh}).toString();
    }
    void setZx(const QString& zh, const QString& value)
    {
        QVERIFY(db().run(QStringLiteral("UPDATE T_User SET ZxFwQX=? WHERE ZH=?"), {value, zh}));
    }
    static FolderMembers::Row row(qint64 user, const char* ticks)
    {
        FolderMembers::Row r;
        r.userId = user;
        auto on = [&](int i) { return ticks[i] == '1'; };
        r.ticks.read = on(0);
        r.ticks.write = on(1);
        r.ticks.browse = on(2);
        r.ticks.inherit = on(3);
        r.ticks.manage = on(4);
        r.ticks.unlock = on(5);
        return r;
    }
    // The save's folders and users, from the environment in the child.
    void readIds()
    {
        m_users.clear();
        QSqlQuery q = db().exec(QStringLiteral("SELECT ZH, ID FROM T_User"));
        while (q.next())
            m_users.insert(q.value(0).toString(), q.value(1).toLongLong());
    }
    // The ticks each administrator saves in round i.
    static const char* qTicks(int i) { return i % 2 ? "100000" : "110000"; }
    static const char* gTicks(int i) { return i % 2 ? "001100" : "000100"; }
    QList<FolderMembers::Row> everyone(const char* ticks)
    {
        QList<FolderMembers::Row> rows;
        for (auto it = m_users.cbegin(); it != m_users.cend(); ++it) {
            if (it.key().startsWith(QLatin1Char('u')))
                rows << row(it.value(), ticks);
        }
        return rows;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        m_child = KilledChild::openChildDb(kChildDb, &m_childDb, &error);
        if (m_child) {
            QVERIFY2(m_childDb.isOpen(), qPrintable(error));
            return;
        }
        PELMORA_REQUIRE_DB(m_t);
    }
    void init()
    {
        if (m_child)
            return;
        QVERIFY(m_t.reset());
        m_p = addFolder(QStringLiteral("P"), 0);
        m_q = addFolder(QStringLiteral("Q"), m_p);
        m_g = addFolder(QStringLiteral("G"), 0);
        for (int i = 1; i <= kCrowd; ++i)
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES(?,?,1)"),
                             {QStringLiteral("u%1").arg(i), QStringLiteral("用户u%1").arg(i)}));
        readIds();
    }

    // The access view of folder R below P > Q: own entries, entries inherited from an ancestor the user sees
    // (the last one in his string decides), nothing for an entry without inheritance or elsewhere, then the
    // document's shares; only for those who may manage the members.
    void accessListsOwnInheritedAndShared()
    {
        const qint64 r = addFolder(QStringLiteral("R"), m_q);
        const auto id = [](qint64 v) { return QString::number(v); };
        setZx("u1", id(m_q) + ",1,110000");
        setZx("u2", id(m_p) + ",1,100100");
        setZx("u3", id(m_p) + ",1,100100;" + id(r) + ",0,010000");
        setZx("u4", id(m_g) + ",1,111111");
        setZx("u5", id(m_q) + ",1,000100;" + id(m_p) + ",1,110100");
        const qint64 document = 4242;
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,FileZXClass,UserCode,IsReadOnly) "
                                        "VALUES(?,0,'u6',1),(?,0,'U7',0)"),
                         {document, document}));

        QList<FolderMembers::Access> lines;
        const Outcome o = FolderMembers(db(), admin()).access(r, document, &lines);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QStringList got;
        for (const FolderMembers::Access& a : lines) {
            const QString ticks = QStringLiteral("%1%2%3%4%5%6")
                                      .arg(int(a.rights.read))
                                      .arg(int(a.rights.write))
                                      .arg(int(a.rights.browse))
                                      .arg(int(a.rights.inherit))
                                      .arg(int(a.rights.manage))
                                      .arg(int(a.rights.unlock));
            const QString user = a.display.section(QLatin1Char('('), 0, 0);
            switch (a.source) {
            case FolderMembers::Access::Source::Own:
                got << user + QStringLiteral(" own ") + ticks;
                break;
            case FolderMembers::Access::Source::Inherited:
                got << user + QStringLiteral(" from ") + a.fromPath + QLatin1Char(' ') + ticks;
                break;
            case FolderMembers::Access::Source::Shared:
                got << user + (a.writable ? QStringLiteral(" shared writable") : QStringLiteral(" shared read"));
                break;
            }
        }
        const QString p = FolderTrees::FolderPath(db(), m_p, 2);
        QCOMPARE(got, (QStringList{"u2 from " + p + " 100100", "u3 own 010000", "u5 from " + p + " 110100",
                                   "u6 shared writable", "u7 shared read"}));

        CurrentUser plain;
        plain.usercode = QStringLiteral("u4");
        const Outcome refused = FolderMembers(db(), plain).access(r, 0, &lines);
        QCOMPARE(refused.kind, Outcome::Kind::Refused);
        QCOMPARE(refused.message, QStringLiteral("您无权进行成员管理。"));
        QVERIFY(lines.isEmpty());
    }

    void savedEntries_data()
    {
        QTest::addColumn<QString>("before"); // u1's string, "{P}" and "{Q}" standing for the ids
        QTest::addColumn<QString>("ticks");
        QTest::addColumn<QString>("after");
        QTest::newRow("only write ticked") << ""
                                           << "010000"
                                           << "{Q},1,110000";
        QTest::newRow("every right") << ""
                                     << "111111"
                                     << "{Q},1,111111";
        QTest::newRow("root entry on an ancestor") << "{P},1,100000"
                                                   << "001000"
                                                   << "{P},1,100000;{Q},0,001000";
        QTest::newRow("ancestor entry below another") << "{P},0,100000"
                                                      << "100000"
                                                      << "{P},0,100000;{Q},1,100000";
        // The folder's old entries go, wherever they stood; a root entry of the folder itself does not count.
        QTest::newRow("old entries replaced") << "{Q},1,111111;{P},0,100000;{Q},0,000000"
                                              << "100001"
                                              << "{P},0,100000;{Q},1,100001";
        QTest::newRow("malformed entries kept") << "junk;{P},1"
                                                << "100000"
                                                << "junk;{P},1;{Q},1,100000";
    }
    void savedEntries()
    {
        QFETCH(QString, before);
        QFETCH(QString, ticks);
        QFETCH(QString, after);
        auto ids = [this](QString s) {
            return s.replace(QStringLiteral("{P}"), QString::number(m_p))
                .replace(QStringLiteral("{Q}"), QString::number(m_q));
        };
        setZx(QStringLiteral("u1"), ids(before));
        const Outcome o =
            FolderMembers(db(), admin()).save(m_q, {row(m_users.value(QStringLiteral("u1")), qPrintable(ticks))});
        QCOMPARE(o.message, QStringLiteral("保存成功。"));
        QCOMPARE(zx(QStringLiteral("u1")), ids(after));
    }

    // A user left out of the grid loses the folder's entry and keeps the others'; an empty grid leaves nobody.
    void removedMembersKeepTheirOtherEntries()
    {
        setZx(QStringLiteral("u1"), e(m_g, "1,100000") + ';' + e(m_q, "1,111111") + ';' + e(m_p, "1,100000"));
        setZx(QStringLiteral("u2"), e(m_q, "1,100000"));
        setZx(QStringLiteral("u3"), e(m_g, "1,110000"));
        QVERIFY(FolderMembers(db(), admin()).save(m_q, {row(m_users.value(QStringLiteral("u2")), "100000")}).ok());
        QCOMPARE(zx(QStringLiteral("u1")), e(m_g, "1,100000") + ';' + e(m_p, "1,100000"));
        QCOMPARE(zx(QStringLiteral("u2")), e(m_q, "1,100000"));
        QCOMPARE(zx(QStringLiteral("u3")), e(m_g, "1,110000"));

        QVERIFY(FolderMembers(db(), admin()).save(m_q, {}).ok());
        QList<FolderMembers::Member> members;
        QVERIFY(FolderMembers(db(), admin()).load(m_q, &members));
        QVERIFY(members.isEmpty());
        QCOMPARE(zx(QStringLiteral("u2")), QString());
        QCOMPARE(zx(QStringLiteral("u3")), e(m_g, "1,110000"));
    }

    void loadShowsEachMembersOwnEntry()
    {
        // The last entry decides the boxes; the root box is ticked by any entry with root flag 1.
        setZx(QStringLiteral("u2"), e(m_q, "1,100000") + ';' + e(m_g, "1,111111") + ';' + e(m_q, "0,010010"));
        setZx(QStringLiteral("u3"), e(m_q, "0,111111"));
        QList<FolderMembers::Member> members;
        QVERIFY(FolderMembers(db(), admin()).load(m_q, &members));
        QCOMPARE(members.size(), 2);
        const FolderMembers::Member& u2 = members.at(0);
        QCOMPARE(u2.id, m_users.value(QStringLiteral("u2")));
        QCOMPARE(u2.display, QStringLiteral("u2(用户u2)"));
        QCOMPARE(u2.department, QStringLiteral("\\\\总公司"));
        QVERIFY(u2.root);
        QVERIFY(!u2.rights.read && u2.rights.write && !u2.rights.browse && !u2.rights.inherit && u2.rights.manage &&
                !u2.rights.unlock);
        QVERIFY(!members.at(1).root);
        QVERIFY(members.at(1).rights.unlock);
    }

    void creatorCannotBeRemovedAndOnlyManagersSave()
    {
        const qint64 adminId = m_users.value(QStringLiteral("Admin"));
        QCOMPARE(FolderMembers(db(), admin()).checkRemove(m_q, adminId).message,
                 QStringLiteral("公共文件夹创建者不能移除。"));
        QVERIFY(FolderMembers(db(), admin()).checkRemove(m_q, m_users.value(QStringLiteral("u1"))).ok());

        // A plain user without 成员管理 is refused and nothing changes.
        setZx(QStringLiteral("u1"), e(m_q, "1,111101"));
        setZx(QStringLiteral("u2"), e(m_q, "1,100000"));
        CurrentUser u1;
        u1.usercode = QStringLiteral("u1");
        QCOMPARE(FolderMembers(db(), u1).save(m_q, {}).message, QStringLiteral("您无权进行成员管理。"));
        QCOMPARE(zx(QStringLiteral("u2")), e(m_q, "1,100000"));
        // With 成员管理 he may.
        setZx(QStringLiteral("u1"), e(m_q, "1,111111"));
        QVERIFY(FolderMembers(db(), u1).save(m_q, {row(m_users.value(QStringLiteral("u1")), "111111")}).ok());
        QCOMPARE(zx(QStringLiteral("u2")), QString());
    }

    // Two desks show Q's grid with u1 and u2, then save one after the other: each writes only the rows it changed,
    // so the other desk's added, changed and removed members stay; on the same user the later save wins.
    void twoDesksSavingOneFolderKeepEachOthersChanges()
    {
        const qint64 u1 = m_users.value(QStringLiteral("u1")), u2 = m_users.value(QStringLiteral("u2")),
                     u3 = m_users.value(QStringLiteral("u3")), u4 = m_users.value(QStringLiteral("u4")),
                     u5 = m_users.value(QStringLiteral("u5"));
        setZx(QStringLiteral("u1"), e(m_q, "1,100000"));
        setZx(QStringLiteral("u2"), e(m_g, "1,111111") + ';' + e(m_q, "1,100000"));
        setZx(QStringLiteral("u5"), e(m_q, "1,100000"));
        const QList<FolderMembers::Row> shown{row(u1, "100000"), row(u2, "100000"), row(u5, "100000")};
        // Desk A adds u3, drops u2 and gives u5 write; desk B adds u4, changes u1 and gives u5 browse.
        QVERIFY(FolderMembers(db(), admin())
                    .save(m_q, {row(u1, "100000"), row(u3, "110000"), row(u5, "110000")}, shown)
                    .ok());
        QVERIFY(FolderMembers(db(), admin())
                    .save(m_q, {row(u1, "111000"), row(u2, "100000"), row(u4, "100100"), row(u5, "101000")}, shown)
                    .ok());
        QCOMPARE(zx(QStringLiteral("u1")), e(m_q, "1,111000"));
        QCOMPARE(zx(QStringLiteral("u2")), e(m_g, "1,111111"));
        QCOMPARE(zx(QStringLiteral("u3")), e(m_q, "1,110000"));
        QCOMPARE(zx(QStringLiteral("u4")), e(m_q, "1,100100"));
        QCOMPARE(zx(QStringLiteral("u5")), e(m_q, "1,101000"));
        // A save that changed nothing writes no string, even one another desk changed meanwhile.
        setZx(QStringLiteral("u3"), e(m_q, "1,100001"));
        const QList<FolderMembers::Row> now{row(u1, "111000"), row(u4, "100100")};
        QVERIFY(FolderMembers(db(), admin()).save(m_q, now, now).ok());
        QCOMPARE(zx(QStringLiteral("u3")), e(m_q, "1,100001"));
    }

    // Two administrators save the members of Q and G at the same time, over and over, each rewriting every user's
    // string: at the end every user holds both entries, each as its last save left it.
    void concurrentSavesOfTwoFoldersKeepBoth()
    {
        if (m_child)
            QSKIP("runs in the parent");
        KilledChild child;
        QVERIFY(child.start(QStringLiteral("childSavesMembers"), {{QLatin1String(kChildDb), m_t.url().toString()},
                                                                  {QLatin1String(kChildJob), QString::number(m_g)}}));
        const QByteArray ready = child.readUntil("ready");
        QVERIFY2(ready.contains("ready"), QByteArray(ready + child.readAllStandardError()).constData());
        for (int i = 0; i < kRounds; ++i) {
            const Outcome o = FolderMembers(db(), admin()).save(m_q, everyone(qTicks(i)));
            QVERIFY2(o.ok(), qPrintable(o.message));
        }
        const QByteArray out = child.readUntil("saved all");
        QVERIFY2(out.contains("saved all"), QByteArray(out + child.readAllStandardError()).constData());
        QVERIFY(child.waitForFinished());
        for (int i = 1; i <= kCrowd; ++i) {
            const QString s = zx(QStringLiteral("u%1").arg(i));
            QVERIFY2(s.split(QLatin1Char(';')).contains(e(m_q, "1,") + qTicks(kRounds - 1)), qPrintable(s));
            QVERIFY2(s.split(QLatin1Char(';')).contains(e(m_g, "1,") + gTicks(kRounds - 1)), qPrintable(s));
            QCOMPARE(s.count(QLatin1Char(';')), 1);
        }
    }

    // The second administrator of concurrentSavesOfTwoFoldersKeepBoth.
    void childSavesMembers()
    {
        if (!m_child)
            QSKIP("helper of concurrentSavesOfTwoFoldersKeepBoth, runs only in its child process");
        readIds();
        const qint64 g = qEnvironmentVariable(kChildJob).toLongLong();
        QTextStream out(stdout);
        out << "ready" << Qt::endl;
        for (int i = 0; i < kRounds; ++i) {
            const Outcome o = FolderMembers(db(), admin()).save(g, everyone(gTicks(i)));
            QVERIFY2(o.ok(), qPrintable(o.message));
        }
        out << "saved all" << Qt::endl;
    }
};

PELMORA_TEST_MAIN(TestFolderMembers)
#include "TestFolderMembers.moc"
