#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QMenu;
class QPoint;
class QToolBar;
class QTreeWidget;
class QWidget;

// The right-click menu and the keys of a document list. The menu offers "打开" and the list's commands as its
// toolbar shows them now (so under the same rights and for the same kind of list), the ones that act on rows only
// when rows are clicked, then "重命名" and "属性" for one row where the list has them. Enter opens the current row,
// Delete runs the list's delete command when its toolbar shows one (with its usual question), F2 renames,
// Ctrl+F goes to the search box.
class ListKeys : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<void(const QString& key)> run; // a toolbar command by key
        std::function<void()> open;                  // the row's own action (as a double click)
        std::function<void()> rename;                // none: the list has no rename
        std::function<bool()> canRename;             // none: whenever rename is set
        std::function<void()> properties;            // none: the list has no properties
        QStringList deleteKeys;                      // the commands Delete may run, the first shown one wins
        QStringList rowlessKeys;                     // commands that need no row (import, refresh)
        QStringList notInMenu;                       // commands of the window rather than of rows (close)
        QWidget* searchBox = nullptr;
    };

    // Installs the menu and the keys on list; the object lives as a child of list.
    static ListKeys* attach(QTreeWidget* list, QToolBar* commands, Hooks hooks);

    // The menu for a click with or without rows under it (the caller shows and deletes it).
    QMenu* menuFor(bool onRows, QWidget* parent) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ListKeys(QTreeWidget* list, QToolBar* commands, Hooks hooks);
    void showMenu(const QPoint& pos);
    bool hasCurrentRow() const;
    bool renameAllowed() const;

    QTreeWidget* m_list;
    QToolBar* m_commands;
    Hooks m_hooks;
};
