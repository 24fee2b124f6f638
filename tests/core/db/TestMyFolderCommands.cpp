/*
 * Tests the commands behind u1's personal folder against a reset database: finding deletable ids,
 * deleting for good, moving to and emptying the recycle bin, restoring, cancelling shares and
 * writing log lines. init stores content for each row through ContentStore and gives every row a
 * share, a reminder and an access-log line. The rows form the chain plan, plan v2 and attachment,
 * plus the separate document other. Tests compare per-id counts from traces and whole-table counts
 * from everyCount before and after a command. keepRow installs a trigger that makes deleting one
 * T_FileInfo row fail, to show that a failed removal changes nothing.
 */
#include "TestDb.h"
#include "TestEnv.h"
#include "data/CurrentUser.h"
#include "data/Db.h"
#include "docstore/ContentStore.h"
#include "lists/MyFolderCommands.h"

#include <QApplication>
#include <QSqlQuery>
#include <QtTest>

// Documents of u1 and u2 in u1's folder 1, each with chunks; the chain of plan.doc carries a version and an
// attachment, and every row of it has a share, a message and an access-log line.
class TestMyFolderCommands : public QObject
{
    Q_OBJECT

    TestDb m_t;
    qint64 m_plan = 0, m_planV2 = 0, m_planAtt = 0; // the chain deleted in most tests
    qint64 m_other = 0;                             // a document no command here touches

    Db& db() { return m_t.db(); }

    // Only usercode is set; the commands under test read nothing else from it in these tests.
    static CurrentUser user(const QString& code = QStringLiteral("u1"))
    {
        CurrentUser u;
        u.usercode = code;
        return u;
    }
    qint64 addRow(const QString& name, const QString& creator, qint64 upId = 0, int vers = 1, int isDel = 0)
    {
        // IsCSBB is 1 only for main rows (UpID 0). FileSize 3 matches the three content bytes
        // "abc". If storing the content fails, the row id is still returned after a warning.
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,IsCSBB,"
                           "FileVers,IsDel) VALUES(?,'doc',3,1,?,?,?,?,?)"),
            {name, creator, upId, upId == 0 ? 1 : 0, vers, isDel});
        QString error;
        if (!ContentStore(db()).storeBytes(id, name, QStringLiteral("doc"), "abc", &error))
            qWarning() << error;
        return id;
    }
    // A share, a reminder and an access-log line on the row.
    void decorate(qint64 id)
    {
        // The share goes to u2 read-only, so every decorated row has exactly one share, one
        // message and one open-log line.
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'u2',1)"), {id}));
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_MessageBox(UserCode,MessageType,FileID,MessageInfo) "
                                        "VALUES('u1',3,?,'x')"),
                         {id}));
        QVERIFY(
            db().run(QStringLiteral("INSERT INTO T_FileOpenLog(FileID,Cznr,UserCode) VALUES(?,'opened','u1')"), {id}));
    }
    // Comma-separated text form of the ids, as passed to the commands.
    static QString ids(const QList<qint64>& list) { return IdList(list).text(); }
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    // Rows that refer to the ids in the content, share, message, access-log and document tables.
    QList<qint64> traces(const QList<qint64>& ids)
    {
        // Counts the rows for all the ids together, in the order content, shares, messages, open
        // log, document rows. For one decorated row from init the result is {1,1,1,1,1}.
        const QString list = IdList(ids).sql();
        QList<qint64> n;
        for (const char* table : {"T_FileData", "T_FileShare", "T_MessageBox", "T_FileOpenLog"})
            n << count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FileID IN(%2)").arg(QLatin1String(table), list));
        n << count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE ID IN(%1)").arg(list));
        return n;
    }
    QList<qint64> everyCount()
    {
        QList<qint64> n;
        // Also covers T_Log and T_Zx_Class_File, so a rollback test can check that no table
        // changed at all.
        for (const char* table :
             {"T_FileData", "T_FileShare", "T_MessageBox", "T_FileOpenLog", "T_FileInfo", "T_Log", "T_Zx_Class_File"})
            n << count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
        return n;
    }
    QStringList logLines()
    {
        QStringList lines;
        // Ordered by ID, so lines come out in the order they were written.
        QSqlQuery q = db().exec(QStringLiteral("SELECT OprationContent FROM T_Log ORDER BY ID"));
        while (q.next())
            lines << q.value(0).toString();
        return lines;
    }
    int isDel(qint64 id) { return count(QStringLiteral("SELECT IsDel FROM T_FileInfo WHERE ID=?"), {id}); }
    // Makes every delete of the row fail, so that a cascade stops at its very last statement.
    void keepRow(qint64 id)
    {
        // PostgreSQL needs a trigger function plus a trigger with a WHEN clause on OLD.ID. SQLite
        // raises ABORT in the trigger body. Both fail with the text 'kept', which
        // removalForGoodIsAllOrNothing checks.
        if (TestDb::isPostgres()) {
            QVERIFY2(db().run(QStringLiteral("CREATE OR REPLACE FUNCTION keep_row() RETURNS trigger AS $$ BEGIN "
                                             "RAISE EXCEPTION 'kept'; END $$ LANGUAGE plpgsql")),
                     qPrintable(db().lastError()));
            QVERIFY2(db().run(QStringLiteral("CREATE TRIGGER keep_row BEFORE DELETE ON T_FileInfo FOR EACH ROW "
                                             "WHEN (OLD.ID=%1) EXECUTE FUNCTION keep_row()")
                                  .arg(id)),
                     qPrintable(db().lastError()));
        } else {
            QVERIFY2(db().run(QStringLiteral("CREATE TRIGGER keep_row BEFORE DELETE ON T_FileInfo WHEN OLD.ID=%1 "
                                             "BEGIN SELECT RAISE(ABORT,'kept'); END")
                                  .arg(id)),
                     qPrintable(db().lastError()));
        }
    }
    void dropKeepRow()
    {
        // The result is ignored, because the trigger usually does not exist.
        db().run(TestDb::isPostgres() ? QStringLiteral("DROP TRIGGER IF EXISTS keep_row ON T_FileInfo")
                                      : QStringLiteral("DROP TRIGGER IF EXISTS keep_row"));
    }

private Q_SLOTS:
    void initTestCase() { PELMORA_REQUIRE_DB(m_t); }
    // The trigger is dropped in both init and cleanup, so one left by a test that stopped early
    // does not block the next test. plan must be added first, because its id is the UpID of the
    // version and the attachment.
    void init()
    {
        dropKeepRow();
        QVERIFY(m_t.reset());
        m_plan = addRow(QStringLiteral("plan"), QStringLiteral("u1"));
        m_planV2 = addRow(QStringLiteral("plan"), QStringLiteral("u1"), m_plan, 2);
        m_planAtt = addRow(QStringLiteral("extra"), QStringLiteral("u1"), m_plan, 0);
        m_other = addRow(QStringLiteral("other"), QStringLiteral("u1"));
        for (qint64 id : {m_plan, m_planV2, m_planAtt, m_other})
            decorate(id);
    }
    void cleanup() { dropKeepRow(); }

    void deleteLeavesLockedAndPlacedDocumentsOut_data()
    {
        QTest::addColumn<QString>("selection"); // rows of a, b, c: "free", "locked", "placed"
        QTest::addColumn<QString>("deletable");
        // A row counts as locked with IsKey 1 and KeyUser u2, and as placed with a row in public
        // folder 7. Selections of only such rows leave nothing deletable.
        QTest::newRow("only locked") << "locked,locked"
                                     << "";
        QTest::newRow("only placed") << "placed,placed"
                                     << "";
        QTest::newRow("locked and placed") << "locked,placed"
                                           << "";
        // Only the two free rows, at indices 0 and 3, remain.
        QTest::newRow("mixed") << "free,locked,placed,free"
                               << "0,3";
    }
    void deleteLeavesLockedAndPlacedDocumentsOut()
    {
        QFETCH(QString, selection);
        QFETCH(QString, deletable);
        QList<qint64> ids;
        for (const QString& kind : selection.split(QLatin1Char(','))) {
            // Each row is named after its kind.
            const qint64 id = addRow(kind, QStringLiteral("u1"));
            if (kind == QLatin1String("locked"))
                QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1,KeyUser='u2' WHERE ID=?"), {id}));
            if (kind == QLatin1String("placed"))
                QVERIFY(db().run(QStringLiteral("INSERT INTO T_Zx_Class_File(Zx_Class_ID,FileID) VALUES(7,?)"), {id}));
            ids << id;
        }
        QList<qint64> expected;
        // SkipEmptyParts turns an empty deletable string into an empty expected list.
        for (const QString& index : deletable.split(QLatin1Char(','), Qt::SkipEmptyParts))
            expected << ids.at(index.toInt());
        MyFolderCommands commands(db(), user());
        QString result;
        // deletableIds returns true even when nothing is deletable.
        QVERIFY(commands.deletableIds(IdList(ids).text(), &result));
        QCOMPARE(result, IdList(expected).text());
    }

    // Only plan's id is passed, yet its version and attachment go too. other's counts must not
    // change.
    void deleteForGoodTakesTheWholeChain()
    {
        const QList<qint64> before = traces({m_other});
        const QString names = QStringLiteral("plan.doc");
        const Outcome o = MyFolderCommands(db(), user()).deleteForGood(ids({m_plan}), names, true);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(o.message, QStringLiteral("删除成功。"));
        QCOMPARE(o.icon, Outcome::Icon::Information);
        // Content, shares, messages and rows of the document and of its version and attachment are gone; the
        // access log goes only for the document itself.
        QCOMPARE(traces({m_plan}), (QList<qint64>{0, 0, 0, 0, 0}));
        // The 2 is one open-log line each for the version and the attachment.
        QCOMPARE(traces({m_planV2, m_planAtt}), (QList<qint64>{0, 0, 0, 2, 0}));
        QCOMPARE(traces({m_other}), before);
        QCOMPARE(logLines(), QStringList{QStringLiteral("[u1]物理删除文档:plan.doc")});
    }

    // plan is locked by u2 after the selection was made. The command still succeeds, leaves plan
    // and all its traces, and removes other completely, including its own open-log line.
    void documentLockedWhileTheQuestionWasOpenStays()
    {
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1,KeyUser='u2' WHERE ID=?"), {m_plan}));
        const Outcome o =
            MyFolderCommands(db(), user()).deleteForGood(ids({m_plan, m_other}), "plan.doc,other.doc", true);
        QVERIFY(o.ok());
        QCOMPARE(traces({m_plan}), (QList<qint64>{1, 1, 1, 1, 1}));
        QCOMPARE(traces({m_other}), (QList<qint64>{0, 0, 0, 0, 0}));
    }

    void removalForGoodIsAllOrNothing_data()
    {
        QTest::addColumn<bool>("emptyBin");
        QTest::newRow("delete for good") << false;
        QTest::newRow("empty the recycle bin") << true;
    }
    // plan is put in the bin, and its own delete is made to fail. Both removal paths must report
    // Failed with the trigger's text. They must leave every table count unchanged and no open
    // transaction.
    void removalForGoodIsAllOrNothing()
    {
        QFETCH(bool, emptyBin);
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsDel=1 WHERE ID=?"), {m_plan}));
        keepRow(m_plan);
        const QList<qint64> before = everyCount();
        MyFolderCommands commands(db(), user());
        const Outcome o = emptyBin ? commands.emptyRecycleBin()
                                   : commands.deleteForGood(ids({m_plan}), QStringLiteral("plan.doc"), false);
        QCOMPARE(o.kind, Outcome::Kind::Failed);
        QVERIFY(o.message.contains(QLatin1String("kept")));
        QCOMPARE(everyCount(), before);
        QVERIFY(!db().inTransaction());
        dropKeepRow();
        // The document still opens: its chunks are all there.
        QTemporaryDir dir;
        QString error;
        QVERIFY2(ContentStore(db()).restoreToFile(m_planV2, "plan", "doc", dir.filePath("v2.doc"), {}, &error),
                 qPrintable(error));
    }

    // Only the listed rows get IsDel 1; plan's version stays 0 and no trace row is removed. One
    // log line carries the names exactly as passed.
    void moveToRecycleBinMarksTheDocuments()
    {
        const Outcome o = MyFolderCommands(db(), user()).moveToRecycleBin(ids({m_plan, m_other}), "plan.doc,other.doc");
        QCOMPARE(o.message, QStringLiteral("已成功移至回收站。"));
        QCOMPARE(o.icon, Outcome::Icon::Information);
        QCOMPARE(isDel(m_plan), 1);
        QCOMPARE(isDel(m_other), 1);
        QCOMPARE(isDel(m_planV2), 0);
        QCOMPARE(traces({m_plan}), (QList<qint64>{1, 1, 1, 1, 1}));
        QCOMPARE(logLines(), QStringList{QStringLiteral("[u1]逻辑删除文档:plan.doc,other.doc")});
    }

    void emptyingTheBinTakesOnlyTheUsersOwnDocuments()
    {
        // In the bin: u1's plan (with its chain) in his folder, u1's "away" in u2's folder 2, u2's "guest" in
        // u1's folder. Live: u1's other.
        const qint64 away = addRow(QStringLiteral("away"), QStringLiteral("u1"), 0, 1, 1);
        // FileHXClass 2 puts away in another folder, yet it is still emptied, while guest, created
        // by u2 in u1's folder, stays.
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET FileHXClass=2 WHERE ID=?"), {away}));
        const qint64 guest = addRow(QStringLiteral("guest"), QStringLiteral("u2"), 0, 1, 1);
        decorate(guest);
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsDel=1 WHERE ID=?"), {m_plan}));
        const QList<qint64> guestBefore = traces({guest});
        const QList<qint64> otherBefore = traces({m_other});

        const Outcome o = MyFolderCommands(db(), user()).emptyRecycleBin();
        QCOMPARE(o.message, QStringLiteral("清空成功。"));
        QCOMPARE(o.icon, Outcome::Icon::Information);
        // The access log of emptied documents stays.
        QCOMPARE(traces({m_plan, m_planV2, m_planAtt, away}), (QList<qint64>{0, 0, 0, 3, 0}));
        QCOMPARE(traces({guest}), guestBefore);
        QCOMPARE(traces({m_other}), otherBefore);
        QCOMPARE(logLines(), QStringList{QStringLiteral("[u1]执行清空文档操作。")});
    }

    // Restoring a binned document reports success with the Question icon. Restoring a live one
    // also reports Done with the same message, and each call writes its own log line.
    void restoreReportsSuccessEvenForALiveDocument()
    {
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsDel=1 WHERE ID=?"), {m_plan}));
        MyFolderCommands commands(db(), user());
        Outcome o = commands.restore(ids({m_plan}), QStringLiteral("plan.doc"));
        QCOMPARE(o.message, QStringLiteral("已成功还原。"));
        QCOMPARE(o.icon, Outcome::Icon::Question);
        QCOMPARE(isDel(m_plan), 0);
        o = commands.restore(ids({m_other}), QStringLiteral("other.doc"));
        QCOMPARE(o.kind, Outcome::Kind::Done);
        QCOMPARE(o.message, QStringLiteral("已成功还原。"));
        QCOMPARE(isDel(m_other), 0);
        QCOMPARE(logLines(),
                 (QStringList{QStringLiteral("[u1]还原文档:plan.doc"), QStringLiteral("[u1]还原文档:other.doc")}));
    }

    // An id list with SQL text is refused by every command. The deletableIds error quotes the
    // input, and no table count changes.
    void idListsOtherThanIntegersAreRefused()
    {
        const QList<qint64> before = everyCount();
        const QString bad = QStringLiteral("1,2) OR (1=1");
        MyFolderCommands commands(db(), user());
        QString deletable;
        QString error;
        QVERIFY(!commands.deletableIds(bad, &deletable, &error));
        QVERIFY(error.contains(bad));
        QCOMPARE(commands.deleteForGood(bad, QString(), false).kind, Outcome::Kind::Failed);
        QCOMPARE(commands.moveToRecycleBin(bad, QString()).kind, Outcome::Kind::Failed);
        QCOMPARE(everyCount(), before);
    }

    // plan now has shares to u2 and u3, and both go, while other keeps its share. The result is
    // Done with an empty message and no log line.
    void cancelSharesRemovesEveryShareOfTheDocuments()
    {
        QVERIFY(
            db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'u3',0)"), {m_plan}));
        const Outcome o = MyFolderCommands(db(), user()).cancelShares(ids({m_plan}));
        QCOMPARE(o.kind, Outcome::Kind::Done);
        QVERIFY(o.message.isEmpty());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileShare WHERE FileID=?"), {m_plan}), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileShare WHERE FileID=?"), {m_other}), 1);
        QVERIFY(logLines().isEmpty());
    }

    // 849 copies of a single character plus "ab" make 851 characters. The log keeps the first 850,
    // which drops the final "b", and logNames returns exactly 850 characters.
    void logLinesCarryTheFirst850CharactersOfTheNames()
    {
        const QString names = QString(849, QChar(0x6587)) + QStringLiteral("ab");
        QVERIFY(MyFolderCommands(db(), user()).moveToRecycleBin(ids({m_other}), names).ok());
        QCOMPARE(logLines(), QStringList{QStringLiteral("[u1]逻辑删除文档:") + names.left(850)});
        QCOMPARE(MyFolderCommands::logNames(names).size(), 850);
    }
};

PELMORA_TEST_MAIN(TestMyFolderCommands)
#include "TestMyFolderCommands.moc"
