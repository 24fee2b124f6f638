#include "ServerProcess.h"
#include "SignInThrottle.h"
#include "TestEnv.h"
#include "app/Cipher.h"
#include "app/NetSettings.h"
#include "app/ServerConfigFetch.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QTcpSocket>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

// Waits in these tests are bounds on a busy machine, not measurements: the server's timeouts are 1 s.
constexpr int AnswerWaitMs = 15000;
constexpr int CloseWaitMs = 15000;

QString config(const QString& server)
{
    return QStringLiteral("[database]\nkind=sqlite\npath=%1/p.sqlite\n[server]\nport=0\n").arg(TestEnv::root()) +
           server;
}

quint16 portOf(const QString& baseUrl)
{
    return static_cast<quint16>(QUrl(baseUrl).port());
}

NetSettings netSettings()
{
    NetSettings s;
    s.cipherKey = DefaultCipherKey();
    s.timeoutMs = AnswerWaitMs;
    return s;
}

// The client's own fetch of the configuration page succeeds.
bool pageServed(const QString& baseUrl, NetSettings settings = netSettings())
{
    QStringList fields;
    QString error;
    return FetchServerConfig(baseUrl, settings, &fields, &error) == FetchStatus::Ok;
}

struct Answer
{
    int status = 0;
    QByteArray head; // status line and header lines
    QByteArray body;

    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

// A raw HTTP client on a real socket, for what the client library would never send.
class RawClient
{
public:
    bool connectTo(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        return m_socket.waitForConnected(AnswerWaitMs);
    }
    void send(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // Reads one answer; `headOnly`: the answer to HEAD, whose Content-Length announces no body.
    bool read(Answer* answer, bool headOnly = false)
    {
        QDeadlineTimer deadline(AnswerWaitMs);
        qsizetype end = -1;
        while ((end = m_buffer.indexOf("\r\n\r\n")) < 0) {
            if (!fill(deadline))
                return false;
        }
        answer->head = m_buffer.left(end);
        m_buffer.remove(0, end + 4);
        answer->status = answer->head.mid(9, 3).toInt();
        const qint64 length = headOnly ? 0 : answer->header("Content-Length").toLongLong();
        while (m_buffer.size() < length) {
            if (!fill(deadline))
                return false;
        }
        answer->body = m_buffer.left(length);
        m_buffer.remove(0, length);
        return true;
    }
    // Whether the server ends the connection within the wait; what it sent meanwhile stays readable.
    bool closedWithin(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (m_socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            if (m_socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
                m_buffer += m_socket.readAll();
        }
        m_buffer += m_socket.readAll();
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QByteArray buffered() const { return m_buffer; }
    QTcpSocket& socket() { return m_socket; }

private:
    bool fill(const QDeadlineTimer& deadline)
    {
        if (m_socket.bytesAvailable() == 0 &&
            !m_socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
        m_buffer += m_socket.readAll();
        return true;
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
};

QByteArray get(const QByteArray& path, const QByteArray& extra = {})
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

// Processor time (user and system, in clock ticks) the process has used so far.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

} // namespace

class TestServerLimits : public QObject
{
    Q_OBJECT

private:
    ServerProcess m_server; // one-second timeouts and small bounds
    quint16 m_port = 0;

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.start(config(QStringLiteral("request_timeout=1\nkeepalive_timeout=1\nmax_request_line=1024\n"
                                                      "max_header_size=4096\nmax_body_size=1024\n")),
                                &error),
                 qPrintable(error));
        m_port = portOf(m_server.baseUrl());
    }

    void boundsAreAnswered_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const QByteArray host = "Host: 127.0.0.1\r\n";
        QTest::newRow("request line") << get("/" + QByteArray(5000, 'a')) << 414;
        QTest::newRow("request line never ended") << "GET /" + QByteArray(2 << 20, 'a') << 414;
        QTest::newRow("headers") << get("/setup/server.asp",
                                        QByteArray("X-Fill: " + QByteArray(100, 'x') + "\r\n").repeated(100))
                                 << 431;
        QTest::newRow("header never ended") << "GET / HTTP/1.1\r\n" + host + "X: " + QByteArray(1 << 20, 'x') << 431;
        QTest::newRow("body") << "POST /setup/server.asp HTTP/1.1\r\n" + host + "Content-Length: 5000\r\n\r\n" << 413;
        QTest::newRow("chunked body") << "POST /setup/server.asp HTTP/1.1\r\n" + host +
                                             "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n"
                                      << 411;
        QTest::newRow("HTTP/2") << QByteArray("GET /setup/server.asp HTTP/2.0\r\n\r\n") << 505;
        QTest::newRow("no Host") << QByteArray("GET /setup/server.asp HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("TLS to plain http") << QByteArray::fromHex("160301020001") + QByteArray(300, '\1') << 400;
    }
    void boundsAreAnswered()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        RawClient client;
        QVERIFY(client.connectTo(m_port));
        client.send(request);
        Answer answer;
        QVERIFY2(client.read(&answer), client.buffered().constData());
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.header("Connection"), QByteArray("close"));
        QVERIFY(client.closedWithin(CloseWaitMs));
        QVERIFY(pageServed(m_server.baseUrl()));
    }

    // A long path reaches the log cut short, never whole.
    void longPathIsLoggedCutShort()
    {
        RawClient client;
        QVERIFY(client.connectTo(m_port));
        client.send(get("/" + QByteArray(900, 'p') + "?secret=1"));
        Answer answer;
        QVERIFY(client.read(&answer));
        QCOMPARE(answer.status, 404);
        const QString cut =
            QStringLiteral("GET /") + QString(199, QLatin1Char('p')) + QStringLiteral("… 404 127.0.0.1");
        QTRY_VERIFY_WITH_TIMEOUT(m_server.log().contains(cut), AnswerWaitMs);
        QVERIFY(!m_server.log().contains(QString(200, QLatin1Char('p'))));
        QVERIFY(!m_server.log().contains(QLatin1String("secret")));
    }

    void slowClientsAreClosed_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("drip");  // sent every 200 ms until the server closes
        QTest::addColumn<int>("status");       // the answer before closing; 0: none
        QTest::addColumn<bool>("servedFirst"); // a whole request was answered first
        QTest::newRow("silent") << QByteArray() << QByteArray() << 0 << false;
        QTest::newRow("headers a line at a time") << QByteArray("GET /setup/server.asp HTTP/1.1\r\nHost: 127.0.0.1\r\n")
                                                  << QByteArray("X-Slow: 1\r\n") << 408 << false;
        QTest::newRow("request line a byte at a time") << QByteArray("GET /") << QByteArray("a") << 408 << false;
        QTest::newRow("body a byte at a time")
            << QByteArray("POST /setup/server.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 500\r\n\r\n")
            << QByteArray("b") << 408 << false;
        QTest::newRow("idle after an answer") << get("/setup/server.asp") << QByteArray() << 0 << true;
        QTest::newRow("second request a line at a time")
            << get("/setup/server.asp") + "GET /setup/server.asp HTTP/1.1\r\n"
            << QByteArray("X-Slow: 1\r\n") << 408 << true;
    }
    void slowClientsAreClosed()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, drip);
        QFETCH(int, status);
        QFETCH(bool, servedFirst);
        RawClient client;
        QVERIFY(client.connectTo(m_port));
        client.send(start);
        if (servedFirst) {
            Answer first;
            QVERIFY(client.read(&first));
            QCOMPARE(first.status, 200);
            QVERIFY(first.header("Connection").isEmpty());
        }
        // Dripping never earns more time: the deadline covers the whole request.
        QDeadlineTimer deadline(CloseWaitMs);
        bool pageChecked = false;
        while (!client.closedWithin(200) && !deadline.hasExpired()) {
            if (!drip.isEmpty())
                client.send(drip);
            if (!pageChecked) {
                QVERIFY(pageServed(m_server.baseUrl())); // served while the slow client is held
                pageChecked = true;
            }
        }
        QVERIFY2(!client.isOpen(), "the server kept a slow connection open");
        Answer answer;
        if (status == 0) {
            QVERIFY2(client.buffered().isEmpty(), client.buffered().constData());
        } else {
            QVERIFY(client.read(&answer));
            QCOMPARE(answer.status, status);
        }
    }

    void capHolds()
    {
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(config(QStringLiteral("max_connections=8\nrequest_timeout=60\nkeepalive_timeout=60\n")),
                              &error),
                 qPrintable(error));
        const quint16 port = portOf(server.baseUrl());
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < 20; ++i) {
            clients.push_back(std::make_unique<RawClient>());
            QVERIFY(clients.back()->connectTo(port));
            clients.back()->send("GET /setup/server.asp HTTP/1.1\r\n");
        }
        const auto open = [&] {
            return std::count_if(clients.begin(), clients.end(), [](const auto& c) { return c->isOpen(); });
        };
        // The newest connections took the places of the ones waiting longest; eight stay.
        QTRY_VERIFY_WITH_TIMEOUT(open() <= 8, CloseWaitMs);
        QTest::qWait(300);
        QCOMPARE(open(), 8);
        for (int i = 12; i < 20; ++i)
            QVERIFY2(clients.at(i)->isOpen(), qPrintable(QString::number(i)));

        // The page is served while the cap is reached: its connection takes the oldest waiting one's place.
        QVERIFY(pageServed(server.baseUrl()));
        QTRY_COMPARE_WITH_TIMEOUT(open(), 7, CloseWaitMs);
        QVERIFY(!clients.at(12)->isOpen());

        // Served connections come back in order.
        clients.at(19)->send("Host: 127.0.0.1\r\n\r\n");
        Answer answer;
        QVERIFY(clients.at(19)->read(&answer));
        QCOMPARE(answer.status, 200);
    }

    // Under a low open-file limit the server caps itself below it: no connection flood reaches the limit, nothing
    // spins, and the page is served.
    void openFileLimitHolds()
    {
        ServerProcess server;
        server.setOpenFileLimit(64);
        QString error;
        QVERIFY2(server.start(config(QStringLiteral("max_connections=1000\nrequest_timeout=60\n")), &error),
                 qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(server.log().contains(QLatin1String("open-file limit allows")), AnswerWaitMs);
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < 100; ++i) {
            clients.push_back(std::make_unique<RawClient>());
            QVERIFY(clients.back()->connectTo(portOf(server.baseUrl())));
        }
        QVERIFY(pageServed(server.baseUrl()));
        const qint64 before = cpuTicks(server.processId());
        QTest::qWait(1000);
        const qint64 after = cpuTicks(server.processId());
        QVERIFY(before >= 0);
        // A loop on a refused accept takes the whole second (100 ticks); waiting takes next to none.
        QVERIFY2(after - before < 30, qPrintable(QString::number(after - before)));
        QVERIFY(pageServed(server.baseUrl()));
    }

    // Many clients at once hitting every bound: the page is still served, and every one of them is closed.
    void pageServedUnderAttack()
    {
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < 30; ++i) {
            clients.push_back(std::make_unique<RawClient>());
            QVERIFY(clients.back()->connectTo(m_port));
            switch (i % 3) {
            case 0:
                clients.back()->send("GET /" + QByteArray(256 << 10, 'a'));
                break;
            case 1:
                clients.back()->send("GET / HTTP/1.1\r\nX: " + QByteArray(256 << 10, 'x'));
                break;
            default:
                clients.back()->send("GET / HTTP/1.1\r\nHost: h\r\n");
                break;
            }
        }
        QVERIFY(pageServed(m_server.baseUrl()));
        for (auto& c : clients)
            QVERIFY(c->closedWithin(CloseWaitMs));
        QVERIFY(pageServed(m_server.baseUrl()));
    }

    void headAnswersWithoutBody_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("page") << QByteArray("/setup/server.asp") << 200;
        QTest::newRow("missing") << QByteArray("/missing") << 404;
    }
    void headAnswersWithoutBody()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        RawClient client;
        QVERIFY(client.connectTo(m_port));
        // HEAD, then GET on the same connection: any stray body bytes after HEAD would garble the second answer.
        client.send("HEAD " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + get(path));
        Answer head;
        QVERIFY(client.read(&head, true));
        Answer full;
        QVERIFY(client.read(&full));
        QCOMPARE(head.status, status);
        QCOMPARE(full.status, status);
        QVERIFY(!full.body.isEmpty());
        QCOMPARE(head.header("Content-Length").toLongLong(), full.body.size());
        QCOMPARE(head.header("Content-Type"), full.header("Content-Type"));
        QVERIFY(full.head.startsWith("HTTP/1.1 "));
        QVERIFY(!client.closedWithin(100));
    }

    void connectionHandling_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QByteArray>("connection"); // the answer's Connection header
        QTest::newRow("HTTP/1.1") << get("/setup/server.asp") << false << QByteArray();
        QTest::newRow("HTTP/1.1 close") << get("/setup/server.asp", "Connection: close\r\n") << true
                                        << QByteArray("close");
        QTest::newRow("HTTP/1.0") << QByteArray("GET /setup/server.asp HTTP/1.0\r\n\r\n") << true
                                  << QByteArray("close");
        QTest::newRow("HTTP/1.0 keep-alive")
            << QByteArray("GET /setup/server.asp HTTP/1.0\r\nConnection: keep-alive\r\n\r\n") << false
            << QByteArray("keep-alive");
        QTest::newRow("HTTP/1.0 HEAD") << QByteArray("HEAD /setup/server.asp HTTP/1.0\r\n\r\n") << true
                                       << QByteArray("close");
    }
    void connectionHandling()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, closes);
        QFETCH(QByteArray, connection);
        RawClient client;
        QVERIFY(client.connectTo(m_port));
        client.send(request);
        Answer answer;
        QVERIFY(client.read(&answer, request.startsWith("HEAD")));
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.header("Connection"), connection);
        if (closes) {
            QVERIFY(client.closedWithin(CloseWaitMs));
            QVERIFY2(client.buffered().isEmpty(), client.buffered().constData());
            return;
        }
        client.send(request);
        QVERIFY(client.read(&answer));
        QCOMPARE(answer.status, 200);
    }

    void pipelinedAnswersComeInOrder()
    {
        RawClient client;
        QVERIFY(client.connectTo(m_port));
        client.send(get("/missing") + "POST /setup/server.asp HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc" +
                    get("/setup/server.asp", "Connection: close\r\n"));
        Answer a;
        QVERIFY(client.read(&a));
        QCOMPARE(a.status, 404);
        QVERIFY(client.read(&a));
        QCOMPARE(a.status, 405);
        QCOMPARE(a.header("Allow"), QByteArray("GET, HEAD"));
        QVERIFY(client.read(&a));
        QCOMPARE(a.status, 200);
        QStringList fields;
        QVERIFY(SplitServerFields(DecryptText(DefaultCipherKey(), QString::fromLatin1(a.body)), &fields));
        QVERIFY(client.closedWithin(CloseWaitMs));
    }

    // TLS keeps working, and a peer that never completes its handshake is closed like any slow client.
    void tlsHandshakeIsBounded()
    {
        const QString cert = TestEnv::root() + QStringLiteral("/cert.pem");
        const QString key = TestEnv::root() + QStringLiteral("/key.pem");
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                       key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1"});
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        ServerProcess server;
        QString error;
        QVERIFY2(
            server.start(config(QStringLiteral("request_timeout=1\ntls_certificate=%1\ntls_key=%2\n").arg(cert, key)),
                         &error),
            qPrintable(error));
        RawClient silent;
        QVERIFY(silent.connectTo(portOf(server.baseUrl())));
        RawClient halfHello;
        QVERIFY(halfHello.connectTo(portOf(server.baseUrl())));
        halfHello.send(QByteArray::fromHex("1603010200"));

        NetSettings trusting = netSettings();
        trusting.caFile = cert;
        QVERIFY(pageServed(server.baseUrl(), trusting));
        QVERIFY(silent.closedWithin(CloseWaitMs));
        QVERIFY(halfHello.closedWithin(CloseWaitMs));
        QVERIFY(pageServed(server.baseUrl(), trusting));
    }

    // One address guessing one account: the free attempts pass, then each failure spaces the next attempt by a
    // growing delay up to the bound; the owner at another address is not held up, and the right password from the
    // guessing address still gets in after its delay (a delay, never a lock-out). Quiet long enough, all is forgotten.
    void failuresSlowTheGuesserDown()
    {
        SignInThrottle throttle;
        const SignInThrottle::Limits& limits = throttle.limits();
        const qint64 checkMs = 300;
        qint64 now = 1000;
        QList<qint64> waits;
        for (int i = 0; i < 12; ++i) {
            const SignInThrottle::Ticket t = throttle.admit(QStringLiteral("Admin"), QStringLiteral("10.0.0.9"), now);
            QVERIFY(!t.refused);
            waits << t.waitMs;
            now += t.waitMs + checkMs;
            throttle.finish(t, false, now);
        }
        for (int i = 0; i < limits.freePerAccountPeer; ++i)
            QCOMPARE(waits.at(i), 0);
        for (int i = limits.freePerAccountPeer + 1; i < waits.size(); ++i)
            QVERIFY2(waits.at(i) >= waits.at(i - 1), qPrintable(QString::number(waits.at(i))));
        QVERIFY(waits.last() > waits.at(limits.freePerAccountPeer + 1));
        QCOMPARE(waits.last(), limits.maxDelayMs - checkMs);

        const SignInThrottle::Ticket owner = throttle.admit(QStringLiteral("admin"), QStringLiteral("10.0.0.1"), now);
        QVERIFY(!owner.refused);
        QCOMPARE(owner.waitMs, 0);
        throttle.finish(owner, true, now + checkMs);

        const SignInThrottle::Ticket late = throttle.admit(QStringLiteral("Admin"), QStringLiteral("10.0.0.9"), now);
        QVERIFY(!late.refused);
        QVERIFY(late.waitMs > 0 && late.waitMs <= limits.maxDelayMs);
        now += late.waitMs + checkMs;
        throttle.finish(late, true, now);
        // Its success forgives that address's failures on the account: only the address's own pace remains.
        const SignInThrottle::Ticket after = throttle.admit(QStringLiteral("Admin"), QStringLiteral("10.0.0.9"), now);
        QVERIFY(after.waitMs < late.waitMs);
        throttle.cancel(after);

        for (int i = 0; i < 12; ++i) {
            const SignInThrottle::Ticket t = throttle.admit(QStringLiteral("lin"), QStringLiteral("10.0.0.9"), now);
            now += t.waitMs + checkMs;
            throttle.finish(t, false, now);
        }
        now += limits.forgetMs + 1;
        const SignInThrottle::Ticket forgotten = throttle.admit(QStringLiteral("lin"), QStringLiteral("10.0.0.9"), now);
        QCOMPARE(forgotten.waitMs, 0);
    }

    // Many connections from one address at once gain nothing: their attempts are spaced as if each had failed,
    // and those that would wait longer than the bound are refused at once.
    void parallelGuessesAreSpacedOrRefused()
    {
        SignInThrottle throttle;
        const qint64 now = 5000;
        qint64 last = 0;
        int admitted = 0;
        int refused = 0;
        for (int i = 0; i < 48; ++i) {
            const SignInThrottle::Ticket t = throttle.admit(QStringLiteral("Admin"), QStringLiteral("10.0.0.9"), now);
            if (t.refused) {
                ++refused;
                continue;
            }
            ++admitted;
            QVERIFY(t.waitMs >= last);
            QVERIFY(t.waitMs <= throttle.limits().maxWaitMs);
            last = t.waitMs;
        }
        QVERIFY(admitted <= throttle.limits().freePerAccountPeer + 6);
        QCOMPARE(admitted + refused, 48);
        QVERIFY(last > 0);
        // Another account from another address is not affected.
        QCOMPARE(throttle.admit(QStringLiteral("lin"), QStringLiteral("10.0.0.2"), now).waitMs, 0);
    }

    // Guessing many accounts from one address is paced by the address; guessing one account from many addresses
    // is paced by the account, but only for addresses that failed on it: the owner elsewhere signs in at once.
    void sprayAndSwarmArePaced()
    {
        SignInThrottle throttle;
        const SignInThrottle::Limits& limits = throttle.limits();
        qint64 now = 0;
        qint64 sprayWait = 0;
        for (int i = 0; i < 3 * limits.freePerPeer; ++i) {
            const SignInThrottle::Ticket t =
                throttle.admit(QStringLiteral("user%1").arg(i), QStringLiteral("10.0.0.7"), now);
            QVERIFY(!t.refused);
            if (i < limits.freePerPeer)
                QCOMPARE(t.waitMs, 0);
            sprayWait = std::max(sprayWait, t.waitMs);
            now += t.waitMs + 300;
            throttle.finish(t, false, now);
        }
        QVERIFY(sprayWait > 0);

        for (int i = 0; i < 4 * limits.freePerAccount; ++i) {
            const QString peer = QStringLiteral("10.1.%1.%2").arg(i / 200).arg(i % 200);
            const SignInThrottle::Ticket t = throttle.admit(QStringLiteral("boss"), peer, now);
            QCOMPARE(t.waitMs, 0); // each address's first guess
            now += 10;
            throttle.finish(t, false, now);
        }
        const SignInThrottle::Ticket again = throttle.admit(QStringLiteral("boss"), QStringLiteral("10.1.0.5"), now);
        QVERIFY(again.waitMs > 0);
        QVERIFY(again.waitMs <= limits.maxAccountDelayMs);
        const SignInThrottle::Ticket owner = throttle.admit(QStringLiteral("boss"), QStringLiteral("10.2.0.1"), now);
        QCOMPARE(owner.waitMs, 0);
    }
};

PELMORA_TEST_MAIN(TestServerLimits)
#include "TestServerLimits.moc"
