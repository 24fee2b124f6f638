/*
 * Chooses between the LibreOffice host and the desktop-default fallback, and builds hosts by that
 * choice. choose() checks an environment override, then whether LibreOffice is installed, then
 * whether it can show windows. Nothing caches the choice: create() and startInBackground() each
 * run choose() again.
 */
#include "docstore/OfficeHostFactory.h"

#include "docstore/FallbackOfficeHost.h"
#include "docstore/LibreOfficeBridge.h"
#include "docstore/LibreOfficeHost.h"

#include <QCoreApplication>
#include <QTimer>

OfficeHostFactory::Choice OfficeHostFactory::choose(QString* reason)
{
    // Sets the reason only when the caller passed a pointer, so create() can call choose() without
    // one.
    auto fallback = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return Choice::Fallback;
    };
    if (qEnvironmentVariable("PELMORA_OFFICE_HOST") == QLatin1String("fallback"))
        return fallback(QCoreApplication::translate("OfficeHostFactory", "PELMORA_OFFICE_HOST 要求使用系统默认程序。"));
    const LibreOfficeBridge::Settings settings = LibreOfficeBridge::settings();
    QString why;
    if (!LibreOfficeBridge::isInstalled(settings, &why))
        return fallback(why);
    // A -nogui LibreOffice on a desktop could open documents nobody sees.
    if (LibreOfficeBridge::displayAvailable() && !LibreOfficeBridge::canShowWindows(settings))
        return fallback(QCoreApplication::translate("OfficeHostFactory", "安装的 LibreOffice 不能显示窗口。"));
    // Clears the reason so that a caller reusing the string does not keep an earlier fallback
    // reason.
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

void OfficeHostFactory::startInBackground()
{
    // Only the exact value "0" skips the prestart; an unset or any other value lets it run.
    if (qEnvironmentVariable("PELMORA_OFFICE_PRESTART") == QLatin1String("0"))
        return;
    // Once the window that asked has been shown: finding out whether LibreOffice is there takes a moment.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (choose() == Choice::LibreOffice)
            LibreOfficeBridge::instance()->startInBackground();
    });
}
