/*
 * Builds and runs the modeless detail window for one message. showMessage creates a window,
 * setMessage fills its labels and text and records in m_tag whether it is a link window, and the
 * window is then centred over the parent and brought forward. command1 reads m_tag back: a link
 * window opens the address held in the hidden lblUrl through the installed link opener, the portal
 * tabs or the desktop, and raises the main frame; either way the window then closes and frees
 * itself. The link opener is one function shared by every window in the process.
 */
#include "gui/collab/frmShowMessage.h"

#include "data/TextRoutines.h"
#include "gui/app/Twips.h"
#include "gui/app/WindowPlacement.h"
#include "gui/app/Workspace.h"
#include "gui/web/PortalTabs.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

namespace {

// A function-local static, created on first use; setLinkOpener replaces it for every later click,
// and an empty function means the portal tabs and the desktop are tried instead.
frmShowMessage::LinkOpener& linkOpener()
{
    static frmShowMessage::LinkOpener opener;
    return opener;
}

// The message fields can be selected and copied with the mouse but not edited.
QLabel* label(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

void frmShowMessage::setLinkOpener(LinkOpener opener)
{
    linkOpener() = std::move(opener);
}

frmShowMessage::frmShowMessage(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmShowMessage"));
    setWindowTitle(tr("消息提醒"));
    // Closing deletes the window, so a caller keeping the pointer from showMessage must not use it
    // after the window is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    m_module = label(this, "lblModule");
    m_date = label(this, "lblDate");
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setReadOnly(true);
    m_button = new QPushButton(tr("取消(&C)"), this);
    m_button->setObjectName(QStringLiteral("Command1"));
    m_button->setAutoDefault(false);
    m_path = label(this, "lblPath");
    // lblPath and lblUrl are hidden holders; command1 reads the address back from lblUrl, not from
    // the message.
    m_path->hide();
    m_url = label(this, "lblUrl");
    m_url->hide();
    connect(m_button, &QPushButton::clicked, this, &frmShowMessage::command1);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("系统模块"), this), 0, 0);
    grid->addWidget(m_module, 0, 1);
    grid->addWidget(new QLabel(tr("接收日期"), this), 0, 2);
    grid->addWidget(m_date, 0, 3);
    grid->addWidget(m_text, 1, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_button);
    grid->addLayout(buttons, 2, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    resize(twipsToPixels(6600), twipsToPixels(4400));
}

void frmShowMessage::setMessage(const MessageRow& message, bool link)
{
    // The tag is the only state command1 consults: "1" for a link window, "0" for a text window.
    m_tag = link ? QStringLiteral("1") : QStringLiteral("0");
    m_module->setText(message.moduleName());
    m_date->setText(DateTimeText(message.addTime));
    m_path->setText(message.path);
    m_url->setText(message.url);
    // The replacement works on a copy of message.info; CR LF becomes LF so the text box shows
    // single line breaks.
    QString text = tr("消息内容：") + QLatin1Char('\n') +
                   QString(message.info).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (link)
        text += QStringLiteral("\n\n") + tr("浏览网址：") + QLatin1Char('\n') + message.url;
    m_text->setPlainText(text);
    m_button->setText(link ? tr("点击浏览(&O)") : tr("取消(&C)"));
}

frmShowMessage* frmShowMessage::showMessage(const MessageRow& message, bool link, QWidget* parent)
{
    auto* window = new frmShowMessage(parent);
    window->setMessage(message, link);
    WindowPlacement::centreOver(window, parent);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void frmShowMessage::command1()
{
    if (m_tag == QLatin1String("1")) {
        // QUrl::fromUserInput reads an address without a scheme as a web address, so it still
        // passes the http/https check below.
        const QUrl url = QUrl::fromUserInput(m_url->text().trimmed());
        // Only web addresses are opened: a message must not start programs or open local files.
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
            // Order of preference: the installed opener, then a portal tab, and the system browser
            // only when PortalTabs::open reports failure.
            if (linkOpener())
                linkOpener()(url);
            else if (!PortalTabs::open(url))
                QDesktopServices::openUrl(url);
        }
        // The main frame is raised in a link window even when the address was refused.
        Workspace::raiseFrame();
    }
    close();
}
