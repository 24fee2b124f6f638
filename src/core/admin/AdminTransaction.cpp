/*
 * Opens a write transaction, or the savepoint admin_step when the connection is already inside
 * one, and closes it in finish() according to the outcome. m_nested records which of the two was
 * opened, so finish() belongs to the same object after a successful begin().
 */
#include "admin/AdminTransaction.h"

#include "data/Db.h"

bool AdminTransaction::begin(const QString& lockTable)
{
    m_nested = m_db.inTransaction();
    if (m_nested ? !m_db.run(QStringLiteral("SAVEPOINT admin_step")) : !m_db.writeTransaction())
        return false;
    if (!lockTable.isEmpty() && m_db.kind() == DbKind::Postgres &&
        !m_db.run(QStringLiteral("LOCK TABLE ") + lockTable + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE"))) {
        const QString error = m_db.lastError();
        finish(Outcome::failed(error));
        return false;
    }
    return true;
}

Outcome AdminTransaction::finish(const Outcome& outcome)
{
    // Read before any commit or rollback runs, so a failed outcome without text reports the error
    // that caused it rather than one from the undo.
    const QString error = m_db.lastError();
    if (m_nested) {
        if (outcome.ok()) {
            if (!m_db.run(QStringLiteral("RELEASE SAVEPOINT admin_step")))
                return Outcome::failed(m_db.lastError());
            return outcome;
        }
        m_db.run(QStringLiteral("ROLLBACK TO SAVEPOINT admin_step"));
        m_db.run(QStringLiteral("RELEASE SAVEPOINT admin_step"));
    } else if (m_db.inTransaction()) {
        if (outcome.ok()) {
            if (!m_db.commit())
                return Outcome::failed(m_db.lastError());
            return outcome;
        }
        m_db.rollback();
    }
    if (outcome.kind == Outcome::Kind::Failed && outcome.message.isEmpty())
        return Outcome::failed(error);
    return outcome;
}
