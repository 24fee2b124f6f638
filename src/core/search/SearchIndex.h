#pragma once

#include "SearchSchema.h"

#include <QDateTime>
#include <QList>
#include <QString>

class Db;

// Writes and removes index entries. Each call runs in the caller's transaction when one is open.
class SearchIndex
{
public:
    // Longest text kept per document row (characters after normalising); the rest is not indexed.
    static constexpr qint64 kMaxBodyChars = 2000000;

    struct Entry
    {
        qint64 fileId = 0;
        QString fileName;
        QString fileKey;
        QDateTime sourceTime; // the row's UpdateTime when it was read
        SearchSchema::State state = SearchSchema::Indexed;
        QString note;
        QString body; // normalised text
    };

    // Replaces the document row's entry (text, tokens and name grams).
    static bool store(Db& db, const Entry& entry, QString* error);
    // Replaces only the name grams and the name and keywords the entry was made for (a rename).
    static bool storeName(Db& db, qint64 fileId, const QString& fileName, const QString& fileKey, QString* error);
    // Removes the entries of the given rows (documents deleted for good).
    static bool forget(Db& db, const QList<qint64>& fileIds, QString* error);
    // Removes entries whose row is gone; the number removed, or -1.
    static qint64 removeOrphans(Db& db, QString* error);
    // Records the highest id up to which every row has an entry; name searches scan the rows above it.
    static bool updateWatermark(Db& db, QString* error);
};
