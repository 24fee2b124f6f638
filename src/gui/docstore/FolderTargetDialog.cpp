/*
 * Base window for choosing a target folder for a set of documents; subclasses supply write(). The
 * constructor builds the folder row, the drop-down personal tree, the read-only names box and the
 * OK and Cancel buttons. The chosen folder lives only as text: chooseFolder puts its id into the
 * hidden Text10 and its path into Text7, and folderId() parses the id back when OK is pressed.
 * confirm() hands that id to write() and shows the outcome. On success it announces the document
 * change and accepts; otherwise the window stays open for another choice.
 */
#include "gui/docstore/FolderTargetDialog.h"

#include "app/Session.h"
#include "data/FolderTrees.h"
#include "data/Outcome.h"
#include "gui/app/DocumentChanges.h"
#include "gui/app/OutcomePrompt.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"
#include "gui/folders/TreeNodeItems.h"
#include "gui/folders/frmClassSelected.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

FolderTargetDialog::FolderTargetDialog(QWidget* parent, const char* objectName, const QString& caption,
                                       const QString& targetLabel, const QString& folderLabel,
                                       const QString& namesLabel)
    : QDialog(parent)
{
    setObjectName(QLatin1String(objectName));
    setWindowTitle(caption);
    setModal(true);

    m_text7 = new QLineEdit(this);
    m_text7->setObjectName(QStringLiteral("Text7"));
    m_text7->setReadOnly(true);
    m_text10 = new QLineEdit(this);
    m_text10->setObjectName(QStringLiteral("Text10"));
    m_text10->hide();
    auto* select = new QPushButton(tr("选择"), this);
    select->setObjectName(QStringLiteral("cmdSelect"));
    // With auto-default off, none of the buttons becomes the dialog's default when it takes focus,
    // so Enter does not press it on its own.
    select->setAutoDefault(false);
    connect(select, &QPushButton::clicked, this, &FolderTargetDialog::toggleTree);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumHeight(twipsToPixels(2400));
    m_tree->hide();
    connect(m_tree, &QTreeWidget::itemClicked, this, &FolderTargetDialog::chooseFolder);

    m_text1 = new QPlainTextEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setReadOnly(true);

    m_ok = new QPushButton(tr("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setAutoDefault(false);
    auto* cancel = new QPushButton(tr("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &FolderTargetDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* target = new QGridLayout;
    target->addWidget(new QLabel(targetLabel, this), 0, 0, 1, 3);
    target->addWidget(new QLabel(folderLabel, this), 1, 0);
    target->addWidget(m_text7, 1, 1);
    target->addWidget(select, 1, 2);
    // The tree sits in row 2 under the path box and the select button, spanning both their
    // columns. Showing it therefore pushes the names box down rather than covering it.
    target->addWidget(m_tree, 2, 1, 1, 2);
    target->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(target);
    layout->addWidget(new QLabel(namesLabel, this));
    layout->addWidget(m_text1, 1);
    layout->addLayout(buttons);
    resize(twipsToPixels(6600), twipsToPixels(5400));
}

void FolderTargetDialog::setNames(const QString& names)
{
    m_names = names;
    // The stored names keep the caller's line breaks, and names() returns them unchanged. Only the
    // displayed copy turns CR LF into LF, e.g. "a\r\nb" shows as two lines a and b.
    m_text1->setPlainText(QString(names).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

qint64 FolderTargetDialog::folderId() const
{
    // toLongLong gives 0 for empty or unparsable text, which is what makes the id 0 before any
    // choice.
    return m_text10->text().toLongLong();
}

void FolderTargetDialog::toggleTree()
{
    frmClassSelected::togglePersonalTree(this, m_tree);
}

void FolderTargetDialog::chooseFolder(QTreeWidgetItem* item)
{
    QString path;
    // When personalTreeChoice yields 0, neither box changes, so a click on a node that is not a
    // folder keeps the earlier target.
    if (const qint64 folder = frmClassSelected::personalTreeChoice(m_tree, item, &path)) {
        m_text10->setText(QString::number(folder));
        m_text7->setText(path);
    }
}

void FolderTargetDialog::mousePressEvent(QMouseEvent* event)
{
    // A press on the dialog's own area closes the drop-down tree before the normal mouse handling.
    m_tree->hide();
    QDialog::mousePressEvent(event);
}

void FolderTargetDialog::confirm()
{
    // The tree is hidden first so it is not left open, whether the dialog closes or stays with the
    // outcome shown.
    m_tree->hide();
    // The id may be 0 when nothing was chosen; write() receives it as it is, and its outcome
    // decides what the user is told.
    const Outcome outcome = write(folderId());
    OutcomePrompt::show(this, outcome);
    if (outcome.ok()) {
        // The change is announced only after a successful write, and before accept() ends the
        // modal window.
        DocumentChanges::announce();
        accept();
    }
}
