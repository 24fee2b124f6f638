#pragma once

#include <QDialog>

class QLabel;
class QTreeWidget;

// Picks a user's further departments: a department tree with check boxes, ticked from the list handed in
// (",3,5,", the form of T_User.JsBM). "确定(&O)" hands back the ticked departments in that form (empty when
// none) and closes; "取消(&C)" closes without a change.
class frmDeptSelect : public QDialog
{
    Q_OBJECT

public:
    explicit frmDeptSelect(QWidget* parent = nullptr);

    void setTag(const QString& tag) { m_tag = tag; }
    QString tag() const { return m_tag; }
    // Label1: the list; setting it builds the tree with those departments ticked.
    void setList(const QString& list);
    QString list() const;

public Q_SLOTS:
    void confirm();

private:
    QTreeWidget* m_tree;
    QLabel* m_list;
    QString m_tag;
};
