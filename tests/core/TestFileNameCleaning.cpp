/*
 * Table-driven Qt tests for two name-cleaning functions. ChangeFileName swaps typed punctuation
 * for full-width or other substitute characters and drops CR LF pairs. SafeFileName turns a name
 * read from the database into one file name by replacing control characters and separators with
 * underscores. Each _data slot fills rows that QTest passes one at a time to the slot of the same
 * name. The SafeFileName test also requires WorkingPath::join to accept each result under the temp
 * directory.
 */
#include "TestEnv.h"
#include "data/FileRoutines.h"
#include "docstore/FileNameCleaning.h"
#include "docstore/WorkingPath.h"

#include <QApplication>
#include <QtTest>

class TestFileNameCleaning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changeFileName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cleaned");
        // Each replacement is one character for one, so lengths stay equal; the star row below
        // shows that not every special character is touched.
        QTest::newRow("colon and question mark") << "a:b?c"
                                                 << "a：b？c";
        QTest::newRow("dot") << "a.b"
                             << "a。b";
        QTest::newRow("both slashes") << "a\\b/c"
                                      << "a、b、c";
        QTest::newRow("comma") << "1,2"
                               << "1，2";
        QTest::newRow("angle brackets") << "<x>"
                                        << "《x》";
        // Both single quotes map to the same left single quotation mark and both double quotes to
        // the same left double mark, so opening and closing quotes are not told apart.
        QTest::newRow("quotes") << "'a' \"b\""
                                << "‘a‘ “b“";
        QTest::newRow("vertical bar") << "a|b"
                                      << "a｜b";
        // Square brackets become plain curly braces, not full-width brackets.
        QTest::newRow("square brackets") << "[draft]"
                                         << "{draft}";
        QTest::newRow("star stays") << "a*b"
                                    << "a*b";
        QTest::newRow("every occurrence") << "..::"
                                          << "。。：：";
        // Only the two-character CR LF sequence is dropped; the next two rows show a lone LF or a
        // lone CR passes through.
        QTest::newRow("CR LF removed") << "first\r\nsecond"
                                       << "firstsecond";
        QTest::newRow("lone line feed kept") << "first\nsecond"
                                             << "first\nsecond";
        QTest::newRow("lone carriage return kept") << "first\rsecond"
                                                   << "first\rsecond";
        // No trimming is done, so leading and trailing blanks are kept as typed.
        QTest::newRow("no trimming") << "  a  "
                                     << "  a  ";
        QTest::newRow("unchanged") << "年度报告 2010"
                                   << "年度报告 2010";
        QTest::newRow("empty") << ""
                               << "";
        // Each dot and the slash are replaced, so the result holds neither a separator nor a ..
        // component.
        QTest::newRow("path escape") << "../etc/passwd"
                                     << "。。、etc、passwd";
    }
    void changeFileName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, cleaned);
        QCOMPARE(ChangeFileName(typed), cleaned);
    }

    // A name read from the database becomes one usable file name in the download directory: every control
    // character, DEL included, and every path separator is replaced rather than refused.
    void safeFileName_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("safe");
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b.doc") << "a_b.doc";
        QTest::newRow("tab") << "a\tb.doc"
                             << "a_b.doc";
        QTest::newRow("line feed") << "a\nb.doc"
                                   << "a_b.doc";
        QTest::newRow("unit separator") << "a\x1f"
                                           "b.doc"
                                        << "a_b.doc";
        QTest::newRow("DEL") << "a\x7f"
                                "b.doc"
                             << "a_b.doc";
        QTest::newRow("DEL alone") << "\x7f"
                                   << "_";
        QTest::newRow("slashes") << "a/b\\c.doc"
                                 << "a_b_c.doc";
        // A name made only of dots gets a leading underscore so it cannot name the parent
        // directory; an empty name becomes a single underscore.
        QTest::newRow("dot dot") << ".."
                                 << "_..";
        QTest::newRow("empty") << ""
                               << "_";
        QTest::newRow("unchanged") << "年度报告 2010.doc"
                                   << "年度报告 2010.doc";
    }
    void safeFileName()
    {
        QFETCH(QString, stored);
        QFETCH(QString, safe);
        QCOMPARE(SafeFileName(stored), safe);
        QString path;
        QString error;
        // The cleaned name must also join onto the temp directory without error; if join refuses
        // it, its error text is printed.
        QVERIFY2(WorkingPath::join(QDir::tempPath(), SafeFileName(stored), &path, &error), qPrintable(error));
    }
};

PELMORA_TEST_MAIN(TestFileNameCleaning)
#include "TestFileNameCleaning.moc"
