#include "DocumentHandOver.h"

#include "OpenedDocument.h"
#include "Prompt.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace {

DocumentHandOver::OfficeHandler& officeHandler()
{
    static DocumentHandOver::OfficeHandler h;
    return h;
}

DocumentHandOver::DesktopOpener& desktopOpener()
{
    static DocumentHandOver::DesktopOpener o;
    return o;
}

} // namespace

void DocumentHandOver::setOfficeHandler(OfficeHandler handler)
{
    officeHandler() = std::move(handler);
}

void DocumentHandOver::setDesktopOpener(DesktopOpener opener)
{
    desktopOpener() = std::move(opener);
}

void DocumentHandOver::openOffice(QWidget* opener, const OpenedDocument& document)
{
    if (officeHandler()) {
        officeHandler()(opener, document);
        return;
    }
    openWithDesktop(opener, document.path);
}

bool DocumentHandOver::openWithDesktop(QWidget* parent, const QString& path)
{
    const bool opened = desktopOpener() ? desktopOpener()(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        Prompt::information(parent, QCoreApplication::translate("DocumentHandOver", "无法打开 ’") +
                                        QDir::toNativeSeparators(path) + QStringLiteral("’"));
    return opened;
}
