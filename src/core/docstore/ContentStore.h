#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class Db;
class QIODevice;

// The content of a T_FileInfo row lives in T_FileData as chunks of 655,360 bytes named
// name.ext.0000000000 upward; an empty file has no chunk. Other clients read and write the same format.
//
// Files are streamed: only a chunk or two is in memory at a time, whatever the file's size. Every method that
// writes runs inside the caller's transaction when one is open, so a row and its chunks can be stored together
// or not at all. On PostgreSQL the chunk bytes go through libpq on the connection's own handle: no QSqlQuery of
// the caller may still be delivering rows on that connection while a method runs.
class ContentStore
{
public:
    static constexpr qint64 ChunkSize = 655360;

    // Called after each chunk with the chunks done and the total; returning false cancels the operation.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    explicit ContentStore(Db& db) : m_db(db) {}

    // The stored name of chunk index of a row named name.ext.
    static QString chunkName(const QString& name, const QString& ext, qint64 index);
    // The number of chunks a file of this size has.
    static qint64 chunkCount(qint64 size);

    // Stores a file as the chunks of a row. On failure or cancel returns false with *error set (empty on cancel,
    // *cancelled true); the caller rolls its transaction back. *storedBytes gets the number of bytes stored.
    bool storeFile(qint64 fileId, const QString& name, const QString& ext, const QString& path,
                   const Progress& progress, QString* error, bool* cancelled = nullptr, qint64* storedBytes = nullptr);
    // Stores bytes held in memory as the chunks of a row (small contents: demo data, tests).
    bool storeBytes(qint64 fileId, const QString& name, const QString& ext, const QByteArray& bytes, QString* error);

    // Rebuilds a row's file into target (replacing it only when the whole content was fetched). The chunks are
    // joined by their index; a gap, a name that does not match the row's name, or a missing chunk refuses the
    // rebuild with a clear message and leaves target as it was. The row's FileSize must match the chunks.
    bool restoreToFile(qint64 fileId, const QString& name, const QString& ext, const QString& target,
                       const Progress& progress, QString* error, bool* cancelled = nullptr);
    // Rebuilds a row's file as name.ext inside directory (a working directory) and gives its path. The name comes
    // from the database, so it is cleaned and checked: it can never make a path outside the directory.
    bool restoreToDirectory(qint64 fileId, const QString& name, const QString& ext, const QString& directory,
                            const Progress& progress, QString* path, QString* error, bool* cancelled = nullptr);

    // The first maxBytes of a row's content (all of it when shorter), read chunk by chunk in index order; the rest
    // is never fetched. False when the chunks are out of place or cannot be read.
    bool readHead(qint64 fileId, const QString& name, const QString& ext, qint64 maxBytes, QByteArray* bytes,
                  QString* error);

    // Reads a row's chunks in index order and gives the checksum of its bytes (ContentSum) and their number; false
    // when a chunk is out of place or cannot be read. Writes nothing.
    bool readSum(qint64 fileId, const QString& name, const QString& ext, QString* sum, qint64* bytes, QString* error);

    // Replaces the content of a row atomically: size, update time and all chunks together, in one transaction
    // of its own (or the caller's). A failure or cancel leaves the previous content intact.
    bool replaceContent(qint64 fileId, const QString& name, const QString& ext, const QString& path,
                        const Progress& progress, QString* error, bool* cancelled = nullptr);

    // Copies the chunks of one row to another, renaming their leading name part from the source's name to the
    // target's (used by copy and templates). The bytes are copied inside the database.
    bool copyChunks(qint64 sourceId, const QString& sourceName, qint64 targetId, const QString& targetName,
                    const QString& ext, QString* error);
    // Renames the chunks of a row when its name changes: only the leading name part changes
    // (d.doc renamed to x gives x.doc.0000000000, never x.xoc...).
    bool renameChunks(qint64 fileId, const QString& oldName, const QString& newName, const QString& ext,
                      QString* error);
    // Deletes the chunks of a row.
    bool deleteChunks(qint64 fileId, QString* error);

private:
    using RowHandler = std::function<bool(const QString& name, const char* data, qint64 size)>;

    bool storeStream(qint64 fileId, const QString& name, const QString& ext, QIODevice& in, qint64 totalBytes,
                     const Progress& progress, qint64* storedBytes, QString* error, bool* cancelled);
    bool fetchRows(qint64 fileId, const RowHandler& onRow, bool* stopped, QString* error);
    // Runs work in a transaction of its own, or in a savepoint of the caller's; undone when work fails.
    bool atomically(const std::function<bool()>& work, QString* error);
    // Renames (copy false) or copies (copy true) the chunk rows of sourceId to targetId with a new leading name.
    bool rewriteNames(qint64 sourceId, const QString& oldName, qint64 targetId, const QString& newName,
                      const QString& ext, bool copy, QString* error);
    bool fail(QString* error, const QString& text);

    Db& m_db;
};
