/*
 * Turns an Outcome into at most one box through Prompt, choosing the box from the outcome's kind
 * and its icon.
 */
#include "gui/app/OutcomePrompt.h"

#include "gui/app/Prompt.h"

namespace OutcomePrompt {

void show(QWidget* parent, const Outcome& outcome)
{
    if (outcome.kind == Outcome::Kind::Silent || outcome.message.isEmpty())
        return;
    // Every kind other than Done and Silent reaches here. Its icon only picks between a plain box
    // and an error box, so an Information or Question icon on a refusal still gives an error box.
    if (outcome.kind != Outcome::Kind::Done) {
        // A few refusals are told in a plain box ("记录不存在。" of a department gone meanwhile).
        if (outcome.icon == Outcome::Icon::Plain)
            Prompt::plain(parent, outcome.message);
        else
            Prompt::error(parent, outcome.message);
        return;
    }
    switch (outcome.icon) {
    case Outcome::Icon::Information:
        Prompt::information(parent, outcome.message);
        break;
    case Outcome::Icon::Plain:
        Prompt::plain(parent, outcome.message);
        break;
    // A done outcome with the question icon gets an OK-only box titled with the system's name.
    case Outcome::Icon::Question:
        Prompt::questionInfo(parent, outcome.message, Prompt::appTitle());
        break;
    case Outcome::Icon::Error:
        Prompt::error(parent, outcome.message);
        break;
    }
}

} // namespace OutcomePrompt
