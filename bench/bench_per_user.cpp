// What a desk does most, with its rights judged by the database (per-user mode: the desk signed in as its own
// role, row security on every table) against the same work in shared-account mode, on the list benchmarks' office
// of 100,000 documents: the first page of the big personal tree, its quick search's first page, the personal and
// public trees, and opening (rebuilding) a 256 MiB document. Prints the medians and their ratio.
// Usage: bench_per_user [--pg postgresql://user@host/db] [--runs N] [--docs N] [--big-mib N]; PELMORA_TEST_PG_URL
// also names the server. PostgreSQL only: a scratch database is made next to the named one and dropped at the end,
// with the roles of its accounts.
#include "BenchArguments.h"
#include "ListFixture.h"
#include "app/PasswordHash.h"
#include "data/AccountRole.h"
#include "data/AccountRoles.h"
#include "data/CurrentUser.h"
#include "data/Db.h"
#include "data/DbUrl.h"
#include "data/FolderTrees.h"
#include "docstore/ContentStore.h"
#include "lists/ListLoader.h"
#include "lists/ListSearch.h"
#include "lists/ListTag.h"
#include "maintenance/PerUserMode.h"
#include "maintenance/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace ListFixture;

namespace {

// Password given to the role of kMe and to its account: it feeds the SCRAM verifier, the
// application hash and then the desk's sign-in, so all three must use this one value.
const QString kPassword = QStringLiteral("u0pass2026");

[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

// One named piece of desk work. It takes the connection as an argument so that the same closure
// can run first on the shared connection and then on the role's.
struct Work
{
    const char* name;
    std::function<QString(Db&)> run; // what it produced, to check both modes did the same
};

// Runs the work once untimed, then `runs` timed times, and returns the upper median. With 11 runs
// that is index 5, the sixth of eleven; with 4 runs it is index 2, the higher of the middle two.
// main keeps runs at 1 or more, so times is never empty.
double medianMs(int runs, const std::function<void()>& work)
{
    work(); // warm the caches
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times << t.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// Counts n and all its descendants, so a tree with no folders under its root still reports 1.
int countNodes(const TreeNode& n)
{
    int count = 1;
    for (const TreeNode& c : n.children)
        count += countNodes(c);
    return count;
}

// The big document: random bytes, so that nothing compresses them on the way.
qint64 storeBigDocument(Db& db, qint64 folder, int mib, const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        die(f.errorString());
    // A 1 MiB buffer, refilled with fresh random words before each write. fillRange over size()/4
    // quint32 values covers exactly its 1<<20 bytes.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < mib; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        f.write(block);
    }
    f.close();
    // The row insert and the content store share one transaction, so the commit makes them visible
    // together.
    if (!db.transaction())
        die(db.lastError());
    // The office's rows carry their ids, which the identity column has not counted.
    const qint64 id = db.scalar(QStringLiteral("SELECT MAX(ID) + 1 FROM T_FileInfo")).toLongLong();
    // FileSize is qint64(mib) << 20, for example 256 << 20 = 268,435,456 bytes. The cast comes
    // before the shift so that large --big-mib values do not overflow int.
    if (!db.run(QStringLiteral("INSERT INTO T_FileInfo(ID,FileName,FileExtName,FileSize,FileHXClass,Creator,UpID) "
                               "VALUES(?,'大文档','bin',?,?,?,0)"),
                {id, qint64(mib) << 20, folder, kMe}))
        die(db.lastError());
    QString error;
    // On an empty T_FileInfo, MAX(ID) + 1 is NULL and toLongLong gives 0, which this check
    // catches. Both error and lastError are appended because either may be the one set.
    if (id <= 0 || !ContentStore(db).storeFile(id, QStringLiteral("大文档"), QStringLiteral("bin"), path, {}, &error) ||
        !db.commit())
        die(QStringLiteral("storing the big document: ") + error + db.lastError());
    // The source file goes once stored; the "open" work rebuilds it from the database.
    QFile::remove(path);
    return id;
}

// The closures capture the fixture's root, me and bigId by value and dir by reference, so main's
// QTemporaryDir must outlive every run.
QList<Work> desksWork(const Fixture& f, qint64 bigId, const QTemporaryDir& dir)
{
    CurrentUser me;
    me.usercode = kMe;
    me.hxfwqx = QString::number(f.bigRoot);
    // Loads the first page of the personal-folder list on the big root, narrowed by kKeyword when
    // search is set. Its result reads like "N rows of M", which lets row count and total be
    // compared across modes.
    const auto page = [root = f.bigRoot](Db& db, bool search) {
        ListTag tag = ListTag::personalFolder(root);
        if (search)
            ListSearch::quickSearch(tag, kKeyword);
        const ListPage p = ListLoader::CreateTmpFileList(db, tag, kMe);
        if (!p.ok())
            die(p.error);
        return QStringLiteral("%1 rows of %2").arg(p.rows.size()).arg(p.count);
    };
    return {
        {"first page of my whole tree", [=](Db& db) { return page(db, false); }},
        {"search, first page", [=](Db& db) { return page(db, true); }},
        {"personal tree",
         [=](Db& db) {
             TreeNode tree;
             FolderTrees::LoadFolderTree(db, 1, me, true, &tree);
             return QStringLiteral("%1 folders").arg(countNodes(tree));
         }},
        {"public tree",
         [=](Db& db) {
             TreeNode tree;
             FolderTrees::PublicLists lists;
             FolderTrees::LoadFolderTree(db, 2, me, false, &tree, &lists);
             return QStringLiteral("%1 folders").arg(countNodes(tree));
         }},
        {"open the 256 MiB document",
         [=, &dir](Db& db) {
             QString error;
             const QString target = dir.filePath(QStringLiteral("opened.bin"));
             // Rebuilds the stored document into opened.bin. Only its size is compared, and the
             // file is removed so that each run writes afresh.
             if (!ContentStore(db).restoreToFile(bigId, QStringLiteral("大文档"), QStringLiteral("bin"), target, {},
                                                 &error))
                 die(QStringLiteral("open: ") + error);
             const qint64 size = QFileInfo(target).size();
             QFile::remove(target);
             return QStringLiteral("%1 bytes").arg(size);
         }},
    };
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // --pg overrides the environment variable. Index 0 is the program name, so pgAt must be above
    // 0, and a --pg with no value after it leaves the variable's URL in place.
    QString pgUrl = qEnvironmentVariable("PELMORA_TEST_PG_URL");
    const int pgAt = args.indexOf(QStringLiteral("--pg"));
    if (pgAt > 0 && pgAt + 1 < args.size())
        pgUrl = args.at(pgAt + 1);
    const int runs = std::max(1, BenchArguments::number(args, QStringLiteral("--runs"), 11));
    const int documents = std::max(100, BenchArguments::number(args, QStringLiteral("--docs"), 100000));
    const int bigMib = std::max(1, BenchArguments::number(args, QStringLiteral("--big-mib"), 256));
    // Without a server there is nothing to measure, so it notes this and ends with status 0.
    if (pgUrl.isEmpty()) {
        std::printf("per-user mode is PostgreSQL's: give --pg or PELMORA_TEST_PG_URL\n");
        return 0;
    }

    DbUrl adminUrl;
    QString error;
    Db admin;
    if (!DbUrl::parse(pgUrl, &adminUrl, &error) || !admin.open(adminUrl, &error))
        die(error);
    // Id128 gives hex digits only, with no braces or dashes. The name can therefore be spliced
    // unquoted into CREATE DATABASE, which takes no bound parameters.
    const QString name = QStringLiteral("pelmora_bench_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    if (!admin.run(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' "
                                  "LC_CTYPE 'C.UTF-8'")
                       .arg(name)))
        die(admin.lastError());
    // Same server and credentials as the admin connection, pointed at the scratch database.
    DbUrl url = adminUrl;
    url.dbName = name;
    QTemporaryDir dir;
    {
        // This connection fills the office, runs the shared mode and does the conversions. It
        // closes at the end of the block, before the drop.
        Db db;
        if (!db.open(url, &error) ||
            !Schema::install(db, {QStringLiteral("admin1"), QStringLiteral("system1")}, &error))
            die(error);
        QElapsedTimer fillTime;
        fillTime.start();
        const Fixture f = fill(db, documents);
        // Documents in a personal folder are its owner's; u0 sees the public folders, inheriting below each.
        if (!db.run(QStringLiteral("UPDATE T_FileInfo SET Creator=? WHERE FileHXClass IN (SELECT ID FROM T_Hx_Class "
                                   "WHERE ID=? OR UpID=? OR UpID IN (SELECT ID FROM T_Hx_Class WHERE UpID=?))"),
                    {kMe, f.bigRoot, f.bigRoot, f.bigRoot}))
            die(db.lastError());
        // Builds 50 entries "p,1,mask" joined by ';', with odd p taking 111100 and even p taking
        // 101000, as in "1,1,111100;2,1,101000". The result is stored in kMe's ZxFwQX.
        QStringList entries;
        for (int p = 1; p <= 50; ++p)
            entries << QStringLiteral("%1,1,%2").arg(p).arg(p % 2 ? QStringLiteral("111100")
                                                                  : QStringLiteral("101000"));
        if (!db.run(QStringLiteral("UPDATE T_User SET ZxFwQX=? WHERE ZH=?"), {entries.join(QLatin1Char(';')), kMe}))
            die(db.lastError());
        const qint64 bigId = storeBigDocument(db, f.bigRoot, bigMib, dir);
        // The result is not checked. It refreshes the statistics, so both modes plan from the same
        // ones.
        db.run(QStringLiteral("VACUUM ANALYZE"));
        std::printf("office of %d documents and a %d MiB one in %.1f s; median of %d runs\n", documents, bigMib,
                    fillTime.elapsed() / 1000.0, runs);

        const QList<Work> work = desksWork(f, bigId, dir);
        QList<double> shared;
        QStringList sharedOut;
        for (const Work& w : work) {
            QString out;
            // out keeps only the last run's output, which becomes the shared-mode reference for
            // run i.
            shared << medianMs(runs, [&] { out = w.run(db); });
            sharedOut << out;
        }

        // The conversion must come after all shared-mode runs. read then supplies the site from
        // which the role name is built.
        if (!PerUserMode::enable(db, &error))
            die(QStringLiteral("conversion: ") + error);
        PerUserState state;
        if (!PerUserMode::read(db, &state, &error))
            die(error);
        const QString role = AccountRole::roleName(state.site, kMe);
        const QString verifier = AccountRoles::scramVerifier(db, role, kPassword, &error);
        // Sets both the role's SCRAM verifier and the application's hash for kMe, so the password
        // works for the database sign-in below.
        if (verifier.isEmpty() || !db.run(QStringLiteral("SELECT pm_account_password(?, ?, ?)"),
                                          {kMe, verifier, PasswordHash::hash(kPassword)}))
            die(QStringLiteral("password: ") + error + db.lastError());
        {
            DbUrl deskUrl = url;
            deskUrl.user = role;
            deskUrl.password = kPassword;
            Db desk;
            if (!desk.open(deskUrl, &error))
                die(QStringLiteral("signing in as the role: ") + error);
            std::printf("  %-30s %10s %10s %6s %s\n", "work", "shared ms", "per-user", "ratio", "same result");
            // The same closures in the same order, so shared.at(i) and sharedOut.at(i) belong to
            // work i. The ratio is per-user over shared, for example 12.0 / 8.0 = 1.50.
            for (int i = 0; i < work.size(); ++i) {
                QString out;
                const double ms = medianMs(runs, [&] { out = work.at(i).run(desk); });
                std::printf("  %-30s %10.2f %10.2f %6.2f %s\n", work.at(i).name, shared.at(i), ms, ms / shared.at(i),
                            out == sharedOut.at(i)
                                ? "yes"
                                : qPrintable(QStringLiteral("NO: ") + sharedOut.at(i) + QStringLiteral(" / ") + out));
            }
        }
        // A failure to convert back is only reported; the database is dropped next anyway.
        if (!PerUserMode::disable(db, &error))
            std::fprintf(stderr, "converting back: %s\n", qPrintable(error));
    }
    // FORCE ends any connection still open on the scratch database. The result is not checked.
    admin.run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    return 0;
}
