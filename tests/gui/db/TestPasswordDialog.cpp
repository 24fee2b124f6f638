/*
 * Drives the change-password dialog against a test database where the account lin is stored with
 * the hashed password Old1, and the session is marked as signed in as lin. init rebuilds that
 * state before each test and records the stored hash in m_storedHash. Later checks read the hash
 * again to tell whether the dialog saved anything. The cases check three things: Enter in any box
 * neither saves nor moves on; pasted or set text keeps only ASCII letters and digits; and a
 * password entered by paste is saved, put in the session and accepted by sign-in.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/PasswordHash.h"
#include "app/Session.h"
#include "app/SignIn.h"
#include "gui/main/frmPassword.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// "修改密码" for the signed-in user lin, whose password is Old1.
class TestPasswordDialog : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Pwd of lin as init leaves it; comparing a fresh read against it shows whether the dialog
    // wrote a new hash.
    QString m_storedHash;

    Db& db() { return m_t.db(); }
    // Queried anew on every call, so it reflects whatever the dialog has just written.
    QString storedHash() { return db().scalar(QStringLiteral("SELECT Pwd FROM T_User WHERE ZH='lin'")).toString(); }
    static QLineEdit* box(frmPassword& d, const char* name) { return d.findChild<QLineEdit*>(QLatin1String(name)); }
    // Text1 takes the old password, Text2 the new one and Text3 its repeat, in the order of the
    // parameters.
    static void fill(frmPassword& d, const QString& old, const QString& fresh, const QString& repeated)
    {
        box(d, "Text1")->setText(old);
        box(d, "Text2")->setText(fresh);
        box(d, "Text3")->setText(repeated);
    }
    // True only when the check both returns ok and sets accepted; the CurrentUser it fills is
    // thrown away.
    bool signsInWith(const QString& password)
    {
        CurrentUser user;
        bool accepted = false;
        return SignIn::checkAccount(db(), QStringLiteral("lin"), password, &user, &accepted).ok() && accepted;
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        // The dialog reaches the database through the Session singleton, so it must point at the
        // test database.
        Session::instance().setDb(&m_t.db());
    }
    void init()
    {
        QVERIFY(m_t.reset());
        // Stores a hash of Old1 rather than the plain text, so sign-in checks compare through
        // PasswordHash as they would for a real account.
        QVERIFY(
            db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID,IsUse,IsManager) VALUES('lin','林',?,1,0,0)"),
                     {PasswordHash::hash(QStringLiteral("Old1"))}));
        m_storedHash = storedHash();
        Session& s = Session::instance();
        // The session is filled by hand, as if lin had signed in with Old1, without going through
        // the login window.
        s.user.usercode = QStringLiteral("lin");
        s.user.pwd = QStringLiteral("Old1");
    }

    // Enter is refused in each box: it neither saves nor moves on.
    void enterDoesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("old") << "Text1";
        QTest::newRow("new") << "Text2";
        QTest::newRow("repeated") << "Text3";
    }
    void enterDoesNothing()
    {
        QFETCH(QString, name);
        ScriptedPrompt prompt;
        frmPassword d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        fill(d, QStringLiteral("Old1"), QStringLiteral("New2"), QStringLiteral("New2"));
        QLineEdit* edit = d.findChild<QLineEdit*>(name);
        edit->setFocus();
        // Both the main Return key and the keypad Enter are sent, since they arrive as different
        // keys.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(edit, key);
        // On failure the joined prompt texts show what the dialog said.
        QVERIFY2(prompt.shown.isEmpty(), qPrintable(prompt.texts().join('|')));
        QVERIFY(d.isVisible());
        // Focus staying on the same box shows that Enter did not move to the next one.
        QCOMPARE(QApplication::focusWidget(), edit);
        // Unchanged hash and session password together show nothing was saved.
        QCOMPARE(storedHash(), m_storedHash);
        QCOMPARE(Session::instance().user.pwd, QStringLiteral("Old1"));
    }

    // What sign-in would drop never reaches a box, however it comes.
    void pastedTextKeepsLettersAndDigits_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("kept");
        QTest::newRow("blank and bang") << "new pass!"
                                        << "newpass";
        QTest::newRow("symbols") << "Adm!n#2024"
                                 << "Admn2024";
        // Full-width letters are dropped like symbols, so only the ASCII digit is left.
        QTest::newRow("wide letters") << "ｐａｓｓ1"
                                      << "1";
        QTest::newRow("clean") << "Abc123"
                               << "Abc123";
    }
    void pastedTextKeepsLettersAndDigits()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, kept);
        frmPassword d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QApplication::clipboard()->setText(clipboard);
        for (const char* name : {"Text1", "Text2", "Text3"}) {
            QLineEdit* edit = box(d, name);
            edit->setFocus();
            // Text goes in once through the paste shortcut and once through setText, so both ways
            // in are filtered.
            QTest::keySequence(edit, QKeySequence::Paste);
            QCOMPARE(edit->text(), kept);
            edit->setText(clipboard);
            QCOMPARE(edit->text(), kept);
        }
    }

    // The new password arrives only by paste into both new-password boxes. "new pass!" becomes
    // "newpass" in each, so the two match and newpass is what must be saved.
    void pastedPasswordSignsInAsStored()
    {
        ScriptedPrompt prompt;
        frmPassword d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        box(d, "Text1")->setText(QStringLiteral("Old1"));
        QApplication::clipboard()->setText(QStringLiteral("new pass!"));
        for (const char* name : {"Text2", "Text3"}) {
            box(d, name)->setFocus();
            QTest::keySequence(box(d, name), QKeySequence::Paste);
        }
        // After the click the only prompt is the success message, and the dialog hides.
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("密码修改成功。")});
        QCOMPARE(Session::instance().user.pwd, QStringLiteral("newpass"));
        // Checks the database side: the stored hash must now accept newpass.
        QVERIFY(signsInWith(QStringLiteral("newpass")));
        QVERIFY(!d.isVisible());
    }
};

PELMORA_TEST_MAIN(TestPasswordDialog)
#include "TestPasswordDialog.moc"
