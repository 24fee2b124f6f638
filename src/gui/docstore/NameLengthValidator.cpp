/*
 * Validator that takes an edit only when the supplied fits function approves the whole resulting
 * text, and refuses it outright otherwise.
 */
#include "gui/docstore/NameLengthValidator.h"

NameLengthValidator::NameLengthValidator(Fits fits, QObject* parent) : QValidator(parent), m_fits(std::move(fits)) {}

QValidator::State NameLengthValidator::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    return m_fits(input) ? Acceptable : Invalid;
}
