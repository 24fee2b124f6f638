#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class Db;

// A document's content checksum: BLAKE2b-256 of its bytes (libsodium's generic hash), kept as 64 lower-case
// hexadecimal digits in T_FileInfo.ContentSum. It is computed while the chunks are written, so it costs no second
// read. Rows written before the column existed, or by an older client, have none (NULL): their content is
// "unknown", never wrong.
class ContentSum
{
public:
    ContentSum();
    ~ContentSum();
    ContentSum(const ContentSum&) = delete;
    ContentSum& operator=(const ContentSum&) = delete;

    void add(const char* data, qint64 size);
    // The hexadecimal text of everything added; the sum cannot take more bytes afterwards.
    QString finish();

    // The sum of bytes held in memory.
    static QString of(const QByteArray& bytes);

    // True when T_FileInfo has the ContentSum column (a database made before it has none until it is upgraded).
    static bool columnPresent(Db& db);
    // Stores a row's sum when the column exists; false with *error on a database error.
    static bool store(Db& db, qint64 fileId, const QString& sum, QString* error);
    // Gives the target row the source row's sum (a copy made inside the database has the same bytes).
    static bool copy(Db& db, qint64 sourceId, qint64 targetId, QString* error);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
