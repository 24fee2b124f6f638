/*
 * Turns a selection's id text into an IdList, or sets the outcome a command returns to stop.
 */
#include "data/SelectionIds.h"

bool ParseSelectionIds(const QString& text, IdList* ids, Outcome* stop)
{
    if (!IdList::parse(text, ids)) {
        *stop = Outcome::failed(QStringLiteral("not a list of record ids: %1").arg(text));
        return false;
    }
    if (ids->isEmpty()) {
        *stop = Outcome::silent();
        return false;
    }
    return true;
}
