/*
 * Shifts printable ASCII text within the 95 characters from space to tilde by values drawn from a
 * ScriptRandom seeded from the key. EncryptText and DecryptText undo each other when given the
 * same key.
 */
#include "app/Cipher.h"

#include "app/ScriptRandom.h"

namespace {

bool printable(char16_t c)
{
    return c >= 32 && c <= 126;
}

// The generator as the page leaves it before its first draw: reset with -1, then reseeded with the folded key.
ScriptRandom seeded(const QString& key)
{
    // Both directions start the generator the same way, so the n-th printable character in each
    // uses the same draw.
    ScriptRandom random;
    random.rnd(-1.0f);
    random.randomize(static_cast<double>(FoldKey(key)));
    return random;
}

} // namespace

QString DefaultCipherKey()
{
    return QStringLiteral("Pm4vQ8sK2xR7tW9zB3nH6jL1cF5gD0yMkE");
}

bool IsValidCipherKey(const QString& key, QString* error)
{
    if (key.isEmpty()) {
        if (error)
            *error = QStringLiteral("the cipher key is empty");
        return false;
    }
    for (const QChar c : key) {
        if (!printable(c.unicode())) {
            if (error)
                *error = QStringLiteral("the cipher key may hold printable ASCII characters only");
            return false;
        }
    }
    return true;
}

qint32 FoldKey(const QString& key)
{
    quint32 result = 0;
    int a = 0;
    int b = 0;
    for (const QChar ch : key) {
        // Printable ASCII keys keep every product below 2^31; wider characters are folded modulo 2^32.
        const quint64 c = ch.unicode();
        result ^= static_cast<quint32>(c << a) ^ static_cast<quint32>(c << b);
        // a runs 0, 7, 14, 2, … modulo 19 and b runs 0, 13, 3, 16, … modulo 23.
        a = (a + 7) % 19;
        b = (b + 13) % 23;
    }
    return static_cast<qint32>(result);
}

QString DecryptText(const QString& key, const QString& text)
{
    ScriptRandom random = seeded(key);
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const int c = ch.unicode();
        // Characters outside 32..126 are dropped and take no draw, so they do not shift the
        // characters after them.
        if (!printable(c))
            continue;
        const int r = random.draw96();
        // Worked example: 'i' (105) with a draw of 40 gives (73 - 40) % 95 = 33, so 'A'; a
        // negative remainder is lifted by 95.
        int d = ((c - 32) - r) % 95;
        if (d < 0)
            d += 95;
        out.append(QChar(d + 32));
    }
    return out;
}

QString EncryptText(const QString& key, const QString& text)
{
    ScriptRandom random = seeded(key);
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const int c = ch.unicode();
        if (!printable(c))
            continue;
        const int r = random.draw96();
        // The inverse: 'A' (65) with a draw of 40 gives (33 + 40) % 95 + 32 = 105, which is 'i'.
        out.append(QChar(((c - 32) + r) % 95 + 32));
    }
    return out;
}
