/*
 * Shows a cell's whole display text as a tooltip when the text is clipped. install puts a filter,
 * owned by the view, on its viewport. Each tooltip request there asks isCut, which estimates the
 * needed width from the font, a fixed padding and any icon or check box.
 */
#include "gui/app/CutTextTips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace {
// The cell's own margins and a check box or icon beside the text.
constexpr int kPadding = 12;
} // namespace

CutTextTips::CutTextTips(QAbstractItemView* view) : QObject(view), m_view(view) {}

void CutTextTips::install(QAbstractItemView* view)
{
    view->viewport()->installEventFilter(new CutTextTips(view));
}

bool CutTextTips::isCut(const QAbstractItemView* view, const QModelIndex& index)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return false;
    // Only the visible part of the cell counts, so a column half scrolled out of the viewport is
    // measured by what still shows.
    const QRect cell = view->visualRect(index).intersected(view->viewport()->rect());
    int needed = view->fontMetrics().horizontalAdvance(text) + kPadding;
    if (!index.data(Qt::DecorationRole).isNull() || index.data(Qt::CheckStateRole).isValid())
        needed += view->iconSize().isValid() ? view->iconSize().width() : 16;
    return needed > cell.width();
}

bool CutTextTips::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = m_view->indexAt(help->pos());
    if (!index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty())
        return QObject::eventFilter(watched, event);
    if (isCut(m_view, index))
        QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), m_view->viewport(),
                           m_view->visualRect(index));
    else
        QToolTip::hideText();
    // The event is taken either way, so the view's own tooltip handling never runs for cells that
    // have no tooltip of their own.
    return true;
}
