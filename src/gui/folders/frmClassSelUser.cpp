/*
 * Member-selection dialog. The constructor loads the department and member tree with a check box
 * on every node, and ticking a node cascades through GridCells::cascadeTick. The hidden label is
 * the state shared with the opener: it holds the comma-separated ids already chosen, set through
 * setChosenIds and read back through chosenIds. choose walks the ticked users in display order. It
 * appends each new id to that label and, in the two known modes with a target grid set, appends
 * one row per user to that grid. The opener must set mode and target before the dialog runs.
 */
#include "gui/folders/frmClassSelUser.h"

#include "app/Session.h"
#include "data/FolderTrees.h"
#include "folders/ChosenMember.h"
#include "gui/app/GridCells.h"
#include "gui/app/OkCancelRow.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"
#include "gui/folders/TreeNodeItems.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

frmClassSelUser::frmClassSelUser(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmClassSelUser"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TVW"));
    m_tree->setHeaderHidden(true);
    m_chosen = new QLabel(this);
    m_chosen->setObjectName(QStringLiteral("Label1"));
    // The label is never shown; it only carries the id list between the opener and choose.
    m_chosen->hide();
    const OkCancelRow buttons(this, false);
    connect(buttons.ok, &QPushButton::clicked, this, &frmClassSelUser::choose);
    connect(m_tree, &QTreeWidget::itemChanged, this, &frmClassSelUser::cascade);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(m_chosen);
    layout->addLayout(buttons.layout);
    resize(twipsToPixels(4800), twipsToPixels(6600));

    QString error;
    // A failed load still leaves a usable dialog, with an empty tree, after the error box.
    if (!loadTree(&error))
        Prompt::error(this, error);
}

bool frmClassSelUser::loadTree(QString* error)
{
    TreeNode root;
    if (!FolderTrees::LoadMemberTree(Session::instance().db(), &root, error))
        return false;
    TreeNodeItems::fill(m_tree, root, TreeNodeItems::Images::Members, true);
    return true;
}

void frmClassSelUser::setChosenIds(const QString& ids)
{
    m_chosen->setText(ids);
}

QString frmClassSelUser::chosenIds() const
{
    return m_chosen->text();
}

void frmClassSelUser::cascade(QTreeWidgetItem* item, int column)
{
    // Any itemChanged raised while cascadeTick is changing other items returns at once, so only
    // the user's own tick cascades. Changes in columns other than 0 are ignored.
    if (m_cascading || column != 0)
        return;
    m_cascading = true;
    GridCells::cascadeTick(item);
    m_cascading = false;
}

void frmClassSelUser::choose()
{
    const bool share = m_mode == QLatin1String("ModyGX");
    const bool members = m_mode == QLatin1String("ModyXZQ");
    // Whole ids only: ",12" does not hold user 1.
    QSet<qint64> chosen;
    // For example, ",3,5" gives {3, 5}; SkipEmptyParts drops the empty piece before the first
    // comma. A part that is not a number becomes 0, which matches no user.
    for (const QString& part : m_chosen->text().split(QLatin1Char(','), Qt::SkipEmptyParts))
        chosen.insert(part.trimmed().toLongLong());
    const qint64 self = Session::instance().user.id;

    for (QTreeWidgetItem* item : TreeNodeItems::itemsInOrder(m_tree)) {
        if (item->checkState(0) != Qt::Checked)
            continue;
        const qint64 id = FolderTrees::MemberKeyUserId(TreeNodeItems::key(item));
        // An id of 0 or less means the key names no user, such as a department node. The set also
        // stops a user who was already listed, or met earlier in this pass, from being added
        // twice.
        if (id <= 0 || chosen.contains(id))
            continue;
        chosen.insert(id);
        // The id joins the label even when no row follows (no target, another mode, the signed-in
        // user when sharing, or a failed load), so the opener still sees it as chosen.
        m_chosen->setText(m_chosen->text() + QLatin1Char(',') + QString::number(id));
        // Sharing with oneself means nothing.
        if (share && id == self)
            continue;
        ChosenMember member;
        // Without a target grid, in an unknown mode, or when the member cannot be loaded, only the
        // label changes.
        if (!m_target || !(share || members) || !ChosenMember::load(Session::instance().db(), id, &member))
            continue;
        // A share row needs 5 columns and a member row 10. The grid is only ever widened here,
        // never narrowed.
        const int columns = share ? 5 : 10;
        if (m_target->columnCount() < columns)
            m_target->setColumnCount(columns);
        const int row = m_target->rowCount();
        m_target->insertRow(row);
        m_target->setRowHeight(row, twipsToPixels(280));
        m_target->setItem(row, 0, GridCells::textCell(QString::number(member.id)));
        m_target->setItem(row, 1, GridCells::textCell(member.departmentPath));
        m_target->setItem(row, 2, GridCells::textCell(member.display));
        if (share) {
            m_target->setItem(row, 3, GridCells::checkCell(true));
            m_target->setItem(row, 4, GridCells::checkCell(false));
        } else {
            for (int c = 3; c < 10; ++c)
                m_target->setItem(row, c, GridCells::checkCell(false));
        }
    }
    // The dialog closes even when nothing new was ticked.
    accept();
}
