/*
 * Tests `DocumentDetailPanel`, whose tab strip holds a properties pane, an access log, versions,
 * public folders, shares and reminders. Each test adds its own rows, looks up the panel's widgets
 * and toolbar actions by object name, and then checks the messages recorded by `ScriptedPrompt`
 * and the rows left in the database. `init` rebuilds the same base for every test: users u1 and
 * u2, the folder "项目", and u1's default version of plan.doc. Its content is two chunks plus five
 * bytes, so it is stored as three chunk rows. `cleanup` drops the blocking trigger that one test
 * creates, so later tests can update `T_FileInfo` again.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "docstore/ContentStore.h"
#include "gui/app/Twips.h"
#include "gui/docstore/frmOpenFile.h"
#include "gui/docstore/frmWddy.h"
#include "gui/lists/DocumentDetailPanel.h"
#include "lists/ListTag.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

// The detail panel of u1's document plan.doc (two chunks and a bit) in his folder "项目"; u2 is another plain user.
class TestDetailPanel : public QObject
{
    Q_OBJECT

    TestDb m_t;
    qint64 m_folder = 0;
    qint64 m_plan = 0;
    // Built in `initTestCase` as 2 × `ContentStore::ChunkSize` + 5 bytes of 'p', so it fills two
    // chunks and starts a third.
    QByteArray m_content;

    Db& db() { return m_t.db(); }

    // Changes only the user code and the manager flag of the shared `Session`. Other fields, such
    // as the `hxfwqx` set in folderPickerSetsTheHiddenFolderId, carry over to later tests.
    void signIn(const QString& code, bool manager = false)
    {
        Session& s = Session::instance();
        s.user.usercode = code;
        s.user.ismanager = manager;
    }
    // Adds a document row in `m_folder` with FileKey equal to its name and stores its bytes. An
    // `upId` of 0 marks a default version; any other value points at the default version. A `vers`
    // of 0 is shown as an attachment. A failed store only logs a warning, and the id is returned
    // anyway.
    qint64 addRow(const QString& name, const QString& creator, qint64 upId, int vers, int isCsbb,
                  const QByteArray& bytes = "abc")
    {
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,FileKey,UpID,"
                           "IsCSBB,FileVers) VALUES(?,'doc',?,?,?,?,?,?,?)"),
            {name, qint64(bytes.size()), m_folder, creator, name, upId, isCsbb, vers});
        QString error;
        if (!ContentStore(db()).storeBytes(id, name, QStringLiteral("doc"), bytes, &error))
            qWarning() << error;
        return id;
    }
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    QString text(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toString(); }

    static QTableWidget* grid(DocumentDetailPanel& p, const char* name)
    {
        return p.findChild<QTableWidget*>(QLatin1String(name));
    }
    // Returns null when either the toolbar or the action is missing.
    static QAction* action(DocumentDetailPanel& p, const char* toolbar, const char* key)
    {
        auto* bar = p.findChild<QToolBar*>(QLatin1String(toolbar));
        return bar ? bar->findChild<QAction*>(QLatin1String(key)) : nullptr;
    }
    // Fails with the action key as the message when the action is missing or disabled, and only
    // triggers it otherwise.
    static void trigger(DocumentDetailPanel& p, const char* toolbar, const char* key)
    {
        QAction* a = action(p, toolbar, key);
        QVERIFY2(a, key);
        QVERIFY2(a->isEnabled(), key);
        a->trigger();
    }
    static QLineEdit* edit(DocumentDetailPanel& p, const char* name)
    {
        return p.findChild<QLineEdit*>(QLatin1String(name));
    }
    static QPlainTextEdit* textEdit(DocumentDetailPanel& p, const char* name)
    {
        return p.findChild<QPlainTextEdit*>(QLatin1String(name));
    }
    // Clicks the centre of the tab with the mouse, so the panel reacts as it would to the user
    // rather than to `selectTab`.
    static void clickTab(DocumentDetailPanel& p, int index)
    {
        auto* tabs = p.findChild<QTabBar*>(QStringLiteral("TabStrip1"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }
    // Reads the texts of column `c` from the top row down.
    static QStringList column(QTableWidget* g, int c)
    {
        QStringList cells;
        for (int row = 0; row < g->rowCount(); ++row)
            cells << g->item(row, c)->text();
        return cells;
    }
    static QStringList headers(QTableWidget* g)
    {
        QStringList h;
        for (int c = 0; c < g->columnCount(); ++c)
            h << g->horizontalHeaderItem(c)->text();
        return h;
    }
    static void selectAll(QTableWidget* g)
    {
        // The first row is made current before everything is selected, so a current row exists as
        // well as the selection.
        g->setCurrentCell(0, 1);
        g->selectAll();
    }

    void dropKeepRow()
    {
        // PostgreSQL drops a trigger by table, while SQLite needs only the trigger name. The
        // result is not checked, because usually there is no trigger to drop.
        db().run(TestDb::isPostgres() ? QStringLiteral("DROP TRIGGER IF EXISTS keep_row ON T_FileInfo")
                                      : QStringLiteral("DROP TRIGGER IF EXISTS keep_row"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(ProfileDirs::ensureWorkingDirs());
        Session::instance().setDb(&m_t.db());
        // Two full chunks and five bytes more, so three chunk rows are stored.
        m_content = QByteArray(ContentStore::ChunkSize * 2 + 5, 'p');
    }
    void init()
    {
        QVERIFY(m_t.reset());
        signIn(QStringLiteral("u1"));
        QVERIFY(
            db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES('u1','用户一',1),('u2','用户二',1)")));
        m_folder =
            db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('项目',0,0)"), {});
        // plan is version 1, a default version (upId 0), with IsCSBB set to 1.
        m_plan = addRow(QStringLiteral("plan"), QStringLiteral("u1"), 0, 1, 1, m_content);
    }

    void cleanup() { dropKeepRow(); }

    void tabClickWithoutADocumentLeavesThePaneInFront()
    {
        DocumentDetailPanel p;
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        // With no document shown, a click on the versions tab falls back to the properties pane.
        clickTab(p, DocumentDetailPanel::VersionsTab);
        QCOMPARE(p.currentTab(), int(DocumentDetailPanel::PropertiesTab));
        QCOMPARE(p.findChild<QTabBar*>(QStringLiteral("TabStrip1"))->currentIndex(), 0);

        p.showDocument(m_plan);
        clickTab(p, DocumentDetailPanel::VersionsTab);
        QCOMPARE(p.currentTab(), int(DocumentDetailPanel::VersionsTab));
        QCOMPARE(grid(p, "gridVersions")->rowCount(), 1);
        // A list reload without a selection: the versions pane stays as it is.
        p.setSelectedDocument(0);
        clickTab(p, DocumentDetailPanel::SharesTab);
        QCOMPARE(p.currentTab(), int(DocumentDetailPanel::VersionsTab));
        QCOMPARE(p.findChild<QTabBar*>(QStringLiteral("TabStrip1"))->currentIndex(),
                 int(DocumentDetailPanel::VersionsTab));
    }

    void rowClickFillsThePropertiesAndShowsTabOne()
    {
        // v2 points at plan, so it is not a default version.
        const qint64 v2 = addRow(QStringLiteral("plan"), QStringLiteral("u1"), m_plan, 2, 0);
        ScriptedPrompt prompt;
        DocumentDetailPanel p;
        p.selectTab(DocumentDetailPanel::PropertiesTab);
        p.showDocument(m_plan);
        QVERIFY(prompt.shown.isEmpty());
        // The folder path starts with two backslash characters before the folder name.
        QCOMPARE(edit(p, "txtClass")->text(), QStringLiteral("\\\\项目"));
        QCOMPARE(edit(p, "txtClassID")->text(), QString::number(m_folder));
        QCOMPARE(edit(p, "txtFileName")->text(), QStringLiteral("plan"));
        QCOMPARE(edit(p, "txtCreator")->text(), QStringLiteral("u1"));
        QCOMPARE(edit(p, "txtFileSize")->text(), QStringLiteral("1.25MB"));
        QCOMPARE(textEdit(p, "txtFileKey")->toPlainText(), QStringLiteral("plan"));
        QVERIFY(!edit(p, "txtAddTime")->text().isEmpty());

        // Showing a version that is not the default one gives an error and keeps the properties
        // tab.
        p.showDocument(v2);
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("该文档非默认版本。")});
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        QCOMPARE(p.currentTab(), int(DocumentDetailPanel::PropertiesTab));

        prompt.clear();
        // An id that has no row gives the "此记录不存在。" message.
        p.showDocument(987654);
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("此记录不存在。")});
    }

    void fileNameRefusesPathAndQuoteCharacters()
    {
        DocumentDetailPanel p;
        p.showDocument(m_plan);
        QLineEdit* name = edit(p, "txtFileName");
        name->setFocus();
        // Moves the cursor to the end without selecting, so each accepted character is appended.
        name->end(false);
        for (const QString& c : {QStringLiteral("."), QStringLiteral("/"), QStringLiteral("|"), QStringLiteral("x")}) {
            // Raw key presses that carry only text: '.', '/' and '|' are refused and 'x' is kept,
            // which leaves "planx".
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, c);
            QApplication::sendEvent(name, &press);
        }
        QCOMPARE(name->text(), QStringLiteral("planx"));
    }

    // Each row gives one error message: keywords that are empty or blank, a missing date, a date
    // that cannot be parsed, or u2, who is neither the creator nor a manager.
    void savingRefusesBadInputAndChangesNothing_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QString>("addTime");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty keywords") << "u1"
                                        << ""
                                        << "2010-9-6"
                                        << "*号为必填项。";
        QTest::newRow("blank keywords") << "u1"
                                        << "  "
                                        << "2010-9-6"
                                        << "*号为必填项。";
        QTest::newRow("no date") << "u1"
                                 << "k"
                                 << ""
                                 << "*号为必填项。";
        QTest::newRow("not a date") << "u1"
                                    << "k"
                                    << "2010-13-45"
                                    << "导入日期必须为日期型（如2010-9-6）。";
        QTest::newRow("neither creator nor manager") << "u2"
                                                     << "k"
                                                     << "2010-9-6"
                                                     << "对不起，你没有修改权限(仅文档创建者与管理员拥有此权限)。";
    }
    void savingRefusesBadInputAndChangesNothing()
    {
        QFETCH(QString, user);
        QFETCH(QString, keywords);
        QFETCH(QString, addTime);
        QFETCH(QString, message);
        signIn(user);
        ScriptedPrompt prompt;
        DocumentDetailPanel p;
        p.showDocument(m_plan);
        // The name is always changed as well, so the checks below show that neither the row nor
        // the chunk names were touched.
        edit(p, "txtFileName")->setText(QStringLiteral("renamed"));
        textEdit(p, "txtFileKey")->setPlainText(keywords);
        edit(p, "txtAddTime")->setText(addTime);
        trigger(p, "tbrProperties", "save");
        QCOMPARE(prompt.texts(), QStringList{message});
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        QCOMPARE(text(QStringLiteral("SELECT FileName FROM T_FileInfo WHERE ID=?"), {m_plan}), QStringLiteral("plan"));
        QCOMPARE(text(QStringLiteral("SELECT FileKey FROM T_FileInfo WHERE ID=?"), {m_plan}), QStringLiteral("plan"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData WHERE FileID=? AND FileName LIKE 'plan.doc.%'"),
                       {m_plan}),
                 3);
    }

    void savingARemovedDocumentSaysSo()
    {
        ScriptedPrompt prompt;
        DocumentDetailPanel p;
        p.showDocument(m_plan);
        // The row is deleted after the panel has loaded it, so the save finds no record.
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_FileInfo WHERE ID=?"), {m_plan}));
        trigger(p, "tbrProperties", "save");
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("无此记录。")});
    }

    // Saving with a new name, keywords, memo, date and folder id (`other`) stores every field in
    // one go.
    void renameKeepsTheDocumentOpenable()
    {
        const qint64 other = db().insertReturningId(
            QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('归档',?,0)"), {m_folder});
        ScriptedPrompt prompt;
        DocumentDetailPanel p;
        p.showDocument(m_plan);
        // A typed name the key filter let through by pasting is cleaned on saving.
        edit(p, "txtFileName")->setText(QStringLiteral("季度报告 v2?"));
        textEdit(p, "txtFileKey")->setPlainText(QStringLiteral("季度"));
        textEdit(p, "txtFileMemo")->setPlainText(QStringLiteral("line 1\nline 2"));
        edit(p, "txtAddTime")->setText(QStringLiteral("2010-9-6"));
        edit(p, "txtClassID")->setText(QString::number(other));
        trigger(p, "tbrProperties", "save");
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("执行成功。")});
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::None);

        QSqlQuery q = db().exec(
            QStringLiteral("SELECT FileName, FileKey, FileMemo, FileHXClass, AddTime FROM T_FileInfo WHERE ID=?"),
            {m_plan});
        QVERIFY(q.next());
        const QString name = q.value(0).toString();
        // The ASCII '?' is stored as the full-width '？', so "季度报告 v2?" becomes "季度报告 v2？".
        QCOMPARE(name, QStringLiteral("季度报告 v2？"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("季度"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("line 1\nline 2"));
        QCOMPARE(q.value(3).toLongLong(), other);
        // A date given without a time is stored as midnight.
        QCOMPARE(Dialect::toDateTime(q.value(4)), QDateTime(QDate(2010, 9, 6), QTime(0, 0)));
        q.finish();

        QTemporaryDir dir;
        QString error;
        const QString target = dir.filePath(QStringLiteral("out.doc"));
        // Restoring by the new name returns the full original content, which shows that the chunk
        // rows were renamed along with the document.
        QVERIFY2(ContentStore(db()).restoreToFile(m_plan, name, QStringLiteral("doc"), target, {}, &error),
                 qPrintable(error));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), m_content);
    }

    void renameIsUndoneWhenTheRowCannotBeStored()
    {
        const bool pg = TestDb::isPostgres();
        // PostgreSQL needs a trigger function first. SQLite raises the abort inside the trigger
        // body. Either way, every UPDATE on T_FileInfo fails with the text 'kept'.
        if (pg)
            QVERIFY(db().run(QStringLiteral("CREATE OR REPLACE FUNCTION keep_row() RETURNS trigger AS $$ BEGIN "
                                            "RAISE EXCEPTION 'kept'; END $$ LANGUAGE plpgsql")));
        QVERIFY2(db().run(pg ? QStringLiteral("CREATE TRIGGER keep_row BEFORE UPDATE ON T_FileInfo FOR EACH ROW "
                                              "EXECUTE FUNCTION keep_row()")
                             : QStringLiteral("CREATE TRIGGER keep_row BEFORE UPDATE ON T_FileInfo "
                                              "BEGIN SELECT RAISE(ABORT,'kept'); END")),
                 qPrintable(db().lastError()));
        ScriptedPrompt prompt;
        DocumentDetailPanel p;
        p.showDocument(m_plan);
        edit(p, "txtFileName")->setText(QStringLiteral("renamed"));
        trigger(p, "tbrProperties", "save");
        // The trigger is dropped straight after the save, so a failed check below cannot leave it
        // in place; `cleanup` drops it too.
        dropKeepRow();
        // One error message carries the database text. The three chunks still carry the old name,
        // and restoring by "plan" still works, so the chunk rename was undone.
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        QVERIFY(prompt.lastText().contains(QLatin1String("kept")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData WHERE FileID=? AND FileName LIKE 'plan.doc.%'"),
                       {m_plan}),
                 3);
        QTemporaryDir dir;
        QString error;
        QVERIFY2(ContentStore(db()).restoreToFile(m_plan, QStringLiteral("plan"), QStringLiteral("doc"),
                                                  dir.filePath(QStringLiteral("out.doc")), {}, &error),
                 qPrintable(error));
    }

    void folderPickerSetsTheHiddenFolderId()
    {
        const qint64 other = db().insertReturningId(
            QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('归档',?,0)"), {m_folder});
        // The picker tree is built from the user's `hxfwqx` folder, which here is `m_folder`.
        Session::instance().user.hxfwqx = QString::number(m_folder);
        DocumentDetailPanel p;
        p.show();
        p.showDocument(m_plan);
        auto* tree = p.findChild<QTreeWidget*>(QStringLiteral("treeClass"));
        QVERIFY(!tree->isVisible());
        // The tree stays hidden until `cmdSelect` is clicked, and a click on "归档" hides it again.
        // That click writes the folder id to the hidden `txtClassID` and the full path to
        // `txtClass`.
        p.findChild<QPushButton*>(QStringLiteral("cmdSelect"))->click();
        QVERIFY(tree->isVisible());
        const QList<QTreeWidgetItem*> items =
            tree->findItems(QStringLiteral("归档"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(items.size(), 1);
        Q_EMIT tree->itemClicked(items.first(), 0);
        QVERIFY(!tree->isVisible());
        QCOMPARE(edit(p, "txtClassID")->text(), QString::number(other));
        QCOMPARE(edit(p, "txtClass")->text(), QStringLiteral("\\\\项目\\\\归档"));
    }

    // `left` is the number of log rows still in the grid after deleting them all.
    void accessLogDeleteByAPlainUserKeepsOthersEntries_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::addColumn<bool>("ownDocument");
        QTest::addColumn<int>("left");
        QTest::newRow("plain user, own document") << false << true << 0;
        QTest::newRow("plain user, another's document") << false << false << 2;
        QTest::newRow("manager, another's document") << true << false << 0;
    }
    void accessLogDeleteByAPlainUserKeepsOthersEntries()
    {
        QFETCH(bool, manager);
        QFETCH(bool, ownDocument);
        QFETCH(int, left);
        // When the document is not u1's own, a document created by u2 is used.
        const qint64 d = ownDocument ? m_plan : addRow(QStringLiteral("theirs"), QStringLiteral("u2"), 0, 1, 1);
        // Three entries are added: from u1, from u2, and from "ghost", who has no `T_User` row.
        for (const char* user : {"u1", "u2", "ghost"})
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileOpenLog(FileID,Cznr,UserCode) VALUES(?,'opened',?)"),
                             {d, QLatin1String(user)}));
        signIn(QStringLiteral("u1"), manager);
        ScriptedPrompt prompt;
        DocumentDetailPanel p;
        p.showDocument(d);
        p.selectTab(DocumentDetailPanel::AccessLogTab);
        QTableWidget* g = grid(p, "gridLog");
        QCOMPARE(headers(g), (QStringList{"0", "ID", "操作帐号", "姓名", "操作内容", "操作时间"}));
        QVERIFY(g->isColumnHidden(0));
        // The entry of a user who no longer exists is not shown; newest first.
        QCOMPARE(column(g, 2), (QStringList{"u2", "u1"}));
        QCOMPARE(column(g, 3), (QStringList{"用户二", "用户一"}));
        selectAll(g);
        trigger(p, "tbrLog", "del");
        QCOMPARE(prompt.texts(),
                 QStringList{QStringLiteral("确定删除选中的访问记录吗？(仅文档创建者与管理员拥有此权限)")});
        // The confirmation defaults to No.
        QCOMPARE(prompt.shown.first().defaultAnswer, Prompt::Answer::No);
        QCOMPARE(g->rowCount(), left);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog WHERE FileID=?"), {d}), left + 1);
    }

    // Dates and other short cells show whole, also with a larger font; long texts keep their starting width.
    void gridDatesShowWhole()
    {
        // Sets the two times of plan's default version, which then appear in the versions grid.
        db().run(QStringLiteral("UPDATE T_FileInfo SET AddTime=?,UpdateTime=? WHERE ID=?"),
                 {QDateTime(QDate(2026, 11, 23), QTime(11, 39, 58)), QDateTime(QDate(2026, 12, 28), QTime(23, 59, 58)),
                  m_plan});
        DocumentDetailPanel p;
        QFont larger = p.font();
        // The font is scaled by 1.6, so the cells need more width than the starting widths given
        // in twips.
        larger.setPointSizeF(larger.pointSizeF() * 1.6);
        p.setFont(larger);
        p.resize(1200, 500);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        p.showDocument(m_plan);
        p.selectTab(DocumentDetailPanel::VersionsTab);
        QTableWidget* g = grid(p, "gridVersions");
        QCOMPARE(g->rowCount(), 1);
        const QFontMetrics fm(g->font());
        // Two focus-frame margins plus one pixel on each side, the padding a cell needs besides
        // its text.
        const int margins = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
        // The fixture shows the fault: at its starting width the date would be cut.
        QVERIFY(fm.horizontalAdvance(g->item(0, 3)->text()) + margins > twipsToPixels(2000));
        for (int c : {0, 2, 3, 4, 5, 6, 7})
            QVERIFY2(fm.horizontalAdvance(g->item(0, c)->text()) + margins <= g->columnWidth(c),
                     qPrintable(g->item(0, c)->text()));
        // The file name column keeps its starting width of 4000 twips.
        QCOMPARE(g->columnWidth(1), twipsToPixels(4000));
    }

    void versionsGridAndDeleteSkipTheProtectedRows()
    {
        const qint64 v2 = addRow(QStringLiteral("plan"), QStringLiteral("u1"), m_plan, 2, 0);
        const qint64 v3 = addRow(QStringLiteral("plan"), QStringLiteral("u1"), m_plan, 3, 0);
        const qint64 v4 = addRow(QStringLiteral("plan"), QStringLiteral("u1"), m_plan, 4, 0);
        // A version number of 0 makes this row an attachment.
        const qint64 att = addRow(QStringLiteral("extra"), QStringLiteral("u1"), m_plan, 0, 0);
        // v2 is locked by u2, and v3 is shared with u2.
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1,KeyUser='u2' WHERE ID=?"), {v2}));
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'u2',0)"), {v3}));
        ScriptedPrompt prompt;
        DocumentDetailPanel p;
        p.showDocument(m_plan);
        p.selectTab(DocumentDetailPanel::VersionsTab);
        QTableWidget* g = grid(p, "gridVersions");
        QCOMPARE(headers(g),
                 (QStringList{"ID", "文件名", "版本号", "创建时间", "最后更新时间", "创建者", "默认版本", "原始版本"}));
        QVERIFY(!g->isColumnHidden(0));
        // The attachment is listed first, then the versions by number. The version column has a
        // trailing space, and only plan is marked as default and original.
        QCOMPARE(column(g, 0), (QStringList{QString::number(att), QString::number(m_plan), QString::number(v2),
                                            QString::number(v3), QString::number(v4)}));
        QCOMPARE(column(g, 1), (QStringList{"extra.doc", "plan.doc", "plan.doc", "plan.doc", "plan.doc"}));
        QCOMPARE(column(g, 2), (QStringList{"附加文档 ", "1 ", "2 ", "3 ", "4 "}));
        QCOMPARE(column(g, 6), (QStringList{"", "是", "", "", ""}));
        QCOMPARE(column(g, 7), (QStringList{"", "是", "", "", ""}));
        QCOMPARE(g->verticalHeader()->defaultSectionSize(), 19);

        selectAll(g);
        // Deleting all rows removes only v4 and the attachment, together with their chunk rows.
        // plan as the default version, v2 as locked and v3 as shared stay in the grid.
        trigger(p, "tbrVersions", "scbb");
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY(prompt.shown.first().text.startsWith(QStringLiteral("确定删除选中的记录吗？")));
        QCOMPARE(prompt.shown.first().defaultAnswer, Prompt::Answer::No);
        QCOMPARE(column(g, 0), (QStringList{QString::number(m_plan), QString::number(v2), QString::number(v3)}));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData WHERE FileID IN(?,?)"), {v4, att}), 0);
    }

    void defaultVersionRules_data()
    {
        // The grid order is att, plan, v2, so "att" picks row 0 and "v2" picks row 2.
        QTest::addColumn<QString>("row"); // the grid row chosen: att or v2
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("message");
        QTest::newRow("attachment") << "att"
                                    << "u1" << false << "附加文档不允许设置为默认版本。";
        QTest::newRow("shared document") << "v2"
                                         << "u1" << true << "该文档的默认版本已被共享，不能更改其默认版本。";
        // Neither a manager nor the creator, u2 is refused without any message.
        QTest::newRow("neither manager nor creator") << "v2"
                                                     << "u2" << false << "";
    }
    void defaultVersionRules()
    {
        QFETCH(QString, row);
        QFETCH(QString, user);
        QFETCH(bool, shared);
        QFETCH(QString, message);
        const qint64 att = addRow(QStringLiteral("extra"), QStringLiteral("u1"), m_plan, 0, 0);
        const qint64 v2 = addRow(QStringLiteral("plan"), QStringLiteral("u1"), m_plan, 2, 0);
        if (shared)
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'u2',0)"),
                             {m_plan}));
        signIn(user);
        ScriptedPrompt prompt;
        DocumentDetailPanel p;
        QSignalSpy reload(&p, &DocumentDetailPanel::listReloadRequested);
        p.showDocument(m_plan);
        p.selectTab(DocumentDetailPanel::VersionsTab);
        grid(p, "gridVersions")->setCurrentCell(row == QLatin1String("att") ? 0 : 2, 1);
        trigger(p, "tbrVersions", "dqbb");
        QCOMPARE(prompt.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(reload.count(), 0);
        // No case changes anything: plan is still the only row with UpID 0, v2 still points at
        // plan, no log line is written and no list reload is requested.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE UpID=0")), 1);
        QCOMPARE(count(QStringLiteral("SELECT UpID FROM T_FileInfo WHERE ID=?"), {v2}), m_plan);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log")), 0);
        Q_UNUSED(att);
    }

    void newDefaultVersionReloadsGridAndList()
    {
        const qint64 v2 = addRow(QStringLiteral("plan"), QStringLiteral("u1"), m_plan, 2, 0);
        ScriptedPrompt prompt;
        DocumentDetailPanel p;
        QSignalSpy reload(&p, &DocumentDetailPanel::listReloadRequested);
        p.showDocument(m_plan);
        p.selectTab(DocumentDetailPanel::VersionsTab);
        // With no attachment, row 1 is v2.
        grid(p, "gridVersions")->setCurrentCell(1, 1);
        trigger(p, "tbrVersions", "dqbb");
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("默认版本设置成功。")});
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::None);
        QCOMPARE(reload.count(), 1);
        // Success requests one list reload and jumps back to the properties tab. The default mark
        // moves to v2, and plan now points at v2.
        QCOMPARE(p.currentTab(), int(DocumentDetailPanel::PropertiesTab));
        QCOMPARE(column(grid(p, "gridVersions"), 6), (QStringList{"", "是"}));
        QCOMPARE(count(QStringLiteral("SELECT UpID FROM T_FileInfo WHERE ID=?"), {m_plan}), v2);
    }

    void versionImportFromASharedWithMeListChecksTheShare_data()
    {
        // -1 adds no share; otherwise the value becomes IsReadOnly of u1's share on u2's document.
        QTest::addColumn<int>("share"); // -1 none, 0 read only, 1 writable
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("opens");
        QTest::newRow("no share") << -1 << "" << false;
        QTest::newRow("read-only share") << 0 << "对不起，您没有导入文档的权限。" << false;
        QTest::newRow("writable share") << 1 << "" << true;
    }
    void versionImportFromASharedWithMeListChecksTheShare()
    {
        QFETCH(int, share);
        QFETCH(QString, message);
        QFETCH(bool, opens);
        const qint64 d = addRow(QStringLiteral("theirs"), QStringLiteral("u2"), 0, 1, 1);
        if (share >= 0)
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'u1',?)"),
                             {d, share}));
        ScriptedPrompt prompt;
        DocumentDetailPanel p;
        // The panel shows u2's document from the "shared with me" list, with the same restrictions
        // that specialListsRestrictThePanel shows hide all but the properties and versions tabs.
        p.setListTag(ListTag::sharedWithMe().text());
        p.setRestrictions(true, false);
        p.showDocument(d);
        p.selectTab(DocumentDetailPanel::VersionsTab);
        // Importing a version shows no message and opens nothing without a share, refuses a
        // read-only share with a message, and opens the import window for a writable share.
        trigger(p, "tbrVersions", "drbb");
        QCOMPARE(prompt.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        frmWddy* window = nullptr;
        // The import window is found among the visible top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* wddy = qobject_cast<frmWddy*>(w); wddy && wddy->isVisible())
                window = wddy;
        }
        QCOMPARE(window != nullptr, opens);
        if (window) {
            QVERIFY(!window->isModal());
            // The import window is not modal and has tag "2"; Cancel closes it again.
            QCOMPARE(window->tag(), QStringLiteral("2"));
            window->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        }
    }

    void versionDownloadOpensTheSelectedRows()
    {
        const qint64 v2 = addRow(QStringLiteral("plan"), QStringLiteral("u1"), m_plan, 2, 0);
        DocumentDetailPanel p;
        QSignalSpy names(&p, &DocumentDetailPanel::selectedNamesChanged);
        p.showDocument(m_plan);
        p.selectTab(DocumentDetailPanel::VersionsTab);
        selectAll(grid(p, "gridVersions"));
        trigger(p, "tbrVersions", "xzwd");
        // `selectedNamesChanged` is emitted once, with the selected file names joined by commas.
        QCOMPARE(names.count(), 1);
        QCOMPARE(names.first().first().toString(), QStringLiteral("plan.doc,plan.doc"));
        frmOpenFile* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* open = qobject_cast<frmOpenFile*>(w))
                window = open;
        }
        QVERIFY(window);
        // The open window is not modal. Its tag lists the selected ids in grid order, joined by
        // commas, and the window is deleted at the end so it cannot linger into later tests.
        QCOMPARE(window->tag(), QStringLiteral("%1,%2").arg(m_plan).arg(v2));
        QVERIFY(window->isVisible() && !window->isModal());
        delete window;
    }

    void publicFolderHoldingTheLockIsNotRemoved()
    {
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_Zx_Class(ID,MC,UpID) VALUES(7,'公告',0),(8,'制度',0)")));
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_Zx_Class_File(Zx_Class_ID,FileID) VALUES(7,?),(8,?)"),
                         {m_plan, m_plan}));
        // The lock is held in public folder 7.
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1,KeyPublicFolder=7 WHERE ID=?"), {m_plan}));
        ScriptedPrompt prompt;
        DocumentDetailPanel p;
        p.showDocument(m_plan);
        p.selectTab(DocumentDetailPanel::PublicTab);
        QTableWidget* g = grid(p, "gridPublic");
        QCOMPARE(column(g, 1), (QStringList{"7", "8"}));
        QCOMPARE(column(g, 2), (QStringList{"\\\\公告", "\\\\制度"}));
        QCOMPARE(column(g, 4), (QStringList{"是", "否"}));
        // Folder 7 holds the lock, so its row is red and marked "是"; folder 8's row is black.
        QCOMPARE(g->item(0, 2)->foreground().color(), QColor(255, 0, 0));
        QCOMPARE(g->item(1, 2)->foreground().color(), QColor(0, 0, 0));
        QVERIFY(action(p, "tbrPublic", "jrxz")->isEnabled());

        selectAll(g);
        // Removing both folders keeps 7, the folder that holds the lock.
        trigger(p, "tbrPublic", "ycxz");
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.shown.first().defaultAnswer, Prompt::Answer::No);
        QCOMPARE(column(g, 1), QStringList{"7"});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Zx_Class_File WHERE FileID=?"), {m_plan}), 1);
    }

    void shareOfTheLockHolderStays()
    {
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES('u3','用户三',1)")));
        for (const char* user : {"u2", "u3"})
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,?,1)"),
                             {m_plan, QLatin1String(user)}));
        // "gone" has no `T_User` row, so its share is shown without a name in brackets.
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'gone',0)"),
                         {m_plan}));
        // u3 holds the lock, so u3's row is red and stays after the delete.
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1,KeyUser='u3' WHERE ID=?"), {m_plan}));
        ScriptedPrompt prompt;
        DocumentDetailPanel p;
        p.showDocument(m_plan);
        p.selectTab(DocumentDetailPanel::SharesTab);
        QTableWidget* g = grid(p, "gridShares");
        QCOMPARE(column(g, 1), (QStringList{"u2(用户二)", "u3(用户三)", "gone"}));
        QCOMPARE(column(g, 2), (QStringList{"是", "是", "是"}));
        QCOMPARE(column(g, 3), (QStringList{"是", "是", "否"}));
        QCOMPARE(column(g, 4), (QStringList{"否", "是", "否"}));
        QCOMPARE(g->item(1, 1)->foreground().color(), QColor(255, 0, 0));
        QVERIFY(action(p, "tbrShares", "xzgx")->isEnabled());
        // The ids of the two rows that will be removed are read before the delete, because the
        // rows vanish from the grid.
        const QString removed = column(g, 0).at(0) + QLatin1Char(',') + column(g, 0).at(2);

        selectAll(g);
        trigger(p, "tbrShares", "scgx");
        QCOMPARE(prompt.texts(), (QStringList{QStringLiteral("确定删除选中的记录吗？(如果文档被锁定,则不能被删除。)"),
                                              QStringLiteral("执行成功。")}));
        QCOMPARE(prompt.shown.first().defaultAnswer, Prompt::Answer::No);
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::None);
        QCOMPARE(column(g, 1), QStringList{"u3(用户三)"});
        // The deletion is logged for u1 with the ids of the removed shares.
        QCOMPARE(text(QStringLiteral("SELECT Cznr FROM T_FileOpenLog WHERE FileID=? AND UserCode='u1'"), {m_plan}),
                 QStringLiteral("删除文档共享，ID为：") + removed);
    }

    void deletedRemindersStayInTheGridUntilRefreshed()
    {
        // Adds two reminders of type 3 and one message of type 1. Only the type-3 rows appear in
        // the grid.
        QVERIFY(
            db().run(QStringLiteral("INSERT INTO T_MessageBox(UserCode,MessageType,FileID,MessageInfo,Is_Run,"
                                    "Is_View,Run_Time) VALUES('u1',3,?,?,1,1,?),('u1',3,?,'now',0,0,?),"
                                    "('u1',1,?,'a share',0,0,?)"),
                     {m_plan, QStringLiteral("line 1\r\nline 2"), QDateTime(QDate(2024, 5, 6), QTime(9, 30)), m_plan,
                      QDateTime(QDate(2024, 5, 7), QTime(8, 0)), m_plan, QDateTime(QDate(2024, 5, 7), QTime(8, 0))}));
        ScriptedPrompt prompt;
        DocumentDetailPanel p;
        p.showDocument(m_plan);
        p.selectTab(DocumentDetailPanel::RemindersTab);
        QTableWidget* g = grid(p, "gridReminders");
        QVERIFY(g->isColumnHidden(0));
        QCOMPARE(column(g, 1), (QStringList{"定时提醒", "即时提醒"}));
        // Line breaks are dropped from the text, times are shown without leading zeros, and the
        // first row is grey.
        QCOMPARE(column(g, 2), (QStringList{"line 1line 2", "now"}));
        QCOMPARE(column(g, 3), (QStringList{"2024-5-6 9:30:00", "2024-5-7 8:00:00"}));
        QCOMPARE(column(g, 4), (QStringList{"是", "否"}));
        QCOMPARE(g->item(0, 2)->foreground().color(), QColor(144, 144, 144));
        const QString ids = column(g, 0).join(QLatin1Char(','));

        selectAll(g);
        trigger(p, "tbrReminders", "sctx");
        // Both reminders are deleted from the table, leaving only the type-1 message, and the
        // deletion is logged with their ids. The grid keeps its rows until the "sxlb" refresh
        // empties it.
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("确定删除选中的记录吗？)")});
        QCOMPARE(g->rowCount(), 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_MessageBox WHERE FileID=?"), {m_plan}), 1);
        QCOMPARE(text(QStringLiteral("SELECT Cznr FROM T_FileOpenLog WHERE FileID=?"), {m_plan}),
                 QStringLiteral("删除文档提醒，ID为：") + ids);
        trigger(p, "tbrReminders", "sxlb");
        QCOMPARE(g->rowCount(), 0);
    }

    void specialListsRestrictThePanel()
    {
        DocumentDetailPanel p;
        auto* tabs = p.findChild<QTabBar*>(QStringLiteral("TabStrip1"));
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i)
            captions << tabs->tabText(i);
        QCOMPARE(captions, (QStringList{"文档属性", "操作记录", "版本关联", "公共列表", "共享用户", "消息提醒"}));
        p.showDocument(m_plan);
        p.selectTab(DocumentDetailPanel::SharesTab);
        // With the first restriction, the panel jumps from the shares tab back to the properties
        // tab and shows only tabs 0 and 2.
        p.setRestrictions(true, false);
        QCOMPARE(p.currentTab(), int(DocumentDetailPanel::PropertiesTab));
        for (int i = 0; i < tabs->count(); ++i)
            QCOMPARE(tabs->isTabVisible(i), i == 0 || i == 2);
        // With the second restriction, every tab is visible again but all six toolbars are
        // disabled.
        p.setRestrictions(false, true);
        const QList<QToolBar*> bars = p.findChildren<QToolBar*>();
        QCOMPARE(bars.size(), 6);
        for (QToolBar* bar : bars)
            QVERIFY2(!bar->isEnabled(), qPrintable(bar->objectName()));
        for (int i = 0; i < tabs->count(); ++i)
            QVERIFY(tabs->isTabVisible(i));
    }
};

PELMORA_TEST_MAIN(TestDetailPanel)
#include "TestDetailPanel.moc"
