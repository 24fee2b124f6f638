#pragma once

#include <QTreeWidgetItem>

struct ListRow;
class QTreeWidget;

// A document row of the my-folder and public-folder lists. Sizes, counts and times sort by value (SortRole), the
// rest by text; rows marked as leading (the way up and the subfolders) keep the top in either order.
class ListItem : public QTreeWidgetItem
{
public:
    static constexpr int SortRole = Qt::UserRole + 1;

    using QTreeWidgetItem::QTreeWidgetItem;

    // A row with the ten columns of a document, its sort values set.
    static ListItem* document(const ListRow& row);

    bool operator<(const QTreeWidgetItem& other) const override;

    // Sorts the list by a column, the leading rows staying first in their order.
    static void sort(QTreeWidget* list, int column, Qt::SortOrder order);
    // Widens the columns whose content is short and must show whole (all but the file name and the folder path,
    // whose full text is in the tooltip) to their contents; never narrows one, so a width the user chose stays.
    static void fitColumns(QTreeWidget* list);
    // Marks a row that stays at the top whatever the sort.
    static void setLeading(QTreeWidgetItem* item);

private:
    static bool leading(const QTreeWidgetItem* item);
};
