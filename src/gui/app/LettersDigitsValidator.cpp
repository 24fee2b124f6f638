#include "gui/app/LettersDigitsValidator.h"

#include "data/TextRoutines.h"

#include <QApplication>

QValidator::State LettersDigitsValidator::validate(QString& input, int& pos) const
{
    const QString kept = KeepLettersDigits(input);
    if (kept == input)
        return Acceptable;
    // The cursor stays behind the last character kept of those before it.
    pos = KeepLettersDigits(input.left(pos)).size();
    input = kept;
    QApplication::beep();
    return Acceptable;
}
