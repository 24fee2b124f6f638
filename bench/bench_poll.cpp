// One mailbox poll with 10,000 messages in T_MessageBox and 50 of them waiting for the polled user: the reading
// statement with the AddTime write, then the flag writes of the messages shown, and the whole poll as the main
// window runs it (on the poll thread, its result back in the event loop). Prints the median of each.
// Usage: bench_poll [--pg postgresql://user@host/db] [--runs N] [--messages N] [--waiting N]; PELMORA_TEST_PG_URL
// also selects PostgreSQL (a scratch database is created next to the named one and dropped at the end).
#include "BenchDatabases.h"
#include "collab/MessagePoll.h"
#include "collab/MessagePoller.h"
#include "data/Db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QString kMe = QStringLiteral("u0");
constexpr int kUsers = 40;

[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

void bulkInsert(Db& db, const QList<QVariantList>& rows)
{
    constexpr int kBatch = 400;
    const QStringList columns{"UserCode",    "App_ID",      "Is_View", "Is_Show",   "Is_Run", "Run_Time",
                              "MessageInfo", "MessageType", "AddTime", "View_Time", "FileID"};
    const QString one =
        QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    if (!db.transaction())
        die(db.lastError());
    for (int start = 0; start < rows.size(); start += kBatch) {
        const int n = std::min<int>(kBatch, rows.size() - start);
        QVariantList values;
        for (int r = start; r < start + n; ++r)
            values += rows.at(r);
        if (!db.run(QStringLiteral("INSERT INTO T_MessageBox(") + columns.join(QLatin1Char(',')) +
                        QStringLiteral(") VALUES ") + QStringList(n, one).join(QLatin1Char(',')),
                    values))
            die(db.lastError());
    }
    if (!db.commit())
        die(db.lastError());
}

// 10,000 messages: the user's 50 waiting ones (every fifth timed, half of those not due yet), the user's viewed
// history, and the mailboxes of other users in every state.
void fill(Db& db, int messages, int waiting)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString text =
        QStringLiteral("【共享提醒】\r\n张三(u1)共享给你以下文档：\r\n年度预算.xlsx\r\n\r\n请通过(我的文件夹"
                       "\\\\我的共享\\\\别人共享给我)进行查看。");
    QList<QVariantList> rows;
    for (int i = 0; i < messages; ++i) {
        const bool mine = i < waiting || i % 10 == 0;
        const bool waits = i < waiting;
        const bool timed = i % 5 == 0;
        const QDateTime run = timed ? now.addSecs(i % 2 == 0 ? -3600 : 86400) : QDateTime();
        rows << QVariantList{mine ? kMe : QStringLiteral("u%1").arg(1 + i % (kUsers - 1)),
                             0,
                             waits ? 0 : 1,
                             waits ? 0 : 1,
                             timed ? 1 : 0,
                             run,
                             text,
                             timed ? 3 : 1,
                             now.addDays(-(i % 300)),
                             now.addDays(-(i % 300)),
                             i};
    }
    bulkInsert(db, rows);
    if (!db.run(db.kind() == DbKind::Postgres ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE")))
        die(db.lastError());
}

double median(QList<double> t)
{
    std::sort(t.begin(), t.end());
    return t.at(t.size() / 2);
}

void runBench(Db& db, const QString& label, int runs, int messages, int waiting)
{
    fill(db, messages, waiting);
    std::printf("%s: %lld messages, %lld waiting for %s; median of %d runs\n", qPrintable(label),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_MessageBox")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_MessageBox WHERE UserCode=? AND Is_View=0 AND "
                                         "Is_Show=0"),
                          {kMe})
                    .toLongLong(),
                qPrintable(kMe), runs);
    auto restore = [&] {
        if (!db.run(QStringLiteral("UPDATE T_MessageBox SET Is_Show=0,Is_View=0 WHERE UserCode=? AND FileID<?"),
                    {kMe, waiting}))
            die(db.lastError());
    };
    QList<double> fetchMs, markMs, threadMs;
    int due = 0;
    for (int i = 0; i <= runs; ++i) {
        restore();
        QList<MessageRow> rows;
        QString error;
        QElapsedTimer t;
        t.start();
        if (!MessagePoll::fetch(db, kMe, QDateTime::currentDateTime(), &rows, nullptr, &error))
            die(error);
        const double fetch = t.nsecsElapsed() / 1e6;
        t.restart();
        if (!MessagePoll::markShown(db, kMe, rows, QDateTime::currentDateTime(), &error))
            die(error);
        const double mark = t.nsecsElapsed() / 1e6;
        due = int(rows.size());
        if (i > 0) { // the first run warms the caches
            fetchMs << fetch;
            markMs << mark;
        }
    }
    // The poll as the main window runs it: asked on the interface thread, answered through its event loop.
    MessagePoller poller;
    poller.setTarget(db.url(), kMe);
    for (int i = 0; i <= runs; ++i) {
        restore();
        QEventLoop loop;
        QObject::connect(&poller, &MessagePoller::polled, &loop, &QEventLoop::quit);
        QObject::connect(&poller, &MessagePoller::pollFailed, &loop, [](const QString& e) { die(e); });
        QTimer::singleShot(60000, &loop, [] { die(QStringLiteral("no answer from the poll thread")); });
        QElapsedTimer t;
        t.start();
        poller.poll();
        loop.exec();
        if (i > 0)
            threadMs << t.nsecsElapsed() / 1e6;
    }
    std::printf("  %-52s %8.2f ms\n", "read the waiting messages + move their AddTime", median(fetchMs));
    std::printf("  %-52s %8.2f ms (%d due)\n", "record the due ones as shown (kind 0 also viewed)", median(markMs),
                due);
    std::printf("  %-52s %8.2f ms\n", "whole poll through the poll thread (incl. connection)", median(threadMs));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QString pgUrl = qEnvironmentVariable("PELMORA_TEST_PG_URL");
    int runs = 21;
    int messages = 10000;
    int waiting = 50;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--pg") && i + 1 < args.size())
            pgUrl = args.at(++i);
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--messages") && i + 1 < args.size())
            messages = std::max(100, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--waiting") && i + 1 < args.size())
            waiting = std::max(1, args.at(++i).toInt());
    }
    waiting = std::min(waiting, messages);

    return BenchDatabases::runOnEach(
        pgUrl, false, [&](Db& db, const QString& label) { runBench(db, label, runs, messages, waiting); });
}
