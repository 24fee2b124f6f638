/*
 * Tests SignIn's account check, rehashing of plain-text passwords, message reset, sign-in log,
 * document totals and password change against one TestDb shared by the whole class. initTestCase
 * skips every test when no database is available, and init resets the database before each test,
 * so rows added by one test never reach the next. addUser inserts a T_User row with fixed rights
 * ",2," and HxFwQX "7", and logCount counts the T_Log rows whose text matches exactly.
 */
#include "TestDb.h"
#include "TestEnv.h"
#include "app/PasswordHash.h"
#include "app/SignIn.h"
#include "data/TextRoutines.h"

#include <QApplication>
#include <QSqlQuery>
#include <QtTest>

class TestSignIn : public QObject
{
    Q_OBJECT

    TestDb m_t;

    // storedPwd is written verbatim, so a test can store either a hash or plain text. A nonzero
    // isUse locks the account, and dept 99 has no department row.
    void addUser(const QString& code, const QString& storedPwd, int isUse = 0, int isManager = 0, int dept = 1)
    {
        QVERIFY2(
            m_t.db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID,IsUse,IsManager,UserQX,HxFwQX,ZxFwQX) "
                                        "VALUES(?,?,?,?,?,?,',2,','7','')"),
                         {code, QString(QStringLiteral("用户") + code), storedPwd, dept, isUse, isManager}),
            qPrintable(m_t.db().lastError()));
    }
    int logCount(const QString& text)
    {
        return m_t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent=?"), {text}).toInt();
    }

private Q_SLOTS:
    void initTestCase() { PELMORA_REQUIRE_DB(m_t); }
    void init() { QVERIFY(m_t.reset()); }

    // The columns are the account, the password typed, the expected message (empty means success)
    // and the user code expected on success. The account is matched without regard to letter case
    // or surrounding blanks, and the password loses its punctuation and blanks but keeps the
    // letter case. An unknown account, a missing department and both quote strings all get the
    // wrong-password message.
    void accountChecks_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("usercode");
        QTest::newRow("right") << "lin"
                               << "Secret7"
                               << ""
                               << "lin";
        QTest::newRow("other letter case keeps the stored code") << "LIN"
                                                                 << "Secret7"
                                                                 << ""
                                                                 << "lin";
        QTest::newRow("blanks around the account") << "  lin "
                                                   << "Secret7"
                                                   << ""
                                                   << "lin";
        QTest::newRow("punctuation is dropped from the password") << "lin"
                                                                  << "Sec-ret 7!"
                                                                  << ""
                                                                  << "lin";
        QTest::newRow("password letters keep their case") << "lin"
                                                          << "secret7"
                                                          << "密码错误！"
                                                          << "";
        QTest::newRow("wrong password") << "lin"
                                        << "nope1"
                                        << "密码错误！"
                                        << "";
        QTest::newRow("unknown account") << "nobody"
                                         << "Secret7"
                                         << "密码错误！"
                                         << "";
        QTest::newRow("empty account") << "   "
                                       << "Secret7"
                                       << "帐号与密码不能为空！"
                                       << "";
        QTest::newRow("punctuation-only password") << "lin"
                                                   << "!@# ,."
                                                   << "帐号与密码不能为空！"
                                                   << "";
        QTest::newRow("quote trick") << "' or '1'='1"
                                     << "x1"
                                     << "密码错误！"
                                     << "";
        QTest::newRow("quote trick in the password") << "lin"
                                                     << "' or '1'='1"
                                                     << "密码错误！"
                                                     << "";
        QTest::newRow("department missing") << "orphan"
                                            << "Secret7"
                                            << "密码错误！"
                                            << "";
    }
    void accountChecks()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, usercode);
        // Both accounts share one password, so the orphan row differs only in its department, 99,
        // which has no row.
        addUser(QStringLiteral("lin"), PasswordHash::hash(QStringLiteral("Secret7")));
        addUser(QStringLiteral("orphan"), PasswordHash::hash(QStringLiteral("Secret7")), 0, 0, 99);
        CurrentUser user;
        const Outcome o = SignIn::checkAccount(m_t.db(), account, password, &user);
        QCOMPARE(o.message, message);
        QCOMPARE(o.ok(), message.isEmpty());
        if (o.ok()) {
            QCOMPARE(user.usercode, usercode);
            // user.pwd keeps the filtered text, e.g. "Sec-ret 7!" becomes "Secret7".
            QCOMPARE(user.pwd, KeepLettersDigits(password));
            QCOMPARE(user.bmmc, QStringLiteral("总公司"));
            QCOMPARE(user.userqx, QStringLiteral(",2,"));
            QCOMPARE(user.hxfwqx, QStringLiteral("7"));
        }
    }

    // Only a stored 0 means not a manager; 1, 2 and -1 all set ismanager.
    void managerFlagIsAnythingButZero_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("manager");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("2") << 2 << true;
        QTest::newRow("-1") << -1 << true;
    }
    void managerFlagIsAnythingButZero()
    {
        QFETCH(int, stored);
        QFETCH(bool, manager);
        addUser(QStringLiteral("m"), PasswordHash::hash(QStringLiteral("pw1")), 0, stored);
        CurrentUser user;
        QVERIFY(SignIn::checkAccount(m_t.db(), QStringLiteral("m"), QStringLiteral("pw1"), &user).ok());
        QCOMPARE(user.ismanager, manager);
    }

    void lockedAccountIsRefusedAndLogged()
    {
        addUser(QStringLiteral("gone"), PasswordHash::hash(QStringLiteral("pw1")), 1);
        CurrentUser user;
        // "GONE" is matched without regard to case, yet the log text uses the stored code "gone",
        // and exactly one log row is written.
        const Outcome o = SignIn::checkAccount(m_t.db(), QStringLiteral("GONE"), QStringLiteral("pw1"), &user);
        QVERIFY(!o.ok());
        QCOMPARE(o.message, QStringLiteral("对不起，此帐户已被锁定！请与系统管理员联系。"));
        QCOMPARE(logCount(QStringLiteral("[gone]登录，帐户已锁定，不允许登录。")), 1);
    }

    // An unknown account is checked against a dummy hash: it must be made with the limits of the stored ones, or
    // the time of the answer would tell which accounts exist.
    void dummyHashCostsWhatAStoredOneCosts()
    {
        // Takes fields 1 to 3 of a '$'-separated hash: "$a$b$c$rest" gives "a$b$c", the part that
        // holds the hash's limits.
        const auto limits = [](const QString& hash) { return hash.section(QLatin1Char('$'), 1, 3); };
        const QString stored = PasswordHash::hash(QStringLiteral("Secret7"));
        QCOMPARE(limits(PasswordHash::dummyHash()), limits(stored));
        QVERIFY(PasswordHash::isHash(PasswordHash::dummyHash()));
        // A default AccountRow holds no stored hash, so neither an empty password nor the right
        // one may match it.
        SignIn::AccountRow missing;
        QVERIFY(!SignIn::passwordMatches(missing, QString()));
        QVERIFY(!SignIn::passwordMatches(missing, QStringLiteral("Secret7")));
    }

    void plainTextPasswordSignsInOnceAndIsRehashed()
    {
        addUser(QStringLiteral("old"), QStringLiteral("plain1"));
        CurrentUser user;
        // The first sign-in accepts the plain text and replaces Pwd with a hash; the second must
        // then pass against that hash.
        QVERIFY(SignIn::checkAccount(m_t.db(), QStringLiteral("old"), QStringLiteral("plain1"), &user).ok());
        const QString stored = m_t.db().scalar(QStringLiteral("SELECT Pwd FROM T_User WHERE ZH='old'")).toString();
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(SignIn::checkAccount(m_t.db(), QStringLiteral("old"), QStringLiteral("plain1"), &user).ok());
        // A hash typed as the password is no way in.
        addUser(QStringLiteral("old2"), QStringLiteral("plain2"));
        QVERIFY(!SignIn::checkAccount(m_t.db(), QStringLiteral("old"), stored, &user).ok());
    }

    void signInResetsUnviewedMessagesAndLogs()
    {
        // Two Admin messages with Is_Show=1, one unviewed and one viewed.
        for (int viewed : {0, 1})
            QVERIFY(m_t.db().run(
                QStringLiteral("INSERT INTO T_MessageBox(UserCode,Is_View,Is_Show,MessageType) VALUES('Admin',?,1,1)"),
                {viewed}));
        // Handed to a desk still signed in, waiting there for its popup.
        QVERIFY(m_t.db().run(
            QStringLiteral("INSERT INTO T_MessageBox(UserCode,Is_View,Is_Show,MessageType) VALUES('Admin',0,2,1)")));
        QVERIFY(SignIn::resetUnviewedMessages(m_t.db(), QStringLiteral("Admin")));
        // Exactly one of the two Is_Show=1 rows changes, and the Is_Show=2 row keeps its value.
        QCOMPARE(m_t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_MessageBox WHERE Is_Show=1")).toInt(), 1);
        QCOMPARE(m_t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_MessageBox WHERE Is_Show=2")).toInt(), 1);
        QVERIFY(SignIn::logSignIn(m_t.db(), QStringLiteral("Admin")));
        QCOMPARE(logCount(QStringLiteral("[Admin]登录系统")), 1);
    }

    void totalsCountEveryRow()
    {
        const auto add = [this](const QString& creator, qint64 size, int upId, int isDel) {
            QVERIFY(
                m_t.db().run(QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,Creator,UpID,IsDel) "
                                            "VALUES('a','doc',?,?,?,?)"),
                             {size, creator, upId, isDel}));
        };
        // Admin's rows include a deleted one (IsDel 1) and a nested one (UpID 1), and both still
        // count: 2 files and 1024+512=1536 bytes, shown as 1.5KB.
        add(QStringLiteral("Admin"), 1024, 0, 0);
        add(QStringLiteral("Admin"), 512, 1, 1);
        // 3 × 1073741824 bytes plus Admin's 1536 bytes still shows as 3GB across the 3 rows.
        add(QStringLiteral("other"), qint64(3) * 1073741824, 0, 0);
        // The creator is passed as "admin" against the stored "Admin", so matching ignores letter
        // case.
        const SignIn::Totals t = SignIn::documentTotals(m_t.db(), QStringLiteral("admin"));
        QCOMPARE(SignIn::totalsText(t), QStringLiteral("  我的文档总计:2份/1.5KB   所有文档总计:3份/3GB"));
        QVERIFY(m_t.db().run(QStringLiteral("DELETE FROM T_FileInfo")));
        // With no rows both totals read 0 files and 0B.
        QCOMPARE(SignIn::totalsText(SignIn::documentTotals(m_t.db(), QStringLiteral("Admin"))),
                 QStringLiteral("  我的文档总计:0份/0B   所有文档总计:0份/0B"));
    }

    void changePassword_data()
    {
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        // A blank-only new password counts as empty, and in the success row the repeat "new1 "
        // matches "new1" once its trailing blank is dropped.
        QTest::newRow("empty") << "pw1"
                               << " "
                               << "x"
                               << "密码不能为空。";
        QTest::newRow("wrong old") << "pw2"
                                   << "new1"
                                   << "new1"
                                   << "原始密码错误，请重新输入。";
        QTest::newRow("mismatch") << "pw1"
                                  << "new1"
                                  << "new2"
                                  << "两次密码输入不匹配。";
        QTest::newRow("done") << "pw1"
                              << "new1"
                              << "new1 "
                              << "密码修改成功。";
    }
    void changePassword()
    {
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        addUser(QStringLiteral("c"), PasswordHash::hash(QStringLiteral("pw1")));
        CurrentUser user;
        QVERIFY(SignIn::checkAccount(m_t.db(), QStringLiteral("c"), QStringLiteral("pw1"), &user).ok());
        const Outcome o = SignIn::changePassword(m_t.db(), &user, oldPw, newPw, repeat);
        QCOMPARE(o.message, message);
        CurrentUser again;
        const bool changed = o.ok();
        // Afterwards exactly one of the two passwords signs in: "new1" when the change succeeded,
        // "pw1" when it did not.
        QCOMPARE(SignIn::checkAccount(m_t.db(), QStringLiteral("c"), QStringLiteral("new1"), &again).ok(), changed);
        QCOMPARE(SignIn::checkAccount(m_t.db(), QStringLiteral("c"), QStringLiteral("pw1"), &again).ok(), !changed);
        // A successful change also updates the in-memory user's pwd.
        if (changed)
            QCOMPARE(user.pwd, QStringLiteral("new1"));
    }
};

PELMORA_TEST_MAIN(TestSignIn)
#include "TestSignIn.moc"
