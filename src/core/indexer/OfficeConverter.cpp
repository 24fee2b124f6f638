#include "indexer/OfficeConverter.h"

#include "docstore/OfficeProgram.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <memory>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace {

// soffice asks to be started again (exit code 81) the first time it meets a profile.
constexpr int kRestartCode = 81;
constexpr int kPrepareTimeoutMs = 60000;
// What a batch may take beyond one file's limit for each further file (a small file takes about 0.1 s there).
constexpr int kBatchExtraMs = 10000;

// A profile that has never recorded a version makes soffice run its graphics self-tests at every start (about 4 s
// on a small machine), and a conversion never records one; the rest keeps first-start dialogs away.
const char kSettings[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\">"
    "<value>99.0</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Setup/Office\"><prop oor:name=\"ooSetupInstCompleted\" oor:op=\"fuse\">"
    "<value>true</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" oor:op=\"fuse\">"
    "<value>false</value></prop></item>\n"
    "</oor:items>\n";

bool writeSettings(const QString& profile)
{
    if (!QDir().mkpath(profile + QStringLiteral("/user")))
        return false;
    QFile f(profile + QStringLiteral("/user/registrymodifications.xcu"));
    const QByteArray text(kSettings);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(path);
        const QFileInfo info = it.fileInfo();
        if (info.isDir() && !info.isSymLink()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

struct Run
{
    enum How { Finished, Crashed, TimedOut, Cancelled, NotStarted } how = NotStarted;
    int exitCode = 0;
};

// One soffice.bin on a profile, its output appended to log; ended once timeoutMs has passed.
Run runOffice(const QString& profile, const QStringList& args, const QString& log, int timeoutMs,
              const std::atomic_bool* cancelled = nullptr)
{
    QProcess p;
    p.setProgram(OfficeProgram::soffice());
    p.setArguments(QStringList{QStringLiteral("-env:UserInstallation=") +
                                   QString::fromLatin1(QUrl::fromLocalFile(profile).toEncoded()),
                               QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                               QStringLiteral("--nodefault")} +
                   args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(log, QIODevice::Append);
#ifdef Q_OS_LINUX
    // A converter must not outlive the indexer that waits for it, even when the indexer is killed.
    const pid_t parent = ::getpid();
    p.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
#endif
    Run run;
    p.start();
    if (!p.waitForStarted(10000))
        return run;
    QElapsedTimer clock;
    clock.start();
    // Looked at every tenth of a second, so that a cancel ends the child at once.
    while (!p.waitForFinished(qBound(1, int(timeoutMs - clock.elapsed()), 100)) && p.state() != QProcess::NotRunning) {
        const bool stop = cancelled && cancelled->load();
        if (stop || clock.elapsed() >= timeoutMs) {
            p.kill();
            p.waitForFinished(5000);
            run.how = stop ? Run::Cancelled : Run::TimedOut;
            return run;
        }
    }
    run.how = p.exitStatus() == QProcess::NormalExit ? Run::Finished : Run::Crashed;
    run.exitCode = p.exitCode();
    return run;
}

// The profile every conversion starts from, made once per process; empty when it could not be made (each
// conversion then starts on a bare profile and pays the restart).
QString preparedProfile()
{
    static QMutex mutex;
    static std::unique_ptr<QTemporaryDir> prepared;
    static bool tried = false;
    QMutexLocker lock(&mutex);
    if (!tried) {
        tried = true;
        prepared = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pelmora-office-XXXXXX"));
        const QString profile = prepared->filePath(QStringLiteral("profile"));
        bool ok = prepared->isValid() && writeSettings(profile);
        if (ok) {
            const QString log = prepared->filePath(QStringLiteral("prepare.log"));
            Run run = runOffice(profile, {QStringLiteral("--terminate_after_init")}, log, kPrepareTimeoutMs);
            if (run.how == Run::Finished && run.exitCode == kRestartCode)
                run = runOffice(profile, {QStringLiteral("--terminate_after_init")}, log, kPrepareTimeoutMs);
            ok = run.how == Run::Finished && run.exitCode == 0;
        }
        if (!ok)
            prepared.reset();
    }
    return prepared ? prepared->filePath(QStringLiteral("profile")) : QString();
}

// The last line soffice wrote, which names what went wrong ("Error: source file could not be loaded").
QString lastLine(const QString& log)
{
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    if (f.size() > 4096)
        f.seek(f.size() - 4096);
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromUtf8(lines.last().trimmed()).left(300);
}

using Outcome = OfficeConverter::Outcome;

// Converts paths with one soffice inside dir (inputs, outputs, profile and log), one outcome per path. False, with
// *failure, when soffice did not end by itself: then no output of the run can be trusted.
bool runBatch(const QStringList& paths, const QString& format, const QString& dir, int timeoutMs,
              QList<Outcome>* outcomes, QString* failure, const std::atomic_bool* cancelled = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    const QString inDir = dir + QStringLiteral("/in");
    const QString outDir = dir + QStringLiteral("/out");
    const QString profile = dir + QStringLiteral("/profile");
    if (!QDir().mkpath(inDir) || !QDir().mkpath(outDir)) {
        *failure = QStringLiteral("cannot prepare the work directory ") + dir;
        return false;
    }
    // The child reads each file under a fixed name of the work directory, never the document's name.
    QStringList inputs;
    QList<int> placed;
    for (int i = 0; i < paths.size(); ++i) {
        const QString input =
            inDir + QStringLiteral("/content-%1.").arg(i + 1) + QFileInfo(paths[i]).suffix().toLower();
        if (!QFile::link(QFileInfo(paths[i]).absoluteFilePath(), input) && !QFile::copy(paths[i], input)) {
            (*outcomes)[i].error = QStringLiteral("cannot place the file in ") + inDir;
            continue;
        }
        inputs << input;
        placed << i;
    }
    if (inputs.isEmpty())
        return true;
    const QString prepared = preparedProfile();
    if (prepared.isEmpty() ? !writeSettings(profile) : !copyTree(prepared, profile)) {
        *failure = QStringLiteral("cannot write a LibreOffice profile in ") + dir;
        return false;
    }

    const QString log = dir + QStringLiteral("/soffice.log");
    const QStringList args =
        QStringList{QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir} + inputs;
    Run run = runOffice(profile, args, log, timeoutMs, cancelled);
    if (run.how == Run::Finished && run.exitCode == kRestartCode)
        run = runOffice(profile, args, log, int(timeoutMs - clock.elapsed()), cancelled);
    switch (run.how) {
    case Run::NotStarted:
        *failure = OfficeProgram::soffice() + QStringLiteral(" did not start");
        return false;
    case Run::TimedOut:
        *failure = QStringLiteral("LibreOffice ran out of time (%1 s)").arg(timeoutMs / 1000);
        return false;
    case Run::Crashed:
        *failure = QStringLiteral("LibreOffice stopped while converting");
        return false;
    case Run::Cancelled:
        *failure = QStringLiteral("cancelled");
        return false;
    case Run::Finished:
        break;
    }
    if (run.exitCode != 0) {
        *failure = QStringLiteral("LibreOffice failed (exit code %1)").arg(run.exitCode);
        const QString said = lastLine(log);
        if (!said.isEmpty())
            *failure += QStringLiteral(": ") + said;
        return false;
    }
    // soffice ends with 0 even when it could not load a file, and goes on with the next: the output file tells.
    for (int k = 0; k < placed.size(); ++k) {
        Outcome& o = (*outcomes)[placed[k]];
        const QFileInfo result(outDir + QStringLiteral("/content-%1.").arg(placed[k] + 1) + format);
        if (result.isFile() && result.size() > 0) {
            o.ok = true;
            o.path = result.filePath();
        } else {
            o.error = QStringLiteral("LibreOffice wrote nothing");
            const QString said = inputs.size() == 1 ? lastLine(log) : QString();
            if (!said.isEmpty())
                o.error += QStringLiteral(": ") + said;
        }
    }
    return true;
}

} // namespace

bool OfficeConverter::available()
{
    return OfficeProgram::haveSoffice();
}

OfficeConverter::Outcome OfficeConverter::convert(const QString& path, const QString& format, const QTemporaryDir& work,
                                                  int timeoutMs, const std::atomic_bool* cancelled)
{
    if (!available())
        return Outcome{false, QString(),
                       QStringLiteral("LibreOffice is not installed (no %1)").arg(OfficeProgram::soffice())};
    if (!work.isValid())
        return Outcome{false, QString(), QStringLiteral("no work directory: ") + work.errorString()};
    QList<Outcome> one(1);
    QString failure;
    if (!runBatch({path}, format, work.filePath(QStringLiteral("batch")), timeoutMs, &one, &failure, cancelled))
        one[0] = Outcome{false, QString(), failure};
    return one[0];
}

QList<OfficeConverter::Outcome> OfficeConverter::convertMany(const QStringList& paths, const QString& format,
                                                             const QTemporaryDir& work, int timeoutMs)
{
    QList<Outcome> outcomes(paths.size());
    auto failAll = [&outcomes](const QString& why) {
        for (Outcome& o : outcomes)
            o = Outcome{false, QString(), why};
        return outcomes;
    };
    if (!available())
        return failAll(QStringLiteral("LibreOffice is not installed (no %1)").arg(OfficeProgram::soffice()));
    if (!work.isValid())
        return failAll(QStringLiteral("no work directory: ") + work.errorString());
    if (paths.isEmpty())
        return outcomes;
    QString failure;
    const int batchMs = timeoutMs + kBatchExtraMs * int(paths.size() - 1);
    if (runBatch(paths, format, work.filePath(QStringLiteral("batch")), batchMs, &outcomes, &failure))
        return outcomes;
    if (paths.size() == 1)
        return failAll(failure);
    // One file may have hung or stopped LibreOffice: each goes again on its own, so that it costs only itself.
    for (int i = 0; i < paths.size(); ++i) {
        QList<Outcome> one(1);
        if (!runBatch({paths[i]}, format, work.filePath(QStringLiteral("single-%1").arg(i + 1)), timeoutMs, &one,
                      &failure))
            one[0] = Outcome{false, QString(), failure};
        outcomes[i] = one[0];
    }
    return outcomes;
}
