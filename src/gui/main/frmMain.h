#pragma once

#include "collab/MessageCentre.h"
#include "gui/app/Workspace.h"
#include "gui/lists/frmChild.h"
#include "gui/lists/frmCooperation.h"

#include <QMainWindow>
#include <QPointer>

class FolderTreePane;
class QCloseEvent;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSplitter;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidgetItem;

// The main window: child windows as tabs, the navigation pane with the personal and the public folder tree
// (FolderTreePane), menus and the main toolbar (built by MainMenus), the status bar and the tray icon. Closing it
// with the close box only hides it; the exit commands run the exit sequence and emit exitFinished, after which
// the program ends.
//
// A new command: a public slot below, its entry in MainMenus (menus, toolbar, tray) or a folder-menu entry
// through FolderTreePane::addFolderMenuEntry, and the window it opens in the slot's show...() function.
class frmMain : public QMainWindow, public Workspace
{
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The main window of the signed-in client, or nullptr (the client application and tests; windows use
    // Workspace).
    static frmMain* instance();

    // Fills the window for the signed-in user of the session: both trees, the welcome tab, the one-second timer,
    // the status bar, the system menu (systemMenu: the account was typed exactly as "system") and the tray icon.
    // False with the reason when a tree could not be loaded; the window is usable all the same.
    bool load(bool systemMenu, QString* error = nullptr);

    // Status bar panel 1, the work in progress ("正在加载文档信息.....", "完成").
    void setWorkStatus(const QString& text) override;
    QString workStatus() const;

    // Adds a child window as a new tab with the caption and shows it.
    QMdiSubWindow* addChildWindow(QWidget* window, const QString& caption);
    // Closes every child window whose widget has this objectName (the log window, the message centre...).
    void closeChildWindows(const QString& objectName);
    // The widgets of the open child windows, in tab order.
    QList<QWidget*> childWindows() const;

    // Opens a my-folder list: a new tab when newWindow is set, otherwise the single default my-folder window,
    // which is closed first so that it starts fresh. The window gets the caption and the tag, loads its first
    // page and shows the command keys; the default window also takes the detail-panel restrictions.
    frmChild* openPersonalList(const QString& caption, const QString& tag, const QString& keys, bool newWindow,
                               bool hideShareTabs = false, bool disableToolbars = false);
    // Opens a public-folder list the same way (default window or a new tab).
    frmCooperation* openPublicList(const QString& caption, const QString& tag, bool newWindow);
    frmChild* defaultPersonalList() const { return m_defaultChild; }
    frmCooperation* defaultPublicList() const { return m_defaultCooperation; }

    // Ticks of the one-second timer since the load or the last reset (message polling counts them).
    int tickCount() const { return m_tickCount; }
    void resetTickCount() override { m_tickCount = 0; }

    QWidget* frameWidget() override { return this; }
    QMetaObject::Connection connectTick(QObject* context, std::function<void(int)> slot) override;

    // Whether the desktop shows the tray icon. Without a tray the close box minimises instead of hiding, so that
    // the window stays reachable from the task bar.
    bool trayAvailable() const { return m_trayAvailable; }
    void setTrayAvailable(bool available) { m_trayAvailable = available; }

public Q_SLOTS:
    // Shows the window again: maximised, visible and focused.
    void restoreFromTray() override;
    // "确定退出系统吗？"; Yes runs the exit sequence.
    void exitWithConfirmation();
    // Ends the client without asking: the exit sequence, every window closed, then exitFinished.
    void exitSystem() override;

    void reloadPersonalTree();
    void reloadPublicTree();
    void personalNodeClicked(QTreeWidgetItem* item);
    void publicNodeClicked(QTreeWidgetItem* item);

    // Main toolbar, tray and file menu.
    void toggleNavigation();
    void newDocument();
    void importDocuments();
    void openMessageCentre() override;
    void openUnreadMessages() override;
    void changePassword();
    void openFeedback();

    // Menus guarded by function rights: the right is checked afresh, then the window opens.
    void userManagement();    // right 2
    void parameterSettings(); // right 4
    void logManagement();     // right 3
    void systemParameters();  // system menu
    void functionRights();    // system menu
    void lockedFiles();       // managers
    void openNotepad();
    void openCalculator();
    void openHelpCentre();
    void openWebSite();
    void openAbout();

    // Folder commands of the tree toolbars and context menus (the public ones check rights 6, 7 and 8).
    void newPersonalFolder();
    void deletePersonalFolder();
    void editPersonalFolder();
    void newPublicFolder();
    void deletePublicFolder();
    void editPublicFolder();

Q_SIGNALS:
    // Every second after the load; message polling hangs here.
    void ticked(int tickCount);
    // The exit sequence has run and the windows are closed.
    void exitFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTabMenu();
    void buildNavigation();
    void buildStatusBar();
    void buildTray();
    void showTabMenu(const QPoint& pos);
    void onTimer();
    void hideToTray();
    bool requireFunctionRight(int rightId);
    bool closeChildWindow(QWidget* window);
    // Closes the list windows of a folder just deleted (kind 1 personal, 2 public).
    void closeFolderLists(int kind, qint64 folder);
    void runExitSequence();
    void openWelcome();

    // Windows that are built later: each of these is where its window opens.
    void showNewDocumentWindow();
    void showImportWindow();
    void showMessageCentre(MessageCentre::View view = MessageCentre::View::All);
    void showUsersWindow();
    void showDictionaryWindow();
    void showLogWindow();
    void showSystemDictionaryWindow();
    void showFunctionRightsWindow();
    void showLockedFilesWindow();
    void showNotepad();
    void showCalculator();
    void showHelpCentre();
    void showWebSite();
    void showAboutBox();
    void showFeedbackPage();
    void showFolderEditor(int kind, const QString& mode);

    QMdiArea* m_mdi = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_navPane = nullptr;
    QTabWidget* m_navTabs = nullptr;
    FolderTreePane* m_personalPane = nullptr;
    FolderTreePane* m_publicPane = nullptr;
    QToolBar* m_mainToolbar = nullptr;
    QMenu* m_systemMenu = nullptr;
    QMenu* m_tabMenu = nullptr;
    QMenu* m_trayMenu = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QTimer* m_timer = nullptr;
    QLabel* m_panels[3] = {};
    QPointer<QMdiSubWindow> m_tabMenuTarget;
    QPointer<QMdiSubWindow> m_welcome;
    QPointer<frmChild> m_defaultChild;
    QPointer<frmCooperation> m_defaultCooperation;
    bool m_trayAvailable = false;
    bool m_exiting = false;
    bool m_exitSequenceDone = false;
    int m_tickCount = 0;
};
