/*
 * Tests the download-and-open window `frmOpenFile` with `DocumentHandOver`'s desktop opener and
 * office handler replaced by lambdas. These record what they receive into `m_desktop` and
 * `m_office`, and the opener reports `m_desktopWorks`. Each test stores documents through
 * `addStored` and passes their ids to the window as a comma-separated tag. The tests click buttons
 * by object name and check the written files, the recorded hand-overs, the prompt texts and the
 * log rows. The hooks are installed once and removed in `cleanupTestCase`, while `init` resets the
 * database and the recorders.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "docstore/ContentStore.h"
#include "docstore/OpenedDocument.h"
#include "gui/docstore/DocumentHandOver.h"
#include "gui/docstore/frmOpenFile.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The open window of the signed-in user u1, with the desktop and the document window replaced by recorders.
class TestOpenWindow : public QObject
{
    Q_OBJECT

    TestDb m_t;
    QStringList m_desktop; // what was handed to the desktop
    // The value the desktop opener returns; `init` sets it back to true, and
    // `desktopFailureIsReported` sets it to false.
    bool m_desktopWorks = true;
    // Every document the office handler received, in order.
    QList<OpenedDocument> m_office;

    Db& db() { return m_t.db(); }

    // `FileSize` is the real byte count and `FileVers` is 1, which the version text "当前版本：1"
    // depends on. A failed store only logs a warning.
    qint64 addStored(const QString& name, const QString& ext, const QByteArray& bytes,
                     const QString& creator = QStringLiteral("u1"))
    {
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,IsCSBB,"
                           "FileVers) VALUES(?,?,?,0,?,0,1,1)"),
            {name, ext, qint64(bytes.size()), creator});
        QString error;
        if (!ContentStore(db()).storeBytes(id, name, ext, bytes, &error))
            qWarning() << error;
        return id;
    }
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened reads as "<missing>", so it never equals expected content,
        // not even empty content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    static void click(QWidget& w, const char* name)
    {
        auto* b = w.findChild<QPushButton*>(QLatin1String(name));
        // Fails when the button is missing or disabled; the check returns from this helper before
        // the null pointer is used.
        QVERIFY2(b && b->isEnabled(), name);
        b->click();
    }
    static QString download(const QString& name) { return ProfileDirs::download() + QLatin1Char('/') + name; }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(ProfileDirs::ensureWorkingDirs());
        Session& s = Session::instance();
        s.setDb(&m_t.db());
        s.user.usercode = QStringLiteral("u1");
        // Both hooks capture `this`; they are cleared in `cleanupTestCase` so they do not outlive
        // the test object.
        DocumentHandOver::setDesktopOpener([this](const QString& path) {
            m_desktop << path;
            return m_desktopWorks;
        });
        DocumentHandOver::setOfficeHandler([this](QWidget*, const OpenedDocument& document) { m_office << document; });
    }
    void cleanupTestCase()
    {
        DocumentHandOver::setDesktopOpener(nullptr);
        DocumentHandOver::setOfficeHandler(nullptr);
    }
    void init()
    {
        QVERIFY(m_t.reset());
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES('u1','用户一',1)")));
        m_desktop.clear();
        m_office.clear();
        m_desktopWorks = true;
    }

    void twoDocumentsGoIntoTheChosenFolder()
    {
        QTemporaryDir target;
        // 2 × `ChunkSize` + 7 bytes spans three stored chunks, so the written file is only correct
        // if every chunk boundary is joined properly.
        const QByteArray big(ContentStore::ChunkSize * 2 + 7, 'b');
        const qint64 a = addStored(QStringLiteral("plan"), QStringLiteral("doc"), big);
        const qint64 b = addStored(QStringLiteral("notes"), QStringLiteral("txt"), QByteArray("hello"));
        ScriptedPrompt prompt;
        frmOpenFile w;
        w.setTag(QStringLiteral("%1,%2").arg(a).arg(b));
        // Names are separated by CRLF, in the same order as the ids in the tag.
        w.setNames(QStringLiteral("plan.doc\r\nnotes.txt"));
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("下载文档"));
        auto* option1 = w.findChild<QRadioButton*>(QStringLiteral("Option1"));
        auto* option2 = w.findChild<QRadioButton*>(QStringLiteral("Option2"));
        // With two documents, `Option1` is disabled and `Option2` is chosen. With the single text
        // file in `singleTextFileIsHandedToTheDesktop`, `Option1` is checked.
        QVERIFY(!option1->isEnabled());
        QVERIFY(option2->isChecked());
        auto* text2 = w.findChild<QLineEdit*>(QStringLiteral("Text2"));
        QCOMPARE(QDir::fromNativeSeparators(text2->text()), ProfileDirs::download());

        // The directory answer is queued before `cmdChange`, which asks for a directory through
        // the prompt.
        prompt.directories.enqueue(target.path());
        click(w, "cmdChange");
        QCOMPARE(prompt.shown.last().kind, Prompt::Request::Kind::Directory);
        QCOMPARE(prompt.shown.last().title, QStringLiteral("请选择您希望保存的目录"));
        QCOMPARE(QDir::fromNativeSeparators(text2->text()), target.path());
        prompt.clear();

        click(w, "cmdOK");
        QCOMPARE(readAll(target.filePath(QStringLiteral("plan.doc"))), big);
        QCOMPARE(readAll(target.filePath(QStringLiteral("notes.txt"))), QByteArray("hello"));
        // With several documents, the desktop gets the target folder rather than either file.
        QCOMPARE(m_desktop, QStringList{target.path()});
        QVERIFY(m_office.isEmpty());
        QVERIFY(!w.isVisible());
        QCOMPARE(prompt.texts(), QStringList());
        // Each downloaded document writes one `T_Log` row and one `T_FileOpenLog` row.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent IN(?,?)"),
                       {QStringLiteral("[u1]下载文档:plan.doc"), QStringLiteral("[u1]下载文档:notes.txt")}),
                 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog WHERE Cznr='下载查看文档。' AND "
                                      "UserCode='u1'")),
                 2);
    }

    void singleTextFileIsHandedToTheDesktop()
    {
        const qint64 id = addStored(QStringLiteral("notes"), QStringLiteral("txt"), QByteArray("hello"));
        ScriptedPrompt prompt;
        frmOpenFile w;
        w.setTag(QString::number(id));
        w.show();
        QVERIFY(w.findChild<QRadioButton*>(QStringLiteral("Option1"))->isChecked());
        click(w, "cmdOK");
        // A single file is rebuilt in the download directory, and that file's path goes to the
        // desktop.
        QCOMPARE(m_desktop, QStringList{download(QStringLiteral("notes.txt"))});
        QCOMPARE(readAll(download(QStringLiteral("notes.txt"))), QByteArray("hello"));
        QVERIFY(!w.isVisible());
        QCOMPARE(prompt.texts(), QStringList());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog WHERE FileID=?"), {id}), 1);
    }

    void officeDocumentGoesToTheDocumentWindowAfterTheLockMessage()
    {
        const qint64 id =
            addStored(QStringLiteral("REPORT"), QStringLiteral("DOCX"), QByteArray("docx bytes"), QStringLiteral("u2"));
        // The row is locked by u2, so u1 gets the lock message and a read-only opening.
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1, KeyUser='u2' WHERE ID=?"), {id}));
        ScriptedPrompt prompt;
        frmOpenFile w;
        w.setTag(QString::number(id));
        w.setFlag(QStringLiteral("1"));
        w.show();
        click(w, "cmdOK");
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("当前文件已被用户:u2锁定。默认以只读方式打开。")});
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Information);
        QCOMPARE(m_office.size(), 1);
        const OpenedDocument& d = m_office.first();
        // The upper-case extension DOCX still maps to the Word program id, and the rebuilt path
        // keeps the name's case.
        QCOMPARE(d.progId, QStringLiteral("Word.Document"));
        QCOMPARE(d.path, download(QStringLiteral("REPORT.DOCX")));
        QCOMPARE(d.row.id, id);
        QCOMPARE(d.decision.statusText(), QStringLiteral("状态：只读"));
        QCOMPARE(d.versionText, QStringLiteral("当前版本：1 (默认版本)"));
        QVERIFY(d.locationText.startsWith(QStringLiteral("位置：")));
        QVERIFY(m_desktop.isEmpty());
        QVERIFY(!w.isVisible());
    }

    void unsupportedTypeLeavesTheWindowIdle()
    {
        // The extension "do" is not a supported type, so the window reports an error and stays
        // open with OK enabled.
        const qint64 id = addStored(QStringLiteral("memo"), QStringLiteral("do"), QByteArray("x"));
        ScriptedPrompt prompt;
        frmOpenFile w;
        w.setTag(QString::number(id));
        w.show();
        click(w, "cmdOK");
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("暂不支持此文档类型。")});
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        QVERIFY(w.isVisible());
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("cmdOK"))->isEnabled());
        QVERIFY(m_desktop.isEmpty() && m_office.isEmpty());
        click(w, "cmdCancel");
        QVERIFY(!w.isVisible());
    }

    void documentStillOpenInItsEditorIsNotRebuilt()
    {
        const qint64 id = addStored(QStringLiteral("held"), QStringLiteral("txt"), QByteArray("new"));
        QFile old(download(QStringLiteral("held.txt")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // An exclusive `flock` is taken on the existing download file through a raw descriptor.
        // The lock is held across the click and released only after it.
        const int fd = ::open(QFile::encodeName(old.fileName()).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        ScriptedPrompt prompt;
        frmOpenFile w;
        w.setTag(QString::number(id));
        w.show();
        click(w, "cmdOK");
        ::close(fd);
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("此文档已经打开。")});
        // The file held open keeps its old contents; the stored "new" bytes are not written over
        // it.
        QCOMPARE(readAll(old.fileName()), QByteArray("old"));
        QVERIFY(m_desktop.isEmpty());
        QVERIFY(!w.isVisible());
    }

    void desktopFailureIsReported()
    {
        const qint64 id = addStored(QStringLiteral("notes"), QStringLiteral("txt"), QByteArray("hello"));
        m_desktopWorks = false;
        ScriptedPrompt prompt;
        frmOpenFile w;
        w.setTag(QString::number(id));
        w.show();
        // Declined: the file stays where it was rebuilt.
        prompt.answers.enqueue(Prompt::Answer::No);
        click(w, "cmdOK");
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("无法打开 ’") +
                                             QDir::toNativeSeparators(download(QStringLiteral("notes.txt"))) +
                                             QStringLiteral("’") + QStringLiteral("\n要把文档保存到一个文件夹吗?")});
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Question);
    }

    void cancelStopsBetweenDocuments()
    {
        QTemporaryDir target;
        const qint64 a =
            addStored(QStringLiteral("first"), QStringLiteral("bin"), QByteArray(3 * ContentStore::ChunkSize, 'f'));
        const qint64 b = addStored(QStringLiteral("second"), QStringLiteral("bin"), QByteArray("s"));
        ScriptedPrompt prompt;
        frmOpenFile w;
        w.setTag(QStringLiteral("%1,%2").arg(a).arg(b));
        // The directory is chosen before `show`; `click` only needs the button to be enabled.
        prompt.directories.enqueue(target.path());
        click(w, "cmdChange");
        w.show();
        auto* bar = w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
        // Closing at progress value 2 cancels instead of closing, so the window is still visible
        // at that point. The batch then stops after the first file: the second is never written,
        // the desktop gets nothing, and only one open-log row exists.
        connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
            if (value == 2) {
                w.close(); // while fetching, closing cancels too
                QVERIFY(w.isVisible());
            }
        });
        click(w, "cmdOK");
        QVERIFY(!w.isVisible());
        QVERIFY(QFileInfo::exists(target.filePath(QStringLiteral("first.bin"))));
        QVERIFY(!QFileInfo::exists(target.filePath(QStringLiteral("second.bin"))));
        QVERIFY(m_desktop.isEmpty());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog")), 1);
    }
};

PELMORA_TEST_MAIN(TestOpenWindow)
#include "TestOpenWindow.moc"
