/*
 * Derives a message row's display texts: the module label, the summary without CR LF pairs, and
 * the popup text cut from that summary.
 */
#include "collab/MessageRow.h"

#include <QCoreApplication>

namespace {
constexpr int kPopupLength = 90;
}

QString MessageRow::moduleName() const
{
    return appId == QLatin1String("0") ? QCoreApplication::translate("MessageRow", "文档管理") : appId;
}

QString MessageRow::summary() const
{
    QString text = info;
    return text.remove(QStringLiteral("\r\n"));
}

QString MessageRow::popupText() const
{
    QString text = summary();
    if (text.size() <= kPopupLength)
        return text;
    // Never cut a character in two.
    return text.left(text.at(kPopupLength - 1).isHighSurrogate() ? kPopupLength - 1 : kPopupLength);
}
