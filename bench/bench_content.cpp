// Import and open of a large file through the content store, against the databases' own client libraries
// storing and fetching the same chunks, on SQLite and PostgreSQL. Each measured phase runs in a child process
// of its own, so that its peak resident memory is its own.
//
//   bench_content [--size MIB] [--runs N] [--pg URL] [--no-sqlite] [--no-pg] [--dir DIR] [--keep]
//
// PostgreSQL: --pg or PELMORA_TEST_PG_URL names a server on which a scratch database is created and dropped.

#include "Ctl.h"
#include "data/Db.h"
#include "data/DbUrl.h"
#include "docstore/ContentStore.h"
#include "maintenance/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// Measures how fast ContentStore stores a generated file of --size MiB into T_FileData and
// rebuilds it, against a baseline that writes and reads the same chunks through sqlite3 and libpq
// directly. The parent (runAll) writes the source file, prepares each database with the schema and
// one T_FileInfo row per side, then runs rounds in which this same program is spawned with
// --phase, one child per store or restore of each side. Each child (runPhase) does its setup
// untimed, times the work and prints one RESULT line, which spawnPhase parses into a Sample. Every
// restored file is compared with the source byte for byte, medians and peak rises are tabulated,
// and fsck runs on each database at the end.
constexpr qint64 kChunk = ContentStore::ChunkSize;
const QString kOursName = QStringLiteral("bench_ours");
const QString kRawName = QStringLiteral("bench_raw");
const QString kExt = QStringLiteral("bin");

// One stream on stdout shared by every function here, so the table, the messages and the child's
// RESULT line all go through the same buffer; main flushes it after runAll.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

// A line of /proc/self/status in KiB.
qint64 statusKiB(const char* key)
{
    // Scans the status file for the line that starts with the key and a colon, e.g. "VmHWM:
    // 53248 kB", and returns the first number after it, 53248; -1 when the file cannot be opened
    // or the key is absent.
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

// Resets the peak to the current resident size where the kernel allows it; the idle size to measure from.
qint64 resetPeak()
{
    // Writing "5" to clear_refs asks the kernel to set VmHWM back to the current resident size, so
    // when the write succeeds the freshly reset VmHWM is the idle baseline.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly) && f.write("5") == 1) {
        f.close();
        return statusKiB("VmHWM");
    }
    // Without the reset the peak may include start-up; the delta is then an upper bound.
    return statusKiB("VmRSS");
}

// ---- the baseline: the client libraries used directly ----

bool rawSqliteStore(const QString& dbPath, qint64 id, const QString& source, QString* error)
{
    // Writes the source file as chunk rows for one FileID inside a single transaction, naming each
    // chunk with ContentStore::chunkName under kRawName; returns false with the SQLite error text
    // on any failure.
    sqlite3* db = nullptr;
    // A failed open can still hand back a handle carrying the message, so the error is read before
    // sqlite3_close.
    if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    // The journal settings apply to this connection; a failure here is ignored and the insert
    // still runs.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    FILE* in = std::fopen(QFile::encodeName(source).constData(), "rb");
    // One buffer of the chunk size is reused for every read, so memory stays near one chunk
    // whatever the file size.
    QByteArray buffer(kChunk, Qt::Uninitialized);
    sqlite3_stmt* st = nullptr;
    // ok stays false if the file did not open, BEGIN failed or the prepare failed; the loop body
    // then never runs and COMMIT is skipped.
    bool ok = in && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT INTO T_FileData(FileID,FileName,FileData) VALUES(?,?,?)", -1, &st,
                                 nullptr) == SQLITE_OK;
    for (qint64 index = 0; ok; ++index) {
        // A short read gives the last, partial chunk: a file of 2.5 chunks reads kChunk, kChunk,
        // kChunk/2, then 0, and the 0 ends the loop.
        const size_t n = std::fread(buffer.data(), 1, size_t(kChunk), in);
        if (n == 0)
            break;
        const QByteArray name = ContentStore::chunkName(kRawName, kExt, index).toUtf8();
        sqlite3_bind_int64(st, 1, id);
        // The name is copied by SQLite (SQLITE_TRANSIENT), while the blob is bound SQLITE_STATIC,
        // which holds only because sqlite3_step consumes it before the next fread overwrites the
        // buffer.
        sqlite3_bind_text(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 3, buffer.constData(), int(n), SQLITE_STATIC);
        ok = sqlite3_step(st) == SQLITE_DONE;
        // Reset lets the same prepared statement run again with the next chunk's bindings.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // COMMIT runs only after every row went in; on failure the open transaction is left to
    // sqlite3_close, which rolls it back.
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    if (in)
        std::fclose(in);
    sqlite3_close(db);
    return ok;
}

bool rawSqliteFetch(const QString& dbPath, qint64 id, const QString& target, QString* error)
{
    // Opens read-only and writes every chunk row of the FileID to target in FileName order, so the
    // output is right only when chunkName's names sort in chunk order.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    FILE* outFile = std::fopen(QFile::encodeName(target).constData(), "wb");
    sqlite3_stmt* st = nullptr;
    bool ok = outFile && sqlite3_prepare_v2(db,
                                            "SELECT FileName, FileData FROM T_FileData WHERE FileID=? ORDER BY "
                                            "FileName",
                                            -1, &st, nullptr) == SQLITE_OK;
    if (ok)
        sqlite3_bind_int64(st, 1, id);
    // After the loop rc must be SQLITE_DONE: a step error leaves another code, and a failed fwrite
    // leaves rc at SQLITE_ROW, so both fail the fetch.
    int rc = SQLITE_ROW;
    while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        // The blob pointer is valid only until the next step, so each chunk is written out at once
        // and only one is held at a time.
        const void* data = sqlite3_column_blob(st, 1);
        const int n = sqlite3_column_bytes(st, 1);
        ok = std::fwrite(data, 1, size_t(n), outFile) == size_t(n);
    }
    ok = ok && rc == SQLITE_DONE;
    if (!ok)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    // fclose flushes what stdio still buffers, so a failing close also fails the fetch.
    if (outFile)
        ok = std::fclose(outFile) == 0 && ok;
    sqlite3_close(db);
    return ok;
}

PGconn* rawPgConnect(const DbUrl& url, QString* error)
{
    // An empty password is passed as null, so libpq treats it as unset and looks for one in its
    // usual places; the final 0 keeps dbname from being read as a connection string.
    const QByteArray host = url.host.toUtf8(), port = QByteArray::number(url.port), user = url.user.toUtf8(),
                     password = url.password.toUtf8(), name = url.dbName.toUtf8();
    const char* keys[] = {"host", "port", "user", "password", "dbname", nullptr};
    const char* values[] = {host.constData(), port.constData(),
                            user.constData(), password.isEmpty() ? nullptr : password.constData(),
                            name.constData(), nullptr};
    // PQconnectdbParams hands back a connection object even when connecting fails, so its status
    // is checked and the object freed.
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        *error = QString::fromUtf8(PQerrorMessage(conn));
        PQfinish(conn);
        return nullptr;
    }
    return conn;
}

bool pgCommand(PGconn* conn, const char* sql, QString* error)
{
    // Only PGRES_COMMAND_OK counts as success; a result with rows or a null result is a failure
    // carrying the server's message.
    PGresult* r = PQexec(conn, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok)
        *error = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    return ok;
}

bool rawPgStore(PGconn* conn, qint64 id, const QString& source, QString* error)
{
    // Same chunk rows as rawSqliteStore, through a prepared statement on the caller's connection
    // inside one transaction; the statement name raw_insert can be prepared once per connection,
    // so each connection serves one call.
    FILE* in = std::fopen(QFile::encodeName(source).constData(), "rb");
    if (!in || !pgCommand(conn, "BEGIN", error)) {
        if (in)
            std::fclose(in);
        return false;
    }
    PGresult* r =
        PQprepare(conn, "raw_insert", "INSERT INTO T_FileData(FileID,FileName,FileData) VALUES($1,$2,$3)", 3, nullptr);
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    QByteArray buffer(kChunk, Qt::Uninitialized);
    const QByteArray idText = QByteArray::number(id);
    for (qint64 index = 0; ok; ++index) {
        const size_t n = std::fread(buffer.data(), 1, size_t(kChunk), in);
        if (n == 0)
            break;
        const QByteArray name = ContentStore::chunkName(kRawName, kExt, index).toUtf8();
        // $1 and $2 go as null-terminated text, so their lengths are ignored; $3 goes binary with
        // length n, so no bytea escaping is needed.
        const char* values[] = {idText.constData(), name.constData(), buffer.constData()};
        const int lengths[] = {0, 0, int(n)};
        const int formats[] = {0, 0, 1};
        r = PQexecPrepared(conn, "raw_insert", 3, values, lengths, formats, 0);
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            *error = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
    }
    std::fclose(in);
    // On failure ROLLBACK runs only for its effect and the function returns false whatever it
    // reports.
    return ok ? pgCommand(conn, "COMMIT", error) : (pgCommand(conn, "ROLLBACK", error), false);
}

bool rawPgFetch(PGconn* conn, qint64 id, const QString& target, QString* error)
{
    // Sends the query without waiting, asking for binary results (last argument 1), then switches
    // to single-row mode, so each chunk arrives in its own PGresult and only one chunk is held at
    // a time.
    FILE* outFile = std::fopen(QFile::encodeName(target).constData(), "wb");
    const QByteArray idText = QByteArray::number(id);
    const char* values[] = {idText.constData()};
    bool ok = outFile && PQsendQueryParams(conn,
                                           "SELECT FileName, FileData FROM T_FileData WHERE FileID=$1 ORDER BY "
                                           "FileName",
                                           1, nullptr, values, nullptr, nullptr, 1) == 1;
    ok = ok && PQsetSingleRowMode(conn) == 1;
    // PQgetResult is drained until it returns null even after an error, since the connection stays
    // busy until then; the closing PGRES_TUPLES_OK carries no row.
    while (PGresult* r = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_SINGLE_TUPLE) {
            const int n = PQgetlength(r, 0, 1);
            // Column 1 arrives as raw bytes; once a write fails ok stays false, but the loop still
            // drains the remaining results.
            ok = ok && std::fwrite(PQgetvalue(r, 0, 1), 1, size_t(n), outFile) == size_t(n);
        } else if (status != PGRES_TUPLES_OK) {
            *error = QString::fromUtf8(PQresultErrorMessage(r));
            ok = false;
        }
        PQclear(r);
    }
    if (outFile)
        ok = std::fclose(outFile) == 0 && ok;
    return ok;
}

// ---- one phase, in a child process ----

// Prints "RESULT seconds idleKiB peakKiB" or "FAILED reason".
int runPhase(const QString& phase, const DbUrl& url, qint64 id, const QString& file)
{
    // phase is one of ours-store, ours-restore, raw-store or raw-restore as runAll builds it: the
    // prefix picks the side and the suffix the direction, so any phase without -store is a
    // restore.
    QString error;
    const bool ours = phase.startsWith(QLatin1String("ours"));
    const bool store = phase.endsWith(QLatin1String("-store"));
    const QString name = ours ? kOursName : kRawName;
    Db db;
    PGconn* conn = nullptr;
    if (!db.open(url, &error)) {
        out() << "FAILED " << error << "\n";
        return 1;
    }
    // A store first deletes the FileID's earlier chunks, so every round inserts into an empty set;
    // a restore reads what the last store of the same side left.
    if (store && !db.run(QStringLiteral("DELETE FROM T_FileData WHERE FileID=?"), {id})) {
        out() << "FAILED " << db.lastError() << "\n";
        return 1;
    }
    // Every phase starts from the same state: the write-ahead log folded in, the space of deleted rows free,
    // so that no phase pays for the one before.
    const QString tidy = url.kind == DbKind::Sqlite ? QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")
                                                    : QStringLiteral("VACUUM T_FileData");
    if (!db.run(tidy)) {
        out() << "FAILED " << db.lastError() << "\n";
        return 1;
    }
    // The SQLite baseline reopens the file by path inside rawSqliteStore or rawSqliteFetch, so
    // only PostgreSQL needs a connection made here.
    if (!ours) {
        // The baseline uses a connection of its own, as a program written with the client library would.
        db.close();
        if (url.kind == DbKind::Postgres && !(conn = rawPgConnect(url, &error))) {
            out() << "FAILED " << error << "\n";
            return 1;
        }
    }
    // Read after all setup, so the peak minus idle counts only the measured work.
    const qint64 idle = resetPeak();
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    if (ours) {
        ContentStore content(db);
        // The store runs inside one transaction like the baseline, so both sides pay for one
        // commit.
        if (store)
            ok = db.transaction() && content.storeFile(id, name, kExt, file, {}, &error) && db.commit();
        else
            ok = content.restoreToFile(id, name, kExt, file, {}, &error);
        // Some failures leave error empty, so the database's last error fills in.
        if (!ok && error.isEmpty())
            error = db.lastError();
    } else if (url.kind == DbKind::Sqlite) {
        ok = store ? rawSqliteStore(url.path, id, file, &error) : rawSqliteFetch(url.path, id, file, &error);
    } else {
        ok = store ? rawPgStore(conn, id, file, &error) : rawPgFetch(conn, id, file, &error);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Read right after the timed work, before the connection is closed.
    const qint64 peak = statusKiB("VmHWM");
    if (conn)
        PQfinish(conn);
    if (!ok) {
        // simplified() folds multi-line messages, such as libpq's, onto one line, which the parent
        // shows as the failure text.
        out() << "FAILED " << error.simplified() << "\n";
        return 1;
    }
    out() << "RESULT " << QString::number(seconds, 'f', 6) << " " << idle << " " << peak << "\n";
    return 0;
}

// ---- the parent ----

struct Sample
{
    // Wall time of the measured work, from the child's RESULT line.
    double seconds = 0;
    // Rise of VmHWM over the idle reading, in KiB.
    qint64 deltaKiB = 0;
};

bool spawnPhase(const QString& phase, const DbUrl& url, qint64 id, const QString& file, Sample* sample, QString* error)
{
    // Runs this same executable with --phase, --id and --file and waits without a time limit;
    // stderr passes straight through while stdout is captured for the result line.
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The URL may hold a password: it goes through the environment, not the command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELMORA_BENCH_DB"), url.toString());
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--phase"), phase, QStringLiteral("--id"),
                                                      QString::number(id), QStringLiteral("--file"), file});
    if (!p.waitForFinished(-1)) {
        *error = p.errorString();
        return false;
    }
    const QString line = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    const QStringList parts = line.split(QLatin1Char(' '));
    // Anything but exit code 0 and exactly four fields beginning with RESULT fails, and the
    // child's own line, such as "FAILED no such table", becomes the message.
    if (p.exitCode() != 0 || parts.size() != 4 || parts.first() != QLatin1String("RESULT")) {
        *error = line.isEmpty() ? QStringLiteral("the phase printed nothing") : line;
        return false;
    }
    sample->seconds = parts.at(1).toDouble();
    // Idle 20480 and peak 53248 give a delta of 32768 KiB, 32 MiB.
    sample->deltaKiB = parts.at(3).toLongLong() - parts.at(2).toLongLong();
    return true;
}

bool sameFiles(const QString& a, const QString& b)
{
    // Equal sizes are checked first, then 1 MiB slices are compared in step; false when either
    // file cannot be opened.
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    }
    return true;
}

bool writeSource(const QString& path, qint64 size)
{
    // Writes size bytes in 1 MiB blocks, each filled word by word from a 64-bit state advanced by
    // three shift-and-xor steps, so every run writes the same bytes.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Incompressible bytes, as office files mostly are.
    quint64 x = 0x9E3779B97F4A7C15ull;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 done = 0; done < size; done += block.size()) {
        auto* words = reinterpret_cast<quint64*>(block.data());
        // block.size()/8 words fill the whole block, as 1 MiB is a multiple of 8 bytes.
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

double median(QList<double> v)
{
    // Sorts its own copy; for an even count it takes the upper of the two middle values, e.g.
    // {3,1,4,2} gives 3, and 0 when empty.
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

struct Target
{
    // Name shown at the start of this database's table rows.
    QString label;
    DbUrl url;
    // T_FileInfo IDs of the two documents, one per side, so ours and the baseline never touch each
    // other's chunks.
    qint64 oursId = 0;
    qint64 rawId = 0;
};

bool prepareDatabase(Target* t, qint64 size, QString* error)
{
    Db db;
    if (!db.open(t->url, error, true))
        return false;
    // The random value serves as both seed passwords; nothing in this benchmark logs in with them.
    const QString password = QUuid::createUuid().toString(QUuid::Id128);
    if (!Schema::install(db, Schema::SeedOptions{password, password}, error))
        return false;
    const QString insert =
        QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,Creator) VALUES(?,?,?,'Admin')");
    // Both rows carry the file's full size; insertReturningId reports failure with a negative ID.
    t->oursId = db.insertReturningId(insert, {kOursName, kExt, size});
    t->rawId = db.insertReturningId(insert, {kRawName, kExt, size});
    if (t->oursId < 0 || t->rawId < 0) {
        *error = db.lastError();
        return false;
    }
    return true;
}

int runAll(const QStringList& args)
{
    // Defaults are 256 MiB and 3 counted runs; the server comes from the environment unless --pg
    // or --no-pg overrides it, the last of them given winning.
    qint64 sizeMiB = 256;
    int runs = 3;
    QString pg = qEnvironmentVariable("PELMORA_TEST_PG_URL");
    bool sqlite = true;
    QString dirArg;
    bool keep = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        // A flag that needs a value but ends the list falls through to the usage branch.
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
        else if (a == QLatin1String("--keep"))
            keep = true;
        else {
            out() << "usage: bench_content [--size MIB] [--runs N] [--pg URL] [--no-sqlite] [--no-pg] [--dir DIR] "
                     "[--keep]\n";
            return 2;
        }
    }
    // MiB to bytes: 256 << 20 = 268435456.
    const qint64 size = sizeMiB << 20;
    // QTemporaryDir replaces XXXXXX with a unique suffix and removes the directory with all its
    // files when it goes out of scope, unless --keep turns that off.
    QTemporaryDir dir((dirArg.isEmpty() ? QDir::tempPath() : dirArg) + QStringLiteral("/pelmora-bench-XXXXXX"));
    if (!dir.isValid()) {
        out() << "cannot make a scratch directory\n";
        return 1;
    }
    if (keep) {
        dir.setAutoRemove(false);
        out() << "files kept in " << dir.path() << "\n";
    }
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    if (!writeSource(source, size)) {
        out() << "cannot write " << source << "\n";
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
        // Id128 gives 32 hex digits without braces or dashes, of which 12 are kept, so runs on one
        // server get distinct database names.
        pgName = QStringLiteral("pelmora_bench_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        // template0 with explicit encoding and C.UTF-8 locale makes the scratch database
        // independent of the server's default template and locale.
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
        out() << "PostgreSQL skipped: no --pg and no PELMORA_TEST_PG_URL\n";
    }

    int status = 0;
    // table rows: label + operation -> ours/raw samples
    struct Row
    {
        // Counted MB/s samples for each side.
        QList<double> ours, raw;
        // Largest VmHWM rise seen for each side, in KiB.
        qint64 oursPeak = 0, rawPeak = 0;
    };
    QMap<QString, Row> rows;
    // Keeps the rows in first-seen order, since the QMap would sort its keys.
    QStringList order;
    for (Target& t : targets) {
        // A target that cannot be prepared is skipped but marks the run failed, and the status
        // check then also stops the rounds of every later target.
        if (!prepareDatabase(&t, size, &error)) {
            out() << t.label << ": cannot prepare the database: " << error << "\n";
            status = 1;
            continue;
        }
        // Round -1 warms the caches and the tables up and is not counted.
        for (int run = -1; run < runs && status == 0; ++run) {
            // Store precedes restore in each round, so restore rebuilds from the chunks just
            // stored.
            for (const QString& op : {QStringLiteral("store"), QStringLiteral("restore")}) {
                const QString key =
                    t.label + (op == QLatin1String("store") ? QStringLiteral(" import") : QStringLiteral(" open"));
                if (!order.contains(key))
                    order << key;
                Row& row = rows[key];
                // Alternate who goes first, so that neither always meets a warmer cache.
                const bool oursFirst = (run + 2) % 2 == 0;
                for (int k = 0; k < 2 && status == 0; ++k) {
                    // k 0 picks the side that goes first and k 1 the other.
                    const bool ours = (k == 0) == oursFirst;
                    const QString target = dir.filePath(ours ? QStringLiteral("ours.out") : QStringLiteral("raw.out"));
                    // A store reads the source; a restore writes the side's own output file, which
                    // is removed after the comparison.
                    const QString file = op == QLatin1String("store") ? source : target;
                    Sample s;
                    if (!spawnPhase((ours ? QStringLiteral("ours-") : QStringLiteral("raw-")) + op, t.url,
                                    ours ? t.oursId : t.rawId, file, &s, &error)) {
                        out() << key << (ours ? " (ours)" : " (baseline)") << " failed: " << error << "\n";
                        status = 1;
                        break;
                    }
                    if (op == QLatin1String("restore")) {
                        // A mismatch marks the run failed; the sample is still counted, and the
                        // rounds stop at the next status check.
                        if (!sameFiles(source, target)) {
                            out() << key << (ours ? " (ours)" : " (baseline)") << ": the rebuilt file differs\n";
                            status = 1;
                        }
                        QFile::remove(target);
                    }
                    if (run < 0)
                        continue;
                    // Decimal MB/s: 268435456 bytes in 2 s give about 134.2.
                    const double mbps = size / 1e6 / s.seconds;
                    (ours ? row.ours : row.raw) << mbps;
                    qint64& peak = ours ? row.oursPeak : row.rawPeak;
                    peak = std::max(peak, s.deltaKiB);
                }
            }
        }
    }

    // Header for the table; the chunk count and size come from ContentStore, so they match what
    // the store used.
    out() << "\n"
          << sizeMiB << " MiB file, " << ContentStore::chunkCount(size) << " chunks of " << kChunk
          << " bytes, median of " << runs
          << " runs after a warm-up round; peak RSS delta = largest rise of VmHWM over the idle process\n\n";
    out() << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                 .arg(QStringLiteral("operation"), -18)
                 .arg(QStringLiteral("ours MB/s"), 10)
                 .arg(QStringLiteral("base MB/s"), 10)
                 .arg(QStringLiteral("ratio"), 7)
                 .arg(QStringLiteral("ours peak"), 11)
                 .arg(QStringLiteral("base peak"), 11);
    for (const QString& key : order) {
        const Row& row = rows.value(key);
        const double ours = median(row.ours), raw = median(row.raw);
        // ratio is 0 when no baseline sample exists, which also flags the row below.
        const double ratio = raw > 0 ? ours / raw : 0;
        out() << QStringLiteral("%1 %2 %3 %4 %5 %6%7\n")
                     .arg(key, -18)
                     .arg(ours, 10, 'f', 1)
                     .arg(raw, 10, 'f', 1)
                     .arg(ratio, 7, 'f', 2)
                     .arg(QStringLiteral("%1 MiB").arg(row.oursPeak / 1024.0, 0, 'f', 1), 11)
                     .arg(QStringLiteral("%1 MiB").arg(row.rawPeak / 1024.0, 0, 'f', 1), 11)
                     .arg(ratio < 0.8 || row.oursPeak > 64 * 1024 ? QStringLiteral("  <- below goal") : QString());
    }
    out() << "goal: ratio >= 0.80 and ours peak < 64 MiB\n";

    for (const Target& t : targets) {
        // fsck runs in this process with the program's own streams; the flush puts the heading
        // before its output, and a nonzero exit marks the benchmark failed.
        out() << "\npelmoractl fsck --db " << t.url.displayText() << "\n" << Qt::flush;
        QTextStream in(stdin);
        QTextStream err(stderr);
        const int fsck = Ctl::run({QStringLiteral("fsck"), QStringLiteral("--db"), t.url.toString()}, in, out(), err);
        out() << "exit status " << fsck << "\n";
        if (fsck != 0)
            status = 1;
    }

    // The scratch PostgreSQL database is dropped even after failed phases; WITH (FORCE) ends any
    // sessions still connected to it.
    if (!pgName.isEmpty()) {
        Db admin;
        if (!admin.open(adminUrl, &error) ||
            !admin.run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName)))
            out() << "could not drop the scratch database " << pgName << "\n";
    }
    return status;
}

} // namespace

int main(int argc, char* argv[])
{
    // With --phase first the program acts as a child: the database URL comes from the environment
    // and the arguments are read as flag and value pairs; otherwise it runs the whole benchmark.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--phase")) {
        QString phase, file;
        DbUrl url;
        qint64 id = 0;
        QString error;
        // Exiting 2 with nothing printed makes the parent report that the phase printed nothing.
        if (!DbUrl::parse(qEnvironmentVariable("PELMORA_BENCH_DB"), &url, &error))
            return 2;
        for (int i = 0; i + 1 < args.size(); i += 2) {
            if (args.at(i) == QLatin1String("--phase"))
                phase = args.at(i + 1);
            else if (args.at(i) == QLatin1String("--id"))
                id = args.at(i + 1).toLongLong();
            else if (args.at(i) == QLatin1String("--file"))
                file = args.at(i + 1);
        }
        return runPhase(phase, url, id, file);
    }
    const int status = runAll(args);
    out().flush();
    return status;
}
