/*
 * Helpers for table and tree widgets: read-only and check cells, column widths measured from
 * captions or sample text, and columns that only widen to their contents. Check trees cascade
 * ticks so that a parent stays ticked while any child is.
 */
#include "gui/app/GridCells.h"

#include "data/TextRoutines.h"
#include "gui/app/CutTextTips.h"
#include "gui/app/Twips.h"

#include <QDateTime>
#include <QTableWidget>

#include <QRegularExpression>
#include <QTableWidgetItem>
#include <QTreeWidgetItem>
#include <QWidget>

namespace GridCells {

QTableWidgetItem* textCell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QTableWidgetItem* checkCell(bool ticked)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}

void setSubtree(QTreeWidgetItem* item, Qt::CheckState state)
{
    for (int i = 0; i < item->childCount(); ++i) {
        item->child(i)->setCheckState(0, state);
        setSubtree(item->child(i), state);
    }
}

int captionWidth(const QWidget* grid, const QString& caption, int padding)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    // Captions with Han characters get a fixed width per character: four characters give 1000
    // twips plus the padding.
    if (han.match(caption).hasMatch())
        return twipsToPixels(250 * int(caption.size())) + padding;
    return grid->fontMetrics().horizontalAdvance(caption) + padding + 8;
}

int dateTimeWidth(const QWidget* grid)
{
    // A late date and time with two-digit fields serves as a wide sample of the format.
    return grid->fontMetrics().horizontalAdvance(DateTimeText(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59)))) + 16;
}

void fitColumns(QTableWidget* grid, std::initializer_list<int> columns)
{
    for (int column : columns) {
        const int before = grid->columnWidth(column);
        grid->resizeColumnToContents(column);
        // Columns only grow: a column 120 wide whose contents need 80 stays at 120, so room given
        // earlier is kept.
        if (grid->columnWidth(column) < before)
            grid->setColumnWidth(column, before);
    }
}

void keepFitted(QTableWidget* grid, std::initializer_list<int> columns)
{
    CutTextTips::install(grid);
    // Only the listed columns inside the changed range are refitted, so editing one cell leaves
    // the other columns alone.
    QObject::connect(grid->model(), &QAbstractItemModel::dataChanged, grid,
                     [grid, fitted = QList<int>(columns)](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         for (int column : fitted) {
                             if (column < topLeft.column() || column > bottomRight.column())
                                 continue;
                             fitColumns(grid, {column});
                         }
                     });
}

} // namespace GridCells

void GridCells::cascadeTick(QTreeWidgetItem* item)
{
    setSubtree(item, item->checkState(0));
    // Walking up, each ancestor is ticked when any child is ticked. Unticking the last ticked
    // child therefore unticks the parent and can clear further ancestors.
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent()) {
        bool any = false;
        for (int i = 0; i < parent->childCount() && !any; ++i)
            any = parent->child(i)->checkState(0) == Qt::Checked;
        parent->setCheckState(0, any ? Qt::Checked : Qt::Unchecked);
    }
}
