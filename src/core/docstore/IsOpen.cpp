/*
 * Probes whether another process holds a file. It opens the file for reading and writing, then
 * tests for a conflicting fcntl lock and for a flock lock. Open failures that mean "held" return
 * true, a missing file returns false, and other errors are reported through reportError.
 */
#include "docstore/IsOpen.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Always returns false, so callers can return its result directly.
bool reportError(int code, QString* error)
{
    if (error)
        *error = QStringLiteral("Error   #   %1   was   generated   by   IsOpen\r%2")
                     .arg(code)
                     .arg(QString::fromLocal8Bit(std::strerror(code)));
    return false;
}

} // namespace

bool IsOpen(const QString& path, QString* error)
{
    if (error)
        error->clear();
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open itself from blocking on special files such as FIFOs.
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT)
            return false;
        if (code == EACCES || code == EPERM || code == ETXTBSY || code == EBUSY)
            return true;
        return reportError(code, error);
    }
    bool held = false;
    // A record lock of another process over any part of the file.
    struct flock probe
    {
    };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    // A length of 0 covers the file from l_start to its end, so a lock on any byte conflicts.
    probe.l_len = 0;
    if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
        held = true;
    // A whole-file lock taken with flock (separate from record locks on Linux).
    if (!held) {
        // A successful probe lock is released at once. Any error other than EWOULDBLOCK leaves
        // held false.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::flock(fd, LOCK_UN);
        else if (errno == EWOULDBLOCK)
            held = true;
    }
    ::close(fd);
    return held;
}
