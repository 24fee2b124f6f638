/*
 * Applies account changes to PostgreSQL roles when T_PelmoraSite says per-user mode. Each public
 * step goes through call(), which reads the mode and site afresh, inserts the SCRAM verifier of a
 * given password as the second bound value, runs the pm_account_* statement, and wraps any failure
 * in a sentence naming the account. scramVerifier reaches the libpq connection under the Qt driver
 * so that libpq computes the verifier locally.
 */
#include "data/AccountRoles.h"

#include "data/AccountRole.h"
#include "data/Db.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>
#include <optional>

#include <libpq-fe.h>

namespace {

struct Site
{
    bool perUser = false;
    QString site;
};

bool readSite(Db& db, Site* out, QString* error)
{
    *out = Site();
    // SQLite is always shared mode: success with the default Site, perUser false.
    if (db.kind() != DbKind::Postgres)
        return true;
    // Looked up in the catalogue first: reading a missing table would abort the caller's transaction.
    bool ok = false;
    // to_regclass yields NULL for a missing table, so exists is false and the defaults stand, with
    // ok still true.
    const bool exists = db.scalar(QStringLiteral("SELECT to_regclass('t_pelmorasite') IS NOT NULL"), {}, &ok).toBool();
    if (ok && exists) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT Name, Value FROM T_PelmoraSite WHERE Name IN ('mode','site')"));
        ok = q.isActive();
        // Only mode and site rows are selected, so the else branch takes the site name; any mode
        // text but per-user means shared mode.
        while (ok && q.next()) {
            if (q.value(0).toString() == QLatin1String("mode"))
                out->perUser = q.value(1).toString() == QLatin1String("per-user");
            else
                out->site = q.value(1).toString();
        }
    }
    if (!ok) {
        if (error)
            *error = db.lastError();
        return false;
    }
    return true;
}

QString roleError(const QString& code, const QString& why)
{
    return QCoreApplication::translate("AccountRoles", "未能修改帐号%1的数据库角色：%2").arg(code, why);
}

// Runs one pm_account_* call in per-user mode, nothing in shared mode. With a password, its verifier goes in as
// the second value.
bool call(Db& db, const QString& code, const QString& sql, QVariantList values, const std::optional<QString>& password,
          QString* error)
{
    Site site;
    QString why;
    bool ok = readSite(db, &site, &why);
    // In shared mode everything below is skipped and readSite's success is returned.
    if (ok && site.perUser) {
        if (password) {
            const QString verifier =
                AccountRoles::scramVerifier(db, AccountRole::roleName(site.site, code), *password, &why);
            ok = !verifier.isEmpty();
            // The verifier is inserted at index 1 even when empty; ok is then false, which keeps
            // run from being called.
            values.insert(1, verifier);
        }
        ok = ok && db.run(sql, values);
        if (!ok && why.isEmpty())
            why = db.lastError();
    }
    if (!ok && error)
        *error = roleError(code, why);
    return ok;
}

} // namespace

namespace AccountRoles {

bool perUser(Db& db, bool* on, QString* error)
{
    Site site;
    if (!readSite(db, &site, error))
        return false;
    *on = site.perUser;
    return true;
}

QString scramVerifier(Db& db, const QString& roleName, const QString& password, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    const QSqlDatabase handle = db.handle();
    // Any of these failing, SQLite included, yields an empty verifier with a reason.
    if (db.kind() != DbKind::Postgres || !handle.isValid() || !handle.driver())
        return fail(QStringLiteral("no PostgreSQL connection"));
    const QVariant native = handle.driver()->handle();
    // Qt documents the type name as "PGconn*"; the driver reports the struct's own name.
    const char* type = native.typeName();
    if (!native.isValid() || !type || (qstrcmp(type, "pg_conn*") != 0 && qstrcmp(type, "PGconn*") != 0))
        return fail(QStringLiteral("the connection is not a PostgreSQL connection"));
    // The variant holds the PGconn pointer itself; constData points at that pointer, hence the
    // double indirection.
    PGconn* conn = *static_cast<pg_conn* const*>(native.constData());
    if (!conn)
        return fail(QStringLiteral("the PostgreSQL connection is closed"));
    // With the algorithm named, libpq asks the server nothing: the caller's transaction is not touched.
    char* made =
        PQencryptPasswordConn(conn, password.toUtf8().constData(), roleName.toUtf8().constData(), "scram-sha-256");
    if (!made)
        return fail(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    const QString verifier = QString::fromLatin1(made);
    PQfreemem(made);
    return verifier;
}

bool created(Db& db, const QString& code, const QString& password, QString* error)
{
    return call(db, code, QStringLiteral("SELECT pm_account_create(?, ?)"), {code}, password, error);
}

bool renamed(Db& db, const QString& oldCode, const QString& newCode, QString* error)
{
    // oldCode names the account in any error sentence.
    return call(db, oldCode, QStringLiteral("SELECT pm_account_rename(?, ?)"), {oldCode, newCode}, std::nullopt, error);
}

bool locked(Db& db, const QString& code, bool locked, QString* error)
{
    return call(db, code, QStringLiteral("SELECT pm_account_lock(?, ?)"), {code, locked}, std::nullopt, error);
}

bool dropped(Db& db, const QString& code, QString* error)
{
    return call(db, code, QStringLiteral("SELECT pm_account_drop(?)"), {code}, std::nullopt, error);
}

bool passwordSet(Db& db, const QString& code, const QString& password, const QString& argon2Hash, QString* error)
{
    // Refused before anything is read or run, so an empty hash never reaches the database.
    if (argon2Hash.isEmpty()) {
        if (error)
            *error = roleError(code, QStringLiteral("no password hash"));
        return false;
    }
    // Once call inserts the verifier at index 1, the values become (code, verifier, argon2Hash).
    return call(db, code, QStringLiteral("SELECT pm_account_password(?, ?, ?)"), {code, argon2Hash}, password, error);
}

} // namespace AccountRoles
