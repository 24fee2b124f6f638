#include "docstore/ReplaceFile.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

ReplaceFile::ReplaceFile(const QString& target) : m_target(target) {}

ReplaceFile::~ReplaceFile()
{
    cancel();
}

namespace {

// The longest file name the directory takes, in bytes.
qint64 nameMax(const QString& directory)
{
    const long max = ::pathconf(QFile::encodeName(directory).constData(), _PC_NAME_MAX);
    return max > 0 ? max : NAME_MAX;
}

// The temporary file's template beside the target: the target's name plus ".XXXXXX", its name shortened by
// whole characters when that would pass the directory's limit (a name of 249 to 255 bytes is still valid).
QString temporaryTemplate(const QString& target)
{
    static const QString suffix = QStringLiteral(".XXXXXX");
    const QFileInfo info(target);
    const QString directory = info.path();
    QString name = info.fileName();
    const qint64 max = nameMax(directory);
    while (!name.isEmpty() && QFile::encodeName(name).size() + suffix.size() > max) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    return directory + QLatin1Char('/') + name + suffix;
}

} // namespace

bool ReplaceFile::open()
{
    m_file = std::make_unique<QTemporaryFile>(temporaryTemplate(m_target));
    if (!m_file->open()) {
        m_error = m_file->errorString();
        m_file.reset();
        return false;
    }
    // The new file gets the old one's permissions, or those of an ordinary new file.
    const QFileInfo old(m_target);
    m_file->setPermissions(old.exists() ? old.permissions()
                                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                              QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return true;
}

bool ReplaceFile::write(const char* data, qint64 size)
{
    if (!m_file) {
        m_error = QStringLiteral("the file is not open");
        return false;
    }
    if (m_file->write(data, size) != size) {
        m_error = m_file->errorString();
        return false;
    }
    return true;
}

bool ReplaceFile::commit()
{
    if (!m_file) {
        m_error = QStringLiteral("the file is not open");
        return false;
    }
    if (!m_file->flush()) {
        m_error = m_file->errorString();
        cancel();
        return false;
    }
    const QByteArray from = QFile::encodeName(m_file->fileName());
    const QByteArray to = QFile::encodeName(m_target);
    m_file->close();
    // QFile::rename refuses to replace an existing file; rename(2) replaces it in one step.
    if (std::rename(from.constData(), to.constData()) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        cancel();
        return false;
    }
    m_file->setAutoRemove(false);
    m_file.reset();
    return true;
}

void ReplaceFile::cancel()
{
    // The temporary file removes itself.
    m_file.reset();
}
