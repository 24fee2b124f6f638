/*
 * Records a list's selected row keys and scroll offset under a view name, and applies them to the
 * reloaded list when the view is the same.
 */
#include "gui/lists/ListPlace.h"

#include <QScrollBar>
#include <QTreeWidget>

ListPlace ListPlace::take(const QTreeWidget* list, int keyRole, const QString& view)
{
    ListPlace place;
    place.m_view = view;
    place.m_keyRole = keyRole;
    for (const QTreeWidgetItem* item : list->selectedItems())
        place.m_selected.insert(item->data(0, keyRole).toString());
    place.m_scroll = list->verticalScrollBar()->value();
    return place;
}

void ListPlace::restore(QTreeWidget* list, const QString& view) const
{
    // A different view gets no selection back and starts at the top.
    if (view != m_view) {
        list->scrollToTop();
        return;
    }
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (m_selected.contains(item->data(0, m_keyRole).toString()))
            item->setSelected(true);
    }
    // This is set after the rows are back; a value past the new range is clamped by the scroll
    // bar.
    list->verticalScrollBar()->setValue(m_scroll);
}
