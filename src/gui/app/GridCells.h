#pragma once

#include <QString>
#include <Qt>

class QTableWidget;
class QTableWidgetItem;
class QTreeWidgetItem;
class QWidget;

// Cells of the grids the windows fill by hand, and ticking a whole branch of a check tree.
namespace GridCells {

// A cell the user can read and select but not edit.
QTableWidgetItem* textCell(const QString& text);
// A check box cell.
QTableWidgetItem* checkCell(bool ticked);
// Gives every item below item (not item itself) the state.
void setSubtree(QTreeWidgetItem* item, Qt::CheckState state);
// A tick set or cleared on item: its subtree takes the state, and each ancestor is ticked while any child is.
void cascadeTick(QTreeWidgetItem* item);
// The width of a narrow check column titled caption: 250 twips a character for a Chinese caption, the caption's
// width in the grid's font for a translated one (whose letters are narrower), plus padding pixels.
int captionWidth(const QWidget* grid, const QString& caption, int padding);
// The width a column needs for a date and time as the windows write them ("2026-12-28 23:59:59").
int dateTimeWidth(const QWidget* grid);
// Widens the columns to their contents, never narrower than they are (a width the user chose stays).
void fitColumns(QTableWidget* grid, std::initializer_list<int> columns);
// From now on the columns widen as cells are filled (names, folder paths: whoever fills the grid), and any cell
// still too narrow shows its whole text in its tooltip.
void keepFitted(QTableWidget* grid, std::initializer_list<int> columns);

} // namespace GridCells
