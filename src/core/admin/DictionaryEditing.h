#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"
#include "data/TreeNode.h"

#include <QList>
#include <QPair>
#include <QString>

class Db;

// The one editor of three small trees: the function rights (T_Purview), the user data dictionary
// (T_DataDictionary) and the system data dictionary (T_SysDataDictionary). Texts, order and delete rules differ
// by kind; everything else is shared. No save leaves a loop in UpID. Each save and delete writes its T_Log line
// in its transaction. The user dictionary's changes check the parameter right (function right 4) afresh when they
// run; the two other trees have no function right (only the account "system" sees their menu).
class DictionaryEditing
{
public:
    enum class Kind { FunctionRights, UserDictionary, SystemDictionary };

    // What the window of a kind shows and says.
    struct Texts
    {
        QString windowName; // objectName of the window
        QString caption;
        QString table;
        QString rootText; // left frame and tree root
        QString nameLabel;
        QString parentLabel;
        QString newCaption;
        QString editCaption;
        QString emptyName;
        QString deleteQuestion;
        QString hasChildren;
    };

    struct Entry
    {
        QString mc;
        QString memo;
        qint64 upId = 0;
        QString px = QStringLiteral("0"); // the typed sort text (function rights only)
    };

    static constexpr int kParameterRight = 4;

    DictionaryEditing(Db& db, const CurrentUser& user, Kind kind) : m_db(db), m_user(user), m_kind(kind) {}

    static Texts texts(Kind kind);
    Kind kind() const { return m_kind; }
    bool hasSort() const { return m_kind == Kind::FunctionRights; }

    // The tree: root "Root", entries keyed id + "Child" with the kind's texts, order and expansion.
    bool loadTree(TreeNode* root, QString* error = nullptr);
    // The parent list after "最顶层": every entry in the database's order, as (id, name).
    bool parentChoices(QList<QPair<qint64, QString>>* choices, QString* error = nullptr);

    Outcome load(qint64 id, Entry* entry);
    // saveId 0 appends an entry ("新增成功。", key maximum plus one), otherwise edits it ("修改成功。").
    Outcome save(qint64 saveId, const Entry& entry, qint64* newId = nullptr);
    // Deletes an entry without children. Top-level dictionary entries and user-dictionary entries marked
    // Isowner are refused ("此参数不允许删除。"). The window asks texts().deleteQuestion first.
    Outcome remove(qint64 id);

private:
    Outcome checkRight();
    // The kind's noun in its log lines ("功能权限", "参数", "系统参数"); stored data, never translated.
    QString logNoun() const;

    Db& m_db;
    CurrentUser m_user;
    Kind m_kind;
};
