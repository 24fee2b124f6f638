#pragma once

#include <QString>

// The Office files of tests/data/office, as users keep them (some protected by a password).
namespace OfficeFiles {
QString path(const QString& name);
// The password listed for the file in tests/data/office/PASSWORDS, or "".
QString passwordOf(const QString& name);
} // namespace OfficeFiles
