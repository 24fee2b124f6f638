#pragma once

#include <QWidget>

class DocumentPreviewPane;
class QAction;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

// The lower half of the my-folder window: details of the document selected in the list, on six tabs (tab bar
// TabStrip1): properties, access log, versions, public folders, shares and reminders; beside them (splitter
// splitPreview) the preview of the selected version (DocumentPreviewPane), made whenever a row is clicked. Each pane
// has its grid (or the form) above its toolbar. A tab's grid is loaded when its tab is clicked; with no document
// selected a click leaves the pane in front as it is. The form and every grid act only on the document they were loaded
// for, and only while it is the list's selected document.
//
// Controls: panes paneProperties, paneLog, paneVersions, panePublic, paneShares, paneReminders; grids gridLog,
// gridVersions, gridPublic, gridShares, gridReminders; toolbars tbrProperties, tbrLog, tbrVersions, tbrPublic,
// tbrShares, tbrReminders with actions named by key (save; del, sxlb; scbb, xzwd, drbb, dqbb, sxlb; ycxz, jrxz,
// sxlb; scgx, xzgx, sxlb; xztx, sctx, sxlb). Properties: txtClass with cmdSelect "选择" and the folder tree
// treeClass, the hidden txtClassID, txtFileName, txtAddTime, txtFileKey, txtCreator, txtFileSize, txtFileMemo.
class DocumentDetailPanel : public QWidget
{
    Q_OBJECT

public:
    enum Tab { PropertiesTab, AccessLogTab, VersionsTab, PublicTab, SharesTab, RemindersTab, TabCount };

    explicit DocumentDetailPanel(QWidget* parent = nullptr);

    // The list's state tag; a shared-with-me list (IsGX 2) checks the user's share before a version import.
    void setListTag(const QString& tag);
    // The list's selected document changed (0: none). Nothing is reloaded; the commands act on it.
    void setSelectedDocument(qint64 id);
    qint64 selectedDocument() const { return m_selected; }
    // A click on a list row: selects the document, reads its row ("此记录不存在。" when it is gone;
    // "该文档非默认版本。" and go on for a version), fills the properties and brings tab 1 to the front. Grids
    // loaded for another document are emptied. 0 lets go of the document.
    void showDocument(qint64 id);
    // The list was reloaded or moved to another page. stillShown: the selected document when the new page shows
    // it (its grid in front is read again), else 0: the panel lets go of its document, empties the form and the
    // grids, and its commands do nothing until a row is clicked.
    void listReloaded(qint64 stillShown);
    // What a click on tab index does.
    void selectTab(int index);
    int currentTab() const;
    // The restrictions of special lists: the shared-with-me lists hide the tabs of access log, public folders,
    // shares and reminders; the recycle bin disables every pane toolbar.
    void setRestrictions(bool hideShareTabs, bool disableToolbars);
    // Brings the properties to the front with the name box focused and selected: a rename is typed and saved
    // there.
    void beginRename();
    // Brings the properties to the front.
    void showProperties();
    DocumentPreviewPane* previewPane() const { return m_preview; }

public Q_SLOTS:
    // The version download: the selected rows of the versions grid go to the open/download window.
    void wdxz_bb();

Q_SIGNALS:
    // The list must reload (a new default version).
    void listReloadRequested();
    // The version download names its documents: the list's SelectedNames becomes this text.
    void selectedNamesChanged(const QString& names);
    // A command that acts on the rows selected in the list (xzgx, jrxz, xztx): the list runs it.
    void listCommandRequested(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Column
    {
        const char* caption;
        int twips;
    };

    QWidget* buildPropertiesPane();
    QWidget* buildGridPane(int tab, const char* paneName, const char* gridName, const char* toolbarName,
                           const QList<Column>& columns);
    QAction* addCommand(int tab, const char* key, const QString& caption, void (DocumentDetailPanel::*slot)());
    QAction* addListCommand(int tab, const char* key, const QString& caption);

    // Rebuilds the grid of tab for document d.
    void loadGrid(int tab, qint64 d);
    // Widens the short columns of the grid of tab (ids, dates, flags) until their texts show whole.
    void fitColumns(int tab);
    void loadAccessLog(qint64 d);
    void loadVersions(qint64 d);
    void loadPublicFolders(qint64 d);
    void loadShares(qint64 d);
    void loadReminders(qint64 d);
    // The selected rows of a grid in increasing order, and the ids in their column 0.
    QList<int> selectedRows(int tab) const;
    QString idsOf(int tab, const QList<int>& rows) const;
    // Whether the grid of tab was loaded for the selected document: its commands act on nothing else.
    bool gridShowsSelected(int tab) const;
    void letGo();
    void clearProperties();
    void clearGrids();
    // Rows whose record does not hold the document's lock.
    QList<int> rowsWithoutLock(int tab, const QList<int>& rows) const;

    void toggleFolderTree();
    void folderChosen(QTreeWidgetItem* item);
    void saveProperties();
    void refreshCurrentGrid();
    void deleteAccessLog();
    void deleteVersions();
    void importVersion();
    void setDefaultVersion();
    void removePublicFolders();
    void deleteShares();
    void deleteReminders();

    QTabBar* m_tabs;
    DocumentPreviewPane* m_preview = nullptr;
    QStackedWidget* m_stack;
    QTableWidget* m_grids[TabCount] = {};
    QToolBar* m_toolbars[TabCount] = {};
    qint64 m_gridDocument[TabCount] = {}; // the document each grid was loaded for
    QList<int> m_fittedColumns[TabCount];

    QWidget* m_propertiesPane = nullptr;
    QLineEdit* m_class = nullptr;
    QLineEdit* m_classId = nullptr;
    QPushButton* m_select = nullptr;
    QTreeWidget* m_tree = nullptr;
    QLineEdit* m_fileName = nullptr;
    QLineEdit* m_addTime = nullptr;
    QPlainTextEdit* m_fileKey = nullptr;
    QLineEdit* m_creator = nullptr;
    QLineEdit* m_fileSize = nullptr;
    QPlainTextEdit* m_fileMemo = nullptr;

    QString m_listTag;
    qint64 m_selected = 0;     // the list's selected document
    qint64 m_propertiesId = 0; // the document the form shows
};
