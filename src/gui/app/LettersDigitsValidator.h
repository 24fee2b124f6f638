#pragma once

#include <QValidator>

// Keeps a password box to the characters sign-in compares: ASCII letters and digits. Whatever else arrives without
// a key press that KeyFilter sees (pasted, dropped, set by a middle click) is taken out with a beep, so that a box
// never holds a password its owner could not sign in with.
class LettersDigitsValidator : public QValidator
{
    Q_OBJECT

public:
    explicit LettersDigitsValidator(QObject* parent = nullptr) : QValidator(parent) {}

    State validate(QString& input, int& pos) const override;
};
