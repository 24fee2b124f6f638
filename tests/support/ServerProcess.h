#pragma once

#include <QProcess>
#include <QString>

class DbUrl;

// A real pelmora-server for one test: writes its configuration file into the test's scratch directory, starts
// the executable and waits for the line that names its address.
class ServerProcess
{
public:
    ~ServerProcess();

    // Starts the server with the given configuration text (written to a fresh file); false with a reason.
    bool start(const QString& configText, QString* error);
    // Starts the server on database with a free port and the other settings at their defaults.
    bool startOn(const DbUrl& database, QString* error);
    // Starts the server with an existing configuration file.
    bool startWithFile(const QString& configPath, QString* error);
    void stop();
    // Starts later servers with this limit on open files (soft and hard); 0 leaves the limit as it is.
    void setOpenFileLimit(int limit) { m_openFileLimit = limit; }
    qint64 processId() const { return m_process.processId(); }

    // "http://127.0.0.1:PORT" (or https).
    QString baseUrl() const { return m_baseUrl; }
    // Points the client's sys.ini in the scratch profile at this server.
    bool pointClientHere() const;
    // What the server wrote to standard error so far (its request log).
    QString log();

    // Writes a configuration file into the scratch directory and returns its path.
    static QString writeConfig(const QString& configText);
    // Runs the server to its end with these arguments: exit code, standard error.
    static int runToExit(const QStringList& arguments, QString* standardError);

private:
    QProcess m_process;
    QString m_baseUrl;
    QString m_log;
    int m_openFileLimit = 0;
};
