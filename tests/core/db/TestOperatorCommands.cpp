/*
 * Drives the operator command-line tool as a separate process (import-dir, fsck, backup, restore)
 * against the test database, then checks the tables it leaves behind. The same binary also serves
 * as a child process. When kChildDb is set, initTestCase opens the database it names, init skips
 * its reset, and only childImportsTree does work. That slot imports a tree with a pause after each
 * file and prints "[i/total]" lines, which the parent reads to decide when to kill the child or
 * take a backup. makeTree builds trees of reproducible files, documentsBelow maps stored rows back
 * to relative paths, and verifyDocumentsMatch rebuilds each document and compares its bytes with
 * the file.
 */
#include "DocumentFixture.h"
#include "KilledChild.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "data/CurrentUser.h"
#include "data/FolderTable.h"
#include "docstore/ContentStore.h"
#include "docstore/DirectoryImport.h"
#include "folders/FolderEditing.h"
#include "maintenance/Schema.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Started as "TestOperatorCommands childImportsTree" with these variables, the test binary becomes a process
// importing a directory tree slowly: the one a test kills half-way, or the client a backup is taken beside.
static const char kChildDb[] = "PELMORA_IMPORTDIR_CHILD_DB";
// Root of the tree the child imports.
static const char kChildTree[] = "PELMORA_IMPORTDIR_CHILD_TREE";
// ID of the target folder. The child does not run init()'s folder setup, so it gets the parent's
// m_target this way.
static const char kChildFolder[] = "PELMORA_IMPORTDIR_CHILD_FOLDER";
// Milliseconds the child sleeps after each imported file, to keep it running long enough to be
// interrupted.
static const char kChildDelay[] = "PELMORA_IMPORTDIR_CHILD_DELAY_MS";

class TestOperatorCommands : public QObject
{
    Q_OBJECT

    TestDb m_t;
    QTemporaryDir m_dir;
    // True in the child process; initTestCase sets it from the result of openChildDb.
    bool m_child = false;
    // The child's connection to the parent's database.
    Db m_childDb;
    qint64 m_target = 0; // "系统管理员的文件夹/导入" of Admin
    static constexpr const char* kTargetPath = "系统管理员的文件夹/导入";

    // Every helper and test goes through db(), so in the child they work on the parent's database
    // without touching m_t.
    Db& db() { return m_child ? m_childDb : m_t.db(); }

    // Reproducible bytes for file number index. A linear generator is seeded from the index and
    // the top byte of each step is kept, so every file differs and the same bytes can be made
    // again for comparison.
    static QByteArray contentOf(int index, qint64 size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        quint32 x = 2654435761u * quint32(index + 1);
        for (qint64 i = 0; i < size; ++i) {
            x = x * 1103515245u + 12345u;
            bytes[i] = char(x >> 24);
        }
        return bytes;
    }

    // A file share: folders top directories of ten subdirectories each, perFolder files in every
    // subdirectory, each of its own bytes; every 50th file spans two chunks. The files' relative paths.
    static QStringList makeTree(const QString& root, int folders, int perFolder, qint64 size)
    {
        QStringList files;
        for (int k = 0; k < folders; ++k) {
            // k picks the directory: k=13 gives 部门01/项目03, so 40 folders make 4 top directories of
            // 10 subdirectories each.
            const QString dir = QStringLiteral("部门%1/项目%2")
                                    .arg(k / 10, 2, 10, QLatin1Char('0'))
                                    .arg(k % 10, 2, 10, QLatin1Char('0'));
            QDir(root).mkpath(dir);
            for (int i = 0; i < perFolder; ++i) {
                // n numbers the files across the whole tree, so names stay unique. With perFolder
                // 10, k=2 and i=3 give 文档0023, which is a txt file because 23 % 3 is 2.
                const int n = k * perFolder + i;
                const QString rel = dir + QStringLiteral("/文档%1.%2")
                                              .arg(n, 4, 10, QLatin1Char('0'))
                                              .arg(n % 3 == 0 ? QStringLiteral("docx") : QStringLiteral("txt"));
                // Sizes range from size/2 to size*3/2-1; with size 6000, n=1 gives 3000 + 7919 %
                // 6000 = 4919 bytes. Each n with n % 50 == 49 gets ChunkSize+1234 bytes instead,
                // which reaches into a second chunk.
                const qint64 bytes =
                    n % 50 == 49 ? ContentStore::ChunkSize + 1234 : size / 2 + (qint64(n) * 7919) % size;
                QFile f(root + QLatin1Char('/') + rel);
                // A failure to create or fully write any file returns an empty list, which the
                // callers' size checks turn into a test failure.
                if (!f.open(QIODevice::WriteOnly) || f.write(contentOf(n, bytes)) != bytes)
                    return {};
                files << rel;
            }
        }
        return files;
    }

    int ctl(const QStringList& args, QByteArray* output = nullptr)
    {
        QProcess p;
        // Merged channels put the tool's error messages into the same output the tests search.
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The English environment keeps the tool's messages in the wording the tests look for.
        p.setProcessEnvironment(TestEnv::english());
        p.start(QStringLiteral(PELMORACTL_EXE), args);
        // Waits at most five minutes. A tool still running, or one that crashed, gives -1, which
        // no test expects.
        if (!p.waitForFinished(300000))
            return -1;
        if (output)
            *output = p.readAll();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // The documents below the target folder by their path relative to it ("部门00/项目00/文档0000.docx").
    static QHash<QString, QList<qint64>> documentsBelow(Db& db, qint64 target)
    {
        QHash<QString, QList<qint64>> out;
        FolderTable table;
        // A failed load gives an empty map, which the tests' counts then report as a failure.
        if (!table.loadAll(db, 1))
            return out;
        QHash<qint64, QString> pathOf;
        pathOf.insert(target, QString());
        // Each path is built from its parent's entry, so parents must come before their children
        // in descendants(). A parent not yet seen would leave its child with only its own name.
        for (qint64 id : table.descendants(target)) {
            const QString parent = pathOf.value(table.row(id)->upId);
            pathOf.insert(id, parent.isEmpty() ? table.row(id)->mc : parent + QLatin1Char('/') + table.row(id)->mc);
        }
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT ID, FileName, FileExtName, FileHXClass FROM T_FileInfo WHERE IsMB=0 AND IsDel=0"
                           " ORDER BY ID"));
        while (q.next()) {
            const qint64 folder = q.value(3).toLongLong();
            // Documents outside the target's subtree are skipped; the query already leaves out
            // IsMB rows and deleted rows.
            if (!pathOf.contains(folder))
                continue;
            const QString dir = pathOf.value(folder);
            const QString name = q.value(1).toString() + QLatin1Char('.') + q.value(2).toString();
            // A key with more than one ID shows a repeated import. IDs arrive in ascending order,
            // so the last one is the newest.
            out[dir.isEmpty() ? name : dir + QLatin1Char('/') + name].append(q.value(0).toLongLong());
        }
        return out;
    }

    // Every document below target rebuilds into the bytes of its file under root.
    static void verifyDocumentsMatch(Db& db, qint64 target, const QString& root,
                                     const QHash<QString, QList<qint64>>& documents)
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        ContentStore store(db);
        for (auto it = documents.cbegin(); it != documents.cend(); ++it) {
            // Every path must map to exactly one document. A failing QVERIFY here returns only
            // from this helper, after Qt Test has recorded the failure.
            QCOMPARE(it.value().size(), 1);
            const QString fileName = QFileInfo(it.key()).fileName();
            // The name splits at its last dot into stored name and extension, as the import keeps
            // them: 文档0003.docx gives 文档0003 and docx.
            const int dot = fileName.lastIndexOf(QLatin1Char('.'));
            const QString rebuilt = scratch.filePath(QStringLiteral("rebuilt"));
            QString error;
            QVERIFY2(
                store.restoreToFile(it.value().first(), fileName.left(dot), fileName.mid(dot + 1), rebuilt, {}, &error),
                qPrintable(it.key() + QStringLiteral(": ") + error));
            QFile a(rebuilt);
            QFile b(root + QLatin1Char('/') + it.key());
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            QVERIFY2(a.readAll() == b.readAll(), qPrintable(it.key()));
        }
    }

    void verifyFsckClean(const QString& url)
    {
        QByteArray out;
        // fsck exits 0 when it finds no problem; otherwise its output becomes the failure text.
        const int status = ctl({QStringLiteral("fsck"), QStringLiteral("--db"), url}, &out);
        QVERIFY2(status == 0, out.constData());
    }

    QStringList importDirArgs(const QString& tree, const QString& url)
    {
        // Imports as account admin into the fixed folder path; tests append flags such as
        // --check-content to this list.
        return {QStringLiteral("import-dir"), tree,
                QStringLiteral("--db"),       url,
                QStringLiteral("--user"),     QStringLiteral("admin"),
                QStringLiteral("--folder"),   QString::fromUtf8(kTargetPath)};
    }

    qint64 count(const QString& sql) { return db().scalar(sql).toLongLong(); }

    // The child importing the tree slowly, started; false when it did not start.
    bool startChild(KilledChild* child, const QString& tree, int delayMs)
    {
        // The child is this binary running childImportsTree, with the parent's database URL, the
        // tree, the target folder's ID and the delay passed in its environment.
        return child->start(QStringLiteral("childImportsTree"),
                            {{QLatin1String(kChildDb), m_t.url().toString()},
                             {QLatin1String(kChildTree), tree},
                             {QLatin1String(kChildFolder), QString::number(m_target)},
                             {QLatin1String(kChildDelay), QString::number(delayMs)}});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        // A true result makes this run the child: it works on the database opened into m_childDb
        // and skips the parent's database setup.
        m_child = KilledChild::openChildDb(kChildDb, &m_childDb, &error);
        if (m_child) {
            QVERIFY2(m_childDb.isOpen(), qPrintable(error));
            return;
        }
        PELMORA_REQUIRE_DB(m_t);
    }
    void init()
    {
        // The child must not reset. It shares the parent's database, and a reset would wipe the
        // state the parent set up and is checking.
        if (m_child)
            return;
        QVERIFY(m_t.reset());
        CurrentUser admin;
        // Each test builds the target folder 导入 under Admin's top folder 系统管理员的文件夹; its ID is what
        // the child receives through kChildFolder.
        QVERIFY(DirectoryImport::loadUser(db(), QStringLiteral("Admin"), &admin).ok());
        DirectoryImport finder(db(), admin);
        qint64 root = 0;
        QVERIFY(finder.findFolder(QStringLiteral("系统管理员的文件夹"), &root).ok());
        FolderEditing::Fields fields;
        fields.mc = QStringLiteral("导入");
        fields.upId = root;
        // Called with ID 0 and an out-pointer; the new folder's ID lands in m_target.
        const Outcome made = FolderEditing(db(), admin).savePersonal(0, fields, &m_target);
        QVERIFY2(made.ok(), qPrintable(made.message));
    }

    // An import killed half-way and run again ends with every file in exactly once, each folder once, and
    // nothing half-stored at any point.
    void importKilledHalfWayAndRunAgain()
    {
        // Tests meant for the parent skip when this binary runs as the child, which is started
        // only for childImportsTree.
        if (m_child)
            QSKIP("runs in the parent");
        const QString tree = m_dir.filePath(QStringLiteral("share-killed"));
        // 40 folders of 10 files at a nominal 6000 bytes: 400 files in 44 directories.
        const QStringList files = makeTree(tree, 40, 10, 6000);
        QCOMPARE(files.size(), 400);

        KilledChild child;
        QVERIFY(startChild(&child, tree, 5));
        // The child prints a line after each stored file and then sleeps. Once [200/400] is read,
        // at least 200 files are in, and the 5 ms pauses keep the child from finishing before the
        // kill.
        const QByteArray out = child.readUntil("[200/400]");
        QVERIFY2(out.contains("[200/400]"), out.constData());
        child.kill();
        QVERIFY(child.waitForFinished());
        // A killed child reports CrashExit; a normal exit would mean the import finished first.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const int before = documentsBelow(db(), m_target).size();
        // The kill lands after the 200th report and before the last file, so between 200 and 399
        // paths are present.
        QVERIFY2(before >= 200 && before < 400, qPrintable(QString::number(before)));
        // Nothing half-stored may remain, although the process died in the middle of the import.
        DocumentFixture::verifyClean(db());

        QByteArray report;
        QCOMPARE(ctl(importDirArgs(tree, m_t.url().toString()), &report), 0);
        // The rerun's report must split the 400 files into those it added and those it found
        // already in, with none refused.
        QVERIFY2(report.contains(QStringLiteral("imported %1 files").arg(400 - before).toUtf8()), report.constData());
        QVERIFY2(report.contains(QStringLiteral("%1 already in, 0 refused").arg(before).toUtf8()), report.constData());

        const QHash<QString, QList<qint64>> documents = documentsBelow(db(), m_target);
        QStringList found = documents.keys();
        found.sort();
        QStringList wanted = files;
        wanted.sort();
        QCOMPARE(found, wanted);
        verifyDocumentsMatch(db(), m_target, tree, documents);
        // 4 top directories with 10 subdirectories each, made once whatever the interruption.
        FolderTable table;
        QVERIFY(table.loadAll(db(), 1));
        // 40 folders give top directories 00 to 03 with 10 subdirectories each: 4 + 40 = 44
        // folders, none repeated by the interrupted run.
        QCOMPARE(table.descendants(m_target).size(), 44);
        verifyFsckClean(m_t.url().toString());

        // A third run finds everything in.
        QCOMPARE(ctl(importDirArgs(tree, m_t.url().toString()), &report), 0);
        QVERIFY2(report.contains("imported 0 files"), report.constData());
        QCOMPARE(documentsBelow(db(), m_target).size(), 400);
    }

    // A file changed since the earlier run without changing size counts as in by name and size; asked to
    // compare content, the run brings the changed bytes in as a new document and leaves the old one.
    void rerunComparesContentWhenAsked_data()
    {
        QTest::addColumn<bool>("checkContent");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("rowsOfChanged");
        QTest::newRow("name and size") << false << "imported 0 files (0 bytes), 3 already in" << 1;
        // files.at(1) is 文档0001.txt, of 2000 + 7919 % 4000 = 5919 bytes, which the report shows as
        // 5.8 KiB.
        QTest::newRow("content compared") << true << "imported 1 file (5.8 KiB), 2 already in" << 2;
    }
    void rerunComparesContentWhenAsked()
    {
        if (m_child)
            QSKIP("runs in the parent");
        QFETCH(bool, checkContent);
        QFETCH(QString, summary);
        QFETCH(int, rowsOfChanged);
        QTemporaryDir tree;
        const QStringList files = makeTree(tree.path(), 1, 3, 4000);
        QCOMPARE(files.size(), 3);
        QByteArray report;
        QCOMPARE(ctl(importDirArgs(tree.path(), m_t.url().toString()), &report), 0);
        // The same size, other bytes.
        QFile changed(tree.filePath(files.at(1)));
        QVERIFY(changed.open(QIODevice::ReadWrite));
        QByteArray bytes = changed.readAll();
        // One byte in the middle is inverted: the size stays, the content differs, so only a
        // content comparison can tell.
        bytes[bytes.size() / 2] = char(~bytes.at(bytes.size() / 2));
        QVERIFY(changed.seek(0) && changed.write(bytes) == bytes.size());
        changed.close();

        QStringList args = importDirArgs(tree.path(), m_t.url().toString());
        if (checkContent)
            args << QStringLiteral("--check-content");
        QCOMPARE(ctl(args, &report), 0);
        QVERIFY2(report.contains(summary.toUtf8()), report.constData());
        QHash<QString, QList<qint64>> documents = documentsBelow(db(), m_target);
        // There is 1 row when files are compared by name and size, and 2 when the changed content
        // came in as a new document beside the old one.
        QCOMPARE(documents.value(files.at(1)).size(), rowsOfChanged);
        // The newest document of the name holds the file as it is now.
        documents[files.at(1)] = {documents.value(files.at(1)).last()};
        // Only with content compared does the newest row hold the current bytes. Without it, the
        // single row still holds the old bytes, so nothing is compared.
        if (checkContent)
            verifyDocumentsMatch(db(), m_target, tree.path(), documents);
        DocumentFixture::verifyClean(db());
    }

    // What cannot come in is reported with its reason and leaves no row; the rest of the tree comes in.
    void importReportsRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("reason");
        // Each row adds one entry beside a good file in 子目录; kind says what is made, and name
        // gives its raw bytes.
        QTest::newRow("empty") << "empty" << QByteArray("空.txt") << "the file is empty";
        QTest::newRow("no extension") << "file" << QByteArray("README") << "no name or no extension";
        QTest::newRow("no name") << "file" << QByteArray(".profile") << "no name or no extension";
        QTest::newRow("colon") << "file" << QByteArray("a:b.txt") << "the name holds \":\"";
        QTest::newRow("shortcut") << "file" << QByteArray("x.lnk.txt") << ".lnk files cannot be imported.";
        QTest::newRow("control character") << "file" << QByteArray("a\tb.txt") << "control characters";
        // A name whose bytes are not valid UTF-8; it is created from those bytes through the POSIX
        // calls below.
        QTest::newRow("not UTF-8") << "file" << QByteArray("\xb2\xe2\xca\xd4.txt") << "not UTF-8";
        QTest::newRow("symbolic link") << "symlink" << QByteArray("link.txt") << "symbolic link";
        QTest::newRow("pipe") << "fifo" << QByteArray("pipe.txt") << "not a regular file";
        QTest::newRow("unreadable") << "unreadable" << QByteArray("secret.txt") << "cannot be read";
        QTest::newRow("folder not UTF-8") << "dir" << QByteArray("\xb2\xe2") << "not UTF-8";
        QTest::newRow("folder with control character") << "dir" << QByteArray("a\nb") << "control characters";
    }
    void importReportsRefusals()
    {
        if (m_child)
            QSKIP("runs in the parent");
        QFETCH(QString, kind);
        QFETCH(QByteArray, name);
        QFETCH(QString, reason);
        // Mode 0 does not stop root from reading, so under root this row could not produce its
        // refusal.
        if (kind == QLatin1String("unreadable") && ::geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir tree;
        QVERIFY(tree.isValid());
        QVERIFY(QDir(tree.path()).mkpath(QStringLiteral("子目录")));
        QFile good(tree.filePath(QStringLiteral("子目录/好.txt")));
        QVERIFY(good.open(QIODevice::WriteOnly) && good.write("good") == 4);
        good.close();
        // The path is built as raw bytes, so names that are not UTF-8 reach the file system
        // unchanged.
        const QByteArray path = QFile::encodeName(tree.path()) + QByteArray("/子目录/") + name;
        // QTemporaryDir cannot see names that are not UTF-8: they go by their bytes.
        struct Remove
        {
            QByteArray path;
            // Cleans up whatever kind was made; the calls that do not apply fail, and their
            // results are ignored. It runs before QTemporaryDir removes the tree, because it is
            // declared after it.
            ~Remove()
            {
                ::unlink(QByteArray(path + "/inside.txt").constData());
                ::rmdir(path.constData());
                ::unlink(path.constData());
            }
        } remove{path};
        if (kind == QLatin1String("dir")) {
            QVERIFY(::mkdir(path.constData(), 0700) == 0);
            const int fd = ::open(QByteArray(path + "/inside.txt").constData(), O_CREAT | O_WRONLY, 0600);
            QVERIFY(fd >= 0 && ::write(fd, "in", 2) == 2);
            ::close(fd);
        } else if (kind == QLatin1String("symlink")) {
            // A relative link to the good file beside it, so the refusal comes from its being a
            // link, not from a missing target.
            QVERIFY(::symlink("好.txt", path.constData()) == 0);
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(path.constData(), 0600) == 0);
        } else {
            // Mode 0 for the unreadable row. The empty row writes nothing, and every other row
            // writes four bytes.
            const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, kind == QLatin1String("unreadable") ? 0 : 0600);
            QVERIFY(fd >= 0);
            if (kind != QLatin1String("empty"))
                QVERIFY(::write(fd, "data", 4) == 4);
            ::close(fd);
        }

        QByteArray report;
        // Exit status 1 means the run went through but refused something; the good file is still
        // imported.
        QCOMPARE(ctl(importDirArgs(tree.path(), m_t.url().toString()), &report), 1);
        QVERIFY2(report.contains("imported 1 file ") && report.contains("1 refused"), report.constData());
        // The report's closing list names the entry with its reason.
        const QByteArray list = report.mid(report.indexOf("\nrefused:\n"));
        QVERIFY2(list.contains(reason.toUtf8()), report.constData());
        const QHash<QString, QList<qint64>> documents = documentsBelow(db(), m_target);
        QCOMPARE(documents.keys(), QStringList{QStringLiteral("子目录/好.txt")});
        // A refused directory becomes no folder: only 子目录 is there.
        FolderTable table;
        QVERIFY(table.loadAll(db(), 1));
        // Only 子目录 becomes a folder. A refused directory leaves no folder, and its inside.txt is
        // not imported either.
        QCOMPARE(table.descendants(m_target).size(), 1);
        DocumentFixture::verifyClean(db());
    }

    // A wrong account, folder or directory stops the command before anything is stored.
    void importRefusesWrongTarget_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("directoryExists");
        QTest::addColumn<QString>("message");
        // Each row holds a single fault, and message is part of the tool's English error for it.
        QTest::newRow("unknown account") << "nobody" << QString::fromUtf8(kTargetPath) << true
                                         << "there is no account \"nobody\"";
        QTest::newRow("folder of another account") << "system" << QString::fromUtf8(kTargetPath) << true
                                                   << "there is no folder \"系统管理员的文件夹\" among system's top";
        QTest::newRow("missing subfolder")
            << "Admin"
            << "系统管理员的文件夹/没有" << true << "there is no folder \"没有\" in \"系统管理员的文件夹\"";
        // A path of only a slash holds no folder names.
        QTest::newRow("empty path") << "Admin"
                                    << "/" << true << "the folder path is empty";
        // The account and folder are right, but the directory given does not exist.
        QTest::newRow("missing directory")
            << "Admin" << QString::fromUtf8(kTargetPath) << false << "is not a directory";
    }
    void importRefusesWrongTarget()
    {
        if (m_child)
            QSKIP("runs in the parent");
        QFETCH(QString, user);
        QFETCH(QString, folder);
        QFETCH(bool, directoryExists);
        QFETCH(QString, message);
        QTemporaryDir tree;
        QVERIFY(makeTree(tree.path(), 1, 3, 100).size() == 3);
        // The folder count is taken before the run; the refusal must leave it, and the document
        // table, as they were.
        const qint64 folders = count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class"));
        const QString dir = directoryExists ? tree.path() : tree.filePath(QStringLiteral("missing"));
        QByteArray report;
        const int status = ctl({QStringLiteral("import-dir"), dir, QStringLiteral("--db"), m_t.url().toString(),
                                QStringLiteral("--user"), user, QStringLiteral("--folder"), folder},
                               &report);
        QVERIFY2(report.contains(message.toUtf8()), report.constData());
        // Exit status 2 marks a refusal before any work, unlike 1, which marks a run with refused
        // entries.
        QCOMPARE(status, 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class")), folders);
    }

    // A backup taken while another process imports restores into an empty database as the state of one
    // moment: content checks clean, and every document rebuilds into the bytes of its file.
    void backupWhileImportingRestores()
    {
        if (m_child)
            QSKIP("runs in the parent");
        const QString tree = m_dir.filePath(QStringLiteral("share-backup"));
        // 300 files of about 40000 bytes with a 40 ms pause after each, so the import is still
        // running well after the 30th report, while the backup is taken.
        const QStringList files = makeTree(tree, 30, 10, 40000);
        QCOMPARE(files.size(), 300);

        KilledChild child;
        QVERIFY(startChild(&child, tree, 40));
        const QByteArray progress = child.readUntil("[30/300]");
        QVERIFY2(progress.contains("[30/300]"), progress.constData());
        const QString backup = m_dir.filePath(TestDb::backend() + QStringLiteral(".backup"));
        QByteArray out;
        const int status = ctl(
            {QStringLiteral("backup"), QStringLiteral("--db"), m_t.url().toString(), QStringLiteral("--out"), backup},
            &out);
        QVERIFY2(status == 0, out.constData());
        // The importing process was still at work when the copy was done.
        QVERIFY(child.isRunning());
        QVERIFY(QFile::exists(backup));
        // The backup file must not be readable by group or others.
        QCOMPARE(QFile::permissions(backup) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        child.kill();
        child.waitForFinished();
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        TestDb restored;
        QString error;
        // create(&error, false) makes a database without tables, the only kind restore accepts.
        QVERIFY2(restored.create(&error, false), qPrintable(error));
        // Closed before the restore tool runs against it.
        restored.db().close();
        QVERIFY2(ctl({QStringLiteral("restore"), QStringLiteral("--db"), restored.url().toString(),
                      QStringLiteral("--in"), backup},
                     &out) == 0,
                 out.constData());
        // restore checks the content it restored and reports the result in its output.
        QVERIFY2(out.contains("content check: no problems"), out.constData());
        verifyFsckClean(restored.url().toString());
        {
            Db copy;
            QVERIFY(copy.open(restored.url()));
            const QHash<QString, QList<qint64>> documents = documentsBelow(copy, m_target);
            // The snapshot holds some but not all documents: at least the 30 reported before the
            // backup started, and never all 300, since the child was still running.
            QVERIFY2(documents.size() >= 30 && documents.size() < 300, qPrintable(QString::number(documents.size())));
            // Every document in the snapshot rebuilds to its file's bytes, so the backup holds no
            // half-stored document.
            verifyDocumentsMatch(copy, m_target, tree, documents);
        }
        // The restored database takes new documents: its keys go on after the restored rows.
        const QString more = m_dir.filePath(QStringLiteral("share-more"));
        QVERIFY(QDir().mkpath(more + QStringLiteral("/新增")));
        QFile added(more + QStringLiteral("/新增/新文件.txt"));
        QVERIFY(added.open(QIODevice::WriteOnly) && added.write(contentOf(9999, 5000)) == 5000);
        added.close();
        QVERIFY2(ctl(importDirArgs(more, restored.url().toString()), &out) == 0, out.constData());
        QVERIFY2(out.contains("imported 1 file "), out.constData());
        Db again;
        QVERIFY(again.open(restored.url()));
        // Each ID appears once: the new row got a key after the restored rows instead of colliding
        // with one of them.
        QCOMPARE(again.scalar(QStringLiteral("SELECT COUNT(DISTINCT ID) FROM T_FileInfo")).toLongLong(),
                 again.scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")).toLongLong());
        const QHash<QString, QList<qint64>> all = documentsBelow(again, m_target);
        QVERIFY(all.contains(QStringLiteral("新增/新文件.txt")));
        verifyDocumentsMatch(again, m_target, more,
                             {{QStringLiteral("新增/新文件.txt"), all.value(QStringLiteral("新增/新文件.txt"))}});
    }

    // A backup that cannot be written where asked, or of something that is not our database, is refused and
    // leaves the database and any earlier file alone.
    void backupRefuses_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing directory") << "missing/dir/backup"
                                           << "does not exist";
        // "." resolves to m_dir itself, which is a directory.
        QTest::newRow("a directory") << "."
                                     << "is a directory";
        QTest::newRow("the database file itself") << "DATABASE"
                                                  << "the database's own file";
    }
    void backupRefuses()
    {
        if (m_child)
            QSKIP("runs in the parent");
        QFETCH(QString, out);
        QFETCH(QString, message);
        if (out == QLatin1String("DATABASE")) {
            if (TestDb::isPostgres())
                QSKIP("a PostgreSQL database has no file of its own here");
            // The SQLite database file itself as the output, which the backup must refuse.
            out = m_t.url().path;
        } else {
            out = m_dir.filePath(out);
        }
        const qint64 users = count(QStringLiteral("SELECT COUNT(*) FROM T_User"));
        QByteArray report;
        QCOMPARE(
            ctl({QStringLiteral("backup"), QStringLiteral("--db"), m_t.url().toString(), QStringLiteral("--out"), out},
                &report),
            1);
        QVERIFY2(report.contains(message.toUtf8()), report.constData());
        // The unchanged user count and the clean check show that the database was left alone.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_User")), users);
        DocumentFixture::verifyClean(db());
    }

    // A backup's file is its owner's alone, and what killed runs left beside it (their process gone) is removed;
    // a file of a run still going is kept.
    void backupLeavesNothingForOthers()
    {
        const QString out = m_dir.filePath(QStringLiteral("kept.bak"));
        // A process that has started and exited gives a process ID with nothing running under it.
        QProcess gone;
        gone.start(QStringLiteral("true"), {});
        QVERIFY(gone.waitForStarted());
        const qint64 deadPid = gone.processId();
        QVERIFY(gone.waitForFinished());
        // Partial files are named .<output>.partial-<pid>. The one of the exited process must be
        // removed, and the one carrying this test's own live PID must be kept.
        const QString leftover = m_dir.filePath(QStringLiteral(".kept.bak.partial-%1").arg(deadPid));
        const QString running =
            m_dir.filePath(QStringLiteral(".kept.bak.partial-%1").arg(QCoreApplication::applicationPid()));
        for (const QString& path : {leftover, running}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("hashes");
        }
        QByteArray report;
        QVERIFY2(
            ctl({QStringLiteral("backup"), QStringLiteral("--db"), m_t.url().toString(), QStringLiteral("--out"), out},
                &report) == 0,
            report.constData());
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(QFile::exists(running));
        const QFileDevice::Permissions others =
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        // The finished backup has no read or write bits for group or others.
        QCOMPARE(int(QFile::permissions(out) & others), 0);
    }

    // A restore goes only into an empty database of the backup's kind; a refusal changes nothing.
    void restoreRefuses_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("emptyTarget");
        QTest::addColumn<QString>("message");
        // A valid backup restored into a database that already holds tables is refused.
        QTest::newRow("target holds tables") << "backup" << false << "is not empty";
        QTest::newRow("not a backup") << "text" << true << "is not a backup made by pelmoractl backup";
        QTest::newRow("other kind of database") << "other" << true << "restores only into";
        QTest::newRow("missing file") << "missing" << true << "there is no file";
        QTest::newRow("database of something else") << "foreign" << true << "is not a backup of a Pelmora database";
        // Refused before it is opened: reading a pipe would wait for a writer for ever.
        QTest::newRow("a pipe") << "pipe" << true << "is not a regular file";
        QTest::newRow("a directory") << "directory" << true << "is not a regular file";
    }
    void restoreRefuses()
    {
        if (m_child)
            QSKIP("runs in the parent");
        QFETCH(QString, input);
        QFETCH(bool, emptyTarget);
        QFETCH(QString, message);
        const bool pg = TestDb::isPostgres();
        QString file = m_dir.filePath(QStringLiteral("input-") + input);
        // A file or a directory may be left by another row or an earlier run; both kinds are
        // removed so the row starts fresh.
        QFile::remove(file);
        QDir(file).removeRecursively();
        QByteArray out;
        if (input == QLatin1String("backup")) {
            QVERIFY2(ctl({QStringLiteral("backup"), QStringLiteral("--db"), m_t.url().toString(),
                          QStringLiteral("--out"), file},
                         &out) == 0,
                     out.constData());
        } else if (input == QLatin1String("text")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("not a backup\n") > 0);
        } else if (input == QLatin1String("pipe")) {
            QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        } else if (input == QLatin1String("directory")) {
            QVERIFY(QDir().mkpath(file));
        } else if (input == QLatin1String("other")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Writes the opening bytes of the other backend's file format, so the check by kind
            // fires rather than the one for "not a backup".
            f.write(pg ? QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\0') : QByteArray("PGDMP\1\16\0"));
        } else if (input == QLatin1String("foreign")) {
            // A database that holds other tables than ours.
            TestDb other;
            QString error;
            QVERIFY2(other.create(&error, false), qPrintable(error));
            QVERIFY(other.db().run(QStringLiteral("CREATE TABLE notes (id INTEGER, body TEXT)")));
            other.db().close();
            // backup itself refuses a database without the expected tables, with exit status 1.
            QVERIFY2(ctl({QStringLiteral("backup"), QStringLiteral("--db"), other.url().toString(),
                          QStringLiteral("--out"), file},
                         &out) == 1,
                     out.constData());
            QVERIFY2(out.contains("holds no Pelmora tables"), out.constData());
            // Backup refuses it; a copy made by other means is refused by restore.
            if (pg) {
                QProcess dump;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                // pg_dump reads the password from PGPASSWORD.
                env.insert(QStringLiteral("PGPASSWORD"), other.url().password);
                dump.setProcessEnvironment(env);
                dump.start(QStringLiteral("pg_dump"),
                           {QStringLiteral("--format=custom"), QStringLiteral("--file"), file, QStringLiteral("-h"),
                            other.url().host, QStringLiteral("-p"), QString::number(other.url().port),
                            QStringLiteral("-U"), other.url().user, other.url().dbName});
                QVERIFY(dump.waitForFinished(60000) && dump.exitCode() == 0);
            } else {
                // For SQLite, a plain copy of the database file serves as the foreign backup.
                QVERIFY(QFile::copy(other.url().path, file));
            }
        }

        TestDb target;
        QString error;
        // The second argument asks for tables, so every row gets an empty target except the first.
        QVERIFY2(target.create(&error, !emptyTarget), qPrintable(error));
        QStringList tablesBefore;
        // The tables, and for the non-empty target the user count, are recorded to show afterwards
        // that the refusal changed nothing.
        QVERIFY(Schema::presentTables(target.db(), &tablesBefore));
        const qint64 rowsBefore =
            emptyTarget ? 0 : target.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_User")).toLongLong();
        const QString url = target.url().toString();
        target.db().close();

        // Every refusal exits with status 1.
        QCOMPARE(ctl({QStringLiteral("restore"), QStringLiteral("--db"), url, QStringLiteral("--in"), file}, &out), 1);
        QVERIFY2(out.contains(message.toUtf8()), out.constData());
        Db after;
        QVERIFY(after.open(target.url()));
        QStringList tablesAfter;
        QVERIFY(Schema::presentTables(after, &tablesAfter));
        QCOMPARE(tablesAfter, tablesBefore);
        if (!emptyTarget)
            QCOMPARE(after.scalar(QStringLiteral("SELECT COUNT(*) FROM T_User")).toLongLong(), rowsBefore);
    }

    // One byte changed inside a stored document, where the chunk layout stays whole: the plain check cannot see it,
    // fsck --deep names the document and fails, and a backup carrying it restores with the document named and a
    // failing exit status, never "no problems".
    void changedByteIsFound_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("offset");
        QTest::newRow("first byte of the first chunk") << 0 << 0;
        // Chunk 1 is the last of 文档0049's two chunks; the file is ChunkSize + 1234 bytes, so
        // offset 700 lies inside it.
        QTest::newRow("inside the last chunk") << 1 << 700;
    }
    void changedByteIsFound()
    {
        if (m_child)
            QSKIP("runs in the parent");
        QFETCH(int, chunk);
        QFETCH(int, offset);
        const QString tree = m_dir.filePath(QStringLiteral("share-damage"));
        QDir(tree).removeRecursively();
        const QStringList files = makeTree(tree, 1, 50, 3000); // the 50th file spans two chunks
        QCOMPARE(files.size(), 50);
        QByteArray out;
        QVERIFY2(ctl(importDirArgs(tree, m_t.url().toString()), &out) == 0, out.constData());
        // 文档0049 (n = 49) is the only file of this tree with two chunks.
        const qint64 id =
            db().scalar(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileName='文档0049'")).toLongLong();
        QVERIFY(id > 0);
        // Chunk rows are named <name>.<ext>.<index>, with the index zero-padded to ten digits, for
        // example 文档0049.txt.0000000001.
        const QString chunkName = QStringLiteral("文档0049.txt.%1").arg(chunk, 10, 10, QLatin1Char('0'));
        QByteArray bytes = db().scalar(QStringLiteral("SELECT FileData FROM T_FileData WHERE FileID=? AND FileName=?"),
                                       {id, chunkName})
                               .toByteArray();
        QVERIFY(bytes.size() > offset);
        // Flips the lowest bit of one byte, leaving sizes and chunk rows whole.
        bytes[offset] = char(bytes.at(offset) ^ 0x01);
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileData SET FileData=? WHERE FileID=? AND FileName=?"),
                         {bytes, id, chunkName}));

        const QByteArray named = QStringLiteral("document %1 (文档0049.txt)").arg(id).toUtf8();
        // The plain check sees no fault in a whole chunk layout and exits 0; --deep reads the
        // content, compares it with the checksum and exits 1.
        QCOMPARE(ctl({QStringLiteral("fsck"), QStringLiteral("--db"), m_t.url().toString()}, &out), 0);
        QCOMPARE(
            ctl({QStringLiteral("fsck"), QStringLiteral("--deep"), QStringLiteral("--db"), m_t.url().toString()}, &out),
            1);
        QVERIFY2(out.contains(QByteArray(named + ": the content does not match the checksum")), out.constData());
        QVERIFY2(out.contains("1 problem in 1 document"), out.constData());

        const QString backup = m_dir.filePath(QStringLiteral("damaged.backup"));
        QFile::remove(backup);
        // backup copies the damaged content without complaint; the damage is reported by the
        // restore's content check.
        QVERIFY2(ctl({QStringLiteral("backup"), QStringLiteral("--db"), m_t.url().toString(), QStringLiteral("--out"),
                      backup},
                     &out) == 0,
                 out.constData());
        TestDb restored;
        QString error;
        QVERIFY2(restored.create(&error, false), qPrintable(error));
        restored.db().close();
        // Restore exits 1 and names the document, because the damage travels with the backup.
        QCOMPARE(ctl({QStringLiteral("restore"), QStringLiteral("--db"), restored.url().toString(),
                      QStringLiteral("--in"), backup},
                     &out),
                 1);
        QVERIFY2(out.contains(named), out.constData());
        QVERIFY2(!out.contains("no problems"), out.constData());
        QVERIFY2(out.contains("1 content problem in the restored database"), out.constData());
    }

    // A database made before documents had checksums: the client goes on writing content without them, its rows
    // count as unknown (never as damaged), and the first operator command that writes content brings it up to date.
    void olderDatabaseTakesChecksums()
    {
        if (m_child)
            QSKIP("runs in the parent");
        // Dropping ContentSum gives the table the shape it had before documents had checksums.
        QVERIFY(db().run(QStringLiteral("ALTER TABLE T_FileInfo DROP COLUMN ContentSum")));
        DocumentFixture::NewRow row;
        row.name = QStringLiteral("旧");
        row.ext = QStringLiteral("txt");
        row.folderId = m_target;
        row.creator = QStringLiteral("Admin");
        const QString file = m_dir.filePath(QStringLiteral("old.txt"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(contentOf(1, 5000)) == 5000);
        }
        // The fixture stores content the way the client does, with no checksum column to fill.
        QVERIFY(DocumentFixture::insertWithFile(db(), row, file) > 0);
        QByteArray out;
        QCOMPARE(
            ctl({QStringLiteral("fsck"), QStringLiteral("--deep"), QStringLiteral("--db"), m_t.url().toString()}, &out),
            0);
        // The row without a checksum counts as unknown, and the deep check still exits 0.
        QVERIFY2(out.contains("1 document was written before there were checksums"), out.constData());

        const QString tree = m_dir.filePath(QStringLiteral("share-upgrade"));
        QDir(tree).removeRecursively();
        QCOMPARE(makeTree(tree, 1, 2, 3000).size(), 2);
        // The import is the first operator command to write content; it adds the checksum column
        // and fills it for the documents it stores.
        QVERIFY2(ctl(importDirArgs(tree, m_t.url().toString()), &out) == 0, out.constData());
        QCOMPARE(
            ctl({QStringLiteral("fsck"), QStringLiteral("--deep"), QStringLiteral("--db"), m_t.url().toString()}, &out),
            0);
        // The deep check now reads and compares the 2 imported documents, while the older row
        // stays unknown.
        QVERIFY2(out.contains("read the content of 2 documents and compared"), out.constData());
        QVERIFY2(out.contains("1 document was written before there were checksums"), out.constData());
    }

    void childImportsTree()
    {
        // Outside the child this slot only skips; the parent starts it by name through
        // KilledChild.
        if (!m_child)
            QSKIP("helper of the import tests, runs only in their child process");
        CurrentUser admin;
        QVERIFY(DirectoryImport::loadUser(db(), QStringLiteral("Admin"), &admin).ok());
        // Reads as 0 when the variable is unset, so the child then imports without pausing.
        const int delay = qEnvironmentVariableIntValue(kChildDelay);
        QTextStream out(stdout);
        DirectoryImport::Summary summary;
        const Outcome o = DirectoryImport(db(), admin)
                              .run(
                                  qEnvironmentVariable(kChildTree), qEnvironmentVariable(kChildFolder).toLongLong(),
                                  [&](const DirectoryImport::Step& s) {
                                      // Only imported files are printed and followed by a pause.
                                      // Qt::endl flushes each line, so the parent's readUntil sees
                                      // it at once.
                                      if (s.event == DirectoryImport::Event::Imported) {
                                          out << "[" << s.index << "/" << s.total << "] imported " << s.path
                                              << Qt::endl;
                                          QThread::msleep(delay);
                                      }
                                  },
                                  &summary);
        QVERIFY2(o.ok(), qPrintable(o.message));
        // The final total, printed only if the child is not killed first.
        out << "imported " << summary.imported << Qt::endl;
    }
};

PELMORA_TEST_MAIN(TestOperatorCommands)
#include "TestOperatorCommands.moc"
