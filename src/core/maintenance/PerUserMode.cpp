/*
 * Switches a PostgreSQL database between shared-account and per-user mode by running an SQL script
 * from the Qt resources. loadSql reads on.sql or off.sql and fills its %NAME% placeholders from
 * names: the site id, the group, the service role and the schema (both as identifiers and as
 * literals), and the row rules built by documentRule. splitStatements cuts the text into
 * statements, and runAll executes them in order inside inTransaction, so a failing statement
 * leaves no change. read derives the mode from T_PelmoraSite, and enable and disable consult it
 * first.
 */
#include "maintenance/PerUserMode.h"

#include "data/AccountRole.h"
#include "data/Db.h"
#include "maintenance/Schema.h"
#include "search/SearchSchema.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>

// Outside any namespace: the macro declares the resource's own function.
static void initPerUserModeResource()
{
    Q_INIT_RESOURCE(PerUserMode);
}

namespace {

// Returns false so that callers can write return fail(...); error may be null.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Doubles embedded double quotes and wraps the result: my"svc becomes "my""svc".
QString identifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Doubles embedded single quotes and wraps the result: it's becomes 'it''s'.
QString literal(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The rules on a document row (UpID = 0) that policies and the pm_can_ functions share. prefix qualifies the
// columns ("f." inside a subquery).
QString documentRule(const QString& prefix, const char* listed, bool write)
{
    // With prefix "f." and listed "pm_content_files", the rule starts "(f.FileHXClass IN (SELECT
    // pm_my_folder_ids()) OR f.Creator = ..." and ends "OR f.ID IN (SELECT pm_content_files()))".
    // The write form swaps the IsMB branch for the KeyUser and pm_is_manager branches.
    QString rule = QStringLiteral("(%1FileHXClass IN (SELECT pm_my_folder_ids()) OR %1Creator = (SELECT pm_me())");
    if (write)
        rule += QStringLiteral(" OR %1KeyUser = (SELECT pm_me())");
    else
        rule += QStringLiteral(" OR (%1IsMB = 1 AND %1IsMBGK IN (1, 2))");
    rule += QStringLiteral(" OR %1ID IN (SELECT %2())");
    if (write)
        rule += QStringLiteral(" OR (SELECT pm_is_manager())");
    rule += QLatin1Char(')');
    // One arg call fills every %1 with prefix and %2 with listed, so each column is prefixed
    // alike.
    return rule.arg(prefix, QLatin1String(listed));
}

QString loadSql(const QString& resource, const QHash<QString, QString>& names, QString* error)
{
    initPerUserModeResource();
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("cannot read %1").arg(resource));
        return QString();
    }
    QString sql = QString::fromUtf8(file.readAll());
    // Plain text replacement. Every key ends in '%', so %SERVICE% cannot match inside
    // %SERVICE_LIT%, and the hash's iteration order does not change the result.
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        sql.replace(it.key(), it.value());
    return sql;
}

// Statements end with ";" at the end of a line outside $$ bodies; lines of "--" comments outside them are dropped.
QStringList splitStatements(const QString& sql)
{
    QStringList statements;
    QString current;
    bool inBody = false;
    // For example, "CREATE FUNCTION f() AS $$" enters a body, so "SELECT 1;" inside it ends
    // nothing. Then "$$ LANGUAGE sql;" leaves the body and, ending in ';', closes the statement.
    for (const QString& line : sql.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // Blank and "--" lines are dropped only between statements; inside a statement they are
        // kept.
        if (!inBody && current.isEmpty() && (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--"))))
            continue;
        current += line + QLatin1Char('\n');
        // A line holding two $$ opens and closes a body at once, leaving the state unchanged.
        if (line.count(QLatin1String("$$")) % 2 == 1)
            inBody = !inBody;
        if (!inBody && trimmed.endsWith(QLatin1Char(';'))) {
            statements << current.trimmed();
            current.clear();
        }
    }
    // Text after the last ';' still becomes a final statement.
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

bool runAll(Db& db, const QStringList& statements, QString* error)
{
    for (const QString& statement : statements) {
        if (!db.run(statement)) {
            // Execution stops at the first failure. The error quotes that statement's first 120
            // characters with whitespace collapsed.
            const QString head = statement.left(120).simplified();
            return fail(error, db.lastError() + QStringLiteral(" (in: ") + head + QStringLiteral(")"));
        }
    }
    return true;
}

bool siteTableExists(Db& db, bool* exists, QString* error)
{
    bool ok = false;
    // to_regclass yields NULL for a missing relation instead of raising an error. The lower-case
    // name matches PostgreSQL's folding of the unquoted table name.
    const QVariant v = db.scalar(QStringLiteral("SELECT to_regclass('t_pelmorasite') IS NOT NULL"), {}, &ok);
    if (!ok)
        return fail(error, db.lastError());
    *exists = v.toBool();
    return true;
}

QHash<QString, QString> names(const QString& site, const QString& service, const QString& schema)
{
    // The _LIT entries carry the same names as quoted string literals, for places where the script
    // needs text rather than an identifier.
    return {{QStringLiteral("%SITE%"), site},
            {QStringLiteral("%GROUP%"), AccountRole::groupName(site)},
            {QStringLiteral("%SERVICE_LIT%"), literal(service)},
            {QStringLiteral("%SERVICE%"), identifier(service)},
            {QStringLiteral("%SCHEMA_LIT%"), literal(schema)},
            {QStringLiteral("%SCHEMA%"), identifier(schema)},
            {QStringLiteral("%READ_ROOT%"), documentRule(QString(), "pm_listed_files", false)},
            {QStringLiteral("%CONTENT_ROOT%"), documentRule(QString(), "pm_content_files", false)},
            {QStringLiteral("%CONTENT_ROOT_F%"), documentRule(QStringLiteral("f."), "pm_content_files", false)},
            {QStringLiteral("%WRITE_ROOT%"), documentRule(QString(), "pm_writable_files", true)},
            {QStringLiteral("%SYSTEM_DICT%"),
             QStringLiteral("((SELECT pm_me()) = 'system' OR (SELECT pm_has_function_right(4)))")}};
}

// Runs work in one transaction; a failure rolls every statement back.
template <typename Work> bool inTransaction(Db& db, QString* error, Work work)
{
    if (!db.transaction())
        return fail(error, db.lastError());
    if (!work()) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        // The reason is read before the rollback, so the rollback's own outcome cannot replace it.
        const QString reason = db.lastError();
        db.rollback();
        return fail(error, reason);
    }
    return true;
}

} // namespace

namespace PerUserMode {

bool read(Db& db, PerUserState* state, QString* error)
{
    *state = PerUserState();
    // Any kind other than PostgreSQL reads as shared mode without a query.
    if (db.kind() != DbKind::Postgres)
        return true;
    bool exists = false;
    if (!siteTableExists(db, &exists, error))
        return false;
    if (!exists)
        return true;
    QSqlQuery q = db.exec(QStringLiteral("SELECT Name, Value FROM T_PelmoraSite"));
    if (!q.isActive())
        return fail(error, db.lastError());
    QString mode;
    // Unknown names are ignored, and a missing row leaves its field empty.
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (name == QLatin1String("mode"))
            mode = q.value(1).toString();
        else if (name == QLatin1String("site"))
            state->site = q.value(1).toString();
        else if (name == QLatin1String("service"))
            state->service = q.value(1).toString();
    }
    // A table that says per-user but holds no site id reads as off.
    state->on = mode == QLatin1String("per-user") && !state->site.isEmpty();
    return true;
}

bool enable(Db& db, QString* error)
{
    if (db.kind() != DbKind::Postgres)
        return fail(error, QStringLiteral("per-user mode needs PostgreSQL; an SQLite database stays shared"));
    QString reason;
    if (!Schema::hasTables(db, &reason))
        return fail(error, reason.isEmpty() ? QStringLiteral("the database holds no Pelmora tables") : reason);
    PerUserState state;
    if (!read(db, &state, error))
        return false;
    // Checked again because read reports off for a table without a usable mode or site; any
    // T_PelmoraSite at all blocks conversion.
    bool exists = false;
    if (!siteTableExists(db, &exists, error))
        return false;
    if (state.on || exists)
        return fail(
            error,
            QStringLiteral("the database is already in per-user mode (site %1); nothing was changed").arg(state.site));
    // The service is whoever converts: the tables' owner, able to create roles.
    QSqlQuery q = db.exec(QStringLiteral("SELECT current_user, current_schema(), r.rolsuper OR r.rolcreaterole,"
                                         " (SELECT pg_catalog.pg_get_userbyid(c.relowner) FROM pg_catalog.pg_class c "
                                         "WHERE c.oid = 't_fileinfo'::regclass)"
                                         " FROM pg_catalog.pg_roles r WHERE r.rolname = current_user"));
    if (!q.isActive() || !q.next())
        return fail(error, db.lastError());
    // One row for the session's role: its name, its current schema, whether it may create roles
    // (superuser or CREATEROLE), and the owner of t_fileinfo.
    const QString service = q.value(0).toString();
    const QString schema = q.value(1).toString();
    const bool mayCreateRoles = q.value(2).toBool();
    const QString owner = q.value(3).toString();
    // Releases the query before the script runs on the same connection.
    q.finish();
    if (owner != service)
        return fail(error, QStringLiteral("the tables belong to %1: convert as that role (connected as %2); nothing "
                                          "was changed")
                               .arg(owner, service));
    if (!mayCreateRoles)
        return fail(error,
                    QStringLiteral("the role %1 may not create roles (CREATEROLE); nothing was changed").arg(service));
    // A random 32-bit value as eight zero-padded lower-case hex digits: 0xab12cd gives "00ab12cd".
    const QString site =
        QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')).toLower();
    const QString sql = loadSql(QStringLiteral(":/pelmora/peruser/on.sql"), names(site, service, schema), error);
    if (sql.isEmpty())
        return false;
    // Every refusal above returns before any write, leaving the database untouched.
    return inTransaction(db, error, [&] {
        // The index tables are made now, so that the policies cover them from the start.
        return SearchSchema::ensure(db, error) && runAll(db, splitStatements(sql), error);
    });
}

bool disable(Db& db, QString* error)
{
    PerUserState state;
    if (!read(db, &state, error))
        return false;
    if (!state.on)
        return fail(error, QStringLiteral("the database is not in per-user mode; nothing was changed"));
    bool ok = false;
    // The schema is the connection's current one, while site and service come from what
    // T_PelmoraSite recorded.
    const QVariant schema = db.scalar(QStringLiteral("SELECT current_schema()"), {}, &ok);
    if (!ok)
        return fail(error, db.lastError());
    const QString sql = loadSql(QStringLiteral(":/pelmora/peruser/off.sql"),
                                names(state.site, state.service, schema.toString()), error);
    if (sql.isEmpty())
        return false;
    return inTransaction(db, error, [&] { return runAll(db, splitStatements(sql), error); });
}

bool countAccounts(Db& db, int* activated, int* total, QString* error)
{
    *activated = *total = 0;
    // COALESCE turns the NULL that SUM gives on an empty table into 0, so an empty table yields 0
    // and 0.
    QSqlQuery q = db.exec(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CASE WHEN Activated = 1 THEN 1 ELSE 0 END), 0)"
                                         " FROM T_AccountRole"));
    if (!q.isActive() || !q.next())
        return fail(error, db.lastError());
    *total = q.value(0).toInt();
    *activated = q.value(1).toInt();
    return true;
}

} // namespace PerUserMode
