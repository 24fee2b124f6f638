#include "VendorPages.h"

#include "IniFile.h"
#include "ProfileDirs.h"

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
