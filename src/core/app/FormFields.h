#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The fields of an application/x-www-form-urlencoded body or query: "+" is a blank, percent-escapes are bytes,
// and the bytes must be UTF-8. The first occurrence of a name wins.
class FormFields
{
public:
    // False when a name or value is not valid UTF-8 after decoding; *out is left empty then.
    static bool parse(const QByteArray& encoded, FormFields* out);

    QString value(const QString& name) const { return m_fields.value(name); }
    bool contains(const QString& name) const { return m_fields.contains(name); }

    // The body of a form posting these pairs, in the given order (the client's sign-in uses it).
    static QByteArray encode(const QList<QPair<QString, QString>>& pairs);

private:
    QHash<QString, QString> m_fields;
};
