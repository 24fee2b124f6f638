#pragma once

#include <QString>

class ListTag;

// The pager buttons of the my-folder window, as changes of CurrentPage. Each returns true when the list must be
// reloaded; the loader brings a page outside 1..Pages back into range.
class ListPager
{
public:
    enum class Move { First, Previous, Next, Last };

    // "首页", "上一页" (nothing below page 2), "下一页", "尾页" (the page count of the last load).
    static bool move(ListTag& tag, Move move);
    // "跳转" with the typed answer: a whole number, a negative one counting as 1; anything else, or a cancelled
    // box, changes nothing.
    static bool jump(ListTag& tag, const QString& answer, bool cancelled = false);

    // The page CurrentPage asks for: empty, 0, negative or not a number count as 1.
    static qint64 requestedPage(const ListTag& tag);
};
