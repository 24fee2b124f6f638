#pragma once

#include <QString>

// Opens a file or folder in the desktop's default application through xdg-open, and tells whether that worked.
// xdg-open only reports a failure by its exit status ("no method available" is status 3), and without a desktop
// environment it runs the application itself until the application ends: a status within settleMs decides, and
// an xdg-open still running then has started the application.
class DesktopOpen
{
public:
    // False with a reason in Chinese when nothing could open the path. While it waits, events other than user
    // input keep being handled.
    static bool open(const QString& path, QString* error, int settleMs = 2500);
};
