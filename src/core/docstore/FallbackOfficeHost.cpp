/*
 * Implements the OfficeHost for files edited in an outside desktop application. open hands the
 * path to an Opener and remembers the SHA-256 of the file's content. isModified compares the file
 * against that hash, and saveInPlace takes a new one. release forgets the file. Requests to set
 * the caption, the user label or file commands, and to bring the window to front, succeed without
 * doing anything. showTrackedChanges always fails.
 */
#include "docstore/FallbackOfficeHost.h"

#include "docstore/DesktopOpen.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

FallbackOfficeHost::FallbackOfficeHost(QObject* parent) : FallbackOfficeHost(Opener(), parent) {}

// An empty Opener, which the one-argument constructor passes, falls back to openWithDesktop;
// callers can inject any other launcher.
FallbackOfficeHost::FallbackOfficeHost(Opener opener, QObject* parent)
    : OfficeHost(parent), m_opener(opener ? std::move(opener) : Opener(&FallbackOfficeHost::openWithDesktop))
{
}

bool FallbackOfficeHost::openWithDesktop(const QString& path, QString* error)
{
    // Only an application that really started counts: the window must not say "opened" otherwise.
    return DesktopOpen::open(path, error);
}

// A real SHA-256 result is never empty, so an empty array always means the file could not be read.
QByteArray FallbackOfficeHost::fileHash(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QCoreApplication::translate("FallbackOfficeHost", "无法读取 %1：%2").arg(path, file.errorString());
        return QByteArray();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the device to its end and returns false on a read error partway through.
    if (!hash.addData(&file)) {
        if (error)
            *error = QCoreApplication::translate("FallbackOfficeHost", "无法读取 %1：%2").arg(path, file.errorString());
        return QByteArray();
    }
    return hash.result();
}

OfficeCapabilities FallbackOfficeHost::capabilities(const QString& progId) const
{
    // The same capabilities apply to every file type, whatever progId names.
    Q_UNUSED(progId);
    OfficeCapabilities c;
    c.canSave = true;
    c.trackedChanges = false;
    c.fileCommands = false;
    c.externalApplication = true;
    return c;
}

bool FallbackOfficeHost::open(const QString& path, const QString& progId, bool readOnly)
{
    clearError();
    // One document per host: release() must come before opening another.
    if (m_open)
        return fail(QCoreApplication::translate("FallbackOfficeHost", "此窗口已经打开了一个文档。"));
    QString error;
    // Hashing comes before launching, so an unreadable file fails before any application starts.
    // The state is set only after both steps succeed, so a failure leaves the host closed.
    const QByteArray hash = fileHash(path, &error);
    if (hash.isEmpty())
        return fail(error);
    if (!m_opener(path, &error))
        return fail(error.isEmpty() ? QCoreApplication::translate("FallbackOfficeHost", "无法打开 %1。").arg(path)
                                    : error);
    m_path = path;
    m_progId = progId;
    m_savedHash = hash;
    m_readOnly = readOnly;
    m_open = true;
    return true;
}

// The application shows its own user, title and menus: these requests have nothing to act on.
bool FallbackOfficeHost::setUserLabel(const QString& label)
{
    Q_UNUSED(label);
    clearError();
    return true;
}

bool FallbackOfficeHost::disableFileCommand(int command)
{
    Q_UNUSED(command);
    clearError();
    return true;
}

bool FallbackOfficeHost::setCaption(const QString& caption)
{
    Q_UNUSED(caption);
    clearError();
    return true;
}

bool FallbackOfficeHost::saveInPlace()
{
    clearError();
    // Saving only records the current content's hash as the new baseline that isModified compares
    // against.
    if (m_path.isEmpty())
        return fail(QCoreApplication::translate("FallbackOfficeHost", "没有打开的文档。"));
    // The application wrote the file itself; what is there now is what the client stores.
    QString error;
    const QByteArray hash = fileHash(m_path, &error);
    if (hash.isEmpty())
        return fail(error);
    m_savedHash = hash;
    return true;
}

bool FallbackOfficeHost::isModified()
{
    clearError();
    if (m_path.isEmpty())
        return false;
    QString error;
    const QByteArray hash = fileHash(m_path, &error);
    // An unreadable file counts as modified, with the error kept, so a caller does not take it as
    // unchanged and skip storing it.
    if (hash.isEmpty()) {
        fail(error);
        return true;
    }
    return hash != m_savedHash;
}

bool FallbackOfficeHost::showTrackedChanges(bool show)
{
    Q_UNUSED(show);
    return fail(
        QCoreApplication::translate("FallbackOfficeHost", "文档在系统默认程序中编辑，无法显示或隐藏修订留痕。"));
}

bool FallbackOfficeHost::bringToFront()
{
    clearError();
    return true;
}

void FallbackOfficeHost::release()
{
    // The application's window is not ours to close; the client simply stops watching the file.
    clearError();
    // Clearing m_path makes isModified report false and saveInPlace fail until the next open.
    m_open = false;
    m_readOnly = false;
    m_path.clear();
    m_progId.clear();
    m_savedHash.clear();
}
