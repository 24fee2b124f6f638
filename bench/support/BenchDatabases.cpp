/*
 * Creates each database a benchmark runs on, installs the schema with two seed names and passes
 * the database to the bench callback: first a SQLite file in a temporary directory, then a freshly
 * created PostgreSQL database when a URL is given. Any open or install failure prints its error to
 * stderr and makes runOnEach return 1.
 */
#include "BenchDatabases.h"

#include "data/Db.h"
#include "data/DbUrl.h"
#include "maintenance/Schema.h"

#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>

namespace BenchDatabases {

namespace {

bool fail(const QString& error)
{
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return false;
}

bool openAndInstall(Db& db, const DbUrl& url, bool create)
{
    QString error;
    if (!db.open(url, &error, create))
        return fail(error);
    if (!Schema::install(db, {QStringLiteral("admin1"), QStringLiteral("system1")}, &error))
        return fail(error);
    return true;
}

} // namespace

int runOnEach(const QString& pgUrl, bool keep, const Bench& bench)
{
    QTemporaryDir dir;
    // With keep, the directory and its SQLite file outlive dir's destruction at return.
    dir.setAutoRemove(!keep);
    {
        Db db;
        if (!openAndInstall(db, DbUrl::sqlite(dir.filePath(QStringLiteral("bench.sqlite"))), true))
            return 1;
        bench(db, QStringLiteral("SQLite"));
    }

    if (pgUrl.isEmpty()) {
        std::printf("PostgreSQL skipped (no --pg URL and no PELMORA_TEST_PG_URL)\n");
        return 0;
    }
    DbUrl adminUrl;
    QString error;
    Db admin;
    if (!DbUrl::parse(pgUrl, &adminUrl, &error) || !admin.open(adminUrl, &error))
        return fail(error) ? 0 : 1;
    // Twelve hex digits of a random UUID give each run its own database name, usable unquoted in
    // the SQL below.
    const QString name = QStringLiteral("pelmora_bench_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    if (!admin.run(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' "
                                  "LC_CTYPE 'C.UTF-8'")
                       .arg(name)))
        return fail(admin.lastError()) ? 0 : 1;
    int rc = 0;
    {
        DbUrl url = adminUrl;
        url.dbName = name;
        Db db;
        if (openAndInstall(db, url, false))
            bench(db, QStringLiteral("PostgreSQL"));
        else
            rc = 1;
    }
    if (keep)
        std::printf("kept: %s and PostgreSQL database %s\n", qPrintable(dir.path()), qPrintable(name));
    else
        admin.run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    return rc;
}

} // namespace BenchDatabases
