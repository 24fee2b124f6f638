/*
 * Runs this test executable again as a child with extra environment variables, collects how it
 * ended along with its output, and turns that into a one-line failure text. On the child's side,
 * runClient registers the script before entering the client's own entry point.
 */
#include "ClientChild.h"

#include "gui/main/ClientApp.h"

#include <QCoreApplication>
#include <QProcess>

namespace ClientChild {

QString Result::failure() const
{
    // Checked in this order: a child that did not end within the wait is reported as such, before
    // any crash or status.
    if (!finished)
        return QStringLiteral("did not end: ") + err;
    if (crashed)
        return QStringLiteral("crashed: ") + err;
    if (exitCode != 0)
        return QStringLiteral("status %1: ").arg(exitCode) + err;
    return QString();
}

Result run(const QList<QPair<QString, QString>>& variables)
{
    Result result;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& v : variables)
        env.insert(v.first, v.second);
    child.setProcessEnvironment(env);
    // The executable restarts itself with no arguments; only the added variables tell it what to
    // do.
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForStarted()) {
        result.err = child.errorString();
        return result;
    }
    result.finished = child.waitForFinished(120000);
    // A child still running after the wait is killed, and the fields below are read after that.
    if (!result.finished)
        child.kill();
    result.crashed = child.exitStatus() != QProcess::NormalExit;
    result.exitCode = child.exitCode();
    result.out = QString::fromUtf8(child.readAllStandardOutput());
    result.err = QString::fromUtf8(child.readAllStandardError());
    return result;
}

int runClient(int argc, char* argv[], void (*script)())
{
    // Qt runs a pre-routine when the QCoreApplication is constructed; the call below goes to the
    // global runClient, not this namespace's.
    qAddPreRoutine(script);
    return ::runClient(argc, argv);
}

} // namespace ClientChild
