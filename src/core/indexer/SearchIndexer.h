#pragma once

#include "indexer/TextExtractor.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QTemporaryDir;

class Db;

// Brings the index up to date: every document row (each version is a row) whose entry is missing, older than
// the row's UpdateTime, or made for another name or keywords. Rows are taken in id order, so one pass ends;
// each row's content is rebuilt into a scratch file (streamed chunk by chunk), its text read, and its entry
// written in one transaction of its own, so that a crash or kill leaves every document either indexed or not at
// all and the next pass carries on. A file that cannot be read gets an entry saying so and is not tried again
// until the row changes.
class SearchIndexer
{
public:
    struct Stats
    {
        qint64 documents = 0; // entries written (text, unreadable or no text)
        qint64 renamed = 0;   // entries whose name grams were rewritten only
        qint64 unreadable = 0;
        qint64 bytes = 0; // stored bytes of the documents read
        qint64 textChars = 0;
        qint64 removed = 0; // entries of documents deleted for good
    };
    using Log = std::function<void(const QString& line)>;

    explicit SearchIndexer(Db& db);
    ~SearchIndexer();

    // One pass over the pending rows; stops after maxDocuments entries (0: no limit). False on a database
    // error (the rows done so far stay done).
    bool runPass(Stats* stats, QString* error, qint64 maxDocuments = 0);
    void setLog(Log log) { m_log = std::move(log); }
    // Called after each document is committed with its id (tests stop the indexer there).
    void setAfterDocument(std::function<void(qint64)> hook) { m_afterDocument = std::move(hook); }

    // A flag checked between documents: once set, the pass ends after the document it is working on.
    void setStopFlag(const std::atomic_bool* stop) { m_stop = stop; }

    // The number of rows waiting for the index, or -1.
    static qint64 pendingCount(Db& db, QString* error = nullptr);

private:
    struct Pending;
    struct Prepared
    {
        TextExtractor::Result result;
        bool restored = false;
    };
    static bool readThroughOffice(const Pending& row);
    bool scratchReady(QString* error);
    bool finishPass(QString* error);
    void prepareOfficeGroup(const QList<Pending>& rows, int from);
    bool indexOne(const Pending& row, Stats* stats, QString* error);

    Db& m_db;
    Log m_log;
    std::function<void(qint64)> m_afterDocument;
    const std::atomic_bool* m_stop = nullptr;
    // Rows whose entry could not even be written this process's lifetime: skipped, never retried in a loop.
    QSet<qint64> m_failed;
    // Where contents are rebuilt, one file at a time (a few at a time for the old Office kinds).
    std::unique_ptr<QTemporaryDir> m_scratch;
    // Texts of old Office files read together ahead of their turn, by row id.
    QHash<qint64, Prepared> m_prepared;
};
