/*
 * take copies every row of each table from Schema::tableNames into memory, and restore writes
 * those rows back in one transaction, resetting the key generators on SQLite and Postgres.
 * describe renders the database as sorted text lines, masking values that differ between runs, and
 * adds a line for each T_FileInfo document rebuilt through ContentStore. difference compares two
 * such line lists as multisets.
 */
#include "DbSnapshot.h"

#include "data/Db.h"
#include "docstore/ContentStore.h"
#include "maintenance/Schema.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Rows read with their column names; the content column of chunks is read too.
bool readTable(Db& db, const QString& table, QStringList* columns, QList<QVariantList>* rows, QString* error)
{
    // The table name is pasted into the SQL text; it comes from the schema's own list.
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM ") + table);
    if (!q.isActive()) {
        *error = table + QStringLiteral(": ") + db.lastError();
        return false;
    }
    // Column names come from the record, so they are known even when the table has no rows.
    const QSqlRecord record = q.record();
    columns->clear();
    for (int i = 0; i < record.count(); ++i)
        *columns << record.fieldName(i);
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < record.count(); ++i)
            row << q.value(i);
        // Appends to rows, so callers pass an empty list.
        rows->append(row);
    }
    return true;
}

QString valueText(const QString& column, const QVariant& v)
{
    // Matches stamps inside text, such as "2030-1-2 09:00:00" or "2030-01-02T09:00", single-digit
    // month and day included.
    static const QRegularExpression time(QStringLiteral("\\d{4}-\\d{1,2}-\\d{1,2}[ T]\\d{1,2}:\\d{2}(:\\d{2})?"));
    if (v.isNull())
        return QStringLiteral("NULL");
    // Typed dates and times are masked whole, before any conversion to text.
    if (v.metaType().id() == QMetaType::QDateTime || v.metaType().id() == QMetaType::QDate)
        return QStringLiteral("<t>");
    // Only a byte column named FileData, in any case, is reduced to its length and SHA-1, written
    // as "%1 bytes %2".
    if (v.metaType().id() == QMetaType::QByteArray &&
        column.compare(QLatin1String("FileData"), Qt::CaseInsensitive) == 0) {
        const QByteArray bytes = v.toByteArray();
        return QStringLiteral("%1 bytes %2")
            .arg(bytes.size())
            .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
    }
    QString text = v.toString();
    // Only values that start with "$argon2" are masked; any other password text is kept as it is.
    if (column.compare(QLatin1String("Pwd"), Qt::CaseInsensitive) == 0 && text.startsWith(QLatin1String("$argon2")))
        return QStringLiteral("<hash>");
    text.replace(time, QStringLiteral("<t>"));
    return text;
}

} // namespace

bool DbSnapshot::take(Db& db, DbSnapshot* snapshot, QString* error)
{
    // Cleared first; if a table fails to read, the snapshot keeps the tables read before it.
    snapshot->m_tables.clear();
    for (const QString& table : Schema::tableNames()) {
        Table t;
        t.name = table;
        if (!readTable(db, table, &t.columns, &t.rows, error))
            return false;
        snapshot->m_tables << t;
    }
    return true;
}

bool DbSnapshot::restore(Db& db, QString* error) const
{
    // Records where the failure happened, rolls back any open transaction, and returns false so
    // each caller can return its result directly.
    const auto fail = [&](const QString& where) {
        *error = where + QStringLiteral(": ") + db.lastError();
        if (db.inTransaction())
            db.rollback();
        return false;
    };
    if (!db.transaction())
        return fail(QStringLiteral("begin"));
    // All tables are emptied before any row is inserted, inside the same transaction.
    for (const Table& t : m_tables) {
        if (!db.run(QStringLiteral("DELETE FROM ") + t.name))
            return fail(t.name);
    }
    // Emptying sqlite_sequence resets the AUTOINCREMENT counters, so new keys follow the largest
    // restored id.
    if (db.kind() == DbKind::Sqlite && !db.run(QStringLiteral("DELETE FROM sqlite_sequence")))
        return fail(QStringLiteral("sqlite_sequence"));
    for (const Table& t : m_tables) {
        QStringList marks;
        // One placeholder per column, in the column order that take recorded.
        for (int i = 0; i < t.columns.size(); ++i)
            marks << QStringLiteral("?");
        const QString sql = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                                .arg(t.name, t.columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        for (const QVariantList& row : t.rows) {
            if (!db.run(sql, row))
                return fail(t.name);
        }
        // Identity keys go on from the largest key, as they would have in the database the rows came from.
        const bool identity = t.columns.contains(QStringLiteral("id"), Qt::CaseInsensitive);
        // With is_called false, the next nextval returns this exact value: a largest ID of 41
        // gives 42, and an empty table gives 1. The table name is lowercased for
        // pg_get_serial_sequence.
        if (db.kind() == DbKind::Postgres && identity &&
            !db.run(
                QStringLiteral("SELECT setval(pg_get_serial_sequence('%1','id'),COALESCE(MAX(ID),0)+1,false) FROM %1")
                    .arg(t.name.toLower())))
            return fail(t.name + QStringLiteral(" keys"));
    }
    if (!db.commit())
        return fail(QStringLiteral("commit"));
    return true;
}

bool DbSnapshot::describe(Db& db, const QString& scratchDir, QStringList* lines, QString* error)
{
    lines->clear();
    QList<QVariantList> documents;
    for (const QString& table : Schema::tableNames()) {
        QStringList columns;
        QList<QVariantList> rows;
        if (!readTable(db, table, &columns, &rows, error))
            return false;
        for (const QVariantList& row : rows) {
            QStringList values;
            for (int i = 0; i < row.size(); ++i)
                values << valueText(columns.at(i), row.at(i));
            *lines << table + QStringLiteral(": ") + values.join(QStringLiteral(" | "));
        }
        if (table == QLatin1String("T_FileInfo")) {
            const int id = columns.indexOf(QStringLiteral("ID")) >= 0 ? columns.indexOf(QStringLiteral("ID"))
                                                                      : columns.indexOf(QStringLiteral("id"));
            const int name = columns.indexOf(
                QRegularExpression(QStringLiteral("^filename$"), QRegularExpression::CaseInsensitiveOption));
            const int ext = columns.indexOf(
                QRegularExpression(QStringLiteral("^fileextname$"), QRegularExpression::CaseInsensitiveOption));
            // Keeps each document's id, file name and extension, to reopen it after all tables are
            // read.
            for (const QVariantList& row : rows)
                documents << QVariantList{row.at(id), row.at(name), row.at(ext)};
        }
    }
    // Each document as a user would open it: rebuilt from its chunks, compared by its bytes.
    ContentStore store(db);
    // One scratch file is reused, removed after each document is hashed.
    const QString target = QDir(scratchDir).filePath(QStringLiteral("opened.bin"));
    for (const QVariantList& d : documents) {
        QString why;
        QString line = QStringLiteral("open %1: ").arg(d.at(0).toLongLong());
        if (store.restoreToFile(d.at(0).toLongLong(), d.at(1).toString(), d.at(2).toString(), target, {}, &why)) {
            QFile f(target);
            f.open(QIODevice::ReadOnly);
            line += QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
            QFile::remove(target);
        } else {
            line += QStringLiteral("does not open: ") + why;
        }
        *lines << line;
    }
    // Sorting makes the result independent of the order in which rows were read.
    lines->sort();
    return true;
}

QString DbSnapshot::difference(const QStringList& a, const QStringList& b)
{
    QStringList out;
    // Counts each distinct line: a line that appears twice in a and once in b is left at 1 and
    // shows as "- line".
    QMap<QString, int> counts;
    for (const QString& l : a)
        ++counts[l];
    for (const QString& l : b)
        --counts[l];
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > 0)
            out << QStringLiteral("- ") + it.key().left(300);
        else if (it.value() < 0)
            out << QStringLiteral("+ ") + it.key().left(300);
    }
    // At most 30 lines, each cut to 300 characters, in the map's key order.
    return out.mid(0, 30).join(QLatin1Char('\n'));
}
