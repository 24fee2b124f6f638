/*
 * Signs a user in, either as their own database role or through a shared connection. signIn
 * derives the role from the page's site and the typed account, and opens the database with it and
 * the cleaned password. On a password refusal it asks the activator once and retries; once
 * connected, it reads the account row and refuses missing or locked accounts. connectAndCheck
 * takes that path for per-user configs, with activation posted to the web server, and otherwise
 * opens the shared connection and leaves the decision to SignIn::checkAccount.
 */
#include "app/RoleSignIn.h"

#include "app/ActivationRequest.h"
#include "app/SignIn.h"
#include "data/AccountRole.h"
#include "data/Db.h"
#include "data/PgLogin.h"
#include "data/TextRoutines.h"

#include <QCoreApplication>

namespace RoleSignIn {

namespace {

// Closing here means that no refusal leaves a connection open.
Outcome refuse(Db& db, const QString& message)
{
    db.close();
    return Outcome::refused(message);
}

} // namespace

Outcome signIn(Db& db, const ServerConfig& config, const QString& typedAccount, const QString& typedPassword,
               CurrentUser* user, bool* passwordAccepted, const Activator& activate)
{
    // Reset first so that every early return reports the password as unproven.
    if (passwordAccepted)
        *passwordAccepted = false;
    const QString account = typedAccount.trimmed();
    const QString password = KeepLettersDigits(typedPassword);
    if (account.isEmpty() || password.isEmpty())
        return Outcome::refused(QCoreApplication::translate("SignIn", "帐号与密码不能为空！"));
    const QString site = config.perUserSite();
    if (site.isEmpty())
        return Outcome::failed(
            QCoreApplication::translate("RoleSignIn", "服务器数据中的数据库用户名无效：%1").arg(config.DataUser));

    // A copy, so the caller's config keeps the page's per-user marker and empty password.
    ServerConfig own = config;
    own.DataUser = AccountRole::roleName(site, account);
    own.DataPwd = password;
    DbUrl url;
    QString error;
    if (!own.toDbUrl(&url, &error))
        return Outcome::failed(error);

    bool activationAsked = false;
    // At most two attempts: activationAsked is set after the first accepted activation, so a
    // second password refusal ends in refuse().
    while (!db.open(url, &error)) {
        QString detail;
        switch (PgLogin::probe(url, &detail)) {
        case PgLogin::Refusal::Password:
            if (activationAsked || !activate || !activate(account, password))
                return refuse(db, SignIn::wrongPasswordText());
            activationAsked = true;
            continue;
        case PgLogin::Refusal::NoLogin:
            if (passwordAccepted)
                *passwordAccepted = true;
            return refuse(db, SignIn::lockedAccountText());
        case PgLogin::Refusal::None:
        case PgLogin::Refusal::Other:
        case PgLogin::Refusal::Unreachable:
            // These fall through to Failed with the open's error text, not a refusal.
            break;
        }
        return Outcome::failed(error);
    }

    SignIn::AccountRow row;
    const Outcome read = SignIn::readAccount(db, account, &row, false);
    if (!read.ok()) {
        db.close();
        return read;
    }
    // A role without an account (deleted meanwhile) is refused as an unknown account.
    if (!row.found)
        return refuse(db, SignIn::wrongPasswordText());
    // Set before the lock check so that the caller learns the password was right even for a locked
    // account.
    if (passwordAccepted)
        *passwordAccepted = true;
    if (row.locked) {
        SignIn::logLockedSignIn(db, row.user.usercode);
        return refuse(db, SignIn::lockedAccountText());
    }
    CurrentUser u = row.user;
    u.pwd = password;
    *user = u;
    return Outcome::done();
}

Outcome connectAndCheck(Db& db, const ServerConfig& config, const QString& typedAccount, const QString& typedPassword,
                        CurrentUser* user, bool* passwordAccepted, const NetSettings& settings)
{
    if (config.isPerUser()) {
        const QString webServer = config.WebServer;
        // webServer and settings are captured by value, so the activator does not depend on the
        // caller's locals.
        return signIn(db, config, typedAccount, typedPassword, user, passwordAccepted,
                      [webServer, settings](const QString& account, const QString& password) {
                          return ActivationRequest::post(webServer, account, password, settings);
                      });
    }
    QString error;
    if (!SignIn::OpenSharedConnection(db, config, &error))
        return Outcome::failed(error);
    return SignIn::checkAccount(db, typedAccount, typedPassword, user, passwordAccepted);
}

} // namespace RoleSignIn
