/*
 * Validates and writes T_Dept rows, each change inside an AdminTransaction together with its
 * operation log line. save() checks the typed fields first, then locks the table and loads every
 * department through FolderTable to confirm the parent and rule out a loop. ensurePath() walks a
 * slash-separated path under its own locked transaction and calls save() for each missing name, so
 * those saves nest as savepoints. remove() deletes only when no subdepartment and no
 * main-department user remains.
 */
#include "admin/DeptEditing.h"

#include "admin/AdminTransaction.h"
#include "admin/UserEditing.h"
#include "data/Db.h"
#include "data/FolderTable.h"
#include "data/OperationLog.h"
#include "data/Rights.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>

namespace {

// Kind handed to FolderTable::loadAll when the department tree is read.
constexpr int kDeptKind = 3;

// Binds a null QString as empty text, so an untouched description or memo is written as '' just
// like a typed empty one.
QVariant text(const QString& value)
{
    return QVariant(value.isNull() ? QString(QLatin1String("")) : value);
}

} // namespace

// Surrounding spaces are dropped: " 12 " gives 12; "" or "  " give 0 and true; "1.5" or "abc" give
// false, with *value set to 0 by toInt.
bool DeptEditing::parseSort(const QString& text, int* value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        *value = 0;
        return true;
    }
    bool ok = false;
    *value = trimmed.toInt(&ok);
    return ok;
}

Outcome DeptEditing::load(qint64 id, Fields* fields)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT MC,UpID,Dept_ms,Memo,px FROM T_Dept WHERE ID=?"), {id});
    if (!q.isActive())
        return Outcome::failed(m_db.lastError());
    if (!q.next())
        return Outcome::missing(QCoreApplication::translate("DeptEditing", "记录不存在。"));
    fields->mc = q.value(0).toString();
    fields->upId = q.value(1).toLongLong();
    fields->deptMs = q.value(2).toString();
    fields->memo = q.value(3).toString();
    fields->px = QString::number(q.value(4).toLongLong());
    return Outcome::done();
}

Outcome DeptEditing::checkRight()
{
    return m_checkRight ? Rights::RequireFunctionRight(m_db, m_user.usercode, UserEditing::kUsersRight)
                        : Outcome::done();
}

Outcome DeptEditing::save(qint64 saveId, const Fields& fields, qint64* newId)
{
    const Outcome allowed = checkRight();
    if (!allowed.ok())
        return allowed;
    // Every check that needs no database runs before the transaction, so refused input never takes
    // the table lock.
    int px = 0;
    if (!parseSort(fields.px, &px))
        return Outcome::refused(QCoreApplication::translate("DeptEditing", "排序必须为数字。"));
    const QString name = fields.mc.trimmed();
    if (name.isEmpty())
        return Outcome::refused(QCoreApplication::translate("DeptEditing", "部门名称不能为空。"));
    if (name.size() > 25)
        return Outcome::refused(QCoreApplication::translate("DeptEditing", "部门名称不能超过25个字符。"));
    if (saveId != 0 && fields.upId == saveId)
        return Outcome::refused(QCoreApplication::translate("DeptEditing", "上级分类不能为本身。"));

    // The table is locked against other writers first, so that two moves cannot both pass the check below.
    AdminTransaction tx(m_db);
    if (!tx.begin(QStringLiteral("T_Dept")))
        return Outcome::failed(m_db.lastError());
    FolderTable tree;
    QString error;
    // Every return from here goes through tx.finish, which commits only a done outcome; a bare
    // return would leave the transaction or savepoint open.
    if (!tree.loadAll(m_db, kDeptKind, &error))
        return tx.finish(Outcome::failed(error));
    if (fields.upId != 0 && !tree.contains(fields.upId))
        return tx.finish(Outcome::refused(QCoreApplication::translate("DeptEditing", "上级部门不存在。")));
    // The order matches both the INSERT column list and the first six placeholders of the UPDATE
    // below, which appends saveId for its WHERE.
    const QVariantList values{name,
                              fields.upId,
                              text(fields.deptMs.trimmed()),
                              text(fields.memo.trimmed()),
                              px,
                              QDateTime::currentDateTime()};
    if (saveId == 0) {
        const qint64 id =
            m_db.insertWithNextId(QStringLiteral("T_Dept"),
                                  {QStringLiteral("MC"), QStringLiteral("UpID"), QStringLiteral("Dept_ms"),
                                   QStringLiteral("Memo"), QStringLiteral("px"), QStringLiteral("addtime")},
                                  values);
        // A negative id means the insert failed; the empty failed outcome makes finish report the
        // database's own error.
        if (id < 0)
            return tx.finish(Outcome::failed(QString()));
        if (!OperationLog::AddLog(m_db, m_user.usercode,
                                  QStringLiteral("[%1]新增部门[%2]。").arg(m_user.usercode, name)))
            return tx.finish(Outcome::failed(QString()));
        if (newId)
            *newId = id;
        return tx.finish(Outcome::done(QCoreApplication::translate("DeptEditing", "新增成功。")));
    }
    // The edited row is looked up in the tree read under the lock, so a department deleted
    // meanwhile is reported as missing.
    if (!tree.contains(saveId))
        return tx.finish(
            Outcome::missing(QCoreApplication::translate("DeptEditing", "记录不存在。"), Outcome::Icon::Plain));
    // The tree routines follow UpID downwards and expect no loop.
    if (fields.upId != 0 && tree.chain(fields.upId).contains(saveId))
        return tx.finish(
            Outcome::refused(QCoreApplication::translate("DeptEditing", "上级部门不能为本部门的下级部门。")));
    QVariantList assign = values;
    assign << saveId;
    if (!m_db.run(QStringLiteral("UPDATE T_Dept SET MC=?,UpID=?,Dept_ms=?,Memo=?,px=?,addtime=? WHERE ID=?"), assign))
        return tx.finish(Outcome::failed(QString()));
    if (!OperationLog::AddLog(m_db, m_user.usercode,
                              QStringLiteral("[%1]修改部门[%2]的信息。").arg(m_user.usercode, name)))
        return tx.finish(Outcome::failed(QString()));
    return tx.finish(Outcome::done(QCoreApplication::translate("DeptEditing", "保存成功。")));
}

Outcome DeptEditing::remove(qint64 id)
{
    if (id <= 0)
        return Outcome::silent();
    const Outcome allowed = checkRight();
    if (!allowed.ok())
        return allowed;
    AdminTransaction tx(m_db);
    if (!tx.begin())
        return Outcome::failed(m_db.lastError());
    bool ok = false;
    const qint64 children =
        m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_Dept WHERE UpID=?"), {id}, &ok).toLongLong();
    if (!ok)
        return tx.finish(Outcome::failed(QString()));
    if (children > 0)
        return tx.finish(Outcome::refused(QCoreApplication::translate("DeptEditing", "该分类下有子类。不允许删除。")));
    // Users who list the department only as a further department do not hold it back.
    const qint64 users =
        m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_User WHERE Dept_ID=?"), {id}, &ok).toLongLong();
    if (!ok)
        return tx.finish(Outcome::failed(QString()));
    if (users > 0)
        return tx.finish(Outcome::refused(QCoreApplication::translate("DeptEditing", "该分类下有用户。不允许删除。")));
    // Read before the delete only for the log line; a failed read leaves the name empty and the
    // delete still runs.
    const QString name = m_db.scalar(QStringLiteral("SELECT MC FROM T_Dept WHERE ID=?"), {id}).toString();
    if (!m_db.run(QStringLiteral("DELETE FROM T_Dept WHERE ID=?"), {id}) ||
        !OperationLog::AddLog(m_db, m_user.usercode, QStringLiteral("[%1]删除部门[%2]。").arg(m_user.usercode, name)))
        return tx.finish(Outcome::failed(QString()));
    return tx.finish(Outcome::done(QCoreApplication::translate("DeptEditing", "执行成功。"), Outcome::Icon::Question));
}

// Worked case: for "A/B" with A at ID 4 and no B under it, the loop takes 4 as parent, then
// save(0) creates B under 4, made becomes 1 and *id gets B's new ID.
Outcome DeptEditing::ensurePath(const QString& path, qint64* id, int* created)
{
    // Looked up and made under the table's lock: two imports naming the same new department make it once.
    AdminTransaction tx(m_db);
    if (!tx.begin(QStringLiteral("T_Dept")))
        return Outcome::failed(m_db.lastError());
    // Empty parts are kept, so a doubled, leading or trailing slash yields an empty name and
    // refuses the whole path.
    const QStringList names = path.split(QLatin1Char('/'));
    qint64 parent = 0;
    int made = 0;
    for (const QString& raw : names) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            return tx.finish(Outcome::refused(QCoreApplication::translate("DeptEditing", "部门路径错误：") + path));
        bool ok = false;
        // MIN(ID) settles duplicate names under one parent on the lowest ID, and it is NULL when
        // no row matches.
        const QVariant found =
            m_db.scalar(QStringLiteral("SELECT MIN(ID) FROM T_Dept WHERE UpID=? AND MC=?"), {parent, name}, &ok);
        if (!ok)
            return tx.finish(Outcome::failed(m_db.lastError()));
        if (!found.isNull()) {
            parent = found.toLongLong();
            continue;
        }
        Fields f;
        f.mc = name;
        f.upId = parent;
        qint64 newId = 0;
        // save() opens its own AdminTransaction, which nests as a savepoint here and repeats the
        // right check; a refusal makes finish undo every department already made for this path.
        const Outcome o = save(0, f, &newId);
        if (!o.ok())
            return tx.finish(o);
        parent = newId;
        ++made;
    }
    // *id and *created change only after the commit succeeds; *created is added to, so one counter
    // can sum several paths.
    const Outcome done = tx.finish(Outcome::done());
    if (done.ok()) {
        *id = parent;
        if (created)
            *created += made;
    }
    return done;
}
