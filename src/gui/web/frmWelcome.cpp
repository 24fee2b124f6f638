/*
 * The welcome tab: a toolbar with a start-address action and a vendor-site action. Below it sits
 * either a web view created on first use or, without QtWebEngine, a note that pages open in the
 * desktop browser. signIn stores the web server so the home action can rebuild the start address
 * from it. With the web engine, signIn also posts the login form into the view. go sends any
 * non-blank address either to that view or to QDesktopServices.
 */
#include "gui/web/frmWelcome.h"

#include "app/PortalAddress.h"
#include "app/VendorPages.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#ifdef PELMORA_HAVE_WEBENGINE
#include "gui/web/PortalPage.h"

#include <QWebEngineHttpRequest>
#include <QWebEngineView>
#endif

frmWelcome::frmWelcome(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Welcome"));
    setWindowTitle(tr("我的应用"));

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction* home = m_toolbar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), tr("应用首页"));
    home->setObjectName(QStringLiteral("yysy"));
    QAction* feedback = m_toolbar->addAction(style()->standardIcon(QStyle::SP_MessageBoxInformation), tr("用户反馈"));
    feedback->setObjectName(QStringLiteral("yhfk"));
    // The feedback action is hidden when no vendor web site is configured.
    feedback->setVisible(VendorPages::isSet(VendorPages::Page::WebSite));
    connect(home, &QAction::triggered, this, &frmWelcome::openStartAddress);
    connect(feedback, &QAction::triggered, this, &frmWelcome::openVendorSite);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
#ifdef PELMORA_HAVE_WEBENGINE
    // The browser is made with the first page: a client without a portal address never starts the web engine.
    layout->addStretch(1);
#else
    auto* note = new QLabel(tr("门户网页将在系统浏览器中打开。"), this);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note, 1);
#endif
}

#ifdef PELMORA_HAVE_WEBENGINE
QWebEngineView* frmWelcome::ensureView()
{
    if (m_view)
        return m_view;
    // This depends on the constructor's order: item 0 is the toolbar and item 1 is the stretch.
    // takeAt(1) removes the stretch and delete frees it, then the view takes its place with the
    // same stretch factor.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    delete layout->takeAt(1);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WebBrowser1"));
    // Welcome role: links followed here do not open the document window.
    m_page = new PortalPage(PortalPage::Role::Welcome, m_view);
    m_view->setPage(m_page);
    layout->addWidget(m_view, 1);
    return m_view;
}
#endif

void frmWelcome::go(const QString& address)
{
    // A blank address, such as the start address while no web server is known, is ignored.
    if (address.trimmed().isEmpty())
        return;
#ifdef PELMORA_HAVE_WEBENGINE
    // fromUserInput also accepts an address without a scheme and makes a URL of it.
    ensureView()->load(QUrl::fromUserInput(address));
#else
    QDesktopServices::openUrl(QUrl::fromUserInput(address));
#endif
}

void frmWelcome::signIn(const QString& webServer, const QString& usercode, const QString& password)
{
    m_webServer = webServer;
    // The web server is stored even when it gives no start address, but then nothing is loaded.
    if (PortalAddress::startAddress(webServer).isEmpty())
        return;
#ifdef PELMORA_HAVE_WEBENGINE
    QWebEngineHttpRequest request(PortalAddress::loginUrl(webServer), QWebEngineHttpRequest::Post);
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Extra header marking the request as coming from the client.
    request.setHeader(PortalAddress::ClientSignInHeader, QByteArrayLiteral("1"));
    // The credentials go only in the form body, never in the URL.
    request.setPostData(PortalAddress::loginBody(usercode, password));
    ensureView()->load(request);
#else
    // A browser outside the client cannot be handed a form, and should not pop up at every sign-in: yysy opens
    // the portal there, which asks for the account itself.
    Q_UNUSED(usercode);
    Q_UNUSED(password);
#endif
}

void frmWelcome::openStartAddress()
{
    go(PortalAddress::startAddress(m_webServer));
}

void frmWelcome::openVendorSite()
{
    go(VendorPages::address(VendorPages::Page::WebSite));
}
