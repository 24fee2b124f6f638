#pragma once

#include <QString>

// The vendor's web pages the help menu, the welcome tab and the about box open. Each address is a setting of
// section [vendor] in sys.ini (website=, forum=, feedback=). There is no built-in address: a page whose key is
// missing or blank is not offered at all.
namespace VendorPages {

enum class Page { WebSite, Forum, Feedback };

// The page's address; empty when it is not set.
QString address(Page page);
bool isSet(Page page);

} // namespace VendorPages
