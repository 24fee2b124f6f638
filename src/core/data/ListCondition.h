#pragma once

#include <QString>
#include <QVariantList>

// The condition of a document query, without the word "where": a text with "?" placeholders and the values to
// bind to them, in order. It names the table's columns as T_FileInfo.<column>, so the query it goes into must
// read T_FileInfo under its own name (no alias).
class ListCondition
{
public:
    ListCondition() = default;
    ListCondition(const QString& text, const QVariantList& values) : m_text(text), m_values(values) {}

    // A condition that selects no row (a folder id that is not a number, a date range that cannot be read).
    static ListCondition nothing();

    const QString& text() const { return m_text; }
    const QVariantList& values() const { return m_values; }

    // Appends " AND " + clause; the clause's placeholders take the given values.
    void add(const QString& clause, const QVariantList& values = {});

    // Set by search clauses that look up and recheck every candidate (a phrase, a name): a list's count and page
    // then share one evaluation of the condition instead of each paying for it.
    void markCostly() { m_costly = true; }
    bool isCostly() const { return m_costly; }

private:
    QString m_text;
    QVariantList m_values;
    bool m_costly = false;
};
