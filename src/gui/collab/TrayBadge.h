#pragma once

#include <QIcon>

// The tray icon with the number of waiting messages drawn on it, as a red badge at its lower right corner.
namespace TrayBadge {
// base itself when count is 0 or less; counts above 99 read "99+".
QIcon withCount(const QIcon& base, int count);
} // namespace TrayBadge
