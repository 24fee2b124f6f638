#include "FileNameCleaning.h"
#include "TestEnv.h"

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
        QTest::newRow("quotes") << "'a' \"b\""
                                << "‘a‘ “b“";
        QTest::newRow("vertical bar") << "a|b"
                                      << "a｜b";
        QTest::newRow("square brackets") << "[draft]"
                                         << "{draft}";
        QTest::newRow("star stays") << "a*b"
                                    << "a*b";
        QTest::newRow("every occurrence") << "..::"
                                          << "。。：：";
        QTest::newRow("CR LF removed") << "first\r\nsecond"
                                       << "firstsecond";
        QTest::newRow("lone line feed kept") << "first\nsecond"
                                             << "first\nsecond";
        QTest::newRow("lone carriage return kept") << "first\rsecond"
                                                   << "first\rsecond";
        QTest::newRow("no trimming") << "  a  "
                                     << "  a  ";
        QTest::newRow("unchanged") << "年度报告 2010"
                                   << "年度报告 2010";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("path escape") << "../etc/passwd"
                                     << "。。、etc、passwd";
    }
    void changeFileName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, cleaned);
        QCOMPARE(ChangeFileName(typed), cleaned);
    }
};

PELMORA_TEST_MAIN(TestFileNameCleaning)
#include "TestFileNameCleaning.moc"
