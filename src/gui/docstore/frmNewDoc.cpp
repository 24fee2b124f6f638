/*
 * Creates a new document from a blank, private or public template and opens it in a document
 * window. The tab bar chooses which template library fills the icon list. The list is first filled
 * when the window is shown, and each later tab change refills it. Save builds a target from the
 * combo box (one of three fixed libraries, or a folder added through addTarget), checks the
 * account for the public and blank libraries, creates the document with DocumentFromTemplate and
 * passes it to frmDocument::showDocument. The context menu of a selected template renames or
 * deletes it, then reloads the current tab.
 */
#include "gui/docstore/frmNewDoc.h"

#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "data/FolderTrees.h"
#include "data/Rights.h"
#include "data/TreeNode.h"
#include "docstore/DocumentFromTemplate.h"
#include "docstore/TemplateLibrary.h"
#include "gui/app/DocumentChanges.h"
#include "gui/app/FileTypeIcons.h"
#include "gui/app/NamedButton.h"
#include "gui/app/OutcomePrompt.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"
#include "gui/app/Workspace.h"
#include "gui/docstore/NameKeyFilter.h"
#include "gui/docstore/NameLengthValidator.h"
#include "gui/docstore/frmDocument.h"
#include "gui/docstore/frmNewName.h"
#include "gui/folders/frmClassSelected.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// Item data role that holds the template id; selectedTemplate reads it back.
constexpr int IdRole = Qt::UserRole;

} // namespace

frmNewDoc::frmNewDoc(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmNewDoc"));
    setWindowTitle(tr("新建文档"));
    setAttribute(Qt::WA_DeleteOnClose);

    // The tab order matches the tabs array in fill: 0 blank, 1 private, 2 public.
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabStrip1"));
    m_tabs->addTab(tr("创建空白文档"));
    m_tabs->addTab(tr("从我的私人模板中创建"));
    m_tabs->addTab(tr("从公共模板中创建"));
    m_tabs->setExpanding(false);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("VS1"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(32, 32));
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setWordWrap(true);
    m_list->setGridSize(QSize(twipsToPixels(1400), twipsToPixels(1100)));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* nameLabel = new QLabel(tr("文档名称"), this);
    nameLabel->setObjectName(QStringLiteral("Label1"));
    m_name = new QLineEdit(tr("无标题"), this);
    m_name->setObjectName(QStringLiteral("Text2"));
    m_name->setMaxLength(180);
    // 180 characters may still make a working file name the store refuses (3 bytes a Chinese character).
    m_name->setValidator(new NameLengthValidator(&DocumentFromTemplate::nameFitsEveryType, m_name));
    m_name->installEventFilter(new NameKeyFilter(NameKeyFilter::documentNameCharacters(), false, m_name));
    auto* targetLabel = new QLabel(tr("存储目录"), this);
    targetLabel->setObjectName(QStringLiteral("Label2"));
    m_target = new QComboBox(this);
    m_target->setObjectName(QStringLiteral("Combo1"));
    // All three libraries carry folder id 0, so save tells them apart by index, not by data.
    for (const QString& library : {tr("存储至我的私人模板库"), tr("存储至公共模板库"), tr("存储至空白模板库")})
        m_target->addItem(library, qint64(0));
    // With nothing selected, save gets index -1 and sets neither library nor folderId from the
    // combo.
    m_target->setCurrentIndex(-1);
    m_choose = namedButton(this, QStringLiteral("..."), "cmdChoose");
    m_save = namedButton(this, tr("保存(&S)"), "cmdSave");
    m_cancel = namedButton(this, tr("取消(&C)"), "cmdCancel");

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("mnuTemplate"));
    QAction* rename = m_menu->addAction(tr("模板重命名"));
    rename->setObjectName(QStringLiteral("mnuRename"));
    QAction* remove = m_menu->addAction(tr("删除模板"));
    remove->setObjectName(QStringLiteral("mnuDelete"));

    // Adding the first tab already emits currentChanged; m_loaded keeps that from querying the
    // library before the first show.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        if (m_loaded)
            fill(tab);
    });
    // Double-clicking runs save, which creates from the selected item.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &frmNewDoc::save);
    connect(m_list, &QWidget::customContextMenuRequested, this, &frmNewDoc::showTemplateMenu);
    connect(rename, &QAction::triggered, this, &frmNewDoc::renameTemplate);
    connect(remove, &QAction::triggered, this, &frmNewDoc::deleteTemplate);
    connect(m_choose, &QPushButton::clicked, this, &frmNewDoc::chooseFolder);
    connect(m_save, &QPushButton::clicked, this, &frmNewDoc::save);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);

    auto* form = new QGridLayout;
    form->addWidget(nameLabel, 0, 0);
    form->addWidget(m_name, 0, 1, 1, 2);
    form->addWidget(targetLabel, 1, 0);
    form->addWidget(m_target, 1, 1);
    form->addWidget(m_choose, 1, 2);
    form->setColumnStretch(1, 1);
    auto* commands = new QHBoxLayout;
    commands->addStretch();
    commands->addWidget(m_save);
    commands->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_list, 1);
    layout->addLayout(form);
    layout->addLayout(commands);
    resize(twipsToPixels(7800), twipsToPixels(6000));
}

// Appends a chosen folder after the three libraries and selects it, so save takes its index > 2
// branch and reads the folder id.
void frmNewDoc::addTarget(const QString& pathText, qint64 folderId)
{
    m_target->addItem(pathText, folderId);
    m_target->setCurrentIndex(m_target->count() - 1);
}

void frmNewDoc::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again after a hide or restore; the list is filled only on the first one.
    if (m_loaded)
        return;
    m_loaded = true;
    // The window opens on the blank library.
    fill(-1);
}

void frmNewDoc::reload()
{
    fill(m_tabs->currentIndex());
}

void frmNewDoc::fill(int tab)
{
    // The tab number indexes this array. Any other number, such as the -1 from the first fill,
    // asks for Tab::Loading.
    static const TemplateLibrary::Tab tabs[] = {TemplateLibrary::Tab::Blank, TemplateLibrary::Tab::Private,
                                                TemplateLibrary::Tab::Public};
    Session& session = Session::instance();
    QList<TemplateLibrary::Item> items;
    QString error;
    // The list is cleared first, so a failed query leaves it empty and the status never reads
    // "完成".
    m_list->clear();
    if (!TemplateLibrary(session.db(), session.user)
             .list(tab >= 0 && tab < 3 ? tabs[tab] : TemplateLibrary::Tab::Loading, &items, &error)) {
        Prompt::error(this, error);
        return;
    }
    FileTypeIcons icons;
    for (const TemplateLibrary::Item& t : items) {
        auto* item = new QListWidgetItem(icons.icon(t.fileExtName), t.text(), m_list);
        item->setData(IdRole, t.id);
        item->setToolTip(t.text());
    }
    Workspace::showWorkStatus(tr("完成"));
}

qint64 frmNewDoc::selectedTemplate() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // The list allows a single selection only, so first() is the selected item; 0 means none.
    return selected.isEmpty() ? 0 : selected.first()->data(IdRole).toLongLong();
}

void frmNewDoc::chooseFolder()
{
    frmClassSelected::chooseInto(this, QStringLiteral("3"), m_target);
}

void frmNewDoc::save()
{
    // m_save is off while a creation runs, so a double-click arriving then does nothing.
    if (!m_save->isEnabled())
        return;
    Session& session = Session::instance();
    DocumentFromTemplate::Target target;
    const int index = m_target->currentIndex();
    // Indices 0 to 2 are the fixed libraries; higher indices are folders from addTarget.
    if (index >= 0 && index <= 2)
        target.library = index;
    else if (index > 2)
        target.folderId = m_target->currentData().toLongLong();
    target.text = m_target->currentText();
    // Only the public (1) and blank (2) libraries are checked, with function right 18 and 17
    // respectively; here only userMissing is read from the check.
    if (target.library == 1 || target.library == 2) {
        // As at every rights check of the menus: an account whose row is gone ends the client at once.
        bool userMissing = false;
        Rights::HasFunctionRight(session.db(), session.user.usercode, target.library == 1 ? 18 : 17, nullptr,
                                 &userMissing);
        if (userMissing) {
            close();
            Workspace::exitClient();
            return;
        }
    }

    // Off across the creation, so a repeated click cannot make a second document.
    m_save->setEnabled(false);
    DocumentFromTemplate creator(session.db(), session.user);
    // The creator asks frmDocument whether an open window already works on a file path.
    creator.setHeldCheck(&frmDocument::holdsPath);
    OpenedDocument opened;
    const Outcome outcome =
        creator.create(selectedTemplate(), m_name->text(), target, ProfileDirs::download(), &opened);
    if (!outcome.ok()) {
        OutcomePrompt::show(this, outcome);
        m_save->setEnabled(true);
        return;
    }
    // Other views hear of the new document before its window opens.
    DocumentChanges::announce();
    // fromTemplate true also turns off file command 4 in the new window.
    m_created = frmDocument::showDocument(opened, true);
    if (!m_created) {
        // The host said why; the new row stays and the user may try again.
        m_save->setEnabled(true);
        return;
    }
    // WA_DeleteOnClose makes this close delete the window.
    close();
}

void frmNewDoc::showTemplateMenu(const QPoint& position)
{
    QListWidgetItem* item = m_list->itemAt(position);
    // The menu appears only over a selected item; right-clicking an empty area or an unselected
    // item shows nothing.
    if (!item || !item->isSelected())
        return;
    m_menu->popup(m_list->viewport()->mapToGlobal(position));
}

void frmNewDoc::renameTemplate()
{
    const qint64 id = selectedTemplate();
    if (id <= 0)
        return;
    Session& session = Session::instance();
    // Renaming is checked with the library before the dialog opens; a refusal is shown and nothing
    // else happens.
    const Outcome allowed = TemplateLibrary(session.db(), session.user).checkRename(id);
    if (!allowed.ok()) {
        OutcomePrompt::show(this, allowed);
        return;
    }
    // The list is reloaded whether or not the dialog gave a new name.
    openRenameDialog(id, TemplateLibrary::proposedName(m_list->selectedItems().first()->text()));
    reload();
}

bool frmNewDoc::openRenameDialog(qint64 templateId, const QString& proposedName)
{
    frmNewName dialog(this);
    dialog.setTemplate(templateId, proposedName);
    dialog.exec();
    // An empty newName means the dialog produced no name.
    return !dialog.newName().isEmpty();
}

void frmNewDoc::deleteTemplate()
{
    const qint64 id = selectedTemplate();
    if (id <= 0)
        return;
    Session& session = Session::instance();
    TemplateLibrary library(session.db(), session.user);
    const Outcome allowed = library.checkDelete(id);
    if (!allowed.ok()) {
        OutcomePrompt::show(this, allowed);
        return;
    }
    // Confirmation is asked only after checkDelete has allowed the deletion.
    if (Prompt::ask(this, tr("确定删除选定的模板吗？")) != Prompt::Answer::Yes)
        return;
    const Outcome removed = library.remove(id);
    // The removal's outcome is passed to the prompt, and the current tab is reloaded in either
    // case.
    OutcomePrompt::show(this, removed);
    reload();
}
