/*
 * Manages departments and users from one organisation tree. A stack of two forms shares the right
 * side. m_mode ("Dept" or "User") says which form save and remove act on, and m_saveId names the
 * row being edited, 0 for a new one. Clicking a tree node loads a department through DeptEditing
 * or a user through UserEditing. A shown user is also kept in m_shown, so a later save writes only
 * the fields changed since. After each successful save or delete the tree is read again.
 */
#include "gui/admin/frmUser.h"

#include "app/Session.h"
#include "data/FolderTable.h"
#include "data/FolderTrees.h"
#include "gui/admin/frmDeptSelect.h"
#include "gui/app/GridCells.h"
#include "gui/app/LettersDigitsValidator.h"
#include "gui/app/OutcomePrompt.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"
#include "gui/folders/TreeNodeItems.h"
#include "gui/folders/frmClassSelected.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Captions of the folder grid's columns 2 to 8, marked for translation and translated when the
// headers are built. The first is the root tick, and the other six match the six rights characters
// in order.
const char* const kFolderColumns[] = {
    QT_TRANSLATE_NOOP("frmUser", "根"),           QT_TRANSLATE_NOOP("frmUser", "读取"),
    QT_TRANSLATE_NOOP("frmUser", "写入"),         QT_TRANSLATE_NOOP("frmUser", "浏览别人文档"),
    QT_TRANSLATE_NOOP("frmUser", "子文件夹继承"), QT_TRANSLATE_NOOP("frmUser", "成员管理"),
    QT_TRANSLATE_NOOP("frmUser", "解锁锁定")};

// A several-line box holds at most limit characters, however the text arrives.
void limitLength(QPlainTextEdit* box, int limit)
{
    // setPlainText raises textChanged again, but the cut text is within the limit, so the second
    // pass stops.
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, limit] {
        const QString text = box->toPlainText();
        if (text.size() > limit)
            box->setPlainText(text.left(limit));
    });
}

// Selects the entry whose item data is id; false when there is none.
bool selectData(QComboBox* combo, qint64 id)
{
    const int index = combo->findData(id);
    if (index >= 0)
        combo->setCurrentIndex(index);
    return index >= 0;
}

} // namespace

frmUser::frmUser(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUser"));
    setWindowTitle(tr("用户管理"));

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("Toolbar1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction* addAction = toolbar->addAction(tr("新增"));
    addAction->setObjectName(QStringLiteral("new"));
    connect(addAction, &QAction::triggered, this, &frmUser::addNew);
    auto* addMenu = new QMenu(toolbar);
    QAction* addDept = addMenu->addAction(tr("新建部门"));
    addDept->setObjectName(QStringLiteral("addbm"));
    connect(addDept, &QAction::triggered, this, &frmUser::newDepartment);
    QAction* addUser = addMenu->addAction(tr("新建用户"));
    addUser->setObjectName(QStringLiteral("adduser"));
    connect(addUser, &QAction::triggered, this, &frmUser::newUser);
    // The menu hangs off the "新增" action. MenuButtonPopup makes the button itself run addNew while
    // its arrow opens the menu.
    addAction->setMenu(addMenu);
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(addAction)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    // Object names and slots in pairs; texts holds the captions in the same order.
    const QList<QPair<const char*, void (frmUser::*)()>> commands{{"save", &frmUser::save}, {"del", &frmUser::remove}};
    const QStringList texts{tr("保存"), tr("删除")};
    for (int i = 0; i < commands.size(); ++i) {
        QAction* a = toolbar->addAction(texts.at(i));
        a->setObjectName(QLatin1String(commands.at(i).first));
        connect(a, &QAction::triggered, this, commands.at(i).second);
    }
    QAction* exit = toolbar->addAction(tr("退出"));
    exit->setObjectName(QStringLiteral("exit"));
    connect(exit, &QAction::triggered, this, &QDialog::close);

    auto* treeFrame = new QGroupBox(tr("组织机构"), this);
    treeFrame->setObjectName(QStringLiteral("Frame1"));
    m_tree = new QTreeWidget(treeFrame);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    connect(m_tree, &QTreeWidget::itemClicked, this, &frmUser::nodeClicked);
    auto* treeLayout = new QVBoxLayout(treeFrame);
    treeLayout->addWidget(m_tree);

    m_frames = new QStackedWidget(this);
    // Index 0 is the department form and index 1 the user form.
    m_frames->addWidget(buildDeptFrame());
    m_frames->addWidget(buildUserFrame());

    auto* splitter = new QSplitter(this);
    splitter->addWidget(treeFrame);
    splitter->addWidget(m_frames);
    splitter->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addWidget(splitter, 1);
    resize(twipsToPixels(13500), twipsToPixels(10200));

    // Every list and user part is filled before the first form shows, so the user form is ready
    // when it is first switched to.
    reloadTree();
    fillDepartmentLists();
    fillPersonalFolders(0);
    fillRightsTree(QString());
    fillFolderGrid({});
    // The department form opens first, enabled, with no id.
    showDeptFrame(tr("新增部门"), true);
    // The organisation tree opens wide enough for its names, as far as the window allows.
    const int treeWidth = m_tree->header()->sectionSize(0) + m_tree->verticalScrollBar()->sizeHint().width() + 40;
    splitter->setSizes({qBound(twipsToPixels(3600), treeWidth, width() / 2), twipsToPixels(7200)});
}

QWidget* frmUser::buildDeptFrame()
{
    m_deptFrame = new QGroupBox(tr("部门信息"), this);
    m_deptFrame->setObjectName(QStringLiteral("fraDept"));
    m_deptName = new QLineEdit(m_deptFrame);
    m_deptName->setObjectName(QStringLiteral("Text1"));
    m_deptName->setMaxLength(25);
    m_deptParent = new QComboBox(m_deptFrame);
    m_deptParent->setObjectName(QStringLiteral("Combo1"));
    m_deptMs = new QPlainTextEdit(m_deptFrame);
    m_deptMs->setObjectName(QStringLiteral("Text3"));
    limitLength(m_deptMs, 100);
    m_deptMs->setMaximumHeight(m_deptMs->fontMetrics().lineSpacing() * 5);
    m_deptMemo = new QPlainTextEdit(m_deptFrame);
    m_deptMemo->setObjectName(QStringLiteral("Text2"));
    limitLength(m_deptMemo, 100);
    m_deptMemo->setMaximumHeight(m_deptMemo->fontMetrics().lineSpacing() * 5);
    m_deptSort = new QLineEdit(QStringLiteral("0"), m_deptFrame);
    m_deptSort->setObjectName(QStringLiteral("Text9"));
    m_deptSort->setToolTip(tr("值越大越靠前"));
    m_deptSort->setPlaceholderText(tr("值越大越靠前"));

    auto* frameLayout = new QVBoxLayout(m_deptFrame);
    auto* form = new QFormLayout;
    frameLayout->addLayout(form);
    frameLayout->addStretch(1);
    form->addRow(tr("部门名称"), m_deptName);
    form->addRow(tr("上级部门"), m_deptParent);
    form->addRow(tr("部门描述"), m_deptMs);
    form->addRow(tr("备注"), m_deptMemo);
    form->addRow(tr("排序"), m_deptSort);
    return m_deptFrame;
}

QWidget* frmUser::buildUserFrame()
{
    m_userFrame = new QGroupBox(tr("用户属性"), this);
    m_userFrame->setObjectName(QStringLiteral("fraUser"));
    // Builds a named single-line box in the user frame with a length cap.
    auto lineEdit = [this](const char* name, int maxLength) {
        auto* box = new QLineEdit(m_userFrame);
        box->setObjectName(QLatin1String(name));
        box->setMaxLength(maxLength);
        return box;
    };
    m_name = lineEdit("Text7", 20);
    m_dept = new QComboBox(m_userFrame);
    m_dept->setObjectName(QStringLiteral("Combo2"));
    auto* further = new QPushButton(tr("兼属部门"), m_userFrame);
    further->setObjectName(QStringLiteral("Command1"));
    // setAutoDefault(false) keeps this button from becoming the dialog's default button when it
    // takes focus.
    further->setAutoDefault(false);
    connect(further, &QPushButton::clicked, this, &frmUser::chooseFurtherDepartments);
    m_jsbm = new QLabel(m_userFrame);
    m_jsbm->setObjectName(QStringLiteral("jsbm"));
    // The hidden label carries the jsbm list between the picker, the loaded user and formFields.
    m_jsbm->hide();
    m_sex = new QComboBox(m_userFrame);
    m_sex->setObjectName(QStringLiteral("Combo4"));
    // The stored value is the Chinese word whatever the interface's language.
    m_sex->addItem(tr("男"), QStringLiteral("男"));
    m_sex->addItem(tr("女"), QStringLiteral("女"));
    // Account and password hold what sign-in compares: letters and digits.
    m_account = lineEdit("Text6", 20);
    m_account->setValidator(new LettersDigitsValidator(m_account));
    m_password = lineEdit("Text4", 20);
    m_password->setValidator(new LettersDigitsValidator(m_password));
    m_password->setEchoMode(QLineEdit::Password);
    m_position = lineEdit("Text8", 20);
    m_left = new QCheckBox(tr("离职"), m_userFrame);
    m_left->setObjectName(QStringLiteral("Check1"));
    m_rootFolder = new QComboBox(m_userFrame);
    m_rootFolder->setObjectName(QStringLiteral("Combo3"));
    m_sort = lineEdit("Text5", 20);
    m_sort->setText(QStringLiteral("0"));
    m_sort->setToolTip(tr("值越大越靠前"));
    m_sort->setPlaceholderText(tr("值越大越靠前"));

    auto* deptRow = new QHBoxLayout;
    deptRow->addWidget(m_dept, 1);
    deptRow->addWidget(further);
    auto* form = new QFormLayout;
    form->addRow(tr("姓名"), m_name);
    form->addRow(tr("任职部门"), deptRow);
    form->addRow(tr("性别"), m_sex);
    form->addRow(tr("帐号"), m_account);
    form->addRow(tr("密码"), m_password);
    form->addRow(tr("职务"), m_position);
    form->addRow(tr("资源目录"), m_rootFolder);
    form->addRow(tr("排序"), m_sort);
    form->addRow(QString(), m_left);

    auto* tabs = new QTabWidget(m_userFrame);
    tabs->setObjectName(QStringLiteral("SSTab1"));
    m_rights = new QTreeWidget(tabs);
    m_rights->setObjectName(QStringLiteral("TVW"));
    m_rights->setHeaderHidden(true);
    // A change to a rights node runs cascade, which passes the tick on through
    // GridCells::cascadeTick.
    connect(m_rights, &QTreeWidget::itemChanged, this, &frmUser::cascade);
    tabs->addTab(m_rights, tr("功能权限"));

    auto* folderPage = new QWidget(tabs);
    auto* folderBar = new QToolBar(folderPage);
    folderBar->setObjectName(QStringLiteral("Toolbar2"));
    QAction* addRow = folderBar->addAction(tr("新增文件夹控制"));
    addRow->setObjectName(QStringLiteral("new"));
    connect(addRow, &QAction::triggered, this, &frmUser::addFolderRow);
    QAction* removeRow = folderBar->addAction(tr("删除文件夹控制"));
    removeRow->setObjectName(QStringLiteral("del"));
    connect(removeRow, &QAction::triggered, this, &frmUser::removeFolderRow);
    // Nine columns: the hidden id, the folder name, then the seven tick columns named by
    // kFolderColumns.
    m_folders = new QTableWidget(0, 9, folderPage);
    m_folders->setObjectName(QStringLiteral("VS2"));
    QStringList headers{tr("ID"), tr("公共文件夹名称")};
    for (const char* name : kFolderColumns)
        headers << tr(name);
    m_folders->setHorizontalHeaderLabels(headers);
    m_folders->setColumnHidden(0, true);
    m_folders->setColumnWidth(1, twipsToPixels(1700));
    GridCells::keepFitted(m_folders, {1});
    for (int c = 2; c < 9; ++c)
        m_folders->setColumnWidth(c, GridCells::captionWidth(m_folders, headers.at(c), 12));
    m_folders->verticalHeader()->setDefaultSectionSize(twipsToPixels(280));
    m_folders->verticalHeader()->hide();
    m_folders->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_folders->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* folderLayout = new QVBoxLayout(folderPage);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->addWidget(folderBar);
    folderLayout->addWidget(m_folders, 1);
    tabs->addTab(folderPage, tr("公共文件夹访问控制"));

    auto* layout = new QVBoxLayout(m_userFrame);
    layout->addLayout(form);
    layout->addWidget(m_jsbm);
    layout->addWidget(tabs, 1);
    return m_userFrame;
}

void frmUser::reloadTree()
{
    TreeNode root;
    QString error;
    if (!FolderTrees::LoadMemberTree(Session::instance().db(), &root, &error)) {
        Prompt::error(this, error);
        return;
    }
    // On failure the old tree stays and only the error is shown.
    TreeNodeItems::fill(m_tree, root, TreeNodeItems::Images::Members);
}

// "上级部门" (after "最顶层") and "任职部门" list every department in the database's order.
void frmUser::fillDepartmentLists()
{
    FolderTable depts;
    QString error;
    if (!depts.loadAll(Session::instance().db(), 3, &error)) {
        Prompt::error(this, error);
        return;
    }
    // The current choices are read before clearing, so each combo keeps its selection across the
    // refill while that id still exists.
    const qint64 parent = m_deptParent->currentData().toLongLong();
    const qint64 dept = m_dept->currentData().toLongLong();
    m_deptParent->clear();
    m_dept->clear();
    m_deptParent->addItem(tr("最顶层"), qint64(0));
    for (qint64 id : depts.ids()) {
        m_deptParent->addItem(depts.row(id)->mc, id);
        m_dept->addItem(depts.row(id)->mc, id);
    }
    selectData(m_deptParent, parent);
    // If the previous department is gone, the combo falls back to id 1. If id 1 is missing too,
    // the first entry, selected when it was added, stays.
    if (!selectData(m_dept, dept))
        selectData(m_dept, 1);
}

// "资源目录": "自动新建", then every root personal folder.
void frmUser::fillPersonalFolders(qint64 chosen)
{
    FolderTable folders;
    QString error;
    if (!folders.loadAll(Session::instance().db(), 1, &error)) {
        Prompt::error(this, error);
        return;
    }
    m_rootFolder->clear();
    // The autoFolderText entry carries id 0, which is what a new user starts with.
    m_rootFolder->addItem(UserEditing::autoFolderText(), qint64(0));
    // Only direct children of 0, the root folders, are offered.
    for (qint64 id : folders.children(0))
        m_rootFolder->addItem(folders.row(id)->mc, id);
    // A chosen folder that is not among the roots is added at the end and selected. It shows as
    // its FolderName, or as "(ID:42)" for id 42 when no name is found.
    if (!selectData(m_rootFolder, chosen) && chosen > 0) {
        // A folder that is no root (or no longer exists) is kept as it is, not replaced by a new one.
        const QString name = FolderTrees::FolderName(Session::instance().db(), chosen, 1);
        m_rootFolder->addItem(name.isEmpty() ? QStringLiteral("(ID:%1)").arg(chosen) : name, chosen);
        m_rootFolder->setCurrentIndex(m_rootFolder->count() - 1);
    }
}

void frmUser::fillRightsTree(const QString& userqx)
{
    TreeNode root;
    QString error;
    if (!UserEditing::loadRightsTree(Session::instance().db(), userqx, &root, &error)) {
        Prompt::error(this, error);
        return;
    }
    // The tree is built with check boxes, ticked as the userqx text says.
    TreeNodeItems::fill(m_rights, root, TreeNodeItems::Images::Folders, true);
}

void frmUser::fillFolderGrid(const QList<UserEditing::FolderRow>& rows)
{
    // The grid is rebuilt from rows; an empty list leaves it empty, as for a new user.
    m_folders->setRowCount(0);
    Db& db = Session::instance().db();
    for (const UserEditing::FolderRow& r : rows) {
        const int row = m_folders->rowCount();
        m_folders->insertRow(row);
        m_folders->setItem(row, 0, GridCells::textCell(QString::number(r.folderId)));
        // Column 1 shows the folder's path, not just its name.
        m_folders->setItem(row, 1, GridCells::textCell(FolderTrees::FolderPath(db, r.folderId, 2)));
        m_folders->setItem(row, 2, GridCells::checkCell(r.root));
        // rights is read as six characters, and '1' ticks columns 3 to 8 in order. For example,
        // "100001" ticks the first and last.
        for (int i = 0; i < 6; ++i)
            m_folders->setItem(row, 3 + i, GridCells::checkCell(r.rights.at(i) == QLatin1Char('1')));
    }
}

void frmUser::showDeptFrame(const QString& caption, bool enabled)
{
    m_deptFrame->setTitle(caption);
    // A disabled frame can only be read, and save tests this to skip the head office.
    m_deptFrame->setEnabled(enabled);
    m_frames->setCurrentWidget(m_deptFrame);
}

void frmUser::showUserFrame(const QString& caption)
{
    m_userFrame->setTitle(caption);
    m_frames->setCurrentWidget(m_userFrame);
}

void frmUser::addNew()
{
    // Only the mode, id and frame change; the fields keep their text until newDepartment clears
    // it.
    m_mode = QStringLiteral("Dept");
    m_saveId = 0;
    showDeptFrame(tr("新增部门"), true);
}

void frmUser::newDepartment()
{
    addNew();
    m_deptName->clear();
    m_deptMs->clear();
    m_deptMemo->clear();
}

void frmUser::newUser()
{
    m_mode = QStringLiteral("User");
    m_saveId = 0;
    m_name->clear();
    m_account->clear();
    // The account can be typed only for a new user; showUser disables the box.
    m_account->setEnabled(true);
    m_password->clear();
    m_password->setPlaceholderText(QString());
    m_position->clear();
    m_sort->clear();
    m_jsbm->clear();
    m_left->setChecked(false);
    fillDepartmentLists();
    // Department 1 is preselected for a new user.
    selectData(m_dept, 1);
    fillPersonalFolders(0);
    fillRightsTree(QString());
    fillFolderGrid({});
    showUserFrame(tr("新增用户"));
}

void frmUser::nodeClicked(QTreeWidgetItem* item)
{
    const QString key = TreeNodeItems::key(item);
    if (key.isEmpty())
        return;
    // A member key yields a user id. Any other key is taken as a department, and showDepartment
    // treats 0 as the root.
    if (const qint64 user = FolderTrees::MemberKeyUserId(key))
        showUser(user);
    else
        showDepartment(FolderTrees::NodeKeyId(key));
}

void frmUser::showDepartment(qint64 id)
{
    if (id == 0) {
        // The root: an empty department form; the frame in front and the mode stay.
        m_deptName->clear();
        m_deptMs->clear();
        m_deptMemo->clear();
        m_deptSort->setText(QStringLiteral("0"));
        m_deptFrame->setTitle(tr("新增部门"));
        m_deptFrame->setEnabled(true);
        m_saveId = 0;
        return;
    }
    DeptEditing::Fields f;
    const Outcome o = DeptEditing(Session::instance().db(), Session::instance().user).load(id, &f);
    // The outcome is shown and the tree read again, while the form keeps its previous contents.
    if (!o.ok()) {
        // Deleted by someone else since the tree was read.
        OutcomePrompt::show(this, o);
        reloadTree();
        return;
    }
    m_saveId = id;
    m_mode = QStringLiteral("Dept");
    m_deptName->setText(f.mc);
    m_deptMs->setPlainText(f.deptMs);
    m_deptMemo->setPlainText(f.memo);
    m_deptSort->setText(f.px);
    // The lists are refilled before the parent is selected, so departments added elsewhere are
    // offered.
    fillDepartmentLists();
    selectData(m_deptParent, f.upId);
    // The head office can be looked at but not changed.
    showDeptFrame(tr("修改部门"), id != 1);
}

void frmUser::showUser(qint64 id)
{
    UserEditing::Fields f;
    const Outcome o = UserEditing(Session::instance().db(), Session::instance().user).load(id, &f);
    if (!o.ok()) {
        OutcomePrompt::show(this, o);
        reloadTree();
        return;
    }
    m_saveId = id;
    m_mode = QStringLiteral("User");
    m_name->setText(f.xm);
    m_account->setText(f.zh);
    m_account->setEnabled(false);
    // The stored password is never shown; an empty box keeps it.
    m_password->clear();
    m_password->setPlaceholderText(tr("不修改密码请留空"));
    m_position->setText(f.zw);
    m_sort->setText(f.px);
    // A user without a jsbm value gets "0".
    m_jsbm->setText(f.jsbm.value_or(QStringLiteral("0")));
    m_left->setChecked(f.isUse);
    fillDepartmentLists();
    selectData(m_dept, f.deptId);
    // A value that matches neither entry gives -1, which leaves the box with no choice.
    m_sex->setCurrentIndex(m_sex->findData(f.xb));
    fillPersonalFolders(f.hxfwqx.value_or(0));
    // The ticked ids are turned into the text form that loadRightsTree reads.
    fillRightsTree(UserEditing::rightsText(f.tickedRights.value_or(QStringList())));
    fillFolderGrid(f.folders.value_or(QList<UserEditing::FolderRow>()));
    showUserFrame(tr("修改用户信息"));
    // The snapshot is taken after every field is filled and the password box cleared, so it
    // matches what the form shows. saveEdited compares the next save against it.
    m_shown = formFields();
}

void frmUser::save()
{
    // The head office's frame is shown for reading only: saving it changes nothing and says nothing.
    if (m_mode != QLatin1String("User") && !m_deptFrame->isEnabled())
        return;
    // The department sort is checked in either mode.
    if (m_deptSort->text().trimmed().isEmpty())
        m_deptSort->setText(QStringLiteral("0"));
    // px only serves the check; saveDepartment reads the text again.
    int px = 0;
    // Text that parseSort rejects stops the save in either mode.
    if (!DeptEditing::parseSort(m_deptSort->text(), &px)) {
        Prompt::error(this, tr("排序必须为数字。"));
        return;
    }
    if (m_mode == QLatin1String("User"))
        saveUser();
    else
        saveDepartment();
}

void frmUser::saveDepartment()
{
    DeptEditing::Fields f;
    f.mc = m_deptName->text();
    f.upId = m_deptParent->currentData().toLongLong();
    f.deptMs = m_deptMs->toPlainText();
    f.memo = m_deptMemo->toPlainText();
    f.px = m_deptSort->text();
    // The id is held before the save, since addNew below resets m_saveId.
    const qint64 id = m_saveId;
    const Outcome o = DeptEditing(Session::instance().db(), Session::instance().user).save(id, f);
    OutcomePrompt::show(this, o);
    if (!o.ok()) {
        // The message is compared with the translated text, so it must match DeptEditing's source
        // string exactly for the focus to move.
        if (o.message == QCoreApplication::translate("DeptEditing", "上级分类不能为本身。"))
            m_deptParent->setFocus();
        // A department deleted meanwhile leaves the tree.
        if (id != 0 && o.gone)
            reloadTree();
        return;
    }
    reloadTree();
    fillDepartmentLists();
    // After an edit, the saved node is selected again by its key, the id followed by "Child", so
    // id 7 gives "7Child".
    if (id == 0) {
        // Ready for the next new department; the fields keep their contents.
        addNew();
    } else if (QTreeWidgetItem* item = TreeNodeItems::find(m_tree, QString::number(id) + QStringLiteral("Child"))) {
        m_tree->setCurrentItem(item);
    }
}

QStringList frmUser::tickedRights() const
{
    QStringList ids;
    for (QTreeWidgetItem* item : TreeNodeItems::itemsInOrder(m_rights)) {
        if (item->checkState(0) != Qt::Checked)
            continue;
        const QString key = TreeNodeItems::key(item);
        // The root keeps its key "Root", and every other ticked node gives the number NodeKeyId
        // finds in its key.
        ids << (key == QLatin1String("Root") ? key : QString::number(FolderTrees::NodeKeyId(key)));
    }
    return ids;
}

QList<UserEditing::FolderRow> frmUser::folderRows() const
{
    QList<UserEditing::FolderRow> rows;
    for (int row = 0; row < m_folders->rowCount(); ++row) {
        const QTableWidgetItem* id = m_folders->item(row, 0);
        // Rows without an id cell are skipped.
        if (!id)
            continue;
        UserEditing::FolderRow r;
        r.folderId = id->text().toLongLong();
        auto ticked = [&](int column) {
            const QTableWidgetItem* box = m_folders->item(row, column);
            return box && box->checkState() == Qt::Checked;
        };
        // Column 2 is the root tick, and columns 3 to 8 become the six rights characters. With
        // only 读取 and 解锁锁定 ticked, this gives "100001".
        r.root = ticked(2);
        r.rights.clear();
        for (int c = 3; c < 9; ++c)
            r.rights += ticked(c) ? QLatin1Char('1') : QLatin1Char('0');
        rows << r;
    }
    return rows;
}

UserEditing::Fields frmUser::formFields() const
{
    UserEditing::Fields f;
    f.xm = m_name->text();
    f.zh = m_account->text();
    f.pwd = m_password->text();
    f.deptId = m_dept->currentData().toLongLong();
    f.zw = m_position->text();
    f.xb = m_sex->currentData().toString();
    f.px = m_sort->text();
    f.isUse = m_left->isChecked();
    f.jsbm = m_jsbm->text();
    f.hxfwqx = m_rootFolder->currentData().toLongLong();
    f.tickedRights = tickedRights();
    f.folders = folderRows();
    return f;
}

void frmUser::saveUser()
{
    const UserEditing::Fields f = formFields();
    const qint64 id = m_saveId;
    Session& session = Session::instance();
    // An edit writes only what was changed here: what another desk saved meanwhile stays.
    UserEditing users(session.db(), session.user);
    // A new user goes through save(0, f); an edit also passes the fields as they were shown.
    const Outcome o = id == 0 ? users.save(0, f) : users.saveEdited(id, m_shown, f);
    if (!o.ok()) {
        OutcomePrompt::show(this, o);
        // An account deleted meanwhile leaves the tree: show it as it is now.
        if (id != 0 && o.gone)
            reloadTree();
        return;
    }
    reloadTree();
    // The folder list is refilled with the current choice kept selected.
    fillPersonalFolders(m_rootFolder->currentData().toLongLong());
    if (id == 0) {
        // After an addition the form is emptied for the next user, and the hidden jsbm label is
        // set to "0".
        newUser();
        m_jsbm->setText(QStringLiteral("0"));
    }
    // No typed password stays in the box after a save.
    m_password->clear();
    // The next save compares with what this one stored.
    m_shown = formFields();
    // The success message comes last, after the form has been reset.
    OutcomePrompt::show(this, o);
}

void frmUser::remove()
{
    const QString key = TreeNodeItems::key(m_tree->currentItem());
    const bool userMode = m_mode == QLatin1String("User");
    const qint64 id = userMode ? FolderTrees::MemberKeyUserId(key) : FolderTrees::NodeKeyId(key);
    // Nothing for the root, nor for a node of the other kind than the mode's.
    if (id <= 0)
        return;
    // Any answer but Yes cancels.
    if (Prompt::ask(this, UserEditing::deleteQuestion(), Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
        return;
    Session& session = Session::instance();
    const Outcome o = userMode ? UserEditing(session.db(), session.user).remove(id)
                               : DeptEditing(session.db(), session.user).remove(id);
    // On success the tree and lists are read again before the outcome is shown.
    if (o.ok()) {
        reloadTree();
        fillDepartmentLists();
        // The form no longer names a row.
        userMode ? newUser() : newDepartment();
    }
    OutcomePrompt::show(this, o);
}

void frmUser::chooseFurtherDepartments()
{
    // A modal picker seeded with the current jsbm text. Only an accepted dialog replaces that
    // text, and an accepted pick with no ticks stores an empty string.
    frmDeptSelect window(this);
    window.setTag(QStringLiteral("1"));
    window.setList(m_jsbm->text());
    if (window.exec() == QDialog::Accepted)
        m_jsbm->setText(window.list());
}

void frmUser::addFolderRow()
{
    TreeNode root;
    QString error;
    if (!UserEditing::loadPublicFolderChoices(Session::instance().db(), &root, &error)) {
        Prompt::error(this, error);
        return;
    }
    // The chooser is handed the folder grid directly, and nothing is read back from it here after
    // exec.
    frmClassSelected chooser(this);
    chooser.loadTree(root);
    chooser.setTag(QStringLiteral("1"));
    chooser.setTargetGrid(m_folders);
    chooser.exec();
}

void frmUser::removeFolderRow()
{
    // Only the current row goes; with none, nothing happens.
    const int row = m_folders->currentRow();
    if (row >= 0 && row < m_folders->rowCount())
        m_folders->removeRow(row);
}

void frmUser::cascade(QTreeWidgetItem* item, int column)
{
    // The guard keeps the itemChanged signals raised by cascadeTick's own changes from starting
    // another cascade. Only column 0 is handled.
    if (m_cascading || column != 0)
        return;
    m_cascading = true;
    GridCells::cascadeTick(item);
    m_cascading = false;
}
