/*
 * Builds one notifier popup: a fixed-size, frameless tool window with a bold title, a close button
 * and a word-wrapped plain-text body. A left-button release inside the popup becomes clicked().
 * The close button, or an optional single-shot timer started at the first show, becomes
 * dismissed(). The popup never closes itself on either signal; closing is left to whoever listens.
 */
#include "gui/collab/NotificationPopup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 110;
} // namespace

NotificationPopup::NotificationPopup(const QString& title, const QString& text, int showMs, QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_showMs(showMs)
{
    setObjectName(QStringLiteral("NotificationPopup"));
    // Together with Qt::WindowDoesNotAcceptFocus, this keeps a popup from taking the focus from
    // the window the user is working in when it appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A closed popup deletes itself, so holders must expect it to vanish after any close().
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setFixedSize(popupSize());
    setCursor(Qt::PointingHandCursor);

    auto* caption = new QLabel(title, this);
    caption->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setText(QStringLiteral("×"));
    close->setAutoRaise(true);
    // The close button keeps the arrow cursor, so it does not look like part of the clickable
    // body.
    close->setCursor(Qt::ArrowCursor);
    connect(close, &QToolButton::clicked, this, [this] { Q_EMIT dismissed(); });
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("lblText"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text only, so a message's text is never taken as rich text.
    m_text->setTextFormat(Qt::PlainText);

    auto* top = new QHBoxLayout;
    top->addWidget(caption, 1);
    top->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 8);
    layout->addLayout(top);
    layout->addWidget(m_text, 1);
}

QSize NotificationPopup::popupSize()
{
    return {kWidth, kHeight};
}

QString NotificationPopup::text() const
{
    return m_text->text();
}

void NotificationPopup::setText(const QString& text)
{
    m_text->setText(text);
}

void NotificationPopup::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the popup and released outside it does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QFrame::mouseReleaseEvent(event);
}

void NotificationPopup::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // The timer is created only once, at the first show, so hiding and showing again neither
    // restarts it nor adds another. A showMs of 0 or less means no timeout at all.
    if (m_showMs > 0 && !m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, [this] { Q_EMIT dismissed(); });
        m_timer->start(m_showMs);
    }
}
