/*
 * Tests the operator tool's account and department commands by starting it as a child process
 * against the test database, then checking its exit status, its reports and the rows it left
 * behind. Before each test function and data row, init() resets the database; the test writes any
 * input files into a temporary directory, runs ctl(), and proves what was stored by counting rows
 * or signing in through SignIn::checkAccount. The tests rely on these exit statuses: 0 for
 * success, 1 when a row or command is refused, and 2 for bad usage or a malformed file that stored
 * nothing. The child's environment picks the report language: TestEnv::english() by default, or
 * desktop() to mimic a given setting.
 */
#include "TestDb.h"
#include "TestEnv.h"
#include "app/SignIn.h"
#include "data/Db.h"

#include <QApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The operator tool's account commands, run as a separate process against the test database.
class TestUserCommands : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Holds the CSV files made by writeFile(); initTestCase() checks that it was created, and the
    // files go away with the fixture.
    QTemporaryDir m_dir;

    Db& db() { return m_t.db(); }
    // Builds the query by concatenation, so the table must be one of the fixed table names the
    // tests pass; it is used to compare row counts before and after a run.
    qint64 count(const QString& table)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }

    // The defaults (status -1, empty texts) are what ctl() returns when the process does not
    // finish, so any check for 0, 1 or 2 then fails.
    struct Run
    {
        int status = -1;
        QString out, err;
    };
    // The reports are read in English unless a test names the desktop's language (desktop()).
    Run ctl(const QStringList& args, const QByteArray& input = QByteArray(),
            const QProcessEnvironment& env = TestEnv::english())
    {
        // The tool reads any password from standard input, so input is written and the channel
        // closed before waiting; a command reading a line then sees end of file after it.
        QProcess p;
        p.setProcessEnvironment(env);
        // "--db" and the test database's URL are appended after the caller's arguments, so every
        // command works on the database that init() reset.
        p.start(QStringLiteral(PELMORACTL_EXE), args + QStringList{QStringLiteral("--db"), m_t.url().toString()});
        p.write(input);
        p.closeWriteChannel();
        // The 1,400,000 ms wait is shorter than the 1,500,000 ms function timeout set in main(),
        // so a hung tool produces an empty Run instead of QtTest aborting the whole function
        // first.
        if (!p.waitForFinished(1400000))
            return {};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // The environment of a desktop set up with one variable ("LANGUAGE=en", "LANG=en_US.UTF-8"); empty: the test
    // run's own C locale, which leaves the tool in Chinese.
    static QProcessEnvironment desktop(const QString& setting)
    {
        // Starts from the test run's own environment. LANGUAGE is always dropped so that only the
        // named setting can choose the language. For a "LANG=" setting, LC_ALL and LC_MESSAGES are
        // dropped as well, because POSIX lets them override LANG.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LANGUAGE"));
        if (setting.startsWith(QLatin1String("LANG="))) {
            env.remove(QStringLiteral("LC_ALL"));
            env.remove(QStringLiteral("LC_MESSAGES"));
        }
        // "LANG=en_US.UTF-8" splits into the name "LANG" and the value "en_US.UTF-8"; section 1
        // onwards keeps any later '=' inside the value.
        if (!setting.isEmpty())
            env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        return env;
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // Returns an empty path when the file cannot be opened; opening WriteOnly truncates, so a
        // second write under the same name replaces the earlier content.
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(bytes);
        return path;
    }
    // 500 rows over three departments below a new one; rows 0, 1 and 2 get generated passwords.
    static QByteArray usersCsv(int rows)
    {
        // Row i goes to group i % 3 under the new middle department, is a manager when i % 2 is 1,
        // and gets password "pw" followed by i, except rows below 3, whose password is left empty.
        // For example, row 321 lands in group 0 as a manager with password pw321. The name is
        // quoted because it contains a comma, and the lines end in CRLF.
        QByteArray csv = "account,name,department,manager,email,password\r\n";
        for (int i = 0; i < rows; ++i) {
            // Each .arg() fills the lowest-numbered placeholder that is still open, so all three
            // %1 take i, then %2, %3 and %4 follow in order.
            csv += QStringLiteral("user%1,\"用户, %1\",总公司/分公司/组%2,%3,u%1@example.org,%4\r\n")
                       .arg(i)
                       .arg(i % 3)
                       .arg(i % 2)
                       .arg(i < 3 ? QString() : QStringLiteral("pw%1").arg(i))
                       .toUtf8();
        }
        return csv;
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(m_dir.isValid());
    }
    void init() { QVERIFY(m_t.reset()); }

    void importOf500UsersThenSignIn()
    {
        const QString path = writeFile(QStringLiteral("users.csv"), usersCsv(500));
        const Run r = ctl({QStringLiteral("import-users"), path});
        // The failure message is stderr followed by at most 2000 characters of stdout, which keeps
        // a 500-row report from flooding the log.
        QVERIFY2(r.status == 0, qPrintable(r.err + r.out.left(2000)));
        // Four departments are created: the middle department plus its three groups (i % 3 gives
        // 0, 1 and 2); the top department is already in the reset database.
        QVERIFY(r.out.startsWith(QStringLiteral("added 500, changed 0, refused 0, departments created 4")));
        // Only rows 0, 1 and 2 had empty passwords, so exactly three generated passwords are
        // reported, each on its own line.
        QCOMPARE(r.out.count(QStringLiteral("\npassword\t")), 3);
        // 502 is the 500 imported accounts plus the two the reset database already holds.
        QCOMPARE(count(QStringLiteral("T_User")), 502);
        // One log entry is written per added account.
        QCOMPARE(
            db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent LIKE '[Admin]新增用户[%'"))
                .toLongLong(),
            500);
        // The quoted CSV field keeps its comma inside the name.
        QCOMPARE(db().scalar(QStringLiteral("SELECT XM FROM T_User WHERE ZH='user7'")).toString(),
                 QStringLiteral("用户, 7"));
        CurrentUser user;
        // 321 % 2 = 1 makes user321 a manager, and 321 % 3 = 0 puts the account in group 0.
        Outcome o = SignIn::checkAccount(db(), QStringLiteral("user321"), QStringLiteral("pw321"), &user);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(user.ismanager, true);
        // Falls back to the database when the sign-in leaves the department name empty.
        QCOMPARE(user.bmmc.isEmpty() ? db().scalar(QStringLiteral("SELECT d.MC FROM T_Dept d JOIN T_User u ON "
                                                                  "u.Dept_ID=d.ID WHERE u.ZH='user321'"))
                                           .toString()
                                     : user.bmmc,
                 QStringLiteral("组0"));
        // A generated password is the one the report listed.
        const QString line = r.out.section(QStringLiteral("password\tuser1\t"), 1).section(QLatin1Char('\n'), 0, 0);
        // The password is the text between "password\tuser1\t" and the next newline of the first
        // report.
        QVERIFY(SignIn::checkAccount(db(), QStringLiteral("user1"), line, &user).ok());

        // A second run changes the rows instead of adding them; an empty password keeps the stored one.
        const QString again = writeFile(QStringLiteral("again.csv"),
                                        "account,name,department,manager,email,password\nuser321,新名,总公司,0,,\n"
                                        "bad!,坏,总公司,2,,\n");
        // This file uses LF endings. Its second data row has manager value 2 and account "bad!",
        // and one refused row is enough for exit status 1.
        const Run r2 = ctl({QStringLiteral("import-users"), again});
        QCOMPARE(r2.status, 1);
        QVERIFY2(r2.out.contains(QStringLiteral("changed\tuser321")), qPrintable(r2.out));
        QVERIFY(r2.out.contains(QStringLiteral("refused\tline 3\tbad!")));
        // The old password still works because the row's password field was empty; its manager
        // field 0 demotes the account.
        QVERIFY(SignIn::checkAccount(db(), QStringLiteral("user321"), QStringLiteral("pw321"), &user).ok());
        QCOMPARE(user.xm, QStringLiteral("新名"));
        QCOMPARE(user.ismanager, false);
    }

    // Each row must be rejected as a whole. Four of the five append one bad line after 40 good
    // rows, so the tool has to check the entire file before it stores any row.
    void malformedFileStoresNothing_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QByteArray good = usersCsv(40);
        QTest::newRow("missing field late in the file") << good + "late,迟,总公司,0,\r\n";
        QTest::newRow("wrong header") << QByteArray("account,name,dept,manager,email,password\nx,X,总公司,0,,p1\n");
        QTest::newRow("open quote") << good + "q,\"Q,总公司,0,,p1\n";
        QTest::newRow("not utf-8") << good + "w,\xff\xfe,总公司,0,,p1\n";
        QTest::newRow("empty file") << QByteArray();
    }
    void malformedFileStoresNothing()
    {
        QFETCH(QByteArray, csv);
        // Four tables are counted beforehand so that a partial import leaving users, departments,
        // log entries or folder rows behind would show up.
        const qint64 users = count(QStringLiteral("T_User")), depts = count(QStringLiteral("T_Dept")),
                     logs = count(QStringLiteral("T_Log")), folders = count(QStringLiteral("T_Hx_Class"));
        const Run r = ctl({QStringLiteral("import-users"), writeFile(QStringLiteral("bad.csv"), csv)});
        // A malformed file is exit status 2, distinct from status 1 for refused rows.
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QStringLiteral("nothing was stored")), qPrintable(r.err));
        QCOMPARE(count(QStringLiteral("T_User")), users);
        QCOMPARE(count(QStringLiteral("T_Dept")), depts);
        QCOMPARE(count(QStringLiteral("T_Log")), logs);
        QCOMPARE(count(QStringLiteral("T_Hx_Class")), folders);
    }

    // Passwords come from standard input; refusals exit 1, bad usage 2; a refused add leaves no department.
    void userAndDeptCommands()
    {
        // The password comes from standard input, followed by a newline.
        Run r = ctl({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("--account"), QStringLiteral("wu"),
                     QStringLiteral("--name"), QStringLiteral("吴"), QStringLiteral("--dept"),
                     QStringLiteral("总公司/技术部")},
                    "secret1\n");
        QVERIFY2(r.status == 0, qPrintable(r.err));
        CurrentUser user;
        QVERIFY(SignIn::checkAccount(db(), QStringLiteral("wu"), QStringLiteral("secret1"), &user).ok());
        const qint64 depts = count(QStringLiteral("T_Dept"));
        // "WU" differs from the existing "wu" only in case and is refused as a duplicate. It runs
        // under the C locale, so the message is checked in Chinese, and its new department path
        // must not be created.
        r = ctl({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("--account"), QStringLiteral("WU"),
                 QStringLiteral("--name"), QStringLiteral("吴"), QStringLiteral("--dept"),
                 QStringLiteral("总公司/新部")},
                "x1\n", desktop(QString()));
        QCOMPARE(r.status, 1);
        QVERIFY(r.err.contains(QStringLiteral("此帐号已存在，违反帐号唯一原则！")));
        QCOMPARE(count(QStringLiteral("T_Dept")), depts);
        r = ctl({QStringLiteral("user"), QStringLiteral("set"), QStringLiteral("--account"), QStringLiteral("wu"),
                 QStringLiteral("--password")},
                "secret2\n");
        QCOMPARE(r.status, 0);
        QVERIFY(SignIn::checkAccount(db(), QStringLiteral("wu"), QStringLiteral("secret2"), &user).ok());
        r = ctl({QStringLiteral("user"), QStringLiteral("lock"), QStringLiteral("--account"), QStringLiteral("wu")});
        QCOMPARE(r.status, 0);
        // A locked account cannot sign in even with its current password.
        QVERIFY(!SignIn::checkAccount(db(), QStringLiteral("wu"), QStringLiteral("secret2"), &user).ok());
        // The Admin account is refused with status 1 instead of being locked.
        r = ctl({QStringLiteral("user"), QStringLiteral("lock"), QStringLiteral("--account"), QStringLiteral("Admin")});
        QCOMPARE(r.status, 1);
        // An add without the required account options is a usage error, status 2.
        r = ctl({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("--password"), QStringLiteral("x")});
        QCOMPARE(r.status, 2);
        r = ctl({QStringLiteral("dept"), QStringLiteral("list")});
        QCOMPARE(r.status, 0);
        // The department made by the first add appears in the listing with a two-space prefix,
        // followed by " (".
        QVERIFY(r.out.contains(QStringLiteral("  技术部 (")));
    }

    // What a row leaves empty stays as stored for an existing account (an empty manager field demotes nobody), and
    // a refused row leaves nothing, not even the departments of its path.
    void importLeavesWhatTheFileDoesNotSay()
    {
        Run r =
            ctl({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("--account"), QStringLiteral("mgr"),
                 QStringLiteral("--name"), QStringLiteral("经理"), QStringLiteral("--manager"), QStringLiteral("1")},
                "secret1\n");
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // The column is set straight in the database; the import later must leave this value
        // untouched.
        QVERIFY(db().run(QStringLiteral("UPDATE T_User SET ZxFwQX='7,1,1;1;0;0;0;0' WHERE ZH='mgr'")));
        const qint64 depts = count(QStringLiteral("T_Dept")), logs = count(QStringLiteral("T_Log"));
        // The mgr row leaves manager, email and password empty. The "bad" row has password "!!!"
        // and a path with new departments. The "admin" row differs from the stored Admin account
        // only in case and also leaves manager empty.
        const QString csv = writeFile(QStringLiteral("rows.csv"), "account,name,department,manager,email,password\r\n"
                                                                  "mgr,经理二,总公司,,,\r\n"
                                                                  "bad,坏,总公司/新部门甲/组,0,,!!!\r\n"
                                                                  "admin,管理员,总公司,,,\r\n");
        r = ctl({QStringLiteral("import-users"), csv});
        // Both 0 and 1 are accepted; the test checks only what was stored and that "bad" is
        // reported somewhere.
        QVERIFY2(r.status == 1 || r.status == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("bad")) || r.err.contains(QStringLiteral("bad")), qPrintable(r.out));
        QSqlQuery mgr = db().exec(QStringLiteral("SELECT XM,IsManager,ZxFwQX FROM T_User WHERE ZH='mgr'"));
        QVERIFY(mgr.next());
        QCOMPARE(mgr.value(0).toString(), QStringLiteral("经理二"));
        QCOMPARE(mgr.value(1).toInt(), 1);
        QCOMPARE(mgr.value(2).toString(), QStringLiteral("7,1,1;1;0;0;0;0"));
        mgr.finish();
        // The admin row's empty manager field leaves Admin a manager.
        QCOMPARE(db().scalar(QStringLiteral("SELECT IsManager FROM T_User WHERE ZH='Admin'")).toInt(), 1);
        // The refused row's new departments were not kept, and no log entry mentions them.
        QCOMPARE(count(QStringLiteral("T_Dept")), depts);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent LIKE '%新部门甲%'"))
                     .toLongLong(),
                 qint64(0));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_User WHERE ZH='bad'")).toLongLong(), qint64(0));
        // The log still grows, from the rows that were applied.
        QVERIFY(count(QStringLiteral("T_Log")) > logs);
    }

    // Every command answers --help with its usage on standard output and exit 0, in the desktop's language.
    void everyCommandAnswersHelp_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("usage");
        // Each command gets two rows: the test run's C locale, which gives Chinese, and
        // LANGUAGE=en.
        for (const char* command : {"init-db", "encrypt", "decrypt", "server-config", "fsck", "user", "dept",
                                    "import-users", "backup", "restore", "import-dir", "index", "search", "per-user"}) {
            const QString name = QString::fromLatin1(command);
            // encrypt and decrypt share one usage, which names encrypt first.
            const QString shown = name == QLatin1String("decrypt") ? QStringLiteral("encrypt") : name;
            QTest::addRow("%s", command) << name << QString() << QStringLiteral("用法：pelmoractl ") + shown;
            QTest::addRow("%s in English", command)
                << name << QStringLiteral("LANGUAGE=en") << QStringLiteral("usage: pelmoractl ") + shown;
        }
        // The English row without a command uses LANG instead of LANGUAGE, so the LANG branch of
        // desktop() is exercised too.
        QTest::newRow("no command") << QString() << QString() << QStringLiteral("用法：pelmoractl 命令");
        QTest::newRow("no command in English")
            << QString() << QStringLiteral("LANG=en_US.UTF-8") << QStringLiteral("usage: pelmoractl COMMAND");
    }
    void everyCommandAnswersHelp()
    {
        QFETCH(QString, command);
        QFETCH(QString, setting);
        QFETCH(QString, usage);
        // With no command, only "--help" is passed.
        const QStringList args = command.isEmpty() ? QStringList() : QStringList{command};
        const Run r = ctl(args + QStringList{QStringLiteral("--help")}, QByteArray(), desktop(setting));
        QCOMPARE(r.status, 0);
        // The usage must be followed by a space or a newline, so a usage line naming a longer
        // command that merely starts with this name does not match.
        QVERIFY2(r.out.startsWith(usage + QLatin1Char(' ')) || r.out.startsWith(usage + QLatin1Char('\n')),
                 qPrintable(r.out));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    }

    // The account keeps its letters and digits only; the report names the account as stored, in the desktop's
    // language.
    void accountsAreReportedAsStored_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("password");
        // Three rows: the C locale, a LANGUAGE setting and a LANG setting.
        QTest::newRow("Chinese") << QString() << QStringLiteral("已添加帐号 libai\n")
                                 << QStringLiteral("libai 的密码：");
        QTest::newRow("LANGUAGE=en") << QStringLiteral("LANGUAGE=en") << QStringLiteral("added account libai\n")
                                     << QStringLiteral("password of libai: ");
        QTest::newRow("LANG=en_US.UTF-8")
            << QStringLiteral("LANG=en_US.UTF-8") << QStringLiteral("added account libai\n")
            << QStringLiteral("password of libai: ");
    }
    void accountsAreReportedAsStored()
    {
        QFETCH(QString, setting);
        QFETCH(QString, added);
        QFETCH(QString, password);
        // "li bai!" is stored as "libai": the space and "!" are dropped. Standard input is empty
        // because --generate-password supplies the password.
        Run r =
            ctl({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("--account"), QStringLiteral("li bai!"),
                 QStringLiteral("--name"), QStringLiteral("李白"), QStringLiteral("--generate-password")},
                QByteArray(), desktop(setting));
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(added), qPrintable(r.out));
        QVERIFY2(r.out.contains(password), qPrintable(r.out));
        QVERIFY2(!r.out.contains(QStringLiteral("li bai!")), qPrintable(r.out));
        // The generated password is the text after the localized prompt, up to the end of its
        // line.
        const QString generated = r.out.section(password, 1).section(QLatin1Char('\n'), 0, 0);
        CurrentUser user;
        QVERIFY(SignIn::checkAccount(db(), QStringLiteral("libai"), generated, &user).ok());

        // "du fu!" becomes the new account dufu, with a generated password because the field is
        // empty. "LIBAI" matches the stored libai regardless of case, so it is reported as changed
        // under the stored spelling.
        const QString csv = writeFile(QStringLiteral("typed.csv"), "account,name,department,manager,email,password\n"
                                                                   "du fu!,杜甫,总公司,0,,\n"
                                                                   "LIBAI,李白,总公司,0,,\n");
        r = ctl({QStringLiteral("import-users"), csv}, QByteArray(), desktop(setting));
        QVERIFY2(r.status == 0, qPrintable(r.err + r.out));
        QVERIFY2(r.out.contains(QStringLiteral("\nadded\tdufu\n")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("\npassword\tdufu\t")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("\nchanged\tlibai\n")), qPrintable(r.out));
        QVERIFY2(!r.out.contains(QStringLiteral("du fu!")), qPrintable(r.out));
    }

    // A count reads as the language says it: one department, two departments.
    void countsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("report");
        // The top department already exists, so "总公司/一部" creates 1 department and "总公司/二部/二组"
        // creates 2.
        QTest::newRow("one in English") << QStringLiteral("LANGUAGE=en") << QStringLiteral("总公司/一部")
                                        << QStringLiteral(": 1 department created\n");
        QTest::newRow("two in English") << QStringLiteral("LANGUAGE=en") << QStringLiteral("总公司/二部/二组")
                                        << QStringLiteral(": 2 departments created\n");
        QTest::newRow("one in Chinese") << QString() << QStringLiteral("总公司/一部")
                                        << QStringLiteral("：新建 1 个部门\n");
    }
    void countsFollowTheLanguage()
    {
        QFETCH(QString, setting);
        QFETCH(QString, path);
        QFETCH(QString, report);
        const Run r =
            ctl({QStringLiteral("dept"), QStringLiteral("add"), QStringLiteral("--path"), path}, {}, desktop(setting));
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // The report starts with the path as given and ends with the count phrase.
        QVERIFY2(r.out.startsWith(path) && r.out.endsWith(report), qPrintable(r.out));
    }
};

// Hashing 500 passwords is slow on purpose; on a busy machine the import outlasts QtTest's default five
// minutes per test function.
int main(int argc, char* argv[])
{
    // Set before qExec() runs, so QtTest applies it to every test function in this run.
    qputenv("QTEST_FUNCTION_TIMEOUT", "1500000");
    TestEnv::setUp();
    QApplication app(argc, argv);
    TestUserCommands tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "TestUserCommands.moc"
