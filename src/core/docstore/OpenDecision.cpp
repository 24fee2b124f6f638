/*
 * Decides whether a document opens writable or read-only. decide() resets to read-only with no
 * message, then returns at the first rule that applies: lock, public folder right, then creator or
 * share on the personal side. Only the share query's failure makes it return false.
 */
#include "docstore/OpenDecision.h"

#include "data/CurrentUser.h"
#include "data/Db.h"
#include "data/FolderTrees.h"
#include "data/Rights.h"
#include "docstore/DocumentRow.h"

#include <QCoreApplication>

QString OpenDecision::statusText() const
{
    return readOnly ? QCoreApplication::translate("OpenDecision", "状态：只读")
                    : QCoreApplication::translate("OpenDecision", "状态：可写");
}

bool OpenDecision::decide(Db& db, const DocumentRow& row, const QString& flag, qint64 folderId, const CurrentUser& user,
                          OpenDecision* decision, QString* error)
{
    *decision = OpenDecision();
    // Account codes compare without letter case, as the database compares them.
    if (row.isKey) {
        if (row.keyUser.compare(user.usercode, Qt::CaseInsensitive) == 0) {
            decision->readOnly = false;
        } else if (row.keyUser != QLatin1String("0")) {
            decision->message =
                QCoreApplication::translate("OpenDecision", "当前文件已被用户:%1锁定。默认以只读方式打开。")
                    .arg(row.keyUser);
        } else {
            decision->message =
                QCoreApplication::translate("OpenDecision", "该文档已被公共文件夹[%1]锁定。默认以只读方式浏览。")
                    .arg(FolderTrees::FolderName(db, row.keyPublicFolder, 2));
        }
        // A locked document never reaches the flag rules, so even its creator gets read-only under
        // a lock that is not their own.
        return true;
    }
    if (flag == QLatin1String("2")) {
        decision->readOnly = !Rights::HasFolderRight(db, folderId, QStringLiteral("写入"), user.usercode);
        return true;
    }
    if (flag != QLatin1String("1"))
        return true;
    if (row.creator.compare(user.usercode, Qt::CaseInsensitive) == 0) {
        decision->readOnly = false;
        return true;
    }
    bool ok = false;
    const QVariant writableShare =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileShare WHERE UserCode=? AND FileID=? AND IsReadOnly=1"),
                  {user.usercode, row.documentId()}, &ok);
    if (!ok) {
        if (error)
            *error = db.lastError();
        return false;
    }
    // A count of zero means the user has no IsReadOnly=1 share of this file, so it stays
    // read-only; a count of one or more makes it writable.
    decision->readOnly = writableShare.toLongLong() == 0;
    return true;
}
