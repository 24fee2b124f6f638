/*
 * Collects the interface strings of a window by walking the window and every descendant widget,
 * taking the texts each widget kind shows and, for menu bars and toolbars, recursing through their
 * actions and submenus. The result drops empty strings and duplicates and keeps the order in which
 * texts were first seen. chinese() narrows any such list to the strings that contain a Han
 * character.
 */
#include "UiTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Separators carry no text; submenus are followed recursively, so nested menu entries are
// collected too.
void addActions(const QList<QAction*>& actions, QStringList* texts)
{
    for (const QAction* action : actions) {
        if (action->isSeparator())
            continue;
        *texts << action->text();
        // QAction derives a default tooltip from its text with mnemonic ampersands removed, so an
        // action "&Open" with no tooltip of its own also adds "Open".
        if (action->toolTip() != action->text())
            *texts << action->toolTip();
        if (const QMenu* menu = action->menu())
            addActions(menu->actions(), texts);
    }
}

} // namespace

namespace UiTexts {

QStringList of(const QWidget* window)
{
    QStringList texts{window->windowTitle()};
    QList<const QWidget*> widgets{window};
    // findChildren searches recursively, so widgets at any depth are included, hidden ones too.
    for (const QWidget* w : window->findChildren<QWidget*>())
        widgets << w;
    for (const QWidget* w : std::as_const(widgets)) {
        // Each widget's tooltip is taken whatever its kind; the else-if chain then adds texts for
        // the first matching kind only.
        texts << w->toolTip();
        if (auto* b = qobject_cast<const QAbstractButton*>(w))
            texts << b->text();
        else if (auto* l = qobject_cast<const QLabel*>(w))
            texts << l->text();
        else if (auto* g = qobject_cast<const QGroupBox*>(w))
            texts << g->title();
        else if (auto* e = qobject_cast<const QLineEdit*>(w))
            texts << e->placeholderText();
        else if (auto* bar = qobject_cast<const QTabBar*>(w)) {
            for (int i = 0; i < bar->count(); ++i)
                texts << bar->tabText(i) << bar->tabToolTip(i);
        } else if (auto* menuBar = qobject_cast<const QMenuBar*>(w))
            addActions(menuBar->actions(), &texts);
        else if (auto* toolBar = qobject_cast<const QToolBar*>(w))
            addActions(toolBar->actions(), &texts);
        else if (auto* table = qobject_cast<const QTableWidget*>(w)) {
            for (int c = 0; c < table->columnCount(); ++c) {
                if (const QTableWidgetItem* item = table->horizontalHeaderItem(c))
                    texts << item->text();
            }
        } else if (auto* tree = qobject_cast<const QTreeWidget*>(w)) {
            // A hidden tree header contributes nothing; for tables, only columns that have a
            // header item add a text.
            if (!tree->isHeaderHidden() && tree->headerItem()) {
                for (int c = 0; c < tree->columnCount(); ++c)
                    texts << tree->headerItem()->text(c);
            }
        }
    }
    // Widgets without a tooltip or a text add empty strings, which are removed here before
    // duplicates are.
    texts.removeAll(QString());
    texts.removeDuplicates();
    return texts;
}

QStringList chinese(const QStringList& texts)
{
    // Static, so the pattern is compiled only once; a single Han-script character anywhere in a
    // text is enough to select it.
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    QStringList found;
    for (const QString& text : texts) {
        if (han.match(text).hasMatch())
            found << text;
    }
    return found;
}

} // namespace UiTexts
