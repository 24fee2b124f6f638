/*
 * Gives each test program its own database. create() either makes a uniquely named PostgreSQL
 * database through an admin connection or picks a fresh SQLite file in the scratch directory,
 * opens m_db on it and installs the schema with the fixed admin and system passwords. reset()
 * empties the tables in place for the next test, and connect() opens extra connections on m_url.
 * The destructor drops the PostgreSQL database and, if it was converted to per-user mode, that
 * site's roles. m_pgName stays empty for SQLite and after a failed CREATE, and all PostgreSQL
 * cleanup depends on it.
 */
#include "TestDb.h"

#include "TestEnv.h"
#include "data/AccountRole.h"
#include "maintenance/PerUserMode.h"
#include "maintenance/Schema.h"
#include "search/SearchSchema.h"

#include <QDir>
#include <QSqlQuery>
#include <QUuid>

TestDb::TestDb() = default;

TestDb::~TestDb()
{
    // Roles belong to the cluster, not the database: a database converted to per-user mode leaves its site's
    // roles behind unless they are dropped with it.
    PerUserState site;
    // The per-user state must be read while m_db is still open, since it is stored in the database
    // about to be dropped.
    if (!m_pgName.isEmpty() && m_db.isOpen())
        PerUserMode::read(m_db, &site);
    m_db.close();
    if (!m_pgName.isEmpty()) {
        Db admin;
        if (admin.open(m_adminUrl)) {
            // WITH (FORCE) ends other sessions still connected, such as those opened through
            // connect(), which would otherwise block the drop.
            admin.run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
            if (site.on && !site.site.isEmpty()) {
                const QString group = AccountRole::groupName(site.site);
                // Collects every role starting with the site's prefix except the group; the group
                // is appended last so that member roles are dropped first.
                QSqlQuery q = admin.exec(
                    QStringLiteral("SELECT rolname FROM pg_roles WHERE starts_with(rolname, ?) AND rolname <> ?"),
                    {QStringLiteral("pm_%1_").arg(site.site), group});
                QStringList roles;
                while (q.next())
                    roles << q.value(0).toString();
                // finish() releases the result set before the DROP statements run on the same
                // connection.
                q.finish();
                for (const QString& role : std::as_const(roles) + QStringList{group})
                    admin.run(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(role));
            }
        }
    }
}

QString TestDb::backend()
{
    const QString b = qEnvironmentVariable("PELMORA_TEST_DB");
    if (b.isEmpty() || b == QLatin1String("none"))
        return QStringLiteral("sqlite");
    return b;
}

QString TestDb::unavailableReason()
{
    if (isPostgres() && qEnvironmentVariableIsEmpty("PELMORA_TEST_PG_URL"))
        return QStringLiteral("PELMORA_TEST_PG_URL is not set: no PostgreSQL to test against");
    return QString();
}

bool TestDb::create(QString* error, bool installSchema)
{
    if (isPostgres()) {
        if (!DbUrl::parse(qEnvironmentVariable("PELMORA_TEST_PG_URL"), &m_adminUrl, error))
            return false;
        Db admin;
        if (!admin.open(m_adminUrl, error))
            return false;
        // Sixteen hex digits of a UUID make the name unique and leave it letters, digits and
        // underscores, so it can stand unquoted in CREATE and DROP.
        m_pgName = QStringLiteral("pelmora_t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        // template0 with an explicit UTF-8 encoding and C.UTF-8 collation gives every run the same
        // encoding and sort order, whatever the server's defaults.
        if (!admin.run(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' "
                                      "LC_CTYPE 'C.UTF-8'")
                           .arg(m_pgName))) {
            if (error)
                *error = admin.lastError();
            // Cleared so the destructor does not try to drop a database that was never made.
            m_pgName.clear();
            return false;
        }
        // The test database uses the admin URL's host and credentials; only the database name
        // changes.
        m_url = m_adminUrl;
        m_url.dbName = m_pgName;
    } else {
        QString dir = TestEnv::root();
        if (dir.isEmpty())
            dir = QDir::tempPath();
        m_url = DbUrl::sqlite(dir + QStringLiteral("/test-") + QUuid::createUuid().toString(QUuid::Id128).left(8) +
                              QStringLiteral(".sqlite"));
    }
    if (!m_db.open(m_url, error, true))
        return false;
    if (!installSchema)
        return true;
    Schema::SeedOptions seed{adminPassword(), systemPassword()};
    return Schema::install(m_db, seed, error);
}

bool TestDb::reset(QString* error)
{
    // Tables are emptied in Schema::tableNames() order, and the first failing DELETE stops the
    // reset with its error.
    for (const QString& table : Schema::tableNames()) {
        if (!m_db.run(QStringLiteral("DELETE FROM ") + table)) {
            if (error)
                *error = m_db.lastError();
            return false;
        }
    }
    // The search tables are cleared only when they exist in this database.
    if (SearchSchema::exists(m_db) && !SearchSchema::clear(m_db, error))
        return false;
    Schema::SeedOptions seed{adminPassword(), systemPassword()};
    return Schema::insertSeed(m_db, seed, error);
}

std::unique_ptr<Db> TestDb::connect(QString* error) const
{
    auto db = std::make_unique<Db>();
    if (!db->open(m_url, error))
        return nullptr;
    return db;
}
