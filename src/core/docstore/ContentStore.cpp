/*
 * Stores a document's content as rows of T_FileData, one per chunk, and rebuilds it from them.
 * Writing streams the input one chunk at a time, through PgChunkIo when it is usable and a
 * prepared Qt insert otherwise, and feeds every stored chunk into a ContentSum that is written
 * last. Every read goes through fetchRows, which hands the rows to a callback in name order;
 * readHead, readSum and restoreToFile each require every row to carry the next expected chunk
 * name. restoreToFile also checks names and lengths with ContentCheck before it writes anything.
 * Changes that touch several rows run through atomically, which nests inside the caller's
 * transaction as a savepoint.
 */
#include "docstore/ContentStore.h"

#include "data/Db.h"
#include "data/FileRoutines.h"
#include "data/KillPoint.h"
#include "docstore/ContentCheck.h"
#include "docstore/ContentSum.h"
#include "docstore/PgChunkIo.h"
#include "docstore/ReplaceFile.h"
#include "docstore/SqliteChunkIo.h"
#include "docstore/WorkingPath.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

namespace {

// Shared by the whole process so that every savepoint gets a distinct name and a nested call never
// releases another call's savepoint; the first one is content_1, because fetchAndAddRelaxed
// returns the value before the increment.
QAtomicInt g_savepoints;

// The placeholders are FileID, chunk name and chunk bytes, in that order; the streaming path and
// storeBytes both bind them.
const char kInsertSql[] = "INSERT INTO T_FileData(FileID,FileName,FileData) VALUES(?,?,?)";

// Reads up to one chunk into buffer; the number of bytes read, 0 at the end, -1 on error.
qint64 readChunk(QIODevice& in, QByteArray& buffer)
{
    // A device may return fewer bytes than asked, so reads repeat until the chunk is full or the
    // input ends; only the final chunk of an input can come back short. The buffer must hold at
    // least ChunkSize bytes.
    qint64 filled = 0;
    while (filled < ContentStore::ChunkSize) {
        const qint64 n = in.read(buffer.data() + filled, ContentStore::ChunkSize - filled);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        filled += n;
    }
    return filled;
}

QString documentName(const QString& name, const QString& ext)
{
    return name + QLatin1Char('.') + ext;
}

} // namespace

QString ContentStore::chunkName(const QString& name, const QString& ext, qint64 index)
{
    // The index is zero-padded to ten digits so that ordering by name is ordering by index: name
    // d, ext doc, index 3 gives d.doc.0000000003. The ORDER BY FileName in fetchRows relies on
    // this.
    return name + QLatin1Char('.') + ext + QLatin1Char('.') + QStringLiteral("%1").arg(index, 10, 10, QLatin1Char('0'));
}

qint64 ContentStore::chunkCount(qint64 size)
{
    // Ceiling division: 655,361 bytes gives (655361 + 655359) / 655360 = 2 chunks. A size of zero
    // or less gives 0, because an empty file has no chunk.
    return size <= 0 ? 0 : (size + ChunkSize - 1) / ChunkSize;
}

// Always returns false, so callers can write return fail(...); a null error pointer is allowed.
bool ContentStore::fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool ContentStore::storeFile(qint64 fileId, const QString& name, const QString& ext, const QString& path,
                             const Progress& progress, QString* error, bool* cancelled, qint64* storedBytes)
{
    if (cancelled)
        *cancelled = false;
    if (storedBytes)
        *storedBytes = 0;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, QCoreApplication::translate("ContentStore", "无法读取 %1：%2").arg(path, in.errorString()));
    // The file's size at open time serves only as the expected total for progress.
    return storeStream(fileId, name, ext, in, in.size(), progress, storedBytes, error, cancelled);
}

bool ContentStore::storeStream(qint64 fileId, const QString& name, const QString& ext, QIODevice& in, qint64 totalBytes,
                               const Progress& progress, qint64* storedBytes, QString* error, bool* cancelled)
{
    if (error)
        error->clear();
    std::optional<PgChunkIo> pg;
    if (m_db.kind() == DbKind::Postgres) {
        pg.emplace(m_db.handle());
        // Qt's own driver still stores correctly, only slower.
        if (!pg->isValid())
            pg.reset();
    }
    QSqlQuery q(m_db.handle());
    // A statement is prepared only for the Qt path; libpq inserts need none.
    if (!pg && !q.prepare(QLatin1String(kInsertSql)))
        return fail(error,
                    QCoreApplication::translate("ContentStore", "无法保存文档内容：%1").arg(q.lastError().text()));

    // The total comes from the declared size; if the input turns out longer, the max at the
    // progress call keeps done from passing total.
    const qint64 total = chunkCount(totalBytes);
    // One buffer is reused for every chunk, and only its first n bytes count; Qt::Uninitialized
    // skips a zero fill that would be overwritten anyway.
    QByteArray buffer(ChunkSize, Qt::Uninitialized);
    qint64 stored = 0;
    ContentSum sum;
    for (qint64 index = 0;; ++index) {
        const qint64 n = readChunk(in, buffer);
        if (n < 0)
            return fail(error, QCoreApplication::translate("ContentStore", "无法读取文件：%1").arg(in.errorString()));
        // An empty input stores no chunk, yet the checksum of zero bytes is still stored below.
        if (n == 0)
            break;
        const QString chunk = chunkName(name, ext, index);
        if (pg) {
            if (!pg->insertChunk(fileId, chunk, buffer.constData(), n))
                return fail(error, pg->error());
        } else {
            q.bindValue(0, fileId);
            q.bindValue(1, chunk);
            // The buffer outlives the statement; no copy of the bytes is needed.
            q.bindValue(2, QByteArray::fromRawData(buffer.constData(), int(n)));
            KillPoint::reach();
            if (!q.exec())
                return fail(error, QCoreApplication::translate("ContentStore", "无法保存文档内容的分块：%1")
                                       .arg(q.lastError().text()));
        }
        // The checksum is updated only after the chunk is stored, so it covers exactly the stored
        // bytes.
        sum.add(buffer.constData(), n);
        stored += n;
        if (storedBytes)
            *storedBytes = stored;
        // For 1,000,000 bytes the calls are progress(1, 2) and progress(2, 2). On cancel, the
        // chunks already inserted remain for the caller's rollback, and *error stays empty because
        // it was cleared on entry.
        if (progress && !progress(index + 1, std::max(total, index + 1))) {
            if (cancelled)
                *cancelled = true;
            return false;
        }
    }
    // Runs only after every chunk is in; without a ContentSum column it stores nothing and
    // succeeds.
    return ContentSum::store(m_db, fileId, sum.finish(), error);
}

bool ContentStore::storeBytes(qint64 fileId, const QString& name, const QString& ext, const QByteArray& bytes,
                              QString* error)
{
    qint64 index = 0;
    // Each chunk is a slice of at most ChunkSize bytes; empty bytes insert no row.
    for (qint64 offset = 0; offset < bytes.size(); offset += ChunkSize, ++index) {
        const QByteArray chunk = bytes.mid(offset, ChunkSize);
        if (!m_db.run(QLatin1String(kInsertSql), {fileId, chunkName(name, ext, index), chunk}))
            return fail(error, m_db.lastError());
    }
    return ContentSum::store(m_db, fileId, ContentSum::of(bytes), error);
}

// Returns true when the callback stopped the fetch, with *stopped set; a caller learns why it
// stopped only from state its own callback kept.
bool ContentStore::fetchRows(qint64 fileId, const RowHandler& onRow, bool* stopped, QString* error)
{
    *stopped = false;
    // Both databases have a faster native path on the connection's own handle; Qt's driver is the fallback.
    if (m_db.kind() == DbKind::Postgres) {
        PgChunkIo pg(m_db.handle());
        if (pg.isValid()) {
            if (!pg.fetchChunks(fileId, onRow, stopped))
                return fail(error, pg.error());
            return true;
        }
    } else {
        SqliteChunkIo lite(m_db.handle());
        if (lite.isValid()) {
            if (!lite.fetchChunks(fileId, onRow, stopped))
                return fail(error, lite.error());
            return true;
        }
    }
    QSqlQuery q(m_db.handle());
    // Forward-only keeps one row in memory at a time.
    q.setForwardOnly(true);
    // Index order comes from the zero-padded names.
    if (!q.prepare(QStringLiteral("SELECT FileName, FileData FROM T_FileData WHERE FileID=? ORDER BY FileName")))
        return fail(error, QStringLiteral("cannot fetch the chunks: %1").arg(q.lastError().text()));
    q.addBindValue(fileId);
    if (!q.exec())
        return fail(error, QStringLiteral("cannot fetch the chunks: %1").arg(q.lastError().text()));
    while (q.next()) {
        const QByteArray data = q.value(1).toByteArray();
        if (!onRow(q.value(0).toString(), data.constData(), data.size())) {
            *stopped = true;
            break;
        }
    }
    // A database error that ends next() early shows only here; it is skipped when the callback
    // stopped the fetch on purpose.
    if (!*stopped && q.lastError().isValid())
        return fail(error, QStringLiteral("cannot fetch the chunks: %1").arg(q.lastError().text()));
    return true;
}

bool ContentStore::readHead(qint64 fileId, const QString& name, const QString& ext, qint64 maxBytes, QByteArray* bytes,
                            QString* error)
{
    bytes->clear();
    qint64 index = 0;
    QString rowError;
    auto onRow = [&](const QString& chunk, const char* data, qint64 length) {
        // A gap (chunk 2 arriving where chunk 1 is due) or a row belonging to another name stops
        // the fetch. Names compare without case, as the database compares them.
        if (chunk.compare(chunkName(name, ext, index), Qt::CaseInsensitive) != 0) {
            rowError = QStringLiteral("the stored content of %1 is out of place (chunk %2 is \"%3\")")
                           .arg(documentName(name, ext))
                           .arg(index)
                           .arg(chunk);
            return false;
        }
        ++index;
        // Each append is cut to what is still missing: with maxBytes 1000, a 655,360-byte chunk
        // adds 1000 bytes and ends the fetch. With maxBytes 0 nothing is added, and the fetch
        // stops after the first row; a document with no rows gives empty bytes and true.
        bytes->append(data, int(qMin(length, maxBytes - bytes->size())));
        return bytes->size() < maxBytes;
    };
    bool stopped = false;
    if (!fetchRows(fileId, onRow, &stopped, error))
        return false;
    // Checked after fetchRows because a stop from the callback still returns true.
    if (!rowError.isEmpty())
        return fail(error, rowError);
    return true;
}

bool ContentStore::restoreToFile(qint64 fileId, const QString& name, const QString& ext, const QString& target,
                                 const Progress& progress, QString* error, bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    if (error)
        error->clear();
    const QString document = documentName(name, ext);

    bool ok = false;
    // A null value means there is no row with this ID.
    const QVariant size = m_db.scalar(QStringLiteral("SELECT FileSize FROM T_FileInfo WHERE ID=?"), {fileId}, &ok);
    if (!ok)
        return fail(error, m_db.lastError());
    if (size.isNull())
        return fail(error, QStringLiteral("document %1 (%2) does not exist").arg(fileId).arg(document));
    const qint64 fileSize = size.toLongLong();

    // Names and lengths first: a damaged content is refused before anything is written.
    QList<ContentCheck::Chunk> chunks;
    {
        // Only the lengths are read here, never the bytes.
        QSqlQuery q =
            m_db.exec(QStringLiteral("SELECT FileName, length(FileData) FROM T_FileData WHERE FileID=?"), {fileId});
        if (!q.isActive())
            return fail(error, m_db.lastError());
        while (q.next())
            chunks << ContentCheck::Chunk{q.value(0).toString(), q.value(1).toLongLong()};
    }
    QStringList problems;
    // Every other finding refuses the rebuild.
    for (const ContentCheck::Finding& f : ContentCheck::checkDocument(fileId, name, ext, fileSize, chunks)) {
        // Chunks of unusual length still join into the stored bytes when they add up to FileSize.
        if (f.problem != ContentCheck::Problem::BadChunkSize)
            problems << f.text;
    }
    if (!problems.isEmpty())
        return fail(error, QStringLiteral("the stored content of %1 is damaged and cannot be rebuilt: %2")
                               .arg(document, problems.join(QStringLiteral("; "))));

    // Written beside the target and renamed over it at the end: a failure leaves the target as it was.
    ReplaceFile out(target);
    if (!out.open())
        return fail(error, QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));

    // The number of rows the check found; it sets the progress total and the final count the fetch
    // must reach.
    const qint64 total = chunks.size();
    qint64 index = 0;
    qint64 written = 0;
    QString rowError;
    bool userCancelled = false;
    auto onRow = [&](const QString& chunk, const char* data, qint64 length) {
        // The rows were checked above; this catches a change made by another client meanwhile.
        if (chunk.compare(chunkName(name, ext, index), Qt::CaseInsensitive) != 0) {
            rowError = QStringLiteral("the stored content of %1 changed while it was read (chunk %2 is \"%3\")")
                           .arg(document)
                           .arg(index)
                           .arg(chunk);
            return false;
        }
        if (!out.write(data, length)) {
            rowError = QStringLiteral("cannot write %1: %2").arg(target, out.errorString());
            return false;
        }
        written += length;
        ++index;
        if (progress && !progress(index, std::max(total, index))) {
            userCancelled = true;
            return false;
        }
        return true;
    };
    bool stopped = false;
    QString fetchError;
    // Kept apart from *error so that a row problem found by the callback can be reported in its
    // place.
    const bool fetched = fetchRows(fileId, onRow, &stopped, &fetchError);
    // Checked first: a cancel returns false with *error still empty, because it was cleared on
    // entry.
    if (userCancelled) {
        out.cancel();
        if (cancelled)
            *cancelled = true;
        return false;
    }
    if (!rowError.isEmpty() || !fetched) {
        out.cancel();
        return fail(error, rowError.isEmpty() ? fetchError : rowError);
    }
    // Catches rows that were added or removed between the check and the fetch. For example, if the
    // check found 3 chunks but only 2 were delivered, index 2 differs from total 3 and the target
    // is left unchanged.
    if (index != total || written != fileSize) {
        out.cancel();
        return fail(error, QStringLiteral("the stored content of %1 changed while it was read").arg(document));
    }
    // Only here does the rebuilt file replace target.
    if (!out.commit())
        return fail(error, QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    return true;
}

bool ContentStore::readSum(qint64 fileId, const QString& name, const QString& ext, QString* sum, qint64* bytes,
                           QString* error)
{
    ContentSum hash;
    qint64 index = 0;
    qint64 read = 0;
    QString rowError;
    // Only the order of the names is checked here; the caller compares the result with a stored
    // sum.
    auto onRow = [&](const QString& chunk, const char* data, qint64 length) {
        if (chunk.compare(chunkName(name, ext, index), Qt::CaseInsensitive) != 0) {
            rowError = QStringLiteral("chunk %1 of %2 is \"%3\"").arg(index).arg(documentName(name, ext), chunk);
            return false;
        }
        hash.add(data, length);
        read += length;
        ++index;
        return true;
    };
    bool stopped = false;
    QString fetchError;
    if (!fetchRows(fileId, onRow, &stopped, &fetchError))
        return fail(error, fetchError);
    if (!rowError.isEmpty())
        return fail(error, rowError);
    *sum = hash.finish();
    if (bytes)
        *bytes = read;
    return true;
}

bool ContentStore::restoreToDirectory(qint64 fileId, const QString& name, const QString& ext, const QString& directory,
                                      const Progress& progress, QString* path, QString* error, bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    QString target;
    // The target path is built from the cleaned document name; *path is set only after the restore
    // has succeeded.
    if (!WorkingPath::join(directory, SafeFileName(documentName(name, ext)), &target, error))
        return false;
    if (!restoreToFile(fileId, name, ext, target, progress, error, cancelled))
        return false;
    if (path)
        *path = target;
    return true;
}

bool ContentStore::atomically(const std::function<bool()>& work, QString* error)
{
    // The method owns a transaction only when none is open; otherwise it works inside a savepoint
    // of the caller's transaction.
    const bool own = !m_db.inTransaction();
    const QString savepoint = QStringLiteral("content_%1").arg(g_savepoints.fetchAndAddRelaxed(1) + 1);
    if (own ? !m_db.transaction() : !m_db.run(QStringLiteral("SAVEPOINT ") + savepoint))
        return fail(error, m_db.lastError());
    bool ok = work();
    if (ok) {
        // The transaction is committed, or the savepoint released, only when work succeeded.
        ok = own ? m_db.commit() : m_db.run(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
        if (!ok && error)
            *error = m_db.lastError();
        // A failed commit has already rolled back.
        if (own)
            return ok;
    }
    // Reached when work failed, or when releasing the savepoint failed. Rolling back to the
    // savepoint and then releasing it undoes only this work and leaves the caller's transaction
    // open. The results of these statements are ignored, so *error keeps the message from work.
    if (!ok) {
        if (own) {
            m_db.rollback();
        } else {
            m_db.run(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
            m_db.run(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
        }
    }
    return ok;
}

bool ContentStore::replaceContent(qint64 fileId, const QString& name, const QString& ext, const QString& path,
                                  const Progress& progress, QString* error, bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    if (error)
        error->clear();
    // Nothing is touched unless the new content can be read.
    QFile in(path);
    // The file is opened before any transaction begins.
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot read %1: %2").arg(path, in.errorString()));
    // This size is written as FileSize before the stream starts and is corrected below when the
    // bytes stored differ.
    const qint64 size = in.size();
    return atomically(
        [&]() {
            int updated = 0;
            {
                // Gone before the chunks are streamed: no Qt statement may be pending on the connection then.
                QSqlQuery q = m_db.exec(QStringLiteral("UPDATE T_FileInfo SET FileSize=?, UpdateTime=? WHERE ID=?"),
                                        {size, QDateTime::currentDateTime(), fileId});
                if (!q.isActive())
                    return fail(error, m_db.lastError());
                // The count must be read before q goes out of scope; a count other than 1 means no
                // row has this ID.
                updated = q.numRowsAffected();
            }
            if (updated != 1)
                return fail(error,
                            QStringLiteral("document %1 (%2) does not exist").arg(fileId).arg(documentName(name, ext)));
            // Every old row of the document goes, misnamed ones included; if a later step fails,
            // the enclosing transaction brings them back.
            if (!m_db.run(QStringLiteral("DELETE FROM T_FileData WHERE FileID=?"), {fileId}))
                return fail(error, m_db.lastError());
            qint64 stored = 0;
            // A failure or cancel here makes work return false, so atomically undoes the update
            // and the delete.
            if (!storeStream(fileId, name, ext, in, size, progress, &stored, error, cancelled))
                return false;
            // The file changed size while it was read: the row states what was stored.
            if (stored != size &&
                !m_db.run(QStringLiteral("UPDATE T_FileInfo SET FileSize=? WHERE ID=?"), {stored, fileId}))
                return fail(error, m_db.lastError());
            // The new checksum was stored at the end of storeStream, inside the same atomic unit.
            return true;
        },
        error);
}

bool ContentStore::rewriteNames(qint64 sourceId, const QString& oldName, qint64 targetId, const QString& newName,
                                const QString& ext, bool copy, QString* error)
{
    // The prefix length is what the rename cuts off; the ten digits after it are kept.
    const QString oldPrefix = oldName + QLatin1Char('.') + ext + QLatin1Char('.');
    const QString newPrefix = newName + QLatin1Char('.') + ext + QLatin1Char('.');
    QStringList names;
    {
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT FileName FROM T_FileData WHERE FileID=?"), {sourceId});
        if (!q.isActive())
            return fail(error, m_db.lastError());
        // Names compare without letter case in the database: one statement per distinct name.
        QSet<QString> seen;
        while (q.next()) {
            const QString n = q.value(0).toString();
            // D.doc.0000000000 and d.doc.0000000000 fold to a single entry, because FileName=? in
            // the database matches both; one statement for that name then handles both rows, and a
            // second statement would copy them twice.
            if (!seen.contains(n.toCaseFolded())) {
                seen.insert(n.toCaseFolded());
                names << n;
            }
        }
    }
    for (const QString& n : names) {
        // Only a name of the form old.ext.NNNNNNNNNN has its leading part replaced; any other row keeps its name.
        const bool ours = ContentCheck::chunkIndex(n, oldName, ext) >= 0;
        // Only the name part of a matching row changes: renaming d to x turns d.doc.0000000003
        // into x.doc.0000000003. A row that does not match is copied or left under its own name.
        const QString renamed = ours ? newPrefix + n.mid(oldPrefix.size()) : n;
        bool done;
        // INSERT ... SELECT copies the bytes inside the database, and the casts give the
        // placeholders their column types.
        if (copy)
            done = m_db.run(QStringLiteral("INSERT INTO T_FileData(FileID,FileName,FileData) SELECT CAST(? AS INTEGER),"
                                           "CAST(? AS TEXT),FileData "
                                           "FROM T_FileData WHERE FileID=? AND FileName=?"),
                            {targetId, renamed, sourceId, n});
        else
            done = renamed == n ||
                   m_db.run(QStringLiteral("UPDATE T_FileData SET FileName=? WHERE FileID=? AND FileName=?"),
                            {renamed, sourceId, n});
        if (!done)
            return fail(error, m_db.lastError());
    }
    return true;
}

bool ContentStore::copyChunks(qint64 sourceId, const QString& sourceName, qint64 targetId, const QString& targetName,
                              const QString& ext, QString* error)
{
    // A copy onto the same ID is refused before any statement runs.
    if (sourceId == targetId)
        return fail(error, QStringLiteral("a document's content cannot be copied onto itself"));
    return atomically(
        [&]() {
            // The rows and the checksum are copied in one atomic unit, so the target gets both or
            // neither.
            return rewriteNames(sourceId, sourceName, targetId, targetName, ext, true, error) &&
                   ContentSum::copy(m_db, sourceId, targetId, error);
        },
        error);
}

bool ContentStore::renameChunks(qint64 fileId, const QString& oldName, const QString& newName, const QString& ext,
                                QString* error)
{
    // The comparison keeps letter case, so a rename that changes only case still rewrites the
    // rows.
    if (oldName == newName)
        return true;
    return atomically([&]() { return rewriteNames(fileId, oldName, fileId, newName, ext, false, error); }, error);
}

bool ContentStore::deleteChunks(qint64 fileId, QString* error)
{
    // A single statement, run directly in whatever transaction is open; the row's checksum is left
    // untouched.
    if (!m_db.run(QStringLiteral("DELETE FROM T_FileData WHERE FileID=?"), {fileId}))
        return fail(error, m_db.lastError());
    return true;
}
