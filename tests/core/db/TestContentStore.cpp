/*
 * Exercises the chunked content store against a live test database. Each document has a T_FileInfo
 * row, and its bytes are split into T_FileData rows of ContentStore::ChunkSize bytes, named
 * "<name>.<ext>.<10-digit index>", then rebuilt to files. Helpers insert metadata rows, write
 * source files into one shared temporary directory and read results back. Most tests first store a
 * document through storedDocument, then damage, rename, copy, replace or cancel it, and compare
 * the rebuilt bytes with the originals. Further tests cover recorded checksums, the consistency
 * check both in-process and through the fsck command of the control executable, and how working
 * paths refuse unusable names.
 */
#include "TestDb.h"
#include "TestEnv.h"
#include "docstore/ContentCheck.h"
#include "docstore/ContentStore.h"
#include "docstore/PgChunkIo.h"
#include "docstore/WorkingPath.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

namespace {

// Chunk size as the store defines it; the size-mismatch message below implies 655360, since 2 * C
// + 10 gives 1310730 there.
constexpr qint64 C = ContentStore::ChunkSize;

// Bytes that differ at every position, so that a misplaced chunk cannot go unnoticed.
QByteArray content(qint64 size, quint32 seed = 1)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Seeded generator, so a given size and seed always yield the same bytes; tests pass different
    // seeds where two contents must differ, as the before and after contents of a replacement.
    QRandomGenerator gen(seed);
    // Only the low byte of each 32-bit draw is kept, one draw per byte.
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(gen.generate() & 0xff);
    return bytes;
}

} // namespace

// QtTest suite: each private slot is a test, each _data slot feeds the rows of the test with the
// same name, and all tests share one database connection and one temporary directory for source
// and rebuilt files.
class TestContentStore : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Holds source files and rebuilt targets; tests that need an isolated directory listing create
    // their own subdirectory inside it.
    QTemporaryDir m_dir;

    Db& db() { return m_t.db(); }

    // Inserts only the metadata row with the declared size and returns its new id; no chunks are
    // written, so tests either store content afterwards or leave the row chunkless on purpose, as
    // the fsck test does with a size of 5.
    qint64 addDocument(const QString& name, const QString& ext, qint64 size)
    {
        return db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,Creator) VALUES(?,?,?,'Admin')"),
            {name, ext, size});
    }

    // Writes into the shared temporary directory, overwriting a file of the same name; an empty
    // returned path signals failure, which storedDocument checks.
    QString writeFile(const QString& fileName, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(fileName);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // A missing file reads as the literal marker rather than as empty bytes, so a target that was
    // never written cannot compare equal to the zero-byte content of the "empty" rows.
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // A document stored through the store, committed.
    qint64 storedDocument(const QString& name, const QString& ext, const QByteArray& bytes)
    {
        // The declared FileSize is the exact byte count, the figure the store and the consistency
        // check compare with the summed chunk lengths.
        const qint64 id = addDocument(name, ext, bytes.size());
        const QString path = writeFile(QStringLiteral("source.bin"), bytes);
        ContentStore store(db());
        QString error;
        // Every step must succeed in turn: the store runs inside an explicit transaction that is
        // committed only after storeFile succeeds, and any failure returns -1, which callers catch
        // with QVERIFY(id > 0).
        if (id < 0 || path.isEmpty() || !db().transaction() || !store.storeFile(id, name, ext, path, {}, &error) ||
            !db().commit()) {
            qWarning("cannot store %s: %s", qPrintable(name), qPrintable(error));
            return -1;
        }
        return id;
    }

    // Sorted so the comparison does not depend on the row order the database returns; the 10-digit
    // zero padding makes string order equal index order.
    QStringList chunkNames(qint64 fileId)
    {
        QStringList names;
        QSqlQuery q = db().exec(QStringLiteral("SELECT FileName FROM T_FileData WHERE FileID=?"), {fileId});
        while (q.next())
            names << q.value(0).toString();
        std::sort(names.begin(), names.end());
        return names;
    }

    // Counts rows rather than naming them, for checks that only need to know whether chunks were
    // written or rolled back.
    int chunkRows(qint64 fileId)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileData WHERE FileID=?"), {fileId}).toInt();
    }

    // Hidden files are listed too, so a temporary or partial file left beside a target would show
    // up in the comparisons.
    QStringList filesIn(const QString& dir)
    {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Runs pelmoractl fsck on the test database; the exit status and standard output.
    QPair<int, QString> runFsck()
    {
        QProcess p;
        // English environment so the tool's messages match the literal strings the fsck test
        // searches for.
        p.setProcessEnvironment(TestEnv::english());
        p.start(QStringLiteral(PELMORACTL_EXE), {QStringLiteral("fsck"), QStringLiteral("--db"), m_t.url().toString()});
        // Waits up to 60 seconds; a timeout reports -1 with a message instead of blocking the
        // suite.
        if (!p.waitForFinished(60000))
            return {-1, QStringLiteral("pelmoractl did not finish")};
        // A crash also maps to -1 rather than to an exit code; both output streams are joined so
        // that a message on either one can be matched.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
    }

private Q_SLOTS:
    // Runs once before all tests: the database requirement goes through the test helpers' macro,
    // and the temporary directory must have been created.
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(m_dir.isValid());
    }
    // Only the two content tables matter here; a full reset rehashes the seed passwords for every row.
    void init()
    {
        // Both deletes must succeed, or the test fails at once instead of running on rows left by
        // an earlier test.
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_FileData")));
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_FileInfo")));
    }

    // Opens the chunk reader on the raw connection handle; only meaningful on PostgreSQL, and the
    // reader supplies its own error text when the handle cannot be used.
    void postgresChunksGoThroughLibpq()
    {
        if (!TestDb::isPostgres())
            QSKIP("PostgreSQL only");
        PgChunkIo io(db().handle());
        QVERIFY2(io.isValid(), qPrintable(io.error()));
    }

    // Rows cover the boundaries of the split: every chunk but the last holds exactly C bytes, the
    // last holds the remainder, and an empty file has no chunks at all; for 2 * C + 4321 that
    // gives C, C and 4321.
    void storesTheFixedChunkFormat_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QList<qint64>>("chunkSizes");
        QTest::newRow("empty") << qint64(0) << QList<qint64>{};
        QTest::newRow("one byte") << qint64(1) << QList<qint64>{1};
        QTest::newRow("exactly one chunk") << C << QList<qint64>{C};
        QTest::newRow("one byte more") << C + 1 << QList<qint64>{C, 1};
        QTest::newRow("exactly two chunks") << 2 * C << QList<qint64>{C, C};
        QTest::newRow("two and a bit") << 2 * C + 4321 << QList<qint64>{C, C, 4321};
    }
    void storesTheFixedChunkFormat()
    {
        QFETCH(qint64, size);
        QFETCH(QList<qint64>, chunkSizes);
        const QByteArray bytes = content(size);
        // The non-ASCII name with a space checks that chunk names carry the document name
        // unchanged.
        const qint64 id = storedDocument(QStringLiteral("报告 d"), QStringLiteral("doc"), bytes);
        QVERIFY(id > 0);
        // chunkCount must agree with the row list: 0 for size 0, 2 for C + 1, 3 for 2 * C + 4321.
        QCOMPARE(ContentStore::chunkCount(size), qint64(chunkSizes.size()));

        // length(FileData) gives each row's byte count; ordering by name yields index order
        // because of the fixed-width index.
        QSqlQuery q = db().exec(
            QStringLiteral("SELECT FileName, length(FileData) FROM T_FileData WHERE FileID=? ORDER BY FileName"), {id});
        QList<qint64> sizes;
        QStringList names;
        while (q.next()) {
            names << q.value(0).toString();
            sizes << q.value(1).toLongLong();
        }
        QCOMPARE(sizes, chunkSizes);
        // Each name is the document name, the extension and the index padded to 10 decimal digits,
        // so chunk 2 ends in ".doc.0000000002".
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(names.at(i), QStringLiteral("报告 d.doc.%1").arg(i, 10, 10, QLatin1Char('0')));

        const QString target = m_dir.filePath(QStringLiteral("rebuilt.doc"));
        // Removed first so that the existence check below proves this restore wrote the file, not
        // an earlier data row.
        QFile::remove(target);
        ContentStore store(db());
        QString error;
        QVERIFY2(store.restoreToFile(id, QStringLiteral("报告 d"), QStringLiteral("doc"), target, {}, &error),
                 qPrintable(error));
        QVERIFY(QFileInfo::exists(target));
        // For the "empty" row the file must exist with zero bytes; the existence check and
        // readFile's marker keep a missing file from passing.
        QVERIFY(readFile(target) == bytes);
    }

    void rowsInAnyOrderRebuildTheSameFile()
    {
        // 5 * C + 777 bytes need 6 chunks; bytes.mid(5 * C, C) cuts the last one short at 777
        // bytes.
        const QByteArray bytes = content(5 * C + 777, 7);
        const qint64 id = addDocument(QStringLiteral("d"), QStringLiteral("xls"), bytes.size());
        QList<int> order;
        for (int i = 0; i < 6; ++i)
            order << i;
        // Rows are inserted directly in a shuffled order, bypassing the store, so the restore must
        // order chunks by the index in their names, not by insertion order.
        std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
        std::swap(order.first(), order.last()); // never ascending, whatever the shuffle gave
        for (int i : order)
            QVERIFY(db().run(
                QStringLiteral("INSERT INTO T_FileData(FileID,FileName,FileData) VALUES(?,?,?)"),
                {id, ContentStore::chunkName(QStringLiteral("d"), QStringLiteral("xls"), i), bytes.mid(i * C, C)}));
        const QString target = m_dir.filePath(QStringLiteral("shuffled.xls"));
        QString error;
        QVERIFY2(ContentStore(db()).restoreToFile(id, QStringLiteral("d"), QStringLiteral("xls"), target, {}, &error),
                 qPrintable(error));
        QVERIFY(readFile(target) == bytes);
    }

    // Each row puts the old name where a plain text substitution would also hit something else:
    // with name d and extension doc, replacing every d in d.doc.0000000000 by x would give
    // x.xoc.0000000000, and with name 0 the index digits would change too.
    void renameChangesOnlyTheLeadingName_data()
    {
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("newName");
        QTest::newRow("plain") << "a"
                               << "doc"
                               << "b";
        QTest::newRow("name inside the extension") << "d"
                                                   << "doc"
                                                   << "x";
        QTest::newRow("name equals the extension") << "doc"
                                                   << "doc"
                                                   << "x";
        QTest::newRow("name inside the index") << "0"
                                               << "txt"
                                               << "1";
        // A change of letter case alone must still rename every chunk.
        QTest::newRow("letter case only") << "report"
                                          << "doc"
                                          << "Report";
        // The new name contains the old one as its tail.
        QTest::newRow("copy prefix") << "d"
                                     << "doc"
                                     << "复件 d";
    }
    void renameChangesOnlyTheLeadingName()
    {
        QFETCH(QString, oldName);
        QFETCH(QString, ext);
        QFETCH(QString, newName);
        const QByteArray bytes = content(2 * C + 10, 3);
        const qint64 id = storedDocument(oldName, ext, bytes);
        QVERIFY(id > 0);
        QString error;
        // Metadata is renamed first, then the chunks; the restore below looks chunks up under the
        // new name, so both must agree.
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET FileName=? WHERE ID=?"), {newName, id}));
        QVERIFY2(ContentStore(db()).renameChunks(id, oldName, newName, ext, &error), qPrintable(error));

        QSqlQuery q =
            db().exec(QStringLiteral("SELECT FileName FROM T_FileData WHERE FileID=? ORDER BY FileName"), {id});
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        // 2 * C + 10 bytes give three chunks, indices 0 to 2.
        const QStringList expected{newName + "." + ext + ".0000000000", newName + "." + ext + ".0000000001",
                                   newName + "." + ext + ".0000000002"};
        QCOMPARE(names, expected);

        const QString target = m_dir.filePath(QStringLiteral("renamed.bin"));
        QVERIFY2(ContentStore(db()).restoreToFile(id, newName, ext, target, {}, &error), qPrintable(error));
        QVERIFY(readFile(target) == bytes);
    }

    void copyGivesTheTargetItsOwnNamedChunks()
    {
        // C + 99 bytes give two chunks.
        const QByteArray bytes = content(C + 99, 5);
        const qint64 source = storedDocument(QStringLiteral("d"), QStringLiteral("doc"), bytes);
        const qint64 copy = addDocument(QStringLiteral("复件 d"), QStringLiteral("doc"), bytes.size());
        QString error;
        // Takes the source id and name plus the target id and name, with one shared extension; the
        // target's metadata row must already exist.
        QVERIFY2(ContentStore(db()).copyChunks(source, QStringLiteral("d"), copy, QStringLiteral("复件 d"),
                                               QStringLiteral("doc"), &error),
                 qPrintable(error));
        QCOMPARE(chunkNames(copy), (QStringList{"复件 d.doc.0000000000", "复件 d.doc.0000000001"}));
        // The source keeps its rows under its own name, so the copy wrote new rows rather than
        // renaming the old ones.
        QCOMPARE(chunkNames(source), (QStringList{"d.doc.0000000000", "d.doc.0000000001"}));
        const QString target = m_dir.filePath(QStringLiteral("copy.doc"));
        QVERIFY2(
            ContentStore(db()).restoreToFile(copy, QStringLiteral("复件 d"), QStringLiteral("doc"), target, {}, &error),
            qPrintable(error));
        QVERIFY(readFile(target) == bytes);
    }

    // Every way content is written leaves the checksum of exactly the stored bytes (BLAKE2b-256, here computed by
    // Qt's own implementation), and the deep check reads it back as matching.
    void everyContentWriteRecordsItsSum_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<qint64>("size");
        // Rows cover each write path that should record ContentSum: a file store, including zero
        // bytes and a size on an exact chunk boundary, a replacement, an in-memory store, a copy
        // and a rename.
        QTest::newRow("stored file") << "store" << qint64(C + 17);
        QTest::newRow("empty file") << "store" << qint64(0);
        QTest::newRow("whole chunks") << "store" << qint64(2 * C);
        QTest::newRow("replaced content") << "replace" << qint64(C - 1);
        QTest::newRow("bytes in memory") << "bytes" << qint64(C + 3);
        QTest::newRow("copy") << "copy" << qint64(C + 5);
        QTest::newRow("renamed chunks") << "rename" << qint64(300);
    }
    void everyContentWriteRecordsItsSum()
    {
        QFETCH(QString, how);
        QFETCH(qint64, size);
        const QByteArray bytes = content(size, 11);
        ContentStore store(db());
        QString error;
        qint64 id = -1;
        QString name = QStringLiteral("d");
        if (how == QLatin1String("store")) {
            id = storedDocument(name, QStringLiteral("doc"), bytes);
        } else if (how == QLatin1String("replace")) {
            // The document first holds different, larger content from seed 12, three chunks; after
            // replaceContent the recorded sum must be that of the new bytes.
            id = storedDocument(name, QStringLiteral("doc"), content(3 * C, 12));
            QVERIFY2(store.replaceContent(id, name, QStringLiteral("doc"), writeFile(QStringLiteral("new.bin"), bytes),
                                          {}, &error),
                     qPrintable(error));
        } else if (how == QLatin1String("bytes")) {
            // storeBytes runs here without a transaction around it, unlike the stores made through
            // storedDocument.
            id = addDocument(name, QStringLiteral("doc"), size);
            QVERIFY2(store.storeBytes(id, name, QStringLiteral("doc"), bytes, &error), qPrintable(error));
        } else if (how == QLatin1String("copy")) {
            const qint64 source = storedDocument(name, QStringLiteral("doc"), bytes);
            // From here on name refers to the copy, so the checks below read the target's recorded
            // sum.
            name = QStringLiteral("复件 d");
            id = addDocument(name, QStringLiteral("doc"), size);
            QVERIFY2(store.copyChunks(source, QStringLiteral("d"), id, name, QStringLiteral("doc"), &error),
                     qPrintable(error));
        } else if (how == QLatin1String("rename")) {
            id = storedDocument(name, QStringLiteral("doc"), bytes);
            // Chunks are renamed before the metadata row; the recorded sum must still match the
            // same bytes afterwards.
            QVERIFY2(store.renameChunks(id, name, QStringLiteral("e"), QStringLiteral("doc"), &error),
                     qPrintable(error));
            QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET FileName='e' WHERE ID=?"), {id}));
            name = QStringLiteral("e");
        }
        QVERIFY(id > 0);
        // Lowercase hex of BLAKE2b-256 over the stored bytes, computed apart from the store.
        const QString expected =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256).toHex());
        QCOMPARE(db().scalar(QStringLiteral("SELECT ContentSum FROM T_FileInfo WHERE ID=?"), {id}).toString(),
                 expected);
        QString read;
        // The sum is read by id and current name; the unused out argument is passed as nullptr.
        QVERIFY2(store.readSum(id, name, QStringLiteral("doc"), &read, nullptr, &error), qPrintable(error));
        QCOMPARE(read, expected);
        QList<ContentCheck::Finding> findings;
        ContentCheck::Totals totals;
        // Content depth reads the chunks back and checks their sum, so every counted document must
        // also be verified and nothing reported.
        QVERIFY2(ContentCheck::checkDatabase(db(), &findings, &totals, &error, ContentCheck::Depth::Content),
                 qPrintable(error));
        // value(0) rather than at(0), so the failure message can be built even when the list is
        // empty.
        QVERIFY2(findings.isEmpty(), qPrintable(findings.value(0).describe()));
        QCOMPARE(totals.verified, totals.documents);
    }

    void damagedContentIsRefusedAndTheTargetKept_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        // Each row applies one SQL damage to a freshly stored three-chunk document of 2 * C + 10
        // bytes and gives the text the error must contain.
        QTest::newRow("gap") << "DELETE FROM T_FileData WHERE FileID=? AND FileName='d.doc.0000000001'"
                             << "chunk 1 (d.doc.0000000001) is missing";
        QTest::newRow("first chunk missing") << "DELETE FROM T_FileData WHERE FileID=? AND FileName='d.doc.0000000000'"
                                             << "chunk 0 (d.doc.0000000000) is missing";
        QTest::newRow("last chunk missing") << "DELETE FROM T_FileData WHERE FileID=? AND FileName='d.doc.0000000002'"
                                            << "chunk 2 (d.doc.0000000002) is missing";
        QTest::newRow("wrong name") << "UPDATE T_FileData SET FileName='e.doc.0000000001' WHERE FileID=? AND "
                                       "FileName='d.doc.0000000001'"
                                    << "chunk row \"e.doc.0000000001\" does not carry the name d.doc";
        QTest::newRow("hostile name") << "UPDATE T_FileData SET FileName='../../d.doc.0000000001' WHERE FileID=? AND "
                                         "FileName='d.doc.0000000001'"
                                      << "chunk row \"../../d.doc.0000000001\" does not carry the name d.doc";
        // Duplicates chunk 0's row, so index 0 appears twice.
        QTest::newRow("doubled chunk") << "INSERT INTO T_FileData(FileID,FileName,FileData) SELECT FileID,FileName,"
                                          "FileData FROM T_FileData WHERE FileID=? AND FileName='d.doc.0000000000'"
                                       << "chunk 0 is stored 2 times";
        // The chunk lengths sum to 2 * 655360 + 10 = 1310730 while FileSize becomes 1310731.
        QTest::newRow("size does not add up") << "UPDATE T_FileInfo SET FileSize=FileSize+1 WHERE ID=?"
                                              << "the chunks hold 1310730 bytes but FileSize is 1310731";
    }
    void damagedContentIsRefusedAndTheTargetKept()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        const qint64 id = storedDocument(QStringLiteral("d"), QStringLiteral("doc"), content(2 * C + 10));
        QVERIFY(id > 0);
        // Each damage statement has one placeholder, which takes the document id.
        QVERIFY2(db().run(damage, {id}), qPrintable(db().lastError()));

        // A directory of its own, so the final listing can show that no temporary or partial file
        // was left beside the target.
        QTemporaryDir dir(m_dir.filePath(QStringLiteral("target-XXXXXX")));
        const QString target = dir.filePath(QStringLiteral("d.doc"));
        const QByteArray previous("the previous working copy");
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(previous) == previous.size());
        f.close();

        QString error;
        // Starts true so the test shows that the call sets it false for a refusal that is not a
        // cancellation.
        bool cancelled = true;
        int progressCalls = 0;
        // The callback always allows continuing and counts its calls; zero calls means the damage
        // is found before any chunk is written.
        const bool ok = ContentStore(db()).restoreToFile(
            id, QStringLiteral("d"), QStringLiteral("doc"), target, [&](qint64, qint64) { return ++progressCalls > 0; },
            &error, &cancelled);
        QVERIFY(!ok);
        QVERIFY(!cancelled);
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("d.doc")), qPrintable(error));
        QCOMPARE(progressCalls, 0);
        // The earlier working copy survives byte for byte, and the directory holds only that file.
        QCOMPARE(readFile(target), previous);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("d.doc")});
    }

    void cancelledRestoreKeepsTheTargetAndTheConnection_data()
    {
        // The same cancellation in autocommit mode and inside a transaction the caller opened.
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("autocommit") << false;
        QTest::newRow("caller's transaction") << true;
    }
    void cancelledRestoreKeepsTheTargetAndTheConnection()
    {
        QFETCH(bool, inTransaction);
        // 6 * C bytes, six full chunks.
        const qint64 id = storedDocument(QStringLiteral("d"), QStringLiteral("doc"), content(6 * C));
        QVERIFY(id > 0);
        const QString target = m_dir.filePath(QStringLiteral("cancelled.doc"));
        QFile::remove(target);
        if (inTransaction)
            QVERIFY(db().transaction());
        QString error;
        bool cancelled = false;
        // The callback returns false once two chunks are done, so the restore stops after the
        // second of six.
        QVERIFY(!ContentStore(db()).restoreToFile(
            id, QStringLiteral("d"), QStringLiteral("doc"), target, [](qint64 done, qint64) { return done < 2; },
            &error, &cancelled));
        QVERIFY(cancelled);
        // A cancellation leaves error empty; it is told apart from a failure only through
        // cancelled.
        QVERIFY(error.isEmpty());
        // Neither the target nor any file whose name contains the target's name may remain in the
        // directory.
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(filesIn(m_dir.path()).filter(QStringLiteral("cancelled.doc")), QStringList());
        // The connection is free again and, inside a transaction, the transaction still works.
        QVERIFY2(db().run(QStringLiteral("UPDATE T_FileInfo SET FileMemo='seen' WHERE ID=?"), {id}),
                 qPrintable(db().lastError()));
        if (inTransaction)
            QVERIFY2(db().commit(), qPrintable(db().lastError()));
        QCOMPARE(db().scalar(QStringLiteral("SELECT FileMemo FROM T_FileInfo WHERE ID=?"), {id}).toString(),
                 QStringLiteral("seen"));
    }

    void cancelledStoreLeavesNoRowsAfterRollback()
    {
        // 4 * C + 1 bytes make five chunks, the last of one byte.
        const QByteArray bytes = content(4 * C + 1);
        const qint64 id = addDocument(QStringLiteral("d"), QStringLiteral("doc"), bytes.size());
        const QString path = writeFile(QStringLiteral("big.doc"), bytes);
        QVERIFY(db().transaction());
        // Seeded with text so the test shows that a cancelled store clears error.
        QString error = QStringLiteral("not cleared");
        bool cancelled = false;
        qint64 stored = -1;
        QList<qint64> totals;
        // The callback sees the total chunk count, 5, on every call; returning false at done == 2
        // stops after two chunks, so two calls are recorded and stored reports 2 * C bytes.
        QVERIFY(!ContentStore(db()).storeFile(
            id, QStringLiteral("d"), QStringLiteral("doc"), path,
            [&](qint64 done, qint64 total) {
                totals << total;
                return done < 2;
            },
            &error, &cancelled, &stored));
        QVERIFY(cancelled);
        QVERIFY(error.isEmpty());
        QCOMPARE(stored, 2 * C);
        QCOMPARE(totals, (QList<qint64>{5, 5}));
        // The rows written before the cancellation disappear with the caller's rollback.
        QVERIFY(db().rollback());
        QCOMPARE(chunkRows(id), 0);
    }

    void unreadableSourceStoresNothing()
    {
        // Declares 10 bytes although no source file exists.
        const qint64 id = addDocument(QStringLiteral("d"), QStringLiteral("doc"), 10);
        QString error;
        QVERIFY(!ContentStore(db()).storeFile(id, QStringLiteral("d"), QStringLiteral("doc"),
                                              m_dir.filePath(QStringLiteral("no such file")), {}, &error));
        // The error names the source path that could not be read.
        QVERIFY2(error.contains(QStringLiteral("no such file")), qPrintable(error));
        QCOMPARE(chunkRows(id), 0);
    }

    void replaceContentIsAtomic_data()
    {
        QTest::addColumn<bool>("callerTransaction");
        QTest::addColumn<bool>("cancel");
        // replaceContent either opens its own transaction or works inside one the caller already
        // opened, each with and without a cancellation.
        QTest::newRow("own transaction") << false << false;
        QTest::newRow("own transaction, cancelled midway") << false << true;
        QTest::newRow("caller's transaction") << true << false;
        QTest::newRow("caller's transaction, cancelled midway") << true << true;
    }
    void replaceContentIsAtomic()
    {
        QFETCH(bool, callerTransaction);
        QFETCH(bool, cancel);
        // 3 * C + 5 bytes, four chunks, before, and 4 * C + 6 bytes, five chunks, after, from
        // different seeds.
        const QByteArray before = content(3 * C + 5, 11);
        const QByteArray after = content(4 * C + 6, 12);
        const qint64 id = storedDocument(QStringLiteral("d"), QStringLiteral("doc"), before);
        QVERIFY(id > 0);
        // A fixed, known UpdateTime, so a successful replace can be seen to change it and a
        // cancelled one to leave it.
        const QString stamp = QStringLiteral("2001-02-03 04:05:06");
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET UpdateTime=? WHERE ID=?"),
                         {QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss")), id}));
        const QString path = writeFile(QStringLiteral("new.doc"), after);

        if (callerTransaction)
            QVERIFY(db().transaction());
        QString error;
        bool cancelled = false;
        // Cancels when three of the five new chunks are written, midway through the replacement.
        const bool ok = ContentStore(db()).replaceContent(
            id, QStringLiteral("d"), QStringLiteral("doc"), path,
            [&](qint64 done, qint64) { return !(cancel && done == 3); }, &error, &cancelled);
        QCOMPARE(ok, !cancel);
        QCOMPARE(cancelled, cancel);
        // A caller's transaction is still open after the call in both outcomes, and committing it
        // must succeed.
        if (callerTransaction) {
            QVERIFY(db().inTransaction());
            QVERIFY2(db().commit(), qPrintable(db().lastError()));
        }
        // Without a caller's transaction, replaceContent leaves none open, whether it succeeded or
        // was cancelled.
        QVERIFY(!db().inTransaction());

        const QByteArray expected = cancel ? before : after;
        QCOMPARE(db().scalar(QStringLiteral("SELECT FileSize FROM T_FileInfo WHERE ID=?"), {id}).toLongLong(),
                 qint64(expected.size()));
        const QDateTime updated =
            Dialect::toDateTime(db().scalar(QStringLiteral("SELECT UpdateTime FROM T_FileInfo WHERE ID=?"), {id}));
        // The old stamp survives exactly when the replacement was cancelled.
        QCOMPARE(updated.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) == stamp, cancel);
        // The row count must equal the chunk count of the surviving content, 4 when cancelled and
        // 5 otherwise, so old and new rows are never mixed.
        QCOMPARE(chunkRows(id), int(ContentStore::chunkCount(expected.size())));
        const QString target = m_dir.filePath(QStringLiteral("replaced.doc"));
        QVERIFY2(ContentStore(db()).restoreToFile(id, QStringLiteral("d"), QStringLiteral("doc"), target, {}, &error),
                 qPrintable(error));
        QVERIFY(readFile(target) == expected);
    }

    void replaceContentOfAMissingDocumentChangesNothing()
    {
        const QString path = writeFile(QStringLiteral("orphan.doc"), content(100));
        QString error;
        // Id 4242 has no metadata row; the call must fail with that reason and leave neither chunk
        // rows nor an open transaction.
        QVERIFY(!ContentStore(db()).replaceContent(4242, QStringLiteral("d"), QStringLiteral("doc"), path, {}, &error));
        QVERIFY2(error.contains(QStringLiteral("does not exist")), qPrintable(error));
        QCOMPARE(chunkRows(4242), 0);
        QVERIFY(!db().inTransaction());
    }

    void fsckFindsEachKindOfFault()
    {
        // 2 * C + 10 bytes, three chunks, for each document that is damaged below.
        const QByteArray three = content(2 * C + 10);
        const qint64 clean = storedDocument(QStringLiteral("clean"), QStringLiteral("doc"), three);
        // An empty document has no chunk rows and must still count as sound.
        const qint64 empty = storedDocument(QStringLiteral("empty"), QStringLiteral("txt"), QByteArray());
        const qint64 gap = storedDocument(QStringLiteral("gap"), QStringLiteral("doc"), three);
        const qint64 shortChunk = storedDocument(QStringLiteral("short"), QStringLiteral("doc"), three);
        const qint64 size = storedDocument(QStringLiteral("size"), QStringLiteral("doc"), three);
        const qint64 named = storedDocument(QStringLiteral("named"), QStringLiteral("doc"), three);
        const qint64 gone = storedDocument(QStringLiteral("gone"), QStringLiteral("doc"), content(10));
        QVERIFY(clean > 0 && empty > 0 && gap > 0 && shortChunk > 0 && size > 0 && named > 0 && gone > 0);

        // Before any damage the tool exits 0 and prints a single line starting with "no problems".
        auto [cleanStatus, cleanOutput] = runFsck();
        QCOMPARE(cleanStatus, 0);
        QVERIFY2(cleanOutput.startsWith(QStringLiteral("no problems")), qPrintable(cleanOutput));
        QCOMPARE(cleanOutput.count(QLatin1Char('\n')), 1);

        // One fault per document: a missing middle chunk, a 4-byte first chunk, a wrong FileSize,
        // a chunk under another name, chunks whose metadata row is deleted, and a metadata row
        // declaring 5 bytes with no chunks.
        QVERIFY(
            db().run(QStringLiteral("DELETE FROM T_FileData WHERE FileID=? AND FileName='gap.doc.0000000001'"), {gap}));
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileData SET FileData=? WHERE FileID=? AND "
                                        "FileName='short.doc.0000000000'"),
                         {QByteArray("tiny"), shortChunk}));
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET FileSize=12345 WHERE ID=?"), {size}));
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileData SET FileName='other.doc.0000000001' WHERE FileID=? AND "
                                        "FileName='named.doc.0000000001'"),
                         {named}));
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_FileInfo WHERE ID=?"), {gone}));
        const qint64 missing = addDocument(QStringLiteral("nothing"), QStringLiteral("doc"), 5);

        QList<ContentCheck::Finding> findings;
        ContentCheck::Totals totals;
        QString error;
        QVERIFY2(ContentCheck::checkDatabase(db(), &findings, &totals, &error), qPrintable(error));
        QList<QPair<qint64, ContentCheck::Problem>> found;
        for (const ContentCheck::Finding& f : findings)
            found << qMakePair(f.fileId, f.problem);
        using P = ContentCheck::Problem;
        // A shortened chunk gives two findings, a bad chunk size and sizes that no longer add up;
        // a renamed chunk gives a wrong name plus the gap it leaves; the deleted row leaves orphan
        // chunks; the chunkless row reports a missing chunk.
        const QList<QPair<qint64, ContentCheck::Problem>> expected{
            {gap, P::MissingChunk},  {shortChunk, P::BadChunkSize}, {shortChunk, P::SizeMismatch},
            {size, P::SizeMismatch}, {named, P::WrongName},         {named, P::MissingChunk},
            {gone, P::OrphanChunk},  {missing, P::MissingChunk}};
        // Findings are compared as a set of id and problem pairs, ordered by id and then by
        // problem value, so the order the check reports them in does not matter.
        auto sorted = [](QList<QPair<qint64, ContentCheck::Problem>> l) {
            std::sort(l.begin(), l.end(), [](const auto& a, const auto& b) {
                return a.first != b.first ? a.first < b.first : int(a.second) < int(b.second);
            });
            return l;
        };
        QCOMPARE(sorted(found), sorted(expected));
        // Seven metadata rows remain: clean, empty, gap, short, size, named and nothing; the
        // deleted gone row is not among them.
        QCOMPARE(totals.documents, qint64(7));

        auto [status, output] = runFsck();
        // Exit status 1 once problems exist; every in-process finding must also appear verbatim in
        // the tool's output.
        QCOMPARE(status, 1);
        for (const ContentCheck::Finding& f : findings)
            QVERIFY2(output.contains(f.describe()), qPrintable(output));
        QVERIFY2(
            output.contains(QStringLiteral("document %1 (gap.doc): chunk 1 (gap.doc.0000000001) is missing").arg(gap)),
            qPrintable(output));
        QVERIFY2(output.contains(
                     QStringLiteral("document %1: chunk row \"gone.doc.0000000000\" belongs to no document").arg(gone)),
                 qPrintable(output));
        // Eight findings across six document ids, the orphan's id among them, while the clean and
        // empty documents are not mentioned.
        QVERIFY2(output.contains(QStringLiteral("8 problems in 6 documents")), qPrintable(output));
        QVERIFY(!output.contains(QStringLiteral("(clean.doc)")));
        QVERIFY(!output.contains(QStringLiteral("(empty.txt)")));
    }

    void hostileNamesStayInTheWorkingDirectory_data()
    {
        // Names that would leave the directory, name the directory itself, name nothing, or break
        // a line.
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "..";
        QTest::newRow("into the parent") << "../x";
        QTest::newRow("subdirectory") << "a/b";
        QTest::newRow("backslash") << "..\\x";
        QTest::newRow("absolute") << "/tmp/x";
        QTest::newRow("current") << ".";
        QTest::newRow("empty") << "";
        QTest::newRow("line break") << "a\nb";
    }
    void hostileNamesStayInTheWorkingDirectory()
    {
        QFETCH(QString, name);
        // A unique outer directory; the work directory inside it lets the test see whether
        // anything lands one level up.
        QTemporaryDir outer(m_dir.filePath(QStringLiteral("outer-XXXXXX")));
        const QString work = outer.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(work));

        QString path;
        QString error;
        // Joining the raw name is refused, and no path is returned.
        QVERIFY(!WorkingPath::join(work, name, &path, &error));
        QVERIFY(path.isEmpty());
        QVERIFY2(error.contains(QStringLiteral("cannot be used as a file name")), qPrintable(error));

        // A document carrying that name rebuilds inside the directory, under a cleaned name.
        const QByteArray bytes = content(C + 3);
        const qint64 id = storedDocument(name, QStringLiteral("doc"), bytes);
        QVERIFY(id > 0);
        // Restoring to a directory derives a usable file name from the document name instead of
        // refusing it.
        QVERIFY2(ContentStore(db()).restoreToDirectory(id, name, QStringLiteral("doc"), work, {}, &path, &error),
                 qPrintable(error));
        // The rebuilt file sits directly in work; outer holds no files and work holds exactly one.
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(work).absolutePath());
        QVERIFY(readFile(path) == bytes);
        QCOMPARE(filesIn(outer.path()), QStringList());
        QCOMPARE(filesIn(work).size(), 1);
    }

    // The longest names a file system takes still rebuild, the second time over the first file; a longer name
    // is refused with its reason. The ".doc" extension counts.
    void longNamesRebuild_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fits");
        const QString han = QStringLiteral("报"); // three bytes in UTF-8
        // Byte counts include ".doc": 245 + 4 = 249, 248 + 4 = 252, 251 + 4 = 255.
        QTest::newRow("249 bytes") << QString(245, QLatin1Char('a')) << true;
        QTest::newRow("252 bytes") << QString(248, QLatin1Char('b')) << true;
        QTest::newRow("255 bytes") << QString(251, QLatin1Char('c')) << true;
        // 83 * 3 + 2 + 4 = 255 bytes, and on the next row 1 + 83 * 3 + 4 = 254 bytes, with a
        // three-byte character just before the extension.
        QTest::newRow("255 bytes of Chinese") << han.repeated(83) + QStringLiteral("xy") << true;
        QTest::newRow("254 bytes, Chinese last") << QStringLiteral("z") + han.repeated(83) << true;
        // 252 + 4 = 256 bytes, one over the limit.
        QTest::newRow("256 bytes") << QString(252, QLatin1Char('d')) << false;
    }
    void longNamesRebuild()
    {
        QFETCH(QString, name);
        QFETCH(bool, fits);
        QTemporaryDir work(m_dir.filePath(QStringLiteral("long-XXXXXX")));
        const QByteArray bytes = content(C + 5, 7);
        const qint64 id = storedDocument(name, QStringLiteral("doc"), bytes);
        QVERIFY(id > 0);
        // The second round rebuilds over the file from the first and must keep the exact name
        // rather than add a variant, so the directory still holds one file.
        for (int round = 0; round < 2; ++round) {
            QString path;
            QString error;
            const bool rebuilt =
                ContentStore(db()).restoreToDirectory(id, name, QStringLiteral("doc"), work.path(), {}, &path, &error);
            // A name that does not fit is refused on the first round with nothing written, so
            // there is no second round.
            if (!fits) {
                QVERIFY(!rebuilt);
                QVERIFY2(error.contains(QLatin1String("longer than 255 bytes")), qPrintable(error));
                QCOMPARE(filesIn(work.path()), QStringList());
                break;
            }
            QVERIFY2(rebuilt, qPrintable(error));
            QCOMPARE(QFileInfo(path).fileName(), name + QStringLiteral(".doc"));
            QVERIFY(readFile(path) == bytes);
            QCOMPARE(filesIn(work.path()), QStringList{QFileInfo(path).fileName()});
        }
    }

    void plainNamesJoin()
    {
        QString path;
        // Leading dots are accepted when more follows them; the result is the absolute path inside
        // the directory.
        QVERIFY(WorkingPath::join(m_dir.path(), QStringLiteral("..报告.doc"), &path));
        QCOMPARE(path, QDir(m_dir.path()).absoluteFilePath(QStringLiteral("..报告.doc")));
        const QString aim = writeFile(QStringLiteral("aim.bin"), "x");
        QFile::remove(m_dir.filePath(QStringLiteral("link.doc")));
        // A symbolic link under the target name is refused, so a rebuild cannot write through it
        // to another file.
        QVERIFY(QFile::link(aim, m_dir.filePath(QStringLiteral("link.doc"))));
        QString error;
        QVERIFY(!WorkingPath::join(m_dir.path(), QStringLiteral("link.doc"), &path, &error));
        QVERIFY2(error.contains(QStringLiteral("symbolic link")), qPrintable(error));
    }
};

// Entry point from the test helpers' macro; the moc include supplies this class's meta-object
// code.
PELMORA_TEST_MAIN(TestContentStore)
#include "TestContentStore.moc"
