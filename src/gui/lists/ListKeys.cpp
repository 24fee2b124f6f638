/*
 * Adds a context menu, key handling and a find shortcut to a document list, all driven by the
 * toolbar's actions and the caller's hooks. The menu copies each visible toolbar action by
 * objectName and sends a pick back through Hooks::run with that key. The key filter on the list
 * answers Enter, Delete and F2 through the same hooks. Hooks left empty remove their entries, but
 * run must be set whenever the toolbar has visible actions that reach the menu or Delete.
 */
#include "gui/lists/ListKeys.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QToolBar>
#include <QTreeWidget>

ListKeys* ListKeys::attach(QTreeWidget* list, QToolBar* commands, Hooks hooks)
{
    return new ListKeys(list, commands, std::move(hooks));
}

ListKeys::ListKeys(QTreeWidget* list, QToolBar* commands, Hooks hooks)
    : QObject(list), m_list(list), m_commands(commands), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("ListKeys"));
    // With a custom policy the list emits customContextMenuRequested with viewport coordinates,
    // which showMenu maps to global ones.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &ListKeys::showMenu);
    m_list->installEventFilter(this);
    if (m_hooks.searchBox) {
        // Anywhere in the list's window, not only in the list.
        auto* find = new QShortcut(QKeySequence::Find, m_list->parentWidget() ? m_list->parentWidget() : m_list);
        // The shortcut is active while focus is anywhere inside that widget.
        find->setContext(Qt::WidgetWithChildrenShortcut);
        connect(find, &QShortcut::activated, this, [this] {
            m_hooks.searchBox->setFocus(Qt::ShortcutFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(m_hooks.searchBox))
                edit->selectAll();
        });
    }
}

bool ListKeys::renameAllowed() const
{
    // An unset canRename means renaming is always allowed.
    return !m_hooks.canRename || m_hooks.canRename();
}

bool ListKeys::hasCurrentRow() const
{
    // Both a current item and some selection are needed; a current item left after clearSelection
    // does not count.
    return m_list->currentItem() && !m_list->selectedItems().isEmpty();
}

QMenu* ListKeys::menuFor(bool onRows, QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("ListMenu"));
    // Open comes first and is the menu's default action.
    if (m_hooks.open) {
        QAction* open = menu->addAction(tr("打开"), menu, [this] { m_hooks.open(); });
        open->setObjectName(QStringLiteral("open"));
        open->setEnabled(onRows);
        menu->setDefaultAction(open);
        menu->addSeparator();
    }
    for (QAction* command : m_commands->actions()) {
        // Hidden toolbar actions and the keys in notInMenu get no entry.
        if (!command->isVisible() || m_hooks.notInMenu.contains(command->objectName()))
            continue;
        const QString key = command->objectName();
        // The entry does not reuse the toolbar action: it captures the key and calls run, so
        // commands go through the caller's dispatch.
        QAction* item = menu->addAction(command->text(), menu, [this, key] { m_hooks.run(key); });
        item->setObjectName(key);
        // Example: on empty space (onRows false), only enabled commands named in rowlessKeys stay
        // active.
        item->setEnabled(command->isEnabled() && (onRows || m_hooks.rowlessKeys.contains(key)));
    }
    if (m_hooks.rename || m_hooks.properties)
        menu->addSeparator();
    if (m_hooks.rename) {
        QAction* rename = menu->addAction(tr("重命名"), menu, [this] { m_hooks.rename(); });
        rename->setObjectName(QStringLiteral("rename"));
        // The shortcut shows F2 beside the entry; outside the menu, F2 reaches rename through
        // eventFilter.
        rename->setShortcut(QKeySequence(Qt::Key_F2));
        rename->setEnabled(onRows && m_list->selectedItems().size() == 1 && renameAllowed());
    }
    if (m_hooks.properties) {
        QAction* properties = menu->addAction(tr("属性"), menu, [this] { m_hooks.properties(); });
        properties->setObjectName(QStringLiteral("properties"));
        properties->setEnabled(onRows && m_list->selectedItems().size() == 1);
    }
    return menu;
}

void ListKeys::showMenu(const QPoint& pos)
{
    // A click on a row outside the selection selects that row alone, as file managers do.
    QTreeWidgetItem* item = m_list->itemAt(pos);
    if (item && !item->isSelected()) {
        m_list->clearSelection();
        m_list->setCurrentItem(item);
        item->setSelected(true);
    }
    QMenu* menu = menuFor(item != nullptr, m_list);
    // Deleted when it closes, since nothing else keeps the pointer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_list->viewport()->mapToGlobal(pos));
}

bool ListKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_list || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Any modifier other than the keypad one lets the key pass, so keypad Enter still opens.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QObject::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_hooks.open && hasCurrentRow())
            m_hooks.open();
        // Enter is always consumed, even with no row or no open hook.
        return true;
    case Qt::Key_Delete:
        // deleteKeys are tried in order, and the first one whose toolbar action is visible and
        // enabled wins. Example: with the first key hidden and the second shown, Delete runs the
        // second. Delete is consumed whether or not anything ran.
        for (const QString& k : m_hooks.deleteKeys) {
            for (QAction* command : m_commands->actions()) {
                if (command->objectName() == k && command->isVisible() && command->isEnabled()) {
                    if (hasCurrentRow())
                        m_hooks.run(k);
                    return true;
                }
            }
        }
        return true;
    case Qt::Key_F2:
        if (m_hooks.rename && m_list->selectedItems().size() == 1 && renameAllowed())
            m_hooks.rename();
        // F2 is consumed even when renaming is not allowed, so it does not reach the list.
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
