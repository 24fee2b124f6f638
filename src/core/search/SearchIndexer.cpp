#include "SearchIndexer.h"

#include "ContentStore.h"
#include "Db.h"
#include "SearchIndex.h"
#include "SearchSchema.h"
#include "SearchTokens.h"
#include "TextExtractor.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Rows without an entry, with content changed since it was made, or renamed since.
const QString kPendingWhere =
    QStringLiteral(" FROM T_FileInfo f LEFT JOIN T_SearchText s ON s.FileID = f.ID WHERE (s.FileID IS NULL OR"
                   " s.SourceTime IS NULL OR s.SourceTime < f.UpdateTime OR s.FileName <> f.FileName OR"
                   " s.FileKey <> COALESCE(f.FileKey, ''))");

constexpr int kBatch = 50;

} // namespace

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
    if (!SearchSchema::ensure(m_db, error))
        return false;
    const qint64 removed = SearchIndex::removeOrphans(m_db, error);
    if (removed < 0)
        return false;
    stats->removed += removed;
    qint64 after = 0;
    qint64 done = 0;
    for (;;) {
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
            p.contentCurrent =
                !q.value(6).isNull() && source.isValid() && (!p.updateTime.isValid() || source >= p.updateTime);
            rows << p;
        }
        q.finish();
        if (rows.isEmpty())
            break;
        for (const Pending& row : rows) {
            if (m_stop && m_stop->load())
                return SearchIndex::updateWatermark(m_db, error);
            after = row.id;
            if (m_failed.contains(row.id))
                continue;
            QString rowError;
            if (!indexOne(row, stats, &rowError)) {
                m_failed.insert(row.id);
                if (m_log)
                    m_log(QStringLiteral("index: document row %1 skipped: %2").arg(row.id).arg(rowError));
                continue;
            }
            if (m_afterDocument)
                m_afterDocument(row.id);
            if (maxDocuments > 0 && ++done >= maxDocuments)
                return SearchIndex::updateWatermark(m_db, error);
        }
        if (m_log)
            m_log(QStringLiteral("index: %1 documents, %2 bytes read, %3 unreadable, up to row %4")
                      .arg(stats->documents)
                      .arg(stats->bytes)
                      .arg(stats->unreadable)
                      .arg(after));
    }
    return SearchIndex::updateWatermark(m_db, error);
}

bool SearchIndexer::indexOne(const Pending& row, Stats* stats, QString* error)
{
    if (row.contentCurrent) {
        if (!m_db.transaction()) {
            *error = m_db.lastError();
            return false;
        }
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
    entry.sourceTime = row.updateTime;
    if (!TextExtractor::handles(row.ext)) {
        entry.state = SearchSchema::NoText;
        entry.note = TextExtractor::unhandledNote(row.ext);
    } else {
        // The content is rebuilt chunk by chunk into a scratch file; the extractors read files.
        if (!m_scratch || !m_scratch->isValid()) {
            m_scratch = std::make_unique<QTemporaryDir>();
            if (!m_scratch->isValid()) {
                *error = QStringLiteral("no scratch directory");
                return false;
            }
        }
        const QString path = m_scratch->filePath(QStringLiteral("content.") + row.ext.toLower());
        QString restoreError;
        ContentStore store(m_db);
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
