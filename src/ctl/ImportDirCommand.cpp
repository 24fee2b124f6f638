#include "Ctl.h"
#include "CtlOptions.h"

#include "Db.h"
#include "DirectoryImport.h"

#include <QElapsedTimer>

namespace {

QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KiB").arg(double(bytes) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MiB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

void help(QTextStream& out)
{
    out << "usage: pelmoractl import-dir DIR --db URL --user CODE --folder PATH [--quiet] [--check-content]\n"
           "  brings the files under DIR into the personal folders of account CODE, below the folder PATH of\n"
           "  its personal tree (folder names from one of its top folders down, such as \"张三的文件夹/工作文档\").\n"
           "  Each subdirectory becomes a folder of the same name (made when missing), each file a document,\n"
           "  stored in one transaction of its own, in CODE's name, as the client's import stores it. Run again\n"
           "  after an interruption, it skips the files already in (same folder, name and size; with\n"
           "  --check-content also the same bytes, read back and compared). One line per\n"
           "  file on standard output (--quiet: only refusals), then the refused entries with the reason.\n"
           "  Exit status 0 everything in, 1 some entries refused, 2 bad usage, an unknown account or folder,\n"
           "  or a database that stopped answering (run again to go on).\n";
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
                    {QStringLiteral("help"), QStringLiteral("quiet"), QStringLiteral("check-content")})) {
        err << "pelmoractl import-dir: " << opts.error() << "\n";
        return 2;
    }
    if (opts.flag(QStringLiteral("help"))) {
        help(out);
        return 0;
    }
    if (directory.isEmpty() || !opts.has(QStringLiteral("db")) || !opts.has(QStringLiteral("user")) ||
        !opts.has(QStringLiteral("folder"))) {
        err << "pelmoractl import-dir: DIR, --db URL, --user CODE and --folder PATH are required\n";
        return 2;
    }
    DbUrl url;
    QString error;
    Db db;
    if (!DbUrl::parse(opts.value(QStringLiteral("db")), &url, &error) || !db.open(url, &error)) {
        err << "pelmoractl import-dir: " << error << "\n";
        return 2;
    }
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
                    out << "folder found:   " << s.path << "\n";
                break;
            case DirectoryImport::Event::FolderCreated:
                if (!quiet)
                    out << "folder created: " << s.path << "\n";
                break;
            case DirectoryImport::Event::Imported:
                if (!quiet)
                    out << counter << "imported " << s.path << " (" << sizeText(s.bytes) << ")\n";
                break;
            case DirectoryImport::Event::AlreadyIn:
                if (!quiet)
                    out << counter << "already in " << s.path << "\n";
                break;
            case DirectoryImport::Event::Refused:
                out << counter << "refused " << s.path << ": " << s.reason << "\n";
                break;
            }
            out.flush();
        },
        &summary);
    const double seconds = timer.elapsed() / 1000.0;
    out << "imported " << summary.imported << " files (" << sizeText(summary.bytesImported) << "), "
        << summary.alreadyIn << " already in, " << summary.refusals.size() << " refused, of " << summary.entries
        << " entries; " << summary.foldersCreated << " folders created, " << summary.foldersFound << " found; "
        << QString::number(seconds, 'f', 1) << " s";
    if (summary.imported > 0 && seconds > 0)
        out << " (" << QString::number(summary.imported / seconds, 'f', 1) << " files/s)";
    out << "\n";
    if (!summary.refusals.isEmpty()) {
        out << "refused:\n";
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
