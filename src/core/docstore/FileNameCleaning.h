#pragma once

#include <QString>

// A typed document name made fit for a file name and the leading part of chunk names: the characters those
// cannot carry become their full-width counterparts, and CR LF pairs are removed. No trimming.
QString ChangeFileName(const QString& oldFileName);
