#pragma once

#include <QList>
#include <QPair>
#include <QString>

// This test binary started again as the whole client, from its own entry to the end of the process, with a
// script that plays the user. The child inherits the parent's environment (its scratch profile included); the
// variables the parent adds tell it that it is the child and what to do.
namespace ClientChild {

struct Result
{
    bool finished = false; // within the wait
    bool crashed = false;
    int exitCode = -1;
    QString out;
    QString err;
    // "" when the child ended normally with status 0, else what went wrong (with its standard error).
    QString failure() const;
};

// In the parent: runs the child to its end (two minutes at the most).
Result run(const QList<QPair<QString, QString>>& variables);

// In the child: the client's entry with script started once the application exists.
int runClient(int argc, char* argv[], void (*script)());

} // namespace ClientChild
