/*
 * Holds the compose window's values in one static instance and converts the content text and the
 * due time to and from the forms the window stores.
 */
#include "collab/ComposeState.h"

#include "data/TextRoutines.h"

ComposeState& ComposeState::instance()
{
    static ComposeState state;
    return state;
}

void ComposeState::reset()
{
    // Assigns a fresh value to the existing static, so references taken from instance() stay
    // valid.
    instance() = ComposeState();
}

QString ComposeState::cleanText(const QString& text)
{
    QString cleaned = text;
    // Copies first because replace() changes the string in place.
    return cleaned.replace(QLatin1Char('\''), QChar(0x2018));
}

QString ComposeState::dueText(const QDate& date, int hour, int minute, int second)
{
    // Pads to two digits with zeros, so 9 becomes "09".
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return DateText(date) + QLatin1Char(' ') + two(hour) + QLatin1Char(':') + two(minute) + QLatin1Char(':') +
           two(second);
}

QDateTime ComposeState::dueTime(const QString& dueText)
{
    return ParseDateTimeText(dueText);
}
