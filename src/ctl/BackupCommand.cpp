#include "Ctl.h"
#include "CtlOptions.h"

#include "maintenance/DatabaseBackup.h"

#include <QElapsedTimer>

namespace Ctl {

int backup(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    CtlOptions opts;
    if (!opts.parse(args, {QStringLiteral("db"), QStringLiteral("out")}, {})) {
        err << "pelmoractl backup: " << opts.error() << "\n";
        return 2;
    }
    if (!opts.has(QStringLiteral("db")) || !opts.has(QStringLiteral("out"))) {
        err << "pelmoractl backup: " << Pelmoractl::tr("必须给出 --db URL 和 --out FILE") << "\n";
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
    out << Pelmoractl::tr("%1，用时 %2 秒").arg(o.message, QString::number(timer.elapsed() / 1000.0, 'f', 1)) << "\n";
    return 0;
}

} // namespace Ctl
