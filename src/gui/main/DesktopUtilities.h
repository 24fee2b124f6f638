#pragma once

#include "app/VendorPages.h"

#include <QString>
#include <functional>

class QWidget;

// The small desktop helpers of the tools and help menus: the notepad file, the calculator and the vendor's
// pages.
namespace DesktopUtilities {

// Creates jsb.txt in the profile directory once and opens it in the desktop's text editor; a file that cannot
// be created or opened is reported. The path, or empty on failure.
QString openNotepad(QWidget* parent);
// Starts the desktop's calculator, found by its desktop entry (category Calculator); without one the user is
// told "未找到计算器程序。". True when a calculator was started.
bool openCalculator(QWidget* parent);
// Opens a vendor page in the desktop's browser.
bool openVendorPage(QWidget* parent, VendorPages::Page page);

// Starts a program detached; tests record the command instead.
using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;
void setStarter(Starter starter);

} // namespace DesktopUtilities
