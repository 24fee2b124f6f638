#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>

class Db;

// This test binary started again on one of its own test functions, as the client that a test kills in the
// middle of an operation; the extra variables tell the child what to do.
class KilledChild
{
public:
    // In the child: true when variable is set, with db opened on the database URL it names (*error otherwise).
    static bool openChildDb(const char* variable, Db* db, QString* error);

    // Starts the child with the variables added to this process's environment; false when it did not start.
    bool start(const QString& testFunction, const QList<QPair<QString, QString>>& variables);
    // Reads the child's output until it holds marker or the child has ended; everything read so far.
    QByteArray readUntil(const QByteArray& marker);

    void kill() { m_process.kill(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    bool waitForFinished() { return m_process.waitForFinished(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    QByteArray readAllStandardError() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
};
