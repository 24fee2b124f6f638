#pragma once

#include <QList>
#include <QString>

class Db;

// Finds stored content that cannot be rebuilt as it was stored: chunk rows missing, doubled, misnamed or of the
// wrong length, chunk sizes that do not add up to the row's FileSize, and chunk rows whose document is gone; on
// request also content whose bytes no longer give the checksum written with them.
class ContentCheck
{
public:
    enum class Problem {
        MissingChunk,   // an index between 0 and the last one the size needs has no row
        DuplicateChunk, // two rows carry the same index
        WrongName,      // a row's name is not the document's name.ext + "." + ten digits
        BadChunkSize,   // a chunk before the last is not full, or the last one is empty or too long
        SizeMismatch,   // the chunks add up to another size than FileSize
        OrphanChunk,    // the chunk row's document does not exist
        WrongContent,   // (deep check) the bytes read back do not give the row's content checksum
    };

    struct Chunk
    {
        QString name;
        qint64 size = 0;
    };

    struct Finding
    {
        Problem problem = Problem::MissingChunk;
        qint64 fileId = 0;
        QString document; // name.ext, empty for an orphan
        QString text;     // what is wrong, one line

        // "document 12 (d.doc): chunk 3 is missing"
        QString describe() const;
    };

    struct Totals
    {
        qint64 documents = 0;
        qint64 chunks = 0;
        // Deep check only: documents whose bytes were read and matched their checksum, and documents without a
        // checksum (written before there was one), whose bytes were not judged.
        qint64 verified = 0;
        qint64 withoutSum = 0;
    };

    enum class Depth {
        Layout, // names and lengths of the chunk rows
        Content // also every document's bytes against its checksum
    };

    // The index a chunk name carries for a document named name.ext, or -1 when it does not belong to it. Names
    // compare without letter case, as the database compares them.
    static qint64 chunkIndex(const QString& chunkName, const QString& name, const QString& ext);

    // Checks the chunk rows of one document, given in any order, against its name and FileSize.
    static QList<Finding> checkDocument(qint64 fileId, const QString& name, const QString& ext, qint64 fileSize,
                                        const QList<Chunk>& chunks);

    // Checks every document and chunk row of the database. Layout reads names and lengths only, never the content;
    // Content also reads every document with a checksum (one document's chunks at a time).
    static bool checkDatabase(Db& db, QList<Finding>* findings, Totals* totals, QString* error,
                              Depth depth = Depth::Layout);
};
