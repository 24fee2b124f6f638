/*
 * Fills a database that already has its schema with a repeatable office for the list benchmarks.
 * fill builds each table's rows in memory from a seeded generator, so the same document count
 * gives the same data on every run. It hands each table to bulkInsert, which writes the rows in
 * 400-row multi-row INSERTs inside one transaction. Documents take their folders from the ids
 * collected while building the tree, and shares, placements, logs and messages point only at
 * document ids 1..documents. Any failure prints a message and ends the program with status 1.
 */
#include "ListFixture.h"

#include "data/Db.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ListFixture {

namespace {

// Prints what and exits with status 1, so callers need no error path.
[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

} // namespace

void bulkInsert(Db& db, const QString& table, const QStringList& columns, const QList<QVariantList>& rows)
{
    // Example: 1,050 rows run as two batches through the statement prepared once for 400 rows,
    // then 250 rows through one prepared for that size alone.
    constexpr int kBatch = 400;
    // One row's placeholder group, e.g. (?,?,?) for three columns.
    const QString one =
        QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    auto statement = [&](int n) -> QString {
        return QStringLiteral("INSERT INTO ") + table + QLatin1Char('(') + columns.join(QLatin1Char(',')) +
               QStringLiteral(") VALUES ") + QStringList(n, one).join(QLatin1Char(','));
    };
    if (!db.transaction())
        die(db.lastError());
    QSqlQuery full(db.handle());
    if (!full.prepare(statement(kBatch)))
        die(QStringLiteral("prepare: ") + table);
    for (int start = 0; start < rows.size(); start += kBatch) {
        const int n = std::min<int>(kBatch, rows.size() - start);
        QSqlQuery part(db.handle());
        QSqlQuery* q = &full;
        if (n < kBatch) {
            part.prepare(statement(n));
            q = &part;
        }
        // Placeholders are numbered across the whole statement, so a row's values follow those of
        // the rows before it in the batch.
        int at = 0;
        for (int r = start; r < start + n; ++r) {
            for (const QVariant& v : rows.at(r))
                q->bindValue(at++, db.dialect().bindValue(v));
        }
        if (!q->exec())
            die(QStringLiteral("insert into ") + table + QStringLiteral(" failed"));
    }
    if (!db.commit())
        die(db.lastError());
}

Fixture fill(Db& db, int documents)
{
    // A fixed seed makes sizes, folders, creators, shares and logs the same on every run.
    QRandomGenerator random(20240601);
    Fixture f;
    f.documents = documents;
    // My tree: root, 9 children, 27 grandchildren each (253 folders); the rest under 13 other users' roots.
    QList<QVariantList> folders;
    QList<qint64> folderIds;
    // Folder ids run from kFirstFolder upward, so the big root is 1001 and the 500 folders end at
    // 1500.
    qint64 next = kFirstFolder;
    auto addFolder = [&](qint64 up, const QString& name) {
        folders << QVariantList{next, name, up};
        folderIds << next;
        return next++;
    };
    f.bigRoot = addFolder(0, QStringLiteral("我的文件夹"));
    for (int c = 0; c < 9; ++c) {
        const qint64 child = addFolder(f.bigRoot, QStringLiteral("部门%1").arg(c));
        for (int g = 0; g < 27; ++g)
            addFolder(child, QStringLiteral("项目%1-%2").arg(c).arg(g));
    }
    // The remaining 247 folders go in groups of one root and up to 18 children, 19 each, which
    // makes exactly 13 roots.
    for (int r = 0; folderIds.size() < kFolders; ++r) {
        const qint64 root = addFolder(0, QStringLiteral("其他%1").arg(r));
        for (int c = 0; c < 18 && folderIds.size() < kFolders; ++c)
            addFolder(root, QStringLiteral("其他%1-%2").arg(r).arg(c));
    }
    bulkInsert(db, QStringLiteral("T_Hx_Class"), {"ID", "MC", "UpID"}, folders);

    QList<QVariantList> users;
    // Only u0 gets the big root's id in its third column; the rest leave it empty.
    for (int u = 0; u < kUsers; ++u)
        users << QVariantList{QStringLiteral("u%1").arg(u), QStringLiteral("用户%1").arg(u),
                              u == 0 ? QString::number(f.bigRoot) : QString()};
    bulkInsert(db, QStringLiteral("T_User"), {"ZH", "XM", "HxFwQX"}, users);

    QList<QVariantList> zx;
    for (int p = 1; p <= 50; ++p)
        zx << QVariantList{p, QStringLiteral("公共%1").arg(p), 0};
    bulkInsert(db, QStringLiteral("T_Zx_Class"), {"ID", "MC", "UpID"}, zx);

    // Documents 1..documents, then versions; names carry the keyword now and then.
    const QStringList exts{"doc", "xls", "ppt", "pdf", "txt", "docx"};
    const QDateTime base(QDate(2020, 1, 1), QTime(8, 0));
    QList<QVariantList> docs;
    docs.reserve(documents + documents / 10);
    const QStringList columns{"ID",   "FileName", "FileExtName", "FileSize", "FileHXClass", "Creator",   "FileKey",
                              "UpID", "FileVers", "IsDel",       "IsKey",    "AddTime",     "UpdateTime"};
    // Each document is ten minutes after the one before, and every 10th gets 2 in FileVers.
    // Folders are drawn at random from all 500, so about half of the documents land in the big
    // tree's 253 folders.
    for (int i = 1; i <= documents; ++i) {
        const QString name = QStringLiteral("文档%1").arg(i) + (i % 23 == 0 ? kKeyword : QString());
        const QDateTime at = base.addSecs(qint64(i) * 600);
        docs << QVariantList{i,
                             name,
                             exts.at(i % exts.size()),
                             qint64(random.bounded(5000000)),
                             folderIds.at(random.bounded(kFolders)),
                             QStringLiteral("u%1").arg(random.bounded(kUsers)),
                             i % 31 == 0 ? QStringLiteral("年度预算") : QStringLiteral("常规"),
                             0,
                             i % 10 == 0 ? 2 : 1,
                             i % 50 == 0 ? 1 : 0,
                             i % 40 == 0 ? 1 : 0,
                             at,
                             at};
    }
    // One extra row per 10th document, ids documents+1 onward, with that document's number in UpID
    // and folder 0. With 100,000 documents these are ids 100001 to 110000, which the reserve above
    // allows for.
    for (int i = 10, id = documents + 1; i <= documents; i += 10, ++id)
        docs << QVariantList{id,
                             QStringLiteral("文档%1").arg(i),
                             exts.at(i % exts.size()),
                             1000,
                             0,
                             QStringLiteral("u0"),
                             QString(),
                             i,
                             1,
                             0,
                             0,
                             base,
                             base};
    bulkInsert(db, QStringLiteral("T_FileInfo"), columns, docs);

    QList<QVariantList> shares, placements, logs, messages;
    // bounded(documents) gives 0..documents-1, so the +1 keeps every reference within documents
    // 1..documents and never reaches a version row.
    for (int s = 0; s < documents / 5; ++s)
        shares << QVariantList{1 + random.bounded(documents), QStringLiteral("u%1").arg(random.bounded(kUsers)), 0};
    // Placements name one of the 50 public folders inserted above.
    for (int p = 0; p < documents / 10; ++p)
        placements << QVariantList{1 + random.bounded(50), 1 + random.bounded(documents)};
    for (int l = 0; l < documents * 3; ++l)
        logs << QVariantList{1 + random.bounded(documents), QStringLiteral("打开文档"),
                             QStringLiteral("u%1").arg(random.bounded(kUsers))};
    for (int m = 0; m < documents / 20; ++m)
        messages << QVariantList{QStringLiteral("u%1").arg(random.bounded(kUsers)), 1 + random.bounded(documents), 3};
    bulkInsert(db, QStringLiteral("T_FileShare"), {"FileID", "UserCode", "IsReadOnly"}, shares);
    bulkInsert(db, QStringLiteral("T_Zx_Class_File"), {"Zx_Class_ID", "FileID"}, placements);
    bulkInsert(db, QStringLiteral("T_FileOpenLog"), {"FileID", "Cznr", "UserCode"}, logs);
    bulkInsert(db, QStringLiteral("T_MessageBox"), {"UserCode", "FileID", "MessageType"}, messages);
    // A live database has statistics and, on PostgreSQL, a visibility map (autovacuum) that lets counts read
    // the index alone; a freshly filled one gets them here.
    if (!db.run(db.kind() == DbKind::Postgres ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE")))
        die(db.lastError());
    // Only the big root and the document count are returned; the other ids follow from the
    // constants.
    return f;
}

} // namespace ListFixture
