/*
 * Builds a document list window: a toolbar of commands keyed by objectName, a search box, the list
 * with its legend and pager, and a detail panel below a splitter. Commands, searches, paging,
 * detail-panel requests and drops all end in CreateTmpFileList, which loads a page for m_tag,
 * refills the rows and gives back selection and scroll through ListPlace. GetListViewSelectID
 * gathers the selected ids and refreshes m_selectedNameList and m_selectedNames too, so code that
 * passes names on reads them after that call. Each row's key, kept in column 0 under KeyRole, is
 * kKeyPrefix followed by the id.
 */
#include "gui/lists/frmChild.h"

#include "gui/collab/CollabEntry.h"
#include "gui/lists/ChildCommands.h"
#include "gui/lists/DocumentDetailPanel.h"
#include "gui/lists/ListDrag.h"
#include "gui/lists/ListItem.h"
#include "gui/lists/ListKeys.h"
#include "gui/lists/ListPlace.h"

#include "app/Session.h"
#include "gui/app/ColumnWidths.h"
#include "gui/app/DocumentChanges.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"
#include "gui/app/Workspace.h"
#include "gui/docstore/frmOpenFile.h"
#include "gui/lists/frmSearch.h"
#include "lists/ListLoader.h"
#include "lists/ListQuery.h"
#include "lists/ListRow.h"
#include "search/ContentQuery.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <iterator>

namespace {

// Keys that do not start with this give id 0 in rowId.
const QString kKeyPrefix = QStringLiteral("FileID");

// Columns a to k (there is no c): caption and width in twips.
const struct
{
    const char* caption;
    // Converted by twipsToPixels in buildList, then raised where the caption needs more room.
    int twips;
} kColumns[] = {
    {QT_TRANSLATE_NOOP("frmChild", "文件名"), 3500},       {QT_TRANSLATE_NOOP("frmChild", "默认(版本关联数)"), 1650},
    {QT_TRANSLATE_NOOP("frmChild", "大小"), 1000},         {QT_TRANSLATE_NOOP("frmChild", "文档位置"), 2800},
    {QT_TRANSLATE_NOOP("frmChild", "公共文件夹数"), 1000}, {QT_TRANSLATE_NOOP("frmChild", "共享用户数"), 1200},
    {QT_TRANSLATE_NOOP("frmChild", "操作次数"), 1000},     {QT_TRANSLATE_NOOP("frmChild", "创建者"), 1000},
    {QT_TRANSLATE_NOOP("frmChild", "创建时间"), 2000},     {QT_TRANSLATE_NOOP("frmChild", "最后更新时间"), 2000},
};

// Only WindowText is set, so the label's background stays the style's.
QLabel* colouredLabel(const QString& text, const char* name, int rgb, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(QRgb(rgb)));
    label->setPalette(palette);
    return label;
}

} // namespace

frmChild::frmChild(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmChild"));
    setWindowTitle(tr("我的文件夹"));
    m_commands = new QToolBar(this);
    m_commands->setObjectName(QStringLiteral("Toolbar1"));
    m_commands->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Each objectName is the key that runCommand, ShowButton and the hooks work with. The two 删除
    // entries are separate commands with different keys.
    const struct
    {
        const char* key;
        const char* caption;
    } buttons[] = {
        {"drwd", QT_TR_NOOP("导入")}, {"xzwd", QT_TR_NOOP("下载")},    {"scwd", QT_TR_NOOP("删除")},
        {"fzwd", QT_TR_NOOP("复制")}, {"ydwd", QT_TR_NOOP("移动")},    {"qkwd", QT_TR_NOOP("清空")},
        {"cdsc", QT_TR_NOOP("删除")}, {"wdgx", QT_TR_NOOP("共享")},    {"drxz", QT_TR_NOOP("公共")},
        {"hywd", QT_TR_NOOP("还原")}, {"cxgx", QT_TR_NOOP("撤享")},    {"wdtx", QT_TR_NOOP("提醒")},
        {"sxlb", QT_TR_NOOP("刷新")}, {"exitwin", QT_TR_NOOP("退出")},
    };
    for (const auto& b : buttons) {
        QAction* action = m_commands->addAction(tr(b.caption));
        action->setObjectName(QLatin1String(b.key));
    }
    // Every toolbar click goes through runCommand by key.
    connect(m_commands, &QToolBar::actionTriggered, this,
            [this](QAction* action) { runCommand(action->objectName()); });

    // Commands on the left, the search box at the top right.
    m_searchBox = new QLineEdit(this);
    m_searchBox->setObjectName(QStringLiteral("txtSearch"));
    m_searchBox->setFixedWidth(twipsToPixels(2400));
    auto* find = new QPushButton(tr("查找"), this);
    find->setObjectName(QStringLiteral("cmdSearch"));
    auto* advanced = new QPushButton(tr("高级"), this);
    advanced->setObjectName(QStringLiteral("cmdAdvanced"));
    for (QPushButton* b : {find, advanced})
        b->setAutoDefault(false);
    connect(m_searchBox, &QLineEdit::returnPressed, this, &frmChild::quickSearch);
    connect(find, &QPushButton::clicked, this, &frmChild::quickSearch);
    connect(advanced, &QPushButton::clicked, this, &frmChild::openAdvancedSearch);
    auto* top = new QHBoxLayout;
    top->addWidget(m_commands, 1);
    top->addWidget(m_searchBox);
    top->addWidget(find);
    top->addWidget(advanced);

    buildList();
    auto* upper = new QWidget(this);
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addWidget(m_list, 1);
    upperLayout->addWidget(buildPager());
    buildDetailPanel();

    // Neither part may shrink below 1500 twips.
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setChildrenCollapsible(false);
    // Both minimums together with setChildrenCollapsible(false) keep either part from being
    // dragged shut.
    upper->setMinimumHeight(twipsToPixels(1500));
    m_detail->setMinimumHeight(twipsToPixels(1500));
    m_splitter->addWidget(upper);
    m_splitter->addWidget(m_detail);
    // Extra height is shared 3:2 between the list with its pager and the detail panel.
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);

    ListKeys::Hooks keys;
    keys.run = [this](const QString& key) { runCommand(key); };
    // Enter and the menu's open entry run xzwd, the same command as a double click.
    keys.open = [this] { runCommand(QStringLiteral("xzwd")); };
    keys.rename = [this] { m_detail->beginRename(); };
    // The recycle bin's properties cannot be saved.
    keys.canRename = [this] { return !m_disableToolbars; };
    keys.properties = [this] { m_detail->showProperties(); };
    keys.deleteKeys = {QStringLiteral("scwd"), QStringLiteral("cdsc")};
    // Only these two stay enabled in the menu when no row is under the click.
    keys.rowlessKeys = {QStringLiteral("drwd"), QStringLiteral("sxlb")};
    keys.notInMenu = {QStringLiteral("exitwin")};
    keys.searchBox = m_searchBox;
    ListKeys::attach(m_list, m_commands, keys);
    // Commands of any window that change documents: one reload once they are done.
    DocumentChanges::follow(this, [this] { CreateTmpFileList(); });

    ListDrag::Hooks drag;
    // The ids come from the comma-joined string; SkipEmptyParts turns an empty selection into an
    // empty list, and ListDrag starts no drag then.
    drag.selectedIds = [this] {
        QList<qint64> ids;
        for (const QString& id : GetListViewSelectID().split(QLatin1Char(','), Qt::SkipEmptyParts))
            ids << id.toLongLong();
        return ids;
    };
    // These are the names from the last GetListViewSelectID call. ListDrag asks for the ids first,
    // so they belong to the same selection.
    drag.selectedNames = [this] { return m_selectedNameList; };
    // A folder id of 0 is the case the drag hooks describe as showing no personal folder.
    drag.folderId = [this] { return m_tag.personalFolderId(); };
    drag.reload = [this] {
        // A drop that stored something reloads the list and then tells listeners through
        // filesDropped.
        CreateTmpFileList();
        Q_EMIT filesDropped();
    };
    ListDrag::attach(m_list, drag);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(m_splitter, 1);
}

void frmChild::buildList()
{
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are never edited in place; rename goes to the detail panel through the F2 hook.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList captions;
    for (const auto& c : kColumns)
        captions << tr(c.caption);
    m_list->setHeaderLabels(captions);
    // Starting widths the user may change; the last column keeps its own.
    m_list->header()->setStretchLastSection(false);
    // A caption is never cut, in whatever language it is shown.
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        m_list->setColumnWidth(i, qMax(twipsToPixels(kColumns[i].twips),
                                       m_list->header()->fontMetrics().horizontalAdvance(captions.at(i)) + 16));
    // Sorting is ours: by text, the order flipping at every header click.
    m_list->setSortingEnabled(false);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(false);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &frmChild::sortByColumn);
    ColumnWidths::remember(m_list->header(), QStringLiteral("frmChild"));
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        // A double click on a row downloads the selection through xzwd.
        if (m_list->topLevelItemCount() > 0)
            runCommand(QStringLiteral("xzwd"));
    });
    // A row click shows the row's properties on tab 1, also when the row was current already; moving the current
    // row with the keyboard does the same. A press that changes the current row reports it once, not again at
    // the click that follows.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // The clear and refill in CreateTmpFileList move the current item many times; none of
        // those moves reach the detail panel.
        if (m_reloading)
            return;
        // Marks that this change has already been reported, so the itemClicked after the same
        // press does not report it again.
        m_currentChangedByPress = true;
        Q_EMIT currentDocumentChanged(rowId(current));
    });
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // Example: a click on the current row makes the press clear the flag, and
        // currentItemChanged does not fire, so itemClicked reports it. A click on another row is
        // reported by currentItemChanged, which sets the flag; itemClicked then only resets it.
        if (!m_currentChangedByPress && item == m_list->currentItem())
            Q_EMIT currentDocumentChanged(rowId(item));
        m_currentChangedByPress = false;
    });
    m_list->viewport()->installEventFilter(this);
}

bool frmChild::eventFilter(QObject* watched, QEvent* event)
{
    // An event filter sees the press before the view does, so the flag is cleared before the view
    // can fire currentItemChanged.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress)
        m_currentChangedByPress = false;
    // The second press of a double click is no new row click.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonDblClick)
        m_currentChangedByPress = true;
    return QWidget::eventFilter(watched, event);
}

QWidget* frmChild::buildPager()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(colouredLabel(tr("状态说明："), "lblLegend", 0x000000, row));
    layout->addWidget(colouredLabel(tr("共享"), "lblShared", ListRow::statusRgb(ListRow::Status::Shared), row));
    layout->addWidget(colouredLabel(tr("公共"), "lblPublic", ListRow::statusRgb(ListRow::Status::Public), row));
    layout->addWidget(colouredLabel(tr("锁定"), "lblLocked", ListRow::statusRgb(ListRow::Status::Locked), row));
    layout->addStretch(1);
    m_pageInfo = new QLabel(row);
    m_pageInfo->setObjectName(QStringLiteral("lblPage"));
    layout->addWidget(m_pageInfo);
    const struct
    {
        const char* name;
        const char* caption;
        // A null slot means the button moves the page through movePage with the Move at the same
        // index.
        void (frmChild::*slot)();
    } buttons[] = {
        {"cmdFirst", QT_TR_NOOP("首页"), nullptr},
        {"cmdPrevious", QT_TR_NOOP("上一页"), nullptr},
        {"cmdNext", QT_TR_NOOP("下一页"), nullptr},
        {"cmdLast", QT_TR_NOOP("尾页"), nullptr},
        {"cmdJump", QT_TR_NOOP("跳转"), &frmChild::jumpToPage},
    };
    // Indexed by button position; only the first four entries are read, because the jump button
    // has its own slot.
    const ListPager::Move moves[] = {ListPager::Move::First, ListPager::Move::Previous, ListPager::Move::Next,
                                     ListPager::Move::Last};
    for (int i = 0; i < int(std::size(buttons)); ++i) {
        auto* button = new QPushButton(tr(buttons[i].caption), row);
        button->setObjectName(QLatin1String(buttons[i].name));
        button->setAutoDefault(false);
        if (buttons[i].slot)
            connect(button, &QPushButton::clicked, this, buttons[i].slot);
        else
            connect(button, &QPushButton::clicked, this, [this, move = moves[i]] { movePage(move); });
        layout->addWidget(button);
    }
    return row;
}

void frmChild::buildDetailPanel()
{
    m_detail = new DocumentDetailPanel(this);
    // Each reported current row goes to the detail panel.
    connect(this, &frmChild::currentDocumentChanged, m_detail, &DocumentDetailPanel::showDocument);
    connect(m_detail, &DocumentDetailPanel::listReloadRequested, this, &frmChild::CreateTmpFileList);
    connect(m_detail, &DocumentDetailPanel::selectedNamesChanged, this,
            [this](const QString& names) { m_selectedNames = names; });
    connect(m_detail, &DocumentDetailPanel::listCommandRequested, this, [this](const QString& key) {
        const QString ids = GetListViewSelectID();
        // GetListViewSelectID refreshes m_selectedNameList, so it must run before the names are
        // passed on.
        CollabEntry::openForKey(this, key, CollabEntry::Caller::DetailPanel, ids, m_selectedNameList);
    });

    m_handler = new ChildCommands(this);
    connect(m_handler, &ChildCommands::reloadRequested, this, &frmChild::CreateTmpFileList);
    connect(m_handler, &ChildCommands::closeRequested, this, &frmChild::closeWindow);
}

void frmChild::setTag(const QString& tag)
{
    m_tag.setText(tag);
    // The detail panel gets the same tag text.
    m_detail->setListTag(tag);
}

QString frmChild::tag() const
{
    return m_tag.text();
}

void frmChild::ShowButton(const QString& keys)
{
    // keys is a comma list, and an action stays visible only when its objectName matches exactly.
    // Example: "drwd,sxlb" shows those two buttons and hides all the others.
    const QStringList shown = keys.split(QLatin1Char(','));
    for (QAction* action : m_commands->actions())
        action->setVisible(shown.contains(action->objectName()));
}

QStringList frmChild::visibleButtonKeys() const
{
    QStringList keys;
    for (QAction* action : m_commands->actions()) {
        if (action->isVisible())
            keys << action->objectName();
    }
    return keys;
}

void frmChild::setDetailRestrictions(bool hideShareTabs, bool disableToolbars)
{
    m_hideShareTabs = hideShareTabs;
    m_disableToolbars = disableToolbars;
    // Stored first so that the flags stay in the members for any later call of
    // applyDetailRestrictions.
    applyDetailRestrictions();
}

void frmChild::applyDetailRestrictions()
{
    m_detail->setRestrictions(m_hideShareTabs, m_disableToolbars);
}

void frmChild::CreateTmpFileList()
{
    Workspace::showWorkStatus(tr("正在加载文档信息....."));
    Session& session = Session::instance();
    // The page is loaded before the list is touched, so the old rows are still in place when
    // ListPlace::take reads them below.
    const ListPage page = ListLoader::CreateTmpFileList(session.db(), m_tag, session.user.usercode);
    // The document the detail panel works on stays current when the new page still shows it.
    const qint64 kept = m_detail->selectedDocument();
    QTreeWidgetItem* keptItem = nullptr;
    // The place is taken under the tag shown before, and m_shownTag then moves on to the current
    // tag. restore gives the place back only when the tag text did not change: a refresh with the
    // same tag keeps selection and scroll, while a tag with other text starts at the top.
    const ListPlace place = ListPlace::take(m_list, KeyRole, m_shownTag);
    m_shownTag = m_tag.text();
    m_reloading = true;
    m_list->clear();
    // m_keys holds the keys of the rows now shown; AddFileShow refuses a repeat.
    m_keys.clear();
    // Rows come back in load order, so no sort is indicated.
    m_list->header()->setSortIndicatorShown(false);
    for (const ListRow& row : page.rows)
        AddFileShow(row);
    showPassages(page);
    // A kept id of 0 skips the search, and the loop stops at the first match.
    for (int i = 0; kept > 0 && !keptItem && i < m_list->topLevelItemCount(); ++i) {
        if (rowId(m_list->topLevelItem(i)) == kept)
            keptItem = m_list->topLevelItem(i);
    }
    // This is set while m_reloading is true, so it emits no currentDocumentChanged.
    if (keptItem)
        m_list->setCurrentItem(keptItem);
    ListItem::fitColumns(m_list);
    // The current item is set first; restore only adds selections and does not change it.
    place.restore(m_list, m_shownTag);
    m_reloading = false;
    // Example: page 2 of 5 with 93 records reads 当前第2/5页，共有93条记录。
    m_pageInfo->setText(tr("当前第%1/%2页，共有%3条记录。").arg(page.page).arg(page.pages).arg(page.count));
    Workspace::showWorkStatus(tr("完成"));
    // Otherwise the panel lets go of it: nothing may act on a document the list no longer shows.
    m_detail->listReloaded(keptItem ? kept : 0);
}

void frmChild::showPassages(const ListPage& page)
{
    // A content search shows where each document holds the text, as the rows' tooltip.
    const QString content = ListQuery::UnescapeLikeText(m_tag.ReadTagText(QStringLiteral("Content")));
    // Nothing is done without rows or a content term; a term of blanks counts as none.
    if (content.trimmed().isEmpty() || page.rows.isEmpty())
        return;
    QList<qint64> ids;
    for (const ListRow& row : page.rows)
        ids << row.id;
    const QHash<qint64, QString> passages = ContentQuery::passages(Session::instance().db(), ids, content);
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        // Rows with no passage, or an empty one, keep the tooltip AddFileShow gave them.
        const QString passage = passages.value(rowId(item));
        if (passage.isEmpty())
            continue;
        for (int column = 0; column < m_list->columnCount(); ++column)
            item->setToolTip(column, tr("内容：") + QStringLiteral("…") + passage + QStringLiteral("…"));
    }
}

void frmChild::AddFileShow(const ListRow& row)
{
    const QString key = row.key();
    // A duplicate key is refused with an error for that row only; the later rows are still added.
    if (m_keys.contains(key)) {
        Prompt::error(this, tr("此文件已经添加。"));
        return;
    }
    m_keys.insert(key);
    ListItem* item = ListItem::document(row);
    item->setData(0, KeyRole, key);
    item->setIcon(0, m_icons.icon(row.fileExtName));
    const QString tip = row.toolTip();
    const int rgb = row.rgb();
    for (int column = 0; column < item->columnCount(); ++column) {
        item->setToolTip(column, tip);
        // A negative colour leaves the row in the default text colour.
        if (rgb >= 0)
            item->setForeground(column, QColor::fromRgb(QRgb(rgb)));
    }
    m_list->addTopLevelItem(item);
}

QString frmChild::GetListViewSelectID()
{
    QStringList ids;
    // The name list and m_selectedNames are rebuilt from the same rows, in list order, so ids and
    // names line up by position.
    m_selectedNameList.clear();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (!item->isSelected())
            continue;
        // A selected row whose key lacks the prefix is listed as 0.
        ids << QString::number(rowId(item));
        m_selectedNameList << item->text(0);
    }
    m_selectedNames = m_selectedNameList.join(QLatin1Char(','));
    return ids.join(QLatin1Char(','));
}

qint64 frmChild::currentDocumentId() const
{
    return rowId(m_list->currentItem());
}

QString frmChild::rowKey(const QTreeWidgetItem* item)
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

qint64 frmChild::rowId(const QTreeWidgetItem* item)
{
    const QString key = rowKey(item);
    // Example: "FileID42" gives 42. A null item, an empty key, another prefix or a non-number
    // after the prefix gives 0.
    return key.startsWith(kKeyPrefix) ? key.mid(kKeyPrefix.size()).toLongLong() : 0;
}

void frmChild::runCommand(const QString& key)
{
    // Three keys are handled here; every other key goes to ChildCommands with the current
    // selection, its names and the tag.
    if (key == QLatin1String("xzwd")) {
        downloadSelected();
    } else if (key == QLatin1String("sxlb")) {
        CreateTmpFileList();
    } else if (key == QLatin1String("exitwin")) {
        closeWindow();
    } else {
        const QString ids = GetListViewSelectID();
        m_handler->run(key, ids, m_selectedNameList, m_tag);
    }
}

void frmChild::downloadSelected()
{
    const QString ids = GetListViewSelectID();
    // With nothing selected, no window is opened.
    if (ids.isEmpty())
        return;
    // Modeless, and owned by the main window so that closing the list does not end a download.
    auto* window = new frmOpenFile(Workspace::owner(nullptr));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setTag(ids);
    window->setFlag(QStringLiteral("1"));
    // The names are joined with newlines for this window, unlike the comma-joined ids.
    window->setNames(m_selectedNameList.join(QLatin1Char('\n')));
    window->show();
}

void frmChild::closeWindow()
{
    // Inside an MDI area the sub-window is closed, not only this widget.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void frmChild::quickSearch()
{
    const Outcome outcome = ListSearch::quickSearch(m_tag, m_searchBox->text());
    // A rejected search leaves the list as it was.
    if (!outcome.ok()) {
        Prompt::error(this, outcome.message);
        return;
    }
    CreateTmpFileList();
}

void frmChild::openAdvancedSearch()
{
    // The window is built once and only shown and raised again while it exists.
    if (!m_search) {
        m_search = new frmSearch(this);
        connect(m_search, &frmSearch::searchRequested, this, &frmChild::advancedSearch);
        m_search->setAttribute(Qt::WA_DeleteOnClose);
        // Modal but not blocking: the list behind it reloads at every "查找".
        m_search->setWindowModality(Qt::ApplicationModal);
    }
    m_search->show();
    m_search->raise();
    m_search->activateWindow();
}

void frmChild::advancedSearch(const ListSearch::Advanced& fields)
{
    const Outcome outcome = ListSearch::advancedSearch(m_tag, fields);
    if (!outcome.ok()) {
        Prompt::error(this, outcome.message);
        return;
    }
    CreateTmpFileList();
}

void frmChild::movePage(ListPager::Move move)
{
    // The list reloads only when ListPager::move returns true.
    if (ListPager::move(m_tag, move))
        CreateTmpFileList();
}

void frmChild::jumpToPage()
{
    QString answer;
    const bool given = Prompt::input(this, tr("请输入您要跳转到的页数"), &answer);
    // A cancelled prompt is passed on as the third argument; the list reloads only on a true
    // result.
    if (ListPager::jump(m_tag, answer, !given))
        CreateTmpFileList();
}

void frmChild::sortByColumn(int column)
{
    // The order flips at each click, whichever column is clicked. Example: after descending on
    // column 2, a click on column 8 sorts it ascending.
    m_sortOrder = m_sortOrder == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_list->header()->setSortIndicatorShown(true);
    m_list->header()->setSortIndicator(column, m_sortOrder);
    ListItem::sort(m_list, column, m_sortOrder);
}
