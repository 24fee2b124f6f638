#pragma once

#include <QList>
#include <QString>

class Db;

// The blank templates a new installation starts with: an empty text document, spreadsheet and presentation made
// by LibreOffice (data/templates), compiled into the programs so that installing needs no LibreOffice.
namespace BlankTemplates {

struct Entry
{
    QString name;     // FileName
    QString ext;      // FileExtName, in the lower case the new-document window accepts
    QString resource; // the file inside the programs
};

QList<Entry> entries();
// Stores each entry in the blank library (IsMB 1, IsMBGK 2) created by creator, inside the caller's transaction
// when one is open.
bool seed(Db& db, const QString& creator, QString* error);

} // namespace BlankTemplates
