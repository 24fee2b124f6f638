/*
 * Exercises document copy, move and rename, and the name-length checks shared with the properties
 * and from-template commands, against a test database that init resets before every test. init
 * builds two users with their folder trees and three documents. Helpers read back rows, chunk
 * names, log lines and rebuilt content, so each test can compare the store before and after a
 * command. Refusals and failures must leave the snapshot unchanged and no transaction open.
 * Failures are forced by renaming the log table away, and cleanup renames it back if a test
 * stopped before doing so.
 */
#include "DocumentFixture.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "data/CurrentUser.h"
#include "data/Db.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentCopy.h"
#include "docstore/DocumentFromTemplate.h"
#include "docstore/DocumentMove.h"
#include "docstore/DocumentRename.h"
#include "docstore/WorkingPath.h"
#include "lists/DocumentProperties.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// u1 owns the root folder r1 with the folders f1 and f2 below it; u2 owns r2. report.doc (three chunks) lies in f1,
// u2's memo.xls in r2, and u1's template letter.doc in the private library.
class TestCopyMoveRename : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Scratch directory for the source file written by addDocument, the file rebuilt from chunks
    // and the from-template output.
    QTemporaryDir m_dir;
    // Folder ids, filled by init after each reset; they change from test to test, so tests must
    // read them here rather than assume values.
    qint64 m_r1 = 0, m_f1 = 0, m_f2 = 0, m_r2 = 0;
    // Document ids from init; addDocument returns -1 on a write failure, which init's final check
    // rejects.
    qint64 m_report = 0, m_memo = 0, m_template = 0;
    // Random content sized in initTestCase so that report.doc spans exactly three chunks.
    QByteArray m_reportBytes;

    Db& db() { return m_t.db(); }

    // Builds a CurrentUser with only the code and the manager flag set; every other field keeps
    // its default.
    static CurrentUser user(const QString& code, bool manager = false)
    {
        CurrentUser u;
        u.usercode = code;
        u.ismanager = manager;
        return u;
    }
    qint64 addFolder(const QString& name, qint64 up)
    {
        // A folder is a T_Hx_Class row; up 0 makes it a root, as r1 and r2 are.
        return db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID) VALUES(?,?)"), {name, up});
    }
    void addUser(const QString& code, qint64 root)
    {
        // HxFwQX holds the user's root folder id as text; MC is not set here, so the user is
        // identified by ZH alone.
        QVERIFY2(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,IsManager,HxFwQX) VALUES(?,?,0,?)"),
                          {code, code, QString::number(root)}),
                 qPrintable(db().lastError()));
    }
    qint64 addDocument(const QString& name, const QString& ext, qint64 folder, const QString& creator,
                       const QByteArray& bytes)
    {
        // Every document is stored from the same scratch file, which is truncated each time, so
        // its content must be written before each insert.
        const QString path = m_dir.filePath(QStringLiteral("source.bin"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return -1;
        f.close();
        DocumentFixture::NewRow row;
        row.name = name;
        row.ext = ext;
        row.folderId = folder;
        row.creator = creator;
        // A fixed update time, so the copy test can check that the copy keeps the source's time
        // rather than taking the current one.
        row.updateTime = QDateTime(QDate(2010, 9, 6), QTime(14, 5, 9));
        return DocumentFixture::insertWithFile(db(), row, path);
    }
    // Rebuilds a document from its stored chunks and returns the bytes, or an empty array on
    // failure, so a byte comparison then fails instead of passing.
    QByteArray rebuilt(qint64 id)
    {
        const DocumentRow row = DocumentFixture::row(db(), id);
        const QString target = m_dir.filePath(QStringLiteral("rebuilt.bin"));
        // The old target is removed first, so a failed restore cannot leave an earlier file to be
        // read back.
        QFile::remove(target);
        QString error;
        if (!ContentStore(db()).restoreToFile(id, row.fileName, row.fileExtName, target, {}, &error)) {
            qWarning() << "rebuild:" << error;
            return QByteArray();
        }
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Chunk names are sorted, so the zero-padded sequence numbers come out in order.
    QStringList chunkNames(qint64 id)
    {
        QStringList names;
        QSqlQuery q =
            db().exec(QStringLiteral("SELECT FileName FROM T_FileData WHERE FileID=? ORDER BY FileName"), {id});
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    // Log lines in insertion order, which lets tests check both which entries were written and the
    // order of the documents in a batch.
    QStringList logLines()
    {
        QStringList lines;
        QSqlQuery q = db().exec(QStringLiteral("SELECT OprationContent FROM T_Log ORDER BY ID"));
        while (q.next())
            lines << q.value(0).toString();
        return lines;
    }
    // Every document row and chunk name, to compare before and after a failed command.
    QStringList snapshot()
    {
        // The log count is included, so a command that wrote only a log line also shows up as a
        // change.
        QStringList s;
        QSqlQuery q = db().exec(QStringLiteral("SELECT ID, FileName, FileHXClass FROM T_FileInfo ORDER BY ID"));
        while (q.next())
            s << QStringLiteral("%1|%2|%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        q = db().exec(QStringLiteral("SELECT FileID, FileName FROM T_FileData ORDER BY FileID, FileName"));
        while (q.next())
            s << QStringLiteral("%1:%2").arg(q.value(0).toString(), q.value(1).toString());
        q = db().exec(QStringLiteral("SELECT COUNT(*) FROM T_Log"));
        if (q.next())
            s << QStringLiteral("log %1").arg(q.value(0).toString());
        return s;
    }
    // FileHXClass is the folder column the move tests read; it comes back as 0 if the id has no
    // row.
    qint64 folderOf(qint64 id)
    {
        return db().scalar(QStringLiteral("SELECT FileHXClass FROM T_FileInfo WHERE ID=?"), {id}).toLongLong();
    }
    // The log table under another name: the last statement of every command then fails.
    void breakLog(bool broken)
    {
        // Renaming the table back needs T_Log_off to exist; cleanup checks for it before calling
        // with false.
        db().run(broken ? QStringLiteral("ALTER TABLE T_Log RENAME TO T_Log_off")
                        : QStringLiteral("ALTER TABLE T_Log_off RENAME TO T_Log"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Later tests rely on the database that this check requires.
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(m_dir.isValid());
        // Two full chunks plus 1234 bytes make exactly three chunks, the count the copy test
        // expects in its chunk names.
        m_reportBytes.resize(2 * ContentStore::ChunkSize + 1234);
        // A fixed seed makes the content the same on every run, so any failure can be repeated.
        QRandomGenerator gen(7);
        for (char& c : m_reportBytes)
            c = char(gen.generate() & 0xff);
    }
    void init()
    {
        // Resets the database; every id below is created afresh for each test.
        QVERIFY(m_t.reset());
        m_r1 = addFolder(QStringLiteral("u1的文件夹"), 0);
        m_f1 = addFolder(QStringLiteral("报告"), m_r1);
        m_f2 = addFolder(QStringLiteral("归档"), m_r1);
        m_r2 = addFolder(QStringLiteral("u2的文件夹"), 0);
        addUser(QStringLiteral("u1"), m_r1);
        addUser(QStringLiteral("u2"), m_r2);
        m_report =
            addDocument(QStringLiteral("report"), QStringLiteral("doc"), m_f1, QStringLiteral("u1"), m_reportBytes);
        m_memo = addDocument(QStringLiteral("memo"), QStringLiteral("xls"), m_r2, QStringLiteral("u2"), "memo bytes");
        // Folder 0 places the template outside any folder; the UPDATE below sets IsMB=1 and
        // IsMBGK=0 on it.
        m_template = addDocument(QStringLiteral("letter"), QStringLiteral("doc"), 0, QStringLiteral("u1"), "letter");
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsMB=1, IsMBGK=0 WHERE ID=?"), {m_template}));
        // Checked last, so any failed insert above stops the test before it uses an id of -1.
        QVERIFY(m_report > 0 && m_memo > 0 && m_template > 0);
    }
    void cleanup()
    {
        // A valid count means T_Log_off still exists, that is, a test broke the log and stopped
        // before restoring it.
        if (db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Log_off")).isValid())
            breakLog(false);
    }

    void copyGivesANamedCopyWithTheSameContent()
    {
        // Ids are passed as a comma-separated string, here a single id; the target folder f2 lies
        // under u1's root.
        const Outcome o = DocumentCopy(db(), user(QStringLiteral("u1"))).copy(QString::number(m_report), m_f2);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(o.message, QStringLiteral("复制成功。"));
        // The copy is found by the prefixed name; MAX(ID) takes the newest such row.
        const qint64 copy = db().scalar(QStringLiteral("SELECT MAX(ID) FROM T_FileInfo WHERE FileName=?"),
                                        {QStringLiteral("复件 report")})
                                .toLongLong();
        // Being newer than every fixture row shows that a new row was inserted rather than an old
        // one reused.
        QVERIFY(copy > m_template);
        const DocumentRow row = DocumentFixture::row(db(), copy);
        QCOMPARE(row.fileExtName, QStringLiteral("doc"));
        QCOMPARE(row.folderId, m_f2);
        QCOMPARE(row.creator, QStringLiteral("u1"));
        QCOMPARE(row.fileSize, qint64(m_reportBytes.size()));
        // The copy has UpID 0 and IsCSBB set, so it stands as its own row rather than as a version
        // of report.doc.
        QCOMPARE(row.upId, 0);
        QVERIFY(row.isCsbb);
        QCOMPARE(row.updateTime, QDateTime(QDate(2010, 9, 6), QTime(14, 5, 9)));
        // Chunk names follow the copy's name, extension and a ten-digit sequence number, 0 to 2
        // for three chunks.
        QCOMPARE(chunkNames(copy), (QStringList{QStringLiteral("复件 report.doc.0000000000"),
                                                QStringLiteral("复件 report.doc.0000000001"),
                                                QStringLiteral("复件 report.doc.0000000002")}));
        QVERIFY(rebuilt(copy) == m_reportBytes);
        // The source keeps its own chunks.
        QVERIFY(rebuilt(m_report) == m_reportBytes);
        QCOMPARE(logLines(), QStringList{QStringLiteral("[u1]复制文档:report.doc")});
        DocumentFixture::verifyClean(db());
    }

    void copyOfSeveralDocumentsLogsEach()
    {
        // Shares u2's memo with u1; without this share the copy is refused, as the unshared row of
        // refusalsChangeNothing shows.
        QVERIFY(
            db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'u1',0)"), {m_memo}));
        // An id naming no document is passed over.
        const Outcome o = DocumentCopy(db(), user(QStringLiteral("u1")))
                              .copy(QStringLiteral("%1,%2,999").arg(m_report).arg(m_memo), m_r1);
        QVERIFY2(o.ok(), qPrintable(o.message));
        // One log line per copied document, in the order given; id 999 gives neither a line nor a
        // failure.
        QCOMPARE(logLines(),
                 (QStringList{QStringLiteral("[u1]复制文档:report.doc"), QStringLiteral("[u1]复制文档:memo.xls")}));
        // Both copies land in r1 with the prefix, and nothing is counted for the missing id.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE FileHXClass=? AND FileName LIKE ?"),
                             {m_r1, QStringLiteral("复件 %")})
                     .toLongLong(),
                 2);
        DocumentFixture::verifyClean(db());
    }

    void refusalsChangeNothing_data()
    {
        // command is copy, move or rename, or template or locked for the two rename variants;
        // account is the acting user.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("document"); // report, memo or template
        QTest::addColumn<QString>("target");   // f2, r2 or none
        // typed is the new name for renames and is unused by copy and move.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("copy without a folder") << "copy"
                                               << "u1"
                                               << "report"
                                               << "none"
                                               << ""
                                               << "目标目录不能为空。";
        QTest::newRow("copy into another's folder") << "copy"
                                                    << "u1"
                                                    << "report"
                                                    << "r2"
                                                    << ""
                                                    << "对不起，只能复制至你自己的文件夹。";
        QTest::newRow("copy of an unshared document") << "copy"
                                                      << "u1"
                                                      << "memo"
                                                      << "f2"
                                                      << ""
                                                      << "对不起，你没有复制此文档的权限：memo.xls";
        QTest::newRow("move without a folder") << "move"
                                               << "u1"
                                               << "report"
                                               << "none"
                                               << ""
                                               << "文件夹不能为空。";
        QTest::newRow("move into another's folder") << "move"
                                                    << "u1"
                                                    << "report"
                                                    << "r2"
                                                    << ""
                                                    << "对不起，只能转移至你自己的文件夹。";
        QTest::newRow("move of another's document") << "move"
                                                    << "u1"
                                                    << "memo"
                                                    << "f2"
                                                    << ""
                                                    << "对不起，你没有转移此文档的权限：memo.xls";
        QTest::newRow("rename to blanks") << "rename"
                                          << "u1"
                                          << "report"
                                          << "none"
                                          << "   "
                                          << "文件名不能为空。";
        QTest::newRow("rename of another's document") << "rename"
                                                      << "u1"
                                                      << "memo"
                                                      << "none"
                                                      << "x"
                                                      << "对不起，你没有重命名此文档的权限。";
        QTest::newRow("rename of another's template") << "template"
                                                      << "u2"
                                                      << "template"
                                                      << "none"
                                                      << "x"
                                                      << "不允许重命名别人创建的模板。";
        QTest::newRow("rename of a document locked by another") << "locked"
                                                                << "u1"
                                                                << "report"
                                                                << "none"
                                                                << "x"
                                                                << "此文档已被锁定，不能重命名。";
    }
    void refusalsChangeNothing()
    {
        QFETCH(QString, command);
        QFETCH(QString, account);
        QFETCH(QString, document);
        QFETCH(QString, target);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        // Any document name other than report or memo selects the template.
        const qint64 id = document == "report" ? m_report : document == "memo" ? m_memo : m_template;
        // "none" maps to folder 0, the value the copy and move commands refuse as an empty target.
        const qint64 folder = target == "f2" ? m_f2 : target == "r2" ? m_r2 : 0;
        // Locks report.doc for u2 with IsKey=1; the locked command then goes through
        // renameDocument in the final else below.
        if (command == "locked")
            QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1, KeyUser='u2' WHERE ID=?"), {id}));
        // Taken after the lock update, so only changes made by the command itself count.
        const QStringList before = snapshot();
        const CurrentUser u = user(account);
        Outcome o;
        if (command == "copy")
            o = DocumentCopy(db(), u).copy(QString::number(id), folder);
        else if (command == "move")
            o = DocumentMove(db(), u).move(QString::number(id), QStringLiteral("x"), folder);
        else if (command == "template")
            o = DocumentRename(db(), u).renameTemplate(id, typed);
        else
            o = DocumentRename(db(), u).renameDocument(id, typed);
        // The kind must be Refused, not Failed: a refusal comes from the checks before any write.
        QCOMPARE(o.kind, Outcome::Kind::Refused);
        QCOMPARE(o.message, message);
        QCOMPARE(snapshot(), before);
        // A refusal must not leave a transaction open for the next command.
        QVERIFY(!db().inTransaction());
    }

    void moveChangesTheListedRowsOnly()
    {
        // A version of report.doc stays where it was.
        const qint64 version =
            addDocument(QStringLiteral("report"), QStringLiteral("doc"), m_f1, QStringLiteral("u1"), "v2");
        // Makes the new row a second version of report.doc through UpID, FileVers=2 and IsCSBB=0,
        // so the test can check that moving the listed id leaves it behind.
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET UpID=?, FileVers=2, IsCSBB=0 WHERE ID=?"),
                         {m_report, version}));
        // The second argument is the listing text, multi-line here, which the log line below must
        // hold unchanged.
        const Outcome o = DocumentMove(db(), user(QStringLiteral("u1")))
                              .move(QString::number(m_report), QStringLiteral("report.doc\r\nplan.doc"), m_f2);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(o.message, QStringLiteral("转移成功。"));
        QCOMPARE(folderOf(m_report), m_f2);
        // The version row is not in the id list, so it keeps folder f1.
        QCOMPARE(folderOf(version), m_f1);
        QCOMPARE(logLines(), QStringList{QStringLiteral("[u1]转移文档:report.doc\r\nplan.doc")});
        // A manager moves anybody's document, into his own folders only.
        QVERIFY(DocumentMove(db(), user(QStringLiteral("u1"), true)).move(QString::number(m_memo), "memo", m_r1).ok());
        QCOMPARE(folderOf(m_memo), m_r1);
    }

    // A working file is name + "." + extension within 255 bytes; a copy adds "复件 " (7 bytes). Every command that
    // names a document refuses, in Chinese and before anything is stored, a name the store could not open again.
    void namesTheStoreCannotOpenAreRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name"); // typed, or for a copy the source's name beforehand
        QTest::addColumn<bool>("accepted");
        // 251 ASCII bytes plus ".doc" make exactly 255; one more letter gives 256 and is refused.
        const QString ascii251(251, QLatin1Char('a'));
        QTest::newRow("rename at the limit") << "rename" << ascii251 << true;
        QTest::newRow("rename one byte past") << "rename" << ascii251 + QLatin1Char('a') << false;
        // U+62A5 takes 3 bytes in UTF-8: 83 of them are 249 bytes, plus 4 makes 253 and passes; 84
        // are 252 bytes, plus 4 makes 256 and fails.
        QTest::newRow("rename in Chinese at the limit") << "rename" << QString(83, QChar(0x62a5)) << true;
        QTest::newRow("rename in Chinese past") << "rename" << QString(84, QChar(0x62a5)) << false;
        // Cleaning widens "?" to "？" (3 bytes): the cleaned name counts.
        QTest::newRow("rename widened by cleaning")
            << "rename" << QString(249, QLatin1Char('a')) + QStringLiteral("??") << false;
        QTest::newRow("template rename past") << "template" << ascii251 + QLatin1Char('a') << false;
        QTest::newRow("properties past") << "properties" << QString(84, QChar(0x62a5)) << false;
        QTest::newRow("new document past") << "new" << QString(84, QChar(0x62a5)) << false;
        // 7 bytes of prefix plus 244 plus 4 make exactly 255; from a 251-letter source the copy
        // would need 262.
        QTest::newRow("copy within the limit") << "copy" << QString(244, QLatin1Char('a')) << true;
        QTest::newRow("copy of a name at the limit") << "copy" << ascii251 << false;
    }
    void namesTheStoreCannotOpenAreRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        const CurrentUser u1 = user(QStringLiteral("u1"));
        if (command == "copy")
            QVERIFY(DocumentRename(db(), u1).renameDocument(m_report, name).ok());
        // Taken after that preparatory rename, so only the copy's effect is compared.
        const QStringList before = snapshot();
        Outcome o;
        if (command == "rename") {
            o = DocumentRename(db(), u1).renameDocument(m_report, name);
        } else if (command == "template") {
            o = DocumentRename(db(), u1).renameTemplate(m_template, name);
        } else if (command == "properties") {
            DocumentProperties::Input input;
            input.folderId = m_f1;
            input.fileName = name;
            input.addTime = QStringLiteral("2024-5-6");
            input.fileKey = QStringLiteral("报告");
            o = DocumentProperties(db(), u1).save(m_report, input);
        } else if (command == "new") {
            DocumentFromTemplate::Target target;
            target.folderId = m_f1;
            OpenedDocument opened;
            // Creates a new document from the template into f1; m_dir receives any opened file,
            // described through opened.
            o = DocumentFromTemplate(db(), u1).create(m_template, name, target, m_dir.path(), &opened);
        } else {
            o = DocumentCopy(db(), u1).copy(QString::number(m_report), m_f2);
        }
        if (accepted) {
            QVERIFY2(o.ok(), qPrintable(o.message));
            // An accepted name ends the row here; the store is not checked for its changes.
            return;
        }
        QCOMPARE(o.kind, Outcome::Kind::Refused);
        // A copy's message is built from the source name with its extension, while every other
        // command uses the fixed text.
        QCOMPARE(o.message, command == "copy" ? WorkingPath::copyNameTooLongText(name + QStringLiteral(".doc"))
                                              : WorkingPath::nameTooLongText());
        QVERIFY(o.message.startsWith(command == "copy" ? QStringLiteral("复制后的文件名过长")
                                                       : QStringLiteral("文件名过长")));
        QCOMPARE(snapshot(), before);
        QVERIFY(!db().inTransaction());
    }

    void renameStoresTheCleanNameEverywhere_data()
    {
        QTest::addColumn<bool>("templateMode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Cleaning trims blanks, tabs included, and keeps inner spaces; a pasted dot and slash
        // become full-width marks; letter case is kept.
        QTest::newRow("document, blanks around") << false << "  年度 报告  "
                                                 << "年度 报告";
        QTest::newRow("document, pasted dot and slash") << false << "a.b/c"
                                                        << "a。b、c";
        QTest::newRow("document, letter case only") << false << "Report"
                                                    << "Report";
        QTest::newRow("template, blanks around") << true << "\t公函 "
                                                 << "公函";
    }
    void renameStoresTheCleanNameEverywhere()
    {
        QFETCH(bool, templateMode);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        const qint64 id = templateMode ? m_template : m_report;
        const DocumentRow before = DocumentFixture::row(db(), id);
        // The content is read before the rename, so the same bytes can be compared after the
        // chunks get their new names.
        const QByteArray bytes = rebuilt(id);
        QVERIFY(!bytes.isEmpty());
        DocumentRename rename(db(), user(QStringLiteral("u1")));
        const Outcome o = templateMode ? rename.renameTemplate(id, typed) : rename.renameDocument(id, typed);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(o.message, QStringLiteral("重命名成功。"));
        // The static cleanName gives the same result that renameDocument and renameTemplate store.
        QCOMPARE(DocumentRename::cleanName(typed), stored);
        const DocumentRow row = DocumentFixture::row(db(), id);
        QCOMPARE(row.fileName, stored);
        // A window open on the row can still store over it.
        QCOMPARE(row.updateTime, before.updateTime);
        // Each chunk name is the stored name, ".doc." and ten digits: 5 + 10 = 15 characters more,
        // for example 21 for "Report".
        for (const QString& chunk : chunkNames(id))
            QVERIFY2(chunk.startsWith(stored + QStringLiteral(".doc.")) && chunk.size() == stored.size() + 15,
                     qPrintable(chunk));
        QVERIFY(rebuilt(id) == bytes);
        const QString phrase = templateMode ? QStringLiteral("重命名模板:") : QStringLiteral("重命名文档:");
        // The log line holds the old name before the new one, each with its extension, after a
        // phrase that differs for templates.
        QCOMPARE(logLines(), QStringList{QStringLiteral("[u1]") + phrase + before.fileName + QStringLiteral(".doc为") +
                                         stored + QStringLiteral(".doc")});
        DocumentFixture::verifyClean(db());
    }

    void renameRightsBeyondTheCreator()
    {
        // A writable share lets u1 rename u2's memo; a read-only one does not.
        QVERIFY(
            db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'u1',0)"), {m_memo}));
        QCOMPARE(DocumentRename(db(), user(QStringLiteral("u1"))).renameDocument(m_memo, "m").kind,
                 Outcome::Kind::Refused);
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileShare SET IsReadOnly=1 WHERE FileID=?"), {m_memo}));
        QVERIFY(DocumentRename(db(), user(QStringLiteral("u1"))).renameDocument(m_memo, "m").ok());
        // So does the right "写入" in a public folder that holds the document (and only there).
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET Creator='u2' WHERE ID=?"), {m_template}));
        // A public folder, a T_Zx_Class row at the root with Sort 0.
        const qint64 pub =
            db().insertReturningId(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort) VALUES('公共',0,0)"), {});
        // ZxFwQX gives u1 the rights string for pub; the rename below is still refused because the
        // document is not yet in pub.
        QVERIFY(db().run(QStringLiteral("UPDATE T_User SET ZxFwQX=? WHERE ZH='u1'"),
                         {QVariant(QString::number(pub) + QStringLiteral(",1,110000"))}));
        QCOMPARE(DocumentRename(db(), user(QStringLiteral("u1"))).renameDocument(m_template, "t").kind,
                 Outcome::Kind::Refused);
        // Links the document to pub through T_Zx_Class_File, after which the same rights let the
        // rename pass.
        QVERIFY(
            db().run(QStringLiteral("INSERT INTO T_Zx_Class_File(Zx_Class_ID,FileID) VALUES(?,?)"), {pub, m_template}));
        QVERIFY(DocumentRename(db(), user(QStringLiteral("u1"))).renameDocument(m_template, "t0").ok());
        // With this other rights string for pub, the rename is refused again.
        QVERIFY(db().run(QStringLiteral("UPDATE T_User SET ZxFwQX=? WHERE ZH='u1'"),
                         {QVariant(QString::number(pub) + QStringLiteral(",1,100000"))}));
        QCOMPARE(DocumentRename(db(), user(QStringLiteral("u1"))).renameDocument(m_template, "t1").kind,
                 Outcome::Kind::Refused);
        // A manager renames another's template.
        QVERIFY(DocumentRename(db(), user(QStringLiteral("u2"), true)).renameTemplate(m_template, "t").ok());
        // The memo keeps the name from the one rename that succeeded on it.
        QCOMPARE(DocumentFixture::row(db(), m_memo).fileName, QStringLiteral("m"));
        // The template's final name comes from the last rename; the earlier "t0" is replaced and
        // "t1" was refused.
        QCOMPARE(DocumentFixture::row(db(), m_template).fileName, QStringLiteral("t"));
        DocumentFixture::verifyClean(db());
    }

    void aFailureLeavesNothingHalfDone_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("copy") << "copy";
        QTest::newRow("move") << "move";
        QTest::newRow("rename") << "rename";
        QTest::newRow("template rename") << "template";
    }
    void aFailureLeavesNothingHalfDone()
    {
        QFETCH(QString, command);
        // Taken while the log works, so after restoring it the whole store, log count included,
        // must match.
        const QStringList before = snapshot();
        // The log line is written last: rows and chunks have changed when it fails.
        breakLog(true);
        const CurrentUser u = user(QStringLiteral("u1"));
        Outcome o;
        if (command == "copy")
            o = DocumentCopy(db(), u).copy(QStringLiteral("%1,%2").arg(m_report).arg(m_template), m_f2);
        else if (command == "move")
            o = DocumentMove(db(), u).move(QString::number(m_report), "report.doc", m_f2);
        else if (command == "rename")
            o = DocumentRename(db(), u).renameDocument(m_report, "x");
        else
            o = DocumentRename(db(), u).renameTemplate(m_template, "x");
        // Failed, not Refused: the checks passed and the error came from writing.
        QCOMPARE(o.kind, Outcome::Kind::Failed);
        QVERIFY(!o.message.isEmpty());
        // The failed command must roll back and close its own transaction.
        QVERIFY(!db().inTransaction());
        // The log must be restored before the snapshot, which counts T_Log rows.
        breakLog(false);
        QCOMPARE(snapshot(), before);
        // The source's chunks must still rebuild the original content after the rollback.
        QVERIFY(rebuilt(m_report) == m_reportBytes);
    }
};

// Builds the test program's entry point for this class.
PELMORA_TEST_MAIN(TestCopyMoveRename)
#include "TestCopyMoveRename.moc"
