#pragma once

#include <QString>

// Paths inside the working directories built from names that come from the database or another client.
namespace WorkingPath {
// Joins directory and a single file name. Refuses, with a reason, a name that could leave the directory or
// point elsewhere: empty, "." or "..", a path separator, a control character, or an existing symbolic link.
// A name longer than a file name may be (255 bytes) is refused too.
bool join(const QString& directory, const QString& name, QString* path, QString* error = nullptr);
} // namespace WorkingPath
