/*
 * Text helpers shared by queries and lists: escaping user text for LIKE, keeping ASCII letters and
 * digits, formatting byte sizes and dates, reading typed dates and making GUIDs. Each function
 * stands alone; SizeText uses roundedText for its decimal forms.
 */
#include "data/TextRoutines.h"

#include <QUuid>
#include <cmath>

QString EscapeLikeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        // Example: 50%_a\b becomes 50\%\_a\\b.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString ContainsPattern(const QString& escapedText)
{
    return QLatin1Char('%') + escapedText + QLatin1Char('%');
}

QString KeepLettersDigits(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Only ASCII ranges pass; accented and CJK letters are dropped.
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            out += c;
    }
    return out;
}

namespace {
// Rounds half to even at the given number of decimals and drops trailing zeros.
QString roundedText(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // Values such as 1.25 are exact in binary; a tiny tolerance keeps x.xx5 ties from drifting.
    double rounded = std::nearbyint(scaled);
    const double diff = scaled - std::floor(scaled);
    // Anything within 1e-9 of a half counts as a tie and goes to the even neighbour. Example: 1.25
    // at one decimal scales to 12.5, lower is 12, even, giving "1.2".
    if (std::fabs(diff - 0.5) < 1e-9) {
        const double lower = std::floor(scaled);
        rounded = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
    }
    // Always a point and never a group separator: "1.015,6KB" would read as about one kilobyte.
    QString text = QString::number(rounded / scale, 'f', decimals);
    const QChar point = QLatin1Char('.');
    // Only text with a point is trimmed, so "10" keeps its zero.
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(1);
    }
    return text;
}
} // namespace

QString SizeText(const QVariant& bytes)
{
    bool ok = false;
    const double n = bytes.toString().trimmed().toDouble(&ok);
    if (!ok || bytes.isNull())
        return QStringLiteral("0B");
    // Fractions are truncated: 1023.9 gives "1023B".
    if (n < 1024)
        return QString::number(static_cast<qint64>(n)) + QStringLiteral("B");
    // Example: 1039974 bytes divided by 1024 is 1015.599..., shown as "1015.6KB".
    if (n < 1048576.0)
        return roundedText(n / 1024.0, 1) + QStringLiteral("KB");
    if (n < 1073741824.0)
        return roundedText(n / 1024.0 / 1024.0, 2) + QStringLiteral("MB");
    return roundedText(n / 1024.0 / 1024.0 / 1024.0, 2) + QStringLiteral("GB");
}

QString NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

bool ContainsText(const QString& needle, const QString& text)
{
    return text.contains(needle, Qt::CaseInsensitive);
}

QString DateTimeText(const QDateTime& dt)
{
    if (!dt.isValid())
        return QString();
    // Month, day and hour are unpadded, minutes and seconds are two digits.
    return dt.toString(QStringLiteral("yyyy-M-d H:mm:ss"));
}

QString DateText(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-M-d")) : QString();
}

QDateTime ParseDateTimeText(const QString& text)
{
    const QString t = text.trimmed();
    static const char* const formats[] = {"yyyy-M-d H:mm:ss", "yyyy-M-d H:mm", "yyyy-M-d",
                                          "yyyy/M/d H:mm:ss", "yyyy/M/d H:mm", "yyyy/M/d"};
    // Each form is tried with its time before the date-only parse; a bare date becomes the start
    // of that day, and ISO text is the last resort.
    for (const char* f : formats) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid())
            return dt;
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d.startOfDay();
    }
    return QDateTime::fromString(t, Qt::ISODate);
}
