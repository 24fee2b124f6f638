#pragma once

#include <QString>
#include <functional>

class QWidget;

// Where the portal's new windows go: each request makes a browser tab (frmBrowser) and hands it to the
// installed function, which shows it with its caption ("加载中"). The main window installs itself at load.
namespace PortalTabs {

using AddTab = std::function<void(QWidget* browser, const QString& caption)>;
// nullptr: new windows are refused.
void install(AddTab addTab);

} // namespace PortalTabs
