/*
 * Exercises the scan dialog opened from the import window, with SANE pointed at a scratch config
 * directory so its test backend supplies the pages. Before each scan, configure rewrites dll.conf
 * and test.conf. scanWith then opens the import window and clicks its scan button. Because that
 * click blocks while the modal dialog runs, a polling timer hands the dialog to a script that
 * performs the checks inside it. Afterwards each case checks the import grid and the temporary
 * scan file, and for an import also the stored file row and its restored content. init gives each
 * test a fresh database with one user, one folder and a new prompt recorder; cleanup closes any
 * import window.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentRow.h"
#include "gui/docstore/frmNewNameSM.h"
#include "gui/docstore/frmWddy.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <functional>

// The scan dialog of the import window over SANE's test backend ("test:0", "test:1"), configured in a scratch
// SANE_CONFIG_DIR: dll.conf lists the test backend or nothing, test.conf makes it quick or slow.
class TestScanDialog : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Created in init and dropped in cleanup, so each test sees only its own prompts.
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // Id of the folder init inserts; the window targets it and the import query filters on it.
    qint64 m_folder = 0;
    // Scratch directory exported as SANE_CONFIG_DIR in initTestCase, before any scanner is opened.
    QString m_config;

    Db& db() { return m_t.db(); }
    ScriptedPrompt& prompt() { return *m_prompt; }

    // The test backend, or no backend at all; slow reads a few bytes at a time with a pause after each.
    void configure(bool withDevice, bool slow = false, const QByteArray& mode = "Gray", int depth = 8)
    {
        // Truncation replaces the files of the previous test; an empty dll.conf leaves SANE with
        // no backend, which is the no-scanner case.
        QFile dll(m_config + QStringLiteral("/dll.conf"));
        QVERIFY(dll.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dll.write(withDevice ? "test\n" : "");
        dll.close();
        QFile conf(m_config + QStringLiteral("/test.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Two devices give the names test:0 and test:1, and the scan area of 80 by 100 at
        // resolution 50 fixes the page size checked later.
        conf.write("number_of_devices 2\nmode " + mode + "\ndepth " + QByteArray::number(depth) +
                   "\nresolution 50.0\ntest-picture \"Color pattern\"\ntl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n");
        // Reads capped at 64 bytes, with a delay after each one, keep the scan going long enough
        // to cancel it mid-page.
        if (slow)
            conf.write("read-limit true\nread-limit-size 64\nread-delay true\nread-delay-duration 20000\n");
    }

    // Opens the import window on u1's folder, clicks its scan button and runs script on the scan dialog once it
    // shows; a dialog the script left open is closed, so that the test never hangs on it.
    QPointer<frmWddy> scanWith(const std::function<void(frmNewNameSM*)>& script)
    {
        // QPointer becomes null if the window deletes itself on close, so callers can check that
        // it is still there.
        QPointer<frmWddy> window = new frmWddy;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setTag(QStringLiteral("1"));
        window->addTarget(QStringLiteral("\\\\文件夹"), m_folder);
        window->show();
        auto* scan = window->findChild<QPushButton*>(QStringLiteral("cmdScan"));
        // Without an enabled scan button nothing is clicked and no timer is made, so the test
        // fails on its own checks instead of waiting.
        if (!scan || !scan->isEnabled()) {
            qWarning("the scan button is not enabled");
            return window;
        }
        // The scan click runs the modal dialog's event loop and returns only once it closes, so
        // the script has to be started from a timer inside that loop.
        auto* poll = new QTimer(this);
        poll->setInterval(20);
        connect(poll, &QTimer::timeout, this, [poll, script] {
            auto* dialog = qobject_cast<frmNewNameSM*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before the script runs, because the script waits in nested event loops where
            // the timer would otherwise fire again.
            poll->stop();
            poll->deleteLater();
            // The dialog may delete itself during the script; the guard lets the loop below see
            // that.
            QPointer<frmNewNameSM> guard(dialog);
            script(dialog);
            // Rejecting until it hides ends the modal loop, so scan->click() returns and the test
            // can go on.
            while (guard && guard->isVisible()) {
                guard->reject();
                QTest::qWait(50);
            }
        });
        // Started before the click, since the click does not return while the dialog is open.
        poll->start();
        scan->click();
        return window;
    }
    // The tests read column 1 as the file name, column 2 as its path and column 4 as the import
    // status.
    static QTableWidget* grid(frmWddy* w) { return w->findChild<QTableWidget*>(QStringLiteral("VSFlexGrid1")); }
    static void typeName(frmNewNameSM* d, const QString& name)
    {
        d->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(name);
    }
    static void clickScan(frmNewNameSM* d) { d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the database, working dirs and any scanner code, because SANE reads its
        // configuration directory when it starts.
        m_config = TestEnv::root() + QStringLiteral("/sane");
        QVERIFY(QDir().mkpath(m_config));
        qputenv("SANE_CONFIG_DIR", m_config.toLocal8Bit());
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(ProfileDirs::ensureWorkingDirs());
        Session& s = Session::instance();
        s.setDb(&m_t.db());
        s.user.usercode = QStringLiteral("u1");
        // A non-manager u1, matching the user row init inserts.
        s.user.ismanager = false;
    }
    void init()
    {
        QVERIFY(m_t.reset());
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES('u1','用户一',1)")));
        m_folder = db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID) VALUES('文件夹',0)"), {});
        m_prompt = std::make_unique<ScriptedPrompt>();
    }
    void cleanup()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmWddy*>(top))
                top->close();
        }
        // QTest::qWait also runs deferred deletions, so closed windows are gone before the prompt
        // recorder is dropped.
        QTest::qWait(0);
        m_prompt.reset();
    }
    void cleanupTestCase() { Session::instance().setDb(nullptr); }

    // The devices are listed; the page lands in the import grid as a JPEG and imports into the folder.
    void aScannedPageLandsInTheGridAndImports_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("colour");
        QTest::newRow("gray") << QByteArray("Gray") << 8 << false;
        QTest::newRow("colour") << QByteArray("Color") << 8 << true;
        QTest::newRow("colour, 16 bits") << QByteArray("Color") << 16 << true;
        // Bits packed eight to a byte, each row padded to whole bytes.
        QTest::newRow("colour, 1 bit") << QByteArray("Color") << 1 << true;
    }
    void aScannedPageLandsInTheGridAndImports()
    {
        QFETCH(QByteArray, mode);
        QFETCH(int, depth);
        QFETCH(bool, colour);
        configure(true, false, mode, depth);
        QStringList devices;
        QPointer<frmWddy> window = scanWith([&devices](frmNewNameSM* d) {
            auto* combo = d->findChild<QComboBox*>(QStringLiteral("Combo1"));
            // The device list may fill after the dialog shows, so the script waits up to ten
            // seconds for it.
            QTRY_VERIFY_WITH_TIMEOUT(combo->count() > 0, 10000);
            for (int i = 0; i < combo->count(); ++i)
                devices << combo->itemData(i).toString();
            // The scanner's name shows whole, and whole in the tooltip.
            QVERIFY2(combo->width() > combo->fontMetrics().horizontalAdvance(combo->currentText()) + 16,
                     qPrintable(QStringLiteral("%1 for %2").arg(combo->width()).arg(combo->currentText())));
            QCOMPARE(combo->toolTip(), combo->currentText());
            QCOMPARE(d->windowTitle(), QStringLiteral("扫描文件"));
            // The grid later shows the name without the surrounding blanks.
            typeName(d, QStringLiteral(" 扫描页 "));
            clickScan(d);
            // The dialog closes itself once the page is saved; the wait allows up to 20 seconds
            // for the scan.
            QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 20000);
        });
        QVERIFY(window);
        // Compared by item data, the device names SANE reports, not by the shown text.
        QCOMPARE(devices, (QStringList{QStringLiteral("test:0"), QStringLiteral("test:1")}));
        QVERIFY2(prompt().shown.isEmpty(), qPrintable(prompt().texts().join('|')));
        QCOMPARE(grid(window)->rowCount(), 1);
        QCOMPARE(grid(window)->item(0, 1)->text(), QStringLiteral("扫描页.jpg"));
        const QString path = grid(window)->item(0, 2)->text();
        QCOMPARE(path, ProfileDirs::tempScann() + QStringLiteral("/扫描页.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray jpeg = file.readAll();
        // The file must start with the JPEG marker bytes before it is decoded.
        QVERIFY(jpeg.startsWith("\xFF\xD8\xFF"));
        // 80 mm is about 3.15 in, which at 50 dpi gives about 157 px; 100 mm gives about 197 px,
        // which the tolerance of 2 covers.
        const QImage image = QImage::fromData(jpeg, "JPG");
        QVERIFY(!image.isNull());
        // 80 x 100 mm at 50 dpi.
        QVERIFY2(qAbs(image.width() - 157) <= 2 && qAbs(image.height() - 196) <= 2,
                 qPrintable(QStringLiteral("%1x%2").arg(image.width()).arg(image.height())));
        // Grayscale exactly when the backend ran in Gray mode, for each colour depth.
        QCOMPARE(image.isGrayscale(), !colour);

        window->findChild<QPushButton*>(QStringLiteral("cmdImport"))->click();
        // Waits until the status column reads the success text; if the window has no grid, the
        // wait ends at once.
        QTRY_COMPARE(grid(window) ? grid(window)->item(0, 4)->text() : QStringLiteral("成功"), QStringLiteral("成功"));
        // The stored row carries the name without blanks or extension, and its size must equal the
        // JPEG written to the temp file.
        QSqlQuery q = db().exec(
            QStringLiteral(
                "SELECT ID, FileSize FROM T_FileInfo WHERE FileName=? AND FileExtName='jpg' AND FileHXClass=?"),
            {QStringLiteral("扫描页"), m_folder});
        QVERIFY(q.next());
        const qint64 id = q.value(0).toLongLong();
        QCOMPARE(q.value(1).toLongLong(), qint64(jpeg.size()));
        const QString back = TestEnv::root() + QStringLiteral("/back.jpg");
        QString error;
        // Restoring the stored content to a file must give back the same bytes that were scanned.
        QVERIFY2(
            ContentStore(db()).restoreToFile(id, QStringLiteral("扫描页"), QStringLiteral("jpg"), back, {}, &error),
            qPrintable(error));
        QFile restored(back);
        QVERIFY(restored.open(QIODevice::ReadOnly));
        QCOMPARE(restored.readAll(), jpeg);
    }

    // An empty name and one too long for the store are refused; without a scanner the dialog says so and stays, ready
    // for another try.
    void refusalsKeepTheDialogOpen()
    {
        // No backend at all, so the last attempt finds no scanner.
        configure(false);
        QPointer<frmWddy> window = scanWith([this](frmNewNameSM* d) {
            clickScan(d);
            QCOMPARE(prompt().texts(), QStringList{QStringLiteral("文件名不能为空。")});
            // A name whose "name.jpg" the store could not open is refused before the scanner is asked.
            typeName(d, QString(84, QChar(0x9875)));
            // 84 of these characters take 252 bytes in UTF-8, and ".jpg" adds 4, so 256 goes past
            // the 255-byte limit the prompt names.
            clickScan(d);
            QCOMPARE(prompt().lastText(),
                     QStringLiteral("文件名过长：名称与扩展名合计不能超过255个字节（一个汉字占3个字节）。"));
            QCOMPARE(d->windowTitle(), QStringLiteral("扫描文件"));
            // Cleared so that the count below covers only the next prompt.
            prompt().clear();
            typeName(d, QStringLiteral("页"));
            clickScan(d);
            // Finding no scanner can take a while, so up to 20 seconds are allowed for the single
            // prompt.
            QTRY_COMPARE_WITH_TIMEOUT(prompt().texts().size(), 1, 20000);
            QCOMPARE(prompt().lastText(), QStringLiteral("没检测到扫描仪。"));
            QCOMPARE(prompt().lastIcon(), Prompt::Icon::Error);
            QVERIFY(d->isVisible());
            QCOMPARE(d->windowTitle(), QStringLiteral("扫描文件"));
            // After the no-scanner error the OK button is enabled again, ready for another try.
            QVERIFY(d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->isEnabled());
            d->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
            QVERIFY(!d->isVisible());
        });
        QVERIFY(window);
        QCOMPARE(grid(window)->rowCount(), 0);
    }

    // "取消(&C)" while a page is being read stops the scan: the dialog closes and nothing is added.
    void cancelWhileScanning()
    {
        configure(true, true);
        // Removes a file left by an earlier run, so the last check shows this cancel left none.
        QFile::remove(ProfileDirs::tempScann() + QStringLiteral("/慢.jpg"));
        bool wasScanning = false;
        QPointer<frmWddy> window = scanWith([&wasScanning](frmNewNameSM* d) {
            typeName(d, QStringLiteral("慢"));
            clickScan(d);
            // The title changes at once on the click, before any data is read.
            QCOMPARE(d->windowTitle(), QStringLiteral("正在扫描文件，请稍候...."));
            auto* progress = d->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
            // Waits until the scan is under way and some progress has been shown.
            QTRY_VERIFY_WITH_TIMEOUT(d->isScanning() && progress->value() > 0, 20000);
            // Below 100 means the cancel lands mid-page; the test requires this after the script
            // returns.
            wasScanning = progress->value() < 100;
            QElapsedTimer timer;
            timer.start();
            d->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
            QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 5000);
            // Cancel must take effect within three seconds even though reads are slowed.
            QVERIFY(timer.elapsed() < 3000);
        });
        QVERIFY(wasScanning);
        QVERIFY(window);
        QCOMPARE(grid(window)->rowCount(), 0);
        QVERIFY(!QFile::exists(ProfileDirs::tempScann() + QStringLiteral("/慢.jpg")));
        QVERIFY2(prompt().shown.isEmpty(), qPrintable(prompt().texts().join('|')));
    }
};

PELMORA_TEST_MAIN(TestScanDialog)
#include "TestScanDialog.moc"
