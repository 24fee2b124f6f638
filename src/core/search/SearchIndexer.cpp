/*
 * Brings the search index up to date with the document rows. runPass upgrades the schema, creates
 * the search tables, and drops orphan entries. It then reads pending rows in id order, in batches,
 * with a cursor that only moves forward, and hands each row to indexOne, which writes that row in
 * its own transaction. Old Office files are first restored and converted in groups by
 * prepareOfficeGroup, and the results are held in m_prepared until indexOne takes them. Rows that
 * fail go into m_failed and are skipped on later batches. finishPass clears the held results and
 * stores the watermark.
 */
#include "search/SearchIndexer.h"

#include "data/Db.h"
#include "data/Schema.h"
#include "docstore/ContentStore.h"
#include "search/SearchIndex.h"
#include "search/SearchSchema.h"
#include "search/SearchTokens.h"
#include "search/TextExtractor.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Rows without an entry, with content changed since it was made, or renamed since.
const QString kPendingWhere =
    QStringLiteral(" FROM T_FileInfo f LEFT JOIN T_SearchText s ON s.FileID = f.ID WHERE (s.FileID IS NULL OR"
                   " s.SourceTime IS NULL OR s.SourceTime < f.UpdateTime OR s.FileName <> f.FileName OR"
                   " s.FileKey <> COALESCE(f.FileKey, ''))");

// Number of pending rows fetched by each query in runPass.
constexpr int kBatch = 50;
// Old Office files converted by one LibreOffice call: each start costs about half a second, a file in a group a
// fifth of that; every text of the group is held until its rows are written.
constexpr int kOfficeGroup = 8;

} // namespace

// One pending row as read by runPass, holding the fields that indexOne and the Office grouping
// need.
struct SearchIndexer::Pending
{
    qint64 id = 0;
    QString name;
    QString ext;
    QString key;
    qint64 size = 0;
    QDateTime updateTime;
    bool contentCurrent = false; // only the name or keywords changed
};

SearchIndexer::SearchIndexer(Db& db) : m_db(db) {}

SearchIndexer::~SearchIndexer() = default;

// Uses the same condition as runPass, so it counts exactly the rows a pass would visit, rows in
// m_failed included; it returns -1 on failure.
qint64 SearchIndexer::pendingCount(Db& db, QString* error)
{
    bool ok = false;
    const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(*)") + kPendingWhere, {}, &ok);
    if (!ok) {
        if (error)
            *error = db.lastError();
        return -1;
    }
    return n.toLongLong();
}

bool SearchIndexer::runPass(Stats* stats, QString* error, qint64 maxDocuments)
{
    // The indexer brings older databases up to date: the server runs it, and so does "pelmoractl index". An upgrade
    // that cannot be made now (the table busy, a role without the right) stops no indexing: documents simply go
    // on without checksums until it can.
    Schema::upgrade(m_db, nullptr);
    if (!SearchSchema::ensure(m_db, error))
        return false;
    // Each commit merges the full-text index's segments; with SQLite's small default page cache every merge reads
    // its pages again from the file, and indexing slows as the index grows.
    if (m_db.kind() == DbKind::Sqlite)
        m_db.run(QStringLiteral("PRAGMA cache_size = -65536"));
    const qint64 removed = SearchIndex::removeOrphans(m_db, error);
    if (removed < 0)
        return false;
    stats->removed += removed;
    qint64 after = 0;
    qint64 done = 0;
    for (;;) {
        // Keyset paging: a failed or skipped row still matches kPendingWhere, so each query starts
        // after the last id seen instead of using an offset.
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT f.ID, f.FileName, f.FileExtName, COALESCE(f.FileKey, ''),"
                                               " f.FileSize, f.UpdateTime, s.FileID, s.SourceTime") +
                                    kPendingWhere + QStringLiteral(" AND f.ID > ? ORDER BY f.ID") +
                                    m_db.dialect().limitOffset(kBatch, 0),
                                {after});
        if (!q.isActive()) {
            if (error)
                *error = QStringLiteral("cannot read the rows to index: ") + m_db.lastError();
            return false;
        }
        QList<Pending> rows;
        while (q.next()) {
            Pending p;
            p.id = q.value(0).toLongLong();
            p.name = q.value(1).toString();
            p.ext = q.value(2).toString();
            p.key = q.value(3).toString();
            p.size = q.value(4).toLongLong();
            p.updateTime = Dialect::toDateTime(q.value(5));
            const QDateTime source = Dialect::toDateTime(q.value(7));
            // The content counts as current when an entry exists, its SourceTime is valid, and
            // that time is not older than UpdateTime, or UpdateTime is unknown. Equal times, such
            // as 10:00 and 10:00, count as current, so only a name or key difference made the row
            // pending.
            p.contentCurrent =
                !q.value(6).isNull() && source.isValid() && (!p.updateTime.isValid() || source >= p.updateTime);
            rows << p;
        }
        q.finish();
        if (rows.isEmpty())
            break;
        for (int i = 0; i < rows.size(); ++i) {
            const Pending& row = rows.at(i);
            // A stop request still runs finishPass, so the watermark reflects what has been
            // written so far.
            if (m_stop && m_stop->load())
                return finishPass(error);
            // The cursor advances before the failed-row check, so skipped rows are not fetched
            // again in this pass.
            after = row.id;
            if (m_failed.contains(row.id))
                continue;
            // The first row needing LibreOffice that has no prepared result starts a group from
            // that row onward within the batch.
            if (readThroughOffice(row) && !m_prepared.contains(row.id))
                prepareOfficeGroup(rows, i);
            QString rowError;
            // A row that fails is remembered and skipped for the rest of this indexer's life, not
            // only for this pass.
            if (!indexOne(row, stats, &rowError)) {
                m_failed.insert(row.id);
                if (m_log)
                    m_log(QStringLiteral("index: document row %1 skipped: %2").arg(row.id).arg(rowError));
                continue;
            }
            if (m_afterDocument)
                m_afterDocument(row.id);
            // Only successful rows count toward the limit, and a limit of zero or less means no
            // limit.
            if (maxDocuments > 0 && ++done >= maxDocuments)
                return finishPass(error);
        }
        // The figures are the caller's running totals, not the counts for this batch.
        if (m_log)
            m_log(QStringLiteral("index: %1 documents, %2 bytes read, %3 unreadable, up to row %4")
                      .arg(stats->documents)
                      .arg(stats->bytes)
                      .arg(stats->unreadable)
                      .arg(after));
    }
    return finishPass(error);
}

bool SearchIndexer::finishPass(QString* error)
{
    // Prepared texts not yet used, for example after a stop in the middle of a group, are thrown
    // away.
    m_prepared.clear();
    return SearchIndex::updateWatermark(m_db, error);
}

bool SearchIndexer::readThroughOffice(const Pending& row)
{
    // True only for rows whose content must be read, whose extension is converted through
    // LibreOffice, and which the extractor handles.
    return !row.contentCurrent && TextExtractor::readThroughOffice(row.ext) && TextExtractor::handles(row.ext);
}

// Creates a new temporary directory when there is none or the old one is no longer valid. The
// error pointer must not be null.
bool SearchIndexer::scratchReady(QString* error)
{
    if (!m_scratch || !m_scratch->isValid()) {
        m_scratch = std::make_unique<QTemporaryDir>();
        if (!m_scratch->isValid()) {
            *error = QStringLiteral("no scratch directory");
            return false;
        }
    }
    return true;
}

void SearchIndexer::prepareOfficeGroup(const QList<Pending>& rows, int from)
{
    QString error;
    if (!scratchReady(&error))
        return; // indexOne reports it
    QList<qint64> ids;
    QList<TextExtractor::Source> sources;
    ContentStore store(m_db);
    // The group is capped together with results already held. For example, with three held, at
    // most five more rows are taken, and restore failures, which are held too, count toward the
    // cap.
    for (int i = from; i < rows.size() && ids.size() + m_prepared.size() < kOfficeGroup; ++i) {
        const Pending& row = rows.at(i);
        if (!readThroughOffice(row) || m_failed.contains(row.id) || m_prepared.contains(row.id))
            continue;
        // Each file gets a name built from its row id, so the files of one group can share the
        // scratch directory.
        const QString path = m_scratch->filePath(QStringLiteral("content-%1.").arg(row.id) + row.ext.toLower());
        QString restoreError;
        if (!store.restoreToFile(row.id, row.name, row.ext, path, {}, &restoreError)) {
            Prepared p;
            p.result.state = SearchSchema::Unreadable;
            p.result.note = restoreError;
            m_prepared.insert(row.id, p);
            continue;
        }
        ids << row.id;
        sources << TextExtractor::Source{path, row.ext};
    }
    // Results are matched to ids by position; a missing result gives a default Result.
    const QList<TextExtractor::Result> results = TextExtractor::extractMany(sources, SearchIndex::kMaxBodyChars);
    for (int k = 0; k < ids.size(); ++k) {
        Prepared p;
        p.result = results.value(k);
        p.restored = true;
        m_prepared.insert(ids.at(k), p);
        QFile::remove(sources.at(k).path);
    }
}

bool SearchIndexer::indexOne(const Pending& row, Stats* stats, QString* error)
{
    // Only the name or keywords changed, so the content is not read and just the name grams are
    // rewritten.
    if (row.contentCurrent) {
        if (!m_db.transaction()) {
            *error = m_db.lastError();
            return false;
        }
        // storeName fills the error when it fails. If only the commit failed, the error is still
        // empty and the database's message is used instead, which is why the error must be empty
        // on entry.
        if (!SearchIndex::storeName(m_db, row.id, row.name, row.key, error) || !m_db.commit()) {
            if (error->isEmpty())
                *error = m_db.lastError();
            m_db.rollback();
            return false;
        }
        ++stats->renamed;
        return true;
    }

    SearchIndex::Entry entry;
    entry.fileId = row.id;
    entry.fileName = row.name;
    entry.fileKey = row.key;
    // The UpdateTime read when the row was selected becomes the entry's SourceTime, so a change
    // made after that read makes the row pending again.
    entry.sourceTime = row.updateTime;
    // An extension with no extractor still gets a NoText entry, so the row stops being pending
    // without its content being read.
    if (!TextExtractor::handles(row.ext)) {
        entry.state = SearchSchema::NoText;
        entry.note = TextExtractor::unhandledNote(row.ext);
    } else if (m_prepared.contains(row.id)) {
        // take removes the result, so each prepared text is used once.
        const Prepared p = m_prepared.take(row.id);
        entry.state = p.result.state;
        entry.note = p.result.note;
        entry.body = SearchTokens::normalise(p.result.text);
        if (p.restored)
            stats->bytes += row.size;
    } else {
        // The content is rebuilt chunk by chunk into a scratch file; the extractors read files.
        if (!scratchReady(error))
            return false;
        const QString path = m_scratch->filePath(QStringLiteral("content.") + row.ext.toLower());
        QString restoreError;
        ContentStore store(m_db);
        // A restore failure still stores an Unreadable entry, and the pass moves on instead of
        // retrying the row.
        if (!store.restoreToFile(row.id, row.name, row.ext, path, {}, &restoreError)) {
            entry.state = SearchSchema::Unreadable;
            entry.note = restoreError;
        } else {
            const TextExtractor::Result r = TextExtractor::extract(path, row.ext, SearchIndex::kMaxBodyChars);
            entry.state = r.state;
            entry.note = r.note;
            entry.body = SearchTokens::normalise(r.text);
            stats->bytes += row.size;
        }
        // Every row reuses the single content file name, so the file is removed after each use.
        QFile::remove(path);
    }
    if (!m_db.transaction()) {
        *error = m_db.lastError();
        return false;
    }
    if (!SearchIndex::store(m_db, entry, error) || !m_db.commit()) {
        if (error->isEmpty())
            *error = m_db.lastError();
        m_db.rollback();
        return false;
    }
    // The statistics change only after the commit succeeds.
    ++stats->documents;
    stats->textChars += entry.body.size();
    if (entry.state == SearchSchema::Unreadable) {
        ++stats->unreadable;
        if (m_log)
            m_log(QStringLiteral("index: document row %1 (%2.%3) unreadable: %4")
                      .arg(row.id)
                      .arg(row.name, row.ext, entry.note));
    }
    return true;
}
