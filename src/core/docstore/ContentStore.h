#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class Db;

// The content of a T_FileInfo row lives in T_FileData as chunks of 655,360 bytes named
// name.ext.0000000000 upward; an empty file has no chunk. Other clients read and write the same format.
//
// Files are streamed: only a chunk or two is in memory at a time, whatever the file's size. Every method that
// writes runs inside the caller's transaction when one is open, so a row and its chunks can be stored together
// or not at all.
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
    // *cancelled true); the caller rolls its transaction back.
    bool storeFile(qint64 fileId, const QString& name, const QString& ext, const QString& path,
                   const Progress& progress, QString* error, bool* cancelled = nullptr);
    // Stores bytes held in memory as the chunks of a row (small contents: demo data, tests).
    bool storeBytes(qint64 fileId, const QString& name, const QString& ext, const QByteArray& bytes, QString* error);

    // Rebuilds a row's file into target (replacing it only when the whole content was fetched). The chunks are
    // joined by their index; a gap, a name that does not match the row's name, or a missing chunk refuses the
    // rebuild with a clear message and leaves target as it was.
    bool restoreToFile(qint64 fileId, const QString& name, const QString& ext, const QString& target,
                       const Progress& progress, QString* error, bool* cancelled = nullptr);

    // Replaces the content of a row atomically: size, update time and all chunks together, in one transaction
    // of its own (or the caller's). A failure leaves the previous content intact.
    bool replaceContent(qint64 fileId, const QString& name, const QString& ext, const QString& path,
                        const Progress& progress, QString* error);

    // Copies the chunks of one row to another, renaming their leading name part from the source's name to the
    // target's (used by copy and templates).
    bool copyChunks(qint64 sourceId, const QString& sourceName, qint64 targetId, const QString& targetName,
                    const QString& ext, QString* error);
    // Renames the chunks of a row when its name changes: only the leading name part changes
    // (d.doc renamed to x gives x.doc.0000000000, never x.xoc...).
    bool renameChunks(qint64 fileId, const QString& oldName, const QString& newName, const QString& ext,
                      QString* error);
    // Deletes the chunks of a row.
    bool deleteChunks(qint64 fileId, QString* error);

private:
    Db& m_db;
};
