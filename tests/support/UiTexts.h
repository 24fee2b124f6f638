#pragma once

#include <QStringList>

class QWidget;

// The interface texts a window shows: its title, the texts of its buttons, labels, group boxes, tabs, menus,
// toolbar actions, column headers, tooltips and placeholders (not the contents of lists, trees and boxes, which are
// data).
namespace UiTexts {

QStringList of(const QWidget* window);

// Those of the texts that hold a Chinese character.
QStringList chinese(const QStringList& texts);

} // namespace UiTexts
