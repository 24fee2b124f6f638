#pragma once

#include "data/DbUrl.h"
#include "data/Dialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <memory>

// One database connection. The client runs everything through the one connection it opens at sign-in; tests
// and the operator tool open their own. A Db must end before the application object does: closing it needs
// Qt's table of connections, which goes with the application (never keep a Db in a static). Every value reaches SQL as
// a bound parameter; errors come back as text.
class Db
{
public:
    Db();
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Opens the database. SQLite files must exist unless createSqliteFile is set. Opening writes nothing.
    bool open(const DbUrl& url, QString* error = nullptr, bool createSqliteFile = false);
    // Opens an existing database for reading only: every attempt to write fails.
    bool openReadOnly(const DbUrl& url, QString* error = nullptr);
    void close();
    bool isOpen() const;
    const DbUrl& url() const { return m_url; }
    DbKind kind() const { return m_url.kind; }
    const Dialect& dialect() const { return *m_dialect; }
    QSqlDatabase handle() const;
    QString connectionName() const { return m_name; }

    // Runs one statement. The query comes back active and forward-only, or inactive with lastError() set.
    QSqlQuery exec(const QString& sql, const QVariantList& params = {});
    // Runs a statement whose result is not needed.
    bool run(const QString& sql, const QVariantList& params = {});
    // The first column of the first row, or an invalid value (check ok).
    QVariant scalar(const QString& sql, const QVariantList& params = {}, bool* ok = nullptr);
    // Runs "INSERT ..." with " RETURNING ID" added and returns the new key, or -1.
    qint64 insertReturningId(const QString& insertSql, const QVariantList& params);
    // Inserts a row whose key is the table's maximum plus one (1 for an empty table), retrying when another
    // connection took the same key first. columns excludes ID; returns the key or -1.
    qint64 insertWithNextId(const QString& table, const QStringList& columns, const QVariantList& values);
    // The table's maximum ID plus one, or 1 when it is empty.
    qint64 NextId(const QString& table);

    // Begins a writing transaction. SQLite takes its write lock at once (BEGIN IMMEDIATE), so that two writers
    // queue at the start instead of one failing when it upgrades from reading; on PostgreSQL it is a plain
    // transaction and the rows are locked as they are read (forUpdate()) or written.
    // Whether the table has the column (a column added by a later version may be missing on an older database).
    bool hasColumn(const QString& table, const QString& column);
    bool transaction();
    // The same as transaction(), named for code that reads rows and writes them back.
    bool writeTransaction();
    // " FOR UPDATE" on PostgreSQL, nothing on SQLite (whose write lock covers the whole database).
    QString forUpdate() const;
    bool commit();
    bool rollback();
    bool inTransaction() const { return m_inTransaction; }

    QString lastError() const { return m_lastError; }
    // True when the last failure was a unique-key violation.
    bool lastErrorWasDuplicateKey() const { return m_lastDuplicate; }
    // True when the database ended the current or last transaction on a deadlock or a serialization failure:
    // running the whole transaction again may well succeed.
    bool metConflict() const { return m_conflict; }

private:
    bool openWith(const DbUrl& url, QString* error, bool createSqliteFile, bool readOnly);
    void closeConnection();
    // Opens the connection afresh when it was lost (the server restarted or dropped it) or when a SQLite file
    // could only be opened for reading; outside transactions only. False when it is still unusable.
    bool reconnectIfLost();
    bool prepareAndExec(QSqlQuery& q, const QString& sql, const QVariantList& params);
    bool execOnce(QSqlQuery& q, const QString& sql, const QVariantList& params);
    bool connectionLost() const;
    // The driver's own connection (sqlite3* or PGconn*); null when none is open.
    void* nativeHandle() const;
    void setError(const QSqlError& error, const QString& context);

    QString m_name;
    DbUrl m_url;
    std::unique_ptr<Dialect> m_dialect;
    QString m_lastError;
    bool m_lastDuplicate = false;
    bool m_conflict = false;
    bool m_inTransaction = false;
    int m_savepoint = 0;
    // Opened for writing by open(): reconnectIfLost() may open it again.
    bool m_reopenable = false;
};

// A list of record ids handed between windows ("12,15,16"), checked to hold integers only.
class IdList
{
public:
    IdList() = default;
    explicit IdList(QList<qint64> ids) : m_ids(std::move(ids)) {}
    // Parses a comma-separated list; blanks around items are allowed, anything but integers is refused.
    static bool parse(const QString& text, IdList* out);
    bool isEmpty() const { return m_ids.isEmpty(); }
    int size() const { return m_ids.size(); }
    const QList<qint64>& ids() const { return m_ids; }
    bool contains(qint64 id) const { return m_ids.contains(id); }
    // The ids as SQL text for an in(...) clause; "NULL" for an empty list, which matches nothing.
    QString sql() const;
    // The ids joined by ",".
    QString text() const;

private:
    QList<qint64> m_ids;
};
