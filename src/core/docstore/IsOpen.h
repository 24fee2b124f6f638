#pragma once

#include <QString>

// True when another program holds the file. Linux has no sharing modes, so "holds" means one of: it keeps a
// lock on the file (fcntl record lock, open-file-description lock or flock), or the file cannot be opened for
// reading and writing because access is denied or it is being executed. A missing file is not held. Any other
// failure gives false and, in *error, "Error   #   N   was   generated   by   SOURCE\rDESCRIPTION".
//
// Probing closes a descriptor of the file, which drops any fcntl lock this process itself holds on it: do not
// call it on files this process locks.
bool IsOpen(const QString& path, QString* error = nullptr);
