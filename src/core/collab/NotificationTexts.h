#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The texts handed to the compose window by the share, reminder and placement entry points. Lines are separated
// by CR LF; names are the chosen documents' names, one per line.
namespace NotificationTexts {

// Where the share notification tells the recipient to look.
enum class SharePlace { MyFolder, DetailPanel };

// A name list as the dialogs and the notifications show it: one name a line, CR LF between them. A comma is part
// of a name, never a separator, whichever window the names come from.
QString namesText(const QStringList& names);
// A document window's one name: FileName + "." + FileExtName.
QString documentNameText(const QString& fileName, const QString& fileExtName);

QString share(const QString& xm, const QString& usercode, const QString& names, SharePlace place);
// "{文件名}" stays in the text; the reminder window replaces it per document.
QString reminder(const QString& xm, const QString& usercode, const QDateTime& now);
// "{公共文件夹名称}" is never replaced; placement sends no notification.
QString placement(const QString& xm, const QString& usercode, const QString& names);

// The placeholder of the reminder text.
QString fileNamePlaceholder();

} // namespace NotificationTexts
