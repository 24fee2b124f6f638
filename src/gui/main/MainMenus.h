#pragma once

class QMenu;
class QToolBar;
class frmMain;

// Builds the main window's menu bar, main toolbar and tray menu, each entry connected to its frmMain command.
// Adding a command takes a public slot in frmMain and one line here in the menu it belongs to; entries carry
// their objectName (menus "mnu...", toolbar buttons their key, tray entries "tray...").
namespace MainMenus {

// The menus "文件(&F)", "设置(&S)" (with the submenu "系统功能", returned, hidden until setSystemMenuVisible),
// "工具(&T)" and "帮助(H)".
QMenu* buildMenuBar(frmMain* window);
// Shows or hides the "系统功能" submenu with its entries; hidden entries keep no shortcut.
void setSystemMenuVisible(QMenu* systemMenu, bool visible);
// Toolbar1 with the buttons showhidden, newfile, drwd, openfile, olmessage, MDYPWD, syssd, yhfk, exit.
QToolBar* buildToolbar(frmMain* window);
// TrayMenu: "主窗口", a separator, "新建文档", "导入文档", "消息盒子", "退出系统".
QMenu* buildTrayMenu(frmMain* window);

} // namespace MainMenus
