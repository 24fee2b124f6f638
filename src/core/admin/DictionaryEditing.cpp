/*
 * Edits the parent-linked tables behind the function-rights window and the two parameter windows,
 * chosen by Kind. texts() supplies the table name and every caption, and one set of load, save and
 * remove code runs against whichever table it names. Changes run in an AdminTransaction with their
 * log line, and only user-dictionary changes check a function right. save() reads the whole
 * ID/UpID map to refuse a missing parent or a loop; remove() refuses entries with children and, in
 * the dictionaries, top-level or Isowner entries.
 */
#include "admin/DictionaryEditing.h"

#include "admin/AdminTransaction.h"
#include "admin/DeptEditing.h"
#include "data/Db.h"
#include "data/OperationLog.h"
#include "data/ParentTree.h"
#include "data/Rights.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace {

// Lengths count QString units of the trimmed texts; the refusal text in save() names 25 and 100,
// so it has to change with them.
constexpr int kMaxName = 25;
constexpr int kMaxMemo = 100;

// Binds a null QString as empty text, so an empty memo is written as '' like a typed one.
QVariant text(const QString& value)
{
    return QVariant(value.isNull() ? QString(QLatin1String("")) : value);
}

} // namespace

// FunctionRights returns one brace list whose strings must follow the order of Texts' members. The
// two dictionaries differ only in window name, caption and table, and they share the texts set
// after the switch.
DictionaryEditing::Texts DictionaryEditing::texts(Kind kind)
{
    Texts t;
    switch (kind) {
    case Kind::FunctionRights:
        return {
            QStringLiteral("frmSysPurview"),
            QCoreApplication::translate("DictionaryEditing", "功能权限"),
            QStringLiteral("T_Purview"),
            QCoreApplication::translate("DictionaryEditing", "功能权限结构"),
            QCoreApplication::translate("DictionaryEditing", "权限名称"),
            QCoreApplication::translate("DictionaryEditing", "上级分类"),
            QCoreApplication::translate("DictionaryEditing", "新增功能权限"),
            QCoreApplication::translate("DictionaryEditing", "修改功能权限信息"),
            QCoreApplication::translate("DictionaryEditing", "功能权限名称不能为空。"),
            QCoreApplication::translate("DictionaryEditing", "确定删除此权限吗？"),
            QCoreApplication::translate("DictionaryEditing", "当前权限下存在子权限。请先删除子权限后再删除此权限。")};
    case Kind::UserDictionary:
        t.windowName = QStringLiteral("frmParameter");
        t.caption = QCoreApplication::translate("DictionaryEditing", "参数设置");
        t.table = QStringLiteral("T_DataDictionary");
        break;
    case Kind::SystemDictionary:
        t.windowName = QStringLiteral("frmSysParameter");
        t.caption = QCoreApplication::translate("DictionaryEditing", "系统参数");
        t.table = QStringLiteral("T_SysDataDictionary");
        break;
    }
    // Reached only by the two dictionary kinds, since FunctionRights has already returned.
    t.rootText = QCoreApplication::translate("DictionaryEditing", "参数结构");
    t.nameLabel = QCoreApplication::translate("DictionaryEditing", "参数名称");
    t.parentLabel = QCoreApplication::translate("DictionaryEditing", "上级参数");
    t.newCaption = QCoreApplication::translate("DictionaryEditing", "新增参数");
    t.editCaption = QCoreApplication::translate("DictionaryEditing", "修改参数信息");
    t.emptyName = QCoreApplication::translate("DictionaryEditing", "参数名称不能为空。");
    t.deleteQuestion = QCoreApplication::translate("DictionaryEditing", "确定删除此参数吗？");
    t.hasChildren =
        QCoreApplication::translate("DictionaryEditing", "当前参数下存在子参数。请先删除子参数后再删除此参数。");
    return t;
}

Outcome DictionaryEditing::checkRight()
{
    // Function rights and the system dictionary pass without any right check; only the user
    // dictionary needs kParameterRight.
    if (m_kind != Kind::UserDictionary)
        return Outcome::done();
    return Rights::RequireFunctionRight(m_db, m_user.usercode, kParameterRight);
}

QString DictionaryEditing::logNoun() const
{
    switch (m_kind) {
    case Kind::FunctionRights:
        return QStringLiteral("功能权限");
    case Kind::UserDictionary:
        return QStringLiteral("参数");
    case Kind::SystemDictionary:
        break;
    }
    return QStringLiteral("系统参数");
}

bool DictionaryEditing::loadTree(TreeNode* root, QString* error)
{
    const Texts t = texts(m_kind);
    const bool rights = m_kind == Kind::FunctionRights;
    // One read of the table; function rights are shown larger Px first, the dictionaries in the database's order.
    ParentTree tree;
    if (!tree.read(m_db,
                   QStringLiteral("SELECT ID,UpID,Mc FROM ") + t.table +
                       (rights ? QStringLiteral(" ORDER BY Px DESC, ID") : QStringLiteral(" ORDER BY ID")),
                   error))
        return false;
    *root = TreeNode();
    // *root is reset only after the read succeeds, so a failed read leaves the caller's tree as it
    // was.
    root->key = QStringLiteral("Root");
    root->text = t.rootText;
    root->expanded = true;
    tree.build(root, [rights](TreeNode& n, const ParentTree::Row& r, int depth) {
        // Function rights show an ID suffix on every node, the dictionaries only at depth 0. For
        // example, a row with Mc "A" and ID 12 at depth 0 reads "A(ID:12)". Function-rights nodes
        // start expanded and dictionary nodes collapsed.
        n.text = rights || depth == 0 ? r.mc + QStringLiteral("(ID:") + QString::number(r.id) + QLatin1Char(')') : r.mc;
        n.expanded = rights;
    });
    return true;
}

bool DictionaryEditing::parentChoices(QList<QPair<qint64, QString>>* choices, QString* error)
{
    // Cleared first, so a failed query leaves an empty list; error may be null.
    choices->clear();
    QSqlQuery q =
        m_db.exec(QStringLiteral("SELECT ID,Mc FROM ") + texts(m_kind).table + QStringLiteral(" ORDER BY ID"));
    if (!q.isActive()) {
        if (error)
            *error = m_db.lastError();
        return false;
    }
    while (q.next())
        choices->append({q.value(0).toLongLong(), q.value(1).toString()});
    return true;
}

Outcome DictionaryEditing::load(qint64 id, Entry* entry)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT Mc,MemoValue,UpID,Px FROM ") + texts(m_kind).table +
                                QStringLiteral(" WHERE ID=?"),
                            {id});
    if (!q.isActive())
        return Outcome::failed(m_db.lastError());
    // A missing row is refused here, whereas DeptEditing::load reports it as missing.
    if (!q.next())
        return Outcome::refused(QCoreApplication::translate("DictionaryEditing", "记录不存在。"));
    entry->mc = q.value(0).toString();
    entry->memo = q.value(1).toString();
    entry->upId = q.value(2).toLongLong();
    entry->px = QString::number(q.value(3).toLongLong());
    return Outcome::done();
}

Outcome DictionaryEditing::save(qint64 saveId, const Entry& entry, qint64* newId)
{
    const Texts t = texts(m_kind);
    // The name, sort and length checks run before the right check and the transaction, so bad
    // input is refused without touching the database.
    const QString name = entry.mc.trimmed();
    if (name.isEmpty())
        return Outcome::refused(t.emptyName);
    int px = 0;
    // Without a sort field px stays 0: a new entry is written with Px 0, and an edit leaves Px as
    // it was.
    if (hasSort()) {
        bool ok = false;
        // Unlike DeptEditing::parseSort, an empty sort text fails toInt here and is refused.
        px = entry.px.trimmed().toInt(&ok);
        if (!ok)
            return Outcome::refused(QCoreApplication::translate("DictionaryEditing", "排序必须为数值。值越大越靠前。"));
    }
    if (name.size() > kMaxName || entry.memo.trimmed().size() > kMaxMemo)
        return Outcome::refused(
            QCoreApplication::translate("DictionaryEditing", "名称不能超过25个字符，描述不能超过100个字符。"));
    if (saveId != 0 && entry.upId == saveId)
        return Outcome::refused(QCoreApplication::translate("DictionaryEditing", "上级分类不能为本身。"));
    const Outcome allowed = checkRight();
    if (!allowed.ok())
        return allowed;

    AdminTransaction tx(m_db);
    if (!tx.begin())
        return Outcome::failed(m_db.lastError());
    // Every return after begin goes through this lambda, so each exit closes the transaction or
    // savepoint it opened.
    auto finish = [&tx](const Outcome& o) { return tx.finish(o); };
    // On PostgreSQL the lock comes before the map is read, so two concurrent saves cannot both
    // pass the loop check on the same snapshot.
    if (m_db.kind() == DbKind::Postgres &&
        !m_db.run(QStringLiteral("LOCK TABLE ") + t.table + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE")))
        return finish(Outcome::failed(QString()));
    // The parent chain, read in one pass over the table, must exist and must not pass through the entry.
    QHash<qint64, qint64> up;
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT ID,UpID FROM ") + t.table);
    if (!q.isActive())
        return finish(Outcome::failed(QString()));
    // up maps each ID to its UpID; an UpID of 0 ends a walk.
    while (q.next())
        up.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
    // Releases the result set before the connection runs further statements.
    q.finish();
    if (entry.upId != 0 && !up.contains(entry.upId))
        return finish(Outcome::refused(QCoreApplication::translate("DictionaryEditing", "上级分类不存在。")));
    if (saveId != 0) {
        if (!up.contains(saveId))
            return finish(Outcome::refused(QCoreApplication::translate("DictionaryEditing", "记录不存在。")));
        QSet<qint64> seen;
        // Walks upward from the new parent. Saving 5 with upId 9, where 9's UpID is 7 and 7's is
        // 5, visits 9, then 7, then 5, and is refused. An ID absent from the map yields 0, and
        // seen stops the walk on a loop already in the table.
        for (qint64 a = entry.upId; a != 0 && !seen.contains(a); a = up.value(a, 0)) {
            if (a == saveId)
                return finish(
                    Outcome::refused(QCoreApplication::translate("DictionaryEditing", "上级分类不能为本身的下级。")));
            seen.insert(a);
        }
    }
    const QDateTime now = QDateTime::currentDateTime();
    if (saveId == 0) {
        const qint64 id =
            m_db.insertWithNextId(t.table,
                                  {QStringLiteral("Mc"), QStringLiteral("MemoValue"), QStringLiteral("UpID"),
                                   QStringLiteral("Px"), QStringLiteral("addtime")},
                                  {name, text(entry.memo.trimmed()), entry.upId, px, now});
        // A failed insert or log line ends in an empty failed outcome, which finish fills with the
        // database's error.
        if (id < 0 || !OperationLog::AddLog(m_db, m_user.usercode,
                                            QStringLiteral("[%1]新增%2[%3]。").arg(m_user.usercode, logNoun(), name)))
            return finish(Outcome::failed(QString()));
        if (newId)
            *newId = id;
        return finish(
            Outcome::done(QCoreApplication::translate("DictionaryEditing", "新增成功。"), Outcome::Icon::Plain));
    }
    // Px joins the UPDATE only when there is a sort field, and saveId goes last to fill WHERE
    // ID=?.
    QString sql = QStringLiteral("UPDATE ") + t.table + QStringLiteral(" SET Mc=?,MemoValue=?,UpID=?,addtime=?");
    QVariantList values{name, text(entry.memo.trimmed()), entry.upId, now};
    if (hasSort()) {
        sql += QStringLiteral(",Px=?");
        values << px;
    }
    values << saveId;
    if (!m_db.run(sql + QStringLiteral(" WHERE ID=?"), values) ||
        !OperationLog::AddLog(m_db, m_user.usercode,
                              QStringLiteral("[%1]修改%2[%3]的信息。").arg(m_user.usercode, logNoun(), name)))
        return finish(Outcome::failed(QString()));
    return finish(Outcome::done(QCoreApplication::translate("DictionaryEditing", "修改成功。"), Outcome::Icon::Plain));
}

Outcome DictionaryEditing::remove(qint64 id)
{
    // Ids of 0 or below name no row and end with a silent outcome.
    if (id <= 0)
        return Outcome::silent();
    const Texts t = texts(m_kind);
    const Outcome allowed = checkRight();
    if (!allowed.ok())
        return allowed;
    AdminTransaction tx(m_db);
    if (!tx.begin())
        return Outcome::failed(m_db.lastError());
    auto finish = [&tx](const Outcome& o) { return tx.finish(o); };
    const bool userDictionary = m_kind == Kind::UserDictionary;
    // Tables other than the user dictionary select a literal 0 in place of Isowner, so column 1
    // exists for every kind and owner is false for them.
    QSqlQuery q =
        m_db.exec(QStringLiteral("SELECT UpID") + (userDictionary ? QStringLiteral(",Isowner") : QStringLiteral(",0")) +
                      QStringLiteral(",Mc FROM ") + t.table + QStringLiteral(" WHERE ID=?"),
                  {id});
    if (!q.isActive())
        return finish(Outcome::failed(QString()));
    if (!q.next())
        return finish(Outcome::refused(QCoreApplication::translate("DictionaryEditing", "记录不存在。")));
    const qint64 upId = q.value(0).toLongLong();
    const bool owner = q.value(1).toLongLong() != 0;
    const QString name = q.value(2).toString();
    // Releases the row before the child count and the delete run on the same connection.
    q.finish();
    // Top-level dictionary entries are the categories other programs look up; entries marked Isowner are
    // kept too, and the user is told so rather than shown a success.
    if (m_kind != Kind::FunctionRights && (upId == 0 || owner))
        return finish(Outcome::refused(QCoreApplication::translate("DictionaryEditing", "此参数不允许删除。")));
    bool ok = false;
    // Children are counted inside the same transaction that deletes, and any child refuses with
    // the kind's own text.
    const qint64 children =
        m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t.table + QStringLiteral(" WHERE UpID=?"), {id}, &ok)
            .toLongLong();
    if (!ok)
        return finish(Outcome::failed(QString()));
    if (children > 0)
        return finish(Outcome::refused(t.hasChildren));
    // For the user dictionary the statement repeats the Isowner=0 condition checked above.
    const QString sql = QStringLiteral("DELETE FROM ") + t.table + QStringLiteral(" WHERE ID=?") +
                        (userDictionary ? QStringLiteral(" AND Isowner=0") : QString());
    if (!m_db.run(sql, {id}) ||
        !OperationLog::AddLog(m_db, m_user.usercode,
                              QStringLiteral("[%1]删除%2[%3]。").arg(m_user.usercode, logNoun(), name)))
        return finish(Outcome::failed(QString()));
    return finish(Outcome::done(QCoreApplication::translate("DictionaryEditing", "删除成功。"), Outcome::Icon::Plain));
}
