#include "ReplaceFile.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

ReplaceFile::ReplaceFile(const QString& target) : m_target(target) {}

ReplaceFile::~ReplaceFile()
{
    cancel();
}

bool ReplaceFile::open()
{
    m_file = std::make_unique<QTemporaryFile>(m_target + QStringLiteral(".XXXXXX"));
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
