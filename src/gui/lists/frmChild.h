#pragma once

#include "gui/app/FileTypeIcons.h"
#include "lists/ListPage.h"
#include "lists/ListPager.h"
#include "lists/ListSearch.h"
#include "lists/ListTag.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class ChildCommands;
class DocumentDetailPanel;
class frmSearch;
struct ListRow;

// The my-folder window: one page of documents (20 rows) of a personal folder or a special list, a tab of the main
// window. Its whole state is its list state tag, which the main window writes before the first load; the search
// box, the advanced search and the pager change single keys of it and reload.
//
// Controls: Toolbar1 (commands, actions named by key), txtSearch with cmdSearch "查找" and cmdAdvanced "高级";
// ListView1 (rows keyed "FileID" + id in the item data of column 0); lblLegend with lblShared, lblPublic,
// lblLocked; lblPage and the pager cmdFirst, cmdPrevious, cmdNext, cmdLast, cmdJump; Splitter1 between the list
// and the detail panel TabStrip1.
//
// Commands: every toolbar action, and the double click (xzwd), go through runCommand(key): download, refresh
// and close are the list's own, the others run in ChildCommands. The detail panel (DocumentDetailPanel) shows the
// document of a clicked row (currentDocumentChanged); after a reload it keeps its document when the page still
// shows it, and lets go of it otherwise.
//
// Header clicks sort the shown page: sizes, counts and times by value, the other columns by text.
class frmChild : public QWidget
{
    Q_OBJECT

public:
    // Item data role of column 0 holding the row key "FileID" + id.
    static constexpr int KeyRole = Qt::UserRole;

    explicit frmChild(QWidget* parent = nullptr);

    void setTag(const QString& tag);
    QString tag() const;

    // Hides every button of the command toolbar and shows exactly those whose key is in the comma-separated list;
    // keys no button has are ignored.
    void ShowButton(const QString& keys);
    // Keys of the command buttons now shown, in toolbar order.
    QStringList visibleButtonKeys() const;

    // Special lists restrict the detail panel: the shared-with-me lists hide the tabs of access log, public
    // folders, shares and reminders; the recycle bin disables every pane toolbar. Applies to the panes present
    // now.
    void setDetailRestrictions(bool hideShareTabs, bool disableToolbars);
    bool shareTabsHidden() const { return m_hideShareTabs; }
    bool detailToolbarsDisabled() const { return m_disableToolbars; }
    void applyDetailRestrictions();
    // The detail panel under the list: six tabs, restricted as above.
    DocumentDetailPanel* detailPanel() const { return m_detail; }

    // Loads the page of the tag (CurrentPage) and writes Pages and the shown page back into it. A list that
    // cannot be loaded shows empty.
    void CreateTmpFileList();
    // Adds one row with its icon, columns, colour and tooltip; a key already in the list is refused with
    // "此文件已经添加。".
    void AddFileShow(const ListRow& row);

    // The ids of the selected rows in list order, joined by ","; empty when nothing is selected. Refreshes
    // SelectedNames.
    QString GetListViewSelectID();
    // The display names of the rows of the last GetListViewSelectID, joined by ",".
    const QString& SelectedNames() const { return m_selectedNames; }
    // The same names one by one (dialogs show them one a line).
    const QStringList& selectedNameList() const { return m_selectedNameList; }

    // The document of the current row, 0 when there is none.
    qint64 currentDocumentId() const;
    // "FileID" + id of a row, and the id it holds (0 for an item without a key).
    static QString rowKey(const QTreeWidgetItem* item);
    static qint64 rowId(const QTreeWidgetItem* item);

public Q_SLOTS:
    // The command toolbar's handler, keyed by the action's objectName.
    void runCommand(const QString& key);
    void quickSearch();
    void openAdvancedSearch();
    void advancedSearch(const ListSearch::Advanced& fields);
    void jumpToPage();

Q_SIGNALS:
    // A row was clicked (also the current one again) or became current by the keyboard: the detail panel shows
    // this document on its first tab (0: none).
    void currentDocumentChanged(qint64 fileId);
    // Files or directories dropped on the list were imported into its folder (the list has reloaded).
    void filesDropped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildList();
    void showPassages(const ListPage& page);
    QWidget* buildPager();
    void buildDetailPanel();
    void movePage(ListPager::Move move);
    void sortByColumn(int column);
    void downloadSelected();
    void closeWindow();

    QToolBar* m_commands;
    QLineEdit* m_searchBox = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_pageInfo = nullptr;
    QSplitter* m_splitter = nullptr;
    DocumentDetailPanel* m_detail = nullptr;
    ChildCommands* m_handler = nullptr;
    QPointer<frmSearch> m_search;
    FileTypeIcons m_icons;
    QSet<QString> m_keys; // row keys of the shown page
    ListTag m_tag;
    QString m_shownTag; // the tag of the page the list shows
    QString m_selectedNames;
    QStringList m_selectedNameList;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder; // flips before each sort, so the first one is descending
    bool m_reloading = false;                       // rows are being replaced: current-row changes are not the user's
    bool m_currentChangedByPress = false;           // the last mouse press made its row current
    bool m_hideShareTabs = false;
    bool m_disableToolbars = false;
};
