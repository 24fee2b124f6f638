#include "docstore/PgChunkIo.h"

#include "data/KillPoint.h"

#include <QSqlDriver>
#include <QVariant>

#include <limits>

#include <libpq-fe.h>

namespace {

// Not "qpsqlpstmt_": that prefix belongs to Qt's driver.
const char kInsertName[] = "pelmora_chunk_insert";
const char kInsertSql[] = "INSERT INTO T_FileData(FileID, FileName, FileData) VALUES($1, $2, $3)";
const char kFetchSql[] = "SELECT FileName::text, FileData FROM T_FileData WHERE FileID = $1 ORDER BY FileName";

} // namespace

PgChunkIo::PgChunkIo(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver()) {
        m_error = QStringLiteral("no database connection");
        return;
    }
    const QVariant handle = db.driver()->handle();
    // Qt documents the type name as "PGconn*"; the driver reports the struct's own name.
    const char* type = handle.typeName();
    if (!handle.isValid() || !type || (qstrcmp(type, "pg_conn*") != 0 && qstrcmp(type, "PGconn*") != 0)) {
        m_error = QStringLiteral("the connection is not a PostgreSQL connection");
        return;
    }
    m_conn = *static_cast<pg_conn* const*>(handle.constData());
    if (!m_conn)
        m_error = QStringLiteral("the PostgreSQL connection is closed");
}

void PgChunkIo::setError(const char* context, const char* message)
{
    m_error = QString::fromUtf8(context) + QStringLiteral(": ") + QString::fromUtf8(message).trimmed();
}

bool PgChunkIo::ready()
{
    if (!m_conn) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("no PostgreSQL connection");
        return false;
    }
    if (PQstatus(m_conn) != CONNECTION_OK) {
        setError("the PostgreSQL connection is broken", PQerrorMessage(m_conn));
        return false;
    }
    // A statement of Qt's own still delivering rows would be corrupted by ours.
    if (PQtransactionStatus(m_conn) == PQTRANS_ACTIVE) {
        m_error = QStringLiteral("another statement is still running on this connection");
        return false;
    }
    return true;
}

bool PgChunkIo::ensureInsertStatement()
{
    if (m_prepared)
        return true;
    // Prepared statements live as long as the session; look before preparing, because a failed PREPARE would
    // abort the caller's transaction.
    const char* values[1] = {kInsertName};
    PGresult* r = PQexecParams(m_conn, "SELECT 1 FROM pg_prepared_statements WHERE name = $1", 1, nullptr, values,
                               nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        setError("cannot look up prepared statements", PQresultErrorMessage(r));
        PQclear(r);
        return false;
    }
    const bool exists = PQntuples(r) > 0;
    PQclear(r);
    if (!exists) {
        r = PQprepare(m_conn, kInsertName, kInsertSql, 3, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            setError("cannot prepare the chunk insert", PQresultErrorMessage(r));
            PQclear(r);
            return false;
        }
        PQclear(r);
    }
    m_prepared = true;
    return true;
}

bool PgChunkIo::insertChunk(qint64 fileId, const QString& name, const char* data, qint64 size)
{
    if (!ready() || !ensureInsertStatement())
        return false;
    if (size > std::numeric_limits<int>::max()) {
        m_error = QStringLiteral("a chunk of %1 bytes is too large").arg(size);
        return false;
    }
    const QByteArray id = QByteArray::number(fileId);
    const QByteArray chunkName = name.toUtf8();
    const char* values[3] = {id.constData(), chunkName.constData(), data ? data : ""};
    const int lengths[3] = {0, 0, int(size)};
    const int formats[3] = {0, 0, 1};
    KillPoint::reach();
    PGresult* r = PQexecPrepared(m_conn, kInsertName, 3, values, lengths, formats, 0);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok)
        setError("cannot store a chunk", PQresultErrorMessage(r));
    PQclear(r);
    return ok;
}

bool PgChunkIo::fetchChunks(qint64 fileId, const RowHandler& onRow, bool* stopped)
{
    *stopped = false;
    if (!ready())
        return false;
    // Cancelling a statement inside a transaction block would abort the caller's transaction: there the rest of
    // the rows are read and dropped instead.
    const bool inBlock = PQtransactionStatus(m_conn) != PQTRANS_IDLE;
    const QByteArray id = QByteArray::number(fileId);
    const char* values[1] = {id.constData()};
    if (!PQsendQueryParams(m_conn, kFetchSql, 1, nullptr, values, nullptr, nullptr, 1)) {
        setError("cannot fetch the chunks", PQerrorMessage(m_conn));
        return false;
    }
    if (!PQsetSingleRowMode(m_conn)) {
        // Still correct, only the whole result is held at once; drain it below as usual.
        qWarning("PgChunkIo: single-row mode refused");
    }
    bool ok = true;
    bool cancelled = false;
    // Drain every result, whatever happens, so that the connection is free for Qt afterwards.
    while (PGresult* r = PQgetResult(m_conn)) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
            for (int row = 0; row < PQntuples(r) && ok && !*stopped; ++row) {
                const QString name = QString::fromUtf8(PQgetvalue(r, row, 0), PQgetlength(r, row, 0));
                const qint64 size = PQgetisnull(r, row, 1) ? 0 : PQgetlength(r, row, 1);
                if (!onRow(name, PQgetvalue(r, row, 1), size)) {
                    *stopped = true;
                    if (!inBlock) {
                        if (PGcancel* cancel = PQgetCancel(m_conn)) {
                            char buffer[256];
                            cancelled = PQcancel(cancel, buffer, sizeof buffer) == 1;
                            PQfreeCancel(cancel);
                        }
                    }
                }
            }
        } else if (!(*stopped && cancelled)) {
            // The error of a statement we cancelled ourselves is expected.
            setError("cannot fetch the chunks", PQresultErrorMessage(r));
            ok = false;
        }
        PQclear(r);
    }
    return ok;
}
