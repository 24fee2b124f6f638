#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"

#include <QDateTime>
#include <QString>

class Db;

// The properties tab of the detail panel: what it shows of a document row and the save of what it edits.
class DocumentProperties
{
public:
    struct Fields
    {
        qint64 id = 0;
        qint64 upId = 0;
        qint64 folderId = 0; // FileHXClass
        QString folderPath;  // "\\A\\B" of the personal folder; "" when it names none
        QString fileName;
        QString fileExtName;
        QString creator;
        QDateTime addTime;
        qint64 fileSize = 0;
        QString fileKey;
        QString fileMemo;
    };

    // What the user typed; the name is cleaned on saving.
    struct Input
    {
        qint64 folderId = 0;
        QString fileName;
        QString addTime;
        QString fileKey;
        QString fileMemo;
    };

    DocumentProperties(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}

    // Reads the row; false with an empty error when it does not exist.
    bool load(qint64 id, Fields* fields, QString* error = nullptr);

    // Stores the typed fields into document d. The name goes through ChangeFileName; a changed name renames the
    // chunks too, in the same transaction as the row. Refusals: "*号为必填项。",
    // "导入日期必须为日期型（如2010-9-6）。", "无此记录。", "对不起，你没有修改权限(仅文档创建者与管理员拥有此权限)。".
    // Done carries "执行成功。" (plain).
    Outcome save(qint64 d, const Input& input);

private:
    Db& m_db;
    CurrentUser m_user;
};
