#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct Outcome;

// What the copy and move windows have in common: the chosen documents' names in Text1 (read-only, one per
// line), the target folder's path text in Text7 (read-only) with its id in the hidden Text10, the button "选择"
// (cmdSelect) that shows or hides a drop-down tree of the user's personal folders (TreeView1; a click elsewhere
// on the window hides it), and "确定(&O)" (cmdOK) and "取消(&C)" (cmdCancel). The caller hands over the id list
// (tag) and the names before the window is shown modally.
class FolderTargetDialog : public QDialog
{
    Q_OBJECT

public:
    void setTag(const QString& ids) { m_tag = ids; }
    QString tag() const { return m_tag; }
    // The names, one per line (CR LF or LF), as the opener wrote them.
    void setNames(const QString& names);
    QString names() const { return m_names; }
    // The chosen folder's id, 0 while none is chosen.
    qint64 folderId() const;

public Q_SLOTS:
    // "选择": loads the personal-folder tree and shows it, or hides it when it shows.
    void toggleTree();
    // A tree node: any folder but the root becomes the target.
    void chooseFolder(QTreeWidgetItem* item);
    // "确定(&O)": runs write(); closes when done, stays open with the reason shown otherwise.
    void confirm();

protected:
    FolderTargetDialog(QWidget* parent, const char* objectName, const QString& caption, const QString& targetLabel,
                       const QString& folderLabel, const QString& namesLabel);
    // Stores the tag's documents into the folder; the window shows the outcome.
    virtual Outcome write(qint64 folderId) = 0;
    void mousePressEvent(QMouseEvent* event) override;
    QPushButton* okButton() const { return m_ok; }

private:
    QString m_tag;
    QString m_names;
    QPlainTextEdit* m_text1;
    QLineEdit* m_text7;
    QLineEdit* m_text10;
    QTreeWidget* m_tree;
    QPushButton* m_ok;
};
