#pragma once

#include "data/Outcome.h"

class QWidget;

// Shows what a core operation returned: a done message with its icon, a refusal or a failure in an error box
// (a refusal marked Plain in a plain box),
// nothing for a silent stop or a done without a message.
namespace OutcomePrompt {
void show(QWidget* parent, const Outcome& outcome);
} // namespace OutcomePrompt
