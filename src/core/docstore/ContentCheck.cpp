/*
 * Checks stored document content against the document rows. checkDatabase loads every T_FileInfo
 * row into a hash, then streams T_FileData rows ordered by FileID, grouping each document's chunks
 * and handing the group to checkDocument. Chunk groups with no document row become orphan
 * findings, and non-empty documents with no chunks are checked with an empty list. checkDocument
 * demands names "name.ext." plus a ten-digit index, indexes from 0 without gaps or duplicates,
 * full ChunkSize for every chunk but the last, and a total equal to FileSize. At Content depth it
 * then reads each undamaged document that carries a sum and compares sums. Findings are sorted by
 * file id, each document's own in the order found.
 */
#include "docstore/ContentCheck.h"

#include "data/Db.h"
#include "docstore/ContentStore.h"
#include "docstore/ContentSum.h"

#include <QCoreApplication>

#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace {

// Chunk names end in exactly this many digits; chunkIndex rejects any other length.
constexpr int kIndexDigits = 10;

ContentCheck::Finding finding(ContentCheck::Problem problem, qint64 fileId, const QString& document,
                              const QString& text)
{
    ContentCheck::Finding f;
    f.problem = problem;
    f.fileId = fileId;
    f.document = document;
    f.text = text;
    return f;
}

QString missingText(const QString& name, const QString& ext, qint64 first, qint64 last)
{
    // One missing chunk is named in full; a range gives only its indexes.
    if (first == last)
        return QStringLiteral("chunk %1 (%2) is missing").arg(first).arg(ContentStore::chunkName(name, ext, first));
    return QStringLiteral("chunks %1 to %2 are missing").arg(first).arg(last);
}

// seen marks documents that had at least one chunk row; sum is empty when the column is absent or
// NULL.
struct Document
{
    QString name;
    QString ext;
    qint64 size = 0;
    bool seen = false;
    QString sum;
};

} // namespace

QString ContentCheck::Finding::describe() const
{
    // Orphan findings carry no document name.
    if (document.isEmpty())
        return QStringLiteral("document %1: %2").arg(fileId).arg(text);
    return QStringLiteral("document %1 (%2): %3").arg(fileId).arg(document, text);
}

qint64 ContentCheck::chunkIndex(const QString& chunkName, const QString& name, const QString& ext)
{
    const QString prefix = name + QLatin1Char('.') + ext + QLatin1Char('.');
    // Example: name "report", ext "docx" gives a 12-character prefix; "report.docx.0000000003" is
    // 22 characters and yields 3. The prefix compares case-insensitively; only ASCII digits are
    // accepted.
    if (chunkName.size() != prefix.size() + kIndexDigits || !chunkName.startsWith(prefix, Qt::CaseInsensitive))
        return -1;
    qint64 index = 0;
    for (int i = prefix.size(); i < chunkName.size(); ++i) {
        const char16_t c = chunkName.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        // Ten digits stay below 10^10, well inside qint64.
        index = index * 10 + (c - u'0');
    }
    return index;
}

QList<ContentCheck::Finding> ContentCheck::checkDocument(qint64 fileId, const QString& name, const QString& ext,
                                                         qint64 fileSize, const QList<Chunk>& chunks)
{
    const QString document = name + QLatin1Char('.') + ext;
    QList<Finding> out;
    QMap<qint64, qint64> sizes; // index -> size of its first row
    QMap<qint64, int> rows;     // index -> number of rows
    for (const Chunk& c : chunks) {
        const qint64 index = chunkIndex(c.name, name, ext);
        if (index < 0) {
            out << finding(Problem::WrongName, fileId, document,
                           QStringLiteral("chunk row \"%1\" does not carry the name %2").arg(c.name, document));
            continue;
        }
        // Only the first row of an index keeps its size, so duplicates neither enter the total nor
        // are size-checked.
        if (++rows[index] == 1)
            sizes.insert(index, c.size);
    }
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (it.value() > 1)
            out << finding(Problem::DuplicateChunk, fileId, document,
                           QStringLiteral("chunk %1 is stored %2 times").arg(it.key()).arg(it.value()));
    }

    // Every index up to the last one present, or the last one the size needs, must have a row.
    const qint64 needed = ContentStore::chunkCount(std::max<qint64>(fileSize, 0));
    // last is the higher of the top index present and the last one the size needs. Example: rows
    // 0, 1 and 4 with needed 3 give last 4, and the gaps report "chunks 2 to 3 are missing". No
    // rows and needed 0 give last -1 and no finding.
    const qint64 last = std::max(sizes.isEmpty() ? qint64(-1) : sizes.lastKey(), needed - 1);
    qint64 expect = 0;
    auto reportGap = [&](qint64 upTo) {
        if (expect < upTo)
            out << finding(Problem::MissingChunk, fileId, document, missingText(name, ext, expect, upTo - 1));
    };
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
        reportGap(it.key());
        expect = it.key() + 1;
    }
    reportGap(last + 1);

    // Taken before the size checks, so it reflects only wrong names, duplicates and gaps.
    const bool namesComplete = out.isEmpty();
    qint64 total = 0;
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
        total += it.value();
        // A short chunk is allowed only at last; when last comes from the needed count and has no
        // row, every present chunk must be full.
        const bool isLast = it.key() == last;
        if (!isLast && it.value() != ContentStore::ChunkSize)
            out << finding(Problem::BadChunkSize, fileId, document,
                           QStringLiteral("chunk %1 holds %2 bytes; every chunk but the last holds %3")
                               .arg(it.key())
                               .arg(it.value())
                               .arg(ContentStore::ChunkSize));
        else if (isLast && (it.value() <= 0 || it.value() > ContentStore::ChunkSize))
            out << finding(Problem::BadChunkSize, fileId, document,
                           QStringLiteral("the last chunk %1 holds %2 bytes").arg(it.key()).arg(it.value()));
    }
    // Missing, doubled or misnamed rows already explain a wrong total.
    if (namesComplete && total != fileSize)
        out << finding(Problem::SizeMismatch, fileId, document,
                       QStringLiteral("the chunks hold %1 bytes but FileSize is %2").arg(total).arg(fileSize));
    return out;
}

bool ContentCheck::checkDatabase(Db& db, QList<Finding>* findings, Totals* totals, QString* error, Depth depth)
{
    const bool deep = depth == Depth::Content;
    // Without the column NULL is selected, every sum is empty, and each document counts as without
    // a sum.
    const bool sums = deep && ContentSum::columnPresent(db);
    QHash<qint64, Document> documents;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT ID, FileName, FileExtName, FileSize, %1 FROM T_FileInfo")
                                  .arg(sums ? QStringLiteral("ContentSum") : QStringLiteral("NULL")));
        if (!q.isActive()) {
            if (error)
                *error = db.lastError();
            return false;
        }
        while (q.next())
            documents.insert(q.value(0).toLongLong(), Document{q.value(1).toString(), q.value(2).toString(),
                                                               q.value(3).toLongLong(), false, q.value(4).toString()});
    }

    QList<Finding> out;
    qint64 chunkRows = 0;
    QList<Chunk> group;
    qint64 groupId = 0;
    auto flush = [&]() {
        if (group.isEmpty())
            return;
        auto doc = documents.find(groupId);
        if (doc == documents.end()) {
            for (const Chunk& c : group)
                out << finding(Problem::OrphanChunk, groupId, QString(),
                               QStringLiteral("chunk row \"%1\" belongs to no document").arg(c.name));
        } else {
            doc->seen = true;
            out << checkDocument(groupId, doc->name, doc->ext, doc->size, group);
        }
        group.clear();
    };
    {
        // length() of a blob or bytea reads the stored length, not the content.
        QSqlQuery q =
            db.exec(QStringLiteral("SELECT FileID, FileName, length(FileData) FROM T_FileData ORDER BY FileID"));
        if (!q.isActive()) {
            if (error)
                *error = db.lastError();
            return false;
        }
        while (q.next()) {
            const qint64 id = q.value(0).toLongLong();
            // Relies on ORDER BY FileID: each id's rows arrive together, so each group is flushed
            // once; the first flush finds an empty group and does nothing.
            if (id != groupId)
                flush();
            groupId = id;
            group << Chunk{q.value(1).toString(), q.value(2).toLongLong()};
            ++chunkRows;
        }
        // Flushes the final group, which the loop never reaches.
        flush();
    }

    // Documents without any chunk row: fine when empty.
    QList<qint64> unseen;
    for (auto it = documents.cbegin(); it != documents.cend(); ++it) {
        // A zero-size document with no rows is fine; any other gets checked with no chunks and so
        // gets missing-chunk findings.
        if (!it->seen && it->size != 0)
            unseen << it.key();
    }
    // Sorted because hash order is arbitrary.
    std::sort(unseen.begin(), unseen.end());
    for (qint64 id : unseen) {
        const Document& doc = documents.value(id);
        out << checkDocument(id, doc.name, doc.ext, doc.size, {});
    }

    // The bytes of every document whose chunks are in order, read one document at a time (no statement of ours
    // is open meanwhile: the chunks come through the connection's own handle).
    qint64 verified = 0;
    qint64 withoutSum = 0;
    if (deep) {
        QSet<qint64> damaged;
        // Any document with a finding so far is skipped for the content read.
        for (const Finding& f : out)
            damaged.insert(f.fileId);
        QList<qint64> ids = documents.keys();
        std::sort(ids.begin(), ids.end());
        ContentStore store(db);
        for (qint64 id : ids) {
            const Document& doc = documents.value(id);
            // Counted before the damage test, so damaged documents without a sum still count here.
            if (doc.sum.isEmpty()) {
                ++withoutSum;
                continue;
            }
            if (damaged.contains(id))
                continue;
            const QString document = doc.name + QLatin1Char('.') + doc.ext;
            QString sum, readError;
            // A read failure becomes a WrongContent finding rather than stopping the check.
            if (!store.readSum(id, doc.name, doc.ext, &sum, nullptr, &readError)) {
                out << finding(Problem::WrongContent, id, document,
                               QCoreApplication::translate("ContentCheck", "无法读出内容：%1").arg(readError));
            } else if (sum.compare(doc.sum, Qt::CaseInsensitive) != 0) {
                out << finding(
                    Problem::WrongContent, id, document,
                    QCoreApplication::translate("ContentCheck", "内容与写入时的校验和不符（应为 %1，读出 %2）")
                        .arg(doc.sum.toLower(), sum));
            } else {
                ++verified;
            }
        }
    }

    // Stable, so each document's findings keep their order.
    std::stable_sort(out.begin(), out.end(), [](const Finding& a, const Finding& b) { return a.fileId < b.fileId; });
    if (findings)
        *findings = out;
    if (totals) {
        // All document rows and all chunk rows are counted, orphans included.
        totals->documents = documents.size();
        totals->chunks = chunkRows;
        totals->verified = verified;
        totals->withoutSum = withoutSum;
    }
    return true;
}
