#pragma once

#include <QString>

// What a core operation tells the window that called it: done (perhaps with a text to show), refused with the
// exact text to show, failed with an error's description, or stopped without a word.
struct Outcome
{
    enum class Kind { Done, Refused, Failed, Silent };
    enum class Icon { Information, Plain, Question, Error };

    Kind kind = Kind::Done;
    QString message;
    Icon icon = Icon::Information;
    // Refused because the record the command works on no longer exists: a window showing it reloads.
    bool gone = false;

    static Outcome done(const QString& message = QString(), Icon icon = Icon::Information)
    {
        return {Kind::Done, message, icon};
    }
    static Outcome refused(const QString& message) { return {Kind::Refused, message, Icon::Error}; }
    static Outcome missing(const QString& message, Icon icon = Icon::Error)
    {
        return {Kind::Refused, message, icon, true};
    }
    static Outcome failed(const QString& message) { return {Kind::Failed, message, Icon::Error}; }
    static Outcome silent() { return {Kind::Silent, QString(), Icon::Plain}; }

    bool ok() const { return kind == Kind::Done; }
};
