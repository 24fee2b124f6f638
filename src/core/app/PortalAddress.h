#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class IdList;

// The addresses of the organisation's web portal, built from the configured web server address (WebServer).
namespace PortalAddress {

// The portal's start address without sign-in: the web server address with any "/setup/server.asp" removed.
QString startAddress(const QString& webServer);
// The sign-in form's target: start address + "/login_process.asp".
QUrl loginUrl(const QString& webServer);
// The sign-in form's body (application/x-www-form-urlencoded, UTF-8): usercode, userpwd and weburl
// ("default.asp"). The credentials travel in a POST body, never in the address.
QByteArray loginBody(const QString& usercode, const QString& password);
// The header the client's own sign-in carries. Its embedded browser posts the form without a page, which browsers
// send as "Origin: null"; a page on another site can send that too, but cannot add a header of its own to a form.
constexpr const char* ClientSignInHeader = "X-Pelmora-SignIn";

// Whether an address is a document link: it contains "PelmoraFileID=".
bool isDocumentLink(const QString& address);
// The id list of a document link: everything after the first "PelmoraFileID" with every "=" removed, checked to
// be comma-separated integers. False (and *ids empty) when the address names no valid id list.
bool documentIds(const QString& address, IdList* ids);

} // namespace PortalAddress
