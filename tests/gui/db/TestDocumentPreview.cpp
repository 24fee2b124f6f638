/*
 * Drives DocumentPreviewPane, and in one test DocumentDetailPanel, against documents stored under
 * a folder row of a test database, and checks what the pane shows for images, texts, PDFs,
 * LibreOffice documents and files it cannot preview. Each test adds a row through add(), which
 * gives the row a later update stamp than the one before. It then calls shown() to wait for the
 * pane's previewShown signal, and inspects showing(), image(), text() or message(). Pictures are
 * judged by darkShare over fixed regions, because the images and PDFs written here carry a black
 * block in their upper left quarter and are white elsewhere. initTestCase sets up a headless
 * bridge once, and init resets the database, recreates the user and the folder, and empties the
 * preview cache. The bridge test shuts the bridge down, so it is declared after the other tests
 * that need LibreOffice; the last test drives PreviewCache directly in a directory of its own.
 */
#include "DocumentFixture.h"
#include "OfficeFiles.h"
#include "ScriptedPrompt.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "docstore/LibreOfficeBridge.h"
#include "docstore/LibreOfficeHost.h"
#include "gui/lists/DocumentDetailPanel.h"
#include "gui/lists/DocumentPreviewPane.h"
#include "preview/PreviewCache.h"
#include "preview/PreviewTexts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

// Previews of u1's documents in folder "资料": files written here (images, texts, a PDF drawn by Qt, a .docx written
// by LibreOffice) and the damaged ones of tests/data/office. LibreOffice runs headless through the client's bridge.
class TestDocumentPreview : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Holds every file the tests write. QTemporaryDir deletes it when the fixture object goes
    // away.
    QTemporaryDir m_dir;
    // ID of the folder row that add() files documents under. init recreates it after each reset,
    // so it is valid only for the current test.
    qint64 m_folder = 0;
    // Set once in initTestCase. Tests that need LibreOffice skip when this is false, and give
    // m_whyNot as the reason.
    bool m_haveOffice = false;
    QString m_whyNot;
    // Path of the .docx that initTestCase writes through LibreOffice. It stays empty when
    // LibreOffice is missing, and every test that reads it skips in that case.
    QString m_docx;
    // Counts rows over the whole run; init never resets it, so stamps keep rising across tests.
    int m_stamp = 0;

    Db& db() { return m_t.db(); }

    // Writes the bytes as given and returns the path even when the write fails. A failure only
    // warns here; the test then fails at a later check.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qWarning() << "cannot write" << path;
        return path;
    }
    QString writeImage(const QString& name, const char* format, const QSize& size)
    {
        // The upper left quarter is black and the rest is white. For example, 300x200 gets a black
        // 150x100 block at the origin. A null format makes QImage choose the format from the file
        // suffix.
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter(&image).fillRect(QRect(QPoint(0, 0), size / 2), Qt::black);
        const QString path = m_dir.filePath(name);
        if (!image.save(path, format))
            qWarning() << "cannot write" << path;
        return path;
    }
    // One A4 page with a black block in its upper left quarter.
    QString writePdf(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        // Each call writes one page. The black rectangle is half the page's width and height in
        // the writer's own device units, so it covers the upper left quarter whatever resolution
        // the writer uses.
        QPdfWriter pdf(path);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&pdf);
        painter.fillRect(QRect(0, 0, pdf.width() / 2, pdf.height() / 2), Qt::black);
        // Ending the painter finishes the PDF file before its path is handed to add().
        painter.end();
        return path;
    }
    // A Windows bitmap header claiming 20000 x 12000 pixels (240 megapixels), and nothing behind it.
    static QByteArray bitmapBomb()
    {
        // 54 bytes, all zero except the fields set below. No pixel data follows them.
        QByteArray b(54, '\0');
        // Stores v low byte first in b[at] to b[at+3]. For example, 20000 = 0x4E20 is written as
        // 0x20, 0x4E, 0x00, 0x00.
        auto put32 = [&b](int at, quint32 v) {
            for (int i = 0; i < 4; ++i)
                b[at + i] = char((v >> (8 * i)) & 0xFF);
        };
        b[0] = 'B';
        b[1] = 'M';
        put32(2, 54);
        put32(10, 54);
        put32(14, 40);
        put32(18, 20000);
        put32(22, 12000);
        b[26] = 1;
        b[28] = 24;
        return b;
    }
    qint64 add(const QString& path, const QString& name, const QString& ext)
    {
        // Each row belongs to u1 in the folder of the current test, with the given name and
        // extension, and DocumentFixture stores the file at path as its content.
        DocumentFixture::NewRow row;
        row.name = name;
        row.ext = ext;
        row.folderId = m_folder;
        row.creator = QStringLiteral("u1");
        // Each row its own stamp, as saves make them.
        row.updateTime = QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addSecs(++m_stamp);
        return DocumentFixture::insertWithFile(db(), row, path);
    }
    // Returns true only when a previewShown signal arrived within timeoutMs and the latest one
    // carries the requested id. A late signal for a different document counts as a failure. The 90
    // s default leaves room for a LibreOffice conversion.
    static bool shown(DocumentPreviewPane& pane, qint64 id, int timeoutMs = 90000)
    {
        QSignalSpy spy(&pane, &DocumentPreviewPane::previewShown);
        pane.showDocument(id);
        QElapsedTimer clock;
        clock.start();
        // spy.wait(100) runs the event loop in short steps, so queued work and worker results get
        // delivered while the clock is checked.
        while (spy.isEmpty() && clock.elapsed() < timeoutMs)
            spy.wait(100);
        return !spy.isEmpty() && spy.last().at(0).toLongLong() == id;
    }
    // The share of dark pixels in the upper left quarter of an image: a drawn page keeps the black block there.
    static double darkShare(const QImage& image, const QRect& part)
    {
        // Counts pixels whose gray value is below 80. QRect::bottom() and right() are inclusive,
        // so the loops visit exactly width times height pixels.
        int dark = 0;
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 80 ? 1 : 0;
        // For example, a 75x50 part has 3750 pixels, so 3400 dark pixels give a share of about
        // 0.91.
        return double(dark) / (part.width() * part.height());
    }
    static QRect upperLeft(const QImage& image)
    {
        // A quarter-size rect starting a tenth of the way in. For 300x200 it is (30, 20, 75, 50)
        // and covers x 30 to 104 and y 20 to 69, well inside the black 150x100 block.
        return QRect(image.width() / 10, image.height() / 10, image.width() / 4, image.height() / 4);
    }
    static QRect lowerRight(const QImage& image)
    {
        // For 300x200 it is (180, 120, 75, 50) and covers x 180 to 254 and y 120 to 169, which is
        // past the black block's last column 149 and last row 99, so only white is expected.
        return QRect(image.width() * 6 / 10, image.height() * 6 / 10, image.width() / 4, image.height() / 4);
    }
    // Plain file names in the profile's preview cache directory. init removes that directory, so
    // the list holds only this test's entries.
    QStringList cacheFiles() const { return QDir(ProfileDirs::previewCache()).entryList(QDir::Files); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The settings are changed to headless before anything asks whether LibreOffice is
        // installed, so the check and every later start use them.
        LibreOfficeBridge::Settings settings = LibreOfficeBridge::defaultSettings();
        settings.headless = true;
        LibreOfficeBridge::setSettings(settings);
        m_haveOffice = LibreOfficeBridge::isInstalled(settings, &m_whyNot);
        // The database is required before the session is given it. Session::instance() then
        // carries u1 as the signed-in user for every pane created later.
        PELMORA_REQUIRE_DB(m_t);
        QVERIFY(ProfileDirs::ensureWorkingDirs());
        Session& s = Session::instance();
        s.setDb(&m_t.db());
        s.user.usercode = QStringLiteral("u1");
        if (m_haveOffice) {
            // As after sign-in: the client's bridge runs, and previews go through it.
            m_docx = m_dir.filePath(QStringLiteral("letter.docx"));
            QString error;
            // The text is a short prefix plus 400 copies of one character, so the first page holds
            // a block of text near its top. That is what the dark-share checks of the page's top
            // fifth rely on.
            QVERIFY2(
                LibreOfficeHost::createFile(m_docx, QStringLiteral("预览测试 ") + QString(400, QChar(0x6587)), &error),
                qPrintable(error));
            // The bridge has to be running after createFile. Later tests compare its office
            // process id to show that previews reuse that process.
            QVERIFY(LibreOfficeBridge::instance()->isRunning());
        }
    }
    void init()
    {
        // Every test starts from an empty database holding one user and one folder.
        QVERIFY(m_t.reset());
        QVERIFY(db().run(QStringLiteral("INSERT INTO T_User(ZH,XM,Dept_ID) VALUES('u1','用户一',1)")));
        m_folder = db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID) VALUES('资料',0)"), {});
        QDir(ProfileDirs::previewCache()).removeRecursively();
    }
    void cleanupTestCase()
    {
        Session::instance().setDb(nullptr);
        if (m_haveOffice)
            LibreOfficeBridge::instance()->shutdown();
    }

    void imagesArePreviewedWithinTheBound_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QSize>("size");
        QTest::newRow("png") << "png" << QSize(300, 200);
        // 3000 pixels wide exceeds kPixels, so this row is the only one whose expected size is
        // scaled down in the test.
        QTest::newRow("jpg, larger than the bound") << "jpg" << QSize(3000, 2000);
        QTest::newRow("bmp") << "bmp" << QSize(64, 64);
        QTest::newRow("tiff") << "tiff" << QSize(120, 90);
        QTest::newRow("webp") << "webp" << QSize(200, 100);
    }
    void imagesArePreviewedWithinTheBound()
    {
        QFETCH(QString, ext);
        QFETCH(QSize, size);
        const QString path =
            writeImage(QStringLiteral("picture.") + ext, ext == QLatin1String("jpg") ? "JPEG" : nullptr, size);
        const qint64 id = add(path, QStringLiteral("图片"), ext);
        DocumentPreviewPane pane;
        QVERIFY(shown(pane, id));
        QCOMPARE(pane.showing(), DocumentPreviewPane::Showing::Image);
        // The bound is applied to the width only. A wider image is expected to fit a kPixels
        // square with its aspect ratio kept: 3000x2000 becomes kPixels by two thirds of kPixels.
        const QSize expected =
            size.width() > DocumentPreview::kPixels
                ? size.scaled(DocumentPreview::kPixels, DocumentPreview::kPixels, Qt::KeepAspectRatio)
                : size;
        QCOMPARE(pane.image().size(), expected);
        // Scaling must keep the picture's layout: the black quarter stays dark and the far corner
        // stays white.
        QVERIFY(darkShare(pane.image(), upperLeft(pane.image())) > 0.9);
        QVERIFY(darkShare(pane.image(), lowerRight(pane.image())) < 0.1);
    }

    void plainTextShowsItsStartDecoded_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        const QString chinese = QStringLiteral("会议纪要：第一行\n第二行 abc\n");
        QTest::newRow("utf-8") << "txt" << chinese.toUtf8() << chinese;
        // The same text is encoded three ways. Each row expects the pane to decode back to the
        // identical QString.
        QStringEncoder gb("GB18030");
        QTest::newRow("gb18030") << "csv" << QByteArray(gb(chinese)) << chinese;
        // WriteBom puts a byte order mark in front, which is the mark the row name refers to.
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        QTest::newRow("utf-16 with its mark") << "log" << QByteArray(utf16(chinese)) << chinese;
        // 64 KiB of three-byte characters cut inside one: still UTF-8, the cut character left out.
        const QString many(30000, QChar(0x6587));
        QTest::newRow("long utf-8 cut in a character")
            << "md" << many.toUtf8() << many.left(int(DocumentPreview::kTextBytes / 3));
        // An empty file still counts as text and shows an empty string, not a message.
        QTest::newRow("empty") << "txt" << QByteArray() << QString();
    }
    void plainTextShowsItsStartDecoded()
    {
        QFETCH(QString, ext);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const qint64 id = add(write(QStringLiteral("notes.") + ext, bytes), QStringLiteral("纪要"), ext);
        DocumentPreviewPane pane;
        QVERIFY(shown(pane, id));
        QCOMPARE(pane.showing(), DocumentPreviewPane::Showing::Text);
        QCOMPARE(pane.text(), expected);
    }

    void pdfShowsItsFirstPage()
    {
        const qint64 id = add(writePdf(QStringLiteral("report.pdf")), QStringLiteral("报告"), QStringLiteral("pdf"));
        DocumentPreviewPane pane;
        QVERIFY(shown(pane, id));
        QCOMPARE(pane.showing(), DocumentPreviewPane::Showing::Image);
        const QImage page = pane.image();
        // The longer side is scaled to exactly kPixels, and for an upright page that side is the
        // height.
        QCOMPARE(qMax(page.width(), page.height()), DocumentPreview::kPixels);
        QVERIFY(page.height() > page.width()); // A4 upright
        QVERIFY(darkShare(page, upperLeft(page)) > 0.9);
        QVERIFY(darkShare(page, lowerRight(page)) < 0.1);
    }

    void wordDocumentIsDrawnThroughLibreOffice()
    {
        if (!m_haveOffice)
            QSKIP(qPrintable(QStringLiteral("needs LibreOffice: ") + m_whyNot));
        const qint64 id = add(m_docx, QStringLiteral("函件"), QStringLiteral("docx"));
        // Taken before the preview, so the comparison after it shows that no new office process
        // was started.
        const qint64 officePid = LibreOfficeBridge::instance()->officeProcessId();
        // Through the detail panel, as a click on the list row does it.
        DocumentDetailPanel panel;
        DocumentPreviewPane& pane = *panel.previewPane();
        QSignalSpy spy(&pane, &DocumentPreviewPane::previewShown);
        panel.showDocument(id);
        // Only one signal is awaited, up to 90 s; the panel forwards its own showDocument to the
        // pane it owns.
        QVERIFY(spy.wait(90000));
        QCOMPARE(pane.showing(), DocumentPreviewPane::Showing::Image);
        const QImage page = pane.image();
        QCOMPARE(qMax(page.width(), page.height()), DocumentPreview::kPixels);
        QVERIFY(page.height() > page.width());
        // Text at the top of the page, nothing at its foot.
        QVERIFY(darkShare(page, QRect(0, 0, page.width(), page.height() / 5)) > 0.001);
        // The band starts four fifths down the page. For a page 1000 high it covers rows 800 to
        // 998, and it has to be entirely white.
        QCOMPARE(darkShare(page, QRect(0, page.height() * 4 / 5, page.width(), page.height() / 5 - 1)), 0.0);
        // The running LibreOffice made it, and holds no document afterwards.
        QCOMPARE(LibreOfficeBridge::instance()->officeProcessId(), officePid);
        // Letting go of the document empties the preview.
        panel.showDocument(0);
        // Showing id 0 switches the pane to Nothing at once, without waiting for a signal.
        QCOMPARE(pane.showing(), DocumentPreviewPane::Showing::Nothing);
    }

    void documentWithoutPreviewSaysSoInOneLine_data()
    {
        QTest::addColumn<QString>("source"); // a file of tests/data/office, else written here
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // An empty source means the bytes column is written to file.<ext> here; otherwise the
        // bytes are ignored.
        QTest::newRow("unknown kind") << ""
                                      << "xyz" << QByteArray("data") << PreviewTexts::unknownKind();
        QTest::newRow("no extension") << ""
                                      << "" << QByteArray("data") << PreviewTexts::unknownKind();
        QTest::newRow("damaged png") << ""
                                     << "png" << QByteArray("\x89PNG\r\n\x1a\nbroken", 14)
                                     << PreviewTexts::cannotPreview();
        QTest::newRow("damaged pdf") << ""
                                     << "pdf" << QByteArray("%PDF-1.4\nnot really") << PreviewTexts::cannotPreview();
        QTest::newRow("bitmap of absurd size") << ""
                                               << "bmp" << bitmapBomb() << PreviewTexts::tooLarge();
        QTest::newRow("binary named .txt") << ""
                                           << "txt" << QByteArray("MZ\0\0\x90\0", 6) << PreviewTexts::cannotPreview();
        QTest::newRow("truncated docx") << "truncated.docx"
                                        << "docx" << QByteArray() << PreviewTexts::cannotPreview();
        QTest::newRow("protected docx") << "protected.docx"
                                        << "docx" << QByteArray() << PreviewTexts::protectedDocument();
    }
    void documentWithoutPreviewSaysSoInOneLine()
    {
        QFETCH(QString, source);
        QFETCH(QString, ext);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // Only the rows read from tests/data/office need LibreOffice; the written rows run without
        // it.
        if (!source.isEmpty() && !m_haveOffice)
            QSKIP(qPrintable(QStringLiteral("needs LibreOffice: ") + m_whyNot));
        const QString path = source.isEmpty() ? write(QStringLiteral("file.") + ext, bytes) : OfficeFiles::path(source);
        const qint64 id = add(path, QStringLiteral("坏文件"), ext);
        // ScriptedPrompt records every box shown while it exists, so an empty shown list proves no
        // dialog appeared.
        ScriptedPrompt prompt;
        DocumentPreviewPane pane;
        QVERIFY(shown(pane, id));
        QCOMPARE(pane.showing(), DocumentPreviewPane::Showing::Message);
        QCOMPARE(pane.message(), message);
        QVERIFY(!message.contains(QLatin1Char('\n')));
        // Said in the pane, never in a box.
        QVERIFY(prompt.shown.isEmpty());
        // A failed preview is never written to the cache.
        QVERIFY(cacheFiles().isEmpty());
    }

    void secondSelectionCancelsTheFirst_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<int>("waitMs"); // before the second selection
        // Long enough for the content to reach LibreOffice; a PDF is left at once, while its worker runs.
        QTest::newRow("docx in LibreOffice") << "docx" << 50;
        // A waitMs of 0 switches documents in the same event loop turn as the first request.
        QTest::newRow("pdf being read") << "pdf" << 0;
    }
    void secondSelectionCancelsTheFirst()
    {
        QFETCH(QString, ext);
        QFETCH(int, waitMs);
        if (ext == QLatin1String("docx") && !m_haveOffice)
            QSKIP(qPrintable(QStringLiteral("needs LibreOffice: ") + m_whyNot));
        const qint64 text =
            add(write(QStringLiteral("a.txt"), "second"), QStringLiteral("第二"), QStringLiteral("txt"));
        const qint64 first = ext == QLatin1String("docx") ? add(m_docx, QStringLiteral("函件"), QStringLiteral("docx"))
                                                          : add(writePdf(QStringLiteral("first.pdf")),
                                                                QStringLiteral("第一"), QStringLiteral("pdf"));
        DocumentPreviewPane pane;
        QSignalSpy spy(&pane, &DocumentPreviewPane::previewShown);
        pane.showDocument(first);
        // Right after showDocument the first preview is still being made, so the second selection
        // really interrupts work in progress.
        QVERIFY(pane.preview()->isBusy());
        QTest::qWait(waitMs);
        pane.showDocument(text);
        QVERIFY(spy.wait(30000));
        // Exactly one signal, for the text row: the cancelled first request never reports.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toLongLong(), text);
        QCOMPARE(pane.text(), QStringLiteral("second"));
        // Whatever the first one had started ends without a word, and leaves nothing in the cache.
        QTest::qWait(ext == QLatin1String("docx") ? 4000 : 1000);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(pane.document(), text);
        QCOMPARE(pane.showing(), DocumentPreviewPane::Showing::Text);
        // Cache entries are named with the row id followed by '-', so no entry of the cancelled
        // row may exist.
        for (const QString& name : cacheFiles())
            QVERIFY2(!name.startsWith(QString::number(first) + QLatin1Char('-')), qPrintable(name));
        // The next preview of it is made afresh (LibreOffice closed the cancelled document and serves it).
        QVERIFY(shown(pane, first));
        QCOMPARE(pane.showing(), DocumentPreviewPane::Showing::Image);
        // The fresh preview is built from the content, not from the cache, since nothing was
        // stored for it.
        QVERIFY(!pane.fromCache());
    }

    void storedPreviewIsServedFromTheCacheUntilTheVersionChanges()
    {
        const qint64 id = add(writePdf(QStringLiteral("cached.pdf")), QStringLiteral("缓存"), QStringLiteral("pdf"));
        {
            DocumentPreviewPane pane;
            QVERIFY(shown(pane, id));
            QVERIFY(!pane.fromCache());
        }
        // Written once the preview shows.
        QTRY_COMPARE(cacheFiles().size(), 1);
        const QStringList files = cacheFiles();
        const QFileInfo stored(ProfileDirs::previewCache() + QLatin1Char('/') + files.first());
        QCOMPARE(stored.suffix(), QStringLiteral("png"));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        // Neither the file nor the cache directory may grant any group or other permission, so
        // only the owner can use them.
        QVERIFY(!(stored.permissions() & others));
        QVERIFY(!(QFileInfo(ProfileDirs::previewCache()).permissions() & others));

        // The content is gone from the database: only the cache can show it now.
        QVERIFY(db().run(QStringLiteral("DELETE FROM T_FileData WHERE FileID=?"), {id}));
        DocumentPreviewPane pane;
        QVERIFY(shown(pane, id, 2000));
        QVERIFY(pane.fromCache());
        QCOMPARE(pane.showing(), DocumentPreviewPane::Showing::Image);
        QVERIFY(darkShare(pane.image(), upperLeft(pane.image())) > 0.9);

        // A save moves the stamp: the cached page belongs to the old version.
        QVERIFY(db().run(QStringLiteral("UPDATE T_FileInfo SET UpdateTime=? WHERE ID=?"),
                         {QDateTime(QDate(2026, 4, 1), QTime(10, 0)), id}));
        QVERIFY(shown(pane, id));
        QVERIFY(!pane.fromCache());
        QCOMPARE(pane.message(), PreviewTexts::cannotPreview());
    }

    // Last: it ends the bridge.
    void withoutARunningBridgeAHeadlessLibreOfficeConverts()
    {
        if (!m_haveOffice)
            QSKIP(qPrintable(QStringLiteral("needs LibreOffice: ") + m_whyNot));
        // After shutdown the pane has to convert without the client's bridge; the final isRunning
        // check shows it did not restart it.
        LibreOfficeBridge::instance()->shutdown();
        QVERIFY(!LibreOfficeBridge::instance()->isRunning());
        // The same m_docx is added again as a new row, because init reset the database.
        const qint64 id = add(m_docx, QStringLiteral("函件"), QStringLiteral("docx"));
        DocumentPreviewPane pane;
        QVERIFY(shown(pane, id));
        QCOMPARE(pane.showing(), DocumentPreviewPane::Showing::Image);
        const QImage page = pane.image();
        QVERIFY(page.height() > page.width());
        QVERIFY(darkShare(page, QRect(0, 0, page.width(), page.height() / 5)) > 0.001);
        // The client's bridge was left alone.
        QVERIFY(!LibreOfficeBridge::instance()->isRunning());
    }

    void cacheKeepsWithinItsLimitDroppingTheOldest()
    {
        // A private directory, so the profile cache and its cleanup in init are not involved.
        QTemporaryDir dir;
        // Every stored picture is the same 40x40 pattern, so each file on disk has the same size.
        QImage noise(40, 40, QImage::Format_RGB32);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                noise.setPixel(x, y, qRgb((x * 37 + y * 91) % 256, (x * y) % 256, (x + y * 13) % 256));
        const PreviewResult picture = PreviewResult::ofImage(noise);
        const QDateTime when(QDate(2026, 1, 1), QTime(8, 0));
        // A cache built without a limit measures the size of one stored picture.
        QVERIFY(PreviewCache(dir.path()).store({1, when, 100}, picture));
        const qint64 one = PreviewCache(dir.path()).sizeOnDisk();
        // Room for three and a half.
        const PreviewCache cache(dir.path(), one * 7 / 2);
        for (qint64 id = 1; id <= 6; ++id) {
            // Each store may evict entries to stay within the limit.
            QVERIFY(cache.store({id, when, 100}, picture));
            // Distinct times, so that the oldest is known.
            QFile stored(dir.filePath(QStringLiteral("%1-20260101080000-100.png").arg(id)));
            QVERIFY(stored.open(QIODevice::ReadWrite));
            QVERIFY(stored.setFileTime(when.addSecs(id), QFileDevice::FileModificationTime));
        }
        QCOMPARE(cache.sizeOnDisk(), one * 3);
        PreviewResult found;
        for (qint64 id = 1; id <= 6; ++id)
            QCOMPARE(cache.find({id, when, 100}, &found), id >= 4);
        // A new stamp of a row replaces its old preview.
        QVERIFY(cache.store({6, when.addDays(1), 100}, PreviewResult::ofText(QStringLiteral("新"))));
        QVERIFY(!cache.find({6, when, 100}, &found));
        QVERIFY(cache.find({6, when.addDays(1), 100}, &found));
        QCOMPARE(found.kind, PreviewResult::Kind::Text);
        QCOMPARE(found.text, QStringLiteral("新"));
    }
};

PELMORA_TEST_MAIN(TestDocumentPreview)
#include "TestDocumentPreview.moc"
