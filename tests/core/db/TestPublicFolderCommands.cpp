/*
 * Exercises PublicFolderCommands and the public-folder list loader against a test database that is
 * reset before every test. init builds the folder tree and four accounts whose ZxFwQX strings
 * grant rights per folder. commands(zh) then builds a PublicFolderCommands from that account's
 * stored row and from the visible id list Rights::ExpandFolderList derives for it. Helpers place
 * documents in Q with a chosen lock state and read locks and placements back, so each test checks
 * both the returned Outcome and what the tables hold afterwards.
 */
#include "TestDb.h"
#include "TestEnv.h"
#include "data/CurrentUser.h"
#include "data/Db.h"
#include "data/Rights.h"
#include "folders/PublicFolderCommands.h"
#include "lists/ListLoader.h"
#include "lists/ListRow.h"
#include "lists/ListTag.h"

#include <QApplication>
#include <QSqlQuery>
#include <QtTest>

// Public folders P > Q > (S, H) and O on its own, all created by "boss". li has entries for Q (at his top) and
// S, without inheritance, so H stays hidden from him; wang holds every right on Q and inherits into S and H; mgr
// is a manager. Documents are placed in Q.
class TestPublicFolderCommands : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Folder ids come from the database in init and change from test to test, so tests use these
    // fields and never literal ids.
    qint64 m_p = 0, m_q = 0, m_s = 0, m_h = 0, m_o = 0;

    Db& db() { return m_t.db(); }
    qint64 addFolder(const QString& name, qint64 up)
    {
        // Every folder gets Creator 'boss', which is what makes boss count as Q's creator in the
        // removal and member-tab tests.
        return db().insertReturningId(
            QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES(?,?,0,'boss')"), {name, up});
    }
    // Builds one ZxFwQX entry: with Q's id 7, e(7, "1,100000") gives "7,1,100000"; entries are
    // joined with ';'.
    static QString e(qint64 id, const char* rest) { return QString::number(id) + QLatin1Char(',') + rest; }
    void addUser(const QString& zh, const QString& zxfwqx, bool manager = false)
    {
        // XM repeats the account code and Dept_ID is always 1; only the manager flag and the
        // rights string differ between accounts.
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID,IsManager,ZxFwQX) VALUES(?,?,1,?,?)"),
                         {zh, zh, manager ? 1 : 0, zxfwqx}));
    }
    // Reads the account's row afresh on each call, so a later change to T_User counts at the next
    // commands(); only usercode, ismanager and zxfwqx are filled in.
    CurrentUser user(const QString& zh)
    {
        CurrentUser u;
        u.usercode = zh;
        u.ismanager = db().scalar(QStringLiteral("SELECT IsManager FROM T_User WHERE ZH=?"), {zh}).toInt() != 0;
        u.zxfwqx = db().scalar(QStringLiteral("SELECT ZxFwQX FROM T_User WHERE ZH=?"), {zh}).toString();
        return u;
    }
    QString visible(const QString& zh)
    {
        FolderTrees::PublicLists lists;
        // A failed expansion yields an empty visible list, so the commands object would see no
        // folder at all.
        if (!Rights::ExpandFolderList(db(), zh, &lists))
            return QString();
        return lists.visibleIds;
    }
    // Builds a new object on every call, with the user row and visible list as they stand at that
    // moment.
    PublicFolderCommands commands(const QString& zh) { return PublicFolderCommands(db(), user(zh), visible(zh)); }
    // A document placed in Q; isKey/keyUser/keyFolder set its lock.
    qint64 placeDoc(const QString& name, const QString& creator, int isKey = 0,
                    const QString& keyUser = QStringLiteral("0"), qint64 keyFolder = 0)
    {
        // As the lock test reads them, IsKey 1 with KeyUser "0" and a folder id is a folder lock,
        // and IsKey 1 with a user code and folder 0 is a user lock; the defaults leave the
        // document free.
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,Creator,IsKey,KeyUser,KeyPublicFolder) "
                           "VALUES(?,'doc',?,?,?,?)"),
            {name, creator, isKey, keyUser, keyFolder});
        // Every document from this helper is linked to Q, the folder all command tests act on.
        db().run(QStringLiteral("INSERT INTO T_Zx_Class_File(Zx_Class_ID,FileID) VALUES(?,?)"), {m_q, id});
        return id;
    }
    struct Lock
    {
        int isKey;
        QString keyUser;
        qint64 folder;
    };
    // Assumes the row exists; the result of q.next() is not checked, so a missing id gives empty
    // values.
    Lock lockOf(qint64 id)
    {
        QSqlQuery q =
            db().exec(QStringLiteral("SELECT IsKey, KeyUser, KeyPublicFolder FROM T_FileInfo WHERE ID=?"), {id});
        q.next();
        return {q.value(0).toInt(), q.value(1).toString(), q.value(2).toLongLong()};
    }
    // Returns the ids of documents still linked to Q, in FileID order.
    QList<qint64> placed()
    {
        QList<qint64> ids;
        QSqlQuery q =
            db().exec(QStringLiteral("SELECT FileID FROM T_Zx_Class_File WHERE Zx_Class_ID=? ORDER BY FileID"), {m_q});
        while (q.next())
            ids << q.value(0).toLongLong();
        return ids;
    }

private Q_SLOTS:
    void initTestCase() { PELMORA_REQUIRE_DB(m_t); }
    void init()
    {
        // Resetting before each test removes documents, placements and log lines left by the one
        // before.
        QVERIFY(m_t.reset());
        m_p = addFolder(QStringLiteral("P"), 0);
        m_q = addFolder(QStringLiteral("Q"), m_p);
        m_s = addFolder(QStringLiteral("S"), m_q);
        m_h = addFolder(QStringLiteral("H"), m_q);
        m_o = addFolder(QStringLiteral("O"), 0);
        // li: Q at his top and S below it, no inheritance, so H stays hidden.
        addUser(QStringLiteral("li"), e(m_q, "1,100000") + ';' + e(m_s, "0,100000"));
        // wang: everything on Q, inheriting into S and H.
        addUser(QStringLiteral("wang"), e(m_q, "1,111111"));
        // mgr's entry grants only 读取 on Q; what sets him apart is the manager flag.
        addUser(QStringLiteral("mgr"), e(m_q, "1,100000"), true);
        // boss has an empty rights string; his only standing is as creator of every folder.
        addUser(QStringLiteral("boss"), QString());
    }

    // li's entry on Q has no inheritance digit and S has its own entry, so he sees S alone under
    // Q, while wang's inheriting entry shows him both S and H.
    void subfoldersAreTheVisibleOnes()
    {
        QList<FolderRow> rows;
        QVERIFY(commands(QStringLiteral("li")).subfolders(m_q, &rows));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().id, m_s);
        QVERIFY(commands(QStringLiteral("wang")).subfolders(m_q, &rows));
        QCOMPARE(rows.size(), 2);
        // rows still holds wang's two folders here, so the empty result shows subfolders replaces
        // the list rather than appending to it.
        QVERIFY(commands(QStringLiteral("li")).subfolders(m_s, &rows));
        QVERIFY(rows.isEmpty());
    }

    void goingUpStopsAtTheHighestVisibleFolder_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to"); // "" for nowhere
        // Folder names are mapped through a hash in the test; "" and "0" are absent keys, so
        // QHash::value turns both into id 0.
        QTest::newRow("from a subfolder") << "S"
                                          << "Q";
        QTest::newRow("from the highest visible folder") << "Q"
                                                         << "";
        QTest::newRow("from a top-level folder") << "O"
                                                 << "";
        QTest::newRow("from nothing") << "0"
                                      << "";
    }
    void goingUpStopsAtTheHighestVisibleFolder()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const QHash<QString, qint64> ids{
            {QStringLiteral("S"), m_s}, {QStringLiteral("Q"), m_q}, {QStringLiteral("O"), m_o}};
        // li's highest visible folder is Q, so going up from Q gives 0 even though P exists above
        // it.
        QCOMPARE(commands(QStringLiteral("li")).parentForUp(ids.value(from)), ids.value(to));
    }

    // A free document, one locked by this folder and one locked by another folder: the first is locked, the
    // second freed, the third left; a user's lock stays too.
    void lockToggleJudgesEachDocumentByItsState()
    {
        const qint64 free = placeDoc(QStringLiteral("free"), QStringLiteral("li"));
        const qint64 mine = placeDoc(QStringLiteral("mine"), QStringLiteral("li"), 1, QStringLiteral("0"), m_q);
        const qint64 other = placeDoc(QStringLiteral("other"), QStringLiteral("li"), 1, QStringLiteral("0"), m_o);
        const qint64 user = placeDoc(QStringLiteral("user"), QStringLiteral("li"), 1, QStringLiteral("li"), 0);
        // Not placed in Q: never touched from Q's window.
        const qint64 outside = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,Creator) VALUES('x','doc','li')"), {});
        // All five ids in one comma-separated string, including the document that is not placed in
        // Q.
        const QString ids = QStringLiteral("%1,%2,%3,%4,%5").arg(free).arg(mine).arg(other).arg(user).arg(outside);

        // li's entry on Q lacks the last digit, the lock right, so the whole request is refused
        // and the free document stays unlocked.
        const Outcome refused = commands(QStringLiteral("li")).toggleLocks(m_q, ids);
        QCOMPARE(refused.message, QStringLiteral("对不起，在该文件夹下您没有文档锁定权限,请与系统管理员联系。"));
        QCOMPARE(lockOf(free).isKey, 0);

        // wang's "111111" entry includes the lock right.
        const Outcome o = commands(QStringLiteral("wang")).toggleLocks(m_q, ids);
        QCOMPARE(o.message, QStringLiteral("锁定解锁成功。"));
        QCOMPARE(lockOf(free).isKey, 1);
        QCOMPARE(lockOf(free).folder, m_q);
        QCOMPARE(lockOf(free).keyUser, QStringLiteral("0"));
        // Unlocking clears both IsKey and the folder id back to 0.
        QCOMPARE(lockOf(mine).isKey, 0);
        QCOMPARE(lockOf(mine).folder, qint64(0));
        QCOMPARE(lockOf(other).folder, m_o);
        QCOMPARE(lockOf(other).isKey, 1);
        QCOMPARE(lockOf(user).keyUser, QStringLiteral("li"));
        QCOMPARE(lockOf(user).isKey, 1);
        QCOMPARE(lockOf(outside).isKey, 0);
    }

    // none's entry grants 写入 on Q but not 读取, so the download is refused.
    void downloadNeedsTheReadRight()
    {
        addUser(QStringLiteral("none"), e(m_q, "1,010000"));
        // li's "100000" entry on Q grants exactly 读取.
        QVERIFY(commands(QStringLiteral("li")).checkDownload(m_q).ok());
        // Inherited from Q by wang.
        QVERIFY(commands(QStringLiteral("wang")).checkDownload(m_h).ok());
        QCOMPARE(commands(QStringLiteral("none")).checkDownload(m_q).message,
                 QStringLiteral("对不起，在该文件夹下您没有读取权限,请与系统管理员联系。"));
    }

    // Each row names the acting account, which documents are placed in Q, which must remain
    // placed, the expected Outcome kind and the exact message text.
    void removingPlacements_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QStringList>("present"); // the documents placed in Q and listed
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        const QStringList all{"free", "userlock", "folderlock"};
        const QString byFolder = QStringLiteral("以下文档被公共文件夹锁定，未移除（请先解锁）：folderlock.doc");
        const QString byUser =
            QStringLiteral("以下文档被用户锁定，未移除（仅此公共文件夹的创建者可以移除）：userlock.doc");
        // The manager leaves every locked document; the creator also removes the user-locked one; documents
        // locked by a folder stay for both, and the answer says which stayed and why; anyone else is refused.
        QTest::newRow("manager") << "mgr" << all << QStringList{"userlock", "folderlock"} << int(Outcome::Kind::Done)
                                 << QStringLiteral("已移除1份文档。\n") + byFolder + QLatin1Char('\n') + byUser;
        // boss is creator but not manager; he also removes the user-locked document, so 2 of 3 go
        // and only the folder-locked one is listed.
        QTest::newRow("creator") << "boss" << all << QStringList{"folderlock"} << int(Outcome::Kind::Done)
                                 << QStringLiteral("已移除2份文档。\n") + byFolder;
        // With no folder lock among the documents, the plain success message is given and nothing
        // is listed.
        QTest::newRow("creator, nothing locked")
            << "boss" << QStringList{"free", "userlock"} << QStringList() << int(Outcome::Kind::Done) << "移除成功。";
        // Even though the answer explains which documents stayed, removing none at all makes the
        // kind Refused.
        QTest::newRow("manager, only locked documents")
            << "mgr" << QStringList{"userlock", "folderlock"} << QStringList{"userlock", "folderlock"}
            << int(Outcome::Kind::Refused)
            << QStringLiteral("没有移除任何文档。\n") + byFolder + QLatin1Char('\n') + byUser;
        // li is neither manager nor creator, so all three documents stay.
        QTest::newRow("plain user") << "li" << all << all << int(Outcome::Kind::Refused)
                                    << "对不起，仅管理员与此公共文件夹的创建者才能移除文档。";
    }
    void removingPlacements()
    {
        QFETCH(QString, who);
        QFETCH(QStringList, present);
        QFETCH(QStringList, left);
        QFETCH(int, kind);
        QFETCH(QString, message);
        // Maps each placed id to its label; QHash keys have no fixed order, so the id string is
        // unordered and both lists are sorted before comparing.
        QHash<qint64, QString> names;
        if (present.contains(QStringLiteral("free")))
            names.insert(placeDoc(QStringLiteral("free"), QStringLiteral("li")), QStringLiteral("free"));
        if (present.contains(QStringLiteral("userlock")))
            names.insert(placeDoc(QStringLiteral("userlock"), QStringLiteral("li"), 1, QStringLiteral("li")),
                         QStringLiteral("userlock"));
        if (present.contains(QStringLiteral("folderlock")))
            names.insert(placeDoc(QStringLiteral("folderlock"), QStringLiteral("li"), 1, QStringLiteral("0"), m_q),
                         QStringLiteral("folderlock"));
        QStringList ids;
        for (qint64 id : names.keys())
            ids << QString::number(id);
        // Counted before the call so that only the log lines written by the removal are measured.
        const qint64 logBefore = db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Log")).toLongLong();
        const Outcome o = commands(who).removePlacements(m_q, ids.join(QLatin1Char(',')));
        QCOMPARE(o.message, message);
        QCOMPARE(int(o.kind), kind);
        QStringList remaining;
        for (qint64 id : placed())
            remaining << names.value(id);
        std::sort(remaining.begin(), remaining.end());
        std::sort(left.begin(), left.end());
        QCOMPARE(remaining, left);
        // The documents themselves stay; a removal leaves one log line.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")).toLongLong(), qint64(present.size()));
        // Exactly one log line is written when at least one document was removed, and none
        // otherwise.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Log")).toLongLong(),
                 logBefore + (remaining.size() < present.size() ? 1 : 0));
    }

    // li's entry lacks the third digit, 浏览别人文档, so only the document he created is listed; wang's
    // entry has it and sees both.
    void withoutBrowsingOthersOnlyOwnDocumentsAreListed()
    {
        placeDoc(QStringLiteral("by li"), QStringLiteral("li"));
        placeDoc(QStringLiteral("by wang"), QStringLiteral("wang"));
        QList<ListRow> rows;
        const QString liVisible = visible(QStringLiteral("li"));
        // Here li's visible list is passed in explicitly; the wang call below leaves the trailing
        // arguments off.
        QVERIFY(ListLoader::loadPublicFolder(db(), ListTag::publicFolder(m_q), QStringLiteral("li"), &rows, nullptr,
                                             &liVisible));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().fileName, QStringLiteral("by li"));
        QVERIFY(ListLoader::loadPublicFolder(db(), ListTag::publicFolder(m_q), QStringLiteral("wang"), &rows));
        QCOMPARE(rows.size(), 2);
    }

    // wang holds 成员管理 through his "111111" entry; boss has no entry at all but created Q; li's
    // entry grants 读取 only.
    void memberTabIsOpenToManagersManagersOfTheFolderAndTheCreator_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("manager") << "mgr" << true;
        QTest::newRow("holder of 成员管理") << "wang" << true;
        QTest::newRow("creator without an entry") << "boss" << true;
        QTest::newRow("plain member") << "li" << false;
    }
    void memberTabIsOpenToManagersManagersOfTheFolderAndTheCreator()
    {
        QFETCH(QString, who);
        QFETCH(bool, allowed);
        QCOMPARE(commands(who).mayManageMembers(m_q), allowed);
    }
};

PELMORA_TEST_MAIN(TestPublicFolderCommands)
#include "TestPublicFolderCommands.moc"
