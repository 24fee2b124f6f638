#include "LibreOfficeBridge.h"

#include "ProfileDirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

static void initOfficeBridgeResource()
{
    Q_INIT_RESOURCE(OfficeBridge);
}

namespace {
LibreOfficeBridge::Settings* g_settings = nullptr;
QPointer<LibreOfficeBridge> g_instance;

constexpr int StderrKept = 4000;

// Writes the script only when it differs, so that a running bridge's file is left alone.
bool writeScript(const QString& path, QString* error)
{
    static const bool resourceReady = (initOfficeBridgeResource(), true);
    Q_UNUSED(resourceReady);
    QFile source(QStringLiteral(":/pelmora/office/pelmora_uno_bridge.py"));
    if (!source.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("the LibreOffice bridge script is missing from the program");
        return false;
    }
    const QByteArray script = source.readAll();
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == script)
        return true;
    current.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("cannot create the directory of %1").arg(path);
        return false;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(script) != script.size() || !out.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}
} // namespace

LibreOfficeBridge::Settings LibreOfficeBridge::defaultSettings()
{
    Settings s;
    // A LibreOffice installed elsewhere (/opt/libreoffice…/program/soffice.bin).
    const QString soffice = qEnvironmentVariable("PELMORA_SOFFICE");
    if (!soffice.isEmpty())
        s.soffice = soffice;
    const QString profile = ProfileDirs::profileDir();
    s.profileDir = profile + QStringLiteral("/office-profile");
    s.scriptPath = profile + QStringLiteral("/office-bridge/pelmora_uno_bridge.py");
    s.headless = !displayAvailable() || !canShowWindows(s);
    return s;
}

void LibreOfficeBridge::setSettings(const Settings& settings)
{
    if (!g_settings)
        g_settings = new Settings(settings);
    else
        *g_settings = settings;
    if (g_instance)
        g_instance->m_settings = settings;
}

LibreOfficeBridge::Settings LibreOfficeBridge::settings()
{
    return g_settings ? *g_settings : defaultSettings();
}

bool LibreOfficeBridge::isInstalled(const Settings& settings, QString* why)
{
    auto missing = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    if (!QFileInfo(settings.soffice).isExecutable())
        return missing(QStringLiteral("LibreOffice is not installed (%1 is missing)").arg(settings.soffice));
    if (!QFileInfo(settings.python).isExecutable())
        return missing(QStringLiteral("%1 is missing").arg(settings.python));
    // The uno module belongs to the system's python3 (python3-uno); asking it once is cheap and exact.
    static QHash<QString, bool> known;
    auto it = known.constFind(settings.python);
    if (it == known.constEnd()) {
        QProcess probe;
        probe.start(settings.python, {QStringLiteral("-I"), QStringLiteral("-c"), QStringLiteral("import uno")});
        const bool ok =
            probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
        if (probe.state() != QProcess::NotRunning) {
            probe.kill();
            probe.waitForFinished(1000);
        }
        it = known.insert(settings.python, ok);
    }
    if (!*it)
        return missing(QStringLiteral("the uno module of %1 is missing (python3-uno)").arg(settings.python));
    return true;
}

bool LibreOfficeBridge::canShowWindows(const Settings& settings)
{
    const QDir program = QFileInfo(settings.soffice).absoluteDir();
    return !program.entryList({QStringLiteral("libvclplug_*.so")}, QDir::Files).isEmpty();
}

bool LibreOfficeBridge::displayAvailable()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

LibreOfficeBridge* LibreOfficeBridge::instance()
{
    if (!g_instance)
        g_instance = new LibreOfficeBridge(settings(), QCoreApplication::instance());
    return g_instance;
}

LibreOfficeBridge::LibreOfficeBridge(const Settings& settings, QObject* parent) : QObject(parent), m_settings(settings)
{
}

LibreOfficeBridge::~LibreOfficeBridge()
{
    shutdown();
}

bool LibreOfficeBridge::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool LibreOfficeBridge::setLinger(int ms, QString* error)
{
    m_settings.lingerMs = ms;
    if (!isRunning())
        return true;
    return call(QStringLiteral("configure"), {{QStringLiteral("lingerMs"), ms}}, nullptr, error);
}

qint64 LibreOfficeBridge::officeProcessId()
{
    if (!isRunning())
        return 0;
    QJsonObject reply;
    QString error;
    if (!call(QStringLiteral("info"), {}, &reply, &error))
        return 0;
    return reply.value(QStringLiteral("officePid")).toInteger();
}

qint64 LibreOfficeBridge::processId() const
{
    return isRunning() ? m_process->processId() : 0;
}

void LibreOfficeBridge::shutdown()
{
    if (!m_process)
        return;
    QProcess* process = m_process;
    // End of input tells the bridge to close every document and end soffice.
    process->closeWriteChannel();
    if (!process->waitForFinished(20000)) {
        process->kill();
        process->waitForFinished(2000);
    }
    if (m_process == process)
        processFinished();
}

bool LibreOfficeBridge::start(QString* error)
{
    if (isRunning())
        return true;
    if (m_process) {
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    if (!writeScript(m_settings.scriptPath, error))
        return false;
    QStringList args = {QStringLiteral("-I"),
                        m_settings.scriptPath,
                        QStringLiteral("--soffice"),
                        m_settings.soffice,
                        QStringLiteral("--profile"),
                        m_settings.profileDir,
                        QStringLiteral("--linger-ms"),
                        QString::number(m_settings.lingerMs),
                        QStringLiteral("--connect-timeout"),
                        QString::number(qMax(10, m_settings.openTimeoutMs / 2000))};
    if (m_settings.headless)
        args << QStringLiteral("--headless");

    auto* process = new QProcess(this);
    process->setProgram(m_settings.python);
    process->setArguments(args);
#ifdef Q_OS_LINUX
    // The bridge (and with it soffice) ends with the client, even when the client is killed.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    connect(process, &QProcess::readyReadStandardOutput, this, &LibreOfficeBridge::readOutput);
    connect(process, &QProcess::readyReadStandardError, this, [this, process] {
        m_stderr += process->readAllStandardError();
        if (m_stderr.size() > StderrKept)
            m_stderr = m_stderr.right(StderrKept);
    });
    connect(process, &QProcess::finished, this, [this, process] {
        if (process == m_process)
            processFinished();
    });
    m_stderr.clear();
    m_pending.clear();
    process->start();
    if (!process->waitForStarted(10000)) {
        *error = QStringLiteral("cannot start the LibreOffice bridge (%1): %2")
                     .arg(m_settings.python, process->errorString());
        process->deleteLater();
        return false;
    }
    m_process = process;
    ++m_generation;
    return true;
}

bool LibreOfficeBridge::call(const QString& command, QJsonObject request, QJsonObject* reply, QString* error,
                             int timeoutMs)
{
    if (timeoutMs <= 0)
        timeoutMs = m_settings.timeoutMs;
    QString startError;
    if (!start(&startError)) {
        *error = startError;
        return false;
    }
    const qint64 id = ++m_nextId;
    request.insert(QStringLiteral("id"), id);
    request.insert(QStringLiteral("cmd"), command);
    m_process->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    m_waiting.insert(id);

    ++m_callDepth;
    if (!m_replies.contains(id)) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &LibreOfficeBridge::replyArrived, &loop, [&loop, id](qint64 got) {
            if (got == id)
                loop.quit();
        });
        connect(this, &LibreOfficeBridge::processGone, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        if (isRunning())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    --m_callDepth;
    m_waiting.remove(id);

    bool ok = false;
    if (m_replies.contains(id)) {
        const QJsonObject answer = m_replies.take(id);
        ok = answer.value(QStringLiteral("ok")).toBool();
        if (ok) {
            if (reply)
                *reply = answer;
        } else {
            *error = answer.value(QStringLiteral("error")).toString();
            if (error->isEmpty())
                *error = QStringLiteral("LibreOffice refused the request");
        }
    } else if (!isRunning()) {
        *error = QStringLiteral("the LibreOffice bridge ended");
        const QString tail = stderrTail();
        if (!tail.isEmpty())
            *error += QStringLiteral(": ") + tail;
    } else {
        *error = QStringLiteral("LibreOffice did not answer \"%1\" within %2 s").arg(command).arg(timeoutMs / 1000.0);
    }
    if (m_callDepth == 0 && !m_events.isEmpty() && !m_deliveryScheduled) {
        m_deliveryScheduled = true;
        QTimer::singleShot(0, this, &LibreOfficeBridge::deliverEvents);
    }
    return ok;
}

void LibreOfficeBridge::readOutput()
{
    if (!m_process)
        return;
    m_pending += m_process->readAllStandardOutput();
    int newline;
    while ((newline = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(newline);
        m_pending.remove(0, newline + 1);
        const QJsonObject message = QJsonDocument::fromJson(line).object();
        if (message.isEmpty())
            continue;
        if (message.contains(QStringLiteral("event"))) {
            queueEvent(message);
            continue;
        }
        const qint64 id = message.value(QStringLiteral("id")).toInteger(-1);
        // A reply whose request already timed out has nobody left to read it.
        if (m_waiting.contains(id)) {
            m_replies.insert(id, message);
            Q_EMIT replyArrived(id);
        }
    }
}

void LibreOfficeBridge::queueEvent(const QJsonObject& event)
{
    if (event.value(QStringLiteral("event")).toString() == QLatin1String("ready"))
        return;
    QJsonObject tagged = event;
    tagged.insert(QStringLiteral("generation"), m_generation);
    m_events.append(tagged);
    if (m_callDepth == 0 && !m_deliveryScheduled) {
        m_deliveryScheduled = true;
        QTimer::singleShot(0, this, &LibreOfficeBridge::deliverEvents);
    }
}

void LibreOfficeBridge::deliverEvents()
{
    m_deliveryScheduled = false;
    while (m_callDepth == 0 && !m_events.isEmpty()) {
        const QJsonObject event = m_events.takeFirst();
        const int generation = event.value(QStringLiteral("generation")).toInt();
        const QString kind = event.value(QStringLiteral("event")).toString();
        if (kind == QLatin1String("closed"))
            Q_EMIT documentClosed(generation, event.value(QStringLiteral("doc")).toInteger(),
                                  event.value(QStringLiteral("reason")).toString());
        else if (kind == QLatin1String("bridgeEnded"))
            Q_EMIT bridgeEnded(generation);
    }
}

void LibreOfficeBridge::processFinished()
{
    if (m_process) {
        m_stderr += m_process->readAllStandardError();
        readOutput();
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    queueEvent({{QStringLiteral("event"), QStringLiteral("bridgeEnded")}});
    Q_EMIT processGone();
}

QString LibreOfficeBridge::stderrTail() const
{
    QString text = QString::fromUtf8(m_stderr).trimmed();
    const int cut = text.lastIndexOf(QLatin1Char('\n'), -2);
    // The last line usually says what went wrong (a Python exception's message).
    return cut >= 0 ? text.mid(cut + 1) : text;
}
