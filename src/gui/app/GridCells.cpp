#include "GridCells.h"

#include "Twips.h"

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
    if (han.match(caption).hasMatch())
        return twipsToPixels(250 * int(caption.size())) + padding;
    return grid->fontMetrics().horizontalAdvance(caption) + padding + 8;
}

} // namespace GridCells
