#include "docstore/ContentSum.h"

#include "data/Db.h"

#include <sodium.h>

struct ContentSum::State
{
    crypto_generichash_state hash;
};

ContentSum::ContentSum() : m_state(std::make_unique<State>())
{
    // Picks the fastest implementation for this processor; the result is the same either way.
    static const bool ready = sodium_init() >= 0;
    Q_UNUSED(ready);
    crypto_generichash_init(&m_state->hash, nullptr, 0, crypto_generichash_BYTES);
}

ContentSum::~ContentSum() = default;

void ContentSum::add(const char* data, qint64 size)
{
    crypto_generichash_update(&m_state->hash, reinterpret_cast<const unsigned char*>(data),
                              static_cast<unsigned long long>(size));
}

QString ContentSum::finish()
{
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash_final(&m_state->hash, out, sizeof out);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex());
}

QString ContentSum::of(const QByteArray& bytes)
{
    ContentSum sum;
    sum.add(bytes.constData(), bytes.size());
    return sum.finish();
}

bool ContentSum::columnPresent(Db& db)
{
    // Asked afresh each time: an upgrade may add the column while a client runs, and a client that went on
    // writing content without it would leave sums that no longer match.
    return db.hasColumn(QStringLiteral("T_FileInfo"), QStringLiteral("ContentSum"));
}

bool ContentSum::store(Db& db, qint64 fileId, const QString& sum, QString* error)
{
    if (!columnPresent(db))
        return true;
    if (db.run(QStringLiteral("UPDATE T_FileInfo SET ContentSum=? WHERE ID=?"), {sum, fileId}))
        return true;
    if (error)
        *error = db.lastError();
    return false;
}

bool ContentSum::copy(Db& db, qint64 sourceId, qint64 targetId, QString* error)
{
    if (!columnPresent(db))
        return true;
    if (db.run(QStringLiteral("UPDATE T_FileInfo SET ContentSum=(SELECT s.ContentSum FROM T_FileInfo s WHERE s.ID=?)"
                              " WHERE ID=?"),
               {sourceId, targetId}))
        return true;
    if (error)
        *error = db.lastError();
    return false;
}
