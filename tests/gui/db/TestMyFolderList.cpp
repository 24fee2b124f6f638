/*
 * GUI tests for the personal-folder document list window (frmChild), each run against a freshly
 * reset test database. For every test, init resets the database, builds the folder and document
 * fixture through folder, document, share and place, and then signs the fixture user into the
 * Session singleton. openFolder then creates and shows a list window for one folder by giving it a
 * folder tag and loading it. The remaining helpers read rows and the page label, or drive buttons
 * and header sections, by object name. cleanup destroys the list and any open download windows, so
 * each test starts with no stray windows; m_ids carries the fixture's record ids from the fixture
 * methods to the assertions.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/IniFile.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "data/TextRoutines.h"
#include "gui/app/Twips.h"
#include "gui/docstore/frmOpenFile.h"
#include "gui/folders/TreeNodeItems.h"
#include "gui/lists/DocumentDetailPanel.h"
#include "gui/lists/frmChild.h"
#include "gui/lists/frmSearch.h"
#include "gui/main/frmMain.h"
#include "lists/ListSearch.h"
#include "lists/ListTag.h"
#include "search/SearchIndex.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

// lin's personal folders: root > 合同 > 附件, root > 其他, root > 批量 (45 documents p01..p45). 合同 holds documents
// with every status colour, two search targets, a document with a version and a deleted one.
class TestMyFolderList : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Names are unique keys, so a second folder or document with the same name would overwrite the
    // first id. The key "公文" holds the public folder's id from T_Zx_Class. value() returns 0 for a
    // name never inserted.
    QHash<QString, qint64> m_ids; // folders by name, documents by "doc:" + name
    // Owns the list under test; openFolder replaces it, which destroys the previous window.
    std::unique_ptr<frmChild> m_list;
    // Default AddTime and UpdateTime for fixture documents: 10:00 on the previous day. This keeps
    // them inside the search window's default 30-day import range but outside a range of today
    // only.
    QDateTime m_yesterday;

    // All fixture SQL goes through the TestDb connection; the Session is pointed at the same Db in
    // signIn.
    Db& db() { return m_t.db(); }

    // Inserts a T_Hx_Class row under the parent named by up, or under 0 when up is empty, and
    // records its id by name. The parent must already be recorded: an unknown parent name yields
    // 0, so the folder would silently become a root.
    qint64 folder(const QString& name, const QString& up)
    {
        const qint64 id = db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES(?,?,0)"),
                                                 {name, up.isEmpty() ? 0 : m_ids.value(up)});
        m_ids.insert(name, id);
        return id;
    }
    // Positional aggregate, so brace initialisers fill name, folder, ext, creator, isKey,
    // fileVers, versionOf, isDel, addTime and size in that order. For example, {"sharedlocked",
    // "合同", "doc", <creator>, 1} sets only isKey beyond the defaults.
    struct Doc
    {
        QString name{};
        QString folder{};
        QString ext = QStringLiteral("doc");
        QString creator = QStringLiteral("lin");
        int isKey = 0;
        int fileVers = 1;
        QString versionOf{};
        int isDel = 0;
        QDateTime addTime{};
        qint64 size = 1000;
    };
    // Writes one T_FileInfo row with AddTime and UpdateTime both set to addTime, or to m_yesterday
    // when addTime is invalid. versionOf is resolved through doc(), so the document it points to
    // must be inserted first; otherwise UpID becomes 0. A failed insert only logs the database
    // error, and the negative id is still recorded under "doc:" + name.
    qint64 document(const Doc& d)
    {
        const QDateTime at = d.addTime.isValid() ? d.addTime : m_yesterday;
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,IsKey,FileVers,"
                           "UpID,IsDel,AddTime,UpdateTime) VALUES(?,?,?,?,?,?,?,?,?,?,?)"),
            {d.name, d.ext, d.size, m_ids.value(d.folder), d.creator, d.isKey, d.fileVers,
             d.versionOf.isEmpty() ? 0 : doc(d.versionOf), d.isDel, at, at});
        if (id < 0)
            qWarning("%s", qPrintable(db().lastError()));
        m_ids.insert(QStringLiteral("doc:") + d.name, id);
        return id;
    }
    // Returns 0 for a document name never inserted.
    qint64 doc(const QString& name) const { return m_ids.value(QStringLiteral("doc:") + name); }
    // On failure QVERIFY2 reports the database error and returns from this helper only; the
    // calling test goes on running with the failure already recorded.
    void run(const QString& sql, const QVariantList& params = {})
    {
        QVERIFY2(db().run(sql, params), qPrintable(db().lastError()));
    }
    // Adds one share of the document with the second fixture user. This is what the share-count
    // column and the share colour are checked against.
    void share(const QString& name) { run("INSERT INTO T_FileShare(FileID,UserCode) VALUES(?,'wang')", {doc(name)}); }
    // Links the document to the public folder "公文", making it count once in the public-folder
    // column and take the public colour.
    void place(const QString& name)
    {
        run("INSERT INTO T_Zx_Class_File(Zx_Class_ID,FileID) VALUES(?,?)", {m_ids.value("公文"), doc(name)});
    }

    // Builds the whole fixture. The steps run in a set order: folders before their children, and
    // the public folder and users before the shares and placements that refer to them. The tests
    // rely on exactly 11 listed rows under "合同" (including its subfolder), 45 under "批量" and none
    // under "空".
    void addFixture()
    {
        m_ids.clear();
        // Recomputed on each init, so the fixture stays one day old whenever the tests run.
        m_yesterday = QDateTime(QDate::currentDate().addDays(-1), QTime(10, 0));
        run("INSERT INTO T_Dept(ID,MC,UpID,px) VALUES(2,'财务部',1,0)");
        // The root's id is also stored on the signed-in user as the HxFwQX value, both in T_User
        // here and in the Session in signIn.
        const qint64 root = folder("林的文件夹", {});
        folder("合同", "林的文件夹");
        folder("附件", "合同");
        folder("其他", "林的文件夹");
        folder("批量", "林的文件夹");
        // An empty subfolder of "其他", used for the 0-row, 0-page case.
        folder("空", "其他");
        // The public folder lives in T_Zx_Class rather than T_Hx_Class, so it is inserted directly
        // and not through folder().
        m_ids.insert("公文", db().insertReturningId("INSERT INTO T_Zx_Class(MC,UpID,Sort) VALUES('公文',0,0)", {}));
        run("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID,HxFwQX) VALUES('lin','林','x',2,?)", {QString::number(root)});
        run("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID) VALUES('wang','王','x',2)");

        // The 45 batch documents are written in one transaction; each insert must return a
        // positive id.
        QVERIFY(db().transaction());
        for (int i = 1; i <= 45; ++i)
            QVERIFY(document({QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), "批量"}) > 0);
        QVERIFY(db().commit());

        // In order of insertion, so the list shows them the other way round.
        document({"old", "合同", "doc", "lin", 0, 1, {}, 0, QDateTime(QDate(2010, 9, 6), QTime(14, 5, 9)), 2048});
        document({"plain", "合同"});
        document({"shared", "合同"});
        document({"placed", "合同"});
        document({"sharedplaced", "合同"});
        // isKey 1 marks the locked document; it is also shared, so it checks that the lock colour
        // wins over the share colour.
        document({"sharedlocked", "合同", "doc", "lin", 1});
        // The two rate names differ only after "50", so a LIKE pattern that treated % or _ as
        // wildcards would match both; the searches expect only the literal match.
        document({"rate 50% up", "合同", "txt"});
        document({"rate 500 up", "合同", "txt"});
        // The only document with the second user as creator, targeted by the creator search and
        // the creator sort.
        document({"budget", "合同", "xlsx", "wang"});
        // fileVers 2 shows as "2(2)" in column 1.
        document({"versioned", "合同", "doc", "lin", 0, 2});
        // A version row pointing at "versioned" through UpID; it does not appear in any expected
        // list of "合同".
        document({"versioned-v1", "合同", "doc", "lin", 0, 1, "versioned"});
        // Marked deleted (IsDel 1); it does not appear in any expected list.
        document({"trash", "合同", "doc", "lin", 0, 1, {}, 1});
        // Lives in the subfolder "附件"; as the last document inserted under "合同" and its subfolder,
        // it heads that folder's list.
        document({"subdoc", "附件", "pdf"});
        // In a sibling folder, so it must stay out of the "合同" list.
        document({"elsewhere", "其他"});
        share("shared");
        share("sharedplaced");
        share("sharedlocked");
        place("placed");
        place("sharedplaced");
        // Two open-log rows give "plain" an operation count of 2 and two rows in the detail
        // panel's log grid.
        for (int i = 0; i < 2; ++i)
            run("INSERT INTO T_FileOpenLog(FileID,Cznr,UserCode) VALUES(?,'打开','lin')", {doc("plain")});
    }

    // Resets the Session singleton and fills its user with the fixture user. It must run after
    // addFixture, because it reads that user's ID from T_User and the root folder id from m_ids.
    void signIn()
    {
        Session& s = Session::instance();
        s.reset();
        s.setDb(&db());
        s.user.id = db().scalar("SELECT ID FROM T_User WHERE ZH='lin'").toInt();
        s.user.usercode = QStringLiteral("lin");
        s.user.xm = QStringLiteral("林");
        s.user.DeptID = QStringLiteral("2");
        s.user.bmmc = QStringLiteral("财务部");
        // The same root folder id that addFixture stored in T_User.HxFwQX.
        s.user.hxfwqx = QString::number(m_ids.value("林的文件夹"));
    }

    // A shown my-folder window on the folder, first page loaded.
    void openFolder(const QString& name)
    {
        // Makes a new window each time, so a test may call this twice; the previous list is
        // destroyed here.
        m_list = std::make_unique<frmChild>();
        // The tag has to be set before the load, because the load reads the folder from it.
        m_list->setTag(ListTag::personalFolder(m_ids.value(name)).text());
        m_list->CreateTmpFileList();
        m_list->resize(1200, 800);
        m_list->show();
        // A failure returns only from this helper; the caller then works on a window that may not
        // be exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    }

    // Returns null when the window has no child with that object name.
    QTreeWidget* listView() const { return m_list->findChild<QTreeWidget*>("ListView1"); }
    // Column 0 texts of the top-level items in display order, which is what all the order checks
    // compare.
    QStringList rows() const
    {
        QStringList names;
        for (int i = 0; i < listView()->topLevelItemCount(); ++i)
            names << listView()->topLevelItem(i)->text(0);
        return names;
    }
    // Null when the name matches no row or more than one, so a duplicated row fails the callers'
    // QVERIFY instead of picking one.
    QTreeWidgetItem* row(const QString& displayName) const
    {
        const QList<QTreeWidgetItem*> found = listView()->findItems(displayName, Qt::MatchExactly, 0);
        return found.size() == 1 ? found.first() : nullptr;
    }
    // The page status label, formatted as current page / pages and record count.
    QString pageText() const { return m_list->findChild<QLabel*>("lblPage")->text(); }
    // The QVERIFY2 message is the missing button's object name; on failure only this helper
    // returns.
    void click(const char* name)
    {
        auto* button = m_list->findChild<QPushButton*>(QLatin1String(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Clicks the middle of the section in header viewport coordinates. For example, a section
    // starting at x 100 with width 80 is clicked at x 140, half the header's height down.
    void clickHeader(int column)
    {
        QHeaderView* header = listView()->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // Descending and inclusive, with the ".doc" extension the list shows. pageNames(45, 26) yields
    // the 20 names from p45.doc down to p26.doc; from below to yields an empty list.
    static QStringList pageNames(int from, int to)
    {
        QStringList names;
        for (int i = from; i >= to; --i)
            names << QStringLiteral("p%1.doc").arg(i, 2, 10, QLatin1Char('0'));
        return names;
    }
    // Only visible windows count, so a hidden frmOpenFile left over does not show up as a download
    // window.
    static QList<frmOpenFile*> downloadWindows()
    {
        QList<frmOpenFile*> found;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<frmOpenFile*>(w); window && window->isVisible())
                found << window;
        }
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Needs a database from the test environment; ProfileDirs then creates the working
        // directories the list and INI code write to.
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(ProfileDirs::ensureWorkingDirs());
    }
    // A fresh database, fixture and sign-in for every test, so no test sees another's writes.
    void init()
    {
        QVERIFY(m_t.reset());
        addFixture();
        signIn();
    }
    // Deletes the list first, then every visible download window a test opened, so the next test's
    // downloadWindows count starts at zero.
    void cleanup()
    {
        m_list.reset();
        for (frmOpenFile* w : downloadWindows())
            delete w;
    }
    // Detaches the Session from the Db before TestDb is destroyed.
    void cleanupTestCase() { Session::instance().setDb(nullptr); }

    // Checks the column captions and starting widths, given in twips and converted with
    // twipsToPixels, then the texts of a few cells and the status legend.
    void columnsAndHeaders()
    {
        openFolder("合同");
        QTreeWidget* view = listView();
        const QStringList captions{"文件名",     "默认(版本关联数)", "大小",   "文档位置", "公共文件夹数",
                                   "共享用户数", "操作次数",         "创建者", "创建时间", "最后更新时间"};
        // One starting width per caption; columns may be widened to fit their content but never
        // narrowed below these.
        const int widths[] = {3500, 1650, 1000, 2800, 1000, 1200, 1000, 1000, 2000, 2000};
        QCOMPARE(view->columnCount(), captions.size());
        for (int i = 0; i < captions.size(); ++i) {
            QCOMPARE(view->headerItem()->text(i), captions.at(i));
            // The starting width, widened where the content needs more.
            QVERIFY(view->columnWidth(i) >= twipsToPixels(widths[i]));
        }
        // The file name and folder path columns stay exactly at their starting width; their long
        // text is left cut.
        QCOMPARE(view->columnWidth(0), twipsToPixels(widths[0]));
        QCOMPARE(view->columnWidth(3), twipsToPixels(widths[3]));

        QTreeWidgetItem* plain = row("plain.doc");
        QVERIFY(plain);
        // Each row's key under KeyRole is "FileID" followed by the document id.
        QCOMPARE(plain->data(0, frmChild::KeyRole).toString(), "FileID" + QString::number(doc("plain")));
        QVERIFY(!plain->icon(0).isNull());
        // With fileVers 1 and no version rows, column 1 reads "1(1)".
        QCOMPARE(plain->text(1), QStringLiteral("1(1)"));
        // The two open-log rows from the fixture.
        QCOMPARE(plain->text(6), QStringLiteral("2"));
        QCOMPARE(plain->text(7), QStringLiteral("lin"));
        QCOMPARE(plain->text(8), DateTimeText(m_yesterday));

        QTreeWidgetItem* versioned = row("versioned.doc");
        QVERIFY(versioned);
        QCOMPARE(versioned->text(1), QStringLiteral("2(2)"));

        QTreeWidgetItem* old = row("old.doc");
        QCOMPARE(old->text(2), SizeText(2048));
        // Each "\\\\" in the literal is two backslashes, so the path reads as two backslashes
        // before each folder name from the root down.
        QCOMPARE(old->text(3), QStringLiteral("\\\\林的文件夹\\\\合同"));
        // Month and day are not zero-padded, while the time is; creation and update times share
        // the same value.
        QCOMPARE(old->text(8), QStringLiteral("2010-9-6 14:05:09"));
        QCOMPARE(old->text(9), QStringLiteral("2010-9-6 14:05:09"));
        QCOMPARE(row("subdoc.pdf")->text(3), QStringLiteral("\\\\林的文件夹\\\\合同\\\\附件"));

        QTreeWidgetItem* sharedplaced = row("sharedplaced.doc");
        // One placement gives a public-folder count of 1, and one share gives a share-user count
        // of 1.
        QCOMPARE(sharedplaced->text(4), QStringLiteral("1"));
        QCOMPARE(sharedplaced->text(5), QStringLiteral("1"));

        // The legend labels are found by object name; shared is blue, public is green (0, 192, 0)
        // and locked is red.
        auto legend = [this](const char* name) { return m_list->findChild<QLabel*>(QLatin1String(name)); };
        QCOMPARE(legend("lblLegend")->text(), QStringLiteral("状态说明："));
        QCOMPARE(legend("lblShared")->text(), QStringLiteral("共享"));
        QCOMPARE(legend("lblShared")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(legend("lblPublic")->text(), QStringLiteral("公共"));
        QCOMPARE(legend("lblPublic")->palette().color(QPalette::WindowText), QColor(0, 192, 0));
        QCOMPARE(legend("lblLocked")->text(), QStringLiteral("锁定"));
        QCOMPARE(legend("lblLocked")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    }

    // A folder's list includes documents of its subfolders, newest first. An empty folder reports
    // page 0 of 0 and 0 records rather than page 1 of 1.
    void folderListsItsSubfoldersNewestFirst_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("status");
        QTest::newRow("folder and subfolder")
            << "合同" << QStringList{"subdoc.pdf",      "versioned.doc",    "budget.xlsx",      "rate 500 up.txt",
                                     "rate 50% up.txt", "sharedlocked.doc", "sharedplaced.doc", "placed.doc",
                                     "shared.doc",      "plain.doc",        "old.doc"}
            << "当前第1/1页，共有11条记录。";
        QTest::newRow("subfolder alone") << "附件" << QStringList{"subdoc.pdf"} << "当前第1/1页，共有1条记录。";
        QTest::newRow("empty folder") << "空" << QStringList() << "当前第0/0页，共有0条记录。";
    }
    // Opens the folder named in the row and compares every row and the page label.
    void folderListsItsSubfoldersNewestFirst()
    {
        QFETCH(QString, folderName);
        QFETCH(QStringList, expected);
        QFETCH(QString, status);
        openFolder(folderName);
        QCOMPARE(rows(), expected);
        QCOMPARE(pageText(), status);
    }

    // A step is a button object name, or "jump:" followed by the text typed into the page prompt.
    // "jump!" queues a null string, which the prompt script treats as cancel. At 20 rows a page,
    // 45 documents give 3 pages: p45 to p26, p25 to p06, and p05 to p01.
    void paging_data()
    {
        QTest::addColumn<QStringList>("steps"); // button names; "jump:" + answer, "jump!" cancels
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("expected");
        // The pages split at 20 rows, so page 3 holds the last 5.
        const QStringList page1 = pageNames(45, 26), page2 = pageNames(25, 6), page3 = pageNames(5, 1);
        QTest::newRow("first load") << QStringList() << 1 << page1;
        QTest::newRow("next") << QStringList{"cmdNext"} << 2 << page2;
        QTest::newRow("last holds the rest") << QStringList{"cmdLast"} << 3 << page3;
        QTest::newRow("next on the last page stays") << QStringList{"cmdNext", "cmdNext", "cmdNext"} << 3 << page3;
        QTest::newRow("previous after next past the end")
            << QStringList{"cmdLast", "cmdNext", "cmdPrevious"} << 2 << page2;
        QTest::newRow("first") << QStringList{"cmdLast", "cmdFirst"} << 1 << page1;
        QTest::newRow("jump") << QStringList{"jump:2"} << 2 << page2;
        // Jumps to 0 or below land on page 1, and a jump past the end lands on the last page. Text
        // that is not a number, an empty answer or a cancel leaves the page where it was.
        QTest::newRow("jump to 0") << QStringList{"cmdNext", "jump:0"} << 1 << page1;
        QTest::newRow("jump to a negative page") << QStringList{"cmdNext", "jump:-4"} << 1 << page1;
        QTest::newRow("jump past the end") << QStringList{"jump:99"} << 3 << page3;
        QTest::newRow("jump with text") << QStringList{"cmdNext", "jump:abc"} << 2 << page2;
        QTest::newRow("jump with nothing typed") << QStringList{"cmdNext", "jump:"} << 2 << page2;
        QTest::newRow("jump cancelled") << QStringList{"cmdNext", "jump!"} << 2 << page2;
    }
    // The ScriptedPrompt must exist before the list is opened so that every prompt the list shows
    // is answered from its queue and recorded.
    void paging()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, page);
        QFETCH(QStringList, expected);
        ScriptedPrompt prompt;
        openFolder("批量");
        for (const QString& step : steps) {
            if (step.startsWith(QLatin1String("jump"))) {
                // mid(5) drops the "jump:" prefix, so "jump:2" queues "2" and "jump:" queues an
                // empty but non-null string.
                prompt.inputs.enqueue(step == QLatin1String("jump!") ? QString() : step.mid(5));
                click("cmdJump");
                // The jump button must show an input prompt with the expected text and title.
                QCOMPARE(prompt.shown.last().kind, Prompt::Request::Kind::Input);
                QCOMPARE(prompt.shown.last().text, QStringLiteral("请输入您要跳转到的页数"));
                QCOMPARE(prompt.shown.last().title, QStringLiteral("Pelmora智能办公系统"));
            } else {
                // Button object names are plain ASCII, so toLatin1 keeps them whole.
                click(step.toLatin1().constData());
            }
        }
        QCOMPARE(rows(), expected);
        QCOMPARE(pageText(), QStringLiteral("当前第%1/3页，共有45条记录。").arg(page));
        // The list's tag must agree with the label: CurrentPage holds the page and Pages holds 3.
        const ListTag tag(m_list->tag());
        QCOMPARE(tag.ReadTag("CurrentPage"), QString::number(page));
        QCOMPARE(tag.ReadTag("Pages"), QStringLiteral("3"));
        // filter counts every step containing "jump", so exactly one prompt must be shown per jump
        // step and none for the other buttons.
        QCOMPARE(prompt.shown.size(), steps.filter("jump").size());
    }

    // A document is inserted after the first load. Previous on page 1 must not reload, so the old
    // count of 45 stays, while First does reload and shows p46 on top with 46 records.
    void previousOnFirstPageDoesNotReload()
    {
        openFolder("批量");
        document({"p46", "批量"});
        click("cmdPrevious");
        QCOMPARE(rows().first(), QStringLiteral("p45.doc"));
        QCOMPARE(pageText(), QStringLiteral("当前第1/3页，共有45条记录。"));
        click("cmdFirst");
        QCOMPARE(rows().first(), QStringLiteral("p46.doc"));
        QCOMPARE(pageText(), QStringLiteral("当前第1/3页，共有46条记录。"));
    }

    // A blank or empty entry is refused with an error prompt. The underscore row also expects no
    // rows, but it is not refused: refusal follows only from the trimmed text being empty.
    void quickSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QStringList>("expected"); // empty: refused
        QTest::newRow("percent sign found literally") << "50%" << false << QStringList{"rate 50% up.txt"};
        QTest::newRow("by Enter, blanks trimmed") << "  50%  " << true << QStringList{"rate 50% up.txt"};
        QTest::newRow("underscore is no wildcard") << "rate_5" << false << QStringList();
        QTest::newRow("empty") << "" << false << QStringList();
        QTest::newRow("blanks only") << "   " << true << QStringList();
    }
    // Runs an advanced search by creator first, then the quick search, and checks that the quick
    // search either replaces the advanced search or is refused and leaves it as it was.
    void quickSearch()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        QFETCH(QStringList, expected);
        ScriptedPrompt prompt;
        openFolder("合同");
        // An advanced search first: the quick search replaces it.
        ListSearch::Advanced byWang;
        byWang.creator = QStringLiteral("wang");
        m_list->advancedSearch(byWang);
        QCOMPARE(rows(), QStringList{"budget.xlsx"});
        const QString tagBefore = m_list->tag();

        auto* box = m_list->findChild<QLineEdit*>("txtSearch");
        box->setText(typed);
        if (byEnter)
            QTest::keyClick(box, Qt::Key_Return);
        else
            click("cmdSearch");

        // Whether the typed text is blank decides the refusal here, not whether expected is empty.
        const bool refused = typed.trimmed().isEmpty();
        if (refused) {
            QCOMPARE(prompt.texts(), QStringList{"关键字不能为空。"});
            QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
            // A refused search leaves the tag and the shown rows exactly as the advanced search
            // left them.
            QCOMPARE(m_list->tag(), tagBefore);
            QCOMPARE(rows(), QStringList{"budget.xlsx"});
            return;
        }
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(rows(), expected);
        const ListTag tag(m_list->tag());
        // The quick search drops the advanced search's Creator filter from the tag. CurrentPage
        // becomes 0 when nothing matches and 1 otherwise.
        QCOMPARE(tag.ReadTag("Creator"), QString());
        QCOMPARE(tag.ReadTag("CurrentPage"), expected.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
    }

    // An invalid colour means the row keeps the default foreground, with no brush set. Public wins
    // over shared, and locked wins over shared, both for the colour and for the tooltip prefix.
    void statusColoursCoverTheWholeRow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("colour"); // invalid: the default colour
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("plain") << "plain.doc" << QColor() << "plain.doc";
        QTest::newRow("shared") << "shared.doc" << QColor(0, 0, 255) << "共享文档(shared.doc)";
        QTest::newRow("placed") << "placed.doc" << QColor(0, 192, 0) << "公共文档(placed.doc)";
        QTest::newRow("placed over shared") << "sharedplaced.doc" << QColor(0, 192, 0) << "公共文档(sharedplaced.doc)";
        QTest::newRow("locked over shared") << "sharedlocked.doc" << QColor(255, 0, 0) << "已锁定(sharedlocked.doc)";
    }
    // The colour and tooltip must be set on every column, not just the name column.
    void statusColoursCoverTheWholeRow()
    {
        QFETCH(QString, name);
        QFETCH(QColor, colour);
        QFETCH(QString, toolTip);
        openFolder("合同");
        QTreeWidgetItem* item = row(name);
        QVERIFY(item);
        for (int column = 0; column < listView()->columnCount(); ++column) {
            const QBrush brush = item->foreground(column);
            if (colour.isValid())
                QCOMPARE(brush.color(), colour);
            else
                QCOMPARE(brush.style(), Qt::NoBrush);
            QCOMPARE(item->toolTip(column), toolTip);
        }
    }

    // fromDaysAgo -1 leaves the import-date box unticked. 30 ticks it and keeps the window's
    // default range of the last 30 days, 0 sets a range of today only, and 9999 sets both ends to
    // the old document's day. A partial extension such as "tx" matches both txt documents.
    void advancedSearchFilters_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("fileType");
        QTest::addColumn<QString>("creator");
        QTest::addColumn<int>("fromDaysAgo"); // -1: the date range is not ticked; 9999: 2010-9-6
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("creator") << ""
                                 << ""
                                 << "wang" << -1 << QStringList{"budget.xlsx"};
        QTest::newRow("extension") << ""
                                   << "tx"
                                   << "" << -1 << QStringList{"rate 500 up.txt", "rate 50% up.txt"};
        QTest::newRow("keyword and extension") << "50%"
                                               << "txt"
                                               << "" << -1 << QStringList{"rate 50% up.txt"};
        QTest::newRow("import date, default range") << ""
                                                    << ""
                                                    << "" << 30 << QStringList{"subdoc.pdf"};
        QTest::newRow("import date on one old day") << ""
                                                    << ""
                                                    << "" << 9999 << QStringList{"old.doc"};
        QTest::newRow("import date, today only") << ""
                                                 << ""
                                                 << "" << 0 << QStringList();
    }
    // Fills the advanced search window by its field object names and presses its find button, then
    // compares the shown rows.
    void advancedSearchFilters()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, fileType);
        QFETCH(QString, creator);
        QFETCH(int, fromDaysAgo);
        QFETCH(QStringList, expected);
        // The default-range case opens "附件", so its one document added yesterday is the whole
        // expected result.
        openFolder(fromDaysAgo == 30 ? "附件" : "合同");
        click("cmdAdvanced");
        auto* search = m_list->findChild<frmSearch*>();
        QVERIFY(search);
        // QTRY_VERIFY waits in the event loop, since the search window may become visible only
        // after the click is processed.
        QTRY_VERIFY(search->isVisible());
        search->findChild<QLineEdit*>("Text1")->setText(keyword);
        search->findChild<QLineEdit*>("Text2")->setText(fileType);
        search->findChild<QLineEdit*>("Text3")->setText(creator);
        if (fromDaysAgo >= 0) {
            search->findChild<QCheckBox*>("Check1")->setChecked(true);
            const QDate day = fromDaysAgo == 9999 ? QDate(2010, 9, 6) : QDate::currentDate().addDays(-fromDaysAgo);
            // The default range is left as the window sets it; for 9999 both pickers get the same
            // day, and otherwise the range runs from the computed day to today.
            if (fromDaysAgo != 30) {
                search->findChild<QDateEdit*>("DTPicker1")->setDate(day);
                search->findChild<QDateEdit*>("DTPicker2")->setDate(fromDaysAgo == 9999 ? day : QDate::currentDate());
            }
        }
        QTest::mouseClick(search->findChild<QPushButton*>("cmdFind"), Qt::LeftButton);
        QCOMPARE(rows(), expected);
        // Finding does not close the search window.
        QVERIFY(search->isVisible());
    }

    // Checks the search window's title, modality and date defaults, that searches can be repeated
    // from one open window, and that Cancel closes it without changing the list.
    void advancedSearchWindowStaysOpenUntilCancel()
    {
        openFolder("合同");
        click("cmdAdvanced");
        QPointer<frmSearch> search = m_list->findChild<frmSearch*>();
        QVERIFY(search);
        QTRY_VERIFY(search->isVisible());
        QCOMPARE(search->windowTitle(), QStringLiteral("高级查找"));
        QVERIFY(search->windowModality() != Qt::NonModal);
        QCOMPARE(QApplication::activeModalWidget(), search.data());
        QVERIFY(!search->findChild<QCheckBox*>("Check1")->isChecked());
        QCOMPARE(search->findChild<QCheckBox*>("Check1")->text(), QStringLiteral("文档导入时间"));
        // The range starts 30 days back and ends today, with the date box unticked.
        QCOMPARE(search->findChild<QDateEdit*>("DTPicker1")->date(), QDate::currentDate().addDays(-30));
        QCOMPARE(search->findChild<QDateEdit*>("DTPicker2")->date(), QDate::currentDate());

        // From page 2 of a search, a new search starts again on page 1.
        m_list->setTag(ListTag::personalFolder(m_ids.value("批量")).text());
        m_list->CreateTmpFileList();
        click("cmdNext");
        QCOMPARE(ListTag(m_list->tag()).ReadTag("CurrentPage"), QStringLiteral("2"));
        search->findChild<QLineEdit*>("Text1")->setText("p1");
        QTest::mouseClick(search->findChild<QPushButton*>("cmdFind"), Qt::LeftButton);
        // "p1" matches p10 to p19 but not p01, giving 10 rows on one page; the search starts again
        // on page 1 even though page 2 was shown.
        QCOMPARE(rows(), pageNames(19, 10));
        QCOMPARE(pageText(), QStringLiteral("当前第1/1页，共有10条记录。"));
        search->findChild<QLineEdit*>("Text1")->setText("p4");
        QTest::mouseClick(search->findChild<QPushButton*>("cmdFind"), Qt::LeftButton);
        // "p4" matches p40 to p45.
        QCOMPARE(rows(), pageNames(45, 40));
        QVERIFY(search->isVisible());

        QTest::mouseClick(search->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
        // The QPointer becomes null if Cancel deletes the window, so either outcome passes.
        QTRY_VERIFY(!search || !search->isVisible());
        QCOMPARE(rows(), pageNames(45, 40));
    }

    // "内容包含" searches the indexed text within the list's folder; each row's tooltip shows the passage.
    void advancedSearchFindsContent()
    {
        const QList<QPair<QString, QString>> texts{
            {"plain", "第三季度预算调整说明"}, {"shared", "季度 预算 分开写"}, {"p01", "季度预算 in another folder"}};
        QString error;
        for (const auto& t : texts) {
            SearchIndex::Entry e;
            e.fileId = doc(t.first);
            e.fileName = t.first;
            e.body = t.second;
            // Each entry must be stored, or the test stops with the index's error message.
            QVERIFY2(SearchIndex::store(db(), e, &error), qPrintable(error));
        }
        openFolder("合同");
        click("cmdAdvanced");
        auto* search = m_list->findChild<frmSearch*>();
        QVERIFY(search);
        QTRY_VERIFY(search->isVisible());
        // The surrounding blanks are typed on purpose; only "plain" holds the phrase unbroken, so
        // only it is found.
        search->findChild<QLineEdit*>("Text4")->setText(" 季度预算 ");
        QTest::mouseClick(search->findChild<QPushButton*>("cmdFind"), Qt::LeftButton);
        QCOMPARE(rows(), QStringList{"plain.doc"});
        // The tooltip wraps the matching passage in ellipses after the "内容：" prefix.
        QCOMPARE(row("plain.doc")->toolTip(0), QStringLiteral("内容：…第三季度预算调整说明…"));
        // Clearing the field lists the folder again.
        search->findChild<QLineEdit*>("Text4")->clear();
        QTest::mouseClick(search->findChild<QPushButton*>("cmdFind"), Qt::LeftButton);
        // An empty content field lifts the content filter, so a document without the phrase shows
        // again.
        QVERIFY(rows().contains("shared.doc"));
        QTest::mouseClick(search->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
    }

    // The first click on the name column sorts descending, which matches the loaded order. The
    // second sorts ascending over only the 20 rows of page 1, not over all 45 documents.
    void headerClicksFlipTheOrder()
    {
        openFolder("批量");
        clickHeader(0);
        QCOMPARE(rows(), pageNames(45, 26));
        clickHeader(0);
        QStringList ascending = pageNames(45, 26);
        std::reverse(ascending.begin(), ascending.end());
        // Only the shown page is sorted.
        QCOMPARE(rows(), ascending);

        openFolder("合同");
        clickHeader(0); // descending
        // By name descending, "versioned.doc" comes before "subdoc.pdf" and the "shared…" names.
        QCOMPARE(rows().first(), QStringLiteral("versioned.doc"));
        // A new column starts ascending: the signed-in user's creator code sorts before the second
        // user's, so a row created by the signed-in user comes first.
        clickHeader(7); // another column: ascending
        QCOMPARE(row(rows().first())->text(7), QStringLiteral("lin"));
        clickHeader(7); // descending
        QCOMPARE(rows().first(), QStringLiteral("budget.xlsx"));
        // Column 1 sorts as text, so "1(1)" rows come before "2(2)", leaving "versioned.doc" last.
        clickHeader(1); // ascending, as text: "1(1)" before "2(2)"
        QCOMPARE(rows().last(), QStringLiteral("versioned.doc"));
    }

    // Counts, sizes, creator and dates show whole; the file name and the folder path may be cut (tooltip, panel).
    void shortColumnsShowTheirWholeText()
    {
        run("UPDATE T_FileInfo SET AddTime=?,UpdateTime=? WHERE ID=?",
            {QDateTime(QDate(2026, 11, 23), QTime(11, 39, 58)), QDateTime(QDate(2026, 12, 28), QTime(23, 59, 58)),
             doc("plain")});
        run("UPDATE T_FileInfo SET FileSize=? WHERE ID=?", {qint64(1023) * 1024 * 1024 * 1024, doc("shared")});
        openFolder("合同");
        QTreeWidget* view = listView();
        // A larger font, as a desktop with a larger font or more dots per inch gives; the next load fits to it.
        QFont larger = view->font();
        larger.setPointSizeF(larger.pointSizeF() * 1.6);
        view->setFont(larger);
        // The reload command refits the columns to the new font; widths are not refit when only
        // the font changes.
        m_list->runCommand(QStringLiteral("sxlb"));
        const QFontMetrics fm(view->font());
        // What the style keeps free around an item's text.
        const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        // Every column except the name (0) and the folder path (3), which may stay cut.
        for (int column : {1, 2, 4, 5, 6, 7, 8, 9}) {
            for (int i = 0; i < view->topLevelItemCount(); ++i) {
                const QString text = view->topLevelItem(i)->text(column);
                QVERIFY2(fm.horizontalAdvance(text) + margins <= view->columnWidth(column),
                         qPrintable(QStringLiteral("column %1: %2").arg(column).arg(text)));
            }
        }
        QCOMPARE(row("plain.doc")->text(8), QStringLiteral("2026-11-23 11:39:58"));
        // The fixture shows the fault: at its starting width the date would be cut.
        QVERIFY(fm.horizontalAdvance(row("plain.doc")->text(8)) + margins > twipsToPixels(2000));

        // A column the user widened keeps its width at the next load.
        view->setColumnWidth(8, 400);
        m_list->runCommand(QStringLiteral("sxlb"));
        QCOMPARE(view->columnWidth(8), 400);
    }

    // Each pair would sort the other way as text: "900" against a size in megabytes, month 10
    // against month 9, and an open count of 10 against 2. The checks therefore show that sizes,
    // dates and counts sort by their values.
    void sizesCountsAndDatesSortByValue()
    {
        run("UPDATE T_FileInfo SET FileSize=900 WHERE ID=?", {doc("plain")});       // 900B
        run("UPDATE T_FileInfo SET FileSize=10485760 WHERE ID=?", {doc("shared")}); // 10MB
        run("UPDATE T_FileInfo SET AddTime=? WHERE ID=?", {QDateTime(QDate(2010, 10, 1), QTime(8, 0)), doc("budget")});
        for (int i = 0; i < 10; ++i)
            run("INSERT INTO T_FileOpenLog(FileID,Cznr,UserCode) VALUES(?,'打开','lin')", {doc("placed")});
        openFolder("合同");
        // Descending by size: the 10 MB document first and the 900-byte one last, with the other
        // documents between at 1000 or 2048 bytes.
        clickHeader(2); // descending
        QCOMPARE(rows().first(), QStringLiteral("shared.doc"));
        QCOMPARE(rows().last(), QStringLiteral("plain.doc"));
        clickHeader(8); // ascending: 2010-9-6 before 2010-10-1
        QCOMPARE(rows().mid(0, 2), (QStringList{"old.doc", "budget.xlsx"}));
        // "placed" has 10 open-log rows and "plain" has 2, so by value "placed" comes first.
        clickHeader(6); // descending: 10 entries before 2
        QCOMPARE(rows().mid(0, 2), (QStringList{"placed.doc", "plain.doc"}));
    }

    // ItemClick: a click on a row, the current one too, shows its properties on tab 1, once.
    void rowClickShowsThePropertiesTabEvenOnTheCurrentRow()
    {
        // Any prompt shown is recorded, so the test can check that a click on a live row shows
        // none.
        ScriptedPrompt prompt;
        openFolder("合同");
        DocumentDetailPanel* panel = m_list->detailPanel();
        auto* tabs = panel->findChild<QTabBar*>("TabStrip1");
        const auto clickRow = [this](const QString& name) {
            QTreeWidgetItem* item = row(name);
            // Clicks the row's centre in viewport coordinates, the same as a user's click, instead
            // of setting the current item.
            QTest::mouseClick(listView()->viewport(), Qt::LeftButton, {}, listView()->visualItemRect(item).center());
        };
        clickRow("plain.doc");
        QCOMPARE(panel->selectedDocument(), doc("plain"));
        QCOMPARE(panel->findChild<QLineEdit*>("txtFileName")->text(), QStringLiteral("plain"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(DocumentDetailPanel::VersionsTab).center());
        QCOMPARE(panel->currentTab(), int(DocumentDetailPanel::VersionsTab));

        // The properties typed over are read again, too.
        panel->findChild<QLineEdit*>("txtFileName")->setText(QStringLiteral("typed over"));
        clickRow("plain.doc");
        QCOMPARE(panel->currentTab(), int(DocumentDetailPanel::PropertiesTab));
        QCOMPARE(tabs->currentIndex(), int(DocumentDetailPanel::PropertiesTab));
        QCOMPARE(panel->findChild<QLineEdit*>("txtFileName")->text(), QStringLiteral("plain"));
        QVERIFY(prompt.shown.isEmpty());

        // A row whose record is gone is reported once per click, not once per signal.
        run("DELETE FROM T_FileInfo WHERE ID=?", {doc("shared")});
        clickRow("shared.doc");
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("此记录不存在。")});
        QCOMPARE(panel->findChild<QLineEdit*>("txtFileName")->text(), QString());
    }

    // After a reload the panel keeps a document the list still shows and lets go of one it no longer shows.
    void reloadNeverLeavesThePanelOnAStaleDocument()
    {
        ScriptedPrompt prompt;
        openFolder("合同");
        DocumentDetailPanel* panel = m_list->detailPanel();
        auto* log = panel->findChild<QTableWidget*>("gridLog");
        listView()->setCurrentItem(row("plain.doc"));
        // The log tab shows the two open-log rows from the fixture.
        panel->selectTab(DocumentDetailPanel::AccessLogTab);
        QCOMPARE(log->rowCount(), 2);

        // After the reload the same document stays selected in the panel and current in the list,
        // with its log and name still filled.
        m_list->runCommand(QStringLiteral("sxlb"));
        QCOMPARE(panel->selectedDocument(), doc("plain"));
        QCOMPARE(m_list->currentDocumentId(), doc("plain"));
        QCOMPARE(log->rowCount(), 2);
        QCOMPARE(panel->findChild<QLineEdit*>("txtFileName")->text(), QStringLiteral("plain"));

        // A search that leaves plain out: nothing of it stays to act on.
        m_list->findChild<QLineEdit*>("txtSearch")->setText(QStringLiteral("shared"));
        // The quick search for "shared" leaves "plain.doc" out, so the panel must drop it: no
        // selected document, no log rows and an empty name box.
        m_list->quickSearch();
        QVERIFY(!rows().contains(QStringLiteral("plain.doc")));
        QCOMPARE(panel->selectedDocument(), 0);
        QCOMPARE(log->rowCount(), 0);
        QCOMPARE(panel->findChild<QLineEdit*>("txtFileName")->text(), QString());
        // All log rows are selected and a Yes is queued, so the delete would run if the panel
        // still held the document; neither action may show a prompt.
        log->selectAll();
        prompt.answers << Prompt::Answer::Yes;
        panel->findChild<QToolBar*>("tbrLog")->findChild<QAction*>("del")->trigger();
        panel->findChild<QToolBar*>("tbrProperties")->findChild<QAction*>("save")->trigger();
        QVERIFY2(prompt.shown.isEmpty(), qPrintable(prompt.texts().join('|')));
        // The database still has both log rows and the original file name.
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM T_FileOpenLog WHERE FileID=?", {doc("plain")}).toInt(), 2);
        QCOMPARE(db().scalar("SELECT FileName FROM T_FileInfo WHERE ID=?", {doc("plain")}).toString(),
                 QStringLiteral("plain"));
    }

    // Ids and names come back comma-separated in list order from top to bottom, whatever the order
    // of selection, and empty with no selection.
    void selectionGivesIdsAndNamesInListOrder()
    {
        openFolder("合同");
        QVERIFY(m_list->GetListViewSelectID().isEmpty());
        QVERIFY(m_list->SelectedNames().isEmpty());
        // Selected bottom up; the list order counts.
        row("plain.doc")->setSelected(true);
        row("rate 50% up.txt")->setSelected(true);
        row("versioned.doc")->setSelected(true);
        QCOMPARE(m_list->GetListViewSelectID(),
                 QStringLiteral("%1,%2,%3").arg(doc("versioned")).arg(doc("rate 50% up")).arg(doc("plain")));
        QCOMPARE(m_list->SelectedNames(), QStringLiteral("versioned.doc,rate 50% up.txt,plain.doc"));

        listView()->clearSelection();
        QVERIFY(m_list->GetListViewSelectID().isEmpty());
        QVERIFY(m_list->SelectedNames().isEmpty());
    }

    // The two ways to open the download window: a double click on one row, or the toolbar's "xzwd"
    // action with two rows selected.
    void downloadOpensTheOpenWindow_data()
    {
        QTest::addColumn<bool>("twoRows");
        QTest::newRow("double click on one row") << false;
        QTest::newRow("download button with two rows") << true;
    }
    void downloadOpensTheOpenWindow()
    {
        QFETCH(bool, twoRows);
        openFolder("合同");
        QTreeWidget* view = listView();
        QTreeWidgetItem* plain = row("plain.doc");
        if (twoRows) {
            row("shared.doc")->setSelected(true);
            plain->setSelected(true);
            m_list->findChild<QToolBar*>("Toolbar1")->findChild<QAction*>("xzwd")->trigger();
        } else {
            // The single click first makes the row current, so the double click acts on it.
            const QPoint at = view->visualItemRect(plain).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        }
        const QList<frmOpenFile*> windows = downloadWindows();
        QCOMPARE(windows.size(), 1);
        frmOpenFile* window = windows.first();
        // Exactly one download window opens, and it is not modal.
        QVERIFY(!window->isModal());
        auto* option1 = window->findChild<QRadioButton*>("Option1");
        auto* option2 = window->findChild<QRadioButton*>("Option2");
        const QString names = window->findChild<QPlainTextEdit*>("Text1")->toPlainText();
        if (twoRows) {
            // The window's tag lists the ids in list order, newer "shared" above "plain". With two
            // documents Option1 is disabled and Option2 checked; with one, Option1 is enabled and
            // checked.
            QCOMPARE(window->tag(), QStringLiteral("%1,%2").arg(doc("shared")).arg(doc("plain")));
            QCOMPARE(names, QStringLiteral("shared.doc\nplain.doc"));
            QVERIFY(!option1->isEnabled());
            QVERIFY(option2->isChecked());
        } else {
            QCOMPARE(window->tag(), QString::number(doc("plain")));
            QCOMPARE(names, QStringLiteral("plain.doc"));
            QVERIFY(option1->isEnabled());
            QVERIFY(option1->isChecked());
        }
    }

    // With no rows selected, the download command opens no window.
    void downloadWithoutSelectionDoesNothing()
    {
        openFolder("合同");
        listView()->clearSelection();
        m_list->runCommand(QStringLiteral("xzwd"));
        QVERIFY(downloadWindows().isEmpty());
    }

    // A load can fail in two ways: the Session points at a default-constructed Db, or a table the
    // load reads has been renamed away.
    void failedLoadShowsAnEmptyList_data()
    {
        QTest::addColumn<bool>("noConnection");
        QTest::newRow("no connection") << true;
        QTest::newRow("a table missing") << false;
    }
    void failedLoadShowsAnEmptyList()
    {
        QFETCH(bool, noConnection);
        ScriptedPrompt prompt;
        openFolder("合同");
        QCOMPARE(rows().size(), 11);
        // Lives on the stack only for this test; the Session is pointed back at the real Db before
        // any assertion, so later steps and the next reload use the real Db.
        Db closed;
        if (noConnection)
            Session::instance().setDb(&closed);
        else
            run("ALTER TABLE T_FileShare RENAME TO T_FileShare_gone");
        m_list->runCommand(QStringLiteral("sxlb"));
        const QStringList shown = rows();
        if (noConnection)
            Session::instance().setDb(&db());
        else
            run("ALTER TABLE T_FileShare_gone RENAME TO T_FileShare");
        // The failed load empties the list without showing any prompt; the reload after the
        // restore shows all 11 rows again.
        QVERIFY(shown.isEmpty());
        QVERIFY(prompt.shown.isEmpty());
        m_list->runCommand(QStringLiteral("sxlb"));
        QCOMPARE(rows().size(), 11);
    }

    // Of the four keys passed, visibleButtonKeys reports only three, with "qxgx" left out. The
    // toolbar keeps all 14 actions, and the download action is at index 1 with the caption "下载".
    void toolbarShowsExactlyTheNamedKeys()
    {
        openFolder("合同");
        m_list->ShowButton(QStringLiteral("xzwd,qxgx,sxlb,exitwin"));
        QCOMPARE(m_list->visibleButtonKeys(), (QStringList{"xzwd", "sxlb", "exitwin"}));
        const QList<QAction*> actions = m_list->findChild<QToolBar*>("Toolbar1")->actions();
        QCOMPARE(actions.size(), 14);
        QCOMPARE(actions.at(1)->objectName(), QStringLiteral("xzwd"));
        QCOMPARE(actions.at(1)->text(), QStringLiteral("下载"));
    }

    // Hiding the share tabs hides tabs 1, 3, 4 and 5. Disabling the toolbars disables all six of
    // the detail panel's toolbars.
    void detailPanelRestrictions_data()
    {
        QTest::addColumn<bool>("hideShareTabs");
        QTest::addColumn<bool>("disableToolbars");
        QTest::newRow("shared with me") << true << false;
        QTest::newRow("recycle bin") << false << true;
    }
    void detailPanelRestrictions()
    {
        QFETCH(bool, hideShareTabs);
        QFETCH(bool, disableToolbars);
        openFolder("合同");
        auto* tabs = m_list->findChild<QTabBar*>("TabStrip1");
        QVERIFY(tabs);
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i)
            captions << tabs->tabText(i);
        QCOMPARE(captions, (QStringList{"文档属性", "操作记录", "版本关联", "公共列表", "共享用户", "消息提醒"}));
        // Tab 3 is made current first, so the check below shows that the current tab moves to a
        // visible one when it is hidden.
        tabs->setCurrentIndex(3);
        m_list->setDetailRestrictions(hideShareTabs, disableToolbars);
        for (int i = 0; i < tabs->count(); ++i)
            QCOMPARE(tabs->isTabVisible(i), !(hideShareTabs && (i == 1 || i >= 3)));
        QVERIFY(tabs->isTabVisible(tabs->currentIndex()));
        const auto toolbars = m_list->detailPanel()->findChildren<QToolBar*>();
        QCOMPARE(toolbars.size(), 6);
        for (QToolBar* toolbar : toolbars)
            QCOMPARE(toolbar->isEnabled(), !disableToolbars);
    }

    // The detail panel fills from the current row, and the list's toolbar actions act on that row.
    void rowClickFillsTheDetailPanelAndCommandsRunThroughTheToolbar()
    {
        ScriptedPrompt prompt;
        openFolder("合同");
        listView()->setCurrentItem(row("plain.doc"));
        QCOMPARE(m_list->detailPanel()->findChild<QLineEdit*>("txtFileName")->text(), QStringLiteral("plain"));
        // Restoring a live document still reports success, through the list's own toolbar.
        m_list->findChild<QAction*>("hywd")->trigger();
        QCOMPARE(prompt.lastText(), QStringLiteral("已成功还原。"));
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Question);
        // Moving a document to the recycle bin takes it off the live list.
        prompt.answers << Prompt::Answer::No;
        listView()->setCurrentItem(row("plain.doc"));
        m_list->findChild<QAction*>("scwd")->trigger();
        QCOMPARE(prompt.lastText(), QStringLiteral("已成功移至回收站。"));
        QVERIFY(!rows().contains(QStringLiteral("plain.doc")));
    }

    // A right click offers what the toolbar shows, enabled by what was clicked, and selects an unselected row
    // alone; F2 in the menu leads to the name box of the properties.
    void rightClickOffersTheShownCommandsForTheRowsClicked()
    {
        openFolder("合同");
        m_list->ShowButton(QStringLiteral("drwd,xzwd,scwd,fzwd,sxlb,exitwin"));
        QTreeWidget* view = listView();
        row("shared.doc")->setSelected(true);
        const auto menuAt = [view](const QPoint& at) -> QMenu* {
            Q_EMIT view->customContextMenuRequested(at);
            QMenu* found = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible())
                    found = menu;
            }
            return found;
        };
        // Lists action object names, skipping separators and marking disabled ones "(off)".
        const auto entries = [](QMenu* menu) {
            QStringList keys;
            for (QAction* a : menu->actions()) {
                if (!a->isSeparator())
                    keys << a->objectName() + (a->isEnabled() ? QString() : QStringLiteral("(off)"));
            }
            return keys;
        };

        // Right-clicking unselected "plain.doc" clears the earlier selection of "shared.doc" and
        // selects it alone. The menu offers open, the shown commands except exitwin, then rename
        // and properties.
        QMenu* onRow = menuAt(view->visualItemRect(row("plain.doc")).center());
        QVERIFY(onRow);
        QCOMPARE(entries(onRow), (QStringList{"open", "drwd", "xzwd", "scwd", "fzwd", "sxlb", "rename", "properties"}));
        // actions() counts separators too, so index 2 here is not entries' index 2.
        QCOMPARE(onRow->actions().at(2)->text(), QStringLiteral("导入"));
        QCOMPARE(m_list->GetListViewSelectID(), QString::number(doc("plain")));
        // Rename must put the focus in the panel's name box with its whole text selected.
        onRow->findChild<QAction*>("rename")->trigger();
        onRow->close();
        auto* name = m_list->detailPanel()->findChild<QLineEdit*>("txtFileName");
        QCOMPARE(name->text(), QStringLiteral("plain"));
        QVERIFY(name->hasFocus());
        QCOMPARE(name->selectedText(), QStringLiteral("plain"));

        // A point near the bottom of the viewport, below the last of the 11 rows: only "drwd" and
        // "sxlb" stay enabled there.
        QMenu* below = menuAt(QPoint(10, view->viewport()->height() - 5));
        QVERIFY(below);
        QCOMPARE(entries(below), (QStringList{"open(off)", "drwd", "xzwd(off)", "scwd(off)", "fzwd(off)", "sxlb",
                                              "rename(off)", "properties(off)"}));
        below->close();
    }

    // The keys of the list: Enter opens, Delete runs the list's delete with its question, F2 renames (not in the
    // recycle bin, whose properties cannot be saved), Ctrl+F goes to the search box.
    void keysActOnTheList_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("recycleBin");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << false << "download window";
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << false << "moved to the bin";
        QTest::newRow("F2") << int(Qt::Key_F2) << 0 << false << "name box";
        QTest::newRow("F2 in the recycle bin") << int(Qt::Key_F2) << 0 << true << "nothing";
        QTest::newRow("Ctrl+F") << int(Qt::Key_F) << int(Qt::ControlModifier) << false << "search box";
    }
    // Presses one key on the list view with "plain.doc" current and checks the outcome named in
    // the row.
    void keysActOnTheList()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, recycleBin);
        QFETCH(QString, outcome);
        ScriptedPrompt prompt;
        openFolder("合同");
        m_list->setDetailRestrictions(false, recycleBin);
        // The window must be active and the view focused, or the key click would not reach the
        // list's shortcuts.
        m_list->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_list.get()));
        QTreeWidget* view = listView();
        view->setFocus();
        view->setCurrentItem(row("plain.doc"));
        // Only the Delete row uses this answer; in the other rows it stays unused.
        prompt.answers << Prompt::Answer::No; // the delete question: to the recycle bin
        QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        auto* name = m_list->detailPanel()->findChild<QLineEdit*>("txtFileName");
        if (outcome == QLatin1String("download window")) {
            QCOMPARE(downloadWindows().size(), 1);
            QCOMPARE(downloadWindows().first()->tag(), QString::number(doc("plain")));
        } else if (outcome == QLatin1String("moved to the bin")) {
            QCOMPARE(prompt.lastText(), QStringLiteral("已成功移至回收站。"));
            QVERIFY(!rows().contains(QStringLiteral("plain.doc")));
        } else if (outcome == QLatin1String("name box")) {
            QVERIFY(name->hasFocus());
        } else if (outcome == QLatin1String("search box")) {
            QVERIFY(m_list->findChild<QLineEdit*>("txtSearch")->hasFocus());
        } else {
            QVERIFY(!name->hasFocus());
            QVERIFY(downloadWindows().isEmpty());
        }
    }

    // A command that reloads the list leaves the selected rows selected and the list where it was scrolled;
    // another page starts at the top with nothing selected.
    void reloadKeepsTheSelectionAndTheScroll()
    {
        openFolder("批量");
        m_list->resize(1200, 500);
        QTreeWidget* view = listView();
        // Waits for the resize to lay out, since the scroll range exists only after that.
        QTRY_VERIFY(view->verticalScrollBar()->maximum() > 0);
        row("p40.doc")->setSelected(true);
        row("p27.doc")->setSelected(true);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        const int scrolled = view->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);

        m_list->runCommand(QStringLiteral("sxlb"));
        // After a reload SelectedNames stays empty until GetListViewSelectID is called, which
        // fills it again.
        QCOMPARE(m_list->SelectedNames().isEmpty(), true); // not read yet
        m_list->GetListViewSelectID();
        // The names come in list order, so p40 comes before p27.
        QCOMPARE(m_list->SelectedNames(), QStringLiteral("p40.doc,p27.doc"));
        QCOMPARE(view->verticalScrollBar()->value(), scrolled);

        // On the new page, GetListViewSelectID finds no selection and the scroll bar is back at 0.
        click("cmdNext");
        m_list->GetListViewSelectID();
        QVERIFY(m_list->SelectedNames().isEmpty());
        QCOMPARE(view->verticalScrollBar()->value(), 0);
    }

    // A column width dragged by the user is kept by the list's own widening and given to the next list made.
    void draggedColumnWidthsAreRemembered()
    {
        openFolder("合同");
        QHeaderView* header = listView()->header();
        const int column = 2; // size
        const int before = header->sectionSize(column);
        // The last pixel inside the section, where the header offers its resize handle.
        const int edge = header->sectionViewportPosition(column) + before - 1;
        const int y = header->height() / 2;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
        QTest::mouseMove(header->viewport(), QPoint(edge + 60, y));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 60, y));
        const int dragged = header->sectionSize(column);
        // Asks for only more than 30 of the 60 pixels, leaving room for the style's handling of
        // the drag.
        QVERIFY2(dragged > before + 30, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(dragged)));
        m_list->runCommand(QStringLiteral("sxlb"));
        QCOMPARE(header->sectionSize(column), dragged);

        // Destroying the list writes the widths under the "columns" key of the "frmChild" section,
        // with an entry "2:" followed by the dragged width.
        m_list.reset(); // written when the list closes at the latest
        QVERIFY(GetFromINI(QStringLiteral("columns"), QStringLiteral("frmChild"), ProfileDirs::iniPath())
                    .contains(QStringLiteral("2:%1").arg(dragged)));
        openFolder("合同");
        QCOMPARE(listView()->header()->sectionSize(column), dragged);
        // Clears the stored widths, so later lists start from the starting widths again.
        WriteToINI(QStringLiteral("columns"), QStringLiteral("frmChild"), QString(), ProfileDirs::iniPath());
    }

    // A command that changes documents refreshes every open list, whichever window ran it: a rename saved in
    // one list's properties shows in another list of the same folder at once.
    void listsRefreshAfterACommandOfAnyWindow()
    {
        ScriptedPrompt prompt;
        openFolder("合同");
        frmChild other;
        other.setTag(ListTag::personalFolder(m_ids.value("合同")).text());
        other.CreateTmpFileList();
        // The second list loads on its own, without being shown, and lists "plain.doc" once.
        QVERIFY(other.findChild<QTreeWidget*>("ListView1")->findItems("plain.doc", Qt::MatchExactly, 0).size() == 1);

        listView()->setCurrentItem(row("plain.doc"));
        m_list->detailPanel()->findChild<QLineEdit*>("txtFileName")->setText(QStringLiteral("renamed"));
        m_list->detailPanel()->findChild<QPlainTextEdit*>("txtFileKey")->setPlainText(QStringLiteral("合同"));
        // Saving with a new name and a new keyword text reports success through the prompt.
        m_list->detailPanel()->findChild<QAction*>("save")->trigger();
        QCOMPARE(prompt.lastText(), QStringLiteral("执行成功。"));
        // QTRY_COMPARE lets the event loop deliver the refresh to the other list.
        QTRY_COMPARE(other.findChild<QTreeWidget*>("ListView1")->findItems("renamed.doc", Qt::MatchExactly, 0).size(),
                     1);
        QTRY_VERIFY(rows().contains(QStringLiteral("renamed.doc")));
    }

    // Loads and shows the main window, then clicks the "合同" node in its folder tree. The click
    // must open the default personal list on that folder with the same 11 rows and that list's
    // toolbar keys, and "exitwin" must close it again.
    void folderClickInTheMainWindowListsItsDocuments()
    {
        frmMain main;
        QString error;
        // The error text from load becomes the failure message.
        QVERIFY2(main.load(false, &error), qPrintable(error));
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* tree = main.findChild<QTreeWidget*>("TreeView1");
        // Tree nodes are found by the folder id followed by "Child".
        QTreeWidgetItem* node = TreeNodeItems::find(tree, QString::number(m_ids.value("合同")) + "Child");
        QVERIFY(node);
        // Every ancestor is expanded and the node scrolled into view, since visualItemRect is
        // empty for an item that is not shown.
        for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
            p->setExpanded(true);
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());

        frmChild* list = main.defaultPersonalList();
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), QStringLiteral("我的文件夹：合同"));
        auto* view = list->findChild<QTreeWidget*>("ListView1");
        QStringList names;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            names << view->topLevelItem(i)->text(0);
        QCOMPARE(names, (QStringList{"subdoc.pdf", "versioned.doc", "budget.xlsx", "rate 500 up.txt", "rate 50% up.txt",
                                     "sharedlocked.doc", "sharedplaced.doc", "placed.doc", "shared.doc", "plain.doc",
                                     "old.doc"}));
        // The main window's work status must read the done text after the list has loaded.
        QCOMPARE(main.workStatus(), QStringLiteral("完成"));
        QCOMPARE(list->visibleButtonKeys(),
                 (QStringList{"drwd", "xzwd", "scwd", "fzwd", "ydwd", "wdgx", "drxz", "wdtx", "sxlb", "exitwin"}));

        // "退出" closes the tab.
        list->runCommand(QStringLiteral("exitwin"));
        // Waits until the tab is gone and defaultPersonalList returns null.
        QTRY_VERIFY(!main.defaultPersonalList());
    }
};

// The class is declared with Q_OBJECT in this .cpp file, so the moc output included on the next
// line must be compiled with it.
PELMORA_TEST_MAIN(TestMyFolderList)
#include "TestMyFolderList.moc"
