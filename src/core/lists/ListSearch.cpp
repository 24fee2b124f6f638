#include "lists/ListSearch.h"

#include "data/TextRoutines.h"
#include "lists/ListTag.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// A typed text as the tag stores it: escaped for LIKE, and "|" and "*" escaped as well, so that no "|*|" (nor a
// closing "|*") in the text can cut or split the tag's entries. The reader's unescape drops every escape.
QString tagText(const QString& typed)
{
    QString out;
    for (const QChar c : EscapeLikeText(typed)) {
        if (c == QLatin1Char('|') || c == QLatin1Char('*'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

} // namespace

Outcome ListSearch::quickSearch(ListTag& tag, const QString& typed)
{
    const QString keyword = tagText(typed.trimmed());
    if (keyword.isEmpty())
        return Outcome::refused(QCoreApplication::translate("ListSearch", "关键字不能为空。"));
    // No document name can hold it, and the database would refuse the search.
    if (keyword.contains(QChar(0)))
        return Outcome::refused(QCoreApplication::translate("ListSearch", "关键字不能包含空字符。"));
    tag.ModyTag(QStringLiteral("KeyWord"), keyword);
    tag.ModyTag(QStringLiteral("Pages"), QString());
    tag.ModyTag(QStringLiteral("CurrentPage"), QStringLiteral("1"));
    tag.ModyTag(QStringLiteral("Creator"), QString());
    tag.ModyTag(QStringLiteral("FileType"), QString());
    tag.ModyTag(QStringLiteral("AddTime"), QString());
    setContent(tag, QString());
    return Outcome::done();
}

Outcome ListSearch::advancedSearch(ListTag& tag, const Advanced& fields)
{
    for (const QString* typed : {&fields.keyword, &fields.fileType, &fields.creator, &fields.content}) {
        if (typed->contains(QChar(0)))
            return Outcome::refused(QCoreApplication::translate("ListSearch", "关键字不能包含空字符。"));
    }
    tag.ModyTag(QStringLiteral("KeyWord"), tagText(fields.keyword));
    tag.ModyTag(QStringLiteral("CurrentPage"), QStringLiteral("1"));
    tag.ModyTag(QStringLiteral("FileType"), tagText(fields.fileType));
    tag.ModyTag(QStringLiteral("Creator"), tagText(fields.creator));
    tag.ModyTag(QStringLiteral("Pages"), QString());
    tag.ModyTag(QStringLiteral("AddTime"), fields.byAddTime ? addTimeRange(fields.from, fields.to) : QString());
    setContent(tag, fields.content);
    return Outcome::done();
}

void ListSearch::setContent(ListTag& tag, const QString& typed)
{
    const QString stored = tagText(typed.trimmed());
    const QString key = QStringLiteral("Content");
    // The tag forms do not carry the key; it is added on the first content search only, so that other tags
    // stay as they were.
    if (tag.isEmpty() || (stored.isEmpty() && tag.ReadTagText(key).isEmpty()))
        return;
    if (!QString(ListTag::separator() + tag.text()).contains(ListTag::separator() + key + QLatin1Char('=')))
        tag.setText(tag.text() + ListTag::separator() + key + QLatin1Char('='));
    tag.ModyTag(key, stored);
}

QString ListSearch::addTimeRange(const QDate& from, const QDate& to)
{
    return QStringLiteral("'") + DateText(from) + QStringLiteral(" 00:00:00' and '") + DateText(to) +
           QStringLiteral(" 23:59:59'");
}

bool ListSearch::parseAddTimeRange(const QString& range, QDateTime* from, QDateTime* to)
{
    static const QRegularExpression form(QStringLiteral("^\\s*'([^']*)'\\s+and\\s+'([^']*)'\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(range);
    if (!m.hasMatch())
        return false;
    const QDateTime a = ParseDateTimeText(m.captured(1));
    const QDateTime b = ParseDateTimeText(m.captured(2));
    if (!a.isValid() || !b.isValid())
        return false;
    *from = a;
    *to = b;
    return true;
}
