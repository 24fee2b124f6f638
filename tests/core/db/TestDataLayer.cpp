/*
 * Exercises the database layer against a test database: LIKE searches on special characters,
 * letter case in account codes, NextId numbering, log writes from two threads at once, the
 * file-log writers, read-only connections, PostgreSQL URL parameters, paged reads and rollback.
 * initTestCase runs once and init runs before every test function and every data row, so each test
 * begins from whatever m_t.reset() leaves. The tests expect that state to hold two users, one
 * department and no log lines. A slot named with _data supplies the rows for the test of the same
 * name, and QtTest runs that test once per row.
 */
#include "TestDb.h"
#include "TestEnv.h"
#include "data/OperationLog.h"
#include "data/PagedQuery.h"
#include "data/TextRoutines.h"

#include <QApplication>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

// Every slot reaches the database through m_t, whose main connection is m_t.db(); tests that need
// their own connection open a Db from m_t.url().
class TestDataLayer : public QObject
{
    Q_OBJECT

    TestDb m_t;

private Q_SLOTS:
    // Runs once, before the first test function.
    void initTestCase() { PELMORA_REQUIRE_DB(m_t); }
    // A failed reset aborts the current test instead of letting it run on rows left by an earlier
    // one.
    void init() { QVERIFY(m_t.reset()); }

    // Each needle comes with the only names it may match, in insertion order; the table also holds
    // a decoy next to each target that a wildcard reading of %, _, [ ] or the backslash would
    // match too.
    void likeSearchFindsSpecialCharactersLiterally_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("percent") << "50%" << QStringList{"rate 50% up"};
        QTest::newRow("underscore") << "a_b" << QStringList{"a_b.txt"};
        QTest::newRow("bracket") << "[x]" << QStringList{"list [x] done"};
        QTest::newRow("backslash") << "c:\\dir" << QStringList{"c:\\dir\\file"};
        QTest::newRow("quote") << "O'Brien" << QStringList{"O'Brien memo"};
        // Matching ignores letter case, so an upper-case needle still finds a mixed-case name.
        QTest::newRow("letter case") << "REPORT" << QStringList{"Report final"};
        QTest::newRow("chinese") << "报告" << QStringList{"年度报告"};
    }
    void likeSearchFindsSpecialCharactersLiterally()
    {
        QFETCH(QString, needle);
        QFETCH(QStringList, expected);
        // Targets and decoys alternate, and the trailing Chinese name is found by a substring of
        // it.
        const QStringList names{"rate 50% up",   "rate 500 up", "a_b.txt",       "axb.txt",
                                "list [x] done", "list x done", "c:\\dir\\file", "c:dir",
                                "O'Brien memo",  "OBrien",      "Report final",  "年度报告"};
        // QVERIFY2 shows the driver's error text when an insert fails.
        for (const QString& n : names)
            QVERIFY2(m_t.db().run(
                         QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,Creator) VALUES(?,'txt','Admin')"),
                         {n}),
                     qPrintable(m_t.db().lastError()));
        // The dialect's operator text follows the column directly and one value is bound, so that
        // text carries the operator, the placeholder and any escape clause the backend needs; the
        // needle is escaped before the containment pattern is built around it.
        QSqlQuery q = m_t.db().exec(QStringLiteral("SELECT FileName FROM T_FileInfo WHERE FileName") +
                                        m_t.db().dialect().likeOperator() + QStringLiteral(" ORDER BY ID"),
                                    {ContainsPattern(EscapeLikeText(needle))});
        QVERIFY2(q.isActive(), qPrintable(m_t.db().lastError()));
        QStringList found;
        while (q.next())
            found << q.value(0).toString();
        // ORDER BY ID returns matches in insertion order, so the list comparison is exact, not
        // just a set comparison.
        QCOMPARE(found, expected);
        // The text is stored as it was typed.
        QCOMPARE(m_t.db()
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE FileName=?"), {expected.first()})
                     .toInt(),
                 1);
    }

    // Account codes in ZH are compared without regard to letter case, for equality, inequality and
    // uniqueness alike.
    void accountCodesCompareWithoutLetterCase()
    {
        // Looking up "ADMIN" returns the stored spelling "Admin".
        QCOMPARE(
            m_t.db().scalar(QStringLiteral("SELECT ZH FROM T_User WHERE ZH=?"), {QStringLiteral("ADMIN")}).toString(),
            QStringLiteral("Admin"));
        // Of the two users the tests expect after reset, exactly one must differ from "SYSTEM".
        QCOMPARE(m_t.db()
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM T_User WHERE ZH<>?"), {QStringLiteral("SYSTEM")})
                     .toInt(),
                 1);
        // Account codes stay unique whatever their letter case.
        QVERIFY(!m_t.db().run(QStringLiteral("INSERT INTO T_User(ZH,XM) VALUES(?,?)"),
                              {QStringLiteral("ADMIN"), QStringLiteral("x")}));
        // The failure must be reported as a duplicate key, not as some other error.
        QVERIFY(m_t.db().lastErrorWasDuplicateKey());
    }

    // NextId returns the largest ID plus one, or 1 on an empty table.
    void nextIdStartsAtOneAndFollowsTheMaximum()
    {
        QCOMPARE(m_t.db().NextId(QStringLiteral("T_Log")), qint64(1));
        // AddLog draws its ID the same way, so the first log line gets ID 1.
        QVERIFY(OperationLog::AddLog(m_t.db(), QStringLiteral("Admin"), QStringLiteral("[Admin]登录系统")));
        QCOMPARE(m_t.db().scalar(QStringLiteral("SELECT ID FROM T_Log")).toInt(), 1);
        // After a direct insert of ID 41 the table holds IDs 1 and 41; the next ID is 41 + 1 = 42,
        // not the row count plus one, which would be 3.
        QVERIFY(m_t.db().run(QStringLiteral("INSERT INTO T_Log(ID,OprationUser,OprationContent) VALUES(41,'a','b')")));
        QCOMPARE(m_t.db().NextId(QStringLiteral("T_Log")), qint64(42));
    }

    // Two threads, each with its own connection, add 150 lines each; every line must arrive with
    // an ID of its own.
    void concurrentAddLogLosesNoLine()
    {
        constexpr int kLines = 150;
        // The URL is copied into the lambda because each thread opens its own Db rather than
        // sharing m_t's connection.
        const DbUrl url = m_t.url();
        auto writer = [url](const QString& user, QString* error) {
            Db db;
            // When open fails it is expected to have filled error, which the test then shows.
            if (!db.open(url, error))
                return;
            for (int i = 0; i < kLines; ++i) {
                // The first failed line records the connection's error and ends that writer.
                if (!OperationLog::AddLog(db, user, QStringLiteral("[%1]line %2").arg(user).arg(i))) {
                    *error = db.lastError();
                    return;
                }
            }
        };
        QString errorA, errorB;
        // Each thread gets its own error string, so the two never write to the same QString.
        QThread* a = QThread::create(writer, QStringLiteral("a"), &errorA);
        QThread* b = QThread::create(writer, QStringLiteral("b"), &errorB);
        a->start();
        b->start();
        // Each wait allows up to 120 seconds; the thread objects are deleted only after both have
        // finished.
        QVERIFY(a->wait(120000));
        QVERIFY(b->wait(120000));
        delete a;
        delete b;
        QVERIFY2(errorA.isEmpty(), qPrintable(errorA));
        QVERIFY2(errorB.isEmpty(), qPrintable(errorB));
        // 300 rows and 300 distinct IDs: no line was lost and no ID was handed out twice.
        QCOMPARE(m_t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Log")).toInt(), 2 * kLines);
        QCOMPARE(m_t.db().scalar(QStringLiteral("SELECT COUNT(DISTINCT ID) FROM T_Log")).toInt(), 2 * kLines);
    }

    // Checks the three file-log writers on two new documents.
    void fileLogWriters()
    {
        const qint64 a = m_t.db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,Creator) VALUES('a','doc','Admin')"), {});
        const qint64 b = m_t.db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,Creator) VALUES('b','doc','Admin')"), {});
        // The returned IDs are positive and grow with each insert.
        QVERIFY(a > 0 && b > a);
        QVERIFY(
            OperationLog::addFileLog(m_t.db(), a, QStringLiteral("Admin"), QStringLiteral("删除文档提醒，ID为：3")));
        QVERIFY(OperationLog::addDownloadLog(m_t.db(), a, QStringLiteral("Admin")));
        QVERIFY(OperationLog::addFileLogForEach(m_t.db(), IdList({a, b}), QStringLiteral("Admin"),
                                                QStringLiteral("文档加入公共文件夹：\\\\公司")));
        // Document a gets one line from each writer: addFileLog, addDownloadLog and its share of
        // addFileLogForEach.
        QCOMPARE(m_t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog WHERE FileID=?"), {a}).toInt(), 3);
        // The text is stored unchanged, including both backslashes.
        QCOMPARE(m_t.db().scalar(QStringLiteral("SELECT Cznr FROM T_FileOpenLog WHERE FileID=?"), {b}).toString(),
                 QStringLiteral("文档加入公共文件夹：\\\\公司"));
        // Every writer fills AddTime.
        QCOMPARE(m_t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog WHERE AddTime IS NULL")).toInt(),
                 0);
    }

    // A connection opened for reading refuses every kind of write and leaves the rows as they were.
    void readOnlyConnectionWritesNothing_data()
    {
        // One write statement per row, covering insert, update, delete and a schema change.
        QTest::addColumn<QString>("sql");
        QTest::newRow("insert") << "INSERT INTO T_Log(ID,OprationUser,OprationContent) VALUES(99,'a','b')";
        QTest::newRow("update") << "UPDATE T_User SET XM='x'";
        QTest::newRow("delete") << "DELETE FROM T_Dept";
        QTest::newRow("create") << "CREATE TABLE foo(x INTEGER)";
    }
    void readOnlyConnectionWritesNothing()
    {
        QFETCH(QString, sql);
        Db reader;
        QString error;
        // The read-only connection opens on the same database as m_t.
        QVERIFY2(reader.openReadOnly(m_t.url(), &error), qPrintable(error));
        // Reading still works through it; two users are expected.
        QCOMPARE(reader.scalar(QStringLiteral("SELECT COUNT(*) FROM T_User")).toInt(), 2);
        QVERIFY(!reader.run(sql));
        // The refusal must leave an error text behind.
        QVERIFY(!reader.lastError().isEmpty());
        // These checks go through the main connection, which can see whatever the reader might
        // have written: no log line, the department still there, no user renamed.
        QCOMPARE(m_t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Log")).toInt(), 0);
        QCOMPARE(m_t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Dept")).toInt(), 1);
        QCOMPARE(m_t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_User WHERE XM='x'")).toInt(), 0);
    }

    // libpq parameters written into a PostgreSQL URL reach the connection.
    void postgresUrlParametersAreHonoured_data()
    {
        // query is appended to the test URL after '?', setting names the server setting to read
        // back, and expected is its value; an empty setting marks the SSL rows, where expected is
        // "t" or "f" for an encrypted connection.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");
        QTest::newRow("application name") << "application_name=pelmora-check"
                                          << "application_name"
                                          << "pelmora-check";
        // %20 is a percent-encoded space, so the setting must come back decoded.
        QTest::newRow("encoded blank") << "application_name=pelmora%20check"
                                       << "application_name"
                                       << "pelmora check";
        // The encoded options value passes "-c search_path=public,pg_catalog" to the server.
        QTest::newRow("server option") << "options=-c%20search_path%3Dpublic,pg_catalog"
                                       << "search_path"
                                       << "public,pg_catalog";
        QTest::newRow("ssl refused") << "sslmode=disable"
                                     << ""
                                     << "f";
        QTest::newRow("ssl required") << "sslmode=require"
                                      << ""
                                      << "t";
    }
    void postgresUrlParametersAreHonoured()
    {
        QFETCH(QString, query);
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        // Only a PostgreSQL test database has these URL parameters.
        if (!TestDb::isPostgres())
            QSKIP("about PostgreSQL URLs");
        DbUrl url;
        QString error;
        // The query string is glued onto the test URL and parsed again, so the parameters go
        // through DbUrl::parse.
        QVERIFY2(DbUrl::parse(m_t.url().toString() + QLatin1Char('?') + query, &url, &error), qPrintable(error));
        // Read over the main connection to tell whether the server can accept sslmode=require at
        // all.
        const bool serverHasSsl = m_t.db().scalar(QStringLiteral("SHOW ssl")).toString() == QLatin1String("on");
        Db db;
        const bool opened = db.open(url, &error);
        if (setting.isEmpty()) {
            // Whether the connection is encrypted is what the parameter asked for, or it is refused.
            if (expected == QLatin1String("t") && !serverHasSsl) {
                QVERIFY(!opened);
                QVERIFY2(error.contains(QLatin1String("SSL")), qPrintable(error));
                QCOMPARE(error.count(QLatin1Char('\n')), 0);
                return;
            }
            QVERIFY2(opened, qPrintable(error));
            // pg_stat_ssl has one row per backend; pid=pg_backend_pid() selects this connection's
            // row.
            QCOMPARE(db.scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid=pg_backend_pid()")).toBool(),
                     expected == QLatin1String("t"));
            return;
        }
        QVERIFY2(opened, qPrintable(error));
        // The setting name is bound as a parameter to current_setting.
        QCOMPARE(db.scalar(QStringLiteral("SELECT current_setting(?)"), {setting}).toString(), expected);
    }

    // Pages hold 40 rows in descending ID order: 85 rows make ceil(85/40) = 3 pages, page 1 runs
    // 85..46 and page 3 holds 5..1; requests above the last page fall back to it and below 1 to
    // the first; 80 rows fill exactly 2 pages; an empty table has 0 pages and current page 0.
    void pagedReads_data()
    {
        QTest::addColumn<int>("rowsInTable");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("first page") << 85 << 1 << 3 << 1 << QList<int>{85, 46};
        QTest::newRow("last page is short") << 85 << 3 << 3 << 3 << QList<int>{5, 1};
        QTest::newRow("beyond the last page") << 85 << 9 << 3 << 3 << QList<int>{5, 1};
        QTest::newRow("below the first page") << 85 << 0 << 3 << 1 << QList<int>{85, 46};
        QTest::newRow("exactly full") << 80 << 2 << 2 << 2 << QList<int>{40, 1};
        QTest::newRow("empty") << 0 << 1 << 0 << 0 << QList<int>{};
    }
    void pagedReads()
    {
        QFETCH(int, rowsInTable);
        QFETCH(int, requested);
        QFETCH(int, pages);
        QFETCH(int, shown);
        QFETCH(QList<int>, ids);
        // All rows go in one transaction, which is committed before paging.
        QVERIFY(m_t.db().transaction());
        for (int i = 1; i <= rowsInTable; ++i)
            QVERIFY(m_t.db().run(QStringLiteral("INSERT INTO T_Log(ID,OprationUser,OprationContent) VALUES(?,?,?)"),
                                 {i, QStringLiteral("Admin"), QStringLiteral("[Admin]x")}));
        QVERIFY(m_t.db().commit());
        // The filter value "ADMIN" matches rows stored as "Admin", so the record count also
        // depends on comparison without letter case.
        PagedQuery page(m_t.db(), QStringLiteral("ID"), QStringLiteral("T_Log"), QStringLiteral("OprationUser=?"),
                        {QStringLiteral("ADMIN")}, QStringLiteral("ID DESC"), 40);
        QVERIFY2(page.load(requested), qPrintable(page.lastError()));
        QCOMPARE(page.pageCount(), pages);
        QCOMPARE(page.recordCount(), qint64(rowsInTable));
        QCOMPARE(page.currentPage(), shown);
        QList<int> got;
        // rows() is called on every pass, so it has to return the same result set each time for
        // next() to advance.
        while (page.rows().next())
            got << page.rows().value(0).toInt();
        // Only the first and last IDs are compared; the size check below bounds the rest.
        if (!ids.isEmpty()) {
            QCOMPARE(got.first(), ids.first());
            QCOMPARE(got.last(), ids.last());
        }
        QVERIFY(got.size() <= 40);
        // A page is empty exactly when an empty one is expected.
        QCOMPARE(got.isEmpty(), ids.isEmpty());
    }

    // Both a plain insert and an AddLog line made inside the transaction disappear on rollback, so
    // AddLog writes within the caller's transaction on that connection.
    void transactionRollsBackEverything()
    {
        QVERIFY(m_t.db().transaction());
        QVERIFY(m_t.db().run(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,Creator) VALUES('t','doc','Admin')")));
        QVERIFY(OperationLog::AddLog(m_t.db(), QStringLiteral("Admin"), QStringLiteral("[Admin]x")));
        QVERIFY(m_t.db().rollback());
        QCOMPARE(m_t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")).toInt(), 0);
        QCOMPARE(m_t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Log")).toInt(), 0);
    }
};

// The test class is declared in this .cpp file, so its moc output is included right after.
PELMORA_TEST_MAIN(TestDataLayer)
#include "TestDataLayer.moc"
