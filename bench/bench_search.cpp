// Content and name search on generated documents (default 100,000, each a few KB of Chinese and English text
// stored as chunks): indexes them all and prints the indexing throughput, then the median time of a first page
// of a content search and of a name search through the index beside the scans they replace (the name LIKE scan
// of the list, and a scan of the stored texts).
// Usage: bench_search [--docs N] [--runs N] [--pg postgresql://user@host/db] [--keep] [--skip-sqlite];
// PELMORA_BENCH_PG_URL or PELMORA_TEST_PG_URL also selects PostgreSQL (a scratch database is made beside the named
// one). bench_search --searches-only DATABASE-URL [--runs N] times the searches again on a database an earlier
// run kept (sqlite:///path/bench.sqlite or postgresql://user@host/pelmora_bench_...).
#include "BenchDatabases.h"
#include "data/Db.h"
#include "data/DbUrl.h"
#include "data/TextRoutines.h"
#include "docstore/ContentStore.h"
#include "indexer/SearchIndexer.h"
#include "lists/ListLoader.h"
#include "lists/ListQuery.h"
#include "lists/ListSearch.h"
#include "lists/ListTag.h"
#include "search/ContentQuery.h"
#include "search/SearchTokens.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QString kMe = QStringLiteral("u0");

[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

const QStringList kChinese{"项目", "计划", "会议", "纪要", "合同", "审批", "部门", "采购", "预算", "报告", "进度",
                           "设计", "实现", "测试", "客户", "质量", "安全", "培训", "财务", "人员", "系统", "维护",
                           "方案", "需求", "分析", "市场", "销售", "风险", "评估", "总结", "通知", "文件"};
const QStringList kEnglish{"project", "plan", "meeting",  "contract", "review",   "budget", "report",
                           "design",  "test", "customer", "quality",  "safety",   "system", "market",
                           "sales",   "risk", "summary",  "notice",   "schedule", "team",   "office"};

QString generatedText(QRandomGenerator& random, int i)
{
    QString t;
    const int target = 2000 + random.bounded(3000); // bytes, roughly
    while (t.toUtf8().size() < target) {
        if (random.bounded(3) == 0) {
            for (int w = 0; w < 8; ++w)
                t += kEnglish.at(random.bounded(kEnglish.size())) + QLatin1Char(' ');
            t += QStringLiteral(". ");
        } else {
            for (int w = 0; w < 10; ++w)
                t += kChinese.at(random.bounded(kChinese.size()));
            t += QStringLiteral("。\n");
        }
    }
    // A phrase in one document of fifty (odd ones: half of them lie in the searching user's folders).
    if (i % 50 == 1)
        t += QStringLiteral("第三季度预算审查 Quarterly Budget Review");
    return t;
}

void fill(Db& db, int documents, qint64* root)
{
    QRandomGenerator random(20261213);
    if (!db.transaction())
        die(db.lastError());
    *root = db.insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('我的文件夹',0,0)"), {});
    QList<qint64> folders{*root};
    for (int c = 0; c < 100; ++c)
        folders << db.insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES(?,?,0)"),
                                        {QStringLiteral("项目%1").arg(c), *root});
    // Half of the documents lie in other users' folders.
    QList<qint64> others;
    for (int c = 0; c < 100; ++c)
        others << db.insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES(?,0,0)"),
                                       {QStringLiteral("其他%1").arg(c)});
    db.run(QStringLiteral("INSERT INTO T_User(ZH,XM,HxFwQX) VALUES(?,?,?)"), {kMe, QStringLiteral("用户0"), *root});
    ContentStore store(db);
    const QDateTime base(QDate(2025, 1, 1), QTime(8, 0));
    for (int i = 1; i <= documents; ++i) {
        const QString name = QStringLiteral("文档%1").arg(i) + (i % 23 == 0 ? QStringLiteral("预算") : QString());
        const QByteArray content = generatedText(random, i).toUtf8();
        const qint64 folder = i % 2 ? folders.at(random.bounded(folders.size())) : others.at(random.bounded(100));
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,FileKey,UpID,"
                           "AddTime,UpdateTime) VALUES(?,'txt',?,?,?,?,0,?,?)"),
            {name, qint64(content.size()), folder, kMe,
             i % 31 == 0 ? QStringLiteral("年度预算") : QStringLiteral("常规"), base.addSecs(i * 60),
             base.addSecs(i * 60)});
        QString error;
        if (id < 0 || !store.storeBytes(id, name, QStringLiteral("txt"), content, &error))
            die(QStringLiteral("cannot store document %1: %2 %3").arg(i).arg(error, db.lastError()));
        if (i % 5000 == 0) {
            if (!db.commit() || !db.transaction())
                die(db.lastError());
            std::fprintf(stderr, "  %d documents stored\n", i);
        }
    }
    if (!db.commit())
        die(db.lastError());
    db.run(db.kind() == DbKind::Postgres ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

double medianMs(int runs, const std::function<void()>& work)
{
    work(); // warm the caches
    QList<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        t << clock.nsecsElapsed() / 1e6;
    }
    std::sort(t.begin(), t.end());
    return t.at(t.size() / 2);
}

ListCondition listCondition(Db& db, const ListTag& tag)
{
    ListCondition c;
    QString error;
    if (!ListQuery::CreateStrWhereSQL(db, ListQuery::Window::MyFolder, tag, kMe, &c, &error))
        die(QStringLiteral("condition: ") + error + db.lastError());
    return c;
}

void report(const char* what, double indexMs, qint64 indexCount, double scanMs, qint64 scanCount)
{
    std::printf("  %-34s index %8.2f ms (%lld found)   scan %8.2f ms (%lld found)   %.1fx\n", what, indexMs,
                static_cast<long long>(indexCount), scanMs, static_cast<long long>(scanCount), scanMs / indexMs);
}

// Times the content and name searches of the user's whole personal folder (root), as its root's list searches.
void searches(Db& db, qint64 root, int runs)
{
    // The user's whole personal folder, as its root's list searches it.
    const ListTag folderTag = ListTag::personalFolder(root);
    // The scans the index replaces: every stored text of the folder read for the phrase, every name and keyword
    // matched with LIKE.
    auto textScan = [&](ListCondition& c, const QString& phrase) {
        c.add(QStringLiteral("T_FileInfo.ID IN (SELECT FileID FROM T_SearchText WHERE ") +
                  ContentQuery::containsSql(db, QStringLiteral("Body")) + QLatin1Char(')'),
              {SearchTokens::normalise(phrase)});
    };
    auto likeScan = [&](ListCondition& c, const QString& keyword) {
        const QVariant pattern = ContainsPattern(EscapeLikeText(keyword));
        c.add(QStringLiteral("(T_FileInfo.FileName LIKE ? ESCAPE '\\' OR T_FileInfo.FileKey LIKE ? ESCAPE '\\')"),
              {pattern, pattern});
    };
    // Times the first page of both and, where asked, dies when they find a different number of documents.
    auto compare = [&](const QString& what, const ListCondition& viaIndex, const ListCondition& scan, bool sameCount) {
        auto firstPage = [&](const ListCondition& c, qint64* count) {
            const ListPage page = ListLoader::loadPage(db, c, 1);
            if (!page.ok())
                die(QStringLiteral("page: ") + page.error);
            *count = page.count;
        };
        qint64 a = 0, b = 0;
        const double ia = medianMs(runs, [&] { firstPage(viaIndex, &a); });
        const double sb = medianMs(runs, [&] { firstPage(scan, &b); });
        report(qPrintable(what), ia, a, sb, b);
        if (sameCount && a != b)
            die(QStringLiteral("%1 found %2 through the index and %3 by the scan").arg(what).arg(a).arg(b));
    };
    for (const QString& phrase :
         {QStringLiteral("第三季度预算审查"), QStringLiteral("quarterly budget review"), QStringLiteral("预算")}) {
        ListTag tag = folderTag;
        ListSearch::Advanced fields;
        fields.content = phrase;
        ListSearch::advancedSearch(tag, fields);
        ListCondition scan = listCondition(db, folderTag);
        textScan(scan, phrase);
        compare(QStringLiteral("content \"%1\"").arg(phrase), listCondition(db, tag), scan, false);
    }
    {
        // A name and a phrase in one advanced search: the two index conditions must not multiply each other's work.
        ListTag tag = folderTag;
        ListSearch::Advanced fields;
        fields.keyword = QStringLiteral("预算");
        fields.content = QStringLiteral("第三季度预算审查");
        ListSearch::advancedSearch(tag, fields);
        ListCondition scan = listCondition(db, folderTag);
        likeScan(scan, fields.keyword);
        textScan(scan, fields.content);
        compare(QStringLiteral("name \"预算\" + content phrase"), listCondition(db, tag), scan, true);
    }
    for (const QString& keyword : {QStringLiteral("预算"), QStringLiteral("文档4242"), QStringLiteral("年度")}) {
        ListTag tag = folderTag;
        ListSearch::quickSearch(tag, keyword);
        ListCondition scan = listCondition(db, folderTag);
        likeScan(scan, keyword);
        compare(QStringLiteral("name \"%1\"").arg(keyword), listCondition(db, tag), scan, true);
    }
}

int searchesOnly(const QString& url, int runs)
{
    DbUrl parsed;
    QString error;
    Db db;
    if (!DbUrl::parse(url, &parsed, &error) || !db.open(parsed, &error))
        die(error);
    bool ok = false;
    const QVariant root =
        db.scalar(QStringLiteral("SELECT MIN(ID) FROM T_Hx_Class WHERE MC = '我的文件夹' AND UpID = 0"), {}, &ok);
    if (!ok || root.isNull())
        die(QStringLiteral("no bench data in ") + url);
    std::printf("%s\n", db.kind() == DbKind::Postgres ? "PostgreSQL" : "SQLite");
    searches(db, root.toLongLong(), runs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int documents = 100000;
    int runs = 7;
    bool keep = false;
    bool sqlite = true;
    QString kept;
    QString pg = qEnvironmentVariable("PELMORA_BENCH_PG_URL", qEnvironmentVariable("PELMORA_TEST_PG_URL"));
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--docs") && i + 1 < args.size())
            documents = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--pg") && i + 1 < args.size())
            pg = args.at(++i);
        else if (args.at(i) == QLatin1String("--keep"))
            keep = true;
        else if (args.at(i) == QLatin1String("--skip-sqlite"))
            sqlite = false;
        else if (args.at(i) == QLatin1String("--searches-only") && i + 1 < args.size())
            kept = args.at(++i);
        else
            die(QStringLiteral("usage: bench_search [--docs N] [--runs N] [--pg URL] [--keep] [--skip-sqlite]\n"
                               "       bench_search --searches-only DATABASE-URL [--runs N]"));
    }
    if (!kept.isEmpty())
        return searchesOnly(kept, runs);
    return BenchDatabases::runOnEach(pg, keep, [&](Db& db, const QString& label) {
        if (!sqlite && db.kind() == DbKind::Sqlite)
            return;
        std::printf("%s, %d documents\n", qPrintable(label), documents);
        std::fflush(stdout);
        qint64 root = 0;
        QElapsedTimer clock;
        clock.start();
        fill(db, documents, &root);
        std::printf("  stored in %.1f s\n", clock.elapsed() / 1000.0);

        SearchIndexer indexer(db);
        SearchIndexer::Stats stats;
        QString error;
        clock.restart();
        // The rate over each stretch of 10,000 documents shows whether indexing slows as the index grows.
        qint64 indexed = 0;
        qint64 stretchStart = 0;
        indexer.setAfterDocument([&](qint64) {
            if (++indexed % 10000 != 0)
                return;
            const qint64 now = clock.elapsed();
            std::printf("    %lld documents indexed, %.0f documents/s over the last 10,000\n",
                        static_cast<long long>(indexed), 10000 * 1000.0 / qMax<qint64>(1, now - stretchStart));
            std::fflush(stdout);
            stretchStart = now;
        });
        if (!indexer.runPass(&stats, &error))
            die(QStringLiteral("index: ") + error);
        const double seconds = clock.elapsed() / 1000.0;
        std::printf("  indexed %lld documents (%lld unreadable) in %.1f s: %.0f documents/s, %.2f MB/s\n",
                    static_cast<long long>(stats.documents), static_cast<long long>(stats.unreadable), seconds,
                    stats.documents / seconds, stats.bytes / 1e6 / seconds);
        db.run(db.kind() == DbKind::Postgres ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
        std::fflush(stdout);

        searches(db, root, runs);
        std::fflush(stdout);
    });
}
