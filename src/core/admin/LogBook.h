#pragma once

#include "Outcome.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>

class Db;
class IdList;

// The operation log T_Log as the log window pages through it: 40 lines a page, newest first, optionally only
// the lines whose user or content contain a text (matched literally).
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

    explicit LogBook(Db& db) : m_db(db) {}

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

    static QString deleteQuestion() { return QCoreApplication::translate("LogBook", "确定删除选中的日志吗？"); }
    static QString clearQuestion() { return QCoreApplication::translate("LogBook", "确定清空日志吗？"); }
    // Deletes the listed lines (and nothing when the list is empty).
    Outcome deleteLines(const IdList& ids);
    // Deletes every line, whatever the search shows.
    Outcome clear();

    // The page a "跳转" answer asks for, or 0 when the answer is no whole number (the page then stays).
    static int jumpTarget(const QString& answer);

private:
    Db& m_db;
    QString m_search;
    int m_page = 0;
    int m_pageCount = 0;
    qint64 m_recordCount = 0;
    QList<Line> m_lines;
};
