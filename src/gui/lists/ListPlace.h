#pragma once

#include <QSet>
#include <QString>

class QTreeWidget;

// The user's place in a list: the selected rows (by their key in the item data of column 0) and the scroll
// position, taken before a reload and given back after it, so that a command that reloads the list does not
// lose it. Only a reload of the same view gives it back: another folder or page starts at the top.
class ListPlace
{
public:
    // view: what the list shows (its tag or folder); keyRole: the item data role of column 0 holding row keys.
    static ListPlace take(const QTreeWidget* list, int keyRole, const QString& view);
    // Selects the rows still shown, without changing the current row, and scrolls back, when view is the one
    // taken; otherwise scrolls to the top.
    void restore(QTreeWidget* list, const QString& view) const;

private:
    QString m_view;
    int m_keyRole = 0;
    QSet<QString> m_selected;
    int m_scroll = 0;
};
