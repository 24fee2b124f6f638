/*
 * Drives the document import window offscreen through a ScriptedPrompt, which feeds queued file
 * lists and answers to the window and records every prompt it shows. Each test starts from a
 * freshly reset database, and init re-creates the Admin's personal folder beneath the folder id
 * stored in the user's HxFwQX. The tests cover collecting files into the grid, refusing to start,
 * per-row success and failure marks after an import, choosing the target folder in a modal
 * chooser, and an account deleted mid-session ending the client. They also cover cancelling
 * between chunks, closing only through Cancel, and version mode, which attaches files to an
 * existing document.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "docstore/ContentCheck.h"
#include "docstore/ContentStore.h"
#include "gui/docstore/frmWddy.h"
#include "gui/folders/frmClassSelected.h"
#include "gui/main/frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The import window driven offscreen by the signed-in Admin, whose personal folder "报表" lies below the seed's
// root folder.
class TestImportWindow : public QObject
{
    Q_OBJECT

    static constexpr qint64 C = ContentStore::ChunkSize;

    // Reset before every test, so rows written by one test never reach the next.
    TestDb m_t;
    // Lives for the whole run, so a file name reused by a later test overwrites the earlier file.
    QTemporaryDir m_dir;
    // Id of the personal folder inserted by init; it changes with every reset.
    qint64 m_folder = 0;

    Db& db() { return m_t.db(); }

    // Writes size bytes of 'w' and returns the path, or an empty string if the file cannot be
    // opened; size 0 gives an empty file, and C + 3 gives one full chunk plus 3 bytes.
    QString writeFile(const QString& name, qint64 size)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(QByteArray(size, 'w'));
        return path;
    }
    // A NULL or empty scalar converts to 0, so a missing row reads as a count of 0.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    static QTableWidget* grid(frmWddy& w) { return w.findChild<QTableWidget*>(QStringLiteral("VSFlexGrid1")); }
    static QString cell(frmWddy& w, int row, int column) { return grid(w)->item(row, column)->text(); }
    static QPushButton* button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(QLatin1String(name)); }
    static QString label1(frmWddy& w) { return w.findChild<QLabel*>(QStringLiteral("Label1"))->text(); }
    // The QVERIFY2 checks return only from this helper, so a missing or disabled button is
    // recorded as a failure but the calling test keeps running.
    static void click(QWidget& w, const char* name)
    {
        QPushButton* b = button(w, name);
        QVERIFY2(b, name);
        QVERIFY2(b->isEnabled(), name);
        b->click();
    }
    // The list is queued before the click because the window asks the prompt for files while
    // handling the click.
    void addFiles(frmWddy& w, ScriptedPrompt& prompt, const QStringList& paths)
    {
        prompt.files.enqueue(paths);
        click(w, "cmdAdd");
    }

private Q_SLOTS:
    // The session keeps this database and the manager Admin for every test in the run.
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(m_dir.isValid());
        QVERIFY(ProfileDirs::ensureWorkingDirs());
        Session& s = Session::instance();
        s.setDb(&m_t.db());
        s.user.usercode = QStringLiteral("Admin");
        s.user.ismanager = true;
    }
    void init()
    {
        QVERIFY(m_t.reset());
        Session& s = Session::instance();
        // Read again after each reset because the new folder's UpID must be the id that the user's
        // HxFwQX holds.
        s.user.hxfwqx = db().scalar(QStringLiteral("SELECT HxFwQX FROM T_User WHERE ZH='Admin'")).toString();
        m_folder = db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('报表',?,0)"),
                                          {s.user.hxfwqx.toLongLong()});
        QVERIFY(m_folder > 0);
    }

    void gridCollectsFilesWithCountAndRefusals()
    {
        ScriptedPrompt prompt;
        frmWddy w;
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("文档导入"));
        QTableWidget* g = grid(w);
        QStringList headers;
        for (int c = 0; c < g->columnCount(); ++c)
            headers << g->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{QStringLiteral("序号"), QStringLiteral("文件名"), QStringLiteral("文件路径"),
                                       QStringLiteral("文件大小"), QStringLiteral("导入")}));
        QCOMPARE(label1(w), QStringLiteral("本次共导入0个文件。"));

        const QString a = writeFile(QStringLiteral("a.txt"), 512);
        const QString b = writeFile(QStringLiteral("b.doc"), 1536);
        // Both shortcut.lnk and a.lnk.txt are refused, so ".lnk" anywhere in the name is rejected,
        // not only as the last extension.
        addFiles(w, prompt,
                 {a, writeFile(QStringLiteral("shortcut.lnk"), 10), b, writeFile(QStringLiteral("a.lnk.txt"), 10)});
        QCOMPARE(prompt.shown.first().kind, Prompt::Request::Kind::OpenFiles);
        QCOMPARE(prompt.shown.first().title, QStringLiteral("选择文件"));
        // mid(1) skips the open-files request, leaving one refusal text for each refused file.
        QCOMPARE(prompt.texts().mid(1),
                 (QStringList{QStringLiteral("不允许导入.lnk文件。"), QStringLiteral("不允许导入.lnk文件。")}));
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        QCOMPARE(g->rowCount(), 2);
        // Sizes are shown in KB: 512 bytes gives 0.5KB, 1536 gives 1.5KB and 0 gives 0KB; the
        // import column starts empty.
        QCOMPARE((QStringList{cell(w, 0, 0), cell(w, 0, 1), cell(w, 0, 2), cell(w, 0, 3), cell(w, 0, 4)}),
                 (QStringList{QStringLiteral("1"), QStringLiteral("a.txt"), a, QStringLiteral("0.5KB"), QString()}));
        QCOMPARE(cell(w, 1, 0), QStringLiteral("2"));
        QCOMPARE(cell(w, 1, 3), QStringLiteral("1.5KB"));
        QCOMPARE(label1(w), QStringLiteral("本次共导入2个文件。"));

        // The current row is the one removed, so a.txt goes and b.doc moves up to row 0.
        g->setCurrentCell(0, 1);
        click(w, "cmdRemove");
        QCOMPARE(g->rowCount(), 1);
        QCOMPARE(cell(w, 0, 1), QStringLiteral("b.doc"));
        QCOMPARE(label1(w), QStringLiteral("本次共导入1个文件。"));
        // Numbers are not given out again after a removal.
        addFiles(w, prompt, {writeFile(QStringLiteral("c.txt"), 0)});
        QCOMPARE(cell(w, 1, 0), QStringLiteral("2"));
        QCOMPARE(cell(w, 1, 3), QStringLiteral("0KB"));
    }

    void startIsRefused_data()
    {
        QTest::addColumn<bool>("target");
        QTest::addColumn<bool>("files");
        QTest::addColumn<QString>("message");
        // Each row leaves out one precondition; the message shows which check refused the import.
        QTest::newRow("no target") << false << true << "导入目录不能为空。";
        QTest::newRow("no files") << true << false << "需添加要上传的文档。";
    }
    void startIsRefused()
    {
        QFETCH(bool, target);
        QFETCH(bool, files);
        QFETCH(QString, message);
        ScriptedPrompt prompt;
        frmWddy w;
        // Tag "1" is the folder import mode used by most tests here; tag "2" switches to version
        // mode.
        w.setTag(QStringLiteral("1"));
        if (target)
            w.addTarget(QStringLiteral("\\\\报表"), m_folder);
        if (files)
            w.addFile(writeFile(QStringLiteral("a.txt"), 10));
        w.show();
        click(w, "cmdImport");
        QCOMPARE(prompt.lastText(), message);
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        // A refusal leaves the window open with Import still enabled and writes no document rows.
        QVERIFY(w.isVisible());
        QVERIFY(button(w, "cmdImport")->isEnabled());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")), 0);
    }

    void importMarksEachRowAndCompletes()
    {
        ScriptedPrompt prompt;
        frmWddy w;
        w.setTag(QStringLiteral("1"));
        QSignalSpy imported(&w, &frmWddy::documentsImported);
        w.addTarget(QStringLiteral("\\\\报表"), m_folder);
        // C + 3 bytes spans two chunks, so this file alone should add two T_FileData rows.
        w.addFile(writeFile(QStringLiteral("report.final.doc"), C + 3));
        // A name with no extension is left unmarked: neither success nor failure appears in its
        // row.
        w.addFile(writeFile(QStringLiteral("README"), 10));
        w.addFile(writeFile(QStringLiteral("empty.doc"), 0));
        const QString held = writeFile(QStringLiteral("held.xls"), 10);
        w.addFile(held);
        w.addFile(writeFile(QStringLiteral("it's.txt"), 10));
        w.show();
        // The exclusive flock is held across the click, so the window meets held.xls in use and
        // marks it failed; it is released only after the import returns.
        const int fd = ::open(QFile::encodeName(held).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        click(w, "cmdImport");
        ::close(fd);

        // The completion text is the only prompt, with no icon, even though two rows failed.
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("文档导入完成。")});
        QCOMPARE(prompt.shown.last().icon, Prompt::Icon::None);
        QVERIFY(!w.isVisible());
        QCOMPARE(imported.count(), 1);
        QCOMPARE((QStringList{cell(w, 0, 4), cell(w, 1, 4), cell(w, 2, 4), cell(w, 3, 4), cell(w, 4, 4)}),
                 (QStringList{QStringLiteral("成功"), QString(), QStringLiteral("失败"), QStringLiteral("失败"),
                              QStringLiteral("成功")}));
        // Every column of each failed row turns red, while successful rows keep their colour.
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(grid(w)->item(2, c)->foreground().color(), QColor(255, 0, 0));
            QCOMPARE(grid(w)->item(3, c)->foreground().color(), QColor(255, 0, 0));
        }
        QVERIFY(grid(w)->item(0, 1)->foreground().color() != QColor(255, 0, 0));
        // Only report.final.doc and it's.txt are stored; the README, empty and locked files are
        // not.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE FileHXClass=?"), {m_folder}), 2);
        // The name is stored without its extension, and the apostrophe is doubled inside the SQL
        // literal.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE FileName='it''s'")), 1);
        // 3 rows match one row per chunk: two for the C + 3 byte file and one for the 10-byte
        // file.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData")), 3);
    }

    void folderChooserAddsTheTarget()
    {
        ScriptedPrompt prompt;
        frmWddy w;
        w.setTag(QStringLiteral("1"));
        w.show();
        bool chosen = false;
        // The chooser runs modally inside the click, so a 20 ms timer has to find and drive it
        // from within that nested event loop.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* chooser = qobject_cast<frmClassSelected*>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            poll.stop();
            // A failed QCOMPARE here returns only from the lambda, so the outer test is then
            // caught by QVERIFY(chosen).
            QCOMPARE(chooser->tag(), QStringLiteral("2"));
            auto* tree = chooser->findChild<QTreeWidget*>();
            const QList<QTreeWidgetItem*> items =
                tree->findItems(QStringLiteral("报表"), Qt::MatchExactly | Qt::MatchRecursive);
            // Rejecting when the folder is not in the tree ends the modal loop, so the test fails
            // instead of hanging.
            if (items.isEmpty()) {
                chooser->reject();
                return;
            }
            chooser->choose(items.first());
            chosen = true;
        });
        poll.start(20);
        click(w, "cmdChoose");
        QVERIFY(chosen);
        auto* combo = w.findChild<QComboBox*>(QStringLiteral("Combo1"));
        // The chosen folder is appended after the three entries already in the combo and becomes
        // current at index 3.
        QCOMPARE(combo->count(), 4);
        QCOMPARE(combo->currentIndex(), 3);
        QCOMPARE(combo->currentData().toLongLong(), m_folder);
        QVERIFY(combo->currentText().endsWith(QStringLiteral("报表")));
    }

    // As the menus do, the template libraries' rights check notices an account deleted meanwhile: the client ends.
    void templateLibraryImportEndsTheClientWhenTheAccountIsGone_data()
    {
        QTest::addColumn<int>("library");
        QTest::newRow("public templates") << 1;
        QTest::newRow("blank templates") << 2;
    }
    void templateLibraryImportEndsTheClientWhenTheAccountIsGone()
    {
        QFETCH(int, library);
        ScriptedPrompt prompt;
        // The main window is shown so that its exitFinished signal can show that the client ended.
        frmMain main;
        main.show();
        QSignalSpy finished(&main, &frmMain::exitFinished);
        frmWddy w;
        w.setTag(QStringLiteral("1"));
        w.addFile(writeFile(QStringLiteral("form.doc"), 100));
        w.show();
        // Indexes 1 and 2 of Combo1 are the two template libraries named in the data rows.
        w.findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(library);
        // The account is deleted after the window opened, so only the rights check done at import
        // time can notice it.
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_User WHERE ZH='Admin'")));
        click(w, "cmdImport");
        // Ending the client shows no prompt at all; any texts shown are joined into the failure
        // message.
        QVERIFY2(prompt.shown.isEmpty(), qPrintable(prompt.texts().join('|')));
        QCOMPARE(finished.size(), 1);
        QVERIFY(!w.isVisible());
        QVERIFY(!main.isVisible());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")), 0);
    }

    void cancelDuringAFileClosesWithoutItAndWithoutCompletion()
    {
        ScriptedPrompt prompt;
        frmWddy w;
        w.setTag(QStringLiteral("1"));
        w.addTarget(QStringLiteral("\\\\报表"), m_folder);
        w.addFile(writeFile(QStringLiteral("first.doc"), 100));
        // 5 * C bytes gives the second file five chunks, so the progress bar reaches 3 during its
        // third chunk.
        w.addFile(writeFile(QStringLiteral("second.doc"), 5 * C));
        w.addFile(writeFile(QStringLiteral("third.doc"), 100));
        w.show();
        // Clicked while the third chunk of the second file is stored, as a user would between chunks.
        QMap<QString, bool> enabled;
        auto* bar = w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
        // The handler runs during the import itself, so the button states it records are those
        // shown while a file is being stored.
        connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
            if (value != 3)
                return;
            for (const char* name : {"cmdAdd", "cmdRemove", "cmdImport", "cmdCancel"})
                enabled[QLatin1String(name)] = button(w, name)->isEnabled();
            w.close(); // the close box does nothing meanwhile
            click(w, "cmdCancel");
        });
        click(w, "cmdImport");
        // Each default is the opposite of the expected state, so a handler that never ran fails
        // these checks.
        QCOMPARE(enabled.value(QStringLiteral("cmdAdd"), true), false);
        QCOMPARE(enabled.value(QStringLiteral("cmdRemove"), true), false);
        QCOMPARE(enabled.value(QStringLiteral("cmdImport"), true), false);
        QCOMPARE(enabled.value(QStringLiteral("cmdCancel"), false), true);
        QVERIFY(!w.isVisible());
        QCOMPARE(prompt.texts(), QStringList());
        // The first file stays imported and the interrupted file is left unmarked.
        QCOMPARE(cell(w, 0, 4), QStringLiteral("成功"));
        QCOMPARE(cell(w, 1, 4), QString());
        // Only first.doc's single row and single chunk remain; nothing of the cancelled second
        // file is kept.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData")), 1);
        QList<ContentCheck::Finding> findings;
        ContentCheck::Totals totals;
        // A check of the whole database with no findings shows the cancelled file left no orphaned
        // content behind.
        QVERIFY(ContentCheck::checkDatabase(db(), &findings, &totals, nullptr));
        QVERIFY(findings.isEmpty());
    }

    // Neither close() nor Escape hides the idle window; only the Cancel button does.
    void closesOnlyThroughCancelWhileIdle()
    {
        ScriptedPrompt prompt;
        frmWddy w;
        w.show();
        w.close();
        QVERIFY(w.isVisible());
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        click(w, "cmdCancel");
        QVERIFY(!w.isVisible());
    }

    // The expected versions come from the two rows inserted below: new versions follow the highest
    // existing one, 4, as 5 and 6, while attachments get 0.
    void versionModeAddsNumberedVersionsOrAttachments_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("versions");
        QTest::newRow("新版本") << 0 << QList<int>{5, 6};
        QTest::newRow("附加文档") << 1 << QList<int>{0, 0};
    }
    void versionModeAddsNumberedVersionsOrAttachments()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, versions);
        const qint64 d = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileHXClass,Creator,UpID,IsCSBB,FileVers) "
                           "VALUES('plan','doc',?,'Admin',0,1,1)"),
            {m_folder});
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileHXClass,Creator,UpID,IsCSBB,"
                                        "FileVers) VALUES('plan','doc',?,'Admin',?,0,4)"),
                         {m_folder, d}));
        ScriptedPrompt prompt;
        frmWddy w;
        w.setTag(QStringLiteral("2"));
        w.setFileId(d);
        w.show();
        // In version mode the title is built from the target document's name and extension.
        QCOMPARE(w.windowTitle(), QStringLiteral("为 plan.doc 导入文档"));
        // Version mode hides the target combo and shows Label3 instead.
        QVERIFY(!w.findChild<QComboBox*>(QStringLiteral("Combo1"))->isVisible());
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("Label3"))->isVisible());
        auto* combo2 = w.findChild<QComboBox*>(QStringLiteral("Combo2"));
        QCOMPARE(combo2->currentText(), QStringLiteral("新版本"));
        QCOMPARE(combo2->itemText(1), QStringLiteral("附加文档"));
        combo2->setCurrentIndex(type);
        w.addFile(writeFile(QStringLiteral("x.doc"), 10));
        w.addFile(writeFile(QStringLiteral("y.doc"), 10));
        click(w, "cmdImport");
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("文档导入完成。")});
        QList<int> stored;
        QSqlQuery q = db().exec(
            QStringLiteral("SELECT FileVers FROM T_FileInfo WHERE UpID=? AND FileName IN('x','y') ORDER BY ID"), {d});
        while (q.next())
            stored << q.value(0).toInt();
        QCOMPARE(stored, versions);
    }

    void versionModeOfAMissingDocumentCloses()
    {
        ScriptedPrompt prompt;
        frmWddy w;
        w.setTag(QStringLiteral("2"));
        // No document has this id, so version mode cannot find its target.
        w.setFileId(987654);
        w.show();
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("未找到此文档。")});
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        // The window hides only after the message, not within show(), so the check has to wait
        // with QTRY_VERIFY.
        QTRY_VERIFY(!w.isVisible());
    }
};

PELMORA_TEST_MAIN(TestImportWindow)
#include "TestImportWindow.moc"
