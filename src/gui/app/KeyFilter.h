#pragma once

#include <QObject>

// Lets through only ASCII letters, digits and Backspace (and keys that type nothing, such as arrows or Tab);
// any other typed character is discarded with a beep. Enter is reported through enterPressed, then discarded with a
// beep. Pasted text passes unseen: boxes that must never hold other characters add LettersDigitsValidator.
class KeyFilter : public QObject
{
    Q_OBJECT

public:
    explicit KeyFilter(QObject* parent = nullptr) : QObject(parent) {}

Q_SIGNALS:
    void enterPressed(QObject* watched);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
