/*
 * Tests the copy, move and rename dialogs against a real database, as the non-manager u1 meets
 * them. Each test starts from the folder tree and document that `init` rebuilds. The copy and move
 * windows are opened through `ChildCommands` and driven from inside their modal loop by a polling
 * timer. The rename window and the document window are built directly. `ScriptedPrompt` records
 * every message shown, and the tests then check those texts and the rows left in `T_FileInfo`,
 * `T_FileData` and `T_Log`. `initTestCase` sets up the `Session` user once, and `cleanupTestCase`
 * clears the static hooks that one test installs.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "docstore/ContentStore.h"
#include "docstore/FallbackOfficeHost.h"
#include "gui/docstore/frmDocument.h"
#include "gui/docstore/frmFileCopy.h"
#include "gui/docstore/frmMoveFile.h"
#include "gui/docstore/frmNewName.h"
#include "gui/docstore/frmOpenFile.h"
#include "gui/folders/TreeNodeItems.h"
#include "gui/lists/ChildCommands.h"
#include "lists/ListTag.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

// The copy, move and rename windows as u1 (not a manager) uses them: his root folder holds "项目" and "归档";
// plan.doc lies in "项目".
class TestCopyMoveWindows : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Ids of the root folder, its two child folders and the document; `init` sets them again for
    // every test.
    qint64 m_root = 0, m_project = 0, m_archive = 0, m_plan = 0;

    Db& db() { return m_t.db(); }

    // Inserts a folder row under the folder `up` and returns its new id. An `up` of 0 makes it a
    // top-level folder.
    qint64 addFolder(const QString& name, qint64 up)
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES(?,?,0)"), {name, up});
    }
    // Returns the first column of the first row as an integer, so it also reads id columns such as
    // FileHXClass.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    // Runs the command; work gets the modal window once it shows.
    template <typename Window> bool runWithWindow(const QString& key, const std::function<void(Window*)>& work)
    {
        // A throwaway parent widget for the command object; the command is aimed at `m_plan` shown
        // as "plan.doc" in the personal-folder list of `m_project`.
        QWidget list;
        ChildCommands commands(&list);
        // Counts reload requests; a command that ends without changes, such as a cancel, emits
        // none.
        QSignalSpy reload(&commands, &ChildCommands::reloadRequested);
        bool seen = false;
        QTimer poll;
        // Fires every 10 ms while `run` sits in the window's modal loop, and waits until the
        // active modal widget has the wanted type.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* w = qobject_cast<Window*>(QApplication::activeModalWidget());
            if (!w)
                return;
            // The timer stops before `work` runs, so `work` runs only once even if it spins the
            // event loop while the window is still active.
            poll.stop();
            seen = true;
            work(w);
        });
        poll.start(10);
        // Does not return until the modal window has closed, which is why `seen` and `reload` are
        // read only afterwards.
        commands.run(key, QString::number(m_plan), {QStringLiteral("plan.doc")},
                     ListTag(ListTag::personalFolder(m_project).text()));
        // True only if the window appeared and exactly one reload was requested; a cancel
        // therefore gives false.
        return seen && reload.count() == 1;
    }
    static void chooseFolder(QDialog* w, qint64 folder)
    {
        // `cmdSelect` shows the folder tree. A click on the root must leave the tree open, and a
        // click on a real folder closes it.
        w->findChild<QPushButton*>(QStringLiteral("cmdSelect"))->click();
        auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
        QVERIFY(tree->isVisible());
        // The root is no choice.
        Q_EMIT tree->itemClicked(tree->topLevelItem(0), 0);
        QVERIFY(tree->isVisible());
        // Tree items are keyed by the folder id followed by "Child", for example "12Child" for
        // folder 12.
        QTreeWidgetItem* item = TreeNodeItems::find(tree, QString::number(folder) + QStringLiteral("Child"));
        QVERIFY(item);
        Q_EMIT tree->itemClicked(item, 0);
        QVERIFY(!tree->isVisible());
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        // `Session` is a process-wide singleton, so this non-manager u1 holds for every test in
        // this class.
        QVERIFY(ProfileDirs::ensureWorkingDirs());
        Session& s = Session::instance();
        s.setDb(&m_t.db());
        s.user.usercode = QStringLiteral("u1");
        s.user.ismanager = false;
    }
    void cleanupTestCase()
    {
        // Removes the "wdcmm" command that `frmNewName::installDocumentCommand` registers and the
        // host factory set by the open-document test, so neither outlives this class.
        frmDocument::setCommand(QStringLiteral("wdcmm"), nullptr);
        frmDocument::setHostFactory(nullptr);
        Session::instance().setDb(nullptr);
    }
    void init()
    {
        // The database is emptied before each test. The root then gets UpID 0, its children point
        // at it, and u1's `hxfwqx` is set to the root id to match his `T_User` row.
        QVERIFY(m_t.reset());
        m_root = addFolder(QStringLiteral("u1的文件夹"), 0);
        m_project = addFolder(QStringLiteral("项目"), m_root);
        m_archive = addFolder(QStringLiteral("归档"), m_root);
        Session::instance().user.hxfwqx = QString::number(m_root);
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,IsManager,HxFwQX) VALUES('u1','用户一',0,?)"),
                         {QString::number(m_root)}));
        // A FileSize of 3 matches the three stored bytes "abc"; IsCSBB is set to 1.
        m_plan = db().insertReturningId(QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,"
                                                       "FileHXClass,Creator,IsCSBB) VALUES('plan','doc',3,?,'u1',1)"),
                                        {m_project});
        QString error;
        // Stores the content as chunk rows named after the file, such as "plan.doc.0000000000",
        // which the tests below look for after copying or renaming.
        QVERIFY2(ContentStore(db()).storeBytes(m_plan, QStringLiteral("plan"), QStringLiteral("doc"), "abc", &error),
                 qPrintable(error));
    }

    // Copying checks the shown file list, refuses OK until a folder is chosen, then shows the
    // target path and copies into it.
    void copyWindowCopiesIntoTheChosenFolder()
    {
        ScriptedPrompt prompt;
        QStringList shownNames;
        QString path;
        const bool done = runWithWindow<frmFileCopy>(QStringLiteral("fzwd"), [&](frmFileCopy* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("复制"));
            shownNames << w->findChild<QPlainTextEdit*>(QStringLiteral("Text1"))->toPlainText();
            // Without a folder the window says so and stays.
            w->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
            QCOMPARE(prompt.lastText(), QStringLiteral("目标目录不能为空。"));
            QVERIFY(w->isVisible());
            chooseFolder(w, m_archive);
            path = w->findChild<QLineEdit*>(QStringLiteral("Text7"))->text();
            w->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        QVERIFY(done);
        QCOMPARE(shownNames, QStringList{QStringLiteral("plan.doc")});
        // The literal holds two backslash characters before each folder name, root first.
        QCOMPARE(path, QStringLiteral("\\\\u1的文件夹\\\\归档"));
        QCOMPARE(prompt.texts(), (QStringList{QStringLiteral("目标目录不能为空。"), QStringLiteral("复制成功。")}));
        // The copy gets the prefix "复件 " both in its T_FileInfo name and in its chunk names, and
        // it lands in the archive folder.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData d JOIN T_FileInfo f ON f.ID=d.FileID WHERE "
                                      "f.FileHXClass=? AND f.FileName=? AND d.FileName=?"),
                       {m_archive, QStringLiteral("复件 plan"), QStringLiteral("复件 plan.doc.0000000000")}),
                 1);
    }

    // Moving refuses an empty folder, then sets FileHXClass to the chosen folder and writes one
    // log line naming the user in brackets.
    void moveWindowMovesIntoTheChosenFolder()
    {
        ScriptedPrompt prompt;
        const bool done = runWithWindow<frmMoveFile>(QStringLiteral("ydwd"), [&](frmMoveFile* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("批量转移"));
            w->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
            QCOMPARE(prompt.lastText(), QStringLiteral("文件夹不能为空。"));
            chooseFolder(w, m_archive);
            w->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        QVERIFY(done);
        QCOMPARE(prompt.lastText(), QStringLiteral("转移成功。"));
        QCOMPARE(count(QStringLiteral("SELECT FileHXClass FROM T_FileInfo WHERE ID=?"), {m_plan}), m_archive);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent=?"),
                       {QStringLiteral("[u1]转移文档:plan.doc")}),
                 1);
    }

    // A folder is chosen but Cancel is pressed, so no reload is requested, no message is shown and
    // the document stays in `m_project`.
    void cancelChangesNothing()
    {
        ScriptedPrompt prompt;
        const bool done = runWithWindow<frmMoveFile>(QStringLiteral("ydwd"), [&](frmMoveFile* w) {
            chooseFolder(w, m_archive);
            w->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        });
        QVERIFY(!done); // no reload
        QCOMPARE(prompt.texts(), QStringList());
        QCOMPARE(count(QStringLiteral("SELECT FileHXClass FROM T_FileInfo WHERE ID=?"), {m_plan}), m_project);
    }

    // The rename window for a document gets tag "2"; its two labels show the id and the old name,
    // and the box starts with that name.
    void renameWindowFiltersTypingAndStoresTheTrimmedName()
    {
        ScriptedPrompt prompt;
        frmNewName w;
        w.setDocument(m_plan, QStringLiteral("plan"));
        QCOMPARE(w.tag(), QStringLiteral("2"));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("Label2"))->text(), QString::number(m_plan));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("Label3"))->text(), QStringLiteral("plan"));
        auto* box = w.findChild<QLineEdit*>(QStringLiteral("Text1"));
        QCOMPARE(box->text(), QStringLiteral("plan"));
        w.show();
        box->clear();
        // Typed '.', ':' and '*' are dropped while the spaces stay, so "  new.pl:an*  " becomes "
        // newplan  ".
        QTest::keyClicks(box, QStringLiteral("  new.pl:an*  "));
        QCOMPARE(box->text(), QStringLiteral("  newplan  "));
        QSignalSpy accepted(&w, &QDialog::accepted);
        // Return works as OK: the window accepts, trims the name to "newplan" and renames the
        // chunk rows to match.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("重命名成功。")});
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(w.newName(), QStringLiteral("newplan"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData WHERE FileID=? AND FileName=?"),
                       {m_plan, QStringLiteral("newplan.doc.0000000000")}),
                 1);
    }

    // Renaming an open document: the window's name and caption follow, and a later save names the chunks after
    // the new name. The desktop's application is not started: the fallback host records the file instead.
    void renamingAnOpenDocumentRenamesItsLaterSaves()
    {
        // The factory hands every document window a `FallbackOfficeHost` that only records the
        // path it was asked to open and reports success, so no desktop application starts.
        QStringList opened;
        frmDocument::setHostFactory([&opened](QObject* parent) -> OfficeHost* {
            return new FallbackOfficeHost(
                [&opened](const QString& path, QString*) {
                    opened << path;
                    return true;
                },
                parent);
        });
        // Puts the rename command behind the document window's "wdcmm" action; `cleanupTestCase`
        // removes it again.
        frmNewName::installDocumentCommand();
        ScriptedPrompt prompt;
        frmOpenFile open;
        // Tag and flag select the document and the open mode. OK opens a top-level `frmDocument`,
        // which is then found among the top-level widgets by its file id.
        open.setTag(QString::number(m_plan));
        open.setFlag(QStringLiteral("1"));
        open.show();
        open.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        QPointer<frmDocument> w;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* doc = qobject_cast<frmDocument*>(top); doc && doc->fileId() == m_plan)
                w = doc;
        }
        // When no window opened, the failure message lists the prompts shown, joined by '|'.
        QVERIFY2(w, qPrintable(prompt.texts().join(QLatin1Char('|'))));
        QCOMPARE(opened.size(), 1);

        // Posted with a zero delay, so it runs inside the modal loop that `trigger` starts below.
        // It checks that the box holds the current name, then enters a padded new name and
        // confirms.
        QTimer::singleShot(0, this, [] {
            auto* dialog = qobject_cast<frmNewName*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), QStringLiteral("plan"));
            dialog->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("  方案  "));
            dialog->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        QAction* rename = w->findChild<QAction*>(QStringLiteral("wdcmm"));
        QVERIFY(rename->isEnabled());
        // Blocks until the posted script has closed the rename dialog.
        rename->trigger();
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("重命名成功。")});
        // The name is stored trimmed, and the caption adds the extension.
        QCOMPARE(w->fileName(), QStringLiteral("方案"));
        QCOMPARE(w->windowTitle(), QStringLiteral("方案.doc"));

        // The application saved the file; closing stores it under the new name.
        QFile file(opened.first());
        // Writing to the recorded path stands in for the application saving its copy of the file.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("edited");
        file.close();
        prompt.clear();
        w->close();
        // Closing asks whether to save, stores the edited file and deletes the window later; the
        // `QPointer` turns null once that happens, which the loop waits for.
        QTRY_VERIFY_WITH_TIMEOUT(!w, 10000);
        QCOMPARE(prompt.texts(), (QStringList{QStringLiteral("保存文档的更改吗?"), QStringLiteral("保存成功!")}));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData WHERE FileID=? AND FileName=?"),
                       {m_plan, QStringLiteral("方案.doc.0000000000")}),
                 1);
        // Only one chunk row remains, under the new name, so none of the old "plan.doc" chunks are
        // left.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData WHERE FileID=?"), {m_plan}), 1);
    }

    void templateRenameOfAnothersTemplateStaysOpen()
    {
        // Turns the document into a template (IsMB=1) that u2 created and that sits in no folder.
        QVERIFY(
            db().run(QStringLiteral("UPDATE T_FileInfo SET IsMB=1, FileHXClass=0, Creator='u2' WHERE ID=?"), {m_plan}));
        ScriptedPrompt prompt;
        frmNewName w;
        // Template mode sets tag "1".
        w.setTemplate(m_plan, QStringLiteral("plan"));
        QCOMPARE(w.tag(), QStringLiteral("1"));
        w.show();
        QSignalSpy accepted(&w, &QDialog::accepted);
        // u1 may not rename another user's template: the error is shown, the window is not
        // accepted and stays open, and `newName` stays empty.
        w.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("不允许重命名别人创建的模板。")});
        QCOMPARE(accepted.count(), 0);
        QVERIFY(w.isVisible());
        QCOMPARE(w.newName(), QString());
    }
};

PELMORA_TEST_MAIN(TestCopyMoveWindows)
#include "TestCopyMoveWindows.moc"
