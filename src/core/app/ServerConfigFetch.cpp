/*
 * Fetches the enciphered settings page from the web server, deciphers it with the configured key
 * and splits it into nine fields. The request's failure text is passed out unchanged, and a page
 * that does not split into nine fields becomes Invalid.
 */
#include "app/ServerConfigFetch.h"

#include "app/Cipher.h"
#include "app/HttpGet.h"

QString ServerConfigUrl(const QString& webServer)
{
    return webServer + QStringLiteral("/setup/server.asp");
}

bool SplitServerFields(const QString& plainText, QStringList* fields)
{
    // With empty parts kept, "a$$$$$$b" yields three parts, the middle one empty.
    const QStringList parts = plainText.split(QStringLiteral("$$$"), Qt::KeepEmptyParts);
    if (parts.size() != 9)
        return false;
    if (fields)
        *fields = parts;
    return true;
}

FetchStatus FetchServerConfig(const QString& webServer, const NetSettings& settings, QStringList* fields,
                              QString* error)
{
    QString failure;
    // Blanks typed around the address would otherwise sit between it and the page's path.
    const QString page = HttpGetText(ServerConfigUrl(webServer.trimmed()), &failure, settings);
    // Written even on success, when it is empty.
    if (error)
        *error = failure;
    if (!failure.isEmpty())
        return FetchStatus::Failed;
    return SplitServerFields(DecryptText(settings.cipherKey, page), fields) ? FetchStatus::Ok : FetchStatus::Invalid;
}
