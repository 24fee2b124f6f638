#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

class Db;

// One page of a query's rows, with the paging figures the paged windows show: page size, page count, record
// count and the page actually shown (a request beyond the last page shows the last one; an empty result shows
// page 0 of 0).
class PagedQuery
{
public:
    // from: everything after SELECT's column list up to the condition ("T_Log"); where: the condition with "?"
    // placeholders (may be empty); orderBy: the ORDER BY list, which must make the order unique ("ID DESC").
    PagedQuery(Db& db, const QString& columns, const QString& from, const QString& where, const QVariantList& values,
               const QString& orderBy, int pageSize);

    // Counts the rows and runs the query of the requested page (1 for the first); false with lastError() set.
    bool load(int requestedPage);

    int pageSize() const { return m_pageSize; }
    int pageCount() const { return m_pageCount; }
    qint64 recordCount() const { return m_recordCount; }
    int currentPage() const { return m_currentPage; }
    // The rows of the shown page, forward only.
    QSqlQuery& rows() { return m_rows; }
    QString lastError() const { return m_error; }

private:
    Db& m_db;
    QString m_columns, m_from, m_where, m_orderBy;
    QVariantList m_values;
    int m_pageSize;
    int m_pageCount = 0;
    qint64 m_recordCount = 0;
    int m_currentPage = 0;
    QSqlQuery m_rows;
    QString m_error;
};
