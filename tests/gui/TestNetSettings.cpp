/*
 * Tests the network settings dialog against a real server child process. The saved address lives
 * in the profile's ini file; ScriptedPrompt records the dialog's message boxes instead of showing
 * them. Test fetches from the typed address and reports the result, while Save writes the trimmed
 * address only after a successful fetch and then closes the dialog. Before each test, init()
 * rewrites the ini file with an address no server answers, so every test can check whether the
 * saved address stayed or changed.
 */
#include "ScriptedPrompt.h"
#include "ServerProcess.h"
#include "TestEnv.h"
#include "app/Cipher.h"
#include "app/IniFile.h"
#include "app/ProfileDirs.h"
#include "gui/app/Prompt.h"
#include "gui/main/frmNetSet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

namespace {
// Reads the key webserver of section web from the profile's ini file.
QString savedAddress()
{
    return GetFromINI(QStringLiteral("web"), QStringLiteral("webserver"), ProfileDirs::iniPath());
}

// Listening on port 0 lets the OS pick a free local port. The probe closes when it is destroyed on
// return, so the address names a port where nothing listens, unless another process takes it in
// between.
QString closedAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
}
} // namespace

class TestNetSettings : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    // No server answers this address; it only serves to tell whether the ini file was rewritten.
    const QString m_saved = QStringLiteral("http://saved.example");

    // Both helpers look widgets up by object name and dereference or return the result without a
    // null check.
    static QPushButton* button(frmNetSet& dlg, const char* name) { return dlg.findChild<QPushButton*>(name); }
    static void type(frmNetSet& dlg, const QString& text) { dlg.findChild<QLineEdit*>("Text1")->setText(text); }

private Q_SLOTS:
    void initTestCase()
    {
        // The server uses a SQLite file under the test root. Port 0 lets it choose its own port,
        // which baseUrl() reports.
        const QString config =
            QStringLiteral("[database]\nkind=sqlite\npath=%1/p.sqlite\n[server]\nport=0\n").arg(TestEnv::root());
        QString error;
        QVERIFY2(m_server.start(config, &error), qPrintable(error));
    }

    void init()
    {
        // Removing the file first leaves it holding only the known address.
        QFile::remove(ProfileDirs::iniPath());
        QVERIFY(WriteToINI(QStringLiteral("web"), QStringLiteral("webserver"), m_saved, ProfileDirs::iniPath()));
    }

    void showsTheSavedAddress()
    {
        frmNetSet dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("网络设置"));
        QVERIFY(dlg.isModal());
        QCOMPARE(dlg.findChild<QLabel*>("Label1")->text(), QStringLiteral("Pelmora访问网址："));
        QCOMPARE(dlg.findChild<QLineEdit*>("Text1")->text(), m_saved);
        QCOMPARE(button(dlg, "Command1")->text(), QStringLiteral("测试(&T)"));
        QCOMPARE(button(dlg, "Command2")->text(), QStringLiteral("保存(&O)"));
        QCOMPARE(button(dlg, "Command3")->text(), QStringLiteral("退出(&C)"));
    }

    void test_data()
    {
        QTest::addColumn<QString>("address"); // "{server}" stands for the running server's address
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        const int info = int(Prompt::Icon::Information);
        const int error = int(Prompt::Icon::Error);
        QTest::newRow("nine fields") << "{server}"
                                     << "连接服务器成功。" << info;
        QTest::newRow("blanks around") << "  {server}  "
                                       << "连接服务器成功。" << info;
        // Evaluated when the data table is built, so the port is free at that time.
        QTest::newRow("unreachable") << closedAddress() << "服务器连接失败,请检查网络设置。" << error;
        // The server answers but with a wrong page, which gives the data error instead of the
        // connection error.
        QTest::newRow("error page") << "{server}/elsewhere"
                                    << "获取服务器数据出错,请检查网络设置。" << error;
        // An address typed without a scheme is an http address.
        QTest::newRow("no scheme") << "{bare}"
                                   << "连接服务器成功。" << info;
        // The message quotes the address with the setup page appended, so the scheme check applies
        // to the composed fetch address.
        QTest::newRow("not http") << "ftp://127.0.0.1"
                                  << "“ftp://127.0.0.1/setup/server.asp”不是以http://或https://开头的网址。" << error;
    }
    void test()
    {
        QFETCH(QString, address);
        QFETCH(QString, message);
        QFETCH(int, icon);
        ScriptedPrompt prompt;
        frmNetSet dlg;
        dlg.show();
        const QString bare = m_server.baseUrl().mid(QStringLiteral("http://").size());
        // QString::replace changes the fetched copy in place before it is typed.
        type(dlg,
             address.replace(QStringLiteral("{server}"), m_server.baseUrl()).replace(QStringLiteral("{bare}"), bare));
        button(dlg, "Command1")->click();
        // Exactly one message is expected, and the dialog stays open whatever the result.
        QCOMPARE(prompt.texts(), QStringList{message});
        QCOMPARE(int(prompt.lastIcon()), icon);
        QCOMPARE(prompt.shown.last().title, QStringLiteral("Pelmora智能办公系统"));
        QVERIFY(dlg.isVisible());
        QCOMPARE(savedAddress(), m_saved); // testing never writes
    }

    void wrongKeyFailsTheNineFieldTest()
    {
        // Set just before the click and cleared right after it, before any check, so a failing
        // comparison cannot leave the wrong key in place for later tests.
        qputenv("PELMORA_CIPHER_KEY", "not the key of this server");
        ScriptedPrompt prompt;
        frmNetSet dlg;
        type(dlg, m_server.baseUrl());
        button(dlg, "Command1")->click();
        qunsetenv("PELMORA_CIPHER_KEY");
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("获取服务器数据出错,请检查网络设置。")});
    }

    // The untrimmed text is fetched; what is written is trimmed.
    void saveWritesTheTrimmedAddressAndCloses()
    {
        ScriptedPrompt prompt;
        frmNetSet dlg;
        dlg.show();
        // Leading spaces and a trailing space and tab surround the real address.
        type(dlg, QStringLiteral("  ") + m_server.baseUrl() + QStringLiteral(" \t"));
        button(dlg, "Command2")->click();
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("保存成功。")});
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Information);
        QCOMPARE(savedAddress(), m_server.baseUrl());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(!dlg.isVisible());
        // Polled, because the server may write its log line after the reply arrives; it proves
        // that Save fetched the page before writing.
        QTRY_VERIFY(m_server.log().contains(QLatin1String("GET /setup/server.asp 200")));
    }

    void saveRefusesWhatDoesNotAnswer_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        QTest::newRow("unreachable") << closedAddress() << "服务器连接失败,请检查网络设置。";
        QTest::newRow("error page") << "{server}/elsewhere"
                                    << "获取服务器数据出错,请检查网络设置。";
        QTest::newRow("blank") << "   "
                               << "服务器地址不能为空。";
    }
    void saveRefusesWhatDoesNotAnswer()
    {
        QFETCH(QString, address);
        QFETCH(QString, message);
        ScriptedPrompt prompt;
        frmNetSet dlg;
        dlg.show();
        type(dlg, address.replace(QStringLiteral("{server}"), m_server.baseUrl()));
        button(dlg, "Command2")->click();
        // Exactly one error box; the ini file keeps the known address and the dialog stays open.
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        QCOMPARE(prompt.lastText(), message);
        QCOMPARE(savedAddress(), m_saved);
        QVERIFY(dlg.isVisible());
    }

    void failedWriteShowsAPlainBox()
    {
        // sys.ini cannot be replaced while a directory stands in its place.
        QFile::remove(ProfileDirs::iniPath());
        // A directory at the ini path makes writing fail. With no file to read, the dialog starts
        // with an empty address.
        QVERIFY(QDir().mkpath(ProfileDirs::iniPath()));
        ScriptedPrompt prompt;
        frmNetSet dlg;
        dlg.show();
        QCOMPARE(dlg.findChild<QLineEdit*>("Text1")->text(), QString());
        type(dlg, m_server.baseUrl());
        button(dlg, "Command2")->click();
        // The directory is removed before the checks, because a failing check would otherwise
        // leave it there for later tests, and QFile::remove cannot delete a directory.
        QVERIFY(QDir().rmdir(ProfileDirs::iniPath()));
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("服务器地址保存出错！")});
        // A failed write uses a plain box: no icon, no title of its own and only an OK button.
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::None);
        QCOMPARE(prompt.shown.last().title, QString());
        QCOMPARE(prompt.shown.last().buttons, Prompt::Buttons::Ok);
        QVERIFY(dlg.isVisible());
    }

    // The real boxes: one without a title of its own carries the system's name like the others, never the
    // program's file name.
    void realBoxesCarryTheSystemsName_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain box") << true;
        QTest::newRow("error box") << false;
    }
    void realBoxesCarryTheSystemsName()
    {
        QFETCH(bool, plain);
        QString title;
        // The timer fires once the modal box's own event loop runs. It records the title of the
        // active modal widget and closes the box, so the Prompt call returns.
        QTimer::singleShot(0, this, [&title] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            title = box->windowTitle();
            box->close();
        });
        if (plain)
            Prompt::plain(nullptr, QStringLiteral("服务器地址保存出错！"));
        else
            Prompt::error(nullptr, QStringLiteral("服务器地址保存出错！"));
        // Even the plain box, whose scripted title was empty, shows the system's name.
        QCOMPARE(title, QStringLiteral("Pelmora智能办公系统"));
    }

    void exitClosesWithoutSaving()
    {
        ScriptedPrompt prompt;
        frmNetSet dlg;
        dlg.show();
        type(dlg, m_server.baseUrl());
        // Exit closes the dialog as rejected, without a prompt and without writing.
        button(dlg, "Command3")->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(savedAddress(), m_saved);
    }
};

PELMORA_TEST_MAIN(TestNetSettings)
#include "TestNetSettings.moc"
