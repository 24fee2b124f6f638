/*
 * Tests the INI helpers GetFromINI and WriteToINI, the IniFile class, and how NetSettings::load
 * chooses its cipher key and CA file. Most slots write their own file under a fresh numbered
 * directory from freshPath(), so they do not see each other's files. init() clears
 * PELMORA_CIPHER_KEY before every slot, so an environment value cannot change the key a test
 * expects. Reading rows pin the parse rules, and writing rows pin which lines are kept and which
 * names or values are refused.
 */
#include "TestEnv.h"
#include "app/Cipher.h"
#include "app/IniFile.h"
#include "app/NetSettings.h"
#include "app/ProfileDirs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace {
// Returns an empty string when the file cannot be opened, so a missing file compares like an empty
// one.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Creates missing parent directories first; a failed QVERIFY here returns only from this helper,
// and the calling test is still marked failed.
void writeAll(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}
} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private:
    QString m_dir;
    int m_n = 0;
    // Pre-increment gives ini1, ini2 and so on, so each call names a directory no earlier call in
    // the run has used.
    QString freshPath() { return m_dir + QStringLiteral("/ini%1/sys.ini").arg(++m_n); }

private Q_SLOTS:
    void initTestCase() { m_dir = TestEnv::root(); }

    void init() { qunsetenv("PELMORA_CIPHER_KEY"); }

    void missingFileOrKeyReadsEmpty()
    {
        const QString path = freshPath();
        // No file at all reads as empty, and so do a missing section and a missing key in an
        // existing file.
        QCOMPARE(GetFromINI(QStringLiteral("web"), QStringLiteral("webserver"), path), QString());
        writeAll(path, QStringLiteral("[login]\nuser=abc\n"));
        QCOMPARE(GetFromINI(QStringLiteral("web"), QStringLiteral("webserver"), path), QString());
        QCOMPARE(GetFromINI(QStringLiteral("login"), QStringLiteral("pwd"), path), QString());
        QCOMPARE(GetFromINI(QStringLiteral("login"), QStringLiteral("user"), path), QStringLiteral("abc"));
    }

    void readingRules_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "[web]\nwebserver=http://a\n"
                               << "http://a";
        QTest::newRow("names ignore case") << "[WEB]\nWebServer=http://a\n"
                                           << "http://a";
        QTest::newRow("blanks trimmed") << "  [ web ]  \n  webserver  =   http://a   \n"
                                        << "http://a";
        // Only the surrounding quotes are removed; blanks inside them survive, unlike the trimming
        // of unquoted values.
        QTest::newRow("quotes stripped") << "[web]\nwebserver=\" http://a \"\n"
                                         << " http://a ";
        QTest::newRow("first key wins") << "[web]\nwebserver=one\nwebserver=two\n"
                                        << "one";
        // Only the first [web] section is searched: webserver in the later one is not found, so
        // the result is empty.
        QTest::newRow("first section wins") << "[web]\nx=1\n[login]\nuser=u\n[web]\nwebserver=late\n"
                                            << "";
        QTest::newRow("other section") << "[login]\nwebserver=no\n[web]\nwebserver=yes\n"
                                       << "yes";
        // A line starting with ; is a comment, so the old value is not read.
        QTest::newRow("comment") << "[web]\n;webserver=old\nwebserver=new\n"
                                 << "new";
        QTest::newRow("crlf") << "[web]\r\nwebserver=http://a\r\n"
                              << "http://a";
        QTest::newRow("empty value") << "[web]\nwebserver=\n"
                                     << "";
        QTest::newRow("equals in value") << "[web]\nwebserver=http://a/?x=1\n"
                                         << "http://a/?x=1";
        // A leading byte-order mark does not become part of the first section name.
        QTest::newRow("utf-8 bom") << "\xEF\xBB\xBF[web]\nwebserver=http://a\n"
                                   << "http://a";
    }
    void readingRules()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        const QString path = freshPath();
        writeAll(path, file);
        QCOMPARE(GetFromINI(QStringLiteral("web"), QStringLiteral("webserver"), path), expected);
    }

    void readsAtMost254Characters()
    {
        const QString path = freshPath();
        // GetFromINI cuts values to 254 characters, so 300 x's read back as 254, while
        // IniFile::value returns all 300.
        const QString longValue = QString(300, QLatin1Char('x'));
        QVERIFY(WriteToINI(QStringLiteral("web"), QStringLiteral("webserver"), longValue, path));
        QCOMPARE(GetFromINI(QStringLiteral("web"), QStringLiteral("webserver"), path), QString(254, QLatin1Char('x')));
        IniFile ini;
        QVERIFY(ini.load(path));
        QCOMPARE(ini.value(QStringLiteral("web"), QStringLiteral("webserver")), longValue);
    }

    void writeCreatesFileAndDirectory()
    {
        const QString path = freshPath();
        // The numbered directory must not exist yet, so the write itself has to create it.
        QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath()));
        QString error;
        QVERIFY2(
            WriteToINI(QStringLiteral("web"), QStringLiteral("webserver"), QStringLiteral("http://h:1"), path, &error),
            qPrintable(error));
        // A new file holds only the section header and the key line, each ended by LF.
        QCOMPARE(readAll(path), QStringLiteral("[web]\nwebserver=http://h:1\n"));
    }

    void writeKeepsEveryOtherLine_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The matching key is rewritten in place with the key spelled as passed and no blanks
        // around =; the header keeps its case and comments and blank lines stay.
        QTest::newRow("replace in place") << "; note\n[WEB]\nkey=k\nWebServer = old\nx=1\n\n[login]\nuser=u\n"
                                          << "; note\n[WEB]\nkey=k\nwebserver=new\nx=1\n\n[login]\nuser=u\n";
        // A new key goes after the section's last key line, before the blank line that separates
        // it from the next section.
        QTest::newRow("add to its section") << "[web]\nkey=k\n\n[login]\nuser=u\n"
                                            << "[web]\nkey=k\nwebserver=new\n\n[login]\nuser=u\n";
        // A missing section is appended at the end of the file after a blank line.
        QTest::newRow("add the section") << "[login]\nuser=u\n"
                                         << "[login]\nuser=u\n\n[web]\nwebserver=new\n";
    }
    void writeKeepsEveryOtherLine()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        const QString path = freshPath();
        writeAll(path, before);
        QVERIFY(WriteToINI(QStringLiteral("web"), QStringLiteral("webserver"), QStringLiteral("new"), path));
        QCOMPARE(readAll(path), after);
    }

    // Names are looked up the way they are written: trimmed. Keys that would read back as a comment or a section
    // are refused instead of being written and lost.
    void namesWrittenAreNamesRead_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "web"
                               << "webserver" << true;
        QTest::newRow("blanks around names") << " web "
                                             << " webserver " << true;
        // A bracket inside a section name is accepted because it still reads back.
        QTest::newRow("bracket inside a section name") << "w[eb"
                                                       << "k" << true;
        QTest::newRow("key like a comment") << "web"
                                            << ";webserver" << false;
        // Leading blanks are trimmed, so this key would begin with [ and read as a section header.
        QTest::newRow("key like a section") << "web"
                                            << " [other" << false;
        QTest::newRow("equals in a key") << "web"
                                         << "a=b" << false;
        // A line break would split the section header across two lines.
        QTest::newRow("line break in a section") << "we\nb"
                                                 << "k" << false;
    }
    void namesWrittenAreNamesRead()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(bool, accepted);
        const QString path = freshPath();
        writeAll(path, "[web]\nother=1\n");
        QString error;
        QCOMPARE(WriteToINI(section, key, QStringLiteral("v"), path, &error), accepted);
        if (accepted) {
            QCOMPARE(GetFromINI(section, key, path), QStringLiteral("v"));
            // Trimmed names find the same entry, showing the blanks were dropped on writing.
            QCOMPARE(GetFromINI(section.trimmed(), key.trimmed(), path), QStringLiteral("v"));
        } else {
            QVERIFY(!error.isEmpty());
            // A refused write reports an error and leaves the file exactly as it was.
            QCOMPARE(readAll(path), QStringLiteral("[web]\nother=1\n"));
        }
        // Whether accepted or not, the key already in the file still reads back.
        QCOMPARE(GetFromINI(QStringLiteral("web"), QStringLiteral("other"), path), QStringLiteral("1"));
    }

    void failedWriteReportsAndKeepsTheFile()
    {
        // A directory where the file should be: the write must fail even for root.
        const QString asDir = freshPath();
        QVERIFY(QDir().mkpath(asDir));
        QString error;
        QVERIFY(!WriteToINI(QStringLiteral("web"), QStringLiteral("webserver"), QStringLiteral("x"), asDir, &error));
        QVERIFY(!error.isEmpty());

        // A line break would add a key of its own: refused, the file stays as it was.
        const QString path = freshPath();
        writeAll(path, QStringLiteral("[web]\nwebserver=old\n"));
        QVERIFY(!WriteToINI(QStringLiteral("web"), QStringLiteral("webserver"), QStringLiteral("x\n[login]\nuser=evil"),
                            path, &error));
        QCOMPARE(readAll(path), QStringLiteral("[web]\nwebserver=old\n"));
    }

    void cipherKeySettingPrecedence()
    {
        // Uses the real profile INI path instead of freshPath, removing the file before and after
        // so nothing is left behind.
        const QString ini = ProfileDirs::iniPath();
        QFile::remove(ini);
        // With no file and no environment variable the default key is used; the INI key then
        // overrides it, and the environment variable overrides both.
        QCOMPARE(NetSettings::load().cipherKey, DefaultCipherKey());
        QVERIFY(WriteToINI(QStringLiteral("web"), QStringLiteral("key"), QStringLiteral("from-ini"), ini));
        QCOMPARE(NetSettings::load().cipherKey, QStringLiteral("from-ini"));
        qputenv("PELMORA_CIPHER_KEY", "from-env");
        QCOMPARE(NetSettings::load().cipherKey, QStringLiteral("from-env"));
        qunsetenv("PELMORA_CIPHER_KEY");

        QVERIFY(WriteToINI(QStringLiteral("web"), QStringLiteral("cafile"), QStringLiteral("certs/ca.pem"), ini));
        // A relative cafile is resolved against the directory of the INI file.
        QCOMPARE(NetSettings::load().caFile, QFileInfo(ini).absolutePath() + QStringLiteral("/certs/ca.pem"));
        QFile::remove(ini);
    }
};

PELMORA_TEST_MAIN(TestIniFile)
#include "TestIniFile.moc"
