#include "VendorPages.h"

#include "IniFile.h"
#include "ProfileDirs.h"

namespace VendorPages {

QString defaultAddress(Page page)
{
    switch (page) {
    case Page::WebSite:
        return QStringLiteral("https://www.pelmora.example/");
    case Page::Forum:
        return QStringLiteral("https://www.pelmora.example/forum/");
    case Page::Feedback:
        return QStringLiteral("https://www.pelmora.example/feedback/");
    }
    return {};
}

QString address(Page page)
{
    const QString key = page == Page::WebSite ? QStringLiteral("website")
                        : page == Page::Forum ? QStringLiteral("forum")
                                              : QStringLiteral("feedback");
    const QString value = GetFromINI(QStringLiteral("vendor"), key, ProfileDirs::iniPath()).trimmed();
    return value.isEmpty() ? defaultAddress(page) : value;
}

} // namespace VendorPages
