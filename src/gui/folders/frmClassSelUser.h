#pragma once

#include <QDialog>

class QLabel;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The member-selection window: the organisation as a department tree with its people, a check box on every node.
// The opener sets the caption, the mode (tag) and the grid that receives the choice; "确定(&O)" appends one row
// per newly ticked user and closes.
//
// Rows appended to the target grid (columns are added when the grid has fewer):
//   "ModyGX"  (share window): 0 user id | 1 department path | 2 XM(ZH) | 3 read, ticked | 4 write, clear
//   "ModyXZQ" (member pane):  0 user id | 1 department path | 2 XM(ZH) | 3-9 root flag and the six rights, clear
// A check-box cell is an item with Qt::ItemIsUserCheckable and no text; its check state is the value.
class frmClassSelUser : public QDialog
{
    Q_OBJECT

public:
    // Loads the tree from the session's database (an error is shown in a box).
    explicit frmClassSelUser(QWidget* parent = nullptr);

    void setTag(const QString& mode) { m_mode = mode; }
    QString tag() const { return m_mode; }
    void setTarget(QTableWidget* grid) { m_target = grid; }

    // Label1: the ids already chosen, comma-separated (",3,5"); users listed there are not added again.
    void setChosenIds(const QString& ids);
    QString chosenIds() const;

    bool loadTree(QString* error = nullptr);

public Q_SLOTS:
    // "确定(&O)".
    void choose();

private:
    void cascade(QTreeWidgetItem* item, int column);

    QTreeWidget* m_tree;
    QLabel* m_chosen;
    QTableWidget* m_target = nullptr;
    QString m_mode;
    bool m_cascading = false;
};
