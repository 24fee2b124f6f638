#pragma once

#include <QValidator>

#include <functional>

// Keeps a name box within what the command behind it will accept: an edit (typed or pasted) that would make
// the name too long for the store is not taken. The rule is the core's.
class NameLengthValidator : public QValidator
{
    Q_OBJECT

public:
    using Fits = std::function<bool(const QString&)>;

    NameLengthValidator(Fits fits, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

private:
    Fits m_fits;
};
