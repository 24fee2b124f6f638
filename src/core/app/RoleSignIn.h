#pragma once

#include "app/NetSettings.h"
#include "app/ServerConfig.h"
#include "data/CurrentUser.h"
#include "data/Outcome.h"

#include <functional>

class Db;

// Signing in as one's own PostgreSQL role (per-user mode, told by a page whose DataUser is "@pm_<site>"): the
// connection itself checks the password, as the role AccountRole::roleName(site, account) with the typed password
// reduced to letters and digits (the same password whose hash T_User.Pwd holds).
namespace RoleSignIn {

// Asks the server to give the account's role its password (first sign-in after the conversion); true on "ok".
using Activator = std::function<bool(const QString& account, const QString& password)>;

// Opens db as the account's role and reads its row (without Pwd). PostgreSQL's refusal of the password, or of a role
// that does not exist, is "密码错误！"; a role that may not log in (refused only after the right password) is the
// locked account's message. On the first refusal of the password the activator is asked once, and on its "ok" the
// connection is tried once more. Other connection failures are Failed with their description. *passwordAccepted
// tells whether the password proved right (locked account or not). db is closed after any refusal.
Outcome signIn(Db& db, const ServerConfig& config, const QString& typedAccount, const QString& typedPassword,
               CurrentUser* user, bool* passwordAccepted, const Activator& activate);

// The sign-in of the login window in either mode. Shared mode: the page's account opens db (a failure is Failed)
// and SignIn::checkAccount decides. Per-user mode: signIn(), activation posted to config.WebServer.
Outcome connectAndCheck(Db& db, const ServerConfig& config, const QString& typedAccount, const QString& typedPassword,
                        CurrentUser* user, bool* passwordAccepted, const NetSettings& settings);

} // namespace RoleSignIn
