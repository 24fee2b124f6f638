/*
 * Starts xdg-open on the path's absolute form as a child process owned by the application object,
 * and keeps a heap buffer holding only the tail of its standard error. A local event loop then
 * waits until xdg-open finishes or settleMs pass, whichever comes first. A process still running
 * after that counts as success and deletes itself when it ends. Otherwise success means a normal
 * exit with code 0, and a failure message is built from the last line of standard error.
 */
#include "docstore/DesktopOpen.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace {
// Only the newest 4000 bytes of standard error are kept, which is plenty, since the failure text
// uses only the last line.
constexpr int StderrKept = 4000;
}

bool DesktopOpen::open(const QString& path, QString* error, int settleMs)
{
    // An absolute path can never be read as an option; no shell is involved.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The application object is the parent so that a process still running after open returns
    // keeps an owner.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({absolute});
    process->setStandardOutputFile(QProcess::nullDevice());
    // The buffer is on the heap because the read slot can fire long after open has returned; the
    // destroyed connection below frees it together with the process.
    auto* stderrText = new QByteArray;
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process, stderrText] {
        // Read on for as long as the application runs, so that its output never fills the pipe.
        stderrText->append(process->readAllStandardError());
        // Past the limit only the tail survives: after 4100 bytes have arrived, the first 100 are
        // dropped.
        if (stderrText->size() > StderrKept)
            *stderrText = stderrText->right(StderrKept);
    });
    QObject::connect(process, &QObject::destroyed, process, [stderrText] { delete stderrText; });

    process->start();
    if (!process->waitForStarted(5000)) {
        if (error)
            *error = QCoreApplication::translate("DesktopOpen", "无法启动 xdg-open 来打开“%1”：%2")
                         .arg(absolute, process->errorString());
        delete process;
        return false;
    }
    if (process->state() != QProcess::NotRunning) {
        QEventLoop loop;
        QTimer settle;
        settle.setSingleShot(true);
        QObject::connect(&settle, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
        settle.start(settleMs);
        // Timers and other non-input events keep running during the wait; user input is held back
        // until the loop ends.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (process->state() != QProcess::NotRunning) {
        // The application runs in xdg-open's place; the process object goes when it ends.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
    // Bytes that arrived too late for the read slot are drained here so the last line is complete.
    stderrText->append(process->readAllStandardError());
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    if (!ok && error) {
        const QList<QByteArray> lines = stderrText->trimmed().split('\n');
        // Standard error such as "warning\nno method available\n" gives the reason "no method
        // available"; empty standard error gives an empty reason and no bracketed part.
        const QString reason = QString::fromLocal8Bit(lines.isEmpty() ? QByteArray() : lines.last()).trimmed();
        *error = QCoreApplication::translate("DesktopOpen", "系统没有可以打开“%1”的默认程序")
                     .arg(QFileInfo(absolute).fileName());
        if (!reason.isEmpty())
            *error += QCoreApplication::translate("DesktopOpen", "（%1）").arg(reason);
        *error += QCoreApplication::translate("DesktopOpen", "。");
    }
    process->deleteLater();
    return ok;
}
