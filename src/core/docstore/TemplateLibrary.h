#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"

#include <QList>
#include <QString>

class Db;

// The three template libraries: templates are T_FileInfo rows with IsMB 1 and FileHXClass 0, in the private (IsMBGK
// 0, listed only to their creator), public (1) or blank (2) library. Lists them for the new-document window and
// deletes them under the owner/manager rule.
class TemplateLibrary
{
public:
    // The new-document window's tabs, in their order; Loading is the list the window shows when it opens.
    enum class Tab { Blank, Private, Public, Loading };

    struct Item
    {
        qint64 id = 0;
        QString fileName;
        QString fileExtName;
        QString creator;
        // The list item's text and key: name.ext and "FileID" + id.
        QString text() const { return fileName + QLatin1Char('.') + fileExtName; }
        QString key() const { return QStringLiteral("FileID") + QString::number(id); }
    };

    TemplateLibrary(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}

    // The templates of a tab, newest first. The private tab lists only the user's own.
    bool list(Tab tab, QList<Item>* items, QString* error = nullptr);
    // Reads one template; false with an empty error when no template has this id.
    bool load(qint64 id, Item* item, QString* error = nullptr);

    // The name a rename starts from: the item's text with every ".ext" (its last dot-separated part) removed.
    static QString proposedName(const QString& itemText);
    // Whether the user may rename the template: managers always, others only their own
    // ("不允许重命名别人创建的模板。"). Silent when the template is gone.
    Outcome checkRename(qint64 id);
    // Whether the user may delete the template (same rule, "不允许删除别人创建的模板。"; a locked one, open for
    // editing, is refused: "此模板已被锁定，不能删除。"); Done means the window asks "确定删除选定的模板吗？" next.
    // Silent when the template is gone.
    Outcome checkDelete(qint64 id);
    // Deletes the template with its chunks and every row pointing at it (placements, shares, messages, access
    // log) in one transaction with its log line, checking the rule again on the locked row: "删除成功。" when
    // done. A locked template (open for editing) is refused.
    Outcome remove(qint64 id);

private:
    Outcome checkOwner(qint64 id, const QString& refusal);
    Outcome checkUnlocked(qint64 id);

    Db& m_db;
    CurrentUser m_user;
};
