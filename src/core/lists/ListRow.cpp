/*
 * Formats a document row's columns and tooltip, and derives its status and colour from its share,
 * placement and lock data.
 */
#include "lists/ListRow.h"

#include "data/TextRoutines.h"

#include <QCoreApplication>

QString ListRow::versionText() const
{
    // FileVers 3 with a chain of 4 rows shows "3(4)".
    return QString::number(fileVers) + QLatin1Char('(') + QString::number(versionCount) + QLatin1Char(')');
}

QString ListRow::sizeText() const
{
    return SizeText(fileSize);
}

QString ListRow::addTimeText() const
{
    return DateTimeText(addTime);
}

QString ListRow::updateTimeText() const
{
    return DateTimeText(updateTime);
}

QString ListRow::toolTip() const
{
    switch (status) {
    case Status::Shared:
        return QCoreApplication::translate("ListRow", "共享文档(%1)").arg(displayName());
    case Status::Public:
        return QCoreApplication::translate("ListRow", "公共文档(%1)").arg(displayName());
    case Status::Locked:
        return QCoreApplication::translate("ListRow", "已锁定(%1)").arg(displayName());
    case Status::Plain:
        break;
    }
    // A Plain row gets the bare display name.
    return displayName();
}

int ListRow::statusRgb(Status status)
{
    switch (status) {
    case Status::Shared:
        return 0x0000FF;
    case Status::Public:
        return 0x00C000;
    case Status::Locked:
        return 0xFF0000;
    case Status::Plain:
        break;
    }
    return -1;
}

ListRow::Status ListRow::statusFor(int shareCount, int publicCount, bool isKey, bool lockOnly)
{
    // The lock is checked first, so it wins even where only locks are coloured; public beats
    // shared: statusFor(2, 1, false) gives Public, and with lockOnly it gives Plain.
    if (isKey)
        return Status::Locked;
    if (lockOnly)
        return Status::Plain;
    if (publicCount > 0)
        return Status::Public;
    if (shareCount > 0)
        return Status::Shared;
    return Status::Plain;
}
