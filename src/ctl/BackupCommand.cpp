#include "Ctl.h"
#include "CtlOptions.h"

#include "DatabaseBackup.h"

#include <QElapsedTimer>

namespace Ctl {

int backup(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    CtlOptions opts;
    if (!opts.parse(args, {QStringLiteral("db"), QStringLiteral("out")}, {QStringLiteral("help")})) {
        err << "pelmoractl backup: " << opts.error() << "\n";
        return 2;
    }
    if (opts.flag(QStringLiteral("help"))) {
        out << "usage: pelmoractl backup --db URL --out FILE\n"
               "  writes a consistent copy of the database while clients go on working: an SQLite file for\n"
               "  sqlite:PATH, a pg_dump custom-format file for postgresql://... (pg_dump must be installed;\n"
               "  PELMORA_PG_BIN names its directory when it is not on the PATH). FILE is replaced only by a\n"
               "  complete copy. Exit status 0 done, 1 refused, 2 bad usage or a failed copy.\n";
        return 0;
    }
    if (!opts.has(QStringLiteral("db")) || !opts.has(QStringLiteral("out"))) {
        err << "pelmoractl backup: --db URL and --out FILE are required\n";
        return 2;
    }
    DbUrl url;
    QString error;
    if (!DbUrl::parse(opts.value(QStringLiteral("db")), &url, &error)) {
        err << "pelmoractl backup: " << error << "\n";
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const Outcome o = DatabaseBackup::backup(url, opts.value(QStringLiteral("out")));
    if (!o.ok()) {
        err << "pelmoractl backup: " << o.message << "\n";
        return o.kind == Outcome::Kind::Refused ? 1 : 2;
    }
    out << o.message << " in " << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s\n";
    return 0;
}

} // namespace Ctl
