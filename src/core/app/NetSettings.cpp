/*
 * Builds the client's network settings from the environment, sys.ini and the built-in default,
 * taking the first non-empty cipher key among them.
 */
#include "app/NetSettings.h"

#include "app/Cipher.h"
#include "app/IniFile.h"
#include "app/ProfileDirs.h"

#include <QDir>
#include <QFileInfo>

NetSettings NetSettings::load()
{
    NetSettings s;
    const QString ini = ProfileDirs::iniPath();
    s.cipherKey = qEnvironmentVariable("PELMORA_CIPHER_KEY");
    if (s.cipherKey.isEmpty())
        s.cipherKey = GetFromINI(QStringLiteral("web"), QStringLiteral("key"), ini);
    if (s.cipherKey.isEmpty())
        s.cipherKey = DefaultCipherKey();
    const QString ca = GetFromINI(QStringLiteral("web"), QStringLiteral("cafile"), ini);
    // absoluteFilePath keeps an absolute path as it is and resolves a relative one against
    // sys.ini's folder.
    if (!ca.isEmpty())
        s.caFile = QDir(QFileInfo(ini).absolutePath()).absoluteFilePath(ca);
    return s;
}
