/*
 * One modal dialog edits a personal (kind 1) or public folder. Its state lives in two hidden
 * labels: SaveID holds the edited folder's id ("0" for a new one) and Label10 holds the chosen
 * parent's id (empty when there is none). prepareNew or prepareEdit fills the fields and both
 * labels. save reads them back, calls savePersonal or savePublic, and emits saved() before closing
 * or offering another new folder. The parent is picked from a folder tree that is loaded in the
 * constructor and reloaded on every "..".
 */
#include "gui/folders/FolderEditor.h"

#include "app/Session.h"
#include "data/FolderTrees.h"
#include "folders/FolderEditing.h"
#include "gui/app/OkCancelRow.h"
#include "gui/app/OutcomePrompt.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"
#include "gui/folders/TreeNodeItems.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString publicRootText()
{
    // Two backslashes followed by the translated public folder name; it is shown as the path of
    // parent id 0.
    return QStringLiteral("\\\\") + QCoreApplication::translate("FolderEditor", "公共文件夹");
}

} // namespace

FolderEditor::FolderEditor(int kind, QWidget* parent) : QDialog(parent), m_kind(kind)
{
    setModal(true);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Text1"));
    m_parent = new QLineEdit(this);
    m_parent->setObjectName(QStringLiteral("Text8"));
    m_parent->setReadOnly(true);
    m_choose = new QPushButton(QStringLiteral(".."), this);
    m_choose->setObjectName(QStringLiteral("Command3"));
    // Keeps ".." from becoming the default button when it has focus, so Enter does not toggle the
    // tree.
    m_choose->setAutoDefault(false);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->hide();
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("Text2"));
    m_description->setFixedHeight(twipsToPixels(900));
    m_sort = new QLineEdit(QStringLiteral("0"), this);
    m_sort->setObjectName(QStringLiteral("Text7"));
    // eventFilter below screens the keys typed into the sort box.
    m_sort->installEventFilter(this);
    for (int i = 0; i < 4; ++i) {
        m_custom[i] = new QLineEdit(this);
        // Object names run from Text3 to Text6, because i + 3 is used.
        m_custom[i]->setObjectName(QStringLiteral("Text%1").arg(i + 3));
    }
    // Starts as "0", so the window saves a new folder until prepareEdit puts an id here.
    m_saveId = new QLabel(QStringLiteral("0"), this);
    m_saveId->setObjectName(QStringLiteral("SaveID"));
    m_saveId->hide();
    // Starts empty, so parentId() returns -1 until setParentFolder stores an id.
    m_parentId = new QLabel(this);
    m_parentId->setObjectName(QStringLiteral("Label10"));
    m_parentId->hide();
    const OkCancelRow buttons(this, false);
    connect(buttons.ok, &QPushButton::clicked, this, &FolderEditor::save);
    connect(m_choose, &QPushButton::clicked, this, &FolderEditor::toggleTree);
    connect(m_tree, &QTreeWidget::itemClicked, this, &FolderEditor::chooseParent);

    auto* parentRow = new QHBoxLayout;
    parentRow->addWidget(m_parent, 1);
    parentRow->addWidget(m_choose);
    auto* sortRow = new QHBoxLayout;
    sortRow->addWidget(m_sort);
    sortRow->addWidget(new QLabel(tr("数字越大越靠前,0-65536之间"), this), 1);
    auto* form = new QFormLayout;
    form->addRow(tr("文件夹名称"), m_name);
    form->addRow(kind == 1 ? tr("上级文件夹") : tr("上级文件区"), parentRow);
    form->addRow(QString(), m_tree);
    form->addRow(tr("描述"), m_description);
    form->addRow(tr("排序"), sortRow);
    for (int i = 0; i < 4; ++i)
        form->addRow(tr("自定义%1").arg(i + 1), m_custom[i]);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_saveId);
    layout->addWidget(m_parentId);
    layout->addLayout(buttons.layout);
    resize(twipsToPixels(6000), sizeHint().height());
    // Runs inside the constructor, so m_kind must already be set; the initializer list sets it.
    loadTree();
}

void FolderEditor::loadTree()
{
    Session& session = Session::instance();
    TreeNode root;
    FolderTrees::PublicLists lists;
    QString error;
    // On failure the error is shown and the tree keeps its previous items, which are none when
    // this runs from the constructor.
    if (!FolderTrees::LoadFolderTree(session.db(), m_kind, session.user, false, &root, &lists, &error)) {
        Prompt::error(this, error);
        return;
    }
    // Only a public load refreshes the session's PublicRootIds and PublicVisibleIds.
    if (m_kind == 2) {
        session.PublicRootIds = lists.rootIds;
        session.PublicVisibleIds = lists.visibleIds;
    }
    TreeNodeItems::fill(m_tree, root, TreeNodeItems::Images::Folders);
}

void FolderEditor::prepareNew(qint64 parentId)
{
    // Resets SaveID to "0" so that a reused window saves a new folder rather than the last one
    // edited.
    m_saveId->setText(QStringLiteral("0"));
    clearFields();
    setParentFolder(parentId);
}

bool FolderEditor::prepareEdit(qint64 id)
{
    Session& session = Session::instance();
    FolderEditing::Fields f;
    const Outcome outcome = FolderEditing(session.db(), session.user).load(m_kind, id, &f);
    if (!outcome.ok()) {
        // The editor is not on the screen yet: the box belongs to the window the command came from.
        OutcomePrompt::show(isVisible() ? static_cast<QWidget*>(this) : parentWidget(), outcome);
        return false;
    }
    m_saveId->setText(QString::number(id));
    m_name->setText(f.mc);
    m_description->setPlainText(f.ms);
    m_sort->setText(f.sort);
    const QString custom[] = {f.c1, f.c2, f.c3, f.c4};
    for (int i = 0; i < 4; ++i)
        m_custom[i]->setText(custom[i]);
    setParentFolder(f.upId);
    return true;
}

qint64 FolderEditor::saveId() const
{
    // Text that is not a number converts to 0 and is then treated as a new folder.
    return m_saveId->text().toLongLong();
}

qint64 FolderEditor::parentId() const
{
    bool ok = false;
    const qint64 id = m_parentId->text().toLongLong(&ok);
    // -1 means no parent: Label10 is empty or not a number. 0 is the top of the public folders.
    return ok ? id : -1;
}

QString FolderEditor::parentText() const
{
    return m_parent->text();
}

void FolderEditor::setParentFolder(qint64 id)
{
    // A personal parent of 0 or below clears both the path and the id, so save sends -1 as the
    // parent.
    if (m_kind == 1 && id <= 0) {
        // A personal folder always has a parent; without one the save says so.
        m_parentId->clear();
        m_parent->clear();
        return;
    }
    m_parentId->setText(QString::number(id));
    // Id 0 reaches this line only for public folders and shows the public root text. Any other id
    // shows the folder's path as given by FolderTrees::FolderPath.
    m_parent->setText(id == 0 ? publicRootText() : FolderTrees::FolderPath(Session::instance().db(), id, m_kind));
}

void FolderEditor::clearFields()
{
    m_name->clear();
    m_description->clear();
    // The sort goes back to "0", its value in a fresh window.
    m_sort->setText(QStringLiteral("0"));
    for (QLineEdit* c : m_custom)
        c->clear();
}

void FolderEditor::toggleTree()
{
    // The tree is reloaded on every click, even when the click hides it, so it reflects folders
    // saved meanwhile.
    loadTree();
    showTree(m_tree->isHidden());
}

void FolderEditor::showTree(bool shown)
{
    // The tree shows a dozen rows; the dialog grows by it and shrinks back when it hides.
    m_tree->setMinimumHeight(shown ? m_tree->fontMetrics().height() * 15 : 0);
    m_tree->setVisible(shown);
    // The layout is activated first so that sizeHint() already counts the tree's new minimum
    // height before the resize.
    layout()->activate();
    resize(width(), sizeHint().height());
}

void FolderEditor::chooseParent(QTreeWidgetItem* item)
{
    const QString key = TreeNodeItems::key(item);
    // The "Root" node stands for parent 0. The personal editor ignores it and the tree stays open.
    if (key == QLatin1String("Root")) {
        // The top of the public folders; a personal folder cannot go there.
        if (m_kind != 2)
            return;
        setParentFolder(0);
    } else {
        const qint64 id = FolderTrees::NodeKeyId(key);
        // Special nodes give no positive id; they are ignored and the tree stays open for another
        // click.
        if (id <= 0)
            return;
        setParentFolder(id);
    }
    showTree(false);
}

void FolderEditor::save()
{
    FolderEditing::Fields f;
    f.mc = m_name->text();
    f.ms = m_description->toPlainText();
    f.sort = m_sort->text();
    f.c1 = m_custom[0]->text();
    f.c2 = m_custom[1]->text();
    f.c3 = m_custom[2]->text();
    f.c4 = m_custom[3]->text();
    // -1 when no parent is set; FolderEditing decides how to answer that.
    f.upId = parentId();
    Session& session = Session::instance();
    FolderEditing editing(session.db(), session.user);
    const qint64 id = saveId();
    Outcome outcome;
    if (m_kind == 1) {
        outcome = editing.savePersonal(id, f);
    } else {
        QString zxfwqx;
        // savePublic returns a new zxfwqx, which is copied into the session user only when the
        // save succeeded.
        outcome = editing.savePublic(id, f, &zxfwqx);
        if (outcome.ok())
            session.user.zxfwqx = zxfwqx;
    }
    if (!outcome.ok()) {
        OutcomePrompt::show(this, outcome);
        // If an edited folder names itself as parent, focus moves to ".." after the message so the
        // parent can be chosen again.
        if (id != 0 && f.upId == id)
            m_choose->setFocus();
        return;
    }
    // Emitted before the window closes or asks again, so the opener reloads while this window may
    // stay open.
    Q_EMIT saved();
    // An edit shows the outcome and closes. A new folder shows no outcome and instead asks whether
    // to add another.
    if (id != 0) {
        OutcomePrompt::show(this, outcome);
        accept();
        return;
    }
    // Any answer other than Yes closes the window with accept().
    if (Prompt::ask(this, FolderEditing::addAnotherQuestion()) != Prompt::Answer::Yes) {
        accept();
        return;
    }
    // The next new folder goes to the same parent.
    clearFields();
    m_name->setFocus();
}

bool FolderEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_sort && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // A digit is exactly one character from ASCII '0' to '9'.
        const bool digit = text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
        // Only a typed character other than a digit is refused: editing keys (Delete, Backspace, arrows) and
        // shortcuts (Ctrl+A, Ctrl+C, Ctrl+V) work as in any box, whose text the save checks.
        const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typed && !digit) {
            // Returning true swallows the key, so the refused character never reaches the box.
            QApplication::beep();
            return true;
        }
    }
    // Every other event, including events of other watched objects, goes to QDialog's handling.
    return QDialog::eventFilter(watched, event);
}
