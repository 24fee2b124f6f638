// Bringing a file share in with "pelmoractl import-dir", interrupted and run again, then a backup of the
// result and its restore into an empty database, on SQLite and PostgreSQL.
//
//   bench_import_dir [--files N] [--folders F] [--kib K] [--pg URL] [--keep]
//
// The tree holds N files (default 2000) spread over F folders (default 200: F/10 top directories of ten
// subdirectories), each file about K KiB (default 16; sizes vary from half to one and a half times that). The
// first run is killed (SIGKILL) once it reports half of the files; the second run must bring the rest in,
// skipping what is in. Printed: the times of both runs, files per second, whether every file is in exactly
// once, fsck of the database, and the time and size of the backup and of the restore (with fsck of the copy).
// PostgreSQL: --pg, else PELMORA_BENCH_PG_URL, else PELMORA_TEST_PG_URL names a server on which scratch
// databases are created and dropped.

#include "BenchDatabases.h"
#include "data/CurrentUser.h"
#include "data/Db.h"
#include "data/DbUrl.h"
#include "data/FolderTable.h"
#include "docstore/DirectoryImport.h"
#include "folders/FolderEditing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

namespace {

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

QString mib(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB");
}

QString secs(qint64 ms)
{
    return QString::number(ms / 1000.0, 'f', 1) + QStringLiteral(" s");
}

// The tree; its total size.
qint64 makeTree(const QString& root, int files, int folders, qint64 kib)
{
    qint64 total = 0;
    quint32 x = 12345;
    QByteArray block;
    for (int n = 0; n < files; ++n) {
        const int k = n % folders;
        const QString dir =
            QStringLiteral("部门%1/项目%2").arg(k / 10, 2, 10, QLatin1Char('0')).arg(k % 10, 2, 10, QLatin1Char('0'));
        QDir(root).mkpath(dir);
        const qint64 size = kib * 512 + (qint64(n) * 7919) % (kib * 1024);
        block.resize(size);
        for (qint64 i = 0; i < size; ++i) {
            x = x * 1103515245u + 12345u;
            block[i] = char(x >> 24);
        }
        QFile f(root + QLatin1Char('/') + dir + QStringLiteral("/文档%1.docx").arg(n, 5, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly) || f.write(block) != size)
            return -1;
        total += size;
    }
    return total;
}

// The reports are read in English, whatever the desktop's language.
QProcessEnvironment englishEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    return env;
}

int runCtl(const QStringList& args, QByteArray* output, qint64* ms)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(englishEnvironment());
    p.start(QStringLiteral(PELMORACTL_EXE), args);
    p.waitForFinished(-1);
    *ms = t.elapsed();
    *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QByteArray lastLine(const QByteArray& text, const QByteArray& start)
{
    QByteArray found;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(start))
            found = line;
    }
    return found;
}

struct Options
{
    int files = 2000;
    int folders = 200;
    qint64 kib = 16;
    QString pgUrl;
    bool keep = false;
};

void bench(Db& db, const QString& label, const Options& o, const QString& tree, qint64 treeBytes,
           const QString& scratch)
{
    out() << label << ": " << o.files << " files in " << o.folders << " folders (" << mib(treeBytes) << ")\n";
    CurrentUser admin;
    DirectoryImport::loadUser(db, QStringLiteral("Admin"), &admin);
    qint64 root = 0;
    DirectoryImport(db, admin).findFolder(QStringLiteral("系统管理员的文件夹"), &root);
    FolderEditing::Fields fields;
    fields.mc = QStringLiteral("导入");
    fields.upId = root;
    qint64 target = 0;
    FolderEditing(db, admin).savePersonal(0, fields, &target);
    const QString url = db.url().toString();
    const QStringList importArgs{QStringLiteral("import-dir"), tree,
                                 QStringLiteral("--db"),       url,
                                 QStringLiteral("--user"),     QStringLiteral("Admin"),
                                 QStringLiteral("--folder"),   QStringLiteral("系统管理员的文件夹/导入")};

    // First run, killed half-way.
    QElapsedTimer t;
    t.start();
    QProcess first;
    first.setProcessEnvironment(englishEnvironment());
    first.start(QStringLiteral(PELMORACTL_EXE), importArgs);
    first.waitForStarted();
    const QByteArray marker = QStringLiteral("[%1/%2]").arg(o.files / 2).arg(o.files).toUtf8();
    QByteArray seen;
    while (!seen.contains(marker) && first.state() == QProcess::Running) {
        first.waitForReadyRead(1000);
        seen += first.readAllStandardOutput();
    }
    first.kill();
    first.waitForFinished();
    const qint64 firstMs = t.elapsed();
    const qint64 inAfterKill = db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE IsMB=0")).toLongLong();
    out() << "  first run killed after " << inAfterKill << " files: " << secs(firstMs) << "\n";

    // Second run to the end.
    QByteArray report;
    qint64 ms = 0;
    const int status = runCtl(importArgs + QStringList{QStringLiteral("--quiet")}, &report, &ms);
    out() << "  second run (exit status " << status << ", " << secs(ms) << "): " << lastLine(report, "imported ")
          << "\n";
    out() << "  whole tree: " << QString::number(o.files / ((firstMs + ms) / 1000.0), 'f', 1)
          << " files/s over both runs\n";

    // Every file exactly once: one document per folder and name, as many as there are files.
    const qint64 documents = db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE IsMB=0")).toLongLong();
    const qint64 distinct =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT FileHXClass, FileName FROM T_FileInfo WHERE "
                                 "IsMB=0) d"))
            .toLongLong();
    FolderTable table;
    table.loadAll(db, 1);
    out() << "  documents " << documents << ", distinct folder and name " << distinct << ", folders made "
          << table.descendants(target).size() << ": "
          << (documents == o.files && distinct == o.files ? "every file in once" : "MISMATCH") << "\n";
    runCtl({QStringLiteral("fsck"), QStringLiteral("--db"), url}, &report, &ms);
    out() << "  fsck (" << secs(ms) << "): " << report.trimmed() << "\n";

    // Backup, then restore into an empty database.
    const QString backup = scratch + QLatin1Char('/') + label + QStringLiteral(".backup");
    runCtl({QStringLiteral("backup"), QStringLiteral("--db"), url, QStringLiteral("--out"), backup}, &report, &ms);
    out() << "  backup: " << secs(ms) << ", " << mib(QFileInfo(backup).size()) << " (" << report.trimmed() << ")\n";
    DbUrl restored;
    Db admin2;
    QString emptyName;
    if (db.kind() == DbKind::Sqlite) {
        restored = DbUrl::sqlite(scratch + QStringLiteral("/restored.sqlite"));
    } else {
        DbUrl adminUrl;
        QString error;
        DbUrl::parse(o.pgUrl, &adminUrl, &error);
        admin2.open(adminUrl);
        emptyName = QStringLiteral("pelmora_bench_r") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        admin2.run(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' "
                                  "LC_CTYPE 'C.UTF-8'")
                       .arg(emptyName));
        restored = adminUrl;
        restored.dbName = emptyName;
    }
    runCtl({QStringLiteral("restore"), QStringLiteral("--db"), restored.toString(), QStringLiteral("--in"), backup},
           &report, &ms);
    out() << "  restore into an empty database: " << secs(ms) << " ("
          << report.trimmed().replace('\n', QByteArray("; ")) << ")\n";
    out().flush();
    if (!emptyName.isEmpty() && !o.keep)
        admin2.run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(emptyName));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--files"))
            o.files = next.toInt(), ++i;
        else if (a == QLatin1String("--folders"))
            o.folders = next.toInt(), ++i;
        else if (a == QLatin1String("--kib"))
            o.kib = next.toLongLong(), ++i;
        else if (a == QLatin1String("--pg"))
            o.pgUrl = next, ++i;
        else if (a == QLatin1String("--keep"))
            o.keep = true;
        else {
            QTextStream(stderr) << "usage: bench_import_dir [--files N] [--folders F] [--kib K] [--pg URL] [--keep]\n";
            return 2;
        }
    }
    if (o.files <= 0 || o.folders <= 0 || o.kib <= 0) {
        QTextStream(stderr) << "bench_import_dir: --files, --folders and --kib must be positive\n";
        return 2;
    }
    if (o.pgUrl.isEmpty())
        o.pgUrl = qEnvironmentVariable("PELMORA_BENCH_PG_URL", qEnvironmentVariable("PELMORA_TEST_PG_URL"));
    QTemporaryDir scratch;
    scratch.setAutoRemove(!o.keep);
    const QString tree = scratch.filePath(QStringLiteral("share"));
    const qint64 bytes = makeTree(tree, o.files, o.folders, o.kib);
    if (bytes < 0) {
        QTextStream(stderr) << "bench_import_dir: cannot write the tree under " << tree << "\n";
        return 1;
    }
    return BenchDatabases::runOnEach(o.pgUrl, o.keep, [&](Db& db, const QString& label) {
        const QString dir = scratch.filePath(label);
        QDir().mkpath(dir);
        bench(db, label, o, tree, bytes, dir);
    });
}
