#pragma once

#include "data/DbUrl.h"

#include <QDateTime>
#include <QSqlError>
#include <QStringList>
#include <QVariant>
#include <memory>

// Everything that differs between the databases the client speaks to. Statements elsewhere are written in the
// common subset (bound values, LIMIT/OFFSET, INSERT ... RETURNING) and ask the dialect for the rest.
class Dialect
{
public:
    virtual ~Dialect() = default;
    static std::unique_ptr<Dialect> create(DbKind kind);

    virtual DbKind kind() const = 0;
    virtual QString driverName() const = 0;

    // Column types for the schema. Text compares and matches case-insensitively, as account codes must.
    virtual QString identityKey() const = 0;
    virtual QString textType() const = 0;
    virtual QString bigIntType() const = 0;
    virtual QString dateTimeType() const = 0;
    virtual QString bytesType() const = 0;
    virtual QString nowDefault() const = 0;
    // Statements run once before the tables are created (settings kept in the database itself).
    virtual QStringList schemaPrelude() const = 0;
    // Statements run on every new connection. They set the connection only and write nothing to the database,
    // so that opening one (to check it, or to find it is not ours) leaves it as it was.
    virtual QStringList sessionSetup() const = 0;
    // The names of the tables and views present in the database.
    virtual QString listTablesSql() const = 0;

    // True when the error is a unique or primary key violation.
    virtual bool isDuplicateKey(const QSqlError& error) const = 0;
    // A deadlock or serialization failure: the transaction was given up by the database, not refused.
    virtual bool isConflict(const QSqlError& error) const = 0;

    // A bound value in the form the database stores it (date-times become local timestamp text).
    QVariant bindValue(const QVariant& value) const;
    // A date-time read back from a column, whatever form the driver returned.
    static QDateTime toDateTime(const QVariant& value);

    // "LIKE ? ESCAPE '\'": the pattern escape that EscapeLikeText prepares for.
    QString likeOperator() const { return QStringLiteral(" LIKE ? ESCAPE '\\'"); }
    QString limitOffset(int limit, qint64 offset) const;
};
