#include "ContentStore.h"

#include "Db.h"

QString ContentStore::chunkName(const QString& name, const QString& ext, qint64 index)
{
    return name + QLatin1Char('.') + ext + QLatin1Char('.') + QStringLiteral("%1").arg(index, 10, 10, QLatin1Char('0'));
}

bool ContentStore::storeBytes(qint64 fileId, const QString& name, const QString& ext, const QByteArray& bytes,
                              QString* error)
{
    qint64 index = 0;
    for (qint64 offset = 0; offset < bytes.size(); offset += ChunkSize, ++index) {
        const QByteArray chunk = bytes.mid(offset, ChunkSize);
        if (!m_db.run(QStringLiteral("INSERT INTO T_FileData(FileID,FileName,FileData) VALUES(?,?,?)"),
                      {fileId, chunkName(name, ext, index), chunk})) {
            if (error)
                *error = m_db.lastError();
            return false;
        }
    }
    return true;
}
