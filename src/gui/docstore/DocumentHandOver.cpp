/*
 * Routes a rebuilt document to whatever shows it. Office documents go to a handler installed by
 * the document window; without one, and for any other file or folder, the path goes to an
 * installed desktop opener or to DesktopOpen. When a file cannot be opened, offerSaving asks for a
 * folder and copies the file there through QSaveFile. Both hooks are process-wide statics, and an
 * empty function restores the default route.
 */
#include "gui/docstore/DocumentHandOver.h"

#include "docstore/OpenedDocument.h"
#include "gui/app/Prompt.h"

#include "docstore/DesktopOpen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

// QSaveFile writes to a temporary file and replaces the target only on commit; a failed write
// makes commit fail, so the old file stays intact.
bool copyReplacing(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("DocumentHandOver", "无法读取文档：") + in.errorString();
        return false;
    }
    if (!out.open(QIODevice::WriteOnly)) {
        *error = QCoreApplication::translate("DocumentHandOver", "无法写入 %1：%2")
                     .arg(QDir::toNativeSeparators(target), out.errorString());
        return false;
    }
    // The copy goes through a 64 KiB stack buffer, one read at a time.
    char buffer[65536];
    qint64 n;
    while ((n = in.read(buffer, sizeof buffer)) > 0) {
        if (out.write(buffer, n) != n)
            break;
    }
    // n < 0 means the read failed, so the message takes the source's error; otherwise it takes the
    // commit error.
    if (n < 0 || !out.commit()) {
        *error = QCoreApplication::translate("DocumentHandOver", "无法写入 %1：%2")
                     .arg(QDir::toNativeSeparators(target), n < 0 ? in.errorString() : out.errorString());
        return false;
    }
    return true;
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
    // The handler receives the whole document; without one only its path reaches the desktop.
    if (officeHandler()) {
        officeHandler()(opener, document);
        return;
    }
    openWithDesktop(opener, document.path);
}

namespace {

bool openPath(const QString& path, QString* error)
{
    // An installed opener reports only success, so the message is built here; DesktopOpen fills in
    // its own error.
    if (desktopOpener()) {
        if (desktopOpener()(path))
            return true;
        *error = QCoreApplication::translate("DocumentHandOver", "无法打开 ’%1’").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return DesktopOpen::open(path, error);
}

} // namespace

bool DocumentHandOver::openWithDesktop(QWidget* parent, const QString& path)
{
    QString error;
    if (openPath(path, &error))
        return true;
    offerSaving(parent, path, error);
    return false;
}

bool DocumentHandOver::openFolderWithDesktop(QWidget* parent, const QString& folder)
{
    QString error;
    if (openPath(folder, &error))
        return true;
    // A folder gets no offer to save, only the reason it failed.
    Prompt::information(parent, error);
    return false;
}

bool DocumentHandOver::offerSaving(QWidget* parent, const QString& path, const QString& reason)
{
    const QString question =
        reason + QLatin1Char('\n') + QCoreApplication::translate("DocumentHandOver", "要把文档保存到一个文件夹吗?");
    // Yes is the default answer; any other answer ends the offer without copying.
    if (Prompt::ask(parent, question, Prompt::Buttons::YesNo, Prompt::Answer::Yes) != Prompt::Answer::Yes)
        return false;
    const QString folder = Prompt::directory(
        parent, QCoreApplication::translate("DocumentHandOver", "选择保存文档的文件夹"), QDir::homePath());
    // An empty folder means the user cancelled the directory prompt.
    if (folder.isEmpty())
        return false;
    const QString target = QDir(folder).filePath(QFileInfo(path).fileName());
    // An earlier file of that name is replaced only once the copy is complete.
    QString error;
    if (!copyReplacing(path, target, &error)) {
        Prompt::error(parent, error);
        return false;
    }
    Prompt::information(parent, QCoreApplication::translate("DocumentHandOver", "文档已保存到：") +
                                    QDir::toNativeSeparators(target));
    return true;
}
