#include "gui/collab/MessagePolling.h"

#include "app/Session.h"
#include "collab/MessageBack.h"
#include "collab/MessagePoller.h"
#include "data/Db.h"
#include "gui/app/Prompt.h"
#include "gui/app/Workspace.h"
#include "gui/collab/PopupNotifier.h"
#include "gui/collab/TrayBadge.h"
#include "gui/collab/frmShowMessage.h"

#include <QSystemTrayIcon>

MessagePolling::MessagePolling(Workspace* workspace, const DbUrl& url, const QString& usercode, int splitTime)
    : QObject(workspace ? workspace->frameWidget() : nullptr), m_frame(workspace),
      m_main(workspace ? workspace->frameWidget() : nullptr), m_poller(new MessagePoller(this)),
      m_period(MessagePoller::periodSeconds(splitTime))
{
    setObjectName(QStringLiteral("MessagePolling"));
    m_poller->setTarget(url, usercode);
    // Claims outlast two periods, so a desk that polls on time always renews its own in time.
    m_poller->setClaimSeconds(2 * m_period + 60);
    connect(m_poller, &MessagePoller::polled, this, &MessagePolling::delivered);
    connect(m_poller, &MessagePoller::pollFailed, this, [this](const QString& error) {
        // Nothing was handed on: the messages stay waiting for the next poll.
        qWarning("message poll failed: %s", qPrintable(error));
        if (Workspace* f = frame())
            f->setWorkStatus(tr("获取消息失败，稍后将重试。"));
        Q_EMIT pollFinished(false);
    });
    connect(m_poller, &MessagePoller::markFailed, this,
            [](const QString& error) { qWarning("recording shown messages failed: %s", qPrintable(error)); });
    setNotifier(new PopupNotifier(m_main));
    if (workspace)
        workspace->connectTick(this, [this](int tickCount) { onTick(tickCount); });
}

MessagePolling::~MessagePolling()
{
    // The messages still waiting here for a popup wait again for the next sign-in or another desk; sent before
    // the poller (an older child) stops its thread.
    if (m_notifier)
        m_poller->release(m_notifier->queued());
}

MessagePolling* MessagePolling::install(Workspace* frame)
{
    if (MessagePolling* existing = of(frame->frameWidget()))
        delete existing;
    Session& session = Session::instance();
    return new MessagePolling(frame, session.db().url(), session.user.usercode, session.server.SplitTime);
}

MessagePolling* MessagePolling::of(QObject* main)
{
    return main ? main->findChild<MessagePolling*>(QStringLiteral("MessagePolling"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

void MessagePolling::setNotifier(PopupNotifier* notifier)
{
    delete m_notifier;
    m_notifier = notifier;
    m_notifier->setParent(this);
    connect(m_notifier, &PopupNotifier::shown, m_poller, &MessagePoller::markShown);
    connect(m_notifier, &PopupNotifier::released, m_poller, &MessagePoller::release);
    connect(m_notifier, &PopupNotifier::MsgBack, this, &MessagePolling::MsgBack);
    connect(m_notifier, &PopupNotifier::summaryClicked, this, [this] {
        // The summary counts messages not viewed yet: it leads to them.
        if (Workspace* f = frame())
            f->openUnreadMessages();
        Q_EMIT messageCentreRequested();
    });
    connect(m_notifier, &PopupNotifier::waitingCountChanged, this, &MessagePolling::updateTray);
}

bool MessagePolling::pollNow()
{
    return m_poller->poll(m_notifier->queuedIds());
}

void MessagePolling::onTick(int tickCount)
{
    if (tickCount % m_period != 0)
        return;
    // The count starts again before the poll; a poll still running (a database that does not answer) is not
    // doubled.
    if (Workspace* f = frame())
        f->resetTickCount();
    m_poller->poll(m_notifier->queuedIds());
}

void MessagePolling::delivered(const QList<MessageRow>& due, int waiting, const QList<qint64>& gone)
{
    Q_UNUSED(waiting);
    // Read or deleted at another desk (or shown there) since they were handed here.
    if (!gone.isEmpty())
        m_notifier->forget(gone);
    m_notifier->deliver(due);
    Q_EMIT pollFinished(true);
}

void MessagePolling::MsgBack(int kind, qint64 id)
{
    Session& session = Session::instance();
    MessageRow message;
    MessageBack::Detail detail = MessageBack::Detail::None;
    QString error;
    if (!MessageBack::MsgBack(session.db(), session.user.usercode, kind, id, &message, &detail, &error)) {
        Prompt::error(m_main, error);
        return;
    }
    if (detail != MessageBack::Detail::None)
        frmShowMessage::showMessage(message, detail == MessageBack::Detail::Link, m_main);
}

void MessagePolling::messagesRead(const QList<qint64>& ids)
{
    if (m_notifier)
        m_notifier->forget(ids);
}

void MessagePolling::updateTray(int count)
{
    if (!m_main)
        return;
    auto* tray = m_main->findChild<QSystemTrayIcon*>(QStringLiteral("SysTray"));
    if (!tray)
        return;
    QString tip = Prompt::appTitle() + QStringLiteral(" - ") + Session::instance().user.xm;
    if (count > 0)
        tip += tr("（%n条新消息）", nullptr, count);
    tray->setToolTip(tip);
    // The plain icon is kept on the tray itself so that every badge is drawn on it, never on an earlier badge.
    if (!tray->property("plainIcon").isValid())
        tray->setProperty("plainIcon", tray->icon());
    tray->setIcon(TrayBadge::withCount(tray->property("plainIcon").value<QIcon>(), count));
}
