#pragma once

#include "collab/MessageRow.h"
#include "data/DbUrl.h"

#include <QObject>
#include <QPointer>

class MessagePoller;
class PopupNotifier;
class QWidget;
class Workspace;

// Message polling of the main window: every SplitTime minutes of its one-second timer the mailbox is polled off
// the interface thread, due messages go to the notifier, the messages it put on the screen are recorded as
// shown, a click on a popup runs MsgBack (and opens the detail window), and the tray's tooltip tells how many
// messages wait. A poll that fails is tried again at the next period.
class MessagePolling : public QObject
{
    Q_OBJECT

public:
    // frame: the frame whose timer drives the polls and whose screen the popups use (may be nullptr in tests).
    MessagePolling(Workspace* frame, const DbUrl& url, const QString& usercode, int splitTime);
    ~MessagePolling() override;

    // Installs the polling on the frame for the session's user and database.
    static MessagePolling* install(Workspace* frame);
    // The polling installed on the main window, or nullptr.
    static MessagePolling* of(QObject* main);

    int periodSeconds() const { return m_period; }
    MessagePoller* poller() const { return m_poller; }
    PopupNotifier* notifier() const { return m_notifier; }
    // Replaces the notifier (takes ownership).
    void setNotifier(PopupNotifier* notifier);

    // Starts a poll at once; false while one is running.
    bool pollNow();

public Q_SLOTS:
    // A tick of the main window's timer.
    void onTick(int tickCount);
    // A click on a popup: the message's flags, then its detail window.
    void MsgBack(int kind, qint64 id);
    // Messages read in the message centre: their popups here close, and those queued never show.
    void messagesRead(const QList<qint64>& ids);

Q_SIGNALS:
    // The summary popup was clicked.
    void messageCentreRequested();
    // A poll finished (tests wait on it): ok false when it failed.
    void pollFinished(bool ok);

private:
    void delivered(const QList<MessageRow>& due, int waiting, const QList<qint64>& gone);
    void updateTray(int count);

    // The frame while its widget lives.
    Workspace* frame() const { return m_main ? m_frame : nullptr; }

    Workspace* m_frame;
    QPointer<QWidget> m_main;
    MessagePoller* m_poller;
    PopupNotifier* m_notifier = nullptr;
    int m_period;
};
