/*
 * Turns a test database into the shape per-user mode leaves. convert() writes the site table and
 * the account-role table, creates a NOLOGIN group role and grants it the desk's privileges;
 * addAccount() then adds a T_User row, a member role and its T_AccountRole row. Each role created
 * is recorded in m_roles, with the group first and each account role put in front of it, and the
 * destructor drops them in that order. convert() must run before addAccount(), which needs m_site
 * for the role names. Statements go through run(), which turns a failure into a message that names
 * the statement.
 */
#include "PerUserFixture.h"

#include "TestDb.h"
#include "app/PasswordHash.h"
#include "data/AccountRole.h"

#include <QRandomGenerator>
#include <QSqlQuery>

PerUserFixture::~PerUserFixture()
{
    // Roles belong to the whole cluster: their privileges in this database go first, then the roles.
    for (const QString& name : std::as_const(m_roles)) {
        // DROP OWNED BY removes the role's objects and privileges in this database, which DROP
        // ROLE needs gone; results are not checked, so one failing role does not stop the rest.
        m_t.db().run(QStringLiteral("DROP OWNED BY %1").arg(name));
        m_t.db().run(QStringLiteral("DROP ROLE IF EXISTS %1").arg(name));
    }
}

QString PerUserFixture::role(const QString& account) const
{
    return AccountRole::roleName(m_site, account);
}

bool PerUserFixture::run(const QString& statement, const QVariantList& params, QString* error)
{
    if (m_t.db().run(statement, params))
        return true;
    *error = statement + QStringLiteral(": ") + m_t.db().lastError();
    return false;
}

bool PerUserFixture::convert(QString* error)
{
    // Setting bit 28 keeps the value at or above 0x10000000, so the hex site name always has eight
    // digits: for example 0x0000abcd becomes 0x1000abcd, "1000abcd".
    m_site = QString::number(QRandomGenerator::global()->generate() | 0x10000000u, 16);
    const QString group = AccountRole::groupName(m_site);
    // The statements run in order and the chain stops at the first failure, with *error set by
    // run(); the 'service' row takes the user name from the test database's URL.
    if (!run(QStringLiteral("CREATE TABLE T_PelmoraSite(Name TEXT PRIMARY KEY, Value TEXT NOT NULL)"), {}, error) ||
        !run(QStringLiteral("CREATE TABLE T_AccountRole(RoleName TEXT PRIMARY KEY, UserCode CITEXT NOT NULL UNIQUE,"
                            " Activated INTEGER NOT NULL DEFAULT 0)"),
             {}, error) ||
        !run(QStringLiteral("INSERT INTO T_PelmoraSite(Name, Value) VALUES('mode','per-user'),('site',?),"
                            "('service',?)"),
             {m_site, m_t.url().user}, error) ||
        !run(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(group), {}, error))
        return false;
    // Recorded only once CREATE ROLE has succeeded, so the destructor drops only roles this
    // fixture made.
    m_roles << group;
    QStringList tables;
    // The names are lower case because PostgreSQL folds unquoted table names; the user table and
    // the two site tables are left out of the per-table grant.
    QSqlQuery q = m_t.db().exec(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname='public' AND "
                                               "tablename NOT IN ('t_user','t_pelmorasite','t_accountrole')"));
    while (q.next())
        tables << q.value(0).toString();
    for (const QString& table : std::as_const(tables)) {
        if (!run(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(table, group), {}, error))
            return false;
    }
    // T_User gets a column-level SELECT that leaves out Pwd, so the group can read accounts but
    // not their password hashes; USAGE on sequences lets its inserts draw serial IDs.
    return run(QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(group), {}, error) &&
           run(QStringLiteral("GRANT SELECT (ID, ZH, XM, Dept_ID, IsUse, IsManager, UserQX, HxFwQX, ZxFwQX) ON T_User"
                              " TO %1")
                   .arg(group),
               {}, error);
}

bool PerUserFixture::addAccount(const QString& code, const QString& password, bool locked, bool activated,
                                QString* error)
{
    // role() derives the name from m_site, so this needs convert() to have run.
    const QString name = role(code);
    // The row stores the password's hash, with IsUse set to 1 for a locked account; department 1
    // and the rights strings are the same for every account.
    if (!run(QStringLiteral("INSERT INTO T_User(ZH,XM,Pwd,Dept_ID,IsUse,IsManager,UserQX,HxFwQX,ZxFwQX) "
                            "VALUES(?,?,?,1,?,0,',2,','7','')"),
             {code, QString(QStringLiteral("用户") + code), PasswordHash::hash(password), locked ? 1 : 0}, error) ||
        !run(QStringLiteral("CREATE ROLE %1 %2 IN ROLE %3")
                 .arg(name, activated && !locked ? QStringLiteral("LOGIN") : QStringLiteral("NOLOGIN"),
                      AccountRole::groupName(m_site)),
             {}, error))
        return false;
    // Put in front so the destructor drops account roles before the group role, which stays last.
    m_roles.prepend(name);
    // Only activated roles get a password, including a locked one, which still stays NOLOGIN.
    if (activated && !run(QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(name, password), {}, error))
        return false;
    return run(QStringLiteral("INSERT INTO T_AccountRole(RoleName, UserCode, Activated) VALUES(?,?,?)"),
               {name, code, activated ? 1 : 0}, error);
}
