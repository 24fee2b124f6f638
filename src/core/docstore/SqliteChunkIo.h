#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

struct sqlite3;

// Reads chunk rows through the SQLite C API on the Qt driver's own connection: Qt's driver copies every blob
// into a QByteArray before handing it over, which cost a quarter of the rebuild speed; here the bytes go from
// SQLite's buffer straight to the file. The statement sees the connection's open transaction like any other.
class SqliteChunkIo
{
public:
    // Called for each fetched row; data stays valid only during the call. Returning false stops the fetch.
    using RowHandler = std::function<bool(const QString& name, const char* data, qint64 size)>;

    explicit SqliteChunkIo(const QSqlDatabase& db);
    bool isValid() const { return m_db != nullptr; }
    QString error() const { return m_error; }

    // Streams the chunk rows of a document ordered by name, one row at a time.
    bool fetchChunks(qint64 fileId, const RowHandler& onRow, bool* stopped);

private:
    sqlite3* m_db = nullptr;
    QString m_error;
};
