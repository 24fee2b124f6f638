/*
 * Builds and runs the signed-in client's main window. The constructor lays out a splitter with the
 * navigation pane (two FolderTreePane trees) on the left and a tabbed QMdiArea on the right, then
 * menus, toolbar, status bar, tray icon and a one-second timer; load() then fills the trees from
 * the session, opens the welcome tab and starts the timer and message polling. Tree clicks turn
 * node keys into ListTag texts and open them in a reusable default list window or a new tab.
 * Closing is two-stage: m_exiting decides whether closeEvent only hides the window or runs the
 * exit sequence once and closes every other window.
 */
#include "gui/main/frmMain.h"

#include "app/ExitSequence.h"
#include "app/Session.h"
#include "app/SignIn.h"
#include "data/FolderTrees.h"
#include "data/Rights.h"
#include "data/RightsStrings.h"
#include "docstore/OfficeHostFactory.h"
#include "gui/admin/frmDictionary.h"
#include "gui/admin/frmLockedFiles.h"
#include "gui/admin/frmLog.h"
#include "gui/admin/frmUser.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"
#include "gui/app/WindowPlacement.h"
#include "gui/collab/CollabEntry.h"
#include "gui/collab/MessagePolling.h"
#include "gui/collab/PopupNotifier.h"
#include "gui/collab/frmMessageBox.h"
#include "gui/docstore/frmNewDoc.h"
#include "gui/docstore/frmNewName.h"
#include "gui/docstore/frmWddy.h"
#include "gui/folders/FolderCommands.h"
#include "gui/folders/TreeNodeItems.h"
#include "gui/lists/frmChild.h"
#include "gui/lists/frmCooperation.h"
#include "gui/main/DesktopUtilities.h"
#include "gui/main/FolderTreePane.h"
#include "gui/main/MainMenus.h"
#include "gui/main/ToolbarActions.h"
#include "gui/main/frmAbout.h"
#include "gui/main/frmPassword.h"
#include "gui/web/PortalTabs.h"
#include "gui/web/frmWelcome.h"
#include "lists/ListTag.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace {

// Set by the constructor and cleared by the destructor only while it still points at that window,
// so a second main window's destructor cannot clear the first one's entry.
frmMain* g_instance = nullptr;

// Key of a tree's root node; clicking it opens no list.
const QString kRoot = QStringLiteral("Root");
// Comma-separated command keys that frmChild::ShowButton receives for each kind of personal list;
// every set ends with "exitwin".
const QString kFolderKeys = QStringLiteral("drwd,xzwd,scwd,fzwd,ydwd,drxz,wdgx,sxlb,wdtx,exitwin");
const QString kSharedByMeKeys = QStringLiteral("xzwd,scwd,qxgx,sxlb,cxgx,exitwin");
const QString kSharedWithMeKeys = QStringLiteral("xzwd,fzwd,sxlb,exitwin");
const QString kRecycleBinKeys = QStringLiteral("sxlb,qkwd,cdsc,hywd,exitwin");
// Prefix of the nodes for documents shared with me by one user; the text after it is that user's
// code.
const QString kUserNodePrefix = QStringLiteral("USERCODE:");

} // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    // Registered before any child window is built, so windows that reach the main window through
    // Workspace find it from the start.
    g_instance = this;
    Workspace::install(this);
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(tr("Pelmora智能办公系统"));
    setWindowIcon(ToolbarActions::standardIcon(QStyle::SP_ComputerIcon));
    // Read once here; setTrayAvailable can change it later, and hideToTray and changeEvent consult
    // it at each call.
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    // The tabbed view is set before buildTabMenu, because QMdiArea only creates its QTabBar in
    // this mode and buildTabMenu looks that bar up with findChild.
    m_mdi->setViewMode(QMdiArea::TabbedView);
    m_mdi->setDocumentMode(true);
    buildTabMenu();

    // Must run before the splitter is filled, since it creates m_navPane.
    buildNavigation();
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter"));
    m_splitter->setHandleWidth(twipsToPixels(50));
    m_splitter->addWidget(m_navPane);
    m_splitter->addWidget(m_mdi);
    // Neither side can be dragged shut; the stretch factor gives all extra width to the tab area,
    // so only the tab area grows with the window.
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({twipsToPixels(3600), 1000});
    setCentralWidget(m_splitter);

    // The menus and toolbar go through MainMenus, which connects their entries to this window's
    // public slots.
    m_systemMenu = MainMenus::buildMenuBar(this);
    m_mainToolbar = MainMenus::buildToolbar(this);
    buildStatusBar();
    buildTray();

    // Only created here; load() resets the tick count and starts it.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &frmMain::onTimer);

    // A session that ends the program without the exit commands still releases the user's locks.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &frmMain::runExitSequence);
}

frmMain::~frmMain()
{
    // The portal callback installed by openWelcome captures this, so it is removed before the
    // window goes.
    PortalTabs::install(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
    Workspace::uninstall(this);
}

QMetaObject::Connection frmMain::connectTick(QObject* context, std::function<void(int)> slot)
{
    // The slot receives the tick count of each ticked signal and is disconnected when context is
    // destroyed.
    return connect(this, &frmMain::ticked, context, std::move(slot));
}

frmMain* frmMain::instance()
{
    return g_instance;
}

// The menu's single entry closes the sub-window recorded in m_tabMenuTarget by showTabMenu; the
// QPointer is null if that window has gone meanwhile, and the entry then does nothing.
void frmMain::buildTabMenu()
{
    if (QTabBar* tabs = m_mdi->findChild<QTabBar*>()) {
        tabs->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tabs, &QTabBar::customContextMenuRequested, this, &frmMain::showTabMenu);
    }
    m_tabMenu = new QMenu(this);
    m_tabMenu->setObjectName(QStringLiteral("TabMenu"));
    QAction* closeTab = m_tabMenu->addAction(tr("关闭(&C)"));
    closeTab->setObjectName(QStringLiteral("mnuCloseTab"));
    connect(closeTab, &QAction::triggered, this, [this] {
        if (m_tabMenuTarget)
            m_tabMenuTarget->close();
    });
}

void frmMain::buildNavigation()
{
    m_navPane = new QWidget(this);
    m_navPane->setObjectName(QStringLiteral("NavPane"));
    m_navPane->setMinimumWidth(twipsToPixels(500));
    m_navTabs = new QTabWidget(m_navPane);
    m_navTabs->setObjectName(QStringLiteral("NavTabs"));
    auto* paneLayout = new QVBoxLayout(m_navPane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->addWidget(m_navTabs);

    m_personalPane = new FolderTreePane(FolderTreePane::Kind::Personal, m_navTabs);
    m_navTabs->addTab(m_personalPane, tr("我的文件夹"));
    connect(m_personalPane, &FolderTreePane::nodeClicked, this, &frmMain::personalNodeClicked);
    connect(m_personalPane, &FolderTreePane::reloadRequested, this, &frmMain::reloadPersonalTree);
    connect(m_personalPane, &FolderTreePane::newFolderRequested, this, &frmMain::newPersonalFolder);
    connect(m_personalPane, &FolderTreePane::deleteFolderRequested, this, &frmMain::deletePersonalFolder);
    connect(m_personalPane, &FolderTreePane::editFolderRequested, this, &frmMain::editPersonalFolder);
    // A dropped directory adds folders, and moved or imported documents change what the lists show.
    connect(m_personalPane, &FolderTreePane::documentsDropped, this, [this] {
        reloadPersonalTree();
        for (QWidget* window : childWindows()) {
            if (auto* list = qobject_cast<frmChild*>(window))
                list->CreateTmpFileList();
        }
    });

    m_publicPane = new FolderTreePane(FolderTreePane::Kind::Public, m_navTabs);
    m_navTabs->addTab(m_publicPane, tr("公共文件夹"));
    connect(m_publicPane, &FolderTreePane::nodeClicked, this, &frmMain::publicNodeClicked);
    connect(m_publicPane, &FolderTreePane::reloadRequested, this, &frmMain::reloadPublicTree);
    connect(m_publicPane, &FolderTreePane::newFolderRequested, this, &frmMain::newPublicFolder);
    connect(m_publicPane, &FolderTreePane::deleteFolderRequested, this, &frmMain::deletePublicFolder);
    connect(m_publicPane, &FolderTreePane::editFolderRequested, this, &frmMain::editPublicFolder);
    // The public folder commands the account holds no right for are shown disabled (read afresh at each menu).
    connect(m_publicPane->folderMenu(), &QMenu::aboutToShow, this, [this] {
        // The return value is ignored; the call serves only to read the account's rights string
        // into userqx, in which each entry's right id is then looked up.
        Session& session = Session::instance();
        QString userqx;
        Rights::HasFunctionRight(session.db(), session.user.usercode, 6, &userqx);
        const std::pair<const char*, int> entries[] = {
            {"mnuNewFolder", 6}, {"mnuDeleteFolder", 7}, {"mnuFolderProperties", 8}};
        for (const auto& [name, right] : entries) {
            if (QAction* action = m_publicPane->folderMenu()->findChild<QAction*>(QLatin1String(name)))
                action->setEnabled(RightsStrings::HasRightId(userqx, right));
        }
    });
}

void frmMain::buildStatusBar()
{
    // Panel 1 keeps a fixed minimum width and stretch 0; panels 2 and 3 share the remaining width
    // with stretch 1.
    const int widths[3] = {twipsToPixels(3000), 0, 0};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        if (widths[i] > 0)
            m_panels[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(m_panels[i], i == 0 ? 0 : 1);
    }
}

void frmMain::buildTray()
{
    // Built before the icon, which takes windowIcon() as set in the constructor.
    m_trayMenu = MainMenus::buildTrayMenu(this);

    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setObjectName(QStringLiteral("SysTray"));
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A click or double click restores the window and a middle click pops up the tray menu at
        // the cursor; the context-menu click is served by setContextMenu.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            restoreFromTray();
        else if (reason == QSystemTrayIcon::MiddleClick)
            m_trayMenu->popup(QCursor::pos());
    });
}

bool frmMain::load(bool systemMenu, QString* error)
{
    Session& session = Session::instance();
    const CurrentUser& user = session.user;
    bool ok = true;
    QString failure;

    // Kind 1 is the personal tree and kind 2 the public one, as in reloadPersonalTree and
    // reloadPublicTree.
    TreeNode personal;
    if (FolderTrees::LoadFolderTree(session.db(), 1, user, true, &personal, nullptr, &failure))
        m_personalPane->fill(personal);
    else
        ok = false;
    // When both trees fail, the personal tree's reason is the one reported; the public reason only
    // fills failure if the personal load left it empty.
    TreeNode publicRoot;
    FolderTrees::PublicLists lists;
    QString publicFailure;
    if (FolderTrees::LoadFolderTree(session.db(), 2, user, false, &publicRoot, &lists, &publicFailure)) {
        // The session's public root and visible ids change only on a successful load, so a failed
        // load keeps the previous sets.
        session.PublicRootIds = lists.rootIds;
        session.PublicVisibleIds = lists.visibleIds;
        m_publicPane->fill(publicRoot);
    } else {
        ok = false;
        if (failure.isEmpty())
            failure = publicFailure;
    }
    m_navTabs->setCurrentIndex(0);

    openWelcome();
    // The count restarts at zero, so the first tick after load emits 1.
    m_tickCount = 0;
    m_timer->start();
    MessagePolling::install(this);
    CollabEntry::installDocumentCommands();
    frmNewName::installDocumentCommand();
    // The first document then opens without waiting for LibreOffice to start.
    OfficeHostFactory::startInBackground();

    // Panel 2 shows the user and panel 3 the document totals, both computed once here.
    m_panels[1]->setText(SignIn::userText(user));
    m_panels[2]->setText(SignIn::totalsText(SignIn::documentTotals(session.db(), user.usercode)));

    // systemMenu comes from the sign-in and decides whether the system menu is shown.
    MainMenus::setSystemMenuVisible(m_systemMenu, systemMenu);
    // Only managers may release other users' locks.
    if (auto* locked = findChild<QAction*>(QStringLiteral("mnuLockedFiles")))
        locked->setVisible(user.ismanager);

    m_tray->setToolTip(tr("Pelmora智能办公系统") + QStringLiteral(" - ") + user.xm);
    m_tray->show();

    if (!ok && error)
        *error = failure;
    return ok;
}

void frmMain::openWelcome()
{
    // A second load keeps the existing welcome tab instead of adding another one.
    if (m_welcome)
        return;
    // The tab stays as long as the main window; the portal's new windows become tabs beside it.
    auto* welcome = new frmWelcome;
    // The event filter on its sub-window keeps it from being closed while the client is not
    // exiting.
    m_welcome = addChildWindow(welcome, tr("我的应用"));
    m_welcome->installEventFilter(this);
    PortalTabs::install([this](QWidget* browser, const QString& caption) { addChildWindow(browser, caption); });
    const Session& session = Session::instance();
    welcome->signIn(session.server.WebServer, session.user.usercode, session.user.pwd);
}

void frmMain::setWorkStatus(const QString& text)
{
    m_panels[0]->setText(text);
}

QString frmMain::workStatus() const
{
    return m_panels[0]->text();
}

// Every child window lives in its own QMdiSubWindow, which closeChildWindow relies on when it
// closes a window.
QMdiSubWindow* frmMain::addChildWindow(QWidget* window, const QString& caption)
{
    window->setWindowTitle(caption);
    QMdiSubWindow* sub = m_mdi->addSubWindow(window);
    // Closing a tab destroys its sub-window and the widget inside.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Tabs show their windows maximised, also those added while the main window is still hidden.
    sub->showMaximized();
    m_mdi->setActiveSubWindow(sub);
    return sub;
}

// kind 2 matches frmCooperation windows by folderId; kind 1 matches frmChild windows whose tag has
// Flag "1" and a ClassID equal to folder.
void frmMain::closeFolderLists(int kind, qint64 folder)
{
    // A deleted folder's list would show a folder that is gone.
    QList<QPointer<QWidget>> gone;
    // Matches are collected first and closed afterwards; the QPointers turn null for any window an
    // earlier close has already destroyed, which closeChildWindow takes as done.
    for (QWidget* window : childWindows()) {
        if (auto* list = qobject_cast<frmCooperation*>(window); list && kind == 2 && list->folderId() == folder)
            gone << window;
        if (auto* list = qobject_cast<frmChild*>(window); list && kind == 1) {
            const ListTag tag(list->tag());
            if (tag.ReadTag(QStringLiteral("Flag")) == QLatin1String("1") &&
                tag.ReadTag(QStringLiteral("ClassID")).trimmed().toLongLong() == folder)
                gone << window;
        }
    }
    for (const QPointer<QWidget>& window : gone)
        closeChildWindow(window);
}

void frmMain::closeChildWindows(const QString& objectName)
{
    // Sub-windows that hold no widget are skipped.
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (sub->widget() && sub->widget()->objectName() == objectName)
            closeChildWindow(sub->widget());
    }
}

QList<QWidget*> frmMain::childWindows() const
{
    QList<QWidget*> windows;
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (sub->widget())
            windows << sub->widget();
    }
    return windows;
}

// Returns false only when the window refuses to close; a null window counts as closed.
bool frmMain::closeChildWindow(QWidget* window)
{
    if (!window)
        return true;
    QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    // A window not inside a sub-window is closed directly.
    if (!sub)
        return window->close();
    if (!sub->close())
        return false;
    // Gone at once, so that a window opened in its place is the only one.
    delete sub.data();
    return true;
}

frmChild* frmMain::openPersonalList(const QString& caption, const QString& tag, const QString& keys, bool newWindow,
                                    bool hideShareTabs, bool disableToolbars)
{
    frmChild* child = nullptr;
    // The default window is closed to start fresh; only when it refuses to close is that same
    // window reused, with its new caption and tag.
    if (!newWindow && m_defaultChild && !closeChildWindow(m_defaultChild))
        child = m_defaultChild;
    const bool reused = child != nullptr;
    if (!child) {
        child = new frmChild;
        // A directory dropped on the list adds folders to the tree.
        connect(child, &frmChild::filesDropped, this, &frmMain::reloadPersonalTree);
    }
    // A new window opened with newWindow set never replaces the default one.
    if (!newWindow)
        m_defaultChild = child;
    child->setWindowTitle(caption);
    child->setTag(tag);
    // The tag is set before the list is built, since CreateTmpFileList loads the page that the tag
    // describes.
    child->CreateTmpFileList();
    child->ShowButton(keys);
    // The restrictions apply to the default window only; a new tab keeps its own defaults.
    if (!newWindow)
        child->setDetailRestrictions(hideShareTabs, disableToolbars);
    // A reused window is already in a tab and is only brought forward.
    if (!reused)
        addChildWindow(child, caption);
    else if (auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget()))
        m_mdi->setActiveSubWindow(sub);
    return child;
}

// Same reuse rule as openPersonalList: the default window is kept only when it refuses to close.
frmCooperation* frmMain::openPublicList(const QString& caption, const QString& tag, bool newWindow)
{
    frmCooperation* window = nullptr;
    if (!newWindow && m_defaultCooperation && !closeChildWindow(m_defaultCooperation))
        window = m_defaultCooperation;
    const bool reused = window != nullptr;
    if (!window)
        window = new frmCooperation;
    if (!newWindow)
        m_defaultCooperation = window;
    window->setWindowTitle(caption);
    window->setTag(tag);
    window->CreateTmpFileList();
    if (!reused)
        addChildWindow(window, caption);
    else if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        m_mdi->setActiveSubWindow(sub);
    return window;
}

void frmMain::reloadPersonalTree()
{
    TreeNode root;
    // On failure the tree keeps what it showed before.
    if (FolderTrees::LoadFolderTree(Session::instance().db(), 1, Session::instance().user, true, &root))
        m_personalPane->fill(root);
}

void frmMain::reloadPublicTree()
{
    Session& session = Session::instance();
    TreeNode root;
    FolderTrees::PublicLists lists;
    // On failure both the tree and the session's public id sets stay as they were.
    if (!FolderTrees::LoadFolderTree(session.db(), 2, session.user, false, &root, &lists))
        return;
    session.PublicRootIds = lists.rootIds;
    session.PublicVisibleIds = lists.visibleIds;
    m_publicPane->fill(root);
}

void frmMain::personalNodeClicked(QTreeWidgetItem* item)
{
    const QString key = TreeNodeItems::key(item);
    // Clicks on the root, on the "MYGX" node or on an item without a key open nothing.
    if (key.isEmpty() || key == kRoot || key == QLatin1String("MYGX"))
        return;
    // The lists of the special nodes cover the user's whole personal folder.
    const QString scope = Session::instance().user.hxfwqx;
    const QString caption = tr("我的文件夹：%1").arg(item->text(0));
    const qint64 folder = FolderTrees::NodeKeyId(key);
    // Only plain folder nodes (a positive id in the key) honour the pane's new-window setting;
    // every special node opens in the default window.
    if (folder > 0) {
        openPersonalList(caption, ListTag::personalFolder(folder).text(), kFolderKeys,
                         m_personalPane->opensNewWindow());
    } else if (key == QLatin1String("MYTXWD")) {
        openPersonalList(caption, ListTag::reminders(scope).text(), kFolderKeys, false);
    } else if (key == QLatin1String("WGXGBR")) {
        openPersonalList(caption, ListTag::sharedByMe(scope).text(), kSharedByMeKeys, false);
    } else if (key == QLatin1String("BRGXGW")) {
        openPersonalList(caption, ListTag::sharedWithMe().text(), kSharedWithMeKeys, false, true, false);
    } else if (key.startsWith(kUserNodePrefix)) {
        const QString code = key.mid(kUserNodePrefix.size());
        openPersonalList(caption, ListTag::sharedWithMeBy(code).text(), kSharedWithMeKeys, false, true, false);
    } else if (key == QLatin1String("HSZ")) {
        openPersonalList(caption, ListTag::recycleBin(scope).text(), kRecycleBinKeys, false, false, true);
    }
}

void frmMain::publicNodeClicked(QTreeWidgetItem* item)
{
    const qint64 folder = FolderTrees::NodeKeyId(TreeNodeItems::key(item));
    // Only nodes with a positive folder id open a list.
    if (folder <= 0)
        return;
    // The caption carries the folder's full path rather than the node text.
    const QString caption = tr("公共文件夹：") + FolderTrees::FolderPath(Session::instance().db(), folder, 2);
    openPublicList(caption, ListTag::publicFolder(folder).text(), m_publicPane->opensNewWindow());
}

void frmMain::showTabMenu(const QPoint& pos)
{
    // sender() is the MDI tab bar connected in buildTabMenu; any other sender is ignored.
    auto* tabs = qobject_cast<QTabBar*>(sender());
    if (!tabs)
        return;
    const int index = tabs->tabAt(pos);
    // tabAt gives -1 for a click beside the tabs, and no menu is shown.
    if (index < 0)
        return;
    // Selecting the tab activates its window, which the menu entry then closes.
    tabs->setCurrentIndex(index);
    m_tabMenuTarget = m_mdi->activeSubWindow();
    m_tabMenu->popup(tabs->mapToGlobal(pos));
}

void frmMain::onTimer()
{
    ++m_tickCount;
    Q_EMIT ticked(m_tickCount);
}

void frmMain::toggleNavigation()
{
    QAction* show = m_mainToolbar->findChild<QAction*>(QStringLiteral("showhidden"));
    // The pane's current hidden state is flipped; the text and icon then name the next action,
    // image 2 while the pane shows and image 1 while it is hidden.
    const bool visible = m_navPane->isHidden();
    m_navPane->setVisible(visible);
    show->setText(visible ? tr("隐藏导航") : tr("显示导航"));
    show->setIcon(ToolbarActions::image(visible ? 2 : 1));
}

bool frmMain::requireFunctionRight(int rightId)
{
    Session& session = Session::instance();
    QString userqx;
    bool userMissing = false;
    // Each call reads the rights from the database again rather than relying on the session's
    // copy.
    const bool granted = Rights::HasFunctionRight(session.db(), session.user.usercode, rightId, &userqx, &userMissing);
    if (userMissing) {
        // The account is gone: the client ends at once.
        exitSystem();
        return false;
    }
    // A null userqx means no rights string was read, and the session keeps the one it had.
    if (!userqx.isNull())
        session.user.userqx = userqx;
    if (!granted)
        Prompt::error(this, tr("对不起，你没有权限(请与系统管理员联系)。"));
    return granted;
}

void frmMain::restoreFromTray()
{
    showMaximized();
    raise();
    activateWindow();
}

void frmMain::hideToTray()
{
    // With no tray icon a hidden window could not be brought back, so it is minimised instead.
    if (m_trayAvailable)
        hide();
    else
        showMinimized();
}

void frmMain::exitWithConfirmation()
{
    // Yes is the default answer; any other answer leaves the client running.
    if (Prompt::ask(this, tr("确定退出系统吗？"), Prompt::Buttons::YesNo, Prompt::Answer::Yes) != Prompt::Answer::Yes)
        return;
    exitSystem();
}

void frmMain::exitSystem()
{
    // The flag is set before close() so that closeEvent accepts the close instead of hiding to the
    // tray; a second call while exiting does nothing.
    if (m_exiting)
        return;
    m_exiting = true;
    close();
}

void frmMain::runExitSequence()
{
    // Reached from closeEvent and from aboutToQuit; the flag makes the timer stop, the tray hide
    // and ExitSequence run once only.
    if (m_exitSequenceDone)
        return;
    m_exitSequenceDone = true;
    m_timer->stop();
    m_tray->hide();
    Session& session = Session::instance();
    ExitSequence::run(session.db(), session.user.usercode);
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Without m_exiting set by exitSystem, any close request, also one from the system, is turned
    // into hiding.
    if (!m_exiting) {
        // The close box only hides the window; the exit commands end the client.
        event->ignore();
        hideToTray();
        return;
    }
    // The exit sequence runs before the windows close, while the session's database and user are
    // still in place.
    runExitSequence();
    // The popups go with their notifier first: closed below as plain windows, they would delete themselves behind
    // its back.
    if (MessagePolling* polling = MessagePolling::of(this))
        polling->notifier()->clear();
    // The welcome tab's filter lets the close through now that m_exiting is set.
    m_mdi->closeAllSubWindows();
    // Other visible top-level windows are closed too, so that exitFinished follows a closed
    // desktop.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this && w->isVisible())
            w->close();
    }
    event->accept();
    Q_EMIT exitFinished();
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // When a tray is available, minimising hides the window; the hide is queued for the event loop
    // so it runs after the state change has been handled, and it is not queued while exiting.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_trayAvailable && !m_exiting)
        QTimer::singleShot(0, this, &QWidget::hide);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // The welcome tab stays as long as the main window.
    if (watched == m_welcome && event->type() == QEvent::Close && !m_exiting) {
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Commands. Those whose windows are not built yet end in a show...() placeholder below.

void frmMain::newDocument()
{
    showNewDocumentWindow();
}

void frmMain::importDocuments()
{
    showImportWindow();
}

void frmMain::openMessageCentre()
{
    showMessageCentre();
}

void frmMain::openUnreadMessages()
{
    showMessageCentre(MessageCentre::View::Unread);
}

void frmMain::changePassword()
{
    frmPassword dialog(this);
    dialog.exec();
}

void frmMain::openFeedback()
{
    showFeedbackPage();
}

void frmMain::userManagement()
{
    // The right is checked afresh at each call; a missing right shows an error, and a missing
    // account ends the client.
    if (requireFunctionRight(2))
        showUsersWindow();
}

void frmMain::parameterSettings()
{
    if (requireFunctionRight(4))
        showDictionaryWindow();
}

void frmMain::logManagement()
{
    if (requireFunctionRight(3))
        showLogWindow();
}

void frmMain::systemParameters()
{
    showSystemDictionaryWindow();
}

void frmMain::functionRights()
{
    showFunctionRightsWindow();
}

void frmMain::lockedFiles()
{
    showLockedFilesWindow();
}

void frmMain::openNotepad()
{
    showNotepad();
}

void frmMain::openCalculator()
{
    showCalculator();
}

void frmMain::openHelpCentre()
{
    showHelpCentre();
}

void frmMain::openWebSite()
{
    showWebSite();
}

void frmMain::openAbout()
{
    showAboutBox();
}

void frmMain::newPersonalFolder()
{
    showFolderEditor(1, QStringLiteral("new"));
}

void frmMain::deletePersonalFolder()
{
    showFolderEditor(1, QStringLiteral("delete"));
}

void frmMain::editPersonalFolder()
{
    showFolderEditor(1, QStringLiteral("edit"));
}

void frmMain::newPublicFolder()
{
    // The public folder commands check their right before the editor opens, as the menu's enabled
    // state may be out of date.
    if (requireFunctionRight(6))
        showFolderEditor(2, QStringLiteral("new"));
}

void frmMain::deletePublicFolder()
{
    if (requireFunctionRight(7))
        showFolderEditor(2, QStringLiteral("delete"));
}

void frmMain::editPublicFolder()
{
    if (requireFunctionRight(8))
        showFolderEditor(2, QStringLiteral("edit"));
}

// Where each window opens; the empty ones are not built yet. Keep a blank line between them, so that windows
// added side by side merge without touching each other.

void frmMain::showNewDocumentWindow()
{
    // One window at a time: the command given again brings it forward with what was typed in it.
    for (frmNewDoc* open : findChildren<frmNewDoc*>(Qt::FindDirectChildrenOnly)) {
        // Only visible windows count; a hidden one left among the children does not stop a new
        // window from opening.
        if (open->isVisible()) {
            open->showNormal();
            open->raise();
            open->activateWindow();
            return;
        }
    }
    Session& session = Session::instance();
    auto* window = new frmNewDoc(this);
    // The user's personal root comes from hxfwqx; a value that is not a positive number adds no
    // target.
    const qint64 root = session.user.hxfwqx.toLongLong();
    if (root > 0)
        window->addTarget(FolderTrees::FolderPath(session.db(), root, 1), root);
    WindowPlacement::centreOver(window, this);
    window->show();
}

void frmMain::showImportWindow()
{
    frmWddy window(this);
    window.setTag(QStringLiteral("1"));
    window.exec();
}

void frmMain::showMessageCentre(MessageCentre::View view)
{
    // Any open message centre is closed first, so a single one is shown.
    closeChildWindows(QStringLiteral("frmMessageBox"));
    // Created without a parent; addChildWindow places it inside its sub-window.
    auto* centre = new frmMessageBox(nullptr, view);
    // Closed after its own command has returned.
    QPointer<frmMessageBox> guard(centre);
    connect(
        centre, &frmMessageBox::closeRequested, this, [this, guard] { closeChildWindow(guard); }, Qt::QueuedConnection);
    // Reading messages in the centre is reported to the polling so that it stays in step.
    if (MessagePolling* polling = MessagePolling::of(this))
        connect(centre, &frmMessageBox::messagesRead, polling, &MessagePolling::messagesRead);
    addChildWindow(centre, tr("消息盒子"));
}

void frmMain::showUsersWindow()
{
    frmUser window(this);
    window.exec();
}

void frmMain::showDictionaryWindow()
{
    frmDictionary window(DictionaryEditing::Kind::UserDictionary, this);
    window.exec();
}

void frmMain::showLogWindow()
{
    closeChildWindows(QStringLiteral("frmLog"));
    // The log window reports its progress into status panel 1 through this callback.
    auto* log = new frmLog(nullptr, [this](const QString& text) { setWorkStatus(text); });
    // Closed after its own command has returned.
    QPointer<frmLog> guard(log);
    connect(
        log, &frmLog::closeRequested, this, [this, guard] { closeChildWindow(guard); }, Qt::QueuedConnection);
    addChildWindow(log, tr("日志管理"));
}

void frmMain::showSystemDictionaryWindow()
{
    frmDictionary window(DictionaryEditing::Kind::SystemDictionary, this);
    window.exec();
}

void frmMain::showFunctionRightsWindow()
{
    frmDictionary window(DictionaryEditing::Kind::FunctionRights, this);
    window.exec();
}

void frmMain::showLockedFilesWindow()
{
    frmLockedFiles window(this);
    // A failed load shows no window.
    if (window.load())
        window.exec();
}

void frmMain::showNotepad()
{
    DesktopUtilities::openNotepad(this);
}

void frmMain::showCalculator()
{
    DesktopUtilities::openCalculator(this);
}

void frmMain::showHelpCentre()
{
    DesktopUtilities::openVendorPage(this, VendorPages::Page::Forum);
}

void frmMain::showWebSite()
{
    DesktopUtilities::openVendorPage(this, VendorPages::Page::WebSite);
}

void frmMain::showAboutBox()
{
    frmAbout about(this);
    about.exec();
}

void frmMain::showFeedbackPage()
{
    DesktopUtilities::openVendorPage(this, VendorPages::Page::Feedback);
}

void frmMain::showFolderEditor(int kind, const QString& mode)
{
    // The key of the selected node in the pane of the given kind is the folder the command acts
    // on.
    const QString key = TreeNodeItems::key((kind == 1 ? m_personalPane : m_publicPane)->tree()->currentItem());
    // Each command calls this after it changes the tree, to reload the matching tree.
    const auto reload = [this, kind] { kind == 1 ? reloadPersonalTree() : reloadPublicTree(); };
    if (mode == QLatin1String("new"))
        FolderCommands::newFolder(this, kind, key, reload);
    else if (mode == QLatin1String("edit"))
        FolderCommands::editFolder(this, kind, key, reload);
    else if (mode == QLatin1String("delete"))
        FolderCommands::deleteFolder(this, kind, key, [this, kind, reload, folder = FolderTrees::NodeKeyId(key)] {
            reload();
            closeFolderLists(kind, folder);
        });
}
