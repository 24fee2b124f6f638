#include "ListSearch.h"

#include "ListTag.h"
#include "TextRoutines.h"

#include <QRegularExpression>

Outcome ListSearch::quickSearch(ListTag& tag, const QString& typed)
{
    const QString keyword = EscapeLikeText(typed.trimmed());
    if (keyword.isEmpty())
        return Outcome::refused(QStringLiteral("关键字不能为空。"));
    tag.ModyTag(QStringLiteral("KeyWord"), keyword);
    tag.ModyTag(QStringLiteral("Pages"), QString());
    tag.ModyTag(QStringLiteral("CurrentPage"), QStringLiteral("1"));
    tag.ModyTag(QStringLiteral("Creator"), QString());
    tag.ModyTag(QStringLiteral("FileType"), QString());
    tag.ModyTag(QStringLiteral("AddTime"), QString());
    setContent(tag, QString());
    return Outcome::done();
}

void ListSearch::advancedSearch(ListTag& tag, const Advanced& fields)
{
    tag.ModyTag(QStringLiteral("KeyWord"), EscapeLikeText(fields.keyword));
    tag.ModyTag(QStringLiteral("CurrentPage"), QStringLiteral("1"));
    tag.ModyTag(QStringLiteral("FileType"), EscapeLikeText(fields.fileType));
    tag.ModyTag(QStringLiteral("Creator"), EscapeLikeText(fields.creator));
    tag.ModyTag(QStringLiteral("Pages"), QString());
    tag.ModyTag(QStringLiteral("AddTime"), fields.byAddTime ? addTimeRange(fields.from, fields.to) : QString());
    setContent(tag, fields.content);
}

void ListSearch::setContent(ListTag& tag, const QString& typed)
{
    const QString stored = EscapeLikeText(typed.trimmed());
    const QString key = QStringLiteral("Content");
    // The tag forms do not carry the key; it is added on the first content search only, so that other tags
    // stay as they were.
    if (tag.isEmpty() || (stored.isEmpty() && tag.ReadTag(key).isEmpty()))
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
