/*
 * Test helpers that insert a T_FileInfo row with its content stored through ContentStore, load a
 * row back, and fail the current test when ContentCheck reports findings.
 */
#include "DocumentFixture.h"

#include "docstore/ContentCheck.h"
#include "docstore/ContentStore.h"

#include <QFileInfo>
#include <QtTest>

qint64 DocumentFixture::insertWithFile(Db& db, const NewRow& row, const QString& path)
{
    // FileSize is the file's size on disk, which QFileInfo gives as 0 for a missing file. IsCSBB
    // is stored as 1 or 0 from initial.
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,UpID,IsCSBB,"
                       "FileVers,UpdateTime) VALUES(?,?,?,?,?,?,?,?,?)"),
        {row.name, row.ext, QFileInfo(path).size(), row.folderId, row.creator, row.upId, row.initial ? 1 : 0,
         row.version, row.updateTime});
    QString error;
    if (!ContentStore(db).storeFile(id, row.name, row.ext, path, {}, &error))
        qWarning() << "storeFile:" << error;
    return id;
}

DocumentRow DocumentFixture::row(Db& db, qint64 id)
{
    DocumentRow r;
    DocumentRow::load(db, id, &r);
    return r;
}

void DocumentFixture::verifyClean(Db& db)
{
    QList<ContentCheck::Finding> findings;
    ContentCheck::Totals totals;
    QString error;
    // QVERIFY2 returns from this helper on failure; the calling test function goes on unless it
    // checks for the failure itself.
    QVERIFY2(ContentCheck::checkDatabase(db, &findings, &totals, &error), qPrintable(error));
    QStringList found;
    for (const ContentCheck::Finding& f : findings)
        found << f.describe();
    // The message lists every finding, one per line.
    QVERIFY2(findings.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}
