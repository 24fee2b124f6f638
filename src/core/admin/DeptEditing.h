#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"

#include <QCoreApplication>
#include <QString>

class Db;

// Departments (T_Dept): load, save and delete for the users window and the operator tool. A save runs in one
// write transaction with its log line; no save leaves a cycle in UpID. Every change checks the acting account's
// users right (function right 2) afresh when it runs.
class DeptEditing
{
public:
    struct Fields
    {
        QString mc;
        qint64 upId = 0; // 0: top level
        QString deptMs;
        QString memo;
        QString px = QStringLiteral("0"); // the typed sort text
    };

    DeptEditing(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}
    // The operator tool works with the database's own credentials and only writes its log lines in the name of
    // an account: it is not bound by that account's function rights. The windows keep the check.
    void skipRightCheck() { m_checkRight = false; }

    static QString deleteQuestion() { return QCoreApplication::translate("DeptEditing", "确定删除吗？"); }

    // The row's fields; refused with "记录不存在。" when it is gone.
    Outcome load(qint64 id, Fields* fields);
    // saveId 0 adds a department (key: maximum plus one, *newId set), otherwise edits that one. The parent must
    // exist and may be neither the department itself nor one of its subdepartments.
    Outcome save(qint64 saveId, const Fields& fields, qint64* newId = nullptr);
    // Refused while the department has subdepartments or users whose main department it is.
    Outcome remove(qint64 id);

    // The id of the department named by a path of names from the top ("总公司/技术部"), creating the missing
    // ones (each with its log line); *created counts them. A path with an empty name is refused.
    Outcome ensurePath(const QString& path, qint64* id, int* created = nullptr);

    // The sort check of both frames: empty counts as 0; anything but a whole number is refused with text.
    static bool parseSort(const QString& text, int* value);

private:
    Outcome checkRight();

    Db& m_db;
    CurrentUser m_user;
    bool m_checkRight = true;
};
