/*
 * Exercises template libraries and documents made from templates against a real database through
 * Qt Test. initTestCase prepares a temporary directory and two users once, and init resets the
 * database before every test, inserting the plain user's T_User row and a '我的文档' folder. Helpers
 * write template rows with their content chunks through ContentStore, read chunk names back, and
 * rebuild stored content into files. Each test drives TemplateLibrary, DocumentFromTemplate,
 * BlankTemplates or FolderEditing, then checks both the returned Outcome and what the database
 * holds afterwards.
 */
#include "TestDb.h"
#include "TestEnv.h"
#include "data/CurrentUser.h"
#include "docstore/BlankTemplates.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentFromTemplate.h"
#include "docstore/DocumentRow.h"
#include "docstore/TemplateLibrary.h"
#include "folders/FolderEditing.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Template libraries and documents created from templates, on both databases.
class TestTemplates : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Holds the restored files and the download directory for the whole run; init does not empty
    // it, so files from earlier tests stay.
    QTemporaryDir m_dir;
    // Given usercode Admin and the manager flag in initTestCase, so the owner-or-manager rules let
    // it act on anyone's template.
    CurrentUser m_admin;
    // Only usercode is set on this object; the rights the tests change are the UserQX column of
    // the T_User row that init inserts and setRights rewrites.
    CurrentUser m_zhang; // a plain user with the rights the test gives him
    // Id of the folder row inserted by init, so it changes with every test; folderTarget points
    // new documents at it.
    qint64 m_folder = 0;

    Db& db() { return m_t.db(); }
    // Reads the first column of the first row as a number, so COUNT(*) queries compare directly
    // with qint64 values.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    // Compared before and after a call to prove that a refusal stored no row, or that a create
    // stored exactly one.
    qint64 rows() { return count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")); }

    // Content that spans two chunks, so that every chunk name is checked.
    static QByteArray content(char seed)
    {
        // ChunkSize plus 1000 bytes forces one full chunk and one partial chunk, which is why the
        // tests expect two chunk names per template.
        QByteArray bytes(ContentStore::ChunkSize + 1000, Qt::Uninitialized);
        // Each byte is seed plus i modulo 97, so different seeds give different content: with seed
        // 'a', bytes 0 and 97 are both 'a' and byte 1 is 'b'.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(seed + i % 97);
        return bytes;
    }
    qint64 addTemplate(const QString& name, const QString& ext, int library, const QString& creator,
                       const QByteArray& bytes = content('a'))
    {
        // IsMB=1 marks the row as a template and IsMBGK takes the library number, which the tests
        // map as 0 private, 1 public and 2 blank. FileHXClass stays 0 because no folder holds it,
        // and the 'memo' value is what a created copy must carry over.
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,FileMemo,UpID,"
                           "IsMB,IsMBGK,IsCSBB,FileVers) VALUES(?,?,?,0,?,'memo',0,1,?,1,1)"),
            {name, ext, qint64(bytes.size()), creator, library});
        QString error;
        // A failed store only warns, and the row stays; the failure then shows up later as missing
        // chunks or restored content that does not match.
        if (!ContentStore(db()).storeBytes(id, name, ext, bytes, &error))
            qWarning("%s", qPrintable(error));
        return id;
    }
    void setRights(const QString& userqx)
    {
        // The rights are comma-wrapped lists such as ",18,". QVERIFY inside a helper returns only
        // from the helper, so the calling test keeps running after a failure.
        QVERIFY(db().run(QStringLiteral("UPDATE T_User SET UserQX=? WHERE ZH='zhang'"), {userqx}));
    }
    QStringList chunkNames(qint64 id)
    {
        QStringList names;
        // Ordered by FileName, so the zero-padded chunk suffixes come back in chunk order.
        QSqlQuery q =
            db().exec(QStringLiteral("SELECT FileName FROM T_FileData WHERE FileID=? ORDER BY FileName"), {id});
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    QByteArray restored(qint64 id)
    {
        // The row supplies the stored name and extension that restoreToFile needs in order to find
        // the chunks.
        const DocumentRow row = [&] {
            DocumentRow r;
            DocumentRow::load(db(), id, &r);
            return r;
        }();
        // One file per id, so several restores within a test do not overwrite each other.
        const QString path = m_dir.filePath(QStringLiteral("restored-%1").arg(id));
        QString error;
        // On failure the error text is returned in place of the bytes, so a QCOMPARE against the
        // expected content prints the reason.
        if (!ContentStore(db()).restoreToFile(id, row.fileName, row.fileExtName, path, {}, &error))
            return "restore failed: " + error.toUtf8();
        QFile f(path);
        // An unreadable file yields an empty array, which no expected content of these tests
        // matches.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString downloadDir() { return m_dir.filePath(QStringLiteral("download")); }
    // The first field is the library number in createsIntoLibraries; -1 here, together with the
    // folder id, targets a folder. The text is the location shown to the user, and
    // opened.locationText is expected to begin with it.
    DocumentFromTemplate::Target folderTarget() { return {-1, m_folder, QStringLiteral("\\\\我的文档")}; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Made once for the whole run; create writes each rebuilt document into this directory.
        QVERIFY(QDir().mkpath(downloadDir()));
        m_admin.usercode = QStringLiteral("Admin");
        m_admin.ismanager = true;
        m_zhang.usercode = QStringLiteral("zhang");
        PELMORA_REQUIRE_DB(m_t);
    }
    void init()
    {
        // Gives each test a fresh database, so row ids and counts in one test never depend on
        // another.
        QVERIFY(m_t.reset());
        QVERIFY(db().run(
            QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID,IsManager,UserQX) VALUES('zhang','张三',1,0,',')")));
        m_folder = db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID) VALUES('我的文档',0)"), {});
        QVERIFY(m_folder > 0);
    }

    // Each tab lists its library newest first; the private tab only the user's own templates.
    void tabsListTheirLibraries()
    {
        // Both blank templates use library 2. blankZhang is inserted after blankAdmin, so "newest
        // first" expects blankZhang first.
        const qint64 blankAdmin =
            addTemplate(QStringLiteral("空白"), QStringLiteral("docx"), 2, QStringLiteral("Admin"));
        const qint64 blankZhang = addTemplate(QStringLiteral("表"), QStringLiteral("xlsx"), 2, QStringLiteral("zhang"));
        addTemplate(QStringLiteral("admin私人"), QStringLiteral("docx"), 0, QStringLiteral("Admin"));
        // Creator in capitals: the private tab still shows it to zhang, so the creator match
        // ignores case, while Admin's private template stays hidden.
        const qint64 ownPrivate =
            addTemplate(QStringLiteral("我的"), QStringLiteral("docx"), 0, QStringLiteral("ZHANG"));
        const qint64 publicOne =
            addTemplate(QStringLiteral("公共"), QStringLiteral("pptx"), 1, QStringLiteral("Admin"));
        // An ordinary document is no template, whatever its library column says.
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileHXClass,Creator,IsMB,IsMBGK) "
                                        "VALUES('doc','docx',?,'zhang',0,0)"),
                         {m_folder}));

        TemplateLibrary library(db(), m_zhang);
        // A failed list only warns and returns no ids, so the comparison that follows fails with
        // the expected list in view.
        const auto ids = [&](TemplateLibrary::Tab tab) {
            QList<TemplateLibrary::Item> items;
            QString error;
            if (!library.list(tab, &items, &error))
                qWarning("%s", qPrintable(error));
            QList<qint64> list;
            for (const auto& item : items)
                list << item.id;
            return list;
        };
        QCOMPARE(ids(TemplateLibrary::Tab::Blank), (QList<qint64>{blankZhang, blankAdmin}));
        // Loading lists the same blank library as the Blank tab.
        QCOMPARE(ids(TemplateLibrary::Tab::Loading), (QList<qint64>{blankZhang, blankAdmin}));
        QCOMPARE(ids(TemplateLibrary::Tab::Private), (QList<qint64>{ownPrivate}));
        QCOMPARE(ids(TemplateLibrary::Tab::Public), (QList<qint64>{publicOne}));

        TemplateLibrary::Item item;
        QVERIFY(library.load(publicOne, &item));
        // text() joins name and extension, and key() is "FileID" followed by the row id.
        QCOMPARE(item.text(), QStringLiteral("公共.pptx"));
        QCOMPARE(item.key(), QStringLiteral("FileID%1").arg(publicOne));
    }

    // The new row: initial and default version locked by its creator, chunks copied under the new name, the
    // template's size, memo and update time, the log lines, and the file rebuilt ready to open.
    void createsALockedCopyInAFolder()
    {
        const QByteArray bytes = content('k');
        const qint64 tpl =
            addTemplate(QStringLiteral("报告模板"), QStringLiteral("docx"), 2, QStringLiteral("Admin"), bytes);
        const qint64 before = rows();

        DocumentFromTemplate creator(db(), m_zhang);
        OpenedDocument opened;
        // The typed name has spaces around it; the checks below expect it trimmed to 周报 in the
        // name, the key, the chunks and the file.
        const Outcome outcome = creator.create(tpl, QStringLiteral("  周报  "), folderTarget(), downloadDir(), &opened);
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        QCOMPARE(rows(), before + 1);

        const qint64 id = opened.row.id;
        QSqlQuery q =
            db().exec(QStringLiteral("SELECT FileName,FileExtName,FileSize,FileHXClass,Creator,FileKey,FileMemo,"
                                     "UpID,IsDel,IsMB,IsMBGK,IsCSBB,IsKey,KeyUser,KeyPublicFolder,FileVers "
                                     "FROM T_FileInfo WHERE ID=?"),
                      {id});
        QVERIFY(q.next());
        // Columns follow the SELECT order: 0 FileName, 5 FileKey, 6 FileMemo, 11 IsCSBB, 12 IsKey,
        // 13 KeyUser, 15 FileVers.
        QCOMPARE(q.value(0).toString(), QStringLiteral("周报"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("docx"));
        QCOMPARE(q.value(2).toLongLong(), qint64(bytes.size()));
        QCOMPARE(q.value(3).toLongLong(), m_folder);
        QCOMPARE(q.value(4).toString(), QStringLiteral("zhang"));
        QCOMPARE(q.value(5).toString(), QStringLiteral("周报"));
        QCOMPARE(q.value(6).toString(), QStringLiteral("memo"));
        // UpID, IsDel, IsMB, IsMBGK and KeyPublicFolder are all 0: the copy is an ordinary
        // document in a folder, although its template had IsMB 1 and IsMBGK 2.
        for (int column : {7, 8, 9, 10, 14})
            QCOMPARE(q.value(column).toInt(), 0);
        QCOMPARE(q.value(11).toInt(), 1);
        QCOMPARE(q.value(12).toInt(), 1);
        QCOMPARE(q.value(13).toString(), QStringLiteral("zhang"));
        QCOMPARE(q.value(15).toInt(), 1);

        // Chunks are named name.ext followed by a ten-digit index; the template keeps its own two
        // chunks under its own name.
        QCOMPARE(chunkNames(id),
                 (QStringList{QStringLiteral("周报.docx.0000000000"), QStringLiteral("周报.docx.0000000001")}));
        QCOMPARE(chunkNames(tpl).size(), 2);
        QCOMPARE(restored(id), bytes);

        QCOMPARE(opened.progId, QStringLiteral("Word.Document"));
        // Not read-only, because the new row is locked by the user who opens it.
        QVERIFY(!opened.decision.readOnly);
        QCOMPARE(opened.path, QDir(downloadDir()).filePath(QStringLiteral("周报.docx")));
        QFile file(opened.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        // Only the prefix is checked, since the creation time that follows it varies.
        QVERIFY(opened.locationText.startsWith(QStringLiteral("位置：\\\\我的文档    创建时间：")));
        QCOMPARE(opened.versionText, QStringLiteral("当前版本号：1 (默认版本)"));

        // Exactly one log line, in the form [user]新建文档:name.ext, plus one open-log row for the new
        // id.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent=?"),
                       {QStringLiteral("[zhang]新建文档:周报.docx")}),
                 qint64(1));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog WHERE FileID=? AND UserCode='zhang'"), {id}),
                 qint64(1));
    }

    // A library target makes a template of that library, when the user holds the library's right.
    void createsIntoLibraries_data()
    {
        QTest::addColumn<int>("library");
        QTest::addColumn<QString>("userqx");
        QTest::addColumn<QString>("refusal");
        const QString noPublic = QStringLiteral("对不起，你没有将文档存储至公共模板库的权限(请与系统管理员联系)。");
        const QString noBlank = QStringLiteral("对不起，你没有将文档存储至空白模板库的权限(请与系统管理员联系)。");
        // A private library needs no right; public needs 18 and blank needs 17. Each case lacking
        // its right gets that library's own refusal text.
        QTest::newRow("private, no right needed") << 0 << QStringLiteral(",") << QString();
        QTest::newRow("public with 18") << 1 << QStringLiteral(",18,") << QString();
        QTest::newRow("public without 18") << 1 << QStringLiteral(",17,") << noPublic;
        QTest::newRow("blank with 17") << 2 << QStringLiteral(",17,") << QString();
        QTest::newRow("blank without 17") << 2 << QStringLiteral(",18,") << noBlank;
    }
    void createsIntoLibraries()
    {
        QFETCH(int, library);
        QFETCH(QString, userqx);
        QFETCH(QString, refusal);
        setRights(userqx);
        const qint64 tpl = addTemplate(QStringLiteral("t"), QStringLiteral("xlsx"), 2, QStringLiteral("Admin"));
        const qint64 before = rows();
        DocumentFromTemplate creator(db(), m_zhang);
        OpenedDocument opened;
        const Outcome outcome =
            creator.create(tpl, QStringLiteral("新模板"), {library, 0, QStringLiteral("库")}, downloadDir(), &opened);
        if (!refusal.isEmpty()) {
            QCOMPARE(outcome.kind, Outcome::Kind::Refused);
            QCOMPARE(outcome.message, refusal);
            // A refused create leaves the row count unchanged.
            QCOMPARE(rows(), before);
            return;
        }
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        QSqlQuery q = db().exec(
            QStringLiteral("SELECT IsMB,IsMBGK,FileHXClass,IsKey,KeyUser FROM T_FileInfo WHERE ID=?"), {opened.row.id});
        QVERIFY(q.next());
        // The new row is a template of the chosen library, in no folder, and locked by its
        // creator.
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), library);
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toInt(), 1);
        QCOMPARE(q.value(4).toString(), QStringLiteral("zhang"));
        // The new template shows in its tab: a public template for everybody, a private one for its creator.
        QList<TemplateLibrary::Item> items;
        const TemplateLibrary::Tab tab = library == 0   ? TemplateLibrary::Tab::Private
                                         : library == 1 ? TemplateLibrary::Tab::Public
                                                        : TemplateLibrary::Tab::Blank;
        QVERIFY(TemplateLibrary(db(), m_zhang).list(tab, &items));
        // On the blank tab the source template t.xlsx is listed too; the new one comes first
        // because the tab is newest first.
        QCOMPARE(items.first().text(), QStringLiteral("新模板.xlsx"));
    }

    // Every refusal comes before anything is stored.
    void refusesBeforeStoring_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("target");
        // -1 stands for an id past the rows this test inserts.
        QTest::addColumn<int>("choice"); // 1 the template, 0 none, -1 a missing id
        QTest::addColumn<QString>("message");
        // Both an upper-case DOC and txt get the unsupported-type refusal.
        QTest::newRow("DOC in capitals") << "DOC"
                                         << "a" << true << 1 << QStringLiteral("暂不支持此文档类型。");
        QTest::newRow("text file") << "txt"
                                   << "a" << true << 1 << QStringLiteral("暂不支持此文档类型。");
        // Spaces and a tab trim to nothing, so the name counts as empty.
        QTest::newRow("blank name") << "docx"
                                    << " \t " << true << 1 << QStringLiteral("文档名称不能为空。");
        // false passes a default-constructed Target.
        QTest::newRow("no target") << "docx"
                                   << "a" << false << 1 << QStringLiteral("文档存储目录不能为空。");
        QTest::newRow("no template chosen") << "docx"
                                            << "a" << true << 0 << QStringLiteral("请先选定需要创建的文档类型。");
        QTest::newRow("template gone") << "docx"
                                       << "a" << true << -1 << QStringLiteral("要创建的文档类型不存在。");
    }
    void refusesBeforeStoring()
    {
        QFETCH(QString, ext);
        QFETCH(QString, name);
        QFETCH(bool, target);
        QFETCH(int, choice);
        QFETCH(QString, message);
        const qint64 tpl = addTemplate(QStringLiteral("模板"), ext, 2, QStringLiteral("Admin"));
        const qint64 before = rows();
        const qint64 chunksBefore = count(QStringLiteral("SELECT COUNT(*) FROM T_FileData"));
        DocumentFromTemplate creator(db(), m_zhang);
        OpenedDocument opened;
        // Maps the choice to the template id, to 0, or to tpl + 1000.
        const qint64 id = choice == 1 ? tpl : choice == 0 ? 0 : tpl + 1000;
        const Outcome outcome =
            creator.create(id, name, target ? folderTarget() : DocumentFromTemplate::Target(), downloadDir(), &opened);
        QCOMPARE(outcome.kind, Outcome::Kind::Refused);
        QCOMPARE(outcome.message, message);
        QCOMPARE(rows(), before);
        // No chunks and no creation log line either, so every check ran before storing began.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData")), chunksBefore);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent LIKE '%新建文档%'")),
                 qint64(0));
    }

    // A typed name is trimmed and cleaned before it names the row, its chunks and its file.
    void cleansTheTypedName()
    {
        const qint64 tpl = addTemplate(QStringLiteral("模板"), QStringLiteral("pptx"), 2, QStringLiteral("Admin"));
        DocumentFromTemplate creator(db(), m_zhang);
        OpenedDocument opened;
        const Outcome outcome =
            creator.create(tpl, QStringLiteral("  a:b?c/d.e\r\n  "), folderTarget(), downloadDir(), &opened);
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        // Trimmed, with ':' '?' '/' '.' replaced by the full-width ：？、。, so "a:b?c/d.e" becomes
        // this name and the period can no longer read as a second extension.
        const QString name = QStringLiteral("a：b？c、d。e");
        QCOMPARE(opened.row.fileName, name);
        QCOMPARE(chunkNames(opened.row.id).first(), name + QStringLiteral(".pptx.0000000000"));
        // The rebuilt file uses the cleaned name with the template's extension.
        QVERIFY(QFile::exists(QDir(downloadDir()).filePath(name + QStringLiteral(".pptx"))));
    }

    // A file of the new name that a document window still works on is not rebuilt over, and nothing is stored.
    void refusesAFileStillOpen()
    {
        const qint64 tpl = addTemplate(QStringLiteral("模板"), QStringLiteral("docx"), 2, QStringLiteral("Admin"));
        const QString path = QDir(downloadDir()).filePath(QStringLiteral("打开的.docx"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("being edited");
        file.close();
        const qint64 before = rows();
        DocumentFromTemplate creator(db(), m_zhang);
        // Reports only this exact path as held, so any other path counts as free.
        creator.setHeldCheck([path](const QString& p) { return p == path; });
        OpenedDocument opened;
        const Outcome outcome = creator.create(tpl, QStringLiteral("打开的"), folderTarget(), downloadDir(), &opened);
        // Only the message is checked; the original bytes must still be in the file afterwards.
        QCOMPARE(outcome.message, QStringLiteral("此文档已经打开。"));
        QCOMPARE(rows(), before);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("being edited"));
    }

    // Delete and rename: managers any template, other users only their own.
    void ownerOrManagerRule_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::addColumn<QString>("creator");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("plain user, another's") << false << "Admin" << false;
        QTest::newRow("plain user, own") << false << "zhang" << true;
        // "Zhang" matches the user zhang, so the owner check ignores case.
        QTest::newRow("plain user, own in other case") << false << "Zhang" << true;
        QTest::newRow("manager, another's") << true << "zhang" << true;
    }
    void ownerOrManagerRule()
    {
        QFETCH(bool, manager);
        QFETCH(QString, creator);
        QFETCH(bool, allowed);
        const qint64 tpl = addTemplate(QStringLiteral("模板"), QStringLiteral("docx"), 1, creator);
        // A second template with the same creator, whose chunks must survive the deletion of the
        // first.
        const qint64 other = addTemplate(QStringLiteral("别的"), QStringLiteral("docx"), 1, creator);
        CurrentUser user = manager ? m_admin : m_zhang;
        TemplateLibrary library(db(), user);

        // All three calls run while the row still exists; the two checks come before remove.
        const Outcome rename = library.checkRename(tpl);
        const Outcome check = library.checkDelete(tpl);
        const Outcome removed = library.remove(tpl);
        if (!allowed) {
            QCOMPARE(rename.message, QStringLiteral("不允许重命名别人创建的模板。"));
            QCOMPARE(check.message, QStringLiteral("不允许删除别人创建的模板。"));
            QCOMPARE(removed.message, QStringLiteral("不允许删除别人创建的模板。"));
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE ID=?"), {tpl}), qint64(1));
            QCOMPARE(chunkNames(tpl).size(), 2);
            return;
        }
        QVERIFY(rename.ok());
        QVERIFY(check.ok());
        QCOMPARE(removed.kind, Outcome::Kind::Done);
        QCOMPARE(removed.message, QStringLiteral("删除成功。"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE ID=?"), {tpl}), qint64(0));
        // The deleted template's chunks go with its row, and the other template's two remain.
        QVERIFY(chunkNames(tpl).isEmpty());
        QCOMPARE(chunkNames(other).size(), 2);
        // The log line names the acting user and the deleted file's name with its extension.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent=?"),
                       {QString(QLatin1Char('[') + user.usercode + QStringLiteral("]删除模板:模板.docx"))}),
                 qint64(1));
        // Gone: nothing more happens.
        QCOMPARE(library.checkDelete(tpl).kind, Outcome::Kind::Silent);
        QCOMPARE(library.remove(tpl).kind, Outcome::Kind::Silent);
    }

    // Placements, shares, messages and access-log lines go with the template, in its transaction; another
    // template's stay. The public folder that held it can be deleted afterwards.
    void deletingATemplateTakesWhatPointsAtIt()
    {
        const qint64 tpl = addTemplate(QStringLiteral("模板"), QStringLiteral("docx"), 1, QStringLiteral("Admin"));
        const qint64 other = addTemplate(QStringLiteral("别的"), QStringLiteral("docx"), 1, QStringLiteral("Admin"));
        const qint64 folder = db().insertReturningId(
            QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES('公告',0,0,'Admin')"), {});
        const qint64 keeps = db().insertReturningId(
            QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort,Creator) VALUES('制度',0,0,'Admin')"), {});
        // Every table below holds one row for each template, so the counts after remove must be 0
        // for tpl and 1 for other.
        const QStringList pointing{"T_Zx_Class_File", "T_FileShare", "T_MessageBox", "T_FileOpenLog"};
        for (qint64 id : {tpl, other}) {
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_Zx_Class_File(Zx_Class_ID,FileID) VALUES(?,?)"),
                             {id == tpl ? folder : keeps, id}));
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'zhang',0)"),
                             {id}));
            QVERIFY(db().run(QStringLiteral("INSERT INTO T_MessageBox(UserCode,MessageInfo,MessageType,FileID) "
                                            "VALUES('zhang','共享',0,?)"),
                             {id}));
            QVERIFY(db().run(
                QStringLiteral("INSERT INTO T_FileOpenLog(FileID,Cznr,UserCode) VALUES(?,'下载查看文档。','zhang')"),
                {id}));
        }
        QCOMPARE(TemplateLibrary(db(), m_admin).remove(tpl).message, QStringLiteral("删除成功。"));
        for (const QString& table : pointing) {
            const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FileID=?").arg(table);
            QCOMPARE(count(sql, {tpl}), qint64(0));
            QCOMPARE(count(sql, {other}), qint64(1));
        }
        // folder's only placement was tpl's, and that placement went with the template, so the
        // folder delete succeeds.
        QCOMPARE(FolderEditing(db(), m_admin).deletePublic(folder).message, QStringLiteral("删除成功。"));
    }

    // A template open for editing keeps its lock, its row and its content.
    void aLockedTemplateIsNotDeleted()
    {
        const qint64 tpl = addTemplate(QStringLiteral("模板"), QStringLiteral("docx"), 1, QStringLiteral("zhang"));
        // Sets the lock columns directly, as if zhang had the template open.
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1, KeyUser='zhang' WHERE ID=?"), {tpl}));
        // Snapshot of the log, to show that the refusal writes no log line.
        const qint64 logLines = count(QStringLiteral("SELECT COUNT(*) FROM T_Log"));
        // Said before the question is asked, and again by the delete itself.
        QCOMPARE(TemplateLibrary(db(), m_zhang).checkDelete(tpl).message, QStringLiteral("此模板已被锁定，不能删除。"));
        const Outcome o = TemplateLibrary(db(), m_zhang).remove(tpl);
        QCOMPARE(o.kind, Outcome::Kind::Refused);
        QCOMPARE(o.message, QStringLiteral("此模板已被锁定，不能删除。"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE ID=?"), {tpl}), qint64(1));
        QCOMPARE(chunkNames(tpl).size(), 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log")), logLines);
        // The refusal leaves no transaction open behind it.
        QVERIFY(!db().inTransaction());
    }

    // An ordinary document is never deleted as a template.
    void deletesOnlyTemplates()
    {
        // IsMB is not given here, unlike the template rows that addTemplate writes with IsMB=1.
        const qint64 doc = db().insertReturningId(
            QStringLiteral(
                "INSERT INTO T_FileInfo(FileName,FileExtName,FileHXClass,Creator) VALUES('d','docx',?,'Admin')"),
            {m_folder});
        TemplateLibrary library(db(), m_admin);
        // Silent, the same as for a missing template, and the row stays.
        QCOMPARE(library.remove(doc).kind, Outcome::Kind::Silent);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE ID=?"), {doc}), qint64(1));
    }

    void proposedName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "周报.docx"
                               << "周报";
        // The text ends in .docx, and every ".docx" inside it goes as well, so "a.docx.b.docx"
        // proposes "a.b".
        QTest::newRow("extension inside the name too") << "a.docx.b.docx"
                                                       << "a.b";
        // Without a dot the text is proposed unchanged.
        QTest::newRow("no dot") << "readme"
                                << "readme";
    }
    void proposedName()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(TemplateLibrary::proposedName(text), name);
    }

    // The seeded blank templates are listed on the blank tab, in types a new document can be made from.
    void seedsBlankTemplates()
    {
        // The seed runs inside an explicit transaction that the test commits itself.
        QVERIFY(db().transaction());
        QString error;
        QVERIFY2(BlankTemplates::seed(db(), QStringLiteral("Admin"), &error), qPrintable(error));
        QVERIFY(db().commit());
        QList<TemplateLibrary::Item> items;
        QVERIFY(TemplateLibrary(db(), m_zhang).list(TemplateLibrary::Tab::Loading, &items));
        // The seed gives exactly three blank templates.
        QCOMPARE(items.size(), 3);
        for (const auto& item : items) {
            // Each seeded extension has a progId, so a new document can be made from it.
            QVERIFY2(!DocumentFromTemplate::progIdFor(item.fileExtName).isEmpty(), qPrintable(item.text()));
            QFile resource(QStringLiteral(":/pelmora/templates/blank.") + item.fileExtName);
            QVERIFY(resource.open(QIODevice::ReadOnly));
            // The stored chunks must rebuild to the bundled resource blank.<ext> byte for byte.
            QCOMPARE(restored(item.id), resource.readAll());
        }
    }
};

// The Q_OBJECT class is declared in this source file, so its meta-object code comes from the
// TestTemplates.moc include that follows.
PELMORA_TEST_MAIN(TestTemplates)
#include "TestTemplates.moc"
