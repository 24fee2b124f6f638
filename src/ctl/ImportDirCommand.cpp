#include "Ctl.h"
#include "CtlOptions.h"

#include "data/Db.h"
#include "docstore/DirectoryImport.h"
#include "maintenance/Schema.h"

#include <QElapsedTimer>

namespace {

QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return Pelmoractl::tr("%1 字节").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KiB").arg(double(bytes) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MiB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}
} // namespace

namespace Ctl {

int importDir(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    QStringList options = args;
    QString directory;
    if (!options.isEmpty() && !options.first().startsWith(QLatin1String("--")))
        directory = options.takeFirst();
    CtlOptions opts;
    if (!opts.parse(options, {QStringLiteral("db"), QStringLiteral("user"), QStringLiteral("folder")},
                    {QStringLiteral("quiet"), QStringLiteral("check-content")})) {
        err << "pelmoractl import-dir: " << opts.error() << "\n";
        return 2;
    }
    if (directory.isEmpty() || !opts.has(QStringLiteral("db")) || !opts.has(QStringLiteral("user")) ||
        !opts.has(QStringLiteral("folder"))) {
        err << "pelmoractl import-dir: " << Pelmoractl::tr("必须给出 DIR、--db URL、--user CODE 和 --folder PATH")
            << "\n";
        return 2;
    }
    DbUrl url;
    QString error;
    Db db;
    if (!DbUrl::parse(opts.value(QStringLiteral("db")), &url, &error) || !db.open(url, &error)) {
        err << "pelmoractl import-dir: " << error << "\n";
        return 2;
    }
    // Documents imported into a database of an earlier version get their content checksum too; where the
    // upgrade cannot be made now, they are imported without one.
    Schema::upgrade(db, nullptr);
    CurrentUser user;
    Outcome o = DirectoryImport::loadUser(db, opts.value(QStringLiteral("user")), &user);
    if (!o.ok()) {
        err << "pelmoractl import-dir: " << o.message << "\n";
        return 2;
    }
    DirectoryImport import(db, user);
    import.setCheckContent(opts.flag(QStringLiteral("check-content")));
    qint64 folder = 0;
    o = import.findFolder(opts.value(QStringLiteral("folder")), &folder);
    if (!o.ok()) {
        err << "pelmoractl import-dir: " << o.message << "\n";
        return 2;
    }

    const bool quiet = opts.flag(QStringLiteral("quiet"));
    QElapsedTimer timer;
    timer.start();
    DirectoryImport::Summary summary;
    // A line per step, flushed at once: the progress of a long run is seen as it goes, and a run that is
    // stopped shows how far it came.
    o = import.run(
        directory, folder,
        [&](const DirectoryImport::Step& s) {
            const QString counter = QStringLiteral("[%1/%2] ").arg(s.index).arg(s.total);
            switch (s.event) {
            case DirectoryImport::Event::FolderFound:
                if (!quiet)
                    out << Pelmoractl::tr("找到文件夹：%1").arg(s.path) << "\n";
                break;
            case DirectoryImport::Event::FolderCreated:
                if (!quiet)
                    out << Pelmoractl::tr("新建文件夹：%1").arg(s.path) << "\n";
                break;
            case DirectoryImport::Event::Imported:
                if (!quiet)
                    out << counter << Pelmoractl::tr("已导入 %1（%2）").arg(s.path, sizeText(s.bytes)) << "\n";
                break;
            case DirectoryImport::Event::AlreadyIn:
                if (!quiet)
                    out << counter << Pelmoractl::tr("已有 %1").arg(s.path) << "\n";
                break;
            case DirectoryImport::Event::Refused:
                out << counter << Pelmoractl::tr("拒绝 %1：%2").arg(s.path, s.reason) << "\n";
                break;
            }
            out.flush();
        },
        &summary);
    const double seconds = timer.elapsed() / 1000.0;
    out << Pelmoractl::tr("已导入 %n 个文件（%1），已有 %2 个，拒绝 %3 个，共 %4 项；新建文件夹 %5 个，找到 %6 个；"
                          "用时 %7 秒",
                          nullptr, int(summary.imported))
               .arg(sizeText(summary.bytesImported), QString::number(summary.alreadyIn),
                    QString::number(summary.refusals.size()), QString::number(summary.entries),
                    QString::number(summary.foldersCreated), QString::number(summary.foldersFound),
                    QString::number(seconds, 'f', 1));
    if (summary.imported > 0 && seconds > 0)
        out << Pelmoractl::tr("（每秒 %1 个文件）").arg(QString::number(summary.imported / seconds, 'f', 1));
    out << "\n";
    if (!summary.refusals.isEmpty()) {
        out << Pelmoractl::tr("拒绝的项目：") << "\n";
        for (const DirectoryImport::Refusal& r : summary.refusals)
            out << "  " << r.path << ": " << r.reason << "\n";
    }
    out.flush();
    if (!o.ok()) {
        err << "pelmoractl import-dir: " << o.message << "\n";
        return 2;
    }
    return summary.refusals.isEmpty() ? 0 : 1;
}

} // namespace Ctl
