/*
 * Lists, reads, checks and deletes template rows in T_FileInfo through Db. list and load share one
 * column list and readItem, so every Item is built the same way. checkRename and checkDelete go
 * through checkOwner, which uses load; checkDelete adds the IsKey lock check. remove takes a write
 * transaction and row-locks the template. It runs checkDelete again and deletes the chunks, search
 * entries, referencing rows, the row itself and a log line. Any failure rolls the whole
 * transaction back.
 */
#include "docstore/TemplateLibrary.h"

#include "data/Db.h"
#include "data/OperationLog.h"
#include "docstore/ContentStore.h"
#include "search/SearchIndex.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

// The columns' order is the one readItem reads by index: ID, FileName, FileExtName, Creator.
const char kColumns[] = "SELECT ID, FileName, FileExtName, Creator FROM T_FileInfo WHERE ";

TemplateLibrary::Item readItem(const QSqlQuery& q)
{
    TemplateLibrary::Item item;
    item.id = q.value(0).toLongLong();
    item.fileName = q.value(1).toString();
    item.fileExtName = q.value(2).toString();
    item.creator = q.value(3).toString();
    return item;
}

bool setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool TemplateLibrary::list(Tab tab, QList<Item>* items, QString* error)
{
    items->clear();
    QString condition;
    QVariantList params;
    switch (tab) {
    case Tab::Blank:
        // Each tab picks IsMBGK 2, 0 or 1; Loading alone does not filter on FileHXClass.
        condition = QStringLiteral("FileHXClass=0 AND IsMB=1 AND IsMBGK=2");
        break;
    case Tab::Private:
        condition = QStringLiteral("FileHXClass=0 AND IsMB=1 AND IsMBGK=0 AND Creator=?");
        // Only the private tab binds a parameter: the user's code against Creator.
        params << m_user.usercode;
        break;
    case Tab::Public:
        condition = QStringLiteral("FileHXClass=0 AND IsMB=1 AND IsMBGK=1");
        break;
    case Tab::Loading:
        condition = QStringLiteral("IsMB=1 AND IsMBGK=2");
        break;
    }
    // ORDER BY ID DESC puts the highest ID first.
    QSqlQuery q = m_db.exec(QLatin1String(kColumns) + condition + QStringLiteral(" ORDER BY ID DESC"), params);
    if (!q.isActive())
        return setError(error, m_db.lastError());
    while (q.next())
        items->append(readItem(q));
    return true;
}

bool TemplateLibrary::load(qint64 id, Item* item, QString* error)
{
    if (error)
        error->clear();
    QSqlQuery q = m_db.exec(QLatin1String(kColumns) + QStringLiteral("ID=? AND IsMB=1"), {id});
    if (!q.isActive())
        return setError(error, m_db.lastError());
    // A missing row returns false with the error left cleared, which is how callers tell it from a
    // query failure.
    if (!q.next())
        return false;
    *item = readItem(q);
    return true;
}

QString TemplateLibrary::proposedName(const QString& itemText)
{
    const int dot = itemText.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return itemText;
    QString name = itemText;
    // Removes every occurrence of the last ".ext", not just the final one: "a.doc.doc" gives "a".
    name.remove(itemText.mid(dot));
    return name;
}

Outcome TemplateLibrary::checkOwner(qint64 id, const QString& refusal)
{
    Item item;
    QString error;
    if (!load(id, &item, &error))
        return error.isEmpty() ? Outcome::silent() : Outcome::failed(error);
    // Managers pass always; others pass when Creator equals their code, ignoring case.
    if (m_user.ismanager || item.creator.compare(m_user.usercode, Qt::CaseInsensitive) == 0)
        return Outcome::done();
    return Outcome::refused(refusal);
}

Outcome TemplateLibrary::checkRename(qint64 id)
{
    return checkOwner(id, QCoreApplication::translate("TemplateLibrary", "不允许重命名别人创建的模板。"));
}

Outcome TemplateLibrary::checkDelete(qint64 id)
{
    const Outcome owner = checkOwner(id, QCoreApplication::translate("TemplateLibrary", "不允许删除别人创建的模板。"));
    if (!owner.ok())
        return owner;
    return checkUnlocked(id);
}

Outcome TemplateLibrary::checkUnlocked(qint64 id)
{
    // A template someone has open for editing (or a folder holds locked) stays until it is let go.
    bool ok = false;
    const qint64 locked =
        m_db.scalar(QStringLiteral("SELECT IsKey FROM T_FileInfo WHERE ID=?"), {id}, &ok).toLongLong();
    if (!ok)
        return Outcome::failed(m_db.lastError());
    // Any nonzero IsKey refuses the delete, whoever holds the lock.
    if (locked != 0)
        return Outcome::refused(QCoreApplication::translate("TemplateLibrary", "此模板已被锁定，不能删除。"));
    return Outcome::done();
}

Outcome TemplateLibrary::remove(qint64 id)
{
    if (!m_db.writeTransaction())
        return Outcome::failed(m_db.lastError());
    // Every early return goes through this, so the transaction is never left open.
    const auto fail = [this](const Outcome& outcome) {
        m_db.rollback();
        return outcome;
    };
    bool exists = false;
    // A no-op update that takes the row lock, so concurrent deletes queue here; zero rows affected
    // means no template has this id.
    QSqlQuery lock = m_db.exec(QStringLiteral("UPDATE T_FileInfo SET FileSize=FileSize WHERE ID=? AND IsMB=1"), {id});
    if (!lock.isActive())
        return fail(Outcome::failed(m_db.lastError()));
    exists = lock.numRowsAffected() > 0;
    if (!exists)
        return fail(Outcome::silent());
    // Checked again on the locked row: the template may have changed hands, or been opened, since the question.
    const Outcome allowed = checkDelete(id);
    if (!allowed.ok())
        return fail(allowed);
    Item item;
    // Called without an error pointer, so a failure is reported from the Db's last error.
    if (!load(id, &item))
        return fail(Outcome::failed(m_db.lastError()));
    QString error;
    // Chunks and search entries go before the row itself, inside the same transaction.
    if (!ContentStore(m_db).deleteChunks(id, &error) || !SearchIndex::forgetDeleted(m_db, {id}, &error))
        return fail(Outcome::failed(error));
    // Nothing may point at the row once it is gone: a placement left behind would keep its public folder from
    // ever being deleted.
    for (const char* table : {"T_Zx_Class_File", "T_FileShare", "T_MessageBox", "T_FileOpenLog"}) {
        if (!m_db.run(QStringLiteral("DELETE FROM %1 WHERE FileID=?").arg(QLatin1String(table)), {id}))
            return fail(Outcome::failed(m_db.lastError()));
    }
    // The log line is written in the same transaction, so it exists only if the delete commits.
    if (!m_db.run(QStringLiteral("DELETE FROM T_FileInfo WHERE ID=?"), {id}) ||
        !OperationLog::AddLog(m_db, m_user.usercode,
                              QLatin1Char('[') + m_user.usercode + QStringLiteral("]删除模板:") + item.text()))
        return fail(Outcome::failed(m_db.lastError()));
    // A failed commit also rolls back through fail.
    if (!m_db.commit())
        return fail(Outcome::failed(m_db.lastError()));
    return Outcome::done(QCoreApplication::translate("TemplateLibrary", "删除成功。"));
}
