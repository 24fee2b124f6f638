/*
 * Keeps one process-wide tab-adding function. With QtWebEngine it also installs that function as
 * PortalPage's window factory, so both new-window requests and open create a frmBrowser and hand
 * it over with its current caption.
 */
#include "gui/web/PortalTabs.h"

#ifdef PELMORA_HAVE_WEBENGINE
#include "gui/web/PortalPage.h"
#include "gui/web/frmBrowser.h"

#include <QWebEngineView>
#endif

namespace PortalTabs {

namespace {
AddTab& installed()
{
    static AddTab addTab;
    return addTab;
}
} // namespace

void install(AddTab addTab)
{
    installed() = addTab;
#ifdef PELMORA_HAVE_WEBENGINE
    if (!addTab) {
        PortalPage::setWindowFactory(nullptr);
        return;
    }
    PortalPage::setWindowFactory([addTab]() -> PortalPage* {
        auto* browser = new frmBrowser;
        // The tab is handed over before its page is returned. The page lives inside the browser's
        // view, so whoever addTab gives the browser to keeps the page alive.
        addTab(browser, browser->windowTitle());
        return browser->page();
    });
#else
    Q_UNUSED(addTab);
#endif
}

bool open(const QUrl& url)
{
#ifdef PELMORA_HAVE_WEBENGINE
    // Without an installed function nothing is created and the caller learns it from false.
    if (!installed())
        return false;
    auto* browser = new frmBrowser;
    installed()(browser, browser->windowTitle());
    browser->view()->load(url);
    return true;
#else
    Q_UNUSED(url);
    return false;
#endif
}

} // namespace PortalTabs
