/*
 * Builds the portal's sign-in address and form body from the configured web server address, and
 * recognises document links and reads their id lists. startAddress strips the settings page's
 * path, loginUrl builds on it, and documentIds reads ids from the percent-decoded address after
 * the link mark.
 */
#include "app/PortalAddress.h"

#include "app/FormFields.h"
#include "app/HttpGet.h"
#include "data/Db.h"

namespace PortalAddress {

namespace {
const QString kLinkMark = QStringLiteral("PelmoraFileID");
}

QString startAddress(const QString& webServer)
{
    QString address = webServer.trimmed();
    address.remove(QStringLiteral("/setup/server.asp"), Qt::CaseInsensitive);
    return address;
}

QUrl loginUrl(const QString& webServer)
{
    QString base = WithHttpScheme(startAddress(webServer));
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/login_process.asp"));
}

QByteArray loginBody(const QString& usercode, const QString& password)
{
    return FormFields::encode({{QStringLiteral("usercode"), usercode},
                               {QStringLiteral("userpwd"), password},
                               {QStringLiteral("weburl"), QStringLiteral("default.asp")}});
}

bool isDocumentLink(const QString& address)
{
    return address.contains(kLinkMark + QLatin1Char('='));
}

bool documentIds(const QString& address, IdList* ids)
{
    *ids = IdList();
    // Browsers may send the comma escaped; the ids are read from the decoded address.
    const QString decoded = QUrl::fromPercentEncoding(address.toUtf8());
    const qsizetype at = decoded.indexOf(kLinkMark);
    if (at < 0)
        return false;
    // Example: "x?mark=12%2C34" decodes to "x?mark=12,34"; the text after the mark is "=12,34",
    // and dropping every "=" leaves "12,34" for IdList::parse.
    QString text = decoded.mid(at + kLinkMark.size());
    text.remove(QLatin1Char('='));
    IdList parsed;
    if (!IdList::parse(text, &parsed) || parsed.isEmpty())
        return false;
    *ids = parsed;
    return true;
}

} // namespace PortalAddress
