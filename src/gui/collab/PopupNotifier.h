#pragma once

#include "collab/MessageRow.h"
#include "gui/collab/NotificationPopup.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QScreen;
class QWidget;

// The desktop notifier: pops due messages up at the bottom right of the screen the main window is on, stacked
// upwards without covering each other. At most three message popups show at once; the others wait in turn behind
// one summary popup "还有 N 条新消息" (a click on it asks for the message centre) and show as popups close.
// A click on a message popup reports MsgBack(kind, id). A message is reported as shown only once its popup is on
// the screen; one whose popup cannot be shown is forgotten with those waiting behind it and given back
// (released), so that they wait in the database again and come with the next poll, at this desk or another.
class PopupNotifier : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxPopups = 3;
    // How long a kind 0 popup stays; the others stay until clicked or closed.
    static constexpr int kKindZeroShowMs = 3000;

    // anchor: the main window, whose screen the popups use.
    explicit PopupNotifier(QWidget* anchor, QObject* parent = nullptr);
    ~PopupNotifier() override;

    // The due messages of a poll; messages already shown or waiting here are not taken twice.
    void deliver(const QList<MessageRow>& due);
    // The ids of the messages waiting here behind the popups: handed to this desk, not yet on the screen.
    QList<qint64> queuedIds() const;
    QList<MessageRow> queued() const { return m_queue; }
    // Messages on the screen or waiting behind them.
    int waitingCount() const { return int(m_visible.size() + m_queue.size()); }
    // The message popups on the screen, the lowest first.
    QList<NotificationPopup*> popups() const;
    NotificationPopup* summaryPopup() const { return m_summary; }
    // "还有 N 条新消息".
    static QString summaryText(int count);
    // Closes every popup and forgets the waiting messages (sign-out, exit); those are released.
    void clear();
    // Messages read elsewhere (the message centre): their popups close and those queued never show. Nothing is
    // written: they are recorded as viewed already.
    void forget(const QList<qint64>& ids);

Q_SIGNALS:
    void MsgBack(int kind, qint64 id);
    // The messages whose popups came on the screen: they must be recorded as shown.
    void shown(const QList<MessageRow>& messages);
    void summaryClicked();
    void waitingCountChanged(int count);
    void displayFailed(const MessageRow& message);
    // Messages handed here whose popups never came on the screen and never will: they must wait again.
    void released(const QList<MessageRow>& messages);

protected:
    // Puts a popup for the message on the screen at the given place; nullptr when it could not be shown.
    virtual NotificationPopup* DisplayAlert(const MessageRow& message, const QPoint& topLeft);

private:
    struct Shown
    {
        // Guarded: a popup may be closed (and so deleted) by others, the main window's exit for one.
        QPointer<NotificationPopup> popup;
        MessageRow message;
    };

    void fill();
    void closed(NotificationPopup* popup, bool clicked);
    // A popup that went away without passing through closed(): its message stays shown, its slot is freed.
    void lost();
    void restack();
    void updateSummary();
    void closeSummary();
    QScreen* screen() const;
    // The top left corner of the slot-th popup from the bottom.
    QPoint slotPosition(int slot) const;

    QPointer<QWidget> m_anchor;
    QList<Shown> m_visible;
    QList<MessageRow> m_queue;
    QSet<qint64> m_known;
    QPointer<NotificationPopup> m_summary;
    int m_lastCount = 0;
};
