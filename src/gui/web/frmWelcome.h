#pragma once

#include <QWidget>

class QToolBar;
class PortalPage;
class QWebEngineView;

// The welcome tab "我的应用": the portal, signed in with the client's account, under a toolbar with yysy (the
// portal's start address) and yhfk (the vendor's web site). Its links open new windows as browser tabs. Without
// QtWebEngine the tab offers the same two addresses in the desktop's browser.
class frmWelcome : public QWidget
{
    Q_OBJECT

public:
    explicit frmWelcome(QWidget* parent = nullptr);

    // Signs in to the portal of webServer: a POST of the account and password to /login_process.asp, which
    // continues with the start page. The credentials never appear in an address.
    void signIn(const QString& webServer, const QString& usercode, const QString& password);

    QToolBar* toolbar() const { return m_toolbar; }
#ifdef PELMORA_HAVE_WEBENGINE
    // Null until the first page.
    QWebEngineView* view() const
    {
        return m_view;
    }
    PortalPage* page() const
    {
        return m_page;
    }
#endif

public Q_SLOTS:
    void openStartAddress(); // yysy
    void openVendorSite();   // yhfk

private:
    void go(const QString& address);
#ifdef PELMORA_HAVE_WEBENGINE
    QWebEngineView* ensureView();
#endif

    QString m_webServer;
    QToolBar* m_toolbar;
#ifdef PELMORA_HAVE_WEBENGINE
    QWebEngineView* m_view = nullptr;
    PortalPage* m_page = nullptr;
#endif
};
