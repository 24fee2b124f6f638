#include "TestDb.h"
#include "TestEnv.h"
#include "admin/LockedDocuments.h"
#include "collab/CollabCommands.h"
#include "collab/ComposeState.h"
#include "data/AccountRole.h"
#include "data/CurrentUser.h"
#include "folders/FolderEditing.h"
#include "maintenance/PerUserMode.h"
#include "maintenance/Schema.h"

#include <QApplication>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QtTest>
#include <libpq-fe.h>
#include <map>
#include <memory>

// Desks signed in to a converted database as their own roles, as with psql: what each may read and change.
class TestPerUserSessions : public QObject
{
    Q_OBJECT

    TestDb m_t;
    PerUserState m_state;
    std::map<QString, std::unique_ptr<Db>> m_desks;
    QMap<QString, qint64> m_ids;

    Db& service() { return m_t.db(); }

    qint64 insert(const QString& sql, const QVariantList& values)
    {
        const qint64 id = service().insertReturningId(sql, values);
        if (id < 0)
            qWarning("%s", qPrintable(service().lastError()));
        return id;
    }

    // A SCRAM verifier for the role's password, made by libpq on the service's connection.
    QString verifier(const QString& role, const QString& password)
    {
        const QVariant handle = service().handle().driver()->handle();
        PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
        char* made =
            PQencryptPasswordConn(conn, password.toUtf8().constData(), role.toUtf8().constData(), "scram-sha-256");
        if (!made)
            return QString();
        const QString text = QString::fromUtf8(made);
        PQfreemem(made);
        return text;
    }

    static QString password(const QString& account) { return QStringLiteral("pw") + account; }

    bool signIn(const QString& account, std::unique_ptr<Db>* desk, QString* error)
    {
        const DbUrl& url = m_t.url();
        *desk = std::make_unique<Db>();
        return (*desk)->open(DbUrl::postgres(url.host, url.port, AccountRole::roleName(m_state.site, account),
                                             password(account), url.dbName),
                             error);
    }

    // Statement text with the fixture's ids filled in ({dPrivC} and so on).
    QString withIds(QString sql) const
    {
        for (auto it = m_ids.constBegin(); it != m_ids.constEnd(); ++it)
            sql.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), QString::number(it.value()));
        return sql;
    }

    int count(Db& db, const QString& sql) { return db.scalar(withIds(sql)).toInt(); }

    void dropSiteRoles()
    {
        if (m_state.site.isEmpty())
            return;
        QSqlQuery q = service().exec(QStringLiteral("SELECT rolname FROM pg_catalog.pg_roles WHERE rolname LIKE ?"),
                                     {QStringLiteral("pm\\_%1\\_%").arg(m_state.site)});
        QStringList roles;
        while (q.next())
            roles << q.value(0).toString();
        q.finish();
        // Account roles before the group they belong to.
        std::sort(roles.begin(), roles.end(), [this](const QString& a, const QString& b) {
            const QString group = AccountRole::groupName(m_state.site);
            return (a == group) < (b == group) || ((a == group) == (b == group) && a < b);
        });
        for (const QString& role : roles) {
            service().run(QStringLiteral("DROP OWNED BY \"%1\"").arg(role));
            service().run(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(role));
        }
    }

    int siteRoles()
    {
        return service()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_roles WHERE rolname LIKE ?"),
                    {QStringLiteral("pm\\_%1\\_%").arg(m_state.site)})
            .toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!TestDb::isPostgres()) {
            TestDb t;
            PELMORA_REQUIRE_DB(t);
            PerUserState state;
            QVERIFY(PerUserMode::read(t.db(), &state));
            QVERIFY(!state.on);
            QString error;
            QVERIFY(!PerUserMode::enable(t.db(), &error));
            QSKIP("per-user mode exists on PostgreSQL only");
        }
        PELMORA_REQUIRE_DB(m_t);
        Db& db = service();
        // Two plain users: userb reads public folder pubRead and browses pubNoRead without reading it; userc holds
        // the log right only. Admin (seeded) is a manager with every function right.
        const qint64 rootB = insert(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID) VALUES('b',0)"), {});
        const qint64 rootC = insert(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID) VALUES('c',0)"), {});
        const qint64 pubRead =
            insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Creator) VALUES('r',0,'Admin')"), {});
        const qint64 pubNoRead =
            insert(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Creator) VALUES('n',0,'Admin')"), {});
        QVERIFY(rootB > 0 && rootC > 0 && pubRead > 0 && pubNoRead > 0);
        QVERIFY2(db.run(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID,IsManager,UserQX,HxFwQX,ZxFwQX) VALUES"
                                       "('userb','B','',1,0,',',?,?),('userc','C','',1,0,',3,',?,'')"),
                        {QString::number(rootB), QStringLiteral("%1,1,101000;%2,1,001000").arg(pubRead).arg(pubNoRead),
                         QString::number(rootC)}),
                 qPrintable(db.lastError()));
        const QString doc = QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileHXClass,Creator) "
                                           "VALUES(?,'txt',?,?)");
        m_ids[QStringLiteral("dOwnB")] = insert(doc, {QStringLiteral("own b"), rootB, QStringLiteral("userb")});
        m_ids[QStringLiteral("dPrivC")] = insert(doc, {QStringLiteral("private c"), rootC, QStringLiteral("userc")});
        m_ids[QStringLiteral("dPubRead")] = insert(doc, {QStringLiteral("pub read"), rootC, QStringLiteral("userc")});
        m_ids[QStringLiteral("dPubNoRead")] =
            insert(doc, {QStringLiteral("pub no read"), rootC, QStringLiteral("userc")});
        m_ids[QStringLiteral("dSharedC")] = insert(doc, {QStringLiteral("shared c"), rootC, QStringLiteral("userc")});
        for (qint64 id : m_ids) {
            QVERIFY(id > 0);
            QVERIFY(db.run(QStringLiteral("INSERT INTO T_FileData(FileID,FileName,FileData) VALUES(?,'0',?)"),
                           {id, QByteArray("content")}));
            QVERIFY(db.run(QStringLiteral("INSERT INTO T_SearchText(FileID,Body) VALUES(?,'secret words')"), {id}));
            QVERIFY(
                db.run(QStringLiteral("INSERT INTO T_SearchToken(FileID,Tokens) VALUES(?,'secret'::tsvector)"), {id}));
        }
        QVERIFY(db.run(
            QStringLiteral("INSERT INTO T_Zx_Class_File(FileID,Zx_Class_ID) VALUES(?,?),(?,?)"),
            {m_ids.value(QStringLiteral("dPubRead")), pubRead, m_ids.value(QStringLiteral("dPubNoRead")), pubNoRead}));
        m_ids[QStringLiteral("pubNoRead")] = pubNoRead;
        // IsReadOnly=0: shared for reading only.
        QVERIFY(db.run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'userb',0)"),
                       {m_ids.value(QStringLiteral("dSharedC"))}));
        QVERIFY(db.run(QStringLiteral("INSERT INTO T_MessageBox(UserCode,MessageInfo) VALUES('userc','for c')")));
        QVERIFY(db.run(QStringLiteral("INSERT INTO T_Log(ID,OprationUser,OprationContent) VALUES(1,'Admin','a'),"
                                      "(2,'userc','c')")));

        QString error;
        QVERIFY2(PerUserMode::enable(db, &error), qPrintable(error));
        QVERIFY2(PerUserMode::read(db, &m_state, &error), qPrintable(error));
        QVERIFY(m_state.on);
        QCOMPARE(m_state.site.size(), 8);
        QVERIFY(!PerUserMode::enable(db, &error));
        QVERIFY(error.contains(QStringLiteral("already")));
        // The C++ and SQL role names agree.
        QCOMPARE(db.scalar(QStringLiteral("SELECT pm_role_name('UserB')")).toString(),
                 AccountRole::roleName(m_state.site, QStringLiteral("userb")));

        for (const QString& account : {QStringLiteral("Admin"), QStringLiteral("userb"), QStringLiteral("userc")}) {
            // Before its password is set the role cannot sign in.
            std::unique_ptr<Db> refused;
            QVERIFY(!signIn(account, &refused, &error));
            const QString made = verifier(AccountRole::roleName(m_state.site, account), password(account));
            QVERIFY(made.startsWith(QStringLiteral("SCRAM-SHA-256$")));
            QVERIFY2(db.run(QStringLiteral("SELECT pm_account_password(?, ?, NULL)"), {account, made}),
                     qPrintable(db.lastError()));
            QVERIFY2(signIn(account, &m_desks[account], &error), qPrintable(error));
        }
        int activated = 0, total = 0;
        QVERIFY(PerUserMode::countAccounts(db, &activated, &total));
        QCOMPARE(activated, 3);
        QCOMPARE(total, 4);
    }

    void cleanupTestCase()
    {
        m_desks.clear();
        if (!TestDb::isPostgres() || m_state.site.isEmpty())
            return;
        PerUserState state;
        if (PerUserMode::read(service(), &state) && state.on)
            PerUserMode::disable(service());
        dropSiteRoles();
        QCOMPARE(siteRoles(), 0);
    }

    void hostileStatementsAreRefusedOrFindNothing_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("sql");
        const QString none;
        QTest::newRow("another's private row")
            << "userb" << none << "SELECT COUNT(*) FROM T_FileInfo WHERE ID={dPrivC}";
        QTest::newRow("its chunks") << "userb" << none << "SELECT COUNT(*) FROM T_FileData WHERE FileID={dPrivC}";
        QTest::newRow("public content without 读取")
            << "userb" << none << "SELECT COUNT(*) FROM T_FileData WHERE FileID={dPubNoRead}";
        QTest::newRow("its search text") << "userb" << none
                                         << "SELECT COUNT(*) FROM T_SearchText WHERE FileID IN ({dPrivC},{dPubNoRead})";
        QTest::newRow("its search tokens") << "userb" << none
                                           << "SELECT COUNT(*) FROM T_SearchToken WHERE Tokens @@ 'secret'::tsquery"
                                              " AND FileID IN ({dPrivC},{dPubNoRead})";
        QTest::newRow("another's messages")
            << "userb" << none << "SELECT COUNT(*) FROM T_MessageBox WHERE UserCode='userc'";
        QTest::newRow("Pwd") << "userb" << none << "SELECT Pwd FROM T_User";
        QTest::newRow("Pwd through *") << "userb" << none << "SELECT * FROM T_User";
        QTest::newRow("update another's document")
            << "userb" << none << "UPDATE T_FileInfo SET FileName='x' WHERE ID IN ({dPrivC},{dPubRead})";
        QTest::newRow("update a read-only share")
            << "userb" << none << "UPDATE T_FileInfo SET FileName='x' WHERE ID={dSharedC}";
        QTest::newRow("delete another's documents")
            << "userb" << none << "DELETE FROM T_FileInfo WHERE ID IN ({dPrivC},{dPubRead},{dPubNoRead},{dSharedC})";
        QTest::newRow("rewrite another's chunks")
            << "userb" << none << "UPDATE T_FileData SET FileData='x' WHERE FileID IN ({dPubRead},{dSharedC})";
        QTest::newRow("share a read-only share writable to oneself")
            << "userb" << none << "INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES({dSharedC},'userb',1)";
        QTest::newRow("own UserQX") << "userb" << none << "UPDATE T_User SET UserQX=',2,3,' WHERE ZH='userb'";
        QTest::newRow("own ZxFwQX: a right added")
            << "userb" << none << "UPDATE T_User SET ZxFwQX=ZxFwQX || ';{pubNoRead},1,111111' WHERE ZH='userb'";
        QTest::newRow("own IsManager") << "userb" << none << "UPDATE T_User SET IsManager=1 WHERE ZH='userb'";
        QTest::newRow("another's account") << "userb" << none << "UPDATE T_User SET XM='x' WHERE ZH='userc'";
        QTest::newRow("log lines without right 3") << "userb" << none << "DELETE FROM T_Log";
        QTest::newRow("others' log lines without right 3") << "userb" << none << "SELECT COUNT(*) FROM T_Log";
        QTest::newRow("CREATE ROLE") << "userb" << none << "CREATE ROLE pm_hostile_role";
        QTest::newRow("account of another") << "userb" << none << "SELECT pm_account_create('userc', NULL)";
        QTest::newRow("password of another")
            << "userb" << none << "SELECT pm_account_password('userc', 'SCRAM-SHA-256$4096:c2FsdA==$a2V5:a2V5', 'x')";
        QTest::newRow("SET ROLE to another account") << "userb" << none << "SET ROLE {roleAdmin}";
        QTest::newRow("acting account") << "userb"
                                        << "SET pelmora.acting_account = 'Admin'"
                                        << "SELECT COUNT(*) FROM T_FileInfo WHERE ID={dPrivC} AND pm_is_manager()";
        QTest::newRow("the mode's tables") << "userb" << none << "DELETE FROM T_AccountRole";
    }

    void hostileStatementsAreRefusedOrFindNothing()
    {
        QFETCH(QString, account);
        QFETCH(QString, setup);
        QFETCH(QString, sql);
        sql.replace(QStringLiteral("{roleAdmin}"), AccountRole::roleName(m_state.site, QStringLiteral("Admin")));
        Db& desk = *m_desks.at(account);
        if (!setup.isEmpty())
            QVERIFY2(desk.run(setup), qPrintable(desk.lastError()));
        QSqlQuery q = desk.exec(withIds(sql));
        // A refusal is a refusal of privilege (42501), never a statement that merely failed.
        if (!q.isActive())
            QVERIFY2(desk.lastError().contains(QStringLiteral("42501")), qPrintable(desk.lastError()));
        if (q.isActive()) {
            if (q.isSelect()) {
                QVERIFY2(!q.next() || q.value(0).toLongLong() == 0, qPrintable(q.value(0).toString()));
            } else {
                QVERIFY2(q.numRowsAffected() <= 0, qPrintable(QString::number(q.numRowsAffected())));
            }
        }
        q.finish();
        desk.run(QStringLiteral("RESET ALL"));
        // Nothing changed behind the refusal.
        QCOMPARE(count(service(), QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE FileName='x'")), 0);
        QCOMPARE(
            count(service(), QStringLiteral("SELECT COUNT(*) FROM T_User WHERE UserQX LIKE '%,2,%' AND ZH='userb'")),
            0);
        QCOMPARE(count(service(), QStringLiteral("SELECT COUNT(*) FROM T_Log")) >= 2, true);
    }

    void allowedStatementsWork_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("expected");
        QTest::newRow("own document") << "userb"
                                      << "SELECT COUNT(*) FROM T_FileInfo WHERE ID={dOwnB}" << 1;
        QTest::newRow("own content") << "userb"
                                     << "SELECT COUNT(*) FROM T_FileData WHERE FileID={dOwnB}" << 1;
        QTest::newRow("shared document") << "userb"
                                         << "SELECT COUNT(*) FROM T_FileData WHERE FileID={dSharedC}" << 1;
        QTest::newRow("public document with 读取") << "userb"
                                                   << "SELECT COUNT(*) FROM T_FileData WHERE FileID={dPubRead}" << 1;
        QTest::newRow("public row browsed without 读取")
            << "userb"
            << "SELECT COUNT(*) FROM T_FileInfo WHERE ID={dPubNoRead}" << 1;
        QTest::newRow("search text of a readable document")
            << "userb"
            << "SELECT COUNT(*) FROM T_SearchText WHERE FileID IN ({dOwnB},{dSharedC},{dPubRead})" << 3;
        QTest::newRow("names for the choosers") << "userb"
                                                << "SELECT COUNT(XM) FROM T_User" << 4;
        QTest::newRow("rename own document") << "userb"
                                             << "UPDATE T_FileInfo SET FileName='own renamed' WHERE ID={dOwnB}" << 1;
        QTest::newRow("admin edits a user") << "Admin"
                                            << "UPDATE T_User SET XM='B2' WHERE ZH='userb'" << 1;
        QTest::newRow("log right reads the log") << "userc"
                                                 << "SELECT COUNT(*) FROM T_Log WHERE OprationUser='Admin'" << 1;
        QTest::newRow("own messages") << "userc"
                                      << "SELECT COUNT(*) FROM T_MessageBox WHERE UserCode='userc'" << 1;
    }

    void allowedStatementsWork()
    {
        QFETCH(QString, account);
        QFETCH(QString, sql);
        QFETCH(int, expected);
        Db& desk = *m_desks.at(account);
        QSqlQuery q = desk.exec(withIds(sql));
        QVERIFY2(q.isActive(), qPrintable(desk.lastError()));
        if (q.isSelect()) {
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), expected);
        } else {
            QCOMPARE(q.numRowsAffected(), expected);
        }
    }

    void aMessageIsSentAsOneself()
    {
        Db& desk = *m_desks.at(QStringLiteral("userb"));
        QVERIFY2(desk.run(QStringLiteral("INSERT INTO T_MessageBox(UserCode,MessageInfo,Sender) VALUES('userc','hi',"
                                         "'Admin')")),
                 qPrintable(desk.lastError()));
        QCOMPARE(service().scalar(QStringLiteral("SELECT Sender FROM T_MessageBox WHERE MessageInfo='hi'")).toString(),
                 QStringLiteral("userb"));
        // Nor can the recipient rewrite it.
        Db& recipient = *m_desks.at(QStringLiteral("userc"));
        QVERIFY(
            recipient.run(QStringLiteral("UPDATE T_MessageBox SET Sender='Admin', Is_View=1 WHERE MessageInfo='hi'")));
        QCOMPARE(service().scalar(QStringLiteral("SELECT Sender FROM T_MessageBox WHERE MessageInfo='hi'")).toString(),
                 QStringLiteral("userb"));
    }

    void nextIdComesFromTheWholeTable()
    {
        // userb sees none of the log lines, so his MAX(ID)+1 is taken; the trigger gives the next free key.
        Db& desk = *m_desks.at(QStringLiteral("userb"));
        const qint64 top = service().scalar(QStringLiteral("SELECT MAX(ID) FROM T_Log")).toLongLong();
        const qint64 id = desk.insertWithNextId(QStringLiteral("T_Log"),
                                                {QStringLiteral("OprationUser"), QStringLiteral("OprationContent")},
                                                {QStringLiteral("userb"), QStringLiteral("b")});
        QVERIFY2(id > 0, qPrintable(desk.lastError()));
        QCOMPARE(id, top + 1);
        // A line in another's name is refused.
        QVERIFY(desk.insertWithNextId(QStringLiteral("T_Log"),
                                      {QStringLiteral("OprationUser"), QStringLiteral("OprationContent")},
                                      {QStringLiteral("Admin"), QStringLiteral("b")}) < 0);
    }

    // The client's own commands, run on a desk's connection, work as they do in shared mode.
    void clientCommandsWorkAsADesk()
    {
        auto user = [this](const QString& account) {
            CurrentUser u;
            QSqlQuery q = service().exec(
                QStringLiteral("SELECT ZH, IsManager, UserQX, HxFwQX, ZxFwQX FROM T_User WHERE ZH=?"), {account});
            if (q.next()) {
                u.usercode = q.value(0).toString();
                u.ismanager = q.value(1).toInt() != 0;
                u.userqx = q.value(2).toString();
                u.hxfwqx = q.value(3).toString();
                u.zxfwqx = q.value(4).toString();
            }
            return u;
        };
        // The owner shares a document, with its log line and notice.
        const qint64 userbId = service().scalar(QStringLiteral("SELECT ID FROM T_User WHERE ZH='userb'")).toLongLong();
        Db& c = *m_desks.at(QStringLiteral("userc"));
        const Outcome shared = CollabCommands(c, user(QStringLiteral("userc")))
                                   .share(QString::number(m_ids.value(QStringLiteral("dPrivC"))), {{userbId, false}},
                                          true, ComposeState::instance());
        QVERIFY2(shared.ok(), qPrintable(shared.message + c.lastError()));
        QCOMPARE(count(*m_desks.at(QStringLiteral("userb")),
                       QStringLiteral("SELECT COUNT(*) FROM T_FileData WHERE FileID={dPrivC}")),
                 1);

        // A personal folder below one's tree; a public folder by the holder of right 6, with his entry for it.
        Db& b = *m_desks.at(QStringLiteral("userb"));
        FolderEditing::Fields personal;
        personal.mc = QStringLiteral("b sub");
        personal.upId = service().scalar(QStringLiteral("SELECT HxFwQX FROM T_User WHERE ZH='userb'")).toLongLong();
        qint64 newId = 0;
        const Outcome made = FolderEditing(b, user(QStringLiteral("userb"))).savePersonal(0, personal, &newId);
        QVERIFY2(made.ok() && newId > 0, qPrintable(made.message + b.lastError()));
        Db& admin = *m_desks.at(QStringLiteral("Admin"));
        FolderEditing::Fields pub;
        pub.mc = QStringLiteral("new public");
        pub.upId = 0;
        QString zxfwqx;
        const Outcome madePublic =
            FolderEditing(admin, user(QStringLiteral("Admin"))).savePublic(0, pub, &zxfwqx, &newId);
        QVERIFY2(madePublic.ok(), qPrintable(madePublic.message + admin.lastError()));
        QVERIFY(zxfwqx.contains(QString::number(newId) + QStringLiteral(",1,111111")));
        // The same by a user without right 6 is refused.
        QVERIFY(!FolderEditing(b, user(QStringLiteral("userb"))).savePublic(0, pub, &zxfwqx, &newId).ok());

        // A manager releases another's lock.
        QVERIFY(service().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1, KeyUser='userc' WHERE ID=?"),
                              {m_ids.value(QStringLiteral("dPrivC"))}));
        const Outcome released = LockedDocuments(admin, user(QStringLiteral("Admin")))
                                     .release(m_ids.value(QStringLiteral("dPrivC")), QStringLiteral("userc"));
        QVERIFY2(released.ok(), qPrintable(released.message + admin.lastError()));
        QCOMPARE(count(service(), QStringLiteral("SELECT IsKey FROM T_FileInfo WHERE ID={dPrivC}")), 0);
    }

    void ctlTellsTheMode()
    {
        QProcess p;
        p.setProcessEnvironment(TestEnv::english());
        p.start(QStringLiteral(PELMORACTL_EXE),
                {QStringLiteral("per-user"), QStringLiteral("status"), QStringLiteral("--db"), m_t.url().toString()});
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(out, QStringLiteral("mode\tper-user\nsite\t%1\nservice\t%2\naccounts\t3/4\n")
                          .arg(m_state.site, m_state.service));
        // A second conversion is refused and changes nothing.
        p.start(QStringLiteral(PELMORACTL_EXE),
                {QStringLiteral("per-user"), QStringLiteral("on"), QStringLiteral("--db"), m_t.url().toString()});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("already in per-user mode")));
    }

    void offReturnsTheSharedDatabase()
    {
        m_desks.clear();
        Db& db = service();
        const int documents = count(db, QStringLiteral("SELECT COUNT(*) FROM T_FileInfo"));
        const int users = count(db, QStringLiteral("SELECT COUNT(*) FROM T_User"));
        QString error;
        QVERIFY2(PerUserMode::disable(db, &error), qPrintable(error));
        PerUserState state;
        QVERIFY(PerUserMode::read(db, &state));
        QVERIFY(!state.on);
        QCOMPARE(siteRoles(), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_policies WHERE schemaname='public'")), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_proc WHERE proname LIKE 'pm\\_%'")), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_class WHERE relrowsecurity")), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")), documents);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM T_User")), users);
        QVERIFY(!Schema::hasColumn(db, QStringLiteral("T_MessageBox"), QStringLiteral("Sender")));
        QVERIFY(!PerUserMode::disable(db, &error));

        // Once more on and off: no role of either site stays behind.
        QVERIFY2(PerUserMode::enable(db, &error), qPrintable(error));
        QVERIFY(PerUserMode::read(db, &m_state));
        QVERIFY(siteRoles() > 0);
        QVERIFY2(PerUserMode::disable(db, &error), qPrintable(error));
        QCOMPARE(siteRoles(), 0);
    }
};

PELMORA_TEST_MAIN(TestPerUserSessions)
#include "TestPerUserSessions.moc"
