// Opens, edits and saves a 1 MB .docx, .xlsx and .pptx through the Office host, cold (LibreOffice not running,
// its profile kept) and warm (LibreOffice running), beside a plain "soffice --headless --convert-to" of the same
// file. The files are written first by LibreOffice itself (bench_office_files.py).
//
//   bench_office [--dir DIR] [--runs N] [--size BYTES]

#include "docstore/LibreOfficeBridge.h"
#include "docstore/LibreOfficeHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// One stream on stdout for every report line; the header and each row are flushed as soon as they
// are written, so a slow kind still shows the rows before it.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

// Milliseconds of each step of one openEditSave; each value is taken by clock.restart, so it
// covers only its own step, and -1 stays until that step completes.
struct Timing
{
    qint64 open = -1;
    qint64 edit = -1;
    qint64 save = -1;
};

// Takes the list by value, so sorting leaves the caller's list alone; for an even count it picks
// the upper middle (four values give index 2, the third smallest), and an empty list gives -1,
// which ms() prints as "-".
qint64 median(QList<qint64> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// One open, edit and save of a fresh copy of the file; false when a step failed.
bool openEditSave(LibreOfficeBridge* bridge, const QString& source, const QString& copy, const QString& progId,
                  Timing* t, QString* error)
{
    // QFile::copy does not overwrite an existing file, so the old copy goes first; each call thus
    // edits a fresh copy of the source, never one already edited by an earlier run.
    QFile::remove(copy);
    if (!QFile::copy(source, copy)) {
        *error = QStringLiteral("cannot copy %1").arg(source);
        return false;
    }
    // A new host on the caller's bridge each time, so the same function times the cold run (a new
    // bridge) and the warm run (the same bridge again).
    LibreOfficeHost host(bridge, {});
    QElapsedTimer clock;
    clock.start();
    if (!host.open(copy, progId)) {
        *error = host.lastError();
        return false;
    }
    // restart returns the milliseconds since the last start and starts again, so open, edit and
    // save are timed one after another without overlap.
    t->open = clock.restart();
    if (!host.setDocumentText(QStringLiteral(" 编辑 edited"), true)) {
        *error = host.lastError();
        return false;
    }
    t->edit = clock.restart();
    if (!host.saveInPlace()) {
        *error = host.lastError();
        return false;
    }
    t->save = clock.restart();
    // Released after the save time is taken, so releasing the document is not counted in any step.
    host.release();
    return true;
}

// Times a separate soffice process with its own profile, from start to exit; gives -1 when it has
// not finished within 300000 ms (five minutes) or exits with a nonzero code.
qint64 convert(const QString& soffice, const QString& profile, const QString& file, const QString& ext,
               const QString& outDir)
{
    QProcess p;
    p.setProgram(soffice);
    p.setArguments({QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                    QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), ext,
                    QStringLiteral("--outdir"), outDir, file});
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    p.start();
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        return -1;
    return clock.elapsed();
}

QString ms(qint64 v)
{
    return v < 0 ? QStringLiteral("-") : QString::number(v);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QString dir;
    int runs = 3;
    qint64 size = 1 << 20;
    // The bound i + 1 < size means a flag given last, without a value, is ignored, and any unknown
    // argument is skipped without a message.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--dir"))
            dir = args.at(++i);
        else if (args.at(i) == QLatin1String("--runs"))
            runs = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--size"))
            size = args.at(++i).toLongLong();
    }
    // Used only when --dir is not given; files under a given --dir stay after the run.
    QTemporaryDir scratch;
    if (dir.isEmpty())
        dir = scratch.path();
    QDir().mkpath(dir);
    // Changed in this process's environment, so every child started after this line (the file
    // script, LibreOffice, soffice) inherits dir as its home.
    qputenv("HOME", QFile::encodeName(dir));

    LibreOfficeBridge::Settings settings = LibreOfficeBridge::defaultSettings();
    settings.headless = true;
    settings.lingerMs = -1;
    settings.profileDir = dir + QStringLiteral("/office-profile");
    settings.scriptPath = dir + QStringLiteral("/bridge/pelmora_uno_bridge.py");
    QString why;
    if (!LibreOfficeBridge::isInstalled(settings, &why)) {
        std::fprintf(stderr, "bench_office: %s\n", qPrintable(why));
        return 1;
    }

    const QString files = dir + QStringLiteral("/files");
    QProcess make;
    make.setProcessChannelMode(QProcess::ForwardedChannels);
    // The script writes the three bench files of about size bytes into files; it gets ten minutes,
    // and a failure or timeout ends the bench with status 1.
    make.start(settings.python,
               {QStringLiteral(PELMORA_BENCH_DIR "/bench_office_files.py"), files, QString::number(size)});
    if (!make.waitForFinished(600000) || make.exitCode() != 0) {
        std::fprintf(stderr, "bench_office: the files could not be written\n");
        return 1;
    }

    struct Kind
    {
        QString name;
        QString ext;
        QString progId;
    };
    const QList<Kind> kinds = {
        {QStringLiteral("bench.docx"), QStringLiteral("docx"), QStringLiteral("Word.Document")},
        {QStringLiteral("bench.xlsx"), QStringLiteral("xlsx"), QStringLiteral("Excel.Sheet")},
        {QStringLiteral("bench.pptx"), QStringLiteral("pptx"), QStringLiteral("PowerPoint.Show")}};

    // The profile exists before the cold runs: "cold" is a LibreOffice start, as after sign-in.
    {
        // One full open, edit and save of the first kind, then shutdown, so the profile exists
        // before any timed run; a failure here ends the bench at once.
        LibreOfficeBridge bridge(settings);
        QString error;
        Timing t;
        if (!openEditSave(&bridge, files + QLatin1Char('/') + kinds.first().name, dir + QStringLiteral("/warmup.docx"),
                          kinds.first().progId, &t, &error)) {
            std::fprintf(stderr, "bench_office: %s\n", qPrintable(error));
            return 1;
        }
        bridge.shutdown();
    }
    const QString convProfile = dir + QStringLiteral("/convert-profile");
    const QString convOut = dir + QStringLiteral("/converted");
    QDir().mkpath(convOut);
    // Untimed, and its result ignored: it leaves the conversion profile in place, so every timed
    // convert starts from an existing profile like the cold host runs.
    convert(settings.soffice, convProfile, files + QLatin1Char('/') + kinds.first().name, kinds.first().ext, convOut);

    out() << "Office host, " << runs << " runs each, medians in ms (file sizes in bytes)\n";
    // A negative field width left-aligns and a positive one right-aligns; the widths match those
    // of each row below, so the columns line up.
    out() << QStringLiteral("%1 %2 | %3 %4 %5 | %6 %7 %8 | %9\n")
                 .arg(QStringLiteral("file"), -11)
                 .arg(QStringLiteral("size"), 8)
                 .arg(QStringLiteral("cold open"), 10)
                 .arg(QStringLiteral("edit"), 6)
                 .arg(QStringLiteral("save"), 6)
                 .arg(QStringLiteral("warm open"), 10)
                 .arg(QStringLiteral("edit"), 6)
                 .arg(QStringLiteral("save"), 6)
                 .arg(QStringLiteral("convert-to"), 10);
    out().flush();
    int failures = 0;
    for (const Kind& kind : kinds) {
        const QString source = files + QLatin1Char('/') + kind.name;
        const QString copy = dir + QStringLiteral("/edited.") + kind.ext;
        QList<qint64> coldOpen, coldEdit, coldSave, warmOpen, warmEdit, warmSave, converted;
        for (int run = 0; run < runs; ++run) {
            QString error;
            Timing t;
            // Cold: a new bridge starts LibreOffice for this document.
            auto bridge = std::make_unique<LibreOfficeBridge>(settings);
            if (!openEditSave(bridge.get(), source, copy, kind.progId, &t, &error)) {
                std::fprintf(stderr, "bench_office: %s: %s\n", qPrintable(kind.name), qPrintable(error));
                // Any failure makes the exit status 1, though the remaining runs and kinds still
                // go on.
                ++failures;
                continue;
            }
            coldOpen << t.open;
            coldEdit << t.edit;
            coldSave << t.save;
            // Warm: the same LibreOffice, still running.
            if (!openEditSave(bridge.get(), source, copy, kind.progId, &t, &error)) {
                std::fprintf(stderr, "bench_office: %s: %s\n", qPrintable(kind.name), qPrintable(error));
                ++failures;
                continue;
            }
            warmOpen << t.open;
            warmEdit << t.edit;
            warmSave << t.save;
            // Shut down before the convert is timed, so the next run's new bridge again starts
            // LibreOffice cold.
            bridge->shutdown();
            converted << convert(settings.soffice, convProfile, source, kind.ext, convOut);
        }
        out() << QStringLiteral("%1 %2 | %3 %4 %5 | %6 %7 %8 | %9\n")
                     .arg(kind.name, -11)
                     .arg(QFileInfo(source).size(), 8)
                     .arg(ms(median(coldOpen)), 10)
                     .arg(ms(median(coldEdit)), 6)
                     .arg(ms(median(coldSave)), 6)
                     .arg(ms(median(warmOpen)), 10)
                     .arg(ms(median(warmEdit)), 6)
                     .arg(ms(median(warmSave)), 6)
                     .arg(ms(median(converted)), 10);
        out().flush();
    }
    out() << "convert-to: a separate soffice --headless --convert-to of the same file (start, load, store, exit)\n";
    return failures == 0 ? 0 : 1;
}
