/*
 * Checks each blank template seeded into the database end to end. A document is created from the
 * template, opened in a headless LibreOffice host in the expected module, given a text edit, saved
 * in place and stored back over its row. It is then restored from the database into a fresh file,
 * which must be a zip container that differs from the first bytes and reopens with the edit. A
 * second test pulls the sheet or slide-layout names out of the bundled template resources with the
 * unzip tool and requires that none of them holds a Latin letter. initTestCase configures the
 * bridge and seeds the templates once for both tests.
 */
#include "TestDb.h"
#include "TestEnv.h"
#include "data/CurrentUser.h"
#include "docstore/BlankTemplates.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentFromTemplate.h"
#include "docstore/DocumentSave.h"
#include "docstore/LibreOfficeBridge.h"
#include "docstore/LibreOfficeHost.h"
#include "docstore/TemplateLibrary.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// A document created from each blank template that init-db seeds opens in LibreOffice, takes an edit and is
// stored back into the database, from which it opens again with the edit.
class TestBlankTemplateDocuments : public QObject
{
    Q_OBJECT

    TestDb m_t;
    // Manager account that acts for every listing, creation and save below.
    CurrentUser m_admin;
    // False when LibreOffice is not installed; the round-trip test then skips and reports
    // m_whyNot.
    bool m_haveOffice = false;
    QString m_whyNot;
    // Id of the folder row inserted in initTestCase, which every created document goes into.
    qint64 m_folder = 0;

    Db& db() { return m_t.db(); }
    // Builds a path under the test root and creates it; mkpath also succeeds when the folder
    // exists, so each data row reuses the same directory.
    static QString dir(const QString& name)
    {
        const QString path = TestEnv::root() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The settings are changed and installed before isInstalled is asked, so the check runs
        // with the headless setup; lingerMs is 600000 ms, ten minutes.
        LibreOfficeBridge::Settings settings = LibreOfficeBridge::defaultSettings();
        settings.headless = true;
        settings.lingerMs = 600000;
        LibreOfficeBridge::setSettings(settings);
        m_haveOffice = LibreOfficeBridge::isInstalled(settings, &m_whyNot);
        m_admin.usercode = QStringLiteral("Admin");
        m_admin.ismanager = true;
        PELMORA_REQUIRE_DB(m_t);
        // Seeding runs in an explicit transaction that is committed at once; a failed seed stops
        // the test case with its error text.
        QVERIFY(db().transaction());
        QString error;
        QVERIFY2(BlankTemplates::seed(db(), QStringLiteral("Admin"), &error), qPrintable(error));
        QVERIFY(db().commit());
        // UpID 0 makes this a top-level folder, the one named by the path that create is given
        // below.
        m_folder = db().insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID) VALUES('文档',0)"), {});
    }

    // Each row gives the extension that picks the template, the module the host must report, and
    // whether the text can be read back; the presentation row skips that read-back.
    void opensEditsAndStoresBack_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("readsText");
        QTest::newRow("text document") << "docx"
                                       << "writer" << true;
        QTest::newRow("spreadsheet") << "xlsx"
                                     << "calc" << true;
        QTest::newRow("presentation") << "pptx"
                                      << "impress" << false;
    }
    void opensEditsAndStoresBack()
    {
        if (!m_haveOffice)
            QSKIP(qPrintable(QStringLiteral("needs LibreOffice: ") + m_whyNot));
        QFETCH(QString, ext);
        QFETCH(QString, module);
        QFETCH(bool, readsText);

        // Picks the blank-tab template with this extension; if several match, the last one wins,
        // and 0 means none was found.
        QList<TemplateLibrary::Item> items;
        QVERIFY(TemplateLibrary(db(), m_admin).list(TemplateLibrary::Tab::Blank, &items));
        qint64 templateId = 0;
        for (const auto& item : items) {
            if (item.fileExtName == ext)
                templateId = item.id;
        }
        QVERIFY(templateId > 0);

        DocumentFromTemplate creator(db(), m_admin);
        OpenedDocument opened;
        const Outcome created =
            creator.create(templateId, QStringLiteral("新建") + ext, {-1, m_folder, QStringLiteral("\\\\文档")},
                           dir(QStringLiteral("download")), &opened);
        QVERIFY2(created.ok(), qPrintable(created.message));
        // Bytes of the file as created, or empty if it cannot be read; they are compared later to
        // prove the stored content changed.
        const QByteArray before = [&] {
            QFile f(opened.path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        const QString text = QStringLiteral("从模板新建 from a template");
        {
            // The host lives only in this block and is released before the document is restored
            // from the database.
            LibreOfficeHost host;
            QVERIFY2(host.open(opened.path, opened.progId), qPrintable(host.lastError()));
            QCOMPARE(host.module(), module);
            QVERIFY(!host.isReadOnly());
            // A freshly opened document must not count as modified, so the true result after
            // setDocumentText shows that the edit took.
            QVERIFY2(!host.isModified(), qPrintable(host.lastError()));
            QVERIFY2(host.setDocumentText(text), qPrintable(host.lastError()));
            QVERIFY(host.isModified());
            QVERIFY2(host.saveInPlace(), qPrintable(host.lastError()));
            QString copy;
            QString error;
            // The saved file is copied before it is stored, and saveOver gets that copy, plus the
            // stamp of the row as it was when opened.
            QVERIFY2(DocumentSave::makeCopy(opened.path, opened.row.fileName, opened.row.fileExtName, &copy, &error),
                     qPrintable(error));
            DocumentRow saved;
            const Outcome stored = DocumentSave(db(), m_admin)
                                       .saveOver(opened.row.id, copy, DocumentSave::Stamp::of(opened.row), {}, &saved);
            QVERIFY2(stored.ok(), qPrintable(stored.message));
            host.release();
        }

        // Rebuilt from the database, the stored document opens with the edit, in its own format.
        const QString again = dir(QStringLiteral("again")) + QLatin1Char('/') + opened.row.displayName();
        QString error;
        QVERIFY2(ContentStore(db()).restoreToFile(opened.row.id, opened.row.fileName, opened.row.fileExtName, again, {},
                                                  &error),
                 qPrintable(error));
        QFile file(again);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        // docx, xlsx and pptx files are zip archives, and every zip archive begins with the bytes
        // "PK".
        QVERIFY(after.startsWith("PK"));
        QVERIFY(after != before);
        LibreOfficeHost host;
        QVERIFY2(host.open(again, opened.progId), qPrintable(host.lastError()));
        QCOMPARE(host.module(), module);
        // Only writer and calc rows read the text back; for the presentation, opening in the right
        // module is the check.
        if (readsText) {
            QString read;
            QVERIFY2(host.documentText(&read), qPrintable(host.lastError()));
            QCOMPARE(read, text);
        }
        host.release();
    }

    // The names a new workbook or presentation shows come from the template: LibreOffice's Chinese names, not the
    // English ones of its export ("Sheet1", "Title Slide").
    void namesAreChinese_data()
    {
        // Each row names the template's extension, the member inside the archive, and a pattern
        // whose first capture is one name.
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("sheet") << "xlsx"
                               << "xl/workbook.xml"
                               << "<sheet name=\"([^\"]*)\"";
        QTest::newRow("slide layouts") << "pptx"
                                       << "ppt/slideLayouts/*.xml"
                                       << "<p:cSld name=\"([^\"]*)\"";
    }
    void namesAreChinese()
    {
        QFETCH(QString, ext);
        QFETCH(QString, part);
        QFETCH(QString, pattern);
        QString resource;
        // If several entries share the extension, the last one is used; with none, resource stays
        // empty and the copy fails.
        for (const BlankTemplates::Entry& e : BlankTemplates::entries()) {
            if (e.ext == ext)
                resource = e.resource;
        }
        const QString file = dir(QStringLiteral("names")) + QStringLiteral("/blank.") + ext;
        // QFile::copy does not overwrite an existing file, so any copy left by an earlier row is
        // removed first.
        QFile::remove(file);
        QVERIFY(QFile::copy(resource, file));
        QProcess unzip;
        // unzip -p writes the member to standard output; the wildcard in the slide-layout row is
        // matched by unzip, so all layouts arrive as one text.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, part});
        if (!unzip.waitForStarted())
            QSKIP("needs unzip");
        QVERIFY(unzip.waitForFinished());
        const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
        QStringList names;
        for (auto it = QRegularExpression(pattern).globalMatch(xml); it.hasNext();)
            names << it.next().captured(1);
        // An empty match list fails the row and shows the first 500 characters of the XML.
        QVERIFY2(!names.isEmpty(), qPrintable(xml.left(500)));
        const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        // Each name must be non-empty and free of A–Z and a–z; a failure lists all names joined by
        // "|".
        for (const QString& name : std::as_const(names))
            QVERIFY2(!name.isEmpty() && !latin.match(name).hasMatch(), qPrintable(names.join(QLatin1Char('|'))));
    }
};

PELMORA_TEST_MAIN(TestBlankTemplateDocuments)
#include "TestBlankTemplateDocuments.moc"
