#pragma once

#include <QString>

class Db;

// A user picked in the member-selection window, as the share and member grids show it.
struct ChosenMember
{
    qint64 id = 0;
    QString departmentPath; // path text of the main department ("\\总公司\\财务部")
    QString display;        // XM + "(" + ZH + ")"

    // Reads the user; false when there is no such user or the database fails (error set only then).
    static bool load(Db& db, qint64 userId, ChosenMember* member, QString* error = nullptr);
};
