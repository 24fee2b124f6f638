#pragma once

#ifdef PELMORA_HAVE_WEBENGINE

#include <QWebEnginePage>
#include <functional>

class QWebEngineProfile;

// A page of the portal's browsers. All of them share one profile kept in memory only, so the welcome tab's
// session cookie reaches the browser tabs and nothing is written to disk. The page's modal dialogs
// (showModalDialog) do nothing and script errors stay silent; alert/confirm/prompt go through Prompt.
// New-window requests become browser tabs through the window factory the main window installs. Browser tabs
// (not the welcome tab) open the open window for document links ("PelmoraFileID=") and still load the page.
class PortalPage : public QWebEnginePage
{
    Q_OBJECT

public:
    enum class Role { Welcome, Browser };

    PortalPage(Role role, QObject* parent = nullptr);
    Role role() const { return m_role; }

    static QWebEngineProfile* sharedProfile();

    // Makes a new browser tab and returns its page; nullptr refuses the new window.
    using WindowFactory = std::function<PortalPage*()>;
    static void setWindowFactory(WindowFactory factory);

Q_SIGNALS:
    // A document link was followed; ids is the id list it names (checked integers).
    void documentLinkFollowed(const QString& ids);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    Role m_role;
};

#endif
