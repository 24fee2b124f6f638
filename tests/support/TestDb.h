#pragma once

#include "data/Db.h"

#include <QString>
#include <memory>

// A fresh database with the schema and seed rows for one test program, on the backend named by PELMORA_TEST_DB
// ("sqlite" when unset or "none"; "postgresql" uses a new database on the server of PELMORA_TEST_PG_URL, dropped
// at the end).
class TestDb
{
public:
    TestDb();
    ~TestDb();

    static QString backend();
    static bool isPostgres() { return backend() == QLatin1String("postgresql"); }
    // Why the backend cannot run here (PostgreSQL without PELMORA_TEST_PG_URL), or empty.
    static QString unavailableReason();

    static QString adminPassword() { return QStringLiteral("admin1"); }
    static QString systemPassword() { return QStringLiteral("system1"); }

    // Creates the database and, unless told otherwise, installs the schema; false with a reason.
    bool create(QString* error, bool installSchema = true);
    // Empties every table and inserts the seed rows again.
    bool reset(QString* error = nullptr);
    // A further connection to the same database (for concurrency tests).
    std::unique_ptr<Db> connect(QString* error = nullptr) const;

    Db& db() { return m_db; }
    const DbUrl& url() const { return m_url; }

private:
    Db m_db;
    DbUrl m_url;
    QString m_pgName;
    DbUrl m_adminUrl;
};

// Skips the whole test program when its backend is unavailable; fails it when the database cannot be made.
#define PELMORA_REQUIRE_DB(testDb)                                                                                     \
    do {                                                                                                               \
        if (!TestDb::unavailableReason().isEmpty())                                                                    \
            QSKIP(qPrintable(TestDb::unavailableReason()));                                                            \
        QString createError_;                                                                                          \
        QVERIFY2((testDb).create(&createError_), qPrintable(createError_));                                            \
    } while (false)
