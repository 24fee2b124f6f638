/*
 * Creates, recognises and upgrades the application's database schema and writes its first rows.
 * Each table statement carries dialect placeholders that expand() fills from the connection's
 * Dialect just before it runs. install() refuses any database that already lists a table or view.
 * Otherwise it runs the dialect's prelude and then, in one transaction, the tables, the indexes,
 * the search schema and the seed rows; the first failure rolls the transaction back.
 * presentTables() and hasTables() decide whether a database is empty or already holds this schema.
 * upgrade() adds later columns to an existing schema, and insertSeed() fills department, rights
 * and accounts into tables that must already exist.
 */
#include "maintenance/Schema.h"

#include "app/PasswordHash.h"
#include "data/Db.h"
#include "docstore/BlankTemplates.h"
#include "search/SearchSchema.h"

#include <QSqlQuery>

namespace {

// Column types are placeholders that the dialect fills: %ID% identity key, %T% text, %BIG% 64-bit integer,
// %DT% date-time, %B% bytes, %NOW% the current time as a default.
const char* const kTables[] = {
    "CREATE TABLE T_FileInfo ("
    " ID %ID%, FileName %T% NOT NULL DEFAULT '', FileExtName %T% NOT NULL DEFAULT '', FileSize %BIG% NOT NULL DEFAULT "
    "0,"
    " FileHXClass INTEGER NOT NULL DEFAULT 0, Creator %T% NOT NULL DEFAULT '', FileKey %T% DEFAULT '',"
    " FileMemo %T% DEFAULT '', UpID INTEGER NOT NULL DEFAULT 0, FileVers INTEGER NOT NULL DEFAULT 1,"
    " IsCSBB INTEGER NOT NULL DEFAULT 0, IsDel INTEGER NOT NULL DEFAULT 0, IsMB INTEGER NOT NULL DEFAULT 0,"
    " IsMBGK INTEGER NOT NULL DEFAULT 0, IsKey INTEGER NOT NULL DEFAULT 0, KeyUser %T% NOT NULL DEFAULT '0',"
    " KeyPublicFolder INTEGER NOT NULL DEFAULT 0, AddTime %DT% DEFAULT %NOW%, UpdateTime %DT% DEFAULT %NOW%,"
    " FileZXClass INTEGER NOT NULL DEFAULT 0, ContentSum %T%)",
    "CREATE TABLE T_FileData (FileID INTEGER NOT NULL, FileName %T% NOT NULL, FileData %B%)",
    "CREATE TABLE T_FileShare (ID %ID%, FileID INTEGER NOT NULL, FileZXClass INTEGER NOT NULL DEFAULT 0,"
    " UserCode %T% NOT NULL, IsReadOnly INTEGER NOT NULL DEFAULT 0, AddTime %DT% DEFAULT %NOW%)",
    "CREATE TABLE T_FileOpenLog (ID %ID%, FileID INTEGER NOT NULL, Cznr %T% DEFAULT '', UserCode %T% DEFAULT '',"
    " AddTime %DT% DEFAULT %NOW%)",
    "CREATE TABLE T_Hx_Class (ID %ID%, MC %T% NOT NULL DEFAULT '', MS %T% DEFAULT '', UpID INTEGER NOT NULL DEFAULT 0,"
    " C1 %T% DEFAULT '', C2 %T% DEFAULT '', C3 %T% DEFAULT '', C4 %T% DEFAULT '', Sort INTEGER NOT NULL DEFAULT 0,"
    " addtime %DT% DEFAULT %NOW%)",
    "CREATE TABLE T_Zx_Class (ID %ID%, MC %T% NOT NULL DEFAULT '', MS %T% DEFAULT '', UpID INTEGER NOT NULL DEFAULT 0,"
    " C1 %T% DEFAULT '', C2 %T% DEFAULT '', C3 %T% DEFAULT '', C4 %T% DEFAULT '', Sort INTEGER NOT NULL DEFAULT 0,"
    " Creator %T% DEFAULT '', addtime %DT% DEFAULT %NOW%)",
    "CREATE TABLE T_Zx_Class_File (ID %ID%, Zx_Class_ID INTEGER NOT NULL, FileID INTEGER NOT NULL,"
    " addtime %DT% DEFAULT %NOW%)",
    "CREATE TABLE T_MessageBox (ID %ID%, UserCode %T% NOT NULL, App_ID INTEGER NOT NULL DEFAULT 0,"
    " Is_View INTEGER NOT NULL DEFAULT 0, Is_Show INTEGER NOT NULL DEFAULT 0, Is_Run INTEGER NOT NULL DEFAULT 0,"
    " Run_Time %DT%, MessageInfo %T% DEFAULT '', MessageType INTEGER NOT NULL DEFAULT 0, MessagePath %T% DEFAULT '',"
    " MessagePathUrl %T% DEFAULT '', AddTime %DT% DEFAULT %NOW%, View_Time %DT%, FileID INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE T_User (ID %ID%, ZH %T% NOT NULL, XM %T% DEFAULT '', Pwd %T% DEFAULT '', Dept_ID INTEGER,"
    " JsBM %T% DEFAULT '', Zw %T% DEFAULT '', xb %T% DEFAULT '', px INTEGER NOT NULL DEFAULT 0,"
    " IsUse INTEGER NOT NULL DEFAULT 0, IsManager INTEGER NOT NULL DEFAULT 0, UserQX %T% DEFAULT '',"
    " HxFwQX %T% DEFAULT '', ZxFwQX %T% DEFAULT '', AddTime %DT% DEFAULT %NOW%)",
    "CREATE TABLE T_Dept (ID INTEGER PRIMARY KEY, MC %T% NOT NULL DEFAULT '', UpID INTEGER NOT NULL DEFAULT 0,"
    " Dept_ms %T% DEFAULT '', Memo %T% DEFAULT '', px INTEGER NOT NULL DEFAULT 0, addtime %DT% DEFAULT %NOW%)",
    "CREATE TABLE T_Purview (ID INTEGER PRIMARY KEY, Mc %T% NOT NULL DEFAULT '', MemoValue %T% DEFAULT '',"
    " UpID INTEGER NOT NULL DEFAULT 0, Px INTEGER NOT NULL DEFAULT 0, addtime %DT% DEFAULT %NOW%)",
    "CREATE TABLE T_DataDictionary (ID INTEGER PRIMARY KEY, Mc %T% NOT NULL DEFAULT '', MemoValue %T% DEFAULT '',"
    " UpID INTEGER NOT NULL DEFAULT 0, Px INTEGER NOT NULL DEFAULT 0, addtime %DT% DEFAULT %NOW%,"
    " Isowner INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE T_SysDataDictionary (ID INTEGER PRIMARY KEY, Mc %T% NOT NULL DEFAULT '', MemoValue %T% DEFAULT '',"
    " UpID INTEGER NOT NULL DEFAULT 0, Px INTEGER NOT NULL DEFAULT 0, addtime %DT% DEFAULT %NOW%)",
    "CREATE TABLE T_Log (ID INTEGER PRIMARY KEY, OprationUser %T% DEFAULT '', OprationContent %T% DEFAULT '',"
    " AddTime %DT% DEFAULT %NOW%)",
};

// Indexes for the lookups the windows make.
const char* const kIndexes[] = {
    "CREATE INDEX ix_filedata_file ON T_FileData(FileID, FileName)",
    "CREATE INDEX ix_fileinfo_upid ON T_FileInfo(UpID)",
    "CREATE INDEX ix_fileinfo_folder ON T_FileInfo(FileHXClass, IsDel, UpID)",
    "CREATE INDEX ix_fileinfo_creator ON T_FileInfo(Creator)",
    "CREATE INDEX ix_fileshare_file ON T_FileShare(FileID)",
    "CREATE INDEX ix_fileshare_user ON T_FileShare(UserCode)",
    "CREATE INDEX ix_zxclassfile_file ON T_Zx_Class_File(FileID)",
    "CREATE INDEX ix_zxclassfile_folder ON T_Zx_Class_File(Zx_Class_ID)",
    "CREATE INDEX ix_fileopenlog_file ON T_FileOpenLog(FileID)",
    "CREATE INDEX ix_fileopenlog_user ON T_FileOpenLog(UserCode)",
    "CREATE INDEX ix_messagebox_file ON T_MessageBox(FileID)",
    "CREATE INDEX ix_messagebox_user ON T_MessageBox(UserCode, Is_View, Is_Show)",
    "CREATE INDEX ix_hxclass_up ON T_Hx_Class(UpID)",
    "CREATE INDEX ix_zxclass_up ON T_Zx_Class(UpID)",
    "CREATE INDEX ix_dept_up ON T_Dept(UpID)",
    "CREATE INDEX ix_purview_up ON T_Purview(UpID)",
    "CREATE UNIQUE INDEX ux_user_zh ON T_User(ZH)",
    "CREATE INDEX ix_user_dept ON T_User(Dept_ID)",
};

// One seed row of T_Purview: id, name and memo go to ID, Mc and MemoValue, up to UpID (0 for a
// top-level right, as for ids 1, 5 and 16) and px to Px.
struct RightRow
{
    int id;
    const char* name;
    const char* memo;
    int up;
    int px;
};

// The function-right tree; the ids are the ones the client checks.
const RightRow kRights[] = {
    {1, "系统管理", "系统设置与维护", 0, 100},
    {2, "用户管理", "管理部门与用户", 1, 90},
    {3, "日志管理", "查看与删除系统日志", 1, 80},
    {4, "参数设置", "维护数据字典", 1, 70},
    {5, "公共文件夹管理", "公共文件夹的新建、删除与属性", 0, 60},
    {6, "新建公共文件夹", "在公共文件夹树中新建文件夹", 5, 50},
    {7, "删除公共文件夹", "在公共文件夹树中删除文件夹", 5, 40},
    {8, "公共文件夹属性", "修改公共文件夹的属性", 5, 30},
    {16, "模板库管理", "模板库的存储权限", 0, 20},
    {17, "存储至空白模板库", "允许将文档存储至空白模板库", 16, 10},
    {18, "存储至公共模板库", "允许将文档存储至公共模板库", 16, 5},
};

// Every occurrence of each placeholder is replaced, so a statement may use %T% many times; for
// example "FileSize %BIG% NOT NULL" becomes "FileSize " followed by the dialect's bigIntType() and
// " NOT NULL".
QString expand(const Dialect& d, const char* ddl)
{
    QString s = QString::fromUtf8(ddl);
    s.replace(QLatin1String("%ID%"), d.identityKey());
    s.replace(QLatin1String("%T%"), d.textType());
    s.replace(QLatin1String("%BIG%"), d.bigIntType());
    s.replace(QLatin1String("%DT%"), d.dateTimeType());
    s.replace(QLatin1String("%B%"), d.bytesType());
    s.replace(QLatin1String("%NOW%"), d.nowDefault());
    return s;
}

// Writes "what: <connection's last error>" into error when the caller passed one and returns
// false, so a caller can end with return fail(...); the message must be built before any rollback
// replaces the last error.
bool fail(Db& db, QString* error, const QString& what)
{
    if (error)
        *error = what + QStringLiteral(": ") + db.lastError();
    return false;
}

} // namespace

namespace Schema {

// Names the same fourteen tables that kTables creates, in a different order: the tables whose rows
// carry a FileID (T_FileData, T_FileShare, T_FileOpenLog, T_Zx_Class_File, T_MessageBox) come
// before T_FileInfo.
QStringList tableNames()
{
    return {QStringLiteral("T_FileData"),
            QStringLiteral("T_FileShare"),
            QStringLiteral("T_FileOpenLog"),
            QStringLiteral("T_Zx_Class_File"),
            QStringLiteral("T_MessageBox"),
            QStringLiteral("T_FileInfo"),
            QStringLiteral("T_Hx_Class"),
            QStringLiteral("T_Zx_Class"),
            QStringLiteral("T_User"),
            QStringLiteral("T_Dept"),
            QStringLiteral("T_Purview"),
            QStringLiteral("T_DataDictionary"),
            QStringLiteral("T_SysDataDictionary"),
            QStringLiteral("T_Log")};
}

// names must not be null; it is cleared first, so on failure it is left empty and only error is
// set. The first column of each row of the dialect's listing query is taken, and the list is
// sorted case-insensitively, so install() names the same first five tables on every run.
bool presentTables(Db& db, QStringList* names, QString* error)
{
    names->clear();
    QSqlQuery q = db.exec(db.dialect().listTablesSql());
    if (!q.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    while (q.next())
        *names << q.value(0).toString();
    names->sort(Qt::CaseInsensitive);
    return true;
}

// Returns false both when none of the tables is present and when the listing fails; only the
// failure fills error, which is how upgrade() tells the two apart. Names are lower-cased on both
// sides because a database may report them in another letter case, such as PostgreSQL's folded
// names.
bool hasTables(Db& db, QString* error)
{
    QStringList present;
    if (!presentTables(db, &present, error))
        return false;
    QStringList ours;
    for (const QString& t : tableNames())
        ours << t.toLower();
    for (const QString& name : present) {
        if (ours.contains(name.toLower()))
            return true;
    }
    return false;
}

bool hasColumn(Db& db, const QString& table, const QString& column)
{
    return db.hasColumn(table, column);
}

bool upgrade(Db& db, QString* error)
{
    QString reason;
    // No tables: an empty reason means there is nothing to upgrade, so the call succeeds; a set
    // reason means the listing itself failed.
    if (!hasTables(db, &reason)) {
        if (error)
            *error = reason;
        return reason.isEmpty();
    }
    // The column this upgrade adds is already there, so the database is up to date and nothing
    // runs.
    if (hasColumn(db, QStringLiteral("T_FileInfo"), QStringLiteral("ContentSum")))
        return true;
    // Adding a column without a default rewrites no row on either database. Two upgrades at once: the loser's
    // statement fails, and the column is there all the same. On PostgreSQL the statement waits for the table's
    // lock, and every client's statement on the table would queue behind it: it gives up after two seconds
    // instead (a long import is running) and is tried again next time.
    const bool pg = db.kind() == DbKind::Postgres;
    if (pg)
        db.run(QStringLiteral("SET lock_timeout = 2000"));
    const QString ddl = expand(db.dialect(), "ALTER TABLE T_FileInfo ADD COLUMN ContentSum %T%");
    const bool added = db.run(ddl);
    // The error is taken before RESET runs, because that statement would replace the connection's
    // last error.
    const QString failure = db.lastError();
    if (pg)
        db.run(QStringLiteral("RESET lock_timeout"));
    // A failed ALTER still counts as success when the column now exists, which covers a concurrent
    // upgrade that added it first.
    if (added || hasColumn(db, QStringLiteral("T_FileInfo"), QStringLiteral("ContentSum")))
        return true;
    if (error)
        *error = QStringLiteral("cannot add the content checksum column: ") + failure;
    return false;
}

bool install(Db& db, const SeedOptions& seed, QString* error)
{
    // Nothing is written to a database that holds anything: not even its journal mode is switched.
    QStringList present;
    if (!presentTables(db, &present, error))
        return false;
    if (!present.isEmpty()) {
        // At most five names go into the message: with seven tables present it reads the first
        // five and then "...".
        QStringList shown = present.mid(0, 5);
        if (present.size() > shown.size())
            shown << QStringLiteral("...");
        // Called without an error pointer because the listing has just succeeded; only the wording
        // of the refusal depends on it.
        const bool ours = hasTables(db);
        if (error)
            *error = ours ? QStringLiteral("the database %1 already holds Pelmora tables; nothing was changed")
                                .arg(db.url().displayText())
                          : QStringLiteral("the database %1 already holds tables (%2); the tables are installed only "
                                           "into an empty database; nothing was changed")
                                .arg(db.url().displayText(), shown.join(QStringLiteral(", ")));
        return false;
    }
    // The prelude runs before the transaction begins, so a failure here returns at once with no
    // transaction to roll back.
    for (const QString& statement : db.dialect().schemaPrelude()) {
        if (!db.run(statement))
            return fail(db, error, QStringLiteral("cannot prepare the database"));
    }
    if (!db.transaction())
        return fail(db, error, QStringLiteral("cannot begin the installation"));
    for (const char* ddl : kTables) {
        if (!db.run(expand(db.dialect(), ddl))) {
            // The reason is read before rollback(), which may replace the connection's last error.
            const QString reason = db.lastError();
            db.rollback();
            if (error)
                *error = QStringLiteral("cannot create the tables: ") + reason;
            return false;
        }
    }
    for (const char* ddl : kIndexes) {
        // Index statements carry no placeholders, so they run without expand().
        if (!db.run(QString::fromUtf8(ddl))) {
            const QString reason = db.lastError();
            db.rollback();
            if (error)
                *error = QStringLiteral("cannot create the indexes: ") + reason;
            return false;
        }
    }
    // The search schema is created inside the same transaction, so its failure also undoes the
    // tables; ensure() fills error itself.
    if (!SearchSchema::ensure(db, error)) {
        db.rollback();
        return false;
    }
    // Blank templates are stored under the Admin account, which insertSeed() has just created, so
    // the order of these two calls matters.
    if (!insertSeed(db, seed, error) ||
        (seed.blankTemplates && !BlankTemplates::seed(db, QStringLiteral("Admin"), error))) {
        db.rollback();
        return false;
    }
    // A failed commit is reported without a rollback call; the seeded rows are then not known to
    // be stored.
    if (!db.commit())
        return fail(db, error, QStringLiteral("cannot commit the installation"));
    return true;
}

// Builds the ids in ascending order, wrapped in commas so that a right can be found by searching
// for ",id,"; with the seed rows that is ",1,2,3,4,5,6,7,8,16,17,18,". An empty table, or a query
// that fails, gives an empty string instead of ",".
QString allRightsText(Db& db)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID FROM T_Purview ORDER BY ID"));
    QString text = QStringLiteral(",");
    while (q.next())
        text += q.value(0).toString() + QLatin1Char(',');
    return text == QLatin1String(",") ? QString() : text;
}

// Starts no transaction of its own. A failure part-way leaves the rows written so far, so the
// caller (install()) rolls back.
bool insertSeed(Db& db, const SeedOptions& seed, QString* error)
{
    // Both passwords are checked before any row is written.
    if (seed.adminPassword.isEmpty() || seed.systemPassword.isEmpty()) {
        if (error)
            *error = QStringLiteral("the Admin and system passwords must not be empty");
        return false;
    }
    // The department id is fixed at 1 because both accounts below are written with Dept_ID 1.
    if (!db.run(QStringLiteral("INSERT INTO T_Dept(ID,MC,UpID,Dept_ms,Memo,px,addtime) VALUES(1,?,0,?,'',100,?)"),
                {QStringLiteral("总公司"), QStringLiteral("公司本部"), QDateTime::currentDateTime()}))
        return fail(db, error, QStringLiteral("cannot add the first department"));
    // Rights are inserted with their own ids in kRights order, so each parent row (up) is present
    // before its children.
    for (const RightRow& r : kRights) {
        if (!db.run(
                QStringLiteral("INSERT INTO T_Purview(ID,Mc,MemoValue,UpID,Px,addtime) VALUES(?,?,?,?,?,?)"),
                {r.id, QString::fromUtf8(r.name), QString::fromUtf8(r.memo), r.up, r.px, QDateTime::currentDateTime()}))
            return fail(db, error, QStringLiteral("cannot add the function rights"));
    }
    // Read after the rights are inserted, so both accounts receive every T_Purview row, including
    // any row that was already there.
    const QString rights = allRightsText(db);
    struct Account
    {
        QString code, name, folder, password;
        int px;
    };
    const Account accounts[] = {
        {QStringLiteral("Admin"), QStringLiteral("系统管理员"), QStringLiteral("系统管理员的文件夹"),
         seed.adminPassword, 100},
        {QStringLiteral("system"), QStringLiteral("系统维护"), QStringLiteral("系统维护的文件夹"), seed.systemPassword,
         0},
    };
    for (const Account& a : accounts) {
        // Each account gets its own root folder in T_Hx_Class. A negative id means the insert
        // failed; otherwise the id is stored as decimal text in the account's HxFwQX (folder 7
        // becomes "7").
        const qint64 folder =
            db.insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,MS,UpID,Sort,addtime) VALUES(?,?,0,0,?)"),
                                 {a.folder, QString(), QDateTime::currentDateTime()});
        if (folder < 0)
            return fail(db, error, QStringLiteral("cannot add a personal root folder"));
        // An empty hash is taken as a failure, so no account is ever stored with an empty Pwd.
        const QString hash = PasswordHash::hash(a.password);
        if (hash.isEmpty()) {
            if (error)
                *error = QStringLiteral("cannot hash the password");
            return false;
        }
        // Both accounts are written with the same fixed flags (IsUse 0, IsManager 1) and the same
        // rights text; only code, name, hash, px and folder differ.
        if (!db.run(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID,JsBM,Zw,xb,px,IsUse,IsManager,UserQX,HxFwQX,"
                                   "ZxFwQX,AddTime) VALUES(?,?,?,1,'','','',?,0,1,?,?,'',?)"),
                    {a.code, a.name, hash, a.px, rights, QString::number(folder), QDateTime::currentDateTime()}))
            return fail(db, error, QStringLiteral("cannot add the account ") + a.code);
    }
    return true;
}

} // namespace Schema
