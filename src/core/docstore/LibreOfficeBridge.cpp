/*
 * Runs a Python bridge script as a child process that drives soffice, exchanging one JSON object
 * per line over stdin and stdout. Every request gets an increasing id and is appended to m_sent,
 * which the bridge serves in order. call() blocks in a nested event loop until its reply arrives;
 * it detects hangs from soffice's processor time, kills and restarts LibreOffice, and retries some
 * commands once. post() hands replies to a Done callback later. Messages carrying "event" are
 * queued and emitted as signals only while no call is waiting. Each event is tagged with
 * m_generation, which counts started processes.
 */
#include "docstore/LibreOfficeBridge.h"

#include "app/ProfileDirs.h"
#include "docstore/LibreOfficeHost.h"
#include "docstore/OfficeProgram.h"
#include "docstore/OfficeWaitIndicator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>

#include <csignal>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped in this file-level function.
static void initOfficeBridgeResource()
{
    Q_INIT_RESOURCE(OfficeBridge);
}

namespace {
// Null until setSettings; until then settings() builds the defaults afresh on every call.
LibreOfficeBridge::Settings* g_settings = nullptr;
// A QPointer, so it becomes null once the bridge is deleted with the application and instance()
// creates a new one.
QPointer<LibreOfficeBridge> g_instance;
OfficeWaitIndicator* g_indicator = nullptr;
// Set while the indicator shows for some request, so that a nested request does not show it again.
bool g_indicatorShown = false;

// Bytes of soffice/bridge standard error kept; only the newest part is kept.
constexpr int StderrKept = 4000;
// How long a request runs before the wait indicator shows.
constexpr int IndicatorDelayMs = 400;
// A long request past its bound goes on while soffice used at least BusyTicks of processor time (clock ticks,
// 10 ms each) in the last BusyWindowMs: it is working, not hanging.
constexpr int BusyWindowMs = 5000;
// Ten ticks of 10 ms each means 100 ms of processor time within a BusyWindowMs window.
constexpr qint64 BusyTicks = 10;

// Every command a document window can switch off, held in the profile from the start: LibreOffice holds the
// list for the whole process, and changing it while soffice runs deadlocks it.
QStringList profileCommands()
{
    QStringList names;
    for (int command : {OfficeHost::FileNew, OfficeHost::FileOpen, OfficeHost::FileClose, OfficeHost::FileSave,
                        OfficeHost::FileSaveAs, OfficeHost::FileProperties})
        names << LibreOfficeHost::commandsFor(command);
    // A switched-off command never reaches a dispatch interceptor: these stay on and the bridge routes them.
    for (const QString& routed : LibreOfficeHost::interceptedCommands())
        names.removeAll(routed);
    return names;
}

// Requests that hold no document yet: after a restart they can simply run again.
bool isRetryable(const QString& command)
{
    static const QStringList retryable = {QStringLiteral("open"),         QStringLiteral("create"),
                                          QStringLiteral("info"),         QStringLiteral("configure"),
                                          QStringLiteral("setUserLabel"), QStringLiteral("startOffice")};
    return retryable.contains(command);
}

QString waitText(const QString& command)
{
    if (command == QLatin1String("open"))
        return QCoreApplication::translate("LibreOfficeBridge", "正在用 LibreOffice 打开文档，请稍候...");
    if (command == QLatin1String("save"))
        return QCoreApplication::translate("LibreOfficeBridge", "LibreOffice 正在保存文档，请稍候...");
    return QCoreApplication::translate("LibreOfficeBridge", "正在等待 LibreOffice，请稍候...");
}

// Fields of /proc/PID/stat after the command name: [0] state, [1] parent, ... [11] utime, [12] stime.
QList<QByteArray> procStat(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The command name in parentheses may itself contain spaces or ')', so the last ')' marks its
    // real end; +2 skips ") ".
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return {};
    return text.mid(close + 2).split(' ');
}

// Writes the script only when it differs, so that a running bridge's file is left alone.
bool writeScript(const QString& path, QString* error)
{
    // Static-local initialisation registers the embedded resource once, before its first read.
    static const bool resourceReady = (initOfficeBridgeResource(), true);
    Q_UNUSED(resourceReady);
    QFile source(QStringLiteral(":/pelmora/office/pelmora_uno_bridge.py"));
    if (!source.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("LibreOfficeBridge", "程序中缺少 LibreOffice 桥接脚本。");
        return false;
    }
    const QByteArray script = source.readAll();
    QFile current(path);
    // If the current file is missing or differs, the code falls through and rewrites it.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == script)
        return true;
    current.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QCoreApplication::translate("LibreOfficeBridge", "无法创建 %1 所在的目录。").arg(path);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write never leaves half a script.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(script) != script.size() || !out.commit()) {
        *error = QCoreApplication::translate("LibreOfficeBridge", "无法写入 %1：%2").arg(path, out.errorString());
        return false;
    }
    return true;
}
} // namespace

LibreOfficeBridge::Settings LibreOfficeBridge::defaultSettings()
{
    Settings s;
    s.soffice = OfficeProgram::soffice();
    const QString profile = ProfileDirs::profileDir();
    s.profileDir = profile + QStringLiteral("/office-profile");
    s.scriptPath = profile + QStringLiteral("/office-bridge/pelmora_uno_bridge.py");
    // Headless when there is no display, or when soffice has no VCL plugin to draw windows with.
    s.headless = !displayAvailable() || !canShowWindows(s);
    s.disabledCommands = profileCommands();
    return s;
}

// The live instance takes the new settings at once. Timeouts apply to the next wait, but process
// arguments only take effect at the next start().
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
        return missing(QCoreApplication::translate("LibreOfficeBridge", "没有安装 LibreOffice（缺少 %1）。")
                           .arg(settings.soffice));
    if (!QFileInfo(settings.python).isExecutable())
        return missing(QCoreApplication::translate("LibreOfficeBridge", "缺少 %1。").arg(settings.python));
    // The uno module belongs to the system's python3 (python3-uno); asking it once is cheap and exact.
    static QHash<QString, bool> known;
    // Probe results, failures included, are cached per python path for the life of the process, so
    // a missing uno module is asked about only once.
    auto it = known.constFind(settings.python);
    if (it == known.constEnd()) {
        QProcess probe;
        probe.start(settings.python, {QStringLiteral("-I"), QStringLiteral("-c"), QStringLiteral("import uno")});
        // A probe that does not finish within 20 seconds counts as missing and is killed below.
        const bool ok =
            probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
        if (probe.state() != QProcess::NotRunning) {
            probe.kill();
            probe.waitForFinished(1000);
        }
        it = known.insert(settings.python, ok);
    }
    if (!*it)
        return missing(
            QCoreApplication::translate("LibreOfficeBridge", "%1 缺少 uno 模块（python3-uno）。").arg(settings.python));
    return true;
}

bool LibreOfficeBridge::canShowWindows(const Settings& settings)
{
    const QDir program = QFileInfo(settings.soffice).absoluteDir();
    // No libvclplug_*.so beside soffice means it can only run headless.
    return !program.entryList({QStringLiteral("libvclplug_*.so")}, QDir::Files).isEmpty();
}

bool LibreOfficeBridge::displayAvailable()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Qt's offscreen and minimal platforms show nothing, even when DISPLAY is set.
    if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

LibreOfficeBridge* LibreOfficeBridge::instance()
{
    // Created lazily and parented to the application, so its destructor's shutdown() ends the
    // bridge at application exit.
    if (!g_instance)
        g_instance = new LibreOfficeBridge(settings(), QCoreApplication::instance());
    return g_instance;
}

void LibreOfficeBridge::setWaitIndicator(OfficeWaitIndicator* indicator)
{
    g_indicator = indicator;
}

OfficeWaitIndicator* LibreOfficeBridge::waitIndicator()
{
    return g_indicator;
}

bool LibreOfficeBridge::isLongRequest(const QString& command)
{
    // Long requests are bounded by openTimeoutMs whenever they are being served ahead of another
    // request.
    return command == QLatin1String("open") || command == QLatin1String("save") || command == QLatin1String("create") ||
           command == QLatin1String("startOffice") || command == QLatin1String("preview");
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
    // The value is kept for the next start's --linger-ms and, while running, is sent at once as a
    // configure request.
    m_settings.lingerMs = ms;
    if (!isRunning())
        return true;
    return call(QStringLiteral("configure"), {{QStringLiteral("lingerMs"), ms}}, nullptr, error);
}

void LibreOfficeBridge::startInBackground()
{
    QString error;
    if (!start(&error)) {
        qWarning("LibreOfficeBridge: %s", qPrintable(error));
        return;
    }
    // Nobody waits for the reply: readOutput() drops it.
    send(QStringLiteral("startOffice"), {});
}

qint64 LibreOfficeBridge::send(const QString& command, QJsonObject message)
{
    // Ids start at 1, so post()'s 0 never names a request. m_process must be set, which start()
    // guarantees on success.
    const qint64 id = ++m_nextId;
    message.insert(QStringLiteral("id"), id);
    message.insert(QStringLiteral("cmd"), command);
    // With an empty queue the bridge begins serving this request at once, so its serving time
    // starts now.
    if (m_sent.isEmpty())
        m_servingSince.start();
    m_sent.append({id, command, false});
    m_process->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    return id;
}

qint64 LibreOfficeBridge::post(const QString& command, QJsonObject request, Done done)
{
    QString error;
    if (!start(&error)) {
        // Even a start failure reaches done through the event loop, so done never runs before
        // post() returns.
        QTimer::singleShot(0, this, [done, error] { done(false, QJsonObject(), error); });
        return 0;
    }
    const qint64 id = send(command, request);
    m_posted.insert(id, std::move(done));
    return id;
}

void LibreOfficeBridge::cancelPosted(qint64 id)
{
    // An unknown or already finished id does nothing. Marking the entry lets a waiting call show
    // why it is still held up.
    if (!m_posted.remove(id))
        return;
    for (Sent& sent : m_sent) {
        if (sent.id == id)
            sent.cancelled = true;
    }
    if (isRunning())
        m_process->write(QJsonDocument(QJsonObject{{QStringLiteral("cancel"), id}}).toJson(QJsonDocument::Compact) +
                         '\n');
}

void LibreOfficeBridge::finishPosted(qint64 id, const QJsonObject& message)
{
    // Deferred to the event loop. Taking done out of m_posted makes it run at most once, and only
    // if it was not cancelled meanwhile.
    QTimer::singleShot(0, this, [this, id, message] {
        // Cancelled meanwhile: nobody is left to tell.
        const Done done = m_posted.take(id);
        if (!done)
            return;
        if (message.value(QStringLiteral("ok")).toBool()) {
            done(true, message, QString());
            return;
        }
        QString error = message.value(QStringLiteral("error")).toString();
        // An empty message, as processFinished passes, has no "ok" and no "error", so it gets this
        // text.
        if (error.isEmpty())
            error = QCoreApplication::translate("LibreOfficeBridge", "LibreOffice 桥接进程意外结束");
        done(false, message, error);
    });
}

void LibreOfficeBridge::answered(qint64 id)
{
    // Unknown ids are ignored. Removing the head means the bridge moves to the next request, so
    // its serving time restarts.
    for (int i = 0; i < m_sent.size(); ++i) {
        if (m_sent.at(i).id != id)
            continue;
        m_sent.removeAt(i);
        // The bridge begins the next request once it has answered the one before.
        if (i == 0)
            m_servingSince.start();
        return;
    }
}

qint64 LibreOfficeBridge::officeProcessId()
{
    if (!isRunning())
        return 0;
    QJsonObject reply;
    QString error;
    if (!call(QStringLiteral("info"), {}, &reply, &error))
        return 0;
    // Asks the bridge through a blocking "info" call; 0 when not running or when the call fails.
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
    // After 20 seconds without a clean exit the bridge is killed.
    if (!process->waitForFinished(20000)) {
        process->kill();
        process->waitForFinished(2000);
    }
    // The finished handler may already have run inside waitForFinished and cleared m_process; this
    // check keeps processFinished from running twice.
    if (m_process == process)
        processFinished();
    m_officePid = 0;
}

void LibreOfficeBridge::kill()
{
    if (!m_process)
        return;
    QProcess* process = m_process;
    // soffice first, while it is still the bridge's child: the parent check keeps a reused id safe.
    const QList<QByteArray> stat = m_officePid > 0 ? procStat(m_officePid) : QList<QByteArray>();
    // Field [1] of the stat line is the parent pid. soffice is killed only while its parent is
    // still this bridge, so an unrelated process that reused the id is spared.
    if (stat.size() > 1 && stat.at(1).toLongLong() == process->processId())
        ::kill(pid_t(m_officePid), SIGKILL);
    m_officePid = 0;
    process->kill();
    process->waitForFinished(5000);
    if (m_process == process)
        processFinished();
}

qint64 LibreOfficeBridge::officeCpuTicks() const
{
    if (m_officePid <= 0)
        return 0;
    const QList<QByteArray> stat = procStat(m_officePid);
    // utime plus stime, in clock ticks; 0 when the pid is unknown or the stat line is short.
    return stat.size() > 12 ? stat.at(11).toLongLong() + stat.at(12).toLongLong() : 0;
}

bool LibreOfficeBridge::start(QString* error)
{
    if (isRunning())
        return true;
    // A dead process object is detached and deleted later, since this may run from within its own
    // signal.
    if (m_process) {
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    // The script is checked on every start, so a new client's script is in place before the next
    // bridge runs.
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
                        QString::number(qMax(10, m_settings.openTimeoutMs / 2000)),
                        QStringLiteral("--disabled-commands"),
                        m_settings.disabledCommands.join(QLatin1Char(','))};
    if (m_settings.headless)
        args << QStringLiteral("--headless");
    // The client's language decides LibreOffice's too when it is Chinese (the default, whatever the desktop says).
    if (QLocale().language() == QLocale::Chinese)
        args << QStringLiteral("--ui-locale") << QLocale().name().replace(QLatin1Char('_'), QLatin1Char('-'));

    auto* process = new QProcess(this);
    process->setProgram(m_settings.python);
    process->setArguments(args);
#ifdef Q_OS_LINUX
    // The bridge (and with it soffice) ends with the client, even when the client is killed. SIGKILL: a bridge
    // waiting on a hung soffice would never act on a polite signal.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    connect(process, &QProcess::readyReadStandardOutput, this, &LibreOfficeBridge::readOutput);
    connect(process, &QProcess::readyReadStandardError, this, [this, process] {
        m_stderr += process->readAllStandardError();
        // Only the last StderrKept bytes are kept, which stderrTail reads from.
        if (m_stderr.size() > StderrKept)
            m_stderr = m_stderr.right(StderrKept);
    });
    connect(process, &QProcess::finished, this, [this, process] {
        // A finished signal from an older, replaced process is ignored.
        if (process == m_process)
            processFinished();
    });
    // Buffers and the request queue are cleared before the new process can write, so nothing from
    // the old one mixes in.
    m_stderr.clear();
    m_pending.clear();
    m_sent.clear();
    process->start();
    if (!process->waitForStarted(10000)) {
        *error = QCoreApplication::translate("LibreOfficeBridge", "无法启动 LibreOffice 桥接进程（%1）：%2")
                     .arg(m_settings.python, process->errorString());
        // On failure m_process stays null, so isRunning() stays false and the next request tries
        // again.
        process->deleteLater();
        return false;
    }
    m_process = process;
    m_officePid = 0;
    // Waiting calls and queued events compare against this count to notice that the process they
    // belong to was replaced.
    ++m_generation;
    return true;
}

bool LibreOfficeBridge::call(const QString& command, QJsonObject request, QJsonObject* reply, QString* error,
                             int timeoutMs)
{
    // A timeout of zero or less means the settings' default.
    if (timeoutMs <= 0)
        timeoutMs = m_settings.timeoutMs;
    m_lastReason.clear();
    QElapsedTimer since;
    // The timer spans both attempts, so the reported wait is what the caller really waited.
    since.start();
    Wait how = Wait::Replied;
    if (callOnce(command, request, reply, error, timeoutMs, since, &how))
        return true;
    // A hung or overrun LibreOffice is ended here. An Ended process is already gone, and a
    // Cancelled request leaves it running.
    if (how == Wait::Hung || how == Wait::Overran)
        kill();
    // A hang or a crash leaves nothing behind that this request held: it gets one fresh LibreOffice. Work that
    // overran its bound would only overrun it again.
    if ((how == Wait::Hung || how == Wait::Ended) && isRetryable(command)) {
        qWarning("LibreOfficeBridge: %s failed (%s); trying once more with a fresh LibreOffice", qPrintable(command),
                 qPrintable(*error));
        if (callOnce(command, request, reply, error, timeoutMs, since, &how))
            return true;
        if (how == Wait::Hung || how == Wait::Overran)
            kill();
    }
    return false;
}

bool LibreOfficeBridge::callOnce(const QString& command, const QJsonObject& request, QJsonObject* reply, QString* error,
                                 int timeoutMs, const QElapsedTimer& since, Wait* how)
{
    *how = Wait::Ended;
    QString startError;
    if (!start(&startError)) {
        *error = startError;
        return false;
    }
    const qint64 id = send(command, request);
    // m_waiting tells readOutput that a caller will read this reply; replies to ids not in it are
    // dropped.
    m_waiting.insert(id);

    // m_callDepth counts nested waiting calls; events are delivered only when it is back at 0.
    ++m_callDepth;
    *how = waitFor(id, command, timeoutMs);
    --m_callDepth;
    m_waiting.remove(id);

    // The time the caller actually waited, both attempts included.
    const qint64 waited = qMax<qint64>(1, qRound64(since.elapsed() / 1000.0));
    bool ok = false;
    switch (*how) {
    case Wait::Replied: {
        const QJsonObject answer = m_replies.take(id);
        ok = answer.value(QStringLiteral("ok")).toBool();
        if (ok) {
            if (reply)
                *reply = answer;
        } else {
            *error = answer.value(QStringLiteral("error")).toString();
            // The bridge's machine-readable reason is kept in m_lastReason next to the readable
            // error.
            m_lastReason = answer.value(QStringLiteral("reason")).toString();
            if (error->isEmpty())
                *error = QCoreApplication::translate("LibreOfficeBridge", "LibreOffice 拒绝了请求。");
        }
        break;
    }
    case Wait::Ended: {
        *error = QCoreApplication::translate("LibreOfficeBridge", "LibreOffice 桥接进程意外结束");
        const QString tail = stderrTail();
        if (!tail.isEmpty())
            *error += QStringLiteral(": ") + tail;
        break;
    }
    case Wait::Hung:
        *error = QCoreApplication::translate("LibreOfficeBridge",
                                             "LibreOffice 没有响应（“%1”超过 %2 秒），已将其结束并重新启动。")
                     .arg(command)
                     .arg(waited);
        break;
    case Wait::Overran:
        *error = QCoreApplication::translate("LibreOfficeBridge",
                                             "LibreOffice 处理“%1”用了 %2 秒仍未完成，已将其结束并重新启动。")
                     .arg(command)
                     .arg(waited);
        break;
    case Wait::Cancelled:
        // LibreOffice cannot abort a load: the bridge closes whatever this request opens once it gets there, and
        // the requests behind it wait for that without being taken for a hang.
        for (Sent& sent : m_sent) {
            if (sent.id == id)
                sent.cancelled = true;
        }
        if (isRunning())
            m_process->write(QJsonDocument(QJsonObject{{QStringLiteral("cancel"), id}}).toJson(QJsonDocument::Compact) +
                             '\n');
        *error = QCoreApplication::translate("LibreOfficeBridge", "已取消。");
        break;
    }
    // queueEvent does not schedule delivery while a call waits, so the outermost call schedules it
    // on return.
    if (m_callDepth == 0 && !m_events.isEmpty() && !m_deliveryScheduled) {
        m_deliveryScheduled = true;
        QTimer::singleShot(0, this, &LibreOfficeBridge::deliverEvents);
    }
    return ok;
}

LibreOfficeBridge::Wait LibreOfficeBridge::waitFor(qint64 id, const QString& command, int timeoutMs)
{
    // A change of generation while waiting means a nested call restarted the bridge, and this
    // request is gone with it.
    const int generation = m_generation;
    OfficeWaitIndicator* indicator = g_indicator;
    bool shown = false;
    QElapsedTimer clock;
    clock.start();
    // The request the bridge is serving (this one, or one sent before it) and its bound.
    qint64 serving = -1;
    qint64 deadline = 0;
    qint64 ticksAtCheck = 0;
    Wait result = Wait::Hung;
    for (;;) {
        if (m_replies.contains(id)) {
            result = Wait::Replied;
            break;
        }
        // An empty queue while running means this request is no longer pending in the bridge.
        if (!isRunning() || m_generation != generation || m_sent.isEmpty()) {
            result = Wait::Ended;
            break;
        }
        // Cancelling is possible only after this call showed the indicator, which is what takes
        // the user's input.
        if (shown && indicator->cancelled()) {
            result = Wait::Cancelled;
            break;
        }
        const Sent& head = m_sent.first();
        if (head.id != serving) {
            serving = head.id;
            // Example: this call's timeoutMs is 10000, but an "open" from another window is at the
            // head. That open is judged against openTimeoutMs; once it is answered, this call's
            // own 10000 applies from then.
            deadline = head.id == id                 ? timeoutMs
                       : isLongRequest(head.command) ? m_settings.openTimeoutMs
                                                     : m_settings.timeoutMs;
            // The processor-time baseline is taken anew whenever the head changes.
            ticksAtCheck = officeCpuTicks();
        }
        const qint64 elapsed = m_servingSince.elapsed();
        if (elapsed >= deadline) {
            const qint64 ticks = officeCpuTicks();
            const bool busy = ticks - ticksAtCheck >= BusyTicks;
            // Busy is not hung, whatever the request: ending LibreOffice would cost every window its edits.
            if (busy && elapsed < m_settings.maxBusyMs) {
                ticksAtCheck = ticks;
                // Example: maxBusyMs 120000, the bound is reached at 10000 and soffice is busy.
                // The bound moves to min(15000, 120000), and the loop re-checks at once. At 120000
                // a still-busy soffice is Overran, an idle one Hung.
                deadline = qMin(elapsed + BusyWindowMs, qint64(m_settings.maxBusyMs));
                continue;
            }
            result = busy ? Wait::Overran : Wait::Hung;
            break;
        }
        // g_indicatorShown keeps a nested call from showing the indicator again. Only the level
        // that showed it ends it, at 1157.
        if (!shown && indicator && !g_indicatorShown && clock.elapsed() >= IndicatorDelayMs) {
            // From here on the indicator takes the user's input; before, input waits in the queue.
            const bool behindCancelled = head.id != id && head.cancelled;
            indicator->begin(behindCancelled ? QCoreApplication::translate(
                                                   "LibreOfficeBridge",
                                                   "LibreOffice 仍在打开一个已取消的文档，完成后即继续，请稍候...")
                                             : waitText(command),
                             isLongRequest(command) && command != QLatin1String("save"));
            shown = true;
            g_indicatorShown = true;
        }
        // A fresh loop on each pass wakes on a reply, on the process ending, or after the tick.
        // The tick is 1 to 100 ms long and never runs past the bound.
        QEventLoop loop;
        QTimer tick;
        tick.setSingleShot(true);
        connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &LibreOfficeBridge::replyArrived, &loop, [&loop](qint64) { loop.quit(); });
        connect(this, &LibreOfficeBridge::processGone, &loop, &QEventLoop::quit);
        tick.start(int(qBound(qint64(1), deadline - elapsed, qint64(100))));
        // User input stays queued until the indicator is shown, so the windows cannot act while
        // the request may still finish quickly.
        loop.exec(shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    if (shown) {
        g_indicatorShown = false;
        indicator->end();
    }
    return result;
}

void LibreOfficeBridge::readOutput()
{
    if (!m_process)
        return;
    // Partial lines wait in m_pending until their newline arrives.
    m_pending += m_process->readAllStandardOutput();
    int newline;
    while ((newline = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(newline);
        m_pending.remove(0, newline + 1);
        const QJsonObject message = QJsonDocument::fromJson(line).object();
        // Lines that are not a JSON object parse to an empty object and are skipped.
        if (message.isEmpty())
            continue;
        if (message.value(QStringLiteral("event")).toString() == QLatin1String("office")) {
            // The soffice pid feeds kill() and the processor-time checks in waitFor.
            m_officePid = message.value(QStringLiteral("pid")).toInteger();
            continue;
        }
        if (message.contains(QStringLiteral("event"))) {
            queueEvent(message);
            continue;
        }
        const qint64 id = message.value(QStringLiteral("id")).toInteger(-1);
        // Every reply advances the queue, including replies that nobody reads any more.
        answered(id);
        if (m_posted.contains(id)) {
            finishPosted(id, message);
            continue;
        }
        // A reply whose request was cancelled has nobody left to read it.
        if (m_waiting.contains(id))
            m_replies.insert(id, message);
        // Emitted for every reply, stored or not, so every waiting loop wakes and checks its own
        // id.
        Q_EMIT replyArrived(id);
    }
}

void LibreOfficeBridge::queueEvent(const QJsonObject& event)
{
    // "ready" is dropped here and never reaches the signals.
    if (event.value(QStringLiteral("event")).toString() == QLatin1String("ready"))
        return;
    QJsonObject tagged = event;
    // The current generation is recorded, so receivers can tell events of an older process from
    // the current one.
    tagged.insert(QStringLiteral("generation"), m_generation);
    m_events.append(tagged);
    if (m_callDepth == 0 && !m_deliveryScheduled) {
        m_deliveryScheduled = true;
        QTimer::singleShot(0, this, &LibreOfficeBridge::deliverEvents);
    }
}

void LibreOfficeBridge::deliverEvents()
{
    // A delivery timer that fires inside a waiting call's nested loop delivers nothing. callOnce
    // schedules a new one when the outermost call returns. Events of other kinds are taken off the
    // queue without a signal.
    m_deliveryScheduled = false;
    while (m_callDepth == 0 && !m_events.isEmpty()) {
        const QJsonObject event = m_events.takeFirst();
        const int generation = event.value(QStringLiteral("generation")).toInt();
        const QString kind = event.value(QStringLiteral("event")).toString();
        if (kind == QLatin1String("closed"))
            Q_EMIT documentClosed(generation, event.value(QStringLiteral("doc")).toInteger(),
                                  event.value(QStringLiteral("reason")).toString());
        else if (kind == QLatin1String("save"))
            Q_EMIT saveRequested(generation, event.value(QStringLiteral("doc")).toInteger());
        else if (kind == QLatin1String("bridgeEnded"))
            Q_EMIT bridgeEnded(generation);
    }
}

void LibreOfficeBridge::processFinished()
{
    if (m_process) {
        // Remaining output is read before the process is dropped, so its last replies and events
        // are still handled.
        m_stderr += m_process->readAllStandardError();
        readOutput();
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    m_officePid = 0;
    // An empty queue makes every waiting call see Wait::Ended.
    m_sent.clear();
    // Posted requests get no reply any more: their callers hear that the bridge ended.
    for (auto it = m_posted.cbegin(); it != m_posted.cend(); ++it)
        finishPosted(it.key(), QJsonObject());
    queueEvent({{QStringLiteral("event"), QStringLiteral("bridgeEnded")}});
    // Wakes waiting loops at once instead of after their next tick.
    Q_EMIT processGone();
}

QString LibreOfficeBridge::stderrTail() const
{
    QString text = QString::fromUtf8(m_stderr).trimmed();
    // Searching from the second-to-last character finds the start of the last line. For example,
    // "Traceback ...\nValueError: x" gives "ValueError: x", and text with no newline is returned
    // whole.
    const int cut = text.lastIndexOf(QLatin1Char('\n'), -2);
    // The last line usually says what went wrong (a Python exception's message).
    return cut >= 0 ? text.mid(cut + 1) : text;
}
