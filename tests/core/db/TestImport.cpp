/*
 * Tests document import against a real database: name splitting, shortcut refusal, size text, what
 * a folder import writes (row, content chunks and log), template-library flags, start checks,
 * version numbering and attachments, failures and cancellation. The same binary also runs as a
 * child process. initTestCase opens a child database when one of the child environment variables
 * is set, and db() then routes every query there, so the parent-only tests skip themselves and the
 * helper slots childImportsSlowly and childAddsVersions run instead. The parent starts children
 * through KilledChild and talks to them only through their stdout lines and a go file. It then
 * checks the shared database after the children finish or are killed.
 */
#include "DocumentFixture.h"
#include "KilledChild.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "data/CurrentUser.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentImport.h"
#include "docstore/DocumentRow.h"
#include "docstore/DocumentSave.h"

#include <QApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Started as "TestImport childImportsSlowly" with these variables, the test binary becomes the importing client
// that killedImportLeavesCleanDatabase kills.
static const char kChildDb[] = "PELMORA_IMPORT_CHILD_DB";
// Holds the two file paths joined by a newline, small first, which childImportsSlowly splits and
// imports in that order.
static const char kChildFiles[] = "PELMORA_IMPORT_CHILD_FILES";
// Started as "TestImport childAddsVersions", the test binary is one of the clients that
// concurrentVersionsGetDistinctNumbers runs side by side on one document.
static const char kVersionChildDb[] = "PELMORA_VERSION_CHILD_DB";
// The child reads the document id from this variable, the way ("import", "save" or "attach") from
// the next one, then the number of entries to add, and the path of the go file whose appearance
// starts all children at once.
static const char kVersionChildDocument[] = "PELMORA_VERSION_CHILD_DOCUMENT";
static const char kVersionChildWay[] = "PELMORA_VERSION_CHILD_WAY";
static const char kVersionChildCount[] = "PELMORA_VERSION_CHILD_COUNT";
static const char kVersionChildGo[] = "PELMORA_VERSION_CHILD_GO";

// Each slot runs against a database reset in init, so tests see only rows they create themselves;
// a slot ending in _data feeds rows to the slot of the same name.
class TestImport : public QObject
{
    Q_OBJECT

    static constexpr qint64 C = ContentStore::ChunkSize;

    // Parent-side database, used through db() only when m_child is false.
    TestDb m_t;
    // Temporary directory for every source file writeFile creates, the restored file and the go
    // files; QTemporaryDir removes it with the object.
    QTemporaryDir m_dir;
    // Importing user for every test except startIsRefusedWithoutTargetFilesOrRight; set up in
    // initTestCase as a manager with code Admin, which the log assertions expect.
    CurrentUser m_admin;
    // True when this process was started as a child; decides which connection db() returns and
    // which slots skip.
    bool m_child = false;
    Db m_childDb;

    Db& db() { return m_child ? m_childDb : m_t.db(); }

    // A file of the given size with bytes that differ from chunk to chunk.
    QString writeFile(const QString& name, qint64 size)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        // Returns an empty path if the file cannot be opened.
        QByteArray block(4096, Qt::Uninitialized);
        for (qint64 done = 0; done < size;) {
            // The byte at file offset k is k*7 % 251, so offset 40 holds 29; the pattern follows
            // the offset, not the block, and the last block is filled in full but only the
            // remaining n bytes are written.
            for (int i = 0; i < block.size(); ++i)
                block[i] = char((done + i) * 7 % 251);
            const qint64 n = std::min<qint64>(block.size(), size - done);
            f.write(block.constData(), n);
            done += n;
        }
        return path;
    }
    QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Returns the first column of the first row as a number; the queries here are COUNT or MAX, so
    // the result is a count or the highest version.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    // Number of stored content chunks for a document id.
    qint64 chunks(qint64 id) { return count(QStringLiteral("SELECT COUNT(*) FROM T_FileData WHERE FileID=?"), {id}); }
    qint64 rowsNamed(const QString& name)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE FileName=?"), {name});
    }
    // A document whose chain holds versions 1 to highest, the first being the initial and default row.
    qint64 addChain(int highest)
    {
        const qint64 d = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,IsCSBB,"
                           "FileVers) VALUES('plan','doc',0,7,'Admin',0,1,1)"),
            {});
        for (int v = 2; v <= highest; ++v)
            db().run(QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,"
                                    "IsCSBB,FileVers) VALUES('plan','doc',0,7,'Admin',?,0,?)"),
                     {d, v});
        return d;
    }
    QStringList fileLog(qint64 d)
    {
        QStringList lines;
        // Ordered by ID so the lines come back in the order they were written.
        QSqlQuery q = db().exec(QStringLiteral("SELECT Cznr FROM T_FileOpenLog WHERE FileID=? ORDER BY ID"), {d});
        while (q.next())
            lines << q.value(0).toString();
        return lines;
    }
    void verifyClean() { DocumentFixture::verifyClean(db()); }

    // Import into a plain folder; only folderId is set.
    static DocumentImport::Target folderTarget(qint64 folder = 7)
    {
        DocumentImport::Target t;
        t.folderId = folder;
        return t;
    }
    // Target for adding to document d; attachment chooses between a numbered version and an
    // attachment, which the tests expect to get version 0.
    static DocumentImport::Target versionTarget(qint64 d, bool attachment)
    {
        DocumentImport::Target t;
        t.versionMode = true;
        t.documentId = d;
        t.attachment = attachment;
        return t;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_admin.usercode = QStringLiteral("Admin");
        m_admin.ismanager = true;
        QString error;
        // Either child variable makes this process a child; the second call runs only when the
        // first one returns false, and both write into the same m_childDb and error.
        m_child = KilledChild::openChildDb(kChildDb, &m_childDb, &error) ||
                  KilledChild::openChildDb(kVersionChildDb, &m_childDb, &error);
        // A child returns before PELMORA_REQUIRE_DB, so it never prepares the parent's database.
        if (m_child) {
            QVERIFY2(m_childDb.isOpen(), qPrintable(error));
            return;
        }
        PELMORA_REQUIRE_DB(m_t);
    }
    void init()
    {
        // Only the parent resets; a reset from a child would wipe the database the parent and the
        // other children are working on.
        if (!m_child)
            QVERIFY(m_t.reset());
    }

    void splitsAtTheLastDot_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("split");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        // splitName splits at the last dot and keeps letter case; it returns false when there is
        // no dot or either side would be empty, and the outputs are then not checked.
        QTest::newRow("two dots") << "report.final.doc" << true << "report.final"
                                  << "doc";
        QTest::newRow("letter case kept") << "A.LNK" << true << "A"
                                          << "LNK";
        QTest::newRow("no dot") << "README" << false << ""
                                << "";
        QTest::newRow("empty extension") << "notes." << false << ""
                                         << "";
        QTest::newRow("empty name") << ".profile" << false << ""
                                    << "";
    }
    void splitsAtTheLastDot()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, split);
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QString n, e;
        QCOMPARE(DocumentImport::splitName(fileName, &n, &e), split);
        if (split) {
            QCOMPARE(n, name);
            QCOMPARE(e, ext);
        }
    }

    void importsUnderTheSplitName()
    {
        const QString path = writeFile(QStringLiteral("report.final.doc"), 1000);
        DocumentImport import(db(), m_admin);
        // importFile stores the part before the last dot as FileName and the part after it as
        // FileExtName, so report.final.doc gives report.final and doc.
        const DocumentImport::Result r = import.importFile(path, folderTarget());
        QCOMPARE(r.status, DocumentImport::Status::Imported);
        QCOMPARE(r.statusText(), QStringLiteral("成功"));
        DocumentRow row;
        QVERIFY(DocumentRow::load(db(), r.id, &row));
        QCOMPARE(row.fileName, QStringLiteral("report.final"));
        QCOMPARE(row.fileExtName, QStringLiteral("doc"));
    }

    void namesWithoutNameOrExtensionAreSkippedWithoutStatus_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("no dot") << "README";
        QTest::newRow("empty extension") << "notes.";
        QTest::newRow("empty name") << ".profile";
    }
    void namesWithoutNameOrExtensionAreSkippedWithoutStatus()
    {
        QFETCH(QString, fileName);
        DocumentImport import(db(), m_admin);
        // A name that splitName rejects gives Skipped with an empty status text and writes no row,
        // unlike a failure, which has a status text.
        const DocumentImport::Result r = import.importFile(writeFile(fileName, 100), folderTarget());
        QCOMPARE(r.status, DocumentImport::Status::Skipped);
        QCOMPARE(r.statusText(), QString());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")), 0);
    }

    void shortcutsAreRefused_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("refused");
        // The refusal matches the text .lnk anywhere in the name and is case sensitive: a.lnk.txt
        // is refused while A.LNK imports.
        QTest::newRow("shortcut.lnk") << "shortcut.lnk" << true;
        QTest::newRow("inside the name") << "a.lnk.txt" << true;
        QTest::newRow("upper case is another text") << "A.LNK" << false;
    }
    void shortcutsAreRefused()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, refused);
        // checkAddable and importFile must agree: a refused name yields Refused from both and
        // leaves no row.
        const Outcome o = DocumentImport::checkAddable(fileName);
        QCOMPARE(o.kind, refused ? Outcome::Kind::Refused : Outcome::Kind::Done);
        if (refused)
            QCOMPARE(o.message, QStringLiteral("不允许导入.lnk文件。"));
        DocumentImport import(db(), m_admin);
        const DocumentImport::Result r = import.importFile(writeFile(fileName, 10), folderTarget());
        QCOMPARE(r.status, refused ? DocumentImport::Status::Refused : DocumentImport::Status::Imported);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")), refused ? 0 : 1);
    }

    void sizeTextInKilobytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Bytes are divided by 1024 and shown with at most two decimals, trailing zeros dropped:
        // 1034 gives 1.0097 and so 1.01, and 5242890 gives 5120.0098 and so 5120.01.
        QTest::newRow("empty") << qint64(0) << "0KB";
        QTest::newRow("half") << qint64(512) << "0.5KB";
        QTest::newRow("one") << qint64(1024) << "1KB";
        QTest::newRow("two decimals") << qint64(1034) << "1.01KB";
        // 128 is exactly 0.125 and rounds down to 0.12, while 384 is 0.375 and rounds up to 0.38:
        // ties go to the even last digit.
        QTest::newRow("half goes down to even") << qint64(128) << "0.12KB";
        QTest::newRow("half goes up to even") << qint64(384) << "0.38KB";
        QTest::newRow("large") << qint64(5 * 1024 * 1024 + 10) << "5120.01KB";
    }
    void sizeTextInKilobytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(DocumentImport::sizeText(bytes), text);
    }

    void folderImportStoresRowContentAndLog()
    {
        // One and a half chunks, so storage must split the content into a full chunk and a partial
        // one, giving two T_FileData rows.
        const QString path = writeFile(QStringLiteral("budget.xls"), C + C / 2);
        DocumentImport import(db(), m_admin);
        const DocumentImport::Result r = import.importFile(path, folderTarget(7));
        QCOMPARE(r.status, DocumentImport::Status::Imported);
        // Checks the values a plain folder import writes: size in bytes, folder 7 in FileHXClass,
        // the creator code, FileKey set to the name without extension, an empty FileMemo, UpID,
        // IsDel, IsMB and IsMBGK at zero, and IsCSBB and FileVers at 1 as for a chain head.
        QSqlQuery q = db().exec(QStringLiteral("SELECT FileSize, FileHXClass, Creator, FileKey, FileMemo, UpID, IsDel, "
                                               "IsMB, IsMBGK, IsCSBB, FileVers FROM T_FileInfo WHERE ID=?"),
                                {r.id});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), C + C / 2);
        QCOMPARE(q.value(1).toLongLong(), 7);
        QCOMPARE(q.value(2).toString(), QStringLiteral("Admin"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("budget"));
        QCOMPARE(q.value(4).toString(), QString());
        for (int column : {5, 6, 7, 8})
            QCOMPARE(q.value(column).toInt(), 0);
        QCOMPARE(q.value(9).toInt(), 1);
        QCOMPARE(q.value(10).toInt(), 1);
        // Releases the result set before the next queries run on the same connection.
        q.finish();
        QCOMPARE(chunks(r.id), 2);
        const QString back = m_dir.filePath(QStringLiteral("back.xls"));
        QString error;
        // Restoring the chunks into a new file and comparing its bytes with the source checks that
        // every chunk was stored, in order.
        QVERIFY2(
            ContentStore(db()).restoreToFile(r.id, QStringLiteral("budget"), QStringLiteral("xls"), back, {}, &error),
            qPrintable(error));
        QCOMPARE(readAll(back), readAll(path));
        // Exactly one T_Log line per import, naming the user and the full file name with
        // extension.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationUser='Admin' AND OprationContent=?"),
                       {QStringLiteral("[Admin]导入文档:budget.xls")}),
                 1);
    }

    void templateLibrariesSetTheFlags_data()
    {
        QTest::addColumn<int>("library");
        QTest::newRow("private") << 0;
        QTest::newRow("public") << 1;
        QTest::newRow("blank") << 2;
    }
    void templateLibrariesSetTheFlags()
    {
        QFETCH(int, library);
        DocumentImport::Target t;
        // libraryOfEntry converts the entry index into the Target's library value; the row then
        // gets IsMB 1, IsMBGK equal to the index, and FileHXClass 0, since no folder is set.
        t.library = DocumentImport::libraryOfEntry(library);
        DocumentImport import(db(), m_admin);
        // checkStart with one file must pass for the manager user before the import.
        QVERIFY(import.checkStart(t, 1).ok());
        const DocumentImport::Result r = import.importFile(writeFile(QStringLiteral("form.doc"), 10), t);
        QCOMPARE(r.status, DocumentImport::Status::Imported);
        QSqlQuery q = db().exec(QStringLiteral("SELECT IsMB, IsMBGK, FileHXClass FROM T_FileInfo WHERE ID=?"), {r.id});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), library);
        QCOMPARE(q.value(2).toInt(), 0);
    }

    void startIsRefusedWithoutTargetFilesOrRight_data()
    {
        QTest::addColumn<int>("library");
        QTest::addColumn<qint64>("folder");
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("userqx");
        QTest::addColumn<QString>("message");
        // Holds both rights 17 and 18 between commas, so the first two rows fail only for a
        // missing target or missing files.
        const QString all = QStringLiteral(",17,18,");
        // Library -1 with folder 0 means no target at all; with folder 7 the check moves on to the
        // file count.
        QTest::newRow("no target") << -1 << qint64(0) << 1 << all << "导入目录不能为空。";
        QTest::newRow("no files") << -1 << qint64(7) << 0 << all << "需添加要上传的文档。";
        // Library 1 needs right 18 and library 2 needs right 17, while library 0 passes with no
        // rights; an empty message means the start is allowed.
        QTest::newRow("public library without 18")
            << 1 << qint64(0) << 1 << ",17,"
            << "对不起，你没有将文档存储至公共模板库的权限(请与系统管理员联系)。";
        QTest::newRow("blank library without 17") << 2 << qint64(0) << 1 << ",18,"
                                                  << "对不起，你没有将文档存储至空白模板库的权限(请与系统管理员联系)。";
        QTest::newRow("public library with 18") << 1 << qint64(0) << 1 << ",18,"
                                                << "";
        QTest::newRow("blank library with 17") << 2 << qint64(0) << 1 << ",17,"
                                               << "";
        QTest::newRow("private library needs no right") << 0 << qint64(0) << 1 << ""
                                                        << "";
    }
    void startIsRefusedWithoutTargetFilesOrRight()
    {
        QFETCH(int, library);
        QFETCH(qint64, folder);
        QFETCH(int, files);
        QFETCH(QString, userqx);
        QFETCH(QString, message);
        // User u1 is not a manager and gets its rights only from the UserQX text of this row.
        QVERIFY(
            db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID,UserQX) VALUES('u1','用户一',1,?)"), {userqx}));
        CurrentUser u;
        u.usercode = QStringLiteral("u1");
        DocumentImport::Target t;
        t.library = library;
        t.folderId = folder;
        const Outcome o = DocumentImport(db(), u).checkStart(t, files);
        QCOMPARE(o.message, message);
        // ok() must be true exactly when no message is given.
        QCOMPARE(o.ok(), message.isEmpty());
    }

    void versionsFollowTheHighestOfTheChain()
    {
        // Head plus versions 2 to 4, so loadDocument must report 4 as the highest.
        const qint64 d = addChain(4);
        DocumentImport import(db(), m_admin);
        DocumentRow row;
        int highest = 0;
        QVERIFY(import.loadDocument(d, &row, &highest).ok());
        QCOMPARE(highest, 4);
        QList<int> versions;
        // Successive imports into the same document keep counting from the chain's highest, giving
        // 5, then 6, then 7. Each is a non-head row under d that carries the head's folder 7.
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            const DocumentImport::Result r =
                import.importFile(writeFile(QLatin1String(name), 100), versionTarget(d, false));
            QCOMPARE(r.status, DocumentImport::Status::Imported);
            versions << r.version;
            DocumentRow v;
            QVERIFY(DocumentRow::load(db(), r.id, &v));
            QCOMPARE(v.upId, d);
            QCOMPARE(v.folderId, 7);
            QCOMPARE(v.isCsbb, false);
            QCOMPARE(v.fileVers, r.version);
        }
        QCOMPARE(versions, (QList<int>{5, 6, 7}));
        // Each new version writes one T_FileOpenLog line against the head id d, naming its number
        // and the full file name.
        QCOMPARE(fileLog(d), (QStringList{QStringLiteral("添加新版本,版本号为:5 文件名为：a.txt"),
                                          QStringLiteral("添加新版本,版本号为:6 文件名为：b.txt"),
                                          QStringLiteral("添加新版本,版本号为:7 文件名为：c.txt")}));
    }

    void attachmentsGetVersionZero()
    {
        // Attachments become rows under d with FileVers 0 and IsCSBB 0, and they write a log line
        // of their own kind.
        const qint64 d = addChain(4);
        DocumentImport import(db(), m_admin);
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            const DocumentImport::Result r =
                import.importFile(writeFile(QLatin1String(name), 100), versionTarget(d, true));
            QCOMPARE(r.status, DocumentImport::Status::Imported);
            QCOMPARE(r.version, 0);
        }
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE UpID=? AND FileVers=0 AND IsCSBB=0"), {d}),
                 3);
        QCOMPARE(fileLog(d).first(), QStringLiteral("附加文档：a.txt"));
        // Attachments do not raise the version number.
        QCOMPARE(import.importFile(writeFile(QStringLiteral("d.txt"), 100), versionTarget(d, false)).version, 5);
    }

    void missingDocumentIsReported()
    {
        // No document 424242 exists after the reset in init.
        DocumentImport import(db(), m_admin);
        DocumentRow row;
        const Outcome o = import.loadDocument(424242, &row, nullptr);
        QCOMPARE(o.kind, Outcome::Kind::Refused);
        QCOMPARE(o.message, QStringLiteral("未找到此文档。"));
        // Importing as a version of the missing document fails with the failure status text and
        // writes nothing.
        const DocumentImport::Result r =
            import.importFile(writeFile(QStringLiteral("a.txt"), 10), versionTarget(424242, false));
        QCOMPARE(r.statusText(), QStringLiteral("失败"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")), 0);
    }

    void heldOrEmptyFilesFailAndTheOthersImport()
    {
        const QString held = writeFile(QStringLiteral("held.doc"), 100);
        const QString empty = writeFile(QStringLiteral("empty.doc"), 0);
        const QString good = writeFile(QStringLiteral("good.doc"), 100);
        // Another program's whole-file lock, as an editor takes one.
        const int fd = ::open(QFile::encodeName(held).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        // The flock lock is held on the descriptor until the close below, so all four imports run
        // while held.doc is locked.
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        DocumentImport import(db(), m_admin);
        const DocumentImport::Result r1 = import.importFile(held, folderTarget());
        const DocumentImport::Result r2 = import.importFile(empty, folderTarget());
        // gone.doc was never written, which covers a missing source file.
        const DocumentImport::Result r3 = import.importFile(m_dir.filePath(QStringLiteral("gone.doc")), folderTarget());
        const DocumentImport::Result r4 = import.importFile(good, folderTarget());
        ::close(fd);
        // A locked, an empty and a missing file each fail with the failure text; none of them
        // stops the next file, so good.doc still imports as the only row.
        for (const DocumentImport::Result& r : {r1, r2, r3}) {
            QCOMPARE(r.status, DocumentImport::Status::Failed);
            QCOMPARE(r.statusText(), QStringLiteral("失败"));
        }
        QCOMPARE(r4.status, DocumentImport::Status::Imported);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")), 1);
    }

    void cancelMidFileLeavesThatFileOut()
    {
        // first has two chunks and second has five, so a cancel at the third chunk of second
        // leaves two of its chunks already stored.
        const QString first = writeFile(QStringLiteral("first.doc"), C + 10);
        const QString second = writeFile(QStringLiteral("second.doc"), 4 * C + 10);
        DocumentImport import(db(), m_admin);
        const DocumentImport::Result r1 = import.importFile(first, folderTarget());
        QCOMPARE(r1.status, DocumentImport::Status::Imported);
        int calls = 0;
        // Cancelled while the third chunk is stored.
        const DocumentImport::Result r2 = import.importFile(second, folderTarget(), [&](qint64 done, qint64) {
            ++calls;
            return done < 3;
        });
        // Cancelled carries an empty status text; no row, chunk or log line of second remains,
        // while first keeps its row and its two chunks.
        QCOMPARE(r2.status, DocumentImport::Status::Cancelled);
        QCOMPARE(r2.statusText(), QString());
        QCOMPARE(calls, 3);
        QCOMPARE(rowsNamed(QStringLiteral("second")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData WHERE FileName LIKE 'second%'")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent LIKE '%second%'")), 0);
        QCOMPARE(rowsNamed(QStringLiteral("first")), 1);
        QCOMPARE(chunks(r1.id), 2);
        verifyClean();
    }

    void quotesInNamesAreStoredAsTyped()
    {
        // The stored name must keep the quotes and the semicolon exactly, and the log line must
        // carry the full name as typed.
        const QString fileName = QStringLiteral("it's \"ours\"; drop.txt");
        const QString path = writeFile(fileName, 300);
        DocumentImport import(db(), m_admin);
        const DocumentImport::Result r = import.importFile(path, folderTarget());
        QCOMPARE(r.status, DocumentImport::Status::Imported);
        DocumentRow row;
        QVERIFY(DocumentRow::load(db(), r.id, &row));
        QCOMPARE(row.fileName, QStringLiteral("it's \"ours\"; drop"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent=?"),
                       {QString(QStringLiteral("[Admin]导入文档:") + fileName)}),
                 1);
        verifyClean();
    }

    // A client killed in the middle of a file leaves no row without content and no content without a row.
    void killedImportLeavesCleanDatabase()
    {
        // Only the parent drives the child; when this binary runs as a child, the slot must not
        // start another.
        if (m_child)
            QSKIP("runs in the parent");
        const QString small = writeFile(QStringLiteral("small.doc"), 1000);
        // Twelve chunks at 150 ms each keep big in progress long after chunk 4, so the kill lands
        // in the middle of the file.
        const QString big = writeFile(QStringLiteral("big.doc"), 12 * C);
        KilledChild child;
        // The child gets the parent's database URL and both paths; it imports small fully, then
        // big.
        QVERIFY(child.start(QStringLiteral("childImportsSlowly"),
                            {{QLatin1String(kChildDb), m_t.url().toString()},
                             {QLatin1String(kChildFiles), small + QLatin1Char('\n') + big}}));
        // Reading up to chunk 4 of big ensures that small is already imported and big has chunks
        // stored when kill() arrives.
        const QByteArray out = child.readUntil("chunk 4 of big");
        QVERIFY2(out.contains("chunk 4 of big"), out.constData());
        child.kill();
        QVERIFY(child.waitForFinished());
        // CrashExit confirms the child died from the kill rather than finishing.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // small keeps its one row and its single chunk; big leaves neither a row nor chunks, and
        // no chunk points at a missing row.
        QCOMPARE(rowsNamed(QStringLiteral("small")), 1);
        QCOMPARE(rowsNamed(QStringLiteral("big")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData WHERE FileID NOT IN(SELECT ID FROM "
                                      "T_FileInfo)")),
                 0);
        verifyClean();
        // The program given by PELMORACTL_EXE runs its fsck command on the same database; it has
        // 60 seconds and must exit normally with code 0, and its output is shown on failure.
        QProcess fsck;
        fsck.start(QStringLiteral(PELMORACTL_EXE),
                   {QStringLiteral("fsck"), QStringLiteral("--db"), m_t.url().toString()});
        QVERIFY(fsck.waitForFinished(60000));
        QVERIFY2(fsck.exitStatus() == QProcess::NormalExit && fsck.exitCode() == 0,
                 QByteArray(fsck.readAllStandardOutput() + fsck.readAllStandardError()).constData());
    }

    // Clients adding versions to one document at the same moment, by import or by saving from the document
    // window, each get a number of their own, and none fails for the lock the others hold.
    void concurrentVersionsGetDistinctNumbers_data()
    {
        // Each entry starts one child with that way, so every data row runs six clients.
        QTest::addColumn<QStringList>("ways");
        QTest::newRow("imports") << QStringList{"import", "import", "import", "import", "import", "import"};
        QTest::newRow("imports beside saves") << QStringList{"import", "save", "import", "save", "import", "save"};
        QTest::newRow("imports beside attachments")
            << QStringList{"import", "attach", "import", "attach", "import", "attach"};
    }
    void concurrentVersionsGetDistinctNumbers()
    {
        if (m_child)
            QSKIP("runs in the parent");
        QFETCH(QStringList, ways);
        // Each child adds 15 entries, so the imports row expects 90 numbered versions.
        constexpr int perChild = 15;
        // The chain holds versions 1 to 3, so new numbers begin at 4.
        const qint64 d = addChain(3);
        // The go file is named after the data tag, so a file left from an earlier row cannot start
        // this row's children early.
        const QString go = m_dir.filePath(QStringLiteral("go-%1").arg(QTest::currentDataTag()));
        QList<KilledChild*> children;
        // Deletes every child however the slot exits, including through a failed QVERIFY.
        const auto cleanup = qScopeGuard([&] { qDeleteAll(children); });
        for (const QString& way : ways) {
            children << new KilledChild;
            QVERIFY(children.last()->start(QStringLiteral("childAddsVersions"),
                                           {{QLatin1String(kVersionChildDb), m_t.url().toString()},
                                            {QLatin1String(kVersionChildDocument), QString::number(d)},
                                            {QLatin1String(kVersionChildWay), way},
                                            {QLatin1String(kVersionChildCount), QString::number(perChild)},
                                            {QLatin1String(kVersionChildGo), go}}));
        }
        // Every child must be waiting before the go file appears, so that their additions overlap.
        for (KilledChild* child : children) {
            const QByteArray out = child->readUntil("ready");
            QVERIFY2(out.contains("ready"), out.constData());
        }
        // Creating the empty go file releases every child at once.
        QFile start(go);
        QVERIFY(start.open(QIODevice::WriteOnly));
        start.close();
        for (KilledChild* child : children) {
            const QByteArray out = child->readUntil("added all");
            QVERIFY2(out.contains("added all"), QByteArray(out + child->readAllStandardError()).constData());
            QVERIFY(child->waitForFinished());
        }

        // Versions 4 upwards without a gap or a twin; attachments stay at 0.
        const int numbered = perChild * int(ways.count(QStringLiteral("import")) + ways.count(QStringLiteral("save")));
        const int attached = perChild * int(ways.count(QStringLiteral("attach")));
        // With numbered at 90, the chain must hold 92 numbered rows under d (versions 2 and 3 plus
        // 90 new ones), 93 distinct numbers counting the head, and a maximum of 93. That means
        // numbers 1 to 93 with no gap and no twin.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE UpID=? AND FileVers>0"), {d}),
                 numbered + 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(DISTINCT FileVers) FROM T_FileInfo WHERE (UpID=? OR ID=?)"
                                      " AND FileVers>0"),
                       {d, d}),
                 numbered + 3);
        QCOMPARE(count(QStringLiteral("SELECT MAX(FileVers) FROM T_FileInfo WHERE UpID=?"), {d}), numbered + 3);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE UpID=? AND FileVers=0"), {d}), attached);
        // Each access-log line names the number its row got.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog WHERE FileID=?"), {d}), numbered + attached);
        // Builds the expected log line from each new row's stored number and name, then compares
        // both lists sorted, since the children write in no fixed order.
        QSqlQuery q =
            db().exec(QStringLiteral("SELECT FileVers,FileName FROM T_FileInfo WHERE UpID=? AND FileVers>3"), {d});
        QStringList expected;
        while (q.next())
            expected << QStringLiteral("添加新版本,版本号为:%1 文件名为：%2.txt")
                            .arg(q.value(0).toInt())
                            .arg(q.value(1).toString());
        q.finish();
        QStringList logged = fileLog(d).filter(QStringLiteral("添加新版本"));
        expected.sort();
        logged.sort();
        QCOMPARE(logged, expected);
        verifyClean();
    }

    // One client of concurrentVersionsGetDistinctNumbers.
    void childAddsVersions()
    {
        // Skips unless concurrentVersionsGetDistinctNumbers started this process with the version
        // child variables.
        if (!qEnvironmentVariableIsSet(kVersionChildDb))
            QSKIP("helper of concurrentVersionsGetDistinctNumbers, runs only in its child process");
        const qint64 d = qEnvironmentVariable(kVersionChildDocument).toLongLong();
        const QString way = qEnvironmentVariable(kVersionChildWay);
        const int total = qEnvironmentVariableIntValue(kVersionChildCount);
        // The way plus the process id makes names unique across children, so every row and log
        // line can be traced to one client.
        const QString tag = QStringLiteral("%1-%2").arg(way).arg(QCoreApplication::applicationPid());
        QTextStream out(stdout);
        // ready tells the parent this client has connected and is waiting; it then polls every 5
        // ms for the go file.
        out << "ready" << Qt::endl;
        while (!QFileInfo::exists(qEnvironmentVariable(kVersionChildGo)))
            QThread::msleep(5);
        DocumentImport import(db(), m_admin);
        DocumentSave save(db(), m_admin);
        for (int i = 0; i < total; ++i) {
            const QString name = QStringLiteral("%1-%2").arg(tag).arg(i);
            // Sizes grow with i, so no two files of one child have the same size.
            const QString path = writeFile(name + QStringLiteral(".txt"), 100 + i);
            // save goes through DocumentSave::saveAsVersion, with name and extension passed
            // separately; import and attach go through importFile, with the attachment flag set
            // only for attach.
            if (way == QLatin1String("save")) {
                DocumentRow created;
                const Outcome o = save.saveAsVersion(d, name, QStringLiteral("txt"), path, {}, &created);
                // Any failure, including one caused by another client holding a lock, fails the
                // child, and the parent then never sees added all.
                QVERIFY2(o.ok(), qPrintable(o.message));
            } else {
                const DocumentImport::Result r =
                    import.importFile(path, versionTarget(d, way == QLatin1String("attach")));
                QVERIFY2(r.status == DocumentImport::Status::Imported, qPrintable(r.message));
            }
        }
        out << "added all" << Qt::endl;
    }

    // The client that killedImportLeavesCleanDatabase kills: imports its files, the last one slowly.
    void childImportsSlowly()
    {
        // Skips unless m_child is set.
        if (!m_child)
            QSKIP("helper of killedImportLeavesCleanDatabase, runs only in its child process");
        DocumentImport import(db(), m_admin);
        QTextStream out(stdout);
        for (const QString& path : qEnvironmentVariable(kChildFiles).split(QLatin1Char('\n'))) {
            const QString base = QFileInfo(path).baseName();
            // Prints one line per stored chunk and then sleeps 150 ms, which gives the parent time
            // to kill the process while big is in progress.
            const DocumentImport::Result r = import.importFile(path, folderTarget(), [&](qint64 done, qint64) {
                out << "chunk " << done << " of " << base << Qt::endl;
                QThread::msleep(150);
                return true;
            });
            // small must import fully before big starts.
            QCOMPARE(r.status, DocumentImport::Status::Imported);
            out << "imported " << base << Qt::endl;
        }
        // Reaching this line means big finished, so the kill came too late and the test fails.
        QFAIL("the parent should have killed this process before the last file was stored");
    }
};

PELMORA_TEST_MAIN(TestImport)
#include "TestImport.moc"
