/*
 * Gives the toolbars icons taken from the application's current style. It also adds buttons named
 * by a key, so other code can find a button by its objectName rather than by its position.
 */
#include "gui/main/ToolbarActions.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>

namespace ToolbarActions {

QIcon standardIcon(QStyle::StandardPixmap which)
{
    return QApplication::style()->standardIcon(which);
}

QIcon image(int position)
{
    switch (position) {
    case 1:
        return standardIcon(QStyle::SP_ArrowRight);
    case 2:
        return standardIcon(QStyle::SP_ArrowLeft);
    case 5:
        return standardIcon(QStyle::SP_ArrowDown);
    case 6:
        return standardIcon(QStyle::SP_ArrowUp);
    default:
        return QIcon();
    }
}

QAction* addKeyed(QToolBar* toolbar, const QString& key, const QString& text, const QIcon& icon)
{
    QAction* action = toolbar->addAction(icon, text);
    action->setObjectName(key);
    return action;
}

} // namespace ToolbarActions
