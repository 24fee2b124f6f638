#pragma once

#include <QString>
#include <Qt>

class QTableWidgetItem;
class QTreeWidgetItem;

// Cells of the grids the windows fill by hand, and ticking a whole branch of a check tree.
namespace GridCells {

// A cell the user can read and select but not edit.
QTableWidgetItem* textCell(const QString& text);
// A check box cell.
QTableWidgetItem* checkCell(bool ticked);
// Gives every item below item (not item itself) the state.
void setSubtree(QTreeWidgetItem* item, Qt::CheckState state);

} // namespace GridCells
