#include "AdminTransaction.h"

#include "Db.h"

namespace AdminTransaction {

Outcome finish(Db& db, const Outcome& outcome)
{
    if (!db.inTransaction())
        return outcome;
    if (outcome.ok()) {
        if (!db.commit())
            return Outcome::failed(db.lastError());
        return outcome;
    }
    const QString error = db.lastError();
    db.rollback();
    if (outcome.kind == Outcome::Kind::Failed && outcome.message.isEmpty())
        return Outcome::failed(error);
    return outcome;
}

} // namespace AdminTransaction
