// Loads pages of the my-folder list from 100,000 documents in 500 folders (with versions, shares, public-folder
// placements, access-log rows and messages) and prints the median time of each load beside the time of one
// hand-written query that returns the same page rows, counts, folder paths and total.
// Usage: bench_list_page [--pg postgresql://user@host/db] [--runs N] [--docs N]; PELMORA_TEST_PG_URL also selects
// PostgreSQL (a scratch database is created next to the named one and dropped at the end).
#include "BenchDatabases.h"
#include "ListFixture.h"
#include "data/Db.h"
#include "lists/ListLoader.h"
#include "lists/ListPager.h"
#include "lists/ListQuery.h"
#include "lists/ListSearch.h"
#include "lists/ListTag.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using namespace ListFixture;

bool g_detail = false; // --detail: also time the loader's steps

[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

// Runs the pieces of work in turn, so that all see the same load on a shared machine, and gives their medians.
QList<double> medianMs(int runs, const QList<std::function<void()>>& work)
{
    QList<QList<double>> times(work.size());
    for (const auto& w : work)
        w(); // warm the caches
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < work.size(); ++k) {
            QElapsedTimer t;
            t.start();
            work.at(k)();
            times[k] << t.nsecsElapsed() / 1e6;
        }
    }
    QList<double> medians;
    for (QList<double>& t : times) {
        std::sort(t.begin(), t.end());
        medians << t.at(t.size() / 2);
    }
    return medians;
}

// One row as both ways produce it, for the equality check.
QString rowText(qint64 id, const QString& name, int versions, int placed, int shares, int logs, const QString& path)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(id)
        .arg(name)
        .arg(versions)
        .arg(placed)
        .arg(shares)
        .arg(logs)
        .arg(path);
}

// A hand-written single query for the same page: the subtree with its paths, the page, the counts and the total.
// The total comes from its own count, which can read an index alone. A window count over the page query
// (COUNT(*) OVER ()) evaluates the condition once but materialises every matching row: it was tried and was
// slower in every case here, up to seconds on PostgreSQL.
QStringList bestQuery(Db& db, qint64 root, qint64 page, bool search, qint64* total)
{
    const QString where =
        QStringLiteral(" WHERE f.IsDel = 0 AND f.UpID = 0 AND f.FileHXClass IN (SELECT ID FROM tree)") +
        (search ? QStringLiteral(" AND (f.FileName LIKE ? ESCAPE '\\' OR f.FileKey LIKE ? ESCAPE '\\')") : QString());
    const QString tree = QStringLiteral(
        "WITH RECURSIVE tree(ID, Path) AS ("
        " SELECT ID, '\\\\' || MC FROM T_Hx_Class WHERE ID = ?"
        " UNION ALL SELECT c.ID, t.Path || '\\\\' || c.MC FROM T_Hx_Class c JOIN tree t ON c.UpID = t.ID),");
    const QString pageRows = QStringLiteral("SELECT f.ID, f.FileName, f.FileExtName, f.FileVers, f.FileSize, "
                                            "f.FileHXClass, f.Creator, f.AddTime, f.UpdateTime, f.IsKey");
    const QString cut = QStringLiteral(" ORDER BY f.ID DESC") +
                        db.dialect().limitOffset(ListLoader::kPageSize, (page - 1) * ListLoader::kPageSize);
    const QString counts = QStringLiteral(" (SELECT COUNT(*) FROM T_FileInfo v WHERE v.ID = p.ID OR v.UpID = p.ID),"
                                          " (SELECT COUNT(*) FROM T_Zx_Class_File z WHERE z.FileID = p.ID),"
                                          " (SELECT COUNT(*) FROM T_FileShare s WHERE s.FileID = p.ID),"
                                          " (SELECT COUNT(*) FROM T_FileOpenLog l WHERE l.FileID = p.ID), t.Path,"
                                          " p.FileExtName, p.FileVers, p.FileSize, p.Creator, p.AddTime, "
                                          "p.UpdateTime, p.IsKey");
    const QString sql =
        tree + QStringLiteral(" total AS (SELECT COUNT(*) AS n FROM T_FileInfo f") + where +
        QStringLiteral("), page AS (") + pageRows + QStringLiteral(" FROM T_FileInfo f") + where + cut +
        QStringLiteral(") SELECT p.ID, p.FileName, total.n,") + counts +
        QStringLiteral(" FROM page p CROSS JOIN total LEFT JOIN tree t ON t.ID = p.FileHXClass ORDER BY p.ID DESC");
    const QString pattern = QStringLiteral("%") + kKeyword + QStringLiteral("%");
    QVariantList values{root};
    if (search)
        values << pattern << pattern << pattern << pattern;
    QSqlQuery q = db.exec(sql, values);
    if (!q.isActive())
        die(QStringLiteral("best query: ") + db.lastError());
    QStringList rows;
    while (q.next()) {
        *total = q.value(2).toLongLong();
        rows << rowText(q.value(0).toLongLong(), q.value(1).toString(), q.value(3).toInt(), q.value(4).toInt(),
                        q.value(5).toInt(), q.value(6).toInt(), q.value(7).toString());
    }
    return rows;
}

void runBench(Db& db, const QString& label, int runs, int documents)
{
    QElapsedTimer fillTime;
    fillTime.start();
    const Fixture f = fill(db, documents);
    const qint64 rowsInserted =
        db.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM T_FileInfo) + (SELECT COUNT(*) FROM T_FileShare) + "
                                 "(SELECT COUNT(*) FROM T_Zx_Class_File) + (SELECT COUNT(*) FROM T_FileOpenLog) + "
                                 "(SELECT COUNT(*) FROM T_MessageBox)"))
            .toLongLong();
    std::printf("%s: fixture of %lld rows in %.1f s; median of %d runs\n", qPrintable(label), (long long)rowsInserted,
                fillTime.elapsed() / 1000.0, runs);
    std::printf("  %-30s %10s %10s %6s %s\n", "load", "loader ms", "query ms", "ratio", "rows, pages, same rows");

    struct Case
    {
        const char* name;
        bool search;
        bool middle;
    };
    const Case cases[] = {{"first page of my whole tree", false, false},
                          {"middle page of my whole tree", false, true},
                          {"search, first page", true, false}};
    for (const Case& c : cases) {
        ListTag tag = ListTag::personalFolder(f.bigRoot);
        if (c.search)
            ListSearch::quickSearch(tag, kKeyword);
        ListPage page = ListLoader::CreateTmpFileList(db, tag, kMe);
        if (!page.ok())
            die(page.error);
        if (c.middle)
            ListPager::jump(tag, QString::number(page.pages / 2));
        const QString startTag = tag.text();
        qint64 total = 0;
        QStringList best;
        const QList<double> ms =
            medianMs(runs, {[&] {
                                tag.setText(startTag);
                                page = ListLoader::CreateTmpFileList(db, tag, kMe);
                            },
                            [&] { best = bestQuery(db, f.bigRoot, page.page, c.search, &total); }});
        QStringList loaded;
        for (const ListRow& r : page.rows)
            loaded << rowText(r.id, r.fileName, r.versionCount, r.publicCount, r.shareCount, r.logCount, r.folderPath);
        const bool same = loaded == best && total == page.count;
        std::printf("  %-30s %10.2f %10.2f %6.2f %d of %lld, page %lld/%lld, %s\n", c.name, ms.at(0), ms.at(1),
                    ms.at(0) / ms.at(1), int(page.rows.size()), (long long)page.count, (long long)page.page,
                    (long long)page.pages, same ? "yes" : "NO");
        if (!g_detail)
            continue;
        // Where the loader's time goes, step by step.
        tag.setText(startTag);
        ListCondition condition;
        auto timeOf = [&](const std::function<void()>& work) {
            QList<double> times;
            for (int i = 0; i < runs; ++i) {
                QElapsedTimer t;
                t.start();
                work();
                times << t.nsecsElapsed() / 1e6;
            }
            std::sort(times.begin(), times.end());
            return times.at(times.size() / 2);
        };
        const double buildMs =
            timeOf([&] { ListQuery::CreateStrWhereSQL(db, ListQuery::Window::MyFolder, tag, kMe, &condition); });
        const double countMs = timeOf([&] {
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE ") + condition.text(), condition.values());
        });
        QList<ListRow> rows;
        const double rowsMs = timeOf([&] {
            ListLoader::loadRows(db, condition, (page.page - 1) * ListLoader::kPageSize, ListLoader::kPageSize, false,
                                 &rows);
        });
        std::printf("      condition %.2f ms, count %.2f ms, page rows with counts and paths %.2f ms\n", buildMs,
                    countMs, rowsMs);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QString pgUrl = qEnvironmentVariable("PELMORA_TEST_PG_URL");
    int runs = 21;
    int documents = 100000;
    bool keep = false; // leave both databases behind for a closer look at the plans
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--pg") && i + 1 < args.size())
            pgUrl = args.at(++i);
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--docs") && i + 1 < args.size())
            documents = std::max(100, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--detail"))
            g_detail = true;
        else if (args.at(i) == QLatin1String("--keep"))
            keep = true;
    }

    return BenchDatabases::runOnEach(pgUrl, keep,
                                     [&](Db& db, const QString& label) { runBench(db, label, runs, documents); });
}
