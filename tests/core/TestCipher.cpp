/*
 * Qt Test cases for the text cipher and the server configuration built around it. They cover the
 * script-style generator the cipher draws from, key folding and validation, and enciphering and
 * deciphering. They also cover splitting deciphered text into exactly nine fields, building a
 * ServerConfig and then a DbUrl from them, and the cache-busting query suffix. Each _data slot
 * adds columns and named rows, and the slot of the same name fetches each row and compares.
 */
#include "TestEnv.h"
#include "app/Cipher.h"
#include "app/HttpGet.h"
#include "app/ScriptRandom.h"
#include "app/ServerConfig.h"
#include "app/ServerConfigFetch.h"
#include "data/DbUrl.h"

#include <QApplication>
#include <QRegularExpression>
#include <QtTest>

namespace {
// All 95 characters from space to tilde, the range every enciphered character must stay within.
QString printableAscii()
{
    QString s;
    for (int c = 32; c <= 126; ++c)
        s.append(QChar(c));
    return s;
}
} // namespace

class TestCipher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The published values of the script runtime's generator.
    void generatorCheckValues_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("start of script") << "rnd rnd rnd" << QStringList{"0.7055475", "0.5334240", "0.5795186"};
        QTest::newRow("reset") << "reset" << QStringList{"0.2240070"};
        QTest::newRow("after reset") << "reset rnd rnd rnd"
                                     << QStringList{"0.2240070", "0.0358458", "0.0863523", "0.1642639"};
        QTest::newRow("randomize 0, draws")
            << "reset seed0 draw draw draw draw draw" << QStringList{"0.2240070", "31", "30", "8", "51", "12"};
        // Randomize runs after reset here, so its draws start from the reset state, not from the
        // start of a script.
        QTest::newRow("randomize 12345") << "reset seed12345 rnd rnd"
                                         << QStringList{"0.2240070", "0.3764220", "0.8146238"};
    }
    void generatorCheckValues()
    {
        QFETCH(QString, sequence);
        QFETCH(QStringList, expected);
        ScriptRandom random;
        QStringList got;
        // Each word is one step: rnd records a draw, reset records what rnd(-1.0f) returns, draw
        // records draw96, and seedN calls randomize(N) and records nothing.
        for (const QString& step : sequence.split(QLatin1Char(' '))) {
            if (step == QLatin1String("rnd"))
                got << QString::number(random.rnd(), 'f', 7);
            else if (step == QLatin1String("reset"))
                got << QString::number(random.rnd(-1.0f), 'f', 7);
            else if (step == QLatin1String("draw"))
                got << QString::number(random.draw96());
            else if (step.startsWith(QLatin1String("seed")))
                random.randomize(step.mid(4).toDouble());
        }
        QCOMPARE(got, expected);
    }

    void resetLeavesTheKnownState()
    {
        ScriptRandom random;
        // A draw before the reset shows that the reset state does not depend on earlier draws.
        random.rnd();
        random.rnd(-1.0f);
        QCOMPARE(random.state(), quint32(0x395886));
        // The argument equals the folded default key in foldKey_data; only the low byte of the
        // state is checked to survive.
        random.randomize(241873285.0);
        QCOMPARE(random.state() & 0xFFu, quint32(0x86)); // Randomize keeps the low byte
    }

    void foldKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint32>("folded");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("one character cancels itself") << "A" << 0;
        QTest::newRow("two characters") << "AB" << 549120;
        QTest::newRow("default key") << DefaultCipherKey() << 241873285;
    }
    void foldKey()
    {
        QFETCH(QString, key);
        QFETCH(qint32, folded);
        QCOMPARE(FoldKey(key), folded);
    }

    void defaultKeyIsThirtyFourPrintableCharacters()
    {
        // The key must have 34 characters and pass IsValidCipherKey; the empty key and one holding
        // a tab are both rejected.
        QCOMPARE(DefaultCipherKey().size(), 34);
        QVERIFY(IsValidCipherKey(DefaultCipherKey()));
        QVERIFY(!IsValidCipherKey(QString()));
        QVERIFY(!IsValidCipherKey(QStringLiteral("key\twith tab")));
    }

    // With the empty key the seed is 0, so the draws are the check values 31, 30, 8, 51, 12.
    void encipheringUsesTheRuntimeDraws()
    {
        // The five equal plain characters encipher to five different ones, since each takes the
        // next draw.
        QCOMPARE(EncryptText(QString(), QStringLiteral("     ")), QStringLiteral("?>(S,"));
        QCOMPARE(DecryptText(QString(), QStringLiteral("?>(S,")), QStringLiteral("     "));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("plain");
        QTest::newRow("every printable character") << DefaultCipherKey() << printableAscii();
        QTest::newRow("empty text") << DefaultCipherKey() << "";
        QTest::newRow("nine fields") << DefaultCipherKey() << "a$$$b$$$sqlite$$$$$$$$$5$$$/var/db.sqlite$$$$$$";
        QTest::newRow("empty key") << "" << printableAscii();
        QString longText;
        // 37 and 95 share no factor, so the characters cycle through all 95 printable ones: space
        // at i = 0, then E at i = 1 (32 + 37 = 69).
        for (int i = 0; i < 5000; ++i)
            longText.append(QChar(32 + (i * 37) % 95));
        QTest::newRow("long text") << "another key, 34 characters long!!!" << longText;
    }
    void roundTrip()
    {
        QFETCH(QString, key);
        QFETCH(QString, plain);
        const QString enciphered = EncryptText(key, plain);
        QCOMPARE(enciphered.size(), plain.size());
        for (const QChar c : enciphered)
            QVERIFY(c.unicode() >= 32 && c.unicode() <= 126);
        // Deciphering with the same key must restore every row exactly, the empty text included.
        QCOMPARE(DecryptText(key, enciphered), plain);
    }

    void controlCharactersAreDroppedWithoutADraw()
    {
        const QString plain = QStringLiteral("srv$$$user$$$pw");
        QString enciphered = EncryptText(DefaultCipherKey(), plain);
        // Tab, CR, LF, DEL and a non-ASCII character land around and inside the enciphered text.
        // Deciphering must skip them without taking a draw, or every later character would get the
        // wrong draw.
        enciphered.insert(3, QStringLiteral("\r\n"));
        enciphered.insert(0, QLatin1Char('\t'));
        enciphered.append(QStringLiteral("\n\x7f"));
        enciphered.insert(8, QStringLiteral("中"));
        QCOMPARE(DecryptText(DefaultCipherKey(), enciphered), plain);
        // Enciphering drops control characters too: a newline in the plain text changes nothing.
        QCOMPARE(EncryptText(DefaultCipherKey(), QStringLiteral("a\nb")), EncryptText(DefaultCipherKey(), "ab"));
    }

    void anotherKeyGivesAnotherTextOfTheSameLength()
    {
        const QString plain = printableAscii();
        const QString enciphered = EncryptText(DefaultCipherKey(), plain);
        // A wrong key is not detected: it yields other text of the same length.
        const QString wrong = DecryptText(QStringLiteral("Pm4vQ8sK2xR7tW9zB3nH6jL1cF5gD0yMkF"), enciphered);
        QCOMPARE(wrong.size(), plain.size());
        QVERIFY(wrong != plain);
        // Swapping two characters of the key changes the output, so the key's character order
        // matters.
        QVERIFY(EncryptText(QStringLiteral("ab"), plain) != EncryptText(QStringLiteral("ba"), plain));
    }

    void nineFieldsExactly_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<int>("fields"); // 0: invalid
        QTest::newRow("nine") << "1$$$2$$$3$$$4$$$5$$$6$$$7$$$8$$$9" << 9;
        // Twenty-four dollar signs are eight separators, so nine empty fields.
        QTest::newRow("nine with empty fields") << "$$$$$$$$$$$$$$$$$$$$$$$$" << 9;
        QTest::newRow("eight") << "1$$$2$$$3$$$4$$$5$$$6$$$7$$$8" << 0;
        QTest::newRow("ten") << "1$$$2$$$3$$$4$$$5$$$6$$$7$$$8$$$9$$$10" << 0;
        // A trailing separator makes a tenth, empty field, which fails like any count other than
        // nine.
        QTest::newRow("ten, last empty") << "1$$$2$$$3$$$4$$$5$$$6$$$7$$$8$$$9$$$" << 0;
        QTest::newRow("empty page") << "" << 0;
        // An HTTP error page holds no separator, so it is one field and fails.
        QTest::newRow("error page") << "<html><body>404 Not Found</body></html>" << 0;
    }
    void nineFieldsExactly()
    {
        QFETCH(QString, plain);
        QFETCH(int, fields);
        QStringList parts;
        QCOMPARE(SplitServerFields(plain, &parts), fields == 9);
        if (fields == 9)
            QCOMPARE(parts.size(), 9);
    }

    void configFromFields_data()
    {
        QTest::addColumn<QString>("splitField");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("splitTime");
        QTest::newRow("number") << "5" << true << 5;
        QTest::newRow("blanks around") << " 12 " << true << 12;
        QTest::newRow("not a number") << "five" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("beyond 16 bits") << "40000" << false << 0;
        QTest::newRow("fraction") << "2.5" << false << 0;
    }
    void configFromFields()
    {
        QFETCH(QString, splitField);
        QFETCH(bool, ok);
        QFETCH(int, splitTime);
        // Only the sixth field, the split time, varies. Fields three to five and seven give the
        // data server, user, password and database, and the web server comes from the second
        // argument.
        const QStringList fields{"x", "y", "db.local:5433", "pel", "secret", splitField, "pelmora", "", ""};
        ServerConfig config;
        // This marker shows that a failed conversion leaves the config unchanged.
        config.DataServer = QStringLiteral("untouched");
        QString error;
        QCOMPARE(ServerConfig::fromFields(fields, QStringLiteral("http://web"), &config, &error), ok);
        if (!ok) {
            QVERIFY(!error.isEmpty());
            QCOMPARE(config.DataServer, QStringLiteral("untouched"));
            return;
        }
        QCOMPARE(config.WebServer, QStringLiteral("http://web"));
        QCOMPARE(config.DataServer, QStringLiteral("db.local:5433"));
        QCOMPARE(config.DataUser, QStringLiteral("pel"));
        QCOMPARE(config.DataPwd, QStringLiteral("secret"));
        QCOMPARE(int(config.SplitTime), splitTime);
        QCOMPARE(config.DataBase, QStringLiteral("pelmora"));
    }

    void configToDbUrl_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("url"); // empty: invalid
        // The server field sqlite, in any case, makes a SQLite URL whose path is the database
        // field; no user is required.
        QTest::newRow("sqlite") << "sqlite"
                                << ""
                                << "/srv/pelmora.sqlite"
                                << "sqlite:/srv/pelmora.sqlite";
        QTest::newRow("sqlite any case") << "SQLite"
                                         << ""
                                         << "/srv/p.db"
                                         << "sqlite:/srv/p.db";
        QTest::newRow("sqlite without file") << "sqlite"
                                             << ""
                                             << ""
                                             << "";
        QTest::newRow("host and port") << "db.local:5433"
                                       << "pel"
                                       << "pelmora"
                                       << "postgresql://pel@db.local:5433/pelmora";
        // Without a port, the PostgreSQL default 5432 is added.
        QTest::newRow("host alone") << "10.0.0.7"
                                    << "pel"
                                    << "pelmora"
                                    << "postgresql://pel@10.0.0.7:5432/pelmora";
        // Brackets around an IPv6 host are accepted and are absent from the display text.
        QTest::newRow("ipv6") << "[::1]:6000"
                              << "pel"
                              << "pelmora"
                              << "postgresql://pel@::1:6000/pelmora";
        QTest::newRow("bad port") << "db.local:abc"
                                  << "pel"
                                  << "pelmora"
                                  << "";
        QTest::newRow("port out of range") << "db.local:70000"
                                           << "pel"
                                           << "pelmora"
                                           << "";
        QTest::newRow("no server") << ""
                                   << "pel"
                                   << "pelmora"
                                   << "";
        QTest::newRow("no user") << "db.local"
                                 << ""
                                 << "pelmora"
                                 << "";
        QTest::newRow("no database") << "db.local"
                                     << "pel"
                                     << ""
                                     << "";
        // A host that no URL can carry would make a URL that cannot be read back.
        QTest::newRow("host with a backquote") << "db`x.local"
                                               << "pel"
                                               << "pelmora"
                                               << "";
        QTest::newRow("host with a percent sign") << "db%41:5432"
                                                  << "pel"
                                                  << "pelmora"
                                                  << "";
        // Host names are lowercased.
        QTest::newRow("host names in any case") << "DB.Local"
                                                << "pel"
                                                << "pelmora"
                                                << "postgresql://pel@db.local:5432/pelmora";
    }
    void configToDbUrl()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, database);
        QFETCH(QString, url);
        ServerConfig config;
        config.DataServer = server;
        config.DataUser = user;
        // Every row sets a password, yet no expected text shows one: displayText leaves it out.
        config.DataPwd = QStringLiteral("pw");
        config.DataBase = database;
        DbUrl out;
        QString error;
        QCOMPARE(config.toDbUrl(&out, &error), !url.isEmpty());
        if (url.isEmpty())
            QVERIFY(!error.isEmpty());
        else
            QCOMPARE(out.displayText(), url);
        // Every valid URL must parse back from its full text to the same text.
        if (!url.isEmpty()) {
            DbUrl back;
            QVERIFY2(DbUrl::parse(out.toString(), &back, &error), qPrintable(error));
            QCOMPARE(back.toString(), out.toString());
        }
    }

    void serverFieldsComeBackAsTheSameDatabase()
    {
        // A password holding @, : and / checks that characters special in a URL survive the fields
        // and the cipher.
        const DbUrl pg = DbUrl::postgres(QStringLiteral("db.local"), 5433, QStringLiteral("pel"),
                                         QStringLiteral("p@ss:w/rd"), QStringLiteral("pelmora"));
        // The split time 7 given here must come back unchanged after the round trip.
        const QStringList fields = ServerConfig::fromDbUrl(pg, 7).fields();
        QCOMPARE(fields.size(), 9);
        QStringList split;
        QVERIFY(SplitServerFields(
            DecryptText(DefaultCipherKey(), EncryptText(DefaultCipherKey(), fields.join(QStringLiteral("$$$")))),
            &split));
        ServerConfig config;
        QString error;
        QVERIFY2(ServerConfig::fromFields(split, QString(), &config, &error), qPrintable(error));
        QCOMPARE(int(config.SplitTime), 7);
        DbUrl back;
        QVERIFY2(config.toDbUrl(&back, &error), qPrintable(error));
        QCOMPARE(back.toString(), pg.toString());
    }

    void cacheSuffixDiffersBetweenRequests()
    {
        // The suffix is t= followed by a number with an optional fraction, which must stay below
        // 100000.
        const QRegularExpression form(QStringLiteral("^http://h/setup/server\\.asp\\?t=(\\d+(\\.\\d+)?)$"));
        QString previous;
        for (int i = 0; i < 200; ++i) {
            const QString url = CacheBustedUrl(QStringLiteral("http://h/setup/server.asp"));
            const QRegularExpressionMatch m = form.match(url);
            QVERIFY2(m.hasMatch(), qPrintable(url));
            QVERIFY(m.captured(1).toDouble() < 100000.0);
            // No call may repeat the URL of the call just before it.
            QVERIFY(url != previous);
            previous = url;
        }
    }
};

PELMORA_TEST_MAIN(TestCipher)
#include "TestCipher.moc"
