/*
 * Seeds a new database with the blank templates compiled in as Qt resources. For each listed entry
 * it reads the resource bytes, inserts a T_FileInfo row marking it as a template, then stores the
 * bytes for that row's id through ContentStore. The first failure stops the loop with an error;
 * rows already written stay unless the caller's transaction is rolled back.
 */
#include "docstore/BlankTemplates.h"

#include "data/Db.h"
#include "docstore/ContentStore.h"

#include <QFile>

// Outside any namespace: the macro declares the resource's own function.
static void initBlankTemplatesResource()
{
    // Registers the compiled resource so that the ":/" paths below can be opened.
    Q_INIT_RESOURCE(BlankTemplates);
}

namespace BlankTemplates {

QList<Entry> entries()
{
    return {{QStringLiteral("空白文档"), QStringLiteral("docx"), QStringLiteral(":/pelmora/templates/blank.docx")},
            {QStringLiteral("空白表格"), QStringLiteral("xlsx"), QStringLiteral(":/pelmora/templates/blank.xlsx")},
            {QStringLiteral("空白演示文稿"), QStringLiteral("pptx"), QStringLiteral(":/pelmora/templates/blank.pptx")}};
}

bool seed(Db& db, const QString& creator, QString* error)
{
    // Done before any QFile open, on each call.
    initBlankTemplatesResource();
    for (const Entry& entry : entries()) {
        QFile file(entry.resource);
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("the blank template %1 is missing from the program").arg(entry.resource);
            return false;
        }
        const QByteArray bytes = file.readAll();
        // The fixed values set FileHXClass 0, IsMB 1, IsMBGK 2 and the version flags; FileKey
        // repeats the name.
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,FileKey,FileMemo,"
                           "UpID,IsDel,IsMB,IsMBGK,IsCSBB,FileVers) VALUES(?,?,?,0,?,?,'',0,0,1,2,1,1)"),
            {entry.name, entry.ext, qint64(bytes.size()), creator, entry.name});
        // A negative id means the insert failed.
        if (id < 0) {
            if (error)
                *error = QStringLiteral("cannot store the blank templates: ") + db.lastError();
            return false;
        }
        // Content is stored only after the row exists, because it is keyed by the new id.
        if (!ContentStore(db).storeBytes(id, entry.name, entry.ext, bytes, error))
            return false;
    }
    return true;
}

} // namespace BlankTemplates
