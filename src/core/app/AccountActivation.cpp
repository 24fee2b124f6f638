/*
 * Reads an account and its per-user PostgreSQL role, decides whether it may be activated, and
 * activates it in one transaction. read() fetches the account row and its T_AccountRole entry,
 * mayActivate() decides, and activate() makes a SCRAM verifier through libpq and then marks,
 * alters and stores. The native libpq connection is taken from the Qt driver, so the verifier is
 * made on the same server connection. Role names and verifiers are matched against strict patterns
 * before they are written into an ALTER ROLE statement.
 */
#include "app/AccountActivation.h"

#include "data/Db.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>

#include <libpq-fe.h>

namespace AccountActivation {

namespace {

PGconn* pgConnection(Db& db)
{
    const QSqlDatabase handle = db.handle();
    if (!handle.isValid() || !handle.driver())
        return nullptr;
    const QVariant native = handle.driver()->handle();
    // Qt documents the type name as "PGconn*"; the driver reports the struct's own name.
    const char* type = native.typeName();
    // Any other handle type yields null, and scramVerifier() then reports that there is no
    // PostgreSQL connection.
    if (!native.isValid() || !type || (qstrcmp(type, "pg_conn*") != 0 && qstrcmp(type, "PGconn*") != 0))
        return nullptr;
    // The variant holds a PGconn pointer, which is read out and used as the Qt driver's own
    // connection.
    return *static_cast<PGconn* const*>(native.constData());
}

// Role names are made by AccountRole::roleName; anything else is not put into a statement.
bool isRoleName(const QString& role)
{
    static const QRegularExpression pattern(QStringLiteral("^pm_[0-9a-f]{8}_[0-9a-f]{16}$"));
    return pattern.match(role).hasMatch();
}

bool isVerifier(const QString& verifier)
{
    static const QRegularExpression pattern(
        QStringLiteral("^SCRAM-SHA-256\\$[0-9]+:[A-Za-z0-9+/=]+\\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$"));
    return pattern.match(verifier).hasMatch();
}

} // namespace

Outcome read(Db& service, const QString& account, Candidate* out)
{
    *out = Candidate();
    const Outcome row = SignIn::readAccount(service, account, &out->row);
    // When the account is missing or the database is not PostgreSQL, the candidate keeps an empty
    // roleName, which mayActivate() refuses.
    if (!row.ok() || !out->row.found || service.kind() != DbKind::Postgres)
        return row;
    bool ok = false;
    // to_regclass yields null when the table does not exist, meaning the database has not been
    // converted; that outcome is done, not failed.
    const bool converted =
        service.scalar(QStringLiteral("SELECT to_regclass('t_accountrole') IS NOT NULL"), {}, &ok).toBool();
    if (!ok)
        return Outcome::failed(service.lastError());
    if (!converted)
        return Outcome::done();
    QSqlQuery q = service.exec(QStringLiteral("SELECT RoleName, Activated FROM T_AccountRole WHERE UserCode=?"),
                               {out->row.user.usercode});
    if (!q.isActive())
        return Outcome::failed(service.lastError());
    // When no row matches the user code, roleName stays empty.
    if (q.next()) {
        out->roleName = q.value(0).toString();
        out->activated = q.value(1).toInt() != 0;
    }
    return Outcome::done();
}

bool mayActivate(const Candidate& candidate)
{
    return candidate.row.found && !candidate.row.locked && !candidate.roleName.isEmpty() && !candidate.activated;
}

QString scramVerifier(Db& db, const QString& role, const QString& password, QString* error)
{
    PGconn* conn = db.kind() == DbKind::Postgres ? pgConnection(db) : nullptr;
    if (!conn) {
        *error = QStringLiteral("no PostgreSQL connection");
        return QString();
    }
    // libpq makes the verifier from the role name and the password; the plain password never
    // enters a statement.
    char* made = PQencryptPasswordConn(conn, password.toUtf8().constData(), role.toUtf8().constData(), "scram-sha-256");
    if (!made) {
        *error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        return QString();
    }
    // The buffer libpq returned is copied into a QString before PQfreemem releases it.
    const QString verifier = QString::fromLatin1(made);
    PQfreemem(made);
    return verifier;
}

Outcome activate(Db& service, const Candidate& candidate, const QString& password, const QString& newHash)
{
    // Checked again here because the candidate was read earlier and the role name will be inlined
    // into SQL.
    if (!mayActivate(candidate) || !isRoleName(candidate.roleName))
        return Outcome::refused(QStringLiteral("the account cannot be activated"));
    QString error;
    const QString verifier = scramVerifier(service, candidate.roleName, password, &error);
    if (verifier.isEmpty() || !isVerifier(verifier))
        return Outcome::failed(error.isEmpty() ? QStringLiteral("libpq made no SCRAM verifier") : error);
    if (!service.transaction())
        return Outcome::failed(service.lastError());
    const auto fail = [&service]() {
        const QString why = service.lastError();
        service.rollback();
        return Outcome::failed(why);
    };
    // The Activated=0 condition lets only one of two concurrent requests change the row; the other
    // sees no affected row and is refused.
    QSqlQuery q = service.exec(QStringLiteral("UPDATE T_AccountRole SET Activated=1 WHERE RoleName=? AND Activated=0"),
                               {candidate.roleName});
    if (!q.isActive())
        return fail();
    if (q.numRowsAffected() != 1) {
        service.rollback();
        return Outcome::refused(QStringLiteral("the account was activated meanwhile"));
    }
    // ALTER ROLE takes no bound values: the name and the verifier were checked to hold no quote.
    if (!service.run(QStringLiteral("ALTER ROLE \"%1\" LOGIN PASSWORD '%2'").arg(candidate.roleName, verifier)))
        return fail();
    // A failure at any step also rolls back the mark, so the role can still be activated later.
    if (!newHash.isEmpty() && !SignIn::storeHash(service, candidate.row.user.id, newHash))
        return fail();
    if (!service.commit())
        return fail();
    return Outcome::done();
}

} // namespace AccountActivation
