#pragma once

#include "search/SearchSchema.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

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
    // Statements removing the entries of the rows a subquery names (one "?" at most), to run in a delete's own
    // transaction before the rows go; none when the database has no index tables.
    static QStringList forgetStatements(Db& db, const QString& rows);
    // Removes the entries of rows deleted in the caller's transaction; nothing to do without index tables.
    static bool forgetDeleted(Db& db, const QList<qint64>& fileIds, QString* error);
    // Rewrites the name grams of a row whose name or keywords the caller's transaction changed, so a name search
    // finds it under the new name at once; rows without an entry are left to the indexer.
    static bool nameChanged(Db& db, qint64 fileId, QString* error);
    // Removes entries whose row is gone; the number removed, or -1.
    static qint64 removeOrphans(Db& db, QString* error);
    // Records the highest id up to which every row has an entry; name searches scan the rows above it.
    static bool updateWatermark(Db& db, QString* error);
};
