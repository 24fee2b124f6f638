/*
 * Implements the text grammar of the UserQX and ZxFwQX rights strings as pure functions over
 * QString. Readers (ParseFolderRights, CheckFolderRights) and editors (ClearRootFlag,
 * RemoveFolderEntry) share rawEntries and parseEntry, so they agree on what an entry is and which
 * ones are malformed. Editors copy the raw text of every entry they leave alone, so malformed
 * entries survive an edit unchanged. AppendCreatedFolder and MemberEntry build new entries through
 * EntryText and pick the root flag by looking for an entry on the folder's ancestor chain.
 */
#include "data/RightsStrings.h"

#include <QCoreApplication>

namespace RightsStrings {

namespace {

// The six names in the order of the rights field's character positions; FolderRightIndex and
// FolderRightColumns both read this list, so reordering it changes which character each name
// tests.
const QStringList& rightNames()
{
    static const QStringList names{QStringLiteral("读取"),         QStringLiteral("写入"),
                                   QStringLiteral("浏览别人文档"), QStringLiteral("子文件夹继承"),
                                   QStringLiteral("成员管理"),     QStringLiteral("解锁锁定")};
    return names;
}

// Parses one entry; false for a malformed one.
bool parseEntry(const QString& text, FolderRightEntry* entry)
{
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() < 3)
        return false;
    bool ok = false;
    // Only the id must be an integer; flag and rights stay text, so " 7 , 1 ,101000" gives id 7,
    // flag "1", rights "101000", and fields past the third are ignored here.
    const qint64 id = fields.at(0).trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    entry->folderId = id;
    entry->rootFlag = fields.at(1).trimmed();
    entry->rights = fields.at(2).trimmed();
    return true;
}

// The raw entries; empty pieces (";;", a leading or trailing ";") carry nothing and are dropped.
QStringList rawEntries(const QString& zxfwqx)
{
    // Example: "3,1,111111;;5,0,101000;" yields exactly two raw entries.
    return zxfwqx.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// Turns a chain such as ",2,5," into [2, 5]; pieces that are not integers are dropped, so chain
// tests see only numeric ids.
QList<qint64> chainIds(const QString& ancestorChain)
{
    QList<qint64> ids;
    for (const QString& part : ancestorChain.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

} // namespace

bool FolderRightEntry::has(int index) const
{
    // Example: rights "10" gives has(0) true, has(1) false and has(2) false through the size test;
    // an index of -1 from FolderRightIndex also gives false.
    return index >= 0 && index < 6 && index < rights.size() && rights.at(index) == QLatin1Char('1');
}

QString FolderRightColumns()
{
    return QStringLiteral("根,") + rightNames().join(QLatin1Char(','));
}

QStringList FolderRightCaptions()
{
    // QT_TRANSLATE_NOOP only marks the texts for extraction; the lookup runs in the loop on each
    // call, so captions follow the translator installed at that moment.
    static const char* const captions[] = {
        QT_TRANSLATE_NOOP("RightsStrings", "根"),           QT_TRANSLATE_NOOP("RightsStrings", "读取"),
        QT_TRANSLATE_NOOP("RightsStrings", "写入"),         QT_TRANSLATE_NOOP("RightsStrings", "浏览别人文档"),
        QT_TRANSLATE_NOOP("RightsStrings", "子文件夹继承"), QT_TRANSLATE_NOOP("RightsStrings", "成员管理"),
        QT_TRANSLATE_NOOP("RightsStrings", "解锁锁定")};
    QStringList list;
    for (const char* caption : captions)
        list << QCoreApplication::translate("RightsStrings", caption);
    return list;
}

int FolderRightIndex(const QString& name)
{
    return rightNames().indexOf(name);
}

bool HasRightId(const QString& userqx, int rightId)
{
    // The surrounding commas keep id 2 from matching inside ",12,"; an id at either end needs its
    // comma in the string itself, so in "2,12" neither id is found.
    return userqx.contains(QLatin1Char(',') + QString::number(rightId) + QLatin1Char(','));
}

QList<FolderRightEntry> ParseFolderRights(const QString& zxfwqx)
{
    QList<FolderRightEntry> entries;
    // Malformed entries are dropped silently; the rest keep string order.
    for (const QString& raw : rawEntries(zxfwqx)) {
        FolderRightEntry e;
        if (parseEntry(raw, &e))
            entries << e;
    }
    return entries;
}

QString CheckFolderRights(const QString& zxfwqx)
{
    for (const QString& raw : rawEntries(zxfwqx)) {
        FolderRightEntry e;
        // Stops at the first malformed entry and quotes its raw text.
        if (!parseEntry(raw, &e))
            return QCoreApplication::translate("RightsStrings", "公共文件夹权限项“%1”格式不正确。").arg(raw);
    }
    return QString();
}

QString EntryText(qint64 folderId, const QString& rootFlag, const QString& rights)
{
    return QString::number(folderId) + QLatin1Char(',') + rootFlag + QLatin1Char(',') + rights;
}

QString AppendCreatedFolder(const QString& zxfwqx, qint64 newId, const QString& ancestorChain)
{
    const QList<qint64> chain = chainIds(ancestorChain);
    bool below = false;
    // Any entry on the chain counts, whatever its flag. Example: string "3,1,111111", chain
    // ",3,7,", newId 9 gives "3,1,111111;9,0,111111".
    for (const FolderRightEntry& e : ParseFolderRights(zxfwqx)) {
        if (chain.contains(e.folderId)) {
            below = true;
            break;
        }
    }
    const QString entry = EntryText(newId, below ? QStringLiteral("0") : QStringLiteral("1"), QStringLiteral("111111"));
    // An empty string gets the entry with no leading ";"; otherwise the original text, empty
    // pieces included, is kept as it was.
    return zxfwqx.isEmpty() ? entry : zxfwqx + QLatin1Char(';') + entry;
}

QString ClearRootFlag(const QString& zxfwqx, qint64 folderId)
{
    QStringList out;
    for (const QString& raw : rawEntries(zxfwqx)) {
        FolderRightEntry e;
        if (parseEntry(raw, &e) && e.folderId == folderId && e.isRoot()) {
            // Only the flag field changes; anything after the rights field stays as it was.
            QStringList fields = raw.split(QLatin1Char(','));
            // fields[1] exists because parseEntry already required three fields; the raw fields
            // are not trimmed, so spacing elsewhere is kept.
            fields[1] = QStringLiteral("0");
            out << fields.join(QLatin1Char(','));
        } else {
            out << raw;
        }
    }
    // Rejoining the non-empty pieces drops empty ones such as ";;" or a leading ";".
    return out.join(QLatin1Char(';'));
}

QString RemoveFolderEntry(const QString& zxfwqx, qint64 folderId)
{
    QStringList out;
    for (const QString& raw : rawEntries(zxfwqx)) {
        FolderRightEntry e;
        // Matched after parsing, so " 05,1,111111" is removed for id 5; entries that do not parse
        // are kept.
        if (parseEntry(raw, &e) && e.folderId == folderId)
            continue;
        out << raw;
    }
    return out.join(QLatin1Char(';'));
}

QString MemberEntry(qint64 folderId, const QString& ancestorChain, const QString& memberZxfwqx,
                    const MemberTicks& ticks)
{
    const QList<qint64> chain = chainIds(ancestorChain);
    bool below = false;
    for (const FolderRightEntry& e : ParseFolderRights(memberZxfwqx)) {
        // Only root entries of other folders on the chain count, since the folder's own entries
        // are removed before this one is added.
        if (e.isRoot() && e.folderId != folderId && chain.contains(e.folderId)) {
            below = true;
            break;
        }
    }
    auto bit = [](bool b) { return b ? QLatin1Char('1') : QLatin1Char('0'); };
    QString rights;
    // Write implies read: ticks for write and unlock alone give "110001".
    rights += bit(ticks.read || ticks.write);
    rights += bit(ticks.write);
    rights += bit(ticks.browse);
    rights += bit(ticks.inherit);
    rights += bit(ticks.manage);
    rights += bit(ticks.unlock);
    return EntryText(folderId, below ? QStringLiteral("0") : QStringLiteral("1"), rights);
}

} // namespace RightsStrings
