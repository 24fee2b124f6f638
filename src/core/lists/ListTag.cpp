/*
 * Reads and rewrites a list window's state, held as one text of key=value entries joined by "|*|",
 * and builds the navigation tree's tags from a common nine-key form. Every read or write splits
 * the whole text afresh. ModyTag only replaces entries, so a key missing from a form must first be
 * appended with setText.
 */
#include "lists/ListTag.h"

#include <QStringList>

namespace {

// The nine keys every tag carries, from Flag to Pages.
QString standardTag(const QString& flag, const QString& classId, const QString& isDel)
{
    // standardTag("1", "5", "0") gives
    // "Flag=1|*|ClassID=5|*|CurrentPage=1|*|IsDel=0|*|Creator=|*|FileType=|*|AddTime=|*|KeyWord=|*|Pages=",
    // with every other value empty.
    return QStringLiteral("Flag=") + flag + QStringLiteral("|*|ClassID=") + classId +
           QStringLiteral("|*|CurrentPage=1|*|IsDel=") + isDel +
           QStringLiteral("|*|Creator=|*|FileType=|*|AddTime=|*|KeyWord=|*|Pages=");
}

} // namespace

QString ListTag::ReadTag(const QString& key) const
{
    if (m_text.isEmpty())
        return QString();
    const QStringList entries = m_text.split(separator());
    for (const QString& entry : entries) {
        const QStringList pieces = entry.split(QLatin1Char('='));
        // Splitting at every "=" makes "KeyWord=a=b" read as "a"; an entry without "=" matches on
        // its whole text and reads as empty.
        if (pieces.first() == key)
            return pieces.size() > 1 ? pieces.at(1) : QString();
    }
    return QString();
}

QString ListTag::ReadTagText(const QString& key) const
{
    if (m_text.isEmpty())
        return QString();
    for (const QString& entry : m_text.split(separator())) {
        if (entry.section(QLatin1Char('='), 0, 0) == key)
            return entry.section(QLatin1Char('='), 1);
    }
    return QString();
}

void ListTag::ModyTag(const QString& key, const QString& value)
{
    if (m_text.isEmpty())
        return;
    // Cut where a separator would start once the entry is joined again: a value ending in "|*" would otherwise
    // take the next separator's "|" and split the next entry.
    QString stored = value;
    // Worked: "ab|*" + "|*|" is "ab|*|*|", whose first separator starts at 2, so "ab" is kept;
    // "a|*|b" keeps "a"; a value with neither keeps its full length.
    stored.truncate(static_cast<int>(QString(stored + separator()).indexOf(separator())));
    QStringList entries = m_text.split(separator());
    for (QString& entry : entries) {
        if (entry.section(QLatin1Char('='), 0, 0) == key) {
            entry = key + QLatin1Char('=') + stored;
            m_text = entries.join(separator());
            return;
        }
    }
}

ListTag ListTag::personalFolder(qint64 folderId)
{
    return ListTag(standardTag(QStringLiteral("1"), QString::number(folderId), QStringLiteral("0")));
}

qint64 ListTag::personalFolderId() const
{
    bool ok = false;
    const qint64 id = ReadTag(QStringLiteral("ClassID")).trimmed().toLongLong(&ok);
    // Only the personal-folder form passes: recycleBin fails on IsDel=1, reminders and sharedByMe
    // on their extra key, and the shared-with-me tags on their empty ClassID.
    if (!ok || id <= 0 || ReadTag(QStringLiteral("Flag")) != QLatin1String("1") ||
        ReadTag(QStringLiteral("IsDel")) != QLatin1String("0"))
        return 0;
    for (const QString& key : {QStringLiteral("MyTXWD"), QStringLiteral("IsGX")}) {
        if (!ReadTag(key).isEmpty())
            return 0;
    }
    return id;
}

ListTag ListTag::recycleBin(const QString& scope)
{
    return ListTag(standardTag(QStringLiteral("1"), scope, QStringLiteral("1")));
}

ListTag ListTag::reminders(const QString& scope)
{
    return ListTag(standardTag(QStringLiteral("1"), scope, QStringLiteral("0")) + QStringLiteral("|*|MyTXWD=1"));
}

ListTag ListTag::sharedByMe(const QString& scope)
{
    return ListTag(standardTag(QStringLiteral("1"), scope, QStringLiteral("0")) + QStringLiteral("|*|IsGX=1"));
}

ListTag ListTag::sharedWithMe()
{
    return ListTag(standardTag(QStringLiteral("1"), QString(), QStringLiteral("0")) + QStringLiteral("|*|IsGX=2"));
}

ListTag ListTag::sharedWithMeBy(const QString& usercode)
{
    return ListTag(standardTag(QStringLiteral("1"), QString(), QStringLiteral("0")) +
                   QStringLiteral("|*|IsGX=2|*|GXR=") + usercode);
}

ListTag ListTag::publicFolder(qint64 folderId)
{
    return ListTag(standardTag(QStringLiteral("2"), QString::number(folderId), QStringLiteral("0")));
}
