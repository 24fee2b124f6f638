#pragma once

#include "data/CurrentUser.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Db;

// Imports accounts from a UTF-8 CSV file with the header account,name,department,manager,email,password. The
// department is a path of names from the top ("总公司/技术部"), created when missing; manager is 0 or 1; an empty
// password gets a generated one for a new account and keeps the stored one of an existing account. The whole
// file is one transaction: a malformed file (header, field count, quoting, encoding) stores nothing; a row that
// is refused is reported with its reason and the other rows are stored.
class UserImport
{
public:
    struct Row
    {
        int line = 0;
        QString account, name, department, manager, email, password;
    };
    struct Refusal
    {
        int line = 0;
        QString account;
        QString reason;
    };
    struct Report
    {
        QStringList added;
        QStringList changed;
        QList<Refusal> refused;
        QList<QPair<QString, QString>> generatedPasswords; // account, password: shown once
        int departmentsCreated = 0;
        bool emailsIgnored = false; // T_User has no column for them
    };

    // Splits the file into rows; false with the reason (naming the line) when it is malformed.
    static bool parse(const QByteArray& csv, QList<Row>* rows, QString* error);
    // Parses and stores; false with the reason when the file is malformed or the database failed (then nothing
    // is stored either).
    static bool run(Db& db, const CurrentUser& actor, const QByteArray& csv, Report* report, QString* error);
    // A random password of letters and digits.
    static QString generatePassword();
};
