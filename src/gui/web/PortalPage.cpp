/*
 * Implements the portal page for builds with QtWebEngine. Every page is built on one lazily made
 * profile that keeps cache and cookies in memory. That profile injects a script replacing
 * window.showModalDialog in each frame. A process-wide factory, set through setWindowFactory,
 * supplies the pages for new-window requests. Browser-role pages also announce document links
 * after the navigation decision. Alert, confirm and prompt are shown through Prompt on the view's
 * top-level window.
 */
#include "gui/web/PortalPage.h"

#ifdef PELMORA_HAVE_WEBENGINE

#include "app/PortalAddress.h"
#include "data/Db.h"
#include "gui/app/Prompt.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {

PortalPage::WindowFactory& windowFactory()
{
    // Function-local static, so it starts empty. Until setWindowFactory installs something,
    // createWindow refuses every new window.
    static PortalPage::WindowFactory factory;
    return factory;
}

QWidget* dialogParent(QWebEnginePage* page)
{
    // When no view shows the page, the prompts open with no parent.
    QWebEngineView* view = QWebEngineView::forPage(page);
    return view ? view->window() : nullptr;
}

} // namespace

PortalPage::PortalPage(Role role, QObject* parent) : QWebEnginePage(sharedProfile(), parent), m_role(role) {}

QWebEngineProfile* PortalPage::sharedProfile()
{
    // Built once, on the first call. It is parented to the application object, so it outlives
    // every page made on it until the application is destroyed.
    static QWebEngineProfile* profile = [] {
        // No storage name: cookies and cache stay in memory and end with the client.
        auto* p = new QWebEngineProfile(QCoreApplication::instance());
        p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QWebEngineScript noModal;
        noModal.setName(QStringLiteral("pelmora-no-modal-dialog"));
        noModal.setSourceCode(QStringLiteral("function showModalDialog(){return;}\n"
                                             "window.showModalDialog = showModalDialog;"));
        // Injected at document creation, before the page's own scripts run. With runsOnSubFrames,
        // every frame gets the no-op showModalDialog too.
        noModal.setInjectionPoint(QWebEngineScript::DocumentCreation);
        noModal.setWorldId(QWebEngineScript::MainWorld);
        noModal.setRunsOnSubFrames(true);
        p->scripts()->insert(noModal);
        return p;
    }();
    return profile;
}

void PortalPage::setWindowFactory(WindowFactory factory)
{
    windowFactory() = std::move(factory);
}

bool PortalPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Welcome-role pages skip link detection entirely and simply load.
    if (m_role == Role::Browser) {
        const QString address = url.toString();
        IdList ids;
        if (PortalAddress::isDocumentLink(address) && PortalAddress::documentIds(address, &ids)) {
            // After the navigation decision: the open window must not start inside the browser's callback.
            const QString text = ids.text();
            // The id text is copied into the lambda. The timer uses this as its context, so the
            // signal is dropped if the page is deleted first.
            QTimer::singleShot(0, this, [this, text] { Q_EMIT documentLinkFollowed(text); });
        }
    }
    // A document link is still handed to the base class, which decides the navigation as usual.
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* PortalPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type);
    // An empty std::function tests false, giving nullptr, which refuses the new window.
    return windowFactory() ? windowFactory()() : nullptr;
}

void PortalPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    Q_UNUSED(securityOrigin);
    Prompt::plain(dialogParent(this), msg);
}

bool PortalPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    Q_UNUSED(securityOrigin);
    // Yes is the default answer, and only Yes confirms.
    return Prompt::ask(dialogParent(this), msg, Prompt::Buttons::YesNo, Prompt::Answer::Yes) == Prompt::Answer::Yes;
}

bool PortalPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                                  QString* result)
{
    Q_UNUSED(securityOrigin);
    QString text = defaultValue;
    // A cancelled input returns false and leaves result untouched. Only an accepted one writes the
    // edited text.
    if (!Prompt::input(dialogParent(this), msg, &text))
        return false;
    *result = text;
    return true;
}

void PortalPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&)
{
    // Silent: the pages' script errors are no business of the user.
}

#endif
