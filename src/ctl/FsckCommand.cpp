#include "Ctl.h"
#include "CtlOptions.h"

#include "data/Db.h"
#include "docstore/ContentCheck.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/Schema.h"

#include <QSet>

namespace Ctl {

int fsck(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    CtlOptions opts;
    if (!opts.parse(args, {QStringLiteral("db")}, {QStringLiteral("deep")})) {
        err << "pelmoractl fsck: " << opts.error() << "\n";
        return 2;
    }
    if (!opts.has(QStringLiteral("db"))) {
        err << "pelmoractl fsck: " << Pelmoractl::tr("必须给出 --db URL") << "\n";
        return 2;
    }
    DbUrl url;
    QString error;
    if (!DbUrl::parse(opts.value(QStringLiteral("db")), &url, &error)) {
        err << "pelmoractl fsck: " << error << "\n";
        return 2;
    }
    // What a killed backup or restore of an SQLite file left beside it: the database itself was not changed.
    if (url.kind == DbKind::Sqlite) {
        for (const QString& path : DatabaseBackup::leftovers(url.path))
            out << Pelmoractl::tr("%1 是被中断的备份或恢复留下的文件：数据库本身没有改动，下次运行 backup 或 restore "
                                  "时会删除它")
                       .arg(path)
                << "\n";
    }
    // A check must leave the database exactly as it found it.
    Db db;
    if (!db.openReadOnly(url, &error)) {
        err << "pelmoractl fsck: " << error << "\n";
        return 2;
    }
    if (DatabaseBackup::isUnfinishedRestore(db)) {
        err << "pelmoractl fsck: " << DatabaseBackup::unfinishedText(url) << "\n";
        return 2;
    }
    if (!Schema::hasTables(db, &error)) {
        err << "pelmoractl fsck: "
            << (error.isEmpty() ? Pelmoractl::tr("%1 中没有 Pelmora 的表").arg(url.displayText()) : error) << "\n";
        return 2;
    }
    QList<ContentCheck::Finding> findings;
    ContentCheck::Totals totals;
    const bool deep = opts.flag(QStringLiteral("deep"));
    if (!ContentCheck::checkDatabase(db, &findings, &totals, &error,
                                     deep ? ContentCheck::Depth::Content : ContentCheck::Depth::Layout)) {
        err << "pelmoractl fsck: " << error << "\n";
        return 2;
    }
    if (deep) {
        out << Pelmoractl::tr("已读出 %1 个文档的内容并与校验和核对").arg(QString::number(totals.verified)) << "\n";
        if (totals.withoutSum > 0)
            out << Pelmoractl::tr("%n 个文档是在有校验和之前写入的，没有核对内容", nullptr, int(totals.withoutSum))
                << "\n";
    }
    if (findings.isEmpty()) {
        out << Pelmoractl::tr("没有问题：已检查 %1（文档 %2 个，存储块 %3 个）")
                   .arg(url.displayText(), QString::number(totals.documents), QString::number(totals.chunks))
            << "\n";
        return 0;
    }
    QSet<qint64> documents;
    for (const ContentCheck::Finding& f : findings) {
        out << f.describe() << "\n";
        documents.insert(f.fileId);
    }
    out << Pelmoractl::tr("%1，涉及 %n 个文档（已检查文档 %2 个，存储块 %3 个）", nullptr, int(documents.size()))
               .arg(Pelmoractl::tr("%n 个问题", nullptr, int(findings.size())), QString::number(totals.documents),
                    QString::number(totals.chunks))
        << "\n";
    return 1;
}

} // namespace Ctl
