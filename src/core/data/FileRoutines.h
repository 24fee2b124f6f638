#pragma once

#include <QString>

// Deletes every file of a directory that matches a wildcard pattern ("*.*" or "*" for all). Read-only files
// are left. Returns false when a matching file could not be deleted; a pattern matching nothing is fine.
bool DeleteFiles(const QString& directory, const QString& pattern = QStringLiteral("*"));
// Copies the source file over the destination byte for byte, streaming; false with a reason on failure.
bool CopyFileBytes(const QString& source, const QString& destination, QString* error = nullptr);
// A file name read from the database or a page, made safe to use inside one directory: path separators and
// control characters (DEL included) become "_", and the names "." and ".." cannot leave it.
QString SafeFileName(const QString& name);
// Size of a file in bytes; 0 when it does not exist.
qint64 GetFileVolume(const QString& path);
