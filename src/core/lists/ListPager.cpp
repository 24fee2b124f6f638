/*
 * Turns the pager's buttons and jump box into new CurrentPage values of a list tag; move and jump
 * return true only when they wrote one, and requestedPage reads the value back for the loader.
 */
#include "lists/ListPager.h"

#include "lists/ListTag.h"

namespace {
const QString kCurrentPage = QStringLiteral("CurrentPage");
}

qint64 ListPager::requestedPage(const ListTag& tag)
{
    bool ok = false;
    const qint64 page = tag.ReadTag(kCurrentPage).trimmed().toLongLong(&ok);
    // Blank, non-numeric, zero or negative values all give 1: "abc" and "0" both ask for page 1.
    return ok && page > 0 ? page : 1;
}

bool ListPager::move(ListTag& tag, Move move)
{
    switch (move) {
    case Move::First:
        tag.ModyTag(kCurrentPage, QStringLiteral("1"));
        return true;
    case Move::Previous: {
        bool ok = false;
        const qint64 page = tag.ReadTag(kCurrentPage).trimmed().toLongLong(&ok);
        if (!ok || page < 2)
            return false;
        tag.ModyTag(kCurrentPage, QString::number(page - 1));
        return true;
    }
    case Move::Next: {
        // The loader leaves the shown page in the tag (0 for an empty list).
        bool ok = false;
        const qint64 page = tag.ReadTag(kCurrentPage).trimmed().toLongLong(&ok);
        // An empty list leaves 0 in the tag, so Next goes to page 1 rather than page 2.
        tag.ModyTag(kCurrentPage, QString::number(ok && page > 0 ? page + 1 : 1));
        return true;
    }
    case Move::Last:
        // Pages is copied as stored; when no load has set it yet, CurrentPage becomes empty and
        // requestedPage reads that as 1.
        tag.ModyTag(kCurrentPage, tag.ReadTag(QStringLiteral("Pages")));
        return true;
    }
    return false;
}

bool ListPager::jump(ListTag& tag, const QString& answer, bool cancelled)
{
    if (cancelled)
        return false;
    bool ok = false;
    const qint64 page = answer.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    // "0" is stored as 0 and read back by requestedPage as 1; "-5" is stored as 1.
    tag.ModyTag(kCurrentPage, QString::number(page < 0 ? 1 : page));
    return true;
}
