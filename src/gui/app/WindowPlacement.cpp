/*
 * Centres a top-level window over its anchor's window, or over a screen's available area when that
 * window is hidden, minimised or absent.
 */
#include "gui/app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WindowPlacement {

void centreOver(QWidget* window, const QWidget* anchor)
{
    const QWidget* over = anchor ? anchor->window() : nullptr;
    QRect area;
    if (over && over->isVisible() && !over->isMinimized()) {
        area = over->frameGeometry();
    } else {
        QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
        // With no anchor and no primary screen, the window stays where it is.
        if (!screen)
            return;
        area = screen->availableGeometry();
    }
    window->move(area.center() - window->rect().center());
}

} // namespace WindowPlacement
