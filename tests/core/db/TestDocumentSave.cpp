/*
 * Tests document saving on rows whose content ContentStore keeps as chunks of ChunkSize bytes in
 * T_FileData: saving over a row, refusing a save made from an outdated stamp, refusing saves on a
 * deleted row, naming chunks after a rename, numbering new versions, releasing user locks, and
 * surviving a client killed mid-save. Helpers write files whose bytes depend on a seed into a
 * temporary directory, insert rows through DocumentFixture and read content back by restoring it
 * to a file. The same binary also acts as the child process: when KilledChild::openChildDb
 * succeeds, db() switches to the child's own connection, init leaves the database alone and
 * childSavesSlowly does the work.
 */
#include "DocumentFixture.h"
#include "KilledChild.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/ProfileDirs.h"
#include "data/CurrentUser.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentRow.h"
#include "docstore/DocumentSave.h"
#include "docstore/UserLock.h"

#include <QApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// Started as "TestDocumentSave childSavesSlowly" with these variables, the test binary becomes the saving client
// that killedSaveLeavesThePreviousContent kills.
static const char kChildDb[] = "PELMORA_SAVE_CHILD_DB";
// The job holds the row ID and the path of the edited file, separated by a newline; the parent
// builds it and the child splits it back.
static const char kChildJob[] = "PELMORA_SAVE_CHILD_JOB";

class TestDocumentSave : public QObject
{
    Q_OBJECT

    static constexpr qint64 C = ContentStore::ChunkSize;

    // Used only in the parent; the child never requires or resets it.
    TestDb m_t;
    QTemporaryDir m_dir;
    CurrentUser m_u1;
    // Set once in initTestCase and never changed afterwards.
    bool m_child = false;
    Db m_childDb;

    // Every helper goes through db(), so the same test code works in the parent and in the child.
    Db& db() { return m_child ? m_childDb : m_t.db(); }

    // A file of the given size whose bytes depend on seed, so that two contents differ everywhere.
    QString writeFile(const QString& name, qint64 size, int seed)
    {
        // Byte k of the file is (k*7 + seed) % 251; 251 is prime and 7 is coprime to it, so seeds
        // that differ by less than 251 give different bytes at every offset, e.g. offset 0 gives 1
        // with seed 1 and 2 with seed 2.
        const QString path = m_dir.filePath(name);
        QFile f(path);
        // An empty path is returned when the file cannot be created.
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        QByteArray block(4096, Qt::Uninitialized);
        for (qint64 done = 0; done < size;) {
            for (int i = 0; i < block.size(); ++i)
                block[i] = char(((done + i) * 7 + seed) % 251);
            // The last block is cut to what remains; size 0 leaves an empty file.
            const qint64 n = std::min<qint64>(block.size(), size - done);
            f.write(block.constData(), n);
            done += n;
        }
        return path;
    }
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        // A missing file reads as "<missing>" so that a comparison fails visibly instead of
        // matching empty content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }

    // updated defaults to an hour ago, so a save made now carries a strictly later time; folder 7
    // and creator u2 let the version test tell inherited fields from the saving user's.
    qint64 addRow(const QString& name, qint64 upId, int version, bool initial, const QString& path,
                  const QDateTime& updated = QDateTime::currentDateTime().addSecs(-3600))
    {
        DocumentFixture::NewRow r;
        r.name = name;
        r.ext = QStringLiteral("docx");
        r.folderId = 7;
        r.creator = QStringLiteral("u2");
        r.upId = upId;
        r.initial = initial;
        r.version = version;
        r.updateTime = updated;
        return DocumentFixture::insertWithFile(db(), r, path);
    }
    DocumentRow row(qint64 id) { return DocumentFixture::row(db(), id); }
    // Content is read back by restoring it into restored-<id> under the row's current name and
    // extension.
    QByteArray stored(qint64 id)
    {
        const DocumentRow r = row(id);
        const QString target = m_dir.filePath(QStringLiteral("restored-%1").arg(id));
        QString error;
        if (!ContentStore(db()).restoreToFile(id, r.fileName, r.fileExtName, target, {}, &error))
            return "<" + error.toUtf8() + ">";
        return readAll(target);
    }
    void verifyClean() { DocumentFixture::verifyClean(db()); }

private Q_SLOTS:
    // The child only needs its own connection and returns before requiring the database from m_t.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_u1.usercode = QStringLiteral("u1");
        QString error;
        m_child = KilledChild::openChildDb(kChildDb, &m_childDb, &error);
        if (m_child) {
            QVERIFY2(m_childDb.isOpen(), qPrintable(error));
            return;
        }
        PELMORA_REQUIRE_DB(m_t);
    }
    void init()
    {
        // The child must not reset, or it would wipe the rows the parent set up for it.
        if (!m_child)
            QVERIFY(m_t.reset());
    }

    // With C bytes per chunk, 1000 bytes growing to 2C+1 needs three chunks, 2C shrinking to 0
    // leaves what chunkCount(0) gives, and the same seed and size reproduce identical content.
    void savingReplacesTheContentAndMovesTheStamp_data()
    {
        QTest::addColumn<qint64>("oldSize");
        QTest::addColumn<qint64>("newSize");
        QTest::addColumn<bool>("sameContent");
        QTest::newRow("grows to three chunks") << qint64(1000) << 2 * C + 1 << false;
        QTest::newRow("shrinks to nothing") << 2 * C << qint64(0) << false;
        // Saving an unchanged document still replaces its chunks and its time.
        QTest::newRow("unchanged") << C << C << true;
    }
    void savingReplacesTheContentAndMovesTheStamp()
    {
        QFETCH(qint64, oldSize);
        QFETCH(qint64, newSize);
        QFETCH(bool, sameContent);
        const qint64 id = addRow(QStringLiteral("plan"), 0, 1, true, writeFile(QStringLiteral("old"), oldSize, 1));
        const DocumentRow opened = row(id);
        const QString copy = writeFile(QStringLiteral("new"), newSize, sameContent ? 1 : 2);
        DocumentRow saved;
        bool changed = true;
        const Outcome o =
            DocumentSave(db(), m_u1).saveOver(id, copy, DocumentSave::Stamp::of(opened), {}, &saved, &changed);
        QVERIFY2(o.ok(), qPrintable(o.message));
        // changed stays false when nobody else saved since the stamp was taken.
        QVERIFY(!changed);
        QCOMPARE(stored(id), readAll(copy));
        QCOMPARE(saved.fileSize, newSize);
        QVERIFY(saved.updateTime > opened.updateTime);
        // The row's chunk count matches ContentStore::chunkCount for the new size.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData WHERE FileID=?"), {id}),
                 ContentStore::chunkCount(newSize));
        // Saving over a row keeps its version; the text reports version 1 as the default one.
        QCOMPARE(DocumentSave::savedVersionText(saved), QStringLiteral("当前版本号：1 (默认版本)"));
        verifyClean();
    }

    // Two clients opened the same row; the second save must not silently drop the first one's edits, even when
    // the first save falls into the second the row was stamped with (a clock ahead stands for that) and leaves
    // the same size.
    void aSaveAfterAnotherOneIsRefused()
    {
        // The row is stamped an hour ahead; the other client's save must still move the time past
        // that stamp.
        const qint64 id = addRow(QStringLiteral("shared"), 0, 1, true, writeFile(QStringLiteral("v0"), 5000, 0),
                                 QDateTime::currentDateTime().addSecs(3600));
        const DocumentSave::Stamp stamp = DocumentSave::Stamp::of(row(id));
        QString error;
        // A second connection stands for the other client.
        std::unique_ptr<Db> other = m_t.connect(&error);
        QVERIFY2(other, qPrintable(error));
        CurrentUser u2;
        u2.usercode = QStringLiteral("u2");
        const QString theirs = writeFile(QStringLiteral("theirs"), 5000, 3);
        QVERIFY(DocumentSave(*other, u2).saveOver(id, theirs, stamp, {}, nullptr).ok());
        DocumentRow afterTheirs = row(id);
        QVERIFY(afterTheirs.updateTime > stamp.updateTime);

        const QString mine = writeFile(QStringLiteral("mine"), 5000, 4);
        bool changed = false;
        const Outcome refused = DocumentSave(db(), m_u1).saveOver(id, mine, stamp, {}, nullptr, &changed);
        // The outdated stamp is reported through changed and a Refused outcome with
        // changedMessage().
        QVERIFY(changed);
        QCOMPARE(refused.kind, Outcome::Kind::Refused);
        QCOMPARE(refused.message, DocumentSave::changedMessage());
        // The refused save leaves the other client's content and time in place.
        QCOMPARE(stored(id), readAll(theirs));
        QCOMPARE(row(id).updateTime, afterTheirs.updateTime);

        // With the stamp of what is stored now, the save goes through.
        QVERIFY(DocumentSave(db(), m_u1).saveOver(id, mine, DocumentSave::Stamp::of(afterTheirs), {}, nullptr).ok());
        QCOMPARE(stored(id), readAll(mine));
        verifyClean();
    }

    void aMissingRowIsRefusedWithoutStrayChunks_data()
    {
        QTest::addColumn<bool>("asVersion");
        QTest::newRow("save over") << false;
        QTest::newRow("new version") << true;
    }
    // The row and its chunks are deleted after it was opened; both save paths must then refuse.
    void aMissingRowIsRefusedWithoutStrayChunks()
    {
        QFETCH(bool, asVersion);
        const qint64 id = addRow(QStringLiteral("gone"), 0, 1, true, writeFile(QStringLiteral("g"), 100, 0));
        const DocumentRow opened = row(id);
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_FileData WHERE FileID=?"), {id}));
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_FileInfo WHERE ID=?"), {id}));
        const QString copy = writeFile(QStringLiteral("edit"), 100, 1);
        DocumentSave save(db(), m_u1);
        const Outcome o =
            asVersion ? save.saveAsVersion(id, QStringLiteral("gone"), QStringLiteral("docx"), copy, {}, nullptr)
                      : save.saveOver(id, copy, DocumentSave::Stamp::of(opened), {}, nullptr);
        QCOMPARE(o.kind, Outcome::Kind::Refused);
        QCOMPARE(o.message, QStringLiteral("此文档不存在。"));
        // Counting over whole tables also proves that chunks written for the new content were not
        // left behind.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")), 0);
    }

    // The chunk names always carry the row's name, even when the row was renamed after the window opened it.
    void chunksCarryTheRowsCurrentName()
    {
        const qint64 id = addRow(QStringLiteral("old name"), 0, 1, true, writeFile(QStringLiteral("a"), C + 5, 0));
        const DocumentRow opened = row(id);
        QString error;
        // The chunks are renamed first and the row afterwards, while opened still holds the old
        // name.
        QVERIFY2(ContentStore(db()).renameChunks(id, QStringLiteral("old name"), QStringLiteral("新名"),
                                                 QStringLiteral("docx"), &error),
                 qPrintable(error));
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET FileName='新名' WHERE ID=?"), {id}));
        const QString copy = writeFile(QStringLiteral("b"), C + 9, 5);
        QVERIFY(DocumentSave(db(), m_u1).saveOver(id, copy, DocumentSave::Stamp::of(opened), {}, nullptr).ok());
        // Chunk names are name.ext followed by a ten-digit index; C+9 bytes need two chunks,
        // indices 0 and 1.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData WHERE FileID=? AND FileName IN(?,?)"),
                       {id, QStringLiteral("新名.docx.0000000000"), QStringLiteral("新名.docx.0000000001")}),
                 2);
        QCOMPARE(stored(id), readAll(copy));
        verifyClean();
    }

    void aNewVersionTakesTheNextNumberOnTheDefaultRow_data()
    {
        QTest::addColumn<int>("openedVersion"); // 0: the attachment
        QTest::newRow("from version 2") << 2;
        QTest::newRow("from the default row") << 1;
        QTest::newRow("from an attachment") << 0;
    }
    void aNewVersionTakesTheNextNumberOnTheDefaultRow()
    {
        QFETCH(int, openedVersion);
        const QString content = writeFile(QStringLiteral("c"), 300, 0);
        // Version 1 is the default row d; versions 2 to 5 and an attachment with version 0 all
        // point to it through upId.
        const qint64 d = addRow(QStringLiteral("plan"), 0, 1, true, content);
        QHash<int, qint64> rows{{1, d}};
        for (int v = 2; v <= 5; ++v)
            rows.insert(v, addRow(QStringLiteral("plan"), d, v, false, content));
        rows.insert(0, addRow(QStringLiteral("附件"), d, 0, false, content));

        const QString copy = writeFile(QStringLiteral("edited"), 2 * C + 3, 6);
        DocumentRow created;
        const Outcome o = DocumentSave(db(), m_u1)
                              .saveAsVersion(rows.value(openedVersion), QStringLiteral("plan"), QStringLiteral("docx"),
                                             copy, {}, &created);
        QVERIFY2(o.ok(), qPrintable(o.message));
        // Whichever row was opened, the new version is the highest existing number, 5, plus one,
        // and it hangs under d.
        QCOMPARE(created.fileVers, 6);
        QCOMPARE(created.upId, d);
        QCOMPARE(created.folderId, qint64(7));
        QCOMPARE(created.creator, QStringLiteral("u1"));
        QVERIFY(!created.isCsbb);
        QCOMPARE(created.fileSize, 2 * C + 3);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE ID=? AND FileKey='plan' AND "
                                      "FileMemo='' AND IsDel=0 AND IsMB=0 AND IsMBGK=0"),
                       {created.id}),
                 1);
        QCOMPARE(stored(created.id), readAll(copy));
        // The opened row keeps its content.
        QCOMPARE(stored(rows.value(openedVersion)), readAll(content));
        // The log line is written on the default row d, not on the new version or the opened row.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog WHERE FileID=? AND UserCode='u1' AND "
                                      "Cznr=?"),
                       {d, QStringLiteral("添加新版本,版本号为:6 文件名为：plan.docx")}),
                 1);
        verifyClean();
    }

    void closingReleasesOnlyTheUsersOwnLock_data()
    {
        QTest::addColumn<QString>("keyUser");
        QTest::addColumn<qint64>("folder");
        QTest::addColumn<bool>("released");
        // Only a lock whose user matches u1 regardless of letter case and whose folder is 0 is
        // released.
        QTest::newRow("own user lock") << "u1" << qint64(0) << true;
        QTest::newRow("own lock, other letter case") << "U1" << qint64(0) << true;
        QTest::newRow("another user's lock") << "u2" << qint64(0) << false;
        QTest::newRow("folder lock") << "0" << qint64(4) << false;
        QTest::newRow("folder lock over the user's code") << "u1" << qint64(4) << false;
    }
    void closingReleasesOnlyTheUsersOwnLock()
    {
        QFETCH(QString, keyUser);
        QFETCH(qint64, folder);
        QFETCH(bool, released);
        const qint64 id = addRow(QStringLiteral("locked"), 0, 1, true, writeFile(QStringLiteral("l"), 10, 0));
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1, KeyUser=?, KeyPublicFolder=? WHERE ID=?"),
                         {keyUser, folder, id}));
        QString error;
        // release succeeds even when the lock is left in place.
        QVERIFY2(UserLock::release(db(), id, QStringLiteral("u1"), &error), qPrintable(error));
        const DocumentRow r = row(id);
        QCOMPARE(r.isKey, !released);
        // A released lock has IsKey off and KeyUser "0"; the folder column never changes.
        QCOMPARE(r.keyUser, released ? QStringLiteral("0") : keyUser);
        QCOMPARE(r.keyPublicFolder, folder);
    }

    // A client killed in the middle of a save leaves the previous content whole.
    void killedSaveLeavesThePreviousContent()
    {
        // The child process would otherwise start a child of its own.
        if (m_child)
            QSKIP("runs in the parent");
        // Old content takes four chunks, 3C+11 bytes; the edit takes twelve, so the kill lands
        // midway.
        const QString old = writeFile(QStringLiteral("before.docx"), 3 * C + 11, 1);
        const qint64 id = addRow(QStringLiteral("big"), 0, 1, true, old);
        const DocumentRow before = row(id);
        const QString edited = writeFile(QStringLiteral("after.docx"), 12 * C, 2);

        KilledChild child;
        // The child runs only childSavesSlowly, with the database URL and the job passed through
        // its environment.
        QVERIFY(child.start(QStringLiteral("childSavesSlowly"),
                            {{QLatin1String(kChildDb), m_t.url().toString()},
                             {QLatin1String(kChildJob), QStringLiteral("%1\n%2").arg(id).arg(edited)}}));
        // The trailing space keeps a longer number such as 50 from matching.
        const QByteArray out = child.readUntil("chunk 5 ");
        QVERIFY2(out.contains("chunk 5 "), QByteArray(out + child.readAllStandardError()).constData());
        child.kill();
        QVERIFY(child.waitForFinished());
        // A killed child ends with CrashExit, not a normal exit.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // Content, size and time are all still those from before the save.
        QCOMPARE(stored(id), readAll(old));
        const DocumentRow after = row(id);
        QCOMPARE(after.fileSize, before.fileSize);
        QCOMPARE(after.updateTime, before.updateTime);
        verifyClean();
        // The command-line tool's fsck must also find the database consistent; its output is shown
        // if it does not.
        QProcess fsck;
        fsck.start(QStringLiteral(PELMORACTL_EXE),
                   {QStringLiteral("fsck"), QStringLiteral("--db"), m_t.url().toString()});
        QVERIFY(fsck.waitForFinished(60000));
        QVERIFY2(fsck.exitStatus() == QProcess::NormalExit && fsck.exitCode() == 0,
                 QByteArray(fsck.readAllStandardOutput() + fsck.readAllStandardError()).constData());
    }

    // The client that killedSaveLeavesThePreviousContent kills: saves over the row, slowly.
    void childSavesSlowly()
    {
        // Runs only in the child; in the parent it is skipped.
        if (!m_child)
            QSKIP("helper of killedSaveLeavesThePreviousContent, runs only in its child process");
        // The job is the row ID and the edited file's path, one per line.
        const QStringList job = qEnvironmentVariable(kChildJob).split(QLatin1Char('\n'));
        QCOMPARE(job.size(), 2);
        const qint64 id = job.at(0).toLongLong();
        QTextStream out(stdout);
        const Outcome o = DocumentSave(db(), m_u1)
                              .saveOver(
                                  id, job.at(1), DocumentSave::Stamp::of(row(id)),
                                  [&](qint64 done, qint64 total) {
                                      out << "chunk " << done << " of " << total << Qt::endl;
                                      QThread::msleep(150);
                                      return true;
                                  },
                                  nullptr);
        // Reaching this point means the parent never killed the child, which fails the test.
        QVERIFY2(o.ok(), qPrintable(o.message));
        QFAIL("the parent should have killed this process before the save ended");
    }
};

// The test class is declared in this .cpp file, so its moc output is included right after.
PELMORA_TEST_MAIN(TestDocumentSave)
#include "TestDocumentSave.moc"
