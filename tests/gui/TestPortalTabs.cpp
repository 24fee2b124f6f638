/*
 * Tests the main window's portal tabs and desktop tools with a real database, a server child
 * process serving it, and a signed-in Admin session. initTestCase() builds the shared state once:
 * it adds two documents, starts the server, signs in, and replaces the desktop opener and program
 * starter with lambdas that record into m_opened before the main window loads. QtTest runs the
 * slots in declaration order, and later tests use tabs opened by earlier ones; for example, the
 * bad-link and toolbar tests work in the browser tab opened by the two-id link. The WebEngine
 * tests are compiled only when PELMORA_HAVE_WEBENGINE is defined; the rest cover address parsing,
 * the welcome tab, the notepad, calculator lookup and the about box.
 */
#include "ScriptedPrompt.h"
#include "ServerProcess.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/IniFile.h"
#include "app/Notepad.h"
#include "app/PortalAddress.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "app/SignIn.h"
#include "collab/MessageRow.h"
#include "gui/collab/frmShowMessage.h"
#include "gui/docstore/DocumentHandOver.h"
#include "gui/docstore/frmOpenFile.h"
#include "gui/main/DesktopUtilities.h"
#include "gui/main/frmAbout.h"
#include "gui/main/frmMain.h"
#include "gui/web/frmWelcome.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QtTest>
#include <memory>

#ifdef PELMORA_HAVE_WEBENGINE
#include "gui/web/PortalPage.h"
#include "gui/web/frmBrowser.h"

#include <QWebEngineHistory>
#include <QWebEngineView>
#endif

namespace {

// The open windows shown right now.
QList<frmOpenFile*> openWindows()
{
    // Hidden frmOpenFile widgets are skipped, so a closed window no longer counts.
    QList<frmOpenFile*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* f = qobject_cast<frmOpenFile*>(w); f && f->isVisible())
            found << f;
    }
    return found;
}

void closeOpenWindows()
{
    for (frmOpenFile* f : openWindows())
        f->close();
    // Polled, because closing may finish only after pending events run.
    QTRY_VERIFY(openWindows().isEmpty());
}

#ifdef PELMORA_HAVE_WEBENGINE
// Runs a script in the page and waits for its result.
QVariant runScript(QWebEnginePage* page, const QString& script)
{
    // runJavaScript answers through a callback, so the loop keeps processing events in 20 ms steps
    // until the result arrives or 15 seconds pass. On timeout the QVariant is left invalid.
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    QDeadlineTimer deadline(15000);
    while (!done && !deadline.hasExpired())
        QTest::qWait(20);
    return result;
}

QString pageText(QWebEnginePage* page)
{
    return runScript(page, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
}
#endif

} // namespace

class TestPortalTabs : public QObject
{
    Q_OBJECT

    TestDb m_t;
    ServerProcess m_server;
    std::unique_ptr<frmMain> m_main;
    ScriptedPrompt m_prompt;
    QStringList m_opened; // what the desktop was asked to open or start
    // Ids of the documents added in initTestCase(); the link test expects them in its tag as
    // m_doc2 then m_doc1.
    qint64 m_doc1 = 0;
    qint64 m_doc2 = 0;

    // Inserts a 100-byte docx document created by Admin at the given ISO update time and returns
    // its new id.
    qint64 addDocument(const QString& name, const QString& updateTime)
    {
        return m_t.db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,IsCSBB,"
                           "FileVers,UpdateTime) VALUES(?,'docx',100,1,'Admin',0,1,1,?)"),
            {name, QDateTime::fromString(updateTime, Qt::ISODate)});
    }

    // The welcome tab is expected as the first child window; returns null if there is none or if
    // it is of another type.
    frmWelcome* welcome() const
    {
        const QList<QWidget*> windows = m_main->childWindows();
        return windows.isEmpty() ? nullptr : qobject_cast<frmWelcome*>(windows.first());
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        m_doc1 = addDocument(QStringLiteral("季度计划"), "2024-05-01T09:00:00");
        // The second document gets the later update time, and it comes first in the open window's
        // tag.
        m_doc2 = addDocument(QStringLiteral("会议纪要"), "2024-05-02T09:00:00");
        QVERIFY(m_doc1 > 0 && m_doc2 > 0);

        QString error;
        // The server works on the same test database, so the pages list the documents just
        // inserted.
        QVERIFY2(m_server.startOn(m_t.url(), &error), qPrintable(error));

        Session& s = Session::instance();
        s.setDb(&m_t.db());
        QVERIFY(SignIn::checkAccount(m_t.db(), QStringLiteral("Admin"), TestDb::adminPassword(), &s.user).ok());
        // PortalAddress derives the start and sign-in addresses from this setup-page address.
        s.server.WebServer = m_server.baseUrl() + QStringLiteral("/setup/server.asp");
        // The opener and starter are replaced so that nothing really opens; each records its
        // request and reports success. The starter records the program followed by its arguments,
        // joined by spaces.
        DocumentHandOver::setDesktopOpener([this](const QString& path) {
            m_opened << path;
            return true;
        });
        DesktopUtilities::setStarter([this](const QString& program, const QStringList& arguments) {
            m_opened << QStringList(QStringList{program} + arguments).join(QLatin1Char(' '));
            return true;
        });
        m_main = std::make_unique<frmMain>();
        QVERIFY(m_main->load(false, &error));
        m_main->resize(1200, 800);
        m_main->show();
    }

    void cleanupTestCase()
    {
        // The main window is destroyed first, while the session database and hooks it may use are
        // still set.
        m_main.reset();
        DocumentHandOver::setDesktopOpener(nullptr);
        DesktopUtilities::setStarter(nullptr);
        Session::instance().setDb(nullptr);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("ids");
        QTest::newRow("two ids") << "http://h/file.asp?PelmoraFileID=12,15"
                                 << "12,15";
        QTest::newRow("escaped comma") << "http://h/file.asp?PelmoraFileID=12%2C15"
                                       << "12,15";
        // Every '=' is removed from the value, so "==7" still yields 7.
        QTest::newRow("every = removed") << "http://h/x.asp?PelmoraFileID==7"
                                         << "7";
        // Anything other than a comma-separated list of numbers yields no ids, and the same holds
        // for trailing parameters, an empty list or a missing parameter.
        QTest::newRow("not numeric") << "http://h/file.asp?PelmoraFileID=1;DROP TABLE T_User"
                                     << "";
        QTest::newRow("more after the list") << "http://h/file.asp?PelmoraFileID=3&x=4"
                                             << "";
        QTest::newRow("empty list") << "http://h/file.asp?PelmoraFileID="
                                    << "";
        QTest::newRow("no link") << "http://h/default.asp"
                                 << "";
    }
    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, ids);
        IdList list;
        // documentIds() returns true exactly when ids were found.
        QCOMPARE(PortalAddress::documentIds(address, &list), !ids.isEmpty());
        QCOMPARE(list.text(), ids);
    }

    void signInTravelsInTheBody()
    {
        // The credentials are percent-encoded as UTF-8 in the request body: a space becomes %20,
        // '&' becomes %26 and '=' becomes %3D, so they cannot split the form fields.
        const QByteArray body = PortalAddress::loginBody(QStringLiteral("张 三"), QStringLiteral("a&b=c"));
        QCOMPARE(body, QByteArray("usercode=%E5%BC%A0%20%E4%B8%89&userpwd=a%26b%3Dc&weburl=default.asp"));
        // The setup path is replaced by the sign-in page, and the address carries no query, so the
        // password never appears in it. A scheme-less host gets http.
        const QUrl url = PortalAddress::loginUrl(QStringLiteral("http://portal:8080/setup/server.asp"));
        QCOMPARE(url.toString(), QStringLiteral("http://portal:8080/login_process.asp"));
        QVERIFY(!url.hasQuery());
        QCOMPARE(PortalAddress::loginUrl(QStringLiteral("portal:8080")).toString(),
                 QStringLiteral("http://portal:8080/login_process.asp"));
        // Surrounding blanks are trimmed, and only the scheme, host and port are kept.
        QCOMPARE(PortalAddress::startAddress(QStringLiteral(" http://portal:8080/setup/server.asp ")),
                 QStringLiteral("http://portal:8080"));
    }

#ifdef PELMORA_HAVE_WEBENGINE
    void welcomeTabIsSignedIn()
    {
        frmWelcome* w = welcome();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("我的应用"));
        QVERIFY(w->toolbar()->findChild<QAction*>("yysy"));
        QVERIFY(w->toolbar()->findChild<QAction*>("yhfk"));
        // The first page load gets 30 seconds because the web engine starts up here.
        QTRY_VERIFY_WITH_TIMEOUT(w->view() && w->view()->url().path() == QLatin1String("/default.asp"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(pageText(w->page()).contains(QStringLiteral("会议纪要.docx")), 15000);
        // No second prompt, and the password never was in an address.
        QVERIFY(m_prompt.shown.isEmpty());
        // Every page in the tab's history is checked, not only the current one.
        for (const QWebEngineHistoryItem& item : w->page()->history()->items())
            QVERIFY(!item.url().toString().contains(TestDb::adminPassword()));
    }

    void linkWithTwoIdsOpensTheOpenWindowForSaving()
    {
        frmWelcome* w = welcome();
        const int before = m_main->childWindows().size();
        // The start page's link for both recent documents opens in a new window.
        runScript(w->page(), QStringLiteral("document.querySelector('#recent h2 a').click(); true"));
        QTRY_COMPARE_WITH_TIMEOUT(m_main->childWindows().size(), before + 1, 15000);
        auto* browser = qobject_cast<frmBrowser*>(m_main->childWindows().last());
        QVERIFY(browser);

        QTRY_COMPARE_WITH_TIMEOUT(openWindows().size(), 1, 15000);
        frmOpenFile* open = openWindows().first();
        // The tag lists both ids, m_doc2 first.
        QCOMPARE(open->tag(), QStringLiteral("%1,%2").arg(m_doc2).arg(m_doc1));
        QVERIFY(open->findChild<QRadioButton*>("Option2")->isChecked());
        QVERIFY(!open->findChild<QRadioButton*>("Option1")->isEnabled());
        // The file names with their extensions, one per line, in the same order as the tag.
        QCOMPARE(open->findChild<QPlainTextEdit*>("Text1")->toPlainText(),
                 QStringLiteral("会议纪要.docx\n季度计划.docx"));
        // Closed here so that later tests start with no open window.
        closeOpenWindows();

        // The page itself still loads, and its title becomes the tab's caption.
        QTRY_COMPARE_WITH_TIMEOUT(browser->windowTitle(), QStringLiteral("下载文档 - Pelmora智能办公门户"), 15000);
        // The browser sits in an MDI subwindow whose caption follows the page title.
        auto* sub = qobject_cast<QMdiSubWindow*>(browser->parentWidget());
        QVERIFY(sub);
        QCOMPARE(sub->windowTitle(), browser->windowTitle());
    }

    void badLinksOpenNothing()
    {
        // Reuses the browser tab left open by the previous test.
        auto* browser = qobject_cast<frmBrowser*>(m_main->childWindows().last());
        QVERIFY(browser);
        const int tabs = m_main->childWindows().size();
        for (const QString& path : {QStringLiteral("/file.asp?PelmoraFileID=1;DROP%20TABLE%20T_User"),
                                    QStringLiteral("/file.asp?PelmoraFileID=abc")}) {
            bool loaded = false;
            // Connected before each load and disconnected after it, so the lambda, which holds a
            // reference to this iteration's flag, only sees its own load.
            QMetaObject::Connection c =
                connect(browser->page(), &QWebEnginePage::loadFinished, this, [&] { loaded = true; });
            browser->view()->load(QUrl(m_server.baseUrl() + path));
            QTRY_VERIFY_WITH_TIMEOUT(loaded, 15000);
            disconnect(c);
            // The short wait gives a window that opens late a chance to appear before the check.
            QTest::qWait(100);
            QVERIFY(openWindows().isEmpty());
            QVERIFY(pageText(browser->page()).contains(QStringLiteral("文档编号无效。")));
        }
        QCOMPARE(m_main->childWindows().size(), tabs);
        // Users are still present, so the SQL text in the link was never run.
        QVERIFY(m_t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_User")).toInt() > 0);
    }

    void browserToolbarFollowsHistory()
    {
        auto* browser = qobject_cast<frmBrowser*>(m_main->childWindows().last());
        QToolBar* bar = browser->findChild<QToolBar*>();
        QAction* back = bar->findChild<QAction*>("goback");
        QAction* next = bar->findChild<QAction*>("gonext");
        QVERIFY(bar->findChild<QAction*>("refresh"));
        // Back is available because the tab has already passed through several pages.
        QTRY_VERIFY(back->isEnabled());
        QVERIFY(!next->isEnabled());
        back->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(next->isEnabled(), 15000);
        next->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!next->isEnabled(), 15000);
        // Modal dialogs of pages do nothing.
        QCOMPARE(runScript(browser->page(), QStringLiteral("String(showModalDialog('x'))")).toString(),
                 QStringLiteral("undefined"));

        const int tabs = m_main->childWindows().size();
        // Exit closes the tab, so the count drops by one.
        bar->findChild<QAction*>("exit")->trigger();
        QTRY_COMPARE(m_main->childWindows().size(), tabs - 1);
    }

    void messageLinkOpensInABrowserTab()
    {
        MessageRow message;
        message.info = QStringLiteral("门户通知");
        message.url = m_server.baseUrl() + QStringLiteral("/default.asp");
        frmShowMessage* window = frmShowMessage::showMessage(message, true, m_main.get());
        const int tabs = m_main->childWindows().size();
        // Command1 opens the message's address in a new browser tab.
        window->findChild<QPushButton*>("Command1")->click();
        QTRY_COMPARE(m_main->childWindows().size(), tabs + 1);
        auto* browser = qobject_cast<frmBrowser*>(m_main->childWindows().last());
        QVERIFY(browser);
        QTRY_COMPARE_WITH_TIMEOUT(browser->view()->url().path(), QStringLiteral("/default.asp"), 15000);
        browser->exitWindow();
        QTRY_COMPARE(m_main->childWindows().size(), tabs);
    }
#endif

    void welcomeTabCannotBeClosed()
    {
        auto* sub = qobject_cast<QMdiSubWindow*>(welcome()->parentWidget());
        QVERIFY(sub);
        // The close request is ignored; after a short wait, the welcome tab is still the first
        // child window.
        sub->close();
        QTest::qWait(20);
        QVERIFY(welcome());
        QCOMPARE(m_main->childWindows().first()->windowTitle(), QStringLiteral("我的应用"));
    }

    void notepadIsCreatedOnce()
    {
        const QString path = Notepad::path();
        // Removing the file makes the first trigger create it.
        QFile::remove(path);
        m_opened.clear();
        m_main->findChild<QAction*>("mnuNotepad")->trigger();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The new notepad holds a header in UTF-8 with CRLF line endings.
        QCOMPARE(file.readAll(),
                 QStringLiteral("记事本(临时记录一些重要信息)\r\n==================================\r\n").toUtf8());
        file.close();
        // A line is appended, and the second trigger must open the file without rewriting it; the
        // opener receives the path both times.
        QVERIFY(file.open(QIODevice::Append));
        file.write("我的记录\r\n");
        file.close();
        m_main->findChild<QAction*>("mnuNotepad")->trigger();
        QCOMPARE(m_opened, QStringList({path, path}));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith("我的记录\r\n"));
    }

    void calculatorIsFoundByItsDesktopEntry()
    {
        const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
        const QString empty = TestEnv::root() + QStringLiteral("/no-apps");
        QDir().mkpath(empty);
        // Pointing the system data directories at an empty directory hides installed desktop
        // entries, so only the user's own entries can be found.
        qputenv("XDG_DATA_DIRS", empty.toUtf8());
        m_opened.clear();
        m_prompt.clear();
        m_main->findChild<QAction*>("mnuCalculator")->trigger();
        QCOMPARE(m_prompt.lastText(), QStringLiteral("未找到计算器程序。"));
        QVERIFY(m_opened.isEmpty());

        const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        QDir().mkpath(apps);
        QFile entry(apps + QStringLiteral("/test-calc.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // The entry's Categories include Calculator. Its Exec line has a quoted argument and a %U
        // field code; the expected command keeps "basic one" as one argument without the quotes,
        // drops %U and resolves the program to a full path.
        entry.write("[Desktop Entry]\nType=Application\nName=Test Calculator\nExec=true --mode \"basic one\" %U\n"
                    "Categories=Utility;Calculator;\n");
        entry.close();
        m_prompt.clear();
        m_main->findChild<QAction*>("mnuCalculator")->trigger();
        QVERIFY(m_prompt.shown.isEmpty());
        QCOMPARE(m_opened.size(), 1);
        QVERIFY2(m_opened.first().endsWith(QStringLiteral("/true --mode basic one")), qPrintable(m_opened.first()));
        qputenv("XDG_DATA_DIRS", dataDirs);
        QFile::remove(entry.fileName());
    }

    // A calculator whose entry lists only "Utility" is known by its program; another utility is no calculator.
    void calculatorIsKnownByItsProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("found");
        QTest::newRow("galculator") << "galculator" << true;
        QTest::newRow("another utility") << "archiver" << false;
    }
    void calculatorIsKnownByItsProgram()
    {
        QFETCH(QString, program);
        QFETCH(bool, found);
        const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
        const QByteArray path = qgetenv("PATH");
        const QString empty = TestEnv::root() + QStringLiteral("/no-apps");
        const QString bin = TestEnv::root() + QStringLiteral("/bin");
        QDir().mkpath(empty);
        QDir().mkpath(bin);
        // A do-nothing script under the given name goes into a bin directory placed at the front
        // of PATH, and a desktop entry lists only the Utility category.
        QFile script(bin + QLatin1Char('/') + program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_DATA_DIRS", empty.toUtf8());
        qputenv("PATH", bin.toUtf8() + ':' + path);
        const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        QDir().mkpath(apps);
        QFile entry(apps + QStringLiteral("/utility.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Utility\nExec=" + program.toUtf8() +
                    "\nCategories=GTK;Utility;\n");
        entry.close();
        m_opened.clear();
        m_prompt.clear();
        m_main->findChild<QAction*>("mnuCalculator")->trigger();
        // The environment is restored and the files removed before any comparison, so a failing
        // check leaves nothing changed.
        qputenv("XDG_DATA_DIRS", dataDirs);
        qputenv("PATH", path);
        QFile::remove(entry.fileName());
        QFile::remove(script.fileName());
        // The starter is called with the script's full path only when the name counts as a
        // calculator; otherwise the not-found message is shown.
        QCOMPARE(m_opened.size(), found ? 1 : 0);
        if (found)
            QCOMPARE(m_opened.first(), bin + QLatin1Char('/') + program);
        else
            QCOMPARE(m_prompt.lastText(), QStringLiteral("未找到计算器程序。"));
    }

    void aboutBoxShowsTheVersion()
    {
        // The website written here is what the about box's website button passes to the starter.
        QVERIFY(WriteToINI(QStringLiteral("vendor"), QStringLiteral("website"), QStringLiteral("https://vendor.test/"),
                           ProfileDirs::iniPath()));
        frmAbout about;
        // The version label must start with the version prefix, then digits, a dot and digits.
        QVERIFY(QRegularExpression(QStringLiteral("^版本 \\d+\\.\\d+"))
                    .match(about.findChild<QLabel*>("lblVersion")->text())
                    .hasMatch());
        QCOMPARE(about.windowTitle(), QStringLiteral("关于"));
        m_opened.clear();
        about.findChild<QPushButton*>("cmdWebSite")->click();
        QCOMPARE(m_opened, QStringList{QStringLiteral("url https://vendor.test/")});
    }
};

PELMORA_TEST_MAIN(TestPortalTabs)
#include "TestPortalTabs.moc"
