// Copying a large document through the copy command (DocumentCopy: a new row and its chunks copied inside the
// database), against the same rows copied by one raw INSERT ... SELECT through the database's own client
// library, on SQLite and PostgreSQL. Each measured copy runs in a child process of its own, so that its peak
// resident memory (getrusage ru_maxrss) is its own.
//
//   bench_copy [--size MIB] [--runs N] [--pg URL] [--no-sqlite] [--no-pg] [--dir DIR]
//
// PostgreSQL: --pg, else PELMORA_BENCH_PG_URL, else PELMORA_TEST_PG_URL names a server on which a scratch
// database is created and dropped.

#include "data/CurrentUser.h"
#include "data/Db.h"
#include "data/DbUrl.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentCopy.h"
#include "maintenance/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <algorithm>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

// Measures DocumentCopy::copy on a stored document of --size MiB against one INSERT ... SELECT
// that duplicates the same chunk rows under another FileID through sqlite3 or libpq. The parent
// writes the source file and has a child prepare each database (schema, a folder, a user, the
// stored source and a raw target row) and report the IDs on a READY line. It then spawns one child
// per copy, which cleans up untimed, times the copy and prints a RESULT line with its memory
// readings. The parent keeps the medians and the highest-peak sample per side, prints one table
// row per database and checks that the last copy restores into the source's bytes.
const QString kExt = QStringLiteral("bin");
const QString kSourceName = QStringLiteral("bench_source");
const QString kUser = QStringLiteral("bench");

QTextStream& out()
{
    // One stream on stdout shared by the parent's table and the child's READY, RESULT or FAILED
    // line; main flushes it before each exit.
    static QTextStream s(stdout);
    return s;
}

// A line of /proc/self/status in KiB. VmHWM is this process image's peak resident size: getrusage's ru_maxrss
// (also printed) keeps the parent's peak across fork and exec on Linux, so it cannot show less than the parent.
qint64 statusKiB(const char* key)
{
    // Returns the first number after "key:", e.g. 53248 from "VmHWM:   53248 kB"; -1 when the file
    // or the key is missing.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

qint64 maxRssKiB()
{
    // Value-initialised, so the field reads 0 if the call fills nothing.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // KiB on Linux
}

// ---- the baseline: one INSERT ... SELECT through the client library ----

bool rawSqliteCopy(const QString& path, qint64 sourceId, qint64 targetId, QString* error)
{
    // Opens the file for writing; the whole copy is then a single sqlite3_exec of three
    // statements, with BEGIN IMMEDIATE taking the write lock at once and every chunk name given a
    // 'copy ' prefix under the target's FileID.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    // Only synchronous is set; the journal mode is whatever the database file already has.
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    const QByteArray sql = QStringLiteral("BEGIN IMMEDIATE; INSERT INTO T_FileData(FileID,FileName,FileData) "
                                          "SELECT %1,'copy ' || FileName,FileData FROM T_FileData WHERE FileID=%2; "
                                          "COMMIT")
                               .arg(targetId)
                               .arg(sourceId)
                               .toUtf8();
    // sqlite3_exec stops at the first failing statement, so after a failed INSERT the open
    // transaction is left to sqlite3_close, which rolls it back.
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok;
}

bool rawPgCopy(const DbUrl& url, qint64 sourceId, qint64 targetId, QString* error)
{
    const QByteArray host = url.host.toUtf8(), port = QByteArray::number(url.port), user = url.user.toUtf8(),
                     password = url.password.toUtf8(), name = url.dbName.toUtf8();
    const char* keys[] = {"host", "port", "user", "password", "dbname", nullptr};
    const char* values[] = {host.constData(), port.constData(),
                            user.constData(), password.isEmpty() ? nullptr : password.constData(),
                            name.constData(), nullptr};
    // A new connection per call; an empty password goes as null so libpq treats it as unset, and
    // the final 0 keeps dbname from being read as a connection string.
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        const QByteArray sql = QStringLiteral("BEGIN; INSERT INTO T_FileData(FileID,FileName,FileData) "
                                              "SELECT %1,'copy ' || FileName,FileData FROM T_FileData WHERE "
                                              "FileID=%2; COMMIT")
                                   .arg(targetId)
                                   .arg(sourceId)
                                   .toUtf8();
        // PQexec runs the three statements in one call and returns the last result, COMMIT's; a
        // failure stops the later statements.
        PGresult* r = PQexec(conn, sql.constData());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    // PQerrorMessage covers both a failed connection and a failed statement.
    if (!ok)
        *error = QString::fromUtf8(PQerrorMessage(conn));
    PQfinish(conn);
    return ok;
}

// ---- one copy, in a child process ----

// Removes the copy of the earlier round and tidies the table, untimed. Prints
// "RESULT seconds idleKiB peakKiB maxrssKiB" (VmHWM before and after the copy, ru_maxrss after).
int runPhase(const QString& phase, const DbUrl& url, qint64 sourceId, qint64 rawTargetId, qint64 folderId)
{
    // phase is "ours" for DocumentCopy; any other name runs the raw copy.
    QString error;
    Db db;
    if (!db.open(url, &error)) {
        out() << "FAILED " << error << "\n";
        return 1;
    }
    const bool ours = phase == QLatin1String("ours");
    // Each kind removes only its own earlier copy: the last copy of each is checked afterwards.
    const QString copies = QStringLiteral("SELECT ID FROM T_FileInfo WHERE FileName LIKE '复件 %'");
    QStringList cleaning;
    if (ours)
        cleaning << QStringLiteral("DELETE FROM T_FileData WHERE FileID IN(%1)").arg(copies)
                 << QStringLiteral("DELETE FROM T_FileInfo WHERE ID IN(%1)").arg(copies);
    else
        cleaning << QStringLiteral("DELETE FROM T_FileData WHERE FileID=%1").arg(rawTargetId);
    // The tidy step folds the write-ahead log in or reclaims deleted rows, so no copy pays for the
    // one before.
    cleaning << (url.kind == DbKind::Sqlite ? QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")
                                            : QStringLiteral("VACUUM T_FileData"));
    for (const QString& sql : cleaning) {
        if (!db.run(sql)) {
            out() << "FAILED " << db.lastError() << "\n";
            return 1;
        }
    }
    // The raw copy opens its own connection, so this one is closed before measuring.
    if (!ours)
        db.close();
    // VmHWM is not reset here, so idle is the peak of start-up and cleaning, and the later reading
    // can equal it when the copy stays below that.
    const qint64 idle = statusKiB("VmHWM");
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    if (ours) {
        // The copy runs under usercode kUser, the account prepareDatabase added.
        CurrentUser user;
        user.usercode = kUser;
        const Outcome o = DocumentCopy(db, user).copy(QString::number(sourceId), folderId);
        ok = o.ok();
        // The message is taken even on success; it is printed only on failure.
        error = o.message;
    } else if (url.kind == DbKind::Sqlite) {
        ok = rawSqliteCopy(url.path, sourceId, rawTargetId, &error);
    } else {
        ok = rawPgCopy(url, sourceId, rawTargetId, &error);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!ok) {
        out() << "FAILED " << error.simplified() << "\n";
        return 1;
    }
    // VmHWM is read again after the copy and ru_maxrss last, giving the five fields spawnPhase
    // expects.
    out() << "RESULT " << QString::number(seconds, 'f', 6) << " " << idle << " " << statusKiB("VmHWM") << " "
          << maxRssKiB() << "\n";
    return 0;
}

// ---- the parent ----

struct Target
{
    QString label;
    DbUrl url;
    // IDs reported on the preparation child's READY line, passed to every copy child.
    qint64 sourceId = 0;
    qint64 rawTargetId = 0;
    qint64 folderId = 0;
};

struct Sample
{
    // Wall time of the copy.
    double seconds = 0;
    // VmHWM before the copy, in KiB.
    qint64 idleKiB = 0;
    // VmHWM after the copy, in KiB.
    qint64 peakKiB = 0;
    // ru_maxrss after the copy, in KiB.
    qint64 maxrssKiB = 0;
};

bool spawnPhase(const QString& phase, const Target& t, Sample* sample, QString* error)
{
    // Passes the source, raw target and folder IDs as flags at fixed positions, which main reads
    // by index, and the URL through the environment.
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The URL may hold a password: it goes through the environment, not the command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELMORA_BENCH_DB"), t.url.toString());
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--phase"), phase, QStringLiteral("--source"), QString::number(t.sourceId),
             QStringLiteral("--raw-target"), QString::number(t.rawTargetId), QStringLiteral("--folder"),
             QString::number(t.folderId)});
    if (!p.waitForFinished(-1)) {
        *error = p.errorString();
        return false;
    }
    const QString line = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    const QStringList parts = line.split(QLatin1Char(' '));
    // Exactly five fields are required: RESULT, seconds, idle, peak and maxrss.
    if (p.exitCode() != 0 || parts.size() != 5 || parts.first() != QLatin1String("RESULT")) {
        *error = line.isEmpty() ? QStringLiteral("the phase printed nothing") : line;
        return false;
    }
    sample->seconds = parts.at(1).toDouble();
    sample->idleKiB = parts.at(2).toLongLong();
    sample->peakKiB = parts.at(3).toLongLong();
    sample->maxrssKiB = parts.at(4).toLongLong();
    return true;
}

bool writeSource(const QString& path, qint64 size)
{
    // Writes size bytes in 1 MiB blocks, filled from a 64-bit state advanced by three
    // shift-and-xor steps, so every run writes the same bytes.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Incompressible bytes, as office files mostly are.
    quint64 x = 0x9E3779B97F4A7C15ull;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 done = 0; done < size; done += block.size()) {
        auto* words = reinterpret_cast<quint64*>(block.data());
        for (qsizetype i = 0; i < block.size() / 8; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            words[i] = x;
        }
        // The last block is cut to the bytes still owed: 2.5 MiB is written as 1, 1, then 0.5 MiB.
        const qint64 n = std::min<qint64>(block.size(), size - done);
        if (f.write(block.constData(), n) != n)
            return false;
    }
    return true;
}

// The schema, a user owning a folder, the source document stored from the file, and the raw copy's row.
bool prepareDatabase(Target* t, const QString& source, qint64 size, QString* error)
{
    Db db;
    if (!db.open(t->url, error, true))
        return false;
    // The random value serves as both seed passwords; nothing here logs in with them.
    const QString password = QUuid::createUuid().toString(QUuid::Id128);
    if (!Schema::install(db, Schema::SeedOptions{password, password}, error))
        return false;
    // insertReturningId reports failure with a negative ID, and the user row is tied to this
    // folder's ID.
    t->folderId = db.insertReturningId(QStringLiteral("INSERT INTO T_Hx_Class(MC,UpID,Sort) VALUES('bench',0,0)"), {});
    if (t->folderId < 0 || !db.run(QStringLiteral("INSERT INTO T_User(ZH,XM,IsManager,HxFwQX) VALUES(?,?,0,?)"),
                                   {kUser, kUser, QString::number(t->folderId)})) {
        *error = db.lastError();
        return false;
    }
    // The source and the raw target both get this insert, so they share folder, creator and size.
    const QString insert = QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,"
                                          "IsCSBB) VALUES(?,?,?,?,?,1)");
    t->sourceId = db.insertReturningId(insert, {kSourceName, kExt, size, t->folderId, kUser});
    t->rawTargetId = db.insertReturningId(insert, {QStringLiteral("raw copy"), kExt, size, t->folderId, kUser});
    if (t->sourceId < 0 || t->rawTargetId < 0) {
        *error = db.lastError();
        return false;
    }
    // The source's chunks are stored in one transaction; the raw target row stays without chunks
    // until a raw copy fills them.
    return db.transaction() && ContentStore(db).storeFile(t->sourceId, kSourceName, kExt, source, {}, error) &&
           db.commit();
}

// The database is prepared by a child as well: installing the schema hashes the seed accounts' passwords
// (64 MiB each), and a parent that did it itself would hand that peak to every child's ru_maxrss.
bool spawnPrepare(Target* t, const QString& source, qint64 size, QString* error)
{
    // Flags sit at fixed positions: main reads arguments 3 and 5 as file and size, and the
    // trailing --unused 0 pads the list to the eight arguments main requires of a child.
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELMORA_BENCH_DB"), t->url.toString());
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--phase"), QStringLiteral("prepare"), QStringLiteral("--file"), source,
             QStringLiteral("--size"), QString::number(size), QStringLiteral("--unused"), QStringLiteral("0")});
    if (!p.waitForFinished(-1)) {
        *error = p.errorString();
        return false;
    }
    const QString line = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    const QStringList parts = line.split(QLatin1Char(' '));
    // READY carries the source, raw target and folder IDs in that order.
    if (p.exitCode() != 0 || parts.size() != 4 || parts.first() != QLatin1String("READY")) {
        *error = line.isEmpty() ? QStringLiteral("the preparation printed nothing") : line;
        return false;
    }
    t->sourceId = parts.at(1).toLongLong();
    t->rawTargetId = parts.at(2).toLongLong();
    t->folderId = parts.at(3).toLongLong();
    return true;
}

double median(QList<double> v)
{
    // Sorts its own copy; for an even count it takes the upper middle value, e.g. {3,1,4,2} gives
    // 3, and 0 when empty.
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

int runAll(const QStringList& args)
{
    // Defaults are 256 MiB and 3 counted runs; the server comes from the first environment
    // variable that is set, unless --pg or --no-pg overrides it.
    qint64 sizeMiB = 256;
    int runs = 3;
    QString pg = qEnvironmentVariable("PELMORA_BENCH_PG_URL");
    if (pg.isEmpty())
        pg = qEnvironmentVariable("PELMORA_TEST_PG_URL");
    bool sqlite = true;
    QString dirArg;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--size") && hasValue)
            sizeMiB = args.at(++i).toLongLong();
        else if (a == QLatin1String("--runs") && hasValue)
            runs = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--pg") && hasValue)
            pg = args.at(++i);
        else if (a == QLatin1String("--dir") && hasValue)
            dirArg = args.at(++i);
        else if (a == QLatin1String("--no-pg"))
            pg.clear();
        else if (a == QLatin1String("--no-sqlite"))
            sqlite = false;
        else {
            out() << "usage: bench_copy [--size MIB] [--runs N] [--pg URL] [--no-sqlite] [--no-pg] [--dir DIR]\n";
            return 2;
        }
    }
    // MiB to bytes: 256 << 20 = 268435456.
    const qint64 size = sizeMiB << 20;
    QTemporaryDir dir((dirArg.isEmpty() ? QDir::tempPath() : dirArg) + QStringLiteral("/pelmora-bench-XXXXXX"));
    // The path is built before the validity check, so an unusable directory fails at the same test
    // as a failed write.
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    if (!dir.isValid() || !writeSource(source, size)) {
        out() << "cannot write the source file\n";
        return 1;
    }

    QList<Target> targets;
    QString error;
    if (sqlite)
        targets << Target{QStringLiteral("SQLite"), DbUrl::sqlite(dir.filePath(QStringLiteral("bench.sqlite")))};
    DbUrl adminUrl;
    QString pgName;
    if (!pg.isEmpty()) {
        if (!DbUrl::parse(pg, &adminUrl, &error)) {
            out() << "bad PostgreSQL URL: " << error << "\n";
            return 2;
        }
        Db admin;
        // Id128 gives 32 hex digits without braces or dashes, of which 12 are kept for the
        // database name.
        pgName = QStringLiteral("pelmora_bench_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        if (!admin.open(adminUrl, &error) ||
            !admin.run(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' "
                                      "LC_CTYPE 'C.UTF-8'")
                           .arg(pgName))) {
            out() << "cannot create the scratch database: " << (error.isEmpty() ? admin.lastError() : error) << "\n";
            return 1;
        }
        DbUrl url = adminUrl;
        url.dbName = pgName;
        targets << Target{QStringLiteral("PostgreSQL"), url};
    } else {
        out() << "PostgreSQL skipped: no --pg, PELMORA_BENCH_PG_URL or PELMORA_TEST_PG_URL\n";
    }

    int status = 0;
    // The header goes out before any round; one table row follows each database as soon as its
    // rounds end.
    out() << sizeMiB << " MiB document, " << ContentStore::chunkCount(size) << " chunks; median of " << runs
          << " runs after a warm-up round; peak = VmHWM of the copying process (before the copy in brackets; "
             "ru_maxrss, which on Linux also carries the "
             "parent's peak across fork and exec, after the slash)\n\n";
    out() << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                 .arg(QStringLiteral("database"), -11)
                 .arg(QStringLiteral("copy MB/s"), 10)
                 .arg(QStringLiteral("raw MB/s"), 10)
                 .arg(QStringLiteral("ratio"), 7)
                 .arg(QStringLiteral("copy peak"), 26)
                 .arg(QStringLiteral("raw peak"), 26);
    for (Target& t : targets) {
        // The preparation runs in a child, so its memory never reaches this parent's peak.
        if (!spawnPrepare(&t, source, size, &error)) {
            out() << t.label << ": cannot prepare the database: " << error << "\n";
            status = 1;
            continue;
        }
        QList<double> ours, raw;
        // Keeps the whole sample with the highest peak per side, so its idle and ru_maxrss are
        // printed with it.
        Sample oursPeak, rawPeak;
        // Round -1 warms the caches up and is not counted; who goes first alternates.
        for (int run = -1; run < runs && status == 0; ++run) {
            for (int k = 0; k < 2 && status == 0; ++k) {
                // In C++ -1 % 2 is -1, not 1, so the warm-up starts with the raw copy; run 0
                // starts with ours, run 1 with the raw copy, and so on.
                const bool isOurs = (k == 0) == (run % 2 == 0);
                Sample s;
                if (!spawnPhase(isOurs ? QStringLiteral("ours") : QStringLiteral("raw"), t, &s, &error)) {
                    out() << t.label << (isOurs ? " copy" : " raw copy") << " failed: " << error << "\n";
                    status = 1;
                    break;
                }
                if (run < 0)
                    continue;
                (isOurs ? ours : raw) << size / 1e6 / s.seconds;
                Sample& peak = isOurs ? oursPeak : rawPeak;
                if (s.peakKiB > peak.peakKiB)
                    peak = s;
            }
        }
        // A failure stops this and every later database, skipping the table row and the byte
        // check.
        if (status != 0)
            break;
        const double o = median(ours), r = median(raw);
        // ratio is 0 when no raw sample exists, which flags the row below.
        const double ratio = r > 0 ? o / r : 0;
        const auto peakText = [](const Sample& s) {
            return QStringLiteral("%1 MiB (%2) / %3")
                .arg(s.peakKiB / 1024.0, 0, 'f', 1)
                .arg(s.idleKiB / 1024.0, 0, 'f', 1)
                .arg(s.maxrssKiB / 1024.0, 0, 'f', 1);
        };
        out() << QStringLiteral("%1 %2 %3 %4 %5 %6%7\n")
                     .arg(t.label, -11)
                     .arg(o, 10, 'f', 1)
                     .arg(r, 10, 'f', 1)
                     .arg(ratio, 7, 'f', 2)
                     .arg(peakText(oursPeak), 26)
                     .arg(peakText(rawPeak), 26)
                     .arg(ratio < 0.8 || oursPeak.peakKiB > 64 * 1024 ? QStringLiteral("  <- below goal") : QString());
        // The last copy must rebuild into the source's bytes.
        Db db;
        // The newest T_FileInfo row with the copy's name is the last copy made; a failed open, or
        // no such row (NULL reads as 0), gives 0 and fails the check.
        const qint64 copyId = db.open(t.url, &error)
                                  ? db.scalar(QStringLiteral("SELECT MAX(ID) FROM T_FileInfo WHERE FileName=?"),
                                              {DocumentCopy::copyName(kSourceName)})
                                        .toLongLong()
                                  : 0;
        const QString rebuilt = dir.filePath(QStringLiteral("rebuilt.bin"));
        QFile a(source), b(rebuilt);
        // Restores the copy into a scratch file, then compares sizes and 1 MiB slices in step.
        bool same =
            copyId > 0 &&
            ContentStore(db).restoreToFile(copyId, DocumentCopy::copyName(kSourceName), kExt, rebuilt, {}, &error) &&
            a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.size() == b.size();
        while (same && !a.atEnd())
            same = a.read(1 << 20) == b.read(1 << 20);
        // The rebuilt file is removed whatever the result.
        QFile::remove(rebuilt);
        if (!same) {
            out() << t.label << ": the copy does not rebuild into the source's bytes " << error << "\n";
            status = 1;
        }
    }
    out() << "goal: ratio >= 0.80 and copy peak < 64 MiB\n";

    // The scratch PostgreSQL database is dropped even after a failed round; WITH (FORCE) ends
    // sessions still connected.
    if (!pgName.isEmpty()) {
        Db admin;
        if (!admin.open(adminUrl, &error) ||
            !admin.run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName)))
            out() << "could not drop the scratch database " << pgName << "\n";
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // A child always gets exactly eight arguments: --phase, its name and three flag and value
    // pairs read by position; any other shape runs the full benchmark.
    if (args.size() == 8 && args.at(0) == QLatin1String("--phase")) {
        DbUrl url;
        QString error;
        if (!DbUrl::parse(qEnvironmentVariable("PELMORA_BENCH_DB"), &url, &error)) {
            out() << "FAILED " << error << "\n";
            return 1;
        }
        int status = 0;
        if (args.at(1) == QLatin1String("prepare")) {
            // --phase prepare --file PATH --size BYTES --unused 0
            Target t{QString(), url};
            if (prepareDatabase(&t, args.at(3), args.at(5).toLongLong(), &error)) {
                out() << "READY " << t.sourceId << " " << t.rawTargetId << " " << t.folderId << "\n";
            } else {
                out() << "FAILED " << error.simplified() << "\n";
                status = 1;
            }
        } else {
            // Arguments 3, 5 and 7 are the source, raw target and folder IDs, in spawnPhase's
            // order.
            status =
                runPhase(args.at(1), url, args.at(3).toLongLong(), args.at(5).toLongLong(), args.at(7).toLongLong());
        }
        out().flush();
        return status;
    }
    const int status = runAll(args);
    out().flush();
    return status;
}
