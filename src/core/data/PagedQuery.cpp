/*
 * Loads a page in two statements. A COUNT over the same FROM and condition fixes the paging
 * figures, then the page query adds ORDER BY and the dialect's limit-and-offset clause. Both
 * statements bind the same values.
 */
#include "data/PagedQuery.h"

#include "data/Db.h"

PagedQuery::PagedQuery(Db& db, const QString& columns, const QString& from, const QString& where,
                       const QVariantList& values, const QString& orderBy, int pageSize)
    : m_db(db), m_columns(columns), m_from(from), m_where(where), m_orderBy(orderBy), m_values(values),
      m_pageSize(qMax(1, pageSize))
{
}

bool PagedQuery::load(int requestedPage)
{
    // A blank or whitespace-only condition adds no WHERE, so every row of the FROM is counted and
    // paged.
    const QString condition = m_where.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + m_where;
    bool ok = false;
    const QVariant count = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + m_from + condition, m_values, &ok);
    if (!ok) {
        m_error = m_db.lastError();
        return false;
    }
    m_recordCount = count.toLongLong();
    // Rounds up: 21 rows at a page size of 10 give 3 pages, and 0 rows give 0 pages.
    m_pageCount = int((m_recordCount + m_pageSize - 1) / m_pageSize);
    // With 3 pages, a request for page 7 shows page 3 and a request for page 0 shows page 1; with
    // no rows the page is 0.
    m_currentPage = m_pageCount == 0 ? 0 : qBound(1, requestedPage, m_pageCount);
    // Page 3 at a page size of 10 skips 20 rows; the qint64 product cannot overflow int.
    const qint64 offset = m_currentPage <= 1 ? 0 : qint64(m_currentPage - 1) * m_pageSize;
    m_rows = m_db.exec(QStringLiteral("SELECT ") + m_columns + QStringLiteral(" FROM ") + m_from + condition +
                           QStringLiteral(" ORDER BY ") + m_orderBy + m_db.dialect().limitOffset(m_pageSize, offset),
                       m_values);
    if (!m_rows.isActive()) {
        m_error = m_db.lastError();
        return false;
    }
    m_error.clear();
    return true;
}
