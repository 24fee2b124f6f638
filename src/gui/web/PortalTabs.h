#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

// Where the portal's new windows go: each request makes a browser tab (frmBrowser) and hands it to the
// installed function, which shows it with its caption ("加载中"). The main window installs itself at load.
namespace PortalTabs {

using AddTab = std::function<void(QWidget* browser, const QString& caption)>;
// nullptr: new windows are refused.
void install(AddTab addTab);
// Opens url in a new browser tab; false when no tabs are installed (or the client has no web engine).
bool open(const QUrl& url);

} // namespace PortalTabs
