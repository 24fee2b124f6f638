/*
 * A read-only dialog that lists who can reach a folder, or a document in it, and with which
 * rights. The constructor builds a nine-column grid and a close button. load asks FolderMembers
 * for the access lines, sets the caption and fills one row per line. sourceText gives the text of
 * each row's source column.
 */
#include "gui/folders/frmAccess.h"

#include "app/Session.h"
#include "data/FolderTrees.h"
#include "data/RightsStrings.h"
#include "gui/app/CutTextTips.h"
#include "gui/app/OutcomePrompt.h"
#include "gui/app/Twips.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Columns 0 to 2 hold account, department and source, so the six rights start at column 3. For
// example, the third right (browse, i = 2) lands in column 5.
constexpr int kFirstRight = 3;
}

frmAccess::frmAccess(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAccess"));
    // Three text columns plus the six right columns make nine.
    m_grid = new QTableWidget(0, kFirstRight + 6, this);
    m_grid->setObjectName(QStringLiteral("VS1"));
    QStringList headers{tr("帐号(姓名)"), tr("所在部门"), tr("来源")};
    // The six right captions follow the three text headers in the same order as the ticks array in
    // load.
    headers << RightsStrings::FolderRightCaptions().mid(1); // the six rights, without the root flag
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setStretchLastSection(false);
    CutTextTips::install(m_grid);
    auto* close = new QPushButton(tr("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("Command1"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(twipsToPixels(11000), twipsToPixels(6000));
}

// Each source value has its own text, and an inherited line names the path it comes from. A value
// outside the three cases gives an empty text.
QString frmAccess::sourceText(const FolderMembers::Access& line)
{
    switch (line.source) {
    case FolderMembers::Access::Source::Own:
        return tr("直接授予");
    case FolderMembers::Access::Source::Inherited:
        return tr("继承自 %1").arg(line.fromPath);
    case FolderMembers::Access::Source::Shared:
        return line.writable ? tr("共享（可写）") : tr("共享（只读）");
    }
    return QString();
}

bool frmAccess::load(qint64 folderId, qint64 fileId, const QString& documentName)
{
    Session& session = Session::instance();
    QList<FolderMembers::Access> lines;
    // When the query fails, the grid and caption keep what they showed before and false is
    // returned.
    const Outcome o = FolderMembers(session.db(), session.user).access(folderId, fileId, &lines);
    if (!o.ok()) {
        OutcomePrompt::show(this, o);
        return false;
    }
    const QString folder = FolderTrees::FolderPath(session.db(), folderId, 2);
    // When a document name is given, it follows the folder path after a backslash.
    setWindowTitle(documentName.isEmpty() ? tr("访问权限 - %1").arg(folder)
                                          : tr("访问权限 - %1\\%2").arg(folder, documentName));
    // The grid is emptied first, so loading again replaces the rows instead of adding to them.
    m_grid->setRowCount(0);
    for (const FolderMembers::Access& line : std::as_const(lines)) {
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        m_grid->setItem(row, 0, new QTableWidgetItem(line.display));
        m_grid->setItem(row, 1, new QTableWidgetItem(line.department));
        m_grid->setItem(row, 2, new QTableWidgetItem(sourceText(line)));
        // A shared row keeps its right cells without items, so they stay blank rather than showing
        // unticked marks.
        if (line.source == FolderMembers::Access::Source::Shared)
            continue; // a share grants the document alone, not the folder's rights
        const bool ticks[] = {line.rights.read,    line.rights.write,  line.rights.browse,
                              line.rights.inherit, line.rights.manage, line.rights.unlock};
        for (int i = 0; i < 6; ++i) {
            auto* cell = new QTableWidgetItem(ticks[i] ? QStringLiteral("√") : QString());
            cell->setTextAlignment(Qt::AlignCenter);
            m_grid->setItem(row, kFirstRight + i, cell);
        }
    }
    // Columns are sized only after all rows are in, so each one fits its widest text.
    m_grid->resizeColumnsToContents();
    return true;
}
