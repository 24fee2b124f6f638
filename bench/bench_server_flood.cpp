// Floods a pelmora-server with hostile clients and prints what it costs the server: its peak memory, how many
// connections it kept open, and how long the configuration page took meanwhile.
// Usage: bench_server_flood [--clients N] [--mib-each M] [--seconds S] [--server PATH]
// Every client sends M MiB (default 1) of a request that never ends: a third an endless request line, a third
// endless headers, a third a header line every half second.
#include "BenchArguments.h"
#include "app/Cipher.h"
#include "app/HttpGet.h"
#include "app/NetSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

QByteArray statusField(qint64 pid, const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(name + ':')))
            return line.mid(name.size() + 1).simplified();
    }
    return "?";
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int clients = BenchArguments::number(args, QStringLiteral("--clients"), 1000);
    const int mibEach = BenchArguments::number(args, QStringLiteral("--mib-each"), 1);
    const int seconds = BenchArguments::number(args, QStringLiteral("--seconds"), 10);
    const QString serverPath = BenchArguments::serverProgram(args);

    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("server.ini"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(
        QStringLiteral("[database]\nkind=sqlite\npath=%1/p.sqlite\n[server]\nport=0\n").arg(dir.path()).toUtf8());
    file.close();

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(serverPath, {QStringLiteral("--config"), config});
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "pelmora-server did not start: %s\n", qPrintable(serverPath));
        return 1;
    }
    const QString first = QString::fromUtf8(server.readLine());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("listening on (\\S+)")).match(first);
    if (!m.hasMatch())
        return 1;
    const QString base = m.captured(1);
    const quint16 port = static_cast<quint16>(QUrl(base).port());
    std::printf("server %s, %d clients sending %d MiB each for %d s\n", qPrintable(base), clients, mibEach, seconds);

    const QByteArray chunk(64 * 1024, 'a');
    const qint64 each = qint64(mibEach) << 20;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    std::vector<qint64> sent(clients, 0);
    for (int i = 0; i < clients; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, port);
        QTcpSocket* raw = s.get();
        const int kind = i % 3;
        QObject::connect(raw, &QTcpSocket::connected, raw, [raw, kind] {
            raw->write(kind == 0 ? "GET /" : kind == 1 ? "GET / HTTP/1.1\r\nHost: h\r\nX: " : "GET / HTTP/1.1\r\n");
        });
        // Keep the socket's send buffer topped up until this client's share is sent.
        QObject::connect(raw, &QTcpSocket::bytesWritten, raw, [raw, kind, &sent, i, each, &chunk] {
            if (kind == 2 || raw->bytesToWrite() > chunk.size() || sent[i] >= each)
                return;
            sent[i] += raw->write(chunk);
        });
        if (kind == 2) {
            auto* drip = new QTimer(raw);
            QObject::connect(drip, &QTimer::timeout, raw, [raw] { raw->write("X-Slow: 1\r\n"); });
            QObject::connect(raw, &QTcpSocket::connected, drip, [drip] { drip->start(500); });
        }
        sockets.push_back(std::move(s));
    }

    NetSettings net;
    net.cipherKey = DefaultCipherKey();
    net.timeoutMs = 30000;
    QElapsedTimer flood;
    flood.start();
    qint64 worstPageMs = 0;
    int pages = 0;
    int failed = 0;
    while (flood.elapsed() < seconds * 1000) {
        QElapsedTimer t;
        t.start();
        QString error;
        const QString page = HttpGetText(base + QStringLiteral("/setup/server.asp"), &error, net);
        worstPageMs = std::max(worstPageMs, t.elapsed());
        ++pages;
        if (page.isEmpty())
            ++failed;
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    int open = 0;
    for (const auto& s : sockets)
        open += s->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    qint64 total = 0;
    for (qint64 n : sent)
        total += n;
    std::printf("sent %.1f MiB; client sockets still open: %d of %d\n", double(total) / (1 << 20), open, clients);
    std::printf("page fetched %d times, %d failed, slowest %lld ms\n", pages, failed, worstPageMs);
    std::printf("server peak memory (VmHWM): %s, now (VmRSS): %s\n",
                statusField(server.processId(), "VmHWM").constData(),
                statusField(server.processId(), "VmRSS").constData());
    sockets.clear();
    server.terminate();
    server.waitForFinished(5000);
    return failed == 0 ? 0 : 1;
}
