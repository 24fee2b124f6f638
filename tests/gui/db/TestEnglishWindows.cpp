/*
 * Checks the signed-in Admin's main, import and user windows with the English catalogue installed,
 * against a test database. initTestCase installs English once and gives the database to the
 * Session singleton. init resets the database, signs Admin in from T_User and creates the personal
 * folder 报表 under Admin's HxFwQX root. cleanupTestCase installs zh_CN again and detaches the
 * database. Each test builds its window with a ScriptedPrompt in scope, which queues the files or
 * answers the window asks for and records what it shows.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "UiTexts.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "app/Translations.h"
#include "gui/admin/frmUser.h"
#include "gui/docstore/frmWddy.h"
#include "gui/main/ClientApp.h"
#include "gui/main/frmMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

// The signed-in Admin's main and import windows with the English catalogue installed: their own texts and the
// messages of the core are English, while what is stored (log lines, folder names) stays as it was written.
class TestEnglishWindows : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Holds the files written for the import window; QTemporaryDir removes it when the test object
    // goes.
    QTemporaryDir m_dir;
    // Id of the 报表 folder made by init for each test; 0 until the first init.
    qint64 m_folder = 0;

    Db& db() { return m_t.db(); }
    // Joins only the Chinese texts with '|' for a failure message, so it is empty when every text
    // is English.
    static QString noChinese(const QStringList& texts) { return UiTexts::chinese(texts).join(QLatin1Char('|')); }
    // Writes size bytes of 'e' and returns the full path, or an empty string if the file cannot be
    // opened.
    QString writeFile(const QString& name, qint64 size)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(QByteArray(size, 'e'));
        return f.fileName();
    }
    // Walks every item of the tree depth-first, column 0 only; the const_cast is there because
    // QTreeWidgetItemIterator takes a non-const tree.
    static QStringList texts(const QTreeWidget* tree)
    {
        QStringList t;
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
            t << (*it)->text(0);
        return t;
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(m_dir.isValid());
        QVERIFY(ProfileDirs::ensureWorkingDirs());
        ClientApp::setUpApplication(qApp);
        // Checked before installing, so a missing catalogue fails here instead of through every
        // text comparison below.
        QVERIFY(Translations::availableLanguages().contains(QStringLiteral("en")));
        Translations::install(qApp, QStringLiteral("en"));
        // The Session singleton outlives each window and points at m_t's database, so
        // cleanupTestCase must detach it again.
        Session::instance().setDb(&m_t.db());
    }
    void init()
    {
        // Database and session are reset before every test, so no user, folder or log line carries
        // over.
        QVERIFY(m_t.reset());
        Session& s = Session::instance();
        s.reset();
        // Columns are read by position in the SELECT's order (0 is ID, 5 is Dept_ID); if there is
        // no Admin row, QVERIFY stops the test.
        QSqlQuery q =
            db().exec(QStringLiteral("SELECT ID,XM,UserQX,HxFwQX,ZxFwQX,Dept_ID FROM T_User WHERE ZH='Admin'"));
        QVERIFY(q.next());
        s.user.id = q.value(0).toInt();
        s.user.usercode = QStringLiteral("Admin");
        s.user.xm = q.value(1).toString();
        s.user.userqx = q.value(2).toString();
        s.user.hxfwqx = q.value(3).toString();
        s.user.zxfwqx = q.value(4).toString();
        s.user.DeptID = q.value(5).toString();
        // Set to true whatever the stored row says.
        s.user.ismanager = true;
        // A Chinese folder name, so the tests can show that stored names are not translated; it
        // hangs under Admin's personal root, the HxFwQX value taken as a number.
        m_folder = db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('报表',?,0)"),
                                          {s.user.hxfwqx.toLongLong()});
        QVERIFY(m_folder > 0);
    }
    void cleanupTestCase()
    {
        Session::instance().setDb(nullptr);
        // Puts the Chinese catalogue back for anything that runs later in this process.
        Translations::install(qApp, QStringLiteral("zh_CN"));
    }

    // Menus, toolbar, navigation tabs and the fixed nodes of the personal tree; the folders stay as named.
    void mainWindowIsEnglish()
    {
        ScriptedPrompt prompt;
        frmMain w;
        QString error;
        QVERIFY2(w.load(false, &error), qPrintable(error));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QStringList menus;
        // Only the menu bar's top-level actions, compared in order and with their mnemonic '&'.
        for (QAction* a : w.menuBar()->actions())
            menus << a->text();
        QCOMPARE(menus, (QStringList{QStringLiteral("&File"), QStringLiteral("&Settings"), QStringLiteral("&Tools"),
                                     QStringLiteral("Help")}));
        QStringList chrome;
        chrome << w.windowTitle();
        for (QWidget* bar : w.findChildren<QMenuBar*>())
            chrome << UiTexts::of(bar);
        for (QWidget* bar : w.findChildren<QToolBar*>())
            chrome << UiTexts::of(bar);
        for (QTabWidget* tabs : w.findChildren<QTabWidget*>()) {
            for (int i = 0; i < tabs->count(); ++i)
                chrome << tabs->tabText(i);
        }
        // Proves the tab texts were collected, so the no-Chinese check below is not passing on an
        // empty list.
        QVERIFY(chrome.contains(QStringLiteral("My Folders")));
        QVERIFY2(UiTexts::chinese(chrome).isEmpty(), qPrintable(noChinese(chrome)));

        QStringList nodes;
        for (const QTreeWidget* tree : w.findChildren<QTreeWidget*>())
            nodes << texts(tree);
        for (const char* node : {"My Folders", "My Shares", "Shared by Me", "Shared with Me", "Recycle Bin"})
            QVERIFY2(nodes.contains(QLatin1String(node)), qPrintable(nodes.join(QLatin1Char('|'))));
        // The folder made in init keeps its stored Chinese name among the English fixed nodes.
        QVERIFY2(nodes.contains(QStringLiteral("报表")), qPrintable(nodes.join(QLatin1Char('|'))));
    }

    // The window's texts, a refusal from the core and the counts are English; the log line stays Chinese.
    void importWindowIsEnglish()
    {
        ScriptedPrompt prompt;
        frmWddy w;
        w.setTag(QStringLiteral("1"));
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Import Documents"));
        const QStringList shown = UiTexts::of(&w);
        QVERIFY2(UiTexts::chinese(shown).isEmpty(), qPrintable(noChinese(shown)));
        auto* label = w.findChild<QLabel*>(QStringLiteral("Label1"));
        // The count starts at zero, in the plural form.
        QCOMPARE(label->text(), QStringLiteral("0 files imported."));

        // Two paths for the next file dialog: the .lnk is refused with a message and the .txt is
        // taken, so the count reads "1 file", in the singular form.
        prompt.files.enqueue({writeFile(QStringLiteral("link.lnk"), 10), writeFile(QStringLiteral("plan.txt"), 10)});
        w.findChild<QPushButton*>(QStringLiteral("cmdAdd"))->click();
        QCOMPARE(prompt.lastText(), QStringLiteral(".lnk files cannot be imported."));
        QCOMPARE(label->text(), QStringLiteral("1 file imported."));

        w.addTarget(QStringLiteral("\\\\报表"), m_folder);
        w.findChild<QPushButton*>(QStringLiteral("cmdImport"))->click();
        QCOMPARE(prompt.lastText(), QStringLiteral("Import finished."));
        QCOMPARE(w.findChild<QTableWidget*>(QStringLiteral("VSFlexGrid1"))->item(0, 4)->text(), QStringLiteral("Done"));
        // The log line is stored in Chinese whatever the catalogue; the LIKE pattern matches any
        // text between the prefix and "plan", and exactly one such row must exist.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent LIKE ?"),
                             {QStringLiteral("[Admin]导入文档:%plan%")})
                     .toInt(),
                 1);
    }

    // The gender box shows the word in English but reads and writes the stored Chinese value.
    void userGenderKeepsTheStoredValue_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // Each row pairs the stored Chinese gender with the English word the combo box must show.
        QTest::newRow("male") << QStringLiteral("男") << QStringLiteral("Male");
        QTest::newRow("female") << QStringLiteral("女") << QStringLiteral("Female");
    }
    void userGenderKeepsTheStoredValue()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // lin gets the gender under test and the folder from init as his personal root.
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID,XB,UserQX,HxFwQX,ZxFwQX) "
                                        "VALUES('lin','林','x',1,?,'',?,'')"),
                         {stored, QString::number(m_folder)}));
        ScriptedPrompt prompt;
        frmUser w;
        w.show();
        auto* tree = w.findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
        // Accounts are listed as name(account), so lin's node reads 林(lin).
        const QList<QTreeWidgetItem*> items =
            tree->findItems(QStringLiteral("林(lin)"), Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY(!items.isEmpty());
        tree->setCurrentItem(items.first());
        // The click handler is called directly after selecting, so the form loads lin without a
        // mouse click.
        w.nodeClicked(items.first());
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("Combo4"))->currentText(), shown);
        w.save();
        // Whatever the save reports is English.
        QVERIFY2(UiTexts::chinese(prompt.texts()).isEmpty(), qPrintable(prompt.texts().join(QLatin1Char('|'))));
        // The English word shown was saved back as the original Chinese value.
        QCOMPARE(db().scalar(QStringLiteral("SELECT XB FROM T_User WHERE ZH='lin'")).toString(), stored);
    }

    // The core's refusals are translated when they are given, not once at start, so they are English here; the
    // window knows an account deleted meanwhile by the outcome, not by its text, and reads its tree again.
    void accountRefusalsAreEnglish()
    {
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID,XB,UserQX,HxFwQX,ZxFwQX) "
                                        "VALUES('lin','林','x',1,'男','',?,'')"),
                         {QString::number(m_folder)}));
        ScriptedPrompt prompt;
        frmUser w;
        w.show();
        auto* tree = w.findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
        const auto find = [tree] {
            return tree->findItems(QStringLiteral("林(lin)"), Qt::MatchExactly | Qt::MatchRecursive);
        };
        QVERIFY(!find().isEmpty());
        tree->setCurrentItem(find().first());
        w.nodeClicked(find().first());
        // The account is deleted behind the open window, so the save meets a record that is gone.
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_User WHERE ZH='lin'")));
        w.save();
        QCOMPARE(prompt.lastText(), QStringLiteral("This account no longer exists!"));
        // The refusal made the window reload its tree, so lin's node has gone.
        QVERIFY(find().isEmpty());

        w.findChild<QToolBar*>(QStringLiteral("Toolbar1"))->findChild<QAction*>(QStringLiteral("adduser"))->trigger();
        w.findChild<QLineEdit*>(QStringLiteral("Text7"))->setText(QStringLiteral("管理员二"));
        // An existing account is typed into the new-user form, so the save is refused as a
        // duplicate.
        w.findChild<QLineEdit*>(QStringLiteral("Text6"))->setText(QStringLiteral("Admin"));
        w.findChild<QLineEdit*>(QStringLiteral("Text4"))->setText(QStringLiteral("admin2"));
        w.findChild<QComboBox*>(QStringLiteral("Combo3"))->setCurrentIndex(1);
        w.save();
        QCOMPARE(prompt.lastText(), QStringLiteral("This account already exists; accounts must be unique!"));
    }
};

PELMORA_TEST_MAIN(TestEnglishWindows)
#include "TestEnglishWindows.moc"
