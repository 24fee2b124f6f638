/*
 * Drives ChildCommands::run with short command codes against a scratch database, then checks what
 * each command asks through ScriptedPrompt, which status and reload signals it emits, and which
 * rows it leaves in T_FileInfo and the related tables. initTestCase points the Session at the test
 * database once, signed in as the non-manager user u1. init resets the database and creates one
 * top-level folder before every test, so each test builds its own documents in that folder with
 * addDocument. Prompt answers are queued before run is called and the shown requests are read back
 * afterwards; commands that open a window are checked by finding the top-level or active modal
 * widget they create.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "docstore/ContentStore.h"
#include "gui/docstore/frmOpenFile.h"
#include "gui/docstore/frmWddy.h"
#include "gui/lists/ChildCommands.h"
#include "lists/ListTag.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The toolbar commands of the my-folder window run by u1 (not a manager) on documents of his folder "项目".
class TestChildCommands : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Holds the file written by the import test; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Id of the folder row created by init, replaced before every test; 0 until the first init.
    qint64 m_folder = 0;

    Db& db() { return m_t.db(); }

    // Inserts a document of extension doc and size 3 in m_folder and stores three bytes of content
    // for it, so commands that remove content have data to remove; isDel 1 places it in the
    // recycle bin from the start. A failed content store only warns, and the test then fails on
    // its own checks.
    qint64 addDocument(const QString& name, const QString& creator = QStringLiteral("u1"), int isDel = 0)
    {
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,IsCSBB,"
                           "FileVers,IsDel) VALUES(?,'doc',3,?,?,0,1,1,?)"),
            {name, m_folder, creator, isDel});
        QString error;
        if (!ContentStore(db()).storeBytes(id, name, QStringLiteral("doc"), "abc", &error))
            qWarning() << error;
        return id;
    }
    // Returns the first column of the query as an integer, so it serves both COUNT(*) queries and
    // single-column reads such as IsDel.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    bool exists(qint64 id) { return count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE ID=?"), {id}) == 1; }
    int isDel(qint64 id) { return count(QStringLiteral("SELECT IsDel FROM T_FileInfo WHERE ID=?"), {id}); }
    // Text of the personal-folder list tag for m_folder, passed to run as the list the selection
    // was made in.
    QString folderTag() const { return ListTag::personalFolder(m_folder).text(); }
    // Joins ids with commas, e.g. {5, 7} gives "5,7", the form run takes for a selection and
    // frmOpenFile keeps as its tag.
    static QString ids(const QList<qint64>& list)
    {
        QStringList parts;
        for (qint64 id : list)
            parts << QString::number(id);
        return parts.join(QLatin1Char(','));
    }
    // Collects every top-level widget of type T, which is how a test finds a window a command
    // opened without returning it.
    template <typename T> static QList<T*> topLevel()
    {
        QList<T*> found;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* t = qobject_cast<T*>(w))
                found << t;
        }
        return found;
    }

private Q_SLOTS:
    // Runs once for the whole class; setting ismanager to false makes every command run with
    // ordinary user rights.
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(ProfileDirs::ensureWorkingDirs());
        Session& s = Session::instance();
        s.setDb(&m_t.db());
        s.user.usercode = QStringLiteral("u1");
        s.user.ismanager = false;
    }
    void init()
    {
        // The reset drops the previous test's rows, so the folder is created again and m_folder is
        // refreshed.
        QVERIFY(m_t.reset());
        m_folder =
            db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('项目',0,0)"), {});
        QVERIFY(m_folder > 0);
    }

    // Two ways a document is kept from deletion: a lock held by another user (IsKey with KeyUser
    // u2), or a link to public folder 3 through T_Zx_Class_File.
    void deletingOnlyLockedOrPlacedDocumentsDoesNothing_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("locked") << true;
        QTest::newRow("placed in a public folder") << false;
    }
    // When every selected document is blocked, run still returns true but shows no prompt, emits
    // neither signal and leaves both rows with IsDel 0.
    void deletingOnlyLockedOrPlacedDocumentsDoesNothing()
    {
        QFETCH(bool, locked);
        const qint64 a = addDocument(QStringLiteral("a"));
        const qint64 b = addDocument(QStringLiteral("b"));
        for (qint64 id : {a, b}) {
            if (locked)
                QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1,KeyUser='u2' WHERE ID=?"), {id}));
            else
                QVERIFY(db().run(QStringLiteral("INSERT INTO T_Zx_Class_File(Zx_Class_ID,FileID) VALUES(3,?)"), {id}));
        }
        // Constructed before run so every prompt the command shows goes to this object; no answers
        // are queued because none should be asked.
        ScriptedPrompt prompt;
        QWidget window;
        ChildCommands commands(&window);
        QSignalSpy status(&commands, &ChildCommands::workStatusChanged);
        QSignalSpy reload(&commands, &ChildCommands::reloadRequested);
        QVERIFY(commands.run(QStringLiteral("scwd"), ids({a, b}), {QStringLiteral("a.doc"), QStringLiteral("b.doc")},
                             ListTag(folderTag())));
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(status.count(), 0);
        QCOMPARE(reload.count(), 0);
        QVERIFY(exists(a) && exists(b));
        QCOMPARE(isDel(a) + isDel(b), 0);
    }

    // Each answer to the three-way question maps to an outcome: Yes removes both free rows, No
    // keeps both rows with IsDel set (inBin 2), and Cancel keeps them with IsDel 0 and shows no
    // result message.
    void deleteAsksThreeWays_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("remaining"); // rows of the two free documents left
        QTest::addColumn<int>("inBin");
        QTest::newRow("yes: for good") << int(Prompt::Answer::Yes) << "删除成功。" << 0 << 0;
        QTest::newRow("no: to the recycle bin") << int(Prompt::Answer::No) << "已成功移至回收站。" << 2 << 2;
        QTest::newRow("cancel: nothing") << int(Prompt::Answer::Cancel) << "" << 2 << 0;
    }
    void deleteAsksThreeWays()
    {
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(int, remaining);
        QFETCH(int, inBin);
        const qint64 a = addDocument(QStringLiteral("a"));
        const qint64 locked = addDocument(QStringLiteral("locked"));
        const qint64 b = addDocument(QStringLiteral("b"));
        // The lock here belongs to u1 himself, yet the final checks expect this document untouched
        // under every answer, so any lock keeps a document out of the deletion.
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1,KeyUser='u1' WHERE ID=?"), {locked}));

        ScriptedPrompt prompt;
        prompt.answers.enqueue(Prompt::Answer(answer));
        QWidget window;
        ChildCommands commands(&window);
        QStringList statuses;
        // Statuses are gathered by a lambda so their order can be compared; both texts are
        // expected even when the answer is Cancel.
        connect(&commands, &ChildCommands::workStatusChanged, this, [&](const QString& s) { statuses << s; });
        QSignalSpy reload(&commands, &ChildCommands::reloadRequested);
        QVERIFY(commands.run(QStringLiteral("scwd"), ids({a, locked, b}),
                             {QStringLiteral("a.doc"), QStringLiteral("locked.doc"), QStringLiteral("b.doc")},
                             ListTag(folderTag())));

        // The first request is the question; texts().mid(1) is everything shown after it, which
        // must be only the result message or nothing.
        const Prompt::Request& question = prompt.shown.first();
        QCOMPARE(question.text,
                 QStringLiteral("是否彻底删除,彻底删除将不可恢复？选‘是’将彻底删除；选‘否’将移至回收站。"));
        QCOMPARE(question.buttons, Prompt::Buttons::YesNoCancel);
        QCOMPARE(question.defaultAnswer, Prompt::Answer::Cancel);
        QCOMPARE(question.icon, Prompt::Icon::Question);
        QCOMPARE(prompt.texts().mid(1), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(prompt.lastIcon(), Prompt::Icon::Information);
        QCOMPARE(statuses, (QStringList{QStringLiteral("正在删除文档......"), QStringLiteral("完成")}));
        QCOMPARE(reload.count(), message.isEmpty() ? 0 : 1);
        QCOMPARE(int(exists(a)) + int(exists(b)), remaining);
        // When remaining is 0 both rows are gone, so IsDel is not read and the ternary yields 0,
        // matching inBin 0.
        QCOMPARE(remaining ? isDel(a) + isDel(b) : 0, inBin);
        QVERIFY(exists(locked));
        QCOMPARE(isDel(locked), 0);
    }

    // qkwd with an empty selection shows nothing and deletes nothing. With a selection it asks,
    // then removes u1's binned document even though it was not selected, while u2's selected
    // binned document survives: emptying the bin goes by creator, not by selection.
    void emptyingTheBinNeedsASelection()
    {
        const qint64 mine = addDocument(QStringLiteral("mine"), QStringLiteral("u1"), 1);
        const qint64 theirs = addDocument(QStringLiteral("theirs"), QStringLiteral("u2"), 1);
        ScriptedPrompt prompt;
        QWidget window;
        ChildCommands commands(&window);
        // The recycle-bin tag is built from the folder id as a string.
        const ListTag bin = ListTag::recycleBin(QString::number(m_folder));
        QVERIFY(commands.run(QStringLiteral("qkwd"), QString(), {}, bin));
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(exists(mine));

        QSignalSpy reload(&commands, &ChildCommands::reloadRequested);
        QVERIFY(commands.run(QStringLiteral("qkwd"), ids({theirs}), {QStringLiteral("theirs.doc")}, bin));
        QCOMPARE(prompt.texts(), (QStringList{QStringLiteral("确定清空吗?"), QStringLiteral("清空成功。")}));
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Information);
        QVERIFY(!exists(mine));
        QVERIFY(exists(theirs));
        QCOMPARE(reload.count(), 1);
    }

    // cdsc in the bin ignores a lock held by another user. The first run is answered No, the
    // default, and keeps the document; the second run is expected to delete it, remove its content
    // rows from T_FileData and write one log entry naming u1 and the file.
    void deleteFromTheBinTakesEvenLockedDocuments()
    {
        const qint64 locked = addDocument(QStringLiteral("locked"), QStringLiteral("u1"), 1);
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1,KeyUser='u2' WHERE ID=?"), {locked}));
        ScriptedPrompt prompt;
        prompt.answers.enqueue(Prompt::Answer::No);
        QWidget window;
        ChildCommands commands(&window);
        const ListTag bin = ListTag::recycleBin(QString::number(m_folder));
        QVERIFY(commands.run(QStringLiteral("cdsc"), ids({locked}), {QStringLiteral("locked.doc")}, bin));
        QCOMPARE(prompt.shown.first().text, QStringLiteral("确定彻底删除吗？删除后将不可恢复。"));
        QCOMPARE(prompt.shown.first().defaultAnswer, Prompt::Answer::No);
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY(exists(locked));

        QVERIFY(commands.run(QStringLiteral("cdsc"), ids({locked}), {QStringLiteral("locked.doc")}, bin));
        QCOMPARE(prompt.lastText(), QStringLiteral("删除成功。"));
        QVERIFY(!exists(locked));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData WHERE FileID=?"), {locked}), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent=?"),
                       {QStringLiteral("[u1]物理删除文档:locked.doc")}),
                 1);
    }

    // hywd on a document that is not in the bin still shows its success message as a plain message
    // with a question icon and requests a reload, while IsDel stays 0.
    void restoringALiveDocumentStillReportsSuccess()
    {
        const qint64 live = addDocument(QStringLiteral("live"));
        ScriptedPrompt prompt;
        QWidget window;
        ChildCommands commands(&window);
        QSignalSpy reload(&commands, &ChildCommands::reloadRequested);
        QVERIFY(commands.run(QStringLiteral("hywd"), ids({live}), {QStringLiteral("live.doc")}, ListTag(folderTag())));
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("已成功还原。")});
        QCOMPARE(prompt.shown.first().kind, Prompt::Request::Kind::Message);
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Question);
        QCOMPARE(isDel(live), 0);
        QCOMPARE(reload.count(), 1);
    }

    // cxgx asks once and shows nothing further; all share rows of the document are removed, no log
    // row is written, and the list is reloaded.
    void cancellingSharesAsksAndSaysNothingElse()
    {
        const qint64 a = addDocument(QStringLiteral("a"));
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'u2',1)"), {a}));
        ScriptedPrompt prompt;
        QWidget window;
        ChildCommands commands(&window);
        QSignalSpy reload(&commands, &ChildCommands::reloadRequested);
        QVERIFY(commands.run(QStringLiteral("cxgx"), ids({a}), {QStringLiteral("a.doc")}, ListTag(folderTag())));
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("确定撤消共享吗?")});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileShare")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log")), 0);
        QCOMPARE(reload.count(), 1);
    }

    // xzwd with two documents opens a non-modal frmOpenFile whose tag is the selection, with
    // Option1 disabled, Option2 checked and the names listed one per line.
    void downloadingTwoDocumentsOffersOnlyTheFolder()
    {
        const qint64 a = addDocument(QStringLiteral("a"));
        const qint64 b = addDocument(QStringLiteral("b"));
        ScriptedPrompt prompt;
        QWidget window;
        ChildCommands commands(&window);
        QVERIFY(commands.run(QStringLiteral("xzwd"), ids({a, b}), {QStringLiteral("a.doc"), QStringLiteral("b.doc")},
                             ListTag(folderTag())));
        const QList<frmOpenFile*> windows = topLevel<frmOpenFile>();
        QCOMPARE(windows.size(), 1);
        frmOpenFile* w = windows.first();
        QVERIFY(w->isVisible());
        QVERIFY(!w->isModal());
        QCOMPARE(w->tag(), ids({a, b}));
        QVERIFY(!w->findChild<QRadioButton*>(QStringLiteral("Option1"))->isEnabled());
        QVERIFY(w->findChild<QRadioButton*>(QStringLiteral("Option2"))->isChecked());
        QCOMPARE(w->findChild<QPlainTextEdit*>(QStringLiteral("Text1"))->toPlainText(), QStringLiteral("a.doc\nb.doc"));
        // Nothing else owns the window, so it is deleted here and later tests start with no
        // leftover top-level window.
        delete w;
    }

    // drwd opens a modal frmWddy and run blocks until it closes, so a 10 ms timer polls for the
    // active modal widget, records the folder combo's selection, adds the file and clicks import.
    // The combo is expected to preselect the list's folder by path and id, and exactly one row
    // named 'new', without its extension, is expected in that folder.
    void importGoesIntoTheListsFolderAndReloads()
    {
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("new.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("new");
        f.close();

        ScriptedPrompt prompt;
        QWidget window;
        ChildCommands commands(&window);
        QSignalSpy reload(&commands, &ChildCommands::reloadRequested);
        QString target;
        qint64 targetId = 0;
        bool modal = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* w = qobject_cast<frmWddy*>(QApplication::activeModalWidget());
            if (!w)
                return;
            // Stopped first so the handler acts on the dialog only once.
            poll.stop();
            auto* combo = w->findChild<QComboBox*>(QStringLiteral("Combo1"));
            target = combo->currentText();
            targetId = combo->currentData().toLongLong();
            modal = w->isModal();
            w->addFile(path);
            w->findChild<QPushButton*>(QStringLiteral("cmdImport"))->click();
        });
        // Started before run because run does not return until the dialog has closed.
        poll.start(10);
        QVERIFY(commands.run(QStringLiteral("drwd"), QString(), {}, ListTag(folderTag())));
        QVERIFY(modal);
        // Each doubled backslash in the literal is one backslash, so the expected text is two
        // backslashes followed by the folder name.
        QCOMPARE(target, QStringLiteral("\\\\项目"));
        QCOMPARE(targetId, m_folder);
        QCOMPARE(
            count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE FileHXClass=? AND FileName='new'"), {m_folder}),
            1);
        QCOMPARE(reload.count(), 1);
    }
};

PELMORA_TEST_MAIN(TestChildCommands)
#include "TestChildCommands.moc"
