/*
 * Tests that interrupt the database under a live client during a document import, a document save
 * or a message poll. Each case checks that the operation fails with a message and that a second
 * connection finds nothing half-stored. It then checks that the same client succeeds on a retry
 * once the fault is lifted. For PostgreSQL, OwnCluster runs a private server that is stopped or
 * restarted from inside a chunk-progress callback. For SQLite, MountedDir provides a size-limited
 * or remountable file system, and file permissions plus a dropped effective user id make the
 * database read-only. Each passing case prints a "figure:" line.
 */
#include "DocumentFixture.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "collab/MessagePoll.h"
#include "collab/MessageRow.h"
#include "data/CurrentUser.h"
#include "docstore/ContentCheck.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentImport.h"
#include "docstore/DocumentSave.h"
#include "maintenance/Schema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/types.h>
#include <unistd.h>

namespace {

// One storage chunk in bytes, so sizes below read as chunk counts; for example, 5 * C + 7 bytes
// spans six chunks.
constexpr qint64 C = ContentStore::ChunkSize;

// Deterministic, non-constant test content: byte i is seed plus (i*13 mod 241), truncated to char.
// With i = 20, 260 mod 241 = 19, so the byte is seed + 19. Different seeds give different contents
// of the same size.
QByteArray pattern(qint64 size, char seed)
{
    // Uninitialized is fine here because the loop below overwrites every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 13 % 241);
    return bytes;
}

// Runs a program with stdout and stderr merged and waits for it. Succeeds only if it finishes
// within 120000 ms, exits normally and returns code 0. When output is given, it receives whatever
// the program printed, on success or failure.
bool runCommand(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A fixed working directory, so programs run as another account (su) do not start in a
    // directory they cannot enter.
    p.setWorkingDirectory(QDir::tempPath());
    p.start(program, args);
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return ok;
}

// A PostgreSQL server of this test alone, so that it can be stopped and restarted under a client. Runs the
// server as the postgres account, which needs root.
class OwnCluster
{
public:
    // m_dir is empty unless start() ran, so an unstarted cluster is not touched. Immediate mode
    // stops without waiting for clients, then the whole data and run tree is deleted.
    ~OwnCluster()
    {
        if (!m_dir.isEmpty()) {
            ctl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
            QDir(m_dir).removeRecursively();
        }
    }
    // Returns an empty string when the cluster can be used; otherwise it returns the reason, for
    // use as a skip message.
    static QString unavailableReason()
    {
        if (geteuid() != 0)
            return QStringLiteral(
                "restarting PostgreSQL needs its own server, run as the postgres account: run as root");
        if (binDir().isEmpty())
            return QStringLiteral("no PostgreSQL server programs under /usr/lib/postgresql");
        return QString();
    }
    // Picks a free port, creates data and run directories owned by the postgres account, and runs
    // initdb with trust authentication so url() needs no password. It then starts the server and
    // waits for it. Fails at the first failing step, with that step's output in error.
    bool start(QString* error)
    {
        // Listening on port 0 makes the OS choose a free port; the probe is closed so the server
        // can bind to it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        // The process id keeps concurrent test runs apart; a directory left over from a run with
        // the same id is removed first.
        m_dir = QDir::tempPath() + QStringLiteral("/pelmora-faults-pg-%1").arg(QCoreApplication::applicationPid());
        QDir(m_dir).removeRecursively();
        QDir().mkpath(m_dir);
        // Owner rwx and others r-x, so the postgres account can traverse into the subdirectories
        // that install creates for it.
        QFile::setPermissions(m_dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                         QFileDevice::ReadOther | QFileDevice::ExeOther);
        if (!runCommand(QStringLiteral("install"),
                        {QStringLiteral("-d"), QStringLiteral("-o"), QStringLiteral("postgres"), QStringLiteral("-m"),
                         QStringLiteral("700"), data(), run()},
                        error) ||
            !asPostgres(
                QStringLiteral("%1/initdb -D %2 -U postgres -A trust -E UTF8 --locale=C.UTF-8").arg(binDir(), data()),
                error))
            return false;
        // -w makes pg_ctl wait until the server accepts connections, so the test can connect right
        // away.
        return ctl({QStringLiteral("-w"), QStringLiteral("start")}, error);
    }
    bool stop(QString* error = nullptr)
    {
        // Fast mode disconnects clients and shuts down cleanly; used to make the server disappear
        // while a client still holds a connection.
        return ctl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")}, error);
    }
    // Starts the same data directory again on the same port, so existing client URLs stay valid.
    bool startAgain(QString* error = nullptr) { return ctl({QStringLiteral("-w"), QStringLiteral("start")}, error); }
    bool restart(QString* error = nullptr)
    {
        // Stop and start in one call; any open client connection is broken by it.
        return ctl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("restart")},
                   error);
    }
    // Superuser over TCP to the port chosen in start(); valid only after start().
    QString url() const { return QStringLiteral("postgresql://postgres@127.0.0.1:%1/postgres").arg(m_port); }

private:
    // Picks the newest installed major version by comparing directory names as integers, so "16"
    // sorts after "9" where a text sort would not.
    static QString binDir()
    {
        QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(versions.begin(), versions.end(),
                  [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        return versions.isEmpty() ? QString() : QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versions.last());
    }
    QString data() const { return m_dir + QStringLiteral("/data"); }
    // The log and the socket: the server's account writes there.
    QString run() const { return m_dir + QStringLiteral("/run"); }
    // Runs a command line through /bin/sh as the postgres account; su is what needs root.
    bool asPostgres(const QString& command, QString* error)
    {
        return runCommand(QStringLiteral("su"),
                          {QStringLiteral("postgres"), QStringLiteral("-s"), QStringLiteral("/bin/sh"),
                           QStringLiteral("-c"), command},
                          error);
    }
    // Builds one pg_ctl command line: log to run/server.log, wait at most 60 seconds, and pass the
    // server its listen address, port and socket directory through -o. The extra args are joined
    // with spaces into the shell command.
    bool ctl(const QStringList& args, QString* error = nullptr)
    {
        return asPostgres(QStringLiteral("%1/pg_ctl -D %2 -l %3/server.log -t 60 -o \"-h 127.0.0.1 -p %4 -k %3\" %5")
                              .arg(binDir(), data(), run())
                              .arg(m_port)
                              .arg(args.join(QLatin1Char(' '))),
                          error);
    }

    QString m_dir;
    // Zero until start() picks a port.
    quint16 m_port = 0;
};

// A directory whose file system the test can make read-only or full. Mounting needs root.
class MountedDir
{
public:
    // Unmounts on scope exit, so a failed check does not leave a mount behind.
    ~MountedDir() { unmount(); }
    static QString unavailableReason()
    {
        return geteuid() == 0 ? QString()
                              : QStringLiteral("a read-only or full file system under the database needs mounting: "
                                               "run as root");
    }
    // A size-limited memory file system (kilobytes) at path.
    bool mountSmall(const QString& path, int kilobytes, QString* error)
    {
        // The mount point is created and recorded before mounting, so unmount() is attempted even
        // when the mount call failed.
        QDir().mkpath(path);
        m_path = path;
        return runCommand(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"), path},
                          error);
    }
    bool resize(int kilobytes, QString* error)
    {
        // A tmpfs remount changes its size limit while keeping its files; growing it is how a full
        // disk gets room again.
        return runCommand(QStringLiteral("mount"),
                          {QStringLiteral("-o"), QStringLiteral("remount,size=%1k").arg(kilobytes), m_path}, error);
    }
    // path bound onto itself, so that it can be switched read-only while files stay open.
    bool bindItself(const QString& path, QString* error)
    {
        QDir().mkpath(path);
        m_path = path;
        // A bind mount of the directory onto itself creates a mount point whose flags
        // setReadOnly() can remount.
        return runCommand(QStringLiteral("mount"), {QStringLiteral("--bind"), path, path}, error);
    }
    bool setReadOnly(bool readOnly, QString* error)
    {
        // Flips the bind mount between read-only and read-write without unmounting, so files open
        // on it stay open.
        return runCommand(QStringLiteral("mount"),
                          {QStringLiteral("-o"),
                           readOnly ? QStringLiteral("remount,ro,bind") : QStringLiteral("remount,rw,bind"), m_path},
                          error);
    }
    // The -l option detaches lazily, so unmount succeeds even while something still uses the
    // mount; m_path is cleared to make repeat calls no-ops.
    void unmount()
    {
        if (!m_path.isEmpty())
            runCommand(QStringLiteral("umount"), {QStringLiteral("-l"), m_path});
        m_path.clear();
    }

private:
    QString m_path;
};

} // namespace

// The database going away under a client in the middle of an import, a save or a message poll: the client gets
// a clear message, nothing is stored half-way, and the same client works again once the database is back.
class TestDbFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Started only for the PostgreSQL backend, in initTestCase.
    OwnCluster m_cluster;
    std::unique_ptr<TestDb> m_t;
    CurrentUser m_admin;
    int m_faults = 0;

    // Writes bytes to name inside the temporary directory, replacing any earlier file of that
    // name, and returns the full path.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // Loads the Admin user's id, code and HxFwQX field through db. If no Admin row exists, the
    // fields keep their defaults; ismanager is set either way.
    static CurrentUser admin(Db& db)
    {
        CurrentUser u;
        QSqlQuery q = db.exec(QStringLiteral("SELECT ID,ZH,HxFwQX FROM T_User WHERE ZH='Admin'"));
        if (q.next()) {
            u.id = q.value(0).toInt();
            u.usercode = q.value(1).toString();
            u.hxfwqx = q.value(2).toString();
        }
        u.ismanager = true;
        return u;
    }
    static qint64 rootFolder(const CurrentUser& u)
    {
        // The first non-empty comma-separated field of hxfwqx as a folder id; ",7,9" gives 7, and
        // a non-numeric field gives 0.
        return u.hxfwqx.section(QLatin1Char(','), 0, 0, QString::SectionSkipEmpty).toLongLong();
    }

    // What a second connection sees: rows named name, and the content check's findings.
    static void verifyNothingHalfStored(const DbUrl& url, const QString& name, int expectedRows)
    {
        // A separate connection, so it sees only what the server or file actually holds, not state
        // inside the client's session.
        Db other;
        QString error;
        QVERIFY2(other.open(url, &error), qPrintable(error));
        QCOMPARE(other.scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE FileName=?"), {name}).toInt(),
                 expectedRows);
        DocumentFixture::verifyClean(other);
        // SQLite also gets a full file check, since a write cut off by the disk could corrupt the
        // file itself.
        if (other.kind() == DbKind::Sqlite)
            QCOMPARE(other.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // A fresh SQLite database with the schema at path.
    static bool createSqlite(const QString& path, Db* db, QString* error)
    {
        if (!db->open(DbUrl::sqlite(path), error, true))
            return false;
        // Seeds the schema with the same passwords TestDb uses, so these databases match what the
        // other tests expect.
        Schema::SeedOptions seed{TestDb::adminPassword(), TestDb::systemPassword()};
        return Schema::install(*db, seed, error);
    }

    // Restores the stored chunks of document id into scratch/opened.bin and returns its bytes. On
    // failure it returns a marker text with the error, so a QCOMPARE shows why instead of just a
    // mismatch.
    static QByteArray contentOf(Db& db, qint64 id, const QString& scratch)
    {
        const DocumentRow row = DocumentFixture::row(db, id);
        const QString target = scratch + QStringLiteral("/opened.bin");
        QString error;
        if (!ContentStore(db).restoreToFile(id, row.fileName, row.fileExtName, target, {}, &error))
            return "does not open: " + error.toUtf8();
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    // Prints one machine-readable result line per passing case, tagged with the backend; flushed
    // so it is not lost if the run aborts later.
    void figure(const QString& key, int value)
    {
        printf("figure: faults %s %s %d\n", qPrintable(TestDb::backend()), qPrintable(key), value);
        fflush(stdout);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The private cluster must exist before TestDb is created, because restarting the shared
        // server would disturb other users of it.
        if (TestDb::isPostgres()) {
            if (!OwnCluster::unavailableReason().isEmpty())
                QSKIP(qPrintable(OwnCluster::unavailableReason()));
            QString error;
            QVERIFY2(m_cluster.start(&error), qPrintable(error));
            // Exported before TestDb is constructed, so anything it reads from the environment
            // already points at this server.
            qputenv("PELMORA_TEST_PG_URL", m_cluster.url().toUtf8());
        }
        m_t = std::make_unique<TestDb>();
        PELMORA_REQUIRE_DB(*m_t);
    }

    // PostgreSQL restarted while an import sends its chunks, while a save replaces them, or stopped while the
    // client polls its messages.
    void postgresGoesAway_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("import") << "import";
        QTest::newRow("save") << "save";
        QTest::newRow("poll") << "poll";
    }
    void postgresGoesAway()
    {
        if (!TestDb::isPostgres())
            QSKIP("PostgreSQL only");
        QFETCH(QString, operation);
        // The test's own connection went down with the server in the previous row: a read reopens it.
        m_t->db().scalar(QStringLiteral("SELECT 1"));
        // Each data row starts from a freshly reset database, so rows do not see each other's
        // documents or messages.
        QVERIFY(m_t->reset());
        Db client;
        QString error;
        QVERIFY2(client.open(m_t->url(), &error), qPrintable(error));
        const CurrentUser me = admin(client);
        const qint64 root = rootFolder(me);
        QString restartError;
        bool restarted = false;
        // Progress callback (chunks done, total): at the second chunk it restarts the server once,
        // and the restarted flag keeps later calls from restarting again. It always returns true,
        // so the operation itself never asks to stop; the failure has to come from the lost
        // connection.
        const auto restartAtChunk = [&](qint64 done, qint64) {
            if (done == 2 && !restarted) {
                restarted = true;
                if (!m_cluster.restart(&restartError))
                    qWarning("restart failed: %s", qPrintable(restartError));
            }
            return true;
        };

        if (operation == QLatin1String("import")) {
            // Six chunks, so the restart at chunk 2 falls in the middle of the upload.
            const QString path = writeFile(QStringLiteral("报告.doc"), pattern(5 * C + 7, 'r'));
            DocumentImport::Target target;
            target.folderId = root;
            auto r = DocumentImport(client, me).importFile(path, target, restartAtChunk);
            // Confirms the fault really happened; otherwise a passing import would prove nothing.
            QVERIFY(restarted);
            QCOMPARE(r.status, DocumentImport::Status::Error);
            QVERIFY2(!r.message.isEmpty(), "no message");
            qInfo("import message: %s", qPrintable(r.message));
            // The row is looked up by name without extension; zero rows means the interrupted
            // import left no record.
            verifyNothingHalfStored(m_t->url(), QStringLiteral("报告"), 0);
            // Same client object and no callback: the retry must get past the broken connection
            // without a new Db.
            r = DocumentImport(client, me).importFile(path, target);
            QVERIFY2(r.status == DocumentImport::Status::Imported, qPrintable(r.message));
            verifyNothingHalfStored(m_t->url(), QStringLiteral("报告"), 1);
        } else if (operation == QLatin1String("save")) {
            // Four chunks of old content replaced by five chunks of new content, so the restart at
            // chunk 2 hits while the replacement is half-written.
            const QByteArray old = pattern(3 * C + 5, 'o');
            DocumentFixture::NewRow row;
            row.name = QStringLiteral("合同");
            row.ext = QStringLiteral("doc");
            row.folderId = root;
            row.creator = QStringLiteral("Admin");
            row.updateTime = QDateTime(QDate(2024, 1, 2), QTime(8, 0));
            // Seeded through the test's own connection, not the client under test.
            const qint64 id =
                DocumentFixture::insertWithFile(m_t->db(), row, writeFile(QStringLiteral("old.bin"), old));
            const QByteArray changed = pattern(4 * C + 9, 'n');
            const QString copy = writeFile(QStringLiteral("合同.doc"), changed);
            // The stamp is taken once before the failed save and reused for the retry; the retry
            // succeeding shows the failed save did not change the row's stamp.
            const DocumentSave::Stamp stamp = DocumentSave::Stamp::of(DocumentFixture::row(client, id));
            DocumentRow saved;
            Outcome o = DocumentSave(client, me).saveOver(id, copy, stamp, restartAtChunk, &saved);
            QVERIFY(restarted);
            QVERIFY(!o.ok());
            QVERIFY2(!o.message.isEmpty(), "no message");
            qInfo("save message: %s", qPrintable(o.message));
            verifyNothingHalfStored(m_t->url(), QStringLiteral("合同"), 1);
            // The document must still open with exactly its old bytes, not a mix of old and new
            // chunks.
            QCOMPARE(contentOf(m_t->db(), id, m_dir.path()), old);
            o = DocumentSave(client, me).saveOver(id, copy, stamp, {}, &saved);
            QVERIFY2(o.ok(), qPrintable(o.message));
            QCOMPARE(contentOf(m_t->db(), id, m_dir.path()), changed);
        } else {
            QVERIFY(
                m_t->db().run(QStringLiteral("INSERT INTO T_MessageBox(UserCode,MessageInfo) VALUES('Admin','你好')")));
            QList<MessageRow> due;
            // The server is stopped outright, so the poll runs with no server at all rather than
            // against a restart.
            QVERIFY2(m_cluster.stop(&error), qPrintable(error));
            const bool polled = MessagePoll::fetch(client, QStringLiteral("Admin"), QDateTime::currentDateTime(), &due,
                                                   nullptr, &error);
            // Restarted before the checks below, because a failed QVERIFY returns early and would
            // leave the server down for later rows.
            QVERIFY2(m_cluster.startAgain(&restartError), qPrintable(restartError));
            QVERIFY(!polled);
            QVERIFY2(!error.isEmpty(), "no message");
            qInfo("poll message: %s", qPrintable(error));
            QVERIFY2(MessagePoll::fetch(client, QStringLiteral("Admin"), QDateTime::currentDateTime(), &due, nullptr,
                                        &error),
                     qPrintable(error));
            // The one message inserted above comes back once the server is up again.
            QCOMPARE(due.size(), 1);
        }
        figure(QStringLiteral("postgres_restart_") + operation, 1);
    }

    // The SQLite file's file system fills up while an import or a save writes: the write fails with a message, the
    // file stays sound, and the same connection works once there is room again.
    void sqliteDiskFull_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("operation");

        QTest::newRow("disk full during import") << "full"
                                                 << "import";
        QTest::newRow("disk full during save") << "full"
                                               << "save";
    }
    void sqliteDiskFull()
    {
        if (TestDb::isPostgres())
            QSKIP("SQLite only");
        if (!MountedDir::unavailableReason().isEmpty())
            QSKIP(qPrintable(MountedDir::unavailableReason()));
        QFETCH(QString, fault);
        QFETCH(QString, operation);
        const bool full = fault == QLatin1String("full");
        // A mount point per data row, with spaces replaced, for example
        // "mnt-disk-full-during-import".
        const QString dir = m_dir.filePath(QStringLiteral("mnt-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        MountedDir mount;
        QString error;
        // Room for the schema and a 3-chunk document, not for a 12-chunk one.
        QVERIFY2(full ? mount.mountSmall(dir, 4 * 1024, &error) : mount.bindItself(dir, &error), qPrintable(error));
        // The database file lives on the mounted file system, so the fault hits the SQLite file
        // and its journals.
        const DbUrl url = DbUrl::sqlite(dir + QStringLiteral("/pelmora.sqlite"));
        Db client;
        QVERIFY2(createSqlite(url.path, &client, &error), qPrintable(error));
        const CurrentUser me = admin(client);
        const qint64 root = rootFolder(me);
        const QByteArray old = pattern(3 * C + 5, 'o');
        DocumentFixture::NewRow row;
        row.name = QStringLiteral("合同");
        row.ext = QStringLiteral("doc");
        row.folderId = root;
        row.creator = QStringLiteral("Admin");
        row.updateTime = QDateTime(QDate(2024, 1, 2), QTime(8, 0));
        const qint64 id = DocumentFixture::insertWithFile(client, row, writeFile(QStringLiteral("old.bin"), old));
        // A non-positive id would mean the seed document did not fit, and the fault cases below
        // would test nothing.
        QVERIFY(id > 0);
        QVERIFY(client.run(QStringLiteral("INSERT INTO T_MessageBox(UserCode,MessageInfo) VALUES('Admin','你好')")));

        bool broken = false;
        // Switches the bind mount to read-only at chunk 2, once and only for the non-full fault;
        // on a full disk the writes fail by themselves once space runs out.
        const auto breakAtChunk = [&](qint64 done, qint64) {
            if (!full && done == 2 && !broken) {
                broken = true;
                if (!mount.setReadOnly(true, &error))
                    qWarning("cannot switch to read-only: %s", qPrintable(error));
            }
            return true;
        };
        // Lifts the fault: the tmpfs grows to 64 MiB, or the bind mount becomes writable again.
        const auto mend = [&] {
            QVERIFY2(full ? mount.resize(64 * 1024, &error) : mount.setReadOnly(false, &error), qPrintable(error));
        };
        // Thirteen chunks, more than the 4 MiB file system leaves free after the schema and the
        // three-chunk seed.
        const QByteArray bigger = pattern(12 * C + 3, 'n');
        if (operation == QLatin1String("import")) {
            const QString path = writeFile(QStringLiteral("报告.doc"), bigger);
            DocumentImport::Target target;
            target.folderId = root;
            auto r = DocumentImport(client, me).importFile(path, target, breakAtChunk);
            QCOMPARE(r.status, DocumentImport::Status::Error);
            QVERIFY2(!r.message.isEmpty(), "no message");
            qInfo("import message: %s", qPrintable(r.message));
            // A read-only mount is lifted before the second connection checks the file, while a
            // full one is lifted only after, so that check runs on the still-full file system.
            if (!full)
                mend();
            verifyNothingHalfStored(url, QStringLiteral("报告"), 0);
            if (full)
                mend();
            // Same connection: it must recover after the failure without being reopened.
            r = DocumentImport(client, me).importFile(path, target);
            QVERIFY2(r.status == DocumentImport::Status::Imported, qPrintable(r.message));
            verifyNothingHalfStored(url, QStringLiteral("报告"), 1);
        } else if (operation == QLatin1String("save")) {
            const QString copy = writeFile(QStringLiteral("合同.doc"), bigger);
            const DocumentSave::Stamp stamp = DocumentSave::Stamp::of(DocumentFixture::row(client, id));
            DocumentRow saved;
            Outcome o = DocumentSave(client, me).saveOver(id, copy, stamp, breakAtChunk, &saved);
            QVERIFY(!o.ok());
            QVERIFY2(!o.message.isEmpty(), "no message");
            qInfo("save message: %s", qPrintable(o.message));
            if (!full)
                mend();
            verifyNothingHalfStored(url, QStringLiteral("合同"), 1);
            // Checked through the client itself, which must still read the old bytes after its own
            // failed save.
            QCOMPARE(contentOf(client, id, m_dir.path()), old);
            if (full)
                mend();
            o = DocumentSave(client, me).saveOver(id, copy, stamp, {}, &saved);
            QVERIFY2(o.ok(), qPrintable(o.message));
            QCOMPARE(contentOf(client, id, m_dir.path()), bigger);
        } else {
            // Remounts read-only before polling, so fetching or marking messages as shown must
            // fail.
            QVERIFY2(mount.setReadOnly(true, &error), qPrintable(error));
            QList<MessageRow> due;
            const QDateTime now = QDateTime::currentDateTime();
            // Polling counts as failed if either the fetch or the mark-as-shown write fails;
            // short-circuiting skips marking when fetch fails.
            bool polled = MessagePoll::fetch(client, QStringLiteral("Admin"), now, &due, nullptr, &error) &&
                          MessagePoll::markShown(client, QStringLiteral("Admin"), due, now, &error);
            QVERIFY(!polled);
            QVERIFY2(!error.isEmpty(), "no message");
            qInfo("poll message: %s", qPrintable(error));
            mend();
            polled = MessagePoll::fetch(client, QStringLiteral("Admin"), now, &due, nullptr, &error) &&
                     MessagePoll::markShown(client, QStringLiteral("Admin"), due, now, &error);
            QVERIFY2(polled, qPrintable(error));
            QCOMPARE(due.size(), 1);
        }
        // Closed before unmounting, so no open database handle remains on the mount.
        client.close();
        mount.unmount();
        figure(fault + QLatin1Char('_') + operation, 1);
    }

    // The SQLite file read-only when the client connects (SQLite then opens it for reading only): an import, a save
    // or a poll that writes fails with a message and stores nothing; once the file is writable again the same
    // connection works. A file made read-only while a connection is open changes nothing for it: the connection
    // writes through the file it already holds open.
    void sqliteReadOnly_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("import") << "import";
        QTest::newRow("save") << "save";
        QTest::newRow("poll") << "poll";
    }
    void sqliteReadOnly()
    {
        if (TestDb::isPostgres())
            QSKIP("SQLite only");
        QFETCH(QString, operation);
        // Root writes whatever the permissions say: the client runs as nobody meanwhile.
        const bool root = geteuid() == 0;
        // The client's user and group id while the test runs as root.
        const uid_t clientUid = 65534;
        const QString dir = m_dir.filePath(QStringLiteral("ro-") + operation);
        QVERIFY(QDir().mkpath(dir));
        // Qt permission flags: read, write and execute for everyone, so the client account can
        // create SQLite's journal files in this directory.
        QFile::setPermissions(dir, QFileDevice::Permissions(0x7777));
        // The temporary root gets r-x for group and others, so the client account can reach the
        // directory below it.
        QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7755));
        const DbUrl url = DbUrl::sqlite(dir + QStringLiteral("/pelmora.sqlite"));
        QString error;
        qint64 id = 0;
        const QByteArray old = pattern(2 * C + 5, 'o');
        {
            // The setup connection closes at the end of this block, before permissions and
            // ownership change.
            Db setup;
            QVERIFY2(createSqlite(url.path, &setup, &error), qPrintable(error));
            DocumentFixture::NewRow row;
            row.name = QStringLiteral("合同");
            row.ext = QStringLiteral("doc");
            row.folderId = rootFolder(admin(setup));
            row.creator = QStringLiteral("Admin");
            row.updateTime = QDateTime(QDate(2024, 1, 2), QTime(8, 0));
            id = DocumentFixture::insertWithFile(setup, row, writeFile(QStringLiteral("old.bin"), old));
            QVERIFY(id > 0);
            QVERIFY(setup.run(QStringLiteral("INSERT INTO T_MessageBox(UserCode,MessageInfo) VALUES('Admin','你好')")));
        }
        // The input file sits in the same directory, so it is handed to the client account with
        // the database files.
        const QString input = dir + QStringLiteral("/报告.doc");
        {
            QFile f(input);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Four chunks of new content, used both as the import input and as the save's
            // replacement.
            f.write(pattern(3 * C + 1, 'n'));
        }
        // As root, every file here is given to the client account, so after seteuid it owns what
        // it opens.
        for (const QString& name : QDir(dir).entryList(QDir::Files)) {
            if (root)
                QVERIFY(::chown(QFile::encodeName(dir + QLatin1Char('/') + name).constData(), clientUid, clientUid) ==
                        0);
        }
        if (root)
            QVERIFY(::chown(QFile::encodeName(dir).constData(), clientUid, clientUid) == 0);
        // The database's files: SQLite gives the journal files it creates the main file's permissions.
        const auto writable = [&](bool yes) {
            // The main file and any WAL and shared-memory files: 0x6644 is read-write for owner
            // and read for others, 0x4444 is read for all.
            for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
                if (QFile::exists(url.path + suffix))
                    QFile::setPermissions(url.path + suffix,
                                          yes ? QFileDevice::Permissions(0x6644) : QFileDevice::Permissions(0x4444));
            }
        };
        // Read-only before the client opens, so SQLite opens the file for reading only.
        writable(false);
        // Drops to the client account; as root the permission bits would not stop writes.
        if (root)
            QVERIFY(::seteuid(clientUid) == 0);
        // Restores root on every exit, including the early return of a failed check.
        const auto back = qScopeGuard([&] {
            if (root)
                ::seteuid(0);
        });
        Db client;
        QVERIFY2(client.open(url, &error), qPrintable(error));
        const CurrentUser me = admin(client);
        DocumentImport::Target target;
        target.folderId = rootFolder(me);
        if (operation == QLatin1String("import")) {
            const auto r = DocumentImport(client, me).importFile(input, target);
            QCOMPARE(r.status, DocumentImport::Status::Error);
            QVERIFY2(!r.message.isEmpty(), "no message");
            qInfo("import message: %s", qPrintable(r.message));
        } else if (operation == QLatin1String("save")) {
            DocumentRow saved;
            const Outcome o =
                DocumentSave(client, me)
                    .saveOver(id, input, DocumentSave::Stamp::of(DocumentFixture::row(client, id)), {}, &saved);
            QVERIFY(!o.ok());
            QVERIFY2(!o.message.isEmpty(), "no message");
            qInfo("save message: %s", qPrintable(o.message));
        } else {
            QList<MessageRow> due;
            const QDateTime now = QDateTime::currentDateTime();
            const bool polled = MessagePoll::fetch(client, QStringLiteral("Admin"), now, &due, nullptr, &error) &&
                                MessagePoll::markShown(client, QStringLiteral("Admin"), due, now, &error);
            QVERIFY(!polled);
            QVERIFY2(!error.isEmpty(), "no message");
            qInfo("poll message: %s", qPrintable(error));
        }
        // Permission bits are restored under the client's account, which owns the files when
        // running as root, and the same connection is then used again.
        writable(true);
        if (operation == QLatin1String("import")) {
            const auto r = DocumentImport(client, me).importFile(input, target);
            QVERIFY2(r.status == DocumentImport::Status::Imported, qPrintable(r.message));
        } else if (operation == QLatin1String("save")) {
            DocumentRow saved;
            const Outcome o =
                DocumentSave(client, me)
                    .saveOver(id, input, DocumentSave::Stamp::of(DocumentFixture::row(client, id)), {}, &saved);
            QVERIFY2(o.ok(), qPrintable(o.message));
        } else {
            QList<MessageRow> due;
            const QDateTime now = QDateTime::currentDateTime();
            QVERIFY2(MessagePoll::fetch(client, QStringLiteral("Admin"), now, &due, nullptr, &error) &&
                         MessagePoll::markShown(client, QStringLiteral("Admin"), due, now, &error),
                     qPrintable(error));
            QCOMPARE(due.size(), 1);
        }
        client.close();
        // Back to root before verification, so the second connection and the temporary directory
        // cleanup are not limited by the client account.
        if (root)
            QVERIFY(::seteuid(0) == 0);
        // One 报告 row only after a successful import; save and poll never create one.
        verifyNothingHalfStored(url, QStringLiteral("报告"), operation == QLatin1String("import") ? 1 : 0);
        figure(QStringLiteral("read-only_") + operation, 1);
    }
};

// Test environment setup runs before the application object exists; qExec then runs initTestCase
// and each test once per data row.
int main(int argc, char* argv[])
{
    TestEnv::setUp();
    QCoreApplication app(argc, argv);
    TestDbFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestDbFaults.moc"
