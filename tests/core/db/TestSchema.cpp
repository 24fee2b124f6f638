/*
 * Runs the command-line tool's init-db and fsck commands as a child process against a fresh test
 * database, then inspects the result through the Db layer. Helpers compare each table's columns
 * with a fixed list, hash files byte for byte, and turn the seed rows into one comparable text.
 * Each test builds its own TestDb and skips when none is available; cases about SQLite files skip
 * under PostgreSQL. Refusals are checked three ways: a nonzero exit code, a one-line reason on
 * stderr, and a database or file left exactly as it was.
 */
#include "TestDb.h"
#include "TestEnv.h"
#include "app/PasswordHash.h"
#include "data/AccountRole.h"
#include "maintenance/PerUserMode.h"
#include "maintenance/Schema.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The columns every client relies on, table by table.
QMap<QString, QStringList> expectedColumns()
{
    return {
        {"t_fileinfo",
         {"id",       "filename", "fileextname",     "filesize", "filehxclass", "creator",     "filekey",
          "filememo", "upid",     "filevers",        "iscsbb",   "isdel",       "ismb",        "ismbgk",
          "iskey",    "keyuser",  "keypublicfolder", "addtime",  "updatetime",  "filezxclass", "contentsum"}},
        {"t_filedata", {"fileid", "filename", "filedata"}},
        {"t_fileshare", {"id", "fileid", "filezxclass", "usercode", "isreadonly", "addtime"}},
        {"t_fileopenlog", {"id", "fileid", "cznr", "usercode", "addtime"}},
        {"t_hx_class", {"id", "mc", "ms", "upid", "c1", "c2", "c3", "c4", "sort", "addtime"}},
        {"t_zx_class", {"id", "mc", "ms", "upid", "c1", "c2", "c3", "c4", "sort", "creator", "addtime"}},
        {"t_zx_class_file", {"id", "zx_class_id", "fileid", "addtime"}},
        {"t_messagebox",
         {"id", "usercode", "app_id", "is_view", "is_show", "is_run", "run_time", "messageinfo", "messagetype",
          "messagepath", "messagepathurl", "addtime", "view_time", "fileid"}},
        {"t_user",
         {"id", "zh", "xm", "pwd", "dept_id", "jsbm", "zw", "xb", "px", "isuse", "ismanager", "userqx", "hxfwqx",
          "zxfwqx", "addtime"}},
        {"t_dept", {"id", "mc", "upid", "dept_ms", "memo", "px", "addtime"}},
        {"t_purview", {"id", "mc", "memovalue", "upid", "px", "addtime"}},
        {"t_datadictionary", {"id", "mc", "memovalue", "upid", "px", "addtime", "isowner"}},
        {"t_sysdatadictionary", {"id", "mc", "memovalue", "upid", "px", "addtime"}},
        {"t_log", {"id", "oprationuser", "oprationcontent", "addtime"}},
    };
}

// Returns the table's column names in lower case. It tries the lowercased table name first and
// falls back to the name as given only when that finds no fields, so either spelling of a table is
// found; a table found under neither name yields an empty list.
QStringList columnsOf(Db& db, const QString& table)
{
    QStringList out;
    const QSqlRecord rec = db.handle().record(table.toLower());
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i).toLower();
    if (out.isEmpty()) {
        const QSqlRecord upper = db.handle().record(table);
        for (int i = 0; i < upper.count(); ++i)
            out << upper.fieldName(i).toLower();
    }
    return out;
}

// Runs the tool with args, waits up to 120000 ms (two minutes) and stores all of stderr in *err,
// so err must not be null. It returns the exit code, or -1 when the process did not end normally,
// which keeps a crash apart from every real exit code.
int runCtl(const QStringList& args, QString* err)
{
    QProcess p;
    // Every run uses the environment from TestEnv::english(), so the messages matched by the tests
    // below come from one fixed environment.
    p.setProcessEnvironment(TestEnv::english());
    p.start(QStringLiteral(PELMORACTL_EXE), args);
    p.waitForFinished(120000);
    *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// SHA-256 of the whole file, or the literal "<missing>" when it cannot be opened, so a file that
// vanishes still compares unequal to its earlier hash.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray("<missing>");
}

// A summary of the seed rows that must be the same on every database.
QString seedSummary(Db& db)
{
    QStringList lines;
    // One line per row, as "right id name parent", then "user ..." and "dept ...". Each query is
    // ordered, so the text does not depend on the order of insertion.
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID,Mc,UpID FROM T_Purview ORDER BY ID"));
    while (q.next())
        lines << QStringLiteral("right %1 %2 %3")
                     .arg(q.value(0).toInt())
                     .arg(q.value(1).toString())
                     .arg(q.value(2).toInt());
    // User fields are read as strings, so the comma-wrapped rights list in UserQX appears verbatim
    // in the summary.
    q = db.exec(QStringLiteral("SELECT ZH,IsManager,IsUse,UserQX,Dept_ID FROM T_User ORDER BY ZH"));
    while (q.next())
        lines << QStringLiteral("user %1 %2 %3 %4 %5")
                     .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toString());
    q = db.exec(QStringLiteral("SELECT ID,MC FROM T_Dept ORDER BY ID"));
    while (q.next())
        lines << QStringLiteral("dept %1 %2").arg(q.value(0).toInt()).arg(q.value(1).toString());
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name.
class TestSchema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initDbCreatesTablesAndSeedAndRefusesASecondRun_data()
    {
        QTest::addColumn<bool>("sharedAccount");
        QTest::newRow("default") << false;
        // The same checks run once plainly and once with --shared-account, which only changes the
        // outcome on PostgreSQL.
        QTest::newRow("--shared-account") << true;
    }

    void initDbCreatesTablesAndSeedAndRefusesASecondRun()
    {
        QFETCH(bool, sharedAccount);
        TestDb t;
        if (!TestDb::unavailableReason().isEmpty())
            QSKIP(qPrintable(TestDb::unavailableReason()));
        QString error;
        // The database must start empty, since init-db refuses any database that already holds
        // tables.
        QVERIFY2(t.create(&error, false), qPrintable(error));
        const QString url = t.url().toString();
        QStringList args{"init-db", "--db", url, "--admin-password", "Adm1n", "--system-password", "Sys1"};
        if (sharedAccount)
            args << QStringLiteral("--shared-account");
        QCOMPARE(runCtl(args, &error), 0);

        // A new PostgreSQL database enforces each account's rights unless told otherwise; Admin signs in at once.
        const bool perUser = TestDb::isPostgres() && !sharedAccount;
        PerUserState state;
        QVERIFY(PerUserMode::read(t.db(), &state, &error));
        QCOMPARE(state.on, perUser);
        if (perUser) {
            // Signs in under the role name AccountRole::roleName builds from the site and "Admin",
            // with the password just given, and expects pm_me() to answer "Admin".
            DbUrl admin = t.url();
            admin.user = AccountRole::roleName(state.site, QStringLiteral("Admin"));
            admin.password = QStringLiteral("Adm1n");
            Db desk;
            QVERIFY2(desk.open(admin, &error), qPrintable(error));
            QCOMPARE(desk.scalar(QStringLiteral("SELECT pm_me()")).toString(), QStringLiteral("Admin"));
        }

        auto expected = expectedColumns();
        // Per-user mode adds a sender column to t_messagebox beyond the list every client relies
        // on.
        if (perUser)
            expected[QStringLiteral("t_messagebox")] << QStringLiteral("sender");
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QStringList got = columnsOf(t.db(), it.key());
            QStringList want = it.value();
            // Both lists are sorted, so column order is ignored, but any extra or missing column
            // still fails the comparison.
            got.sort();
            want.sort();
            QCOMPARE(got, want);
        }
        const QString seed = seedSummary(t.db());
        // The seed holds eleven rights (ids 1 to 8 and 16 to 18, each with its parent id), two
        // users with IsManager 1, IsUse 0, the full rights list and department 1, and department 1
        // itself.
        const QString expectedSeed = QStringLiteral(
            "right 1 系统管理 0\nright 2 用户管理 1\nright 3 日志管理 1\nright 4 参数设置 1\nright 5 公共文件夹管理 0\n"
            "right 6 新建公共文件夹 5\nright 7 删除公共文件夹 5\nright 8 公共文件夹属性 5\nright 16 模板库管理 0\n"
            "right 17 存储至空白模板库 16\nright 18 存储至公共模板库 16\n"
            "user Admin 1 0 ,1,2,3,4,5,6,7,8,16,17,18, 1\nuser system 1 0 ,1,2,3,4,5,6,7,8,16,17,18, 1\n"
            "dept 1 总公司");
        QCOMPARE(seed, expectedSeed);

        // Passwords are stored hashed, and Admin owns a root folder of its own.
        QSqlQuery q = t.db().exec(QStringLiteral("SELECT Pwd,HxFwQX FROM T_User WHERE ZH='Admin'"));
        QVERIFY(q.next());
        QVERIFY(PasswordHash::isHash(q.value(0).toString()));
        // The hash must verify the exact password and reject the same text in another letter case.
        QVERIFY(PasswordHash::verify(QStringLiteral("Adm1n"), q.value(0).toString()));
        QVERIFY(!PasswordHash::verify(QStringLiteral("adm1n"), q.value(0).toString()));
        // HxFwQX of Admin must hold the id of exactly one top-level row (UpID=0) in T_Hx_Class.
        QCOMPARE(
            t.db()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class WHERE ID=? AND UpID=0"), {q.value(1).toInt()})
                .toInt(),
            1);

        // The blank library holds an empty text document, spreadsheet and presentation with their content.
        QSqlQuery blank = t.db().exec(QStringLiteral(
            "SELECT FileName, FileExtName, FileSize, (SELECT COUNT(*) FROM T_FileData WHERE FileID=T_FileInfo.ID) "
            "FROM T_FileInfo WHERE IsMB=1 AND IsMBGK=2 AND FileHXClass=0 AND Creator='Admin' ORDER BY ID"));
        // Each blank template must have a positive FileSize and exactly one T_FileData row, and
        // the three must come in id order: document, spreadsheet, presentation.
        QStringList blankTemplates;
        while (blank.next()) {
            blankTemplates << blank.value(0).toString() + QLatin1Char('.') + blank.value(1).toString();
            QVERIFY(blank.value(2).toLongLong() > 0);
            QCOMPARE(blank.value(3).toInt(), 1);
        }
        QCOMPARE(blankTemplates, (QStringList{QStringLiteral("空白文档.docx"), QStringLiteral("空白表格.xlsx"),
                                              QStringLiteral("空白演示文稿.pptx")}));

        // A second run is refused and changes nothing.
        QVERIFY(runCtl({"init-db", "--db", url, "--admin-password", "x", "--system-password", "y"}, &error) != 0);
        // The second run uses other passwords, so an unchanged seed shows nothing was overwritten;
        // a trimmed stderr without a newline means the reason is a single line.
        QVERIFY2(error.contains(QLatin1String("already holds")), qPrintable(error));
        QCOMPARE(error.trimmed().count(QLatin1Char('\n')), 0);
        QCOMPARE(seedSummary(t.db()), expectedSeed);
    }

    void initDbRejectsBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        // Rows: no --db at all, an unsupported URL scheme, an unknown option and an unknown
        // command.
        QTest::newRow("no url") << QStringList{"init-db", "--admin-password", "a", "--system-password", "b"};
        QTest::newRow("bad url") << QStringList{"init-db",           "--db", "mysql://x/y", "--admin-password", "a",
                                                "--system-password", "b"};
        QTest::newRow("unknown option") << QStringList{"init-db", "--db", "sqlite:/tmp/x", "--colour"};
        QTest::newRow("unknown command") << QStringList{"make-coffee"};
    }
    // No TestDb is made here, so each row has to fail on its arguments alone; only a nonzero exit
    // and a nonempty stderr are required.
    void initDbRejectsBadArguments()
    {
        QFETCH(QStringList, args);
        QString error;
        QVERIFY(runCtl(args, &error) != 0);
        QVERIFY(!error.trimmed().isEmpty());
    }

    // Sign-in keeps only letters and digits, so any other password would lock its account out for good.
    void initDbRefusesPasswordsSignInCannotMatch_data()
    {
        QTest::addColumn<QString>("adminPassword");
        QTest::addColumn<QString>("systemPassword");
        // Each row breaks one rule: punctuation, a blank inside, non-ASCII characters, or 26
        // characters, which is beyond the accepted length.
        QTest::newRow("punctuation") << "Adm!n#2024"
                                     << "Sys1";
        QTest::newRow("blank inside") << "Adm1n"
                                      << "new pass";
        QTest::newRow("non-ASCII") << QStringLiteral("密码2024") << "Sys1";
        QTest::newRow("too long") << "Adm1n" << QString(26, QLatin1Char('s'));
    }
    void initDbRefusesPasswordsSignInCannotMatch()
    {
        QFETCH(QString, adminPassword);
        QFETCH(QString, systemPassword);
        TestDb t;
        if (!TestDb::unavailableReason().isEmpty())
            QSKIP(qPrintable(TestDb::unavailableReason()));
        QString error;
        QVERIFY2(t.create(&error, false), qPrintable(error));
        // Exit code 2 sets a refused password apart from exit code 1, which the occupied-database
        // test expects.
        QCOMPARE(runCtl({"init-db", "--db", t.url().toString(), "--admin-password", adminPassword, "--system-password",
                         systemPassword},
                        &error),
                 2);
        QVERIFY2(error.contains(QLatin1String("password is refused")), qPrintable(error));
        QCOMPARE(error.trimmed().count(QLatin1Char('\n')), 0);
        // No tables exist afterwards, so the passwords are refused before any schema is installed.
        QVERIFY(!Schema::hasTables(t.db()));
    }

    // init-db installs only into an empty database: one holding anything keeps it as it was, journal mode too.
    void initDbRefusesADatabaseHoldingTables_data()
    {
        QTest::addColumn<QString>("create");
        QTest::addColumn<QString>("reason");
        // A view counts as a table, and a table whose name the tool owns gets a different message
        // from a foreign one.
        QTest::newRow("foreign table") << "CREATE TABLE foo(x INTEGER)"
                                       << "already holds tables (foo)";
        QTest::newRow("foreign view") << "CREATE VIEW bar AS SELECT 1 AS x"
                                      << "already holds tables (bar)";
        QTest::newRow("one of ours") << "CREATE TABLE T_Log(ID INTEGER)"
                                     << "already holds Pelmora tables";
    }
    void initDbRefusesADatabaseHoldingTables()
    {
        QFETCH(QString, create);
        QFETCH(QString, reason);
        TestDb t;
        if (!TestDb::unavailableReason().isEmpty())
            QSKIP(qPrintable(TestDb::unavailableReason()));
        QString error;
        QVERIFY2(t.create(&error, false), qPrintable(error));
        QVERIFY2(t.db().run(create), qPrintable(t.db().lastError()));
        QStringList before;
        // The names and the journal mode are recorded first, so the comparisons after the run
        // catch any change the tool makes.
        QVERIFY(Schema::presentTables(t.db(), &before));
        const QString journal = t.db().scalar(QStringLiteral("PRAGMA journal_mode")).toString();

        QCOMPARE(
            runCtl({"init-db", "--db", t.url().toString(), "--admin-password", "Adm1n", "--system-password", "Sys1"},
                   &error),
            1);
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("nothing was changed")), qPrintable(error));
        QCOMPARE(error.trimmed().count(QLatin1Char('\n')), 0);
        QStringList after;
        QVERIFY(Schema::presentTables(t.db(), &after));
        QCOMPARE(after, before);
        if (!TestDb::isPostgres())
            QCOMPARE(t.db().scalar(QStringLiteral("PRAGMA journal_mode")).toString(), journal);
    }

    // A file that is not a database, or not ours, is refused by either command with one line saying why.
    void corruptOrForeignFilesGiveOneLine_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // A 22-byte text line repeated 400 times, 8800 bytes that are not a database file.
        const QByteArray noise = QByteArray("not a database at all\n").repeated(400);
        QTest::newRow("fsck of noise") << "fsck" << noise << "file is not a database";
        QTest::newRow("init-db of noise") << "init-db" << noise << "file is not a database";
        QTest::newRow("fsck of a foreign database") << "fsck" << QByteArray() << "holds no Pelmora tables";
        QTest::newRow("init-db of a foreign database") << "init-db" << QByteArray() << "already holds tables (foo)";
    }
    void corruptOrForeignFilesGiveOneLine()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        if (TestDb::isPostgres())
            QSKIP("about SQLite files");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("other.db"));
        // An empty byte array selects a real SQLite file that holds a foreign table with one row,
        // in place of the raw bytes.
        if (bytes.isEmpty()) {
            Db foreign;
            QString error;
            QVERIFY2(foreign.open(DbUrl::sqlite(path), &error, true), qPrintable(error));
            QVERIFY(foreign.run(QStringLiteral("CREATE TABLE foo(x INTEGER)")));
            QVERIFY(foreign.run(QStringLiteral("INSERT INTO foo VALUES(1)")));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // The hash is taken before the run, so any write at all, even to the file header, fails
        // the final comparison.
        const QByteArray before = fileHash(path);
        QStringList args{command, "--db", QStringLiteral("sqlite:") + path};
        if (command == QLatin1String("init-db"))
            args << QStringList{"--admin-password", "Adm1n", "--system-password", "Sys1"};
        QString error;
        QVERIFY(runCtl(args, &error) != 0);
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(error.trimmed().count(QLatin1Char('\n')), 0);
        QCOMPARE(fileHash(path), before);
    }

    // A check leaves the file it checks as it found it, byte for byte, whatever its journal mode.
    void fsckWritesNothing_data()
    {
        // Both SQLite journal modes are checked, since each stores its state in the file in a
        // different way.
        QTest::addColumn<QString>("journal");
        QTest::newRow("rollback journal") << "DELETE";
        QTest::newRow("write-ahead log") << "WAL";
    }
    void fsckWritesNothing()
    {
        QFETCH(QString, journal);
        if (TestDb::isPostgres())
            QSKIP("about SQLite files");
        TestDb t;
        PELMORA_REQUIRE_DB(t);
        QVERIFY(t.db().run(QStringLiteral("PRAGMA journal_mode=") + journal));
        // The connection is closed before hashing, so this test's own connection cannot change the
        // file while fsck runs.
        t.db().close();
        const QByteArray before = fileHash(t.url().path);
        QString error;
        QCOMPARE(runCtl({"fsck", "--db", t.url().toString()}, &error), 0);
        QCOMPARE(fileHash(t.url().path), before);
        QVERIFY2(t.db().open(t.url(), &error), qPrintable(error));
        QCOMPARE(t.db().scalar(QStringLiteral("PRAGMA journal_mode")).toString().toUpper(), journal);
    }

    void demoDataInstalls()
    {
        TestDb t;
        if (!TestDb::unavailableReason().isEmpty())
            QSKIP(qPrintable(TestDb::unavailableReason()));
        QString error;
        QVERIFY2(t.create(&error, false), qPrintable(error));
        // --demo adds sample data on top of the normal install; only lower bounds are checked: at
        // least five users, a nested file, a share and some file content.
        QCOMPARE(
            runCtl({"init-db", "--db", t.url().toString(), "--admin-password", "a", "--system-password", "b", "--demo"},
                   &error),
            0);
        QVERIFY(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_User")).toInt() >= 5);
        QVERIFY(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE UpID<>0")).toInt() >= 1);
        QVERIFY(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileShare")).toInt() >= 1);
        QVERIFY(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileData")).toInt() >= 1);
    }

    void defaultsOfALeanInsert()
    {
        TestDb t;
        PELMORA_REQUIRE_DB(t);
        // Only five columns are given, so every value checked below comes from a column default.
        const qint64 id = t.db().insertReturningId(
            QStringLiteral(
                "INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator) VALUES(?,?,?,?,?)"),
            {QStringLiteral("a"), QStringLiteral("doc"), 3, 1, QStringLiteral("Admin")});
        QVERIFY2(id > 0, qPrintable(t.db().lastError()));
        QSqlQuery q = t.db().exec(
            QStringLiteral("SELECT IsKey,KeyUser,KeyPublicFolder,IsDel,AddTime FROM t_fileinfo WHERE id=?"), {id});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        // KeyUser is compared as the text "0", the others as integers.
        QCOMPARE(q.value(1).toString(), QStringLiteral("0"));
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toInt(), 0);
        const QDateTime added = Dialect::toDateTime(q.value(4));
        QVERIFY(added.isValid());
        // Dialect::toDateTime turns the backend's stored value into a QDateTime; it must lie
        // within 120 seconds of now.
        QVERIFY(qAbs(added.secsTo(QDateTime::currentDateTime())) < 120);
    }
};

PELMORA_TEST_MAIN(TestSchema)
#include "TestSchema.moc"
