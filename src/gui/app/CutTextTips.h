#pragma once

#include <QObject>

class QAbstractItemView;
class QModelIndex;

// Shows a cell's whole text as its tooltip when the cell is too narrow for it (a long folder path, a name in a
// narrow tree). Cells with a tooltip of their own keep it.
class CutTextTips : public QObject
{
    Q_OBJECT

public:
    static void install(QAbstractItemView* view);
    // Whether the text of the cell at index does not show whole in view.
    static bool isCut(const QAbstractItemView* view, const QModelIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CutTextTips(QAbstractItemView* view);
    QAbstractItemView* m_view;
};
