/*
 * Exercises the office hosts. It covers how ProgIDs map to document kinds and capabilities, and
 * the fallback host, which hands a file to an outside opener and judges changes by the file's
 * bytes. It also drives a real headless LibreOffice through LibreOfficeHost and the shared
 * LibreOfficeBridge. initTestCase sets the bridge settings once and records whether LibreOffice is
 * installed; tests that need it skip through REQUIRE_OFFICE, and Bounds shortens the bridge's time
 * limits for a single test. Documents are created or copied into a scratch folder. Several tests
 * stop or kill the bridge or soffice with signals to check how crashes, hangs, retries and cancels
 * are reported.
 */
#include "KilledChild.h"
#include "OfficeFiles.h"
#include "TestEnv.h"
#include "docstore/FallbackOfficeHost.h"
#include "docstore/LibreOfficeBridge.h"
#include "docstore/LibreOfficeHost.h"
#include "docstore/OfficeHostFactory.h"
#include "docstore/OfficeWaitIndicator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <cstdio>

// LibreOffice runs for real, headless, through the bridge: one soffice serves the whole program.
class TestOfficeHost : public QObject
{
    Q_OBJECT

    bool m_haveOffice = false;
    // Why LibreOffice cannot be used; filled by isInstalled and shown in every skip message.
    QString m_whyNot;
    // Scratch folder under TestEnv::root() that holds every document these tests create or copy.
    QString m_dir;

    QString file(const QString& name) const { return m_dir + QLatin1Char('/') + name; }

    // Empty on any read failure, so a missing file compares equal to an empty one.
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // True only when the file opened and every byte was written. Truncate drops any longer earlier
    // content.
    static bool writeAll(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

    // Creates a new document through LibreOfficeHost::createFile and logs the reason on failure,
    // since the QVERIFY at the call site shows only false.
    bool create(const QString& name, const QString& text)
    {
        QString error;
        const bool ok = LibreOfficeHost::createFile(file(name), text, &error);
        if (!ok)
            qWarning("creating %s: %s", qPrintable(name), qPrintable(error));
        return ok;
    }

    static bool processAlive(qint64 pid)
    {
        // A killed child not yet reaped by its parent is a zombie: gone for this purpose.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        // The command name in parentheses may itself contain a ')', so the last one is used. The
        // state letter sits two bytes later, after a space. A missing /proc entry counts as not
        // alive.
        const int close = text.lastIndexOf(')');
        return close >= 0 && text.mid(close + 2, 1) != "Z";
    }

    // Short bounds for the shared bridge while a test runs.
    struct Bounds
    {
        // Captured as a member initialiser, before the constructor body installs the short limits,
        // so the destructor puts the settings back even when a check fails early.
        LibreOfficeBridge::Settings saved = LibreOfficeBridge::settings();
        Bounds(int timeoutMs, int openTimeoutMs, int maxBusyMs = 0)
        {
            LibreOfficeBridge::Settings quick = saved;
            quick.timeoutMs = timeoutMs;
            quick.openTimeoutMs = openTimeoutMs;
            // maxBusyMs keeps the saved value unless a positive limit is given.
            if (maxBusyMs > 0)
                quick.maxBusyMs = maxBusyMs;
            LibreOfficeBridge::setSettings(quick);
        }
        ~Bounds() { LibreOfficeBridge::setSettings(saved); }
    };

// QSKIP returns from the calling slot, so the rest of a test body after this macro runs only when
// LibreOffice is present.
#define REQUIRE_OFFICE()                                                                                               \
    do {                                                                                                               \
        if (!m_haveOffice)                                                                                             \
            QSKIP(qPrintable(QStringLiteral("needs LibreOffice: ") + m_whyNot));                                       \
    } while (false)

private Q_SLOTS:
    void initTestCase()
    {
        LibreOfficeBridge::Settings settings = LibreOfficeBridge::defaultSettings();
        // Headless, so LibreOffice shows no windows during the run.
        settings.headless = true;
        // Keep soffice between tests; the last test checks that it ends without documents.
        settings.lingerMs = 600000;
        LibreOfficeBridge::setSettings(settings);
        // m_haveOffice gates every test that uses REQUIRE_OFFICE. The scratch folder is made
        // either way, because the fallback tests need it too.
        m_haveOffice = LibreOfficeBridge::isInstalled(settings, &m_whyNot);
        m_dir = TestEnv::root() + QStringLiteral("/docs");
        QVERIFY(QDir().mkpath(m_dir));
    }

    void progIdsChooseTheApplication_data()
    {
        QTest::addColumn<QString>("progId");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("canSave");
        QTest::addColumn<bool>("trackedChanges");
        QTest::addColumn<bool>("external");
        // Only Word documents get tracked changes. Visio drawings cannot be saved, and Project
        // files go to an outside application. An unknown ProgID gets no capability.
        QTest::newRow("word") << "Word.Document" << int(OfficeHost::Kind::Text) << true << true << false;
        QTest::newRow("excel") << "Excel.Sheet" << int(OfficeHost::Kind::Spreadsheet) << true << false << false;
        QTest::newRow("powerpoint") << "PowerPoint.Show" << int(OfficeHost::Kind::Presentation) << true << false
                                    << false;
        QTest::newRow("visio") << "Visio.Drawing" << int(OfficeHost::Kind::Drawing) << false << false << false;
        QTest::newRow("project") << "MSProject.Project" << int(OfficeHost::Kind::Project) << true << false << true;
        QTest::newRow("unknown") << "Paint.Picture" << int(OfficeHost::Kind::Unknown) << false << false << false;
    }
    void progIdsChooseTheApplication()
    {
        QFETCH(QString, progId);
        QFETCH(int, kind);
        QFETCH(bool, canSave);
        QFETCH(bool, trackedChanges);
        QFETCH(bool, external);
        // kindOfProgId and capabilities are checked without opening anything, so this test runs
        // without LibreOffice.
        QCOMPARE(int(OfficeHost::kindOfProgId(progId)), kind);
        LibreOfficeHost host;
        const OfficeCapabilities c = host.capabilities(progId);
        QCOMPARE(c.canSave, canSave);
        QCOMPARE(c.trackedChanges, trackedChanges);
        QCOMPARE(c.externalApplication, external);
    }

    void fileCommandNumbersNameLibreOfficeCommands()
    {
        // Each File command number maps to a list of LibreOffice command names. The test checks
        // one expected name in each list, and that 5 maps to none.
        QVERIFY(LibreOfficeHost::commandsFor(OfficeHost::FileSave).contains(QStringLiteral("Save")));
        QVERIFY(LibreOfficeHost::commandsFor(OfficeHost::FileOpen).contains(QStringLiteral("Open")));
        QVERIFY(LibreOfficeHost::commandsFor(OfficeHost::FileClose).contains(QStringLiteral("CloseDoc")));
        QVERIFY(LibreOfficeHost::commandsFor(OfficeHost::FileSaveAs).contains(QStringLiteral("SaveAs")));
        QVERIFY(
            LibreOfficeHost::commandsFor(OfficeHost::FileProperties).contains(QStringLiteral("SetDocumentProperties")));
        QVERIFY(LibreOfficeHost::commandsFor(5).isEmpty());
    }

    void factoryPicksLibreOfficeWhenInstalled()
    {
        QString reason;
        const OfficeHostFactory::Choice choice = OfficeHostFactory::choose(&reason);
        // choose picks LibreOffice exactly when it is installed, and otherwise gives a reason.
        QCOMPARE(choice == OfficeHostFactory::Choice::LibreOffice, m_haveOffice);
        if (!m_haveOffice)
            QVERIFY(!reason.isEmpty());
        // The environment variable forces the fallback host whatever is installed. It is removed
        // again so that later tests get the normal choice.
        qputenv("PELMORA_OFFICE_HOST", "fallback");
        QObject owner;
        QVERIFY(qobject_cast<FallbackOfficeHost*>(OfficeHostFactory::create(&owner)));
        qunsetenv("PELMORA_OFFICE_HOST");
    }

    void fallbackSeesChangesByContent()
    {
        const QString path = file(QStringLiteral("fallback.docx"));
        QVERIFY(writeAll(path, "first content"));
        QStringList opened;
        // The opener records each path instead of starting an application, and reports success.
        FallbackOfficeHost host([&opened](const QString& p, QString*) {
            opened << p;
            return true;
        });
        QVERIFY(host.capabilities(QStringLiteral("Word.Document")).externalApplication);
        QVERIFY(!host.capabilities(QStringLiteral("Word.Document")).trackedChanges);
        QVERIFY2(host.open(path, QStringLiteral("Word.Document")), qPrintable(host.lastError()));
        QCOMPARE(opened, QStringList{path});
        // Just after opening, the file matches the bytes seen at open, so nothing is modified.
        QVERIFY(!host.isModified());

        // The application saves the file itself.
        QVERIFY(writeAll(path, "second content"));
        // New bytes written by the outside application count as a change. saveInPlace stores
        // nothing itself but takes the current bytes as the new baseline, so isModified turns
        // false and the file keeps what the application wrote.
        QVERIFY(host.isModified());
        QVERIFY(host.saveInPlace());
        QVERIFY(!host.isModified());
        QCOMPARE(readAll(path), QByteArray("second content"));

        // The fallback host cannot show tracked changes and says so in lastError, but it accepts a
        // caption.
        QVERIFY(!host.showTrackedChanges(true));
        QVERIFY(!host.lastError().isEmpty());
        QVERIFY(host.setCaption(QStringLiteral("a.docx")));

        // A file that vanished cannot be vouched for: report it as modified, with the reason.
        QVERIFY(QFile::remove(path));
        QVERIFY(host.isModified());
        QVERIFY(!host.lastError().isEmpty());
    }

    void fallbackReportsAnOpenerFailure()
    {
        const QString path = file(QStringLiteral("fallback2.xlsx"));
        QVERIFY(writeAll(path, "x"));
        FallbackOfficeHost host([](const QString&, QString* error) {
            *error = QStringLiteral("no application");
            return false;
        });
        // The opener's error text becomes lastError unchanged.
        QVERIFY(!host.open(path, QStringLiteral("Excel.Sheet")));
        QCOMPARE(host.lastError(), QStringLiteral("no application"));
        QVERIFY(!host.isOpen());
    }

    // The desktop's default application through the real xdg-open: "no method available" is a failure with its
    // reason; an application that ends at once or keeps running counts as opened.
    void theDesktopOpenerSaysWhenNothingOpened_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<bool>("opened");
        QTest::newRow("no method available") << QString() << false;
        // true exits at once with success. The sleeper script runs for 30 seconds, which the call
        // must not wait for.
        QTest::newRow("application ends at once") << "true" << true;
        QTest::newRow("application keeps running") << "sleeper" << true;
    }
    void theDesktopOpenerSaysWhenNothingOpened()
    {
        QFETCH(QString, browser);
        QFETCH(bool, opened);
        const QString path = file(QStringLiteral("desktop.docx"));
        QVERIFY(writeAll(path, "content"));
        if (browser == QLatin1String("sleeper")) {
            browser = file(QStringLiteral("sleeper.sh"));
            QVERIFY(writeAll(browser, "#!/bin/sh\nexec sleep 30\n"));
            QVERIFY(QFile::setPermissions(browser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        // The variable is saved and put back around the one call, before any comparison, so a
        // failing check does not leave it changed for later tests.
        const QByteArray savedBrowser = qgetenv("BROWSER");
        if (browser.isEmpty())
            qunsetenv("BROWSER");
        else
            qputenv("BROWSER", browser.toLocal8Bit());
        QString error;
        QElapsedTimer clock;
        clock.start();
        const bool ok = FallbackOfficeHost::openWithDesktop(path, &error);
        if (savedBrowser.isEmpty())
            qunsetenv("BROWSER");
        else
            qputenv("BROWSER", savedBrowser);
        QCOMPARE(ok, opened);
        // Both rows that open must return well before the sleeper ends.
        QVERIFY(clock.elapsed() < 10000);
        if (!opened) {
            // The message names the file and keeps xdg-open's own reason.
            QVERIFY2(error.contains(QStringLiteral("系统没有可以打开“desktop.docx”的默认程序")), qPrintable(error));
            QVERIFY2(error.contains(QLatin1String("no method available")), qPrintable(error));
            // A host built without an opener also goes to the desktop opener and reports the same
            // message.
            FallbackOfficeHost host;
            QVERIFY(!host.open(path, QStringLiteral("Word.Document")));
            QCOMPARE(host.lastError(), error);
            QVERIFY(!host.isOpen());
        }
    }

    void documentsOpenInTheirModuleAndSaveInPlace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("progId");
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("hasText");
        QTest::newRow("docx in Writer") << "report.docx"
                                        << "Word.Document"
                                        << "writer" << true;
        QTest::newRow("xlsx in Calc") << "budget.xlsx"
                                      << "Excel.Sheet"
                                      << "calc" << true;
        QTest::newRow("pptx in Impress") << "slides.pptx"
                                         << "PowerPoint.Show"
                                         << "impress" << false;
    }
    void documentsOpenInTheirModuleAndSaveInPlace()
    {
        REQUIRE_OFFICE();
        QFETCH(QString, name);
        QFETCH(QString, progId);
        QFETCH(QString, module);
        QFETCH(bool, hasText);
        QVERIFY(create(name, hasText ? QStringLiteral("first version") : QString()));
        const QString path = file(name);
        {
            // Scoped so that the host is destroyed, and the document released, before the file is
            // read back.
            LibreOfficeHost host;
            QVERIFY2(host.open(path, progId), qPrintable(host.lastError()));
            QCOMPARE(host.module(), module);
            QVERIFY(host.isOpen());
            QVERIFY(!host.isReadOnly());
            QVERIFY2(!host.isModified(), qPrintable(host.lastError()));
            // The presentation has no text to compare, so only an unchanged save is checked for
            // it; the return leaves out the rest of the test.
            if (!hasText) {
                QVERIFY2(host.saveInPlace(), qPrintable(host.lastError()));
                return;
            }
            QString text;
            QVERIFY2(host.documentText(&text), qPrintable(host.lastError()));
            QCOMPARE(text, QStringLiteral("first version"));
            // Mixed Chinese and Latin text checks that the round trip keeps non-ASCII characters.
            QVERIFY2(host.setDocumentText(QStringLiteral("第二版 second version")), qPrintable(host.lastError()));
            QVERIFY(host.isModified());
            QVERIFY2(host.saveInPlace(), qPrintable(host.lastError()));
            QVERIFY2(!host.isModified(), qPrintable(host.lastError()));
        }
        // Stored in its own format (an Office Open XML package), not converted.
        QVERIFY(readAll(path).startsWith("PK"));
        // No LibreOffice lock file is left beside the document once its host is gone.
        QVERIFY(!QFileInfo::exists(m_dir + QStringLiteral("/.~lock.") + name + QLatin1Char('#')));
        LibreOfficeHost again;
        QVERIFY2(again.open(path, progId), qPrintable(again.lastError()));
        QString text;
        QVERIFY2(again.documentText(&text), qPrintable(again.lastError()));
        QCOMPARE(text, QStringLiteral("第二版 second version"));
    }

    void trackedChangesCarryTheUserLabelAndToggle()
    {
        REQUIRE_OFFICE();
        QVERIFY(create(QStringLiteral("tracked.docx"), QStringLiteral("Original text.")));
        LibreOfficeHost host;
        QVERIFY2(host.open(file(QStringLiteral("tracked.docx")), QStringLiteral("Word.Document")),
                 qPrintable(host.lastError()));
        const QString label = QStringLiteral("张三(zhangsan) 办公室");
        // The label is set before recording starts, and every recorded change must carry it as its
        // author.
        QVERIFY2(host.setUserLabel(label), qPrintable(host.lastError()));
        QVERIFY2(host.setRecordChanges(true), qPrintable(host.lastError()));
        QVERIFY2(host.setDocumentText(QStringLiteral(" Added."), true), qPrintable(host.lastError()));
        QStringList authors;
        QVERIFY2(host.changeAuthors(&authors), qPrintable(host.lastError()));
        QVERIFY(!authors.isEmpty());
        for (const QString& author : authors)
            QCOMPARE(author, label);

        bool shown = false;
        // Hiding and showing are read back from LibreOffice through trackedChangesShown.
        QVERIFY2(host.showTrackedChanges(false), qPrintable(host.lastError()));
        QVERIFY(host.trackedChangesShown(&shown));
        QVERIFY(!shown);
        QVERIFY2(host.showTrackedChanges(true), qPrintable(host.lastError()));
        QVERIFY(host.trackedChangesShown(&shown));
        QVERIFY(shown);
        // Asking for the state it is already in changes nothing.
        QVERIFY(host.showTrackedChanges(true));
        QVERIFY(host.trackedChangesShown(&shown));
        QVERIFY(shown);
    }

    void trackedChangesAreRefusedOutsideWriter()
    {
        REQUIRE_OFFICE();
        QVERIFY(create(QStringLiteral("nochanges.xlsx"), QStringLiteral("1")));
        LibreOfficeHost host;
        QVERIFY2(host.open(file(QStringLiteral("nochanges.xlsx")), QStringLiteral("Excel.Sheet")),
                 qPrintable(host.lastError()));
        // A spreadsheet has no tracked changes: the call fails and lastError gives the reason.
        QVERIFY(!host.showTrackedChanges(true));
        QVERIFY(!host.lastError().isEmpty());
    }

    void captionBecomesTheWindowTitle()
    {
        REQUIRE_OFFICE();
        QVERIFY(create(QStringLiteral("caption.docx"), QStringLiteral("x")));
        LibreOfficeHost host;
        QVERIFY(host.open(file(QStringLiteral("caption.docx")), QStringLiteral("Word.Document")));
        // The caption is read back as LibreOffice's window title, non-ASCII characters included.
        QVERIFY2(host.setCaption(QStringLiteral("季度报告.docx")), qPrintable(host.lastError()));
        QString title;
        QVERIFY2(host.windowTitle(&title), qPrintable(host.lastError()));
        QCOMPARE(title, QStringLiteral("季度报告.docx"));
    }

    void switchedOffCommandsCannotBypassTheClient()
    {
        REQUIRE_OFFICE();
        QVERIFY(create(QStringLiteral("locked.docx"), QStringLiteral("stored")));
        QVERIFY(create(QStringLiteral("free.docx"), QStringLiteral("free")));
        const QString lockedPath = file(QStringLiteral("locked.docx"));
        const QString freePath = file(QStringLiteral("free.docx"));
        const QByteArray before = readAll(lockedPath);

        LibreOfficeHost locked;
        QVERIFY(locked.open(lockedPath, QStringLiteral("Word.Document")));
        // Five File commands are switched off for this document; 5 is not a command and is
        // refused.
        for (int command : {OfficeHost::FileNew, OfficeHost::FileOpen, OfficeHost::FileClose, OfficeHost::FileSave,
                            OfficeHost::FileProperties})
            QVERIFY2(locked.disableFileCommand(command), qPrintable(locked.lastError()));
        QVERIFY(!locked.disableFileCommand(5));

        // The text is changed so that any save that bypassed the client would show in the file.
        QVERIFY(locked.setDocumentText(QStringLiteral("edited behind the client's back")));
        bool dispatched = true;
        // Save stays in LibreOffice's menu and keys, but only asks the client, which decides what is stored.
        QSignalSpy asked(&locked, &OfficeHost::saveRequested);
        // dispatched reports whether LibreOffice ran the command. Save runs, but it only emits
        // saveRequested, which may already have arrived or may come later, hence the
        // count-or-wait.
        QVERIFY(locked.dispatchCommand(QStringLiteral(".uno:Save"), &dispatched));
        QVERIFY(dispatched);
        QVERIFY(asked.count() == 1 || asked.wait(10000));
        // SaveAll and CloseDoc are not run at all. The document stays open and modified, and its
        // file keeps the bytes read at the start.
        QVERIFY(locked.dispatchCommand(QStringLiteral(".uno:SaveAll"), &dispatched));
        QVERIFY(!dispatched);
        QVERIFY(locked.dispatchCommand(QStringLiteral(".uno:CloseDoc"), &dispatched));
        QVERIFY(!dispatched);
        QVERIFY(locked.isOpen());
        QVERIFY(locked.isModified());
        QCOMPARE(readAll(lockedPath), before);

        // The commands are off in LibreOffice's profile from its start: a second document lacks them before it asks.
        const qint64 pid = LibreOfficeBridge::instance()->officeProcessId();
        {
            LibreOfficeHost second;
            QVERIFY(second.open(freePath, QStringLiteral("Word.Document")));
            // The second document is served by the same soffice, and none of the listed commands
            // runs in it, SaveAs included.
            QCOMPARE(LibreOfficeBridge::instance()->officeProcessId(), pid);
            for (const char* command :
                 {".uno:SaveAll", ".uno:CloseDoc", ".uno:Open", ".uno:SetDocumentProperties", ".uno:SaveAs"}) {
                QVERIFY(second.dispatchCommand(QLatin1String(command), &dispatched));
                QVERIFY2(!dispatched, command);
            }
            // Nothing is changed while LibreOffice runs: that change can deadlock it.
            QVERIFY2(second.disableFileCommand(OfficeHost::FileSaveAs), qPrintable(second.lastError()));
        }
        // Releasing a modified document writes nothing back either.
        locked.release();
        QCOMPARE(readAll(lockedPath), before);
    }

    void visioOpensReadOnlyInDraw()
    {
        REQUIRE_OFFICE();
        // LibreOffice writes no Visio file; a drawing stands in for one, as the same module opens both.
        QVERIFY(create(QStringLiteral("plan.odg"), QString()));
        LibreOfficeHost host;
        // Visio drawings cannot be saved, so the document opens read-only in Draw and saveInPlace
        // fails.
        QVERIFY(!host.capabilities(QStringLiteral("Visio.Drawing")).canSave);
        QVERIFY2(host.open(file(QStringLiteral("plan.odg")), QStringLiteral("Visio.Drawing")),
                 qPrintable(host.lastError()));
        QCOMPARE(host.module(), QStringLiteral("draw"));
        QVERIFY(host.isReadOnly());
        QVERIFY(!host.saveInPlace());
    }

    // The Office files of tests/data/office, as users keep them: each has its user-visible outcome.
    static QString dataFile(const QString& name)
    {
        return OfficeFiles::path(name);
    }
    static QString passwordOf(const QString& name)
    {
        return OfficeFiles::passwordOf(name);
    }
    // A copy in the scratch directory: the tests change the files they open.
    QString copyOf(const QString& name)
    {
        // QFile::copy does not overwrite, so an earlier copy is removed first. An empty result
        // tells the caller the copy failed.
        const QString target = file(name);
        QFile::remove(target);
        return QFile::copy(dataFile(name), target) ? target : QString();
    }
    static bool isCompoundFile(const QByteArray& bytes)
    {
        // Checks only for a fixed eight-byte prefix; the saved protected documents below must
        // begin with it.
        return bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    }

    // A workbook named .docx opens in Calc, by the type LibreOffice detects, and is stored back as a workbook.
    void aWorkbookNamedDocxOpensAsAWorkbook()
    {
        REQUIRE_OFFICE();
        const QString path = copyOf(QStringLiteral("workbook.docx"));
        QVERIFY(!path.isEmpty());
        {
            LibreOfficeHost host;
            // The ProgID says Word, but the module follows the type LibreOffice detects in the
            // content.
            QVERIFY2(host.open(path, QStringLiteral("Word.Document")), qPrintable(host.lastError()));
            QCOMPARE(host.module(), QStringLiteral("calc"));
            QVERIFY(!host.isReadOnly());
            QVERIFY(host.readOnlyNote().isEmpty());
            QVERIFY2(!host.isModified(), qPrintable(host.lastError()));
            QVERIFY(host.setDocumentText(QStringLiteral("改过的表格")));
            QVERIFY2(host.saveInPlace(), qPrintable(host.lastError()));
        }
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.startsWith("PK"));
        // The saved package holds a workbook part and no word-processing part, so it was stored as
        // a workbook.
        QVERIFY(bytes.contains("xl/workbook.xml"));
        QVERIFY(!bytes.contains("word/document.xml"));
        LibreOfficeHost again;
        QVERIFY2(again.open(path, QStringLiteral("Word.Document")), qPrintable(again.lastError()));
        QString text;
        QVERIFY(again.documentText(&text));
        QCOMPARE(text, QStringLiteral("改过的表格"));
        // Opening a file that does not exist fails, here on a host that already holds a document.
        QVERIFY(!again.open(file(QStringLiteral("missing.docx")), QStringLiteral("Word.Document")));
    }

    // Workbooks go on changing themselves after loading (layout, calculation, charts): untouched, they still
    // report no change a while later, whether writable or read-only; an edit is reported.
    void untouchedWorkbooksReportNoChange_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("workbook named .docx") << "workbook.docx" << false;
        QTest::newRow("Excel 97 with formulas and a chart") << "workbook.xls" << false;
        QTest::newRow("Excel 4.0") << "old.xls" << true;
    }
    void untouchedWorkbooksReportNoChange()
    {
        REQUIRE_OFFICE();
        QFETCH(QString, name);
        QFETCH(bool, readOnly);
        const QString path = copyOf(name);
        QVERIFY(!path.isEmpty());
        LibreOfficeHost host;
        QVERIFY2(host.open(path, QStringLiteral("Excel.Sheet")), qPrintable(host.lastError()));
        QCOMPARE(host.module(), QStringLiteral("calc"));
        QCOMPARE(host.isReadOnly(), readOnly);
        QVERIFY2(!host.isModified(), qPrintable(host.lastError()));
        // The pause gives LibreOffice time to finish the work it does after loading. The second
        // check shows that this work is not taken for an edit.
        QTest::qWait(1500);
        QVERIFY2(!host.isModified(), qPrintable(host.lastError()));
        // Only a writable workbook is edited. old.xls opens read-only, as the read-only-filter
        // test below also expects.
        if (!readOnly) {
            QVERIFY(host.setDocumentText(QStringLiteral("改过")));
            QVERIFY(host.isModified());
        }
        host.release();
    }

    // Office 2007+ encryption (docx, xlsx) and the older RC4 protection (xls): no password and a wrong one are
    // told apart, the right one opens the document, and saving keeps it protected with the same password.
    void protectedDocumentsOpenWithTheirPasswordAndStayProtected_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("progId");
        QTest::addColumn<QString>("module");
        QTest::newRow("docx") << "protected.docx"
                              << "Word.Document"
                              << "writer";
        QTest::newRow("xlsx") << "protected.xlsx"
                              << "Excel.Sheet"
                              << "calc";
        QTest::newRow("xls, RC4") << "protected.xls"
                                  << "Excel.Sheet"
                                  << "calc";
    }
    void protectedDocumentsOpenWithTheirPasswordAndStayProtected()
    {
        REQUIRE_OFFICE();
        QFETCH(QString, name);
        QFETCH(QString, progId);
        QFETCH(QString, module);
        // A fresh copy for each row, because the test saves into it.
        const QString path = copyOf(name);
        const QString password = passwordOf(name);
        QVERIFY(!path.isEmpty() && !password.isEmpty());
        const QByteArray original = readAll(path);
        QElapsedTimer clock;
        clock.start();
        {
            LibreOfficeHost host;
            // Without a password, the open fails with PasswordRequired and a Chinese prompt. After
            // a wrong password, it fails with WrongPassword. The password set on the host is used
            // by every later open.
            QVERIFY(!host.open(path, progId));
            QCOMPARE(host.openFailure(), OfficeHost::OpenFailure::PasswordRequired);
            QCOMPARE(host.lastError(), QStringLiteral("文档受密码保护，需要输入密码才能打开。"));
            host.setPassword(QStringLiteral("not it"));
            QVERIFY(!host.open(path, progId));
            QCOMPARE(host.openFailure(), OfficeHost::OpenFailure::WrongPassword);
            QCOMPARE(host.lastError(), QStringLiteral("密码不正确，无法打开文档。"));
            // Answered at once: no load waited on a password dialog.
            QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
            // The password travels on the bridge's standard input only.
            LibreOfficeBridge* bridge = LibreOfficeBridge::instance();
            // Neither the bridge's nor soffice's command line, read from /proc, contains the
            // password.
            for (qint64 pid : {bridge->processId(), bridge->officeProcessId()})
                QVERIFY(!readAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains(password.toUtf8()));

            host.setPassword(password);
            QVERIFY2(host.open(path, progId), qPrintable(host.lastError()));
            QCOMPARE(host.openFailure(), OfficeHost::OpenFailure::None);
            QCOMPARE(host.module(), module);
            // isProtected reports the encryption, and the document still opens for editing.
            QVERIFY(host.isProtected());
            QVERIFY(!host.isReadOnly());
            QVERIFY2(!host.isModified(), qPrintable(host.lastError()));
            QString text;
            QVERIFY(host.documentText(&text));
            QCOMPARE(text, QStringLiteral("受保护的内容 protected content"));
            QVERIFY(host.setDocumentText(QStringLiteral("改过的机密内容")));
            QVERIFY2(host.saveInPlace(), qPrintable(host.lastError()));
        }
        const QByteArray saved = readAll(path);
        // The save changed the bytes and kept the protected form, for the docx and xlsx rows too.
        // Opening the saved file again needs the same password.
        QVERIFY(saved != original);
        QVERIFY(isCompoundFile(saved));
        LibreOfficeHost again;
        QVERIFY(!again.open(path, progId));
        QCOMPARE(again.openFailure(), OfficeHost::OpenFailure::PasswordRequired);
        again.setPassword(password);
        QVERIFY2(again.open(path, progId), qPrintable(again.lastError()));
        QString text;
        QVERIFY(again.documentText(&text));
        QCOMPARE(text, QStringLiteral("改过的机密内容"));
    }

    // Damaged files are refused with a Chinese message at once, instead of waiting on a repair dialog or being read
    // as text; a presentation under PowerPoint 97's own encryption, which no password opens here, says so instead
    // of being called damaged or asking for a password in vain.
    void damagedFilesAreRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("progId");
        // Using OpenFailure as a column type requires that the type be known to Qt's meta-type
        // system.
        QTest::addColumn<OfficeHost::OpenFailure>("failure");
        QTest::addColumn<QString>("message");
        const QString damaged = QStringLiteral("文档已损坏或格式无法识别，LibreOffice 无法打开。");
        QTest::newRow("truncated docx") << "truncated.docx"
                                        << "Word.Document" << OfficeHost::OpenFailure::Damaged << damaged;
        QTest::newRow("truncated xls") << "truncated.xls"
                                       << "Excel.Sheet" << OfficeHost::OpenFailure::Damaged << damaged;
        // This row is reported as Other, with its own message, rather than as Damaged or as asking
        // for a password.
        QTest::newRow("PowerPoint 97 encryption") << "protected.ppt"
                                                  << "PowerPoint.Show" << OfficeHost::OpenFailure::Other
                                                  << QStringLiteral("文档受密码保护，所用的加密方式此版本无法打开。");
    }
    void damagedFilesAreRefusedAtOnce()
    {
        REQUIRE_OFFICE();
        QFETCH(QString, name);
        QFETCH(QString, progId);
        QFETCH(OfficeHost::OpenFailure, failure);
        QFETCH(QString, message);
        const QString path = copyOf(name);
        QVERIFY(!path.isEmpty());
        const QByteArray original = readAll(path);
        QElapsedTimer clock;
        clock.start();
        LibreOfficeHost host;
        QVERIFY(!host.open(path, progId));
        // The refusal must come within 30 seconds, well before any wait on a dialog would end.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(host.openFailure(), failure);
        QCOMPARE(host.lastError(), message);
        QVERIFY(!host.isOpen());
        // The refused file is left byte for byte as it was.
        QCOMPARE(readAll(path), original);
        // Nothing of it stays open: the next document opens normally.
        QVERIFY(create(QStringLiteral("after-damage.docx"), QStringLiteral("fine")));
        LibreOfficeHost next;
        QVERIFY2(next.open(file(QStringLiteral("after-damage.docx")), QStringLiteral("Word.Document")),
                 qPrintable(next.lastError()));
    }

    // A file read by a filter that cannot write its format back opens read-only, says why, and is never stored
    // (an Excel 4.0 sheet; plain text named .doc, which LibreOffice's text filter reads).
    void filesThatCannotBeStoredBackOpenReadOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("progId");
        QTest::addColumn<QString>("filter");
        QTest::newRow("Excel 4.0") << "old.xls"
                                   << "Excel.Sheet"
                                   << "MS Excel 4.0";
        QTest::newRow("text named .doc") << "notes.doc"
                                         << "Word.Document"
                                         << "Text";
    }
    void filesThatCannotBeStoredBackOpenReadOnly()
    {
        REQUIRE_OFFICE();
        QFETCH(QString, name);
        QFETCH(QString, progId);
        QFETCH(QString, filter);
        const QString path = copyOf(name);
        QVERIFY(!path.isEmpty());
        const QByteArray original = readAll(path);
        LibreOfficeHost host;
        QVERIFY2(host.open(path, progId), qPrintable(host.lastError()));
        // filter() names the LibreOffice import filter that read the file, and the read-only note
        // quotes it.
        QCOMPARE(host.filter(), filter);
        QVERIFY(host.isReadOnly());
        QCOMPARE(host.readOnlyNote(),
                 QStringLiteral("LibreOffice 不能按原格式（%1）保存此文档，文档以只读方式打开，所做的修改不能保存。")
                     .arg(filter));
        QVERIFY(!host.saveInPlace());
        // saveInPlace refuses a read-only document with its own message, and release leaves the
        // file unchanged.
        QCOMPARE(host.lastError(), QStringLiteral("文档以只读方式打开，不能保存。"));
        host.release();
        QCOMPARE(readAll(path), original);
    }

    // Started after sign-in without waiting, LibreOffice stays while the client runs, without documents too.
    void officeStartsInTheBackgroundAndStays()
    {
        REQUIRE_OFFICE();
        LibreOfficeBridge* bridge = LibreOfficeBridge::instance();
        QString error;
        // A linger of -1 keeps soffice running while no document is open.
        QVERIFY2(bridge->setLinger(-1, &error), qPrintable(error));
        QElapsedTimer clock;
        clock.start();
        // startInBackground must return within a second, yet the office process id is already
        // known right after it.
        bridge->startInBackground();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(bridge->officeProcessId() > 0);
        QVERIFY(create(QStringLiteral("warm.docx"), QStringLiteral("warm")));
        const qint64 office = bridge->officeProcessId();
        {
            LibreOfficeHost host;
            QVERIFY2(host.open(file(QStringLiteral("warm.docx")), QStringLiteral("Word.Document")),
                     qPrintable(host.lastError()));
        }
        // After the only document is released and 1.5 seconds pass, the same soffice is still
        // alive.
        QTest::qWait(1500);
        QCOMPARE(bridge->officeProcessId(), office);
        QVERIFY(processAlive(office));
        // Puts back the linger set in initTestCase for the tests that follow.
        QVERIFY2(bridge->setLinger(600000, &error), qPrintable(error));
    }

    void aFileOpensInOneWindowAtATime()
    {
        REQUIRE_OFFICE();
        QVERIFY(create(QStringLiteral("once.docx"), QStringLiteral("x")));
        LibreOfficeHost first;
        QVERIFY(first.open(file(QStringLiteral("once.docx")), QStringLiteral("Word.Document")));
        LibreOfficeHost second;
        // The third argument asks for read-only. Even so, a second window on an open file is
        // refused, and so is reopening it in the first host, until that host releases it.
        QVERIFY(!second.open(file(QStringLiteral("once.docx")), QStringLiteral("Word.Document"), true));
        QVERIFY(!second.lastError().isEmpty());
        QVERIFY(!first.open(file(QStringLiteral("once.docx")), QStringLiteral("Word.Document")));
        first.release();
        QVERIFY2(second.open(file(QStringLiteral("once.docx")), QStringLiteral("Word.Document")),
                 qPrintable(second.lastError()));
    }

    void projectFilesOpenInTheDefaultApplication()
    {
        const QString path = file(QStringLiteral("plan.mpp"));
        QVERIFY(writeAll(path, "project bytes"));
        QStringList opened;
        // No bridge, and an opener that records the path: a Project file goes to the opener and
        // never reaches LibreOffice.
        LibreOfficeHost host(nullptr, [&opened](const QString& p, QString*) {
            opened << p;
            return true;
        });
        QVERIFY2(host.open(path, QStringLiteral("MSProject.Project")), qPrintable(host.lastError()));
        QCOMPARE(opened, QStringList{path});
        // As with the fallback host, change is judged by the file's bytes. An outside write makes
        // the document modified, and saveInPlace takes the new bytes as the baseline.
        QVERIFY(!host.isModified());
        QVERIFY(writeAll(path, "project bytes, edited"));
        QVERIFY(host.isModified());
        QVERIFY(host.saveInPlace());
        QVERIFY(!host.isModified());
        QVERIFY(!host.showTrackedChanges(true));
    }

    void aForeignLockOpensReadOnly()
    {
        REQUIRE_OFFICE();
        QVERIFY(create(QStringLiteral("shared.docx"), QStringLiteral("x")));
        const QString lock = file(QStringLiteral(".~lock.shared.docx#"));
        // A lock file in LibreOffice's format that names another user and host.
        QVERIFY(writeAll(lock, "Someone Else,bob,otherhost,01.01.2026 10:00,file:///home/bob/.config/libreoffice/4;"));
        LibreOfficeHost host;
        QVERIFY2(host.open(file(QStringLiteral("shared.docx")), QStringLiteral("Word.Document")),
                 qPrintable(host.lastError()));
        QVERIFY(host.isReadOnly());
        QCOMPARE(host.readOnlyNote(),
                 QStringLiteral("文档正被其他用户或程序使用，以只读方式打开，所做的修改不能保存。"));
        host.release();
        // The foreign lock survives the release.
        QVERIFY(QFileInfo::exists(lock));
    }

    // A workbook that asks to be opened read-only is not said to be in someone else's hands.
    void aWorkbookThatAsksForReadOnlySaysSo()
    {
        REQUIRE_OFFICE();
        const QString path = file(QStringLiteral("readonly.xlsx"));
        // The workbook's own request to open read-only gives a different note from the one a
        // foreign lock gives.
        QVERIFY(writeAll(path, readAll(dataFile(QStringLiteral("readonly.xlsx")))));
        LibreOfficeHost host;
        QVERIFY2(host.open(path, QStringLiteral("Excel.Sheet")), qPrintable(host.lastError()));
        QVERIFY(host.isReadOnly());
        QCOMPARE(host.readOnlyNote(),
                 QStringLiteral("文档本身设置为以只读方式打开（建议只读或写保护），所做的修改不能保存。"));
    }

    void aCrashIsReportedAndItsStaleLockCleared()
    {
        REQUIRE_OFFICE();
        QVERIFY(create(QStringLiteral("crash.docx"), QStringLiteral("before the crash")));
        const QString path = file(QStringLiteral("crash.docx"));
        LibreOfficeHost host;
        QVERIFY(host.open(path, QStringLiteral("Word.Document")));
        QVERIFY(host.setDocumentText(QStringLiteral("lost in the crash")));
        QSignalSpy closed(&host, &OfficeHost::documentClosed);
        const qint64 pid = LibreOfficeBridge::instance()->officeProcessId();
        QVERIFY(pid > 0);
        // SIGKILL gives LibreOffice no chance to save or clean up.
        QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
        // documentClosed must come within 20 seconds. After that the edit is reported lost,
        // isModified reads false and saving is refused until release.
        QVERIFY(closed.wait(20000));
        QVERIFY(!host.isOpen());
        QVERIFY(host.editsLost());
        QCOMPARE(host.lastError(), QStringLiteral("LibreOffice 已意外结束，文档中未保存的修改已丢失。"));
        QVERIFY(!host.isModified());
        QVERIFY(!host.saveInPlace());
        host.release();

        // The crash left LibreOffice's lock file behind. It is our profile's, even when another user of this client
        // held it, so the file opens for editing again.
        const QString lock = file(QStringLiteral(".~lock.crash.docx#"));
        QByteArray entry = readAll(lock);
        QVERIFY(entry.contains(',') && entry.contains("file://"));
        // The lock's first field, before the first comma, is replaced with another name. The rest,
        // which names our profile, is kept. The file still opens for editing, with the content
        // stored before the crash.
        QVERIFY(writeAll(lock, "Earlier User" + entry.mid(entry.indexOf(','))));
        LibreOfficeHost again;
        QVERIFY2(again.open(path, QStringLiteral("Word.Document")), qPrintable(again.lastError()));
        QVERIFY(!again.isReadOnly());
        QString text;
        QVERIFY(again.documentText(&text));
        QCOMPARE(text, QStringLiteral("before the crash"));
    }

    // LibreOffice or the bridge stops answering (SIGSTOP stands for a deadlock): the request fails after its bound,
    // both processes are ended, the document is reported closed, and the next document opens normally.
    void aHangEndsLibreOfficeAndTheNextDocumentOpens_data()
    {
        QTest::addColumn<bool>("stopBridge");
        QTest::newRow("soffice stopped") << false;
        QTest::newRow("bridge stopped") << true;
    }
    void aHangEndsLibreOfficeAndTheNextDocumentOpens()
    {
        REQUIRE_OFFICE();
        QFETCH(bool, stopBridge);
        QVERIFY(create(QStringLiteral("hung.docx"), QStringLiteral("x")));
        QVERIFY(create(QStringLiteral("after.docx"), QStringLiteral("after the hang")));
        LibreOfficeHost host;
        QVERIFY(host.open(file(QStringLiteral("hung.docx")), QStringLiteral("Word.Document")));
        QSignalSpy closed(&host, &OfficeHost::documentClosed);
        LibreOfficeBridge* bridge = LibreOfficeBridge::instance();
        // For this test, requests time out after 1.5 seconds and opens after 4. The settings come
        // back when quick goes out of scope.
        const Bounds quick(1500, 4000);
        const qint64 office = bridge->officeProcessId();
        const qint64 bridgePid = bridge->processId();
        QVERIFY(office > 0 && bridgePid > 0);
        // SIGSTOP freezes one of the two processes, which then answers nothing.
        QVERIFY(::kill(pid_t(stopBridge ? bridgePid : office), SIGSTOP) == 0);
        QElapsedTimer clock;
        clock.start();
        // setCaption is the request that runs into the stopped process.
        const bool ok = host.setCaption(QStringLiteral("never shown"));
        QVERIFY(!ok);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        // Only the Chinese no-response phrase of the message is checked.
        QVERIFY2(host.lastError().contains(QStringLiteral("没有响应")), qPrintable(host.lastError()));
        QVERIFY(closed.count() == 1 || closed.wait(5000));
        QVERIFY(!host.isOpen());
        // Both processes are gone, even the stopped one.
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(office) && !processAlive(bridgePid), 5000);
        host.release();

        LibreOfficeHost next;
        QVERIFY2(next.open(file(QStringLiteral("after.docx")), QStringLiteral("Word.Document")),
                 qPrintable(next.lastError()));
        QVERIFY(!next.isReadOnly());
        QString text;
        QVERIFY(next.documentText(&text));
        QCOMPARE(text, QStringLiteral("after the hang"));
        // The hung document itself opens again, for editing: no lock of ours is left on it.
        LibreOfficeHost again;
        QVERIFY2(again.open(file(QStringLiteral("hung.docx")), QStringLiteral("Word.Document")),
                 qPrintable(again.lastError()));
        QVERIFY(!again.isReadOnly());
    }

    // soffice stops in the middle of opening: the open is sent once more to a fresh LibreOffice and succeeds.
    void anOpenThatHangsIsRetriedOnAFreshLibreOffice()
    {
        REQUIRE_OFFICE();
        QVERIFY(create(QStringLiteral("retried.docx"), QStringLiteral("retried")));
        LibreOfficeBridge* bridge = LibreOfficeBridge::instance();
        QVERIFY(bridge->officeProcessId() > 0);
        // The pid to stop comes from reportedOfficePid. After the retry, officeProcessId must
        // differ from it.
        const qint64 office = bridge->reportedOfficePid();
        QVERIFY(office > 0);
        const Bounds quick(1500, 4000);
        // With soffice frozen, the first try of the open runs into the 4-second limit. The open is
        // then repeated on a new LibreOffice.
        QVERIFY(::kill(pid_t(office), SIGSTOP) == 0);
        LibreOfficeHost host;
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(host.open(file(QStringLiteral("retried.docx")), QStringLiteral("Word.Document")),
                 qPrintable(host.lastError()));
        QVERIFY(!processAlive(office));
        QVERIFY(bridge->officeProcessId() != office);
        QString text;
        QVERIFY(host.documentText(&text));
        QCOMPARE(text, QStringLiteral("retried"));
    }

    // A file that keeps LibreOffice working past the longest bound: LibreOffice is ended once, the open is not
    // tried again, and the message names the time actually waited.
    void aLoadThatOverrunsItsBoundIsNotTriedAgain()
    {
        REQUIRE_OFFICE();
        const QString path = file(QStringLiteral("overrun.docx"));
        QVERIFY(writeAll(path, readAll(dataFile(QStringLiteral("slow.docx")))));
        LibreOfficeBridge* bridge = LibreOfficeBridge::instance();
        QVERIFY(bridge->officeProcessId() > 0);
        const qint64 office = bridge->reportedOfficePid();
        // openTimeoutMs is 600 and maxBusyMs is 1500. The slow document keeps LibreOffice working
        // past the longest limit, so the open fails.
        const Bounds quick(1500, 600, 1500);
        LibreOfficeHost host;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!host.open(path, QStringLiteral("Word.Document")));
        const qint64 waited = clock.elapsed();
        // Ended, and not started again for a second try.
        QVERIFY(!bridge->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(office), 5000);
        const QRegularExpressionMatch said =
            QRegularExpression(QStringLiteral("^LibreOffice 处理“open”用了 (\\d+) 秒仍未完成，已将其结束并重新启动。$"))
                .match(host.lastError());
        QVERIFY2(said.hasMatch(), qPrintable(host.lastError()));
        // The stated seconds must be within one second of the measured wait. For 1600 ms, both "1"
        // and "2" pass, since they are 600 and 400 ms away.
        QVERIFY2(qAbs(said.captured(1).toInt() * 1000 - waited) <= 1000,
                 qPrintable(QStringLiteral("%1 ms, said %2 s").arg(waited).arg(said.captured(1))));
        QVERIFY2(waited < 5000, qPrintable(QString::number(waited)));
    }

    // The user gives up waiting on an open: the call returns at once, and the document LibreOffice opens later
    // is closed by the bridge, so that the next open of the same file is not refused as already open.
    void aCancelledOpenLeavesNoDocumentBehind()
    {
        REQUIRE_OFFICE();
        QVERIFY(create(QStringLiteral("cancelled.docx"), QStringLiteral("x")));
        LibreOfficeBridge* bridge = LibreOfficeBridge::instance();
        QVERIFY(bridge->officeProcessId() > 0);
        const qint64 office = bridge->reportedOfficePid();
        // cancelled() returns true every time, so the bridge gives up the wait as soon as it asks.
        // begin records each text and checks that the wait was offered as cancellable.
        struct CancellingIndicator : OfficeWaitIndicator
        {
            QStringList texts;
            void begin(const QString& text, bool cancellable) override
            {
                texts << text;
                QVERIFY(cancellable);
            }
            bool cancelled() const override { return true; }
            void end() override {}
        } indicator;
        LibreOfficeBridge::setWaitIndicator(&indicator);
        // soffice is frozen so that the open cannot finish before the cancel. SIGCONT lets it
        // finish later, after the call has returned.
        QVERIFY(::kill(pid_t(office), SIGSTOP) == 0);
        LibreOfficeHost host;
        QElapsedTimer clock;
        clock.start();
        const bool opened = host.open(file(QStringLiteral("cancelled.docx")), QStringLiteral("Word.Document"));
        ::kill(pid_t(office), SIGCONT);
        // Cleared before any check can return, because the indicator lives in this stack frame.
        LibreOfficeBridge::setWaitIndicator(nullptr);
        QVERIFY(!opened);
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(host.lastError(), QStringLiteral("已取消。"));
        // Exactly one wait was shown, with the Chinese waiting text.
        QCOMPARE(indicator.texts, QStringList{QStringLiteral("正在用 LibreOffice 打开文档，请稍候...")});
        QVERIFY(!host.isOpen());
        // The same LibreOffice goes on, and the file opens (the cancelled document was closed first).
        QVERIFY2(host.open(file(QStringLiteral("cancelled.docx")), QStringLiteral("Word.Document")),
                 qPrintable(host.lastError()));
        // The reopen succeeds on the same soffice, so the cancel did not restart LibreOffice.
        QCOMPARE(bridge->officeProcessId(), office);
    }

    // A killed client takes its bridge and soffice with it; the next client on the same profile starts normally
    // although the killed soffice left its profile lock behind.
    void aKilledClientTakesLibreOfficeWithIt()
    {
        REQUIRE_OFFICE();
        const QString profile = TestEnv::root() + QStringLiteral("/killed-client-profile");
        QVERIFY(create(QStringLiteral("killed.docx"), QStringLiteral("x")));
        KilledChild child;
        // KilledChild runs the childHoldsADocument slot in a separate process and passes it the
        // profile and file through the environment.
        QVERIFY(child.start(QStringLiteral("childHoldsADocument"),
                            {{QStringLiteral("PELMORA_CHILD_PROFILE"), profile},
                             {QStringLiteral("PELMORA_CHILD_FILE"), file(QStringLiteral("killed.docx"))}}));
        const QByteArray out = child.readUntil("holding ");
        // The child prints "holding <bridge pid> <office pid>"; fields 1 and 2 are read from that
        // line. With too few fields, the failure message shows the child's output.
        const QList<QByteArray> fields = out.mid(out.indexOf("holding ")).trimmed().split(' ');
        QVERIFY2(fields.size() >= 3, QByteArray(out + child.readAllStandardError()).constData());
        const qint64 bridgePid = fields.at(1).toLongLong();
        const qint64 office = fields.at(2).toLongLong();
        QVERIFY(processAlive(bridgePid) && processAlive(office));
        child.kill();
        QVERIFY(child.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(bridgePid) && !processAlive(office), 10000);
        // The killed soffice left its profile's .lock file behind.
        QVERIFY(QFileInfo::exists(profile + QStringLiteral("/.lock")));

        LibreOfficeBridge::Settings settings = LibreOfficeBridge::settings();
        settings.profileDir = profile;
        // A separate bridge on that profile, not the shared instance, must start despite the stale
        // lock and open the file for editing. shutdown ends it before the test returns.
        LibreOfficeBridge second(settings);
        LibreOfficeHost host(&second, FallbackOfficeHost::Opener());
        QVERIFY2(host.open(file(QStringLiteral("killed.docx")), QStringLiteral("Word.Document")),
                 qPrintable(host.lastError()));
        QVERIFY(!host.isReadOnly());
        host.release();
        second.shutdown();
    }

    void childHoldsADocument()
    {
        // Run on its own in the normal suite, this slot skips.
        if (!qEnvironmentVariableIsSet("PELMORA_CHILD_PROFILE"))
            QSKIP("helper of aKilledClientTakesLibreOfficeWithIt, runs only in its child process");
        LibreOfficeBridge::Settings settings = LibreOfficeBridge::settings();
        settings.profileDir = qEnvironmentVariable("PELMORA_CHILD_PROFILE");
        LibreOfficeBridge bridge(settings);
        LibreOfficeHost host(&bridge, FallbackOfficeHost::Opener());
        QVERIFY2(host.open(qEnvironmentVariable("PELMORA_CHILD_FILE"), QStringLiteral("Word.Document")),
                 qPrintable(host.lastError()));
        // The pids are printed and flushed at once, so the parent's readUntil sees them while this
        // process waits to be killed.
        std::printf("holding %lld %lld\n", bridge.processId(), bridge.officeProcessId());
        std::fflush(stdout);
        // The wait lasts longer than the parent needs before it kills this process.
        QTest::qWait(120000);
    }

    void aBridgeCrashIsReportedAndTheNextOpenStartsAfresh()
    {
        REQUIRE_OFFICE();
        QVERIFY(create(QStringLiteral("bridge.docx"), QStringLiteral("kept")));
        const QString path = file(QStringLiteral("bridge.docx"));
        LibreOfficeHost host;
        QVERIFY(host.open(path, QStringLiteral("Word.Document")));
        QSignalSpy closed(&host, &OfficeHost::documentClosed);
        LibreOfficeBridge* bridge = LibreOfficeBridge::instance();
        const qint64 pid = bridge->processId();
        QVERIFY(pid > 0);
        // Killing the bridge, not soffice, must also close the document and mark its edits lost.
        QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
        QVERIFY(closed.wait(20000));
        QVERIFY(!host.isOpen());
        // What LibreOffice held is gone: the file holds the stored content, which must not pass for the edits.
        QVERIFY(host.editsLost());
        QVERIFY(!host.isModified());
        QCOMPARE(host.lastError(), QStringLiteral("LibreOffice 已意外结束，文档中未保存的修改已丢失。"));
        QVERIFY(!host.saveInPlace());
        host.release();
        // release clears the lost-edits mark.
        QVERIFY(!host.editsLost());

        LibreOfficeHost again;
        QVERIFY2(again.open(path, QStringLiteral("Word.Document")), qPrintable(again.lastError()));
        // The next open starts a new bridge, and the file still holds what was stored before.
        QVERIFY(bridge->processId() != pid);
        QVERIFY(!again.isReadOnly());
        QString text;
        QVERIFY(again.documentText(&text));
        QCOMPARE(text, QStringLiteral("kept"));
    }

    // Save in one document's window reaches that document's host only.
    void savingInLibreOfficeAsksTheHostOfThatDocument()
    {
        REQUIRE_OFFICE();
        QVERIFY(create(QStringLiteral("mine.docx"), QStringLiteral("mine")));
        QVERIFY(create(QStringLiteral("other.docx"), QStringLiteral("other")));
        LibreOfficeHost mine;
        LibreOfficeHost other;
        QVERIFY(mine.open(file(QStringLiteral("mine.docx")), QStringLiteral("Word.Document")));
        QVERIFY(other.open(file(QStringLiteral("other.docx")), QStringLiteral("Word.Document")));
        QSignalSpy mineAsked(&mine, &OfficeHost::saveRequested);
        QSignalSpy otherAsked(&other, &OfficeHost::saveRequested);
        bool dispatched = false;
        QVERIFY2(mine.dispatchCommand(QStringLiteral(".uno:Save"), &dispatched), qPrintable(mine.lastError()));
        QVERIFY(dispatched);
        QVERIFY(mineAsked.count() == 1 || mineAsked.wait(10000));
        // The pause gives a stray signal to the other host time to arrive before its count is
        // checked.
        QTest::qWait(200);
        QCOMPARE(mineAsked.count(), 1);
        QCOMPARE(otherAsked.count(), 0);
    }

    // A document asked read-only is read-only in LibreOffice itself, which then refuses typing and says so.
    void aDocumentAskedReadOnlyIsReadOnlyInLibreOffice_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only") << true;
        QTest::newRow("for editing") << false;
    }
    void aDocumentAskedReadOnlyIsReadOnlyInLibreOffice()
    {
        REQUIRE_OFFICE();
        QFETCH(bool, readOnly);
        QVERIFY(create(QStringLiteral("asked.docx"), QStringLiteral("asked")));
        LibreOfficeHost host;
        QVERIFY2(host.open(file(QStringLiteral("asked.docx")), QStringLiteral("Word.Document"), readOnly),
                 qPrintable(host.lastError()));
        QCOMPARE(host.isReadOnly(), readOnly);
        QVERIFY(host.readOnlyNote().isEmpty());
        // Set to the opposite of the expected answer, so the comparison proves that officeReadOnly
        // wrote it.
        bool inOffice = !readOnly;
        QVERIFY2(host.officeReadOnly(&inOffice), qPrintable(host.lastError()));
        QCOMPARE(inOffice, readOnly);
        // Only the document opened for editing can be saved.
        QCOMPARE(host.saveInPlace(), !readOnly);
        if (readOnly) {
            // "Edit Document" would reload it writable, for typing that nothing could store.
            bool dispatched = true;
            QVERIFY2(host.dispatchCommand(QStringLiteral(".uno:EditDoc"), &dispatched), qPrintable(host.lastError()));
            QVERIFY(!dispatched);
            QVERIFY(host.officeReadOnly(&inOffice));
            QVERIFY(inOffice);
        }
    }

    void closingInLibreOfficeIsReported()
    {
        REQUIRE_OFFICE();
        QVERIFY(create(QStringLiteral("closeme.docx"), QStringLiteral("x")));
        LibreOfficeHost host;
        QVERIFY(host.open(file(QStringLiteral("closeme.docx")), QStringLiteral("Word.Document")));
        QSignalSpy closed(&host, &OfficeHost::documentClosed);
        QVERIFY2(host.closeWindow(), qPrintable(host.lastError()));
        QVERIFY(closed.count() == 1 || closed.wait(10000));
        QVERIFY(!host.isOpen());
        QVERIFY(!host.isModified());
    }

    void officeEndsWhenTheLastDocumentIsReleased()
    {
        REQUIRE_OFFICE();
        LibreOfficeBridge* bridge = LibreOfficeBridge::instance();
        QString error;
        // A linger of 0 ends soffice as soon as no document is open.
        QVERIFY2(bridge->setLinger(0, &error), qPrintable(error));
        QVERIFY(create(QStringLiteral("last.docx"), QStringLiteral("x")));
        LibreOfficeHost host;
        QVERIFY(host.open(file(QStringLiteral("last.docx")), QStringLiteral("Word.Document")));
        const qint64 pid = bridge->officeProcessId();
        QVERIFY(pid > 0);
        host.release();
        // officeProcessId drops to 0 within 20 seconds. Then kill with signal 0, which only probes
        // for the process, must fail once it is gone.
        QTRY_COMPARE_WITH_TIMEOUT(bridge->officeProcessId(), qint64(0), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0, 5000);
    }
};

PELMORA_TEST_MAIN(TestOfficeHost)
#include "TestOfficeHost.moc"
