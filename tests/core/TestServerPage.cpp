/*
 * Each test starts the server executable as a child process through ServerProcess, giving it INI
 * text or a file, and then reads its enciphered configuration page with FetchServerConfig or
 * HttpGetText. The tests check the page's nine fields, its decryption, request logging, key
 * mismatch, address and scheme handling, timeouts and TLS trust. initTestCase starts one
 * SQLite-backed server shared through m_server and makes a self-signed certificate with the
 * openssl tool. Tests that need other settings start their own local ServerProcess. The rest run
 * the server to exit on bad configurations, or drive pelmoractl in-process through Ctl::run or as
 * the PELMORACTL_EXE executable.
 */
#include "Ctl.h"
#include "ServerProcess.h"
#include "TestEnv.h"
#include "app/Cipher.h"
#include "app/HttpGet.h"
#include "app/IniFile.h"
#include "app/ProfileDirs.h"
#include "app/ServerConfig.h"
#include "app/ServerConfigFetch.h"
#include "data/DbUrl.h"

#include <QApplication>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

namespace {
// The error text expected whenever no server answers: a refused connection, a schemeless address
// that is refused, and the silent server that times out all report this same string.
QString unreachable()
{
    return QStringLiteral("服务器连接失败,请检查网络设置。");
}

// Minimal server configuration: SQLite at dbPath, port=0 so the server takes a free port that
// baseUrl reports, and SplitTime=3, which fetchesTheNineFields reads back. extra is appended after
// the [server] lines, so keys such as cipher_key or tls_certificate land in that section.
QString sqliteConfig(const QString& dbPath, const QString& extra = QString())
{
    return QStringLiteral("[database]\nkind=sqlite\npath=%1\n[server]\nport=0\nSplitTime=3\n").arg(dbPath) + extra;
}

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    // Listening on port 0 makes the system pick a free port; the probe is destroyed on return and
    // closes its listener, so the number names a port that was just free but is not held.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Fetch settings for most tests. The default key matches a server started without cipher_key, and
// the 5000 ms timeout makes a hung request fail the test instead of stalling it.
NetSettings quick(const QString& key = DefaultCipherKey())
{
    NetSettings s;
    s.cipherKey = key;
    s.timeoutMs = 5000;
    return s;
}
} // namespace

class TestServerPage : public QObject
{
    Q_OBJECT

private:
    // Database file of the shared server; tests compare it with page field 6 and with the parsed
    // DbUrl path.
    QString m_dbPath;
    // Started once in initTestCase and reused by every test that names m_server, so those tests
    // see the configuration from sqliteConfig(m_dbPath).
    ServerProcess m_server;
    // Certificate and key written by openssl in initTestCase; only the TLS test uses them.
    QString m_cert;
    QString m_key;

private Q_SLOTS:
    void initTestCase()
    {
        m_dbPath = TestEnv::root() + QStringLiteral("/pelmora.sqlite");
        QString error;
        // start fills error on failure, and QVERIFY2 prints it.
        QVERIFY2(m_server.start(sqliteConfig(m_dbPath), &error), qPrintable(error));
        // Without tls settings the server serves plain http on the loopback address.
        QVERIFY(m_server.baseUrl().startsWith(QLatin1String("http://127.0.0.1:")));

        // A self-signed certificate for 127.0.0.1, as a small installation would make one.
        m_cert = TestEnv::root() + QStringLiteral("/cert.pem");
        m_key = TestEnv::root() + QStringLiteral("/key.pem");
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", m_key, "-out", m_cert, "-days", "2",
                       "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        // The long wait allows for RSA key generation on a slow machine.
        QVERIFY(openssl.waitForFinished(60000));
        QVERIFY2(openssl.exitCode() == 0, openssl.readAllStandardError().constData());
    }

    void fetchesTheNineFields()
    {
        QStringList fields;
        // Preset to a non-empty value so the next check proves that a successful fetch clears the
        // error.
        QString error = QStringLiteral("stale");
        QCOMPARE(FetchServerConfig(m_server.baseUrl(), quick(), &fields, &error), FetchStatus::Ok);
        QVERIFY(error.isEmpty());
        QCOMPARE(fields.size(), 9);
        ServerConfig config;
        // fromFields turns the nine raw fields into a ServerConfig, and toDbUrl maps that to a
        // DbUrl. The path comes back unchanged because the server was given an absolute path.
        QVERIFY2(ServerConfig::fromFields(fields, m_server.baseUrl(), &config, &error), qPrintable(error));
        QCOMPARE(config.DataServer, QStringLiteral("sqlite"));
        QCOMPARE(int(config.SplitTime), 3);
        DbUrl url;
        QVERIFY2(config.toDbUrl(&url, &error), qPrintable(error));
        QCOMPARE(url.kind, DbKind::Sqlite);
        QCOMPARE(url.path, m_dbPath);
    }

    void relativePathsFollowTheConfigurationFile()
    {
        // The file sits one level below TestEnv::root, so ../data/p.sqlite resolves against the
        // file's directory to root/data/p.sqlite rather than against the working directory.
        const QString dir = TestEnv::root() + QStringLiteral("/etc-pelmora");
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QStringLiteral("/server.ini");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[database]\nkind=sqlite\npath=../data/p.sqlite\n[server]\nport=0\n");
        file.close();
        ServerProcess server;
        QString error;
        QVERIFY2(server.startWithFile(path, &error), qPrintable(error));
        QStringList fields;
        QCOMPARE(FetchServerConfig(server.baseUrl(), quick(), &fields, &error), FetchStatus::Ok);
        // Field 6 carries the SQLite path.
        QCOMPARE(fields.at(6), TestEnv::root() + QStringLiteral("/data/p.sqlite"));
        // Field 5 carries SplitTime; this file sets none, so the page reports 1.
        QCOMPARE(fields.at(5), QStringLiteral("1"));
    }

    void pageIsEnciphered()
    {
        QString error;
        // The raw page must not show the database path, and deciphering it with the default key
        // must reveal it.
        const QString page = HttpGetText(ServerConfigUrl(m_server.baseUrl()), &error, quick());
        QVERIFY(error.isEmpty());
        QVERIFY(!page.contains(m_dbPath));
        QVERIFY(DecryptText(DefaultCipherKey(), page).contains(m_dbPath));
    }

    void requestsAreLoggedWithoutSecrets()
    {
        ServerProcess server;
        QString error;
        // A PostgreSQL configuration, so a password is present that must never reach the log.
        QVERIFY2(server.start(QStringLiteral("[database]\nkind=postgresql\nhost=db.local\nuser=pel\npassword="
                                             "Secret99\nname=pelmora\n[server]\nport=0\n"),
                              &error),
                 qPrintable(error));
        QStringList fields;
        QCOMPARE(FetchServerConfig(server.baseUrl(), quick(), &fields, &error), FetchStatus::Ok);
        // Requests a path that does not exist to produce a 404 log entry; the returned body is
        // ignored.
        HttpGetText(server.baseUrl() + QStringLiteral("/missing"), &error, quick());
        // The child writes its log asynchronously, so QTRY_VERIFY polls until the 404 line
        // appears. Log entries take the form method, path, status, client address.
        QTRY_VERIFY(server.log().contains(QLatin1String("GET /missing 404 127.0.0.1")));
        const QString log = server.log();
        // The page request shows up as /setup/server.asp answered with 200.
        QVERIFY2(log.contains(QLatin1String("GET /setup/server.asp 200 127.0.0.1")), qPrintable(log));
        QVERIFY(!log.contains(QLatin1String("Secret99")));
        QVERIFY(!log.contains(QLatin1String("t=")));
    }

    void postgresSettingsTravelWhole()
    {
        ServerProcess server;
        QString error;
        // The password holds single $ signs along with :, @ and /. All of them must survive the
        // page and DbUrl intact, whereas a triple $ is refused in refusesABadConfiguration.
        QVERIFY2(server.start(QStringLiteral("[database]\nkind=postgresql\nhost=db.example\nport=5544\nuser=pel\n"
                                             "password=p$w:d@x/y\nname=pelmora\n[server]\nport=0\nSplitTime=546\n"),
                              &error),
                 qPrintable(error));
        QStringList fields;
        QCOMPARE(FetchServerConfig(server.baseUrl(), quick(), &fields, &error), FetchStatus::Ok);
        ServerConfig config;
        QVERIFY(ServerConfig::fromFields(fields, server.baseUrl(), &config, &error));
        DbUrl url;
        QVERIFY2(config.toDbUrl(&url, &error), qPrintable(error));
        // Comparing toString output checks host, port 5544, user, password and name together
        // against a DbUrl built directly.
        QCOMPARE(url.toString(), DbUrl::postgres(QStringLiteral("db.example"), 5544, QStringLiteral("pel"),
                                                 QStringLiteral("p$w:d@x/y"), QStringLiteral("pelmora"))
                                     .toString());
        QCOMPARE(int(config.SplitTime), 546);
    }

    void wrongKeyIsInvalid()
    {
        QStringList fields;
        QString error;
        // A reachable server whose page does not decipher with the given key yields Invalid, not
        // Failed, and leaves error empty.
        QCOMPARE(FetchServerConfig(m_server.baseUrl(), quick(QStringLiteral("not the server's key")), &fields, &error),
                 FetchStatus::Invalid);
        QVERIFY(error.isEmpty());
    }

    void ownKeyOnBothSides()
    {
        const QString key = QStringLiteral("Zq9!Lm2@Xp7#Rt4$Vb8%Nc1^Hd6&Jf3*Ks");
        ServerProcess server;
        QString error;
        // The server enciphers with its own key, so a client still on the default key gets
        // Invalid.
        QVERIFY2(server.start(sqliteConfig(m_dbPath, QStringLiteral("cipher_key=") + key), &error), qPrintable(error));
        QStringList fields;
        QCOMPARE(FetchServerConfig(server.baseUrl(), quick(), &fields, &error), FetchStatus::Invalid);
        // NetSettings::load takes the key from PELMORA_CIPHER_KEY. The variable is unset straight
        // after, so later calls to load, as in the TLS test, fall back to the default key.
        qputenv("PELMORA_CIPHER_KEY", key.toUtf8());
        const FetchStatus status = FetchServerConfig(server.baseUrl(), NetSettings::load(), &fields, &error);
        qunsetenv("PELMORA_CIPHER_KEY");
        QCOMPARE(status, FetchStatus::Ok);
    }

    void errorPageReturnsItsBody()
    {
        QString error = QStringLiteral("stale");
        // An HTTP error status is not a transport error: HttpGetText returns the 404 body and
        // clears error.
        const QString body = HttpGetText(m_server.baseUrl() + QStringLiteral("/nothing/here"), &error, quick());
        QVERIFY(error.isEmpty());
        QVERIFY2(body.contains(QLatin1String("404 Not Found")), qPrintable(body));

        QStringList fields;
        // With /nothing as the base, the page URL leads to the 404 page, which does not decipher,
        // so the result is Invalid.
        QCOMPARE(FetchServerConfig(m_server.baseUrl() + QStringLiteral("/nothing"), quick(), &fields, &error),
                 FetchStatus::Invalid);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // One closed port serves the three rows that expect the unreachable message.
        const QString port = QString::number(closedPort());
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1").arg(port) << unreachable();
        // Typed without a scheme: taken as http, so the refusal is the one of an unreachable server.
        QTest::newRow("no scheme, address") << QStringLiteral("127.0.0.1:%1").arg(port) << unreachable();
        // Surrounding spaces are trimmed, and the name localhost resolves to the closed loopback
        // port.
        QTest::newRow("no scheme, name and port") << QStringLiteral(" localhost:%1 ").arg(port) << unreachable();
        // The message quotes the URL with /setup/server.asp already appended, so the page path is
        // added before the scheme is checked.
        QTest::newRow("not http") << "file:///etc"
                                  << "“file:///etc/setup/server.asp”不是以http://或https://开头的网址。";
        QTest::newRow("ftp") << "ftp://127.0.0.1"
                             << "“ftp://127.0.0.1/setup/server.asp”不是以http://或https://开头的网址。";
        // Empty, blank and scheme-only addresses all give the empty-address message.
        QTest::newRow("empty address") << ""
                                       << "服务器地址不能为空。";
        QTest::newRow("blank address") << "   "
                                       << "服务器地址不能为空。";
        QTest::newRow("scheme only") << "http://"
                                     << "服务器地址不能为空。";
    }
    void failures()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QString error;
        QStringList fields;
        // Every row must give Failed together with exactly the expected message.
        QCOMPARE(FetchServerConfig(url, quick(), &fields, &error), FetchStatus::Failed);
        QCOMPARE(error, expected);
    }

    void addressWithoutSchemeIsTakenAsHttp_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");
        QTest::newRow("host and port") << "127.0.0.1:8080"
                                       << "http://127.0.0.1:8080";
        QTest::newRow("name with path") << " intranet/pelmora "
                                        << "http://intranet/pelmora";
        QTest::newRow("http kept") << "http://h"
                                   << "http://h";
        QTest::newRow("https kept") << " https://h:1 "
                                    << "https://h:1";
        QTest::newRow("other scheme kept") << "ftp://h"
                                           << "ftp://h";
    }
    void addressWithoutSchemeIsTakenAsHttp()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        QCOMPARE(WithHttpScheme(typed), address);
    }
    void serverNamedWithoutSchemeAnswers()
    {
        const QString bare = m_server.baseUrl().mid(QStringLiteral("http://").size());
        QStringList fields;
        QString error;
        QCOMPARE(FetchServerConfig(bare, quick(), &fields, &error), FetchStatus::Ok);
        QCOMPARE(fields.size(), 9);
    }

    void silentServerTimesOut()
    {
        QTcpServer silent; // accepts connections and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        NetSettings s = quick();
        // A short timeout keeps the test fast. The result is an empty string and the same message
        // a refused connection gives.
        s.timeoutMs = 300;
        QString error;
        QCOMPARE(
            HttpGetText(QStringLiteral("http://127.0.0.1:%1/setup/server.asp").arg(silent.serverPort()), &error, s),
            QString());
        QCOMPARE(error, unreachable());
    }

    void tlsTrustsTheSystemOrTheConfiguredCertificates()
    {
        ServerProcess server;
        QString error;
        // Setting tls_certificate and tls_key switches the server to https, as the next check
        // confirms.
        QVERIFY2(
            server.start(sqliteConfig(m_dbPath, QStringLiteral("tls_certificate=%1\ntls_key=%2\n").arg(m_cert, m_key)),
                         &error),
            qPrintable(error));
        QVERIFY(server.baseUrl().startsWith(QLatin1String("https://127.0.0.1:")));

        // Not signed by an authority the system trusts: refused with the handshake's description.
        QStringList fields;
        // Default settings trust only system authorities, so the self-signed certificate is
        // refused and the error text contains SSL.
        QCOMPARE(FetchServerConfig(server.baseUrl(), quick(), &fields, &error), FetchStatus::Failed);
        QVERIFY2(error.contains(QLatin1String("SSL")), qPrintable(error));

        NetSettings trusting = quick();
        // Naming the certificate itself as the CA file makes the chain verify, since it is its own
        // issuer.
        trusting.caFile = m_cert;
        QCOMPARE(FetchServerConfig(server.baseUrl(), trusting, &fields, &error), FetchStatus::Ok);
        QCOMPARE(fields.at(6), m_dbPath);

        // The setting as an installation writes it: "cafile" in section web of sys.ini.
        const QString ini = ProfileDirs::iniPath();
        QVERIFY(WriteToINI(QStringLiteral("web"), QStringLiteral("cafile"), m_cert, ini));
        QCOMPARE(FetchServerConfig(server.baseUrl(), NetSettings::load(), &fields, &error), FetchStatus::Ok);
        QVERIFY(WriteToINI(QStringLiteral("web"), QStringLiteral("cafile"), QString(), ini));

        // A CA file that cannot be read gives Failed with a message naming that path.
        trusting.caFile = TestEnv::root() + QStringLiteral("/no-such-ca.pem");
        QCOMPARE(FetchServerConfig(server.baseUrl(), trusting, &fields, &error), FetchStatus::Failed);
        QCOMPARE(error, QStringLiteral("无法从%1读取证书。").arg(trusting.caFile));
    }

    void refusesABadConfiguration_data()
    {
        QTest::addColumn<QString>("config"); // empty: no --config at all; "-": a file that does not exist
        // Rows built on db keep a valid database section, so only the [server] value named by the
        // row is at fault.
        const QString db = QStringLiteral("[database]\nkind=sqlite\npath=/tmp/x.sqlite\n");
        QTest::newRow("no --config") << "";
        QTest::newRow("missing file") << "-";
        QTest::newRow("no kind") << "[database]\npath=/tmp/x.sqlite\n";
        QTest::newRow("unknown kind") << "[database]\nkind=oracle\n";
        QTest::newRow("sqlite without path") << "[database]\nkind=sqlite\n";
        QTest::newRow("postgresql without user") << "[database]\nkind=postgresql\nhost=h\nname=n\n";
        QTest::newRow("database port not a number") << "[database]\nkind=postgresql\nhost=h\nport=x\nuser=u\nname=n\n";
        QTest::newRow("port not a number") << db + "[server]\nport=eighty\n";
        // Larger than the highest TCP port, 65535.
        QTest::newRow("port too large") << db + "[server]\nport=70000\n";
        QTest::newRow("SplitTime not a number") << db + "[server]\nSplitTime=soon\n";
        QTest::newRow("SplitTime zero") << db + "[server]\nSplitTime=0\n";
        QTest::newRow("listen not an address") << db + "[server]\nlisten=everywhere\n";
        // Here the key is missing; in the "not PEM" row both files exist but are not PEM.
        QTest::newRow("certificate without key") << db + "[server]\ntls_certificate=/etc/hostname\n";
        QTest::newRow("unreadable certificate")
            << db + "[server]\ntls_certificate=/nonexistent.pem\ntls_key=/nonexistent.key\n";
        QTest::newRow("key not printable ASCII") << db + "[server]\ncipher_key=schlüssel\n";
        QTest::newRow("path not ASCII") << "[database]\nkind=sqlite\npath=/tmp/数据.sqlite\n";
        QTest::newRow("separator in password")
            << "[database]\nkind=postgresql\nhost=h\nuser=u\npassword=a$$$b\nname=n\n";
        QTest::newRow("not PEM") << db + "[server]\ntls_certificate=/etc/hostname\ntls_key=/etc/hostname\n";
        QTest::newRow("request_timeout zero") << db + "[server]\nrequest_timeout=0\n";
        QTest::newRow("max_connections not a number") << db + "[server]\nmax_connections=many\n";
        QTest::newRow("max_request_line too small") << db + "[server]\nmax_request_line=10\n";
    }
    void refusesABadConfiguration()
    {
        QFETCH(QString, config);
        QStringList args;
        // Maps the row markers to arguments: "-" points --config at a file that does not exist,
        // and an empty row passes no arguments.
        if (config == QLatin1String("-"))
            args << QStringLiteral("--config") << TestEnv::root() + QStringLiteral("/absent.ini");
        else if (!config.isEmpty())
            args << QStringLiteral("--config") << ServerProcess::writeConfig(config);
        QString err;
        // runToExit runs the server until it exits, then returns its exit code and puts its stderr
        // in err.
        const int code = ServerProcess::runToExit(args, &err);
        QVERIFY2(code > 0, qPrintable(err));
        QVERIFY2(err.startsWith(QLatin1String("pelmora-server: ")), qPrintable(err));
        // The refusal must be a single line carrying the program-name prefix.
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
    }

    void refusesABusyPort()
    {
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        // The taken listener is still open, so the server cannot bind its port and must exit with
        // "cannot listen".
        const QString config =
            sqliteConfig(m_dbPath).replace(QStringLiteral("port=0"), QStringLiteral("port=%1").arg(taken.serverPort()));
        QString err;
        QVERIFY(ServerProcess::runToExit({QStringLiteral("--config"), ServerProcess::writeConfig(config)}, &err) > 0);
        QVERIFY2(err.contains(QLatin1String("cannot listen")), qPrintable(err));
    }

    // pelmoractl server-config writes a file the server starts from, and its page names the same database.
    void operatorToolWritesAWorkingConfiguration()
    {
        const QString path = TestEnv::root() + QStringLiteral("/from-ctl.ini");
        QString outText;
        QString errText;
        QString inText;
        QTextStream in(&inText);
        QTextStream out(&outText);
        QTextStream err(&errText);
        // Runs pelmoractl in-process with in-memory streams; --db sqlite:<path> names the database
        // and --split-time 9 the SplitTime.
        const int code = Ctl::run({QStringLiteral("server-config"), QStringLiteral("--db"),
                                   QStringLiteral("sqlite:") + m_dbPath, QStringLiteral("--port"), QStringLiteral("0"),
                                   QStringLiteral("--split-time"), QStringLiteral("9"), QStringLiteral("--out"), path},
                                  in, out, err);
        // QTextStream buffers its output, so err is flushed before errText is read.
        err.flush();
        QVERIFY2(code == 0, qPrintable(errText));
        // The written file must be readable by neither group nor others.
        QCOMPARE(QFile::permissions(path) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

        ServerProcess server;
        QString error;
        QVERIFY2(server.startWithFile(path, &error), qPrintable(error));
        QStringList fields;
        QCOMPARE(FetchServerConfig(server.baseUrl(), quick(), &fields, &error), FetchStatus::Ok);
        // Page fields as written by the tool: kind at index 2, SplitTime at 5, path at 6.
        QCOMPARE(fields.at(2), QStringLiteral("sqlite"));
        QCOMPARE(fields.at(5), QStringLiteral("9"));
        QCOMPARE(fields.at(6), m_dbPath);
    }

    // The page carries no libpq parameters: a URL holding one is refused rather than passed on without it.
    void operatorToolRefusesParametersThePageCannotCarry()
    {
        const QString path = TestEnv::root() + QStringLiteral("/with-parameters.ini");
        QString outText;
        QString errText;
        QString inText;
        QTextStream in(&inText);
        QTextStream out(&outText);
        QTextStream err(&errText);
        // The sslmode query parameter has no page field, so the tool must exit with 2, name the
        // parameter and write no file.
        const int code = Ctl::run({QStringLiteral("server-config"), QStringLiteral("--db"),
                                   QStringLiteral("postgresql://u@db.local/pel?sslmode=require"),
                                   QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--out"), path},
                                  in, out, err);
        err.flush();
        QCOMPARE(code, 2);
        QVERIFY2(errText.contains(QLatin1String("sslmode")), qPrintable(errText));
        // A refused run leaves no partial file behind.
        QVERIFY(!QFile::exists(path));
    }

    void operatorToolCiphers_data()
    {
        QTest::addColumn<QStringList>("keyArgs");
        QTest::addColumn<QString>("key");
        // Without --key, the tool must encipher exactly as EncryptText does with the default key.
        QTest::newRow("default key") << QStringList() << DefaultCipherKey();
        QTest::newRow("given key") << QStringList{"--key", "my own key of 34 characters......."}
                                   << "my own key of 34 characters.......";
    }
    void operatorToolCiphers()
    {
        QFETCH(QStringList, keyArgs);
        QFETCH(QString, key);
        // Page-format plaintext: split on $$$ it gives nine fields, a, b, sqlite, empty, empty, 1,
        // /srv/p.sqlite, empty and empty. Kind lands at index 2, SplitTime at 5 and path at 6.
        const QString plain = QStringLiteral("a$$$b$$$sqlite$$$$$$$$$1$$$/srv/p.sqlite$$$$$$");
        QProcess encrypt;
        encrypt.start(QStringLiteral(PELMORACTL_EXE), QStringList{QStringLiteral("encrypt")} + keyArgs);
        // The tool reads one line from stdin, and closing the write channel ends its input.
        encrypt.write((plain + QLatin1Char('\n')).toUtf8());
        encrypt.closeWriteChannel();
        QVERIFY(encrypt.waitForFinished(10000));
        QCOMPARE(encrypt.exitCode(), 0);
        const QByteArray enciphered = encrypt.readAllStandardOutput();
        // The output must equal EncryptText for the same key and text plus a newline, so
        // enciphering is deterministic for a given key and text.
        QCOMPARE(QString::fromUtf8(enciphered), EncryptText(key, plain) + QLatin1Char('\n'));

        QProcess decrypt;
        decrypt.start(QStringLiteral(PELMORACTL_EXE), QStringList{QStringLiteral("decrypt")} + keyArgs);
        // The exact bytes from encrypt are fed back in, and decrypt must restore the plaintext.
        decrypt.write(enciphered);
        decrypt.closeWriteChannel();
        QVERIFY(decrypt.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(decrypt.readAllStandardOutput()), plain + QLatin1Char('\n'));
    }

    void operatorToolRefusesABadKey()
    {
        QProcess p;
        // An empty --key value must be refused: a non-zero exit, nothing on stdout and a message
        // on stderr.
        p.start(QStringLiteral(PELMORACTL_EXE), {QStringLiteral("encrypt"), QStringLiteral("--key"), QString()});
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(10000));
        QVERIFY(p.exitCode() != 0);
        QVERIFY(p.readAllStandardOutput().isEmpty());
        QVERIFY(!p.readAllStandardError().isEmpty());
    }
};

PELMORA_TEST_MAIN(TestServerPage)
#include "TestServerPage.moc"
