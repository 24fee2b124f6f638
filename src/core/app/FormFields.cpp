/*
 * Reads and writes form-urlencoded text: parse splits on '&' and '=', decodes each part with
 * decodePart and keeps the first value per name, while encode builds a body from ordered pairs.
 */
#include "app/FormFields.h"

#include <QStringDecoder>

namespace {

bool decodePart(QByteArray part, QString* out)
{
    // Plus signs become blanks before percent-decoding, so an escaped %2B stays a plus.
    part.replace('+', ' ');
    const QByteArray bytes = QByteArray::fromPercentEncoding(part);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *out = utf8(bytes);
    return !utf8.hasError();
}

} // namespace

bool FormFields::parse(const QByteArray& encoded, FormFields* out)
{
    out->m_fields.clear();
    QHash<QString, QString> fields;
    for (const QByteArray& pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        QString name;
        QString value;
        // A pair without '=' is a name with the empty value.
        if (!decodePart(eq < 0 ? pair : pair.left(eq), &name) || (eq >= 0 && !decodePart(pair.mid(eq + 1), &value)))
            return false;
        if (!fields.contains(name))
            fields.insert(name, value);
    }
    out->m_fields = fields;
    return true;
}

QByteArray FormFields::encode(const QList<QPair<QString, QString>>& pairs)
{
    QByteArray body;
    for (const auto& p : pairs) {
        if (!body.isEmpty())
            body += '&';
        // toPercentEncoding writes a blank as %20, which parse reads back just as it reads '+'.
        body += p.first.toUtf8().toPercentEncoding() + '=' + p.second.toUtf8().toPercentEncoding();
    }
    return body;
}
