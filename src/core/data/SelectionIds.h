#pragma once

#include "data/Db.h"
#include "data/Outcome.h"

// The ids a list or grid selection hands to a command. False with the outcome the command returns: failed for a
// text that is not all integers, silent for an empty selection.
bool ParseSelectionIds(const QString& text, IdList* ids, Outcome* stop);
