/*
 * Joins clauses with " AND ", appending each clause's bound values in clause order; nothing()
 * yields a condition that matches no row.
 */
#include "data/ListCondition.h"

ListCondition ListCondition::nothing()
{
    return ListCondition(QStringLiteral("1=0"), {});
}

void ListCondition::add(const QString& clause, const QVariantList& values)
{
    m_text += m_text.isEmpty() ? clause : QStringLiteral(" AND ") + clause;
    m_values += values;
}
