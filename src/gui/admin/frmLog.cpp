/*
 * Shows the operation log one page at a time through a LogBook, which holds the search text and
 * does the reading, deleting and clearing. Every command sets m_page or the search and then calls
 * GetLogList. GetLogList rebuilds the grid from the book and writes the pager text. When a
 * work-status callback is given, it receives the loading and finished texts around each load.
 */
#include "gui/admin/frmLog.h"

#include "app/Session.h"
#include "data/Db.h"
#include "data/TextRoutines.h"
#include "gui/app/CutTextTips.h"
#include "gui/app/GridCells.h"
#include "gui/app/OutcomePrompt.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

frmLog::frmLog(QWidget* parent, WorkStatus workStatus)
    : QWidget(parent), m_workStatus(std::move(workStatus)),
      m_book(Session::instance().db(), Session::instance().user.usercode)
{
    setObjectName(QStringLiteral("frmLog"));
    setWindowTitle(tr("日志管理"));
    auto* layout = new QVBoxLayout(this);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("Toolbar1"));
    // Adds a toolbar action with the given object name and text, wired to one of this window's
    // slots.
    auto addCommand = [&](const QString& key, const QString& text, void (frmLog::*slot)()) {
        QAction* a = toolbar->addAction(text);
        a->setObjectName(key);
        connect(a, &QAction::triggered, this, slot);
    };
    addCommand(QStringLiteral("clear"), tr("清空"), &frmLog::clearAll);
    addCommand(QStringLiteral("del"), tr("删除"), &frmLog::deleteSelected);
    QAction* exit = toolbar->addAction(tr("退出"));
    exit->setObjectName(QStringLiteral("exit"));
    connect(exit, &QAction::triggered, this, &frmLog::closeRequested);
    layout->addWidget(toolbar);

    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("Text1"));
    auto* find = new QPushButton(tr("查找"), this);
    find->setObjectName(QStringLiteral("Command1"));
    connect(find, &QPushButton::clicked, this, &frmLog::search);
    connect(m_search, &QLineEdit::returnPressed, this, &frmLog::search);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(find);
    layout->addLayout(searchRow);

    m_grid = new QTableWidget(0, 5, this);
    m_grid->setObjectName(QStringLiteral("VS1"));
    m_grid->setHorizontalHeaderLabels({QString(), tr("ID"), tr("操作内容"), tr("操作者"), tr("操作时间")});
    // Column 0 holds the id that deleteSelected reads, and column 1 shows the same id.
    m_grid->setColumnHidden(0, true);
    const int widths[] = {0, 1000, 6000, 2000, 3000};
    for (int c = 1; c < 5; ++c)
        m_grid->setColumnWidth(c, twipsToPixels(widths[c]));
    // The time shows whole; a line too long for its column shows whole in its tooltip.
    m_grid->setColumnWidth(4, qMax(m_grid->columnWidth(4), GridCells::dateTimeWidth(m_grid)));
    CutTextTips::install(m_grid);
    m_grid->verticalHeader()->setDefaultSectionSize(twipsToPixels(280));
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Contiguous selection lets one run of rows be deleted at once.
    m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    layout->addWidget(m_grid, 1);

    auto* pager = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    pager->addWidget(m_status, 1);
    const QList<QPair<QString, void (frmLog::*)()>> buttons{{tr("首页"), &frmLog::firstPage},
                                                            {tr("上一页"), &frmLog::previousPage},
                                                            {tr("下一页"), &frmLog::nextPage},
                                                            {tr("尾页"), &frmLog::lastPage},
                                                            {tr("跳转"), &frmLog::jump}};
    // Object names, in the same order as the buttons list.
    const char* names[] = {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast", "cmdJump"};
    int i = 0;
    for (const auto& [text, slot] : buttons) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(names[i++]));
        connect(b, &QPushButton::clicked, this, slot);
        pager->addWidget(b);
    }
    layout->addLayout(pager);
    // The window opens on page 1.
    GetLogList();
}

void frmLog::setWorkStatus(const QString& text)
{
    // Without a callback the status texts go nowhere.
    if (m_workStatus)
        m_workStatus(text);
}

void frmLog::GetLogList()
{
    // The grid empties first, so a failed load shows no rows, and the finished status is still
    // written before the error.
    m_grid->setRowCount(0);
    QString error;
    if (!m_book.load(m_page, &error)) {
        setWorkStatus(LogBook::finishedStatus());
        Prompt::error(this, error);
        return;
    }
    // m_page follows the page the book reports after loading, never below 1. Any change the book
    // makes to the requested page is kept for the next command.
    m_page = qMax(1, m_book.page());
    // The loading status is written only when lines came back. The finished status follows in
    // either case.
    if (!m_book.lines().isEmpty())
        setWorkStatus(LogBook::loadingStatus());
    for (const LogBook::Line& line : m_book.lines()) {
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        // The id goes both into hidden column 0 and into the shown ID column.
        const QStringList cells{QString::number(line.id), QString::number(line.id), line.content, line.user,
                                DateTimeText(line.time)};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(row, c, new QTableWidgetItem(cells.at(c)));
    }
    m_status->setText(m_book.statusText());
    setWorkStatus(LogBook::finishedStatus());
}

void frmLog::search()
{
    // A new search keeps the current page number, and the book reports which page it actually
    // loaded.
    m_book.setSearch(m_search->text());
    GetLogList();
}

void frmLog::firstPage()
{
    m_page = 1;
    GetLogList();
}

void frmLog::previousPage()
{
    if (m_page <= 1)
        return;
    --m_page;
    GetLogList();
}

void frmLog::nextPage()
{
    // There is no upper bound check here; GetLogList takes the book's page back.
    ++m_page;
    GetLogList();
}

void frmLog::lastPage()
{
    // pageCount comes from the last load, so it reflects the search in effect at that time.
    m_page = m_book.pageCount();
    GetLogList();
}

void frmLog::jump()
{
    QString answer;
    if (!Prompt::input(this, tr("请输入您要跳转到的页数"), &answer))
        return;
    // jumpTarget gives 0 for an answer it does not accept, and then nothing changes.
    const int target = LogBook::jumpTarget(answer);
    if (target == 0)
        return;
    m_page = target;
    GetLogList();
}

void frmLog::deleteSelected()
{
    if (m_grid->rowCount() == 0)
        return;
    // The range starts from the current row, and the first selected range widens it. For example,
    // current row 4 with a selection of rows 2 to 6 gives rows 2 to 6. With no current row (-1),
    // the selection alone decides.
    int from = m_grid->currentRow(), to = from;
    const QList<QTableWidgetSelectionRange> ranges = m_grid->selectedRanges();
    if (!ranges.isEmpty()) {
        from = qMin(from < 0 ? ranges.first().topRow() : from, ranges.first().topRow());
        to = qMax(to, ranges.first().bottomRow());
    }
    // With no current row and no selection, there is nothing to delete.
    if (from < 0)
        return;
    QList<qint64> ids;
    // Ids are collected from hidden column 0 before the question is asked.
    for (int row = from; row <= to; ++row)
        ids << m_grid->item(row, 0)->text().toLongLong();
    if (Prompt::ask(this, LogBook::deleteQuestion(), Prompt::Buttons::YesNo, Prompt::Answer::No) != Prompt::Answer::Yes)
        return;
    const Outcome o = m_book.deleteLines(IdList(ids));
    // Only a failure is reported; on success the reload shows the result.
    if (!o.ok())
        OutcomePrompt::show(this, o);
    // Once Yes was given, the page reloads in every case.
    GetLogList();
}

void frmLog::clearAll()
{
    // Any answer but Yes leaves the log untouched.
    if (Prompt::ask(this, LogBook::clearQuestion(), Prompt::Buttons::YesNo, Prompt::Answer::No) != Prompt::Answer::Yes)
        return;
    const Outcome o = m_book.clear();
    if (!o.ok())
        OutcomePrompt::show(this, o);
    GetLogList();
}
