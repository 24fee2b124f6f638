#pragma once

#include <QString>

// The vendor's web pages the help menu, the welcome tab and the about box open. Each address is a setting of
// section [vendor] in sys.ini (website=, forum=, feedback=); a missing or blank key gives the built-in address.
namespace VendorPages {

enum class Page { WebSite, Forum, Feedback };

QString address(Page page);
QString defaultAddress(Page page);

} // namespace VendorPages
