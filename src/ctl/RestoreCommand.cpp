/*
 * Implements the restore command, which loads a backup file into the database named by --db. It
 * hands DatabaseBackup::restore a check callback that opens the restored database read-only and
 * runs a content-depth ContentCheck. The callback writes its findings and totals into locals
 * captured by reference, so they can be reported once the restore returns.
 */
#include "Ctl.h"
#include "CtlOptions.h"

#include "data/Db.h"
#include "docstore/ContentCheck.h"
#include "maintenance/DatabaseBackup.h"

#include <QElapsedTimer>

namespace Ctl {

int restore(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    CtlOptions opts;
    if (!opts.parse(args, {QStringLiteral("db"), QStringLiteral("in")}, {})) {
        err << "pelmoractl restore: " << opts.error() << "\n";
        return 2;
    }
    if (!opts.has(QStringLiteral("db")) || !opts.has(QStringLiteral("in"))) {
        err << "pelmoractl restore: " << Pelmoractl::tr("必须给出 --db URL 和 --in FILE") << "\n";
        return 2;
    }
    DbUrl url;
    QString error;
    if (!DbUrl::parse(opts.value(QStringLiteral("db")), &url, &error)) {
        err << "pelmoractl restore: " << error << "\n";
        return 2;
    }
    QElapsedTimer timer;
    // The timer covers both the restore and the content check run inside it.
    timer.start();
    // The restored content must rebuild as it was stored, byte for byte where the documents carry a checksum. The
    // restore counts as finished only once this has run.
    QList<ContentCheck::Finding> findings;
    ContentCheck::Totals totals;
    // A failure to open the database or to run the check becomes a failed Outcome, so restore
    // reports it as its own failure; content problems, by contrast, only land in findings.
    const auto check = [&](const DbUrl& restored) {
        Db db;
        QString checkError;
        if (!db.openReadOnly(restored, &checkError) ||
            !ContentCheck::checkDatabase(db, &findings, &totals, &checkError, ContentCheck::Depth::Content))
            return Outcome::failed(Pelmoractl::tr("无法检查恢复后的内容：%1").arg(checkError));
        return Outcome::done();
    };
    const Outcome o = DatabaseBackup::restore(url, opts.value(QStringLiteral("in")), check);
    if (!o.ok()) {
        err << "pelmoractl restore: " << o.message << "\n";
        // A refused restore exits with 1, and any other failure exits with 2.
        return o.kind == Outcome::Kind::Refused ? 1 : 2;
    }
    // Milliseconds are shown as seconds with one decimal place, so 12345 ms prints as "12.3".
    out << Pelmoractl::tr("%1，用时 %2 秒").arg(o.message, QString::number(timer.elapsed() / 1000.0, 'f', 1)) << "\n";
    for (const ContentCheck::Finding& f : findings)
        out << f.describe() << "\n";
    // Any finding makes the exit status 1, even though the restore itself completed.
    if (!findings.isEmpty()) {
        out << Pelmoractl::tr("恢复后的数据库有 %n 个内容问题；运行 pelmoractl fsck --deep 可列出", nullptr,
                              int(findings.size()))
            << "\n";
        return 1;
    }
    out << Pelmoractl::tr("内容检查：没有问题（文档 %1 个，存储块 %2 个）")
               .arg(QString::number(totals.documents), QString::number(totals.chunks))
        << "\n";
    // Documents with no stored checksum are counted separately, because only their storage blocks
    // could be checked.
    if (totals.withoutSum > 0)
        out << Pelmoractl::tr("其中 %n 个文档是在有校验和之前写入的，只检查了存储块，没有核对内容", nullptr,
                              int(totals.withoutSum))
            << "\n";
    return 0;
}

} // namespace Ctl
