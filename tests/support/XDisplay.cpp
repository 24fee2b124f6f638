/*
 * Starts a private Xvfb server and an openbox window manager on it, and stops both in the
 * destructor, the window manager first. start() learns the display number through a pipe that Xvfb
 * writes to, then runs openbox with DISPLAY set to that display and waits until its start-up
 * command prints "ready". name() is empty until start() has returned true.
 */
#include "XDisplay.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

XDisplay::~XDisplay()
{
    // Each process that is still running gets five seconds after terminate, then a kill, followed
    // by one more wait.
    for (QProcess* p : {&m_windowManager, &m_server}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(5000))
            p->kill();
        p->waitForFinished(5000);
    }
}

bool XDisplay::start(QString* error)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty()) {
        *error = QStringLiteral("Xvfb or openbox is not installed");
        return false;
    }
    // Xvfb picks a free display itself and writes its number to the descriptor given.
    int fds[2];
    if (pipe(fds) != 0) {
        *error = QStringLiteral("pipe failed");
        return false;
    }
    // Clearing FD_CLOEXEC in the child keeps the pipe's write end open across exec, so Xvfb can
    // write to the descriptor number it is given.
    m_server.setChildProcessModifier([fd = fds[1]] { fcntl(fd, F_SETFD, 0); });
    m_server.start(xvfb, {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp")});
    ::close(fds[1]);
    // The parent's write end is closed just above, so read() reaches end of file if Xvfb exits
    // without writing a number.
    QByteArray number;
    const QDeadlineTimer deadline(20000);
    char c = 0;
    // The number is read one byte at a time until the newline, end of file or the deadline; for
    // display :5 the bytes are "5\n" and number holds "5".
    while (!deadline.hasExpired() && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    // An empty number means Xvfb closed the pipe or failed before it wrote anything.
    if (number.isEmpty() || !m_server.waitForStarted()) {
        *error = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
        return false;
    }
    m_name = QLatin1Char(':') + QString::fromLatin1(number);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    m_windowManager.setProcessEnvironment(env);
    // openbox runs its start-up command once it manages the screen: the first window maps under it.
    m_windowManager.start(openbox, {QStringLiteral("--startup"), QStringLiteral("/bin/echo ready")});
    const QDeadlineTimer managed(20000);
    // Each pass drains what has arrived so far, and each wait is given only the part of the twenty
    // seconds that is left.
    while (!m_windowManager.readAllStandardOutput().contains("ready")) {
        if (managed.hasExpired() || !m_windowManager.waitForReadyRead(int(managed.remainingTime()))) {
            *error = QStringLiteral("openbox did not start: ") +
                     QString::fromLocal8Bit(m_windowManager.readAllStandardError());
            return false;
        }
    }
    return true;
}
