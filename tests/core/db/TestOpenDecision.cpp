/*
 * Pins how opening a document is decided and carried out, against a database rebuilt before every
 * test. OpenDecision::decide turns lock, public-folder rights, creator and share rows into
 * read-only or writable with a message. OfficeTypes maps an extension to a client program ID.
 * DocumentDownload rebuilds the stored chunks into a file, writes the logs, and refuses when the
 * target file is held. Documents are written straight with SQL by addDocument or addStored and
 * read back through DocumentFixture::row before each call, so every call sees the rows exactly as
 * the test set them.
 */
#include "DocumentFixture.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "data/CurrentUser.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentDownload.h"
#include "docstore/DocumentRow.h"
#include "docstore/OfficeTypes.h"
#include "docstore/OpenDecision.h"
#include "docstore/OpenedDocument.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The user u1 opens documents of u1 and u2; public folder "财务" is where a folder lock comes from.
class TestOpenDecision : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Shared by every test for the rebuilt files; the tests use different document names (REPORT,
    // memo, notes, broken), so one test's file does not meet another's.
    QTemporaryDir m_dir;
    // The account every decision and download is made for; only its usercode and xm are filled.
    CurrentUser m_u1;
    // ID of the public folder 财务, made anew by init(). It is passed to decide() as the folder the
    // document is opened from, and written to KeyPublicFolder for a folder lock.
    qint64 m_folder = 0;
    // ID of the personal subfolder 报表 under 我的; every document made by addDocument is filed there.
    qint64 m_personal = 0;

    Db& db() { return m_t.db(); }

    // Inserts a document filed in the personal folder with size 0. With upId 0 the row is a
    // default version (IsCSBB 1); a non-zero upId makes it a further version of that document,
    // with IsCSBB 0 and the given version number.
    qint64 addDocument(const QString& name, const QString& ext, const QString& creator, qint64 upId = 0, int vers = 1)
    {
        return db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,IsCSBB,"
                           "FileVers) VALUES(?,?,0,?,?,?,?,?)"),
            {name, ext, m_personal, creator, upId, upId == 0 ? 1 : 0, vers});
    }
    qint64 addStored(const QString& name, const QString& ext, const QByteArray& bytes)
    {
        const qint64 id = addDocument(name, ext, QStringLiteral("u1"));
        // addDocument always leaves the size at 0, so it is set to the byte count here before the
        // content is stored.
        db().run(QStringLiteral("UPDATE T_FileInfo SET FileSize=? WHERE ID=?"), {qint64(bytes.size()), id});
        QString error;
        // A failed store only warns, so the test fails later, where the content is fetched or
        // compared.
        if (!ContentStore(db()).storeBytes(id, name, ext, bytes, &error))
            qWarning() << error;
        return id;
    }
    DocumentRow row(qint64 id) { return DocumentFixture::row(db(), id); }
    // Reads the first value of a scalar query as an integer; a NULL or invalid result reads as 0.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(m_dir.isValid());
        m_u1.usercode = QStringLiteral("u1");
        m_u1.xm = QStringLiteral("用户一");
    }
    void init()
    {
        // Every test starts from empty tables, so the IDs and log counts one test sees never come
        // from another.
        QVERIFY(m_t.reset());
        // The public folder whose name appears in the folder-lock message.
        m_folder =
            db().insertReturningId(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort) VALUES('财务',0,0)"), {});
        const qint64 top =
            db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('我的',0,0)"), {});
        // 报表 under 我的: locationText renders this chain as \\我的\\报表.
        m_personal =
            db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('报表',?,0)"), {top});
        QVERIFY(m_folder > 0 && m_personal > 0);
        // Both accounts share Dept_ID 1; u2 plays the creator or lock holder the rows set against
        // u1.
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES('u1','用户一',1)")));
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES('u2','用户二',1)")));
    }

    void readOnlyDecision_data()
    {
        QTest::addColumn<QString>("creator");
        QTest::addColumn<int>("isKey");
        QTest::addColumn<QString>("keyUser");
        QTest::addColumn<bool>("folderLock");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("folderRights"); // six rights of u1 on the public folder, empty for none
        QTest::addColumn<int>("share");            // IsReadOnly of a share with u1, -1 for none
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("message");

        // Rows with flag "2" depend on folderRights, and rows with flag "1" depend on creator and
        // share. A lock held by u1 makes the document writable under either flag, with no rights
        // and no share.
        QTest::newRow("own lock") << "u2" << 1 << "u1" << false << "1"
                                  << "" << -1 << false << "";
        // The key user is matched without regard to letter case.
        QTest::newRow("own lock in other letter case") << "u2" << 1 << "U1" << false << "2"
                                                       << "" << -1 << false << "";
        // A lock held by someone else outweighs being the creator and having a writable share; the
        // message names the lock holder.
        QTest::newRow("other's lock, even for the creator")
            << "u1" << 1 << "u2" << false << "1"
            << "" << 1 << true << "当前文件已被用户:u2锁定。默认以只读方式打开。";
        // KeyUser "0" with KeyPublicFolder set is a folder lock. It makes even the creator
        // read-only, and the message names the folder.
        QTest::newRow("folder lock, even for the creator")
            << "u1" << 1 << "0" << true << "1"
            << "" << -1 << true << "该文档已被公共文件夹[财务]锁定。默认以只读方式浏览。";
        QTest::newRow("folder lock over the right to write")
            << "u2" << 1 << "0" << true << "2"
            << "110000" << -1 << true << "该文档已被公共文件夹[财务]锁定。默认以只读方式浏览。";
        // Without a lock under flag "2", the second of the six rights decides: 110000 writes,
        // 100000 only reads.
        QTest::newRow("public folder with 写入") << "u2" << 0 << "0" << false << "2"
                                                 << "110000" << -1 << false << "";
        QTest::newRow("public folder without 写入") << "u2" << 0 << "0" << false << "2"
                                                    << "100000" << -1 << true << "";
        // Under flag "2", being the creator gives no writing without the right.
        QTest::newRow("public folder: being the creator is not enough") << "u1" << 0 << "0" << false << "2"
                                                                        << "100000" << -1 << true << "";
        QTest::newRow("creator") << "u1" << 0 << "0" << false << "1"
                                 << "" << -1 << false << "";
        // The share's IsReadOnly works against its name: 1 grants writing, and 0 leaves the
        // document read-only.
        QTest::newRow("writable share (IsReadOnly 1)") << "u2" << 0 << "0" << false << "1"
                                                       << "" << 1 << false << "";
        QTest::newRow("read-only share (IsReadOnly 0)") << "u2" << 0 << "0" << false << "1"
                                                        << "" << 0 << true << "";
        // With no lock, no ownership and no share, another user's document under flag "1" opens
        // read-only with an empty message.
        QTest::newRow("no share") << "u2" << 0 << "0" << false << "1"
                                  << "" << -1 << true << "";
    }
    void readOnlyDecision()
    {
        QFETCH(QString, creator);
        QFETCH(int, isKey);
        QFETCH(QString, keyUser);
        QFETCH(bool, folderLock);
        QFETCH(QString, flag);
        QFETCH(QString, folderRights);
        QFETCH(int, share);
        QFETCH(bool, readOnly);
        QFETCH(QString, message);

        const qint64 id = addDocument(QStringLiteral("plan"), QStringLiteral("doc"), creator);
        // KeyPublicFolder stays 0 unless the row asks for a folder lock.
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=?, KeyUser=?, KeyPublicFolder=? WHERE ID=?"),
                         {isKey, keyUser, folderLock ? m_folder : 0, id}));
        // ZxFwQX is written as "<folder id>,1,<six rights>"; for folder ID 7 and rights 110000 it
        // reads 7,1,110000. Rows with empty rights leave the column as init() made it.
        if (!folderRights.isEmpty())
            QVERIFY(db().run(QStringLiteral("UPDATE T_User SET ZxFwQX=? WHERE ZH='u1'"),
                             {QStringLiteral("%1,1,%2").arg(m_folder).arg(folderRights)}));
        if (share >= 0)
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'u1',?)"),
                             {id, share}));
        OpenDecision d;
        QString error;
        // A false return carries its reason in error, which becomes the failure text.
        QVERIFY2(OpenDecision::decide(db(), row(id), flag, m_folder, m_u1, &d, &error), qPrintable(error));
        QCOMPARE(d.readOnly, readOnly);
        QCOMPARE(d.message, message);
        // statusText() follows readOnly alone, whatever the message says.
        QCOMPARE(d.statusText(), readOnly ? QStringLiteral("状态：只读") : QStringLiteral("状态：可写"));
    }

    // A share recorded on the default version d also covers a later version v whose UpID is d.
    // Opening v as u1 is writable although no share names v.
    void shareOfTheDocumentCountsForItsVersions()
    {
        const qint64 d = addDocument(QStringLiteral("plan"), QStringLiteral("doc"), QStringLiteral("u2"));
        const qint64 v = addDocument(QStringLiteral("plan"), QStringLiteral("doc"), QStringLiteral("u2"), d, 2);
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'u1',1)"), {d}));
        OpenDecision decision;
        // Flag "1" and context folder 0: no public folder takes part in the decision.
        QVERIFY(OpenDecision::decide(db(), row(v), QStringLiteral("1"), 0, m_u1, &decision));
        QVERIFY(!decision.readOnly);
    }

    // Matching ignores letter case, as the DOCX and Xlsx rows show; txt and pdf neither open in
    // the client nor have a program ID.
    void extensionTable_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("inClient");
        QTest::addColumn<QString>("progId");
        QTest::newRow("REPORT.DOCX") << "DOCX" << true << "Word.Document";
        QTest::newRow("doc") << "doc" << true << "Word.Document";
        QTest::newRow("xls") << "xls" << true << "Excel.Sheet";
        QTest::newRow("Xlsx") << "Xlsx" << true << "Excel.Sheet";
        QTest::newRow("ppt") << "ppt" << true << "PowerPoint.Show";
        QTest::newRow("pptx") << "pptx" << true << "PowerPoint.Show";
        QTest::newRow("vsdx") << "vsdx" << true << "Visio.Drawing";
        QTest::newRow("mpp") << "mpp" << true << "MSProject.Project";
        QTest::newRow("notes.txt") << "txt" << false << "";
        QTest::newRow("pdf") << "pdf" << false << "";
        // opensInClient and progId can disagree: these short extensions count as opening in the
        // client yet get an empty program ID. The refusal test relies on "do" for its type without
        // a host.
        QTest::newRow("do passes the containment test") << "do" << true << "";
        QTest::newRow("x passes it too") << "x" << true << "";
    }
    void extensionTable()
    {
        QFETCH(QString, ext);
        QFETCH(bool, inClient);
        QFETCH(QString, progId);
        QCOMPARE(OfficeTypes::opensInClient(ext), inClient);
        QCOMPARE(OfficeTypes::progId(ext), progId);
    }

    void statusTexts()
    {
        const qint64 d = addDocument(QStringLiteral("plan"), QStringLiteral("doc"), QStringLiteral("u1"));
        const qint64 v = addDocument(QStringLiteral("plan"), QStringLiteral("doc"), QStringLiteral("u1"), d, 3);
        QVERIFY(
            db().run(QStringLiteral("UPDATE T_FileInfo SET AddTime=?, UpdateTime=? WHERE ID=?"),
                     {QDateTime(QDate(2010, 9, 6), QTime(14, 5, 9)), QDateTime(QDate(2011, 1, 2), QTime(8, 0, 0)), d}));
        // IsCSBB 1 adds the default-version mark to version 1; version 3, made with UpID d, shows
        // only its number.
        QCOMPARE(DocumentDownload::versionText(row(d)), QStringLiteral("当前版本：1 (默认版本)"));
        QCOMPARE(DocumentDownload::versionText(row(v)), QStringLiteral("当前版本：3"));
        // The location is the personal folder chain from init(). Month, day and hour appear
        // without leading zeros, minutes and seconds with two digits, and four spaces separate the
        // parts.
        QCOMPARE(DocumentDownload::locationText(db(), row(d)),
                 QStringLiteral("位置：\\\\我的\\\\报表    创建时间：2010-9-6 14:05:09    最后更新：2011-1-2 8:00:00"));
    }

    void openingRebuildsLogsAndDecides()
    {
        // Five bytes past one chunk, so the document is stored as two chunks and rebuilding has to
        // join them in order.
        const QByteArray bytes(ContentStore::ChunkSize + 5, 'r');
        const qint64 id = addStored(QStringLiteral("REPORT"), QStringLiteral("DOCX"), bytes);
        OpenedDocument opened;
        const Outcome o =
            DocumentDownload(db(), m_u1).fetchForOpening(row(id), m_dir.path(), QStringLiteral("1"), 0, {}, &opened);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(opened.progId, QStringLiteral("Word.Document"));
        // The file is named from the stored name and extension, letter case kept, inside the given
        // directory.
        QCOMPARE(opened.path, m_dir.filePath(QStringLiteral("REPORT.DOCX")));
        QCOMPARE(opened.caption(), QStringLiteral("REPORT.DOCX"));
        QCOMPARE(opened.decision.statusText(), QStringLiteral("状态：可写"));
        QCOMPARE(opened.versionText, QStringLiteral("当前版本：1 (默认版本)"));
        QFile f(opened.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
        // A successful opening writes exactly one general log line and one open-log row.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent=?"),
                       {QStringLiteral("[u1]下载文档:REPORT.DOCX")}),
                 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog WHERE FileID=? AND UserCode='u1' AND "
                                      "Cznr='下载查看文档。'"),
                       {id}),
                 1);
    }

    // A refusal leaves the file as it was. "此文档已经打开。" still logs the opening (the window closes as after
    // any opening); a type without a host logs nothing, since the window stays open for another try.
    void openingIsRefusedWithoutTouchingTheFile_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("heldBy");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("logLines");
        QTest::newRow("held by another program") << "doc"
                                                 << "program"
                                                 << "此文档已经打开。" << 1;
        QTest::newRow("held by a document window") << "doc"
                                                   << "window"
                                                   << "此文档已经打开。" << 1;
        // A txt file, which the client does not open, is still refused when another program holds
        // it.
        QTest::newRow("other type held by a program") << "txt"
                                                      << "program"
                                                      << "此文档已经打开。" << 1;
        // "do" passes opensInClient but has no program ID, so the opening is refused as an
        // unsupported type, and no log is written.
        QTest::newRow("type without host") << "do"
                                           << "nobody"
                                           << "暂不支持此文档类型。" << 0;
    }
    void openingIsRefusedWithoutTouchingTheFile()
    {
        QFETCH(QString, ext);
        QFETCH(QString, heldBy);
        QFETCH(QString, message);
        QFETCH(int, logLines);
        // The store holds "new content" while the disk holds "old content", so any overwrite would
        // show in the final comparison.
        const qint64 id = addStored(QStringLiteral("memo"), ext, QByteArray("new content"));
        const QString path = m_dir.filePath(QStringLiteral("memo.") + ext);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
        old.close();
        // The descriptor is opened in every row. Only the "program" row takes an exclusive flock
        // on it, which stands for another program holding the file.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        if (heldBy == QLatin1String("program"))
            QCOMPARE(::flock(fd, LOCK_EX), 0);
        OpenedDocument opened;
        DocumentDownload download(db(), m_u1);
        // The held check is a lambda that reports the target path as held, standing for a document
        // window that has the file open.
        if (heldBy == QLatin1String("window"))
            download.setHeldCheck([&](const QString& p) { return p == path; });
        // The descriptor, and in the "program" row its lock, stays open through the call and is
        // closed only afterwards.
        const Outcome o = download.fetchForOpening(row(id), m_dir.path(), QStringLiteral("1"), 0, {}, &opened);
        ::close(fd);
        QCOMPARE(o.kind, Outcome::Kind::Refused);
        QCOMPARE(o.message, message);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old content"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent=?"),
                       {QVariant(QStringLiteral("[u1]下载文档:memo.") + ext)}),
                 logLines);
        // The whole log table is counted as well, so a refusal writes no other line.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log")), logLines);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog WHERE FileID=? AND UserCode='u1' AND "
                                      "Cznr='下载查看文档。'"),
                       {id}),
                 logLines);
    }

    void otherTypesComeBackForTheDesktop()
    {
        const qint64 id = addStored(QStringLiteral("notes"), QStringLiteral("txt"), QByteArray("hello"));
        OpenedDocument opened;
        QVERIFY(DocumentDownload(db(), m_u1)
                    .fetchForOpening(row(id), m_dir.path(), QStringLiteral("1"), 0, {}, &opened)
                    .ok());
        // An empty program ID tells the caller to hand the rebuilt file to the desktop.
        QCOMPARE(opened.progId, QString());
        QCOMPARE(opened.path, m_dir.filePath(QStringLiteral("notes.txt")));
    }

    void namesFromTheDatabaseStayInTheirDirectory()
    {
        QTemporaryDir outer;
        QDir(outer.path()).mkdir(QStringLiteral("target"));
        const QString target = outer.filePath(QStringLiteral("target"));
        // The stored name climbs one directory. The rebuilt file must still land directly in
        // target, and nothing may appear beside target in outer.
        const qint64 id = addStored(QStringLiteral("../escape"), QStringLiteral("txt"), QByteArray("x"));
        QString path;
        const Outcome o = DocumentDownload(db(), m_u1).fetchInto(row(id), target, {}, &path);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(target).absolutePath());
        QVERIFY(!QFileInfo::exists(outer.filePath(QStringLiteral("escape.txt"))));
    }

    void damagedContentIsReportedAndNothingLogged()
    {
        const qint64 id = addStored(QStringLiteral("broken"), QStringLiteral("txt"), QByteArray(100, 'b'));
        // Deleting every chunk leaves a document row whose content cannot be rebuilt.
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_FileData WHERE FileID=?"), {id}));
        QString path;
        const Outcome o = DocumentDownload(db(), m_u1).fetchInto(row(id), m_dir.path(), {}, &path);
        QCOMPARE(o.kind, Outcome::Kind::Failed);
        QVERIFY(!o.message.isEmpty());
        // The failure leaves no partial file behind and writes no open-log row.
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("broken.txt"))));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog")), 0);
    }
};

PELMORA_TEST_MAIN(TestOpenDecision)
#include "TestOpenDecision.moc"
