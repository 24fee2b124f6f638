/*
 * Tests how personal and public document lists are filtered, paged, searched and formatted against
 * a freshly reset database. init builds li's folder tree, wang's root, two public folders, three
 * users and a set of documents, shares, placements and reminders. It records every generated id in
 * m_ids under a brace placeholder. Tags and rights strings are written with those placeholders,
 * and expand() turns them into real ids just before use. Condition tests run the built WHERE text
 * through a plain SELECT. Paging tests call ListLoader::CreateTmpFileList after each ListPager or
 * ListSearch change, because the load writes the page numbers back into the tag.
 */
#include "TestDb.h"
#include "TestEnv.h"
#include "data/Db.h"
#include "data/FolderTrees.h"
#include "lists/ListLoader.h"
#include "lists/ListPager.h"
#include "lists/ListQuery.h"
#include "lists/ListSearch.h"
#include "lists/ListTag.h"

#include <QApplication>
#include <QSqlQuery>
#include <QtTest>

// Personal folders of li: root > A (folder 12 of the examples) > B > C, and root > D; wang's root W. Public folders
// P7 > P8. Documents by name; ids and folder ids come from the database and are put into tags by name.
class TestListQuery : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Filled by addFolder and addDoc, cleared in init, and read by expand and doc(); an unknown
    // key reads as 0.
    QHash<QString, qint64> m_ids; // "{A}", "{P7}", "{doc:plan}" ...

    // The fields are filled positionally by the brace lists in init and in the row tests (name,
    // folder, creator, ext, isDel, versionOf, fileVers, fileKey, addTime), so their order must not
    // change.
    struct Doc
    {
        QString name{};
        // The placeholder must already be in m_ids, or the document lands in folder 0.
        QString folder{}; // folder placeholder, e.g. "{A}"
        QString creator = QStringLiteral("li");
        QString ext = QStringLiteral("doc");
        int isDel = 0;
        // An empty value gives UpID 0; otherwise the named document must have been added earlier,
        // as plan is added before plan-v2.
        QString versionOf{}; // name of the main document
        int fileVers = 1;
        QString fileKey{};
        // The 2011 default keeps every document that does not set its own time outside the 2010
        // date-range rows.
        QDateTime addTime = QDateTime(QDate(2011, 1, 1), QTime(9, 0));
    };

    Db& db() { return m_t.db(); }

    // Inserts into the given folder table; an empty or unregistered parent key gives UpID 0. The
    // new id is stored under key, so a repeated key replaces the earlier id.
    qint64 addFolder(const QString& table, const QString& key, const QString& name, const QString& up)
    {
        const qint64 id = db().insertReturningId(QStringLiteral("INSERT INTO ") + table +
                                                     QStringLiteral("(MC,UpID,Sort) VALUES(?,?,0)"),
                                                 {name, up.isEmpty() ? 0 : m_ids.value(up)});
        m_ids.insert(key, id);
        return id;
    }
    // The folder id goes into FileHXClass and the main document id into UpID. FileSize is fixed at
    // 100, and AddTime and UpdateTime both get addTime. The id is registered as "{doc:name}", so a
    // second document with the same name hides the first from doc() and expand().
    qint64 addDoc(const Doc& d)
    {
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,FileKey,UpID,"
                           "FileVers,IsDel,AddTime,UpdateTime) VALUES(?,?,100,?,?,?,?,?,?,?,?)"),
            {d.name, d.ext, m_ids.value(d.folder), d.creator, d.fileKey,
             d.versionOf.isEmpty() ? 0 : m_ids.value(QStringLiteral("{doc:") + d.versionOf + QLatin1Char('}')),
             d.fileVers, d.isDel, d.addTime, d.addTime});
        m_ids.insert(QStringLiteral("{doc:") + d.name + QLatin1Char('}'), id);
        return id;
    }
    // Returns 0 for a name that was never added.
    qint64 doc(const QString& name) const { return m_ids.value(QStringLiteral("{doc:") + name + QLatin1Char('}')); }
    bool share(const QString& name, const QString& user)
    {
        // Inserts a writable share (IsReadOnly 0) of the named document for the user code as
        // given, without changing its letter case.
        return db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,?,0)"),
                        {doc(name), user});
    }
    bool place(const QString& name, const QString& folder)
    {
        // Links the document into a public folder; the folder key must be registered.
        return db().run(QStringLiteral("INSERT INTO T_Zx_Class_File(Zx_Class_ID,FileID) VALUES(?,?)"),
                        {m_ids.value(folder), doc(name)});
    }
    // Replaces each placeholder with its decimal id, for example "ClassID={C}, {D}" becomes the
    // two folder ids separated by ", ".
    QString expand(QString text) const
    {
        for (auto it = m_ids.constBegin(); it != m_ids.constEnd(); ++it)
            text.replace(it.key(), QString::number(it.value()));
        return text;
    }
    // Applies the condition's text and bound values to T_FileInfo and sorts by FileName, so every
    // expected list is alphabetical. A failed query returns a single "error: ..." entry, which
    // makes a broken condition show its message in QCOMPARE instead of looking like an empty
    // result.
    QStringList selectedNames(const ListCondition& c)
    {
        QSqlQuery q = db().exec(QStringLiteral("SELECT FileName FROM T_FileInfo WHERE ") + c.text() +
                                    QStringLiteral(" ORDER BY FileName"),
                                c.values());
        if (!q.isActive())
            return {QStringLiteral("error: ") + db().lastError()};
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    QStringList names(const QList<ListRow>& rows)
    {
        // Keeps the row order of the load, unlike selectedNames.
        QStringList out;
        for (const ListRow& r : rows)
            out << r.fileName;
        return out;
    }
    // Creates folder Many under li's root and fills it with p1 to pN, all with the same default
    // AddTime, inside one transaction. A failing QVERIFY here returns from this helper only, and
    // the calling test then goes on.
    void addPagedFolder(int documents)
    {
        addFolder(QStringLiteral("T_Hx_Class"), QStringLiteral("{Many}"), QStringLiteral("Many"),
                  QStringLiteral("{Root}"));
        QVERIFY(db().transaction());
        for (int i = 1; i <= documents; ++i)
            QVERIFY(addDoc({QStringLiteral("p%1").arg(i), QStringLiteral("{Many}")}) > 0);
        QVERIFY(db().commit());
    }

private Q_SLOTS:
    // Runs once before any test.
    void initTestCase() { PELMORA_REQUIRE_DB(m_t); }

    // Runs before every test and rebuilds the whole fixture. m_ids is cleared because the reset
    // database hands out new ids.
    void init()
    {
        QVERIFY(m_t.reset());
        m_ids.clear();
        // Personal folders go into T_Hx_Class and public folders into T_Zx_Class.
        const QString hx = QStringLiteral("T_Hx_Class"), zx = QStringLiteral("T_Zx_Class");
        // The root is named "li", which becomes the first element of the folder paths checked
        // later.
        addFolder(hx, QStringLiteral("{Root}"), QStringLiteral("li"), QString());
        addFolder(hx, QStringLiteral("{A}"), QStringLiteral("A"), QStringLiteral("{Root}"));
        addFolder(hx, QStringLiteral("{B}"), QStringLiteral("B"), QStringLiteral("{A}"));
        addFolder(hx, QStringLiteral("{C}"), QStringLiteral("C"), QStringLiteral("{B}"));
        addFolder(hx, QStringLiteral("{D}"), QStringLiteral("D"), QStringLiteral("{Root}"));
        addFolder(hx, QStringLiteral("{W}"), QStringLiteral("wang"), QString());
        addFolder(zx, QStringLiteral("{P7}"), QStringLiteral("公司"), QString());
        addFolder(zx, QStringLiteral("{P8}"), QStringLiteral("部门"), QStringLiteral("{P7}"));
        // ZxFwQX is left unset here; conditionSelects and publicFolderColoursLocksOnly set it for
        // li.
        for (const char* user : {"li", "wang", "zhao"})
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES(?,?,1)"),
                             {QString::fromLatin1(user), QString::fromLatin1(user)}));

        // Positional fields as in Doc. plan and budget get times one day apart for the date rows.
        // budget's FileKey feeds the keyword row. a_b and axb differ only where an unescaped
        // underscore would match. "rate 50% up" and "rate 500 up" differ only where an unescaped
        // percent would match.
        const QList<Doc> docs = {
            {QStringLiteral("plan"),
             QStringLiteral("{A}"),
             QStringLiteral("li"),
             QStringLiteral("doc"),
             0,
             {},
             1,
             {},
             QDateTime(QDate(2010, 9, 6), QTime(10, 0))},
            {QStringLiteral("plan-v2"), QStringLiteral("{A}"), QStringLiteral("li"), QStringLiteral("doc"), 0,
             QStringLiteral("plan"), 2},
            {QStringLiteral("budget"),
             QStringLiteral("{B}"),
             QStringLiteral("li"),
             QStringLiteral("xlsx"),
             0,
             {},
             1,
             QStringLiteral("annual report"),
             QDateTime(QDate(2010, 9, 7), QTime(0, 0))},
            {QStringLiteral("notes"), QStringLiteral("{C}"), QStringLiteral("li"), QStringLiteral("txt")},
            {QStringLiteral("other"), QStringLiteral("{D}")},
            {QStringLiteral("trash"), QStringLiteral("{A}"), QStringLiteral("li"), QStringLiteral("doc"), 1},
            {QStringLiteral("wangdoc"), QStringLiteral("{W}"), QStringLiteral("wang")},
            {QStringLiteral("zhaodoc"), QStringLiteral("{W}"), QStringLiteral("zhao")},
            {QStringLiteral("wangprivate"), QStringLiteral("{W}"), QStringLiteral("wang")},
            {QStringLiteral("abdoc"), QStringLiteral("{B}"), QStringLiteral("a_b")},
            {QStringLiteral("axbdoc"), QStringLiteral("{B}"), QStringLiteral("axb")},
            {QStringLiteral("rate 50% up"), QStringLiteral("{C}")},
            {QStringLiteral("rate 500 up"), QStringLiteral("{C}")},
        };
        // QVERIFY2 prints the database error if an insert returns no id.
        for (const Doc& d : docs)
            QVERIFY2(addDoc(d) > 0, qPrintable(db().lastError()));
        QVERIFY(share(QStringLiteral("plan"), QStringLiteral("li"))); // my own: never "shared with me"
        QVERIFY(share(QStringLiteral("wangdoc"), QStringLiteral("li")));
        // The user code is upper case, yet zhaodoc is expected among li's "shared with me"
        // documents.
        QVERIFY(share(QStringLiteral("zhaodoc"), QStringLiteral("LI")));
        // With plan's self-share, this makes budget and plan the two "shared by me" documents.
        QVERIFY(share(QStringLiteral("budget"), QStringLiteral("wang")));
        QVERIFY(place(QStringLiteral("plan"), QStringLiteral("{P7}")));
        QVERIFY(place(QStringLiteral("wangdoc"), QStringLiteral("{P7}")));
        QVERIFY(place(QStringLiteral("zhaodoc"), QStringLiteral("{P8}")));
        // MessageType 3 rows are li's reminder on notes and wang's on budget; only notes is
        // expected for li.
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_MessageBox(UserCode,FileID,MessageType) VALUES('li',?,3)"),
                         {doc(QStringLiteral("notes"))}));
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_MessageBox(UserCode,FileID,MessageType) VALUES('wang',?,3)"),
                         {doc(QStringLiteral("budget"))}));
    }

    void conditionSelects_data()
    {
        QTest::addColumn<bool>("publicWindow");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("zxfwqx"); // li's public rights
        QTest::addColumn<QStringList>("expected");
        // Built from the tag text for folder 0 by swapping the placeholder into "ClassID=0". This
        // relies on the tag text containing exactly that pair.
        const QString folderA = QString(ListTag::personalFolder(0).text()).replace("ClassID=0", "ClassID={A}");
        // Parses the tag, overwrites one key and returns the new text; the other keys stay as they
        // were.
        auto with = [](QString tag, const char* key, const QString& value) {
            ListTag t(tag);
            t.ModyTag(QString::fromLatin1(key), value);
            return t.text();
        };
        // Everything in A, B and C except plan-v2, whose UpID is non-zero, and trash, which has
        // IsDel 1; other lives in D.
        const QStringList underA{"abdoc", "axbdoc", "budget", "notes", "plan", "rate 50% up", "rate 500 up"};
        QTest::newRow("personal folder and its subfolders") << false << folderA << "" << underA;
        // C has no subfolders, so only its three documents are selected.
        QTest::newRow("folder without subfolders")
            << false << with(folderA, "ClassID", "{C}") << "" << QStringList{"notes", "rate 50% up", "rate 500 up"};
        // A comma-separated ClassID selects documents from both folders.
        QTest::newRow("several folder ids") << false << with(folderA, "ClassID", "{C}, {D}") << ""
                                            << QStringList{"notes", "other", "rate 50% up", "rate 500 up"};
        // Only trash has IsDel 1.
        QTest::newRow("recycle bin") << false << ListTag::recycleBin("{Root}").text() << "" << QStringList{"trash"};
        // plan is excluded although it is shared with li, because li created it.
        QTest::newRow("shared with me") << false << ListTag::sharedWithMe().text() << ""
                                        << QStringList{"wangdoc", "zhaodoc"};
        QTest::newRow("shared with me by wang")
            << false << ListTag::sharedWithMeBy("wang").text() << "" << QStringList{"wangdoc"};
        // Every document li created that has any share row: plan (shared with li) and budget
        // (shared with wang).
        QTest::newRow("shared by me") << false << ListTag::sharedByMe("{Root}").text() << ""
                                      << QStringList{"budget", "plan"};
        QTest::newRow("my reminders") << false << ListTag::reminders("{Root}").text() << "" << QStringList{"notes"};
        // The C++ literal is a\_b; the escaped underscore matches a_b but not axb.
        QTest::newRow("creator with an escaped underscore")
            << false << with(folderA, "Creator", "a\\_b") << "" << QStringList{"abdoc"};
        // Creator matching ignores letter case.
        QTest::newRow("creator in another letter case")
            << false << with(folderA, "Creator", "AXB") << "" << QStringList{"axbdoc"};
        // The quoted text is treated as a value and selects nothing, not every row.
        QTest::newRow("creator text is no SQL")
            << false << with(folderA, "Creator", "x' OR 'a'<>'b") << "" << QStringList{};
        // "xl" matches the extension xlsx.
        QTest::newRow("file type") << false << with(folderA, "FileType", "xl") << "" << QStringList{"budget"};
        // A one-day range includes plan at 10:00 but not budget at midnight of the next day.
        QTest::newRow("date range") << false
                                    << with(folderA, "AddTime",
                                            ListSearch::addTimeRange(QDate(2010, 9, 6), QDate(2010, 9, 6)))
                                    << "" << QStringList{"plan"};
        // budget sits exactly on the upper bound and is still included.
        QTest::newRow("date range, both ends inclusive")
            << false << with(folderA, "AddTime", "'2010-9-6 10:00:00' and '2010-9-7 00:00:00'") << ""
            << QStringList{"budget", "plan"};
        // The escaped percent selects "rate 50% up" but not "rate 500 up".
        QTest::newRow("keyword 50% is literal")
            << false << with(folderA, "KeyWord", "50\\%") << "" << QStringList{"rate 50% up"};
        // The keyword also matches FileKey, ignoring letter case ("annual report").
        QTest::newRow("keyword in FileKey")
            << false << with(folderA, "KeyWord", "REPORT") << "" << QStringList{"budget"};
        // Each of the following malformed or empty values must still build a condition, which then
        // selects nothing.
        QTest::newRow("folder id not a number")
            << false << with(folderA, "ClassID", "12 or 1=1") << "" << QStringList{};
        QTest::newRow("folder id 0") << false << with(folderA, "ClassID", "0") << "" << QStringList{};
        QTest::newRow("no folder and no share: nothing")
            << false << ListTag::recycleBin("").text() << "" << QStringList{};
        QTest::newRow("unreadable date range")
            << false << with(folderA, "AddTime", "'x' and 'y'") << "" << QStringList{};
        QTest::newRow("IsDel not a number") << false << with(folderA, "IsDel", "0 or 1=1") << "" << QStringList{};

        // The public-folder tag for P7, built the same way as folderA.
        const QString p7 = QString(ListTag::publicFolder(0).text()).replace("ClassID=0", "ClassID={P7}");
        // With this entry li sees wang's wangdoc as well as his own plan; zhaodoc is in P8.
        QTest::newRow("public folder, browsing others")
            << true << p7 << "{P7},1,111111" << QStringList{"plan", "wangdoc"};
        // With this entry li sees only the document he created.
        QTest::newRow("public folder, own documents only") << true << p7 << "{P7},1,110100" << QStringList{"plan"};
        // Without any rights entry, li's own placed document is still selected.
        QTest::newRow("public folder, no entry at all") << true << p7 << "" << QStringList{"plan"};
        // P8 has no entry of its own, and the P7 entry lets li see zhaodoc.
        QTest::newRow("public subfolder inherits browsing")
            << true << with(p7, "ClassID", "{P8}") << "{P7},1,111111" << QStringList{"zhaodoc"};
        // Entries are separated by ';', and P8's own entry replaces the inherited one, which
        // leaves nothing.
        QTest::newRow("public subfolder, its own entry decides")
            << true << with(p7, "ClassID", "{P8}") << "{P7},1,111111;{P8},0,110000" << QStringList{};
        // "WANG" selects wangdoc and not plan, so the keyword ignores letter case here too.
        QTest::newRow("public folder with a keyword")
            << true << with(p7, "KeyWord", "WANG") << "{P7},1,111111" << QStringList{"wangdoc"};
        QTest::newRow("public tag without a folder")
            << true << with(p7, "ClassID", "") << "{P7},1,111111" << QStringList{};
        // A personal-folder tag selects nothing in the public window.
        QTest::newRow("public window, personal tag") << true << folderA << "{P7},1,111111" << QStringList{};
    }
    // Stores li's rights string, expanded and empty for most rows, then builds the condition for
    // the chosen window. If CreateStrWhereSQL returns false, the test fails with its error text.
    // Every data row expects building to succeed, so hostile input shows up only as an empty
    // selection.
    void conditionSelects()
    {
        QFETCH(bool, publicWindow);
        QFETCH(QString, tag);
        QFETCH(QString, zxfwqx);
        QFETCH(QStringList, expected);
        QVERIFY(db().run(QStringLiteral("UPDATE T_User SET ZxFwQX=? WHERE ZH='li'"), {expand(zxfwqx)}));
        ListCondition c;
        QString error;
        QVERIFY2(ListQuery::CreateStrWhereSQL(
                     db(), publicWindow ? ListQuery::Window::PublicFolder : ListQuery::Window::MyFolder,
                     ListTag(expand(tag)), QStringLiteral("li"), &c, &error),
                 qPrintable(error));
        QCOMPARE(selectedNames(c), expected);
    }

    // 45 documents at 20 per page give pages of 20, 20 and 5, so the page count is 3. Page 1 holds
    // p45 down to p26.
    void fortyFiveDocumentsMakeThreePages()
    {
        addPagedFolder(45);
        ListTag tag = ListTag::personalFolder(m_ids.value(QStringLiteral("{Many}")));
        // The load writes Pages and CurrentPage back into the tag, which the following ReadTag
        // calls rely on.
        ListPage page = ListLoader::CreateTmpFileList(db(), tag, QStringLiteral("li"));
        QVERIFY2(page.ok(), qPrintable(page.error));
        QCOMPARE(page.rows.size(), 20);
        QCOMPARE(page.statusText(), QStringLiteral("当前第1/3页，共有45条记录。"));
        QCOMPARE(tag.ReadTag(QStringLiteral("Pages")), QStringLiteral("3"));
        // Newest first.
        QCOMPARE(page.rows.first().fileName, QStringLiteral("p45"));
        QCOMPARE(page.rows.last().fileName, QStringLiteral("p26"));

        // move only edits the tag; the list must be loaded again to see the new page, which holds
        // p5 to p1.
        QVERIFY(ListPager::move(tag, ListPager::Move::Last));
        page = ListLoader::CreateTmpFileList(db(), tag, QStringLiteral("li"));
        QCOMPARE(page.page, qint64(3));
        QCOMPARE(names(page.rows), (QStringList{"p5", "p4", "p3", "p2", "p1"}));

        // Next on the last page shows it again; previous then goes one back.
        QVERIFY(ListPager::move(tag, ListPager::Move::Next));
        page = ListLoader::CreateTmpFileList(db(), tag, QStringLiteral("li"));
        QCOMPARE(page.statusText(), QStringLiteral("当前第3/3页，共有45条记录。"));
        QCOMPARE(tag.ReadTag(QStringLiteral("CurrentPage")), QStringLiteral("3"));
        // After staying on page 3, Previous gives page 2, which starts at p25.
        QVERIFY(ListPager::move(tag, ListPager::Move::Previous));
        page = ListLoader::CreateTmpFileList(db(), tag, QStringLiteral("li"));
        QCOMPARE(page.page, qint64(2));
        QCOMPARE(page.rows.first().fileName, QStringLiteral("p25"));
    }

    // Starting from page 2 of 3: zero and negative answers land on 1, 9 lands on the last page 3,
    // and non-numeric text keeps page 2.
    void jumpsLandOnARealPage_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qint64>("shown");
        QTest::newRow("zero") << "0" << qint64(1);
        QTest::newRow("negative") << "-3" << qint64(1);
        QTest::newRow("above the page count") << "9" << qint64(3);
        QTest::newRow("text leaves page 2") << "zwei" << qint64(2);
    }
    // The load clamps the jumped-to page and writes it back as CurrentPage. Next then advances at
    // most to page 3; for example "9" gives 3, and Next keeps 3.
    void jumpsLandOnARealPage()
    {
        QFETCH(QString, answer);
        QFETCH(qint64, shown);
        addPagedFolder(45);
        ListTag tag = ListTag::personalFolder(m_ids.value(QStringLiteral("{Many}")));
        tag.ModyTag(QStringLiteral("CurrentPage"), QStringLiteral("2"));
        ListPager::jump(tag, answer);
        const ListPage page = ListLoader::CreateTmpFileList(db(), tag, QStringLiteral("li"));
        QCOMPARE(page.page, shown);
        QCOMPARE(tag.ReadTag(QStringLiteral("CurrentPage")), QString::number(shown));
        // From there "下一页" goes one further.
        QVERIFY(ListPager::move(tag, ListPager::Move::Next));
        QCOMPARE(ListLoader::CreateTmpFileList(db(), tag, QStringLiteral("li")).page, qMin<qint64>(shown + 1, 3));
    }

    // Loads once so the tag carries its page data. Previous on page 1 must return false and leave
    // the tag text unchanged.
    void previousOnPageOneDoesNothing()
    {
        ListTag tag = ListTag::personalFolder(m_ids.value(QStringLiteral("{A}")));
        ListLoader::CreateTmpFileList(db(), tag, QStringLiteral("li"));
        const QString before = tag.text();
        QVERIFY(!ListPager::move(tag, ListPager::Move::Previous));
        QCOMPARE(tag.text(), before);
    }

    // An empty folder reports page 0 of 0 and Pages "0", not page 1.
    void emptyListShowsPageZeroOfZero()
    {
        addFolder(QStringLiteral("T_Hx_Class"), QStringLiteral("{Empty}"), QStringLiteral("Empty"),
                  QStringLiteral("{Root}"));
        ListTag tag = ListTag::personalFolder(m_ids.value(QStringLiteral("{Empty}")));
        const ListPage page = ListLoader::CreateTmpFileList(db(), tag, QStringLiteral("li"));
        QVERIFY(page.ok());
        QVERIFY(page.rows.isEmpty());
        QCOMPARE(page.statusText(), QStringLiteral("当前第0/0页，共有0条记录。"));
        QCOMPARE(tag.ReadTag(QStringLiteral("Pages")), QStringLiteral("0"));
    }

    // CurrentPage is set to 4 before the search, yet the result reports page 1 of 1. The percent
    // sign in the search text is literal, so "rate 500 up" is not found.
    void quickSearchFindsTheLiteralText()
    {
        ListTag tag = ListTag::personalFolder(m_ids.value(QStringLiteral("{A}")));
        tag.ModyTag(QStringLiteral("CurrentPage"), QStringLiteral("4"));
        QVERIFY(ListSearch::quickSearch(tag, QStringLiteral(" 50% ")).ok());
        const ListPage page = ListLoader::CreateTmpFileList(db(), tag, QStringLiteral("li"));
        QCOMPARE(names(page.rows), QStringList{"rate 50% up"});
        QCOMPARE(page.statusText(), QStringLiteral("当前第1/1页，共有1条记录。"));
    }

    // report has FileVers 3 and three rows whose UpID points to it: v1, v2 and an attachment with
    // FileVers 0. The count in parentheses is report plus those three rows, so versionText is
    // "3(4)".
    void rowCarriesCountsPathAndColour()
    {
        Doc main{QStringLiteral("report"), QStringLiteral("{C}")};
        main.fileVers = 3;
        main.addTime = QDateTime(QDate(2010, 9, 6), QTime(14, 5, 9));
        addDoc(main);
        addDoc({QStringLiteral("report-v1"), QStringLiteral("{C}"), QStringLiteral("li"), QStringLiteral("doc"), 0,
                QStringLiteral("report"), 1});
        addDoc({QStringLiteral("report-v2"), QStringLiteral("{C}"), QStringLiteral("li"), QStringLiteral("doc"), 0,
                QStringLiteral("report"), 2});
        addDoc({QStringLiteral("report-att"), QStringLiteral("{C}"), QStringLiteral("li"), QStringLiteral("pdf"), 0,
                QStringLiteral("report"), 0});
        const qint64 id = doc(QStringLiteral("report"));
        // 1536 bytes show as "1.5KB" (1536 / 1024). IsKey 1 gives the red colour and the locked
        // tooltip.
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET FileSize=1536, IsKey=1 WHERE ID=?"), {id}));
        // Two shares, one public placement and three open-log rows give shareCount 2, publicCount
        // 1 and logCount 3.
        QVERIFY(share(QStringLiteral("report"), QStringLiteral("wang")));
        QVERIFY(share(QStringLiteral("report"), QStringLiteral("zhao")));
        QVERIFY(place(QStringLiteral("report"), QStringLiteral("{P7}")));
        for (int i = 0; i < 3; ++i)
            QVERIFY(
                db().run(QStringLiteral("INSERT INTO T_FileOpenLog(FileID,Cznr,UserCode) VALUES(?,'x','li')"), {id}));

        ListTag tag = ListTag::personalFolder(m_ids.value(QStringLiteral("{C}")));
        const ListPage page = ListLoader::CreateTmpFileList(db(), tag, QStringLiteral("li"));
        QVERIFY2(page.ok(), qPrintable(page.error));
        // report, the last document added to C, comes first, and notes, the first added to C,
        // comes last.
        const ListRow& r = page.rows.first();
        QCOMPARE(r.id, id);
        QCOMPARE(r.key(), QStringLiteral("FileID") + QString::number(id));
        QCOMPARE(r.displayName(), QStringLiteral("report.doc"));
        QCOMPARE(r.versionText(), QStringLiteral("3(4)"));
        QCOMPARE(r.sizeText(), QStringLiteral("1.5KB"));
        // Each C++ "\\\\" is two backslash characters, so the path is li, A, B and C joined by
        // doubled backslashes. It must equal the FolderTrees result for C.
        QCOMPARE(r.folderPath, QStringLiteral("\\\\li\\\\A\\\\B\\\\C"));
        QCOMPARE(r.folderPath, FolderTrees::FolderPath(db(), m_ids.value(QStringLiteral("{C}")), 1));
        QCOMPARE(r.publicCount, 1);
        QCOMPARE(r.shareCount, 2);
        QCOMPARE(r.logCount, 3);
        QCOMPARE(r.creator, QStringLiteral("li"));
        // Month and day are not zero-padded, but the time is.
        QCOMPARE(r.addTimeText(), QStringLiteral("2010-9-6 14:05:09"));
        QCOMPARE(r.rgb(), 0xFF0000);
        QCOMPARE(r.toolTip(), QStringLiteral("已锁定(report.doc)"));
        // An only version with FileVers 1.
        const ListRow& notes = page.rows.at(page.rows.size() - 1);
        QCOMPARE(notes.fileName, QStringLiteral("notes"));
        QCOMPARE(notes.versionText(), QStringLiteral("1(1)"));
        // -1 means no colour, for a document that is not locked.
        QCOMPARE(notes.rgb(), -1);
        QCOMPARE(notes.toolTip(), QStringLiteral("notes.txt"));
    }

    // X is created as a root, Y under X, and X's UpID is then set to Y, which makes a two-folder
    // cycle. Loading X must still return loop, with a path ending in Y instead of walking forever.
    void folderCycleEndsTheWalk()
    {
        addFolder(QStringLiteral("T_Hx_Class"), QStringLiteral("{X}"), QStringLiteral("X"), QString());
        addFolder(QStringLiteral("T_Hx_Class"), QStringLiteral("{Y}"), QStringLiteral("Y"), QStringLiteral("{X}"));
        QVERIFY(db().run(QStringLiteral("UPDATE T_Hx_Class SET UpID=? WHERE ID=?"),
                         {m_ids.value(QStringLiteral("{Y}")), m_ids.value(QStringLiteral("{X}"))}));
        addDoc({QStringLiteral("loop"), QStringLiteral("{Y}")});
        ListTag tag = ListTag::personalFolder(m_ids.value(QStringLiteral("{X}")));
        const ListPage page = ListLoader::CreateTmpFileList(db(), tag, QStringLiteral("li"));
        QCOMPARE(names(page.rows), QStringList{"loop"});
        QVERIFY(page.rows.first().folderPath.endsWith(QStringLiteral("\\\\Y")));
    }

    // li may browse P7, and wangdoc is locked. The public load lists wangdoc before plan and
    // colours only the lock.
    void publicFolderColoursLocksOnly()
    {
        QVERIFY(db().run(QStringLiteral("UPDATE T_User SET ZxFwQX=? WHERE ZH='li'"),
                         {expand(QStringLiteral("{P7},1,111111"))}));
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1 WHERE ID=?"), {doc(QStringLiteral("wangdoc"))}));
        QList<ListRow> rows;
        QString error;
        QVERIFY2(ListLoader::loadPublicFolder(db(), ListTag::publicFolder(m_ids.value(QStringLiteral("{P7}"))),
                                              QStringLiteral("li"), &rows, &error),
                 qPrintable(error));
        QCOMPARE(names(rows), (QStringList{"wangdoc", "plan"}));
        QCOMPARE(rows.at(0).toolTip(), QStringLiteral("已锁定(wangdoc.doc)"));
        // plan is shared and placed, which this window does not colour.
        QCOMPARE(rows.at(1).rgb(), -1);
        QCOMPARE(rows.at(1).shareCount, 1);
        QCOMPARE(rows.at(1).versionText(), QStringLiteral("1(2)"));
    }

    // A default-constructed Db is closed, so the load fails. It returns no rows and a 0/0 status
    // and leaves the tag text, including CurrentPage 2, untouched.
    void failedLoadLeavesTheTag()
    {
        Db closed;
        ListTag tag = ListTag::personalFolder(m_ids.value(QStringLiteral("{A}")));
        tag.ModyTag(QStringLiteral("CurrentPage"), QStringLiteral("2"));
        const QString before = tag.text();
        const ListPage page = ListLoader::CreateTmpFileList(closed, tag, QStringLiteral("li"));
        QVERIFY(!page.ok());
        QVERIFY(page.rows.isEmpty());
        QCOMPARE(page.statusText(), QStringLiteral("当前第0/0页，共有0条记录。"));
        QCOMPARE(tag.text(), before);
    }
};

PELMORA_TEST_MAIN(TestListQuery)
#include "TestListQuery.moc"
