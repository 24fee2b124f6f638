/*
 * A detail panel beside a document list. A tab bar sits over a stack of six panes: the properties
 * form and five grids (access log, versions, public folders, shares, reminders). A preview pane
 * sits to the right of them. showDocument fills the form and brings it to the front. Each grid is
 * read only when its tab is selected, and m_gridDocument records which document it was read for.
 * Grid commands act only when gridShowsSelected confirms that the grid shows the selected
 * document. The list drives the panel through showDocument and listReloaded. The panel asks back
 * through listReloadRequested and listCommandRequested, and announces saved properties through
 * DocumentChanges.
 */
#include "gui/lists/DocumentDetailPanel.h"

#include "app/Session.h"
#include "data/FolderTrees.h"
#include "data/TextRoutines.h"
#include "docstore/DocumentVersions.h"
#include "gui/app/DocumentChanges.h"
#include "gui/app/OutcomePrompt.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"
#include "gui/app/Workspace.h"
#include "gui/docstore/NameKeyFilter.h"
#include "gui/docstore/frmOpenFile.h"
#include "gui/docstore/frmWddy.h"
#include "gui/folders/TreeNodeItems.h"
#include "gui/folders/frmClassSelected.h"
#include "gui/lists/DocumentPreviewPane.h"
#include "lists/DocumentDetails.h"
#include "lists/DocumentProperties.h"
#include "lists/ListTag.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Characters a file name may not be typed with.
// Item data of column 0: whether the row's record holds the document's lock.
constexpr int kHoldsLockRole = Qt::UserRole + 1;
// Rows that hold the document's lock, in the public-folder and share grids, are drawn in this red.
const QColor kLockColour = QColor(255, 0, 0);
// Reminders already viewed are drawn in this grey.
const QColor kViewedColour = QColor(144, 144, 144);
// Grid columns up to this starting width hold short texts that are widened to show whole.
constexpr int kShortColumnTwips = 2200;

// An invalid colour leaves each item's default foreground. Only the first cells.size() columns get
// new items.
void setRow(QTableWidget* grid, int row, const QStringList& cells, const QColor& colour = QColor())
{
    for (int column = 0; column < cells.size(); ++column) {
        auto* item = new QTableWidgetItem(cells.at(column));
        if (colour.isValid())
            item->setForeground(colour);
        grid->setItem(row, column, item);
    }
}

// Dialogs that outlive a list reload belong to the main window.
QWidget* dialogOwner(QWidget* fallback)
{
    // The panel's top-level window is what Workspace::owner resolves to the owning window.
    return Workspace::owner(fallback->window());
}

} // namespace

DocumentDetailPanel::DocumentDetailPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DocumentDetailPanel"));
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabStrip1"));
    m_tabs->setExpanding(false);
    m_stack = new QStackedWidget(this);

    // QT_TR_NOOP only marks the captions; tr translates them when the tabs are added.
    const char* captions[] = {QT_TR_NOOP("文档属性"), QT_TR_NOOP("操作记录"), QT_TR_NOOP("版本关联"),
                              QT_TR_NOOP("公共列表"), QT_TR_NOOP("共享用户"), QT_TR_NOOP("消息提醒")};
    for (const char* caption : captions)
        m_tabs->addTab(tr(caption));

    // Panes are added in caption order, so a tab's index is its stack page's index and its place
    // in m_grids and m_toolbars.
    m_stack->addWidget(buildPropertiesPane());
    // A width of 0 hides a column: here the first column holds the row id that idsOf reads, and it
    // stays hidden.
    m_stack->addWidget(buildGridPane(AccessLogTab, "paneLog", "gridLog", "tbrLog",
                                     {{"0", 0},
                                      {QT_TR_NOOP("ID"), 1000},
                                      {QT_TR_NOOP("操作帐号"), 1000},
                                      {QT_TR_NOOP("姓名"), 1300},
                                      {QT_TR_NOOP("操作内容"), 6400},
                                      {QT_TR_NOOP("操作时间"), 2000}}));
    addCommand(AccessLogTab, "del", tr("删除记录"), &DocumentDetailPanel::deleteAccessLog);
    addCommand(AccessLogTab, "sxlb", tr("刷新列表"), &DocumentDetailPanel::refreshCurrentGrid);

    m_stack->addWidget(buildGridPane(VersionsTab, "paneVersions", "gridVersions", "tbrVersions",
                                     {{QT_TR_NOOP("ID"), 1000},
                                      {QT_TR_NOOP("文件名"), 4000},
                                      {QT_TR_NOOP("版本号"), 1200},
                                      {QT_TR_NOOP("创建时间"), 2000},
                                      {QT_TR_NOOP("最后更新时间"), 2000},
                                      {QT_TR_NOOP("创建者"), 1000},
                                      {QT_TR_NOOP("默认版本"), 800},
                                      {QT_TR_NOOP("原始版本"), 800}}));
    addCommand(VersionsTab, "scbb", tr("删除文档"), &DocumentDetailPanel::deleteVersions);
    addCommand(VersionsTab, "xzwd", tr("下载文档"), &DocumentDetailPanel::wdxz_bb);
    addCommand(VersionsTab, "drbb", tr("导入文档"), &DocumentDetailPanel::importVersion);
    addCommand(VersionsTab, "dqbb", tr("默认版本"), &DocumentDetailPanel::setDefaultVersion);
    addCommand(VersionsTab, "sxlb", tr("刷新列表"), &DocumentDetailPanel::refreshCurrentGrid);
    // A double click downloads the selected rows, not only the cell that was clicked.
    connect(m_grids[VersionsTab], &QTableWidget::cellDoubleClicked, this, &DocumentDetailPanel::wdxz_bb);

    m_stack->addWidget(buildGridPane(PublicTab, "panePublic", "gridPublic", "tbrPublic",
                                     {{"0", 0},
                                      {QT_TR_NOOP("公共文件夹ID"), 1500},
                                      {QT_TR_NOOP("所在公共文件夹"), 5000},
                                      {QT_TR_NOOP("加入时间"), 2000},
                                      {QT_TR_NOOP("锁定"), 800}}));
    addCommand(PublicTab, "ycxz", tr("移除公共文件夹"), &DocumentDetailPanel::removePublicFolders);
    // List commands emit their key for the list window to run; the panel does no work of its own
    // for them.
    addListCommand(PublicTab, "jrxz", tr("加入公共文件夹"));
    addCommand(PublicTab, "sxlb", tr("刷新文件夹列表"), &DocumentDetailPanel::refreshCurrentGrid);

    m_stack->addWidget(buildGridPane(SharesTab, "paneShares", "gridShares", "tbrShares",
                                     {{"0", 0},
                                      {QT_TR_NOOP("帐号(姓名)"), 2000},
                                      {QT_TR_NOOP("读取"), 800},
                                      {QT_TR_NOOP("写入"), 800},
                                      {QT_TR_NOOP("锁定"), 800},
                                      {QT_TR_NOOP("共享时间"), 1900}}));
    addCommand(SharesTab, "scgx", tr("删除共享"), &DocumentDetailPanel::deleteShares);
    addListCommand(SharesTab, "xzgx", tr("新增共享"));
    addCommand(SharesTab, "sxlb", tr("刷新列表"), &DocumentDetailPanel::refreshCurrentGrid);

    m_stack->addWidget(buildGridPane(RemindersTab, "paneReminders", "gridReminders", "tbrReminders",
                                     {{QT_TR_NOOP("ID"), 0},
                                      {QT_TR_NOOP("消息类型"), 1200},
                                      {QT_TR_NOOP("消息摘要"), 6000},
                                      {QT_TR_NOOP("提醒时间"), 2200},
                                      {QT_TR_NOOP("已查看"), 900}}));
    addListCommand(RemindersTab, "xztx", tr("新增提醒"));
    addCommand(RemindersTab, "sctx", tr("删除提醒"), &DocumentDetailPanel::deleteReminders);
    addCommand(RemindersTab, "sxlb", tr("刷新列表"), &DocumentDetailPanel::refreshCurrentGrid);

    auto* details = new QWidget(this);
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->setSpacing(0);
    detailsLayout->addWidget(m_tabs);
    detailsLayout->addWidget(m_stack, 1);
    m_preview = new DocumentPreviewPane(this);
    m_preview->setMinimumWidth(twipsToPixels(2400));
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splitPreview"));
    split->setChildrenCollapsible(false);
    split->addWidget(details);
    split->addWidget(m_preview);
    // Half and half: a page is read at the pane's width.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    // A click on another tab changes the current index first; a click on the shown tab only reports the click.
    connect(m_tabs, &QTabBar::currentChanged, this, &DocumentDetailPanel::selectTab);
    // A click on the tab already in front reloads its grid.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index == m_tabs->currentIndex())
            selectTab(index);
    });
}

QWidget* DocumentDetailPanel::buildPropertiesPane()
{
    m_propertiesPane = new QWidget(this);
    m_propertiesPane->setObjectName(QStringLiteral("paneProperties"));
    // The panel watches the form for mouse presses so that a click beside the drop-down tree
    // closes it (see eventFilter).
    m_propertiesPane->installEventFilter(this);

    auto lineEdit = [this](const char* name, bool readOnly) {
        auto* edit = new QLineEdit(m_propertiesPane);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(readOnly);
        return edit;
    };
    auto textEdit = [this](const char* name) {
        auto* edit = new QPlainTextEdit(m_propertiesPane);
        edit->setObjectName(QLatin1String(name));
        edit->setTabChangesFocus(true);
        edit->setFixedHeight(twipsToPixels(700));
        return edit;
    };
    m_class = lineEdit("txtClass", true);
    m_classId = lineEdit("txtClassID", true);
    m_classId->hide();
    m_select = new QPushButton(tr("选择"), m_propertiesPane);
    m_select->setObjectName(QStringLiteral("cmdSelect"));
    m_select->setAutoDefault(false);
    m_tree = new QTreeWidget(m_propertiesPane);
    m_tree->setObjectName(QStringLiteral("treeClass"));
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumHeight(twipsToPixels(2000));
    m_tree->hide();
    m_fileName = lineEdit("txtFileName", false);
    // Keys typed into the file name go through NameKeyFilter before the edit sees them.
    m_fileName->installEventFilter(new NameKeyFilter(NameKeyFilter::scanNameCharacters(), false, m_fileName));
    m_addTime = lineEdit("txtAddTime", false);
    m_fileKey = textEdit("txtFileKey");
    m_creator = lineEdit("txtCreator", true);
    m_fileSize = lineEdit("txtFileSize", true);
    m_fileMemo = textEdit("txtFileMemo");
    connect(m_select, &QPushButton::clicked, this, &DocumentDetailPanel::toggleFolderTree);
    connect(m_tree, &QTreeWidget::itemClicked, this, &DocumentDetailPanel::folderChosen);

    auto* form = new QGridLayout;
    auto label = [this, form](const QString& text, int row, int column) {
        form->addWidget(new QLabel(text, m_propertiesPane), row, column, Qt::AlignRight | Qt::AlignTop);
    };
    auto* classRow = new QHBoxLayout;
    classRow->addWidget(m_class, 1);
    classRow->addWidget(m_select);
    label(tr("文档分类："), 0, 0);
    // Form rows: folder with select button, drop-down tree, name and time, keywords, creator and
    // size, memo. Columns 1 and 3 share the spare width.
    form->addLayout(classRow, 0, 1, 1, 3);
    form->addWidget(m_tree, 1, 1, 1, 3);
    label(tr("文件名(*)："), 2, 0);
    form->addWidget(m_fileName, 2, 1);
    label(tr("创建时间(*)："), 2, 2);
    form->addWidget(m_addTime, 2, 3);
    label(tr("关键字(*)："), 3, 0);
    form->addWidget(m_fileKey, 3, 1, 1, 3);
    label(tr("创建者："), 4, 0);
    form->addWidget(m_creator, 4, 1);
    label(tr("文件大小："), 4, 2);
    form->addWidget(m_fileSize, 4, 3);
    label(tr("备注信息："), 5, 0);
    form->addWidget(m_fileMemo, 5, 1, 1, 3);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);

    // The properties toolbar is made here because buildGridPane makes only the grid tabs'
    // toolbars, and addCommand needs it to exist.
    m_toolbars[PropertiesTab] = new QToolBar(m_propertiesPane);
    m_toolbars[PropertiesTab]->setObjectName(QStringLiteral("tbrProperties"));
    addCommand(PropertiesTab, "save", tr("保存"), &DocumentDetailPanel::saveProperties);

    auto* layout = new QVBoxLayout(m_propertiesPane);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(m_toolbars[PropertiesTab]);
    return m_propertiesPane;
}

QWidget* DocumentDetailPanel::buildGridPane(int tab, const char* paneName, const char* gridName,
                                            const char* toolbarName, const QList<Column>& columns)
{
    auto* pane = new QWidget(this);
    pane->setObjectName(QLatin1String(paneName));
    auto* grid = new QTableWidget(0, columns.size(), pane);
    grid->setObjectName(QLatin1String(gridName));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(twipsToPixels(280));
    QStringList headers;
    for (const Column& c : columns)
        headers << tr(c.caption);
    grid->setHorizontalHeaderLabels(headers);
    for (int i = 0; i < columns.size(); ++i) {
        // For example, "ID" at 1000 twips and "提醒时间" at 2200 are fitted, while "消息摘要" at 6000
        // keeps its width and a 0-width column is hidden and never fitted.
        if (columns.at(i).twips > 0)
            grid->horizontalHeader()->resizeSection(i, twipsToPixels(columns.at(i).twips));
        else
            grid->setColumnHidden(i, true);
        // Short content (ids, dates, flags, accounts) must show whole; long texts keep their width.
        if (columns.at(i).twips > 0 && columns.at(i).twips <= kShortColumnTwips)
            m_fittedColumns[tab] << i;
    }
    m_grids[tab] = grid;
    auto* toolbar = new QToolBar(pane);
    toolbar->setObjectName(QLatin1String(toolbarName));
    m_toolbars[tab] = toolbar;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid, 1);
    layout->addWidget(toolbar);
    return pane;
}

QAction* DocumentDetailPanel::addCommand(int tab, const char* key, const QString& caption,
                                         void (DocumentDetailPanel::*slot)())
{
    // The action is named after its key. With a null slot, the caller connects the action itself.
    QAction* action = m_toolbars[tab]->addAction(caption);
    action->setObjectName(QLatin1String(key));
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    return action;
}

QAction* DocumentDetailPanel::addListCommand(int tab, const char* key, const QString& caption)
{
    QAction* action = addCommand(tab, key, caption, nullptr);
    const QString k = QLatin1String(key);
    connect(action, &QAction::triggered, this, [this, k] { Q_EMIT listCommandRequested(k); });
    return action;
}

void DocumentDetailPanel::setListTag(const QString& tag)
{
    m_listTag = tag;
}

void DocumentDetailPanel::setSelectedDocument(qint64 id)
{
    // Zero and negative ids both mean no document.
    m_selected = id > 0 ? id : 0;
}

int DocumentDetailPanel::currentTab() const
{
    return m_stack->currentIndex();
}

void DocumentDetailPanel::setRestrictions(bool hideShareTabs, bool disableToolbars)
{
    {
        // Hiding the current tab would make the tab bar pick a neighbour; the properties come to the front instead.
        const QSignalBlocker blocker(m_tabs);
        for (int tab : {AccessLogTab, PublicTab, SharesTab, RemindersTab})
            m_tabs->setTabVisible(tab, !hideShareTabs);
    }
    for (QToolBar* toolbar : m_toolbars)
        toolbar->setEnabled(!disableToolbars);
    // If the pane in front lost its tab, the properties are shown; otherwise the bar is set back
    // to the pane in front, without emitting currentChanged.
    if (!m_tabs->isTabVisible(m_stack->currentIndex())) {
        selectTab(PropertiesTab);
    } else {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(m_stack->currentIndex());
    }
}

void DocumentDetailPanel::beginRename()
{
    // The form is brought to the front first so the name edit can take focus.
    showProperties();
    m_fileName->setFocus(Qt::OtherFocusReason);
    m_fileName->selectAll();
}

void DocumentDetailPanel::showProperties()
{
    selectTab(PropertiesTab);
}

void DocumentDetailPanel::showDocument(qint64 id)
{
    // An id of 0 or less empties the whole panel.
    if (id <= 0) {
        letGo();
        return;
    }
    // Grids loaded for another document must not be acted on.
    if (id != m_selected)
        clearGrids();
    setSelectedDocument(id);
    Session& session = Session::instance();
    DocumentProperties::Fields f;
    QString error;
    if (!DocumentProperties(session.db(), session.user).load(id, &f, &error)) {
        clearProperties();
        m_preview->clear();
        // A failed load clears the form and the preview. Grids were already cleared when the id
        // changed.
        Prompt::error(this, error.isEmpty() ? tr("此记录不存在。") : error);
        return;
    }
    // A non-default version is reported but still shown.
    if (f.upId != 0)
        Prompt::error(this, tr("该文档非默认版本。"));
    m_propertiesId = f.id;
    m_class->setText(f.folderPath);
    m_classId->setText(QString::number(f.folderId));
    m_fileName->setText(f.fileName);
    m_creator->setText(f.creator);
    m_addTime->setText(DateTimeText(f.addTime));
    m_fileSize->setText(SizeText(f.fileSize));
    m_fileKey->setPlainText(f.fileKey);
    m_fileMemo->setPlainText(f.fileMemo);
    m_tree->hide();
    // Each newly shown document opens on its properties, and its grids load only when their tabs
    // are picked.
    selectTab(PropertiesTab);
    m_preview->showDocument(f.id);
}

void DocumentDetailPanel::listReloaded(qint64 stillShown)
{
    // Any other document, or none, empties the panel.
    if (stillShown > 0 && stillShown == m_selected) {
        // The same document: the grid in front is read again, as the reload may have changed its rows; a save
        // (a new stamp) gets a new preview.
        refreshCurrentGrid();
        m_preview->showDocument(m_propertiesId);
        return;
    }
    letGo();
}

void DocumentDetailPanel::letGo()
{
    m_selected = 0;
    clearProperties();
    clearGrids();
    m_preview->clear();
}

void DocumentDetailPanel::clearProperties()
{
    m_propertiesId = 0;
    for (QLineEdit* edit : {m_class, m_classId, m_fileName, m_addTime, m_creator, m_fileSize})
        edit->clear();
    m_fileKey->clear();
    m_fileMemo->clear();
    m_tree->hide();
}

void DocumentDetailPanel::clearGrids()
{
    // The properties form is not in the loop; clearProperties empties it.
    for (int tab = AccessLogTab; tab < TabCount; ++tab) {
        m_grids[tab]->setRowCount(0);
        m_gridDocument[tab] = 0;
    }
}

bool DocumentDetailPanel::gridShowsSelected(int tab) const
{
    // Zero on either side never matches, so an empty panel or a grid that was never loaded blocks
    // every grid command.
    return m_selected > 0 && m_gridDocument[tab] == m_selected;
}

void DocumentDetailPanel::selectTab(int index)
{
    // A grid tab needs a selected document. Each time it is picked its grid is read again, so the
    // rows are current. For example, with no document a click on the shares tab changes nothing,
    // and the bar goes back to the pane in front.
    if (index >= 0 && index < TabCount && (index == PropertiesTab || m_selected > 0)) {
        if (index != PropertiesTab)
            loadGrid(index, m_selected);
        m_stack->setCurrentIndex(index);
    }
    // Without a document the tab bar returns to the pane in front.
    const QSignalBlocker blocker(m_tabs);
    m_tabs->setCurrentIndex(m_stack->currentIndex());
}

void DocumentDetailPanel::fitColumns(int tab)
{
    // Grow only, so that a column the user widened keeps its width.
    QTableWidget* grid = m_grids[tab];
    for (int column : m_fittedColumns[tab]) {
        // For example, a column the user widened to 80 pixels whose content needs 60 is resized to
        // 60, then set back to 80.
        const int before = grid->columnWidth(column);
        grid->resizeColumnToContents(column);
        if (grid->columnWidth(column) < before)
            grid->setColumnWidth(column, before);
    }
}

void DocumentDetailPanel::loadGrid(int tab, qint64 d)
{
    switch (tab) {
    case AccessLogTab:
        loadAccessLog(d);
        break;
    case VersionsTab:
        loadVersions(d);
        break;
    case PublicTab:
        loadPublicFolders(d);
        break;
    case SharesTab:
        loadShares(d);
        break;
    case RemindersTab:
        loadReminders(d);
        break;
    default:
        return;
    }
    // The document is recorded even when the load failed and left the grid empty.
    m_gridDocument[tab] = d;
    fitColumns(tab);
}

void DocumentDetailPanel::loadAccessLog(qint64 d)
{
    Session& session = Session::instance();
    QList<DocumentDetails::LogEntry> entries;
    QString error;
    QTableWidget* grid = m_grids[AccessLogTab];
    grid->setRowCount(0);
    if (!DocumentDetails(session.db(), session.user).loadAccessLog(d, &entries, &error)) {
        Prompt::error(this, error);
        return;
    }
    // The row count is set once, then every row is filled in place.
    grid->setRowCount(entries.size());
    for (int row = 0; row < entries.size(); ++row) {
        const DocumentDetails::LogEntry& e = entries.at(row);
        const QString id = QString::number(e.id);
        // The id fills both the hidden column 0 that commands read and the visible ID column.
        setRow(grid, row, {id, id, e.account, e.name, e.text, DateTimeText(e.time)});
    }
}

void DocumentDetailPanel::loadVersions(qint64 d)
{
    Session& session = Session::instance();
    QList<DocumentRow> rows;
    QString error;
    QTableWidget* grid = m_grids[VersionsTab];
    grid->setRowCount(0);
    if (!DocumentDetails(session.db(), session.user).loadVersions(d, &rows, &error)) {
        Prompt::error(this, error);
        return;
    }
    grid->setRowCount(rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        const DocumentRow& r = rows.at(row);
        // Version 0 shows a caption instead of a number. The row whose id equals d is marked as
        // the default version.
        const QString version = (r.fileVers == 0 ? tr("附加文档") : QString::number(r.fileVers)) + QLatin1Char(' ');
        setRow(grid, row,
               {QString::number(r.id), r.displayName(), version, DateTimeText(r.addTime), DateTimeText(r.updateTime),
                r.creator, r.id == d ? tr("是") : QString(), r.isCsbb ? tr("是") : QString()});
    }
}

void DocumentDetailPanel::loadPublicFolders(qint64 d)
{
    Session& session = Session::instance();
    QList<DocumentDetails::Placement> placements;
    QString error;
    QTableWidget* grid = m_grids[PublicTab];
    grid->setRowCount(0);
    if (!DocumentDetails(session.db(), session.user).loadPlacements(d, &placements, &error)) {
        Prompt::error(this, error);
        return;
    }
    grid->setRowCount(placements.size());
    for (int row = 0; row < placements.size(); ++row) {
        const DocumentDetails::Placement& p = placements.at(row);
        // Locked rows are red and the rest are black. Column 0 also records the lock in
        // kHoldsLockRole for rowsWithoutLock.
        setRow(grid, row,
               {QString::number(p.id), QString::number(p.folderId), p.folderPath, DateTimeText(p.addTime),
                p.holdsLock ? tr("是") : tr("否")},
               p.holdsLock ? kLockColour : QColor(Qt::black));
        grid->item(row, 0)->setData(kHoldsLockRole, p.holdsLock);
    }
}

void DocumentDetailPanel::loadShares(qint64 d)
{
    Session& session = Session::instance();
    QList<DocumentDetails::Share> shares;
    QString error;
    QTableWidget* grid = m_grids[SharesTab];
    grid->setRowCount(0);
    if (!DocumentDetails(session.db(), session.user).loadShares(d, &shares, &error)) {
        Prompt::error(this, error);
        return;
    }
    grid->setRowCount(shares.size());
    for (int row = 0; row < shares.size(); ++row) {
        const DocumentDetails::Share& s = shares.at(row);
        setRow(grid, row,
               {QString::number(s.id), s.userText, tr("是"), s.writable ? tr("是") : tr("否"),
                s.holdsLock ? tr("是") : tr("否"), DateTimeText(s.addTime)},
               s.holdsLock ? kLockColour : QColor(Qt::black));
        grid->item(row, 0)->setData(kHoldsLockRole, s.holdsLock);
    }
}

void DocumentDetailPanel::loadReminders(qint64 d)
{
    Session& session = Session::instance();
    QList<DocumentDetails::Reminder> reminders;
    QString error;
    QTableWidget* grid = m_grids[RemindersTab];
    grid->setRowCount(0);
    if (!DocumentDetails(session.db(), session.user).loadReminders(d, &reminders, &error)) {
        Prompt::error(this, error);
        return;
    }
    grid->setRowCount(reminders.size());
    for (int row = 0; row < reminders.size(); ++row) {
        const DocumentDetails::Reminder& r = reminders.at(row);
        // Rows not yet viewed pass an invalid colour and keep the default foreground.
        setRow(grid, row,
               {QString::number(r.id), r.timed ? tr("定时提醒") : tr("即时提醒"), r.summary, DateTimeText(r.runTime),
                r.viewed ? tr("是") : tr("否")},
               r.viewed ? kViewedColour : QColor());
    }
}

QList<int> DocumentDetailPanel::selectedRows(int tab) const
{
    QList<int> rows;
    for (const QModelIndex& index : m_grids[tab]->selectionModel()->selectedRows())
        rows << index.row();
    // The rows are sorted so that ids and names follow grid order, whatever order the rows were
    // selected in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QString DocumentDetailPanel::idsOf(int tab, const QList<int>& rows) const
{
    QStringList ids;
    // Column 0 holds each row's id; no rows give an empty string.
    for (int row : rows)
        ids << m_grids[tab]->item(row, 0)->text();
    return ids.join(QLatin1Char(','));
}

QList<int> DocumentDetailPanel::rowsWithoutLock(int tab, const QList<int>& rows) const
{
    QList<int> kept;
    for (int row : rows) {
        // Locked rows are dropped without a word. If every selected row is locked, the command
        // gets no ids and does nothing.
        if (!m_grids[tab]->item(row, 0)->data(kHoldsLockRole).toBool())
            kept << row;
    }
    return kept;
}

bool DocumentDetailPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_propertiesPane && event->type() == QEvent::MouseButtonPress) {
        m_tree->hide();
    }
    // The press is passed on in every case; hiding the tree does not consume it.
    return QWidget::eventFilter(watched, event);
}

void DocumentDetailPanel::toggleFolderTree()
{
    frmClassSelected::togglePersonalTree(this, m_tree);
}

void DocumentDetailPanel::folderChosen(QTreeWidgetItem* item)
{
    QString path;
    // A 0 return leaves both fields as they were. The choice only changes the form and is stored
    // on save.
    if (const qint64 folder = frmClassSelected::personalTreeChoice(m_tree, item, &path)) {
        m_classId->setText(QString::number(folder));
        m_class->setText(path);
    }
}

void DocumentDetailPanel::saveProperties()
{
    // The form must show the selected document: never save one the list has moved away from.
    if (m_selected == 0 || m_propertiesId != m_selected)
        return;
    DocumentProperties::Input input;
    // The folder comes from the hidden id field that folderChosen sets, not from the path text.
    input.folderId = m_classId->text().toLongLong();
    input.fileName = m_fileName->text();
    input.addTime = m_addTime->text();
    input.fileKey = m_fileKey->toPlainText();
    input.fileMemo = m_fileMemo->toPlainText();
    Session& session = Session::instance();
    const Outcome saved = DocumentProperties(session.db(), session.user).save(m_propertiesId, input);
    OutcomePrompt::show(this, saved);
    if (saved.ok())
        DocumentChanges::announce();
}

void DocumentDetailPanel::refreshCurrentGrid()
{
    const int tab = currentTab();
    // On the properties tab, or with no document, nothing is read.
    if (tab != PropertiesTab && m_selected > 0)
        loadGrid(tab, m_selected);
}

void DocumentDetailPanel::deleteAccessLog()
{
    // The ids are read before the check, but nothing runs unless the grid shows the selected
    // document.
    const QString ids = idsOf(AccessLogTab, selectedRows(AccessLogTab));
    if (!gridShowsSelected(AccessLogTab) || ids.isEmpty())
        return;
    if (Prompt::ask(this, DocumentDetails::deleteAccessLogQuestion(), Prompt::Buttons::YesNo, Prompt::Answer::No) !=
        Prompt::Answer::Yes)
        return;
    Session& session = Session::instance();
    OutcomePrompt::show(this, DocumentDetails(session.db(), session.user).deleteAccessLog(ids));
    // The grid is read again whatever the outcome, so it shows what the database now holds.
    if (m_selected > 0)
        loadGrid(AccessLogTab, m_selected);
}

void DocumentDetailPanel::deleteVersions()
{
    const QString ids = idsOf(VersionsTab, selectedRows(VersionsTab));
    if (!gridShowsSelected(VersionsTab) || ids.isEmpty())
        return;
    if (Prompt::ask(this, DocumentVersions::deleteQuestion(), Prompt::Buttons::YesNo, Prompt::Answer::No) !=
        Prompt::Answer::Yes)
        return;
    // The document is fixed before the question, so the reload below reads the same document the
    // delete named.
    const qint64 d = m_selected;
    Session& session = Session::instance();
    OutcomePrompt::show(this, DocumentDetails(session.db(), session.user).deleteVersions(d, ids));
    loadGrid(VersionsTab, d);
}

void DocumentDetailPanel::wdxz_bb()
{
    const QList<int> rows = selectedRows(VersionsTab);
    // The names come from column 1 and go both to listeners (comma-joined) and to a modeless
    // download window owned by the main window.
    if (rows.isEmpty() || !gridShowsSelected(VersionsTab))
        return;
    QStringList names;
    for (int row : rows)
        names << m_grids[VersionsTab]->item(row, 1)->text();
    Q_EMIT selectedNamesChanged(names.join(QLatin1Char(',')));
    auto* window = new frmOpenFile(dialogOwner(this));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setTag(idsOf(VersionsTab, rows));
    window->setFlag(QStringLiteral("1"));
    window->setNames(names.join(QLatin1Char('\n')));
    window->show();
}

void DocumentDetailPanel::importVersion()
{
    const qint64 d = m_selected;
    if (d == 0)
        return;
    // An IsGX value of 2 in the list's tag is passed to the import check as sharedWithMe.
    const bool sharedWithMe = ListTag(m_listTag).ReadTag(QStringLiteral("IsGX")).toInt() == 2;
    Session& session = Session::instance();
    const Outcome check = DocumentDetails(session.db(), session.user).checkVersionImport(d, sharedWithMe);
    if (!check.ok()) {
        OutcomePrompt::show(this, check);
        return;
    }
    // A modeless window owned by the main window, so it outlives a list reload.
    auto* window = new frmWddy(dialogOwner(this));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setTag(QStringLiteral("2"));
    window->setFileId(d);
    // The new versions show in the grid if it still shows this document.
    connect(window, &frmWddy::documentsImported, this, [this, d] {
        if (m_gridDocument[VersionsTab] == d)
            loadGrid(VersionsTab, d);
    });
    window->show();
}

void DocumentDetailPanel::setDefaultVersion()
{
    const qint64 d = m_selected;
    // This uses the current row, not the selection: one version becomes the default.
    const int row = m_grids[VersionsTab]->currentRow();
    if (!gridShowsSelected(VersionsTab) || row < 0)
        return;
    const qint64 y = m_grids[VersionsTab]->item(row, 0)->text().toLongLong();
    Session& session = Session::instance();
    const Outcome o =
        DocumentVersions(session.db(), session.user).setDefault(y, d, DocumentVersions::From::VersionsTab);
    OutcomePrompt::show(this, o);
    if (!o.ok())
        return;
    // The document's id is now y: the list shows it under that id after the reload.
    m_selected = y;
    loadGrid(VersionsTab, y);
    Q_EMIT listReloadRequested();
    // If the reload emitted above let go of the document (m_selected no longer y), the form is not
    // refilled.
    if (m_selected == y)
        showDocument(y);
}

void DocumentDetailPanel::removePublicFolders()
{
    const qint64 d = m_selected;
    // Locked placements are left out before the ids are built.
    const QString ids = idsOf(PublicTab, rowsWithoutLock(PublicTab, selectedRows(PublicTab)));
    if (!gridShowsSelected(PublicTab) || ids.isEmpty())
        return;
    if (Prompt::ask(this, DocumentDetails::removePlacementsQuestion(), Prompt::Buttons::YesNo, Prompt::Answer::No) !=
        Prompt::Answer::Yes)
        return;
    Session& session = Session::instance();
    OutcomePrompt::show(this, DocumentDetails(session.db(), session.user).removePlacements(d, ids));
    loadGrid(PublicTab, d);
}

void DocumentDetailPanel::deleteShares()
{
    const qint64 d = m_selected;
    const QString ids = idsOf(SharesTab, rowsWithoutLock(SharesTab, selectedRows(SharesTab)));
    if (!gridShowsSelected(SharesTab) || ids.isEmpty())
        return;
    if (Prompt::ask(this, DocumentDetails::deleteSharesQuestion(), Prompt::Buttons::YesNo, Prompt::Answer::No) !=
        Prompt::Answer::Yes)
        return;
    Session& session = Session::instance();
    const Outcome o = DocumentDetails(session.db(), session.user).deleteShares(d, ids);
    // The grid is read again before the outcome box, so the box shows over the current rows.
    loadGrid(SharesTab, d);
    OutcomePrompt::show(this, o);
}

void DocumentDetailPanel::deleteReminders()
{
    const qint64 d = m_selected;
    const QString ids = idsOf(RemindersTab, selectedRows(RemindersTab));
    if (!gridShowsSelected(RemindersTab) || ids.isEmpty())
        return;
    if (Prompt::ask(this, DocumentDetails::deleteRemindersQuestion(), Prompt::Buttons::YesNo, Prompt::Answer::No) !=
        Prompt::Answer::Yes)
        return;
    // The grid keeps the deleted rows until it is refreshed.
    Session& session = Session::instance();
    // The outcome is shown, but no reload follows.
    OutcomePrompt::show(this, DocumentDetails(session.db(), session.user).deleteReminders(d, ids));
}
