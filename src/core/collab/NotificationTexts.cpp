/*
 * Builds the notification texts by plain string concatenation: each opens with a bracketed
 * heading, names the sender as name(code), lists the document names between CR LF breaks and ends
 * with where to look. The reminder text keeps the file-name placeholder for its caller to fill in.
 */
#include "collab/NotificationTexts.h"

#include "data/TextRoutines.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

namespace NotificationTexts {

QString namesText(const QStringList& names)
{
    return names.join(kCrLf);
}

QString documentNameText(const QString& fileName, const QString& fileExtName)
{
    // The dot is always added, so an empty extension still ends the name with ".".
    return fileName + QLatin1Char('.') + fileExtName;
}

QString share(const QString& xm, const QString& usercode, const QString& names, SharePlace place)
{
    const QString where = place == SharePlace::MyFolder
                              ? QStringLiteral("请通过(我的文件夹\\\\我的共享\\\\别人共享给我)进行查看。")
                              : QStringLiteral("请通过(我的共享\\\\别人共享给我)进行查看。");
    // Two CR LF pairs after the names leave one empty line before the hint.
    return QStringLiteral("【共享提醒】") + kCrLf + xm + QLatin1Char('(') + usercode +
           QStringLiteral(")共享给你以下文档：") + kCrLf + names + kCrLf + kCrLf + where;
}

QString reminder(const QString& xm, const QString& usercode, const QDateTime& now)
{
    return QStringLiteral("【文档提醒】") + kCrLf + xm + QLatin1Char('(') + usercode + QStringLiteral(")于") +
           DateTimeText(now) + QStringLiteral("对文档：") + kCrLf + fileNamePlaceholder() + kCrLf +
           QStringLiteral("设置了提醒，内容为：<无>");
}

QString placement(const QString& xm, const QString& usercode, const QString& names)
{
    return QStringLiteral("【公共文件夹提醒】") + kCrLf + xm + QLatin1Char('(') + usercode +
           QStringLiteral(")通过公共文件夹共享给你以下文档：") + kCrLf + names + kCrLf + kCrLf +
           QStringLiteral("请通过(公共文件夹{公共文件夹名称})进行查看。");
}

QString fileNamePlaceholder()
{
    return QStringLiteral("{文件名}");
}

} // namespace NotificationTexts
