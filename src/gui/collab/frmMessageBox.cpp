/*
 * Shows a paged list of the user's messages, loaded through MessageCentre for the current page,
 * search text and view (all or unread). The toolbar actions, page buttons and search reload the
 * grid through GetLogList(), which reads m_page, m_strSearch1 and m_view and stores back the page
 * and page count the load returns. Actions that mark messages viewed or delete them emit
 * messagesRead() with the affected ids.
 */
#include "gui/collab/frmMessageBox.h"

#include "app/Session.h"
#include "collab/MessageBack.h"
#include "collab/MessageCentre.h"
#include "data/TextRoutines.h"
#include "gui/app/CutTextTips.h"
#include "gui/app/GridCells.h"
#include "gui/app/NamedButton.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"
#include "gui/app/Workspace.h"
#include "gui/collab/frmShowMessage.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// MessageId is a hidden column whose id deleteSelected() reads; IdText shows the same id, and
// openRow() reads that one.
enum Column { MessageId, IdText, Type, Summary, Received, Viewed, ColumnCount };

} // namespace

frmMessageBox::frmMessageBox(QWidget* parent, MessageCentre::View view) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("frmMessageBox"));
    setWindowTitle(tr("消息盒子"));

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Adds a plain toolbar action whose object name is the given key and whose trigger runs the
    // given slot.
    auto addKey = [this](const char* key, const QString& caption, void (frmMessageBox::*slot)()) {
        QAction* a = m_toolbar->addAction(caption);
        a->setObjectName(QLatin1String(key));
        connect(a, &QAction::triggered, this, slot);
    };
    // The group makes the all and unread actions exclusive, so checking one unchecks the other.
    auto* views = new QActionGroup(this);
    m_allView = m_toolbar->addAction(tr("全部消息"));
    m_allView->setObjectName(QStringLiteral("all"));
    m_unreadView = m_toolbar->addAction(tr("未读消息"));
    m_unreadView->setObjectName(QStringLiteral("unread"));
    for (QAction* a : {m_allView, m_unreadView}) {
        a->setCheckable(true);
        views->addAction(a);
    }
    (m_view == MessageCentre::View::Unread ? m_unreadView : m_allView)->setChecked(true);
    connect(m_allView, &QAction::triggered, this, [this] { showView(MessageCentre::View::All); });
    connect(m_unreadView, &QAction::triggered, this, [this] { showView(MessageCentre::View::Unread); });
    m_toolbar->addSeparator();
    addKey("readAll", tr("全部标为已读"), &frmMessageBox::markAllRead);
    addKey("clear", tr("清空"), &frmMessageBox::clearAll);
    addKey("del", tr("删除"), &frmMessageBox::deleteSelected);
    QAction* exit = m_toolbar->addAction(tr("退出"));
    exit->setObjectName(QStringLiteral("exit"));
    // Exit only emits closeRequested(); closing the window is left to the receiver.
    connect(exit, &QAction::triggered, this, &frmMessageBox::closeRequested);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("Text1"));
    auto* find = namedButton(this, tr("查找"), "cmdSearch");
    connect(find, &QPushButton::clicked, this, &frmMessageBox::search);
    connect(m_search, &QLineEdit::returnPressed, this, &frmMessageBox::search);

    m_grid = new QTableWidget(0, ColumnCount, this);
    m_grid->setObjectName(QStringLiteral("VS1"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("0"), tr("ID"), tr("消息类型"), tr("消息摘要"), tr("接收时间"), tr("查看时间")});
    m_grid->setColumnHidden(MessageId, true);
    // Widths are in twips (1440 per inch) and converted to pixels. Index 0 belongs to the hidden
    // id column, which the loop skips by starting at IdText.
    const int widths[] = {0, 800, 1000, 6000, 2000, 2000};
    for (int c = IdText; c < ColumnCount; ++c)
        m_grid->setColumnWidth(c, twipsToPixels(widths[c]));
    // The times show whole; a summary too long for its column shows whole in its tooltip.
    for (int c : {4, 5})
        m_grid->setColumnWidth(c, qMax(m_grid->columnWidth(c), GridCells::dateTimeWidth(m_grid)));
    CutTextTips::install(m_grid);
    m_grid->horizontalHeader()->setFixedHeight(twipsToPixels(280));
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(twipsToPixels(280));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double-click opens the row's message, whatever the column.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openRow(row); });

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    auto* first = namedButton(this, tr("首页"), "cmdFirst");
    auto* previous = namedButton(this, tr("上一页"), "cmdPrevious");
    auto* next = namedButton(this, tr("下一页"), "cmdNext");
    auto* last = namedButton(this, tr("尾页"), "cmdLast");
    auto* jumpTo = namedButton(this, tr("跳转"), "cmdJump");
    connect(first, &QPushButton::clicked, this, &frmMessageBox::firstPage);
    connect(previous, &QPushButton::clicked, this, &frmMessageBox::previousPage);
    connect(next, &QPushButton::clicked, this, &frmMessageBox::nextPage);
    connect(last, &QPushButton::clicked, this, &frmMessageBox::lastPage);
    connect(jumpTo, &QPushButton::clicked, this, &frmMessageBox::jump);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(m_toolbar);
    searchRow->addStretch(1);
    searchRow->addWidget(m_search);
    searchRow->addWidget(find);
    auto* pager = new QHBoxLayout;
    pager->addWidget(m_status, 1);
    for (QPushButton* b : {first, previous, next, last, jumpTo})
        pager->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(m_grid, 1);
    layout->addLayout(pager);

    // The first page loads while the window is built, so the grid is filled before it is first
    // shown.
    GetLogList();
}

QString frmMessageBox::statusText() const
{
    return m_status->text();
}

void frmMessageBox::setWorkStatus(const QString& text)
{
    Workspace::showWorkStatus(text);
}

void frmMessageBox::GetLogList()
{
    // Rows are cleared first, so a failed load leaves an empty grid rather than stale rows.
    m_grid->setRowCount(0);
    // A page of 0 is raised to 1 before loading. Such a page can be left behind by an empty
    // result, or by lastPage() when the page count is 0.
    if (m_page <= 0)
        m_page = 1;
    Session& session = Session::instance();
    MessageCentre::Page page;
    QString error;
    setWorkStatus(MessageCentre::loadingStatus());
    // A fresh MessageCentre is used for each load. On failure the finished status is restored
    // before the error box, and m_page and m_pageCount keep their old values.
    if (!MessageCentre(session.db(), session.user.usercode).load(m_page, m_strSearch1, &page, &error, m_view)) {
        setWorkStatus(MessageCentre::finishedStatus());
        Prompt::error(this, error);
        return;
    }
    // An empty result shows page 0 of 0; the next load starts again from page 1.
    m_page = page.page;
    m_pageCount = page.pageCount;
    m_grid->setRowCount(int(page.rows.size()));
    for (int row = 0; row < page.rows.size(); ++row) {
        const MessageCentre::Row& r = page.rows.at(row);
        // The id fills both the hidden and the shown id column; the other four cells come from the
        // row's own formatting.
        const QStringList cells{QString::number(r.id),   QString::number(r.id), r.typeText(), r.summary,
                                DateTimeText(r.addTime), r.viewTimeText()};
        for (int column = 0; column < ColumnCount; ++column)
            m_grid->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    m_status->setText(page.statusText());
    setWorkStatus(MessageCentre::finishedStatus());
}

void frmMessageBox::search()
{
    // The search text is trimmed, and an empty box clears the search. The current page is kept,
    // not reset to 1.
    m_strSearch1 = m_search->text().trimmed();
    GetLogList();
}

void frmMessageBox::showView(MessageCentre::View view)
{
    m_view = view;
    (view == MessageCentre::View::Unread ? m_unreadView : m_allView)->setChecked(true);
    // A new view starts at page 1, because the old page number may not exist in it.
    m_page = 1;
    GetLogList();
}

void frmMessageBox::markAllRead()
{
    Session& session = Session::instance();
    QList<qint64> ids;
    QString error;
    // The current search goes along, and ids comes back holding the messages that were marked.
    if (!MessageCentre(session.db(), session.user.usercode).markAllRead(m_strSearch1, &ids, &error)) {
        Prompt::error(this, error);
        return;
    }
    // Emitted before the reload, so listeners get the ids even if the reload fails.
    if (!ids.isEmpty())
        Q_EMIT messagesRead(ids);
    GetLogList();
    // Set after GetLogList(), which would otherwise overwrite this text with the finished status.
    setWorkStatus(MessageCentre::markedReadText(int(ids.size())));
}

void frmMessageBox::firstPage()
{
    m_page = 1;
    GetLogList();
}

void frmMessageBox::previousPage()
{
    if (m_page <= 1)
        return;
    --m_page;
    GetLogList();
}

void frmMessageBox::nextPage()
{
    ++m_page;
    GetLogList();
}

void frmMessageBox::lastPage()
{
    // With no results m_pageCount is 0, and GetLogList() turns that into page 1.
    m_page = m_pageCount;
    GetLogList();
}

void frmMessageBox::jump()
{
    QString answer;
    // Cancelling the prompt, or giving an answer jumpPage() rejects, returns without a reload.
    if (!Prompt::input(this, MessageCentre::jumpQuestion(), &answer))
        return;
    if (!MessageCentre::jumpPage(answer, &m_page))
        return;
    GetLogList();
}

void frmMessageBox::deleteSelected()
{
    // An empty grid has nothing to delete and asks no question.
    if (m_grid->rowCount() == 0)
        return;
    QList<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        rows << index.row();
    // Falls back to the current row when nothing is selected, and to the first row when there is
    // no current row either, so the question always concerns at least one message.
    if (rows.isEmpty() && m_grid->currentRow() >= 0)
        rows << m_grid->currentRow();
    if (rows.isEmpty())
        rows << 0;
    // Sorted, so the ids go out in grid order.
    std::sort(rows.begin(), rows.end());
    QStringList ids;
    QList<qint64> numbers;
    for (int row : rows) {
        // Ids are read from the hidden column, as text for the comma-joined list and as numbers
        // for messagesRead(). For example, rows 0 and 2 holding 17 and 42 give "17,42" and {17,
        // 42}.
        ids << m_grid->item(row, MessageId)->text();
        numbers << ids.last().toLongLong();
    }
    // Any answer but Yes cancels before the database is touched.
    if (Prompt::ask(this, MessageCentre::deleteQuestion(), Prompt::Buttons::YesNo, Prompt::Answer::No) !=
        Prompt::Answer::Yes)
        return;
    Session& session = Session::instance();
    QString error;
    if (!MessageCentre(session.db(), session.user.usercode).deleteMessages(ids.join(QLatin1Char(',')), &error))
        Prompt::error(this, error);
    else
        Q_EMIT messagesRead(numbers);
    // The list reloads whether or not the delete worked, so the grid shows what the database
    // holds.
    GetLogList();
}

void frmMessageBox::clearAll()
{
    // Clears what the list shows: with a search, only the viewed messages it found, and the question says how many.
    Session& session = Session::instance();
    MessageCentre centre(session.db(), session.user.usercode);
    QString error;
    qint64 count = 0;
    // The count is fetched only when there is a search, and a negative count means the query
    // failed. Without a search the count stays 0 for the question.
    if (!m_strSearch1.isEmpty() && (count = centre.clearCount(m_strSearch1, &error)) < 0) {
        Prompt::error(this, error);
        return;
    }
    if (Prompt::ask(this, MessageCentre::clearQuestion(m_strSearch1, count), Prompt::Buttons::YesNo,
                    Prompt::Answer::No) != Prompt::Answer::Yes)
        return;
    if (!centre.clear(m_strSearch1, &error))
        Prompt::error(this, error);
    // The list reloads even after a failed clear.
    GetLogList();
}

void frmMessageBox::openRow(int row)
{
    // Reads the shown id column; a row with no item does nothing.
    const QTableWidgetItem* item = m_grid->item(row, IdText);
    if (!item)
        return;
    Session& session = Session::instance();
    MessageRow message;
    // A message that cannot be read opens nothing and shows no error.
    if (!MessageBack::readMessage(session.db(), session.user.usercode, item->text().toLongLong(), &message))
        return;
    if (!message.isView) {
        // A message whose popup was closed unread is viewed once it is opened here.
        QString error;
        if (!MessageCentre(session.db(), session.user.usercode).markViewed(message.id, &error)) {
            Prompt::error(this, error);
            return;
        }
        // Emitted only after the viewed mark is stored. The reload then shows the row's view time.
        Q_EMIT messagesRead({message.id});
        GetLogList();
    }
    // Whether a detail window opens here depends only on the message's type, through
    // detailForCentre(), not through MsgBack.
    const MessageBack::Detail detail = MessageBack::detailForCentre(message.type);
    if (detail == MessageBack::Detail::None)
        return;
    // The detail window is parented to this widget's top-level window; the flag is true only for
    // Detail::Link.
    frmShowMessage::showMessage(message, detail == MessageBack::Detail::Link, window());
}
