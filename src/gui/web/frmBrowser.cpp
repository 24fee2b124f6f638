/*
 * A browser tab: a toolbar stacked over a QWebEngineView whose page is a browser-role PortalPage.
 * Page signals drive the tab. titleChanged and loadFinished feed takeTitle, while urlChanged and
 * loadFinished refresh which history buttons are enabled. documentLinkFollowed opens the
 * DocumentLinks window with the tab's top-level window as parent. The toolbar actions map onto the
 * view's reload, back and forward, and exitWindow closes the MDI sub-window when the tab sits in
 * one.
 */
#include "gui/web/frmBrowser.h"

#ifdef PELMORA_HAVE_WEBENGINE

#include "gui/web/DocumentLinks.h"
#include "gui/web/PortalPage.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineView>

frmBrowser::frmBrowser(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmBrowser"));
    setWindowTitle(tr("加载中"));

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto add = [this](const QString& key, const QString& text, QStyle::StandardPixmap icon) {
        QAction* a = m_toolbar->addAction(style()->standardIcon(icon), text);
        a->setObjectName(key);
        return a;
    };
    m_refresh = add(QStringLiteral("refresh"), tr("刷新"), QStyle::SP_BrowserReload);
    m_back = add(QStringLiteral("goback"), tr("后退"), QStyle::SP_ArrowBack);
    m_forward = add(QStringLiteral("gonext"), tr("前进"), QStyle::SP_ArrowForward);
    m_exit = add(QStringLiteral("exit"), tr("关闭"), QStyle::SP_DialogCloseButton);
    connect(m_refresh, &QAction::triggered, this, &frmBrowser::refresh);
    connect(m_back, &QAction::triggered, this, &frmBrowser::goBack);
    connect(m_forward, &QAction::triggered, this, &frmBrowser::goForward);
    connect(m_exit, &QAction::triggered, this, &frmBrowser::exitWindow);

    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WebBrowser1"));
    // The page is parented to the view, so it is destroyed together with the view and the tab.
    m_page = new PortalPage(PortalPage::Role::Browser, m_view);
    m_view->setPage(m_page);
    connect(m_page, &QWebEnginePage::titleChanged, this, &frmBrowser::takeTitle);
    // The title is read again when loading ends, in case every earlier titleChanged carried only
    // an address.
    connect(m_page, &QWebEnginePage::loadFinished, this, [this] {
        takeTitle(m_page->title());
        updateHistoryButtons();
    });
    connect(m_page, &QWebEnginePage::urlChanged, this, &frmBrowser::updateHistoryButtons);
    connect(m_page, &PortalPage::documentLinkFollowed, this,
            [this](const QString& ids) { DocumentLinks::openIds(ids, window()); });
    // A fresh page has no history, so back and forward start disabled.
    updateHistoryButtons();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_view, 1);
}

void frmBrowser::takeTitle(const QString& title)
{
    // Until the page names itself the tab keeps "加载中"; an address is no title.
    if (title.isEmpty() || title == m_page->url().toString() || title == m_page->requestedUrl().toString())
        return;
    setWindowTitle(title);
}

void frmBrowser::updateHistoryButtons()
{
    m_back->setEnabled(m_page->history()->canGoBack());
    m_forward->setEnabled(m_page->history()->canGoForward());
}

void frmBrowser::refresh()
{
    m_view->reload();
}

void frmBrowser::goBack()
{
    m_view->back();
}

void frmBrowser::goForward()
{
    m_view->forward();
}

void frmBrowser::exitWindow()
{
    // Inside an MDI area the tab's frame is the QMdiSubWindow, and closing that removes the whole
    // tab, not just this widget.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

#endif
