/*
 * Checks IsOpen against a file that a second process holds open, with no lock and with each kind
 * of lock, and also against a missing file and a directory. Holder forks that process and uses two
 * pipes as a handshake. The child reports over one pipe whether it got its lock. It then blocks on
 * the other pipe until the parent closes its end, so the lock lasts exactly from start() to
 * stop().
 */
#include "TestEnv.h"
#include "docstore/IsOpen.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The kinds of hold the child can take. Nothing only opens the file, and the test expects IsOpen
// not to see it.
enum class Hold { Nothing, FcntlWrite, FcntlRead, OfdWrite, FlockExclusive, FlockShared };

// Another process that opens the file, takes the lock and keeps it until released.
class Holder
{
public:
    bool start(const QByteArray& path, Hold hold)
    {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls in the child. Its copy of the release end must go, or closing the
            // parent's would never end the wait below.
            ::close(release[1]);
            ::close(ready[0]);
            const int fd = ::open(path.constData(), O_RDWR);
            // Value-initialised, so l_start, l_len and l_pid are zero. The lock therefore spans
            // the whole file, and F_OFD_SETLK requires l_pid to be zero.
            struct flock lock
            {
            };
            lock.l_whence = SEEK_SET;
            lock.l_type = hold == Hold::FcntlRead ? F_RDLCK : F_WRLCK;
            bool ok = fd >= 0;
            if (ok && (hold == Hold::FcntlWrite || hold == Hold::FcntlRead))
                ok = ::fcntl(fd, F_SETLK, &lock) == 0;
            else if (ok && hold == Hold::OfdWrite)
                ok = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
            else if (ok && hold == Hold::FlockExclusive)
                ok = ::flock(fd, LOCK_EX) == 0;
            else if (ok && hold == Hold::FlockShared)
                ok = ::flock(fd, LOCK_SH) == 0;
            // 'y' only when the file opened and the requested lock, if any, was granted; the
            // parent treats anything else as a failed start.
            const char state = ok ? 'y' : 'n';
            if (::write(ready[1], &state, 1) != 1)
                _exit(2);
            char c;
            // Blocks until the parent closes its write end. The read then sees end of file and
            // returns 0, and the child exits, which drops its locks.
            if (::read(release[0], &c, 1) < 0)
                _exit(2);
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char state = 'n';
        // If fork failed, the parent has just closed the only write end, so this read sees end of
        // file and start returns false.
        const bool started = ::read(ready[0], &state, 1) == 1 && state == 'y';
        ::close(ready[0]);
        return started;
    }
    void stop()
    {
        // Makes stop idempotent, so the destructor can call it again after an explicit stop or
        // after a failed fork.
        if (m_pid <= 0)
            return;
        ::close(m_release);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    ~Holder() { stop(); }

private:
    pid_t m_pid = -1;
    int m_release = -1;
};

} // namespace

class TestIsOpen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString makeFile(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("working copy");
        return path;
    }

private Q_SLOTS:
    void heldWhileAnotherProcessLocksIt_data()
    {
        QTest::addColumn<int>("hold");
        QTest::addColumn<bool>("held");
        QTest::newRow("open without a lock") << int(Hold::Nothing) << false;
        QTest::newRow("record write lock") << int(Hold::FcntlWrite) << true;
        QTest::newRow("record read lock") << int(Hold::FcntlRead) << true;
        QTest::newRow("open-file-description lock") << int(Hold::OfdWrite) << true;
        QTest::newRow("flock exclusive") << int(Hold::FlockExclusive) << true;
        QTest::newRow("flock shared") << int(Hold::FlockShared) << true;
    }
    void heldWhileAnotherProcessLocksIt()
    {
        QFETCH(int, hold);
        QFETCH(bool, held);
        // Each row gets its own file, named by its hold number, so no lock from an earlier row can
        // linger on it.
        const QString path = makeFile(QStringLiteral("doc-%1.doc").arg(hold));
        QString error;
        QVERIFY(!IsOpen(path, &error));
        Holder holder;
        QVERIFY(holder.start(QFile::encodeName(path), Hold(hold)));
        QCOMPARE(IsOpen(path, &error), held);
        QVERIFY(error.isEmpty());
        // Probing takes nothing away from the holder: asking twice gives the same answer.
        QCOMPARE(IsOpen(path, &error), held);
        holder.stop();
        QVERIFY(!IsOpen(path, &error));
        QVERIFY(error.isEmpty());
    }

    void missingFileIsNotHeld()
    {
        QString error;
        QVERIFY(!IsOpen(m_dir.filePath(QStringLiteral("none.doc")), &error));
        QVERIFY(error.isEmpty());
    }

    void otherFailuresAreReported()
    {
        QString error;
        QVERIFY(!IsOpen(m_dir.path(), &error));
        // IsOpen on a directory fails with EISDIR, and the message is expected to begin with that
        // number in the spaced format shown.
        QVERIFY2(error.startsWith(QStringLiteral("Error   #   %1   was   generated   by   ").arg(EISDIR)),
                 qPrintable(error));
    }
};

PELMORA_TEST_MAIN(TestIsOpen)
#include "TestIsOpen.moc"
