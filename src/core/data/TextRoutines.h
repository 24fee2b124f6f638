#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// Prepares user text for "LIKE ? ESCAPE '\'" so that it is matched literally: the pattern characters %, _ and
// the escape character itself are preceded by a backslash. Brackets and quotes need nothing, since the text is
// bound, never pasted.
QString EscapeLikeText(const QString& text);
// The "%...%" pattern that finds escaped text anywhere.
QString ContainsPattern(const QString& escapedText);

// Keeps only ASCII letters and digits, in their order.
QString KeepLettersDigits(const QString& text);

// Byte count as the lists show it: 0B, 1023B, 1.5KB, 1015.6KB, 12.35MB, 1GB, in any locale. A value that is
// not a number gives "0B".
QString SizeText(const QVariant& bytes);

// A fresh GUID as 32 upper-case hexadecimal digits.
QString NewGuidText();

// Case-insensitive substring test.
bool ContainsText(const QString& needle, const QString& text);

// Date and time in the short local form the windows show: 2010-9-6 14:05:09.
QString DateTimeText(const QDateTime& dt);
// Date alone in the short form: 2010-9-6.
QString DateText(const QDate& d);
// Reads a typed date in the short form (2010-9-6, also 2010-09-06 and 2010/9/6), with or without a time.
QDateTime ParseDateTimeText(const QString& text);
