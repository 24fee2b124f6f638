#pragma once

#include <QString>

// The kind of database behind a connection.
enum class DbKind { Sqlite, Postgres };

// Where a database lives: "sqlite:PATH" or "postgresql://user[:password]@host[:port]/dbname".
struct DbUrl
{
    DbKind kind = DbKind::Sqlite;
    QString path; // SQLite file
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString dbName;

    // Parses a URL; on failure returns false and a one-line reason.
    static bool parse(const QString& text, DbUrl* out, QString* error);
    static DbUrl sqlite(const QString& path);
    static DbUrl postgres(const QString& host, int port, const QString& user, const QString& password,
                          const QString& dbName);

    // The URL without its password, for messages and logs.
    QString displayText() const;
    // The full URL, password included.
    QString toString() const;
};
