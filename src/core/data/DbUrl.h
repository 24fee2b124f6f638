#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The kind of database behind a connection.
enum class DbKind { Sqlite, Postgres };

// Where a database lives: "sqlite:PATH" or "postgresql://user[:password]@host[:port]/dbname[?key=value&...]",
// the keys being libpq connection parameters (sslmode, sslrootcert, application_name, ...).
struct DbUrl
{
    DbKind kind = DbKind::Sqlite;
    QString path; // SQLite file
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString dbName;
    // The PostgreSQL URL's libpq parameters, in their order.
    QList<QPair<QString, QString>> parameters;

    // Parses a URL; on failure returns false and a one-line reason.
    static bool parse(const QString& text, DbUrl* out, QString* error);
    static DbUrl sqlite(const QString& path);
    static DbUrl postgres(const QString& host, int port, const QString& user, const QString& password,
                          const QString& dbName);

    // The parameters as connection options for Qt's PostgreSQL driver (key='value', quoted for libpq).
    QStringList connectOptions() const;
    // The URL without its passwords, for messages and logs.
    QString displayText() const;
    // The full URL, password included.
    QString toString() const;
};
