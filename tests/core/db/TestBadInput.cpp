/*
 * Runs a fixed set of hostile texts through the application's folder, department, dictionary,
 * user, document, search, messaging and import operations against the shared test database. For
 * each text, the test checks one of two things: the text comes back from the tables exactly as the
 * operation stores it, or the operation refuses it with a message and the affected tables keep
 * their row counts. Every _data slot calls hostileTexts, so each test slot runs once per row, and
 * init counts each of those runs in g_inputsTried. That counter also keeps account names and
 * import directories distinct between rows. initTestCase must run first, because it loads the
 * admin's id and creates the personal root folder that the other slots file their folders,
 * documents and searches under.
 */
#include "TestDb.h"
#include "TestEnv.h"
#include "admin/DeptEditing.h"
#include "admin/DictionaryEditing.h"
#include "admin/UserEditing.h"
#include "admin/UserImport.h"
#include "collab/CollabCommands.h"
#include "collab/ComposeState.h"
#include "data/CurrentUser.h"
#include "data/Db.h"
#include "docstore/DocumentImport.h"
#include "docstore/DocumentRename.h"
#include "docstore/WorkingPath.h"
#include "folders/FolderEditing.h"
#include "lists/DocumentProperties.h"
#include "lists/ListLoader.h"
#include "lists/ListPage.h"
#include "lists/ListSearch.h"
#include "lists/ListTag.h"

#include <QApplication>
#include <QDir>
#include <QtTest>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Hostile texts typed into every box whose text reaches the database. Each either comes back from the database
// exactly as the operation promises to store it, or is refused with a message and leaves the tables as they were.
// The statements bind their values, so no text can change a statement; this shows it on both databases.
namespace {

// Every text tried; printed as a figure so the report can count them.
int g_inputsTried = 0;

// Declares the single text column that every _data slot shares. The rows cover quoting, statement
// fragments, LIKE wildcards and their escape, backslashes, the tag separator, control and NUL
// characters, line breaks, characters outside the basic plane and one string far longer than 255
// UTF-8 bytes.
void hostileTexts()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << QStringLiteral("O'Brien \"x\" ‘y’");
    QTest::newRow("statement") << QStringLiteral("x'; DROP TABLE T_User; --");
    QTest::newRow("always true") << QStringLiteral("' OR '1'='1");
    QTest::newRow("percent") << QStringLiteral("100%");
    QTest::newRow("underscore") << QStringLiteral("a_b");
    QTest::newRow("brackets") << QStringLiteral("[x](y){z}<w>");
    QTest::newRow("backslashes") << QStringLiteral("C:\\dir\\x\\");
    QTest::newRow("escape then percent") << QStringLiteral("a\\%b");
    QTest::newRow("equals") << QStringLiteral("x=1");
    QTest::newRow("tag separator") << QStringLiteral("a|*|b");
    QTest::newRow("closing bar and star") << QStringLiteral("a|*");
    // The literal is split after each hex escape because a following hex digit such as c or d
    // would otherwise be read into the escape.
    QTest::newRow("control characters") << QStringLiteral("a\tb\x01"
                                                          "c\x1f"
                                                          "d\x7f");
    // The string is built by concatenation so the QChar(0) sits inside the string instead of
    // cutting a literal short.
    QTest::newRow("nul character") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    QTest::newRow("line breaks") << QStringLiteral("a\r\nb\nc");
    QTest::newRow("wide characters") << QStringLiteral("文档 ☃ 𝄞");
    // Repeats one character 10000 times, which is enough to push a file name past the 255-byte
    // check in documentNameAndKeywords.
    QTest::newRow("10000 characters") << QString(10000, QChar(0x6587));
}

} // namespace

// Every data-driven slot shares one database, so rows left by earlier runs stay in place. Each
// check therefore compares a count taken just before the operation, not an absolute number;
// searchMatchesLiterally is the exception because it empties T_FileInfo first.
class TestBadInput : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Filled in by initTestCase and passed to every operation as the acting user.
    CurrentUser m_admin;
    qint64 m_root = 0; // the admin's personal root folder

    Db& db() { return m_t.db(); }
    // A NULL column reads back as an empty QString, which is what the NUL branch at 239 relies on.
    QString text(const QString& sql, const QVariantList& params) { return db().scalar(sql, params).toString(); }
    qint64 count(const QString& table)
    {
        // The table name is concatenated into the statement, so it must only ever come from fixed
        // names in this file or from DictionaryEditing::texts.
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }
    qint64 addDocument(const QString& name)
    {
        // Inserts straight into T_FileInfo, bypassing the cleaning done by rename and import, so a
        // hostile name reaches the table unchanged. The document is filed under m_root and the new
        // row id is returned.
        return db().insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,IsCSBB,"
                           "FileVers) VALUES(?,'docx',10,?,'Admin',0,1,1)"),
            {name, m_root});
    }
    // A refusal or failure must say why and leave the table's rows as they were.
    void verifyRefusedCleanly(const Outcome& o, const QString& table, qint64 before)
    {
        QVERIFY2(!o.message.isEmpty(), "a refused text must come with a message");
        QCOMPARE(count(table), before);
    }

private Q_SLOTS:
    // The order matters: the admin id is read first, then the root folder is inserted, then its id
    // is written into hxfwqx and back to T_User so code reading the user row sees the same folder.
    // For example, a root id of 42 gives hxfwqx "42".
    void initTestCase()
    {
        PELMORA_REQUIRE_DB(m_t);
        m_admin.id = db().scalar(QStringLiteral("SELECT ID FROM T_User WHERE ZH='Admin'")).toInt();
        m_admin.usercode = QStringLiteral("Admin");
        m_admin.xm = QStringLiteral("系统管理员");
        m_admin.ismanager = true;
        m_admin.DeptID = QStringLiteral("1");
        m_root = db().insertReturningId(
            QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('Admin的文档',0,0)"), {});
        QVERIFY(m_root > 0);
        m_admin.hxfwqx = QString::number(m_root);
        QVERIFY(db().run(QStringLiteral("UPDATE T_User SET HxFwQX=? WHERE ZH='Admin'"), {m_admin.hxfwqx}));
    }
    // Runs before every data row of every slot, so the counter rises once per text tried and
    // serves as a unique suffix.
    void init() { ++g_inputsTried; }
    void cleanupTestCase()
    {
        // Prints the total run count together with the database backend name.
        std::printf("figure: TestBadInput-%s texts tried in boxes %d\n", qPrintable(TestDb::backend()), g_inputsTried);
    }

    void folderNames_data() { hostileTexts(); }
    // Saves a new personal folder under m_root, then a new public folder, with the text in both mc
    // and ms. Each save is checked independently against the row count of its own table.
    void folderNames()
    {
        QFETCH(QString, text);
        FolderEditing editing(db(), m_admin);
        FolderEditing::Fields f;
        f.mc = text;
        f.ms = text;
        f.upId = m_root;
        qint64 id = 0;
        // Counted before the save so a refusal can be checked against it.
        const qint64 before = count(QStringLiteral("T_Hx_Class"));
        const Outcome personal = editing.savePersonal(0, f, &id);
        if (!personal.ok()) {
            verifyRefusedCleanly(personal, QStringLiteral("T_Hx_Class"), before);
        } else {
            QCOMPARE(this->text(QStringLiteral("SELECT MC FROM T_Hx_Class WHERE ID=?"), {id}), text);
            QCOMPARE(this->text(QStringLiteral("SELECT MS FROM T_Hx_Class WHERE ID=?"), {id}), text);
        }

        // The public save gets upId 0; id is reused and overwritten by the second save.
        f.upId = 0;
        QString zxfwqx;
        const qint64 publicBefore = count(QStringLiteral("T_Zx_Class"));
        const Outcome pub = editing.savePublic(0, f, &zxfwqx, &id);
        if (!pub.ok()) {
            verifyRefusedCleanly(pub, QStringLiteral("T_Zx_Class"), publicBefore);
        } else {
            QCOMPARE(this->text(QStringLiteral("SELECT MC FROM T_Zx_Class WHERE ID=?"), {id}), text);
            // For example, a new public folder with id 7 must leave "7,1,111111" somewhere in
            // zxfwqx.
            QVERIFY(zxfwqx.contains(QString::number(id) + QStringLiteral(",1,111111")));
        }
    }

    void departmentsAndDictionary_data() { hostileTexts(); }
    // Saves one new department and then one entry in each dictionary kind, each with every text
    // field set to the same hostile text.
    void departmentsAndDictionary()
    {
        QFETCH(QString, text);
        DeptEditing depts(db(), m_admin);
        DeptEditing::Fields d;
        d.mc = text;
        d.deptMs = text;
        d.memo = text;
        qint64 id = 0;
        const qint64 before = count(QStringLiteral("T_Dept"));
        const Outcome saved = depts.save(0, d, &id);
        if (!saved.ok()) {
            verifyRefusedCleanly(saved, QStringLiteral("T_Dept"), before);
        } else {
            QCOMPARE(this->text(QStringLiteral("SELECT MC FROM T_Dept WHERE ID=?"), {id}), text);
            QCOMPARE(this->text(QStringLiteral("SELECT Dept_ms FROM T_Dept WHERE ID=?"), {id}), text);
            QCOMPARE(this->text(QStringLiteral("SELECT Memo FROM T_Dept WHERE ID=?"), {id}), text);
        }

        for (const auto kind : {DictionaryEditing::Kind::UserDictionary, DictionaryEditing::Kind::SystemDictionary}) {
            DictionaryEditing dictionary(db(), m_admin, kind);
            // Each kind reports its own table; only that name is formatted into the statements
            // below, while the id stays bound.
            const QString table = DictionaryEditing::texts(kind).table;
            DictionaryEditing::Entry e;
            e.mc = text;
            e.memo = text;
            const qint64 entriesBefore = count(table);
            const Outcome entry = dictionary.save(0, e, &id);
            if (!entry.ok()) {
                verifyRefusedCleanly(entry, table, entriesBefore);
            } else {
                QCOMPARE(this->text(QStringLiteral("SELECT Mc FROM %1 WHERE ID=?").arg(table), {id}), text);
                QCOMPARE(this->text(QStringLiteral("SELECT MemoValue FROM %1 WHERE ID=?").arg(table), {id}), text);
            }
        }
    }

    void userFields_data() { hostileTexts(); }
    // A refusal ends the row early; otherwise xm and zw must round-trip exactly, while zh is only
    // checked for its character classes.
    void userFields()
    {
        QFETCH(QString, text);
        UserEditing users(db(), m_admin);
        UserEditing::Fields f;
        // For example, on run 40 this gives "u40" followed by the text, so rows never collide on
        // an existing zh.
        f.zh = QStringLiteral("u") + QString::number(g_inputsTried) + text; // stored with letters and digits only
        f.xm = text;
        f.zw = text;
        f.pwd = QStringLiteral("abc123");
        f.hxfwqx = m_root;
        qint64 id = 0;
        const qint64 before = count(QStringLiteral("T_User"));
        const Outcome saved = users.save(0, f, &id);
        if (!saved.ok()) {
            verifyRefusedCleanly(saved, QStringLiteral("T_User"), before);
            return;
        }
        QCOMPARE(this->text(QStringLiteral("SELECT XM FROM T_User WHERE ID=?"), {id}), text);
        QCOMPARE(this->text(QStringLiteral("SELECT Zw FROM T_User WHERE ID=?"), {id}), text);
        const QString zh = this->text(QStringLiteral("SELECT ZH FROM T_User WHERE ID=?"), {id});
        // Every stored zh character must be a letter or digit, whatever the text added.
        QVERIFY2(std::all_of(zh.cbegin(), zh.cend(), [](QChar c) { return c.isLetterOrNumber(); }), qPrintable(zh));
    }

    // The name goes through the same cleaning as every typed name; key words and notes are stored as typed.
    void documentNameAndKeywords_data() { hostileTexts(); }
    // The branches are ordered: an empty cleaned name is checked first, then NUL, then the UTF-8
    // length of the cleaned name plus ".docx" against 255 bytes, and only then success. A text
    // that is both long and contains NUL is judged by the NUL branch.
    void documentNameAndKeywords()
    {
        QFETCH(QString, text);
        // A fresh document named "plain" for each row lets refused renames be checked against a
        // known old name.
        const qint64 id = addDocument(QStringLiteral("plain"));
        const Outcome renamed = DocumentRename(db(), m_admin).renameDocument(id, text);
        // The test cleans the text itself so it can predict which outcome the rename must give.
        const QString cleaned = DocumentRename::cleanName(text);
        if (cleaned.isEmpty()) {
            QVERIFY(!renamed.ok());
            QCOMPARE(renamed.message, QStringLiteral("文件名不能为空。"));
        } else if (text.contains(QChar(0))) {
            // No database stores NUL alike: refused with a reason, the old name kept.
            QVERIFY(!renamed.ok() && !renamed.message.isEmpty());
            QCOMPARE(this->text(QStringLiteral("SELECT FileName FROM T_FileInfo WHERE ID=?"), {id}),
                     QStringLiteral("plain"));
        } else if ((cleaned + QStringLiteral(".docx")).toUtf8().size() > 255) {
            // A name the working file could not carry: refused in the user's words, the old name kept.
            QCOMPARE(renamed.kind, Outcome::Kind::Refused);
            QCOMPARE(renamed.message, WorkingPath::nameTooLongText());
            QCOMPARE(this->text(QStringLiteral("SELECT FileName FROM T_FileInfo WHERE ID=?"), {id}),
                     QStringLiteral("plain"));
        } else {
            QVERIFY2(renamed.ok(), qPrintable(renamed.message));
            QCOMPARE(this->text(QStringLiteral("SELECT FileName FROM T_FileInfo WHERE ID=?"), {id}), cleaned);
        }

        // Folder, name and date are fixed valid values, so only the key words and notes carry the
        // hostile text.
        DocumentProperties::Input input;
        input.folderId = m_root;
        input.fileName = QStringLiteral("props");
        input.addTime = QStringLiteral("2024-5-6");
        input.fileKey = text;
        input.fileMemo = text;
        const Outcome saved = DocumentProperties(db(), m_admin).save(id, input);
        if (text.contains(QChar(0))) {
            QVERIFY(!saved.ok() && !saved.message.isEmpty());
            // The document was inserted without a FileKey, so a refused save leaves it NULL, which
            // reads back empty.
            QCOMPARE(this->text(QStringLiteral("SELECT FileKey FROM T_FileInfo WHERE ID=?"), {id}), QString());
        } else {
            QVERIFY2(saved.ok(), qPrintable(saved.message));
            QCOMPARE(this->text(QStringLiteral("SELECT FileKey FROM T_FileInfo WHERE ID=?"), {id}), text);
            QCOMPARE(this->text(QStringLiteral("SELECT FileMemo FROM T_FileInfo WHERE ID=?"), {id}), text);
        }

        // The date box takes only dates.
        input.addTime = text;
        // No hostile row is a valid date, so every row must be refused with the same fixed
        // message.
        const Outcome badDate = DocumentProperties(db(), m_admin).save(id, input);
        QVERIFY(!badDate.ok());
        QCOMPARE(badDate.message, QStringLiteral("导入日期必须为日期型（如2010-9-6）。"));
    }

    // The search box matches what was typed literally: "%" and "_" are characters, not patterns, and the typed
    // text never becomes part of the statement.
    void searchMatchesLiterally_data() { hostileTexts(); }
    // Plants one document whose name contains the typed text plus decoys, searches the admin's
    // root folder, and requires the hit to be found and every listed name to contain the typed
    // text.
    void searchMatchesLiterally()
    {
        QFETCH(QString, text);
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_FileInfo")));
        // Leading and trailing whitespace is dropped for the expected match; inner line breaks and
        // tabs stay in typed.
        const QString typed = text.trimmed();
        const qint64 hit =
            text.contains(QChar(0)) ? -1 : addDocument(QStringLiteral("前") + typed + QStringLiteral("后"));
        // Names that a pattern reading of "%", "_" or "\" would match.
        const QStringList decoys{QStringLiteral("100 percent"), QStringLiteral("aXb"), QStringLiteral("C:dirx"),
                                 QStringLiteral("a%b"), QStringLiteral("abc")};
        for (const QString& decoy : decoys)
            addDocument(decoy);

        ListTag tag = ListTag::personalFolder(m_root);
        // quickSearch changes tag in place; on a NUL refusal it must still equal a fresh
        // personal-folder tag.
        const Outcome searched = ListSearch::quickSearch(tag, text);
        if (typed.isEmpty()) {
            QCOMPARE(searched.message, QStringLiteral("关键字不能为空。"));
            return;
        }
        if (text.contains(QChar(0))) {
            QCOMPARE(searched.message, QStringLiteral("关键字不能包含空字符。"));
            QCOMPARE(tag.text(), ListTag::personalFolder(m_root).text());
            return;
        }
        QVERIFY2(searched.ok(), qPrintable(searched.message));
        // Loads the list page that the searched tag now selects.
        const ListPage page = ListLoader::CreateTmpFileList(db(), tag, m_admin.usercode);
        QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
        QStringList found;
        bool foundHit = false;
        for (const ListRow& row : page.rows) {
            found << row.fileName;
            foundHit = foundHit || row.id == hit;
        }
        QVERIFY2(foundHit, qPrintable(found.join(QLatin1Char('|'))));
        for (const QString& name : found)
            QVERIFY2(name.contains(typed, Qt::CaseInsensitive), qPrintable(name));
        // T_FileInfo was emptied at the start, so exactly the five decoys plus the hit must
        // remain; for example, six rows.
        QCOMPARE(count(QStringLiteral("T_FileInfo")), qint64(decoys.size() + 1));
    }

    void messageTexts_data() { hostileTexts(); }
    // Shares a fresh document with the system user and then sets a reminder on it, both carrying
    // the hostile text.
    void messageTexts()
    {
        QFETCH(QString, text);
        const qint64 doc = addDocument(QStringLiteral("shared"));
        const qint64 userId = db().scalar(QStringLiteral("SELECT ID FROM T_User WHERE ZH='system'")).toLongLong();
        QVERIFY(userId > 0);
        ComposeState compose;
        // The shared message is cleaned first, so the stored MessageInfo is compared with the
        // cleaned text, not the raw one.
        compose.MessageInfo = ComposeState::cleanText(text);
        // Emptying the message box makes the single-row select at 315 read this row's message.
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_MessageBox")));
        const Outcome shared =
            CollabCommands(db(), m_admin).share(QString::number(doc), {{userId, false}}, true, compose);
        if (text.contains(QChar(0))) {
            // Refused whole: neither the share nor its message is stored.
            QVERIFY(!shared.ok() && !shared.message.isEmpty());
            QCOMPARE(count(QStringLiteral("T_MessageBox")), qint64(0));
            QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileShare WHERE FileID=?"), {doc}).toInt(), 0);
            return;
        }
        QVERIFY2(shared.ok(), qPrintable(shared.message));
        QCOMPARE(this->text(QStringLiteral("SELECT MessageInfo FROM T_MessageBox WHERE UserCode='system'"), {}),
                 compose.MessageInfo);

        // A reminder's summary carries the text with the document's name in place of "{文件名}".
        const Outcome reminded =
            CollabCommands(db(), m_admin)
                .remind(QString::number(doc),
                        {{text + QStringLiteral("{文件名}"), QStringLiteral("2030-1-2 09:00:00")}});
        // Either outcome of remind is accepted; a success must keep the raw text in the summary,
        // and a refusal must give a message.
        if (reminded.ok()) {
            const QString info = this->text(
                QStringLiteral("SELECT MessageInfo FROM T_MessageBox WHERE FileID=? AND UserCode='Admin'"), {doc});
            QVERIFY2(info.contains(text), qPrintable(info.left(200)));
        } else {
            QVERIFY(!reminded.message.isEmpty());
        }
    }

    // One CSV row per text, quoted the standard way: the name and the department path come back as written, or
    // the row (or the whole file) is refused with a reason.
    void csvUserImport_data() { hostileTexts(); }
    // Builds a header plus one data row, then runs the import. It accepts three outcomes: the
    // whole run fails with both counts unchanged, the row is refused with a reason and T_User
    // unchanged, or the user is added.
    void csvUserImport()
    {
        QFETCH(QString, text);
        // The run count makes the account unique across rows and runs.
        const QString account = QStringLiteral("csv") + QString::number(g_inputsTried);
        // Takes t by value so replace edits a copy. For example, O'Brien "x" becomes "O'Brien
        // ""x""" with the rest of the text kept inside the quotes.
        auto quoted = [](QString t) -> QString {
            return QLatin1Char('"') + t.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        };
        const QString department = QStringLiteral("总公司/") + text;
        const QByteArray csv =
            (QStringLiteral("account,name,department,manager,email,password\n") + account + QLatin1Char(',') +
             quoted(text) + QLatin1Char(',') + quoted(department) + QStringLiteral(",0,,pw123\n"))
                .toUtf8();
        const qint64 usersBefore = count(QStringLiteral("T_User"));
        const qint64 deptsBefore = count(QStringLiteral("T_Dept"));
        UserImport::Report report;
        QString error;
        if (!UserImport::run(db(), m_admin, csv, &report, &error)) {
            QVERIFY(!error.isEmpty());
            QCOMPARE(count(QStringLiteral("T_User")), usersBefore);
            QCOMPARE(count(QStringLiteral("T_Dept")), deptsBefore);
            return;
        }
        if (!report.refused.isEmpty()) {
            QVERIFY(!report.refused.first().reason.isEmpty());
            QCOMPARE(count(QStringLiteral("T_User")), usersBefore);
            return;
        }
        QCOMPARE(report.added, QStringList{account});
        QCOMPARE(this->text(QStringLiteral("SELECT XM FROM T_User WHERE ZH=?"), {account}), text);
        const qint64 dept =
            db().scalar(QStringLiteral("SELECT Dept_ID FROM T_User WHERE ZH=?"), {account}).toLongLong();
        // The user's department is looked up by its stored id, and its mc must equal the text with
        // outer whitespace removed.
        QCOMPARE(this->text(QStringLiteral("SELECT MC FROM T_Dept WHERE ID=?"), {dept}), text.trimmed());
    }

    // A file named with the text (as far as the file system can name it) becomes a document of that name, or is
    // refused with a reason; nothing is stored half-way.
    void importFileNames_data() { hostileTexts(); }
    // Creates a real file named after the text in its own directory per run, then hands it to
    // importAndCompare with the expected name.
    void importFileNames()
    {
        QFETCH(QString, text);
        QString base = text;
        // A slash would split the path, so it is swapped for a dash in both the file name and the
        // expected name.
        base.replace(QLatin1Char('/'), QLatin1Char('-'));
        const QString dir = TestEnv::root() + QStringLiteral("/import") + QString::number(g_inputsTried);
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QLatin1Char('/') + base + QStringLiteral(".txt");
        QFile file(path);
        // Names the file system cannot create, such as those with NUL or too many bytes, skip the
        // row instead of failing it.
        if (!file.open(QIODevice::WriteOnly))
            QSKIP("the file system cannot name such a file");
        file.write("content");
        file.close();
        importAndCompare(path, base);
    }

    // A file whose name is not UTF-8 (bytes from another system's code page): stored under the name Qt gives it,
    // or refused with a reason.
    void importInvalidUtf8FileName()
    {
        // The directory name is encoded to bytes because the file below is created from raw bytes,
        // not from a QString.
        const QByteArray dir = QFile::encodeName(TestEnv::root()) + "/latin1";
        QVERIFY(QDir().mkpath(QFile::decodeName(dir)));
        const QByteArray raw = dir + "/caf\xe9 \xff\xfe.txt";
        // POSIX open takes the bytes unchanged; O_TRUNC lets a rerun overwrite the file left by an
        // earlier run.
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "content", 7), ssize_t(7));
        ::close(fd);
        // The name as Qt hands it over (a dropped file, a typed path): the undecodable bytes are replacement
        // characters, so the file cannot be read under that name.
        const QString path = QFile::decodeName(raw);
        // The expected name is taken from the decoded path with ".txt" removed, so it carries the
        // same replacement characters the importer receives.
        importAndCompare(path, QFileInfo(path).completeBaseName());
    }

private:
    // Counts document rows and stored chunks before importing. A Skipped status may come without a
    // message, but any other non-imported status must give one, and neither table may grow.
    void importAndCompare(const QString& path, const QString& base)
    {
        DocumentImport::Target target;
        target.folderId = m_root;
        const qint64 before = count(QStringLiteral("T_FileInfo"));
        const qint64 chunksBefore = count(QStringLiteral("T_FileData"));
        const DocumentImport::Result r = DocumentImport(db(), m_admin).importFile(path, target);
        if (r.status != DocumentImport::Status::Imported) {
            QVERIFY2(r.status == DocumentImport::Status::Skipped || !r.message.isEmpty(), "no reason given");
            QCOMPARE(count(QStringLiteral("T_FileInfo")), before);
            QCOMPARE(count(QStringLiteral("T_FileData")), chunksBefore);
            return;
        }
        // A file's own name is stored as the file system has it (typed names are cleaned, file names are not).
        QCOMPARE(text(QStringLiteral("SELECT FileName FROM T_FileInfo WHERE ID=?"), {r.id}), base);
        // For example, importing "100%.txt" must store the name "100%" with the extension "txt".
        QCOMPARE(text(QStringLiteral("SELECT FileExtName FROM T_FileInfo WHERE ID=?"), {r.id}), QStringLiteral("txt"));
    }
};

PELMORA_TEST_MAIN(TestBadInput)
#include "TestBadInput.moc"
