/*
 * Fills a fresh database with a small, connected sample: departments, per-user folder trees,
 * public folder trees, users whose rights point at those folders, documents with versions and
 * stored content, and then shares, placements, messages, a log row and dictionary rows. insert
 * builds these in dependency order, because later rows carry ids returned by earlier inserts. The
 * anonymous Builder wraps each insert and keeps only the first failure. insert then rolls the
 * whole set back if any step failed, so the database gets all of the sample or none of it.
 */
#include "maintenance/DemoData.h"

#include "app/PasswordHash.h"
#include "data/Db.h"
#include "docstore/ContentStore.h"
#include "maintenance/Schema.h"

#include <QDateTime>
#include <QMap>

namespace {

// Shared by every helper: the connection, the caller's optional error slot and a sticky ok flag.
// Once ok is false, it stays false for the rest of insert.
struct Builder
{
    Db& db;
    QString* error;
    bool ok = true;

    // Returns done unchanged so callers can branch on it. Only the first failure writes error, as
    // "what: lastError", and later failures keep that first message.
    bool check(bool done, const QString& what)
    {
        if (!done && ok) {
            ok = false;
            if (error)
                *error = what + QStringLiteral(": ") + db.lastError();
        }
        return done;
    }

    // IDs are given explicitly, so each row names its parent by a known number.
    void dept(int id, const QString& name, int up, int px)
    {
        check(db.run(QStringLiteral("INSERT INTO T_Dept(ID,MC,UpID,Dept_ms,Memo,px,addtime) VALUES(?,?,?,'','',?,?)"),
                     {id, name, up, px, QDateTime::currentDateTime()}),
              QStringLiteral("department ") + name);
    }

    // Returns the id even when the insert failed (a non-positive value), so child folders made
    // after a failure get that value as their parent.
    qint64 personalFolder(const QString& name, qint64 up, int sort)
    {
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO T_Hx_Class(MC,MS,UpID,Sort) VALUES(?,'',?,?)"), {name, up, sort});
        check(id > 0, QStringLiteral("personal folder ") + name);
        return id;
    }

    qint64 publicFolder(const QString& name, qint64 up, int sort, const QString& creator)
    {
        const qint64 id =
            db.insertReturningId(QStringLiteral("INSERT INTO T_Zx_Class(MC,MS,UpID,Sort,Creator) VALUES(?,'',?,?,?)"),
                                 {name, up, sort, creator});
        check(id > 0, QStringLiteral("public folder ") + name);
        return id;
    }

    // root is the user's personal root folder id, written as text into HxFwQX, so the folders must
    // exist before the users.
    void user(const QString& code, const QString& name, int dept, const QString& jsbm, const QString& zw,
              const QString& sex, int px, int isUse, int isManager, const QString& rights, qint64 root,
              const QString& zxfwqx)
    {
        check(db.run(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID,JsBM,Zw,xb,px,IsUse,IsManager,UserQX,HxFwQX,"
                                    "ZxFwQX,AddTime) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                     {code, name, PasswordHash::hash(DemoData::demoPassword()), dept, jsbm, zw, sex, px, isUse,
                      isManager, rights, QString::number(root), zxfwqx, QDateTime::currentDateTime()}),
              QStringLiteral("user ") + code);
    }

    // Inserts the metadata row first, then stores the content under the new id. AddTime and
    // UpdateTime share one value: daysAgo 20 gives now minus twenty days. upId links the row to an
    // earlier document (0 for none), and FileKey is set to the name.
    qint64 document(const QString& name, const QString& ext, qint64 folder, const QString& creator,
                    const QByteArray& content, qint64 upId = 0, int vers = 1, int initial = 1, int daysAgo = 0)
    {
        const QDateTime when = QDateTime::currentDateTime().addDays(-daysAgo);
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,FileKey,FileMemo,"
                           "UpID,IsDel,IsMB,IsMBGK,UpdateTime,IsCSBB,FileVers,AddTime) "
                           "VALUES(?,?,?,?,?,?,'',?,0,0,0,?,?,?,?)"),
            {name, ext, content.size(), folder, creator, name, upId, when, initial, vers, when});
        // A failed insert returns -1 and skips storage. A failed storage still returns the id and
        // records ContentStore's own message, but only if no earlier error was recorded.
        if (!check(id > 0, QStringLiteral("document ") + name))
            return -1;
        QString storeError;
        if (!ContentStore(db).storeBytes(id, name, ext, content, &storeError) && ok) {
            ok = false;
            if (error)
                *error = storeError;
        }
        return id;
    }
};

// The result is the title, a blank line, the body and a final newline, as UTF-8.
QByteArray textFile(const QString& title, const QString& body)
{
    return (title + QStringLiteral("\n\n") + body + QLatin1Char('\n')).toUtf8();
}

} // namespace

namespace DemoData {

QString demoPassword()
{
    return QStringLiteral("pelmora1");
}

// Returns true only when every step succeeded and the commit went through. A failure to start the
// transaction returns before any row is written.
bool insert(Db& db, QString* error)
{
    Builder b{db, error};
    if (!db.transaction()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    // Departments 2, 3 and 5 name department 1 as parent; department 4 names 3, which is inserted
    // before it.
    b.dept(2, QStringLiteral("行政部"), 1, 90);
    b.dept(3, QStringLiteral("技术部"), 1, 80);
    b.dept(4, QStringLiteral("研发组"), 3, 70);
    b.dept(5, QStringLiteral("市场部"), 1, 60);

    // Personal folders: one root per user with a few subfolders.
    QMap<QString, qint64> roots;
    // codes and names are parallel lists: index i pairs a login with a display name.
    const QStringList codes{QStringLiteral("zhangsan"), QStringLiteral("lisi"), QStringLiteral("wangwu"),
                            QStringLiteral("zhaoliu")};
    const QStringList names{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"),
                            QStringLiteral("赵六")};
    // One map holds two kinds of key: the login alone for the work folder, and the login plus
    // "/reports" for the reports folder under it.
    QMap<QString, qint64> work;
    for (int i = 0; i < codes.size(); ++i) {
        // For each user: a root with sort 0, a work folder under it with sort 30, a reports folder
        // under work with sort 10, and a further folder under the root with sort 20.
        const qint64 root = b.personalFolder(names.at(i) + QStringLiteral("的文件夹"), 0, 0);
        roots.insert(codes.at(i), root);
        work.insert(codes.at(i), b.personalFolder(QStringLiteral("工作文档"), root, 30));
        const qint64 reports = b.personalFolder(QStringLiteral("报告"), work.value(codes.at(i)), 10);
        b.personalFolder(QStringLiteral("个人资料"), root, 20);
        work.insert(codes.at(i) + QStringLiteral("/reports"), reports);
    }

    // Public folders: a company tree and a project tree.
    const qint64 company = b.publicFolder(QStringLiteral("公司制度"), 0, 50, QStringLiteral("Admin"));
    const qint64 hr = b.publicFolder(QStringLiteral("人事制度"), company, 20, QStringLiteral("Admin"));
    const qint64 finance = b.publicFolder(QStringLiteral("财务制度"), company, 10, QStringLiteral("Admin"));
    const qint64 projects = b.publicFolder(QStringLiteral("项目资料"), 0, 40, QStringLiteral("zhangsan"));
    const qint64 design = b.publicFolder(QStringLiteral("设计文档"), projects, 10, QStringLiteral("zhangsan"));
    // hr and finance only populate the company tree; no later row refers to them.
    Q_UNUSED(hr);
    Q_UNUSED(finance);

    // Each rights entry is a folder id, a fixed field and a digit string. The three variants
    // differ only in that digit string, and several entries are joined by ';'.
    const QString everyone = QStringLiteral("%1,1,110000").arg(company);
    const QString full = QStringLiteral("%1,1,111111").arg(projects);
    const QString readProjects = QStringLiteral("%1,1,100100").arg(projects);
    const QString plainRights = QStringLiteral(",16,17,");
    // zhangsan gets the company entry plus the full projects entry and IsManager 1, and lisi gets
    // the company entry plus the reading projects entry. wangwu and zhaoliu get only the company
    // entry.
    b.user(QStringLiteral("zhangsan"), QStringLiteral("张三"), 3, QStringLiteral(",4,"), QStringLiteral("技术经理"),
           QStringLiteral("男"), 90, 0, 1, QStringLiteral(",5,6,7,8,16,17,18,"),
           roots.value(QStringLiteral("zhangsan")), everyone + QLatin1Char(';') + full);
    b.user(QStringLiteral("lisi"), QStringLiteral("李四"), 4, QString(), QStringLiteral("工程师"), QStringLiteral("男"),
           80, 0, 0, plainRights, roots.value(QStringLiteral("lisi")), everyone + QLatin1Char(';') + readProjects);
    b.user(QStringLiteral("wangwu"), QStringLiteral("王五"), 2, QStringLiteral(",5,"), QStringLiteral("行政专员"),
           QStringLiteral("女"), 70, 0, 0, plainRights, roots.value(QStringLiteral("wangwu")), everyone);
    b.user(QStringLiteral("zhaoliu"), QStringLiteral("赵六"), 5, QString(), QStringLiteral("市场专员"),
           QStringLiteral("女"), 60, 1, 0, plainRights, roots.value(QStringLiteral("zhaoliu")), everyone);
    // Admin sees every public folder.
    b.check(db.run(QStringLiteral("UPDATE T_User SET ZxFwQX=? WHERE ZH='Admin'"),
                   {QStringLiteral("%1,1,111111;%2,1,111111").arg(company).arg(projects)}),
            QStringLiteral("Admin's public rights"));

    // Documents with versions, shares, placements and messages.
    const qint64 plan =
        b.document(QStringLiteral("项目计划"), QStringLiteral("txt"), work.value(QStringLiteral("zhangsan")),
                   QStringLiteral("zhangsan"),
                   textFile(QStringLiteral("项目计划"), QStringLiteral("第一阶段：需求分析。")), 0, 1, 1, 20);
    // The second version of plan has the same name and folder, upId set to plan, vers 2 and
    // initial 0. It is dated ten days ago, against twenty for the first version.
    b.document(QStringLiteral("项目计划"), QStringLiteral("txt"), work.value(QStringLiteral("zhangsan")),
               QStringLiteral("zhangsan"),
               textFile(QStringLiteral("项目计划"), QStringLiteral("第一阶段：需求分析。\n第二阶段：设计与实现。")),
               plan, 2, 0, 10);
    // A further row also points at plan through upId, with vers 0 and initial 0, dated nine days
    // ago.
    b.document(QStringLiteral("会议纪要附件"), QStringLiteral("txt"), work.value(QStringLiteral("zhangsan")),
               QStringLiteral("zhangsan"), textFile(QStringLiteral("附件"), QStringLiteral("参会人员名单。")), plan, 0,
               0, 9);
    // budget is used again below, for a public-folder placement and the reminder.
    const qint64 budget = b.document(QStringLiteral("年度预算"), QStringLiteral("csv"),
                                     work.value(QStringLiteral("zhangsan/reports")), QStringLiteral("zhangsan"),
                                     QStringLiteral("项目,金额\n设备,12000\n差旅,3500\n").toUtf8(), 0, 1, 1, 5);
    const qint64 weekly = b.document(QStringLiteral("周报-第50周"), QStringLiteral("txt"),
                                     work.value(QStringLiteral("lisi")), QStringLiteral("lisi"),
                                     textFile(QStringLiteral("周报"), QStringLiteral("完成了接口联调。")), 0, 1, 1, 2);
    b.document(QStringLiteral("设计说明"), QStringLiteral("html"), work.value(QStringLiteral("lisi/reports")),
               QStringLiteral("lisi"),
               QStringLiteral("<html><body><h1>设计说明</h1><p>模块划分与接口。</p></body></html>\n").toUtf8(), 0, 1, 1,
               1);
    const qint64 notice = b.document(
        QStringLiteral("放假通知"), QStringLiteral("txt"), roots.value(QStringLiteral("wangwu")),
        QStringLiteral("wangwu"), textFile(QStringLiteral("放假通知"), QStringLiteral("元旦放假一天。")), 0, 1, 1, 0);
    // An empty QByteArray gives a document row with FileSize 0.
    b.document(QStringLiteral("空文档"), QStringLiteral("txt"), roots.value(QStringLiteral("wangwu")),
               QStringLiteral("wangwu"), QByteArray(), 0, 1, 1, 0);

    // plan is shared read-only (IsReadOnly 1) with lisi; weekly is shared with zhangsan with
    // IsReadOnly 0.
    b.check(db.run(QStringLiteral(
                       "INSERT INTO T_FileShare(FileID,FileZXClass,UserCode,IsReadOnly,AddTime) VALUES(?,0,?,?,?)"),
                   {plan, QStringLiteral("lisi"), 1, QDateTime::currentDateTime()}),
            QStringLiteral("share"));
    b.check(db.run(QStringLiteral(
                       "INSERT INTO T_FileShare(FileID,FileZXClass,UserCode,IsReadOnly,AddTime) VALUES(?,0,?,?,?)"),
                   {weekly, QStringLiteral("zhangsan"), 0, QDateTime::currentDateTime()}),
            QStringLiteral("share"));
    // Placements put documents from personal folders into public folders: budget into the design
    // folder, and notice into the company folder.
    b.check(db.run(QStringLiteral("INSERT INTO T_Zx_Class_File(Zx_Class_ID,FileID) VALUES(?,?)"), {design, budget}),
            QStringLiteral("placement"));
    b.check(db.run(QStringLiteral("INSERT INTO T_Zx_Class_File(Zx_Class_ID,FileID) VALUES(?,?)"), {company, notice}),
            QStringLiteral("placement"));
    // notice gets IsKey 1, KeyUser '0', and the company folder id as KeyPublicFolder.
    b.check(db.run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1,KeyUser='0',KeyPublicFolder=? WHERE ID=?"),
                   {company, notice}),
            QStringLiteral("folder lock"));
    const QDateTime now = QDateTime::currentDateTime();
    b.check(
        db.run(QStringLiteral("INSERT INTO T_MessageBox(UserCode,App_ID,Is_View,Is_Show,Is_Run,Run_Time,MessageInfo,"
                              "MessageType,MessagePath,MessagePathUrl,AddTime,View_Time,FileID) "
                              "VALUES(?,0,0,0,0,?,?,1,'','',?,?,0)"),
               {QStringLiteral("lisi"), now,
                QStringLiteral("张三(zhangsan)与您共享了文档：\r\n项目计划.txt\r\n请通过("
                               "我的文件夹\\\\我的共享\\\\别人共享给我)进行查看。"),
                now, now}),
        QStringLiteral("message"));
    // A reminder for zhangsan with type 3, Is_Run 1, a Run_Time one day ahead and a FileID
    // pointing at budget.
    b.check(
        db.run(QStringLiteral("INSERT INTO T_MessageBox(UserCode,App_ID,Is_View,Is_Show,Is_Run,Run_Time,MessageInfo,"
                              "MessageType,MessagePath,MessagePathUrl,AddTime,View_Time,FileID) "
                              "VALUES(?,0,0,0,1,?,?,3,'','',?,?,?)"),
               {QStringLiteral("zhangsan"), now.addDays(1), QStringLiteral("请审阅年度预算。"), now, now, budget}),
        QStringLiteral("reminder"));
    b.check(db.run(QStringLiteral("INSERT INTO T_FileOpenLog(FileID,Cznr,UserCode,AddTime) VALUES(?,?,?,?)"),
                   {plan, QStringLiteral("新增文档共享，共享给：李四(lisi),权限为：可写"), QStringLiteral("zhangsan"),
                    now}),
            QStringLiteral("access log"));
    b.check(
        db.run(QStringLiteral("INSERT INTO T_DataDictionary(ID,Mc,MemoValue,UpID,Px,Isowner) VALUES(1,?,'',0,10,1)"),
               {QStringLiteral("文档类别")}),
        QStringLiteral("dictionary"));
    b.check(db.run(QStringLiteral("INSERT INTO T_SysDataDictionary(ID,Mc,MemoValue,UpID,Px) VALUES(1,?,'',0,10)"),
                   {QStringLiteral("系统参数")}),
            QStringLiteral("system dictionary"));

    // Any failed step rolls back every row, including those whose own inserts succeeded; error
    // already holds the first failure.
    if (!b.ok) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    return true;
}

} // namespace DemoData
