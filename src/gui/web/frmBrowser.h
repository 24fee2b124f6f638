#pragma once

#ifdef PELMORA_HAVE_WEBENGINE

#include <QWidget>

class PortalPage;
class QAction;
class QToolBar;
class QWebEngineView;

// A browser tab for a page that asked for a new window: caption "加载中" until the page's title arrives, the
// toolbar refresh / goback / gonext / exit, back and forward enabled as the history allows. Document links
// followed here open the open window.
class frmBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit frmBrowser(QWidget* parent = nullptr);

    PortalPage* page() const { return m_page; }
    QWebEngineView* view() const { return m_view; }
    QToolBar* toolbar() const { return m_toolbar; }

public Q_SLOTS:
    void refresh();
    void goBack();
    void goForward();
    // Closes the tab (its sub-window) or the window.
    void exitWindow();

private:
    void updateHistoryButtons();
    void takeTitle(const QString& title);

    QToolBar* m_toolbar;
    QWebEngineView* m_view;
    PortalPage* m_page;
    QAction* m_refresh;
    QAction* m_back;
    QAction* m_forward;
    QAction* m_exit;
};

#endif
