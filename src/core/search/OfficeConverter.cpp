#include "OfficeConverter.h"

#include "OfficeProgram.h"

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
#endif

namespace {

// soffice asks to be started again (exit code 81) the first time it meets a profile.
constexpr int kRestartCode = 81;
constexpr int kPrepareTimeoutMs = 60000;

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
    enum How { Finished, Crashed, TimedOut, NotStarted } how = NotStarted;
    int exitCode = 0;
};

// One soffice.bin on a profile, its output appended to log; ended once timeoutMs has passed.
Run runOffice(const QString& profile, const QStringList& args, const QString& log, int timeoutMs)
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
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    Run run;
    p.start();
    if (!p.waitForStarted(10000))
        return run;
    if (!p.waitForFinished(qMax(1, timeoutMs)) && p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        run.how = Run::TimedOut;
        return run;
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

} // namespace

bool OfficeConverter::available()
{
    return OfficeProgram::haveSoffice();
}

OfficeConverter::Outcome OfficeConverter::convert(const QString& path, const QString& format, const QTemporaryDir& work,
                                                  int timeoutMs)
{
    Outcome o;
    if (!available()) {
        o.error = QStringLiteral("LibreOffice is not installed (no %1)").arg(OfficeProgram::soffice());
        return o;
    }
    if (!work.isValid()) {
        o.error = QStringLiteral("no work directory: ") + work.errorString();
        return o;
    }
    QElapsedTimer clock;
    clock.start();
    // The child reads the file under a fixed name of the work directory, never the document's name.
    const QString inDir = work.filePath(QStringLiteral("in"));
    const QString outDir = work.filePath(QStringLiteral("out"));
    const QString input = inDir + QStringLiteral("/content.") + QFileInfo(path).suffix().toLower();
    if (!QDir().mkpath(inDir) || !QDir().mkpath(outDir) ||
        (!QFile::link(QFileInfo(path).absoluteFilePath(), input) && !QFile::copy(path, input))) {
        o.error = QStringLiteral("cannot prepare the work directory ") + work.path();
        return o;
    }
    const QString profile = work.filePath(QStringLiteral("profile"));
    const QString prepared = preparedProfile();
    if (prepared.isEmpty() ? !writeSettings(profile) : !copyTree(prepared, profile)) {
        o.error = QStringLiteral("cannot write a LibreOffice profile in ") + work.path();
        return o;
    }

    const QString log = work.filePath(QStringLiteral("soffice.log"));
    const QStringList args{QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir, input};
    Run run = runOffice(profile, args, log, timeoutMs);
    if (run.how == Run::Finished && run.exitCode == kRestartCode)
        run = runOffice(profile, args, log, int(timeoutMs - clock.elapsed()));
    switch (run.how) {
    case Run::NotStarted:
        o.error = OfficeProgram::soffice() + QStringLiteral(" did not start");
        return o;
    case Run::TimedOut:
        o.error = QStringLiteral("LibreOffice ran out of time (%1 s)").arg(timeoutMs / 1000);
        return o;
    case Run::Crashed:
        o.error = QStringLiteral("LibreOffice stopped while converting");
        return o;
    case Run::Finished:
        break;
    }
    // soffice ends with 0 even when it could not load the file: the output file tells.
    const QFileInfo result(outDir + QStringLiteral("/content.") + format);
    if (run.exitCode != 0 || !result.isFile() || result.size() == 0) {
        const QString said = lastLine(log);
        o.error = run.exitCode != 0 ? QStringLiteral("LibreOffice failed (exit code %1)").arg(run.exitCode)
                                    : QStringLiteral("LibreOffice wrote nothing");
        if (!said.isEmpty())
            o.error += QStringLiteral(": ") + said;
        return o;
    }
    o.ok = true;
    o.path = result.filePath();
    return o;
}
