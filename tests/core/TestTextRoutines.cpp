#include "TestEnv.h"
#include "app/PasswordRule.h"
#include "data/Db.h"
#include "data/DbUrl.h"
#include "data/TextRoutines.h"

#include <QApplication>
#include <QtTest>

class TestTextRoutines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sizeText_data()
    {
        QTest::addColumn<QVariant>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << QVariant(0) << "0B";
        QTest::newRow("below a kilobyte") << QVariant(1023) << "1023B";
        QTest::newRow("one kilobyte") << QVariant(1024) << "1KB";
        QTest::newRow("half") << QVariant(1536) << "1.5KB";
        QTest::newRow("one megabyte") << QVariant(1048576) << "1MB";
        QTest::newRow("two decimals") << QVariant(qint64(12.35 * 1048576)) << "12.35MB";
        QTest::newRow("one gigabyte") << QVariant(qint64(1073741824)) << "1GB";
        QTest::newRow("large") << QVariant(qint64(5) * 1073741824 + 536870912) << "5.5GB";
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << "0B";
        QTest::newRow("null") << QVariant() << "0B";
    }
    void sizeText()
    {
        QFETCH(QVariant, bytes);
        QFETCH(QString, expected);
        QCOMPARE(SizeText(bytes), expected);
    }

    // Sizes read the same whatever the desktop's language: no group separator, always a point.
    void sizeTextIgnoresTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QVariant>("bytes");
        QTest::addColumn<QString>("expected");
        for (const char* locale : {"C", "en_US", "de_DE", "zh_CN"}) {
            const QString name = QLatin1String(locale);
            QTest::addRow("%s kilobytes", locale) << name << QVariant(1040000) << "1015.6KB";
            QTest::addRow("%s megabytes", locale) << name << QVariant(qint64(1000) * 1048576 + 524288) << "1000.5MB";
            QTest::addRow("%s gigabytes", locale) << name << QVariant(qint64(1500) * 1073741824) << "1500GB";
        }
    }
    void sizeTextIgnoresTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QVariant, bytes);
        QFETCH(QString, expected);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const QString text = SizeText(bytes);
        QLocale::setDefault(before);
        QCOMPARE(text, expected);
    }

    void escapeLikeTextEscapesOnlyPatternCharacters()
    {
        QCOMPARE(EscapeLikeText(QStringLiteral("50%")), QStringLiteral("50\\%"));
        QCOMPARE(EscapeLikeText(QStringLiteral("a_b\\c[d]'e")), QStringLiteral("a\\_b\\\\c[d]'e"));
        QCOMPARE(EscapeLikeText(QString()), QString());
    }

    void keepLettersDigits()
    {
        QCOMPARE(KeepLettersDigits(QStringLiteral("ab c!1-2Z")), QStringLiteral("abc12Z"));
        QCOMPARE(KeepLettersDigits(QStringLiteral("中文，标点！")), QString());
    }

    // Only what sign-in compares may be stored: a password it would cut down could never be typed back.
    void passwordIsAcceptable_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("letters and digits") << "Admin2024" << true;
        QTest::newRow("longest") << QString(PasswordMaxLength, QLatin1Char('a')) << true;
        QTest::newRow("punctuation") << "Adm!n#2024" << false;
        QTest::newRow("inner blank") << "new pass" << false;
        QTest::newRow("outer blank") << " secret1" << false;
        QTest::newRow("non-ASCII letter") << QStringLiteral("pässwort") << false;
        QTest::newRow("Chinese") << QStringLiteral("密码123") << false;
        QTest::newRow("control character") << QStringLiteral("abc\x7f1") << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("too long") << QString(PasswordMaxLength + 1, QLatin1Char('a')) << false;
    }
    void passwordIsAcceptable()
    {
        QFETCH(QString, password);
        QFETCH(bool, acceptable);
        QCOMPARE(PasswordIsAcceptable(password), acceptable);
        if (acceptable)
            QCOMPARE(KeepLettersDigits(password), password);
        QVERIFY(!PasswordRefusalText().isEmpty());
    }

    void newGuidTextIsThirtyTwoHexDigits()
    {
        const QString a = NewGuidText();
        QCOMPARE(a.size(), 32);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(a).hasMatch());
        QVERIFY(a != NewGuidText());
    }

    void idListAcceptsIntegersOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("sql");
        QTest::newRow("plain") << "12,15,16" << true << "12,15,16";
        QTest::newRow("blanks") << " 3 , 4 " << true << "3,4";
        QTest::newRow("empty") << "" << true << "NULL";
        QTest::newRow("injection") << "1) or (1=1" << false << "";
        QTest::newRow("text") << "1,abc" << false << "";
    }
    void idListAcceptsIntegersOnly()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, sql);
        IdList list;
        QCOMPARE(IdList::parse(text, &list), ok);
        if (ok)
            QCOMPARE(list.sql(), sql);
    }

    void dbUrlParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("display");
        QTest::newRow("sqlite") << "sqlite:/tmp/a.db" << true << "sqlite:/tmp/a.db";
        QTest::newRow("postgres") << "postgresql://u:secret@127.0.0.1:5433/pel" << true
                                  << "postgresql://u@127.0.0.1:5433/pel";
        QTest::newRow("default port") << "postgresql://u@db.local/pel" << true << "postgresql://u@db.local:5432/pel";
        QTest::newRow("no database") << "postgresql://u@host" << false << "";
        QTest::newRow("unknown scheme") << "mysql://u@h/d" << false << "";
        QTest::newRow("empty sqlite") << "sqlite:" << false << "";
        QTest::newRow("libpq parameters")
            << "postgresql://u@h/pel?sslmode=verify-full&sslrootcert=/etc/ca%20x.pem" << true
            << "postgresql://u@h:5432/pel?sslmode=verify-full&sslrootcert=/etc/ca%20x.pem";
        QTest::newRow("password parameter hidden") << "postgresql://u@h/pel?sslpassword=secret&sslmode=require" << true
                                                   << "postgresql://u@h:5432/pel?sslmode=require";
        QTest::newRow("not a parameter name") << "postgresql://u@h/pel?ssl-mode=require" << false << "";
        QTest::newRow("semicolon in a value") << "postgresql://u@h/pel?application_name=a%3Bb" << false << "";
        // Names with blanks, "%" and non-ASCII letters survive the full form.
        QTest::newRow("blank and percent in names")
            << "postgresql://u%20x:p%25w@h/my%20db%2541" << true << "postgresql://u x@h:5432/my db%41";
        QTest::newRow("non-ASCII names") << "postgresql://%E7%94%A8@h/%E5%BA%93" << true << "postgresql://用@h:5432/库";
        QTest::newRow("sqlite path starting with //") << "sqlite:////srv/a.db" << true << "sqlite://srv/a.db";
    }
    void dbUrlParsing()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, display);
        DbUrl url;
        QString error;
        QCOMPARE(DbUrl::parse(text, &url, &error), ok);
        if (ok) {
            QCOMPARE(url.displayText(), display);
            QVERIFY(!url.displayText().contains(QLatin1String("secret")));
            // The full form reads back as the same URL, parameters included.
            DbUrl again;
            QVERIFY(DbUrl::parse(url.toString(), &again, &error));
            QCOMPARE(again.toString(), url.toString());
            QCOMPARE(again.parameters, url.parameters);
            QCOMPARE(again.password, url.password);
            QCOMPARE(again.user, url.user);
            QCOMPARE(again.dbName, url.dbName);
            QCOMPARE(again.path, url.path);
        } else {
            QVERIFY(!error.isEmpty());
        }
    }
};

PELMORA_TEST_MAIN(TestTextRoutines)
#include "TestTextRoutines.moc"
