/*
 * Implements the desktop helpers, each of which opens something outside the client and reports a
 * failure with a prompt. The calculator and vendor pages go through a replaceable Starter. When
 * none is set, they fall back to QProcess::startDetached and QDesktopServices::openUrl.
 */
#include "gui/main/DesktopUtilities.h"

#include "app/DesktopEntries.h"
#include "app/Notepad.h"
#include "gui/app/Prompt.h"
#include "gui/docstore/DocumentHandOver.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace DesktopUtilities {

namespace {

// Translates in the "DesktopUtilities" context, since a namespace has no QObject::tr.
QString tr(const char* text)
{
    return QCoreApplication::translate("DesktopUtilities", text);
}

// A single function-local Starter for the whole program. It is empty until setStarter is called,
// and an empty one selects the real launch paths.
Starter& starter()
{
    static Starter s;
    return s;
}

} // namespace

void setStarter(Starter s)
{
    starter() = std::move(s);
}

QString openNotepad(QWidget* parent)
{
    const QString path = Notepad::path();
    QString error;
    // When the file cannot be ensured, the user sees the native path followed on a new line by the
    // reason, and the caller gets an empty path.
    if (!Notepad::ensureFile(path, &error)) {
        Prompt::plain(parent, tr("无法打开 ’%1’").arg(QDir::toNativeSeparators(path)) + QLatin1Char('\n') + error);
        return {};
    }
    // The desktop's default application for text files is the user's text editor.
    return DocumentHandOver::openWithDesktop(parent, path) ? path : QString();
}

bool openCalculator(QWidget* parent)
{
    DesktopEntries::Entry entry;
    // Some calculators' entries say only "Utility": those are known by their program.
    static const QStringList known{QStringLiteral("galculator"),    QStringLiteral("gnome-calculator"),
                                   QStringLiteral("kcalc"),         QStringLiteral("mate-calc"),
                                   QStringLiteral("qalculate-gtk"), QStringLiteral("qalculate-qt"),
                                   QStringLiteral("speedcrunch"),   QStringLiteral("xcalc")};
    // The known program names are passed so that entries filed only under "Utility" are still
    // found.
    if (!DesktopEntries::findByCategory(QStringLiteral("Calculator"), &entry, known)) {
        Prompt::information(parent, tr("未找到计算器程序。"));
        return false;
    }
    // Either launch path's result counts as "started". A failure names the entry found, not its
    // program.
    const bool started =
        starter() ? starter()(entry.program, entry.arguments) : QProcess::startDetached(entry.program, entry.arguments);
    if (!started)
        Prompt::error(parent, tr("无法启动计算器：%1").arg(entry.name));
    return started;
}

bool openVendorPage(QWidget* parent, VendorPages::Page page)
{
    const QString address = VendorPages::address(page);
    // A page without an address returns false without any prompt.
    if (address.isEmpty())
        return false;
    // Through a Starter the call is recorded as the program "url" with the address as its only
    // argument. Otherwise fromUserInput also accepts a bare host such as "example.org".
    const bool opened = starter() ? starter()(QStringLiteral("url"), {address})
                                  : QDesktopServices::openUrl(QUrl::fromUserInput(address));
    if (!opened)
        Prompt::information(parent, tr("无法打开 ’%1’").arg(address));
    return opened;
}

} // namespace DesktopUtilities
