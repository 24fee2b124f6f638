/*
 * Edits one of the dictionary trees through DictionaryEditing, with the kind chosen at
 * construction. Clicking a tree node loads that entry into the form on the right and sets
 * m_saveId. "新增" and the root clear the form and set it to 0, so the same form both adds and
 * updates through save. After each successful change the tree is read again and the parent combo
 * is rebuilt. The combo always starts with "最顶层" (id 0), followed by the editor's choices.
 */
#include "gui/admin/frmDictionary.h"

#include "app/Session.h"
#include "data/FolderTrees.h"
#include "gui/app/OutcomePrompt.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"
#include "gui/folders/TreeNodeItems.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Builds a fresh editor on each call from the session's current database and user. Nothing about
// the editor is kept between calls.
DictionaryEditing editor(DictionaryEditing::Kind kind)
{
    Session& session = Session::instance();
    return DictionaryEditing(session.db(), session.user, kind);
}

} // namespace

frmDictionary::frmDictionary(DictionaryEditing::Kind kind, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_texts(DictionaryEditing::texts(kind))
{
    setObjectName(m_texts.windowName);
    setWindowTitle(m_texts.caption);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("Toolbar1"));
    // Each pair gives an action's object name and its slot. texts holds the visible captions in
    // the same order, so the two lists must stay aligned.
    const QList<QPair<const char*, void (frmDictionary::*)()>> commands{
        {"new", &frmDictionary::addNew}, {"save", &frmDictionary::save}, {"del", &frmDictionary::remove}};
    const QStringList texts{tr("新增"), tr("保存"), tr("删除")};
    for (int i = 0; i < commands.size(); ++i) {
        QAction* a = toolbar->addAction(texts.at(i));
        a->setObjectName(QLatin1String(commands.at(i).first));
        connect(a, &QAction::triggered, this, commands.at(i).second);
    }
    QAction* exit = toolbar->addAction(tr("退出"));
    exit->setObjectName(QStringLiteral("exit"));
    connect(exit, &QAction::triggered, this, &QDialog::close);

    auto* treeFrame = new QGroupBox(m_texts.rootText, this);
    treeFrame->setObjectName(QStringLiteral("Frame1"));
    m_tree = new QTreeWidget(treeFrame);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    connect(m_tree, &QTreeWidget::itemClicked, this, &frmDictionary::nodeClicked);
    auto* treeLayout = new QVBoxLayout(treeFrame);
    treeLayout->addWidget(m_tree);

    m_frame = new QGroupBox(m_texts.newCaption, this);
    m_frame->setObjectName(QStringLiteral("Frame3"));
    m_name = new QLineEdit(m_frame);
    m_name->setObjectName(QStringLiteral("Text1"));
    m_name->setMaxLength(25);
    m_parent = new QComboBox(m_frame);
    m_parent->setObjectName(QStringLiteral("Combo1"));
    m_memo = new QPlainTextEdit(m_frame);
    m_memo->setObjectName(QStringLiteral("Text3"));
    // The box is at most five lines high, measured in its own font.
    m_memo->setMaximumHeight(m_memo->fontMetrics().lineSpacing() * 5);
    // Text over 100 characters, whether typed or pasted, is cut back to the first 100.
    // setPlainText raises textChanged again, but the second pass finds 100 characters and stops.
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        if (m_memo->toPlainText().size() > 100)
            m_memo->setPlainText(m_memo->toPlainText().left(100));
    });
    m_sort = new QLineEdit(QStringLiteral("0"), m_frame);
    m_sort->setObjectName(QStringLiteral("Text2"));
    m_sort->setMaxLength(25);
    m_sort->setToolTip(tr("值越大越靠前"));
    auto* frameLayout = new QVBoxLayout(m_frame);
    auto* form = new QFormLayout;
    frameLayout->addLayout(form);
    frameLayout->addStretch(1);
    form->addRow(m_texts.nameLabel, m_name);
    form->addRow(m_texts.parentLabel, m_parent);
    form->addRow(tr("描述"), m_memo);
    form->addRow(tr("排序"), m_sort);
    // The sort row stays visible only for kinds whose editor reports hasSort.
    if (!editor(m_kind).hasSort())
        form->setRowVisible(m_sort, false);

    auto* body = new QHBoxLayout;
    body->addWidget(treeFrame, 2);
    body->addWidget(m_frame, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addLayout(body, 1);
    resize(twipsToPixels(9000), twipsToPixels(6600));

    // The tree loads first, then the parent list with "最顶层" chosen, so the dialog opens ready for
    // a new entry.
    reloadTree();
    fillParents(0);
}

void frmDictionary::reloadTree()
{
    TreeNode root;
    QString error;
    // On failure the old tree items stay in place and only the error is shown.
    if (!editor(m_kind).loadTree(&root, &error)) {
        Prompt::error(this, error);
        return;
    }
    TreeNodeItems::fill(m_tree, root, TreeNodeItems::Images::Folders);
}

void frmDictionary::fillParents(qint64 selected)
{
    QList<QPair<qint64, QString>> choices;
    QString error;
    if (!editor(m_kind).parentChoices(&choices, &error)) {
        Prompt::error(this, error);
        return;
    }
    m_parent->clear();
    m_parent->addItem(tr("最顶层"), qint64(0));
    for (const auto& [id, name] : choices)
        m_parent->addItem(name, id);
    // findData gives -1 when the id is not among the choices, and qMax turns that into index 0,
    // "最顶层".
    m_parent->setCurrentIndex(qMax(0, m_parent->findData(selected)));
}

void frmDictionary::clearForm()
{
    m_name->clear();
    m_memo->clear();
    m_frame->setTitle(m_texts.newCaption);
    // Zero makes the next save add a new entry. The parent choice and the sort box are left as
    // they were.
    m_saveId = 0;
}

void frmDictionary::addNew()
{
    clearForm();
}

void frmDictionary::nodeClicked(QTreeWidgetItem* item)
{
    const QString key = TreeNodeItems::key(item);
    // Items without a key are ignored.
    if (key.isEmpty())
        return;
    if (key == QLatin1String("Root")) {
        clearForm();
        m_sort->clear();
        return;
    }
    const qint64 id = FolderTrees::NodeKeyId(key);
    DictionaryEditing::Entry entry;
    const Outcome o = editor(m_kind).load(id, &entry);
    // A failed load shows the outcome and reads the tree again. The form and m_saveId keep what
    // they held.
    if (!o.ok()) {
        OutcomePrompt::show(this, o);
        reloadTree();
        return;
    }
    m_name->setText(entry.mc);
    m_memo->setPlainText(entry.memo);
    m_sort->setText(entry.px);
    m_frame->setTitle(m_texts.editCaption);
    // The parent list is rebuilt with the entry's own parent selected, and only then does m_saveId
    // change.
    fillParents(entry.upId);
    m_saveId = id;
}

void frmDictionary::save()
{
    DictionaryEditing::Entry entry;
    entry.mc = m_name->text();
    entry.memo = m_memo->toPlainText();
    // This is 0 when "最顶层" is chosen.
    entry.upId = m_parent->currentData().toLongLong();
    entry.px = m_sort->text();
    const Outcome o = editor(m_kind).save(m_saveId, entry);
    OutcomePrompt::show(this, o);
    if (!o.ok()) {
        // When an edited entry names itself as its parent, focus moves to the parent box so it can
        // be changed.
        if (m_saveId != 0 && entry.upId == m_saveId)
            m_parent->setFocus();
        return;
    }
    // The form keeps its contents: after "新增" a second save adds another entry.
    reloadTree();
    // The parent list is rebuilt to take in the saved entry, with the chosen parent still
    // selected.
    fillParents(entry.upId);
}

void frmDictionary::remove()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    const qint64 id = FolderTrees::NodeKeyId(TreeNodeItems::key(item));
    // A key that gives no positive id, as for the root, ends here.
    if (id <= 0)
        return;
    // Top-level dictionary entries are refused before anything is asked.
    if (m_kind != DictionaryEditing::Kind::FunctionRights && item->parent() && !item->parent()->parent()) {
        Prompt::error(this, tr("此参数不允许删除。"));
        return;
    }
    Prompt::Request question;
    question.kind = Prompt::Request::Kind::Question;
    question.title = Prompt::appTitle();
    question.text = m_texts.deleteQuestion;
    question.buttons = Prompt::Buttons::YesNo;
    question.defaultAnswer = Prompt::Answer::No;
    // Any answer but Yes cancels the delete.
    if (Prompt::show(this, question) != Prompt::Answer::Yes)
        return;
    const Outcome o = editor(m_kind).remove(id);
    OutcomePrompt::show(this, o);
    if (!o.ok())
        return;
    reloadTree();
    // The form no longer names an entry.
    clearForm();
    // clearForm leaves the parent combo untouched, so its current choice is carried into the
    // rebuilt list.
    fillParents(m_parent->currentData().toLongLong());
}
