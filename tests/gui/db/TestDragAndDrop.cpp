/*
 * Drives the personal folder tree and folder lists through simulated drag-and-drop and checks what
 * reaches the database and the disk. Each test starts from a reset database, an emptied temporary
 * file area and an emptied export folder, with u1 logged into the Session singleton. Drops are
 * built as enter, move and drop events sent to a widget viewport. The checks then read T_FileInfo,
 * T_FileData and the log tables, and the texts that ScriptedPrompt captures.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "data/FolderTrees.h"
#include "data/TreeNode.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentDrop.h"
#include "gui/docstore/frmWddy.h"
#include "gui/folders/TreeNodeItems.h"
#include "gui/lists/ListDrag.h"
#include "gui/lists/frmChild.h"
#include "gui/main/FolderTreePane.h"
#include "lists/ListTag.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

// Drops on the personal tree and on a personal list as u1 (not a manager) makes them: his root folder holds
// "项目" with plan.doc and "归档"; u2 has a folder and a document of his own. The events are sent to the
// widgets' viewports as the desktop's drag would deliver them.
class TestDragAndDrop : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Holds the files and directories that drops offer; init empties and recreates it before every
    // test.
    QTemporaryDir m_files;
    // Row ids that init fills in again for every test, since the database is reset each time.
    qint64 m_root = 0, m_project = 0, m_archive = 0, m_plan = 0, m_otherFolder = 0, m_otherDoc = 0;

    Db& db() { return m_t.db(); }
    // Reads the first column of the first row as a number; folderBelow also uses it to fetch an
    // id, not only a count.
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }
    qint64 addFolder(const QString& name, qint64 up)
    {
        // Every folder gets Sort 0; a root folder is made by passing 0 as the parent.
        return db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES(?,?,0)"), {name, up});
    }
    qint64 addDocument(const QString& name, qint64 folder, const QString& creator)
    {
        // FileSize 3 matches the three bytes "abc" stored below, and the extension is always
        // 'doc', so the document shows as name.doc.
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,IsCSBB) "
                           "VALUES(?,'doc',3,?,?,1)"),
            {name, folder, creator});
        QString error;
        // The content goes into the store after the row exists because it is keyed by the new id.
        // A failed store only warns, so a test still gets a document row without data.
        if (!ContentStore(db()).storeBytes(id, name, QStringLiteral("doc"), "abc", &error))
            qWarning("%s", qPrintable(error));
        return id;
    }
    QString writeFile(const QString& relative, const QByteArray& bytes = "content")
    {
        // The relative path may name subdirectories; each parent directory is created first so
        // nested drop trees can be written in one call.
        const QString path = m_files.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(bytes);
        return path;
    }
    qint64 documentsIn(qint64 folder)
    {
        // Counts only documents with IsDel=0, so documents that have been deleted are not counted.
        return count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE FileHXClass=? AND IsDel=0"), {folder});
    }
    qint64 folderBelow(qint64 up, const QString& name)
    {
        // Returns the child folder's id; the tests treat a result that is not above 0 as meaning
        // no such folder.
        return count(QStringLiteral("SELECT ID FROM T_Hx_Class WHERE UpID=? AND MC=?"), {up, name});
    }

    std::unique_ptr<FolderTreePane> personalTree()
    {
        // The pane is expanded, sized and shown so that every node has an on-screen rectangle for
        // nodePoint to aim at.
        auto pane = std::make_unique<FolderTreePane>(FolderTreePane::Kind::Personal);
        TreeNode root;
        // If loading fails the pane stays empty, and later node lookups give the (-1,-1) miss
        // point.
        if (FolderTrees::LoadFolderTree(db(), 1, Session::instance().user, true, &root))
            pane->fill(root);
        // visualItemRect gives an empty rectangle for items under a collapsed parent, so the whole
        // tree is expanded.
        pane->tree()->expandAll();
        pane->resize(400, 600);
        pane->show();
        return pane;
    }
    std::unique_ptr<frmChild> list(const QString& tag)
    {
        // The tag picks what the list shows, for example one personal folder, the recycle bin or
        // reminders; CreateTmpFileList fills the view after it is shown.
        auto w = std::make_unique<frmChild>();
        w->setTag(tag);
        w->resize(900, 600);
        w->show();
        w->CreateTmpFileList();
        return w;
    }
    // Finds the list's view by object name; callers dereference the result without a null check.
    static QTreeWidget* listView(frmChild* w) { return w->findChild<QTreeWidget*>(QStringLiteral("ListView1")); }
    static QPoint nodePoint(QTreeWidget* tree, const QString& key)
    {
        QTreeWidgetItem* item = TreeNodeItems::find(tree, key);
        // (-1,-1) marks a key with no item, which the refusal test rejects before dropping.
        return item ? tree->visualItemRect(item).center() : QPoint(-1, -1);
    }
    // Enter, move and drop as the desktop delivers them; whether the widget took the drop.
    static bool drop(QWidget* viewport, const QPoint& at, QMimeData* data, Qt::KeyboardModifiers modifiers = {})
    {
        // Both copy and move are offered, as in a real drag; the modifiers let the widget choose,
        // for example a copy when Ctrl is held.
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &enter);
        // A widget that refuses the enter never sees the move or drop, which is how a real drag
        // behaves, so the helper stops and reports false.
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at, actions, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &move);
        // The same action set, position and modifiers are given to all three events so that the
        // widget's choices stay consistent.
        QDropEvent dropped(QPointF(at), actions, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &dropped);
        return dropped.isAccepted();
    }
    static QMimeData* urls(const QStringList& paths)
    {
        // The caller owns the returned object; the tests wrap it in a unique_ptr.
        auto* data = new QMimeData;
        QList<QUrl> list;
        for (const QString& path : paths)
            list << QUrl::fromLocalFile(path);
        data->setUrls(list);
        return data;
    }
    // The files and directories of a drop: two files, a shortcut the import refuses, and a directory with a
    // subdirectory.
    QStringList dropFiles()
    {
        // Three files at three depths: one in the directory and one in each of two nested levels.
        writeFile(QStringLiteral("资料/说明.txt"));
        writeFile(QStringLiteral("资料/图纸/总图.dwg"));
        writeFile(QStringLiteral("资料/图纸/细部/节点.dwg"));
        // The directory entry ends in a slash as a dropped directory may; the import must still
        // create a folder named after it.
        return {writeFile(QStringLiteral("a.txt")), writeFile(QStringLiteral("b.doc")),
                writeFile(QStringLiteral("shortcut.lnk")), m_files.filePath(QStringLiteral("资料")) + QLatin1Char('/')};
    }
    qint64 exportedFiles()
    {
        qint64 n = 0;
        // Walks the export folder and its subdirectories, counting files only, so any file a drag
        // wrote out for the desktop is counted.
        for (QDirIterator it(DocumentDrop::exportFolder(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();
             it.next())
            ++n;
        return n;
    }
    qint64 downloadLines()
    {
        // Counts log lines whose text contains the download marker; exporting a document for the
        // desktop is expected to add one.
        return count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent LIKE '%下载文档%'"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The macro handles a missing test database before the other steps run.
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(m_files.isValid());
        // Creates the working directories, among them the export folder that drags write into and
        // that init clears.
        QVERIFY(ProfileDirs::ensureWorkingDirs());
        Session& s = Session::instance();
        // The Session points at the test database for the whole run; cleanupTestCase clears the
        // pointer before m_t goes away.
        s.setDb(&m_t.db());
        s.user.usercode = QStringLiteral("u1");
        // A non-manager, so the refusal cases test ordinary permissions.
        s.user.ismanager = false;
    }
    void cleanupTestCase() { Session::instance().setDb(nullptr); }
    void init()
    {
        // A fresh database per test means the ids below change between tests and must be read from
        // the members.
        QVERIFY(m_t.reset());
        QDir(m_files.path()).removeRecursively();
        QDir().mkpath(m_files.path());
        // Removes files exported by an earlier test so that exportedFiles starts at 0.
        QDir(DocumentDrop::exportFolder()).removeRecursively();
        m_root = addFolder(QStringLiteral("u1的文件夹"), 0);
        m_project = addFolder(QStringLiteral("项目"), m_root);
        m_archive = addFolder(QStringLiteral("归档"), m_root);
        const qint64 otherRoot = addFolder(QStringLiteral("u2的文件夹"), 0);
        m_otherFolder = addFolder(QStringLiteral("u2的资料"), otherRoot);
        // u1's folder right in the session names only his root, so u2's folders and documents are
        // outside what he may import into or move.
        Session::instance().user.hxfwqx = QString::number(m_root);
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,IsManager,HxFwQX) VALUES('u1','用户一',0,?)"),
                         {QString::number(m_root)}));
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,IsManager,HxFwQX) VALUES('u2','用户二',0,?)"),
                         {QString::number(otherRoot)}));
        // plan and budget both hold "abc", so an export of plan can be compared byte for byte.
        m_plan = addDocument(QStringLiteral("plan"), m_project, QStringLiteral("u1"));
        m_otherDoc = addDocument(QStringLiteral("budget"), m_otherFolder, QStringLiteral("u2"));
    }

    void filesAndAFolderDroppedOnAFolderAreImported_data()
    {
        // Runs the same import once onto a tree node and once onto the list that shows that
        // folder.
        QTest::addColumn<bool>("onTree");
        QTest::newRow("tree folder") << true;
        QTest::newRow("folder list") << false;
    }
    void filesAndAFolderDroppedOnAFolderAreImported()
    {
        QFETCH(bool, onTree);
        ScriptedPrompt prompt;
        std::unique_ptr<FolderTreePane> tree;
        std::unique_ptr<frmChild> folderList;
        QWidget* viewport = nullptr;
        // Lists take the drop at (10,10) in the viewport; the tree replaces this with the centre
        // of the archive node.
        QPoint at(10, 10);
        if (onTree) {
            tree = personalTree();
            viewport = tree->tree()->viewport();
            // Folder nodes are keyed by their id followed by "Child".
            at = nodePoint(tree->tree(), QString::number(m_archive) + QStringLiteral("Child"));
        } else {
            folderList = list(ListTag::personalFolder(m_archive).text());
            viewport = listView(folderList.get())->viewport();
        }
        // The tree and the list report a finished drop through different signals, so the spy is
        // chosen by which widget was built.
        std::unique_ptr<QSignalSpy> dropped;
        if (tree)
            dropped = std::make_unique<QSignalSpy>(tree.get(), &FolderTreePane::documentsDropped);
        else
            dropped = std::make_unique<QSignalSpy>(folderList.get(), &frmChild::filesDropped);

        // Offers a.txt, b.doc, the refused shortcut and the 资料 directory.
        std::unique_ptr<QMimeData> data(urls(dropFiles()));
        QVERIFY(drop(viewport, at, data.get()));
        // The import window opens with the files, imports at once and closes.
        QTRY_COMPARE(prompt.texts(),
                     (QStringList{QStringLiteral("不允许导入.lnk文件。"), QStringLiteral("文档导入完成。")}));
        QTRY_VERIFY(!QApplication::activeModalWidget());

        // a.txt and b.doc land directly in archive; the shortcut is not imported.
        QCOMPARE(documentsIn(m_archive), 2);
        const qint64 materials = folderBelow(m_archive, QStringLiteral("资料"));
        QVERIFY(materials > 0);
        const qint64 drawings = folderBelow(materials, QStringLiteral("图纸"));
        QVERIFY(drawings > 0);
        const qint64 details = folderBelow(drawings, QStringLiteral("细部"));
        QVERIFY(details > 0);
        QCOMPARE(documentsIn(materials), 1);
        QCOMPARE(documentsIn(drawings), 1);
        QCOMPARE(documentsIn(details), 1);
        // The nested file keeps its name and extension as separate columns, so 节点.dwg is stored as
        // 节点 with extension dwg.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE FileName='节点' AND FileExtName='dwg'")),
                 1);
        // One import log line per imported file: a.txt, b.doc, 说明.txt, 总图.dwg and 节点.dwg make 5.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Log WHERE OprationContent LIKE '%导入文档%'")), 5);
        // One signal for the whole drop, not one per file.
        QCOMPARE(dropped->count(), 1);
        if (!tree)
            // The list shows its new documents, with those of the folders below it.
            QCOMPARE(listView(folderList.get())->topLevelItemCount(), 5);
    }

    void cancelStopsADroppedFolderBetweenFiles()
    {
        // Twenty files make the import long enough for the timer to press Cancel while it is still
        // running.
        ScriptedPrompt prompt;
        auto tree = personalTree();
        for (int i = 0; i < 20; ++i)
            writeFile(QStringLiteral("大量/f%1.txt").arg(i));
        bool cancelled = false;
        QTimer poll;
        // Polls with a zero interval until the modal import window exists and reports it is
        // importing, then presses its cmdCancel button once and stops polling.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* w = qobject_cast<frmWddy*>(QApplication::activeModalWidget());
            if (!w || !w->isImporting())
                return;
            poll.stop();
            cancelled = true;
            w->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        });
        poll.start(0);
        std::unique_ptr<QMimeData> data(urls({m_files.filePath(QStringLiteral("大量"))}));
        QVERIFY(drop(tree->tree()->viewport(),
                     nodePoint(tree->tree(), QString::number(m_archive) + QStringLiteral("Child")), data.get()));
        // The drop runs the import window modally; QTRY keeps the event loop running so the timer
        // can fire.
        QTRY_VERIFY(cancelled);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // Stopped between two files, without the completion message; what came in is whole.
        QVERIFY(prompt.texts().isEmpty());
        const qint64 folder = folderBelow(m_archive, QStringLiteral("大量"));
        QVERIFY(folder > 0);
        // Fewer than 20 shows the cancel took effect before the last file.
        QVERIFY(documentsIn(folder) < 20);
        // Every document row in the folder must have stored data: the number of distinct FileIDs
        // in T_FileData must equal the number of documents.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(DISTINCT FileID) FROM T_FileData WHERE FileID IN (SELECT ID FROM "
                                      "T_FileInfo WHERE FileHXClass=?)"),
                       {folder}),
                 documentsIn(folder));
    }

    void aDropWhereTheUserMayNotImportIsRefused_data()
    {
        // A "list:" target builds a list; anything else is used as a tree node key.
        QTest::addColumn<QString>("target"); // a tree node key, or "list:" and a list's tag
        QTest::addColumn<QString>("message");
        const QString noFolder = QStringLiteral("导入目录不能为空。");
        // The root, the recycle bin and the shared-with-me node are tree nodes that are not
        // folders, so the import has no target folder.
        QTest::newRow("tree root") << "Root" << noFolder;
        QTest::newRow("recycle bin node") << "HSZ" << noFolder;
        QTest::newRow("shared with me node") << "BRGXGW" << noFolder;
        QTest::newRow("recycle bin list") << "list:bin" << noFolder;
        QTest::newRow("reminders list") << "list:reminders" << noFolder;
        // The list shows u2's folder, which lies outside u1's folder right, so the drop reaches
        // the permission check.
        QTest::newRow("list of a folder no longer his")
            << "list:other" << QStringLiteral("对不起，只能导入至你自己的文件夹。");
    }
    void aDropWhereTheUserMayNotImportIsRefused()
    {
        QFETCH(QString, target);
        QFETCH(QString, message);
        ScriptedPrompt prompt;
        std::unique_ptr<FolderTreePane> tree;
        std::unique_ptr<frmChild> folderList;
        QWidget* viewport = nullptr;
        QPoint at(10, 10);
        if (target.startsWith(QLatin1String("list:"))) {
            const QString root = QString::number(m_root);
            // Picks the list tag from the row name; any "list:" value other than bin and reminders
            // shows u2's folder.
            const QString tag = target == QLatin1String("list:bin") ? ListTag::recycleBin(root).text()
                                : target == QLatin1String("list:reminders")
                                    ? ListTag::reminders(root).text()
                                    : ListTag::personalFolder(m_otherFolder).text();
            folderList = list(tag);
            viewport = listView(folderList.get())->viewport();
        } else {
            tree = personalTree();
            viewport = tree->tree()->viewport();
            at = nodePoint(tree->tree(), target);
            // Fails early if the key has no node, instead of dropping at (-1,-1).
            QVERIFY(at.x() >= 0);
        }
        // Counts taken before the drop; a refused drop must leave both tables unchanged.
        const qint64 before = count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo"));
        const qint64 chunks = count(QStringLiteral("SELECT COUNT(*) FROM T_FileData"));
        std::unique_ptr<QMimeData> data(urls({writeFile(QStringLiteral("a.txt"))}));
        // The drop itself is accepted; the refusal comes afterwards as an error prompt.
        QVERIFY(drop(viewport, at, data.get()));
        QTRY_COMPARE(prompt.texts(), QStringList{message});
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")), before);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileData")), chunks);
    }

    void documentsDraggedOntoAFolderAreMovedOrCopiedWithCtrl_data()
    {
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QString>("message");
        QTest::newRow("moved") << false << "转移成功。";
        QTest::newRow("copied with Ctrl") << true << "复制成功。";
    }
    void documentsDraggedOntoAFolderAreMovedOrCopiedWithCtrl()
    {
        QFETCH(bool, ctrl);
        QFETCH(QString, message);
        ScriptedPrompt prompt;
        // The list of 项目 holds only plan, which is selected so that the drag stands for it.
        auto folderList = list(ListTag::personalFolder(m_project).text());
        QTreeWidget* view = listView(folderList.get());
        QCOMPARE(view->topLevelItemCount(), 1);
        view->topLevelItem(0)->setSelected(true);
        auto tree = personalTree();
        QSignalSpy dropped(tree.get(), &FolderTreePane::documentsDropped);

        // Builds the drag data for plan as the list would, with the file name the desktop would
        // get.
        std::unique_ptr<QMimeData> data(ListDrag::mimeData({m_plan}, {QStringLiteral("plan.doc")}));
        // Only hasUrls is asked here; asking for the URLs themselves is what writes an export
        // file.
        QVERIFY(data->hasUrls()); // the desktop is offered files too
        // The folder under the cursor is marked while the drag is over it.
        QTreeWidgetItem* archive =
            TreeNodeItems::find(tree->tree(), QString::number(m_archive) + QStringLiteral("Child"));
        const QPoint over = tree->tree()->visualItemRect(archive).center();
        QDragEnterEvent enter(over, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->tree()->viewport(), &enter);
        QDragMoveEvent move(over, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->tree()->viewport(), &move);
        // With no modifier the tree picks a move, not a copy.
        QCOMPARE(move.dropAction(), Qt::MoveAction);
        // The archive row has a background brush while the drag is over it, and the drop must
        // remove it again.
        QVERIFY(archive->background(0).style() != Qt::NoBrush);
        // The same position is looked up again through nodePoint for the drop.
        QVERIFY(drop(tree->tree()->viewport(),
                     nodePoint(tree->tree(), QString::number(m_archive) + QStringLiteral("Child")), data.get(),
                     ctrl ? Qt::ControlModifier : Qt::NoModifier));
        QTRY_COMPARE(prompt.texts(), QStringList{message});
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(archive->background(0).style(), Qt::NoBrush);
        if (ctrl) {
            QCOMPARE(documentsIn(m_project), 1);
            // A copy keeps plan in 项目 and adds a document in archive whose name has the 复件 prefix.
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE FileHXClass=? AND FileName=?"),
                           {m_archive, QStringLiteral("复件 plan")}),
                     1);
        } else {
            QCOMPARE(documentsIn(m_project), 0);
            // A move keeps the same row and only changes its folder to archive.
            QCOMPARE(count(QStringLiteral("SELECT FileHXClass FROM T_FileInfo WHERE ID=?"), {m_plan}), m_archive);
        }
        // A drag onto a folder of ours writes no file for the desktop.
        QCOMPARE(exportedFiles(), 0);
        QCOMPARE(downloadLines(), 0);
    }

    void aDragBetweenFoldersIsRefusedAsTheCommandsRefuse_data()
    {
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("hisDocument");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("message");
        // The first two rows drag u2's budget into u1's archive; the refusal names the document.
        QTest::newRow("move of another's document") << false << false << "archive"
                                                    << "对不起，你没有转移此文档的权限：budget.doc";
        QTest::newRow("copy of another's document") << true << false << "archive"
                                                    << "对不起，你没有复制此文档的权限：budget.doc";
        // The last two rows drag u1's own plan onto the recycle bin node; move and copy refuse
        // with different messages because they are different commands.
        QTest::newRow("move onto the recycle bin") << false << true << "HSZ"
                                                   << "文件夹不能为空。";
        QTest::newRow("copy onto the recycle bin") << true << true << "HSZ"
                                                   << "目标目录不能为空。";
    }
    void aDragBetweenFoldersIsRefusedAsTheCommandsRefuse()
    {
        QFETCH(bool, ctrl);
        QFETCH(bool, hisDocument);
        QFETCH(QString, node);
        QFETCH(QString, message);
        ScriptedPrompt prompt;
        auto tree = personalTree();
        const qint64 id = hisDocument ? m_plan : m_otherDoc;
        // "archive" stands for the archive folder's key; other values are used as node keys.
        const QString key =
            node == QLatin1String("archive") ? QString::number(m_archive) + QStringLiteral("Child") : node;
        const qint64 documents = count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo"));
        std::unique_ptr<QMimeData> data(
            ListDrag::mimeData({id}, {hisDocument ? QStringLiteral("plan.doc") : QStringLiteral("budget.doc")}));
        QVERIFY(drop(tree->tree()->viewport(), nodePoint(tree->tree(), key), data.get(),
                     ctrl ? Qt::ControlModifier : Qt::NoModifier));
        // Waits for exactly one prompt, then compares only the start of its text, since the
        // message may carry more after it.
        QTRY_COMPARE(prompt.texts().size(), 1);
        QVERIFY2(prompt.lastText().startsWith(message), qPrintable(prompt.lastText()));
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo")), documents);
        // Both documents must stay in their own folders, whatever the row did.
        QCOMPARE(count(QStringLiteral("SELECT FileHXClass FROM T_FileInfo WHERE ID=?"), {m_plan}), m_project);
        QCOMPARE(count(QStringLiteral("SELECT FileHXClass FROM T_FileInfo WHERE ID=?"), {m_otherDoc}), m_otherFolder);
    }

    void aDocumentDraggedOutBecomesAFileOfItsCurrentVersion()
    {
        ScriptedPrompt prompt;
        auto folderList = list(ListTag::personalFolder(m_project).text());
        // Asking for the URLs is what writes plan.doc into the export folder, so this reads the
        // current version the way the desktop would.
        std::unique_ptr<QMimeData> data(ListDrag::mimeData({m_plan}, {QStringLiteral("plan.doc")}));
        // Building the drag data alone writes nothing; the file appears only once the URLs are
        // asked for.
        QCOMPARE(exportedFiles(), 0); // nothing is written until the desktop asks
        const QList<QUrl> files = data->urls();
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first().isLocalFile());
        const QString path = files.first().toLocalFile();
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("plan.doc"));
        QVERIFY(path.startsWith(DocumentDrop::exportFolder() + QLatin1Char('/')));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file holds the bytes stored by addDocument.
        QCOMPARE(f.readAll(), QByteArray("abc"));
        // Asked again (the desktop reads the list more than once), the same file: one download.
        QCOMPARE(data->urls(), files);
        // The raw uri-list format gives the same single URL as urls(), so both ways of reading the
        // drag point to one file.
        QCOMPARE(QString::fromUtf8(data->data(QStringLiteral("text/uri-list"))).trimmed(),
                 QString::fromLatin1(files.first().toEncoded()));
        // Reading the URLs more than once still logs one download and one open, so repeated asks
        // reuse the file already written.
        QCOMPARE(downloadLines(), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_FileOpenLog WHERE FileID=? AND UserCode='u1'"), {m_plan}),
                 1);
        // A drag out shows no prompt.
        QVERIFY(prompt.shown.isEmpty());
    }
};

// The macro supplies the test program's main for this class.
PELMORA_TEST_MAIN(TestDragAndDrop)
#include "TestDragAndDrop.moc"
