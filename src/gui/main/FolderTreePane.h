#pragma once

#include <QWidget>

class QAction;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
struct TreeNode;

// One tab of the main window's navigation pane: a folder tree with its toolbar and its folder context menu
// (personal: TreeView1, Toolbar2, PersonalFolderMenu; public: TreeView2, Toolbar3, PublicFolderMenu). The pane
// shows the tree and reports what the user asked for; the main window decides what each command does.
class FolderTreePane : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Personal, Public };

    explicit FolderTreePane(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    QTreeWidget* tree() const { return m_tree; }
    QToolBar* toolbar() const { return m_toolbar; }
    QMenu* folderMenu() const { return m_menu; }

    // Replaces the nodes by root and its subtree; nodes that were there before keep their expansion, and the
    // current node stays current when it is still there.
    void fill(const TreeNode& root);
    // The folder id of the current node, or 0 for the root, a special node or none.
    qint64 currentFolderId() const;
    // Whether the toolbar's `newxxk` is pressed: a folder click then opens a new list window.
    bool opensNewWindow() const;
    // The toolbar's `ex`: expands or collapses every node, alternately, then selects and expands the root.
    void toggleExpandAll();
    bool isExpanded() const { return m_expanded; }

    // Adds an entry at the end of the folder context menu and returns it for the caller to connect. The menu is
    // only shown over a folder, so the handler can act on currentFolderId().
    QAction* addFolderMenuEntry(const QString& text, const QString& objectName);

Q_SIGNALS:
    void nodeClicked(QTreeWidgetItem* item);
    // The toolbar's `refresh` or the menu's "刷新文件夹".
    void reloadRequested();
    // `addHX`/`addZX` or "新建文件夹".
    void newFolderRequested();
    // `del`, "删除文件夹" or Delete on a folder.
    void deleteFolderRequested();
    // `sx`, "文件夹属性" or F2 on a folder.
    void editFolderRequested();
    // Personal tree: files dropped on a folder were imported, or documents moved or copied there (TreeDrop).
    void documentsDropped();

protected:
    // F2 edits the current folder (its name is changed there), Delete deletes it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    void buildMenu();
    void showFolderMenu();

    Kind m_kind;
    QTreeWidget* m_tree = nullptr;
    QToolBar* m_toolbar = nullptr;
    QMenu* m_menu = nullptr;
    bool m_expanded = false;
};
