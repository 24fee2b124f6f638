#pragma once

#include <QString>

// Sign-in keeps only the ASCII letters and digits of what is typed, so a password holding anything else could
// never be matched again. Every place that sets a password checks it here first.

// The longest password the password dialog lets the user type back.
constexpr int PasswordMaxLength = 25;

// True when the password is 1 to PasswordMaxLength characters, each an ASCII letter or digit.
bool PasswordIsAcceptable(const QString& password);

// The refusal shown when a password is not acceptable.
QString PasswordRefusalText();
