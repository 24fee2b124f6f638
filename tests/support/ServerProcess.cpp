/*
 * Runs pelmora-server as a child process. start() and startOn() write a configuration into a
 * uniquely named .ini file and hand it to startWithFile(), which launches the executable and reads
 * standard output up to the first newline, taking the base URL from its "listening on" text.
 * stop() terminates the server, killing it if needed, and log() appends standard error to m_log on
 * each call so text read once is kept. runToExit() is a separate one-shot run that does not touch
 * the member process.
 */
#include "ServerProcess.h"

#include "TestEnv.h"
#include "app/IniFile.h"
#include "app/ProfileDirs.h"
#include "app/ServerSettings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <sys/resource.h>

ServerProcess::~ServerProcess()
{
    stop();
}

QString ServerProcess::writeConfig(const QString& configText)
{
    // Falls back to the system temporary directory when TestEnv::setUp() has not run.
    const QString dir = TestEnv::root().isEmpty() ? QDir::tempPath() : TestEnv::root();
    const QString path =
        dir + QStringLiteral("/server-") + QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".ini");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(configText.toUtf8());
    return path;
}

bool ServerProcess::start(const QString& configText, QString* error)
{
    return startWithFile(writeConfig(configText), error);
}

bool ServerProcess::startOn(const DbUrl& database, QString* error)
{
    ServerSettings settings;
    settings.database = database;
    // Port 0 per the header's "free port"; the address actually used comes back in the server's
    // first output line.
    settings.port = 0;
    return start(settings.toIniText(), error);
}

bool ServerProcess::pointClientHere() const
{
    // Writes m_baseUrl, which is empty until a start has succeeded.
    return WriteToINI(QStringLiteral("web"), QStringLiteral("webserver"), m_baseUrl, ProfileDirs::iniPath());
}

bool ServerProcess::startWithFile(const QString& configPath, QString* error)
{
    m_process.setProgram(QStringLiteral(PELMORA_SERVER_EXE));
    m_process.setArguments({QStringLiteral("--config"), configPath});
    const int limit = m_openFileLimit;
    // The modifier runs in the child before exec, so setrlimit affects only the server; the limit
    // is captured by value, so a later setOpenFileLimit does not change this start.
    m_process.setChildProcessModifier([limit] {
        if (limit > 0) {
            const rlimit l{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            setrlimit(RLIMIT_NOFILE, &l);
        }
    });
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("pelmora-server did not start: ") + m_process.errorString();
        return false;
    }
    QByteArray out;
    // Output may arrive in pieces, so reading goes on until a newline is in, with each wait
    // allowed ten seconds.
    while (!out.contains('\n')) {
        if (!m_process.waitForReadyRead(10000)) {
            *error = QStringLiteral("pelmora-server printed no address: ") + log();
            stop();
            return false;
        }
        out += m_process.readAllStandardOutput();
    }
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("listening on (https?://\\S+)")).match(QString::fromUtf8(out));
    if (!m.hasMatch()) {
        *error = QStringLiteral("unexpected first line: ") + QString::fromUtf8(out);
        stop();
        return false;
    }
    m_baseUrl = m.captured(1);
    return true;
}

QString ServerProcess::log()
{
    // Standard error is drained and appended on every call, so the returned text only grows and
    // includes what stop() collected.
    m_log += QString::fromUtf8(m_process.readAllStandardError());
    return m_log;
}

void ServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Terminate first so the server can shut down on its own; kill only after five seconds without
    // an exit.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    log();
}

int ServerProcess::runToExit(const QStringList& arguments, QString* standardError)
{
    QProcess p;
    p.start(QStringLiteral(PELMORA_SERVER_EXE), arguments);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        *standardError = QStringLiteral("still running");
        return -1;
    }
    *standardError = QString::fromUtf8(p.readAllStandardError());
    // A crash gives -1, the same value as a timeout, and its exit code is not looked at.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
