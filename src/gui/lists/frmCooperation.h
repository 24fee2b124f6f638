#pragma once

#include "folders/FolderMembers.h"
#include "gui/app/FileTypeIcons.h"
#include "lists/ListTag.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class frmClassSelUser;
struct ListRow;

// The public-folder window: one public folder, a tab of the main window. Its state is its list state tag (Flag 2),
// written by the main window before the first load; entering a subfolder or going up replaces it whole.
//
// Controls: TabStrip1 with the tabs "文档" (qgx) and "成员" (qcy) over Pages. The document pane: Toolbar1 (xzwd,
// ycwd, sdwd, sxlb), Label1 (the count) and ListView1, whose rows are keyed in column 0's KeyRole: "Up" + the
// folder id (always first), "Folder" + id for each visible subfolder, "FileID" + id for each placed document.
// The member pane: Toolbar2 (tjcy, yccy, bclb, sxlb) and the grid VS2: 0 user id (hidden), 1 department, 2
// account(name), 3 root flag (hidden), 4-9 the six rights as check boxes.
class frmCooperation : public QWidget
{
    Q_OBJECT

public:
    static constexpr int KeyRole = Qt::UserRole;

    explicit frmCooperation(QWidget* parent = nullptr);

    void setTag(const QString& tag);
    QString tag() const;
    // ClassID of the tag; 0 when it is not a number.
    qint64 folderId() const;

    // Shows exactly the document-pane buttons whose key is in the comma-separated list.
    void ShowButton(const QString& keys);
    QStringList visibleButtonKeys() const;

    // Loads the folder of the tag: the up row, the visible subfolders and the placed documents; no paging.
    void CreateTmpFileList();
    // Adds one document row; only a lock colours it.
    void AddFileShow(const ListRow& row);
    // The ids of the selected document rows ("12,15"); up and folder rows are ignored. Refreshes SelectedNames.
    QString GetListViewSelectID();
    const QString& SelectedNames() const { return m_selectedNames; }

    // Loads the member grid of the folder.
    void GetHxZxFw();
    // "访问权限": who reaches the folder (and the current document) and how.
    void showAccess();
    QTableWidget* memberGrid() const { return m_members; }
    // The member-selection window "添加成员" opened, while it is open.
    frmClassSelUser* memberSelection() const;

public Q_SLOTS:
    // Document-pane commands by key.
    void runCommand(const QString& key);
    // Member-pane commands by key.
    void runMemberCommand(const QString& key);
    // What a double click on the row does.
    void openRow(QTreeWidgetItem* item);
    // Tab click; the member tab is open to managers, holders of "成员管理" and the folder's creator.
    void selectTab(int index);

private:
    QWidget* buildDocumentPane();
    QWidget* buildMemberPane();
    void enterFolder(qint64 id, const QString& caption);
    void download();
    void toggleLocks();
    void removeDocuments();
    void addMembers();
    void removeMember();
    void saveMembers();
    // The member grid's rows as they stand.
    QList<FolderMembers::Row> memberRows() const;
    void sortByColumn(int column);

    QTabBar* m_tabs;
    QStackedWidget* m_pages;
    QToolBar* m_commands = nullptr;
    QToolBar* m_memberCommands = nullptr;
    QLabel* m_count = nullptr;
    QTreeWidget* m_list = nullptr;
    QTableWidget* m_members = nullptr;
    // The member grid as loaded (or last saved) and its folder: a save writes only what differs from it.
    QList<FolderMembers::Row> m_shownMembers;
    qint64 m_shownMembersFolder = -1;
    QPointer<frmClassSelUser> m_selection;
    FileTypeIcons m_icons;
    QSet<QString> m_keys;
    ListTag m_tag;
    QString m_shownFolder; // the tag of the folder the list shows
    QString m_selectedNames;
    QStringList m_selectedNameList;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_switchingTab = false;
};
