#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The folder editor behind frmZyml (personal folders, kind 1) and frmClass (public folders, kind 2): name, parent
// chosen from a hidden folder tree, description, sort and four custom texts. The opener prepares it with
// prepareNew or prepareEdit and shows it modally; every save emits saved() so that the opener reloads its tree,
// also while the window stays open for the next new folder.
//
// Controls: Text1 name, Text8 parent path (read-only) with Command3 "..", TreeView1 (hidden tree), Text2
// description, Text7 sort (digits and Backspace only), Text3 to Text6 the custom texts, SaveID and Label10
// (hidden: the edited folder's id, "0" for a new one, and the chosen parent's id), Command1 "确定(&O)",
// Command2 "取消(&C)".
class FolderEditor : public QDialog
{
    Q_OBJECT

public:
    int kind() const { return m_kind; }
    // The mode tag: "1" personal, "2" public.
    QString tag() const { return QString::number(m_kind); }

    // A new folder below parentId (0: the top of the public folders).
    void prepareNew(qint64 parentId);
    // The folder's fields; false (with "记录不存在。" shown) when it is gone.
    bool prepareEdit(qint64 id);

    qint64 saveId() const;
    qint64 parentId() const;
    QString parentText() const;
    // Loads the hidden tree afresh.
    void loadTree();

public Q_SLOTS:
    // "确定(&O)".
    void save();
    // "..": reloads the hidden tree and shows or hides it.
    void toggleTree();
    // A click on a node of the hidden tree chooses it as the parent.
    void chooseParent(QTreeWidgetItem* item);

Q_SIGNALS:
    void saved();

protected:
    FolderEditor(int kind, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setParentFolder(qint64 id);
    void showTree(bool shown);
    void clearFields();

    int m_kind;
    QLineEdit* m_name;
    QLineEdit* m_parent;
    QPushButton* m_choose;
    QTreeWidget* m_tree;
    QPlainTextEdit* m_description;
    QLineEdit* m_sort;
    QLineEdit* m_custom[4];
    QLabel* m_saveId;
    QLabel* m_parentId;
};
