/*
 * Tests the search path from stored document to list. Documents go in as the client stores them: a
 * T_FileInfo row plus file chunks, through DocumentFixture. A SearchIndexer pass extracts their
 * text into T_SearchText and its token and name tables. ContentQuery, ListSearch and ListLoader
 * then turn a content or name search into list conditions, whose rows are checked against expected
 * names or against a plain LIKE scan. Before each test function, init empties the database and
 * creates three folders, and every helper reaches the database through db(), so the same functions
 * also run in the child process that killedIndexerLeavesNoHalfDocument starts. Old Office fixtures
 * are converted by LibreOffice from the flat OpenDocument sources below on first use and cached in
 * the temporary directory.
 */
#include "DocumentFixture.h"
#include "KilledChild.h"
#include "ServerProcess.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/ServerSettings.h"
#include "data/CurrentUser.h"
#include "data/Db.h"
#include "data/TextRoutines.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentRename.h"
#include "indexer/OfficeConverter.h"
#include "indexer/SearchIndexer.h"
#include "indexer/TextExtractor.h"
#include "lists/DocumentProperties.h"
#include "lists/ListLoader.h"
#include "lists/ListQuery.h"
#include "lists/ListSearch.h"
#include "lists/ListTag.h"
#include "lists/MyFolderCommands.h"
#include "search/ContentQuery.h"
#include "search/SearchIndex.h"
#include "search/SearchSchema.h"
#include "search/SearchTokens.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Name of the environment entry through which killedIndexerLeavesNoHalfDocument passes its
// database URL to the child process; initTestCase reads it to tell whether this run is that child.
const char kChildDb[] = "PELMORA_SEARCH_CHILD_DB";

// Sources of the old Office fixtures, as flat OpenDocument files: each holds a Chinese and an English word.
const char kFlatText[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\" "
                         "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>"
                         "<text:p>年度预算报告</text:p><text:p>The annual budget review for 2026.</text:p>"
                         "</office:text></office:body></office:document>";
// The same words around a picture anchored to the page, whose position is no text.
const char kFlatPicture[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>"
    "<text:p>年度预算报告</text:p><text:p><draw:frame svg:width=\"4cm\" svg:height=\"4cm\" "
    "text:anchor-type=\"paragraph\"><draw:image><office:binary-data>"
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC"
    "</office:binary-data></draw:image></draw:frame>The annual budget review for 2026.</text:p>"
    "</office:text></office:body></office:document>";
// A spreadsheet with a Chinese header row and a row of "Sales" and "Budget 500"; the old Excel
// checks look for "budget 500" after normalisation and for "sales" in a folder search.
const char kFlatSheet[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body><office:spreadsheet>"
    "<table:table table:name=\"Sheet1\"><table:table-row>"
    "<table:table-cell office:value-type=\"string\"><text:p>部门</text:p></table:table-cell>"
    "<table:table-cell office:value-type=\"string\"><text:p>年度预算</text:p></table:table-cell></table:table-row>"
    "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>Sales</text:p></table:table-cell>"
    "<table:table-cell office:value-type=\"string\"><text:p>Budget 500</text:p></table:table-cell>"
    "</table:table-row></table:table></office:spreadsheet></office:body></office:document>";
const char kFlatSlides[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.presentation\"><office:body><office:presentation>"
    "<draw:page draw:name=\"p1\"><draw:frame svg:x=\"2cm\" svg:y=\"2cm\" svg:width=\"20cm\" svg:height=\"3cm\">"
    "<draw:text-box><text:p>年度预算报告</text:p><text:p>The annual budget review for 2026.</text:p></draw:text-box>"
    "</draw:frame></draw:page></office:presentation></office:body></office:document>";

// Processes whose command line mentions text (a child left behind).
int processesMentioning(const QString& text)
{
    // Counts every process under /proc whose raw cmdline bytes contain the UTF-8 text; without a
    // /proc directory the iterator yields nothing and the result is zero.
    int count = 0;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        // Entries that are not processes have no cmdline file and fail to open, as does a process
        // that exits between listing and opening; either is simply not counted.
        QFile cmdline(it.next() + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(text.toUtf8()))
            ++count;
    }
    return count;
}
} // namespace

// Content and name search through the index, on documents stored as the client stores them: li owns folders
// Root > A, wang owns W; the fixtures in tests/data/search hold "年度预算报告 / The annual budget review for 2026."
// in several formats.
class TestContentSearch : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Lives as long as the test object, so files written here and the legacy/ cache of converted
    // Office files are shared by all test functions and data rows, while init only resets the
    // database.
    QTemporaryDir m_dir;
    // True only in the child process started by killedIndexerLeavesNoHalfDocument.
    bool m_child = false;
    // Connection the child opens from the environment entry; m_t is never prepared in the child.
    Db m_childDb;
    // Folder IDs created by init; in the child they stay zero because init returns early.
    qint64 m_liRoot = 0, m_liA = 0, m_wangRoot = 0;

    // Every helper goes through here, so the same code works on the parent's test database and on
    // the child's connection.
    Db& db() { return m_child ? m_childDb : m_t.db(); }

    static QString data(const QString& name) { return QStringLiteral(PELMORA_SOURCE_DIR "/tests/data/search/") + name; }
    // Returns the full path, or an empty string when the file cannot be opened or fully written;
    // callers pass that on, so a failed write shows up later as a missing or unreadable document.
    // Opening WriteOnly truncates, so writing a name again replaces the earlier file.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }
    // Stores the file at path together with a new document row in the given folder and returns the
    // new row's ID; every row gets the same fixed update time, so later tests can move one row's
    // time forward to mark a save.
    qint64 addDoc(const QString& name, const QString& ext, qint64 folder, const QString& creator, const QString& path)
    {
        DocumentFixture::NewRow row;
        row.name = name;
        row.ext = ext;
        row.folderId = folder;
        row.creator = creator;
        row.updateTime = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
        return DocumentFixture::insertWithFile(db(), row, path);
    }
    qint64 addText(const QString& name, qint64 folder, const QString& creator, const QString& text)
    {
        // The text goes to name.txt in the temporary directory, encoded as UTF-8.
        return addDoc(name, QStringLiteral("txt"), folder, creator, writeFile(name + ".txt", text.toUtf8()));
    }
    // An old binary Office file (report.doc, picture.doc, sheet.xls, slides.ppt, or one of these under another old
    // Office name), written by LibreOffice from a flat OpenDocument source the first time it is asked for.
    QString legacyFixture(const QString& file)
    {
        // Converted files are cached under legacy/, so each one is produced once per run.
        const QString path = m_dir.filePath(QStringLiteral("legacy/") + file);
        if (QFileInfo::exists(path))
            return path;
        // The format follows the base name: "sheet" gives xls, "slides" gives ppt, anything else
        // doc. For "slides.pps" the format is ppt, which differs from the suffix, so slides.ppt is
        // made first and copied under the .pps name.
        const QString base = QFileInfo(file).baseName();
        const QString ext = QFileInfo(file).suffix();
        const QString format = base == "sheet" ? "xls" : base == "slides" ? "ppt" : "doc";
        // The recursive call asks for base.format, whose suffix equals its format, so it recurses
        // only one level.
        if (ext != format) {
            const QString original = legacyFixture(base + "." + format);
            return QDir().mkpath(QFileInfo(path).path()) && QFile::copy(original, path) ? path : QString();
        }
        // The flat source is written to the top of the temporary directory: picture gets the
        // text-with-picture source, other .doc names the plain text source, and xls and ppt their
        // own.
        const QString source = writeFile(base + (format == "doc"   ? QStringLiteral(".fodt")
                                                 : format == "xls" ? QStringLiteral(".fods")
                                                                   : QStringLiteral(".fodp")),
                                         base == "picture" ? QByteArray(kFlatPicture)
                                         : format == "doc" ? QByteArray(kFlatText)
                                         : format == "xls" ? QByteArray(kFlatSheet)
                                                           : QByteArray(kFlatSlides));
        // Holds only the converter's output for this call and is removed at the end of the scope,
        // so the result must be copied into the cache before returning.
        QTemporaryDir work;
        const OfficeConverter::Outcome made = OfficeConverter::convert(source, format, work);
        if (!made.ok) {
            qWarning() << "cannot write" << file << made.error;
            return QString();
        }
        return QDir().mkpath(QFileInfo(path).path()) && QFile::copy(made.path, path) ? path : QString();
    }
    // Adds a folder row with parent up (0 for a top folder) and returns its ID.
    qint64 folder(const QString& name, qint64 up)
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES(?,?,0)"), {name, up});
    }
    // Runs one indexer pass and returns its counts. A failed pass is only warned about, so tests
    // notice it through the counts; log lines are shown only when they report something skipped.
    SearchIndexer::Stats index()
    {
        SearchIndexer::Stats stats;
        QString error;
        SearchIndexer indexer(db());
        indexer.setLog([](const QString& line) {
            if (line.contains("skipped"))
                qWarning() << line;
        });
        if (!indexer.runPass(&stats, &error))
            qWarning() << "index:" << error;
        return stats;
    }
    // The names a list shows for a tag after a content search.
    QStringList found(ListTag tag, const QString& content, const QString& me = QStringLiteral("li"))
    {
        // The tag is a local copy, so the content search set on it here does not reach the
        // caller's tag; the list is then loaded as user me, with that user's rights.
        ListSearch::Advanced fields;
        fields.content = content;
        ListSearch::advancedSearch(tag, fields);
        const ListPage page = ListLoader::CreateTmpFileList(db(), tag, me);
        // An error comes back as a one-entry list, so the caller's comparison prints it.
        if (!page.ok())
            return {QStringLiteral("error: ") + page.error};
        QStringList names;
        for (const ListRow& r : page.rows)
            names << r.fileName;
        // Sorted, so expectations can be listed regardless of the list's own order.
        names.sort();
        return names;
    }
    // Runs the condition's SQL and bound values straight against T_FileInfo, ordered by ID.
    QList<qint64> selectedIds(const ListCondition& c)
    {
        QSqlQuery q = db().exec(
            QStringLiteral("SELECT ID FROM T_FileInfo WHERE ") + c.text() + QStringLiteral(" ORDER BY ID"), c.values());
        QList<qint64> ids;
        while (q.next())
            ids << q.value(0).toLongLong();
        // A query that failed is not active; the -1 makes the result differ from any expected ID
        // list.
        if (!q.isActive())
            ids << -1;
        return ids;
    }
    // Every entry has its token rows (SQLite keeps them in FTS tables beside the text row, PostgreSQL in tables of
    // their own).
    void verifyEntriesWhole()
    {
        // PostgreSQL keeps tokens in separate tables keyed by FileID; aliasing it to rowid lets
        // one statement serve both databases.
        const QStringList tables = db().kind() == DbKind::Sqlite
                                       ? QStringList{"T_SearchFts", "T_SearchNameFts"}
                                       : QStringList{"(SELECT FileID AS rowid FROM T_SearchToken)",
                                                     "(SELECT FileID AS rowid FROM T_SearchName)"};
        for (const QString& table : tables) {
            // First count: text rows with no token rows. Second count: token rows with no text
            // row. Both must be zero for every table.
            QSqlQuery q = db().exec(
                QStringLiteral("SELECT (SELECT COUNT(*) FROM T_SearchText s WHERE NOT EXISTS (SELECT 1 FROM ") + table +
                QStringLiteral(" t WHERE t.rowid = s.FileID)), (SELECT COUNT(*) FROM ") + table +
                QStringLiteral(" t WHERE NOT EXISTS (SELECT 1 FROM T_SearchText s WHERE s.FileID = t.rowid))"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            QCOMPARE(q.value(1).toInt(), 0);
        }
    }

private Q_SLOTS:
    // The child returns before PELMORA_REQUIRE_DB, so it never prepares or resets the parent's
    // database.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        m_child = KilledChild::openChildDb(kChildDb, &m_childDb, &error);
        if (m_child) {
            QVERIFY2(m_childDb.isOpen(), qPrintable(error));
            return;
        }
        PELMORA_REQUIRE_DB(m_t);
    }
    void init()
    {
        // The child works on the rows the parent wrote and must not reset them.
        if (m_child)
            return;
        // Each test function starts from empty tables with li's root folder, a folder A under it,
        // and wang's separate root folder.
        QVERIFY(m_t.reset());
        m_liRoot = folder(QStringLiteral("li"), 0);
        m_liA = folder(QStringLiteral("A"), m_liRoot);
        m_wangRoot = folder(QStringLiteral("wang"), 0);
    }

    // Expected strings are in lower case because they are compared with normalised text. The
    // report form puts both paragraphs on one line joined by a single space, which is what
    // normalisation must make of the paragraph break for the check to pass.
    void extractorsReadEachFormat_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        const QStringList report{"年度预算报告 the annual budget review for 2026."};
        QTest::newRow("text") << "report.txt" << report << QStringList();
        QTest::newRow("Word") << "report.docx" << report << QStringList();
        QTest::newRow("OpenDocument") << "report.odt" << report << QStringList();
        QTest::newRow("PDF") << "report.pdf" << report << QStringList();
        QTest::newRow("spreadsheet") << "sheet.xlsx" << QStringList{"budget 500"} << QStringList();
        QTest::newRow("scanned image") << "scan.png" << QStringList{"annual budget"} << QStringList();
        // Old binary Office files, written by LibreOffice when the test runs (legacyFixture).
        QTest::newRow("old Word") << "legacy:report.doc" << report << QStringList();
        // The absent strings must not appear, so nothing from the picture frame's layout leaks
        // into the extracted text.
        QTest::newRow("old Word with a picture")
            << "legacy:picture.doc" << QStringList{"年度预算报告", "the annual budget review for 2026."}
            << QStringList{"center", "635"};
        QTest::newRow("old Excel") << "legacy:sheet.xls" << QStringList{"年度预算", "budget 500"} << QStringList();
        QTest::newRow("old PowerPoint") << "legacy:slides.ppt" << report << QStringList();
        QTest::newRow("old slide show") << "legacy:slides.pps" << report << QStringList();
        QTest::newRow("old Word template") << "legacy:report.dot" << report << QStringList();
    }
    void extractorsReadEachFormat()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        // The image row needs the tesseract program for text recognition and is skipped without
        // it.
        if (file.endsWith(".png") && !TextExtractor::haveProgram("tesseract"))
            QSKIP("tesseract is not installed");
        const bool legacy = file.startsWith("legacy:");
        // mid(7) removes the seven characters of "legacy:", so "legacy:slides.pps" becomes
        // "slides.pps".
        const QString path = legacy ? legacyFixture(file.mid(7)) : data(file);
        QVERIFY(!path.isEmpty());
        const QString ext = QFileInfo(path).suffix();
        QVERIFY(TextExtractor::handles(ext));
        const TextExtractor::Result r = TextExtractor::extract(path, ext, 100000);
        // Every format listed here must come back as indexed text, not as unreadable or textless.
        QCOMPARE(r.state, SearchSchema::Indexed);
        const QString text = SearchTokens::normalise(r.text);
        for (const QString& words : expected)
            QVERIFY2(text.contains(words), qPrintable(text));
        for (const QString& words : absent)
            QVERIFY2(!text.contains(words), qPrintable(text));
    }

    // A file LibreOffice cannot read comes back unreadable with the reason, in its own time and not the limit's.
    void damagedOldOfficeFilesAreUnreadable_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        // The generator is seeded, so every run uses the same 20000 bytes.
        QByteArray noise(20000, Qt::Uninitialized);
        QRandomGenerator random(5);
        for (char& c : noise)
            c = char(random.bounded(256));
        QTest::newRow("random bytes as .doc") << "noise.doc" << noise;
        QTest::newRow("random bytes as .ppt") << "noise.ppt" << noise;
        // A compound file's first bytes followed by 3000 noise bytes, so the file looks like an
        // Office file at first but cannot be read.
        QTest::newRow("a compound file's first bytes, then noise")
            << "broken.doc" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + noise.left(3000);
        QFile truncated(QStringLiteral(PELMORA_SOURCE_DIR "/tests/data/office/truncated.xls"));
        QVERIFY(truncated.open(QIODevice::ReadOnly));
        QTest::newRow("workbook cut in half") << "truncated.xls" << truncated.readAll();
        QFile locked(QStringLiteral(PELMORA_SOURCE_DIR "/tests/data/office/protected.xls"));
        QVERIFY(locked.open(QIODevice::ReadOnly));
        QTest::newRow("workbook behind a password") << "protected.xls" << locked.readAll();
    }
    void damagedOldOfficeFilesAreUnreadable()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QVERIFY(TextExtractor::handles(QFileInfo(file).suffix()));
        // The clock checks that a failure comes back before OfficeConverter::kTimeoutSeconds has
        // passed, that is, from the converter's own answer and not from the time limit.
        QElapsedTimer clock;
        clock.start();
        const TextExtractor::Result r =
            TextExtractor::extract(writeFile(file, bytes), QFileInfo(file).suffix(), 100000);
        // On failure the message shows the first 200 characters of the text.
        QVERIFY2(r.state == SearchSchema::Unreadable, qPrintable(r.text.left(200)));
        // The note must carry the reason for the failure.
        QVERIFY(!r.note.isEmpty());
        QVERIFY(clock.elapsed() < OfficeConverter::kTimeoutSeconds * 1000);
    }

    // Reading several files at once gives what reading each alone gives, in their order: the old Office files of a
    // kind share one LibreOffice, the damaged and the locked ones among them.
    void readingTogetherMatchesReadingAlone()
    {
        // Eight sources in a fixed order: five converted fixtures, the plain text report, a noise
        // .doc and the password-protected workbook. Results are compared position by position.
        QList<TextExtractor::Source> sources;
        for (const char* file : {"report.doc", "sheet.xls", "picture.doc", "slides.ppt", "report.dot"}) {
            const QString path = legacyFixture(file);
            QVERIFY(!path.isEmpty());
            sources << TextExtractor::Source{path, QFileInfo(path).suffix()};
        }
        sources << TextExtractor::Source{data("report.txt"), "txt"};
        QByteArray noise(5000, Qt::Uninitialized);
        QRandomGenerator random(9);
        for (char& c : noise)
            c = char(random.bounded(256));
        sources << TextExtractor::Source{writeFile("together-noise.doc", noise), "doc"};
        sources << TextExtractor::Source{QStringLiteral(PELMORA_SOURCE_DIR "/tests/data/office/protected.xls"), "xls"};
        // extractMany must return one result per source, in the order given.
        const QList<TextExtractor::Result> together = TextExtractor::extractMany(sources, 100000);
        QCOMPARE(together.size(), sources.size());
        for (int i = 0; i < sources.size(); ++i) {
            // Each result of the combined run must match a separate extraction of the same file in
            // state and in normalised text.
            const TextExtractor::Result alone = TextExtractor::extract(sources[i].path, sources[i].extension, 100000);
            QCOMPARE(together[i].state, alone.state);
            QCOMPARE(SearchTokens::normalise(together[i].text), SearchTokens::normalise(alone.text));
        }
        // Position 1 is sheet.xls; its data row must survive the combined run.
        QVERIFY(SearchTokens::normalise(together[1].text).contains("budget 500"));
        // The protected workbook is last and must stay unreadable when read together with the
        // others.
        QCOMPARE(together.last().state, SearchSchema::Unreadable);
    }

    // A conversion past its time is ended, with nothing of it left running.
    void conversionPastItsTimeIsEnded()
    {
        const QString doc = legacyFixture("report.doc");
        QVERIFY(!doc.isEmpty());
        QTemporaryDir work;
        // The last argument is a time limit too short for the conversion; the converter must stop
        // it and say it ran out of time.
        const OfficeConverter::Outcome o = OfficeConverter::convert(doc, "docx", work, 100);
        QVERIFY(!o.ok);
        QVERIFY2(o.error.contains("ran out of time"), qPrintable(o.error));
        // The work directory's path appears only in this conversion's command lines, so no process
        // mentioning it may remain.
        QCOMPARE(processesMentioning(work.path()), 0);
    }

    // Without LibreOffice old Office files are no kind the indexer reads, and say why.
    void oldOfficeFilesWithoutLibreOffice()
    {
        // Pointing PELMORA_SOFFICE at a path that does not exist makes LibreOffice look absent for
        // the calls below.
        const QByteArray saved = qgetenv("PELMORA_SOFFICE");
        qputenv("PELMORA_SOFFICE", m_dir.filePath("no-such-office/soffice.bin").toUtf8());
        const bool handlesDoc = TextExtractor::handles("doc"), handlesDocx = TextExtractor::handles("docx");
        const TextExtractor::Result r = TextExtractor::extract(writeFile("plain.doc", "年度预算"), "doc", 100000);
        const QString note = TextExtractor::unhandledNote("xls");
        // The variable is restored before any check, because a failing QVERIFY returns at once and
        // would leave it changed; isNull tells an unset variable from one set to empty.
        if (saved.isNull())
            qunsetenv("PELMORA_SOFFICE");
        else
            qputenv("PELMORA_SOFFICE", saved);
        QVERIFY(!handlesDoc);
        QVERIFY(handlesDocx);
        // Without a converter the .doc is not unreadable but has no text, and its note says why.
        QCOMPARE(r.state, SearchSchema::NoText);
        QVERIFY2(r.note.contains("LibreOffice is not installed"), qPrintable(r.note));
        QVERIFY2(note.contains("LibreOffice is not installed"), qPrintable(note));
        // With the variable restored, .doc is handled again, so handles answers for the current
        // environment each time it is called.
        QVERIFY(TextExtractor::handles("doc"));
    }

    // The list's rights and conditions hold for content searches: li finds only what his lists show.
    void contentSearchFinds_data()
    {
        // A personal-folder list of li's root also shows documents in its subfolder A, which is
        // why report-txt appears in the "root" rows. Names are given sorted, as found returns
        // them.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("names");
        const QStringList reports{"report-docx", "report-odt", "report-pdf", "report-txt"};
        QTest::newRow("two-character Chinese word") << "root"
                                                    << "预算" << (reports + QStringList{"sheet"});
        QTest::newRow("one Chinese character") << "root"
                                               << "段" << reports;
        QTest::newRow("English word in another case") << "root"
                                                      << "BUDGET" << (reports + QStringList{"scattered", "sheet"});
        QTest::newRow("phrase as a phrase") << "root"
                                            << "annual budget" << reports;
        // Words are matched in order: only "scattered" has "budget annual" in that order.
        QTest::newRow("words in another order") << "root"
                                                << "budget annual" << QStringList{"scattered"};
        // The phrase spans the end of the Chinese paragraph and the start of the English one, so
        // the paragraphs are searched as one run of text.
        QTest::newRow("phrase across a line end") << "root"
                                                  << "算报告 the" << reports;
        QTest::newRow("no such word") << "root"
                                      << "forecast" << QStringList{};
        // English is matched by whole words, so a leading part of "budget" finds nothing.
        QTest::newRow("part of a word is no word") << "root"
                                                   << "budg" << QStringList{};
        QTest::newRow("punctuation only") << "root"
                                          << "：" << reports;
        QTest::newRow("subfolder list") << "A"
                                        << "预算" << QStringList{"report-txt"};
        QTest::newRow("wang's document shared with li") << "shared"
                                                        << "预算" << QStringList{"wang-shared"};
        // Listed as wang, his root shows both his documents.
        QTest::newRow("wang finds his own only") << "wang"
                                                 << "annual budget" << QStringList{"wang-private", "wang-shared"};
    }
    void contentSearchFinds()
    {
        QFETCH(QString, list);
        QFETCH(QString, content);
        QFETCH(QStringList, names);
        // The documents are stored again for each data row, because init empties the tables.
        for (const char* kind : {"docx", "odt", "pdf"})
            addDoc(QStringLiteral("report-") + kind, kind, m_liRoot, "li", data(QStringLiteral("report.") + kind));
        addDoc("report-txt", "txt", m_liA, "li", data("report.txt"));
        addDoc("sheet", "xlsx", m_liRoot, "li", data("sheet.xlsx"));
        addText("scattered", m_liRoot, "li", "The budget annual plan.");
        // wang's documents: one of them shared with li; neither is in li's folders.
        addText("wang-private", m_wangRoot, "wang", "年度预算 annual budget");
        const qint64 shared = addText("wang-shared", m_wangRoot, "wang", "年度预算 annual budget");
        // The share row gives li access to wang-shared only; wang-private stays outside every list
        // of li.
        QVERIFY(db().run("INSERT INTO T_FileShare(FileID,UserCode,IsReadOnly) VALUES(?,'li',0)", {shared}));
        const SearchIndexer::Stats stats = index();
        // Every fixture must be readable, or the expected names would be missing for another
        // reason.
        QCOMPARE(stats.unreadable, 0);

        // Any list name other than root, A or wang selects li's shared-with-me list.
        const ListTag tag = list == "root"   ? ListTag::personalFolder(m_liRoot)
                            : list == "A"    ? ListTag::personalFolder(m_liA)
                            : list == "wang" ? ListTag::personalFolder(m_wangRoot)
                                             : ListTag::sharedWithMe();
        // Joined strings give a readable difference when the names do not match.
        QCOMPARE(found(tag, content, list == "wang" ? "wang" : "li").join(", "), names.join(", "));
    }

    void passageShowsTheMatch()
    {
        // 40 repeats of a three-character sentence make 120 characters on each side of the
        // 13-character match. A passage of at most 100 characters can hold the match only if it is
        // cut around the match rather than from the start of the text.
        const qint64 id =
            addText("long", m_liRoot, "li",
                    QString("前言。").repeated(40) + "今年的预算增加了 10%。" + QString("结尾。").repeated(40));
        index();
        // passages returns a map keyed by document ID; a missing ID gives an empty string, which
        // fails the check.
        const QString passage = ContentQuery::passages(db(), {id}, "预算").value(id);
        QVERIFY2(passage.contains("今年的预算增加了"), qPrintable(passage));
        QVERIFY(passage.size() <= 100);
    }

    // A phrase or name search counts and pages its matches in one evaluation: every page, and a page asked for past
    // the end, shows what the count and page statements of any other list would show for the same condition.
    void searchPagesMatchTheSeparateCount_data()
    {
        // Rows of 45 come from match0 to match44; wang's match lies outside li's root. "match1"
        // finds match1 and match10 to match19, 11 in all; "other" finds the five others; the
        // others' text never holds "annual budget" as a phrase.
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("count");
        QTest::newRow("English phrase") << "annual budget"
                                        << "" << 45;
        QTest::newRow("Chinese phrase") << "年度预算"
                                        << "" << 45;
        QTest::newRow("phrase nobody wrote") << "no such phrase"
                                             << "" << 0;
        QTest::newRow("name") << ""
                              << "MATCH" << 45;
        QTest::newRow("name on one page") << ""
                                          << "other" << 5;
        QTest::newRow("name and phrase") << "annual budget"
                                         << "match1" << 11;
        QTest::newRow("name nobody gave") << ""
                                          << "没有" << 0;
    }
    void searchPagesMatchTheSeparateCount()
    {
        QFETCH(QString, content);
        QFETCH(QString, keyword);
        QFETCH(int, count);
        // IDs divisible by 3 go to A (15 documents) and the rest to the root (30); the root list
        // counts both.
        for (int i = 0; i < 45; ++i)
            addText(QStringLiteral("match%1").arg(i), i % 3 ? m_liRoot : m_liA, "li",
                    QStringLiteral("第%1份：年度预算 annual budget").arg(i));
        for (int i = 0; i < 5; ++i)
            addText(QStringLiteral("other%1").arg(i), m_liRoot, "li", "annual report, budget later");
        addText("wang's match", m_wangRoot, "wang", "年度预算 annual budget");
        index();
        ListTag tag = ListTag::personalFolder(m_liRoot);
        ListSearch::Advanced fields;
        fields.content = content;
        fields.keyword = keyword;
        ListSearch::advancedSearch(tag, fields);
        ListCondition shared;
        // Builds the condition the root list would use for li, with the content and keyword set on
        // the tag.
        QVERIFY(ListQuery::CreateStrWhereSQL(db(), ListQuery::Window::MyFolder, tag, "li", &shared));
        QVERIFY(shared.isCostly());
        // separate carries the same SQL text and values but is built from them alone, so it is
        // paged the way any other list's condition is.
        const ListCondition separate(shared.text(), shared.values());
        // For each requested page, both loads must agree on the count, the number of pages, the
        // page actually returned and the row IDs.
        for (qint64 requested : {1, 2, 3, 9}) {
            const ListPage a = ListLoader::loadPage(db(), shared, requested);
            const ListPage b = ListLoader::loadPage(db(), separate, requested);
            QVERIFY2(a.ok() && b.ok(), qPrintable(a.error + b.error));
            QCOMPARE(a.count, count);
            QCOMPARE(a.count, b.count);
            QCOMPARE(a.pages, b.pages);
            QCOMPARE(a.page, b.page);
            QList<qint64> idsA, idsB;
            for (const ListRow& r : a.rows)
                idsA << r.id;
            for (const ListRow& r : b.rows)
                idsB << r.id;
            QCOMPARE(idsA, idsB);
            // Only with rows to compare: the first row's folder path must also match.
            if (a.count > 0)
                QCOMPARE(a.rows.first().folderPath, b.rows.first().folderPath);
        }
    }

    // On PostgreSQL a token found in a tenth of the documents or more is matched by hashing its candidates rather
    // than looking each one up, once the planner has counted the rows: it finds what a rare token's form finds.
    void commonTokenFindsTheSameRows()
    {
        // 41 documents in all: 30 holding the budget words (half of them in wang's root, all
        // created by li), 10 minutes and one rare. The budget token is thus in far more than a
        // tenth of them.
        QList<qint64> budget, minutes;
        for (int i = 0; i < 30; ++i)
            budget << addText(QStringLiteral("budget%1").arg(i), i % 2 ? m_liRoot : m_wangRoot, "li", "年度预算");
        for (int i = 0; i < 10; ++i)
            minutes << addText(QStringLiteral("minutes%1").arg(i), m_liRoot, "li", "会议纪要");
        const qint64 rare = addText("rare", m_liRoot, "li", "第三季度");
        index();
        // Uses the content clause alone, with no folder or rights condition, so all 30 budget
        // documents match wherever they are; -2 marks a clause that could not be built.
        const auto matching = [&](const QString& content) {
            ListCondition c;
            return ContentQuery::contentClause(db(), content, &c) ? selectedIds(c) : QList<qint64>{-2};
        };
        if (db().kind() == DbKind::Postgres) {
            ListCondition before;
            QVERIFY(ContentQuery::contentClause(db(), "预算", &before));
            QVERIFY(db().run("ANALYZE T_SearchToken"));
            ListCondition after;
            QVERIFY(ContentQuery::contentClause(db(), "预算", &after));
            // The clause built after ANALYZE must differ in form from the one built before, and
            // the earlier form must still select the same rows.
            QVERIFY2(before.text() != after.text(), qPrintable(after.text()));
            QCOMPARE(selectedIds(before), budget);
        }
        QCOMPARE(matching("预算"), budget);
        QCOMPARE(matching("纪要"), minutes);
        QCOMPARE(matching("季度"), QList<qint64>{rare});
        // A token no document holds selects nothing.
        QCOMPARE(matching("月度"), QList<qint64>{});
    }

    // The SQLite connections' contains_text answers as "instr(text, needle) > 0" does.
    void containsTextAnswersAsInstr_data()
    {
        // QVariant columns let the rows pass NULLs and a number as well as strings.
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QVariant>("needle");
        QTest::newRow("English word") << QVariant("the annual budget") << QVariant("budget");
        QTest::newRow("letter case differs") << QVariant("the annual budget") << QVariant("Budget");
        QTest::newRow("Chinese at the end") << QVariant("今年的年度预算") << QVariant("年度预算");
        QTest::newRow("Chinese missing") << QVariant("今年的年度预算") << QVariant("季度");
        QTest::newRow("needle longer than text") << QVariant("预算") << QVariant("预算审查");
        QTest::newRow("empty needle") << QVariant("text") << QVariant("");
        QTest::newRow("empty text") << QVariant("") << QVariant("a");
        // A QVariant of string type with no value is bound as SQL NULL.
        QTest::newRow("text is NULL") << QVariant(QMetaType::fromType<QString>()) << QVariant("a");
        QTest::newRow("needle is NULL") << QVariant("a") << QVariant(QMetaType::fromType<QString>());
        QTest::newRow("number as text") << QVariant(12345) << QVariant("234");
    }
    void containsTextAnswersAsInstr()
    {
        // Only SQLite connections have contains_text.
        if (db().kind() != DbKind::Sqlite)
            QSKIP("PostgreSQL rechecks with strpos");
        QFETCH(QVariant, text);
        QFETCH(QVariant, needle);
        QSqlQuery q = db().exec("SELECT contains_text(?, ?), instr(?, ?) > 0", {text, needle, text, needle});
        QVERIFY2(q.next(), qPrintable(db().lastError()));
        // Both sides must be NULL together, and otherwise give the same truth value.
        QCOMPARE(q.value(0).isNull(), q.value(1).isNull());
        QCOMPARE(q.value(0).toInt(), q.value(1).toInt());
    }

    // Old Word and Excel documents stored as the client stores them are found by their words once indexed; they
    // are read as a group, where a damaged file or one whose chunks are gone spoils only its own entry.
    void oldOfficeDocumentsAreFound()
    {
        // Four documents: a readable .doc, a copy whose stored chunks are deleted, a damaged .xls,
        // and a readable .xls in folder A.
        const QString doc = legacyFixture("report.doc"), xls = legacyFixture("sheet.xls");
        QVERIFY(!doc.isEmpty() && !xls.isEmpty());
        addDoc("旧报告", "doc", m_liRoot, "li", doc);
        const qint64 lost = addDoc("丢失", "doc", m_liRoot, "li", doc);
        QVERIFY(db().run("DELETE FROM T_FileData WHERE FileID = ?", {lost}));
        QByteArray noise(3000, '\0');
        // Deterministic bytes: position 0 holds 7 and position 1 holds 158.
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 151 + 7) % 256);
        const qint64 damaged = addDoc("损坏", "xls", m_liRoot, "li", writeFile("damaged.xls", noise));
        addDoc("旧预算表", "xls", m_liA, "li", xls);
        const SearchIndexer::Stats stats = index();
        QCOMPARE(stats.documents, 4);
        // The lost and the damaged document are the two unreadable ones; the readable ones are
        // still indexed in the same pass.
        QCOMPARE(stats.unreadable, 2);
        for (qint64 id : {lost, damaged})
            QCOMPARE(db().scalar("SELECT State FROM T_SearchText WHERE FileID = ?", {id}).toInt(),
                     int(SearchSchema::Unreadable));
        // The root search finds both readable files, one through subfolder A; only the .doc has
        // "annual budget", and the sheet's "Sales" is found in A.
        QCOMPARE(found(ListTag::personalFolder(m_liRoot), "预算"), (QStringList{"旧报告", "旧预算表"}));
        QCOMPARE(found(ListTag::personalFolder(m_liRoot), "Annual Budget"), QStringList{"旧报告"});
        QCOMPARE(found(ListTag::personalFolder(m_liA), "sales"), QStringList{"旧预算表"});
    }

    // The quick search through the name index selects exactly the rows of the plain LIKE scan, on generated
    // names with both letter cases, Chinese, wildcards and spaces; rows added after the indexing included.
    void nameSearchMatchesTheScan()
    {
        // The alphabet holds both letter cases, Chinese, the LIKE wildcards % and _, the escape
        // backslash and a space.
        const QString alphabet = QStringLiteral("aAbBcC预算报告表_% .\\1");
        QRandomGenerator random(17);
        auto randomText = [&](int maxLength) {
            QString s;
            // Lengths run from 1 to maxLength, so no generated text is empty.
            const int n = 1 + random.bounded(maxLength);
            for (int i = 0; i < n; ++i)
                s += alphabet.at(random.bounded(alphabet.size()));
            return s;
        };
        auto addRows = [&](int n) {
            QVERIFY(db().transaction());
            for (int i = 0; i < n; ++i) {
                QVERIFY(
                    db().insertReturningId(
                        "INSERT INTO T_FileInfo(FileName,FileExtName,FileKey,FileHXClass,Creator) VALUES(?,?,?,?,?)",
                        {randomText(12), "doc", random.bounded(3) == 0 ? randomText(6) : QString(), m_liRoot, "li"}) >
                    0);
            }
            QVERIFY(db().commit());
        };
        // 400 rows are indexed before the 40 below are added.
        addRows(400);
        index();
        addRows(40); // above the watermark: not indexed yet
        // Fixed queries cover case, Chinese, each wildcard, the escape character and a space; 60
        // random ones follow.
        QStringList queries{"a", "A", "预", "预算", "%", "_", "\\", " ", "报告表", "aB", "c_", "1%"};
        for (int i = 0; i < 60; ++i)
            queries << randomText(4);
        for (const QString& text : queries) {
            ListCondition viaIndex;
            ContentQuery::nameClause(db(), text, &viaIndex);
            // The condition must go through the name index, which is NameGrams on PostgreSQL and
            // T_SearchNameFts on SQLite.
            QVERIFY(viaIndex.text().contains(db().kind() == DbKind::Postgres ? "NameGrams" : "T_SearchNameFts") ||
                    text.isEmpty());
            // The reference scan escapes the text and matches it anywhere in the file name or
            // keyword.
            const QVariant pattern = ContainsPattern(EscapeLikeText(text));
            const ListCondition scan(
                "(T_FileInfo.FileName LIKE ? ESCAPE '\\' OR T_FileInfo.FileKey LIKE ? ESCAPE '\\')",
                {pattern, pattern});
            // The ID lists must be equal, including the 40 rows added after indexing.
            QCOMPARE(selectedIds(viaIndex), selectedIds(scan));
        }
    }

    // Unreadable files are recorded once and not read again until the row changes; a save re-reads the row; a
    // rename rewrites only the name; a document deleted for good loses its text.
    void indexerKeepsUpWithTheRows()
    {
        // Four documents: readable text, a .docx that is no zip, an unknown .raw kind, and a text
        // whose chunks are deleted.
        const qint64 good = addText("plan", m_liRoot, "li", "季度计划 quarterly plan");
        const qint64 broken = addDoc("broken", "docx", m_liRoot, "li", writeFile("broken.docx", "not a zip at all"));
        const qint64 binary = addDoc("photo", "raw", m_liRoot, "li", writeFile("photo.raw", QByteArray(100, 'x')));
        const qint64 lost = addText("lost", m_liRoot, "li", "missing chunks");
        QVERIFY(db().run("DELETE FROM T_FileData WHERE FileID = ?", {lost}));

        SearchIndexer::Stats first = index();
        // The broken .docx and the lost one are unreadable; the .raw file is recorded as having no
        // text, not as a failure.
        QCOMPARE(first.documents, 4);
        QCOMPARE(first.unreadable, 2);
        QCOMPARE(db().scalar("SELECT State FROM T_SearchText WHERE FileID = ?", {broken}).toInt(),
                 int(SearchSchema::Unreadable));
        QVERIFY(!db().scalar("SELECT Note FROM T_SearchText WHERE FileID = ?", {lost}).toString().isEmpty());
        QCOMPARE(db().scalar("SELECT State FROM T_SearchText WHERE FileID = ?", {binary}).toInt(),
                 int(SearchSchema::NoText));
        // Nothing is pending after the pass, and a second pass reads nothing, so unreadable rows
        // are not retried.
        QCOMPARE(SearchIndexer::pendingCount(db()), 0);
        QCOMPARE(index().documents, 0);

        // A save: new content, later update time.
        QString error;
        // New content for the plan document; the later update time set next is what marks it as
        // saved.
        QVERIFY2(ContentStore(db()).replaceContent(good, "plan", "txt", writeFile("plan2.txt", "年度总结 summary"), {},
                                                   &error),
                 qPrintable(error));
        QVERIFY(db().run("UPDATE T_FileInfo SET UpdateTime = ? WHERE ID = ?",
                         {QDateTime(QDate(2026, 2, 1), QTime(8, 0)), good}));
        // A rename keeps the update time.
        QVERIFY(db().run("UPDATE T_FileInfo SET FileName = 'renamed' WHERE ID = ?", {binary}));
        // Only the saved document is read again; the rename is counted separately, without reading
        // the photo's file.
        const SearchIndexer::Stats second = index();
        QCOMPARE(second.documents, 1);
        QCOMPARE(second.renamed, 1);
        QCOMPARE(found(ListTag::personalFolder(m_liRoot), "总结"), QStringList{"plan"});
        // The plan's old words are gone with its old text.
        QCOMPARE(found(ListTag::personalFolder(m_liRoot), "计划"), QStringList{});
        ListCondition byName;
        // A partial name in upper case finds the renamed row.
        ContentQuery::nameClause(db(), "RENAM", &byName);
        QCOMPARE(selectedIds(byName), QList<qint64>{binary});

        // Deleting the chunks and the row for good; the next pass removes its entry and leaves no
        // token rows behind.
        QVERIFY(db().run("DELETE FROM T_FileData WHERE FileID = ?", {good}));
        QVERIFY(db().run("DELETE FROM T_FileInfo WHERE ID = ?", {good}));
        QCOMPARE(index().removed, 1);
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM T_SearchText WHERE FileID = ?", {good}).toInt(), 0);
        verifyEntriesWhole();
    }

    // An index made when PostgreSQL kept the tokens and name grams in T_SearchText moves them to their tables on
    // the next pass.
    void oldLayoutsMoveOver()
    {
        // Recreates the earlier layout: each tsvector column is added back to T_SearchText, filled
        // from its table, and the table is dropped. Then Body is set back to pglz and extended
        // storage.
        if (db().kind() != DbKind::Postgres)
            QSKIP("the tokens and name grams of SQLite have always had their own tables");
        const qint64 id = addText("预算报告", m_liRoot, "li", "年度预算审查");
        index();
        for (const auto& [column, table] : {std::pair{"NameGrams", "T_SearchName"}, {"Tokens", "T_SearchToken"}}) {
            QVERIFY(db().run(QStringLiteral("ALTER TABLE T_SearchText ADD COLUMN %1 TSVECTOR NOT NULL DEFAULT"
                                            " ''::tsvector")
                                 .arg(column)));
            QVERIFY(db().run(QStringLiteral("UPDATE T_SearchText SET %1 = (SELECT n.%1 FROM %2 n WHERE n.FileID ="
                                            " T_SearchText.FileID)")
                                 .arg(column, table)));
            QVERIFY(db().run(QStringLiteral("DROP TABLE %1").arg(table)));
        }
        QVERIFY(db().run("ALTER TABLE T_SearchText ALTER COLUMN Body SET COMPRESSION pglz, ALTER COLUMN Body SET"
                         " STORAGE EXTENDED"));
        QString error;
        // ensure must move the columns back into their tables and reset Body's storage.
        QVERIFY2(SearchSchema::ensure(db(), &error), qPrintable(error));
        // The texts stay in their rows, compressed with lz4 where the server has it.
        QCOMPARE(db().scalar("SELECT attstorage = 'm' AND (attcompression = 'l' OR NOT EXISTS (SELECT 1 FROM "
                             "pg_catalog.pg_settings WHERE"
                             " name = 'default_toast_compression' AND 'lz4' = ANY(enumvals))) FROM"
                             " pg_catalog.pg_attribute WHERE attrelid = 't_searchtext'::regclass AND attname = 'body'")
                     .toBool(),
                 true);
        // Name and content searches must still find the document after the move.
        ListCondition byName;
        ContentQuery::nameClause(db(), "预算", &byName);
        QCOMPARE(selectedIds(byName), QList<qint64>{id});
        for (const QString& content : {QStringLiteral("审查"), QStringLiteral("预算审查")}) {
            ListCondition byContent;
            QVERIFY(ContentQuery::contentClause(db(), content, &byContent));
            QCOMPARE(selectedIds(byContent), QList<qint64>{id});
        }
        // The old columns must be gone, not just emptied.
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM pg_catalog.pg_attribute WHERE attrelid = 't_searchtext'::regclass"
                             " AND attname IN ('namegrams', 'tokens') AND NOT attisdropped")
                     .toInt(),
                 0);
        verifyEntriesWhole();
    }

    // The client's own commands keep the index current in their transactions, without waiting for the indexer:
    // a rename and new keywords are found at once, a document deleted for good loses its entry with its row.
    void commandsKeepTheIndexCurrent()
    {
        // Three indexed documents, then changes made only through the client's commands, with no
        // indexer pass between them.
        const qint64 report = addText("report", m_liRoot, "li", "quarterly figures");
        const qint64 notes = addText("notes", m_liRoot, "li", "meeting notes");
        const qint64 old = addText("old", m_liRoot, "li", "obsolete draft");
        index();
        CurrentUser li;
        li.usercode = QStringLiteral("li");
        auto byName = [&](const QString& text) {
            ListCondition c;
            ContentQuery::nameClause(db(), text, &c);
            return selectedIds(c);
        };

        // After the rename, the name index finds the new name and no longer the old one.
        QVERIFY(DocumentRename(db(), li).renameDocument(report, QStringLiteral("年度预算")).ok());
        QCOMPARE(byName("预算"), QList<qint64>{report});
        QCOMPARE(byName("report"), QList<qint64>{});

        // Keeps the loaded folder and name and sets a new keyword; name searches cover keywords as
        // well, as the scan in nameSearchMatchesTheScan shows.
        DocumentProperties properties(db(), li);
        DocumentProperties::Fields fields;
        QVERIFY(properties.load(notes, &fields));
        DocumentProperties::Input input;
        input.folderId = fields.folderId;
        input.fileName = fields.fileName;
        input.addTime = QStringLiteral("2026-1-5");
        input.fileKey = QStringLiteral("董事会");
        QVERIFY(properties.save(notes, input).ok());
        QCOMPARE(byName("董事"), QList<qint64>{notes});

        // Deleting for good removes the search entry in the same call.
        QVERIFY(MyFolderCommands(db(), li).deleteForGood(QString::number(old), "old", false).ok());
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM T_SearchText WHERE FileID = ?", {old}).toInt(), 0);
        verifyEntriesWhole();
        // Nothing is left for the indexer but the properties' new update time.
        QCOMPARE(index().removed, 0);
        // The pass must not undo the rename.
        QCOMPARE(byName("预算"), QList<qint64>{report});
    }

    // A document stored while the server runs becomes searchable on its own; pelmoractl finds what li's list
    // finds, and nothing of wang's.
    void serverIndexesAndToolSearches()
    {
        // Needs m_t and a server, which only the parent has.
        if (m_child)
            QSKIP("runs in the parent");
        ServerSettings settings;
        settings.database = m_t.url();
        settings.port = 0;
        settings.indexInterval = 1;
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(settings.toIniText(), &error), qPrintable(error));
        // Sets the Admin user's HxFwQX to li's root folder ID; the tool search below runs as admin
        // and must find the document in A but not wang's.
        QVERIFY(db().run("UPDATE T_User SET HxFwQX = ? WHERE ZH = 'Admin'", {QString::number(m_liRoot)}));
        const qint64 id = addText("minutes", m_liA, "Admin", "会议纪要：下季度预算 approved");
        addText("other", m_wangRoot, "wang", "下季度预算 approved");
        // Waits up to 30 seconds for the server's indexer to write the entry, then for the log
        // line that ends its pass.
        QTRY_VERIFY_WITH_TIMEOUT(db().scalar("SELECT COUNT(*) FROM T_SearchText WHERE FileID = ?", {id}).toInt() == 1,
                                 30000);
        QTRY_VERIFY_WITH_TIMEOUT(server.log().contains("index: pass done"), 10000);

        QProcess ctl;
        // A fixed English environment keeps the tool's output text, such as "1 document",
        // predictable.
        ctl.setProcessEnvironment(TestEnv::english());
        ctl.start(QStringLiteral(PELMORACTL_EXE),
                  {"search", "--db", m_t.url().toString(), "--user", "admin", "季度预算"});
        QVERIFY(ctl.waitForFinished(60000));
        const QString out = QString::fromUtf8(ctl.readAllStandardOutput());
        QCOMPARE(ctl.exitCode(), 0);
        // The first line starts with the ID, a tab and the file name with its extension; the last
        // line gives the count.
        QVERIFY2(out.startsWith(QStringLiteral("%1\tminutes.txt\t").arg(id)), qPrintable(out));
        QVERIFY2(out.endsWith("\n1 document\n"), qPrintable(out));
    }

    // An indexer killed while it works leaves each document indexed whole or not at all; the next pass finishes.
    void killedIndexerLeavesNoHalfDocument()
    {
        if (m_child)
            QSKIP("runs in the parent");
        // 60 documents of 400 segments each are written in one transaction, so the child's pass
        // lasts long enough to be killed partway.
        QVERIFY(db().transaction());
        QList<qint64> ids;
        for (int i = 0; i < 60; ++i) {
            QString text;
            for (int j = 0; j < 400; ++j)
                text += QStringLiteral("第%1段预算 paragraph %2 budget. ").arg(i).arg(j);
            ids << addText(QStringLiteral("doc%1").arg(i), m_liRoot, "li", text);
        }
        QVERIFY(db().commit());

        KilledChild child;
        // The child runs this test program's childIndexes function, with the database URL in the
        // environment entry.
        QVERIFY(child.start("childIndexes", {{QLatin1String(kChildDb), m_t.url().toString()}}));
        // Reads until the child reports its fifth committed document, then kills it; the exit must
        // be a crash, not a normal end.
        const QByteArray out = child.readUntil("indexed 5 ");
        QVERIFY2(out.contains("indexed 5 "), QByteArray(out + child.readAllStandardError()).constData());
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const int indexed = db().scalar("SELECT COUNT(*) FROM T_SearchText").toInt();
        // At least the five reported documents and fewer than all 60 may be stored.
        QVERIFY(indexed >= 5 && indexed < ids.size());
        verifyEntriesWhole();
        // Every stored entry is the whole text of its document.
        QSqlQuery q = db().exec("SELECT FileID, TextChars, Body FROM T_SearchText");
        while (q.next()) {
            // Each stored text must be complete: its recorded length equals the body's length, and
            // it ends with the last segment's words, without the trailing space of the generated
            // text.
            QCOMPARE(q.value(1).toLongLong(), qint64(q.value(2).toString().size()));
            QVERIFY(q.value(2).toString().endsWith("paragraph 399 budget."));
        }
        // Releases the result set before the indexer writes to the same tables.
        q.finish();

        // The next pass reads exactly the documents the killed child did not finish.
        const SearchIndexer::Stats rest = index();
        QCOMPARE(rest.documents, qint64(ids.size() - indexed));
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM T_SearchText").toInt(), ids.size());
        // The last document is found by its own segment's words.
        QCOMPARE(found(ListTag::personalFolder(m_liRoot), "第59段预算").size(), 1);
        verifyEntriesWhole();
    }

    // The indexer that killedIndexerLeavesNoHalfDocument kills: reports each committed document.
    void childIndexes()
    {
        if (!m_child)
            QSKIP("helper of killedIndexerLeavesNoHalfDocument, runs only in its child process");
        SearchIndexer indexer(db());
        int n = 0;
        // Called after each committed document. The trailing space keeps "indexed 5 " from
        // matching "indexed 50", and the flush lets the parent see each line before it kills this
        // process.
        indexer.setAfterDocument([&](qint64) {
            ++n;
            printf("indexed %d \n", n);
            fflush(stdout);
        });
        SearchIndexer::Stats stats;
        QString error;
        QVERIFY2(indexer.runPass(&stats, &error), qPrintable(error));
    }
};

// The test's main function comes from the PELMORA_TEST_MAIN macro.
PELMORA_TEST_MAIN(TestContentSearch)
#include "TestContentSearch.moc"
