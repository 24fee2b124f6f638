#include "Ctl.h"
#include "CtlOptions.h"

#include "ContentCheck.h"
#include "DatabaseBackup.h"
#include "Db.h"

#include <QElapsedTimer>

namespace Ctl {

int restore(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    CtlOptions opts;
    if (!opts.parse(args, {QStringLiteral("db"), QStringLiteral("in")}, {QStringLiteral("help")})) {
        err << "pelmoractl restore: " << opts.error() << "\n";
        return 2;
    }
    if (opts.flag(QStringLiteral("help"))) {
        out << "usage: pelmoractl restore --db URL --in FILE\n"
               "  restores a file written by pelmoractl backup into an EMPTY database of the same kind (an SQLite\n"
               "  file that does not exist yet or holds no table; a PostgreSQL database without tables, which\n"
               "  must exist, made with UTF-8 and the C.UTF-8 locale). Everything is restored or nothing; the\n"
               "  stored content is checked afterwards as fsck does. Exit status 0 done, 1 refused or content\n"
               "  problems found, 2 bad usage or a failed restore.\n";
        return 0;
    }
    if (!opts.has(QStringLiteral("db")) || !opts.has(QStringLiteral("in"))) {
        err << "pelmoractl restore: --db URL and --in FILE are required\n";
        return 2;
    }
    DbUrl url;
    QString error;
    if (!DbUrl::parse(opts.value(QStringLiteral("db")), &url, &error)) {
        err << "pelmoractl restore: " << error << "\n";
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const Outcome o = DatabaseBackup::restore(url, opts.value(QStringLiteral("in")));
    if (!o.ok()) {
        err << "pelmoractl restore: " << o.message << "\n";
        return o.kind == Outcome::Kind::Refused ? 1 : 2;
    }
    out << o.message << " in " << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s\n";

    // The restored content must rebuild as it was stored.
    Db db;
    QList<ContentCheck::Finding> findings;
    ContentCheck::Totals totals;
    if (!db.openReadOnly(url, &error) || !ContentCheck::checkDatabase(db, &findings, &totals, &error)) {
        err << "pelmoractl restore: the restored content could not be checked: " << error << "\n";
        return 2;
    }
    for (const ContentCheck::Finding& f : findings)
        out << f.describe() << "\n";
    if (!findings.isEmpty()) {
        out << findings.size() << " content problems in the restored database; run pelmoractl fsck for the list\n";
        return 1;
    }
    out << "content check: no problems (" << totals.documents << " documents, " << totals.chunks << " chunk rows)\n";
    return 0;
}

} // namespace Ctl
