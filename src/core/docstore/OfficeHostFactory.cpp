#include "OfficeHostFactory.h"

#include "FallbackOfficeHost.h"
#include "LibreOfficeBridge.h"
#include "LibreOfficeHost.h"

OfficeHostFactory::Choice OfficeHostFactory::choose(QString* reason)
{
    auto fallback = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return Choice::Fallback;
    };
    if (qEnvironmentVariable("PELMORA_OFFICE_HOST") == QLatin1String("fallback"))
        return fallback(QStringLiteral("PELMORA_OFFICE_HOST asks for the desktop's default application"));
    const LibreOfficeBridge::Settings settings = LibreOfficeBridge::settings();
    QString why;
    if (!LibreOfficeBridge::isInstalled(settings, &why))
        return fallback(why);
    // A -nogui LibreOffice on a desktop could open documents nobody sees.
    if (LibreOfficeBridge::displayAvailable() && !LibreOfficeBridge::canShowWindows(settings))
        return fallback(QStringLiteral("the installed LibreOffice cannot show windows"));
    if (reason)
        reason->clear();
    return Choice::LibreOffice;
}

OfficeHost* OfficeHostFactory::create(QObject* parent)
{
    if (choose() == Choice::LibreOffice)
        return new LibreOfficeHost(parent);
    return new FallbackOfficeHost(parent);
}
