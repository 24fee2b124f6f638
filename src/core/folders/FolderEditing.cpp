/*
 * Carries out the editors' saves and deletes for personal folders (kind 1, T_Hx_Class) and public
 * folders (kind 2, T_Zx_Class). Saves check their fields first; then FolderLock::begin opens the
 * transaction, and every later exit passes through finish(), which commits a done outcome and
 * rolls back any other. Parents, tree chains, children and documents are read inside that
 * transaction, and log() or logEdit() writes the T_Log line there. A new or moved public folder
 * also rewrites the user's ZxFwQX, read under a row lock.
 */
#include "folders/FolderEditing.h"

#include "data/Db.h"
#include "data/FolderTable.h"
#include "data/OperationLog.h"
#include "data/Rights.h"
#include "data/RightsStrings.h"
#include "folders/FolderLock.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

// Highest sort value checkSort accepts: "65536" passes, "65537" is refused.
constexpr qint64 kMaxSort = 65536;

// Translated at each use: a text translated before the catalogue is loaded would stay Chinese.
Outcome missing()
{
    return Outcome::missing(QCoreApplication::translate("FolderEditing", "记录不存在。"));
}

QVariant text(const QString& value)
{
    // Empty fields are stored as empty texts, never as NULL.
    return value.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(value);
}

// Values in the order of kColumns and kAssignments; an UPDATE appends the row ID as a ninth value.
// Sort becomes a number only after checkSort has passed it, so " 0042 " is stored as 42.
QVariantList columnValues(const FolderEditing::Fields& f)
{
    return {text(f.mc), text(f.ms), f.upId, text(f.c1), text(f.c2), text(f.c3), text(f.c4), f.sort.trimmed().toInt()};
}

const QString kColumns = QStringLiteral("MC,MS,UpID,C1,C2,C3,C4,Sort");
const QString kAssignments = QStringLiteral("MC=?,MS=?,UpID=?,C1=?,C2=?,C3=?,C4=?,Sort=?");

// The user's string with the root flag of every entry of folderId set to flag; other entries keep their text.
QString withRootFlag(const QString& zxfwqx, qint64 folderId, const QString& flag)
{
    // Each ';'-separated entry is parsed on its own; only one that parses to a single entry for
    // folderId gets its second field replaced, and every other entry is copied verbatim. Empty
    // segments are dropped, so "a;;b" comes back as "a;b".
    QStringList out;
    for (const QString& raw : zxfwqx.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QList<RightsStrings::FolderRightEntry> parsed = RightsStrings::ParseFolderRights(raw);
        if (parsed.size() == 1 && parsed.first().folderId == folderId) {
            QStringList fields = raw.split(QLatin1Char(','));
            fields[1] = flag;
            out << fields.join(QLatin1Char(','));
        } else {
            out << raw;
        }
    }
    return out.join(QLatin1Char(';'));
}

// Whether one of the chain's folders has an entry in the string.
bool chainHasEntry(const QString& zxfwqx, const QList<qint64>& chain)
{
    for (const RightsStrings::FolderRightEntry& e : RightsStrings::ParseFolderRights(zxfwqx)) {
        if (chain.contains(e.folderId))
            return true;
    }
    return false;
}

// Each id is prefixed by a comma: the chain 3, 7 gives ",3,7", an empty chain an empty text.
QString chainText(const QList<qint64>& chain)
{
    QString out;
    for (qint64 id : chain)
        out += QLatin1Char(',') + QString::number(id);
    return out;
}

} // namespace

QString FolderEditing::deletePersonalQuestion()
{
    return QCoreApplication::translate("FolderEditing", "确定删除此分类吗？");
}

QString FolderEditing::deletePublicQuestion()
{
    return QCoreApplication::translate("FolderEditing", "确定删除此文件夹吗？");
}

QString FolderEditing::addAnotherQuestion()
{
    return QCoreApplication::translate("FolderEditing", "新增成功,继续新增?");
}

// Checks run in order: empty, any character outside 0-9 (so "-1" and "1.5" fail here), then the
// value. A digit run too long for qint64 fails toLongLong and gets the too-large text. An empty
// result means accepted.
QString FolderEditing::checkSort(const QString& sort)
{
    const QString trimmed = sort.trimmed();
    if (trimmed.isEmpty())
        return QCoreApplication::translate("FolderEditing", "排序不能为空。");
    // The field takes digits only; pasted text may hold anything else.
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QCoreApplication::translate("FolderEditing", "排序只能填写0-65536之间的数字。");
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok || value > kMaxSort)
        return QCoreApplication::translate("FolderEditing", "排序数字不能大于65536。");
    return QString();
}

// kind picks the table through FolderTable::tableName; this read runs outside any transaction.
// Sort comes back as number text, so a stored 7 fills the field with "7".
Outcome FolderEditing::load(int kind, qint64 id, Fields* fields)
{
    const QString table = FolderTable::tableName(kind);
    QSqlQuery q = m_db.exec(
        QStringLiteral("SELECT MC,MS,UpID,C1,C2,C3,C4,Sort FROM ") + table + QStringLiteral(" WHERE ID=?"), {id});
    if (!q.isActive())
        return Outcome::failed(m_db.lastError());
    if (!q.next())
        return missing();
    fields->mc = q.value(0).toString();
    fields->ms = q.value(1).toString();
    fields->upId = q.value(2).toLongLong();
    fields->c1 = q.value(3).toString();
    fields->c2 = q.value(4).toString();
    fields->c3 = q.value(5).toString();
    fields->c4 = q.value(6).toString();
    fields->sort = QString::number(q.value(7).toLongLong());
    return Outcome::done();
}

// Closes the transaction FolderLock::begin opened; with none open (a refusal before the lock) the
// outcome passes through untouched. A done outcome commits, and a failed commit becomes a failure
// with the database error. Any other outcome rolls back; a Failed one with an empty message takes
// the error read before the rollback, which is why callers pass Outcome::failed(QString()).
Outcome FolderEditing::finish(const Outcome& outcome)
{
    if (!m_db.inTransaction())
        return outcome;
    if (outcome.ok()) {
        if (!m_db.commit())
            return Outcome::failed(m_db.lastError());
        return outcome;
    }
    const QString error = m_db.lastError();
    m_db.rollback();
    if (outcome.kind == Outcome::Kind::Failed && outcome.message.isEmpty())
        return Outcome::failed(error);
    return outcome;
}

// Every line is prefixed with "[usercode]"; a false return makes callers fail and so roll back the
// change.
bool FolderEditing::log(const QString& text)
{
    return OperationLog::AddLog(m_db, m_user.usercode, QLatin1Char('[') + m_user.usercode + QLatin1Char(']') + text);
}

bool FolderEditing::logEdit(const QString& noun, const QString& oldName, const QString& newName, bool moved,
                            const QString& parentName)
{
    // A rename and a move each write their own line, so an edit doing both logs two; the generic
    // "修改…信息" line is written only when neither happened.
    const bool renamed = oldName != newName;
    if (renamed && !log(QStringLiteral("将%1[%2]重命名为[%3]。").arg(noun, oldName, newName)))
        return false;
    if (moved && !log(parentName.isEmpty() ? QStringLiteral("将%1[%2]移至最顶层。").arg(noun, newName)
                                           : QStringLiteral("将%1[%2]移至[%3]下。").arg(noun, newName, parentName)))
        return false;
    return renamed || moved || log(QStringLiteral("修改%1[%2]的信息。").arg(noun, newName));
}

// *exists is false whenever the count failed; the return value tells the caller which case it is.
bool FolderEditing::parentExists(int kind, qint64 parentId, bool* exists)
{
    bool ok = false;
    const QVariant n = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + FolderTable::tableName(kind) +
                                       QStringLiteral(" WHERE ID=?"),
                                   {parentId}, &ok);
    *exists = ok && n.toLongLong() > 0;
    return ok;
}

Outcome FolderEditing::savePersonal(qint64 saveId, const Fields& fields, qint64* newId)
{
    // Field checks come before the lock, so these refusals return directly without finish().
    if (fields.mc.trimmed().isEmpty())
        return Outcome::refused(QCoreApplication::translate("FolderEditing", "文件夹名称不能为空。"));
    // A personal folder always needs a parent: upId -1 (none chosen) and 0 are refused.
    if (fields.upId <= 0)
        return Outcome::refused(QCoreApplication::translate("FolderEditing", "上级文件夹不能为空。"));
    const QString sortError = checkSort(fields.sort);
    if (!sortError.isEmpty())
        return Outcome::refused(sortError);
    if (saveId != 0 && fields.upId == saveId)
        return Outcome::refused(QCoreApplication::translate("FolderEditing", "上级文件夹不能为本身。"));

    // The parent is checked inside the locked transaction, so it cannot be deleted between the
    // check and the write.
    if (!FolderLock::begin(m_db, 1))
        return Outcome::failed(m_db.lastError());
    bool exists = false;
    if (!parentExists(1, fields.upId, &exists))
        return finish(Outcome::failed(QString()));
    if (!exists)
        return finish(Outcome::refused(QCoreApplication::translate("FolderEditing", "上级文件夹不存在。")));

    // saveId 0 inserts; a negative id from insertReturningId is treated as failure.
    if (saveId == 0) {
        const qint64 id = m_db.insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(") + kColumns +
                                                     QStringLiteral(") VALUES(?,?,?,?,?,?,?,?)"),
                                                 columnValues(fields));
        if (id < 0 || !log(QStringLiteral("新建文件夹[%1]。").arg(fields.mc)))
            return finish(Outcome::failed(QString()));
        if (newId)
            *newId = id;
        return finish(Outcome::done());
    }

    // The whole personal tree is loaded so chain() can tell whether the new parent lies below the
    // folder.
    FolderTable tree;
    QString error;
    if (!tree.loadAll(m_db, 1, &error))
        return finish(Outcome::failed(error));
    const FolderRow* row = tree.row(saveId);
    if (!row)
        return finish(missing());
    // Below one of its own subfolders: the folder's children first go up to its former parent, so that the
    // chosen subfolder no longer lies below it.
    if (tree.chain(fields.upId).contains(saveId) &&
        !m_db.run(QStringLiteral("UPDATE T_Hx_Class SET UpID=? WHERE UpID=?"), {row->upId, saveId}))
        return finish(Outcome::failed(QString()));
    // Example: folder 5 under 1 moved below its child 9: the UPDATE above gives 5's children, 9
    // among them, UpID 1, then 5 gets UpID 9, leaving no cycle. before keeps the row's old name
    // and parent for logEdit.
    const FolderRow before = *row;
    const FolderRow* parent = tree.row(fields.upId);
    QVariantList values = columnValues(fields);
    values << saveId;
    if (!m_db.run(QStringLiteral("UPDATE T_Hx_Class SET ") + kAssignments + QStringLiteral(" WHERE ID=?"), values) ||
        !logEdit(QStringLiteral("文件夹"), before.mc, fields.mc, before.upId != fields.upId,
                 parent ? parent->mc : QString()))
        return finish(Outcome::failed(QString()));
    return finish(Outcome::done(QCoreApplication::translate("FolderEditing", "修改成功。"), Outcome::Icon::Plain));
}

Outcome FolderEditing::savePublic(qint64 saveId, const Fields& input, QString* zxfwqx, qint64* newId)
{
    *zxfwqx = m_user.zxfwqx;
    // The function right is checked before the lock; a refusal returns as is, with no transaction
    // open.
    const Outcome allowed =
        Rights::RequireFunctionRight(m_db, m_user.usercode, saveId == 0 ? kNewPublicRight : kEditPublicRight);
    if (!allowed.ok())
        return allowed;
    Fields fields = input;
    // Unlike personal folders, a public folder may sit at the top: any negative upId, such as -1
    // for none chosen, becomes 0.
    if (fields.upId < 0)
        fields.upId = 0;
    if (fields.mc.trimmed().isEmpty())
        return Outcome::refused(QCoreApplication::translate("FolderEditing", "公共文件夹名称不能为空。"));
    const QString sortError = checkSort(fields.sort);
    if (!sortError.isEmpty())
        return Outcome::refused(sortError);
    if (saveId != 0 && fields.upId == saveId)
        return Outcome::refused(QCoreApplication::translate("FolderEditing", "上级公共文件夹不能为本身。"));

    if (!FolderLock::begin(m_db, 2))
        return Outcome::failed(m_db.lastError());
    FolderTable tree;
    QString error;
    if (!tree.loadAll(m_db, 2, &error))
        return finish(Outcome::failed(error));
    const QList<qint64> parentChain = tree.chain(fields.upId);
    // A new parent lying below the folder would close a cycle; unlike savePersonal, the public
    // save refuses such a move rather than lifting the children.
    if (saveId != 0 && parentChain.contains(saveId))
        return finish(
            Outcome::refused(QCoreApplication::translate("FolderEditing", "不允许将上级公共文件夹移至子公共文件夹。")));
    const FolderRow* row = saveId != 0 ? tree.row(saveId) : nullptr;
    if (saveId != 0 && !row)
        return finish(missing());
    // A nonzero parent that has no chain in the loaded tree does not exist.
    if (fields.upId != 0 && parentChain.isEmpty())
        return finish(Outcome::refused(QCoreApplication::translate("FolderEditing", "上级公共文件夹不存在。")));
    const bool moved = row && row->upId != fields.upId;

    qint64 id = saveId;
    if (saveId == 0) {
        QVariantList values = columnValues(fields);
        values << m_user.usercode;
        id = m_db.insertReturningId(QStringLiteral("INSERT INTO T_Zx_Class(") + kColumns +
                                        QStringLiteral(",Creator) VALUES(?,?,?,?,?,?,?,?,?)"),
                                    values);
        if (id < 0 || !log(QStringLiteral("新建公共文件夹[%1]。").arg(fields.mc)))
            return finish(Outcome::failed(QString()));
    } else {
        const FolderRow* parent = tree.row(fields.upId);
        QVariantList values = columnValues(fields);
        values << saveId;
        if (!m_db.run(QStringLiteral("UPDATE T_Zx_Class SET ") + kAssignments + QStringLiteral(" WHERE ID=?"),
                      values) ||
            !logEdit(QStringLiteral("公共文件夹"), row->mc, fields.mc, moved, parent ? parent->mc : QString()))
            return finish(Outcome::failed(QString()));
    }

    if (saveId == 0 || moved) {
        // The user's string is read under the lock of the write, so that a membership save running meanwhile
        // loses nothing.
        QSqlQuery q =
            m_db.exec(QStringLiteral("SELECT ZxFwQX FROM T_User WHERE ZH=?") + m_db.forUpdate(), {m_user.usercode});
        if (!q.isActive())
            return finish(Outcome::failed(QString()));
        if (!q.next())
            return finish(
                Outcome::failed(QCoreApplication::translate("FolderEditing", "用户[%1]不存在。").arg(m_user.usercode)));
        const QString before = q.value(0).toString();
        q.finish();
        QString after;
        // AppendCreatedFolder receives the new id and the parent's chain as text, e.g. ",3,7".
        if (saveId == 0) {
            after = RightsStrings::AppendCreatedFolder(before, id, chainText(parentChain));
        } else {
            // The entry's root flag follows the new place: below a folder the user has an entry for, the folder
            // shows there ("0"); anywhere else it must show under the root ("1"), or it would vanish from his tree.
            after = withRootFlag(before, saveId,
                                 chainHasEntry(before, parentChain) ? QStringLiteral("0") : QStringLiteral("1"));
        }
        // The user row is written only when the string actually changed.
        if (after != before &&
            !m_db.run(QStringLiteral("UPDATE T_User SET ZxFwQX=? WHERE ZH=?"), {after, m_user.usercode}))
            return finish(Outcome::failed(QString()));
        // finish() runs before anything is handed out: zxfwqx and *newId report the new state only
        // if the commit succeeded.
        const Outcome done =
            finish(saveId == 0 ? Outcome::done()
                               : Outcome::done(QCoreApplication::translate("FolderEditing", "修改成功。"),
                                               Outcome::Icon::Plain));
        if (done.ok())
            *zxfwqx = after;
        if (done.ok() && newId && saveId == 0)
            *newId = id;
        return done;
    }
    // An edit without a move leaves the user's string alone.
    return finish(Outcome::done(QCoreApplication::translate("FolderEditing", "修改成功。"), Outcome::Icon::Plain));
}

// Checks in order inside the lock: the folder exists, has no subfolder, has no document; only then
// is it deleted and logged.
Outcome FolderEditing::deletePersonal(qint64 id)
{
    if (!FolderLock::begin(m_db, 1))
        return Outcome::failed(m_db.lastError());
    bool ok = false;
    // When the count comes out 0, ok tells a missing row from a failed query.
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class WHERE ID=?"), {id}, &ok).toLongLong() == 0)
        return finish(ok ? missing() : Outcome::failed(QString()));
    // ID<>? leaves out a row whose UpID is its own ID, so such a row does not count as its own
    // subfolder.
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class WHERE UpID=? AND ID<>?"), {id, id}, &ok)
            .toLongLong() > 0)
        return finish(Outcome::refused(QCoreApplication::translate(
            "FolderEditing", "当前文件夹下存在子文件夹。请先删除子文件夹后再删除此文件夹。")));
    // The comparison alone cannot tell a failed count from zero, so ok is checked right after it.
    if (!ok)
        return finish(Outcome::failed(QString()));
    // Documents of any state count: the recycle bin, versions and attachments.
    if (m_db.scalar(QStringLiteral("SELECT COUNT(ID) FROM T_FileInfo WHERE FileHXClass=?"), {id}, &ok).toLongLong() > 0)
        return finish(
            Outcome::refused(QCoreApplication::translate("FolderEditing", "该分类项存在业务文档，不允许删除。")));
    if (!ok)
        return finish(Outcome::failed(QString()));
    const QString name = m_db.scalar(QStringLiteral("SELECT MC FROM T_Hx_Class WHERE ID=?"), {id}, &ok).toString();
    if (!ok || !m_db.run(QStringLiteral("DELETE FROM T_Hx_Class WHERE ID=?"), {id}) ||
        !log(QStringLiteral("删除文件夹[%1]。").arg(name)))
        return finish(Outcome::failed(QString()));
    return finish(Outcome::done(QCoreApplication::translate("FolderEditing", "删除成功。"), Outcome::Icon::Plain));
}

Outcome FolderEditing::deletePublic(qint64 id)
{
    // Needs function right 7; checked before the lock, so a refusal opens no transaction.
    const Outcome allowed = Rights::RequireFunctionRight(m_db, m_user.usercode, kDeletePublicRight);
    if (!allowed.ok())
        return allowed;
    if (!FolderLock::begin(m_db, 2))
        return Outcome::failed(m_db.lastError());
    bool ok = false;
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_Zx_Class WHERE ID=?"), {id}, &ok).toLongLong() == 0)
        return finish(ok ? missing() : Outcome::failed(QString()));
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_Zx_Class WHERE UpID=? AND ID<>?"), {id, id}, &ok)
            .toLongLong() > 0)
        return finish(Outcome::refused(QCoreApplication::translate(
            "FolderEditing", "当前公共文件夹下存在子文件夹。请先删除子文件夹后再删除此公共文件夹。")));
    if (!ok)
        return finish(Outcome::failed(QString()));
    // Placements, and documents locked by the folder, would point at a folder that is gone.
    if (m_db.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM T_Zx_Class_File WHERE Zx_Class_ID=?)"
                                   " + (SELECT COUNT(*) FROM T_FileInfo WHERE IsKey=1 AND KeyPublicFolder=?)"),
                    {id, id}, &ok)
            .toLongLong() > 0)
        return finish(
            Outcome::refused(QCoreApplication::translate("FolderEditing", "该公共文件夹下存在共享文档，不允许删除。")));
    if (!ok)
        return finish(Outcome::failed(QString()));
    const QString name = m_db.scalar(QStringLiteral("SELECT MC FROM T_Zx_Class WHERE ID=?"), {id}, &ok).toString();
    if (!ok || !m_db.run(QStringLiteral("DELETE FROM T_Zx_Class WHERE ID=?"), {id}) ||
        !log(QStringLiteral("删除公共文件夹[%1]。").arg(name)))
        return finish(Outcome::failed(QString()));
    return finish(Outcome::done(QCoreApplication::translate("FolderEditing", "删除成功。"), Outcome::Icon::Plain));
}
