#include "Ctl.h"
#include "CtlOptions.h"

#include "ContentCheck.h"
#include "Db.h"
#include "Schema.h"

#include <QSet>

namespace Ctl {

int fsck(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    CtlOptions opts;
    if (!opts.parse(args, {QStringLiteral("db")}, {})) {
        err << "pelmoractl fsck: " << opts.error() << "\n";
        return 2;
    }
    if (!opts.has(QStringLiteral("db"))) {
        err << "pelmoractl fsck: --db URL is required\n";
        return 2;
    }
    DbUrl url;
    QString error;
    if (!DbUrl::parse(opts.value(QStringLiteral("db")), &url, &error)) {
        err << "pelmoractl fsck: " << error << "\n";
        return 2;
    }
    // A check must leave the database exactly as it found it.
    Db db;
    if (!db.openReadOnly(url, &error)) {
        err << "pelmoractl fsck: " << error << "\n";
        return 2;
    }
    if (!Schema::hasTables(db, &error)) {
        err << "pelmoractl fsck: "
            << (error.isEmpty() ? QStringLiteral("%1 holds no Pelmora tables").arg(url.displayText()) : error) << "\n";
        return 2;
    }
    QList<ContentCheck::Finding> findings;
    ContentCheck::Totals totals;
    if (!ContentCheck::checkDatabase(db, &findings, &totals, &error)) {
        err << "pelmoractl fsck: " << error << "\n";
        return 2;
    }
    if (findings.isEmpty()) {
        out << "no problems: " << totals.documents << " documents and " << totals.chunks << " chunk rows checked in "
            << url.displayText() << "\n";
        return 0;
    }
    QSet<qint64> documents;
    for (const ContentCheck::Finding& f : findings) {
        out << f.describe() << "\n";
        documents.insert(f.fileId);
    }
    out << findings.size() << " problems in " << documents.size() << " documents (" << totals.documents
        << " documents and " << totals.chunks << " chunk rows checked)\n";
    return 1;
}

} // namespace Ctl
