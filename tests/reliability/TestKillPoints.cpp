#include "DbSnapshot.h"
#include "DocumentFixture.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "admin/UserEditing.h"
#include "admin/UserImport.h"
#include "app/SignIn.h"
#include "collab/CollabCommands.h"
#include "collab/ComposeState.h"
#include "data/CurrentUser.h"
#include "data/KillPoint.h"
#include "docstore/ContentCheck.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentCopy.h"
#include "docstore/DocumentFromTemplate.h"
#include "docstore/DocumentImport.h"
#include "docstore/DocumentMove.h"
#include "docstore/DocumentRename.h"
#include "docstore/DocumentSave.h"
#include "docstore/OpenedDocument.h"
#include "folders/FolderMembers.h"
#include "lists/MyFolderCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr qint64 C = ContentStore::ChunkSize;
// Kill points per operation when it has more statements than that; fewer means every one of them.
constexpr int kPoints = 20;

// The fixture's rows, inserted in this order into a reset database (pelmora-kill-driver finds them by name).
struct Ids
{
    qint64 root = 0, contracts = 0, archive = 0;          // Admin's personal folders
    qint64 big = 0, bigVersion = 0, small = 0, third = 0; // documents in the root folder; big has two versions
    qint64 binA = 0, binB = 0;                            // in the recycle bin
    qint64 blankTemplate = 0;                             // in the blank template library
    qint64 pub = 0, rules = 0, notices = 0;               // public folders
    QList<qint64> users;                                  // u1..u6
};

QByteArray pattern(qint64 size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 % 251);
    return bytes;
}

} // namespace

class TestKillPoints : public QObject
{
    Q_OBJECT

    TestDb m_t;
    QTemporaryDir m_dir;
    int m_killsSurvived = 0;

    Db& db() { return m_t.db(); }

    qint64 insert(const QString& sql, const QVariantList& params = {})
    {
        const qint64 id = db().insertReturningId(sql, params);
        if (id <= 0)
            qWarning("%s: %s", qPrintable(sql), qPrintable(db().lastError()));
        return id;
    }

    QString file(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }

    // The files the operations store: content for new documents, new versions and saves. Fifteen chunks each, so
    // that the kills spread over the chunk writes as well as the statements.
    void writeInputFiles()
    {
        writeFile(file(QStringLiteral("合同.doc")), pattern(14 * C + 4321, 'a'));
        writeFile(file(QStringLiteral("big.doc")), pattern(14 * C + 99, 'b')); // a save's copy, named as the row
        writeFile(file(QStringLiteral("version.doc")), pattern(14 * C + 17, 'v'));
    }

    // Admin, as the sign-in would fill him in (without the slow password check).
    CurrentUser admin()
    {
        CurrentUser u;
        SignIn::loadAccount(db(), QStringLiteral("Admin"), &u);
        u.ismanager = true;
        return u;
    }

    // Users, folders and documents every operation finds; the same keys every time (fixed insertion order).
    void buildFixture()
    {
        QVERIFY(m_t.reset());
        Ids ids;
        ids.root = admin().hxfwqx.section(QLatin1Char(','), 0, 0, QString::SectionSkipEmpty).toLongLong();
        QVERIFY(ids.root > 0);
        ids.contracts = insert(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('合同',?,0)"), {ids.root});
        ids.archive = insert(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('归档',?,0)"), {ids.root});
        const auto document = [&](const QString& name, qint64 folder, qint64 upId, int version, qint64 size, char seed,
                                  bool deleted = false) {
            const QString path = QDir(m_dir.path()).filePath(QStringLiteral("fixture.bin"));
            writeFile(path, pattern(size, seed));
            DocumentFixture::NewRow row;
            row.name = name;
            row.ext = QStringLiteral("doc");
            row.folderId = folder;
            row.creator = QStringLiteral("Admin");
            row.upId = upId;
            row.initial = upId == 0;
            row.version = version;
            row.updateTime = QDateTime(QDate(2024, 3, 1), QTime(9, 0, 0));
            const qint64 id = DocumentFixture::insertWithFile(db(), row, path);
            if (deleted)
                db().run(QStringLiteral("UPDATE T_FileInfo SET IsDel=1 WHERE ID=?"), {id});
            return id;
        };
        ids.big = document(QStringLiteral("big"), ids.root, 0, 1, 2 * C + 10, 'x');
        ids.bigVersion = document(QStringLiteral("big"), ids.root, ids.big, 2, 900, 'y');
        ids.small = document(QStringLiteral("small"), ids.root, 0, 1, 1000, 's');
        ids.third = document(QStringLiteral("third"), ids.contracts, 0, 1, 800, 't');
        ids.binA = document(QStringLiteral("旧文档"), ids.root, 0, 1, C + 10, 'o', true);
        ids.binB = document(QStringLiteral("old"), ids.contracts, 0, 1, 10, 'p', true);
        ids.blankTemplate = document(QStringLiteral("空白"), 0, 0, 1, 3000, 'm');
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsMB=1 WHERE ID=?"), {ids.blankTemplate}));
        ids.pub = insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES('公共',0,0,'Admin')"));
        ids.rules = insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES('制度',?,0,'Admin')"),
                           {ids.pub});
        ids.notices = insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES('通知',?,0,'Admin')"),
                             {ids.pub});
        for (int i = 1; i <= 6; ++i)
            ids.users << insert(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID,ZxFwQX) VALUES(?,?,1,?)"),
                                {QStringLiteral("u%1").arg(i), QStringLiteral("用户%1").arg(i),
                                 QStringLiteral("%1|0|100000,").arg(ids.rules)});
    }

    // Runs the driver on the operation; its standard output and error ("points N" when it ended by itself).
    QByteArray runChild(const QString& operation, qint64 killAt, bool* crashed)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (killAt > 0)
            env.insert(QStringLiteral("PELMORA_KILL_AT"), QString::number(killAt));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(PELMORA_KILL_DRIVER_EXE), {m_t.url().toString(), operation, m_dir.path()});
        if (!child.waitForFinished(120000))
            return "did not finish";
        *crashed = child.exitStatus() == QProcess::CrashExit;
        return child.readAllStandardOutput() + child.readAllStandardError();
    }

    QStringList describe()
    {
        QStringList lines;
        QString error;
        if (!DbSnapshot::describe(db(), m_dir.path(), &lines, &error))
            qWarning("cannot describe the database: %s", qPrintable(error));
        return lines;
    }

    static QString fsck(const QString& url)
    {
        QProcess p;
        p.start(QStringLiteral(PELMORACTL_EXE), {QStringLiteral("fsck"), QStringLiteral("--db"), url});
        if (!p.waitForFinished(60000))
            return QStringLiteral("fsck did not finish");
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return QString();
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(m_dir.isValid());
        writeInputFiles();
    }

    // Each writing operation killed before each of its statements and chunk writes (or 20 of them spread evenly):
    // afterwards the database holds exactly what it held before the operation or what it holds after a whole
    // run, every document opens with the old or the new bytes, and the content check finds nothing.
    void operationSurvivesKills_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char* op : {"import", "import-version", "save", "save-version", "delete", "empty-bin", "restore",
                               "copy", "move", "rename", "from-template", "share", "place", "remind", "membership",
                               "user-save", "user-new", "user-delete", "user-import"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }
    void operationSurvivesKills()
    {
        QFETCH(QString, operation);
        buildFixture();
        DbSnapshot fixture;
        QString error;
        QVERIFY2(DbSnapshot::take(db(), &fixture, &error), qPrintable(error));
        const QStringList before = describe();

        // A whole run: how many points it passes, and the state it leaves.
        bool crashed = false;
        QByteArray out = runChild(operation, 0, &crashed);
        QVERIFY2(!crashed && out.contains("outcome ok\n"), out.constData());
        const auto number = [&](const QByteArray& key) {
            const int at = out.indexOf(key);
            return at < 0 ? qint64(-1) : out.mid(at + key.size(), out.indexOf('\n', at) - at - key.size()).toLongLong();
        };
        // Points first..last are the operation's own (the driver's lookups come before).
        const qint64 first = number("start ") + 1;
        const qint64 last = number("points ");
        const qint64 points = last - first + 1;
        QVERIFY2(first > 0 && points > 0, out.constData());
        const QStringList after = describe();
        QVERIFY2(after != before, "the operation changed nothing");
        QVERIFY2(!after.join(QLatin1Char('\n')).contains(QLatin1String("does not open")),
                 qPrintable(after.join(QLatin1Char('\n'))));

        QList<qint64> killAt;
        if (points <= kPoints) {
            for (qint64 k = first; k <= last; ++k)
                killAt << k;
        } else {
            for (int i = 0; i < kPoints; ++i)
                killAt << first + (points - 1) * i / (kPoints - 1);
        }
        int survived = 0, old = 0;
        for (qint64 k : killAt) {
            QVERIFY2(fixture.restore(db(), &error), qPrintable(error));
            out = runChild(operation, k, &crashed);
            QVERIFY2(crashed, qPrintable(QStringLiteral("not killed at point %1 of %2: %3")
                                             .arg(k - first + 1)
                                             .arg(points)
                                             .arg(QString::fromUtf8(out))));
            const QStringList now = describe();
            if (now != before && now != after)
                QFAIL(qPrintable(QStringLiteral("killed at point %1 of %2: neither the old nor the new state\n"
                                                "against the old:\n%3\nagainst the new:\n%4")
                                     .arg(k - first + 1)
                                     .arg(points)
                                     .arg(DbSnapshot::difference(before, now), DbSnapshot::difference(after, now))));
            // The operator's check, in this process (pelmoractl itself runs after the last kill).
            QList<ContentCheck::Finding> findings;
            ContentCheck::Totals totals;
            QVERIFY2(ContentCheck::checkDatabase(db(), &findings, &totals, &error), qPrintable(error));
            if (!findings.isEmpty())
                QFAIL(qPrintable(
                    QStringLiteral("killed at point %1: %2").arg(k - first + 1).arg(findings.first().describe())));
            ++survived;
            old += now == before ? 1 : 0;
        }
        const QString problems = fsck(m_t.url().toString());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        m_killsSurvived += survived;
        const QString test = QStringLiteral("kill %1-%2").arg(operation, TestDb::backend());
        printf("figure: %s statements %lld\nfigure: %s kill_points %d\nfigure: %s kept_old_state %d\n",
               qPrintable(test), points, qPrintable(test), survived, qPrintable(test), old);
        fflush(stdout);
    }

    void cleanupTestCase()
    {
        printf("figure: kill all-%s kill_points %d\n", qPrintable(TestDb::backend()), m_killsSurvived);
    }
};

int main(int argc, char* argv[])
{
    TestEnv::setUp();
    QCoreApplication app(argc, argv);
    TestKillPoints test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestKillPoints.moc"
