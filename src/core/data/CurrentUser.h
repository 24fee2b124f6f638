#pragma once

#include <QString>

// The signed-in user, filled once per successful sign-in and kept until the process ends.
struct CurrentUser
{
    int id = 0;
    QString usercode; // the account code as stored
    QString xm;
    QString pwd; // the typed password, letters and digits only; kept in memory for the password dialog
    QString DeptID;
    QString bmmc;
    bool ismanager = false;
    QString userqx;
    QString hxfwqx;
    QString zxfwqx;
};
