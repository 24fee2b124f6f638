/*
 * Shows one public folder in two tabs over a stacked pane: a document list and, behind a rights
 * check, its member grid. The list holds an "up" row, then subfolder rows, then document rows,
 * each keyed in column 0 under KeyRole by a prefix and an id. Double click, Enter and the toolbar
 * dispatch on those prefixes to download, enter a folder or go up, and a folder change replaces
 * the whole list state tag and reloads. The member grid is loaded on each switch to tab 1, edited
 * in place and saved against the snapshot taken at that load. m_switchingTab keeps tab changes
 * made by code out of selectTab.
 */
#include "gui/lists/frmCooperation.h"

#include "app/Session.h"
#include "data/FolderTrees.h"
#include "data/RightsStrings.h"
#include "folders/FolderMembers.h"
#include "folders/PublicFolderCommands.h"
#include "gui/app/ColumnWidths.h"
#include "gui/app/DocumentChanges.h"
#include "gui/app/GridCells.h"
#include "gui/app/OutcomePrompt.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"
#include "gui/app/Workspace.h"
#include "gui/docstore/frmOpenFile.h"
#include "gui/folders/frmAccess.h"
#include "gui/folders/frmClassSelUser.h"
#include "gui/lists/ListItem.h"
#include "gui/lists/ListKeys.h"
#include "gui/lists/ListPlace.h"
#include "lists/ListLoader.h"
#include "lists/ListRow.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <iterator>

namespace {

// Row key prefixes: "Up" plus the ClassID text of the tag for the up row, "Folder" plus id for
// subfolders, "FileID" plus id for documents; openRow, GetListViewSelectID and showAccess tell
// rows apart only by these prefixes.
const QString kUp = QStringLiteral("Up");
const QString kFolder = QStringLiteral("Folder");
const QString kFile = QStringLiteral("FileID");

// The my-folder window's columns; column b is wider here.
const struct
{
    // Marked for translation in the "frmCooperation" context and translated by tr when the header
    // is built.
    const char* caption;
    // Column width in twips, converted by twipsToPixels and widened when the translated caption
    // needs more room.
    int twips;
} kColumns[] = {
    {QT_TRANSLATE_NOOP("frmCooperation", "文件名"), 3500},
    {QT_TRANSLATE_NOOP("frmCooperation", "默认(版本关联数)"), 1700},
    {QT_TRANSLATE_NOOP("frmCooperation", "大小"), 1000},
    {QT_TRANSLATE_NOOP("frmCooperation", "文档位置"), 2800},
    {QT_TRANSLATE_NOOP("frmCooperation", "公共文件夹数"), 1000},
    {QT_TRANSLATE_NOOP("frmCooperation", "共享用户数"), 1200},
    {QT_TRANSLATE_NOOP("frmCooperation", "操作次数"), 1000},
    {QT_TRANSLATE_NOOP("frmCooperation", "创建者"), 1000},
    {QT_TRANSLATE_NOOP("frmCooperation", "创建时间"), 2000},
    {QT_TRANSLATE_NOOP("frmCooperation", "最后更新时间"), 2000},
};

// First of the six right tick columns (4 to 9: read, write, browse, inherit, manage, unlock);
// GetHxZxFw writes and memberRows reads them in this order, so both must change together.
constexpr int kFirstRight = 4;

// Each action carries its key as objectName, which the actionTriggered handlers pass on, so
// ShowButton, visibleButtonKeys and the key hooks all work by these keys.
QToolBar* keyedToolbar(QWidget* parent, const char* name,
                       std::initializer_list<std::pair<const char*, QString>> buttons)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const auto& b : buttons)
        bar->addAction(b.second)->setObjectName(QLatin1String(b.first));
    return bar;
}

// A cell that was never set counts as unticked.
bool ticked(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item && item->checkState() == Qt::Checked;
}

// Built anew on each call from the session's database, user and PublicVisibleIds, so each command
// sees the session as it is at that moment.
PublicFolderCommands commands()
{
    Session& session = Session::instance();
    return PublicFolderCommands(session.db(), session.user, session.PublicVisibleIds);
}

} // namespace

// Tab index 0 is documents and 1 is members, in the same order as the panes added to m_pages;
// selectTab relies on the two indexes matching.
frmCooperation::frmCooperation(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCooperation"));
    setWindowTitle(tr("协作区"));
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabStrip1"));
    m_tabs->addTab(tr("文档"));
    m_tabs->setTabData(0, QStringLiteral("qgx"));
    m_tabs->addTab(tr("成员"));
    m_tabs->setTabData(1, QStringLiteral("qcy"));
    m_tabs->setFixedHeight(twipsToPixels(350));
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));
    m_pages->addWidget(buildDocumentPane());
    m_pages->addWidget(buildMemberPane());
    // Connected only after both panes exist, since selectTab switches m_pages to the same index.
    connect(m_tabs, &QTabBar::currentChanged, this, &frmCooperation::selectTab);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    layout->addWidget(m_pages, 1);
}

QWidget* frmCooperation::buildDocumentPane()
{
    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("DocumentPane"));
    // The keys are what runCommand dispatches on; the captions are only shown.
    m_commands = keyedToolbar(
        pane, "Toolbar1",
        {{"xzwd", tr("下载文档")}, {"ycwd", tr("移除文档")}, {"sdwd", tr("解锁锁定")}, {"sxlb", tr("刷新列表")}});
    connect(m_commands, &QToolBar::actionTriggered, this,
            [this](QAction* action) { runCommand(action->objectName()); });
    m_count = new QLabel(pane);
    m_count->setObjectName(QStringLiteral("Label1"));

    m_list = new QTreeWidget(pane);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList captions;
    for (const auto& c : kColumns)
        captions << tr(c.caption);
    m_list->setHeaderLabels(captions);
    m_list->header()->setStretchLastSection(false);
    // A caption is never cut, in whatever language it is shown.
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        m_list->setColumnWidth(i, qMax(twipsToPixels(kColumns[i].twips),
                                       m_list->header()->fontMetrics().horizontalAdvance(captions.at(i)) + 16));
    // Built-in sorting stays off so rows keep their load order; header clicks go to sortByColumn
    // instead.
    m_list->setSortingEnabled(false);
    m_list->header()->setSectionsClickable(true);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &frmCooperation::sortByColumn);
    ColumnWidths::remember(m_list->header(), QStringLiteral("frmCooperation"));
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { openRow(item); });
    // Keyboard hooks: keys are run through runCommand as toolbar clicks are, and open acts on the
    // current row as a double click does; ycwd is given as the delete key's command and sxlb as
    // one needing no row.
    ListKeys::Hooks keys;
    keys.run = [this](const QString& key) { runCommand(key); };
    keys.open = [this] { openRow(m_list->currentItem()); };
    keys.deleteKeys = {QStringLiteral("ycwd")};
    keys.rowlessKeys = {QStringLiteral("sxlb")};
    ListKeys::attach(m_list, m_commands, keys);
    // Commands of any window that change documents: one reload once they are done.
    DocumentChanges::follow(this, [this] { CreateTmpFileList(); });

    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(m_commands, 1);
    top->addWidget(m_count);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    return pane;
}

QWidget* frmCooperation::buildMemberPane()
{
    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("MemberPane"));
    m_memberCommands = keyedToolbar(pane, "Toolbar2",
                                    {{"tjcy", tr("添加成员")},
                                     {"yccy", tr("移除成员")},
                                     {"bclb", tr("保存列表")},
                                     {"sxlb", tr("刷新列表")},
                                     {"fwqx", tr("访问权限")}});
    connect(m_memberCommands, &QToolBar::actionTriggered, this,
            [this](QAction* action) { runMemberCommand(action->objectName()); });

    // Ten columns: 0 id (hidden), 1 department, 2 name, 3 root (hidden), then the six rights;
    // FolderRightCaptions must therefore give at least seven captions for headers.at(c) up to 9.
    m_members = new QTableWidget(0, 10, pane);
    m_members->setObjectName(QStringLiteral("VS2"));
    QStringList headers{tr("ID"), tr("所在部门"), tr("帐号(姓名)")};
    headers << RightsStrings::FolderRightCaptions();
    m_members->setHorizontalHeaderLabels(headers);
    m_members->verticalHeader()->hide();
    m_members->verticalHeader()->setDefaultSectionSize(twipsToPixels(280));
    m_members->horizontalHeader()->setFixedHeight(twipsToPixels(280));
    m_members->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_members->setSelectionMode(QAbstractItemView::SingleSelection);
    m_members->setColumnWidth(1, twipsToPixels(3000));
    m_members->setColumnWidth(2, twipsToPixels(1500));
    for (int c = kFirstRight; c < 10; ++c)
        m_members->setColumnWidth(c, GridCells::captionWidth(m_members, headers.at(c), 16));
    // Hidden but still read: column 0 holds the user id that addMembers, removeMember and
    // memberRows use.
    m_members->setColumnHidden(0, true);
    m_members->setColumnHidden(3, true);
    GridCells::keepFitted(m_members, {1, 2});

    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memberCommands);
    layout->addWidget(m_members, 1);
    return pane;
}

void frmCooperation::setTag(const QString& tag)
{
    m_tag.setText(tag);
}

QString frmCooperation::tag() const
{
    return m_tag.text();
}

// The folder is the ClassID key of the tag, trimmed; a missing or non-numeric value gives 0, e.g.
// " 42 " gives 42 and "abc" gives 0.
qint64 frmCooperation::folderId() const
{
    bool ok = false;
    const qint64 id = m_tag.ReadTag(QStringLiteral("ClassID")).trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

// Keys are compared untrimmed, so "xzwd, sxlb" does not show sxlb; an empty string hides every
// button.
void frmCooperation::ShowButton(const QString& keys)
{
    const QStringList shown = keys.split(QLatin1Char(','));
    for (QAction* action : m_commands->actions())
        action->setVisible(shown.contains(action->objectName()));
}

QStringList frmCooperation::visibleButtonKeys() const
{
    QStringList keys;
    for (QAction* action : m_commands->actions()) {
        if (action->isVisible())
            keys << action->objectName();
    }
    return keys;
}

// Rebuilds the list from the tag: the up row, then subfolders, then documents, and finally the row
// count in the label.
void frmCooperation::CreateTmpFileList()
{
    Workspace::showWorkStatus(tr("正在加载文档信息....."));
    Session& session = Session::instance();
    const qint64 folder = folderId();
    // The place (current and selected rows) is taken before clear(), under the tag the list
    // showed, and m_shownFolder is set to the new tag before restore so it is given back against
    // the folder now loaded.
    const ListPlace place = ListPlace::take(m_list, KeyRole, m_shownFolder);
    m_shownFolder = m_tag.text();
    m_list->clear();
    m_keys.clear();
    // Rows are in load order again, so a sort indicator would be false.
    m_list->header()->setSortIndicatorShown(false);
    QStyle* style = QApplication::style();

    // The up row is always added, even at the top folder; openRow asks parentForUp whether going
    // up is allowed.
    auto* up = new QTreeWidgetItem(QStringList{tr("返回至上级")});
    up->setData(0, KeyRole, QString(kUp + m_tag.ReadTag(QStringLiteral("ClassID"))));
    up->setIcon(0, style->standardIcon(QStyle::SP_FileDialogToParent));
    ListItem::setLeading(up);
    m_list->addTopLevelItem(up);

    QString error;
    QList<FolderRow> folders;
    // A failed subfolder load is reported but the documents are still loaded, with no folder rows
    // shown.
    if (!commands().subfolders(folder, &folders, &error))
        Prompt::error(this, error);
    for (const FolderRow& f : std::as_const(folders)) {
        auto* item = new QTreeWidgetItem(QStringList{f.mc});
        item->setData(0, KeyRole, QString(kFolder + QString::number(f.id)));
        item->setIcon(0, style->standardIcon(QStyle::SP_DirIcon));
        ListItem::setLeading(item);
        m_list->addTopLevelItem(item);
    }

    QList<ListRow> rows;
    if (!ListLoader::loadPublicFolder(session.db(), m_tag, session.user.usercode, &rows, &error,
                                      &session.PublicVisibleIds))
        Prompt::error(this, error);
    for (const ListRow& row : std::as_const(rows))
        AddFileShow(row);
    ListItem::fitColumns(m_list);
    place.restore(m_list, m_shownFolder);
    // m_keys holds only document keys, so the up and folder rows are not counted; %n picks the
    // plural form.
    m_count->setText(tr("共有%n份文档 ", nullptr, int(m_keys.size())));
    Workspace::showWorkStatus(tr("完成"));
}

// m_keys is cleared on each reload, so a duplicate is refused only within one load: it is reported
// and the later row is dropped.
void frmCooperation::AddFileShow(const ListRow& row)
{
    const QString key = row.key();
    if (m_keys.contains(key)) {
        Prompt::error(this, tr("此文件已经添加。"));
        return;
    }
    m_keys.insert(key);
    ListItem* item = ListItem::document(row);
    item->setData(0, KeyRole, key);
    item->setIcon(0, m_icons.icon(row.fileExtName));
    // Locked rows get the Locked status colour on every column and a tooltip marking them locked.
    const bool locked = row.isKey;
    const QString tip = locked ? tr("已锁定(%1)").arg(row.displayName()) : row.displayName();
    for (int column = 0; column < item->columnCount(); ++column) {
        item->setToolTip(column, tip);
        if (locked)
            item->setForeground(column, QColor::fromRgb(QRgb(ListRow::statusRgb(ListRow::Status::Locked))));
    }
    m_list->addTopLevelItem(item);
}

// Walks rows in list order and keeps only selected document rows, so a selection of folder or up
// rows gives "" and every caller returns early; e.g. selected FileID7 and FileID12 give "7,12".
QString frmCooperation::GetListViewSelectID()
{
    QStringList ids;
    m_selectedNameList.clear();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        const QString key = item->data(0, KeyRole).toString();
        if (!item->isSelected() || !key.startsWith(kFile))
            continue;
        ids << key.mid(kFile.size());
        m_selectedNameList << item->text(0);
    }
    m_selectedNames = m_selectedNameList.join(QLatin1Char(','));
    return ids.join(QLatin1Char(','));
}

// Unknown keys are ignored.
void frmCooperation::runCommand(const QString& key)
{
    if (key == QLatin1String("xzwd"))
        download();
    else if (key == QLatin1String("sdwd"))
        toggleLocks();
    else if (key == QLatin1String("ycwd"))
        removeDocuments();
    else if (key == QLatin1String("sxlb"))
        CreateTmpFileList();
}

// A document row downloads the whole selection, not only that row; a folder row enters it with its
// path as title; the up row goes to the parent only when parentForUp gives a positive id,
// otherwise nothing happens.
void frmCooperation::openRow(QTreeWidgetItem* item)
{
    if (!item || m_list->topLevelItemCount() == 0)
        return;
    const QString key = item->data(0, KeyRole).toString();
    if (key.startsWith(kFile)) {
        download();
    } else if (key.startsWith(kFolder)) {
        const qint64 id = key.mid(kFolder.size()).toLongLong();
        enterFolder(id, tr("公共文件夹:") + FolderTrees::FolderPath(Session::instance().db(), id, 2));
    } else if (key.startsWith(kUp)) {
        // Only as far up as the highest folder the user may see.
        const qint64 parent = commands().parentForUp(key.mid(kUp.size()).toLongLong());
        if (parent <= 0)
            return;
        const QString path = FolderTrees::FolderPath(Session::instance().db(), parent, 2);
        enterFolder(parent, path.isEmpty() ? tr("公共文件夹") : tr("公共文件夹:") + path);
    }
}

// The tag is replaced by a fresh public-folder tag, so keys of the old tag are not carried over.
void frmCooperation::enterFolder(qint64 id, const QString& caption)
{
    setWindowTitle(caption);
    m_tag = ListTag::publicFolder(id);
    CreateTmpFileList();
    // The member pane follows the folder.
    if (m_tabs->currentIndex() == 1) {
        // The guard keeps selectTab from rechecking rights and reloading members for this change
        // made by code; the page is then switched by hand.
        m_switchingTab = true;
        m_tabs->setCurrentIndex(0);
        m_switchingTab = false;
        m_pages->setCurrentIndex(0);
    }
}

// The folder's download right is checked first; a refusal is shown and no window opens.
void frmCooperation::download()
{
    const QString ids = GetListViewSelectID();
    if (ids.isEmpty())
        return;
    const Outcome allowed = commands().checkDownload(folderId());
    if (!allowed.ok()) {
        OutcomePrompt::show(this, allowed);
        return;
    }
    // Modeless and owned by the main window, so that closing the list does not end a download.
    auto* window = new frmOpenFile(Workspace::owner(nullptr));
    // Deletes itself on close; the list keeps no pointer to it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setTag(ids);
    window->setFlag(QStringLiteral("2"));
    window->setFolderId(folderId());
    window->setNames(m_selectedNameList.join(QLatin1Char('\n')));
    window->show();
}

// Needs the folder's "解锁锁定" right, then a confirmation; the list reloads only when the command
// succeeds, so a failure leaves the rows as shown.
void frmCooperation::toggleLocks()
{
    const QString ids = GetListViewSelectID();
    if (ids.isEmpty())
        return;
    PublicFolderCommands c = commands();
    if (!c.hasRight(folderId(), QStringLiteral("解锁锁定"))) {
        Prompt::error(this, tr("对不起，在该文件夹下您没有文档锁定权限,请与系统管理员联系。"));
        return;
    }
    if (Prompt::ask(this, tr("确定解锁或锁定选中的文档吗？")) != Prompt::Answer::Yes)
        return;
    const Outcome outcome = c.toggleLocks(folderId(), ids);
    OutcomePrompt::show(this, outcome);
    if (outcome.ok())
        CreateTmpFileList();
}

// No rights check is made here: the confirmation states who may remove, and the command's outcome
// reports a refusal; reloads only on success.
void frmCooperation::removeDocuments()
{
    const QString ids = GetListViewSelectID();
    if (ids.isEmpty())
        return;
    if (Prompt::ask(this, tr("确定移除选定的文档吗？(仅管理员与此公共文件夹的创建者才有权限。)")) !=
        Prompt::Answer::Yes)
        return;
    const Outcome outcome = commands().removePlacements(folderId(), ids);
    OutcomePrompt::show(this, outcome);
    if (outcome.ok())
        CreateTmpFileList();
}

// Returns at once for tab changes made by code under m_switchingTab.
void frmCooperation::selectTab(int index)
{
    if (m_switchingTab)
        return;
    // A user without member rights is sent back to tab 0 under the guard, so this handler does not
    // run a second time.
    if (index == 1 && !commands().mayManageMembers(folderId())) {
        Prompt::error(this, tr("您无权进行成员管理。"));
        m_switchingTab = true;
        m_tabs->setCurrentIndex(0);
        m_switchingTab = false;
        index = 0;
    } else if (index == 1) {
        // Each switch to the member tab reloads the grid from the database, dropping edits not yet
        // saved.
        GetHxZxFw();
    }
    m_pages->setCurrentIndex(index);
}

// Fills the member grid for the current folder and keeps a snapshot of its rows for the merge in
// saveMembers.
void frmCooperation::GetHxZxFw()
{
    // Cleared first, so a failed load leaves the grid empty and the previous snapshot untouched.
    m_members->setRowCount(0);
    Session& session = Session::instance();
    QList<FolderMembers::Member> members;
    QString error;
    if (!FolderMembers(session.db(), session.user).load(folderId(), &members, &error)) {
        Prompt::error(this, error);
        return;
    }
    for (const FolderMembers::Member& m : std::as_const(members)) {
        const int row = m_members->rowCount();
        m_members->insertRow(row);
        m_members->setItem(row, 0, GridCells::textCell(QString::number(m.id)));
        m_members->setItem(row, 1, GridCells::textCell(m.department));
        m_members->setItem(row, 2, GridCells::textCell(m.display));
        m_members->setItem(row, 3, GridCells::checkCell(m.root));
        const bool rights[] = {m.rights.read,    m.rights.write,  m.rights.browse,
                               m.rights.inherit, m.rights.manage, m.rights.unlock};
        for (int i = 0; i < 6; ++i)
            m_members->setItem(row, kFirstRight + i, GridCells::checkCell(rights[i]));
    }
    m_shownMembers = memberRows();
    m_shownMembersFolder = folderId();
}

// Null when no selection window is open, since the QPointer clears itself when the window closes
// and deletes itself.
frmClassSelUser* frmCooperation::memberSelection() const
{
    return m_selection.data();
}

void frmCooperation::runMemberCommand(const QString& key)
{
    if (key == QLatin1String("tjcy"))
        addMembers();
    else if (key == QLatin1String("yccy"))
        removeMember();
    else if (key == QLatin1String("bclb"))
        saveMembers();
    else if (key == QLatin1String("sxlb"))
        GetHxZxFw();
    else if (key == QLatin1String("fwqx"))
        showAccess();
}

// Lists who may access the folder.
void frmCooperation::showAccess()
{
    // With a document row current, its shares are listed too.
    qint64 fileId = 0;
    QString name;
    if (QTreeWidgetItem* item = m_list->currentItem()) {
        const QString key = item->data(0, KeyRole).toString();
        if (key.startsWith(kFile)) {
            fileId = key.mid(kFile.size()).toLongLong();
            name = item->text(0);
        }
    }
    auto* view = new frmAccess(this);
    view->setAttribute(Qt::WA_DeleteOnClose);
    // A failed load closes the window, and WA_DeleteOnClose then deletes it.
    if (!view->load(folderId(), fileId, name)) {
        view->close();
        return;
    }
    view->show();
}

void frmCooperation::addMembers()
{
    // Only one selection window at a time: a second request brings the open one forward.
    if (m_selection) {
        m_selection->raise();
        m_selection->activateWindow();
        return;
    }
    // Ids of the members now in the grid, each after a comma, e.g. rows 3 and 8 give ",3,8".
    QString chosen;
    for (int row = 0; row < m_members->rowCount(); ++row)
        chosen += QLatin1Char(',') + m_members->item(row, 0)->text();
    m_selection = new frmClassSelUser(this);
    m_selection->setAttribute(Qt::WA_DeleteOnClose);
    m_selection->setWindowTitle(tr("人员选择"));
    m_selection->setTag(QStringLiteral("ModyXZQ"));
    m_selection->setTarget(m_members);
    m_selection->setChosenIds(chosen);
    m_selection->show();
}

// Only the grid row goes, after checkRemove allows it; the database changes on the next
// saveMembers.
void frmCooperation::removeMember()
{
    const int row = m_members->currentRow();
    if (m_members->rowCount() == 0 || row < 0)
        return;
    Session& session = Session::instance();
    const Outcome allowed =
        FolderMembers(session.db(), session.user).checkRemove(folderId(), m_members->item(row, 0)->text().toLongLong());
    if (!allowed.ok()) {
        OutcomePrompt::show(this, allowed);
        return;
    }
    m_members->removeRow(row);
}

// Reads the id and the six right ticks of every grid row; the root tick in column 3 is not read.
QList<FolderMembers::Row> frmCooperation::memberRows() const
{
    QList<FolderMembers::Row> rows;
    for (int row = 0; row < m_members->rowCount(); ++row) {
        FolderMembers::Row r;
        r.userId = m_members->item(row, 0)->text().toLongLong();
        r.ticks.read = ticked(m_members, row, kFirstRight);
        r.ticks.write = ticked(m_members, row, kFirstRight + 1);
        r.ticks.browse = ticked(m_members, row, kFirstRight + 2);
        r.ticks.inherit = ticked(m_members, row, kFirstRight + 3);
        r.ticks.manage = ticked(m_members, row, kFirstRight + 4);
        r.ticks.unlock = ticked(m_members, row, kFirstRight + 5);
        rows << r;
    }
    return rows;
}

// When the snapshot belongs to the same folder, save gets it along with the rows; after a folder
// change the rows are saved without it.
void frmCooperation::saveMembers()
{
    const QList<FolderMembers::Row> rows = memberRows();
    Session& session = Session::instance();
    FolderMembers members(session.db(), session.user);
    // Only the rows changed here are written: another desk's save of other members of the folder stays.
    const bool merge = m_shownMembersFolder == folderId();
    const Outcome o = merge ? members.save(folderId(), rows, m_shownMembers) : members.save(folderId(), rows);
    // On success the saved rows become the snapshot, so the next save is compared against what was
    // just written.
    if (o.ok()) {
        m_shownMembers = rows;
        m_shownMembersFolder = folderId();
    }
    OutcomePrompt::show(this, o);
}

// The order flips on every header click, whatever the column, so clicking a new column continues
// the alternation rather than starting ascending.
void frmCooperation::sortByColumn(int column)
{
    m_sortOrder = m_sortOrder == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_list->header()->setSortIndicatorShown(true);
    m_list->header()->setSortIndicator(column, m_sortOrder);
    ListItem::sort(m_list, column, m_sortOrder);
}
