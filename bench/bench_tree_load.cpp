// Loads the folder trees of a user with 5,000 personal and 5,000 public folders and prints the median times.
// Usage: bench_tree_load [--pg postgresql://user@host/db] [--runs N]; PELMORA_TEST_PG_URL also selects
// PostgreSQL (a scratch database is created next to the named one and dropped at the end).
#include "BenchDatabases.h"
#include "data/CurrentUser.h"
#include "data/Db.h"
#include "data/FolderTrees.h"
#include "data/Rights.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

constexpr int kFolders = 5000;

int countNodes(const TreeNode& n)
{
    int count = 1;
    for (const TreeNode& c : n.children)
        count += countNodes(c);
    return count;
}

// Adds kFolders rows below parent (each new folder below a random earlier one, so the tree is some ten levels
// deep) and returns their ids in insertion order.
QList<qint64> addTree(Db& db, const char* table, qint64 parent, QRandomGenerator& random)
{
    QList<qint64> ids{parent};
    db.transaction();
    for (int i = 0; i < kFolders; ++i) {
        // Favour recent folders a little, for depth.
        const int from = std::max(0, int(ids.size()) - 200);
        const qint64 up = random.bounded(4) == 0 ? ids.at(random.bounded(int(ids.size())))
                                                 : ids.at(from + random.bounded(int(ids.size()) - from));
        const qint64 id =
            db.insertReturningId(QStringLiteral("INSERT INTO %1(MC,UpID,Sort) VALUES(?,?,?)").arg(QLatin1String(table)),
                                 {QStringLiteral("文件夹%1").arg(i), up, int(random.bounded(10))});
        if (id < 0) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(db.lastError()));
            std::exit(1);
        }
        ids << id;
    }
    db.commit();
    return ids;
}

// Wall-clock and client CPU time of one piece of work, median of several runs each.
struct Timing
{
    double wallMs = 0;
    double cpuMs = 0;
};

double cpuNowMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

Timing measure(int runs, const std::function<void()>& work)
{
    QList<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        const double c0 = cpuNowMs();
        t.start();
        work();
        wall << t.nsecsElapsed() / 1e6;
        cpu << cpuNowMs() - c0;
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall.at(wall.size() / 2), cpu.at(cpu.size() / 2)};
}

void print(const char* what, const Timing& t)
{
    std::printf("  %-58s %8.2f ms %8.2f ms\n", what, t.wallMs, t.cpuMs);
}

void runBench(Db& db, const QString& label, int runs)
{
    QRandomGenerator random(20240601);
    // Personal folders below Admin's root.
    const qint64 root = db.scalar(QStringLiteral("SELECT HxFwQX FROM T_User WHERE ZH='Admin'")).toLongLong();
    const QList<qint64> personal = addTree(db, "T_Hx_Class", root, random);
    // Public folders: 20 top folders with the rest below them.
    QList<qint64> tops;
    for (int i = 0; i < 20; ++i)
        tops << db.insertReturningId(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort) VALUES(?,0,0)"),
                                     {QStringLiteral("公共%1").arg(i)});
    QList<qint64> pub;
    for (int i = 0; i < 20; ++i) {
        const QList<qint64> part = [&] {
            QList<qint64> ids{tops.at(i)};
            db.transaction();
            for (int k = 0; k < kFolders / 20; ++k) {
                const qint64 up = ids.at(random.bounded(int(ids.size())));
                ids << db.insertReturningId(QStringLiteral("INSERT INTO T_Zx_Class(MC,UpID,Sort) VALUES(?,?,?)"),
                                            {QStringLiteral("子%1").arg(k), up, int(random.bounded(10))});
            }
            db.commit();
            return ids;
        }();
        pub << part;
    }
    // Admin sees ten top folders with inheritance, and 40 single folders elsewhere without it.
    QStringList entries;
    for (int i = 0; i < 10; ++i)
        entries << QStringLiteral("%1,1,111100").arg(tops.at(i));
    for (int i = 0; i < 40; ++i)
        entries << QStringLiteral("%1,1,100000").arg(pub.at(pub.size() / 2 + i * 50));
    db.run(QStringLiteral("UPDATE T_User SET ZxFwQX=? WHERE ZH='Admin'"), {entries.join(QLatin1Char(';'))});
    // A live database has statistics (autovacuum); a freshly filled one gets them here.
    if (db.kind() == DbKind::Postgres)
        db.run(QStringLiteral("ANALYZE"));

    CurrentUser user;
    user.usercode = QStringLiteral("Admin");
    user.hxfwqx = QString::number(root);
    TreeNode tree;
    FolderTrees::PublicLists lists;
    int personalNodes = 0, publicNodes = 0;
    const Timing trivial =
        measure(runs, [&] { db.scalar(QStringLiteral("SELECT ID FROM T_User WHERE ZH=?"), {user.usercode}); });
    const Timing personalTree = measure(runs, [&] {
        FolderTrees::LoadFolderTree(db, 1, user, true, &tree);
        personalNodes = countNodes(tree);
    });
    const Timing publicTree = measure(runs, [&] {
        FolderTrees::LoadFolderTree(db, 2, user, false, &tree, &lists);
        publicNodes = countNodes(tree);
    });
    QString descendants;
    const Timing descendantsOfRoot = measure(runs, [&] { descendants = FolderTrees::DescendantIds(db, root, 1); });
    const qint64 deep = pub.at(5 * (kFolders / 20) + kFolders / 20 - 1); // a folder inside an inheriting top
    const Timing path = measure(runs, [&] { FolderTrees::FolderPath(db, deep, 2); });
    bool granted = false;
    const Timing right = measure(
        runs, [&] { granted = Rights::HasFolderRight(db, deep, QStringLiteral("读取"), QStringLiteral("Admin")); });
    const Timing rightVisible = measure(runs, [&] {
        Rights::HasFolderRight(db, deep, QStringLiteral("读取"), QStringLiteral("Admin"), &lists.visibleIds);
    });

    std::printf("%s, median of %d runs %44s %11s\n", qPrintable(label), runs, "wall", "client CPU");
    print("for scale: one single-row statement", trivial);
    print(qPrintable(QStringLiteral("personal tree with special nodes, %1 nodes").arg(personalNodes)), personalTree);
    print(qPrintable(QStringLiteral("public tree with the rights expansion, %1 nodes").arg(publicNodes)), publicTree);
    print(qPrintable(QStringLiteral("DescendantIds of the personal root, %1 ids").arg(descendants.count(',') + 1)),
          descendantsOfRoot);
    print("FolderPath of a deep public folder", path);
    print(granted ? "HasFolderRight inherited (granted), visible list computed"
                  : "HasFolderRight inherited (REFUSED), visible list computed",
          right);
    print("HasFolderRight inherited, visible list given", rightVisible);
    Q_UNUSED(personal);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QString pgUrl = qEnvironmentVariable("PELMORA_TEST_PG_URL");
    int runs = 9;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--pg") && i + 1 < args.size())
            pgUrl = args.at(++i);
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
    }

    return BenchDatabases::runOnEach(pgUrl, false, [&](Db& db, const QString& label) { runBench(db, label, runs); });
}
