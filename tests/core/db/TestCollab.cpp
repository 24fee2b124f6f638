/*
 * Tests the collaboration commands (share, remind and place), the notification texts they build,
 * the message poll with its per-desk claims, MessageBack and the message centre's listing, search,
 * clearing and marking. Before each test, init resets the database and ComposeState and creates
 * three users, a private folder under a root, two public folders, three documents of u1 and one of
 * u3. The helpers insert messages straight through MessageCentre::AddMessage, with their times set
 * a day back, and read back the show and view flags and the stored times. refuseInserts installs a
 * trigger that makes one table reject inserts, and the next init drops it again.
 */
#include "TestDb.h"
#include "TestEnv.h"
#include "collab/CollabCommands.h"
#include "collab/ComposeState.h"
#include "collab/MessageBack.h"
#include "collab/MessageCentre.h"
#include "collab/MessagePoll.h"
#include "collab/MessagePoller.h"
#include "collab/NotificationTexts.h"
#include "data/Db.h"
#include "data/TextRoutines.h"

#include <QApplication>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

// Three documents of u1 in u1's folder "\\u1根\\合同" and one of u3; users u1 (signed in), u2 and u3; two public
// folders "\\公共\\制度" and "\\公共\\通知".
class TestCollab : public QObject
{
    Q_OBJECT

    TestDb m_t;
    QList<qint64> m_docs; // u1's three documents
    qint64 m_foreign = 0; // u3's document
    // Row ids of users u2 and u3, used as share targets.
    qint64 m_u2 = 0, m_u3 = 0;
    // Ids of the two public folders under the public root, used as placement targets.
    qint64 m_rules = 0, m_notices = 0;

    Db& db() { return m_t.db(); }
    // The acting user, u1, who is not a manager; commands() builds a fresh CollabCommands for this
    // user on every call.
    static CurrentUser signedIn()
    {
        CurrentUser u;
        u.usercode = QStringLiteral("u1");
        u.xm = QStringLiteral("张三");
        return u;
    }
    CollabCommands commands() { return CollabCommands(db(), signedIn()); }
    // Returns the new id, or a non-positive value after logging the database error, so a failed
    // setup insert shows up in the log before the assertions that depend on it.
    qint64 insert(const QString& sql, const QVariantList& params = {})
    {
        const qint64 id = db().insertReturningId(sql, params);
        if (id <= 0)
            qWarning() << db().lastError();
        return id;
    }
    // First column of the first row as an integer; used both for COUNT(*) queries and to fetch a
    // single id.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    // Text form of u1's three document ids, the form every command takes; placementsStayUnique
    // appends ",999999" to it.
    QString docIds() const { return IdList(m_docs).text(); }
    // First column of every row, as text and in query order.
    QStringList column(const QString& sql, const QVariantList& params = {})
    {
        QStringList values;
        QSqlQuery q = db().exec(sql, params);
        while (q.next())
            values << q.value(0).toString();
        return values;
    }
    // AddTime and View_Time both start one day in the past. This lets the poll tests tell a time
    // moved by fetch from one left alone; the result is 0 if the insert failed.
    qint64 message(const QString& user, int type, int isRun, const QDateTime& runTime, int isShow = 0, int isView = 0,
                   const QString& info = QStringLiteral("text"))
    {
        qint64 id = 0;
        const QDateTime created = QDateTime::currentDateTime().addDays(-1);
        if (!MessageCentre::AddMessage(db(), user, 0, info, type, QString(), QStringLiteral("http://example.test/a"),
                                       isView, isShow, isRun, runTime, created, created, &id))
            qWarning() << db().lastError();
        return id;
    }
    // Returns {Is_Show, Is_View}, or an empty list when the row is gone, so a comparison against a
    // deleted row fails.
    QVariantList flags(qint64 id)
    {
        QSqlQuery q = db().exec(QStringLiteral("SELECT Is_Show,Is_View FROM T_MessageBox WHERE ID=?"), {id});
        if (!q.next())
            return {};
        return {q.value(0).toInt(), q.value(1).toInt()};
    }
    // The column name goes into the SQL text and not into a parameter, so it is only given fixed
    // names from this file.
    QDateTime timeOf(const QString& columnName, qint64 id)
    {
        return Dialect::toDateTime(
            db().scalar(QStringLiteral("SELECT %1 FROM T_MessageBox WHERE ID=?").arg(columnName), {id}));
    }
    // Makes every insert into the table fail, so that a confirmation stops at its last kind of row.
    void refuseInserts(const QString& table)
    {
        // PostgreSQL needs a trigger function that raises; the other branch uses SQLite's
        // RAISE(ABORT) form inside the trigger body.
        if (TestDb::isPostgres()) {
            QVERIFY(db().run(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_row() RETURNS trigger AS $$ BEGIN "
                                            "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql")));
            QVERIFY(db().run(QStringLiteral("CREATE TRIGGER refuse_row BEFORE INSERT ON %1 FOR EACH ROW EXECUTE "
                                            "FUNCTION refuse_row()")
                                 .arg(table)));
        } else {
            QVERIFY(db().run(QStringLiteral("CREATE TRIGGER refuse_row BEFORE INSERT ON %1 BEGIN "
                                            "SELECT RAISE(ABORT,'refused'); END")
                                 .arg(table)));
        }
        // Remembered so that init can drop the trigger; PostgreSQL's DROP TRIGGER needs the table
        // name and SQLite's does not.
        m_refused = table;
    }
    QString m_refused;

private Q_SLOTS:
    void initTestCase() { PELMORA_REQUIRE_DB(m_t); }
    void init()
    {
        // The trigger is dropped before the reset, so that neither the reset nor the setup inserts
        // below are refused.
        if (!m_refused.isEmpty()) {
            db().run(TestDb::isPostgres() ? QStringLiteral("DROP TRIGGER IF EXISTS refuse_row ON ") + m_refused
                                          : QStringLiteral("DROP TRIGGER IF EXISTS refuse_row"));
            m_refused.clear();
        }
        QVERIFY(m_t.reset());
        // ComposeState keeps static state between tests, so it is cleared here too.
        ComposeState::reset();
        // u1's row id is not kept; the commands find the signed-in user by its code.
        insert(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES('u1','张三',1)"));
        m_u2 = insert(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES('u2','李四',1)"));
        m_u3 = insert(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES('u3','王五',1)"));
        // Private folder chain: the root "u1根" with "合同" under it, the folder that reminders print
        // as the place to look.
        const qint64 root = insert(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('u1根',0,0)"));
        const qint64 folder = insert(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('合同',?,0)"), {root});
        // The public root sits in a separate table from the private folders, with the two
        // placement targets under it.
        const qint64 pub = insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort) VALUES('公共',0,0)"));
        m_rules = insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort) VALUES('制度',?,0)"), {pub});
        m_notices = insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort) VALUES('通知',?,0)"), {pub});
        m_docs.clear();
        // Creator is written as "U1" in capitals; reminderIsAddressedToTheSignedInUser relies on
        // account codes matching without letter case.
        for (const char* name : {"a", "b", "c"})
            m_docs << insert(QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,"
                                            "IsCSBB,FileVers) VALUES(?,'doc',3,?,'U1',1,1)"),
                             {QLatin1String(name), folder});
        // Lies in the same folder as u1's documents, but its creator is u3, so reminders on it
        // print no folder.
        m_foreign = insert(QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,"
                                          "IsCSBB,FileVers) VALUES('theirs','xls',3,?,'u3',1,1)"),
                           {folder});
    }

    // Expected texts break lines with \r\n, and each doubled backslash in a literal becomes one
    // backslash in the text.
    void notificationTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // namesText puts one name per line, joined by \r\n; the comma rows below show that a comma
        // inside a name is kept and never splits it.
        const QString names = NotificationTexts::namesText({QStringLiteral("a.doc"), QStringLiteral("b.doc")});
        QTest::newRow("share from the list")
            << NotificationTexts::share(QStringLiteral("张三"), QStringLiteral("u1"), names,
                                        NotificationTexts::SharePlace::MyFolder)
            << QStringLiteral("【共享提醒】\r\n张三(u1)共享给你以下文档：\r\na.doc\r\nb."
                              "doc\r\n\r\n请通过(我的文件夹\\\\我的共享\\\\别人共享给我)"
                              "进行查看。");
        QTest::newRow("share from the detail panel")
            << NotificationTexts::share(QStringLiteral("张三"), QStringLiteral("u1"), names,
                                        NotificationTexts::SharePlace::DetailPanel)
            << QStringLiteral(
                   "【共享提醒】\r\n张三(u1)共享给你以下文档：\r\na.doc\r\nb.doc\r\n\r\n请通过(我的共享\\\\别人"
                   "共享给我)进行查看。");
        // The expected string shows the reminder time with month and day unpadded and hours,
        // minutes and seconds padded to two digits.
        QTest::newRow("reminder") << NotificationTexts::reminder(QStringLiteral("张三"), QStringLiteral("u1"),
                                                                 QDateTime(QDate(2010, 9, 6), QTime(14, 5, 9)))
                                  << QStringLiteral(
                                         "【文档提醒】\r\n张三(u1)于2010-9-6 14:05:09对文档：\r\n{文件名}\r\n设置"
                                         "了提醒，内容为：<无>");
        QTest::newRow("placement") << NotificationTexts::placement(QStringLiteral("张三"), QStringLiteral("u1"), names)
                                   << QStringLiteral(
                                          "【公共文件夹提醒】\r\n张三(u1)通过公共文件夹共享给你以下文档：\r\na."
                                          "doc\r\nb.doc\r\n\r\n请通过(公共文件夹{公共文件夹名称})进行查看。");
        // A comma belongs to the name, from the list as from the document window.
        QTest::newRow("names with a comma")
            << NotificationTexts::namesText({QStringLiteral("plan,v2.doc"), QStringLiteral("b.doc")})
            << QStringLiteral("plan,v2.doc\r\nb.doc");
        QTest::newRow("document name with a comma")
            << NotificationTexts::documentNameText(QStringLiteral("plan,v2"), QStringLiteral("doc"))
            << QStringLiteral("plan,v2.doc");
    }
    void notificationTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // Three documents shared with two users give 3 × 2 = 6 share rows and 6 log lines. With the
    // notify flag true there is exactly one message per user, so 2 in all. Each target is {user
    // id, read-only}: u3's true becomes IsReadOnly=1 on its three rows. The apostrophe in the
    // message text checks that it is stored unchanged.
    void shareWritesRowsLogAndOneNotificationPerUser()
    {
        ComposeState compose;
        compose.MessageInfo = QStringLiteral("【共享提醒】 it's");
        const Outcome o = commands().share(docIds(), {{m_u2, false}, {m_u3, true}}, true, compose);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(o.message, QStringLiteral("共享成功。"));
        QCOMPARE(o.icon, Outcome::Icon::Plain);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileShare")), 6);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileShare WHERE UserCode='u3' AND IsReadOnly=1")), 3);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileShare WHERE UserCode='u2' AND IsReadOnly=0")), 3);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog WHERE UserCode='u1' AND Cznr=?"),
                       {CollabCommands::shareLogText(QStringLiteral("u2"), false)}),
                 3);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog")), 6);
        // The notification is an immediate kind-1 message, neither shown nor viewed, with no file
        // or path, and its AddTime equals its View_Time.
        QCOMPARE(column(QStringLiteral("SELECT UserCode FROM T_MessageBox WHERE MessageType=1 AND App_ID=0 AND "
                                       "Is_View=0 AND Is_Show=0 AND Is_Run=0 AND FileID=0 AND MessagePath='' AND "
                                       "MessagePathUrl='' AND MessageInfo=? AND AddTime=View_Time ORDER BY ID"),
                        {compose.MessageInfo}),
                 (QStringList{QStringLiteral("u2"), QStringLiteral("u3")}));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_MessageBox")), 2);
    }

    // Sharing a document again with the same user leaves one share row, carrying the later
    // permission, and adds a log line for it.
    void reshareReplacesTheShare()
    {
        QVERIFY(commands().share(docIds(), {{m_u2, false}}, false, ComposeState()).ok());
        QVERIFY(commands().share(QString::number(m_docs.first()), {{m_u2, true}}, false, ComposeState()).ok());
        QCOMPARE(column(QStringLiteral("SELECT IsReadOnly FROM T_FileShare WHERE FileID=?"), {m_docs.first()}),
                 QStringList{QStringLiteral("1")});
        const QStringList log =
            column(QStringLiteral("SELECT Cznr FROM T_FileOpenLog WHERE FileID=? ORDER BY ID"), {m_docs.first()});
        QCOMPARE(log.last(), QStringLiteral("新增文档共享，共享给：u2,权限为：可写"));
        // Without "消息提醒" no notification.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_MessageBox")), 0);
    }

    // Run time and Is_Run set in the compose state reach the stored message; dueText and dueTime
    // turn a date and hour, minute and second into that time.
    void shareCarriesTheComposeTiming()
    {
        ComposeState compose;
        compose.MessageInfo = QStringLiteral("later");
        compose.Is_Run = 1;
        compose.Run_time = ComposeState::dueTime(ComposeState::dueText(QDate(2030, 1, 2), 9, 5, 0));
        QVERIFY(compose.Run_time.isValid());
        QVERIFY(commands().share(docIds(), {{m_u2, true}}, true, compose).ok());
        // Only one message exists, so the scalar query returns its id.
        const qint64 id = count(QStringLiteral("SELECT ID FROM T_MessageBox"));
        QCOMPARE(count(QStringLiteral("SELECT Is_Run FROM T_MessageBox")), 1);
        QCOMPARE(timeOf(QStringLiteral("Run_Time"), id), QDateTime(QDate(2030, 1, 2), QTime(9, 5, 0)));
    }

    // window selects the command: 0 share, 1 remind, 2 place; each gets an empty target list.
    void emptyConfirmationsWriteNothing_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("message");
        QTest::newRow("share") << 0 << QStringLiteral("共享成功。");
        QTest::newRow("reminder") << 1 << QStringLiteral("提醒设置成功。");
        QTest::newRow("placement") << 2 << QStringLiteral("执行成功。");
    }
    // An empty confirmation still reports success with its usual message, but writes no row to any
    // of the four tables.
    void emptyConfirmationsWriteNothing()
    {
        QFETCH(int, window);
        QFETCH(QString, message);
        const Outcome o = window == 0   ? commands().share(docIds(), {}, true, ComposeState())
                          : window == 1 ? commands().remind(docIds(), {})
                                        : commands().place(docIds(), {});
        QVERIFY(o.ok());
        QCOMPARE(o.message, message);
        for (const char* table : {"T_FileShare", "T_MessageBox", "T_FileOpenLog", "T_Zx_Class_File"})
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)), 0);
    }

    // Each row refuses the table that its command writes to last, so the failure comes after all
    // the other rows have been written.
    void aFailingRowUndoesTheWholeConfirmation_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("refusedTable");
        QTest::newRow("share, at its notification") << 0 << QStringLiteral("T_MessageBox");
        QTest::newRow("reminder, at its log line") << 1 << QStringLiteral("T_FileOpenLog");
        QTest::newRow("placement, at its log line") << 2 << QStringLiteral("T_FileOpenLog");
    }
    void aFailingRowUndoesTheWholeConfirmation()
    {
        QFETCH(int, window);
        QFETCH(QString, refusedTable);
        refuseInserts(refusedTable);
        // The command fails, and the counts below prove that the share rows and log lines written
        // before the refused insert were undone with it.
        const Outcome o =
            window == 0   ? commands().share(docIds(), {{m_u2, true}}, true, ComposeState())
            : window == 1 ? commands().remind(docIds(), {{QStringLiteral("x"), QStringLiteral("2030-1-1 00:00:00")}})
                          : commands().place(docIds(), {m_rules});
        QCOMPARE(o.kind, Outcome::Kind::Failed);
        for (const char* table : {"T_FileShare", "T_MessageBox", "T_FileOpenLog", "T_Zx_Class_File"})
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)), 0);
    }

    // Two documents times two reminders give four messages, all addressed to u1, the signed-in
    // user, and not to the documents' creators. They are kind 3, with Is_Run=1 and not yet shown.
    void reminderIsAddressedToTheSignedInUser()
    {
        const QString summary =
            NotificationTexts::reminder(QStringLiteral("张三"), QStringLiteral("u1"), QDateTime::currentDateTime());
        const QString ids = QString::number(m_docs.first()) + QLatin1Char(',') + QString::number(m_foreign);
        const Outcome o =
            commands().remind(ids, {{summary, QStringLiteral("2030-1-2 09:05:00")},
                                    {QStringLiteral("again {文件名}"), QStringLiteral("2031-1-1 00:00:00")}});
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(o.message, QStringLiteral("提醒设置成功。"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_MessageBox WHERE UserCode='u1' AND MessageType=3 AND "
                                      "Is_Run=1 AND Is_Show=0 AND Is_View=0 AND App_ID=0")),
                 4);
        // The creator is stored as "U1": account codes compare without letter case.
        const QStringList own =
            column(QStringLiteral("SELECT MessageInfo FROM T_MessageBox WHERE FileID=? ORDER BY ID"), {m_docs.first()});
        QCOMPARE(own.size(), 2);
        QVERIFY(own.at(0).contains(QStringLiteral("\r\na.doc\r\n")));
        QVERIFY(own.at(0).endsWith(QStringLiteral("内容为：<无>\r\n查看目录：\\\\u1根\\\\合同")));
        QCOMPARE(own.at(1), QStringLiteral("again a.doc\r\n查看目录：\\\\u1根\\\\合同"));
        // For u3's document no folder line is appended, although it sits in the same folder.
        const QStringList theirs =
            column(QStringLiteral("SELECT MessageInfo FROM T_MessageBox WHERE FileID=? ORDER BY ID"), {m_foreign});
        QCOMPARE(theirs.size(), 2);
        QCOMPARE(theirs.at(1), QStringLiteral("again theirs.xls"));
        QVERIFY(!theirs.at(0).contains(QStringLiteral("查看目录：")));
        const qint64 first = count(QStringLiteral("SELECT MIN(ID) FROM T_MessageBox WHERE FileID=?"), {m_docs.first()});
        QCOMPARE(timeOf(QStringLiteral("Run_Time"), first), QDateTime(QDate(2030, 1, 2), QTime(9, 5, 0)));
        // Each reminder adds a log line on its document carrying its run time as given.
        QCOMPARE(column(QStringLiteral("SELECT Cznr FROM T_FileOpenLog WHERE FileID=? ORDER BY ID"), {m_foreign}),
                 (QStringList{QStringLiteral("设置文档提醒，文档提醒时间为：2030-1-2 09:05:00"),
                              QStringLiteral("设置文档提醒，文档提醒时间为：2031-1-1 00:00:00")}));
    }

    // The first call places 3 documents in 2 folders, 6 rows. The second repeats the first folder
    // and adds a folder id that does not exist, so no row is added. Log lines: 3 × 2 from the
    // first call and 3 from the second, whose repeated placement is logged again, make 9, of which
    // 6 name the first folder.
    void placementsStayUnique()
    {
        const QString ids = docIds() + QStringLiteral(",999999");
        QVERIFY(commands().place(ids, {m_rules, m_notices}).ok());
        const Outcome again = commands().place(ids, {m_rules, 888888});
        QVERIFY(again.ok());
        QCOMPARE(again.message, QStringLiteral("执行成功。"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Zx_Class_File WHERE Zx_Class_ID=?"), {m_rules}), 3);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Zx_Class_File WHERE Zx_Class_ID=?"), {m_notices}), 3);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Zx_Class_File")), 6);
        // Ids that name no document and folders that do not exist leave no trace.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog WHERE FileID=999999")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog WHERE Cznr=?"),
                       {CollabCommands::placementLogText(QStringLiteral("\\\\公共\\\\制度"))}),
                 6);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog")), 9);
    }

    // An id list with anything but integers makes each command fail, and deleteMessages refuse,
    // before any SQL is built from it.
    void idListsMustHoldIntegers()
    {
        for (const Outcome& o :
             {commands().share(QStringLiteral("1) OR (1=1"), {{m_u2, true}}, true, ComposeState()),
              commands().remind(QStringLiteral("1;DROP"), {{QStringLiteral("x"), QStringLiteral("2030-1-1 0:00:00")}}),
              commands().place(QStringLiteral("x"), {m_rules})})
            QCOMPARE(o.kind, Outcome::Kind::Failed);
        QString error;
        QVERIFY(!MessageCentre(db(), QStringLiteral("u1")).deleteMessages(QStringLiteral("1 OR 1=1"), &error));
    }

    // Of u1's messages, three wait to be shown: shownBefore already has Is_Show=1, and someoneElse
    // belongs to u2. Two of the three are due: the immediate one and the timed one whose time
    // passed a minute ago. They come back in id order. The one due tomorrow only waits.
    void pollMovesAddTimeAndDeliversDueMessages()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 later = message(QStringLiteral("u1"), 3, 1, now.addDays(1));
        const qint64 immediate = message(QStringLiteral("u1"), 1, 0, QDateTime());
        const qint64 dueTimed = message(QStringLiteral("u1"), 3, 1, now.addSecs(-60));
        const qint64 shownBefore = message(QStringLiteral("u1"), 1, 0, QDateTime(), 1, 0);
        const qint64 someoneElse = message(QStringLiteral("u2"), 1, 0, QDateTime());
        const QDateTime pollTime = now.addSecs(5);
        QList<MessageRow> due;
        int waiting = 0;
        QString error;
        QVERIFY2(MessagePoll::fetch(db(), QStringLiteral("u1"), pollTime, &due, &waiting, &error), qPrintable(error));
        QCOMPARE(waiting, 3);
        QCOMPARE(due.size(), 2);
        QCOMPARE(due.at(0).id, immediate);
        QCOMPARE(due.at(1).id, dueTimed);
        // Every waiting message, due or not, carries the poll's time; the others keep theirs.
        const QDateTime polled = QDateTime(
            pollTime.date(), QTime(pollTime.time().hour(), pollTime.time().minute(), pollTime.time().second()));
        for (qint64 id : {later, immediate, dueTimed})
            QCOMPARE(timeOf(QStringLiteral("AddTime"), id), polled);
        for (qint64 id : {shownBefore, someoneElse})
            QVERIFY(timeOf(QStringLiteral("AddTime"), id) < now.addSecs(-3600));
        // Not shown yet: the due ones are claimed for this desk, and the timed one waits until its time.
        QCOMPARE(flags(later), (QVariantList{0, 0}));
        // fetch marks the due rows as claimed and not yet shown; only markShown sets Is_Show to 1.
        QCOMPARE(flags(immediate), (QVariantList{MessagePoll::kClaimed, 0}));
        QVERIFY(MessagePoll::markShown(db(), QStringLiteral("u1"), due, pollTime));
        QCOMPARE(flags(immediate), (QVariantList{1, 0}));
        QCOMPARE(flags(dueTimed), (QVariantList{1, 0}));
        // A minute later only the timed message is still waiting, not yet due, and fetch has moved
        // its AddTime once more.
        QVERIFY(MessagePoll::fetch(db(), QStringLiteral("u1"), pollTime.addSecs(60), &due, &waiting));
        QCOMPARE(waiting, 1);
        QVERIFY(due.isEmpty());
        QCOMPARE(timeOf(QStringLiteral("AddTime"), later), polled.addSecs(60));
    }

    // Two desks of one account, each on its own connection, polling in turn: each message goes to one of them,
    // whichever polls first, and never to both.
    void twoDesksOfOneAccountGetEachMessageOnce()
    {
        // A second connection to the same database stands for another desk of the same account.
        Db other;
        QString error;
        QVERIFY2(other.open(m_t.url(), &error), qPrintable(error));
        Db* desks[2] = {&db(), &other};
        QMap<qint64, int> received;
        QList<qint64> sent;
        QDateTime now = QDateTime::currentDateTime();
        // Round r adds r % 3 + 1 messages of kinds 1, 2, 3, so six rounds send 1+2+3+1+2+3 = 12
        // messages. The desk that polls first alternates each round, and the clock moves 60 s per
        // round.
        for (int round = 0; round < 6; ++round) {
            for (int i = 0; i <= round % 3; ++i)
                sent << message(QStringLiteral("u1"), 1 + i % 3, 0, QDateTime());
            for (int d : {round % 2, 1 - round % 2}) {
                QList<MessageRow> due;
                QVERIFY2(MessagePoll::fetch(*desks[d], QStringLiteral("u1"), now, &due, nullptr, &error),
                         qPrintable(error));
                for (const MessageRow& row : due)
                    ++received[row.id];
                // The first desk shows what it got at once, the second only at its next turn.
                if (d == round % 2)
                    QVERIFY(MessagePoll::markShown(*desks[d], QStringLiteral("u1"), due, now));
            }
            now = now.addSecs(60);
        }
        // received is keyed by id in ascending order, and ids are sent in ascending order, so
        // equal key lists mean every message reached some desk; the loop below checks that none
        // arrived twice.
        QCOMPARE(received.keys(), sent);
        for (auto it = received.cbegin(); it != received.cend(); ++it)
            QCOMPARE(it.value(), 1);
    }

    // A message handed to a desk whose popup never came on its screen is not lost: given back it waits at once;
    // when the desk ended without a word, its claim runs out; a desk that still holds it renews its claim.
    void aClaimedMessageNeverShownIsNotLost_data()
    {
        // firstDesk is "releases" (gives the message back), "ends" (does nothing more) or "holds"
        // (polls again, naming it as held). secondsLater is when the other desk polls; the claim
        // lasts 300 s.
        QTest::addColumn<QString>("firstDesk");
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<bool>("secondGetsIt");
        QTest::newRow("given back") << QStringLiteral("releases") << 1 << true;
        QTest::newRow("claim still running") << QStringLiteral("ends") << 100 << false;
        QTest::newRow("claim ran out") << QStringLiteral("ends") << 301 << true;
        QTest::newRow("claim renewed") << QStringLiteral("holds") << 301 << false;
    }

    void aClaimedMessageNeverShownIsNotLost()
    {
        QFETCH(QString, firstDesk);
        QFETCH(int, secondsLater);
        QFETCH(bool, secondGetsIt);
        const qint64 id = message(QStringLiteral("u1"), 1, 0, QDateTime());
        Db other;
        QString error;
        QVERIFY2(other.open(m_t.url(), &error), qPrintable(error));
        const QDateTime start = QDateTime::currentDateTime();
        QList<MessageRow> due;
        // The last two arguments are the ids this desk already holds, none here, and the claim
        // length in seconds.
        QVERIFY(MessagePoll::fetch(db(), QStringLiteral("u1"), start, &due, nullptr, &error, {}, 300));
        QCOMPARE(due.size(), 1);
        if (firstDesk == QLatin1String("releases"))
            QVERIFY(MessagePoll::release(db(), QStringLiteral("u1"), {id}, &error));
        // The desk that holds it polls again before its claim runs out: nothing new, the claim renewed.
        if (firstDesk == QLatin1String("holds")) {
            // Renewed at +200 s, the claim runs to +500 s, so the other desk's poll at +301 s
            // still finds it taken.
            QVERIFY(
                MessagePoll::fetch(db(), QStringLiteral("u1"), start.addSecs(200), &due, nullptr, &error, {id}, 300));
            QVERIFY(due.isEmpty());
        }
        int waiting = -1;
        QVERIFY2(MessagePoll::fetch(other, QStringLiteral("u1"), start.addSecs(secondsLater), &due, &waiting, &error,
                                    {}, 300),
                 qPrintable(error));
        QCOMPARE(due.size(), secondGetsIt ? 1 : 0);
        // While another desk holds the claim, the message is not counted as waiting either.
        QCOMPARE(waiting, secondGetsIt ? 1 : 0);
        if (secondGetsIt) {
            QCOMPARE(due.first().id, id);
            QVERIFY(MessagePoll::markShown(other, QStringLiteral("u1"), due, start));
            QCOMPARE(flags(id), (QVariantList{1, 0}));
        } else {
            QCOMPARE(flags(id), (QVariantList{MessagePoll::kClaimed, 0}));
        }
    }

    // Kind 0 needs no popup click: markShown sets both Is_Show and Is_View, and the message is
    // listed in the centre at once.
    void kindZeroLandsInTheCentreWithoutAClick()
    {
        const qint64 id = message(QStringLiteral("u1"), 0, 0, QDateTime());
        QList<MessageRow> due;
        QVERIFY(MessagePoll::fetch(db(), QStringLiteral("u1"), QDateTime::currentDateTime(), &due));
        QCOMPARE(due.size(), 1);
        QVERIFY(MessagePoll::markShown(db(), QStringLiteral("u1"), due, QDateTime::currentDateTime()));
        QCOMPARE(flags(id), (QVariantList{1, 1}));
        MessageCentre::Page page;
        QVERIFY(MessageCentre(db(), QStringLiteral("u1")).load(1, QString(), &page));
        QCOMPARE(page.rows.size(), 1);
        QCOMPARE(page.rows.first().id, id);
        // A click on it later only sets the time it was viewed.
        MessageRow row;
        MessageBack::Detail detail;
        QVERIFY(MessageBack::MsgBack(db(), QStringLiteral("u1"), 0, id, &row, &detail));
        QCOMPARE(detail, MessageBack::Detail::None);
    }

    // Kinds 1 and 3 open as text and 2 as a link; an unknown kind opens nothing and leaves Is_View
    // at 0, though View_Time still moves forward.
    void msgBackMarksViewedByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("detail");
        QTest::addColumn<QVariantList>("flagsAfter");
        QTest::newRow("share") << 1 << int(MessageBack::Detail::Text) << QVariantList{1, 1};
        QTest::newRow("link") << 2 << int(MessageBack::Detail::Link) << QVariantList{1, 1};
        QTest::newRow("reminder") << 3 << int(MessageBack::Detail::Text) << QVariantList{1, 1};
        QTest::newRow("unknown kind") << 7 << int(MessageBack::Detail::None) << QVariantList{1, 0};
    }
    void msgBackMarksViewedByKind()
    {
        QFETCH(int, kind);
        QFETCH(int, detail);
        QFETCH(QVariantList, flagsAfter);
        const qint64 id = message(QStringLiteral("u1"), kind, 0, QDateTime(), 1, 0);
        const QDateTime before = timeOf(QStringLiteral("View_Time"), id);
        MessageRow row;
        MessageBack::Detail opened;
        QVERIFY(MessageBack::MsgBack(db(), QStringLiteral("u1"), kind, id, &row, &opened));
        QCOMPARE(int(opened), detail);
        QCOMPARE(row.moduleName(), QStringLiteral("文档管理"));
        QCOMPARE(flags(id), flagsAfter);
        QVERIFY(timeOf(QStringLiteral("View_Time"), id) > before);
    }

    // MsgBack on another user's message still returns true, but opens nothing and leaves its flags
    // as they were.
    void msgBackIgnoresAnotherUsersMessage()
    {
        const qint64 id = message(QStringLiteral("u2"), 1, 0, QDateTime(), 1, 0);
        MessageRow row;
        MessageBack::Detail opened;
        QString error;
        QVERIFY(MessageBack::MsgBack(db(), QStringLiteral("u1"), 1, id, &row, &opened, &error));
        QCOMPARE(opened, MessageBack::Detail::None);
        QCOMPARE(flags(id), (QVariantList{1, 0}));
    }

    // 41 viewed messages, with Is_Run alternating by i % 2, plus one shown but unread, make 42
    // listed rows. The waiting message and u2's are not listed. At 40 a page that is 2 pages,
    // newest first. Row 1 is i = 40 (Is_Run 0) and row 2 is i = 39 (Is_Run 1), which gives the two
    // type texts.
    void centrePagesByForty()
    {
        for (int i = 0; i < 41; ++i)
            message(QStringLiteral("u1"), 1, i % 2, QDateTime(), 1, 1, QStringLiteral("line %1\r\nnext").arg(i));
        // Shown but not viewed (its popup was closed unread): listed too, so that it stays within reach.
        message(QStringLiteral("u1"), 1, 0, QDateTime(), 1, 0, QStringLiteral("unread"));
        message(QStringLiteral("u1"), 1, 0, QDateTime(), 0, 0); // waiting for its popup
        message(QStringLiteral("u2"), 1, 0, QDateTime(), 1, 1);
        MessageCentre centre(db(), QStringLiteral("u1"));
        MessageCentre::Page page;
        QVERIFY(centre.load(0, QString(), &page));
        QCOMPARE(page.statusText(), QStringLiteral("当前第1/2页，共有42条记录。"));
        QCOMPARE(page.rows.size(), 40);
        QCOMPARE(page.rows.first().summary, QStringLiteral("unread"));
        QVERIFY(!page.rows.first().viewed);
        QCOMPARE(page.rows.first().viewTimeText(), QStringLiteral("未查看"));
        QCOMPARE(page.rows.at(1).summary, QStringLiteral("line 40next"));
        QVERIFY(page.rows.at(1).viewed);
        QCOMPARE(page.rows.at(1).viewTimeText(), DateTimeText(page.rows.at(1).viewTime));
        QCOMPARE(page.rows.at(1).typeText(), QStringLiteral("即时提醒"));
        QCOMPARE(page.rows.at(2).typeText(), QStringLiteral("定时提醒"));
        // Page 0 was shown as page 1 above, and page 99 becomes the last page, 2, whose 42 − 40 =
        // 2 rows end with the oldest message.
        QVERIFY(centre.load(99, QString(), &page));
        QCOMPARE(page.page, 2);
        QCOMPARE(page.rows.size(), 2);
        QCOMPARE(page.rows.last().summary, QStringLiteral("line 0next"));
    }

    // %, _, quotes, brackets and backslashes match only themselves: "50%" finds just "plain 50%
    // done", not "plain 50 axb", and "a_b" does not match "axb". A search of only spaces finds all
    // five.
    void centreSearchIsLiteral_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("found");
        QTest::newRow("percent") << "50%" << 1;
        QTest::newRow("underscore") << "a_b" << 1;
        QTest::newRow("quote and bracket") << "it's [x]" << 1;
        QTest::newRow("backslash") << "\\\\" << 1;
        QTest::newRow("plain") << "plain" << 5;
        QTest::newRow("blank") << "  " << 5;
    }
    void centreSearchIsLiteral()
    {
        QFETCH(QString, search);
        QFETCH(int, found);
        for (const char* text : {"plain 50% done", "plain a_b", "plain it's [x]", "plain \\\\ path", "plain 50 axb"})
            message(QStringLiteral("u1"), 1, 0, QDateTime(), 1, 1, QString::fromUtf8(text));
        MessageCentre::Page page;
        QVERIFY(MessageCentre(db(), QStringLiteral("u1")).load(1, search, &page));
        QCOMPARE(page.recordCount, qint64(found));
    }

    // Deleting {viewed, others} removes only u1's viewed row, so u2's survives. Clearing then
    // counts and removes only viewed2, and leaves the shown and waiting rows, which were never
    // viewed.
    void clearAndDeleteTouchOnlyTheUsersViewedMessages()
    {
        const qint64 viewed = message(QStringLiteral("u1"), 1, 0, QDateTime(), 1, 1);
        const qint64 viewed2 = message(QStringLiteral("u1"), 1, 0, QDateTime(), 1, 1);
        const qint64 shown = message(QStringLiteral("u1"), 1, 0, QDateTime(), 1, 0);
        const qint64 waiting = message(QStringLiteral("u1"), 1, 0, QDateTime(), 0, 0);
        const qint64 others = message(QStringLiteral("u2"), 1, 0, QDateTime(), 1, 1);
        MessageCentre centre(db(), QStringLiteral("u1"));
        QVERIFY(centre.deleteMessages(QStringLiteral("%1,%2").arg(viewed).arg(others)));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_MessageBox WHERE ID IN(?,?)"), {viewed, others}), 1);
        QCOMPARE(centre.clearCount(QString()), qint64(1));
        QVERIFY(centre.clear(QString()));
        QCOMPARE(column(QStringLiteral("SELECT ID FROM T_MessageBox ORDER BY ID")),
                 (QStringList{QString::number(shown), QString::number(waiting), QString::number(others)}));
        Q_UNUSED(viewed2);
    }

    // The search is trimmed; of u1's viewed messages only a and d contain it, so 2 are cleared.
    // The unread c and u2's e stay.
    void clearWithASearchTakesOnlyWhatTheSearchShows()
    {
        const qint64 a = message(QStringLiteral("u1"), 1, 0, QDateTime(), 1, 1, QStringLiteral("预算 a"));
        const qint64 b = message(QStringLiteral("u1"), 1, 0, QDateTime(), 1, 1, QStringLiteral("other"));
        const qint64 unread = message(QStringLiteral("u1"), 1, 0, QDateTime(), 1, 0, QStringLiteral("预算 c"));
        message(QStringLiteral("u1"), 1, 0, QDateTime(), 1, 1, QStringLiteral("预算 d"));
        const qint64 others = message(QStringLiteral("u2"), 1, 0, QDateTime(), 1, 1, QStringLiteral("预算 e"));
        MessageCentre centre(db(), QStringLiteral("u1"));
        QCOMPARE(centre.clearCount(QStringLiteral(" 预算 ")), qint64(2));
        QCOMPARE(MessageCentre::clearQuestion(QString(), 0), QStringLiteral("确定清空消息记录吗？"));
        QVERIFY(MessageCentre::clearQuestion(QStringLiteral("预算"), 2).contains(QLatin1Char('2')));
        QVERIFY(centre.clear(QStringLiteral(" 预算 ")));
        QCOMPARE(column(QStringLiteral("SELECT ID FROM T_MessageBox ORDER BY ID")),
                 (QStringList{QString::number(b), QString::number(unread), QString::number(others)}));
        Q_UNUSED(a);
    }

    // markViewed returns true on every row, even where it changes nothing: an already viewed row
    // keeps its View_Time and another user's row keeps its flags.
    void openingAnUnreadMessageInTheCentreMarksItViewed()
    {
        const qint64 unread = message(QStringLiteral("u1"), 1, 0, QDateTime(), 1, 0);
        const qint64 claimed = message(QStringLiteral("u1"), 1, 0, QDateTime(), MessagePoll::kClaimed, 0);
        const qint64 viewed = message(QStringLiteral("u1"), 1, 0, QDateTime(), 1, 1);
        const qint64 others = message(QStringLiteral("u2"), 1, 0, QDateTime(), 1, 0);
        const QDateTime viewedAt = timeOf(QStringLiteral("View_Time"), viewed);
        MessageCentre centre(db(), QStringLiteral("u1"));
        for (qint64 id : {unread, claimed, viewed, others})
            QVERIFY(centre.markViewed(id));
        QCOMPARE(flags(unread), (QVariantList{1, 1}));
        // Read before its popup came: shown as well, so that no desk shows it any more.
        QCOMPARE(flags(claimed), (QVariantList{1, 1}));
        QCOMPARE(flags(others), (QVariantList{1, 0}));
        QCOMPARE(timeOf(QStringLiteral("View_Time"), viewed), viewedAt);
    }

    // The unread view lists what reached a desk and was not viewed: on the screen (a popup closed with ×) and
    // claimed by a desk (queued behind its popups) alike. "全部标为已读" marks exactly those (within the search), all
    // with one view time, and leaves viewed, waiting and other accounts' messages as they were.
    void markAllReadMarksExactlyTheUnreadView_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("every message") << QString() << QStringList{"other", "claimed", "shown"};
        QTest::newRow("searched") << QStringLiteral(" 预算 ") << QStringList{"claimed", "shown"};
    }
    // Each row gives a search and the names of the messages the unread view must list, newest
    // first.
    void markAllReadMarksExactlyTheUnreadView()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, listed);
        const QString u1 = QStringLiteral("u1"), u2 = QStringLiteral("u2");
        const int claimed = MessagePoll::kClaimed;
        const QDateTime tomorrow = QDateTime::currentDateTime().addDays(1);
        QMap<QString, qint64> ids;
        ids[QStringLiteral("viewed")] = message(u1, 1, 0, QDateTime(), 1, 1, QStringLiteral("预算 a"));
        ids[QStringLiteral("shown")] = message(u1, 1, 0, QDateTime(), 1, 0, QStringLiteral("预算 b"));
        ids[QStringLiteral("claimed")] = message(u1, 3, 0, QDateTime(), claimed, 0, QStringLiteral("预算 c"));
        ids[QStringLiteral("waiting")] = message(u1, 3, 1, tomorrow, 0, 0, QStringLiteral("预算 d"));
        ids[QStringLiteral("other")] = message(u1, 1, 0, QDateTime(), 1, 0, QStringLiteral("其他"));
        ids[QStringLiteral("u2 shown")] = message(u2, 1, 0, QDateTime(), 1, 0, QStringLiteral("预算 e"));
        ids[QStringLiteral("u2 claimed")] = message(u2, 1, 0, QDateTime(), claimed, 0, QStringLiteral("预算 f"));
        QList<qint64> expected;
        for (const QString& name : listed)
            expected << ids.value(name);

        MessageCentre centre(db(), u1);
        MessageCentre::Page page;
        // The unread view lists u1's shown and claimed unviewed messages; the waiting one, not yet
        // shown, and u2's are left out.
        QVERIFY(centre.load(1, search, &page, nullptr, MessageCentre::View::Unread));
        QList<qint64> shown;
        for (const MessageCentre::Row& row : std::as_const(page.rows)) {
            shown << row.id;
            QCOMPARE(row.viewTimeText(), QStringLiteral("未查看"));
        }
        QCOMPARE(shown, expected);
        // The whole list holds the claimed message too, beside the viewed one.
        QVERIFY(centre.load(1, search, &page, nullptr, MessageCentre::View::All));
        QCOMPARE(page.recordCount, qint64(expected.size() + 1));

        // Flags and View_Time of every message before the marking, to prove later that the
        // unmarked ones did not change.
        QMap<qint64, QVariantList> before;
        for (qint64 id : std::as_const(ids))
            before[id] = flags(id) << timeOf(QStringLiteral("View_Time"), id);
        QList<qint64> marked;
        QVERIFY(centre.markAllRead(search, &marked));
        std::sort(marked.begin(), marked.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(marked, expected);
        const QDateTime viewedAt = timeOf(QStringLiteral("View_Time"), expected.first());
        // All marked rows get one view time, taken from the first and required to lie within a
        // minute of now.
        QVERIFY(qAbs(viewedAt.secsTo(QDateTime::currentDateTime())) < 60);
        for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
            const QVariantList now = flags(it.value()) << timeOf(QStringLiteral("View_Time"), it.value());
            if (expected.contains(it.value()))
                QCOMPARE(now, (QVariantList{1, 1, viewedAt}));
            else
                QVERIFY2(now == before.value(it.value()), qPrintable(it.key()));
        }
        QVERIFY(centre.load(1, search, &page, nullptr, MessageCentre::View::Unread));
        QCOMPARE(page.recordCount, qint64(0));
        QCOMPARE(MessageCentre::markedReadText(int(marked.size())),
                 QStringLiteral("已将%1条消息标为已读。").arg(marked.size()));
        // A second marking finds nothing left, and the count text switches to the no-unread
        // message.
        QVERIFY(centre.markAllRead(search, &marked));
        QVERIFY(marked.isEmpty());
        QCOMPARE(MessageCentre::markedReadText(0), QStringLiteral("没有未读消息。"));

        // The desk that held the claimed message neither renews it nor gets it again: it is told to drop it.
        QList<MessageRow> due;
        QList<qint64> gone;
        int waiting = -1;
        // This message stays claimed and unread, so fetch must neither hand it out again nor
        // report it as gone.
        const qint64 stillClaimed = message(u1, 1, 0, QDateTime(), claimed, 0);
        QVERIFY(MessagePoll::fetch(db(), u1, QDateTime::currentDateTime(), &due, &waiting, nullptr,
                                   {ids.value(QStringLiteral("claimed")), stillClaimed}, MessagePoll::kClaimSeconds,
                                   &gone));
        QVERIFY(due.isEmpty());
        QCOMPARE(waiting, 1);
        QCOMPARE(gone, QList<qint64>{ids.value(QStringLiteral("claimed"))});
    }

    // jumpPage accepts any whole number that fits in 32 bits and raises values below 1 to page 1.
    // Text, an empty answer or too large a number is refused and leaves the current page, 7, as it
    // was.
    void jumpAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("page");
        QTest::newRow("number") << "3" << true << 3;
        QTest::newRow("negative") << "-4" << true << 1;
        QTest::newRow("zero") << "0" << true << 1;
        QTest::newRow("text") << "two" << false << 7;
        QTest::newRow("empty") << "" << false << 7;
        QTest::newRow("too large for 32 bits") << "99999999999" << false << 7;
    }
    void jumpAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        QFETCH(int, page);
        int current = 7;
        QCOMPARE(MessageCentre::jumpPage(answer, &current), accepted);
        QCOMPARE(current, page);
    }

    // periodSeconds turns the split time in minutes into seconds: 5 gives 300 and 600 gives 36000.
    // Zero or less gives 60, and the result is capped at one day, so 32767, which would be
    // 1,966,020 s, gives 86400.
    void pollPeriod_data()
    {
        QTest::addColumn<int>("splitTime");
        QTest::addColumn<int>("seconds");
        QTest::newRow("unset") << 0 << 60;
        QTest::newRow("negative") << -5 << 60;
        QTest::newRow("five minutes") << 5 << 300;
        QTest::newRow("beyond the old 16-bit limit") << 600 << 36000;
        QTest::newRow("more than a day") << 32767 << 86400;
    }
    void pollPeriod()
    {
        QFETCH(int, splitTime);
        QFETCH(int, seconds);
        QCOMPARE(MessagePoller::periodSeconds(splitTime), seconds);
    }

    // poll() returns true when it starts a poll and false while one is running. The polled signal
    // carries the due rows first; after markShown, the next poll's second argument is 0.
    void pollerRunsOnItsOwnConnection()
    {
        const qint64 id = message(QStringLiteral("u1"), 1, 0, QDateTime());
        MessagePoller poller;
        poller.setTarget(m_t.url(), QStringLiteral("u1"));
        QSignalSpy polled(&poller, &MessagePoller::polled);
        QVERIFY(poller.poll());
        QVERIFY(!poller.poll()); // one at a time
        QVERIFY(polled.wait(10000));
        const auto due = polled.first().at(0).value<QList<MessageRow>>();
        QCOMPARE(due.size(), 1);
        QCOMPARE(due.first().id, id);
        poller.markShown(due);
        QVERIFY(poller.poll());
        QVERIFY(polled.wait(10000));
        QCOMPARE(polled.last().at(1).toInt(), 0);
        QCOMPARE(flags(id), (QVariantList{1, 0}));
    }

    // Both the file path and the port point at nothing, so opening fails whichever backend the url
    // names; pollFailed fires and the poller is no longer busy.
    void pollerReportsAnUnreachableDatabase()
    {
        MessagePoller poller;
        DbUrl gone = m_t.url();
        gone.path = TestEnv::root() + QStringLiteral("/missing.db");
        gone.port = 1; // nothing listens there
        poller.setTarget(gone, QStringLiteral("u1"));
        QSignalSpy failed(&poller, &MessagePoller::pollFailed);
        QVERIFY(poller.poll());
        QVERIFY(failed.wait(30000));
        QVERIFY(!poller.isBusy());
        // Tried again with a fresh connection at the next poll.
        poller.setTarget(m_t.url(), QStringLiteral("u1"));
        QSignalSpy polled(&poller, &MessagePoller::polled);
        QVERIFY(poller.poll());
        QVERIFY(polled.wait(10000));
    }
};

PELMORA_TEST_MAIN(TestCollab)
#include "TestCollab.moc"
