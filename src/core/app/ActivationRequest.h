#pragma once

#include "app/NetSettings.h"

#include <QString>

// The first sign-in after the conversion to per-user mode: the account's role has no password yet, so the client
// asks pelmora-server (POST <WebServer>/setup/activate, form fields account and password) to check the password
// against the stored hash and give it to the role. The password travels only over https or to this machine.
namespace ActivationRequest {

// The page's address for a typed web server (blanks dropped, "http://" when no scheme is named).
QString url(const QString& webServer);
// Whether a password may be posted there: https, or http to a loopback address.
bool allowed(const QString& url);
// Posts the account and the password (already reduced to letters and digits); true when the server answered "ok".
// False, without sending anything, when the address is not allowed.
bool post(const QString& webServer, const QString& account, const QString& password, const NetSettings& settings);

} // namespace ActivationRequest
