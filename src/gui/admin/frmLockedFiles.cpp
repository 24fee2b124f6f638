/*
 * Lists the documents that LockedDocuments reports as locked and releases one lock at a time. load
 * clears the grid and fills it afresh. Each row carries the document id and the holder's account
 * in hidden columns, and release reads them back to name the lock. After any release attempt the
 * list is read again, whatever the outcome.
 */
#include "gui/admin/frmLockedFiles.h"

#include "admin/LockedDocuments.h"
#include "app/Session.h"
#include "data/TextRoutines.h"
#include "gui/app/OutcomePrompt.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"

#include <QAction>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Columns: 0 document id and 1 holder's account (hidden), then what the manager reads.
enum Column { FileId, Holder, Name, HolderText, Since, Folder, ColumnCount };

} // namespace

frmLockedFiles::frmLockedFiles(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLockedFiles"));
    setWindowTitle(tr("锁定文档管理"));
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("Toolbar1"));
    QAction* release = toolbar->addAction(tr("解除锁定"));
    release->setObjectName(QStringLiteral("release"));
    connect(release, &QAction::triggered, this, &frmLockedFiles::release);
    QAction* refresh = toolbar->addAction(tr("刷新"));
    refresh->setObjectName(QStringLiteral("refresh"));
    connect(refresh, &QAction::triggered, this, &frmLockedFiles::load);
    QAction* exit = toolbar->addAction(tr("退出"));
    exit->setObjectName(QStringLiteral("exit"));
    connect(exit, &QAction::triggered, this, &QDialog::close);

    m_grid = new QTableWidget(0, ColumnCount, this);
    m_grid->setObjectName(QStringLiteral("VS1"));
    m_grid->setHorizontalHeaderLabels(
        {QString(), QString(), tr("文档名称"), tr("锁定人"), tr("锁定时间"), tr("所在目录")});
    m_grid->setColumnHidden(FileId, true);
    m_grid->setColumnHidden(Holder, true);
    // Widths are in twips, indexed by column. The two hidden columns get none, since the loop
    // starts at Name.
    const int widths[] = {0, 0, 3600, 1800, 2400, 3600};
    for (int c = Name; c < ColumnCount; ++c)
        m_grid->setColumnWidth(c, twipsToPixels(widths[c]));
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setDefaultSectionSize(twipsToPixels(280));
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addWidget(m_grid, 1);
    resize(twipsToPixels(12000), twipsToPixels(6000));
}

bool frmLockedFiles::load()
{
    // The grid is cleared first, so a refused or failed read leaves it empty rather than showing
    // stale rows.
    m_grid->setRowCount(0);
    Session& session = Session::instance();
    QList<LockedDocuments::Row> rows;
    const Outcome o = LockedDocuments(session.db(), session.user).list(&rows);
    if (!o.ok()) {
        OutcomePrompt::show(this, o);
        return false;
    }
    for (const LockedDocuments::Row& r : rows) {
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        // The holder shows as "name(account)", or as the bare account when there is no name. For
        // example, name "A" with account "a1" shows as "A(a1)".
        const QString holder =
            r.holderName.isEmpty() ? r.holder : r.holderName + QStringLiteral("(") + r.holder + QStringLiteral(")");
        // Cells follow the Column order, with the hidden ones first.
        const QStringList cells{QString::number(r.fileId), r.holder, r.name, holder, DateTimeText(r.since), r.folder};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(row, c, new QTableWidgetItem(cells.at(c)));
    }
    return true;
}

void frmLockedFiles::release()
{
    const int row = m_grid->currentRow();
    // With no current row there is nothing to release.
    if (row < 0 || row >= m_grid->rowCount())
        return;
    // Only an explicit Yes goes on, and No is the default answer.
    if (Prompt::ask(this, LockedDocuments::releaseQuestion(), Prompt::Buttons::YesNo, Prompt::Answer::No) !=
        Prompt::Answer::Yes)
        return;
    Session& session = Session::instance();
    const Outcome o = LockedDocuments(session.db(), session.user)
                          .release(m_grid->item(row, FileId)->text().toLongLong(), m_grid->item(row, Holder)->text());
    OutcomePrompt::show(this, o);
    // The list is read again whatever the outcome, so it shows the locks as they now stand.
    load();
}
