#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <functional>

struct pg_conn;

// Chunk rows in and out through libpq on the Qt driver's own PostgreSQL connection. Qt's driver sends bytea as
// escaped text literals and reads it back as escaped text, at a quarter of libpq's binary speed. Statements run
// inside whatever transaction Qt has open on the connection; no QSqlQuery may be active on it meanwhile.
class PgChunkIo
{
public:
    // Called for each fetched row; data stays valid only during the call. Returning false stops the fetch.
    using RowHandler = std::function<bool(const QString& name, const char* data, qint64 size)>;

    explicit PgChunkIo(const QSqlDatabase& db);
    // False when the connection is not a usable PostgreSQL one (error() says why).
    bool isValid() const { return m_conn != nullptr; }
    QString error() const { return m_error; }

    // Inserts one chunk row, with the content sent as a binary parameter.
    bool insertChunk(qint64 fileId, const QString& name, const char* data, qint64 size);
    // Streams the chunk rows of a document ordered by name, one row in memory at a time. *stopped tells whether
    // onRow ended the fetch early; that is not an error.
    bool fetchChunks(qint64 fileId, const RowHandler& onRow, bool* stopped);

private:
    bool ready();
    bool ensureInsertStatement();
    void setError(const char* context, const char* message);

    pg_conn* m_conn = nullptr;
    bool m_prepared = false;
    QString m_error;
};
