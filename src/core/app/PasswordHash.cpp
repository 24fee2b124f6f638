#include "app/PasswordHash.h"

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
    // The hash of a random password that was thrown away, made with the limits hash() uses. Fixed, so that the
    // first check against it costs no more than the later ones.
    return QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$nukG37BF1adpMOKSgd7skw$"
                          "CxebI8ZKp+kdEPElp8xJB0JmjKpRqT964LehlO+sAJk");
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
