#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

class Db;

// The office of the list benchmarks: 100,000 documents (by default) in 500 personal folders of 20 users, with
// versions, shares, public-folder placements, access-log rows and messages. The account "u0" owns the big tree.
namespace ListFixture {

constexpr int kFolders = 500;
constexpr int kUsers = 20;
constexpr qint64 kFirstFolder = 1001;
inline const QString kMe = QStringLiteral("u0");
// Every 23rd name and every 31st key word carry it.
inline const QString kKeyword = QStringLiteral("预算");

struct Fixture
{
    qint64 bigRoot = 0; // my root folder: about half of all folders and documents
    int documents = 0;
};

// Inserts rows in multi-row statements, in one transaction; ends the program on a failure.
void bulkInsert(Db& db, const QString& table, const QStringList& columns, const QList<QVariantList>& rows);
// Fills a database that has the schema and its seed rows; ends the program on a failure.
Fixture fill(Db& db, int documents);

} // namespace ListFixture
