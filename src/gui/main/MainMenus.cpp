/*
 * Builds the main window's menu bar, main toolbar and tray menu from two helpers. Each helper
 * creates an action, gives it its objectName and connects its triggered signal to a frmMain member
 * function, so every command runs on the window passed in. The helpers return the action, so a
 * builder can hide an entry right where it is made. buildMenuBar hands back the system submenu,
 * which stays hidden until the caller passes that pointer to setSystemMenuVisible.
 */
#include "gui/main/MainMenus.h"

#include "app/VendorPages.h"
#include "gui/main/ToolbarActions.h"
#include "gui/main/frmMain.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

using ToolbarActions::standardIcon;

namespace {

using Command = void (frmMain::*)();

// Adds one menu entry and returns it, so a caller can still set its visibility. The objectName
// lets the entry be found by name, and the default empty key sequence leaves the entry without a
// shortcut. The connection uses the window as its context, so it goes away when the window is
// destroyed.
QAction* addEntry(QMenu* menu, frmMain* window, const QString& name, const QString& text, Command command,
                  const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    QObject::connect(action, &QAction::triggered, window, command);
    return action;
}

// A button without a command (openfile, syssd) takes nullptr.
QAction* addButton(QToolBar* toolbar, frmMain* window, const QString& key, const QString& text, const QIcon& icon,
                   Command command)
{
    // addKeyed sets the objectName to the key. Only a non-null command is connected, so openfile
    // and syssd are buttons that nothing here reacts to, though they can still be found by key.
    QAction* action = ToolbarActions::addKeyed(toolbar, key, text, icon);
    if (command)
        QObject::connect(action, &QAction::triggered, window, command);
    return action;
}

} // namespace

namespace MainMenus {

QMenu* buildMenuBar(frmMain* w)
{
    // menuBar() creates the window's bar on first use, and the menus appear in the order they are
    // added below.
    QMenuBar* bar = w->menuBar();
    QMenu* file = bar->addMenu(frmMain::tr("文件(&F)"));
    addEntry(file, w, QStringLiteral("mnuNewFile"), frmMain::tr("新建文档(&N)"), &frmMain::newDocument);
    addEntry(file, w, QStringLiteral("mnuImport"), frmMain::tr("导入文档(&E)"), &frmMain::importDocuments);
    addEntry(file, w, QStringLiteral("mnuExit"), frmMain::tr("退出系统(&C)"), &frmMain::exitWithConfirmation);

    QMenu* settings = bar->addMenu(frmMain::tr("设置(&S)"));
    // The shortcut text goes through tr, so a translation can change the key as well as the label.
    addEntry(settings, w, QStringLiteral("mnuUsers"), frmMain::tr("用户管理"), &frmMain::userManagement,
             QKeySequence(frmMain::tr("Ctrl+U")));
    addEntry(settings, w, QStringLiteral("mnuParameters"), frmMain::tr("参数设置"), &frmMain::parameterSettings,
             QKeySequence(frmMain::tr("Ctrl+P")));
    addEntry(settings, w, QStringLiteral("mnuLog"), frmMain::tr("日志管理"), &frmMain::logManagement,
             QKeySequence(frmMain::tr("Ctrl+L")));
    // The entry is built and connected but hidden, so the command exists without being offered in
    // the menu.
    addEntry(settings, w, QStringLiteral("mnuLockedFiles"), frmMain::tr("锁定文档管理"), &frmMain::lockedFiles)
        ->setVisible(false);
    QMenu* system = settings->addMenu(frmMain::tr("系统功能"));
    system->setObjectName(QStringLiteral("mnuSystem"));
    addEntry(system, w, QStringLiteral("mnuSystemParameters"), frmMain::tr("系统参数"), &frmMain::systemParameters,
             QKeySequence(frmMain::tr("Ctrl+X")));
    addEntry(system, w, QStringLiteral("mnuFunctionRights"), frmMain::tr("功能权限"), &frmMain::functionRights,
             QKeySequence(frmMain::tr("Ctrl+G")));
    // The submenu starts hidden. The returned pointer is the only handle the caller gets to show
    // it later.
    setSystemMenuVisible(system, false);

    QMenu* tools = bar->addMenu(frmMain::tr("工具(&T)"));
    addEntry(tools, w, QStringLiteral("mnuNotepad"), frmMain::tr("记事本"), &frmMain::openNotepad,
             QKeySequence(frmMain::tr("Ctrl+I")));
    addEntry(tools, w, QStringLiteral("mnuCalculator"), frmMain::tr("计算器"), &frmMain::openCalculator,
             QKeySequence(frmMain::tr("Ctrl+J")));

    QMenu* help = bar->addMenu(frmMain::tr("帮助(H)"));
    // Hidden in the same way as mnuLockedFiles: connected but not offered.
    addEntry(help, w, QStringLiteral("mnuHelpCentre"), frmMain::tr("Pelmora帮助中心"), &frmMain::openHelpCentre)
        ->setVisible(false);
    // A vendor page without an address in sys.ini is not offered.
    addEntry(help, w, QStringLiteral("mnuWebSite"), frmMain::tr("Pelmora官网"), &frmMain::openWebSite)
        ->setVisible(VendorPages::isSet(VendorPages::Page::WebSite));
    addEntry(help, w, QStringLiteral("mnuAbout"), frmMain::tr("关于Pelmora"), &frmMain::openAbout);
    return system;
}

void setSystemMenuVisible(QMenu* systemMenu, bool visible)
{
    // menuAction() is the entry in 设置 that opens the submenu, and hiding it removes the whole
    // submenu from view. Each entry is switched along with it, so Ctrl+X and Ctrl+G follow the
    // submenu's state rather than keeping their own.
    systemMenu->menuAction()->setVisible(visible);
    for (QAction* a : systemMenu->actions())
        a->setVisible(visible);
}

QToolBar* buildToolbar(frmMain* w)
{
    // addToolBar puts the bar in the window's top area. The bar cannot be moved, and its labels
    // sit under the icons.
    QToolBar* toolbar = w->addToolBar(frmMain::tr("工具栏"));
    toolbar->setObjectName(QStringLiteral("Toolbar1"));
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Picture 2 is the left arrow, which matches the label 隐藏导航.
    addButton(toolbar, w, QStringLiteral("showhidden"), frmMain::tr("隐藏导航"), ToolbarActions::image(2),
              &frmMain::toggleNavigation);
    addButton(toolbar, w, QStringLiteral("newfile"), frmMain::tr("新建文档"), standardIcon(QStyle::SP_FileIcon),
              &frmMain::newDocument);
    addButton(toolbar, w, QStringLiteral("drwd"), frmMain::tr("导入文档"), standardIcon(QStyle::SP_DialogOpenButton),
              &frmMain::importDocuments);
    addButton(toolbar, w, QStringLiteral("openfile"), frmMain::tr("打开文档"), standardIcon(QStyle::SP_DirOpenIcon),
              nullptr);
    addButton(toolbar, w, QStringLiteral("olmessage"), frmMain::tr("消息盒子"),
              standardIcon(QStyle::SP_MessageBoxInformation), &frmMain::openMessageCentre);
    addButton(toolbar, w, QStringLiteral("MDYPWD"), frmMain::tr("修改密码"), standardIcon(QStyle::SP_DialogApplyButton),
              &frmMain::changePassword);
    addButton(toolbar, w, QStringLiteral("syssd"), frmMain::tr("系统锁定"), standardIcon(QStyle::SP_ComputerIcon),
              nullptr);
    // The button is shown only when a feedback page is configured, in the same way as the web-site
    // entry of the help menu.
    addButton(toolbar, w, QStringLiteral("yhfk"), frmMain::tr("用户反馈"), standardIcon(QStyle::SP_DialogHelpButton),
              &frmMain::openFeedback)
        ->setVisible(VendorPages::isSet(VendorPages::Page::Feedback));
    addButton(toolbar, w, QStringLiteral("exit"), frmMain::tr("退出系统"), standardIcon(QStyle::SP_DialogCloseButton),
              &frmMain::exitWithConfirmation);
    return toolbar;
}

QMenu* buildTrayMenu(frmMain* w)
{
    // Parented to the window, so the menu is deleted with it. It is returned rather than attached
    // anywhere, for the caller to use as the tray's menu.
    auto* menu = new QMenu(w);
    menu->setObjectName(QStringLiteral("TrayMenu"));
    addEntry(menu, w, QStringLiteral("trayMain"), frmMain::tr("主窗口"), &frmMain::restoreFromTray);
    menu->addSeparator();
    addEntry(menu, w, QStringLiteral("trayNewFile"), frmMain::tr("新建文档"), &frmMain::newDocument);
    addEntry(menu, w, QStringLiteral("trayImport"), frmMain::tr("导入文档"), &frmMain::importDocuments);
    addEntry(menu, w, QStringLiteral("trayMessages"), frmMain::tr("消息盒子"), &frmMain::openMessageCentre);
    addEntry(menu, w, QStringLiteral("trayExit"), frmMain::tr("退出系统"), &frmMain::exitWithConfirmation);
    return menu;
}

} // namespace MainMenus
