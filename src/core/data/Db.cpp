#include "data/Db.h"

#include "data/KillPoint.h"
#include "data/Rights.h"
#include "data/SqliteFunctions.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {
QAtomicInt g_connectionCounter;
constexpr int kNextIdAttempts = 50;
} // namespace

Db::Db() : m_name(QStringLiteral("pelmora-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1))) {}

Db::~Db()
{
    close();
}

bool Db::open(const DbUrl& url, QString* error, bool createSqliteFile)
{
    m_reopenable = openWith(url, error, createSqliteFile, false);
    return m_reopenable;
}

bool Db::openReadOnly(const DbUrl& url, QString* error)
{
    m_reopenable = false;
    return openWith(url, error, false, true);
}

bool Db::openWith(const DbUrl& url, QString* error, bool createSqliteFile, bool readOnly)
{
    closeConnection();
    m_url = url;
    m_dialect = Dialect::create(url.kind);
    const auto failed = [&]() {
        if (error)
            *error = m_lastError;
        closeConnection();
        return false;
    };
    if (url.kind == DbKind::Sqlite && !createSqliteFile && !QFileInfo::exists(url.path)) {
        m_lastError = QStringLiteral("database file %1 does not exist").arg(url.path);
        return failed();
    }
    {
        // No handle may outlive this block: removing a connection that one still holds makes Qt complain.
        QSqlDatabase db = QSqlDatabase::addDatabase(m_dialect->driverName(), m_name);
        QStringList options;
        if (url.kind == DbKind::Sqlite) {
            db.setDatabaseName(url.path);
            options << QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000");
            if (readOnly)
                options << QStringLiteral("QSQLITE_OPEN_READONLY");
        } else {
            db.setHostName(url.host);
            db.setPort(url.port);
            db.setUserName(url.user);
            db.setPassword(url.password);
            db.setDatabaseName(url.dbName);
            // The URL's own parameters come last: libpq takes the last value of a keyword.
            options << QStringLiteral("connect_timeout=10");
            if (readOnly)
                options << QStringLiteral("options='-c default_transaction_read_only=on'");
            options << url.connectOptions();
        }
        db.setConnectOptions(options.join(QLatin1Char(';')));
        if (!db.open()) {
            setError(db.lastError(), QStringLiteral("cannot open %1").arg(url.displayText()));
            db = QSqlDatabase();
            return failed();
        }
    }
    if (url.kind == DbKind::Sqlite && !SqliteFunctions::install(nativeHandle())) {
        m_lastError = QStringLiteral("cannot open %1: the SQL functions could not be added").arg(url.displayText());
        return failed();
    }
    // SQLite opens a file lazily: a file that is not a database shows only at the first statement.
    bool ready = true;
    for (const QString& statement : m_dialect->sessionSetup())
        ready = ready && run(statement);
    if (ready && url.kind == DbKind::Sqlite)
        scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"), {}, &ready);
    if (!ready) {
        m_lastError = QStringLiteral("cannot open %1: %2").arg(url.displayText(), m_lastError);
        return failed();
    }
    m_lastError.clear();
    return true;
}

void Db::close()
{
    m_reopenable = false;
    closeConnection();
}

void Db::closeConnection()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_inTransaction = false;
}

bool Db::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Db::handle() const
{
    return QSqlDatabase::database(m_name, false);
}

void Db::setError(const QSqlError& error, const QString& context)
{
    m_lastDuplicate = m_dialect && m_dialect->isDuplicateKey(error);
    // Sticky until the next transaction: the statements after a deadlock fail as "transaction is aborted".
    if (m_dialect && m_dialect->isConflict(error))
        m_conflict = true;
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    m_lastError = context.isEmpty() ? text : context + QStringLiteral(": ") + text;
    // A database that enforces each account's rights refuses with insufficient_privilege: the user reads the
    // client's own refusal first, the database's words below it.
    if (kind() == DbKind::Postgres && error.nativeErrorCode() == QLatin1String("42501"))
        m_lastError = Rights::FunctionRightRefusal() + QLatin1Char('\n') + m_lastError;
}

void* Db::nativeHandle() const
{
    const QVariant h = handle().driver()->handle();
    return h.isValid() ? *static_cast<void* const*>(h.constData()) : nullptr;
}

bool Db::connectionLost() const
{
    if (!isOpen())
        return true;
    void* native = nativeHandle();
    if (!native)
        return false;
    if (kind() == DbKind::Postgres)
        return PQstatus(static_cast<PGconn*>(native)) == CONNECTION_BAD;
    // A file that was read-only at the opening leaves SQLite reading only, even once it is writable again.
    return sqlite3_db_readonly(static_cast<sqlite3*>(native), "main") == 1;
}

bool Db::reconnectIfLost()
{
    if (!m_reopenable || m_inTransaction)
        return isOpen();
    if (!connectionLost())
        return true;
    const DbUrl url = m_url;
    QString error;
    // The opening's own statements must not reopen it again (a read-only file stays read-only meanwhile).
    m_reopenable = false;
    const bool opened = openWith(url, &error, false, false);
    m_reopenable = true;
    if (opened)
        return true;
    m_lastError = error;
    m_lastDuplicate = false;
    return false;
}

bool Db::prepareAndExec(QSqlQuery& q, const QString& sql, const QVariantList& params)
{
    if (execOnce(q, sql, params))
        return true;
    // A connection the server dropped while it was idle shows only at the next statement. A reading statement
    // outside a transaction is sent again on a fresh connection; a write is not (it may have been done before the
    // connection broke) and fails with its message.
    static const QRegularExpression reading(QStringLiteral("^\\s*(SELECT|WITH)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (m_inTransaction || !m_reopenable || kind() != DbKind::Postgres || !reading.match(sql).hasMatch() ||
        !connectionLost())
        return false;
    const QString error = m_lastError;
    q = QSqlQuery();
    if (!reconnectIfLost()) {
        m_lastError = error + QStringLiteral(" (") + m_lastError + QLatin1Char(')');
        return false;
    }
    q = QSqlQuery(handle());
    return execOnce(q, sql, params);
}

bool Db::execOnce(QSqlQuery& q, const QString& sql, const QVariantList& params)
{
    if (!isOpen()) {
        if (!m_reopenable)
            m_lastError = QStringLiteral("the database connection is not open");
        m_lastDuplicate = false;
        return false;
    }
    KillPoint::reach();
    q.setForwardOnly(true);
    if (params.isEmpty()) {
        // Statements without values run as they are: PostgreSQL cannot prepare DDL.
        if (!q.exec(sql)) {
            setError(q.lastError(), QString());
            return false;
        }
        m_lastDuplicate = false;
        return true;
    }
    // PostgreSQL's text cannot hold NUL, and Qt's driver would cut the statement at it; refused on both databases
    // alike, before anything is sent.
    for (const QVariant& value : params) {
        if (value.typeId() == QMetaType::QString && value.toString().contains(QChar(0))) {
            m_lastError = QStringLiteral("a text holds a NUL character (\\0), which cannot be stored");
            m_lastDuplicate = false;
            return false;
        }
    }
    if (!q.prepare(sql)) {
        setError(q.lastError(), QString());
        return false;
    }
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, m_dialect->bindValue(params.at(i)));
    if (!q.exec()) {
        setError(q.lastError(), QString());
        return false;
    }
    m_lastDuplicate = false;
    return true;
}

QSqlQuery Db::exec(const QString& sql, const QVariantList& params)
{
    reconnectIfLost();
    QSqlQuery q(handle());
    prepareAndExec(q, sql, params);
    return q;
}

bool Db::run(const QString& sql, const QVariantList& params)
{
    reconnectIfLost();
    QSqlQuery q(handle());
    return prepareAndExec(q, sql, params);
}

QVariant Db::scalar(const QString& sql, const QVariantList& params, bool* ok)
{
    reconnectIfLost();
    QSqlQuery q(handle());
    const bool done = prepareAndExec(q, sql, params);
    if (ok)
        *ok = done;
    if (done && q.next())
        return q.value(0);
    return {};
}

qint64 Db::insertReturningId(const QString& insertSql, const QVariantList& params)
{
    reconnectIfLost();
    QSqlQuery q(handle());
    if (!prepareAndExec(q, insertSql + QStringLiteral(" RETURNING ID"), params))
        return -1;
    if (!q.next()) {
        m_lastError = QStringLiteral("the insert returned no key");
        return -1;
    }
    return q.value(0).toLongLong();
}

qint64 Db::NextId(const QString& table)
{
    bool ok = false;
    const QVariant max = scalar(QStringLiteral("SELECT MAX(ID) AS mmid FROM ") + table, {}, &ok);
    if (!ok)
        return -1;
    return max.isNull() ? 1 : max.toLongLong() + 1;
}

qint64 Db::insertWithNextId(const QString& table, const QStringList& columns, const QVariantList& values)
{
    // One statement takes the maximum and inserts; when another connection won the same key the unique key
    // refuses ours and we take the next maximum.
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO %1(ID,%2) SELECT COALESCE(MAX(ID),0)+1,%3 FROM %1 RETURNING ID")
                            .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    for (int attempt = 0; attempt < kNextIdAttempts; ++attempt) {
        const bool savepoint = m_inTransaction;
        const QString name = QStringLiteral("nextid_%1").arg(++m_savepoint);
        if (savepoint)
            run(QStringLiteral("SAVEPOINT ") + name);
        reconnectIfLost();
        QSqlQuery q(handle());
        if (prepareAndExec(q, sql, values) && q.next()) {
            const qint64 id = q.value(0).toLongLong();
            q.finish();
            if (savepoint)
                run(QStringLiteral("RELEASE SAVEPOINT ") + name);
            return id;
        }
        const QString error = m_lastError;
        const bool duplicate = m_lastDuplicate;
        q.finish();
        if (savepoint)
            run(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
        m_lastError = error;
        if (!duplicate)
            return -1;
        // Another connection writing in a tight loop takes the next key again and again right after its commit:
        // waiting a random moment breaks the step, so that a busy writer cannot starve this one.
        QThread::usleep(QRandomGenerator::global()->bounded(200, 1000 + attempt * 400));
    }
    return -1;
}

bool Db::transaction()
{
    m_conflict = false;
    if (!reconnectIfLost() && !isOpen()) {
        m_lastError = QStringLiteral("cannot begin a transaction: ") + m_lastError;
        return false;
    }
    if (kind() == DbKind::Sqlite) {
        // Transactions here write. A deferred one would start as a reader and could not become the writer once
        // another connection had written meanwhile: it fails "database is locked" at once, busy timeout or not.
        // Taking the write lock at the start waits on the busy timeout instead. The driver's commit and rollback
        // only send COMMIT and ROLLBACK, so they end this transaction too.
        if (!run(QStringLiteral("BEGIN IMMEDIATE"))) {
            m_lastError = QStringLiteral("cannot begin a transaction: ") + m_lastError;
            return false;
        }
        m_inTransaction = true;
        return true;
    }
    KillPoint::reach();
    QSqlDatabase db = handle();
    if (!db.transaction()) {
        setError(db.lastError(), QStringLiteral("cannot begin a transaction"));
        return false;
    }
    m_inTransaction = true;
    return true;
}

bool Db::writeTransaction()
{
    return transaction();
}

QString Db::forUpdate() const
{
    return kind() == DbKind::Postgres ? QStringLiteral(" FOR UPDATE") : QString();
}

bool Db::commit()
{
    KillPoint::reach();
    QSqlDatabase db = handle();
    m_inTransaction = false;
    if (!db.commit()) {
        setError(db.lastError(), QStringLiteral("cannot commit"));
        db.rollback();
        return false;
    }
    return true;
}

bool Db::rollback()
{
    QSqlDatabase db = handle();
    m_inTransaction = false;
    if (!db.rollback()) {
        setError(db.lastError(), QStringLiteral("cannot roll back"));
        return false;
    }
    return true;
}

bool IdList::parse(const QString& text, IdList* out)
{
    QList<qint64> ids;
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QString item = part.trimmed();
        if (item.isEmpty())
            continue;
        bool ok = false;
        const qint64 id = item.toLongLong(&ok);
        if (!ok)
            return false;
        ids << id;
    }
    *out = IdList(ids);
    return true;
}

QString IdList::sql() const
{
    return m_ids.isEmpty() ? QStringLiteral("NULL") : text();
}

QString IdList::text() const
{
    QStringList parts;
    parts.reserve(m_ids.size());
    for (qint64 id : m_ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

bool Db::hasColumn(const QString& table, const QString& column)
{
    const QString sql = kind() == DbKind::Postgres
                            ? QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_attribute WHERE attrelid ="
                                             " to_regclass(lower(?)) AND attname = lower(?) AND NOT attisdropped")
                            : QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE");
    bool ok = false;
    const QVariant n = scalar(sql, {table, column}, &ok);
    return ok && n.toLongLong() > 0;
}
