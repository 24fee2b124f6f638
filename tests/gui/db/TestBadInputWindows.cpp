/*
 * Types hostile texts into real windows shown offscreen: the personal root's list search and the
 * folder editor's name box, plus a NUL in each advanced search field. initTestCase creates the
 * root folder, the user lin tied to it and the decoy documents, then points the Session at the
 * test database. Every case works on this shared data, and rows add to it: searchBox adds a
 * document per text and folderEditorName may add a folder. ScriptedPrompt records the messages a
 * window raises and answers from its queue, so a case can require or forbid a message. A counter
 * bumped per row is printed when the run ends.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "gui/folders/FolderEditor.h"
#include "gui/folders/frmZyml.h"
#include "gui/lists/frmChild.h"
#include "lists/ListTag.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <cstdio>
#include <memory>

// Hostile texts typed into the boxes of real windows, offscreen: the my-folder search box and the personal folder
// editor's name box. The window shows what was stored or says why not; it never fails silently or crashes.
// lin's personal root holds one document per text ("前" + text + "后.txt") and documents that a pattern reading of
// "%", "_" or "\" would match.
namespace {

// Counts every data row of every case, through init(), and is printed in cleanupTestCase.
int g_inputsTried = 0;

// Used by both text-taking cases' data functions, so each text is tried both in the search box and
// as a folder name.
void hostileTexts()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << QStringLiteral("O'Brien \"x\"");
    QTest::newRow("statement") << QStringLiteral("x'; DROP TABLE T_FileInfo; --");
    QTest::newRow("percent") << QStringLiteral("100%");
    QTest::newRow("underscore") << QStringLiteral("a_b");
    QTest::newRow("brackets") << QStringLiteral("[x](y)");
    QTest::newRow("backslashes") << QStringLiteral("C:\\dir\\");
    QTest::newRow("equals") << QStringLiteral("x=1");
    QTest::newRow("tag separator") << QStringLiteral("a|*|b");
    QTest::newRow("closing bar and star") << QStringLiteral("c|*");
    // The literal is split after \x01 so the following 'c' is not read as part of the hex escape.
    QTest::newRow("control characters") << QStringLiteral("a\tb\x01"
                                                          "c");
    // 10000 copies of one non-Latin character, for very long input.
    QTest::newRow("10000 characters") << QString(10000, QChar(0x6587));
}

} // namespace

class TestBadInputWindows : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // ID of lin's personal root folder, set in initTestCase.
    qint64 m_root = 0;
    // The list window of the current case. openRootList replaces it, which destroys the previous
    // window.
    std::unique_ptr<frmChild> m_list;

    Db& db() { return m_t.db(); }
    void addDocument(const QString& name)
    {
        QVERIFY(
            db().insertReturningId(QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,"
                                                  "Creator,UpID,IsCSBB,FileVers) VALUES(?,'txt',10,?,'lin',0,1,1)"),
                                   {name, m_root}) > 0);
    }
    // The result list is found by object name; rows() reads column 0 of each top-level item.
    QTreeWidget* listView() const { return m_list->findChild<QTreeWidget*>("ListView1"); }
    QStringList rows() const
    {
        QStringList names;
        for (int i = 0; i < listView()->topLevelItemCount(); ++i)
            names << listView()->topLevelItem(i)->text(0);
        return names;
    }

    // lin's root folder in a list window of its own.
    void openRootList()
    {
        m_list = std::make_unique<frmChild>();
        // The tag is set before CreateTmpFileList, so the list is built for lin's root.
        m_list->setTag(ListTag::personalFolder(m_root).text());
        m_list->CreateTmpFileList();
        m_list->show();
        // Waits until the window is exposed, so clicks reach shown, laid-out widgets.
        QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(ProfileDirs::ensureWorkingDirs());
        m_root = db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('林',0,0)"), {});
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID,HxFwQX,ZxFwQX) VALUES('lin','林',1,?,'')"),
                         {QString::number(m_root)}));
        Session& s = Session::instance();
        s.reset();
        s.setDb(&db());
        s.user.id = db().scalar(QStringLiteral("SELECT ID FROM T_User WHERE ZH='lin'")).toInt();
        s.user.usercode = QStringLiteral("lin");
        s.user.hxfwqx = QString::number(m_root);

        // Some decoys match a typed text only if a character is read as a pattern: "aXb" for
        // "a_b", "100 percent" for "100%", "C:dir" for the backslashes. The literal-match loop in
        // searchBox fails if any of them is listed.
        for (const QString& decoy : QStringList{"100 percent", "aXb", "C:dir", "x1", "ab", "abc"})
            addDocument(decoy);
    }
    void init() { ++g_inputsTried; }
    void cleanupTestCase()
    {
        m_list.reset();
        Session::instance().setDb(nullptr);
        // Reports the backend name and the number of rows tried.
        std::printf("figure: TestBadInputWindows-%s texts tried in boxes %d\n", qPrintable(TestDb::backend()),
                    g_inputsTried);
    }

    void searchBox_data() { hostileTexts(); }
    void searchBox()
    {
        QFETCH(QString, text);
        const QString name = QStringLiteral("前") + text + QStringLiteral("后");
        // Documents added by earlier rows stay in the root. The row loop below therefore also
        // requires that none of them holds this row's text.
        addDocument(name);
        // The prompt is created before the window opens, so every message the window raises is
        // captured.
        ScriptedPrompt prompt;
        openRootList();
        // A failing QVERIFY inside openRootList returns only from that helper, so the case checks
        // for a recorded failure itself before touching the window.
        if (QTest::currentTestFailed())
            return;

        auto* box = m_list->findChild<QLineEdit*>("txtSearch");
        box->setText(text);
        QTest::mouseClick(m_list->findChild<QPushButton*>("cmdSearch"), Qt::LeftButton);
        QVERIFY2(prompt.shown.isEmpty(), qPrintable(prompt.texts().join('|')));
        // The document of the text, and only names that hold the typed text literally.
        const QString typed = box->text().trimmed();
        QVERIFY2(rows().contains(name + QStringLiteral(".txt")), qPrintable(rows().join('|').left(300)));
        for (const QString& row : rows())
            QVERIFY2(row.contains(typed, Qt::CaseInsensitive), qPrintable(row.left(300)));
        // The other entries of the window's tag are still there.
        QCOMPARE(ListTag(m_list->tag()).ReadTag(QStringLiteral("ClassID")), QString::number(m_root));
        QCOMPARE(ListTag(m_list->tag()).ReadTag(QStringLiteral("CurrentPage")), QStringLiteral("1"));
    }

    // A NUL character in any field of the advanced search is refused with a message, and the list keeps its
    // rows and its search.
    void advancedSearchRefusesNul_data()
    {
        QTest::addColumn<QString>("field");
        for (const char* field : {"Text1", "Text2", "Text3", "Text4"})
            QTest::newRow(field) << QString::fromLatin1(field);
    }
    void advancedSearchRefusesNul()
    {
        QFETCH(QString, field);
        ScriptedPrompt prompt;
        openRootList();
        if (QTest::currentTestFailed())
            return;
        const QStringList before = rows();
        const QString tagBefore = m_list->tag();
        QTest::mouseClick(m_list->findChild<QPushButton*>("cmdAdvanced"), Qt::LeftButton);
        auto* search = m_list->findChild<QWidget*>("frmSearch");
        QVERIFY(search);
        // QChar(0) places a real NUL character inside the string, between "a" and "b".
        search->findChild<QLineEdit*>(field)->setText(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
        QTest::mouseClick(search->findChild<QPushButton*>("cmdFind"), Qt::LeftButton);
        // Exactly one message, with this wording, is expected.
        QCOMPARE(prompt.texts(), QStringList{"关键字不能包含空字符。"});
        QCOMPARE(rows(), before);
        QCOMPARE(m_list->tag(), tagBefore);
        search->close();
    }

    void folderEditorName_data() { hostileTexts(); }
    void folderEditorName()
    {
        QFETCH(QString, text);
        ScriptedPrompt prompt;
        prompt.answers.enqueue(Prompt::Answer::No); // no further folder
        frmZyml editor;
        editor.prepareNew(m_root);
        auto* name = editor.findChild<QLineEdit*>("Text1");
        name->setText(text);
        // The text is read back after setText because a QLineEdit may change it, for example by
        // cutting it at its maxLength; the stored name is compared with this value.
        const QString shown = name->text(); // what the box takes
        const int before = db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class")).toInt();
        editor.save();
        const int after = db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class")).toInt();
        // The folder count decides the outcome. If it is unchanged, the name was refused and a
        // message is required; otherwise exactly one folder must have been added.
        if (after == before) {
            QVERIFY2(!prompt.texts().isEmpty(), "a refused name must come with a message");
            return;
        }
        QCOMPARE(after, before + 1);
        // ORDER BY ID DESC takes the root's newest child, the folder just saved, provided IDs grow
        // with each insert.
        QCOMPARE(
            db().scalar(QStringLiteral("SELECT MC FROM T_Hx_Class WHERE UpID=? ORDER BY ID DESC"), {m_root}).toString(),
            shown);
    }
};

PELMORA_TEST_MAIN(TestBadInputWindows)
#include "TestBadInputWindows.moc"
