#include "TestDb.h"
#include "TestEnv.h"
#include "admin/UserEditing.h"
#include "admin/UserImport.h"
#include "app/PasswordHash.h"
#include "app/SignIn.h"
#include "data/AccountRole.h"
#include "data/AccountRoles.h"
#include "data/Db.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

// In per-user mode every change of an account changes its PostgreSQL role in the same transaction, whichever path
// makes it: the users window's core, the CSV import, the password dialog and the operator tool. The database's
// account functions are stood in for by a small fixture of the same signatures that does the real CREATE, ALTER
// and DROP ROLE; each role is checked by signing in as it.
class TestAccountRoles : public QObject
{
    Q_OBJECT

    TestDb m_t;
    QTemporaryDir m_dir;
    CurrentUser m_admin;
    QString m_site;

    Db& db() { return m_t.db(); }
    QString role(const QString& code) const { return AccountRole::roleName(m_site, code); }

    // The stand-ins run as the superuser that made them; a row of T_TestRoleFault makes the named one raise.
    QStringList fixture() const
    {
        QStringList sql{
            "CREATE TABLE T_PelmoraSite(Name TEXT PRIMARY KEY, Value TEXT NOT NULL)",
            "INSERT INTO T_PelmoraSite VALUES ('mode', 'per-user'), ('site', 'SITE'), ('service', current_user)",
            "GRANT SELECT ON T_PelmoraSite TO PUBLIC",
            "CREATE TABLE T_AccountRole(RoleName TEXT PRIMARY KEY, UserCode CITEXT NOT NULL UNIQUE,"
            " Activated INTEGER NOT NULL DEFAULT 0)",
            "CREATE TABLE T_TestRoleFault(Fn TEXT PRIMARY KEY)",
            "CREATE FUNCTION pm_role_name(code text) RETURNS text LANGUAGE sql IMMUTABLE AS $$"
            " SELECT 'pm_SITE_' || left(encode(sha256(convert_to(lower(code), 'UTF8')), 'hex'), 16) $$",
            "CREATE FUNCTION pm_test_fault(step text) RETURNS void LANGUAGE plpgsql AS $$ BEGIN"
            " IF EXISTS (SELECT 1 FROM T_TestRoleFault WHERE Fn = step) THEN"
            " RAISE EXCEPTION 'role step refused'; END IF; END $$",
            "CREATE FUNCTION pm_account_create(code text, verifier text) RETURNS void LANGUAGE plpgsql"
            " SECURITY DEFINER SET search_path = public, pg_temp AS $$ DECLARE r text := pm_role_name(code); BEGIN"
            " PERFORM pm_test_fault('create');"
            " EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', r, verifier);"
            " INSERT INTO T_AccountRole VALUES (r, code, 1); END $$",
            "CREATE FUNCTION pm_account_rename(old_code text, new_code text) RETURNS void LANGUAGE plpgsql"
            " SECURITY DEFINER SET search_path = public, pg_temp AS $$"
            " DECLARE o text := pm_role_name(old_code); n text := pm_role_name(new_code); BEGIN"
            " PERFORM pm_test_fault('rename');"
            " IF o <> n THEN EXECUTE format('ALTER ROLE %I RENAME TO %I', o, n); END IF;"
            " UPDATE T_AccountRole SET RoleName = n, UserCode = new_code WHERE RoleName = o; END $$",
            "CREATE FUNCTION pm_account_lock(code text, locked boolean) RETURNS void LANGUAGE plpgsql"
            " SECURITY DEFINER SET search_path = public, pg_temp AS $$ DECLARE r text := pm_role_name(code); BEGIN"
            " PERFORM pm_test_fault('lock');"
            " EXECUTE format('ALTER ROLE %I ' || CASE WHEN locked THEN 'NOLOGIN' ELSE 'LOGIN' END, r); END $$",
            "CREATE FUNCTION pm_account_drop(code text) RETURNS void LANGUAGE plpgsql"
            " SECURITY DEFINER SET search_path = public, pg_temp AS $$ DECLARE r text := pm_role_name(code); BEGIN"
            " PERFORM pm_test_fault('drop');"
            " EXECUTE format('DROP ROLE %I', r); DELETE FROM T_AccountRole WHERE RoleName = r; END $$",
            "CREATE FUNCTION pm_account_password(code text, verifier text, hash text) RETURNS void LANGUAGE plpgsql"
            " SECURITY DEFINER SET search_path = public, pg_temp AS $$ DECLARE r text := pm_role_name(code); BEGIN"
            " PERFORM pm_test_fault('password');"
            " UPDATE T_User SET Pwd = hash WHERE ZH = code::citext;"
            " EXECUTE format('ALTER ROLE %I PASSWORD %L', r, verifier);"
            " UPDATE T_AccountRole SET Activated = 1 WHERE RoleName = r; END $$",
        };
        for (QString& s : sql)
            s.replace(QLatin1String("SITE"), m_site);
        return sql;
    }
    bool installFixture()
    {
        for (const QString& s : fixture()) {
            if (!db().run(s)) {
                qWarning() << db().lastError();
                return false;
            }
        }
        return true;
    }
    // Back to an unconverted database without a role of this test's site.
    bool removeFixture()
    {
        QStringList roles;
        QSqlQuery q = db().exec(QStringLiteral("SELECT rolname FROM pg_roles WHERE starts_with(rolname, ?)"),
                                {QString(QStringLiteral("pm_") + m_site + QLatin1Char('_'))});
        while (q.next())
            roles << q.value(0).toString();
        q.finish();
        for (const QString& r : roles) {
            if (!db().run(QStringLiteral("DROP ROLE \"%1\"").arg(r)))
                return false;
        }
        for (const char* s :
             {"DROP TABLE IF EXISTS T_PelmoraSite, T_AccountRole, T_TestRoleFault",
              "DROP FUNCTION IF EXISTS pm_role_name, pm_test_fault, pm_account_create, pm_account_rename,"
              " pm_account_lock, pm_account_drop, pm_account_password"}) {
            if (!db().run(QLatin1String(s)))
                return false;
        }
        return true;
    }
    void fail(const QString& fn) { QVERIFY(db().run(QStringLiteral("INSERT INTO T_TestRoleFault VALUES (?)"), {fn})); }

    // Signs in to the test database as the account's role: empty when it worked, else PostgreSQL's refusal.
    QString signIn(const QString& code, const QString& password)
    {
        DbUrl url = m_t.url();
        url.user = role(code);
        url.password = password;
        Db as;
        QString error;
        if (!as.open(url, &error))
            return error.isEmpty() ? QStringLiteral("refused") : error;
        return QString();
    }
    // "none", "login" or "nologin".
    QString roleState(const QString& code)
    {
        const QVariant login =
            db().scalar(QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname=?"), {role(code)});
        return login.isNull()   ? QStringLiteral("none")
               : login.toBool() ? QStringLiteral("login")
                                : QStringLiteral("nologin");
    }
    QString storedHash(const QString& code)
    {
        return db().scalar(QStringLiteral("SELECT Pwd FROM T_User WHERE ZH=?"), {code}).toString();
    }
    // The accounts, the log, the role map and this site's roles with their passwords, for comparing before and
    // after a refused change.
    QStringList state()
    {
        QStringList out;
        for (const char* sql : {"SELECT * FROM T_User ORDER BY ID", "SELECT ID, OprationContent FROM T_Log ORDER BY ID",
                                "SELECT * FROM T_AccountRole ORDER BY RoleName",
                                "SELECT rolname, rolcanlogin, rolpassword FROM pg_authid WHERE starts_with(rolname, ?)"
                                " ORDER BY rolname"}) {
            const QString text = QLatin1String(sql);
            QSqlQuery q =
                db().exec(text, text.contains(QLatin1Char('?')) ? QVariantList{QString(QStringLiteral("pm_") + m_site)}
                                                                : QVariantList());
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i).toString();
                out << row.join(QLatin1Char('|'));
            }
        }
        return out;
    }

    UserEditing users() { return UserEditing(db(), m_admin); }
    static UserEditing::Fields newUser(const QString& zh, const QString& pwd)
    {
        UserEditing::Fields f;
        f.xm = QStringLiteral("王五");
        f.zh = zh;
        f.pwd = pwd;
        f.hxfwqx = 0;
        return f;
    }
    Outcome addByWindow(const QString& zh, const QString& pwd) { return users().save(0, newUser(zh, pwd)); }
    qint64 userId(const QString& zh)
    {
        return db().scalar(QStringLiteral("SELECT ID FROM T_User WHERE ZH=?"), {zh}).toLongLong();
    }
    // The users window's save of a form changed from what it showed.
    Outcome editByWindow(const QString& zh, const std::function<void(UserEditing::Fields*)>& change)
    {
        UserEditing::Fields shown;
        const Outcome loaded = users().load(userId(zh), &shown);
        if (!loaded.ok())
            return loaded;
        UserEditing::Fields edited = shown;
        change(&edited);
        return users().saveEdited(userId(zh), shown, edited);
    }
    bool importCsv(const QByteArray& rows, QString* error)
    {
        UserImport::Report report;
        const bool ok =
            UserImport::run(db(), m_admin, "account,name,department,manager,email,password\n" + rows, &report, error);
        if (ok && !report.refused.isEmpty())
            *error = report.refused.first().reason;
        return ok && report.refused.isEmpty();
    }
    struct Run
    {
        int status = -1;
        QString out, err;
    };
    Run ctl(const QStringList& args, const QByteArray& input = QByteArray())
    {
        QProcess p;
        p.setProcessEnvironment(TestEnv::english());
        p.start(QStringLiteral(PELMORACTL_EXE), args + QStringList{QStringLiteral("--db"), m_t.url().toString()});
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000))
            return {};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    QString writeCsv(const QByteArray& rows)
    {
        const QString path = m_dir.filePath(QStringLiteral("users.csv"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        f.write("account,name,department,manager,email,password\n" + rows);
        return path;
    }

    // Runs one path of the table below; empty when it worked, else its message.
    QString act(const QString& path, const QString& zh, const QString& password)
    {
        auto outcome = [](const Outcome& o) { return o.ok() ? QString() : o.message + QStringLiteral(" "); };
        auto run = [](const Run& r) { return r.status == 0 ? QString() : r.err + r.out + QStringLiteral(" "); };
        QString error;
        if (path == QLatin1String("window add"))
            return outcome(addByWindow(zh, password));
        if (path == QLatin1String("window password"))
            return outcome(editByWindow(zh, [&](UserEditing::Fields* f) { f->pwd = password; }));
        if (path == QLatin1String("window lock"))
            return outcome(editByWindow(zh, [](UserEditing::Fields* f) { f->isUse = true; }));
        if (path == QLatin1String("window unlock"))
            return outcome(editByWindow(zh, [](UserEditing::Fields* f) { f->isUse = false; }));
        if (path == QLatin1String("left"))
            return outcome(users().setLeft(zh, true));
        if (path == QLatin1String("back"))
            return outcome(users().setLeft(zh, false));
        if (path == QLatin1String("window delete"))
            return outcome(users().remove(userId(zh)));
        if (path == QLatin1String("import")) {
            const QByteArray row = zh.toUtf8() + ",王五,总公司,0,," + password.toUtf8() + "\n";
            return importCsv(row, &error) ? QString() : error + QStringLiteral(" ");
        }
        if (path == QLatin1String("password dialog")) {
            // As the desk does it: on the account's own connection.
            DbUrl url = m_t.url();
            url.user = role(zh);
            url.password = QStringLiteral("first1");
            Db desk;
            if (!desk.open(url, &error))
                return error + QStringLiteral(" ");
            CurrentUser me;
            me.usercode = zh;
            me.pwd = QStringLiteral("first1");
            return outcome(SignIn::changePassword(desk, &me, QStringLiteral("first1"), password, password));
        }
        if (path == QLatin1String("ctl add"))
            return run(ctl({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("--account"), zh,
                            QStringLiteral("--name"), QStringLiteral("王五")},
                           password.toUtf8() + "\n"));
        if (path == QLatin1String("ctl password"))
            return run(ctl({QStringLiteral("user"), QStringLiteral("set"), QStringLiteral("--account"), zh,
                            QStringLiteral("--password")},
                           password.toUtf8() + "\n"));
        if (path == QLatin1String("ctl lock"))
            return run(ctl({QStringLiteral("user"), QStringLiteral("lock"), QStringLiteral("--account"), zh}));
        if (path == QLatin1String("ctl unlock"))
            return run(ctl({QStringLiteral("user"), QStringLiteral("lock"), QStringLiteral("--account"), zh,
                            QStringLiteral("--unlock")}));
        if (path == QLatin1String("ctl import"))
            return run(ctl({QStringLiteral("import-users"),
                            writeCsv(zh.toUtf8() + ",王五,总公司,0,," + password.toUtf8() + "\n")}));
        return QStringLiteral("no path ") + path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(m_dir.isValid());
        m_site = QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, QLatin1Char('0'));
        m_admin.usercode = QStringLiteral("Admin");
        m_admin.xm = QStringLiteral("系统管理员");
    }
    void init()
    {
        QVERIFY(m_t.reset());
        if (TestDb::isPostgres())
            QVERIFY(removeFixture());
    }
    void cleanupTestCase()
    {
        if (TestDb::isPostgres())
            removeFixture();
    }

    // An unconverted database (SQLite always) has neither the mode table nor the account functions: the calls are
    // no-ops and the password stays in T_User.
    void sharedModeLeavesRolesAlone()
    {
        bool on = true;
        QString error;
        QVERIFY2(AccountRoles::perUser(db(), &on, &error), qPrintable(error));
        QVERIFY(!on);
        QVERIFY(db().transaction());
        QVERIFY(AccountRoles::created(db(), QStringLiteral("x"), QStringLiteral("pw1"), &error));
        QVERIFY(AccountRoles::renamed(db(), QStringLiteral("x"), QStringLiteral("y"), &error));
        QVERIFY(AccountRoles::locked(db(), QStringLiteral("y"), true, &error));
        QVERIFY(
            AccountRoles::passwordSet(db(), QStringLiteral("y"), QStringLiteral("pw1"), QStringLiteral("h"), &error));
        QVERIFY(AccountRoles::dropped(db(), QStringLiteral("y"), &error));
        QVERIFY(db().commit());
        QVERIFY(addByWindow(QStringLiteral("shared"), QStringLiteral("pw1")).ok());
        QVERIFY(PasswordHash::verify(QStringLiteral("pw1"), storedHash(QStringLiteral("shared"))));
        if (TestDb::isPostgres())
            QCOMPARE(roleState(QStringLiteral("shared")), QStringLiteral("none"));
    }

    // A new account's role signs in with the account's password; T_User.Pwd holds its Argon2 hash.
    void newAccountSignsInAsItsRole_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("zh");
        for (const char* path : {"window add", "import", "ctl add", "ctl import"})
            QTest::newRow(path) << path << "WangWu";
    }
    void newAccountSignsInAsItsRole()
    {
        if (!TestDb::isPostgres())
            QSKIP("per-user mode exists on PostgreSQL only");
        QVERIFY(installFixture());
        QFETCH(QString, path);
        QFETCH(QString, zh);
        const QString error = act(path, zh, QStringLiteral("first1"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(roleState(zh), QStringLiteral("login"));
        QVERIFY2(signIn(zh, QStringLiteral("first1")).isEmpty(), qPrintable(signIn(zh, QStringLiteral("first1"))));
        QVERIFY(!signIn(zh, QStringLiteral("other1")).isEmpty());
        // Account codes compare without case: the role is the same for any spelling.
        QVERIFY(signIn(zh.toUpper(), QStringLiteral("first1")).isEmpty());
        QVERIFY(PasswordHash::verify(QStringLiteral("first1"), storedHash(zh)));
        QCOMPARE(
            db().scalar(QStringLiteral("SELECT UserCode FROM T_AccountRole WHERE RoleName=?"), {role(zh)}).toString(),
            zh);
    }

    // A new password moves to the role: the old one no longer signs in, the new one does, Pwd verifies it.
    void passwordChangeReachesTheRole_data()
    {
        QTest::addColumn<QString>("path");
        for (const char* path : {"window password", "import", "password dialog", "ctl password", "ctl import"})
            QTest::newRow(path) << path;
    }
    void passwordChangeReachesTheRole()
    {
        if (!TestDb::isPostgres())
            QSKIP("per-user mode exists on PostgreSQL only");
        QVERIFY(installFixture());
        QFETCH(QString, path);
        const QString zh = QStringLiteral("zhao");
        QVERIFY(addByWindow(zh, QStringLiteral("first1")).ok());
        const QString error = act(path, zh, QStringLiteral("second2"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!signIn(zh, QStringLiteral("first1")).isEmpty());
        QVERIFY2(signIn(zh, QStringLiteral("second2")).isEmpty(), qPrintable(signIn(zh, QStringLiteral("second2"))));
        QVERIFY(PasswordHash::verify(QStringLiteral("second2"), storedHash(zh)));
    }

    // A left account's role cannot sign in, even with the right password; back again, it can. Saving the form
    // with the lock unchanged leaves the role as it is.
    void lockFollowsTheAccount_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<QString>("unlock");
        QTest::newRow("users window form") << "window lock"
                                           << "window unlock";
        QTest::newRow("left and back") << "left"
                                       << "back";
        QTest::newRow("pelmoractl user lock") << "ctl lock"
                                              << "ctl unlock";
    }
    void lockFollowsTheAccount()
    {
        if (!TestDb::isPostgres())
            QSKIP("per-user mode exists on PostgreSQL only");
        QVERIFY(installFixture());
        QFETCH(QString, lock);
        QFETCH(QString, unlock);
        const QString zh = QStringLiteral("qian");
        QVERIFY(addByWindow(zh, QStringLiteral("first1")).ok());
        QString error = act(lock, zh, QString());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(roleState(zh), QStringLiteral("nologin"));
        QVERIFY(!signIn(zh, QStringLiteral("first1")).isEmpty());
        QVERIFY(editByWindow(zh, [](UserEditing::Fields* f) { f->xm = QStringLiteral("钱"); }).ok());
        QCOMPARE(roleState(zh), QStringLiteral("nologin"));
        error = act(unlock, zh, QString());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(roleState(zh), QStringLiteral("login"));
        QVERIFY(signIn(zh, QStringLiteral("first1")).isEmpty());
    }

    // An account added as left starts with a role that cannot sign in.
    void accountAddedAsLeftCannotSignIn()
    {
        if (!TestDb::isPostgres())
            QSKIP("per-user mode exists on PostgreSQL only");
        QVERIFY(installFixture());
        UserEditing::Fields f = newUser(QStringLiteral("sun"), QStringLiteral("first1"));
        f.isUse = true;
        QVERIFY(users().save(0, f).ok());
        QCOMPARE(roleState(QStringLiteral("sun")), QStringLiteral("nologin"));
    }

    void deleteDropsTheRole()
    {
        if (!TestDb::isPostgres())
            QSKIP("per-user mode exists on PostgreSQL only");
        QVERIFY(installFixture());
        QVERIFY(addByWindow(QStringLiteral("li"), QStringLiteral("first1")).ok());
        const QString error = act(QStringLiteral("window delete"), QStringLiteral("li"), QString());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(roleState(QStringLiteral("li")), QStringLiteral("none"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_AccountRole WHERE UserCode='li'")).toInt(), 0);
    }

    // No window renames an account today; the call keeps the role's password under its new name.
    void renameMovesTheRole()
    {
        if (!TestDb::isPostgres())
            QSKIP("per-user mode exists on PostgreSQL only");
        QVERIFY(installFixture());
        QVERIFY(addByWindow(QStringLiteral("zhou"), QStringLiteral("first1")).ok());
        QVERIFY(db().transaction());
        QVERIFY(db().run(QStringLiteral("UPDATE T_User SET ZH='wu' WHERE ZH='zhou'")));
        QString error;
        QVERIFY2(AccountRoles::renamed(db(), QStringLiteral("zhou"), QStringLiteral("wu"), &error), qPrintable(error));
        QVERIFY(db().commit());
        QCOMPARE(roleState(QStringLiteral("zhou")), QStringLiteral("none"));
        QVERIFY(signIn(QStringLiteral("wu"), QStringLiteral("first1")).isEmpty());
    }

    // When the role step is refused, the account's row, the log and the roles stay exactly as they were, and the
    // message names the account and the database's reason.
    void aRefusedRoleStepChangesNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fn");
        QTest::addColumn<QString>("zh");
        QTest::newRow("window add") << "window add"
                                    << "create"
                                    << "newone";
        QTest::newRow("window add as left: lock") << "window add left"
                                                  << "lock"
                                                  << "newone";
        QTest::newRow("window password") << "window password"
                                         << "password"
                                         << "zhao";
        QTest::newRow("window lock") << "window lock"
                                     << "lock"
                                     << "zhao";
        QTest::newRow("left") << "left"
                              << "lock"
                              << "zhao";
        QTest::newRow("window delete") << "window delete"
                                       << "drop"
                                       << "zhao";
        QTest::newRow("import new") << "import"
                                    << "create"
                                    << "newone";
        QTest::newRow("import password") << "import"
                                         << "password"
                                         << "zhao";
        QTest::newRow("password dialog") << "password dialog"
                                         << "password"
                                         << "zhao";
        QTest::newRow("ctl add") << "ctl add"
                                 << "create"
                                 << "newone";
        QTest::newRow("ctl password") << "ctl password"
                                      << "password"
                                      << "zhao";
        QTest::newRow("ctl lock") << "ctl lock"
                                  << "lock"
                                  << "zhao";
    }
    void aRefusedRoleStepChangesNothing()
    {
        if (!TestDb::isPostgres())
            QSKIP("per-user mode exists on PostgreSQL only");
        QVERIFY(installFixture());
        QFETCH(QString, path);
        QFETCH(QString, fn);
        QFETCH(QString, zh);
        QVERIFY(addByWindow(QStringLiteral("zhao"), QStringLiteral("first1")).ok());
        fail(fn);
        const QStringList before = state();
        QString error;
        if (path == QLatin1String("window add left")) {
            UserEditing::Fields f = newUser(zh, QStringLiteral("second2"));
            f.isUse = true;
            const Outcome o = users().save(0, f);
            error = o.ok() ? QString() : o.message;
        } else {
            error = act(path, zh, QStringLiteral("second2"));
        }
        QVERIFY2(error.contains(QStringLiteral("role step refused")), qPrintable(error));
        QVERIFY2(error.contains(zh), qPrintable(error));
        QCOMPARE(state(), before);
        QVERIFY(signIn(QStringLiteral("zhao"), QStringLiteral("first1")).isEmpty());
    }
};

PELMORA_TEST_MAIN(TestAccountRoles)
#include "TestAccountRoles.moc"
