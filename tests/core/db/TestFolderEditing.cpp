/*
 * Tests FolderEditing's load, save and delete rules on the personal tree T_Hx_Class and the public
 * tree T_Zx_Class. init() rebuilds both trees and the users li and wang before each test. m_li
 * mirrors li's rights, and setZxfwqx keeps it in step with the database, so the editor and the
 * stored string agree. A rights string is a list of "id,flag,rights" entries joined by ';', built
 * here with e(). Tests check the Outcome message and the rows left afterwards, and verifyNoCycle
 * confirms the UpID links still end at a top.
 */
#include "TestDb.h"
#include "TestEnv.h"
#include "data/CurrentUser.h"
#include "data/Db.h"
#include "data/FolderTable.h"
#include "folders/FolderEditing.h"

#include <QApplication>
#include <QtTest>

// Personal folders: root R > A > (B > D, C). Public folders: P > Q > S, and T on its own. The acting user "li"
// (not a manager) gets his ZxFwQX per test.
class TestFolderEditing : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Personal folder ids from init(); R is the folder whose id is li's HxFwQX.
    qint64 m_r = 0, m_a = 0, m_b = 0, m_c = 0, m_d = 0;
    // Public folder ids; m_tt is folder T, which has no parent.
    qint64 m_p = 0, m_q = 0, m_s = 0, m_tt = 0;
    // The acting user handed to every FolderEditing; it has no manager flag.
    CurrentUser m_li;

    Db& db() { return m_t.db(); }
    // Inserts a folder with Sort 0 below up (0 for a top folder). The table name is pasted into
    // the SQL, so callers pass only the two fixed table names.
    qint64 addFolder(const char* table, const QString& name, qint64 up)
    {
        return db().insertReturningId(
            QStringLiteral("INSERT INTO %1(MC,UpID,Sort) VALUES(?,?,0)").arg(QLatin1String(table)), {name, up});
    }
    // Reads a folder's parent id; a missing row reads as 0.
    qint64 upOf(const char* table, qint64 id)
    {
        return db()
            .scalar(QStringLiteral("SELECT UpID FROM %1 WHERE ID=?").arg(QLatin1String(table)), {id})
            .toLongLong();
    }
    QString zxfwqx(const QString& zh = QStringLiteral("li"))
    {
        return db().scalar(QStringLiteral("SELECT ZxFwQX FROM T_User WHERE ZH=?"), {zh}).toString();
    }
    // Writes a user's ZxFwQX. For li it also updates m_li, so the next editing() call sees the
    // same value the database holds.
    void setZxfwqx(const QString& value, const QString& zh = QStringLiteral("li"))
    {
        QVERIFY(db().run(QStringLiteral("UPDATE T_User SET ZxFwQX=? WHERE ZH=?"), {value, zh}));
        if (zh == QLatin1String("li"))
            m_li.zxfwqx = value;
    }
    // Builds one rights entry: e(5, "1,111111") gives "5,1,111111". With an empty rest it gives
    // "5,", to which a test appends the expected flag.
    static QString e(qint64 id, const char* rest) { return QString::number(id) + QLatin1Char(',') + rest; }
    // A fresh editor per call, built from m_li as it is at that moment.
    FolderEditing editing() { return FolderEditing(db(), m_li); }
    // Sets only the name, parent and sort text; every other field stays empty.
    FolderEditing::Fields fields(const QString& name, qint64 up, const QString& sort = QStringLiteral("0"))
    {
        FolderEditing::Fields f;
        f.mc = name;
        f.upId = up;
        f.sort = sort;
        return f;
    }
    // No row of the table lies on a loop of UpID.
    void verifyNoCycle(int kind)
    {
        FolderTable t;
        QVERIFY(t.loadAll(db(), kind));
        for (qint64 id : t.ids()) {
            qint64 top = t.chain(id).value(0);
            QCOMPARE(t.row(top)->upId == 0 || !t.contains(t.row(top)->upId), true);
        }
    }

private Q_SLOTS:
    void initTestCase() { PELMORA_REQUIRE_DB(m_t); }
    // Before each test, li's HxFwQX is R's id and his ZxFwQX is empty. wang holds one entry giving
    // T flag 1 and all six rights, which later tests check is never touched.
    void init()
    {
        QVERIFY(m_t.reset());
        m_r = addFolder("T_Hx_Class", QStringLiteral("R"), 0);
        m_a = addFolder("T_Hx_Class", QStringLiteral("A"), m_r);
        m_b = addFolder("T_Hx_Class", QStringLiteral("B"), m_a);
        m_c = addFolder("T_Hx_Class", QStringLiteral("C"), m_a);
        m_d = addFolder("T_Hx_Class", QStringLiteral("D"), m_b);
        m_p = addFolder("T_Zx_Class", QStringLiteral("P"), 0);
        m_q = addFolder("T_Zx_Class", QStringLiteral("Q"), m_p);
        m_s = addFolder("T_Zx_Class", QStringLiteral("S"), m_q);
        m_tt = addFolder("T_Zx_Class", QStringLiteral("T"), 0);
        QVERIFY(db().run(
            QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID,HxFwQX,ZxFwQX,UserQX) VALUES('li','李',1,?,'',',6,7,8,')"),
            {QString::number(m_r)}));
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID,ZxFwQX) VALUES('wang','王',1,?)"),
                         {e(m_tt, "1,111111")}));
        // m_li is rebuilt, so a rights string set by an earlier test does not carry over.
        m_li = CurrentUser();
        m_li.usercode = QStringLiteral("li");
        m_li.hxfwqx = QString::number(m_r);
    }

    // A below its own child B: A's other children and B go to A's former parent, and A ends up below B.
    void personalFolderMovedBelowItsChildLiftsItsChildren()
    {
        // A is moved below its own child B. B and C, A's former children, go up to R; A then sits
        // under B, and D stays under B. The result is R > (B > (A, D), C).
        FolderEditing::Fields f;
        QVERIFY(editing().load(1, m_a, &f).ok());
        f.upId = m_b;
        const Outcome o = editing().savePersonal(m_a, f);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(o.message, QStringLiteral("修改成功。"));
        QCOMPARE(upOf("T_Hx_Class", m_b), m_r);
        QCOMPARE(upOf("T_Hx_Class", m_c), m_r);
        QCOMPARE(upOf("T_Hx_Class", m_a), m_b);
        QCOMPARE(upOf("T_Hx_Class", m_d), m_b);
        verifyNoCycle(1);
    }

    // One row per check the editor makes before saving; an "ok" parent is the folder's current
    // parent. Sort must be an integer up to 65536: 65536 saves, while 65537 and a 20-digit number
    // get the too-large message. "1e3" gets the digits-only message rather than being read as
    // 1000. A public folder may not go below its own child, though a personal one may.
    void editorRefusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("up"); // "self", "child", "none", "gone" or "ok"
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("message");
        const QString ok;
        QTest::newRow("personal name blank") << 1 << "  "
                                             << "ok"
                                             << "0"
                                             << "文件夹名称不能为空。";
        QTest::newRow("personal no parent") << 1 << "A"
                                            << "none"
                                            << "0"
                                            << "上级文件夹不能为空。";
        QTest::newRow("personal sort blank") << 1 << "A"
                                             << "ok"
                                             << " "
                                             << "排序不能为空。";
        QTest::newRow("personal sort 65537") << 1 << "A"
                                             << "ok"
                                             << "65537"
                                             << "排序数字不能大于65536。";
        QTest::newRow("personal sort 65536") << 1 << "A"
                                             << "ok"
                                             << "65536"
                                             << "修改成功。";
        QTest::newRow("personal sort pasted text") << 1 << "A"
                                                   << "ok"
                                                   << "1e3"
                                                   << "排序只能填写0-65536之间的数字。";
        QTest::newRow("personal sort huge") << 1 << "A"
                                            << "ok"
                                            << "99999999999999999999"
                                            << "排序数字不能大于65536。";
        QTest::newRow("personal self") << 1 << "A"
                                       << "self"
                                       << "0"
                                       << "上级文件夹不能为本身。";
        QTest::newRow("personal parent gone") << 1 << "A"
                                              << "gone"
                                              << "0"
                                              << "上级文件夹不存在。";
        QTest::newRow("public name blank") << 2 << ""
                                           << "ok"
                                           << "0"
                                           << "公共文件夹名称不能为空。";
        QTest::newRow("public sort 65537") << 2 << "Q"
                                           << "ok"
                                           << "65537"
                                           << "排序数字不能大于65536。";
        QTest::newRow("public sort 65536") << 2 << "Q"
                                           << "ok"
                                           << "65536"
                                           << "修改成功。";
        QTest::newRow("public self") << 2 << "Q"
                                     << "self"
                                     << "0"
                                     << "上级公共文件夹不能为本身。";
        QTest::newRow("public below own child") << 2 << "Q"
                                                << "child"
                                                << "0"
                                                << "不允许将上级公共文件夹移至子公共文件夹。";
        QTest::newRow("public parent gone") << 2 << "Q"
                                            << "gone"
                                            << "0"
                                            << "上级公共文件夹不存在。";
    }
    // Each refusal leaves the folder as it was.
    void editorRefusals()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, up);
        QFETCH(QString, sort);
        QFETCH(QString, message);
        const char* table = kind == 1 ? "T_Hx_Class" : "T_Zx_Class";
        const qint64 id = kind == 1 ? m_a : m_q;
        const qint64 before = upOf(table, id);
        qint64 parent = kind == 1 ? m_r : m_p;
        // "self" makes the folder its own parent, and "child" picks S, Q's child. "none" becomes
        // -1, and "gone" becomes 9999, an id with no folder.
        if (up == QLatin1String("self"))
            parent = id;
        else if (up == QLatin1String("child"))
            parent = m_s;
        else if (up == QLatin1String("none"))
            parent = -1;
        else if (up == QLatin1String("gone"))
            parent = 9999;
        QString zx;
        // savePublic also hands back li's rights string through zx.
        const Outcome o = kind == 1 ? editing().savePersonal(id, fields(name, parent, sort))
                                    : editing().savePublic(id, fields(name, parent, sort), &zx);
        QCOMPARE(o.message, message);
        // On success the stored Sort equals the typed value, e.g. 65536. On refusal neither the
        // parent nor the name may have changed.
        if (o.ok()) {
            QCOMPARE(db().scalar(QStringLiteral("SELECT Sort FROM %1 WHERE ID=?").arg(QLatin1String(table)), {id})
                         .toLongLong(),
                     sort.toLongLong());
        } else {
            QCOMPARE(o.kind, Outcome::Kind::Refused);
            QCOMPARE(upOf(table, id), before);
            QCOMPARE(
                db().scalar(QStringLiteral("SELECT MC FROM %1 WHERE ID=?").arg(QLatin1String(table)), {id}).toString(),
                QLatin1String(kind == 1 ? "A" : "Q"));
        }
        // Checked after every case, so a success must not create a loop either.
        verifyNoCycle(kind);
    }

    // A missing id gets the same refusal from load, savePersonal and savePublic; 9999 is past
    // every fixture id.
    void editingAMissingFolderIsRefused()
    {
        FolderEditing::Fields f;
        QCOMPARE(editing().load(2, 9999, &f).message, QStringLiteral("记录不存在。"));
        QCOMPARE(editing().savePersonal(9999, fields(QStringLiteral("X"), m_r)).message,
                 QStringLiteral("记录不存在。"));
        QString zx;
        QCOMPARE(editing().savePublic(9999, fields(QStringLiteral("X"), 0), &zx).message,
                 QStringLiteral("记录不存在。"));
    }

    // Saving with id 0 creates a folder and returns its id through the last argument.
    void newPersonalFolderKeepsItsFields()
    {
        FolderEditing::Fields f = fields(QStringLiteral(" 新 "), m_b, QStringLiteral("12"));
        f.ms = QStringLiteral("说明");
        f.c3 = QStringLiteral("三");
        qint64 id = 0;
        QVERIFY(editing().savePersonal(0, f, &id).ok());
        QVERIFY(id > 0);
        FolderEditing::Fields back;
        QVERIFY(editing().load(1, id, &back).ok());
        // Surrounding spaces are kept, unlike the blank-name check, which rejects a name of spaces
        // only.
        QCOMPARE(back.mc, QStringLiteral(" 新 ")); // stored as typed
        QCOMPARE(back.ms, f.ms);
        QCOMPARE(back.c3, f.c3);
        // Fields that were never set come back empty.
        QCOMPARE(back.c1, QString());
        QCOMPARE(back.upId, m_b);
        QCOMPARE(back.sort, QStringLiteral("12"));
    }

    // Gives li's starting rights and the new folder's place; flag is what its new entry must
    // carry. It is 1 at the top or when no ancestor has an entry, and 0 when an ancestor (Q, above
    // S) already has one.
    void newPublicFolderGivesTheCreatorEveryRight_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("parent"); // "top", "S" (below Q, which li has an entry for)
        QTest::addColumn<QString>("flag");
        QTest::newRow("top, empty string") << ""
                                           << "top"
                                           << "1";
        QTest::newRow("below an ancestor entry") << "Q"
                                                 << "S"
                                                 << "0";
        QTest::newRow("below a folder without an entry") << "T"
                                                         << "S"
                                                         << "1";
    }
    void newPublicFolderGivesTheCreatorEveryRight()
    {
        QFETCH(QString, before);
        QFETCH(QString, parent);
        QFETCH(QString, flag);
        // The start is empty or a single entry for Q or T with flag 1 and rights 100000.
        const QString start = before.isEmpty() ? QString() : e(before == QLatin1String("Q") ? m_q : m_tt, "1,100000");
        setZxfwqx(start);
        QString zx;
        qint64 id = 0;
        const Outcome o =
            editing().savePublic(0, fields(QStringLiteral("新"), parent == QLatin1String("top") ? 0 : m_s), &zx, &id);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(db().scalar(QStringLiteral("SELECT Creator FROM T_Zx_Class WHERE ID=?"), {id}).toString(),
                 QStringLiteral("li"));
        // The new entry always carries all six rights and is appended after existing entries with
        // ';'. For example, below S with Q's entry present, the result is
        // "Q,1,100000;new,0,111111" (written with ids).
        const QString entry = e(id, "") + flag + QStringLiteral(",111111");
        const QString expected = start.isEmpty() ? entry : start + QLatin1Char(';') + entry;
        QCOMPARE(zx, expected);
        QCOMPARE(zxfwqx(), expected);
        // Creating a public folder touches only the acting user's string; wang keeps his single
        // entry for T.
        QCOMPARE(zxfwqx(QStringLiteral("wang")), e(m_tt, "1,111111"));
    }

    void movedPublicFolderTakesTheRootFlagOfItsPlace_data()
    {
        QTest::addColumn<QString>("to"); // "T" (li has an entry for T) or "top"
        QTest::addColumn<QString>("flag");
        QTest::newRow("below a folder of the user's list") << "T"
                                                           << "0";
        // Flag 0 at the top would hide the folder from its own mover.
        QTest::newRow("to the top level") << "top"
                                          << "1";
    }
    void movedPublicFolderTakesTheRootFlagOfItsPlace()
    {
        QFETCH(QString, to);
        QFETCH(QString, flag);
        // li already holds an entry for S with rights 111100. In the T case it follows T's entry
        // with flag 1; in the top case it comes before P's entry with flag 0.
        const QString start = to == QLatin1String("T") ? QString(e(m_tt, "1,111111") + ';' + e(m_s, "1,111100"))
                                                       : QString(e(m_s, "0,111100") + ';' + e(m_p, "1,111111"));
        setZxfwqx(start);
        // wang also holds an entry for S, which must not change.
        setZxfwqx(e(m_s, "1,100000"), QStringLiteral("wang"));
        FolderEditing::Fields f;
        QVERIFY(editing().load(2, m_s, &f).ok());
        f.upId = to == QLatin1String("T") ? m_tt : 0;
        QString zx;
        QVERIFY(editing().savePublic(m_s, f, &zx).ok());
        QCOMPARE(upOf("T_Zx_Class", m_s), f.upId);
        // The move rewrites only S's flag, in place, keeping its rights and its position in the
        // list. The flag becomes 0 below T, because T has an entry, and 1 at the top.
        const QString expected = to == QLatin1String("T")
                                     ? QString(e(m_tt, "1,111111") + ';' + e(m_s, "") + flag + ",111100")
                                     : QString(e(m_s, "") + flag + ",111100;" + e(m_p, "1,111111"));
        QCOMPARE(zx, expected);
        QCOMPARE(zxfwqx(), expected);
        // Only the acting user's string changes.
        QCOMPARE(zxfwqx(QStringLiteral("wang")), e(m_s, "1,100000"));
    }

    // A save that keeps the parent leaves li's ZxFwQX exactly as it was, even though the name
    // changed.
    void renamingWithoutAMoveLeavesTheRightsString()
    {
        setZxfwqx(e(m_q, "1,111111"));
        FolderEditing::Fields f;
        QVERIFY(editing().load(2, m_q, &f).ok());
        f.mc = QStringLiteral("Q2");
        QString zx;
        QVERIFY(editing().savePublic(m_q, f, &zx).ok());
        QCOMPARE(zxfwqx(), e(m_q, "1,111111"));
    }

    // isDel -1 means no document is added; a recycled document (IsDel 1) blocks the delete just
    // like a live one.
    void deletePersonalRefusals_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("isDel"); // document in the folder: -1 none
        QTest::addColumn<QString>("message");
        QTest::newRow("with subfolders") << "A" << -1 << "当前文件夹下存在子文件夹。请先删除子文件夹后再删除此文件夹。";
        QTest::newRow("only a recycled document") << "C" << 1 << "该分类项存在业务文档，不允许删除。";
        QTest::newRow("a live document") << "C" << 0 << "该分类项存在业务文档，不允许删除。";
        QTest::newRow("empty") << "C" << -1 << "删除成功。";
        QTest::newRow("gone") << "X" << -1 << "记录不存在。";
    }
    void deletePersonalRefusals()
    {
        QFETCH(QString, folder);
        QFETCH(int, isDel);
        QFETCH(QString, message);
        // X maps to 9999, for which no folder exists.
        const qint64 id = folder == QLatin1String("A") ? m_a : folder == QLatin1String("C") ? m_c : 9999;
        // The document's FileHXClass is the folder itself, so any such document ties it to the
        // folder.
        if (isDel >= 0)
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileHXClass,Creator,IsDel) "
                                            "VALUES('x','doc',?,'li',?)"),
                             {id, isDel}));
        const Outcome o = editing().deletePersonal(id);
        QCOMPARE(o.message, message);
        const qint64 left =
            db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class WHERE ID=?"), {id}).toLongLong();
        // After success the folder is gone, and after a refusal it stays. For X there was never a
        // row, so the count is 0 either way.
        QCOMPARE(left, qint64(o.ok() || folder == QLatin1String("X") ? 0 : 1));
        // Nothing points at a folder that is gone.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo f WHERE NOT EXISTS "
                                            "(SELECT 1 FROM T_Hx_Class c WHERE c.ID=f.FileHXClass)"))
                     .toLongLong(),
                 qint64(0));
    }

    // A public folder is kept while it has subfolders, a T_Zx_Class_File placement, or a locked
    // document whose KeyPublicFolder names it.
    void deletePublicRefusals_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("content"); // "placement", "lock" or ""
        QTest::addColumn<QString>("message");
        QTest::newRow("with subfolders") << "Q"
                                         << ""
                                         << "当前公共文件夹下存在子文件夹。请先删除子文件夹后再删除此公共文件夹。";
        QTest::newRow("with a placement") << "S"
                                          << "placement"
                                          << "该公共文件夹下存在共享文档，不允许删除。";
        QTest::newRow("locking a document") << "S"
                                            << "lock"
                                            << "该公共文件夹下存在共享文档，不允许删除。";
        QTest::newRow("empty") << "S"
                               << ""
                               << "删除成功。";
    }
    void deletePublicRefusals()
    {
        QFETCH(QString, folder);
        QFETCH(QString, content);
        QFETCH(QString, message);
        const qint64 id = folder == QLatin1String("Q") ? m_q : m_s;
        // wang gets entries for P and for the folder being deleted; both must survive whatever the
        // outcome.
        setZxfwqx(e(m_p, "1,111111") + ';' + e(id, "0,111111"), QStringLiteral("wang"));
        // A document in personal folder A is always added. It ties to the public folder only in
        // the placement case (through T_Zx_Class_File) and the lock case (IsKey 1 with
        // KeyPublicFolder set).
        const qint64 doc = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileHXClass,Creator,IsKey,KeyPublicFolder) "
                           "VALUES('x','doc',?,'li',?,?)"),
            {m_a, content == QLatin1String("lock") ? 1 : 0, content == QLatin1String("lock") ? id : 0});
        if (content == QLatin1String("placement"))
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_Zx_Class_File(Zx_Class_ID,FileID) VALUES(?,?)"), {id, doc}));
        // Q is refused because S is below it; S is refused only when the document is placed in it
        // or locked to it.
        const Outcome o = editing().deletePublic(id);
        QCOMPARE(o.message, message);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Zx_Class WHERE ID=?"), {id}).toLongLong(),
                 qint64(o.ok() ? 0 : 1));
        // The users' entries stay either way.
        QCOMPARE(zxfwqx(QStringLiteral("wang")), e(m_p, "1,111111") + ';' + e(id, "0,111111"));
    }
};

PELMORA_TEST_MAIN(TestFolderEditing)
#include "TestFolderEditing.moc"
