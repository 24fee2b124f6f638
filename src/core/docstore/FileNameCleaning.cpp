#include "docstore/FileNameCleaning.h"

QString ChangeFileName(const QString& oldFileName)
{
    // Applied in this order, each to the result of the one before; other clients clean names the same way.
    static const struct
    {
        char16_t from;
        char16_t to;
    } kReplacements[] = {
        {u'.', u'\u3002'}, {u':', u'\uFF1A'}, {u',', u'\uFF0C'}, {u'?', u'\uFF1F'},  {u'\\', u'\u3001'},
        {u'/', u'\u3001'}, {u'>', u'\u300B'}, {u'<', u'\u300A'}, {u'\'', u'\u2018'}, {u'"', u'\u201C'},
        {u'|', u'\uFF5C'}, {u'[', u'{'},      {u']', u'}'},
    };
    QString name = oldFileName;
    for (const auto& r : kReplacements)
        name.replace(QChar(r.from), QChar(r.to));
    name.remove(QStringLiteral("\r\n"));
    return name;
}
