/*
 * Checks that writing operations and operator commands leave the database and content store
 * consistent when their process is killed part-way. buildFixture resets the database and inserts a
 * fixed set of folders, documents and users. operationSurvivesKills snapshots that state and runs
 * the kill driver once to the end, which gives the point range and the new state. It then restores
 * the snapshot before each chosen kill point and requires the described state to equal the old or
 * the new one, with a clean content check. operatorCommandSurvivesKills runs pelmoractl through
 * ctl, which tags each run with a fresh environment mark so its processes can be found in /proc,
 * and verifyAfterKill checks what each killed run left. Results are printed as "figure:" and
 * "kills:" lines, and m_killsSurvived adds up the operation kills across rows.
 */
#include "DbSnapshot.h"
#include "DocumentFixture.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "admin/UserEditing.h"
#include "admin/UserImport.h"
#include "app/SignIn.h"
#include "collab/CollabCommands.h"
#include "collab/ComposeState.h"
#include "data/CurrentUser.h"
#include "data/KillPoint.h"
#include "docstore/ContentCheck.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentCopy.h"
#include "docstore/DocumentFromTemplate.h"
#include "docstore/DocumentImport.h"
#include "docstore/DocumentMove.h"
#include "docstore/DocumentRename.h"
#include "docstore/DocumentSave.h"
#include "docstore/OpenedDocument.h"
#include "folders/FolderMembers.h"
#include "lists/MyFolderCommands.h"
#include "maintenance/DatabaseBackup.h"
#include "search/SearchSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtTest>
#include <functional>
#include <memory>

#include <csignal>
#include <sys/stat.h>

namespace {

// Sizes below are written in chunks of this size: 2 * C + 10 bytes, for example, fills two chunks
// and starts a third.
constexpr qint64 C = ContentStore::ChunkSize;
// Kill points per operation when it has more statements than that; fewer means every one of them.
constexpr int kPoints = 20;

// The fixture's rows, inserted in this order into a reset database (pelmora-kill-driver finds them by name).
struct Ids
{
    qint64 root = 0, contracts = 0, archive = 0;          // Admin's personal folders
    qint64 big = 0, bigVersion = 0, small = 0, third = 0; // documents in the root folder; big has two versions
    qint64 binA = 0, binB = 0;                            // in the recycle bin
    qint64 blankTemplate = 0;                             // in the blank template library
    qint64 pub = 0, rules = 0, notices = 0;               // public folders
    QList<qint64> users;                                  // u1..u6
};

// Gives the same bytes for the same size and seed, so contents can be told apart by seed. Byte i
// is seed + (i * 7 % 251), wrapped into a char; with seed 'a' (97) and i = 2 that is 97 + 14 =
// 111.
QByteArray pattern(qint64 size, char seed)
{
    // Left uninitialised because the loop overwrites every byte; a size of 0 gives an empty array.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 % 251);
    return bytes;
}

} // namespace

// A QtTest object whose private slots run as the tests. It holds the test database and a temporary
// directory of input files shared by every row.
class TestKillPoints : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Holds the input files and the fixture's scratch file, and its path is the driver's third
    // argument; QTemporaryDir removes it when the test object goes.
    QTemporaryDir m_dir;
    // Summed over every operationSurvivesKills row and printed once by cleanupTestCase.
    int m_killsSurvived = 0;

    Db& db() { return m_t.db(); }

    // Returns the id of the inserted row. An id of zero or less is logged with the SQL and the
    // database's last error but still returned, so each caller decides whether to verify it.
    qint64 insert(const QString& sql, const QVariantList& params = {})
    {
        const qint64 id = db().insertReturningId(sql, params);
        if (id <= 0)
            qWarning("%s: %s", qPrintable(sql), qPrintable(db().lastError()));
        return id;
    }

    // Driver and fixture files live here, so the names used here are the names the driver is given
    // through m_dir.
    QString file(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // QVERIFY and QCOMPARE only return from this helper on failure and mark the test failed; the
    // caller carries on regardless.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }

    // The files the operations store: content for new documents, new versions and saves. Fifteen chunks each, so
    // that the kills spread over the chunk writes as well as the statements.
    void writeInputFiles()
    {
        // The seeds differ from those of the fixture's documents, so stored bytes show whether an
        // old or a new content was written.
        writeFile(file(QStringLiteral("合同.doc")), pattern(14 * C + 4321, 'a'));
        writeFile(file(QStringLiteral("big.doc")), pattern(14 * C + 99, 'b')); // a save's copy, named as the row
        writeFile(file(QStringLiteral("version.doc")), pattern(14 * C + 17, 'v'));
    }

    // Admin, as the sign-in would fill him in (without the slow password check).
    CurrentUser admin()
    {
        CurrentUser u;
        SignIn::loadAccount(db(), QStringLiteral("Admin"), &u);
        // Set directly, so the returned user is a manager whatever loadAccount read; loadAccount's
        // result is not checked.
        u.ismanager = true;
        return u;
    }

    // Users, folders and documents every operation finds; the same keys every time (fixed insertion order).
    void buildFixture()
    {
        // Every key below depends on a freshly reset database; if the reset fails nothing is
        // inserted.
        QVERIFY(m_t.reset());
        Ids ids;
        // The root is the first non-empty comma-separated entry of Admin's hxfwqx: "7,12," gives
        // 7. An empty or non-numeric entry gives 0, which the next check rejects.
        ids.root = admin().hxfwqx.section(QLatin1Char(','), 0, 0, QString::SectionSkipEmpty).toLongLong();
        QVERIFY(ids.root > 0);
        ids.contracts = insert(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('合同',?,0)"), {ids.root});
        ids.archive = insert(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('归档',?,0)"), {ids.root});
        // Each call overwrites the same fixture.bin, so a row's content is only what was written
        // just before its insertWithFile call.
        const auto document = [&](const QString& name, qint64 folder, qint64 upId, int version, qint64 size, char seed,
                                  bool deleted = false) {
            const QString path = QDir(m_dir.path()).filePath(QStringLiteral("fixture.bin"));
            writeFile(path, pattern(size, seed));
            DocumentFixture::NewRow row;
            row.name = name;
            row.ext = QStringLiteral("doc");
            row.folderId = folder;
            row.creator = QStringLiteral("Admin");
            row.upId = upId;
            // Only a row that is not a version of another row (upId 0) is marked initial.
            row.initial = upId == 0;
            row.version = version;
            // A fixed time keeps the rows the same from one build to the next, which the snapshot
            // comparisons rely on.
            row.updateTime = QDateTime(QDate(2024, 3, 1), QTime(9, 0, 0));
            const qint64 id = DocumentFixture::insertWithFile(db(), row, path);
            // Deleted documents are inserted as live rows first and only then flagged, which is
            // what puts them in the recycle bin; this update's result is not checked.
            if (deleted)
                db().run(QStringLiteral("UPDATE T_FileInfo SET IsDel=1 WHERE ID=?"), {id});
            return id;
        };
        // big spans three chunks (2 * C + 10 bytes), and its version row below points at it
        // through upId with version 2.
        ids.big = document(QStringLiteral("big"), ids.root, 0, 1, 2 * C + 10, 'x');
        ids.bigVersion = document(QStringLiteral("big"), ids.root, ids.big, 2, 900, 'y');
        ids.small = document(QStringLiteral("small"), ids.root, 0, 1, 1000, 's');
        ids.third = document(QStringLiteral("third"), ids.contracts, 0, 1, 800, 't');
        // One chunk and ten bytes, so emptying or restoring the bin handles more than one chunk of
        // a document.
        ids.binA = document(QStringLiteral("旧文档"), ids.root, 0, 1, C + 10, 'o', true);
        ids.binB = document(QStringLiteral("old"), ids.contracts, 0, 1, 10, 'p', true);
        // Folder 0 plus the IsMB flag set below is what places this document in the template
        // library.
        ids.blankTemplate = document(QStringLiteral("空白"), 0, 0, 1, 3000, 'm');
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsMB=1 WHERE ID=?"), {ids.blankTemplate}));
        // The top public folder has UpID 0; rules and notices are inserted under it and keep their
        // fixed insertion order.
        ids.pub = insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES('公共',0,0,'Admin')"));
        ids.rules = insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES('制度',?,0,'Admin')"),
                           {ids.pub});
        ids.notices = insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES('通知',?,0,'Admin')"),
                             {ids.pub});
        // Each user's ZxFwQX names the rules folder by id: with rules = 5, every user gets
        // "5|0|100000,".
        for (int i = 1; i <= 6; ++i)
            ids.users << insert(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID,ZxFwQX) VALUES(?,?,1,?)"),
                                {QStringLiteral("u%1").arg(i), QStringLiteral("用户%1").arg(i),
                                 QStringLiteral("%1|0|100000,").arg(ids.rules)});
    }

    // Runs the driver on the operation; its standard output and error ("points N" when it ended by itself).
    QByteArray runChild(const QString& operation, qint64 killAt, bool* crashed)
    {
        // Passes the database URL, the operation and m_dir. PELMORA_KILL_AT is set only for killAt
        // above 0, so 0 runs the operation to its end. On a timeout *crashed is not written.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (killAt > 0)
            env.insert(QStringLiteral("PELMORA_KILL_AT"), QString::number(killAt));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(PELMORA_KILL_DRIVER_EXE), {m_t.url().toString(), operation, m_dir.path()});
        if (!child.waitForFinished(120000))
            return "did not finish";
        *crashed = child.exitStatus() == QProcess::CrashExit;
        return child.readAllStandardOutput() + child.readAllStandardError();
    }

    // The lines are compared whole to tell the old state from the new. If describing fails, this
    // warns and returns whatever lines were filled in.
    QStringList describe()
    {
        QStringList lines;
        QString error;
        if (!DbSnapshot::describe(db(), m_dir.path(), &lines, &error))
            qWarning("cannot describe the database: %s", qPrintable(error));
        return lines;
    }

    // Returns an empty string only for a normal exit with code 0. Otherwise it returns the
    // command's combined output, or a fixed message after 60 seconds.
    static QString fsck(const QString& url)
    {
        QProcess p;
        p.start(QStringLiteral(PELMORACTL_EXE), {QStringLiteral("fsck"), QStringLiteral("--db"), url});
        if (!p.waitForFinished(60000))
            return QStringLiteral("fsck did not finish");
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return QString();
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }

    // --- the operator's commands ---------------------------------------------------------------------------

    struct Run
    {
        // Stays false, with code -1, when the command never started or timed out.
        bool crashed = false;
        int code = -1;
        QByteArray output;
        // The answer of the watch callback; false when no watch was given.
        bool killedChild = false;
    };

    // A fresh UUID per ctl call; children inherit the environment, so markedProcesses finds the
    // command and every child it started by this one entry.
    QString m_lastMark; // in the environment of the last command started and of all its children
    // When empty, TMPDIR comes from TestEnv::english() unchanged.
    QString m_tmp;      // the commands' TMPDIR

    // Runs pelmoractl in English, killed at point killAt when it is above 0; watch (when given) is called once the
    // command has started, with its process id, and answers whether it killed something.
    Run ctl(const QStringList& args, qint64 killAt = 0, const std::function<bool(qint64)>& watch = {})
    {
        QProcess p;
        // Merged so the output keeps stdout and stderr in the order they were written.
        p.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = TestEnv::english();
        m_lastMark = QUuid::createUuid().toString(QUuid::WithoutBraces);
        env.insert(QStringLiteral("PELMORA_TEST_MARK"), m_lastMark);
        if (!m_tmp.isEmpty())
            env.insert(QStringLiteral("TMPDIR"), m_tmp);
        if (killAt > 0)
            env.insert(QStringLiteral("PELMORA_KILL_AT"), QString::number(killAt));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PELMORACTL_EXE), args);
        Run run;
        if (!p.waitForStarted())
            return run;
        // The callback runs on this thread while the command keeps running, so it can wait for a
        // child to appear and kill it.
        if (watch)
            run.killedChild = watch(p.processId());
        // On the five-minute timeout the process is killed and reaped, and its output is replaced
        // by a message while code stays -1.
        if (!p.waitForFinished(300000)) {
            p.kill();
            p.waitForFinished();
            run.output = "did not finish in 5 minutes";
            return run;
        }
        run.output = p.readAll();
        run.crashed = p.exitStatus() == QProcess::CrashExit;
        // A crashed run keeps code -1, since an exit code means nothing after a signal.
        run.code = run.crashed ? -1 : p.exitCode();
        return run;
    }

    // Live processes (not zombies) whose environment carries the mark: a command and every child it started.
    static QList<qint64> markedProcesses(const QString& mark, const QString& name = QString())
    {
        // The environ entries are NUL-separated and compared whole, so a mark that is only a
        // prefix of another does not match. Processes whose environ cannot be opened are skipped.
        const QByteArray wanted = "PELMORA_TEST_MARK=" + mark.toLatin1();
        QList<qint64> found;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool ok = false;
            const qint64 pid = entry.toLongLong(&ok);
            if (!ok)
                continue;
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(wanted))
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            // The stat line reads "pid (comm) state ...", and comm may itself contain ')', so the
            // last one is taken; the state letter sits two bytes after it. In "42 (pg_dump) Z ..."
            // that is Z, and the zombie is skipped.
            const int close = line.lastIndexOf(')');
            if (close < 0 || line.mid(close + 2, 1) == "Z")
                continue;
            // The name is the kernel's command name between the first '(' and the last ')',
            // compared exactly with the given name.
            const QString comm = QString::fromUtf8(line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1));
            if (name.isEmpty() || comm == name)
                found << pid;
        }
        return found;
    }
    // Polls every 20 ms until no marked process is left or ms have passed, and returns the
    // survivors, so an empty list means everything ended. At least one check is made even for ms =
    // 0.
    static QList<qint64> waitForMarkedProcesses(const QString& mark, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        QList<qint64> left = markedProcesses(mark);
        while (!left.isEmpty() && clock.elapsed() < ms) {
            QThread::msleep(20);
            left = markedProcesses(mark);
        }
        return left;
    }
    // Polls every 2 ms so a short-lived child is not missed, and returns the first pid found or 0
    // after ms.
    static qint64 waitForMarkedChild(const QString& mark, const QString& name, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            const QList<qint64> found = markedProcesses(mark, name);
            if (!found.isEmpty())
                return found.first();
            QThread::msleep(2);
        }
        return 0;
    }
    // A process that ended before its comm was read is listed with an empty name.
    static QString describeProcesses(const QList<qint64>& pids)
    {
        QStringList out;
        for (qint64 pid : pids) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            comm.open(QIODevice::ReadOnly);
            out << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(comm.readAll().trimmed())).arg(pid);
        }
        return out.join(QStringLiteral(", "));
    }

    // Files below dir another account can read: readable by others, below directories they may enter.
    static QStringList readableByOthers(const QString& dir)
    {
        struct stat st;
        if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return {};
        QStringList found;
        for (const QFileInfo& fi :
             QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (fi.isSymLink())
                continue;
            if (fi.isDir()) {
                found << readableByOthers(fi.filePath());
            } else if (::stat(QFile::encodeName(fi.filePath()).constData(), &st) == 0 && (st.st_mode & S_IROTH)) {
                found << fi.filePath();
            }
        }
        return found;
    }

    // An uncompressed 24-bit BMP of noise: a picture tesseract works on for seconds.
    static QByteArray noisePicture(int width, int height)
    {
        // BMP rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to 16,
        // while width 2400 gives 7200 with no padding.
        const int row = (width * 3 + 3) / 4 * 4;
        const quint32 pixels = quint32(row) * quint32(height);
        QByteArray bmp;
        QDataStream s(&bmp, QIODevice::WriteOnly);
        s.setByteOrder(QDataStream::LittleEndian);
        s.writeRawData("BM", 2);
        // A 14-byte file header and a 40-byte info header make the data offset 54. The positive
        // height gives a bottom-up image, with 1 plane, 24 bits per pixel, no compression, the
        // data size, the resolution fields and two zero colour counts.
        s << quint32(54 + pixels) << quint32(0) << quint32(54) << quint32(40) << qint32(width) << qint32(height)
          << quint16(1) << quint16(24) << quint32(0) << quint32(pixels) << qint32(2835) << qint32(2835) << quint32(0)
          << quint32(0);
        QByteArray data(pixels, Qt::Uninitialized);
        // A linear congruential generator with a fixed start, so every call gives the same
        // picture. Its top byte is used per pixel byte; 2400 × 2400 gives 7200 × 2400 = 17,280,000
        // bytes of data.
        quint32 x = 12345;
        for (quint32 i = 0; i < pixels; ++i) {
            x = x * 1103515245u + 12345u;
            data[i] = char(x >> 24);
        }
        s.writeRawData(data.constData(), data.size());
        return bmp;
    }

    // What each kill test stops, as docs/reliability.md lists it.
    static QString whatIsKilled(const QString& test)
    {
        // Keys are the data tags of both test functions, and an unknown tag is returned as its own
        // description.
        static const QMap<QString, QString> texts{
            {QStringLiteral("import"), QStringLiteral("the client importing a 15-chunk file as a new document")},
            {QStringLiteral("import-version"), QStringLiteral("the client importing a file as a new version")},
            {QStringLiteral("save"), QStringLiteral("the document window saving over a document")},
            {QStringLiteral("save-version"), QStringLiteral("the document window saving as a new version")},
            {QStringLiteral("delete"), QStringLiteral("deleting three documents for good")},
            {QStringLiteral("empty-bin"), QStringLiteral("emptying the recycle bin")},
            {QStringLiteral("bin-restore"),
             QStringLiteral("restoring two documents from the recycle bin (not the database restore)")},
            {QStringLiteral("copy"), QStringLiteral("copying three documents to another folder")},
            {QStringLiteral("move"), QStringLiteral("moving three documents to another folder")},
            {QStringLiteral("rename"), QStringLiteral("renaming a document (its chunks renamed too)")},
            {QStringLiteral("from-template"), QStringLiteral("creating a document from a template")},
            {QStringLiteral("share"), QStringLiteral("sharing three documents with six users")},
            {QStringLiteral("place"), QStringLiteral("placing three documents in two public folders")},
            {QStringLiteral("remind"), QStringLiteral("setting two reminders on three documents")},
            {QStringLiteral("membership"), QStringLiteral("saving a public folder's member list")},
            {QStringLiteral("user-save"), QStringLiteral("saving an account with rights and folders")},
            {QStringLiteral("user-new"), QStringLiteral("adding an account")},
            {QStringLiteral("user-delete"), QStringLiteral("deleting an account")},
            {QStringLiteral("user-import"), QStringLiteral("importing accounts from a CSV file")},
            {QStringLiteral("backup"),
             QStringLiteral("pelmoractl backup (the database backup), at each point (pg_dump just started, on "
                            "PostgreSQL)")},
            {QStringLiteral("restore"),
             QStringLiteral("pelmoractl restore (the database restore, not the recycle bin's) at each point "
                            "(pg_restore just started, on PostgreSQL; during the content check)")},
            {QStringLiteral("import-dir"),
             QStringLiteral("pelmoractl import-dir of a five-file tree, every 5th point")},
            {QStringLiteral("index"), QStringLiteral("pelmoractl index (search index pass), every 3rd point")},
            {QStringLiteral("backup pg_dump killed"), QStringLiteral("the pg_dump child of pelmoractl backup alone")},
            {QStringLiteral("restore pg_restore killed"),
             QStringLiteral("the pg_restore child of pelmoractl restore alone")},
            {QStringLiteral("index killed while tesseract reads"),
             QStringLiteral("pelmoractl index while its tesseract child reads a picture")},
        };
        return texts.value(test, test);
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(m_dir.isValid());
        // Written once and shared by every row and both kill tests.
        writeInputFiles();
    }

    // Each writing operation killed before each of its statements and chunk writes (or 20 of them spread evenly):
    // afterwards the database holds exactly what it held before the operation or what it holds after a whole
    // run, every document opens with the old or the new bytes, and the content check finds nothing.
    void operationSurvivesKills_data()
    {
        QTest::addColumn<QString>("operation");
        // Each name is passed unchanged to the driver as its operation argument.
        for (const char* op : {"import", "import-version", "save", "save-version", "delete", "empty-bin", "bin-restore",
                               "copy", "move", "rename", "from-template", "share", "place", "remind", "membership",
                               "user-save", "user-new", "user-delete", "user-import"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }
    void operationSurvivesKills()
    {
        QFETCH(QString, operation);
        // Each row starts from a freshly built fixture, whatever earlier rows left.
        buildFixture();
        DbSnapshot fixture;
        QString error;
        // Taken before any run, so every kill below restarts from exactly these rows.
        QVERIFY2(DbSnapshot::take(db(), &fixture, &error), qPrintable(error));
        const QStringList before = describe();

        // A whole run: how many points it passes, and the state it leaves.
        bool crashed = false;
        QByteArray out = runChild(operation, 0, &crashed);
        QVERIFY2(!crashed && out.contains("outcome ok\n"), out.constData());
        // Reads the integer after key up to the end of its line, or -1 when the key is absent.
        // Output "start 12\n…points 57\n" gives first 13, last 57 and points 45, while a missing
        // "start " gives first 0, which the check below rejects.
        const auto number = [&](const QByteArray& key) {
            const int at = out.indexOf(key);
            return at < 0 ? qint64(-1) : out.mid(at + key.size(), out.indexOf('\n', at) - at - key.size()).toLongLong();
        };
        // Points first..last are the operation's own (the driver's lookups come before).
        const qint64 first = number("start ") + 1;
        const qint64 last = number("points ");
        const qint64 points = last - first + 1;
        QVERIFY2(first > 0 && points > 0, out.constData());
        const QStringList after = describe();
        // Were the states equal, every kill would match the old state and prove nothing.
        QVERIFY2(after != before, "the operation changed nothing");
        {
            // Whatever the operation wrote carries the checksum of its bytes.
            QList<ContentCheck::Finding> findings;
            ContentCheck::Totals totals;
            QVERIFY2(ContentCheck::checkDatabase(db(), &findings, &totals, &error, ContentCheck::Depth::Content),
                     qPrintable(error));
            QVERIFY2(findings.isEmpty(), qPrintable(findings.value(0).describe()));
            // Every content the operation wrote must carry a checksum.
            QCOMPARE(totals.withoutSum, 0);
        }
        // describe writes "does not open" for a document whose bytes cannot be read back.
        QVERIFY2(!after.join(QLatin1Char('\n')).contains(QLatin1String("does not open")),
                 qPrintable(after.join(QLatin1Char('\n'))));

        QList<qint64> killAt;
        // With more than kPoints points, the kills are spread by integer division and always
        // include first and last. For 45 points they fall at offsets 0, 2, 4, 6 … up to 44 = 44 *
        // 19 / 19.
        if (points <= kPoints) {
            for (qint64 k = first; k <= last; ++k)
                killAt << k;
        } else {
            for (int i = 0; i < kPoints; ++i)
                killAt << first + (points - 1) * i / (kPoints - 1);
        }
        int survived = 0, old = 0;
        for (qint64 k : killAt) {
            // Restored before each kill so a run never starts from what an earlier killed run
            // left.
            QVERIFY2(fixture.restore(db(), &error), qPrintable(error));
            out = runChild(operation, k, &crashed);
            // The run must end by the signal; a normal exit means point k was never reached.
            QVERIFY2(crashed, qPrintable(QStringLiteral("not killed at point %1 of %2: %3")
                                             .arg(k - first + 1)
                                             .arg(points)
                                             .arg(QString::fromUtf8(out))));
            const QStringList now = describe();
            // Only an exact match with the old or the new state passes, so any partial write fails
            // with both differences shown.
            if (now != before && now != after)
                QFAIL(qPrintable(QStringLiteral("killed at point %1 of %2: neither the old nor the new state\n"
                                                "against the old:\n%3\nagainst the new:\n%4")
                                     .arg(k - first + 1)
                                     .arg(points)
                                     .arg(DbSnapshot::difference(before, now), DbSnapshot::difference(after, now))));
            // The operator's check, in this process (pelmoractl itself runs after the last kill).
            QList<ContentCheck::Finding> findings;
            ContentCheck::Totals totals;
            QVERIFY2(ContentCheck::checkDatabase(db(), &findings, &totals, &error, ContentCheck::Depth::Content),
                     qPrintable(error));
            if (!findings.isEmpty())
                QFAIL(qPrintable(
                    QStringLiteral("killed at point %1: %2").arg(k - first + 1).arg(findings.first().describe())));
            ++survived;
            // Counts kills after which nothing of the operation remained.
            old += now == before ? 1 : 0;
        }
        // Runs once, on whatever state the last kill left.
        const QString problems = fsck(m_t.url().toString());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        m_killsSurvived += survived;
        // The test name joins the operation and the backend, as in "kill save-" followed by the
        // backend name.
        const QString test = QStringLiteral("kill %1-%2").arg(operation, TestDb::backend());
        printf("figure: %s statements %lld\nfigure: %s kill_points %d\nfigure: %s kept_old_state %d\n",
               qPrintable(test), points, qPrintable(test), survived, qPrintable(test), old);
        printf("kills: %s-%s %s\n", qPrintable(operation), qPrintable(TestDb::backend()),
               qPrintable(whatIsKilled(operation)));
        fflush(stdout);
    }

    // The operator's commands killed on the way, their children included: afterwards no process of the command
    // is left running, nothing it wrote can be read by another account, the target is in a state the next command
    // names, and the next run works. Points: the command killed before each of its statements, chunk writes, phase
    // ends and right after a child started (every stride-th one). Children: the child itself killed, or the command
    // killed while the child works.
    void operatorCommandSurvivesKills_data()
    {
        QTest::addColumn<QString>("command");
        // A child row names the process to kill, and a trailing '<' kills the command while that
        // child runs; stride applies only to kill-point rows.
        QTest::addColumn<QString>("child"); // empty: kill points; "name": kill the child; "name<": the command
        QTest::addColumn<int>("stride");
        QTest::newRow("backup") << "backup" << QString() << 1;
        QTest::newRow("restore") << "restore" << QString() << 1;
        QTest::newRow("import-dir") << "import-dir" << QString() << 5;
        QTest::newRow("index") << "index" << QString() << 3;
        QTest::newRow("backup pg_dump killed") << "backup"
                                               << "pg_dump" << 0;
        QTest::newRow("restore pg_restore killed") << "restore"
                                                   << "pg_restore" << 0;
        QTest::newRow("index killed while tesseract reads") << "index"
                                                            << "tesseract<" << 0;
    }
    void operatorCommandSurvivesKills()
    {
        QFETCH(QString, command);
        QFETCH(QString, child);
        QFETCH(int, stride);
        const bool pg = TestDb::isPostgres();
        // Only the PostgreSQL backup and restore start a pg_ child, so the SQLite backend skips
        // those rows.
        if (child.startsWith(QLatin1String("pg_")) && !pg)
            QSKIP("an SQLite backup and restore run no child");
        buildFixture();
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // TMPDIR points inside work, so the commands' temporary files fall under the permission
        // check after each kill.
        QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("tmp"))));
        QString error;
        const QString url = m_t.url().toString();
        const QString out = work.filePath(QStringLiteral("out.backup"));
        // Made once by an unkilled backup and read by every restore run, killed or not.
        const QString backupFile = m_dir.filePath(QStringLiteral("kill-input.backup"));
        const QString tree = m_dir.filePath(QStringLiteral("kill-tree"));
        if (command == QLatin1String("restore")) {
            QFile::remove(backupFile);
            // A backup file from an earlier row is removed first.
            const Run made =
                ctl({QStringLiteral("backup"), QStringLiteral("--db"), url, QStringLiteral("--out"), backupFile});
            QVERIFY2(made.code == 0, made.output.constData());
        } else if (command == QLatin1String("import-dir")) {
            QDir(tree).removeRecursively();
            QVERIFY(QDir().mkpath(tree + QStringLiteral("/甲/乙")));
            // The files span three chunks (2 * C + 5), exactly one chunk (C), one byte and small
            // sizes, in nested folders.
            writeFile(tree + QStringLiteral("/甲/一.doc"), pattern(2 * C + 5, 'i'));
            writeFile(tree + QStringLiteral("/甲/二.txt"), pattern(300, 'j'));
            writeFile(tree + QStringLiteral("/甲/乙/三.doc"), pattern(C, 'k'));
            writeFile(tree + QStringLiteral("/甲/乙/四.xls"), pattern(1, 'n'));
            writeFile(tree + QStringLiteral("/五.pdf"), pattern(5000, 'l'));
        } else if (command == QLatin1String("index")) {
            // The same derivation of Admin's root folder as in buildFixture.
            const qint64 root = admin().hxfwqx.section(QLatin1Char(','), 0, 0, QString::SectionSkipEmpty).toLongLong();
            const auto add = [&](const QString& name, const QString& ext, const QByteArray& bytes) {
                // One path is overwritten for each added document, as with the fixture's scratch
                // file.
                const QString path = m_dir.filePath(QStringLiteral("index-input"));
                writeFile(path, bytes);
                DocumentFixture::NewRow row;
                row.name = name;
                row.ext = ext;
                row.folderId = root;
                row.creator = QStringLiteral("Admin");
                return DocumentFixture::insertWithFile(db(), row, path);
            };
            QVERIFY(add(QStringLiteral("说明"), QStringLiteral("txt"), "预算 budget 2024\n") > 0);
            QVERIFY(add(QStringLiteral("清单"), QStringLiteral("txt"), QByteArray(3000, 'x') + " 合同 ") > 0);
            // A picture tesseract reads for seconds.
            if (!child.isEmpty())
                QVERIFY(add(QStringLiteral("扫描"), QStringLiteral("bmp"), noisePicture(2400, 2400)) > 0);
        }
        DbSnapshot fixture;
        // Taken after the command's extra rows, so a reset brings these back too.
        QVERIFY2(DbSnapshot::take(db(), &fixture, &error), qPrintable(error));

        // A fresh target for each restore.
        std::unique_ptr<TestDb> target;
        QString targetUrl;
        // Destroys the previous target first. For SQLite it removes the file and its -wal, -shm
        // and -journal companions so the target is absent. For PostgreSQL it creates an empty
        // database and closes this process's connection to it.
        const auto newTarget = [&]() {
            target.reset();
            if (!pg) {
                const QString path = work.filePath(QStringLiteral("restored.db"));
                for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                    QFile::remove(path + QLatin1String(suffix));
                targetUrl = DbUrl::sqlite(path).toString();
                return true;
            }
            target = std::make_unique<TestDb>();
            QString e;
            if (!target->create(&e, false))
                return false;
            target->db().close();
            targetUrl = target->url().toString();
            return true;
        };
        // Also removes the backup output. A restore gets a new target instead of a fixture
        // restore, and an index run starts with the search schema cleared, or with none at all.
        const auto reset = [&]() {
            QString e;
            QFile::remove(out);
            if (command == QLatin1String("restore"))
                return newTarget();
            if (!fixture.restore(db(), &e))
                return false;
            return command != QLatin1String("index") || SearchSchema::clear(db(), &e) || !SearchSchema::exists(db());
        };
        // Rebuilt on each call because a restore's targetUrl changes with every new target.
        const auto args = [&]() -> QStringList {
            if (command == QLatin1String("backup"))
                return {command, QStringLiteral("--db"), url, QStringLiteral("--out"), out};
            if (command == QLatin1String("restore"))
                return {command, QStringLiteral("--db"), targetUrl, QStringLiteral("--in"), backupFile};
            if (command == QLatin1String("import-dir"))
                return {command,
                        tree,
                        QStringLiteral("--db"),
                        url,
                        QStringLiteral("--user"),
                        QStringLiteral("admin"),
                        QStringLiteral("--folder"),
                        QStringLiteral("系统管理员的文件夹"),
                        QStringLiteral("--quiet")};
            return {command, QStringLiteral("--db"), url, QStringLiteral("--quiet")};
        };

        // What a killed run must leave, and what the next run must do.
        const auto verifyAfterKill = [&](const QString& where) {
            // A child tied to the command dies with it at once; one left alone would work on for seconds.
            const QList<qint64> left = waitForMarkedProcesses(m_lastMark, 500);
            QVERIFY2(left.isEmpty(),
                     qPrintable(where + QStringLiteral(": processes left running: ") + describeProcesses(left)));
            const QStringList readable = readableByOthers(work.path());
            QVERIFY2(readable.isEmpty(), qPrintable(where + QStringLiteral(": readable by others: ") +
                                                    readable.join(QStringLiteral(", "))));
            const QString target = command == QLatin1String("restore") ? targetUrl : url;
            // Run first, and its output and code decide the command-specific checks below.
            const Run fsck = ctl({QStringLiteral("fsck"), QStringLiteral("--deep"), QStringLiteral("--db"), target});
            if (command == QLatin1String("backup")) {
                const DatabaseBackup::FileKind kind = DatabaseBackup::fileKind(out);
                // A half-written file matches neither kind, so only an absent or a complete backup
                // passes.
                QVERIFY2(kind == DatabaseBackup::FileKind::Missing ||
                             kind == (pg ? DatabaseBackup::FileKind::PgCustom : DatabaseBackup::FileKind::Sqlite),
                         qPrintable(where + QStringLiteral(": the backup file is neither absent nor complete")));
            } else if (command == QLatin1String("restore")) {
                // Untouched (no file, or an empty database), complete, or named as an unfinished restore.
                const bool untouched = pg ? fsck.output.contains("holds no Pelmora tables")
                                          : !QFileInfo::exists(work.filePath(QStringLiteral("restored.db")));
                // fsck reports a restore that was cut off with "did not finish".
                const bool named = fsck.output.contains("did not finish");
                // What the killed run left beside an SQLite target is named as such.
                if (!pg && !DatabaseBackup::leftovers(work.filePath(QStringLiteral("restored.db"))).isEmpty())
                    QVERIFY2(fsck.output.contains("was left by an interrupted backup or restore"),
                             qPrintable(where + QStringLiteral(": ") + QString::fromUtf8(fsck.output)));
                // A restore killed at any point may leave only one of these three states.
                QVERIFY2(untouched || named || fsck.code == 0,
                         qPrintable(where + QStringLiteral(": the target is in no state fsck names: ") +
                                    QString::fromUtf8(fsck.output)));
            } else {
                QVERIFY2(fsck.code == 0, qPrintable(where + QStringLiteral(": ") + QString::fromUtf8(fsck.output)));
            }
            // The same command with no kill must now succeed, over whatever the killed run left.
            const Run next = ctl(args());
            QVERIFY2(next.code == 0 && !next.crashed,
                     qPrintable(where + QStringLiteral(": the next run: ") + QString::fromUtf8(next.output)));
            // These strings only appear when a database or driver error reaches the output
            // unreworded.
            for (const char* raw : {"ERROR:", "QPSQL", "QSQLITE", "25P02", "Unable to"})
                QVERIFY2(!next.output.contains(raw),
                         qPrintable(where + QStringLiteral(": a raw error: ") + QString::fromUtf8(next.output)));
            // A second fsck shows that the good run repaired or replaced what the killed run left.
            const Run after = ctl({QStringLiteral("fsck"), QStringLiteral("--deep"), QStringLiteral("--db"), target});
            QVERIFY2(after.code == 0,
                     qPrintable(where + QStringLiteral(": after the next run: ") + QString::fromUtf8(after.output)));
            QVERIFY2(readableByOthers(work.path()).isEmpty(), qPrintable(where));
            const QStringList leftovers =
                QDir(work.path()).entryList({QStringLiteral(".*partial-*")}, QDir::Files | QDir::Hidden | QDir::System);
            QVERIFY2(leftovers.isEmpty(), qPrintable(where + QStringLiteral(": left after the next run: ") +
                                                     leftovers.join(QStringLiteral(", "))));
            if (command == QLatin1String("import-dir"))
                DocumentFixture::verifyClean(db());
        };

        // Counts the runs that were killed.
        int kills = 0;
        if (child.isEmpty()) {
            bool finished = false;
            m_tmp = work.filePath(QStringLiteral("tmp"));
            // Points go 1, 1 + stride, 1 + 2 × stride and so on, up to 400; the first run that
            // exits by itself ends the walk, and it must exit 0.
            for (int k = 1; k <= 400 && !finished; k += stride) {
                QVERIFY(reset());
                const Run run = ctl(args(), k);
                if (!run.crashed) {
                    QVERIFY2(run.code == 0, run.output.constData());
                    finished = true;
                    break;
                }
                verifyAfterKill(QStringLiteral("killed at point %1").arg(k));
                // Checks inside the lambda only return from the lambda, so a failure is looked up
                // here to stop the walk.
                if (QTest::currentTestFailed())
                    return;
                ++kills;
            }
            QVERIFY2(finished, "the command never ran to its end");
        } else {
            // A trailing '<' means the command is killed while the named child runs, not the child
            // itself.
            const bool killCommand = child.endsWith(QLatin1Char('<'));
            const QString name = killCommand ? child.chopped(1) : child;
            QVERIFY(reset());
            m_tmp = work.filePath(QStringLiteral("tmp"));
            // Waits up to a minute for the marked child with that name, then sends SIGKILL to the
            // command or the child; false means it never appeared.
            const Run run = ctl(args(), 0, [&](qint64 commandPid) {
                const qint64 found = waitForMarkedChild(m_lastMark, name, 60000);
                if (found <= 0)
                    return false;
                ::kill(pid_t(killCommand ? commandPid : found), SIGKILL);
                return true;
            });
            QVERIFY2(run.killedChild,
                     qPrintable(name + QStringLiteral(" was never seen running: ") + QString::fromUtf8(run.output)));
            if (killCommand) {
                QVERIFY(run.crashed);
            } else {
                // The command saw its child die and said so in its own words.
                QCOMPARE(run.code, 2);
                QVERIFY2(run.output.contains("was ended before it finished"), run.output.constData());
            }
            verifyAfterKill(QStringLiteral("%1 killed").arg(killCommand ? command : name));
            if (QTest::currentTestFailed())
                return;
            kills = 1;
        }
        // For example "index/tesseract-" followed by the backend, the '<' removed; kill-point rows
        // have no slash part.
        const QString test = QStringLiteral("%1%2-%3").arg(
            command, child.isEmpty() ? QString() : QLatin1Char('/') + QString(child).remove(QLatin1Char('<')),
            TestDb::backend());
        printf("figure: kill-command %s kills %d\n", qPrintable(test), kills);
        // The data tag, not the composed test name, is the key of whatWhatIsKilled's texts.
        printf("kills: %s %s\n", qPrintable(test), qPrintable(whatIsKilled(QString(QTest::currentDataTag()))));
        fflush(stdout);
    }

    void cleanupTestCase()
    {
        // The total of survived kills over all operation rows of this backend.
        printf("figure: kill all-%s kill_points %d\n", qPrintable(TestDb::backend()), m_killsSurvived);
    }
};

int main(int argc, char* argv[])
{
    // Called before the application object is created.
    TestEnv::setUp();
    QCoreApplication app(argc, argv);
    TestKillPoints test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestKillPoints.moc"
