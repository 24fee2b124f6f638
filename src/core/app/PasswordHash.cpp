#include "PasswordHash.h"

#include <sodium.h>

namespace {
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

namespace PasswordHash {

QString hash(const QString& password)
{
    if (!sodiumReady())
        return QString();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool isHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2id$")) || stored.startsWith(QLatin1String("$argon2i$"));
}

QString dummyHash()
{
    // A random password nobody knows, hashed once with the same limits as every stored password.
    static const QString dummy = [] {
        if (!sodiumReady())
            return QString();
        unsigned char secret[32];
        randombytes_buf(secret, sizeof secret);
        return hash(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(secret), sizeof secret).toHex()));
    }();
    return dummy;
}

bool verify(const QString& password, const QString& stored)
{
    if (!sodiumReady())
        return false;
    const QByteArray pw = password.toUtf8();
    const bool hashed = isHash(stored);
    const QByteArray h = (hashed ? stored : dummyHash()).toLatin1();
    const bool matches =
        crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
    if (!hashed)
        return !stored.isEmpty() && stored == password;
    return matches;
}

} // namespace PasswordHash
