/*
 * Implements the per-user command, whose first word is on, off or status and which needs a --db
 * URL. With on or off it switches the mode through PerUserMode first, and in every case it then
 * reads the current state back and prints it. The report lines can be parsed by scripts. Argument
 * and connection failures return 2, while failures of the mode change or of the read return 1.
 */
#include "Ctl.h"
#include "CtlOptions.h"

#include "data/Db.h"
#include "maintenance/PerUserMode.h"

namespace Ctl {

int perUser(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    // args.value(0) returns an empty string when no words are given, so a bare "per-user" also
    // falls into the usage error.
    const QString action = args.value(0);
    if (action != QLatin1String("on") && action != QLatin1String("off") && action != QLatin1String("status")) {
        err << "pelmoractl per-user: " << Pelmoractl::tr("必须给出 on、off 或 status") << "\n";
        return 2;
    }
    CtlOptions opts;
    // Options are parsed only after the action word, so the action must come first.
    if (!opts.parse(args.mid(1), {QStringLiteral("db")}, {})) {
        err << "pelmoractl per-user: " << opts.error() << "\n";
        return 2;
    }
    if (!opts.has(QStringLiteral("db"))) {
        err << "pelmoractl per-user: " << Pelmoractl::tr("必须给出 --db URL") << "\n";
        return 2;
    }
    DbUrl url;
    QString error;
    if (!DbUrl::parse(opts.value(QStringLiteral("db")), &url, &error)) {
        err << "pelmoractl per-user: " << error << "\n";
        return 2;
    }
    Db db;
    if (!db.open(url, &error)) {
        err << "pelmoractl per-user: " << error << "\n";
        return 2;
    }
    // For the status action this block is skipped, and the command only reports.
    if (action == QLatin1String("on") || action == QLatin1String("off")) {
        const bool on = action == QLatin1String("on");
        if (!(on ? PerUserMode::enable(db, &error) : PerUserMode::disable(db, &error))) {
            err << "pelmoractl per-user: " << error << "\n";
            return 1;
        }
    }
    PerUserState state;
    if (!PerUserMode::read(db, &state, &error)) {
        err << "pelmoractl per-user: " << error << "\n";
        return 1;
    }
    // Tab-separated lines for scripts: mode, and for per-user mode the site, the service and the accounts.
    out << "mode\t" << (state.on ? "per-user" : "shared") << "\n";
    if (state.on) {
        int activated = 0;
        int total = 0;
        // The accounts line shows activated accounts over the total, for example "accounts\t3/10"
        // when three of ten accounts have signed in under their own role.
        if (!PerUserMode::countAccounts(db, &activated, &total, &error)) {
            err << "pelmoractl per-user: " << error << "\n";
            return 1;
        }
        out << "site\t" << state.site << "\n"
            << "service\t" << state.service << "\n"
            << "accounts\t" << activated << "/" << total << "\n";
    }
    return 0;
}

} // namespace Ctl
