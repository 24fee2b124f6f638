/*
 * Exercises the new-document window `frmNewDoc` against a test database that is reset before each
 * test. A `ScriptedPrompt` records every message the window shows and supplies queued answers and
 * dialog results. `initTestCase` configures LibreOffice to run headless and signs in u1 as a
 * non-manager. `init` gives each test a fresh database holding u1 and one folder, plus a fresh
 * prompt. `cleanup` closes any document or new-document window a test left open. The helpers find
 * widgets by object name (VS1, cmdSave, TabStrip1, Text2, Combo1), so renaming a widget in the
 * form breaks these tests.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "docstore/BlankTemplates.h"
#include "docstore/ContentStore.h"
#include "docstore/LibreOfficeBridge.h"
#include "gui/docstore/frmDocument.h"
#include "gui/docstore/frmNewDoc.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

// The new-document window of the signed-in plain user u1, with LibreOffice running for real (headless) behind
// the document window it opens.
class TestNewDocWindow : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Set once in `initTestCase`; the test that needs a real office skips when it is false and
    // gives `m_whyNot` as the reason.
    bool m_haveOffice = false;
    QString m_whyNot;
    // Recreated in `init` and destroyed in `cleanup`, so each test starts with empty answer queues
    // and an empty record of shown prompts.
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // Id of the folder row that `init` inserts; every window is opened with it as the target, and
    // the tests compare the created document's class with it.
    qint64 m_folder = 0;

    Db& db() { return m_t.db(); }
    ScriptedPrompt& prompt() { return *m_prompt; }
    // Returns the first column of the first row as a 64-bit integer, so it serves both `COUNT(*)`
    // queries and single-value lookups such as `IsKey`.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    // Inserts a template row (`IsMB`=1) whose `IsMBGK` is `library`; in
    // `tabsRefusalsAndTemplateMenu`, library 2 shows on tab 0, 0 on tab 1 (only for its creator)
    // and 1 on tab 2.
    qint64 addTemplate(const QString& name, const QString& ext, int library, const QString& creator)
    {
        // `FileSize` is fixed at 4 to match the four bytes of "tmpl" stored below.
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,IsMB,IsMBGK,"
                           "IsCSBB) VALUES(?,?,4,0,?,0,1,?,1)"),
            {name, ext, creator, library});
        QString error;
        // A failed store only logs a warning; the row id is returned anyway, so the template still
        // lists but has no content.
        if (!ContentStore(db()).storeBytes(id, name, ext, "tmpl", &error))
            qWarning("%s", qPrintable(error));
        return id;
    }
    // The window as the main window opens it: u1's folder chosen as the target.
    static QPointer<frmNewDoc> openWindow(qint64 folder)
    {
        QPointer<frmNewDoc> w = new frmNewDoc;
        // The label is two backslashes followed by the folder name, the same text later expected
        // as `Combo1`'s current entry and in the document's location panel.
        w->addTarget(QStringLiteral("\\\\文件夹"), folder);
        w->show();
        return w;
    }
    // Looks the template list up by object name; callers dereference the result without a null
    // check.
    static QListWidget* list(frmNewDoc* w) { return w->findChild<QListWidget*>(QStringLiteral("VS1")); }
    static QStringList texts(frmNewDoc* w)
    {
        QStringList t;
        for (int i = 0; i < list(w)->count(); ++i)
            t << list(w)->item(i)->text();
        return t;
    }
    static void select(frmNewDoc* w, const QString& text)
    {
        // Demands exactly one exact match, so two templates shown under the same text fail the
        // test; a failed check returns only from this helper.
        const QList<QListWidgetItem*> found = list(w)->findItems(text, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(text));
        list(w)->setCurrentItem(found.first());
        QVERIFY(found.first()->isSelected());
    }
    static void clickSave(frmNewDoc* w) { w->findChild<QPushButton*>(QStringLiteral("cmdSave"))->click(); }
    // Switches tabs through the tab bar's index; the tests read the list straight afterwards,
    // expecting it to hold that tab's templates.
    static void setTab(frmNewDoc* w, int tab)
    {
        w->findChild<QTabBar*>(QStringLiteral("TabStrip1"))->setCurrentIndex(tab);
    }

private Q_SLOTS:
    void initTestCase()
    {
        LibreOfficeBridge::Settings settings = LibreOfficeBridge::defaultSettings();
        settings.headless = true;
        // 600000 ms is ten minutes.
        settings.lingerMs = 600000;
        LibreOfficeBridge::setSettings(settings);
        // Checked after the settings are applied, so the probe uses the headless settings;
        // `m_whyNot` receives the reason when no office is found.
        m_haveOffice = LibreOfficeBridge::isInstalled(settings, &m_whyNot);
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(ProfileDirs::ensureWorkingDirs());
        // The session user is set once for all tests, but the matching `T_User` row is inserted in
        // `init` because each reset empties the table.
        Session& s = Session::instance();
        s.setDb(&m_t.db());
        s.user.usercode = QStringLiteral("u1");
        s.user.xm = QStringLiteral("用户一");
        s.user.bmmc = QStringLiteral("办公室");
        s.user.ismanager = false;
    }
    void init()
    {
        QVERIFY(m_t.reset());
        // `UserQX` ',17,' grants right 17 only; the public-library refusal in
        // `tabsRefusalsAndTemplateMenu` depends on right 18 being absent.
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID,UserQX) VALUES('u1','用户一',1,',17,')")));
        m_folder = db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID) VALUES('文件夹',0)"), {});
        m_prompt = std::make_unique<ScriptedPrompt>();
    }
    void cleanup()
    {
        // Five No answers are queued before each document window closes, so the queue can answer
        // any question that closing asks.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* doc = qobject_cast<frmDocument*>(top)) {
                for (int i = 0; i < 5; ++i)
                    prompt().answers.enqueue(Prompt::Answer::No);
                doc->close();
            }
            if (qobject_cast<frmNewDoc*>(top))
                top->close();
        }
        // Lets pending events run, so the closes take effect while the prompt still exists.
        QTest::qWait(0);
        m_prompt.reset();
    }
    // The session must not keep a pointer to the test database once the test object is gone.
    void cleanupTestCase() { Session::instance().setDb(nullptr); }

    // The main path: a seeded blank template, a name, the folder; the document opens writable in a document
    // window, locked by its creator until that window closes, and the new-document window closes.
    void createsAndOpensADocument()
    {
        if (!m_haveOffice)
            QSKIP(qPrintable(QStringLiteral("needs LibreOffice: ") + m_whyNot));
        // Seeding runs in its own transaction; the templates it creates belong to Admin and appear
        // on the first tab.
        QVERIFY(db().transaction());
        QString error;
        QVERIFY2(BlankTemplates::seed(db(), QStringLiteral("Admin"), &error), qPrintable(error));
        QVERIFY(db().commit());

        QPointer<frmNewDoc> w = openWindow(m_folder);
        QCOMPARE(w->windowTitle(), QStringLiteral("新建文档"));
        QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("Text2"))->text(), QStringLiteral("无标题"));
        QCOMPARE(w->findChild<QComboBox*>(QStringLiteral("Combo1"))->currentText(), QStringLiteral("\\\\文件夹"));
        QCOMPARE(texts(w), (QStringList{QStringLiteral("空白演示文稿.pptx"), QStringLiteral("空白表格.xlsx"),
                                        QStringLiteral("空白文档.docx")}));
        QVERIFY(!list(w)->item(0)->icon().isNull());

        select(w, QStringLiteral("空白表格.xlsx"));
        // Leading and trailing spaces and an ASCII colon go in; the caption checked below expects
        // "预算：2027.xlsx", so the name is trimmed, the colon becomes a fullwidth one, and the
        // template's extension is appended.
        w->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral(" 预算:2027 "));
        clickSave(w);
        // An empty prompt record means the save finished without any message or question.
        QVERIFY2(prompt().shown.isEmpty(), qPrintable(prompt().texts().join('|')));
        // `createdWindow` is read while `w` still exists; once the window is destroyed, the
        // `QPointer` turns null and the loop below finds the document window among the top-level
        // widgets instead.
        QPointer<frmDocument> doc = w ? w->createdWindow() : nullptr;
        QTRY_VERIFY(!w);
        if (!doc) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<frmDocument*>(top))
                    doc = d;
            }
        }
        QVERIFY(doc);
        QCOMPARE(doc->caption(), QStringLiteral("预算：2027.xlsx"));
        QCOMPARE(doc->classId(), m_folder);
        QCOMPARE(doc->panelText(2), QStringLiteral("状态：可写"));
        QCOMPARE(doc->panelText(3), QStringLiteral("当前版本号：1 (默认版本)"));
        QVERIFY(doc->panelText(1).startsWith(QStringLiteral("位置：\\\\文件夹    创建时间：")));
        const qint64 id = doc->fileId();
        // The count returns the `IsKey` value itself, so 1 means the row is locked with u1 as
        // `KeyUser`.
        QCOMPARE(count(QStringLiteral("SELECT IsKey FROM T_FileInfo WHERE ID=? AND KeyUser='u1'"), {id}), qint64(1));
        QCOMPARE(count(QStringLiteral("SELECT FileHXClass FROM T_FileInfo WHERE ID=?"), {id}), m_folder);

        doc->close();
        // Waits up to 10 s for the document window to be destroyed; the lock is expected to be
        // released by then.
        QTRY_VERIFY_WITH_TIMEOUT(!doc, 10000);
        QCOMPARE(count(QStringLiteral("SELECT IsKey FROM T_FileInfo WHERE ID=?"), {id}), qint64(0));
    }

    // The tabs, the refusals, the name box's key filter and the template menu's owner rule.
    // The name box takes no name that the store would refuse later: 83 Chinese characters fit whatever the type
    // ("name.pptx" within 255 bytes), the 84th is not taken, typed or pasted.
    void theNameBoxHoldsOnlyNamesTheStoreTakes()
    {
        QPointer<frmNewDoc> w = openWindow(m_folder);
        auto* name = w->findChild<QLineEdit*>(QStringLiteral("Text2"));
        name->clear();
        for (int i = 0; i < 90; ++i) {
            // A key press with `Key_unknown` but carrying text makes the line edit insert that
            // text, as typing would; of 90 presses, 83 are kept.
            QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x62a5)));
            QApplication::sendEvent(name, &typed);
        }
        // At three UTF-8 bytes per character, 83 give 249 bytes, and with ".pptx" the name is 254
        // bytes, within 255. An 84th gives 252 + 5 = 257.
        QCOMPARE(name->text(), QString(83, QChar(0x62a5)));
        name->clear();
        QGuiApplication::clipboard()->setText(QString(84, QChar(0x62a5)));
        name->paste();
        // An over-long paste is refused whole rather than truncated, leaving the emptied box
        // empty.
        QCOMPARE(name->text(), QString());
        QGuiApplication::clipboard()->setText(QString(83, QChar(0x62a5)));
        name->paste();
        QCOMPARE(name->text(), QString(83, QChar(0x62a5)));
    }

    void tabsRefusalsAndTemplateMenu()
    {
        // Libraries 2, 0 and 1, each with one template by Admin and, for 0 and 1, one by u1, so
        // each tab's filter is checked against both owners.
        addTemplate(QStringLiteral("公文"), QStringLiteral("docx"), 2, QStringLiteral("Admin"));
        addTemplate(QStringLiteral("他人私有"), QStringLiteral("docx"), 0, QStringLiteral("Admin"));
        addTemplate(QStringLiteral("我的私有"), QStringLiteral("xlsx"), 0, QStringLiteral("u1"));
        addTemplate(QStringLiteral("他人公共"), QStringLiteral("pptx"), 1, QStringLiteral("Admin"));
        const qint64 own = addTemplate(QStringLiteral("我的公共"), QStringLiteral("docx"), 1, QStringLiteral("u1"));
        QPointer<frmNewDoc> w = openWindow(m_folder);
        QCOMPARE(texts(w), QStringList{QStringLiteral("公文.docx")});
        setTab(w, 1);
        QCOMPARE(texts(w), QStringList{QStringLiteral("我的私有.xlsx")});
        setTab(w, 2);
        // `我的公共` is listed before `他人公共` even though it was inserted later.
        QCOMPARE(texts(w), (QStringList{QStringLiteral("我的公共.docx"), QStringLiteral("他人公共.pptx")}));

        // Nothing chosen, then the public library without right 18: refused, nothing stored.
        const qint64 rows = count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo"));
        list(w)->clearSelection();
        clickSave(w);
        QCOMPARE(prompt().lastText(), QStringLiteral("请先选定需要创建的文档类型。"));
        select(w, QStringLiteral("他人公共.pptx"));
        // Index 1 of the target combo is the public template library, which the refusal message
        // names.
        w->findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(1);
        clickSave(w);
        QCOMPARE(prompt().lastText(),
                 QStringLiteral("对不起，你没有将文档存储至公共模板库的权限(请与系统管理员联系)。"));
        QCOMPARE(prompt().lastIcon(), Prompt::Icon::Error);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")), rows);
        // After a refusal the save button stays enabled, so the user can try again.
        QVERIFY(w->findChild<QPushButton*>(QStringLiteral("cmdSave"))->isEnabled());

        // Typed characters a name cannot carry are dropped.
        auto* name = w->findChild<QLineEdit*>(QStringLiteral("Text2"));
        name->clear();
        for (const QString& key : {QStringLiteral("a"), QStringLiteral(":"), QStringLiteral("["), QStringLiteral("b")})
            QTest::keyClick(name, key.at(0).toLatin1());
        QCOMPARE(name->text(), QStringLiteral("ab"));

        // Another's template is neither deleted nor renamed; the own one is deleted after the question.
        auto* remove = w->findChild<QAction*>(QStringLiteral("mnuDelete"));
        auto* rename = w->findChild<QAction*>(QStringLiteral("mnuRename"));
        // `他人公共.pptx` is still selected from the refusal step, so both actions below are tried on
        // another user's template.
        prompt().clear();
        remove->trigger();
        QCOMPARE(prompt().texts(), QStringList{QStringLiteral("不允许删除别人创建的模板。")});
        rename->trigger();
        QCOMPARE(prompt().lastText(), QStringLiteral("不允许重命名别人创建的模板。"));
        QCOMPARE(texts(w).size(), 2);

        // The own template is renamed through the rename dialog in template mode, proposed without its extension.
        select(w, QStringLiteral("我的公共.docx"));
        QString proposed;
        // `trigger` blocks inside the modal rename dialog's event loop, so this timer finds the
        // dialog by object name `frmNewName`. It records the proposed name, enters a new one and
        // clicks OK. It then stops and deletes itself. `proposed` is captured by reference, which
        // stays valid because the dialog closes before this test returns.
        auto* poll = new QTimer(this);
        poll->setInterval(20);
        connect(poll, &QTimer::timeout, this, [poll, &proposed] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != QLatin1String("frmNewName"))
                return;
            poll->stop();
            poll->deleteLater();
            auto* text = modal->findChild<QLineEdit*>(QStringLiteral("Text1"));
            proposed = text->text();
            text->setText(QStringLiteral(" 公共:新 "));
            modal->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        poll->start();
        prompt().clear();
        rename->trigger();
        QCOMPARE(proposed, QStringLiteral("我的公共"));
        // The new name is trimmed and its colon made fullwidth, like a document name. The stored
        // `FileName` keeps no extension.
        QCOMPARE(texts(w), (QStringList{QStringLiteral("公共：新.docx"), QStringLiteral("他人公共.pptx")}));
        QCOMPARE(db().scalar(QStringLiteral("SELECT FileName FROM T_FileInfo WHERE ID=?"), {own}).toString(),
                 QStringLiteral("公共：新"));

        // The list was refilled by the rename, so the renamed template is selected again.
        select(w, QStringLiteral("公共：新.docx"));
        prompt().clear();
        // The first delete is answered No and must leave the row; the second is answered Yes.
        prompt().answers.enqueue(Prompt::Answer::No);
        remove->trigger();
        QCOMPARE(prompt().texts(), QStringList{QStringLiteral("确定删除选定的模板吗？")});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE ID=?"), {own}), qint64(1));
        prompt().answers.enqueue(Prompt::Answer::Yes);
        remove->trigger();
        QCOMPARE(prompt().lastText(), QStringLiteral("删除成功。"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE ID=?"), {own}), qint64(0));
        QCOMPARE(texts(w), QStringList{QStringLiteral("他人公共.pptx")});
        w->close();
    }
};

PELMORA_TEST_MAIN(TestNewDocWindow)
#include "TestNewDocWindow.moc"
