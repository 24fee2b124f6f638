// Password guessing against the portal, and what it costs everybody else: starts pelmora-server on 127.0.0.1 with
// a fresh SQLite database, lets 48 connections guess the Admin password for a while, and meanwhile fetches the
// configuration page ten times a second. Three runs: nobody guessing (what the machine itself adds), the guessers
// spread over 48 loopback addresses (the pacing of one address does not hold them back), then all from one
// address. Before that it times the answers to an unknown account, a wrong password and a locked account's right
// password, at the portal and in the client's own check.
// Usage: bench_portal [--connections N] [--seconds S] [--server PATH]
#include "BenchArguments.h"
#include "app/FormFields.h"
#include "app/PasswordHash.h"
#include "app/SignIn.h"
#include "data/Db.h"
#include "data/DbUrl.h"
#include "maintenance/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

// A true median. An odd count gives the middle value; an even count averages the two middle ones,
// so {4,1,3,2} gives 2.5. Empty input gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Takes the sorted value at index floor(p·size), clamped to the last element. With 20 samples at
// 0.95 that is index 19, the maximum; with 100 samples it is index 95.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

double maximum(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// A raw HTTP/1.1 POST of the URL-encoded form. "Connection: close" makes the server close after
// answering, which is how exchange knows the answer is complete. Content-Length is the byte length
// of the encoded form.
QByteArray signInRequest(const QString& account, const QString& password)
{
    const QByteArray form = FormFields::encode({{QStringLiteral("usercode"), account},
                                                {QStringLiteral("userpwd"), password},
                                                {QStringLiteral("weburl"), QStringLiteral("default.asp")}});
    return "POST /login_process.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Connection: close\r\nContent-Length: " +
           QByteArray::number(form.size()) + "\r\n\r\n" + form;
}

// One request on a fresh connection from `local`, answered when the server closes; calls done(status, ms).
void exchange(quint16 port, const QHostAddress& local, const QByteArray& request,
              const std::function<void(int, double)>& done)
{
    // These live on the heap because exchange returns before the answer arrives. finish frees the
    // clock and the answer and schedules the socket's deletion.
    auto* socket = new QTcpSocket;
    auto* clock = new QElapsedTimer;
    auto* answer = new QByteArray;
    clock->start();
    const auto finish = [=](bool failed) {
        const double ms = clock->nsecsElapsed() / 1e6;
        // Bytes 9–11 of a status line such as "HTTP/1.1 401 Unauthorized" give "401". A reply too
        // short to hold them parses as 0, and a failure reports -1.
        const int status = failed ? -1 : answer->mid(9, 3).toInt();
        delete clock;
        delete answer;
        socket->deleteLater();
        done(status, ms);
    };
    // The request is written only once the connection is up.
    QObject::connect(socket, &QTcpSocket::connected, socket, [=] { socket->write(request); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [=] { *answer += socket->readAll(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [=] {
        *answer += socket->readAll();
        // Dropping every connection on the socket before finish keeps a later errorOccurred from
        // calling done a second time.
        socket->disconnect();
        finish(answer->isEmpty());
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [=](QAbstractSocket::SocketError e) {
        // The server closing after its answer is the expected end; the disconnected handler deals
        // with it.
        if (e == QAbstractSocket::RemoteHostClosedError)
            return;
        socket->disconnect();
        finish(true);
    });
    // Binding sets the source address, and only for addresses other than 127.0.0.1. If the address
    // cannot be bound, the exchange counts as failed at once.
    if (local != QHostAddress(QHostAddress::LocalHost) && !socket->bind(local)) {
        socket->disconnect();
        finish(true);
        return;
    }
    socket->connectToHost(QHostAddress::LocalHost, port);
}

// Runs the event loop until `done` says so.
void runUntil(const std::function<bool()>& done)
{
    // WaitForMoreEvents lets the loop sleep until something happens, and the 20 ms cap means done
    // is rechecked at least that often.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

// One request, waited for: ms, or -1 on failure.
double timedExchange(quint16 port, const QHostAddress& local, const QByteArray& request, int* status = nullptr)
{
    // These locals are captured by reference. runUntil returns only after the callback has set
    // finished, so the callback never outlives them.
    bool finished = false;
    double took = -1;
    exchange(port, local, request, [&](int s, double ms) {
        finished = true;
        // Any parsed status counts as answered, 401 included. A status of 0 or -1 yields -1.
        took = s > 0 ? ms : -1;
        if (status)
            *status = s;
    });
    runUntil([&] { return finished; });
    return took;
}

// Sign-ins timed for each kind of refusal.
constexpr int Samples = 9;

const QByteArray kPageRequest = "GET /setup/server.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

struct Run
{
    std::vector<double> pageMs;
    int pageFailures = 0;
    std::map<int, int> answers; // status of each guess (-1: connection failed)
};

// Each of the `connections` chains keeps one guess in flight. When its answer comes, the chain
// counts the status and starts the next guess, until the time is up. When spread, chain i sends
// from 127.0.1.(i+1); at most 200 connections keeps that within 127.0.1.200.
Run flood(quint16 port, int connections, int seconds, bool spread)
{
    Run run;
    QElapsedTimer clock;
    clock.start();
    const qint64 endMs = qint64(seconds) * 1000;
    int open = 0;
    std::function<void(int)> guess = [&](int i) {
        if (clock.elapsed() >= endMs)
            return;
        ++open;
        const QHostAddress local =
            spread ? QHostAddress(QStringLiteral("127.0.1.%1").arg(i + 1)) : QHostAddress(QHostAddress::LocalHost);
        exchange(port, local, signInRequest(QStringLiteral("Admin"), QStringLiteral("guess%1x%2").arg(i).arg(open)),
                 [&, i](int status, double) {
                     --open;
                     ++run.answers[status];
                     guess(i);
                 });
    };
    for (int i = 0; i < connections; ++i)
        guess(i);

    // Allows at most one page fetch at a time. A 100 ms tick is skipped while a fetch is still
    // out, so under load there are fewer than ten fetches a second.
    bool probing = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (probing || clock.elapsed() >= endMs)
            return;
        probing = true;
        exchange(port, QHostAddress(QHostAddress::LocalHost), kPageRequest, [&](int status, double ms) {
            probing = false;
            if (status == 200)
                run.pageMs.push_back(ms);
            else
                ++run.pageFailures;
        });
    });
    probe.start(100);
    // Waits beyond the deadline until no guess and no probe is outstanding. Every started exchange
    // is then counted, and no callback runs after these locals are gone.
    runUntil([&] { return clock.elapsed() >= endMs && open == 0 && !probing; });
    return run;
}

// Sums the answers by status, printing -1 as "failed". The rate divides by the nominal seconds,
// for example 1,200 guesses over 15 s gives 80.0/s.
void report(const char* title, const Run& run, int seconds)
{
    int guesses = 0;
    QStringList parts;
    for (const auto& [status, count] : run.answers) {
        guesses += count;
        parts
            << QStringLiteral("%1: %2").arg(status < 0 ? QStringLiteral("failed") : QString::number(status)).arg(count);
    }
    std::printf("%s\n", title);
    std::printf("  guesses answered: %d (%.1f/s; %s)\n", guesses, double(guesses) / seconds,
                qPrintable(parts.join(QStringLiteral(", "))));
    std::printf("  configuration page: %zu fetches, %d failed, median %.2f ms, 95th percentile %.2f ms, max %.2f ms\n",
                run.pageMs.size(), run.pageFailures, median(run.pageMs), percentile(run.pageMs, 0.95),
                maximum(run.pageMs));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Clamps connections to 1–200 and seconds to 1–600. The zero-guesser baseline calls flood
    // directly with 0.
    const int connections = qBound(1, BenchArguments::number(args, QStringLiteral("--connections"), 48), 200);
    const int seconds = qBound(1, BenchArguments::number(args, QStringLiteral("--seconds"), 15), 600);
    const QString serverPath = BenchArguments::serverProgram(args);

    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("portal.sqlite"));
    {
        Db db;
        QString error;
        if (!db.open(DbUrl::sqlite(dbPath), &error, true) ||
            !Schema::install(db, {QStringLiteral("admin1"), QStringLiteral("system1")}, &error) ||
            !db.run(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID,IsUse) VALUES('zhao','赵',?,1,1)"),
                    {PasswordHash::hash(QStringLiteral("Zhao7"))})) {
            std::fprintf(stderr, "cannot make the database: %s\n", qPrintable(error + db.lastError()));
            return 1;
        }
        // The client's own check, in this process: the three refusals should take the same time.
        const QList<QPair<const char*, QPair<QString, QString>>> cases{
            {"wrong password", {QStringLiteral("Admin"), QStringLiteral("wrong1")}},
            {"unknown account", {QStringLiteral("nobody"), QStringLiteral("wrong1")}},
            {"locked, right password", {QStringLiteral("zhao"), QStringLiteral("Zhao7")}},
        };
        // Taken in turns, so that a passing load on the machine falls on every case alike.
        std::vector<std::vector<double>> ms(cases.size());
        for (int round = 0; round < Samples; ++round) {
            for (int c = 0; c < cases.size(); ++c) {
                QElapsedTimer t;
                t.start();
                CurrentUser user;
                // Only the time is used; the check's result and the filled user are ignored.
                SignIn::checkAccount(db, cases.at(c).second.first, cases.at(c).second.second, &user);
                ms[c].push_back(t.nsecsElapsed() / 1e6);
            }
        }
        std::printf("client sign-in check (median of %d):", Samples);
        for (int c = 0; c < cases.size(); ++c)
            std::printf(" %s %.0f ms;", cases.at(c).first, median(ms[c]));
        std::printf("\n");
    }

    const QString config = dir.filePath(QStringLiteral("server.ini"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    // port=0 lets the system pick a free port. The server names its address on its first line of
    // standard output.
    file.write(QStringLiteral("[database]\nkind=sqlite\npath=%1\n[server]\nport=0\n").arg(dbPath).toUtf8());
    file.close();
    QProcess server;
    // Standard error goes to the log, whose phrases are counted at the end; standard output stays
    // readable for the address line.
    server.setStandardErrorFile(dir.filePath(QStringLiteral("server.log")));
    server.start(serverPath, {QStringLiteral("--config"), config});
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "pelmora-server did not start: %s\n", qPrintable(serverPath));
        return 1;
    }
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("listening on (\\S+)")).match(QString::fromUtf8(server.readLine()));
    if (!m.hasMatch())
        return 1;
    // The port is taken from the URL-like token that follows "listening on".
    const quint16 port = static_cast<quint16>(QUrl(m.captured(1)).port());
    std::printf("server %s on SQLite; %d threads on this machine\n", qPrintable(m.captured(1)),
                QThread::idealThreadCount());

    // The portal's answers to the three refusals, each from an address of its own so that no pacing applies.
    {
        const QList<QPair<const char*, QPair<QString, QString>>> cases{
            {"wrong password", {QStringLiteral("Admin"), QStringLiteral("wrong1")}},
            {"unknown account", {QStringLiteral("nobody"), QStringLiteral("wrong1")}},
            {"locked, right password", {QStringLiteral("zhao"), QStringLiteral("Zhao7")}},
        };
        std::vector<std::vector<double>> ms(cases.size());
        int address = 1;
        for (int round = 0; round < Samples; ++round) {
            for (int c = 0; c < cases.size(); ++c) {
                int status = 0;
                const double took =
                    timedExchange(port, QHostAddress(QStringLiteral("127.0.2.%1").arg(address++)),
                                  signInRequest(cases.at(c).second.first, cases.at(c).second.second), &status);
                // Only 401 answers are timed. Any other answer is left out, and the count printed
                // shows how many remain.
                if (status == 401)
                    ms[c].push_back(took);
            }
        }
        std::printf("portal sign-in answer (median of %d):", Samples);
        for (int c = 0; c < cases.size(); ++c)
            std::printf(" %s %.0f ms (%zu answered 401);", cases.at(c).first, median(ms[c]), ms[c].size());
        std::printf("\n");
    }

    // The same probing without guessers first: what the machine itself adds.
    report(qPrintable(QStringLiteral("nobody guessing, %1 s:").arg(seconds)), flood(port, 0, seconds, false), seconds);

    report(
        qPrintable(QStringLiteral("%1 connections guessing from %1 addresses for %2 s:").arg(connections).arg(seconds)),
        flood(port, connections, seconds, true), seconds);
    // Runs after the spread flood against the same server, so any state the first flood left in
    // the server carries over.
    report(
        qPrintable(QStringLiteral("%1 connections guessing from one address for %2 s:").arg(connections).arg(seconds)),
        flood(port, connections, seconds, false), seconds);

    // Waits for the server to end, so that its log is complete before it is read.
    server.terminate();
    server.waitForFinished(5000);
    QFile log(dir.filePath(QStringLiteral("server.log")));
    if (log.open(QIODevice::ReadOnly)) {
        const QByteArray text = log.readAll();
        // QByteArray::count counts non-overlapping occurrences of each fixed phrase in the whole
        // log.
        std::printf("server log: %lld sign-ins delayed, %lld refused as too many, %lld refused as busy, %lld refused "
                    "(wrong account or password), %lld refused (account locked)\n",
                    static_cast<long long>(text.count("portal sign-in delayed")),
                    static_cast<long long>(text.count("refused (too many attempts)")),
                    static_cast<long long>(text.count("refused (server busy)")),
                    static_cast<long long>(text.count("refused (wrong account or password)")),
                    static_cast<long long>(text.count("refused (account locked)")));
    }
    return 0;
}
