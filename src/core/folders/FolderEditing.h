#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"

#include <QString>

class Db;

// Creating, editing, moving and deleting personal folders (kind 1, T_Hx_Class) and public folders (kind 2,
// T_Zx_Class). The editor windows gather the fields and show the outcome; every change runs in one transaction,
// so a refused or failed save leaves the tables as they were, and writes its T_Log line in it. No save leaves a
// cycle in UpID, and no delete leaves a document, a placement or a folder lock pointing at a folder that is gone.
// Public folders are created, deleted and edited under function rights 6, 7 and 8, checked afresh when the
// change runs (the menu checked them when the editor opened).
class FolderEditing
{
public:
    static constexpr int kNewPublicRight = 6;
    static constexpr int kDeletePublicRight = 7;
    static constexpr int kEditPublicRight = 8;

    // The editable columns as the editor's fields hold them; sort is the typed text.
    struct Fields
    {
        QString mc;
        QString ms;
        QString sort = QStringLiteral("0");
        QString c1, c2, c3, c4;
        qint64 upId = -1; // -1: no parent chosen
    };

    FolderEditing(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}

    static QString deletePersonalQuestion();
    static QString deletePublicQuestion();
    static QString addAnotherQuestion();

    // The row's fields; refused with "记录不存在。" when it is gone.
    Outcome load(int kind, qint64 id, Fields* fields);

    // Personal editor's save. saveId 0 creates a folder (done with *newId set, no message: the window asks
    // addAnotherQuestion()); otherwise edits it ("修改成功。"). Moving a folder below one of its own subfolders
    // first lifts its children to its former parent.
    Outcome savePersonal(qint64 saveId, const Fields& fields, qint64* newId = nullptr);

    // Public editor's save. A new folder records the user as its creator and gives him every right on it: the
    // entry for the id this insert returned is appended to his ZxFwQX. A moved folder's entry in his string takes
    // the root flag its new place calls for. The user's string after the save comes back in zxfwqx (unchanged
    // when the save did not touch it), for CurrentUser.
    Outcome savePublic(qint64 saveId, const Fields& fields, QString* zxfwqx, qint64* newId = nullptr);

    // Deletes a folder without subfolders and without documents (of any state) or placements. "删除成功。"
    // (plain box) when done. Users' entries for a deleted public folder stay; they name no folder any more.
    Outcome deletePersonal(qint64 id);
    Outcome deletePublic(qint64 id);

    // The sort check of both editors: empty, not a number, above 65536 or below 0 is refused with its text.
    static QString checkSort(const QString& sort);

private:
    Outcome finish(const Outcome& outcome);
    bool log(const QString& text);
    // The lines of an edit: a rename, a move, or else a change of the other fields. noun is "文件夹" or
    // "公共文件夹"; parentName is empty for the top of the public tree.
    bool logEdit(const QString& noun, const QString& oldName, const QString& newName, bool moved,
                 const QString& parentName);
    bool parentExists(int kind, qint64 parentId, bool* exists);

    Db& m_db;
    CurrentUser m_user;
};
