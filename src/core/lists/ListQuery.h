#pragma once

#include "data/ListCondition.h"

#include <QString>

class Db;
class ListTag;

// Turns a list tag into the condition of the document query. Stateless: it reads the tag, the signed-in user's
// account code and the database each time. Tag values never reach the SQL text: searched texts and account codes
// are bound, folder ids are checked as positive integers first. A tag that cannot name a valid list (a folder id
// that is not a number, an unreadable date range, a list without any folder or share restriction) gives a
// condition that selects nothing; false only for a database error.
class ListQuery
{
public:
    enum class Window {
        MyFolder,     // frmChild: personal folders, recycle bin, shares, reminders
        PublicFolder, // frmCooperation: the documents placed in one public folder
    };

    // me: account code of the signed-in user. publicVisibleIds: the session's PublicVisibleIds, used by the
    // public-folder right check (computed afresh when null).
    static bool CreateStrWhereSQL(Db& db, Window window, const ListTag& tag, const QString& me, ListCondition* out,
                                  QString* error = nullptr, const QString* publicVisibleIds = nullptr);

    // The text a tag stores for a like search, with the escapes removed: "a\%b" gives "a%b".
    static QString UnescapeLikeText(const QString& escaped);
};
