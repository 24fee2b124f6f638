#pragma once

#include <QString>

class QTextStream;

// `pelmora --sign-in-check ACCOUNT`: a sign-in without anyone at the screen, for installation tests and
// monitoring. The password is the first line of standard input (never an argument: arguments are visible to every
// user of the machine). The sign-in window signs in as if the account and password had been typed; the check ends
// with 0 once the main window is up (then runs the usual exit sequence), or with 1 and the message that refused
// the sign-in. Every message box is written to standard error instead of shown; questions are answered "No"
// (so a failed connection is not retried). What the profile remembers (account, secret store) is left as it is.
namespace SignInCheck {

int run(const QString& account, QTextStream& input);

} // namespace SignInCheck
