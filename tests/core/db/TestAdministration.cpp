/*
 * Drives the core's administration and folder commands against a test database as the user Admin,
 * and checks what each command stores, refuses and writes to the log. Each test starts from a
 * freshly reset database, and most tests build their data through the same editor classes they
 * test, so later steps depend on the ids that earlier steps return. The helpers work together:
 * scene makes one set of rows, run performs a named command on them, and snapshot lists every
 * changed table so a refusal can be shown to have altered nothing. The data-driven tests pair a
 * command name with either a revoked right or an expected log line, and pass both through run.
 */
#include "TestDb.h"
#include "TestEnv.h"
#include "admin/DeptEditing.h"
#include "admin/DictionaryEditing.h"
#include "admin/LockedDocuments.h"
#include "admin/LogBook.h"
#include "admin/UserEditing.h"
#include "app/PasswordHash.h"
#include "data/CurrentUser.h"
#include "data/Db.h"
#include "data/Rights.h"
#include "folders/FolderEditing.h"
#include "folders/FolderMembers.h"
#include "folders/PublicFolderCommands.h"
#include "lists/DocumentDetails.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// Users, departments, the dictionary editor, the log book and the lock list, acting as Admin (a manager); the
// rights each data-changing command checks when it runs and the log line each writes.
class TestAdministration : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // The session user the commands receive. init rebuilds it for each test, and scene updates its
    // zxfwqx after making public folders.
    CurrentUser m_admin;

    Db& db() { return m_t.db(); }
    // Reads the first column of the first row as an integer. Besides COUNT(*) queries, the tests
    // use it to read single numeric columns such as UpID or IsKey.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    QString userColumn(const QString& zh, const char* column)
    {
        // The column name is pasted into the SQL text, so only fixed names from this file are
        // passed; the ZH value goes in as a bound parameter. The result comes back as text, for
        // example "0" for IsUse.
        return db()
            .scalar(QStringLiteral("SELECT %1 FROM T_User WHERE ZH=?").arg(QLatin1String(column)), {zh})
            .toString();
    }
    qint64 userId(const QString& zh)
    {
        return db().scalar(QStringLiteral("SELECT ID FROM T_User WHERE ZH=?"), {zh}).toLongLong();
    }
    // Builds a fresh editor on each call, bound to the current m_admin, so a change made to
    // m_admin is seen by the next command.
    UserEditing users() { return UserEditing(db(), m_admin); }
    static UserEditing::Fields newUser(const QString& zh, const QString& pwd = QStringLiteral("pw1"))
    {
        // The smallest set of fields a save accepts here: hxfwqx 0, with no ticked rights and no
        // folder rows. Callers change single fields, such as px or deptId, before saving.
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
        // Inserts a public folder row directly, with Creator 'Admin', bypassing the editor and the
        // log line it would write; returns the new ID.
        return db().insertReturningId(
            QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES(?,?,0,'Admin')"), {name, up});
    }

    // What the commands below work on: made through the core (as Admin, who holds every right), so that each
    // command has something to change.
    struct Scene
    {
        qint64 user = 0, dept = 0, category = 0, entry = 0, personal = 0, archive = 0;
        qint64 folder = 0;  // public, made by Admin through the editor (every right on it)
        qint64 foreign = 0; // public, made by "boss": Admin holds no entry for it
        qint64 empty = 0;   // public, nothing below it
        qint64 placed = 0;  // a free document placed in folder and in foreign
        qint64 locked = 0;  // a document zhou holds locked
    };
    Scene scene()
    {
        Scene s;
        // The steps run inside a lambda because QVERIFY leaves the enclosing function with a bare
        // return on failure, which only compiles in a void function. If a step fails, the
        // remaining ids stay 0, and the failure is already recorded when scene returns.
        [&] {
            QVERIFY(users().save(0, newUser(QStringLiteral("zhou")), &s.user).ok());
            DeptEditing::Fields d;
            d.mc = QStringLiteral("技术部");
            d.upId = 1;
            QVERIFY(DeptEditing(db(), m_admin).save(0, d, &s.dept).ok());
            DictionaryEditing dict(db(), m_admin, DictionaryEditing::Kind::UserDictionary);
            DictionaryEditing::Entry e;
            e.mc = QStringLiteral("文档类别");
            QVERIFY(dict.save(0, e, &s.category).ok());
            e.mc = QStringLiteral("合同");
            e.upId = s.category;
            QVERIFY(dict.save(0, e, &s.entry).ok());
            FolderEditing folders(db(), m_admin);
            // Admin's HxFwQX holds the id of Admin's top personal folder, so both personal folders
            // are made directly below it.
            const qint64 root = userColumn(QStringLiteral("Admin"), "HxFwQX").toLongLong();
            QVERIFY(folders.savePersonal(0, folderFields(QStringLiteral("项目"), root), &s.personal).ok());
            QVERIFY(folders.savePersonal(0, folderFields(QStringLiteral("归档"), root), &s.archive).ok());
            QString zx;
            // savePublic writes a text into zx, which is copied into m_admin.zxfwqx. This keeps
            // the session carrying the value the editor returned before the next public folder and
            // the later commands are run.
            QVERIFY(folders.savePublic(0, folderFields(QStringLiteral("公告"), 0), &zx, &s.folder).ok());
            m_admin.zxfwqx = zx;
            QVERIFY(folders.savePublic(0, folderFields(QStringLiteral("空"), 0), &zx, &s.empty).ok());
            m_admin.zxfwqx = zx;
            // Made by a raw insert with Creator 'boss', so no editor gives Admin an entry for it;
            // the foreign-folder commands rely on that.
            s.foreign = db().insertReturningId(
                QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES('外部',0,0,'boss')"), {});
            // A free document (IsKey 0, KeyUser '0') stored in the personal folder and then placed
            // in two public folders.
            s.placed = db().insertReturningId(
                QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,Creator,FileHXClass,IsKey,KeyUser) "
                               "VALUES('计划','doc','Admin',?,0,'0')"),
                {s.personal});
            for (qint64 f : {s.folder, s.foreign})
                QVERIFY(db().run(QStringLiteral("INSERT INTO T_Zx_Class_File(Zx_Class_ID,FileID) VALUES(?,?)"),
                                 {f, s.placed}));
            // A document locked by zhou (IsKey 1, KeyUser 'zhou'), used by the lock-release
            // command.
            s.locked = db().insertReturningId(
                QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,Creator,FileHXClass,IsKey,KeyUser) "
                               "VALUES('总结','doc','zhou',?,1,'zhou')"),
                {s.personal});
            QVERIFY(s.foreign > 0 && s.placed > 0 && s.locked > 0);
        }();
        return s;
    }
    static FolderEditing::Fields folderFields(const QString& name, qint64 up)
    {
        FolderEditing::Fields f;
        f.mc = name;
        f.upId = up;
        return f;
    }
    PublicFolderCommands publicCommands()
    {
        // Lists the public folders visible to Admin as the rights stand at the moment of the call,
        // and hands them to the commands. Lock and unlock each call this, so each step reads the
        // rights afresh.
        FolderTrees::PublicLists lists;
        Rights::ExpandFolderList(db(), m_admin.usercode, &lists);
        return PublicFolderCommands(db(), m_admin, lists.visibleIds);
    }
    // Runs one data-changing command of the administration and folder windows, as Admin.
    Outcome run(const QString& command, const Scene& s)
    {
        // Every editor is built up front, but only the branch whose name matches uses them. An
        // unknown name falls through to a failed outcome that names it.
        QString zx;
        FolderEditing folders(db(), m_admin);
        DictionaryEditing dict(db(), m_admin, DictionaryEditing::Kind::UserDictionary);
        DictionaryEditing rights(db(), m_admin, DictionaryEditing::Kind::FunctionRights);
        DictionaryEditing system(db(), m_admin, DictionaryEditing::Kind::SystemDictionary);
        // A shared entry for the dictionary commands; the edit branches change its name or parent
        // before saving.
        DictionaryEditing::Entry e;
        e.mc = QStringLiteral("报表");
        LogBook log(db(), m_admin.usercode);
        if (command == "log delete") {
            IdList ids;
            // Deletes only the newest log line: its ID, read as text, is parsed into a one-item
            // list.
            IdList::parse(db().scalar(QStringLiteral("SELECT MAX(ID) FROM T_Log")).toString(), &ids);
            return log.deleteLines(ids);
        }
        if (command == "log clear")
            return log.clear();
        if (command == "user add")
            return users().save(0, newUser(QStringLiteral("wu")));
        if (command == "user edit") {
            UserEditing::Fields f;
            users().load(s.user, &f);
            f.xm = QStringLiteral("周五");
            return users().save(s.user, f);
        }
        if (command == "user delete")
            return users().remove(s.user);
        if (command == "user left")
            return users().setLeft(QStringLiteral("zhou"), true);
        if (command.startsWith(QLatin1String("department"))) {
            DeptEditing depts(db(), m_admin);
            DeptEditing::Fields d;
            d.mc = QStringLiteral("市场部");
            d.upId = 1;
            return command == "department add"    ? depts.save(0, d)
                   : command == "department edit" ? depts.save(s.dept, d)
                                                  : depts.remove(s.dept);
        }
        if (command == "parameter add")
            return dict.save(0, e);
        if (command == "parameter edit") {
            // Saves the same name "报表" over s.entry, keeping it below the category, so the log
            // line names the new text.
            e.upId = s.category;
            return dict.save(s.entry, e);
        }
        if (command == "parameter delete")
            return dict.remove(s.entry);
        if (command == "function right add")
            return rights.save(0, e);
        if (command == "function right edit") {
            e.mc = QStringLiteral("用户管理");
            // Edits function right 2, a row of the reset database; it is also the right revoked
            // for the user and department commands.
            return rights.save(2, e);
        }
        if (command == "function right delete") {
            qint64 id = 0;
            // The right to be deleted is added first, so a successful delete writes two log lines:
            // one for the add, one for the delete.
            rights.save(0, e, &id);
            return rights.remove(id);
        }
        if (command == "system parameter add")
            return system.save(0, e);
        if (command == "personal folder new")
            return folders.savePersonal(0, folderFields(QStringLiteral("报告"), s.personal));
        if (command == "personal folder rename")
            return folders.savePersonal(
                s.personal,
                folderFields(QStringLiteral("工程"), userColumn(QStringLiteral("Admin"), "HxFwQX").toLongLong()));
        if (command == "personal folder move")
            return folders.savePersonal(s.personal, folderFields(QStringLiteral("项目"), s.archive));
        if (command == "personal folder edit") {
            FolderEditing::Fields f;
            folders.load(1, s.personal, &f);
            f.ms = QStringLiteral("说明");
            return folders.savePersonal(s.personal, f);
        }
        if (command == "personal folder delete")
            return folders.deletePersonal(s.archive);
        if (command == "public folder new")
            return folders.savePublic(0, folderFields(QStringLiteral("制度"), 0), &zx);
        if (command == "public folder rename")
            return folders.savePublic(s.folder, folderFields(QStringLiteral("通知"), 0), &zx);
        // Moves the empty folder under s.folder. s.empty has nothing below it, so the move cannot
        // make a loop.
        if (command == "public folder move")
            return folders.savePublic(s.empty, folderFields(QStringLiteral("空"), s.folder), &zx);
        if (command == "public folder delete")
            return folders.deletePublic(s.empty);
        if (command == "members" || command == "foreign members") {
            // One row granting zhou read on the folder. "foreign members" aims it at the folder
            // Admin holds no entry for.
            FolderMembers::Row row;
            row.userId = s.user;
            row.ticks.read = true;
            return FolderMembers(db(), m_admin).save(command == "members" ? s.folder : s.foreign, {row});
        }
        if (command == "lock" || command == "unlock") {
            // toggleLocks switches the lock state, so unlock locks with the first call and unlocks
            // with the second. A failed first call returns Failed rather than Refused, so it can
            // never pass for a refusal.
            if (command == "unlock" && !publicCommands().toggleLocks(s.folder, QString::number(s.placed)).ok())
                return Outcome::failed(QStringLiteral("could not lock first"));
            return publicCommands().toggleLocks(s.folder, QString::number(s.placed));
        }
        if (command == "placement removal" || command == "foreign placement removal")
            return publicCommands().removePlacements(command == "placement removal" ? s.folder : s.foreign,
                                                     QString::number(s.placed));
        if (command == "detail placement removal") {
            // Looks up the placement row's ID; DocumentDetails takes it as text together with the
            // document id.
            const QVariant placement =
                db().scalar(QStringLiteral("SELECT ID FROM T_Zx_Class_File WHERE Zx_Class_ID=? AND FileID=?"),
                            {s.folder, s.placed});
            return DocumentDetails(db(), m_admin).removePlacements(s.placed, placement.toString());
        }
        if (command == "lock release")
            return LockedDocuments(db(), m_admin).release(s.locked, QStringLiteral("zhou"));
        return Outcome::failed(QStringLiteral("no command ") + command);
    }
    // The rows the commands above change, to compare before and after a refusal.
    QStringList snapshot()
    {
        // Every row of each table the commands touch, one line per row with columns joined by '|'.
        // The ORDER BY clauses make two snapshots comparable line by line.
        QStringList out;
        for (const char* sql :
             {"SELECT ID, OprationContent FROM T_Log ORDER BY ID",
              "SELECT ID, ZH, XM, IsUse, ZxFwQX FROM T_User ORDER BY ID", "SELECT ID, MC, UpID FROM T_Dept ORDER BY ID",
              "SELECT ID, Mc, UpID FROM T_DataDictionary ORDER BY ID", "SELECT ID, Mc, UpID FROM T_Purview ORDER BY ID",
              "SELECT ID, MC, UpID, MS FROM T_Hx_Class ORDER BY ID", "SELECT ID, MC, UpID FROM T_Zx_Class ORDER BY ID",
              "SELECT Zx_Class_ID, FileID FROM T_Zx_Class_File ORDER BY Zx_Class_ID, FileID",
              "SELECT ID, IsKey, KeyUser, KeyPublicFolder FROM T_FileInfo ORDER BY ID"}) {
            QSqlQuery q = db().exec(QLatin1String(sql));
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i).toString();
                out << row.join(QLatin1Char('|'));
            }
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase() { PELMORA_REQUIRE_DB(m_t); }
    void init()
    {
        // Each test starts from a reset database and a fresh session user, so ids such as
        // department 2 come out the same in every test.
        QVERIFY(m_t.reset());
        m_admin = CurrentUser();
        m_admin.usercode = QStringLiteral("Admin");
        m_admin.xm = QStringLiteral("系统管理员");
        // As the session holds it: the flag read at sign-in, which the commands must not trust later.
        m_admin.ismanager = true;
    }

    // Account and password keep letters and digits; the password is stored hashed; no ticked right gives ",";
    // "自动新建" makes a root folder named after the typed account.
    void newUserIsCleanedAndHashed()
    {
        qint64 id = 0;
        // The account " li si! " and password "ab c!" are saved to check how both are cleaned.
        const Outcome o = users().save(0, newUser(QStringLiteral(" li si! "), QStringLiteral("ab c!")), &id);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(o.message, QStringLiteral("执行成功。"));
        // " li si! " is stored as "lisi", with blanks and "!" dropped, and the returned id is that
        // row's.
        QCOMPARE(userId(QStringLiteral("lisi")), id);
        const QString pwd = userColumn(QStringLiteral("lisi"), "Pwd");
        QVERIFY(PasswordHash::isHash(pwd));
        // The password is cleaned the same way, so only "abc" verifies against the stored hash.
        QVERIFY(PasswordHash::verify(QStringLiteral("abc"), pwd));
        QCOMPARE(userColumn(QStringLiteral("lisi"), "UserQX"), QStringLiteral(","));
        const qint64 folder = userColumn(QStringLiteral("lisi"), "HxFwQX").toLongLong();
        // The folder name starts from the typed value with only the outer blanks removed: " li si!
        // " gives "li si!" plus the suffix, while the stored ZH is "lisi". UpID=0 checks that it
        // is a top folder.
        QCOMPARE(db().scalar(QStringLiteral("SELECT MC FROM T_Hx_Class WHERE ID=? AND UpID=0"), {folder}).toString(),
                 QStringLiteral("li si!的文档"));
        // The log line names the cleaned account, not the typed one.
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
        // "ADM IN" loses its blank and then matches the existing "Admin" even though the case
        // differs.
        QTest::newRow("duplicate, other case and blanks") << "ADM IN"
                                                          << "x1"
                                                          << "0"
                                                          << "此帐号已存在，违反帐号唯一原则！";
        // "!!" and " ! " clean to nothing, so they are refused as empty.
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
        // Counts are taken before the save; a refused save must add no user, no personal folder
        // and no log line.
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
        // load leaves the password empty; saving it that way must keep the stored hash.
        QVERIFY(f.pwd.isEmpty());
        // hxfwqx 0 asks for a new top folder on this save, just as on creation, so each save adds
        // one.
        f.hxfwqx = 0;
        f.tickedRights = QStringList{QStringLiteral("1"), QStringLiteral("2")};
        // The ticks "111" are shorter than the others. s is marked true but lies under Q; p is at
        // the top; other is at the top but marked false.
        f.folders = QList<UserEditing::FolderRow>{{s, true, QStringLiteral("111")},
                                                  {p, true, QStringLiteral("100000")},
                                                  {other, false, QStringLiteral("010000")}};
        const qint64 folders0 = count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class"));
        const Outcome o = users().save(id, f);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(userColumn(QStringLiteral("wang"), "Pwd"), hash);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class")), folders0 + 1);
        QCOMPARE(userColumn(QStringLiteral("wang"), "UserQX"), QStringLiteral(",1,2,"));
        // Stored as "id,flag,ticks" items joined by ';' in the given order. s gets flag 0 because
        // S is not a top folder, p keeps 1, other keeps 0, and "111" is padded with zeros to
        // "111000".
        QCOMPARE(userColumn(QStringLiteral("wang"), "ZxFwQX"),
                 QStringLiteral("%1,0,111000;%2,1,100000;%3,0,010000").arg(s).arg(p).arg(other));
        // A second save with the same fields adds one more folder, so the count reaches folders0 +
        // 2.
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
        // X and Y now point at each other, so neither reaches UpID 0. The chooser must stop on the
        // loop and leave both out.
        QVERIFY(db().run(QStringLiteral("UPDATE T_Zx_Class SET UpID=? WHERE ID=?"), {y, x})); // a loop, off the top
        TreeNode root;
        QString error;
        QVERIFY2(UserEditing::loadPublicFolderChoices(db(), &root, &error), qPrintable(error));
        QCOMPARE(root.text, QStringLiteral("公共文件夹"));
        QCOMPARE(root.image, 5);
        // Keys are listed depth first: P, then its child Q, then T. Each folder key is its ID
        // followed by "Child".
        QCOMPARE(root.keys(), (QStringList{QStringLiteral("Root"), QString::number(p) + QStringLiteral("Child"),
                                           QString::number(q) + QStringLiteral("Child"),
                                           QString::number(t) + QStringLiteral("Child")}));
        const TreeNode* below = root.find(QString::number(q) + QStringLiteral("Child"));
        QCOMPARE(below->text, QStringLiteral("Q"));
        QCOMPARE(below->image, 9);
        QCOMPARE(below->selectedImage, 10);
        // The first folder below the root, P, is shown expanded.
        QVERIFY(root.children.first().expanded);
    }

    void adminIsNeverDeletedNorLeft()
    {
        const qint64 admin = userId(QStringLiteral("Admin"));
        // The remove is refused, and the row is still found by ZH afterwards.
        Outcome o = users().remove(admin);
        QCOMPARE(o.kind, Outcome::Kind::Refused);
        QCOMPARE(userId(QStringLiteral("Admin")), admin);
        UserEditing::Fields f;
        QVERIFY(users().load(admin, &f).ok());
        f.isUse = true;
        // Saving Admin with isUse set succeeds, but IsUse stays "0".
        QVERIFY(users().save(admin, f).ok());
        QCOMPARE(userColumn(QStringLiteral("Admin"), "IsUse"), QStringLiteral("0"));
        // setLeft matches "admin" to "Admin" regardless of case and still refuses.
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
        // A second connection stands in for the other administrator; resetting the pointer drops
        // it before this connection saves.
        std::unique_ptr<Db> other = m_t.connect();
        QVERIFY(other);
        QVERIFY(UserEditing(*other, m_admin).remove(id).ok());
        other.reset();
        const qint64 folders0 = count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class"));
        // hxfwqx 0 would make a new folder; the count check below shows the refused save made
        // none.
        f.hxfwqx = 0;
        const Outcome o = users().save(id, f);
        QCOMPARE(o.kind, Outcome::Kind::Refused);
        QCOMPARE(o.message, QStringLiteral("此帐号已不存在！"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class")), folders0);
        // Deleting the already deleted id is refused with the same message.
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
        // The first department made after the reset gets ID 2, directly after department 1, which
        // serves as the parent here.
        QCOMPARE(tech, 2);
        f.mc = QStringLiteral("开发组");
        f.upId = tech;
        QVERIFY(depts.save(0, f, &dev).ok());
        // Below its own subdepartment, or below itself: refused and nothing moves.
        DeptEditing::Fields t;
        QVERIFY(depts.load(tech, &t).ok());
        t.upId = dev;
        // dev lies below tech, so moving tech under dev would make a loop.
        QCOMPARE(depts.save(tech, t).message, QStringLiteral("上级部门不能为本部门的下级部门。"));
        t.upId = tech;
        QCOMPARE(depts.save(tech, t).message, QStringLiteral("上级分类不能为本身。"));
        t.upId = 1;
        t.px = QStringLiteral("x");
        QCOMPARE(depts.save(tech, t).message, QStringLiteral("排序必须为数字。"));
        // tech's UpID is still 1 after the three refusals.
        QCOMPARE(count(QStringLiteral("SELECT UpID FROM T_Dept WHERE ID=?"), {tech}), 1);
        // The delete is refused because tech still has dev below it.
        QCOMPARE(depts.remove(tech).message, QStringLiteral("该分类下有子类。不允许删除。"));
        // A user with dev as main department holds it; one listing it only as further department does not.
        UserEditing::Fields u = newUser(QStringLiteral("chen"));
        // chen's main department (Dept_ID) is dev, which blocks the delete.
        u.deptId = dev;
        QVERIFY(users().save(0, u).ok());
        QCOMPARE(depts.remove(dev).message, QStringLiteral("该分类下有用户。不允许删除。"));
        // Moves chen's main department to 1 and lists dev only in JsBM, comma-wrapped, for example
        // ",3,". dev then has no user whose main department it is, and the delete succeeds.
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
        // Isowner=1 marks kept as an entry the delete must refuse.
        QVERIFY(db().run(QStringLiteral("UPDATE T_DataDictionary SET Isowner=1 WHERE ID=?"), {kept}));
        QCOMPARE(dict.remove(kept).message, QStringLiteral("此参数不允许删除。"));
        // top, which still has kept below it, is refused with the same message.
        QCOMPARE(dict.remove(top).message, QStringLiteral("此参数不允许删除。"));
        QCOMPARE(dict.remove(plain).message, QStringLiteral("删除成功。"));
        // Two entries remain: top and kept.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_DataDictionary")), 2);
        // A parent among the entry's own descendants is refused like the entry itself.
        e.upId = 0;
        // extra is a top-level entry with nothing below it.
        QVERIFY(dict.save(0, e, &extra).ok());
        DictionaryEditing::Entry t;
        QVERIFY(dict.load(top, &t).ok());
        t.upId = kept;
        // kept lies below top, so top cannot be moved under it.
        QCOMPARE(dict.save(top, t).kind, Outcome::Kind::Refused);
        t.upId = top;
        QCOMPARE(dict.save(top, t).message, QStringLiteral("上级分类不能为本身。"));
        // top's UpID stays 0 after both refusals.
        QCOMPARE(count(QStringLiteral("SELECT UpID FROM T_DataDictionary WHERE ID=?"), {top}), 0);
        // extra, a top-level entry with no children, is still refused. In the function rights
        // below, a top-level right can be deleted.
        QCOMPARE(dict.remove(extra).message, QStringLiteral("此参数不允许删除。"));

        // Function rights: a top-level right can go; the sort must be a number; order by Px.
        DictionaryEditing rights(db(), m_admin, DictionaryEditing::Kind::FunctionRights);
        DictionaryEditing::Entry r;
        r.mc = QStringLiteral("报表");
        r.px = QStringLiteral("abc");
        // A sort value that is not a number is refused before anything is stored.
        QCOMPARE(rights.save(0, r).message, QStringLiteral("排序必须为数值。值越大越靠前。"));
        r.px = QStringLiteral("1000");
        qint64 report = 0;
        QVERIFY(rights.save(0, r, &report).ok());
        TreeNode tree;
        QVERIFY(rights.loadTree(&tree));
        // px 1000 puts the new right ahead of the reset database's rights, so it is the tree's
        // first child; its text carries its ID.
        QCOMPARE(tree.children.first().key, QString::number(report) + QStringLiteral("Child"));
        QCOMPARE(tree.children.first().text, QStringLiteral("报表(ID:%1)").arg(report));
        QCOMPARE(rights.remove(report).message, QStringLiteral("删除成功。"));
        // Right 1 of the reset database has sub-rights, so its delete is refused.
        QCOMPARE(rights.remove(1).message, QStringLiteral("当前权限下存在子权限。请先删除子权限后再删除此权限。"));
    }

    void logPaging()
    {
        // Empties the log so that IDs 1 to 81 are exactly the lines present.
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_Log")));
        for (int i = 1; i <= 81; ++i) {
            const QString text = i == 7 ? QStringLiteral("50%_off") : QStringLiteral("line %1 50 off").arg(i);
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_Log(ID,OprationUser,OprationContent) VALUES(?,'Admin',?)"),
                             {i, text}));
        }
        LogBook log(db(), m_admin.usercode);
        // 81 lines at 40 per page make 3 pages, with the newest first: page 1 holds IDs 81 to 42,
        // page 2 holds 41 to 2, and page 3 holds only ID 1.
        QVERIFY(log.load(3));
        QCOMPARE(log.page(), 3);
        QCOMPARE(log.lines().size(), 1);
        QCOMPARE(log.lines().first().id, 1);
        QCOMPARE(log.statusText(), QStringLiteral("当前第3/3页，共有81条记录。"));
        // Asking for a page past the last keeps page 3.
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
        // With no lines, the status reads page 0 of 0.
        QCOMPARE(log.statusText(), QStringLiteral("当前第0/0页，共有0条记录。"));
        // Text that is not a number gives 0; a negative number is raised to 1.
        QCOMPARE(LogBook::jumpTarget(QStringLiteral("abc")), 0);
        QCOMPARE(LogBook::jumpTarget(QStringLiteral("-4")), 1);
    }

    // A window opened while the right was held runs its command after the right was taken away: the command
    // reads the right afresh, refuses, and changes nothing.
    void aRevokedRightRefusesTheCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("revoke"); // a function right id, or "manager"
        QTest::addColumn<QString>("message");
        const QString noRight = QStringLiteral("对不起，你没有权限(请与系统管理员联系)。");
        // The revoked right for each group: 3 for the log, 2 for users and departments, 4 for
        // parameters, and 6, 7 and 8 for creating, deleting, and renaming or moving public
        // folders.
        for (const char* c : {"log delete", "log clear"})
            QTest::newRow(c) << c << "3" << noRight;
        for (const char* c : {"user add", "user edit", "user delete", "user left", "department add", "department edit",
                              "department delete"})
            QTest::newRow(c) << c << "2" << noRight;
        for (const char* c : {"parameter add", "parameter edit", "parameter delete"})
            QTest::newRow(c) << c << "4" << noRight;
        QTest::newRow("public folder new") << "public folder new"
                                           << "6" << noRight;
        QTest::newRow("public folder delete") << "public folder delete"
                                              << "7" << noRight;
        QTest::newRow("public folder rename") << "public folder rename"
                                              << "8" << noRight;
        QTest::newRow("public folder move") << "public folder move"
                                            << "8" << noRight;
        // These three rows clear the IsManager column instead of a right. Members and placement
        // removal aim at the foreign folder, where Admin is neither the creator nor holds an
        // entry.
        QTest::newRow("lock release") << "lock release"
                                      << "manager"
                                      << "您没有管理锁定文档的权限。";
        QTest::newRow("members") << "foreign members"
                                 << "manager"
                                 << "您无权进行成员管理。";
        QTest::newRow("placement removal") << "foreign placement removal"
                                           << "manager"
                                           << "对不起，仅管理员与此公共文件夹的创建者才能移除文档。";
    }
    void aRevokedRightRefusesTheCommand()
    {
        QFETCH(QString, command);
        QFETCH(QString, revoke);
        QFETCH(QString, message);
        const Scene s = scene();
        // m_admin.ismanager stays true, so a refusal shows the command read the flag from the
        // table.
        if (revoke == QLatin1String("manager"))
            QVERIFY(db().run(QStringLiteral("UPDATE T_User SET IsManager=0 WHERE ZH='Admin'")));
        else
            QVERIFY(db().run(QStringLiteral("UPDATE T_User SET UserQX=REPLACE(UserQX, ?, ',') WHERE ZH='Admin'"),
                             {QString(QLatin1Char(',') + revoke + QLatin1Char(','))}));
        const QStringList before = snapshot();
        const Outcome o = run(command, s);
        QCOMPARE(o.kind, Outcome::Kind::Refused);
        QCOMPARE(o.message, message);
        // The refusal changed no row in any snapshot table, wrote no log line, and left no
        // transaction open.
        QCOMPARE(snapshot(), before);
        QVERIFY(!db().inTransaction());
    }

    // Every data-changing command leaves one line in the operation log, in the style of the users' lines.
    void eachChangeWritesItsLogLine_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("line");
        const QList<std::pair<const char*, const char*>> rows{
            {"personal folder new", "[Admin]新建文件夹[报告]。"},
            {"personal folder rename", "[Admin]将文件夹[项目]重命名为[工程]。"},
            {"personal folder move", "[Admin]将文件夹[项目]移至[归档]下。"},
            {"personal folder edit", "[Admin]修改文件夹[项目]的信息。"},
            {"personal folder delete", "[Admin]删除文件夹[归档]。"},
            {"public folder new", "[Admin]新建公共文件夹[制度]。"},
            {"public folder rename", "[Admin]将公共文件夹[公告]重命名为[通知]。"},
            {"public folder move", "[Admin]将公共文件夹[空]移至[公告]下。"},
            {"public folder delete", "[Admin]删除公共文件夹[空]。"},
            {"members", "[Admin]修改公共文件夹[公告]的成员。"},
            {"lock", "[Admin]在公共文件夹[公告]中锁定文档:计划.doc"},
            {"unlock", "[Admin]在公共文件夹[公告]中解锁文档:计划.doc"},
            {"placement removal", "[Admin]从公共文件夹[公告]中移除文档:计划.doc"},
            {"detail placement removal", "[Admin]从公共文件夹[公告]中移除文档:计划.doc"},
            {"parameter add", "[Admin]新增参数[报表]。"},
            {"parameter edit", "[Admin]修改参数[报表]的信息。"},
            {"parameter delete", "[Admin]删除参数[合同]。"},
            {"function right add", "[Admin]新增功能权限[报表]。"},
            {"function right edit", "[Admin]修改功能权限[用户管理]的信息。"},
            {"function right delete", "[Admin]删除功能权限[报表]。"},
            {"system parameter add", "[Admin]新增系统参数[报表]。"},
            {"user delete", "[Admin]删除用户[zhou]。"},
            {"department delete", "[Admin]删除部门[技术部]。"},
        };
        // Each row's name is both the data tag and the command passed to run.
        for (const auto& [command, line] : rows)
            QTest::newRow(command) << command << line;
    }
    void eachChangeWritesItsLogLine()
    {
        QFETCH(QString, command);
        QFETCH(QString, line);
        const Scene s = scene();
        const QString last = QStringLiteral("SELECT OprationContent FROM T_Log WHERE ID=(SELECT MAX(ID) FROM T_Log)");
        const qint64 before = count(QStringLiteral("SELECT COUNT(*) FROM T_Log"));
        // The unlock locks first and the right's delete adds the right first, each with a line of its own.
        const qint64 lines =
            command == QLatin1String("unlock") || command == QLatin1String("function right delete") ? 2 : 1;
        const Outcome o = run(command, s);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log")), before + lines);
        // The newest line must be the command's own, compared word for word, and written under
        // Admin.
        QCOMPARE(db().scalar(last).toString(), line);
        QCOMPARE(db().scalar(QStringLiteral("SELECT OprationUser FROM T_Log WHERE ID=(SELECT MAX(ID) FROM T_Log)"))
                     .toString(),
                 QStringLiteral("Admin"));
    }

    void lockRelease()
    {
        // zhou's top personal folder receives the file below, which zhou holds locked.
        QVERIFY(users().save(0, newUser(QStringLiteral("zhou"))).ok());
        const qint64 file = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,FileVers,"
                           "IsKey,KeyUser,UpdateTime) VALUES('计划','doc',0,?,'zhou',0,1,1,'zhou',?)"),
            {userColumn(QStringLiteral("zhou"), "HxFwQX").toLongLong(), QDateTime::currentDateTime()});
        QVERIFY(file > 0);
        CurrentUser zhou;
        zhou.usercode = QStringLiteral("zhou");
        QList<LockedDocuments::Row> rows;
        // A session for zhou alone is refused the lock list.
        QCOMPARE(LockedDocuments(db(), zhou).list(&rows).kind, Outcome::Kind::Refused);
        LockedDocuments locks(db(), m_admin);
        QVERIFY(locks.list(&rows).ok());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().holder, QStringLiteral("zhou"));
        // The folder is given as a path: two backslashes, then the folder name.
        QCOMPARE(rows.first().folder, QStringLiteral("\\\\zhou的文档"));
        // A holder name that does not match KeyUser is refused, and the lock stays.
        QCOMPARE(locks.release(file, QStringLiteral("wrong")).kind, Outcome::Kind::Refused);
        QVERIFY(locks.release(file, QStringLiteral("zhou")).ok());
        // After release, IsKey is 0 and KeyUser is "0", as on a free document. zhou gets a
        // message, and the log gets one line.
        QCOMPARE(count(QStringLiteral("SELECT IsKey FROM T_FileInfo WHERE ID=?"), {file}), 0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT KeyUser FROM T_FileInfo WHERE ID=?"), {file}).toString(),
                 QStringLiteral("0"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT MessageInfo FROM T_MessageBox WHERE UserCode='zhou'")).toString(),
                 QStringLiteral("系统管理员(Admin)解除了您对文档的锁定：\r\n计划.doc"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent=?"),
                       {QStringLiteral("[Admin]解除了用户[zhou]对文档[计划.doc]的锁定。")}),
                 1);
        // The released document no longer appears in the list.
        QVERIFY(locks.list(&rows).ok());
        QVERIFY(rows.isEmpty());
    }
};

PELMORA_TEST_MAIN(TestAdministration)
#include "TestAdministration.moc"
