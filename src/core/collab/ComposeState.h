#pragma once

#include <QDateTime>
#include <QString>

// The compose window's three values, which outlive the window for the life of the program: the notification text
// (each entry point overwrites it before opening a dialog) and the timing last confirmed in notification mode
// (immediate until then). A share confirmed without opening the compose window uses them as they stand.
struct ComposeState
{
    QString MessageInfo;
    short Is_Run = 0;   // 1 timed, 0 immediate
    QDateTime Run_time; // invalid (the zero date-time) until the first timed confirmation

    // The one instance of the program.
    static ComposeState& instance();
    // Back to the values of a fresh program (tests).
    static void reset();

    // The content text as the compose window stores it: every "'" becomes "‘".
    static QString cleanText(const QString& text);
    // The due time picked in the compose window: the date in the short form, then hour, minute and second as
    // two-digit texts ("2024-5-6 09:00:00"); the date-time it names, invalid when it names none.
    static QString dueText(const QDate& date, int hour, int minute, int second);
    static QDateTime dueTime(const QString& dueText);
};
