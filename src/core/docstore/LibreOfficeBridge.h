#pragma once

#include "docstore/OfficeProgram.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

class OfficeWaitIndicator;
class QProcess;

// The one python3-uno bridge process of the client (pelmora_uno_bridge.py, shipped as a resource and written
// into the profile directory), which in turn runs one soffice.bin with a private profile for every open
// document. Requests and replies are JSON lines on the bridge's standard input and output. A crash of
// LibreOffice or of the bridge ends those processes only; the next request starts them again.
//
// Requests are synchronous with a bound. While one waits, the calling thread keeps handling events; past a
// moment the wait indicator shows (and takes the user's input, modally), so the interface never freezes.
// Notifications from LibreOffice are delivered only once no request is waiting, so that no window reacts to
// them in the middle of another request.
//
// The bridge serves requests one after another, and LibreOffice cannot abort a load: a cancelled open goes on
// until LibreOffice is done with it. So the bound that decides a hang is that of the request the bridge is
// working on, counted from when it began it: a request queued behind a cancelled open waits for it and is never
// judged by its own bound. A request that outlives its bound while soffice uses no processor means LibreOffice
// hangs: the bridge and soffice are ended by their process ids (the documents they held are reported closed) and
// the next request starts them afresh; a request that holds no document (opening, creating) is then sent once
// more. Work that keeps soffice busy is not a hang: a request's bound is stretched while soffice uses the
// processor, up to maxBusyMs; past that LibreOffice is ended too, and nothing is sent again.
class LibreOfficeBridge : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        QString python = QStringLiteral("/usr/bin/python3");
        QString soffice = OfficeProgram::standardSoffice();
        // LibreOffice's private profile; kept between runs so that it starts in about a second.
        QString profileDir;
        // Where the bridge script is written from the client's resources.
        QString scriptPath;
        // No window at all: tests, and sessions without a display.
        bool headless = false;
        // How long soffice stays after the last document was released (0: it ends at once; negative: while the
        // client runs).
        int lingerMs = -1;
        int timeoutMs = 30000;
        // Opening may have to start LibreOffice first, twice on a fresh profile.
        int openTimeoutMs = 120000;
        // A request whose soffice keeps working runs at most this long.
        int maxBusyMs = 600000;
        // LibreOffice command names (without ".uno:") switched off in the profile before soffice starts.
        QStringList disabledCommands;
    };

    // Defaults for this machine: the profile under the client's profile directory, headless without a display,
    // soffice.bin from $PELMORA_SOFFICE when set.
    static Settings defaultSettings();
    // Settings used by instance(); applies when the bridge next starts.
    static void setSettings(const Settings& settings);
    static Settings settings();

    // soffice.bin, python3 and its uno module are there.
    static bool isInstalled(const Settings& settings, QString* why = nullptr);
    // This LibreOffice can show windows (the -nogui builds cannot).
    static bool canShowWindows(const Settings& settings);
    static bool displayAvailable();

    // The process-wide bridge, created on first use and ended with the application.
    static LibreOfficeBridge* instance();
    // What every bridge shows while a request takes longer than a moment (nullptr: nothing).
    static void setWaitIndicator(OfficeWaitIndicator* indicator);
    static OfficeWaitIndicator* waitIndicator();

    explicit LibreOfficeBridge(const Settings& settings, QObject* parent = nullptr);
    ~LibreOfficeBridge() override;

    // Sends one request and waits for its reply; false with *error on a refusal, a hang (after which LibreOffice
    // has been restarted), a crash or a cancellation by the user. timeoutMs 0: the bound of short requests.
    bool call(const QString& command, QJsonObject request, QJsonObject* reply, QString* error, int timeoutMs = 0);
    // What a posted request reports: its reply, or ok false with the error (and the reply's "reason", if any).
    using Done = std::function<void(bool ok, const QJsonObject& reply, const QString& error)>;
    // Sends a request without waiting for it and without showing anything (previews). done is called once, later,
    // on this object's thread: with the reply, or with the refusal, or when the bridge ended first. A request
    // posted behind others is served in its turn; a window's call waiting behind it judges it by its own bound.
    // Returns the request's id (0 when the bridge could not start: done is still called).
    qint64 post(const QString& command, QJsonObject request, Done done);
    // The poster gave up: done is never called, and the bridge skips the request or closes what it opened.
    void cancelPosted(qint64 id);
    // The "reason" of the last refused request ("password", "wrongPassword", "damaged"; empty: none given).
    QString lastReason() const { return m_lastReason; }
    // Starts LibreOffice without waiting for it, so that the first document opens at once; requests sent
    // meanwhile wait their turn in the bridge.
    void startInBackground();
    // Whether a request of this name may run longer than a moment (the bound of openTimeoutMs applies).
    static bool isLongRequest(const QString& command);
    // Increases each time the bridge process starts: document ids of an earlier generation are gone.
    int generation() const { return m_generation; }
    bool isRunning() const;
    // A request is waiting for its reply (this one may be asked from inside that wait, by a timer).
    bool isWaiting() const { return m_callDepth > 0; }
    const Settings& currentSettings() const { return m_settings; }
    int openTimeoutMs() const { return m_settings.openTimeoutMs; }
    // How long soffice stays after the last document was released; takes effect at once.
    bool setLinger(int ms, QString* error);
    // The soffice.bin process id, 0 when none runs (checks and tests).
    qint64 officeProcessId();
    // The bridge's own process id, 0 when it does not run.
    qint64 processId() const;
    // Ends the bridge and LibreOffice, closing every document without storing it.
    void shutdown();
    // Ends the bridge and soffice at once by their process ids (a hang); the next request starts them afresh.
    void kill();
    // The soffice.bin process id as the bridge last reported it, without asking it (0: none).
    qint64 reportedOfficePid() const { return m_officePid; }

Q_SIGNALS:
    // A document is no longer open in LibreOffice; reason "user" (closed there) or "ended" (LibreOffice ended).
    void documentClosed(int generation, qint64 document, const QString& reason);
    // The user asked LibreOffice to save the document (Ctrl+S, File > Save); nothing was written yet.
    void saveRequested(int generation, qint64 document);
    // The bridge process ended: every document of that generation is gone.
    void bridgeEnded(int generation);

    void replyArrived(qint64 id);
    void processGone();

private:
    // How a wait ended. Hung: the request being served outlived its bound while soffice did nothing; Overran:
    // soffice kept working on it past maxBusyMs.
    enum class Wait { Replied, Ended, Hung, Overran, Cancelled };
    // A request sent to the bridge and not answered yet, in the order the bridge serves them.
    struct Sent
    {
        qint64 id = 0;
        QString command;
        bool cancelled = false;
    };

    bool start(QString* error);
    qint64 send(const QString& command, QJsonObject message);
    void answered(qint64 id);
    // Hands a posted request's answer to its Done from the event loop, never from inside readOutput().
    void finishPosted(qint64 id, const QJsonObject& message);
    bool callOnce(const QString& command, const QJsonObject& request, QJsonObject* reply, QString* error, int timeoutMs,
                  const QElapsedTimer& since, Wait* how);
    Wait waitFor(qint64 id, const QString& command, int timeoutMs);
    // CPU time soffice has used so far, in clock ticks (0 when unknown).
    qint64 officeCpuTicks() const;
    void readOutput();
    void processFinished();
    void queueEvent(const QJsonObject& event);
    void deliverEvents();
    QString stderrTail() const;

    Settings m_settings;
    QProcess* m_process = nullptr;
    QByteArray m_pending;
    QByteArray m_stderr;
    QHash<qint64, QJsonObject> m_replies;
    QSet<qint64> m_waiting;
    QList<Sent> m_sent;
    // Since the bridge began the first of m_sent.
    QElapsedTimer m_servingSince;
    QHash<qint64, Done> m_posted;
    QList<QJsonObject> m_events;
    QString m_lastReason;
    qint64 m_nextId = 0;
    qint64 m_officePid = 0;
    int m_generation = 0;
    int m_callDepth = 0;
    bool m_deliveryScheduled = false;
};
