#include "CollabCommands.h"
#include "ComposeState.h"
#include "ContentCheck.h"
#include "ContentStore.h"
#include "CurrentUser.h"
#include "DbSnapshot.h"
#include "DocumentCopy.h"
#include "DocumentFixture.h"
#include "DocumentFromTemplate.h"
#include "DocumentImport.h"
#include "DocumentMove.h"
#include "DocumentRename.h"
#include "DocumentSave.h"
#include "FolderMembers.h"
#include "KillPoint.h"
#include "KilledChild.h"
#include "MyFolderCommands.h"
#include "OpenedDocument.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "UserEditing.h"
#include "UserImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Started as "TestKillPoints childRunsOperation" with these variables, the test binary becomes the client that runs
// one writing operation; PELMORA_KILL_AT (read by the core) makes it die before that statement or chunk write.
static const char kChildDb[] = "PELMORA_KILL_CHILD_DB";
static const char kChildOperation[] = "PELMORA_KILL_CHILD_OPERATION";
static const char kChildFiles[] = "PELMORA_KILL_CHILD_FILES";

namespace {

constexpr qint64 C = ContentStore::ChunkSize;
// Kill points per operation when it has more statements than that; fewer means every one of them.
constexpr int kPoints = 20;

// The fixture's rows are inserted in this order into a reset database, so their keys are the same every time.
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
    bool m_child = false;
    Db m_childDb;
    Ids m_ids;
    int m_killsSurvived = 0;

    Db& db() { return m_child ? m_childDb : m_t.db(); }

    qint64 insert(const QString& sql, const QVariantList& params = {})
    {
        const qint64 id = db().insertReturningId(sql, params);
        if (id <= 0)
            qWarning("%s: %s", qPrintable(sql), qPrintable(db().lastError()));
        return id;
    }

    QString filesDir() const { return m_child ? qEnvironmentVariable(kChildFiles) : m_dir.path(); }
    QString file(const QString& name) const { return QDir(filesDir()).filePath(name); }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }

    // The files the operations store: content for new documents, new versions and saves.
    void writeInputFiles()
    {
        writeFile(file(QStringLiteral("合同.doc")), pattern(2 * C + 4321, 'a'));
        writeFile(file(QStringLiteral("big.doc")), pattern(2 * C + 99, 'b')); // a save's copy, named as the row
        writeFile(file(QStringLiteral("version.doc")), pattern(C + 17, 'v'));
    }

    // Admin, as the sign-in would fill him in (without the slow password check).
    CurrentUser admin()
    {
        CurrentUser u;
        QSqlQuery q = db().exec(QStringLiteral("SELECT ID,ZH,XM,Dept_ID,UserQX,HxFwQX,ZxFwQX FROM T_User WHERE ZH=?"),
                                {QStringLiteral("Admin")});
        if (q.next()) {
            u.id = q.value(0).toInt();
            u.usercode = q.value(1).toString();
            u.xm = q.value(2).toString();
            u.DeptID = q.value(3).toString();
            u.userqx = q.value(4).toString();
            u.hxfwqx = q.value(5).toString();
            u.zxfwqx = q.value(6).toString();
        }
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
        ids.big = document(QStringLiteral("big"), ids.root, 0, 1, 3 * C - 500, 'x');
        ids.bigVersion = document(QStringLiteral("big"), ids.root, ids.big, 2, C + 3, 'y');
        ids.small = document(QStringLiteral("small"), ids.root, 0, 1, 1000, 's');
        ids.third = document(QStringLiteral("third"), ids.contracts, 0, 1, C + 1, 't');
        ids.binA = document(QStringLiteral("旧文档"), ids.root, 0, 1, 2 * C, 'o', true);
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
        m_ids = ids;
    }

    // What the child finds: the same keys, read back from the database the parent built.
    void findFixture()
    {
        const auto id = [&](const QString& sql, const QVariantList& params = {}) {
            return db().scalar(sql, params).toLongLong();
        };
        Ids ids;
        ids.root = admin().hxfwqx.section(QLatin1Char(','), 0, 0, QString::SectionSkipEmpty).toLongLong();
        ids.contracts = id(QStringLiteral("SELECT ID FROM T_Hx_Class WHERE MC='合同'"));
        ids.archive = id(QStringLiteral("SELECT ID FROM T_Hx_Class WHERE MC='归档'"));
        ids.big = id(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileName='big' AND UpID=0"));
        ids.bigVersion = id(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileName='big' AND UpID<>0"));
        ids.small = id(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileName='small'"));
        ids.third = id(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileName='third'"));
        ids.binA = id(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileName='旧文档'"));
        ids.binB = id(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileName='old'"));
        ids.blankTemplate = id(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileName='空白'"));
        ids.pub = id(QStringLiteral("SELECT ID FROM T_Zx_Class WHERE MC='公共'"));
        ids.rules = id(QStringLiteral("SELECT ID FROM T_Zx_Class WHERE MC='制度'"));
        ids.notices = id(QStringLiteral("SELECT ID FROM T_Zx_Class WHERE MC='通知'"));
        for (int i = 1; i <= 6; ++i)
            ids.users << id(QStringLiteral("SELECT ID FROM T_User WHERE ZH=?"), {QStringLiteral("u%1").arg(i)});
        m_ids = ids;
    }

    // Runs one operation as Admin; its outcome as text ("ok" when it was done).
    QString runOperation(const QString& operation)
    {
        const CurrentUser me = admin();
        const Ids& ids = m_ids;
        const auto text = [](const Outcome& o) { return o.ok() ? QStringLiteral("ok") : o.message; };
        const QString list = QStringLiteral("%1,%2,%3").arg(ids.big).arg(ids.small).arg(ids.third);
        if (operation == QLatin1String("import") || operation == QLatin1String("import-version")) {
            DocumentImport::Target target;
            target.folderId = ids.root;
            if (operation == QLatin1String("import-version")) {
                target.versionMode = true;
                target.documentId = ids.big;
            }
            const auto r = DocumentImport(db(), me).importFile(file(QStringLiteral("合同.doc")), target);
            return r.status == DocumentImport::Status::Imported ? QStringLiteral("ok") : r.message;
        }
        if (operation == QLatin1String("save")) {
            DocumentRow row = DocumentFixture::row(db(), ids.big);
            DocumentRow saved;
            return text(DocumentSave(db(), me).saveOver(ids.big, file(QStringLiteral("big.doc")),
                                                        DocumentSave::Stamp::of(row), {}, &saved));
        }
        if (operation == QLatin1String("save-version")) {
            DocumentRow created;
            return text(DocumentSave(db(), me).saveAsVersion(ids.big, QStringLiteral("big"), QStringLiteral("doc"),
                                                             file(QStringLiteral("version.doc")), {}, &created));
        }
        MyFolderCommands folders(db(), me);
        if (operation == QLatin1String("delete"))
            return text(folders.deleteForGood(list, QStringLiteral("big.doc,small.doc,third.doc"), false));
        if (operation == QLatin1String("empty-bin"))
            return text(folders.emptyRecycleBin());
        if (operation == QLatin1String("restore"))
            return text(folders.restore(QStringLiteral("%1,%2").arg(ids.binA).arg(ids.binB),
                                        QStringLiteral("旧文档.doc,old.doc")));
        if (operation == QLatin1String("copy"))
            return text(DocumentCopy(db(), me).copy(list, ids.archive));
        if (operation == QLatin1String("move"))
            return text(DocumentMove(db(), me).move(list, QStringLiteral("big.doc,small.doc,third.doc"), ids.archive));
        if (operation == QLatin1String("rename"))
            return text(DocumentRename(db(), me).renameDocument(ids.big, QStringLiteral("年度报告")));
        if (operation == QLatin1String("from-template")) {
            DocumentFromTemplate::Target target;
            target.folderId = ids.contracts;
            OpenedDocument opened;
            DocumentFromTemplate command(db(), me);
            command.setHeldCheck([](const QString&) { return false; });
            return text(command.create(ids.blankTemplate, QStringLiteral("新合同"), target, filesDir(), &opened));
        }
        CollabCommands collab(db(), me);
        if (operation == QLatin1String("share")) {
            QList<CollabCommands::ShareTarget> targets;
            for (int i = 0; i < ids.users.size(); ++i)
                targets << CollabCommands::ShareTarget{ids.users.at(i), i % 2 == 0};
            ComposeState compose;
            compose.MessageInfo = QStringLiteral("请查看'合同'");
            return text(collab.share(list, targets, true, compose));
        }
        if (operation == QLatin1String("place"))
            return text(collab.place(list, {ids.rules, ids.notices}));
        if (operation == QLatin1String("remind"))
            return text(collab.remind(list, {{QStringLiteral("续签"), QStringLiteral("2030-1-2 09:00:00")},
                                             {QStringLiteral("付款"), QStringLiteral("2030-2-3 10:30:00")}}));
        if (operation == QLatin1String("membership")) {
            QList<FolderMembers::Row> rows;
            for (int i = 0; i < ids.users.size(); ++i) {
                FolderMembers::Row r;
                r.userId = ids.users.at(i);
                r.ticks.read = true;
                r.ticks.write = i % 2 == 1;
                r.ticks.manage = i == 0;
                rows << r;
            }
            return text(FolderMembers(db(), me).save(ids.notices, rows));
        }
        if (operation == QLatin1String("user-save")) {
            UserEditing editing(db(), me);
            UserEditing::Fields f;
            if (!editing.load(ids.users.at(1), &f).ok())
                return QStringLiteral("cannot load u2");
            f.xm = QStringLiteral("李四");
            f.zw = QStringLiteral("经理");
            f.tickedRights = QStringList{QStringLiteral("2"), QStringLiteral("3")};
            f.folders = QList<UserEditing::FolderRow>{{ids.rules, true, QStringLiteral("110000")},
                                                      {ids.notices, false, QStringLiteral("100000")}};
            return text(editing.save(ids.users.at(1), f));
        }
        if (operation == QLatin1String("user-new")) {
            UserEditing::Fields f;
            f.xm = QStringLiteral("赵六");
            f.zh = QStringLiteral("zhao6");
            f.pwd = QStringLiteral("pass6");
            f.folders = QList<UserEditing::FolderRow>{{ids.rules, true, QStringLiteral("100000")}};
            return text(UserEditing(db(), me).save(0, f));
        }
        if (operation == QLatin1String("user-delete"))
            return text(UserEditing(db(), me).remove(ids.users.at(2)));
        if (operation == QLatin1String("user-import")) {
            QByteArray csv = "account,name,department,manager,email,password\n";
            for (int i = 1; i <= 6; ++i)
                csv += QStringLiteral("n%1,新人%1,研发部%2,%3,,pw%1\n").arg(i).arg(i % 2).arg(i == 1 ? 1 : 0).toUtf8();
            csv += "u4,改名,总公司,0,,\n";
            UserImport::Report report;
            QString error;
            if (!UserImport::run(db(), me, csv, &report, &error))
                return error;
            return report.refused.isEmpty() ? QStringLiteral("ok") : report.refused.first().reason;
        }
        return QStringLiteral("unknown operation ") + operation;
    }

    // Runs the child on the operation; its standard output (with "points N" when it ended by itself).
    QByteArray runChild(const QString& operation, qint64 killAt, bool* crashed)
    {
        KilledChild child;
        QList<QPair<QString, QString>> vars{{QLatin1String(kChildDb), m_t.url().toString()},
                                            {QLatin1String(kChildOperation), operation},
                                            {QLatin1String(kChildFiles), m_dir.path()}};
        if (killAt > 0)
            vars << qMakePair(QStringLiteral("PELMORA_KILL_AT"), QString::number(killAt));
        if (!child.start(QStringLiteral("childRunsOperation"), vars))
            return "did not start";
        const QByteArray out = child.readUntil("\x01never");
        child.waitForFinished();
        *crashed = child.exitStatus() == QProcess::CrashExit;
        return out + child.readAllStandardError();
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
        QString error;
        m_child = KilledChild::openChildDb(kChildDb, &m_childDb, &error);
        if (m_child) {
            QVERIFY2(m_childDb.isOpen(), qPrintable(error));
            return;
        }
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(m_dir.isValid());
        writeInputFiles();
    }

    // The child's whole work: the operation, then the number of kill points it passed.
    void childRunsOperation()
    {
        if (!m_child)
            QSKIP("runs in the child");
        findFixture();
        const QString outcome = runOperation(qEnvironmentVariable(kChildOperation));
        printf("outcome %s\npoints %lld\n", qPrintable(outcome), KillPoint::reached());
        fflush(stdout);
    }

    // Each writing operation killed before each of its statements and chunk writes (or 24 of them spread evenly):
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
        if (m_child)
            QSKIP("runs in the parent");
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
        const QByteArray pointsLine = out.mid(out.indexOf("points ") + 7);
        const qint64 points = pointsLine.left(pointsLine.indexOf('\n')).toLongLong();
        QVERIFY2(points > 0, out.constData());
        const QStringList after = describe();
        QVERIFY2(after != before, "the operation changed nothing");
        QVERIFY2(!after.join(QLatin1Char('\n')).contains(QLatin1String("does not open")),
                 qPrintable(after.join(QLatin1Char('\n'))));

        QList<qint64> killAt;
        if (points <= kPoints) {
            for (qint64 k = 1; k <= points; ++k)
                killAt << k;
        } else {
            for (int i = 0; i < kPoints; ++i)
                killAt << 1 + (points - 1) * i / (kPoints - 1);
        }
        int survived = 0, old = 0;
        for (qint64 k : killAt) {
            QVERIFY2(fixture.restore(db(), &error), qPrintable(error));
            out = runChild(operation, k, &crashed);
            QVERIFY2(
                crashed,
                qPrintable(
                    QStringLiteral("not killed at point %1 of %2: %3").arg(k).arg(points).arg(QString::fromUtf8(out))));
            const QStringList now = describe();
            if (now != before && now != after)
                QFAIL(qPrintable(QStringLiteral("killed at point %1 of %2: neither the old nor the new state\n"
                                                "against the old:\n%3\nagainst the new:\n%4")
                                     .arg(k)
                                     .arg(points)
                                     .arg(DbSnapshot::difference(before, now), DbSnapshot::difference(after, now))));
            // The operator's check, in this process (pelmoractl itself runs after the last kill).
            QList<ContentCheck::Finding> findings;
            ContentCheck::Totals totals;
            QVERIFY2(ContentCheck::checkDatabase(db(), &findings, &totals, &error), qPrintable(error));
            if (!findings.isEmpty())
                QFAIL(qPrintable(QStringLiteral("killed at point %1: %2").arg(k).arg(findings.first().describe())));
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
        if (!m_child)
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
