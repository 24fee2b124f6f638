/*
 * Drives the frmDocument window end to end against a test database and a headless LibreOffice
 * shared by every test. It checks opening, password prompts, saving, versions, locks, read-only
 * cases, crashes and placement. Each test adds rows through addDocument or addKeptFile, opens them
 * with open(), which clicks the OK button of a real frmOpenFile and finds the resulting top-level
 * window, then triggers actions by their object names. The texts the user would see are read from
 * the ScriptedPrompt that init creates; the same prompt feeds queued answers, inputs and
 * directories back to the code. Stored results are checked by rebuilding the content from its
 * chunks with storedText or storedBytes. cleanup closes leftover windows, resets the host factory
 * and the command hook, and asserts that the office process id is still the first one seen, unless
 * a test updated m_officePid itself.
 */
#include "DocumentFixture.h"
#include "OfficeFiles.h"
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentRow.h"
#include "docstore/DocumentSave.h"
#include "docstore/FallbackOfficeHost.h"
#include "docstore/LibreOfficeBridge.h"
#include "docstore/LibreOfficeHost.h"
#include "gui/docstore/frmDocument.h"
#include "gui/docstore/frmOpenFile.h"
#include "gui/docstore/frmSaveFileProgress.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>

#include <QtTest>
#include <csignal>

// The document window of the signed-in user u1, opened through the open window, with LibreOffice running for real
// (headless): one soffice serves the whole program.
class TestDocumentWindow : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Holds the source files, restored copies and other scratch files that the tests create.
    QTemporaryDir m_dir;
    bool m_haveOffice = false;
    QString m_whyNot;
    // Recreated in init and destroyed in cleanup, so queued answers and recorded texts never leak
    // into the next test.
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // Counter shared by addDocument, storedText, storedBytes and one test, so each scratch file
    // name is unique across the run.
    int m_checks = 0;
    qint64 m_folder = 0; // u1's folder
    // Office process id first seen in cleanup. Later cleanups require the same id; only the
    // lost-edits test replaces it after killing the process.
    qint64 m_officePid = 0;

    Db& db() { return m_t.db(); }
    ScriptedPrompt& prompt() { return *m_prompt; }
    // Returns the first column of the first row as a number. It also serves to read a single ID,
    // as the default-version test does.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }

    // A new row of u1's folder holding a file LibreOffice wrote with this text.
    qint64 addDocument(const QString& name, const QString& ext, const QString& text, qint64 upId = 0, int version = 1,
                       const QString& creator = QStringLiteral("u1"))
    {
        // Files are named src-<n>.<ext>. The source file is made by LibreOffice, so the stored
        // content is a real document holding text.
        const QString path = m_dir.filePath(QStringLiteral("src-%1.%2").arg(++m_checks).arg(ext));
        QString error;
        if (!LibreOfficeHost::createFile(path, text, &error)) {
            qWarning() << "createFile:" << error;
            // -1 marks failure, and the QVERIFY on the window opened from it fails later.
            return -1;
        }
        DocumentFixture::NewRow r;
        r.name = name;
        r.ext = ext;
        r.folderId = m_folder;
        r.creator = creator;
        r.upId = upId;
        // Only a row without a parent counts as the initial version. Rows under upId are versions
        // with the given number; version 0 is treated as an attachment in the default-version
        // test.
        r.initial = upId == 0;
        r.version = version;
        // The stamp lies a minute in the past, so a save during the test stamps a later time, as
        // savedEditsAreRebuiltFromTheChunks checks.
        r.updateTime = QDateTime::currentDateTime().addSecs(-60);
        return DocumentFixture::insertWithFile(db(), r, path);
    }
    // A new row of u1's folder holding one of the kept Office files of tests/data/office.
    qint64 addKeptFile(const QString& file, const QString& name, const QString& ext)
    {
        DocumentFixture::NewRow r;
        r.name = name;
        r.ext = ext;
        r.folderId = m_folder;
        r.creator = QStringLiteral("u1");
        r.initial = true;
        r.updateTime = QDateTime::currentDateTime().addSecs(-60);
        return DocumentFixture::insertWithFile(db(), r, keptFile(file));
    }
    static QString keptFile(const QString& name) { return OfficeFiles::path(name); }
    static QString passwordOf(const QString& name) { return OfficeFiles::passwordOf(name); }
    DocumentRow row(qint64 id) { return DocumentFixture::row(db(), id); }
    // The text of a row's content as rebuilt from its chunks and read by a fresh host.
    QString storedText(qint64 id)
    {
        const DocumentRow r = row(id);
        const QString target = m_dir.filePath(QStringLiteral("check-%1.%2").arg(++m_checks).arg(r.fileExtName));
        QString error;
        if (!ContentStore(db()).restoreToFile(id, r.fileName, r.fileExtName, target, {}, &error))
            return QStringLiteral("<restore: %1>").arg(error);
        // The content is read by a separate host rather than by the window's own host, so the
        // result reflects the stored chunks and not the open document.
        LibreOfficeHost reader;
        if (!reader.open(target, QStringLiteral("Word.Document"), true))
            return QStringLiteral("<open: %1>").arg(reader.lastError());
        QString text;
        if (!reader.documentText(&text))
            return QStringLiteral("<text: %1>").arg(reader.lastError());
        return text;
    }
    QByteArray storedBytes(qint64 id)
    {
        const DocumentRow r = row(id);
        const QString target = m_dir.filePath(QStringLiteral("bytes-%1").arg(++m_checks));
        QString error;
        if (!ContentStore(db()).restoreToFile(id, r.fileName, r.fileExtName, target, {}, &error))
            return "<" + error.toUtf8() + ">";
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Opens the row through the open window ("直接打开") and gives the document window it handed the row to.
    frmDocument* open(qint64 id, const QString& flag = QStringLiteral("1"))
    {
        frmOpenFile w;
        w.setTag(QString::number(id));
        w.setFlag(flag);
        w.show();
        auto* ok = w.findChild<QPushButton*>(QStringLiteral("cmdOK"));
        if (!ok || !ok->isEnabled())
            return nullptr;
        // click() runs the whole open synchronously, including password and message prompts
        // answered by ScriptedPrompt, before the top-level windows are searched.
        ok->click();
        // The search matches the window by fileId, so a second opening of a row already open
        // returns the window that existed before.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* doc = qobject_cast<frmDocument*>(top);
            if (doc && doc->isVisible() && doc->fileId() == id)
                return doc;
        }
        return nullptr;
    }
    // qobject_cast yields null when the window's host is not a LibreOfficeHost, for example a
    // FallbackOfficeHost.
    static LibreOfficeHost* office(frmDocument* w) { return qobject_cast<LibreOfficeHost*>(w->host()); }
    static QAction* action(frmDocument* w, const char* key) { return w->findChild<QAction*>(QLatin1String(key)); }
    // A failed QVERIFY here returns from this helper only. The calling test continues, but it is
    // already marked failed.
    static void trigger(frmDocument* w, const char* key)
    {
        QAction* a = action(w, key);
        QVERIFY2(a && a->isEnabled(), key);
        a->trigger();
    }
    // Closes the window and waits until it is gone.
    static void closeAndWait(QPointer<frmDocument> w)
    {
        QVERIFY(w);
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(!w, 10000);
    }

// The do-while wrapper makes the macro a single statement. QSKIP inside it returns from the
// calling test slot.
#define REQUIRE_OFFICE()                                                                                               \
    do {                                                                                                               \
        if (!m_haveOffice)                                                                                             \
            QSKIP(qPrintable(QStringLiteral("needs LibreOffice: ") + m_whyNot));                                       \
    } while (false)

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        LibreOfficeBridge::Settings settings = LibreOfficeBridge::defaultSettings();
        settings.headless = true;
        // One soffice for the whole program.
        settings.lingerMs = 600000;
        LibreOfficeBridge::setSettings(settings);
        m_haveOffice = LibreOfficeBridge::isInstalled(settings, &m_whyNot);
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(ProfileDirs::ensureWorkingDirs());
        Session& s = Session::instance();
        s.setDb(&m_t.db());
        s.user.usercode = QStringLiteral("u1");
        // These session fields make up the change author that the first test expects, built from
        // the name, the user code and the department.
        s.user.xm = QStringLiteral("用户一");
        s.user.bmmc = QStringLiteral("办公室");
        // Not a manager, so the default-version row of another creator is refused on the creator
        // rule alone.
        s.user.ismanager = false;
    }
    void init()
    {
        QVERIFY(m_t.reset());
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES('u1','用户一',1)")));
        m_folder = db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID) VALUES('文件夹',0)"), {});
        // A failed folder insert would leave every later row without a valid folder.
        QVERIFY(m_folder > 0);
        m_prompt = std::make_unique<ScriptedPrompt>();
    }
    void cleanup()
    {
        // Windows a failed test left open go without storing anything.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* doc = qobject_cast<frmDocument*>(top)) {
                // Five No answers cover every question a closing window may ask, so nothing is
                // stored and the close does not wait on an unanswered prompt.
                for (int i = 0; i < 5; ++i)
                    prompt().answers.enqueue(Prompt::Answer::No);
                doc->close();
            }
        }
        // Lets the posted events of the closes run before the prompt they may still use is
        // destroyed.
        QTest::qWait(0);
        m_prompt.reset();
        // Both hooks are static and set by single tests. Resetting them here keeps later tests on
        // the default host and without the rename command.
        frmDocument::setHostFactory(nullptr);
        frmDocument::setCommand(QStringLiteral("wdcmm"), nullptr);
        // Every window and every check shares one soffice.
        if (m_haveOffice) {
            const qint64 pid = LibreOfficeBridge::instance()->officeProcessId();
            // The first cleanup that runs with LibreOffice records the id, and every later one has
            // to match it.
            if (m_officePid == 0)
                m_officePid = pid;
            QCOMPARE(pid, m_officePid);
        }
    }

    void theWindowShowsTheDocumentAndItsStatus()
    {
        REQUIRE_OFFICE();
        const qint64 id = addDocument(QStringLiteral("季度报告"), QStringLiteral("docx"), QStringLiteral("first"));
        QPointer<frmDocument> w = open(id);
        QVERIFY(w);
        // Opening an ordinary writable row shows no box at all.
        QCOMPARE(prompt().texts(), QStringList());
        QCOMPARE(w->windowTitle(), QStringLiteral("季度报告.docx"));
        QVERIFY(w->panelText(1).startsWith(QStringLiteral("位置：")));
        QVERIFY(w->panelText(1).contains(QStringLiteral("    创建时间：")));
        QCOMPARE(w->panelText(2), QStringLiteral("状态：可写"));
        QCOMPARE(w->panelText(3), QStringLiteral("当前版本：1 (默认版本)"));
        QCOMPARE(w->fileId(), id);
        QCOMPARE(w->classId(), m_folder);
        QVERIFY(w->panelText(1).contains(QStringLiteral("文件夹")));
        // The status bar's texts show whole, and whole in their tooltips.
        for (int i = 1; i <= 3; ++i) {
            const auto* panel = w->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i));
            // Each status label has to be at least as wide as its text's advance in its own font,
            // so nothing is cut off.
            QVERIFY2(panel->width() >= panel->fontMetrics().horizontalAdvance(panel->text()),
                     qPrintable(panel->text()));
            QCOMPARE(panel->toolTip(), panel->text());
        }
        // The working copy is named after the row, FileName plus extension, inside the profile's
        // download directory.
        QCOMPARE(w->filePath(), ProfileDirs::download() + QStringLiteral("/季度报告.docx"));
        QString title;
        QVERIFY(office(w)->windowTitle(&title));
        QCOMPARE(title, QStringLiteral("季度报告.docx"));

        // The toolbar in its order, with the keys as names.
        QStringList keys;
        for (QAction* a : w->findChild<QToolBar*>(QStringLiteral("Toolbar1"))->actions())
            keys << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
        // Object names double as the keys of the actions; separators are recorded as "|".
        QCOMPARE(keys, (QStringList{"xssx", "|", "bcwd", "wdsz", "gbwd"}));
        QCOMPARE(action(w, "lcwxbb")->text(), QStringLiteral("另存为新版本"));
        // The dialogs of these items are not there yet.
        for (const char* key : {"wdtx", "drxz", "wdgx", "wdcmm"})
            QVERIFY2(!action(w, key)->isEnabled(), key);
        QVERIFY(action(w, "mrbb")->isEnabled());

        // The properties panel: hidden, then shown with its empty tabs, then hidden again.
        auto* panel = w->findChild<QWidget*>(QStringLiteral("PropertiesPanel"));
        QVERIFY(panel->isHidden());
        QCOMPARE(action(w, "xssx")->text(), QStringLiteral("显示属性"));
        trigger(w, "xssx");
        QVERIFY(panel->isVisible());
        QCOMPARE(action(w, "xssx")->text(), QStringLiteral("隐藏属性"));
        auto* tabs = w->findChild<QTabBar*>(QStringLiteral("PropertiesTabs"));
        QStringList tabTexts;
        for (int i = 0; i < tabs->count(); ++i)
            tabTexts << tabs->tabText(i);
        QCOMPARE(tabTexts, (QStringList{"文档属性", "操作记录", "版本关联", "协作列表", "共享用户", "留言提醒"}));
        trigger(w, "xssx");
        QVERIFY(panel->isHidden());
        QCOMPARE(action(w, "xssx")->text(), QStringLiteral("显示属性"));

        // Tracked changes: shown and the item says "hide", then hidden again.
        QVERIFY(office(w)->setRecordChanges(true));
        QVERIFY(office(w)->setDocumentText(QStringLiteral(" 修订"), true));
        QStringList authors;
        QVERIFY(office(w)->changeAuthors(&authors));
        QCOMPARE(authors, QStringList{QStringLiteral("用户一(u1) 办公室")});
        // wdlh toggles between showing and hiding tracked changes, and its text follows the state
        // each time.
        trigger(w, "wdlh");
        bool shown = false;
        QVERIFY(office(w)->trackedChangesShown(&shown));
        QVERIFY(shown);
        QCOMPARE(action(w, "wdlh")->text(), QStringLiteral("隐藏修订留痕"));
        trigger(w, "wdlh");
        QVERIFY(office(w)->trackedChangesShown(&shown));
        QVERIFY(!shown);
        QCOMPARE(action(w, "wdlh")->text(), QStringLiteral("显示修订留痕"));
        QCOMPARE(prompt().texts(), QStringList());

        // The document was edited, so closing asks one question; No keeps the stored content
        // untouched.
        prompt().answers.enqueue(Prompt::Answer::No);
        closeAndWait(w);
    }

    // A protected document asks for its password in Chinese, again while it is wrong, and is stored back still
    // protected.
    void aProtectedDocumentAsksForItsPassword()
    {
        REQUIRE_OFFICE();
        const QString password = passwordOf(QStringLiteral("protected.docx"));
        QVERIFY(!password.isEmpty());
        const qint64 id = addKeptFile(QStringLiteral("protected.docx"), QStringLiteral("机密"), QStringLiteral("docx"));
        // Inputs are consumed in order: the wrong password leads to the second prompt, and the
        // right one opens the document.
        prompt().inputs.enqueue(QStringLiteral("wrong"));
        prompt().inputs.enqueue(password);
        QPointer<frmDocument> w = open(id);
        QVERIFY(w);
        QCOMPARE(prompt().texts(), (QStringList{QStringLiteral("文档“机密.docx”受密码保护，请输入打开密码："),
                                                QStringLiteral("密码不正确。请重新输入文档“机密.docx”的打开密码：")}));
        // Every password prompt is marked secret, so the input is masked.
        for (const Prompt::Request& r : prompt().shown)
            QVERIFY(r.secret);
        QCOMPARE(w->panelText(2), QStringLiteral("状态：可写"));
        QVERIFY(office(w)->setDocumentText(QStringLiteral("改过的机密")));
        prompt().clear();
        trigger(w, "bcwd");
        QCOMPARE(prompt().texts(), QStringList{QStringLiteral("保存成功!")});
        closeAndWait(w);
        // Still protected: the stored bytes are an encrypted package, which opens only with the password.
        const QByteArray stored = storedBytes(id);
        QVERIFY(stored.startsWith("\xD0\xCF\x11\xE0"));
        // The edited text must not appear in the stored bytes, because the package is encrypted.
        QVERIFY(!stored.contains(QByteArray("改过的机密")));
        const QString check = m_dir.filePath(QStringLiteral("protected-check.docx"));
        QFile out(check);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(stored) == stored.size());
        out.close();
        LibreOfficeHost reader;
        // The password is set before open, so the separate reader can decrypt the stored copy.
        reader.setPassword(password);
        QVERIFY2(reader.open(check, QStringLiteral("Word.Document"), true), qPrintable(reader.lastError()));
        QString text;
        QVERIFY(reader.documentText(&text));
        QCOMPARE(text, QStringLiteral("改过的机密"));
    }

    // Cancelling the password closes the window and releases the user's lock on the row.
    void cancellingThePasswordReleasesTheLock()
    {
        REQUIRE_OFFICE();
        const qint64 id = addKeptFile(QStringLiteral("protected.xlsx"), QStringLiteral("账目"), QStringLiteral("xlsx"));
        // The row starts locked by u1 itself, which lets the test see the lock released.
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1, KeyUser='u1' WHERE ID=?"), {id}));
        // An empty input acts as the cancel, and open() returns nullptr because no window stays.
        prompt().inputs.enqueue(QString());
        QVERIFY(!open(id));
        QCOMPARE(prompt().texts(), QStringList{QStringLiteral("文档“账目.xlsx”受密码保护，请输入打开密码：")});
        const DocumentRow r = row(id);
        QVERIFY(!r.isKey);
        // A released lock sets KeyUser to "0", not to an empty value.
        QCOMPARE(r.keyUser, QStringLiteral("0"));
    }

    // Files as users keep them, each with what the user sees: a workbook named .docx is edited and stored back as
    // a workbook; a format LibreOffice cannot write opens read-only and says so before any edit, and closing it
    // asks nothing and stores nothing; a damaged file is refused in Chinese.
    void keptFilesShowTheirOutcome_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("workbook named .docx") << "workbook.docx"
                                              << "docx"
                                              << "stored as a workbook" << QStringList();
        QTest::newRow("Excel 4.0") << "old.xls"
                                   << "xls"
                                   << "read-only"
                                   << QStringList{QStringLiteral("LibreOffice 不能按原格式（MS Excel 4.0）保存此文档，"
                                                                 "文档以只读方式打开，所做的修改不能保存。")};
        QTest::newRow("truncated docx") << "truncated.docx"
                                        << "docx"
                                        << "refused"
                                        << QStringList{
                                               QStringLiteral("文档已损坏或格式无法识别，LibreOffice 无法打开。")};
        QTest::newRow("truncated xls") << "truncated.xls"
                                       << "xls"
                                       << "refused"
                                       << QStringList{
                                              QStringLiteral("文档已损坏或格式无法识别，LibreOffice 无法打开。")};
        QTest::newRow("workbook asking to be opened read-only")
            << "readonly.xlsx"
            << "xlsx"
            << "read-only"
            << QStringList{QStringLiteral("文档本身设置为以只读方式打开（建议只读或写保护），所做的修改不能保存。")};
        QTest::newRow("PowerPoint 97 encryption")
            << "protected.ppt"
            << "ppt"
            << "refused" << QStringList{QStringLiteral("文档受密码保护，所用的加密方式此版本无法打开。")};
    }
    void keptFilesShowTheirOutcome()
    {
        REQUIRE_OFFICE();
        QFETCH(QString, file);
        QFETCH(QString, ext);
        QFETCH(QString, outcome);
        QFETCH(QStringList, texts);
        const qint64 id = addKeptFile(file, QStringLiteral("样本"), ext);
        // Read before opening, so each outcome can prove the stored bytes were left unchanged.
        const QByteArray original = storedBytes(id);
        QPointer<frmDocument> w = open(id);
        QCOMPARE(prompt().texts(), texts);
        // A refused file leaves no window and does not touch the stored content.
        if (outcome == QLatin1String("refused")) {
            QVERIFY(!w);
            QCOMPARE(storedBytes(id), original);
            return;
        }
        QVERIFY(w);
        prompt().clear();
        if (outcome == QLatin1String("read-only")) {
            // The read-only note appears in the status panel and disables bcwd, and the close then
            // asks nothing.
            QVERIFY(w->host()->isReadOnly());
            QCOMPARE(w->panelText(2), QStringLiteral("状态：可写（只能以只读方式打开，修改不能保存）"));
            QVERIFY(!action(w, "bcwd")->isEnabled());
            closeAndWait(w);
            QCOMPARE(prompt().texts(), QStringList());
            QCOMPARE(storedBytes(id), original);
            return;
        }
        // The content decides the module: a workbook with a .docx name opens in calc.
        QCOMPARE(office(w)->module(), QStringLiteral("calc"));
        QVERIFY(office(w)->setDocumentText(QStringLiteral("表格改了")));
        trigger(w, "bcwd");
        QCOMPARE(prompt().texts(), QStringList{QStringLiteral("保存成功!")});
        closeAndWait(w);
        const QByteArray stored = storedBytes(id);
        // The saved bytes contain the workbook's part and not a text document's part, so the save
        // kept the content's real type.
        QVERIFY(stored.startsWith("PK"));
        QVERIFY(stored.contains("xl/workbook.xml"));
        QVERIFY(!stored.contains("word/document.xml"));
    }

    // An untouched document closes without asking whether to store its changes.
    void anUntouchedDocumentClosesWithoutAsking_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("ext");
        QTest::newRow("workbook named .docx") << "workbook.docx"
                                              << "docx";
        QTest::newRow("Excel 97 with formulas and a chart") << "workbook.xls"
                                                            << "xls";
        QTest::newRow("Excel 4.0") << "old.xls"
                                   << "xls";
    }
    void anUntouchedDocumentClosesWithoutAsking()
    {
        REQUIRE_OFFICE();
        QFETCH(QString, file);
        QFETCH(QString, ext);
        const qint64 id = addKeptFile(file, QStringLiteral("未改"), ext);
        const QByteArray original = storedBytes(id);
        QPointer<frmDocument> w = open(id);
        QVERIFY(w);
        // A second passes before the close, so a change flag that LibreOffice might set after
        // loading would still make the close ask.
        QTest::qWait(1000);
        prompt().clear();
        closeAndWait(w);
        QCOMPARE(prompt().texts(), QStringList());
        QCOMPARE(storedBytes(id), original);
    }

    // A second opening of a document whose file a window holds leads to that window, with its edits intact.
    void openingAnOpenDocumentAgainKeepsItsWindow()
    {
        REQUIRE_OFFICE();
        const qint64 id = addDocument(QStringLiteral("再次"), QStringLiteral("docx"), QStringLiteral("stored"));
        QPointer<frmDocument> w = open(id);
        QVERIFY(w);
        QVERIFY(office(w)->setDocumentText(QStringLiteral("edited")));
        // The second opening returns the existing window instead of a new one, and the edit made
        // in it is not reloaded away.
        QCOMPARE(open(id), w.data());
        QCOMPARE(prompt().texts(), QStringList{QStringLiteral("此文档已经打开。")});
        int windows = 0;
        // Counts every frmDocument among the top-level windows, to prove that no second window was
        // created.
        for (QWidget* top : QApplication::topLevelWidgets())
            windows += qobject_cast<frmDocument*>(top) ? 1 : 0;
        QCOMPARE(windows, 1);
        prompt().clear();
        trigger(w, "bcwd");
        QCOMPARE(prompt().texts(), QStringList{QStringLiteral("保存成功!")});
        QCOMPARE(storedText(id), QStringLiteral("edited"));
        closeAndWait(w);
    }

    void savedEditsAreRebuiltFromTheChunks()
    {
        REQUIRE_OFFICE();
        const qint64 id = addDocument(QStringLiteral("报告"), QStringLiteral("docx"), QStringLiteral("first text"));
        const DocumentRow before = row(id);
        QPointer<frmDocument> w = open(id);
        QVERIFY(w);
        QVERIFY(office(w)->setDocumentText(QStringLiteral("第二版 second text")));
        trigger(w, "bcwd");
        QCOMPARE(prompt().texts(), QStringList{QStringLiteral("保存成功!")});
        // The success message comes with the information icon.
        QCOMPARE(prompt().lastIcon(), Prompt::Icon::Information);
        QCOMPARE(storedText(id), QStringLiteral("第二版 second text"));
        const DocumentRow after = row(id);
        // The save stamps a newer UpdateTime than the minute-old stamp that addDocument gave the
        // row.
        QVERIFY(after.updateTime > before.updateTime);
        QCOMPARE(w->panelText(3), QStringLiteral("当前版本号：1 (默认版本)"));
        // Once the save returns, the shared progress window is idle and hidden again.
        QVERIFY(!frmSaveFileProgress::isBusy());
        QVERIFY(frmSaveFileProgress::instance()->isHidden());

        // Saved: closing asks nothing.
        prompt().clear();
        closeAndWait(w);
        QCOMPARE(prompt().texts(), QStringList());
    }

    void aNewVersionFromVersion2IsVersion6()
    {
        REQUIRE_OFFICE();
        const qint64 d = addDocument(QStringLiteral("plan"), QStringLiteral("docx"), QStringLiteral("v1"));
        QHash<int, qint64> ids;
        // Versions 2 to 5 all hang under d, which is version 1 and the default row.
        for (int v = 2; v <= 5; ++v)
            ids.insert(v,
                       addDocument(QStringLiteral("plan"), QStringLiteral("docx"), QStringLiteral("v%1").arg(v), d, v));
        QPointer<frmDocument> w = open(ids.value(2));
        QVERIFY(w);
        QCOMPARE(w->panelText(3), QStringLiteral("当前版本：2"));
        QVERIFY(office(w)->setDocumentText(QStringLiteral("edited from 2")));
        // The row count taken here shows that declining creates no row.
        const qint64 rowsBefore = count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo"));

        // The confirmation is answered No; nothing changes and the window keeps its row.
        prompt().answers.enqueue(Prompt::Answer::No);
        trigger(w, "lcwxbb");
        QCOMPARE(prompt().texts(), QStringList{QStringLiteral("确定另存为新版本吗?")});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")), rowsBefore);

        prompt().clear();
        // No answer is queued this time, and the save still goes ahead after the question.
        trigger(w, "lcwxbb");
        QCOMPARE(prompt().texts(), (QStringList{QStringLiteral("确定另存为新版本吗?"), QStringLiteral("保存成功!")}));
        // Versions 1 to 5 exist, so the new one is numbered 6 even though it was made from version
        // 2.
        const qint64 created = db().scalar(QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileVers=6")).toLongLong();
        QVERIFY(created > 0);
        QCOMPARE(w->fileId(), created);
        // The new row hangs under the default row d, not under version 2 that it came from.
        QCOMPARE(w->fileUpId(), d);
        QCOMPARE(row(created).upId, d);
        QCOMPARE(w->panelText(3), QStringLiteral("当前版本：6"));
        QCOMPARE(storedText(created), QStringLiteral("edited from 2"));
        QCOMPARE(storedText(ids.value(2)), QStringLiteral("v2"));
        // The log entry is written against the default row d and names the new version number and
        // file name.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog WHERE FileID=? AND Cznr=?"),
                       {d, QStringLiteral("添加新版本,版本号为:6 文件名为：plan.docx")}),
                 1);

        // The window goes on with the new row: the next save goes over it.
        prompt().clear();
        QVERIFY(office(w)->setDocumentText(QStringLiteral("edited again")));
        // bcwd now writes over the new row, because the window switched its fileId to it.
        trigger(w, "bcwd");
        QCOMPARE(prompt().texts(), QStringList{QStringLiteral("保存成功!")});
        QCOMPARE(storedText(created), QStringLiteral("edited again"));
        QCOMPARE(w->panelText(3), QStringLiteral("当前版本号：6"));
        closeAndWait(w);
    }

    void closingAReadOnlyWindowAsksNothingAndStoresNothing_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("shared read-only")
            << "INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'u1',0)" << QStringList();
        QTest::newRow("locked by another user")
            << "UPDATE T_FileInfo SET IsKey=1, KeyUser='u2' WHERE ID=?"
            << QStringList{QStringLiteral("当前文件已被用户:u2锁定。默认以只读方式打开。")};
    }
    void closingAReadOnlyWindowAsksNothingAndStoresNothing()
    {
        REQUIRE_OFFICE();
        QFETCH(QString, setup);
        QFETCH(QStringList, messages);
        // The creator is u2, so u1's right to the row comes only from the setup statement of the
        // row.
        const qint64 id = addDocument(QStringLiteral("他人文档"), QStringLiteral("docx"), QStringLiteral("theirs"), 0,
                                      1, QStringLiteral("u2"));
        QVERIFY(db().run(setup, {id}));
        const DocumentRow before = row(id);
        QPointer<frmDocument> w = open(id);
        QVERIFY(w);
        QCOMPARE(prompt().texts(), messages);
        QCOMPARE(w->panelText(2), QStringLiteral("状态：只读"));
        // Every writing action is disabled when the window is read-only, including mrbb and wdlh.
        for (const char* key : {"bcwd", "lcwxbb", "wdsz", "mrbb", "wdlh"})
            QVERIFY2(!action(w, key)->isEnabled(), key);
        // LibreOffice itself holds it read-only (no typing there); a change made through its interface anyway is
        // stored by nothing.
        bool readOnly = false;
        QVERIFY2(office(w)->officeReadOnly(&readOnly), qPrintable(office(w)->lastError()));
        QVERIFY(readOnly);
        QVERIFY(office(w)->setDocumentText(QStringLiteral("edited anyway")));
        // The action is triggered directly, because the trigger helper would fail on a disabled
        // action; the triggered save still stores nothing.
        action(w, "bcwd")->trigger();
        closeAndWait(w);
        // No further message beyond the one shown while opening.
        QCOMPARE(prompt().texts(), messages);
        QCOMPARE(storedText(id), QStringLiteral("theirs"));
        // The stamp and the lock stay as they were before opening.
        QCOMPARE(row(id).updateTime, before.updateTime);
        QCOMPARE(row(id).isKey, before.isKey);
    }

    void closingReleasesTheUsersLockAndKeepsAFolderLock_data()
    {
        QTest::addColumn<QString>("keyUser");
        QTest::addColumn<qint64>("folder");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("released");
        QTest::newRow("own user lock") << "u1" << qint64(0) << "状态：可写" << true;
        // KeyUser "0" with KeyPublicFolder 4 locks the row for the folder whose T_Zx_Class row the
        // test inserts. The window opens it read-only and leaves that lock in place.
        QTest::newRow("folder lock") << "0" << qint64(4) << "状态：只读" << false;
    }
    void closingReleasesTheUsersLockAndKeepsAFolderLock()
    {
        REQUIRE_OFFICE();
        QFETCH(QString, keyUser);
        QFETCH(qint64, folder);
        QFETCH(QString, status);
        QFETCH(bool, released);
        // Inserted in both rows, so that ID 4 refers to an existing folder.
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_Zx_Class(ID,MC,UpID) VALUES(4,'公共一',0)")));
        const qint64 id = addDocument(QStringLiteral("锁定"), QStringLiteral("docx"), QStringLiteral("locked"));
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1, KeyUser=?, KeyPublicFolder=? WHERE ID=?"),
                         {keyUser, folder, id}));
        QPointer<frmDocument> w = open(id);
        QVERIFY(w);
        QCOMPARE(w->panelText(2), status);
        prompt().clear();
        // gbwd closes the window itself; the QPointer becomes null once it is deleted.
        trigger(w, "gbwd");
        QTRY_VERIFY_WITH_TIMEOUT(!w, 10000);
        QCOMPARE(prompt().texts(), QStringList());
        const DocumentRow r = row(id);
        QCOMPARE(r.isKey, !released);
        QCOMPARE(r.keyUser, released ? QStringLiteral("0") : keyUser);
        // KeyPublicFolder is unchanged in both cases, and only u1's own lock is released.
        QCOMPARE(r.keyPublicFolder, folder);
    }

    // Closing with edits asks; the answer decides whether they are stored. The document closed in LibreOffice
    // runs the same sequence.
    void closingWithEditsAsksToSave_data()
    {
        QTest::addColumn<bool>("closedInOffice");
        QTest::addColumn<int>("answer");
        QTest::newRow("close box, yes") << false << int(Prompt::Answer::Yes);
        QTest::newRow("close box, no") << false << int(Prompt::Answer::No);
        QTest::newRow("closed in LibreOffice, yes") << true << int(Prompt::Answer::Yes);
    }
    void closingWithEditsAsksToSave()
    {
        REQUIRE_OFFICE();
        QFETCH(bool, closedInOffice);
        QFETCH(int, answer);
        const qint64 id = addDocument(QStringLiteral("编辑"), QStringLiteral("docx"), QStringLiteral("stored"));
        // The row starts locked by u1, so the test can see the close release the lock whatever the
        // answer.
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1, KeyUser='u1' WHERE ID=?"), {id}));
        QPointer<frmDocument> w = open(id);
        QVERIFY(w);
        QVERIFY(office(w)->setDocumentText(QStringLiteral("unsaved edit")));
        prompt().answers.enqueue(Prompt::Answer(answer));
        // Emitting documentClosed stands for the user closing the document in LibreOffice's own
        // window, and must lead to the same question and save as the close box.
        if (closedInOffice)
            Q_EMIT w->host()->documentClosed();
        else
            w->close();
        QTRY_VERIFY_WITH_TIMEOUT(!w, 10000);
        const bool yes = Prompt::Answer(answer) == Prompt::Answer::Yes;
        QStringList expected{QStringLiteral("保存文档的更改吗?")};
        if (yes)
            expected << QStringLiteral("保存成功!");
        QCOMPARE(prompt().texts(), expected);
        QCOMPARE(storedText(id), yes ? QStringLiteral("unsaved edit") : QStringLiteral("stored"));
        // The lock is released whichever answer was given.
        QVERIFY(!row(id).isKey);
    }

    // LibreOffice cannot abort a load: after the user cancelled a slow open in one window, another window's calls
    // wait for that load instead of being taken for a hang (which would end LibreOffice and its edits with it).
    void cancellingASlowOpenKeepsAnotherWindowsEdits()
    {
        REQUIRE_OFFICE();
        const qint64 mine = addDocument(QStringLiteral("编辑中"), QStringLiteral("docx"), QStringLiteral("stored"));
        const qint64 slow = addKeptFile(QStringLiteral("slow.docx"), QStringLiteral("大表格"), QStringLiteral("docx"));
        QPointer<frmDocument> w = open(mine);
        QVERIFY(w);
        QVERIFY(office(w)->setDocumentText(QStringLiteral("kept edit")));

        // A short call's bound far shorter than the load: judged by its own bound, the window's first call after the
        // cancel would be taken for a hang.
        const LibreOfficeBridge::Settings saved = LibreOfficeBridge::settings();
        LibreOfficeBridge::Settings quick = saved;
        // A one-second bound for short calls, far below the slow file's load time.
        quick.timeoutMs = 1000;
        LibreOfficeBridge::setSettings(quick);
        // The wait dialogs as they show; the open's own has a cancel button, which the user clicks.
        QStringList waits;
        QTimer user;
        // Every 20 ms the timer scans the top-level windows for a visible progress dialog named
        // OfficeProgress. It records each new label once and clicks the dialog's push button if it
        // has one.
        connect(&user, &QTimer::timeout, this, [&waits] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QProgressDialog*>(top);
                if (!dialog || !dialog->isVisible() || dialog->objectName() != QLatin1String("OfficeProgress"))
                    continue;
                if (waits.isEmpty() || waits.last() != dialog->labelText())
                    waits << dialog->labelText();
                if (auto* cancel = dialog->findChild<QPushButton*>())
                    cancel->click();
            }
        });
        user.start(20);
        // The open must fail after the cancel. The message joins the wait labels and the prompt
        // texts, so a failure shows what happened.
        QVERIFY2(!open(slow), qPrintable(waits.join(QLatin1Char('|')) + QStringLiteral(" / ") +
                                         prompt().texts().join(QLatin1Char('|'))));
        QCOMPARE(prompt().texts(), QStringList{QStringLiteral("已取消。")});
        // A cancelled open leaves no lock on the row.
        QVERIFY(!row(slow).isKey);

        prompt().clear();
        // Yes answers the close question, so the edit has to be saved through LibreOffice while it
        // is still loading the cancelled file.
        prompt().answers.enqueue(Prompt::Answer::Yes);
        w->close();
        // The timer stops only after close returns, so the wait dialog shown during the close is
        // recorded too. The bounds are restored only afterwards.
        user.stop();
        LibreOfficeBridge::setSettings(saved);
        QTRY_VERIFY_WITH_TIMEOUT(!w, 10000);
        QCOMPARE(prompt().texts(), (QStringList{QStringLiteral("保存文档的更改吗?"), QStringLiteral("保存成功!")}));
        QCOMPARE(storedText(mine), QStringLiteral("kept edit"));
        // The window's call did wait behind the cancelled load.
        QCOMPARE(waits, (QStringList{QStringLiteral("正在用 LibreOffice 打开文档，请稍候..."),
                                     QStringLiteral("LibreOffice 仍在打开一个已取消的文档，完成后即继续，请稍候...")}));
    }

    // LibreOffice (or its bridge) ends under an edited document, before or while the user saves: the window says
    // that the edits are lost, stores nothing and reports no success.
    void editsLostWithLibreOfficeAreNotStored_data()
    {
        QTest::addColumn<bool>("bridge");
        QTest::addColumn<bool>("saveAfterwards");
        QTest::newRow("soffice killed") << false << false;
        QTest::newRow("bridge killed") << true << false;
        QTest::newRow("soffice killed, then saved") << false << true;
        QTest::newRow("bridge killed, then saved") << true << true;
    }
    void editsLostWithLibreOfficeAreNotStored()
    {
        REQUIRE_OFFICE();
        QFETCH(bool, bridge);
        QFETCH(bool, saveAfterwards);
        const qint64 id = addDocument(QStringLiteral("丢失"), QStringLiteral("docx"), QStringLiteral("stored"));
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1, KeyUser='u1' WHERE ID=?"), {id}));
        const DocumentRow before = row(id);
        const QByteArray content = storedBytes(id);
        QPointer<frmDocument> w = open(id);
        QVERIFY(w);
        QVERIFY(office(w)->setDocumentText(QStringLiteral("unsaved edit")));
        LibreOfficeBridge* office = LibreOfficeBridge::instance();
        // bridge selects the bridge's own process; otherwise the soffice process is killed.
        const qint64 pid = bridge ? office->processId() : office->officeProcessId();
        QVERIFY(pid > 0);
        // SIGKILL cannot be caught, so the process ends without any chance to save.
        QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
        // Before the window has heard of it.
        if (saveAfterwards)
            trigger(w, "bcwd");
        // 20 s, since the window first has to notice the lost process before it closes.
        QTRY_VERIFY_WITH_TIMEOUT(!w, 20000);
        const QStringList texts = prompt().texts();
        // Neither the success message nor the save question may appear; the window has nothing
        // left to store.
        QVERIFY2(!texts.contains(QStringLiteral("保存成功!")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY2(!texts.contains(QStringLiteral("保存文档的更改吗?")), qPrintable(texts.join(QLatin1Char('|'))));
        const QString lost =
            QStringLiteral("LibreOffice 已意外结束，文档“丢失.docx”中未保存的修改已丢失，没有保存任何内容。");
        // The loss is reported exactly once, even when the save and the detection of the crash
        // coincide.
        QVERIFY2(texts.count(lost) == 1, qPrintable(texts.join(QLatin1Char('|'))));
        if (saveAfterwards)
            QVERIFY2(texts.contains(QStringLiteral("对不起，保存失败!")), qPrintable(texts.join(QLatin1Char('|'))));
        else
            QCOMPARE(texts, QStringList{lost});
        const DocumentRow after = row(id);
        QCOMPARE(after.updateTime, before.updateTime);
        QCOMPARE(after.fileSize, before.fileSize);
        QCOMPARE(storedBytes(id), content);
        // The lock is released even though nothing was stored.
        QVERIFY(!after.isKey);
        // A fresh LibreOffice serves the tests after this one.
        QCOMPARE(storedText(id), QStringLiteral("stored"));
        // The new process becomes the one that cleanup and later tests compare against.
        m_officePid = office->officeProcessId();
    }

    void aConcurrentSaveIsNotOverwritten()
    {
        REQUIRE_OFFICE();
        const qint64 d = addDocument(QStringLiteral("共同"), QStringLiteral("docx"), QStringLiteral("original"));
        QPointer<frmDocument> w = open(d);
        QVERIFY(w);
        QVERIFY(office(w)->setDocumentText(QStringLiteral("mine")));

        // Another client saves the row meanwhile, through its own connection.
        const QString theirs = m_dir.filePath(QStringLiteral("theirs.docx"));
        QString error;
        QVERIFY2(LibreOfficeHost::createFile(theirs, QStringLiteral("theirs"), &error), qPrintable(error));
        // A separate connection as u2, so the window's own connection sees this save as made by
        // someone else.
        std::unique_ptr<Db> other = m_t.connect(&error);
        QVERIFY2(other, qPrintable(error));
        CurrentUser u2;
        u2.usercode = QStringLiteral("u2");
        // The stamp is taken from the current row, so this save passes its own check and moves the
        // stamp past the one the window holds.
        QVERIFY(DocumentSave(*other, u2).saveOver(d, theirs, DocumentSave::Stamp::of(row(d)), {}, nullptr).ok());

        // Declining the new version stores nothing.
        prompt().answers.enqueue(Prompt::Answer::No);
        trigger(w, "bcwd");
        QCOMPARE(prompt().texts(), QStringList{DocumentSave::changedMessage()});
        QCOMPARE(storedText(d), QStringLiteral("theirs"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")), 1);
        QCOMPARE(w->fileId(), d);

        // Accepting it keeps both.
        prompt().clear();
        // No answer is queued this time. The new version is created as version 2 under d, and d
        // keeps the other client's content.
        trigger(w, "bcwd");
        QCOMPARE(prompt().texts(), (QStringList{DocumentSave::changedMessage(), QStringLiteral("保存成功!")}));
        QCOMPARE(storedText(d), QStringLiteral("theirs"));
        const qint64 created = w->fileId();
        QVERIFY(created != d);
        QCOMPARE(row(created).fileVers, 2);
        QCOMPARE(row(created).upId, d);
        QCOMPARE(storedText(created), QStringLiteral("mine"));
        // The window now shows the new row's version number.
        QCOMPARE(w->panelText(3), QStringLiteral("当前版本：2"));
        closeAndWait(w);
    }

    // Ctrl+S or File > Save in LibreOffice's window (dispatched as the key would) saves as the window's button does,
    // questions included: after another client's save the edits become a new version only when the user agrees.
    void savingInLibreOfficeSavesLikeTheSaveButton_data()
    {
        QTest::addColumn<bool>("savedMeanwhile");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("rows");
        QTest::newRow("over the row") << false << int(Prompt::Answer::Yes) << QStringList{QStringLiteral("保存成功!")}
                                      << 1;
        QTest::newRow("changed meanwhile, new version")
            << true << int(Prompt::Answer::Yes)
            << QStringList{DocumentSave::changedMessage(), QStringLiteral("保存成功!")} << 2;
        QTest::newRow("changed meanwhile, declined")
            << true << int(Prompt::Answer::No) << QStringList{DocumentSave::changedMessage()} << 1;
    }
    void savingInLibreOfficeSavesLikeTheSaveButton()
    {
        REQUIRE_OFFICE();
        QFETCH(bool, savedMeanwhile);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(int, rows);
        const qint64 d = addDocument(QStringLiteral("快捷键"), QStringLiteral("docx"), QStringLiteral("original"));
        QPointer<frmDocument> w = open(d);
        QVERIFY(w);
        QVERIFY(office(w)->setDocumentText(QStringLiteral("typed in LibreOffice")));
        if (savedMeanwhile) {
            const QString theirs = m_dir.filePath(QStringLiteral("theirs-%1.docx").arg(++m_checks));
            QString error;
            QVERIFY2(LibreOfficeHost::createFile(theirs, QStringLiteral("theirs"), &error), qPrintable(error));
            std::unique_ptr<Db> other = m_t.connect(&error);
            QVERIFY2(other, qPrintable(error));
            CurrentUser u2;
            u2.usercode = QStringLiteral("u2");
            QVERIFY(DocumentSave(*other, u2).saveOver(d, theirs, DocumentSave::Stamp::of(row(d)), {}, nullptr).ok());
        }

        prompt().answers.enqueue(Prompt::Answer(answer));
        bool dispatched = false;
        // Dispatching the save command stands for Ctrl+S in LibreOffice's window; it must run the
        // same save path and questions as bcwd.
        QVERIFY2(office(w)->dispatchCommand(QStringLiteral(".uno:Save"), &dispatched),
                 qPrintable(office(w)->lastError()));
        QVERIFY(dispatched);
        // Polled up to 20 s, because the save starts from LibreOffice's side and reaches the
        // window asynchronously.
        QTRY_COMPARE_WITH_TIMEOUT(prompt().texts(), messages, 20000);
        // After the expected texts arrive, a short wait and a second comparison catch a duplicate
        // save or message.
        QTest::qWait(100);
        QCOMPARE(prompt().texts(), messages);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")), rows);
        if (!savedMeanwhile) {
            QCOMPARE(storedText(d), QStringLiteral("typed in LibreOffice"));
            QCOMPARE(w->fileId(), d);
        } else if (rows == 2) {
            QCOMPARE(storedText(d), QStringLiteral("theirs"));
            QVERIFY(w->fileId() != d);
            QCOMPARE(row(w->fileId()).upId, d);
            QCOMPARE(storedText(w->fileId()), QStringLiteral("typed in LibreOffice"));
        } else {
            QCOMPARE(storedText(d), QStringLiteral("theirs"));
            QCOMPARE(w->fileId(), d);
        }
        // Up to three No answers, so the close stores nothing whatever it asks.
        for (int i = 0; i < 3; ++i)
            prompt().answers.enqueue(Prompt::Answer::No);
        closeAndWait(w);
    }

    // A read-only document is read-only in LibreOffice too; saving there says that nothing can be stored.
    void aReadOnlyDocumentIsReadOnlyInLibreOffice()
    {
        REQUIRE_OFFICE();
        const qint64 id = addDocument(QStringLiteral("只读"), QStringLiteral("docx"), QStringLiteral("theirs"), 0, 1,
                                      QStringLiteral("u2"));
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'u1',0)"), {id}));
        const DocumentRow before = row(id);
        QPointer<frmDocument> w = open(id);
        QVERIFY(w);
        QVERIFY(office(w)->isReadOnly());
        bool readOnly = false;
        QVERIFY2(office(w)->officeReadOnly(&readOnly), qPrintable(office(w)->lastError()));
        QVERIFY(readOnly);
        // No read-only note, because the restriction comes from the share and not from the file's
        // format.
        QVERIFY(office(w)->readOnlyNote().isEmpty());

        bool dispatched = false;
        QVERIFY(office(w)->dispatchCommand(QStringLiteral(".uno:Save"), &dispatched));
        // Saving inside LibreOffice produces only this message and stores nothing.
        const QStringList told{QStringLiteral("文档以只读方式打开，所做的修改不能保存。")};
        QTRY_COMPARE_WITH_TIMEOUT(prompt().texts(), told, 20000);
        closeAndWait(w);
        QCOMPARE(prompt().texts(), told);
        QCOMPARE(storedText(id), QStringLiteral("theirs"));
        QCOMPARE(row(id).updateTime, before.updateTime);
    }

    void theDefaultVersionRuleFromTheWindow_data()
    {
        QTest::addColumn<QString>("initialCreator");
        // 0 selects the attachment row a, created with version 0 under d; any other value selects
        // v3.
        QTest::addColumn<int>("opened"); // version opened; 0 the attachment
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("changed");
        QTest::newRow("version 3 of the creator")
            << "u1" << 3 << QStringList{QStringLiteral("默认版本设置成功。")} << true;
        QTest::newRow("attachment") << "u1" << 0 << QStringList{QStringLiteral("附加文档不允许设置为默认版本。")}
                                    << false;
        // u2 created the initial row and u1 is not a manager, so mrbb changes nothing and shows no
        // message.
        QTest::newRow("neither creator nor manager") << "u2" << 3 << QStringList() << false;
    }
    void theDefaultVersionRuleFromTheWindow()
    {
        REQUIRE_OFFICE();
        QFETCH(QString, initialCreator);
        QFETCH(int, opened);
        QFETCH(QStringList, messages);
        QFETCH(bool, changed);
        const qint64 d =
            addDocument(QStringLiteral("plan"), QStringLiteral("docx"), QStringLiteral("v1"), 0, 1, initialCreator);
        const qint64 v2 = addDocument(QStringLiteral("plan"), QStringLiteral("docx"), QStringLiteral("v2"), d, 2);
        const qint64 v3 = addDocument(QStringLiteral("plan"), QStringLiteral("docx"), QStringLiteral("v3"), d, 3);
        const qint64 a = addDocument(QStringLiteral("附件"), QStringLiteral("docx"), QStringLiteral("a"), d, 0);
        // u3's share sits on the default row; the test checks it follows the default to its new
        // row.
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'u3',1)"), {d}));
        const qint64 y = opened == 0 ? a : v3;
        QPointer<frmDocument> w = open(y);
        QVERIFY(w);
        trigger(w, "mrbb");
        QCOMPARE(prompt().texts(), messages);
        if (!messages.isEmpty())
            QCOMPARE(prompt().lastIcon(), changed ? Prompt::Icon::None : Prompt::Icon::Error);
        const qint64 defaultRow = changed ? y : d;
        QCOMPARE(row(defaultRow).upId, qint64(0));
        // Every other row of the group points to the default row, which has UpID 0.
        for (qint64 other : {d, v2, v3, a}) {
            if (other != defaultRow)
                QCOMPARE(row(other).upId, defaultRow);
        }
        // count() reads u3's FileID here, which has to equal the default row's ID.
        QCOMPARE(count(QStringLiteral("SELECT FileID FROM T_FileShare WHERE UserCode='u3'")), defaultRow);
        // The log line names the ID of the row that became the default; there is exactly one when
        // the default changed and none otherwise.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent=?"),
                       {QStringLiteral("[u1]将文档[plan.docx]默认版本修改为ID为[FildID:%1]的文档。").arg(y)}),
                 changed ? 1 : 0);
        if (changed) {
            QCOMPARE(w->fileUpId(), qint64(0));
            QCOMPARE(w->panelText(3), QStringLiteral("当前版本：3 (默认版本)"));
            // A new version now hangs on the new default row.
            prompt().clear();
            // Version 3 is now the default row, so the new version hangs under it and takes number
            // 4, one past the highest version.
            trigger(w, "lcwxbb");
            QCOMPARE(row(w->fileId()).upId, y);
            QCOMPARE(row(w->fileId()).fileVers, 4);
        }
        closeAndWait(w);
    }

    // A second save while one runs is turned away; a close meanwhile waits for the end of the save.
    void oneSaveAtATime()
    {
        REQUIRE_OFFICE();
        const qint64 a = addDocument(QStringLiteral("甲"), QStringLiteral("docx"), QStringLiteral("a"));
        const qint64 b = addDocument(QStringLiteral("乙"), QStringLiteral("docx"), QStringLiteral("b"));
        QPointer<frmDocument> wa = open(a);
        QPointer<frmDocument> wb = open(b);
        QVERIFY(wa && wb);
        QVERIFY(office(wa)->setDocumentText(QStringLiteral("a2")));
        QVERIFY(office(wb)->setDocumentText(QStringLiteral("b2")));
        const DocumentRow bBefore = row(b);

        frmSaveFileProgress* progress = frmSaveFileProgress::instance();
        auto* bar = progress->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
        bool during = false;
        // The slot acts once, at the first progress value of 1 or more, while wa's save is in
        // progress.
        const QMetaObject::Connection c = connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
            if (value < 1 || during)
                return;
            during = true;
            QVERIFY(progress->isVisible());
            // The progress window offers no close button while saving, and wa's toolbar is
            // disabled.
            QVERIFY(!(progress->windowFlags() & Qt::WindowCloseButtonHint));
            QVERIFY(!wa->findChild<QToolBar*>(QStringLiteral("Toolbar1"))->isEnabled());
            // A second save from another window is refused with a message; a close of the saving
            // window is accepted but waits.
            wb->saveDocument();
            wa->close();
            // wa must still exist inside the slot, because its close waits for the save to end.
            QVERIFY(wa);
        });
        trigger(wa, "bcwd");
        // Disconnected before later saves, so the slot cannot run again for wb's save.
        disconnect(c);
        QVERIFY(during);
        QCOMPARE(prompt().texts(),
                 (QStringList{QStringLiteral("文档正在保存,请稍候..."), QStringLiteral("保存成功!")}));
        QCOMPARE(storedText(a), QStringLiteral("a2"));
        // wb's refused save left its row's stamp untouched.
        QCOMPARE(row(b).updateTime, bBefore.updateTime);
        // The deferred close happens after the save finished.
        QTRY_VERIFY_WITH_TIMEOUT(!wa, 10000);

        prompt().clear();
        trigger(wb, "bcwd");
        QCOMPARE(prompt().texts(), QStringList{QStringLiteral("保存成功!")});
        QCOMPARE(storedText(b), QStringLiteral("b2"));
        closeAndWait(wb);
    }

    // The rename item runs the command a later dialog provides; the save then names the chunks after the new name.
    void aProvidedCommandRunsForItsItem()
    {
        REQUIRE_OFFICE();
        // The hook updates FileName, renames the content chunks and tells the window its new name,
        // in that order.
        frmDocument::setCommand(QStringLiteral("wdcmm"), [this](frmDocument* w) {
            QString error;
            QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET FileName='新名' WHERE ID=?"), {w->fileId()}));
            QVERIFY2(ContentStore(db()).renameChunks(w->fileId(), w->fileName(), QStringLiteral("新名"),
                                                     w->fileExtName(), &error),
                     qPrintable(error));
            w->setFileName(QStringLiteral("新名"));
        });
        const qint64 id = addDocument(QStringLiteral("旧名"), QStringLiteral("docx"), QStringLiteral("text"));
        QPointer<frmDocument> w = open(id);
        QVERIFY(w);
        // wdtx stays disabled; only wdcmm has a provided command here.
        QVERIFY(!action(w, "wdtx")->isEnabled());
        trigger(w, "wdcmm");
        QCOMPARE(w->windowTitle(), QStringLiteral("新名.docx"));
        QString title;
        QVERIFY(office(w)->windowTitle(&title));
        QCOMPARE(title, QStringLiteral("新名.docx"));
        QVERIFY(office(w)->setDocumentText(QStringLiteral("renamed and saved")));
        trigger(w, "bcwd");
        QCOMPARE(prompt().texts(), QStringList{QStringLiteral("保存成功!")});
        // After the save, the first chunk carries the new name with the extension and a zero chunk
        // index.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData WHERE FileID=? AND FileName=?"),
                       {id, QStringLiteral("新名.docx.0000000000")}),
                 1);
        QCOMPARE(storedText(id), QStringLiteral("renamed and saved"));
        closeAndWait(w);
    }

    void aVisioDrawingSaysUpFrontThatItOpensReadOnly()
    {
        REQUIRE_OFFICE();
        // LibreOffice writes no Visio file; a drawing opens in the same module.
        const QString drawing = m_dir.filePath(QStringLiteral("drawing.odg"));
        QString error;
        QVERIFY2(LibreOfficeHost::createFile(drawing, QString(), &error), qPrintable(error));
        // The row's extension is vsd while its content is a drawing that LibreOffice wrote, so the
        // drawing opens in the same module.
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,IsCSBB,"
                           "FileVers) VALUES('流程图','vsd',?,?,'u1',0,1,1)"),
            {QFileInfo(drawing).size(), m_folder});
        QVERIFY(ContentStore(db()).storeFile(id, QStringLiteral("流程图"), QStringLiteral("vsd"), drawing, {}, &error));
        QPointer<frmDocument> w = open(id);
        QVERIFY2(w, qPrintable(prompt().texts().join(QLatin1Char('\n'))));
        QCOMPARE(prompt().texts(),
                 QStringList{QStringLiteral("此类文档在 LibreOffice 中只能以只读方式打开，所做的修改不能保存。")});
        QCOMPARE(prompt().lastIcon(), Prompt::Icon::Information);
        QVERIFY(w->host()->isReadOnly());
        QCOMPARE(w->panelText(2), QStringLiteral("状态：可写（只能以只读方式打开，修改不能保存）"));
        QVERIFY(!action(w, "bcwd")->isEnabled());
        QVERIFY(!action(w, "lcwxbb")->isEnabled());
        // Setting the default version stays possible, because it does not write the document.
        QVERIFY(action(w, "mrbb")->isEnabled());
        prompt().clear();
        closeAndWait(w);
        QCOMPARE(prompt().texts(), QStringList());
    }

    // Without LibreOffice, and for Project files, the document opens in the desktop's default application (here a
    // recorder): the window says tracked changes are not available, and sees the application's edits by content.
    void inTheDefaultApplicationTrackedChangesAreNotAvailable_data()
    {
        QTest::addColumn<bool>("fallbackHost");
        QTest::addColumn<QString>("ext");
        QTest::newRow("no LibreOffice") << true << "docx";
        QTest::newRow("Project file") << false << "mpp";
    }
    void inTheDefaultApplicationTrackedChangesAreNotAvailable()
    {
        QFETCH(bool, fallbackHost);
        QFETCH(QString, ext);
        QStringList opened;
        // The recorder stands in for the desktop opener: it keeps the path and reports success
        // without starting anything.
        const FallbackOfficeHost::Opener recorder = [&opened](const QString& path, QString*) {
            opened << path;
            return true;
        };
        // The Project row uses a LibreOfficeHost given the recorder as well; the extension decides
        // that the file goes to the default application.
        frmDocument::setHostFactory([&](QObject* parent) -> OfficeHost* {
            if (fallbackHost)
                return new FallbackOfficeHost(recorder, parent);
            return new LibreOfficeHost(nullptr, recorder, parent);
        });
        const QByteArray original("stored bytes");
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,IsCSBB,"
                           "FileVers) VALUES('外部',?,?,?,'u1',0,1,1)"),
            {ext, qint64(original.size()), m_folder});
        QString error;
        QVERIFY(ContentStore(db()).storeBytes(id, QStringLiteral("外部"), ext, original, &error));
        QPointer<frmDocument> w = open(id);
        QVERIFY(w);
        // Opened exactly once, at the working copy in the download directory.
        QCOMPARE(opened, QStringList{ProfileDirs::download() + QStringLiteral("/外部.") + ext});
        QVERIFY(w->findChild<QLabel*>(QStringLiteral("lblHostNote"))
                    ->text()
                    .contains(QStringLiteral("文档已在系统默认程序中打开，修订留痕不可用。")));
        trigger(w, "wdlh");
        QCOMPARE(prompt().texts(), QStringList{QStringLiteral("文档在系统默认程序中编辑，无法显示或隐藏修订留痕。")});
        QCOMPARE(action(w, "wdlh")->text(), QStringLiteral("显示修订留痕"));

        // The application saved the file itself; closing offers to store it.
        QFile file(opened.first());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("edited outside");
        file.close();
        prompt().clear();
        closeAndWait(w);
        QCOMPARE(prompt().texts(), (QStringList{QStringLiteral("保存文档的更改吗?"), QStringLiteral("保存成功!")}));
        QCOMPARE(storedBytes(id), QByteArray("edited outside"));
    }

    // No application opens the file (the real xdg-open finds no method): no window claims it opened; the user
    // hears why and may save the file into a directory instead.
    void nothingOpensTheFileAndItCanBeSavedInstead_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved into a directory") << true;
        QTest::newRow("declined") << false;
    }
    void nothingOpensTheFileAndItCanBeSavedInstead()
    {
        QFETCH(bool, save);
        // Without an opener given, the host uses the real desktop opener.
        frmDocument::setHostFactory([](QObject* parent) -> OfficeHost* { return new FallbackOfficeHost(parent); });
        const QByteArray savedBrowser = qgetenv("BROWSER");
        // BROWSER is removed during the open and restored right after it, if it had a value.
        qunsetenv("BROWSER");
        const QByteArray content("stored bytes");
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,IsCSBB,"
                           "FileVers) VALUES('无程序','docx',?,?,'u1',0,1,1)"),
            {qint64(content.size()), m_folder});
        QString error;
        QVERIFY(ContentStore(db()).storeBytes(id, QStringLiteral("无程序"), QStringLiteral("docx"), content, &error));
        const QString target = m_dir.filePath(QStringLiteral("kept-%1").arg(save));
        QVERIFY(QDir().mkpath(target));
        // The answer decides whether the file is offered for saving. The queued directory answers
        // the directory dialog.
        prompt().answers.enqueue(save ? Prompt::Answer::Yes : Prompt::Answer::No);
        prompt().directories.enqueue(target);
        const QPointer<frmDocument> w = open(id);
        if (!savedBrowser.isEmpty())
            qputenv("BROWSER", savedBrowser);
        QVERIFY(!w);
        const QStringList texts = prompt().texts();
        QVERIFY2(!texts.isEmpty() &&
                     texts.first().startsWith(QStringLiteral("系统没有可以打开“无程序.docx”的默认程序")) &&
                     texts.first().endsWith(QStringLiteral("要把文档保存到一个文件夹吗?")),
                 qPrintable(texts.join(QLatin1Char('\n'))));
        // The file is expected in the chosen directory under its row name.
        QFile kept(target + QStringLiteral("/无程序.docx"));
        if (save) {
            // The question, the directory dialog, the outcome.
            QCOMPARE(texts.size(), 3);
            QCOMPARE(prompt().shown.at(1).title, QStringLiteral("选择保存文档的文件夹"));
            QCOMPARE(texts.last(), QStringLiteral("文档已保存到：") + QDir::toNativeSeparators(kept.fileName()));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), content);
        } else {
            QCOMPARE(texts.size(), 1);
            QVERIFY(!kept.exists());
        }
        // No window holds the file, so the lock and the file are free for the next opening.
        QVERIFY(!frmDocument::holdsPath(ProfileDirs::download() + QStringLiteral("/无程序.docx")));
    }

    // The document window goes beside the Office window on that window's screen, never over it.
    void theWindowGoesBesideTheOfficeWindow_data()
    {
        QTest::addColumn<QRect>("office");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("place");
        const QRect screen(0, 0, 1600, 1000);
        // The office window ends at x 1000 and 1000 + 600 = 1600 fits, so the window goes right
        // beside it at the same top.
        QTest::newRow("room on the right") << QRect(100, 50, 900, 800) << screen << QPoint(1000, 50);
        // The office window reaches the screen's right edge, but 600 pixels fit to its left, at x
        // 0.
        QTest::newRow("room on the left only") << QRect(600, 80, 1000, 800) << screen << QPoint(0, 80);
        // 1300 + 600 > 1600 leaves no room on either side, so the window sits at the right edge:
        // 1600 - 600 = 1000.
        QTest::newRow("no room: right edge") << QRect(200, 0, 1300, 900) << screen << QPoint(1000, 0);
        // Placed on the second screen: 1700 + 800 = 2500, and 2500 + 600 = 3100 is within 1600 +
        // 1920.
        QTest::newRow("second screen") << QRect(1700, 100, 800, 700) << QRect(1600, 0, 1920, 1080) << QPoint(2500, 100);
        // Beside it at x 600, but y is kept on the screen: 1000 - 400 = 600.
        QTest::newRow("kept on the screen") << QRect(100, 900, 500, 300) << screen << QPoint(600, 600);
        // Without an office window it goes to the top right: 1600 - 600 = 1000.
        QTest::newRow("no Office window: top right") << QRect() << screen << QPoint(1000, 0);
    }
    void theWindowGoesBesideTheOfficeWindow()
    {
        QFETCH(QRect, office);
        QFETCH(QRect, available);
        QFETCH(QPoint, place);
        const QPoint got = frmDocument::placementBeside(office, QSize(600, 400), available);
        QCOMPARE(got, place);
        const QRect window(got, QSize(600, 400));
        QVERIFY(available.contains(window));
        // Overlap is ruled out only when both windows fit side by side within the screen's width.
        if (!office.isEmpty() && office.width() + 600 <= available.width())
            QVERIFY(!window.intersects(office));
    }

    void anotherRowOfTheSameNameDoesNotOverwriteAnOpenFile()
    {
        // The desktop's application keeps no lock the in-use test could see.
        QStringList opened;
        const FallbackOfficeHost::Opener recorder = [&opened](const QString& path, QString*) {
            opened << path;
            return true;
        };
        frmDocument::setHostFactory(
            [&](QObject* parent) -> OfficeHost* { return new FallbackOfficeHost(recorder, parent); });
        // Both rows get the same name and extension, so they map to the same working copy path.
        const auto add = [this](const QByteArray& bytes) {
            const qint64 id = db().insertReturningId(
                QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,IsCSBB,"
                               "FileVers) VALUES('同名','docx',?,?,'u1',0,1,1)"),
                {qint64(bytes.size()), m_folder});
            QString error;
            return ContentStore(db()).storeBytes(id, QStringLiteral("同名"), QStringLiteral("docx"), bytes, &error)
                       ? id
                       : -1;
        };
        const qint64 first = add("first row");
        const qint64 second = add("second row");
        QVERIFY(first > 0 && second > 0);
        QPointer<frmDocument> w = open(first);
        QVERIFY(w);
        QFile file(opened.first());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("edited first");
        file.close();

        prompt().clear();
        // The second row is refused because a window holds that path, and the edited file of the
        // first row is left as it was.
        QVERIFY(!open(second));
        QCOMPARE(prompt().texts(), QStringList{QStringLiteral("此文档已经打开。")});
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("edited first"));
        file.close();

        prompt().clear();
        closeAndWait(w);
        QCOMPARE(storedBytes(first), QByteArray("edited first"));
        // Each row keeps its own content: the first gets the edit and the second its original
        // bytes.
        QCOMPARE(storedBytes(second), QByteArray("second row"));
    }
};

PELMORA_TEST_MAIN(TestDocumentWindow)
#include "TestDocumentWindow.moc"
