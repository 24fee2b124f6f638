/*
 * Implements the init-db command, which creates the tables in a new database and seeds the Admin
 * and system accounts. Both passwords come from options or a prompt, and both are checked before
 * any connection is opened, so a refused password leaves the database untouched. After
 * Schema::install succeeds, it can add demo data and, on PostgreSQL, switch to per-user mode by
 * way of enablePerUser. Exit status 2 means the arguments were bad and nothing was touched; status
 * 1 means a step against the database failed, possibly after the tables already exist.
 */
#include "Ctl.h"
#include "CtlOptions.h"

#include "app/PasswordRule.h"
#include "data/AccountRole.h"
#include "data/AccountRoles.h"
#include "data/Db.h"
#include "data/TextRoutines.h"
#include "maintenance/DemoData.h"
#include "maintenance/PerUserMode.h"
#include "maintenance/Schema.h"

#include <termios.h>
#include <unistd.h>

namespace {

// Reads a password from the terminal without echo, or a line from standard input when it is not a terminal.
QString askPassword(const QString& prompt, QTextStream& in, QTextStream& err)
{
    // The prompt goes to the error stream, so standard output stays clean for scripts even while a
    // password is being asked for.
    err << prompt << Qt::flush;
    const bool tty = isatty(STDIN_FILENO);
    termios old{};
    if (tty) {
        // Echo is turned off only on a terminal; piped input is read as it comes, with the saved
        // settings restored right after the line is read.
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const QString line = in.readLine();
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        // The user's Enter was not echoed, so this newline moves the cursor past the prompt line.
        err << "\n";
    }
    return line;
}

// Converts to per-user mode and gives the named accounts' roles their passwords, all or nothing.
bool enablePerUser(Db& db, const QList<std::pair<QString, QString>>& passwords, QString* error)
{
    // The mode is switched first, because the site name read back below is part of every role name
    // the verifiers are built for.
    if (!PerUserMode::enable(db, error))
        return false;
    PerUserState state;
    if (!PerUserMode::read(db, &state, error))
        return false;
    for (const auto& [account, password] : passwords) {
        // The verifier is built from the letters and digits of the password only, matching what
        // sign-in compares; for example "ab-12!" gives the verifier for "ab12".
        const QString verifier = AccountRoles::scramVerifier(db, AccountRole::roleName(state.site, account),
                                                             KeepLettersDigits(password), error);
        if (verifier.isEmpty() ||
            !db.run(QStringLiteral("SELECT pm_account_password(?, ?, NULL)"), {account, verifier})) {
            // An empty verifier means scramVerifier has already filled in the error, so only a
            // failed SQL call replaces it with the database's own message.
            if (error && !verifier.isEmpty())
                *error = db.lastError();
            // Any failure for any account switches back to shared mode, so no account is left half
            // converted.
            PerUserMode::disable(db);
            return false;
        }
    }
    return true;
}

} // namespace

namespace Ctl {

int initDb(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    CtlOptions opts;
    // The first list holds options that take a value and the second holds bare flags.
    if (!opts.parse(args, {QStringLiteral("db"), QStringLiteral("admin-password"), QStringLiteral("system-password")},
                    {QStringLiteral("demo"), QStringLiteral("shared-account")})) {
        err << "pelmoractl init-db: " << opts.error() << "\n";
        return 2;
    }
    DbUrl url;
    QString error;
    if (!opts.has(QStringLiteral("db"))) {
        err << "pelmoractl init-db: " << Pelmoractl::tr("必须给出 --db URL") << "\n";
        return 2;
    }
    if (!DbUrl::parse(opts.value(QStringLiteral("db")), &url, &error)) {
        err << "pelmoractl init-db: " << error << "\n";
        return 2;
    }
    // blankTemplates is always set here; the demo data, when it is asked for, comes from a
    // separate step after the install.
    Schema::SeedOptions seed;
    seed.blankTemplates = true;
    seed.adminPassword = opts.has(QStringLiteral("admin-password"))
                             ? opts.value(QStringLiteral("admin-password"))
                             : askPassword(Pelmoractl::tr("Admin 的密码："), in, err);
    seed.systemPassword = opts.has(QStringLiteral("system-password"))
                              ? opts.value(QStringLiteral("system-password"))
                              : askPassword(Pelmoractl::tr("system 的密码："), in, err);
    if (seed.adminPassword.isEmpty() || seed.systemPassword.isEmpty()) {
        err << "pelmoractl init-db: " << Pelmoractl::tr("Admin 和 system 的密码不能为空") << "\n";
        return 2;
    }
    // Sign-in compares only letters and digits: any other character would lock the account out for good.
    for (const auto& [account, password] : {std::pair{QStringLiteral("Admin"), seed.adminPassword},
                                            std::pair{QStringLiteral("system"), seed.systemPassword}}) {
        if (!PasswordIsAcceptable(password)) {
            err << "pelmoractl init-db: "
                << Pelmoractl::tr("%1 的密码被拒绝：%2 什么也没有建立。").arg(account, PasswordRefusalText()) << "\n";
            return 2;
        }
    }
    // Only now is the database opened, after every check on the arguments and passwords has
    // passed.
    Db db;
    if (!db.open(url, &error, true)) {
        err << "pelmoractl init-db: " << error << "\n";
        return 1;
    }
    if (!Schema::install(db, seed, &error)) {
        err << "pelmoractl init-db: " << error << "\n";
        return 1;
    }
    // When the demo insert fails the tables stay in place, which is why this path reports status 1
    // and not 2.
    if (opts.flag(QStringLiteral("demo")) && !DemoData::insert(db, &error)) {
        err << "pelmoractl init-db: " << Pelmoractl::tr("表已建立，但演示数据写入失败：%1").arg(error) << "\n";
        return 1;
    }
    // A new PostgreSQL database enforces each account's rights itself unless told otherwise; Admin and system can
    // sign in at once, the other accounts at their first sign-in.
    if (db.kind() == DbKind::Postgres && !opts.flag(QStringLiteral("shared-account")) &&
        !enablePerUser(db,
                       {{QStringLiteral("Admin"), seed.adminPassword}, {QStringLiteral("system"), seed.systemPassword}},
                       &error)) {
        err << "pelmoractl init-db: " << Pelmoractl::tr("表已建立，但未能转为每用户模式：%1").arg(error) << "\n";
        return 1;
    }
    // The success line names the database through displayText and says whether demo data was
    // added.
    out << (opts.flag(QStringLiteral("demo")) ? Pelmoractl::tr("已在 %1 中建立 Pelmora 的表和演示数据")
                                              : Pelmoractl::tr("已在 %1 中建立 Pelmora 的表"))
               .arg(url.displayText())
        << "\n";
    return 0;
}

} // namespace Ctl
