#pragma once

#include "data/Outcome.h"

#include <QDate>
#include <QDateTime>
#include <QString>

class ListTag;

// The search box and the advanced search of the my-folder window, as changes of its tag. Searched texts are
// stored escaped for "LIKE ? ESCAPE '\'" (EscapeLikeText), "|" and "*" escaped too so that a typed "|*|" cannot
// cut or split the tag's entries; the caller reloads the list after a change.
class ListSearch
{
public:
    // Trims and escapes the typed text; refused with "关键字不能为空。" when nothing is left
    // ("关键字不能包含空字符。" for a NUL character), otherwise replaces any
    // earlier search and returns to page 1.
    static Outcome quickSearch(ListTag& tag, const QString& typed);

    // The fields of the advanced search window, taken as typed (not trimmed). Empty fields clear their filters.
    struct Advanced
    {
        QString keyword;
        QString fileType;
        QString creator;
        bool byAddTime = false;
        QDate from;
        QDate to;
        // "内容包含": a phrase searched in the documents' indexed text.
        QString content;
    };
    // Refused, the tag unchanged, when a field holds a NUL character (the database would refuse the search).
    static Outcome advancedSearch(ListTag& tag, const Advanced& fields);

    // The AddTime value of a tag: "'" + from + " 00:00:00' and '" + to + " 23:59:59'", dates in the short form.
    // Sets the content search of a tag ("Content", added when the tag has no such entry; stored escaped).
    static void setContent(ListTag& tag, const QString& typed);

    static QString addTimeRange(const QDate& from, const QDate& to);
    // Reads such a value back into its two ends; false when it is not in that form.
    static bool parseAddTimeRange(const QString& range, QDateTime* from, QDateTime* to);
};
