/*
 * Tests the version-chain rules of DocumentVersions against a fresh test database. Each test
 * starts from init(), which rebuilds the same four-row document, then calls nextVersion,
 * setDefault or deleteVersions. It then checks the rows' UpID values, their stored content chunks
 * and the T_Log lines written. The fixture ids are members reset before every test, so no test
 * depends on another having run first. chain() snapshots the four fixture rows' UpIDs, so a
 * stopped change can be shown to leave them untouched.
 */
#include "TestDb.h"
#include "TestEnv.h"
#include "data/CurrentUser.h"
#include "data/Db.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentVersions.h"

#include <QApplication>
#include <QSqlQuery>
#include <QtTest>

// The document plan.doc of u1: default and initial row D (version 1), versions 2 and 3, and an attachment.
class TestDocumentVersions : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Ids of the fixture rows made by init(): the default row D, versions 2 and 3, and the
    // attachment (FileVers 0). They stay zero until init() runs.
    qint64 m_d = 0, m_v2 = 0, m_v3 = 0, m_att = 0;

    Db& db() { return m_t.db(); }

    // Builds a bare CurrentUser with only the code and the manager flag set; every other field
    // keeps its default.
    static CurrentUser user(const QString& code, bool manager = false)
    {
        CurrentUser u;
        u.usercode = code;
        u.ismanager = manager;
        return u;
    }
    // Inserts one plan.doc row with the given parent, version and IsCSBB flag, then stores three
    // bytes of content for it so the delete tests can count chunks. When isKey is set, KeyUser is
    // the creator; otherwise it is the string "0". A failed content store only warns, so the row
    // id is still returned.
    qint64 addRow(qint64 upId, int vers, int isCsbb, const QString& creator = QStringLiteral("u1"), int isKey = 0)
    {
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,IsCSBB,"
                           "FileVers,IsKey,KeyUser) VALUES('plan','doc',3,1,?,?,?,?,?,?)"),
            {creator, upId, isCsbb, vers, isKey, isKey ? creator : QStringLiteral("0")});
        QString error;
        if (!ContentStore(db()).storeBytes(id, QStringLiteral("plan"), QStringLiteral("doc"), "abc", &error))
            qWarning() << error;
        return id;
    }
    // Each row's UpID, in the order of the ids given.
    QList<qint64> upIds(const QList<qint64>& ids)
    {
        QList<qint64> out;
        for (qint64 id : ids)
            out << db().scalar(QStringLiteral("SELECT UpID FROM T_FileInfo WHERE ID=?"), {id}).toLongLong();
        return out;
    }
    // UpIDs in the fixed order D, v2, v3, attachment. Tests compare whole lists; for example,
    // after v3 becomes default the list is {v3, v3, 0, v3}.
    QList<qint64> chain() { return upIds({m_d, m_v2, m_v3, m_att}); }
    // Runs a single-value query and reads it as an integer; used for the COUNT(*) checks.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    // Operation texts from T_Log in id order, so a test can require exactly the expected lines, or
    // none.
    QStringList logLines()
    {
        QStringList lines;
        QSqlQuery q = db().exec(QStringLiteral("SELECT OprationContent FROM T_Log ORDER BY ID"));
        while (q.next())
            lines << q.value(0).toString();
        return lines;
    }
    bool exists(qint64 id) { return count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE ID=?"), {id}) == 1; }
    // T_FileData rows for one file; the delete test expects one for a kept row and zero for a
    // removed one.
    qint64 chunks(qint64 id) { return count(QStringLiteral("SELECT COUNT(*) FROM T_FileData WHERE FileID=?"), {id}); }

private Q_SLOTS:
    void initTestCase() { PELMORA_REQUIRE_DB(m_t); }
    // Runs before every test. reset() must succeed so each test sees only the rows built here. D
    // has UpID 0 and IsCSBB 1, and the other three rows point at D. The last check catches a
    // failed insert.
    void init()
    {
        QVERIFY(m_t.reset());
        m_d = addRow(0, 1, 1);
        m_v2 = addRow(m_d, 2, 0);
        m_v3 = addRow(m_d, 3, 0);
        m_att = addRow(m_d, 0, 0);
        QVERIFY(m_att > 0);
    }

    // The next number comes from the versions in use, not from a counter. With versions 1, 2 and 3
    // it is 4; once v3 is deleted, the freed 3 is handed out again.
    void nextVersionReusesAFreedNumber()
    {
        QCOMPARE(DocumentVersions::nextVersion(db(), m_d), 4);
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_FileInfo WHERE ID=?"), {m_v3}));
        QCOMPARE(DocumentVersions::nextVersion(db(), m_d), 3);
    }

    // Each row is a case where setDefault must stop; Refused outcomes carry a message and Silent
    // ones an empty one. The first row shows the attachment check comes before any rights test,
    // since u2 still gets the attachment refusal. A missing row is silent from the tab but refused
    // from the window.
    void defaultChangeStops_data()
    {
        QTest::addColumn<QString>("y"); // which row: v3, att, missing, other
        QTest::addColumn<bool>("fromWindow");
        QTest::addColumn<QString>("usercode");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // The enum kinds go into the table as ints and are compared as ints.
        const int refused = int(Outcome::Kind::Refused);
        const int silent = int(Outcome::Kind::Silent);
        QTest::newRow("attachment, before any rights test")
            << "att" << false << "u2" << false << refused << "附加文档不允许设置为默认版本。";
        QTest::newRow("attachment from the window")
            << "att" << true << "u1" << false << refused << "附加文档不允许设置为默认版本。";
        QTest::newRow("shared, from the tab")
            << "v3" << false << "u1" << true << refused << "该文档的默认版本已被共享，不能更改其默认版本。";
        QTest::newRow("missing, from the tab") << "missing" << false << "u1" << false << silent << "";
        QTest::newRow("missing, from the window") << "missing" << true << "u1" << false << refused << "此文档不存在。";
        QTest::newRow("neither manager nor creator, from the tab") << "v3" << false << "u2" << false << silent << "";
        QTest::newRow("neither manager nor creator, from the window") << "v3" << true << "u2" << false << silent << "";
        QTest::newRow("row of another document") << "other" << false << "u1" << false << silent << "";
    }
    void defaultChangeStops()
    {
        QFETCH(QString, y);
        QFETCH(bool, fromWindow);
        QFETCH(QString, usercode);
        QFETCH(bool, shared);
        QFETCH(int, kind);
        QFETCH(QString, message);
        // A share on the current default D makes the document count as shared.
        if (shared)
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'u2',0)"),
                             {m_d}));
        // 987654 is an id no fixture row uses; "other" adds a second, unrelated default row that
        // is outside D's chain.
        qint64 id = m_v3;
        if (y == QLatin1String("att"))
            id = m_att;
        else if (y == QLatin1String("missing"))
            id = 987654;
        else if (y == QLatin1String("other"))
            id = addRow(0, 1, 1);
        const QList<qint64> before = chain();
        const Outcome o =
            DocumentVersions(db(), user(usercode))
                .setDefault(id, m_d,
                            fromWindow ? DocumentVersions::From::DocumentWindow : DocumentVersions::From::VersionsTab,
                            QStringLiteral("plan.doc"));
        // Whatever the reason for stopping, the chain must be unchanged and no log line written.
        QCOMPARE(int(o.kind), kind);
        QCOMPARE(o.message, message);
        QCOMPARE(chain(), before);
        QCOMPARE(logLines(), QStringList());
    }

    // Making v3 default from the tab sets v3's UpID to 0. Every other row of the chain, including
    // the old default D and the attachment, then points at v3. Exactly one log line is written,
    // naming v3's id.
    void defaultChangeFromTheTabMovesTheChain()
    {
        const Outcome o = DocumentVersions(db(), user(QStringLiteral("u1")))
                              .setDefault(m_v3, m_d, DocumentVersions::From::VersionsTab);
        QVERIFY(o.ok());
        QCOMPARE(o.message, QStringLiteral("默认版本设置成功。"));
        QCOMPARE(o.icon, Outcome::Icon::Plain);
        QCOMPARE(chain(), (QList<qint64>{m_v3, m_v3, 0, m_v3}));
        QCOMPARE(logLines(),
                 QStringList{QStringLiteral("[u1]将文档[plan.doc]当前版本修改为ID为[FildID:%1]的文档。").arg(m_v3)});
    }

    // Admin is not the creator u1 but has the manager flag, which is enough; v2 becomes the root
    // of the chain.
    void managerMayChangeAnotherUsersDocument()
    {
        const Outcome o = DocumentVersions(db(), user(QStringLiteral("Admin"), true))
                              .setDefault(m_v2, m_d, DocumentVersions::From::VersionsTab);
        QVERIFY(o.ok());
        QCOMPARE(chain(), (QList<qint64>{m_v2, 0, m_v2, m_v2}));
    }

    // Choosing the row that already is default still succeeds and still logs. The chain keeps its
    // shape, with D at 0 and the rest pointing at D.
    void sameRowStillLogsAndSucceeds()
    {
        const Outcome o = DocumentVersions(db(), user(QStringLiteral("u1")))
                              .setDefault(m_d, m_d, DocumentVersions::From::VersionsTab);
        QVERIFY(o.ok());
        QCOMPARE(o.message, QStringLiteral("默认版本设置成功。"));
        QCOMPARE(chain(), (QList<qint64>{0, m_d, m_d, m_d}));
        QCOMPARE(logLines().size(), 1);
    }

    // From the document window, shares follow the new default: the share on D moves to v2 and none
    // is left on D. The log text differs from the tab change's.
    void sharesFollowAChangeFromTheWindow()
    {
        QVERIFY(
            db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'u2',1)"), {m_d}));
        const Outcome o =
            DocumentVersions(db(), user(QStringLiteral("u1")))
                .setDefault(m_v2, m_d, DocumentVersions::From::DocumentWindow, QStringLiteral("plan.doc"));
        QVERIFY(o.ok());
        QCOMPARE(chain(), (QList<qint64>{m_v2, 0, m_v2, m_v2}));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileShare WHERE FileID=?"), {m_v2}), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileShare WHERE FileID=?"), {m_d}), 0);
        QCOMPARE(logLines(),
                 QStringList{QStringLiteral("[u1]将文档[plan.doc]默认版本修改为ID为[FildID:%1]的文档。").arg(m_v2)});
    }

    // Runs the same delete as the creator u1 and as a manager.
    void deleteSkipsProtectedRowsSilently_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::newRow("creator") << false;
        QTest::newRow("manager") << true;
    }
    void deleteSkipsProtectedRowsSilently()
    {
        QFETCH(bool, manager);
        // Make v2 the default, so that the initial row D is a separate row that can be chosen.
        QVERIFY(DocumentVersions(db(), user(QStringLiteral("u1")))
                    .setDefault(m_v2, m_d, DocumentVersions::From::VersionsTab)
                    .ok());
        // After the change, v2 is the default with UpID 0, and D is an ordinary row pointing at
        // v2.
        const qint64 def = m_v2;
        const qint64 locked = addRow(def, 4, 0, QStringLiteral("u1"), 1);
        const qint64 shared = addRow(def, 5, 0);
        QVERIFY(
            db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'u2',0)"), {shared}));
        const qint64 others = addRow(def, 6, 0, QStringLiteral("u2"));
        // The selection includes the default and D. The default, the initial row D, the locked row
        // and the shared row are kept in both runs. The row created by u2 is removed only for the
        // manager.
        const QList<qint64> ids{def, m_d, locked, shared, m_v3, m_att, others};
        IdList list(ids);
        QList<qint64> deleted;
        const CurrentUser u = manager ? user(QStringLiteral("Admin"), true) : user(QStringLiteral("u1"));
        // Protected rows are skipped, not refused, so the outcome stays ok; deleted receives the
        // removed ids in selection order.
        QVERIFY(DocumentVersions(db(), u).deleteVersions(list, def, &deleted).ok());
        const QList<qint64> expected = manager ? QList<qint64>{m_v3, m_att, others} : QList<qint64>{m_v3, m_att};
        QCOMPARE(deleted, expected);
        // A removed row loses both its T_FileInfo row and its content chunk; a kept row keeps its
        // single chunk.
        for (qint64 id : ids) {
            QCOMPARE(exists(id), !expected.contains(id));
            QCOMPARE(chunks(id), expected.contains(id) ? 0 : 1);
        }
        const QString code = u.usercode;
        // Each removal is logged with its version number; the attachment appears as version 0.
        QVERIFY(logLines().contains(QStringLiteral("[%1]删除关联文档，文档名为：plan.doc文档版本号为：3").arg(code)));
        QVERIFY(logLines().contains(QStringLiteral("[%1]删除关联文档，文档名为：plan.doc文档版本号为：0").arg(code)));
        // The same text is also recorded in T_FileOpenLog against the default row's id, not the
        // removed row's.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog WHERE FileID=? AND UserCode=? AND Cznr=?"),
                       {def, code, QStringLiteral("删除关联文档，文档名为：plan.doc文档版本号为：3")}),
                 1);
    }

    // The delete walks the list in order and stops at the first id with no row. v2 is removed,
    // 987654 ends the walk, and v3 survives although selected; the outcome is still ok.
    void missingRowEndsTheDelete()
    {
        QList<qint64> deleted;
        QVERIFY(DocumentVersions(db(), user(QStringLiteral("u1")))
                    .deleteVersions(IdList({m_v2, 987654, m_v3}), m_d, &deleted)
                    .ok());
        QCOMPARE(deleted, QList<qint64>{m_v2});
        QVERIFY(exists(m_v3));
    }

    // Pins the exact confirmation text, including its CR LF line break.
    void deleteQuestionText()
    {
        QCOMPARE(
            DocumentVersions::deleteQuestion(),
            QStringLiteral("确定删除选中的记录吗？(仅文档创建者与管理员拥有此权限) \r\n注：如果文档被锁定、为初始版"
                           "本或为默认版本，则不能被删除。"));
    }
};

PELMORA_TEST_MAIN(TestDocumentVersions)
#include "TestDocumentVersions.moc"
