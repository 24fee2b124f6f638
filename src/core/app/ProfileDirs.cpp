/*
 * Works out the client's profile directory and the fixed working subdirectories beneath it, and
 * creates the working ones. profileDir tries an environment override, then a portable install
 * beside the executable, then the per-user data location; each sub-path is joined onto it and
 * normalised. iniPath makes the same first two choices but otherwise falls back to the per-user
 * config location.
 */
#include "app/ProfileDirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// Portable only when the executable's directory is known, holds sys.ini and is writable; all three
// must hold.
bool portableInstall()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    return !appDir.isEmpty() && QFileInfo::exists(appDir + QStringLiteral("/sys.ini")) &&
           QFileInfo(appDir).isWritable();
}

QString sub(const QString& relative)
{
    // cleanPath collapses doubled or trailing separators, so a profile directory ending in "/"
    // still yields ".../temp/write".
    return QDir::cleanPath(ProfileDirs::profileDir() + QLatin1Char('/') + relative);
}
} // namespace

namespace ProfileDirs {

QString profileDir()
{
    const QString home = qEnvironmentVariable("PELMORA_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    if (portableInstall())
        return QCoreApplication::applicationDirPath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/pelmora");
}

QString iniPath()
{
    if (!qEnvironmentVariable("PELMORA_HOME").isEmpty() || portableInstall())
        return profileDir() + QStringLiteral("/sys.ini");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/pelmora/sys.ini");
}

QString tempWrite()
{
    return sub(QStringLiteral("temp/write"));
}
QString tempRead()
{
    return sub(QStringLiteral("temp/read"));
}
QString tempSave()
{
    return sub(QStringLiteral("temp/save"));
}
QString tempList()
{
    return sub(QStringLiteral("temp/list"));
}
QString tempScann()
{
    return sub(QStringLiteral("temp/scann"));
}
QString download()
{
    return sub(QStringLiteral("download"));
}
QString previewCache()
{
    return sub(QStringLiteral("cache/preview"));
}
QString tempPreview()
{
    return sub(QStringLiteral("temp/preview"));
}

bool ensureWorkingDirs()
{
    bool ok = true;
    // mkpath runs before "&& ok", so every directory is still attempted after one fails. The two
    // preview directories are not in this list.
    for (const QString& d : {tempWrite(), tempRead(), tempSave(), tempList(), tempScann(), download()})
        ok = QDir().mkpath(d) && ok;
    return ok;
}

} // namespace ProfileDirs
