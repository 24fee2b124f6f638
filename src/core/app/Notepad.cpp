/*
 * Locates the notepad file in the profile directory and creates it with its heading when it is
 * missing.
 */
#include "app/Notepad.h"

#include "app/ProfileDirs.h"

#include <QDir>
#include <QFile>

namespace Notepad {

QString path()
{
    return QDir(ProfileDirs::profileDir()).filePath(QStringLiteral("jsb.txt"));
}

bool ensureFile(const QString& path, QString* error)
{
    if (QFileInfo::exists(path))
        return true;
    QFile file(path);
    // NewOnly: a file made meanwhile by another client of the same profile is not overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // The open failed because the file exists by now, which counts as success.
        if (QFileInfo::exists(path))
            return true;
        if (error)
            *error = file.errorString();
        return false;
    }
    const QString text =
        QStringLiteral("记事本(临时记录一些重要信息)\r\n") + QString(34, QLatin1Char('=')) + QStringLiteral("\r\n");
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        // A partly written file is removed, since the existence check would otherwise accept it on
        // the next call.
        file.remove();
        return false;
    }
    return true;
}

} // namespace Notepad
