#pragma once

#include <QDialog>

struct TreeNode;
class QComboBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The folder chooser "选择": a folder tree loaded by the opener; choosing a folder (a click on it, or "确定(&O)"
// for the selected one) hands it to the opener as the mode (tag) says, then closes:
//   "1"  user window's public-folder grid: refused with "此公共文件夹访问控制已分配过。" when column 0 already
//        holds the folder (the chooser stays open); else a row 0 folder id | 1 node text | 2-8 seven clear boxes
//   "2", "3"  import and new-document windows: the folder's personal path text is added to the combo box with the
//        folder id as item data, and selected
//   "4"  placement grid: a row 0 folder id | 1 public path text, unless the folder is already listed
//   other: closes.
// The root never counts as a choice.
class frmClassSelected : public QDialog
{
    Q_OBJECT

public:
    explicit frmClassSelected(QWidget* parent = nullptr);

    // The signed-in user's personal tree, read afresh; a failure is shown over parent and gives false.
    static bool loadPersonalTree(QWidget* parent, TreeNode* root);
    // The drop-down tree of the user's own folders under a folder box (copy and move targets, document
    // properties): hides it when it shows, otherwise fills and shows it.
    static void togglePersonalTree(QWidget* parent, QTreeWidget* tree);
    // The folder a click on that tree chose, with its path, and the tree hidden; 0 for a node that is no folder.
    static qint64 personalTreeChoice(QTreeWidget* tree, QTreeWidgetItem* item, QString* path);
    // Lets the user pick one of his folders into target (mode "2" or "3").
    static void chooseInto(QWidget* parent, const QString& mode, QComboBox* target);

    void setTag(const QString& mode) { m_mode = mode; }
    QString tag() const { return m_mode; }
    // The tree as LoadFolderTree built it.
    void loadTree(const TreeNode& root);
    void setTargetGrid(QTableWidget* grid) { m_grid = grid; }
    void setTargetCombo(QComboBox* combo) { m_combo = combo; }

public Q_SLOTS:
    void choose(QTreeWidgetItem* item);

private:
    bool gridHolds(qint64 folderId) const;

    QTreeWidget* m_tree;
    QTableWidget* m_grid = nullptr;
    QComboBox* m_combo = nullptr;
    QString m_mode;
};
