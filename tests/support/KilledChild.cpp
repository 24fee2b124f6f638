/*
 * Starts this test executable again as a child that runs a single test function with added
 * variables, and reads its standard output up to a marker. In the child, openChildDb opens the
 * database named by a variable.
 */
#include "KilledChild.h"

#include "data/Db.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

bool KilledChild::start(const QString& testFunction, const QList<QPair<QString, QString>>& variables)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& v : variables)
        env.insert(v.first, v.second);
    m_process.setProcessEnvironment(env);
    // Separate channels keep standard error out of the output that readUntil searches.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // The function name is the only argument, so QtTest runs just that function in the child.
    m_process.start(QCoreApplication::applicationFilePath(), {testFunction});
    return m_process.waitForStarted();
}

QByteArray KilledChild::readUntil(const QByteArray& marker)
{
    // A child that ended before this call has its last output still waiting here.
    QByteArray out = m_process.readAllStandardOutput();
    // Waits up to a second at a time, until the marker has arrived or the child has stopped
    // running.
    while (!out.contains(marker) && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(1000);
        out += m_process.readAllStandardOutput();
    }
    return out;
}

bool KilledChild::openChildDb(const char* variable, Db* db, QString* error)
{
    // Returns false only when the variable is unset; true means this process is the child, whether
    // or not the open succeeded.
    if (!qEnvironmentVariableIsSet(variable))
        return false;
    DbUrl url;
    if (DbUrl::parse(qEnvironmentVariable(variable), &url, error))
        db->open(url, error);
    return true;
}
