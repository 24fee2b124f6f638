#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Db;

// Every row of every table of a database, for tests that stop an operation half-way and compare what is left
// with the state before and after it.
class DbSnapshot
{
public:
    // Reads all rows of the schema's tables, values as they are (chunk bytes included).
    static bool take(Db& db, DbSnapshot* snapshot, QString* error);
    // Puts exactly these rows back (in one transaction) and moves the key generators to follow the largest keys,
    // so that an operation run again takes the same new keys.
    bool restore(Db& db, QString* error) const;

    // The rows as sorted lines, one per row, for comparing states: times become "<t>" (an operation run twice
    // stamps other times), password hashes "<hash>" (salted), chunk bytes their length and hash. Each stored
    // document's content, as it opens, adds a line with its hash, or the reason it does not open.
    static bool describe(Db& db, const QString& scratchDir, QStringList* lines, QString* error);
    // The lines of a that b does not hold and the other way round, for a failure message.
    static QString difference(const QStringList& a, const QStringList& b);

private:
    struct Table
    {
        QString name;
        QStringList columns;
        QList<QVariantList> rows;
    };
    QList<Table> m_tables;
};
