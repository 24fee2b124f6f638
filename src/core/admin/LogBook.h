#pragma once

#include "data/Outcome.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>

class Db;
class IdList;

// The operation log T_Log as the log window pages through it: 40 lines a page, newest first, optionally only
// the lines whose user or content contain a text (matched literally). Deleting and clearing check the acting
// account's log right (function right 3) afresh each time: a window opened before the right was taken away
// changes nothing.
class LogBook
{
public:
    static constexpr int kPageSize = 40;

    struct Line
    {
        qint64 id = 0;
        QString content;
        QString user;
        QDateTime time;
    };

    static constexpr int kLogRight = 3;

    LogBook(Db& db, const QString& account) : m_db(db), m_account(account) {}

    // Sets the search text (trimmed; empty shows every line). The page stays.
    void setSearch(const QString& text) { m_search = text.trimmed(); }
    QString search() const { return m_search; }

    // Loads the page; a page of 0 or less becomes 1, one beyond the end the last page (0 for an empty log).
    bool load(int page, QString* error = nullptr);
    int page() const { return m_page; }
    int pageCount() const { return m_pageCount; }
    qint64 recordCount() const { return m_recordCount; }
    const QList<Line>& lines() const { return m_lines; }
    // "当前第" + page + "/" + pages + "页，共有" + count + "条记录。"
    QString statusText() const;

    // The work status of a load: "正在加载,请稍候..." while the rows are added, then "完成".
    static QString loadingStatus() { return QCoreApplication::translate("LogBook", "正在加载,请稍候..."); }
    static QString finishedStatus() { return QCoreApplication::translate("LogBook", "完成"); }

    static QString deleteQuestion() { return QCoreApplication::translate("LogBook", "确定删除选中的日志吗？"); }
    static QString clearQuestion() { return QCoreApplication::translate("LogBook", "确定清空日志吗？"); }
    // Deletes the listed lines (and nothing when the list is empty). Neither writes a log line of its own.
    Outcome deleteLines(const IdList& ids);
    // Deletes every line, whatever the search shows.
    Outcome clear();

    // The page a "跳转" answer asks for, or 0 when the answer is no whole number (the page then stays).
    static int jumpTarget(const QString& answer);

private:
    Db& m_db;
    QString m_account;
    QString m_search;
    int m_page = 0;
    int m_pageCount = 0;
    qint64 m_recordCount = 0;
    QList<Line> m_lines;
};
