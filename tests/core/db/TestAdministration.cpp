#include "CurrentUser.h"
#include "Db.h"
#include "DeptEditing.h"
#include "DictionaryEditing.h"
#include "LockedDocuments.h"
#include "LogBook.h"
#include "PasswordHash.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "UserEditing.h"

#include <QApplication>
#include <QtTest>

// Users, departments, the dictionary editor, the log book and the lock list, acting as Admin (a manager).
class TestAdministration : public QObject
{
    Q_OBJECT

    TestDb m_t;
    CurrentUser m_admin;

    Db& db() { return m_t.db(); }
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    QString userColumn(const QString& zh, const char* column)
    {
        return db()
            .scalar(QStringLiteral("SELECT %1 FROM T_User WHERE ZH=?").arg(QLatin1String(column)), {zh})
            .toString();
    }
    qint64 userId(const QString& zh)
    {
        return db().scalar(QStringLiteral("SELECT ID FROM T_User WHERE ZH=?"), {zh}).toLongLong();
    }
    UserEditing users() { return UserEditing(db(), m_admin); }
    static UserEditing::Fields newUser(const QString& zh, const QString& pwd = QStringLiteral("pw1"))
    {
        UserEditing::Fields f;
        f.xm = QStringLiteral("李四");
        f.zh = zh;
        f.pwd = pwd;
        f.hxfwqx = 0;
        f.tickedRights = QStringList();
        f.folders = QList<UserEditing::FolderRow>();
        return f;
    }
    qint64 addPublic(const QString& name, qint64 up)
    {
        return db().insertReturningId(
            QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES(?,?,0,'Admin')"), {name, up});
    }

private Q_SLOTS:
    void initTestCase() { PELMORA_REQUIRE_DB(m_t); }
    void init()
    {
        QVERIFY(m_t.reset());
        m_admin = CurrentUser();
        m_admin.usercode = QStringLiteral("Admin");
        m_admin.xm = QStringLiteral("系统管理员");
    }

    // Account and password keep letters and digits; the password is stored hashed; no ticked right gives ",";
    // "自动新建" makes a root folder named after the typed account.
    void newUserIsCleanedAndHashed()
    {
        qint64 id = 0;
        const Outcome o = users().save(0, newUser(QStringLiteral(" li si! "), QStringLiteral("ab c!")), &id);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(o.message, QStringLiteral("执行成功。"));
        QCOMPARE(userId(QStringLiteral("lisi")), id);
        const QString pwd = userColumn(QStringLiteral("lisi"), "Pwd");
        QVERIFY(PasswordHash::isHash(pwd));
        QVERIFY(PasswordHash::verify(QStringLiteral("abc"), pwd));
        QCOMPARE(userColumn(QStringLiteral("lisi"), "UserQX"), QStringLiteral(","));
        const qint64 folder = userColumn(QStringLiteral("lisi"), "HxFwQX").toLongLong();
        QCOMPARE(db().scalar(QStringLiteral("SELECT MC FROM T_Hx_Class WHERE ID=? AND UpID=0"), {folder}).toString(),
                 QStringLiteral("li si!的文档"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent=?"),
                       {QStringLiteral("[Admin]新增用户[lisi]。")}),
                 1);
    }

    void refusalsStoreNothing_data()
    {
        QTest::addColumn<QString>("zh");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("px");
        QTest::addColumn<QString>("message");
        QTest::newRow("duplicate, other case and blanks") << "ADM IN"
                                                          << "x1"
                                                          << "0"
                                                          << "此帐号已存在，违反帐号唯一原则！";
        QTest::newRow("account only signs") << "!!"
                                            << "x1"
                                            << "0"
                                            << "姓名、帐号和密码均不能为空，请重新输入。";
        QTest::newRow("password only signs") << "wang"
                                             << " ! "
                                             << "0"
                                             << "姓名、帐号和密码均不能为空，请重新输入。";
        QTest::newRow("sort not a number") << "wang"
                                           << "x1"
                                           << "abc"
                                           << "排序号错误，必须为数值。";
    }
    void refusalsStoreNothing()
    {
        QFETCH(QString, zh);
        QFETCH(QString, pwd);
        QFETCH(QString, px);
        QFETCH(QString, message);
        const qint64 users0 = count(QStringLiteral("SELECT COUNT(*) FROM T_User"));
        const qint64 folders0 = count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class"));
        const qint64 log0 = count(QStringLiteral("SELECT COUNT(*) FROM T_Log"));
        UserEditing::Fields f = newUser(zh, pwd);
        f.px = px;
        const Outcome o = users().save(0, f);
        QCOMPARE(o.kind, Outcome::Kind::Refused);
        QCOMPARE(o.message, message);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_User")), users0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class")), folders0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log")), log0);
    }

    // Editing: an empty password box keeps the stored hash; "自动新建" makes another folder on each save; the
    // public-folder rows get their root flags from the folder tree.
    void editKeepsPasswordAndFixesRootFlags()
    {
        qint64 id = 0;
        QVERIFY(users().save(0, newUser(QStringLiteral("wang")), &id).ok());
        const QString hash = userColumn(QStringLiteral("wang"), "Pwd");
        const qint64 p = addPublic(QStringLiteral("P"), 0);
        const qint64 q = addPublic(QStringLiteral("Q"), p);
        const qint64 s = addPublic(QStringLiteral("S"), q);
        const qint64 other = addPublic(QStringLiteral("T"), 0);
        UserEditing::Fields f;
        QVERIFY(users().load(id, &f).ok());
        QVERIFY(f.pwd.isEmpty());
        f.hxfwqx = 0;
        f.tickedRights = QStringList{QStringLiteral("1"), QStringLiteral("2")};
        f.folders = QList<UserEditing::FolderRow>{{s, true, QStringLiteral("111")},
                                                  {p, true, QStringLiteral("100000")},
                                                  {other, false, QStringLiteral("010000")}};
        const qint64 folders0 = count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class"));
        const Outcome o = users().save(id, f);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(userColumn(QStringLiteral("wang"), "Pwd"), hash);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class")), folders0 + 1);
        QCOMPARE(userColumn(QStringLiteral("wang"), "UserQX"), QStringLiteral(",1,2,"));
        QCOMPARE(userColumn(QStringLiteral("wang"), "ZxFwQX"),
                 QStringLiteral("%1,0,111000;%2,1,100000;%3,0,010000").arg(s).arg(p).arg(other));
        QVERIFY(users().save(id, f).ok());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class")), folders0 + 2);
    }

    // The grid's folder chooser lists every public folder, also those the administrator holds no entry for,
    // and follows no loop in UpID.
    void publicFolderChoicesListEveryFolder()
    {
        const qint64 p = addPublic(QStringLiteral("P"), 0);
        const qint64 q = addPublic(QStringLiteral("Q"), p);
        const qint64 t = addPublic(QStringLiteral("T"), 0);
        const qint64 x = addPublic(QStringLiteral("X"), 0);
        const qint64 y = addPublic(QStringLiteral("Y"), x);
        QVERIFY(db().run(QStringLiteral("UPDATE T_Zx_Class SET UpID=? WHERE ID=?"), {y, x})); // a loop, off the top
        TreeNode root;
        QString error;
        QVERIFY2(UserEditing::loadPublicFolderChoices(db(), &root, &error), qPrintable(error));
        QCOMPARE(root.text, QStringLiteral("公共文件夹"));
        QCOMPARE(root.image, 5);
        QCOMPARE(root.keys(), (QStringList{QStringLiteral("Root"), QString::number(p) + QStringLiteral("Child"),
                                           QString::number(q) + QStringLiteral("Child"),
                                           QString::number(t) + QStringLiteral("Child")}));
        const TreeNode* below = root.find(QString::number(q) + QStringLiteral("Child"));
        QCOMPARE(below->text, QStringLiteral("Q"));
        QCOMPARE(below->image, 9);
        QCOMPARE(below->selectedImage, 10);
        QVERIFY(root.children.first().expanded);
    }

    void adminIsNeverDeletedNorLeft()
    {
        const qint64 admin = userId(QStringLiteral("Admin"));
        Outcome o = users().remove(admin);
        QCOMPARE(o.kind, Outcome::Kind::Refused);
        QCOMPARE(userId(QStringLiteral("Admin")), admin);
        UserEditing::Fields f;
        QVERIFY(users().load(admin, &f).ok());
        f.isUse = true;
        QVERIFY(users().save(admin, f).ok());
        QCOMPARE(userColumn(QStringLiteral("Admin"), "IsUse"), QStringLiteral("0"));
        QCOMPARE(users().setLeft(QStringLiteral("admin"), true).kind, Outcome::Kind::Refused);
        QCOMPARE(userColumn(QStringLiteral("Admin"), "IsUse"), QStringLiteral("0"));
    }

    // One administrator edits while another deletes the account.
    void userDeletedWhileEdited()
    {
        qint64 id = 0;
        QVERIFY(users().save(0, newUser(QStringLiteral("zhao")), &id).ok());
        UserEditing::Fields f;
        QVERIFY(users().load(id, &f).ok());
        std::unique_ptr<Db> other = m_t.connect();
        QVERIFY(other);
        QVERIFY(UserEditing(*other, m_admin).remove(id).ok());
        other.reset();
        const qint64 folders0 = count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class"));
        f.hxfwqx = 0;
        const Outcome o = users().save(id, f);
        QCOMPARE(o.kind, Outcome::Kind::Refused);
        QCOMPARE(o.message, QStringLiteral("此帐号已不存在！"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class")), folders0);
        QCOMPARE(users().remove(id).message, QStringLiteral("此帐号已不存在！"));
    }

    void departments()
    {
        DeptEditing depts(db(), m_admin);
        DeptEditing::Fields f;
        f.mc = QStringLiteral("技术部");
        f.upId = 1;
        qint64 tech = 0, dev = 0;
        QVERIFY(depts.save(0, f, &tech).ok());
        QCOMPARE(tech, 2);
        f.mc = QStringLiteral("开发组");
        f.upId = tech;
        QVERIFY(depts.save(0, f, &dev).ok());
        // Below its own subdepartment, or below itself: refused and nothing moves.
        DeptEditing::Fields t;
        QVERIFY(depts.load(tech, &t).ok());
        t.upId = dev;
        QCOMPARE(depts.save(tech, t).message, QStringLiteral("上级部门不能为本部门的下级部门。"));
        t.upId = tech;
        QCOMPARE(depts.save(tech, t).message, QStringLiteral("上级分类不能为本身。"));
        t.upId = 1;
        t.px = QStringLiteral("x");
        QCOMPARE(depts.save(tech, t).message, QStringLiteral("排序必须为数字。"));
        QCOMPARE(count(QStringLiteral("SELECT UpID FROM T_Dept WHERE ID=?"), {tech}), 1);
        QCOMPARE(depts.remove(tech).message, QStringLiteral("该分类下有子类。不允许删除。"));
        // A user with dev as main department holds it; one listing it only as further department does not.
        UserEditing::Fields u = newUser(QStringLiteral("chen"));
        u.deptId = dev;
        QVERIFY(users().save(0, u).ok());
        QCOMPARE(depts.remove(dev).message, QStringLiteral("该分类下有用户。不允许删除。"));
        QVERIFY(db().run(QStringLiteral("UPDATE T_User SET Dept_ID=1, JsBM=? WHERE ZH='chen'"),
                         {QStringLiteral(",%1,").arg(dev)}));
        QVERIFY(depts.remove(dev).ok());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Dept WHERE ID=?"), {dev}), 0);
    }

    void dictionaries()
    {
        DictionaryEditing dict(db(), m_admin, DictionaryEditing::Kind::UserDictionary);
        DictionaryEditing::Entry e;
        e.mc = QStringLiteral("文档类别");
        qint64 top = 0, kept = 0, plain = 0, extra = 0;
        QVERIFY(dict.save(0, e, &top).ok());
        e.upId = top;
        e.mc = QStringLiteral("合同");
        QVERIFY(dict.save(0, e, &kept).ok());
        QVERIFY(dict.save(0, e, &plain).ok()); // a second save of the same form adds another entry
        QVERIFY(plain != kept);
        QVERIFY(db().run(QStringLiteral("UPDATE T_DataDictionary SET Isowner=1 WHERE ID=?"), {kept}));
        QCOMPARE(dict.remove(kept).message, QStringLiteral("此参数不允许删除。"));
        QCOMPARE(dict.remove(top).message, QStringLiteral("此参数不允许删除。"));
        QCOMPARE(dict.remove(plain).message, QStringLiteral("删除成功。"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_DataDictionary")), 2);
        // A parent among the entry's own descendants is refused like the entry itself.
        e.upId = 0;
        QVERIFY(dict.save(0, e, &extra).ok());
        DictionaryEditing::Entry t;
        QVERIFY(dict.load(top, &t).ok());
        t.upId = kept;
        QCOMPARE(dict.save(top, t).kind, Outcome::Kind::Refused);
        t.upId = top;
        QCOMPARE(dict.save(top, t).message, QStringLiteral("上级分类不能为本身。"));
        QCOMPARE(count(QStringLiteral("SELECT UpID FROM T_DataDictionary WHERE ID=?"), {top}), 0);
        QCOMPARE(dict.remove(extra).message, QStringLiteral("此参数不允许删除。"));

        // Function rights: a top-level right can go; the sort must be a number; order by Px.
        DictionaryEditing rights(db(), m_admin, DictionaryEditing::Kind::FunctionRights);
        DictionaryEditing::Entry r;
        r.mc = QStringLiteral("报表");
        r.px = QStringLiteral("abc");
        QCOMPARE(rights.save(0, r).message, QStringLiteral("排序必须为数值。值越大越靠前。"));
        r.px = QStringLiteral("1000");
        qint64 report = 0;
        QVERIFY(rights.save(0, r, &report).ok());
        TreeNode tree;
        QVERIFY(rights.loadTree(&tree));
        QCOMPARE(tree.children.first().key, QString::number(report) + QStringLiteral("Child"));
        QCOMPARE(tree.children.first().text, QStringLiteral("报表(ID:%1)").arg(report));
        QCOMPARE(rights.remove(report).message, QStringLiteral("删除成功。"));
        QCOMPARE(rights.remove(1).message, QStringLiteral("当前权限下存在子权限。请先删除子权限后再删除此权限。"));
    }

    void logPaging()
    {
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_Log")));
        for (int i = 1; i <= 81; ++i) {
            const QString text = i == 7 ? QStringLiteral("50%_off") : QStringLiteral("line %1 50 off").arg(i);
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_Log(ID,OprationUser,OprationContent) VALUES(?,'Admin',?)"),
                             {i, text}));
        }
        LogBook log(db());
        QVERIFY(log.load(3));
        QCOMPARE(log.page(), 3);
        QCOMPARE(log.lines().size(), 1);
        QCOMPARE(log.lines().first().id, 1);
        QCOMPARE(log.statusText(), QStringLiteral("当前第3/3页，共有81条记录。"));
        QVERIFY(log.load(log.page() + 1));
        QCOMPARE(log.page(), 3);
        QVERIFY(log.load(1));
        QCOMPARE(log.lines().size(), 40);
        QCOMPARE(log.lines().first().id, 81);
        log.setSearch(QStringLiteral(" %_ "));
        QVERIFY(log.load(3));
        QCOMPARE(log.page(), 1);
        QCOMPARE(log.recordCount(), 1);
        QCOMPARE(log.lines().first().content, QStringLiteral("50%_off"));
        IdList ids;
        QVERIFY(IdList::parse(QStringLiteral("80,81"), &ids));
        QVERIFY(log.deleteLines(ids).ok());
        QVERIFY(log.clear().ok());
        log.setSearch(QString());
        QVERIFY(log.load(1));
        QCOMPARE(log.statusText(), QStringLiteral("当前第0/0页，共有0条记录。"));
        QCOMPARE(LogBook::jumpTarget(QStringLiteral("abc")), 0);
        QCOMPARE(LogBook::jumpTarget(QStringLiteral("-4")), 1);
    }

    void lockRelease()
    {
        QVERIFY(users().save(0, newUser(QStringLiteral("zhou"))).ok());
        const qint64 file = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,FileVers,"
                           "IsKey,KeyUser,UpdateTime) VALUES('计划','doc',0,?,'zhou',0,1,1,'zhou',?)"),
            {userColumn(QStringLiteral("zhou"), "HxFwQX").toLongLong(), QDateTime::currentDateTime()});
        QVERIFY(file > 0);
        CurrentUser zhou;
        zhou.usercode = QStringLiteral("zhou");
        QList<LockedDocuments::Row> rows;
        QCOMPARE(LockedDocuments(db(), zhou).list(&rows).kind, Outcome::Kind::Refused);
        LockedDocuments locks(db(), m_admin);
        QVERIFY(locks.list(&rows).ok());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().holder, QStringLiteral("zhou"));
        QCOMPARE(rows.first().folder, QStringLiteral("\\\\zhou的文档"));
        QCOMPARE(locks.release(file, QStringLiteral("wrong")).kind, Outcome::Kind::Refused);
        QVERIFY(locks.release(file, QStringLiteral("zhou")).ok());
        QCOMPARE(count(QStringLiteral("SELECT IsKey FROM T_FileInfo WHERE ID=?"), {file}), 0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT KeyUser FROM T_FileInfo WHERE ID=?"), {file}).toString(),
                 QStringLiteral("0"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT MessageInfo FROM T_MessageBox WHERE UserCode='zhou'")).toString(),
                 QStringLiteral("系统管理员(Admin)解除了您对文档的锁定：\r\n计划.doc"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent=?"),
                       {QStringLiteral("[Admin]解除了用户[zhou]对文档[计划.doc]的锁定。")}),
                 1);
        QVERIFY(locks.list(&rows).ok());
        QVERIFY(rows.isEmpty());
    }
};

PELMORA_TEST_MAIN(TestAdministration)
#include "TestAdministration.moc"
