#include "data/FolderTrees.h"

#include "data/CurrentUser.h"
#include "data/Db.h"
#include "data/FolderTable.h"
#include "data/Rights.h"
#include "data/TextRoutines.h"

#include <QCoreApplication>
#include <QSet>
#include <QSqlQuery>
#include <functional>

namespace FolderTrees {

namespace {

const QString kChild = QStringLiteral("Child");
const QString kUserKey = QStringLiteral("U_Child");

TreeNode makeNode(const QString& key, const QString& text, int image, int selectedImage)
{
    TreeNode n;
    n.key = key;
    n.text = text;
    n.image = image;
    n.selectedImage = selectedImage;
    return n;
}

QString folderKey(qint64 id)
{
    return QString::number(id) + kChild;
}

QList<qint64> parseIds(const QString& list)
{
    IdList ids;
    if (!IdList::parse(list, &ids))
        return {};
    return ids.ids();
}

// Builds the folder subtree below parent into node. shown limits the folders of a public tree; placed holds
// every folder already in the tree, so that no key is added twice even when UpID loops.
void addFolderChildren(const FolderTable& table, qint64 parent, const QSet<qint64>* shown, QSet<qint64>* placed,
                       TreeNode* node)
{
    for (qint64 id : table.children(parent, true)) {
        if ((shown && !shown->contains(id)) || placed->contains(id))
            continue;
        placed->insert(id);
        TreeNode child = makeNode(folderKey(id), table.row(id)->mc, 9, 10);
        addFolderChildren(table, id, shown, placed, &child);
        node->children << std::move(child);
    }
}

// The folders shown below a top-level folder (without it), for finding top-level folders that lie below others.
QSet<qint64> shownBelow(const FolderTable& table, qint64 top, const QSet<qint64>* shown)
{
    QSet<qint64> result;
    QList<qint64> pending{top};
    while (!pending.isEmpty()) {
        const qint64 id = pending.takeLast();
        for (qint64 c : table.children(id)) {
            if ((shown && !shown->contains(c)) || result.contains(c) || c == top)
                continue;
            result.insert(c);
            pending << c;
        }
    }
    return result;
}

// Adds the top-level folders (tops, already in display order) and their subtrees under root. A top-level folder
// that is also shown below another top-level folder stays only there; a pair that lies below each other (a loop
// in UpID) keeps the first.
void addFolderTops(const FolderTable& table, const QList<qint64>& tops, const QSet<qint64>* shown, TreeNode* root)
{
    QList<QSet<qint64>> below;
    for (qint64 id : tops)
        below << shownBelow(table, id, shown);
    QSet<qint64> placed;
    for (int i = 0; i < tops.size(); ++i) {
        const qint64 id = tops.at(i);
        bool nested = false;
        for (int j = 0; j < tops.size() && !nested; ++j) {
            if (j != i && below.at(j).contains(id) && (!below.at(i).contains(tops.at(j)) || j < i))
                nested = true;
        }
        if (nested || placed.contains(id))
            continue;
        placed.insert(id);
        TreeNode node = makeNode(folderKey(id), table.row(id)->mc, 9, 9);
        addFolderChildren(table, id, shown, &placed, &node);
        root->children << std::move(node);
    }
}

// The existing rows among ids, larger Sort first, ties in id order, each once.
QList<qint64> topsInOrder(const FolderTable& table, const QList<qint64>& ids)
{
    const QSet<qint64> wanted(ids.begin(), ids.end());
    QList<qint64> tops;
    for (qint64 id : table.ids()) {
        if (wanted.contains(id))
            tops << id;
    }
    std::stable_sort(tops.begin(), tops.end(),
                     [&table](qint64 a, qint64 b) { return table.row(a)->sort > table.row(b)->sort; });
    return tops;
}

bool addSpecialNodes(Db& db, const CurrentUser& user, TreeNode* root, QString* error)
{
    TreeNode shares = makeNode(QStringLiteral("MYGX"), QCoreApplication::translate("FolderTrees", "我的共享"), 12, 12);
    shares.children << makeNode(QStringLiteral("WGXGBR"), QCoreApplication::translate("FolderTrees", "我共享给别人"), 6,
                                6);
    TreeNode sharedWithMe =
        makeNode(QStringLiteral("BRGXGW"), QCoreApplication::translate("FolderTrees", "别人共享给我"), 8, 8);
    QSqlQuery q = db.exec(QStringLiteral("SELECT ZH, XM FROM T_User WHERE ZH <> ? AND ZH IN (SELECT Creator FROM "
                                         "T_FileInfo WHERE ID IN (SELECT FileID FROM T_FileShare WHERE UserCode = ?))"
                                         " ORDER BY ID"),
                          {user.usercode, user.usercode});
    if (!q.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    while (q.next()) {
        const QString zh = q.value(0).toString();
        sharedWithMe.children << makeNode(QStringLiteral("USERCODE:") + zh,
                                          q.value(1).toString() + QLatin1Char('_') + zh, 8, 8);
    }
    shares.children << std::move(sharedWithMe);
    root->children << std::move(shares);
    root->children << makeNode(QStringLiteral("MYTXWD"), QCoreApplication::translate("FolderTrees", "我的提醒文档"), 11,
                               11);
    root->children << makeNode(QStringLiteral("HSZ"), QCoreApplication::translate("FolderTrees", "回收站"), 1, 1);
    return true;
}

} // namespace

QString DescendantIds(Db& db, qint64 id, int kind)
{
    FolderTable table;
    if (!table.loadAll(db, kind))
        return QString();
    QStringList parts;
    for (qint64 d : table.descendants(id))
        parts << QString::number(d);
    return parts.join(QLatin1Char(','));
}

QString AncestorChain(Db& db, qint64 id, int kind)
{
    FolderTable table;
    if (!table.loadAncestors(db, kind, id))
        return QString();
    QString chain;
    for (qint64 a : table.chain(id))
        chain += QLatin1Char(',') + QString::number(a);
    return chain;
}

QString FolderPath(Db& db, qint64 id, int kind)
{
    FolderTable table;
    if (!table.loadAncestors(db, kind, id))
        return QString();
    QString path;
    for (qint64 a : table.chain(id))
        path += QStringLiteral("\\\\") + table.row(a)->mc;
    return path;
}

QString FolderName(Db& db, qint64 id, int kind)
{
    const QString table = FolderTable::tableName(kind);
    if (table.isEmpty())
        return QString();
    return db.scalar(QStringLiteral("SELECT MC FROM ") + table + QStringLiteral(" WHERE ID = ?"), {id}).toString();
}

QString IntersectIds(const QString& list, const QString& candidates)
{
    const QString haystack = QLatin1Char(',') + list + QLatin1Char(',');
    QStringList kept;
    for (const QString& c : candidates.split(QLatin1Char(','))) {
        if (!c.isEmpty() && haystack.contains(QLatin1Char(',') + c + QLatin1Char(',')))
            kept << c;
    }
    return kept.join(QLatin1Char(','));
}

bool LoadFolderTree(Db& db, int kind, const CurrentUser& user, bool specialNodes, TreeNode* root, PublicLists* lists,
                    QString* error)
{
    *root = TreeNode();
    root->key = QStringLiteral("Root");
    root->expanded = true;
    FolderTable table;
    if (kind == 1) {
        root->text = QCoreApplication::translate("FolderTrees", "我的文件夹");
        root->image = root->selectedImage = 9;
        // HxFwQX names the root folder; anything that is not an id list names none.
        const QList<qint64> ids = parseIds(user.hxfwqx);
        if (!ids.isEmpty()) {
            if (!table.loadAll(db, 1, error))
                return false;
            addFolderTops(table, topsInOrder(table, ids), nullptr, root);
        }
        if (specialNodes && !addSpecialNodes(db, user, root, error))
            return false;
        return true;
    }
    if (kind == 2) {
        root->text = QCoreApplication::translate("FolderTrees", "公共文件夹");
        root->image = root->selectedImage = 5;
        QString zxfwqx;
        QSqlQuery q = db.exec(QStringLiteral("SELECT ZxFwQX FROM T_User WHERE ZH = ?"), {user.usercode});
        if (!q.isActive()) {
            if (error)
                *error = db.lastError();
            return false;
        }
        if (q.next())
            zxfwqx = q.value(0).toString();
        q.finish();
        if (!table.loadAll(db, 2, error))
            return false;
        const PublicLists computed = Rights::ExpandFolderRights(zxfwqx, table);
        if (lists)
            *lists = computed;
        const QList<qint64> visible = parseIds(computed.visibleIds);
        const QSet<qint64> shown(visible.begin(), visible.end());
        addFolderTops(table, topsInOrder(table, parseIds(computed.rootIds)), &shown, root);
        return true;
    }
    if (error)
        *error = QStringLiteral("unknown folder tree kind %1").arg(kind);
    return false;
}

bool LoadDeptCheckTree(Db& db, const QString& tickedList, const QString& table, TreeNode* root, QString* error)
{
    *root = makeNode(QStringLiteral("Root"), QCoreApplication::translate("FolderTrees", "部门列表"), 1, 1);
    root->expanded = true;
    int kind = 0;
    for (int k = 1; k <= 3; ++k) {
        if (table.compare(FolderTable::tableName(k), Qt::CaseInsensitive) == 0)
            kind = k;
    }
    if (kind == 0) {
        if (error)
            *error = QStringLiteral("unknown tree table %1").arg(table);
        return false;
    }
    FolderTable rows;
    if (!rows.loadAll(db, kind, error))
        return false;
    QSet<qint64> placed;
    std::function<void(qint64, TreeNode*)> add = [&](qint64 parent, TreeNode* node) {
        for (qint64 id : rows.children(parent)) {
            if (placed.contains(id))
                continue;
            placed.insert(id);
            TreeNode child = makeNode(folderKey(id), rows.row(id)->mc, 1, 1);
            child.expanded = true;
            child.checked = tickedList.contains(QLatin1Char(',') + QString::number(id) + QLatin1Char(','));
            add(id, &child);
            node->children << std::move(child);
        }
    };
    add(0, root);
    return true;
}

bool LoadMemberTree(Db& db, TreeNode* root, QString* error)
{
    *root = makeNode(QStringLiteral("Root"), QCoreApplication::translate("FolderTrees", "组织架构"), 1, 1);
    root->expanded = true;
    FolderTable depts;
    if (!depts.loadAll(db, 3, error))
        return false;
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID, ZH, XM, Dept_ID, JsBM, IsUse FROM T_User ORDER BY px DESC, ID"));
    if (!q.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    struct Member
    {
        qint64 id;
        QString text;
        bool left;
    };
    // The users of each department in display order: main department (not the account system) or listed in
    // JsBM as ",id,".
    QHash<qint64, QList<Member>> members;
    while (q.next()) {
        const Member m{q.value(0).toLongLong(),
                       q.value(2).toString() + QLatin1Char('(') + q.value(1).toString() + QLatin1Char(')'),
                       q.value(5).toInt() != 0};
        QSet<qint64> in;
        if (q.value(1).toString().compare(QLatin1String("system"), Qt::CaseInsensitive) != 0 && !q.value(3).isNull())
            in.insert(q.value(3).toLongLong());
        const QStringList parts = q.value(4).toString().split(QLatin1Char(','));
        // Only items with a comma on both sides count.
        for (int i = 1; i + 1 < parts.size(); ++i) {
            bool ok = false;
            const qint64 dept = parts.at(i).trimmed().toLongLong(&ok);
            if (ok && parts.at(i) == QString::number(dept))
                in.insert(dept);
        }
        for (qint64 dept : std::as_const(in))
            members[dept] << m;
    }
    QSet<qint64> placed;
    std::function<void(qint64, TreeNode*)> add = [&](qint64 parent, TreeNode* node) {
        for (qint64 id : depts.children(parent, true)) {
            if (placed.contains(id))
                continue;
            placed.insert(id);
            TreeNode dept = makeNode(folderKey(id), depts.row(id)->mc, 1, 1);
            dept.expanded = true;
            for (const Member& m : members.value(id)) {
                const int picture = m.left ? 3 : 2;
                TreeNode user = makeNode(kUserKey + QString::number(m.id) + QLatin1Char(',') + NewGuidText(), m.text,
                                         picture, picture);
                user.expanded = true;
                dept.children << std::move(user);
            }
            add(id, &dept);
            node->children << std::move(dept);
        }
    };
    add(0, root);
    return true;
}

qint64 MemberKeyUserId(const QString& key)
{
    if (!key.startsWith(kUserKey))
        return 0;
    const QString rest = key.mid(kUserKey.size());
    return rest.left(rest.indexOf(QLatin1Char(','))).toLongLong();
}

qint64 NodeKeyId(const QString& key)
{
    if (!key.endsWith(kChild) || key.startsWith(kUserKey))
        return 0;
    return key.left(key.size() - kChild.size()).toLongLong();
}

} // namespace FolderTrees
