/*
 * Keeps delivered messages either queued or on screen as popups. deliver() records new ids in
 * m_known and appends them to m_queue. fill() moves queued messages into m_visible, up to
 * kMaxPopups, each in the next slot up from the bottom right corner, then restacks and refreshes
 * the summary popup that counts the rest. closed(), forget() and lost() take entries out, and all
 * but lost() refill. m_known holds the ids taken here, so a poll that hands one out again does not
 * queue it twice.
 */
#include "gui/collab/PopupNotifier.h"

#include "gui/collab/NotificationPopup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
// kMargin keeps the popups off the screen's edges; kGap separates stacked popups.
constexpr int kMargin = 8;
constexpr int kGap = 6;
} // namespace

PopupNotifier::PopupNotifier(QWidget* anchor, QObject* parent) : QObject(parent), m_anchor(anchor) {}

PopupNotifier::~PopupNotifier()
{
    clear();
}

QString PopupNotifier::summaryText(int count)
{
    return tr("还有 %n 条新消息", nullptr, count);
}

QList<NotificationPopup*> PopupNotifier::popups() const
{
    QList<NotificationPopup*> list;
    for (const Shown& s : m_visible) {
        if (s.popup)
            list << s.popup.data();
    }
    return list;
}

void PopupNotifier::clear()
{
    // Copies are taken and the members emptied first, so popups reacting while they close find
    // nothing left to act on. released() then carries only what was still queued.
    const QList<Shown> visible = m_visible;
    const QList<MessageRow> queued = m_queue;
    m_visible.clear();
    m_queue.clear();
    m_known.clear();
    for (const Shown& s : visible) {
        if (!s.popup)
            continue;
        // Disconnected before closing, so the popup's signals cannot reach closed() or lost()
        // while the lists are being cleared.
        s.popup->disconnect(this);
        s.popup->close();
    }
    closeSummary();
    // With the queue now empty, this only closes the summary and reports a waiting count of 0 if
    // the count was not 0 already.
    updateSummary();
    if (!queued.isEmpty())
        Q_EMIT released(queued);
}

void PopupNotifier::forget(const QList<qint64>& ids)
{
    // The count taken before lets fill() run only when something was really removed. Example: ids
    // {5}, visible {3,5} and an empty queue give 2 before and 1 after, so the freed slot is
    // refilled and restacked.
    const int before = int(m_visible.size() + m_queue.size());
    m_queue.removeIf([&](const MessageRow& message) { return ids.contains(message.id); });
    // Walks backwards so that takeAt() does not shift entries that are still to be checked.
    for (int i = int(m_visible.size()) - 1; i >= 0; --i) {
        if (!ids.contains(m_visible.at(i).message.id))
            continue;
        const QPointer<NotificationPopup> popup = m_visible.takeAt(i).popup;
        if (popup) {
            popup->disconnect(this);
            popup->close();
        }
    }
    for (qint64 id : ids)
        m_known.remove(id);
    if (int(m_visible.size() + m_queue.size()) != before)
        fill();
}

QList<qint64> PopupNotifier::queuedIds() const
{
    QList<qint64> ids;
    for (const MessageRow& message : m_queue)
        ids << message.id;
    return ids;
}

void PopupNotifier::closeSummary()
{
    // Forgotten before it closes: a closed popup deletes itself later and must not be shown again.
    if (NotificationPopup* summary = m_summary.data()) {
        m_summary = nullptr;
        summary->disconnect(this);
        summary->close();
    }
}

void PopupNotifier::deliver(const QList<MessageRow>& due)
{
    QList<MessageRow> again;
    for (const MessageRow& message : due) {
        if (m_known.contains(message.id)) {
            // Handed out again while its popup is still on the screen here (a sign-in elsewhere lets unviewed
            // messages wait again): it is shown, and stays so.
            for (const Shown& s : std::as_const(m_visible)) {
                // Only an id still on screen is reported as shown again; a known id that is only
                // queued is skipped without a report.
                if (s.message.id == message.id)
                    again << message;
            }
            continue;
        }
        m_known.insert(message.id);
        m_queue.append(message);
    }
    if (!again.isEmpty())
        Q_EMIT shown(again);
    fill();
}

QScreen* PopupNotifier::screen() const
{
    // Uses the anchor's screen while the anchor exists and is on a screen, otherwise the primary
    // screen, which can also be null.
    if (m_anchor && m_anchor->screen())
        return m_anchor->screen();
    return QGuiApplication::primaryScreen();
}

QPoint PopupNotifier::slotPosition(int slot) const
{
    // Slot 0 sits kMargin in from the available area's bottom right corner, and each higher slot
    // adds one popup height plus kGap. With an area bottom of 1039, slot 0's top is 1039-8-110+1 =
    // 922 and slot 1's is 1039-8-220-6+1 = 806, which is 116 higher.
    const QRect area = screen() ? screen()->availableGeometry() : QRect();
    const QSize size = NotificationPopup::popupSize();
    return {area.right() - kMargin - size.width() + 1,
            area.bottom() - kMargin - (slot + 1) * size.height() - slot * kGap + 1};
}

NotificationPopup* PopupNotifier::DisplayAlert(const MessageRow& message, const QPoint& topLeft)
{
    // With no screen at all, no popup is made, and fill() treats the message as one that cannot be
    // shown.
    if (!screen())
        return nullptr;
    auto* popup = new NotificationPopup(tr("消息提醒") + QStringLiteral(" - ") + message.moduleName(),
                                        message.popupText(), message.type == 0 ? kKindZeroShowMs : 0);
    popup->move(topLeft);
    popup->show();
    // A popup the window system did not make visible counts as a failure. It is deleted at once,
    // so it never reaches m_visible or shown().
    if (!popup->isVisible()) {
        delete popup;
        return nullptr;
    }
    return popup;
}

void PopupNotifier::fill()
{
    QList<MessageRow> shownNow;
    // Slots fill in order, so each new popup takes the slot just above those already shown.
    while (m_visible.size() < kMaxPopups && !m_queue.isEmpty()) {
        const MessageRow message = m_queue.takeFirst();
        NotificationPopup* popup = DisplayAlert(message, slotPosition(int(m_visible.size())));
        if (!popup) {
            // It and those behind it wait again in the database for the next poll.
            QList<MessageRow> back{message};
            back += m_queue;
            // The ids are dropped from m_known so that deliver() queues these messages again when
            // the next poll hands them back.
            m_known.remove(message.id);
            for (const MessageRow& waiting : std::as_const(m_queue))
                m_known.remove(waiting.id);
            m_queue.clear();
            Q_EMIT displayFailed(message);
            Q_EMIT released(back);
            break;
        }
        // Connected only after a successful show. A click ends in MsgBack, dismissal only closes
        // the popup, and destroyed() catches a popup closed by anyone else.
        m_visible.append({popup, message});
        connect(popup, &NotificationPopup::clicked, this, [this, popup] { closed(popup, true); });
        connect(popup, &NotificationPopup::dismissed, this, [this, popup] { closed(popup, false); });
        connect(popup, &QObject::destroyed, this, &PopupNotifier::lost);
        shownNow << message;
    }
    // A single shown() covers every popup put up in this pass.
    if (!shownNow.isEmpty())
        Q_EMIT shown(shownNow);
    restack();
    updateSummary();
}

void PopupNotifier::closed(NotificationPopup* popup, bool clicked)
{
    for (int i = 0; i < m_visible.size(); ++i) {
        if (m_visible.at(i).popup != popup)
            continue;
        // The message's id is forgotten with its entry, so a later delivery of the same message is
        // queued as new.
        const MessageRow message = m_visible.takeAt(i).message;
        m_known.remove(message.id);
        // Disconnected first, so the destroyed() of the closing popup does not also run lost().
        popup->disconnect(this);
        popup->close();
        if (clicked)
            Q_EMIT MsgBack(message.type, message.id);
        break;
    }
    // Runs even when the popup was not found, filling any free slot from the queue.
    fill();
}

void PopupNotifier::lost()
{
    // Neither a refill nor a summary here: popups go this way when the client closes its windows.
    m_visible.removeIf([](const Shown& s) { return s.popup.isNull(); });
    restack();
    // waitingCountChanged() fires only on a real change, tracked through m_lastCount, which
    // updateSummary() shares.
    if (waitingCount() != m_lastCount) {
        m_lastCount = waitingCount();
        Q_EMIT waitingCountChanged(m_lastCount);
    }
}

void PopupNotifier::restack()
{
    for (int i = 0; i < m_visible.size(); ++i) {
        if (NotificationPopup* popup = m_visible.at(i).popup)
            popup->move(slotPosition(i));
    }
}

void PopupNotifier::updateSummary()
{
    const int queued = int(m_queue.size());
    if (queued == 0) {
        closeSummary();
    } else {
        // The summary is created once, without a parent, and reused until closeSummary() drops it.
        // Its text and place are refreshed on every call.
        if (!m_summary) {
            m_summary = new NotificationPopup(tr("消息提醒"), summaryText(queued), 0);
            m_summary->setObjectName(QStringLiteral("SummaryPopup"));
            connect(m_summary, &NotificationPopup::clicked, this, [this] {
                closeSummary();
                Q_EMIT summaryClicked();
            });
            connect(m_summary, &NotificationPopup::dismissed, this, [this] { closeSummary(); });
        }
        m_summary->setText(summaryText(queued));
        // The summary takes the slot just above the last message popup, for example slot 3 when
        // three popups are up.
        m_summary->move(slotPosition(int(m_visible.size())));
        m_summary->show();
    }
    if (waitingCount() != m_lastCount) {
        m_lastCount = waitingCount();
        Q_EMIT waitingCountChanged(m_lastCount);
    }
}
