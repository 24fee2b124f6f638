#pragma once

#include "collab/MessageCentre.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QTableWidget;
class QToolBar;

// The message centre "消息盒子", a tab of the main window: the signed-in user's messages, 40 a page, newest first,
// all of them ("全部消息", key all) or those not viewed yet ("未读消息", key unread). Toolbar1: the two views,
// "全部标为已读" (readAll), "清空" (clear), "删除" (del), "退出" (exit). Text1 with cmdSearch "查找" (Enter does the
// same); grid VS1 (0 message id, hidden; "ID"; "消息类型"; "消息摘要"; "接收时间"; "查看时间"); a double click opens
// the row in a detail window. Pager cmdFirst "首页", cmdPrevious "上一页", cmdNext "下一页", cmdLast "尾页", cmdJump
// "跳转" and the status label lblStatus. The page and the search live as long as the window.
class frmMessageBox : public QWidget
{
    Q_OBJECT

public:
    explicit frmMessageBox(QWidget* parent = nullptr, MessageCentre::View view = MessageCentre::View::All);

    MessageCentre::View view() const { return m_view; }
    int currentPage() const { return m_page; }
    int pageCount() const { return m_pageCount; }
    QString statusText() const;

public Q_SLOTS:
    // GetLogList: reloads the current page with the current search.
    void GetLogList();
    void search();
    // Shows the view from its first page, keeping the search.
    void showView(MessageCentre::View view);
    // Marks viewed every message not viewed yet that the list holds (the view and the search, all pages).
    void markAllRead();
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void jump();
    void deleteSelected();
    void clearAll();
    void openRow(int row);

Q_SIGNALS:
    void closeRequested();
    // Messages read or deleted here: a desk still holding their popups drops them.
    void messagesRead(const QList<qint64>& ids);

private:
    void setWorkStatus(const QString& text);

    QToolBar* m_toolbar;
    QLineEdit* m_search;
    QTableWidget* m_grid;
    QLabel* m_status;
    QAction* m_allView;
    QAction* m_unreadView;
    MessageCentre::View m_view;
    int m_page = 1;
    int m_pageCount = 0;
    QString m_strSearch1; // the text of the last search; empty lists every viewed message
};
