#pragma once

#include "admin/LogBook.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QTableWidget;

// The operation log: 40 lines a page, newest first, a literal search over user and content, deleting the
// selected lines and clearing the whole log. Page and search live as long as the window.
class frmLog : public QWidget
{
    Q_OBJECT

public:
    // Where each load writes its work status ("正在加载,请稍候..." then "完成"): the owner's status bar. Handed
    // over with the window, since the first page loads while it is being built.
    using WorkStatus = std::function<void(const QString&)>;

    explicit frmLog(QWidget* parent = nullptr, WorkStatus workStatus = {});

    // Loads the current page (GetLogList).
    void GetLogList();
    int page() const { return m_page; }

    void search();
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void jump();
    void deleteSelected();
    void clearAll();

Q_SIGNALS:
    // "退出": the window's owner closes it (as a tab, the tab goes with it).
    void closeRequested();

private:
    void setWorkStatus(const QString& text);

    WorkStatus m_workStatus;
    LogBook m_book;
    int m_page = 1;
    QTableWidget* m_grid = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_status = nullptr;
};
