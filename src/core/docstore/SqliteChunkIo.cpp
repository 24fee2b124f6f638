/*
 * Streams a document's chunk rows through the SQLite C API on the handle that Qt's SQLite driver
 * already holds. The constructor checks the driver handle's type name and takes the raw
 * connection. fetchChunks prepares one statement, steps through its rows and hands each row to the
 * callback, then finalizes the statement.
 */
#include "docstore/SqliteChunkIo.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

SqliteChunkIo::SqliteChunkIo(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver()) {
        m_error = QStringLiteral("no database connection");
        return;
    }
    const QVariant handle = db.driver()->handle();
    const char* type = handle.typeName();
    if (!handle.isValid() || !type || qstrcmp(type, "sqlite3*") != 0) {
        m_error = QStringLiteral("the connection is not an SQLite connection");
        return;
    }
    // The handle variant holds the sqlite3 pointer itself; it can be null after the database is
    // closed.
    m_db = *static_cast<sqlite3* const*>(handle.constData());
    if (!m_db)
        m_error = QStringLiteral("the SQLite connection is closed");
}

bool SqliteChunkIo::fetchChunks(qint64 fileId, const RowHandler& onRow, bool* stopped)
{
    *stopped = false;
    if (!m_db)
        return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT FileName, FileData FROM T_FileData WHERE FileID=? ORDER BY FileName", -1, &st,
                           nullptr) != SQLITE_OK) {
        m_error = QStringLiteral("cannot fetch the chunks: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }
    sqlite3_bind_int64(st, 1, fileId);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
        // The pointer is valid only until the next step or finalize; a NULL FileData gives null
        // with size 0.
        const char* data = static_cast<const char*>(sqlite3_column_blob(st, 1));
        const qint64 size = sqlite3_column_bytes(st, 1);
        if (!onRow(name, data, size)) {
            *stopped = true;
            break;
        }
    }
    // Stopping at the callback's request counts as success; otherwise the loop must have reached
    // SQLITE_DONE.
    const bool ok = *stopped || rc == SQLITE_DONE;
    if (!ok)
        m_error = QStringLiteral("cannot fetch the chunks: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db)));
    // Runs on every path after prepare, including an early stop.
    sqlite3_finalize(st);
    return ok;
}
