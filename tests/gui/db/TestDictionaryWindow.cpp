/*
 * Drives the dictionary editor window through its toolbar actions and form widgets, then checks
 * both the prompts it shows and the rows it leaves in the database. Before each test, init()
 * resets the test database. A ScriptedPrompt records every message and hands out queued answers to
 * confirmations. The shared Session points at the test database and acts as user Admin, so the
 * window's rights checks read that user's row. Helpers find widgets by object name and tree nodes
 * by their key: the id followed by "Child", or "Root" for id 0.
 */
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "admin/DictionaryEditing.h"
#include "app/Session.h"
#include "data/Db.h"
#include "gui/admin/frmDictionary.h"
#include "gui/folders/TreeNodeItems.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>

// Registers the kind enum with the meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(DictionaryEditing::Kind)

// The one editor window of the function rights and the two data dictionaries: adding (twice from one form),
// editing, the refusals, deleting, and the rules that differ by kind.
class TestDictionaryWindow : public QObject
{
    Q_OBJECT

    TestDb m_t;
    Db& db() { return m_t.db(); }
    // Returns the first column of the first row as a 64-bit number; it serves COUNT(*),
    // MIN/MAX(ID) and UpID lookups alike.
    qint64 count(const QString& sql, const QVariantList& values = {}) { return db().scalar(sql, values).toLongLong(); }

    // A missing widget only logs a warning and returns null, so the test then fails at the
    // caller's dereference.
    template <typename T> static T* child(QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(QLatin1String(name));
        if (!c)
            qWarning() << "no child" << name;
        return c;
    }
    // Fires the action found by object name, running whatever handler a toolbar click would.
    static void trigger(QWidget& w, const char* key) { w.findChild<QAction*>(QLatin1String(key))->trigger(); }
    static QTreeWidget* tree(QWidget& w) { return child<QTreeWidget>(w, "TreeView1"); }
    // Makes the node current and then calls nodeClicked itself, so the form loads that entry
    // before the next step.
    static void clickNode(frmDictionary& w, qint64 id)
    {
        QTreeWidgetItem* item =
            TreeNodeItems::find(tree(w), id ? QString::number(id) + QStringLiteral("Child") : QStringLiteral("Root"));
        QVERIFY2(item, qPrintable(QString::number(id)));
        tree(w)->setCurrentItem(item);
        w.nodeClicked(item);
    }

private Q_SLOTS:
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        // The window takes its database and current user from this session singleton;
        // cleanupTestCase clears the pointer so it does not outlive m_t.
        Session::instance().setDb(&db());
        Session::instance().user.usercode = QStringLiteral("Admin");
    }
    void cleanupTestCase() { Session::instance().setDb(nullptr); }
    // Each test starts from the reset database, so the fixed ids inserted in ownerEntryIsKept
    // cannot clash with rows from earlier tests.
    void init() { QVERIFY(m_t.reset()); }

    void addEditDelete_data()
    {
        QTest::addColumn<DictionaryEditing::Kind>("kind");
        QTest::newRow("function rights") << DictionaryEditing::Kind::FunctionRights;
        QTest::newRow("user dictionary") << DictionaryEditing::Kind::UserDictionary;
        QTest::newRow("system dictionary") << DictionaryEditing::Kind::SystemDictionary;
    }
    void addEditDelete()
    {
        QFETCH(DictionaryEditing::Kind, kind);
        const DictionaryEditing::Texts texts = DictionaryEditing::texts(kind);
        const bool rights = kind == DictionaryEditing::Kind::FunctionRights;
        const QString table = texts.table;
        auto entries = [&](const QString& name) {
            return count(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE Mc=?"), {name});
        };
        // MIN(ID) picks the first of several rows with the same name, so after the double save it
        // returns the earlier entry.
        auto idOf = [&](const QString& name) {
            return count(QStringLiteral("SELECT MIN(ID) FROM ") + table + QStringLiteral(" WHERE Mc=?"), {name});
        };
        ScriptedPrompt prompt;
        frmDictionary w(kind);
        QCOMPARE(w.objectName(), texts.windowName);
        QCOMPARE(w.windowTitle(), texts.caption);
        QCOMPARE(tree(w)->topLevelItem(0)->text(0), texts.rootText);

        // Two saves after "新增" add two entries.
        trigger(w, "new");
        // The name carries surrounding spaces, and the later lookup by the bare name finds two
        // rows, which shows the name is trimmed before it is stored.
        child<QLineEdit>(w, "Text1")->setText(QStringLiteral(" 类别 "));
        child<QPlainTextEdit>(w, "Text3")->setPlainText(QStringLiteral("说明"));
        trigger(w, "save");
        QCOMPARE(prompt.lastText(), QStringLiteral("新增成功。"));
        // A second save without pressing new again inserts another row, because the form is still
        // in add mode.
        trigger(w, "save");
        QCOMPARE(entries(QStringLiteral("类别")), 2);
        const qint64 top = idOf(QStringLiteral("类别"));
        QVERIFY(TreeNodeItems::find(tree(w), QString::number(top) + QStringLiteral("Child")));

        // A child of the first one.
        trigger(w, "new");
        child<QLineEdit>(w, "Text1")->setText(QStringLiteral("条目"));
        auto* parent = child<QComboBox>(w, "Combo1");
        parent->setCurrentIndex(parent->findData(top));
        // findData yields -1 when top is not listed, so this asserts that top's item exists and is
        // not the first one.
        QVERIFY(parent->currentIndex() > 0);
        trigger(w, "save");
        const qint64 entry = idOf(QStringLiteral("条目"));
        QCOMPARE(count(QStringLiteral("SELECT UpID FROM ") + table + QStringLiteral(" WHERE ID=?"), {entry}), top);

        // Edit: a new name; itself as parent is refused and changes nothing.
        clickNode(w, entry);
        // Clicking a node switches the form to edit mode: saveId holds the entry's id and the
        // frame shows the edit caption.
        QCOMPARE(w.saveId(), entry);
        QCOMPARE(child<QGroupBox>(w, "Frame3")->title(), texts.editCaption);
        QCOMPARE(parent->currentData().toLongLong(), top);
        child<QLineEdit>(w, "Text1")->setText(QStringLiteral("条目二"));
        trigger(w, "save");
        QCOMPARE(prompt.lastText(), QStringLiteral("修改成功。"));
        QCOMPARE(entries(QStringLiteral("条目二")), 1);
        // Choosing the entry as its own parent must be refused, and the rename made in the same
        // save must not be stored either.
        parent->setCurrentIndex(parent->findData(entry));
        child<QLineEdit>(w, "Text1")->setText(QStringLiteral("条目三"));
        trigger(w, "save");
        QCOMPARE(prompt.lastText(), QStringLiteral("上级分类不能为本身。"));
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        QCOMPARE(entries(QStringLiteral("条目三")), 0);
        // Nor below its own child.
        clickNode(w, top);
        // Making top a child of its own child would form a cycle; the refusal leaves top's UpID at
        // 0.
        parent->setCurrentIndex(parent->findData(entry));
        trigger(w, "save");
        QCOMPARE(prompt.lastText(), QStringLiteral("上级分类不能为本身的下级。"));
        QCOMPARE(count(QStringLiteral("SELECT UpID FROM ") + table + QStringLiteral(" WHERE ID=?"), {top}), 0);

        // The parent with a child cannot go (function rights) or is a top-level entry (dictionaries).
        prompt.clear();
        trigger(w, "del");
        QCOMPARE(prompt.lastText(), rights ? texts.hasChildren : QStringLiteral("此参数不允许删除。"));
        // For function rights two messages appear, the last of them the has-children text.
        QCOMPARE(prompt.texts().size(), rights ? 2 : 1); // the dictionaries refuse before asking
        // The child: "No" keeps it, "Yes" deletes it.
        clickNode(w, entry);
        prompt.clear();
        // The first delete uses up the queued No; the second delete has nothing queued and still
        // removes the entry.
        prompt.answers.enqueue(Prompt::Answer::No);
        trigger(w, "del");
        QCOMPARE(prompt.texts(), QStringList{texts.deleteQuestion});
        QCOMPARE(prompt.shown.first().defaultAnswer, Prompt::Answer::No);
        QCOMPARE(entries(QStringLiteral("条目二")), 1);
        trigger(w, "del");
        QCOMPARE(prompt.lastText(), QStringLiteral("删除成功。"));
        QCOMPARE(entries(QStringLiteral("条目二")), 0);
        QVERIFY(!TreeNodeItems::find(tree(w), QString::number(entry) + QStringLiteral("Child")));
        // After a delete the form falls back to add mode, with saveId 0 and the new caption.
        QCOMPARE(w.saveId(), 0);
        QCOMPARE(child<QGroupBox>(w, "Frame3")->title(), texts.newCaption);
    }

    // A parameter window opened while right 4 was held stores nothing once it is taken away, and says why.
    void aRevokedParameterRightIsTold()
    {
        ScriptedPrompt prompt;
        frmDictionary w(DictionaryEditing::Kind::UserDictionary);
        const qint64 before = count(QStringLiteral("SELECT COUNT(*) FROM T_DataDictionary"));
        // Takes right 4 out of Admin's comma-separated list after the window has opened, so the
        // right must be checked at save time, not at opening; the pattern only matches a 4 that
        // has commas on both sides.
        QVERIFY(db().run(QStringLiteral("UPDATE T_User SET UserQX=REPLACE(UserQX, ',4,', ',') WHERE ZH='Admin'")));
        trigger(w, "new");
        child<QLineEdit>(w, "Text1")->setText(QStringLiteral("类别"));
        trigger(w, "save");
        QCOMPARE(prompt.lastText(), QStringLiteral("对不起，你没有权限(请与系统管理员联系)。"));
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_DataDictionary")), before);
    }

    void ownerEntryIsKept()
    {
        // One top-level row and two children under it; only row 2 has the Isowner flag set.
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_DataDictionary(ID,Mc,MemoValue,UpID,Isowner) VALUES(1,'类',"
                                        "'',0,1),(2,'固定',?,1,1),(3,'可删',?,1,0)"),
                         {QString(), QString()}));
        ScriptedPrompt prompt;
        frmDictionary w(DictionaryEditing::Kind::UserDictionary);
        // The Isowner flag blocks the delete even though entry 2 has no children, and the node
        // stays in the tree.
        clickNode(w, 2);
        trigger(w, "del");
        QCOMPARE(prompt.lastText(), QStringLiteral("此参数不允许删除。"));
        QCOMPARE(prompt.lastIcon(), Prompt::Icon::Error);
        QVERIFY(TreeNodeItems::find(tree(w), QStringLiteral("2Child")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_DataDictionary")), 3);
        // Entry 3 has the same parent without the flag and is deleted with no queued answer.
        clickNode(w, 3);
        trigger(w, "del");
        QCOMPARE(prompt.lastText(), QStringLiteral("删除成功。"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_DataDictionary")), 2);
    }

    void functionRightSortMustBeANumber()
    {
        ScriptedPrompt prompt;
        frmDictionary w(DictionaryEditing::Kind::FunctionRights);
        const qint64 before = count(QStringLiteral("SELECT COUNT(*) FROM T_Purview"));
        // Larger Px first: "系统管理" (100) before "公共文件夹管理" (60).
        QCOMPARE(tree(w)->topLevelItem(0)->child(0)->text(0), QStringLiteral("系统管理(ID:1)"));
        // The parent of node 2 starts expanded when the window opens.
        QVERIFY(TreeNodeItems::find(tree(w), QStringLiteral("2Child"))->parent()->isExpanded());
        trigger(w, "new");
        child<QLineEdit>(w, "Text1")->setText(QStringLiteral("新权限"));
        // Text2 holds the sort value; a non-numeric value is refused and no row is added.
        child<QLineEdit>(w, "Text2")->setText(QStringLiteral("abc"));
        trigger(w, "save");
        QCOMPARE(prompt.lastText(), QStringLiteral("排序必须为数值。值越大越靠前。"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Purview")), before);
        // With 500, above the 100 of the current top right, the new right becomes the root's first
        // child, labelled with its name and its new id, which is the table's maximum.
        child<QLineEdit>(w, "Text2")->setText(QStringLiteral("500"));
        trigger(w, "save");
        QCOMPARE(prompt.lastText(), QStringLiteral("新增成功。"));
        QCOMPARE(tree(w)->topLevelItem(0)->child(0)->text(0),
                 QStringLiteral("新权限(ID:%1)").arg(count(QStringLiteral("SELECT MAX(ID) FROM T_Purview"))));
    }
};

PELMORA_TEST_MAIN(TestDictionaryWindow)
#include "TestDictionaryWindow.moc"
