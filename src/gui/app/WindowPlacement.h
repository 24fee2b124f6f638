#pragma once

class QWidget;

// Where a window of its own (a QWidget with Qt::Window, which Qt does not place as it does dialogs) opens.
namespace WindowPlacement {

// Centres window over the window anchor belongs to when that is on the screen, otherwise over the screen's
// available area (the main window may be hidden in the tray).
void centreOver(QWidget* window, const QWidget* anchor);

} // namespace WindowPlacement
