#pragma once

#include <QByteArray>
#include <QString>

class Db;

// The content of a T_FileInfo row lives in T_FileData as chunks of 655,360 bytes named
// name.ext.0000000000 upward; an empty file has no chunk.
class ContentStore
{
public:
    static constexpr qint64 ChunkSize = 655360;

    explicit ContentStore(Db& db) : m_db(db) {}

    // The stored name of chunk index of a row named name.ext.
    static QString chunkName(const QString& name, const QString& ext, qint64 index);

    // Stores bytes held in memory as the chunks of a row (small contents: demo data, tests).
    bool storeBytes(qint64 fileId, const QString& name, const QString& ext, const QByteArray& bytes, QString* error);

private:
    Db& m_db;
};
