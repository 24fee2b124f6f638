#include "PortalTabs.h"

#ifdef PELMORA_HAVE_WEBENGINE
#include "PortalPage.h"
#include "frmBrowser.h"
#endif

namespace PortalTabs {

void install(AddTab addTab)
{
#ifdef PELMORA_HAVE_WEBENGINE
    if (!addTab) {
        PortalPage::setWindowFactory(nullptr);
        return;
    }
    PortalPage::setWindowFactory([addTab]() -> PortalPage* {
        auto* browser = new frmBrowser;
        addTab(browser, browser->windowTitle());
        return browser->page();
    });
#else
    Q_UNUSED(addTab);
#endif
}

} // namespace PortalTabs
