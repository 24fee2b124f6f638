/*
 * Reads the address from the profile's ini file on every call with nothing cached, so an edited
 * setting counts at the next query; surrounding blanks are trimmed.
 */
#include "app/VendorPages.h"

#include "app/IniFile.h"
#include "app/ProfileDirs.h"

namespace VendorPages {

QString address(Page page)
{
    const QString key = page == Page::WebSite ? QStringLiteral("website")
                        : page == Page::Forum ? QStringLiteral("forum")
                                              : QStringLiteral("feedback");
    return GetFromINI(QStringLiteral("vendor"), key, ProfileDirs::iniPath()).trimmed();
}

bool isSet(Page page)
{
    return !address(page).isEmpty();
}

} // namespace VendorPages
