#include "WorkingPath.h"

#include <QDir>
#include <QFileInfo>

#include <climits>

namespace WorkingPath {

bool join(const QString& directory, const QString& name, QString* path, QString* error)
{
    auto refuse = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("the name \"%1\" cannot be used as a file name in %2: %3")
                         .arg(name, QDir::toNativeSeparators(directory), why);
        return false;
    };
    if (name.isEmpty())
        return refuse(QStringLiteral("it is empty"));
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return refuse(QStringLiteral("it names a directory"));
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return refuse(QStringLiteral("it holds a path separator"));
        if (c.unicode() < 32 || c.unicode() == 127)
            return refuse(QStringLiteral("it holds a control character"));
    }
    if (QFile::encodeName(name).size() > NAME_MAX)
        return refuse(QStringLiteral("it is longer than %1 bytes").arg(NAME_MAX));
    const QString base = QDir::cleanPath(QDir(directory).absolutePath());
    const QString joined = QDir::cleanPath(base + QLatin1Char('/') + name);
    // Belt and braces: whatever the checks above missed, the result must sit directly in the directory.
    if (QFileInfo(joined).absolutePath() != base)
        return refuse(QStringLiteral("it leaves the directory"));
    // A link planted in the directory would send the written bytes elsewhere.
    if (QFileInfo(joined).isSymLink())
        return refuse(QStringLiteral("a symbolic link of that name is in the way"));
    if (path)
        *path = joined;
    return true;
}

} // namespace WorkingPath
