/*
 * Builds a list's document rows with sort values stored under SortRole, and compares rows by those
 * values where both have one. sort() takes the rows marked as leading out of the list and lets
 * QTreeWidget sort the rest through operator<. It then puts the leading rows back first.
 * fitColumns widens the short columns after a load.
 */
#include "gui/lists/ListItem.h"

#include "gui/app/ColumnWidths.h"
#include "lists/ListRow.h"

#include <QDateTime>
#include <QHeaderView>
#include <QTreeWidget>

namespace {
// Kept on column 0 only; any QTreeWidgetItem can carry the mark, not just a ListItem.
constexpr int LeadingRole = Qt::UserRole + 2;
}

ListItem* ListItem::document(const ListRow& row)
{
    auto* item =
        new ListItem(QStringList{row.displayName(), row.versionText(), row.sizeText(), row.folderPath,
                                 QString::number(row.publicCount), QString::number(row.shareCount),
                                 QString::number(row.logCount), row.creator, row.addTimeText(), row.updateTimeText()});
    // Only columns 2, 4, 5, 6, 8 and 9 get sort values; the other columns have none and fall back
    // to text in operator<.
    item->setData(2, SortRole, row.fileSize);
    item->setData(4, SortRole, qint64(row.publicCount));
    item->setData(5, SortRole, qint64(row.shareCount));
    item->setData(6, SortRole, qint64(row.logCount));
    item->setData(8, SortRole, row.addTime);
    item->setData(9, SortRole, row.updateTime);
    return item;
}

bool ListItem::operator<(const QTreeWidgetItem& other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    const QVariant a = data(column, SortRole);
    const QVariant b = other.data(column, SortRole);
    // If either row lacks a value in this column, the text comparison decides.
    if (!a.isValid() || !b.isValid())
        return QTreeWidgetItem::operator<(other);
    // The kind is read from this row's value alone; the other value is converted the same way.
    if (a.userType() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime();
    return a.toLongLong() < b.toLongLong();
}

void ListItem::setLeading(QTreeWidgetItem* item)
{
    item->setData(0, LeadingRole, true);
}

bool ListItem::leading(const QTreeWidgetItem* item)
{
    return item->data(0, LeadingRole).toBool();
}

void ListItem::sort(QTreeWidget* list, int column, Qt::SortOrder order)
{
    // The leading rows leave while the rest is sorted and come back on top.
    QList<QTreeWidgetItem*> kept;
    // Walks backwards so each take does not shift indexes still to be visited, and prepending
    // keeps the leading rows in their former order.
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i) {
        if (leading(list->topLevelItem(i)))
            kept.prepend(list->takeTopLevelItem(i));
    }
    list->sortItems(column, order);
    list->insertTopLevelItems(0, kept);
}

void ListItem::fitColumns(QTreeWidget* list)
{
    for (int column : {1, 2, 4, 5, 6, 7, 8, 9}) {
        if (ColumnWidths::isUserSized(list->header(), column))
            continue;
        const int before = list->columnWidth(column);
        list->resizeColumnToContents(column);
        // Example: a column 120 wide with contents needing 90 is resized to 90 and then set back
        // to 120; if the contents need 150, it stays 150.
        if (list->columnWidth(column) < before)
            list->setColumnWidth(column, before);
    }
}
