#include "lists/ListQuery.h"

#include "data/Db.h"
#include "data/FolderTable.h"
#include "data/Rights.h"
#include "data/TextRoutines.h"
#include "lists/ListSearch.h"
#include "lists/ListTag.h"
#include "search/ContentQuery.h"
#include "search/SearchSchema.h"

#include <QSet>

namespace {

const QString kBrowseOthers = QStringLiteral("浏览别人文档");

// The ids of ClassID: one or more positive integers; false for anything else.
bool readFolderIds(const QString& text, QList<qint64>* ids)
{
    IdList list;
    if (!IdList::parse(text, &list) || list.isEmpty())
        return false;
    for (qint64 id : list.ids()) {
        if (id <= 0)
            return false;
        if (!ids->contains(id))
            ids->append(id);
    }
    return true;
}

bool readNumber(const QString& text, int* value)
{
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok;
}

// A stored like text as a bound "%...%" pattern. Unescaping first keeps a malformed value (a lone trailing
// backslash) from making the pattern invalid.
QVariant containsPattern(const QString& stored)
{
    return ContainsPattern(EscapeLikeText(ListQuery::UnescapeLikeText(stored)));
}

// The filters both windows share: IsDel, Creator, FileType, AddTime, KeyWord and Content. False when a value
// cannot be read, so that the list stays empty.
bool addFilters(Db& db, const ListTag& tag, ListCondition* c)
{
    int isDel = 0;
    if (!readNumber(tag.ReadTag(QStringLiteral("IsDel")), &isDel))
        return false;
    c->add(QStringLiteral("T_FileInfo.IsDel = ?"), {isDel});

    const QString creator = tag.ReadTagText(QStringLiteral("Creator"));
    if (!creator.isEmpty())
        c->add(QStringLiteral("T_FileInfo.Creator = ?"), {ListQuery::UnescapeLikeText(creator)});

    const QString like = QStringLiteral(" LIKE ? ESCAPE '\\'");
    const QString fileType = tag.ReadTagText(QStringLiteral("FileType"));
    if (!fileType.isEmpty())
        c->add(QStringLiteral("T_FileInfo.FileExtName") + like, {containsPattern(fileType)});

    const QString addTime = tag.ReadTag(QStringLiteral("AddTime"));
    if (!addTime.isEmpty()) {
        QDateTime from, to;
        if (!ListSearch::parseAddTimeRange(addTime, &from, &to))
            return false;
        c->add(QStringLiteral("(T_FileInfo.AddTime BETWEEN ? AND ?)"), {from, to});
    }

    const QString keyWord = tag.ReadTagText(QStringLiteral("KeyWord"));
    if (!keyWord.isEmpty())
        ContentQuery::nameClause(db, ListQuery::UnescapeLikeText(keyWord), c);

    // A content search on a database without the index finds nothing (the indexer creates the tables).
    const QString content = ListQuery::UnescapeLikeText(tag.ReadTagText(QStringLiteral("Content")));
    if (!content.trimmed().isEmpty() && !(SearchSchema::exists(db) && ContentQuery::contentClause(db, content, c)))
        return false;
    return true;
}

QString placedIn(const IdList& folders)
{
    return QStringLiteral("T_FileInfo.ID IN (SELECT FileID FROM T_Zx_Class_File WHERE Zx_Class_ID IN (") +
           folders.sql() + QStringLiteral("))");
}

bool myFolderCondition(Db& db, const ListTag& tag, const QString& me, ListCondition* out, QString* error)
{
    ListCondition c;
    if (!addFilters(db, tag, &c)) {
        *out = ListCondition::nothing();
        return true;
    }
    int flag = 0;
    const bool personal = readNumber(tag.ReadTag(QStringLiteral("Flag")), &flag) && flag == 1;
    int isGx = 0;
    readNumber(tag.ReadTag(QStringLiteral("IsGX")), &isGx);

    // Each listed folder with everything below it.
    const QString classId = tag.ReadTag(QStringLiteral("ClassID"));
    QList<qint64> folders;
    if (!classId.isEmpty()) {
        QList<qint64> listed;
        if (!readFolderIds(classId, &listed)) {
            *out = ListCondition::nothing();
            return true;
        }
        if (!personal)
            listed.clear();
        // One read of the folder table; the subtrees are walked in memory.
        FolderTable tree;
        QString treeError;
        if (!listed.isEmpty() && !tree.loadAll(db, 1, &treeError)) {
            if (error)
                *error = treeError;
            return false;
        }
        QSet<qint64> seen;
        for (qint64 id : listed) {
            for (qint64 f : QList<qint64>{id} + tree.descendants(id)) {
                if (!seen.contains(f)) {
                    seen.insert(f);
                    folders << f;
                }
            }
        }
    }
    const bool byFolder = personal && !folders.isEmpty();
    // Without a folder only the documents shared with me may be listed; anything else would list every user's.
    if (!byFolder && isGx != 2) {
        *out = ListCondition::nothing();
        return true;
    }
    if (byFolder)
        c.add(QStringLiteral("T_FileInfo.FileHXClass IN (") + IdList(folders).sql() + QLatin1Char(')'));
    if (isGx == 1)
        c.add(QStringLiteral("T_FileInfo.ID IN (SELECT FileID FROM T_FileShare)"));
    if (isGx == 2) {
        c.add(QStringLiteral("T_FileInfo.ID IN (SELECT FileID FROM T_FileShare WHERE UserCode = ?)"), {me});
        c.add(QStringLiteral("T_FileInfo.Creator <> ?"), {me});
        const QString sharer = tag.ReadTag(QStringLiteral("GXR"));
        if (!sharer.isEmpty())
            c.add(QStringLiteral("T_FileInfo.Creator = ?"), {sharer});
    }
    if (!tag.ReadTag(QStringLiteral("MyTXWD")).isEmpty())
        c.add(QStringLiteral("T_FileInfo.ID IN (SELECT FileID FROM T_MessageBox WHERE UserCode = ?)"), {me});
    c.add(QStringLiteral("T_FileInfo.UpID = 0"));
    *out = c;
    return true;
}

bool publicFolderCondition(Db& db, const ListTag& tag, const QString& me, const QString* visibleIds, ListCondition* out)
{
    ListCondition c;
    int flag = 0;
    QList<qint64> folders;
    // The public window lists one folder's placements; without a folder it lists nothing.
    if (!addFilters(db, tag, &c) || !readNumber(tag.ReadTag(QStringLiteral("Flag")), &flag) || flag != 2 ||
        !readFolderIds(tag.ReadTag(QStringLiteral("ClassID")), &folders)) {
        *out = ListCondition::nothing();
        return true;
    }
    // Where the user may not browse others' documents, only his own placed ones.
    QList<qint64> browse, own;
    for (qint64 id : folders)
        (Rights::HasFolderRight(db, id, kBrowseOthers, me, visibleIds) ? browse : own) << id;
    if (own.isEmpty()) {
        c.add(placedIn(IdList(browse)));
    } else if (browse.isEmpty()) {
        c.add(placedIn(IdList(own)));
        c.add(QStringLiteral("T_FileInfo.Creator = ?"), {me});
    } else {
        c.add(QLatin1Char('(') + placedIn(IdList(browse)) + QStringLiteral(" OR (") + placedIn(IdList(own)) +
                  QStringLiteral(" AND T_FileInfo.Creator = ?))"),
              {me});
    }
    c.add(QStringLiteral("T_FileInfo.UpID = 0"));
    *out = c;
    return true;
}

} // namespace

bool ListQuery::CreateStrWhereSQL(Db& db, Window window, const ListTag& tag, const QString& me, ListCondition* out,
                                  QString* error, const QString* publicVisibleIds)
{
    if (window == Window::PublicFolder)
        return publicFolderCondition(db, tag, me, publicVisibleIds, out);
    return myFolderCondition(db, tag, me, out, error);
}

QString ListQuery::UnescapeLikeText(const QString& escaped)
{
    QString out;
    out.reserve(escaped.size());
    for (int i = 0; i < escaped.size(); ++i) {
        if (escaped.at(i) == QLatin1Char('\\') && i + 1 < escaped.size())
            ++i;
        out += escaped.at(i);
    }
    return out;
}
