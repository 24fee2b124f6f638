#pragma once

#include <QIcon>
#include <QStyle>

class QAction;
class QToolBar;

// What the main window's toolbars share: pictures and buttons dispatched by their key.
namespace ToolbarActions {

QIcon standardIcon(QStyle::StandardPixmap which);
// The toolbar pictures by position: the tree toolbars use 5 and 6 for "展开" and "收缩", the main toolbar 1 and
// 2 for "显示导航" and "隐藏导航"; other positions give a null icon.
QIcon image(int position);
// Adds a button whose objectName is its key.
QAction* addKeyed(QToolBar* toolbar, const QString& key, const QString& text, const QIcon& icon);

} // namespace ToolbarActions
